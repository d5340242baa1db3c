/*
 * Shows the properties of one staff in a dialog and writes them back to the score. SetStaff fills
 * the controls from the staff, the handlers keep dependent controls in step while the user edits,
 * and Apply stores everything within one property step. FLoading marks changes made by the code,
 * so that the handlers do not take them for the user's. The staff height and its percentage are
 * two views of one value, both based on the height of four line spaces. In the tuning grid the
 * strings run upwards: string 0 is in the bottom row.
 */
#include "editor/setup/staffproperties.h"

#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/settings/settingsstore.h"
#include "editor/document/documenthost.h"
#include "editor/setup/keynames.h"
#include "editor/setup/lengths.h"
#include "editor/setup/propertystep.h"
#include "editor/setup/scorebuild.h"
#include "editor/tools/popups/choosepitch.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/page.h"
#include "model/part.h"
#include "model/staff.h"
#include "playback/dialogs/dialogservices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

namespace qv {

namespace {

constexpr const char* Section = "FStaffProperties";
constexpr int MaxListedLines = 12;
// The staff heights offered, in tenths of a millimetre.
constexpr int StaffSizes[] = {30, 40, 50, 55, 60, 70, 75, 80, 90, 100};

// The tuning column's editor: a drop-down list of the key names.
// The tuning cell's editor: the pick list of keys and an ellipsis button
// that opens the pitch chooser under the cell; the chosen key is written
// into the cell (the chooser's octaves count from 0 at its third button, so
// its keys run 12 above the list's).
class TTuningDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The chooser may answer after the editor has closed or the row has gone. The list is
    // therefore held by a QPointer and the cell by a persistent index, and each is tested before
    // use.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        auto* editor = new QWidget(parent);
        editor->setObjectName("TuningEditor");
        auto* list = new QComboBox(editor);
        list->addItems(TuningKeyNames());
        auto* ellipsis = Named(new QToolButton(editor), "SBTuning");
        ellipsis->setText("...");
        auto* layout = new QHBoxLayout(editor);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(list, 1);
        layout->addWidget(ellipsis);
        const QPersistentModelIndex cell(index);
        QObject::connect(ellipsis, &QToolButton::clicked, editor, [editor, list, cell] {
            const QPointer<QComboBox> open(list);
            // Adds the 12 keys that separate the chooser from the list: list entry 40 opens the
            // chooser at 52, and an answer of 52 selects entry 40 again. With nothing selected the
            // index is -1, and the chooser starts at 12.
            OpenPitchChooser(editor, editor->rect(), std::max(list->currentIndex(), 0) + 12, 1, [cell, open](int key) {
                const QStringList names = TuningKeyNames();
                // Answers below the list's first key or beyond its last have no name to write and
                // are dropped.
                if (key < 12 || key - 12 >= names.size()) return;
                if (open) open->setCurrentIndex(key - 12); // the editor still open commits the same
                if (cell.isValid()) const_cast<QAbstractItemModel*>(cell.model())->setData(cell, names[key - 12]);
            });
        });
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* list = editor->findChild<QComboBox*>();
        // Text that is not in the list gives -1, so nothing is selected; setModelData then writes
        // back an empty text.
        list->setCurrentIndex(list->findText(index.data().toString()));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        model->setData(index, editor->findChild<QComboBox*>()->currentText());
    }
};

// The unit a staff height is shown with.
std::string UnitSuffix(TQVMetrix metrix) {
    switch (metrix) {
    case TQVMetrix::rmInches: return "in";
    case TQVMetrix::rmPixels: return "p";
    default: return "mm";
    }
}

} // namespace

TFStaffProperties::TFStaffProperties(TQVDocumentHost& host, QWidget* parent)
    : TFPropertyDialog(host, Section, "StaffProp", "StaffProperties", parent) {
    setWindowTitle("Staff properties");
    TECFormLanguage* language = CreateFormLanguage(this, Section);

    CBLineCount = Named(new QComboBox(this), "CBLineCount");
    // Each entry's index equals its line count here, but counts added later by SelectLineCount
    // break that, so the count is read from the text.
    for (int n = 0; n <= MaxListedLines; ++n) CBLineCount->addItem(QString::number(n));
    CBMute = Named(new QCheckBox("Mute", this), "CBMute");
    GBTab = Named(new QGroupBox(this), "GBTab");
    CBTab = Named(new QCheckBox("Tablature ", this), "CBTab");
    UDFretCount = Named(new QSpinBox(GBTab), "UDFretCount");
    // setValue holds to this range: a staff with 2 frets would be shown, and applied, as 3. The
    // upper end also keeps the value within the byte Apply casts it to.
    UDFretCount->setRange(3, 48);
    SGTuning = Named(new QTableWidget(1, 2, GBTab), "SGTuning");
    SGTuning->horizontalHeader()->hide();
    SGTuning->verticalHeader()->hide();
    SGTuning->setColumnWidth(0, 30);
    SGTuning->horizontalHeader()->setStretchLastSection(true);
    SGTuning->setItemDelegateForColumn(1, new TTuningDelegate(SGTuning));
    CBStem = Named(new QCheckBox("Show duration", GBTab), "CBStem");
    CBRastrum = Named(new QCheckBox("Rastrum", this), "CBRastrum");
    ERastrum = Named(new QComboBox(this), "ERastrum");
    ERastrum->setEditable(true);
    // A height typed by hand stays in the edit and is not added to the list of offered sizes.
    ERastrum->setInsertPolicy(QComboBox::NoInsert);
    EScale = Named(new QLineEdit(this), "EScale");
    BBOk = Named(new QPushButton("&Ok", this), "BBOk");
    BBApply = Named(new QPushButton("Apply", this), "BBApply");
    BBCancel = Named(new QPushButton("Cancel", this), "BBCancel");
    BBHelp = Named(new QPushButton("Help", this), "BBHelp");
    // With auto-default on, Qt could let Enter in a field press one of these buttons.
    for (QPushButton* b : {BBOk, BBApply, BBCancel, BBHelp}) b->setAutoDefault(false);

    auto* top = new QGridLayout;
    top->addWidget(Named(new QLabel("Line count", this), "LLineCount"), 0, 0);
    top->addWidget(CBLineCount, 0, 1);
    top->addWidget(CBMute, 0, 2);
    auto* tab = new QGridLayout(GBTab);
    tab->addWidget(CBTab, 0, 0, 1, 2);
    tab->addWidget(Named(new QLabel("Fret count", GBTab), "LFretCount"), 1, 0);
    tab->addWidget(UDFretCount, 1, 1);
    tab->addWidget(Named(new QLabel("Tuning", GBTab), "LTuning"), 2, 0, 1, 2);
    tab->addWidget(SGTuning, 3, 0, 1, 2);
    tab->addWidget(CBStem, 4, 0, 1, 2);
    auto* size = new QHBoxLayout;
    size->addWidget(CBRastrum);
    size->addWidget(ERastrum, 1);
    size->addWidget(Named(new QLabel("Scale ", this), "LScale"));
    size->addWidget(EScale);
    size->addWidget(Named(new QLabel("%", this), "LPercent"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {BBOk, BBApply, BBCancel, BBHelp}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(GBTab, 1);
    layout->addLayout(size);
    layout->addLayout(buttons);

    // Connected after the widgets exist and the list is filled: adding the first entry already
    // changes the current index, and ResizeGrid needs the grid.
    connect(CBLineCount, &QComboBox::currentIndexChanged, this, [this] { ResizeGrid(LineCount()); });
    // clicked is sent for the user's clicks and not for setChecked, so SetStaff can set the box
    // without putting the default tuning over the staff's own.
    connect(CBTab, &QCheckBox::clicked, this, [this] { TabClicked(); });
    connect(CBRastrum, &QCheckBox::clicked, this, [this] { RastrumClicked(); });
    // Sent for changes by code as well as for typing, hence the test of FLoading. A height the
    // user enters or picks switches the rastrum on.
    connect(ERastrum, &QComboBox::currentTextChanged, this, [this] {
        if (FLoading) return;
        CBRastrum->setChecked(true);
        ShowScale();
    });
    // textEdited is not sent by setText, so ShowScale can write the percentage without coming back
    // through ScaleEdited.
    connect(EScale, &QLineEdit::textEdited, this, [this] { ScaleEdited(); });
    connect(BBApply, &QPushButton::clicked, this, Guarded([this] { Apply(); }));
    // accept() follows Apply, so an exception from Apply skips it.
    connect(BBOk, &QPushButton::clicked, this, Guarded([this] {
                Apply();
                accept();
            }));
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BBHelp, &QPushButton::clicked, this, [] { ShowHelpTopic("StaffProp"); });

    // Gives the grid its first row with both cells, and greys the tablature controls, before any
    // staff is set.
    ResizeGrid(1);
    TabEnabled();
    resize(360, 480);
    language->Loaded();
    FinishForm();
}

// --- values of the staff's score -----------------------------------------------------------------

double TFStaffProperties::LineSpace() const {
    const TQVScore* score = FStaff && FStaff->Part() ? FStaff->Part()->Score() : nullptr;
    return score ? score->GetViewPage(1)->GetDimension(PageDim::LineSpace) : 0;
}

double TFStaffProperties::PieceScale() const {
    const TQVPart* part = FStaff ? FStaff->Part() : nullptr;
    const TQVScore* score = part ? part->Score() : nullptr;
    if (!score) return 100;
    // A piece's own scale counts unless it rounds to 0, in which case the score's scale applies.
    // Without a score the result is 100, which changes nothing in the products it enters.
    if (const TQVPiece* piece = part->Piece(); piece && std::lround(piece->Scale()) != 0) return piece->Scale();
    return score->GetScale();
}

static TQVMetrix StaffMetrix(const TQVStaff* staff) {
    const TQVScore* score = staff && staff->Part() ? staff->Part()->Score() : nullptr;
    return score ? score->GetViewPage(1)->Metrix() : TQVMetrix::rmMM;
}

// setEditText sends currentTextChanged, whose handler would tick the rastrum box and rewrite the
// percentage. Callers therefore set FLoading around this call.
void TFStaffProperties::WriteHeight(double height) {
    const TQVMetrix metrix = StaffMetrix(FStaff);
    ERastrum->setEditText(QString::fromStdString(FormatLength(height, metrix) + UnitSuffix(metrix)));
}

// The height in the edit as a percentage of the unscaled staff height.
void TFStaffProperties::ShowScale() {
    const double space = LineSpace();
    if (space == 0) {
        EScale->setText("0");
        return;
    }
    // The height of a five-line staff is 4 spaces. With a space of 1.75, a height of 8.75 gives
    // 8.75 * 100 / 1.75 / 4 = 125. The piece's scale is still contained in this figure; Apply
    // takes it out.
    const double percent = ParseLength(ERastrum->currentText().toStdString()) * 100 / space / 4;
    // Rounded to two decimals: 33.3333 is shown as 33.33.
    EScale->setText(QString::number(std::round(percent * 100) / 100, 'g', 12));
}

// The reverse of ShowScale: 50 percent at a space of 1.75 writes a height of 3.5. Text that is not
// a number, such as an empty edit while typing, leaves the height alone.
void TFStaffProperties::ScaleEdited() {
    if (FLoading) return;
    bool ok = false;
    const double percent = EScale->text().trimmed().toDouble(&ok);
    if (!ok) return;
    CBRastrum->setChecked(true);
    const bool loading = FLoading;
    // Keeps the text handler from calling ShowScale, which would replace the percentage under the
    // user's cursor with its rounded form.
    FLoading = true;
    WriteHeight(percent * LineSpace() * 4 / 100);
    FLoading = loading;
}

// --- loading -------------------------------------------------------------------------------------------

int TFStaffProperties::LineCount() const { return CBLineCount->currentText().toInt(); }

void TFStaffProperties::SelectLineCount(int count) {
    int index = CBLineCount->findText(QString::number(count));
    // A count the list does not offer is shown as it is, and kept.
    if (index < 0) {
        CBLineCount->addItem(QString::number(count));
        index = CBLineCount->count() - 1;
    }
    CBLineCount->setCurrentIndex(index);
    // Called directly because setCurrentIndex sends no signal when the index stays the same.
    // SetStaff relies on the rows being there when this returns.
    ResizeGrid(count);
}

void TFStaffProperties::ResizeGrid(int count) {
    // Keeps one row even for a count of 0. Shrinking drops rows from the bottom with their text;
    // the rows that remain keep theirs, and new ones start blank.
    const int rows = std::max(1, count);
    SGTuning->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        auto* number = new QTableWidgetItem(QString::number(r + 1));
        // Enabled alone, without the editable flag: the row number cannot be typed over.
        number->setFlags(Qt::ItemIsEnabled);
        SGTuning->setItem(r, 0, number);
        if (!SGTuning->item(r, 1)) SGTuning->setItem(r, 1, new QTableWidgetItem());
    }
}

// Finds the key by comparing the cell's text with the name of each key from 0 to 127. The result
// is -1 for a missing or blank cell and for text that names none of them, and Apply takes that as
// no change.
int TFStaffProperties::RowKey(int row) const {
    const QTableWidgetItem* cell = SGTuning->item(row, 1);
    if (!cell) return -1;
    const QString text = cell->text();
    if (text.isEmpty()) return -1;
    for (int key = 0; key < 128; ++key)
        if (QString::fromStdString(TuningKeyName(key)) == text) return key;
    return -1;
}

void TFStaffProperties::TabEnabled() {
    const bool on = CBTab->isChecked();
    UDFretCount->setEnabled(on);
    SGTuning->setEnabled(on);
    CBStem->setEnabled(on);
}

void TFStaffProperties::SetStaff(TQVStaff* staff) {
    // Setting the same staff again does not reload it, so edits not yet applied stay in the
    // controls. With null the controls keep their contents, and Apply does nothing as it finds no
    // score.
    if (staff == FStaff) return;
    FStaff = staff;
    if (!staff) return;
    FLoading = true;
    // First, because it gives the grid one row for each line; the tuning below is written into
    // rows that must exist.
    SelectLineCount(staff->LineCount());
    CBTab->setChecked(staff->Data().U8(StaffRec::Kind) != 0);
    UDFretCount->setValue(staff->FretCount());
    CBStem->setChecked(staff->ShowDuration());
    CBMute->setChecked(staff->Mute());
    const int lines = staff->LineCount();
    // Rows kept by ResizeGrid still hold the names of the previous staff.
    for (int r = 0; r < SGTuning->rowCount(); ++r) SGTuning->item(r, 1)->setText(QString());
    if (CBTab->isChecked()) {
        for (int i = 0; i < lines && i < TuningSize; ++i) {
            const std::string name = TuningKeyName(staff->GetStringTuning(i));
            // On a staff of 6 lines string 0 goes to row 5 and string 5 to row 0. Apply uses the
            // same formula to read them back.
            if (!name.empty()) SGTuning->item(lines - 1 - i, 1)->setText(QString::fromStdString(name));
        }
    }
    ERastrum->clear();
    const TQVMetrix metrix = StaffMetrix(staff);
    for (int tenths : StaffSizes)
        ERastrum->addItem(QString::fromStdString(FormatLength(TenthsMMToMetric(metrix, tenths), metrix) +
                                                 UnitSuffix(metrix)));
    const double own = staff->Scale();
    // A scale that rounds to 100 counts as no scale of its own: the box stays clear, and Apply
    // then stores 100.
    CBRastrum->setChecked(std::lround(own) != 100);
    const double unscaled = LineSpace() * 4 * PieceScale() / 100;
    // With a space of 1.75, a piece scale of 80 and a staff scale of 50, the piece alone gives 7 *
    // 80 / 100 = 5.6 and the staff 2.8. ShowScale then reads 40, the two scales combined.
    WriteHeight(CBRastrum->isChecked() ? unscaled * own / 100 : unscaled);
    ShowScale();
    TabEnabled();
    FLoading = false;
}

// --- the controls' handlers ---------------------------------------------------------------------------

void TFStaffProperties::TabClicked() {
    TabEnabled();
    if (FLoading) return;
    if (CBTab->isChecked()) {
        // Makes six rows before the tuning is written into them. The line count, frets and tuning
        // in the controls are replaced by the defaults; the staff itself changes on Apply.
        SelectLineCount(6);
        UDFretCount->setValue(24);
        // The top row is the highest string.
        for (int r = 0; r < 6; ++r)
            SGTuning->item(r, 1)->setText(QString::fromStdString(TuningKeyName(SetupTabTuning[5 - r])));
    } else {
        // The change to 5 lines would otherwise reach ResizeGrid and cut the grid to five rows;
        // with the signal blocked the rows and their names stay.
        const QSignalBlocker keepRows(CBLineCount);
        CBLineCount->setCurrentIndex(CBLineCount->findText("5"));
    }
}

// Either way the box is clicked, the height returns to that of a staff without a scale of its own.
// Without FLoading the text handler would tick the box again just after the user cleared it.
// ShowScale does not look at the flag and is called by hand.
void TFStaffProperties::RastrumClicked() {
    if (FLoading) return;
    FLoading = true;
    WriteHeight(LineSpace() * 4 * PieceScale() / 100);
    FLoading = false;
    ShowScale();
}

// --- Apply ------------------------------------------------------------------------------------------------

void TFStaffProperties::Apply() {
    TQVStaff* staff = FStaff;
    TQVPart* part = staff ? staff->Part() : nullptr;
    TQVScore* score = part ? part->Score() : nullptr;
    if (!score) return;
    RunPropertyStep(*score, ObjectKind::Staff, staff, [&](TQVUndoRecord* record) {
        bool recompute = false;
        // Set before the tuning, since the loop below takes the number of strings from the staff.
        // The clamp keeps the count within the byte it is cast to.
        staff->SetLineCount(static_cast<uint8_t>(std::clamp(LineCount(), 0, 255)));
        if (CBTab->isChecked()) {
            // Positions need computing anew when the staff becomes a tablature; one that already
            // was skips this unless a string's tuning changes below.
            if (staff->Data().U8(StaffRec::Kind) != 1) {
                staff->SetTablature(true);
                recompute = true;
            }
        } else {
            staff->SetTablature(false);
        }
        staff->SetFretCount(static_cast<uint8_t>(UDFretCount->value()));
        staff->SetShowDuration(CBStem->isChecked());
        staff->SetMute(CBMute->isChecked());
        const int lines = staff->LineCount();
        for (int i = 0; i < lines && i < TuningSize; ++i) {
            const int row = lines - 1 - i;
            const int key = row < SGTuning->rowCount() ? RowKey(row) : -1;
            // A blank or unknown cell leaves the string as it was, and an unchanged key does not
            // cause a recomputation.
            if (key < 0 || key == staff->GetStringTuning(i)) continue;
            staff->SetStringTuning(i, static_cast<uint8_t>(key));
            // On a staff without tablature the tuning is stored, but there are no tablature
            // positions to renew.
            recompute = staff->Tablature();
        }
        const double space = LineSpace();
        if (!CBRastrum->isChecked()) {
            staff->SetScale(100);
        } else if (space != 0) {
            // Turns the height back into the staff's own scale by taking out the piece's. In the
            // example of SetStaff, 2.8 * 10000 / 1.75 / 4 / 80 = 50, the value it started from.
            staff->SetScale(ParseLength(ERastrum->currentText().toStdString()) * 10000 / space / 4 / PieceScale());
        } else {
            EScale->setText("0");
        }
        if (recompute) {
            // The notes' strings and frets change with the tuning: the
            // measures go into the step first.
            for (int m = 0; m < part->GetMeasureCount(); ++m) score->UndoSaveMeasure(record, part->GetMeasure(m), -1);
            // Runs after the line count, the tablature kind and the tuning have all been stored on
            // the staff.
            part->UpdateStaffTabPositions(staff->StaffIndex());
        }
    });
}

} // namespace qv
