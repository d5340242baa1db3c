// What each mark type carries: the sections of its item block and the
// property ids it offers.
#pragma once

#include <cstdint>
#include <vector>

namespace qv {

// The property ids a mark type offers before the common 10, 6 and 11; with
// reduced set, the short list offered while the mark's run-time flag bit 3
// is set. A dynamic (110) offers the hairpin list for value bytes 50 and 51.
const std::vector<int>& MarkTypePropertyIds(uint8_t type, uint8_t value, bool reduced);

// Sections of the mark block that depend on the type.
bool MarkHasSlotArray(uint8_t type);       // section 2: tuplets
bool MarkHasSecondTextFirst(uint8_t type); // section 2: voltas
bool MarkHasEarlyText(uint8_t type);       // section 3
bool MarkHasLineStyleCopy(uint8_t type);   // section 4
bool MarkHasExtraBlock(uint8_t type);      // section 6: key and time signatures
bool MarkHasLateText(uint8_t type);        // section 7

// The slot lengths of a tuplet of Count notes of Duration with the given
// base (0: the tuplet table's): the scaled total Duration x base split so
// that slot i ends at (i + 1) x total / Count, rounded down.
std::vector<uint16_t> TupletSlots(int count, int duration, int base);

} // namespace qv
