// The notes palette's keyboard commands on a real document form.
#include "tests/palettes/notesinputfixture.h"

#include "model/measure.h"
#include "model/note.h"
#include "model/staff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace qv;
using namespace qvtest;

namespace {

using NotesKeys = TNotesInputTest;

TEST_F(NotesKeys, DurationKeysPickTheNoteOrTheRestOfTheirValue) {
    TFNotes& notes = Open();
    // No button down: the note; a rest down: the rest of that value; a
    // note down: the note; any modifiers.
    struct Case {
        TECCharButton* before;
        int key;
        Qt::KeyboardModifiers modifiers;
        TECCharButton* after;
    };
    const Case cases[] = {
        {nullptr, '5', Qt::NoModifier, notes.CBNote16},
        {notes.CBPause4, '5', Qt::NoModifier, notes.CBPause16},
        {notes.CBNote2, '1', Qt::ShiftModifier, notes.CBNote},
        {notes.CBPause, 104, Qt::ControlModifier, notes.CBPause128},  // the keypad's 8
    };
    for (const Case& c : cases) {
        for (TECCharButton* button : notes.Buttons()) button->SetDown(false);
        if (c.before) c.before->SetDown(true);
        EXPECT_TRUE(Key(c.key, c.modifiers)) << c.key;
        EXPECT_TRUE(c.after->Down()) << c.key << ": " << DownNames();
        if (c.before) EXPECT_FALSE(c.before->Down()) << c.key;
        EXPECT_EQ(notes.FNoteDuration, notes.GetNoteButtonDuration()) << c.key;
    }
}

TEST_F(NotesKeys, LettersCycleTheirButtons) {
    TFNotes& notes = Open();
    // Each row: the key pressed again and again, and the buttons down after
    // each press.
    struct Case {
        int key;
        std::vector<std::string> downs;
    };
    const Case cases[] = {
        {'B', {"CBBemol ", "CBDoubleBemol ", ""}},
        {'D', {"CBDiesis ", "CBDoubleDiesis ", ""}},
        {'F', {"CBFallUp ", "CBFallDown ", ""}},
        {186, {"CBOpenHat ", "CBHalfOpenHat ", ""}},
        {222, {"CBHandUp ", "CBHandDown ", ""}},
        {'R', {"CBBecarre ", "CBBecarreBemol "}},
        {'S', {"CBStaccato ", ""}},
        {'O', {"CBPortamento ", ""}},
        {'G', {"CBGlissando ", ""}},
        {'V', {"CBVorschlag ", ""}},
        {'H', {"CBChord ", ""}},
        {220, {"CBFlajoletNote ", ""}},
        {221, {"CBBracketStyle ", ""}},
        {191, {"CBMultiplySymbols ", ""}},
        {'L', {"CBLigaUp ", ""}},
        {'Y', {"CBLigaDown ", ""}},
    };
    for (const Case& c : cases) {
        for (TECCharButton* button : notes.Buttons()) button->SetDown(false);
        // Only the buttons of the row are looked at (a handler may press a
        // note value with them).
        std::vector<TECCharButton*> row;
        for (const std::string& names : c.downs)
            for (size_t from = 0; from < names.size();) {
                const size_t end = names.find(' ', from);
                row.push_back(notes.Button(names.substr(from, end - from)));
                from = end + 1;
            }
        for (size_t i = 0; i < c.downs.size(); ++i) {
            EXPECT_TRUE(Key(c.key)) << c.key;
            std::string down;
            for (TECCharButton* button : notes.Buttons())
                if (button->Down() && std::find(row.begin(), row.end(), button) != row.end())
                    down += button->objectName().toStdString() + " ";
            EXPECT_EQ(down, c.downs[i]) << c.key << " press " << i + 1;
        }
    }
}

TEST_F(NotesKeys, PeriodAddsDotsUpToThreeThenLetsTheDotUp) {
    TFNotes& notes = Open();
    for (const int dots : {1, 2, 3}) {
        EXPECT_TRUE(Key(190));
        EXPECT_TRUE(notes.CBDot->Down()) << dots;
        EXPECT_EQ(notes.UDDot->Position(), dots - 1);
    }
    EXPECT_TRUE(Key(190));
    EXPECT_FALSE(notes.CBDot->Down());
}

TEST_F(NotesKeys, TremoloStrokesRunRoundAndAccentsStep) {
    TFNotes& notes = Open();
    EXPECT_TRUE(Key('T'));
    ASSERT_TRUE(notes.CBTremolo->Down());
    std::vector<int> strokes;
    for (int i = 0; i < 4; ++i) {
        Key('T');
        strokes.push_back(notes.UDTremolo->Position());
    }
    EXPECT_EQ(strokes, (std::vector<int>{2, 3, 4, 1}));
    // A: right accent, then the top accent; Shift+A sets the right one.
    Key('A');
    EXPECT_TRUE(notes.CBAccentRight->Down());
    Key('A');
    EXPECT_TRUE(notes.CBAccentTop->Down());
    EXPECT_FALSE(notes.CBAccentRight->Down());
    Key('A', Qt::ShiftModifier);
    EXPECT_TRUE(notes.CBAccentRight->Down());
    // Shift+L and Shift+Y step the tie and slur kind.
    notes.FLigaKind = 0;
    notes.SetLigaKind(0);
    EXPECT_TRUE(Key('L', Qt::ShiftModifier));
    EXPECT_TRUE(Key('Y', Qt::ShiftModifier));
}

TEST_F(NotesKeys, CtrlAltAndATextEditedInPlaceLeaveKeysAlone) {
    TFNotes& notes = Open();
    // Ctrl and Alt belong to the main form's shortcuts.
    for (const int key : {int('S'), int('L'), int('B'), 190, int('Q')}) {
        EXPECT_FALSE(Key(key, Qt::ControlModifier)) << key;
        EXPECT_FALSE(Key(key, Qt::AltModifier)) << key;
    }
    EXPECT_EQ(DownNames(), "");
    // While a text is edited in place every key is the window's.
    TQVItem* note = Editor->QVScore->GetPiece(0)->GetPart(0)->GetMeasure(0)->GetItem(0);
    Window().SetTextEditItem(note);
    for (const int key : {int('S'), int('5'), 32, 13, 107})
        EXPECT_FALSE(Key(key)) << key;
    Window().SetTextEditItem(nullptr);
    EXPECT_EQ(DownNames(), "");
    EXPECT_FALSE(notes.CBNote16->Down());
    // Without a document nothing happens either.
    NotesHost().Active = nullptr;
    EXPECT_FALSE(Key('S'));
    EXPECT_FALSE(notes.CBStaccato->Down());
}

TEST_F(NotesKeys, QuickSpaceSwitchesNoteAndRestWithoutInserting) {
    TFNotes& notes = Open();
    SetQuick(true);
    notes.CBNote4->SetDown(true);
    const int items = Editor->QVScore->GetPiece(0)->GetPart(0)->GetMeasure(0)->GetItemCount();
    const int tick = Window().FCursorTick, measure = Window().FCursorMeasure;
    EXPECT_TRUE(Key(32));
    EXPECT_TRUE(notes.CBPause4->Down());
    EXPECT_FALSE(notes.CBNote4->Down());
    EXPECT_TRUE(Key(32));
    EXPECT_TRUE(notes.CBNote4->Down());
    EXPECT_EQ(Editor->QVScore->GetPiece(0)->GetPart(0)->GetMeasure(0)->GetItemCount(), items);
    // The cursor is back and the keep flag cleared.
    EXPECT_EQ(Window().FCursorTick, tick);
    EXPECT_EQ(Window().FCursorMeasure, measure);
    EXPECT_FALSE(Window().FRememberLocked);
    // Nothing down: the quarter rest.
    notes.CBNote4->SetDown(false);
    Key(32);
    EXPECT_TRUE(notes.CBPause4->Down());
    // With Shift (or in multiple input) Space is not the palette's.
    EXPECT_FALSE(Key(32, Qt::ShiftModifier));
    SetQuick(false);
    EXPECT_FALSE(Key(32));
}

TEST_F(NotesKeys, QuickInputArrowsMoveTheCursorLineAndString) {
    Open();
    SetQuick(true);
    Window().SetCursorLine(60);
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        int line;
        bool used;
    };
    const Case cases[] = {
        {38, Qt::NoModifier, 61, true},
        {40, Qt::NoModifier, 60, true},
        {38, Qt::ControlModifier | Qt::ShiftModifier, 67, true},
        {40, Qt::ControlModifier | Qt::ShiftModifier, 60, true},
        {37, Qt::ControlModifier | Qt::ShiftModifier, 60, false},
        {38, Qt::ShiftModifier, 60, false},  // Shift alone: the window's
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Key(c.key, c.modifiers), c.used) << c.key << " " << c.modifiers;
        EXPECT_EQ(Window().FCursorLine, c.line) << c.key << " " << c.modifiers;
    }
    // Ctrl+Alt+Right: the next measure's start; Ctrl+Alt+Left back, to the
    // end of the measure before (passed on: the window moves too).
    Window().MoveCursorTo(1, 128, false);
    EXPECT_FALSE(Key(39, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_EQ(Window().FCursorMeasure, 2);
    EXPECT_EQ(Window().FCursorTick, 0);
    EXPECT_FALSE(Key(37, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_EQ(Window().FCursorMeasure, 1);
}

TEST_F(NotesKeys, FretsAreTypedDigitByDigitOnATablatureStaff) {
    TFNotes& notes = Open();
    TQVStaff* staff = Editor->QVScore->GetActiveStaff();
    ASSERT_NE(staff, nullptr);
    staff->Data().SetU8(StaffRec::Kind, 1);
    staff->SetFretCount(24);
    struct Case {
        int cursorFret, digit, fret;
    };
    for (const Case c : {Case{1, 2, 12}, Case{3, 5, 5}, Case{0, 7, 7}, Case{2, 4, 4}}) {
        Window().SetCursorFret(static_cast<uint8_t>(c.cursorFret));
        ASSERT_EQ(Window().FCursorFret, c.cursorFret);
        EXPECT_TRUE(Key('0' + c.digit));
        EXPECT_EQ(Window().FCursorFret, c.fret) << c.cursorFret << " " << c.digit;
    }
    // The digits are frets here, never note values.
    EXPECT_FALSE(notes.CBNote16->Down() && notes.FNoteDuration == 32);
}

TEST_F(NotesKeys, PunctuationIsReadByItsPlaceOnTheKeyboard) {
    struct Case {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        quint32 scanCode;
        uint16_t code;
    };
    const Case cases[] = {
        {Qt::Key_Period, Qt::NoModifier, 0, 190},       // no scan code: the character
        {Qt::Key_Colon, Qt::ShiftModifier, 52 + 8, 190}, // another layout's character on the period key
        {Qt::Key_Odiaeresis, Qt::NoModifier, 39 + 8, 186},
        {Qt::Key_BracketLeft, Qt::NoModifier, 0, 219},
        {Qt::Key_Plus, Qt::KeypadModifier, 78 + 8, 107},
        {Qt::Key_S, Qt::NoModifier, 31 + 8, 'S'},
        {Qt::Key_5, Qt::NoModifier, 6 + 8, '5'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TFNotes::KeyCode(c.qtKey, c.modifiers, c.scanCode), c.code) << c.qtKey;
}

} // namespace

namespace {

// The first note's pitch byte of each note item of the first measure, by tick.
std::map<int, int> MeasurePitches(TQVScore& score) {
    std::map<int, int> pitches;
    TQVMeasure* measure = score.GetPiece(0)->GetPart(0)->GetMeasure(0);
    for (int i = 0; i < measure->GetItemCount(); ++i) {
        TQVItem* item = measure->GetItem(i);
        if (item->ItemType() != itNote) continue;
        pitches[item->Data().U16(NoteRec::Position)] = static_cast<TQVNote*>(item)->GetPitchByte(false);
    }
    return pitches;
}

TEST_F(NotesKeys, AMelodyTypedInQuickInputIsUndoneAndSaved) {
    TFNotes& notes = Open(2);
    notes.CBMultiplyNotesClick(*notes.CBMultiplyNotes);
    ASSERT_TRUE(notes.QuickInput());
    Window().MoveCursorTo(0, 0, false);
    Window().SetCursorLine(62);
    // Three quarter notes, each a line higher, by the hot key of the quarter.
    const std::map<int, int> before = MeasurePitches(*Editor->QVScore);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Key('3'));
        EXPECT_TRUE(Key(38));
    }
    const std::map<int, int> entered = MeasurePitches(*Editor->QVScore);
    // E, F and G of octave 5 (octave in the high nibble, step in the low),
    // over the score's C, D and E.
    EXPECT_EQ(entered.at(0), 0x52);
    EXPECT_EQ(entered.at(128), 0x53);
    EXPECT_EQ(entered.at(256), 0x54);
    EXPECT_EQ(before.at(256), 0x52);
    EXPECT_EQ(entered.at(384), before.at(384));
    // Undo takes the last note back.
    Editor->QVScore->Undo(1);
    const std::map<int, int> undone = MeasurePitches(*Editor->QVScore);
    EXPECT_EQ(undone.at(0), entered.at(0));
    EXPECT_EQ(undone.at(128), entered.at(128));
    EXPECT_EQ(undone.at(256), before.at(256));
    // Saved and opened again, the melody is there.
    ASSERT_TRUE(Editor->Save());
    const fs::path file = Folder / "song.sfd";
    Notes.reset();
    Editor.reset();
    TFFileEditor& reopened = OpenFile(file);
    EXPECT_EQ(MeasurePitches(*reopened.QVScore), undone);
}

} // namespace

namespace {

TEST_F(NotesKeys, KeypadPlusAndMinusStepTheValueOrSetTheAccidental) {
    TFNotes& notes = Open();
    // Multiple input: plus one value shorter, wrapping to the whole note,
    // with the handler (the stored value follows).
    notes.CBNote128->SetDown(true);
    EXPECT_TRUE(Key(107, Qt::KeypadModifier));
    EXPECT_TRUE(notes.CBNote->Down());
    EXPECT_FALSE(notes.CBNote128->Down());
    EXPECT_EQ(notes.FNoteDuration, 512);
    EXPECT_TRUE(Key(109, Qt::KeypadModifier));
    EXPECT_TRUE(notes.CBNote128->Down());
    // A rest down: the rests step; nothing down: nothing.
    notes.CBNote128->SetDown(false);
    notes.CBPause4->SetDown(true);
    EXPECT_TRUE(Key(107, Qt::KeypadModifier));
    EXPECT_TRUE(notes.CBPause8->Down());
    notes.CBPause8->SetDown(false);
    EXPECT_FALSE(Key(107, Qt::KeypadModifier));
    // N with the whole note down: the half note.
    notes.CBNote->SetDown(true);
    EXPECT_TRUE(Key('N'));
    EXPECT_TRUE(notes.CBNote2->Down());
    // Quick input: plus and minus are the sharp and the flat for the note
    // at the cursor (applied at once); the value does not step.
    SetQuick(true);
    EXPECT_TRUE(Key(107, Qt::KeypadModifier));
    EXPECT_TRUE(Key(109, Qt::KeypadModifier));
    EXPECT_TRUE(notes.CBNote2->Down());
    // With Ctrl the value steps again.
    EXPECT_TRUE(Key(107, Qt::KeypadModifier | Qt::ControlModifier));
    EXPECT_TRUE(notes.CBNote4->Down());
}

} // namespace
