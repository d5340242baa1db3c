// Undo and redo of the active document's score: the commands (one step)
// and the history lists of the Edit bar's Undo and Redo buttons (several
// steps at once).
#include "editor/shell/programmodule.h"

#include "controls/language/language.h"
#include "controls/menus/menubar.h"
#include "controls/menus/popupmenu.h"
#include "editor/document/fileeditor.h"
#include "model/score.h"
#include "model/undo.h"

#include <QString>

namespace qv {

void TFProgramModule::RunHistory(bool undo, int count) {
    // The guard shows its message; an error of the replay is shown too.
    if (IsDocumentProtected(true)) return;
    TFFileEditor* editor = FActiveEditor;
    if (!editor) return;
    editor->Guarded([&] {
        if (undo)
            editor->QVScore->Undo(count);
        else
            editor->QVScore->Redo(count);
        // Back to what the file holds: nothing left to save.
        editor->ClearModifiedWhenUnchanged();
    });
    UpdateActions();
}

void TFProgramModule::AUndoExecute() { RunHistory(true, 1); }
void TFProgramModule::ARedoExecute() { RunHistory(false, 1); }

std::vector<std::string> TFProgramModule::HistoryNames(bool undo) const {
    std::vector<std::string> names;
    if (const TFFileEditor* editor = FActiveEditor) {
        if (undo)
            editor->GetUndoNames(names);
        else
            editor->GetRedoNames(names);
    }
    return names;
}

void TFProgramModule::ShowHistoryList(bool undo) {
    if (!FActiveEditor) return;
    if (FHistoryList) FHistoryList->Release();
    auto* list = new TECPopupMenu();
    QStringList items;
    for (const std::string& name : HistoryNames(undo)) items << QString::fromStdString(name);
    list->SetItems(items);
    list->OnGetMessage = [this](TECPopupMenu* sender, QString& text) { UndoListMessage(sender, text); };
    if (undo)
        list->OnClick = [this](TECPopupMenu* sender, int index) { UndoListClick(sender, index); };
    else
        list->OnClick = [this](TECPopupMenu* sender, int index) { RedoListClick(sender, index); };
    FHistoryList = list;
    QPoint at(0, 0);
    if (QWidget* bar = MTEdit) at = bar->mapToGlobal(QPoint(0, bar->height()));
    list->ShowAt(at.x(), at.y());
}

void TFProgramModule::MITUndoDropDownClick() { ShowHistoryList(true); }
void TFProgramModule::MITRedoDropDownClick() { ShowHistoryList(false); }

void TFProgramModule::UndoListMessage(TECPopupMenu* menu, QString& text) {
    const int count = menu ? menu->Highlight() + 1 : 0;
    text = QString::fromStdString(MainText(29) + " " + std::to_string(count) + " " + MainText(15));
}

void TFProgramModule::UndoListClick(TECPopupMenu*, int index) {
    if (index >= 0) RunHistory(true, index + 1);
}

void TFProgramModule::RedoListClick(TECPopupMenu*, int index) {
    if (index >= 0) RunHistory(false, index + 1);
}

} // namespace qv
