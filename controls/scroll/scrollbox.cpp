/*
 * Scrolls the child widgets of a viewport and decides which of its two bars show. Changes to
 * children, size, margins or ranges lead to UpdateScrollBars, which finds the content range, hands
 * each direction its visible extent through Update, and then sets the bar policies. Positions pass
 * through SetPosition, which limits them, moves the children and brings the Qt bar into line; user
 * scrolling enters there through scrollContentsBy or, in smooth mode, through timed steps. Shared
 * flags on the control keep these paths from triggering one another, so code that moves a bar or
 * the children must set them too.
 */
#include "controls/scroll/scrollbox.h"

#include <QEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

#include "controls/buttons/buttonlook.h"

namespace qv {

// TItemScrollBar ---------------------------------------------------------------

TItemScrollBar::TItemScrollBar(TECScrolling& control, TScrollBarKind kind)
    : FControl(control), FKind(kind), FColor(SysColor(TECSysColor::BtnHighlight)) {
    FSmoothTimer.setSingleShot(false);
    QObject::connect(&FSmoothTimer, &QTimer::timeout, &control, [this] { SmoothTick(); });
}

QScrollBar* TItemScrollBar::Bar() const {
    return FKind == TScrollBarKind::sbHorizontal ? FControl.horizontalScrollBar() : FControl.verticalScrollBar();
}

// The order matters: SetPosition clamps to FCalcRange, so range and layout must be settled before
// the position is taken over. A source that computes its range automatically does not pass it on;
// the target then keeps its own way of finding one.
void TItemScrollBar::Assign(const TItemScrollBar& other) {
    if (&other == this) return;
    FVisible = other.FVisible;
    if (other.FExplicitRange || !other.FControl.AutoScroll()) SetRange(other.FRange);
    SetIncrement(other.FIncrement);
    FControl.UpdateScrollBars();
    SetPosition(other.FPosition);
}

// Values below 1 are ignored, not clamped. In smooth mode the next Update replaces the increment
// with one derived from the page size.
void TItemScrollBar::SetIncrement(int value) {
    if (value < 1 || value == FIncrement) return;
    FIncrement = value;
    Bar()->setSingleStep(FIncrement);
}

void TItemScrollBar::SetPosition(int value) {
    value = std::clamp(value, 0, FCalcRange);
    if (value != FPosition) {
        // The children move against the scroll direction: going from 0 to 30 gives -30, which
        // shifts them up or left.
        const int delta = FPosition - value;
        FPosition = value;
        if (FKind == TScrollBarKind::sbHorizontal) FControl.ScrollChildren(delta, 0);
        else FControl.ScrollChildren(0, delta);
    }
    if (Bar()->value() != FPosition) {
        // Setting the bar's value makes Qt call scrollContentsBy, which the flag silences. The
        // former value is put back, not false, so an outer caller's guard survives.
        const bool syncing = FControl.FSyncingBar;
        FControl.FSyncingBar = true;
        Bar()->setValue(FPosition);
        FControl.FSyncingBar = syncing;
    }
}

void TItemScrollBar::SetRange(int value) {
    // This has to come before the assignment, since switching automatic scrolling off zeroes both
    // ranges. That also runs a layout pass with empty ranges, so both directions return to
    // position 0 and the other one stays without a range until it is given one.
    FControl.SetAutoScroll(false);
    FRange = std::max(value, 0);
    FExplicitRange = true;
    FControl.UpdateScrollBars();
}

void TItemScrollBar::SetMargin(int value) {
    if (value == FMargin) return;
    FMargin = value;
    FControl.UpdateScrollBars();
}

// True only permits the bar; it shows once the content exceeds the extent. False makes the
// scrollable range 0, which also takes the content back to its start.
void TItemScrollBar::SetVisible(bool value) {
    if (value == FVisible) return;
    FVisible = value;
    FControl.UpdateScrollBars();
}

void TItemScrollBar::SetTracking(bool value) {
    FTracking = value;
    Bar()->setTracking(value);
}

void TItemScrollBar::SetSmooth(bool value) {
    if (value == FSmooth) return;
    FSmooth = value;
    FControl.UpdateScrollBars();
}

void TItemScrollBar::LookChanged() {
    FUpdateNeeded = true;
    FControl.UpdateScrollBars();
}

void TItemScrollBar::SetButtonSize(int value) {
    FButtonSize = value > 0 ? value : 0;
    LookChanged();
}

void TItemScrollBar::SetSize(int value) {
    FSize = value > 0 ? value : 0;
    LookChanged();
}

void TItemScrollBar::SetThumbSize(int value) {
    FThumbSize = value > 0 ? value : 0;
    LookChanged();
}

void TItemScrollBar::SetColor(TQVColor value) {
    FColor = value;
    FParentColor = false;
    LookChanged();
}

// Switching it on replaces the colour with the system one; switching it off leaves the present
// colour in place.
void TItemScrollBar::SetParentColor(bool value) {
    if (value == FParentColor) return;
    FParentColor = value;
    if (value) {
        FColor = SysColor(TECSysColor::BtnHighlight);
        LookChanged();
    }
}

void TItemScrollBar::SetStyle(TScrollBarStyle value) {
    FStyle = value;
    LookChanged();
}

void TItemScrollBar::SetOffset(int value) {
    FOffset = value;
    LookChanged();
}

// Reads the policy that UpdateScrollBars last set, so the answer does not depend on the control
// itself being on screen.
bool TItemScrollBar::IsScrollBarVisible() const {
    const Qt::ScrollBarPolicy policy = FKind == TScrollBarKind::sbHorizontal
                                           ? FControl.horizontalScrollBarPolicy()
                                           : FControl.verticalScrollBarPolicy();
    return policy == Qt::ScrollBarAlwaysOn;
}

// Takes the visible extent in this bar's direction. A range of 500 with an extent of 200 leaves
// 300 to scroll, a page of 180 and, in smooth mode, a line of 18.
void TItemScrollBar::Update(int extent) {
    extent = std::max(extent, 0);
    FCalcRange = FVisible ? std::max(FRange - extent, 0) : 0;
    FUpdateNeeded = false;
    QScrollBar* bar = Bar();
    const bool syncing = FControl.FSyncingBar;
    FControl.FSyncingBar = true;
    bar->setRange(0, FCalcRange);
    bar->setPageStep(std::max(extent, 1));
    FPageIncrement = extent * 9 / 10;
    if (FSmooth) FIncrement = std::max(FPageIncrement / 10, 1);
    bar->setSingleStep(FIncrement);
    bar->setTracking(FTracking);
    FControl.FSyncingBar = syncing;
    // The range may have shrunk, so the old position is clamped again and the children follow.
    SetPosition(FPosition);
}

// Splits the distance into equal steps plus a remainder: 50 in 4 steps is 4 times 12, then 2.
// Steps must not be zero, as it is the divisor.
void TItemScrollBar::SmoothScroll(int distance, int steps) {
    // A move still under way ends at once where it was going.
    if (FSmoothTimer.isActive()) {
        // For 50 in 4 steps, stopped after two ticks, 24 is done and 2 * 12 + 2 = 26 is added
        // here.
        SetPosition(FPosition + FStepsLeft * FStep + FRemainder);
        FSmoothTimer.stop();
    }
    FStep = distance / steps;
    FStepsLeft = steps;
    FRemainder = distance - steps * FStep;
    FSmoothTimer.start(FDelay);
}

void TItemScrollBar::SmoothTick() {
    if (FStepsLeft > 0) {
        --FStepsLeft;
        SetPosition(FPosition + FStep);
    } else {
        // One tick after the last full step adds the remainder, so a move takes steps + 1 ticks.
        FSmoothTimer.stop();
        SetPosition(FPosition + FRemainder);
        FRemainder = 0;
    }
    FControl.viewport()->update();
}

// TECScrolling ------------------------------------------------------------------

TECScrolling::TECScrolling(QWidget* parent)
    : QAbstractScrollArea(parent), FHorz(*this, TScrollBarKind::sbHorizontal),
      FVert(*this, TScrollBarKind::sbVertical) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { ActionTriggered(FHorz, action); });
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { ActionTriggered(FVert, action); });
    FHorz.Bar()->setSingleStep(FHorz.FIncrement);
    FVert.Bar()->setSingleStep(FVert.FIncrement);
}

TECScrolling::~TECScrolling() {
    // The children go after this part of the object: they may no longer report to it.
    FUpdatingScrollBars = true;
    FScrollingChildren = true;
    for (QObject* child : viewport()->children()) child->removeEventFilter(this);
}

void TECScrolling::SetAutoScroll(bool value) {
    if (value == FAutoScroll) return;
    FAutoScroll = value;
    if (!value) {
        FHorz.FRange = 0;
        FVert.FRange = 0;
    }
    UpdateScrollBars();
}

void TECScrolling::CalcAutoRange() {
    if (!FAutoScroll) return;
    if (!AutoScrollEnabled()) {
        FHorz.FRange = 0;
        FVert.FRange = 0;
        return;
    }
    int horizontal = 0;
    int vertical = 0;
    for (QObject* object : viewport()->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isHidden()) continue;
        // Child coordinates are already shifted by scrolling, so the position is added back: a
        // child at -30, 100 wide, at position 30 ends at 100.
        horizontal = std::max(horizontal, FHorz.FPosition + child->x() + child->width());
        vertical = std::max(vertical, FVert.FPosition + child->y() + child->height());
    }
    FHorz.FRange = horizontal + FHorz.FMargin;
    FVert.FRange = vertical + FVert.FMargin;
}

void TECScrolling::UpdateScrollBars() {
    // Changing policies and moving children can cause resize and move events that lead back here;
    // the flag ends that recursion.
    if (FUpdatingScrollBars) return;
    FUpdatingScrollBars = true;
    CalcAutoRange();
    // The area is measured without regard to the bars, because the viewport's own size depends on
    // which ones show now.
    const QRect area = contentsRect();
    const int width = area.width();
    const int height = area.height();
    const int horizontalBar = horizontalScrollBar()->sizeHint().height();
    const int verticalBar = verticalScrollBar()->sizeHint().width();
    bool horizontalShown = false;
    bool verticalShown = false;
    if (FVert.FVisible && height < FVert.FRange) {
        FHorz.Update(width - verticalBar);
        horizontalShown = FHorz.FCalcRange > 0;
        FVert.Update(height - (horizontalShown ? horizontalBar : 0));
        verticalShown = FVert.FCalcRange > 0;
    } else {
        // A bar in one direction takes room from the other. With an area of 200 by 100, bars 16
        // thick and content of 300 by 90, the horizontal bar leaves a height of 84, so the
        // vertical one is needed too, and the width falls to 184.
        const bool horizontalNeeded = FHorz.FVisible && width < FHorz.FRange;
        FVert.Update(height - (horizontalNeeded ? horizontalBar : 0));
        verticalShown = FVert.FCalcRange > 0;
        FHorz.Update(width - (verticalShown ? verticalBar : 0));
        horizontalShown = FHorz.FCalcRange > 0;
    }
    setHorizontalScrollBarPolicy(horizontalShown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(verticalShown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    FUpdatingScrollBars = false;
}

void TECScrolling::ScrollChildren(int dx, int dy) {
    if (dx == 0 && dy == 0) return;
    const bool scrolling = FScrollingChildren;
    // QWidget::scroll moves the child widgets as well, and their move events would otherwise start
    // a new layout through eventFilter.
    FScrollingChildren = true;
    viewport()->scroll(dx, dy);
    FScrollingChildren = scrolling;
}

// Qt emits this signal after moving the slider position but before the value follows, so putting
// the slider back cancels the jump. Dragging and other actions take the usual way through
// scrollContentsBy.
void TECScrolling::ActionTriggered(TItemScrollBar& bar, int action) {
    if (!bar.FSmooth) return;
    int distance = 0;
    int steps = 0;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: distance = bar.FIncrement, steps = bar.FLineDiv; break;
    case QAbstractSlider::SliderSingleStepSub: distance = -bar.FIncrement, steps = bar.FLineDiv; break;
    case QAbstractSlider::SliderPageStepAdd: distance = bar.FPageIncrement, steps = bar.FPageDiv; break;
    case QAbstractSlider::SliderPageStepSub: distance = -bar.FPageIncrement, steps = bar.FPageDiv; break;
    default: return;
    }
    // The bar keeps its place; the steps move it.
    bar.Bar()->setSliderPosition(bar.FPosition);
    bar.SmoothScroll(distance, steps);
}

void TECScrolling::scrollContentsBy(int, int) {
    // The deltas are not needed, as SetPosition works out its own from the bars' values.
    if (FSyncingBar) return;
    FHorz.SetPosition(horizontalScrollBar()->value());
    FVert.SetPosition(verticalScrollBar()->value());
}

void TECScrolling::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void TECScrolling::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    UpdateScrollBars();
}

bool TECScrolling::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            child->installEventFilter(this);
        UpdateScrollBars();
        break;
    case QEvent::ChildRemoved: UpdateScrollBars(); break;
    default: break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

bool TECScrolling::eventFilter(QObject* watched, QEvent* event) {
    // A child moved to another parent may still carry the filter, so the parent is checked. Events
    // are only observed here and go on to the base class.
    if (!FScrollingChildren && watched->parent() == viewport()) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide: UpdateScrollBars(); break;
        default: break;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// TECScrollWinControl -----------------------------------------------------------

TECScrollWinControl::TECScrollWinControl(QWidget* parent) : TECScrolling(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    resize(185, 41);
}

void TECScrollWinControl::SetBorderStyle(TBorderStyle value) {
    if (value == FBorderStyle) return;
    FBorderStyle = value;
    setFrameStyle(value == TBorderStyle::bsSingle ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
    // The frame's width changes contentsRect, so the extents must be worked out again.
    UpdateScrollBars();
}

} // namespace qv
