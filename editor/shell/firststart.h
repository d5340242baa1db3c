// The first-start wizard ("Main settings", form FStartModule): at the
// program's first start it sets up the interface language, news, pitch and
// key names, the MIDI devices (with a test), the note-input mode and the
// editor's background, either in six wizard pages or on one screen. Most
// choices apply at once; the final "Ok" applies the key names, the
// background and the input mode. It is shown once (Tools\StartModule).
#pragma once

#include "controls/globals/nametables.h"
#include "editor/shell/weblinks.h"

#include <QDialog>
#include <QImage>

#include <array>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QWidget;

namespace qv {

class TFProgramModule;
class TQVDeviceTest;

// The nine interface languages in the order of the wizard's language items.
const std::array<const char*, 9>& StartLanguageCodes();
// The examples document the wizard offers: the copy in the user's documents
// folder, else the program folder's for the language (or the English one);
// empty when neither exists.
std::string ExamplesDocument(const std::string& programFolder, const std::string& language);

class TFStartModule : public QDialog {
public:
    // `language`: the interface language now in force.
    TFStartModule(TFProgramModule& main, const std::string& language, QWidget* parent = nullptr);
    ~TFStartModule() override;

    // --- first screen, one screen, wizard ---
    QWidget* PStyles = nullptr;
    QRadioButton *LStyle1 = nullptr, *LStyle2 = nullptr;
    QWidget* POne = nullptr;
    QTabWidget* PCWizard = nullptr;
    QPushButton *BBClose = nullptr, *BBPrev = nullptr, *BBNext = nullptr;
    // --- the groups the wizard moves onto its pages ---
    QGroupBox* GBDevices = nullptr;
    QComboBox *CBInput = nullptr, *CBOutput = nullptr;
    QPushButton *BBTest = nullptr, *BBStop = nullptr, *BBVolume = nullptr;
    QGroupBox* RGLanguage = nullptr;
    std::array<QRadioButton*, 9> RBLanguage{};
    QGroupBox *GBNotes = nullptr, *GBTones = nullptr;
    std::array<QLineEdit*, 12> EN{};
    QToolButton *SBVariant1 = nullptr, *SBVariant2 = nullptr;
    std::array<QLineEdit*, 30> ET{};
    QToolButton *SBTVariant1 = nullptr, *SBTVariant2 = nullptr;
    QCheckBox *CBShowExamples = nullptr, *CBNews = nullptr;
    QGroupBox* RGInputMode = nullptr;
    QRadioButton *RBQuick = nullptr, *RBMultiple = nullptr;
    QGroupBox* GBImage = nullptr;
    QLabel* IImage = nullptr;
    QToolButton *SBLoadImage = nullptr, *SBClearImage = nullptr;
    QCheckBox* CBStretch = nullptr;
    // The maker's pages on the last page; a link without an address is hidden.
    std::array<QLabel*, 3> Links{};
    static constexpr std::array<TQVWebLink, 3> LinkTargets = {wlHomePage, wlForum, wlOnlineHelp};
    TQVWebLinks WebLinks;

    std::string FPictureFile;
    QImage FPicture;
    bool FSuppressApply = false;
    std::string FVolumeProgram;
    std::unique_ptr<TQVDeviceTest> FDeviceTest;

    // --- injectable services (tests) ---
    std::function<std::string(const std::string& start)> ChoosePicture;
    std::function<void(const std::string& program)> StartProgram;
    std::function<void(const QUrl& url)> OpenUrl;

    // --- handlers ---
    void BBCloseClick();
    void BBPrevClick();
    void BBNextClick();
    void UpdateButtons();
    void RGLanguageClick(int index);
    void CBNewsClick();
    void CBInputChange(int index);
    void CBOutputChange(int index);
    void BBTestClick();
    void BBStopClick();
    void BBVolumeClick();
    void ApplyPitchNames();
    void UpdatePitchVariantButtons();
    void SBLoadImageClick();
    void SBClearImageClick();
    void LinkClick(const QString& address);
    // The links take their captions and addresses from WebLinks.
    void ShowLinks();
    // True while the first screen (the choice of the two ways) shows.
    bool FirstScreen() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateControls();
    void FillControls(const std::string& language);
    void ShowPicture();
    void Guarded(const std::function<void()>& handler);

    TFProgramModule& FMain;
};

// Shows the wizard when Tools\StartModule is still true; afterwards (however
// it closed) opens the examples document when offered and ticked, and
// records that the wizard was shown. `exec` runs the dialog (tests); nil:
// exec. `language`: the interface language (empty: the one in force).
void ShowStartModule(TFProgramModule& main, bool showExamples,
                     const std::function<int(QDialog&)>& exec = {}, const std::string& language = {});

} // namespace qv
