// The new piece wizard's Layout page: the piece's own staff and system
// intervals, staff size (rastrum or scale) and note spacing, each 0 (the
// score's) until its box is ticked, shown in the page's measuring unit.
#include "editor/setup/newmovement.h"

#include "controls/language/language.h"
#include "editor/setup/lengths.h"
#include "model/movement.h"
#include "model/page.h"
#include "model/score.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <string>

namespace qv {

namespace {

// The rastrum list: staff heights in tenths of a millimetre.
constexpr int Rastra[10] = {30, 40, 50, 55, 60, 70, 75, 80, 90, 100};

// Only the note spacing field is read through this; ERastrum is a combo box and goes through
// currentText.
std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

} // namespace

// Creates the controls, lays them out, gives each length field its callbacks and connects the
// signals last. That order lets starting values such as the measure count of 3 be set without a
// handler running and writing them to a piece.
void TFNewPiece::BuildLayoutPage(QWidget* page) {
    auto named = [page](auto* control, const char* name) { return Named(control, name); };
    LMetric = named(new QLabel(page), "LMetric");
    CBStaffInterval = named(new QCheckBox("Staff interval", page), "CBStaffInterval");
    EInterval = named(new QLineEdit(page), "EInterval");
    UDInterval = named(new QSpinBox(page), "UDInterval");
    UDInterval->setRange(0, 10000);
    CBSystemInterval = named(new QCheckBox("System interval", page), "CBSystemInterval");
    ESystemInterval = named(new QLineEdit(page), "ESystemInterval");
    UDSystemInterval = named(new QSpinBox(page), "UDSystemInterval");
    UDSystemInterval->setRange(0, 10000);
    CBRastrum = named(new QCheckBox("Rastrum", page), "CBRastrum");
    ERastrum = named(new QComboBox(page), "ERastrum");
    ERastrum->setEditable(true);
    ERastrum->setInsertPolicy(QComboBox::NoInsert);
    EScale = named(new QLineEdit("100", page), "EScale");
    for (QWidget* control : {static_cast<QWidget*>(EInterval), static_cast<QWidget*>(ESystemInterval),
                             static_cast<QWidget*>(ERastrum), static_cast<QWidget*>(EScale)})
        control->setMaximumWidth(110);

    auto* spacing = named(new QGroupBox(page), "GBNoteInterval");
    CBNoteInterval = named(new QCheckBox(" Note spacing ", spacing), "CBNoteInterval");
    RBEvenly = named(new QRadioButton("Evenly", spacing), "RBEvenly");
    UDMeasureCount = named(new QSpinBox(spacing), "UDMeasureCount");
    UDMeasureCount->setRange(1, 89);
    UDMeasureCount->setValue(3);
    RBProportional = named(new QRadioButton("Proportional", spacing), "RBProportional");
    EAlignValue = named(new QLineEdit(spacing), "EAlignValue");
    UDAlignValue = named(new QSpinBox(spacing), "UDAlignValue");
    // The spin counts hundredths, so 0 to 1000 covers 0.00 to 10.00 and the starting 500 stands
    // for 5.00.
    UDAlignValue->setRange(0, 1000);
    UDAlignValue->setValue(500);
    EAlignValue->setMaximumWidth(110);

    auto* grid = new QGridLayout;
    grid->addWidget(CBStaffInterval, 0, 0);
    grid->addWidget(EInterval, 0, 1);
    grid->addWidget(UDInterval, 0, 2);
    grid->addWidget(CBSystemInterval, 1, 0);
    grid->addWidget(ESystemInterval, 1, 1);
    grid->addWidget(UDSystemInterval, 1, 2);
    grid->addWidget(CBRastrum, 2, 0);
    grid->addWidget(ERastrum, 2, 1);
    grid->addWidget(Named(new QLabel("Scale ", page), "LScale"), 3, 0);
    grid->addWidget(EScale, 3, 1);
    grid->setColumnStretch(3, 1);
    auto* spacingGrid = new QGridLayout(spacing);
    spacingGrid->addWidget(CBNoteInterval, 0, 0, 1, 3);
    spacingGrid->addWidget(RBEvenly, 1, 0, 1, 3);
    spacingGrid->addWidget(Named(new QLabel("Measure count", spacing), "LMeasureCount"), 2, 0);
    spacingGrid->addWidget(UDMeasureCount, 2, 1);
    spacingGrid->addWidget(RBProportional, 3, 0, 1, 3);
    spacingGrid->addWidget(Named(new QLabel("Space between notes", spacing), "LAlignValue"), 4, 0);
    spacingGrid->addWidget(EAlignValue, 4, 1);
    spacingGrid->addWidget(UDAlignValue, 4, 2);
    spacingGrid->setColumnStretch(3, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(LMetric);
    layout->addLayout(grid);
    layout->addWidget(spacing);
    layout->addStretch(1);

    auto metrix = [this] { return FPreview->Page()->Metrix(); };
    auto busy = [this] { return FLayoutGuard; };
    auto partNames = [this] {
        if (CBPartNames->isChecked()) UpdatePartNames();
    };

    // Staff interval: the piece's own, else the page's.
    FInterval = new TQVLengthEdit(EInterval, UDInterval, this);
    FInterval->Metrix = metrix;
    FInterval->Busy = busy;
    FInterval->AllowMinus = true; // a typed "-" reads 0
    // 0 marks a piece without an interval of its own, so both that and a missing piece show the
    // page's.
    FInterval->Get = [this] {
        TQVPiece* piece = PreviewPiece();
        const double own = piece ? piece->GetStaffInterval() : 0;
        return own != 0 ? own : FPreview->Page()->Interval();
    };
    // Typing a value ticks the box. setChecked does not emit clicked, so StaffIntervalTicked does
    // not run here and overwrite the typed value with the page's interval.
    FInterval->Set = [this](double value) {
        if (TQVPiece* piece = PreviewPiece()) piece->SetStaffInterval(value);
        CBStaffInterval->setChecked(true);
    };
    // A piece still at 0 first takes over the page's interval, the value the field already shows
    // through Get. With 12 on the page, the piece holds 12 of its own before the step.
    FInterval->BeforeStep = [this] {
        CBStaffInterval->setChecked(true);
        TQVPiece* piece = PreviewPiece();
        if (piece && piece->GetStaffInterval() == 0) piece->SetStaffInterval(FPreview->Page()->Interval());
    };
    FInterval->Changed = partNames;

    // System interval: the piece's own, else the score's; typing leaves the box.
    FSystemIntervalEdit = new TQVLengthEdit(ESystemInterval, UDSystemInterval, this);
    FSystemIntervalEdit->Metrix = metrix;
    FSystemIntervalEdit->Busy = busy;
    FSystemIntervalEdit->AllowMinus = true;
    FSystemIntervalEdit->Get = [this] {
        TQVPiece* piece = PreviewPiece();
        const double own = piece ? piece->GetSystemInterval() : 0;
        return own != 0 ? own : FPreview->GetSystemInterval();
    };
    FSystemIntervalEdit->Set = [this](double value) {
        if (TQVPiece* piece = PreviewPiece()) piece->SetSystemInterval(value);
    };
    FSystemIntervalEdit->BeforeStep = [this] {
        CBSystemInterval->setChecked(true);
        TQVPiece* piece = PreviewPiece();
        if (piece && piece->GetSystemInterval() == 0) piece->SetSystemInterval(FPreview->GetSystemInterval());
    };
    FSystemIntervalEdit->Changed = partNames;

    // Space between notes: the spin stands at the value x 100.
    FAlignValue = new TQVLengthEdit(EAlignValue, UDAlignValue, this);
    FAlignValue->Factor = 100;
    FAlignValue->Step = 0.01;
    FAlignValue->Metrix = metrix;
    FAlignValue->Busy = busy;
    FAlignValue->AllowMinus = true;
    // The piece and the score hold note spacing in tenths of a millimetre, while the field works
    // in the page's unit; Get converts one way and Set the other. The two interval fields pass
    // their values unconverted.
    FAlignValue->Get = [this] {
        TQVPiece* piece = PreviewPiece();
        const double own = piece ? piece->NoteSpacing() : 0;
        return TenthsMMToMetric(FPreview->Page()->Metrix(), own != 0 ? own : FPreview->NoteSpacing());
    };
    FAlignValue->Set = [this](double value) {
        if (TQVPiece* piece = PreviewPiece())
            piece->SetNoteSpacing(static_cast<float>(MetricToTenthsMM(FPreview->Page()->Metrix(), value)));
    };
    FAlignValue->BeforeStep = [this] { CBNoteInterval->setChecked(true); };
    FAlignValue->Changed = [this] { NoteSpacingChanged(); };

    connect(CBStaffInterval, &QCheckBox::clicked, this, [this] { Guarded([this] { StaffIntervalTicked(); }); });
    connect(CBSystemInterval, &QCheckBox::clicked, this, [this] { Guarded([this] { SystemIntervalTicked(); }); });
    connect(CBRastrum, &QCheckBox::clicked, this, [this] { Guarded([this] { RastrumTicked(); }); });
    // editTextChanged fires for changes made by code as well, so RastrumEdited depends on
    // FLayoutGuard while the list is filled. textEdited, used for the scale, fires for typing
    // only.
    connect(ERastrum, &QComboBox::editTextChanged, this, [this] { Guarded([this] { RastrumEdited(); }); });
    connect(EScale, &QLineEdit::textEdited, this, [this] { Guarded([this] { ScaleEdited(); }); });
    connect(CBNoteInterval, &QCheckBox::clicked, this, [this] { Guarded([this] { NoteSpacingChanged(); }); });
    for (QRadioButton* button : {RBEvenly, RBProportional})
        connect(button, &QRadioButton::clicked, this, [this] {
            if (FLayoutGuard) return;
            // Ticked first, because NoteSpacingChanged reads the box and would store mode 0
            // without it.
            CBNoteInterval->setChecked(true);
            Guarded([this] { NoteSpacingChanged(); });
            UpdateStates();
        });
    connect(UDMeasureCount, &QSpinBox::valueChanged, this, [this] {
        // valueChanged also fires when ShowLayoutValues sets the count; without this check,
        // loading the page would tick the box.
        if (FLayoutGuard) return;
        CBNoteInterval->setChecked(true);
        Guarded([this] { NoteSpacingChanged(); });
    });
}

// Loads the page from the preview score. FLayoutGuard stays up throughout, since filling the
// controls emits change signals whose handlers would write to the piece. Nested signals cannot
// lower the flag early, as RastrumEdited and ScaleEdited return before touching it.
void TFNewPiece::ShowLayoutValues() {
    FLayoutGuard = true;
    TQVScore& score = *FPreview;
    TQVPage& page = *score.Page();
    const TQVMetrix metrix = page.Metrix();
    FInterval->Show();
    FSystemIntervalEdit->Show();
    ERastrum->clear();
    for (int tenths : Rastra) ERastrum->addItem(QString::fromStdString(FormatLength(TenthsMMToMetric(metrix, tenths), metrix)));
    // A staff is four line spaces high: at scale 100 and a line space of 1.75 the text is 100 * 4
    // * 1.75 / 100 = 7. It is set after the list, as adding the first item to an empty combo box
    // selects it and changes the text.
    ERastrum->setEditText(QString::fromStdString(FormatLength(score.Scale() * 4 * page.LineSpace() / 100, metrix)));
    const int align = score.Align();
    // Below 50 the score spaces evenly and the measure count is the value less 10, so 13 shows 3;
    // results under 1 are raised to 1 by the spin's range. 50 to 99 means proportional, and from
    // 100 the buttons keep their state.
    if (align < 50) {
        RBEvenly->setChecked(true);
        UDMeasureCount->setValue(align - 10);
    } else if (align < 100) {
        RBProportional->setChecked(true);
    }
    FAlignValue->Show();
    const int unit = metrix == TQVMetrix::rmInches ? 15 : metrix == TQVMetrix::rmPixels ? 16 : 14;
    LMetric->setText(QString::fromStdString(Message(13) + ": " + Message(unit)));
    FLayoutGuard = false;
}

// Ticking makes the page's present interval the piece's own; clearing stores 0, after which Show
// falls back on the page's. With 12 on the page the field reads 12 either way.
void TFNewPiece::StaffIntervalTicked() {
    TQVPiece* piece = PreviewPiece();
    if (FLayoutGuard || !piece) return;
    piece->SetStaffInterval(CBStaffInterval->isChecked() ? FPreview->Page()->Interval() : 0);
    FInterval->Show();
}

void TFNewPiece::SystemIntervalTicked() {
    TQVPiece* piece = PreviewPiece();
    if (FLayoutGuard || !piece) return;
    piece->SetSystemInterval(CBSystemInterval->isChecked() ? FPreview->GetSystemInterval() : 0);
    FSystemIntervalEdit->Show();
}

void TFNewPiece::RastrumTicked() {
    TQVPiece* piece = PreviewPiece();
    if (FLayoutGuard || !piece) return;
    const double lineSpace = FPreview->Page()->LineSpace();
    const double rastrum = ParseLength(ERastrum->currentText().toStdString());
    // Turns a staff height into a percentage, the reverse of the sum in ShowLayoutValues: 7 * 100
    // / 1.75 / 4 = 100. A cleared box stores 0, the score's scale, and so does a line space of 0,
    // which avoids the division.
    piece->SetScale(CBRastrum->isChecked() && lineSpace > 0 ? rastrum * 100 / lineSpace / 4 : 0);
}

void TFNewPiece::RastrumEdited() {
    TQVPiece* piece = PreviewPiece();
    if (FLayoutGuard || !piece) return;
    CBRastrum->setChecked(true);
    const double lineSpace = FPreview->Page()->LineSpace();
    if (lineSpace <= 0) return;
    const double scale = ParseLength(ERastrum->currentText().toStdString()) * 100 / lineSpace / 4;
    piece->SetScale(scale);
    FLayoutGuard = true;
    // The piece keeps the exact scale and the field a rounded one: a rastrum of 7.5 at a line
    // space of 1.75 gives 107.142857, shown as 107.14.
    EScale->setText(QString::number(std::round(scale * 100) / 100, 'f', 2));
    FLayoutGuard = false;
}

void TFNewPiece::ScaleEdited() {
    TQVPiece* piece = PreviewPiece();
    if (FLayoutGuard || !piece) return;
    bool ok = false;
    const double scale = EScale->text().trimmed().toDouble(&ok);
    // Empty or half-typed text that is no number leaves the piece's scale as it was.
    if (!ok) return;
    piece->SetScale(scale);
    const TQVMetrix metrix = FPreview->Page()->Metrix();
    // setEditText fires editTextChanged. Without the guard RastrumEdited would tick CBRastrum,
    // work the scale out again from the formatted length and rewrite the field the user is typing
    // in.
    FLayoutGuard = true;
    ERastrum->setEditText(QString::fromStdString(FormatLength(FPreview->Page()->LineSpace() * 4 * scale / 100, metrix)));
    FLayoutGuard = false;
}

void TFNewPiece::NoteSpacingChanged() {
    TQVPiece* piece = PreviewPiece();
    if (FLayoutGuard || !piece) return;
    uint8_t mode = 0;
    // Mode 0 leaves the spacing to the score; it also results when neither button is chosen.
    // Evenly adds 10 to the count, so 3 is stored as 13, and Proportional is 50, matching how
    // ShowLayoutValues reads the score's value.
    if (CBNoteInterval->isChecked()) {
        if (RBEvenly->isChecked()) mode = static_cast<uint8_t>(UDMeasureCount->value() + 10);
        else if (RBProportional->isChecked()) mode = 50;
    }
    piece->SetNoteSpacingMode(mode);
    piece->SetNoteSpacing(
        static_cast<float>(MetricToTenthsMM(FPreview->Page()->Metrix(), ParseLength(Text(EAlignValue)))));
}

} // namespace qv
