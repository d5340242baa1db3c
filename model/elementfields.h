// Helpers shared by the element classes: view-dependent record fields (a
// score copy and a part-view copy), typed property values, the score an item
// belongs to and the "on every page" setting of free objects.
#pragma once

#include "model/item.h"
#include "model/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TQVScore;

// Offset of the copy a reader of the view style takes: the part-view copy for
// vsPart and vsVoice, the score copy otherwise.
inline size_t ViewOffset(TQVViewStyle style, size_t scoreOffset, size_t partOffset) {
    return IsPartViewStyle(style) ? partOffset : scoreOffset;
}

int16_t GetViewI16(const TQVRecord& data, TQVViewStyle style, size_t scoreOffset, size_t partOffset);
// vsAll writes both copies, vsPart and vsVoice the part-view copy, every
// other style the score copy.
void SetViewI16(TQVRecord& data, TQVViewStyle style, size_t scoreOffset, size_t partOffset, int16_t value);
uint8_t GetViewU8(const TQVRecord& data, TQVViewStyle style, size_t scoreOffset, size_t partOffset);
void SetViewU8(TQVRecord& data, TQVViewStyle style, size_t scoreOffset, size_t partOffset, uint8_t value);
// Sets or clears one bit in the copies a writer of the style writes.
void SetViewBit(TQVRecord& data, TQVViewStyle style, size_t scoreOffset, size_t partOffset, int bit, bool on);

// Replaces the bits of mask (shifted to their place) in a byte field.
inline void SetBits(TQVRecord& data, size_t offset, uint8_t mask, int shift, uint32_t value) {
    const uint8_t m = static_cast<uint8_t>(mask << shift);
    data.SetU8(offset, static_cast<uint8_t>((data.U8(offset) & ~m) | ((value << shift) & m)));
}
inline uint8_t GetBits(const TQVRecord& data, size_t offset, uint8_t mask, int shift) {
    return static_cast<uint8_t>((data.U8(offset) >> shift) & mask);
}

// The score that holds an item: through measures, columns, parts, pieces,
// the items an item is attached to, or the score itself; nil when none.
TQVScore* ItemScore(const TQVObject* object);

// Property 121 of the free objects. Setting true stores page 0; false stores
// the active view's page + 1 when the owner is the score or a part of a
// score; for any other owner the page stays.
void SetOnEveryPage(TQVItem& item, size_t pageOffset, bool onEveryPage);

// Appends the ids, leaving out those after the bar (the first
// listedWhileTemplate) for a style template element (run-time flag bit 3).
void AddPropertyIds(const TQVItem& item, std::vector<int>& list, std::initializer_list<int> ids,
                    size_t listedWhileTemplate);
inline bool IsStyleTemplate(const TQVItem& item) { return (item.FRunFlags & 0x08) != 0; }

// The stored single-precision size with its rounded byte for older readers.
void SetSingleWithByte(TQVRecord& data, size_t singleOffset, size_t byteOffset, float value);

} // namespace qv
