/*
 * Checks how a measure is created, indexed, saved, loaded and copied, using a small tree of score,
 * piece and part with stand-alone test items inside. Most tests fill a measure, save it to a
 * memory stream, rewind and load it into another measure, then compare texts, extra values and
 * staff flags. The loading tests pin the block layout: a length, a section count, the sized data
 * and then the item list. Damaged or shorter blocks show what a load keeps and where it leaves the
 * stream. Items need a ScopedItemClass for their type while they are created or loaded.
 */
#include "model/block.h"
#include "model/measure.h"
#include "model/part.h"
#include "model/movement.h"
#include "model/score.h"
#include "testitems.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;

namespace {

// Members initialise in declaration order, so the score exists before the piece takes its address,
// and the piece before the part. Reordering them would pass unset pointers.
struct MeasureTestTree {
    TQVScore score;
    TQVPiece* piece = new TQVPiece(&score);
    TQVPart* part = new TQVPart(piece);
};

// The cast is unchecked, so the type given must be one that creates a TTestItem. The tag byte
// holds the text length modulo 256, which gives items with texts of different lengths different
// data.
TTestItem* AddTestItem(TQVMeasure* m, const std::string& text, uint8_t type = TestItemType) {
    auto* item = static_cast<TTestItem*>(CreateItem(type, m));
    item->Text = text;
    item->Data().SetU8(TestRec::Tag, static_cast<uint8_t>(text.size()));
    return item;
}

std::vector<std::string> Texts(const TQVMeasure* m) {
    std::vector<std::string> texts;
    for (const TQVItem* item : m->Items()) texts.push_back(static_cast<const TTestItem*>(item)->Text);
    return texts;
}

} // namespace

TEST(Measure, NeedsAPartAndStartsWithDefaults) {
    EXPECT_THROW(TQVMeasure(nullptr), EQVError);
    try {
        TQVMeasure m(nullptr);
    } catch (const EQVError& e) {
        EXPECT_EQ(e.Message(), "Is not owner of the measure");
    }
    MeasureTestTree tree;
    TQVMeasure* m = tree.part->AddNewMeasure();
    EXPECT_EQ(m->DataSize(), 32);
    EXPECT_EQ(m->Data().U8(MeasureRec::Value4), 8);
    EXPECT_EQ(m->Data().U8(MeasureRec::Value29), 1);
    EXPECT_EQ(tree.part->GetMeasureCount(), 1);
    EXPECT_EQ(m->Part(), tree.part);

    TQVMeasure* inserted = tree.part->InsertMeasureAt(0);
    EXPECT_EQ(inserted->Index(), 0);
    EXPECT_EQ(m->Index(), 1);
    // Deleting the measure is enough to take it out of the part: the count drops to 1 and the
    // later measure moves from index 1 back to 0.
    delete inserted;
    EXPECT_EQ(m->Index(), 0);
    EXPECT_EQ(tree.part->GetMeasureCount(), 1);
}

TEST(Measure, RoundTripIsByteIdentical) {
    ScopedItemClass cls(TestItemType);
    MeasureTestTree tree;
    TQVMeasure* m = tree.part->AddNewMeasure();
    m->Data().SetI16(MeasureRec::DragOffset, -300);
    m->Data().SetU8(MeasureRec::BeamStyle, 3);
    AddTestItem(m, "one");
    TTestItem* nested = AddTestItem(m, "two");
    static_cast<TTestItem*>(CreateItem(TestItemType, nested))->Text = "child";
    m->ExtraValues() = {1, 65535, 7};
    m->StaffFlags() = {1, 0};

    TQVMemoryStream s;
    m->SaveToStream(s);
    s.SetPosition(0);
    // The leading 32-bit length does not count its own four bytes. After it come the section
    // count, 4, and the size of the data, 32.
    EXPECT_EQ(s.ReadU32(), s.Size() - 4);
    EXPECT_EQ(s.ReadU16(), 4);
    EXPECT_EQ(s.ReadU16(), 32);

    MeasureTestTree other;
    TQVMeasure* copy = other.part->AddNewMeasure();
    s.SetPosition(0);
    copy->LoadFromStream(s);
    EXPECT_EQ(s.Position(), s.Size());
    EXPECT_EQ(Texts(copy), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(static_cast<TTestItem*>(copy->GetItem(1))->Children().Count(), 1);
    EXPECT_EQ(copy->ExtraValues(), (std::vector<uint16_t>{1, 65535, 7}));
    EXPECT_EQ(copy->StaffFlags(), (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(copy->Data(), m->Data());

    // Saving the copy again also catches differences that the getters above do not show, such as
    // in the nested child.
    TQVMemoryStream again;
    copy->SaveToStream(again);
    EXPECT_EQ(again.Data(), s.Data());
}

TEST(Measure, ItemsTakeThePartsLoadVersion) {
    ScopedItemClass cls(TestItemType);
    MeasureTestTree tree;
    TQVMeasure* m = tree.part->AddNewMeasure();
    AddTestItem(m, "a");
    TQVMemoryStream s;
    m->SaveToStream(s);
    // The version is set after saving and before loading, so 1072 can only come from the part and
    // not from the stream's writer.
    tree.part->SetLoadVersion(1072);
    TQVMeasure* read = tree.part->AddNewMeasure();
    s.SetPosition(0);
    read->LoadFromStream(s);
    EXPECT_EQ(read->StreamVersion(), 1072);
    EXPECT_EQ(read->GetItem(0)->StreamVersion(), 1072);
}

// Errors inside the item list end the measure's reading there; what was read
// stays and the next block is read in step.
TEST(Measure, ItemListErrors) {
    ScopedItemClass cls(TestItemType);
    struct Case {
        const char* name;
        std::function<void(TQVMemoryStream&, size_t itemsAt)> damage;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"unknown type byte", [](TQVMemoryStream& s, size_t at) {
             // The second item's type byte: after the count, the first item's type and block.
             const size_t first = at + 2;
             // Only the low two bytes of the length are read, which is enough for a block this
             // small.
             const uint32_t len = s.Data()[first + 1] | (s.Data()[first + 2] << 8);
             // Steps over the type byte, the four length bytes and the block itself, landing on
             // the second item's type.
             s.Data()[first + 1 + 4 + len] = 5;
         }, {"a"}},
        {"more than 10000 items", [](TQVMemoryStream& s, size_t at) {
             s.Data()[at] = 0x11;
             s.Data()[at + 1] = 0x27; // 10001
         }, {}},
        {"count beyond the block", [](TQVMemoryStream& s, size_t at) {
             // 10000 passes the limit on the count, so this load has to fail on the size of the
             // block instead. No item is kept, although three are present.
             s.Data()[at] = 0x10;
             s.Data()[at + 1] = 0x27; // 10000
         }, {}},
        {"failing item", [](TQVMemoryStream&, size_t) {}, {"a", "THROW", "c"}},
    };
    for (const auto& c : cases) {
        MeasureTestTree tree;
        TQVMeasure* m = tree.part->AddNewMeasure();
        AddTestItem(m, "a");
        AddTestItem(m, std::string(c.name) == "failing item" ? "THROW" : "b");
        AddTestItem(m, "c");
        m->ExtraValues() = {9};
        TQVMemoryStream s;
        m->SaveToStream(s);
        // Length, section count, data size and data take 40 bytes, so the item count starts at
        // offset 40.
        const size_t itemsAt = 4 + 2 + 2 + 32;
        c.damage(s, itemsAt);
        // A marker behind the block. Reading it back proves that the load moved to the end of the
        // block even when the list broke off early.
        s.WriteU16(0xABCD);

        TQVMeasure* read = tree.part->AddNewMeasure();
        s.SetPosition(0);
        read->LoadFromStream(s);
        EXPECT_EQ(Texts(read), c.kept) << c.name;
        EXPECT_EQ(s.ReadU16(), 0xABCD) << c.name;
    }
}

TEST(Measure, OldBlockWithTwoSectionsLeavesTheRest) {
    ScopedItemClass cls(TestItemType);
    MeasureTestTree tree;
    TQVMemoryStream s;
    TQVBlockWriter block(s, 2);
    s.WriteU16(32);
    for (int i = 0; i < 32; ++i) s.WriteU8(0);
    s.WriteU16(0);
    block.Finish();
    TQVMeasure* m = tree.part->AddNewMeasure();
    // Set before loading, so that flags left alone can be told from flags cleared. The block ends
    // after the data and an empty item list.
    m->StaffFlags() = {1, 1};
    s.SetPosition(0);
    m->LoadFromStream(s);
    EXPECT_TRUE(m->ExtraValues().empty());
    EXPECT_EQ(m->StaffFlags(), (std::vector<uint8_t>{1, 1}));
}

TEST(Measure, LyricsAreDroppedFromOverfullMeasures) {
    ScopedItemClass cls(TestItemType), lyric(33);
    MeasureTestTree tree;
    TQVMeasure* m = tree.part->AddNewMeasure();
    // Type 33 goes to i = 0, 100, ... 1000, which makes 11 lyrics among the 1001 items and leaves
    // 990 after loading.
    for (int i = 0; i < 1001; ++i) AddTestItem(m, "", i % 100 == 0 ? 33 : TestItemType);
    TQVMemoryStream s;
    m->SaveToStream(s);
    TQVMeasure* read = tree.part->AddNewMeasure();
    s.SetPosition(0);
    read->LoadFromStream(s);
    EXPECT_EQ(read->GetItemCount(), 1001 - 11);
    for (const TQVItem* item : read->Items()) EXPECT_NE(item->ItemType(), itLyric);
}

TEST(Measure, AssignCopiesItemsAndKeepsTheSource) {
    ScopedItemClass cls(TestItemType);
    MeasureTestTree tree;
    TQVMeasure* source = tree.part->AddNewMeasure();
    for (const char* t : {"1", "2", "3", "4", "5"}) AddTestItem(source, t);
    source->ExtraValues() = {4};
    source->Data().SetU8(MeasureRec::Flags, 1);
    TQVMeasure* target = tree.part->AddNewMeasure();
    // This item must be gone afterwards: Assign replaces the list and does not append to it.
    AddTestItem(target, "old");
    target->Assign(*source);
    EXPECT_EQ(Texts(target), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(source->GetItemCount(), 5);
    EXPECT_NE(target->GetItem(0), source->GetItem(0));
    EXPECT_EQ(target->ExtraValues(), (std::vector<uint16_t>{4}));
    EXPECT_EQ(target->Data().U8(MeasureRec::Flags), 1);
}

TEST(Measure, FreeItemInListKeepsTheCallersListAligned) {
    ScopedItemClass cls(TestItemType);
    MeasureTestTree tree;
    TQVMeasure* m = tree.part->AddNewMeasure();
    TQVItem* a = AddTestItem(m, "a");
    TQVItem* b = AddTestItem(m, "b");
    std::vector<TQVItem*> touched = {a, b};
    m->FreeItemInList(a, &touched);
    // The freed item's slot becomes null instead of being erased, so b stays at index 1 for a
    // caller who is looping by index.
    EXPECT_EQ(touched, (std::vector<TQVItem*>{nullptr, b}));
    EXPECT_EQ(m->GetItemCount(), 1);
}
