// What the drawers of slurs, note marks, tuplets, tempo marks, texts, chord
// symbols and frames, measure numbers, braces and repeat signs share: unit
// lengths at an item's size, the colours of elements bound to voices, text
// fonts by role and the string drawing they write with.
#pragma once

#include "render/drawcontext.h"

#include <string>

namespace qv {

class TQVItem;
class TQVMark;
class TQVStaff;
struct TQVTextFont;

// n units at the item's size: the context's unit length at 100 %, else
// round(n x ZoomX x SystemScale x size / 1,000,000).
int UnitPx(const TPageDrawContext& ctx, double units, double itemScale);

// The window shows hidden items (in grey).
bool ShowsHidden(const TPageDrawContext& ctx);

// The colour of an element under the window's data style: a voice colour
// (by the voice identifier) when voices are coloured, grey in an
// active-voice view unless the element is in the active voice, the
// cursor's part and piece; else its own colour.
TQVColor VoiceDataColor(const TPageDrawContext& ctx, TQVColor own, uint16_t voiceId, int partIndex);
// The same for a mark that names its voice by its voice code: in an
// active-voice view its voice index (and, with compareStaff, its staff
// index) is compared with the cursor's, and the part of its staff row.
TQVColor MarkDataColor(const TPageDrawContext& ctx, const TQVMark& mark, const TQVCalcItem& item, bool voiceColors,
                       bool compareStaff);
// The part index of the item's staff row; -1 without one.
int RowPartIndex(const TQVCalcItem& item);

// A text font of the score by role; the fallback past the list.
TQVTextFont RoleTextFont(const TPageDrawContext& ctx, size_t role);
// The point size a mark names for its text (0: the role's).
int MarkFontSize(const TQVMark& mark);
// A string-drawing font of FontName at FontSizePt with style bits 0-3 of a
// font-style byte (bit 4: smooth text).
TQVFont StyledTextFont(TPageDrawContext& ctx, uint8_t fontStyle, TQVColor color);
// A pen style byte as a dash style: 1 to 4 dash patterns, others solid.
TQVPenStyle DashStyleOf(uint8_t style);

// A music-font character drawn as string drawing draws a text: the box's
// top-left at (x, y).
void DrawStringGlyph(TPageDrawContext& ctx, uint8_t code, const TQVFont& font, double x, double y);

// The rectangle of a layout item in pixels, moved by the drag offset while
// the item is moved as a whole.
TQVPixelRect MovedItemRect(const TPageDrawContext& ctx, const TQVCalcItem& item, const TQVCalcRect& rect);
inline TQVPixelRect MovedItemRect(const TPageDrawContext& ctx, const TQVCalcItem& item) {
    return MovedItemRect(ctx, item, item.Rect);
}

// The staff row of the system whose index on the page is the system's first
// row plus an offset; the page's last row past the page's rows.
const TQVCalcStaff* JoinedRow(const TPageDrawContext& ctx, int32_t offset);

// The bottom in pixels of an item that reaches down to a staff row (a
// brace, a measure line, the mark of a line-count change): that row's bottom
// line as the page drew it, lowered by the rectangle's own bottom. The row
// takes the place of the bottom reference of the item's anchor, which is not
// added again.
int JoinedBottomPx(const TPageDrawContext& ctx, const TQVCalcItem& item, const TQVCalcRect& rect,
                   const TQVCalcStaff& joined);

// The model's measure column of the column being drawn; nil past the piece.
class TQVColumn;
TQVColumn* ModelColumnOf(const TPageDrawContext& ctx);

// The distance a note's glyph moves down when its staff is drawn with a line
// distance other than the page's: half the difference over its staff
// position (with the 0.0001 that rounds the page's distance up, or not).
int StaffPositionShift(const TPageDrawContext& ctx, const TQVStaff* staff, int position, bool roundUp);

} // namespace qv
