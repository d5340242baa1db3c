/*
 * Plays a MIDI file as a sound test through the output play device, and supplies the controls,
 * device lists and picture loading that go with it. Start builds a score and a window once and
 * keeps them for later tests; the window's play callbacks hand each event to TestPlayShort or
 * TestPlayLong, which pass it on to the playback module. An end-of-track event goes no further:
 * PostStop queues Stop on this object's thread. Stop, the window's own stop report and a refused
 * start all meet in TestStopped, where FRunning lets just one of them end the run.
 */
#include "playback/dialogs/devicetest.h"

#include "model/score.h"
#include "playback/transport/playbackmodule.h"
#include "scorewindow/window.h"

#include "platform/base/exception.h"
#include "platform/midi/midiports.h"

#include <QComboBox>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QMetaObject>

#include <algorithm>

#include <filesystem>

namespace qv {

std::string TestFilePath(const std::string& programFolder, const std::string& testFile) {
    // An empty name comes back empty, not as the bare folder. Plain joining needs the folder's
    // trailing separator: "/opt/qv/" and "test.mid" give "/opt/qv/test.mid".
    if (testFile.empty() || std::filesystem::path(testFile).is_absolute()) return testFile;
    return programFolder + testFile;
}

TQVDeviceControls MakeDeviceControls(QWidget& group) {
    TQVDeviceControls c;
    // Returns the pointer with its own type, so a widget is made and named in one expression. The
    // group owns the widgets; the returned struct only points to them.
    const auto named = [](auto* widget, const char* name) {
        widget->setObjectName(name);
        return widget;
    };
    c.Input = named(new QComboBox(&group), "CBInput");
    c.Output = named(new QComboBox(&group), "CBOutput");
    c.Test = named(new QPushButton("Test", &group), "BBTest");
    c.Stop = named(new QPushButton("Stop", &group), "BBStop");
    c.Volume = named(new QPushButton("Volume control", &group), "BBVolume");
    c.Stop->hide();
    c.Volume->hide();
    auto* grid = new QGridLayout(&group);
    grid->addWidget(new QLabel("Input", &group), 0, 0);
    grid->addWidget(c.Input, 0, 1);
    grid->addWidget(new QLabel("Output", &group), 1, 0);
    grid->addWidget(c.Output, 1, 1);
    grid->addWidget(c.Test, 1, 2);
    grid->addWidget(c.Stop, 1, 3);
    grid->addWidget(c.Volume, 2, 1);
    grid->setColumnStretch(1, 1);
    return c;
}

void ShowPictureIn(QLabel& label, const QImage& picture) {
    label.setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture).scaled(label.size(), Qt::KeepAspectRatio));
}

void FillDeviceLists(TQVPlaybackModule& playback, QComboBox& inputs, QComboBox& outputs) {
    inputs.clear();
    for (const std::string& name : MidiBackend().InputNames()) inputs.addItem(QString::fromStdString(name));
    // A device number beyond the list selects the nearest entry: 5 with three inputs selects 2. An
    // empty list is left out because its upper bound of -1 would lie below 0, which std::clamp
    // does not allow.
    if (inputs.count() > 0) inputs.setCurrentIndex(std::clamp(playback.MidiInput().DeviceID, 0, inputs.count() - 1));
    playback.BuildDefaultPlayDevices();
    outputs.clear();
    TQVPlayDevices& devices = playback.PlayDevices();
    for (int i = 0; i < devices.GetCount(); ++i)
        outputs.addItem(QString::fromStdString(devices.GetPlayDevice(i)->Name));
    outputs.setCurrentIndex(outputs.count() ? std::clamp(playback.OutputDevice(), 0, outputs.count() - 1) : -1);
}

void LoadPictureFile(const std::string& chosen, std::string& file, QImage& picture) {
    if (chosen.empty()) return;
    // Loading into a local first is what keeps the caller's picture and file name unchanged when
    // the load fails.
    QImage loaded;
    if (!loaded.load(QString::fromStdString(chosen))) throw EQVError("Cannot load the picture \"" + chosen + "\".");
    picture = loaded;
    file = chosen;
}

TQVDeviceTest::TQVDeviceTest(TQVPlaybackModule& playback, QObject* parent) : QObject(parent), FPlayback(playback) {}

TQVDeviceTest::~TQVDeviceTest() {
    // The window stops its play thread before the score goes.
    if (FTestWindow) {
        // Cleared before the stop, so that stopping here cannot call back into TestStopped and run
        // the caller's OnStopped during destruction.
        FTestWindow->OnStopPlay = nullptr;
        FTestWindow->StopPlayRecord(true);
        FTestWindow->SetScore(nullptr);
    }
    FTestWindow.reset();
    FTestScore.reset();
}

void TQVDeviceTest::Start(const std::string& fileName) {
    if (!FTestScore) {
        // Both objects stay in locals until they are complete. If loading raises, the members are
        // still null and the next Start tries again.
        auto score = std::make_unique<TQVScore>();
        score->LoadFromFile(fileName);
        auto window = std::make_unique<TQVWindow>();
        window->Style = TQVWindowStyle::wsRealTime;
        window->SetScore(score.get());
        window->OnPlayShort = [this](void*, uint8_t status, uint8_t data1, uint8_t data2, int, int, bool) {
            TestPlayShort(status, data1, data2);
        };
        window->OnPlayLong = [this](void*, const uint8_t* data, int length, int, int) { TestPlayLong(data, length); };
        window->OnStopPlay = [this] { TestStopped(); };
        FTestScore = std::move(score);
        FTestWindow = std::move(window);
    }
    if (FTestWindow->FPlaying) FTestWindow->StopPlayRecord(true);
    // A real-time window plays from its play position, which GotoBegin
    // leaves alone: every test starts from the beginning.
    FTestWindow->GotoBegin();
    FTestWindow->FPlayPiece = 0;
    FTestWindow->FPlayMeasure = 0;
    FTestWindow->FPlayTick = 0;
    // A test that cannot sound says why, and the caller's buttons come back.
    std::string failure;
    if (!FPlayback.OpenOutput(failure)) throw EQVError(failure);
    // Set before StartPlay because TestStopped does nothing while it is false; a stop reported at
    // once, or a refused start, would otherwise go unnoticed.
    FRunning = true;
    FTestWindow->StartPlay();
    // Only a start the window refused ends the test here: a play thread
    // that already ran to the end of the short file reports its stop later
    // on this thread, as any other.
    if (!FTestWindow->FPlayThread) TestStopped();
}

void TQVDeviceTest::Stop() {
    // If the window reports this stop through OnStopPlay, the call below finds FRunning already
    // false and does nothing.
    if (FTestWindow && FTestWindow->FPlaying) FTestWindow->StopPlayRecord(true);
    TestStopped();
}

void TQVDeviceTest::TestPlayShort(uint8_t status, uint8_t data1, uint8_t data2) {
    // FF 2F is the end-of-track meta event of a MIDI file. It must not reach the output, where a
    // status of FF means system reset.
    if (status == 0xFF && data1 == 0x2F) {
        PostStop();
        return;
    }
    FPlayback.PlayShort(status, data1, data2, -1, 0);
}

void TQVDeviceTest::TestPlayLong(const uint8_t* data, int length) {
    if (length > 1 && data[0] == 0xFF && data[1] == 0x2F) {
        PostStop();
        return;
    }
    FPlayback.PlayLong(data, length, -1, 0);
}

void TQVDeviceTest::PostStop() {
    // The queued call belongs to this object, so Qt drops it if the object is destroyed before it
    // runs.
    QMetaObject::invokeMethod(this, [this] { Stop(); }, Qt::QueuedConnection);
}

void TQVDeviceTest::TestStopped() {
    if (!FRunning) return;
    // Cleared before the callback, so OnStopped already sees Running() as false and a Stop called
    // from it ends at the check above.
    FRunning = false;
    if (OnStopped) OnStopped();
    FPlayback.ClosePlayDevice();
}

} // namespace qv
