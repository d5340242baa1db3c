// The time-signature dialog: the general signature (beats over beat value,
// or the common-time and cut-time symbols), up to three detail groups such
// as 3/8 + 2/8 + 2/8 from which the general signature can be derived, where
// the signature is placed and how it is drawn.
//
// Values exchanged with the opener:
// - the signature word: beats in the high byte, beat value in the low byte;
// - the flags byte: bits 0-1 symbol (1 common, 2 cut time), bits 2-3
//   placement (0 staff, 4 part, 8 whole composition), 0x10 the detail
//   groups share the first beat value, 0x20 no general signature;
// - the display byte: bits 0-1 alignment, 0x08 separator, 0x10 dotted beat
//   note, 0x20 beat value as a note, 0x40 outside the staff, 0x80 no beat
//   value drawn;
// - the detail record: 6 bytes, three little-endian words beats x 256 +
//   beat value (0 for an absent group).
#pragma once

#include "editor/tools/elementdialog.h"

#include <QPointer>

#include <cstdint>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace qv {

class TECCharButton;
class TECFormLanguage;
class TFDuration;

class TFSizeProperties : public TQVElementDialog {
public:
    explicit TFSizeProperties(TQVSettingsStore* store, QWidget* parent = nullptr);
    ~TFSizeProperties() override;

    void SetTimeSignature(int word);
    // Beats x 256 + the beat value; the beat value is 0 while none is chosen.
    int GetTimeSignature() const;
    void SetSignatureFlags(int flags);
    int GetSignatureFlags() const;
    void SetDisplayFlags(int flags);
    int GetDisplayFlags() const;
    // The detail record, resized to 6 bytes.
    void GetDetail(std::vector<uint8_t>& record) const;

    void UpdateSymbolButtons();
    void UpdateControls();
    void UpdateBeatDisplay();
    void DeriveGeneralFromDetail();
    // The duration chooser's answer (512 whole .. 4 1/128).
    void DurationChosen(int duration);
    // The number of detail groups shown (1 to 3).
    int GroupCount() const { return FGroupCount; }
    // The open duration chooser (nil when none).
    TFDuration* DurationChooser() const;

    // OK: refuses a missing beat value, asks when general and detail
    // lengths differ, else accepts.
    void BBOkClick();
    void CBDurationButtonClick();

    // General part.
    QCheckBox* CBGeneral = nullptr;
    QLabel* LNotesCount = nullptr;
    QSpinBox* UDNotes = nullptr; // its field is ENotes
    QLabel* LSize = nullptr;
    QComboBox* CBSize = nullptr;
    TECCharButton* CBDuration = nullptr;
    TECCharButton* CBDot = nullptr;
    TECCharButton* CBSymbol1 = nullptr;
    TECCharButton* CBSymbol2 = nullptr;
    QRadioButton* RBNone = nullptr;
    QRadioButton* RBDigit = nullptr;
    QRadioButton* RBNote = nullptr;
    QCheckBox* CBSeparator = nullptr;
    QFrame* Shape1 = nullptr;
    // Detail part.
    QGroupBox* GBDetail = nullptr;
    QCheckBox* CBDetail = nullptr;
    QLabel* LNotesCount1 = nullptr;
    QCheckBox* CBCommon = nullptr;
    QSpinBox* UDNotes1 = nullptr;
    QSpinBox* UDNotes2 = nullptr;
    QSpinBox* UDNotes3 = nullptr;
    QComboBox* CBSize1 = nullptr;
    QComboBox* CBSize2 = nullptr;
    QComboBox* CBSize3 = nullptr;
    QPushButton* CBPlus1 = nullptr;
    QPushButton* CBPlus2 = nullptr;
    QFrame* Shape2 = nullptr;
    QFrame* Shape3 = nullptr;
    QFrame* Shape4 = nullptr;
    // Placement and drawing.
    QGroupBox* RGPlacementBox = nullptr;
    QButtonGroup* RGPlacement = nullptr;
    QGroupBox* RGAlignBox = nullptr;
    QButtonGroup* RGAlign = nullptr;
    QCheckBox* CBInStaff = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;

private:
    TECFormLanguage* FLanguage = nullptr;
    bool FUpdating = false;
    int FGroupCount = 1;
    QPointer<TFDuration> FChooser;

    void BuildGeneral();
    void BuildDetail();
    void Handle(void (TFSizeProperties::*step)());
    std::string Text(int number, const char* fallback) const;
    // Whether detail group 1..3 takes part.
    bool GroupTakesPart(int group) const;
    QSpinBox* GroupCountSpin(int group) const;
    QComboBox* GroupList(int group) const;
};

// The entry of the beat-value lists whose text is `value`; -1 for none.
int BeatValueIndex(int value);
// The value of a beat-value list's chosen entry; 0 when none is chosen.
int BeatValueOf(const QComboBox* list);

} // namespace qv
