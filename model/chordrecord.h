// The chord as the chord items store it and the display tokens of its name.
//
// A chord record is two length bytes b0 and b1 followed by b0 + b1 token
// bytes (root, chord items, bass); b0 = 0 stands for no chord. The chord
// items only store, copy and pass it on; the chords subsystem gives the
// tokens their meaning and builds the name's tokens from them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qv {

using TQVChordRecord = std::vector<uint8_t>;

// The length a record announces: b0 + b1 + 2 (0 for fewer than two bytes).
inline size_t ChordRecordSize(std::span<const uint8_t> record) {
    return record.size() < 2 ? 0 : static_cast<size_t>(record[0]) + record[1] + 2;
}

// One display token (segment) of a chord name. The first five fields are its
// format bytes, stored with its text; the placement fields are filled by the
// layout and never stored.
struct TQVChordToken {
    uint8_t Size = 0;   // point size; 0 = the chord's own size
    uint8_t Style = 0;  // font style bits added to the chord's own
    uint8_t Anchor = 0; // index of the token this one starts after
    int16_t Level = 0;  // vertical steps from the root's line, positive lower
    std::string Text;
    int16_t XStart = 0, Y = 0, XEnd = 0;

    // The five stored format bytes: size, style, anchor, level (low byte first).
    void GetFormat(uint8_t bytes[5]) const {
        bytes[0] = Size;
        bytes[1] = Style;
        bytes[2] = Anchor;
        bytes[3] = static_cast<uint8_t>(Level);
        bytes[4] = static_cast<uint8_t>(static_cast<uint16_t>(Level) >> 8);
    }
    void SetFormat(const uint8_t bytes[5]) {
        Size = bytes[0];
        Style = bytes[1];
        Anchor = bytes[2];
        Level = static_cast<int16_t>(bytes[3] | (bytes[4] << 8));
    }
};
using TQVChordTokenList = std::vector<TQVChordToken>;

} // namespace qv
