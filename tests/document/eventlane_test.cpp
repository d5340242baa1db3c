// The MIDI event lane on a laid-out score: the rows the notation and the
// event items give, their levels, the filter, the cursor keys, drags and
// Ctrl+arrow moves across bar lines with their undo steps, deletes, and
// pictures at three zooms.
#include "editor/document/lanes/eventlane.h"

#include "tests/document/lanefixture.h"

#include "model/column.h"
#include "model/columnlayout.h"
#include "model/midievent.h"

#include <QScrollBar>

using namespace qv;

namespace qvtest {
namespace {

using TEventScore = TLaneScore<TQVEventEditor>;

// The position goes into the base item's record through the qualified TQVItem::Data(), because
// TQVMIDIEvent has a Data() of its own that returns the message bytes and hides it. The tick is
// narrowed to 16 bits, the width of the field. The new item belongs to the column, so callers keep
// only a borrowed pointer.
TQVMIDIEvent* AddEvent(TQVScore& s, int column, int tick, std::vector<uint8_t> bytes) {
    auto* event = static_cast<TQVMIDIEvent*>(CreateItem(itMidiEvent, s.GetPiece(0)->EnsureColumn(column)));
    event->TQVItem::Data().SetI16(MIDIEventRec::Position, static_cast<int16_t>(tick));
    event->SetData(bytes.data(), bytes.size());
    return event;
}

// Taking the base type matters here: Data() is then the item's record even when a TQVMIDIEvent is
// passed, not its message bytes.
int PositionOf(const TQVItem* event) { return event->Data().I16(MIDIEventRec::Position); }
// The cast is unchecked, so the item must sit directly in a column. A move to another measure
// changes the owner, which is how the tests see it.
int ColumnOf(const TQVItem* event) { return static_cast<const TQVColumn*>(event->Owner())->ColumnIndex(); }

// The rows of a column as "tick:text".
std::vector<std::string> RowTexts(const TQVEventEditor& lane, int column) {
    std::vector<std::string> texts;
    for (const auto& row : lane.Columns()[column].Rows)
        texts.push_back(std::to_string(row.Tick) + ":" + row.Text.toStdString());
    return texts;
}

// The centre of the row of an item, in client pixels.
QPoint RowPoint(const TQVEventEditor& lane, const TQVItem* item) {
    // The row is looked up afresh at each call, so the point is good only for the current filter,
    // zoom, scroll position and rows. Take it after changing any of these and before the press.
    const auto* row = lane.Row(lane.RowOfItem(item));
    // An ASSERT cannot stand here, as it returns without a value. The failure is recorded instead
    // and the caller gets a point outside the client area.
    EXPECT_NE(row, nullptr) << "the item has a row";
    return row ? lane.LaneToClient(row->Rect).center() : QPoint(-1, -1);
}

TEST(EventLane, NotesGiveNoteOnAndOffFromTheirComputedValues) {
    // One note that fills the measure replaces the notes already there, so that column 0 must hold
    // exactly one note-on and one note-off.
    TEventScore f(2, [](TQVScore& s) {
        TQVMeasure* m = s.GetPiece(0)->GetPart(0)->GetMeasure(0);
        // Notes are deleted from the end until another kind of item, or nothing, is last. The loop
        // ends only because deleting an item also takes it out of the measure.
        while (m->GetItemCount() > 0 && m->GetItem(m->GetItemCount() - 1)->ItemType() == itNote)
            delete m->GetItem(m->GetItemCount() - 1);
        TQVNote* whole = AddChordNote(*m, 0, 0x50);
        // 512 ticks are a whole measure here, so the note ends exactly on the bar line. Its
        // note-off is still expected in column 0, at tick 512, and not at tick 0 of column 1.
        whole->Data().SetU16(NoteRec::Duration, 512);
        whole->Data().SetU16(NoteRec::Length, 512);
        whole->SetVelocity(100);
    });
    TQVNote* whole = f.Note(0, 0);
    ASSERT_NE(whole, nullptr);
    // Key and velocity are read back from the note and not written as constants, since the rows
    // show the computed values. With key 60 and velocity 80 the texts would be "0:90 3C 50" and
    // "512:80 3C 00".
    const int key = whole->PlayKey;
    const int velocity = whole->Data().U8(NoteRec::Velocity);
    char on[16], off[16];
    std::snprintf(on, sizeof on, "0:90 %02X %02X", key, velocity);
    std::snprintf(off, sizeof off, "512:80 %02X 00", key);
    EXPECT_EQ(RowTexts(*f.lane, 0), (std::vector<std::string>{on, off}));
    // Without this check the test would also pass if the velocity set above were shown unchanged.
    EXPECT_NE(velocity, 100) << "the note's own velocity is not shown";
    EXPECT_EQ(f.lane->Columns()[0].Rows[0].Kind, TQVEventEditor::ScoreEvent);
}

TEST(EventLane, CarriedMessagesKeepTheLayoutsSpelling) {
    // In this spelling each byte is written without a leading zero, and a space follows the third
    // and the fifth byte. A two-byte message therefore ends without a space.
    EXPECT_EQ(TQVEventEditor::CarriedText({0x90, 0x3C, 0x40}), "903C40 ");
    EXPECT_EQ(TQVEventEditor::CarriedText({0xC0, 0x05}), "C05") << "no leading zero";
    EXPECT_EQ(TQVEventEditor::CarriedText({0xF0, 1, 2, 3, 4}), "F012 34 ");
    // HexBytes is the regular form: two digits for each byte, here with spaces between them.
    EXPECT_EQ(TQVEventEditor::HexBytes({0xB0, 0x07, 0x64}, true), "B0 07 64");
}

// Volume 100 is 0x64 and pan 64 is 0x40, sent as controllers 07 and 0A on the part's channel.
// Volume comes before pan.
TEST(EventLane, PartVolumeAndPanComeFirstInTheFirstColumn) {
    TEventScore f(2, [](TQVScore& s) {
        TQVPart* part = s.GetPiece(0)->GetPart(0);
        part->SetVolume(100);
        part->SetPan(64);
    });
    const auto& rows = f.lane->Columns()[0].Rows;
    // Only a lower bound, because the rows of the notes follow these two. It must be an ASSERT, as
    // rows[0] and rows[1] are read next.
    ASSERT_GE(rows.size(), 2u);
    // The low four bits of the channel become the second digit of the status byte, so channel 10
    // gives "BA 07 64". toUpper() is needed because arg() writes lower-case hex digits.
    const unsigned c = f.Part().Channel() & 15;
    EXPECT_EQ(rows[0].Text.toStdString(), QStringLiteral("B%1 07 64").arg(c, 0, 16).toUpper().toStdString());
    EXPECT_EQ(rows[1].Text.toStdString(), QStringLiteral("B%1 0A 40").arg(c, 0, 16).toUpper().toStdString());
    // The first digit B marks a controller message on any channel, so this holds whatever the
    // part's channel is.
    for (const auto& row : f.lane->Columns()[1].Rows) EXPECT_NE(row.Text.left(1), "B") << "first column only";
}

TEST(EventLane, RowsStackOnLevelsAndStayInTickOrder) {
    // Two events share tick 100 and two lie only 10 ticks apart, the two cases in which texts
    // would overlap on a single level. Between the pairs there is room enough to start again at
    // level 0.
    TEventScore f(2, [](TQVScore& s) {
        AddEvent(s, 1, 100, {0xB0, 0x07, 0x64});
        AddEvent(s, 1, 100, {0xC0, 0x05});
        AddEvent(s, 1, 300, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
        AddEvent(s, 1, 310, {0xC1, 0x02});
    });
    // The note rows are filtered out so that the indexes 0 to 3 below mean just the four added
    // events.
    f.lane->SetFilterMode(TQVEventEditor::EventItemsOnly);
    const auto& rows = f.lane->Columns()[1].Rows;
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].Text, "B0 07 64") << "same tick: in their order";
    EXPECT_EQ(rows[1].Text, "C0 05");
    // Of two rows that collide, the later one keeps level 0 and the earlier one climbs. The row at
    // 100 "C0 05" ends well before tick 300, so it need not rise above the pair at 300 and 310.
    EXPECT_EQ(rows[1].Level, 0);
    EXPECT_EQ(rows[0].Level, 1) << "the earlier row of one tick goes up";
    EXPECT_EQ(rows[3].Level, 0);
    EXPECT_EQ(rows[2].Level, 1) << "a text wider than the gap goes up";
    EXPECT_EQ(f.lane->HighestLevel(), 1);
    // Each level takes 16 pixels. Level 0 is the lowest, so with a highest level of 1 the level 1
    // rows have top 0 and the level 0 rows have top 16.
    EXPECT_EQ(f.lane->ContentHeight(), 26 + 16);
    EXPECT_EQ(rows[0].Rect.Top, 0);
    EXPECT_EQ(rows[1].Rect.Top, 16);
    // Row rectangles count from the start of the piece with one unit a tick. Column 1 begins after
    // the 512 ticks of column 0, so tick 100 lies at 612.
    EXPECT_EQ(rows[1].Rect.Left, 512 + 100);
    EXPECT_EQ(rows[1].Rect.Right, 512 + 100 + f.lane->TextWidth("C0 05") + 4);

    // A row before every other one goes first.
    AddEvent(f.score, 1, 5, {0x90});
    // The event was added behind the lane's back, so the score is laid out first and the lane then
    // rebuilt from it. The row is fetched anew below, because the reference taken above dates from
    // before the rebuild.
    f.score.Relayout(0, -1, -1);
    f.lane->Rebuild();
    EXPECT_EQ(f.lane->Columns()[1].Rows[0].Text, "90");
}

TEST(EventLane, FilterModesShowScoreEventsOrEventItems) {
    TEventScore f(2, [](TQVScore& s) { AddEvent(s, 0, 64, {0xB0, 0x40, 0x7F}); });
    // Collects the row kinds of every column as numbers: 1 for events the score gives, 2 for event
    // items. Comparing whole sets also catches a kind that should have been filtered out.
    auto kinds = [&] {
        std::set<int> seen;
        for (const auto& column : f.lane->Columns())
            for (const auto& row : column.Rows) seen.insert(row.Kind);
        return seen;
    };
    EXPECT_EQ(kinds(), (std::set<int>{1, 2}));
    f.lane->SetFilterMode(TQVEventEditor::ScoreEventsOnly);
    EXPECT_EQ(kinds(), (std::set<int>{1})) << "no yellow rows";
    f.lane->SetFilterMode(TQVEventEditor::EventItemsOnly);
    EXPECT_EQ(kinds(), (std::set<int>{2})) << "only yellow rows";
}

TEST(EventLane, KeysMoveTheCursorAcrossMeasuresWithTheWindow) {
    // Measures of 512 ticks have the cursor ticks 0 to 511. Right from 511 therefore lands on tick
    // 0 of the next column, and Left from there returns to 511.
    TEventScore f(3);
    f.lane->setFocus();
    // Ctrl+Home gives a known start in the first measure before End is tried within it.
    Key(f.lane, Qt::Key_Home, Qt::ControlModifier);
    Key(f.lane, Qt::Key_End);
    EXPECT_EQ(f.lane->CursorColumn(), 0);
    EXPECT_EQ(f.lane->CursorTick(), 511);
    Key(f.lane, Qt::Key_Right);
    EXPECT_EQ(f.lane->CursorColumn(), 1);
    EXPECT_EQ(f.lane->CursorTick(), 0);
    EXPECT_EQ(f.window->FCursorMeasure, 1) << "the window follows";
    Key(f.lane, Qt::Key_Left);
    EXPECT_EQ(f.lane->CursorColumn(), 0);
    EXPECT_EQ(f.lane->CursorTick(), 511);
    Key(f.lane, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(f.lane->CursorColumn(), 2);
    EXPECT_EQ(f.lane->CursorTick(), 511);
    Key(f.lane, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(f.lane->CursorColumn(), 0);
    EXPECT_EQ(f.lane->CursorTick(), 0);
    ASSERT_TRUE(f.lane->CurrentRow().Valid()) << "the note-on at tick 0";
    // Down walks the rows, on into the next measure.
    const auto first = f.lane->CurrentRow();
    // With n rows in column 0 and the cursor on the first, n-1 presses reach the last row and one
    // more crosses into column 1.
    for (size_t i = 0; i < f.lane->Columns()[0].Rows.size(); ++i) Key(f.lane, Qt::Key_Down);
    EXPECT_EQ(f.lane->CurrentRow().Column, 1);
    EXPECT_EQ(f.lane->CurrentRow().Row, 0);
    EXPECT_EQ(f.lane->CursorColumn(), 1);
    Key(f.lane, Qt::Key_Up);
    EXPECT_EQ(f.lane->CurrentRow().Column, 0);
    // Up goes to the last row of column 0, not back to its first. The two differ because the
    // column has more than one row.
    EXPECT_NE(f.lane->CurrentRow(), first);
}

TEST(EventLane, DraggingAnEventMovesItByTheZoomedDistance) {
    TEventScore f(2, [](TQVScore& s) { AddEvent(s, 0, 100, {0xB0, 0x07, 0x64}); });
    // The added event is the last item of its column. The same lookup is repeated after the undo,
    // when this pointer no longer stands for an item of the score.
    TQVItem* event = f.score.GetPiece(0)->GetColumn(0)->GetItem(f.score.GetPiece(0)->GetColumn(0)->GetItemCount() - 1);
    const std::string before = f.Bytes("drag-before");
    f.lane->SetFilterMode(TQVEventEditor::EventItemsOnly);
    // At 200 percent a tick is two pixels wide, so the drag of 100 pixels below is 50 ticks and
    // takes the event from 100 to 150.
    f.lane->SetZoom(200);
    f.lane->HorzBar()->setValue(0);
    const QPoint at = RowPoint(*f.lane, event);
    Press(f.lane, at);
    // Pressing on an event already starts the drag, before the mouse has moved.
    EXPECT_TRUE(f.lane->Dragging());
    Move(f.lane, at + QPoint(100, 0));
    Release(f.lane, at + QPoint(100, 0));
    EXPECT_FALSE(f.lane->Dragging());
    EXPECT_EQ(PositionOf(event), 150);
    const auto current = f.lane->Row(f.lane->CurrentRow());
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->Item, event) << "the moved row stays chosen";
    EXPECT_EQ(current->Tick, 150);
    EXPECT_EQ(f.Reopened("drag")->GetPiece(0)->GetColumn(0)->GetItemCount(),
              f.score.GetPiece(0)->GetColumn(0)->GetItemCount());
    f.score.Undo(1);
    // Comparing inside EXPECT_TRUE keeps a failure from printing the whole file contents, as
    // EXPECT_EQ would.
    EXPECT_TRUE(f.Bytes("drag-undone") == before) << "saved bytes as before";
    // A click without a drag moves nothing and leaves no step (undo gave
    // the column back with items of its own).
    event = f.score.GetPiece(0)->GetColumn(0)->GetItem(f.score.GetPiece(0)->GetColumn(0)->GetItemCount() - 1);
    // The rows must be made again from the items the undo brought back, or RowPoint would not find
    // the new pointer.
    f.lane->Rebuild();
    const bool couldUndo = f.score.CanUndo();
    LaneClick(f.lane, RowPoint(*f.lane, event));
    EXPECT_EQ(PositionOf(event), 100);
    EXPECT_EQ(f.score.CanUndo(), couldUndo);
}

TEST(EventLane, CtrlArrowsMoveEventsAcrossBarLines) {
    TEventScore f(2, [](TQVScore& s) { AddEvent(s, 1, 0, {0xC0, 0x01}); });
    TQVItem* event = f.score.GetPiece(0)->GetColumn(1)->GetItem(f.score.GetPiece(0)->GetColumn(1)->GetItemCount() - 1);
    f.lane->SetFilterMode(TQVEventEditor::EventItemsOnly);
    LaneClick(f.lane, RowPoint(*f.lane, event));
    Key(f.lane, Qt::Key_Left, Qt::ControlModifier);
    // The same item object is moved to the other column, so the pointer taken before the key press
    // stays usable. From tick 0 of column 1 one step left is tick 511 of column 0.
    EXPECT_EQ(ColumnOf(event), 0);
    EXPECT_EQ(PositionOf(event), 511) << "the last tick of the measure before";
    // Back to the start of the first measure: then nothing moves.
    event->Data().SetI16(MIDIEventRec::Position, 0);
    // The position was written directly into the record, so layout and lane are refreshed by hand,
    // and the event is then chosen again by a click.
    f.score.Relayout(0, -1, -1);
    f.lane->Rebuild();
    LaneClick(f.lane, RowPoint(*f.lane, event));
    // Taken after the direct change above, so the comparison covers the key press alone.
    const std::string before = f.Bytes("left-first");
    Key(f.lane, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(ColumnOf(event), 0);
    EXPECT_EQ(PositionOf(event), 0);
    EXPECT_TRUE(f.Bytes("left-first-after") == before) << "saved bytes as before";
}

TEST(EventLane, CtrlRightPastTheLastMeasureAppendsAColumnUndoTakesItAway) {
    // Tick 511 is the last of the last measure, so one step right needs a column that does not
    // exist yet: the event goes to tick 0 of column 2.
    TEventScore f(2, [](TQVScore& s) { AddEvent(s, 1, 511, {0xC0, 0x01}); });
    TQVPiece* piece = f.score.GetPiece(0);
    TQVItem* event = piece->GetColumn(1)->GetItem(piece->GetColumn(1)->GetItemCount() - 1);
    const std::string before = f.Bytes("append-before");
    const int columns = piece->GetColumnCount();
    f.lane->SetFilterMode(TQVEventEditor::EventItemsOnly);
    LaneClick(f.lane, RowPoint(*f.lane, event));
    Key(f.lane, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(piece->GetColumnCount(), columns + 1);
    EXPECT_EQ(ColumnOf(event), 2);
    EXPECT_EQ(PositionOf(event), 0);
    // No Rebuild() is called here: the lane takes up the appended column by itself as part of the
    // move.
    EXPECT_EQ(f.lane->ColumnCount(), 3) << "the lane shows the new measure";
    EXPECT_TRUE(f.lane->RowOfItem(event).Valid());
    {
        auto copy = f.Reopened("append");
        EXPECT_EQ(copy->GetPiece(0)->GetColumnCount(), columns + 1);
    }
    f.score.Undo(1);
    // One undo must take back both the move and the appended column, since they were made by one
    // key press.
    EXPECT_EQ(piece->GetColumnCount(), columns);
    EXPECT_TRUE(f.Bytes("append-undone") == before) << "saved bytes as before";
}

TEST(EventLane, MarkedEventsMoveTogetherAndOneUndoPutsThemBack) {
    TEventScore f(3, [](TQVScore& s) {
        AddEvent(s, 0, 511, {0xB0, 0x07, 0x10});
        AddEvent(s, 1, 511, {0xB0, 0x07, 0x20});
        AddEvent(s, 2, 10, {0xB0, 0x07, 0x30});
    });
    TQVPiece* piece = f.score.GetPiece(0);
    // Finds the added event of a column, which is right only before the move: afterwards column 1
    // has lost one event and gained another. The pointers are therefore taken up front.
    auto last = [&](int c) { return piece->GetColumn(c)->GetItem(piece->GetColumn(c)->GetItemCount() - 1); };
    TQVItem* a = last(0);
    TQVItem* b = last(1);
    TQVItem* untouched = last(2);
    const std::string before = f.Bytes("marked-before");
    f.lane->SetFilterMode(TQVEventEditor::EventItemsOnly);
    // Ctrl with the click adds to the marks, so both events are marked when the key is pressed.
    LaneClick(f.lane, RowPoint(*f.lane, a), Qt::ControlModifier);
    LaneClick(f.lane, RowPoint(*f.lane, b), Qt::ControlModifier);
    // Column 1 both gives and receives an event in this move. An event carried twice would show
    // here, as a must end in column 1 and b in column 2, each by one tick.
    Key(f.lane, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(ColumnOf(a), 1);
    EXPECT_EQ(PositionOf(a), 0);
    EXPECT_EQ(ColumnOf(b), 2);
    EXPECT_EQ(PositionOf(b), 0);
    EXPECT_EQ(PositionOf(untouched), 10);
    EXPECT_TRUE(f.lane->Row(f.lane->RowOfItem(a))->Marked);
    EXPECT_TRUE(f.lane->Row(f.lane->RowOfItem(b))->Marked) << "marks follow their items";
    EXPECT_FALSE(f.lane->Row(f.lane->RowOfItem(untouched))->Marked);
    f.score.Undo(1);
    EXPECT_TRUE(f.Bytes("marked-undone") == before) << "saved bytes as before";
}

TEST(EventLane, DeletingEventsIsOneUndoStepAndLeavesNoStaleMarks) {
    TEventScore f(2, [](TQVScore& s) {
        AddEvent(s, 0, 10, {0xB0, 0x07, 0x10});
        AddEvent(s, 0, 200, {0xB0, 0x07, 0x20});
        AddEvent(s, 1, 10, {0xB0, 0x07, 0x30});
    });
    TQVColumn* first = f.score.GetPiece(0)->GetColumn(0);
    const int items = first->GetItemCount();
    const std::string before = f.Bytes("delete-before");
    f.lane->SetFilterMode(TQVEventEditor::EventItemsOnly);
    TQVItem* second = first->GetItem(items - 1);
    int selects = 0;
    f.lane->OnSelectChanged = [&](TQVLane*) { ++selects; };
    LaneClick(f.lane, RowPoint(*f.lane, second), Qt::ControlModifier);
    EXPECT_TRUE(f.lane->HasEditableEvent());
    EXPECT_EQ(f.lane->GetSelectedEventHex(), "B00720");
    // The count starts again so that only the notification from the delete is counted, not those
    // from the click. The pointer to the deleted event is not used from here on.
    selects = 0;
    f.lane->DeleteSelectedEvents();
    EXPECT_EQ(first->GetItemCount(), items - 1);
    EXPECT_EQ(selects, 1);
    EXPECT_FALSE(f.lane->HasEditableEvent());
    f.lane->Rebuild();
    for (const auto& column : f.lane->Columns())
        for (const auto& row : column.Rows) EXPECT_FALSE(row.Marked) << "no mark left";
    EXPECT_EQ(f.Reopened("delete")->GetPiece(0)->GetColumn(0)->GetItemCount(), items - 1);
    f.score.Undo(1);
    EXPECT_TRUE(f.Bytes("delete-undone") == before) << "saved bytes as before";
    // Nothing chosen: nothing happens, no step.
    TEventScore plain(1);
    plain.lane->DeleteSelectedEvents();
    EXPECT_FALSE(plain.score.CanUndo());
}

TEST(EventLane, NewBytesForTheChosenEventAreOneUndoStep) {
    TEventScore f(1, [](TQVScore& s) { AddEvent(s, 0, 10, {0xB0, 0x07, 0x10}); });
    TQVColumn* column = f.score.GetPiece(0)->GetColumn(0);
    auto* event = static_cast<TQVMIDIEvent*>(column->GetItem(column->GetItemCount() - 1));
    const std::string before = f.Bytes("data-before");
    // With no event chosen the call reports false and leaves the document alone. The new bytes go
    // only to an event picked beforehand.
    EXPECT_FALSE(f.lane->SetSelectedEventData({0x90})) << "nothing chosen";
    EXPECT_TRUE(f.Bytes("data-none") == before) << "saved bytes as before";
    f.lane->SetFilterMode(TQVEventEditor::EventItemsOnly);
    LaneClick(f.lane, RowPoint(*f.lane, event));
    // The new message may have another length: three bytes are replaced by two. The item itself
    // stays, and its row shows the new text without a call to Rebuild().
    EXPECT_TRUE(f.lane->SetSelectedEventData({0xC1, 0x05}));
    EXPECT_EQ(event->Data(), (std::vector<uint8_t>{0xC1, 0x05}));
    EXPECT_EQ(f.lane->Row(f.lane->RowOfItem(event))->Text, "C1 05");
    f.score.Undo(1);
    EXPECT_TRUE(f.Bytes("data-undone") == before) << "saved bytes as before";
}

TEST(EventLane, PicturesAtThreeZooms) {
    // The two events at tick 64 share a tick, so the pictures show stacked rows as well as single
    // ones.
    TEventScore f(4, [](TQVScore& s) {
        AddEvent(s, 0, 0, {0xB0, 0x07, 0x64});
        AddEvent(s, 1, 64, {0xC0, 0x05});
        AddEvent(s, 1, 64, {0xB0, 0x0A, 0x20});
    });
    for (int zoom : {100, 50, 25}) {
        f.lane->SetZoom(zoom);
        // Scrolling is set again after each zoom, so that each picture starts at the first measure
        // and shows the lowest level. The pictures are saved for viewing and compared with
        // nothing.
        f.lane->HorzBar()->setValue(0);
        f.lane->ScrollToBottom();
        EXPECT_TRUE(SaveDocumentGrab(*f.lane, "eventlane-" + std::to_string(zoom)));
    }
}

} // namespace
} // namespace qvtest
