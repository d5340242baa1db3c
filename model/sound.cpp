/*
 * Keeps an audio clip placed in a measure column and readies it for playing. The bytes are either
 * the item's own or those of an entry in the score's sound list, chosen by the sound number.
 * PrepareOutput picks the source, decodes it into an input and connects that to a new output;
 * GetDuration does this when no output exists yet. The volume lives in the item's record and is
 * copied to the output.
 */
#include "model/sound.h"

#include "model/block.h"
#include "model/column.h"
#include "model/elementfields.h"
#include "model/score.h"

namespace qv {

TQVSound::TQVSound(TQVObject* owner) : TQVItem(owner) {
    FItemType = itSound;
    SetDataSize(SoundItemRec::Size);
    FData.SetI16(SoundItemRec::SoundNumber, -1);
    FData.SetU8(SoundItemRec::Volume, 100);
}

TQVSound::~TQVSound() = default;

void TQVSound::Assign(const TQVObject& source) {
    const auto* other = dynamic_cast<const TQVSound*>(&source);
    if (!other) {
        TQVItem::Assign(source);
        return;
    }
    SetType(other->ItemType());
    FData = other->FData;
    if (other->FClip) FClip = *other->FClip;
    Recorded = other->Recorded;
}

void TQVSound::SetVolume(uint8_t percent) {
    if (percent > 100) percent = 100;
    if (percent == Volume()) return;
    FData.SetU8(SoundItemRec::Volume, percent);
    // 50 percent gives 50 * 10000 / 100 - 10000 = -5000, that is -50 dB.
    if (FOutput) FOutput->Volume = VolumeToHundredthsDb(percent);
}

void TQVSound::LoadData(TQVStream& stream) {
    stream.SetPosition(0);
    const int64_t size = stream.BytesLeft();
    stream.CheckAvailable(static_cast<uint64_t>(size));
    FClip = stream.ReadBytes(static_cast<size_t>(size));
}

void TQVSound::PrepareOutput() {
    TQVScore* score = ItemScore(this);
    uint8_t kind = SoundKind();
    const std::vector<uint8_t>* clip = Clip();
    const int number = SoundNumber();
    // A number inside the list replaces the own clip, even when that entry holds no data; -1 or a
    // number past the end keeps the own clip and kind.
    if (score && number >= 0 && number < static_cast<int>(score->Sounds().size())) {
        const TQVSoundEntry& entry = score->Sounds()[static_cast<size_t>(number)];
        clip = entry.Data ? entry.Data->Clip() : nullptr;
        kind = entry.Data ? entry.Data->Format() : 0;
    }
    if (!clip) return;
    // The old output goes first, so none is left pointing at an input that is reset or replaced
    // below.
    FOutput = std::make_unique<TQVSoundItemOutput>();
    FOutput->Volume = VolumeToHundredthsDb(Volume());
    FOutput->Device = score ? score->SoundOutput : 0;
    if (kind > 2) {
        // An unknown kind gets no decoder: the item stays silent.
        FInput.reset();
        return;
    }
    if (!FInput || FInput->Kind() != kind) FInput = std::make_unique<TQVSoundInput>(kind);
    FInput->SetSource(*clip);
    FOutput->Input = FInput.get();
}

double TQVSound::GetDuration() {
    if (!FOutput) PrepareOutput();
    return FInput ? FInput->TotalTime() : 0;
}

void TQVSound::LoadFromStream(TQVStream& stream) {
    ReadBlock(stream, [&](TQVBlockReader& block) {
        if (block.Has(1)) ReadRecordSection(stream, FData);
        if (block.Has(2)) {
            const int64_t length = stream.ReadI64();
            if (length > 0) {
                // Checked against the bytes left before anything is allocated.
                stream.CheckAvailable(static_cast<uint64_t>(length));
                FClip = stream.ReadBytes(static_cast<size_t>(length));
            }
        }
    });
    if (Volume() == 0) FData.SetU8(SoundItemRec::Volume, 100);
}

void TQVSound::SaveToStream(TQVStream& stream) const {
    TQVBlockWriter block(stream, 2);
    WriteRecordSection(stream, FData);
    // An item that refers to the list stores length 0 even if it still holds bytes of its own.
    const bool own = FClip && SoundNumber() < 0;
    stream.WriteI64(own ? static_cast<int64_t>(FClip->size()) : 0);
    if (own && !FClip->empty()) stream.WriteBuffer(FClip->data(), FClip->size());
    block.Finish();
}

} // namespace qv
