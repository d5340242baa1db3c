// A tree of menu items shown as a context menu at a screen point.
#pragma once

#include <QObject>
#include <QPointer>

#include "controls/common/imagelist.h"
#include "controls/menus/menuitem.h"

namespace qv {

class TECSubMenu;

class TECContextMenu : public QObject, public TECMenuOwner {
public:
    explicit TECContextMenu(QObject* owner = nullptr);
    ~TECContextMenu() override;

    TECMenuItem* Item() const { return FItem; }
    TECImageList* Images() const { return ImageList(); }
    void SetImages(TECImageList* images) { SetImageList(images); }
    unsigned TickInterval() const { return FTickInterval; }
    void SetTickInterval(unsigned value) { FTickInterval = value; }
    // Open while the menu shows (hovering opens popups).
    bool Active() const { return Armed; }
    TECSubMenu* PopupWindow() const { return FPopup; }
    QWidget* SavedFocus() const { return FSavedFocus; }

    // Shows the root item's children with the top-left corner at (x, y), or
    // with the bottom-right corner there when atPoint is false, inside the
    // screen. The popup is parented to `control`, or to the owner widget.
    bool Popup(int x, int y, QWidget* control = nullptr, bool atPoint = true);
    // Scrolls the open popup so that the child at `index` starts at its top.
    void ScrollToItem(int index);

    // TECMenuOwner
    TECMenuItem* RootItem() const override { return FItem; }
    unsigned HoverInterval() const override { return FTickInterval; }
    bool IsBar() const override { return false; }
    QWidget* PopupParent(TECMenuItem* parent) const override;

    // The root popup went away.
    void PopupDestroyed(TECSubMenu* popup);

private:
    TECMenuItem* FItem;
    unsigned FTickInterval = 300;
    QPointer<TECSubMenu> FPopup;
    QPointer<QWidget> FSavedFocus;
};

} // namespace qv
