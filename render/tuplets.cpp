// Tuplets: the number (or the ratio) and the bracket along the line from
// the group's first to its last note, straight with hooks or curved, with a
// gap for the number.
#include "layout/layoutrecords.h"
#include "model/mark.h"
#include "model/score.h"
#include "render/drawers.h"
#include "render/itemdrawing.h"

#include <cmath>

namespace qv {

void DrawTuplet(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const auto* mark = dynamic_cast<const TQVMark*>(item.Item);
    if (!mark || !VoiceVisible(*mark) || !StaffGuard(ctx, item)) return;
    ctx.StaffSpace = item.Row->PixelLineDistance;

    // The bracket line from S = (L, T) to E = (Rt, B).
    const TQVPixelRect line = CalcItemRectPx(ctx, item, item.Rect2);
    int L = line.Left, T = line.Top, Rt = line.Right, B = line.Bottom;
    const int dx = item.Offset.X, dy = item.Offset.Y;
    // Code 1 moves the whole line, 2 pulls the right end sideways, and 3 tilts the line by moving
    // the right end up or down.
    switch (DragCode(item)) {
    case 1: L += dx, Rt += dx, T += dy, B += dy; break;
    case 2: Rt += dx; break;
    case 3: B += dy; break;
    default: break;
    }
    const TQVPixelRect box = MovedItemRect(ctx, item);

    const uint8_t flags = mark->Data().U8(MarkRec::ViewFlags);
    const bool hidden = (mark->GetViewFlags(ctx.ViewStyle) & 0x80) != 0;
    if ((!hidden || ShowsHidden(ctx)) && !(flags & 0x80)) {
        const TQVColor color = hidden ? clSilver : MarkDataColor(ctx, *mark, item, true, true);
        const double scale = ItemScale(item);
        const int R = UnitPx(ctx, 1, scale), v = UnitPx(ctx, 4, scale);
        const int w = ctx.TreoleThicknessPx != 0
                          ? RoundPx(ctx.TreoleThicknessPx * ctx.ZoomX * ctx.SystemScale * scale / 1000000)
                          : R;
        // A group whose ends stand one above the other has no slope: it is
        // drawn level.
        double b = 0;
        int gRise = 0;
        // b is positive when the line rises to the right, and the height at distance d from L is T
        // - d * b. gRise is the rise over v pixels, cut to a whole number. From (100, 40) to (200,
        // 20) with v = 5, b is 0.2 and gRise is 1.
        if (Rt != L) {
            b = static_cast<double>(T - B) / (Rt - L);
            gRise = (B - T) * v / (L - Rt);
        }
        const int N = (Rt - L) / 2;

        const TQVTextFont role = RoleTextFont(ctx, 6);
        ctx.Font.Name = !mark->Text.empty() ? mark->Text : role.Name;
        SetFontSizeScaled(ctx, MarkFontSize(*mark), role.Size, scale);
        const int n = mark->Value();
        std::string text = std::to_string(n);
        if (flags & 0x02) text += ":" + std::to_string(GetTupletBase(n, mark->Data().U8(MarkRec::SecondValue)));

        TQVCanvas& g = ctx.G();
        int o = 0;
        const bool number = !(flags & 0x04);
        if (number) {
            const TQVFont font = StyledTextFont(ctx, mark->Data().U8(MarkRec::FontStyle), color);
            const TQVRectF size = MeasureStringPx(ctx, text, font);
            const double W = size.Width(), H = size.Height();
            o = RoundPx(W);
            // The height is taken at the number's left edge, then raised by gRise. In the same
            // example a 20 wide number is centred at 40 - 40 * 0.2 - 1 = 31.
            DrawStringAt(ctx, text, font, (Rt + L - W) / 2, T - H / 2 - (N - W / 2) * b - gRise);
        }
        if (!(flags & 0x01)) {
            g.SetPen(color, w, DashStyleOf(mark->Data().U8(MarkRec::LineStyle)));
            // The hooks point towards the notes: down from a bracket above them, up from one
            // below.
            const int h = mark->IsAbove(ctx.ViewStyle) ? v : -v;
            // The gap is as wide as the number and lies on the slope. For N = 50 and o = 20 it
            // runs from 40 to 60, at heights 32 and 28 in the example.
            const int d1 = N - o / 2, d2 = N + o / 2;
            const TQVPointF g1{double(L + d1), double(T - RoundPx(d1 * b))};
            const TQVPointF g2{double(L + d2), double(T - RoundPx(d2 * b))};
            const TQVPointF s0{double(L), double(T + h)}, s1{double(L), double(T)};
            const TQVPointF e0{double(Rt), double(B + h)}, e1{double(Rt), double(B)};
            if (flags & 0x08) {
                if (!number) {
                    g.PolyBezier({s0, s1, e1, e0});
                } else {
                    // Each half runs from its hook end to the edge of the gap. Giving the gap
                    // point twice makes the last control point fall on the end, so the corner of
                    // the bracket alone bends the curve.
                    g.PolyBezier({s0, s1, g1, g1});
                    g.PolyBezier({e0, e1, g2, g2});
                }
            } else if (!number) {
                g.Polyline({s0, s1, e1, e0});
            } else {
                g.Polyline({s0, s1, g1});
                g.Polyline({e0, e1, g2});
            }
        }
    }

    // Also reached when the tuplet itself is not drawn, so a hidden one can still show its handles
    // at the right end.
    if (IsItemSelected(ctx, item)) {
        DrawHandle(ctx, Rt - ctx.Px3, B);
        DrawHandle(ctx, Rt - ctx.Px3 - ctx.Px6, B);
        DrawSelectionCorners(ctx, box);
    }
    if (ctx.Score->FLessonMode == 1 && (flags & 0x20)) DrawCross(ctx, box);
}

} // namespace qv
