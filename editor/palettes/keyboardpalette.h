// The computer-keyboard palette ("Keyboard"): three rows of letter keys
// stand for three adjacent octaves of the natural notes (Z..M, A..J, Q..U),
// the digits choose the note value, and further keys insert a rest or a
// clef, shift the octaves, hold chord mode and add accidentals, a dot, a
// slur, articulations, a tremolo or brackets to the note just entered.
// Every key has a button that does the same with the mouse and shows its
// key as a small label.
//
// Values: section "Keyboard" (Octave, Treole, BracketStyle, Tremolo,
// Duration, Clef, Style) and "FKeyboard" (Bounds, ButtonAlign, the buttons'
// key labels by button name).
#pragma once

#include "editor/document/palette.h"

#include <QSize>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qv {

class TECCharButton;
class TECUpDown;
class TQVWindow;
class TQVEntryPaletteHost;

class TFKeyboard : public QWidget, public TQVPaletteAccess {
public:
    explicit TFKeyboard(TQVEntryPaletteHost& host, QWidget* parent = nullptr);
    ~TFKeyboard() override;

    // The button of that object name; nil when there is none.
    TECCharButton* Button(const std::string& name) const;
    TECUpDown* UDTremolo = nullptr;
    TECUpDown* UDClef = nullptr;

    // --- keys -------------------------------------------------------------------
    // A key of the main window or of the palette (a virtual-key code);
    // true when the palette used it.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);

    // --- commands ---------------------------------------------------------------
    // A letter: row 0 the lower (Octave - 1), 1 the middle, 2 the upper;
    // step 0..6 from C to B.
    void NoteKey(int row, int step);
    void Rest();
    // A clef at the cursor: the clef found there picks the next one, so
    // repeated presses cycle treble, bass, alto.
    void InsertClef();
    // The palette's clef by the up-down (up: treble, bass, alto ...).
    void StepClef(bool up);
    void OctaveDown();
    void OctaveUp();
    // Flat, sharp, natural, dot, bracket, slur, staccato, portamento,
    // tremolo: applied to the note just entered, then released.
    void AttributeClick(const std::string& button);
    // A note-value button by the mouse (stored as Duration) or by a key.
    void NoteValueClick(const std::string& button);
    void PressNoteValue(int duration);
    // The pressed note value; 64 when none is.
    int GetDuration() const;
    // Sounds a pitch at the cursor's voice (modes as the document form's).
    void PreviewPitch(int pitch, int duration, int mode);

    // The program behind the palette (the choosers read the notes palette's
    // options through it).
    TQVEntryPaletteHost& Host() const { return FHost; }

    // The choosers: OnOpenChooser opens the one of "CBTreole" or
    // "CBBracketStyle" (nothing while unset); they answer through these.
    std::function<void(TFKeyboard&, const std::string& button)> OnOpenChooser;
    void OpenTupletChooser();
    void OpenBracketChooser();
    void TupletChosen(int count, bool bracket);
    void TupletCancelled();
    // The bracket chooser's code: 1 parentheses, 2 square, 3 curly.
    void BracketChosen(int code);

    // --- place ------------------------------------------------------------------
    // Lays the buttons out for the palette's place (docked in a row or a
    // column, or floating by ButtonAlign) and takes the size they need.
    void PlaceButtons();
    QSize PreferredSize() const { return FPreferred; }
    // Floating only: the other arrangement (rows become columns), the
    // window sized to it within the main form, ButtonAlign stored.
    void Rotate();
    int ButtonAlign() const { return FButtonAlign; }
    // The palette became the active tool: the score windows point at
    // nothing (clicks insert nothing for this palette).
    void SelectTool();
    // The main form's reset of all palettes: nothing to reset.
    void Refresh() {}
    // Letter captions again (the note letters or the octave changed).
    void UpdateLetterCaptions();

    int Octave() const { return FOctave; }
    int Treole() const { return FTreole; }
    int BracketStyle() const { return FBracketStyle; }
    int ClefIndex() const { return FClef; }

    // --- what the document forms read ----------------------------------------------
    TQVPaletteKind Kind() override { return TQVPaletteKind::pkKeyboard; }
    bool Down(const std::string& name) override;
    int Value(const std::string& name) override;
    // The tremolo strokes ("UDTremolo", 1..4) and the octave ("Octave", 2..8).
    void SetValue(const std::string& name, int value) override;
    void Click(const std::string& name) override;
    std::string Caption(const std::string& name) override;
    int GetTremolo() override;

    // The name of a letter button (row 0..2, step 0..6), "CBNoteC1" ...
    static std::string LetterButtonName(int row, int step);

protected:
    // The letters may have changed in the settings meanwhile.
    void showEvent(QShowEvent* event) override;

private:
    TECCharButton* MakeButton(const std::string& name, const std::string& hint, const std::string& label);
    void LoadSettings();
    void ShowClef();
    void ShowBracket();
    void ApplyAttribute(const std::string& button);
    void LayOut(const std::vector<std::vector<QWidget*>>& lines, bool columns, int left, int top);
    // The note, its attributes and the insert of a note or rest.
    void Insert(bool note, int octave, int step);
    // The chord button went up or down (click or key): leaving chord mode
    // moves the cursor past the chord entered at it.
    void ChordToggled();
    static std::array<int, 6> CursorPlace(const TQVWindow& window);
    TFFileEditor* EntryEditor();
    void Store(const std::string& name, int value);

    TQVEntryPaletteHost& FHost;
    std::map<std::string, TECCharButton*> FButtons;
    std::array<std::array<TECCharButton*, 7>, 3> FLetters{};
    int FOctave = 5;
    int FTreole = 3;
    int FBracketStyle = 0;
    int FStyle = 0;
    int FClef = 0;
    int FButtonAlign = 0;
    bool FLoading = true;
    // The last entry was a note of a chord at the cursor, which stayed there.
    bool FChordBuilt = false;
    std::array<int, 6> FChordAt{};
    // The attribute button being applied (read as down meanwhile).
    std::string FApplying;
    QSize FPreferred;
};

} // namespace qv
