// The warning sound of the controls (a refused key, a full calculator
// display). Tests put a hook in its place and count the beeps.
#pragma once

#include <functional>

namespace qv {

void ControlBeep();
// Replaces the system beep; an empty hook restores it.
void SetControlBeepHook(std::function<void()> hook);

} // namespace qv
