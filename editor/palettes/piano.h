// The Piano palette (form "FPiano"): enters notes and rests into the active
// document from the on-screen keyboard. A released key inserts one note at
// the active window's cursor with the duration of the keyboard's strip and
// the attributes of the button panel (dot, slur, tuplet, tremolo, drum note,
// grace note); the pitch is spelt from the key signature at the cursor
// (automatic accidentals) or with a fixed flat or sharp preference. In chord
// mode the cursor stays; otherwise it moves past the new note. The keys of
// the notes under the cursor, and of the notes playing, show in red.
//
// The palette reaches the program through TQVPianoHost: the active document,
// the edit lock, the settings, the notes palette's shared options and the
// docking of its tool panel.
#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QCursor;
class QSpinBox;

namespace qv {

class TECCharButton;
class TECMusicKeyboard;
class TFFileEditor;
class TQVDrumStyles;
class TQVScore;
class TQVSettingsStore;

// The notes palette's grace-note options (section "Notes").
struct TQVGraceOptions {
    bool Before = true;
    bool Short = false;
    bool Strike = false;
    bool Liga = true;
    int Duration = 0;
    int Interval = 0;
};

class TQVPianoHost {
public:
    virtual ~TQVPianoHost() = default;

    // The active document; nil without one.
    virtual TFFileEditor* ActiveEditor() = 0;
    // True when the active document is locked against editing; the program
    // has then shown its message.
    virtual bool DocumentLocked() = 0;
    // The settings ("Piano", "FPiano", "Notes").
    virtual TQVSettingsStore& Store() = 0;
    // Reports an error to the user.
    virtual void ShowError(const std::string& text);

    // The palette becomes the active tool.
    virtual void MakeActiveTool() {}
    // The option that sounds entered notes (Effects\PlayPiano).
    virtual bool PlayPiano() { return true; }
    // Every window of the active document gets the insertion cursor of
    // that name ("" the arrow).
    virtual void SetInsertCursor(const std::string& name) {}
    // The named cursor picture of the program folder; false when none.
    virtual bool LoadCursor(const std::string& name, QCursor& cursor) { return false; }
    // The tool area's tabs are on the left or right.
    virtual bool ToolsVertical() { return false; }
    // The palette sits on its tool tab.
    virtual bool Attached() { return true; }
    virtual void SetAttached(bool value) {}
    // The program's own interface style (Tools\OwnInterface).
    virtual bool OwnInterface() { return false; }
    // The main form's client size (a floating palette asks for no more).
    virtual QSize MainClientSize() { return {1200, 800}; }

    // --- the notes palette's shared options (false / nil: no notes palette)
    virtual bool NotesTreoleBracket(bool& value) { return false; }
    virtual void SetNotesTreoleBracket(bool value) {}
    virtual bool NotesGraceOptions(TQVGraceOptions& options) { return false; }
    virtual void SetNotesGraceOptions(const TQVGraceOptions& options) {}
    // The notes palette's drum styles.
    virtual const TQVDrumStyles* NotesDrums() { return nullptr; }
    // Registers drum style Index of that list with the score and answers the
    // head kind its notes carry (the registered index + 5); 0 when the style
    // cannot be registered.
    virtual int RegisterDrumStyle(TQVScore& score, int index) { return 0; }
    // Repaints the notes palette's grace-note button.
    virtual void RefreshNotesGraceButton() {}
};

class TFPiano : public QWidget {
public:
    explicit TFPiano(TQVPianoHost& host, QWidget* parent = nullptr);
    ~TFPiano() override;

    // --- components (names as the form names them)
    TECMusicKeyboard* MKKeyboard = nullptr;
    QWidget* PPianoSymbols = nullptr;
    QWidget* PRotate = nullptr;
    TECCharButton* CBRotate = nullptr;
    TECCharButton* CBAttach = nullptr;
    TECCharButton* CBNote = nullptr;
    TECCharButton* CBPause = nullptr;
    TECCharButton* CBDot = nullptr;
    QSpinBox* UDDot = nullptr;
    TECCharButton* CBLiga = nullptr;
    TECCharButton* CBDrumNote = nullptr;
    TECCharButton* CBTremolo = nullptr;
    QSpinBox* UDTremolo = nullptr;
    TECCharButton* CBTreole = nullptr;
    TECCharButton* CBBlankNote = nullptr;
    TECCharButton* CBChord = nullptr;
    TECCharButton* CBBemol = nullptr;
    TECCharButton* CBDiesis = nullptr;
    TECCharButton* CBAutoTone = nullptr;
    TECCharButton* CBUpTone = nullptr;
    TECCharButton* CBDownTone = nullptr;
    TECCharButton* CBInscription = nullptr;
    TECCharButton* CBVorschlag = nullptr;

    // The button of that object name (nil when unknown).
    TECCharButton* Button(const std::string& name) const;
    // The button is down (the mode buttons: visible).
    bool Down(const std::string& name) const;
    // Runs a button's click as the mouse does (a toggle button flips).
    void Click(const std::string& name);

    // --- palette state
    int DrumStyle() const { return FDrumStyle; }
    int Treole() const { return FTreole; }
    int ButtonAlign() const { return FButtonAlign; }
    bool HalfTone() const { return FHalfTone; }
    int ToneDirection() const { return FToneDirection; }
    bool TreoleBracket() const { return FTreoleBracket; }
    bool NoteMode() const { return FNoteMode; }
    // The preferred client size of the floating palette.
    QSize PreferredSize() const { return FPreferredSize; }

    // --- operations the program calls
    // The form's key preview (also called by the main form while the piano is
    // the active tool); true when the key was used.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void FormKeyUp(int key, Qt::KeyboardModifiers modifiers);
    // The keys of the notes at the active window's cursor turn red.
    void ShowCursorNotes();
    // The windows of the active document get the palette's tool.
    void ApplyToolState();
    // The tutorial's defaults.
    void ResetDefaults();
    // Lays out the keyboard and the buttons for docked or floating use.
    void ArrangeControls();
    // Floating: switches between the row and the column of buttons.
    void Rotate();
    // Note entry: a released key (note 1..7, -1 a rest; tone -1, 0, +1).
    void KeyClick(int octave, int note, int tone);
    // The settings dialog changed the note names.
    void SetKeys(const std::string& letters);

    // The program behind the palette (the choosers read the notes palette's
    // options through it).
    TQVPianoHost& Host() const { return FHost; }

    // --- choosers: a drop part asks for its chooser ("CBTreole", "CBDrumNote",
    // "CBVorschlag"); the chooser reports back through the calls below.
    std::function<void(TFPiano& sender, const std::string& button)> OnOpenChooser;
    void TreoleChosen(int number, bool bracket);
    void TreoleCancelled();
    void DrumChosen(int style);
    void GraceChosen(const TQVGraceOptions& options);
    // The grace options the chooser starts from (the notes palette's; false
    // without it).
    bool GraceOptions(TQVGraceOptions& options) const;

    // The layout changed (the shell fits a floating window to it).
    std::function<void()> OnArranged;

    // Spelling a struck MIDI key P from the key signature (key code 0..7
    // sharps, 11..17 flats; minor) and the scale direction: the letter
    // (0 = C .. 6 = B), the octave and the accidental in semitones.
    struct TSpelling {
        int Octave = 0, Step = 0, Accidental = 0;
    };
    static TSpelling SpellFromKey(int key, int keyCode, bool minor, int toneDirection);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    TECCharButton* MakeButton(const std::string& name, const std::string& hint, int group);
    void LoadSettings();
    void UpdateAccidentalButtons();
    void SetNoteMode(bool note);
    void ButtonClicked(TECCharButton& button);
    void DropClicked(TECCharButton& button);
    void ChordClicked();
    void TrackMouse(bool keys);
    void SetKeyboardCursor(const std::string& name);
    int GetDrumHeadKind(TFFileEditor& editor);
    void Enter(TFFileEditor& editor, int octave, int note, int tone);
    void DrawFace(TECCharButton& button, class TQVCanvas& canvas, const QRect& rect);
    TQVSettingsStore& Store() const;

    TQVPianoHost& FHost;
    std::map<std::string, TECCharButton*> FButtons;
    int FDrumStyle = 0;
    int FTreole = 3;
    int FButtonAlign = 0;
    QSize FPreferredSize{800, 120};
    bool FHalfTone = true;
    int FToneDirection = 0;
    bool FTreoleBracket = true;
    bool FNoteMode = true;
    std::string FCursorName;
    bool FKeyToKeyboard = false;
    bool FForwarding = false;
    bool FLoading = false;
};

} // namespace qv
