// The device test of the settings dialog and the first-start wizard: a MIDI
// file played through the output play device. The file is loaded into a
// score of its own, played by a real-time window whose MIDI goes to the
// playback module's output routines (row -1, the first row of the output
// play device; instrument 0). The end of the track, or the end of playback,
// stops the test on the main thread: OnStopped runs there and the play
// device is closed.
#pragma once

#include <QObject>

class QComboBox;
class QImage;
class QLabel;
class QPushButton;
class QWidget;

#include <functional>
#include <memory>
#include <string>

namespace qv {

class TQVPlaybackModule;
class TQVScore;
class TQVWindow;

// The MIDI device controls of the settings dialog and the wizard, laid out
// in `group`: the input and output lists, "Test", "Stop" and "Volume
// control" (the last two hidden).
struct TQVDeviceControls {
    QComboBox* Input = nullptr;
    QComboBox* Output = nullptr;
    QPushButton* Test = nullptr;
    QPushButton* Stop = nullptr;
    QPushButton* Volume = nullptr;
};
TQVDeviceControls MakeDeviceControls(QWidget& group);

// Shows a picture scaled into a label (nothing for a null picture).
void ShowPictureIn(QLabel& label, const QImage& picture);

// Fills the device lists of the settings dialog and the wizard: the MIDI
// inputs (listing leaves the input's device alone) and the output play
// devices (the list rebuilt first), each with the one in use selected.
void FillDeviceLists(TQVPlaybackModule& playback, QComboBox& inputs, QComboBox& outputs);

// The background picture choice of the settings dialog and the wizard: the
// chosen file (empty: Cancel, nothing changes) is loaded; a file that is no
// picture raises EQVError and leaves file and picture as they were.
void LoadPictureFile(const std::string& chosen, std::string& file, QImage& picture);

// The test file named by Properties\TestFile: a relative name lies in the
// program folder (which ends in a separator).
std::string TestFilePath(const std::string& programFolder, const std::string& testFile);

class TQVDeviceTest : public QObject {
public:
    explicit TQVDeviceTest(TQVPlaybackModule& playback, QObject* parent = nullptr);
    ~TQVDeviceTest() override;
    TQVDeviceTest(const TQVDeviceTest&) = delete;
    TQVDeviceTest& operator=(const TQVDeviceTest&) = delete;

    // Plays the file from its beginning; the score is read at the first
    // start only. Raises the score's error when the file cannot be read,
    // and EQVError saying which destination and why when the output play
    // device gives no output.
    void Start(const std::string& fileName);
    // Stops the playback (nothing when none runs); OnStopped follows on the
    // main thread.
    void Stop();
    bool Running() const { return FRunning; }
    // The test ended (stopped, or the track ended): the caller shows its
    // buttons again. The play device is closed just after.
    std::function<void()> OnStopped;

    // The play events of the test window (any thread).
    void TestPlayShort(uint8_t status, uint8_t data1, uint8_t data2);
    void TestPlayLong(const uint8_t* data, int length);

private:
    // Main thread: the window's playback has ended.
    void TestStopped();
    // From the play thread: stop on the main thread, never waiting here.
    void PostStop();

    TQVPlaybackModule& FPlayback;
    std::unique_ptr<TQVScore> FTestScore;
    std::unique_ptr<TQVWindow> FTestWindow;
    bool FRunning = false;
};

} // namespace qv
