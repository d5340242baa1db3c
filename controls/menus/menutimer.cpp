// The shared hover timer of the menus.
#include "controls/menus/menutimer.h"

#include <QCoreApplication>
#include <QTimer>

#include "controls/menus/menuitem.h"
#include "platform/base/clock.h"

namespace qv {

namespace {

// Runs one hover timer for the menus and routes each tick to the menu the pointer entered last.
// The tick acts on state shared by the menus: a pending item gets its popup opened once its delay
// has passed, otherwise a waiting collapse closes a popup. EnterMenu picks the menu that receives
// ticks, and DetachMenu must run before a menu dies, since the state holds it by plain pointer.
TQVClock* MenuClock = nullptr;

// Created on first use as a child of the application. The QPointer turns null when the application
// deletes the timer, and without an application the result is null, so callers check it.
QTimer* HoverTimer() {
    static QPointer<QTimer> timer;
    if (!timer && QCoreApplication::instance()) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setInterval(100);
        QObject::connect(timer, &QTimer::timeout, [] { MenuTimerTick(); });
    }
    return timer;
}

} // namespace

TECMenuHoverState& MenuHoverState() {
    static TECMenuHoverState state;
    return state;
}

double MenuNow() { return MenuClock ? MenuClock->NowMs() : SystemClock().NowMs(); }

void SetMenuClock(TQVClock* clock) { MenuClock = clock; }

void StartMenuTimer() {
    if (QTimer* timer = HoverTimer()) timer->start();
}

void StopMenuTimer() {
    if (QTimer* timer = HoverTimer()) timer->stop();
}

bool MenuTimerActive() {
    QTimer* timer = HoverTimer();
    return timer && timer->isActive();
}

void MenuTimerTick() {
    if (TECMenuOwner* menu = MenuHoverState().Current) menu->HoverTick();
}

void EnterMenu(TECMenuOwner* menu) {
    auto& state = MenuHoverState();
    if (state.Current && state.Current != menu) {
        // The menu left behind stays armed only while a popup of it is open.
        TECMenuItem* root = state.Current->RootItem();
        state.Current->Armed = root && root->OpenChild() != nullptr;
    }
    state.Current = menu;
}

void DetachMenu(TECMenuOwner* menu) {
    auto& state = MenuHoverState();
    if (state.Current == menu) {
        state.Current = nullptr;
        StopMenuTimer();
    }
}

void TECMenuOwner::HoverTick() {
    auto& state = MenuHoverState();
    try {
        TECMenuItem* pending = state.Pending;
        if (Armed && pending) {
            TECMenuItem* parent = pending->Parent();
            // Items directly on a bar have no delay. Elsewhere, with an interval of 400 and a
            // selection at 1000, a tick at 1400 still returns and one at 1500 opens the popup.
            const double delay = IsBar() && parent == RootItem() ? 0.0 : static_cast<double>(HoverInterval());
            if (OpenedByTimer || !parent || parent->OpenChild() == pending ||
                MenuNow() - state.SelectionTime <= delay)
                return;
            if (TECMenuItem* open = parent->OpenChild()) open->ClosePopup();
            // Tracks the item through OpenSelected, so TimerItem ends up null, not dangling, if
            // the item is destroyed meanwhile.
            QPointer<TECMenuItem> keep(pending);
            parent->OpenSelected();
            TimerItem = keep;
            state.Pending = nullptr;
            state.SelectionTime = MenuNow();
            OpenedByTimer = true;
        } else if (TECMenuItem* collapse = state.Collapse) {
            state.Collapse = nullptr;
            if (TECMenuItem* open = collapse->OpenChild()) open->ClosePopup();
        }
    } catch (...) {
        // Stops further ticks after a failure until StartMenuTimer is called again.
        StopMenuTimer();
    }
}

} // namespace qv
