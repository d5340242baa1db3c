// Writes the device test's MIDI file: one track, a piano (program 0) playing
// the C major scale up one octave in eighth notes at 120 quarters a minute.
// Usage: maketestmidi OUTPUT
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutDelta(std::vector<uint8_t>& out, uint32_t delta) {
    uint8_t bytes[4];
    int count = 0;
    do {
        bytes[count++] = static_cast<uint8_t>(delta & 0x7F);
        delta >>= 7;
    } while (delta);
    while (count > 1) out.push_back(bytes[--count] | 0x80);
    out.push_back(bytes[0]);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: maketestmidi OUTPUT\n");
        return 2;
    }
    constexpr uint16_t division = 128; // ticks per quarter note
    std::vector<uint8_t> track;
    // Tempo 500000 us a quarter (120 a minute), then the piano program.
    track.insert(track.end(), {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
    track.insert(track.end(), {0x00, 0xC0, 0x00});
    const uint8_t scale[] = {60, 62, 64, 65, 67, 69, 71, 72};
    for (uint8_t key : scale) {
        track.insert(track.end(), {0x00, 0x90, key, 0x64});
        PutDelta(track, division / 2);
        track.insert(track.end(), {0x80, key, 0x40});
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});

    std::vector<uint8_t> file = {'M', 'T', 'h', 'd'};
    Put32(file, 6);
    file.insert(file.end(), {0x00, 0x00, 0x00, 0x01, static_cast<uint8_t>(division >> 8),
                             static_cast<uint8_t>(division & 0xFF)});
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    Put32(file, static_cast<uint32_t>(track.size()));
    file.insert(file.end(), track.begin(), track.end());

    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "maketestmidi: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
