// The frame of one column's layout (TQVLayoutEngine::LayoutColumn runs it):
// the staves shown in the column and their rows, the order of stacked texts,
// and the layout items of the column-level marks the frame makes itself: time
// signatures, key-signature widths, bar-line marks, multi-measure rests and
// the bar lines of each staff group.
#pragma once

#include "layout/columnlayoutcontext.h"

namespace qv {

class TQVItem;
class TQVPart;
class TQVPiece;
class TQVScore;

// The scale of a column's layout in percent: in the part views the part
// views' own scale when they have one and it rounds to a value other than 0;
// else the piece's scale when it rounds to a value other than 0; else the
// score's; 0 becomes 100. The score's view style decides.
double ColumnScale(const TQVScore& score, const TQVPiece& piece);

// The part a part view lays out in the context's piece: the active part, or
// when the active part belongs to another piece (the driver lays out a
// neighbour of a separate active piece) the piece's part at the same index;
// nil without an active part.
TQVPart* ActivePartOf(const ColumnLayoutContext& ctx);

// The staves of the column in row order: every staff of every part in the
// score views (a part without staves first gets a staff with a voice), the
// staves of the part laid out in the other view styles (in the voice view
// only those that carry the active voice). Each staff's FRowIndex becomes its
// place in ctx.Staves; ShownVoices gets the voices whose own staff is shown,
// and their FLayoutTicks start again from 0.
void CollectColumnStaves(ColumnLayoutContext& ctx);

// When the parts' layout has stacked texts (ctx.StackedTexts), puts the
// layout items of inscriptions (type 34) and bracket lines (type 118) of one
// measure in the order of their items in the measure's item list.
void OrderLyricItems(ColumnLayoutContext& ctx);

// A tempo mark given at the tick of words on its own line ("Moderato" and a
// quarter = 85 given apart) stands after the words, a word space on, as a
// tempo mark with its own wording stands after it.
void PlaceTempoAfterWords(ColumnLayoutContext& ctx);

// The last step of the column: the column-level marks (LayoutTimeSignatures),
// then, unless a repeat-end mark at the column's end stands in for them, a
// bar line for each group of consecutive staves with the same group number.
void LayoutBarlines(ColumnLayoutContext& ctx);

// The layout items and widths of the marks of the measure column (and in the
// part views, for multi-measure rests kept in the part's measures, of the
// part's measure). Returns whether the group bar lines are replaced: by a
// repeat-end mark at the column's end, or in the part views by the column
// being merged into a multi-measure rest.
bool LayoutTimeSignatures(ColumnLayoutContext& ctx);

// One column-level mark: key signatures widen KeyWidth; time signatures get
// their items by bits 2-3 of the mark's view flags and widen TimeWidth or
// EndTimeWidth; bar-line marks (types 7, 155 to 159) get one item or one per
// staff group and may replace the group bar lines; a multi-measure rest gets
// a rest box and a count per staff. Other marks make nothing here.
void ColumnMarkItem(ColumnLayoutContext& ctx, TQVItem& mark, bool& replaced);

// The end of a column's layout: ItemsDone := ItemCount, and DurationMs grows
// by the time from the last tempo change (ctx.TempoTick) to the column's end
// at the tempo in force (TickMs).
void FinishColumn(ColumnLayoutContext& ctx);

// A copy of a rectangle moved up for a staff that is not standard (tablature)
// by its line count: 1 line 2D, 2 lines D + D/2, 3 lines D, 4 lines D/2.
TQVCalcRect OffsetForStaffKind(const TQVStaff& staff, TQVCalcRect rect, int32_t lineDistance);

} // namespace qv
