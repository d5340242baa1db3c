// The layout record of one measure column, as far as the score model reads
// it: the column's length and the entries it plays. The layout engine fills
// these records; nothing in them is stored.
#pragma once

#include <cstdint>
#include <vector>

namespace qv {

class TQVItem;

// A note or event to sound in a column.
struct TQVPlayEntry {
    TQVItem* Item = nullptr;
    uint16_t PartIndex = 0;
    uint16_t Tick = 0;
    uint16_t Duration = 0; // 0 for events without length
    uint8_t StartVelocity = 64;
    uint8_t EndVelocity = 64;
    uint8_t Value = 0;
    uint8_t Skip = 0; // set for entries that carry no dynamics
};

struct TQVColumnLayout {
    uint16_t Index = 0;
    uint32_t StartTick = 0;
    uint16_t TimeSignature = 0;
    uint16_t Length = 0; // ticks, at least 1 once laid out
    uint16_t PlayEntryCount = 0;
    std::vector<TQVPlayEntry> PlayEntries;
};

} // namespace qv
