// The edit lock of the active document (the guard every editing command
// asks, setting and removing the lock) and the lesson commands.
#include "editor/shell/programmodule.h"

#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "editing/editing.h"
#include "editor/document/fileeditor.h"
#include "model/movement.h"
#include "model/score.h"

#include <QAction>

namespace qv {

namespace {

// The English texts of the main form's numbers these commands show, for a
// program running without its language file.
const char* EnglishMainText(int number) {
    switch (number) {
    case 8: return "Send by mail";
    case 9: return "The document has not been saved to a file yet. Save it first.";
    case 13: return "Quavertone";
    case 15: return "selected";
    case 16: return "Publish in the web";
    case 29: return "Actions:";
    case 36: return "Protected document";
    case 37: return "The password is wrong. The document stays protected.";
    case 38: return "The document is protected against changes.";
    case 48: return "A piece can have at most %s parts.";
    default: return "";
    }
}

} // namespace

std::string TFProgramModule::MainText(int number) const {
    std::string text = LanguageString("FProgramModule", number);
    return text.empty() ? EnglishMainText(number) : text;
}

bool TFProgramModule::IsDocumentProtected(bool showMessage) {
    TFFileEditor* editor = FActiveEditor;
    if (!editor || !editor->QVScore || !editor->QVScore->Protected()) return false;
    if (showMessage) ShowMessage(MainText(36), MainText(38), 0, mbOk);
    return true;
}

bool TFProgramModule::IsDocumentProtected(TFFileEditor& editor) {
    return editor.QVScore && editor.QVScore->Protected();
}

void TFProgramModule::ASetProtectExecute() {
    TFFileEditor* editor = FActiveEditor;
    if (!editor || !editor->QVScore || !Dialogs.Protect) return;
    TQVScore& score = *editor->QVScore;
    // The stored password is a hash: the field starts empty and what is
    // typed replaces it. On a locked score only who knows the current
    // password may replace it.
    const bool locked = score.Protected();
    if (locked) {
        std::string current;
        if (!Dialogs.Protect(current)) return;
        if (!score.CheckPassword(current)) {
            ShowMessage(MainText(36), MainText(37), 0, mbOk);
            UpdateActions();
            return;
        }
    }
    std::string password;
    if (!Dialogs.Protect(password)) return;
    score.SetProtected(true);
    score.SetPassword(password);
    // A new password is a change of the document even when the lock was set.
    if (locked) score.Changed();
    UpdateActions();
}

void TFProgramModule::AResetProtectExecute() {
    TFFileEditor* editor = FActiveEditor;
    if (!editor || !Dialogs.Protect) return;
    std::string password;
    if (!Dialogs.Protect(password)) return;
    // The comparison ignores letter case; the password stays stored.
    if (editor->QVScore->CheckPassword(password))
        editor->QVScore->SetProtected(false);
    else
        ShowMessage(MainText(36), MainText(37), 0, mbOk);
    UpdateActions();
}

void TFProgramModule::AAddLessonExecute() {
    if (IsDocumentProtected(true)) return;
    TFFileEditor* editor = FActiveEditor;
    if (!editor) return;
    const std::string caption = AAddLesson ? AAddLesson->text().toStdString() : std::string();
    editor->Guarded([&] { AddPieceFromDialog(*editor, caption, editor->GetLesson()); });
}

void TFProgramModule::ADeleteLessonExecute() {
    if (IsDocumentProtected(true)) return;
    if (TFFileEditor* editor = FActiveEditor) editor->Guarded([&] { EditingOf(*editor->QVScore).DeletePiece(); });
}

void TFProgramModule::ALessonPropertiesExecute() {
    if (IsDocumentProtected(true)) return;
    TFFileEditor* editor = FActiveEditor;
    if (!editor || !Dialogs.PieceProperties) return;
    TQVPiece* piece = editor->QVScore->GetActivePiece();
    if (!piece) return;
    editor->Guarded([&] {
        Dialogs.PieceProperties(*editor->QVScore, *piece,
                                ALessonProperties ? ALessonProperties->text().toStdString() : std::string(),
                                editor->GetLesson());
    });
}

} // namespace qv
