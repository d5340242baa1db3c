// The MIDI import options ("Import MIDI"): how the tracks of a Standard MIDI
// File or karaoke file become staves and voices. Every choice is written to
// the settings (section "FImportMIDI") as it changes, the quantum and the
// bounds when the dialog is freed, and offered again next time. Stored
// values the dialog cannot show take their defaults (list indexes, the
// quantum) or the nearest bound (voices 1 to 3).
#pragma once

#include "model/score.h"

#include <QDialog>

#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace qv {

class TECFormLanguage;
class TQVSettingsStore;

// The choices as last stored, as the MIDI reader takes them (what the
// dialog offers when it opens).
TQVMidiImportOptions StoredImportOptions(const TQVSettingsStore& store);

// A file the open routine reads through the MIDI reader (.mid, .midi, .rmi, .kar).
bool IsMidiImportFile(const std::string& fileName);

class TFImportMIDI : public QDialog {
public:
    TFImportMIDI(TQVSettingsStore& store, QWidget* parent = nullptr);
    ~TFImportMIDI() override;
    TFImportMIDI(const TFImportMIDI&) = delete;
    TFImportMIDI& operator=(const TFImportMIDI&) = delete;

    // The quantum buttons, quarter to sixty-fourth (one is down).
    QToolButton* CBNote4 = nullptr;
    QToolButton* CBNote8 = nullptr;
    QToolButton* CBNote16 = nullptr;
    QToolButton* CBNote32 = nullptr;
    QToolButton* CBNote64 = nullptr;
    QButtonGroup* Quantize = nullptr;
    QComboBox* CBSplitPointNote = nullptr;
    QComboBox* CBSplitPointOctave = nullptr;
    // The voice count with its up-down arrows (1 to 3).
    QSpinBox* EVoiceCount = nullptr;
    QCheckBox* CBOneStaff = nullptr;
    QCheckBox* CBTrackNames = nullptr;
    QCheckBox* CBTriplet = nullptr;
    QCheckBox* CBAutoClefs = nullptr;
    QCheckBox* CBHideEmptyStaffs = nullptr;
    QCheckBox* CBSmoothing = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;
    TECFormLanguage* FLImportMIDI = nullptr;

    // The quantum in duration units: 128 a quarter ... 8 a sixty-fourth.
    int GetQuantize() const;
    // 8, 16, 32, 64 or 128 press their button; another value changes nothing.
    void SetQuantize(int value);
    // The split point as a MIDI key: note + 12 x octave index + 12.
    int GetSplitPoint() const;
    // The split-point lists are on exactly while a track may take two staves.
    void UpdateSplitEnabled();
    // The choices as the MIDI reader takes them.
    void GetOptions(TQVMidiImportOptions& options) const;

private:
    TQVSettingsStore& FStore;
};

// Shows the dialog modally; on OK the choices go into the options.
bool RunImportMIDI(TQVSettingsStore& store, QWidget* parent, TQVMidiImportOptions& options);

} // namespace qv
