// The Design tab: the tool panel that holds the Design palette (qv_tools).
#include "editor/shell/palettepanels.h"
#include "editor/shell/toolpanel.h"

namespace qv {

TQVToolPanel* MakeDesignPanel(TFProgramModule& owner) { return new TQVPlaceholderPanel(owner, tlDesign); }

} // namespace qv
