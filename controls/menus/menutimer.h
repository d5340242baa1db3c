// The one hover timer of all menus: every 100 ms it lets the menu the
// pointer entered last open the popup of the item resting under the
// pointer, or close a list that lost its selection. Times come from a clock
// that tests replace.
#pragma once

#include <QPointer>

namespace qv {

class TQVClock;
class TECMenuItem;
class TECMenuOwner;

struct TECMenuHoverState {
    // The menu whose bar or popup the pointer entered last.
    TECMenuOwner* Current = nullptr;
    // The item selected last in any list, waiting for its popup.
    QPointer<TECMenuItem> Pending;
    // An item whose list lost its selection: the timer closes its open popup.
    QPointer<TECMenuItem> Collapse;
    // Milliseconds of the last selection change.
    double SelectionTime = 0;
};

TECMenuHoverState& MenuHoverState();

// Milliseconds on the menus' clock; nil restores the steady clock.
double MenuNow();
void SetMenuClock(TQVClock* clock);

void StartMenuTimer();
void StopMenuTimer();
bool MenuTimerActive();
// What the timer does on each tick (tests call it in place of waiting).
void MenuTimerTick();

// The pointer entered a bar or a popup of `menu`.
void EnterMenu(TECMenuOwner* menu);
// A menu being destroyed: the timer forgets it.
void DetachMenu(TECMenuOwner* menu);

} // namespace qv
