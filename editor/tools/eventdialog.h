// The MIDI event dialog ("Event properties"): one MIDI message as a string
// of upper-case hexadecimal digits (EEvent), edited either as digits or
// through the controls of its kind (channel, note or drum, velocity,
// controller, program, value, meta type and text). Each view follows the
// other; a flag keeps them from feeding each other in a loop.
//
// The string: 8n/9n/An kk vv (note off, on, key pressure), Bn cc vv
// (control change), Cn pp (program), Dn vv (channel pressure), En ll hh
// (pitch bend, 14 bits), FF tt <text in Windows-1252, two digits a
// character> 00 (meta event of type 1 to 9). A field is read only when both
// its digits are there; the controls keep their values otherwise.
#pragma once

#include "editor/tools/popups/choosepitch.h"

#include <QDialog>
#include <QPointer>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;
class QTreeWidget;

namespace qv {

class TECFormLanguage;
class TQVScore;
class TQVSettingsStore;

class TFEventProperties : public QDialog {
public:
    // `store`: where "Bounds" is kept (nil: nothing read or written);
    // `score`: whose drum map fills CBDrum (nil: an empty list).
    TFEventProperties(TQVSettingsStore* store, const TQVScore* score, QWidget* parent = nullptr);
    ~TFEventProperties() override;

    // The message string (EEvent); setting it updates the controls.
    std::string Event() const;
    void SetEvent(const std::string& text);
    // Whether OK ends the dialog: an even count of digits, at least two.
    bool CanConfirm() const;

    int CurrentProgram() const { return FProgram; }
    int CurrentControl() const { return FControl; }
    // The open pitch chooser of ENote's button (nil when none is open).
    TFChoosePitch* PitchChooser() const { return FPitchChooser; }

    // The note list's entry of a pitch: octave, a blank, the note's name
    // ("5 C" for 60).
    static QString NoteEntry(int pitch);
    // The meta event types of CBType, 1 to 9.
    static constexpr int MetaTypeCount = 9;

    QTreeWidget* LVEvents = nullptr;
    QLabel* LChannel = nullptr;
    QComboBox* CBChannel = nullptr;
    QLabel* LNote = nullptr;
    QComboBox* ENote = nullptr;   // editable, with the 128 note entries
    QToolButton* SBNote = nullptr; // ENote's button: the pitch chooser
    QComboBox* CBDrum = nullptr;
    QLabel* LVelocity = nullptr;
    QSlider* TBVelocity = nullptr;
    QLabel* LProgram = nullptr;
    QLineEdit* EProgram = nullptr;
    QToolButton* SBProgram = nullptr;
    QLabel* LControl = nullptr;
    QLineEdit* EControl = nullptr;
    QToolButton* SBControl = nullptr;
    QLabel* LValue = nullptr;
    QSlider* TBValue = nullptr;
    QLabel* LType = nullptr;
    QComboBox* CBType = nullptr;
    QLabel* LText = nullptr;
    QLineEdit* EText = nullptr;
    QLineEdit* EEvent = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;

    // The choosers of the buttons (also Enter and Alt+Down in their fields).
    void SBProgramClick();
    void SBControlClick();
    void ENoteEditButtonClick();
    void BBOkClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    // The string into the controls, and the controls into the string.
    void ReadEvent();
    void WriteEvent();
    // The controls of a kind (row of LVEvents) shown and placed.
    void ShowKind(int row);
    int Row() const;
    void SelectRow(int row);
    void ShowProgram();
    void ShowControl();
    void ShowSliderLabel(QLabel* label, int text, int position);
    void ControlsChanged();
    std::string Text(int number) const;
    // Runs a handler of a control; an error shows in the message box.
    void Guard(void (TFEventProperties::*step)());

    TQVSettingsStore* FStore;
    TECFormLanguage* FLanguage = nullptr;
    int FProgram = 0;
    int FControl = 0;
    int FNote = 60;
    bool FUpdating = false;
    QPointer<TFChoosePitch> FPitchChooser;
};

} // namespace qv
