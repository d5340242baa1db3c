// The setup dialogs of the main form: the new-score wizard behind New and
// "New lessons", the new piece wizard behind "Add composition" and "Add
// lesson", the new part dialog behind "Add part"; and what those dialogs
// ask of the main form through the document host (the palettes, the
// transposition catalog, the template folders, the tutorial).
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "editor/document/fileeditor.h"
#include "editor/setup/newcomposition.h"
#include "editor/setup/newpart.h"
#include "editor/setup/newmovement.h"
#include "editor/shell/programmodule.h"
#include "editor/shell/toolpanel.h"
#include "model/part.h"
#include "model/score.h"
#include "playback/dialogs/dialogservices.h"

#include <QAction>

#include <exception>
#include <memory>

namespace qv {

namespace {

// Runs a dialog modally through the program's dialog services.
bool Accepted(QDialog& dialog) { return ExecDialog(dialog) == QDialog::Accepted; }

// A dialog made for one use. The apply step that OK hands to the command
// keeps it (and its preview) until the command has run; then it goes.
template <class TDialog> using TShared = std::shared_ptr<TDialog>;

template <class TDialog, class... TArgs> TShared<TDialog> MakeDialog(TArgs&&... args) {
    return TShared<TDialog>(new TDialog(std::forward<TArgs>(args)...), [](TDialog* dialog) { delete dialog; });
}

TQVScore* ActiveScore(TFProgramModule& form) {
    TFFileEditor* editor = form.ActiveEditor();
    return editor ? editor->QVScore.get() : nullptr;
}

} // namespace

void InstallSetupDialogs(TFProgramModule& form) {
    form.Dialogs.NewScore = [&form](TQVShellDialogs::TNewScore& request) {
        form.ReportCatalogErrors();
        auto wizard = MakeDialog<TFNewComposition>(form, request.Lessons ? 1 : 0, &form);
        if (!Accepted(*wizard)) return false;
        request.LessonTime = wizard->LessonTime();
        request.LeadingPages = wizard->LeadingPages();
        request.Mute = wizard->Mute();
        request.Apply = [wizard](TQVScore& score) { score.Assign(wizard->Preview()); };
        return true;
    };
    form.Dialogs.NewPiece = [&form](const std::string& caption, bool lesson, TQVApplySettings<TQVPiece>& apply) {
        form.ReportCatalogErrors();
        auto wizard = MakeDialog<TFNewPiece>(form, ActiveScore(form), &form);
        wizard->SetLesson(caption, lesson);
        if (!Accepted(*wizard)) return false;
        apply = [wizard](TQVPiece& piece) { wizard->ApplyToPiece(piece); };
        return true;
    };
    form.Dialogs.NewPart = [&form](TQVShellDialogs::TNewPart& request) {
        form.ReportCatalogErrors();
        auto dialog = MakeDialog<TFNewPart>(form, ActiveScore(form), &form);
        dialog->SetChannel(request.Channel);
        dialog->SetPartNames(request.PartNames);
        if (!Accepted(*dialog)) return false;
        request.Apply = [dialog](TQVPart& part) { dialog->ApplyToPart(part); };
        return true;
    };
    QObject::connect(form.ANewLessons, &QAction::triggered, &form, [&form] {
        try {
            form.NewDocument(true);
        } catch (const std::exception& error) {
            form.ShowMessage(LanguageString("FProgramModule", 13), error.what(), 0, mbOk);
        }
    });
}

void TFProgramModule::ReportCatalogErrors() {
    const std::vector<std::string> errors = std::move(FCatalogErrors);
    FCatalogErrors.clear();
    for (const std::string& error : errors) ShowMessage(MainText(13), error, 0, mbOk);
}

TQVPaletteAccess* TFProgramModule::GetPalette(TQVPaletteKind kind) {
    for (int tool = 0; tool < QVToolCount; ++tool) {
        TQVToolPanel* panel = ToolPanel(tool);
        TQVPaletteAccess* palette = panel ? panel->PaletteAccess() : nullptr;
        if (palette && palette->Kind() == kind) return palette;
    }
    return nullptr;
}

} // namespace qv
