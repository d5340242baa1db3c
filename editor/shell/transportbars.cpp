// The transport on the tool bars: MTTools with the transport commands and
// the zoom box, MTProgram with Settings and Devices, and the volume bar
// TBVolume; the "Devices" command and its place in the Service menu.
#include "editor/shell/programmodule.h"

#include "controls/common/imagelist.h"
#include "controls/menus/contextmenu.h"
#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "controls/messageblock.h"
#include "controls/trackbar/imagetrack.h"
#include "controls/trackbar/trackpictures.h"
#include "editor/shell/menuitems.h"
#include "editor/shell/toolbarpictures.h"
#include "playback/dialogs/devicelist.h"
#include "playback/transport/playbackmodule.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolBar>

namespace qv {

namespace {

// The form is the parent, so Qt deletes the bar with it. The caller must fill it between
// BeginUpdate and EndUpdate and then place it in a band.
TECMenu* MakeTransportBar(TFProgramModule& form, const char* name) {
    auto* bar = new TECMenu(&form);
    bar->setObjectName(name);
    bar->setFixedHeight(26);
    bar->Item()->SetMenuStyle(TECMenuStyle::msToolbar);
    bar->Item()->SetButtonHeight(24);
    bar->Item()->SetButtonWidth(26);
    return bar;
}

// Wraps one widget in a movable band at the top of the main window. The band is also recorded in
// FCoolBands, and it starts shown or hidden as FMenuVisible says.
QToolBar* AddTransportBand(TFProgramModule& form, const char* name, QWidget* content) {
    auto* band = new QToolBar(&form);
    band->setObjectName(name);
    band->setMovable(true);
    band->setFloatable(false);
    band->setContentsMargins(0, 0, 0, 0);
    band->addWidget(content);
    form.addToolBar(Qt::TopToolBarArea, band);
    form.FCoolBands.push_back(band);
    band->setVisible(form.FMenuVisible);
    return band;
}

} // namespace

// Needs the actions, the settings and the main menu to exist already. FPlayback and ASettings may
// be null; the bars are then built without them.
void TFProgramModule::CreateTransportBars() {
    const std::pair<QAction*, const char*> captions[] = {
        {AGotoBegin, "Go to beginning"}, {APlay, "Play"},   {APlayChord, "Play chord"},
        {APause, "Pause"},               {AStop, "Stop"},   {AGotoEnd, "Go to end"},
        {AReverce, "Repeat"},            {ARecord, "Record MIDI"}, {ABassList, "Devices"},
    };
    for (const auto& [action, caption] : captions) {
        action->setText(QString::fromUtf8(caption));
        action->setToolTip(QString::fromUtf8(caption));
    }
    // The Repeat switch: its check goes to the playback and is kept.
    AReverce->setCheckable(true);
    // Restoring the saved state does not run the handler below: QAction emits triggered on a
    // user's choice or trigger(), not on setChecked.
    AReverce->setChecked(FSettings.Values().Reverce);
    QObject::connect(AReverce, &QAction::triggered, this, Guarded([this] {
        FSettings.SetReverce(AReverce->isChecked());
        if (FPlayback) FPlayback->AReverceExecute(AReverce->isChecked());
    }));
    QObject::connect(ABassList, &QAction::triggered, this, Guarded([this] { ABassListExecute(); }));

    // The transport, then the zoom box.
    MTTools = MakeTransportBar(*this, "MTTools");
    TECMenuItem* tools = MTTools->Item();
    tools->BeginUpdate();
    for (QAction* action : {AGotoBegin, APlay, APlayChord, APause, AStop, AGotoEnd, AReverce, ARecord}) {
        TECMenuItem* item = AddActionItem(tools, action);
        // The first letter of the action's name is replaced: an action named AReverce gives the
        // item MITReverce, the name looked up just below.
        item->setObjectName("MIT" + action->objectName().mid(1));
    }
    if (TECMenuItem* repeat = tools->Find("MITReverce")) repeat->SetKind(TECItemKind::ikCheckBox);
    MIZoom = tools->AddNew(QString());
    MIZoom->setObjectName("MIZoom");
    MIZoom->SetHint("Zoom");
    MIZoom->SetKind(TECItemKind::ikDropDown);
    EZoom = new QLineEdit(MTTools);
    EZoom->setObjectName("EZoom");
    EZoom->setToolTip("Zoom");
    EZoom->setFixedSize(40, 20);
    EZoom->move(0, 2);
    MIZoom->SetControl(EZoom);
    // Taken from the edit's width, not its height: 40 + 14 = 54.
    MIZoom->SetHeight(EZoom->width() + 14);
    tools->EndUpdate();
    SetToolBarPictures(*MTTools);

    // The program's own commands and the volume.
    MTProgram = MakeTransportBar(*this, "MTProgram");
    TECMenuItem* program = MTProgram->Item();
    program->BeginUpdate();
    if (ASettings) AddActionItem(program, ASettings)->setObjectName("MITSettings");
    AddActionItem(program, ABassList)->setObjectName("MITBassList");
    program->EndUpdate();
    SetToolBarPictures(*MTProgram);
    TBVolume = new TECImageTrack(this);
    TBVolume->setObjectName("TBVolume");
    ApplyStandardTrackLook(*TBVolume);
    TBVolume->SetMin(0);
    TBVolume->SetMax(TQVPlaybackModule::VolumeMaximum);
    TBVolume->setFixedWidth(100);
    // Set before OnChange is assigned, so restoring the volume does not come back through
    // TBVolumeChange and write the setting again.
    TBVolume->SetPosition(FSettings.Values().Volume);
    TBVolume->OnChange = [run = Guarded([this] { TBVolumeChange(); })](TECImageTrack&) { run(); };
    // A band takes one content widget here, so the commands and the volume share a row and move
    // together.
    auto* programRow = new QWidget(this);
    auto* programLayout = new QHBoxLayout(programRow);
    programLayout->setContentsMargins(0, 0, 0, 0);
    programLayout->setSpacing(2);
    programLayout->addWidget(MTProgram);
    programLayout->addWidget(TBVolume);
    AddTransportBand(*this, "TBTools", MTTools);
    AddTransportBand(*this, "TBProgram", programRow);
    // The restored volume still has to reach the playback, as no change handler ran for it; the
    // text returned becomes the hint.
    if (FPlayback) TBVolume->setToolTip(QString::fromStdString(FPlayback->TBVolumeChange(TBVolume->Position())));

    // Devices stands in the Service menu after Settings.
    if (TECMenuItem* service = MMProgramModule->Item()->Find("MIService")) {
        // Without a Settings item Devices goes first; with Settings at index 2 it goes to 3.
        int at = 0;
        if (TECMenuItem* settings = service->Find("MISettings")) at = settings->GetMenuIndex() + 1;
        TECMenuItem* item = service->Insert(at, ABassList->text());
        item->setObjectName("MIBassList");
        item->SetAction(ABassList);
    }
    SizeToolBars();
}

// The volume is stored even when there is no playback; only the sounding volume and the hint
// depend on FPlayback.
void TFProgramModule::TBVolumeChange() {
    if (!TBVolume) return;
    const int position = TBVolume->Position();
    FSettings.SetVolume(position);
    if (FPlayback) TBVolume->setToolTip(QString::fromStdString(FPlayback->TBVolumeChange(position)));
}

// Playback is stopped before the dialog opens and is not started again here, whatever the answer.
// Only an accepted dialog goes on to synchronize the devices and refresh the output list.
void TFProgramModule::ABassListExecute() {
    if (!FPlayback) return;
    FPlayback->StopPlayback(false);
    TFDeviceList dialog(*FPlayback, UserTemplates(), this);
    // A set ExecDeviceList hook answers in place of the modal loop and must return a QDialog
    // result.
    const int result = ExecDeviceList ? ExecDeviceList(dialog) : dialog.exec();
    if (result != QDialog::Accepted) return;
    FPlayback->SynchronizePlayDevices();
    if (FillOutputDevicesHook) FillOutputDevicesHook();
}

} // namespace qv
