// Standard MIDI Files the MIDI benchmarks generate: the byte helpers and
// files of music as crowded as a reader meets it.
#pragma once

#include <cstdint>
#include <vector>

namespace qvbench {

inline void PutVarLen(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t buffer[5];
    int n = 0;
    buffer[n++] = value & 0x7F;
    while (value >>= 7) buffer[n++] = static_cast<uint8_t>(0x80 | (value & 0x7F));
    while (n > 0) out.push_back(buffer[--n]);
}

inline void Put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// Appends a track chunk of the events (the end-of-track event added).
inline void AppendTrack(std::vector<uint8_t>& file, std::vector<uint8_t> track) {
    track.insert(track.end(), {0, 0xFF, 0x2F, 0});
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    Put32(file, static_cast<uint32_t>(track.size()));
    file.insert(file.end(), track.begin(), track.end());
}

// One long measure (127/1, the longest a time signature gives) crowded with
// `notes` notes: a chord of four on every sixteenth, each chord held for two
// quarters, so that eight chords sound at once and every note is cut by the
// next onsets into tied values. 96 ticks to the quarter note.
inline std::vector<uint8_t> GenerateCrowdedMeasure(int notes) {
    std::vector<uint8_t> file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96};
    std::vector<uint8_t> track{0, 0xFF, 0x58, 4, 127, 0, 24, 8, 0, 0xC0, 0};
    struct TOff {
        uint32_t Time;
        uint8_t Key;
    };
    std::vector<TOff> offs; // pending note-offs, earliest first
    uint32_t now = 0;
    auto at = [&](uint32_t time) {
        PutVarLen(track, time - now);
        now = time;
    };
    const int chords = (notes + 3) / 4;
    for (int c = 0; c <= chords; ++c) {
        const uint32_t time = static_cast<uint32_t>(c) * 24;
        while (!offs.empty() && (offs.front().Time <= time || c == chords)) {
            at(offs.front().Time);
            track.insert(track.end(), {0x80, offs.front().Key, 0});
            offs.erase(offs.begin());
        }
        if (c == chords) break;
        const int root = 40 + (c * 5) % 36;
        for (const int k : {0, 4, 7, 12}) {
            const auto key = static_cast<uint8_t>(root + k + (c % 2));
            at(time);
            track.insert(track.end(), {0x90, key, 90});
            offs.push_back({time + 192, key});
        }
    }
    AppendTrack(file, track);
    return file;
}

// Chords as dense as a MIDI file holds them: `chords` chords one after
// another, each of every key (0 to 127) on each of `channels` channels (16:
// 2,048 notes a chord) and 96 ticks long, with no running status (4 bytes
// an event, 16 KB a chord of 2,048). The header gives 1 tick to the quarter
// note: each chord holds 96 quarters, written as whole notes tied over 24
// measures. One track (format 0).
inline std::vector<uint8_t> GenerateDenseChords(int chords, int channels = 16) {
    std::vector<uint8_t> file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 1};
    std::vector<uint8_t> track;
    for (int c = 0; c < chords; ++c) {
        for (int on = 1; on >= 0; --on) {
            for (int channel = 0; channel < channels; ++channel) {
                for (int key = 0; key < 128; ++key) {
                    // The offs of a chord come 96 ticks after its ons.
                    const bool first = channel == 0 && key == 0;
                    PutVarLen(track, !on && first ? 96 : 0);
                    track.insert(track.end(), {static_cast<uint8_t>((on ? 0x90 : 0x80) | channel),
                                               static_cast<uint8_t>(key), static_cast<uint8_t>(on ? 90 : 0)});
                }
            }
        }
    }
    AppendTrack(file, track);
    return file;
}

} // namespace qvbench
