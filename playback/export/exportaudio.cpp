// Audio export: the MIDI file of the score, its offline render, the MP3
// encoding, and the dialog that runs them on a worker thread.
#include "playback/export/exportaudio.h"

#include "controls/language/language.h"
#include "model/score.h"
#include "platform/audio/midirender.h"
#include "platform/base/exception.h"
#include "platform/base/streams.h"
#include "playback/devices/device.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QSignalBlocker>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <utility>

namespace qv {

// --- texts and choices -----------------------------------------------------------

std::string ExportAudioText(int number) { return LanguageString("FExportAudio", number); }

namespace {

constexpr int RateCount = 8;
// The position in this table is the index of the sample rate list and also the stored setting, so
// the order must stay that of the list's entries.
constexpr int Rates[RateCount] = {8000, 11025, 12000, 22050, 24000, 32000, 44100, 48000};
// The full width of the progress bar: the encoder's share done, 0 to 1, is scaled to it, and the
// render counts blocks up to it.
constexpr int ProgressMax = 5000;

// Collects the digits wherever they stand, so "128 kbps" gives 128, and a text without digits
// gives 0. The length limit also keeps std::stoi from raising on a number that does not fit.
int Digits(const std::string& text) {
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits += c;
    // Bit rates have three digits at most; more would be no bit rate.
    return digits.empty() || digits.size() > 3 ? 0 : std::stoi(digits);
}

// Replaces the first occurrence of the mark only; a text without the mark comes back unchanged.
std::string Replace(std::string text, const std::string& mark, const std::string& value) {
    const size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), value);
    return text;
}

std::mutex gHooksLock;
TQVExportAudioHooks gHooks;

// Returns a copy, so a hook runs without the lock held and may itself call SetExportAudioHooks
// without a deadlock.
TQVExportAudioHooks Hooks() {
    std::lock_guard<std::mutex> lock(gHooksLock);
    return gHooks;
}

// A message with the form's caption.
bool MessageBox(QWidget* form, const std::string& text, bool question) {
    const QString caption = form->windowTitle();
    // An installed hook takes the place of both kinds of box. Without one, the result is true only
    // when a question was answered Yes.
    const TQVExportAudioHooks hooks = Hooks();
    if (hooks.MessageBox) return hooks.MessageBox(caption.toStdString(), text, question);
    if (question)
        return QMessageBox::question(form, caption, QString::fromStdString(text),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    QMessageBox::information(form, caption, QString::fromStdString(text));
    return false;
}

// How long the desktop's opener may run before its end says nothing more: it
// runs as long as the player when it starts the player itself, and a
// player that played a while and then ended with an error did open it.
constexpr qint64 OpenerGraceMs = 10000;

// Copies a file into the target through a complete new file.
void CopyFileReplacing(const std::string& from, const std::string& target) {
    // The source is opened before the replacement starts, so a missing source never touches the
    // target.
    QFile source(QString::fromStdString(from));
    if (!source.open(QIODevice::ReadOnly)) throw EQVFileError("Cannot open the file " + from);
    ReplaceFile(target, [&](TQVStream& out) {
        char buffer[65536];
        for (;;) {
            const qint64 count = source.read(buffer, sizeof buffer);
            // A read error gives -1 and the end of the file gives 0. Taking them for the same
            // would pass a shortened copy off as complete.
            if (count < 0) throw EQVReadError("Error reading the file " + from);
            if (count == 0) break;
            out.WriteBuffer(buffer, static_cast<size_t>(count));
        }
    });
}

} // namespace

int ExportAudioSampleRate(int index) {
    // Any index outside the table, such as the -1 of a list with no selection, gives 44100.
    return index >= 0 && index < RateCount ? Rates[index] : 44100;
}

TQVMp3Options ExportAudioMp3Options(bool cbr, const std::string& bitRate, const std::string& minBitRate,
                                    const std::string& maxBitRate, int quality) {
    // With a constant rate the minimum, maximum and quality are ignored; with a variable rate the
    // single bit rate is. A text that holds no usable number goes on as 0.
    if (cbr) return Mp3CbrOptions(Digits(bitRate));
    return Mp3VbrOptions(Digits(minBitRate), Digits(maxBitRate), quality);
}

TQVExportAudioSettings& ExportAudioSettings() {
    static TQVExportAudioSettings settings;
    return settings;
}

// Returns at once and reports trouble through `failed`, which is called at most once: here when
// there is no opener, otherwise later from one of the two process signals.
void OpenWithDesktop(const std::string& fileName, std::function<void()> failed) {
    // The desktop's opener says by its exit code whether a program took the
    // file; none on the path opens nothing.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (failed) failed();
        return;
    }
    // The process outlives the dialog (closing it must not end the player
    // the opener waits for); it goes when it ends.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(opener);
    process->setArguments({QString::fromStdString(fileName)});
    // By default QProcess would collect the output in memory, and nothing here reads it; the null
    // devices avoid that for a player that runs for hours.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Shared with the handler below, which runs long after this function has returned.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(process, &QProcess::finished, process,
                     [process, started, failed](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         // Exit code 3 after two seconds counts as a failure; exit code 1 after a
                         // minute does not.
                         if ((status != QProcess::NormalExit || code != 0) && started->elapsed() < OpenerGraceMs &&
                             failed)
                             failed();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, failed](QProcess::ProcessError error) {
        // A process that never started sends no finished signal, so it is reported and freed here.
        // Other errors, a crash among them, are left to the handler above, which keeps `failed`
        // from being called twice.
        if (error != QProcess::FailedToStart) return;
        process->deleteLater();
        if (failed) failed();
    });
    process->start();
}

void SetExportAudioHooks(TQVExportAudioHooks hooks) {
    std::lock_guard<std::mutex> lock(gHooksLock);
    gHooks = std::move(hooks);
}

// --- the work ----------------------------------------------------------------------

std::unique_ptr<QTemporaryFile> NewCacheTemporaryFile(const std::string& suffix) {
    // The file is created at once under a unique name, with the X's replaced, and is deleted along
    // with the returned object unless its automatic removal is switched off. Callers must
    // therefore keep the object for as long as the name is in use.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder)) throw EQVFileError("Cannot make the cache folder");
    auto file = std::make_unique<QTemporaryFile>(folder + "/export-XXXXXX" + QString::fromStdString(suffix));
    if (!file->open())
        throw EQVFileError("Cannot create a temporary file in " + folder.toStdString() + ": " +
                           file->errorString().toStdString());
    return file;
}

void WriteScoreMidiFile(TQVScore& score, bool skipMuted, QTemporaryFile& file) {
    // The choice travels in a field of the score, which keeps this value after the call.
    score.ExportSkipMuted = skipMuted;
    // The export goes to memory first, so an error raised by the score leaves the file as it was.
    TQVMemoryStream memory;
    score.ExportMIDI(memory);
    const auto& bytes = memory.Data();
    // Old content is cut off before writing, so a shorter score leaves no tail of a longer one.
    // The flush matters because the renderer opens the file by name and would miss bytes still
    // held in this object's buffer.
    if (!file.seek(0) || !file.resize(0) ||
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()) ||
        !file.flush())
        throw EQVWriteError("Error writing the file " + file.fileName().toStdString());
}

// Renders into a temporary WAV file and then copies or encodes that into the target. Errors of the
// render and of the copy are raised to the caller; an encoding error is returned in the result,
// because the finished WAV file is then worth keeping.
TQVAudioExportResult RenderAndEncode(const std::string& midiFile, TQVDevice& device,
                                     const std::string& target, const TQVAudioExportOptions& options,
                                     const std::function<void()>& onBlock,
                                     const std::function<void(double)>& onEncode,
                                     const std::atomic<bool>* stop) {
    std::unique_ptr<QTemporaryFile> wav = NewCacheTemporaryFile(".wav");
    const std::string wavName = wav->fileName().toStdString();
    // libsndfile writes the file by its name.
    wav->close();

    TQVAudioExportResult result;
    const TQVMidiRenderResult render = RenderMidiToWav(
        midiFile, wavName, options.SampleRate,
        [&](TQVSynthStream& stream) { device.ApplyFontsToStream(stream); }, onBlock, stop);
    result.Frames = render.Frames;
    result.Stopped = render.Stopped;
    // A stopped render leaves before the target is touched, and the temporary file goes with
    // `wav`.
    if (result.Stopped) return result;

    if (!options.Mp3) {
        CopyFileReplacing(wavName, target);
        return result;
    }
    try {
        EncodeWavToMp3(wavName, target, options.Mp3Settings, onEncode, stop);
        // The encoder may also return normally after a stop, so the flag is asked again before the
        // result can count as complete.
        if (stop && stop->load()) result.Stopped = true;
    } catch (const std::exception& e) {
        // An exception that comes while a stop is requested counts as the stop itself: no encoding
        // error is reported and the WAV file is not kept.
        if (stop && stop->load()) {
            result.Stopped = true;
            return result;
        }
        // The render is not lost with the encoding.
        wav->setAutoRemove(false);
        result.EncodeError = e.what();
        result.KeptWav = wavName;
    }
    return result;
}

// The same work without a dialog: it blocks until done, reports no progress and cannot be stopped.
// `midi` must live until the return because the render reads it by name.
TQVAudioExportResult ExportScoreAudio(TQVScore& score, TQVDevice& device, bool skipMuted,
                                      const std::string& target, const TQVAudioExportOptions& options) {
    std::unique_ptr<QTemporaryFile> midi = NewCacheTemporaryFile(".mid");
    WriteScoreMidiFile(score, skipMuted, *midi);
    return RenderAndEncode(midi->fileName().toStdString(), device, target, options);
}

// --- the dialog --------------------------------------------------------------------

std::string ExportAudioTargetName(const std::string& fileName) {
    // "song.abc" becomes "song.mp3" and an empty name "Untitled.mp3". AExportAudioExecute applies
    // this to the suggestion and again to the chosen name, so a name typed without an extension
    // gets one.
    std::filesystem::path path(fileName.empty() ? std::string("Untitled") : fileName);
    path.replace_extension(".mp3");
    return path.string();
}

bool AExportAudioExecute(QWidget* parent, TQVDevices& devices, TQVScore& score,
                         const std::string& documentFile) {
    const QString chosen = QFileDialog::getSaveFileName(
        parent, QString(), QString::fromStdString(ExportAudioTargetName(documentFile)), "MP3 (*.mp3)");
    if (chosen.isEmpty()) return false;
    // The score is captured by reference, which holds because the form runs modally and is gone
    // before this function returns.
    TFExportAudio form(
        devices, [&score] { return &score; }, parent);
    form.SetTarget(ExportAudioTargetName(chosen.toStdString()));
    form.exec();
    // True once any export in this dialog has succeeded, however the dialog was closed; Cancel in
    // the file dialog gives false without showing it.
    return form.Exported();
}

// The order matters: the controls are made and named, then the language object is told, then the
// stored values are selected, and the change handlers are connected last.
TFExportAudio::TFExportAudio(TQVDevices& devices, std::function<TQVScore*()> activeScore, QWidget* parent)
    : QDialog(parent), FDevices(devices), FActiveScore(std::move(activeScore)) {
    FLExportAudio = CreateFormLanguage(this, "FExportAudio");
    TQVExportAudioSettings& settings = ExportAudioSettings();

    CBOutput = Named(new QComboBox(this), "CBOutput");
    CBSampleRate = Named(new QComboBox(this), "CBSampleRate");
    CBMute = Named(new QCheckBox(this), "CBMute");
    RBCBR = Named(new QRadioButton(this), "RBCBR");
    RBVBR = Named(new QRadioButton(this), "RBVBR");
    CBBitRate = Named(new QComboBox(this), "CBBitRate");
    CBBitRate1 = Named(new QComboBox(this), "CBBitRate1");
    CBBitRate2 = Named(new QComboBox(this), "CBBitRate2");
    ITQuality = Named(new QSlider(Qt::Horizontal, this), "ITQuality");
    ITQuality->setRange(0, 9);
    PBProgress = Named(new QProgressBar(this), "PBProgress");
    PBProgress->setRange(0, ProgressMax);
    PBProgress->setTextVisible(false);
    BBStart = Named(new QPushButton(this), "BBStart");
    BBStop = Named(new QPushButton(this), "BBStop");
    BBOpen = Named(new QPushButton(this), "BBOpen");
    BBClose = Named(new QPushButton(this), "BBClose");
    FLabelBitRate1 = Named(new QLabel(this), "LBitRate1");
    FLabelBitRate2 = Named(new QLabel(this), "LBitRate2");
    FLabelQuality = Named(new QLabel(this), "LQuality");

    auto* grid = new QGridLayout;
    grid->addWidget(Named(new QLabel(this), "LOutput"), 0, 0);
    grid->addWidget(CBOutput, 0, 1, 1, 3);
    grid->addWidget(Named(new QLabel(this), "LSampleRate"), 1, 0);
    grid->addWidget(CBSampleRate, 1, 1);
    grid->addWidget(CBMute, 2, 0, 1, 4);
    grid->addWidget(RBCBR, 3, 0, 1, 2);
    grid->addWidget(RBVBR, 3, 2, 1, 2);
    grid->addWidget(CBBitRate, 4, 0, 1, 2);
    grid->addWidget(FLabelBitRate1, 4, 2);
    grid->addWidget(CBBitRate1, 4, 3);
    grid->addWidget(FLabelBitRate2, 5, 2);
    grid->addWidget(CBBitRate2, 5, 3);
    grid->addWidget(FLabelQuality, 6, 2);
    grid->addWidget(ITQuality, 6, 3);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {BBStart, BBStop, BBOpen, BBClose})
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(PBProgress);
    layout->addLayout(buttons);
    FLExportAudio->Loaded();

    // The stored values; a list without a stored index selects its first entry.
    const auto select = [](QComboBox* box, int index) {
        // A stored index past the end also falls back to the first entry; an empty list keeps no
        // selection.
        if (box->count() > 0) box->setCurrentIndex(index >= 0 && index < box->count() ? index : 0);
    };
    select(CBSampleRate, settings.SampleRate);
    select(CBBitRate, settings.BitRate);
    select(CBBitRate1, settings.BitRate1);
    select(CBBitRate2, settings.BitRate2);
    CBMute->setChecked(settings.Mute);
    (settings.CRB ? RBCBR : RBVBR)->setChecked(true);
    ITQuality->setValue(std::clamp(settings.Quality, 0, 9));
    FillOutputs();
    // Without a positive stored width there is no rectangle to restore, and the layout chooses the
    // size.
    if (settings.Width > 0) setGeometry(settings.Left, settings.Top, settings.Width, settings.Height);
    BBStop->hide();
    BBOpen->setEnabled(false);
    ShowRateControls();

    // Each value is stored as soon as its control changes.
    connect(CBSampleRate, &QComboBox::currentIndexChanged, this,
            [](int index) { ExportAudioSettings().SampleRate = index; });
    connect(CBOutput, &QComboBox::currentIndexChanged, this, [](int index) {
        // An index of -1 means an empty list; skipping it keeps the stored choice for when devices
        // are there again.
        if (index >= 0) ExportAudioSettings().Output = index;
    });
    connect(CBMute, &QCheckBox::toggled, this, [](bool on) { ExportAudioSettings().Mute = on; });
    connect(CBBitRate, &QComboBox::currentIndexChanged, this,
            [](int index) { ExportAudioSettings().BitRate = index; });
    connect(CBBitRate1, &QComboBox::currentIndexChanged, this,
            [](int index) { ExportAudioSettings().BitRate1 = index; });
    connect(CBBitRate2, &QComboBox::currentIndexChanged, this,
            [](int index) { ExportAudioSettings().BitRate2 = index; });
    connect(ITQuality, &QSlider::valueChanged, this,
            [](int value) { ExportAudioSettings().Quality = value; });
    for (QRadioButton* button : {RBCBR, RBVBR})
        connect(button, &QRadioButton::toggled, this, [this] {
            // A switch between the two buttons toggles both, so this runs twice. It asks RBCBR
            // itself instead of trusting the signal's value, so it does not matter which button
            // sent it.
            ExportAudioSettings().CRB = RBCBR->isChecked();
            ShowRateControls();
        });
    connect(BBStart, &QPushButton::clicked, this, [this] { BBStartClick(); });
    connect(BBStop, &QPushButton::clicked, this, [this] { BBStopClick(); });
    connect(BBOpen, &QPushButton::clicked, this, [this] { BBOpenClick(); });
    connect(BBClose, &QPushButton::clicked, this, [this] { reject(); });
}

TFExportAudio::~TFExportAudio() {
    // The worker uses this object's members, so it must end before they go; destroying a
    // std::thread that was not joined would also end the program.
    StopWorker();
    // A form that was never shown has no rectangle the user chose, so the stored one is kept.
    if (!FShown) return;
    TQVExportAudioSettings& settings = ExportAudioSettings();
    const QRect bounds = geometry();
    settings.Left = bounds.left();
    settings.Top = bounds.top();
    settings.Width = bounds.width();
    settings.Height = bounds.height();
}

void TFExportAudio::FillOutputs() {
    // Clearing the list and adding its first entry both change the current index. Unblocked, the
    // handler would store 0 as the chosen output before the stored value is read below.
    const QSignalBlocker blocker(CBOutput);
    CBOutput->clear();
    for (int i = 0; i < FDevices.GetCount(); ++i) {
        const TQVDevice* device = FDevices.GetDevice(i);
        // Only devices of kind 0 are listed, so each entry carries its index in the full list.
        // With kinds 0, 1, 0 the entries 0 and 1 carry 0 and 2; the Output setting holds the
        // entry's position, not the device's index.
        if (device->Kind == 0) CBOutput->addItem(QString::fromStdString(device->Name()), i);
    }
    const int stored = ExportAudioSettings().Output;
    if (CBOutput->count() > 0)
        CBOutput->setCurrentIndex(stored >= 0 && stored < CBOutput->count() ? stored : 0);
}

void TFExportAudio::ShowRateControls() {
    const bool cbr = RBCBR->isChecked();
    CBBitRate->setVisible(cbr);
    for (QWidget* widget : std::initializer_list<QWidget*>{CBBitRate1, CBBitRate2, ITQuality, FLabelBitRate1,
                                                           FLabelBitRate2, FLabelQuality})
        widget->setVisible(!cbr);
}

int TFExportAudio::SampleRate() const {
    return ExportAudioSampleRate(CBSampleRate->currentIndex());
}

TQVMp3Options TFExportAudio::Mp3Options() const {
    return ExportAudioMp3Options(RBCBR->isChecked(), CBBitRate->currentText().toStdString(),
                                 CBBitRate1->currentText().toStdString(),
                                 CBBitRate2->currentText().toStdString(), ITQuality->value());
}

TQVDevice* TFExportAudio::ChosenDevice() const {
    if (CBOutput->currentIndex() < 0) return nullptr;
    // The device is looked up again and its kind checked once more, because the device list may
    // have changed since the entries were filled.
    TQVDevice* device = FDevices.GetDevice(CBOutput->currentData().toInt());
    return device && device->Kind == 0 ? device : nullptr;
}

void TFExportAudio::BBStartClick() {
    if (FRunning) return;
    TQVScore* score = FActiveScore ? FActiveScore() : nullptr;
    if (!score) return;
    TQVDevice* chosen = ChosenDevice();
    // Without a device the user is offered the device list, and the outputs are read again
    // whatever the answer. The export does not go on by itself; Start has to be pressed again.
    if (!chosen) {
        if (MessageBox(this, ExportAudioText(eaNoDevice), true)) {
            if (const TQVExportAudioHooks hooks = Hooks(); hooks.ShowDeviceList) hooks.ShowDeviceList();
        }
        FillOutputs();
        return;
    }

    // The score is read here, on the main thread; the worker gets the MIDI
    // file and its own copy of the device.
    std::string midi;
    try {
        // Held in a member because the worker reads the file by name after this method has
        // returned. Assigning it deletes the file of the previous export, whose worker has ended
        // by now.
        FMidiFile = NewCacheTemporaryFile(".mid");
        WriteScoreMidiFile(*score, CBMute->isChecked(), *FMidiFile);
        midi = FMidiFile->fileName().toStdString();
    } catch (const std::exception& e) {
        // Nothing has been switched to the running state yet, so the buttons need no resetting.
        MessageBox(this, ExportAudioText(eaRenderFailed) + "\n" + e.what(), false);
        return;
    }
    auto device = std::make_shared<TQVDevice>();
    device->Assign(*chosen);
    TQVAudioExportOptions options;
    options.SampleRate = SampleRate();
    options.Mp3Settings = Mp3Options().Settings;

    FRunning = true;
    // Cleared before the thread starts; a stop left over from the last export would otherwise end
    // this one at once.
    FStop = false;
    FProgress = 0;
    BBStart->hide();
    BBStop->show();
    PBProgress->setValue(0);
    const std::string target = FTarget;
    // Starting a new thread here relies on the old one being joined: FRunning turns false only in
    // Finished and StopWorker, and both join. The inputs are captured by value, so the worker does
    // not read the dialog's controls.
    FWorker = std::thread([this, midi, device, options, target] {
        TQVAudioExportResult result;
        std::string error;
        int blocks = 0;
        try {
            result = RenderAndEncode(
                midi, *device, target, options,
                [&] {
                    // The length of the render is not known here, so the bar only shows activity:
                    // it climbs by one per block to 5000 and then starts again from 0.
                    blocks = blocks >= ProgressMax ? 0 : blocks + 1;
                    PostProgress(blocks);
                },
                [&](double done) { PostProgress(static_cast<int>(done * ProgressMax)); }, &FStop);
        } catch (const std::exception& e) {
            // An exception that left the thread function would end the program, so its text is
            // carried to Finished instead.
            error = e.what();
        }
        // Queued because Finished joins this very thread and touches widgets, so it must run on
        // the dialog's thread. Qt drops the call if the dialog is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this, result = std::move(result), error = std::move(error)]() mutable {
                Finished(std::move(result), std::move(error));
            },
            Qt::QueuedConnection);
    });
}

void TFExportAudio::PostProgress(int value) {
    // Stored before the flag is tested, so an update that is already waiting shows this newer
    // value.
    FProgress = value;
    // One queued update at a time: the render is faster than the screen.
    if (FProgressPosted.exchange(true)) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The flag is cleared before the value is read. A value stored in between then posts
            // its own update; the other way round, the last one could be lost.
            FProgressPosted = false;
            if (FRunning) PBProgress->setValue(FProgress.load());
        },
        Qt::QueuedConnection);
}

void TFExportAudio::Finished(TQVAudioExportResult result, std::string error) {
    // When StopWorker has already joined the thread, this call may still be waiting in the queue,
    // and there is then nothing left to join.
    if (FWorker.joinable()) FWorker.join();
    FRunning = false;
    FLastResult = std::move(result);
    // Once true it stays true: a later export that fails or is stopped does not take back an
    // earlier success.
    FExported = FExported || (error.empty() && !FLastResult.Stopped && FLastResult.EncodeError.empty());
    PBProgress->setValue(0);
    BBStart->show();
    BBStop->hide();
    BBOpen->setEnabled(true);
    // A raised error comes first, since the result is then just an empty one. A stopped export
    // shows no message.
    if (!error.empty()) {
        MessageBox(this, ExportAudioText(eaRenderFailed) + "\n" + error, false);
    } else if (!FLastResult.EncodeError.empty()) {
        MessageBox(this,
                   Replace(Replace(ExportAudioText(eaEncodeFailed), "%1", FLastResult.EncodeError), "%2",
                           FLastResult.KeptWav),
                   false);
    }
}

void TFExportAudio::BBStopClick() {
    // Only asks for the stop. The worker notices the flag during its work, and the buttons change
    // back when Finished runs.
    FStop = true;
}

void TFExportAudio::BBOpenClick() {
    if (FTarget.empty()) return;
    const std::string target = FTarget;
    // The opener may report its failure seconds later, when the dialog can be gone. The guarded
    // pointer turns null then and no message is shown; the name is copied for the same reason.
    QPointer<TFExportAudio> self(this);
    const auto failed = [self, target] {
        if (self) MessageBox(self, Replace(ExportAudioText(eaOpenFailed), "%1", target), false);
    };
    const TQVExportAudioHooks hooks = Hooks();
    // An installed hook replaces the desktop's opener and answers at once; false shows the same
    // message.
    if (hooks.OpenFile) {
        if (!hooks.OpenFile(target)) failed();
        return;
    }
    OpenWithDesktop(target, failed);
}

// Blocks the calling thread until the worker has seen the flag and returned. It may be called when
// nothing runs, and more than once.
void TFExportAudio::StopWorker() {
    FStop = true;
    if (FWorker.joinable()) FWorker.join();
    FRunning = false;
}

void TFExportAudio::showEvent(QShowEvent* event) {
    // Remembered for the destructor, which stores the rectangle only of a form that was shown.
    FShown = true;
    QDialog::showEvent(event);
}

// Escape and the window's close button come through here too, so they end the export just as the
// Close button does.
void TFExportAudio::reject() {
    // Closing ends a running export first.
    StopWorker();
    QDialog::reject();
}

} // namespace qv
