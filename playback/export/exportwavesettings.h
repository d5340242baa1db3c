// The save dialog of a recording ("Save properties"): in WAV mode the
// compression of the file (an encoding other than PCM that libsndfile writes
// into WAV files, and its one driver), in MP3 mode the bit rates and quality.
#pragma once

#include "platform/audio/mp3encoder.h"

#include <QDialog>
#include <QRect>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace qv {

class TECFormLanguage;

// The dialog's values, as its settings section keeps them. Changes are
// handed to the shell at once through the dialog's `changed` callback.
struct TQVRecordSaveSettings {
    QRect Bounds; // empty: none stored
    bool Compression = false;
    int Codec = 0;    // the WAV format tag of the compression; 0 the first offered
    int Driver = 0;   // index; read only
    int BitRate = 11; // index, 224 kbps; read only
    int BitRate1 = 0; // 32 kbps
    int BitRate2 = 13; // 320 kbps
    bool CRB = true;
    int Quality = 5;
};

// A WAV encoding other than PCM: its format tag (as WAV files name it), its
// name in the list and libsndfile's subtype.
struct TQVWaveCodec {
    int Tag = 0;
    std::string Name;
    int Subtype = 0;
};

// Every compressed WAV encoding the program knows.
const std::vector<TQVWaveCodec>& WaveCodecs();
// The codec of a format tag; nil for an unknown tag.
const TQVWaveCodec* FindWaveCodec(int tag);
// Whether libsndfile writes a WAV file in the codec for the channels and rate,
// through the driver (the one driver, "libsndfile", or none).
bool WaveCodecUsable(int tag, const std::string& driver, int channels, int sampleRate);
// The codecs offered for a recording of the channels and rate.
std::vector<TQVWaveCodec> UsableWaveCodecs(int channels, int sampleRate);
// The drivers of a codec: "libsndfile" alone.
inline const char* WaveCodecDriver() { return "libsndfile"; }

// The rates of the three bit-rate lists, in kbps.
const std::vector<int>& Mp3BitRates();

class TFExportWaveSettings : public QDialog {
public:
    enum TMode { wmWave = 1, wmMp3 = 2 };

    // `channels` and `sampleRate` are the recording's; `changed` is called
    // whenever a value of `settings` is written.
    TFExportWaveSettings(int mode, int channels, int sampleRate, TQVRecordSaveSettings& settings,
                         std::function<void()> changed = {}, QWidget* parent = nullptr);
    ~TFExportWaveSettings() override;

    int Mode() const { return FMode; }
    // WAV mode: the chosen codec's tag (0 none offered) and driver (empty none).
    int ChosenCodec() const;
    std::string ChosenDriver() const;
    // MP3 mode: the encoder settings with LAME's option text.
    TQVMp3Options Mp3Options() const;

    QCheckBox* CBCompression;
    QComboBox* CBCompressions;
    QComboBox* CBDrivers;
    QRadioButton* RBCBR;
    QRadioButton* RBVBR;
    QComboBox* CBBitRate;
    QComboBox* CBBitRate1;
    QComboBox* CBBitRate2;
    QSpinBox* ITQuality;
    QPushButton* BBOk;
    QPushButton* BBCancel;

    void CBCompressionsChange();
    void CBCompressionClick();
    void RBCBRClick();
    void RBVBRClick();
    void CBBitRate1Change();
    void CBBitRate2Change();
    void ITQualityChange();

private:
    void FillDrivers();
    void ShowModeControls();
    void Changed();

    int FMode;
    int FChannels;
    int FSampleRate;
    TQVRecordSaveSettings& FSettings;
    std::function<void()> FChanged;
    bool FLoading = true;
    QLabel* LBitRate;
    QLabel* LMin;
    QLabel* LMax;
    QLabel* LQuality;
    TECFormLanguage* FLExportWaveSettings;
};

} // namespace qv
