/*
 * Connects the two save-chord actions of the main form to one command that differs only in its
 * export flag. The command takes the active editor's selection and the Chords palette's library
 * and hands both to SaveSelectedChord. The actions are enabled by a test of the selection, made
 * once at installation and again whenever the Templates menu opens.
 */
#include "editor/shell/savechord.h"

#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "editor/chords/forms/chordproperties.h"
#include "editor/chords/forms/selectedchord.h"
#include "editor/shell/chordspanel.h"
#include "editor/shell/programmodule.h"

#include <QAction>
#include <QPointer>

namespace qv {

namespace {

// Ends quietly when the Chords tool has no panel or its palette does not exist yet, because the
// library is reached through the palette.
void SaveChordCommand(TFProgramModule& form, bool exportMode) {
    auto* panel = dynamic_cast<TQVChordsPanel*>(form.ToolPanel(tlChords));
    if (!panel || !panel->HasPalette()) return;
    SaveSelectedChord(form.ActiveEditor(), panel->Palette().Library(), &form.Store(), exportMode, &form,
                      SaveChordDialogRunner());
}

} // namespace

// Returns a reference to one shared function, empty at first, so an assignment through it holds
// for both commands until it is replaced.
std::function<int(TFChordProperties&)>& SaveChordDialogRunner() {
    static std::function<int(TFChordProperties&)> runner;
    return runner;
}

void UpdateSaveChordActions(TFProgramModule& form) {
    const bool chord = CanSaveSelectedChord(form.ActiveEditor());
    form.ASaveChord->setEnabled(chord);
    form.ASaveChordAs->setEnabled(chord);
}

void InstallSaveChord(TFProgramModule& form) {
    QPointer<TFProgramModule> owner(&form);
    QObject::connect(form.ASaveChord, &QAction::triggered, &form, form.Guarded([owner] {
        if (owner) SaveChordCommand(*owner, false);
    }));
    QObject::connect(form.ASaveChordAs, &QAction::triggered, &form, form.Guarded([owner] {
        if (owner) SaveChordCommand(*owner, true);
    }));
    UpdateSaveChordActions(form);

    // Without a Templates item the actions stay connected, with the state just set above.
    TECMenuItem* templates = form.MMProgramModule ? form.MMProgramModule->Item()->Find("MITemplates") : nullptr;
    if (!templates) return;
    // The menu's own refresh leaves the commands to the document form; the
    // selection decides them here, after it.
    auto previous = templates->OnMenuShow;
    // The earlier handler must run first, or its refresh would overwrite the state set here.
    templates->OnMenuShow = [owner, previous](TECMenuItem* sender) {
        if (previous) previous(sender);
        if (owner) UpdateSaveChordActions(*owner);
    };
}

} // namespace qv
