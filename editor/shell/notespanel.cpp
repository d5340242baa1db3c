// The Notes tab's tool panel.
#include "editor/shell/palettepanels.h"

#include "editor/shell/programmodule.h"
#include "editor/shell/toolpanel.h"

namespace qv {

TQVToolPanel* MakeNotesPanel(TFProgramModule& owner) {
    return new TQVBasicNotesPanel(owner);
}

} // namespace qv
