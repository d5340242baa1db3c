// The File menu's export commands, Mail to and the publishing commands:
// their actions, menu entries and the document exports' handlers.
#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "controls/messageblock.h"
#include "editor/document/fileeditor.h"
#include "editor/shell/html5export.h"
#include "editor/shell/programmodule.h"

#include <QAction>

namespace qv {

namespace {

// Runs a document export: a protected document gets only the protection
// message, no document nothing; the commands' states are refreshed after
// the export whatever it did.
void RunDocumentExport(TFProgramModule& form, bool (TFFileEditor::*exportRoutine)()) {
    if (form.IsDocumentProtected(true)) return;
    TFFileEditor* editor = form.ActiveEditor();
    if (!editor) return;
    try {
        (editor->*exportRoutine)();
    } catch (...) {
        form.UpdateActions();
        throw;
    }
    form.UpdateActions();
}

} // namespace

void TFProgramModule::AExportImageExecute() {
    RunDocumentExport(*this, &TFFileEditor::ExportPicture);
}

void TFProgramModule::AExportPDFExecute() {
    RunDocumentExport(*this, &TFFileEditor::ExportPDF);
}

void TFProgramModule::AExportAudioExecute() {
    RunDocumentExport(*this, &TFFileEditor::ExportMP3);
}

void TFProgramModule::AExportHTML5Execute() {
    if (IsDocumentProtected(true)) return;
    TFExportHTML5 dialog(*this, this);
    if (ExecExportDialog)
        ExecExportDialog(dialog);
    else
        dialog.exec();
}

void TFProgramModule::ConnectExportCommands() {
    if (FExportCommandsConnected) return;
    FExportCommandsConnected = true;
    AExportAudio = new QAction("to Audio", this);
    AExportAudio->setObjectName("AExportAudio");
    // It follows the other document exports' state.
    AExportAudio->setEnabled(AExportPDF->isEnabled());
    QObject::connect(AExportPDF, &QAction::changed, AExportAudio,
                     [this] { AExportAudio->setEnabled(AExportPDF->isEnabled()); });
    const struct {
        QAction* Action;
        const char* Caption;
        void (TFProgramModule::*Handler)();
    } commands[] = {
        {AExportImage, "to Image", &TFProgramModule::AExportImageExecute},
        {AExportPDF, "to PDF", &TFProgramModule::AExportPDFExecute},
        {AExportAudio, "to Audio", &TFProgramModule::AExportAudioExecute},
        {AExportHTML5, "to HTML5", &TFProgramModule::AExportHTML5Execute},
        {AMailTo, "Mail to..", &TFProgramModule::AMailToExecute},
        {APublishSite, "Publish on your site", &TFProgramModule::APublishSiteExecute},
        {APublishQuavertone, "Publish on Quavertone site", &TFProgramModule::APublishQuavertoneExecute},
    };
    for (const auto& command : commands) {
        command.Action->setText(QString::fromUtf8(command.Caption));
        QObject::connect(command.Action, &QAction::triggered, this, [this, handler = command.Handler] {
            try {
                (this->*handler)();
            } catch (const std::exception& error) {
                ShowMessage(MainText(13), error.what(), 0, mbOk);
            }
        });
    }
    // This build has no publication address.
    APublishQuavertone->setVisible(false);

    // The File menu: the other exports at the end of its Export submenu,
    // then mail and publishing after the submenu.
    TECMenuItem* file = MMProgramModule ? MMProgramModule->Item()->Find("MIFile") : nullptr;
    if (!file) return;
    TECMenuItem* exports = file->Find("MIExport");
    const auto insert = [](TECMenuItem* menu, int index, QAction* action) {
        TECMenuItem* item = menu->Insert(index, action->text());
        item->setObjectName("MI" + action->objectName().mid(1));
        item->SetAction(action);
    };
    TECMenuItem* into = exports ? exports : file;
    int index = exports ? exports->GetCount() : file->GetCount();
    for (QAction* action : {AExportAudio, AExportHTML5}) insert(into, index++, action);
    index = exports ? exports->GetMenuIndex() + 1 : file->GetCount();
    for (QAction* action : {AMailTo, APublishSite, APublishQuavertone}) insert(file, index++, action);
}

} // namespace qv
