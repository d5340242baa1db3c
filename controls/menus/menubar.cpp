// The bar control.
#include "controls/menus/menubar.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "controls/common/imagelist.h"
#include "controls/menus/menutimer.h"

namespace qv {

TECMenu::TECMenu(QWidget* parent) : TECMenuListWindow(parent), FItem(new TECMenuItem(this)) {
    FItem->SetListWindow(this);
    FItem->SetOwnerMenu(this);
    // The root item is named after the control.
    connect(this, &QObject::objectNameChanged, this, [this](const QString& name) {
        if (FItem) FItem->setObjectName(name + "Item");
    });
    FItem->SetOrientation(TECItemOrientation::ioHorizontal);
    resize(60, 100);
    // The bar takes the focus itself on a press (remembering where it was);
    // a click must not move it there first.
    setFocusPolicy(Qt::NoFocus);
}

TECMenu::~TECMenu() {
    DetachMenu(this);
    SetImageList(nullptr);
    delete FItem;
    FItem = nullptr;
}

void TECMenu::SetImaging(bool value) {
    if (FImaging == value) return;
    FImaging = value;
    InvalidateList();
}

void TECMenu::RestoreFocus() {
    if (FPreviousFocus && FPreviousFocus != this) FPreviousFocus->setFocus(Qt::OtherFocusReason);
}

void TECMenu::DropPopups() {
    StopMenuTimer();
    if (TECMenuItem* open = FItem->OpenChild()) open->ClosePopup();
}

void TECMenu::ListPress(QPoint list) {
    if (!hasFocus()) {
        QWidget* focus = QApplication::focusWidget();
        if (focus != this) FPreviousFocus = focus;
        setFocus(Qt::MouseFocusReason);
    }
    TECMenuListWindow::ListPress(list);
}

void TECMenu::ListLeave() {
    if (!FItem->OpenChild()) FItem->SetSelected(nullptr);
}

void TECMenu::mousePressEvent(QMouseEvent* event) {
    try {
        ListPress(ToList(event->position().toPoint()));
    } catch (...) {
    }
}

void TECMenu::mouseMoveEvent(QMouseEvent* event) {
    try {
        ListMove(ToList(event->position().toPoint()), event->buttons() & Qt::LeftButton);
    } catch (...) {
    }
}

void TECMenu::mouseReleaseEvent(QMouseEvent* event) {
    try {
        ListRelease(ToList(event->position().toPoint()));
    } catch (...) {
    }
}

void TECMenu::Escape() {
    StopMenuTimer();
    if (TECMenuItem* open = FItem->OpenChild()) open->ClosePopup();
    for (int i = 0; i < FItem->GetCount(); ++i) FItem->GetItem(i)->SetState(isNormal);
    FItem->SetSelected(nullptr);
    Armed = false;
    QPointer<QWidget> previous = FPreviousFocus;
    FPreviousFocus = nullptr;
    if (previous) previous->setFocus(Qt::OtherFocusReason);
}

void TECMenu::ArmForHover() {
    // A popup opened from the keyboard is armed as a click arms it: resting
    // the pointer on an item of it opens that item's popup.
    if (!FItem->OpenChild()) return;
    EnterMenu(this);
    Armed = true;
    StartMenuTimer();
}

bool TECMenu::OpenByAccelerator(QChar letter) {
    if (!isVisible() || !isEnabled() || !letter.isLetterOrNumber()) return false;
    for (int i = 0; i < FItem->GetCount(); ++i) {
        TECMenuItem* item = FItem->GetItem(i);
        if (!item->Shown() || !item->Enabled()) continue;
        const TECAcceleratedText text = SplitAccelerator(item->Caption());
        if (text.Underlined < 0 || text.Underlined >= text.Text.size() ||
            text.Text[text.Underlined].toLower() != letter.toLower())
            continue;
        DropPopups();
        if (!hasFocus()) {
            QWidget* focus = QApplication::focusWidget();
            if (focus != this) FPreviousFocus = focus;
            setFocus(Qt::ShortcutFocusReason);
        }
        FItem->SetSelected(item);
        if (item->HasShownChildren()) FItem->KeyDown(Qt::Key_Down);
        ArmForHover();
        return true;
    }
    return false;
}

void TECMenu::keyPressEvent(QKeyEvent* event) {
    try {
        // While a popup is open its innermost level takes the keys.
        if (TECMenuItem* open = FItem->OpenChild()) {
            if (auto* popup = dynamic_cast<TECSubMenu*>(open->ListWindow()); popup && !popup->Closing()) {
                QApplication::sendEvent(popup, event);
                return;
            }
        }
        QPointer<TECMenu> self(this);
        FItem->KeyDown(event->key());  // Enter runs a handler, which may free the bar
        if (self && event->key() == Qt::Key_Escape && FPreviousFocus) Escape();
        else if (self) ArmForHover();
    } catch (...) {
    }
}

void TECMenu::focusOutEvent(QFocusEvent* event) {
    // Opening a popup takes the focus for a while; that is no loss, nor is
    // the focus going to a popup of this bar.
    if (event->reason() == Qt::PopupFocusReason) return;
    // A click in one of its open popups gives that popup the focus: the
    // click is to choose there, so the popups stay.
    if (auto* popup = dynamic_cast<TECSubMenu*>(QApplication::focusWidget()); popup && !popup->Closing()) {
        TECMenuItem* root = popup->ListItem();
        while (root && root->Parent()) root = root->Parent();
        if (root == FItem) return;
    }
    if (FItem->OpenChild()) {
        DropPopups();
        Armed = false;
        RestoreFocus();
        return;
    }
    // The keyboard went elsewhere (a click in the score after Escape): the
    // bar lets go of its highlighted item and of its hover.
    Armed = false;
    if (FItem->Selected()) {
        for (int i = 0; i < FItem->GetCount(); ++i) FItem->GetItem(i)->SetState(isNormal);
        FItem->SetSelected(nullptr);
    }
    FPreviousFocus = nullptr;
}

void TECMenu::enterEvent(QEnterEvent*) { EnterMenu(this); }

void TECMenu::resizeEvent(QResizeEvent* event) {
    TECMenuListWindow::resizeEvent(event);
    // A vertical bar's items span its width.
    if (FItem && FItem->Orientation() == TECItemOrientation::ioVertical) FItem->Realign();
}

void TECMenu::leaveEvent(QEvent*) {
    try {
        ListLeave();
    } catch (...) {
    }
}

} // namespace qv
