/*
 * Edits the settings of one piece: SetPiece loads them into the controls and a few working
 * members, the handlers keep controls and members in step, and Apply writes them back inside one
 * property step. FLoading marks changes made by the code itself, so that handlers do not take them
 * for user input. Intervals and scale use 0 for "no own value"; the fields then show what the page
 * or score supplies, and the check box decides whether Apply stores the number or 0. User actions
 * that can fail run through Guarded, which turns exceptions into a message.
 */
#include "editor/setup/movementproperties.h"

#include "controls/globals/globals.h"
#include "controls/grids/gridtext.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/settings/settingsstore.h"
#include "editor/setup/lengths.h"
#include "editor/setup/propertystep.h"
#include "model/column.h"
#include "model/lyric.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/page.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/text.h"
#include "playback/dialogs/dialogservices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

namespace qv {

namespace {

// Names the dialog object, its language section and its settings key.
constexpr const char* Section = PiecePropertiesSection;
// The staff heights offered for "Rastrum", in tenths of a millimetre.
constexpr int StaffSizes[] = {30, 40, 50, 55, 60, 70, 75, 80, 90, 100};
// Shown until a piece is loaded; Load may replace it.
constexpr int DefaultMeasureCount = 3;

// QSpinBox clamps later setValue calls to this range, so a shown value may differ from the stored
// one. Load and Apply allow for that with the time field.
QSpinBox* Spin(QWidget* parent, const char* name, int low, int high) {
    auto* spin = Named(new QSpinBox(parent), name);
    spin->setRange(low, high);
    return spin;
}

// The arrows of a length edit: the spin control's own field is not shown.
QSpinBox* Arrows(QWidget* parent, const char* name, int high) {
    QSpinBox* spin = Spin(parent, name, 0, high);
    spin->setFixedWidth(20);
    return spin;
}

// A field whose value changes by its arrows only.
void ArrowsOnly(QSpinBox* spin) {
    if (auto* edit = spin->findChild<QLineEdit*>()) edit->setReadOnly(true);
}

// The stretch at the end takes the spare width and keeps the widgets together at the left.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    for (QWidget* w : widgets) row->addWidget(w);
    row->addStretch(1);
    return row;
}

// The percentage as a short float text (two decimals at most).
QString PercentText(double value) {
    // Rounding to hundredths comes first, then the 'g' format drops trailing zeros: 87.5 stays
    // "87.5" and 100.004 becomes "100". QString::number writes a point, so the local separator is
    // put in afterwards.
    QString text = QString::number(std::round(value * 100) / 100, 'g', 12);
    text.replace('.', LocaleDecimalSeparator());
    return text;
}

// A whole number text (blanks around it allowed); false when it is none.
bool ReadNumber(const QString& text, double& value) {
    // The entire text must convert, so "75x" fails, while "87,5" is read as 87.5 where the comma
    // is the separator. The finite test turns away words such as "inf", which do convert. On
    // failure value has still been overwritten, so callers must look at the result first.
    QString s = text.trimmed();
    s.replace(LocaleDecimalSeparator(), '.');
    bool ok = false;
    value = QLocale::c().toDouble(s, &ok);
    return ok && std::isfinite(value);
}

// Whether a piece's item holds a font size that a scale change rescales.
bool IsScaledText(const TQVItem* item) {
    // A null item gives false, as dynamic_cast passes null through.
    return dynamic_cast<const TQVLyric*>(item) || dynamic_cast<const TQVText*>(item);
}

// What a scale change rewrites beyond the piece's record: the texts and
// lyrics of its measures and columns.
void SaveScaledTexts(TQVScore& score, TQVPiece& piece, TQVUndoRecord* record) {
    // Only measures and columns with at least one text or lyric are saved, which keeps the record
    // small. It has to run before SetScale, while the old font sizes are still in place.
    auto holds = [](const auto& owner) {
        return std::any_of(owner.Items().begin(), owner.Items().end(), IsScaledText);
    };
    for (int p = 0; p < piece.GetPartCount(); ++p) {
        TQVPart* part = piece.GetPart(p);
        for (int m = 0; m < part->GetMeasureCount(); ++m)
            if (TQVMeasure* measure = part->GetMeasure(m); measure && holds(*measure))
                score.UndoSaveMeasure(record, measure, -1);
    }
    for (int c = 0; c < piece.GetColumnCount(); ++c)
        if (TQVColumn* column = piece.GetColumn(c); column && holds(*column)) score.UndoSaveColumn(record, column, -1);
}

// What a pick-up change rewrites: the measures the length is fitted in
// (the first and the cursor's column of every part).
void SaveRefittedMeasures(TQVScore& score, TQVPiece& piece, TQVUndoRecord* record) {
    // Reads the cursor itself, so Apply must call it before moving the cursor to the first
    // measure. Without an active view the cursor counts as 0, and parts that lack the measure are
    // skipped.
    const TQVScoreView* view = score.GetActiveWindow();
    const int cursor = view ? view->FCursorMeasure : 0;
    for (int p = 0; p < piece.GetPartCount(); ++p)
        for (int m : {0, cursor})
            if (TQVMeasure* measure = piece.GetPart(p)->GetMeasure(m)) score.UndoSaveMeasure(record, measure, -1);
}

} // namespace

// Builds the stored mode: 0 for no own spacing, 50 for own spacing without a measure count, and 50
// plus the count otherwise, so 4 measures give 54 and the range ends at 150.
uint8_t PieceSpacingMode(bool own, bool measureCount, int count, bool touched, uint8_t kept) {
    // Modes 1 to 49 cannot be produced by the fields. A piece that has one, say 14, keeps it until
    // the user touches a spacing control; without this, merely opening the dialog and pressing OK
    // would turn it into 50.
    if (!touched && kept != 0 && kept < 50 && own) return kept;
    if (!own) return 0;
    if (!measureCount) return 50;
    return static_cast<uint8_t>(50 + std::clamp(count, 1, 100));
}

// Beats go into the high byte and the beat value into the low one: 3 beats of 8 give 3 * 256 + 8 =
// 776. Off gives 4, which is no beats with value 4. An active pick-up has at least one beat, so
// its word is 256 or more, which is the test Load uses to tick the box.
uint16_t PiecePickupWord(bool on, int beats, int beatValue) {
    if (!on) return 4;
    if (beatValue <= 0) beatValue = 4;
    beats = std::clamp(beats, 1, 255);
    return static_cast<uint16_t>((beats << 8) | (beatValue & 0xFF));
}

// Controls come first, since the language object, the hiding and the restored bounds all work on
// them. The hidden swing, time and mute controls still take part in Load and Apply, so their
// stored values survive an edit of the visible fields.
TFPieceProperties::TFPieceProperties(TQVSettingsStore* store, QWidget* parent) : QDialog(parent), FStore(store) {
    setObjectName(Section);
    setWindowTitle("Composition properties");
    setModal(true);
    TECFormLanguage* language = CreateFormLanguage(this, Section);
    CreateControls();
    language->Loaded();
    ApplyFormSkin(this, 0);
    CBJazzSwing->hide();
    ShowLessonFields(false);
    if (FStore) RestoreBounds(*this, FStore->ReadRegString(Section, "Bounds", std::string()), false);
}

// The bounds are written however the dialog was closed, and the store, when given, must still
// exist at this point.
TFPieceProperties::~TFPieceProperties() {
    if (FStore) FStore->WriteRegString(Section, "Bounds", WindowBounds(*this));
}

// Works in four stages: controls, layouts, the three length bindings, then the signal connections.
// Connecting last keeps the initial values set here from reaching the handlers.
void TFPieceProperties::CreateControls() {
    auto label = [this](const char* name, const char* text) { return Named(new QLabel(text, this), name); };
    auto check = [this](const char* name, const char* text) { return Named(new QCheckBox(text, this), name); };
    auto edit = [this](const char* name) {
        auto* e = Named(new QLineEdit(this), name);
        e->setMaximumWidth(90);
        return e;
    };
    EName = Named(new QLineEdit(this), "EName");
    UDTempo = Spin(this, "UDTempo", 1, 512);
    LTime = label("LTime", "Time (seconds)");
    UDTime = Spin(this, "UDTime", 1, 3600);
    CBMute = check("CBMute", "Mute");
    CBAuftakt = check("CBAuftakt", "Pick-up (Upbeat)");
    UDAufTaktNotes = Spin(this, "UDAufTaktNotes", 0, 12);
    ArrowsOnly(UDAufTaktNotes);
    CBAuftaktSize = Named(new QComboBox(this), "CBAuftaktSize");
    for (const char* size : {"2", "4", "8", "16"}) CBAuftaktSize->addItem(size);
    CBJazzSwing = check("CBJazzSwing", "Jazz Swing");
    CBStaffInterval = check("CBStaffInterval", "Staff interval");
    EInterval = edit("EInterval");
    UDInterval = Arrows(this, "UDInterval", 10000);
    CBSystemInterval = check("CBSystemInterval", "System interval");
    ESystemInterval = edit("ESystemInterval");
    UDSystemInterval = Arrows(this, "UDSystemInterval", 10000);
    CBRastrum = check("CBRastrum", "Rastrum");
    ERastrum = Named(new QComboBox(this), "ERastrum");
    ERastrum->setEditable(true);
    // A typed staff height is used as it stands but not added to the list.
    ERastrum->setInsertPolicy(QComboBox::NoInsert);
    ERastrum->setMaximumWidth(90);
    EScale = edit("EScale");
    EScale->setMaximumWidth(60);
    GBNoteInterval = Named(new QGroupBox(this), "GBNoteInterval");
    CBNoteInterval = Named(new QCheckBox(" Note spacing ", GBNoteInterval), "CBNoteInterval");
    LMeasureCount = Named(new QCheckBox("Measure count", GBNoteInterval), "LMeasureCount");
    UDMeasureCount = Spin(GBNoteInterval, "UDMeasureCount", 1, 100);
    // Set before valueChanged is connected, so it does not mark the spacing mode as touched.
    UDMeasureCount->setValue(DefaultMeasureCount);
    ArrowsOnly(UDMeasureCount);
    LNoteInterval = Named(new QLabel("Space between notes", GBNoteInterval), "LNoteInterval");
    EAlignValue = Named(new QLineEdit(GBNoteInterval), "EAlignValue");
    EAlignValue->setMaximumWidth(90);
    UDAlignValue = Arrows(GBNoteInterval, "UDAlignValue", 1000);
    BBOk = Named(new QPushButton("OK", this), "BBOk");
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would press one
    // of them. This goes with keyPressEvent, which swallows Enter.
    BBOk->setAutoDefault(false);
    BBApply = Named(new QPushButton("Apply", this), "BBApply");
    BBApply->setAutoDefault(false);
    BBCancel = Named(new QPushButton("Cancel", this), "BBCancel");
    BBCancel->setAutoDefault(false);
    BBHelp = Named(new QPushButton("Help", this), "BBHelp");
    BBHelp->setAutoDefault(false);

    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(label("LName", "Name"), row, 0);
    grid->addWidget(EName, row++, 1);
    grid->addWidget(label("LTempo", "Tempo"), row, 0);
    grid->addLayout(Row({UDTempo}), row++, 1);
    grid->addWidget(LTime, row, 0);
    grid->addLayout(Row({UDTime, CBMute}), row++, 1);
    grid->addWidget(CBAuftakt, row++, 0, 1, 2);
    grid->addWidget(label("LAufTaktNotes", "Number of beats"), row, 0);
    grid->addLayout(Row({UDAufTaktNotes}), row++, 1);
    grid->addWidget(label("LAuftaktSize", "Beat duration"), row, 0);
    grid->addLayout(Row({CBAuftaktSize}), row++, 1);
    grid->addWidget(CBJazzSwing, row++, 0, 1, 2);
    grid->addWidget(CBStaffInterval, row, 0);
    grid->addLayout(Row({EInterval, UDInterval}), row++, 1);
    grid->addWidget(CBSystemInterval, row, 0);
    grid->addLayout(Row({ESystemInterval, UDSystemInterval}), row++, 1);
    grid->addWidget(CBRastrum, row, 0);
    grid->addLayout(Row({ERastrum, label("LScale", "Scale "), EScale, label("LPercent", "%")}), row++, 1);

    auto* group = new QGridLayout(GBNoteInterval);
    group->addWidget(CBNoteInterval, 0, 0, 1, 2);
    group->addWidget(LMeasureCount, 1, 0);
    group->addLayout(Row({UDMeasureCount}), 1, 1);
    group->addWidget(LNoteInterval, 2, 0);
    group->addLayout(Row({EAlignValue, UDAlignValue}), 2, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {BBOk, BBApply, BBCancel, BBHelp}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(GBNoteInterval);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // Asked again at each use, so the bindings follow the unit of whichever piece is set.
    auto metrix = [this] { return Metrix(); };
    auto busy = [this] { return FLoading; };
    FInterval = new TQVLengthEdit(EInterval, UDInterval, this);
    FInterval->Get = [this] { return FStaffInterval; };
    FInterval->Set = [this](double value) { FStaffInterval = value; };
    FInterval->Metrix = metrix;
    FInterval->Busy = busy;
    // setChecked does not emit clicked, so ticking the box here does not run StaffBoxClicked,
    // which would replace the value with the page's interval.
    FInterval->BeforeStep = [this] { CBStaffInterval->setChecked(true); };
    FInterval->Changed = [this] { CBStaffInterval->setChecked(true); };
    FSystem = new TQVLengthEdit(ESystemInterval, UDSystemInterval, this);
    FSystem->Get = [this] { return FSystemInterval; };
    FSystem->Set = [this](double value) { FSystemInterval = value; };
    FSystem->Metrix = metrix;
    FSystem->Busy = busy;
    FSystem->BeforeStep = [this] { CBSystemInterval->setChecked(true); };
    FSystem->Changed = [this] { CBSystemInterval->setChecked(true); };
    // The note spacing: kept in tenths of a millimetre, shown in the page
    // unit; the arrows stand at the shown value x 100 and step 0.1 tenth.
    FSpacing = new TQVLengthEdit(EAlignValue, UDAlignValue, this);
    // The conversion happens on each access, so FSpacingValue stays in tenths whatever unit is
    // displayed.
    FSpacing->Get = [this] { return TenthsMMToMetric(Metrix(), FSpacingValue); };
    FSpacing->Set = [this](double value) { FSpacingValue = static_cast<float>(MetricToTenthsMM(Metrix(), value)); };
    FSpacing->Metrix = metrix;
    FSpacing->Busy = busy;
    FSpacing->Factor = 100;
    FSpacing->BeforeStep = [this] {
        // Worked out at each step because the unit may have changed with the piece. In millimetres
        // 0.1 tenth is 0.01, which at Factor 100 is one unit of the spin control.
        FSpacing->Step = TenthsMMToMetric(Metrix(), 0.1);
        // Ticking by code emits no clicked signal, so the work of modeClicked is repeated here by
        // hand.
        if (!CBNoteInterval->isChecked()) {
            CBNoteInterval->setChecked(true);
            FModeTouched = true;
            RecomputeSpacing();
        }
    };

    // Turns a member function into a slot that runs under Guarded. The inner and outer lambdas
    // copy the member pointer, as the slot outlives this call.
    auto guarded = [this](void (TFPieceProperties::*step)()) {
        return [this, step] { Guarded([this, step] { (this->*step)(); }); };
    };
    // clicked reports user clicks only, so the setChecked calls in Load and the handlers do not
    // come back through these slots.
    connect(CBStaffInterval, &QCheckBox::clicked, this, guarded(&TFPieceProperties::StaffBoxClicked));
    connect(CBSystemInterval, &QCheckBox::clicked, this, guarded(&TFPieceProperties::SystemBoxClicked));
    connect(CBRastrum, &QCheckBox::clicked, this, guarded(&TFPieceProperties::RastrumBoxClicked));
    // currentTextChanged also fires for changes made by code, so RastrumChanged depends on
    // FLoading. textEdited below fires for typing alone, which lets ShowScale rewrite the
    // percentage without a loop.
    connect(ERastrum, &QComboBox::currentTextChanged, this, guarded(&TFPieceProperties::RastrumChanged));
    connect(EScale, &QLineEdit::textEdited, this, guarded(&TFPieceProperties::ScaleTextChanged));
    // Shared by the three spacing controls. Once FModeTouched is set, an old mode below 50 is no
    // longer kept.
    auto modeClicked = [this] {
        Guarded([this] {
            if (FLoading) return;
            FModeTouched = true;
            RecomputeSpacing();
        });
    };
    connect(CBNoteInterval, &QCheckBox::clicked, this, modeClicked);
    connect(LMeasureCount, &QCheckBox::clicked, this, modeClicked);
    // valueChanged fires for Load's setValue too; without the test, loading would tick "Measure
    // count" and mark the mode as touched.
    connect(UDMeasureCount, &QSpinBox::valueChanged, this, [this, modeClicked] {
        if (FLoading) return;
        LMeasureCount->setChecked(true);
        modeClicked();
    });
    // accept comes after Apply, so if Apply throws, the message appears and the dialog stays open
    // with its entries.
    connect(BBOk, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            Apply();
            accept();
        });
    });
    connect(BBApply, &QPushButton::clicked, this, [this] { Guarded([this] { Apply(); }); });
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BBHelp, &QPushButton::clicked, this, [] { ShowHelpTopic("SectionProp"); });
}

// Affects visibility only; Load fills these controls and Apply reads them whether shown or not.
void TFPieceProperties::ShowLessonFields(bool show) {
    for (QWidget* w : std::initializer_list<QWidget*>{LTime, UDTime, CBMute}) w->setVisible(show);
}

// The helpers below build on this null result: without a score they answer millimetres or 0. A
// line space of 0 is what the scale code tests before dividing.
TQVScore* TFPieceProperties::Score() const { return FPiece ? FPiece->Score() : nullptr; }

TQVMetrix TFPieceProperties::Metrix() const {
    const TQVScore* score = Score();
    return score ? score->Page()->Metrix() : TQVMetrix::rmMM;
}

double TFPieceProperties::LineSpace() const {
    const TQVScore* score = Score();
    return score ? score->Page()->GetDimension(PageDim::LineSpace) : 0;
}

double TFPieceProperties::PageInterval() const {
    const TQVScore* score = Score();
    return score ? score->Page()->GetDimension(PageDim::Interval) : 0;
}

double TFPieceProperties::ScoreSystemInterval() const {
    const TQVScore* score = Score();
    return score ? score->GetSystemInterval() : 0;
}

// Passing the piece already set does nothing, so pending entries are kept and changes made to it
// elsewhere are not read again. Null detaches the dialog, leaving the fields as they are while
// Apply has no effect.
void TFPieceProperties::SetPiece(TQVPiece* piece) {
    if (piece == FPiece) return;
    FPiece = piece;
    if (FPiece) Load();
}

// Needs a piece that belongs to a score, as both are dereferenced without a test. FLoading is on
// while the fields are filled, so no handler reacts to a half-loaded state.
void TFPieceProperties::Load() {
    TQVPiece& piece = *FPiece;
    TQVScore& score = *piece.Score();
    FLoading = true;
    EName->setText(QString::fromStdString(piece.Name()));
    UDTempo->setValue(piece.Tempo());
    const uint16_t pickup = piece.Pickup();
    // A word of 776 ticks the box and shows 3 beats of "8"; the off word 4 leaves it unticked with
    // 0 beats and "4" selected. A beat value missing from the list leaves the combo box without a
    // selection.
    CBAuftakt->setChecked(pickup >= 256);
    UDAufTaktNotes->setValue(pickup >> 8);
    CBAuftaktSize->setCurrentIndex(CBAuftaktSize->findText(QString::number(pickup & 0xFF)));
    // The record holds hundredths of a second: 4550 shows as 45, and the remainder survives only
    // in FLoadedTime.
    FLoadedTime = piece.Data().I32(PieceRec::Time);
    UDTime->setValue(FLoadedTime / 100);
    // Read back from the control because of its range: a stored 0 shows as 1, and comparing with 1
    // lets Apply see that the user changed nothing.
    FShownTime = UDTime->value();
    CBMute->setChecked(piece.Mute());
    CBJazzSwing->setChecked(piece.JazzSwing());

    FStaffInterval = piece.GetStaffInterval();
    CBStaffInterval->setChecked(FStaffInterval != 0);
    // The box already carries the answer "no own interval", so the member can take the page's
    // value as a starting point for the arrows.
    if (FStaffInterval == 0) FStaffInterval = PageInterval();
    FInterval->Show();
    FSystemInterval = piece.GetSystemInterval();
    CBSystemInterval->setChecked(FSystemInterval != 0);
    if (FSystemInterval == 0) FSystemInterval = ScoreSystemInterval();
    FSystem->Show();

    // An own scale of 0 means the piece follows the score. FScale keeps the exact percentage
    // rather than one read back from the rounded text, so an untouched dialog does not alter it.
    const double own = piece.Scale();
    CBRastrum->setChecked(own != 0);
    FScale = own != 0 ? own : score.Scale();
    // Clearing and refilling the list changes the current text, which would tick the rastrum box
    // if FLoading were off.
    ERastrum->clear();
    for (int size : StaffSizes)
        ERastrum->addItem(QString::fromStdString(FormatLength(TenthsMMToMetric(Metrix(), size), Metrix())));
    // The rastrum is four line spaces at the scale: a line space of 2 mm at 75 percent gives 2 * 4
    // * 75 / 100 = 6 mm.
    ERastrum->setCurrentText(QString::fromStdString(FormatLength(LineSpace() * 4 * FScale / 100, Metrix())));
    ShowScale();

    // Modes above 50 carry a measure count, so 54 shows 4. Modes 11 to 49 show the mode less 10
    // but leave "Measure count" unticked; the other own modes leave the number as it was.
    FLoadedMode = piece.NoteSpacingMode();
    FModeTouched = false;
    CBNoteInterval->setChecked(FLoadedMode != 0);
    if (FLoadedMode != 0) {
        FSpacingValue = piece.NoteSpacing();
        LMeasureCount->setChecked(FLoadedMode > 50);
        if (FLoadedMode > 50) UDMeasureCount->setValue(std::min(FLoadedMode - 50, 100));
        else if (FLoadedMode > 10 && FLoadedMode < 50) UDMeasureCount->setValue(FLoadedMode - 10);
    } else {
        // Without an own spacing the fields preview the score's: its note spacing and the count
        // from its alignment, or 4 when that holds none.
        FSpacingValue = score.NoteSpacing();
        LMeasureCount->setChecked(false);
        UDMeasureCount->setValue(score.Align() > 50 ? score.Align() - 50 : 4);
    }
    FSpacing->Show();
    FLoading = false;
    // Has to follow the reset of FLoading, since it returns at once while the flag is on. With
    // FModeTouched false it settles FSpacingMode for an Apply without edits.
    RecomputeSpacing();
}

// EScale from the rastrum shown.
void TFPieceProperties::ShowScale() {
    // Reverses the rastrum formula: 6 mm at a line space of 2 mm gives 6 * 100 / 2 / 4 = 75. Text
    // that is no number counts as 0, and so does a missing line space.
    const double lineSpace = LineSpace();
    const double rastrum = ParseLength(ERastrum->currentText().toStdString());
    EScale->setText(lineSpace != 0 ? PercentText(rastrum * 100 / lineSpace / 4) : QString("0"));
}

// The same division as in ShowScale, but stored unrounded; without a line space FScale keeps its
// last value.
void TFPieceProperties::ScaleFromRastrum() {
    const double lineSpace = LineSpace();
    if (lineSpace != 0) FScale = ParseLength(ERastrum->currentText().toStdString()) * 100 / lineSpace / 4;
}

// Ticking and unticking both return the fields to the score's scale. FLoading is needed because
// setting the text would otherwise run RastrumChanged and tick the box again.
void TFPieceProperties::RastrumBoxClicked() {
    if (FLoading || !FPiece) return;
    FLoading = true;
    ERastrum->setCurrentText(
        QString::fromStdString(FormatLength(LineSpace() * 4 * Score()->Scale() / 100, Metrix())));
    FScale = Score()->Scale();
    ShowScale();
    FLoading = false;
}

// A typed or chosen height drives the percentage. Ticking the box makes Apply store the result as
// the piece's own scale.
void TFPieceProperties::RastrumChanged() {
    if (FLoading || !FPiece) return;
    FLoading = true;
    CBRastrum->setChecked(true);
    ScaleFromRastrum();
    ShowScale();
    FLoading = false;
}

// The opposite direction: the percentage drives the height. Text that does not convert, such as a
// field just emptied, changes nothing, so the last readable value stays in force.
void TFPieceProperties::ScaleTextChanged() {
    if (FLoading || !FPiece) return;
    double percent = 0;
    if (!ReadNumber(EScale->text(), percent)) return;
    FLoading = true;
    CBRastrum->setChecked(true);
    ERastrum->setCurrentText(QString::fromStdString(FormatLength(percent * LineSpace() * 4 / 100, Metrix())));
    // Takes the typed number, not the rounded height: 33.33 percent of a 7 mm staff shows as
    // 2.333, which would read back as about 33.329.
    FScale = percent;
    FLoading = false;
}

// Unticking puts 0 into the field, and ticking always starts again from the page's interval, even
// after another value had been typed.
void TFPieceProperties::StaffBoxClicked() {
    if (FLoading) return;
    FStaffInterval = CBStaffInterval->isChecked() ? PageInterval() : 0;
    FInterval->Show();
}

// Unlike the staff interval, unticking leaves the number visible, and ticking fetches the score's
// value only when there is none.
void TFPieceProperties::SystemBoxClicked() {
    if (FLoading || !CBSystemInterval->isChecked() || FSystemInterval != 0) return;
    FSystemInterval = ScoreSystemInterval();
    FSystem->Show();
}

// Keeps FSpacingMode ready for Apply, so it must run after each change of the two boxes or the
// count.
void TFPieceProperties::RecomputeSpacing() {
    if (FLoading) return;
    FSpacingMode = PieceSpacingMode(CBNoteInterval->isChecked(), LMeasureCount->isChecked(),
                                    UDMeasureCount->value(), FModeTouched, FLoadedMode);
    EnableSpacing();
}

void TFPieceProperties::EnableSpacing() {
    const bool own = CBNoteInterval->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{LMeasureCount, UDMeasureCount, LNoteInterval, EAlignValue,
                                                      UDAlignValue})
        w->setEnabled(own);
}

// The values are worked out before the step begins; the changes to the piece then happen inside
// its callback. Does nothing until a piece with a score is set.
void TFPieceProperties::Apply() {
    if (!FPiece || !Score()) return;
    TQVPiece& piece = *FPiece;
    TQVScore& score = *Score();
    const double lineSpace = LineSpace();
    double scale = piece.Scale();
    // Unticked stores 0, so the piece follows the score again. With no line space a percentage
    // cannot be derived, so the stored scale stays and the field shows 0.
    if (!CBRastrum->isChecked()) scale = 0;
    else if (lineSpace != 0) scale = FScale;
    else EScale->setText("0");
    // No pick-up stays as stored (any word below 16 means none).
    const uint16_t pickup =
        !CBAuftakt->isChecked() && piece.Pickup() < 16
            ? piece.Pickup()
            : PiecePickupWord(CBAuftakt->isChecked(), UDAufTaktNotes->value(),
                              CBAuftaktSize->currentIndex() >= 0 ? CBAuftaktSize->currentText().toInt() : 0);
    // The lesson time as stored while its field keeps what it showed (the
    // field holds whole seconds within 1 to 3600).
    const int32_t time = UDTime->value() == FShownTime ? FLoadedTime : UDTime->value() * 100;
    RunPropertyStep(score, ObjectKind::Piece, &piece, [&](TQVUndoRecord* record) {
        piece.SetName(EName->text().toStdString());
        piece.SetTempo(UDTempo->value());
        const uint8_t flags = piece.Data().U8(PieceRec::Flags);
        // Ticking sets bit 0 and leaves the rest; unticking clears the low four bits and keeps the
        // high four, so 0x11 becomes 0x10.
        const auto newFlags = static_cast<uint8_t>(CBMute->isChecked() ? (flags | 1) : (flags & 0xF0));
        // Time and flags are written straight into the record, so the change notice is sent by
        // hand, and only when one of them differs.
        if (time != piece.Data().I32(PieceRec::Time) || newFlags != flags) {
            piece.Data().SetI32(PieceRec::Time, time);
            piece.Data().SetU8(PieceRec::Flags, newFlags);
            piece.NotifyChanged();
        }
        // An unchanged word skips the whole block, so the measures are not fitted again. Their old
        // state must be saved before SetPickup alters them.
        if (pickup != piece.Pickup()) {
            SaveRefittedMeasures(score, piece, record);
            // The model fits the length at the cursor's column: the
            // pick-up's is the first.
            TQVScoreView* view = score.GetActiveWindow();
            const int cursor = view ? view->FCursorMeasure : 0;
            if (view) view->FCursorMeasure = 0;
            // The cursor is moved only for this call and has to return on both paths, or a failed
            // change would leave the view at the first measure.
            try {
                piece.SetPickup(pickup);
            } catch (...) {
                if (view) view->FCursorMeasure = cursor;
                throw;
            }
            if (view) view->FCursorMeasure = cursor;
        }
        piece.SetJazzSwing(CBJazzSwing->isChecked());
        // The member may hold the page's interval merely for display, so the box decides, and 0 is
        // stored when it is off.
        piece.SetStaffInterval(CBStaffInterval->isChecked() ? FStaffInterval : 0);
        piece.SetSystemInterval(CBSystemInterval->isChecked() ? FSystemInterval : 0);
        piece.SetNoteSpacingMode(FSpacingMode);
        piece.SetNoteSpacing(FSpacingValue);
        // Tested and saved ahead of SetScale: afterwards the comparison would no longer show a
        // change and the texts would already be rescaled.
        if (scale != piece.Scale()) SaveScaledTexts(score, piece, record);
        piece.SetScale(scale);
    });
}

// The frame rectangle is taken after the base class has handled the event and handed over so the
// helper topics know the dialog's place and size.
void TFPieceProperties::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    const QRect r = frameGeometry();
    ShowHelperTopics({"SectionProp"}, true, r.left(), r.top(), r.width(), r.height());
}

// Other keys reach QDialog, so Escape still cancels.
void TFPieceProperties::keyPressEvent(QKeyEvent* event) {
    // Enter does not close the dialog: OK is no default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
    QDialog::keyPressEvent(event);
}

// Keeps exceptions of a step from travelling into Qt's event handling, which does not support
// them. Only types derived from std::exception are caught, and changes the step made before
// throwing are not taken back here.
void TFPieceProperties::Guarded(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& error) {
        ShowMessageBlock(windowTitle().toStdString(), error.what(), 0, nullptr, nullptr, mbOk);
    }
}

} // namespace qv
