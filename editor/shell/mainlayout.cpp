// The main window layout: the tool area at the bottom or at the right, its
// size, hiding and showing it, the document names and the menu area, full
// screen, the Panels menu and the reopen panel's thumbnails.
#include "editor/shell/programmodule.h"

#include "controls/pages/pagecontrol.h"

namespace qv {

bool TFProgramModule::IsToolsVertical() const {
    if (!PCTools) return false;
    const TECPageOrientation orientation = PCTools->PageSetting().Orientation();
    return orientation == TECPageOrientation::poLeft || orientation == TECPageOrientation::poRight;
}

int TFProgramModule::GetPaletteMargin() const { return FSettings.Values().OwnInterface ? 2 : 16; }

} // namespace qv
