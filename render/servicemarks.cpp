// The blue signs of a system break and a page break, and the handle of a
// selected measure by which its width is dragged. Neither shows in print,
// preview or export.
#include "layout/layoutrecords.h"
#include "model/staff.h"
#include "render/markdrawers.h"

namespace qv {

void DrawServiceMark(TPageDrawContext& ctx, const TQVCalcItem& item) {
    if (ctx.Style() != TQVWindowStyle::wsNormal || !ctx.Window || !ctx.Window->FSpecialShow) return;
    const TQVPixelRect r = CalcItemRectPx(ctx, item);
    TQVCanvas& g = ctx.G();
    g.SetPen(clBlue, 1);
    g.SetBrush(clBlue);
    const double L = r.Left, T = r.Top, R = r.Right, B = r.Bottom, u = ctx.Px3, p2 = ctx.Px2;
    if (item.Kind == CalcKind::PageBreakSign) {
        // A page with a folded corner.
        g.Polyline({{L, T}, {R - u, T}, {R, T + u}, {R, B - 3 * u}, {L, B - 3 * u}, {L, T}});
        g.Polyline({{R - u, T}, {R - u, T + u}, {R, T + u}});
        g.FillRect(R - u, B - 3 * u, R, B - u);
    } else {
        g.FillRect(R - u, T, R, B - u);
    }
    // With the right bar: the sign of a line return.
    g.FillRect(L + p2, B - 2 * u, R, B - u);
    g.FillPolygon({{L + u, B - 2 * u - p2}, {L, B - u - p2}, {L + u, B - p2}});
    DrawMarkSelection(ctx, item, r);
}

void DrawMeasureHandle(TPageDrawContext& ctx, const TQVCalcItem& item) {
    if ((item.Flags & CalcFlag::Hidden) || !item.Row) return;
    const TQVStaff* staff = item.Row->Staff;
    if (!ctx.Window || !staff || staff->StaffIndex() != ctx.Window->FCursorStaff || !IsItemSelected(ctx, item)) return;
    const TQVColumnLayout* column = item.Column() ? item.Column() : ctx.ColumnRec;
    if (!column) return;
    const int x = RoundPx(column->EndX * ctx.ZoomX / 800.0);
    const TQVPixelRect r = CalcItemRectPx(ctx, item);
    DrawHandle(ctx, x, (r.Top + r.Bottom) / 2);
    if (DragCode(item) == 4 && ctx.Style() != TQVWindowStyle::wsExport) {
        ctx.G().SetPen(clRed, 1);
        ctx.G().Line(x + item.Offset.X, r.Top, x + item.Offset.X, r.Bottom);
    }
}

} // namespace qv
