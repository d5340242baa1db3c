// The new-score wizard's form: its pages, the bottom row and the handlers
// of the controls. The builds, the settings and OK are in
// newcompositionbuild.cpp.
#include "editor/setup/newcomposition.h"

#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/settings/programsettings.h"
#include "controls/settings/settingsstore.h"
#include "editor/document/documenthost.h"
#include "editor/palettes/choosers.h"
#include "editor/setup/instrumentpicker.h"
#include "editor/setup/lengths.h"
#include "editor/setup/pagepicture.h"
#include "editor/setup/partstree.h"
#include "editor/setup/scorebuild.h"
#include "editor/shell/painters/painters.h"
#include "model/column.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/movement.h"
#include "model/page.h"
#include "model/score.h"
#include "model/scoresettings.h"
#include "platform/base/exception.h"
#include "platform/base/formattext.h"
#include "platform/graphics/canvas.h"
#include "playback/catalogs/transports.h"
#include "playback/dialogs/dialogservices.h"
#include "scorewindow/window.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// One key serves as the dialog's object name, its language section and its section in the settings
// store, where "Bounds" and "SLeft" are kept; the parts tree receives it too. A changed text would
// leave the stored values unread.
constexpr const char* Section = "FNewComposition";
// The handlers turn these texts back into numbers with toInt, so they must stay plain digits. Row
// 1, "4", is the default of both beat boxes. The pick-up box takes the first six rows, up to "64".
const char* const BeatValues[] = {"2", "4", "8", "16", "32", "64", "128"};
// The order is tied to TQVPaperSize: a row plus 1 is cast to the enum, so row 8, "A4", becomes
// value 9. Row 26, "Custom", is tested by number in PaperChosen. A name inserted in between would
// shift each size after it.
const char* const PaperNames[27] = {"Letter", "LetterSmall", "Tabloid", "Ledger", "Ligal", "Statement",
                                    "Executive", "A3", "A4", "A4Small", "A5", "B4", "B5", "Folio",
                                    "Quarto", "qr10X14", "qr11X17", "Note", "Env9", "Env10", "Env11",
                                    "Env12", "Env14", "CSheet", "DSheet", "ESheet", "Custom"};
// Staff heights in millimetres. ShowRastrum multiplies them by 10 to get tenths of a millimetre
// and then offers them in the page's unit.
const double Rastrums[] = {3.0, 4.0, 5.0, 5.5, 6.0, 7.0, 7.5, 8.0, 9.0, 10.0};

QLabel* Caption(QWidget* parent, const char* name, const char* text) {
    return Named(new QLabel(QString::fromUtf8(text), parent), name);
}
QCheckBox* Check(QWidget* parent, const char* name, const char* text) {
    return Named(new QCheckBox(QString::fromUtf8(text), parent), name);
}
// Qt clamps the value to the range, so a spin whose range starts at 1 stands at 1 until the caller
// sets something else. Callers set their value after this call, when the range is already in
// force.
QSpinBox* Spin(QWidget* parent, const char* name, int low, int high) {
    auto* spin = Named(new QSpinBox(parent), name);
    spin->setRange(low, high);
    return spin;
}
// A spin control beside a length edit: only its arrows are shown.
QSpinBox* LengthSpin(QWidget* parent, const char* name, int high) {
    auto* spin = Spin(parent, name, 0, high);
    spin->setFixedWidth(20);
    spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    return spin;
}
QLineEdit* LengthEditor(QWidget* parent, const char* name) {
    auto* edit = Named(new QLineEdit(parent), name);
    edit->setMaximumWidth(90);
    return edit;
}
// Declared ahead because LengthRow calls it before its definition. The default argument stands
// here alone, since C++ does not allow it to be repeated at the definition.
QHBoxLayout* Pair(QWidget* a, QWidget* b, QWidget* c = nullptr);
// A captioned row of a length edit and its spin control.
void LengthRow(QWidget* page, QGridLayout* grid, int& row, QLineEdit*& edit, QSpinBox*& spin, const char* editName,
               const char* spinName, const char* label, const char* caption, int high = 10000) {
    // The edit and the spin are handed back through references to the form's members, which
    // MakeLengthEdits later binds to the score. The row counter moves on only with the last use,
    // so the caption and the controls share one row.
    edit = LengthEditor(page, editName);
    spin = LengthSpin(page, spinName, high);
    grid->addWidget(Caption(page, label, caption), row, 0);
    grid->addLayout(Pair(edit, spin), row++, 1);
}
QHBoxLayout* Pair(QWidget* a, QWidget* b, QWidget* c) {
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    row->addWidget(a);
    row->addWidget(b);
    if (c) row->addWidget(c);
    // The stretch takes the spare width, which keeps the controls together at the left. The row
    // has no parent until the caller adds it to a layout.
    row->addStretch(1);
    return row;
}
} // namespace

// The steps depend on their order. The Make...Page calls create the controls, MakeLengthEdits
// binds them to the preview's page, the language and the skin are applied to the finished form,
// then size and splitter are restored. Connect comes next, and only after it is the form filled,
// by BuildDefault while a tutorial runs and by ReadSettings otherwise.
TFNewComposition::TFNewComposition(TQVDocumentHost& host, int mode, QWidget* parent)
    : QDialog(parent), FHost(host), FMode(mode), FPreview(std::make_unique<TQVScore>()) {
    setObjectName(Section);
    setWindowTitle("New composition");
    FLanguage = CreateFormLanguage(this, Section);
    FPreview->SuspendUndo(true);

    FWindow = Named(new TQVWindow(this), "QVSimple");
    FWindow->Style = TQVWindowStyle::wsSimple;
    FWindow->Rule().SetVisible(false);
    // The window gets a plain pointer; FPreview stays the owner. The destructor therefore has to
    // take the score away from the window again.
    FWindow->SetScore(FPreview.get());
    FWindow->SetZoom(25);

    Pages = Named(new QTabWidget(this), "PCPages");
    // The positions matter beyond this loop: the constructor hands the sheets to the Make...Page
    // calls by index, and UpdateHelpTopics chooses its topic by tab 2, 3 or 4.
    const char* pageNames[5] = {"TSTitle", "TSInstruments", "TSData", "TSLayout", "TSPage"};
    const char* pageCaptions[5] = {"Title", "Instruments", "Data", "Layout", "Page"};
    QWidget* sheets[5];
    for (int i = 0; i < 5; ++i) {
        sheets[i] = Named(new QWidget(Pages), pageNames[i]);
        Pages->addTab(sheets[i], pageCaptions[i]);
    }
    MakeTitlePage(sheets[0]);
    MakeInstrumentsPage(sheets[1]);
    MakeDataPage(sheets[2]);
    MakeLayoutPage(sheets[3]);
    MakePagePage(sheets[4]);

    Splitter = Named(new QSplitter(Qt::Horizontal, this), "Splitter");
    Splitter->addWidget(Pages);
    Splitter->addWidget(FWindow);
    // With factors 0 and 1 a wider dialog gives the extra room to the preview, while the pages
    // keep their width.
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    Splitter->setChildrenCollapsible(false);

    CBMetric = Named(new QComboBox(this), "CBMetric");
    CBMetric->addItems({"MM", "Inches", "Pixels"});
    BBHelp = Named(new QPushButton("Help", this), "BBHelp");
    BBDefault = Named(new QPushButton("Default", this), "BBDefault");
    BBSave = Named(new QPushButton("Save", this), "BBSave");
    BBOk = Named(new QPushButton("&Ok", this), "BBOk");
    BBCancel = Named(new QPushButton("Cancel", this), "BBCancel");
    BBPrev = Named(new QPushButton("Prev", this), "BBPrev");
    BBNext = Named(new QPushButton("Next", this), "BBNext");
    BBOk->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(CBMetric);
    bottom->addStretch(1);
    for (QPushButton* button : {BBHelp, BBDefault, BBSave, BBPrev, BBNext, BBOk, BBCancel}) bottom->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Splitter, 1);
    layout->addLayout(bottom);

    // Mode 1 is the lesson form: it has no title page but a time and "Mute", and the other modes
    // have it the other way round. The page count's label has no member, so it is found by the
    // object name that MakeTitlePage gave it; the two names must stay equal.
    if (FMode == 1) {
        CBTitlePage->hide();
        EPageCount->hide();
        findChild<QLabel*>("LPageCount")->hide();
    } else {
        LTime->hide();
        ETime->hide();
        CBMute->hide();
    }

    // Needs the edits and spins of the Layout and Page tabs, so it must follow the Make...Page
    // calls.
    MakeLengthEdits();
    PartsTree->Bind(*FPreview, *FWindow);
    FLanguage->Loaded();
    // The lesson form takes its caption from the menu action, without the accelerator marks. When
    // there is no such action, the caption stays as it is.
    if (FMode == 1)
        if (QAction* action = FHost.FindAction("ANewLessons")) setWindowTitle(action->text().remove('&'));
    ApplyFormSkin(this, 0);
    FTitleSizes = TitleFontSizes(FHost);
    if (TQVProgramSettings* settings = FHost.ProgramSettings()) FPreview->SetAutoMeasure(settings->Values().AutoMeasure);

    resize(980, 640);
    setMinimumSize(640, 480);
    if (TQVSettingsStore* store = Store()) {
        RestoreBounds(*this, store->ReadRegString(Section, "Bounds", std::string()), true);
        // "SLeft" is the width of the left pane, 430 when nothing is stored. Each pane is given at
        // least 200: at a width of 980 the default yields 430 and 550, while a stored 900 yields
        // 900 and 200, which the splitter then fits to the room it has.
        const int left = store->ReadRegInteger(Section, "SLeft", 430);
        Splitter->setSizes({std::clamp(left, 200, 2000), std::max(200, width() - left)});
    } else {
        Splitter->setSizes({430, 550});
    }

    // Connected only now, so the start values given to the controls above run no handler. Signals
    // from the fill that follows do arrive, and the handlers have to check Busy() and FGuard.
    Connect();
    Picker->SetCatalog(FHost.Instruments());
    FillTemplateList();
    if (FHost.IsTutorialRunning())
        BuildDefault();
    else
        ReadSettings();
    Pages->setCurrentIndex(0);
    // Selecting tab 0 sends no change signal when it is already the current one, so the state of
    // Prev and Next is set here explicitly.
    Next(0);
}

TFNewComposition::~TFNewComposition() {
    // Only the bounds are written here; the splitter's place is stored whenever it is moved. The
    // store is reached through the host, so the host must outlive the dialog.
    if (TQVSettingsStore* store = Store()) store->WriteRegString(Section, "Bounds", WindowBounds(*this));
    // The window and the tree let go of the preview before it is freed.
    if (PartsTree) PartsTree->BeginRebuild();
    // FPreview is a member and is freed right after this body, whereas the window is a child
    // widget and is deleted later, by the base class. Without this line it would hold a freed
    // score in between.
    if (FWindow) FWindow->SetScore(nullptr);
}

TQVScore& TFNewComposition::Preview() { return *FPreview; }
TQVWindow& TFNewComposition::PreviewWindow() { return *FWindow; }
// The spin counts seconds and the result counts hundredths of a second: 60 gives 6000.
int TFNewComposition::LessonTime() const { return ETime->value() * 100; }
// The mode is tested as well as the box, because the box is merely hidden in the lesson form and
// may still be checked. The result is 0, 1 or 2.
int TFNewComposition::LeadingPages() const {
    return FMode != 1 && CBTitlePage->isChecked() ? EPageCount->value() : 0;
}
bool TFNewComposition::Mute() const { return FMode == 1 && CBMute->isChecked(); }

// The rows MM, Inches and Pixels must keep the order of TQVMetrix, as the row is cast to it. The
// clamp turns -1, an empty selection, into row 0.
TQVMetrix TFNewComposition::Unit() const {
    return static_cast<TQVMetrix>(std::clamp(CBMetric->currentIndex(), 0, 2));
}

std::string TFNewComposition::Message(int number) const { return FLanguage->GetLanguageString(number); }
// May be null, so the callers test it before each use.
TQVSettingsStore* TFNewComposition::Store() const { return FHost.SettingsStore(); }

// Runs a change and then refreshes the preview. A standard exception becomes a message box instead
// of leaving a Qt slot; the refresh is then skipped, and whatever the step had changed before it
// threw stays changed. Unlike Guard, this does not ask whether the form is being filled.
void TFNewComposition::Safely(const std::function<void()>& step) {
    try {
        step();
        RefreshPreview();
    } catch (const std::exception& e) {
        FHost.ShowMessage(windowTitle().toStdString(), e.what(), 0, mbOk);
    }
}

// Every change of a control shows at once: the preview is laid out again
// and repainted (a change of the score alone repaints no window).
void TFNewComposition::RefreshPreview() {
    // While the form is busy, the changes of single controls cause no layout. The code that makes
    // it busy has to see to the preview when it is done.
    if (Busy() || !FPreview) return;
    FPreview->Relayout(0, -1, -1);
    FPreview->InvalidateViews();
}

// The entry for controls that code also sets. While the form is filled, the signals are dropped,
// not postponed; otherwise a value just read from the score would be written back to it, perhaps
// rounded or before its neighbours are set.
void TFNewComposition::Guard(const std::function<void()>& step) {
    if (Busy() || FGuard) return;
    Safely(step);
}

// --- pages ---------------------------------------------------------------------------

void TFNewComposition::MakeTitlePage(QWidget* page) {
    auto* grid = new QGridLayout(page);
    auto memo = [&](const char* name, const char* label, const char* caption, int row) {
        auto* edit = Named(new QPlainTextEdit(page), name);
        // Tab moves on to the next control, so no tab character can be typed into these texts.
        edit->setTabChangesFocus(true);
        grid->addWidget(Caption(page, label, caption), row, 0, Qt::AlignTop);
        grid->addWidget(edit, row, 1, 1, 2);
        return edit;
    };
    MTitle = memo("MTitle", "LTitle", "Title", 0);
    MComposer = memo("MComposer", "LComposer", "Composer", 1);
    MPoet = memo("MPoet", "LPoet", "Poet", 2);
    MCopyright = memo("MCopyright", "LCopyright", "Copyright", 3);
    MCopyright->setMaximumHeight(60);
    CBTitlePage = Check(page, "CBTitlePage", "Create title page");
    EPageCount = Spin(page, "EPageCount", 1, 2);
    // Two pages are the start value, but the field stays disabled until "Create title page" is
    // checked; the handler in Connect switches it.
    EPageCount->setValue(2);
    EPageCount->setEnabled(false);
    CBPartNames = Check(page, "CBPartNames", "Add part names");
    grid->addWidget(CBTitlePage, 4, 1);
    auto* count = new QHBoxLayout;
    count->addWidget(Caption(page, "LPageCount", "Page count"));
    count->addWidget(EPageCount);
    count->addStretch(1);
    grid->addLayout(count, 4, 2);
    grid->addWidget(CBPartNames, 5, 1);
    grid->setColumnStretch(2, 1);
}

void TFNewComposition::MakeInstrumentsPage(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    row->addWidget(Caption(page, "LTemplates", "Templates"));
    CBTemplates = Named(new QComboBox(page), "CBTemplates");
    row->addWidget(CBTemplates, 1);
    layout->addLayout(row);
    Picker = Named(new TQVInstrumentPicker(FHost, page), "Picker");
    Picker->PruneOnFirstAdd = true;
    // Grouping stays on (its button hidden); "Sort" is offered.
    if (Picker->CBGroup) Picker->CBGroup->hide();
    layout->addWidget(Picker, 1);
}

void TFNewComposition::MakeDataPage(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    auto* top = new QGridLayout;
    ETempo = Spin(page, "ETempo", 1, 512);
    ETempo->setValue(60);
    top->addWidget(Caption(page, "LTempo", "Tempo"), 0, 0);
    top->addWidget(ETempo, 0, 1);
    CBTone = Named(new QToolButton(page), "CBTone");
    CBTone->setMinimumSize(84, 60);
    CBTone->setIconSize(QSize(80, 56));
    top->addWidget(Caption(page, "LTone", "Key Signature"), 0, 2);
    top->addWidget(CBTone, 0, 3, 2, 1);
    LTime = Caption(page, "LTime", "Time (seconds)");
    // Whole seconds up to one hour; LessonTime converts the value for the caller.
    ETime = Spin(page, "ETime", 1, 3600);
    ETime->setValue(60);
    CBMute = Check(page, "CBMute", "Mute");
    top->addWidget(LTime, 1, 0);
    top->addWidget(ETime, 1, 1);
    top->addWidget(CBMute, 2, 1);
    top->setColumnStretch(4, 1);
    layout->addLayout(top);

    auto* groups = new QHBoxLayout;
    auto* sizeBox = Named(new QGroupBox(page), "GBSize");
    auto* sizeGrid = new QGridLayout(sizeBox);
    CBSize = Check(sizeBox, "CBSize", "Time Signature");
    CBSize->setChecked(true);
    EBeats = Spin(sizeBox, "EBeats", 1, 128);
    EBeats->setValue(4);
    CBBeatValue = Named(new QComboBox(sizeBox), "CBBeatValue");
    for (const char* value : BeatValues) CBBeatValue->addItem(value);
    CBBeatValue->setCurrentIndex(1);
    SBCommonTime = Named(new QToolButton(sizeBox), "SBCommonTime");
    SBCutTime = Named(new QToolButton(sizeBox), "SBCutTime");
    SBCommonTime->setText("C");
    SBCutTime->setText(QString::fromUtf8("\u00A2"));
    // The two buttons are checkable but form no exclusive group, because both may be up, which
    // means a signature in figures. Their click handlers in Connect release the other button.
    for (QToolButton* button : {SBCommonTime, SBCutTime}) {
        button->setCheckable(true);
        button->setMinimumSize(28, 28);
    }
    sizeGrid->addWidget(CBSize, 0, 0, 1, 3);
    sizeGrid->addWidget(Caption(sizeBox, "LBeats", "Number of beats"), 1, 0);
    sizeGrid->addWidget(EBeats, 1, 1);
    sizeGrid->addWidget(Caption(sizeBox, "LBeatValue", "Beat duration"), 2, 0);
    sizeGrid->addWidget(CBBeatValue, 2, 1);
    sizeGrid->addLayout(Pair(SBCommonTime, SBCutTime), 3, 0, 1, 2);
    auto* pickupBox = Named(new QGroupBox(page), "GBPickup");
    auto* pickupGrid = new QGridLayout(pickupBox);
    CBPickup = Check(pickupBox, "CBPickup", "Pick-up (Upbeat)");
    // Zero is in the range although an active pick-up needs a beat: PickupClicked raises it to 1
    // when the box is checked.
    EPickupBeats = Spin(pickupBox, "EPickupBeats", 0, 128);
    CBPickupValue = Named(new QComboBox(pickupBox), "CBPickupValue");
    for (int i = 0; i < 6; ++i) CBPickupValue->addItem(BeatValues[i]);
    CBPickupValue->setCurrentIndex(1);
    pickupGrid->addWidget(CBPickup, 0, 0, 1, 2);
    pickupGrid->addWidget(Caption(pickupBox, "LPickupBeats", "Number of beats"), 1, 0);
    pickupGrid->addWidget(EPickupBeats, 1, 1);
    pickupGrid->addWidget(Caption(pickupBox, "LPickupValue", "Beat duration"), 2, 0);
    pickupGrid->addWidget(CBPickupValue, 2, 1);
    pickupGrid->setRowStretch(3, 1);
    groups->addWidget(sizeBox);
    groups->addWidget(pickupBox);
    layout->addLayout(groups);

    TQVPartsTreeOptions options;
    // The panel has no texts of its own here: the numbers below are looked up through this
    // callback in the dialog's language strings. Message 15 also serves the limit of eight parts
    // in the picker's CanAdd.
    options.Message = [this](int number) { return Message(number); };
    options.HintBase = 0;
    options.StaffCaption = 11;
    options.VoiceCaption = 12;
    options.PartTimbre = 13;
    options.PartLimit = 15;
    options.NoTransposition = 9;
    // Builds the name of a transposition with its semitones. Without a catalog, or with an index
    // outside it, the text is empty. Only the entry's first value counts, and an entry without
    // values reads as 0 semitones.
    options.TranspositionText = [this](int index) {
        TQVTransports* catalog = FHost.TransportCatalog();
        if (!catalog || index < 0 || index >= catalog->GetCount()) return std::string();
        const TQVTransportDescription* entry = catalog->Get(index);
        const int semitones = entry->Values.empty() ? 0 : TranspositionSemitones(entry->Values.front());
        return entry->Name + FormatTransport(semitones);
    };
    options.Section = Section;
    PartsTree = Named(new TQVPartsTreePanel(FHost, options, page), "PartsTree");
    layout->addWidget(PartsTree, 1);
}

void TFNewComposition::MakeLayoutPage(QWidget* page) {
    auto* grid = new QGridLayout(page);
    // The running grid row. Each block moves it on by one for its last control, so a new row can
    // be put in anywhere without renumbering the rest.
    int row = 0;
    LengthRow(page, grid, row, EInterval, SEInterval, "EInterval", "SEInterval", "LInterval", "Staff interval");
    CBRastrum = Named(new QComboBox(page), "CBRastrum");
    CBRastrum->setEditable(true);
    CBRastrum->setMaximumWidth(100);
    EScale = Named(new QLineEdit(page), "EScale");
    EScale->setMaximumWidth(70);
    auto* rastrum = new QHBoxLayout;
    rastrum->addWidget(CBRastrum);
    rastrum->addWidget(Caption(page, "LScale", "Scale "));
    rastrum->addWidget(EScale);
    rastrum->addWidget(Caption(page, "LPercent", "%"));
    rastrum->addStretch(1);
    grid->addWidget(Caption(page, "LRastrum", "Rastrum"), row, 0);
    grid->addLayout(rastrum, row++, 1);
    LengthRow(page, grid, row, ELineInterval, SELineInterval, "ELineInterval", "SELineInterval", "LLineInterval",
              "Line interval");
    CBSystemInterval = Check(page, "CBSystemInterval", "System interval");
    ESystemInterval = LengthEditor(page, "ESystemInterval");
    SESystemInterval = LengthSpin(page, "SESystemInterval", 10000);
    grid->addWidget(CBSystemInterval, row, 0);
    grid->addLayout(Pair(ESystemInterval, SESystemInterval), row++, 1);
    CBAlignMeasures = Check(page, "CBAlignMeasures", "Align measures horizontally");
    CBAlignStaves = Check(page, "CBAlignStaves", "Align staves vertically");
    CBAlignLastPage = Check(page, "CBAlignLastPage", "Align staves of last page vertically");
    CBAlignLastStaff = Check(page, "CBAlignLastStaff", "Align measures of last staff horizontally");
    for (QCheckBox* box : {CBAlignMeasures, CBAlignStaves, CBAlignLastPage, CBAlignLastStaff})
        grid->addWidget(box, row++, 0, 1, 2);
    // The limit is 1000 instead of the usual 10000 because this spin counts hundredths of a page
    // unit: 1000 stands for 10.00.
    LengthRow(page, grid, row, ENoteSpacing, SENoteSpacing, "ENoteSpacing", "SENoteSpacing", "LNoteSpacing",
              "Space between notes (1/512)", 1000);
    CBMeasureCount = Check(page, "CBMeasureCount", "Measure count in system");
    SEMeasureCount = Spin(page, "SEMeasureCount", 1, 100);
    SEMeasureCount->setValue(4);
    grid->addWidget(CBMeasureCount, row, 0);
    // Pair needs two widgets, so an empty one fills the second place.
    grid->addLayout(Pair(SEMeasureCount, new QWidget(page)), row++, 1);

    auto* beaming = Named(new QGroupBox(page), "GBBeaming");
    auto* beamGrid = new QGridLayout(beaming);
    RBNoBeam = Named(new QRadioButton("Do not beam", beaming), "RBNoBeam");
    RBTimeBeam = Named(new QRadioButton("According to time signature", beaming), "RBTimeBeam");
    RBOneGroup = Named(new QRadioButton("Beam all notes in one group", beaming), "RBOneGroup");
    RBGroups = Named(new QRadioButton("Number of groups", beaming), "RBGroups");
    // From two groups upwards, since one group has its own radio button. BeamingValue relies on
    // this minimum to keep its codes apart.
    SEGroups = Spin(beaming, "SEGroups", 2, 64);
    SEGroups->setValue(2);
    SEGroups->setMaximumWidth(70);
    CBDrums = Check(beaming, "CBDrums", "Drums");
    SEDrums = Spin(beaming, "SEDrums", 2, 64);
    SEDrums->setValue(4);
    SEDrums->setMaximumWidth(70);
    RBTimeBeam->setChecked(true);
    beamGrid->addWidget(RBNoBeam, 0, 0, 1, 2);
    beamGrid->addWidget(RBTimeBeam, 1, 0, 1, 2);
    beamGrid->addWidget(RBOneGroup, 2, 0, 1, 2);
    beamGrid->addWidget(RBGroups, 3, 0);
    beamGrid->addWidget(SEGroups, 3, 1);
    beamGrid->addWidget(CBDrums, 4, 0);
    auto* drums = new QHBoxLayout;
    drums->addWidget(Caption(beaming, "LDrums", "Note count"));
    drums->addWidget(SEDrums);
    beamGrid->addLayout(drums, 4, 1);
    grid->addWidget(beaming, row++, 0, 1, 2);
    // The row after the last control takes the spare height and pushes the controls to the top.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
}

void TFNewComposition::MakePagePage(QWidget* page) {
    auto* grid = new QGridLayout(page);
    int row = 0;
    CBPaper = Named(new QComboBox(page), "CBPaper");
    CBPaper->setMaximumWidth(200);
    for (const char* name : PaperNames) CBPaper->addItem(name);
    grid->addWidget(Caption(page, "LPaper", "Paper"), row, 0);
    grid->addWidget(CBPaper, row++, 1);
    LengthRow(page, grid, row, EWidth, SEWidth, "EWidth", "SEWidth", "LWidth", "Width");
    LengthRow(page, grid, row, ELength, SELength, "ELength", "SELength", "LLength", "Length");
    RBPortrait = Named(new QRadioButton("Portrait", page), "RBPortrait");
    RBLandscape = Named(new QRadioButton("Landscape", page), "RBLandscape");
    RBPortrait->setChecked(true);
    grid->addLayout(Pair(RBPortrait, RBLandscape), row++, 1);
    LengthRow(page, grid, row, ELeftMargin, SELeftMargin, "ELeftMargin", "SELeftMargin", "LLeftMargin", "External");
    LengthRow(page, grid, row, ERightMargin, SERightMargin, "ERightMargin", "SERightMargin", "LRightMargin",
              "Internal");
    LengthRow(page, grid, row, ETopMargin, SETopMargin, "ETopMargin", "SETopMargin", "LTopMargin", "Top");
    LengthRow(page, grid, row, EBottomMargin, SEBottomMargin, "EBottomMargin", "SEBottomMargin", "LBottomMargin",
              "Bottom");
    CBTurn = Check(page, "CBTurn", "Mirror pages");
    CBTurnFirst = Check(page, "CBTurnFirst", "From first page");
    grid->addLayout(Pair(CBTurn, CBTurnFirst), row++, 0, 1, 2);
    auto* picture = Named(new QGroupBox("Backgraund", page), "GBPicture");
    auto* pictureRow = new QHBoxLayout(picture);
    IPicture = Named(new QLabel(picture), "IPicture");
    IPicture->setFixedSize(64, 64);
    IPicture->setFrameShape(QFrame::Box);
    // The picture is stretched to the square of 64 pixels, whatever its own proportions are.
    IPicture->setScaledContents(true);
    BLoadPicture = Named(new QPushButton("Load", picture), "BLoadPicture");
    BClearPicture = Named(new QPushButton("Clear", picture), "BClearPicture");
    CBStretch = Check(picture, "CBStretch", "Stretch");
    auto* pictureButtons = new QVBoxLayout;
    pictureButtons->addWidget(BLoadPicture);
    pictureButtons->addWidget(BClearPicture);
    pictureButtons->addWidget(CBStretch);
    pictureRow->addWidget(IPicture);
    pictureRow->addLayout(pictureButtons);
    pictureRow->addStretch(1);
    grid->addWidget(picture, row++, 0, 1, 2);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
}

// --- lengths --------------------------------------------------------------------------

void TFNewComposition::MakeLengthEdits() {
    // Ties one edit and its spin to a getter and a setter of the preview. The unit is asked for at
    // each use, so a change of unit needs no new binding. The dialog is the parent; FLengths only
    // lists the objects, for ShowLengths and MetricChanged to walk through.
    auto make = [this](QLineEdit* edit, QSpinBox* spin, std::function<double()> get, std::function<void(double)> set) {
        auto* length = new TQVLengthEdit(edit, spin, this);
        length->Get = std::move(get);
        length->Set = std::move(set);
        length->Metrix = [this] { return FPreview->Page()->Metrix(); };
        length->Busy = [this] { return Busy(); };
        FLengths.push_back(length);
        return length;
    };
    // The lambdas below keep this pointer instead of asking the score again. The page object must
    // therefore remain the preview's page for as long as the length edits exist.
    TQVPage* page = FPreview->Page();
    // For dimensions after whose change the title texts only need placing again. Width and height
    // are bound separately, because their Changed calls MatchPaperSize, which finds the paper's
    // name first and then places the texts itself.
    auto dimension = [this, page, make](QLineEdit* edit, QSpinBox* spin, int index) {
        return make(
            edit, spin, [page, index] { return page->GetDimension(index); },
            [this, page, index](double value) {
                page->SetDimension(index, value);
                PlaceTitleTexts();
            });
    };
    FInterval = dimension(EInterval, SEInterval, PageDim::Interval);
    FLineInterval = dimension(ELineInterval, SELineInterval, PageDim::LineSpace);
    // The staff height is computed from the line space, so the rastrum shown is out of date after
    // each change of it.
    FLineInterval->Changed = [this] { ShowRastrum(); };
    FMargins[0] = dimension(ELeftMargin, SELeftMargin, PageDim::LeftMargin);
    FMargins[1] = dimension(ETopMargin, SETopMargin, PageDim::TopMargin);
    FMargins[2] = dimension(ERightMargin, SERightMargin, PageDim::RightMargin);
    FMargins[3] = dimension(EBottomMargin, SEBottomMargin, PageDim::BottomMargin);
    FWidth = make(
        EWidth, SEWidth, [page] { return page->Width(); },
        [page](double value) { page->SetDimension(PageDim::Width, value); });
    FWidth->Changed = [this] { MatchPaperSize(); };
    FLength = make(
        ELength, SELength, [page] { return page->Height(); },
        [page](double value) { page->SetDimension(PageDim::Height, value); });
    FLength->Changed = [this] { MatchPaperSize(); };
    FSystemInterval = make(
        ESystemInterval, SESystemInterval, [this] { return FPreview->GetSystemInterval(); },
        [this](double value) { FPreview->SetSystemInterval(value); });
    // A system interval of 0 means that the score has none of its own. A step then checks the box
    // and starts from the page's staff interval, so the arrows count on from a usable distance and
    // not from 0.
    FSystemInterval->BeforeStep = [this] {
        if (!CBSystemInterval->isChecked()) {
            QSignalBlocker block(CBSystemInterval);
            CBSystemInterval->setChecked(true);
        }
        if (FPreview->GetSystemInterval() == 0) FPreview->SetSystemInterval(FPreview->Page()->Interval());
    };
    FSystemInterval->Changed = [this] { PlaceTitleTexts(); };
    // The note spacing is kept in tenths of a millimetre; its spin stands
    // at the page-unit value x 100 and steps by 0.1 tenth.
    FNoteSpacing = make(
        ENoteSpacing, SENoteSpacing,
        [this] { return TenthsMMToMetric(FPreview->Page()->Metrix(), FPreview->NoteSpacing()); },
        [this](double value) {
            FPreview->SetNoteSpacing(static_cast<float>(MetricToTenthsMM(FPreview->Page()->Metrix(), value)));
        });
    // In millimetres the step is 0.01, and times 100 that is one whole step of the integer spin.
    // The step below is a length in page units, so MetricChanged has to compute it anew for each
    // unit.
    FNoteSpacing->Factor = 100;
    FNoteSpacing->Step = TenthsMMToMetric(TQVMetrix::rmMM, 0.1);
}

void TFNewComposition::ShowLengths() {
    for (TQVLengthEdit* length : FLengths) {
        // ShowPaperSize shows these two, together with the name of the paper.
        if (length == FWidth || length == FLength) continue;
        length->Show();
    }
    ShowPaperSize();
    ShowRastrum();
}

// Shows the staff height, four line spaces times the scale, and the scale itself. With a line
// space of 1.75 mm, a scale of 100 gives 7 mm and a scale of 80 gives 5.6 mm.
void TFNewComposition::ShowRastrum() {
    const TQVPage* page = FPreview->Page();
    const double scale = FPreview->Scale();
    const double rastrum = page->LineSpace() * 4 * scale / 100;
    // Clearing and filling the list changes its text, which would run RastrumChosen and set the
    // scale from a rounded or foreign height.
    QSignalBlocker block(CBRastrum), blockScale(EScale);
    CBRastrum->clear();
    for (double mm : Rastrums)
        CBRastrum->addItem(QString::fromStdString(FormatLength(TenthsMMToMetric(page->Metrix(), mm * 10), page->Metrix())));
    // Set after the list is filled, because the first item added to an empty box becomes its text.
    CBRastrum->setEditText(QString::fromStdString(FormatLength(rastrum, page->Metrix())));
    // Only the display is rounded to two decimals: 87.456 reads 87.46, while the score keeps its
    // own value.
    EScale->setText(QString::number(std::round(scale * 100) / 100));
}

// The reverse of ShowRastrum: a height of 5.6 with a line space of 1.75 gives 5.6 * 100 / 1.75 / 4
// = 80 percent. It runs with each typed character, so a text that gives no positive length is
// ignored and the last scale stays. The box itself is not rewritten, which would disturb the
// typing.
void TFNewComposition::RastrumChosen() {
    const double line = FPreview->Page()->LineSpace();
    const double rastrum = ParseLength(CBRastrum->currentText().toStdString());
    if (line <= 0 || rastrum <= 0) return;
    FPreview->SetScale(rastrum * 100 / line / 4);
    QSignalBlocker block(EScale);
    // Read back from the score, so the field shows the scale the score holds and not the one asked
    // for.
    EScale->setText(QString::number(std::round(FPreview->Scale() * 100) / 100));
    UpdatePartNames();
}

// The counterpart of RastrumChosen: the scale is typed and the height follows. The typed field is
// left alone, and text that is no number, or not above 0, changes nothing.
void TFNewComposition::ScaleTyped() {
    bool ok = false;
    // This conversion expects a decimal point whatever the system's locale; "87,5" is not a number
    // here and is ignored.
    const double scale = EScale->text().trimmed().toDouble(&ok);
    if (!ok || scale <= 0) return;
    FPreview->SetScale(scale);
    const TQVPage* page = FPreview->Page();
    QSignalBlocker block(CBRastrum);
    CBRastrum->setEditText(QString::fromStdString(FormatLength(page->LineSpace() * 4 * scale / 100, page->Metrix())));
    UpdatePartNames();
}

// Clearing the box stores 0, the score's value for no system interval of its own. Checking it
// starts from the page's staff interval, unless the score already has a value, which is kept.
void TFNewComposition::SystemIntervalClicked() {
    if (!CBSystemInterval->isChecked())
        FPreview->SetSystemInterval(0);
    else if (FPreview->GetSystemInterval() == 0)
        FPreview->SetSystemInterval(FPreview->Page()->Interval());
    FSystemInterval->Show();
    PlaceTitleTexts();
}

void TFNewComposition::MetricChanged() {
    // The page's unit comes first, because the length edits and ShowRastrum take their unit from
    // the page when they show their values.
    FPreview->Page()->SetMetrix(Unit());
    // A step of the note spacing is a tenth of a tenth of a millimetre.
    FNoteSpacing->Step = TenthsMMToMetric(Unit(), 0.1);
    for (TQVLengthEdit* length : FLengths) {
        QLineEdit* edit = length->Edit();
        edit->setProperty("metrix", static_cast<int>(Unit()));
    }
    ShowLengths();
    {
        QSignalBlocker a(EWidth), b(ELength);
        FWidth->Show();
        FLength->Show();
    }
}

// --- Data page -------------------------------------------------------------------------

void TFNewComposition::UpdateSymbolButtons() {
    // C is offered for 4/4, the cut sign for 2/2 and 4/4. A button that no longer fits is released
    // too, so its symbol does not stay on the mark: with C pressed, a change to 3 beats leaves
    // plain figures.
    const bool on = CBSize->isChecked();
    const int beats = EBeats->value();
    const QString value = CBBeatValue->currentText();
    SBCommonTime->setEnabled(on && beats == 4 && value == "4");
    SBCutTime->setEnabled(on && ((beats == 2 && value == "2") || (beats == 4 && value == "4")));
    if (!SBCommonTime->isEnabled()) SBCommonTime->setChecked(false);
    if (!SBCutTime->isEnabled()) SBCutTime->setChecked(false);
}

// Brings the time signature in column 0 of the first piece in line with the controls: it is
// deleted, added, rewritten or, when nothing differs, left without a new layout. The buttons are
// brought up to date first, since the style is read from them.
void TFNewComposition::UpdateTimeSignature() {
    UpdateSymbolButtons();
    TQVPiece* piece = FPreview->GetPieceCount() > 0 ? FPreview->GetPiece(0) : nullptr;
    if (!piece) return;
    TQVMark* mark = ColumnMark(*piece, 0, itTimeSignature);
    if (!CBSize->isChecked()) {
        if (mark) {
            delete mark;
            FPreview->RelayoutFromPiece(piece);
        }
        return;
    }
    bool ok = false;
    int beatValue = CBBeatValue->currentText().toInt(&ok);
    if (!ok) beatValue = 4;
    // Beats in the high byte, beat value in the low one: 4/4 is 4 + 4 * 256 = 1028, and 6/8 is 8 +
    // 6 * 256 = 1544. Both go up to 128, so each fits its byte.
    const uint16_t value = static_cast<uint16_t>(beatValue + EBeats->value() * 256);
    // 1 is the common-time sign, 2 the cut sign, 0 figures. The comparison further down masks the
    // flags with 0x7F, so a mark that differs only in the top bit counts as unchanged.
    const uint8_t style = SBCommonTime->isChecked() ? 1 : SBCutTime->isChecked() ? 2 : 0;
    if (!mark) {
        TQVColumn* column = piece->GetColumn(0);
        if (!column) return;
        AddTimeSignatureMark(FHost, *column, value, style);
    } else if (mark->ValueWord() != value || (mark->GetViewFlags(TQVViewStyle::vsAll) & 0x7F) != style) {
        mark->SetValueWord(value);
        mark->SetViewFlags(TQVViewStyle::vsAll, style);
    } else {
        return;
    }
    FPreview->RelayoutFromPiece(piece);
}

void TFNewComposition::PickupClicked() {
    TQVPiece* piece = FPreview->GetPieceCount() > 0 ? FPreview->GetPiece(0) : nullptr;
    const bool on = CBPickup->isChecked();
    // Done before the test for a piece, so the fields follow the box even while the preview is
    // empty.
    EPickupBeats->setEnabled(on);
    CBPickupValue->setEnabled(on);
    if (!piece) return;
    if (on) {
        if (EPickupBeats->value() == 0) {
            // Without the blocker the new value would run the spin's own handler, which writes the
            // pick-up as well.
            QSignalBlocker block(EPickupBeats);
            EPickupBeats->setValue(1);
        }
        // Packed like the time signature: one quarter is 4 + 1 * 256 = 260. The 4 written in the
        // other branch is the same word with 0 beats, which stands for no pick-up.
        piece->SetPickup(static_cast<uint16_t>(CBPickupValue->currentText().toInt() + EPickupBeats->value() * 256));
    } else {
        piece->SetPickup(4);
    }
    // The measure number moves to the first whole measure.
    const int from = on ? 0 : 1, to = on ? 1 : 0;
    // Checking the box moves the number from column 0 to column 1, clearing it moves it back. When
    // there is no number at the starting column, or no column to move to, nothing is moved.
    if (TQVMark* number = ColumnMark(*piece, from, itMeasureNumber)) {
        if (TQVColumn* column = FPreview->EnsureColumn(to, 0)) number->SetOwner(column);
    }
    FPreview->RelayoutFromPiece(piece);
}

// Paints the key of the first piece onto the button. A piece without a key mark, or no piece at
// all, is drawn as key 0 with the minor flag off.
void TFNewComposition::ShowTone() {
    TQVPiece* piece = FPreview->GetPieceCount() > 0 ? FPreview->GetPiece(0) : nullptr;
    TQVMark* mark = piece ? ColumnMark(*piece, 0, itKeySignature) : nullptr;
    const int key = mark ? mark->Value() : 0;
    const uint8_t minor = mark ? (mark->GetViewFlags(TQVViewStyle::vsComposition) & 1) : 0;
    QPixmap picture(CBTone->iconSize());
    picture.fill(Qt::white);
    {
        // The inner block ends the canvas, and with it the painting on the pixmap, before the
        // pixmap is made into an icon.
        TQVPaintDeviceCanvas canvas(&picture, 96);
        painters::DrawKeySignature(canvas, QRect(QPoint(0, 0), CBTone->iconSize()), key, minor, 0, false,
                                   FHost.KeyCatalog());
    }
    CBTone->setIcon(QIcon(picture));
}

// Writes the key into the mark at column 0, or adds one when there is none. The piece applies the
// signature after the mark has changed and before the layout, and the button is redrawn last, from
// the stored mark.
void TFNewComposition::KeyChosen(int key, uint8_t flags) {
    if (FGuard) return;
    TQVPiece* piece = FPreview->GetPieceCount() > 0 ? FPreview->GetPiece(0) : nullptr;
    if (!piece) return;
    TQVMark* mark = ColumnMark(*piece, 0, itKeySignature);
    if (!mark) {
        if (TQVColumn* column = piece->GetColumn(0))
            AddKeySignatureMark(FHost, *column, static_cast<uint8_t>(key), flags);
    } else {
        mark->SetValue(static_cast<uint8_t>(key));
        mark->SetViewFlags(TQVViewStyle::vsComposition, flags);
    }
    piece->ApplyKeySignature(-1, nullptr);
    FPreview->RelayoutFromPiece(piece);
    ShowTone();
}

void TFNewComposition::OpenToneChooser() {
    TQVPiece* piece = FPreview->GetPieceCount() > 0 ? FPreview->GetPiece(0) : nullptr;
    TQVMark* mark = piece ? ColumnMark(*piece, 0, itKeySignature) : nullptr;
    auto* chooser = new TFChooseTone(FHost.KeyCatalog());
    chooser->ShowModifyOptions(false);
    chooser->SetTone(mark ? mark->Value() : 0);
    chooser->SetToneFlags(mark ? mark->GetViewFlags(TQVViewStyle::vsComposition) : 0);
    // The choice arrives later, through a callback of a window that is not a child of this dialog.
    // The QPointer turns null when the dialog is destroyed, so a late choice is dropped, where a
    // plain this would point to freed memory.
    QPointer<TFNewComposition> self(this);
    chooser->OnChoose = [self](TFChooseTone& tone) {
        if (self) self->Safely([&] { self->KeyChosen(tone.GetTone(), tone.GetToneFlags()); });
    };
    chooser->ShowUnder(CBTone);
}

// --- Layout page -------------------------------------------------------------------------

void TFNewComposition::ApplyMeasureCount() {
    // The byte is 50 without a measure count and 50 plus the count with one: 4 measures give 54.
    // The largest count, 100, gives 150 and still fits.
    FPreview->SetAlign(static_cast<uint8_t>(50 + (CBMeasureCount->isChecked() ? SEMeasureCount->value() : 0)));
}

// Sets the controls from the stored byte: 54 checks the box and shows 4, while 50 and the modes
// below it clear the box and leave the number as it was.
void TFNewComposition::SetMeasureCountCode(int code) {
    if (code < 50) code = 0;
    if (code >= 100) code -= 50;
    const bool on = code > 50;
    CBMeasureCount->setChecked(on);
    if (on) SEMeasureCount->setValue(std::clamp(code - 50, 1, SEMeasureCount->maximum()));
}

// The codes are 0 for no beams, 1 for one group, 2 for the time signature, and the number of
// groups plus 1 from there on: 2 groups give 3, 64 give 65. With at least two groups, the last
// kind never meets the code 2.
int TFNewComposition::BeamingValue() const {
    if (RBNoBeam->isChecked()) return 0;
    if (RBOneGroup->isChecked()) return 1;
    if (RBGroups->isChecked()) return SEGroups->value() + 1;
    return 2;
}

// The reverse of BeamingValue: 3 selects two groups, 5 selects four. Negative codes count as 0,
// and a code above 65 is shown as 64 groups.
void TFNewComposition::SetBeamingControls(int autoJoin) {
    if (autoJoin <= 0)
        RBNoBeam->setChecked(true);
    else if (autoJoin == 1)
        RBOneGroup->setChecked(true);
    else if (autoJoin == 2)
        RBTimeBeam->setChecked(true);
    else {
        RBGroups->setChecked(true);
        SEGroups->setValue(std::clamp(autoJoin - 1, 2, 64));
    }
}

void TFNewComposition::ApplyBeaming() {
    FPreview->SetAutoJoin(static_cast<uint8_t>(BeamingValue()));
    // The count is written only while "Drums" is checked; 0 stands for no drum beaming of its own.
    FPreview->Settings().SetU8(ScoreRec::DrumBeaming, static_cast<uint8_t>(CBDrums->isChecked() ? SEDrums->value() : 0));
    FPreview->RelayoutFromPiece(FPreview->GetPieceCount() > 0 ? FPreview->GetPiece(0) : nullptr);
}

// --- Page page ----------------------------------------------------------------------------

void TFNewComposition::ShowPaperSize() {
    // Enum values 1 to 27 belong to rows 0 to 26, and a value outside is shown as "Custom". The
    // signal is blocked because the list's handler, PaperChosen, would write the size into the
    // page again.
    const int size = static_cast<int>(FPreview->Page()->PaperSize());
    {
        QSignalBlocker block(CBPaper);
        CBPaper->setCurrentIndex(size >= 1 && size <= 27 ? size - 1 : 26);
    }
    FWidth->Show();
    FLength->Show();
}

// A row outside the list falls back to row 8, A4. The list is set silently, so a call from code
// does not pass through PaperChosen.
void TFNewComposition::SetPaperIndex(int index) {
    if (index < 0 || index >= 27) index = 8;
    {
        QSignalBlocker block(CBPaper);
        CBPaper->setCurrentIndex(index);
    }
    FPreview->Page()->SetPaperSize(static_cast<TQVPaperSize>(index + 1));
}

void TFNewComposition::PaperChosen() {
    const int index = CBPaper->currentIndex();
    TQVPage* page = FPreview->Page();
    if (index == 26) {
        // A custom page takes the sizes in the edits.
        const double width = ParseLength(EWidth->text().toStdString());
        const double height = ParseLength(ELength->text().toStdString());
        // The size goes in before the two dimensions, since its setter resets them. For the same
        // reason the edits were read beforehand. A width or height that is not positive is left
        // out.
        page->SetPaperSize(TQVPaperSize::Custom);
        if (width > 0) page->SetDimension(PageDim::Width, width);
        if (height > 0) page->SetDimension(PageDim::Height, height);
    } else {
        SetPaperIndex(index);
    }
    ShowPaperSize();
    PlaceTitleTexts();
}

// Called after a typed width or length: looks for the paper with these dimensions and falls back
// to "Custom". Named sizes are swapped for landscape, so A4 is found there as 297 x 210. If two
// papers have the same dimensions, the first in the list wins.
void TFNewComposition::MatchPaperSize() {
    TQVPage* page = FPreview->Page();
    const double width = page->TenthsMM(PageDim::Width) / 10, height = page->TenthsMM(PageDim::Height) / 10;
    TQVPaperSize match = TQVPaperSize::Custom;
    const bool landscape = page->Orientation() == TQVPrinterOrientation::poLandscape;
    for (int i = 1; i <= 26; ++i) {
        double w = 0, h = 0;
        if (!PaperSizeMM(static_cast<TQVPaperSize>(i), w, h)) continue;
        if (landscape) std::swap(w, h);
        // The page may be kept in inches or pixels, so the comparison in millimetres allows for
        // rounding and does not ask for equality.
        if (std::abs(w - width) < 1e-6 && std::abs(h - height) < 1e-6) {
            match = static_cast<TQVPaperSize>(i);
            break;
        }
    }
    if (page->PaperSize() != match) {
        // The size list's own setter would reset the dimensions.
        page->Data().SetU8(PageRec::PaperSize, static_cast<uint8_t>(match));
    }
    QSignalBlocker block(CBPaper);
    CBPaper->setCurrentIndex(static_cast<int>(match) - 1);
    PlaceTitleTexts();
}

void TFNewComposition::LoadPicture() {
    // While a tutorial runs, the tutorial's picture is passed on as the starting name; otherwise
    // the name is empty.
    const std::string start = FHost.IsTutorialRunning() ? FHost.TutorialPictureName() : std::string();
    LoadPagePicture(this, start, ChoosePictureFile, FPreview->Page()->Picture(), *IPicture);
}

void TFNewComposition::ClearPicture() {
    FPreview->Page()->Picture().Clear();
    // The label shows its own copy of the picture, so it has to be emptied along with the page's.
    IPicture->clear();
}

// --- the form ----------------------------------------------------------------------------

void TFNewComposition::Next(int step) {
    // Step 0 stays on the tab and only refreshes the two buttons. A real change of tab calls
    // Next(0) again through the tab signal; that call finds the index unchanged, so it goes no
    // deeper.
    const int index = std::clamp(Pages->currentIndex() + step, 0, Pages->count() - 1);
    Pages->setCurrentIndex(index);
    BBPrev->setEnabled(index > 0);
    BBNext->setEnabled(index < Pages->count() - 1);
}

// Called with true when the dialog appears and with false on a later change of tab. The Title and
// Instruments tabs have the general topic alone; the cases are tab positions and must follow any
// change of their order.
void TFNewComposition::UpdateHelpTopics(bool move) {
    std::vector<std::string> topics = {"NewComposition"};
    switch (Pages->currentIndex()) {
    case 2: topics.push_back("NewFileData"); break;
    case 3: topics.push_back("NewFileGeneral"); break;
    case 4: topics.push_back("NewFilePage"); break;
    default: break;
    }
    const QRect frame = frameGeometry();
    ShowHelperTopics(topics, true, move ? frame.left() : -1000, frame.top(), frame.width(), frame.height());
}

void TFNewComposition::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    UpdateHelpTopics(true);
}

// Accepting, rejecting and closing the window all lead through here in QDialog, so the help topics
// are given back whichever way the dialog ends.
void TFNewComposition::done(int result) {
    QDialog::done(result);
    // The main form's help topics follow its own controls again.
    FHost.UpdateHelperTopics();
}

// F1 is used up here; the other keys go on to QDialog, which handles Enter and Escape.
void TFNewComposition::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic("NewInstrument");
        return;
    }
    QDialog::keyPressEvent(event);
}

// Handlers of controls that code also fills go through Guard; those that only the user can start
// mostly use Safely. Where a box is connected by clicked and not by toggled, setting it from code
// does not run its handler at all.
void TFNewComposition::Connect() {
    // Title page
    for (QPlainTextEdit* memo : {MTitle, MComposer, MPoet, MCopyright})
        connect(memo, &QPlainTextEdit::textChanged, this, [this] { Guard([this] { PlaceTitleTexts(); }); });
    connect(CBTitlePage, &QCheckBox::toggled, this, [this](bool on) {
        // Outside the guard, so the field follows the box also when the box is set while the form
        // is filled.
        EPageCount->setEnabled(on);
        Guard([this] { PlaceTitleTexts(); });
    });
    connect(CBPartNames, &QCheckBox::toggled, this, [this] {
        Guard([this] {
            UpdatePartNames();
            if (!CBTitlePage->isChecked()) PlaceTitleTexts();
        });
    });
    // Instruments page
    Picker->CanAdd = [this](int adding) {
        // Refuses another part once the first piece has eight, and says so under the caption of
        // the "AAddPart" action. Without a piece there is nothing to count, and adding is allowed.
        TQVPiece* piece = FPreview->GetPieceCount() > 0 ? FPreview->GetPiece(0) : nullptr;
        if (!piece || piece->GetPartCount() < 8) return true;
        QAction* action = FHost.FindAction("AAddPart");
        FHost.ShowMessage(action ? action->text().remove('&').toStdString() : std::string(),
                          FormatText(Message(15), {"8"}), 0, mbOk);
        return false;
    };
    // The picker and the parts tree are kept in step from both sides: a change here builds the
    // parts anew, while a structural change in the tree rebuilds the picker from the piece, in
    // OnStructureChanged below.
    Picker->OnChanged = [this] { Guard([this] { BuildPartsFromInstruments(); }); };
    connect(CBTemplates, &QComboBox::activated, this, [this](int row) {
        Guard([this, row] {
            // Row 0 belongs to no file, so the file of a row lies one place lower: row 1 loads
            // FTemplateFiles[0].
            if (row <= 0 || row > static_cast<int>(FTemplateFiles.size())) return;
            if (LoadTemplate(FTemplateFiles[row - 1])) {
                FTemplateRow = row;
            } else {
                // A refused file leaves the list on what the preview shows.
                QSignalBlocker block(CBTemplates);
                CBTemplates->setCurrentIndex(FTemplateRow);
            }
        });
    });
    // Data page
    connect(ETempo, &QSpinBox::valueChanged, this, [this](int value) {
        Guard([this, value] {
            if (FPreview->GetPieceCount() > 0) FPreview->GetPiece(0)->SetTempo(value);
        });
    });
    connect(CBSize, &QCheckBox::toggled, this, [this] { Guard([this] { UpdateTimeSignature(); }); });
    connect(EBeats, &QSpinBox::valueChanged, this, [this] { Guard([this] { UpdateTimeSignature(); }); });
    connect(CBBeatValue, &QComboBox::currentIndexChanged, this, [this] { Guard([this] { UpdateTimeSignature(); }); });
    connect(SBCommonTime, &QToolButton::clicked, this, [this](bool on) {
        // Releasing the other button sends no click, so the signature is updated once, with both
        // buttons in their final state.
        if (on) SBCutTime->setChecked(false);
        Guard([this] { UpdateTimeSignature(); });
    });
    connect(SBCutTime, &QToolButton::clicked, this, [this](bool on) {
        if (on) SBCommonTime->setChecked(false);
        Guard([this] { UpdateTimeSignature(); });
    });
    connect(CBPickup, &QCheckBox::clicked, this, [this] { Guard([this] { PickupClicked(); }); });
    // Shared by the beat count and the beat value. Nothing is written while the box is clear, so
    // the numbers can change without starting a pick-up.
    auto pickupValue = [this] {
        Guard([this] {
            if (CBPickup->isChecked() && FPreview->GetPieceCount() > 0)
                FPreview->GetPiece(0)->SetPickup(
                    static_cast<uint16_t>(CBPickupValue->currentText().toInt() + EPickupBeats->value() * 256));
        });
    };
    connect(EPickupBeats, &QSpinBox::valueChanged, this, pickupValue);
    connect(CBPickupValue, &QComboBox::currentIndexChanged, this, pickupValue);
    connect(CBTone, &QToolButton::clicked, this, [this] { Safely([this] { OpenToneChooser(); }); });
    PartsTree->OnPartNamesChanged = [this] {
        if (CBPartNames->isChecked()) UpdatePartNames();
    };
    PartsTree->OnStructureChanged = [this] {
        if (TQVPiece* piece = FPreview->GetPieceCount() > 0 ? FPreview->GetPiece(0) : nullptr)
            Picker->RebuildFromPiece(*piece);
        UpdatePartNames();
    };
    // Layout page
    connect(CBRastrum, &QComboBox::currentTextChanged, this, [this] { Guard([this] { RastrumChosen(); }); });
    // textEdited is sent for typing only, so the scale that ShowRastrum and RastrumChosen put into
    // the field does not come back here.
    connect(EScale, &QLineEdit::textEdited, this, [this] { Guard([this] { ScaleTyped(); }); });
    connect(CBSystemInterval, &QCheckBox::clicked, this, [this] { Guard([this] { SystemIntervalClicked(); }); });
    const std::pair<QCheckBox*, size_t> aligns[4] = {{CBAlignMeasures, ScoreRec::AlignMeasures},
                                                     {CBAlignStaves, ScoreRec::AlignStaves},
                                                     {CBAlignLastPage, ScoreRec::AlignLastPage},
                                                     {CBAlignLastStaff, ScoreRec::AlignLastSystem}};
    for (const auto& [box, offset] : aligns) {
        // The offset is copied under its own name because C++17 does not let a lambda capture a
        // structured binding directly.
        connect(box, &QCheckBox::toggled, this, [this, offset = offset](bool on) {
            // Only FGuard is asked, not Busy(): a box set while the form is busy still writes its
            // value into the score, and just the update of the part names is left out.
            if (FGuard) return;
            Safely([&] {
                FPreview->SetSpacingValue(offset, on ? 1 : 0);
                if (!Busy() && (offset == ScoreRec::AlignStaves || offset == ScoreRec::AlignLastPage))
                    UpdatePartNames();
            });
        });
    }
    // Goes through Safely, so boxes and numbers set by code reach the score's spacing mode as
    // well.
    connect(CBMeasureCount, &QCheckBox::toggled, this, [this] { Safely([this] { ApplyMeasureCount(); }); });
    connect(SEMeasureCount, &QSpinBox::valueChanged, this, [this] {
        Safely([this] {
            // A count changed by the user switches the option on. While the form is busy the box
            // is left alone, so filling in a number does not check it.
            if (!Busy()) CBMeasureCount->setChecked(true);
            ApplyMeasureCount();
        });
    });
    // A change of radio button sends toggled for the one left and for the one chosen, so the
    // beaming is applied for each of them, read anew from the controls.
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{RBNoBeam, RBTimeBeam, RBOneGroup, RBGroups, CBDrums})
        connect(button, &QAbstractButton::toggled, this, [this] { Guard([this] { ApplyBeaming(); }); });
    for (QSpinBox* spin : {SEGroups, SEDrums})
        connect(spin, &QSpinBox::valueChanged, this, [this] { Guard([this] { ApplyBeaming(); }); });
    // Page page
    connect(CBPaper, &QComboBox::currentIndexChanged, this, [this] { Guard([this] { PaperChosen(); }); });
    // One connection is enough for the pair: the two radio buttons exclude each other, so this one
    // toggles in both directions.
    connect(RBPortrait, &QRadioButton::toggled, this, [this](bool portrait) {
        Guard([this, portrait] {
            FPreview->Page()->SetOrientation(portrait ? TQVPrinterOrientation::poPortrait
                                                      : TQVPrinterOrientation::poLandscape);
            ShowPaperSize();
            PlaceTitleTexts();
        });
    });
    connect(CBTurn, &QCheckBox::toggled, this, [this](bool on) {
        Guard([this, on] {
            FPreview->Page()->SetTurn(on);
            PlaceTitleTexts();
        });
    });
    connect(CBTurnFirst, &QCheckBox::toggled, this, [this](bool on) {
        Guard([this, on] {
            FPreview->Page()->SetTurnFirst(on);
            PlaceTitleTexts();
        });
    });
    connect(BLoadPicture, &QPushButton::clicked, this, [this] { Safely([this] { LoadPicture(); }); });
    connect(BClearPicture, &QPushButton::clicked, this, [this] { Safely([this] { ClearPicture(); }); });
    connect(CBStretch, &QCheckBox::toggled, this,
            [this](bool on) { Guard([this, on] { FPreview->Page()->SetPictureStretch(on); }); });
    // Bottom row
    connect(CBMetric, &QComboBox::currentIndexChanged, this, [this] { Guard([this] { MetricChanged(); }); });
    connect(BBHelp, &QPushButton::clicked, this, [] { ShowHelpTopic("NewInstrument"); });
    connect(BBDefault, &QPushButton::clicked, this, [this] { Guard([this] { BuildDefault(); }); });
    connect(BBSave, &QPushButton::clicked, this, [this] { Safely([this] { SaveTemplateAs(); }); });
    // Ok does not close the dialog by itself; that is left to Finish. When Finish throws, the
    // message is shown and the user is back in the form.
    connect(BBOk, &QPushButton::clicked, this, [this] { Guard([this] { Finish(); }); });
    connect(BBCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(BBPrev, &QPushButton::clicked, this, [this] { Next(-1); });
    connect(BBNext, &QPushButton::clicked, this, [this] { Next(1); });
    connect(Pages, &QTabWidget::currentChanged, this, [this] {
        Next(0);
        // Tabs chosen before the dialog is shown leave the help alone; showEvent sets the topics
        // then.
        if (isVisible()) UpdateHelpTopics(false);
    });
    connect(Splitter, &QSplitter::splitterMoved, this, [this] {
        // The signal comes from moving the handle, not from setSizes, so restoring the panes in
        // the constructor stores nothing. The width of the pages is what the constructor reads
        // back as the left pane.
        if (TQVSettingsStore* store = Store()) store->WriteRegInteger(Section, "SLeft", Pages->width());
    });
}

} // namespace qv
