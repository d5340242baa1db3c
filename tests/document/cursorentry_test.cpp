// Notes, rests and auxiliary notes entered at the cursor from the notes
// palette: the pitch from the cursor line, the mouse line or a tablature
// string and fret, the accidental codes, the sounding and the advance.
#include "tests/document/entryfakes.h"

#include "editing/editing.h"
#include "model/mark.h"
#include "model/staff.h"

namespace qvtest {
namespace {

using qv::TFFileEditor;

// The cursor line that makes the step number n at the cursor.
void SetCursorStep(qv::TQVWindow& window, int n) { window.FCursorLine = n - window.GetClefOffsetAt(-1, -1, -1, -1); }

class CursorEntryTest : public TEntryTest {
protected:
    TFFileEditor& Open() {
        TFFileEditor& editor = OpenEntryScore();
        Window = editor.GetActiveWindow();
        EXPECT_NE(Window, nullptr);
        return editor;
    }
    qv::TQVWindow* Window = nullptr;
};

TEST(StepNumberPitch, FloorDivisionAndRange) {
    struct Case {
        int N;
        bool Valid;
        int Octave, Step;
    };
    const Case cases[] = {
        {60, true, 5, 0}, {25, true, 0, 0}, {94, true, 9, 6}, {66, true, 5, 6},
        // Below 25 the step stays within 0..6 (floor division), the octave is out.
        {24, false, -1, 6}, {18, false, -1, 0}, {95, false, 10, 0},
    };
    for (const Case& c : cases) {
        int octave = 0, step = 0;
        EXPECT_EQ(TFFileEditor::StepNumberPitch(c.N, octave, step), c.Valid) << c.N;
        EXPECT_EQ(octave, c.Octave) << c.N;
        EXPECT_EQ(step, c.Step) << c.N;
    }
    EXPECT_EQ(TFFileEditor::PitchKey(5, 0, 0), 60);
    EXPECT_EQ(TFFileEditor::PitchKey(5, 6, -1), 70);
}

TEST(SpellKey, AgainstKeySignatures) {
    struct Case {
        int Key, Code;
        bool Minor;
        int Octave, Step, Accidental;
    };
    const Case cases[] = {
        {70, 0, false, 5, 6, -1}, // B flat, not A sharp, in C major
        {70, 0, true, 5, 6, -1},  // and in A minor (the minor second rule)
        {66, 2, false, 5, 3, 1},  // F sharp in D major
        {66, 0, false, 5, 3, 1},  // F sharp in C major
        {61, 0, false, 5, 0, 1},  // C sharp
        {71, 17, false, 6, 0, -1}, // C flat in C flat major: the octave above
        {60, 0, false, 5, 0, 0},
    };
    for (const Case& c : cases) {
        const auto spelled = TFFileEditor::SpellKey(c.Key, c.Code, c.Minor);
        EXPECT_EQ(spelled.Octave, c.Octave) << c.Key << " in " << c.Code;
        EXPECT_EQ(spelled.Step, c.Step) << c.Key << " in " << c.Code;
        EXPECT_EQ(spelled.Accidental, c.Accidental) << c.Key << " in " << c.Code;
    }
}

// The host's answers before the main form gives its own: no palette, the
// Point tool, no note value, Cancel for every dialog, presentations from
// the settings.
TEST_F(TDocumentTest, HostEntryDefaults) {
    Preset("Positions", "UseCoordinationStyle", 0);
    TTestHost& host = MakeHost();
    EXPECT_EQ(host.GetActiveTool(), nullptr);
    EXPECT_TRUE(host.IsPointToolDown());
    EXPECT_EQ(host.GetNoteDuration(), 0);
    EXPECT_EQ(host.GetNotesDrumStyle(), 0);
    EXPECT_EQ(host.MusicFontIndex(), 0);
    qv::TQVEntryDialogs& dialogs = host.EntryDialogs();
    EXPECT_FALSE(dialogs.PauseCount("", 1, 1));
    EXPECT_FALSE(dialogs.NameProperties({}));
    EXPECT_FALSE(dialogs.FrameEditor(std::nullopt));
    qv::TQVPresentation p;
    p.OffsetX = 99;
    host.GetPresentation(45, true, 3, 4, p);
    EXPECT_EQ(p.Coordinated, 0);
    EXPECT_EQ(p.OffsetX, 3);
    EXPECT_EQ(p.OffsetY, 4);
    EXPECT_EQ(p.MusicFont, 0);
    EXPECT_EQ(p.FontName, host.Settings.Values().FontName);
    EXPECT_EQ(p.StyleItem, nullptr);
    host.Settings.SetUseCoordinationStyle(true);
    host.GetPresentation(45, true, 0, 0, p);
    EXPECT_EQ(p.Coordinated, 1);
    host.GetPresentation(45, false, 0, 0, p);
    EXPECT_EQ(p.Coordinated, 0);
    // Without playback the preview length follows Effects\PlayDuration.
    EXPECT_EQ(host.GetPreviewDuration(128), host.Settings.Values().PlayDuration ? host.Settings.Values().PlayDuration : 128);
}

TEST_F(CursorEntryTest, NoPaletteOrOtherSheetInsertsNothing) {
    TFFileEditor& editor = Open();
    EntryHost().Active = false;
    editor.InsertAtCursor(false, true, true, true);
    Palette().Sheet = qv::TQVPaletteKind::pkOther;
    Palette().Press("CBNote4");
    EntryHost().Active = true;
    editor.InsertAtCursor(false, true, true, true);
    EXPECT_TRUE(Entry->Calls.empty());
    EXPECT_TRUE(EntryHost().Previews.empty());
}

TEST_F(CursorEntryTest, KeyEntryInsertsSoundsAndAdvances) {
    TFFileEditor& editor = Open();
    Palette().Press("CBNote4");
    SetCursorStep(*Window, 60);
    const int tickBefore = Window->FCursorTick;
    const int measureBefore = Window->FCursorMeasure;
    editor.InsertAtCursor(false, true, true, true);

    ASSERT_EQ(Entry->Names(), std::vector<std::string>{"InsertNote"});
    // octave, step, duration, bracket, head, tablature, tuplet
    EXPECT_EQ(Entry->Last()->Args, (std::vector<long long>{5, 0, 128, 0, 0, 0, 0}));
    EXPECT_EQ(EntryHost().Styles.back(), 45);
    EXPECT_GE(EntryHost().StopCount, 1);
    ASSERT_EQ(EntryHost().Previews.size(), 1u);
    EXPECT_EQ(EntryHost().Previews[0].Key, 60);
    EXPECT_EQ(EntryHost().Previews[0].Channel, 0);
    EXPECT_TRUE(EntryHost().Previews[0].CloseTimer);
    EXPECT_EQ(EntryHost().Previews[0].Velocity, 64);
    EXPECT_EQ(editor.QVScore->FLastDuration, 128);
    EXPECT_EQ(EntryHost().Previews[0].Duration, EntryHost().GetPreviewDuration(128));
    EXPECT_TRUE(Window->FCursorTick != tickBefore || Window->FCursorMeasure != measureBefore);
    EXPECT_FALSE(editor.QVScore->FInsertSession);
    EXPECT_FALSE(editor.QVScore->FChordEntry);
    ASSERT_EQ(Palette().Releases.size(), 1u);
    EXPECT_EQ(Palette().Releases[0].second, 7);
    EXPECT_TRUE(editor.Modified);
}

TEST_F(CursorEntryTest, AttributesTupletAndBracketTravelWithTheNote) {
    TFFileEditor& editor = Open();
    Palette().Press("CBNote8");
    Palette().Press("CBTreole");
    Palette().Values = {{"Treole", 3}, {"TreoleCount", 2}};
    Palette().CollectedCodes = {45, 141};
    Palette().Attributes.Bracket = 2;
    SetCursorStep(*Window, 62);
    Entry->Forward = false;
    editor.InsertAtCursor(false, true, false, true);
    ASSERT_EQ(Entry->Names(), std::vector<std::string>{"InsertNote"});
    EXPECT_EQ(Entry->Last()->Args, (std::vector<long long>{5, 2, 64, 2, 0, 0, (3 << 8) | 2}));
    EXPECT_EQ(Entry->Last()->Codes, (std::vector<int>{45, 141}));
    // Nothing came back: nothing sounds, the buttons are still released.
    EXPECT_TRUE(EntryHost().Previews.empty());
    EXPECT_EQ(Palette().Releases.size(), 1u);
}

TEST_F(CursorEntryTest, PitchesOutsideTheKeysInsertNothing) {
    TFFileEditor& editor = Open();
    Palette().Press("CBNote4");
    for (int n : {20, 24, 95}) {
        SetCursorStep(*Window, n);
        editor.InsertAtCursor(false, true, true, true);
    }
    // The lowest C with a flat would be key -1.
    Palette().Attributes.Accidental = -1;
    SetCursorStep(*Window, 25);
    editor.InsertAtCursor(false, true, true, true);
    EXPECT_TRUE(Entry->Calls.empty());
    EXPECT_TRUE(EntryHost().Previews.empty());
}

TEST_F(CursorEntryTest, WindowClickUsesTheMouseLineUnlessQuick) {
    TFFileEditor& editor = Open();
    Palette().Press("CBNote4");
    Window->FGhostLine = 4; // two steps above middle C: E
    Palette().QuickInput = true;
    editor.InsertAtCursor(true, false, false, true);
    EXPECT_TRUE(Entry->Calls.empty());

    Palette().QuickInput = false;
    editor.InsertAtCursor(true, false, false, true);
    ASSERT_EQ(Entry->Names(), std::vector<std::string>{"InsertNote"});
    EXPECT_EQ(Entry->Last()->Args[0], 5);
    EXPECT_EQ(Entry->Last()->Args[1], 4);
    ASSERT_EQ(EntryHost().Previews.size(), 1u);
    EXPECT_EQ(EntryHost().Previews[0].Key, 67);
}

TEST_F(CursorEntryTest, RestsGraceNotesAndAuxiliaryNotes) {
    TFFileEditor& editor = Open();
    SetCursorStep(*Window, 60);
    const int tickBefore = Window->FCursorTick;

    // A rest from its button with Chord down does not advance (the caller
    // passes no advance); it takes the rest style.
    Palette().Press("CBPause4");
    Palette().Press("CBChord");
    editor.InsertAtCursor(false, true, false, true);
    ASSERT_EQ(Entry->Names(), std::vector<std::string>{"InsertRest"});
    EXPECT_EQ(Entry->Last()->Args, (std::vector<long long>{128, 0, 0}));
    EXPECT_EQ(EntryHost().Styles.back(), 46);
    EXPECT_EQ(Window->FCursorTick, tickBefore);

    // A grace note: its flags, interval, group length and slur; it sounds
    // once; the window's slur direction follows the palette.
    Entry->Calls.clear();
    Palette().DownButtons = {"CBNote8", "CBVorschlag"};
    Palette().Values = {{"VorschlagShort", 1}, {"VorschlagStrike", 1}, {"VorschlagInterval", 3},
                        {"VorschlagDuration", 32}, {"VorschlagLiga", 1}, {"LigaKind", 2}};
    editor.InsertAtCursor(false, true, false, true);
    ASSERT_EQ(Entry->Names(), std::vector<std::string>{"InsertGraceNote"});
    // octave, step, duration, flags (1 not before + 16 short + 2 strike),
    // interval, group duration, slur, bracket, head, tablature
    EXPECT_EQ(Entry->Last()->Args, (std::vector<long long>{5, 0, 64, 19, 3, 32, 1, 0, 0, 0}));
    EXPECT_EQ(Window->FLigaKind, 2);
    EXPECT_EQ(EntryHost().Previews.size(), 1u);
    EXPECT_EQ(Window->FCursorTick, tickBefore);

    // A grace rest: flags without the strike.
    Entry->Calls.clear();
    Palette().DownButtons = {"CBPause8", "CBVorschlag"};
    Entry->Forward = false;
    editor.InsertAtCursor(false, true, true, true);
    ASSERT_EQ(Entry->Names(), std::vector<std::string>{"InsertGraceRest"});
    EXPECT_EQ(Entry->Last()->Args, (std::vector<long long>{64, 17, 3, 32, 1, 0}));
    EXPECT_EQ(Window->FCursorTick, tickBefore);

    // The auxiliary note: 128, the palette's head style, never sounded.
    Entry->Calls.clear();
    EntryHost().Previews.clear();
    Palette().DownButtons = {"CBAuxiliaryNote"};
    Palette().Values = {{"HeadStyle", 3}};
    editor.InsertAtCursor(false, true, true, true);
    ASSERT_EQ(Entry->Names(), std::vector<std::string>{"InsertAuxiliaryNote"});
    EXPECT_EQ(Entry->Last()->Args, (std::vector<long long>{5, 0, 128, 0, 3}));
    EXPECT_TRUE(EntryHost().Previews.empty());
}

TEST_F(CursorEntryTest, DrumNamesAndHeadStyles) {
    TFFileEditor& editor = Open();
    editor.QVScore->SetDrumMapEntry(38, "Snare", true, 30, 2);
    Palette().DownButtons = {"CBNote4", "CBDrumName"};
    Palette().Captions["CBDrumName"] = "Cowbell";
    editor.InsertAtCursor(false, true, true, true);
    EXPECT_TRUE(Entry->Calls.empty());
    EXPECT_TRUE(EntryHost().Previews.empty());
    EXPECT_EQ(Palette().Releases.size(), 1u);

    Entry->Forward = false;
    qv::TQVNote note(nullptr);
    Entry->NoteResult = &note;
    Palette().Captions["CBDrumName"] = "sNARE";
    editor.InsertAtCursor(false, true, false, true);
    ASSERT_EQ(Entry->Names(), std::vector<std::string>{"InsertNote"});
    // Line 30: octave (30 - 23) div 7, step 0, head = style + 5.
    EXPECT_EQ(Entry->Last()->Args, (std::vector<long long>{1, 0, 128, 0, 7, 0, 0}));
    ASSERT_EQ(EntryHost().Previews.size(), 1u);

    Entry->Calls.clear();
    Palette().DownButtons = {"CBNote4", "CBHeadStyle"};
    Palette().Values = {{"HeadStyle", 4}};
    SetCursorStep(*Window, 60);
    editor.InsertAtCursor(false, true, false, true);
    ASSERT_EQ(Entry->Names(), std::vector<std::string>{"InsertNote"});
    EXPECT_EQ(Entry->Last()->Args[4], 4);
    Entry->NoteResult = nullptr;
}

TEST_F(CursorEntryTest, TablatureSpellsTheFretAgainstTheKey) {
    TFFileEditor& editor = Open();
    qv::TQVStaff* staff = editor.QVScore->GetActiveStaff();
    ASSERT_NE(staff, nullptr);
    staff->SetTablature(true);
    staff->SetStringTuning(0, 64);
    Window->FCursorString = 0;
    Palette().Press("CBNote4");
    Entry->Forward = false;
    qv::TQVNote note(nullptr);
    Entry->NoteResult = &note;

    struct Case {
        int Fret;
        std::vector<int> Codes;
        int Step;
    };
    // Key 70 in C major: B flat with its flat; key 66: F sharp with its sharp.
    for (const Case& c : {Case{6, {50}, 6}, Case{2, {52}, 3}}) {
        Entry->Calls.clear();
        EntryHost().Previews.clear();
        Window->FCursorFret = static_cast<uint8_t>(c.Fret);
        editor.InsertAtCursor(false, true, false, true);
        ASSERT_EQ(Entry->Names(), std::vector<std::string>{"InsertNote"});
        EXPECT_EQ(Entry->Last()->Args[1], c.Step);
        EXPECT_EQ(Entry->Last()->Args[5], 1) << "tablature flag";
        EXPECT_EQ(Entry->Last()->Codes, c.Codes);
        ASSERT_EQ(EntryHost().Previews.size(), 1u);
        EXPECT_EQ(EntryHost().Previews[0].Key, 64 + c.Fret);
    }
    // The dot and the tie of the palette's kind travel instead of the
    // collector's codes.
    Entry->Calls.clear();
    Window->FCursorFret = 0;
    Palette().DownButtons = {"CBNote4", "CBDot", "CBLigaUp1", "CBLigaDown"};
    Palette().Values = {{"UDDot", 1}, {"LigaKind", 1}};
    Palette().CollectedCodes = {141};
    editor.InsertAtCursor(false, true, false, true);
    EXPECT_EQ(Entry->Last()->Codes, (std::vector<int>{46, 31}));
    Entry->NoteResult = nullptr;
}

TEST_F(CursorEntryTest, SingleInputReturnsToPointAndProtectionStops) {
    Preset("Effects", "SingleInput", 1);
    TFFileEditor& editor = Open();
    Palette().Press("CBNote4");
    SetCursorStep(*Window, 60);
    editor.InsertAtCursor(false, true, true, true);
    EXPECT_EQ(Palette().Clicks, std::vector<std::string>{"CBPointNotes"});
    EXPECT_EQ(Palette().DownButtons, std::set<std::string>{"CBPointNotes"});

    Entry->Calls.clear();
    EntryHost().Protected = true;
    Palette().Press("CBNote4");
    editor.InsertAtCursor(false, true, true, true);
    EXPECT_TRUE(Entry->Calls.empty());
    EXPECT_TRUE(EntryHost().Messages.empty());
}

TEST_F(CursorEntryTest, PlayMouseOffEntersSilently) {
    Preset("Effects", "PlayMouse", 0);
    TFFileEditor& editor = Open();
    Palette().Press("CBNote4");
    SetCursorStep(*Window, 60);
    editor.InsertAtCursor(false, true, true, true);
    EXPECT_EQ(Entry->Names(), std::vector<std::string>{"InsertNote"});
    EXPECT_TRUE(EntryHost().Previews.empty());
}

TEST_F(CursorEntryTest, PreviewSendsOnlyKeysInRange) {
    TFFileEditor& editor = Open();
    editor.PlayPreviewPitch(127, 100, 0, 1);
    editor.PlayPreviewPitch(128, 100, 0, 1);
    editor.PlayPreviewPitch(-1, 100, 0, 3);
    ASSERT_EQ(EntryHost().Previews.size(), 1u);
    EXPECT_EQ(EntryHost().Previews[0].Key, 127);
    EXPECT_FALSE(EntryHost().Previews[0].CloseTimer);
}

// A picture of the form after three keyed quarters climbing from middle C
// (build/pages/document/entry-keys.png).
TEST_F(CursorEntryTest, GrabAfterKeyEntry) {
    TFFileEditor& editor = Open();
    editor.PClient->show();
    Palette().Press("CBNote4");
    for (int n : {60, 62, 64}) {
        SetCursorStep(*Window, n);
        editor.InsertAtCursor(false, true, true, true);
    }
    EXPECT_EQ(Entry->Names(), (std::vector<std::string>{"InsertNote", "InsertNote", "InsertNote"}));
    Window->RenderPending();
    EXPECT_TRUE(SaveDocumentGrab(*editor.PClient, "entry-keys"));
}

TEST_F(CursorEntryTest, EnteredNotesUndoAsOneStepEach) {
    TFFileEditor& editor = Open();
    Palette().Press("CBNote4");
    SetCursorStep(*Window, 64);
    auto countNotes = [&] {
        int count = 0;
        qv::TQVMeasure* measure = editor.QVScore->GetActivePart()->GetMeasure(Window->FCursorMeasure);
        for (int i = 0; i < measure->GetItemCount(); ++i) count += measure->GetItem(i)->ItemType() == qv::itNote;
        return count;
    };
    const int before = countNotes();
    editor.InsertAtCursor(false, true, false, true);
    EXPECT_GE(countNotes(), before);
    ASSERT_TRUE(editor.QVScore->CanUndo());
    editor.QVScore->Undo(1);
    EXPECT_EQ(countNotes(), before);
}

} // namespace
} // namespace qvtest
