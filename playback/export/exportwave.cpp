/*
 * Captures sound from an input device into a temporary WAV file, shows its level meanwhile, and
 * saves the finished recording as plain WAV, compressed WAV or MP3. The transport starts and stops
 * a capture through the hooks set in `ConnectTransport`; while it runs, a timer moves the bytes
 * from the capture host to a libsndfile writer and to the meters. Ending a capture closes the
 * writer and reads the file back before Save is offered. The MP3 and compressed saves process
 * events between blocks, so other handlers can run in the middle of them; `FConversionStop` is how
 * a start, a stop or the destructor ends such a save.
 */
#include "playback/export/exportwave.h"

#include "controls/language/language.h"
#include "model/score.h"
#include "platform/base/exception.h"
#include "platform/base/streams.h"
#include "playback/transport/playbackmodule.h"
#include "playback/transport/transporttexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace qv {

// --- texts ---

std::string ExportWaveText(int number) { return LanguageString("FExportWave", number); }

namespace {

// A plain widget painted by a function: the waveform and the level bars.
class TPaintBox final : public QWidget {
public:
    // The function is kept and called at each repaint, so it reads the panel's state of that
    // moment; calling `update()` on the box is enough to show new values.
    explicit TPaintBox(QWidget* parent, std::function<void(QPainter&, const QRect&)> paint)
        : QWidget(parent), FPaint(std::move(paint)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        FPaint(painter, rect());
    }

private:
    std::function<void(QPainter&, const QRect&)> FPaint;
};

// Fills the bar from the bottom in proportion to `peak` / `full`: in an area 64 pixels high a peak
// of 16384 of 32767 gives 32 pixels. The limit is needed because a magnitude can be one above
// `full`: 128 of 127 in an area 127 pixels high would give 128 pixels.
void PaintLevel(QPainter& painter, const QRect& area, int peak, int full) {
    painter.fillRect(area, Qt::white);
    const int height = std::min(area.height(), static_cast<int>(static_cast<int64_t>(area.height()) * peak / full));
    // `QRect::bottom()` is the last row inside the area, hence the + 1 before the height is taken
    // off.
    painter.fillRect(QRect(area.left(), area.bottom() + 1 - height, area.width(), height), QColor(0, 255, 0));
}

// The extension a filter index forces: 1 ".wav", 2 ".mp3".
std::string ForceExtension(const std::string& name, const std::string& extension) {
    // A dot counts as the start of an extension when it stands after the last slash: "take.ogg"
    // becomes "take.wav", while "a.b/take" has its dot in the folder and becomes "a.b/take.wav".
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash) && dot + 1 < name.size())
        return name.substr(0, dot) + extension;
    // A name ending in a bare dot loses it first, so "take." gives "take.wav" and not "take..wav".
    if (!name.empty() && name.back() == '.') return name.substr(0, name.size() - 1) + extension;
    return name + extension;
}

// The overload with an error code does not throw for a path that cannot be examined; such a path
// counts as not existing.
bool FileExists(const std::string& name) {
    std::error_code error;
    return std::filesystem::exists(name, error);
}

// libsndfile on a house stream (the replacing file of ReplaceFile).
sf_count_t StreamLength(void* user) { return static_cast<TQVStream*>(user)->Size(); }
// Maps the C seek constants to the stream's origins, with `SEEK_SET` as the remaining case.
// libsndfile expects the new position as the result, which is why the value of `Seek` is passed
// on.
sf_count_t StreamSeek(sf_count_t offset, int whence, void* user) {
    const TQVSeekOrigin origin = whence == SEEK_CUR   ? TQVSeekOrigin::Current
                                 : whence == SEEK_END ? TQVSeekOrigin::End
                                                      : TQVSeekOrigin::Begin;
    return static_cast<TQVStream*>(user)->Seek(offset, origin);
}
sf_count_t StreamRead(void* buffer, sf_count_t count, void* user) {
    return static_cast<sf_count_t>(static_cast<TQVStream*>(user)->Read(buffer, static_cast<size_t>(count)));
}
sf_count_t StreamWrite(const void* buffer, sf_count_t count, void* user) {
    return static_cast<sf_count_t>(static_cast<TQVStream*>(user)->Write(buffer, static_cast<size_t>(count)));
}
sf_count_t StreamTell(void* user) { return static_cast<TQVStream*>(user)->Position(); }

// Closes the file when its owner goes out of scope, on exceptions too. The result of `sf_close` is
// lost here, so code that must know whether closing worked has to release the pointer and close it
// itself.
struct TSoundFileCloser {
    void operator()(SNDFILE* file) const {
        if (file) sf_close(file);
    }
};
using TSoundFile = std::unique_ptr<SNDFILE, TSoundFileCloser>;

// Sets the "fact" chunk of a WAV file to the frames it holds: libsndfile
// counts the padding of the last ADPCM block in with them.
void SetFactChunk(TQVStream& file, uint32_t frames) {
    const int64_t size = file.Size();
    // The chunks begin after the 12 bytes of "RIFF", the size and "WAVE".
    int64_t at = 12;
    while (at + 8 <= size) {
        file.SetPosition(at);
        char id[4];
        file.ReadBuffer(id, 4);
        const uint32_t length = file.ReadU32();
        if (std::memcmp(id, "fact", 4) == 0 && length >= 4) {
            // Reading the id and the length has left the position at the first field of the chunk,
            // the frame count, so the write lands on it without another seek.
            file.WriteU32(frames);
            break;
        }
        // A chunk is 8 bytes of header and its data, padded to an even length: one of 20 bytes at
        // 12 puts the next at 40, and one of 5 bytes takes 8 + 5 + 1 = 14.
        at += 8 + static_cast<int64_t>(length) + (length & 1);
    }
    file.Seek(0, TQVSeekOrigin::End);
}

// Thrown through ReplaceFile when a stop ends a conversion: the target stays.
struct TConversionStopped {};

// `filterIndex` counts from 1 and goes both ways: it selects the filter at first and receives the
// user's choice. When the dialog is cancelled the result is empty and the index is left as it was.
std::string RunFileDialog(QWidget* parent, bool save, const std::string& filter, const std::string& fileName,
                          int& filterIndex) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The overwrite question is the panel's own.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = QString::fromStdString(filter).split(";;");
    dialog.setNameFilters(filters);
    if (filterIndex >= 1 && filterIndex <= filters.size()) dialog.selectNameFilter(filters[filterIndex - 1]);
    if (!fileName.empty()) dialog.selectFile(QString::fromStdString(fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    // A filter not found in the list gives -1 + 1 = 0, which `CBSaveClick` treats as the WAV
    // filter.
    filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return dialog.selectedFiles().front().toStdString();
}

} // namespace

// --- the panel ---

TFExportWave::TFExportWave(TQVCaptureHost& host, const TQVRecordSettings& settings, TQVExportWaveHooks hooks,
                           QWidget* parent)
    : QWidget(parent), Settings(settings), Hooks(std::move(hooks)), FHost(host) {
    FLExportWave = CreateFormLanguage(this, "FExportWave");

    CBInputDevices = Named(new QComboBox(this), "CBInputDevices");
    CBSampleRate = Named(new QComboBox(this), "CBSampleRate");
    CBChannels = Named(new QCheckBox(this), "CBChannels");
    CBResolution = Named(new QCheckBox(this), "CBResolution");
    TBLeftVolume = Named(new QSlider(Qt::Vertical, this), "TBLeftVolume");
    TBRightVolume = Named(new QSlider(Qt::Vertical, this), "TBRightVolume");
    for (QSlider* track : {TBLeftVolume, TBRightVolume}) {
        // Position 65535 - volume: louder upwards.
        track->setRange(-127, TQVInputVolume::Maximum);
        track->setInvertedAppearance(true);
        track->setPageStep(4096);
    }
    // Draws the wave as one closed shape: the upper edge from left to right, then its mirror image
    // back from right to left. Both scales bring a full magnitude to about 32 pixels (32768 *
    // 0.001 or 128 * 0.25), which fits the half of the minimum height of 64 set below.
    PMeter = new TPaintBox(this, [this](QPainter& painter, const QRect& area) {
        painter.fillRect(area, Qt::black);
        if (!FRecording || FWaveform.empty()) return;
        const double scale = FFormat.Bits == 16 ? 0.001 : 0.25;
        const int middle = area.height() / 2;
        QPolygon polygon;
        const int count = static_cast<int>(FWaveform.size());
        for (int i = 0; i < count; ++i) polygon << QPoint(i, middle - static_cast<int>(FWaveform[i] * scale));
        for (int i = count - 1; i >= 0; --i) polygon << QPoint(i, middle + static_cast<int>(FWaveform[i] * scale));
        painter.setPen(QColor(0, 255, 0));
        painter.setBrush(QColor(0, 255, 0));
        painter.drawPolygon(polygon);
    });
    PMeter->setMinimumSize(120, 64);
    // Makes the paint function for one side. The format and the peaks are read when painting, so
    // the bars follow a change of resolution; outside a recording the peak counts as 0 and the bar
    // is empty.
    const auto level = [this](bool left) {
        return [this, left](QPainter& painter, const QRect& area) {
            const int full = FFormat.Bits == 16 ? 32767 : 127;
            PaintLevel(painter, area, FRecording ? (left ? FLeftPeak : FRightPeak) : 0, full);
        };
    };
    PLeftVolume = new TPaintBox(this, level(true));
    PRightVolume = new TPaintBox(this, level(false));
    for (QWidget* bar : {PLeftVolume, PRightVolume}) bar->setFixedWidth(8);
    CBActive = Named(new QPushButton(this), "CBActive");
    CBActive->setCheckable(true);
    CBSave = Named(new QPushButton(this), "CBSave");
    CBOpen = Named(new QPushButton(this), "CBOpen");
    PRotate = Named(new QWidget(this), "PRotate");
    CBAttach = Named(new QPushButton(PRotate), "CBAttach");
    (new QHBoxLayout(PRotate))->addWidget(CBAttach);
    PRotate->layout()->setContentsMargins(0, 0, 0, 0);

    auto* layout = new QGridLayout(this);
    layout->addWidget(CBInputDevices, 0, 0, 1, 5);
    layout->addWidget(CBSampleRate, 1, 0);
    layout->addWidget(CBChannels, 1, 1, 1, 2);
    layout->addWidget(CBResolution, 1, 3, 1, 2);
    layout->addWidget(PMeter, 2, 0);
    layout->addWidget(PLeftVolume, 2, 1);
    layout->addWidget(PRightVolume, 2, 2);
    layout->addWidget(TBLeftVolume, 2, 3);
    layout->addWidget(TBRightVolume, 2, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CBActive);
    buttons->addWidget(CBSave);
    buttons->addWidget(CBOpen);
    buttons->addStretch();
    buttons->addWidget(PRotate);
    layout->addLayout(buttons, 3, 0, 1, 5);
    layout->setColumnStretch(0, 1);
    layout->setRowStretch(2, 1);

    TExport.setInterval(TimerInterval);
    FLExportWave->Loaded();

    // Creation: the bounds, the format, the inputs, the volume, "Active".
    if (!Settings.Bounds.isEmpty()) setGeometry(Settings.Bounds);
    // `std::clamp` needs an upper bound not below the lower one, so an empty list, which would
    // give -1, is left out.
    if (CBSampleRate->count() > 0)
        CBSampleRate->setCurrentIndex(std::clamp(Settings.SampleRate, 0, CBSampleRate->count() - 1));
    CBChannels->setChecked(Settings.Channels);
    CBResolution->setChecked(Settings.Resolution);
    PRightVolume->setVisible(Settings.Channels);
    const std::vector<std::string> devices = FHost.CaptureDevices();
    if (!devices.empty()) {
        // The default input first, then every capture device.
        CBInputDevices->addItem(QString::fromStdString(ExportWaveText(ewEngineInput)));
        for (const std::string& name : devices) CBInputDevices->addItem(QString::fromStdString(name));
        // Entry 0 is the default input, so the capture devices start at 1. The index goes to the
        // host unchanged, in `StartRecording` and `SetupVolume`, so the order of the entries must
        // stay as the host counts them.
        CBInputDevices->setCurrentIndex(std::clamp(Settings.InputDevice, 0, CBInputDevices->count() - 1));
    }
    CBActive->setEnabled(!devices.empty());
    SetupVolume();
    // `FirstStart` is true once the initial volume has been set. Until then `SetupVolume` does not
    // take over the mixer's value, and position 60535 is applied here, volume 5000 on a scale up
    // to 65535. The handler is called directly because the sliders are not connected yet.
    if (!Settings.FirstStart) {
        TBLeftVolume->setValue(60535);
        TBLeftVolumeChange(60535);
        Settings.FirstStart = true;
        SettingsChanged();
    }
    CBActive->setChecked(Settings.Active && !devices.empty());
    CBSave->setEnabled(false);
    CBOpen->setEnabled(false);

    // The signals are connected after the controls have their stored values; otherwise filling
    // them would run the handlers and report settings nobody changed.
    connect(CBInputDevices, &QComboBox::currentIndexChanged, this, [this] { CBInputDevicesChange(); });
    connect(CBSampleRate, &QComboBox::currentIndexChanged, this, [this] { CBSampleRateChange(); });
    connect(CBChannels, &QCheckBox::clicked, this, [this] { CBChannelsClick(); });
    connect(CBResolution, &QCheckBox::clicked, this, [this] { CBResolutionClick(); });
    connect(CBActive, &QPushButton::clicked, this, [this] { CBActiveClick(); });
    connect(TBLeftVolume, &QSlider::valueChanged, this, [this](int position) { TBLeftVolumeChange(position); });
    connect(TBRightVolume, &QSlider::valueChanged, this, [this](int position) { TBLeftVolumeChange(position); });
    connect(CBAttach, &QPushButton::clicked, this, [this] { CBAttachClick(); });
    connect(CBSave, &QPushButton::clicked, this, [this] { CBSaveClick(); });
    connect(CBOpen, &QPushButton::clicked, this, [this] { CBOpenClick(); });
    connect(&TExport, &QTimer::timeout, this, [this] { TExportTimer(); });
}

// The flag is set first, for a save that may still be converting. The timer goes before the host
// is stopped so that no tick follows, and the writer is closed while the temporary file it writes
// through still exists. Samples waiting in the host are not fetched, since the recording is given
// up with the panel.
TFExportWave::~TFExportWave() {
    FConversionStop = true;
    TExport.stop();
    if (FRecording) FHost.Stop();
    if (FWriter) sf_close(static_cast<SNDFILE*>(FWriter));
    FWriter = nullptr;
    // `Settings` is the panel's own copy, so the last position is stored in it and announced
    // through the hook, which must still be callable at this point.
    Settings.Bounds = geometry();
    SettingsChanged();
    // The temporary recording goes with its QTemporaryFile.
}

// Asks through the hook when there is one, else with Qt's box. `buttons` is a mask of the mb
// values and the result one of the mr values; a mask with no known button gets Ok, so the box can
// be closed.
int TFExportWave::Message(const std::string& caption, const std::string& text, int buttons) {
    if (Hooks.MessageBox) return Hooks.MessageBox(caption, text, buttons);
    QMessageBox::StandardButtons qtButtons;
    if (buttons & mbOk) qtButtons |= QMessageBox::Ok;
    if (buttons & mbYes) qtButtons |= QMessageBox::Yes;
    if (buttons & mbNo) qtButtons |= QMessageBox::No;
    if (buttons & mbCancel) qtButtons |= QMessageBox::Cancel;
    if (!qtButtons) qtButtons = QMessageBox::Ok;
    const auto icon = buttons & (mbYes | mbNo) ? QMessageBox::Question : QMessageBox::Warning;
    QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), qtButtons, this);
    switch (box.exec()) {
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    case QMessageBox::Cancel: return mrCancel;
    default: return mrOk;
    }
}

void TFExportWave::SettingsChanged() {
    if (Hooks.SettingsChanged) Hooks.SettingsChanged();
}

std::string TFExportWave::TemporaryFileName() const {
    return FTempFile ? FTempFile->fileName().toStdString() : std::string();
}

TQVCaptureFormat TFExportWave::FormatFromControls() const {
    TQVCaptureFormat format;
    // With nothing selected the index is -1, which the limit turns into the first rate; the upper
    // bound keeps the index within entries 0 to 7.
    format.SampleRate = SampleRates[std::clamp(CBSampleRate->currentIndex(), 0, 7)];
    format.Channels = CBChannels->isChecked() ? 2 : 1;
    format.Bits = CBResolution->isChecked() ? 16 : 8;
    return format;
}

// The sample is widened before it is negated: -32768 gives 32768, which does not fit into 16 bits.
int TFExportWave::SampleMagnitude16(int16_t sample) { return sample < 0 ? -static_cast<int>(sample) : sample; }

// 8-bit WAV samples are unsigned with silence at 128, so 0 gives 128, 128 gives 0 and 255 gives
// 127.
int TFExportWave::SampleMagnitude8(uint8_t sample) { return sample < 128 ? 128 - sample : sample - 128; }

// --- input volume ---

void TFExportWave::SetupVolume() {
    // Ties the sliders to the mixer of the chosen input. The old volume object is dropped before a
    // new one is made, and one that is not available is dropped as well, so a set `FVolume` can be
    // used without asking again.
    FVolume.reset();
    const int input = CBInputDevices->currentIndex();
    const std::string card = input >= 0 ? FHost.InputCard(input) : std::string();
    if (!card.empty())
        FVolume = Hooks.InputVolume ? Hooks.InputVolume(card) : std::make_unique<TQVAlsaInputVolume>(card);
    const bool available = FVolume && FVolume->Available();
    if (!available) FVolume.reset();
    TBLeftVolume->setEnabled(available);
    TBRightVolume->setEnabled(available);
    if (!available || !Settings.FirstStart) return;
    const int value = FVolume->Read();
    // A negative value means there is no reading; the sliders then stay where they are.
    if (value < 0) return;
    // Moving the sliders emits `valueChanged`; the flag makes `TBLeftVolumeChange` return at once,
    // so the value just read is not written back to the mixer.
    FVolumeLoading = true;
    TBLeftVolume->setValue(TQVInputVolume::Maximum - value);
    TBRightVolume->setValue(TQVInputVolume::Maximum - value);
    FVolumeLoading = false;
}

// Serves both sliders. Setting one of them emits the signal that leads back here, and the flag
// cuts off that second round.
void TFExportWave::TBLeftVolumeChange(int position) {
    if (FVolumeLoading) return;
    // One value for all channels: the two tracks move together.
    FVolumeLoading = true;
    TBLeftVolume->setValue(position);
    TBRightVolume->setValue(position);
    FVolumeLoading = false;
    // Positions run against the volume, 0 being the loudest. The sliders go down to -127, which
    // would give 127 more than the maximum, so the result is limited before it is written.
    if (FVolume) FVolume->Write(std::clamp(TQVInputVolume::Maximum - position, 0, TQVInputVolume::Maximum));
}

// --- settings handlers ---

void TFExportWave::CBInputDevicesChange() {
    // A change of input reaches a running recording: the capture is bound to the old device, so it
    // is ended and begun again on the new one, in a new temporary file.
    Settings.InputDevice = std::max(CBInputDevices->currentIndex(), 0);
    SettingsChanged();
    SetupVolume();
    if (FRecording) {
        StopRecording();
        StartRecording();
    }
}

void TFExportWave::CBSampleRateChange() {
    // The rate is just stored here. A running recording keeps the format it was started with, in
    // `FFormat`, and the new rate counts from the next start; the same holds for channels and
    // resolution.
    Settings.SampleRate = std::max(CBSampleRate->currentIndex(), 0);
    SettingsChanged();
}

void TFExportWave::CBChannelsClick() {
    Settings.Channels = CBChannels->isChecked();
    PRightVolume->setVisible(Settings.Channels);
    SettingsChanged();
}

void TFExportWave::CBResolutionClick() {
    Settings.Resolution = CBResolution->isChecked();
    SettingsChanged();
}

void TFExportWave::CBActiveClick() {
    // The button arms the recording and starts nothing itself; the transport asks for its state
    // through `AudioRecordingActive`.
    Settings.Active = CBActive->isChecked();
    SettingsChanged();
}

void TFExportWave::CBAttachClick() {
    if (Hooks.Attach) Hooks.Attach(true);
}

void TFExportWave::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFExportWave::ConnectTransport(TQVPlaybackModule& module) {
    // The module keeps these functions and may outlive the panel. A `QPointer` turns null when the
    // panel is destroyed, so afterwards the module is told that no recording is armed and the
    // other two calls do nothing.
    QPointer<TFExportWave> self(this);
    module.Hooks.AudioRecordingActive = [self] { return self && self->CBActive->isChecked(); };
    module.Hooks.StartAudioRecording = [self] {
        if (self) self->StartRecording();
    };
    module.Hooks.StopAudioRecording = [self] {
        if (self) self->StopRecording();
    };
}

// --- recording ---

void TFExportWave::StartRecording() {
    // Does nothing unless the button is down, the panel is shown and there is an input. The hook
    // takes precedence over `isVisible()` when it is set.
    const bool shown = Hooks.PanelShown ? Hooks.PanelShown() : isVisible();
    if (!CBActive->isChecked() || !shown || CBInputDevices->count() == 0) return;
    // A save still converting the last recording ends first.
    FConversionStop = true;
    if (FRecording) StopRecording();

    const TQVCaptureFormat format = FormatFromControls();
    QString folder = QString::fromStdString(Hooks.TemporaryFolder ? Hooks.TemporaryFolder() : std::string());
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    // The cache folder may not exist yet, and `QTemporaryFile` does not create folders.
    QDir().mkpath(folder);
    auto temp = std::make_unique<QTemporaryFile>(folder + "/recording-XXXXXX.wav");
    SNDFILE* writer = nullptr;
    if (temp->open()) {
        SF_INFO info{};
        info.samplerate = format.SampleRate;
        info.channels = format.Channels;
        info.format = SF_FORMAT_WAV | (format.Bits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_U8);
        // The last argument, 0, leaves the descriptor with the `QTemporaryFile`: closing the
        // writer does not close it, so it is not closed twice.
        writer = sf_open_fd(temp->handle(), SFM_WRITE, &info, 0);
    }
    if (!writer) {
        Message(MainFormText(mtRecordCaption), ExportWaveText(ewTemporaryFailed), mbOk);
        return;
    }
    // The host starts after the writer is open, so captured bytes have somewhere to go. Up to this
    // point the new file is held in local variables; when the start fails, the writer is closed,
    // the new file is removed on return, and the last recording is still there to be saved.
    if (!FHost.Start(CBInputDevices->currentIndex(), format)) {
        sf_close(writer);
        std::string text = ExportWaveText(ewRecordFailed);
        if (!FHost.LastError().empty()) text += "\n" + FHost.LastError();
        Message(MainFormText(mtRecordCaption), text, mbOk);
        return;
    }
    // The new recording takes the place of the last one.
    FFormat = format;
    // Assigning the new file destroys the previous `QTemporaryFile`, which removes the last
    // recording from the disk.
    FTempFile = std::move(temp);
    FWriter = writer;
    FWriteFailed = false;
    FHaveRecording = false;
    FWaveform.clear();
    FLeftPeak = FRightPeak = 0;
    FRecording = true;
    TExport.start();
    CBSave->setEnabled(false);
}

// The order matters: without the timer no tick comes in between, and the host is stopped before
// the last `Drain` so that everything captured up to the stop is in the file when it is closed.
// The flag is set even when nothing is recording, to end a save in progress.
void TFExportWave::StopRecording() {
    FConversionStop = true;
    if (!FRecording) return;
    TExport.stop();
    FHost.Stop();
    Drain(false);
    FinishRecording();
}

void TFExportWave::TExportTimer() {
    if (!FRecording) {
        ClearDisplay();
        return;
    }
    // A stream that ended by itself (a device that went away) ends the
    // recording as a stop would.
    const bool running = FHost.IsRunning();
    Drain(running);
    if (!running) {
        TExport.stop();
        FHost.Stop();
        FinishRecording();
    }
}

// Moves what the host has ready into the temporary file and, with `draw`, shows its newest part.
// The last call of a recording passes false, because the display is cleared right after it.
void TFExportWave::Drain(bool draw) {
    const size_t available = FHost.Available();
    if (available == 0 || !FWriter) return;
    // The buffer grows to the largest amount seen and is kept for the next ticks.
    if (FBlock.size() < available) FBlock.resize(available);
    const size_t count = FHost.Read(FBlock.data(), available);
    const int frameBytes = FFormat.BlockAlign();
    const sf_count_t frames = static_cast<sf_count_t>(count / static_cast<size_t>(frameBytes));
    if (frames == 0) return;
    auto* writer = static_cast<SNDFILE*>(FWriter);
    if (FFormat.Bits == 16) {
        // The bytes are copied into an array of `short`, which gives libsndfile properly aligned
        // samples. A failed write is just noted; the capture goes on and `FinishRecording` tells
        // the user, so a tick does not open a message box each time.
        std::vector<short> samples(static_cast<size_t>(frames) * static_cast<size_t>(FFormat.Channels));
        std::memcpy(samples.data(), FBlock.data(), samples.size() * sizeof(short));
        if (sf_writef_short(writer, samples.data(), frames) != frames) FWriteFailed = true;
    } else {
        // libsndfile has no call for 8-bit samples, but the bytes captured are already in the
        // file's unsigned format and can be written raw, in whole frames.
        const sf_count_t bytes = frames * frameBytes;
        if (sf_write_raw(writer, FBlock.data(), bytes) != bytes) FWriteFailed = true;
    }
    if (!draw) return;
    // At most the last tenth of a second is drawn: at 44100 Hz that is 4410 frames, so of a block
    // of 10000 the first 5590 are skipped.
    const int last = static_cast<int>(std::min<sf_count_t>(frames, std::max(FFormat.SampleRate / 10, 1)));
    DrawBlock(FBlock.data() + static_cast<size_t>(frames - last) * static_cast<size_t>(frameBytes), last);
}

void TFExportWave::DrawBlock(const uint8_t* data, int frames) {
    const int width = std::max(PMeter->width(), 1);
    // The block is spread over the meter's width, at most one column a pixel.
    const int step = std::max(1, (frames + width - 1) / width);
    const int channels = FFormat.Channels;
    const int frameBytes = FFormat.BlockAlign();
    // The magnitude of one sample of a frame. 16-bit samples are copied out because `data` is a
    // byte pointer with no promise of alignment.
    const auto magnitude = [&](int frame, int channel) {
        const uint8_t* at = data + static_cast<size_t>(frame) * frameBytes;
        if (FFormat.Bits == 16) {
            int16_t sample;
            std::memcpy(&sample, at + 2 * channel, sizeof sample);
            return SampleMagnitude16(sample);
        }
        return SampleMagnitude8(at[channel]);
    };
    FWaveform.clear();
    // Stereo shows the mean of the two magnitudes, not of the samples, so 1000 and -1000 give 1000
    // and do not cancel out.
    for (int frame = 0; frame < frames && static_cast<int>(FWaveform.size()) < width; frame += step)
        FWaveform.push_back(channels == 2 ? (magnitude(frame, 0) + magnitude(frame, 1)) / 2 : magnitude(frame, 0));
    FLeftPeak = FRightPeak = 0;
    // The peaks look at every frame, unlike the wave above, so a short spike between two columns
    // still shows in the level bars. The right peak stays 0 in mono.
    for (int frame = 0; frame < frames; ++frame) {
        FLeftPeak = std::max(FLeftPeak, magnitude(frame, 0));
        if (channels == 2) FRightPeak = std::max(FRightPeak, magnitude(frame, 1));
    }
    PMeter->update();
    PLeftVolume->update();
    PRightVolume->update();
}

void TFExportWave::ClearDisplay() {
    FWaveform.clear();
    FLeftPeak = FRightPeak = 0;
    PMeter->update();
    PLeftVolume->update();
    PRightVolume->update();
}

// The common end of a recording, by a stop or by a stream that ended. Closing the writer completes
// the sizes in the WAV header, so it comes before the file is opened again by name for the check.
void TFExportWave::FinishRecording() {
    if (FWriter) sf_close(static_cast<SNDFILE*>(FWriter));
    FWriter = nullptr;
    FRecording = false;
    ClearDisplay();
    // The finished file must read back before it is offered for saving.
    SF_INFO info{};
    TSoundFile check(FTempFile ? sf_open(TemporaryFileName().c_str(), SFM_READ, &info) : nullptr);
    FHaveRecording = check != nullptr;
    check.reset();
    CBSave->setEnabled(FHaveRecording);
    // The messages come last: a message box runs its own event loop, and by then the writer is
    // closed, `FRecording` is off and the Save button is set.
    if (FWriteFailed) Message(MainFormText(mtRecordCaption), ExportWaveText(ewTemporaryFailed), mbOk);
    if (const uint64_t lost = FHost.LostBytes(); lost > 0)
        Message(MainFormText(mtRecordCaption), FormatText(ExportWaveText(ewSamplesLost), {std::to_string(lost)}),
                mbOk);
}

// --- saving ---

std::string TFExportWave::DefaultTarget() const {
    // Takes the document's path without its extension, "/music/song.xyz" giving "/music/song"; a
    // dot in a folder name is left alone. The fallback has no folder, which `CBSaveClick` then
    // adds.
    std::string name = Hooks.DocumentFileName ? Hooks.DocumentFileName() : std::string();
    if (!name.empty()) {
        const size_t slash = name.rfind('/');
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
    }
    if (name.empty()) name = "Recording";
    return name;
}

bool TFExportWave::FindCompressedFormat(const std::string& driver, int tag) {
    // The result is stored in `FCompressedFormat` for `ConvertRecording`, which may run only after
    // true was returned; after false it is 0. The codec's entry is looked up once
    // `WaveCodecUsable` has accepted the tag for the recorded channels and rate.
    FCompressedFormat = 0;
    if (!WaveCodecUsable(tag, driver, FFormat.Channels, FFormat.SampleRate)) return false;
    FCompressedFormat = SF_FORMAT_WAV | FindWaveCodec(tag)->Subtype;
    return true;
}

void TFExportWave::CBSaveClick() {
    // `FSaving` keeps a second save from starting while the first one processes events.
    if (!FHaveRecording || FRecording || FSaving) return;
    std::string target = FRecordedFile.empty() ? DefaultTarget() : FRecordedFile;
    if (target.find('/') == std::string::npos) {
        std::string folder = Hooks.DefaultFolder ? Hooks.DefaultFolder() : std::string();
        if (folder.empty()) folder = QStandardPaths::writableLocation(QStandardPaths::MusicLocation).toStdString();
        if (folder.empty()) folder = QDir::homePath().toStdString();
        target = folder + "/" + target;
    }
    int index = FFilterIndex;
    const std::string filter = ExportWaveText(ewFilter);
    std::string name = Hooks.SaveFileName ? Hooks.SaveFileName(filter, target, index)
                                          : RunFileDialog(this, true, filter, target, index);
    if (name.empty()) return;
    // Whatever is not the MP3 filter, 0 included, is saved as WAV.
    index = index == 2 ? 2 : 1;
    // The extension is forced before the check for an existing file, so the overwrite question is
    // about the name that will be written.
    name = ForceExtension(name, index == 2 ? ".mp3" : ".wav");
    FFilterIndex = index;
    if (FileExists(name) &&
        Message(ExportWaveText(ewCaption), FormatText(ExportWaveText(ewOverwrite), {name}), mbYes | mbNo) != mrYes)
        return;
    // Kept even if the settings dialog is cancelled next: the name is then the suggestion of the
    // following save.
    FRecordedFile = name;

    TFExportWaveSettings dialog(index, FFormat.Channels, FFormat.SampleRate, Settings.Save,
                                [this] { SettingsChanged(); }, this);
    if (!(Hooks.ExecSettings ? Hooks.ExecSettings(dialog) : dialog.exec() == QDialog::Accepted)) return;

    FSaving = true;
    CBSave->setEnabled(false);
    const bool saved = SaveRecording(index, dialog);
    FSaving = false;
    // A recording stays offered until a save of it succeeded (or a new one
    // took its place meanwhile).
    CBSave->setEnabled(FHaveRecording && !FRecording && !saved);
    CBOpen->setEnabled(true);
}

// Writes the recording to `FRecordedFile` in one of three ways: encoded to MP3, converted with the
// chosen codec, or copied as it is. True means the target was written; a failure has been shown to
// the user, while a stop returns false without a message.
bool TFExportWave::SaveRecording(int mode, TFExportWaveSettings& dialog) {
    // Ending a recording leaves the flag set; without this reset a conversion would stop at its
    // first check.
    FConversionStop = false;
    const std::string temp = TemporaryFileName();
    if (mode == TFExportWaveSettings::wmMp3) {
        try {
            EncodeWavToMp3(temp, FRecordedFile, dialog.Mp3Options().Settings,
                           [](double) { QCoreApplication::processEvents(); }, &FConversionStop);
        } catch (const std::exception& error) {
            Message(ExportWaveText(ewCaption), ExportWaveText(ewSaveFailed) + ": " + error.what(), mbOk);
            return false;
        }
        // The encoder can return normally after a stop, so the flag decides whether the recording
        // counts as saved.
        return !FConversionStop;
    }
    if (dialog.CBCompression->isChecked()) {
        if (!FindCompressedFormat(dialog.ChosenDriver(), dialog.ChosenCodec())) {
            Message(MainFormText(mtWarningCaption), ExportWaveText(ewFormatUnavailable), mbOk);
            return false;
        }
        return ConvertRecording();
    }
    try {
        // The plain copy processes no events, so nothing can interrupt it and the stop flag is not
        // looked at.
        ReplaceFile(FRecordedFile, [&](TQVStream& out) {
            TQVFileStream source(temp, TQVFileMode::OpenRead);
            out.CopyFrom(source, -1);
        });
    } catch (const std::exception&) {
        Message(ExportWaveText(ewCaption), ExportWaveText(ewSaveFailed), mbOk);
        return false;
    }
    return true;
}

// Reads the temporary file as 16-bit samples, whatever its own resolution, and writes them with
// the codec left in `FCompressedFormat`. Rate and channels come from the file itself.
bool TFExportWave::ConvertRecording() {
    const std::string temp = TemporaryFileName();
    SF_INFO input{};
    TSoundFile source(sf_open(temp.c_str(), SFM_READ, &input));
    if (!source) {
        Message(ExportWaveText(ewCaption), FormatText(ExportWaveText(ewOpenFailed), {temp}), mbOk);
        return false;
    }
    if ((input.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAV) {
        Message(ExportWaveText(ewCaption), ExportWaveText(ewNotWave), mbOk);
        return false;
    }
    try {
        ReplaceFile(FRecordedFile, [&](TQVStream& out) {
            SF_VIRTUAL_IO io{&StreamLength, &StreamSeek, &StreamRead, &StreamWrite, &StreamTell};
            SF_INFO info{};
            info.samplerate = input.samplerate;
            info.channels = input.channels;
            info.format = FCompressedFormat;
            // libsndfile writes through the callbacks with `out` as their user pointer. `target`
            // lives inside this function, so it is closed before the stream goes, also when an
            // exception leaves the loop.
            TSoundFile target(sf_open_virtual(&io, SFM_WRITE, &info, &out));
            if (!target) throw EQVError(ExportWaveText(ewSaveFailed));
            // 100 ms blocks, whole frames; the window stays responsive between them.
            const sf_count_t block = std::max(input.samplerate / 10, 1);
            std::vector<short> samples(static_cast<size_t>(block) * static_cast<size_t>(input.channels));
            sf_count_t converted = 0;
            for (;;) {
                const sf_count_t frames = sf_readf_short(source.get(), samples.data(), block);
                if (frames <= 0) break;
                if (sf_writef_short(target.get(), samples.data(), frames) != frames)
                    throw EQVError(ExportWaveText(ewSaveFailed));
                converted += frames;
                QCoreApplication::processEvents();
                // Looked at right after the events, where a handler may have set it. The type is
                // not a `std::exception`, so it reaches its own handler below and shows no error
                // message.
                if (FConversionStop) throw TConversionStopped{};
            }
            // Closing writes the header: "fmt ", "fact" with the frames, "data".
            if (sf_close(target.release()) != 0) throw EQVError(ExportWaveText(ewSaveFailed));
            SetFactChunk(out, static_cast<uint32_t>(converted));
        });
    } catch (const TConversionStopped&) {
        return false;
    } catch (const std::exception&) {
        Message(ExportWaveText(ewCaption), ExportWaveText(ewSaveFailed), mbOk);
        return false;
    }
    return true;
}

void TFExportWave::CBOpenClick() {
    // A local copy: the filter chosen for opening does not change the one the next save starts
    // with.
    int index = FFilterIndex;
    const std::string filter = ExportWaveText(ewFilter);
    const std::string name = Hooks.OpenFileName ? Hooks.OpenFileName(filter, FRecordedFile, index)
                                                : RunFileDialog(this, false, filter, FRecordedFile, index);
    if (name.empty()) return;
    if (Hooks.OpenFile)
        Hooks.OpenFile(name);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(name)));
}

// --- the main form ---

bool TFExportWave::CloseQuery() {
    // An enabled Save button stands for a recording not saved yet, so without one the program may
    // close at once.
    if (!CBSave->isEnabled()) return true;
    const std::string name = FRecordedFile.empty() ? DefaultTarget() : FRecordedFile;
    const int answer = Message(MainFormText(mtQuestionCaption),
                               FormatText(MainFormText(mtSaveRecording), {name}), mbYes | mbNo | mbCancel);
    if (answer == mrCancel) return false;
    if (answer == mrYes) {
        // A save that did not happen keeps the program open, and the recording.
        CBSaveClick();
        // The save can end early, by a cancelled dialog or an error; the button is then still
        // enabled and the result is false.
        return !CBSave->isEnabled();
    }
    return true;
}

// The next save proposes the name of the new document; a recording not yet saved is kept.
void TFExportWave::DocumentChanged() { FRecordedFile.clear(); }

} // namespace qv
