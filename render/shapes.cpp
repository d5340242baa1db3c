// Free lines with heads at either end, arcs, pies and chords of an ellipse,
// polylines, polygons and curves.
#include "layout/layoutrecords.h"
#include "model/graphics.h"
#include "model/itemtypes.h"
#include "render/objectdrawers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qv {

namespace {

// The kinds of a line's heads.
constexpr int HeadTriangle = 1;
constexpr int HeadCircle = 2;
constexpr int HeadDiamond = 3;

// The most points of a polyline drawn.
constexpr int MaxPoints = 0xFFFF;

struct TPoint {
    int X = 0, Y = 0;
};

// The sizes of a line's heads, from the line width as stored.
struct THeadSizes {
    // S is how far the line is cut back under a head, and W the half width of a triangle or
    // diamond. R and D are the circle's radius and diameter. A is the distance from the tip to the
    // diamond's widest points, while L and L2 are the lengths of the triangle and the diamond.
    int S, W, R, D, A, L, L2;
};

// One head at P, pointing along the line: its offsets are added at the
// first point and subtracted at the second.
void DrawHead(TQVCanvas& g, int kind, TPoint P, int sign, double c, double s, int sx, int sy, const THeadSizes& k) {
    // c and s are never negative, so sx and sy put the offset back into the line's quadrant, and
    // sign turns the head round at the second point. Rounding comes before the signs, so mirrored
    // lines get mirrored heads.
    auto at = [&](double dx, double dy) {
        return TQVPointF{double(P.X + sign * sx * RoundPx(dx)), double(P.Y + sign * sy * RoundPx(dy))};
    };
    switch (kind) {
    case HeadTriangle:
        // The tip is at P and the base lies inward along the line. For a line running right with L
        // at 8 and W at 3, a first head at (100, 50) has its base corners at (108, 47) and (108,
        // 53).
        g.FillPolygon({{double(P.X), double(P.Y)}, at(c * k.L + s * k.W, s * k.L - c * k.W),
                       at(c * k.L - s * k.W, s * k.L + c * k.W)});
        break;
    case HeadCircle: {
        // The box is built from two opposite corners so that the circle touches P and reaches
        // inward. On a line running right, a is R above P, and b is D further along and R below
        // it.
        const TQVPointF a = {double(P.X - sign * sx * RoundPx(s * k.R)), double(P.Y - sign * sy * RoundPx(c * k.R))};
        const TQVPointF b = at(c * k.D + s * k.R, s * k.D + c * k.R);
        // The direction signs can swap the two corners, so they are put in order before the
        // ellipse is filled.
        g.FillEllipse(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y));
        break;
    }
    case HeadDiamond:
        // The corners run from the tip at P to one side point, the far tip at L2 and the other
        // side point. This order keeps the outline from crossing itself.
        g.FillPolygon({{double(P.X), double(P.Y)}, at(c * k.A + s * k.W, s * k.A - c * k.W), at(c * k.L2, s * k.L2),
                       at(c * k.A - s * k.W, s * k.A + c * k.W)});
        break;
    default: break;
    }
}

} // namespace

// Works on the two end points in a fixed order: selection fill, drag, object offset, then
// straightening. The fill therefore shows where the line stood before the drag, while the line and
// its handles follow the mouse.
void DrawLineObject(TPageDrawContext& ctx, const TQVObjectCall& call) {
    const auto* line = dynamic_cast<const TQVLine*>(call.Element);
    if (!line) return;
    const TQVRecord& d = line->Data();
    const uint8_t heads = d.U8(LineRec::Caps);
    // The second head's low bit is the line's background bit.
    if (SkippedInPass(call, heads & 1)) return;
    const TQVViewStyle vs = ctx.ViewStyle;
    TQVPixelRect ends = ObjectRect(ctx, call, {line->GetX1(vs), line->GetY1(vs), line->GetX2(vs), line->GetY2(vs)});
    // The end points can lie in any order, since the line may run left or up, so the fill takes
    // the smaller and larger of each coordinate.
    if (!call.InMeasure && call.Item && IsObjectSelected(ctx, *call.Item))
        FillSelection(ctx, {std::min(ends.Left, ends.Right), std::min(ends.Top, ends.Bottom),
                            std::max(ends.Left, ends.Right), std::max(ends.Top, ends.Bottom)});
    if (call.Item) {
        const int dx = call.Item->Offset.X, dy = call.Item->Offset.Y;
        // Code 1 moves the whole line, 2 only its first end and 3 only its second.
        switch (DragCode(*call.Item)) {
        case 1: ends = {ends.Left + dx, ends.Top + dy, ends.Right + dx, ends.Bottom + dy}; break;
        case 2: ends.Left += dx, ends.Top += dy; break;
        case 3: ends.Right += dx, ends.Bottom += dy; break;
        default: break;
        }
    }
    OffsetObject(call, ends);
    // Kept before the straightening below, so the handles stay at the line's own end points even
    // where the drawn line is moved to their middle.
    const TQVPixelRect marks = ends;
    TPoint P1{ends.Left, ends.Top}, P2{ends.Right, ends.Bottom};
    // Value 1 makes the line vertical and 2 horizontal, halfway between the ends: x values of 10
    // and 30 both become 20.
    switch (d.U8(LineRec::Orientation) & 7) {
    case 1: P1.X = P2.X = (P1.X + P2.X) / 2; break;
    case 2: P1.Y = P2.Y = (P1.Y + P2.Y) / 2; break;
    default: break;
    }

    const TQVColor color = d.U32(LineRec::LineColor);
    const double w = line->LineWidth();
    TQVCanvas& g = ctx.G();
    g.SetPen(color, w * ctx.ZoomScale / 10000, PenStyleOf(d.U8(LineRec::PenStyle)));
    if (heads == 0) {
        g.Line(P1.X, P1.Y, P2.X, P2.Y);
    } else {
        // The direction from P1 to P2 is (sx c, sy s).
        const double theta = P1.X == P2.X ? M_PI / 2
                                          : std::fabs(std::atan(static_cast<double>(P1.Y - P2.Y) / (P1.X - P2.X)));
        const double s = std::sin(theta), c = std::cos(theta);
        // The signs carry the direction that the absolute angle has lost. From (10, 50) to (40,
        // 10), c is 0.6 and s is 0.8, with sx at 1 and sy at -1, so the line runs right and up.
        // Equal coordinates count as 1.
        const int sx = P1.X - P2.X < 1 ? 1 : -1, sy = P1.Y - P2.Y < 1 ? 1 : -1;
        THeadSizes k;
        k.S = k.W = RoundPx(ctx.Px2 + w);
        k.R = RoundPx(ctx.Px1 + w);
        k.D = 2 * k.R;
        k.A = RoundPx(ctx.Px3 + w);
        k.L = RoundPx(ctx.Px6 + 2 * w);
        k.L2 = RoundPx(ctx.Px7 + 2 * w);
        // The high four bits give the head at P1 and the low four the head at P2: 0x13 is a
        // triangle at the first end and a diamond at the second.
        const int first = heads >> 4, second = heads & 0x0F;
        // An end with a head stops where the head begins.
        const int inX = sx * RoundPx(c * k.S), inY = sy * RoundPx(s * k.S);
        TQVPointF a{double(P1.X), double(P1.Y)}, b{double(P2.X), double(P2.Y)};
        // The range must match the cases in DrawHead. A kind outside it draws no head, so its end
        // has to keep its full length or the line would stop short.
        if (first >= HeadTriangle && first <= HeadDiamond) a = {a.X + inX, a.Y + inY};
        if (second >= HeadTriangle && second <= HeadDiamond) b = {b.X - inX, b.Y - inY};
        g.Line(a.X, a.Y, b.X, b.Y);
        g.SetBrush(color);
        DrawHead(g, first, P1, 1, c, s, sx, sy, k);
        DrawHead(g, second, P2, -1, c, s, sx, sy, k);
    }
    if (ObjectSelected(ctx, call)) DrawHandles2(ctx, marks);
}

void DrawArcObject(TPageDrawContext& ctx, const TQVObjectCall& call) {
    const auto* arc = dynamic_cast<const TQVArc*>(call.Element);
    if (!arc) return;
    const TQVRecord& d = arc->Data();
    const TQVViewStyle vs = ctx.ViewStyle;
    const int x = arc->GetX(vs), y = arc->GetY(vs);
    const TQVCalcRect points{d.I16(ArcRec::StartX), d.I16(ArcRec::StartY), d.I16(ArcRec::EndX), d.I16(ArcRec::EndY)};
    // p1 and p2 are points held as rectangles of no size, so that the same offset and move helpers
    // serve them and the box.
    TQVPixelRect r, p1, p2;
    if (call.InMeasure && call.Item) {
        r = CalcItemRectPx(ctx, *call.Item);
        const TQVPixelRect p = CalcItemRectPx(ctx, *call.Item, points);
        p1 = {p.Left, p.Top, p.Left, p.Top};
        p2 = {p.Right, p.Bottom, p.Right, p.Bottom};
    } else {
        r = PageObjectRect(ctx, call.Item, {x, y, x + d.U16(ArcRec::Width), y + d.U16(ArcRec::Height)});
        p1 = ScaleRectPx(ctx, {points.Left, points.Top, points.Left, points.Top});
        p2 = ScaleRectPx(ctx, {points.Right, points.Bottom, points.Right, points.Bottom});
    }
    if (SkippedInPass(call, d.U8(ArcRec::DrawFlags) & 1)) return;
    if (!call.InMeasure && call.Item && IsObjectSelected(ctx, *call.Item)) FillSelection(ctx, r);
    // Drag codes 1 to 9 move the box (1 with both points); 10 and 11 move
    // the start and the end point.
    const int drag = call.Item ? DragCode(*call.Item) : 0;
    const int dx = call.Item ? call.Item->Offset.X : 0, dy = call.Item ? call.Item->Offset.Y : 0;
    auto move = [&](TQVPixelRect& p) { p = {p.Left + dx, p.Top + dy, p.Right + dx, p.Bottom + dy}; };
    if (drag >= 1 && drag <= 9) ApplyObjectDrag(call.Item, r);
    if (drag == 1 || drag == 10) move(p1);
    if (drag == 1 || drag == 11) move(p2);
    // The box and both points must get the same offset, or the angles taken from them below would
    // change.
    OffsetObject(call, r);
    OffsetObject(call, p1);
    OffsetObject(call, p2);

    TQVCanvas& g = ctx.G();
    const TQVColor pen = d.U32(ArcRec::LineColor);
    const TQVPenStyle penStyle = PenStyleOf(d.U8(ArcRec::PenStyle));
    const uint8_t fill = d.U8(ArcRec::BrushStyle);
    const TQVColor fillColor = d.U32(ArcRec::FillColor);
    const float lineWidth = arc->LineWidth();
    const uint8_t type = arc->ItemType();
    if (type == itArcChord) {
        // A chord is drawn through the points on the plain canvas.
        g.SetPen(pen, lineWidth != 0 ? RoundPx(lineWidth * ctx.ZoomX / 100.0) : ctx.Px1, penStyle);
        g.SetBrush(fillColor, BrushStyleOf(fill));
        g.Chord(r.Left, r.Top, r.Right, r.Bottom, p1.Left, p1.Top, p2.Left, p2.Top);
    } else {
        // Whole degrees, clockwise from the end point through the sweep.
        const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
        // Angles grow clockwise from the right because y grows downwards. A point straight above
        // or below the centre is answered first, as it would divide by zero. An offset of (-10,
        // -10) gives 45 + 180 = 225, and (10, -10) gives -45 + 360 = 315.
        auto angle = [&](int px, int py) {
            if (px == cx) return py >= cy ? 90 : 270;
            const int ddx = px - cx, ddy = py - cy;
            int a = RoundPx(std::atan(static_cast<double>(ddy) / ddx) * 180 / M_PI);
            if (ddx < 0) a += 180;
            else if (ddy < 0) a += 360;
            return a;
        };
        const int e = angle(p2.Left, p2.Top), b = angle(p1.Left, p1.Top);
        // Adding 360 carries the sweep across the zero angle: from an end angle of 300 to a start
        // angle of 30 it is 90, not -270.
        const int sweep = b < e ? b - e + 360 : b - e;
        const TQVRectF box{double(r.Left), double(r.Top), double(r.Right), double(r.Bottom)};
        // A pie is painted twice: first the inside without a pen, then the outline with a clear
        // brush, so the border lies over the fill. Brush value 1 means no fill, and a plain arc is
        // not filled at all.
        if (type == itPie && fill != 1) {
            // Hatches in the fill colour on white, as rectangles hatch.
            g.SetPen(pen, 1, TQVPenStyle::Clear);
            g.SetBrush(fillColor, BrushStyleOf(fill));
            g.PieAngles(box, e, sweep);
        }
        g.SetPen(pen, lineWidth * ctx.ZoomScale / 10000, penStyle);
        g.SetBrush(clWhite, TQVBrushStyle::Clear);
        if (type == itPie) g.PieAngles(box, e, sweep);
        else g.ArcAngles(box, e, sweep);
    }
    if (ObjectSelected(ctx, call)) {
        TQVPixelRect marks = CalcItemRectPx(ctx, *call.Item);
        if (drag >= 1 && drag <= 9) ApplyObjectDrag(call.Item, marks);
        OffsetObject(call, marks);
        DrawHandles8(ctx, marks);
        const int mx = (marks.Left + marks.Right) / 2, my = (marks.Top + marks.Bottom) / 2;
        DrawLineHandles(ctx, mx, my, p1.Left, p1.Top);
        DrawLineHandles(ctx, mx, my, p2.Left, p2.Top);
    }
}

void DrawPolylineObject(TPageDrawContext& ctx, const TQVObjectCall& call) {
    const auto* poly = dynamic_cast<const TQVPolyline*>(call.Element);
    if (!poly) return;
    const TQVRecord& d = poly->Data();
    const TQVViewStyle vs = ctx.ViewStyle;
    const int x = poly->GetX(vs), y = poly->GetY(vs);
    TQVPixelRect r = ObjectRect(ctx, call, {x, y, x + poly->GetWidth(vs), y + poly->GetHeight(vs)});
    const uint8_t flags = d.U8(PolylineRec::DrawFlags);
    if (SkippedInPass(call, flags & 1)) return;
    if (!call.InMeasure && call.Item && IsObjectSelected(ctx, *call.Item)) FillSelection(ctx, r);
    const int drag = call.Item ? DragCode(*call.Item) : 0;
    const int dx = call.Item ? call.Item->Offset.X : 0, dy = call.Item ? call.Item->Offset.Y : 0;
    if (drag == 1) r = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
    if (drag == 6) r.Right += dx, r.Bottom += dy;
    OffsetObject(call, r);

    // The lower bound matters as well: a negative count cast to size_t would ask reserve for an
    // enormous size.
    const int n = std::clamp(poly->PointCount(), 0, MaxPoints);
    const int shape = d.U8(PolylineRec::Shape);
    std::vector<TQVPointF> points;
    points.reserve(static_cast<size_t>(n));
    if (drag > 1 && shape == 0) {
        // A zigzag spreads its points over the box being dragged; two points
        // are a straight line across it.
        const int half = (r.Bottom - r.Top) / 2;
        if (n == 2) {
            points = {{double(r.Left), double(r.Top + half)}, {double(r.Right), double(r.Top + half)}};
        } else if (n > 2) {
            // The inner points stand two steps apart and the outer ones a single step from their
            // neighbours. Five points over a width of 60 give a step of 10 and x at 0, 10, 30, 50
            // and 60, the inner ones going top, bottom, top. More than two points are needed here,
            // or the divisor would be 0.
            const int step = (r.Right - r.Left) / (2 * n - 4);
            points.push_back({double(r.Left), double(r.Top + half)});
            for (int i = 1; i <= n - 2; ++i)
                points.push_back({double(r.Left + (2 * i - 1) * step), double(i % 2 == 1 ? r.Top : r.Bottom)});
            points.push_back({double(r.Left + (2 * n - 4) * step), double(r.Top + half)});
        }
    } else {
        // The stored points; while one of a free shape's points is dragged,
        // that point follows the mouse.
        const double k = static_cast<double>(ctx.ZoomX) * ctx.ObjectScale / 80000;
        // Point handles are numbered from 20, so handle 23 drags the point with index 3. The value
        // -1 matches no index and leaves the points in place.
        const int dragged = drag > 1 && shape >= 2 && ctx.Window ? ctx.Window->FDragHandle - 20 : -1;
        for (int i = 0; i < n; ++i) {
            double px = r.Left + RoundPx(poly->GetPointX(i, vs) * k), py = r.Top + RoundPx(poly->GetPointY(i, vs) * k);
            if (i == dragged) px += dx, py += dy;
            points.push_back({px, py});
        }
    }

    TQVCanvas& g = ctx.G();
    const uint8_t fill = d.U8(PolylineRec::BrushStyle);
    const TQVPenStyle pen = PenStyleOf(d.U8(PolylineRec::PenStyle));
    const bool curve = poly->ItemType() == itCurve;
    const TQVPen outline{d.U32(PolylineRec::LineColor), poly->LineWidth() * ctx.ZoomScale / 10000.0, pen};
    // With fewer than two points nothing is painted, but the selection marks below are still
    // drawn.
    if (points.size() >= 2) {
        // A fill or flag 0x10 closes the shape, so its last point is joined to the first;
        // otherwise the line stays open. Fill and outline both use the closed form, which keeps
        // their edges together.
        if (fill != 1 || (flags & 0x10)) {
            if (fill != 1) {
                // Hatches in the fill colour on white, as rectangles hatch.
                g.SetBrush(d.U32(PolylineRec::FillColor), BrushStyleOf(fill));
                if (curve) {
                    TQVPath path;
                    path.AddClosedCurve(points);
                    g.FillPath(path);
                } else {
                    g.FillPolygon(points);
                }
            }
            if (pen != TQVPenStyle::Clear) {
                g.SetPen(outline);
                g.SetBrush(clWhite, TQVBrushStyle::Clear);
                if (curve) g.ClosedCurve(points);
                else g.Polygon(points);
            }
        } else {
            g.SetPen(outline);
            if (curve) g.Curve(points);
            else g.Polyline(points);
        }
    }
    if (ObjectSelected(ctx, call)) {
        // Shape 255 gets a handle on each point. They are taken from the list just built, so the
        // handle of a dragged point moves along with it.
        if (shape == 255)
            for (const TQVPointF& p : points) DrawHandle(ctx, static_cast<int>(p.X), static_cast<int>(p.Y));
        else DrawResizeCorners(ctx, r);
    }
}

} // namespace qv
