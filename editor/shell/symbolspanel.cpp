// The Symbols tab's tool panel.
#include "editor/shell/palettepanels.h"

#include "editor/shell/programmodule.h"
#include "editor/shell/toolpanel.h"

namespace qv {

TQVToolPanel* MakeSymbolsPanel(TFProgramModule& owner) {
    auto* panel = new TQVPlaceholderPanel(owner, tlSymbols);
    panel->SetLevel(owner.Store().ReadRegInteger("Symbols", "Level", -140));
    return panel;
}

} // namespace qv
