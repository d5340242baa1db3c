// The notes clip (the bytes behind the "QVNotes" clipboard format) read into
// detached items. Nothing of a score is touched: a paste reads the whole
// clip first and changes the score only once the clip has proved whole.
//
// Layout (little-endian): u32 common voice number, u16 block count, the
// blocks (i32 tick offset, u16 item count, the item records), u16 object
// count, u16 object page, the object records. An item record is the item's
// type byte and its own block (u32 length of the rest, then the rest).
#pragma once

#include "model/item.h"
#include "platform/base/streams.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qv {

// The measure items of one copied measure, with the ticks from the clip's
// start to that measure's start.
struct TQVNotesClipBlock {
    int32_t TickOffset = 0;
    std::vector<std::unique_ptr<TQVItem>> Items;
};

struct TQVNotesClip {
    uint32_t CommonVoice = 0;
    std::vector<TQVNotesClipBlock> Blocks;
    uint16_t ObjectPage = 0;
    std::vector<std::unique_ptr<TQVItem>> Objects;
    // The bytes the clip took from its start.
    int64_t Size = 0;
};

// The tick offsets a clip may hold: a copy starts at most a measure's
// length (a 16-bit tick) into its first measure and spans fewer ticks than
// this.
constexpr int32_t NotesClipMinTickOffset = -65535;
constexpr int32_t NotesClipMaxTickOffset = 1 << 30;

// Reads a clip from the stream's position; on success the position is just
// past the clip (bytes after it are left unread). Items of a type no class
// is registered for are skipped by their length. A clip that ends early,
// holds a count or an item length that runs past its end, or a tick offset
// out of range raises EQVError and leaves no item behind.
TQVNotesClip ReadNotesClip(TQVStream& stream);
TQVNotesClip ReadNotesClip(const uint8_t* data, size_t size);

} // namespace qv
