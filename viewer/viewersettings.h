// The viewer's settings dialog TFViewerSettings: the play device (with a
// test that plays "test.mid" of the program folder and the desktop's volume
// control) and the metronome of score playback. Choices take effect through
// the main form's setters, which store them.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace qv {

class TFViewerModule;
class TQVDeviceTest;

// The drum sounds of a drum map file (section "Drums", keys "Pitch26" to
// "Pitch87" with a value): key and the text before the value's first comma,
// in key order. A missing file gives none.
std::vector<std::pair<int, QString>> ReadDrumMap(const std::string& fileName);

// The metronome duration of each duration button: a quarter to a 64th
// note, a whole note being 512.
inline constexpr int kMetronomeDurations[5] = {128, 64, 32, 16, 8};

class TFViewerSettings : public QDialog {
public:
    TFViewerSettings(TFViewerModule& owner, QWidget* parent = nullptr);
    ~TFViewerSettings() override;

    QGroupBox* GBDevices = nullptr;
    QComboBox* CBOutput = nullptr;
    QPushButton* BBTest = nullptr;
    QPushButton* BBStop = nullptr;
    QPushButton* BBVolume = nullptr;
    QGroupBox* GBMetronome = nullptr;
    QCheckBox* CBPlayMetronome = nullptr;
    QLabel* LDuration = nullptr;
    QToolButton* CBDur[5] = {};
    QButtonGroup* GDuration = nullptr;
    QSpinBox* EVelFirst = nullptr;
    QSpinBox* EVelOther = nullptr;
    QComboBox* CBFirstChannel = nullptr;
    QComboBox* CBOtherChannel = nullptr;
    QComboBox* CBFirstNote = nullptr;
    QComboBox* CBOtherNote = nullptr;
    QLabel* LFirstTembr = nullptr;
    QLabel* LOtherTembr = nullptr;
    QLineEdit* EFirstTembr = nullptr;
    QLineEdit* EOtherTembr = nullptr;
    QToolButton* SBFirstTembr = nullptr;
    QToolButton* SBOtherTembr = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;

    // The volume control program; empty: none, the button stays hidden.
    QString VolumeProgram;
    // The output device when the dialog opened: Cancel returns to it.
    int OpenedOutputDevice = 0;

    void BBOkClick();
    void BBTestClick();
    void BBStopClick();
    void BBVolumeClick();
    void CBFirstChannelChange();
    void CBOtherChannelChange();
    // The test has ended (its track ran out, or Stop).
    void TestStopped();
    TQVDeviceTest* DeviceTest() const { return FTest.get(); }

    // Closing (Ok, Cancel, Escape): the bounds written, the test ended.
    void done(int result) override;

private:
    void CreateControls();
    void FormCreate();
    void Guarded(const std::function<void()>& work);
    TFViewerModule& FOwner;
    std::unique_ptr<TQVDeviceTest> FTest;
    bool FClosed = false;
};

} // namespace qv
