// The new piece wizard: its pages, the preview, the Data page's handlers,
// the stored values and the result handed to the caller.
#include "editor/setup/newmovement.h"

#include "controls/buttons/charbutton.h"
#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/settings/programsettings.h"
#include "controls/settings/settingsstore.h"
#include "editor/document/documenthost.h"
#include "editor/document/palette.h"
#include "editor/palettes/choosers.h"
#include "editor/setup/instrumentpicker.h"
#include "editor/setup/partstree.h"
#include "editor/setup/scorebuild.h"
#include "editor/shell/painters/painters.h"
#include "model/column.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/movement.h"
#include "model/page.h"
#include "model/part.h"
#include "model/scoresettings.h"
#include "model/score.h"
#include "platform/base/exception.h"
#include "platform/base/formattext.h"
#include "playback/catalogs/transports.h"
#include "playback/dialogs/dialogservices.h"
#include "scorewindow/window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <exception>

namespace qv {

namespace {

// The form's numbered texts.
enum : int {
    // These are the keys under which LanguageString looks up the form's texts in NewPieceSection,
    // so a number cannot change without its text.
    msgNoTransposition = 7,
    msgStaff = 9,
    msgVoice = 10,
    msgPartTimbre = 12,
    msgUnit = 13,
    msgMillimetres = 14,
    msgPartLimit = 17,
};
// CanAddParts holds the picker to this many parts and also puts the number into the message it
// shows.
constexpr int MaxParts = 8;

QLabel* Label(QWidget* parent, const char* name, const char* caption) {
    return Named(new QLabel(QString::fromLatin1(caption), parent), name);
}

QSpinBox* Spin(QWidget* parent, const char* name, int low, int high, int value) {
    auto* spin = Named(new QSpinBox(parent), name);
    // The range goes before the value: a new QSpinBox runs from 0 to 99 and would cut a larger
    // value down to 99.
    spin->setRange(low, high);
    spin->setValue(value);
    return spin;
}

QComboBox* List(QWidget* parent, const char* name, std::initializer_list<const char*> items) {
    auto* box = Named(new QComboBox(parent), name);
    for (const char* item : items) box->addItem(QString::fromLatin1(item));
    return box;
}

// A group of a check box, a number of beats (its edit read-only) and a
// beat duration (the quarter chosen).
struct TBeatGroupNames {
    // These are filled by position and share one type, so the compiler will not notice two names
    // that have changed places.
    const char *Box, *Check, *Caption, *Beats, *BeatsLabel, *Value, *ValueLabel;
};
// The widgets belong to their Qt parents, and copying this struct copies pointers. The grid is
// handed back so that the caller can add rows below the three made here.
struct TBeatGroup {
    QGroupBox* Box;
    QCheckBox* Check;
    QSpinBox* Beats;
    QComboBox* Value;
    QGridLayout* Grid;
};
TBeatGroup MakeBeatGroup(QWidget* page, const TBeatGroupNames& names, int lowest, int beats,
                         std::initializer_list<const char*> values) {
    TBeatGroup group{};
    group.Box = Named(new QGroupBox(page), names.Box);
    group.Check = Named(new QCheckBox(QString::fromLatin1(names.Caption), group.Box), names.Check);
    group.Beats = Spin(group.Box, names.Beats, lowest, 128, beats);
    // The spin box does not give public access to its edit field, so it is looked up as a child.
    // With typing shut off, the number changes in steps and stays within the range.
    group.Beats->findChild<QLineEdit*>()->setReadOnly(true);
    group.Value = List(group.Box, names.Value, values);
    group.Value->setCurrentIndex(1);
    group.Grid = new QGridLayout(group.Box);
    group.Grid->addWidget(group.Check, 0, 0, 1, 3);
    group.Grid->addWidget(Label(group.Box, names.BeatsLabel, "Number of beats"), 1, 0);
    group.Grid->addWidget(group.Beats, 1, 1);
    group.Grid->addWidget(Label(group.Box, names.ValueLabel, "Beat duration"), 2, 0);
    group.Grid->addWidget(group.Value, 2, 1);
    return group;
}

// The index of a number's entry in a list of numbers (-1 when it is not listed).
int NumberIndex(const QComboBox* box, int number) { return box->findText(QString::number(number)); }

} // namespace

// The order here matters. The preview and its window exist before the pages, because the parts
// tree is bound to both, and the pages exist before BuildDefaultPiece sets their controls. The
// document is read for its page and layout and is not changed.
TFNewPiece::TFNewPiece(TQVDocumentHost& host, TQVScore* document, QWidget* parent)
    : QDialog(parent), FHost(host), FPreview(std::make_unique<TQVScore>()) {
    setWindowTitle("New composition");
    TECFormLanguage* language = CreateFormLanguage(this, NewPieceSection);
    // The preview is a working copy that goes away with the dialog, so there is no need to record
    // its changes for undo.
    FPreview->SuspendUndo(true);
    // At this point there is no piece yet. The null document gives the preview a plain page, so
    // that the window has one to show from the start.
    SetDesignSettings(nullptr);

    Pages = Named(new QStackedWidget(this), "PageControl");
    auto* instruments = Named(new QWidget(Pages), "TSInstruments");
    auto* data = Named(new QWidget(Pages), "TSData");
    auto* layoutPage = Named(new QWidget(Pages), "TSLayout");
    Pages->addWidget(instruments);
    Pages->addWidget(data);
    Pages->addWidget(layoutPage);

    // The preview window: the whole page at a quarter of its size.
    FWindow = Named(new TQVWindow(this), "QVWindow");
    FWindow->Style = TQVWindowStyle::wsSimple;
    FWindow->Rule().SetVisible(false);
    // The window borrows the score that FPreview owns; the destructor takes it away again before
    // the score is freed.
    FWindow->SetScore(FPreview.get());
    FWindow->SetZoom(25);
    FWindow->setMinimumSize(230, 300);

    BuildInstrumentsPage(instruments);
    BuildDataPage(data);
    BuildLayoutPage(layoutPage);

    BBPrev = Named(new QPushButton("< &Prev", this), "BBPrev");
    BBNext = Named(new QPushButton("&Next >", this), "BBNext");
    BBOk = Named(new QPushButton("&Ok", this), "BBOk");
    BBOk->setDefault(true);
    BBCancel = Named(new QPushButton("Cancel", this), "BBCancel");
    BBHelp = Named(new QPushButton("Help", this), "BBHelp");
    connect(BBPrev, &QPushButton::clicked, this, [this] { SetPageIndex(PageIndex() - 1); });
    connect(BBNext, &QPushButton::clicked, this, [this] { SetPageIndex(PageIndex() + 1); });
    connect(BBOk, &QPushButton::clicked, this, [this] { Guarded([this] { Ok(); }); });
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BBHelp, &QPushButton::clicked, this, [] { ShowHelpTopic("NewInstrument"); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BBHelp);
    buttons->addStretch(1);
    buttons->addWidget(BBPrev);
    buttons->addWidget(BBNext);
    buttons->addSpacing(12);
    buttons->addWidget(BBOk);
    buttons->addWidget(BBCancel);
    auto* top = new QHBoxLayout;
    top->addWidget(Pages, 1);
    top->addWidget(FWindow);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    // The language object is made before the controls but is told to go ahead only now, when all
    // the named controls exist.
    language->Loaded();

    // Opening: the bounds, the skin, the first page.
    ApplyFormSkin(this, 0);
    resize(860, 560);
    // This comes after resize, which gives the size that remains when no bounds are stored.
    if (TQVSettingsStore* store = FHost.SettingsStore())
        RestoreBounds(*this, store->ReadRegString(NewPieceSection, "Bounds", std::string()), true);
    Pages->setCurrentIndex(0);

    if (Picker) Picker->SetCatalog(FHost.Instruments());
    BuildDefaultPiece();

    // The document's page and layout, then the Layout page from them.
    FLayoutGuard = true;
    if (TQVProgramSettings* settings = FHost.ProgramSettings())
        FPreview->SetAutoMeasure(settings->Values().AutoMeasure);
    // The second call replaces the plain page by the document's. With a null document it sets the
    // same plain values again.
    SetDesignSettings(document);
    FLayoutGuard = false;
    ShowLayoutValues();
    if (TQVProgramSettings* settings = FHost.ProgramSettings())
        FPreview->SetBackgroundPicture(settings->BackgroundPicture());
    // Setting a check box in code sends no clicked signal, so the enabled states have to be worked
    // out once by hand after the opening values are in.
    UpdateStates();
}

// Settings are written however the dialog was closed, Cancel included. This comes first because
// the values are read from the controls and the preview, and no exception may leave a destructor.
TFNewPiece::~TFNewPiece() {
    try {
        WriteSettings();
    } catch (const std::exception&) {
        // The settings are not worth a failed close.
    }
    // The tree and the window leave the score before it goes.
    FTreeGuard = true;
    // Qt deletes child widgets in the base class destructor, which runs after the members are
    // gone. Left to that, the tree would outlive the score it is bound to.
    delete Parts;
    Parts = nullptr;
    // The window remains a child until the base class deletes it, so it is cut loose from the
    // score here for the same reason.
    if (FWindow) FWindow->SetScore(nullptr);
}

std::string TFNewPiece::Message(int number) const { return LanguageString(NewPieceSection, number); }

TQVScore& TFNewPiece::Preview() { return *FPreview; }
TQVWindow& TFNewPiece::PreviewWindow() { return *FWindow; }
// Null when the preview holds no piece, which is the case until BuildDefaultPiece has run. The
// handlers test for it before they touch the music.
TQVPiece* TFNewPiece::PreviewPiece() const {
    return FPreview->GetPieceCount() > 0 ? FPreview->GetPiece(0) : nullptr;
}

// Runs a step for a signal or callback and turns an exception into a message box, because
// exceptions must not pass through Qt's event loop. The step stops where it failed, so a failing
// Ok leaves the dialog open.
void TFNewPiece::Guarded(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& error) {
        FHost.ShowMessage(windowTitle().toStdString(), error.what(), 0, mbOk);
    }
}

// --- pages -------------------------------------------------------------------------------------

void TFNewPiece::BuildInstrumentsPage(QWidget* page) {
    Picker = Named(new TQVInstrumentPicker(FHost, page), "Picker");
    if (Picker->CBGroup) Picker->CBGroup->hide();
    if (Picker->CBSort) Picker->CBSort->hide();
    // CanAdd is the picker's question before it adds, OnChanged its notice after a change. The
    // part limit is therefore checked before RebuildFromInstruments replaces any parts.
    Picker->CanAdd = [this](int adding) { return CanAddParts(adding); };
    Picker->OnChanged = [this] { Guarded([this] { RebuildFromInstruments(); }); };
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Picker);
}

void TFNewPiece::BuildDataPage(QWidget* page) {
    UDTempo = Spin(page, "UDTempo", 1, 512, 60);
    connect(UDTempo, &QSpinBox::valueChanged, this, [this](int value) {
        // The guard matters when BuildDefaultPiece sets this control to 60: that change must not
        // be taken for the user's and written to the piece.
        if (TQVPiece* piece = PreviewPiece(); piece && !FTreeGuard) piece->SetTempo(value);
    });

    CBTone1 = Named(new TECCharButton(page), "CBTone1");
    CBTone1->SetCustomDraw(true);
    CBTone1->SetDropWidth(12);
    CBTone1->setFixedSize(110, 56);
    // The key is read from the piece each time the button is painted, so KeyChosen has nothing to
    // pass on and just asks for a repaint. Without a key mark the button shows code 0.
    CBTone1->OnDrawCharButton = [this](TECCharButton& button, TQVCanvas& canvas, const QRect& rect) {
        TQVPiece* piece = PreviewPiece();
        TQVMark* key = piece ? ColumnMark(*piece, 0, itKeySignature) : nullptr;
        painters::DrawKeySignature(canvas, rect, key ? key->Value() : 0,
                                   key ? key->GetViewFlags(TQVViewStyle::vsComposition) & 1 : 0, 2,
                                   button.IsPressed(), FHost.KeyCatalog());
    };
    CBTone1->OnButtonClick = [this](TECCharButton&) { Guarded([this] { ChooseKey(); }); };
    CBTone1->OnClick = [this](TECCharButton&) { Guarded([this] { ChooseKey(); }); };

    // Time signature.
    const TBeatGroup time = MakeBeatGroup(page, {"GBTimeSignature", "CBTimeSignature", "Time Signature", "UDNotes",
                                                 "LNotes", "CBSize", "LSize"},
                                          1, 4, {"2", "4", "8", "16", "32", "64"});
    CBTimeSignature = time.Check;
    UDNotes = time.Beats;
    CBSize = time.Value;
    CBSymbol1 = Named(new TECCharButton(time.Box), "CBSymbol1");
    CBSymbol2 = Named(new TECCharButton(time.Box), "CBSymbol2");
    for (auto [button, style] : {std::pair{CBSymbol1, 1}, std::pair{CBSymbol2, 2}}) {
        button->SetGroupIndex(5);
        // The two symbols share a group, but both may be up. TimeSignatureChanged reads that as
        // style 0, the time signature in figures.
        button->SetAllowAllUp(true);
        button->SetCustomDraw(true);
        button->setFixedSize(36, 40);
        // The style is captured by value, because the button is painted long after this loop has
        // ended.
        button->OnDrawCharButton = [style](TECCharButton& b, TQVCanvas& canvas, const QRect& rect) {
            // The symbols show fixed times and not the piece's own: 4 * 256 + 4 for the first and
            // 2 * 256 + 2 for the second.
            painters::DrawTimeSignature(canvas, rect, style == 1 ? 4 * 256 + 4 : 2 * 256 + 2,
                                        static_cast<uint8_t>(style), !b.isEnabled());
        };
        button->OnClick = [this](TECCharButton&) { Guarded([this] { TimeSignatureChanged(); }); };
    }
    auto timeChanged = [this] { Guarded([this] { TimeSignatureChanged(); }); };
    // The box reports clicks by the user alone, while valueChanged and currentIndexChanged also
    // fire when code sets the controls. FTreeGuard is there for the latter.
    connect(CBTimeSignature, &QCheckBox::clicked, this, timeChanged);
    connect(UDNotes, &QSpinBox::valueChanged, this, timeChanged);
    connect(CBSize, &QComboBox::currentIndexChanged, this, timeChanged);
    auto* symbols = new QHBoxLayout;
    symbols->addWidget(CBSymbol1);
    symbols->addWidget(CBSymbol2);
    symbols->addStretch(1);
    // MakeBeatGroup fills rows 0 to 2 of the grid, so the symbols go into row 3.
    time.Grid->addLayout(symbols, 3, 0, 1, 3);

    // Pick-up.
    const TBeatGroup upbeat = MakeBeatGroup(page, {"GBAuftakt", "CBAuftakt", "Upbeat", "UDAufTaktNotes",
                                                   "LAufTaktNotes", "CBAuftaktSize", "LAuftaktSize"},
                                            0, 0, {"2", "4", "8", "16", "32", "64", "128"});
    CBAuftakt = upbeat.Check;
    UDAufTaktNotes = upbeat.Beats;
    CBAuftaktSize = upbeat.Value;
    connect(CBAuftakt, &QCheckBox::clicked, this, [this] { Guarded([this] { UpbeatTicked(); }); });
    auto upbeatChanged = [this] { Guarded([this] { UpbeatChanged(); }); };
    connect(UDAufTaktNotes, &QSpinBox::valueChanged, this, upbeatChanged);
    connect(CBAuftaktSize, &QComboBox::currentIndexChanged, this, upbeatChanged);
    QGroupBox* timeBox = time.Box;
    QGroupBox* upbeatBox = upbeat.Box;

    CBPartNames = Named(new QCheckBox("Add part names", page), "CBPartNames");
    connect(CBPartNames, &QCheckBox::clicked, this, [this] { Guarded([this] { UpdatePartNames(); }); });

    LTime = Label(page, "LTime", "Time (seconds)");
    UDTime = Spin(page, "UDTime", 1, 3600, 60);
    CBMute = Named(new QCheckBox("Mute", page), "CBMute");
    // These stay hidden until SetLesson shows them. ApplyToPiece reads them all the same, so a
    // wizard that never shows them hands over 60 seconds and no mute.
    LTime->hide();
    UDTime->hide();
    CBMute->hide();

    // The parts tree and its property panel.
    TQVPartsTreeOptions options;
    options.Message = [](int number) { return LanguageString(NewPieceSection, number); };
    options.HintBase = 0;
    options.StaffCaption = msgStaff;
    options.VoiceCaption = msgVoice;
    options.PartTimbre = msgPartTimbre;
    options.PartLimit = msgPartLimit;
    options.NoTransposition = msgNoTransposition;
    options.TranspositionText = [this](int index) {
        TQVTransports* catalog = FHost.TransportCatalog();
        const TQVTransportDescription* entry = catalog ? catalog->Get(index) : nullptr;
        // A missing catalogue or an unknown index gives an empty caption. Otherwise the caption
        // uses the first value of the entry, and an entry without values counts as 0 semitones.
        if (!entry) return std::string();
        return TranspositionCaption(entry->Name, entry->Values.empty() ? 0 : TranspositionSemitones(entry->Values[0]));
    };
    options.Section = NewPieceSection;
    options.KeyStepOnAddStaff = true;
    Parts = Named(new TQVPartsTreePanel(FHost, std::move(options), page), "PProperties");
    // The panel keeps working on the preview and the window after this call, which is why the
    // destructor deletes it ahead of both.
    Parts->Bind(*FPreview, *FWindow);
    Parts->OnPartNamesChanged = [this] { Guarded([this] { UpdatePartNames(); }); };
    Parts->OnStructureChanged = [this] { Guarded([this] { UpdatePartNames(); }); };

    auto* fields = new QGridLayout;
    fields->addWidget(Label(page, "LTempo", "Tempo"), 0, 0);
    fields->addWidget(UDTempo, 0, 1);
    fields->addWidget(Label(page, "LTone", "Key Signature"), 1, 0);
    fields->addWidget(CBTone1, 1, 1);
    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addWidget(timeBox);
    left->addWidget(upbeatBox);
    left->addWidget(CBPartNames);
    auto* lesson = new QHBoxLayout;
    lesson->addWidget(LTime);
    lesson->addWidget(UDTime);
    lesson->addWidget(CBMute);
    left->addLayout(lesson);
    left->addStretch(1);
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(left);
    layout->addWidget(Parts, 1);
}

int TFNewPiece::PageIndex() const { return Pages->currentIndex(); }

void TFNewPiece::SetPageIndex(int index) {
    // An index outside the pages is ignored, so the Prev and Next handlers can pass the present
    // page less or plus one without a test of their own.
    if (index < 0 || index >= Pages->count()) return;
    Pages->setCurrentIndex(index);
    UpdateStates();
}

// Works out the enabled states afresh from the controls and does not touch the piece. It reads
// controls of the Data and Layout pages, so both must be built before the first call.
void TFNewPiece::UpdateStates() {
    BBPrev->setEnabled(PageIndex() > 0);
    BBNext->setEnabled(PageIndex() < Pages->count() - 1);
    const bool time = CBTimeSignature->isChecked();
    for (QWidget* control : {static_cast<QWidget*>(UDNotes), static_cast<QWidget*>(CBSize)})
        control->setEnabled(time);
    // In 4/4 both symbols can be chosen, in 2/4 only the second, and in a time such as 3/4
    // neither. All of this also needs the time signature to be ticked.
    const bool fourFour = time && UDNotes->value() == 4 && CBSize->currentText() == "4";
    const bool twoFour = time && UDNotes->value() == 2 && CBSize->currentText() == "4";
    CBSymbol1->setEnabled(fourFour);
    CBSymbol2->setEnabled(fourFour || twoFour);
    const bool upbeat = CBAuftakt->isChecked();
    UDAufTaktNotes->setEnabled(upbeat);
    CBAuftaktSize->setEnabled(upbeat);
    const bool evenly = RBEvenly->isChecked();
    const bool proportional = RBProportional->isChecked();
    UDMeasureCount->setEnabled(evenly);
    EAlignValue->setEnabled(proportional);
    UDAlignValue->setEnabled(proportional);
}

void TFNewPiece::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic("NewInstrument");
        return;
    }
    QDialog::keyPressEvent(event);
}

// --- the preview --------------------------------------------------------------------------------

void TFNewPiece::SetDesignSettings(TQVScore* document) {
    // Sets the preview's page and layout in two ways: fixed values for a null document, or those
    // of the given one. The constructor uses the first and then the second, so whatever the copy
    // below leaves out, such as the note names and stem lengths, keeps its fixed value.
    TQVScore& score = *FPreview;
    TQVPage& page = *score.Page();
    if (!document) {
        // The unit is set before the first number, so that 210 by 297 and the margins of 10 are
        // taken as millimetres.
        page.SetMetrix(TQVMetrix::rmMM);
        page.SetOrientation(TQVPrinterOrientation::poPortrait);
        // The size is given as a custom one because the width and height are set by hand right
        // after it.
        page.SetPaperSize(TQVPaperSize::Custom);
        page.SetDimension(PageDim::Width, 210);
        page.SetDimension(PageDim::Height, 297);
        for (int margin : {PageDim::LeftMargin, PageDim::TopMargin, PageDim::RightMargin, PageDim::BottomMargin})
            page.SetDimension(margin, 10);
        page.SetDimension(PageDim::Interval, 14);
        page.SetDimension(PageDim::LineSpace, 1.75);
        score.SetScale(100);
        score.SetNoteNames("CDEFGAB");
        score.SetAlign(11);
        score.SetStemLength(20);
        score.SetMinStemLength(12);
        score.AutoFillMeasure = TQVAutoFillMeasure::fmFirst;
        score.SetAutoJoin(2);
        score.SetNoteSpacing(0);
        return;
    }
    // The page comes over whole, including its unit, margins and staff distances. The score's own
    // layout values are not part of it and follow one by one.
    page.Assign(*document->Page());
    score.SetAlign(document->Align());
    score.SetNoteSpacing(document->NoteSpacing());
    score.SetSystemInterval(document->GetSystemInterval());
    score.Settings().SetU8(ScoreRec::AlignMeasures, document->Settings().U8(ScoreRec::AlignMeasures));
    score.Settings().SetU8(ScoreRec::AlignStaves, document->Settings().U8(ScoreRec::AlignStaves));
}

void TFNewPiece::LayOut() {
    // The layout is renewed before the views are told to redraw, or they would paint the old
    // positions.
    FPreview->Relayout(0, -1, -1);
    FPreview->InvalidateViews();
}

// Builds the opening piece from the store and then sets the Data page to match. A missing store is
// allowed, and each value then has its fixed default.
void TFNewPiece::BuildDefaultPiece() {
    const TQVSettingsStore* store = FHost.SettingsStore();
    // The guard stays up while the controls are set below. Their change handlers would otherwise
    // run one after another and write half-finished values into the new piece.
    FTreeGuard = true;
    Parts->BeginRebuild();
    try {
        BuildStoredPiece(FHost, *FPreview, store);
    } catch (...) {
        // Both the tree and the guard are put back before the exception goes on. A guard left up
        // would make later changes to tempo, time and upbeat do nothing.
        Parts->EndRebuild();
        FTreeGuard = false;
        throw;
    }
    UDTempo->setValue(60);
    CBAuftakt->setChecked(false);
    UDAufTaktNotes->setValue(0);
    CBAuftaktSize->setCurrentIndex(1);
    CBPartNames->setChecked(store ? store->ReadRegBool(NewPieceSection, "PartNames", true) : true);
    CBTimeSignature->setChecked(store ? store->ReadRegBool(NewPieceSection, "SizeUse", true) : true);
    const uint16_t time = HeldTimeSignature(store ? store->ReadRegInteger(NewPieceSection, "Size", 1028) : 1028);
    const int style = store ? store->ReadRegInteger(NewPieceSection, "SizeStyle", 0) : 0;
    // The beats are in the high byte and the beat duration in the low one: 776 shows as 3 beats of
    // 8. The duration is looked up by its text, since the list holds the numbers as captions.
    UDNotes->setValue(time >> 8);
    CBSize->setCurrentIndex(NumberIndex(CBSize, time & 0xFF));
    CBSymbol1->SetDown(style == 1);
    CBSymbol2->SetDown(style == 2);
    Parts->EndRebuild();
    FTreeGuard = false;
    // This has to wait for the guard to come down, because UpdatePartNames returns at once while
    // it is up.
    UpdatePartNames();
    Parts->ShowCurrent();
}

// Replaces the piece's parts by the instruments chosen in the picker and keeps the piece itself,
// with its tempo and pick-up. The picker calls it through Guarded after a change, so a fault ends
// in a message.
void TFNewPiece::RebuildFromInstruments() {
    TQVPiece* piece = PreviewPiece();
    if (!piece || !Picker) return;
    TQVInstrumentBuild options;
    options.Language = Picker->Language();
    options.Groups = true;
    options.InstrumentKey = true;
    FTreeGuard = true;
    Parts->BeginRebuild();
    try {
        // The old parts go one by one, each with its delete event, so that
        // the tree lets go of their nodes before new parts take their place.
        while (piece->GetPartCount() > 0) delete piece->GetPart(piece->GetPartCount() - 1);
        // Taken over the old parts' places once the piece is empty. If this throws, the piece
        // keeps whatever parts were made before the fault.
        BuildPartsFromInstruments(FHost, *FPreview, *piece, Picker->Chosen(), options);
    } catch (...) {
        // The rebuild is closed and the guard lowered before the exception reaches Guarded, so the
        // form still answers when the message is gone.
        Parts->EndRebuild();
        FTreeGuard = false;
        throw;
    }
    FTreeGuard = false;
    // The names are set after the guard is down but before the tree ends its rebuild, so the tree
    // comes back to parts that already have theirs.
    UpdatePartNames();
    Parts->EndRebuild();
    Parts->ShowCurrent();
}

// Tells the picker whether this many more parts fit, and says why when they do not. With 6 chosen,
// 2 more make 8 and pass, while 3 more make 9 and are refused.
bool TFNewPiece::CanAddParts(int adding) {
    const int chosen = Picker ? static_cast<int>(Picker->Chosen().size()) : 0;
    if (chosen + adding <= MaxParts) return true;
    std::string caption;
    // The message takes its title from the menu command, without the & that marks its shortcut
    // letter. If there is no such command, the title is empty.
    if (QAction* action = FHost.FindAction("AAddPart")) caption = action->text().remove('&').toStdString();
    FHost.ShowMessage(caption, FormatText(Message(msgPartLimit), {std::to_string(MaxParts)}), 0, mbOk);
    return false;
}

void TFNewPiece::UpdatePartNames() {
    TQVPiece* piece = PreviewPiece();
    // BuildDefaultPiece and RebuildFromInstruments raise the guard and call this themselves once
    // the parts are complete.
    if (!piece || FTreeGuard) return;
    TQVPartNames options;
    options.Show = CBPartNames->isChecked();
    options.Fallback = TQVBriefFallback::NameThenInstrument;
    options.System = -1;
    ::qv::UpdatePartNames(FHost, *FPreview, *piece, options);
}

// --- Data page ----------------------------------------------------------------------------------

void TFNewPiece::TimeSignatureChanged() {
    TQVPiece* piece = PreviewPiece();
    if (FTreeGuard || !piece) {
        // Even when the piece must not be touched, the controls have changed, so their enabled
        // states are brought up to date.
        UpdateStates();
        return;
    }
    TQVColumn* column = piece->EnsureColumn(0);
    TQVMark* time = ColumnMark(*piece, 0, itTimeSignature);
    if (CBTimeSignature->isChecked()) {
        // Three beats of an eighth give 3 * 256 + 8 = 776. If the list has no readable number, the
        // duration is taken as 4.
        const uint16_t value =
            static_cast<uint16_t>(StrToIntDefault(CBSize->currentText().toStdString(), 4) + UDNotes->value() * 256);
        const uint8_t style = CBSymbol1->Down() ? 1 : CBSymbol2->Down() ? 2 : 0;
        if (!time) time = AddTimeSignatureMark(FHost, *column, value, style);
        // An existing mark is written to only when its value or style differs. The mask leaves the
        // top flag bit out of the comparison, so that bit alone does not count as another style.
        if (time && (time->ValueWord() != value || (time->GetViewFlags(TQVViewStyle::vsComposition) & 0x7F) != style)) {
            time->SetValueWord(value);
            time->SetViewFlags(TQVViewStyle::vsAll, style);
        }
        LayOut();
    } else if (time) {
        // Taking the tick away removes the mark itself. If there is no mark, this branch is
        // skipped and no new layout is made.
        delete time;
        LayOut();
    }
    UpdateStates();
    CBSymbol1->update();
    CBSymbol2->update();
}

void TFNewPiece::UpbeatTicked() {
    TQVPiece* piece = PreviewPiece();
    if (!piece) return;
    const bool on = CBAuftakt->isChecked();
    // A ticked upbeat of 0 beats would be no upbeat at all, so the number is raised to 1. One the
    // user chose earlier is kept.
    if (on && UDAufTaktNotes->value() == 0) {
        FTreeGuard = true; // the spin's own change handler waits
        UDAufTaktNotes->setValue(1);
        FTreeGuard = false;
    }
    // The measure number goes to the first whole measure and back.
    const int from = on ? 0 : 1;
    // Ticking moves the number from column 0 to column 1, since the upbeat now fills the first;
    // unticking moves it back. If it is not in the column it is expected in, nothing moves.
    if (TQVMark* number = ColumnMark(*piece, from, itMeasureNumber)) number->SetOwner(piece->EnsureColumn(1 - from));
    // UpbeatChanged writes the pick-up but makes no new layout, so that follows here as a step of
    // its own.
    UpbeatChanged();
    LayOut();
}

void TFNewPiece::UpbeatChanged() {
    TQVPiece* piece = PreviewPiece();
    if (FTreeGuard || !piece) return;
    // One quarter of upbeat is 1 * 256 + 4 = 260. Without an upbeat the value is 4, which is no
    // beats with the quarter as duration.
    if (CBAuftakt->isChecked())
        piece->SetPickup(static_cast<uint16_t>(StrToIntDefault(CBAuftaktSize->currentText().toStdString(), 4) +
                                               UDAufTaktNotes->value() * 256));
    else
        piece->SetPickup(4);
    UpdateStates();
}

void TFNewPiece::ChooseKey() {
    TQVPiece* piece = PreviewPiece();
    if (!piece) return;
    TQVMark* key = ColumnMark(*piece, 0, itKeySignature);
    uint8_t flags = key ? key->GetViewFlags(TQVViewStyle::vsComposition) : 0;
    // The style bits chosen in the notes palette are added to those the key already has; none are
    // taken away.
    if (TQVPaletteAccess* notes = FHost.GetPalette(TQVPaletteKind::pkNotes))
        flags |= static_cast<uint8_t>(notes->Value("ToneStyle"));
    // While this guard is up KeyChosen ignores the chooser, so filling it with the present key
    // cannot change the piece.
    FLayoutGuard = true;
    auto* chooser = new TFChooseTone(FHost.KeyCatalog());
    chooser->ShowModifyOptions(false);
    chooser->SetTone(key ? key->Value() : 0);
    chooser->SetToneFlags(flags);
    // The chooser may still call back after the wizard is gone. The QPointer is null by then,
    // where a plain this would point to a deleted dialog.
    QPointer<TFNewPiece> self(this);
    chooser->OnChoose = [self](TFChooseTone& sender) {
        if (self) self->KeyChosen(sender.GetTone(), sender.GetToneFlags());
    };
    chooser->ShowUnder(CBTone1);
    FLayoutGuard = false;
}

void TFNewPiece::KeyChosen(int code, uint8_t flags) {
    TQVPiece* piece = PreviewPiece();
    if (FLayoutGuard || !piece) return;
    Guarded([&] {
        TQVMark* key = ColumnMark(*piece, 0, itKeySignature);
        // A new mark needs a column to stand in, so the first one is made if it is missing. The
        // value and flags are then set for an old and a new mark alike.
        if (!key) key = AddKeySignatureMark(FHost, *piece->EnsureColumn(0), static_cast<uint8_t>(code), flags);
        if (key) {
            key->SetValue(static_cast<uint8_t>(code));
            key->SetViewFlags(TQVViewStyle::vsAll, flags);
        }
        // The views wait until the whole key change is done. EndUpdate is also called on the way
        // out of a failure, or the preview would stay frozen after the message.
        FPreview->BeginUpdate();
        try {
            piece->ApplyKeySignature(-1, nullptr);
        } catch (...) {
            FPreview->EndUpdate();
            throw;
        }
        FPreview->EndUpdate();
        LayOut();
        CBTone1->update();
    });
}

// --- the result and the stored values -----------------------------------------------------------

void TFNewPiece::SetLesson(const std::string& caption, bool showLessonFields) {
    // The caption also becomes the title of the messages Guarded shows, since it uses the window's
    // title.
    setWindowTitle(QString::fromStdString(caption));
    LTime->setVisible(showLessonFields);
    UDTime->setVisible(showLessonFields);
    CBMute->setVisible(showLessonFields);
}

void TFNewPiece::Ok() {
    // Channels are assigned before the dialog is accepted, so that the piece the caller then fills
    // through ApplyToPiece has them.
    if (TQVPiece* piece = PreviewPiece()) piece->AssignChannels();
    accept();
}

void TFNewPiece::ApplyToPiece(TQVPiece& piece) {
    TQVPiece* preview = PreviewPiece();
    if (!preview) return;
    // The copy comes first because it replaces the piece's values, and the time and mute set below
    // would be lost under it.
    piece.Assign(*preview);
    // The time is kept in hundredths of a second, so the control's 60 becomes 6000.
    piece.Data().SetI32(PieceRec::Time, UDTime->value() * 100);
    // Without the tick the low four bits of the flags are cleared and the high four are kept as
    // they came with the preview.
    if (CBMute->isChecked()) piece.SetMute(true);
    else piece.Data().SetU8(PieceRec::Flags, piece.Data().U8(PieceRec::Flags) & 0xF0);
}

void TFNewPiece::WriteSettings() {
    TQVSettingsStore* store = FHost.SettingsStore();
    // Called from the destructor, so a host without a settings store has to pass through here
    // quietly.
    if (!store) return;
    store->WriteRegString(NewPieceSection, "Bounds", WindowBounds(*this));
    store->WriteRegBool(NewPieceSection, "PartNames", CBPartNames->isChecked());
    store->WriteRegBool(NewPieceSection, "SizeUse", CBTimeSignature->isChecked());
    store->WriteRegBool(NewPieceSection, "AufTaktUse", CBAuftakt->isChecked());
    // The values of the piece are written only when there is one; otherwise those stored before
    // stay as they are.
    if (TQVPiece* piece = PreviewPiece()) WriteStoredPiece(*store, *piece);
}

} // namespace qv
