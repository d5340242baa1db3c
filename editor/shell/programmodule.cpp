// The main form's creation: its parts, actions, menus, the program-wide
// objects, the language and the window's placement, and the host
// operations the document forms call.
#include "editor/shell/programmodule.h"
#include "editor/shell/menuitems.h"

#include "controls/language/language.h"
#include "controls/globals/globals.h"
#include "controls/messageblock.h"
#include "controls/language/languageswitch.h"
#include "controls/menus/menubar.h"
#include "controls/settings/hotkeys.h"
#include "controls/menus/menuitem.h"
#include "controls/pages/pagecontrol.h"
#include "editor/document/fileeditor.h"
#include "editor/export/html5page.h"
#include "editor/shell/entry.h"
#include "editor/shell/toolbarpictures.h"
#include "editor/tools/tooldialogs.h"
#include "playback/catalogs/fonts.h"
#include "playback/catalogs/instruments.h"
#include "playback/catalogs/styles.h"
#include "playback/catalogs/tones.h"
#include "playback/catalogs/transports.h"
#include "playback/devices/soundoutput.h"
#include "playback/dialogs/dialogservices.h"
#include "playback/plugins/vst.h"
#include "playback/plugins/vstmenu.h"
#include "playback/transport/playbackmodule.h"
#include "playback/transport/transporttexts.h"
#include "platform/audio/audiohost.h"
#include "scorewindow/window.h"
#include "model/score.h"

#include <QApplication>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QKeySequence>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <sstream>

namespace qv {

void InstallVSTFormMessageBox(std::function<int(const std::string&, const std::string&, int, int)> box);
void InstallVSTCatalogChanged(std::function<void()> changed);
// The chord-name editor behind the document form's "Edit chord" and the Chords
// palette's popups (chordeditors.cpp).
void InstallChordEditors(TFProgramModule& form);
// The diagram dialog and popup (chorddialogs.cpp).
void InstallChordDialogs(TFProgramModule& form);
// "Statistic" and the measure-number dialog (statistics.cpp).
void InstallStatisticAndNumbers(TFProgramModule& form);
// "Composition properties", "Lesson properties" and "Measure properties"
// (setupproperties-movement.cpp).
void InstallPieceMeasureProperties(TFProgramModule& form);
// The music-font list behind "Fonts" (fontlist.cpp).
void InstallFontList(TFProgramModule& form);
// "Metronome" and its editors-bar button (metronomecommand.cpp).
void InstallMetronomeCommand(TFProgramModule& form);
// The palettes' drum styles for playback (drumhooks.cpp).
void InstallDrumHooks(TFProgramModule& form);
// The name, offset and staff-selection dialogs; the timbre chooser's playback (valuedialogs.cpp).
void InstallValueDialogs(TFProgramModule& form);
// The edit lock's password dialog and the items tree (lockitems.cpp).
void InstallLockAndItems(TFProgramModule& form);
// "Document properties" (setupproperties-document.cpp).
void InstallDocumentProperties(TFProgramModule& form);
// The setup dialogs behind New, "New lessons", "Add composition", "Add
// lesson" and "Add part" (setupdialogs.cpp).
void InstallSetupDialogs(TFProgramModule& form);
// Modify dialogs: "Join notes style" and "Add page break" (modifycommands.cpp).
void InstallModifyDialogs(TFProgramModule& form);
// Element tools: "Save symbol", "Save symbol as" and "Entering styles" (toolcommands.cpp).
void InstallToolCommands(TFProgramModule& form);
// The part, staff and voice properties dialogs (setupproperties-parts.cpp).
void InstallPartPropertyDialogs(TFProgramModule& form);
// Key releases to the palettes (palettewiring.cpp).
void InstallPaletteWiring(TFProgramModule& form);

TFProgramModule::TFProgramModule(const TQVShellStart& start, QWidget* parent)
    : QMainWindow(parent), FStore(start.SettingsFile), FSettings(FStore), FProgramFolder(start.ProgramFolder) {
    StartTime = std::chrono::steady_clock::now();
    setObjectName("FProgramModule");
    setWindowTitle("Quavertone Calvero 7");
    setAcceptDrops(true);
    CreateActions();
    CreateWindowParts();
    CreateMenus();
    CreateWindowLayout();
    ReadWindowLayout();
    ReadPlacement();
    // The program-wide folders follow the program folder the form is made
    // with when the entry has not set them (a form made by a test).
    if (qv::ProgramFolder().empty() && !FProgramFolder.empty()) InitProgramPaths(FProgramFolder + "Quavertone7");
    FSettings.SetTargets(this);
    FSettings.Load();
    CreateProgramObjects();
    ConnectSettingsHooks();
    StartLanguage(start.DesktopLanguages ? *start.DesktopLanguages : QLocale::system().uiLanguages());
    CreateToolCommands();
    CreateLaneEntries();
    CreateToolPanels();
    CreateHelpCommands();
    ExportPageHTML5 = qv::ExportPageHTML5; // html5: the page writer of the export library
    MainTimer = new QTimer(this);
    MainTimer->setObjectName("MainTimer");
    MainTimer->setInterval(20);
    QObject::connect(MainTimer, &QTimer::timeout, this, [this] {
        // A failing tick is reported (the timer keeps running): each text
        // once in a message box, every time in the log.
        try {
            TMainTimer();
        } catch (const std::exception& error) {
            ReportTickFailure(error.what());
        } catch (...) {
            ReportTickFailure("unknown error");
        }
    });
    MainTimer->start();
    InstallKeyPreview();
    // The documents' and the commands' handlers, the reopen list, the
    // commands' state; then the command line.
    ConnectDocumentEvents();
    ConnectCommandActions();
    InstallChordEditors(*this);
    InstallChordDialogs(*this);
    InstallStatisticAndNumbers(*this);
    InstallDocumentProperties(*this);
    InstallPieceMeasureProperties(*this);
    InstallFontList(*this);
    InstallMetronomeCommand(*this);
    InstallDrumHooks(*this);
    InstallValueDialogs(*this);
    InstallLockAndItems(*this);
    InstallSetupDialogs(*this);
    InstallModifyDialogs(*this);
    InstallToolCommands(*this);
    InstallPartPropertyDialogs(*this);
    InstallPaletteWiring(*this);
    ConnectToolBridge();
    // Beside the style bar, on its row.
    CreateTransportBars();
    ConnectViewCommands();
    ConnectNews();
    LoadReopenList();
    ConnectPrinting(start.AskImportOptions);
    if (start.RunPrintDialog) RunPrintDialog = start.RunPrintDialog;
    ConnectExportCommands();
    UpdateActions();
    ProcessCommandLine(start.Arguments);
    ApplyInterfaceStyle();
    // Last, as the documents of the command line are open: the help panel
    // and the bubble, whose topics follow them.
    ConnectHelpers();
}

TFProgramModule::~TFProgramModule() {
    if (MainTimer) MainTimer->stop();
    InstallVSTCatalogChanged(nullptr);
    qApp->removeEventFilter(this);
    // The metronome's beats go to the playback: they end first.
    delete FMetronome.data();
    if (FPlayback) FPlayback->StopPlayback(false);
    FDestroying = true;
    // The documents go before the playback they may hold.
    for (TFFileEditor* editor : std::vector<TFFileEditor*>(FEditors)) delete editor;
    FEditors.clear();
    FActiveEditor = nullptr;
    // The sound output outlives the form: it lets go of the form's audio device.
    if (FAudioHost && SoundOutput().Host() == FAudioHost.get()) SoundOutput().SetHost(nullptr);
}

void TFProgramModule::CreateActions() {
#define QV_MAKE_ACTION(name)                    \
    name = new QAction(this);                   \
    name->setObjectName(QStringLiteral(#name)); \
    FActions.push_back(name);
    QV_PROGRAM_ACTIONS(QV_MAKE_ACTION)
#undef QV_MAKE_ACTION
    // Captions of the commands the menus show; the desktop's shortcuts for
    // the File and Edit commands.
    const struct {
        QAction* Action;
        const char* Text;
        QKeySequence::StandardKey Key;
    } commands[] = {
        {ANew, "New", QKeySequence::New},          {AOpen, "Open...", QKeySequence::Open},
        {ANewLessons, "New lessons", QKeySequence::UnknownKey},
        {ASave, "Save", QKeySequence::Save},       {ASaveAs, "Save as...", QKeySequence::SaveAs},
        {AClose, "Close", QKeySequence::Close},    {ACloseAll, "Close all", QKeySequence::UnknownKey},
        {APrint, "Print...", QKeySequence::Print}, {APreview, "Print preview", QKeySequence::UnknownKey},
        {AExit, "Exit", QKeySequence::Quit},       {AUndo, "Undo", QKeySequence::Undo},
        {ARedo, "Redo", QKeySequence::Redo},       {ACut, "Cut", QKeySequence::Cut},
        {ACopy, "Copy", QKeySequence::Copy},       {APaste, "Paste", QKeySequence::Paste},
        {ADelete, "Delete", QKeySequence::UnknownKey}, {AZoomIn, "Zoom in", QKeySequence::UnknownKey},
        {AZoomOut, "Zoom out", QKeySequence::UnknownKey}, {APlay, "Play", QKeySequence::UnknownKey},
        {AStop, "Stop", QKeySequence::UnknownKey}, {APause, "Pause", QKeySequence::UnknownKey},
        {ARecord, "Record", QKeySequence::UnknownKey}, {AGotoBegin, "Go to beginning", QKeySequence::UnknownKey},
        {AGotoEnd, "Go to end", QKeySequence::UnknownKey},
    };
    for (const auto& command : commands) {
        command.Action->setText(QString::fromUtf8(command.Text));
        if (command.Key != QKeySequence::UnknownKey) {
            command.Action->setShortcuts(command.Key);
            command.Action->setShortcutContext(Qt::WindowShortcut);
            addAction(command.Action);
        }
    }
    // The keys the program's own key list gives, also where the desktop
    // has none for a command (a desktop without its own key scheme gives
    // Save as no key at all).
    const std::pair<QAction*, QKeyCombination> listed[] = {
        {ANew, Qt::CTRL | Qt::Key_N},   {AOpen, Qt::CTRL | Qt::Key_O},           {ASave, Qt::CTRL | Qt::Key_S},
        {ASaveAs, Qt::CTRL | Qt::SHIFT | Qt::Key_S},                            {APrint, Qt::CTRL | Qt::Key_P},
        {AExit, Qt::CTRL | Qt::Key_Q},  {AUndo, Qt::CTRL | Qt::Key_Z},           {ARedo, Qt::CTRL | Qt::SHIFT | Qt::Key_Z},
    };
    for (const auto& [action, key] : listed) {
        QList<QKeySequence> keys = action->shortcuts();
        if (keys.contains(QKeySequence(key))) continue;
        keys.prepend(QKeySequence(key));
        action->setShortcuts(keys);
    }
    // Print and Preview wait for their document (ConnectPrinting enables them).
    for (QAction* action : {APrint, APreview}) action->setEnabled(false);
    // Commands the program does not offer.
    for (QAction* action : {AFollowing, AExportHTML5, ACopyPicture, ASavePiece, ASavePart, ASetProtect,
                            AResetProtect, ANewComposition})
        action->setVisible(false);
    ASelectSymbolsVoice->setCheckable(true);
    ASelectSymbolsVoice->setChecked(true);
    AReverce->setCheckable(true);
    QObject::connect(AExit, &QAction::triggered, this, [this] { AExitExecute(); });
}

void TFProgramModule::CreateWindowParts() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MMProgramModule = new TECMenu(central);
    MMProgramModule->setObjectName("MMProgramModule");
    MMProgramModule->setFixedHeight(22);
    MTFile = new TECMenu(central);
    MTFile->setObjectName("MTFile");
    MTEdit = new TECMenu(central);
    MTEdit->setObjectName("MTEdit");
    for (TECMenu* toolBar : {MTFile, MTEdit}) {
        toolBar->setFixedHeight(26);
        toolBar->Item()->SetMenuStyle(TECMenuStyle::msToolbar);
        toolBar->Item()->SetButtonHeight(24);
        toolBar->Item()->SetButtonWidth(26);
    }
    PCFiles = new TECPageControl(central);
    PCFiles->setObjectName("PCFiles");
    PCFiles->PageSetting().SetOrientation(TECPageOrientation::poLeft);
    // A tab's hint is its document's path: two scores of one name are told apart.
    PCFiles->SetShowHint(true);
    PReopen = new QWidget(central);
    PReopen->setObjectName("PReopen");
    PReopen->hide();
    auto* bars = new QHBoxLayout;
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(2);
    bars->addWidget(MTFile);
    bars->addWidget(MTEdit);
    bars->addStretch(1);
    layout->addWidget(MMProgramModule);
    layout->addLayout(bars);
    layout->addWidget(PCFiles, 1);
    layout->addWidget(PReopen);
    setCentralWidget(central);
}

TECMenuItem* AddActionItem(TECMenuItem* parent, QAction* action) {
    TECMenuItem* item = parent->AddNew(action->text());
    item->setObjectName("MI" + action->objectName().mid(1));
    item->SetAction(action);
    return item;
}

void TFProgramModule::CreateMenus() {
    TECMenuItem* bar = MMProgramModule->Item();
    bar->BeginUpdate();
    // The underlined letters open the menus with Alt (the key preview); the
    // tools' Alt keys keep their letters (Alt+E, Alt+T and Alt+I belong to
    // tools the program does not offer).
    TECMenuItem* file = bar->AddNew("&File");
    file->setObjectName("MIFile");
    for (QAction* action : {ANew, ANewLessons, AOpen}) AddActionItem(file, action);
    // New lessons documents are not offered from the menu (the command
    // stays for the new-score dialog's caption and the tutorials).
    file->Find("MINewLessons")->SetVisible(false);
    MIReopen = file->AddNew("Reopen");
    MIReopen->setObjectName("MIReopen");
    for (QAction* action : {ASave, ASaveAs, AClose, ACloseAll}) AddActionItem(file, action);
    // The exports in a submenu of their own (the others join it later).
    TECMenuItem* exports = file->AddNew("Export");
    exports->setObjectName("MIExport");
    for (QAction* action : {AExportImage, AExportPDF}) AddActionItem(exports, action);
    for (QAction* action : {APrint, APreview, AExit}) AddActionItem(file, action);
    TECMenuItem* edit = bar->AddNew("Edi&t");
    edit->setObjectName("MIEdit");
    for (QAction* action : {AUndo, ARedo, ACut, ACopy, APaste, ADelete, ASelectNotes})
        AddActionItem(edit, action);
    MIDefaultPaste = edit->AddNew("Paste into the active voice");
    MIDefaultPaste->setObjectName("MIDefaultPaste");
    // The Document menu: the composition (or, for a lessons document, the
    // lesson) in a submenu, then part, staff, voice, measure, movement and
    // pages, each group after a separator; nil stands for a separator.
    TECMenuItem* document = bar->AddNew("Doc&ument");
    document->setObjectName("MIDocument");
    const auto addGroup = [](TECMenuItem* menu, std::initializer_list<QAction*> actions) {
        for (QAction* action : actions) {
            if (action) AddActionItem(menu, action);
            else menu->AddNew(QString())->SetKind(TECItemKind::ikSeparator);
        }
    };
    TECMenuItem* composition = document->AddNew("Composition");
    composition->setObjectName("MIPieceSeparator");
    addGroup(composition, {AAddPiece, ADeletePiece, APieceProperties});
    TECMenuItem* lesson = document->AddNew("Lesson");
    lesson->setObjectName("MILesson");
    addGroup(lesson, {AAddLesson, ADeleteLesson, ALessonProperties});
    lesson->SetVisible(false);
    addGroup(document, {nullptr, AAddPart, ADeletePart, APartProperties, nullptr, AAddStaff, ADeleteStaff,
                        AStaffProperties, AHideEmptyStaves, AShowEmptyStaves, nullptr, AAddVoice, ADeleteVoice,
                        AVoiceProperties, AVoiceTwoStaves, AVoiceOneStaff, nullptr, AAddMeasure, ADeleteMeasure,
                        AMeasureProperties, AMeasureUnion, nullptr, AAddMovement, ADeleteMovement,
                        AMovementProperties, nullptr, AAddPage, ADeletePage, nullptr, ACompositionProperties,
                        AStatistic});
    TECMenuItem* format = bar->AddNew("F&ormat");
    format->setObjectName("MIFormat"); // its submenus: CreateCommandMenus
    // The View menu: the zoom, the data styles and the display switches
    // (the whole-document, active-part and transpose commands are the
    // document's own buttons).
    TECMenuItem* view = bar->AddNew("V&iew");
    view->setObjectName("MIView");
    addGroup(view, {AZoomIn, AZoomOut, AActualScale, nullptr, ANormalState, AActiveVoice, AColorVoices, nullptr,
                    ANoteNames, AShowRules, ASpecialShow});
    MIWindow = bar->AddNew("&Windows");
    MIWindow->setObjectName("MIWindow");
    TECMenuItem* service = bar->AddNew("S&ervice");
    service->setObjectName("MIService");
    // Settings and Devices come first (settingscatalogue.cpp,
    // transportbars.cpp), then this separator and the languages.
    service->AddNew(QString())->SetKind(TECItemKind::ikSeparator);
    service->GetItem(0)->setObjectName("MIServiceSeparator");
    MIVST = service->AddNew("VST");
    MIVST->setObjectName("MIVST");
    MIVST->SetVisible(false);
    bar->EndUpdate();

    TECMenuItem* fileBar = MTFile->Item();
    fileBar->BeginUpdate();
    AddActionItem(fileBar, ANew);
    MITOpen = AddActionItem(fileBar, AOpen);
    MITOpen->setObjectName("MITOpen");
    AddActionItem(fileBar, ASave);
    fileBar->EndUpdate();
    TECMenuItem* editBar = MTEdit->Item();
    editBar->BeginUpdate();
    MITUndo = AddActionItem(editBar, AUndo);
    MITUndo->setObjectName("MITUndo");
    MITRedo = AddActionItem(editBar, ARedo);
    MITRedo->setObjectName("MITRedo");
    for (QAction* action : {ACut, ACopy, APaste}) AddActionItem(editBar, action);
    editBar->EndUpdate();
    // Open, Undo and Redo have their lists beside them.
    for (TECMenuItem* item : {MITOpen, MITUndo, MITRedo}) item->SetKind(TECItemKind::ikDropDown);
    for (TECMenu* toolBar : {MTFile, MTEdit}) SetToolBarPictures(*toolBar);
    SizeToolBars();
    CreateCommandMenus();
}

void TFProgramModule::SizeToolBars() {
    // Each bar as wide as its buttons: an item's own size when it has one,
    // else the bar's button width (and a drop-down's arrow); hidden items
    // take no room.
    for (TECMenu* toolBar : {MTFile, MTEdit, MTTools, MTProgram, MTEditors}) {
        if (!toolBar) continue;
        int width = 0;
        for (int i = 0; i < toolBar->Item()->GetCount(); ++i) {
            const TECMenuItem* item = toolBar->Item()->GetItem(i);
            if (!item->Visible()) continue;
            // A drop-down button has its arrow beside it.
            const int arrow = item->Kind() == TECItemKind::ikDropDown ? 12 : 0;
            width += item->Height() > 0 ? item->Height() : toolBar->Item()->ButtonWidth() + arrow;
        }
        toolBar->setFixedWidth(width);
    }
    SetBandMinimumWidths();
}

void TFProgramModule::CreateProgramObjects() {
    FPlayback = std::make_unique<TQVPlaybackModule>();
    SyncPlaybackSettings();
    FSettings.Hooks.UpdateActions = [this] { UpdateActions(); };
    FPlayback->ActiveDocument = [this]() -> TQVDocumentPlayback* {
        return FActiveEditor ? FActiveEditor->Playback : nullptr;
    };
    FPlayback->Hooks.MessageBox = [this](const std::string& caption, const std::string& text) {
        ShowMessage(caption, text, 0, mbOk);
    };
    FPlayback->Hooks.UpdateActions = [this] { UpdateActions(); };
    FPlayback->Hooks.GetHotKey = [this](const std::string& name) { return int(FSettings.HotKeys().GetHotKey(name)); };
    const auto guarded = [this](void (TQVPlaybackModule::*run)()) {
        return [this, run] {
            try {
                (FPlayback.get()->*run)();
            } catch (const std::exception& error) {
                ShowMessage(LanguageString("FProgramModule", 13), error.what(), 0, mbOk);
            }
        };
    };
    LoadCatalogs();
    // The sound output: the desktop's audio through RtAudio (the null output
    // when QV_AUDIO_OUTPUT=null asks for it), the device of Music\SoundOutput.
    try {
        FAudioHost = MakeProgramAudioHost();
        SoundOutput().SetHost(FAudioHost.get());
        SoundOutput().SetDevice(FSettings.Values().SoundOutput);
    } catch (...) {
        // No sound device: the program runs without the sound output.
    }
    // Message boxes of the dialogs and plug-in windows are the program's.
    DialogServices().Ask = [](QWidget*, const std::string& caption, const std::string& text) {
        return ShowMessageBlock(caption, text, 1, nullptr, nullptr, mbYes | mbNo) == mrYes;
    };
    DialogServices().Warn = [](QWidget*, const std::string& caption, const std::string& text) {
        ShowMessageBlock(caption, text, 0, nullptr, nullptr, mbOk);
    };
    DialogServices().ApplyFormSkin = [](QWidget* form, int kind) { ApplyFormSkin(form, kind); };
    InstallVSTFormMessageBox([](const std::string& caption, const std::string& text, int icon, int buttons) {
        return ShowMessageBlock(caption, text, static_cast<uint8_t>(icon), nullptr, nullptr,
                                static_cast<uint16_t>(buttons));
    });
    QObject::connect(APlay, &QAction::triggered, this, guarded(&TQVPlaybackModule::APlayExecute));
    QObject::connect(APlayChord, &QAction::triggered, this, guarded(&TQVPlaybackModule::APlayChordExecute));
    QObject::connect(AStop, &QAction::triggered, this, guarded(&TQVPlaybackModule::AStopExecute));
    QObject::connect(APause, &QAction::triggered, this, guarded(&TQVPlaybackModule::APauseExecute));
    QObject::connect(ARecord, &QAction::triggered, this, guarded(&TQVPlaybackModule::ARecordExecute));
    QObject::connect(AGotoBegin, &QAction::triggered, this, guarded(&TQVPlaybackModule::AGotoBeginExecute));
    QObject::connect(AGotoEnd, &QAction::triggered, this, guarded(&TQVPlaybackModule::AGotoEndExecute));
}

std::string TFProgramModule::UserTemplates() const {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString() + "/Templates";
}

void TFProgramModule::LoadCatalogs() {
    const std::string user = UserTemplates();
    const std::string program = ProgramTemplates();
    const std::string userFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
    const TQVSettingsValues& values = FSettings.Values();
    // Each load is guarded: a missing or damaged file leaves its catalog
    // empty and start-up goes on.
    const auto guarded = [](const std::function<void()>& load) {
        try {
            load();
        } catch (...) {
        }
    };
    FTransports = std::make_unique<TQVTransports>();
    FInstruments = std::make_unique<TQVInstruments>();
    FTones = std::make_unique<TQVTones>();
    FFonts = std::make_unique<TQVFonts>();
    FStyle = std::make_unique<TQVStyle>();
    if (!values.TransportFile.empty()) FTransports->Name = values.TransportFile;
    if (!values.InstrumentFile.empty()) FInstruments->Name = values.InstrumentFile;
    if (!values.ToneFile.empty()) FTones->Name = values.ToneFile;
    // The setup dialogs' catalogs keep their reader's message for the user.
    const auto reported = [this](const std::function<void()>& load) {
        try {
            load();
        } catch (const std::exception& error) {
            FCatalogErrors.push_back(error.what());
        } catch (...) {
        }
    };
    reported([&] { FTransports->Load(user, program); });
    reported([&] { FInstruments->Load(user, program); });
    guarded([&] { FTones->Load(user, program); });
    guarded([&] { VSTCatalog().Load(userFolder, FProgramFolder); });
    guarded([&] { BuildVSTMenu(); });
    InstallVSTCatalogChanged([this] { BuildVSTMenu(); });
    guarded([&] { FFonts->Load(userFolder, FProgramFolder); });
    guarded([&] { FPlayback->LoadDevices(user, program); });
    guarded([&] { FPlayback->BindPlugIns(); });
    // The style loads guarded as well: a damaged template leaves the
    // style's defaults (it used to stop the start).
    if (!values.Style.empty()) FStyle->Name = values.Style;
    guarded([&] { FStyle->LoadFromTemplate(user, program); });
}

void TFProgramModule::SyncPlaybackSettings() {
    const TQVSettingsValues& v = FSettings.Values();
    TQVPlaybackSettings& p = FPlayback->Settings;
    p.ShowPianoNote = v.ShowPianoNote;
    p.ShowPlayback = v.ShowPlayback;
    p.ColorPlayback = static_cast<uint32_t>(v.ColorPlayback);
    p.PlayDuration = static_cast<uint16_t>(v.PlayDuration);
    p.PlayDrag = v.PlayDrag;
    p.FirstNote = static_cast<uint8_t>(v.FirstNote);
    p.OtherNote = static_cast<uint8_t>(v.OtherNote);
    p.FirstVelocity = static_cast<uint8_t>(v.FirstVelocity);
    p.OtherVelocity = static_cast<uint8_t>(v.OtherVelocity);
    p.FirstChannel = static_cast<uint8_t>(v.FirstChannel);
    p.OtherChannel = static_cast<uint8_t>(v.OtherChannel);
    p.FirstTembr = static_cast<uint8_t>(v.FirstTembr);
    p.OtherTembr = static_cast<uint8_t>(v.OtherTembr);
    p.PlayMetronome = v.PlayMetronome;
    p.MetronomeSize = v.MetronomeSize;
    p.Volume = v.Volume;
    p.SoundInput = v.SoundInput;
    p.SoundOutput = v.SoundOutput;
    p.ASIODriver = v.ASIODriver;
    p.Reverce = v.Reverce;
    if (!v.Devices.empty()) p.DevicesName = v.Devices;
    if (!v.PlayDevices.empty()) p.PlayDevicesName = v.PlayDevices;
}

void TFProgramModule::StartLanguage(const QStringList& desktopLanguages) {
    TECLanguage* language = LanguageInstance();
    if (!language) {
        FLanguage = std::make_unique<TECLanguage>(nullptr, FProgramFolder + "Quavertone7");
        language = FLanguage.get();
    }
    // The main form's own record of the language file: the captions of its
    // commands and menus, taken at every switch of the language.
    if (!FormLanguageOf(this)) CreateFormLanguage(this, "FProgramModule");
    try {
        FLanguageSwitch = std::make_unique<TQVLanguageSwitch>(*language, this, FProgramFolder);
        FLanguageSwitch->OnStoreLanguage = [this](const std::string& code) {
            FStore.WriteRegString("Tools", "Language", code);
        };
        FSettings.Hooks.SetProgramLanguage = [this](const std::string& code) {
            FLanguageSwitch->SetProgramLanguage(code);
        };
        TECMenuItem* service = MMProgramModule->Item()->Find("MIService");
        for (QAction* action : FLanguageSwitch->Actions()) {
            TECMenuItem* item = service->AddNew(action->text());
            item->setObjectName("MI" + action->objectName().mid(1));
            item->SetKind(TECItemKind::ikCheckBox);
            item->SetAction(action);
            // The current language is checked and underlined.
            QObject::connect(action, &QAction::changed, item, [item, action] {
                TQVFont font = item->Font();
                if (font.Underline == action->isChecked()) return;
                font.Underline = action->isChecked();
                item->SetFont(font);
            });
        }
        // Only the languages whose file is there are in the menu; a file
        // put in while the program runs shows its language at the next look.
        ShowOfferedLanguages();
        service->OnMenuShow = [this, previous = service->OnMenuShow](TECMenuItem* sender) {
            if (previous) previous(sender);
            ShowOfferedLanguages();
        };
        const std::string stored = FStore.ReadRegString("Tools", "Language", "");
        FLanguageSwitch->Start(StartInterfaceLanguage(stored, desktopLanguages));
    } catch (...) {
        // The language stays as the language component has it.
    }
}

void TFProgramModule::ShowOfferedLanguages() {
    TECMenuItem* service = MMProgramModule ? MMProgramModule->Item()->Find("MIService") : nullptr;
    if (!service || !FLanguageSwitch) return;
    for (const TQVInterfaceLanguage& language : InterfaceLanguages)
        if (TECMenuItem* item = service->Find("MI" + QString::fromLatin1(language.Action).mid(1)))
            item->SetVisible(FLanguageSwitch->Offered(language.Code));
}

// Window placement ---------------------------------------------------------------

namespace {

Qt::WindowStates StateFromName(const std::string& name) {
    if (name == "wsMinimized") return Qt::WindowMinimized;
    if (name == "wsNormal") return Qt::WindowNoState;
    return Qt::WindowMaximized;
}

// The comma-separated integer at `index`, or `fallback`.
int BoundsValue(const std::vector<std::string>& parts, size_t index, int fallback) {
    if (index >= parts.size()) return fallback;
    bool ok = false;
    const int value = QString::fromStdString(parts[index]).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

void TFProgramModule::ReadPlacement() {
    const std::string stateName = FStore.ReadRegString("FProgramModule", "WindowState", "wsMaximized");
    const Qt::WindowStates state = StateFromName(stateName);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    QRect bounds(area.left() + 40, area.top() + 40, std::min(1000, area.width()), std::min(700, area.height()));
    if (state != Qt::WindowMaximized) {
        const std::string text = FStore.ReadRegString("FProgramModule", "Bounds", "");
        if (!text.empty()) {
            std::vector<std::string> parts;
            std::stringstream stream(text);
            for (std::string part; std::getline(stream, part, ',');) parts.push_back(part);
            int left = BoundsValue(parts, 0, bounds.left());
            int top = BoundsValue(parts, 1, bounds.top());
            const int width = std::max(100, BoundsValue(parts, 2, bounds.width()));
            const int height = std::max(100, BoundsValue(parts, 3, bounds.height()));
            if (left < -width) left = 0;
            if (top < -height) top = 0;
            bounds = QRect(left, top, width, height);
        }
        // Clamped to the screen's available area: at least 20 pixels of the
        // window stay on it.
        const int left = std::clamp(bounds.left(), area.left() - 20, area.right() + 1 - 20);
        const int top = std::clamp(bounds.top(), area.top(), area.bottom() + 1 - 20);
        bounds.moveTo(left, top);
    }
    setGeometry(bounds);
    setWindowState(state);
}

// Host operations ------------------------------------------------------------------

QAction* TFProgramModule::FindAction(const std::string& name) {
    const QString wanted = QString::fromStdString(name);
    for (QAction* action : FActions)
        if (action->objectName() == wanted) return action;
    if (FLanguageSwitch)
        for (QAction* action : FLanguageSwitch->Actions())
            if (action->objectName() == wanted) return action;
    return nullptr;
}

std::string TFProgramModule::GetInstrumentName(int program) {
    if (FPlayback) {
        std::string name = FPlayback->GetInstrumentName(program);
        if (!name.empty()) return name;
    }
    return program >= 0 && program <= 127 ? GeneralMidiName(program) : std::string();
}

uint32_t TFProgramModule::TickCount() {
    if (Clock) return Clock();
    return TQVDocumentHost::TickCount();
}

void TFProgramModule::RequestClose(TFFileEditor& editor) { CloseRequest = &editor; }

std::vector<TQVScore*> TFProgramModule::Scores() {
    std::vector<TQVScore*> scores;
    for (TFFileEditor* editor : FEditors)
        if (editor->QVScore) scores.push_back(editor->QVScore.get());
    return scores;
}

std::vector<TQVWindow*> TFProgramModule::Windows() {
    std::vector<TQVWindow*> windows;
    for (TFFileEditor* editor : FEditors)
        if (editor->QVWindow) windows.push_back(editor->QVWindow);
    return windows;
}

TQVScore* TFProgramModule::ActiveScore() { return FActiveEditor ? FActiveEditor->QVScore.get() : nullptr; }
TQVWindow* TFProgramModule::ActiveWindow() { return FActiveEditor ? FActiveEditor->QVWindow : nullptr; }
int TFProgramModule::OutputDeviceCount() { return FPlayback ? FPlayback->PlayDevices().GetCount() : 0; }
void TFProgramModule::SelectOutputDevice(int index) {
    if (FPlayback) FPlayback->SetOutputDevice(index);
}

void TFProgramModule::AExitExecute() { close(); }

void TFProgramModule::ReportTickFailure(const std::string& text) { ReportFailure("the main timer's work", text); }

void TFProgramModule::ReportCurrentFailure(const std::string& where) {
    try {
        throw;
    } catch (const std::exception& error) {
        ReportFailure(where, error.what());
    } catch (...) {
        ReportFailure(where, "unknown error");
    }
}

void TFProgramModule::ReportFailure(const std::string& where, const std::string& text) {
    qWarning("Quavertone7: %s failed: %s", where.c_str(), text.c_str());
    if (std::find(FTickFailuresShown.begin(), FTickFailuresShown.end(), text) != FTickFailuresShown.end()) return;
    FTickFailuresShown.push_back(text);
    // Shown afterwards: a message box of its own does not run inside the
    // tick or the key event.
    QTimer::singleShot(0, this, [this, text] { ShowMessage(LanguageString("FProgramModule", 13), text, 0, mbOk); });
}

void TFProgramModule::BuildVSTMenu() {
    if (!MIVST) return;
    // The menu is kept filled but stays hidden: the program does not offer
    // plug-in instruments from the menu bar.
    RebuildVSTMenu(*MIVST, VSTCatalog());
}

} // namespace qv
