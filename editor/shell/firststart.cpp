/*
 * Runs the settings dialog of a first start and stores what is chosen in it. ShowStartModule
 * checks a stored flag, shows the dialog, opens the examples document if wanted and then clears
 * the flag. The first Ok leads either to one page holding the setting groups or to a six-page
 * wizard that takes over the same group widgets, so both ways share their controls and handlers.
 * Language, news, devices and pitch names take effect as they are changed; key names, background
 * picture and input mode wait for the final Ok. The controls have to be built before links,
 * language, skin and values are put on them.
 */
#include "editor/shell/firststart.h"

#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/language/languageswitch.h"
#include "controls/messageblock.h"
#include "controls/pages/pagecontrol.h"
#include "playback/dialogs/devicetest.h"
#include "editor/shell/programmodule.h"
#include "platform/base/exception.h"
#include "platform/midi/midiports.h"
#include "playback/transport/playbackmodule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace qv {

namespace {

// The index ties a caption to its code in StartLanguageCodes and to its button in RBLanguage, so
// the three must keep the same order and length.
constexpr const char* LanguageCaptions[9] = {"English", "German", "French",    "Italian", "Spain",
                                             "Russian", "Ukrainian", "Polish ", "Danish"};

// The error_code overload keeps a failing file system query from throwing; a folder, a missing
// file and an empty name all give false.
bool FileExists(const std::string& name) {
    std::error_code error;
    return !name.empty() && std::filesystem::is_regular_file(name, error);
}

} // namespace

const std::array<const char*, 9>& StartLanguageCodes() {
    static const std::array<const char*, 9> codes = {"ENU", "DEU", "FRA", "ITA", "ESP", "RUS", "UKR", "PLK", "DAN"};
    return codes;
}

// Looks for the user's own copy in the documents folder first, then for the program's file in the
// given language; an empty result means that neither exists.
std::string ExamplesDocument(const std::string& programFolder, const std::string& language) {
    const std::string documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
    const std::string user = documents + "/Quavertone Calvero 7.x/DemoFiles/examples.sfd";
    // Without a documents folder the path built above would start at the root of the file system,
    // so it must not be tried.
    if (!documents.empty() && FileExists(user)) return user;
    const std::string program = LanguageFileName(TQVLanguageFamily::Examples, language, programFolder);
    return FileExists(program) ? program : std::string();
}

// The three function members wrap the calls that leave the dialog: the file chooser, a started
// program and the browser. A cancelled file chooser gives an empty name.
TFStartModule::TFStartModule(TFProgramModule& main, const std::string& language, QWidget* parent)
    : QDialog(parent), FMain(main) {
    setObjectName("FStartModule");
    setWindowTitle("Main settings");
    ChoosePicture = [this](const std::string& start) {
        return QFileDialog::getOpenFileName(this, QString(), QString::fromStdString(start),
                                            "Pictures (*.png *.jpg *.jpeg *.bmp *.gif)")
            .toStdString();
    };
    StartProgram = [](const std::string& program) { QProcess::startDetached(QString::fromStdString(program), {}); };
    OpenUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    // ShowLinks writes into labels made here, and FillControls relies on the signals connected
    // here, so this call has to stay first.
    CreateControls();
    ShowLinks();
    CreateFormLanguage(this, "FStartModule")->Loaded();
    ApplyFormSkin(this, 0);
    FillControls(language);
    // The first screen: the two ways and "Ok".
    resize(std::max(width(), 560), 200);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(x(), (screen->geometry().height() - height()) / 2);
}

// The device test goes while the buttons its OnStopped callback switches still exist.
TFStartModule::~TFStartModule() { FDeviceTest.reset(); }

// Qt does not support exceptions that leave a slot, so handlers that may throw run through here
// and a std::exception ends as a message box.
void TFStartModule::Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowMessageBlock(windowTitle().toStdString(), error.what(), 0, nullptr, nullptr, mbOk);
    }
}

// Builds both ways at once. The groups start on POne, and BBCloseClick moves them if the wizard is
// chosen; controls that belong to the wizard alone are made directly on its pages.
void TFStartModule::CreateControls() {
    PStyles = new QWidget(this);
    PStyles->setObjectName("PStyles");
    LStyle1 = new QRadioButton("1. Quick Setup Wizard, helps you to learn about most important features and configure\n"
                               "this software best for you in few easy steps and use it more efficiently (recommended).",
                               PStyles);
    LStyle1->setObjectName("LStyle1");
    LStyle2 = new QRadioButton("2. One Screen Setup, only basic features.", PStyles);
    LStyle2->setObjectName("LStyle2");
    LStyle1->setChecked(true);
    auto* stylesLayout = new QVBoxLayout(PStyles);
    stylesLayout->addWidget(LStyle1);
    stylesLayout->addWidget(LStyle2);
    stylesLayout->addStretch();

    // The groups, first on the one screen.
    POne = new QWidget(this);
    POne->setObjectName("POne");
    GBDevices = new QGroupBox(" Devices ", POne);
    GBDevices->setObjectName("GBDevices");
    const TQVDeviceControls controls = MakeDeviceControls(*GBDevices);
    CBInput = controls.Input;
    CBOutput = controls.Output;
    BBTest = controls.Test;
    BBStop = controls.Stop;
    BBVolume = controls.Volume;

    RGLanguage = new QGroupBox(" Language ", POne);
    RGLanguage->setObjectName("RGLanguage");
    auto* languages = new QGridLayout(RGLanguage);
    // Only the languages whose file is there are offered, in their order.
    const TQVLanguageSwitch* languageSwitch = FMain.LanguageSwitch();
    // The counter shown advances only for offered languages, so hidden ones leave no gap. Columns
    // hold five buttons: the sixth one shown (shown = 5) lands in row 0 of column 1. Without a
    // language switch all nine are offered.
    for (int i = 0, shown = 0; i < 9; ++i) {
        RBLanguage[i] = new QRadioButton(LanguageCaptions[i], RGLanguage);
        if (languageSwitch && !languageSwitch->Offered(StartLanguageCodes()[size_t(i)])) {
            // A language that is not offered still keeps its button, because FillControls and the
            // signal connections index all nine.
            RBLanguage[i]->hide();
            continue;
        }
        languages->addWidget(RBLanguage[i], shown % 5, shown / 5);
        ++shown;
    }

    GBNotes = new QGroupBox(" Notes ", POne);
    GBNotes->setObjectName("GBNotes");
    auto* notes = new QHBoxLayout(GBNotes);
    for (int i = 0; i < 12; ++i) {
        EN[i] = new QLineEdit(GBNotes);
        EN[i]->setObjectName(QString("EN%1").arg(i + 1));
        EN[i]->setMaximumWidth(40);
        notes->addWidget(EN[i]);
    }
    SBVariant1 = new QToolButton(GBNotes);
    SBVariant1->setText("1");
    SBVariant1->setToolTip("Variant 1");
    SBVariant2 = new QToolButton(GBNotes);
    SBVariant2->setText("2");
    SBVariant2->setToolTip("Variant 2");
    for (QToolButton* b : {SBVariant1, SBVariant2}) {
        b->setCheckable(true);
        notes->addWidget(b);
    }
    GBTones = new QGroupBox(" Key Signature ", POne);
    GBTones->setObjectName("GBTones");
    auto* tones = new QGridLayout(GBTones);
    for (int i = 0; i < 30; ++i) {
        ET[i] = new QLineEdit(GBTones);
        ET[i]->setMaximumWidth(70);
        const int row = i / 15, index = i % 15;
        // Two blocks of 15 fields take three grid rows each: index 0 alone, then 1 to 7, then 8 to
        // 14. Field 23 is row 1, index 8, and so goes to grid row 1 * 3 + 2 = 5, column (8 - 1) %
        // 7 = 0.
        tones->addWidget(ET[i], row * 3 + (index == 0 ? 0 : index <= 7 ? 1 : 2), index == 0 ? 0 : (index - 1) % 7);
    }
    SBTVariant1 = new QToolButton(GBTones);
    SBTVariant1->setText("1");
    SBTVariant2 = new QToolButton(GBTones);
    SBTVariant2->setText("2");
    SBTVariant1->setCheckable(true);
    SBTVariant2->setCheckable(true);
    // The key name pair starts on 2 and changes with a click on either button; the fields are not
    // compared with the variants as they are for the pitch names.
    SBTVariant2->setChecked(true);
    tones->addWidget(SBTVariant1, 0, 7);
    tones->addWidget(SBTVariant2, 0, 8);

    CBShowExamples = new QCheckBox("Show examples", POne);
    CBShowExamples->setObjectName("CBShowExamples");
    CBShowExamples->setChecked(true);
    CBNews = new QCheckBox("Get news", POne);
    CBNews->setObjectName("CBNews");
    auto* one = new QGridLayout(POne);
    one->addWidget(RGLanguage, 0, 0, 2, 1);
    one->addWidget(CBNews, 0, 1);
    one->addWidget(CBShowExamples, 1, 1);
    one->addWidget(GBNotes, 2, 0, 1, 2);
    one->addWidget(GBTones, 3, 0, 1, 2);
    one->addWidget(GBDevices, 4, 0, 1, 2);
    POne->hide();

    // The wizard's pages; the groups move onto them when it starts.
    PCWizard = new QTabWidget(this);
    PCWizard->setObjectName("PCWizard");
    const char* texts[6] = {
        "You can change the interface and help language while the program is running using the Service menu.",
        "Notes can be named in one of two systems or by hand; key signatures likewise. Both can be changed later "
        "in the settings.",
        "The devices for recording and playing MIDI messages, including the virtual devices of the sound fonts.",
        "Multiple input: several notes at one place. Quick input: one note after the other.",
        "The background is used for showing scores in the editor; the background for printing and export is set "
        "per score in its document preferences.",
        "The program on the web:"};
    // Each page's text is item 0 of its layout, which is why BBCloseClick inserts the groups from
    // position 1 on.
    for (int page = 0; page < 6; ++page) {
        auto* sheet = new QWidget;
        sheet->setObjectName(QString("TS%1").arg(page + 1));
        auto* layout = new QVBoxLayout(sheet);
        auto* label = new QLabel(texts[page], sheet);
        label->setObjectName(QString("LDPage%1").arg(page + 1));
        label->setWordWrap(true);
        layout->addWidget(label);
        PCWizard->addTab(sheet, QString::number(page + 1));
    }
    RGInputMode = new QGroupBox(" Input mode ", PCWizard->widget(3));
    RGInputMode->setObjectName("RGInputMode");
    RBQuick = new QRadioButton("      Quick", RGInputMode);
    RBMultiple = new QRadioButton("      Multiple", RGInputMode);
    // The one-screen way does not show this group, so there the final Ok passes the mode for
    // Multiple.
    RBMultiple->setChecked(true);
    auto* mode = new QVBoxLayout(RGInputMode);
    mode->addWidget(RBQuick);
    mode->addWidget(RBMultiple);
    PCWizard->widget(3)->layout()->addWidget(RGInputMode);
    GBImage = new QGroupBox(" Backgraund ", PCWizard->widget(4));
    GBImage->setObjectName("GBImage");
    IImage = new QLabel(GBImage);
    IImage->setFixedSize(160, 100);
    IImage->setFrameShape(QFrame::Box);
    SBLoadImage = new QToolButton(GBImage);
    SBLoadImage->setText("...");
    SBLoadImage->setToolTip("Load");
    SBClearImage = new QToolButton(GBImage);
    SBClearImage->setText("X");
    SBClearImage->setToolTip("Clear");
    CBStretch = new QCheckBox("Stretch", GBImage);
    auto* image = new QGridLayout(GBImage);
    image->addWidget(IImage, 0, 0, 2, 1);
    image->addWidget(SBLoadImage, 0, 1);
    image->addWidget(SBClearImage, 1, 1);
    image->addWidget(CBStretch, 2, 0);
    PCWizard->widget(4)->layout()->addWidget(GBImage);
    // Links and LinkTargets run in parallel: label i stands for target i. The texts come later
    // from ShowLinks.
    for (size_t i = 0; i < Links.size(); ++i) {
        Links[i] = new QLabel(PCWizard->widget(5));
        Links[i]->setObjectName(QStringLiteral("L") + QString::fromLatin1(TQVWebLinks::Infos()[LinkTargets[i]].Name));
        Links[i]->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        // QLabel does not open links by itself unless told to, so a click arrives here and
        // LinkClick can check the address first.
        connect(Links[i], &QLabel::linkActivated, this, [this](const QString& address) { LinkClick(address); });
        PCWizard->widget(5)->layout()->addWidget(Links[i]);
    }
    // The last page always says what Ok does, with or without the links.
    auto* done = new QLabel("That is all: Ok keeps these settings and opens the program. Service > Settings changes "
                            "them at any time.",
                            PCWizard->widget(5));
    done->setObjectName("LDone");
    done->setWordWrap(true);
    PCWizard->widget(5)->layout()->addWidget(done);
    // The stretch is added after all other items; groups inserted later at positions 1 to 3 stay
    // above it and keep to the top of the page.
    for (int page = 0; page < 6; ++page)
        static_cast<QVBoxLayout*>(PCWizard->widget(page)->layout())->addStretch();
    PCWizard->hide();

    BBClose = new QPushButton("Ok", this);
    BBClose->setObjectName("BBClose");
    BBPrev = new QPushButton("Prev", this);
    BBPrev->setObjectName("BBPrev");
    BBNext = new QPushButton("Next", this);
    BBNext->setObjectName("BBNext");
    BBPrev->hide();
    BBNext->hide();
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(BBPrev);
    bottom->addWidget(BBNext);
    bottom->addWidget(BBClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PStyles);
    layout->addWidget(POne);
    layout->addWidget(PCWizard);
    layout->addLayout(bottom);

    connect(BBClose, &QPushButton::clicked, this, [this] { Guarded([this] { BBCloseClick(); }); });
    connect(BBPrev, &QPushButton::clicked, this, [this] { BBPrevClick(); });
    connect(BBNext, &QPushButton::clicked, this, [this] { BBNextClick(); });
    // Covers page changes made by clicking a tab, not just those by Prev and Next.
    connect(PCWizard, &QTabWidget::currentChanged, this, [this] { UpdateButtons(); });
    // The clicked signal comes from the user and not from setChecked, so preselecting a button in
    // FillControls does not switch the language. The news box and the device lists rely on the
    // same distinction, the lists with activated.
    for (int i = 0; i < 9; ++i)
        connect(RBLanguage[i], &QRadioButton::clicked, this, [this, i] { Guarded([this, i] { RGLanguageClick(i); }); });
    connect(CBNews, &QCheckBox::clicked, this, [this] { CBNewsClick(); });
    connect(CBInput, &QComboBox::activated, this, [this](int index) { CBInputChange(index); });
    connect(CBOutput, &QComboBox::activated, this, [this](int index) { CBOutputChange(index); });
    connect(BBTest, &QPushButton::clicked, this, [this] { Guarded([this] { BBTestClick(); }); });
    connect(BBStop, &QPushButton::clicked, this, [this] { BBStopClick(); });
    connect(BBVolume, &QPushButton::clicked, this, [this] { BBVolumeClick(); });
    // Unlike clicked, textChanged is also sent for setText, so code that fills these fields sets
    // FSuppressApply when the names must not be applied one by one.
    for (QLineEdit* field : EN) connect(field, &QLineEdit::textChanged, this, [this] { ApplyPitchNames(); });
    connect(SBVariant1, &QToolButton::clicked, this, [this] {
        // Each field applies as it changes, then once more.
        for (int i = 0; i < 12; ++i) EN[i]->setText(QString::fromStdString(PitchNameVariant(1)[i]));
        // Needed even if no text changed: the click has toggled the button, and this call sets
        // both buttons from the fields again.
        ApplyPitchNames();
    });
    connect(SBVariant2, &QToolButton::clicked, this, [this] {
        // Held back while the fields are a mix of old and new names; the complete set is then
        // applied once.
        FSuppressApply = true;
        for (int i = 0; i < 12; ++i) EN[i]->setText(QString::fromStdString(PitchNameVariant(2)[i]));
        FSuppressApply = false;
        ApplyPitchNames();
    });
    // Fills the fields only; key names reach the settings with the final Ok. Both buttons are set
    // explicitly because a click on the one already checked would leave it unchecked.
    const auto keyVariant = [this](int variant) {
        for (int i = 0; i < 30; ++i) ET[i]->setText(QString::fromStdString(KeyNameVariant(variant)[i]));
        SBTVariant1->setChecked(variant == 1);
        SBTVariant2->setChecked(variant == 2);
    };
    connect(SBTVariant1, &QToolButton::clicked, this, [keyVariant] { keyVariant(1); });
    connect(SBTVariant2, &QToolButton::clicked, this, [keyVariant] { keyVariant(2); });
    connect(SBLoadImage, &QToolButton::clicked, this, [this] { Guarded([this] { SBLoadImageClick(); }); });
    connect(SBClearImage, &QToolButton::clicked, this, [this] { SBClearImageClick(); });
}

// Runs after the signals are connected. The playback module must exist, as it is dereferenced
// unchecked.
void TFStartModule::FillControls(const std::string& language) {
    FillDeviceLists(*FMain.PlaybackModule(), *CBInput, *CBOutput);

    const auto& codes = StartLanguageCodes();
    const auto found = std::find_if(codes.begin(), codes.end(), [&](const char* code) { return language == code; });
    // "FRA" is found at index 2 and checks the third button; a code that is not in the list checks
    // the first, English.
    RBLanguage[found == codes.end() ? 0 : size_t(found - codes.begin())]->setChecked(true);
    // Another interface than English starts with the B and H names, stored
    // before the wizard shows.
    if (language != "ENU") {
        for (int i = 0; i < 12; ++i) EN[i]->setText(QString::fromStdString(PitchNameVariant(1)[i]));
        ApplyPitchNames();
    }
    // The test needs its file, so without one the button is not shown.
    BBTest->setVisible(FileExists(TestFilePath(FMain.ProgramFolder(), FMain.Settings().Values().TestFile)));
    // findExecutable gives an empty path if the mixer is not installed, and then the volume button
    // is hidden.
    FVolumeProgram = QStandardPaths::findExecutable("pavucontrol").toStdString();
    BBVolume->setVisible(!FVolumeProgram.empty());
    CBNews->setChecked(FMain.Settings().Values().News);

    // From here the fields show what the settings hold, so writing them must not apply them again.
    // This has to follow the variant applied above, or the old names would be read back.
    FSuppressApply = true;
    for (int i = 0; i < 12; ++i) EN[i]->setText(QString::fromStdString(PitchNames()[i]));
    const TQVKeyNameFields keys = KeyNameFields();
    for (int i = 0; i < 30; ++i) ET[i]->setText(QString::fromStdString(keys[i]));
    // Called directly because the suppressed ApplyPitchNames returns before it updates the
    // buttons.
    UpdatePitchVariantButtons();
    FSuppressApply = false;
}

// isHidden asks whether PStyles itself was hidden, not whether it is on the screen, so the answer
// is right before the dialog is shown too.
bool TFStartModule::FirstScreen() const { return !PStyles->isHidden(); }

// Ok has two roles: on the first screen it opens the chosen way and returns, later it stores the
// remaining settings and closes the dialog.
void TFStartModule::BBCloseClick() {
    if (FirstScreen()) {
        resize(width(), 460);
        if (QScreen* screen = QGuiApplication::primaryScreen())
            move(x(), (screen->geometry().height() - 460) / 2);
        // This ends the first screen for FirstScreen. It must precede UpdateButtons below, which
        // would otherwise leave Ok enabled on the wizard's first page.
        PStyles->hide();
        if (LStyle1->isChecked()) {
            // The groups move onto the wizard's pages.
            auto* first = static_cast<QVBoxLayout*>(PCWizard->widget(0)->layout());
            // Inserting a group into another layout also gives it a new parent, so it leaves POne,
            // while its signal connections stay as they are.
            first->insertWidget(1, RGLanguage);
            first->insertWidget(2, CBNews);
            first->insertWidget(3, CBShowExamples);
            auto* second = static_cast<QVBoxLayout*>(PCWizard->widget(1)->layout());
            second->insertWidget(1, GBNotes);
            second->insertWidget(2, GBTones);
            static_cast<QVBoxLayout*>(PCWizard->widget(2)->layout())->insertWidget(1, GBDevices);
            PCWizard->setCurrentIndex(0);
            PCWizard->show();
            BBPrev->show();
            BBNext->show();
            // Must follow PCWizard->show(), since UpdateButtons does nothing while the wizard is
            // hidden. It is needed because setting index 0 sends no signal if that page is already
            // current.
            UpdateButtons();
        } else {
            POne->show();
        }
        return;
    }
    // The final Ok: key names, background, input mode.
    TQVKeyNameFields keys;
    // The key name fields have no change handler, so their texts are collected here.
    for (int i = 0; i < 30; ++i) keys[i] = ET[i]->text().toStdString();
    FMain.Settings().StoreKeyNames(keys);
    // The file has to be set before the background is applied, as that call is given no file of
    // its own.
    FMain.Settings().SetPictureFile(FPictureFile);
    FMain.Settings().ApplyBackgroundPicture();
    // The hook gets 1 for multiple input and 0 for quick input.
    if (FMain.SetNotesInputModeHook) FMain.SetNotesInputModeHook(RBMultiple->isChecked() ? 1 : 0);
    accept();
}

// On the one screen the wizard stays hidden, and this returns early with Ok still enabled. In the
// wizard Ok waits for the last page: with six pages, index 0 enables just Next, and index 5
// enables Prev and Ok.
void TFStartModule::UpdateButtons() {
    if (PCWizard->isHidden()) return;
    const int index = PCWizard->currentIndex();
    BBPrev->setEnabled(index > 0);
    BBNext->setEnabled(index >= 0 && index < PCWizard->count() - 1);
    BBClose->setEnabled(FirstScreen() || index == PCWizard->count() - 1);
}

void TFStartModule::BBPrevClick() {
    if (PCWizard->currentIndex() > 0) PCWizard->setCurrentIndex(PCWizard->currentIndex() - 1);
    UpdateButtons();
}

void TFStartModule::BBNextClick() {
    if (PCWizard->currentIndex() < PCWizard->count() - 1) PCWizard->setCurrentIndex(PCWizard->currentIndex() + 1);
    UpdateButtons();
}

void TFStartModule::RGLanguageClick(int index) {
    // The index is held within 0 to 8, so an index out of range picks the nearest language instead
    // of reading past the codes.
    const std::string code = StartLanguageCodes()[size_t(std::clamp(index, 0, 8))];
    // The switch takes the new language at once; without one the code is just written to the
    // store.
    if (TQVLanguageSwitch* language = FMain.LanguageSwitch()) language->SetProgramLanguage(code);
    else FMain.Store().WriteRegString("Tools", "Language", code);
}

void TFStartModule::CBNewsClick() { FMain.Settings().SetNews(CBNews->isChecked()); }

void TFStartModule::CBInputChange(int index) {
    if (index < 0) return;
    try {
        // The row in the list serves as the device number. If this assignment throws, the store is
        // not written, so a device that was refused is not kept; the user sees no message.
        FMain.PlaybackModule()->MidiInput().DeviceID = index;
        // Kept for the next start too.
        FMain.Store().WriteRegInteger("Devices", "InputDevice", index);
    } catch (...) {
    }
}

void TFStartModule::CBOutputChange(int index) {
    // A running test is stopped before the output device changes under it.
    BBStopClick();
    try {
        FMain.Settings().SetOutputDevice(index);
    } catch (...) {
    }
}

void TFStartModule::BBTestClick() {
    // The buttons change before the start, so that OnStopped has the last word even if the test
    // ends at once.
    BBStop->show();
    BBTest->hide();
    // Made on the first test and reused afterwards; OnStopped brings the Test button back when a
    // test ends.
    if (!FDeviceTest) {
        FDeviceTest = std::make_unique<TQVDeviceTest>(*FMain.PlaybackModule());
        FDeviceTest->OnStopped = [this] {
            BBTest->show();
            BBStop->hide();
        };
    }
    try {
        FDeviceTest->Start(TestFilePath(FMain.ProgramFolder(), FMain.Settings().Values().TestFile));
    } catch (...) {
        // A failed start restores the buttons here and passes the exception on to Guarded, which
        // shows it.
        BBTest->show();
        BBStop->hide();
        throw;
    }
}

void TFStartModule::BBStopClick() {
    BBTest->show();
    BBStop->hide();
    // CBOutputChange comes here too, possibly before any test was made, hence the check.
    if (FDeviceTest) FDeviceTest->Stop();
}

void TFStartModule::BBVolumeClick() {
    if (!FVolumeProgram.empty() && StartProgram) StartProgram(FVolumeProgram);
}

// Reads all twelve fields and applies them together, without waiting for the final Ok. The flag
// lets code fill several fields before one common apply.
void TFStartModule::ApplyPitchNames() {
    if (FSuppressApply) return;
    TQVPitchNames fields;
    for (int i = 0; i < 12; ++i) fields[i] = EN[i]->text().toStdString();
    FMain.Settings().ApplyWizardPitchNames(fields);
    UpdatePitchVariantButtons();
}

void TFStartModule::UpdatePitchVariantButtons() {
    TQVPitchNames fields;
    for (int i = 0; i < 12; ++i) fields[i] = EN[i]->text().toStdString();
    // Names typed by hand that are recognised as neither variant leave both buttons unchecked.
    const int variant = RecognisePitchNameVariant(fields);
    SBVariant1->setChecked(variant == 1);
    SBVariant2->setChecked(variant == 2);
}

void TFStartModule::ShowPicture() { ShowPictureIn(*IImage, FPicture); }

void TFStartModule::SBLoadImageClick() {
    // The chooser starts at the current picture. The choice stays in the dialog's own fields until
    // the final Ok hands the file name to the settings.
    LoadPictureFile(ChoosePicture(FPictureFile), FPictureFile, FPicture);
    ShowPicture();
}

// Clears the dialog's choice and preview; the settings keep their picture until the final Ok.
void TFStartModule::SBClearImageClick() {
    FPicture = QImage();
    FPictureFile.clear();
    ShowPicture();
}

void TFStartModule::LinkClick(const QString& address) {
    // Only web pages are opened.
    if (!TQVWebLinks::IsWebAddress(address.toStdString())) return;
    // StrictMode turns a malformed address into an invalid URL, where the default mode would try
    // to repair it.
    if (OpenUrl) OpenUrl(QUrl(address, QUrl::StrictMode));
}

void TFStartModule::ShowLinks() {
    for (size_t i = 0; i < Links.size(); ++i) {
        const TQVWebLink link = LinkTargets[i];
        // Escaped because the address goes into a quoted HTML attribute, where a bare quote or
        // ampersand would break the tag.
        const QString address = QString::fromStdString(WebLinks.Address(link)).toHtmlEscaped();
        const QString caption = QString::fromLatin1(TQVWebLinks::Infos()[link].Caption).toHtmlEscaped();
        // The two-argument arg replaces both markers in one pass. With chained calls, a percent
        // sequence such as %20 in the address could be taken for a marker.
        Links[i]->setText(QString("<a href=\"%1\">%2</a>").arg(address, caption));
        WebLinks.ShowControl(*Links[i], link);
    }
    // The heading of the links goes with them.
    if (auto* heading = findChild<QLabel*>("LDPage6"))
        heading->setVisible(std::any_of(LinkTargets.begin(), LinkTargets.end(),
                                        [this](TQVWebLink link) { return WebLinks.Offered(link); }));
}

void TFStartModule::keyPressEvent(QKeyEvent* event) {
    // Esc closes like the close box, whatever button has the focus.
    if (event->key() == Qt::Key_Escape) {
        // Leaves without the final Ok's work: key names, background and input mode are not stored,
        // while settings applied on change remain.
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The caller may pass exec to run the dialog in its own way; otherwise it runs modally. An empty
// language falls back to the running one, then to "ENU".
void ShowStartModule(TFProgramModule& main, bool showExamples, const std::function<int(QDialog&)>& exec,
                     const std::string& language) {
    if (!main.Store().ReadRegBool("Tools", "StartModule", true)) return;
    std::string code = language;
    if (code.empty()) code = LanguageInstance() ? LanguageInstance()->GetLanguage() : "ENU";
    // Looked up before the dialog runs, so a language chosen in it does not change which examples
    // open.
    const std::string examples = ExamplesDocument(main.ProgramFolder(), code);
    try {
        TFStartModule form(main, code);
        // Without an examples document the box is not offered.
        form.CBShowExamples->setVisible(showExamples && !examples.empty());
        if (exec) exec(form);
        else form.exec();
        // By now the dialog is closed and none of its controls is visible, so isHidden is asked:
        // it tells whether the box was offered. The dialog's result plays no part, so a checked
        // box also counts after Esc.
        if (showExamples && !form.CBShowExamples->isHidden() && form.CBShowExamples->isChecked()) {
            // A file the program was started with stays in front of them.
            TFFileEditor* before = main.ActiveEditor();
            main.OpenDocument(examples, false);
            // With no document open before, or if the same editor is still active, there is no
            // page to bring back to the front.
            if (before && before != main.ActiveEditor())
                if (TECTabSheet* sheet = main.SheetOf(before)) main.PCFiles->SetActivePage(sheet);
            main.FollowOpenedDocuments();
        }
    } catch (...) {
        // Cleared on failure too, so that a dialog that cannot run does not come back at every
        // start; the caller still gets the exception.
        main.Store().WriteRegBool("Tools", "StartModule", false);
        throw;
    }
    // Reached after Ok and Esc alike; on the next start the check at the top returns at once.
    main.Store().WriteRegBool("Tools", "StartModule", false);
}

} // namespace qv
