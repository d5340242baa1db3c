// The part properties dialog ("Part properties"): names, sound (program,
// bank, play-device row, channel, volume, pan, transposition), instrument
// range, flags, active-part modes and the part's own staff interval; it can
// write the names into the score as part-name labels. Apply (and OK) writes
// everything to the part as one undo step.
#pragma once

#include "model/voice.h"

#include "editor/setup/propertydialog.h"

#include <cstdint>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QToolButton;

namespace qv {

class TQVDocumentHost;
class TQVLengthEdit;
class TQVPart;
class TQVTransports;

// The name of a program for the "Timbre" fields: the host's, else the
// playback's, else the General MIDI table's.
std::string ProgramName(TQVDocumentHost& host, int program);

// The transposition list of the part and voice dialogs: row 0 none, then
// the catalog's entries ("name (C4->Eb4, +3)").
void FillTransportList(QComboBox& list, const TQVTransports* catalog, const std::string& noneText);
// The row of a transposition (0: none, or none of the catalog's).
int TransportRow(const TQVTransports* catalog, const TQVTransposition& entries);
// The entries of a row (row 0: none).
TQVTransposition TransportEntries(const TQVTransports* catalog, int row);

class TFPartProperties : public TFPropertyDialog {
public:
    explicit TFPartProperties(TQVDocumentHost& host, QWidget* parent = nullptr);

    QLineEdit* EName = nullptr;
    QLineEdit* EBrief = nullptr;
    QCheckBox* CBPartNames = nullptr;
    QLineEdit* EInstrument = nullptr;
    QToolButton* SBInstrument = nullptr;
    QComboBox* CBTransport = nullptr;
    QLineEdit* EChannel = nullptr;
    QToolButton* SBChannel = nullptr;
    QCheckBox* CBVolume = nullptr;
    QSlider* TBVolume = nullptr;
    QLabel* LVolumeValue = nullptr;
    QCheckBox* CBPan = nullptr;
    QSlider* TBPan = nullptr;
    QLabel* LPanValue = nullptr;
    QCheckBox* CBRange = nullptr;
    QComboBox* ETopRange = nullptr;
    QComboBox* EBottomRange = nullptr;
    // The range editors' buttons: the pitch chooser below each.
    QToolButton* SBTopRange = nullptr;
    QToolButton* SBBottomRange = nullptr;
    QCheckBox* CBMute = nullptr;
    QCheckBox* CBVisible = nullptr;
    QCheckBox* CBSynchronization = nullptr;
    QCheckBox* CBStaffInterval = nullptr;
    QLineEdit* EInterval = nullptr;
    QSpinBox* UDInterval = nullptr;
    QGroupBox* GBActivePart = nullptr;
    QCheckBox* CBSeparateVoices = nullptr;
    QCheckBox* CBAllVoice = nullptr;
    QCheckBox* CBseparateChord = nullptr; // hidden
    QCheckBox* CBSeparatePauses = nullptr;
    QLineEdit* EVST = nullptr; // hidden
    QPushButton* BBOk = nullptr;
    QPushButton* BBApply = nullptr;
    QPushButton* BBCancel = nullptr;
    QPushButton* BBHelp = nullptr;

    // Loads a part; the same part again only clears "Change part names".
    void SetPart(TQVPart* part);
    TQVPart* Part() const { return FPart; }
    // Writes the dialog into the part as one undo step (nothing without a part).
    void Apply();

    // The working values (what the choosers set).
    uint8_t Program() const { return FProgram; }
    uint16_t Bank() const { return FBank; }
    int Channel() const { return FChannel; }
    double Interval() const { return FInterval; }
    void SetProgram(int program);
    // The channel typed: 0 to 15 is taken; anything else is refused and the
    // stored channel shown again (false).
    bool CommitChannel();

private:
    TQVPart* FPart = nullptr;
    uint8_t FProgram = 0;
    uint16_t FBank = 0;
    int16_t FDeviceRow = 0;
    int FChannel = 0;
    double FInterval = 0;
    bool FTransportTouched = false;
    TQVLengthEdit* FIntervalEdit = nullptr;

    void SBInstrumentClick();
    void SBChannelClick();
    void RangeEnabled();
    // The pitch chooser of a range editor: under it, preset with its key.
    void RangePitchClick(QComboBox* editor, QToolButton* button, int numbering);
    void WritePartNames(TQVUndoRecord* record);
};

} // namespace qv
