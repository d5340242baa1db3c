/*
 * Checks that a column keeps its record, items, space-before values and movement title through a
 * block, and that the piece keeps column indexes right as columns come and go. Each test builds
 * its own score and piece, and test items carrying a text take the place of real notation. The
 * block tests rewind one stream and read it into fresh columns, sometimes after overwriting the
 * section count in place. They then check the stream position, because a reader that stops early
 * or late would misread whatever follows the block.
 */
#include "model/block.h"
#include "model/column.h"
#include "model/movement.h"
#include "model/score.h"
#include "testitems.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;

namespace {

// The score must stay declared before the piece, whose initializer takes its address.
struct Tree {
    TQVScore score;
    TQVPiece* piece = new TQVPiece(&score);
};

// The cast is unchecked, so the type must be one that creates a TTestItem. Each test that calls
// this holds a ScopedItemClass for every type it passes.
TTestItem* AddItem(TQVColumn* column, uint8_t type, const std::string& text) {
    auto* item = static_cast<TTestItem*>(CreateItem(type, column));
    item->Text = text;
    return item;
}

} // namespace

TEST(Column, RoundTripKeepsItemsSpacesAndTheMovementTitle) {
    ScopedItemClass cls(TestItemType);
    Tree tree;
    TQVColumn* column = tree.piece->AddNewColumn();
    column->Data().SetU16(ColumnRec::TimeSignature, 0x0304);
    column->Data().SetI16(ColumnRec::HorizontalOffset, -800);
    column->Data().SetU8(ColumnRec::LayoutFlags, 0xE0);
    column->Data().SetU8(ColumnRec::ReservedTail + 1, 0x99); // reserved bytes are carried
    AddItem(column, TestItemType, "tempo");
    // Setting index 2 directly also leaves earlier entries that the block has to carry.
    column->SpaceBefore().Set(2, -16);
    column->SetMovementTitle("II. Andante \xE2\x99\xA9");

    TQVMemoryStream s;
    column->SaveToStream(s);
    s.SetPosition(0);
    TQVColumn* copy = tree.piece->AddNewColumn();
    copy->LoadFromStream(s);
    EXPECT_EQ(s.Position(), s.Size());
    EXPECT_EQ(copy->Data(), column->Data());
    ASSERT_EQ(copy->GetItemCount(), 1);
    EXPECT_EQ(static_cast<TTestItem*>(copy->GetItem(0))->Text, "tempo");
    EXPECT_EQ(copy->SpaceBefore(), column->SpaceBefore());
    EXPECT_EQ(copy->MovementTitle(), column->MovementTitle());
    EXPECT_EQ(copy->ColumnIndex(), 1);

    // A reader that knows three sections skips the title and ends in step.
    s.SetPosition(4);
    // The section count follows the 4-byte head. Changing it from 4 to 3 leaves the title's bytes
    // in the block, so the reader has to skip them to reach the end.
    s.WriteU16(3);
    s.SetPosition(0);
    TQVColumn* older = tree.piece->AddNewColumn();
    older->LoadFromStream(s);
    EXPECT_EQ(older->MovementTitle(), "");
    EXPECT_EQ(older->SpaceBefore(), column->SpaceBefore());
    EXPECT_EQ(s.Position(), s.Size());

    // Assign copies everything but the title.
    TQVColumn* assigned = tree.piece->AddNewColumn();
    assigned->Assign(*column);
    EXPECT_EQ(assigned->Data(), column->Data());
    EXPECT_EQ(assigned->GetItemCount(), 1);
    EXPECT_EQ(assigned->MovementTitle(), "");
}

TEST(Column, ShortAndDamagedBlocks) {
    ScopedItemClass cls(TestItemType);
    Tree tree;
    TQVColumn* column = tree.piece->AddNewColumn();
    AddItem(column, TestItemType, "x");
    column->Data().SetU8(ColumnRec::SystemBreak, 1);
    TQVMemoryStream s;
    column->SaveToStream(s);
    s.SetPosition(4);
    // The items and spaces are still in the bytes, but a count of 1 makes the reader leave them
    // alone and jump to the block's end.
    s.WriteU16(1); // record only
    s.SetPosition(0);
    TQVColumn* recordOnly = tree.piece->AddNewColumn();
    recordOnly->LoadFromStream(s);
    EXPECT_EQ(recordOnly->Data().U8(ColumnRec::SystemBreak), 1);
    EXPECT_EQ(recordOnly->GetItemCount(), 0);
    EXPECT_EQ(s.Position(), s.Size());

    // An empty space-before array is written as the count 0.
    TQVMemoryStream plain;
    tree.piece->AddNewColumn()->SaveToStream(plain);
    // Head 4, section count 2, record length 2, record 40, then three empty sections of 2 bytes
    // each for items, spaces and title: 54 bytes.
    EXPECT_EQ(plain.Size(), 4 + 2 + 2 + 40 + 2 + 2 + 2);

    // Both counts announce far more items than the single type byte that follows. The record read
    // before them must survive, and no half-read item may stay in the column.
    for (uint16_t count : {uint16_t{10001}, uint16_t{3000}}) {
        TQVMemoryStream bad;
        {
            // Three sections are announced, but the data breaks off inside the second.
            TQVBlockWriter block(bad, 3);
            WriteRecordSection(bad, column->Data());
            bad.WriteU16(count);
            bad.WriteU8(TestItemType);
            block.Finish();
        }
        // Written after Finish, so it lies outside the block. Reading it back below shows that the
        // reader stopped exactly at the block's end despite the damage.
        bad.WriteU8(0x5A);
        bad.SetPosition(0);
        TQVColumn* damaged = tree.piece->AddNewColumn();
        damaged->LoadFromStream(bad);
        EXPECT_EQ(damaged->Data().U8(ColumnRec::SystemBreak), 1);
        EXPECT_EQ(damaged->GetItemCount(), 0);
        EXPECT_EQ(bad.ReadU8(), 0x5A);
    }
}

TEST(Column, DeleteMultiRestsKeepsTheOthersInOrder) {
    ScopedItemClass cls(TestItemType), multi(42);
    Tree tree;
    TQVColumn* column = tree.piece->AddNewColumn();
    // Items of type 42 are the ones removed. They alternate with the others, so a loop that skips
    // an item after a deletion, or reorders the rest, would be noticed.
    AddItem(column, 42, "rest1");
    AddItem(column, TestItemType, "a");
    AddItem(column, 42, "rest2");
    AddItem(column, TestItemType, "b");
    column->DeleteMultiRests();
    ASSERT_EQ(column->GetItemCount(), 2);
    EXPECT_EQ(static_cast<TTestItem*>(column->GetItem(0))->Text, "a");
    EXPECT_EQ(static_cast<TTestItem*>(column->GetItem(1))->Text, "b");
}

TEST(Column, InsertAtKeepsIndexes) {
    Tree tree;
    TQVColumn* first = tree.piece->AddNewColumn();
    // Inserting past the end fills the gap: with one column present, index 3 also creates columns
    // 1 and 2, which makes four.
    TQVColumn* inserted = tree.piece->InsertColumnAt(3);
    EXPECT_EQ(tree.piece->GetColumnCount(), 4);
    EXPECT_EQ(inserted->ColumnIndex(), 3);
    TQVColumn* front = tree.piece->InsertColumnAt(0);
    EXPECT_EQ(front->ColumnIndex(), 0);
    EXPECT_EQ(first->ColumnIndex(), 1);
    // Deleting a column takes it out of the piece, and those behind it move down by one.
    delete front;
    EXPECT_EQ(first->ColumnIndex(), 0);
    // Four columns remain here, so asking for index 6 has to extend the piece to seven.
    EXPECT_EQ(tree.piece->EnsureColumn(6)->ColumnIndex(), 6);
}
