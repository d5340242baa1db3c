// The Recording tab's tool panel.
#include "editor/shell/palettepanels.h"

#include "editor/shell/programmodule.h"
#include "editor/shell/toolpanel.h"

namespace qv {

TQVToolPanel* MakeRecordingPanel(TFProgramModule& owner) {
    return new TQVPlaceholderPanel(owner, tlRecording);
}

} // namespace qv
