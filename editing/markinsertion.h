// What the mark and key-signature insertions share: the cursor's voice as a
// placement key, the cursor's measure made when missing (with its undo
// entries), and the page an edit at the cursor lays out again from.
#pragma once

#include "model/types.h"

#include <cstdint>

namespace qv {

class TQVEditFrame;
class TQVItem;
class TQVMark;
class TQVMeasure;
class TQVPart;
class TQVScore;
class TQVScoreView;
struct TQVPresentation;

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

// The font fields a new mark takes from an insertion record: the style
// item's when the record asks for its font and has one, else the record's
// own. A line mark (hairpins, brackets, octave and guitar lines, barres,
// voltas) keeps its line width in the font size: the record's text size is
// no line width, so it draws with the default line unless its style gives
// one. A tempo mark keeps its wording in the text and draws in the tempo
// font. A style scale above 0 scales the style item's size (rounded).
void SetMarkFont(TQVMark& mark, const TQVPresentation& p, double styleScale);

// The key code of the sharps (1..7) or flats (11..17) a free key's entries
// add up to (a double accidental counts two); 0 when they cancel out or
// without a key mark.
int FreeKeyCode(const TQVItem* keyMark);

} // namespace MarkInsertion

} // namespace qv
