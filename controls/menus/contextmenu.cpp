// The context menu.
#include "controls/menus/contextmenu.h"

#include <QApplication>
#include <QScrollBar>

#include "controls/common/imagelist.h"
#include "controls/menus/menutimer.h"
#include "controls/menus/menuwindow.h"

namespace qv {

TECContextMenu::TECContextMenu(QObject* owner) : QObject(owner), FItem(new TECMenuItem(this)) {
    FItem->SetOwnerMenu(this);
    // The root item is named after the control.
    connect(this, &QObject::objectNameChanged, this, [this](const QString& name) {
        if (FItem) FItem->setObjectName(name + "Item");
    });
}

TECContextMenu::~TECContextMenu() {
    DetachMenu(this);
    // This must run while FItem is alive, because SetImageList asks the root item for the window
    // to redraw.
    SetImageList(nullptr);
    if (FPopup) FPopup->Release();
    delete FItem;
    FItem = nullptr;
}

// A nested popup is parented to the widget that holds the list it opens from, falling back to the
// list itself. Without a list window the owner is used, and the result is null when that is no
// widget.
QWidget* TECContextMenu::PopupParent(TECMenuItem* parent) const {
    if (parent && parent->ListWindow()) {
        if (QWidget* above = parent->ListWindow()->parentWidget()) return above;
        return parent->ListWindow();
    }
    return qobject_cast<QWidget*>(QObject::parent());
}

void TECContextMenu::PopupDestroyed(TECSubMenu* popup) {
    // The comparison keeps a late notice from an earlier popup from clearing the pointer to the
    // current one.
    if (FPopup == popup) FPopup = nullptr;
}

bool TECContextMenu::Popup(int x, int y, QWidget* control, bool atPoint) {
    if (FPopup) {
        FItem->CloseAll();
        // CloseAll may already have cleared the pointer, hence the second test.
        if (FPopup) FPopup->Release();
        FPopup = nullptr;
    }
    auto* popup = new TECSubMenu(control ? control : qobject_cast<QWidget*>(QObject::parent()));
    FPopup = popup;
    popup->SetItem(FItem);
    const QSize size = popup->size();
    int left = x, top = y;
    if (!atPoint) {
        left -= size.width();
        top -= size.height();
    }
    // Stay on the screen, keeping the point under the menu where it fits.
    const QRect screen = MenuScreenRect(QPoint(x, y));
    // QRect's right() is the last pixel inside, hence the + 1. With right() 1919, a popup 200 wide
    // at 1900 would end at 2100, past 1920, so it moves to 1700.
    if (left + size.width() > screen.right() + 1) left -= size.width();
    // Upwards it flips only when there is room; otherwise the clamp below shifts it.
    if (top + size.height() > screen.bottom() + 1 && top - size.height() > screen.top()) top -= size.height();
    left = std::max(screen.left(), std::min(left, screen.right() + 1 - size.width()));
    top = std::max(screen.top(), std::min(top, screen.bottom() + 1 - size.height()));
    popup->move(left, top);
    FSavedFocus = QApplication::focusWidget();
    popup->SetClosing(true);
    popup->show();
    popup->SetClosing(false);
    Armed = true;
    OpenedByTimer = false;
    auto& hover = MenuHoverState();
    hover.Current = this;
    hover.Pending = nullptr;
    hover.Collapse = nullptr;
    StartMenuTimer();
    return Armed;
}

void TECContextMenu::ScrollToItem(int index) {
    if (!FPopup || FPopup->Closing()) return;
    // An index past the end scrolls to the end of the last item; index 0 leaves the position
    // alone.
    if (index > FItem->GetCount()) index = FItem->GetCount();
    if (index <= 0) return;
    TECMenuItem* before = FItem->GetItem(index - 1);
    if (!before) return;
    int position = before->ItemRect().Bottom;
    QScrollBar* bar = FPopup->ScrollBar();
    const int maximum = bar->maximum() + FItem->MenuHeight() + 2;
    if (position + FPopup->height() > maximum) position = maximum - FPopup->height();
    FPopup->ScrollTo(position);
}

} // namespace qv
