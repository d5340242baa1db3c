// The common frame of the lanes under the score (velocity, piano roll,
// tempo): a widget with a horizontal bar in the right half of its bottom
// edge and a vertical bar at its right edge, content in lane units (one
// pixel at zoom 100) scaled by the zoom, update batches that turn layouts
// and repaints into one, a back buffer of the lane area, an XOR feedback
// shape drawn over it, the active entry and the syncing flag that stops the
// echo between a lane and the score window.
//
// A lane derives from TQVLane and gives its layout (Recalculate), its
// painting of the lane area (PaintLane), the width of its fixed left panel
// (PanelPixels) and how it follows its active entry (ScrollToActive).
#pragma once

#include "editor/document/fileeditor.h"

#include <QImage>
#include <QWidget>

#include <functional>

class QScrollBar;

namespace qv {

class TQVScore;
class TQVWindow;

// A rectangle in lane units; Right and Bottom are coordinates as they are
// stored (not one past the last pixel).
struct TQVLaneRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TQVLaneRect&) const = default;
};

class TQVLane : public QWidget, public TFFileEditor::TZoomableLane {
public:
    using TLaneEvent = std::function<void(TQVLane* sender)>;

    static constexpr int BarSize = 17;
    static constexpr int MinZoom = 25;

    explicit TQVLane(QWidget* parent = nullptr);
    // Fires OnDestroy with the lane.
    ~TQVLane() override;

    // Fired after the lane gains the focus, after every zoom change and at
    // destruction; the host tracks its active lane and zoom display by them.
    TLaneEvent OnSetFocus;
    TLaneEvent OnZoomChanged;
    TLaneEvent OnDestroy;

    // Update batches nest; the outermost EndUpdate runs a pending layout,
    // one repaint of the whole lane when one was asked for, then follows the
    // active entry.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    // Distance of the vertical bar from the top (33 docked, 0 floating).
    void SetScrollTop(int value);
    int ScrollTop() const { return FScrollTop; }
    // Percent, never below 25; keeps both bars at their relative place.
    void SetZoom(int value);
    int Zoom() const { return FZoom; }
    int LaneZoom() const override { return FZoom; }
    void SetLaneZoom(int value) override { SetZoom(value); }

    QScrollBar* HorzBar() const { return FHorzBar; }
    QScrollBar* VertBar() const { return FVertBar; }
    // The client rectangle less the bars.
    QRect LaneArea() const;
    int ContentWidth() const { return FContentWidth; }
    int ContentHeight() const { return FContentHeight; }
    int ActiveIndex() const { return FActiveIndex; }
    int ActiveMeasure() const { return FActiveMeasure; }
    TQVScore* Score() const { return FScore; }
    // True while a mouse drag is running.
    bool Dragging() const { return FDragging; }
    // Repaints the lane has asked of Qt (not those a batch held back).
    int RepaintRequests() const { return FRepaintRequests; }

    // The lane's rectangle in client pixels: scaled by the zoom and shifted
    // by the lane area's origin less the scroll positions.
    QRect LaneToClient(const TQVLaneRect& r) const;
    int Scaled(int v) const { return v * FZoom / 100; }

protected:
    // The lane's layout of its entries; runs at once outside a batch.
    virtual void Recalculate() = 0;
    // Draws the lane area (origin at the lane area's top left) into the
    // back buffer; clip is the part being repainted.
    virtual void PaintLane(QPainter& painter, const QRect& clip) = 0;
    // Width in pixels of the fixed left panel (scrolled only vertically).
    virtual int PanelPixels() const = 0;
    virtual void ScrollToActive() = 0;

    // Lays out now, or at the end of the batch.
    void RequestRecalculate();
    // Repaints the whole lane (or marks it for the end of the batch).
    void InvalidateLane();
    // Repaints a rectangle of client pixels (or marks the whole lane).
    void InvalidateLaneRect(const QRect& r);
    void UpdateScrollBars();
    // Moves a bar to a position kept within its range; repaints the part of
    // the lane it scrolls.
    void ScrollBarTo(QScrollBar* bar, int position);
    // Ends a running drag without applying it.
    void CancelDrag();

    // The XOR feedback: a rectangle outline (or a line when it has no
    // height or width) in client pixels, drawn over the back buffer with a
    // white pen; an empty rectangle hides it.
    void SetFeedback(const QRect& r, int penWidth = 1);
    // The feedback as a line from one point to another, sloped or not.
    void SetFeedbackLine(QPoint from, QPoint to);
    void HideFeedback() { SetFeedback(QRect()); }

    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; }

    TQVScore* FScore = nullptr;
    int FScrollTop = 0;
    int FZoom = 100;
    int FContentWidth = 0;
    int FContentHeight = 0;
    // The active entry (-1: none) and the measure followed without one.
    int FActiveIndex = -1;
    int FActiveMeasure = -1;
    // Set while the lane itself moves the window's cursor or selection or
    // raises the score's change: the window's reports back are ignored.
    bool FSyncing = false;
    // Runs body with FSyncing set, cleared again also when body throws.
    template <class TBody> void WhileSyncing(TBody&& body) {
        FSyncing = true;
        struct TClear {
            bool& Flag;
            ~TClear() { Flag = false; }
        } clear{FSyncing};
        body();
    }
    bool FDragging = false;
    bool FFocused = false;

private:
    QScrollBar* FHorzBar;
    QScrollBar* FVertBar;
    int FUpdateCount = 0;
    bool FAdjustingBars = false;
    bool FRepaintPending = false;
    bool FLayoutPending = false;
    int FRepaintRequests = 0;
    // The positions the lane was last repainted for.
    int FShownH = 0;
    int FShownV = 0;
    QImage FBuffer;
    QRect FFeedback;
    int FFeedbackPen = 1;
    bool FFeedbackLine = false;
};

// The lane's colours are record colours (0x00BBGGRR).
QColor LaneColor(uint32_t bgr);

// The score's active window when it is a score window.
TQVWindow* LaneWindow(TQVScore* score);

class TQVMeasure;
struct TQVCalcItem;
// The walk a note lane is filled by: every measure of the active window's
// part in order, and after each the layout items of its notes of the
// cursor's voice (the notes of its grace groups included).
void ForEachLaneNote(TQVScore* score, const std::function<void(TQVMeasure*)>& measure,
                     const std::function<void(TQVCalcItem*)>& note);

} // namespace qv
