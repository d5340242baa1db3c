// The first step of every column's layout: the column's record, taken from the
// piece's list (made when missing), reset for this layout and carrying over
// what the previous column leaves in force: timing, time signature, tempo,
// measure and rehearsal numbers, keys, clefs, swing and the items that span
// bar lines. Time signatures and tempos are held to what the record holds
// (layout/columntiming.h).
#pragma once

#include "layout/columnlayoutcontext.h"
#include "layout/columntiming.h"

#include <cstdint>

namespace qv {

class TQVPiece;

// The piece's column record at the context's ColumnIndex, appending zeroed
// records until it exists. Records are never removed.
TQVColumnLayout* AcquireColumnLayout(ColumnLayoutContext& ctx);

// Takes and resets the context's column record (ctx.Column) for a new layout
// of the column: counts, flags, widths and lists emptied; for the first column
// the piece's start values (pick-up, tempo, measure number 1); for a later
// one what the previous column's record carries (its running time signature,
// tempo, keys, clefs, swing, spanning and long items, the multi-measure rest
// count). The per-part, per-staff and per-voice records grow to the piece's
// parts, staves and voices. ctx.TempoTick becomes 0.
void PrepareColumnLayout(ColumnLayoutContext& ctx);

// A column without time signature (TimeSignature 0) takes its Length from its
// contents: the latest end of the notes, rests, type-40 marks and tuplets of
// the parts' measures at the column, at least 1. A column with a time
// signature is left alone.
void FitFreeMeasureLength(const TQVPiece& piece, TQVColumnLayout& column);

} // namespace qv
