// What the layout of one part's measure asks of the column while it works:
// the clef in force, the layout item of a note, rest, chord diagram or beam,
// the hold of a fermata; and the alteration tables kept in step with the key
// in force. Plain scans over the layout items in use (the first ItemCount of
// the column's pool with kind 0 and a score item); they make no layout item,
// allocate nothing and answer nil or 0 when nothing matches.
#pragma once

#include "layout/columnlayoutcontext.h"

#include <cstdint>

namespace qv {

class TQVItem;
class TQVPart;
class TQVStaff;

// The staff-position offset of the clef in force on the context's staff at a
// tick: the last of the staff's clef items (the carried one first) at or
// before the tick, or of an earlier column; 0 when none. A clef found sets
// the percussion flag (clef kinds 14 and 15) or clears it.
int ClefLineAt(ColumnLayoutContext& ctx, uint16_t tick);

// The layout item of the note of a staff-voice byte at a tick on a staff of
// a part: of a chord, the first or the last member as the stem bit (0 or 4)
// asks; with withRests, a rest of any voice of the staff at the tick. Grace
// notes are never the first match.
TQVCalcItem* FindNoteItem(const ColumnLayoutContext& ctx, const TQVPart* part, const TQVStaff* staff,
                          uint8_t staffVoice, bool withRests, uint8_t stemBit, uint16_t tick);

// The layout item of a part's chord diagram of a staff-voice byte at a tick.
TQVCalcItem* FindChordFrameItem(const ColumnLayoutContext& ctx, const TQVPart* part, uint8_t staffVoice,
                                uint16_t tick);

// The beam layout item of a beam group of the measure being laid out for a
// staff of the part (in a synchronized part, followed along the chain of
// staves), and in previous the one of the staff before it.
TQVCalcItem* FindBeamItem(const ColumnLayoutContext& ctx, int groupIndex, int staffIndex, TQVCalcItem*& previous);

// A point turned by the angle of the text being placed (ctx.TextAngle).
TQVCalcPoint RotatePoint(const ColumnLayoutContext& ctx, TQVCalcPoint point);

// Both alteration tables take a key signature's alterations in octaves 0 to
// 9 (a nil mark counts as no key).
void ApplyKeyAlterations(ColumnLayoutContext& ctx, const TQVItem* keyMark);

// The alteration tables as the key in force at the measure's start sets
// them, for the start of a staff.
void ResetStaffAlterations(ColumnLayoutContext& ctx);

// The most ticks by which a note of the measure at the tick sounds longer
// than its notated value.
int LongestHoldAt(const ColumnLayoutContext& ctx, uint16_t tick);

} // namespace qv
