// The placement values of the symbols the placement and hiding commands
// move, whatever their class: offsets and display flags by view style, the
// size percent, and sets of item types.
#pragma once

#include "model/types.h"

#include <cstdint>
#include <initializer_list>

namespace qv {

class TQVItem;

// One type byte or a range of them.
struct TTypeRange {
    uint8_t From;
    uint8_t To;
    constexpr TTypeRange(int type) : From(static_cast<uint8_t>(type)), To(static_cast<uint8_t>(type)) {}
    constexpr TTypeRange(int from, int to) : From(static_cast<uint8_t>(from)), To(static_cast<uint8_t>(to)) {}
};

inline bool TypeIn(uint8_t type, std::initializer_list<TTypeRange> ranges) {
    for (const TTypeRange& r : ranges)
        if (type >= r.From && type <= r.To) return true;
    return false;
}

// Whether the item keeps offsets of its own: marks, rests, chord symbols,
// lyrics, chord diagrams, bends and the start point of slurs and ties.
bool HasSymbolOffsets(const TQVItem& item);
// The item's offsets for a view style (0 for an item without them); the
// setters keep the value within 16 bits and do nothing for other items.
int SymbolOffsetX(const TQVItem& item, TQVViewStyle style);
int SymbolOffsetY(const TQVItem& item, TQVViewStyle style);
void SetSymbolOffsetX(TQVItem& item, TQVViewStyle style, int value);
void SetSymbolOffsetY(TQVItem& item, TQVViewStyle style, int value);

// The display flag byte for a view style of marks, rests, notes, slurs and
// ties, chord symbols, lyrics, chord diagrams and bends; false for others.
bool HasViewFlags(const TQVItem& item);
uint8_t SymbolViewFlags(const TQVItem& item, TQVViewStyle style);
void SetSymbolViewFlags(TQVItem& item, TQVViewStyle style, uint8_t value);

// The score-view size percent byte of an item that keeps one (0 reads as
// 100); 100 for others.
int SymbolSizePercent(const TQVItem& item);

// A 16-bit signed value kept within its range.
int16_t ClampI16(int value);

} // namespace qv
