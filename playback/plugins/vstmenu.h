// The main form's plug-in menu, its commands and the plug-in look-up by name
// that scores ask for.
#pragma once

#include "playback/plugins/vst.h"

#include <string>

class QMenu;
class QWidget;

namespace qv {

class TECMenuItem;
class TFVSTEditor;
class TQVObject;

// Refills the plug-in menu: its first two items ("VST list", which runs
// AVSTListExecute, and a separator) stay, or are made when the menu lacks
// them; after them one submenu per group in catalog order, then each entry
// in catalog order under its group's submenu, or directly in the menu when
// it has no group. Choosing an entry runs VSTMenuItemClick.
void RebuildVSTMenu(QMenu* menu, TQVVST& catalog = VSTCatalog());
// The same for a menu of the control library (the main form's menu bar):
// its first two items ("VST list", bound to an action "AVSTList", and a
// separator) stay or are made; groups become items with their entries as
// children.
void RebuildVSTMenu(TECMenuItem& menu, TQVVST& catalog = VSTCatalog());

// Opens the entry's window (made when it has none), loads its plug-in, opens
// its editor and shows the window. A plug-in that cannot be opened is
// reported in a message box and the window is not shown. Gives the window
// (nil for an entry no longer in the catalog).
TFVSTEditor* VSTMenuItemClick(TQVVSTDescription* entry, TQVVST& catalog = VSTCatalog());

// The "VST list" command: the list dialog without its Select button.
void AVSTListExecute(QWidget* parent = nullptr, TQVVST& catalog = VSTCatalog());

// A score's request for a plug-in by display name (ignoring case): the
// entry, with its window made and its plug-in loaded; nil when no entry has
// the name. A plug-in that cannot be opened is reported in a message box
// (the entry is still given: a device opening it tries again).
TQVVSTDescription* GetVSTHandle(const std::string& name, TQVVST& catalog = VSTCatalog());
// The document form's handler of its score's OnGetVSTHandle (the program's
// catalog).
void* QVScoreGetVSTHandle(TQVObject* sender, const std::string& name);

} // namespace qv
