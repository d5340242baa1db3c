// The View menu on the active document: the zoom commands and their box
// with its menu of presets, the data styles and the display switches, and
// the states the menu shows when it opens.
#include "editor/shell/programmodule.h"

#include "controls/menus/contextmenu.h"
#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "editor/document/fileeditor.h"
#include "editor/document/viewcommands.h"

#include <QAction>
#include <QLineEdit>

namespace qv {

// Connects the View commands and the zoom box to the active editor. A command runs a function on
// the editor and then UpdateActions; the menu's checks are read from the document again when the
// menu opens. Zoom goes both ways: ShowZoom writes the editor's value into the box, EZoomChange
// passes typed text to the editor, and FShowingZoom separates the two. The actions and the main
// menu must exist before ConnectViewCommands runs.
void TFProgramModule::ConnectViewCommands() {
    const std::pair<QAction*, void (*)(TFFileEditor*)> commands[] = {
        {AZoomIn, &ViewZoomIn},           {AZoomOut, &ViewZoomOut},         {AActualScale, &ViewActualScale},
        {ANormalState, &ViewNormalState}, {AActiveVoice, &ViewActiveVoice}, {AColorVoices, &ViewColorVoices},
        {ANoteNames, &ViewNoteNames},     {AShowRules, &ViewShowRules},     {ASpecialShow, &ViewSpecialShow},
    };
    for (const auto& [action, run] : commands) {
        // The init capture copies the function pointer, since C++17 does not let a lambda capture
        // a structured binding directly.
        QObject::connect(action, &QAction::triggered, this, Guarded([this, run = run] {
            run(ActiveEditor());
            UpdateActions();
        }));
    }
    // Must come before the menu loop below, which picks the check box entries by isCheckable. The
    // zoom commands have no on or off state and are left out.
    for (QAction* action : {ANormalState, AActiveVoice, AColorVoices, ANoteNames, AShowRules, ASpecialShow})
        action->setCheckable(true);
    // A menu entry flips a check box's check itself before the command runs;
    // the command then sets the document's state, which the menu shows the
    // next time it opens.
    if (TECMenuItem* view = MMProgramModule->Item()->Find("MIView")) {
        view->OnMenuShow = [run = Guarded([this] { MIViewMenuShow(); })](TECMenuItem*) { run(); };
        for (int i = 0; i < view->GetCount(); ++i)
            if (QAction* action = view->GetItem(i)->Action(); action && action->isCheckable())
                view->GetItem(i)->SetKind(TECItemKind::ikCheckBox);
    }

    // The zoom box and its presets.
    if (EZoom) {
        CMZoom = new TECContextMenu(this);
        CMZoom->setObjectName("CMZoom");
        const auto& captions = ZoomMenuCaptions();
        for (int i = 0; i < ZoomMenuItemCount; ++i) {
            TECMenuItem* item = CMZoom->Item()->AddNew(QString::fromUtf8(captions[static_cast<size_t>(i)]));
            // Object names count from 1, the preset index from 0: ECMenuItem1 runs preset 0.
            item->setObjectName(QStringLiteral("ECMenuItem%1").arg(i + 1));
            item->OnClick = [run = Guarded([this, i] {
                                 ViewZoomMenuItem(ActiveEditor(), i);
                                 UpdateActions();
                             })](TECMenuItem*) { run(); };
        }
        MIZoom->OnDropDownClick = [run = Guarded([this] { MIZoomDropDownClick(); })](TECMenuItem*) { run(); };
        // textEdited reports the user's typing only, not a setText.
        QObject::connect(EZoom, &QLineEdit::textEdited, this, Guarded([this] { EZoomChange(); }));
    }
}

void TFProgramModule::MIViewMenuShow() {
    // The qv:: is needed: inside the class the plain name would find this method, not the free
    // function.
    const TQVViewMenuState state = qv::MIViewMenuShow(ActiveEditor());
    const std::pair<QAction*, const TQVViewCommandState*> commands[] = {
        {ANormalState, &state.NormalState}, {AActiveVoice, &state.ActiveVoice}, {AColorVoices, &state.ColorVoices},
        {ANoteNames, &state.NoteNames},     {AShowRules, &state.ShowRules},     {ASpecialShow, &state.SpecialShow},
    };
    for (const auto& [action, command] : commands) {
        action->setEnabled(command->Enabled);
        action->setChecked(command->Checked);
    }
}

void TFProgramModule::MIZoomDropDownClick() {
    if (!CMZoom || !EZoom || !ActiveEditor()) return;
    // The menu opens at the box's lower left corner, in screen coordinates.
    const QPoint below = EZoom->mapToGlobal(QPoint(0, EZoom->height()));
    CMZoom->Popup(below.x(), below.y());
}

void TFProgramModule::EZoomChange() {
    if (FShowingZoom || !EZoom) return;
    ViewZoomTextChanged(ActiveEditor(), EZoom->text().toStdString());
}

void TFProgramModule::ShowZoom() {
    if (!EZoom) return;
    TFFileEditor* editor = FActiveEditor;
    EZoom->setEnabled(editor != nullptr);
    if (MIZoom) MIZoom->SetEnabled(editor != nullptr);
    // While the box has the focus its text stays, so a half-typed number is not replaced.
    if (!editor || EZoom->hasFocus()) return;
    const QString text = QString::number(editor->GetZoom());
    if (EZoom->text() == text) return;
    // Makes EZoomChange ignore a change that comes from here, so the shown zoom is not applied to
    // the editor again.
    FShowingZoom = true;
    EZoom->setText(text);
    FShowingZoom = false;
}

} // namespace qv
