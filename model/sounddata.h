// One audio clip of the score's sound list (the bytes of a WAV, MP3 or WMA
// file), kept by name; sound items refer to it.
#pragma once

#include "model/object.h"
#include "model/record.h"
#include "platform/base/streams.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {

namespace SoundRec {
constexpr size_t Size = 4;
constexpr size_t Format = 0; // 0 WAV, 1 MP3 or WMA
} // namespace SoundRec

class TQVSoundData : public TQVObject {
public:
    TQVSoundData() = default;
    const char* ClassName() const override { return "TQVSoundData"; }

    void Assign(const TQVSoundData& source);

    TQVRecord& Data() { return FData; }
    const TQVRecord& Data() const { return FData; }
    uint8_t Format() const { return FData.U8(SoundRec::Format); }
    void SetFormat(uint8_t format) { FData.SetU8(SoundRec::Format, format); }

    // The clip's bytes; absent until loaded.
    bool HasClip() const { return FClip.has_value(); }
    const std::vector<uint8_t>* Clip() const { return FClip ? &*FClip : nullptr; }
    // Copies the whole of an open file stream into the clip.
    void LoadFromFile(TQVStream& file);

    void SaveToStream(TQVStream& stream) const;
    void LoadFromStream(TQVStream& stream);

private:
    TQVRecord FData{SoundRec::Size};
    std::optional<std::vector<uint8_t>> FClip;
};

struct TQVSoundEntry {
    std::string Name;
    std::unique_ptr<TQVSoundData> Data;
};
using TQVSoundList = std::vector<TQVSoundEntry>;

} // namespace qv
