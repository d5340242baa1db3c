// The main form: the program's one top-level window. It owns the document
// tabs (PCFiles), the menu bar and the File and Edit tool bars, the actions,
// the program settings and the playback, and it is the host of every
// document form.
#pragma once

#include "controls/settings/programsettings.h"
#include "controls/settings/settingsstore.h"
#include "editor/document/documenthost.h"
#include "editor/shell/pluginprogram.h"
#include "editor/shell/programactions.h"
#include "editor/shell/shelldialogs.h"
#include "editor/shell/weblinks.h"

#include <QAbstractButton>
#include <QAction>
#include <QDate>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QProcess;
class QTimer;
class QVBoxLayout;
class QKeyEvent;
class QPrintDialog;
class QPrinter;
class QToolBar;
class QDialog;
class QSplitter;
class QLineEdit;
class QMenu;

namespace qv {

class TECLanguage;
class TQVAudioHost;
class TQVFonts;
class TQVStyle;
class TQVTones;
class TFNotes;
class TQVTransports;
class TQVLanguageSwitch;
class TQVPlaybackModule;
class TECFormDesigner;
class TFFontList;
class TECMenu;
class TECImageTrack;
class TECContextMenu;
class TECPopupMenu;
class TECMenuItem;
class TECPageControl;
class TECTabSheet;
class TFFileEditor;
class TFPreviewModule;
class TECHideShow;
class TECXMLHelp;
class TFHelperModule;
class TTicherThread;
class TQVTutorialPointer;
class TECImageList;
class TQVToolPanel;
class TQVItem;
class TQVSecretStore;
class TQVWindow;
class TQVStyleAccess;
class TQVStyleBar;
class TQVToolDialogs;
class TQVPaletteAccess;
struct TQVPresentation;
class TFHelpViewer;
class TFAboutModule;
struct TQVToolWindowArea;

// What the main form is made with: the settings file, the program folder
// (language files, templates, catalogs) and the command line's arguments
// (without the program's name).
struct TQVShellStart {
    std::string SettingsFile;
    std::string ProgramFolder;
    std::vector<std::string> Arguments;
    // MIDI files are opened after the import options dialog (the program's
    // entry); without it with the options stored last.
    bool AskImportOptions = false;
    // Answers the print dialog in place of the user (tests); empty: the
    // dialog is shown.
    std::function<int(QPrintDialog& dialog)> RunPrintDialog;
    // The desktop's interface languages ("de-DE" ...) in place of the
    // system's (tests); unset: the system's.
    std::optional<QStringList> DesktopLanguages;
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
    // The program's name on the output device (the General MIDI name on a port).
    std::string GetInstrumentName(int program) override;
    uint32_t TickCount() override;
    void RequestClose(TFFileEditor& editor) override;
    TQVSettingsStore* SettingsStore() override { return &FStore; }
    QAction* FindAction(const std::string& name) override;
    QWidget* DialogParent() override { return this; }
    // The element tools' dialogs (TQVToolDialogs), made at the first call.
    TQVEntryDialogs& EntryDialogs() override;
    // The insert or overwrite mode a score window's status button asks for
    // (1 insert, 0 overwrite): every open score takes it, and it is kept.
    void SetAddState(int state) override { FSettings.SetAddState(static_cast<uint8_t>(state ? 1 : 0)); }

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
    // After the open routine ran for the user (a thumbnail, a hand-over, a
    // dropped file): the commands, the active tool, the help bubble and the
    // keys panel follow the documents now open.
    void FollowOpenedDocuments();
    // The keys of a floating lane window go through the main form's keys.
    bool LaneKeyDown(int key, Qt::KeyboardModifiers modifiers) override { return FormKeyDown(key, modifiers); }
    void UpdateHelperTopics() override {
        if (UpdateHelperTopicsHook) UpdateHelperTopicsHook();
    }
    // The Windows menu's "Editors" submenu of lane entries (laneentries.cpp):
    // made after the tool entries, enabled with a document and ticked by
    // the lanes it has open.
    TECMenuItem* MIEditors = nullptr;
    void CreateLaneEntries();
    void UpdateLaneEntries();
    // The Open command: the files chosen in the open dialog, in its order.
    void AOpenExecute();
    // New: the new-score wizard, then a document made from its score.
    void ANewExecute();
    // The wizard (Lessons: "New lessons") and, on OK, a new document whose
    // score is the wizard's, with its lesson time, leading pages and mute;
    // without a wizard the default document. Nil on Cancel.
    TFFileEditor* NewDocument(bool lessons);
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
    // For a file inside the program folder, the name in the user's documents
    // folder its document is saved as; empty for any other file.
    std::string ProgramCopyTarget(const std::string& fileName) const;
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
    // The reopen panel's thumbnails, first first: a preview window on
    // PReopen for each listed file, over which the picture of the file's
    // first page is shown once it has been made. The picture is made by a
    // reader process of its own (ReopenReaderProgram), never on the
    // window's thread, and kept in the user's cache folder. Laying them out
    // is the reopen panel's.
    struct TQVReopenThumbnail {
        std::string FileName;
        // The window's score (it stays empty: the picture shows the file).
        std::shared_ptr<TQVScore> Score;
        QPointer<QWidget> Window;
        // Done: its picture is shown, or the file is not read (it cannot be
        // read, failed or took too long before, or is too large).
        bool Read = false;
        // Its picture is shown (from the cache, or just made).
        bool Pictured = false;
        // The reader making its picture, while it runs.
        QPointer<QProcess> Reader;
        TQVReopenThumbnail() = default;
        TQVReopenThumbnail(TQVReopenThumbnail&&) = default;
        TQVReopenThumbnail& operator=(TQVReopenThumbnail&&) = default;
        // A reader still running is stopped; the window leaves its score
        // before the score goes.
        ~TQVReopenThumbnail() {
            StopReader();
            delete Window.data();
        }
        void StopReader();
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
    // routine reads, existing regular files), then plays ("/a") or prints
    // ("/p"), the later of the two winning.
    void ProcessCommandLine(const std::vector<std::string>& arguments);
    // A request of a later start (kind 1): the window comes to the front as
    // it was (a minimized one comes back to its state before), and a file
    // name joins the queue of handed-over files.
    void ReceiveHandOver(int kind, const std::string& argument);
    // The handed-over files, opened one at a time from the event loop: the
    // next waits until the open before it has ended and no modal dialog is
    // up, so that their questions and messages never stack.
    std::deque<std::string> FHandOverFiles;
    bool FOpeningHandOver = false;
    void OpenHandedOverFiles();
    QTimer* FHandOverTimer = nullptr;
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
    // Shows in the Service menu the languages whose file is there, and
    // hides the others.
    void ShowOfferedLanguages();
    // Fills MIVST from the plug-in catalog (at start and whenever the list
    // dialog changed the catalog); the menu shows only with entries.
    void BuildVSTMenu();

    // --- main timer and keys ---------------------------------------------------------
    // One tick of the main timer (every 20 ms): a pending close, the score
    // windows' ticks, autosave, the splash window.
    void TMainTimer();
    QTimer* MainTimer = nullptr;
    // A tick that failed: written to the log every time, shown in a message
    // box the first time its text occurs.
    void ReportTickFailure(const std::string& text);
    // The same for other work the program does by itself or on a key (the
    // key preview, a key release, the news check): `where` names it in the
    // log. ReportCurrentFailure reports the exception being handled.
    void ReportFailure(const std::string& where, const std::string& text);
    void ReportCurrentFailure(const std::string& where);
    std::vector<std::string> FTickFailuresShown;
    // The key preview: true when the key was used (it goes no further).
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // The tick count the timer and autosave read (tests set it); 0: the
    // steady clock's.
    std::function<uint32_t()> Clock;
    // Keys that get past the shortcuts go to the active palette's handler
    // (each palette's panel chains its own handler in here).
    std::function<void(int key, Qt::KeyboardModifiers modifiers)> PaletteKeyDown;
    // The splash window shown while the form was made; closed by the timer.
    QWidget* SplashWindow = nullptr;
    uint32_t SplashTick = 0;
    uint32_t LastAutosaveCheck = 0;
    // Autosave: a pass runs (its question may be up), and the documents
    // whose save was answered No or Cancel (or failed), with what that
    // answer was for: their last save, their file and whether it could be
    // written. Such a document is not asked again until one of them changes.
    bool FAutosaving = false;
    struct TAutosaveRefusal {
        uint32_t SaveTick = 0;
        std::string FileName;
        bool Writable = false;
        bool operator==(const TAutosaveRefusal&) const = default;
    };
    std::vector<std::pair<const TFFileEditor*, TAutosaveRefusal>> FAutosaveRefused;
    // The close request of a document's own close button, run on the next tick.
    TFFileEditor* CloseRequest = nullptr;
    // The time the form was made (the steady clock, for the start report),
    // and the milliseconds spent opening the command line's documents.
    std::chrono::steady_clock::time_point StartTime;
    double CommandLineOpenMs = 0;

    // The tool bars and the tab strips have no menu of their own: no
    // right click opens the toolkit's list of bars.
    QMenu* createPopupMenu() override { return nullptr; }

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
    // The language of the setting Tools\Language, else the first of the
    // desktop's languages the program knows (English without its file).
    void StartLanguage(const QStringList& desktopLanguages);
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
    std::unique_ptr<TQVToolDialogs> FToolDialogs;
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
    // The commands' captions and the Edit, Format and Templates menus' own
    // entries (commandmenus.cpp); the menus set their entries when they open.
    void CreateCommandMenus();
    void MIFormatMenuShow();
    void MITemplatesMenuShow();
    void MISelectSymbolsMenuShow();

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
    // Printing, print preview and the MIDI import options (printing.cpp, printpreview.cpp, midiimport.cpp)
    // ==================================================================================

    // Binds Print and Preview and gives the import options to the open
    // routine: the dialog when asked for, else the stored choices (once; the
    // creation calls it).
    void ConnectPrinting(bool askImportOptions);
    // Print and Preview are on with an active document.
    void UpdatePrintActions(bool document);
    // Print: the protection guard, the job title, then PrintScore.
    void APrintExecute();
    // Preview: the active document's pages in the modal preview form.
    void APreviewExecute();
    // The print dialog over the program's printer for the score's pages; on
    // OK a print job of its own (a window on the score and a printer with
    // the chosen options) that runs on the main thread once the command
    // has returned. A job whose score has gone by then is dropped; a
    // printer failure is shown in the message box.
    void PrintScore(TQVScore& score);
    // Runs the print dialog (tests answer it); QDialog::Accepted prints.
    std::function<int(QPrintDialog& dialog)> RunPrintDialog;
    // Runs the preview form modally (tests look at it instead).
    std::function<int(TFPreviewModule& form)> RunPreview;
    // The printer the print dialog offers: the one chosen last.
    QPrinter& Printer();
    // The jobs waiting for their turn on the main thread.
    struct TQVPrintJob;
    std::vector<std::shared_ptr<TQVPrintJob>> FPrintJobs;

private:
    void RunPrintJob(const std::shared_ptr<TQVPrintJob>& job);
    std::shared_ptr<QPrinter> FPrinter;
    bool FPrintingConnected = false;

public:
    // (end of the printing section)
    // ==================================================================================
    // Tool panels, their docking and the main window layout (toolpanels.cpp, mainlayout.cpp, toolbars.cpp)
    // ==================================================================================

    // The tool tabs: one sheet per TQVTool, in that order (page index =
    // tool); a sheet's Data is its TQVToolPanel, none for the five tools
    // without a panel (their sheets stay hidden).
    TECPageControl* PCTools = nullptr;
    // The sheet and the panel of a tool (nil outside 0..15 or without panel).
    TECTabSheet* ToolSheet(int tool) const;
    TQVToolPanel* ToolPanel(int tool) const;
    // The tool of a sheet or of a panel's sheet; -1 for none.
    int ToolOfSheet(const TECTabSheet* sheet) const;
    TQVToolPanel* PanelOfSheet(const TECTabSheet* sheet) const;
    // The panel of the active tool (GetActiveTool's sheet); nil without one.
    TQVToolPanel* ActiveToolPanel();
    // PCToolsPageChange hands the new active page to the tool bridge's
    // SetActiveTool through this (set where the bridge is bound); unset:
    // nothing happens.
    std::function<void(TECTabSheet* sheet)> ActivateToolHook;
    // The active tool's sheet as the tool bridge last set it (for the
    // panels' own queries before the bridge answers).
    TECTabSheet* FActiveToolSheet = nullptr;

    // Makes the tool tabs and panels (the creation; FToolsLoading while it
    // runs), reads each tool's Attached value and places it, then
    // "ActiveTool" selects the page.
    void CreateToolPanels();
    // The tools' actions (Alt+N...), Windows menu items and editors-bar
    // buttons, and the commands for all tools.
    void CreateToolCommands();
    std::vector<QAction*> FToolCommandActions;
    // Replaces a tool's panel (the notes palette once it exists, tests'
    // recording panels); the old one is freed, the new one placed as the
    // tool's Attached flag says.
    void InstallToolPanel(int tool, TQVToolPanel* panel);
    // Attached flag of a tool, and its setter (writes "<Tool>Attached" on a
    // change and places the tool) and placement routine.
    bool IsToolAttached(int tool) const;
    void SetToolAttached(int tool, bool value);
    void ApplyToolAttached(int tool, bool fromSettings);
    // The Windows menu, editors bar and action handlers of a tool.
    void ToolMenuClick(int tool);
    void ToolBarClick(int tool);
    void ToolActionExecute(int tool);
    // The tool is shown: its sheet is visible or its floating form is.
    bool IsToolShown(int tool) const;
    void UpdateToolMenuItems();
    void ACloseAllToolsExecute();
    void AAttachAllToolsExecute();
    void AShowAllToolsExecute();
    void SBUnttachToolClick();
    void SBCloseToolClick();
    void PCToolsPageChange();
    void MIWindowMenuShow();
    // The drag of a tool tab: its start (PCTools' mouse-down) and its end.
    QPoint FToolDragStart;
    int FToolDragTool = -1;
    // Windows-menu and editors-bar items of the tools (by TQVTool).
    std::array<TECMenuItem*, 16> FToolMenuItems{};
    std::array<TECMenuItem*, 16> FToolBarItems{};
    std::array<QAction*, 16> FToolActions{};
    std::array<bool, 16> FToolAttached{};
    TECMenu* MTEditors = nullptr;   // the editors bar
    TECMenuItem* MIPanels = nullptr;

    // The main window layout (mainlayout.cpp).
    QWidget* PToolsClient = nullptr;   // holds PCFiles, PReopen, SBottom, PCTools
    QWidget* SBottom = nullptr;        // splitter; its visibility is the tools-shown state
    QWidget* PTools = nullptr;         // Close and Window buttons beside the tabs
    QWidget* PRotate = nullptr;        // the Rotate button's panel
    QWidget* PBottom = nullptr;        // the help panel's place (part 4's panel)
    TECHideShow* HSTools = nullptr;
    TECHideShow* HSTools1 = nullptr;
    TECHideShow* HSNames = nullptr;
    TECHideShow* HSMenu = nullptr;
    TECHideShow* HSHelper = nullptr;
    // The menu area: the bands (QToolBars) holding the menu bar and the tool
    // bars, in rows at the top of the window.
    std::vector<QToolBar*> FCoolBands;
    bool FMenuVisible = true;
    bool IsMenuVisible() const;
    TECImageList* ILHideShow = nullptr;
    QAbstractButton* CBFullScreen = nullptr;
    QAbstractButton* CBNormalScreen = nullptr;
    QAbstractButton* SBHideTools = nullptr;
    QAbstractButton* SBShowTools = nullptr;
    // The panel of those four buttons, and the menu bar's row that holds
    // it while the menu area is shown.
    QWidget* PTopHide = nullptr;
    QWidget* FMenuRow = nullptr;
    // Puts PTopHide in the menu bar's row, or over the window's top right
    // corner while the menu area is hidden.
    void PlaceTopButtons();
    int FToolsHeight = 110;
    // The tool area's thickness now (0 while hidden).
    int FToolsExtent = 110;
    bool FFullScreen = false;
    // The areas as they were when the window went to full screen; the
    // normal screen gives each back.
    struct TQVScreenAreas {
        bool Menu = true;
        bool Tools = true;
        bool Names = true;
        bool Keys = false;
        Qt::WindowStates WindowState = Qt::WindowNoState;
    };
    TQVScreenAreas FBeforeFullScreen;
    // Makes the menu area's bands, the client area with its splitter, tool
    // tabs and handles, and the Panels menu; then reads the layout's values.
    void CreateWindowLayout();
    void ReadWindowLayout();
    void InstallToolDrag();
    bool IsToolsShown() const;
    void MIPInstrumentsClick();
    void MIPropertiesClick();
    // Shows the thumbnails' kept pictures and starts readers for the
    // others (a few at a time); true when a thumbnail became done here.
    bool StartReopenReads();
    // A reader ended: its picture is shown, or its file is remembered as
    // one not to read again (FailedReopenReads).
    void ReopenReadEnded(const std::string& fileName, const QString& key, const QString& picture, bool ran);
    // The program that reads a thumbnail's file (the editor itself with
    // kReopenThumbnailSwitch); empty: the program folder's Quavertone7.
    std::string ReopenReaderProgram;
    // How long one reader may take, the largest file read and the most
    // memory a reader may take (its address space).
    int ReopenReadMilliseconds = 10000;
    int64_t ReopenReadBytes = 16 * 1024 * 1024;
    int64_t ReopenReadMemory = int64_t(1024) * 1024 * 1024;
    // Keys of the files (path, size and time of change) whose reading
    // failed or took too long, newest first: setting Reopen\UnreadThumbnails.
    std::vector<std::string> FailedReopenReads() const;
    // The reopen panel has been painted once: thumbnails may be read.
    bool FReopenPainted = false;
    // Watches the reopen panel (its paint, size) and the thumbnails' clicks.
    QObject* FReopenWatch = nullptr;
    void SetToolsHeight(int value);
    bool IsToolsVertical() const;
    int GetPaletteMargin() const;
    // Interface style (interfacestyle.cpp): with the program's own style
    // the main window wears the main-window skin, with the system's style
    // its designer goes; dropped files are accepted either way.
    void ApplyInterfaceStyle();
    TECFormDesigner* MainSkin() const;
    QPointer<TECFormDesigner> FMainSkin;
    // Music fonts (fontlist.cpp): the "Fonts" command in the Service menu,
    // and how its dialog runs (tests answer it).
    QAction* AFonts = nullptr;
    std::function<int(TFFontList& dialog)> RunFontListHook;
    int RunFontList(TFFontList& dialog);
    void ApplyToolsOrientation();
    void ApplyToolsVisible();
    void ApplyNamesVisible();
    void ApplyMenuVisible();
    void PositionHideShowButtons();
    void CBRotateClick();
    void SBottomMoved();
    void HSToolsClick();
    void HSNamesClick();
    void HSMenuClick();
    void SBShowToolsClick();
    void SBHideToolsClick();
    void CBFullScreenClick();
    void CBNormalScreenClick();
    void SetFullScreen(bool full);
    // A handler that shows an exception in the program's message box
    // instead of letting it leave the event.
    std::function<void()> Guarded(std::function<void()> run);
    void PCToolsResize();
    void MIPanelsMenuShow();
    void PReopenResize();
    void ReopenThumbnailMouseUp(QWidget* thumbnail);
    // Lays the tool area, the hide/show buttons and the document area out
    // for the window's size.
    void LayoutWindow();
    // Where floating tool windows open: the document area and the menu
    // area's bands in screen coordinates; false while the window is not on
    // the screen.
    bool ToolWindowArea(TQVToolWindowArea& area) const;

    // Tool bars (toolbars.cpp): widths from their items, band minimum widths
    // when shown, positions written at shut-down.
    void SetBandMinimumWidths();
    void SaveToolBarPositions();
    // Shut-down: the tools' Visible values, "ActiveTool" and the bar positions.
    void SaveToolPanelState();

    // (end of the tool panels section)

    // ==================================================================================
    // The transport bars and the View menu (transportbars.cpp, viewmenu.cpp)
    // ==================================================================================

    // The transport bar MTTools (Go to beginning, Play, Play chord, Pause,
    // Stop, Go to end, Repeat, Record MIDI, then the zoom box) and the
    // program bar MTProgram (Devices, Latest news) with the volume bar
    // TBVolume, each band of the cool bar a QToolBar of FCoolBands.
    TECMenu* MTTools = nullptr;
    TECMenu* MTProgram = nullptr;
    TECImageTrack* TBVolume = nullptr;
    // The zoom box of MTTools (MIZoom) and its menu of presets.
    TECMenuItem* MIZoom = nullptr;
    QLineEdit* EZoom = nullptr;
    TECContextMenu* CMZoom = nullptr;
    void CreateTransportBars();
    // "Devices": stops playback and shows the device list dialog; on OK the
    // play devices follow the list and the playback panel's output list is
    // filled again.
    void ABassListExecute();
    // Runs the device list dialog (tests replace it); nil: exec.
    std::function<int(QDialog& dialog)> ExecDeviceList;
    // The volume bar moved: the output's volume follows, Play\Volume keeps it.
    void TBVolumeChange();
    // Binds the zoom commands, the display switches and the zoom box to the
    // active document (once, at creation).
    void ConnectViewCommands();
    void MIViewMenuShow();
    void MIZoomDropDownClick();
    void EZoomChange();
    // The zoom box shows the active document's zoom (UpdateActions).
    void ShowZoom();
    bool FShowingZoom = false;

    // ==================================================================================
    // Tool bridge and style bar (toolbridge.cpp, stylebar.cpp)
    // ==================================================================================

    // A palette's initialiser of the prototype item of its tool (the item
    // may be nil).
    using TItemInitProc = std::function<void(TFProgramModule& form, TQVItem* item)>;
    // The named cursor of the program folder's cursors/ into the shared
    // insertion cursor and page cursor 5 in every window of the active
    // document; an empty name: page cursor 0 and the arrow. A name without
    // a picture gives the arrow.
    void SetInsertCursor(const std::string& cursorName);
    // Every window of the active document gets a new prototype of Kind made
    // by Init (none without Init); Kind not 0 copies the style into the
    // score; ResetCursor ends with SetInsertCursor(""). The windows' tool
    // feedback is shown again also when Init raises (which passes on).
    void SetInsertItem(uint8_t kind, const TItemInitProc& init, bool resetCursor);
    // The active tool's sheet (the active page of PCTools when none is set).
    TECTabSheet* GetActiveToolSheet();
    // The palette access of the active tool (the document forms' entry).
    TQVPaletteAccess* GetActiveTool() override;
    void SetActiveTool(TECTabSheet* sheet);
    void RefreshActiveTool() override;
    bool IsPointToolDown() override;
    void SelectPointTool() override;
    int GetNoteDuration() override;
    void SetNoteDuration(int duration) override;
    // The tools that show the state at the score cursor follow it.
    void RefreshCursorPalettes();
    void RefreshToolPanels() override { RefreshCursorPalettes(); }
    // Every document's active window shows the active tool's level.
    void ApplyInsertLevel();
    // The level moved on a window's ruler goes to the tool that owns it.
    void ChangeInsertLevel(int level) override;
    // 1: multiple input, 0: quick input, on the notes palette.
    void SetNotesInputMode(int mode);
    // The cursor pictures' folder (the program folder's cursors/).
    std::string CursorFolder() const;
    // Binds the tool bridge and the style bar to the main form (once).
    void ConnectToolBridge();
    bool FToolBridgeConnected = false;
    // The button pictures of the alignment and joining painters.
    TECImageList* ILButtons = nullptr;

    // The style bar (stylebar.cpp).
    // A child object of the form (made by ConnectToolBridge).
    TQVStyleBar* StyleBar() const { return FStyleBar; }
    TQVStyleAccess* StyleAccess() override;
    void GetPresentation(int styleId, bool coordinated, float x, float y, TQVPresentation& presentation) override;
    int MusicFontIndex() override;
    uint32_t TextColor() override;
    TQVStyle* StyleCatalog() override { return FStyle.get(); }
    TQVTones* KeyCatalog() override { return FTones.get(); }
    TQVStyleBar* FStyleBar = nullptr;

    // (end of the tool bridge and style bar section)

    // ==================================================================================
    // News (newswindow.cpp)
    // ==================================================================================

    // "Latest News" (ANews; MINews in the Help menu, MITNews on the File
    // bar): ends the button's flashing and opens a news window when a feed
    // exists.
    void ANewsExecute();
    QAction* ANews = nullptr;
    TECMenuItem* MINews = nullptr;
    TECMenuItem* MITNews = nullptr;
    // The end of every main timer tick: the news button's flashing, the
    // window opened by itself when the fetcher stored news (DisplayNews),
    // and the fetcher started once a day (News).
    void CheckNews();
    // The news button's band follows the button (the News option's hook).
    void UpdateNewsButton();
    // Makes the command, its menu item and button, and ties the check to
    // the main timer (once, at creation).
    void ConnectNews();
    // MainForm\NewsExists as the file holds it now (the fetcher writes it
    // from its own process).
    bool ReadNewsExists();
    // The fetcher was started in this run; the last value read of
    // NewsExists; the tick at start (the button flashes 10 seconds).
    bool FNewsFetchStarted = false;
    bool FNewsPending = false;
    uint32_t FNewsTick = 0;
    bool FNewsFlashOver = false;
    // Starts the fetching program (absolute path, no arguments, no shell);
    // tests replace it.
    std::function<void(const std::string& program)> StartNewsFetcher;
    // Hands an http or https address of a news text to the browser; tests
    // replace it.
    std::function<void(const QUrl& url)> OpenNewsUrl;
    // Today's date for the daily start (tests fix it); nil: the clock's.
    std::function<QDate()> NewsToday;
    // The user's data folder, with a trailing '/': the fetcher stores the
    // feeds in its News/, which is read before the program folder's.
    static std::string UserDataFolder();
    // The fetching program beside the editor.
    std::string NewsFetcherProgram() const { return FProgramFolder + "QuavertoneNews"; }
    // The news window opened last, while it is open.
    QPointer<QWidget> NewsWindow;

    // (end of the news section)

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

    // ==================================================================================
    // Mail, publishing, exports (mail.cpp, publishing.cpp, exportcommands.cpp)
    // ==================================================================================

    // Binds Mail to, the publishing commands and the export commands to
    // their handlers and puts their entries into the File menu (once; the
    // creation calls it).
    void ConnectExportCommands();
    bool FExportCommandsConnected = false;
    // "to Audio": the document form's MP3 export.
    QAction* AExportAudio = nullptr;
    // Mails the active document's file (its saved state) from the mail dialog.
    void AMailToExecute();
    // Mails the file to the maker's publication address (none in this
    // build: the command is hidden and reports that it cannot send).
    void APublishQuavertoneExecute();
    // The web publishing dialog.
    void APublishSiteExecute();
    // The document form's picture, PDF and MP3 exports and the HTML5 page
    // dialog; a protected document gets only the protection message.
    void AExportImageExecute();
    void AExportPDFExecute();
    void AExportAudioExecute();
    void AExportHTML5Execute();
    // Runs the mail, publishing and HTML5 dialogs modally (tests drive them
    // instead); nil: exec.
    std::function<int(QDialog& dialog)> ExecExportDialog;
    // The HTML5 page writer: the window's page PageIndex drawn on a canvas,
    // as the lines of a page, at the two scales in percent. Nil: no page
    // is written.
    std::function<void(TQVWindow& window, std::vector<std::string>& lines, int pageIndex, int scaleX,
                       int scaleY)>
        ExportPageHTML5;
    // The publishing dialog's upload password: in this secret service when
    // one is set, else kept for the session only (never in the settings file).
    TQVSecretStore* PublishSecrets = nullptr;
    std::string FPublishPassword;

    // ==================================================================================
    // Help bubble, help panel, tutorial (helpbubble.cpp, helppanel.cpp, tutorial.cpp)
    // ==================================================================================

    // Binds the help bubble, the help panel and the tutorial player to the
    // main form (once): the panel below the document and tool area, the
    // Helper command, the keys that switch the panel's page and stop a
    // lesson, the lesson timer, the language change, the bubble at start.
    void ConnectHelpers();
    bool FHelpersConnected = false;

    // The help bubble. The topic list outlives the bubble: it is shown
    // again when the bubble is next made.
    std::vector<std::string> FHelperTopics;
    QPointer<TFHelperModule> FHelperModule;
    // Replaces the topic list (nothing while a lesson runs) and reloads the
    // bubble; Show shows it; a Left above -1000 steps it aside from the
    // asking form's rectangle.
    void ShowHelperTopics(const std::vector<std::string>& topics, bool show, int left, int top, int width,
                          int height);
    // The main form's context: "Opened", the palette's topic and a lane's
    // with a document; without one "Main", "Title", the tip of the day
    // (stored as FProgramModule\Tip and TipDate) and "Tips".
    std::vector<std::string> HelperContextTopics();
    void UpdateHelperTopics(bool show);
    void ReloadHelper();
    void AHelperExecute();
    // The bubble made at start waits for the main window to be on the
    // screen (the form's show starts the wait).
    bool FHelperAfterShow = false;
    // The first showing of the main window is still to be followed up
    // (floating tool windows shown again over it).
    bool FFirstShowPending = true;
    void ShowHelperAfterShow();
    // Web links of the help views (http and https only reach it) go to OpenUrl.
    void OpenHelperUrl(const std::string& url);

    // The help panel (PBottom): its view, and the splitter above it that
    // parts it from the document and tool area.
    TECXMLHelp* HHelper = nullptr;
    QSplitter* SHelper = nullptr;
    int FHelpPanelHeight = 0;
    std::string FHelpPanelPageShown;
    void CreateHelpPanel();
    int HelperMinHeight() const;
    int HelpPanelHeight() const;
    void SetHelpPanelHeight(int height);
    void LoadHelpPanelFile();
    // The page for the modifiers held (OtherHeld: a mouse button too).
    void ShowHelpPanelPage(Qt::KeyboardModifiers modifiers, bool otherHeld = false);
    bool NotesQuickInput();
    void HSHelperClick();
    void SHelperMoved();
    void UpdateHelpPanelButton();
    void HelpPanelShown();

    // The tutorial player.
    struct TQVTutorialDeleter {
        void operator()(TTicherThread* thread) const;
        void operator()(TQVTutorialPointer* pointer) const;
    };
    std::unique_ptr<TTicherThread, TQVTutorialDeleter> FTutorialThread;
    bool FTutorialNoStop = false;
    bool FTutorialEnded = false;
    QPointer<QWidget> FFormBeforeHelper;
    // Starts the lesson Teacher/<Name>.xml (a plain name; nothing when one
    // runs or the script is missing).
    void StartTutorial(const std::string& name);
    bool TutorialRunning() const;
    // Stops a running lesson and waits for its thread (never blocks on it).
    void StopTutorial();
    // The lesson timer's tick (every 20 ms): the step bubble's time-out,
    // the end of a lesson, the lessons page after a lesson that ran out.
    void HelpTimerTick();
    QTimer* HelpTimer = nullptr;
    void ShowLessonsBubble();
    std::string GetTutorialImageName() const;
    void RememberActiveForm(QWidget* now);
    QObject* FindFormByName(const std::string& name);
    void TutorialCreateDocument(const std::string& formName, int kind);
    // The pointer lessons move (tests set a fake one).
    TQVTutorialPointer* TutorialPointer();
    void SetTutorialPointer(std::unique_ptr<TQVTutorialPointer> pointer);
    std::unique_ptr<TQVTutorialPointer, TQVTutorialDeleter> FTutorialPointer;
    // A lesson that failed: its message (unset: the message box).
    void TutorialMessage(const std::string& text);
    std::function<void(const std::string& text)> TutorialMessageHook;
    // The palettes' reset to their default input at a lesson's start (the
    // palettes' own; unset: nothing).
    std::function<void()> ResetPalettesHook;

private:
    // Stops the lesson and closes the bubble while the store still lives.
    struct TQVHelpersCloser {
        TFProgramModule* Owner;
        ~TQVHelpersCloser();
    };
    TQVHelpersCloser FHelpersCloser{this};

public:
    // ==================================================================================
    // Help viewer, about box, examples (helpviewer.cpp, aboutbox.cpp, examples.cpp)
    // ==================================================================================

    // The Help menu, the File menu's links and examples, F1; installs the
    // program-wide help topic hook (once, at creation).
    void CreateHelpCommands();
    // The help viewer on the language's tree: its introduction, or a topic
    // (a plain name; anything else shows the not-found page).
    void ShowHelpContents();
    void ShowHelpTopic(const std::string& topic);
    // The viewer window once a page was shown, else nil.
    TFHelpViewer* HelpViewer() const;
    // The interface language's code ("ENU" without a language component).
    std::string InterfaceLanguageCode() const;
    void AQuickTourExecute();
    void ADocumentationExecute();
    void AAboutExecute();
    void AExamplesExecute();
    void MIFExamplesClick();
    // The user's example folder in the documents folder, made (with the
    // program's example score in it) when missing; empty when there is none.
    std::string UserExamplesFolder();
    void MIBookClick();
    // Shows exactly the link items whose address is a web address (the
    // textbooks only for "RUS" and "UKR"), the viewer command while the
    // viewer program is in the program folder.
    void UpdateWebLinks();
    QAction* AContents = nullptr;
    QAction* AReferences = nullptr;
    QAction* ADocumentation = nullptr;
    QAction* AAbout = nullptr;
    QAction* AExamples = nullptr;
    TECMenuItem* MIHelp = nullptr;
    TECMenuItem* MIForum = nullptr;
    TECMenuItem* MIOnlineHelp = nullptr;
    TECMenuItem* MIOpenBook = nullptr;
    TECMenuItem* MIMusicSoftware = nullptr;
    TECMenuItem* MIScan = nullptr;
    TECMenuItem* MIConverter = nullptr;
    TECMenuItem* MIBook = nullptr;
    TECMenuItem* MIFExamples = nullptr;
    // The maker's addresses; its OpenUrl hands web addresses to OpenUrl.
    TQVWebLinks WebLinks;
    // The one way out to the desktop (tests replace them): a URL to the
    // desktop's opener, a program (absolute path, no arguments, no shell)
    // started on its own.
    std::function<void(const QUrl& url)> OpenUrl;
    std::function<void(const std::string& program)> StartProgram;
    // Runs the about box (tests replace it); nil: exec.
    std::function<void(TFAboutModule& box)> ExecAboutBox;
    QPointer<TFHelpViewer> FHelpViewer;

    // ==================================================================================
    // Plug-ins (pluginmenu.cpp, pluginprogram.cpp)
    // ==================================================================================

    // The program object every plug-in is handed.
    TQVProgram PluginProgram{this};
    // The top-level "Plugins" menu (made by the first BuildPluginMenu; shown
    // only with entries).
    TECMenuItem* MIPlugins = nullptr;
    // The folder of the plug-in description files; empty: "Plugins" in the
    // program folder (tests set their own).
    std::string PluginFolderOverride;
    std::string PluginFolder() const;
    // Lists the description files of the plug-in folder in the Plugins menu,
    // emptied first (runs at every show of the form).
    void BuildPluginMenu();
    // The click of a plug-in entry: reads its description file (the entry's
    // hint) and runs the library it names.
    void RunPlugin(TECMenuItem* sender);
    // Loads a plug-in library, runs its plug-in on the program object and
    // unloads it; failures are reported under the caption. Scores changed
    // through element interfaces are laid out, repainted and marked
    // modified afterwards.
    void RunPluginLibrary(const std::string& caption, const std::string& libraryPath);

    // ==== notes palette keys and MIDI step entry (notesinput.cpp)
    // The scan code of the key event the key preview handles (0 none).
    quint32 FKeyScanCode = 0;
    // Space goes to the notes palette instead of playback (nil: never).
    std::function<bool(Qt::KeyboardModifiers modifiers)> NotesTakeSpace;

    // ==== symbols palette (editor/shell/symbolspanel.*)
    bool IsSymbolsAttached() override;

protected:
    void showEvent(QShowEvent* event) override;

public:
    // ==== what the palettes ask of the main form (palettehost.cpp, notespanel.cpp)
    // The tool sheet that holds the palette widget becomes the active tool.
    void SetActiveTool(QWidget* palette) override;
    // No active tool (either overload would take it).
    void SetActiveTool(std::nullptr_t) { SetActiveTool(static_cast<TECTabSheet*>(nullptr)); }
    void UpdateQuickCaret() override;
    std::string GetTextFontName() override;
    void SetNotesAttached(bool attached) override;
    void SetSymbolsAttached(bool attached) override;
    void SetPianoAttached(bool attached) override;
    void SetKeyboardAttached(bool attached) override;
    void SetRecordingAttached(bool attached) override;
    bool IsToolsVertical() override { return static_cast<const TFProgramModule*>(this)->IsToolsVertical(); }
    bool IsOwnInterface() override;
    int GetPaletteMargin() override { return static_cast<const TFProgramModule*>(this)->GetPaletteMargin(); }
    QPoint ToolDragStart() override { return FToolDragStart; }
    uint16_t GetHotKey(const std::string& name) override;
    uint16_t GetHotKeyAlternate(const std::string& name) override;
    // The notes palette (nil before the tool panels exist).
    TFNotes* NotesPalette() const;
    // The notes palette's keys: the key routing sets it; the main form's key
    // handler calls it for keys it does not use; true when the key was used.
    std::function<bool(int key, Qt::KeyboardModifiers modifiers)> NotesKeyDown;

    // ==== metronome and drum styles (metronomecommand.cpp, drumhooks.cpp)
    // "Metronome": closes the metronome window when it is open, else makes
    // and shows it; the editors bar's MITMetronome runs it too.
    QAction* AMetronome = nullptr;
    TECMenuItem* MITMetronome = nullptr;
    void AMetronomeExecute();
    // The metronome window while it is open.
    QPointer<QWidget> FMetronome;
    // The clock of the metronome's beats (tests set one); nil: the system's.
    class TQVClock* MetronomeClock = nullptr;
    // The drum style of the active palette for playing a note while
    // editing: the notes palette's while its tab is active and its drum
    // note is down, else the piano's, else the Record MIDI panel's; 255
    // none.
    int GetDrumNote();
    // The head style of a new drum note (the notes palette's drum style,
    // registered in the active score first); 0 an ordinary head.
    int GetNotesDrumStyle() override;
    int RegisterNotesDrumStyle(TQVScore& score, int index) override;
    // The notes palette's drum styles (the Document properties' drum map
    // lists them); nil without the palette.
    TQVDrumStyles* NotesDrumStyles() override;
    // Registers the notes palette's drum styles in a score by name (a new
    // document, a document tab becoming active).
    void RegisterDrumStyles(TQVScore& score);

    // ==== score setup (setupdialogs.cpp)
    // The setup dialogs' services of the document host.
    TQVPaletteAccess* GetPalette(TQVPaletteKind kind) override;
    // ==== the document forms' palette access (palettewiring.cpp)
    TQVPaletteAccess* Palettes() override;
    std::unique_ptr<TQVPaletteAccess> FPaletteAccess;
    // The score's plug-in instrument of that name (the program's catalog).
    void* GetVSTHandle(const std::string& name) override;
    // A key released in the main window: the notes palette's key is up,
    // the piano enters its note.
    void FormKeyUp(int key, Qt::KeyboardModifiers modifiers);
    TQVTransports* TransportCatalog() override { return FTransports.get(); }
    std::string UserTemplatesFolder() override { return UserTemplates(); }
    std::string ProgramTemplatesFolder() override { return ProgramTemplates(); }
    bool IsTutorialRunning() override { return TutorialRunning(); }
    std::string TutorialPictureName() override { return GetTutorialImageName(); }
    // A catalog that failed to load at start: its reader's message, shown
    // once, when a setup dialog first opens.
    std::vector<std::string> FCatalogErrors;
    void ReportCatalogErrors();

private:
    // A new document tab over a form whose score Fill has made: no undo
    // step, unmodified, the drum map and drum styles, focus and zoom.
    TFFileEditor* OpenNewDocument(const std::function<void(TFFileEditor& editor)>& fill);
};


} // namespace qv
