// A small WAV file for the sound tests: silence as 8-bit mono PCM at
// 8000 Hz, whole seconds long.
#pragma once

#include <cstdint>
#include <vector>

namespace qvtest {

inline std::vector<uint8_t> WavBytes(int seconds) {
    const uint32_t rate = 8000;
    const uint32_t data = rate * static_cast<uint32_t>(seconds);
    std::vector<uint8_t> bytes;
    auto put = [&](uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    auto tag = [&](const char* text) { bytes.insert(bytes.end(), text, text + 4); };
    tag("RIFF");
    put(36 + data, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);   // format block size
    put(1, 2);    // PCM
    put(1, 2);    // mono
    put(rate, 4); // frames a second
    put(rate, 4); // bytes a second
    put(1, 2);    // block align
    put(8, 2);    // bits
    tag("data");
    put(data, 4);
    bytes.insert(bytes.end(), data, 128);
    return bytes;
}

} // namespace qvtest
