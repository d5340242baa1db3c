// The bar control: shows the children of its root item as a menu bar or a
// tool bar inside a form, and opens their popups.
#pragma once

#include <QPointer>

#include "controls/common/imagelist.h"
#include "controls/menus/menuitem.h"
#include "controls/menus/menuwindow.h"

namespace qv {

class TECMenu : public TECMenuListWindow, public TECMenuOwner {
public:
    explicit TECMenu(QWidget* parent = nullptr);
    ~TECMenu() override;

    // The root item, whose name is the control's name followed by "Item".
    TECMenuItem* Item() const { return FItem; }
    TECMenuItem* ListItem() const override { return FItem; }
    TECImageList* Images() const { return ImageList(); }
    void SetImages(TECImageList* images) { SetImageList(images); }
    bool Imaging() const { return FImaging; }
    void SetImaging(bool value);
    unsigned TickInterval() const { return FTickInterval; }
    void SetTickInterval(unsigned value) { FTickInterval = value; }
    // The window that had the keyboard before the bar took it.
    QWidget* PreviousFocus() const { return FPreviousFocus; }

    // TECMenuOwner
    TECMenuItem* RootItem() const override { return FItem; }
    unsigned HoverInterval() const override { return FTickInterval; }
    bool IsBar() const override { return true; }
    bool ImagingOn() const override { return FImaging; }
    // Popups belong to the bar's window, so that a handler may free the bar.
    QWidget* PopupParent(TECMenuItem*) const override { return const_cast<TECMenu*>(this)->window(); }
    void RestoreFocus() override;

    void ListPress(QPoint list) override;
    void ListLeave() override;
    // Closes an open popup, returns every bar item to state 0 and gives the
    // keyboard back (Escape in the bar).
    void Escape();
    // Alt with a letter: the shown, enabled item whose underlined letter
    // ("&File") it is takes the keyboard, highlighted, and opens its popup
    // (the arrows then move on, Escape gives the keyboard back). False
    // when no item has that letter.
    bool OpenByAccelerator(QChar letter);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void DropPopups();
    void ArmForHover();
    TECMenuItem* FItem;
    bool FImaging = true;
    unsigned FTickInterval = 300;
    QPointer<QWidget> FPreviousFocus;
};

} // namespace qv
