// The windows that show menu lists: painting through a back-buffer and the
// popup list window with its mouse routing, keys, scrolling and closing.
#include "controls/menus/menuwindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>

#include "controls/menus/contextmenu.h"
#include "controls/menus/menuitem.h"
#include "controls/menus/menutimer.h"
#include "platform/graphics/canvas.h"

namespace qv {

// Shows menu lists in windows and feeds them input. The base window keeps a back-buffer that is
// redrawn only when marked dirty, has the list's item paint into it, and passes mouse positions on
// in list coordinates. The popup adds scrolling, a frame and closing; it also receives mouse
// events that belong to other lists of the same menu, so it first finds the window under the
// pointer and forwards to that one. Keys travel the other way, down to the innermost open popup.
// Closing hides a popup at once and deletes it later from the event loop.
QRect MenuScreenRect(QPoint point) {
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

// --- TECMenuListWindow -----------------------------------------------------

TECMenuListWindow::TECMenuListWindow(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
    // Qt skips erasing the background, which is right because paintEvent covers the whole widget
    // with the buffer. Mouse tracking delivers moves with no button held, which hovering depends
    // on.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

TECMenuListWindow::~TECMenuListWindow() = default;

// The origin counts as a border on both sides: with an origin of 1 and a width of 200 the list
// gets 198.
int TECMenuListWindow::ClientWidth() const { return width() - 2 * ClientOrigin().x(); }
int TECMenuListWindow::ClientHeight() const { return height() - 2 * ClientOrigin().y(); }

// With an origin of (1, 1) and a scroll position of 48, window point (11, 21) becomes list point
// (10, 68).
QPoint TECMenuListWindow::ToList(QPoint window) const {
    return window - ClientOrigin() + QPoint(0, ScrollPosition());
}

void TECMenuListWindow::InvalidateList() {
    FDirty = true;
    update();
}

// Brings the buffer up to date and does nothing if it is clean. A size change makes a new, empty
// buffer, which therefore counts as dirty; the minimum of 1 keeps the buffer from having an empty
// size.
void TECMenuListWindow::PaintBuffer() {
    const int w = std::max(1, width()), h = std::max(1, height());
    if (!FCanvas || FCanvas->Image().width() != w || FCanvas->Image().height() != h) {
        FCanvas = std::make_unique<TQVBitmapCanvas>(w, h);
        FDirty = true;
    }
    if (!FDirty) return;
    // Cleared before painting, so an invalidation raised while the list paints is kept for the
    // next pass.
    FDirty = false;
    TECMenuItem* item = ListItem();
    const QPoint origin = ClientOrigin();
    FCanvas->Save();
    FCanvas->SetViewportOrigin(0, 0);
    FCanvas->TranslateTransform(origin.x(), origin.y());
    // No clip: the frame is drawn over the list afterwards.
    if (item) {
        item->PaintList(*FCanvas, ClientWidth(), ClientHeight(), ScrollPosition());
    } else {
        FCanvas->SetBrush(clMenuFace);
        FCanvas->FillRect(0, 0, ClientWidth(), ClientHeight());
    }
    FCanvas->Restore();
    PaintFrame(*FCanvas);
}

// Redraws a single item in the existing buffer. It falls back to a full repaint when there is no
// valid buffer to patch, or when the item is transparent and needs the background behind it drawn
// afresh.
void TECMenuListWindow::RepaintItem(const TECMenuItem* child) {
    if (!child || !FCanvas || FDirty) {
        InvalidateList();
        return;
    }
    if (child->Transparent()) {
        InvalidateList();
        return;
    }
    const QPoint origin = ClientOrigin();
    const int scroll = ScrollPosition();
    FCanvas->Save();
    // Moves list coordinates to window coordinates: an item at Top 120 with a scroll of 100 and an
    // origin of 1 lands at 21.
    FCanvas->TranslateTransform(origin.x(), origin.y() - scroll);
    const TECItemRect& r = child->ItemRect();
    // After the shift the visible band runs from scroll to scroll plus client height. Without this
    // clip, a half-scrolled item would paint over the frame, which is not redrawn here.
    FCanvas->SetClipRect({double(r.Left), double(scroll), double(ClientWidth()), double(scroll + ClientHeight())});
    FCanvas->IntersectClipRect({double(r.Left), double(r.Top), double(r.Right), double(r.Bottom)});
    child->PaintItem(*FCanvas, scroll, ClientHeight());
    FCanvas->Restore();
    update(QRect(r.Left + origin.x(), r.Top + origin.y() - scroll, r.Width(), r.Height()));
}

QImage TECMenuListWindow::ListImage() {
    PaintBuffer();
    // A deep copy, so later painting into the buffer leaves the returned image unchanged.
    return FCanvas->Image().copy();
}

void TECMenuListWindow::paintEvent(QPaintEvent*) {
    // Exceptions are stopped here, as in the other event handlers, because Qt does not support
    // them passing through its event loop.
    try {
        PaintBuffer();
        QPainter painter(this);
        painter.drawImage(0, 0, FCanvas->Image());
    } catch (...) {
    }
}

void TECMenuListWindow::resizeEvent(QResizeEvent*) { FDirty = true; }

void TECMenuListWindow::ListPress(QPoint list) {
    if (TECMenuItem* item = ListItem()) item->ListButtonDown(list.x(), list.y());
}

void TECMenuListWindow::ListMove(QPoint list, bool leftDown) {
    if (TECMenuItem* item = ListItem()) item->ListMouseMove(list.x(), list.y(), leftDown);
}

void TECMenuListWindow::ListRelease(QPoint list) {
    if (TECMenuItem* item = ListItem()) item->ListButtonUp(list.x(), list.y());
}

void TECMenuListWindow::ListLeave() {
    if (TECMenuItem* item = ListItem()) item->ListMouseLeave();
}

// --- TECSubMenu -----------------------------------------------------------------

TECSubMenu::TECSubMenu(QWidget* parent) : TECMenuListWindow(parent, Qt::Popup | Qt::FramelessWindowHint) {
    // The press that closes the popup is not sent again to the widget beneath it.
    setAttribute(Qt::WA_NoMouseReplay);
    // A click never takes the focus: the window that owns the keyboard (the
    // bar, or the context menu that moved it here) keeps it, and a press on
    // an item must not look like the bar losing its focus.
    setFocusPolicy(Qt::NoFocus);
    FScrollBar = new QScrollBar(Qt::Vertical, this);
    FScrollBar->hide();
    FScrollBar->setFocusPolicy(Qt::NoFocus);
    FScrollBar->setPageStep(100);
    FScrollBar->setSingleStep(24);
    // Scrolling moves every item, so the whole buffer is redrawn, and at once through repaint
    // instead of waiting for the event loop.
    QObject::connect(FScrollBar, &QScrollBar::valueChanged, this, [this](int) {
        FDirty = true;
        repaint();
    });
}

TECSubMenu::~TECSubMenu() {
    // Clears the item's link only while it still points here; another window may have taken over
    // the item by now.
    if (FItem && FItem->ListWindow() == this) FItem->SetListWindow(nullptr);
    if (FItem && FItem->OwnerMenu() && !FItem->Parent())
        if (auto* context = dynamic_cast<TECContextMenu*>(FItem->OwnerMenu())) context->PopupDestroyed(this);
}

void TECSubMenu::SetItem(TECMenuItem* item) {
    FItem = item;
    if (!item) return;
    // The window is attached before Realign, so that the layout has a list window to work with.
    item->SetListWindow(this);
    item->Realign();
    FScrollBar->setSingleStep(item->ButtonHeight() < 0 ? 13 : item->ButtonHeight());
    InvalidateList();
}

// Keeps the popup from starting left of or above the screen origin, then fires OnMenuShow before
// showing. The handler may destroy or release this popup, so both are checked before show.
void TECSubMenu::PopupAt(QPoint point) {
    point.setX(std::max(point.x(), 0));
    point.setY(std::max(point.y(), 0));
    move(point);
    QPointer<TECSubMenu> self(this);
    if (FItem && FItem->OnMenuShow) {
        const auto handler = FItem->OnMenuShow;  // outlives the item if the handler frees it
        handler(FItem);
    }
    if (self && !FClosing) show();
}

// May be called repeatedly; only the first call acts. Deletion is deferred because the call can
// come from one of this window's own event handlers still on the stack.
void TECSubMenu::Release() {
    if (FClosing) return;
    FClosing = true;
    hide();
    deleteLater();
}

// isVisibleTo ignores whether the popup itself is on screen, so the position is already right
// while the list is laid out before show.
int TECSubMenu::ScrollPosition() const { return FScrollBar->isVisibleTo(this) ? FScrollBar->value() : 0; }

bool TECSubMenu::ScrollBarShown() const { return FScrollBar->isVisibleTo(this); }

void TECSubMenu::SetScrolling(bool on, int contentHeight, int pageHeight) {
    if (!on) {
        FScrollBar->hide();
        FScrollBar->setValue(0);
        return;
    }
    // Content of 500 on a page of 300 gives a range of 0 to 200. In a window 200 wide the bar
    // covers columns 182 to 198, leaving the last one to the frame.
    FScrollBar->setRange(0, std::max(0, contentHeight - pageHeight));
    FScrollBar->setGeometry(width() - 1 - 17, 1, 17, height() - 2);
    FScrollBar->show();
}

void TECSubMenu::ScrollTo(int position) {
    FScrollBar->setValue(std::clamp(position, FScrollBar->minimum(), FScrollBar->maximum()));
}

void TECSubMenu::PaintFrame(TQVBitmapCanvas& canvas) {
    canvas.SetAntialias(false);
    canvas.SetPen(clGray);
    // The clear brush draws only the outline, so the list already in the buffer stays visible.
    canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
    canvas.Rectangle(0, 0, width(), height());
}

// Searches from this popup outward, so where lists overlap the inner one wins. Returns null when
// the point is over none of them.
TECMenuListWindow* TECSubMenu::WindowAt(QPoint global) const {
    TECMenuItem* item = FItem;
    // This popup, the popups it was opened from, then the bar.
    for (TECMenuItem* level = item; level; level = level->Parent()) {
        TECMenuListWindow* window = level->ListWindow();
        if (!window || !window->isVisible()) continue;
        if (auto* popup = dynamic_cast<TECSubMenu*>(window); popup && popup->Closing()) continue;
        if (window->rect().contains(window->mapFromGlobal(global))) return window;
    }
    return nullptr;
}

void TECSubMenu::mousePressEvent(QMouseEvent* event) {
    try {
        const QPoint global = event->globalPosition().toPoint();
        TECMenuListWindow* target = WindowAt(global);
        // Remembered so that the release goes to the list that took the press; null after a press
        // outside makes the release do nothing.
        FPressTarget = target;
        if (!target) {
            // A press outside every list of the menu closes it.
            if (FItem) {
                TECMenuItem* root = FItem;
                while (root->Parent()) root = root->Parent();
                root->CloseAll();
            }
            return;
        }
        // A press on the scroll bar must not reach the item laid out beneath it.
        if (target == this && FScrollBar->isVisible() && FScrollBar->geometry().contains(event->position().toPoint()))
            return;
        target->ListPress(target->ToList(target->mapFromGlobal(global)));
    } catch (...) {
    }
}

void TECSubMenu::mouseMoveEvent(QMouseEvent* event) {
    try {
        const QPoint global = event->globalPosition().toPoint();
        TECMenuListWindow* target = WindowAt(global);
        // The list being left is told first, before the new one handles its move.
        if (FMoveTarget && FMoveTarget != target) FMoveTarget->ListLeave();
        if (target && target != FMoveTarget) {
            if (TECMenuItem* item = target->ListItem(); item && item->OwnerMenu()) EnterMenu(item->OwnerMenu());
        }
        FMoveTarget = target;
        if (!target) return;
        // Only a window that is not a popup, such as the bar, is told that the left button is
        // down; popup lists get false.
        const bool leftDown = target != this && !dynamic_cast<TECSubMenu*>(target) && (event->buttons() & Qt::LeftButton);
        target->ListMove(target->ToList(target->mapFromGlobal(global)), leftDown);
        if (target == this && FItem && FItem->OwnerMenu()) FItem->OwnerMenu()->TimerItem = nullptr;
    } catch (...) {
    }
}

void TECSubMenu::mouseReleaseEvent(QMouseEvent* event) {
    try {
        TECMenuListWindow* target = FPressTarget;
        // Cleared before the release is handled, so a handler that throws cannot leave an old
        // target behind.
        FPressTarget = nullptr;
        if (!target) return;
        const QPoint global = event->globalPosition().toPoint();
        target->ListRelease(target->ToList(target->mapFromGlobal(global)));
    } catch (...) {
        // A failing click handler leaves no half-handled mouse state behind.
    }
}

void TECSubMenu::enterEvent(QEnterEvent*) {
    if (FItem && FItem->OwnerMenu()) EnterMenu(FItem->OwnerMenu());
}

void TECSubMenu::wheelEvent(QWheelEvent* event) {
    // The innermost popup holds the mouse: the wheel scrolls the list under the pointer.
    auto* target = dynamic_cast<TECSubMenu*>(WindowAt(event->globalPosition().toPoint()));
    (target ? target : this)->WheelScroll(event->angleDelta().y());
}

// Qt reports 120 units for a wheel notch. One notch forward with a single step of 20 lowers the
// position by 60, and ScrollTo clamps the result to the range.
void TECSubMenu::WheelScroll(int angle) {
    if (!ScrollBarShown()) return;
    const int notches = angle / 120;
    ScrollTo(FScrollBar->value() - notches * 3 * FScrollBar->singleStep());
}

void TECSubMenu::keyPressEvent(QKeyEvent* event) {
    try {
        // Keys go to the innermost open popup.
        if (FItem && FItem->OpenChild()) {
            if (auto* inner = dynamic_cast<TECSubMenu*>(FItem->OpenChild()->ListWindow())) {
                if (!inner->Closing()) {
                    // The inner popup repeats the same check, so the key descends level by level
                    // until a popup has no open child.
                    inner->keyPressEvent(event);
                    return;
                }
            }
        }
        KeyHere(event);
    } catch (...) {
    }
}

void TECSubMenu::KeyHere(QKeyEvent* event) {
    if (!FItem) return;
    QPointer<TECMenuItem> item = FItem;
    const bool contextRoot = !item->Parent() && item->OwnerMenu() && !item->OwnerMenu()->IsBar();
    auto* context = contextRoot ? dynamic_cast<TECContextMenu*>(item->OwnerMenu()) : nullptr;
    // Taken before KeyDown, so the focus can still go back to this widget if handling the key
    // changes what the context menu has saved. Escape restores it only from the context menu's
    // first list, not from nested popups or lists of a bar.
    QPointer<QWidget> saved = context ? context->SavedFocus() : nullptr;
    item->KeyDown(event->key());
    if (event->key() == Qt::Key_Escape && contextRoot) {
        if (context) context->Armed = false;
        if (saved) saved->setFocus(Qt::OtherFocusReason);
    }
}

void TECSubMenu::closeEvent(QCloseEvent* event) {
    // Closed by the system (the application lost activation): the whole
    // menu closes as a click outside would.
    if (!FClosing) ClosedFromOutside();
    event->accept();
}

// Climbs to the root so the whole chain of popups closes, not just this one. The final Release
// covers the case where CloseAll did not reach this window, and is harmless if it did.
void TECSubMenu::ClosedFromOutside() {
    if (!FItem) {
        Release();
        return;
    }
    TECMenuItem* root = FItem;
    while (root->Parent()) root = root->Parent();
    root->CloseAll();
    Release();
}

} // namespace qv
