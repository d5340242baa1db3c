// A container whose child controls scroll inside it: the palettes' rows of
// buttons and the page chooser. Children are placed on the viewport
// (Content()); one TItemScrollBar per direction holds the scrolling settings
// and drives the area's scroll bar. With AutoScroll the ranges follow the
// farthest child edges (plus Margin); setting a Range by hand turns
// AutoScroll off.
#pragma once

#include <QAbstractScrollArea>
#include <QTimer>

#include "platform/graphics/graphicstypes.h"

class QScrollBar;

namespace qv {

class TECScrolling;

enum class TScrollBarKind { sbHorizontal, sbVertical };
enum class TScrollBarStyle { ssRegular, ssFlat, ssHotTrack };

// The settings of one scroll bar of a TECScrolling.
class TItemScrollBar {
public:
    TItemScrollBar(TECScrolling& control, TScrollBarKind kind);
    TItemScrollBar(const TItemScrollBar&) = delete;
    TItemScrollBar& operator=(const TItemScrollBar&) = delete;

    // Copies Visible, Range, Position and Increment.
    void Assign(const TItemScrollBar& other);

    TScrollBarKind Kind() const { return FKind; }
    // Line step in pixels (default 8); with Smooth it follows the page increment.
    int Increment() const { return FIncrement; }
    void SetIncrement(int value);
    // Nine tenths of the visible extent, recomputed at every update.
    int PageIncrement() const { return FPageIncrement; }
    int Position() const { return FPosition; }
    // Clamped to 0 .. CalcRange; the children scroll by the difference.
    void SetPosition(int value);
    // The scrollable extent in pixels; setting it turns AutoScroll off.
    int Range() const { return FRange; }
    void SetRange(int value);
    bool ExplicitRange() const { return FExplicitRange; }
    // The largest position: Range less the visible extent, not below 0.
    int CalcRange() const { return FCalcRange; }
    // Added to the automatic range.
    int Margin() const { return FMargin; }
    void SetMargin(int value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    // Thumb dragging scrolls as it goes (else on release).
    bool Tracking() const { return FTracking; }
    void SetTracking(bool value);
    // Line and page steps move in small steps on a timer.
    bool Smooth() const { return FSmooth; }
    void SetSmooth(bool value);
    // The least time between smooth steps, in milliseconds.
    int Delay() const { return FDelay; }
    void SetDelay(int value) { FDelay = value > 0 ? value : 1; }
    // The look of the bar. 0 sizes take the system metric.
    int ButtonSize() const { return FButtonSize; }
    void SetButtonSize(int value);
    int Size() const { return FSize; }
    void SetSize(int value);
    int ThumbSize() const { return FThumbSize; }
    void SetThumbSize(int value);
    TQVColor Color() const { return FColor; }
    void SetColor(TQVColor value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool value);
    TScrollBarStyle Style() const { return FStyle; }
    void SetStyle(TScrollBarStyle value);
    int Offset() const { return FOffset; }
    void SetOffset(int value);

    // The bar is shown now.
    bool IsScrollBarVisible() const;

private:
    friend class TECScrolling;
    QScrollBar* Bar() const;
    // Sets the bar from the range and the visible extent.
    void Update(int extent);
    void LookChanged();
    // Starts a smooth move of `distance` in `steps` steps.
    void SmoothScroll(int distance, int steps);
    void SmoothTick();

    TECScrolling& FControl;
    TScrollBarKind FKind;
    int FIncrement = 8;
    int FPageIncrement = 80;
    int FPosition = 0;
    int FRange = 0;
    int FCalcRange = 0;
    int FMargin = 0;
    bool FVisible = true;
    bool FTracking = false;
    bool FExplicitRange = false;
    bool FSmooth = false;
    int FDelay = 10;
    int FButtonSize = 0;
    TQVColor FColor;
    bool FParentColor = true;
    int FSize = 0;
    TScrollBarStyle FStyle = TScrollBarStyle::ssRegular;
    int FThumbSize = 0;
    int FPageDiv = 12;
    int FLineDiv = 4;
    bool FUpdateNeeded = true;
    int FOffset = 0;
    // The smooth move under way: the steps left, their size, the remainder.
    QTimer FSmoothTimer;
    int FStepsLeft = 0;
    int FStep = 0;
    int FRemainder = 0;
};

class TECScrolling : public QAbstractScrollArea {
public:
    explicit TECScrolling(QWidget* parent = nullptr);
    ~TECScrolling() override;

    TItemScrollBar& HorzScrollBar() { return FHorz; }
    TItemScrollBar& VertScrollBar() { return FVert; }
    void SetHorzScrollBar(const TItemScrollBar& value) { FHorz.Assign(value); }
    void SetVertScrollBar(const TItemScrollBar& value) { FVert.Assign(value); }
    bool AutoScroll() const { return FAutoScroll; }
    void SetAutoScroll(bool value);
    // False where the ranges cannot follow the children.
    virtual bool AutoScrollEnabled() const { return true; }

    // The widget the children are placed on.
    QWidget* Content() const { return viewport(); }
    // Recomputes the automatic ranges (with AutoScroll) and sets the bars.
    void UpdateScrollBars();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TItemScrollBar;
    void CalcAutoRange();
    void ScrollChildren(int dx, int dy);
    void ActionTriggered(TItemScrollBar& bar, int action);

    TItemScrollBar FHorz;
    TItemScrollBar FVert;
    bool FAutoScroll = true;
    bool FUpdatingScrollBars = false;
    bool FScrollingChildren = false;
    bool FSyncingBar = false;
};

enum class TBorderStyle { bsNone, bsSingle };

class TECScrollWinControl : public TECScrolling {
public:
    explicit TECScrollWinControl(QWidget* parent = nullptr);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);

private:
    TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
};

} // namespace qv
