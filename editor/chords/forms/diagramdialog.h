// The diagram dialog ("Diagram"): edits a chord diagram together with the
// chord it names. The chord buttons build a chord byte string whose name is
// shown read-only above the diagram; OK checks that every sounding string
// plays a tone of the chord (asking before it keeps one that does not) and
// leaves the chord in ChordBytes and the diagram in the editor for the
// caller to read.
//
// Callers set, in this order: the chord bytes, the string count, the fret
// count, the start fret, the string entries, the shown-row count and the
// barre flags; then they show it modally.
#pragma once

#include "editor/chords/forms/diagrameditor.h"
#include "editor/document/entrydialogs.h"
#include "model/chordrecord.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QPushButton;

namespace qv {

class TECCharButton;
class TECChordEditor;
class TFChooseFinger;
class TQVSettingsStore;
class TQVEditing;
struct TQVGuitarFrame;

class TFFrameEditor : public QDialog, public TECFrameEditorAccess {
public:
    // The store keeps the dialog's place ("FrameEditor" / "Bounds"); the
    // orientation is the program's diagram orientation setting (0 vertical,
    // 1 horizontal).
    TFFrameEditor(TQVSettingsStore* store, int orientation, QWidget* parent = nullptr);
    ~TFFrameEditor() override;

    // Copies N + B + 2 bytes of a chord string (what it holds of them), sets
    // the buttons from them and shows the name.
    void SetChordBytes(const TQVChordRecord& bytes);
    // The caller's chord until OK, then the chord of the buttons.
    const TQVChordRecord& ChordBytes() const { return FChordBytes; }
    // The chord the buttons make now.
    TQVChordRecord BuildChordBytes() const;
    // The name of a pitch class under the strings: the chord's own spelling
    // of it, else the fixed pitch-class name.
    std::string NoteName(uint8_t pitchClass) const;
    // Whether every string that sounds plays a tone of the buttons' chord.
    bool StringsInChord() const;
    // OK: rebuilds the chord and closes with OK, asking first when a string
    // lies outside the chord.
    void BBSaveClick();

    // The finger chooser open for a string, nil when none is.
    TFChooseFinger* FingerChooser() const;

    // --- the choices the buttons stand for ---
    int Root = 0;           // letter index 0..6
    int ExtensionIndex = 0; // "5", "6", "7", "9", "11", "13"
    int Bass = 0;
    int MinorVariant = 0, MajorVariant = 0, AugVariant = 0, SusVariant = 0, OmitVariant = 0;
    int Notation = 0;
    // Alterations of the fifth, seventh, ninth, eleventh and thirteenth:
    // 0 plain, 1 raised, 2 lowered.
    std::array<int, 5> Alterations{};

    // --- controls ---
    QWidget* PChordButtons = nullptr;
    TECCharButton* CBChordNote = nullptr;
    TECCharButton* CBChordDiesis = nullptr;
    TECCharButton* CBChordBemol = nullptr;
    TECCharButton* CBChordBase = nullptr;
    TECCharButton* CBChordMinor = nullptr;
    TECCharButton* CBChordMajor = nullptr;
    TECCharButton* CBChordAug = nullptr;
    TECCharButton* CBChordSus = nullptr;
    TECCharButton* CBChordSus4 = nullptr;
    TECCharButton* CBChordOmit = nullptr;
    std::array<TECCharButton*, 5> CBChordAdd{}; // +5, +7, +9, +11, +13
    TECCharButton* CBChordNote1 = nullptr;
    TECCharButton* CBChordDiesis1 = nullptr;
    TECCharButton* CBChordBemol1 = nullptr;
    TECChordEditor* CEChord = nullptr;
    QPushButton* BBSave = nullptr;
    QPushButton* BBCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TECCharButton* AddButton(const char* name, const char* caption, const char* hint, int group, int x, int y,
                             int width, bool dropDown);
    // Sets the buttons from chord bytes.
    void ShowChordBytes(const TQVChordRecord& bytes);
    // Captions from the choices; the name of the buttons' chord shown.
    void UpdateCaptions();
    void ChordChanged();
    void OpenNotePopup(TECCharButton& button, bool bass);
    void OpenBasePopup();
    void OpenAddPopup(int degreeIndex);
    void ChooseFinger(uint8_t stringIndex);
    void RestorePlace();

    TQVSettingsStore* FStore;
    TQVChordRecord FChordBytes;
    QPointer<QWidget> FFingerChooser;
};

// Fills the dialog from a diagram (a new one without: 6 tuned strings, 24
// frets, 5 rows, the nut shown, no chord), shows it modally and answers the
// edited diagram with its chord; nothing on Cancel.
std::optional<TQVFrameAnswer> RunFrameEditor(TFFrameEditor& dialog, const std::optional<TQVFrameAnswer>& preset);
// The same without showing: what the dialog holds as an answer.
TQVFrameAnswer FrameEditorAnswer(const TFFrameEditor& dialog);
// Fills the dialog as RunFrameEditor does.
void FillFrameEditorDialog(TFFrameEditor& dialog, const std::optional<TQVFrameAnswer>& preset);



// The caption of an altered degree button: the degree alone when plain,
// else the notation's pattern ("5+", "+5", "#5", "aug5" raised; "5-", "-5",
// "b5", "dim5" lowered).
std::string DegreeCaption(int degree, int alteration, int notation);

} // namespace qv
