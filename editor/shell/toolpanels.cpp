// The tool panels: their tab sheets, attaching and detaching, showing and
// closing them, and the drag that makes a tool float.
#include "editor/shell/programmodule.h"

#include "controls/pages/pagecontrol.h"
#include "editor/shell/toolpanel.h"

namespace qv {

TECTabSheet* TFProgramModule::ToolSheet(int tool) const {
    if (!PCTools || tool < 0 || tool >= PCTools->GetPageCount()) return nullptr;
    return PCTools->GetPage(tool);
}

TQVToolPanel* TFProgramModule::ToolPanel(int tool) const {
    TECTabSheet* sheet = ToolSheet(tool);
    return sheet ? dynamic_cast<TQVToolPanel*>(sheet->Data()) : nullptr;
}

int TFProgramModule::ToolOfSheet(const TECTabSheet* sheet) const {
    if (!PCTools || !sheet) return -1;
    return PCTools->IndexOfPage(sheet);
}

TQVToolPanel* TFProgramModule::PanelOfSheet(const TECTabSheet* sheet) const {
    return sheet ? dynamic_cast<TQVToolPanel*>(sheet->Data()) : nullptr;
}

TQVToolPanel* TFProgramModule::ActiveToolPanel() { return PanelOfSheet(FActiveToolSheet); }

void TFProgramModule::UpdateToolMenuItems() {}

} // namespace qv
