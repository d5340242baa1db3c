/*
 * Copies, fills and streams one term entry, a 12-byte record and its data text saved together as a
 * two-section block.
 */
#include "model/termdata.h"

#include "model/block.h"
#include "model/routines.h"

namespace qv {

void TQVTermData::Assign(const TQVTermData& source) {
    FData = source.FData;
    // Keeps the fixed offsets valid whatever length the source's record has.
    FData.Resize(TermRec::Size);
    Text = source.Text;
}

void TQVTermData::SetValues(int32_t code, int32_t value1, int32_t value2) {
    FData.SetI32(TermRec::Code, code);
    FData.SetI32(TermRec::Value1, value1);
    FData.SetI32(TermRec::Value2, value2);
}

void TQVTermData::SaveToStream(TQVStream& stream) const {
    TQVBlockWriter block(stream, 2);
    WriteRecordSection(stream, FData);
    WriteScoreString(stream, Text);
    block.Finish();
}

void TQVTermData::LoadFromStream(TQVStream& stream) {
    ReadBlock(stream, [&](TQVBlockReader& block) {
        // A section the block lacks leaves its member as it was.
        if (block.Has(1)) ReadRecordSection(stream, FData);
        if (block.Has(2)) ReadScoreString(stream, Text);
    });
}

} // namespace qv
