// Scrolling: the handler of both scroll bars, which every scrolling caller
// (keys, wheel, panning, auto-scroll, the cursor) goes through.
#include "scorewindow/window.h"

#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cstring>

namespace qv {

namespace {

// Moves the pixels of an area of an image by (dx, dy) within the area, in
// place; what moves out of the area is lost, what is uncovered keeps its
// old pixels.
void ShiftImageArea(QImage& image, const QRect& area, int dx, int dy) {
    const QRect r = area.intersected(image.rect());
    if (r.isEmpty() || std::abs(dx) >= r.width() || std::abs(dy) >= r.height()) return;
    const int bytesPerPixel = image.depth() / 8;
    const int width = (r.width() - std::abs(dx)) * bytesPerPixel;
    const int fromX = (r.left() + std::max(0, -dx)) * bytesPerPixel,
              toX = (r.left() + std::max(0, dx)) * bytesPerPixel;
    const int rows = r.height() - std::abs(dy);
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    // Rows are copied in the order that never reads a row already written.
    for (int i = 0; i < rows; ++i) {
        const int row = dy > 0 ? rows - 1 - i : i;
        const int from = r.top() + std::max(0, -dy) + row, to = r.top() + std::max(0, dy) + row;
        std::memmove(bits + to * stride + toX, bits + from * stride + fromX, width);
    }
}

} // namespace

void TQVWindow::ScrollBarAction(QScrollBar* bar, int action) {
    const bool horizontal = bar == FHorzScrollBar;
    const int large = horizontal ? FHorzLargeChange : FVertLargeChange;
    int pos = bar->value();
    TQVScrollCode code = TQVScrollCode::scPosition;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        pos += bar->singleStep();
        break;
    case QAbstractSlider::SliderSingleStepSub:
        pos -= bar->singleStep();
        break;
    case QAbstractSlider::SliderPageStepAdd:
        pos += large;
        break;
    case QAbstractSlider::SliderPageStepSub:
        pos -= large;
        break;
    case QAbstractSlider::SliderToMinimum:
        pos = bar->minimum();
        break;
    case QAbstractSlider::SliderToMaximum:
        pos = bar->maximum();
        break;
    case QAbstractSlider::SliderMove:
        pos = bar->sliderPosition();
        code = TQVScrollCode::scTrack;
        break;
    default:
        return;
    }
    ScrollBarScroll(bar, code, pos);
    // The slider takes the position the handler settled on.
    bar->setSliderPosition(bar->value());
}

void TQVWindow::ScrollBarScroll(QScrollBar* bar, TQVScrollCode code, int& scrollPos) {
    if (!HasParent() || !bar) return;
    scrollPos = std::clamp(scrollPos, 0, bar->maximum());
    const bool horizontal = bar == FHorzScrollBar;
    const int old = bar->value();
    if (scrollPos != old) {
        const int delta = scrollPos - old;
        const TQVPixelRect view = GetViewRect();
        const int viewW = view.Right - view.Left, viewH = view.Bottom - view.Top;
        // The page area shows the same pixels moved: an up-to-date buffer
        // is shifted and only the uncovered strip is drawn again.
        const bool dirty = FDirty.Left < FDirty.Right && FDirty.Top < FDirty.Bottom;
        const bool shift = !dirty && !FBuffer.isNull() && FBuffer.size() == size() &&
                           (horizontal ? std::abs(delta) < viewW : std::abs(delta) < viewH);
        bar->setValue(scrollPos);
        if (shift) {
            if (FCaret.Drawn) {
                XorShape(FCaret);
                FCaret.Drawn = false;
                FCaretRestore = true;
            }
            const QRect area(view.Left, view.Top, viewW, viewH);
            ShiftImageArea(FBuffer, area, horizontal ? -delta : 0, horizontal ? 0 : -delta);
            TQVPixelRect strip = view;
            if (horizontal) {
                if (delta > 0)
                    strip.Left = view.Right - delta;
                else
                    strip.Right = view.Left - delta;
            } else {
                if (delta > 0)
                    strip.Top = view.Bottom - delta;
                else
                    strip.Bottom = view.Top - delta;
            }
            InvalidateClientRect(strip);
            // The rulers scroll with the pages.
            if (Rule().Visible()) {
                if (horizontal)
                    InvalidateClientRect({0, 0, view.Right, view.Top});
                else
                    InvalidateClientRect({0, 0, view.Left, view.Bottom});
            }
            update(area);
        } else {
            // The page area with the ruler along it.
            InvalidateClientRect({0, 0, view.Right, view.Bottom});
        }
        UpdateMouseLocation(FDragPoint, FNoteTool);
        // Two-axis panning holds the first axis's repaint back (FFollowing).
        if (!FUpdateLocked && !FFollowing) repaint();
    }
    if (!horizontal) {
        // The page at the top of the view.
        int page = 0;
        while (page < FPageCount - 1 && page < static_cast<int>(FPagePlaces.size()) &&
               FPagePlaces[page].Bottom <= scrollPos)
            ++page;
        const QString hint = QString::number(page + 1);
        bar->setToolTip(hint);
        if (code == TQVScrollCode::scTrack && bar->isVisible())
            QToolTip::showText(bar->mapToGlobal(QPoint(0, bar->height() / 2)), hint, bar);
    }
}

} // namespace qv
