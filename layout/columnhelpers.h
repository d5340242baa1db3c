// Small steps shared by every stage of one column's layout: taking layout
// items from the column's pool, scaling boxes, grouping layout items,
// recording dynamics and position entries, choosing the music font for a
// glyph and measuring key and time signatures, and re-using the timing of
// earlier measures for measure-repeat signs. They work on the context and
// its column record.
#pragma once

#include "layout/columnlayoutcontext.h"
#include "model/musichelpers.h"

#include <cstdint>
#include <span>

namespace qv {

class TQVItem;
class TQVMark;

// The tempo a metronome mark (type 6) sets, not yet limited (BeatTempo): the
// beat note in its value byte, the count in its value word, the dots in bits
// 4-5 of its view flags. The column layout and the play order both read it.
int64_t TempoOfMark(const TQVMark& mark);

// Round(v x Scale x sizePercent / 10000) for each value (half to even);
// the values as given when Scale and sizePercent are both exactly 100.
TQVCalcRect ScaleRect(const ColumnLayoutContext& ctx, int32_t left, int32_t top, int32_t right,
                      int32_t bottom, double sizePercent);

// The next layout item of the column's pool (a new zeroed one when the pool
// has none left), set up for Item: owner the column, the context staff's size
// percent, row and staff (100, 0 and nil without one), every other field a
// step sets cleared. Members, Width, EndColumn, Rect, Rect2 and EndStaffRow
// keep what an earlier use left: callers set those they use. With select, an
// item selected before the relayout gets the new layout item as its
// LayoutItem and the view selects it again (without repaint).
TQVCalcItem* NewCalcItem(ColumnLayoutContext& ctx, TQVItem* item, bool clearSystem, bool select);
// Sets up a layout item of the context column's pool that is in use as
// NewCalcItem sets up the next one (for an item that a step makes again in a
// column laid out before this one); ItemCount stays.
TQVCalcItem* ReuseCalcItem(ColumnLayoutContext& ctx, TQVCalcItem* c, TQVItem* item, bool clearSystem,
                           bool select);

// Key signatures at a column's end: the next layout item of mark among the
// first count items of column, from `from` on, whose end-of-column key bits
// (KeyDrawFlag::EndNaturals, KeyDrawFlag::Courtesy) are exactly flag; an
// earlier layout of the column left it there to be used again. Null when
// none is left; `from` moves past the one returned.
TQVCalcItem* EarlierEndKeyItem(TQVColumnLayout& column, size_t count, size_t& from, const TQVItem& mark,
                               uint8_t flag);
// The new key after the naturals that cancel the old one at the context
// column's end: gap after them and width wide, hidden until pagination shows
// it on the column that ends a system. earlier, when an earlier layout left
// one, is used again.
TQVCalcItem* PlaceCourtesyKey(ColumnLayoutContext& ctx, TQVCalcItem* earlier, TQVItem& mark, uint16_t tick,
                              const TQVCalcItem& naturals, int gap, int width);

// Puts member into group's Members after the members whose Tick is not
// above its own; the group's Tick and EndTick become the first and last
// member's. Returns the group's EndTick.
uint16_t AddGroupMember(TQVCalcItem* group, TQVCalcItem* member);

// Records a note or event of the context's part for the dynamics. A timed
// entry (duration > 0) is dropped when the part already has one at the tick;
// an untimed entry that follows an entry of the part at the same tick goes
// before it.
void AddDynamicEntry(ColumnLayoutContext& ctx, TQVItem* item, uint16_t tick, uint16_t duration,
                     uint8_t value);

// A new position entry of Item at Tick. A negative tick reaches back into the
// earlier columns of the item's measure (the entry goes into that column's
// record at Length + Tick); still negative at the first column, it is 0.
// Entries are kept in tick order; among entries of the same tick the new one
// goes at the last such entry's index + order (1: after it, 0: before it).
// Item's PositionEntry becomes the entry.
TQVPositionEntry* AddPositionEntry(ColumnLayoutContext& ctx, TQVItem* item, int tick, int order);
// Merges the entries AddPositionEntry kept apart into their column's list;
// anything that reads a column's Positions while columns are laid out calls
// it first (the column layout does at its end).
void FlushPositionEntries(ColumnLayoutContext& ctx);
// A staff's size percent as the layout uses it; a damaged value counts as 100.
double StaffPercent(const TQVStaff* staff);
// A tempo change of the column at a tick: the time up to it at the old
// tempo, then the new tempo from it (never below 1).
void ChangeColumnTempo(ColumnLayoutContext& ctx, uint16_t tick, int64_t tempo);

// Re-adds the notes of a voice code from the first count position entries of
// an earlier column's record, for a beat repeat: those with startTick <= tick
// and tick + length <= endTick go to tick + shift - startTick.
void RepeatBeatPositions(ColumnLayoutContext& ctx, const TQVColumnLayout& record, int count,
                         uint8_t voiceCode, int shift, int endTick, int startTick);

// Re-adds into the current column the position entries of an earlier placed
// column that belong to a part and voice code (a measure repeat).
void RepeatMeasurePositions(ColumnLayoutContext& ctx, int columnIndex, int partIndex, uint8_t voiceCode);

// For each two-measure repeat reaching into this column from the previous
// one, the position entries of the column two before it.
void RepeatSpanningMeasures(ColumnLayoutContext& ctx);

// Sets the canvas font for ctx.Glyph in a symbol set: an extra music font
// (symbol sets from 12 on) that replaces the glyph takes over with its size
// and the replacing character; otherwise the score's music font of that
// index (the first one past the list).
void SelectMusicFont(ColumnLayoutContext& ctx, int fontIndex);

// The room between two cancelling naturals of a key signature beyond the
// one unit between any two of its signs, left again after the last natural
// and before the first where they stand after a bar line (eighths at 100 %).
constexpr int NaturalsGap = 16;

// How far the thick line of a repeat end or a final bar line reaches past
// its column's end (eighths at 100 %).
constexpr int EndBarOverhang = 12;

// How a column's music ends: at a repeat end, or at the piece's final bar
// line, which a repeat end's own bar line style is not (the music goes on
// after a repeat end even where its column also carries a final bar line).
struct TColumnEnd {
    bool RepeatEnd = false;
    bool PieceEnd = false;
};
TColumnEnd ColumnEndOf(const TQVColumnLayout& record);

// The room a key signature at the start of the current column keeps in
// front of it, at a scale percent, so that it stands clear of the thick line
// of the previous column's repeat end or final bar line; 0 after any other
// bar line.
int KeyClearOfEndBar(const ColumnLayoutContext& ctx, double scale);

// The width of a key signature (key value 0, 1-7 sharps, 11-17 flats, 20 the
// custom accidentals) or, with cancel, of the naturals by which the key that
// follows it (nextKey, nextCustom; C by default) cancels it: one for each sign
// whose step the next key leaves natural. In the canvas's current size.
int KeySignatureWidth(ColumnLayoutContext& ctx, int fontIndex, int key, std::span<const uint16_t> custom,
                      bool cancel, int nextKey = 0, std::span<const uint16_t> nextCustom = {});

// The seven entries of a free key from a mark's extra block (empty past its end).
TQVKeyEntries KeyEntriesOf(std::span<const uint16_t> custom);

// The width of a time signature value (beats << 8 | beat note) in a display
// style, with the mark's font, flags and composite parts.
int TimeSignatureWidth(ColumnLayoutContext& ctx, uint16_t value, uint8_t style, const TQVItem* mark);

} // namespace qv
