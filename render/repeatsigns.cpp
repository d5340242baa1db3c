// Marks drawn as filled shapes in the item's colour: the block separator
// (two slanted bars), the repeat of notes (slashes), the repeat of bars
// (slashes between two dots) and the rest of several measures (a bar
// between end strokes, or blocks for 2 to 9 measures).
#include "layout/layoutrecords.h"
#include "model/mark.h"
#include "model/score.h"
#include "render/drawers.h"
#include "render/itemdrawing.h"

namespace qv {

namespace {

struct TShapeMark {
    const TQVMark* Mark = nullptr;
    TQVPixelRect Rect;
    bool Drawn = false;
    bool Hidden = false;
};

// rowOnly leaves out StaffGuard but not the test of item.Row, whose line distance is read here.
// The early returns leave ctx.StaffSpace as it was, so nothing may be measured by it until Mark is
// known to be set.
TShapeMark OpenShapeMark(TPageDrawContext& ctx, const TQVCalcItem& item, bool rowOnly, const TQVCalcRect& rect) {
    TShapeMark m;
    const auto* mark = dynamic_cast<const TQVMark*>(item.Item);
    if (!mark || !item.Row) return m;
    if (!rowOnly && !StaffGuard(ctx, item)) return m;
    m.Mark = mark;
    ctx.StaffSpace = item.Row->PixelLineDistance;
    m.Rect = MovedItemRect(ctx, item, rect);
    m.Hidden = (mark->GetViewFlags(ctx.ViewStyle) & 0x80) != 0;
    m.Drawn = !m.Hidden || ShowsHidden(ctx);
    return m;
}

// The rectangle in m need not be the painted one: DrawMeasureRest passes a copy with another
// rectangle and turns the cross off.
void CloseShapeMark(TPageDrawContext& ctx, const TQVCalcItem& item, const TShapeMark& m, bool cross) {
    if (IsItemSelected(ctx, item)) DrawSelectionCorners(ctx, m.Rect);
    if (cross && ctx.Score->FLessonMode == 1 && (m.Mark->Data().U8(MarkRec::ViewFlags) & 0x20))
        DrawCross(ctx, m.Rect);
}

// The colour of repeats of bars and measure rests: in an active-voice view
// their own only in the cursor's staff, voice, part and piece.
TQVColor BarRepeatColor(const TPageDrawContext& ctx, const TQVCalcItem& item, const TShapeMark& m) {
    if (m.Hidden) return clSilver;
    return MarkDataColor(ctx, *m.Mark, item, false, true);
}

// Slashes of a repeat: from (x, y + space) up to (x + 2d, y - space), one
// unit and a half wide, four units apart; x moves past the last one.
void Slashes(TPageDrawContext& ctx, const TQVMark& mark, double scale, int& x, int y) {
    const int t = UnitPx(ctx, 1.5, scale), d = UnitPx(ctx, 6, scale), step = UnitPx(ctx, 4, scale);
    const int ss = ctx.StaffSpace;
    // The loop runs once more than the value: 0 gives one slash and 2 gives three. The caller's x
    // ends one step past the start of the last slash.
    for (int i = 0; i <= mark.Value(); ++i, x += step)
        ctx.G().Polygon({{double(x), double(y + ss)}, {double(x + t), double(y + ss)},
                         {double(x + 2 * d + t), double(y - ss)}, {double(x + 2 * d), double(y - ss)}});
}

void SolidColours(TQVCanvas& g, TQVColor color) {
    g.SetBrush(color);
    g.SetPen(color, 1);
}

} // namespace

void DrawSeparator(TPageDrawContext& ctx, const TQVCalcItem& item) {
    if (ctx.NextSystemLeftOut) return;
    const TShapeMark m = OpenShapeMark(ctx, item, true, item.Rect);
    if (!m.Mark) return;
    if (m.Drawn) {
        const double scale = ItemScale(item);
        const int z = UnitPx(ctx, 3, scale), h = UnitPx(ctx, 8, scale), r = UnitPx(ctx, 1, scale);
        const double L = m.Rect.Left, T = m.Rect.Top, Rt = m.Rect.Right;
        TQVCanvas& g = ctx.G();
        // Always black, whatever the mark's colour or the data style.
        g.SetBrush(clBlack);
        g.FillPolygon({{L, T + h}, {Rt, T}, {Rt, T + z}, {L, T + h + z}});
        // The second bar is the first one moved down by its thickness and a gap. With h, z and r
        // at 8, 3 and 1 pixels, the first covers T+8 to T+11 at the left edge and T to T+3 at the
        // right, and the second lies 4 lower.
        const double d = z + r;
        g.FillPolygon({{L, T + h + d}, {Rt, T + d}, {Rt, T + z + d}, {L, T + h + z + d}});
    }
    CloseShapeMark(ctx, item, m, true);
}

void DrawRepeatNotes(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const TShapeMark m = OpenShapeMark(ctx, item, false, item.Rect);
    if (!m.Mark) return;
    if (m.Drawn) {
        const TQVColor color = m.Hidden ? clSilver : MarkDataColor(ctx, *m.Mark, item, true, false);
        SolidColours(ctx.G(), color);
        int x = m.Rect.Left;
        Slashes(ctx, *m.Mark, ItemScale(item), x, (m.Rect.Top + m.Rect.Bottom) / 2);
    }
    CloseShapeMark(ctx, item, m, true);
}

void DrawRepeatBar(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const TShapeMark m = OpenShapeMark(ctx, item, false, item.Rect);
    if (!m.Mark) return;
    if (m.Drawn) {
        const double scale = ItemScale(item);
        const int u2 = UnitPx(ctx, 2, scale), z = UnitPx(ctx, 3, scale), d = UnitPx(ctx, 6, scale);
        const int r = UnitPx(ctx, 1, scale);
        TQVCanvas& g = ctx.G();
        SolidColours(g, BarRepeatColor(ctx, item, m));
        const int L = m.Rect.Left, y = (m.Rect.Top + m.Rect.Bottom) / 2;
        g.Ellipse(L + u2, y - d, L + d, y - u2);
        int x = L;
        Slashes(ctx, *m.Mark, scale, x, y);
        // This dot must follow Slashes, which has moved x. With one slash, units of one pixel and
        // L at 0, x is 4, so the dot spans 9 to 12 across and 2 to 6 below the middle.
        g.Ellipse(x + z + u2, y + u2, x + d + 2 * r, y + d);
    }
    CloseShapeMark(ctx, item, m, true);
}

void DrawMeasureRest(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const TShapeMark m = OpenShapeMark(ctx, item, false, item.Rect2);
    if (!m.Mark) return;
    if (m.Drawn) {
        const TQVColor color = BarRepeatColor(ctx, item, m);
        TQVCanvas& g = ctx.G();
        SolidColours(g, color);
        ctx.Font.Color = color;
        const int R = UnitPx(ctx, 1, ItemScale(item));
        const int L = m.Rect.Left, T = m.Rect.Top, Rt = m.Rect.Right, B = m.Rect.Bottom;
        const int s = ctx.StaffSpace, s2 = s / 2, s4 = s / 4, N = (L + Rt) / 2;
        auto block = [&](int left, int top, int right, int bottom) { g.FillRect(left, top, right, bottom); };
        auto strokes = [&] {
            block(L, T, L + R, B);
            block(Rt - R, T, Rt, B);
        };
        // This flag picks the long bar whatever the value is.
        if (m.Mark->Data().U8(MarkRec::ViewFlags) & 0x02) {
            const int M = (T + B) / 2;
            strokes();
            // R can round to 0 at small sizes; the extra pixel then keeps the bar one pixel high
            // instead of empty. With R at 2 it is 8 high.
            block(L + R, M - 2 * R, Rt - R, M + 2 * R + (R == 0 ? 1 : 0));
        } else {
            // The shapes add up: an upright block one space high stands for 2, one two spaces high
            // for 4, and a flat block half a space high for 1. So 7 is drawn as 4, 2 and 1, and 9
            // as 4, 4 and 1.
            switch (m.Mark->ValueWord()) {
            case 2: block(N - s4, T, N - s4 + s2, T + s); break;
            case 3:
                block(N - s, T, N - s + s2, T + s);
                block(N, T, N + s, T + s2);
                break;
            case 4: block(N - s4, T, N - s4 + s2, T + 2 * s); break;
            case 5:
                block(N - s, T, N - s + s2, T + 2 * s);
                block(N, T, N + s, T + s2);
                break;
            case 6:
                block(N - s2 - s4, T, N - s4, T + 2 * s);
                block(N + s2 + s4, T, N + s2 + s - s4, T + s);
                break;
            case 7:
                block(N - s2 - s, T, N - s, T + 2 * s);
                block(N - s2, T, N, T + s);
                block(N + s - s2, T, N + s2 + s, T + s2);
                break;
            case 8:
                block(N - s2 - s4, T, N - s4, T + 2 * s);
                block(N + s2 + s4, T, N + s2 + s - s4, T + 2 * s);
                break;
            case 9:
                block(N - s2 - s, T, N - s, T + 2 * s);
                block(N - s2, T, N, T + 2 * s);
                block(N + s - s2, T, N + s2 + s, T + s2);
                break;
            default:
                // Values below 2 or above 9 have no block shape and get the end strokes with a
                // thick bar, inset by R at top and bottom.
                strokes();
                block(L + R, T + R, Rt - R, B - R);
                break;
            }
        }
    }
    // The selection marks the mark's first rectangle.
    TShapeMark first = m;
    first.Rect = MovedItemRect(ctx, item);
    CloseShapeMark(ctx, item, first, false);
}

} // namespace qv
