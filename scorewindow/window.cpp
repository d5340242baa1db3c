// The score window control: construction and destruction, the binding to
// its score, the simple setters, the deferred repaints and the timer step.
#include "scorewindow/window.h"

#include "model/item.h"
#include "model/mark.h"
#include "model/score.h"
#include "platform/base/units.h"
#include "scorewindow/drawpage.h"

#include <QEvent>
#include <QFocusEvent>
#include <QScrollBar>

#include <chrono>

namespace qv {

namespace {

// A steady clock is not disturbed when the system time is set. The cast keeps the low 32 bits,
// which wrap after about 49.7 days; TimerStep allows for that.
uint32_t SteadyMilliseconds() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

constexpr int ScrollBarThickness = 17;

} // namespace

TQVWindow::TQVWindow(QWidget* parent)
    : QWidget(parent), FPixelsPerInch(PixelsPerInch), FClock(SteadyMilliseconds) {
    // Qt no longer clears the background before a paint event, so painting has to cover every
    // pixel it is asked for.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Moves must arrive without a pressed button too, or the insertion ghost could not follow the
    // mouse.
    setMouseTracking(true);
    FHorzScrollBar = new QScrollBar(Qt::Horizontal, this);
    FVertScrollBar = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar* bar : {FHorzScrollBar, FVertScrollBar}) {
        // Clicking a bar must not take the keyboard away from the score.
        bar->setFocusPolicy(Qt::NoFocus);
        bar->setSingleStep(20);
        bar->setPageStep(100);
        bar->setRange(0, 0);
        QObject::connect(bar, &QScrollBar::actionTriggered, this,
                         [this, bar](int action) { ScrollBarAction(bar, action); });
        // sliderMoved comes while the slider is held down; arrow clicks, page steps and the wheel
        // arrive through actionTriggered above.
        QObject::connect(bar, &QScrollBar::sliderMoved, this, [this, bar](int value) {
            int pos = value;
            ScrollBarScroll(bar, TQVScrollCode::scTrack, pos);
        });
    }
    FHorzScrollBar->setFixedHeight(ScrollBarThickness);
    FVertScrollBar->setFixedWidth(ScrollBarThickness);
    // The callback captures this, so the destructor has to take it off again.
    Rule().OnChange = [this] {
        InvalidateView();
        InvalidateRulers();
    };
}

TQVWindow::~TQVWindow() {
    // Nothing repaints from here on; the playing stops before the score and
    // the child widgets go.
    FDestroying = true;
    // An exception leaving a destructor would end the program, so whatever the steps throw stops
    // here. A failing step skips the ones after it.
    try {
        StopPlayRecord(false);
        // A note drag cut short leaves no drag cursor on the screen.
        SetScreenCursor(-1);
        // The score is told to drop this view before the window's memory goes.
        if (Score()) Score()->RemoveView(this);
        Rule().OnChange = nullptr;
        FToolItem.reset();
    } catch (...) {
    }
}

void TQVWindow::SetScore(TQVScore* score) {
    if (score == Score()) return;
    // The base class takes the score first, because UpdatePages and UpdateScrollBars read it back
    // through Score().
    TQVScoreView::SetScore(score);
    UpdatePages();
    UpdateScrollBars();
    InvalidateClientRect({0, 0, width(), height()});
}

void TQVWindow::UpdatePages() {
    TQVScore* score = Score();
    if (!score) {
        FPageCount = 0;
        return;
    }
    FPageCount = LaidOutPageCount(*score);
    // The list of places grows but does not shrink here. After going from five pages to three it
    // still holds five entries, so FPageCount, not the size of the list, tells how many are valid.
    if (static_cast<int>(FPagePlaces.size()) < FPageCount) FPagePlaces.resize(FPageCount);
    // While the batch is open, InvalidateView and InvalidateRulers merely note that a repaint is
    // due. Each path out of the block must close the batch, or the view would stay unpainted.
    score->BeginUpdate();
    try {
        LayoutPages(0);
        LayoutStatusButtons();
        UpdateStatusButtons();
    } catch (...) {
        score->EndUpdate();
        throw;
    }
    score->EndUpdate();
    // Placed once more with this method's own batch closed, since an open batch can hold a
    // placement back. The cursor is checked last, against the final pages.
    LayoutPages(0);
    ValidateCursor(0, 0);
}

// --- simple setters -----------------------------------------------------------

bool TQVWindow::ScrollVisible() const {
    // isHidden asks for the bar's own setting; isVisible would also be false while the window
    // itself is not on the screen.
    return !FHorzScrollBar->isHidden() || !FVertScrollBar->isHidden();
}

void TQVWindow::SetScrollVisible(bool value) {
    if (value == ScrollVisible()) return;
    FHorzScrollBar->setVisible(value);
    FVertScrollBar->setVisible(value);
    PlaceScrollBars();
    InvalidateClientRect({0, 0, width(), height()});
}

void TQVWindow::SetDataStyle(TQVDataStyle value) {
    if (value == DataStyle) return;
    DataStyle = value;
    InvalidateView();
}

void TQVWindow::SetNoteShow(bool value) {
    if (value == FNoteShow) return;
    FNoteShow = value;
    InvalidateView();
}

void TQVWindow::SetSpecialShow(bool value) {
    if (value == FSpecialShow) return;
    FSpecialShow = value;
    InvalidateView();
}

void TQVWindow::SetHideShow(bool value) {
    if (value == FHideShow) return;
    FHideShow = value;
    InvalidateView();
}

void TQVWindow::SetCursorStyle(uint8_t value) {
    if (value == FCursorStyle) return;
    // The cursor comes off while the style it was drawn with still holds and returns in the new
    // one. The setters for type, colour and quick input keep the same order.
    SetCursorShown(false);
    FCursorStyle = value;
    SetCursorShown(true);
}

void TQVWindow::SetCursorType(TQVCursorType value) {
    if (value == CursorType) return;
    SetCursorShown(false);
    CursorType = value;
    SetCursorShown(true);
}

void TQVWindow::SetCursorColor(uint32_t value) {
    if (value == CursorColor) return;
    SetCursorShown(false);
    CursorColor = value;
    SetCursorShown(true);
}

void TQVWindow::SetQuickInput(bool value) {
    if (value == FQuickInput) return;
    SetCursorShown(false);
    FQuickInput = value;
    SetCursorShown(true);
}

void TQVWindow::SetButtonsOffset(int value) {
    if (value == ButtonsOffset) return;
    ButtonsOffset = value;
    LayoutStatusButtons();
    UpdateStatusButtons();
}

void TQVWindow::SetVertOffset(int value) {
    if (value == VertOffset) return;
    VertOffset = value;
    PlaceScrollBars();
    UpdateScrollBars();
    InvalidateClientRect({0, 0, width(), height()});
}

void TQVWindow::SetPageCursor(int value) {
    FPageCursor = value;
}

void TQVWindow::SetToolTarget(uint8_t value) {
    if (value == FToolTarget) return;
    // The old ghost is erased while the old target is still set, since drawing depends on it. When
    // the target goes from 6 to 0, the first call erases and the second finds no ghost to draw.
    DrawToolFeedback(false);
    FToolTarget = value;
    DrawToolFeedback(true);
    if (value == 0) setToolTip(QString());
}

// The notes palette's bracket tool: note brackets have no element class of
// their own, their prototype is a mark of this type.
constexpr uint8_t NoteBracketsType = 79;

// FToolItem owns the result, so the pointer is good until the next call, which destroys the item
// first. Type 0 just clears it, and a type for which nothing can be created gives null.
TQVItem* TQVWindow::SetToolItem(uint8_t itemType) {
    FToolItem.reset();
    if (itemType == 0) return nullptr;
    FToolItem.reset(CreateItem(itemType, nullptr));
    if (!FToolItem && itemType == NoteBracketsType) {
        auto* mark = new TQVMark(nullptr);
        mark->SetType(itemType);
        FToolItem.reset(mark);
    }
    return FToolItem.get();
}

// --- repaint requests ---------------------------------------------------------

void TQVWindow::InvalidateView() {
    if (!Score() || !HasParent() || FDestroying) return;
    if (Score()->UpdateCount() > 0) {
        // Inside a batch the request is only remembered; FRepaintPending says that a repaint is
        // still owed.
        FRepaintPending = true;
        return;
    }
    // A placement held back by an update batch is made up for first.
    if (FPlacementPending) {
        // The pages are placed before GetViewRect is used, so that the bars and the repaint match
        // the new places.
        LayoutPages(0);
        UpdateScrollBars();
    }
    FRepaintPending = false;
    InvalidateClientRect(GetViewRect());
}

void TQVWindow::RepaintView() {
    InvalidateView();
}

void TQVWindow::InvalidateRulers() {
    if (!Score() || !Rule().Visible() || FDestroying) return;
    if (Score()->UpdateCount() > 0) {
        FRulersPending = true;
        return;
    }
    FRulersPending = false;
    if (!HasParent()) return;
    const int w = Rule().Width();
    // One thickness serves both rulers: w is the height of the top band and the width of the left
    // one. Each stops short of a shown scroll bar; with a width of 800 and a bar of 17 the top
    // band ends at 783.
    InvalidateClientRect({0, 0, width() - (!FVertScrollBar->isHidden() ? FVertScrollBar->width() : 0), w});
    InvalidateClientRect({0, 0, w, height() - (!FHorzScrollBar->isHidden() ? FHorzScrollBar->height() : 0)});
}

void TQVWindow::RepaintRulers() {
    InvalidateRulers();
}

// Covers the left half of the strip at the height of the horizontal bar. Unlike InvalidateView it
// needs no score and does not wait for a batch to end.
void TQVWindow::InvalidateAddState() {
    if (!HasParent() || FDestroying) return;
    const int h = FHorzScrollBar->height();
    InvalidateClientRect({0, height() - h, width() / 2, height()});
}

void TQVWindow::InvalidateClientRect(const TQVPixelRect& rect) {
    if (FDestroying) return;
    TQVPixelRect r{std::max(0, rect.Left), std::max(0, rect.Top), std::min(width(), rect.Right),
                   std::min(height(), rect.Bottom)};
    if (r.Left >= r.Right || r.Top >= r.Bottom) return;
    // An empty FDirty is replaced, not united, or the union would reach back to its old corner.
    // After that it grows to enclose every request: 10 to 20 followed by 50 to 60 gives 10 to 60
    // in each direction. Qt itself is passed the new part alone.
    if (FDirty.Left >= FDirty.Right || FDirty.Top >= FDirty.Bottom)
        FDirty = r;
    else
        FDirty = {std::min(FDirty.Left, r.Left), std::min(FDirty.Top, r.Top), std::max(FDirty.Right, r.Right),
                  std::max(FDirty.Bottom, r.Bottom)};
    update(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
}

// --- timer step ----------------------------------------------------------------

void TQVWindow::SetClock(TQVMsClock clock) {
    // An empty clock puts the built-in one back, so TickCount has something to call in either
    // case.
    FClock = clock ? std::move(clock) : TQVMsClock(SteadyMilliseconds);
}

uint32_t TQVWindow::TickCount() const {
    return FClock();
}

// A caret in its dark phase is shown at once and then stays for a full interval. A negative
// FCaretState means it is off.
void TQVWindow::RestartBlink() {
    if (FCaretState < 0) SetCursorShown(true);
    FLastBlink = TickCount();
}

void TQVWindow::TimerStep() {
    TQVScore* score = Score();
    if (!score || score->UpdateCount() > 0 || FDestroying) return;
    const bool autoScroll = FAutoScrollX != 0 || FAutoScrollY != 0;
    // The rubber band is taken off before the view scrolls and drawn again once both directions
    // are done.
    if (FRubberBand && autoScroll) DrawRubberBand(FDragPoint.x(), FDragPoint.y(), false);
    if (FAutoScrollX != 0) {
        const int old = FHorzScrollBar->value();
        int pos = (old - FPagesLeft) + FAutoScrollX;
        ScrollBarScroll(FHorzScrollBar, TQVScrollCode::scPosition, pos);
        DrawDragFeedback(false);
        // The origin shifts by what the bar really moved, so it stays over the same spot of the
        // document. A value going from 100 to 120 moves it 20 to the left; a bar already at its
        // end moves it by nothing.
        FDragOrigin.rx() += old - FHorzScrollBar->value();
        DrawDragFeedback(true);
    }
    if (FAutoScrollY != 0) {
        const int old = FVertScrollBar->value();
        int pos = (old - FPagesTop) + FAutoScrollY;
        ScrollBarScroll(FVertScrollBar, TQVScrollCode::scPosition, pos);
        DrawDragFeedback(false);
        FDragOrigin.ry() += old - FVertScrollBar->value();
        DrawDragFeedback(true);
    }
    if (FRubberBand && autoScroll) DrawRubberBand(FDragPoint.x(), FDragPoint.y(), true);
    // In these states the caret does not blink: it is switched on if it was off, and the blink
    // time is left alone.
    const bool steady =
        FPlaying || FRecording || FToolTarget != 0 || FDragMoving || FDragHandle != 0 || !FCursorBlink;
    if (steady) {
        if (FCaretState < 0) SetCursorShown(true);
        return;
    }
    const uint32_t now = TickCount();
    // Unsigned subtraction survives the wrap of the counter: with a last blink at 4294967000 and
    // now at 500 the difference is 796, so the caret toggles.
    if (static_cast<uint32_t>(now - FLastBlink) > 700) {
        SetCursorShown(FCaretState < 0);
        FLastBlink = now;
    }
}

// --- widget events -------------------------------------------------------------

void TQVWindow::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    FFocused = true;
    // The score learns of its active window before the handler runs, so the handler already finds
    // this one set.
    if (Score()) Score()->SetActiveWindow(this);
    if (OnSetFocus) OnSetFocus();
    // The caret changes its colour.
    SetCursorShown(false);
    SetCursorShown(true);
}

void TQVWindow::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // The cursor is hidden while FFocused is still true and drawn anew after the change, so its
    // look follows the focus.
    SetCursorShown(false);
    FFocused = false;
    SetCursorShown(true);
}

// Tab and Shift+Tab are keys of the window, not focus moves.
bool TQVWindow::focusNextPrevChild(bool) {
    // With false returned, Qt delivers Tab to the window as an ordinary key press.
    return false;
}

void TQVWindow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (FFeedbackShown) {
        // This call erases the feedback and works only while FFeedbackShown is still true, so the
        // flag is cleared after it.
        DrawToolFeedback(false);
        FFeedbackShown = false;
    }
}

// Enabling or disabling the window does not repaint it.
void TQVWindow::changeEvent(QEvent* event) {
    // QWidget's own handler calls update() for this event, so it is passed over; other changes
    // still reach it.
    if (event->type() == QEvent::EnabledChange) return;
    QWidget::changeEvent(event);
}

// --- the layout reuses its items ------------------------------------------------

void TQVWindow::LayoutItemsReleased() {
    // The insertion ghost was drawn from the items about to go: it comes
    // off while they are still there, as nothing could erase it after; the
    // next mouse move draws it again at the new layout. (A drag's outline
    // is the drag's own to take off.)
    if (FFeedbackShown && FToolTarget != 0 && FToolKind == 0 && FDragHandle == 0 && !FDragMoving) {
        DrawToolFeedback(false);
        FFeedbackShown = false;
    }
    // These point into the layout being released. Code that uses them must accept null: the text
    // selection looks its item up again, the connection tool gives up, and PlaceCursorAt finds the
    // staff anew from the mouse.
    FLastSelected = nullptr;
    FNextClickItem = nullptr;
    FMouseStaffLayout = nullptr;
    FMouseColumnLayout = nullptr;
    FTextEditCalcItem = nullptr;
}

} // namespace qv
