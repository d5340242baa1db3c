// A small element class for the model tests: an 8-byte record, a child item
// list and a text, stored in three sections like the real element classes.
// A text of "THROW" makes its reader fail inside the block.
#pragma once

#include "model/block.h"
#include "model/item.h"
#include "model/routines.h"
#include "platform/base/exception.h"

namespace qvtest {

using namespace qv;

constexpr uint8_t TestItemType = 10;  // no element class uses it
constexpr uint8_t TestOwnerType = 11; // a test item that holds children

// Offsets in the test item's record: the first and the last byte have
// defaults of their own, the byte between is free for a test to set.
namespace TestRec {
constexpr size_t Size = 8;
constexpr size_t First = 0; // default 0xAA
constexpr size_t Tag = 1;
constexpr size_t Last = 7; // default 0x77
} // namespace TestRec

class TTestItem : public TQVItem, public TQVItemOwner {
public:
    explicit TTestItem(TQVObject* owner, uint16_t dataSize = TestRec::Size) : TQVItem(owner) {
        SetDataSize(dataSize);
        FData.SetU8(TestRec::First, 0xAA);
        FData.SetU8(TestRec::Last, 0x77);
    }
    ~TTestItem() override { FChildren.Clear(); }
    const char* ClassName() const override { return "TTestItem"; }

    void Assign(const TQVObject& source) override {
        TQVItem::Assign(source);
        const auto& other = dynamic_cast<const TTestItem&>(source);
        FData = other.FData;
        Text = other.Text;
        FChildren.Clear();
        for (const TQVItem* child : other.FChildren) {
            TQVItem* copy = CreateItem(child->ItemType(), this);
            if (copy) copy->Assign(*child);
        }
    }

    void LoadFromStream(TQVStream& stream) override {
        ReadBlock(stream, [&](TQVBlockReader& block) {
            if (block.Has(1)) ReadRecordSection(stream, FData);
            if (block.Has(2)) ReadChildItems(stream, this, StreamVersion());
            if (block.Has(3)) {
                ReadScoreString(stream, Text);
                if (Text == "THROW") throw EQVError("test failure inside a block");
            }
        });
    }

    void SaveToStream(TQVStream& stream) const override {
        TQVBlockWriter block(stream, 3);
        WriteRecordSection(stream, FData);
        WriteChildItems(stream, &FChildren);
        WriteScoreString(stream, Text);
        block.Finish();
    }

    bool ItemListLocked() const override { return Lock; }
    void AttachItem(TQVItem* item) override { FChildren.Add(item); }
    void DetachItem(TQVItem* item) override { FChildren.Remove(item); }
    int IndexOfOwnedItem(const TQVItem* item) const override { return FChildren.IndexOf(item); }

    const TQVItemList& Children() const { return FChildren; }
    std::string Text;
    bool Lock = false;

private:
    TQVItemList FChildren;
};

// Registers the test class for the given type bytes while in scope and puts
// back whatever was registered before.
class ScopedItemClass {
public:
    explicit ScopedItemClass(uint8_t type, uint16_t dataSize = TestRec::Size)
        : FType(type), FPrevious(ItemClassCreator(type)) {
        RegisterItemClass({type}, [dataSize](TQVObject* owner) { return new TTestItem(owner, dataSize); });
    }
    ~ScopedItemClass() {
        if (FPrevious) RegisterItemClass({FType}, FPrevious);
        else UnregisterItemClass({FType});
    }

private:
    uint8_t FType;
    TQVItemCreator FPrevious;
};

} // namespace qvtest
