// The small element property dialogs: measure count (and its brace form),
// bend, repeat, clef, key signature (edit and change), tuplet, accolade,
// page number, volta and triplet feel. Each only shows values and gives
// them back through its controls and Get/Set operations; the opener reads
// the selection, fills the dialog, runs it modally and writes the values
// back on OK (tooldialogs-element.cpp).
#pragma once

#include "editor/tools/elementdialog.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;

namespace qv {

class TECCharButton;
class TECCheckBox;
class TECImageTrack;
class TECRadioGroup;

// "Measure count" (2 to 100) for a multi-measure rest; the brace form
// shows another label and starts at 1.
class TFPauseCount : public TQVElementDialog {
public:
    explicit TFPauseCount(TQVSettingsStore* store, QWidget* parent = nullptr);
    ~TFPauseCount() override { SaveFrame(); }
    // The brace form: `label` in place of "Measure count", from 1.
    void SetBraceForm(const std::string& label);
    QLabel* LCount = nullptr;
    QSpinBox* UDCount = nullptr; // its edit is ECount
};

// The bend amount in semitones (1 to 20).
class TFBendProperties : public TQVElementDialog {
public:
    explicit TFBendProperties(TQVSettingsStore* store, QWidget* parent = nullptr);
    ~TFBendProperties() override { SaveFrame(); }
    QLabel* LCount = nullptr;
    QSpinBox* UDCount = nullptr;
};

// A repeat sign: how often it is played (1 to 20) and its bracket.
class TFRepeatProperties : public TQVElementDialog {
public:
    explicit TFRepeatProperties(TQVSettingsStore* store, QWidget* parent = nullptr);
    ~TFRepeatProperties() override { SaveFrame(); }
    QLabel* LCount = nullptr;
    QSpinBox* UDCount = nullptr;
    TECCheckBox* CBBracket = nullptr;
};

class TFClefProperties : public TQVElementDialog {
public:
    explicit TFClefProperties(TQVSettingsStore* store, QWidget* parent = nullptr);
    ~TFClefProperties() override { SaveFrame(); }
    TECCheckBox* CBRepeat = nullptr;
    TECCheckBox* CBHideOctave = nullptr;
};

class TFToneEditProperties : public TQVElementDialog {
public:
    explicit TFToneEditProperties(TQVSettingsStore* store, QWidget* parent = nullptr);
    ~TFToneEditProperties() override { SaveFrame(); }
    TECCheckBox* CBRepeat = nullptr;
    TECCheckBox* CBBecarreTogether = nullptr;
};

// What happens to the notes after a new key signature: 0 keep their
// places, 1 keep their sound, 2 transpose up, 3 transpose down.
class TFToneForm : public TQVElementDialog {
public:
    explicit TFToneForm(TQVSettingsStore* store, QWidget* parent = nullptr);
    ~TFToneForm() override { SaveFrame(); }
    // Another index chooses no entry.
    void SetModifyMode(int index);
    // The chosen entry, -1 when none is.
    int GetModifyMode() const;
    TECRadioGroup* RGModify = nullptr;
    TECCheckBox* CBActivePartOnly = nullptr; // hidden, never ticked
};

// A tuplet's bracket, full format ("3:2") and number; the bracket is also
// remembered as the notes palette's choice.
class TFTreoleProperties : public TQVElementDialog {
public:
    explicit TFTreoleProperties(TQVSettingsStore* store, QWidget* parent = nullptr);
    ~TFTreoleProperties() override { SaveFrame(); }
    bool GetBracket() const;
    void SetBracket(bool value);
    bool GetFullFormat() const;
    void SetFullFormat(bool value);
    bool GetShowNumber() const;
    void SetShowNumber(bool value);
    TECCheckBox* CBBracket = nullptr;
    TECCheckBox* CBFullFormat = nullptr;
    TECCheckBox* CBNumber = nullptr;

protected:
    void WriteSettings() override;
};

// The brace kind: three visible brace buttons (kinds 0, 1, 2) and a hidden
// fourth for kind 255.
class TFAccoladeProperties : public TQVElementDialog {
public:
    explicit TFAccoladeProperties(TQVSettingsStore* store, QWidget* parent = nullptr);
    ~TFAccoladeProperties() override { SaveFrame(); }
    // 0, 1, 2 or 255 press their button; another kind presses none.
    void SetAccolade(int kind);
    // The kind of the pressed button, 0 when none is.
    int GetAccolade() const;
    // The kind of the pressed button, nothing when none is.
    std::optional<int> PressedAccolade() const;
    TECCharButton* CBAccolade0 = nullptr; // hidden: kind 255
    TECCharButton* CBAccolade1 = nullptr;
    TECCharButton* CBAccolade2 = nullptr;
    TECCharButton* CBAccolade3 = nullptr;
};

// A page number's style, alignment and start.
class TFPageNumberProperties : public TQVElementDialog {
public:
    explicit TFPageNumberProperties(TQVSettingsStore* store, QWidget* parent = nullptr);
    ~TFPageNumberProperties() override { SaveFrame(); }
    // An index outside the list selects nothing.
    void SetNumberStyle(int index);
    // The selected style, -1 when none is.
    int GetNumberStyle() const;
    // Horizontal index = bits 0-1, vertical index = the byte shifted by 2.
    void SetAlignment(int alignment);
    // Vertical index x 4 + horizontal index.
    int GetAlignment() const;
    QListWidget* LBList = nullptr;
    TECRadioGroup* RGHorizontal = nullptr;
    TECRadioGroup* RGVertical = nullptr;
    QLabel* LStart = nullptr;
    QSpinBox* UDStart = nullptr;
};

// A volta: its numbers ("1,2,4-6"), the measures under it and, when it is
// inserted, whether it goes into the active part only.
class TFPartComposition : public TQVElementDialog {
public:
    explicit TFPartComposition(TQVSettingsStore* store, QWidget* parent = nullptr);
    ~TFPartComposition() override { SaveFrame(); }
    QLabel* LPartNumber = nullptr;
    QLineEdit* ENumber = nullptr;
    QLabel* LExample = nullptr;
    QLabel* LPartCount = nullptr;
    QSpinBox* UDCount = nullptr;
    TECCheckBox* CBActivePart = nullptr;
};

// The triplet feel: none, eighths or sixteenths and the accent (0 to 63);
// both are remembered at once when they change.
class TFBluseProperties : public TQVElementDialog {
public:
    explicit TFBluseProperties(TQVSettingsStore* store, QWidget* parent = nullptr);
    ~TFBluseProperties() override { SaveFrame(); }
    // 0 for "No Triplet Feel", else 2.
    int GetFeelFlag() const;
    // 64 for eighths, 32 for sixteenths, else 0.
    int GetTripletValue() const;
    int GetAccent() const;
    // 0 none, 1 eighths, 2 sixteenths.
    int Kind() const;
    QRadioButton* RBNo = nullptr;
    QRadioButton* RB8th = nullptr;
    QRadioButton* RB16th = nullptr;
    QLabel* LAccent = nullptr;
    TECImageTrack* ITAccentus = nullptr;

private:
    void WriteKind(int kind);
};

} // namespace qv
