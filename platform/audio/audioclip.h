// Audio clips decoded from memory: the bytes of a WAV or MP3 file (or any
// other format libsndfile knows, or a WMA file through FFmpeg) turned into
// interleaved samples, with the clip's length. Data the decoder cannot read gives a clip that is not
// playable; nothing is ever thrown for bad audio data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TQVAudioClip {
public:
    TQVAudioClip() = default;

    // Decodes a whole file image. Returns Playable().
    bool Decode(const uint8_t* data, size_t size);
    bool Decode(const std::vector<uint8_t>& bytes) { return Decode(bytes.data(), bytes.size()); }
    void Clear();

    bool Playable() const { return FPlayable; }
    int SampleRate() const { return FSampleRate; }
    int Channels() const { return FChannels; }
    int64_t Frames() const { return FFrames; }
    // Length in seconds; 0 for a clip that is not playable.
    double Duration() const;
    // Interleaved samples in -1..1, Frames() x Channels() values.
    const std::vector<float>& Samples() const { return FSamples; }
    // Why the last Decode failed (the decoder's message); empty when it did not.
    const std::string& Error() const { return FError; }

private:
    bool FPlayable = false;
    int FSampleRate = 0;
    int FChannels = 0;
    int64_t FFrames = 0;
    std::vector<float> FSamples;
    std::string FError;
};

} // namespace qv
