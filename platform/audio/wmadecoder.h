// Windows Media Audio clips decoded with FFmpeg's libraries (the ASF reader
// and the WMA decoders, nothing else), for the clips libsndfile cannot read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

struct TQVDecodedAudio {
    int SampleRate = 0;
    int Channels = 0;
    // Interleaved, -1..1.
    std::vector<float> Samples;
};

// The bytes begin as an ASF file does.
bool LooksLikeWma(const uint8_t* data, size_t size);
// Decodes a whole ASF file image with a WMA stream, at most maxSamples
// values; false with the reason in `error` for anything it cannot decode.
bool DecodeWma(const uint8_t* data, size_t size, int64_t maxSamples, TQVDecodedAudio& out, std::string& error);

} // namespace qv
