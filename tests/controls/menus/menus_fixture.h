// Shared set-up of the menu tests: a host window with a bar, an image list,
// a virtual clock for the hover timer and synthetic mouse and key events.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

#include "controls/common/imagelist.h"
#include "controls/menus/contextmenu.h"
#include "controls/menus/menubar.h"
#include "controls/menus/menutimer.h"
#include "controls/menus/menuwindow.h"
#include "controls/menus/popupmenu.h"
#include "platform/base/clock.h"

namespace qvtest {

inline void SendMouse(QWidget* widget, QEvent::Type type, QPoint local, Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(local), QPointF(widget->mapToGlobal(local)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A move with the left button held down.
inline void DragTo(QWidget* widget, QPoint local) {
    QMouseEvent event(QEvent::MouseMove, QPointF(local), QPointF(widget->mapToGlobal(local)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void Click(QWidget* widget, QPoint local, Qt::MouseButton button = Qt::LeftButton) {
    SendMouse(widget, QEvent::MouseMove, local);
    SendMouse(widget, QEvent::MouseButtonPress, local, button);
    SendMouse(widget, QEvent::MouseButtonRelease, local, button);
}

inline void SendKey(QWidget* widget, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The centre of an item in its list window's coordinates.
inline QPoint Centre(const qv::TECMenuItem* item) {
    const qv::TECItemRect& r = item->ItemRect();
    const qv::TECMenuListWindow* window = item->Parent()->ListWindow();
    const QPoint origin = window ? window->ClientOrigin() : QPoint();
    const int scroll = window ? window->ScrollPosition() : 0;
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2 - scroll) + origin;
}

inline qv::TECSubMenu* PopupOf(const qv::TECMenuItem* item) {
    auto* popup = dynamic_cast<qv::TECSubMenu*>(item->ListWindow());
    return popup && !popup->Closing() ? popup : nullptr;
}

// Gives a widget of a shown window the keyboard focus.
inline void FocusOn(QWidget* widget) {
    widget->window()->activateWindow();
    QCoreApplication::processEvents();
    widget->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
}

inline void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Four 16 x 16 pictures in distinct colours.
inline qv::TECImageList* MakeImages(QObject* owner) {
    auto* list = new qv::TECImageList(16, 16, owner);
    for (QColor colour : {QColor(200, 40, 40), QColor(40, 160, 40), QColor(40, 40, 200), QColor(200, 160, 0)}) {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setBrush(colour);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(1, 1, 14, 14);
        painter.end();
        list->Add(image);
    }
    return list;
}

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        qv::SetMenuClock(&Clock);
        Host = new QWidget;
        Host->resize(520, 360);
        Host->move(0, 0);
        Bar = new qv::TECMenu(Host);
        Bar->setGeometry(0, 0, 520, 22);
        Images = MakeImages(Host);
        Bar->SetImages(Images);
        Host->show();
    }
    void TearDown() override {
        delete Host;
        FlushDeletes();
        qv::StopMenuTimer();
        qv::SetMenuClock(nullptr);
    }
    // Moves the clock on by one timer interval and runs the timer once.
    void Tick() {
        Clock.Advance(100);
        qv::MenuTimerTick();
    }
    // File (Open, Recent > [a, b], Exit), Edit (Undo, Redo), View (Zoom).
    void BuildMainMenu() {
        auto* root = Bar->Item();
        File = root->AddNew("&File");
        File->AddNew("&Open")->SetShortCutText("Ctrl+O");
        Recent = File->AddNew("Recent files");
        Recent->AddNew("a.sfd");
        Recent->AddNew("b.sfd");
        File->AddNew("E&xit");
        Edit = root->AddNew("&Edit");
        Edit->AddNew("Undo");
        Edit->AddNew("Redo");
        View = root->AddNew("&View");
        View->AddNew("Zoom");
    }

    qv::TQVVirtualClock Clock{1000};
    QWidget* Host = nullptr;
    qv::TECMenu* Bar = nullptr;
    qv::TECImageList* Images = nullptr;
    qv::TECMenuItem* File = nullptr;
    qv::TECMenuItem* Recent = nullptr;
    qv::TECMenuItem* Edit = nullptr;
    qv::TECMenuItem* View = nullptr;
};

// Pastes the bar's host and the open popups of a tree into one picture.
inline QImage ComposeMenus(QWidget* host, const std::vector<qv::TECMenuListWindow*>& popups, QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(220, 220, 220));
    QPainter painter(&image);
    painter.drawImage(0, 0, host->grab().toImage());
    for (qv::TECMenuListWindow* popup : popups)
        if (popup) painter.drawImage(host->mapFromGlobal(popup->pos()), popup->ListImage());
    painter.end();
    return image;
}

} // namespace qvtest
