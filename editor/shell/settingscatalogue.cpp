// What the program's settings reach beyond being kept and stored: the main
// form wires the settings object's hooks to its parts (those other parts of
// the shell build are hooks of the main form, empty until they exist), and
// takes the values again where a copy of them is kept. The Settings command.
#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "controls/messageblock.h"
#include "editor/document/fileeditor.h"
#include "editor/shell/programmodule.h"
#include "editor/shell/settingsdialog.h"
#include "editor/shell/toolpanel.h"
#include "playback/dialogs/devicelist.h"
#include "playback/transport/playbackmodule.h"

namespace qv {

void TFProgramModule::ConnectSettingsHooks() {
    TQVSettingsHooks& hooks = FSettings.Hooks;
    // The first-start dialog's input mode goes to the Notes palette.
    SetNotesInputModeHook = [this](int mode) { SetNotesInputMode(mode); };
    // Effects\ShowNoteHint: the active palette's choice is applied again.
    hooks.RefreshActiveTool = [this] {
        if (RefreshActiveToolHook) RefreshActiveToolHook();
    };
    // New pitch names: each document's lanes take the note letters.
    hooks.ApplyNoteLettersToLanes = [this](TQVScore& score, const std::string& letters) {
        for (TFFileEditor* editor : FEditors)
            if (editor->QVScore.get() == &score) editor->SetNoteNames(letters);
    };
    // Effects\NoteDuration: the note keys changed; the notes palette and the
    // MIDI recording panel show their buttons again.
    hooks.NoteDurationChanged = [this] {
        for (int tool : {int(tlNotes), int(tlRecording)})
            if (TQVToolPanel* panel = ToolPanel(tool)) {
                panel->UpdateButtons();
                panel->PClient->update();
            }
    };
    // Tools\OwnInterface: the main window changes its skin at once; other
    // windows take the style when they are next made.
    hooks.ApplyInterfaceStyle = [this] { ApplyInterfaceStyle(); };
    // Not wired here: the news button, the on-screen piano's letters and
    // the guitar palette belong to parts of the shell still to come; their
    // hooks stay empty.
    // Record\IsReopen: the actions and the reopen lists.
    hooks.UpdateActions = [this] {
        MirrorReopenMenus();
        UpdateActions();
    };

    ASettings = new QAction("Settings...", this);
    ASettings->setObjectName("ASettings");
    QObject::connect(ASettings, &QAction::triggered, this, [this] {
        try {
            ASettingsExecute();
        } catch (const std::exception& error) {
            ShowMessageBlock("Settings", error.what(), 0, nullptr, nullptr, mbOk);
        }
    });
    if (MMProgramModule)
        if (TECMenuItem* service = MMProgramModule->Item()->Find("Service")) {
            TECMenuItem* item = service->AddNew(ASettings->text());
            item->setObjectName("MISettings");
            item->SetAction(ASettings);
        }

    ABassList = new QAction("Devices", this);
    ABassList->setObjectName("ABassList");
    QObject::connect(ABassList, &QAction::triggered, this, [this] {
        try {
            ABassListExecute();
        } catch (const std::exception& error) {
            ShowMessageBlock("Devices", error.what(), 0, nullptr, nullptr, mbOk);
        }
    });
    if (MMProgramModule)
        if (TECMenuItem* service = MMProgramModule->Item()->Find("Service")) {
            TECMenuItem* item = service->AddNew(ABassList->text());
            item->setObjectName("MIBassList");
            item->SetAction(ABassList);
        }
}

void TFProgramModule::SettingsApplied() {
    // Playback reads its own copy of the options.
    SyncPlaybackSettings();
}

void TFProgramModule::ASettingsExecute() {
    if (FPlayback) {
        FPlayback->StopPlayback(false);
        FPlayback->ClosePlayDevice();
        FPlayback->CloseMidiInput();
    }
    if (ReleaseMidiInputButtonHook) ReleaseMidiInputButtonHook();
    ShowSettings(*this);
}

void TFProgramModule::ABassListExecute() {
    if (!FPlayback) return;
    FPlayback->StopPlayback(false);
    {
        TFDeviceList dialog(*FPlayback, UserTemplates(), this);
        dialog.exec();
    }
    FPlayback->SynchronizePlayDevices();
    if (FillOutputDevicesHook) FillOutputDevicesHook();
}

} // namespace qv
