// The exclusive-or feedback of the insertion tool: the outline a two-point
// tool would draw, a handle being dragged, or the ghost of the item a click
// would insert. Each call toggles what it draws; the callers erase by calling
// again with the state unchanged.
#include "scorewindow/window.h"

#include "model/itemtypes.h"
#include "platform/graphics/canvas.h"

#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// A canvas on the back buffer that keeps the client area its drawing touched.
class TTouchingCanvas : public TQVPaintDeviceCanvas {
public:
    using TQVPaintDeviceCanvas::TQVPaintDeviceCanvas;
    // Kept in device pixels. It starts as a null rectangle, which a union ignores, so the first
    // box is taken as it is.
    QRect Touched;

protected:
    void OutputPath(const QPainterPath& path, const QBrush* fill, const QPen* stroke,
                    bool antialias) override {
        const QRectF bounds = DeviceTransform().map(path).boundingRect();
        // A pen thinner than one pixel counts as one. At scale 1 a one-pixel pen gives a margin of
        // 1 + 2 = 3 pixels on each side, a fill without stroke just 2.
        const double width = stroke ? std::max(1.0, stroke->widthF()) * DeviceScale() : 0;
        const int grow = static_cast<int>(std::ceil(width)) + 2;
        Touched |= bounds.toAlignedRect().adjusted(-grow, -grow, grow, grow);
        TQVPaintDeviceCanvas::OutputPath(path, fill, stroke, antialias);
    }
    void OutputImage(const TQVRectF& target, const QImage& image) override {
        const QRectF box(target.Left, target.Top, target.Width(), target.Height());
        // An image has no pen, so a fixed margin of two pixels covers its smoothed or rounded
        // edges.
        Touched |= DeviceTransform().mapRect(box).toAlignedRect().adjusted(-2, -2, 2, 2);
        TQVPaintDeviceCanvas::OutputImage(target, image);
    }

private:
    // The lengths of the two transformed unit vectors are the scales along the axes, also under
    // rotation. The larger one counts, and never less than 1: scales of 3 and 2 give 3.
    double DeviceScale() const {
        const QTransform t = DeviceTransform();
        return std::max({1.0, std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22())});
    }
};

bool LineMarkKind(uint8_t kind) { return IsLineMarkType(kind); }

TQVRectF RectF(const TQVPixelRect& r) {
    return {static_cast<double>(r.Left), static_cast<double>(r.Top), static_cast<double>(r.Right),
            static_cast<double>(r.Bottom)};
}

} // namespace

std::vector<QPoint> TQVWindow::ToolZigzag(QPoint start, QPoint point) {
    const int w = point.x() - start.x();
    const int h = (point.y() - start.y()) / 2;
    // n counts the points including both ends. It is at least 3, also for a drag to the left where
    // w is negative, so the divisor 2n - 4 below cannot be zero. A width of 64 gives n = 4 and j =
    // 16.
    const int n = w >= 48 ? w / 16 : 3;
    const int j = w / (2 * n - 4);
    std::vector<QPoint> points;
    points.reserve(n);
    points.emplace_back(start.x(), start.y() + h);
    // The inner points alternate between the height of the press and that of the mouse: for a
    // width of 64 they lie 16 and 48 to the right of the start, the first at the press height.
    for (int i = 0; i <= n - 3; ++i)
        points.emplace_back(start.x() + (2 * i + 1) * j, i % 2 == 0 ? start.y() : point.y());
    points.emplace_back(start.x() + (2 * n - 2) * j, start.y() + h);
    return points;
}

// Draws with the pen, brush and xor mode the caller has set. The result is false for a kind that
// has no outline here.
bool TQVWindow::DrawToolOutline(TQVCanvas& canvas) {
    const QPoint s = FDragOrigin, p = FDragPoint;
    const TQVPixelRect box = GetDragRect(p.x(), p.y());
    switch (FToolKind) {
    case itOleObject:
    case itText:
    case itRectangle:
        canvas.Rectangle(box.Left, box.Top, box.Right, box.Bottom);
        return true;
    case itLine:
        canvas.Line(s.x(), s.y(), p.x(), p.y());
        return true;
    case itEllipse:
        canvas.Ellipse(box.Left, box.Top, box.Right, box.Bottom);
        return true;
    case itArc:
        canvas.Arc(box.Left, box.Top, box.Right, box.Bottom, box.Left, box.Top, box.Right, box.Bottom);
        return true;
    case itPie:
        canvas.Pie(box.Left, box.Top, box.Right, box.Bottom, box.Left, box.Top, box.Right, box.Bottom);
        return true;
    case itArcChord:
        canvas.Chord(box.Left, box.Top, box.Right, box.Bottom, box.Left, box.Top, box.Right, box.Bottom);
        return true;
    case itPolyline:
    case itCurve: {
        std::vector<TQVPointF> points;
        // The zigzag takes the two drag points rather than the box, so it follows the direction of
        // the drag.
        for (const QPoint& q : ToolZigzag(s, p))
            points.push_back({static_cast<double>(q.x()), static_cast<double>(q.y())});
        canvas.Polyline(points);
        return true;
    }
    default:
        return false;
    }
}

// Draws into the back buffer, then asks the widget to show the changed area. An armed tool goes
// before a dragged handle, and both go before the ghost, so one call draws one kind. Nothing is
// drawn unless FFeedbackShown is set, hence callers clear that flag after the erasing call, not
// before it.
void TQVWindow::DrawToolFeedback(bool update) {
    if (!FFeedbackShown || !HasParent() || FDestroying || FBuffer.isNull()) return;
    const bool tool = FToolKind != 0;
    const bool handle = !tool && FDragHandle != 0 && FHandleItem;
    const TQVPixelRect view = GetViewRect();
    // The ghost of what a click would insert stands only where the mouse
    // is: over a page of the view.
    auto mouseOnPage = [&] {
        if (FDragPoint.x() < view.Left || FDragPoint.x() >= view.Right || FDragPoint.y() < view.Top ||
            FDragPoint.y() >= view.Bottom)
            return false;
        // The view is tested in client coordinates but the pages lie in document coordinates, so
        // the point is converted in between.
        const QPoint d = ClientToDocument(FDragPoint);
        for (int i = 0; i < FPageCount; ++i)
            if (const TQVPagePlace* p = PagePlace(i);
                p && d.x() >= p->Left && d.x() < p->Right && d.y() >= p->Top && d.y() < p->Bottom)
                return true;
        return false;
    };
    const bool ghost = !tool && !handle && FToolTarget != 0 && Score() && mouseOnPage();
    if (!tool && !handle && !ghost) return;
    if (view.Left >= view.Right || view.Top >= view.Bottom) return;
    // The ghost composes its image onto the buffer itself: the whole page
    // area is shown again for it.
    bool wholeView = ghost;
    QRect touched;
    {
        // The inner block ends the painting on the buffer before any repaint is requested.
        TTouchingCanvas canvas(&FBuffer, PixelsPerInch);
        // Shows what was drawn, also when drawing fails half-way.
        struct TFinish {
            TTouchingCanvas& Canvas;
            QRect& Touched;
            // Locals are destroyed in reverse order, so this runs while the canvas still exists;
            // touched outlives both.
            ~TFinish() {
                Canvas.SetBrush(clWhite);
                Touched = Canvas.Touched;
            }
        } finish{canvas, touched};
        canvas.SetClipRect(RectF(view));
        canvas.SetPenMode(TQVPenMode::Xor);
        // Xor with white inverts a pixel: 204060 becomes DFBF9F, and a second pass restores it.
        // Blended edge pixels would not come back exactly, so smoothing stays off.
        canvas.SetAntialias(false);
        canvas.SetPen(clWhite, 1, TQVPenStyle::Dot);
        canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
        if (tool) {
            // For slurs and line marks the ghost is drawn as well, and Touched does not cover it;
            // hence the whole view is shown again.
            if (FToolKind == itLiga) {
                wholeView = true;
                DrawToolGhost(canvas);
                DrawSlurFeedback(canvas);
            } else if (LineMarkKind(FToolKind)) {
                wholeView = true;
                DrawToolGhost(canvas);
                DrawSpanFeedback(canvas);
            } else {
                DrawToolOutline(canvas);
            }
        } else if (handle) {
            DrawHandleDragFeedback(canvas, update);
        } else {
            DrawToolGhost(canvas);
        }
    }
    const QRect area = wholeView ? QRect() : touched;
    // The touched box is recorded without regard to the clip, so it is cut to the view before the
    // update.
    const QRect viewRect(view.Left, view.Top, view.Right - view.Left, view.Bottom - view.Top);
    // The parameter named update hides QWidget::update, which is why the calls need this->.
    if (wholeView)
        this->update(viewRect);
    else if (!area.isEmpty())
        this->update(area & viewRect);
}

} // namespace qv
