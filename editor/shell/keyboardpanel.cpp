// The Keyboard tab's tool panel.
#include "editor/shell/palettepanels.h"

#include "editor/shell/programmodule.h"
#include "editor/shell/toolpanel.h"

namespace qv {

TQVToolPanel* MakeKeyboardPanel(TFProgramModule& owner) {
    return new TQVPlaceholderPanel(owner, tlKeyboard);
}

} // namespace qv
