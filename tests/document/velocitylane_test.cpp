// The velocity lane on a laid-out score: its columns, the mouse and keys,
// the velocity commands with their undo steps, zoom, batches and following
// the score window.
#include "editor/document/lanes/velocitylane.h"

#include "tests/document/lanefixture.h"

#include "model/undo.h"

#include <QScrollBar>

using namespace qv;

namespace qvtest {
namespace {

using TVelocityScore = TLaneScore<TQVVelocityEditor>;
using TEntry = TQVVelocityEditor::TNoteEntry;

// The client point of an entry's column at the top of its velocity bar.
QPoint Grip(TQVVelocityEditor& lane, int index) {
    // Measured from the entry as it stands now, so take the point again after a Fill, a scroll or
    // a zoom. One pixel inside the left edge keeps it within the column.
    const TEntry& e = lane.Entries()[index];
    const QRect r = lane.LaneToClient({e.Bar.Left, e.VelocityTop, e.Bar.Right, e.Bar.Bottom});
    return QPoint(r.left() + 1, r.top());
}

int EntriesOfMeasure(const TQVVelocityEditor& lane, int m) {
    int n = 0;
    // The comparison counts as 0 or 1, so n grows by one for each matching entry.
    for (const TEntry& e : lane.Entries()) n += e.MeasureIndex == m;
    return n;
}

TEST(VelocityLane, ColumnsFollowNotesEffectsAndChords) {
    {
        TVelocityScore f(2);
        f.window->FCursorVoice = 1; // a voice without notes
        // The fixture has already filled the lane, so the new cursor voice shows only after a
        // second Fill.
        f.lane->Fill(&f.score);
        EXPECT_TRUE(f.lane->Entries().empty());
        EXPECT_EQ(f.lane->ContentWidth(), f.lane->PanelWidth()) << "only the value panel";
        EXPECT_EQ(f.lane->ActiveIndex(), -1);
    }
    {
        // The callback edits the score before it is laid out, so the effects are in the entries
        // without another Fill. Item 0 of measure 0 comes before the notes, which makes GetItem(2)
        // the note that Note(0, 1) returns.
        TVelocityScore f(2, [](TQVScore& s) {
            TQVNote* note = static_cast<TQVNote*>(s.GetPiece(0)->GetPart(0)->GetMeasure(0)->GetItem(2));
            AddEffect(*note, 128, 32);
            AddEffect(*note, 160, 32);
        });
        TQVNote* second = f.Note(0, 1);
        ASSERT_EQ(second->GetChildCount(), 2) << "the layout keeps the effects";
        const auto& entries = f.lane->Entries();
        ASSERT_EQ(EntriesOfMeasure(*f.lane, 0), 6) << "four notes and two effects";
        // The effects follow the entries there were when their note came;
        // later notes sort in after them.
        for (int i : {0, 1, 4, 5}) EXPECT_EQ(entries[i].Effect, nullptr) << i;
        EXPECT_EQ(entries[1].Item, second->LayoutItem);
        EXPECT_EQ(entries[2].Effect, second->GetChild(0));
        EXPECT_EQ(entries[3].Effect, second->GetChild(1));
        EXPECT_EQ(entries[2].Item, second->LayoutItem) << "effects with their note";
        EXPECT_EQ(entries[4].Item, f.Note(0, 2)->LayoutItem);
        // A measure is one pixel plus five for each entry: six entries give 31, so it runs from 24
        // to 55.
        EXPECT_EQ(f.lane->Measures()[0].Rect, (TQVLaneRect{24, 0, 24 + 1 + 6 * 5, 0}));
        EXPECT_EQ(f.lane->Measures()[0].LastEntry, 5);
        // The second measure has four entries, 1 + 4 * 5 = 21 wide, so the content ends at 24 + 31
        // + 21 = 76.
        EXPECT_EQ(f.lane->ContentWidth(), 24 + 31 + 21);
    }
    {
        TVelocityScore f(2, [](TQVScore& s) {
            TQVMeasure& m = *s.GetPiece(0)->GetPart(0)->GetMeasure(1);
            AddChordNote(m, 0, 0x52);
            AddChordNote(m, 0, 0x54);
        });
        const auto& entries = f.lane->Entries();
        ASSERT_EQ(EntriesOfMeasure(*f.lane, 1), 6);
        // Measure 1 starts at entry 4: its three notes at tick 0 come first.
        for (int k = 0; k < 3; ++k) {
            const TEntry& e = entries[4 + k];
            EXPECT_EQ(e.Item->Item->Data().U16(NoteRec::Position), 0) << k;
            // Measure 0 takes 21 pixels from 24 on, so the three left edges are 46, 51 and 56.
            EXPECT_EQ(e.Bar.Left, 24 + 21 + 1 + k * 5) << "neighbouring columns";
            EXPECT_EQ(f.lane->LaneToClient(e.Bar).width(), 4) << "NoteWidth - 1 pixels at zoom 100";
        }
    }
}

// A drag or an Alt-click on the first note, undone (the saved bytes as
// before) and redone by saving and reading the score again.
TEST(VelocityLane, MouseSetsOwnVelocityAsOneUndoStep) {
    struct TCase {
        const char* name;
        int dy; // drag distance; 0: Alt-click at the content top
        int own;
    };
    // One pixel of drag is one step of velocity. From 90, 150 pixels down would give -60, which is
    // held at 0; upwards the value stops at 127.
    for (const TCase c : {TCase{"above 127", -120, 127}, TCase{"below the baseline", 150, 0}, TCase{"alt top", 0, 127}}) {
        SCOPED_TRACE(c.name);
        TVelocityScore f(2);
        TQVNote* note = f.Note(0, 0);
        // Without this the own velocity would be 0 before the drag, and finding 0 afterwards would
        // prove nothing.
        if (c.own == 0) note->SetVelocity(90); // an own velocity the drag clears
        f.lane->Fill(&f.score);
        const std::string before = f.Bytes("before");
        // The count before the edit is also the index of the record the edit adds, as used with
        // GetUndoRecord below.
        const int undo = f.score.GetUndoCount();
        const QPoint grip = Grip(*f.lane, 0);
        if (c.dy == 0) {
            LaneClick(f.lane, QPoint(grip.x(), 0), Qt::AltModifier);
        } else {
            Press(f.lane, grip);
            ASSERT_TRUE(f.lane->Dragging());
            Move(f.lane, grip + QPoint(0, c.dy));
            Release(f.lane, grip + QPoint(0, c.dy));
            EXPECT_FALSE(f.lane->Dragging());
        }
        EXPECT_EQ(note->Data().U8(NoteRec::OwnVelocity), c.own);
        // The bar is compared with GetVelocity and not with c.own, since an own velocity of 0
        // means the note has none, not that it sounds at 0.
        EXPECT_EQ(f.lane->Entries()[0].VelocityTop, TQVVelocityEditor::Baseline - note->GetVelocity());
        ASSERT_EQ(f.score.GetUndoCount(), undo + 1);
        EXPECT_EQ(f.score.GetUndoRecord(undo)->Kind, UndoKind::VelocityLane);
        // Saved and read before the Undo below, while the edit is still in the score.
        const std::unique_ptr<TQVScore> copy = f.Reopened("kept");
        EXPECT_EQ(copy->GetPiece(0)->GetPart(0)->GetMeasure(0)->GetItem(1)->Data().U8(NoteRec::OwnVelocity), c.own);
        f.score.Undo(1);
        EXPECT_EQ(f.Bytes("after"), before);
    }
}

TEST(VelocityLane, CommandsStepAndAlignTheSelection) {
    TVelocityScore f(2);
    TQVNote* first = f.Note(0, 0);
    // IncVelocity at 127 writes nothing and opens no step.
    first->SetVelocity(127);
    f.lane->Fill(&f.score);
    // Twenty pixels below the grip is still inside a bar 127 high, so the click makes the entry
    // active away from the point where a drag starts.
    LaneClick(f.lane, Grip(*f.lane, 0) + QPoint(0, 20));
    ASSERT_EQ(f.lane->ActiveIndex(), 0);
    int undo = f.score.GetUndoCount();
    f.lane->IncVelocity();
    EXPECT_EQ(f.score.GetUndoCount(), undo);
    EXPECT_EQ(first->GetVelocity(), 127);
    // DecVelocity at 1 clears the own velocity.
    first->SetVelocity(1);
    f.lane->DecVelocity();
    EXPECT_EQ(first->Data().U8(NoteRec::OwnVelocity), 0);
    // The count was taken before SetVelocity(1), so this also shows that setting a note directly
    // opens no step; only the command does.
    EXPECT_EQ(f.score.GetUndoCount(), undo + 1);
    // Alt+Up on the active entry.
    Key(f.lane, Qt::Key_Up, Qt::AltModifier);
    // With no own velocity the step starts from the note's Velocity field, and the result is
    // stored as its own.
    EXPECT_EQ(first->Data().U8(NoteRec::OwnVelocity), first->Data().U8(NoteRec::Velocity) + 1);

    // 40 at tick 0 and 100 a measure (512 ticks) later: 55 at tick 128.
    first->SetVelocity(40);
    f.Note(1, 0)->SetVelocity(100);
    // The bars must show the new velocities before Grip is read: at 40 the bar is 40 high, so a
    // click 30 below its top still hits it.
    f.lane->Fill(&f.score);
    LaneClick(f.lane, Grip(*f.lane, 0) + QPoint(0, 30));
    // Entry 4 is the first note of measure 1, after the four of measure 0; Shift extends the
    // selection from entry 0 to it.
    LaneClick(f.lane, Grip(*f.lane, 4) + QPoint(0, 30), Qt::ShiftModifier);
    for (int i = 0; i <= 4; ++i) EXPECT_TRUE(f.lane->InSelection(i)) << i;
    const std::string before = f.Bytes("align-before");
    undo = f.score.GetUndoCount();
    f.lane->AlignVelocity();
    EXPECT_EQ(f.Note(0, 1)->GetVelocity(), 55);
    // Halfway, at tick 256: 40 + 60 * 256 / 512 = 70. Tick 384 gives 85 in the same way.
    EXPECT_EQ(f.Note(0, 2)->GetVelocity(), 70);
    EXPECT_EQ(f.Note(0, 3)->GetVelocity(), 85);
    EXPECT_EQ(first->GetVelocity(), 40) << "the ends keep theirs";
    // Three notes change, yet a single Undo must take them all back.
    EXPECT_EQ(f.score.GetUndoCount(), undo + 1);
    f.score.Undo(1);
    EXPECT_EQ(f.Bytes("align-after"), before);
}

TEST(VelocityLane, ZoomKeepsTheBarAtItsEndAndBatchesRepaintOnce) {
    TVelocityScore f(8);
    f.lane->resize(200, 200);
    QScrollBar* bar = f.lane->HorzBar();
    // With a maximum of 0 the bar would be at its end whatever the zoom did.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    int zoomEvents = 0;
    f.lane->OnZoomChanged = [&](TQVLane*) { ++zoomEvents; };
    f.lane->SetZoom(125);
    EXPECT_EQ(f.lane->Zoom(), 125);
    // The maximum is read after the zoom, so the value has to follow the new range.
    EXPECT_EQ(bar->value(), bar->maximum()) << "still at the end";
    EXPECT_EQ(zoomEvents, 1);
    f.lane->SetZoom(10);
    EXPECT_EQ(f.lane->Zoom(), TQVLane::MinZoom);

    const int repaints = f.lane->RepaintRequests();
    f.lane->BeginUpdate();
    f.lane->Clear();
    for (int m = 0; m < 2; ++m) {
        f.lane->AddMeasure(f.Part().GetMeasure(m));
        for (int n = 0; n < 4; ++n) f.lane->AddNote(f.Note(m, n)->LayoutItem);
    }
    EXPECT_EQ(f.lane->RepaintRequests(), repaints) << "nothing inside the batch";
    f.lane->EndUpdate();
    EXPECT_EQ(f.lane->RepaintRequests(), repaints + 1);
    // Two measures of four notes; the 32 entries of the eight measures went with Clear.
    EXPECT_EQ(f.lane->Entries().size(), 8u);
}

TEST(VelocityLane, FollowsAndMovesTheScoreCursor) {
    TVelocityScore f(3);
    EXPECT_EQ(TQVVelocityEditor().ActiveIndex(), -1) << "no entry active at creation";
    f.window->FCursorMeasure = 1;
    f.window->FCursorTick = 200;
    // The cursor fields were written directly, so the lane is told to read them.
    f.lane->SyncToCursor();
    // Measure 1 holds entries 4 to 7 at ticks 0, 128, 256 and 384; the last one not after 200 is
    // entry 5.
    EXPECT_EQ(f.lane->ActiveIndex(), 5) << "the note at or before the cursor tick";

    Key(f.lane, Qt::Key_Right);
    EXPECT_EQ(f.lane->ActiveIndex(), 6);
    EXPECT_EQ(f.window->FCursorMeasure, 1);
    EXPECT_EQ(f.window->FCursorTick, 256);
    Key(f.lane, Qt::Key_End);
    EXPECT_EQ(f.lane->ActiveIndex(), 11);
    EXPECT_EQ(f.window->FCursorMeasure, 2);
    Key(f.lane, Qt::Key_Home);
    EXPECT_EQ(f.lane->ActiveIndex(), 0);

    // The window's selection comes over: both notes marked.
    f.window->ClearSelection(true);
    f.window->SelectItem(f.Note(2, 1)->LayoutItem, false);
    f.window->SelectItem(f.Note(2, 3)->LayoutItem, false);
    f.lane->SyncSelection();
    // Note n of measure m is entry m * 4 + n, so the two are 9 and 11. Entry 10 between them stays
    // unmarked: items are taken over one by one, not as a range.
    EXPECT_TRUE(f.lane->Entries()[9].Selected);
    EXPECT_TRUE(f.lane->Entries()[11].Selected);
    EXPECT_FALSE(f.lane->Entries()[10].Selected);

    f.lane->Clear();
    EXPECT_EQ(f.lane->ActiveIndex(), -1);
    f.lane->IncVelocity();
    f.lane->AlignVelocity();
    Key(f.lane, Qt::Key_Left);
    EXPECT_EQ(f.score.GetUndoCount(), 0) << "commands on an empty lane change nothing";
}

TEST(VelocityLane, RefillEndsADragAndAProtectedScoreIsNotChanged) {
    TVelocityScore f(2);
    const QPoint grip = Grip(*f.lane, 1);
    Press(f.lane, grip);
    ASSERT_TRUE(f.lane->Dragging());
    // Fill replaces the entries the drag was working on, so the drag has to end here and the
    // release below must find nothing to write.
    f.lane->Fill(&f.score);
    EXPECT_FALSE(f.lane->Dragging());
    Release(f.lane, grip + QPoint(0, -30));
    EXPECT_EQ(f.Note(0, 1)->Data().U8(NoteRec::OwnVelocity), 0) << "nothing written";

    f.score.SetProtected(true);
    // On an unprotected score this same click sets 127, as the mouse test shows.
    LaneClick(f.lane, QPoint(grip.x(), 0), Qt::AltModifier);
    f.lane->IncVelocity();
    EXPECT_EQ(f.Note(0, 1)->Data().U8(NoteRec::OwnVelocity), 0);
    EXPECT_EQ(f.score.GetUndoCount(), 0);
}

TEST(VelocityLane, Pictures) {
    TVelocityScore f(6, [](TQVScore& s) {
        TQVNote* note = static_cast<TQVNote*>(s.GetPiece(0)->GetPart(0)->GetMeasure(1)->GetItem(0));
        AddEffect(*note, 0, 64);
        AddEffect(*note, 64, 64);
        AddChordNote(*s.GetPiece(0)->GetPart(0)->GetMeasure(2), 0, 0x52);
    });
    f.Note(0, 1)->SetVelocity(100);
    f.Note(0, 2)->SetVelocity(30);
    f.Note(3, 0)->SetVelocity(120);
    f.lane->Fill(&f.score);
    // Scrolled before the clicks, because Grip gives points for the current scroll position.
    f.lane->SetScrollTop(33);
    LaneClick(f.lane, Grip(*f.lane, 2) + QPoint(0, 10));
    LaneClick(f.lane, Grip(*f.lane, 3) + QPoint(0, 10), Qt::ControlModifier);
    for (int zoom : {100, 200}) {
        f.lane->SetZoom(zoom);
        // Back to the start after each zoom, so both pictures begin at the first measure.
        f.lane->HorzBar()->setValue(0);
        EXPECT_TRUE(SaveDocumentGrab(*f.lane, "velocitylane-" + std::to_string(zoom)));
    }
}

} // namespace
} // namespace qvtest
