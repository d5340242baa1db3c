// What a document form asks of the program around it: the main form in the
// program, a test host in the tests. Every operation has a body that does
// the least a form without a main form needs: settings at their defaults,
// no actions (the items bound to them are hidden), no palettes, no
// playback, an unprotected document.
#pragma once

#include "editor/document/palette.h"
#include "model/termdata.h"

#include <QtCore/qnamespace.h>
#include <QPoint>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QWidget;

namespace qv {

class TFFileEditor;
class TQVDocumentPlayback;
class TQVDrumStyles;
class TQVEntryDialogs;
class TQVInstruments;
class TQVItem;
class TQVPaletteAccess;
class TQVPlaybackModule;
class TQVProgramSettings;
class TQVScore;
class TQVSettingsStore;
class TQVStyleAccess;
class TQVStyle;
class TQVTones;
class TQVTransports;
struct TQVPresentation;

// What the embedded-object commands and tools say: this system opens and
// makes no embedded objects (their stored pictures are still drawn).
constexpr const char* NoEmbeddedObjectsCaption = "OLE object";
constexpr const char* NoEmbeddedObjectsText =
    "Embedded objects cannot be opened, inserted or edited on this system. Their stored pictures are shown.";

class TQVDocumentHost {
public:
    virtual ~TQVDocumentHost() = default;

    // --- settings ---------------------------------------------------------------
    // The program's held settings; nil: every value reads as its default.
    virtual TQVProgramSettings* ProgramSettings() { return nullptr; }
    // The store the form reads and writes its own values in ("FFileEditor",
    // "Score"); nil: defaults are read and nothing is written.
    virtual TQVSettingsStore* SettingsStore() { return nullptr; }

    // --- the main form's state and commands ----------------------------------------
    // Enables and checks the main form's actions for the active document.
    virtual void UpdateActions() {}
    // The active palette's choice is applied to the score windows again.
    virtual void RefreshActiveTool() {}
    // The tool panels follow the active document's cursor.
    virtual void RefreshToolPanels() {}
    // The document may not be edited (a protected score the user has not
    // unlocked).
    virtual bool IsDocumentProtected(TFFileEditor& editor) { return false; }
    // The insertion level of the text-style bar follows the window's.
    virtual void ChangeInsertLevel(int level) {}
    // Insert (1) or overwrite (0) for every document, written to the settings.
    virtual void SetAddState(int state) {}
    // The arrow tool of the tool panels.
    virtual void SelectPointTool() {}
    // The note value of the notes palette (a duration in units, 512 a whole).
    virtual void SetNoteDuration(int duration) {}
    // The main form's action of that name ("AAddPiece", "ACut"...); nil when
    // there is none.
    virtual QAction* FindAction(const std::string& name) { return nullptr; }
    // The user asked to close the document (its Close button): the main
    // form closes it later, outside the button's click.
    virtual void RequestClose(TFFileEditor& editor) {}
    // The document took another file name and caption (a Save As): the tab
    // that shows it follows.
    virtual void DocumentRenamed(TFFileEditor& editor) {}
    // Opens a document file as the program's Open does; false when it was
    // not opened (the host reported why).
    virtual bool OpenDocument(const std::string& fileName) { return false; }
    // A key pressed in a floating lane window goes to the main form's key
    // handler first; true when it used the key.
    virtual bool LaneKeyDown(int key, Qt::KeyboardModifiers modifiers) { return false; }
    // The help topics follow the focused control again.
    virtual void UpdateHelperTopics() {}

    // --- what the program owns -------------------------------------------------------
    // The playback of the program; nil: the form plays nothing.
    virtual TQVPlaybackModule* PlaybackModule() { return nullptr; }
    // The palettes' state the form reads; nil: no palette exists.
    virtual TQVPaletteAccess* Palettes() { return nullptr; }
    // The instrument catalog; nil: parts get the default clefs.
    virtual TQVInstruments* Instruments() { return nullptr; }
    // The program's list of musical terms; nil: no term is known.
    virtual const TQVTermList* Terms() { return nullptr; }
    // A plug-in instrument by its name for the score (the program's VST
    // catalog); nil when there is none.
    virtual void* GetVSTHandle(const std::string& name) { return nullptr; }
    // The program's millisecond tick count (wraps around 2^32): the time of
    // a document's last load or save, which autosave compares against.
    virtual uint32_t TickCount() {
        using namespace std::chrono;
        return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    // The window where the form's dialogs and messages go; nil: none.
    virtual QWidget* DialogParent() { return nullptr; }
    // Shows the program's message box (TMessageBlockFlag buttons, icon kind
    // 0 warning, 1 question) and answers the modal result of the button.
    virtual int ShowMessage(const std::string& caption, const std::string& text, uint8_t iconKind,
                            uint16_t flags);

    // --- entry at the cursor ---------------------------------------------------------
    // The active tool sheet's palette; nil: no palette, nothing is inserted.
    virtual TQVPaletteAccess* GetActiveTool() { return nullptr; }
    // The arrow tool of the tool panels is down.
    virtual bool IsPointToolDown() { return true; }
    // The note value of the notes palette (units, 512 a whole); 0: none.
    virtual int GetNoteDuration() { return 0; }
    // The presentation record of a new item of the style id: coordinated
    // when asked and Positions\UseCoordinationStyle is on, with the two
    // offsets, the music font, the settings' text font and the style
    // catalog's item of the id.
    virtual void GetPresentation(int styleId, bool coordinated, float x, float y, TQVPresentation& presentation);
    // The index of the current music font (0 the first of the score's).
    virtual int MusicFontIndex() { return 0; }
    // The current text colour (Music\TextColor).
    virtual uint32_t TextColor();
    // The element styles of the program; nil: new items take no style.
    virtual TQVStyle* StyleCatalog() { return nullptr; }
    // The key catalog; nil: only plain key codes.
    virtual TQVTones* KeyCatalog() { return nullptr; }
    // The instrument name of a MIDI program ("" when unknown).
    virtual std::string GetInstrumentName(int program) { return {}; }
    // The head of a drum note the notes palette chose (0: the normal head).
    virtual int GetNotesDrumStyle() { return 0; }
    // Stops playback and recording (the transport's Stop).
    virtual void StopPlayback();
    // Sounds a key on a channel for Duration ms through the program's preview
    // (velocity 0..127); nothing without playback.
    virtual void PlayPreviewNote(int channel, int key, int duration, bool startCloseTimer, int velocity);
    // How long an entered note sounds: Effects\PlayDuration when set, else
    // Duration below 10000, else 0.
    virtual int GetPreviewDuration(int duration);
    // The dialogs entry asks values in; the default answers Cancel.
    virtual TQVEntryDialogs& EntryDialogs();

    // --- the style bar -----------------------------------------------------------------
    // The style of new items and of the selection; nil: the score keeps its own.
    virtual TQVStyleAccess* StyleAccess() { return nullptr; }

    // ==== what the main form offers the palettes (notes.h, notespanel.cpp, palettehost.cpp)
    // The document form of the active document tab; nil without documents.
    virtual TFFileEditor* ActiveEditor() { return nullptr; }
    // Makes a palette (its form or client panel) the active tool; nil: none.
    virtual void SetActiveTool(QWidget* palette) {}
    // The windows' quick-input caret follows the notes palette's mode.
    virtual void UpdateQuickCaret() {}
    // Every open document's windows take the active palette's insertion level.
    virtual void ApplyInsertLevel() {}
    // The current text font name ("" for the default font).
    virtual std::string GetTextFontName() { return {}; }
    // Docks (true) or floats (false) a palette.
    virtual void SetNotesAttached(bool attached) {}
    virtual void SetSymbolsAttached(bool attached) {}
    virtual void SetPianoAttached(bool attached) {}
    virtual void SetKeyboardAttached(bool attached) {}
    virtual void SetRecordingAttached(bool attached) {}
    // The tool tabs sit on the left or the right of the main window.
    virtual bool IsToolsVertical() { return false; }
    // The program's own interface style (false: the system's style).
    virtual bool IsOwnInterface() { return true; }
    // The margin beside a palette's scrolling area: 2 with the own style,
    // 16 with the system's.
    virtual int GetPaletteMargin() { return IsOwnInterface() ? 2 : 16; }
    // The screen point where a drag out of the tool tabs began.
    virtual QPoint ToolDragStart() { return {}; }
    // A hot key by its name ("NOTE4"): the key code with the shift bits of
    // the hot-key list, 0 when unset; and its alternate.
    virtual uint16_t GetHotKey(const std::string& name) { return 0; }
    virtual uint16_t GetHotKeyAlternate(const std::string& name) { return 0; }

    // ==== note tool (notetool.cpp, notetoolhost.cpp)
    // Every window of the active document shows the insertion cursor of
    // that name (the program's cursor picture); "" puts back the default
    // cursor. Without a main form only "" changes anything.
    virtual void SetInsertCursor(const std::string& cursorName);
    // Every window of the active document gets a new prototype of the item
    // type (none for 0 or without Init), filled by Init; the form's insert
    // defaults follow a new tool, and ResetCursor puts back the default
    // cursor. Nothing without an active document.
    virtual void SetInsertPrototype(uint8_t kind, const std::function<void(TQVItem*)>& init, bool resetCursor);

    // ==== symbols palette (editor/palettes/symbols.*, editor/shell/symbolspanel.*)
    // The symbols palette sits on its tool tab (true) or floats.
    virtual bool IsSymbolsAttached() { return true; }

    // ==== drum heads of the entry palettes (midientry.cpp, editor/shell/drumhooks.cpp)
    // Registers drum style Index of the notes palette's list in the score
    // (by name, keeping the score's own styles) and answers the head style
    // of its notes: the score's index + 5; 0 (an ordinary head) when there
    // is no such style.
    virtual int RegisterNotesDrumStyle(TQVScore& score, int index) { return 0; }

    // ==== score setup (editor/setup/: the new-score and new piece wizards, the new part dialog)
    // A palette's state whether it is the active tool or not (the symbols
    // palette's measure numbering, the notes palette's key flags); nil: the
    // palettes' defaults.
    virtual TQVPaletteAccess* GetPalette(TQVPaletteKind kind) { return nullptr; }
    // The transposition catalog; nil: none listed.
    virtual TQVTransports* TransportCatalog() { return nullptr; }
    // The score template folders: the user's (written) and the program's.
    virtual std::string UserTemplatesFolder() { return {}; }
    virtual std::string ProgramTemplatesFolder() { return {}; }
    // A tutorial lesson runs: the wizard starts from its defaults and its
    // picture dialog from the lesson's picture name.
    virtual bool IsTutorialRunning() { return false; }
    virtual std::string TutorialPictureName() { return {}; }

    // ==== the Document properties' drum map page (editor/setup/drummappage.cpp)
    // The notes palette's drum styles (Drums.ini's list); nil: none listed.
    virtual TQVDrumStyles* NotesDrumStyles() { return nullptr; }
};

} // namespace qv
