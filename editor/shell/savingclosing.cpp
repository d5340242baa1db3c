// Save, Save as, the piece and part copies, Close, Close all and the close
// of a document a plug-in asks for. The writing and the question before a
// close are the document form's; the shell chooses the document, removes its
// tab and hands its file to the reopen list.
#include "editor/shell/programmodule.h"

#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/pages/pagecontrol.h"
#include "editor/document/fileeditor.h"
#include "model/score.h"

namespace qv {

namespace {

// A protected document refuses the command with the protection message.
bool RefusedAsProtected(TFProgramModule& form, TFFileEditor& editor) {
    if (!editor.QVScore->Protected()) return false;
    form.ShowMessage(LanguageString("FProgramModule", 36), LanguageString("FProgramModule", 38), 0, mbOk);
    return true;
}

} // namespace

void TFProgramModule::ASaveExecute() {
    TFFileEditor* editor = ActiveEditor();
    if (!editor) return;
    editor->Save();
    UpdateActions();
}

void TFProgramModule::ASaveAsExecute() {
    TFFileEditor* editor = ActiveEditor();
    if (!editor || RefusedAsProtected(*this, *editor)) return;
    editor->SaveAs(false);
    UpdateActions();
}

void TFProgramModule::ASavePieceExecute() {
    TFFileEditor* editor = ActiveEditor();
    if (!editor || RefusedAsProtected(*this, *editor)) return;
    editor->SavePiece();
    UpdateActions();
}

void TFProgramModule::ASavePartExecute() {
    TFFileEditor* editor = ActiveEditor();
    if (!editor || RefusedAsProtected(*this, *editor)) return;
    editor->SavePart();
    UpdateActions();
}

void TFProgramModule::ACloseExecute() {
    TFFileEditor* editor = ActiveEditor();
    if (!editor) return;
    if (editor->QueryClose()) {
        StopPlayback();
        if (editor->DocumentKind == 0) AddToReopenList(editor->FileName);
        FreeDocument(editor);
    }
    UpdateActions();
    if (UpdateHelperTopicsHook) UpdateHelperTopicsHook();
}

void TFProgramModule::ACloseAllExecute() {
    StopPlayback();
    // From the last tab to the first; a cancelled question keeps that one.
    const std::vector<TFFileEditor*> editors = FEditors;
    for (auto it = editors.rbegin(); it != editors.rend(); ++it) {
        TFFileEditor* editor = *it;
        if (!editor->QueryClose()) continue;
        // The list takes only files that exist (an import never saved does not).
        AddToReopenList(editor->FileName);
        FreeDocument(editor);
    }
    UpdateActions();
    if (UpdateHelperTopicsHook) UpdateHelperTopicsHook();
}

bool TFProgramModule::CloseEditor(TFFileEditor* editor) {
    if (!editor || !SheetOf(editor)) return false;
    if (!editor->QueryClose()) return false;
    StopPlayback();
    FreeDocument(editor);
    UpdateActions();
    if (UpdateHelperTopicsHook) UpdateHelperTopicsHook();
    return true;
}

} // namespace qv
