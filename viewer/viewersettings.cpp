/*
 * Lets the user choose the play device and the metronome's sound, and hands the choices to the
 * main form. The constructor builds the controls, then FormCreate fills them from the owner's
 * fields; nothing but the device goes back before BBOkClick calls the owner's setters. The device
 * is the exception because a test has to play through it, so OpenedOutputDevice keeps the one to
 * return to. Every way of closing leads to done, where FClosed makes the clean-up run once: it
 * stores the bounds, ends a test and, unless accepted, puts the device back.
 */
#include "viewer/viewersettings.h"

#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/settings/settingsstore.h"
#include "playback/dialogs/devicetest.h"
#include "playback/dialogs/dialogservices.h"
#include "playback/transport/playbackmodule.h"
#include "viewer/viewermodule.h"
#include "viewer/viewerplaying.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

// Used twice: as the name given to CreateFormLanguage and as the settings section in which done
// stores the dialog's bounds.
constexpr const char* kSection = "FSettingsModule";
constexpr int kDrumChannel = 9;
constexpr int kDefaultTembr = 33;

// A key that is not in the list leaves the selection alone. FormCreate clears it first, so an
// unknown note shows as no choice, and BBOkClick then keeps the stored note.
void SelectByKey(QComboBox& list, int key) {
    const int index = list.findData(key);
    if (index >= 0) list.setCurrentIndex(index);
}

} // namespace

// Gives the drums in rising key order, taking the text before the first comma as the name:
// "Snare,1" under Pitch38 becomes 38 with "Snare". A missing or empty value is skipped, while a
// value without a comma keeps its key with an empty name. A missing file gives an empty list.
std::vector<std::pair<int, QString>> ReadDrumMap(const std::string& fileName) {
    std::vector<std::pair<int, QString>> drums;
    if (!QFileInfo(QString::fromStdString(fileName)).isFile()) return drums;
    const TQVSettingsStore map(fileName);
    for (int key = 26; key <= 87; ++key) {
        const std::string name = "Pitch" + std::to_string(key);
        if (!map.ValueExists("Drums", name)) continue;
        const std::string value = map.ReadRegString("Drums", name, "");
        if (value.empty()) continue;
        const size_t comma = value.find(',');
        drums.emplace_back(key, comma == std::string::npos ? QString() : QString::fromStdString(value.substr(0, comma)));
    }
    return drums;
}

TFViewerSettings::TFViewerSettings(TFViewerModule& owner, QWidget* parent) : QDialog(parent), FOwner(owner) {
    setObjectName(QStringLiteral("FSettingsModule"));
    setWindowTitle(QStringLiteral("Settings"));
    TECFormLanguage* language = CreateFormLanguage(this, kSection);
    CreateControls();
    language->Loaded();
    FormCreate();
}

// Covers a dialog deleted without having been closed, which would otherwise leave a device picked
// for a test in place. In a destructor the call reaches this class's own done, and the child
// widgets and FTest it needs still exist at this point.
TFViewerSettings::~TFViewerSettings() {
    if (!FClosed) done(QDialog::Rejected);
}

// Wraps the button handlers because an exception must not travel out of a slot into Qt's event
// loop. Exceptions derived from std::exception become a message under the dialog's title; others
// pass through.
void TFViewerSettings::Guarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        ShowMessageBlock(windowTitle().toStdString(), e.what(), 0, mbOk);
    }
}

void TFViewerSettings::CreateControls() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0xD2, 0xD8, 0xEE)); // $EED8D2
    setPalette(palette);
    setAutoFillBackground(true);

    GBDevices = Named(new QGroupBox(QStringLiteral(" Devices "), this), "GBDevices");
    CBOutput = Named(new QComboBox(GBDevices), "CBOutput");
    QFont outputFont(QStringLiteral("Arial"));
    outputFont.setPixelSize(13);
    outputFont.setBold(true);
    CBOutput->setFont(outputFont);
    BBTest = Named(new QPushButton(QStringLiteral("Test"), GBDevices), "BBTest");
    BBStop = Named(new QPushButton(QStringLiteral("Stop"), GBDevices), "BBStop");
    BBVolume = Named(new QPushButton(QStringLiteral("Volume control"), GBDevices), "BBVolume");
    BBStop->hide();
    BBVolume->hide();
    auto* devices = new QGridLayout(GBDevices);
    devices->addWidget(CBOutput, 0, 0);
    devices->addWidget(BBTest, 0, 1);
    // Test and Stop share one grid cell, so one of them has to be hidden at any time; BBTestClick
    // and TestStopped swap them.
    devices->addWidget(BBStop, 0, 1);
    devices->addWidget(BBVolume, 1, 0, 1, 2, Qt::AlignLeft);
    devices->setColumnStretch(0, 1);

    GBMetronome = Named(new QGroupBox(this), "GBMetronome");
    CBPlayMetronome = Named(new QCheckBox(QStringLiteral("Metronome"), GBMetronome), "CBPlayMetronome");
    LDuration = Named(new QLabel(QStringLiteral("Duration"), GBMetronome), "LDuration");
    GDuration = new QButtonGroup(this);
    GDuration->setExclusive(true);
    static const char* const names[5] = {"CBDur4", "CBDur8", "CBDur16", "CBDur32", "CBDur64"};
    QFont glyphs(QStringLiteral("Corvant Glyphs"));
    glyphs.setPixelSize(24);
    auto* durations = new QHBoxLayout;
    durations->addWidget(LDuration);
    // The button's place i is also its index into kMetronomeDurations, which FormCreate and
    // BBOkClick rely on, so the two orders must stay the same.
    for (int i = 0; i < 5; ++i) {
        CBDur[i] = Named(new QToolButton(GBMetronome), names[i]);
        CBDur[i]->setCheckable(true);
        CBDur[i]->setFont(glyphs);
        CBDur[i]->setText(QString(QChar(44 + i)));
        CBDur[i]->setFixedSize(32, 40);
        GDuration->addButton(CBDur[i], i);
        durations->addWidget(CBDur[i]);
    }
    durations->addStretch();

    const auto velocity = [&](const char* name, int start) {
        auto* edit = Named(new QSpinBox(GBMetronome), name);
        edit->setRange(0, 127);
        edit->setValue(start);
        return edit;
    };
    EVelFirst = velocity("EVelFirst", 127);
    EVelOther = velocity("EVelOther", 100);
    const auto channels = [&](const char* name) {
        auto* list = Named(new QComboBox(GBMetronome), name);
        // Items are added from 0 upwards, so the list index is itself the channel number. The rest
        // of the dialog reads and sets channels by index.
        for (int channel = 0; channel <= 15; ++channel) list->addItem(QString::number(channel));
        return list;
    };
    CBFirstChannel = channels("CBFirstChannel");
    CBOtherChannel = channels("CBOtherChannel");
    CBFirstNote = Named(new QComboBox(GBMetronome), "CBFirstNote");
    CBOtherNote = Named(new QComboBox(GBMetronome), "CBOtherNote");
    for (QComboBox* list : {CBFirstNote, CBOtherNote}) list->setMaxVisibleItems(30);
    LFirstTembr = Named(new QLabel(QStringLiteral("Timbre"), GBMetronome), "LFirstTembr");
    LOtherTembr = Named(new QLabel(QStringLiteral("Timbre"), GBMetronome), "LOtherTembr");
    EFirstTembr = Named(new QLineEdit(GBMetronome), "EFirstTembr");
    EOtherTembr = Named(new QLineEdit(GBMetronome), "EOtherTembr");
    SBFirstTembr = Named(new QToolButton(GBMetronome), "SBFirstTembr");
    SBOtherTembr = Named(new QToolButton(GBMetronome), "SBOtherTembr");
    for (QToolButton* button : {SBFirstTembr, SBOtherTembr}) button->setText(QStringLiteral("..."));

    auto* metronome = new QGridLayout(GBMetronome);
    metronome->addWidget(CBPlayMetronome, 0, 0, 1, 6);
    metronome->addLayout(durations, 1, 0, 1, 6);
    int row = 2;
    // Lays out both beats with the same code, the first in grid row 2 and the other in row 3.
    // Comparing velocityEdit with EVelFirst tells which beat is being placed when the labels get
    // their object names.
    for (auto [caption, velocityEdit, channel, note, label, tembr, choose] :
         {std::tuple{"First velocity", EVelFirst, CBFirstChannel, CBFirstNote, LFirstTembr, EFirstTembr, SBFirstTembr},
          std::tuple{"Other velocity", EVelOther, CBOtherChannel, CBOtherNote, LOtherTembr, EOtherTembr,
                     SBOtherTembr}}) {
        auto* velocityLabel = new QLabel(QString::fromLatin1(caption), GBMetronome);
        velocityLabel->setObjectName(velocityEdit == EVelFirst ? "LVelFirst" : "LVelOther");
        auto* channelLabel = new QLabel(QStringLiteral("Channel"), GBMetronome);
        channelLabel->setObjectName(velocityEdit == EVelFirst ? "LFirstChannel" : "LOtherChannel");
        metronome->addWidget(velocityLabel, row, 0);
        metronome->addWidget(velocityEdit, row, 1);
        metronome->addWidget(channelLabel, row, 2);
        metronome->addWidget(channel, row, 3);
        // The drum list spans columns 4 to 6, the very cells that the timbre label, edit and
        // button take below. ShowBeatControls shows one set or the other, so they do not overlap
        // on screen.
        metronome->addWidget(note, row, 4, 1, 3);
        metronome->addWidget(label, row, 4);
        metronome->addWidget(tembr, row, 5);
        metronome->addWidget(choose, row, 6);
        ++row;
    }
    metronome->setColumnStretch(5, 1);

    BBOk = Named(new QPushButton(QStringLiteral("&Ok"), this), "BBOk");
    BBCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "BBCancel");
    BBOk->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BBOk);
    buttons->addWidget(BBCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GBDevices);
    layout->addWidget(GBMetronome);
    layout->addLayout(buttons);

    // The signals are connected after all widgets exist. Filling an empty combo box moves its
    // index from -1 to 0, so an earlier connection would run the channel handlers before the note
    // lists and timbre controls were made.
    connect(BBOk, &QPushButton::clicked, this, [this] {
        // If a setter throws, accept is not reached: the message appears and the dialog stays
        // open. OpenedOutputDevice is updated as the last step of BBOkClick, so Cancel after such
        // a failure still goes back to the first device.
        Guarded([this] {
            BBOkClick();
            accept();
        });
    });
    connect(BBCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(BBTest, &QPushButton::clicked, this, [this] { Guarded([this] { BBTestClick(); }); });
    connect(BBStop, &QPushButton::clicked, this, [this] { Guarded([this] { BBStopClick(); }); });
    connect(BBVolume, &QPushButton::clicked, this, [this] { Guarded([this] { BBVolumeClick(); }); });
    connect(CBFirstChannel, &QComboBox::currentIndexChanged, this, [this] { CBFirstChannelChange(); });
    connect(CBOtherChannel, &QComboBox::currentIndexChanged, this, [this] { CBOtherChannelChange(); });
}

void TFViewerSettings::FormCreate() {
    // The play devices, in the order of their indexes.
    OpenedOutputDevice = FOwner.OutputDevice;
    CBOutput->clear();
    if (TQVPlaybackModule* playback = FOwner.PlaybackModule.get()) {
        // Called before the names are read so that the list reflects the devices as built. Each
        // list index equals the device index that SetOutputDevice later receives.
        playback->BuildDefaultPlayDevices();
        TQVPlayDevices& devices = playback->PlayDevices();
        for (int i = 0; i < devices.GetCount(); ++i)
            CBOutput->addItem(QString::fromStdString(devices.GetPlayDevice(i)->Name));
    }
    // A stored index beyond the list selects the last device: 5 with three devices becomes 2. The
    // count is tested first because std::clamp needs an upper bound not below the lower one, and
    // an empty list would give -1.
    if (CBOutput->count() > 0) CBOutput->setCurrentIndex(std::clamp(FOwner.OutputDevice, 0, CBOutput->count() - 1));

    // An empty path means the program was not found; the button is then hidden, and BBVolumeClick
    // tests the same string.
    VolumeProgram = QStandardPaths::findExecutable(QStringLiteral("pavucontrol"));
    BBVolume->setVisible(!VolumeProgram.isEmpty());

    // The button of the stored duration; the 64th note for a duration that
    // matches none (the stored default, 1, among them).
    CBDur[4]->setChecked(true);
    // The button group is exclusive, so checking a matching button releases the fallback chosen
    // above.
    for (int i = 0; i < 5; ++i)
        if (kMetronomeDurations[i] == FOwner.MetrDuration) CBDur[i]->setChecked(true);
    CBPlayMetronome->setChecked(FOwner.Playing && FOwner.Playing->CBMetronome->isChecked());
    EVelFirst->setValue(FOwner.FirstVelocity);
    EVelOther->setValue(FOwner.OtherVelocity);
    EFirstTembr->setText(QString::number(FOwner.FirstTembr));
    EOtherTembr->setText(QString::number(FOwner.OtherTembr));
    // The field is a byte and may hold more than 15; the limit keeps the index inside the sixteen
    // items.
    CBFirstChannel->setCurrentIndex(std::min<int>(FOwner.FirstChannel, 15));
    CBOtherChannel->setCurrentIndex(std::min<int>(FOwner.OtherChannel, 15));

    // The key travels as item data because the list index says nothing about it: the first entry
    // may be any key from 26 to 87.
    for (const auto& [key, name] : ReadDrumMap(FOwner.ProgramFolder + "DrumMap.ini"))
        for (QComboBox* list : {CBFirstNote, CBOtherNote}) list->addItem(name, key);
    // Adding the first item selected it. Clearing that keeps a note the map lacks from looking
    // like a choice of the first drum.
    CBFirstNote->setCurrentIndex(-1);
    CBOtherNote->setCurrentIndex(-1);
    SelectByKey(*CBFirstNote, FOwner.FirstNote);
    SelectByKey(*CBOtherNote, FOwner.OtherNote);

    // Called by hand because currentIndexChanged fires just on a change: a stored channel 0 equals
    // the index the list already had, and both sets of controls would stay visible.
    CBFirstChannelChange();
    CBOtherChannelChange();
    // The test needs both the sample file and a playback module, so without either the button is
    // not offered.
    BBTest->setVisible(QFileInfo(QString::fromStdString(FOwner.ProgramFolder + "test.mid")).isFile() &&
                       FOwner.PlaybackModule);
}

namespace {

// Channel 9 shows the beat's drum list, any other its timbre controls.
void ShowBeatControls(const QComboBox& channel, QComboBox& drums, std::initializer_list<QWidget*> timbre) {
    // The index can be compared with the channel number directly because the lists start at 0.
    const bool drumChannel = channel.currentIndex() == kDrumChannel;
    drums.setVisible(drumChannel);
    for (QWidget* widget : timbre) widget->setVisible(!drumChannel);
}

} // namespace

void TFViewerSettings::CBFirstChannelChange() {
    ShowBeatControls(*CBFirstChannel, *CBFirstNote, {LFirstTembr, EFirstTembr, SBFirstTembr});
}

void TFViewerSettings::CBOtherChannelChange() {
    ShowBeatControls(*CBOtherChannel, *CBOtherNote, {LOtherTembr, EOtherTembr, SBOtherTembr});
}

// Passes each value to the owner through its setter. Choices that can be absent, such as the
// device or a drum note, are skipped at index -1 so the owner's value stays.
void TFViewerSettings::BBOkClick() {
    if (CBOutput->currentIndex() >= 0) FOwner.SetOutputDevice(CBOutput->currentIndex());
    for (int i = 0; i < 5; ++i)
        if (CBDur[i]->isChecked()) {
            FOwner.SetMetrDuration(static_cast<uint8_t>(kMetronomeDurations[i]));
            break;
        }
    if (CBFirstNote->currentIndex() >= 0) FOwner.SetFirstNote(static_cast<uint8_t>(CBFirstNote->currentData().toInt()));
    if (CBOtherNote->currentIndex() >= 0) FOwner.SetOtherNote(static_cast<uint8_t>(CBOtherNote->currentData().toInt()));
    FOwner.SetFirstVelocity(static_cast<uint8_t>(EVelFirst->value()));
    FOwner.SetOtherVelocity(static_cast<uint8_t>(EVelOther->value()));
    // Text that is not a whole number from 0 to 255 turns into 33 instead of stopping the dialog:
    // " 40 " gives 40, while "300", "abc" and an empty field give 33.
    const auto tembr = [](const QLineEdit& edit) {
        bool ok = false;
        const int value = edit.text().trimmed().toInt(&ok);
        return static_cast<uint8_t>(ok && value >= 0 && value <= 255 ? value : kDefaultTembr);
    };
    FOwner.SetFirstTembr(tembr(*EFirstTembr));
    FOwner.SetOtherTembr(tembr(*EOtherTembr));
    // Without the lower limit, an index of -1 would become 255 in the cast to a byte.
    FOwner.SetFirstChannel(static_cast<uint8_t>(std::max(0, CBFirstChannel->currentIndex())));
    FOwner.SetOtherChannel(static_cast<uint8_t>(std::max(0, CBOtherChannel->currentIndex())));
    if (FOwner.Playing) {
        // setChecked does not emit clicked, so the handler is called directly to store the state
        // and pass it to the playback module and the score window.
        FOwner.Playing->CBMetronome->setChecked(CBPlayMetronome->isChecked());
        FOwner.Playing->CBMetronomeClick();
    }
    // Accepted: the device chosen stays.
    OpenedOutputDevice = FOwner.OutputDevice;
}

// The device shown in the list is made the owner's before the test starts, even though Ok has not
// been pressed; done takes it back on Cancel. The test object is made on first use and kept for
// later runs.
void TFViewerSettings::BBTestClick() {
    if (!FOwner.PlaybackModule) return;
    if (CBOutput->currentIndex() >= 0) FOwner.SetOutputDevice(CBOutput->currentIndex());
    if (!FTest) {
        FTest = std::make_unique<TQVDeviceTest>(*FOwner.PlaybackModule);
        FTest->OnStopped = [this] { TestStopped(); };
    }
    // The buttons change before Start, so that a stop reported while Start is still running is not
    // overwritten afterwards.
    BBStop->show();
    BBTest->hide();
    try {
        FTest->Start(FOwner.ProgramFolder + "test.mid");
    } catch (...) {
        // A failed start brings the Test button back, and the rethrow lets Guarded show the
        // reason.
        TestStopped();
        throw;
    }
}

void TFViewerSettings::BBStopClick() {
    if (FTest) FTest->Stop();
    // Also called here so that the buttons return when there is no test object. Running it twice
    // changes nothing.
    TestStopped();
}

void TFViewerSettings::TestStopped() {
    BBTest->show();
    BBStop->hide();
}

void TFViewerSettings::BBVolumeClick() {
    // Started detached, so the mixer goes on running after the dialog or the viewer closes.
    if (!VolumeProgram.isEmpty()) QProcess::startDetached(VolumeProgram, {});
}

// Ok, Cancel and the window's close button end up here, as does the destructor when none of them
// was used.
void TFViewerSettings::done(int result) {
    if (!FClosed) {
        // Set before the work starts, so a second call during it, or one after an exception, goes
        // straight to QDialog::done.
        FClosed = true;
        try {
            FOwner.Settings().WriteRegString(kSection, "Bounds", WindowBounds(*this));
            // The test stops and its window and score go with it.
            if (FTest) {
                // Cleared before Stop so that the ending test does not call back into a dialog
                // that is closing.
                FTest->OnStopped = nullptr;
                FTest->Stop();
                FTest.reset();
            }
            // Cancel leaves the device as it was when the dialog opened,
            // also after a test chose another.
            if (result != QDialog::Accepted) FOwner.SetOutputDevice(OpenedOutputDevice);
        } catch (const std::exception& e) {
            ShowMessageBlock(windowTitle().toStdString(), e.what(), 0, mbOk);
        }
    }
    // Outside the try block, so the dialog still closes after a clean-up error has been reported.
    QDialog::done(result);
}

} // namespace qv
