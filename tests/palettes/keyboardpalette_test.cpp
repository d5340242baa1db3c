// The computer-keyboard palette on a real document form: letters and digits
// entering notes, the octave, note-value, chord, clef and attribute keys,
// the stored values, the arrangements and Rotate.
#include "tests/palettes/entrypalettefixture.h"

#include "controls/buttons/charbutton.h"
#include "editor/document/entryoperations.h"
#include "editor/palettes/keyboardpalette.h"
#include "platform/base/exception.h"

namespace qvtest {
namespace {

using qv::TFKeyboard;

// Windows virtual-key codes, the form in which FormKeyDown takes its keys. Letters and digits have
// the code of their capital ASCII character, so the tests pass 'A' or '3' directly.
constexpr int VkSpace = 0x20, VkAdd = 0x6B, VkSubtract = 0x6D, VkComma = 0xBC, VkPeriod = 0xBE, VkSlash = 0xBF,
              VkBackquote = 0xC0;

class KeyboardPaletteTest : public TEntryPaletteTest {
protected:
    // Keep owns the palette, so it lives until TearDown and goes before the hosts it refers to.
    // Setting Tool makes the document's host name this palette as its active tool; palettes built
    // directly in a test skip that step.
    TFKeyboard& Make() {
        TFKeyboard& palette = Keep(std::make_unique<TFKeyboard>(PaletteHost()));
        DocumentHost().Tool = &palette;
        return palette;
    }
    // Keys in order, without modifiers.
    void Type(TFKeyboard& palette, std::initializer_list<int> keys) {
        for (int key : keys) palette.FormKeyDown(key, Qt::NoModifier);
    }
    // Counts the noted entry calls of one name since Calls was last cleared. Entry must be set, so
    // the tests that use this open a score first.
    int Count(const std::string& name) const {
        return static_cast<int>(std::count_if(Entry->Calls.begin(), Entry->Calls.end(),
                                              [&](const TEntryCall& c) { return c.Name == name; }));
    }
};

TEST_F(KeyboardPaletteTest, LettersAndDigitsEnterAMelodyThatSurvivesSavingAndReopening) {
    qv::TFFileEditor& editor = Open(4, true);
    TFKeyboard& palette = Make();
    // Quarter C, eighths D E, half F; a quarter rest and G A B quarters.
    Type(palette, {'3', 'A', '4', 'S', 'D', '2', 'F', '3', VkSpace, 'G', 'H', 'J'});
    // A quarter is 128 ticks, so 128 + 64 + 64 + 256 fills measure 0 with 512 ticks, and the rest
    // with three quarters fills measure 1. Pitch bytes are in hex: the A key gives 50 and each
    // letter to its right gives one more.
    const std::vector<std::string> melody = {
        "m0@0 N50/128/128",   "m0@128 N51/64/64",   "m0@192 N52/64/64",   "m0@256 N53/256/256",
        "m1@0 R/128/128",     "m1@128 N54/128/128", "m1@256 N55/128/128", "m1@384 N56/128/128",
    };
    EXPECT_EQ(PartEvents(*editor.QVScore, 0, 1), melody);
    // Both measures are exactly full, so the cursor has passed the bar line to tick 0 of the next
    // one and does not stand at tick 512 of measure 1.
    EXPECT_EQ(Window->FCursorMeasure, 2);
    EXPECT_EQ(Window->FCursorTick, 0);
    auto reopened = SaveAndReopen(editor, "melody.sfd");
    EXPECT_EQ(PartEvents(*reopened, 0, 1), melody);
}

TEST_F(KeyboardPaletteTest, OctaveKeysStopAtTheEndsAndRecaptionTheRows) {
    struct TCase {
        int Stored, Key, Expected;
    };
    // A key of 0 means that none is pressed, which shows the stored value as read: 12 and 1 lie
    // outside 2 to 8 and give 5. The other cases press a key at an end, where the octave stays, or
    // in the middle, where it moves by one.
    for (const TCase& c : {TCase{8, VkPeriod, 8}, TCase{2, VkComma, 2}, TCase{5, VkPeriod, 6}, TCase{5, VkComma, 4},
                           TCase{12, 0, 5}, TCase{1, 0, 5}}) {
        DocumentHost().Store.WriteRegInteger("Keyboard", "Octave", c.Stored);
        // A new palette in each round, since the stored octave is what the case is about. No score
        // is open: the octave keys work without one.
        TFKeyboard palette(PaletteHost());
        if (c.Key) palette.FormKeyDown(c.Key, Qt::NoModifier);
        EXPECT_EQ(palette.Octave(), c.Expected) << c.Stored << " key " << c.Key;
        // The captions lie below the octave number: with octave 5 the three buttons read C1, B0
        // and E2, although their names say C2, B1 and E3.
        EXPECT_EQ(palette.Caption("CBNoteC2"), "C" + std::to_string(c.Expected - 4));
        EXPECT_EQ(palette.Caption("CBNoteB1"), "B" + std::to_string(c.Expected - 5));
        EXPECT_EQ(palette.Caption("CBNoteE3"), "E" + std::to_string(c.Expected - 3));
    }
    // The buttons stop where the keys do.
    DocumentHost().Store.WriteRegInteger("Keyboard", "Octave", 8);
    TFKeyboard palette(PaletteHost());
    palette.Button("CBOttavaUp")->Click();
    EXPECT_EQ(palette.Octave(), 8);
    palette.Button("CBOttavaDown")->Click();
    EXPECT_EQ(palette.Octave(), 7);
    // A click on the octave button also stores the new octave.
    EXPECT_EQ(DocumentHost().Store.ReadRegInteger("Keyboard", "Octave", 0), 7);
}

TEST_F(KeyboardPaletteTest, StoredNoteValuesAndTheKeypadSteps) {
    struct TCase {
        int Stored;
        const char* Pressed;
    };
    // Durations are in ticks with 512 for the whole note, so 4 is 512 / 128. Neither 3 nor 100 is
    // a note value, and both fall back to the eighth.
    for (const TCase& c : {TCase{4, "CBNote128"}, TCase{3, "CBNote8"}, TCase{512, "CBNote"}, TCase{100, "CBNote8"}}) {
        DocumentHost().Store.WriteRegInteger("Keyboard", "Duration", c.Stored);
        TFKeyboard palette(PaletteHost());
        EXPECT_TRUE(palette.Down(c.Pressed)) << c.Stored;
    }
    DocumentHost().Store.WriteRegInteger("Keyboard", "Duration", 512);
    TFKeyboard palette(PaletteHost());
    // The keypad keys walk the note values as a ring: minus goes from 512 to 256, and a step past
    // either end comes out at the other.
    palette.FormKeyDown(VkAdd, Qt::KeypadModifier);
    EXPECT_EQ(palette.GetDuration(), 4) << "plus on the whole note wraps to 1/128";
    palette.FormKeyDown(VkSubtract, Qt::KeypadModifier);
    EXPECT_EQ(palette.GetDuration(), 512) << "minus on 1/128 wraps to the whole note";
    palette.FormKeyDown(VkSubtract, Qt::KeypadModifier);
    EXPECT_EQ(palette.GetDuration(), 256);
    // Keys do not store the value; a click does.
    palette.FormKeyDown('5', Qt::NoModifier);
    EXPECT_EQ(palette.GetDuration(), 32);
    EXPECT_EQ(DocumentHost().Store.ReadRegInteger("Keyboard", "Duration", 0), 512);
    // The key has already chosen the sixteenth, so this click leaves the value at 32 and changes
    // only the store, from 512 to 32.
    palette.Click("CBNote16");
    EXPECT_EQ(DocumentHost().Store.ReadRegInteger("Keyboard", "Duration", 0), 32);
}

TEST_F(KeyboardPaletteTest, ChordModeStacksNotesAndSpaceAlwaysMovesOn) {
    qv::TFFileEditor& editor = Open(4, true);
    TFKeyboard& palette = Make();
    // The slash turns Chord on before the first letter. A, D and G then land on the same tick as
    // 50, 52 and 54, in the rising pitch order in which PartEvents sorts equal ticks.
    Type(palette, {'3', VkSlash, 'A', 'D', 'G'});
    EXPECT_EQ(Window->FCursorMeasure, 0);
    EXPECT_EQ(Window->FCursorTick, 0) << "the cursor stays while Chord is down";
    const std::vector<std::string> chord = {"m0@0 N50/128/128", "m0@0 N52/128/128", "m0@0 N54/128/128"};
    std::vector<std::string> first;
    // Keeps only what starts at tick 0, since the rest of the measure is not the matter here. The
    // space at the end of the prefix shuts out any other tick.
    for (const std::string& e : PartEvents(*editor.QVScore, 0, 0))
        if (e.rfind("m0@0 ", 0) == 0) first.push_back(e);
    EXPECT_EQ(first, chord);
    Type(palette, {VkSpace});
    EXPECT_EQ(Window->FCursorTick, 128) << "a rest moves on also in chord mode";
    // The second slash releases Chord, so this quarter is entered at 128 and moves the cursor on
    // to 256.
    Type(palette, {VkSlash, 'A'});
    EXPECT_EQ(Window->FCursorTick, 256);
}

TEST_F(KeyboardPaletteTest, AttributeKeysActOnTheNoteJustEnteredAndNeverStayDown) {
    Open();
    TFKeyboard& palette = Make();
    Type(palette, {'3', 'A'});
    // Drops the calls of the note entry, so that the count below is of the K key alone.
    Entry->Calls.clear();
    Type(palette, {'K'});
    ASSERT_EQ(Count("ApplyElement"), 1);
    EXPECT_EQ(Entry->Last()->Args[0], 50) << "a flat";
    EXPECT_FALSE(palette.Down("CBBemol"));
    EXPECT_FALSE(palette.Down("CBLiga"));
    // The slur is read as down while it is applied, then up again.
    Type(palette, {'O'});
    EXPECT_EQ(Entry->Last()->Name, "ApplyElement");
    EXPECT_EQ(Entry->Last()->Args[0], 30);
    EXPECT_FALSE(palette.Down("CBLiga"));
    // The tremolo takes the up-down's strokes.
    palette.SetValue("UDTremolo", 3);
    Type(palette, {0xDD});
    EXPECT_EQ(Entry->Last()->Args[0], 143);
    EXPECT_EQ(Entry->Last()->Args[2], 3);
}

TEST_F(KeyboardPaletteTest, TheClefKeyCyclesThroughTheClefFoundAtTheCursor) {
    Open();
    TFKeyboard& palette = Make();
    // The test score's first measure starts with a treble clef.
    std::vector<long long> asked;
    for (int i = 0; i < 3; ++i) {
        Entry->Calls.clear();
        Type(palette, {VkBackquote});
        ASSERT_EQ(Count("InsertMark"), 1);
        EXPECT_EQ(Entry->Last()->Args[0], qv::itClef);
        asked.push_back(Entry->Last()->Args[1]);
    }
    // Each press puts its clef into the score, so the next press finds that one and asks for its
    // successor: from the treble clef 2, then 3, then round to 1.
    EXPECT_EQ(asked, (std::vector<long long>{2, 3, 1}));
    // Where there is no clef the palette's own is asked for.
    Window->AdvanceCursor(1024, -1, -1, false);
    palette.StepClef(true);
    EXPECT_EQ(palette.ClefIndex(), 1);
    EXPECT_EQ(DocumentHost().Store.ReadRegInteger("Keyboard", "Clef", -1), 1);
    Entry->Calls.clear();
    Type(palette, {VkBackquote});
    ASSERT_EQ(Count("InsertMark"), 1);
    // The palette's index counts from 0 while the clef in the call counts from 1, so index 1 is
    // asked for as 2.
    EXPECT_EQ(Entry->Last()->Args[1], 2);
}

TEST_F(KeyboardPaletteTest, LabelsComeFromTheSettingsButTheKeysStayFixed) {
    Open();
    DocumentHost().Store.WriteRegString("FKeyboard", "CBNoteC2", "Q");
    TFKeyboard& palette = Make();
    EXPECT_EQ(palette.Button("CBNoteC2")->ExpandText(), "Q");
    // Two buttons now carry the label Q: this one by default, CBNoteC2 by the setting. That makes
    // the Q key below a real test of whether labels steer the keys.
    EXPECT_EQ(palette.Button("CBNoteC3")->ExpandText(), "Q");
    EXPECT_EQ(palette.Button("CBDiesis")->ExpandText(), ":");
    Type(palette, {'3', 'Q'});
    ASSERT_EQ(Count("InsertNote"), 1);
    // The first argument is the octave: the upper row lies one above the palette's default of 5.
    // Had the key followed the new label, the middle row would have given 5.
    EXPECT_EQ(Entry->Last()->Args[0], 6) << "Q is still the upper row";
}

TEST_F(KeyboardPaletteTest, ModifiersTextEditingProtectionAndNoDocumentEnterNothing) {
    qv::TFFileEditor& editor = Open();
    TFKeyboard& palette = Make();
    palette.FormKeyDown('A', Qt::ControlModifier);
    palette.FormKeyDown('3', Qt::AltModifier);
    palette.FormKeyDown(VkBackquote, Qt::ControlModifier);
    EXPECT_TRUE(Entry->Calls.empty());
    // Still the default eighth: Alt+3 did not choose the quarter, which would read 128.
    EXPECT_EQ(palette.GetDuration(), 64);

    qv::TQVItem* note = nullptr;
    // Ends with the last note of the measure; any note will do for the text to hang on.
    for (qv::TQVItem* item : editor.QVScore->GetActivePart()->GetMeasure(0)->Items())
        if (item->ItemType() == qv::itNote) note = item;
    Window->SetTextEditItem(note);
    Type(palette, {'A', VkSpace, '3', VkBackquote});
    // Text editing ends before the next case, so that protection alone can be what stops the keys
    // there. Protected is put back below for the same reason.
    Window->SetTextEditItem(nullptr);
    EXPECT_TRUE(Entry->Calls.empty());
    EXPECT_EQ(palette.GetDuration(), 64);

    PaletteHost().Protected = true;
    Type(palette, {'A', VkSpace, VkBackquote});
    EXPECT_TRUE(Entry->Calls.empty());
    // A refused key must not leave an insert session open on the score.
    EXPECT_FALSE(editor.QVScore->FInsertSession);
    PaletteHost().Protected = false;

    PaletteHost().Editor = nullptr;
    Type(palette, {'A', VkSpace});
    EXPECT_TRUE(Entry->Calls.empty());
}

// Entry that fails as a damaged score would.
class TFailingEntry : public TRecordingEntry {
public:
    using TRecordingEntry::TRecordingEntry;
    // Stands in for the call that a letter key ends in and throws before anything is inserted, so
    // the palette has to clean up after an exception.
    qv::TQVNote* InsertNote(const qv::TQVPresentation&, int, int, int, const std::vector<int>*, uint8_t, uint8_t,
                            bool, uint16_t) override {
        throw qv::EQVError("the measure is full");
    }
};

TEST_F(KeyboardPaletteTest, AFailedInsertIsShownAndLeavesNoEntryFlagsBehind) {
    qv::TFFileEditor& editor = Open();
    // The editor takes ownership of the failing operations. From here on the test looks at the
    // messages and the score's flags, not at the calls noted in Entry.
    editor.SetEntryOperations(std::make_unique<TFailingEntry>(editor));
    TFKeyboard& palette = Make();
    // Chord goes down first, so that the chord flag is at stake as well as the insert session when
    // the insert throws.
    Type(palette, {VkSlash, 'A'});
    ASSERT_EQ(DocumentHost().Messages.size(), 1u);
    EXPECT_NE(DocumentHost().Messages[0].Text.find("the measure is full"), std::string::npos);
    EXPECT_FALSE(editor.QVScore->FInsertSession);
    EXPECT_FALSE(editor.QVScore->FChordEntry);
    EXPECT_EQ(Window->FCursorTick, 0);
}

TEST_F(KeyboardPaletteTest, TupletAndBracketChoicesShapeTheNextNotes) {
    Open();
    TFKeyboard& palette = Make();
    std::vector<std::string> opened;
    // Notes which chooser was asked for and opens none. The test then plays the chooser itself by
    // calling TupletChosen and BracketChosen with the user's choice.
    palette.OnOpenChooser = [&](TFKeyboard&, const std::string& button) { opened.push_back(button); };
    Type(palette, {'I'});
    EXPECT_EQ(opened, std::vector<std::string>{"CBTreole"});
    palette.TupletChosen(5, false);
    EXPECT_TRUE(palette.Down("CBTreole"));
    // The second argument of TupletChosen is the bracket choice, which is kept by the host and not
    // by the palette.
    EXPECT_FALSE(PaletteHost().Bracket);
    EXPECT_EQ(DocumentHost().Store.ReadRegInteger("Keyboard", "Treole", 0), 5);
    palette.BracketChosen(2);
    EXPECT_EQ(palette.Value("BracketStyle"), 1) << "the chooser's code less one";
    EXPECT_EQ(palette.Caption("CBBracketStyle"), "[  ]");
    EXPECT_TRUE(palette.Down("CBBracketStyle"));
    Type(palette, {'3', 'A'});
    const TEntryCall* call = Entry->Last();
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->Name, "InsertNote");
    // The call carries the style plus one, so style 1 goes out as 2, the same code the chooser
    // gave.
    EXPECT_EQ(call->Args[3], 2) << "bracket byte";
    // The tuplet's number sits in the high byte: 5 * 256 = 1280, with the low byte 0.
    EXPECT_EQ(call->Args[6], 5 * 256) << "tuplet";
    // I with the tuplet down releases it; the bracket button's click too.
    Type(palette, {'I'});
    EXPECT_FALSE(palette.Down("CBTreole"));
    // Releasing the tuplet does not ask for the chooser again.
    EXPECT_EQ(opened.size(), 1u);
    palette.Button("CBBracketStyle")->Click();
    EXPECT_FALSE(palette.Down("CBBracketStyle"));
    // A code outside the chooser's range is ignored. The style is still 1 because releasing the
    // button above did not reset it either.
    palette.BracketChosen(7);
    EXPECT_EQ(palette.Value("BracketStyle"), 1) << "no such bracket";
}

TEST_F(KeyboardPaletteTest, StoredValuesOutsideTheirRangesReadAsDefaults) {
    qv::TQVSettingsStore& store = DocumentHost().Store;
    store.WriteRegInteger("Keyboard", "BracketStyle", 5);
    store.WriteRegInteger("Keyboard", "Tremolo", 9);
    store.WriteRegInteger("Keyboard", "Treole", 0);
    // The clef is stored as an index from 0 to 2, so 3 is the first value out of range.
    store.WriteRegInteger("Keyboard", "Clef", 3);
    // The arrangement is kept in the FKeyboard section, apart from the musical values in Keyboard.
    store.WriteRegInteger("FKeyboard", "ButtonAlign", 4);
    TFKeyboard palette(PaletteHost());
    EXPECT_EQ(palette.BracketStyle(), 0);
    EXPECT_EQ(palette.GetTremolo(), 1);
    EXPECT_EQ(palette.Treole(), 3);
    EXPECT_EQ(palette.ClefIndex(), 0);
    EXPECT_EQ(palette.ButtonAlign(), 0);
}

TEST_F(KeyboardPaletteTest, PlayMousePreviewsTheEnteredPitch) {
    Open();
    DocumentHost().Settings.SetPlayMouse(true);
    TFKeyboard& palette = Make();
    Type(palette, {'3', 'D'});
    ASSERT_FALSE(DocumentHost().Previews.empty());
    // The D key enters pitch byte 52 hex, E in octave 5. The preview takes a MIDI key: 5 * 12 + 4
    // = 64.
    EXPECT_EQ(DocumentHost().Previews.back().Key, 64);
    EXPECT_TRUE(DocumentHost().Previews.back().CloseTimer);
}

TEST_F(KeyboardPaletteTest, EveryArrangementIsTidyAndRotateFitsTheWindowToIt) {
    // Floating in a window of its own, as the tool panel holds it.
    QWidget window;
    window.resize(380, 160);
    // The window is the Qt parent and deletes the palette, so Keep must not own it too. Being
    // local, the window goes at the end of the test, before TearDown releases the hosts.
    auto& palette = *new TFKeyboard(PaletteHost(), &window);
    ExpectTidy(palette, "floating");
    SavePaletteGrab(window, "keyboard-floating");
    const QSize wide = palette.PreferredSize();
    EXPECT_GT(wide.width(), wide.height());

    palette.Rotate();
    EXPECT_EQ(palette.ButtonAlign(), 1);
    EXPECT_EQ(DocumentHost().Store.ReadRegInteger("FKeyboard", "ButtonAlign", 0), 1);
    ExpectTidy(palette, "rotated");
    const QSize tall = palette.PreferredSize();
    EXPECT_GT(tall.height(), tall.width());
    EXPECT_EQ(window.size(), tall) << "the window fits the buttons";
    SavePaletteGrab(window, "keyboard-floating-rotated");

    // Within the main form.
    PaletteHost().Main = QSize(300, 200);
    // The first turn goes back to arrangement 0 and the second returns to 1, now with the smaller
    // main form as a limit: the window is cut to at most 300 wide and to 200 high.
    palette.Rotate();
    palette.Rotate();
    EXPECT_EQ(window.size(), QSize(std::min(tall.width(), 300), 200));

    // Docked, Rotate does nothing; the rows follow the tool area.
    PaletteHost().IsAttached = true;
    palette.Rotate();
    EXPECT_EQ(palette.ButtonAlign(), 1);
    // The host's flags are plain values that tell the palette nothing when they change, so the
    // test has to ask for the new layout after setting them.
    palette.PlaceButtons();
    ExpectTidy(palette, "docked");
    EXPECT_GT(palette.PreferredSize().width(), palette.PreferredSize().height());
    EXPECT_LE(palette.PreferredSize().height(), 2 * 26 + 6);
    SavePaletteGrab(palette, "keyboard-docked");
    PaletteHost().Vertical = true;
    palette.PlaceButtons();
    ExpectTidy(palette, "docked vertical");
    EXPECT_GT(palette.PreferredSize().height(), 4 * palette.PreferredSize().width()) << "two columns";
    SavePaletteGrab(palette, "keyboard-docked-vertical");
}

TEST_F(KeyboardPaletteTest, TheOneRowStyleHidesTheUpperRows) {
    DocumentHost().Store.WriteRegInteger("Keyboard", "Style", 1);
    Open();
    TFKeyboard& palette = Make();
    // isHidden tells whether a button itself was hidden. isVisible would be false for every button
    // here, as the palette is never shown.
    EXPECT_TRUE(palette.Button("CBNoteC2")->isHidden());
    EXPECT_TRUE(palette.Button("CBNoteC3")->isHidden());
    EXPECT_FALSE(palette.Button("CBNoteC1")->isHidden());
    ExpectTidy(palette, "one row");
    // A and Q belong to the two hidden rows and enter nothing, while Z belongs to the row that
    // stays.
    Type(palette, {'A', 'Q'});
    EXPECT_EQ(Count("InsertNote"), 0) << "the hidden rows' keys";
    Type(palette, {'Z'});
    EXPECT_EQ(Count("InsertNote"), 1);
}

} // namespace
} // namespace qvtest
