// The common frame of the lanes: bars, zoom, batches, the back buffer and
// the XOR feedback.
#include "editor/document/lanes/lane.h"

#include "model/itemtypes.h"
#include "model/measure.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "scorewindow/window.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace qv {

// Red sits in the low byte: 0x000000FF gives pure red and 0x00FF0000 pure blue. The top byte is
// dropped, so the colour is always opaque.
QColor LaneColor(uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

TQVWindow* LaneWindow(TQVScore* score) {
    return score ? dynamic_cast<TQVWindow*>(score->GetActiveWindow()) : nullptr;
}

void ForEachLaneNote(TQVScore* score, const std::function<void(TQVMeasure*)>& measure,
                     const std::function<void(TQVCalcItem*)>& note) {
    TQVWindow* window = LaneWindow(score);
    TQVPart* part = window ? window->GetCurrentPart() : nullptr;
    if (!part) return;
    // Staff and voice are packed into one number to compare with the notes' voice codes: staff 1,
    // voice 2 gives 18. It is read once, so the whole walk uses the cursor's voice as it was at
    // the start.
    const int code = window->FCursorStaff * 16 + window->FCursorVoice;
    for (int m = 0; m < part->GetMeasureCount(); ++m) {
        TQVMeasure* each = part->GetMeasure(m);
        if (!each) continue;
        measure(each);
        for (int i = 0; i < each->GetItemCount(); ++i) {
            TQVItem* item = each->GetItem(i);
            if (item->ItemType() == itNote) {
                // Notes without a layout item are passed over, so the callback never receives
                // null.
                if (static_cast<TQVNote*>(item)->VoiceCode() == code && item->LayoutItem) note(item->LayoutItem);
            } else if (item->ItemType() == itGraceGroup && item->Data().U8(GraceRec::VoiceCode) == code) {
                const auto* group = static_cast<TQVVorschlag*>(item);
                for (int n = 0; n < group->GetNoteCount(); ++n)
                    if (TQVItem* grace = group->GetNote(n); grace && grace->ItemType() == itNote && grace->LayoutItem)
                        note(grace->LayoutItem);
            }
        }
    }
}

TQVLane::TQVLane(QWidget* parent)
    : QWidget(parent), FHorzBar(new QScrollBar(Qt::Horizontal, this)), FVertBar(new QScrollBar(Qt::Vertical, this)) {
    // Qt no longer clears the background before painting, so paintEvent must cover every pixel the
    // two bars leave free.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    resize(100, 100);
    for (QScrollBar* bar : {FHorzBar, FVertBar}) {
        bar->setFocusPolicy(Qt::NoFocus);
        bar->setSingleStep(10);
        bar->setPageStep(50);
        bar->setRange(0, 0);
        connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) { ScrollBarTo(bar, value); });
    }
}

// OnDestroy runs when the derived part of the lane is already gone; a handler may compare or
// forget the pointer but must not rely on the derived lane's overrides.
TQVLane::~TQVLane() {
    if (OnDestroy) OnDestroy(this);
}

QRect TQVLane::LaneArea() const {
    return QRect(0, 0, std::max(0, width() - BarSize), std::max(0, height() - BarSize));
}

QRect TQVLane::LaneToClient(const TQVLaneRect& r) const {
    const QRect area = LaneArea();
    const int dx = area.left() - FHorzBar->value();
    const int dy = area.top() - FVertBar->value();
    // Each edge is scaled on its own and the size taken from the difference, so two rectangles
    // sharing an edge still meet at any zoom. At zoom 50, Left 10 and Right 21 become 5 and 10, a
    // width of 5.
    const int left = Scaled(r.Left) + dx;
    const int top = Scaled(r.Top) + dy;
    return QRect(left, top, Scaled(r.Right) + dx - left, Scaled(r.Bottom) + dy - top);
}

void TQVLane::EndUpdate() {
    // A surplus EndUpdate is ignored, so the count can't go negative and upset later batches.
    if (FUpdateCount <= 0) return;
    if (--FUpdateCount > 0) return;
    // The count is already 0 here, so requests made by the layout take effect at once. Layout
    // comes before ScrollToActive, which needs the new positions.
    if (FLayoutPending) {
        FLayoutPending = false;
        Recalculate();
    }
    if (FRepaintPending) {
        FRepaintPending = false;
        ++FRepaintRequests;
        update();
    }
    ScrollToActive();
}

void TQVLane::RequestRecalculate() {
    if (FUpdateCount > 0)
        FLayoutPending = true;
    else
        Recalculate();
}

void TQVLane::InvalidateLane() {
    if (FUpdateCount > 0) {
        FRepaintPending = true;
        return;
    }
    ++FRepaintRequests;
    update();
}

void TQVLane::InvalidateLaneRect(const QRect& r) {
    if (FUpdateCount > 0) {
        FRepaintPending = true;
        return;
    }
    ++FRepaintRequests;
    update(r);
}

void TQVLane::SetScrollTop(int value) {
    if (value == FScrollTop) return;
    FScrollTop = value;
    FVertBar->setGeometry(width() - BarSize, FScrollTop, BarSize, std::max(0, height() - BarSize - FScrollTop));
    InvalidateLane();
}

void TQVLane::UpdateScrollBars() {
    // setRange can move a bar's value and fire valueChanged; the flag keeps a call arriving that
    // way from re-entering.
    if (FAdjustingBars || !parentWidget()) return;
    FAdjustingBars = true;
    const int hMax = Scaled(FContentWidth);
    const int hVisible = std::max(0, width() - BarSize - PanelPixels());
    const int hPage = std::min(hMax, hVisible);
    // Content 1000 wide at zoom 50 is 500 pixels; with 300 visible the range is 0..200. Content
    // that fits gives 0..0.
    FHorzBar->setRange(0, hMax - hPage);
    FHorzBar->setPageStep(std::max(1, hPage));
    const int vMax = Scaled(FContentHeight);
    const int vVisible = std::max(0, height() - BarSize);
    const int vPage = std::min(vMax, vVisible);
    FVertBar->setRange(0, vMax - vPage);
    FVertBar->setPageStep(std::max(1, vPage));
    FAdjustingBars = false;
}

void TQVLane::ScrollBarTo(QScrollBar* bar, int position) {
    position = std::clamp(position, 0, bar->maximum());
    if (bar->value() != position) {
        const QSignalBlocker block(bar);
        bar->setValue(position);
    }
    // When the user moves the bar, its value has changed before this runs, so the last shown
    // position decides whether a repaint is due.
    if (position == (bar == FHorzBar ? FShownH : FShownV)) return;
    (bar == FHorzBar ? FShownH : FShownV) = position;
    QRect r = LaneArea();
    if (bar == FHorzBar) r.setLeft(PanelPixels());
    InvalidateLaneRect(r);
}

void TQVLane::SetZoom(int value) {
    value = std::max(value, MinZoom);
    if (value == FZoom) return;
    // Ranges and positions are read before the zoom changes, because UpdateScrollBars may clamp
    // them.
    const int oldH = FHorzBar->maximum();
    const int oldV = FVertBar->maximum();
    const int posH = FHorzBar->value();
    const int posV = FVertBar->value();
    FZoom = value;
    UpdateScrollBars();
    // Position 50 of 200 becomes 150 when the new maximum is 600. The 64-bit product avoids
    // overflow, and an old maximum of 0 would divide by zero.
    ScrollBarTo(FHorzBar, oldH == 0 ? 0 : static_cast<int>(int64_t(FHorzBar->maximum()) * posH / oldH));
    ScrollBarTo(FVertBar, oldV == 0 ? 0 : static_cast<int>(int64_t(FVertBar->maximum()) * posV / oldV));
    InvalidateLane();
    if (OnZoomChanged) OnZoomChanged(this);
}

void TQVLane::CancelDrag() {
    if (!FDragging) return;
    FDragging = false;
    HideFeedback();
    unsetCursor();
}

void TQVLane::SetFeedbackLine(QPoint from, QPoint to) {
    SetFeedback(QRect(from, to));
    // Set after SetFeedback, which clears it; update only schedules the painting, so the flag is
    // in place by then.
    FFeedbackLine = true;
}

void TQVLane::SetFeedback(const QRect& r, int penWidth) {
    // The wider of the old and new pens sets the margin, so a thick outline is fully erased when a
    // thin one replaces it.
    const int grow = std::max(FFeedbackPen, penWidth) + 1;
    const QRect old = FFeedback;
    FFeedback = r;
    FFeedbackPen = penWidth;
    FFeedbackLine = false;
    if (!old.isNull()) update(old.normalized().adjusted(-grow, -grow, grow, grow));
    if (!r.isNull()) update(r.normalized().adjusted(-grow, -grow, grow, grow));
}

void TQVLane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int left = width() / 2;
    FHorzBar->setGeometry(left, height() - BarSize, std::max(0, width() - left - BarSize), BarSize);
    FVertBar->setGeometry(width() - BarSize, FScrollTop, BarSize, std::max(0, height() - BarSize - FScrollTop));
    // Layout goes first so the bars can use the new content size; inside a batch it waits and they
    // use the previous one.
    RequestRecalculate();
    UpdateScrollBars();
}

void TQVLane::paintEvent(QPaintEvent* event) {
    const QRect area = LaneArea();
    if (FBuffer.size() != area.size()) FBuffer = QImage(area.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    const QRect clip = event->rect().intersected(area);
    if (!clip.isEmpty()) {
        QPainter buffer(&FBuffer);
        buffer.setClipRect(clip);
        // The clip is redrawn before the XOR, since a second XOR over the old outline would erase
        // it. White inverts each pixel: 0x336699 becomes 0xCC9966.
        PaintLane(buffer, clip);
        if (!FFeedback.isNull()) {
            buffer.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            buffer.setRenderHint(QPainter::Antialiasing, false);
            buffer.setPen(QPen(Qt::white, FFeedbackPen));
            buffer.setBrush(Qt::NoBrush);
            const QRect f = FFeedback.normalized();
            if (FFeedbackLine || f.width() == 0 || f.height() == 0)
                buffer.drawLine(FFeedback.topLeft(), FFeedback.bottomRight());
            else
                buffer.drawRect(f);
        }
    }
    QPainter p(this);
    p.drawImage(area.topLeft(), FBuffer);
    const QColor face = palette().color(QPalette::Button);
    // These fills cover what neither the buffer nor the bars do: the bottom left half, the strip
    // above the vertical bar and the corner.
    p.fillRect(0, height() - BarSize, width() / 2, BarSize, face);
    p.fillRect(width() - BarSize, 0, BarSize, FScrollTop, face);
    p.fillRect(width() - BarSize, height() - BarSize, BarSize, BarSize, face);
}

void TQVLane::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    FFocused = true;
    InvalidateLane();
    if (OnSetFocus) OnSetFocus(this);
}

void TQVLane::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    FFocused = false;
    InvalidateLane();
}

} // namespace qv
