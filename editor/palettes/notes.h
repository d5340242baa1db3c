// The notes palette (form FNotes, caption "Notes"): the buttons that hold
// the note-entry state. In multiple input a duration or tool button arms the
// active document's score windows and each click inserts; in quick input
// the buttons insert at the cursor (or apply to the current note) at once.
// The palette reaches the program only through the document host; the
// shell's tool panel docks its client panel PClient into the Notes tab.
//
// Buttons are TECCharButtons named as their objectName ("CBNote4"); the
// document form reads them through TQVPaletteAccess by those names.
#pragma once

#include "editor/document/palette.h"
#include "editor/palettes/drumstyles.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QKeyEvent;
class QPainter;

namespace qv {

class TECCharButton;
class TECScrollPanel;
class TFFileEditor;
class TQVCanvas;
class TQVDocumentHost;
class TQVSettingsStore;
class TQVUpDown;
class TQVWindow;

class TFNotes : public QWidget, public TQVPaletteAccess {
public:
    TFNotes(TQVDocumentHost& host, QWidget* parent = nullptr);
    ~TFNotes() override;
    TFNotes(const TFNotes&) = delete;
    TFNotes& operator=(const TFNotes&) = delete;

    TQVDocumentHost& Host() const { return FHost; }
    // The active document's form (nil without one).
    TFFileEditor* ActiveEditor() const;

    // --- controls ---------------------------------------------------------------------
    // The client panel (what the shell docks into the Notes tab).
    QWidget* PClient = nullptr;
    // The scrolling area with every button but the mode buttons.
    TECScrollPanel* SPNotes = nullptr;
    // Rotate and Attach, at the bottom-right corner of the client area.
    QWidget* PRotate = nullptr;

    // Outside the scrolling area.
    TECCharButton* CBPointNotes = nullptr;     // group 1
    TECCharButton* CBEraseNotes = nullptr;     // group 1
    TECCharButton* CBQuickNotes = nullptr;     // no group
    TECCharButton* CBMultiplyNotes = nullptr;  // no group, same place as CBQuickNotes
    TECCharButton* CBMIDIEvent = nullptr;      // group 30

    // Group 1: tools, notes and rests.
    TECCharButton* CBInserted = nullptr;
    TECCharButton* CBAccolade = nullptr;
    TECCharButton* CBClef = nullptr;
    TECCharButton* CBTone = nullptr;
    TECCharButton* CBSize = nullptr;
    TECCharButton* CBTempo = nullptr;
    TECCharButton* CBBluse = nullptr;
    TECCharButton* CBRepeatBar = nullptr;
    TECCharButton* CBRepeatNote = nullptr;
    TECCharButton* CBWholeNote = nullptr;
    TECCharButton* CBNote = nullptr;
    TECCharButton* CBNote2 = nullptr;
    TECCharButton* CBNote4 = nullptr;
    TECCharButton* CBNote8 = nullptr;
    TECCharButton* CBNote16 = nullptr;
    TECCharButton* CBNote32 = nullptr;
    TECCharButton* CBNote64 = nullptr;
    TECCharButton* CBNote128 = nullptr;
    TECCharButton* CBAuxiliaryNote = nullptr;
    TECCharButton* CBMeasurePause = nullptr;
    TECCharButton* CBPause = nullptr;
    TECCharButton* CBPause2 = nullptr;
    TECCharButton* CBPause4 = nullptr;
    TECCharButton* CBPause8 = nullptr;
    TECCharButton* CBPause16 = nullptr;
    TECCharButton* CBPause32 = nullptr;
    TECCharButton* CBPause64 = nullptr;
    TECCharButton* CBPause128 = nullptr;
    // Group 2: accidentals and the microtone.
    TECCharButton* CBBemol = nullptr;
    TECCharButton* CBDoubleBemol = nullptr;
    TECCharButton* CBDiesis = nullptr;
    TECCharButton* CBDoubleDiesis = nullptr;
    TECCharButton* CBBecarre = nullptr;
    TECCharButton* CBBecarreBemol = nullptr;   // hidden
    TECCharButton* CBBecarreDiesis = nullptr;  // hidden
    TECCharButton* CBMicrotone = nullptr;
    // Group 3.
    TECCharButton* CBDot = nullptr;
    // Group 4: articulations (the fourteen further ones in seven pairs).
    TECCharButton* CBStaccato = nullptr;
    TECCharButton* CBPortamento = nullptr;
    TECCharButton* CBAccentTop = nullptr;
    TECCharButton* CBAccentRight = nullptr;
    TECCharButton* CBAccentus = nullptr;
    TECCharButton* CBTenuto = nullptr;
    TECCharButton* CBTenutoStaccato1 = nullptr;
    TECCharButton* CBTenutoStaccato2 = nullptr;
    TECCharButton* CBStaccatoPressurePercussive1 = nullptr;
    TECCharButton* CBStaccatoPressurePercussive2 = nullptr;
    TECCharButton* CBTenutoPressurePercussive1 = nullptr;
    TECCharButton* CBTenutoPressurePercussive2 = nullptr;
    TECCharButton* CBTenutoPercussive1 = nullptr;
    TECCharButton* CBTenutoPercussive2 = nullptr;
    TECCharButton* CBStaccatoPercussive1 = nullptr;
    TECCharButton* CBStaccatoPercussive2 = nullptr;
    TECCharButton* CBTenutoWedge1 = nullptr;
    TECCharButton* CBTenutoWedge2 = nullptr;
    TECCharButton* CBWedgePressurePercussive1 = nullptr;
    TECCharButton* CBWedgePressurePercussive2 = nullptr;
    TECCharButton* CBFlajoletNote = nullptr;
    TECCharButton* CBOpenHat = nullptr;
    TECCharButton* CBHalfOpenHat = nullptr;
    TECCharButton* CBHandUp = nullptr;
    TECCharButton* CBHandDown = nullptr;
    TECCharButton* CBStopped = nullptr;
    // Group 5: falls, lift and the (hidden) directed glissandi.
    TECCharButton* CBFallUp = nullptr;
    TECCharButton* CBFallDown = nullptr;
    TECCharButton* CBLift = nullptr;
    TECCharButton* CBGlissandoUp = nullptr;    // hidden
    TECCharButton* CBGlissandoDown = nullptr;  // hidden
    // Groups 6 .. 10.
    TECCharButton* CBTremolo = nullptr;
    TECCharButton* CBTreole = nullptr;
    TECCharButton* CBBracketStyle = nullptr;
    TECCharButton* CBDrumNote = nullptr;
    TECCharButton* CBHeadStyle = nullptr;
    TECCharButton* CBDrumName = nullptr;
    TECCharButton* CBVorschlag = nullptr;
    TECCharButton* CBLyric = nullptr;
    // Group 11: curves (ties and slurs of three kinds, one pair visible).
    TECCharButton* CBLigaUp = nullptr;
    TECCharButton* CBLigaUp1 = nullptr;
    TECCharButton* CBLigaUp2 = nullptr;
    TECCharButton* CBLigaDown = nullptr;
    TECCharButton* CBLigaDown1 = nullptr;
    TECCharButton* CBLigaDown2 = nullptr;
    TECCharButton* CBSlide = nullptr;
    TECCharButton* CBGlissando = nullptr;
    TECCharButton* CBCreschendolBeam = nullptr;
    TECCharButton* CBDiminuendoBeam = nullptr;
    // Group 12 (toggles only) and 40.
    TECCharButton* CBChord = nullptr;
    TECCharButton* CBMultiplySymbols = nullptr;
    // No group.
    TECCharButton* CBUpTone = nullptr;
    TECCharButton* CBDownTone = nullptr;
    TECCharButton* CBAccepts = nullptr;   // expander of the further articulations
    TECCharButton* CBRotate = nullptr;
    TECCharButton* CBAttach = nullptr;

    // Up-downs.
    TQVUpDown* UDDot = nullptr;         // 0..2: dots less one
    TQVUpDown* UDTremolo = nullptr;     // 1..4 strokes, wraps
    TQVUpDown* UDRepeatBar = nullptr;   // 0..1, wraps
    TQVUpDown* UDRepeatNote = nullptr;  // 0..2, wraps
    TQVUpDown* UDBeamStyle = nullptr;   // 0..2

    // The button of that objectName; nil when there is none.
    TECCharButton* Button(const std::string& name) const;
    // The up-down of that objectName; nil when there is none.
    TQVUpDown* UpDown(const std::string& name) const;
    // The widget is shown, or will be with its parent (not hidden on purpose).
    static bool Shown(const QWidget* widget);
    // Every button, in creation order.
    const std::vector<TECCharButton*>& Buttons() const { return FButtons; }
    // The eight note buttons (whole .. 1/128) and the eight rest buttons.
    const std::array<TECCharButton*, 8>& NoteButtons() const { return FNoteButtons; }
    const std::array<TECCharButton*, 8>& RestButtons() const { return FRestButtons; }
    // The fourteen further articulations, in pairs (1 then 2).
    const std::array<TECCharButton*, 14>& FurtherArticulations() const { return FFurther; }
    // The seven accidental buttons (without the microtone).
    const std::array<TECCharButton*, 7>& Accidentals() const { return FAccidentals; }

    // --- fields -------------------------------------------------------------------------
    int FAccolade = 1;
    int FClef = 1;
    bool FRepeatClef = true;
    int FTone = 0;
    int FToneStyle = 0;
    int FToneModify = 1;
    uint16_t FSize = 1028;
    uint8_t FSizeStyle = 0;
    uint8_t FSizeState = 0;
    uint8_t FTempoNote = 2;
    uint16_t FTempoSize = 120;
    uint8_t FTempoStyle = 0;
    bool FVorschlagBefore = true;
    bool FVorschlagShort = true;
    bool FVorschlagStrike = false;
    bool FVorschlagLiga = true;
    uint16_t FVorschlagDuration = 0;
    uint8_t FVorschlagInterval = 1;
    int FTreole = 3;
    int FTreoleCount = 0;
    bool FTreoleBracket = true;
    bool FTreoleFormat = false;
    bool FTreoleNumber = true;
    bool FTreoleLiga = false;
    int FHeadStyle = 1;
    int FDrumStyle = 0;
    TQVDrumStyles FDrums;
    int FMicroTone = 101;
    int FBracketStyle = 0;
    int FMeasurePause = 10;
    uint8_t FMeasurePauseStyle = 2;
    int FLigaKind = 0;
    uint16_t FNoteDuration = 64;
    int FToneDirection = 0;
    int FButtonAlign = 0;
    int FContentWidth = 64;
    int FContentHeight = 64;
    bool FQuickBeforeMidi = false;
    // The palette is docked in the main form's Notes tab.
    bool FAttached = false;
    // Quick input (CBQuickNotes shown) or multiple input.
    bool FQuickInput = false;
    // Creation is running (ApplyTool does nothing).
    bool FLoading = true;
    // The further articulations are shown.
    bool FAcceptsExpanded = true;

    // Opens the chooser of a button's drop part (and of the quick-input
    // chooser keys); nothing while unset.
    std::function<void(TFNotes&, const std::string& button)> OnOpenChooser;
    // After every arrangement (the shell sizes a floating panel).
    std::function<void()> OnArranged;

    // --- handlers ------------------------------------------------------------------------
    void CBPointNotesClick(TECCharButton& sender);
    void CBEraseNotesClick(TECCharButton& sender);
    void CBWholeNoteClick(TECCharButton& sender);
    void CBPauseClick(TECCharButton& sender);
    void CBClefClick(TECCharButton& sender);
    void CBVorschlagClick(TECCharButton& sender);
    void CBBracketStyleClick(TECCharButton& sender);
    void CBInsertedClick(TECCharButton& sender);
    void CBQuickNotesClick(TECCharButton& sender);
    void CBMultiplyNotesClick(TECCharButton& sender);
    void CBMIDIEventClick(TECCharButton& sender);
    void CBUpToneClick(TECCharButton& sender);
    void CBAcceptsClick(TECCharButton& sender);
    void CBRotateClick(TECCharButton& sender);
    void CBAttachClick(TECCharButton& sender);
    // The drop part of a button (choosers, tie/slur kinds, the expander).
    void DropClick(TECCharButton& sender);
    // Point mode: CBPointNotes down and its handler.
    void PointMode();
    // Releases CBPointNotes, CBEraseNotes and CBInserted.
    void ClearModes();

    // --- choosers' results (one per chooser) -----------------------------------------------
    void ClefChosen(int code, bool repeat);
    void ToneChosen(int tone, int style, int modify);
    void SizeChosen(int size, int style);
    void TempoChosen(int note, int size, int style);
    void VorschlagChosen(bool before, bool shortNote, bool strike, bool liga, int duration, int interval);
    void AccoladeChosen(int kind);
    void MicroToneChosen(int code);
    // Chosen: 1 round, 2 square, 3 curly (the chooser's button index).
    void BracketChosen(int chosen);
    void HeadStyleChosen(int style);
    void DrumStyleChosen(int index);
    void DrumNameChosen(const std::string& name);
    void TreoleChosen(int treole, int count, bool bracket, bool format, bool number);
    void TreoleCleared();
    void MeasurePauseChosen(bool allIdentical);
    // What the drum-name chooser offers: the ordered names of DrumMap.ini
    // that the active score uses, then its other used names; empty without
    // an active document.
    std::vector<std::string> DrumNameChoices() const;
    // The clef's name for CBClef's hint (by code; "" when unknown).
    static std::string ClefName(int code);

    // --- operations ------------------------------------------------------------------------
    void ApplyTool();
    // Releases buttons of SPNotes by kind 0..7 (Except and CBMultiplySymbols
    // stay), then SelectTool.
    void ReleaseButtons(TECCharButton* except, int kind);
    int GetDuration() const;
    void SetDuration(int duration);
    uint16_t GetNoteButtonDuration() const;
    void SetNoteDuration(int duration);
    int GetTremolo() override;
    int GetRepeatBar() const;
    int GetRepeatNote() const;
    uint8_t GetClefFlags() const { return FRepeatClef ? 0 : 16; }
    std::pair<float, float> GetPlacementOffset() const;
    TECDrumDescription* GetSelectedDrum() const { return FDrums.Item(FDrumStyle); }
    void SetDrumStyle(int index);
    void SetRepeatClef(bool repeat);
    void SetSize(int value);
    void SetSizeStyle(int value);
    void SetSizeState(int value);
    void SetMeasurePause(int value);
    void SetTreoleBracket(bool value);
    void PressNoteButton(TECCharButton& button);
    void PressRestButton(TECCharButton& button);
    void ResetModes();
    void SyncKeyFromCursor();
    void UpdateHotKeyCaptions();
    void UpdateScaleButtons();
    void SetLigaKind(int kind);
    // The visible tie and slur buttons of the current kind.
    TECCharButton* LigaUpButton() const;
    TECCharButton* LigaDownButton() const;
    // Quick input is on (CBQuickNotes visible).
    bool QuickInput() const;
    // The first pressed note button (CBNote .. CBNote128), nil when none.
    TECCharButton* PressedNoteButton() const;
    TECCharButton* PressedRestButton() const;

    // --- settings ---------------------------------------------------------------------------
    // Reads section "Notes" (values out of range read as the defaults).
    void LoadSettings();
    // Writes one value of section "Notes".
    void StoreInteger(const std::string& name, int value);
    void StoreBoolean(const std::string& name, bool value);
    void StoreString(const std::string& name, const std::string& value);
    TQVSettingsStore* Store() const;

    // --- layout, docking and faces ------------------------------------------------------------
    // Lays the buttons out in rows or columns for the palette's place.
    void Arrange(bool resetScroll);
    // The column layout is in use.
    bool ColumnLayout() const;
    void Attach();
    void Rotate();
    // The end of a drag of the floating palette at the screen point (X, Y).
    void FormEndDock(int x, int y);
    // Sizes the floating palette to its content (as when shown).
    void FitToContent();
    // The painted faces (CBClef, CBTone, CBSize, CBTempo ...).
    void DrawButtonFace(TECCharButton& sender, TQVCanvas& canvas, const QRect& rect);
    // CBMicrotone's glyph and hint follow FMicroTone.
    void UpdateMicroToneFace();
    // CBBracketStyle's caption follows FBracketStyle.
    void UpdateBracketCaption();
    // The hints of CBRepeatBar and CBRepeatNote follow their up-downs.
    void UpdateRepeatHints();
    // Shows or hides the further articulations (layout follows).
    void SetAcceptsExpanded(bool expanded);

    // --- the palette as the document form reads it ----------------------------------------------
    bool HasNotesPalette() override { return true; }
    TQVTupletOptions TupletOptions() override { return {FTreoleBracket, FTreoleFormat, FTreoleNumber}; }
    TQVPaletteKind Kind() override { return TQVPaletteKind::pkNotes; }
    bool Down(const std::string& name) override;
    bool Quick() override { return QuickInput(); }
    int Value(const std::string& name) override;
    void SetValue(const std::string& name, int value) override;
    void Click(const std::string& name) override;
    std::string Caption(const std::string& name) override;
    TQVNoteAttributes CollectNoteAttributes(std::vector<int>& codes) override;
    void ReleaseButtons(const std::string& except, int mode) override;
    int RepeatBarCount() override { return GetRepeatBar(); }
    int RepeatNoteCount() override { return GetRepeatNote(); }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateButtons();
    TECCharButton* MakeButton(const char* name, int group, const char* hint, QWidget* parent);
    void ArrangeRows();
    void ArrangeColumns();
    void PlaceRotatePanel();
    void UpDownClick(TQVUpDown& sender);
    bool IsNoteButton(const TECCharButton* button) const;
    bool IsRestButton(const TECCharButton* button) const;
    bool AnyNoteDown(bool withWhole) const;
    bool AnyRestDown() const;
    bool AnyAccidentalDown() const;
    // Runs a handler; an error reaches the user as a message.
    void Guarded(const std::function<void()>& action);
    // After a click on one of its buttons the keyboard goes back to the score
    // window (a click on the docked palette gives it to the tool tabs), so
    // the arrows move the caret instead of turning the tool tabs and the
    // next key is still this palette's.
    void FocusScoreWindow();
    // Shows the mode buttons of quick (true) or multiple input.
    void ShowInputMode(bool quick);
    void MakeActiveTool();
    // The active window's mouse offsets for a quick insertion.
    static void SetWindowOffsets(TQVWindow& window, float x, float y);
    // 512 .. 4 for a note or rest button, 0 for others.
    int NoteDurationOf(const TECCharButton* button) const;
    // The windows' tool-target kind of the pressed buttons.
    int ToolTarget() const;
    // Only the tie and slur pair of FLigaKind is shown.
    void ShowLigaPair();
    // Faces of the picture buttons.
    void DrawPicture(TECCharButton& sender, TQVCanvas& canvas, const QRect& rect, int dx, int dy, uint32_t color);

    TQVDocumentHost& FHost;
    std::vector<TECCharButton*> FButtons;
    std::vector<TQVUpDown*> FUpDowns;
    std::array<TECCharButton*, 8> FNoteButtons{};
    std::array<TECCharButton*, 8> FRestButtons{};
    std::array<TECCharButton*, 14> FFurther{};
    std::array<TECCharButton*, 7> FAccidentals{};

public:
    // ==== note tool and initialiser (notetool.cpp)
    // Arms the windows with the insertion tool of the pressed buttons.
    void SelectTool();
    // The entry codes of the pressed attribute buttons, the accidental and
    // the bracket byte of a new note.
    void GetAttributes(std::vector<int>& list, int& alteration, int& bracket);
    // The pressed buttons and the fields the note tool reads, as they are now.
    struct TQVNoteToolState NoteToolState() const;
    // Clears the prototype of the active document's windows (those without
    // a drawing tool) and shows the insertion cursor of that name.
    void SelectCursorTool(const std::string& cursorName);
    // Fills a window's new prototype element from the buttons and fields.
    void InitNewItem(class TQVItem* item);

    // ==== keys and MIDI step entry (noteskeys.cpp, notesmidi.cpp)
    // The palette's keyboard commands; Key becomes 0 when used.
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift);
    // A key the palette used is held until its release, which the main
    // form's key-up passes on.
    bool KeyHeld() const { return FKeyHeld; }
    void FormKeyUp() { FKeyHeld = false; }
    bool FKeyHeld = false;
    // A key of the MIDI keyboard entered at the cursor.
    void EnterMidiKey(int key);
    // The virtual-key code of a key event: punctuation by its place on the
    // keyboard (as on a US layout) where the event carries a scan code,
    // else by the character; 0 for a key without a code.
    static uint16_t KeyCode(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode);
    static uint16_t KeyCode(const QKeyEvent& event);
    // Effects\QuickSpace of the program's settings (0 without settings).
    int QuickSpaceSetting() const;
    // The note button of a duration (512 whole .. 4); nil for other values.
    TECCharButton* NoteButtonOfDuration(int duration) const;
    // The accidental button of an entry code (flat, sharp, ...); nil else.
    TECCharButton* AccidentalButtonOfCode(int code) const;
    // The index of the first button down (-1 none).
    static int IndexOfDownButton(const std::array<TECCharButton*, 8>& buttons);
    // The chooser of a button's drop part, through OnOpenChooser.
    void OpenChooserOf(const std::string& button);
    // The letter and punctuation keys (no Ctrl, no Alt); true when used.
    bool LetterKeyDown(int key, bool shiftKey, bool quick, int quickSpace, TFFileEditor* editor,
                       TQVWindow* window);

    // ==== drum styles (drumstyles.cpp, drumpainters.cpp)
    // Lists the drum styles of programFolder's Drums.ini (none read yet)
    // and lets CBDrumNote show the chosen one.
    void LoadDrums(const std::string& programFolder);
    // The drum style a note played while editing takes: FDrumStyle while
    // CBDrumNote is down; 255 otherwise.
    int GetDrumNote() const;
    // The head style of a new drum note: with CBDrumNote down and a drum
    // style chosen, the style's index in the score (registered by name
    // first) + 5; 0 otherwise (an ordinary head).
    int GetDrumHeadStyle(class TQVScore& score);
    // Registers every drum style in the score by name: the missing ones are
    // appended, none is changed or removed.
    void RegisterDrumStyles(class TQVScore& score);
    // The face of CBDrumNote: the chosen drum style's head; the button's
    // own glyph while FDrumStyle is beyond the drum styles.
    void CBDrumNoteDrawCharButton(TECCharButton& sender, TQVCanvas& canvas, const QRect& rect);
};

} // namespace qv
