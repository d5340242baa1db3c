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
// measures appended to reach it go into the frame's undo step as inserted,
// and FirstMade becomes the index of the first of them (the part's measure
// count when none was made). Nil without a piece or part at the cursor.
TQVMeasure* EnsureCursorMeasure(TQVEditFrame& frame, int column, int& firstMade);
// Saves a measure of the cursor's part before its change, unless the step
// made it (from FirstMade on): undo takes those away whole.
void SaveMeasure(TQVEditFrame& frame, TQVMeasure* measure, int firstMade);

// The key code of the sharps (1..7) or flats (11..17) a free key's entries
// add up to (a double accidental counts two); 0 when they cancel out or
// without a key mark.
int FreeKeyCode(const TQVItem* keyMark);

} // namespace MarkInsertion

} // namespace qv
