// Slurs and ties: a straight line, a zigzag, a dashed curve or a filled
// crescent from the start point to the end point, with handles at the ends
// and at the control points when selected.
#include "layout/layoutrecords.h"
#include "model/liga.h"
#include "model/note.h"
#include "model/score.h"
#include "render/drawers.h"
#include "render/itemdrawing.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

struct TPoint {
    double X = 0;
    double Y = 0;
};

TQVPointF F(TPoint p) { return {p.X, p.Y}; }

// The angle of a point seen from S against the reference angle of the
// curve, folded into the half turn the crescent's sides are told by.
double RelativeAngle(TPoint s, TPoint c, double phi) {
    const double alpha = c.X == s.X ? M_PI / 2 : std::atan((c.Y - s.Y) / (c.X - s.X));
    if (c.X >= s.X) return alpha - phi;
    if (c.Y < s.Y) return alpha + M_PI / 2 - phi;
    return M_PI / 2 - alpha - phi;
}

bool InHalfTurn(double angle) { return angle > 0 && angle < M_PI; }

// The filled crescent: the outer curve S, C1, C2, E and back along an inner
// curve whose control points stand t further out, thick in the middle.
TQVPath Crescent(TPoint s, TPoint c1, TPoint c2, TPoint e, double t) {
    const double theta = e.X == s.X ? M_PI / 2 : std::atan((e.Y - s.Y) / (e.X - s.X));
    double phi = theta;
    if (e.X < s.X) phi = e.Y < s.Y ? theta + M_PI / 2 : -M_PI / 2 - theta;
    const double s1 = InHalfTurn(RelativeAngle(s, c1, phi)) ? t : -t;
    double s2;
    if (InHalfTurn(RelativeAngle(s, c2, phi))) s2 = s1 < 0 ? -t : t;
    else s2 = s1 > 0 ? -t : t;
    const double cs = std::cos(theta), sn = std::sin(theta);
    auto rotate = [&](double x, double y) { return TPoint{x * cs - y * sn, x * sn + y * cs}; };
    const TPoint d1 = rotate(-t, s1), d2 = rotate(s2, s1);
    TQVPath path;
    path.MoveTo(s.X, s.Y);
    path.BezierTo(F(c1), F(c2), F(e));
    path.BezierTo({c2.X + d2.X, c2.Y + d2.Y}, {c1.X + d1.X, c1.Y + d1.Y}, F(s));
    path.CloseFigure();
    return path;
}

// The zigzag of a wavy slur along the line from S to E. The step is at
// least a pixel (the unit length rounds to 0 at small zooms) and the points
// are capped, so that no span makes the list grow without end.
std::vector<TQVPointF> Zigzag(TPoint s, TPoint e, double rise, int px1, int px2) {
    constexpr size_t MaxPoints = 20000;
    std::vector<TQVPointF> points{{s.X, s.Y}};
    if (e.X == s.X) return points;
    const double slope = rise / (e.X - s.X);
    const int step = std::max(px1, 1);
    double x = s.X;
    while (x < e.X - px2 && points.size() + 2 <= MaxPoints) {
        x += step;
        points.push_back({x, s.Y + (x - s.X) * slope + px1});
        x += step;
        points.push_back({x, s.Y + (x - s.X) * slope - px1});
    }
    return points;
}

} // namespace

void DrawSlur(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const auto* liga = dynamic_cast<const TQVLiga*>(item.Item);
    if (!liga || !StaffGuard(ctx, item)) return;
    const auto* note = dynamic_cast<const TQVNote*>(liga->Owner());
    if (note && !VoiceVisible(*note)) return;

    // The end points, and the control points relative to them.
    const TQVViewStyle vs = ctx.ViewStyle;
    const TQVPixelRect ends = CalcItemRectPx(ctx, item, item.Rect2);
    const double ss = ctx.SystemScale;
    auto scaled = [&](int16_t v) { return static_cast<int32_t>(RoundPx(v * ss / 100)); };
    const TQVCalcRect controls{item.Rect2.Left + scaled(liga->GetControl1X(vs)),
                               item.Rect2.Top + scaled(liga->GetControl1Y(vs)),
                               item.Rect2.Right + scaled(liga->GetControl2X(vs)),
                               item.Rect2.Bottom + scaled(liga->GetControl2Y(vs))};
    const TQVPixelRect cr = CalcItemRectPx(ctx, item, controls);
    TPoint s{double(ends.Left), double(ends.Top)}, e{double(ends.Right), double(ends.Bottom)};
    TPoint c1{double(cr.Left), double(cr.Top)}, c2{double(cr.Right), double(cr.Bottom)};

    const uint8_t viewFlags = liga->GetViewFlags(vs);
    const uint8_t scoreFlags = liga->Data().U8(LigaRec::Flags);
    const bool hidden = (viewFlags & 0x80) != 0;
    const bool levelEnds = (scoreFlags & 0x10) != 0;
    const double dx = item.Offset.X, dy = item.Offset.Y;
    auto move = [&](TPoint& p, double mx, double my) { p.X += mx, p.Y += my; };
    switch (DragCode(item)) {
    case 1: move(s, dx, dy), move(e, dx, dy), move(c1, dx, dy), move(c2, dx, dy); break;
    case 2:
        move(s, dx, dy), move(c1, dx, dy);
        if (levelEnds) move(e, 0, dy), move(c2, 0, dy);
        break;
    case 4:
        move(e, dx, dy), move(c2, dx, dy);
        if (levelEnds) move(s, 0, dy), move(c1, 0, dy);
        break;
    case 6: move(c1, dx, dy), move(c2, dx, dy); break;
    case 10: move(c1, dx, dy); break;
    case 11: move(c2, dx, dy); break;
    default: break;
    }

    // Line kind: 8 straight, 4 wavy, 0 and 12 curves.
    const int kind = scoreFlags & 0x0C;
    const bool curve = kind != 8 && kind != 4;
    if ((!hidden || ShowsHidden(ctx)) && !(scoreFlags & 0x80)) {
        TQVColor color = liga->Data().U32(LigaRec::Color);
        if (hidden) color = clSilver;
        else if (note) color = VoiceDataColor(ctx, color, note->VoiceRef.VoiceId, note->VoiceRef.PartIndex);
        const double width = liga->Data().Single(LigaRec::LineWidth);
        const uint8_t penStyle = liga->Data().U8(LigaRec::LineStyle);
        const double scale = ItemScale(item);
        const bool rescaled = scale != 100 || ss != 100;
        TQVCanvas& g = ctx.G();
        if (kind == 8) {
            double w = ctx.Px1;
            if (width != 0) w = rescaled ? width * ctx.ZoomX * ss * scale / 1000000 : width * ctx.ZoomScale / 10000;
            g.SetPen(color, w);
            g.Line(s.X, s.Y, e.X, e.Y);
        } else if (kind == 4) {
            const double rise = e.Y - s.Y + (DragCode(item) == 3 ? dy : 0);
            g.SetPen(color, ctx.Px1);
            g.Polyline(Zigzag(s, e, rise, ctx.Px1, ctx.Px2));
        } else if (penStyle != 0) {
            double w = width;
            if (w == 0) w = rescaled ? ctx.ZoomX * ss * scale / 1500000 : ctx.PxHalf;
            g.SetPen(color, w, DashStyleOf(penStyle));
            g.PolyBezier({F(s), F(c1), F(c2), F(e)});
        } else {
            // The weight byte of a light curve is not kept in this record:
            // every crescent takes the normal thickness.
            const double t = width != 0 ? width : ctx.Px1Half;
            g.SetBrush(color);
            g.FillPath(Crescent(s, c1, c2, e, t));
        }
    }

    if (IsItemSelected(ctx, item)) {
        const TQVPixelRect r{int(s.X), int(s.Y), int(e.X), int(e.Y)};
        DrawHandles2(ctx, r);
        if (curve) {
            DrawLineHandles(ctx, int(s.X), int(s.Y), int(c1.X), int(c1.Y));
            DrawLineHandles(ctx, int(e.X), int(e.Y), int(c2.X), int(c2.Y));
            DrawHandle(ctx, int(c1.X + c2.X) / 2, int(c1.Y + c2.Y) / 2);
        }
    }
}

} // namespace qv
