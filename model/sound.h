// An audio clip at a time position of a measure column (221): the item's own
// copy of a WAV or MP3 file, or an entry of the score's sound list.
#pragma once

#include "model/pluginwrappers.h"
#include "model/item.h"
#include "platform/audio/audioclip.h"

#include <memory>
#include <optional>
#include <vector>

namespace qv {

namespace SoundItemRec {
constexpr size_t Size = 8;
constexpr size_t SoundKind = 0;   // 0 WAV, 1 MP3, 2 another decodable file
constexpr size_t Position = 2;    // i16 ticks
constexpr size_t SoundNumber = 4; // i16 index in the score's sound list; -1 the own clip
constexpr size_t Volume = 7;      // percent 0..100
} // namespace SoundItemRec

// The decoded clip a sound item plays from.
class TQVSoundInput {
public:
    explicit TQVSoundInput(uint8_t kind) : FKind(kind) {}
    uint8_t Kind() const { return FKind; }
    // Decodes the clip; a clip the decoder cannot read is kept silent.
    void SetSource(const std::vector<uint8_t>& clip) { FClip.Decode(clip); }
    const TQVAudioClip& Clip() const { return FClip; }
    bool Playable() const { return FClip.Playable(); }
    // Total time in seconds; 0 when not playable.
    double TotalTime() const { return FClip.Duration(); }

private:
    uint8_t FKind;
    TQVAudioClip FClip;
};

// What the sound card gets: the volume in hundredths of a decibel and the
// output device. Playback opens the device and plays the input connected here.
struct TQVSoundItemOutput {
    int Volume = 0;
    int Device = 0;
    TQVSoundInput* Input = nullptr;
};

class TQVSound : public TQVItem {
public:
    explicit TQVSound(TQVObject* owner);
    ~TQVSound() override;
    const char* ClassName() const override { return "TQVSound"; }

    void Assign(const TQVObject& source) override;

    uint8_t SoundKind() const { return FData.U8(SoundItemRec::SoundKind); }
    int16_t SoundNumber() const { return FData.I16(SoundItemRec::SoundNumber); }
    uint8_t Volume() const { return FData.U8(SoundItemRec::Volume); }
    // Above 100 becomes 100; a change goes to the output when there is one.
    void SetVolume(uint8_t percent);
    // The output volume of a percentage: 0 for 100 %, -10000 for 0 %.
    static int VolumeToHundredthsDb(uint8_t percent) { return percent * 10000 / 100 - 10000; }

    // The own clip: absent until loaded.
    // Run-time: the clip was recorded from the sound input (1) rather than
    // read from a file (0); not stored.
    uint8_t Recorded = 0;

    bool HasClip() const { return FClip.has_value(); }
    const std::vector<uint8_t>* Clip() const { return FClip ? &*FClip : nullptr; }
    // Copies the whole stream, from its first byte, into the own clip.
    void LoadData(TQVStream& stream);

    // Chooses the clip (the score's entry or the own one), makes a new output
    // with the volume and the score's output device, decodes the clip into
    // the input and connects it. Without a clip nothing happens.
    void PrepareOutput();
    // The clip's length in seconds; 0 without input or for a clip that
    // cannot be decoded.
    double GetDuration();
    // Whether the prepared clip can be played.
    bool Playable() const { return FInput && FInput->Playable(); }
    const TQVSoundItemOutput* Output() const { return FOutput.get(); }
    const TQVSoundInput* Input() const { return FInput.get(); }

    void LoadFromStream(TQVStream& stream) override;
    void SaveToStream(TQVStream& stream) const override;

private:
    std::optional<std::vector<uint8_t>> FClip;
    std::unique_ptr<TQVSoundInput> FInput;
    std::unique_ptr<TQVSoundItemOutput> FOutput;

    // Plug-in interface
public:
    void* GetPluginInterface() override { return FPluginWrapper.Interface(); }
    TIQVSound& PluginWrapper() { return FPluginWrapper; }

private:
    TIQVSound FPluginWrapper{this};
};

} // namespace qv
