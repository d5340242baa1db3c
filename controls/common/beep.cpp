/*
 * Sounds a warning through one hook shared by the whole program, or through the system beep while
 * none is set.
 */
#include "controls/common/beep.h"

#include <QApplication>

namespace qv {

namespace {
std::function<void()>& BeepHook() {
    static std::function<void()> hook;
    return hook;
}
} // namespace

void ControlBeep() {
    if (BeepHook()) BeepHook()();
    else QApplication::beep();
}

void SetControlBeepHook(std::function<void()> hook) { BeepHook() = std::move(hook); }

} // namespace qv
