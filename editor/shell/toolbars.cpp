// The tool bars of the menu area: each band is as wide as its bar's
// buttons at least, and the bars' places are written when the program ends
// (a start shows them where the window's design has them).
#include "editor/shell/programmodule.h"

#include "controls/menus/menubar.h"
#include "controls/pages/pagecontrol.h"
#include "editor/shell/stylebar.h"
#include "editor/shell/toolpanel.h"

#include <QToolBar>

#include <algorithm>

namespace qv {

namespace {

constexpr const char* Section = "FProgramModule";

QToolBar* BandOf(QWidget* bar) {
    for (QWidget* parent = bar ? bar->parentWidget() : nullptr; parent; parent = parent->parentWidget())
        if (auto* band = dynamic_cast<QToolBar*>(parent)) return band;
    return nullptr;
}

} // namespace

void TFProgramModule::SetBandMinimumWidths() {
    TECMenu* settings = FStyleBar ? FStyleBar->MTSettings : nullptr;
    for (TECMenu* bar : {MTFile, MTEdit, MTTools, settings, MTProgram, MTEditors})
        if (QToolBar* band = BandOf(bar)) band->setMinimumWidth(bar->minimumWidth());
}

void TFProgramModule::SaveToolBarPositions() {
    // The menu area's height: the lowest edge of its bands.
    int height = 0;
    for (QToolBar* band : FCoolBands)
        if (!band->isHidden()) height = std::max(height, band->geometry().bottom() + 1);
    FStore.WriteRegString(Section, "ToolBar", std::to_string(height));
    const std::pair<const char*, TECMenu*> bars[] = {
        {"ToolBarMenu", MMProgramModule}, {"ToolBarFile", MTFile}, {"ToolBarEdit", MTEdit},
        {"ToolBarTools", MTTools},         {"ToolBarSettings", FStyleBar ? FStyleBar->MTSettings : nullptr},
        {"ToolBarProgram", MTProgram}};
    for (const auto& [name, bar] : bars) {
        QToolBar* band = BandOf(bar);
        if (!band) continue;
        FStore.WriteRegString(Section, name, std::to_string(band->x()) + "," + std::to_string(band->y()));
    }
}

void TFProgramModule::SaveToolPanelState() {
    FStore.BeginBatch();
    for (const TQVToolInfo& info : ToolInfos())
        if (info.WritesVisible)
            FStore.WriteRegBool(Section, std::string(info.Name) + "Visible", IsToolShown(info.Tool));
    if (PCTools && PCTools->ActivePage())
        FStore.WriteRegInteger(Section, "ActiveTool", PCTools->IndexOfPage(PCTools->ActivePage()));
    SaveToolBarPositions();
    FStore.EndBatch();
}

} // namespace qv
