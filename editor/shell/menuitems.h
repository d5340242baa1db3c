// A menu entry that follows an action: its caption, its name ("MI" and the
// action's name without its leading "A") and its state come from the action.
#pragma once

class QAction;

namespace qv {

class TECMenuItem;

TECMenuItem* AddActionItem(TECMenuItem* parent, QAction* action);

} // namespace qv
