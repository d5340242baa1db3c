/*
 * Holds the items, record, space-before array and movement title of one column of a piece, and
 * copies, saves and loads them. A column registers with its piece when constructed and leaves it
 * when destroyed. Items made with the column as owner join its list by themselves, so copying and
 * loading just create them. Setting FListLock keeps new items out of the list.
 */
#include "model/column.h"

#include "model/block.h"
#include "model/movement.h"
#include "model/routines.h"
#include "platform/base/exception.h"

#include <memory>

namespace qv {

namespace {
constexpr uint16_t MaxColumnItems = 10000;
// The block holds the record, the items, the space-before array and the
// movement title; readers that know fewer sections skip the title.
constexpr uint16_t ColumnSections = 4;
} // namespace

TQVColumn::TQVColumn(TQVPiece* piece) : TQVItem(piece, NoOwnerList{}), FPiece(piece) {
    if (!piece) throw EQVError("Is not owner of the Piece");
    SetDataSize(ColumnRec::Size);
    piece->AddColumn(this);
}

TQVColumn::~TQVColumn() {
    FItems.Clear();
    if (FPiece) FPiece->RemoveColumn(this);
}

TQVScore* TQVColumn::Score() const { return FPiece ? FPiece->Score() : nullptr; }

void TQVColumn::Assign(const TQVObject& source) {
    const auto* other = dynamic_cast<const TQVColumn*>(&source);
    if (!other) {
        TQVItem::Assign(source);
        return;
    }
    FItems.Clear();
    FData = other->FData;
    // Restores the fixed size, whatever length the source's record had.
    FData.Resize(ColumnRec::Size);
    FSpaceBefore = other->FSpaceBefore;
    for (const TQVItem* src : other->FItems) {
        // CreateItem may return null for a type, which is then left out of the copy.
        if (TQVItem* copy = CreateItem(src->ItemType(), this)) copy->Assign(*src);
    }
}

void TQVColumn::AddItem(TQVItem* item) {
    if (!FListLock) FItems.Add(item);
}

void TQVColumn::InsertItem(int index, TQVItem* item) {
    if (!FListLock) FItems.Insert(index, item);
}

void TQVColumn::RemoveItem(TQVItem* item) { FItems.Remove(item); }

void TQVColumn::DeleteMultiRests() {
    // Goes backwards so that an item leaving the list on deletion does not shift those still to be
    // visited.
    for (int i = FItems.Count() - 1; i >= 0; --i) {
        TQVItem* item = FItems[i];
        if (item->ItemType() == itMultiRest) delete item;
    }
}

void TQVColumn::SaveToStream(TQVStream& stream) const {
    TQVBlockWriter block(stream, ColumnSections);
    WriteRecordSection(stream, FData);
    WriteChildItems(stream, &FItems);
    FSpaceBefore.Write(stream);
    WriteWideStreamString(stream, FMovementTitle);
    block.Finish();
}

void TQVColumn::ReadSections(TQVStream& stream, TQVBlockReader& block) {
    if (block.Has(1)) ReadRecordSection(stream, FData);
    if (block.Has(2)) {
        const uint16_t count = stream.ReadU16();
        if (count > MaxColumnItems) throw EQVError("Error reading column items");
        stream.CheckAvailable(count, 5);
        for (uint16_t i = 0; i < count; ++i) {
            const uint8_t type = stream.ReadU8();
            TQVItem* item = CreateItem(type, this);
            if (!item) {
                // Passing over the unknown item's block leaves the stream at the next item's type
                // byte.
                SkipBlock(stream);
                continue;
            }
            // An item the owner list did not take, as under FListLock, is still loaded to consume
            // its bytes and then freed, even if loading throws.
            std::unique_ptr<TQVItem> orphan(item->InOwnerList() ? nullptr : item);
            item->SetStreamVersion(StreamVersion());
            item->LoadFromStream(stream);
        }
    }
    if (block.Has(3)) FSpaceBefore.Read(stream);
    if (block.Has(4)) ReadWideStreamString(stream, FMovementTitle);
}

void TQVColumn::LoadFromStream(TQVStream& stream) {
    // The piece's load version must be set first, because ReadSections passes it on to each item
    // it creates.
    if (FPiece) SetStreamVersion(static_cast<uint16_t>(FPiece->LoadVersion()));
    ReadBlock(stream, [&](TQVBlockReader& block) { ReadSections(stream, block); });
}

} // namespace qv
