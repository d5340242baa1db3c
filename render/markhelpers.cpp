// What the mark drawers share: lengths at an item's size, the line base y,
// the mark colour rule, the text font of a mark and the closing steps.
#include "layout/layoutrecords.h"
#include "model/mark.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoresettings.h"
#include "model/staff.h"
#include "render/itemdrawing.h"
#include "render/markdrawers.h"

#include <cmath>

namespace qv {

// Puts two handles on one height, the second Px6 to the left of the first, so both stay at the
// right end of the mark.
void DrawEndHandles(TPageDrawContext& ctx, int right, int y) {
    DrawHandle(ctx, right, y);
    DrawHandle(ctx, right - ctx.Px6, y);
}

int MarkUnit(const TPageDrawContext& ctx, int k, double itemScale) {
    return UnitPx(ctx, k, itemScale);
}

int MarkHalfUnit(const TPageDrawContext& ctx, double itemScale) {
    return UnitPx(ctx, 0.5, itemScale);
}

// Turns a length in eighths into pixels and rounds once, at the end. The system and item scales
// are both percentages, hence the division by 10000. With 80 eighths, ZoomX 200 and both scales at
// 100, this gives 80 * 200 / 100 / 8 = 20 pixels.
int MarkEighthsPx(const TPageDrawContext& ctx, int eighths, double itemScale) {
    return RoundPx(eighths * ctx.ZoomX / 100.0 / 8 * ctx.SystemScale * itemScale / 10000);
}

// Adds two parts: the staff edge chosen by the anchor, and the item's offset from it, measured in
// line distances. With Bottom 1600, ZoomX 100, Rect2.Top 30, LineDistance 60 and PixelLineDistance
// 8, the result is 200 + 4 = 204. An item without a row gets 0.
int LineBaseY(const TPageDrawContext& ctx, const TQVCalcItem& item) {
    const TQVCalcStaff* row = item.Row;
    if (!row) return 0;
    const int32_t reference = AnchorYOf(item.Anchor) == AnchorY::SystemTop ? row->Top : row->Bottom;
    // A row whose LineDistance is 0 contributes no offset, which also avoids dividing by zero.
    const int line =
        row->LineDistance != 0
            ? RoundPx(static_cast<double>(item.Rect2.Top) * row->PixelLineDistance / row->LineDistance)
            : 0;
    // The product is formed in 64 bits so that a large page position times the zoom can't
    // overflow. Both divisions drop the fraction, unlike the rounded line part.
    return line + static_cast<int>(static_cast<int64_t>(reference) * ctx.ZoomX / 100 / 8);
}

// Starts from the stored base and extent, then applies a drag in progress. Code 1 moves the base,
// code 2 stretches the caller's rectangle to the right, and code 3 changes the rise if riseDrags
// allows it. r is changed by code 2 alone, so the caller must read it after this call.
TLineMarkLine DraggedLineMark(const TPageDrawContext& ctx, const TQVCalcItem& item, const TQVMark& mark,
                              double itemScale, TQVPixelRect& r, bool riseDrags) {
    TLineMarkLine line{LineBaseY(ctx, item), MarkEighthsPx(ctx, mark.GetExtent(ctx.ViewStyle), itemScale)};
    switch (DragCode(item)) {
    case 1:
        line.Base += item.Offset.Y;
        break;
    case 2:
        r.Right += item.Offset.X;
        break;
    case 3:
        if (riseDrags) line.Rise += item.Offset.Y;
        break;
    default:
        break;
    }
    return line;
}

// The drag offset is in pixels but the shape is in layout units, so the offset is converted back
// before the whole rectangle goes through CalcItemRectPx. At ZoomX 200 a drag of 10 pixels becomes
// 10 * 800 / 200 = 40 units. The integer division may lose a fraction, and a zoom of 0 skips the
// move.
TQVPixelRect MarkRect(const TPageDrawContext& ctx, const TQVCalcItem& item, const TQVCalcRect& shape) {
    TQVCalcRect rect = shape;
    if (DragCode(item) == 1 && ctx.ZoomX != 0) {
        const int32_t dx = item.Offset.X * 800 / ctx.ZoomX;
        const int32_t dy = item.Offset.Y * 800 / ctx.ZoomX;
        rect = {rect.Left + dx, rect.Top + dy, rect.Right + dx, rect.Bottom + dy};
    }
    return CalcItemRectPx(ctx, item, rect);
}

// Zero, negative and NaN widths all fail the test and give the default. Otherwise the three
// percentages are divided out by 1000000: width 2 at item scale 50, system scale 100 and ZoomX 200
// stays 2. When both scales are 100, ZoomScale alone sets the width.
double MarkLineWidth(const TPageDrawContext& ctx, double lineWidth, double itemScale, double defaultWidth) {
    if (!(lineWidth > 0)) return defaultWidth;
    if (itemScale != 100 || ctx.SystemScale != 100)
        return itemScale * ctx.SystemScale * lineWidth * ctx.ZoomX / 1000000;
    return lineWidth * ctx.ZoomScale / 10000;
}

// The flags are read for the current view style, so a mark can be hidden in one view and shown in
// another.
bool MarkHidden(const TPageDrawContext& ctx, const TQVMark& mark) {
    return (mark.GetViewFlags(ctx.ViewStyle) & 0x80) != 0;
}

bool HideShow(const TPageDrawContext& ctx) {
    return ctx.Window && ctx.Window->FHideShow;
}

// Any missing link, be it the window, the row, its staff or the part, makes the answer false.
bool InCursorPart(const TPageDrawContext& ctx, const TQVCalcItem& item) {
    const TQVStaff* staff = item.Row ? item.Row->Staff : nullptr;
    const TQVPart* part = staff ? staff->Part() : nullptr;
    return ctx.Window && part && part->PartIndex() == ctx.Window->FCursorPart && InCursorPiece(ctx);
}

// The order of the tests decides: hidden marks are silver before anything else, then voice colours
// apply, then the greying of the active-voice style. The form NoVoiceColours skips the second step
// but not the third.
TQVColor MarkColour(const TPageDrawContext& ctx, const TQVMark& mark, const TQVCalcItem& item, bool hidden,
                    TMarkColourForm form) {
    const TQVColor own = mark.Data().U32(MarkRec::Color);
    if (hidden) return clSilver;
    // Bits 4 and 5 of the flags hold the binding, so 0x20 gives 2, bound to a voice. Under
    // VoiceScope an unbound mark keeps its own colour when voices are coloured, and in the
    // active-voice style only the cursor part matters for it.
    const bool bound = ((mark.Data().U8(MarkRec::PartViewFlags) >> 4) & 3) == 2;
    const bool voiceScoped = form != TMarkColourForm::VoiceScope || bound;
    if (form != TMarkColourForm::NoVoiceColours && UseVoiceColors(ctx))
        return voiceScoped ? VoiceColor(ctx, mark.VoiceRef.VoiceId) : own;
    if (ctx.DataStyle() == TQVDataStyle::dsActiveVoice) {
        const bool voice =
            !voiceScoped || (ctx.Window && (mark.VoiceCode() & 0x0F) == ctx.Window->FCursorVoice);
        return voice && InCursorPart(ctx, item) ? own : clGray;
    }
    return own;
}

// Falls back to the first font of the score when the role is out of range, and to a fixed font
// when the score has none.
TQVTextFont RoleFont(const TPageDrawContext& ctx, size_t role) {
    const auto& fonts = ctx.Score->TextFonts();
    if (role < fonts.size()) return fonts[role];
    return fonts.empty() ? TQVTextFont{"Times New Roman", 8} : fonts[0];
}

// The Text of these marks holds a font name, not words to draw. When empty, the font of the role
// supplies the name.
void UseMarkTextFont(TPageDrawContext& ctx, const TQVMark& mark, size_t role, double itemScale) {
    const TQVTextFont font = RoleFont(ctx, role);
    ctx.Font.Name = mark.Text.empty() ? font.Name : mark.Text;
    SetFontSizeScaled(ctx, mark.Data().I16(MarkRec::SymbolFontSize), font.Size, itemScale);
}

// The low four bits choose the style and 0x10 asks for antialiasing. DrawJumpText calls
// UseMarkTextFont before this, so that name and size are already in the context.
TQVFont MarkTextFont(const TPageDrawContext& ctx, uint8_t fontStyle, TQVColor color) {
    TQVFont font = TextFont(ctx, fontStyle & 0x0F, color);
    if (fontStyle & 0x10) font.Quality = TQVFontQuality::Antialiased;
    return font;
}

// Overwrites the context's font, so text that relies on that font has to be drawn before. The
// brackets sit half a staff space below the middle: with Top 100, Bottom 120 and StaffSpace 8, y
// is 114.
void DrawMarkBracketPair(TPageDrawContext& ctx, const TQVMark& mark, const TQVCalcItem& item,
                         const TQVPixelRect& r, TQVColor color) {
    const int kind = (mark.Data().U8(MarkRec::ViewFlags) >> 2) & 3;
    if (kind == 0) return;
    ctx.Font.Name = mark.Text.empty() ? RoleFont(ctx, 0).Name : mark.Text;
    SetFontSize8(ctx, ItemScale(item));
    const double y = (r.Top + r.Bottom + ctx.StaffSpace) / 2.0;
    DrawBracketPair(ctx, kind, {double(r.Left - ctx.Px4), y}, {double(r.Right + ctx.Px1), y}, ItemScale(item),
                    color);
}

// Returns whether the item is selected, so a caller can add its own handles.
bool DrawMarkSelection(TPageDrawContext& ctx, const TQVCalcItem& item, const TQVPixelRect& r) {
    if (!IsItemSelected(ctx, item)) return false;
    DrawSelectionCorners(ctx, r);
    return true;
}

void DrawLessonCross(TPageDrawContext& ctx, uint8_t scoreViewFlags, const TQVPixelRect& r) {
    if (ctx.Score->FLessonMode == 1 && (scoreViewFlags & 0x20)) DrawCross(ctx, r);
}

// Gives null both for an item that points to nothing and for one whose element is not a mark.
const TQVMark* MarkOf(const TQVCalcItem& item) {
    return dynamic_cast<const TQVMark*>(item.Item);
}

} // namespace qv
