/*
 * Turns drawing calls into Qt painter paths, images and texts, and hands them to virtual output
 * methods that a backend overrides. A drawing call writes a line of text when recording is on,
 * builds its figure in canvas coordinates, and sends it through Fill and Stroke with the pen and
 * brush held in FState. Texts are shaped at one reference size, kept in a cache shared by all
 * canvases, and scaled when drawn or measured. The paint device canvas moves transform, clip and
 * pen mode from FState to a QPainter just before it paints. Bitmap and PDF canvases supply the
 * device and own it.
 */
#include "platform/graphics/canvas.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <numbers>

#include <QFont>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QString>

#include "platform/base/codepage.h"
#include "platform/base/units.h"
#include "platform/graphics/fonts.h"
#include "platform/graphics/picture.h"

namespace qv {

// ---------------------------------------------------------------- helpers

std::string FormatCoord(double value)
{
    // Whole numbers print without a decimal point. The bound of 1e15 keeps the cast to long long
    // in range; larger values, infinities and NaN take the snprintf route below.
    if (value == std::floor(value) && std::abs(value) < 1e15)
        return std::to_string(static_cast<long long>(value));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    std::string s = buffer;
    // The decimal point stops this loop, so zeros in front of it survive: 9.9999 prints as
    // "10.000", shrinks to "10." and then to "10", while 2.5 goes from "2.500" to "2.5".
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    // A small negative value such as -0.0004 prints as "-0.000" and is cut to "-0"; it is written
    // as plain "0" so that recorded lines do not differ by the sign of nothing.
    return s == "-0" ? "0" : s;
}

namespace {

constexpr double Pi = std::numbers::pi;

std::string Hex(TQVColor c)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "$%08X", c);
    return buffer;
}

std::string Pt(double x, double y) { return FormatCoord(x) + "," + FormatCoord(y); }

std::string Points(const std::vector<TQVPointF>& points)
{
    std::string s;
    for (const auto& p : points) {
        if (!s.empty())
            s += " ";
        s += "(" + Pt(p.X, p.Y) + ")";
    }
    return s;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

QColor ToQColor(TQVColor c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

QPointF Q(TQVPointF p) { return QPointF(p.X, p.Y); }

// An image of one pixel at a resolution: the device the fonts of a canvas
// are measured on.
const QImage& MetricDevice(int pixelsPerInch)
{
    // Font metrics take the address of these images. A std::map does not move its entries when
    // others are added, so a reference handed out earlier stays good.
    static std::map<int, QImage> devices;
    auto found = devices.find(pixelsPerInch);
    if (found == devices.end()) {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        // Qt wants whole dots per metre: 96 / 0.0254 is 3779.5, which becomes 3780.
        const int dpm = static_cast<int>(std::lround(pixelsPerInch / 0.0254));
        image.setDotsPerMeterX(dpm);
        image.setDotsPerMeterY(dpm);
        found = devices.emplace(pixelsPerInch, image).first;
    }
    return found->second;
}

// Cell height and average character width per pixel of em, per face.
struct TFaceRatios {
    // Both ratios are used as divisors, Cell directly in EmPixels and Average through the natural
    // width in QtFont, so neither may be zero.
    double Cell = 1;
    double Average = 0.5;
};

// Measures a face once at an em of 1000 pixels and keeps the result under family, bold and italic.
// Size and stretch are left out of the key because the probe replaces both. Dropping the stretch
// matters: QtFont works out its stretch from the natural average width returned here.
TFaceRatios FaceRatios(const QFont& face)
{
    static std::map<QString, TFaceRatios> cache;
    const QString key = face.family() + (face.bold() ? "|b" : "|") + (face.italic() ? "i" : "");
    auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    QFont probe = face;
    probe.setStretch(QFont::Unstretched);
    probe.setPointSizeF(750); // 1000 pixels at 96 ppi
    QFontMetricsF fm(probe, const_cast<QImage*>(&MetricDevice(96)));
    TFaceRatios ratios{(fm.ascent() + fm.descent()) / 1000.0, fm.averageCharWidth() / 1000.0};
    // A face that reports no height or width gets the defaults of TFaceRatios, which keeps the
    // later divisions defined.
    if (ratios.Cell <= 0)
        ratios.Cell = 1;
    if (ratios.Average <= 0)
        ratios.Average = 0.5;
    cache.emplace(key, ratios);
    return ratios;
}

// Control points of a cardinal spline through the points, as a Bézier run
// appended to the path (the path is moved to the first point first).
void AddCardinal(QPainterPath& path, const std::vector<TQVPointF>& p, double tension, bool closed)
{
    const size_t n = p.size();
    if (n == 0)
        return;
    path.moveTo(Q(p[0]));
    if (n == 1)
        return;
    // The tangent at a point is the tension times the vector between its two neighbours, and a
    // Bézier control point lies a third of the tangent away. With tension 0.5, k is 1/6: for
    // (0,0), (60,0), (60,60) the first segment gets the control points (10,0) and (50,-10).
    // Tension 0 puts the control points on the ends and gives straight lines.
    const double k = tension / 3;
    // Neighbours beyond the ends: a closed curve wraps round, so index -1 of three points is point
    // 2, and an open one repeats its end point. The second modulo is needed because % keeps the
    // sign of a negative index.
    auto at = [&](long i) -> QPointF {
        if (closed)
            return Q(p[static_cast<size_t>((i % static_cast<long>(n) + static_cast<long>(n)) % static_cast<long>(n))]);
        return Q(p[static_cast<size_t>(std::clamp(i, 0L, static_cast<long>(n) - 1))]);
    };
    // A closed curve has one segment more, from the last point back to the first.
    const long segments = closed ? static_cast<long>(n) : static_cast<long>(n) - 1;
    for (long i = 0; i < segments; ++i) {
        const QPointF p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
        path.cubicTo(p1 + (p2 - p0) * k, p2 - (p3 - p1) * k, p2);
    }
    if (closed)
        path.closeSubpath();
}

// Parametric angle (degrees, counter-clockwise on the screen) of the ray
// from the centre of an ellipse through a point.
double RayAngle(const QRectF& box, double px, double py)
{
    const double rx = box.width() / 2, ry = box.height() / 2;
    const double cx = box.center().x(), cy = box.center().y();
    if (rx == 0 || ry == 0)
        return 0;
    // Dividing by the radii turns the ray's direction into the parametric angle that ArcFigure
    // passes to Qt; the sign of y is turned because y grows downwards. In a box 200 wide and 100
    // high, the point 100 right of and 50 above the centre gives 45 degrees, though its ray rises
    // at about 27. A box without width or height has no such angle and gives 0 above.
    return std::atan2(-(py - cy) / ry, (px - cx) / rx) * 180 / Pi;
}

// Parametric angle (degrees, counter-clockwise) of the point of an ellipse
// that lies on a ray at a screen angle (degrees, clockwise).
double ScreenAngle(const QRectF& box, double degrees)
{
    const double a = degrees * Pi / 180;
    // The distance of 1000 is arbitrary, since RayAngle uses just the direction. In a circle, 90
    // degrees clockwise points down and comes back as -90.
    return RayAngle(box, box.center().x() + std::cos(a) * 1000, box.center().y() + std::sin(a) * 1000);
}

// Builds the figure by kind: 1 is a pie, 2 a chord, and other values an open arc. For the pie,
// arcTo itself draws the first radius, from the centre to the start of the arc, and closing draws
// the second. The other kinds move to the arc's start first, or arcTo would add a line from the
// path's origin.
QPainterPath ArcFigure(const QRectF& box, double start, double sweep, int kind)
{
    QPainterPath path;
    if (kind == 1) {
        path.moveTo(box.center());
        path.arcTo(box, start, sweep);
        path.closeSubpath();
    } else {
        path.arcMoveTo(box, start);
        path.arcTo(box, start, sweep);
        if (kind == 2)
            path.closeSubpath();
    }
    return path;
}

// Arc from the ray through (x1,y1) to the ray through (x2,y2), counter-clockwise; the points need
// not lie on the ellipse. Right and bottom are exclusive, hence the 1 taken off. The sweep is
// brought into the range above 0 up to 360: from 170 to -170 the difference of -340 becomes 20,
// and two equal rays give the whole ellipse.
QPainterPath ArcByPoints(double l, double t, double r, double b, double x1, double y1, double x2,
                         double y2, int kind)
{
    const QRectF box(QPointF(l, t), QPointF(r - 1, b - 1));
    const double start = RayAngle(box, x1, y1);
    double sweep = RayAngle(box, x2, y2) - start;
    while (sweep <= 0)
        sweep += 360;
    while (sweep > 360)
        sweep -= 360;
    return ArcFigure(box, start, sweep, kind);
}

// Takes angles clockwise on the screen, and uses the box as given, without the pixel ArcByPoints
// takes off. A full turn is handled apart, because its two ends fall on the same ray and the
// conversion to parametric angles would lose the sweep.
QPainterPath ArcByAngles(const TQVRectF& b, double startAngle, double sweep, int kind)
{
    const QRectF box(b.Left, b.Top, b.Width(), b.Height());
    if (std::abs(sweep) >= 360)
        return ArcFigure(box, -startAngle, sweep > 0 ? -360 : 360, kind);
    const double start = ScreenAngle(box, startAngle);
    double end = ScreenAngle(box, startAngle + sweep);
    // Clockwise on the screen is a negative Qt sweep of about the same size.
    double delta = end - start;
    // Both angles come from atan2 and may be a full turn apart from the real course, so the
    // difference is moved to within 180 degrees of -sweep. In a circle, a start of 170 and a sweep
    // of 40 give -170 and 150; the difference of 320 becomes -40.
    while (delta > -sweep + 180)
        delta -= 360;
    while (delta <= -sweep - 180)
        delta += 360;
    return ArcFigure(box, start, delta, kind);
}

// Integer coordinates are pixel centres, so the edges of a filled area lie half a pixel before
// them. A box from 0 to 10 becomes -0.5 to 9.5, which covers the pixels 0 to 9 in full, and two
// boxes that share an edge meet without gap or overlap.
QRectF FillBox(double l, double t, double r, double b)
{
    return QRectF(QPointF(l - 0.5, t - 0.5), QPointF(r - 0.5, b - 0.5));
}

// The outline runs through the centres of the outermost pixels: a box from 0 to 10 gives a line
// from 0 to 9. An inside-frame pen is moved in by half its extra width, so that it does not reach
// past the box: with width 3 the line runs from 1 to 8 and the ink covers pixels 0 to 9.
QRectF OutlineBox(double l, double t, double r, double b, const TQVPen& pen)
{
    QRectF box(QPointF(l, t), QPointF(r - 1, b - 1));
    if (pen.Style == TQVPenStyle::InsideFrame && pen.Width > 1) {
        const double d = (pen.Width - 1) / 2;
        box.adjust(d, d, -d, -d);
    }
    return box;
}

} // namespace

// ---------------------------------------------------------------- TQVFont

int TQVFont::Height(int canvasPixelsPerInch) const
{
    // A positive result is a cell height, a negative one an em height. The cell height wins
    // whenever it is set, in the same order as in TQVCanvas::EmPixels.
    if (CellHeight > 0)
        return CellHeight;
    return -static_cast<int>(Round(EmPixels(canvasPixelsPerInch)));
}

// A negative height is an em height in pixels and is stored as a size in points: -16 at 96 pixels
// per inch gives 12. It has to clear CellHeight, which would otherwise still win. The font's own
// resolution, when set, goes before the canvas's. Zero changes nothing.
void TQVFont::SetHeight(int height, int canvasPixelsPerInch)
{
    if (height < 0) {
        CellHeight = 0;
        Size = -height * 72.0 / (PixelsPerInch > 0 ? PixelsPerInch : canvasPixelsPerInch);
    } else if (height > 0) {
        CellHeight = height;
    }
}

// Bits 1, 2, 4 and 8 stand for bold, italic, underline and strike-out; higher bits are ignored.
// StyleBits packs them the same way, so a change here must be made there too.
void TQVFont::SetStyleBits(int bits)
{
    Bold = bits & 1;
    Italic = bits & 2;
    Underline = bits & 4;
    StrikeOut = bits & 8;
}

int TQVFont::StyleBits() const
{
    return (Bold ? 1 : 0) | (Italic ? 2 : 0) | (Underline ? 4 : 0) | (StrikeOut ? 8 : 0);
}

// ---------------------------------------------------------------- TQVPath

void TQVPath::Note(const std::string& text)
{
    // Keeps a textual twin of the path, with its parts separated by spaces. Clip and path calls of
    // the canvas put it into their recorded lines, so a method that changes FPath has to add its
    // note as well.
    if (!FDescription.empty())
        FDescription += " ";
    FDescription += text;
}

void TQVPath::MoveTo(double x, double y)
{
    FPath.moveTo(x, y);
    Note("M" + Pt(x, y));
}

void TQVPath::LineTo(double x, double y)
{
    FPath.lineTo(x, y);
    Note("L" + Pt(x, y));
}

void TQVPath::BezierTo(TQVPointF c1, TQVPointF c2, TQVPointF end)
{
    FPath.cubicTo(Q(c1), Q(c2), Q(end));
    Note("C" + Pt(c1.X, c1.Y) + " " + Pt(c2.X, c2.Y) + " " + Pt(end.X, end.Y));
}

// Continues the current figure when the line starts where the path stands, and otherwise begins a
// new one. An empty path reports (0,0) as its position, which is why emptiness is tested
// separately.
void TQVPath::AddLine(TQVPointF a, TQVPointF b)
{
    if (FPath.elementCount() == 0 || FPath.currentPosition() != Q(a))
        FPath.moveTo(Q(a));
    FPath.lineTo(Q(b));
    Note("Line(" + Pt(a.X, a.Y) + " " + Pt(b.X, b.Y) + ")");
}

// Begins a new figure at the first point, even when the path already stands there. An empty list
// leaves the path alone but still adds its note.
void TQVPath::AddLines(const std::vector<TQVPointF>& points)
{
    for (size_t i = 0; i < points.size(); ++i) {
        if (i == 0)
            FPath.moveTo(Q(points[0]));
        else
            FPath.lineTo(Q(points[i]));
    }
    Note("Lines(" + Points(points) + ")");
}

void TQVPath::AddBezier(TQVPointF p0, TQVPointF c1, TQVPointF c2, TQVPointF p1)
{
    FPath.moveTo(Q(p0));
    FPath.cubicTo(Q(c1), Q(c2), Q(p1));
    Note("Bezier(" + Points({p0, c1, c2, p1}) + ")");
}

void TQVPath::AddCurve(const std::vector<TQVPointF>& points, double tension)
{
    AddCardinal(FPath, points, tension, false);
    Note("Curve(" + Points(points) + " t" + FormatCoord(tension) + ")");
}

void TQVPath::AddClosedCurve(const std::vector<TQVPointF>& points, double tension)
{
    AddCardinal(FPath, points, tension, true);
    Note("ClosedCurve(" + Points(points) + " t" + FormatCoord(tension) + ")");
}

void TQVPath::AddPolygon(const std::vector<TQVPointF>& points)
{
    QPolygonF polygon;
    for (const auto& p : points)
        polygon << Q(p);
    FPath.addPolygon(polygon);
    FPath.closeSubpath();
    Note("Polygon(" + Points(points) + ")");
}

// The corners go into the path as they are, without the half-pixel shift that FillBox gives
// TQVCanvas::Rectangle and FillRect; AddEllipse does the same.
void TQVPath::AddRectangle(const TQVRectF& r)
{
    FPath.addRect(QRectF(r.Left, r.Top, r.Width(), r.Height()));
    Note("Rect(" + Pt(r.Left, r.Top) + " " + Pt(r.Right, r.Bottom) + ")");
}

void TQVPath::AddEllipse(const TQVRectF& r)
{
    FPath.addEllipse(QRectF(r.Left, r.Top, r.Width(), r.Height()));
    Note("Ellipse(" + Pt(r.Left, r.Top) + " " + Pt(r.Right, r.Bottom) + ")");
}

void TQVPath::CloseFigure()
{
    FPath.closeSubpath();
    Note("Z");
}

// ---------------------------------------------------------------- TQVCanvas

TQVCanvas::TQVCanvas(int pixelsPerInch) : FPixelsPerInch(pixelsPerInch > 0 ? pixelsPerInch : 96) {}

TQVCanvas::~TQVCanvas() = default;

// The base canvas paints nothing. It can still keep state, record and measure, so a subclass
// overrides just the outputs it has a use for.
void TQVCanvas::OutputPath(const QPainterPath&, const QBrush*, const QPen*, bool) {}
void TQVCanvas::OutputImage(const TQVRectF&, const QImage&) {}
// Without a backend that keeps texts, a text is its outlines filled with the ink; place, font and
// string are then not needed.
void TQVCanvas::OutputText(const QPainterPath& outlines, const QTransform&, const QFont&, const QString&,
                           const QBrush& ink, bool antialias)
{
    OutputPath(outlines, &ink, nullptr, antialias);
}
void TQVCanvas::Record(const std::string&) {}

// Changes of pen, brush and font are not recorded by themselves, because the drawing calls write
// the values in force with PenText, BrushText and FontText.
void TQVCanvas::SetPen(const TQVPen& pen) { FState.Pen = pen; }
void TQVCanvas::SetPen(TQVColor color, double width, TQVPenStyle style)
{
    // The cap is not among the values given here, so it goes back to its default; to keep a round
    // cap, pass a whole TQVPen.
    FState.Pen = {color, width, style};
}
void TQVCanvas::SetBrush(const TQVBrush& brush) { FState.Brush = brush; }
void TQVCanvas::SetBrush(TQVColor color, TQVBrushStyle style) { FState.Brush = {color, style}; }
void TQVCanvas::SetFont(const TQVFont& font) { FState.Font = font; }

void TQVCanvas::SetAntialias(bool on)
{
    FState.Antialias = on;
    if (Recording())
        Record(std::string("SetAntialias(") + (on ? "on" : "off") + ")");
}

void TQVCanvas::SetPenMode(TQVPenMode mode)
{
    FState.PenMode = mode;
    if (Recording())
        Record(std::string("SetPenMode(") + (mode == TQVPenMode::Xor ? "xor" : "copy") + ")");
}

void TQVCanvas::SetViewportOrigin(double x, double y)
{
    FState.Origin = {x, y};
    if (Recording())
        Record("SetViewportOrigin(" + Pt(x, y) + ")");
}

// The new step is multiplied in from the left, and so acts on a point before the steps set
// earlier. After a translation by (10,0), scaling by 2 takes the point (1,1) to (2,2) and then to
// (12,2). Rotation and scaling follow the same order.
void TQVCanvas::TranslateTransform(double dx, double dy)
{
    FState.World = QTransform::fromTranslate(dx, dy) * FState.World;
    if (Recording())
        Record("TranslateTransform(" + Pt(dx, dy) + ")");
}

void TQVCanvas::RotateTransform(double degrees)
{
    QTransform r;
    r.rotate(degrees);
    FState.World = r * FState.World;
    if (Recording())
        Record("RotateTransform(" + FormatCoord(degrees) + ")");
}

void TQVCanvas::ScaleTransform(double sx, double sy)
{
    FState.World = QTransform::fromScale(sx, sy) * FState.World;
    if (Recording())
        Record("ScaleTransform(" + Pt(sx, sy) + ")");
}

// Leaves the viewport origin as it is; that is kept apart from the world transform.
void TQVCanvas::ResetTransform()
{
    FState.World.reset();
    if (Recording())
        Record("ResetTransform()");
}

// The origin is added after the world transform, so it counts in device pixels and is neither
// scaled nor rotated.
QTransform TQVCanvas::DeviceTransform() const
{
    return FState.World * QTransform::fromTranslate(FState.Origin.X, FState.Origin.Y);
}

// Takes the device clip back into the current coordinates. Under a rotation the result is the box
// around the turned clip and may be larger than the clip. Half pixels show: after SetClipRect from
// 0 to 10 the bounds are -0.5 to 9.5. Without a clip the method returns false and leaves bounds
// untouched.
bool TQVCanvas::ClipBounds(TQVRectF& bounds) const
{
    if (!FState.Clipped)
        return false;
    const QRectF r = DeviceTransform().inverted().mapRect(FState.Clip.boundingRect());
    bounds = {r.left(), r.top(), r.right(), r.bottom()};
    return true;
}

// The clip is stored in device coordinates, with the transform in force now, so later transform
// changes do not move it. It replaces the clip set before.
void TQVCanvas::SetClipRect(const TQVRectF& r)
{
    QPainterPath path;
    path.addRect(FillBox(r.Left, r.Top, r.Right, r.Bottom));
    FState.Clip = DeviceTransform().map(path);
    FState.Clipped = true;
    if (Recording())
        Record("SetClipRect(" + Pt(r.Left, r.Top) + "," + Pt(r.Right, r.Bottom) + ")");
}

void TQVCanvas::IntersectClipRect(const TQVRectF& r)
{
    QPainterPath path;
    path.addRect(FillBox(r.Left, r.Top, r.Right, r.Bottom));
    path = DeviceTransform().map(path);
    // Without a clip FState.Clip is not a usable operand: intersecting with an empty path would
    // shut out all drawing. The new rectangle is then taken as it is.
    FState.Clip = FState.Clipped ? FState.Clip.intersected(path) : path;
    FState.Clipped = true;
    if (Recording())
        Record("IntersectClipRect(" + Pt(r.Left, r.Top) + "," + Pt(r.Right, r.Bottom) + ")");
}

// The path is mapped to device coordinates as it stands, without the half-pixel shift the clip
// rectangles get from FillBox.
void TQVCanvas::SetClipPath(const TQVPath& path)
{
    FState.Clip = DeviceTransform().map(path.Path());
    FState.Clipped = true;
    if (Recording())
        Record("SetClipPath(" + path.Description() + ")");
}

void TQVCanvas::ResetClip()
{
    FState.Clipped = false;
    FState.Clip = QPainterPath();
    if (Recording())
        Record("ResetClip()");
}

// Pushes a copy of the whole state, pen position and clip included, and returns the new depth
// counted from 1. That number is what Restore expects.
int TQVCanvas::Save()
{
    FSaved.push_back(FState);
    if (Recording())
        Record("Save()");
    return static_cast<int>(FSaved.size());
}

// Goes back to the state saved under a number, and drops it along with those saved after it: with
// three states saved, Restore(2) brings back the second and leaves one. A negative number means
// the latest. Zero, or a number beyond the depth, changes nothing, though the call is still
// recorded.
void TQVCanvas::Restore(int saved)
{
    if (Recording())
        Record("Restore(" + std::to_string(saved) + ")");
    if (FSaved.empty())
        return;
    size_t index = saved < 0 ? FSaved.size() : static_cast<size_t>(saved);
    if (index == 0 || index > FSaved.size())
        return;
    FState = FSaved[index - 1];
    FSaved.resize(index - 1);
}

// ---- output helpers

std::string TQVCanvas::PenText() const
{
    // Indexed by the numeric value of the style, so the order of the names has to follow the
    // enumeration; the remainder below keeps the index inside the table. The same holds for the
    // table in BrushText.
    static const char* styles[] = {"solid", "dash", "dot", "dashdot", "dashdotdot", "clear", "insideframe"};
    const auto& p = FState.Pen;
    std::string s = "pen(" + Hex(p.Color) + "," + FormatCoord(p.Width) + "," +
                    styles[static_cast<int>(p.Style) % 7] + (p.Cap == TQVLineCap::Round ? ",round" : "") + ")";
    if (!FState.Antialias)
        s += " noaa";
    return s;
}

std::string TQVCanvas::BrushText() const
{
    static const char* styles[] = {"solid", "clear", "horizontal", "vertical", "fdiagonal", "bdiagonal", "cross", "diagcross"};
    const auto& b = FState.Brush;
    return "brush(" + Hex(b.Color) + "," + styles[static_cast<int>(b.Style) % 8] + ")";
}

// Writes the name, the size and the colour in each case, and the other attributes just where they
// are set, so that plain fonts give short lines. A cell height takes the place of the point size,
// as it does when the font is measured.
std::string TQVCanvas::FontText() const
{
    const auto& f = FState.Font;
    std::string s = "font(" + f.Name + ",";
    s += f.CellHeight > 0 ? "cell" + std::to_string(f.CellHeight) : FormatCoord(f.Size) + "pt";
    if (f.PixelsPerInch > 0)
        s += "@" + std::to_string(f.PixelsPerInch);
    if (f.Bold)
        s += ",bold";
    if (f.Italic)
        s += ",italic";
    if (f.Underline)
        s += ",underline";
    if (f.StrikeOut)
        s += ",strikeout";
    if (f.Width)
        s += ",width" + std::to_string(f.Width);
    if (f.Escapement)
        s += ",esc" + std::to_string(f.Escapement);
    if (f.Quality == TQVFontQuality::NonAntialiased)
        s += ",nonaa";
    else if (f.Quality == TQVFontQuality::Antialiased)
        s += ",aa";
    return s + "," + Hex(f.Color) + ")";
}

// Turns the canvas pen into a Qt pen; a clear pen draws nothing. The inside-frame style strokes as
// a solid line, since its effect lies in the smaller box made by OutlineBox.
void TQVCanvas::Stroke(const QPainterPath& path)
{
    const TQVPen& p = FState.Pen;
    if (p.Style == TQVPenStyle::Clear)
        return;
    QPen pen(ToQColor(p.Color));
    // Width 0 means a cosmetic pen to Qt, one device pixel wide under any transform. Here it
    // becomes a width of 1 that scales with the drawing.
    pen.setWidthF(p.Width <= 0 ? 1 : p.Width);
    pen.setCapStyle(p.Cap == TQVLineCap::Round ? Qt::RoundCap : Qt::FlatCap);
    pen.setJoinStyle(p.Cap == TQVLineCap::Round ? Qt::RoundJoin : Qt::MiterJoin);
    // Qt counts dash patterns in pen widths: with a pen 2 wide, the dash style draws 6 and leaves
    // 2 free.
    switch (p.Style) {
    case TQVPenStyle::Dash: pen.setDashPattern({3, 1}); break;
    case TQVPenStyle::Dot: pen.setDashPattern({1, 1}); break;
    case TQVPenStyle::DashDot: pen.setDashPattern({3, 1, 1, 1}); break;
    case TQVPenStyle::DashDotDot: pen.setDashPattern({3, 1, 1, 1, 1, 1}); break;
    default: break;
    }
    OutputPath(path, nullptr, &pen, FState.Antialias);
}

void TQVCanvas::Fill(const QPainterPath& path)
{
    const TQVBrush& b = FState.Brush;
    Qt::BrushStyle style = Qt::SolidPattern;
    switch (b.Style) {
    case TQVBrushStyle::Clear: return;
    case TQVBrushStyle::Solid: break;
    case TQVBrushStyle::Horizontal: style = Qt::HorPattern; break;
    case TQVBrushStyle::Vertical: style = Qt::VerPattern; break;
    case TQVBrushStyle::FDiagonal: style = Qt::FDiagPattern; break;
    case TQVBrushStyle::BDiagonal: style = Qt::BDiagPattern; break;
    case TQVBrushStyle::Cross: style = Qt::CrossPattern; break;
    case TQVBrushStyle::DiagCross: style = Qt::DiagCrossPattern; break;
    }
    // Qt paints just the lines of a hatch pattern and leaves the gaps see-through. The white layer
    // underneath makes the hatched area cover what was there before.
    if (style != Qt::SolidPattern) {
        const QBrush white(Qt::white);
        OutputPath(path, &white, nullptr, FState.Antialias);
    }
    const QBrush brush(ToQColor(b.Color), style);
    OutputPath(path, &brush, nullptr, FState.Antialias);
}

// Fills before stroking, so that the outline lies on top of the filled area.
void TQVCanvas::Shape(const QPainterPath& path, bool fill, bool stroke)
{
    if (fill)
        Fill(path);
    if (stroke)
        Stroke(path);
}

// ---- lines and curves

void TQVCanvas::MoveTo(double x, double y)
{
    FState.PenPosition = {x, y};
    if (Recording())
        Record("MoveTo(" + Pt(x, y) + ")");
}

// Draws from the stored pen position and moves it to the end. MoveTo and LineTo are the drawing
// calls that change it; Line, Polyline and the curves leave it alone. As part of FState it also
// comes back with Restore.
void TQVCanvas::LineTo(double x, double y)
{
    if (Recording())
        Record("LineTo(" + Pt(x, y) + ") " + PenText());
    QPainterPath path(Q(FState.PenPosition));
    path.lineTo(x, y);
    FState.PenPosition = {x, y};
    Stroke(path);
}

void TQVCanvas::Line(double x1, double y1, double x2, double y2)
{
    if (Recording())
        Record("Line(" + Pt(x1, y1) + "," + Pt(x2, y2) + ") " + PenText());
    QPainterPath path(QPointF(x1, y1));
    path.lineTo(x2, y2);
    Stroke(path);
}

// The call is recorded before its points are counted, so a list too short to draw still shows up
// in the record; PolyBezier does likewise.
void TQVCanvas::Polyline(const std::vector<TQVPointF>& points)
{
    if (Recording())
        Record("Polyline(" + Points(points) + ") " + PenText());
    if (points.size() < 2)
        return;
    QPainterPath path(Q(points[0]));
    for (size_t i = 1; i < points.size(); ++i)
        path.lineTo(Q(points[i]));
    Stroke(path);
}

void TQVCanvas::PolyBezier(const std::vector<TQVPointF>& points)
{
    if (Recording())
        Record("PolyBezier(" + Points(points) + ") " + PenText());
    if (points.size() < 4)
        return;
    QPainterPath path(Q(points[0]));
    // After the start point, each curve takes three points: two controls and an end. An incomplete
    // group at the end is left out: of nine points, 1 to 6 make two curves and the last two are
    // not used.
    for (size_t i = 1; i + 2 < points.size(); i += 3)
        path.cubicTo(Q(points[i]), Q(points[i + 1]), Q(points[i + 2]));
    Stroke(path);
}

void TQVCanvas::Curve(const std::vector<TQVPointF>& points, double tension)
{
    if (Recording())
        Record("Curve(" + Points(points) + ",t" + FormatCoord(tension) + ") " + PenText());
    QPainterPath path;
    AddCardinal(path, points, tension, false);
    Stroke(path);
}

void TQVCanvas::DrawPath(const TQVPath& path)
{
    if (Recording())
        Record("DrawPath(" + path.Description() + ") " + PenText());
    Stroke(path.Path());
}

// ---- shapes

void TQVCanvas::Polygon(const std::vector<TQVPointF>& points)
{
    if (Recording())
        Record("Polygon(" + Points(points) + ") " + PenText() + " " + BrushText());
    QPolygonF polygon;
    for (const auto& p : points)
        polygon << Q(p);
    QPainterPath path;
    // With the odd-even rule, areas that a self-crossing outline encloses twice stay empty, such
    // as the middle of a five-pointed star drawn in one line.
    path.setFillRule(Qt::OddEvenFill);
    path.addPolygon(polygon);
    path.closeSubpath();
    Shape(path, true, true);
}

void TQVCanvas::FillPolygon(const std::vector<TQVPointF>& points)
{
    if (Recording())
        Record("FillPolygon(" + Points(points) + ") " + BrushText());
    QPolygonF polygon;
    for (const auto& p : points)
        polygon << Q(p);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addPolygon(polygon);
    path.closeSubpath();
    Fill(path);
}

void TQVCanvas::ClosedCurve(const std::vector<TQVPointF>& points, double tension)
{
    if (Recording())
        Record("ClosedCurve(" + Points(points) + ",t" + FormatCoord(tension) + ") " + PenText() +
               " " + BrushText());
    QPainterPath path;
    AddCardinal(path, points, tension, true);
    Shape(path, true, true);
}

void TQVCanvas::FillPath(const TQVPath& path)
{
    if (Recording())
        Record("FillPath(" + path.Description() + ") " + BrushText());
    Fill(path.Path());
}

// Fill and outline need separate paths, because the fill covers whole pixels and the outline runs
// through pixel centres. For a box from 0 to 10 and a pen of width 1, the fill covers pixels 0 to
// 9 and the outline lies exactly on its outer ring. RoundRect and Ellipse are built the same way.
void TQVCanvas::Rectangle(double left, double top, double right, double bottom)
{
    if (Recording())
        Record("Rectangle(" + Pt(left, top) + "," + Pt(right, bottom) + ") " + PenText() + " " +
               BrushText());
    QPainterPath fill;
    fill.addRect(FillBox(left, top, right, bottom));
    Fill(fill);
    QPainterPath outline;
    outline.addRect(OutlineBox(left, top, right, bottom, FState.Pen));
    Stroke(outline);
}

void TQVCanvas::FillRect(double left, double top, double right, double bottom)
{
    if (Recording())
        Record("FillRect(" + Pt(left, top) + "," + Pt(right, bottom) + ") " + BrushText());
    QPainterPath fill;
    fill.addRect(FillBox(left, top, right, bottom));
    Fill(fill);
}

// The corner sizes are the full width and height of the corner ellipse. Qt takes radii, hence the
// halves: a corner width of 8 gives a radius of 4.
void TQVCanvas::RoundRect(double left, double top, double right, double bottom, double cornerWidth,
                          double cornerHeight)
{
    if (Recording())
        Record("RoundRect(" + Pt(left, top) + "," + Pt(right, bottom) + "," +
               Pt(cornerWidth, cornerHeight) + ") " + PenText() + " " + BrushText());
    QPainterPath fill;
    fill.addRoundedRect(FillBox(left, top, right, bottom), cornerWidth / 2, cornerHeight / 2);
    Fill(fill);
    QPainterPath outline;
    outline.addRoundedRect(OutlineBox(left, top, right, bottom, FState.Pen), cornerWidth / 2,
                           cornerHeight / 2);
    Stroke(outline);
}

void TQVCanvas::Ellipse(double left, double top, double right, double bottom)
{
    if (Recording())
        Record("Ellipse(" + Pt(left, top) + "," + Pt(right, bottom) + ") " + PenText() + " " +
               BrushText());
    QPainterPath fill;
    fill.addEllipse(FillBox(left, top, right, bottom));
    Fill(fill);
    QPainterPath outline;
    outline.addEllipse(OutlineBox(left, top, right, bottom, FState.Pen));
    Stroke(outline);
}

void TQVCanvas::FillEllipse(double left, double top, double right, double bottom)
{
    if (Recording())
        Record("FillEllipse(" + Pt(left, top) + "," + Pt(right, bottom) + ") " + BrushText());
    QPainterPath fill;
    fill.addEllipse(FillBox(left, top, right, bottom));
    Fill(fill);
}

// Arc, Pie and Chord share ArcByPoints and differ in the kind they pass: 0, 1 and 2. The open arc
// is just stroked, while the other two are filled as well.
void TQVCanvas::Arc(double l, double t, double r, double b, double x1, double y1, double x2, double y2)
{
    if (Recording())
        Record("Arc(" + Pt(l, t) + "," + Pt(r, b) + "," + Pt(x1, y1) + "," + Pt(x2, y2) + ") " +
               PenText());
    Stroke(ArcByPoints(l, t, r, b, x1, y1, x2, y2, 0));
}

void TQVCanvas::Pie(double l, double t, double r, double b, double x1, double y1, double x2, double y2)
{
    if (Recording())
        Record("Pie(" + Pt(l, t) + "," + Pt(r, b) + "," + Pt(x1, y1) + "," + Pt(x2, y2) + ") " +
               PenText() + " " + BrushText());
    Shape(ArcByPoints(l, t, r, b, x1, y1, x2, y2, 1), true, true);
}

void TQVCanvas::Chord(double l, double t, double r, double b, double x1, double y1, double x2,
                      double y2)
{
    if (Recording())
        Record("Chord(" + Pt(l, t) + "," + Pt(r, b) + "," + Pt(x1, y1) + "," + Pt(x2, y2) + ") " +
               PenText() + " " + BrushText());
    Shape(ArcByPoints(l, t, r, b, x1, y1, x2, y2, 2), true, true);
}

// Angles are in degrees, clockwise on the screen from the right-hand side; a negative sweep runs
// counter-clockwise. PieAngles and ChordAngles take them in the same way.
void TQVCanvas::ArcAngles(const TQVRectF& box, double startAngle, double sweep)
{
    if (Recording())
        Record("ArcAngles(" + Pt(box.Left, box.Top) + "," + Pt(box.Right, box.Bottom) + "," +
               Pt(startAngle, sweep) + ") " + PenText());
    Stroke(ArcByAngles(box, startAngle, sweep, 0));
}

void TQVCanvas::PieAngles(const TQVRectF& box, double startAngle, double sweep)
{
    if (Recording())
        Record("PieAngles(" + Pt(box.Left, box.Top) + "," + Pt(box.Right, box.Bottom) + "," +
               Pt(startAngle, sweep) + ") " + PenText() + " " + BrushText());
    Shape(ArcByAngles(box, startAngle, sweep, 1), true, true);
}

void TQVCanvas::ChordAngles(const TQVRectF& box, double startAngle, double sweep)
{
    if (Recording())
        Record("ChordAngles(" + Pt(box.Left, box.Top) + "," + Pt(box.Right, box.Bottom) + "," +
               Pt(startAngle, sweep) + ") " + PenText() + " " + BrushText());
    Shape(ArcByAngles(box, startAngle, sweep, 2), true, true);
}

// ---- text

// Qt sizes fonts in whole pixels. Fonts are therefore made at a reference
// em of 2048 pixels on a 96 ppi device, and outlines and figures scaled to
// the size asked for, so that fractional sizes and every resolution measure
// alike.
namespace {

constexpr double ReferenceEm = 2048;

const QImage* ReferenceDevice() { return &MetricDevice(96); }

} // namespace

// Makes the Qt font at the reference size, whatever size is asked for; callers scale the result by
// EmPixels / ReferenceEm. Hinting is switched off because it would fit the shapes to one size and
// spoil that scaling. A music font keeps its name unresolved and may not borrow missing glyphs
// from other fonts.
QFont TQVCanvas::QtFont(const TQVFont& font) const
{
    const bool music = IsMusicFontName(font.Name);
    const TQVFontFace face = music ? TQVFontFace{font.Name, false} : ResolveFontFace(font.Name);
    QFont q(QString::fromStdString(face.Family));
    q.setBold(font.Bold || face.Bold);
    q.setItalic(font.Italic);
    q.setKerning(false);
    q.setHintingPreference(QFont::PreferNoHinting);
    int strategy = QFont::PreferOutline;
    if (music)
        strategy |= QFont::NoFontMerging;
    if (font.Quality == TQVFontQuality::NonAntialiased)
        strategy |= QFont::NoAntialias;
    else if (font.Quality == TQVFontQuality::Antialiased)
        strategy |= QFont::PreferAntialias;
    q.setStyleStrategy(static_cast<QFont::StyleStrategy>(strategy));
    // 2048 * 72 / 96 is 1536 points, which is 2048 pixels on the 96 ppi reference device.
    q.setPointSizeF(ReferenceEm * 72.0 / 96.0);
    if (font.Width > 0) {
        // A width asked for is reached by stretching, in percent of the natural average width at
        // the real size. With an em of 16 pixels and an average ratio of 0.5 the natural width is
        // 8, so a Width of 6 gives 75 percent. The clamp keeps to the range Qt accepts.
        const double natural = FaceRatios(q).Average * EmPixels(font);
        q.setStretch(std::clamp(static_cast<int>(std::lround(font.Width * 100.0 / natural)), 1, 4000));
    }
    return q;
}

// Size of the em in canvas pixels. A cell height is divided by the face's cell ratio: 20 pixels at
// a ratio of 1.25 give an em of 16. The face is built here by hand rather than by QtFont, which
// calls this method for fonts with a width and would come back here.
double TQVCanvas::EmPixels(const TQVFont& font) const
{
    if (font.CellHeight > 0) {
        QFont q(QString::fromStdString(IsMusicFontName(font.Name) ? font.Name
                                                                  : ResolveFontFace(font.Name).Family));
        q.setBold(font.Bold);
        q.setItalic(font.Italic);
        return font.CellHeight / FaceRatios(q).Cell;
    }
    return std::max(font.EmPixels(FPixelsPerInch), 0.0);
}

namespace {

// The outlines of a text in a face at the reference size (baseline origin at
// 0,0) with its advance and the face's vertical metrics. Texts and glyphs
// repeat on every page, so their shapes are kept once made. The outlines
// are made only when they are drawn or their ink is asked for: a text that
// is only measured (the layout measures every text of a score) costs its
// shaping, not its glyphs' outlines.
struct TTextShape {
    // Lengths in this struct are in pixels of the reference em; multiply them by EmPixels /
    // ReferenceEm to get canvas pixels.
    QPainterPath Glyphs;
    // Tells outlines not made yet from outlines that are empty, as those of a space are.
    bool HasGlyphs = false;
    double Advance = 0;
    double Ascent = 0;
    double Descent = 0;
    double UnderlinePos = 0;
    double StrikeOutPos = 0;
    double LineWidth = 0;
};

// The character that stands for a byte code in a font: the symbol-font code
// point where the font has it, else the byte's ANSI character.
QString GlyphText(const QFont& font, uint8_t code)
{
    const QFontMetricsF fm(font, const_cast<QImage*>(ReferenceDevice()));
    if (fm.inFontUcs4(0xF000u + code))
        return QString(QChar(static_cast<char16_t>(0xF000u + code)));
    return QString::fromStdString(AnsiToUtf8(std::string(1, static_cast<char>(code))));
}

} // namespace

// The shape of a text, or with glyph set of the byte code text[0], in the
// canvas font, with its outlines when `outlines`; what decides the outlines
// (face, weight, slant, stretch) is the key.
static std::unordered_map<std::string, TTextShape>& TextShapes()
{
    static std::unordered_map<std::string, TTextShape> shapes;
    return shapes;
}

// Ends the life of the shapes ShapeOf has handed out, so it must not run while one of those
// references is still in use.
void ForgetTextShapes()
{
    TextShapes().clear();
}

// Finds or makes a shape. The size is not in the key, since shapes are made at the reference em. A
// font with a width is the exception: its stretch depends on the real em, so both go into the key.
// With glyph set, text must hold at least one byte. The reference returned holds until the cache
// is next emptied, which a later call may do, so callers finish with it first.
static const TTextShape& ShapeOf(const TQVCanvas& canvas, const TQVFont& f, const std::string& text, bool glyph,
                                 bool outlines = true)
{
    std::unordered_map<std::string, TTextShape>& cache = TextShapes();
    std::string key;
    key.reserve(f.Name.size() + text.size() + 24);
    key += f.Name;
    key += f.Bold ? "|b" : "|";
    key += f.Italic ? "i|" : "|";
    if (f.Width > 0) {
        key += std::to_string(f.Width) + "@" + FormatCoord(canvas.EmPixels(f));
        key += '|';
    }
    key += glyph ? 'g' : 't';
    key += text;
    auto found = cache.find(key);
    // An entry made for measuring is good enough for measuring again. When outlines are wanted and
    // it has none, they are added to it below, and its metrics stay as they are.
    if (found != cache.end() && (found->second.HasGlyphs || !outlines))
        return found->second;
    const QFont q = canvas.QtFont(f);
    const QString string = glyph ? GlyphText(q, static_cast<uint8_t>(text[0])) : QString::fromStdString(text);
    if (found != cache.end()) {
        found->second.Glyphs.addText(QPointF(0, 0), q, string);
        found->second.HasGlyphs = true;
        return found->second;
    }
    // Bounds the memory by emptying the whole cache before a new shape goes in. At this point the
    // key was not found, so no entry looked up in this call is lost.
    if (cache.size() > 20000)
        cache.clear();
    const QFontMetricsF fm(q, const_cast<QImage*>(ReferenceDevice()));
    TTextShape shape;
    if (outlines) {
        shape.Glyphs.addText(QPointF(0, 0), q, string);
        shape.HasGlyphs = true;
    }
    shape.Advance = fm.horizontalAdvance(string);
    shape.Ascent = fm.ascent();
    shape.Descent = fm.descent();
    shape.UnderlinePos = fm.underlinePos();
    shape.StrikeOutPos = fm.strikeOutPos();
    shape.LineWidth = fm.lineWidth();
    return cache.emplace(std::move(key), std::move(shape)).first->second;
}

// Common path of text and glyph drawing. With baseline set, y is the baseline; otherwise it is the
// top of the cell, and the text moves down by its ascent. The shape stays in use to the end, so
// nothing called from here may go through ShapeOf again.
void TQVCanvas::Text(double x, double y, const std::string& text, bool glyph, bool baseline, bool background)
{
    const TQVFont& f = FState.Font;
    const TTextShape& shape = ShapeOf(*this, f, text, glyph);
    const double k = EmPixels(f) / ReferenceEm;
    const double top = baseline ? 0 : shape.Ascent;
    // Underline and strike-out are at least one canvas pixel thick: 1 / k is that pixel in
    // reference units, 128 for an em of 16.
    const double line = std::max(shape.LineWidth, 1 / k);
    // The steps act on the outlines in reverse order: down by the ascent, scaled to size, turned,
    // then moved to (x,y), which is therefore the point the text turns about. Escapement counts
    // tenths of a degree counter-clockwise while Qt turns clockwise, hence the minus: 900 gives
    // text that reads upwards.
    QTransform place;
    place.translate(x, y);
    place.rotate(-f.Escapement / 10.0);
    place.scale(k, k);
    place.translate(0, top);
    QPainterPath glyphs = place.map(shape.Glyphs);
    QPainterPath lines;
    if (f.Underline || f.StrikeOut) {
        if (f.Underline)
            lines.addRect(QRectF(0, shape.UnderlinePos, shape.Advance, line));
        if (f.StrikeOut)
            lines.addRect(QRectF(0, -shape.StrikeOutPos, shape.Advance, line));
        lines = place.map(lines);
    }
    // The cell behind the text is painted first, with a solid brush and without antialiasing. It
    // goes through the same placement, so it turns along with the text.
    if (background && FState.Brush.Style == TQVBrushStyle::Solid) {
        QPainterPath cell;
        cell.addRect(QRectF(0, -shape.Ascent, shape.Advance, shape.Ascent + shape.Descent));
        const QBrush brush(ToQColor(FState.Brush.Color));
        OutputPath(place.map(cell), &brush, nullptr, false);
    }
    const QBrush ink(ToQColor(f.Color));
    const bool aa = f.Quality != TQVFontQuality::NonAntialiased;
    // A font's text stays text where the backend keeps texts (a PDF file:
    // its titles and lyrics can be searched and copied); music glyphs are
    // shapes.
    if (!glyph && KeepsTexts() && !text.empty()) {
        // The string goes out without its underline and strike-out, which are no part of the text;
        // they follow below as a path of their own.
        OutputText(glyphs, place, QtFont(f), QString::fromStdString(text), ink, aa);
    } else {
        // Outlines and lines go out as a single path. Emptying lines afterwards keeps them from
        // being painted a second time below.
        glyphs.addPath(lines);
        lines = QPainterPath();
        OutputPath(glyphs, &ink, nullptr, aa);
    }
    if (!lines.isEmpty())
        OutputPath(lines, &ink, nullptr, aa);
}

// Here y is the top of the text cell, and a solid brush paints the cell behind the text. DrawText
// differs in both: y is the baseline, and no background is painted.
void TQVCanvas::TextOut(double x, double y, const std::string& text)
{
    if (Recording())
        Record("TextOut(" + Pt(x, y) + "," + Quoted(text) + ") " + FontText() +
               (FState.Brush.Style == TQVBrushStyle::Solid ? " " + BrushText() : ""));
    Text(x, y, text, false, false, true);
}

void TQVCanvas::DrawText(double x, double y, const std::string& text)
{
    if (Recording())
        Record("DrawText(" + Pt(x, y) + "," + Quoted(text) + ") " + FontText());
    Text(x, y, text, false, true, false);
}

void TQVCanvas::DrawGlyph(double x, double y, uint8_t code)
{
    if (Recording())
        Record("DrawGlyph(" + Pt(x, y) + "," + std::to_string(code) + ") " + FontText());
    Text(x, y, std::string(1, static_cast<char>(code)), true, true, false);
}

// Draws a glyph by its number in the font, past the character mapping and the shape cache. The
// call is recorded even when Qt has no raw font for the face and nothing is drawn.
void TQVCanvas::DrawGlyphIndex(double x, double y, unsigned glyphIndex)
{
    if (Recording())
        Record("DrawGlyphIndex(" + Pt(x, y) + "," + std::to_string(glyphIndex) + ") " + FontText());
    const QFont q = QtFont(FState.Font);
    QRawFont raw = QRawFont::fromFont(q);
    if (!raw.isValid())
        return;
    raw.setPixelSize(ReferenceEm);
    const QPainterPath glyph = raw.pathForGlyph(glyphIndex);
    const double k = EmPixels(FState.Font) / ReferenceEm;
    QTransform place;
    place.translate(x, y);
    place.rotate(-FState.Font.Escapement / 10.0);
    // The stretch chosen by QtFont is applied here as a horizontal scale: 75 percent gives 0.75 *
    // k across and k down. A stretch of 0 means none was set and counts as 1.
    place.scale(k * (q.stretch() > 0 ? q.stretch() / 100.0 : 1), k);
    const QBrush ink(ToQColor(FState.Font.Color));
    OutputPath(place.map(glyph), &ink, nullptr, FState.Font.Quality != TQVFontQuality::NonAntialiased);
}

// Asks for the shape without outlines, which keeps measuring cheap. The advance scales with the
// em: 4096 reference pixels at an em of 16 make 32.
double TQVCanvas::TextWidthF(const std::string& text) const
{
    return ShapeOf(*this, FState.Font, text, false, false).Advance * EmPixels(FState.Font) / ReferenceEm;
}

int TQVCanvas::TextWidth(const std::string& text) const
{
    return static_cast<int>(Round(TextWidthF(text)));
}

// The height is that of the font's cell, the same for any text, even an empty one.
int TQVCanvas::TextHeight(const std::string&) const
{
    return static_cast<int>(Round(TextMetrics().Height));
}

double TQVCanvas::GlyphWidthF(uint8_t code) const
{
    return ShapeOf(*this, FState.Font, std::string(1, static_cast<char>(code)), true, false).Advance *
           EmPixels(FState.Font) / ReferenceEm;
}

// The box is relative to the glyph's origin on the baseline, so ink above the baseline has a
// negative top. This needs the outlines, unlike GlyphWidthF, which goes by the advance.
TQVRectF TQVCanvas::GlyphInkF(uint8_t code) const
{
    const QRectF ink = ShapeOf(*this, FState.Font, std::string(1, static_cast<char>(code)), true).Glyphs.boundingRect();
    const double k = EmPixels(FState.Font) / ReferenceEm;
    return {ink.left() * k, ink.top() * k, ink.right() * k, ink.bottom() * k};
}

int TQVCanvas::GlyphWidth(uint8_t code) const
{
    return static_cast<int>(Round(GlyphWidthF(code)));
}

// Metrics in canvas pixels, scaled from the reference font. Internal leading is what the cell has
// beyond the em: a height of 20 over an em of 16 leaves 4. The average and maximum widths include
// the stretch of a font with a width.
TQVTextMetrics TQVCanvas::TextMetrics() const
{
    const QFont q = QtFont(FState.Font);
    const QFontMetricsF fm(q, const_cast<QImage*>(ReferenceDevice()));
    const double em = EmPixels(FState.Font);
    const double k = em / ReferenceEm;
    TQVTextMetrics m;
    m.Ascent = fm.ascent() * k;
    m.Descent = fm.descent() * k;
    m.Height = m.Ascent + m.Descent;
    m.InternalLeading = m.Height - em;
    m.AveCharWidth = fm.averageCharWidth() * k;
    m.MaxCharWidth = fm.maxWidth() * k;
    return m;
}

// Adds a margin of a sixth of the em on each side: at an em of 24, a text 100 wide measures 108.
// An empty text has no width but keeps the full height.
TQVRectF TQVCanvas::MeasureString(const std::string& text) const
{
    const double pad = EmPixels(FState.Font) / 6;
    const TQVTextMetrics m = TextMetrics();
    const double width = text.empty() ? 0 : TextWidthF(text) + 2 * pad;
    return {0, 0, width, m.Height};
}

// Here first and count are counted in UTF-16 units of the converted text, not in bytes, and are
// cut to its length: with five units, first 3 and count 9 give the last two. The left edge
// includes the margin of MeasureString, so the two methods agree on where the text begins.
TQVRectF TQVCanvas::MeasureCharacterRange(const std::string& text, int first, int count) const
{
    const double pad = EmPixels(FState.Font) / 6;
    const QString s = QString::fromStdString(text);
    first = std::clamp(first, 0, static_cast<int>(s.size()));
    count = std::clamp(count, 0, static_cast<int>(s.size()) - first);
    const double left = pad + TextWidthF(s.left(first).toStdString());
    const double width = TextWidthF(s.mid(first, count).toStdString());
    return {left, 0, left + width, TextMetrics().Height};
}

// Measuring with an "A" appended and taking the "A" off again cancels the margins of
// MeasureString. What is left is the bare advance, and an empty text gives 0.
double TQVCanvas::LineWidth(const std::string& text) const
{
    return MeasureString(text + "A").Width() - MeasureString("A").Width();
}

// ---- pictures

void TQVCanvas::DrawGraphic(double x, double y, const TQVGraphic& graphic)
{
    // One pixel of the graphic takes one canvas unit here; the transform may still scale it.
    StretchDraw({x, y, x + graphic.Width(), y + graphic.Height()}, graphic);
}

void TQVCanvas::StretchDraw(const TQVRectF& box, const TQVGraphic& graphic)
{
    if (Recording())
        Record("StretchDraw(" + Pt(box.Left, box.Top) + "," + Pt(box.Right, box.Bottom) + ",kind" +
               std::to_string(static_cast<int>(graphic.Kind())) + "," +
               std::to_string(graphic.Width()) + "x" + std::to_string(graphic.Height()) +
               (graphic.Transparent ? ",transparent" : "") + ")");
    const QImage image = graphic.DrawableImage();
    if (!image.isNull())
        OutputImage(box, image);
}

void TQVCanvas::DrawImage(double x, double y, const QImage& image)
{
    const bool xorMode = FState.PenMode == TQVPenMode::Xor;
    if (Recording())
        Record("DrawImage(" + Pt(x, y) + "," + std::to_string(image.width()) + "x" +
               std::to_string(image.height()) + (xorMode ? ",xor" : "") + ")");
    if (image.isNull())
        return;
    // The flag is raised just for this one output, which tells the backend to combine the image by
    // exclusive-or. StretchDraw leaves it down, so graphics are painted over the pixels in either
    // pen mode.
    FImageXor = xorMode;
    OutputImage({x, y, x + image.width(), y + image.height()}, image);
    FImageXor = false;
}

// The zoom counts for Center and TopLeft; Stretch fills the box and ignores it. A graphic 100 wide
// at 50 percent, centred in a box 200 wide, is 50 wide and starts 75 from the left. A graphic
// larger than the box overhangs it equally on both sides, as no clip is set here.
void TQVCanvas::DrawPicture(const TQVRectF& box, const TQVGraphic& graphic, TQVPictureMode mode,
                            double zoomPercent)
{
    switch (mode) {
    case TQVPictureMode::Stretch:
        StretchDraw(box, graphic);
        break;
    case TQVPictureMode::Center: {
        const double w = graphic.Width() * zoomPercent / 100, h = graphic.Height() * zoomPercent / 100;
        const double x = box.Left + (box.Width() - w) / 2, y = box.Top + (box.Height() - h) / 2;
        StretchDraw({x, y, x + w, y + h}, graphic);
        break;
    }
    case TQVPictureMode::TopLeft:
        StretchDraw({box.Left, box.Top, box.Left + graphic.Width() * zoomPercent / 100,
                     box.Top + graphic.Height() * zoomPercent / 100},
                    graphic);
        break;
    }
}

// ---------------------------------------------------------------- paint devices

TQVPaintDeviceCanvas::TQVPaintDeviceCanvas(QPaintDevice* device, int pixelsPerInch,
                                           std::unique_ptr<QPaintDevice> owned)
    : TQVCanvas(pixelsPerInch), FOwned(std::move(owned)), FDevice(device),
      FPainter(std::make_unique<QPainter>(device))
{
    // Chooses between the two ways of painting below: a raster painter keeps its state from call
    // to call, while other engines get it set afresh for each output. A painter that could not
    // start counts as not raster, and the outputs then do nothing.
    FRaster = FPainter->isActive() && FPainter->paintEngine() &&
              FPainter->paintEngine()->type() == QPaintEngine::Raster;
}

TQVPaintDeviceCanvas::~TQVPaintDeviceCanvas() { End(); }

// Ends painting while the device still exists, which is why the destructor calls it; a PDF file is
// completed at this point. Calling it again does nothing, and output after it is dropped.
void TQVPaintDeviceCanvas::End()
{
    if (FPainter && FPainter->isActive())
        FPainter->end();
}

namespace {

// Two paths of the same elements at the same points (a clip copied with the
// state is the same path).
bool SamePath(const QPainterPath& a, const QPainterPath& b)
{
    // The comparison is exact. A false answer for two nearly equal clips merely costs setting the
    // clip once more.
    if (a.elementCount() != b.elementCount() || a.fillRule() != b.fillRule())
        return false;
    for (int i = 0; i < a.elementCount(); ++i) {
        const QPainterPath::Element ea = a.elementAt(i), eb = b.elementAt(i);
        if (ea.type != eb.type || ea.x != eb.x || ea.y != eb.y)
            return false;
    }
    return true;
}

// The pixels a clip path covers as a rectangle, where the path is one
// rectangle on whole pixel edges: clipping to it covers the same pixels as
// clipping to the path, and costs far less. Edges a rounding error off a
// pixel edge (as intersecting clips leaves them) count as on it: the
// rasterizer takes edges to 1/64 pixel.
bool PixelRectOf(const QPainterPath& path, QRect& rect)
{
    const int n = path.elementCount();
    if (n < 4)
        return false;
    std::vector<QPoint> points;
    points.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        // Accepts one figure of straight lines: the first element, and no later one, must be a
        // move. Curves and second figures are refused and are clipped as paths.
        if ((i == 0) != e.isMoveTo() || (i > 0 && !e.isLineTo()))
            return false;
        // This limit lets the coordinates fit an int and the products in the area sum below fit a
        // long long.
        if (std::abs(e.x) > 1e8 || std::abs(e.y) > 1e8)
            return false;
        const double x = std::round(e.x), y = std::round(e.y);
        if (std::abs(e.x - x) > 1e-7 || std::abs(e.y - y) > 1e-7)
            return false;
        points.emplace_back(static_cast<int>(x), static_cast<int>(y));
    }
    int left = points[0].x(), right = left, top = points[0].y(), bottom = top;
    for (const QPoint& p : points) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    if (left >= right || top >= bottom)
        return false;
    // One figure of axis-parallel edges through the corners of the box that
    // encloses the box's area once.
    long long area = 0;
    for (int i = 0; i < n; ++i) {
        const QPoint e = points[i], f = points[(i + 1) % n];
        if ((e.x() != left && e.x() != right) || (e.y() != top && e.y() != bottom))
            return false;
        if (e.x() != f.x() && e.y() != f.y())
            return false;
        // Sums twice the signed area. Edges between the corners of a box from (0,0) to (10,5) give
        // 100 when they go round once. Going round twice gives 200 and doubling back gives less,
        // so both are refused. The sign depends on the direction, hence the absolute value, and a
        // repeated closing point adds nothing.
        area += static_cast<long long>(e.x()) * f.y() - static_cast<long long>(f.x()) * e.y();
    }
    if (std::llabs(area) != 2LL * (right - left) * (bottom - top))
        return false;
    rect = QRect(left, top, right - left, bottom - top);
    return true;
}

// The area a solid pen with flat ends covers along one horizontal or vertical
// segment: a rectangle as long as the segment and as wide as the pen. False
// for any other path or pen.
bool StraightStrokeRect(const QPainterPath& path, const QPen& pen, QRectF& rect) {
    if (path.elementCount() != 2 || pen.style() != Qt::SolidLine || pen.capStyle() != Qt::FlatCap ||
        pen.isCosmetic() || pen.brush().style() != Qt::SolidPattern)
        return false;
    const QPainterPath::Element a = path.elementAt(0), b = path.elementAt(1);
    if (!a.isMoveTo() || !b.isLineTo()) return false;
    const double w = pen.widthF();
    if (!(w > 0)) return false;
    // A line from (10,5) to (30,5) with a pen 2 wide covers the rectangle at (10,4), 20 wide and 2
    // high. A segment without length matches neither case and is left to the stroker.
    if (a.y == b.y && a.x != b.x)
        rect = QRectF(std::min(a.x, b.x), a.y - w / 2, std::abs(b.x - a.x), w);
    else if (a.x == b.x && a.y != b.y)
        rect = QRectF(a.x - w / 2, std::min(a.y, b.y), w, std::abs(b.y - a.y));
    else
        return false;
    return true;
}

} // namespace

// Brings the raster painter in line with the canvas state. FApplied holds what the painter was
// last given, and just the differences are set, as these calls cost time on each small shape. Code
// that changes one of these settings on the painter elsewhere must update FApplied, or a later
// call would wrongly skip it.
void TQVPaintDeviceCanvas::ApplyState(bool antialias, bool xorAllowed)
{
    QPainter& p = *FPainter;
    // Drawing twice by exclusive-or must bring the old pixels back, which takes whole pixels.
    // Edges partly covered by antialiasing would not allow that, so it is off in this mode.
    const bool xorMode = xorAllowed && State().PenMode == TQVPenMode::Xor;
    const bool aa = antialias && !xorMode;
    if (!FApplied.Valid || FApplied.Antialias != aa) {
        p.setRenderHint(QPainter::Antialiasing, aa);
        FApplied.Antialias = aa;
    }
    if (!FApplied.Valid || FApplied.Xor != xorMode) {
        p.setCompositionMode(xorMode ? QPainter::RasterOp_SourceXorDestination
                                     : QPainter::CompositionMode_SourceOver);
        FApplied.Xor = xorMode;
    }
    const bool clipped = State().Clipped;
    bool transformSet = false;
    if (!FApplied.Valid || FApplied.Clipped != clipped || (clipped && !SamePath(FApplied.Clip, State().Clip))) {
        if (clipped) {
            // The clip is in device coordinates.
            p.resetTransform();
            transformSet = true;
            // The same half-pixel shift as for drawing. The clip of SetClipRect from 0 to 10 is
            // stored as -0.5 to 9.5 and lands on 0 to 10, on whole pixel edges, so that the fast
            // rectangle clip can be used.
            const QPainterPath clip = State().Clip.translated(0.5, 0.5);
            QRect rect;
            if (PixelRectOf(clip, rect))
                p.setClipRect(rect);
            else
                p.setClipPath(clip);
            // The unshifted clip is kept, since that is what the next call compares with the
            // state.
            FApplied.Clip = State().Clip;
        } else {
            p.setClipping(false);
            FApplied.Clip = QPainterPath();
        }
        FApplied.Clipped = clipped;
    }
    // Integer coordinates are pixel centres.
    const QTransform transform = DeviceTransform() * QTransform::fromTranslate(0.5, 0.5);
    // Setting a clip has reset the painter's transform, so it must be set again even when it
    // equals the one remembered.
    if (!FApplied.Valid || transformSet || FApplied.Transform != transform) {
        p.setTransform(transform);
        FApplied.Transform = transform;
    }
    FApplied.Valid = true;
}

void TQVPaintDeviceCanvas::OutputPath(const QPainterPath& path, const QBrush* fill, const QPen* stroke,
                                      bool antialias)
{
    if (!FPainter || !FPainter->isActive())
        return;
    QPainter& p = *FPainter;
    if (FRaster) {
        ApplyState(antialias);
        if (fill)
            p.fillPath(path, *fill);
        // A straight horizontal or vertical line drawn antialiased (staff
        // lines, stems, bar lines) is its rectangle filled: the same area,
        // without the path stroker, which takes several times as long on thin
        // pens. (Without antialiasing the two round the ends differently.)
        QRectF rect;
        // The shortcut holds as long as the transform just moves or scales; under a rotation or
        // shear the line goes to the stroker.
        if (stroke && p.testRenderHint(QPainter::Antialiasing) &&
            p.transform().type() <= QTransform::TxScale && StraightStrokeRect(path, *stroke, rect))
            p.fillRect(rect, stroke->brush());
        else if (stroke)
            p.strokePath(path, *stroke);
        return;
    }
    // Other engines get the full state for each output, enclosed in save and restore, and FApplied
    // plays no part. The clip goes in under a reset transform because it is in device coordinates;
    // the drawing transform has to follow it.
    p.save();
    const bool xorMode = State().PenMode == TQVPenMode::Xor;
    p.setRenderHint(QPainter::Antialiasing, antialias && !xorMode);
    if (xorMode)
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    if (State().Clipped) {
        p.resetTransform();
        p.setClipPath(State().Clip.translated(0.5, 0.5));
    }
    // Integer coordinates are pixel centres.
    p.setTransform(DeviceTransform() * QTransform::fromTranslate(0.5, 0.5));
    if (fill)
        p.fillPath(path, *fill);
    if (stroke)
        p.strokePath(path, *stroke);
    p.restore();
}

void TQVPaintDeviceCanvas::OutputText(const QPainterPath& outlines, const QTransform& place, const QFont& font,
                                      const QString& text, const QBrush& ink, bool antialias)
{
    if (!FPainter || !FPainter->isActive())
        return;
    // Pixels need no text, and exclusive-or is applied to shapes, so in both cases the outlines
    // are painted instead.
    if (FRaster || State().PenMode == TQVPenMode::Xor) {
        OutputPath(outlines, &ink, nullptr, antialias);
        return;
    }
    QPainter& p = *FPainter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, antialias);
    p.setRenderHint(QPainter::TextAntialiasing, antialias);
    if (State().Clipped) {
        p.resetTransform();
        p.setClipPath(State().Clip.translated(0.5, 0.5));
    }
    // The font at the reference size in pixels, drawn where its outlines
    // stand: the same glyphs, kept as text.
    QFont sized(font);
    // The size is given in pixels because a size in points would change with the resolution of the
    // device, while place already holds the scale from the reference em to the real size.
    sized.setPixelSize(static_cast<int>(ReferenceEm));
    p.setTransform(place * DeviceTransform() * QTransform::fromTranslate(0.5, 0.5));
    p.setFont(sized);
    // Qt draws text in the pen's colour, so the ink goes in as a pen and not as a brush.
    p.setPen(QPen(ink.color()));
    p.drawText(QPointF(0, 0), text);
    p.restore();
}

void TQVPaintDeviceCanvas::OutputImage(const TQVRectF& target, const QImage& image)
{
    if (!FPainter || !FPainter->isActive())
        return;
    QPainter& p = *FPainter;
    // Shifted by half a pixel as in FillBox, so that an image 10 wide at 0 covers the pixels 0 to
    // 9 exactly.
    const QRectF box(target.Left - 0.5, target.Top - 0.5, target.Width(), target.Height());
    if (FRaster) {
        // Pictures draw without antialiasing and over the pixels whatever
        // the pen mode (but an image drawn by exclusive-or); stretched
        // pixels stay whole.
        ApplyState(false, ImageXor());
        // Not tracked in FApplied, so it is set for each image.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(box, image);
        return;
    }
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false); // stretched pixels stay whole
    if (ImageXor())
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    if (State().Clipped) {
        p.resetTransform();
        p.setClipPath(State().Clip.translated(0.5, 0.5));
    }
    p.setTransform(DeviceTransform() * QTransform::fromTranslate(0.5, 0.5));
    p.drawImage(box, image);
    p.restore();
}

namespace {

// Makes an image of at least one pixel each way, as a QImage without size is null and cannot be
// painted on. It is filled with white because a new QImage holds undefined pixels. The caller
// takes ownership.
QImage* NewBitmap(int width, int height, int pixelsPerInch)
{
    auto* image = new QImage(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
    const int dpm = static_cast<int>(std::lround(pixelsPerInch / 0.0254));
    image->setDotsPerMeterX(dpm);
    image->setDotsPerMeterY(dpm);
    image->fill(Qt::white);
    return image;
}

// Resolution, page size and margins are set before a painter starts on the writer, so that they
// hold for the first page. The resolution fixes the unit of drawing: 72 points at 96 pixels per
// inch are 96 units. Without margins, the origin is the corner of the paper. The caller takes
// ownership.
QPdfWriter* NewPdfWriter(const std::string& fileName, double widthPt, double heightPt, int pixelsPerInch)
{
    auto* writer = new QPdfWriter(QString::fromStdString(fileName));
    writer->setResolution(pixelsPerInch);
    writer->setPageSize(QPageSize(QSizeF(widthPt, heightPt), QPageSize::Point));
    writer->setPageMargins(QMarginsF(0, 0, 0, 0));
    writer->setCreator("Quavertone");
    return writer;
}

} // namespace

// The new image is needed twice, as the device to paint on and as the object to own. Passing it
// through the second constructor gives it a name for both; the PDF canvas does the same with its
// writer.
TQVBitmapCanvas::TQVBitmapCanvas(int width, int height, int pixelsPerInch)
    : TQVBitmapCanvas(NewBitmap(width, height, pixelsPerInch), pixelsPerInch)
{
}

TQVBitmapCanvas::TQVBitmapCanvas(QImage* image, int pixelsPerInch)
    : TQVPaintDeviceCanvas(image, pixelsPerInch, std::unique_ptr<QPaintDevice>(image))
{
}

// The cast holds because both constructors hand a QImage to the base class.
const QImage& TQVBitmapCanvas::Image() const { return *static_cast<QImage*>(Device()); }

// Points outside the image read as white, the colour a new bitmap starts with. The alpha value is
// dropped.
TQVColor TQVBitmapCanvas::Pixel(int x, int y) const
{
    const QImage& image = Image();
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return clWhite;
    const QColor c = QColor::fromRgba(image.pixel(x, y));
    return RGBColor(c.red(), c.green(), c.blue());
}

// Returns false when the image could not be written; no exception is raised here.
bool TQVBitmapCanvas::SaveToPng(const std::string& fileName) const
{
    return Image().save(QString::fromStdString(fileName), "PNG");
}

TQVPdfCanvas::TQVPdfCanvas(const std::string& fileName, double widthPt, double heightPt, int pixelsPerInch)
    : TQVPdfCanvas(NewPdfWriter(fileName, widthPt, heightPt, pixelsPerInch), pixelsPerInch)
{
}

TQVPdfCanvas::TQVPdfCanvas(QPdfWriter* writer, int pixelsPerInch)
    : TQVPaintDeviceCanvas(writer, pixelsPerInch, std::unique_ptr<QPaintDevice>(writer))
{
}

// The painter stays active across pages. Pen, clip and transform carry over, since they live in
// the canvas state and are set again for each output.
void TQVPdfCanvas::NewPage()
{
    static_cast<QPdfWriter*>(Device())->newPage();
}

// Page sizes are in drawing units at the resolution the writer was given, not in points.
int TQVPdfCanvas::PageWidth() const { return Device()->width(); }
int TQVPdfCanvas::PageHeight() const { return Device()->height(); }

} // namespace qv
