// The Piano tab's tool panel.
#include "editor/shell/palettepanels.h"

#include "editor/shell/programmodule.h"
#include "editor/shell/toolpanel.h"

namespace qv {

TQVToolPanel* MakePianoPanel(TFProgramModule& owner) {
    return new TQVPlaceholderPanel(owner, tlPiano);
}

} // namespace qv
