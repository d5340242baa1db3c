// The help panel at the foot of the main window: one page about the keys,
// switched while Shift, Alt or Ctrl are held.
#pragma once

#include <Qt>

#include <string>

namespace qv {

// The panel's page for the modifiers held (Shift 1, Alt 2, Ctrl 4 added up;
// OtherHeld: a mouse button or another key in the set, which matches no
// page), with or without an active document; Quick: the notes palette is
// the active tool in quick input. Empty: no page.
std::string HelpPanelPage(bool document, Qt::KeyboardModifiers modifiers, bool otherHeld, bool quick);

} // namespace qv
