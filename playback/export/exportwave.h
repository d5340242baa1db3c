// The recording panel ("Record audio"): while its Active button is down and
// the panel is shown, Play records the sound of an input until Stop. The
// input stream of the capture host fills its ring buffer on the stream's
// thread; every 100 ms the panel's timer writes what came to a temporary WAV
// file (libsndfile) in the user's cache and draws the last block as a
// waveform with level bars. A finished recording stays until a save succeeds:
// Save writes it as WAV, compressed WAV or MP3 (TFExportWaveSettings).
#pragma once

#include "controls/messageblock.h"
#include "platform/audio/capturehost.h"
#include "platform/audio/inputvolume.h"
#include "platform/base/formattext.h"
#include "playback/export/exportwavesettings.h"

#include <QRect>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSlider;
class QTemporaryFile;

namespace qv {

class TECFormLanguage;
class TQVPlaybackModule;

// The panel's values, as its settings section keeps them ("Resolution" is
// both read and written), with the save dialog's section beside them.
struct TQVRecordSettings {
    QRect Bounds; // empty: none stored
    int SampleRate = 6; // index: 44 kHz
    bool Channels = true;
    bool Resolution = true;
    int InputDevice = 0;
    bool Active = false;
    bool FirstStart = false;
    TQVRecordSaveSettings Save;
};

// The panel's numbered texts, and the texts of its own beyond them; the main
// form's texts it shows are MainFormText's (transporttexts.h).
enum TQVExportWaveText : int {
    ewOpenFailed = 1,   // "%s": a file
    ewNotWave = 2,
    ewSaveFailed = 3,
    ewCaption = 4,
    ewFilter = 9,       // the file dialogs' filter: WAV (1), MP3 (2)
    ewOverwrite = 10,   // "%s": the file
    ewSamplesLost = 101, // "%s": the bytes lost
    ewTemporaryFailed = 102,
    ewFormatUnavailable = 103, // the chosen compression cannot take the recording
    ewEngineInput = 104,       // the input list's first entry: the default input
    ewRecordFailed = 105,      // a recording that does not start
};
// The text of a number from the panel's record ("FExportWave").
std::string ExportWaveText(int number);

// Buttons and results of the message box: the control library's.
using TQVMessageButtons = TMessageBlockFlag;
using TQVModalResult = TMessageBlockResult;

// What the panel asks of the rest of the program; each hook may be empty
// (a Qt dialog, the default folder, nothing).
struct TQVExportWaveHooks {
    // The program's message box: returns the modal result of the button.
    std::function<int(const std::string& caption, const std::string& text, int buttons)> MessageBox;
    // The save and open dialogs: the chosen file (empty: cancelled); the
    // filter index (1-based) goes in and comes back.
    std::function<std::string(const std::string& filter, const std::string& fileName, int& filterIndex)> SaveFileName;
    std::function<std::string(const std::string& filter, const std::string& fileName, int& filterIndex)> OpenFileName;
    // Opens a saved file with the desktop's program for it.
    std::function<void(const std::string& fileName)> OpenFile;
    // Shows the save dialog modally; true for OK.
    std::function<bool(TFExportWaveSettings& dialog)> ExecSettings;
    // The main form's attach operation (true docks the panel).
    std::function<void(bool attach)> Attach;
    // Whether the panel is shown (its tab or its floating window); the
    // widget's own visibility when empty.
    std::function<bool()> PanelShown;
    // The active document's file name; empty without one.
    std::function<std::string()> DocumentFileName;
    // The folder of a target named without one (the user's music folder) and
    // of the temporary recordings (the user's cache).
    std::function<std::string()> DefaultFolder;
    std::function<std::string()> TemporaryFolder;
    // The capture volume of a card (ALSA when empty); nil or unavailable
    // disables the volume tracks.
    std::function<std::unique_ptr<TQVInputVolume>(const std::string& card)> InputVolume;
    // A value of the settings changed: the shell writes them.
    std::function<void()> SettingsChanged;
};

class TFExportWave : public QWidget {
public:
    static constexpr int SampleRates[8] = {8000, 11025, 12000, 22050, 24000, 32000, 44100, 48000};
    static constexpr int TimerInterval = 100;

    TFExportWave(TQVCaptureHost& host, const TQVRecordSettings& settings, TQVExportWaveHooks hooks = {},
                 QWidget* parent = nullptr);
    ~TFExportWave() override;

    TQVRecordSettings Settings;
    TQVExportWaveHooks Hooks;

    // The transport's start and stop: StartRecording records only while
    // Active is down and the panel is shown; StopRecording ends a recording
    // that runs.
    void StartRecording();
    void StopRecording();
    // Fills the transport's hooks of the audio recording panel.
    void ConnectTransport(TQVPlaybackModule& module);

    // The main form: its close query (false keeps the program open: Cancel,
    // or Yes and the save did not happen) and the change of the active
    // document (the target name is forgotten; the recording stays offered).
    bool CloseQuery();
    void DocumentChanged();

    // Handlers.
    void CBInputDevicesChange();
    void CBSampleRateChange();
    void CBChannelsClick();
    void CBResolutionClick();
    void CBActiveClick();
    void TBLeftVolumeChange(int position);
    void CBAttachClick();
    void CBSaveClick();
    void CBOpenClick();
    void TExportTimer();

    // Looks for the compressed format of a tag for the recording through the
    // driver (empty: any); true when libsndfile writes it.
    bool FindCompressedFormat(const std::string& driver, int tag);

    // The save target (not the temporary file); empty until the first save.
    std::string FRecordedFile;

    // State for the shell and the tests.
    bool IsRecording() const { return FRecording; }
    bool HasRecording() const { return FHaveRecording; }
    std::string TemporaryFileName() const;
    TQVCaptureFormat RecordingFormat() const { return FFormat; }
    // The magnitude of each column of the last drawn block, and the peaks of
    // the level bars (0..32768 for 16 bits, 0..128 for 8 bits).
    const std::vector<int>& Waveform() const { return FWaveform; }
    int LeftPeak() const { return FLeftPeak; }
    int RightPeak() const { return FRightPeak; }

    // The magnitude of a sample: 16-bit signed (-32768 gives 32768), 8-bit
    // as its distance from 128.
    static int SampleMagnitude16(int16_t sample);
    static int SampleMagnitude8(uint8_t sample);

    QComboBox* CBInputDevices;
    QComboBox* CBSampleRate;
    QCheckBox* CBChannels;
    QCheckBox* CBResolution;
    QSlider* TBLeftVolume;
    QSlider* TBRightVolume;
    QWidget* PMeter;
    QWidget* PLeftVolume;
    QWidget* PRightVolume;
    QPushButton* CBActive;
    QPushButton* CBSave;
    QPushButton* CBOpen;
    QPushButton* CBAttach;
    QWidget* PRotate;
    QTimer TExport;
    // The panel's texts (record "FExportWave").
    TECFormLanguage* FLExportWave;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int Message(const std::string& caption, const std::string& text, int buttons);
    void SettingsChanged();
    TQVCaptureFormat FormatFromControls() const;
    void SetupVolume();
    // Takes what the ring holds into the temporary file; draws the last block.
    void Drain(bool draw);
    void DrawBlock(const uint8_t* data, int frames);
    void ClearDisplay();
    void FinishRecording();
    bool SaveRecording(int mode, TFExportWaveSettings& dialog);
    bool ConvertRecording();
    std::string DefaultTarget() const;

    TQVCaptureHost& FHost;
    std::unique_ptr<TQVInputVolume> FVolume;
    bool FVolumeLoading = false;

    TQVCaptureFormat FFormat;
    std::unique_ptr<QTemporaryFile> FTempFile;
    void* FWriter = nullptr; // the temporary file's SNDFILE while recording
    bool FWriteFailed = false;
    bool FRecording = false;
    bool FHaveRecording = false;
    std::vector<uint8_t> FBlock;

    int FFilterIndex = 1;
    bool FSaving = false;
    std::atomic<bool> FConversionStop{false};
    int FCompressedFormat = 0; // libsndfile's format of the compressed target

    std::vector<int> FWaveform;
    int FLeftPeak = 0;
    int FRightPeak = 0;
};

} // namespace qv
