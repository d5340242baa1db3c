// The Navigator tab: the tool panel that holds the Navigator palette (qv_tools).
#include "editor/shell/palettepanels.h"
#include "editor/shell/toolpanel.h"

namespace qv {

TQVToolPanel* MakeNavigatorPanel(TFProgramModule& owner) { return new TQVPlaceholderPanel(owner, tlNavigator); }

} // namespace qv
