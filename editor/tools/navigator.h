// The navigator: the whole laid-out score of the active document as one
// measure ruler (pieces, rehearsal marks, measure numbers, the pages as a
// strip, the total playing time and a yellow marker at the cursor's
// measure). A click on the ruler moves the active window's cursor to the
// measure under the mouse.
//
// TQVNavigatorViewer is the ruler control; TFNavigator is the panel's
// content (the viewer and the Rotate and Attach buttons) that the shell's
// Navigator tab docks or floats.
#pragma once

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

class QPainter;
class QPushButton;

namespace qv {

class TQVScore;
class TQVScoreView;
class TQVSettingsStore;

enum TNavigatorOrientation { noHorizontal, noVertical };

// The playing time as the ruler shows it: "mm:ss", and "hh:mm:ss" from an
// hour on.
std::string FormatPlayTime(int64_t milliseconds);

class TQVNavigatorViewer : public QWidget {
public:
    explicit TQVNavigatorViewer(QWidget* parent = nullptr);

    TQVScore* Score() const { return FScore; }
    // Stores the score (not owned; nil shows nothing) and repaints when it differs.
    void SetScore(TQVScore* score);
    TNavigatorOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TNavigatorOrientation value);
    QColor Color() const { return FColor; }
    void SetColor(const QColor& color);

    // Takes the active view's cursor piece and measure for the marker and
    // repaints its old and new place; nothing without a score or a view.
    void UpdatePosition();

    // Draws the background, the ruler and the marker (what a paint does).
    void PaintTo(QPainter& painter);
    // The cursor move of a click at a point of the control.
    void ClickAt(const QPoint& point);

    double PixelsPerMeasure() const { return FPixelsPerMeasure; }
    int MarkerCount() const { return FMarkerCount; }
    int MarkerPiece() const { return FMarkerPiece; }
    int MarkerColumn() const { return FMarkerColumn; }
    // Where the last paint drew the marker's line (along the ruler); -1: not drawn.
    int DrawnMarkerAt() const { return FDrawnMarkerAt; }
    // The marker's place along the ruler; -1 when it is not shown.
    int MarkerPosition() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TQVScoreView* ActiveView() const;
    int RulerLength() const;
    void DrawRuler(QPainter& painter);
    void DrawMarker(QPainter& painter, bool show);
    // The rectangle the marker covers at a place along the ruler.
    QRect MarkerRect(int along) const;

    TQVScore* FScore = nullptr;
    double FPixelsPerMeasure = 0;
    int FMarkerCount = 9999;
    TNavigatorOrientation FOrientation = noHorizontal;
    int FMarkerPiece = 0;
    int FMarkerColumn = 0;
    int FDrawnMarkerAt = -1;
    QColor FColor;
};

class TFNavigator : public QWidget {
public:
    // ButtonAlign is kept in the store's section "FNavigator" (nil: not kept).
    explicit TFNavigator(TQVSettingsStore* store, QWidget* parent = nullptr);

    static constexpr const char* Section = "FNavigator";

    TQVNavigatorViewer* Viewer() const { return FViewer; }
    QWidget* PRotate = nullptr;
    QPushButton* CBRotate = nullptr;
    QPushButton* CBAttach = nullptr;

    int ButtonAlign() const { return FButtonAlign; }
    QSize PreferredSize() const { return {FPreferredWidth, FPreferredHeight}; }

    // What the panel tells: docked or floating, and whether the docked tool
    // area is vertical.
    std::function<bool()> IsDocked;
    std::function<bool()> IsToolsVertical;
    // Attach: the panel docks (CBAttach, minimising the floating window).
    std::function<void()> OnAttach;
    // After a rotation the floating window takes its preferred size.
    std::function<void()> OnRotated;

    // Orientation of the viewer (docked: the tool area's; floating: ButtonAlign).
    void ArrangeButtons();
    // Floating only: switches ButtonAlign between 0 (800 x 100) and 1 (100 x 800).
    void Rotate();
    // The viewer shows the score (nil without a document) and the cursor.
    void UpdateView(TQVScore* score);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceRotatePanel();

    TQVSettingsStore* FStore;
    TQVNavigatorViewer* FViewer = nullptr;
    int FButtonAlign = 0;
    int FPreferredWidth = 800;
    int FPreferredHeight = 100;
};

} // namespace qv
