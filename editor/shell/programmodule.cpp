// The main form's construction: its parts, its actions and the host
// operations the document forms call.
#include "editor/shell/programmodule.h"

#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "controls/pages/pagecontrol.h"
#include "editor/document/fileeditor.h"

#include <QVBoxLayout>
#include <QWidget>

namespace qv {

TFProgramModule::TFProgramModule(const TQVShellStart& start, QWidget* parent)
    : QMainWindow(parent), FStore(start.SettingsFile), FSettings(FStore), FProgramFolder(start.ProgramFolder) {
    setObjectName("FProgramModule");
    setWindowTitle("Quavertone Calvero 7");
    CreateActions();
    CreateWindowParts();
}

TFProgramModule::~TFProgramModule() = default;

void TFProgramModule::CreateActions() {
#define QV_MAKE_ACTION(name)                 \
    name = new QAction(this);                \
    name->setObjectName(QStringLiteral(#name)); \
    FActions.push_back(name);
    QV_PROGRAM_ACTIONS(QV_MAKE_ACTION)
#undef QV_MAKE_ACTION
}

void TFProgramModule::CreateWindowParts() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MMProgramModule = new TECMenu(central);
    MMProgramModule->setObjectName("MMProgramModule");
    MTFile = new TECMenu(central);
    MTFile->setObjectName("MTFile");
    MTEdit = new TECMenu(central);
    MTEdit->setObjectName("MTEdit");
    PCFiles = new TECPageControl(central);
    PCFiles->setObjectName("PCFiles");
    PCFiles->PageSetting().SetOrientation(TECPageOrientation::poLeft);
    PReopen = new QWidget(central);
    PReopen->setObjectName("PReopen");
    PReopen->hide();
    layout->addWidget(MMProgramModule);
    layout->addWidget(MTFile);
    layout->addWidget(MTEdit);
    layout->addWidget(PCFiles, 1);
    layout->addWidget(PReopen);
    setCentralWidget(central);
}

QAction* TFProgramModule::FindAction(const std::string& name) {
    const QString wanted = QString::fromStdString(name);
    for (QAction* action : FActions)
        if (action->objectName() == wanted) return action;
    return nullptr;
}

std::vector<TQVScore*> TFProgramModule::Scores() { return {}; }
std::vector<TQVWindow*> TFProgramModule::Windows() { return {}; }
TQVScore* TFProgramModule::ActiveScore() { return nullptr; }
TQVWindow* TFProgramModule::ActiveWindow() { return nullptr; }
int TFProgramModule::OutputDeviceCount() { return 0; }
void TFProgramModule::SelectOutputDevice(int) {}

void TFProgramModule::ProcessCommandLine(const std::vector<std::string>&) {}

void TFProgramModule::AExitExecute() { close(); }

} // namespace qv
