// The document form: one per open score. It owns the score, the score
// window that shows it and the client panel PClient that the main form puts
// into the document's tab; the form itself is never shown. It answers the
// events of its score and window, keeps its view buttons in step with the
// active window and remembers the view choices in the settings store.
#pragma once

#include "editor/document/documenthost.h"
#include "editor/document/pluginfileeditor.h"
#include "editor/document/propertypanel.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/musichelpers.h"
#include "model/types.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QEvent;
class QPainter;
class QPoint;
class QRect;
class QSplitter;
class QTimer;
class QWidget;

namespace qv {

class TECCharButton;
class TECPropertyNode;
class TECPropertyView;
class TQVTrackRows;
class TECContextMenu;
class TECFormLanguage;
class TECMenuItem;
class TECHideShow;
class TECPropertyNode;
class TECPropertyView;
class TQVDocumentPlayback;
class TQVEditing;
class TQVUserSymbol;
class TQVEntryOperations;
class TQVEventEditor;
class TQVItem;
class TQVLane;
class TQVLaneHostForm;
class TQVLyricEditor;
class TQVNote;
class TQVPaletteAccess;
class TQVStaff;
class TQVPart;
class TQVVoice;
class TQVWindow;
struct TQVRecordInput;
struct TQVRecordInputs;

// The lane a stored "FFileEditor"\"Editor" value names.
enum class TQVLaneKind : int {
    lkNone = 0,
    lkVelocity = 1,
    lkPlayback = 2,
    lkEvents = 3,
    lkLyrics = 4,
    lkSounds = 5,
    lkTempo = 6,
    lkSplit = 20,
};

class TFFileEditor : public QObject {
public:
    // Makes the form, its score and window and applies the stored view
    // settings (the form's creation); the name is "Untitled.sfd" and nothing
    // is loaded.
    explicit TFFileEditor(TQVDocumentHost& host, QObject* owner = nullptr);
    ~TFFileEditor() override;
    TFFileEditor(const TFFileEditor&) = delete;
    TFFileEditor& operator=(const TFFileEditor&) = delete;

    TQVDocumentHost& Host() { return FHost; }

    // --- the document ----------------------------------------------------------------
    // The document has a real file name (set by the opener and by every
    // successful save).
    bool HasFileName = false;
    // 0 a native document; 1 one read from another format (MIDI, MusicXML,
    // Guitar Pro): kept out of the reopen list and never autosaved.
    uint8_t DocumentKind = 0;
    // The full path of the document.
    std::string FileName = "Untitled.sfd";
    // Set by every change of the score, cleared by load and save.
    bool Modified = false;
    // The host's tick count at the last load or save.
    uint32_t LastSaveTick = 0;
    // Clears Modified and remembers the score as it stands now as what its
    // file holds (after a load, a save, a new document).
    void MarkUnchanged();
    // After an undo or redo: a score that is again what its file holds is
    // no longer marked changed.
    void ClearModifiedWhenUnchanged();

    // A name that differs (exactly: paths are case-sensitive) is stored, the
    // caption follows it and the file is loaded; an equal name does nothing.
    // A file that cannot be read raises EQVError (the form is then of no
    // use: the opener discards it).
    void SetFileName(const std::string& fileName);
    void SetHasFileName(bool value) { HasFileName = value; }
    // Loads FileName by its extension; a file of another format becomes
    // DocumentKind 1 without a file name, named with the ".sfd" extension.
    void LoadFile();
    // The file name without folder and extension (the tab's caption).
    const std::string& Caption() const { return FCaption; }
    // A file the score reads by converting it (MIDI, karaoke, MusicXML,
    // Guitar Pro).
    static bool IsImportedFormat(const std::string& fileName);

    // --- components --------------------------------------------------------------------
    std::unique_ptr<TQVScore> QVScore;
    // The client panel and what it holds (owned by PClient).
    QWidget* PClient = nullptr;
    QWidget* PLeft = nullptr;
    QWidget* PEditor = nullptr;
    QWidget* PEdit = nullptr;
    QWidget* PBottomHide = nullptr;
    QWidget* PTopRight = nullptr;
    TQVWindow* QVWindow = nullptr;
    TECHideShow* HSProperties = nullptr;
    TECHideShow* HSInstruments = nullptr;
    // The view buttons (bottom left) and the Close button (top right).
    TECCharButton* CBClose = nullptr;
    TECCharButton* CBPiece = nullptr;
    TECCharButton* CBPart = nullptr;
    TECCharButton* CBTranspose = nullptr;
    TECCharButton* CBActiveVoice = nullptr;
    TECCharButton* CBColorVoices = nullptr;
    TECCharButton* CBNormalState = nullptr;
    TECCharButton* CBNoteShow = nullptr;
    TECCharButton* CBSpecialShow = nullptr;
    TECCharButton* CBPagePerHorz1 = nullptr;
    TECCharButton* CBPagePerHorz2 = nullptr;
    TECCharButton* CBPagePerHorzN = nullptr;
    TECCharButton* CBRule = nullptr;
    // The event-style buttons of the event lane (one of them shows).
    TECCharButton* CBAllEvents = nullptr;
    TECCharButton* CBScoreEvents = nullptr;
    TECCharButton* CBInvisibleEvents = nullptr;
    // The context menu of the score window (a QObject child of PClient, so
    // the language record reaches its items by name) and its "Fret" submenu
    // (24 check items, frets 0 to 23, each with its fret in Data).
    TECContextMenu* CMWindow = nullptr;
    TECMenuItem* MIFret = nullptr;
    std::vector<TECMenuItem*> FretItems;
    // The context-menu items linked to the main form's actions, by the
    // action's name (hidden while the host has no such action).
    std::vector<std::pair<std::string, TECMenuItem*>> BoundItems;
    // Opens CMWindow with its top-left corner at a point of the score
    // window's client area (parented to PClient's parent, else PClient);
    // false when there is no window or the menu could not open.
    bool ShowContextMenu(int x, int y);
    // The form's numbered texts and the translatable captions.
    TECFormLanguage* FLFileEditor = nullptr;
    // The play events of the window (nil while the host has no playback).
    TQVDocumentPlayback* Playback = nullptr;

    // --- state --------------------------------------------------------------------------
    int SelectedTrackRow = 1;
    int LeftWidth = 180;
    int PropertiesHeight = 200;
    // The open lanes, most recently activated last; the stored lane choice
    // the form reopens at its creation.
    std::vector<QObject*> OpenLanes;
    TQVLaneKind RequestedLane = TQVLaneKind::lkNone;
    // Lanes are docked under the score (true) or float.
    bool AttachedEditors = true;
    // Which event style the event lane starts with (0 all, 1 score, 2 hidden).
    int EventStyle = 1;
    // The layout record of the system that held the cursor at the last
    // active change (compared, never read through).
    const void* FRememberedSystem = nullptr;
    // The control that last had the focus: the score window, a lane, or nil.
    QPointer<QWidget> FFocusedLane;

    // --- view -----------------------------------------------------------------------------
    // The score's active window; nil when the score has none.
    TQVWindow* GetActiveWindow();
    // A lesson book always shows vsPiece; a normal score leaves vsPiece for
    // vsComposition.
    void AdjustViewStyle();
    // The view buttons show the active window's state.
    void UpdateViewButtons();
    // Lays out the controls of the client panel.
    void ArrangePanels();
    void SetLeftWidth(int width);
    bool GetLesson() const;
    void SetLesson(bool value);
    // The score's note letters (and the first piano-roll lane's).
    void SetNoteNames(const std::string& names);

    // --- score events ----------------------------------------------------------------------
    void QVScoreChanged(TQVObject* sender);
    void QVScoreUndoChanged(TQVObject* sender);
    void QVScoreActiveWindowChanged(TQVObject* sender);
    void QVScoreRecalculate(TQVObject* sender);
    int QVScoreGetDynamics(TQVObject* sender, int itemType, int kind, int& value1, int& value2);
    int QVScoreGetEffects(TQVObject* sender, int itemType, int kind, int& value1, int& value2);
    void QVScoreGetInstrument(TQVObject* sender, TQVPart* part);
    int QVScoreGetTerms(TQVObject* sender, int kind, const std::string& text, int& value1, int& value2,
                        std::string& data);
    void* QVScoreGetVSTHandle(TQVObject* sender, const std::string& name);
    int QVScoreGetChordLevel(TQVObject* sender);
    void QVScoreShowMessage(const std::string& message);

    // --- window events ------------------------------------------------------------------------
    void QVWindowActiveChanged(TQVVoice* voice);
    void QVWindowSelectedChanged();
    void QVWindowChoosePage();
    void QVWindowZoomChanged();
    void QVWindowPasteChanged();
    void QVWindowCursorChanged(bool visible);
    void QVWindowAddState();
    void QVWindowChangeLevel();
    void QVWindowSetFocus();
    std::string QVWindowGetRuleButton(int button);
    std::string QVWindowRuleButtonClick(int button);
    std::string QVWindowGetPageButton(int button);
    void CBCloseClick();

    // --- view buttons ----------------------------------------------------------------------------
    void CBPieceClick();
    void CBPartClick();
    void CBActiveVoiceClick();
    void CBColorVoicesClick();
    void CBNormalStateClick();
    void CBNoteShowClick();
    void CBSpecialShowClick();
    void CBTransposeClick();
    void CBPagePerHorz1Click();
    void CBPagePerHorz2Click();
    void CBPagePerHorzNClick();
    void CBRuleClick();

    // A handler the window or a menu calls: an error is reported to the user
    // (through the score's message) and goes no further.
    void Guarded(const std::function<void()>& body);
    // The form's numbered text (its English text without a language file).
    std::string Message(int number) const;
    // The caption of the program's error messages.
    std::string ErrorCaption() const;

    // Saving, backups, closing and exports (saving.cpp, exports.cpp)
    // -----------------------------------------------------------------------------------------
    // The formats of the save dialog's filter, by index (any other saves natively).
    enum TSaveFilter : int { sfNative = 1, sfMidi = 2, sfKaraoke = 3, sfMusicXML = 4 };

    // A save dialog: the filter ("Name (*.ext);;..."), the proposed name and
    // filter index going in, the chosen ones coming out.
    struct TSaveRequest {
        std::string Filter;
        std::string FileName;
        int FilterIndex = 1; // 1-based
    };
    // The picture export's options (what "Export options" asks).
    struct TPictureOptions {
        int OptionKind = 3;       // what to offer: bit 1 the quality, bit 0 the pixel format
        int PageCount = 1;        // the limit of the page range
        bool SingleFileHidden = false;
        int FromPage = 1, ToPage = 1; // 1-based, inclusive
        std::string Resolution = "96"; // pixels per inch: "96", "300", "600", "1200"
        // The writer's pixel format: the form's own writer takes 0 black and
        // white, 1 256 greys, 2 24 bit; the shell's 0 8 bit, 1 24 bit.
        int PixelFormat = 2;
        int Quality = 90;         // JPEG quality 0..100
        bool DoublePage = false;  // two pages side by side in one picture
        bool AllInOne = false;    // "All pages in one file"
    };
    // The PDF export's options: all pages, or a range (1-based).
    struct TPdfOptions {
        // The printer to print on; empty for a PDF file (Qt's own PDF output).
        std::string Printer;
        int PageCount = 1;
        bool Range = false;
        int FromPage = 1, ToPage = 1;
    };
    // The dialogs and writers the saving commands use; an empty member takes
    // its default (Qt's save dialog, the options at their defaults, the
    // score's writers, the audio export form).
    struct TSaveServices {
        std::function<bool(TSaveRequest& request)> ChooseFile;
        // The MIDI export options: false for Cancel; SkipMuted in-out.
        std::function<bool(bool& skipMuted)> MidiOptions;
        std::function<bool(TPictureOptions& options)> PictureOptions;
        std::function<bool(TPdfOptions& options)> PdfOptions;
        // Writes pages First..Last (0-based) of the view's score as one
        // picture in the format of `extension` (".png" ...).
        std::function<void(TQVStream& stream, TQVScoreView& view, int first, int last,
                           const TPictureOptions& options, const std::string& extension)>
            WritePicture;
        // Writes the native score file.
        std::function<void(TQVScore& score, const std::string& fileName)> WriteScore;
        // The user may write the file.
        std::function<bool(const std::string& fileName)> FileWritable;
        // The audio export of the score into an MP3 file: true when written.
        std::function<bool(const std::string& target)> ExportAudio;
    };
    TSaveServices SaveServices;

    // Saves to FileName, or through SaveAs without a real file name; true
    // when saved (and HasFileName is then set).
    bool Save();
    // Asks for a name and a format and saves or exports; true when written.
    // A native save renames the document; an export leaves it as it is.
    bool SaveAs(bool fromSave);
    // Writes by the filter index: MIDI, karaoke and MusicXML export (result
    // false), else the native file with a backup copy first (true when
    // written). Every failure is reported.
    bool SaveToFile(const std::string& fileName, int filterIndex);
    // Copies the file on disk to the next numbered backup beside it
    // ("Song.v7.sfb") and prunes the oldest, as the settings say. A copy
    // that cannot be made whole is removed and nothing is pruned; the
    // result then says why ("The backup copy ... could not be made (...)"),
    // for the save to report with its own outcome. Empty otherwise.
    std::string MakeBackup(const std::string& fileName);
    // Asks to save a modified document; true when it may be closed.
    bool QueryClose();
    // Saves the active piece (part) as a document of its own; true when
    // written.
    bool SavePiece();
    bool SavePart();
    // The page exports; true when they wrote.
    bool ExportPicture();
    bool ExportPages(const std::string& fileName, bool singleFile);
    bool ExportPDF();
    bool ExportMP3();

    // The number of a backup copy name (the text between the document's base
    // name + ".v" and ".sfb"): 0 when it is no number that fits an int.
    static int BackupNumber(const std::string& numberText);
    // The document name (no folder, no extension) is itself a backup copy's:
    // it ends in ".v" and digits.
    static bool IsBackupCopyName(const std::string& baseName);
    // "/" and control characters become "_" (a part of a proposed file name).
    static std::string SafeFileNamePart(const std::string& text);
    // The chosen name of a save dialog for that filter: kept when it ends in
    // the filter's extension (any letter case), another of the four formats'
    // extensions replaced, else the extension appended.
    static std::string SaveAsFileName(const std::string& chosen, int filterIndex);
    // The extension of a file name with its dot, in lower case ("" for none).
    static std::string LowerExtension(const std::string& fileName);

private:
    // The filter index the last picture save dialog answered.
    int FPictureFilterIndex = 1;
    bool ChooseSaveFile(TSaveRequest& request);
    // A numbered text, with a file name for "%s".
    std::string SaveText(int number, const std::string& fileName = std::string()) const;
    // Asks to replace an existing file (Yes/No): true to go on.
    bool ConfirmReplace(const std::string& fileName);
    void ReportSaveError(const std::string& reason);
    // Saves the active piece or part (`write`) under a name the user chooses.
    bool SaveScopeCopy(const std::string& proposed, void (TQVScore::*write)(const std::string&));
    void WritePages(const std::string& fileName, TQVScoreView& view, int first, int last,
                    const TPictureOptions& options);

public:
    // -----------------------------------------------------------------------------------------

private:
    TQVDocumentHost& FHost;
    std::string FCaption = "Untitled";
    // A fingerprint of the score's native file as it would be written now;
    // empty when it cannot be written.
    std::string ScoreFingerprint() const;
    // The fingerprint of what the file holds (empty: not known).
    std::string FUnchangedFingerprint;
    // Whether the client panel still lives (a tab that took it may free it).
    QPointer<QWidget> FClientGuard;
    int FLeftWidthWritten = 0;

    // The form's creation, in order (fileeditor.cpp).
    void CreateComponents();
    void FormCreate();
    void ReadFormSettings();
    void ApplyScoreSettings();
    void BuildContextMenu();
    void BindActionItems();
    // The pictures and English hints of the buttons (viewbuttons.cpp).
    void InstallButtonFaces();
    // Event wiring (formevents.cpp).
    void ConnectEvents();
    // Settings the form reads and writes ("FFileEditor", "Score").
    int ReadInteger(const std::string& section, const std::string& name, int defaultValue) const;
    bool ReadBool(const std::string& section, const std::string& name, bool defaultValue) const;
    void WriteInteger(const std::string& section, const std::string& name, int value);
    void WriteBool(const std::string& section, const std::string& name, bool value);
    // After a view-style, data-style or page-layout click.
    void ViewChanged();
    // Lays the panels out again when the client panel is resized.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void SetDataStyle(TQVDataStyle style);
    void SetPagePerHorz(int value);
    // The "Dinamics" and "Effects" values the score queries answer with
    // (scorequeries.cpp), and the program's held values they were read at.
    const std::vector<int>& DynamicsValues();
    std::vector<int> FDynamicsValues;
    std::vector<int> FDynamicsHeld;

public:
    // Links, clipboard, note value, fret and bookmark commands (links.cpp, commands.cpp)
    // -----------------------------------------------------------------------------------------
    // Wires the link events of the score and window (links.cpp).
    void ConnectLinkEvents();
    // Adds the context menu's Point, note-value and bookmark entries and
    // wires them (commands.cpp); the fret items come with the form.
    void ConnectCommandEvents();

    // Links (links.cpp). The readable description of a link text (the
    // item's hint): "Go to page 3", "Open the web page http://...", the text
    // itself when it names no scheme.
    std::string QVScoreParceLink(TQVObject* sender, const std::string& link);
    // A link that leads out of the score: http, https and mailto go to the
    // desktop's opener; "file://" opens, through the host, an existing
    // regular file the score reads, named absolutely or relative to the
    // document's folder; anything else does nothing.
    void QVWindowGotoLink(const std::string& text);
    // What hands a web or mail link to the desktop: QDesktopServices::openUrl
    // unless replaced (nil restores it); true when it was handed on.
    using TUrlOpener = std::function<bool(const std::string& url)>;
    static void SetUrlOpener(TUrlOpener opener);

    // Clipboard, delete and select all of the main form (commands.cpp). They
    // go to the focused lane once lanes exist, else to the active window;
    // each does nothing without one, and reports an error itself.
    void Cut();
    void Copy();
    // Pastes as copied (mode 0) with the window's default-paste flag from the
    // program's "Tools"\"DefaultPaste".
    void Paste();
    void DeleteSelection();
    // Selects every symbol (scope 0).
    void SelectAll();
    bool CanCopy();
    bool CanPaste();
    // A text is being edited in place in the focused active window.
    bool IsTextEditing();

    // The zoom of the focused part of the document: a focused lane with a
    // zoom, else the active window; 100 and nothing set without either
    // (wheel.cpp).
    int GetZoom();
    void SetZoom(int value);

    // The score window's context menu: the Point tool, the note values
    // (submenu "Duration", shown only while a note or rest value is the
    // tool), the ten bookmarks to go to and to set, and the frets.
    // The note values are check items (the menu ticks the chosen one).
    TECMenuItem* MIPoint = nullptr;
    TECMenuItem* MIDuration = nullptr;
    std::vector<TECMenuItem*> MINoteItems;
    TECMenuItem* MIGotoBookmark = nullptr;
    TECMenuItem* MIToggleBookmark = nullptr;
    std::vector<TECMenuItem*> MIGotoBookmarkItems;
    std::vector<TECMenuItem*> MIToggleBookmarkItems;
    void MIPointClick();
    void MINoteClick(int duration);
    void MIGotoBookmarkClick(int index);
    void MIToggleBookmarkClick(int index);
    // A fret item: the fret of the selected tablature notes while the
    // "Duration" submenu is hidden, else the window's cursor fret for the
    // next tablature entry.
    void FretItemClick(int fret);
    // -----------------------------------------------------------------------------------------

public:
    // Entry at the cursor (cursorentry.cpp, cursormarks.cpp, cursortexts.cpp,
    // selectionattributes.cpp, insertdefaults.cpp)
    // -----------------------------------------------------------------------------------------
    // Inserts what the active palette has chosen at the active window's
    // cursor. FromWindow: a click in the score window; FromNotePalette: the
    // pitch comes from the cursor line (else the mouse line); AdvanceCursor:
    // the cursor moves past a new note or rest; UseTablature: on a tablature
    // staff the pitch comes from the cursor's string and fret. Errors are
    // reported, never raised.
    void InsertAtCursor(bool fromWindow, bool fromNotePalette, bool advanceCursor, bool useTablature);
    // Sounds a MIDI key at the cursor's voice (after its part's
    // transposition); a key outside 0..127 is not sent. Modes 0 and 3 send
    // the voice's program first; 2 and 3 start the preview's close timer.
    void PlayPreviewPitch(int pitch, int duration, uint8_t drumStyle, int mode);
    // Applies the pressed palette button's attribute to the selected notes;
    // true when the score changed something.
    bool ApplyToSelection(const std::string& button);
    // Sounds the note the last attribute change touched (when PlayMouse is
    // on) and forgets it.
    void PreviewChangedNote();
    // Copies the program's insert defaults into the score (nothing yet).
    void ApplyInsertDefaults();

    // The score operations entry calls (replaceable, for the tests).
    TQVEntryOperations& EntryOperations();
    void SetEntryOperations(std::unique_ptr<TQVEntryOperations> operations);

    // The triplet feel chosen last (0 none, 1 eighths, 2 sixteenths).
    int TripletFeelMode = 0;

    // Pitches: a diatonic step number n (60 is middle C) as octave and step,
    // by floor division; false for an octave outside 0..9.
    static bool StepNumberPitch(int n, int& octave, int& step);
    // The MIDI key of an octave, step (0 C .. 6 B) and accidental.
    static int PitchKey(int octave, int step, int accidental);
    // A MIDI key spelt against a key signature (code: 0 none, 1..7 sharps,
    // 11..17 flats; minor): octave, step and accidental in semitones.
    struct TSpelledKey {
        int Octave = 0, Step = 0, Accidental = 0;
    };
    static TSpelledKey SpellKey(int key, int keyCode, bool minor);

private:
    // The working state of one InsertAtCursor.
    struct TEntryState {
        TQVPaletteAccess* Palette = nullptr;
        TQVWindow* Window = nullptr;
        TQVStaff* Staff = nullptr;
        bool FromWindow = false, FromNotePalette = false, Advance = false, UseTablature = false;
        std::vector<int> Codes;
        int Accidental = 0;
        uint8_t Bracket = 0;
        uint16_t Tuplet = 0;
    };
    // Shared so the form's destructor needs no complete type.
    std::shared_ptr<TQVEntryOperations> FEntryOperations;
    void InsertAtCursorBody(TEntryState& state);
    void InsertNotesBranch(TEntryState& state);
    void InsertNoteAtCursor(TEntryState& state, int duration);
    void InsertRestAtCursor(TEntryState& state, int duration);
    void InsertAuxiliaryAtCursor(TEntryState& state, int duration);
    // The mark buttons of the notes palette (cursormarks.cpp): true when
    // one of the given group was down and was handled.
    bool InsertNotesMark(TEntryState& state, const std::string& button);
    int OfferedTempo(TQVPaletteAccess& palette, TQVWindow* window);
    void InsertSymbolsBranch(TEntryState& state);
    // The design and chords palettes (cursortexts.cpp).
    void InsertDesignBranch(TEntryState& state);
    // After an insert: point mode when Effects\SingleInput is on.
    void SingleInputPoint(TQVPaletteAccess& palette, const std::string& pointButton);
    // Settings entry reads (their defaults without program settings).
    bool PlayMouseOn() const;
    bool SingleInputOn() const;
    bool InvertTextOn() const;
    int DefaultNoteDuration() const;
    // The presentation of a new item through the host.
    TQVPresentation Presentation(int styleId, bool coordinated = false, float x = 0, float y = 0);
    // -----------------------------------------------------------------------------------------

public:
    // Mouse in the score window: press, item click, release, wheel, default positions (mousedown.cpp, itemclick.cpp, mouseup.cpp, wheel.cpp, defaultpositions.cpp)
    // -----------------------------------------------------------------------------------------
    // Wires the window's click, press, release and wheel events and the
    // score's default positions to the handlers below and adds the context
    // menu's edit and embedded-object entries (the form's creation).
    void ConnectMouseEvents();

    // A press in the window, after the window's own handling (mousedown.cpp).
    // Right: the context menu is brought up to date and opens at the point;
    // middle: the notes palette's dot goes up or down; left: the symbols and
    // design palettes arm their drag tools at the point; a left double click
    // above the status strip runs the editor of the first selected kind.
    void QVWindowMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, bool doubleClick, int x, int y);
    // CMWindow's entries for the selection, the tool and the bookmarks.
    void PrepareContextMenu();
    // The context menu's edit entries by action name ("AEditClef" ...).
    std::vector<std::pair<std::string, TECMenuItem*>> EditItems;
    // The embedded-object submenu (always hidden: this system runs no
    // embedded objects), its fixed entries and the menu's separators.
    TECMenuItem* MIEditOleObject = nullptr;
    TECMenuItem* MIInsertObject = nullptr;
    TECMenuItem* MIOleObjectSeparator = nullptr;
    TECMenuItem* MIWindowSeparator0 = nullptr;
    TECMenuItem* MIWindowSeparator3 = nullptr;
    // Runs an edit action of the selected item (its entry, a double click):
    // the hook when set, else the item action of that name.
    void RunEditAction(const std::string& name);
    std::function<void(const std::string& name)> OnEditAction;

    // Clicks that reach the score (itemclick.cpp). A click on the page:
    // entry at the cursor from the window. A click on a laid-out item: a
    // note sounds, then the active palette erases the item, gives the note
    // an attribute or a mark, starts a slur, tie, glissando or slide from
    // it, or enters at the cursor.
    void QVWindowScoreClick();
    void QVWindowItemClick(TQVCalcItem* item);

    // A release over the window (mouseup.cpp): the click-placed objects of
    // the design palette (texts, symbols, pictures, page marks, names,
    // chord diagrams) and the notes palette's musical insertions; the design
    // palette goes back to its Point tool after the window has released its
    // drag tool.
    void QVWindowMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    // The embedded-object commands, the double click on such an object
    // and its insertion tool: this system has no embedded-object servers,
    // which each says in a message (NoEmbeddedObjects).
    void OleVerbClick(TECMenuItem* sender);
    void MIInsertObjectClick();
    void ReportNoEmbeddedObjects();

    // The wheel over the window (wheel.cpp): while the notes palette is the
    // tool and a note or rest value is down, the next shorter (towards the
    // user) or longer value; true when handled (the window does not scroll).
    bool QVWindowMouseWheel(Qt::KeyboardModifiers shift, int delta, int x, int y);
    // A lane under the score as the zoom commands see it; the lanes
    // implement it.
    class TZoomableLane {
    public:
        virtual ~TZoomableLane() = default;
        virtual TQVLaneKind LaneKind() const = 0;
        virtual int LaneZoom() const = 0;
        virtual void SetLaneZoom(int value) = 0;
    };
    // The first open lane of a zoom kind (1 velocity, 2 piano roll, 3 events
    // or sounds, 4 tempo, 5 the split window) 25 percent in (below 900) or
    // out (above 25); nothing without one.
    void ZoomIn(int laneKind);
    void ZoomOut(int laneKind);

    // The score's GetDefaultPosition (defaultpositions.cpp): the offsets
    // (and for some kinds the attach byte) of a new mark, chord symbol or
    // lyric from the style's default item, else from the "Positions"
    // settings; false for other item types.
    bool QVScoreGetDefaultPosition(TQVObject* sender, uint8_t itemType, TFPoint& point, uint8_t& attach);

private:
    // The left press being handled, or released, began on the window's
    // rulers or its status bar: those keep it, no tool acts on it.
    static bool OnRulerOrStatus(const TQVWindow& window);
    // The pieces of the handlers above.
    void ContextMenuPress(TQVWindow& window, int x, int y);
    void DotPress();
    void SymbolsDragPress(TQVPaletteAccess& palette, TQVWindow& window, int x, int y);
    void DesignDragPress(TQVPaletteAccess& palette, TQVWindow& window, int x, int y);
    void DoubleClickEditor(TQVWindow& window);
    void PlayClickedNote(const TQVNote& note);
    void NotesItemClick(TQVPaletteAccess& palette, TQVWindow& window, TQVCalcItem& item);
    bool NotesItemAttribute(TQVPaletteAccess& palette, TQVItem* target);
    bool NotesItemMark(TQVPaletteAccess& palette);
    void NotesItemDrag(TQVPaletteAccess& palette, TQVWindow& window, TQVCalcItem& item);
    void ArmNotesConnection(TQVPaletteAccess& palette, TQVWindow& window, TQVCalcItem& item);
    // The release of a curve's drag that a press on a note started while a
    // value button was down: released on that note it was a click, which
    // enters a note at the cursor instead; true when it did.
    bool NotesConnectionClick(TQVPaletteAccess& palette, TQVWindow& window, int x, int y);
    void SymbolsItemClick(TQVPaletteAccess& palette, TQVItem* target);
    void DesignRelease(TQVPaletteAccess& palette, TQVWindow& window, int x, int y);
    // The design palette's Point tool, pressed once the event loop is back
    // (after the window's own release).
    void QueueDesignPoint();
    // The lane of the zoom kind that the zoom buttons step; nil when none.
    TZoomableLane* ZoomLane(int laneKind) const;

public:
    // -----------------------------------------------------------------------------------------

public:
    // The style bar's side of the document (selectionstyle.cpp)
    // -----------------------------------------------------------------------------------------
    // Show: the bar shows the style of the selection (the user's own style
    // kept first); false: the user's own style comes back.
    void ShowSelectionStyle(bool show);
    // The value goes to the selection of the active window (one undo step
    // each); the name, size and flags also become the score's defaults for
    // new texts. Without an active window nothing happens.
    void ApplySelectionFontName(const std::string& name);
    void ApplySelectionFontSize(double size);
    void ApplySelectionFontStyle(uint8_t flags);
    void ApplySelectionColor(uint32_t color);

public:
    // MIDI step entry, recording, item and undo names (midientry.cpp, recording.cpp, itemnames.cpp)
    // -----------------------------------------------------------------------------------------
    // The name of an item's kind in the interface language; "" for a type
    // that has no name (a MIDI event ...).
    std::string GetItemKindName(const TQVItem& item) const;
    // The text number of an item type's name (-1: none) and of an undo
    // kind's name (24, "Change", for a kind not listed).
    static int ItemKindText(uint8_t type);
    static int UndoKindText(uint8_t kind);
    // Appends the name of an undo kind.
    void AddUndoKindName(uint8_t kind, std::vector<std::string>& strings) const;
    // The names of the score's undo (redo) records, newest first; the list
    // is cleared first.
    void GetUndoNames(std::vector<std::string>& strings) const;
    void GetRedoNames(std::vector<std::string>& strings) const;

    // One message of the MIDI keyboard (main thread; Time is not used).
    // While the active window records in real time the keys are captured
    // for RecordStep; otherwise each note-on enters a note or rest at the
    // cursor as the recording panel says, and the cursor advances once
    // every held key is released. Errors are reported, never raised.
    void MidiInput(uint8_t status, uint8_t key, uint8_t velocity, uint32_t time);
    // Hands the playback's MIDI input and record start to MidiInput and
    // StartRecording (the form's creation).
    void ConnectMidiInput();
    // The head of new notes the notes palette chose (0 the normal head).
    int GetNotesDrumStyle();
    // The head the recording panel's drum button gives (0: none).
    int GetRecordingDrumStyle();
    // Sets up recording (Following: score following) in the active window
    // from the program's Record settings.
    void StartRecording(bool following);
    // Writes the released keys into the score (the main timer, every 20 ms
    // while recording); states of held keys move on.
    void RecordStep();
    // The recording panel's state (buttons "CBActive", "CBPause" (rest
    // mode), "CBDot", "CBTreole", "CBTremolo", "CBLiga", "CBDrumNote",
    // "CBAutoTone"; values "UDDot", "Treole", "UDTremolo", "DrumIndex",
    // "HalfTone", "ToneDirection"); its ReleaseButtons releases the dot,
    // slur, tremolo and tuplet buttons. Empty, or answering nil: the panel's
    // defaults.
    std::function<TQVPaletteAccess*()> RecordingPanel;
    // The held keys: the playback's while the form has one, else the
    // form's own.
    TQVRecordInputs& RecordInputs();

private:
    TQVPaletteAccess& RecordingState();
    void StepNoteOn(TQVPaletteAccess& panel, TQVWindow& window, uint8_t key, uint8_t velocity);
    void StepNoteOff(TQVPaletteAccess& panel, TQVWindow* window, uint8_t key);
    void RealTimeNoteOn(TQVPaletteAccess& panel, TQVWindow& window, uint8_t status, uint8_t key, uint8_t velocity);
    void RealTimeNoteOff(TQVPaletteAccess& panel, TQVWindow& window, uint8_t status, uint8_t key, uint8_t velocity);
    void WriteRecord(TQVPaletteAccess& panel, TQVWindow& window, const TQVRecordInput& record);
    std::shared_ptr<TQVRecordInputs> FOwnRecordInput;
    std::shared_ptr<TQVPaletteAccess> FRecordingDefaults;

public:
    // MIDI event lane commands (eventcommands.cpp, lanes/eventlane.h)
    // -----------------------------------------------------------------------------------------
    // The buttons of the event lane's panel PEvent: "Add event", "Edit
    // event", "Delete event", the filter buttons and the zoom buttons (the
    // floating lane's window has the same, AddLaneButtons).
    TECCharButton* CBAddEvent = nullptr;
    TECCharButton* CBEditEvent = nullptr;
    TECCharButton* CBDeleteEvent = nullptr;
    // The open event lanes (in OpenLanes).
    std::vector<TQVEventEditor*> EventLanes() const;
    // Binds a new event lane to the form: its events, the filter of
    // EventStyle, the score, scrolled to its bottom. The lane host calls it
    // once the lane is in OpenLanes.
    void AttachEventLane(TQVEventEditor* lane);
    // The commands (the lane's Insert, Enter and Delete keys and a double
    // click on a row call them too). Add: the dialog's bytes become a new
    // event item at the lane's tick in the cursor's measure column, shown
    // and chosen in the lane (a lane listing the score's events alone
    // turns to all events); Edit: the chosen event item gets the dialog's
    // bytes; Delete: asked first, then the lane frees its chosen event
    // items. A text that is not pairs of hexadecimal digits is refused
    // with a message.
    void CBAddEventClick();
    void CBEditEventClick();
    void CBDeleteEventClick();
    // The filter buttons: the next filter (all, score events, event items),
    // written to "FFileEditor"\"EventStyle" and given to every event lane.
    void CBAllEventsClick();
    void CBScoreEventsClick();
    void CBInvisibleEventsClick();
    // "Edit event" and "Delete event" follow the lane's editable event.
    void UpdateEventButtons(TQVEventEditor* lane);
    // The bytes of an event text (hexadecimal digit pairs, either case);
    // nothing for an empty text, an odd count or another character.
    static std::optional<std::vector<uint8_t>> EventTextBytes(const std::string& text);

private:
    void SetEventStyle(int style);

public:
    // -----------------------------------------------------------------------------------------

public:
    // Sound lane and sound list (soundlane.cpp, soundcommands.cpp, soundlist.cpp)
    // -----------------------------------------------------------------------------------------
    // The sound buttons of a panel: "Add sound", "Edit sound", "Delete
    // sound", the zoom buttons, the split button "Sound list of document"
    // and the "Volume" track (PSound's, made with the first sound lane; the
    // floating "Sound editor" has its own).
    struct TSoundControls {
        TECCharButton* CBAddSound = nullptr;
        TECCharButton* CBEditSound = nullptr;
        TECCharButton* CBDeleteSound = nullptr;
        TECCharButton* CBSoundList = nullptr;
        class TECImageTrack* ITSoundVolume = nullptr;
    };
    TSoundControls SoundControls;
    // Makes the sound controls in a panel, wired to this form.
    void AddSoundControls(QWidget* panel, TSoundControls& controls);
    // The sound list entry the split button inserts (-1: none).
    int FSoundIndex = -1;
    // The open sound lanes (in OpenLanes).
    std::vector<class TQVSoundEditor*> SoundLanes() const;
    // Binds a new sound lane to the form: its events, the score, the
    // controls (made on the first call). The lane host calls it once the
    // lane is in OpenLanes.
    void AttachSoundLane(TQVSoundEditor* lane);
    // The commands (the lane's Insert, Enter and Delete keys and a double
    // click call them too). Add: a ".wav" (kind 0), ".mp3" or ".wma" (kind 1)
    // file becomes a sound at the lane's tick in the cursor's column; Edit:
    // the chosen sound gets a ".wav" or ".mp3" file's clip; Delete: asked
    // first. Other files change nothing.
    void CBAddSoundClick();
    void CBEditSoundClick();
    void CBDeleteSoundClick();
    // The split button: its main part inserts entry FSoundIndex of the
    // sound list; its drop part opens the sound list window below it.
    void CBSoundListClick();
    void CBSoundListButtonClick(QWidget* button = nullptr);
    // The sound list window's choice becomes FSoundIndex and the caption.
    void SoundChosen(int index);
    void SoundLaneMouseUp(bool doubleClick);
    // "Edit sound" and "Delete sound" follow the lane's selection; the
    // volume track shows the chosen sound's volume, hidden without one.
    void UpdateSoundButtons(TQVSoundEditor* lane);
    // The volume track moved (trackinteraction.cpp): every sound lane's
    // chosen sound gets its position.
    void ITSoundVolumeChange(TECImageTrack& sender);
    // The score's sound list: a ".wav", ".mp3" or ".wma" file appended as
    // an entry named as the file (false for another file); an entry removed
    // with the sound items after it renumbered (false, with a message, while
    // a sound item plays it). Both mark the document modified.
    bool AddSoundEntry(const std::string& fileName);
    bool RemoveSoundEntry(int index);
    // The open dialog of the sound commands and the sound list (a file
    // name, empty when cancelled): ChooseSoundFile when set (the tests),
    // else a file dialog with the filter, opened in SoundFolder; the folder
    // of the file chosen is remembered for the next one.
    std::function<std::string(const std::string& filter)> ChooseSoundFile;
    std::string AskSoundFile(const std::string& filter);
    // The sound dialogs' folder: the last sound's while it exists, else the
    // user's music folder, else the documents folder, else home.
    std::string SoundFolder() const;
    // The clip kind of a sound file by its extension (0 ".wav", 1 ".mp3"
    // and, when allowed, ".wma"); -1 for another file.
    static int SoundKindOf(const std::string& fileName, bool allowWma);

private:
    void ForEachSoundControls(const std::function<void(TSoundControls&)>& body);
    bool SoundControlsMade = false;

public:
    // Track list, its interaction and note entry from the piano roll (tracklist.cpp, trackinteraction.cpp, pianorollentry.cpp)
    // -----------------------------------------------------------------------------------------
    // The track tree (in PTracks): pieces, their parts, staves and voices with the parts' and
    // voices' playback settings; its menu and the menu's items.
    TECPropertyView* PVTracks = nullptr;
    TECContextMenu* CMTracks = nullptr;
    TECMenuItem* MIMoveUp = nullptr;
    TECMenuItem* MIMoveDown = nullptr;
    TECMenuItem* MIAll = nullptr;
    TECMenuItem* MISolo = nullptr;
    TECMenuItem* MIEntireDocument = nullptr;
    TECMenuItem* MIActivePartOnly = nullptr;
    // Break the loops between the cursor and the selected row, and between
    // model refreshes of cells and the grid's change event.
    bool SelectingTrack = false;
    bool ChangingTrack = false;
    // What the next click on the mute column's title gives every row.
    bool FMuteAllState = false;
    // Makes the tree and its menu and follows the score's tree events (the
    // form's creation).
    void CreateTrackList();
    // The row of a piece, part, staff or voice (a voice's row under its
    // second staff with secondStaff); nil when it has none.
    TECPropertyNode* TrackRow(const TQVObject* object, bool secondStaff = false) const;
    // The object a row shows (nil for none).
    static TQVObject* TrackObject(const TECPropertyNode* row);
    // Builds the whole tree from the score again (expansion kept).
    void RebuildTrackList();
    // The score's tree events.
    void QVScoreAddItem(TQVObject* sender, TQVObject* owner);
    void QVScoreItemChanged(TQVObject* sender, TQVObject* owner);
    void QVScoreDeleteItem(TQVObject* sender, TQVObject* owner);
    void QVScoreItemMoved(TQVObject* sender, TQVObject* owner);
    // The grid's events: an edited cell into the model; the chooser of the
    // current cell; a selected row moves the window's cursor.
    void PVTracksChangeData(TECPropertyNode& node);
    void PVTracksEditButtonClick();
    void PVTracksSelectCell(int col, int row, bool& canSelect);
    // The track list's share of the window's active change: the row of the
    // cursor's voice selected, enabled states and bold rows.
    void TrackActiveChanged(TQVVoice* voice);
    void UpdateTrackEnabled();
    void UpdateTrackFonts(bool force);
    // The volume and pan popup's value into the current cell (negative:
    // not set).
    void VolumePanChanged(int value);
    // The choosers of the Instrument and Channel cells (replaceable for the
    // tests): the program (0-based) and bank-select word of a part or voice;
    // the play-device row and channel (0-based). False: cancelled.
    std::function<bool(TQVObject* object, int& program, int& bank)> ChooseTrackInstrument;
    std::function<bool(TQVObject* object, int& deviceRow, int& channel)> ChooseTrackDevice;
    // Opens the volume and pan popup for a value (-1: not set) at a screen
    // point (its top-right corner); replaceable for the tests.
    std::function<void(int value, QPoint topRight)> ShowVolumeBalance;

    // Mouse on the tree (trackinteraction.cpp): the mute column's title
    // mutes or unmutes every row; a double click opens the row's properties;
    // a left press starts a drag; a right press opens CMTracks.
    void PVTracksMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, bool doubleClick, int x, int y);
    void PVTracksMouseMove(int x, int y);
    void PVTracksMouseUp(int x, int y);
    // A drop of the dragged row on the target row is allowed.
    bool PVTracksDragOver(TECPropertyNode* dragged, TECPropertyNode* target) const;
    // Asks and moves the dragged row's object onto the target's.
    void PVTracksDragDrop(TECPropertyNode* dragged, TECPropertyNode* target);
    void AMoveUpExecute();
    void AMoveDownExecute();
    void MIAllClick();
    void ASoloExecute();
    void MuteAllClick();

    // Note entry from the piano roll (pianorollentry.cpp): a click on a key
    // row enters a note of the Notes palette's value at that measure and
    // tick, spelt in the key at the cursor.
    void InsertFromPianoRoll(QObject* sender, int measure, int position, int note);
    // The Notes palette's value (0: none) for every open piano roll.
    void SetPlaybackLaneDuration(int duration);
    int PlaybackLaneDuration() const { return FPlaybackLaneDuration; }

private:
    std::shared_ptr<TQVTrackRows> FTrackRows;
    int FPlaybackLaneDuration = 0;
    void AddTrackRow(TQVObject* sender, TQVObject* owner);
    void FillTrackRow(TECPropertyNode& row, TQVObject* object, bool secondStaff);
    std::string TrackCaption(TQVObject* object, const TECPropertyNode* row) const;
    void SetAllMutes(bool mute);
    void MoveTrack(int delta);
    void ShowTracksMenu(int x, int y);
    // A row's properties command (piece, part, staff or voice) run.
    void RunTrackProperties(const TECPropertyNode* node);

public:
    // Lanes hosting (lanemanager.cpp, lanehosting.cpp)
    // -----------------------------------------------------------------------------------------
    // The splitter between the score window and a docked lane, and the button
    // panels of the lanes (each shown only while its lane is docked; the
    // event, lyric and sound panels stay empty).
    QWidget* SEditor = nullptr;
    QWidget* PVelocity = nullptr;
    QWidget* PPlayback = nullptr;
    QWidget* PEvent = nullptr;
    QWidget* PLyric = nullptr;
    QWidget* PSound = nullptr;
    QWidget* PTempo = nullptr;
    QWidget* PSplit = nullptr;
    // PEdit's "Window" (float every lane) and "Close editor".
    TECCharButton* CBUnttachEditor = nullptr;
    TECCharButton* CBCloseEdit = nullptr;
    // The auto-repeat of the lane buttons (100 ms, off until a press).
    QTimer* TClick = nullptr;
    // Set while the form closes a host window itself.
    bool ClosingLanes = false;
    // The docked lane's top offset (PEdit lies over its top right corner).
    static constexpr int DockedLaneTop = 33;

    // The kind of an open lane (lkNone for anything else).
    static TQVLaneKind LaneKindOf(const QObject* lane);
    // The first open lane of a kind; nil when none is open.
    QObject* FirstLane(TQVLaneKind kind) const;
    bool HasLane(TQVLaneKind kind) const { return FirstLane(kind) != nullptr; }
    // The lane shown under the score; nil while none is docked.
    QWidget* DockedLane() const;
    // The window a floating lane lives in (created on its first float).
    QWidget* LaneHost(const QObject* lane) const;
    // Every host window the form has made (shown or not).
    std::vector<TQVLaneHostForm*> LaneHosts() const;
    // The stored height of a docked lane of the kind, else its default (164
    // velocity and tempo, 200 the others).
    int DockedLaneHeight(TQVLaneKind kind) const;
    // Its value name in "FFileEditor" ("VelocityHeight" ...).
    static const char* LaneHeightName(TQVLaneKind kind);
    // The height the docked lane has asked for (the splitter changes it).
    int DockedHeight() const { return FDockedHeight; }
    void SetDockedHeight(int value);

    // Close the open lane of the kind, else open one (closing the docked
    // lane first, and a split view whatever the mode) and fill it.
    void ToggleLane(TQVLaneKind kind);
    void ToggleVelocityLane() { ToggleLane(TQVLaneKind::lkVelocity); }
    void TogglePlaybackLane() { ToggleLane(TQVLaneKind::lkPlayback); }
    void ToggleEventLane() { ToggleLane(TQVLaneKind::lkEvents); }
    void ToggleLyricLane() { ToggleLane(TQVLaneKind::lkLyrics); }
    void ToggleSoundLane() { ToggleLane(TQVLaneKind::lkSounds); }
    void ToggleTempoLane() { ToggleLane(TQVLaneKind::lkTempo); }
    void ToggleSplitWindow() { ToggleLane(TQVLaneKind::lkSplit); }
    bool HasVelocityLane() const { return HasLane(TQVLaneKind::lkVelocity); }
    bool HasPlaybackLane() const { return HasLane(TQVLaneKind::lkPlayback); }
    bool HasEventLane() const { return HasLane(TQVLaneKind::lkEvents); }
    bool HasLyricLane() const { return HasLane(TQVLaneKind::lkLyrics); }
    bool HasSoundLane() const { return HasLane(TQVLaneKind::lkSounds); }
    bool HasTempoLane() const { return HasLane(TQVLaneKind::lkTempo); }
    bool HasSplitWindow() const { return HasLane(TQVLaneKind::lkSplit); }

    // Docked (true: the most recent lane under the score, the others freed)
    // or floating (every lane in a window of its own); stored as
    // "AttachedEditors".
    void SetAttachedEditors(bool value);
    // The lane becomes the most recent one (nothing when it is not open).
    void ActivateLane(QObject* lane);
    // A host window was closed by the user: the lane leaves OpenLanes and
    // no lane reopens with the next document (nothing while ClosingLanes).
    void LaneClosed(QObject* lane);
    // "Close editor": the first open lane closes. "Window": lanes float.
    void CBCloseEditClick();
    void CBUnttachEditorClick();
    // Floating lanes all close (another tab becomes active); nothing docked.
    void CloseFloatingLanes();

    // The open lanes of a kind load the score again (a lane in a batch of
    // its own is skipped); FillAllLanes runs them all when a lane is open.
    void FillVelocityLanes();
    void FillPlaybackLanes();
    void FillLyricLanes();
    void FillTempoLanes();
    void FillAllLanes();

    // --- the lyric lane (lanes/lyriclane.*, lyriccommands.cpp) ---
    // The verse the lyric lanes show, 1..16 (the verse control's value);
    // setting it refills them.
    int LyricVerse() const { return FLyricVerse; }
    void SetLyricVerse(int verse);
    // The lyric lane that has the focus; nil when none has. The Edit
    // commands go to it while it has.
    TQVLyricEditor* FocusedLyricLane() const;
    // A new lyric lane, its new lyrics in the main form's lyric
    // presentation.
    TQVLane* CreateLyricLane();
    int FLyricVerse = 1;
    // Every open lane moves to the active window's cursor.
    void LanesFollowCursor();
    // The note lanes mark the notes selected in the window.
    void LanesSelectionChanged();
    // The cursor moved: the lanes load another voice, staff, part or piece
    // when it changed, then follow the cursor.
    void LanesActiveChanged();

    // The lane buttons: each acts on the first open lane of its kind.
    void SBIncVelocityClick();
    void SBDecVelocityClick();
    void SBAlignVelocityClick();
    void SBIncTempoClick();
    void SBDecTempoClick();
    void SBIncSizeClick();
    void SBDecSizeClick();
    void SBShiftRightClick();
    void SBShiftLeftClick();
    void CBShiftUpClick();
    void CBShiftDownClick();
    void CBAddEffectClick();
    void CBDeleteEffectClick();
    // Auto-repeat: a press arms TClick with the button's click; the first
    // tick only arms, every later tick clicks; the release stops it.
    using TLaneClick = void (TFFileEditor::*)();
    void RepeatButtonDown(TLaneClick click);
    void RepeatButtonUp();
    void TClickTimer();
    TLaneClick RepeatClick() const { return FRepeatClick; }

    // A click of the piano roll in insertion mode (measure index, tick, MIDI
    // key); the note insertion sets it.
    std::function<void(int measure, int tick, int key)> OnPlaybackNote;

private:
    TLaneClick FRepeatClick = nullptr;
    bool FRepeatArmed = false;
    int FDockedHeight = 164;
    // What the lanes were loaded for (piece, part, staff, voice of the cursor).
    const void* FLanesPart = nullptr;
    const void* FLanesPiece = nullptr;
    int FLanesVoiceCode = -1;
    // Made with the form (lanehosting.cpp), the stored lane reopened after
    // its creation, the lanes and their windows freed before the form.
    void CreateLaneControls();
    void OpenRequestedLane();
    void DestroyLanes();
    // PEditor's inside: the window, the splitter and the docked lane; the
    // lane panels and PEdit on the client panel.
    void ArrangeEditor();
    void ArrangeLanePanels();
    QWidget* LanePanel(TQVLaneKind kind) const;
    QWidget* CreateLane(TQVLaneKind kind);
    void DockLane(QWidget* lane);
    void FloatLane(QWidget* lane);
    // Writes the lane's height (when asked), frees it with its window and
    // hides its panel and PEdit.
    void CloseLane(QObject* lane, bool writeHeight);
    void HideLaneControls(TQVLaneKind kind);
    void SetLaneTop(QWidget* lane, int top);
    void WriteLaneChoice(TQVLaneKind kind);
    void FillLanes(TQVLaneKind kind);
    void RememberLaneSource();
    template <class TLaneType> TLaneType* FirstLaneOf(TQVLaneKind kind) const;

public:
    // Property panel (propertypanel.cpp, propertyvalues.cpp)
    // -----------------------------------------------------------------------------------------
    // The panel under the track tree: the item chooser CBItems in its header
    // PItemName over the grid PVProperties ("Name", "Value"). PProperties
    // holds them; CreatePropertyPanel puts it into the left column's bottom
    // container PLeftBottom.
    QWidget* PProperties = nullptr;
    QWidget* PItemName = nullptr;
    QComboBox* CBItems = nullptr;
    TECPropertyView* PVProperties = nullptr;
    void CreatePropertyPanel();
    // Rebuilds the chooser and the rows from the active window's selection
    // (nothing while busy, collapsed to height 0 or without a window).
    void UpdatePropertyPanel();
    // The grid's value change: the row's value, converted and checked for
    // every target first, is written into the selected items (or the
    // chooser's item) as one undo step; a refused value changes nothing and
    // is reported. The panel is rebuilt afterwards.
    void ApplyPropertiesPanel(TECPropertyNode& node);
    void CBItemsChange();
    bool IsPropertyEditorFocused() const;
    // The chooser's entries: the item each stands for.
    const std::vector<TQVItem*>& ChooserItems() const { return FChooserItems; }
    // Lengths in eighths of a score unit, shown and typed in the page unit.
    // ParseLength reads the leading number (0 for none); TryParseLength is
    // false when the text does not begin with a number.
    std::string FormatLength(double eighths) const;
    double ParseLength(const std::string& text) const;
    bool TryParseLength(const std::string& text, double& eighths) const;
    // The ellipsis of the current row opens its chooser at the cell; a pick
    // sets the then current row's value (and so applies it).
    void PVPropertiesEditButtonClick();
    void SetCurrentPropertyValue(const QVariant& value);
    // Draws the value cell of a row that is not text; false: the grid draws.
    bool PVPropertiesDrawData(QPainter& painter, int col, int row, const QRect& rect);
    // How the choosers open (the main form may replace them; the tests
    // answer in their place). Empty members take the panel's own: a colour
    // dialog, the popup list drawing values as the grid does, the music
    // fonts "Classic" and "Jazz" and the installed font families.
    struct TPropertyChoosers {
        std::function<void(uint32_t current, QPoint at, std::function<void(uint32_t)> chosen)> ChooseColor;
        // Shows values to pick from (drawn as rows of that kind, or the
        // texts when given) and calls back with the picked index.
        std::function<void(TQVPropertyShow show, const std::vector<QVariant>& values, const QStringList& texts,
                           QPoint at, std::function<void(int index)> chosen)>
            ChooseFromList;
        // The music-font menu's entries in order ("Classic", "Jazz", then
        // the catalog's fonts: style 12 + i is entry 2 + i).
        std::function<QStringList()> MusicFonts;
        std::function<QStringList()> FontNames;
        // The glyphs of the notes palette's drum heads (head style 5 + i).
        std::function<std::vector<std::string>()> DrumHeads;
    };
    TPropertyChoosers PropertyChoosers;

private:
    bool FPropertyBusy = false;
    TQVMeasure* FItemsMeasure = nullptr;
    std::vector<TQVItem*> FChooserItems;
    void FillItemChooser();
    // The chooser's chosen item while the score still holds it; nil else.
    TQVItem* ChosenItem();
    void CollectPropertySet(std::vector<int>& ids, TQVItem*& first);
    void BuildPropertyRows(const std::vector<int>& ids, TQVItem* first);
    void ShowPropertyValue(TECPropertyNode& node, int id, const TQVItem& item);
    QStringList PropertyEntryTexts(int id) const;
    QStringList MusicFontEntries() const;
    std::vector<std::string> DrumHeadGlyphs() const;
    // The value a row's text or value becomes for one item; false when the
    // item's field cannot hold it.
    bool ConvertPropertyValue(const TECPropertyNode& node, int id, const TQVItem& item, TQVVariant& value) const;
    // The follow-ups of a written value (chords, stems, beams, slurs).
    void AfterPropertyWritten(TQVItem& item, int id, std::vector<TQVItem*>& dynamicsRange,
                              std::vector<TQVItem*>& dynamics);
    // The velocities of the notes from a dynamic mark on.
    void UpdateMarkVelocities(TQVItem& mark);
    // A note's new stem direction given to its beam group, or to its chord.
    void TurnPartnerStems(TQVNote& note, TQVMeasure& measure);

public:
    // -----------------------------------------------------------------------------------------

public:
    // Side panels and item actions (sidepanels.cpp, itemactions.cpp)
    // -----------------------------------------------------------------------------------------
    // The left column: SLeft (horizontal) holds PLeft and PEditor; SLeftTop
    // (vertical, inside PLeft) holds the track tree's container PTracks
    // above the property panel's container PLeftBottom.
    QSplitter* SLeft = nullptr;
    QSplitter* SLeftTop = nullptr;
    QWidget* PTracks = nullptr;
    QWidget* PLeftBottom = nullptr;
    // Makes the splitters and containers (the form's creation).
    void CreateSidePanels();
    // Lays SLeft over the client panel and the column's sizes into the
    // splitters, cut so that the score area and the tree stay visible, and
    // places the tabs (ArrangePanels).
    void ArrangeSidePanels(int width, int height);
    // The shown states of the property panel and of the left column (the
    // splitters stay; a folded panel is hidden in its splitter).
    bool FPropertiesShown = true;
    bool FLeftShown = true;
    // Reads "PropertiesHide", "InstrumentsHide", "PropertiesHeight" and
    // "LeftWidth" (sizes cut to what a screen shows) and applies them (the
    // form's creation, after the form's own settings).
    void ReadSidePanelSettings();
    // The tabs: fold or unfold, then write the state and the size.
    void HSPropertiesClick();
    void HSInstrumentsClick();
    // Bring the panel and the column in line with their shown states; a
    // folding keeps the current size for the unfolding.
    void ApplyPropertiesPanel();
    void ApplyLeftColumn();
    // A drag of a splitter: the new size is kept and written at once.
    void SLeftTopMoved();
    void SLeftMoved();
    // Rebuilds the property panel for the current selection; run when the
    // panel unfolds (set by the panel's maker).
    std::function<void()> RebuildPropertyPanel;

    // The item actions: the selected items of the action's kind shown in
    // its dialog (read from the last one met); on OK the checked values go
    // to every selected item of the kind in one undo step. A value out of
    // the item's range is refused with a message and writes nothing.
    // Runs the action of that name; false for one without a dialog here
    // (chord symbols and chord diagrams).
    bool RunItemAction(const std::string& name);
    static bool HasItemDialog(const std::string& name);
    void AEditClefExecute();
    void AEditToneExecute();
    void AEditRepeatExecute();
    void AEditVoltaExecute();
    void AEditAccoladeExecute();
    void AEditPageNumberExecute();
    void AEditTempoExecute();
    void AEditTreoleExecute();
    void AEditVorschlagExecute();
    void AEditBarreExecute();
    void AEditFlajoletExecute();
    void AEditLinkExecute();
    void AEditTextExecute();
    void AEditLyricExecute();
    void AEditInscriptionExecute();
    void AEditInstrumentNameExecute();
    void AEditImageExecute();
    // What "Save chord" and "Save symbol" store (their dialogs and
    // libraries are not part of this form; the actions stay hidden). The
    // selected notes of one chord outside grace-note groups: the first
    // selected note and those of its voice, tick and measure.
    std::vector<TQVItem*> SelectedChordNotes();
    // Copies of the selected texts, pictures, lines, rectangles, ellipses
    // and arcs, moved so that their common box starts at (0, 0), with the
    // box's size; nil when no such object is selected.
    std::unique_ptr<TQVUserSymbol> SymbolFromSelection();

private:
    TQVEditing& ItemEditing();
    // True (after the message) when the dialog's values are refused.
    bool RefuseItemValue(bool valid);
    // Texts, lyrics, inscriptions and instrument names (the item type).
    void EditTextFamily(int kind);
    // A tab's hint: the form's numbered text, else the English one.
    std::string SidePanelHint(int number, const char* english) const;
    // The column's widget sizes are the user's (not while the stored
    // states are being applied).
    bool FSidePanelsArranged = false;

public:
    // -----------------------------------------------------------------------------------------

    // Plug-in interface
public:
    // The document object plug-ins reach this form through.
    TQVFileEditor PluginEditor{this};
};

} // namespace qv
