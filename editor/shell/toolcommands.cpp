/*
 * Runs the commands that save the selected drawing as a user symbol and edit the insertion styles,
 * and wires them to the main form. InstallToolCommands ties the two save actions to
 * SaveSymbolCommand and the styles menu item to EnteringStylesCommand, and has the Templates menu
 * refresh the save actions as it opens. The symbol library is made on first request and lives as a
 * child object of the form. Process-wide callback slots can stand in for the dialogs and the
 * warning box.
 */
#include "editor/shell/toolcommands.h"

#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "controls/messageblock.h"
#include "editor/document/fileeditor.h"
#include "editor/shell/programmodule.h"
#include "editor/shell/stylebar.h"
#include "editor/tools/stylelist.h"
#include "editor/tools/symbollibrary.h"
#include "editor/tools/symbolproperties.h"
#include "model/usersymbol.h"
#include "playback/catalogs/fonts.h"
#include "playback/dialogs/dialogservices.h"

#include <QAction>
#include <QPointer>

#include <filesystem>

namespace qv {

namespace {

// Holds the form's symbol library for the form's life; "Symbols.ini" lies
// in the user data folder, beside the user's Templates.
class TSymbolLibraryHolder : public QObject {
public:
    TSymbolLibraryHolder(TFProgramModule& form)
        : QObject(&form),
          Library({form.UserTemplates(), form.ProgramTemplates()},
                  (std::filesystem::path(form.UserTemplates()).parent_path() / "Symbols.ini").string()) {
        // SymbolLibraryOf finds the holder by this name. The class has no Q_OBJECT, so no other
        // direct child of the form may carry the same name.
        setObjectName("SymbolLibrary");
    }
    TQVSymbolLibrary Library;
};

void Warn(const std::string& text) {
    if (ToolCommandWarning()) ToolCommandWarning()(text);
    else ShowMessageBlock("Quavertone", text, 0, nullptr, nullptr, mbOk);
}

// Builds a whole symbol from the selection and drops it, only to learn whether there is one.
bool HasSymbolSelection(TFProgramModule& form) {
    TFFileEditor* editor = form.ActiveEditor();
    return editor && editor->QVScore && editor->SymbolFromSelection() != nullptr;
}

void UpdateSymbolActions(TFProgramModule& form) {
    const bool on = HasSymbolSelection(form);
    form.ASaveSymbol->setEnabled(on);
    form.ASaveSymbolAs->setEnabled(on);
}

} // namespace

std::function<void(const std::string& text)>& ToolCommandWarning() {
    static std::function<void(const std::string& text)> warning;
    return warning;
}

std::function<int(TFSymbolProperties&)>& SymbolDialogRunner() {
    static std::function<int(TFSymbolProperties&)> runner;
    return runner;
}

std::function<int(TFStyleList&)>& StyleListRunner() {
    static std::function<int(TFStyleList&)> runner;
    return runner;
}

TQVSymbolLibrary& SymbolLibraryOf(TFProgramModule& form) {
    auto* holder = form.findChild<TSymbolLibraryHolder*>("SymbolLibrary", Qt::FindDirectChildrenOnly);
    // The form is the holder's parent and deletes it, so nobody else may.
    if (!holder) holder = new TSymbolLibraryHolder(form);
    return holder->Library;
}

void SaveSymbolCommand(TFProgramModule& form, bool saveAs) {
    TFFileEditor* editor = form.ActiveEditor();
    // Checked again although the actions can be disabled: their state is refreshed only at
    // installation and when the Templates menu opens, so the selection may have changed since.
    if (!editor || !editor->QVScore) return;
    std::unique_ptr<TQVUserSymbol> symbol = editor->SymbolFromSelection();
    if (!symbol) return;
    TQVSymbolLibrary& library = SymbolLibraryOf(form);
    // Skipped symbols are only reported; the command then goes on with those that were read.
    const std::vector<std::string> skipped = library.EnsureLoaded();
    if (!skipped.empty()) {
        std::string text = "These symbols were not read:";
        for (const std::string& line : skipped) text += "\n" + line;
        Warn(text);
    }
    auto description = std::make_unique<TQVSymbolDescription>();
    description->AssignSymbol(*symbol);
    TFSymbolProperties dialog(&form.Store(), &form);
    dialog.UserTemplates = form.UserTemplates();
    // The dialog works on a raw pointer, so the description stays owned here until the dialog has
    // ended. It moves to the library only after OK; Cancel lets it be destroyed.
    dialog.SetDescription(description.get(), &library);
    dialog.SetSaveAs(saveAs);
    const int result = SymbolDialogRunner() ? SymbolDialogRunner()(dialog) : ExecDialog(dialog);
    if (result != QDialog::Accepted) return;
    try {
        library.AddToSymbolLibrary(std::move(description));
    } catch (const std::exception& e) {
        Warn(library.ListFile() + ": " + e.what());
    }
}

void EnteringStylesCommand(TFProgramModule& form) {
    TFStyleList dialog(&form.Store(), &form);
    for (int i = 0; i < form.MusicFonts().GetCount(); ++i)
        if (const TQVFontRecord* font = form.MusicFonts().Get(i)) dialog.MusicFonts.push_back(font->Name);
    dialog.SetFolders(form.UserTemplates(), form.ProgramTemplates());
    const int result = StyleListRunner() ? StyleListRunner()(dialog) : ExecDialog(dialog);
    if (result == QDialog::Accepted && form.StyleBar()) form.StyleBar()->ReloadInsertStyle();
}

void InstallToolCommands(TFProgramModule& form) {
    // The handlers hold a guarded pointer, which turns null when the form is destroyed, and test
    // it before each use.
    QPointer<TFProgramModule> owner(&form);
    QObject::connect(form.ASaveSymbol, &QAction::triggered, &form, form.Guarded([owner] {
        if (owner) SaveSymbolCommand(*owner, false);
    }));
    QObject::connect(form.ASaveSymbolAs, &QAction::triggered, &form, form.Guarded([owner] {
        if (owner) SaveSymbolCommand(*owner, true);
    }));
    UpdateSymbolActions(form);

    TECMenuItem* templates = form.MMProgramModule ? form.MMProgramModule->Item()->Find("MITemplates") : nullptr;
    if (!templates) return;
    if (TECMenuItem* symbols = templates->Find("MITmpSymbols")) symbols->SetVisible(true);
    if (TECMenuItem* styles = templates->Find("MIStyles")) {
        styles->SetEnabled(true);
        styles->OnClick = [owner](TECMenuItem*) {
            if (owner) owner->Guarded([owner] { if (owner) EnteringStylesCommand(*owner); })();
        };
    }
    // Assigning OnMenuShow replaces the handler, so the earlier one is kept and run first.
    auto previous = templates->OnMenuShow;
    templates->OnMenuShow = [owner, previous](TECMenuItem* sender) {
        if (previous) previous(sender);
        if (owner) UpdateSymbolActions(*owner);
    };
}

} // namespace qv
