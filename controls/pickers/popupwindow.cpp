/*
 * Gives picker popups their window behaviour, and gives any drop-down its placement and its test
 * for presses outside. A press that starts in the window or is dragged into it sets FTracking;
 * until then drags and the release are handed to the owner through OnOwnerMouse. Hiding the window
 * clears the tracking and calls OnClosed. The popup must have its size before ShowUnder, since
 * placement reads it.
 */
#include "controls/pickers/popupwindow.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace qv {

TECPopupWindow::TECPopupWindow(QWidget* ownerControl)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), FOwner(ownerControl) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette p = palette();
    // The button colour goes into the Window role, which both the automatic background and
    // paintEvent use.
    p.setColor(QPalette::Window, p.color(QPalette::Button));
    setPalette(p);
    hide();
}

TECPopupWindow::~TECPopupWindow() = default;

void TECPopupWindow::ResultClick(bool accept) {
    if (OnResult) OnResult(this, accept);
}

void TECPopupWindow::InvalidateOwner() {
    if (FOwner) FOwner->repaint();
}

void TECPopupWindow::ShowUnder(QWidget* control) {
    PrepareDropDown(control, this);
    FTracking = false;
    show();
}

void TECPopupWindow::PopupKey(QKeyEvent* event) { event->ignore(); }

void TECPopupWindow::keyPressEvent(QKeyEvent* event) {
    try {
        if (OnKey && OnKey(event)) {
            event->accept();
            return;
        }
        PopupKey(event);
    } catch (...) {
        event->accept();
    }
}

bool PopupPressOutside(QWidget* popup, QMouseEvent* event,
                       const std::function<bool(QPoint)>& onOwnerButton) {
    const QPoint global = event->globalPosition().toPoint();
    if (popup->rect().contains(popup->mapFromGlobal(global))) return false;
    // Qt can replay the press that closes a popup to the widget beneath. On the owner's button
    // that would drop the popup down again at once, so the replay is turned off there and back on
    // for other places. The caller does the closing.
    popup->setAttribute(Qt::WA_NoMouseReplay, onOwnerButton && onOwnerButton(global));
    return true;
}

void TECPopupWindow::mousePressEvent(QMouseEvent* event) {
    try {
        if (PopupPressOutside(this, event, OnOutsidePress)) {
            close();
            return;
        }
        if (event->button() == Qt::LeftButton) FTracking = true;
    } catch (...) {
    }
}

void TECPopupWindow::mouseMoveEvent(QMouseEvent* event) {
    try {
        if (!FTracking && (event->buttons() & Qt::LeftButton)) {
            const QPoint global = event->globalPosition().toPoint();
            if (rect().contains(mapFromGlobal(global))) FTracking = true;
            else if (OnOwnerMouse) OnOwnerMouse(global, false);
        }
    } catch (...) {
    }
}

void TECPopupWindow::mouseReleaseEvent(QMouseEvent* event) {
    try {
        if (event->button() != Qt::LeftButton) return;
        const QPoint global = event->globalPosition().toPoint();
        if (!FTracking) {
            if (OnOwnerMouse) OnOwnerMouse(global, true);
            return;
        }
        FTracking = false;
        const bool inside = rect().contains(mapFromGlobal(global));
        // OnMouseUp replaces the default, in which a release inside accepts and one outside
        // cancels.
        if (OnMouseUp) OnMouseUp(inside);
        else ResultClick(inside);
    } catch (...) {
    }
}

void TECPopupWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    FTracking = false;
    try {
        if (OnClosed) OnClosed();
    } catch (...) {
    }
}

void TECPopupWindow::paintEvent(QPaintEvent*) {
    // The thin border of the window; the children paint the rest.
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::Shadow));
    // A one-pixel pen draws one pixel past the given width and height, so a 100 x 80 window needs
    // a 99 x 79 rectangle.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void PrepareDropDown(QWidget* control, QWidget* popup) {
    if (!control || !popup) return;
    // The window handle is null until the native window exists, and the transient parent should be
    // set before the popup is shown.
    popup->winId();   // makes the native window
    if (QWindow* window = popup->windowHandle())
        if (QWidget* top = control->window(); top && top->windowHandle())
            window->setTransientParent(top->windowHandle());
    PlaceDropDown(control, popup);
}

void PlaceDropDown(QWidget* control, QWidget* popup) {
    if (!control || !popup) return;
    QRect screen(0, 0, 1024, 768);
    if (const QScreen* s = control->screen())
        screen = s->availableGeometry();
    else if (const QScreen* primary = QGuiApplication::primaryScreen())
        screen = primary->availableGeometry();
    const QPoint topLeft = control->mapToGlobal(QPoint(0, 0));
    // Right edges line up: a control at 100 and 120 wide with a popup 200 wide gives 100 + 120 -
    // 200 = 20, but never left of the screen.
    int left = std::max(topLeft.x() + control->width() - popup->width(), screen.left());
    int top = topLeft.y() + control->height();
    // Uses top plus height because QRect's bottom() is one less. On a screen 768 high, a control
    // at 600 and 22 high with a popup of 150 would reach 772, so the popup goes above, to 450.
    if (top + popup->height() > screen.top() + screen.height())
        top = std::max(topLeft.y() - popup->height(), screen.top());
    popup->move(left, top);
}

} // namespace qv
