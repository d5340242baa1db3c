#include "model/block.h"
#include "model/item.h"
#include "model/measure.h"
#include "model/part.h"
#include "model/movement.h"
#include "model/score.h"
#include "model/staff.h"
#include "testitems.h"

#include <gtest/gtest.h>

#include <memory>

using namespace qv;
using namespace qvtest;

namespace {

// A score with one piece and one part: the smallest home for a measure.
struct ItemTree {
    TQVScore score;
    TQVPiece* piece = new TQVPiece(&score);
    TQVPart* part = new TQVPart(piece);
};

std::unique_ptr<TTestItem> MakeItem(uint8_t type = TestItemType) {
    auto* item = static_cast<TTestItem*>(CreateItem(type, nullptr));
    return std::unique_ptr<TTestItem>(item);
}

} // namespace

TEST(ItemFactory, TypeBytesWithoutAClassCreateNothing) {
    // The bytes that never name an element class, and those naming other objects.
    for (int t : {0, 5, 10, 11, 23, 38, 39, 44, 47, 69, 84, 109, 134, 152, 199, 222, 244, 245, 246, 250, 251, 255}) {
        if (t == TestItemType || t == TestOwnerType) continue;
        EXPECT_EQ(CreateItem(static_cast<uint8_t>(t), nullptr), nullptr) << t;
    }
    // The bytes 244..251 can never be registered.
    ScopedItemClass refused(ObjectKind::Measure);
    EXPECT_EQ(CreateItem(ObjectKind::Measure, nullptr), nullptr);
}

TEST(ItemFactory, CreatesTheRegisteredClassWithItsType) {
    ScopedItemClass a(TestItemType), b(TestOwnerType);
    for (uint8_t t : {TestItemType, TestOwnerType}) {
        auto item = MakeItem(t);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->ItemType(), t);
        EXPECT_EQ(item->DataSize(), 8);
        EXPECT_EQ(item->Owner(), nullptr);
        EXPECT_EQ(item->IndexInOwner(), -1);
    }
}

TEST(ItemFactory, MarkTypeBytes) {
    for (int t : {itAccolade, itTimeSignature, itTempo, itStaffLines, itMeasureNumber, itBlockSeparator,
                  itBeatRepeat, itMultiRest, itAccidental, itTuplet, itDynamic, itBracket, itStopped,
                  itMark162, itVoiceNumber, itHideStaff})
        EXPECT_TRUE(IsMarkType(t)) << t;
    for (int t : {0, 5, 20, 21, 30, 43, 119, 161, 200, 215, 220}) EXPECT_FALSE(IsMarkType(t)) << t;
}

TEST(ItemOwner, ItemsJoinAndLeaveTheirOwnersList) {
    ScopedItemClass cls(TestItemType);
    ItemTree tree;
    TQVMeasure* measure = tree.part->AddNewMeasure();
    TQVItem* first = CreateItem(TestItemType, measure);
    TQVItem* second = CreateItem(TestItemType, measure);
    EXPECT_EQ(measure->GetItemCount(), 2);
    EXPECT_EQ(second->IndexInOwner(), 1);
    EXPECT_EQ(first->GetMeasure(), measure);

    // Under the list lock a new item is not appended: the caller inserts it.
    measure->FListLock = true;
    TQVItem* placed = CreateItem(TestItemType, measure);
    measure->FListLock = false;
    EXPECT_EQ(measure->GetItemCount(), 2);
    measure->InsertItem(0, placed);
    EXPECT_EQ(placed->IndexInOwner(), 0);

    delete first;
    EXPECT_EQ(measure->GetItemCount(), 2);
    EXPECT_EQ(measure->IndexOfItem(first), -1);

    // An item moved to another owner stands in exactly one list.
    TQVMeasure* other = tree.part->AddNewMeasure();
    second->SetOwner(other);
    EXPECT_EQ(measure->IndexOfItem(second), -1);
    EXPECT_EQ(second->IndexInOwner(), 0);
    EXPECT_EQ(other->GetItemCount(), 1);
    EXPECT_EQ(second->GetMeasure(), other);

    // An owner that keeps no item list (a staff) holds nothing.
    second->SetOwner(new TQVStaff(tree.part));
    EXPECT_EQ(second->IndexInOwner(), -1);
    EXPECT_EQ(other->GetItemCount(), 0);
    delete second;
}

TEST(ItemOwner, GetMeasureWalksUpThroughNotesGroupsAndMarks) {
    // Owners are identified by their type bytes.
    ScopedItemClass notes(itNote), rests(itRest), groups(itGraceGroup), auxNotes(itAuxNote), marks(itClef);
    ItemTree tree;
    TQVMeasure* m = tree.part->AddNewMeasure();
    TQVItem* note = CreateItem(itNote, m);
    TQVItem* rest = CreateItem(itRest, m);
    TQVItem* group = CreateItem(itGraceGroup, m);
    TQVItem* mark = CreateItem(itClef, m);
    TQVItem* aux = CreateItem(itAuxNote, m);
    TQVItem* graceNote = CreateItem(itNote, group);
    struct Case {
        TQVItem* owner;
        TQVMeasure* expected;
    };
    const Case cases[] = {{note, m}, {rest, m}, {group, m}, {mark, m}, {graceNote, m}, {aux, nullptr}};
    for (const auto& c : cases) {
        TQVItem* child = CreateItem(itNote, c.owner);
        EXPECT_EQ(child->GetMeasure(), c.expected) << int(c.owner->ItemType());
    }
}

TEST(ItemOwner, AssignFromAnotherClassRaises) {
    ScopedItemClass cls(TestItemType);
    auto item = MakeItem();
    TQVScore notAnItem;
    EXPECT_THROW(item->TQVItem::Assign(notAnItem), EQVAssignError);
}

// --- block tolerance ----------------------------------------------------------

namespace {

// Writes a test item block by hand: the record of the given length, then the
// given number of sections in all (child list empty, text "txt", then filler
// sections a newer writer would add).
std::vector<uint8_t> HandBlock(uint16_t recordLength, uint16_t sections) {
    TQVMemoryStream s;
    s.WriteU8(TestItemType);
    TQVBlockWriter block(s, sections);
    s.WriteU16(recordLength);
    for (uint16_t i = 0; i < recordLength; ++i) s.WriteU8(static_cast<uint8_t>(i + 1));
    if (sections >= 2) s.WriteU16(0);
    if (sections >= 3) WriteScoreString(s, "txt");
    for (int k = 4; k <= sections; ++k) s.WriteU32(0xCAFEBABE);
    block.Finish();
    return s.Data();
}

} // namespace

TEST(BlockTolerance, RecordAndSectionVariations) {
    ScopedItemClass cls(TestItemType);
    struct Case {
        const char* name;
        uint16_t recordLength;
        uint16_t sections;
        uint8_t lastRecordByte; // the last byte after reading
        const char* text;
    };
    const Case cases[] = {
        {"same layout", 8, 3, 8, "txt"},
        {"longer record", 18, 3, 8, "txt"},
        {"shorter record", 5, 3, 0x77, "txt"},
        {"record only", 8, 1, 8, ""},
        {"newer sections", 8, 6, 8, "txt"},
    };
    for (const auto& c : cases) {
        TQVMemoryStream s(HandBlock(c.recordLength, c.sections));
        s.Seek(0, TQVSeekOrigin::End);
        s.WriteU16(0x5A5A); // what follows the block
        s.SetPosition(1);
        auto item = MakeItem();
        item->LoadFromStream(s);
        EXPECT_EQ(item->Data().U8(TestRec::First), 1) << c.name;
        EXPECT_EQ(item->Data().U8(TestRec::Last), c.lastRecordByte) << c.name;
        EXPECT_EQ(item->Text, c.text) << c.name;
        EXPECT_EQ(s.ReadU16(), 0x5A5A) << c.name;
    }
}

TEST(BlockTolerance, DamagedBlocksKeepWhatWasRead) {
    ScopedItemClass cls(TestItemType);
    const std::vector<uint8_t> good = HandBlock(8, 3);
    {
        // Truncated inside the text: the record was read, the reader stops at
        // the end of the data.
        std::vector<uint8_t> bytes(good.begin(), good.end() - 2);
        TQVMemoryStream s(bytes);
        s.SetPosition(1);
        auto item = MakeItem();
        item->Text = "before";
        item->LoadFromStream(s);
        EXPECT_EQ(item->Data().U8(TestRec::First), 1);
        EXPECT_EQ(item->Text, "before");
        EXPECT_EQ(s.Position(), s.Size());
    }
    {
        // A block length far beyond the data ends the block at the data's end.
        std::vector<uint8_t> bytes = good;
        bytes[1] = 0xFF;
        bytes[2] = 0xFF;
        bytes[3] = 0xFF;
        bytes[4] = 0x7F;
        TQVMemoryStream s(bytes);
        s.SetPosition(1);
        auto item = MakeItem();
        item->LoadFromStream(s);
        EXPECT_EQ(item->Text, "txt");
        EXPECT_EQ(s.Position(), s.Size());
    }
    {
        // A record length that runs past the block.
        std::vector<uint8_t> bytes = good;
        bytes[7] = 0xFF;
        bytes[8] = 0xFF;
        TQVMemoryStream s(bytes);
        s.Seek(0, TQVSeekOrigin::End);
        s.WriteU8(0x42);
        s.SetPosition(1);
        auto item = MakeItem();
        item->LoadFromStream(s);
        EXPECT_EQ(item->Data().U8(TestRec::First), 0xAA); // defaults kept
        EXPECT_EQ(s.ReadU8(), 0x42);
    }
}

TEST(BlockTolerance, ChildListSkipsUnknownTypesAndFailingChildren) {
    ScopedItemClass a(TestItemType), b(TestOwnerType);
    auto parent = MakeItem(TestOwnerType);
    CreateItem(TestItemType, parent.get());
    auto* failing = static_cast<TTestItem*>(CreateItem(TestItemType, parent.get()));
    failing->Text = "THROW";
    auto* last = static_cast<TTestItem*>(CreateItem(TestItemType, parent.get()));
    last->Text = "last";
    TQVMemoryStream s;
    parent->SaveToStream(s);

    // Replace the first child's type byte by one without a class (5).
    const size_t firstChildType = 4 + 2 + 2 + 8 + 2;
    ASSERT_EQ(s.Data()[firstChildType], TestItemType);
    s.Data()[firstChildType] = 5;
    s.WriteU8(0x99);

    s.SetPosition(0);
    auto copy = MakeItem(TestOwnerType);
    copy->LoadFromStream(s);
    ASSERT_EQ(copy->Children().Count(), 2);
    // The failing child stays with what it read; the next child is read.
    EXPECT_EQ(static_cast<TTestItem*>(copy->Children()[0])->Text, "THROW");
    EXPECT_EQ(static_cast<TTestItem*>(copy->Children()[1])->Text, "last");
    EXPECT_EQ(s.ReadU8(), 0x99);
}

TEST(BlockTolerance, ChildCountBeyondTheBlockEndsIt) {
    ScopedItemClass a(TestItemType), b(TestOwnerType);
    TQVMemoryStream s;
    TQVBlockWriter block(s, 3);
    s.WriteU16(8);
    for (int i = 0; i < 8; ++i) s.WriteU8(0);
    s.WriteU16(60000); // children announced, none there
    block.Finish();
    s.WriteU8(0x33);
    s.SetPosition(0);
    auto item = MakeItem(TestOwnerType);
    item->LoadFromStream(s);
    EXPECT_EQ(item->Children().Count(), 0);
    EXPECT_EQ(s.ReadU8(), 0x33);
}

TEST(PropertyValues, TextsReadAsNumbers) {
    // A text that is no number, or one beyond the range of a double, reads as 0.
    const std::pair<std::string, double> cases[] = {
        {"2.5", 2.5}, {"-12", -12.0}, {"abc", 0.0}, {"", 0.0}, {"1e999", 0.0},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(VariantToFloat(TQVVariant(text)), expected) << text;
    EXPECT_EQ(VariantToFloat(TQVVariant(int16_t{-3})), -3.0);
}
