/*
 * Moves a panel's child widgets as one block and shows small arrow buttons where part of that
 * block lies outside. Arrow clicks, mouse drags and room freed by a resize end in ScrollContent,
 * which limits the distance, moves the children, updates the offsets and has UpdateButtons place
 * the arrows again. Changes to the children arrive through event() and the event filter and lead
 * to UpdateButtons too. FLayingOut, FMovingContent and FDestroying keep the panel's own work from
 * being taken for such a change.
 */
#include "controls/scroll/scrollpanel.h"

#include <QChildEvent>
#include <QMouseEvent>

#include <algorithm>

#include "platform/graphics/canvas.h"

namespace qv {

// TECPanelScrollButton ----------------------------------------------------------

TECPanelScrollButton::TECPanelScrollButton(TECScrollPanel& panel, TECArrowDirection direction)
    : QWidget(&panel), FPanel(panel), FDirection(direction) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(14, 14);
    // The explicit hide keeps the arrow from appearing along with the panel; UpdateButtons shows
    // it when it is needed.
    hide();
}

void TECPanelScrollButton::SetDirection(TECArrowDirection value) {
    if (value == FDirection) return;
    FDirection = value;
    update();
}

// FRepeated tells the release that clicks were already sent. With a TimeOut of 20, a press held
// for 70 ms clicks at 20, 40 and 60 and the release adds none; one let go after 10 ms clicks once,
// on release.
void TECPanelScrollButton::RepeatTick() {
    FRepeated = true;
    FPressed = false;
    update();
    // The click may hide this button (the end is reached), which stops the timer.
    FireEvent(OnClick, *this);
}

void TECPanelScrollButton::mousePressEvent(QMouseEvent*) {
    FPressed = true;
    update();
    StopTimer();
    FTimer = std::make_unique<QTimer>();
    QObject::connect(FTimer.get(), &QTimer::timeout, this, [this] { RepeatTick(); });
    FTimer->start(FPanel.TimeOut());
}

void TECPanelScrollButton::mouseReleaseEvent(QMouseEvent*) {
    StopTimer();
    FPressed = false;
    update();
    const bool repeated = FRepeated;
    FRepeated = false;
    if (!repeated) FireEvent(OnClick, *this);
}

void TECPanelScrollButton::StopTimer() {
    // The timer may be stopping from within its own tick (a click that hides the button).
    if (FTimer) {
        FTimer->stop();
        // Deleting the timer here could destroy it in the middle of its own timeout signal, so the
        // event loop does it later. FTimer is empty at once, so a second call does nothing.
        FTimer.release()->deleteLater();
    }
}

void TECPanelScrollButton::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    StopTimer();
    FRepeated = false;
    FHover = false;
}

void TECPanelScrollButton::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (isEnabled() && !QWidget::mouseGrabber()) {
        FHover = true;
        update();
    }
}

void TECPanelScrollButton::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    FHover = false;
    update();
}

QImage TECPanelScrollButton::RenderFace() {
    return DrawFaceImage(width(), height(), false, [this](TQVCanvas& canvas) {
        canvas.SetAntialias(false);
        const TECArrowButtonState state = FPressed ? TECArrowButtonState::Pressed
                                          : FHover ? TECArrowButtonState::Hot
                                                   : TECArrowButtonState::Normal;
        DrawScrollArrowButton(canvas, 0, 0, width(), height(), FDirection, state, isEnabled());
    });
}

void TECPanelScrollButton::paintEvent(QPaintEvent*) {
    try {
        PaintFaceImage(*this, RenderFace());
    } catch (...) {
        // Nothing may leave the event handler.
    }
}

// TECScrollPanel ----------------------------------------------------------------

TECScrollPanel::TECScrollPanel(QWidget* parent) : QWidget(parent), FColor(SysColor(TECSysColor::BtnFace)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(100, 100);
}

TECScrollPanel::~TECScrollPanel() {
    FDestroying = true;
    // QWidget deletes the remaining children after this destructor, when the arrow list and the
    // offsets are gone; their last events must not lead back here.
    for (QObject* child : children()) child->removeEventFilter(this);
}

// For values that decide which arrows show and where they stand. The second macro serves values
// that only affect painting, so it repaints and leaves the arrows alone.
#define QV_PANEL_LAYOUT_SETTER(Name, Type, Field) \
    void TECScrollPanel::Set##Name(Type value) { \
        if (value == Field) return; \
        Field = value; \
        UpdateButtons(); \
    }

QV_PANEL_LAYOUT_SETTER(HorzScroll, bool, FHorzScroll)
QV_PANEL_LAYOUT_SETTER(VertScroll, bool, FVertScroll)
QV_PANEL_LAYOUT_SETTER(ButtonOffset, int, FButtonOffset)
QV_PANEL_LAYOUT_SETTER(ButtonSize, int, FButtonSize)
QV_PANEL_LAYOUT_SETTER(RightBottomSpace, int, FRightBottomSpace)
QV_PANEL_LAYOUT_SETTER(ScrollHidden, bool, FScrollHidden)

#undef QV_PANEL_LAYOUT_SETTER

#define QV_PANEL_LOOK_SETTER(Name, Type, Field) \
    void TECScrollPanel::Set##Name(Type value) { \
        if (value == Field) return; \
        Field = value; \
        update(); \
    }

QV_PANEL_LOOK_SETTER(BorderColor, TQVColor, FBorderColor)
QV_PANEL_LOOK_SETTER(Color, TQVColor, FColor)
QV_PANEL_LOOK_SETTER(BevelOuter, TPanelBevel, FBevelOuter)
QV_PANEL_LOOK_SETTER(BevelInner, TPanelBevel, FBevelInner)
QV_PANEL_LOOK_SETTER(BevelWidth, int, FBevelWidth)
QV_PANEL_LOOK_SETTER(BorderWidth, int, FBorderWidth)

#undef QV_PANEL_LOOK_SETTER

void TECScrollPanel::SetBlackBorder(bool value) {
    if (value == FBlackBorder) return;
    FBlackBorder = value;
    UpdateButtons();
    update();
}

void TECScrollPanel::SetStep(int value) {
    // ScrollContent divides by FStep, so 0 must never be stored; a negative step would make the
    // arrows scroll the wrong way.
    if (value > 0) FStep = value;
}

void TECScrollPanel::SetWallPaper(const TQVPicture& value) {
    FWallPaper = value;
    update();
}

bool TECScrollPanel::IsArrow(const QObject* object) const {
    return std::find(FArrows.begin(), FArrows.end(), object) != FArrows.end();
}

bool TECScrollPanel::ArrowShown(TECArrowDirection direction) const {
    const TECPanelScrollButton* arrow = Arrow(direction);
    return arrow && !arrow->isHidden();
}

// The widgets that scroll as one block: no arrows, no separate windows, and hidden children only
// with ScrollHidden. The result is a copy, so callers can move children without walking the live
// list.
std::vector<QWidget*> TECScrollPanel::Content() const {
    std::vector<QWidget*> content;
    for (QObject* object : children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || IsArrow(child) || child->isWindow()) continue;
        if (!FScrollHidden && child->isHidden()) continue;
        content.push_back(child);
    }
    return content;
}

// Creating an arrow raises ChildAdded before its slot in FArrows is filled, so IsArrow cannot know
// it yet. Call this only with FLayingOut set, as UpdateButtons does, or the arrow would be treated
// as content.
TECPanelScrollButton* TECScrollPanel::NeedArrow(TECArrowDirection direction) {
    auto& arrow = FArrows[static_cast<size_t>(direction)];
    if (!arrow) {
        arrow = new TECPanelScrollButton(*this, direction);
        arrow->OnClick = [this](TECPanelScrollButton& button) { ButtonClick(button); };
    }
    return arrow;
}

void TECScrollPanel::UpdateButtons() {
    if (FDestroying) return;
    const bool layingOut = FLayingOut;
    FLayingOut = true;
    const int w = width();
    const int h = height();
    // The bounds start at the panel's own edges and only grow. With w = 100 and no extra space, a
    // child at x = 70 that is 50 wide gives maxRight 120 and the right arrow shows; one ending at
    // 90 leaves it at 100.
    int minLeft = 0, minTop = 0, maxRight = w, maxBottom = h;
    for (QWidget* child : Content()) {
        minLeft = std::min(minLeft, child->x());
        minTop = std::min(minTop, child->y());
        maxRight = std::max(maxRight, child->x() + child->width() + FRightBottomSpace);
        maxBottom = std::max(maxBottom, child->y() + child->height() + FRightBottomSpace);
    }
    const int size = FButtonSize > 0 ? FButtonSize : 14;
    const int offset = FButtonOffset > 0 ? FButtonOffset : 6;
    auto place = [&](TECArrowDirection direction, bool shown, int left, int top) {
        if (!shown) {
            if (TECPanelScrollButton* arrow = Arrow(direction)) arrow->hide();
            return;
        }
        TECPanelScrollButton* arrow = NeedArrow(direction);
        arrow->setGeometry(left, top, size, size);
        arrow->show();
        arrow->raise();
    };
    // The left and up arrows also show while an offset is above 0 with no child beyond the edge,
    // since there is still a way back to the starting place.
    const bool leftShown = FHorzScroll && !(minLeft >= 0 && FHorzOffset == 0);
    const bool upShown = FVertScroll && !(minTop >= 0 && FVertOffset == 0);
    const bool rightShown = FHorzScroll && maxRight > w;
    const bool downShown = FVertScroll && maxBottom > h;
    place(TECArrowDirection::Left, leftShown, offset, h - size - offset);
    place(TECArrowDirection::Up, upShown, w - size - offset, offset);
    // With both needed, the right arrow stands left of the down arrow.
    place(TECArrowDirection::Right, rightShown, w - size - offset - (downShown ? size : 0), h - size - offset);
    place(TECArrowDirection::Down, downShown, w - size - offset, h - size - offset);
    FLayingOut = layingOut;
}

void TECScrollPanel::ScrollContent(int dx, int dy) {
    if (dx < 0 || dy < 0) {
        int maxRight = width();
        int maxBottom = height();
        for (QWidget* child : Content()) {
            maxRight = std::max(maxRight, child->x() + child->width() + FRightBottomSpace);
            maxBottom = std::max(maxBottom, child->y() + child->height() + FRightBottomSpace);
        }
        // Whole steps that reach the end, one more for a part of a step.
        auto toEnd = [this](int value, int room) {
            // The room is 0 or negative. With FStep 10 and a room of -25, a move of -10 passes
            // unchanged, while -40 becomes -20 - 10 = -30, a whole number of steps that ends 5
            // pixels past the edge. With a room of 0 nothing moves.
            if (value >= room) return value;
            int result = room / FStep * FStep;
            if (room % FStep != 0) result -= FStep;
            return result;
        };
        dx = toEnd(dx, width() - maxRight);
        dy = toEnd(dy, height() - maxBottom);
    }
    // The content never moves right of or below its starting place.
    if (FHorzOffset - dx < 0) {
        // An offset of 6 and a dx of 10 give a move of 6 and an offset of 0. Offsets thus never
        // fall below 0, which std::clamp in TakeBackFreedRoom needs for a valid range.
        dx = FHorzOffset;
        FHorzOffset = 0;
    } else {
        FHorzOffset -= dx;
    }
    if (FVertOffset - dy < 0) {
        dy = FVertOffset;
        FVertOffset = 0;
    } else {
        FVertOffset -= dy;
    }
    if (dx == 0 && dy == 0) return;
    const bool moving = FMovingContent;
    // Moving a visible child sends a Move event through eventFilter. Without the flag the arrows
    // would be laid out for each child, with the block only partly moved.
    FMovingContent = true;
    for (QWidget* child : Content()) child->move(child->pos() + QPoint(dx, dy));
    FMovingContent = moving;
    UpdateButtons();
}

void TECScrollPanel::ResetOffsets() {
    FHorzOffset = 0;
    FVertOffset = 0;
}

void TECScrollPanel::ButtonClick(TECPanelScrollButton& button) {
    switch (button.Direction()) {
    case TECArrowDirection::Left: ScrollContent(FStep, 0); break;
    case TECArrowDirection::Up: ScrollContent(0, FStep); break;
    case TECArrowDirection::Right: ScrollContent(-FStep, 0); break;
    case TECArrowDirection::Down: ScrollContent(0, -FStep); break;
    }
}

void TECScrollPanel::ChildrenChanged() {
    if (FDestroying || FLayingOut || FMovingContent) return;
    UpdateButtons();
}

bool TECScrollPanel::event(QEvent* event) {
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (!FDestroying && !FLayingOut && !IsArrow(child)) {
            if (event->type() == QEvent::ChildAdded && child->isWidgetType()) child->installEventFilter(this);
            ChildrenChanged();
        }
    } else if (event->type() == QEvent::Show) {
        // Children moved or resized while hidden get those events only when shown, so the arrows
        // are worked out again here.
        UpdateButtons();
    }
    return QWidget::event(event);
}

bool TECScrollPanel::eventFilter(QObject* watched, QEvent* event) {
    // A child given to another parent keeps this filter, so its parent is checked before its
    // events count.
    if (!FDestroying && watched->parent() == this && !IsArrow(watched)) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide: ChildrenChanged(); break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TECScrollPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Content moves first, so the arrows are judged by where it ends up. UpdateButtons must still
    // run for the new size when nothing moved.
    TakeBackFreedRoom();
    UpdateButtons();
}

void TECScrollPanel::TakeBackFreedRoom() {
    if (FDestroying || FLayingOut || (FHorzOffset == 0 && FVertOffset == 0)) return;
    // Content scrolled out at the left or top comes back as far as the
    // room right of and below the content allows; once all of it fits,
    // the panel is at its starting place again.
    int maxRight = 0, maxBottom = 0;
    for (QWidget* child : Content()) {
        maxRight = std::max(maxRight, child->x() + child->width() + FRightBottomSpace);
        maxBottom = std::max(maxBottom, child->y() + child->height() + FRightBottomSpace);
    }
    // Content 150 wide in a panel of 100, scrolled by 50, ends at 100. Widened to 130, the panel
    // has 30 free and the content moves right by 30, leaving an offset of 20; widened to 200, the
    // move is held to 50 and the offset is 0.
    const int dx = FHorzScroll ? std::clamp(width() - maxRight, 0, FHorzOffset) : 0;
    const int dy = FVertScroll ? std::clamp(height() - maxBottom, 0, FVertOffset) : 0;
    if (dx > 0 || dy > 0) ScrollContent(dx, dy);
}

void TECScrollPanel::mousePressEvent(QMouseEvent* event) {
    FDragging = true;
    FLastMouse = event->globalPosition().toPoint();
}

void TECScrollPanel::mouseMoveEvent(QMouseEvent* event) {
    if (!FDragging) return;
    setCursor(Qt::PointingHandCursor);
    const QPoint point = event->globalPosition().toPoint();
    const QPoint delta = point - FLastMouse;
    ScrollContent(delta.x(), delta.y());
    // Stored even when ScrollContent cut the move short, so after dragging past an end the content
    // follows as soon as the mouse turns back.
    FLastMouse = point;
}

void TECScrollPanel::mouseReleaseEvent(QMouseEvent*) {
    FDragging = false;
    unsetCursor();
}

void TECScrollPanel::Paint(TQVCanvas& canvas) {
    canvas.SetAntialias(false);
    int left = 0, top = 0, right = width(), bottom = height();
    if (FBlackBorder) {
        canvas.SetPen(FBorderColor);
        canvas.SetBrush(FColor);
        canvas.Rectangle(left, top, right, bottom);
        ++left, ++top, --right, --bottom;
    } else {
        const TQVColor light = SysColor(TECSysColor::BtnHighlight);
        const TQVColor dark = SysColor(TECSysColor::BtnShadow);
        auto bevel = [&](TPanelBevel kind) {
            if (kind == TPanelBevel::bvNone) return;
            // Each pass draws a ring one pixel wide and shrinks the rectangle by it, so the parts
            // nest from the outside in. An outer bevel of 1, a border of 3 and an inner bevel of 1
            // leave the client area starting at 5.
            for (int i = 0; i < FBevelWidth; ++i) {
                if (kind == TPanelBevel::bvRaised) DrawEdge(canvas, left, top, right, bottom, light, dark);
                else DrawEdge(canvas, left, top, right, bottom, dark, light);
                ++left, ++top, --right, --bottom;
            }
        };
        bevel(FBevelOuter);
        if (FBorderWidth > 0) {
            canvas.SetBrush(FColor);
            canvas.FillRect(left, top, right, bottom);
            left += FBorderWidth, top += FBorderWidth, right -= FBorderWidth, bottom -= FBorderWidth;
        }
        bevel(FBevelInner);
    }
    const TQVGraphic* graphic = FWallPaper.Graphic();
    const QImage tile = graphic ? graphic->DrawableImage() : QImage();
    if (!tile.isNull() && tile.width() > 0 && tile.height() > 0) {
        canvas.Save();
        canvas.IntersectClipRect({double(left), double(top), double(right), double(bottom)});
        // Tiles are counted from the panel's corner, not the client area's, so a wider frame
        // covers more of the pattern without shifting it. The clip keeps them off the frame.
        for (int y = 0; y < bottom; y += tile.height())
            for (int x = 0; x < right; x += tile.width()) canvas.DrawImage(x, y, tile);
        canvas.Restore();
    } else if (right > left && bottom > top) {
        canvas.SetBrush(FColor);
        canvas.FillRect(left, top, right, bottom);
    }
    // A QRect built from two points includes both, hence the - 1: edges 1 and 99 give a width of
    // 98.
    if (OnPaint) OnPaint(*this, canvas, QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
}

QImage TECScrollPanel::RenderFace() {
    return DrawFaceImage(width(), height(), false, [this](TQVCanvas& canvas) { Paint(canvas); });
}

void TECScrollPanel::paintEvent(QPaintEvent*) {
    try {
        PaintFaceImage(*this, RenderFace());
    } catch (...) {
        // Nothing may leave the event handler.
    }
}

} // namespace qv
