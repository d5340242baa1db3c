/*
 * Saves and restores a symbol as two sections, the record and then the items. A section absent
 * from the stream leaves that part of the symbol as it was.
 */
#include "model/usersymbol.h"

#include "model/block.h"

namespace qv {

TQVUserSymbol::TQVUserSymbol() = default;

TQVUserSymbol::~TQVUserSymbol() { FItems.Clear(); }

void TQVUserSymbol::AddItemCopies(const std::vector<const TQVItem*>& items) {
    for (const TQVItem* source : items) {
        // Null pointers are skipped, so the list can grow by fewer items than were passed.
        if (!source) continue;
        // The copy appends itself to the symbol's list.
        if (TQVItem* copy = CreateItem(source->ItemType(), this)) copy->Assign(*source);
    }
}

void TQVUserSymbol::SaveToStream(TQVStream& stream) const {
    TQVBlockWriter block(stream, 2);
    WriteRecordSection(stream, FData);
    WriteChildItems(stream, &FItems);
    block.Finish();
}

void TQVUserSymbol::LoadFromStream(TQVStream& stream, uint16_t streamVersion) {
    ReadBlock(stream, [&](TQVBlockReader& block) {
        if (block.Has(1)) ReadRecordSection(stream, FData);
        if (block.Has(2)) ReadChildItems(stream, this, streamVersion);
    });
}

} // namespace qv
