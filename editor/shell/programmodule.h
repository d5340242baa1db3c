// The main form: the program's one top-level window. It owns the document
// tabs (PCFiles), the menu bar and the File and Edit tool bars, the actions,
// the program settings and the playback, and it is the host of every
// document form.
#pragma once

#include "controls/settings/programsettings.h"
#include "controls/settings/settingsstore.h"
#include "editor/document/documenthost.h"
#include "editor/shell/programactions.h"
#include "editor/shell/shelldialogs.h"

#include <QAction>
#include <QMainWindow>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTimer;
class QVBoxLayout;
class QKeyEvent;
class QDialog;

namespace qv {

class TECLanguage;
class TQVAudioHost;
class TQVFonts;
class TQVStyle;
class TQVTones;
class TQVTransports;
class TQVLanguageSwitch;
class TQVPlaybackModule;
class TECMenu;
class TECPopupMenu;
class TECMenuItem;
class TECPageControl;
class TECTabSheet;
class TFFileEditor;

// What the main form is made with: the settings file, the program folder
// (language files, templates, catalogs) and the command line's arguments
// (without the program's name).
struct TQVShellStart {
    std::string SettingsFile;
    std::string ProgramFolder;
    std::vector<std::string> Arguments;
};

class TFProgramModule : public QMainWindow, public TQVDocumentHost, public TQVSettingsTargets {
public:
    explicit TFProgramModule(const TQVShellStart& start, QWidget* parent = nullptr);
    ~TFProgramModule() override;
    TFProgramModule(const TFProgramModule&) = delete;
    TFProgramModule& operator=(const TFProgramModule&) = delete;

    // --- the window's parts ---------------------------------------------------
    TECMenu* MMProgramModule = nullptr;      // the menu bar
    TECMenu* MTFile = nullptr;               // the File tool bar
    TECMenu* MTEdit = nullptr;               // the Edit tool bar
    TECPageControl* PCFiles = nullptr;       // the document tabs (on the right edge)
    QWidget* PReopen = nullptr;              // the reopen thumbnails' panel
    // Menu items other code reaches by name.
    TECMenuItem* MITOpen = nullptr;          // File bar: Open, with the reopen list
    TECMenuItem* MITUndo = nullptr;          // Edit bar: Undo, with its history list
    TECMenuItem* MITRedo = nullptr;          // Edit bar: Redo, with its history list
    TECMenuItem* MIDefaultPaste = nullptr;
    TECMenuItem* MIReopen = nullptr;
    TECMenuItem* MIVST = nullptr;
    TECMenuItem* MIWindow = nullptr;

    // --- actions ----------------------------------------------------------------
#define QV_DECLARE_ACTION(name) QAction* name = nullptr;
    QV_PROGRAM_ACTIONS(QV_DECLARE_ACTION)
#undef QV_DECLARE_ACTION
    // Every action above, in declaration order.
    const std::vector<QAction*>& Actions() const { return FActions; }

    // --- settings -----------------------------------------------------------------
    TQVSettingsStore& Store() { return FStore; }
    TQVProgramSettings& Settings() { return FSettings; }
    const std::string& ProgramFolder() const { return FProgramFolder; }

    // --- TQVDocumentHost ----------------------------------------------------------
    TQVProgramSettings* ProgramSettings() override { return &FSettings; }
    TQVPlaybackModule* PlaybackModule() override { return FPlayback.get(); }
    TQVInstruments* Instruments() override { return FInstruments.get(); }
    uint32_t TickCount() override;
    void RequestClose(TFFileEditor& editor) override;
    TQVSettingsStore* SettingsStore() override { return &FStore; }
    QAction* FindAction(const std::string& name) override;
    QWidget* DialogParent() override { return this; }

    // --- TQVSettingsTargets ---------------------------------------------------------
    std::vector<TQVScore*> Scores() override;
    std::vector<TQVWindow*> Windows() override;
    TQVScore* ActiveScore() override;
    TQVWindow* ActiveWindow() override;
    int OutputDeviceCount() override;
    void SelectOutputDevice(int index) override;

    // ==================================================================================
    // Documents: active document, opening, saving, closing, reopen list (documents.cpp, opening.cpp, savingclosing.cpp, reopen.cpp)
    // ==================================================================================

    // The open documents in tab order.
    std::vector<TFFileEditor*> FEditors;
    // The document of the active tab when the tabs last changed; nil without one.
    TFFileEditor* FActiveEditor = nullptr;
    // Set while the main form is being destroyed: UpdateActions does nothing.
    bool FDestroying = false;
    // Set while a tab change runs (and while the tool panels are made).
    bool FToolsLoading = false;

    // Binds the document commands' actions and PCFiles' events to their
    // handlers and reads the reopen list (once; the first UpdateActions of
    // the main form's creation calls it).
    void ConnectDocumentEvents();
    bool FDocumentEventsConnected = false;
    // The document of the active tab; when tabs exist but none is active,
    // the first becomes active. Nil without documents.
    TFFileEditor* ActiveEditor();
    // The tab sheet showing a document; nil when it has none.
    TECTabSheet* SheetOf(const TFFileEditor* editor) const;
    // The Windows menu entry of a document; nil when it has none.
    TECMenuItem* WindowItemOf(const TFFileEditor* editor) const;
    // The tab caption of a document: its file name without folder and last
    // extension, " *" when modified.
    static std::string TabCaption(const TFFileEditor& editor);
    // Enables the commands, shows the tabs or the reopen panel and sets the
    // active tab's caption.
    void UpdateActions() override;
    void DocumentRenamed(TFFileEditor& editor) override;
    // The tab events of PCFiles.
    void PCFilesPageChanging(TECTabSheet* sheet, bool& allowChange);
    void PCFilesPageChange();
    void PCFilesTabCountChanged();
    void PCFilesMouseDown(Qt::MouseButton button, const QPoint& position);
    // The menus set their entries when they open.
    void MIFileMenuShow();
    void MIEditMenuShow();
    void MICompositionMenuShow();
    void WindowMenuItemClick(TECMenuItem* sender);
    // The tab row's context menu (a QMenu): Close, Save, Save as, Print,
    // Preview.
    QWidget* CMFiles = nullptr;
    // Hooks of what later parts of the shell build (empty: nothing happens).
    std::function<void()> RefreshActiveToolHook;
    std::function<void()> PositionHideShowButtonsHook;
    std::function<void()> UpdateHelperTopicsHook;

    // Opens a file into a new tab, or activates (Ask false) or reloads after
    // asking (Ask true) the document that already shows it; true when a
    // document shows the file afterwards. A missing file, a file that cannot
    // be read: a message, false.
    bool OpenDocument(const std::string& fileName, bool ask);
    bool OpenDocument(const std::string& fileName) override { return OpenDocument(fileName, false); }
    // The Open command: the files chosen in the open dialog, in its order.
    void AOpenExecute();
    // New: the new-document wizard is not there, so a default document.
    void ANewExecute();
    void NewDocument(bool lessons);
    // A new 4/4 document of one part, staff and voice, named "Untitled.sfd".
    TFFileEditor* NewDefaultDocument();
    // Shows a document form made elsewhere in a tab of its own (or
    // activates its tab).
    void AttachEditor(TFFileEditor* editor);
    // Load: reads a chosen file into the active document's score.
    void ALoadExecute();
    // Gives the document's score the program's drum map.
    void ApplyDrumMap(TFFileEditor& editor);
    // The open dialog: the chosen files (empty for Cancel), starting in
    // `folder` with `fileName` proposed. Unset: Qt's file dialog.
    std::function<std::vector<std::string>(const std::string& folder, const std::string& fileName,
                                           bool multiple)> ChooseOpenFiles;

    void ASaveExecute();
    void ASaveAsExecute();
    void ASavePieceExecute();
    void ASavePartExecute();
    // Closes the active document after its question; nothing without one.
    void ACloseExecute();
    // Closes every document that agrees, from the last tab to the first.
    void ACloseAllExecute();
    // Closes that document after its question (not put on the reopen list);
    // true when it was closed.
    bool CloseEditor(TFFileEditor* editor);
    // Puts a document into a new tab at the end and activates it, with its
    // Windows menu entry.
    void AddDocumentTab(TFFileEditor* editor, const std::string& caption);
    // Paths name the same file: equal, or equal as canonical paths.
    static bool SameFile(const std::string& a, const std::string& b);
    // The open dialog (ChooseOpenFiles when set).
    std::vector<std::string> AskOpenFiles(const std::string& folder, const std::string& fileName, bool multiple);
    // Stops the program's playback (nothing without a playback module).
    void StopPlayback();
    // The document takes its active window and the window the focus.
    void FocusDocument(TFFileEditor& editor);
    // A name the next document made by New takes (cleared by New).
    std::string FNextDocumentName;
    // Removes a document's tab and Windows menu entry and frees the form.
    void FreeDocument(TFFileEditor* editor);

    // The reopen list, newest first: a file name and the day it was put on
    // the list (a Julian day number). MIReopen's entries and MITOpen's
    // drop-down mirror it (caption the file name, Data the day).
    struct TQVReopenEntry {
        std::string FileName;
        int64_t Day = 0;
    };
    std::vector<TQVReopenEntry> FReopenList;
    // Rebuilds MIReopen and MITOpen's drop-down from the list.
    void MirrorReopenMenus();
    void LoadReopenList();
    void SaveReopenList();
    void AddToReopenList(const std::string& fileName);
    void RemoveFromReopenList(const std::string& fileName);
    void BuildReopenThumbnails();
    void FreeReopenThumbnails();
    void ReopenItemClick(TECMenuItem* sender);
    // The most entries the Reopen menu holds.
    int ReopenLimit() const;
    // The reopen panel's thumbnails, first first: a score of the listed file
    // (nothing loaded when it cannot be read) shown by a preview window on
    // PReopen. Laying them out is the reopen panel's.
    struct TQVReopenThumbnail {
        std::string FileName;
        std::shared_ptr<TQVScore> Score;
        QPointer<QWidget> Window;
        TQVReopenThumbnail() = default;
        TQVReopenThumbnail(TQVReopenThumbnail&&) = default;
        TQVReopenThumbnail& operator=(TQVReopenThumbnail&&) = default;
        // The window leaves its score before the score goes.
        ~TQVReopenThumbnail() { delete Window.data(); }
    };
    std::vector<TQVReopenThumbnail> FReopenThumbnails;
    // Lays out the reopen panel (PReopenResize); empty: nothing happens.
    std::function<void()> ReopenResizeHook;
    // Today as a day number (tests set a clock).
    std::function<int64_t()> TodayHook;
    int64_t Today() const;

    // (end of the documents section)

    // --- start-up and shut-down -------------------------------------------------------
    // Runs the command line's arguments: opens the files (those the open
    // routine reads, existing regular files), then plays ("/a"); "/p" has
    // no printing yet and only takes "/a"'s place.
    void ProcessCommandLine(const std::vector<std::string>& arguments);
    // A file name handed over by a later start (kind 1): the window comes to
    // the front in its normal state and opens the file when it is one the
    // command line would open.
    void ReceiveHandOver(int kind, const std::string& argument);
    // The first dropped file of a text/uri-list (local files only) is opened.
    void DropFiles(const QList<QUrl>& urls);
    // The Exit action: closes the window (the close query and shut-down run).
    void AExitExecute();
    // Places the window from FProgramModule\WindowState and \Bounds,
    // clamped to the screen's available area.
    void ReadPlacement();
    // The close query: asks about every modified document, last tab first;
    // false when the user cancelled or a save failed.
    bool FormCloseQuery();
    // Writes Bounds, WindowState and Tools\Language.
    void FormClose();
    // The catalogs, read at start (each left empty when its file is
    // missing or damaged).
    TQVTransports& Transports() { return *FTransports; }
    TQVTones& Tones() { return *FTones; }
    TQVFonts& MusicFonts() { return *FFonts; }
    TQVStyle& Style() { return *FStyle; }
    // The user's and the program's templates folders.
    std::string UserTemplates() const;
    std::string ProgramTemplates() const { return FProgramFolder + "Templates"; }
    // The language commands of the Service menu.
    TQVLanguageSwitch* LanguageSwitch() const { return FLanguageSwitch.get(); }

    // --- main timer and keys ---------------------------------------------------------
    // One tick of the main timer (every 20 ms): a pending close, the score
    // windows' ticks, autosave, the splash window.
    void TMainTimer();
    QTimer* MainTimer = nullptr;
    // The key preview: true when the key was used (it goes no further).
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // The tick count the timer and autosave read (tests set it); 0: the
    // steady clock's.
    std::function<uint32_t()> Clock;
    // Keys that get past the shortcuts go to the active palette's handler
    // (the palettes are not built yet: a hook).
    std::function<void(int key, Qt::KeyboardModifiers modifiers)> PaletteKeyDown;
    // The splash window shown while the form was made; closed by the timer.
    QWidget* SplashWindow = nullptr;
    uint32_t SplashTick = 0;
    uint32_t LastAutosaveCheck = 0;
    // The close request of a document's own close button, run on the next tick.
    TFFileEditor* CloseRequest = nullptr;
    // The time the form was made (the steady clock, for the start report).
    std::chrono::steady_clock::time_point StartTime;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateActions();
    void CreateWindowParts();
    void CreateMenus();
    void SizeToolBars();
    void CreateProgramObjects();
    void LoadCatalogs();
    // The playback's copy of the settings it reads follows the held values.
    void SyncPlaybackSettings();
    void StartLanguage();
    void Autosave(uint32_t now);
    // The key preview watches every widget of this window.
    void InstallKeyPreview();

    TQVSettingsStore FStore;
    TQVProgramSettings FSettings;
    std::string FProgramFolder;
    std::vector<QAction*> FActions;
    std::unique_ptr<TECLanguage> FLanguage;
    std::unique_ptr<TQVLanguageSwitch> FLanguageSwitch;
    std::unique_ptr<TQVPlaybackModule> FPlayback;
    std::unique_ptr<TQVTransports> FTransports;
    std::unique_ptr<TQVInstruments> FInstruments;
    std::unique_ptr<TQVTones> FTones;
    std::unique_ptr<TQVFonts> FFonts;
    std::unique_ptr<TQVStyle> FStyle;
    std::unique_ptr<TQVAudioHost> FAudioHost;
    bool FClosing = false;

public:
    // ==================================================================================
    // Score commands, protection, lessons, undo and redo (scorecommands.cpp, protection.cpp, undoredo.cpp)
    // ==================================================================================

    // The dialogs of the commands below; an empty factory disables its command.
    TQVShellDialogs Dialogs;
    // The Modify palette shows the break and alignment state again (the
    // palette's own, once it exists; nil: nothing to update).
    std::function<void()> UpdateModifyButtons;

    // Binds the score commands, protection, lessons, undo and redo to their
    // actions and tool bar items (once; later calls do nothing).
    void ConnectCommandActions();
    // Commands that need a dialog are on exactly when the program has that
    // dialog; the end of UpdateActions.
    void DisableMissingDialogCommands();
    // Runs the score command of an action as its menu entry does (guard,
    // active document, its operation); false for an action that is no score
    // command.
    bool RunScoreCommand(QAction* action);

    // Protection (protection.cpp). True when the active document is
    // protected, after the protection message when ShowMessage.
    bool IsDocumentProtected(bool showMessage);
    // The document form asks about itself (no message).
    bool IsDocumentProtected(TFFileEditor& editor) override;
    void ASetProtectExecute();
    void AResetProtectExecute();
    void AAddLessonExecute();
    void ADeleteLessonExecute();
    void ALessonPropertiesExecute();
    // The main form's numbered text (its English text without a language).
    std::string MainText(int number) const;

    // Score commands the key handler and the tool bar run directly
    // (scorecommands.cpp).
    void AHorzAlignExecute();
    void AVertAlignExecute();
    void AHideExecute();
    // Ctrl+B (Mode 1) and Ctrl+J (Mode 0): the beam link of the notes.
    void ToggleNoteMarks(int mode);
    // Ctrl+T: the selected notes spelt the other way.
    void EnharmonicFlip();
    // The "D" entry of the Edit bar: pasting with the default settings.
    void SetDefaultPaste(bool value);
    // The hidden "Union pieces" and "New style" entries.
    void MIUnionPiecesClick();
    void MINewStyleClick();

    // Undo and redo (undoredo.cpp).
    void AUndoExecute();
    void ARedoExecute();
    void MITUndoDropDownClick();
    void MITRedoDropDownClick();
    void UndoListClick(TECPopupMenu* menu, int index);
    void RedoListClick(TECPopupMenu* menu, int index);
    void UndoListMessage(TECPopupMenu* menu, QString& text);
    // A new piece (lesson) from the new-piece dialog in one update batch of
    // the score; the document form then takes its active window, also after
    // an error.
    void AddPieceFromDialog(TFFileEditor& editor, const std::string& caption, bool lesson);
    // The history list open now (nil when none is).
    QPointer<TECPopupMenu> FHistoryList;

private:
    bool FCommandsConnected = false;
    // The undo (redo) names of the active document, newest first.
    std::vector<std::string> HistoryNames(bool undo) const;
    void ShowHistoryList(bool undo);
    void RunHistory(bool undo, int count);

public:

    // (end of the commands section)

    // ==================================================================================
    // Settings dialog, settings catalogue, first start (settingsdialog.cpp, settingscatalogue.cpp, firststart.cpp)
    // ==================================================================================

    // The Settings command: stops playback and recording, closes the play
    // device and the MIDI input, shows the settings dialog.
    void ASettingsExecute();
    QAction* ASettings = nullptr;
    // After the settings dialog's OK: what keeps a copy of the settings
    // (playback, the main timer) takes them again.
    void SettingsApplied();
    // Wires the settings' effects on the program (once, at creation).
    void ConnectSettingsHooks();
    // Runs the settings dialog (tests replace it); nil: exec.
    std::function<int(QDialog& dialog)> ExecSettingsDialog;
    // Hooks of the tool panels and help, built elsewhere (nil: nothing).
    std::function<void()> FillOutputDevicesHook;        // the playback panel's output list
    std::function<void(int mode)> SetNotesInputModeHook; // 0 quick, 1 multiple
    std::function<void(const std::string& topic)> ShowHelpTopicHook;
    std::function<void()> ReleaseMidiInputButtonHook;    // the notes palette's MIDI-input button
};

} // namespace qv
