// What the marks placed at notes share (layout/notemarks.cpp,
// layout/symbolmarks.cpp): the note a mark stands at and the quantities of
// its head and stem, the snapping of a position to the staff's lines and
// spaces, the mark's staff, placement bits and offsets, and the measuring of
// a mark's glyph or text.
//
// A mark's rectangle is built as (left, top, width, bottom): Right holds the
// width until FinishBox turns it into the right edge.
#pragma once

#include "layout/columnlayoutcontext.h"
#include "platform/graphics/graphicstypes.h"

#include <cstdint>
#include <string>

namespace qv {

class TQVCanvas;
class TQVMark;
class TQVMeasureCanvas;
class TQVNote;
class TQVStaff;

// The head and stem of the note a mark stands at (layout units).
struct TQVMarkNote {
    TQVCalcItem* Item = nullptr; // the note's layout item; nil: no note
    const TQVNote* Note = nullptr;
    int Top = 0;                 // the head's rectangle: T, B and R
    int Bottom = 0;
    int Right = 0;
    bool Up = false;             // the stem goes up
    int StemLength = 0;          // L
    bool OtherSide = false;      // the head stands on the other side of the stem
    bool Whole = false;          // a value of a whole note or more: no stem to clear
};

// The note of a mark's staff-voice byte at its tick on a staff (the chord's
// far end with chordEnd 4), with its head and stem; Item is nil when there
// is none. Up is read in the context staff's view style, the stem length in
// that of the note's staff.
TQVMarkNote FindMarkNote(const ColumnLayoutContext& ctx, const TQVMark& mark, const TQVStaff* staff,
                         uint8_t chordEnd);

// The staff of a staff-voice byte in the context's part (nil without one).
TQVStaff* StaffOfVoiceCode(const ColumnLayoutContext& ctx, uint8_t staffVoice);
// Bit 0 of the measure's flag byte of a staff: more than one voice there in
// this measure. A staff beyond the flag array has one voice.
bool MultiVoiceStaff(const ColumnLayoutContext& ctx, int staffIndex);

// Snapping a position to the lines and spaces of a staff with space s:
// below a bottom edge and above a top edge.
int SnapDown(int bottom, int s);
int SnapUp(int top, int s);
// L x s / 6: how far a stem of length L reaches at staff space s.
inline int StemReach(int stemLength, int s) { return stemLength * s / 6; }
// On a standard staff (lines at 0 .. 4s), a box whose centre lies on a line
// moves half a space off it: down with the stem up, up otherwise.
void MoveOffLine(TQVCalcRect& box, int s, bool up);
// Moves a box down.
inline void MoveDown(TQVCalcRect& box, int dy) {
    box.Top += dy;
    box.Bottom += dy;
}

// The mark's placement bit (bit 0 of its view flags in the view style), its
// placement nibble (bits 0-3 of its alignment byte) and whether it stands at
// its note (bit 4 of its score view flags).
bool PlacementBit(const ColumnLayoutContext& ctx, const TQVMark& mark);
int PlacementNibble(const TQVMark& mark);
bool PlacedAtNote(const TQVMark& mark);
// The mark's offsets in the view style at the column's scale.
int OffsetXOf(const ColumnLayoutContext& ctx, const TQVMark& mark);
int OffsetYOf(const ColumnLayoutContext& ctx, const TQVMark& mark);
int EndOffsetXOf(const ColumnLayoutContext& ctx, const TQVMark& mark);

// A new layout item of a mark at its tick on the context staff: anchor
// AtTick | SystemTop, selectable, the mark's own size applied.
TQVCalcItem* NewMarkItem(ColumnLayoutContext& ctx, TQVMark& mark);

// The music-font glyph of a dynamic's letters by its value (p ... fff, then
// the accents sf ... fz); 0 for values without one.
constexpr uint8_t DynamicGlyph(int value) {
    constexpr uint8_t glyphs[14] = {'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 0x81};
    return value >= 0 && value < 14 ? glyphs[value] : 0;
}
// The band round their baseline that the dynamic letters of a music font
// fill (eighths at 100 %; Left and Right 0). Every dynamic's box takes it,
// so that dynamics side by side stand on one line and keep clear by what is
// drawn; -48 to 48 for a font without them. Sets the canvas's font.
TQVCalcRect DynamicLettersBand(TQVMeasureCanvas& canvas, const std::string& musicFont);
// The same band in the drawing canvas's current font, in its pixels
// (TQVRectF Top and Bottom); an empty band for a font without the letters.
TQVRectF DynamicLettersInk(const TQVCanvas& canvas);

// Width of a music-font glyph at a size in a symbol set (eighths).
int MusicGlyphWidth(ColumnLayoutContext& ctx, uint8_t glyph, int symbolSet, double points);
// A text mark's font: the mark's font name (its text) or the text font
// entry's name, the mark's size in points (else the size entry's) times 8,
// style bits 0-3 of the byte the text marks keep it in. Sets the canvas.
void UseMarkTextFont(ColumnLayoutContext& ctx, const TQVMark& mark, size_t nameEntry, size_t sizeEntry,
                     bool ownName = true);
// The name and size of a text font entry (nil past the list).
const struct TQVTextFont* TextFontEntry(const ColumnLayoutContext& ctx, size_t entry);

// Turns the width in Right into the right edge.
inline void FinishBox(TQVCalcRect& box) { box.Right = box.Left + box.Right; }

} // namespace qv
