/*
 * Stores one clip of the score's sound list as a small format record plus the raw file bytes,
 * filled from a whole file or a score stream and written back unchanged.
 */
#include "model/sounddata.h"

#include "model/block.h"

namespace qv {

void TQVSoundData::Assign(const TQVSoundData& source) {
    FData = source.FData;
    FData.Resize(SoundRec::Size);
    if (source.FClip) FClip = source.FClip;
}

void TQVSoundData::LoadFromFile(TQVStream& file) {
    file.SetPosition(0);
    const int64_t size = file.Size();
    file.CheckAvailable(static_cast<uint64_t>(size));
    FClip = file.ReadBytes(static_cast<size_t>(size));
}

void TQVSoundData::SaveToStream(TQVStream& stream) const {
    TQVBlockWriter block(stream, 2);
    WriteRecordSection(stream, FData);
    // An absent clip and an empty one both store length 0, which the reader takes as no clip.
    stream.WriteU64(FClip ? FClip->size() : 0);
    if (FClip) stream.WriteBytes(*FClip);
    block.Finish();
}

void TQVSoundData::LoadFromStream(TQVStream& stream) {
    ReadBlock(stream, [&](TQVBlockReader& block) {
        if (block.Has(1)) ReadRecordSection(stream, FData);
        if (!block.Has(2)) return;
        const uint64_t size = stream.ReadU64();
        if (size == 0) return;
        stream.CheckAvailable(size);
        FClip = stream.ReadBytes(static_cast<size_t>(size));
    });
}

} // namespace qv
