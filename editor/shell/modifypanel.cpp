// The Modify tab: the tool panel that holds the Modify palette (qv_tools).
#include "editor/shell/palettepanels.h"
#include "editor/shell/toolpanel.h"

namespace qv {

TQVToolPanel* MakeModifyPanel(TFProgramModule& owner) { return new TQVPlaceholderPanel(owner, tlModify); }

} // namespace qv
