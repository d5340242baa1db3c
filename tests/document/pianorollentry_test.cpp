// Notes entered from a click in the piano roll: the key spelt against the
// key signature and the accidentals in force, no value chosen (the cursor
// moves only), the Chord button building a chord (undone, saved and
// reopened), the value handed to the open piano rolls, and a real click on
// a piano roll wired to the form.
#include "tests/document/entryfakes.h"

#include "editor/document/lanes/pianorolllane.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/note.h"
#include "model/part.h"
#include "model/score.h"
#include "scorewindow/window.h"
#include "tests/document/lanefixture.h"

#include <QScrollBar>

namespace qvtest {
namespace {

using namespace qv;

// Enters notes through the form's InsertFromPianoRoll, giving a measure, a tick and a key, then
// checks the insert calls recorded in Entry, the window's cursor and the score itself. The note
// value, chord and bracket come from the fake palette, so a test presses its buttons before the
// click. Open has to run first, because the helpers work on Editor. Whole scores are compared as
// saved bytes, and the last test sends mouse clicks through a lane instead of calling the form
// directly.
class PianoRollEntryTest : public TEntryTest {
protected:
    TFFileEditor& Open() {
        TFFileEditor& editor = OpenEntryScore(4);
        editor.QVScore->SetActiveWindow(editor.QVWindow);
        return editor;
    }
    // A key signature (code: 1..7 sharps, 11..17 flats) opening the first measure.
    void KeySignature(int code) {
        TQVScore& score = *Editor->QVScore;
        auto* mark = static_cast<TQVMark*>(CreateItem(itKeySignature, score.GetActivePart()->GetMeasure(0)));
        mark->SetValue(static_cast<uint8_t>(code));
        score.Relayout(0, -1, -1);
    }
    // Chord notes are separate items sharing one Position, so a chord of three counts as 3. Ticks
    // count from the start of the measure, with 128 to a quarter.
    int NotesAt(int measure, int tick) {
        TQVMeasure* m = Editor->QVScore->GetPiece(0)->GetPart(0)->GetMeasure(measure);
        int count = 0;
        for (int i = 0; i < m->GetItemCount(); ++i)
            if (m->GetItem(i)->ItemType() == itNote && m->GetItem(i)->Data().U16(NoteRec::Position) == tick) ++count;
        return count;
    }
    std::string Bytes(const std::string& name) {
        const fs::path file = Folder / (name + ".sfd");
        Editor->QVScore->SaveToFile(file.string());
        return ReadBytes(file);
    }
};

// Octave and step come from the key number: 66 / 12 is octave 5, and the remainder 6 is F sharp,
// step 3 counted from C as 0. The codes are the signs the note needs beyond the key signature, so
// G major's F sharp has none while its F needs the natural, 54.
TEST_F(PianoRollEntryTest, KeysAreSpeltInTheKeyAtTheClick) {
    TFFileEditor& editor = Open();
    Entry->Forward = false;
    Palette().Press("CBNote8");
    struct TCase {
        int KeyCode;
        int Key;
        int Step;
        std::vector<int> Codes;
        const char* What;
    };
    const TCase cases[] = {
        {1, 66, 3, {}, "G major: F sharp bare"},
        {1, 65, 3, {54}, "G major: F with a natural"},
        {1, 67, 4, {}, "G major: G"},
        {0, 63, 2, {50}, "C major: E flat"},
        {0, 61, 0, {52}, "C major: C sharp"},
        {0, 68, 4, {52}, "C major: G sharp"},
        {0, 70, 6, {50}, "C major: B flat"},
        {11, 70, 6, {}, "F major: B flat of the key, no sign"},
        {11, 71, 6, {54}, "F major: B with a natural"},
    };
    // The opened score stands for code 0, so a signature is added only where the code changes.
    // With the rows grouped by key this happens three times: 1, 0 and 11.
    int keyCode = 0;
    for (const TCase& c : cases) {
        if (c.KeyCode != keyCode) {
            KeySignature(c.KeyCode);
            keyCode = c.KeyCode;
        }
        // Calls keeps growing between clicks; without the clear, Calls[0] would still be the first
        // row's note.
        Entry->Calls.clear();
        editor.InsertFromPianoRoll(nullptr, 1, 64, c.Key);
        ASSERT_EQ(Entry->Calls.size(), 1u) << c.What;
        const TEntryCall& call = Entry->Calls[0];
        EXPECT_EQ(call.Name, "InsertNote") << c.What;
        EXPECT_EQ(call.Args[0], c.Key / 12) << c.What << ": octave";
        EXPECT_EQ(call.Args[1], c.Step) << c.What;
        EXPECT_EQ(call.Args[2], 64) << c.What << ": the palette's eighth";
        EXPECT_EQ(call.Codes, c.Codes) << c.What;
        EXPECT_EQ(editor.QVWindow->FCursorMeasure, 1);
        EXPECT_EQ(editor.QVWindow->FCursorTick, 64);
    }
    // The note sounds as clicked.
    ASSERT_FALSE(EntryHost().Previews.empty());
    // The last row is B natural in F major: the preview has to carry the clicked key 71, not the B
    // flat that the signature alone would give.
    EXPECT_EQ(EntryHost().Previews.back().Key, 71);
}

TEST_F(PianoRollEntryTest, WithoutValueOnlyTheCursorMoves) {
    TFFileEditor& editor = Open();
    // Comparing the bytes before and after shows that moving the cursor leaves nothing in the
    // saved document.
    const std::string before = Bytes("before");
    editor.InsertFromPianoRoll(nullptr, 2, 256, 60);
    EXPECT_TRUE(Entry->Calls.empty());
    EXPECT_TRUE(EntryHost().Previews.empty()) << "nothing sounds";
    EXPECT_EQ(editor.QVWindow->FCursorMeasure, 2);
    EXPECT_EQ(editor.QVWindow->FCursorTick, 256);
    EXPECT_TRUE(Bytes("after") == before);
    // Another palette as the tool, or none: the same.
    Palette().Press("CBNote4");
    // The quarter button stays down here, so the sheet alone, and after it the inactive palette,
    // has to stop the note.
    Palette().Sheet = TQVPaletteKind::pkSymbols;
    editor.InsertFromPianoRoll(nullptr, 1, 0, 60);
    EntryHost().Active = false;
    editor.InsertFromPianoRoll(nullptr, 1, 0, 60);
    EXPECT_TRUE(Entry->Calls.empty());
    // A protected score takes no note.
    EntryHost().Active = true;
    // The notes sheet and the active palette are put back, with the quarter still pressed, so that
    // protection is the one thing left to refuse the note.
    Palette().Sheet = TQVPaletteKind::pkNotes;
    EntryHost().Protected = true;
    editor.InsertFromPianoRoll(nullptr, 1, 0, 60);
    EXPECT_TRUE(Entry->Calls.empty());
}

// The notes really go into the score here, so the test can count them, save them and undo them.
// Both clicks name tick 128, and the second must join the first instead of moving on to 256.
TEST_F(PianoRollEntryTest, ChordHeldBuildsOneChord) {
    TFFileEditor& editor = Open();
    const std::string before = Bytes("before");
    Palette().Press("CBNote4");
    Palette().Press("CBChord");
    Palette().Press("CBBracketStyle");
    Palette().Values["BracketStyle"] = 2;
    const int undoBefore = editor.QVScore->GetUndoCount();
    const int notesBefore = NotesAt(1, 128);
    editor.InsertFromPianoRoll(nullptr, 1, 128, 64);
    editor.InsertFromPianoRoll(nullptr, 1, 128, 67);
    ASSERT_EQ(Entry->Calls.size(), 2u);
    EXPECT_EQ(Entry->Calls[1].Args[3], 3) << "bracket: style + 1";
    EXPECT_FALSE(editor.QVScore->FChordEntry) << "cleared after the insert";
    EXPECT_EQ(NotesAt(1, 128), notesBefore + 2) << "both joined the chord at the cursor";
    EXPECT_EQ(NotesAt(1, 256), 1) << "nothing inserted after it";
    // Kept when saved and read again; each click one undo step.
    const fs::path file = Folder / "chord.sfd";
    editor.QVScore->SaveToFile(file.string());
    // Reading into a fresh score makes the count depend on what was written to the file; NotesAt
    // cannot be used because it reads the form's score.
    TQVScore copy;
    copy.LoadFromFile(file.string());
    TQVMeasure* m = copy.GetPiece(0)->GetPart(0)->GetMeasure(1);
    int kept = 0;
    for (int i = 0; i < m->GetItemCount(); ++i)
        if (m->GetItem(i)->ItemType() == itNote && m->GetItem(i)->Data().U16(NoteRec::Position) == 128) ++kept;
    EXPECT_EQ(kept, notesBefore + 2);
    EXPECT_EQ(editor.QVScore->GetUndoCount(), undoBefore + 2);
    // Two clicks made two steps, so undoing two has to give back the exact bytes from before the
    // first click.
    editor.QVScore->Undo(2);
    EXPECT_TRUE(Bytes("undone") == before);
}

TEST_F(PianoRollEntryTest, OpenPianoRollsTakeTheValueAndTheirClicksEnter) {
    TFFileEditor& editor = Open();
    auto* lane = new TQVPlaybackEditor(editor.PClient);
    lane->setGeometry(0, 0, 1280, 200);
    lane->show();
    lane->Fill(editor.QVScore.get());
    lane->OnPlaybackNote = [&editor](TQVPlaybackEditor* sender, int measure, int position, int note) {
        editor.InsertFromPianoRoll(sender, measure, position, note);
    };
    // The lane must be in OpenLanes before the duration is set, as the form hands the value to the
    // lanes in that list.
    editor.OpenLanes.push_back(lane);
    editor.SetPlaybackLaneDuration(128);
    EXPECT_EQ(lane->InsertDuration(), 128);
    EXPECT_EQ(editor.PlaybackLaneDuration(), 128);

    Palette().Press("CBNote4");
    Entry->Forward = false;
    // The click positions below hold only while both scroll bars are at 0.
    lane->VertBar()->setValue(0);
    lane->HorzBar()->setValue(0);
    // Tick 0 lies at x 37, so x 205 is tick 168, which the quarter grid takes down to 128. The top
    // row is key 108, giving octave 9 and step 0.
    LaneClick(lane, QPoint(77 + 128, 6)); // the top row, 168 ticks into measure 0
    ASSERT_EQ(Entry->Calls.size(), 1u);
    EXPECT_EQ(Entry->Calls[0].Args[0], 108 / 12);
    EXPECT_EQ(Entry->Calls[0].Args[1], 0) << "C";
    EXPECT_EQ(editor.QVWindow->FCursorTick, 128) << "on the quarter grid";

    editor.SetPlaybackLaneDuration(0);
    EXPECT_EQ(lane->InsertDuration(), 0);
    LaneClick(lane, QPoint(77, 6));
    EXPECT_EQ(Entry->Calls.size(), 1u) << "no value: the lane reports no click";
    // OpenLanes holds plain pointers, so it is emptied before the lane is deleted.
    editor.OpenLanes.clear();
    delete lane;
}

} // namespace
} // namespace qvtest
