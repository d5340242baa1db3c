// Trill, vibrato and arpeggio: waves of alternating thick and thin strokes,
// drawn with the plain canvas pen. The trill starts with its sign (and a
// small accidental), the vibrato turns with its rise, the arpeggio runs up
// beside a chord with an optional arrow head.
#include "layout/layoutrecords.h"
#include "model/mark.h"
#include "render/markdrawers.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// The most strokes one wave draws: a damaged length cannot keep the drawing
// busy.
constexpr int MaxStrokes = 4096;

// Pixel lengths for one mark size, worked out once so that the thick and the thin strokes of a
// wave lie on the same grid.
struct TWaveUnits {
    int R, U, Z, V, G, S, h;
};

// The plain canvas pen of the waves: its strokes end round.
void WavePen(TQVCanvas& g, TQVColor color, double width) {
    g.SetPen(TQVPen{color, width, TQVPenStyle::Solid, TQVLineCap::Round});
}

TWaveUnits WaveUnits(const TPageDrawContext& ctx, double scale) {
    TWaveUnits u;
    u.R = MarkUnit(ctx, 1, scale);
    u.U = MarkUnit(ctx, 2, scale);
    u.Z = MarkUnit(ctx, 3, scale);
    u.V = MarkUnit(ctx, 4, scale);
    // The period steps the wave on: at least one pixel, whatever a small
    // size percent rounds it to.
    u.G = std::max(MarkUnit(ctx, 6, scale), 1);
    // The arpeggio steps by this length. At zero its strokes would all fall on one height.
    u.S = std::max(MarkUnit(ctx, 8, scale), 1);
    u.h = MarkHalfUnit(ctx, scale);
    return u;
}

} // namespace

void DrawTrill(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const TQVMark* mark = MarkOf(item);
    if (!mark || !StaffGuard(ctx, item)) return;
    ctx.StaffSpace = item.Row->PixelLineDistance;
    const double scale = ItemScale(item);
    const TWaveUnits u = WaveUnits(ctx, scale);
    TQVPixelRect r = MarkRect(ctx, item);
    const int drag = DragCode(item);
    // The wave works out its own rise, with drag code 3; the handles stay
    // at the undragged rise.
    const TLineMarkLine line = DraggedLineMark(ctx, item, *mark, scale, r, false);
    const int O = line.Base, P = line.Rise;
    const bool hidden = MarkHidden(ctx, *mark);
    if (!hidden || HideShow(ctx)) {
        const TQVColor color = MarkColour(ctx, *mark, item, hidden, TMarkColourForm::VoiceScope);
        const int value = mark->Value();
        const uint8_t font = mark->Data().U8(MarkRec::SymbolSet);
        TQVCanvas& g = ctx.G();
        ctx.Font.Color = color;
        // The wave of a trill without its sign starts at the left edge.
        int x0 = r.Left;
        // Value 10 stands for the bare wave. Otherwise x0 moves behind the sign by the glyph's
        // width and three units, so that the wave does not run into it.
        if (value != 10) {
            ctx.GlyphChar = 157;
            SetFontSize18(ctx, scale);
            SelectDrawMusicFont(ctx, font, 100);
            DrawGlyphChar(ctx, r.Left, O + ctx.GlyphOffsetY);
            x0 = r.Left + RoundPx(GlyphWidthPx(ctx, ctx.GlyphChar)) + u.Z;
        }
        const uint8_t accidental = value == 2 ? 64 : value == 3 ? 66 : value == 4 ? 68 : 0;
        if (accidental != 0) {
            ctx.GlyphChar = accidental;
            SelectDrawMusicFont(ctx, font, 100);
            SetFontSize11(ctx, scale);
            DrawGlyphChar(ctx, r.Left + 2 * u.G, O + ctx.GlyphOffsetY);
        }
        // A trill with a sign and a zero value word shows no wave. Pulling its right end to the
        // right already previews one.
        if (value == 10 || mark->ValueWord() != 0 || (drag == 2 && item.Offset.X > 0)) {
            // D is the rise in pixels over the whole wave: an extent of 16 at ZoomX 100,
            // SystemScale 10000 and scale 1 gives 2.
            double D =
                mark->GetExtent(ctx.ViewStyle) * ctx.ZoomX / 100.0 / 8 * ctx.SystemScale * scale / 10000;
            if (drag == 3) D += item.Offset.Y;
            // A wave of no width would divide by zero here.
            const double s = r.Right == x0 ? 0 : D / (r.Right - x0);
            // Only heights follow the slope, the x positions stay on the grid. The vibrato below
            // rotates its points instead.
            auto y = [&](int x, int c) { return O + c + RoundPx((x - x0) * s); };
            const int right = r.Right;
            int x = x0;
            WavePen(g, color, u.U);
            for (int n = 0; x < right - u.G && n < MaxStrokes; x += u.G, ++n)
                g.Line(x, y(x, u.h), x + u.Z, y(x + u.Z, u.U - u.h));
            WavePen(g, color, u.R);
            // x is not reset: it stands where the thick pass stopped, and the thin strokes run
            // back from there. With x0 0, G 6 and right 20 the thick strokes start at 0, 6 and 12,
            // the thin ones are placed at 18, 12, 6 and 0. Strokes near either end stop one unit
            // deep instead of spanning the full two.
            for (int n = 0; x >= x0 && n < MaxStrokes; x -= u.G, ++n) {
                const int fromX = x <= x0 + u.G ? x - u.Z - u.h : x - u.Z + u.h;
                const int fromC = x <= x0 + u.G ? u.R : u.U;
                const int toX = x >= right - u.G ? x + u.h - u.R : x - u.h;
                const int toC = x >= right - u.G ? u.R : 0;
                g.Line(fromX, y(fromX, fromC), toX, y(toX, toC));
            }
        }
        DrawMarkBracketPair(ctx, *mark, item, r, color);
    }
    if (DrawMarkSelection(ctx, item, r)) DrawEndHandles(ctx, r.Right, O + P);
}

void DrawVibrato(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const TQVMark* mark = MarkOf(item);
    if (!mark || !StaffGuard(ctx, item)) return;
    ctx.StaffSpace = item.Row->PixelLineDistance;
    const double scale = ItemScale(item);
    const TWaveUnits u = WaveUnits(ctx, scale);
    TQVPixelRect r = MarkRect(ctx, item);
    const TLineMarkLine line = DraggedLineMark(ctx, item, *mark, scale, r);
    const int O = line.Base, P = line.Rise;
    const bool hidden = MarkHidden(ctx, *mark);
    if (!hidden || HideShow(ctx)) {
        // A rise turns the whole wave about its start.
        const bool turned = mark->GetExtent(ctx.ViewStyle) != 0;
        // The angle comes from rise over width, so 100 pixels of rise on 100 of width turn the
        // wave by 45 degrees. A zero width is caught before the division.
        const double angle = r.Right == r.Left ? 0 : std::atan(static_cast<double>(P) / (r.Right - r.Left));
        const double c = std::cos(angle), s = std::sin(angle);
        const double ox = r.Left + u.U, oy = O;
        auto point = [&](double x, double y) -> TQVPointF {
            // With no extent the points pass through unchanged and keep their whole pixel
            // coordinates.
            if (!turned) return {x, y};
            const TQVPointF p = RotateItemPointBack(c, s, {x - ox, y - oy});
            return {p.X + ox, p.Y + oy};
        };
        TQVCanvas& g = ctx.G();
        // From here on this helper hides the outer variable of the same name, whose base and rise
        // were copied to O and P before.
        auto line = [&](double x1, double y1, double x2, double y2) {
            const TQVPointF a = point(x1, y1), b = point(x2, y2);
            g.Line(a.X, a.Y, b.X, b.Y);
        };
        const TQVColor color = MarkColour(ctx, *mark, item, hidden, TMarkColourForm::Full);
        const int value = mark->Value();
        // Value 1 makes the wave twice as deep; E is doubled with it, so that the end strokes
        // still stop halfway.
        const int A = value == 1 ? 2 * u.U : u.U;
        const int E = value == 1 ? 2 * u.R : u.R;
        const int right = r.Right;
        int x = r.Left + u.U;
        WavePen(g, color, value == 2 ? u.R : u.U);
        for (int n = 0; x < right - u.G && n < MaxStrokes; x += u.G, ++n)
            line(x, O + u.h, x + u.Z, O + A - u.h);
        WavePen(g, color, u.R);
        for (int n = 0; x >= r.Left && n < MaxStrokes; x -= u.G, ++n) {
            // Value 2 uses the thin pen in both passes and has no shaped ends. The position left
            // over from the first pass is skipped, which leaves one return stroke for each forward
            // one.
            if (value == 2) {
                if (x < right - u.G) line(x + u.h - u.Z, O + A, x - u.h, O);
                continue;
            }
            const bool first = x <= r.Left + u.G, last = x >= right - u.G;
            line(first ? x - u.Z - u.h : x + u.h - u.Z, first ? O + E : O + A, last ? x + u.h - u.R : x - u.h,
                 last ? O + E : O);
        }
    }
    if (DrawMarkSelection(ctx, item, r)) DrawEndHandles(ctx, r.Right, O + P);
    DrawLessonCross(ctx, mark->Data().U8(MarkRec::ViewFlags), r);
}

void DrawArpeggio(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const TQVMark* mark = MarkOf(item);
    if (!mark || !StaffGuard(ctx, item) || !VoiceVisible(*mark)) return;
    ctx.StaffSpace = item.Row->PixelLineDistance;
    const double scale = ItemScale(item);
    const TWaveUnits u = WaveUnits(ctx, scale);
    TQVPixelRect r = CalcItemRectPx(ctx, item);
    const int drag = DragCode(item);
    const int dy = item.Offset.Y;
    int periods = mark->ValueWord();
    int x = r.Left;
    if (drag == 1) x += item.Offset.X;
    // Dragging the end handle adds a period for every eight pixels at 100 %.
    if (drag == 3) periods += dy * ctx.ZoomX / 100 / 8;
    // Dragging the handle far up would make the count negative. At 0 the first loop draws nothing,
    // while the second still draws one thin stroke.
    periods = std::clamp(periods, 0, MaxStrokes);
    const uint8_t flags = mark->Data().U8(MarkRec::ViewFlags);
    // The low two bits choose the arrow; 2 also turns the direction in which the wave is built.
    const int arrow = flags & 3;
    const bool hidden = MarkHidden(ctx, *mark);
    if (!hidden || HideShow(ctx)) {
        const TQVColor color = MarkColour(ctx, *mark, item, hidden, TMarkColourForm::Full);
        TQVCanvas& g = ctx.G();
        WavePen(g, color, u.U);
        const int half = u.Z / 2;
        if (arrow == 2) {
            // Built from the bottom up.
            int y = r.Bottom - u.G + (drag == 1 || drag == 3 ? dy : 0);
            for (int n = 0; n < periods; ++n, y -= u.S)
                g.Line(x + u.h, y - u.V, x + u.Z - u.h, y);
            // y now stands one period beyond the last thick stroke and the thin ones walk back
            // from it, one more than the thick: 3 periods give 4 thin strokes. The first and the
            // last are cut at half the width.
            WavePen(g, color, u.R);
            for (int j = 0; j <= periods; ++j, y += u.S)
                g.Line(j == 0 ? x + half : x + u.Z, j == 0 ? y + u.V + u.h : y + u.h,
                       j == periods ? x + half : x, y + u.V - u.h);
        } else {
            // Built from the top, the wave grows downwards by its period count alone, so drag code
            // 3 must not shift the start.
            int y = r.Top + u.G + (drag == 1 ? dy : 0);
            for (int n = 0; n < periods; ++n, y += u.S)
                g.Line(x + u.h, y + u.V, x + u.Z - u.h, y);
            WavePen(g, color, u.R);
            for (int j = 0; j <= periods; ++j, y -= u.S)
                g.Line(j == 0 ? x + half : x + u.Z, j == 0 ? y - u.V - u.h : y - u.h,
                       j == periods ? x + half : x, y + u.h - u.V);
        }
        if (arrow != 0 || mark->Value() != 0) {
            g.SetPen(color, 1);
            g.SetBrush(color);
            // Value 1 puts the head at the top even when the flag bits ask for the other end.
            if (arrow == 1 || mark->Value() == 1) {
                const int t = r.Top + (drag == 1 ? dy : 0);
                g.Polygon({{double(x + u.U), double(t)},
                           {double(x + u.V), double(t + u.V)},
                           {double(x), double(t + u.V)}});
            } else {
                const int t = r.Bottom + (drag == 1 || drag == 3 ? dy : 0);
                g.Polygon({{double(x + u.U), double(t)},
                           {double(x + u.V), double(t - u.V)},
                           {double(x), double(t - u.V)}});
            }
        }
    }
    // The strokes above added the drag offset themselves, so r still holds the undragged place.
    // Handles and cross need the moved one; shifting r earlier would count the drag twice.
    TQVPixelRect marks = r;
    if (drag == 1) marks = {r.Left + item.Offset.X, r.Top + dy, r.Right + item.Offset.X, r.Bottom + dy};
    if (drag == 3) marks.Bottom += dy;
    if (DrawMarkSelection(ctx, item, marks)) DrawHandle(ctx, (marks.Left + marks.Right) / 2, marks.Bottom);
    DrawLessonCross(ctx, mark->Data().U8(MarkRec::ViewFlags), marks);
}

} // namespace qv
