// The voice properties dialog ("Voice properties"): the voice's name, an own
// sound over the part's (program and bank, play-device row, channel, volume,
// pan), Mute, Visible and whether it spreads over two staves. OK writes
// everything as one undo step and closes; there is no Apply.
#pragma once

#include "editor/setup/propertydialog.h"

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;

namespace qv {

class TQVDocumentHost;
class TQVVoice;

class TFVoiceProperties : public TFPropertyDialog {
public:
    explicit TFVoiceProperties(TQVDocumentHost& host, QWidget* parent = nullptr);

    QLineEdit* EName = nullptr;
    QLineEdit* EInstrument = nullptr;
    QToolButton* SBInstrument = nullptr;
    // Channels counted from 1; only the device chooser changes them.
    QLineEdit* EChannel = nullptr;
    QToolButton* SBChannel = nullptr;
    QCheckBox* CBMute = nullptr;
    QCheckBox* CBVisible = nullptr;
    QCheckBox* CBVolume = nullptr;
    QSlider* TBVolume = nullptr;
    QLabel* LVolumeValue = nullptr;
    QCheckBox* CBPan = nullptr;
    QSlider* TBPan = nullptr;
    QLabel* LPanValue = nullptr;
    QCheckBox* CBUnion = nullptr;
    QLabel* LTransport = nullptr;     // hidden
    QComboBox* CBTransport = nullptr; // hidden
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;
    QPushButton* BBHelp = nullptr;

    // Loads a voice (nothing happens for the voice shown).
    void SetVoice(TQVVoice* voice);
    TQVVoice* Voice() const { return FVoice; }
    // OK's step: the dialog written into the voice as one undo step.
    void Apply();

    uint8_t Program() const { return FProgram; }
    uint16_t Bank() const { return FBank; }
    int Channel() const { return FChannel; }
    // 255: the part's program.
    void SetProgram(int program);
    void SetChannel(int channel);

private:
    TQVVoice* FVoice = nullptr;
    uint8_t FProgram = 255;
    uint16_t FBank = 0;
    int16_t FDeviceRow = 0;
    int FChannel = 0;
    bool FTransportTouched = false;

    void SBInstrumentClick();
    void SBChannelClick();
};

} // namespace qv
