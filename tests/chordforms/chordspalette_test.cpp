// The Chords palette: the chord its buttons build and show, its keys, what
// it writes at the cursor in each mode, the edit lock, the library buttons.
#include "tests/chordforms/chordsfixture.h"

#include "controls/buttons/charbutton.h"
#include "editor/chords/chordtones.h"
#include "model/note.h"
#include "model/noteletters.h"

#include <QListWidget>

#include <random>

namespace qvtest {
namespace {

using namespace qv;

// The notes at the first measure's start: letter, octave when asked, and
// "b" for a flat mark ("bb" double flat), sorted.
std::vector<std::string> NotesAt(TQVMeasure& measure, bool octave) {
    std::vector<std::string> notes;
    for (int i = 0; i < measure.GetItemCount(); ++i)
        if (auto* note = dynamic_cast<TQVNote*>(measure.GetItem(i)); note && note->Position() == 0) {
            const uint8_t pitch = note->Data().U8(NoteRec::Pitch);
            std::string text = NoteLetters()[pitch & 0x0F] + (octave ? std::to_string(pitch >> 4) : "");
            for (int c = 0; c < note->GetChildCount(); ++c)
                if (auto* mark = dynamic_cast<TQVMark*>(note->GetChild(c)); mark && mark->ItemType() == itAccidental)
                    text += mark->Value() == AccidentalKind::Flat         ? "b"
                            : mark->Value() == AccidentalKind::DoubleFlat ? "bb"
                                                                          : "?";
            notes.push_back(text);
        }
    std::sort(notes.begin(), notes.end());
    return notes;
}

TEST_F(ChordsPaletteTest, BuildsTheChordOfItsButtons) {
    TFChords& palette = MakePalette();
    // Nothing pressed, root C.
    EXPECT_EQ(BytesText(palette.GetPaletteChordBytes()), "2 0 0 16");
    TQVChordTokenList tokens;
    ChordToTokens(palette.GetPaletteChordBytes(), tokens);
    EXPECT_EQ(TokenTexts(tokens), "C");

    // D flat, minor "mi", 7, lowered fifth in the sharp-or-flat notation,
    // bass F.
    palette.SetPartValue(TQVChordPart::cpRoot, 1);
    palette.Click("CBChordBemol");
    palette.SetPartValue(TQVChordPart::cpMinor, 1);
    palette.SetPartValue(TQVChordPart::cpExtension, 2);
    palette.SetPartValue(TQVChordPart::cpAlteration, 2, -1);
    palette.SetPartValue(TQVChordPart::cpAlteration, 2, 0);
    palette.SetPartValue(TQVChordPart::cpBass, 3);
    EXPECT_EQ(BytesText(palette.GetPaletteChordBytes()), "4 1 33 33 18 150 3");
    ChordToTokens(palette.GetPaletteChordBytes(), tokens);
    EXPECT_EQ(TokenTexts(tokens), "D b mi 7 b5 / F");
    EXPECT_EQ(palette.Button("CBChordAdd5")->Caption(), "b5");
    EXPECT_EQ(palette.Button("CBChordNote1")->Caption(), "/F");

    // No chord writes an empty record.
    palette.Click("CBNoChord");
    EXPECT_EQ(palette.GetPaletteChordBytes()[0], 0);
}

TEST_F(ChordsPaletteTest, ShowsAgainTheChordItBuilt) {
    TFChords& palette = MakePalette();
    // Random presses of the chord-building buttons and random variants: the
    // bytes shown on released buttons come back the same.
    const char* const buttons[] = {"CBChordDiesis", "CBChordBemol", "CBChordMinor", "CBChordMajor", "CBChordSus",
                                   "CBChordSus4",   "CBChordOmit",  "CBChordAug",   "CBChordAdd",   "CBChordBracket",
                                   "CBChordPlace",  "CBChordAdd5",  "CBChordAdd7",  "CBChordAdd9",  "CBChordAdd11",
                                   "CBChordAdd13",  "CBChordNote1", "CBChordDiesis1", "CBChordBemol1"};
    std::mt19937 random(73);
    Host->Store.BeginBatch();
    for (int round = 0; round < 200; ++round) {
        palette.ReleaseChordButtons();
        palette.SetPartValue(TQVChordPart::cpRoot, int(random() % 7));
        palette.SetPartValue(TQVChordPart::cpExtension, int(random() % 6));
        palette.SetPartValue(TQVChordPart::cpMinor, int(random() % 3));
        palette.SetPartValue(TQVChordPart::cpMajor, int(random() % 2));
        palette.SetPartValue(TQVChordPart::cpOmit, int(random() % 4));
        palette.SetPartValue(TQVChordPart::cpAlteration, int(random() % 4), -1);
        palette.SetPartValue(TQVChordPart::cpBass, int(random() % 7));
        palette.ReleaseChordButtons();
        for (const char* name : buttons)
            if (random() % 3 == 0) palette.Button(name)->SetDown(true);
        const char* const alterations[] = {"CBChordAdd5", "CBChordAdd7", "CBChordAdd9", "CBChordAdd11", "CBChordAdd13"};
        for (int degree = 0; degree < 5; ++degree)
            if (palette.Down(alterations[degree]))
                palette.SetPartValue(TQVChordPart::cpAlteration, int(random() % 3), degree);
        const std::vector<uint8_t> made = palette.GetPaletteChordBytes();
        palette.ReleaseChordButtons();
        palette.SetPartValue(TQVChordPart::cpRoot, 0);
        palette.SetPartValue(TQVChordPart::cpExtension, 0);
        palette.ShowChordFromBytes(made);
        EXPECT_EQ(BytesText(palette.GetPaletteChordBytes()), BytesText(made)) << "round " << round;
    }
    Host->Store.EndBatch();
    // Nothing: every button up; an empty record: No chord.
    palette.ShowChordFromBytes(std::vector<uint8_t>{0, 0});
    EXPECT_TRUE(palette.Down("CBNoChord"));
    palette.ShowChordFromBytes(nullptr, 0);
    EXPECT_FALSE(palette.Down("CBNoChord"));
    // A record that announces more than it holds reads what is there.
    palette.ShowChordFromBytes(std::vector<uint8_t>{9, 1, 0x02, 0x12});
    EXPECT_EQ(palette.RootIndex(), 2);
    EXPECT_EQ(palette.Extension(), 2);
    EXPECT_FALSE(palette.Down("CBChordNote1"));
}

TEST_F(ChordsPaletteTest, KeysStepAndToggleTheParts) {
    TFChords& palette = MakePalette();
    Keys({Qt::Key_M, Qt::Key_M, Qt::Key_M, Qt::Key_M, Qt::Key_M});
    EXPECT_EQ(palette.Extension(), 5);
    EXPECT_EQ(palette.Button("CBChordBase")->Caption(), "13");
    Keys({Qt::Key_M});
    EXPECT_EQ(palette.Extension(), 0);
    EXPECT_EQ(palette.Button("CBChordBase")->Caption(), "5");

    // S: sus2, sus4, none.
    Keys({Qt::Key_S});
    EXPECT_TRUE(palette.Down("CBChordSus"));
    Keys({Qt::Key_S});
    EXPECT_TRUE(palette.Down("CBChordSus4"));
    EXPECT_FALSE(palette.Down("CBChordSus"));
    Keys({Qt::Key_S});
    EXPECT_FALSE(palette.Down("CBChordSus4") || palette.Down("CBChordSus"));

    // N wraps after B; the library captions follow.
    for (int i = 0; i < 7; ++i) Keys({Qt::Key_N});
    EXPECT_EQ(palette.RootIndex(), 0);

    // = and - on the first pressed alteration.
    Keys({Qt::Key_9});
    Keys({Qt::Key_Equal});
    EXPECT_EQ(palette.Alteration(2), 1);
    EXPECT_EQ(palette.Button("CBChordAdd9")->Caption(), "9+");
    Keys({Qt::Key_Equal});
    EXPECT_EQ(palette.Alteration(2), 0);
    Keys({Qt::Key_Minus});
    EXPECT_EQ(palette.Alteration(2), 2);
    // The keypad's minus halves the duration instead.
    palette.FormKeyDown(Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(palette.Duration(), 32);
    EXPECT_EQ(palette.Alteration(2), 2);
    palette.SetDuration(512);
    palette.FormKeyDown(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(palette.Duration(), 8);
    // Ctrl and Alt keys are not the palette's.
    EXPECT_FALSE(palette.FormKeyDown(Qt::Key_M, Qt::ControlModifier));

    // Esc releases aug and sus4 too and stores nothing.
    Keys({Qt::Key_G});
    EXPECT_TRUE(palette.Down("CBChordAug"));
    const std::string before = ReadBytes(Ini);
    Keys({Qt::Key_Escape});
    EXPECT_FALSE(palette.Down("CBChordAug") || palette.Down("CBChordAdd9"));
    Keys({Qt::Key_S, Qt::Key_S, Qt::Key_Escape});
    EXPECT_FALSE(palette.Down("CBChordSus4"));
    EXPECT_EQ(ReadBytes(Ini), before);
}

TEST_F(ChordsPaletteTest, TheDurationButtonHalvesAndShowsItsGlyph) {
    TFChords& palette = PaletteOnScore(TQVChordMode::cmNotes);
    EXPECT_EQ(palette.Button("CBChordDuration")->Byte(), 45);
    palette.Click("CBChordDuration");
    EXPECT_EQ(palette.Duration(), 32);
    EXPECT_EQ(palette.Button("CBChordDuration")->Byte(), 46);
    palette.SetDuration(8);
    palette.Click("CBChordDuration");
    EXPECT_EQ(palette.Duration(), 512);
    EXPECT_EQ(palette.Button("CBChordDuration")->Byte(), 42);
}

TEST_F(ChordsPaletteTest, QuickInputWritesTheSymbolAtTheCursor) {
    TFChords& palette = PaletteOnScore(TQVChordMode::cmText);
    // D, minor, 7: each key writes the chord again in the same symbol.
    Keys({Qt::Key_N, Qt::Key_I, Qt::Key_M, Qt::Key_M});
    ASSERT_EQ(Symbols().size(), 1u);
    EXPECT_EQ(SymbolText(), "D m 7");
    EXPECT_EQ(SymbolBytes(), "3 0 1 32 18");
    EXPECT_GT(ChordsHost->Stops, 0);

    // No chord writes N.C. there; its second click the bare root.
    palette.Click("CBNoChord");
    EXPECT_EQ(SymbolBytes(), "0 0");
    palette.Click("CBNoChord");
    EXPECT_EQ(SymbolBytes(), "2 0 1 18");

    // Remove takes it away; undo brings it back.
    palette.Click("CBRemoveChord");
    EXPECT_TRUE(Symbols().empty());
    Editor->QVScore->Undo(1);
    EXPECT_EQ(Symbols().size(), 1u);
}

TEST_F(ChordsPaletteTest, FollowsTheSymbolAtTheCursor) {
    TFChords& palette = PaletteOnScore(TQVChordMode::cmText);
    // A symbol C7sus4 at the cursor shows on the buttons.
    TQVPresentation presentation;
    EditingOf(*Editor->QVScore).SetChordSymbol(presentation, {3, 0, 0x00, 0x12, 0x41}, nullptr, 0);
    palette.FollowCursor();
    EXPECT_TRUE(palette.Down("CBChordSus4"));
    EXPECT_EQ(palette.Extension(), 2);
    // A click on the ninth writes 7, sus4 and 9.
    palette.Click("CBChordAdd9");
    EXPECT_EQ(SymbolText(), "C 7 sus4 9");
    // Multiple input does not follow.
    palette.SetQuickInput(false);
    palette.ShowChordFromBytes(nullptr, 0);
    palette.FollowCursor();
    EXPECT_FALSE(palette.Down("CBChordSus4"));
}

TEST_F(ChordsPaletteTest, NotesModeInsertsTheTonesAndFollowsThem) {
    TFChords& palette = PaletteOnScore(TQVChordMode::cmNotes);
    // C7: C, E, G and B flat in octave 5.
    palette.SetPartValue(TQVChordPart::cpExtension, 2);
    const std::vector<std::string> pitches = NotesAt(FirstMeasure(), true);
    EXPECT_EQ(pitches, (std::vector<std::string>{"B5b", "C5", "E5", "G5"}));

    // The chords the palette writes as notes come back on its buttons.
    struct TCase {
        const char* Name;
        std::vector<std::string> Buttons;
        int Extension;
    };
    const TCase cases[] = {{"C", {}, 0},           {"Cm", {"CBChordMinor"}, 0}, {"C7", {}, 2},
                           {"Cm7", {"CBChordMinor"}, 2}, {"C6", {}, 1},     {"Csus4", {"CBChordSus4"}, 0},
                           {"C9", {}, 3},          {"Caug", {"CBChordAug"}, 0}};
    for (const TCase& c : cases) {
        palette.ReleaseChordButtons();
        for (const std::string& name : c.Buttons) palette.Button(name)->SetDown(true);
        palette.SetPartValue(TQVChordPart::cpExtension, c.Extension);
        const std::string made = BytesText(palette.GetPaletteChordBytes());
        palette.ShowChordFromBytes(nullptr, 0);
        palette.FollowCursor();
        EXPECT_EQ(BytesText(palette.GetPaletteChordBytes()), made) << c.Name;
    }
    // Remove in notes mode takes the chord notes over the palette's duration.
    palette.Click("CBRemoveChord");
    palette.FollowCursor();
    EXPECT_FALSE(palette.Down("CBChordMinor"));
}

// A host that keeps the keys the form sounds.
class TSoundingHost : public TTestHost {
public:
    using TTestHost::TTestHost;
    std::vector<int> Keys;
    void PlayPreviewNote(int, int key, int, bool, int) override { Keys.push_back(key); }
};

TEST_F(ChordsPaletteTest, TheOptionSoundsTheChordsTones) {
    auto host = std::make_unique<TSoundingHost>(Ini);
    TSoundingHost& sounding = *host;
    Host = std::move(host);
    TFChords& palette = PaletteOnScore(TQVChordMode::cmText);
    // Off: nothing sounds.
    palette.SetPartValue(TQVChordPart::cpExtension, 2);
    EXPECT_TRUE(sounding.Keys.empty());
    // On: C7 sounds C, E, G, B flat from middle C.
    ChordsHost->PlayPianoOn = true;
    palette.SetPartValue(TQVChordPart::cpExtension, 2);
    EXPECT_EQ(sounding.Keys, (std::vector<int>{60, 64, 67, 70}));
    // A bass below the chord sounds an octave lower.
    sounding.Keys.clear();
    palette.SetPartValue(TQVChordPart::cpBass, 1);
    EXPECT_EQ(sounding.Keys.front(), 50);
}

TEST_F(ChordsPaletteTest, FrameModeNamesTheFrameAtTheCursor) {
    TFChords& palette = PaletteOnScore(TQVChordMode::cmFrame);
    EXPECT_EQ(palette.GetInsertLevel(), -320);
    // A diagram from the popup, then the chord buttons name it and write
    // the symbol above it.
    const std::vector<std::array<uint8_t, 3>> strings(6, {0, 0, 0});
    palette.InsertUserFrame(strings, 6, 24, 5, 0, {});
    palette.SetPartValue(TQVChordPart::cpRoot, 4);
    TQVWindow* window = Editor->GetActiveWindow();
    ASSERT_TRUE(window->GetFrameDataAtCursor());
    EXPECT_EQ(BytesText(*window->GetFrameDataAtCursor()), "2 0 4 16");
    EXPECT_EQ(SymbolText(), "G");
    // The frame's chord is followed.
    palette.ShowChordFromBytes(std::vector<uint8_t>{3, 0, 2, 0x20, 0x10});
    palette.FollowCursor();
    EXPECT_EQ(palette.RootIndex(), 4);
    EXPECT_FALSE(palette.Down("CBChordMinor"));
    // Frame name released removes the symbol or the frame.
    palette.Click("CBFrameName");
    EXPECT_FALSE(palette.Down("CBFrameName"));
    EXPECT_TRUE(Symbols().empty() || !window->GetFrameDataAtCursor());
    EXPECT_EQ(Host->Store.ReadRegInteger("Chords", "FrameName", 1), 0);
}

TEST_F(ChordsPaletteTest, AProtectedScoreIsNotChangedAndSaysSoOnce) {
    TFChords& palette = PaletteOnScore(TQVChordMode::cmText);
    Keys({Qt::Key_M});
    Editor->QVScore->SetProtected(true);
    const std::string before = ScoreBytes();
    // Each command: nothing changes, one message.
    const std::vector<std::pair<const char*, std::function<void()>>> commands = {
        {"key", [&] { Keys({Qt::Key_I}); }},
        {"button", [&] { palette.Click("CBChordMajor"); }},
        {"no chord", [&] { palette.Click("CBNoChord"); }},
        {"remove", [&] { palette.Click("CBRemoveChord"); }},
        {"frame name", [&] {
             palette.SetMode(TQVChordMode::cmFrame);
             palette.Click("CBFrameName");
         }},
        {"diagram", [&] { palette.InsertUserFrame({{0, 0, 0}}, 1, 24, 5, 0, {}); }},
        {"click in the score", [&] {
             palette.SetMode(TQVChordMode::cmText);
             palette.SetQuickInput(false);
             palette.Button("CBPoint")->SetDown(false);
             palette.InsertAtCursor(*Editor);
         }},
    };
    for (const auto& [name, command] : commands) {
        ChordsHost->LockMessages = 0;
        command();
        EXPECT_EQ(ChordsHost->LockMessages, 1) << name;
        EXPECT_EQ(ScoreBytes(), before) << name;
    }
}

TEST_F(ChordsPaletteTest, MultipleInputArmsTheWindowsAndTheClickInserts) {
    TFChords& palette = PaletteOnScore(TQVChordMode::cmText, false);
    TQVWindow* window = Editor->GetActiveWindow();
    // The point tool is down: no insertion tool.
    palette.ApplyTool();
    EXPECT_EQ(window->FToolTarget, 0);
    palette.InsertAtCursor(*Editor);
    EXPECT_TRUE(Symbols().empty());
    // A chord button releases it and arms the windows with the chord.
    palette.Click("CBChordMinor");
    EXPECT_FALSE(palette.PointDown());
    EXPECT_EQ(window->FToolTarget, 5);
    EXPECT_TRUE(Symbols().empty());
    palette.InsertAtCursor(*Editor);
    EXPECT_EQ(SymbolText(), "C m");
    // Quick input shows the quick and remove buttons, hides the point tool.
    palette.Click("CBMultiply");
    EXPECT_TRUE(palette.QuickInput());
    EXPECT_FALSE(palette.Button("CBPoint")->isVisibleTo(&palette));
    EXPECT_TRUE(palette.Button("CBRemoveChord")->isVisibleTo(&palette));
    EXPECT_EQ(Host->Store.ReadRegInteger("Chords", "ChordsRegime", -1), 1);
    palette.ApplyTool();
    EXPECT_EQ(window->FToolTarget, 0);
    // Back: the point tool goes down and every chord button up.
    palette.Click("CBQuick");
    EXPECT_FALSE(palette.QuickInput());
    EXPECT_TRUE(palette.PointDown());
    EXPECT_FALSE(palette.Down("CBChordMinor"));
}

TEST_F(ChordsPaletteTest, ModesShowTheirButtonsAndKeepTheirLevels) {
    TFChords& palette = MakePalette();
    EXPECT_EQ(palette.Mode(), TQVChordMode::cmNone);
    EXPECT_FALSE(palette.Button("CBChords")->isVisibleTo(&palette));
    Keys({Qt::Key_R});
    EXPECT_EQ(palette.Mode(), TQVChordMode::cmText);
    EXPECT_TRUE(palette.Button("CBNoChord")->isVisibleTo(&palette));
    EXPECT_TRUE(palette.Button("CBChordAdd")->isEnabled());
    Keys({Qt::Key_R});
    EXPECT_EQ(palette.Mode(), TQVChordMode::cmNotes);
    EXPECT_TRUE(palette.Button("CBChordDuration")->isVisibleTo(&palette));
    EXPECT_FALSE(palette.Button("CBChordAdd")->isEnabled());
    Keys({Qt::Key_R});
    EXPECT_EQ(palette.Mode(), TQVChordMode::cmFrame);
    EXPECT_TRUE(palette.Button("CBGuitarKind")->isVisibleTo(&palette));
    EXPECT_TRUE(palette.Button("CBFrameName")->isVisibleTo(&palette));
    EXPECT_EQ(Host->Store.ReadRegInteger("Chords", "ChordAddition", -1), 2);
    // Each mode its own level, stored when changed.
    palette.SetInsertLevel(-400);
    Keys({Qt::Key_R});
    // The chord level's default lies above the staff.
    EXPECT_EQ(palette.GetInsertLevel(), -200);
    palette.SetInsertLevel(250);
    EXPECT_EQ(Host->Store.ReadRegInteger("Chords", "ChordLevel", 0), 250);
    EXPECT_EQ(Host->Store.ReadRegInteger("Chords", "FrameLevel", 0), -400);
}

TEST_F(ChordsPaletteTest, StoredValuesComeBackAndBadOnesAreBounded) {
    Preset("Chords", "ChordsRegime", 5);
    Preset("Chords", "ChordNote", 9);
    Preset("Chords", "ChordBase", 3);
    Preset("Chords", "ChordDuration", 0);
    Preset("Chords", "ChordBracket", 1);
    TFChords& palette = MakePalette();
    EXPECT_FALSE(palette.QuickInput());
    EXPECT_EQ(palette.RootIndex(), 0);
    EXPECT_EQ(palette.Button("CBChordNote")->Caption(), "C");
    EXPECT_EQ(palette.Extension(), 3);
    EXPECT_EQ(palette.Duration(), 64);
    EXPECT_TRUE(palette.Down("CBChordBracket"));
    EXPECT_TRUE(palette.Down("CBFrameName"));
    // Reset: quick input, duration 64, bracket kept.
    palette.Button("CBChordMinor")->SetDown(true);
    palette.SetDuration(16);
    palette.ResetTool();
    EXPECT_TRUE(palette.QuickInput());
    EXPECT_EQ(palette.Duration(), 64);
    EXPECT_FALSE(palette.Down("CBChordMinor"));
    EXPECT_TRUE(palette.Down("CBChordBracket"));
}

// --- the library -------------------------------------------------------------------------------

std::unique_ptr<TQVChordDescription> Entry(const std::string& file, std::vector<uint8_t> name,
                                           std::vector<std::pair<uint8_t, int>> notes) {
    auto entry = std::make_unique<TQVChordDescription>();
    TQVChordTokenList tokens;
    ChordToTokens(name, tokens);
    tokens.erase(tokens.begin());
    entry->Tokens = tokens;
    entry->FileName = file;
    entry->Description = file;
    entry->Loaded = true;
    for (const auto& [pitch, accidental] : notes) {
        auto note = std::make_unique<TQVNote>(nullptr);
        note->Data().SetU8(NoteRec::Pitch, pitch);
        if (accidental >= 0) static_cast<TQVMark*>(CreateItem(itAccidental, note.get()))->SetValue(uint8_t(accidental));
        entry->AddNote(std::move(note));
    }
    return entry;
}

TEST_F(ChordsPaletteTest, LibraryButtonsNameTheirChordOnTheRoot) {
    PaletteOnScore(TQVChordMode::cmNotes);
    TFChords& palette = *Palette;
    // m7 on C: C, E flat (marked), G, B flat (marked).
    palette.Library().AddLibraryChord(Entry("m7", {3, 0, 0, 0x20, 0x12}, {{0x50, -1}, {0x52, 0}, {0x54, -1}, {0x56, 0}}));
    ASSERT_EQ(palette.LibraryButtons().size(), 1u);
    palette.SetPartValue(TQVChordPart::cpRoot, 4);
    EXPECT_EQ(palette.LibraryButtons()[0]->Caption(), "Gm7");
    EXPECT_EQ(palette.LibraryButtons()[0]->toolTip().toStdString(), "m7");

    // Inserted as notes on F flat: the unmarked notes carry the flat.
    EditingOf(*Editor->QVScore).RemoveChord(0);
    palette.ReleaseChordButtons();
    palette.SetPartValue(TQVChordPart::cpRoot, 3);
    palette.Button("CBChordBemol")->SetDown(true);
    EditingOf(*Editor->QVScore).RemoveChord(64);
    palette.InsertLibraryChord(*palette.Library().Entries()[0]);
    const std::vector<std::string> written = NotesAt(FirstMeasure(), false);
    // F flat and C flat; A and E keep their own marks: flat.
    EXPECT_EQ(written, (std::vector<std::string>{"Ab", "Cb", "Eb", "Fb"}));

    // Text mode: the root letter and the entry's tokens, no chord bytes.
    palette.SetMode(TQVChordMode::cmText);
    palette.Button("CBChordBemol")->SetDown(false);
    palette.LibraryButtons()[0]->SetDown(true);
    palette.LibraryButtons()[0]->Click();
    EXPECT_EQ(SymbolText(), "F m 7");
    EXPECT_EQ(SymbolBytes(), "0 0");
}

TEST_F(ChordsPaletteTest, LibraryButtonsFillColumnsOfThree) {
    TFChords& palette = MakePalette();
    // Saved as the chord properties dialog saves them, then added.
    for (int i = 0; i < 5; ++i) {
        auto entry = Entry("chord" + std::to_string(i), {2, 0, 0, 0x12}, {{0x50, -1}});
        entry->SaveByName(Folders);
        palette.Library().AddLibraryChord(std::move(entry));
    }
    const auto& buttons = palette.LibraryButtons();
    ASSERT_EQ(buttons.size(), 5u);
    const std::vector<QPoint> places = {{2, 2}, {2, 19}, {2, 38}, {60, 0}, {60, 19}};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(buttons[i]->pos(), places[i]) << i;
    EXPECT_EQ(buttons[0]->size(), QSize(57, 18));
    // The library survives a restart: the buttons are there again.
    Palette.reset();
    TFChords& again = MakePalette();
    again.LoadLibrary();
    EXPECT_EQ(again.LibraryButtons().size(), 5u);
    again.Library().RemoveLibraryChord("chord2");
    EXPECT_EQ(again.LibraryButtons().size(), 4u);
    Palette.reset();
    EXPECT_EQ(MakePalette().LoadLibrary().size(), 0u);
    EXPECT_EQ(Palette->LibraryButtons().size(), 4u);
}

TEST_F(ChordsPaletteTest, AMultipleInputLibraryButtonWaitsForTheClick) {
    TFChords& palette = PaletteOnScore(TQVChordMode::cmText, false);
    palette.Library().AddLibraryChord(Entry("maj9", {3, 0, 0, 0x30, 0x13}, {{0x50, -1}}));
    palette.Click(palette.LibraryButtons()[0]->objectName().toStdString());
    EXPECT_TRUE(palette.LibraryButtons()[0]->Down());
    EXPECT_TRUE(Symbols().empty());
    palette.InsertAtCursor(*Editor);
    EXPECT_EQ(SymbolText(), "C maj 9");
    // A chord button releases the library button.
    palette.Click("CBChordMinor");
    EXPECT_FALSE(palette.LibraryButtons()[0]->Down());
}

// --- the window --------------------------------------------------------------------------------

TEST_F(ChordsPaletteTest, ArrangementFollowsThePlace) {
    TFChords& palette = MakePalette();
    // Attached with the tabs at the top: rows, whatever the alignment.
    EXPECT_FALSE(palette.ColumnArrangement());
    ChordsHost->IsAttached = false;
    palette.ToggleButtonAlign();
    EXPECT_EQ(palette.ButtonAlign(), 1);
    EXPECT_TRUE(palette.ColumnArrangement());
    EXPECT_EQ(Host->Store.ReadRegInteger("FChords", "ButtonAlign", 0), 1);
    ChordsHost->IsAttached = true;
    EXPECT_FALSE(palette.ColumnArrangement());
    ChordsHost->Vertical = true;
    EXPECT_TRUE(palette.ColumnArrangement());
    // Attached, the alignment does not change.
    palette.ToggleButtonAlign();
    EXPECT_EQ(palette.ButtonAlign(), 1);
    // Attach from the floating palette.
    ChordsHost->IsAttached = false;
    palette.Click("CBAttach");
    EXPECT_TRUE(ChordsHost->IsAttached);
}

// "All chords" and "Create diagram" show their captions beside their
// arrows in both arrangements, inside the scroll panel, clear of the frame
// name and the library buttons.
TEST_F(ChordsPaletteTest, TheChordAndDiagramButtonsShowTheirCaptions) {
    TFChords& palette = MakePalette();
    for (const bool columns : {false, true})
        for (const TQVChordMode mode : {TQVChordMode::cmText, TQVChordMode::cmFrame}) {
            ChordsHost->Vertical = columns;
            palette.SetMode(mode);
            palette.ArrangeButtons();
            ASSERT_EQ(palette.ColumnArrangement(), columns);
            const char* name = mode == TQVChordMode::cmFrame ? "CBUserFrame" : "CBChords";
            SCOPED_TRACE(std::string(name) + (columns ? " in columns" : " in rows"));
            TECCharButton& button = *palette.Button(name);
            ASSERT_TRUE(button.isVisibleTo(&palette));
            EXPECT_EQ(button.Caption(), mode == TQVChordMode::cmFrame ? "Diagram" : "Chords");
            EXPECT_GE(button.width(), 60);
            EXPECT_EQ(button.DropWidth(), 12);
            // Dark pixels of the caption left of the drop part, of the
            // arrow within it.
            const QImage face = button.RenderFace();
            int caption = 0, arrow = 0;
            for (int y = 0; y < face.height(); ++y)
                for (int x = 0; x < face.width(); ++x)
                    if (qGray(face.pixel(x, y)) < 80) ++(x < face.width() - 12 ? caption : arrow);
            EXPECT_GE(caption, 20);
            EXPECT_GE(arrow, 4);
            const QRect place = button.geometry();
            const QWidget* inner = button.parentWidget()->parentWidget();
            EXPECT_TRUE(QRect(QPoint(0, 0), inner->size()).contains(place));
            if (mode == TQVChordMode::cmFrame)
                EXPECT_FALSE(place.intersects(palette.Button("CBFrameName")->geometry()));
            const QRect library = columns ? QRect(0, palette.PChords->y(), 10000, 10000)
                                          : QRect(palette.PChords->x(), 0, 10000, 10000);
            EXPECT_FALSE(place.intersects(library));
        }
}

TEST(ChordsBounds, StayOnTheScreen) {
    const QSize screen(1280, 1024);
    EXPECT_EQ(KeepChordsBoundsOnScreen(QRect(-50, 10, 300, 80), screen), QRect(-20, 10, 300, 80));
    EXPECT_EQ(KeepChordsBoundsOnScreen(QRect(100, 2000, 300, 80), screen), QRect(100, 994, 300, 80));
    EXPECT_EQ(KeepChordsBoundsOnScreen(QRect(5000, -9, 300, 80), screen), QRect(1250, 0, 300, 80));
    const QRect fallback(1, 2, 300, 400);
    EXPECT_EQ(ParseChordsBounds("10,20,500,90", fallback), QRect(10, 20, 500, 90));
    EXPECT_EQ(ParseChordsBounds("10,x", fallback), QRect(10, 2, 300, 400));
    EXPECT_EQ(ParseChordsBounds("", fallback), fallback);
}

TEST_F(ChordsPaletteTest, GuitarKindIsChosenAndStored) {
    TFChords& palette = MakePalette();
    palette.SetMode(TQVChordMode::cmFrame);
    palette.show();
    TFGuitarName* popup = palette.ShowGuitarKind();
    ASSERT_TRUE(popup);
    // The style buttons hidden: the list alone, 60 pixels narrower.
    EXPECT_EQ(popup->width(), 205);
    EXPECT_FALSE(popup->CBLeftTop->isVisibleTo(popup));
    EXPECT_EQ(popup->LBList->x(), 4);
    SaveChordsGrab(*popup, "guitar-kind");
    // No guitars: a click in the empty list reports -1, stored.
    ClickWidget(popup->LBList->viewport());
    EXPECT_EQ(palette.GuitarKind(), -1);
    EXPECT_EQ(Host->Store.ReadRegInteger("Chords", "GuitarKind", 0), -1);
    QApplication::processEvents();
    EXPECT_FALSE(palette.ShowGuitarKind()->isHidden());
}

TEST(GuitarName, ListsAndReportsTheGuitars) {
    TFGuitarName popup(nullptr, {"Classical", "Bass"});
    EXPECT_EQ(popup.width(), 265);
    popup.SetGuitarIndex(1);
    EXPECT_EQ(popup.GetGuitarIndex(), 1);
    popup.SetGuitarIndex(7);
    EXPECT_EQ(popup.GetGuitarIndex(), -1);
    popup.CBRightBottom->SetDown(true);
    EXPECT_EQ(popup.GetDisplayStyle(), 3);
    int reported = -2, style = -2;
    popup.OnSelect = [&](int index, int s) {
        reported = index;
        style = s;
    };
    popup.SetGuitarIndex(0);
    popup.CBLeftBottom->Click();
    EXPECT_EQ(reported, 0);
    EXPECT_EQ(style, 2);
    // Hidden by ShowStyleButtons(false): 56 pixels narrower; true changes
    // nothing.
    TFGuitarName other(nullptr);
    other.ShowStyleButtons(true);
    EXPECT_EQ(other.width(), 265);
    other.ShowStyleButtons(false);
    EXPECT_EQ(other.width(), 209);
}

} // namespace
} // namespace qvtest
