// What the mark and key-signature insertions share: the cursor's voice as a
// placement key, the cursor's measure made when missing (with its undo
// entries), and the page an edit at the cursor lays out again from.
#pragma once

#include "model/types.h"

#include <cstdint>

namespace qv {

class TQVEditFrame;
class TQVItem;
class TQVMeasure;
class TQVPart;
class TQVScore;
class TQVScoreView;

namespace MarkInsertion {

// Part, voice identifier, staff and voice index of the cursor's voice.
TQVVoiceRef CursorKey(TQVScore& score, const TQVScoreView& view, const TQVPart& part);
// The staff-and-voice byte of a key.
inline uint8_t VoiceByte(const TQVVoiceRef& key) {
    return static_cast<uint8_t>((key.StaffIndex << 4) | (key.VoiceIndex & 15));
}
// The measure of a column of the cursor's part (the cursor's for -1); the
// measures appended to reach it go into the frame's undo step as inserted
// (undo takes them away whole, and the frame writes no snapshot of them).
// Nil without a piece or part at the cursor; an error for a column too far
// past the part's measures.
TQVMeasure* EnsureCursorMeasure(TQVEditFrame& frame, int column = -1);
// The cursor's measure as EnsureCursorMeasure makes it, saved into the step
// at once (for the operations that change it whatever follows).
TQVMeasure* EnsureSavedCursorMeasure(TQVEditFrame& frame);

// The key code of the sharps (1..7) or flats (11..17) a free key's entries
// add up to (a double accidental counts two); 0 when they cancel out or
// without a key mark.
int FreeKeyCode(const TQVItem* keyMark);

} // namespace MarkInsertion

} // namespace qv
