// Audio export: a score written as a temporary MIDI file, rendered offline
// through the fonts of a SoundFont device into a temporary WAV file, and
// encoded to MP3 in the program. The dialog `TFExportAudio` ("Export in
// Audio") runs the render and the encoding on a worker thread with a progress
// bar and a Stop button; the functions below it do the work and also serve
// the developer's tools and the benchmarks.
#pragma once

#include "platform/audio/mp3encoder.h"

#include <QDialog>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QTemporaryFile;

namespace qv {

class TQVDevice;
class TQVDevices;
class TQVScore;
class TECFormLanguage;

// --- texts and choices ---------------------------------------------------------

// The form's numbered texts (record "FExportAudio").
enum TQVExportAudioText : int {
    eaRenderFailed = 0,  // the score could not be rendered
    eaNoDevice = 7,      // no SoundFont device: open the device list? (Yes, No)
    eaEncodeFailed = 20, // "%1" the encoder's reason, "%2" where the rendered WAV was kept
    eaOpenFailed = 21,   // "%1" the file no program of the desktop opened
};
std::string ExportAudioText(int number);

// The sample rates of "8 kHz" .. "48 kHz" by index (0..7); 44100 out of range.
int ExportAudioSampleRate(int index);
// The options from the form's texts: only the digits of each bit-rate text
// count ("224 kbps" is 224); quality is the form's 0..9.
TQVMp3Options ExportAudioMp3Options(bool cbr, const std::string& bitRate, const std::string& minBitRate,
                                    const std::string& maxBitRate, int quality);

// The form's values, kept between exports; the shell loads and stores them
// with its settings (section "TFExportAudio"). Written as the controls change.
struct TQVExportAudioSettings {
    int Left = 0, Top = 0, Width = 0, Height = 0; // "Bounds"; Width 0: none stored
    int SampleRate = 6;                           // index, 44.1 kHz
    int Output = 0;                               // index in the list of SoundFont devices
    bool Mute = false;                            // "Do not export muted"
    int BitRate = 3;                              // 224 kbps
    int BitRate1 = 0;                             // 128 kbps
    int BitRate2 = 5;                             // 320 kbps
    bool CRB = true;                              // constant bit rate
    int Quality = 5;
};
// The program's values (main thread).
TQVExportAudioSettings& ExportAudioSettings();

// What the dialog asks of the rest of the program; an empty member falls
// back to its default (Qt's message box, nothing, the desktop's opener).
struct TQVExportAudioHooks {
    // The program's message box: with `question` Yes and No (true for Yes),
    // else one Ok button.
    std::function<bool(const std::string& caption, const std::string& text, bool question)> MessageBox;
    // The device list dialog (the main form's Devices command).
    std::function<void()> ShowDeviceList;
    // Opens a file with the desktop's program for it; false when none did.
    std::function<bool(const std::string& fileName)> OpenFile;
};
void SetExportAudioHooks(TQVExportAudioHooks hooks);

// Opens a file with the desktop's opener (xdg-open) without waiting for it;
// `failed` runs on the main thread when there is no opener, it does not
// start, or it soon ends with an error (no program took the file).
void OpenWithDesktop(const std::string& fileName, std::function<void()> failed);

// --- the work --------------------------------------------------------------------

// A new temporary file in the user's cache folder, its name ending in
// `suffix`, opened; raises EQVFileError when it cannot be made.
std::unique_ptr<QTemporaryFile> NewCacheTemporaryFile(const std::string& suffix);

// Writes the laid-out score as a Standard MIDI File into `file` (from its
// start), leaving out muted parts, staves and voices with `skipMuted`.
void WriteScoreMidiFile(TQVScore& score, bool skipMuted, QTemporaryFile& file);

struct TQVAudioExportOptions {
    int SampleRate = 44100;
    // False: the rendered WAV file itself is the target.
    bool Mp3 = true;
    TQVMp3Settings Mp3Settings;
};

struct TQVAudioExportResult {
    int64_t Frames = 0;   // rendered frames
    bool Stopped = false; // the stop flag ended the export; the target was not written
    // The encoder failed: its reason, and the rendered WAV file kept for the user.
    std::string EncodeError;
    std::string KeptWav;
};

// Renders `midiFile` with the fonts of `device` (a SoundFont device) into a
// temporary WAV file and writes the target from it (MP3, or a copy of the
// WAV), complete or not at all. `onBlock` is called per rendered block of
// 5000 bytes, `onEncode` with the fraction encoded; a set `stop` ends the
// render at the next block (or the encoding) and writes no target. Raises
// EQVError when the render fails; an encoder failure is returned, with the
// WAV kept.
TQVAudioExportResult RenderAndEncode(const std::string& midiFile, TQVDevice& device,
                                     const std::string& target, const TQVAudioExportOptions& options,
                                     const std::function<void()>& onBlock = {},
                                     const std::function<void(double)>& onEncode = {},
                                     const std::atomic<bool>* stop = nullptr);

// The whole export at once: the score's MIDI file, the render, the target.
TQVAudioExportResult ExportScoreAudio(TQVScore& score, TQVDevice& device, bool skipMuted,
                                      const std::string& target, const TQVAudioExportOptions& options);

// --- the dialog ------------------------------------------------------------------

// The target the save dialog offers for a document: its name with ".mp3"
// ("Untitled.mp3" for a document without a file); a chosen name gets ".mp3"
// when it has another extension or none.
std::string ExportAudioTargetName(const std::string& fileName);

// The document form's MP3 export (the action `AExportAudio`): the save
// dialog for the target (overwrite asked), then the export form, modal.
// True when an export wrote the target.
bool AExportAudioExecute(QWidget* parent, TQVDevices& devices, TQVScore& score,
                         const std::string& documentFile);

class TFExportAudio : public QDialog {
public:
    // `activeScore` gives the active document's laid-out score (nil: none).
    TFExportAudio(TQVDevices& devices, std::function<TQVScore*()> activeScore, QWidget* parent = nullptr);
    ~TFExportAudio() override;

    // The MP3 file the export writes.
    void SetTarget(const std::string& fileName) { FTarget = fileName; }
    const std::string& Target() const { return FTarget; }

    void BBStartClick();
    void BBStopClick();
    void BBOpenClick();
    // Lists the SoundFont devices again, keeping the stored choice.
    void FillOutputs();

    // The chosen rate in Hz and the MP3 options of the form.
    int SampleRate() const;
    TQVMp3Options Mp3Options() const;
    // The device of the chosen output; nil when none.
    TQVDevice* ChosenDevice() const;
    // True from Start until the worker's end has been taken on the main thread.
    bool Running() const { return FRunning; }
    // The last export's result (after Running turned false).
    const TQVAudioExportResult& LastResult() const { return FLastResult; }
    // True when an export ran to its end and wrote the target.
    bool Exported() const { return FExported; }

    QComboBox* CBOutput;
    QComboBox* CBSampleRate;
    QCheckBox* CBMute;
    QRadioButton* RBCBR;
    QRadioButton* RBVBR;
    QComboBox* CBBitRate;
    QComboBox* CBBitRate1;
    QComboBox* CBBitRate2;
    QSlider* ITQuality;
    QProgressBar* PBProgress;
    QPushButton* BBStart;
    QPushButton* BBStop;
    QPushButton* BBOpen;
    QPushButton* BBClose;

protected:
    void reject() override;
    void showEvent(QShowEvent* event) override;

private:
    void ShowRateControls();
    void PostProgress(int value);
    void Finished(TQVAudioExportResult result, std::string error);
    void StopWorker();

    TQVDevices& FDevices;
    std::function<TQVScore*()> FActiveScore;
    std::string FTarget;
    bool FShown = false; // its bounds are stored only once it was on the screen
    QLabel* FLabelBitRate1;
    QLabel* FLabelBitRate2;
    QLabel* FLabelQuality;
    TECFormLanguage* FLExportAudio;

    // The score's MIDI file of the running or last export.
    std::unique_ptr<QTemporaryFile> FMidiFile;
    std::thread FWorker;
    std::atomic<bool> FStop{false};
    bool FRunning = false;
    std::atomic<int> FProgress{0};
    std::atomic<bool> FProgressPosted{false};
    TQVAudioExportResult FLastResult;
    bool FExported = false;
};

} // namespace qv
