// The settings dialog ("Settings", form FSettingsModule): every program-wide
// option on tabbed pages, read from the main form's settings object when the
// dialog is made and handed to its setters, in one batch, on "&Ok" (a setter
// does nothing for an unchanged value, so hidden options stay as they are).
// "Cancel" changes nothing but gives back the output device in use at
// opening. Besides it plays the test file through the chosen output, opens
// the desktop's volume program and sounds a test metronome.
//
// The pages are built in settingspages.cpp; the catalogue of what each
// option does beyond storing it lives with the main form (settingscatalogue.cpp).
#pragma once

#include "controls/globals/nametables.h"
#include "controls/settings/programsettings.h"

#include <QDialog>
#include <QImage>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QTimer;
class QToolButton;

namespace qv {

class TFProgramModule;
class TQVDeviceTest;
class TECPageControl;

// The pages in order; Keys, Positions and Sound Effects are never shown.
enum TQVSettingsPage : int {
    spGeneral = 0,
    spEntering,
    spKeys,
    spPositions,
    spDevices,
    spSound,
    spDesign,
    spRecord,
    spMusic,
    spMail,
    spPageCount
};

class TFSettingsModule : public QDialog {
public:
    explicit TFSettingsModule(TFProgramModule& main, QWidget* parent = nullptr);
    // Writes Bounds and PageIndex, stops the tests.
    ~TFSettingsModule() override;

    TQVSettingsPage ActivePage() const;
    void SetActivePage(int page);
    bool PageShown(int page) const;

    // --- bottom buttons ---
    TECPageControl* PCSettings = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;
    QPushButton* BBHelp = nullptr;
    QPushButton* BBDefault = nullptr;

    // --- General ---
    QCheckBox *CBSaveBackUp = nullptr, *CBCountBackUp = nullptr, *CBAutosave = nullptr;
    QSpinBox* ECountBackUp = nullptr;
    QLabel* LIntervalAutosave = nullptr;
    QComboBox* CBIntervalAutosave = nullptr;
    QCheckBox *CBPlayMouse = nullptr, *CBPlayDrag = nullptr, *CBPlayPiano = nullptr, *CBPlayGuitar = nullptr,
              *CBPlayMIDI = nullptr, *CBShowNoteHint = nullptr, *CBShowPianoNote = nullptr,
              *CBShowPlayback = nullptr, *CBIsPlayDuration = nullptr, *CBCursorBlink = nullptr,
              *CBSpecialShow = nullptr, *CBHideShow = nullptr;
    QToolButton* CBColorPlayback = nullptr;
    QToolButton* CBPlayDuration = nullptr;
    QComboBox* CBCursorStyle = nullptr;
    QGroupBox* GBAutocalculate = nullptr;
    QCheckBox *CBAutoEffect = nullptr, *CBAutovelocity = nullptr, *CBAutoMeasure = nullptr, *CBAutoStem = nullptr,
              *CBAutoTreole = nullptr, *CBAutoPage = nullptr;
    QCheckBox *CBNews = nullptr, *CBDisplayNews = nullptr, *CBOptimization = nullptr;
    QRadioButton *RBFillNo = nullptr, *RBFillFirst = nullptr, *RBFillAll = nullptr;

    // --- Entering ---
    QComboBox* CBEnterStyle = nullptr;
    QCheckBox *CBCoordinationStyle = nullptr, *CBFontStyle = nullptr, *CBMusicStyle = nullptr,
              *CBInvertText = nullptr, *CBNoteDuration = nullptr;

    // --- Keys, Positions (never shown) ---
    QTableWidget* SGNotes = nullptr;
    QTableWidget* SGPositions = nullptr;

    // --- Devices ---
    QComboBox *CBInput = nullptr, *CBOutput = nullptr;
    QPushButton *BBTest = nullptr, *BBStop = nullptr, *BBVolume = nullptr;
    QGroupBox *GBSound = nullptr, *GBAsio = nullptr, *GBSoundFonts = nullptr;
    QComboBox *CBSoundInput = nullptr, *CBSoundOutput = nullptr, *CBAsio = nullptr;
    QSpinBox *EUpdatePeriod = nullptr, *EBuffer = nullptr;

    // --- Sound Effects (never shown): one spin box per value, in the order
    // of SoundEffectRows() ---
    std::vector<QSpinBox*> SoundEffects;

    // --- Design ---
    QRadioButton *RBWindowsStyle = nullptr, *RBQuavertoneStyle = nullptr;
    QLabel* IImage = nullptr;
    QToolButton *SBLoadImage = nullptr, *SBClearImage = nullptr;
    QCheckBox *CBStretch = nullptr, *CBReopen = nullptr;
    QGroupBox* GBDefault = nullptr;

    // --- Record/Play ---
    std::array<QToolButton*, 7> CBNotes{};    // CBNote .. CBNote64: 512 .. 8
    QButtonGroup* GQuantize = nullptr;
    QCheckBox *CBRealTime = nullptr, *CBTrim = nullptr, *CBRecordSmoothing = nullptr, *CBDefaultVelocity = nullptr,
              *CBTwoHands = nullptr;
    QSpinBox* EDefaultVelocity = nullptr;
    QComboBox *CBSplitPointNote = nullptr, *CBSplitPointOctave = nullptr;
    std::array<QToolButton*, 5> CBDurs{};     // CBDur4 .. CBDur64: 128 .. 8
    QButtonGroup* GMetrDuration = nullptr;
    QComboBox *CBFirstChannel = nullptr, *CBOtherChannel = nullptr, *CBFirstNote = nullptr, *CBOtherNote = nullptr;
    QLabel *LFirstTembr = nullptr, *LOtherTembr = nullptr;
    QLineEdit *EFirstTembr = nullptr, *EOtherTembr = nullptr;
    QToolButton *SBFirstTembr = nullptr, *SBOtherTembr = nullptr;
    QSpinBox *EVelFirst = nullptr, *EVelOther = nullptr, *ETempo = nullptr;
    QCheckBox *CBRecordMetronome = nullptr, *CBPlayMetronome = nullptr, *CBMetronomeSize = nullptr,
              *CBConductor = nullptr;
    QPushButton *BBTestMetronome = nullptr, *BBStopMetronome = nullptr;

    // --- Music ---
    std::array<QLineEdit*, 12> EN{};
    QToolButton *SBNVariant1 = nullptr, *SBNVariant2 = nullptr;
    QLineEdit* EFlazholetName = nullptr;
    QRadioButton *RBFrameVertical = nullptr, *RBFrameHorizontal = nullptr, *RBTabSpecial = nullptr,
                 *RBTabStandard = nullptr, *RBStemStandard = nullptr, *RBStemSpecial = nullptr;
    QCheckBox *CBFrameNumber = nullptr, *CBTabulatureRests = nullptr;
    // ETJ, ETDJ1..7, ETBJ1..7, ETI, ETDI1..7, ETBI1..7
    std::array<QLineEdit*, 30> ET{};
    QToolButton *SBTVariant1 = nullptr, *SBTVariant2 = nullptr;

    // --- Mail ---
    QLineEdit *EAddress = nullptr, *EMailName = nullptr, *ESMTPserver = nullptr, *ESMTPPort = nullptr,
              *EUserId = nullptr, *EPassword = nullptr;
    QCheckBox* CBAuthentication = nullptr;

    // --- working state ---
    int FDeviceAtOpen = 0;
    uint32_t FPlayColor = 0;
    uint16_t FPlayDuration = 64;
    std::string FPictureFile;
    QImage FPicture;
    bool FKeyNamesChanged = false;
    std::string FVolumeProgram;
    int FBeatPeriod = 1000;
    uint32_t FLastBeat = 0;
    uint16_t FBeat = 0;
    // The note-on of the last test beat, silenced before the next and at the
    // end (channel, key; -1 none).
    int FSoundingChannel = -1, FSoundingKey = 0;
    QTimer* TMetronome = nullptr;
    std::unique_ptr<TQVDeviceTest> FDeviceTest;

    // --- injectable services (tests) ---
    // The tick count of the metronome test (ms); the main form's by default.
    std::function<uint32_t()> Clock;
    // The timbre chooser: the program chosen, -1 for Cancel.
    std::function<int(int program)> ChooseTembr;
    // The picture file dialog: the chosen file, empty for Cancel.
    std::function<std::string(const std::string& start)> ChoosePicture;
    // The colour chooser: true and the colour for OK (tests set it); unset:
    // the colour popup TFColors under the button.
    std::function<bool(uint32_t& color)> ChooseColor;
    // The note-value chooser under the play-duration button: calls chosen
    // with the picked duration. Unset: the button steps to the next value.
    std::function<void(QWidget* button, int duration, std::function<void(int)> chosen)> ChooseDuration;
    // Starts the volume program (detached).
    std::function<void(const std::string& program)> StartProgram;

    // --- handlers ---
    void BBOkClick();
    void BBDefaultClick();
    void BBHelpClick();
    void PCSettingsPageChange();
    void BBTestClick();
    void BBStopClick();
    void CBOutputChange(int index);
    void BBVolumeClick();
    void BBTestMetronomeClick();
    void BBStopMetronomeClick();
    void UDTempoClick();
    void TMetronomeTimer();
    void SBTembrClick(bool first);
    void CBColorPlaybackClick();
    void CBPlayDurationClick();
    void SBLoadImageClick();
    void SBClearImageClick();
    void UpdatePitchVariantButtons();
    void UpdateKeyVariantButtons();
    // The visibility and enabled rules between the controls.
    void UpdateDependentControls();
    // The duration button's face follows FPlayDuration.
    void UpdatePlayDurationButton();
    // The test's end: buttons back.
    void TestStopped();

    // Closing: OK applies first; without OK the output device at opening
    // comes back; the tests stop.
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreatePages();
    QWidget* CreateGeneralPage();
    QWidget* CreateEnteringPage();
    QWidget* CreateKeysPage();
    QWidget* CreatePositionsPage();
    QWidget* CreateDevicesPage();
    QWidget* CreateSoundPage();
    QWidget* CreateDesignPage();
    QWidget* CreateRecordPage();
    QWidget* CreateMusicPage();
    QWidget* CreateMailPage();
    void FillControls();
    void FillDevices();
    void FillDrumNotes();
    void FillStyles();
    void PlaceFromStore();
    void SilenceBeat();
    void ShowPicture();
    TQVPitchNames PitchFields() const;
    TQVKeyNameFields KeyFields() const;
    // Runs a handler; an error goes to the program's message box.
    void Guarded(const std::function<void()>& handler);

    TFProgramModule& FMain;
    bool FFilling = false;
};

// One value of the hidden Sound Effects page: its setter's name, range and
// the held value's field.
struct TQVSoundEffectRow {
    const char* Name;
    int Min, Max;
    int32_t TQVSettingsValues::*Field;
    void (TQVProgramSettings::*Set)(int32_t value);
};
const std::vector<TQVSoundEffectRow>& SoundEffectRows();

// Shows the settings dialog modally at a page (-1 the stored one), staying
// on top of all windows when asked (the metronome panel's Settings button).
void ShowSettings(TFProgramModule& main, int page = -1, bool stayOnTop = false);

} // namespace qv
