// The marks that reach from their staff row down to a later row of the
// system: braces and brackets at the system start, measure lines inside a
// measure, and the service mark of a change of the staff's line count.
#include "layout/layoutrecords.h"
#include "model/column.h"
#include "model/mark.h"
#include "model/score.h"
#include "model/staff.h"
#include "render/drawers.h"
#include "render/itemdrawing.h"

#include <algorithm>

namespace qv {

// The top comes from the item's own rectangle and the bottom from the row it is joined to, so r is
// complete only after JoinedBottomPx has run. ctx.StaffRow is left on the joined row on return.
void DrawBrace(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const auto* mark = dynamic_cast<const TQVMark*>(item.Item);
    if (!mark || (item.Flags & CalcFlag::Hidden) || !item.Row) return;
    if (!(item.Row->Flags & 1) && mark->ValueWord() == 0) return;
    TQVCalcRect rect = item.Rect;
    if (DragCode(item) == 1 && ctx.ZoomX != 0) {
        // Turns the drag from screen pixels into layout units, 800 of which make ZoomX pixels: 10
        // pixels are 80 units at ZoomX 100 and 40 at 200. The division truncates, and a zero ZoomX
        // is kept out by the test above.
        const int32_t dx = item.Offset.X * 800 / ctx.ZoomX, dy = item.Offset.Y * 800 / ctx.ZoomX;
        rect = {rect.Left + dx, rect.Top + dy, rect.Right + dx, rect.Bottom + dy};
    }
    TQVPixelRect r = CalcItemRectPx(ctx, item, rect);
    // Down to the last joined row; past the page's rows its last one.
    const TQVCalcStaff* joined = JoinedRow(ctx, item.EndStaffRow);
    if (!joined) return;
    ctx.StaffRow = joined;
    // Takes the moved rect, not item.Rect, so the bottom follows a drag of the whole mark just as
    // the top does.
    r.Bottom = JoinedBottomPx(ctx, item, rect, *joined);
    // This drag stretches the lower end alone. r is already in pixels, so the offset is added
    // unconverted.
    if (DragCode(item) == 3) r.Bottom += item.Offset.Y;

    // Kinds 0 and 3 are the two braces, 1 and 2 the brackets; 255 (none)
    // and kinds without a shape draw nothing.
    const uint8_t kind = mark->Value();
    // Unlike a measure line, a hidden brace is not drawn even where hidden items are shown; its
    // selection marks and lesson cross still are.
    if (!(mark->GetViewFlags(ctx.ViewStyle) & 0x80) && kind <= 3) {
        const double staffScale = item.Row->Staff ? item.Row->Staff->Scale() : 100;
        DrawBracketShape(ctx, kind, mark->Data().U8(MarkRec::SymbolSet), r, RoundPx(staffScale),
                         mark->Data().U32(MarkRec::Color));
    }
    if (IsItemSelected(ctx, item)) {
        if (item.Flags & CalcFlag::Ledger) DrawBlueMarks(ctx, r.Left, r.Top);
        DrawSelectionCorners(ctx, r);
        DrawHandle(ctx, (r.Left + r.Right) / 2, r.Bottom);
    }
    if (ctx.Score->FLessonMode == 1 && (mark->Data().U8(MarkRec::ViewFlags) & 0x20)) DrawCross(ctx, r);
}

void DrawMeasureLine(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const auto* mark = dynamic_cast<const TQVMark*>(item.Item);
    if (!mark || !StaffGuard(ctx, item)) return;
    TQVPixelRect r = CalcItemRectPx(ctx, item);
    ApplyHorizontalDrag(item, r);
    const bool hidden = (mark->GetViewFlags(ctx.ViewStyle) & 0x80) != 0;
    if (!hidden || ShowsHidden(ctx)) {
        const double scale = ItemScale(item);
        const int a1 = UnitPx(ctx, 1, scale);
        const double staffScale = item.Row->Staff ? item.Row->Staff->Scale() : 100;
        // Zoom, system scale and staff scale are all percentages, hence the division by 1000000: a
        // thickness of 2 at ZoomX 150 with both scales at 100 gives 3 pixels. A thickness of 0
        // means one scaled unit instead.
        int width = ctx.MeasureThicknessPx != 0
                        ? RoundPx(ctx.ZoomX * ctx.MeasureThicknessPx * ctx.SystemScale * staffScale / 1000000)
                        : a1;
        // At small zooms the width can round to 0, as a thickness of 1 does at ZoomX 20 (0.2); the
        // line keeps at least one pixel.
        if (width == 0) width = 1;
        // The row the line reaches down to; past the page's rows its last one.
        const TQVCalcStaff* joined = JoinedRow(ctx, item.EndStaffRow);
        ctx.StaffRow = joined;
        const uint8_t style = mark->Data().U8(MarkRec::LineStyle);
        // With no joined row or the Clear style the line is left out, but the selection and the
        // cross below are still drawn.
        if (joined && style != static_cast<uint8_t>(TQVPenStyle::Clear)) {
            TQVCanvas& g = ctx.G();
            g.SetPen(LineColor(ctx), width, DashStyleOf(style));
            // Smoothing is off just for this line and must be switched on again, since the canvas
            // is shared with whatever is drawn next.
            g.SetAntialias(false);
            // The halving is done in integers, so x is a whole pixel: edges 10 and 13 give 11.
            const double x = (r.Left + r.Right) / 2;
            g.Line(x, JoinedBottomPx(ctx, item, item.Rect, *joined), x, r.Top);
            g.SetAntialias(true);
        }
    }
    if (IsItemSelected(ctx, item)) {
        DrawSelectionCorners(ctx, r);
        DrawHandle(ctx, (r.Left + r.Right) / 2, r.Bottom);
    }
    if (ctx.Score->FLessonMode == 1 && (mark->Data().U8(MarkRec::ViewFlags) & 0x20)) DrawCross(ctx, r);
}

void DrawStaffLineCountMark(TPageDrawContext& ctx, const TQVCalcItem& item) {
    if (!item.Item || !item.Row || !(item.Row->Flags & 1)) return;
    // The mark is a screen aid, drawn in a normal-style window with FSpecialShow set; the
    // selection part below does not depend on this.
    if (ctx.Window && ctx.Window->FSpecialShow && ctx.Style() == TQVWindowStyle::wsNormal) {
        const TQVPixelRect r = CalcItemRectPx(ctx, item);
        TQVPen pen{clBlue, static_cast<double>(ctx.Px2), TQVPenStyle::Solid};
        TQVCanvas& g = ctx.G();
        if (TQVColumn* column = ModelColumnOf(ctx)) {
            // Caps the stored byte at 6 before the cast, so 200 becomes 6. Without a model column
            // the pen stays solid.
            pen.Style = static_cast<TQVPenStyle>(std::min<uint8_t>(column->Data().U8(ColumnRec::FrameLineStyle), 6));
            g.SetBrush(clWhite, TQVBrushStyle::Clear);
        }
        g.SetPen(pen);
        const int x = (r.Left + r.Right) / 2;
        // Passing the item's own row ends the stem at that row, not at a later one.
        g.Line(x, r.Top, x, JoinedBottomPx(ctx, item, item.Rect, *item.Row));
        for (int j = 0; j < 3; ++j) g.Line(r.Left, r.Top + j * ctx.Px3, r.Right, r.Top + j * ctx.Px3);
    }
    if (IsItemSelected(ctx, item)) {
        // The rectangle is worked out anew because the drag moves just the corners and the handle;
        // the mark above is drawn at its laid-out place.
        TQVPixelRect r = CalcItemRectPx(ctx, item);
        ApplyHorizontalDrag(item, r);
        DrawSelectionCorners(ctx, r);
        DrawHandle(ctx, (r.Left + r.Right) / 2, r.Bottom);
    }
}

} // namespace qv
