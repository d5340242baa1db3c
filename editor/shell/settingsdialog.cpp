/*
 * Runs the modal settings dialog, from building and filling its pages to handing the values back.
 * The constructor fills the controls from the main form's settings, and edits stay in the controls
 * and a few working fields until OK copies them back in a fixed series of steps. The output device
 * is the exception: choosing or testing one changes the setting at once, so leaving without OK
 * restores the device noted at opening. The metronome test polls a clock by timer and plays its
 * beats from what the controls show at that moment. OK and Cancel both end in done, and the
 * destructor stores the window's place and page.
 */
#include "editor/shell/settingsdialog.h"

#include "controls/pages/pagecontrol.h"
#include "controls/common/toolwindows.h"

#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "editor/document/fileeditor.h"
#include "editor/shell/chooserhooks.h"
#include "playback/dialogs/devicetest.h"
#include "editor/shell/programmodule.h"
#include "editor/tools/popups/stylepopups.h"
#include "platform/base/exception.h"
#include "platform/midi/midiports.h"
#include "playback/dialogs/choosetembr.h"
#include "playback/dialogs/dialogservices.h"
#include "playback/transport/playbackmodule.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QShowEvent>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <map>

namespace qv {

namespace {

// The position in this row is the button's number: FillControls checks CBNotes at the index
// IndexOf finds, and BBOkClick reads the value back by the group's checked id. The order of
// values, buttons and ids must therefore stay the same, here and in the metronome row below.
constexpr int QuantizeValues[7] = {512, 256, 128, 64, 32, 16, 8};
constexpr int MetrDurationValues[5] = {128, 64, 32, 16, 8};
constexpr const char* Section = "FSettingsModule";

// The index of a value in a button row; -1 when no button holds it.
template <size_t N> int IndexOf(const int (&values)[N], int value) {
    // For example, 64 in QuantizeValues is found at position 3, while 100 is not in the row and
    // gives -1. Callers that index an array with the result must rule out -1 first or pass a value
    // known to be in the row.
    const auto* found = std::find(std::begin(values), std::end(values), value);
    return found == std::end(values) ? -1 : int(found - std::begin(values));
}

// A text that is a whole number within [min, max]; `fallback` otherwise.
int NumberOr(const QString& text, int min, int max, int fallback) {
    bool ok = false;
    // toInt clears ok for empty text and for anything that is not a whole number. With limits 0 to
    // 127 and fallback 33, " 90 " gives 90, while "200" and "" give 33.
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= min && value <= max ? value : fallback;
}

// findData gives -1 for an unknown value, and index -1 clears the selection, including the one a
// combo box makes by itself when its first entry is added. BBOkClick relies on this: a list
// without a selection means that the held note is kept.
void SelectByData(QComboBox* list, int data) { list->setCurrentIndex(list->findData(data)); }

} // namespace

TFSettingsModule::TFSettingsModule(TFProgramModule& main, QWidget* parent)
    : QDialog(parent ? parent : &main), FMain(main) {
    setObjectName("FSettingsModule");
    setWindowTitle("Settings");
    setModal(true);
    // The controls must exist before anything below, since the connections, the skin, the filling
    // and the page selection all use them.
    CreatePages();
    // The texts of the interface language.
    CreateFormLanguage(this, "FSettingsModule")->Loaded();
    TMetronome = new QTimer(this);
    // The interval is only the polling rate. TMetronomeTimer compares Clock with the beat period
    // itself, so a new tempo takes effect without restarting the timer.
    TMetronome->setInterval(1);
    Clock = [this] { return FMain.TickCount(); };
    ChooseTembr = [this](int program) {
        TFChooseTembr chooser(false, this);
        chooser.SetProgram(program);
        // A cancelled chooser gives -1, which cannot be mistaken for program 0; SBTembrClick
        // leaves its field alone for a negative answer.
        return chooser.exec() == QDialog::Accepted ? chooser.Program() : -1;
    };
    ChoosePicture = [this](const std::string& start) {
        return QFileDialog::getOpenFileName(this, QString(), QString::fromStdString(start),
                                            "Pictures (*.png *.jpg *.jpeg *.bmp *.gif)")
            .toStdString();
    };
    ChooseDuration = OpenDurationChooser;
    StartProgram = [](const std::string& program) { QProcess::startDetached(QString::fromStdString(program), {}); };

    connect(BBOk, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(BBCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(BBHelp, &QPushButton::clicked, this, [this] { BBHelpClick(); });
    connect(BBDefault, &QPushButton::clicked, this, [this] { BBDefaultClick(); });
    PCSettings->OnPageChange = [this](TECPageControl&) { PCSettingsPageChange(); };
    connect(BBTest, &QPushButton::clicked, this, [this] { Guarded([this] { BBTestClick(); }); });
    connect(BBStop, &QPushButton::clicked, this, [this] { BBStopClick(); });
    connect(BBVolume, &QPushButton::clicked, this, [this] { BBVolumeClick(); });
    // activated comes only from the user's own choice, so filling the list in FillDevices does not
    // run CBOutputChange and switch the device.
    connect(CBOutput, &QComboBox::activated, this, [this](int index) { CBOutputChange(index); });
    connect(BBTestMetronome, &QPushButton::clicked, this, [this] { Guarded([this] { BBTestMetronomeClick(); }); });
    connect(BBStopMetronome, &QPushButton::clicked, this, [this] { BBStopMetronomeClick(); });
    connect(ETempo, &QSpinBox::valueChanged, this, [this] { UDTempoClick(); });
    connect(TMetronome, &QTimer::timeout, this, [this] { TMetronomeTimer(); });
    connect(SBFirstTembr, &QToolButton::clicked, this, [this] { SBTembrClick(true); });
    connect(SBOtherTembr, &QToolButton::clicked, this, [this] { SBTembrClick(false); });
    connect(CBColorPlayback, &QToolButton::clicked, this, [this] { CBColorPlaybackClick(); });
    connect(CBPlayDuration, &QToolButton::clicked, this, [this] { CBPlayDurationClick(); });
    connect(SBLoadImage, &QToolButton::clicked, this, [this] { Guarded([this] { SBLoadImageClick(); }); });
    connect(SBClearImage, &QToolButton::clicked, this, [this] { SBClearImageClick(); });
    connect(SBNVariant1, &QToolButton::clicked, this, [this] {
        for (int i = 0; i < 12; ++i) EN[i]->setText(QString::fromStdString(PitchNameVariant(1)[i]));
    });
    connect(SBNVariant2, &QToolButton::clicked, this, [this] {
        for (int i = 0; i < 12; ++i) EN[i]->setText(QString::fromStdString(PitchNameVariant(2)[i]));
    });
    const auto keyVariant = [this](int variant) {
        for (int i = 0; i < 30; ++i) ET[i]->setText(QString::fromStdString(KeyNameVariant(variant)[i]));
        // setText signals only when the text really changes, so a press on the variant already
        // shown would reach none of the textChanged handlers. The flag and the buttons are
        // therefore set here as well.
        FKeyNamesChanged = true;
        UpdateKeyVariantButtons();
    };
    connect(SBTVariant1, &QToolButton::clicked, this, [keyVariant] { keyVariant(1); });
    connect(SBTVariant2, &QToolButton::clicked, this, [keyVariant] { keyVariant(2); });
    for (QLineEdit* field : EN)
        connect(field, &QLineEdit::textChanged, this, [this] { UpdatePitchVariantButtons(); });
    for (QLineEdit* field : ET)
        connect(field, &QLineEdit::textChanged, this, [this] {
            UpdateKeyVariantButtons();
            FKeyNamesChanged = true;
        });
    for (QCheckBox* box : {CBSaveBackUp, CBCountBackUp, CBAutosave, CBTwoHands, CBDefaultVelocity, CBNews,
                           CBAuthentication, CBIsPlayDuration})
        connect(box, &QCheckBox::toggled, this, [this] { UpdateDependentControls(); });
    for (QComboBox* list : {CBFirstChannel, CBOtherChannel})
        connect(list, &QComboBox::currentIndexChanged, this, [this] { UpdateDependentControls(); });

    // The connections above are already live, so each box set by FillControls would run
    // UpdateDependentControls on half-filled pages. The flag makes those calls return at once, and
    // a single call after the filling sets the final state.
    FFilling = true;
    ApplyFormSkin(this, 0);
    PlaceFromStore();
    FillControls();
    FFilling = false;
    UpdateDependentControls();
    const int stored = FMain.Store().ReadRegInteger(Section, "PageIndex", 0);
    SetActivePage(stored);
}

// Also covers a dialog destroyed without passing through done. Stopping and silencing a second
// time does nothing, because SilenceBeat forgets the note it has ended. The device test goes while
// the dialog is still whole, since its OnStopped captures this.
TFSettingsModule::~TFSettingsModule() {
    try {
        FMain.Store().WriteRegString(Section, "Bounds", WindowBounds(*this));
        FMain.Store().WriteRegInteger(Section, "PageIndex", ActivePage());
    } catch (...) {
        // A settings file that cannot be written keeps its old placement.
    }
    TMetronome->stop();
    SilenceBeat();
    FDeviceTest.reset();
}

// Turns an exception into a message under the window's title instead of letting it travel through
// Qt's signal delivery. Whatever the handler did before the throw stays done: if BBOkClick fails
// halfway, the settings already set are kept and done still closes the dialog.
void TFSettingsModule::Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowMessageBlock(windowTitle().toStdString(), error.what(), 0, nullptr, nullptr, mbOk);
    }
}

// --- pages --------------------------------------------------------------------------------------

TQVSettingsPage TFSettingsModule::ActivePage() const {
    const int page = PCSettings->IndexOfPage(PCSettings->ActivePage());
    return TQVSettingsPage(page >= 0 ? page : spGeneral);
}

bool TFSettingsModule::PageShown(int page) const {
    // The range is tested before GetPage is called, against both the enumeration and the pages the
    // control really has, so any stored number may be passed in.
    return page >= 0 && page < spPageCount && page < PCSettings->GetPageCount() && PCSettings->GetPage(page)->Visible();
}

void TFSettingsModule::SetActivePage(int page) {
    // A stored page that is hidden or out of range shows "General".
    PCSettings->SetActivePage(PCSettings->GetPage(PageShown(page) ? page : spGeneral));
    // Called directly so that the Default button suits the page whether or not the page control
    // reports a change that the program made itself.
    PCSettingsPageChange();
}

void TFSettingsModule::PCSettingsPageChange() {
    const int page = ActivePage();
    BBDefault->setEnabled(page == spGeneral || page == spRecord || page == spMusic || page == spSound);
}

// --- opening --------------------------------------------------------------------------------------

void TFSettingsModule::PlaceFromStore() {
    // The page control places its sheets itself: it is given the room of the
    // largest page, so that the dialog opens at its content's size.
    QSize content;
    // expandedTo takes the larger width and the larger height separately: pages of 300 x 200 and
    // 250 x 400 give 300 x 400.
    for (int i = 0; i < PCSettings->GetPageCount(); ++i)
        content = content.expandedTo(PCSettings->GetPage(i)->sizeHint());
    // Room for the tab strip beside the content. With a strip of 24 and a margin of 3 this is 24 +
    // 6 + 4 = 34, added to the width when the tabs stand left or right and to the height
    // otherwise; the other direction gets 4.
    const int strip = PCSettings->GetStripThickness() + 2 * PCSettings->GetBindingMargin() + 4;
    const bool across = PCSettings->PageSetting().Orientation() == TECPageOrientation::poLeft ||
                        PCSettings->PageSetting().Orientation() == TECPageOrientation::poRight;
    PCSettings->setMinimumSize(content + (across ? QSize(strip, 4) : QSize(4, strip)));
    // Comes before the stored bounds are restored, so that it cannot overwrite what RestoreBounds
    // sets.
    adjustSize();
    // Where the user last put it; without a stored place the dialog opens
    // where tool windows open (when it shows).
    const std::string bounds = FMain.Store().ReadRegString(Section, "Bounds", "");
    if (!bounds.empty()) RestoreBounds(*this, bounds, false, true);
}

// The counterpart of BBOkClick: OK stores what the controls hold, so a setting written there but
// not filled here would be replaced by the control's initial state on the first OK.
void TFSettingsModule::FillControls() {
    const TQVSettingsValues& v = FMain.Settings().Values();
    // General
    CBSaveBackUp->setChecked(v.SaveBackUp);
    CBCountBackUp->setChecked(v.LimitBackUp);
    ECountBackUp->setValue(v.CountBackUp);
    CBAutosave->setChecked(v.AutoSave);
    CBIntervalAutosave->setCurrentIndex(std::clamp(v.IntervalAutosave, 0, CBIntervalAutosave->count() - 1));
    const std::pair<QCheckBox*, bool> boxes[] = {
        {CBPlayMouse, v.PlayMouse}, {CBPlayDrag, v.PlayDrag}, {CBPlayPiano, v.PlayPiano},
        {CBPlayGuitar, v.PlayGuitar}, {CBPlayMIDI, v.PlayMIDI}, {CBShowNoteHint, v.ShowNoteHint},
        {CBShowPianoNote, v.ShowPianoNote}, {CBShowPlayback, v.ShowPlayback}, {CBCursorBlink, v.CursorBlink},
        {CBSpecialShow, v.SpecialShow}, {CBHideShow, v.HideShow}, {CBAutoEffect, v.AutoEffect},
        {CBAutovelocity, v.AutoVelocity}, {CBAutoMeasure, v.AutoMeasure}, {CBAutoStem, v.AutoStem},
        {CBAutoTreole, v.AutoTreole}, {CBAutoPage, v.AutoPage}, {CBNews, v.News}, {CBDisplayNews, v.DisplayNews},
        {CBCoordinationStyle, v.UseCoordinationStyle}, {CBFontStyle, v.UseFontStyle},
        {CBMusicStyle, v.UseMusicStyle}, {CBInvertText, v.InvertText}, {CBNoteDuration, v.NoteDuration},
        {CBReopen, v.IsReopen}, {CBRealTime, v.RecordRealTime}, {CBTrim, v.RecordTrim},
        {CBRecordSmoothing, v.RecordSmoothing}, {CBTwoHands, v.TwoHands}, {CBRecordMetronome, v.RecordMetronome},
        {CBPlayMetronome, v.PlayMetronome}, {CBMetronomeSize, v.MetronomeSize}, {CBConductor, v.Conductor},
        {CBFrameNumber, v.FrameNumber}, {CBTabulatureRests, v.TabulatureRests},
        {CBAuthentication, v.Authentication}};
    for (auto [box, value] : boxes) box->setChecked(value);
    FPlayColor = uint32_t(v.ColorPlayback);
    CBIsPlayDuration->setChecked(v.PlayDuration != 0);
    // A stored duration of 0 means that the option is off. The working field then still gets 64,
    // shown as 1/8, so that checking the box has a usable length at once; BBOkClick stores 0 again
    // while the box is unchecked.
    FPlayDuration = uint16_t(v.PlayDuration != 0 ? v.PlayDuration : 64);
    UpdatePlayDurationButton();
    CBCursorStyle->setCurrentIndex(std::clamp(v.CursorStyle, 0, 2));
    (v.AutoFillMeasure == 0 ? RBFillNo : v.AutoFillMeasure == 2 ? RBFillAll : RBFillFirst)->setChecked(true);
    // Design
    (v.OwnInterface ? RBQuavertoneStyle : RBWindowsStyle)->setChecked(true);
    FPictureFile = v.PictureFile;
    // The preview comes from the picture bytes the settings hold, not from reading the file again.
    // FPicture and FPictureFile are the dialog's working copies, so loading or clearing a picture
    // changes nothing outside until OK.
    const std::vector<uint8_t>& picture = FMain.Settings().BackgroundPicture();
    FPicture = picture.empty() ? QImage()
                               : QImage::fromData(QByteArray(reinterpret_cast<const char*>(picture.data()),
                                                             qsizetype(picture.size())));
    ShowPicture();
    // Record/Play. A held value no button stands for presses none: it is
    // handed back unchanged unless the user presses one.
    if (const int q = IndexOf(QuantizeValues, v.RecordQuantize); q >= 0) CBNotes[q]->setChecked(true);
    if (const int d = IndexOf(MetrDurationValues, v.MetrDuration); d >= 0) CBDurs[d]->setChecked(true);
    CBDefaultVelocity->setChecked(v.DefaultVelocity >= 0);
    // A negative value means no default velocity. The field is then filled with 64 as a starting
    // point and stays hidden until the box is checked; OK writes -1 while it is unchecked.
    EDefaultVelocity->setValue(v.DefaultVelocity >= 0 ? v.DefaultVelocity : 64);
    // Splits a note number into a pitch and an octave list index: 60 gives pitch 60 % 12 = 0 and
    // octave 60 / 12 - 1 = 4, and BBOkClick joins them again as 0 + 12 * 4 + 12 = 60. The limits
    // 12 and 119 keep the octave index within 0 to 8.
    const int split = std::clamp(v.RecordSplitPoint, 12, 119);
    for (const std::string& name : PitchNames()) CBSplitPointNote->addItem(QString::fromStdString(name));
    CBSplitPointNote->setCurrentIndex(split % 12);
    CBSplitPointOctave->setCurrentIndex(split / 12 - 1);
    CBFirstChannel->setCurrentIndex(std::clamp(v.FirstChannel, 0, 15));
    CBOtherChannel->setCurrentIndex(std::clamp(v.OtherChannel, 0, 15));
    EFirstTembr->setText(QString::number(v.FirstTembr));
    EOtherTembr->setText(QString::number(v.OtherTembr));
    EVelFirst->setValue(v.FirstVelocity);
    EVelOther->setValue(v.OtherVelocity);
    FillDrumNotes();
    // Music
    for (int i = 0; i < 12; ++i) EN[i]->setText(QString::fromStdString(PitchNames()[i]));
    const TQVKeyNameFields keys = KeyNameFields();
    for (int i = 0; i < 30; ++i) ET[i]->setText(QString::fromStdString(keys[i]));
    EFlazholetName->setText(QString::fromStdString(v.FlazholetName));
    (v.FrameOrientation == 1 ? RBFrameHorizontal : RBFrameVertical)->setChecked(true);
    (v.TabulatureStyle == 1 ? RBTabStandard : RBTabSpecial)->setChecked(true);
    (v.StemStyle == 1 ? RBStemSpecial : RBStemStandard)->setChecked(true);
    // The dialog's own filling counts as a change: every OK stores the key names.
    FKeyNamesChanged = true;
    UpdatePitchVariantButtons();
    UpdateKeyVariantButtons();
    // Mail; the password is not shown: OK hands the held one back.
    EAddress->setText(QString::fromStdString(v.Address));
    EMailName->setText(QString::fromStdString(v.MailName));
    ESMTPserver->setText(QString::fromStdString(v.SMTPServer));
    ESMTPPort->setText(QString::number(v.Port));
    EUserId->setText(QString::fromStdString(v.UserId));
    // Devices and the hidden groups
    EUpdatePeriod->setValue(v.BassUpdatePeriod);
    EBuffer->setValue(v.BassBuffer);
    // Field i belongs to row i of SoundEffectRows: the row's Field is a pointer to the member read
    // here, and its Set is the setter BBOkClick calls. Both lists must keep the same order, and
    // there must be a row for each field.
    for (size_t i = 0; i < SoundEffects.size(); ++i) SoundEffects[i]->setValue(v.*(SoundEffectRows()[i].Field));
    FillDevices();
    FillStyles();
    const std::string testFile = TestFilePath(FMain.ProgramFolder(), v.TestFile);
    std::error_code error;
    // The error_code form gives false instead of throwing when the path cannot be examined, so an
    // unreadable place merely hides the test button.
    BBTest->setVisible(!testFile.empty() && std::filesystem::is_regular_file(testFile, error));
    // findExecutable gives an empty text when the program is not on the search path; the volume
    // button is then hidden.
    FVolumeProgram = QStandardPaths::findExecutable("pavucontrol").toStdString();
    BBVolume->setVisible(!FVolumeProgram.empty());
}

void TFSettingsModule::FillDevices() {
    // The main form must have its playback module before the dialog is made: it is dereferenced
    // here while opening, and again on OK and by the metronome test.
    TQVPlaybackModule& playback = *FMain.PlaybackModule();
    FillDeviceLists(playback, *CBInput, *CBOutput);
    // Noted before the user can touch the list, because CBOutputChange and BBTestClick write the
    // setting straight away and done needs the earlier device when the dialog is left without OK.
    FDeviceAtOpen = playback.OutputDevice();
    const TQVSettingsValues& v = FMain.Settings().Values();
    // The hidden audio lists keep the held indexes only.
    for (auto [list, value] : {std::pair{CBSoundOutput, v.SoundOutput}, std::pair{CBAsio, v.ASIODriver}}) {
        list->addItem(QString::number(value));
        list->setCurrentIndex(0);
        list->setItemData(0, value);
    }
}

// Reads the drum names from the ini file's Drums section into both note lists, with the pitch as
// each entry's data. If the file cannot be opened the lists stay empty, nothing is selected, and
// OK keeps the held notes.
void TFSettingsModule::FillDrumNotes() {
    const TQVSettingsValues& v = FMain.Settings().Values();
    QFile file(QString::fromStdString(FMain.ProgramFolder() + "DrumMap.ini"));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&file);
        bool drums = false;
        std::map<int, QString> names;
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (line.startsWith('[')) {
                // Each section header switches the flag on or off, so Pitch lines of other
                // sections are passed over.
                drums = line.compare("[Drums]", Qt::CaseInsensitive) == 0;
                continue;
            }
            if (!drums || !line.startsWith("Pitch", Qt::CaseInsensitive)) continue;
            const int equal = line.indexOf('=');
            if (equal < 0) continue;
            bool ok = false;
            // Takes the digits between "Pitch" and the equal sign. In "Pitch36=Kick,1" the sign is
            // at 7, so mid(5, 2) gives 36, and the name is the text before the comma, "Kick".
            const int pitch = line.mid(5, equal - 5).toInt(&ok);
            const QString value = line.mid(equal + 1).trimmed();
            if (!ok || pitch < 26 || pitch > 87 || value.isEmpty()) continue;
            const int comma = value.indexOf(',');
            // A pitch that appears twice keeps its last line. A value without a comma still makes
            // an entry, with an empty name.
            names[pitch] = comma < 0 ? QString() : value.left(comma);
        }
        // The map is ordered by pitch, so the lists rise by pitch whatever the order of lines in
        // the file.
        for (const auto& [pitch, name] : names)
            for (QComboBox* list : {CBFirstNote, CBOtherNote}) list->addItem(name, pitch);
    }
    SelectByData(CBFirstNote, v.FirstNote);
    SelectByData(CBOtherNote, v.OtherNote);
}

void TFSettingsModule::FillStyles() {
    const QDir templates(QString::fromStdString(FMain.ProgramTemplates()));
    // Drops the folder and the last extension, so "styles/Jazz.stl" is compared as "Jazz" with the
    // names in the list, ignoring case.
    const QString current = QFileInfo(QString::fromStdString(FMain.Settings().Values().Style)).completeBaseName();
    for (const QFileInfo& info : templates.entryInfoList({"*.stl"}, QDir::Files, QDir::Name)) {
        CBEnterStyle->addItem(info.completeBaseName());
        if (info.completeBaseName().compare(current, Qt::CaseInsensitive) == 0)
            CBEnterStyle->setCurrentIndex(CBEnterStyle->count() - 1);
    }
}

void TFSettingsModule::UpdateDependentControls() {
    if (FFilling) return;
    for (QWidget* w : std::initializer_list<QWidget*>{CBCountBackUp, ECountBackUp})
        w->setVisible(CBSaveBackUp->isChecked());
    ECountBackUp->setEnabled(CBCountBackUp->isChecked());
    LIntervalAutosave->setVisible(CBAutosave->isChecked());
    CBIntervalAutosave->setVisible(CBAutosave->isChecked());
    CBSplitPointNote->setEnabled(CBTwoHands->isChecked());
    CBSplitPointOctave->setEnabled(CBTwoHands->isChecked());
    EDefaultVelocity->setVisible(CBDefaultVelocity->isChecked());
    CBDisplayNews->setEnabled(CBNews->isChecked());
    EUserId->setEnabled(CBAuthentication->isChecked());
    EPassword->setEnabled(CBAuthentication->isChecked());
    CBPlayDuration->setEnabled(CBIsPlayDuration->isChecked());
    // The drum channel (index 9) picks a drum note; the others a timbre.
    for (auto [channel, note, label, field, button] :
         {std::tuple{CBFirstChannel, CBFirstNote, LFirstTembr, EFirstTembr, SBFirstTembr},
          std::tuple{CBOtherChannel, CBOtherNote, LOtherTembr, EOtherTembr, SBOtherTembr}}) {
        // Index 9 is MIDI channel 10, which General MIDI reserves for percussion. Hiding a control
        // does not clear it: OK stores both the note and the timbre of each hand, whichever is
        // visible.
        const bool drums = channel->currentIndex() == 9;
        note->setVisible(drums);
        label->setVisible(!drums);
        field->setVisible(!drums);
        button->setVisible(!drums);
    }
}

// --- variants -------------------------------------------------------------------------------

TQVPitchNames TFSettingsModule::PitchFields() const {
    TQVPitchNames fields;
    for (int i = 0; i < 12; ++i) fields[i] = EN[i]->text().toStdString();
    return fields;
}

TQVKeyNameFields TFSettingsModule::KeyFields() const {
    TQVKeyNameFields fields;
    for (int i = 0; i < 30; ++i) fields[i] = ET[i]->text().toStdString();
    return fields;
}

void TFSettingsModule::UpdatePitchVariantButtons() {
    // Runs after every edit of a name. When the fields match neither variant, both buttons are
    // left up.
    const int variant = RecognisePitchNameVariant(PitchFields());
    SBNVariant1->setChecked(variant == 1);
    SBNVariant2->setChecked(variant == 2);
}

void TFSettingsModule::UpdateKeyVariantButtons() {
    const int variant = RecogniseKeyNameVariant(KeyFields());
    SBTVariant1->setChecked(variant == 1);
    SBTVariant2->setChecked(variant == 2);
}

// --- applying -----------------------------------------------------------------------------------

void TFSettingsModule::done(int result) {
    if (result == QDialog::Accepted) Guarded([this] { BBOkClick(); });
    // FormClose: a test or a change of the output list selected devices
    // while the dialog was open; without OK the one at opening comes back.
    TMetronome->stop();
    SilenceBeat();
    if (FDeviceTest) FDeviceTest->Stop();
    if (result != QDialog::Accepted) {
        // Both the stored setting and the device in use go back. A failure is swallowed here so
        // that the dialog still closes.
        try {
            FMain.Settings().SetOutputDevice(FDeviceAtOpen);
            FMain.SelectOutputDevice(FDeviceAtOpen);
        } catch (...) {
        }
    }
    if (FMain.UpdateHelperTopicsHook) FMain.UpdateHelperTopicsHook();
    // Comes last, since the base class hides the dialog and ends exec with this result.
    QDialog::done(result);
}

void TFSettingsModule::BBOkClick() {
    TQVProgramSettings& s = FMain.Settings();
    const TQVSettingsValues& v = s.Values();
    TQVPlaybackModule& playback = *FMain.PlaybackModule();
    // 1-3: interface style, output, preview length.
    s.SetOwnInterface(RBQuavertoneStyle->isChecked());
    // An empty list has index -1; the held device then stays as it is.
    if (CBOutput->currentIndex() >= 0) s.SetOutputDevice(CBOutput->currentIndex());
    s.SetPlayDuration(CBIsPlayDuration->isChecked() ? FPlayDuration : 0);
    // 4: the MIDI input, written directly.
    if (CBInput->count() > 0 && CBInput->currentIndex() >= 0) {
        // The device number is set before the store is written, so the chosen input holds for this
        // session even if the write fails. Catching the failure here lets the remaining steps run.
        try {
            playback.MidiInput().DeviceID = CBInput->currentIndex();
            FMain.Store().WriteRegInteger("Devices", "InputDevice", CBInput->currentIndex());
        } catch (...) {
        }
    }
    // 5: the hidden audio lists hand their held indexes back.
    if (CBSoundOutput->currentIndex() >= 0) s.SetSoundOutput(CBSoundOutput->currentData().toInt());
    if (CBAsio->currentIndex() >= 0) s.SetASIODriver(CBAsio->currentData().toInt());
    // 6: the playback panel's output list.
    if (FMain.FillOutputDevicesHook) FMain.FillOutputDevicesHook();
    // 7: Record/Play.
    const int quantize = GQuantize->checkedId();
    // checkedId is -1 while no button is pressed. That happens when the held value has no button,
    // and the value is then passed back as it was.
    s.SetRecordQuantize(quantize >= 0 ? QuantizeValues[quantize] : v.RecordQuantize);
    s.SetTwoHands(CBTwoHands->isChecked());
    s.SetRecordRealTime(CBRealTime->isChecked());
    s.SetRecordTrim(CBTrim->isChecked());
    s.SetRecordSmoothing(CBRecordSmoothing->isChecked());
    s.SetRecordMetronome(CBRecordMetronome->isChecked());
    s.SetMetronomeSize(CBMetronomeSize->isChecked());
    s.SetRecordSplitPoint(uint8_t(CBSplitPointNote->currentIndex() + 12 * CBSplitPointOctave->currentIndex() + 12));
    const int duration = GMetrDuration->checkedId();
    s.SetMetrDuration(uint8_t(duration >= 0 ? MetrDurationValues[duration] : v.MetrDuration));
    // A drum list without a selected entry keeps the held note.
    s.SetFirstNote(uint8_t(CBFirstNote->currentIndex() >= 0 ? CBFirstNote->currentData().toInt() : v.FirstNote));
    s.SetOtherNote(uint8_t(CBOtherNote->currentIndex() >= 0 ? CBOtherNote->currentData().toInt() : v.OtherNote));
    s.SetFirstVelocity(uint8_t(EVelFirst->value()));
    s.SetOtherVelocity(uint8_t(EVelOther->value()));
    // A timbre the chooser does not offer stores 33.
    s.SetFirstTembr(uint8_t(NumberOr(EFirstTembr->text(), 0, 127, 33)));
    s.SetOtherTembr(uint8_t(NumberOr(EOtherTembr->text(), 0, 127, 33)));
    s.SetFirstChannel(uint8_t(CBFirstChannel->currentIndex()));
    s.SetOtherChannel(uint8_t(CBOtherChannel->currentIndex()));
    s.SetConductor(CBConductor->isChecked());
    s.SetDefaultVelocity(CBDefaultVelocity->isChecked() ? EDefaultVelocity->value() : -1);
    s.SetPlayMetronome(CBPlayMetronome->isChecked());
    // 8: General.
    s.SetSaveBackUp(CBSaveBackUp->isChecked());
    s.SetLimitBackUp(CBCountBackUp->isChecked());
    s.SetCountBackUp(ECountBackUp->value());
    s.SetAutoSave(CBAutosave->isChecked());
    s.SetIntervalAutosave(CBIntervalAutosave->currentIndex());
    s.SetAutoEffect(CBAutoEffect->isChecked());
    s.SetAutoVelocity(CBAutovelocity->isChecked());
    s.SetAutoMeasure(CBAutoMeasure->isChecked());
    s.SetAutoStem(CBAutoStem->isChecked());
    s.SetAutoTreole(CBAutoTreole->isChecked());
    s.SetAutoPage(CBAutoPage->isChecked());
    s.SetAutoFillMeasure(RBFillNo->isChecked() ? 0 : RBFillAll->isChecked() ? 2 : 1);
    s.SetInvertText(CBInvertText->isChecked());
    s.SetNoteDurationOption(CBNoteDuration->isChecked());
    s.SetPlayMouse(CBPlayMouse->isChecked());
    s.SetPlayDrag(CBPlayDrag->isChecked());
    s.SetPlayPiano(CBPlayPiano->isChecked());
    s.SetPlayGuitar(CBPlayGuitar->isChecked());
    s.SetPlayMIDI(CBPlayMIDI->isChecked());
    s.SetShowNoteHint(CBShowNoteHint->isChecked());
    s.SetShowPianoNote(CBShowPianoNote->isChecked());
    s.SetShowPlayback(CBShowPlayback->isChecked());
    s.SetColorPlayback(FPlayColor);
    s.SetCursorBlink(CBCursorBlink->isChecked());
    s.SetCursorStyle(uint8_t(CBCursorStyle->currentIndex()));
    s.SetSpecialShow(CBSpecialShow->isChecked());
    s.SetHideShow(CBHideShow->isChecked());
    s.SetNews(CBNews->isChecked());
    s.SetDisplayNews(CBDisplayNews->isChecked());
    // 9: sound fonts (kept and stored).
    s.SetBassUpdatePeriod(EUpdatePeriod->value());
    s.SetBassBuffer(EBuffer->value());
    // 10: Design.
    s.SetIsReopen(CBReopen->isChecked());
    // 11: Mail; a port outside 1..65535 stores 25; the password goes back
    // as held.
    s.SetSMTPServer(ESMTPserver->text().toStdString());
    s.SetMailPort(NumberOr(ESMTPPort->text(), 1, 65535, 25));
    s.SetMailAuthentication(CBAuthentication->isChecked());
    s.SetMailUserId(EUserId->text().toStdString());
    s.SetMailPassword(v.Password);
    s.SetMailAddress(EAddress->text().toStdString());
    s.SetMailName(EMailName->text().toStdString());
    // 12-13: pitch names with the music options; the key names.
    TQVMusicOptions options;
    options.FlazholetName = EFlazholetName->text().toStdString();
    options.StemStyle = RBStemSpecial->isChecked() ? 1 : 0;
    options.FrameOrientation = RBFrameHorizontal->isChecked() ? 1 : 0;
    options.FrameNumber = CBFrameNumber->isChecked();
    options.TabulatureStyle = RBTabStandard->isChecked() ? 1 : 0;
    options.TabulatureRests = CBTabulatureRests->isChecked();
    s.ApplyDialogPitchNames(PitchFields(), options);
    if (FKeyNamesChanged) s.StoreKeyNames(KeyFields());
    // 14: the hidden Sound Effects page.
    for (size_t i = 0; i < SoundEffects.size(); ++i)
        (s.*(SoundEffectRows()[i].Set))(SoundEffects[i]->value());
    // 15: Entering.
    s.SetUseCoordinationStyle(CBCoordinationStyle->isChecked());
    s.SetUseFontStyle(CBFontStyle->isChecked());
    s.SetUseMusicStyle(CBMusicStyle->isChecked());
    // 16: the background picture (a cleared one clears the file name too).
    s.SetPictureFile(FPictureFile);
    s.ApplyBackgroundPicture();
    // Must follow all the setters: the main form copies the options for playback in this call, and
    // a value set later would be missing from that copy.
    FMain.SettingsApplied();
}

// --- default ------------------------------------------------------------------------------------

void TFSettingsModule::BBDefaultClick() {
    // Changes only the controls of the page in view. Nothing is stored until OK, so Cancel also
    // drops the defaults.
    switch (ActivePage()) {
    case spGeneral:
        for (QCheckBox* box : {CBSaveBackUp, CBCountBackUp, CBPlayMouse, CBPlayDrag, CBPlayPiano, CBPlayGuitar,
                               CBPlayMIDI, CBShowNoteHint, CBShowPianoNote, CBAutoMeasure, CBAutoPage, CBAutoEffect,
                               CBAutovelocity, CBAutoStem, CBNews})
            box->setChecked(true);
        ECountBackUp->setValue(1);
        CBAutosave->setChecked(false);
        CBIntervalAutosave->setCurrentIndex(0);
        CBDisplayNews->setChecked(false);
        UpdateDependentControls();
        break;
    case spRecord:
        // 32 is at position 4 of its row, and 64 below is at position 1 of the metronome row. Both
        // values must stay in their tables, because IndexOf would otherwise give -1 as an array
        // index.
        CBNotes[IndexOf(QuantizeValues, 32)]->setChecked(true);
        for (QCheckBox* box : {CBRealTime, CBTrim, CBRecordMetronome, CBPlayMetronome}) box->setChecked(false);
        CBDurs[IndexOf(MetrDurationValues, 64)]->setChecked(true);
        EVelFirst->setValue(127);
        EVelOther->setValue(100);
        break;
    case spMusic:
        EFlazholetName->setText("Fl.");
        RBFrameVertical->setChecked(true);
        // click runs the connected handler just as a press by the user does, so the name fields
        // are filled by the same code.
        SBNVariant1->click();
        SBTVariant1->click();
        break;
    default:
        break;
    }
}

void TFSettingsModule::BBHelpClick() {
    if (FMain.ShowHelpTopicHook) FMain.ShowHelpTopicHook("ProgSettings");
}

void TFSettingsModule::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        BBHelpClick();
        return;
    }
    QDialog::keyPressEvent(event); // Esc rejects
}

void TFSettingsModule::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for instance when a minimised window
    // returns. Placing the window again then would undo where the user has moved it.
    if (event->spontaneous()) return;
    // Has to precede the reading of the frame below, so that the help bubble avoids the dialog's
    // final place.
    PlaceToolWindow(*this);
    // The help bubble tells about the dialog, stepping out of its way.
    const QRect frame = frameGeometry();
    ShowHelperTopics({"Settings"}, true, frame.left(), frame.top(), frame.width(), frame.height());
}

// --- device test and volume -----------------------------------------------------------------------

void TFSettingsModule::BBTestClick() {
    FMain.Settings().SetOutputDevice(CBOutput->currentIndex());
    BBStop->show();
    BBTest->hide();
    // The test object is made on first use and kept for later tests. OnStopped brings the buttons
    // back when the sound ends without the Stop button.
    if (!FDeviceTest) {
        FDeviceTest = std::make_unique<TQVDeviceTest>(*FMain.PlaybackModule());
        FDeviceTest->OnStopped = [this] { TestStopped(); };
    }
    try {
        FDeviceTest->Start(TestFilePath(FMain.ProgramFolder(), FMain.Settings().Values().TestFile));
    } catch (...) {
        // The buttons were swapped before Start, so a failed start swaps them back and then passes
        // the error on to Guarded, which shows it.
        TestStopped();
        throw;
    }
}

void TFSettingsModule::TestStopped() {
    BBTest->show();
    BBStop->hide();
}

void TFSettingsModule::BBStopClick() {
    BBTest->show();
    BBStop->hide();
    if (FDeviceTest) FDeviceTest->Stop();
}

void TFSettingsModule::CBOutputChange(int index) {
    // Ends a running test before the setting moves to another device. Without a test object this
    // only resets the buttons.
    BBStopClick();
    try {
        FMain.Settings().SetOutputDevice(index);
    } catch (...) {
        // The list keeps the user's choice.
    }
}

void TFSettingsModule::BBVolumeClick() {
    if (!FVolumeProgram.empty() && StartProgram) StartProgram(FVolumeProgram);
}

// --- metronome test -----------------------------------------------------------------------------

void TFSettingsModule::BBTestMetronomeClick() {
    // Beats that cannot sound: the test says why and does not start.
    std::string failure;
    if (!FMain.PlaybackModule()->OpenOutput(failure)) throw EQVError(failure);
    // Counting from now makes the first beat sound one full period after the start, and FBeat 0
    // makes it the accented one.
    FLastBeat = Clock();
    FBeat = 0;
    UDTempoClick();
    TMetronome->start();
    BBTestMetronome->hide();
    BBStopMetronome->show();
}

// Gives the milliseconds per beat in whole numbers: a tempo of 120 gives 7680000 / 120 = 64000,
// and 64000 / 128 = 500. It also runs on each change of the field, so a running test follows the
// new tempo from the next tick.
void TFSettingsModule::UDTempoClick() {
    // The field keeps 1..512: 60 gives 1000 ms.
    FBeatPeriod = 7680000 / std::clamp(ETempo->value(), 1, 512) / 128;
}

void TFSettingsModule::TMetronomeTimer() {
    const uint32_t now = Clock();
    // Unsigned subtraction stays right when the 32-bit clock wraps: from 0xFFFFFF00 to 0x00000100
    // it gives 512. The result is widened afterwards for the signed comparison. With a period of
    // 500 a beat is due at 501, not at 500.
    if (int64_t(uint32_t(now - FLastBeat)) <= FBeatPeriod) return;
    // Counts on from the actual time rather than from the planned one, so a long stall gives one
    // late beat and not a burst of missed ones.
    FLastBeat = now;
    const bool first = FBeat == 0;
    const int channel = (first ? CBFirstChannel : CBOtherChannel)->currentIndex() & 15;
    QComboBox* notes = first ? CBFirstNote : CBOtherNote;
    // Taken from the note list even when it is hidden; with nothing selected, the held setting is
    // used.
    const int key = notes->currentIndex() >= 0 ? notes->currentData().toInt()
                                                : (first ? FMain.Settings().Values().FirstNote
                                                         : FMain.Settings().Values().OtherNote);
    const int velocity = (first ? EVelFirst : EVelOther)->value();
    // Each beat's note ends before the next: notes do not hang on channel 10.
    SilenceBeat();
    // 0x90 is the MIDI note-on status with the channel in its low four bits, so channel index 9
    // gives 0x99.
    FMain.PlaybackModule()->PlayShort(uint8_t(0x90 | channel), uint8_t(key), uint8_t(velocity), -1, 0);
    // The channel and key are remembered because the user may change the lists before the next
    // beat; the note-off has to match the note that was really started.
    FSoundingChannel = channel;
    FSoundingKey = key;
    FBeat = (FBeat + 1) % 4;
}

void TFSettingsModule::SilenceBeat() {
    // -1 means that no note is sounding, which lets the closing paths and the timer call this
    // freely.
    if (FSoundingChannel < 0) return;
    FMain.PlaybackModule()->PlayShort(uint8_t(0x80 | FSoundingChannel), uint8_t(FSoundingKey), 0, -1, 0);
    FSoundingChannel = -1;
}

void TFSettingsModule::BBStopMetronomeClick() {
    // Must be read before stop, after which the timer is never active. The note is ended before
    // the device closes so that its note-off can still be played.
    const bool running = TMetronome->isActive();
    TMetronome->stop();
    SilenceBeat();
    if (running) FMain.PlaybackModule()->ClosePlayDevice();
    BBTestMetronome->show();
    BBStopMetronome->hide();
}

// --- choosers -----------------------------------------------------------------------------------

void TFSettingsModule::SBTembrClick(bool first) {
    QLineEdit* field = first ? EFirstTembr : EOtherTembr;
    // A field that holds no number from 0 to 127 opens the chooser at 33, the same fallback that
    // OK stores.
    const int chosen = ChooseTembr(NumberOr(field->text(), 0, 127, 33));
    if (chosen >= 0) field->setText(QString::number(chosen));
}

void TFSettingsModule::CBColorPlaybackClick() {
    if (ChooseColor) {
        // The chooser works on a copy, so a refused choice leaves the playback colour untouched.
        uint32_t color = FPlayColor;
        if (ChooseColor(color)) FPlayColor = color;
        UpdatePlayDurationButton();
        return;
    }
    // The colour popup under the button; its pick is the new colour.
    auto* popup = new TFColors;
    popup->SetColor(FPlayColor);
    // The pick arrives later, through the popup, when the dialog may already be gone; the guarded
    // pointer turns such a late call into nothing.
    popup->OnSelect = [self = QPointer<TFSettingsModule>(this)](QWidget*, int color) {
        if (!self) return;
        self->FPlayColor = static_cast<uint32_t>(color);
        self->UpdatePlayDurationButton();
    };
    popup->ShowUnder(CBColorPlayback);
}

void TFSettingsModule::CBPlayDurationClick() {
    if (ChooseDuration) {
        QPointer<TFSettingsModule> self(this);
        ChooseDuration(CBPlayDuration, FPlayDuration, [self](int duration) {
            if (!self) return;
            self->FPlayDuration = uint16_t(duration);
            self->UpdatePlayDurationButton();
        });
        return;
    }
    // Without a chooser each press halves the length and starts over after the shortest: 64, 32,
    // 16, 8, then 512.
    FPlayDuration = FPlayDuration <= 8 ? 512 : uint16_t(FPlayDuration / 2);
    UpdatePlayDurationButton();
}

// Redraws the faces of both the duration and the colour button, which is why the colour handlers
// call it too. A duration outside the table shows "1".
void TFSettingsModule::UpdatePlayDurationButton() {
    static const std::pair<int, const char*> faces[] = {{512, "1"},  {256, "1/2"}, {128, "1/4"}, {64, "1/8"},
                                                        {32, "1/16"}, {16, "1/32"}, {8, "1/64"},  {4, "1/128"}};
    QString text = "1";
    for (auto [value, face] : faces)
        if (value == FPlayDuration) text = face;
    CBPlayDuration->setText(text);
    // The colour button's face: the playback colour inside a grey frame.
    QPixmap swatch(30, 14);
    swatch.fill(Qt::transparent);
    QPainter painter(&swatch);
    painter.setPen(Qt::gray);
    // The lowest byte is red and the third is blue: 0x0000FF paints pure red and 0xFF0000 pure
    // blue.
    painter.setBrush(QColor(FPlayColor & 0xFF, (FPlayColor >> 8) & 0xFF, (FPlayColor >> 16) & 0xFF));
    // A one-pixel outline reaches one pixel beyond the given size, so 29 x 13 fills the 30 x 14
    // picture exactly.
    painter.drawRect(0, 0, 29, 13);
    // The painter has to finish before the pixmap is used for the icon.
    painter.end();
    CBColorPlayback->setIcon(QIcon(swatch));
    CBColorPlayback->setIconSize(swatch.size());
}

// --- background picture ---------------------------------------------------------------------------

void TFSettingsModule::ShowPicture() { ShowPictureIn(*IImage, FPicture); }

void TFSettingsModule::SBLoadImageClick() {
    // If this throws, the preview is not redrawn and Guarded shows the message.
    LoadPictureFile(ChoosePicture(FPictureFile), FPictureFile, FPicture);
    ShowPicture();
}

void TFSettingsModule::SBClearImageClick() {
    // The file name goes with the picture, so it stays cleared after a restart.
    FPicture = QImage();
    FPictureFile.clear();
    ShowPicture();
}

// --- showing ------------------------------------------------------------------------------------

void ShowSettings(TFProgramModule& main, int page, bool stayOnTop) {
    // The dialog lives only for this call; its place and page are stored by the destructor on
    // return, however it was closed.
    TFSettingsModule dialog(main);
    // Set before the window is shown, because Qt hides a visible window when its flags change.
    if (stayOnTop) dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // A negative page keeps the one the constructor restored from the store.
    if (page >= 0) dialog.SetActivePage(page);
    // When the main form supplies this hook it replaces exec entirely, so it decides how the
    // dialog is run and closed.
    if (main.ExecSettingsDialog) main.ExecSettingsDialog(dialog);
    else dialog.exec();
}

} // namespace qv
