// The bar line of a column in each staff group, and the count over a rest of
// several measures.
#include "layout/layoutrecords.h"
#include "model/column.h"
#include "model/mark.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "render/drawers.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// The model's measure column of the column being drawn; nil past the piece.
TQVColumn* ModelColumn(const TPageDrawContext& ctx) {
    const TQVPiece* piece = ctx.SystemRec ? ctx.SystemRec->Piece : nullptr;
    // An index equal to the column count is already past the end; DrawBarline then keeps its plain
    // solid pen.
    if (!piece || !ctx.ColumnRec || ctx.ColumnRec->Index >= piece->GetColumnCount()) return nullptr;
    return piece->GetColumn(ctx.ColumnRec->Index);
}

} // namespace

// Works out the line's extent, then its width and style, and draws it centred in the item's
// rectangle. ctx.StaffRow is left on the lowest row reached when the line is drawn.
void DrawBarline(TPageDrawContext& ctx, const TQVCalcItem& item) {
    if ((item.Flags & CalcFlag::Hidden) || !item.Row) return;
    TQVPixelRect r = CalcItemRectPx(ctx, item);
    ApplyHorizontalDrag(item, r);
    // The row the bar line reaches down to.
    const TQVCalcStaff* end = SystemRowOf(ctx, item.EndStaffRow);
    if (!end) end = item.Row;
    // The line runs from the top of the rectangle to the bottom staff line
    // of that row, below it by the rectangle's own bottom.
    int top = r.Top;
    // At ZoomY 100 a Rect.Bottom of 80 adds 10 pixels below the staff line; trunc rounds towards
    // zero, for negative values too.
    int bottom = static_cast<int>(std::trunc(item.Rect.Bottom * static_cast<double>(ctx.ZoomY) / 800)) + end->PixelBottom;
    // Without height there would be nothing to see, so the line grows by one staff space each way.
    if (top >= bottom) {
        top -= ctx.StaffSpace;
        bottom += ctx.StaffSpace;
    }
    ctx.StaffRow = end;
    const double scale = ItemScale(item);
    // Three percentages multiply here: scale 50, ZoomX 400 and SystemScale 100 give 50 * 400 * 100
    // / 1000000 = 2 pixels.
    const int d = scale != 100 ? RoundPx(scale * ctx.ZoomX * ctx.SystemScale / 1000000) : ctx.Px1;
    const double staffScale = end->Staff ? end->Staff->Scale() : 100;
    // A set thickness follows the scale of the end row's staff, not the item's scale, which counts
    // only in the fallback.
    int w = ctx.MeasureThicknessPx != 0
                ? RoundPx(ctx.MeasureThicknessPx * ctx.ZoomX * ctx.SystemScale * staffScale / 1000000)
                : d;
    // Small zooms can round the width to 0; one pixel keeps the line visible.
    w = std::max(w, 1);

    TQVPen pen{LineColor(ctx), static_cast<double>(w), TQVPenStyle::Solid};
    if (TQVColumn* column = ModelColumn(ctx)) {
        uint8_t factor = column->Data().U8(ColumnRec::FrameLineWidth);
        // A stored factor of 0 counts as 1 and is written back, so drawing can change the model's
        // column.
        if (factor == 0) {
            factor = 1;
            column->Data().SetU8(ColumnRec::FrameLineWidth, 1);
        }
        pen.Width = static_cast<double>(factor) * w;
        // Values above 6 become 6, which keeps the cast within the styles.
        pen.Style = static_cast<TQVPenStyle>(std::min<uint8_t>(column->Data().U8(ColumnRec::FrameLineStyle), 6));
    }
    if (pen.Style != TQVPenStyle::Clear) {
        TQVCanvas& g = ctx.G();
        g.SetPen(pen);
        g.SetAntialias(false);
        const double x = (r.Left + r.Right) / 2.0;
        g.Line(x, bottom, x, top);
        g.SetAntialias(true);
    }
    // Outside the style test, so a selected bar line with a clear pen still shows its corners and
    // handle.
    if (IsItemSelected(ctx, item)) {
        DrawSelectionCorners(ctx, r);
        DrawHandle(ctx, (r.Left + r.Right) / 2, r.Bottom);
    }
}

// Writes the mark's value as a number centred across the item's rectangle. A hidden mark appears
// only while the window shows hidden items, in silver, which takes precedence over the active
// voice's gray.
void DrawRestCount(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const auto* mark = dynamic_cast<const TQVMark*>(item.Item);
    if (!mark || !item.Row || !(item.Row->Flags & 1)) return;
    const bool hidden = (mark->GetViewFlags(ctx.ViewStyle) & 0x80) != 0;
    if (hidden && !(ctx.Window && ctx.Window->FHideShow)) return;
    const std::string text = std::to_string(mark->ValueWord());

    const TQVStaff* staff = item.Row->Staff;
    const TQVPart* part = staff ? staff->Part() : nullptr;
    TQVColor color = mark->Data().U32(MarkRec::Color);
    if (hidden) {
        color = clSilver;
    } else if (ctx.DataStyle() == TQVDataStyle::dsActiveVoice) {
        // Staff, voice, part and piece must all match the cursor for the mark to keep its own
        // colour.
        const bool own = ctx.Window && staff && staff->StaffIndex() == ctx.Window->FCursorStaff &&
                         (mark->VoiceCode() & 0x0F) == ctx.Window->FCursorVoice && part &&
                         part->PartIndex() == ctx.Window->FCursorPart && InCursorPiece(ctx);
        if (!own) color = clGray;
    }

    const auto& fonts = ctx.Score->TextFonts();
    const TQVTextFont role = fonts.size() > 9 ? fonts[9] : TQVTextFont{"Times New Roman", 9};
    // The mark's Text holds a font name here, not the words to draw; empty means the score's font
    // for this role.
    ctx.Font.Name = mark->Text.empty() ? role.Name : mark->Text;
    SetFontSizeScaled(ctx, mark->FontSize(), role.Size, ItemScale(item));
    const TQVPixelRect r = CalcItemRectPx(ctx, item);

    const uint8_t style = mark->Data().U8(MarkRec::FontStyle);
    TQVFont font = TextFont(ctx, style & 0x0F, color);
    if (style & 0x10) font.Quality = TQVFontQuality::Antialiased;
    const TQVRectF box = MeasureStringPx(ctx, text, font);
    double y;
    // The position is read from the composition view's flags whatever view is drawn. With a
    // rectangle from 100 to 160 and a box 20 high, 1 gives y 100, 0 gives 80, and 2 or 3 give 120,
    // or 80 in a part of one staff.
    switch ((mark->GetViewFlags(TQVViewStyle::vsComposition) >> 4) & 3) {
    case 1: y = r.Top; break;
    case 2:
    case 3:
        y = part && part->GetStaffCount() == 1 ? r.Top - box.Height() : (r.Top + r.Bottom - box.Height()) / 2;
        break;
    default: y = r.Top - box.Height(); break;
    }
    const double offsetY = mark->GetEndOffsetY(TQVViewStyle::vsComposition) * ctx.ZoomY / 800.0;
    DrawStringAt(ctx, text, font, (r.Left + r.Right - box.Width()) / 2, y + offsetY);
}

} // namespace qv
