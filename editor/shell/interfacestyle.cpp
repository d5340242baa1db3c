// The main window's interface style: the program's own skin or the
// system's window frame, switched at once from the settings.
#include "controls/globals/globals.h"
#include "controls/skin/formdesigner.h"
#include "editor/shell/programmodule.h"

namespace qv {

void TFProgramModule::ApplyInterfaceStyle() {
    if (FSettings.Values().OwnInterface) {
        if (!FMainSkin) FMainSkin = ApplyFormSkin(this, 1);
    } else if (FMainSkin) {
        FMainSkin->SetActive(false);
        delete FMainSkin.data();
    }
    setAcceptDrops(true);
}

TECFormDesigner* TFProgramModule::MainSkin() const {
    return FMainSkin.data();
}

} // namespace qv
