// The Document properties dialog's form: its eight pages, the bottom panel,
// the sample and the handlers of the controls. Loading, the checks and the
// one step of Apply are in compositionpropertiesapply.cpp.
#include "editor/setup/compositionproperties.h"

#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/settings/settingsstore.h"
#include "editor/document/documenthost.h"
#include "editor/setup/drummappage.h"
#include "editor/setup/expressionspage.h"
#include "editor/setup/lengths.h"
#include "editor/setup/pagepicture.h"
#include "model/page.h"
#include "model/score.h"
#include "model/scoresettings.h"
#include "platform/base/exception.h"
#include "platform/base/units.h"
#include "playback/dialogs/dialogservices.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

namespace qv {

namespace {

// Builds the dialog's widgets page by page, ties the length fields to numbers through getters and
// setters, and leads the controls' signals to handlers. The edited values sit in two pages the
// form owns and in its own arrays, not in the score; FPartMode picks which page a field reads and
// writes. The constructor needs its order: pages first, then the length edits that wrap their
// fields, and the connections last, so that filling the controls runs no handler. Later refreshes
// by code raise FBusy or block signals, which keeps them from being taken for input.
constexpr const char* Section = "FCompositionProperties";
// The position is the TQVPaperSize value, since the combo box index is cast to that type and back.
// A4 is 9, for instance; 0 is "Default" and 27 "Custom", the two entries without fixed dimensions
// in PaperChosen.
const char* const PaperNames[28] = {"Default", "Letter", "LetterSmall", "Tabloid", "Ledger", "Ligal", "Statement",
                                    "Executive", "A3", "A4", "A4Small", "A5", "B4", "B5", "Folio", "Quarto",
                                    "qr10X14", "qr11X17", "Note", "Env9", "Env10", "Env11", "Env12", "Env14",
                                    "CSheet", "DSheet", "ESheet", "Custom"};
// Staff heights in millimetres offered in the rastrum list. ShowRastrum multiplies them by 10, as
// its conversion takes tenths of a millimetre: 7.5 goes in as 75.
const double Rastrums[] = {3.0, 4.0, 5.0, 5.5, 6.0, 7.0, 7.5, 8.0, 9.0, 10.0};
// Titles in the order of the enum below. The placement table in MakeLayoutPage follows the same
// order, so a new group must be added in all three places.
const char* const LayoutGroups[] = {" Default ", " Space ", " Thickness ", " End composition ", " Length ",
                                    " Offset "};
enum { grDefault, grSpace, grThickness, grEnd, grLength, grOffset };

// The object name matters: UpdateEnabled finds captions by it with findChild, because most labels
// are kept in no field.
QLabel* Caption(QWidget* parent, const QString& name, const char* text) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(name);
    return label;
}
QCheckBox* Check(QWidget* parent, const char* name, const char* text) {
    return Named(new QCheckBox(QString::fromUtf8(text), parent), name);
}
QSpinBox* Counter(QWidget* parent, const char* name, int low, int high) {
    auto* spin = Named(new QSpinBox(parent), name);
    spin->setRange(low, high);
    spin->setMaximumWidth(70);
    return spin;
}
// The arrows beside a length edit.
QSpinBox* Arrows(QWidget* parent, const QString& name, int low, int high) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(low, high);
    // Narrow enough to leave little more than the arrows; the number is read and typed in the edit
    // beside it.
    spin->setFixedWidth(20);
    return spin;
}
QLineEdit* LengthField(QWidget* parent, const QString& name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaximumWidth(90);
    return edit;
}
// The row has no parent until the caller adds it to a grid, which then owns it. The stretch at the
// end keeps the widgets together on the left when the column grows.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    for (QWidget* widget : widgets) row->addWidget(widget);
    row->addStretch(1);
    return row;
}
// A captioned length edit with its arrows in a grid row.
void LengthRow(QWidget* parent, QGridLayout* grid, int row, QLineEdit*& edit, QSpinBox*& spin, const char* name,
               const char* caption, int low = 0, int high = 10000) {
    // Both pointers are references to the form's fields and are filled here, so MakeLengthEdits
    // can use them only after the page has been made.
    edit = LengthField(parent, name);
    // Adding 1 skips the leading letter of the name: "ELeftMargin" gives "UDLeftMargin" for the
    // arrows and "LLeftMargin" for the caption. A name passed in therefore needs exactly one
    // prefix letter.
    spin = Arrows(parent, QString("UD") + (name + 1), low, high);
    grid->addWidget(Caption(parent, QString("L") + (name + 1), caption), row, 0);
    grid->addLayout(Row({edit, spin}), row, 1);
}

// The kinds of the score's default text fonts, by index.
const char* const FontKinds[30] = {"Other", "Measure number", "Time Signature", "Clef", "Volta", "Tempo",
                                   "Duplet, Triplet, Quadruplet..", "Octave", "Finger of left hand",
                                   "Measure rest", "Chord", "Tablature", "Diagram", "Rehearsal mark",
                                   "Dacapo, Dalsegno", "Triplet Feel", "Barre", "Muting", "Bend", "Slide mark",
                                   "Flajolet", "Dynamic", "Finger of right hand", "Instrument name", "Lyrics",
                                   "Title", "Composer", "Poet", "Inscription", "String"};

// The editors of the Fonts grid: the name with a button that opens the
// font menu, the size with arrows.
class TFontsDelegate : public QStyledItemDelegate {
public:
    // The table becomes the delegate's parent and frees it, so SGFonts must exist before the
    // delegate is made.
    TFontsDelegate(TFCompositionProperties& form) : QStyledItemDelegate(form.SGFonts), FForm(form) {}
    // Column 2 gets a number field and column 1 a text field with a menu button. The font menu
    // belongs to the form, so all editors share one.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.column() == 2) {
            auto* spin = new QSpinBox(parent);
            spin->setRange(0, 999);
            return spin;
        }
        // Without an editor the kind names in column 0 cannot be changed.
        if (index.column() != 1) return nullptr;
        auto* edit = new QLineEdit(parent);
        QPixmap dots(16, 16);
        dots.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap goes into the icon; a pixmap
            // should not be copied while it is still being painted on.
            QPainter painter(&dots);
            painter.setBrush(Qt::black);
            for (int x : {3, 7, 11}) painter.drawRect(x, 11, 1, 1);
        }
        QAction* button = edit->addAction(QIcon(dots), QLineEdit::TrailingPosition);
        const int row = index.row();
        TFCompositionProperties* form = &FForm;
        // The edit is the context object, so the connection ends with the editor. The row is
        // copied beforehand because a model index is meant for use during the call only.
        QObject::connect(button, &QAction::triggered, edit, [form, edit, row] {
            // Fills the shared menu at the first use and costs little afterwards, so it has to
            // come before exec.
            form->FontFamilies();
            // The menu opens at the lower left corner of the edit and blocks until it is closed;
            // dismissing it returns null and leaves the name alone.
            QAction* chosen = form->CMFontName->exec(edit->mapToGlobal(QPoint(0, edit->height())));
            if (!chosen) return;
            // The name goes into the open editor as well as into the table item. With the item
            // alone, closing the editor would write its old text back over the choice.
            edit->setText(chosen->data().toString());
            form->ChooseFont(row, chosen->data().toString());
        });
        (void)option;
        return edit;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* spin = dynamic_cast<QSpinBox*>(editor)) {
            // Empty or unreadable text becomes 0, which is the default font size named in the
            // page's caption.
            spin->setValue(index.data().toString().toInt());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* spin = dynamic_cast<QSpinBox*>(editor)) {
            // The size is kept as text, the form in which setEditorData reads it back.
            model->setData(index, QString::number(spin->value()));
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    TFCompositionProperties& FForm;
};

} // namespace

// Apply writes the distances in this order.
const TQVLayoutDistance TFCompositionProperties::Distances[DistanceCount] = {
    {grDefault, "EEmptyMeasureWidth", "Empty measure width", ScoreRec::EmptyMeasureWidth, 0, 1000, true},
    {grDefault, "ENotesWidth", "Width of notes in measure", ScoreRec::NotesWidth, 0, 1000, true},
    {grSpace, "EBeforeFirstNote", "Before first note", ScoreRec::BeforeFirstNote, 0, 1000, false},
    {grSpace, "EAfterLastNote", "After last note", ScoreRec::AfterLastNote, 0, 1000, false},
    {grSpace, "EAfterBarline", "After left barline", ScoreRec::AfterLeftBarline, 0, 1000, false},
    {grSpace, "EAfterTimeSignature", "After Time Signature", ScoreRec::AfterTimeSignature, 0, 1000, false},
    {grSpace, "EAfterKeySignature", "After Key Signature", ScoreRec::AfterKeySignature, 0, 1000, false},
    {grSpace, "EAfterClef", "After Clef", ScoreRec::AfterClef, 0, 1000, false},
    {grLength, "EStemLength", "Stem", ScoreRec::StemLengthOffset, -100, 100, false},
    {grSpace, "EAfterSymbols", "After symbols", ScoreRec::AfterSymbols, 0, 1000, false},
    // An unsigned field: its arrows stop at 0.
    {grOffset, "ERestOffset", "Rests in multivoice staves", ScoreRec::RestOffset, 0, 1000, false},
    {grOffset, "ENoteOffset", "Notes", ScoreRec::NoteOffset, 0, 100, false},
    {grSpace, "EAfterNotes", "After notes", ScoreRec::AfterNotes, 0, 1000, false},
    {grSpace, "EAfterSyllables", "After syllables", ScoreRec::AfterSyllables, 0, 1000, false},
};

// One index serves a row of this table and the matching entries of EWidth, UDWidth, FWidths and
// FWidthEdits. The values themselves are held in tenths of a millimetre.
const TQVLayoutWidth TFCompositionProperties::Widths[WidthCount] = {
    {grThickness, "EStaffLines", "Staff lines", ScoreRec::StaffLineWidth},
    {grThickness, "ELedgerLines", "Append staff lines", ScoreRec::LedgerLineWidth},
    {grLength, "ELedgerLength", "Ledger lines", ScoreRec::LedgerLineLength},
    {grThickness, "EMeasureLines", "Measure lines", ScoreRec::MeasureLineWidth},
    {grThickness, "EStems", "Stems", ScoreRec::StemWidth},
    {grThickness, "EBeams", "Beams", ScoreRec::BeamWidth},
    {grThickness, "EBeamSpace", "Space between beams ", ScoreRec::BeamSpace},
    {grThickness, "ETripletBracket", "Triplet bracket", ScoreRec::TupletBracketWidth},
    {grEnd, "EThinLine", "Thin line", ScoreRec::ThinEndLine},
    {grEnd, "EBoldLine", "Bold line", ScoreRec::BoldEndLine},
    {grEnd, "EEndLineSpace", "Space between lines", ScoreRec::EndLineSpace},
};

// --- the sample ----------------------------------------------------------------------

TQVPageSample::TQVPageSample(QWidget* parent) : QWidget(parent) { setMinimumSize(120, 120); }

// Returns rectangles in widget pixels, the paper first and the page parts after it. A single page
// gives two entries and a book four: paper, right half, left text area, right text area.
// paintEvent relies on the paper being in front.
std::vector<QRect> TQVPageSample::Outlines(const TQVPage& page, bool book, bool mirror, QSize size) {
    const bool landscape = page.Orientation() == TQVPrinterOrientation::poLandscape;
    // The paper is drawn at a fixed 70 by 100 pixels, turned for landscape, whatever the real
    // proportions are. Only the margins follow the real size.
    const int w = landscape ? 100 : 70, h = landscape ? 70 : 100;
    const QRect paper((size.width() - w) / 2, (size.height() - h) / 2, w, h);
    std::vector<QRect> outlines{paper};
    const double width = page.TenthsMM(PageDim::Width), height = page.TenthsMM(PageDim::Height);
    const double left = page.TenthsMM(PageDim::LeftMargin), right = page.TenthsMM(PageDim::RightMargin);
    const double top = page.TenthsMM(PageDim::TopMargin), bottom = page.TenthsMM(PageDim::BottomMargin);
    // Every side and margin must be above 0 and each margin smaller than its side. This also keeps
    // the scale below from being zero. Otherwise the paper stands in for the text area, and the
    // sample shows a plain sheet.
    const bool fits = width > 0 && height > 0 && left > 0 && right > 0 && top > 0 && bottom > 0 && left < width &&
                      right < width && top < height && bottom < height;
    if (!fits) {
        outlines.push_back(paper);
        return outlines;
    }
    // Tenths of a millimetre per pixel, taken from the width and used in both directions. A
    // portrait sheet 2100 wide gives 2100 / 70 = 30, so a margin of 150 is drawn 5 pixels wide.
    const double f = width / w;
    const int t = static_cast<int>(std::lround(top / f)), b = static_cast<int>(std::lround(bottom / f));
    const int l = static_cast<int>(std::lround(left / f)), r = static_cast<int>(std::lround(right / f));
    if (!book) {
        // Two margins can each be smaller than the side and still exceed it together. With 1200 on
        // both sides of a 2100 sheet, l and r are 40 each and 70 - 80 is negative, so the width is
        // held at 0.
        outlines.push_back(QRect(paper.left() + l, paper.top() + t, std::max(0, w - l - r), std::max(0, h - t - b)));
        return outlines;
    }
    const int half = w / 2;
    outlines.push_back(QRect(paper.left() + half, paper.top(), w - half, h));
    // Each half carries both side margins, so the text area is counted from half the sheet and
    // again held at 0.
    const int inner = std::max(0, half - l - r);
    // Mirroring swaps the margins of the left half only, which puts l at the fold on both halves.
    // With half 50, l 5 and r 3 the area is 42 wide and runs from 3 to 45, leaving 5 to the fold.
    // Unmirrored, l is on the left of both halves.
    outlines.push_back(QRect(paper.left() + (mirror ? r : l), paper.top() + t, inner, std::max(0, h - t - b)));
    outlines.push_back(QRect(paper.left() + half + l, paper.top() + t, inner, std::max(0, h - t - b)));
    return outlines;
}

void TQVPageSample::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The three callbacks may be unset: without a page nothing is drawn, and without the other two
    // the sample is a plain, unmirrored sheet.
    const TQVPage* page = Page ? Page() : nullptr;
    if (!page) return;
    const std::vector<QRect> outlines = Outlines(*page, Book && Book(), Mirror && Mirror(), size());
    painter.fillRect(outlines.front(), Qt::white);
    painter.setPen(Qt::black);
    for (size_t i = 0; i < outlines.size(); ++i) {
        // The pen changes at the first outline that differs from the paper and stays dotted for
        // the rest. An outline equal to the paper is drawn solid over the same line.
        if (i > 0 && outlines[i] != outlines.front()) painter.setPen(QPen(Qt::gray, 1, Qt::DotLine));
        // With a one-pixel pen drawRect covers one pixel more than the rectangle's width and
        // height, so the size is cut by one to stay inside.
        painter.drawRect(outlines[i].adjusted(0, 0, -1, -1));
    }
}

// --- the form --------------------------------------------------------------------------

TFCompositionProperties::TFCompositionProperties(TQVDocumentHost& host, QWidget* parent)
    : QDialog(parent), FHost(host), FScorePage(std::make_unique<TQVPage>(nullptr)),
      FPartPage(std::make_unique<TQVPage>(nullptr)) {
    setObjectName(Section);
    setWindowTitle("Document properties");
    // Created ahead of the widgets, while its Loaded call waits until all pages and buttons are
    // there.
    FLanguage = CreateFormLanguage(this, Section);

    EFileName = Named(new QLineEdit(this), "EFileName");
    EFileName->setReadOnly(true);
    EFileName->setFrame(false);

    Pages = Named(new QTabWidget(this), "PCPages");
    // These names, the captions and the pg constants used as indexes below share one order. Moving
    // a page means changing all of them, and the stored PageIndex then points to another page.
    const char* names[8] = {"TSGeneral", "TSPage", "TSDrumMap", "TSExpressions", "TSPrint", "TSLayout", "TSFonts",
                            "TSSignature"};
    const char* captions[8] = {"General", "Page", "Drum Map", "Expressions", "Print settings", "Layout", "Fonts",
                               "Signature"};
    QWidget* sheets[8] = {};
    for (int i = 0; i < 8; ++i) {
        // The drum map and the expressions are widgets of their own, and the form keeps typed
        // pointers to them. The other sheets start empty and are filled by the Make functions
        // below.
        if (i == pgDrumMap)
            sheets[i] = DrumMap = new TQVDrumMapPage(FHost, Pages);
        else if (i == pgExpressions)
            sheets[i] = Expressions = new TQVExpressionsPage(FHost, Pages);
        else
            sheets[i] = new QWidget(Pages);
        sheets[i]->setObjectName(names[i]);
        Pages->addTab(sheets[i], captions[i]);
    }
    MakeGeneralPage(sheets[pgGeneral]);
    MakePagePage(sheets[pgPage]);
    MakePrintPage(sheets[pgPrint]);
    MakeLayoutPage(sheets[pgLayout]);
    MakeFontsPage(sheets[pgFonts]);
    MakeSignaturePage(sheets[pgSignature]);

    CBMetric = Named(new QComboBox(this), "CBMetric");
    // The order must be that of TQVMetrix, because MetricChanged casts the index to it.
    CBMetric->addItems({"MM", "Inches", "Pixels"});
    BBHelp = Named(new QPushButton("Help", this), "BBHelp");
    BBApply = Named(new QPushButton("Apply", this), "BBApply");
    BBOk = Named(new QPushButton("&Ok", this), "BBOk");
    BBCancel = Named(new QPushButton("Cancel", this), "BBCancel");
    BBUpdate = Named(new QPushButton("Update", this), "BBUpdate");
    // Enter presses Ok unless another button or control takes the key.
    BBOk->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Caption(this, "LMetric", "Metric "));
    bottom->addWidget(CBMetric);
    bottom->addWidget(BBUpdate);
    bottom->addStretch(1);
    for (QPushButton* button : {BBHelp, BBApply, BBOk, BBCancel}) bottom->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(EFileName);
    layout->addWidget(Pages, 1);
    layout->addLayout(bottom);

    // Needs the edits and arrows of the pages made above. It only ties them to getters and
    // setters; showing the values is left to ShowLayoutValues and ShowPageValues.
    MakeLengthEdits();
    FLanguage->Loaded();
    ApplyFormSkin(this, 0);
    for (int i = 0; i < Pages->count(); ++i) Pages->widget(i)->setAutoFillBackground(true);

    resize(640, 560);
    // The store may be null; the dialog then keeps its default size and its first page.
    if (TQVSettingsStore* store = Store()) {
        RestoreBounds(*this, store->ReadRegString(Section, "Bounds", std::string()), true);
        const int index = store->ReadRegInteger(Section, "PageIndex", 0);
        // The stored index is checked first, since it may come from settings that do not match the
        // present tabs.
        if (index >= 0 && index < Pages->count()) Pages->setCurrentIndex(index);
    }
    // Shown centred whatever the stored rectangle holds.
    if (QScreen* screen = QApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // On a free area of 1920 x 1040 at the origin, a 640 x 560 dialog goes to 959 - 320 = 639
        // and 519 - 280 = 239.
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    // Comes after the stored page and the preset buttons have been set, so those changes reach no
    // handler. UpdateEnabled is therefore called once by hand.
    Connect();
    UpdateEnabled();
}

// Runs however the dialog was closed, so page and bounds are kept after Cancel too. The child
// widgets are still alive here, as the base class frees them after this body.
TFCompositionProperties::~TFCompositionProperties() {
    if (TQVSettingsStore* store = Store()) {
        store->WriteRegInteger(Section, "PageIndex", Pages->currentIndex());
        store->WriteRegString(Section, "Bounds", WindowBounds(*this));
    }
}

// The score page answers for both pages. This holds because MetricChanged gives the part page the
// same unit.
TQVMetrix TFCompositionProperties::Unit() const { return FScorePage->Metrix(); }
// Asked anew at each use and not stored, so fields, handlers and the sample follow FPartMode
// without being bound again.
TQVPage& TFCompositionProperties::PageInUse() const { return FPartMode ? *FPartPage : *FScorePage; }
std::string TFCompositionProperties::Message(int number) const { return FLanguage->GetLanguageString(number); }
TQVSettingsStore* TFCompositionProperties::Store() const { return FHost.SettingsStore(); }

// Shows the message of a standard exception in place of letting it travel through Qt's signal
// delivery, which is not made for exceptions. The step is not undone: what it changed before
// throwing stays changed.
void TFCompositionProperties::Safely(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& e) {
        FHost.ShowMessage(windowTitle().toStdString(), e.what(), 0, mbOk);
    }
}

// For controls that code also sets: while a refresh is under way their signals are dropped.
// Buttons use Safely directly, as only the user presses them.
void TFCompositionProperties::Guard(const std::function<void()>& step) {
    if (Busy()) return;
    Safely(step);
}

// --- pages -------------------------------------------------------------------------------

void TFCompositionProperties::MakeGeneralPage(QWidget* page) {
    auto* grid = new QGridLayout(page);
    // The next free row. A line that adds a caption and its field in two calls uses row in the
    // first and row++ in the second, so both land side by side.
    int row = 0;
    RBComposition1 = Named(new QRadioButton("Entire document", page), "RBComposition1");
    RBPart1 = Named(new QRadioButton("Active part only", page), "RBPart1");
    RBComposition1->hide();
    RBPart1->hide();
    CBUseStyleProperties = Check(page, "CBUseStyleProperties", "Use properties");
    grid->addWidget(CBUseStyleProperties, row++, 0, 1, 2);
    LengthRow(page, grid, row++, ELineInterval, UDLineInterval, "ELineInterval", "Line interval");
    LengthRow(page, grid, row++, EInterval, UDInterval, "EInterval", "Staff interval");
    CBSystemInterval = Check(page, "CBSystemInterval", "System interval");
    ESystemInterval = LengthField(page, "ESystemInterval");
    UDSystemInterval = Arrows(page, "UDSystemInterval", 0, 100000);
    grid->addWidget(CBSystemInterval, row, 0);
    grid->addLayout(Row({ESystemInterval, UDSystemInterval}), row++, 1);
    ERastrum = Named(new QComboBox(page), "ERastrum");
    // The list only suggests usual heights. Any length may be typed, and RastrumChosen parses the
    // text in both cases.
    ERastrum->setEditable(true);
    ERastrum->setMaximumWidth(100);
    EScale = Named(new QLineEdit(page), "EScale");
    EScale->setMaximumWidth(70);
    grid->addWidget(Caption(page, "LRastrum", "Rastrum"), row, 0);
    grid->addLayout(Row({ERastrum, Caption(page, "LScale", "Scale "), EScale, Caption(page, "LPercent", "%")}), row++,
                    1);
    EPageBreak = Counter(page, "EPageBreak", 0, 100);
    grid->addWidget(Caption(page, "LPageBreak", "Empty page in the beginning"), row, 0);
    grid->addWidget(EPageBreak, row++, 1);
    CBHorzAlign = Check(page, "CBHorzAlign", "Align measures horizontally");
    CBVertAlign = Check(page, "CBVertAlign", "Align staves vertically");
    CBAlignLastStaff = Check(page, "CBAlignLastStaff", "Align measures of last staff horizontally");
    CBAlignLastPage = Check(page, "CBAlignLastPage", "Align staves of last page vertically");
    for (QCheckBox* box : {CBHorzAlign, CBVertAlign, CBAlignLastStaff, CBAlignLastPage})
        grid->addWidget(box, row++, 0, 1, 2);

    auto* spacing = Named(new QGroupBox(" Note spacing ", page), "GBNoteSpacing");
    auto* spacingGrid = new QGridLayout(spacing);
    EAlignValue = LengthField(spacing, "EAlignValue");
    UDAlignValue = Arrows(spacing, "UDAlignValue", 0, 100000);
    spacingGrid->addWidget(Caption(spacing, "LAlignValue", "Space between notes"), 0, 0);
    spacingGrid->addLayout(Row({EAlignValue, UDAlignValue}), 0, 1);
    // A check box in spite of its prefix. Changing the count beside it checks it, as wired in
    // Connect.
    LMeasureCount = Check(spacing, "LMeasureCount", "Measure count in system");
    EMeasureCount = Counter(spacing, "EMeasureCount", 1, 100);
    spacingGrid->addWidget(LMeasureCount, 1, 0);
    spacingGrid->addWidget(EMeasureCount, 1, 1);
    grid->addWidget(spacing, row++, 0, 1, 2);

    auto* beaming = Named(new QGroupBox(" Beaming note style ", page), "GBBeaming");
    auto* beamGrid = new QGridLayout(beaming);
    // Radio buttons with the same parent exclude each other, so the box as parent keeps these four
    // apart from the buttons placed directly on the page.
    RBNoBeam = Named(new QRadioButton("Do not beam", beaming), "RBNoBeam");
    RBOneGroup = Named(new QRadioButton("Beam all notes in one group", beaming), "RBOneGroup");
    RBTimeBeam = Named(new QRadioButton("According to time signature", beaming), "RBTimeBeam");
    RBGroups = Named(new QRadioButton("Number of groups", beaming), "RBGroups");
    EUnionCount = Counter(beaming, "EUnionCount", 2, 64);
    CBDrumJoin = Check(beaming, "CBDrumJoin", "Drums");
    EJoinDrumCount = Counter(beaming, "EJoinDrumCount", 2, 64);
    CBSubGroups = Check(beaming, "CBSubGroups", "Sub groups");
    ESubGroups = Counter(beaming, "ESubGroups", 2, 64);
    RBTimeBeam->setChecked(true);
    beamGrid->addWidget(RBNoBeam, 0, 0, 1, 2);
    beamGrid->addWidget(RBOneGroup, 1, 0, 1, 2);
    beamGrid->addWidget(RBTimeBeam, 2, 0, 1, 2);
    beamGrid->addWidget(RBGroups, 3, 0);
    beamGrid->addWidget(EUnionCount, 3, 1);
    beamGrid->addWidget(CBDrumJoin, 4, 0);
    beamGrid->addLayout(Row({Caption(beaming, "LJoinDrumCount", "Note count"), EJoinDrumCount}), 4, 1);
    beamGrid->addWidget(CBSubGroups, 5, 0);
    beamGrid->addWidget(ESubGroups, 5, 1);
    grid->addWidget(beaming, row++, 0, 1, 2);
    CBVorschlagTone = Check(page, "CBVorschlagTone", "Use Key Signature for Grace notes");
    CBVorschlagTone->hide();
    grid->addWidget(CBVorschlagTone, row++, 0, 1, 2);
    // The row now counted is the first empty one; it takes the spare height, which keeps the
    // controls at the top.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
}

void TFCompositionProperties::MakePagePage(QWidget* page) {
    auto* layout = new QGridLayout(page);
    RBComposition = Named(new QRadioButton("Entire document", page), "RBComposition");
    RBPart = Named(new QRadioButton("Active part only", page), "RBPart");
    RBComposition->hide();
    RBPart->hide();
    CBUsePageProperties = Check(page, "CBUsePageProperties", "Use properties");
    layout->addWidget(CBUsePageProperties, 0, 0, 1, 2);

    GBPaperSize = Named(new QGroupBox(" Paper size ", page), "GBPaperSize");
    auto* paper = new QGridLayout(GBPaperSize);
    CBPaperSize = Named(new QComboBox(GBPaperSize), "CBPaperSize");
    // Entries go in by position, so the combo index equals the paper size value.
    for (const char* name : PaperNames) CBPaperSize->addItem(name);
    paper->addWidget(CBPaperSize, 0, 0, 1, 2);
    LengthRow(GBPaperSize, paper, 1, EWidthPaper, UDWidthPaper, "EWidthPaper", "Width", 0, 100000);
    LengthRow(GBPaperSize, paper, 2, ELengthPaper, UDLengthPaper, "ELengthPaper", "Length", 0, 100000);
    RBPortrait = Named(new QRadioButton("Portrait", GBPaperSize), "RBPortrait");
    RBLandscape = Named(new QRadioButton("Landscape", GBPaperSize), "RBLandscape");
    RBPortrait->setChecked(true);
    CBBook = Check(GBPaperSize, "CBBook", "Book");
    paper->addLayout(Row({RBPortrait, RBLandscape, CBBook}), 3, 0, 1, 2);
    layout->addWidget(GBPaperSize, 1, 0);

    GBMargin = Named(new QGroupBox(" Margin ", page), "GBMargin");
    auto* margins = new QGridLayout(GBMargin);
    LengthRow(GBMargin, margins, 0, ELeftMargin, UDLeftMargin, "ELeftMargin", "External", 0, 100000);
    LengthRow(GBMargin, margins, 1, ETopMargin, UDTopMargin, "ETopMargin", "Top", 0, 100000);
    LengthRow(GBMargin, margins, 2, ERightMargin, UDRightMargin, "ERightMargin", "Internal", 0, 100000);
    LengthRow(GBMargin, margins, 3, EBottomMargin, UDBottomMargin, "EBottomMargin", "Bottom", 0, 100000);
    CBTurn = Check(GBMargin, "CBTurn", "Mirror pages");
    CBTurnFirst = Check(GBMargin, "CBTurnFirst", "From first page");
    CBTurnFirst->hide();
    margins->addLayout(Row({CBTurn, CBTurnFirst}), 4, 0, 1, 2);
    layout->addWidget(GBMargin, 2, 0);

    auto* background = Named(new QGroupBox(" Background ", page), "GBBackground");
    auto* backgroundRow = new QHBoxLayout(background);
    IImage = Named(new QLabel(background), "IImage");
    IImage->setFixedSize(64, 64);
    IImage->setFrameShape(QFrame::Box);
    // The preview has a fixed square size, so a picture is scaled to it without regard to its
    // proportions.
    IImage->setScaledContents(true);
    BLoadImage = Named(new QPushButton("Load", background), "BLoadImage");
    BClearImage = Named(new QPushButton("Clear", background), "BClearImage");
    CBStretch = Check(background, "CBStretch", "Stretch");
    auto* buttons = new QVBoxLayout;
    // The list type is spelled out because buttons and a check box have no common type that could
    // be deduced from the braces.
    for (QWidget* widget : std::initializer_list<QWidget*>{BLoadImage, BClearImage, CBStretch})
        buttons->addWidget(widget);
    backgroundRow->addWidget(IImage);
    backgroundRow->addLayout(buttons);
    backgroundRow->addStretch(1);
    layout->addWidget(background, 3, 0);

    auto* sampleBox = Named(new QGroupBox(" Sample", page), "GBSample");
    auto* sampleLayout = new QVBoxLayout(sampleBox);
    Sample = Named(new TQVPageSample(sampleBox), "PBSample");
    // The callbacks read the pages at each paint, so a handler only has to call update. Size and
    // margins follow the page in use, but book and mirroring come from the score page in both
    // modes, as that is where their handlers store them.
    Sample->Page = [this] { return &PageInUse(); };
    Sample->Book = [this] { return FScorePage->Book(); };
    Sample->Mirror = [this] { return FScorePage->Turn(); };
    sampleLayout->addWidget(Sample);
    layout->addWidget(sampleBox, 1, 1, 3, 1);
    layout->setRowStretch(4, 1);
    layout->setColumnStretch(1, 1);
}

void TFCompositionProperties::MakePrintPage(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    // Enabled and disabled by the box for empty lines; the link is made in Connect.
    CBPrintEmptyMeasures = Check(page, "CBPrintEmptyMeasures", "Print empty measures at end of composition");
    CBPrintMeasureNumbers = Check(page, "CBPrintMeasureNumbers", "Print measure number");
    CBPrintEmptyLines = Check(page, "CBPrintEmptyLines", "Print empty lines at end of composition");
    CBPrintBackground = Check(page, "CBPrintBackground", "Print background picture");
    CBPrintVoiceColors = Check(page, "CBPrintVoiceColors", "Print voices in color");
    for (QCheckBox* box :
         {CBPrintEmptyMeasures, CBPrintMeasureNumbers, CBPrintEmptyLines, CBPrintBackground, CBPrintVoiceColors})
        layout->addWidget(box);
    layout->addStretch(1);
}

void TFCompositionProperties::MakeLayoutPage(QWidget* page) {
    auto* layout = new QGridLayout(page);
    QGridLayout* grids[6] = {};
    // The next free row of each group, shared by the two loops below. The Length box gets the stem
    // from the distances in row 0 and the ledger lines from the widths in row 1.
    int rows[6] = {};
    // Row and column of each group box, in the order of the enum: the fourth entry puts " End
    // composition " in row 1, column 1.
    const int place[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 1}, {2, 0}};
    for (int g = 0; g < 6; ++g) {
        auto* box = new QGroupBox(LayoutGroups[g], page);
        box->setObjectName(QString("GBLayout%1").arg(g));
        grids[g] = new QGridLayout(box);
        grids[g]->setVerticalSpacing(2);
        layout->addWidget(box, place[g][0], place[g][1], Qt::AlignTop);
    }
    for (int i = 0; i < DistanceCount; ++i) {
        const TQVLayoutDistance& d = Distances[i];
        // A layout set on a widget reports that widget as its parent, so the group box need not be
        // kept separately.
        QWidget* box = grids[d.Group]->parentWidget();
        LengthRow(box, grids[d.Group], rows[d.Group]++, EDistance[i], UDDistance[i], d.Name, d.Caption, d.Low,
                  d.High);
    }
    for (int i = 0; i < WidthCount; ++i) {
        const TQVLayoutWidth& w = Widths[i];
        QWidget* box = grids[w.Group]->parentWidget();
        LengthRow(box, grids[w.Group], rows[w.Group]++, EWidth[i], UDWidth[i], w.Name, w.Caption, 0, 1000);
    }
    layout->setRowStretch(3, 1);
}

void TFCompositionProperties::MakeFontsPage(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Caption(page, "LFonts", "Fonts in a score by default (Font name = \"Default\", font size = 0)"));
    // The 30 rows must match the size of FontKinds and the loops below; the columns are kind, font
    // name and size.
    SGFonts = Named(new QTableWidget(30, 3, page), "SGFonts");
    SGFonts->setHorizontalHeaderLabels({"", "Font name", "Size"});
    SGFonts->verticalHeader()->hide();
    SGFonts->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    SGFonts->setColumnWidth(0, 180);
    SGFonts->setColumnWidth(2, 60);
    SGFonts->verticalHeader()->setDefaultSectionSize(20);
    SGFonts->setItemDelegate(new TFontsDelegate(*this));
    // An editor opens as soon as a cell becomes current or is clicked, which puts the menu button
    // within reach without a double click.
    SGFonts->setEditTriggers(QAbstractItemView::AllEditTriggers);
    layout->addWidget(SGFonts, 1);
    // Left empty here; FontFamilies fills it when the menu is first asked for.
    CMFontName = Named(new QMenu(page), "CMFontName");

    // The kinds sorted by their names, each row with its kind index.
    std::vector<std::pair<QString, int>> kinds;
    for (int i = 0; i < 30; ++i) kinds.emplace_back(QString::fromUtf8(FontKinds[i]), i);
    // Sorted without regard to case and by the texts as written above, so the row no longer tells
    // the kind.
    std::stable_sort(kinds.begin(), kinds.end(),
                     [](const auto& a, const auto& b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
    FFontRows.clear();
    for (int row = 0; row < 30; ++row) {
        // Maps a table row back to its kind: row 0 shows "Barre", which is kind 16, and row 1
        // "Bend", kind 18. Code that moves sizes and names between table and score has to go
        // through this list.
        FFontRows.push_back(kinds[row].second);
        auto* kind = new QTableWidgetItem(kinds[row].first);
        kind->setFlags(Qt::ItemIsEnabled);
        SGFonts->setItem(row, 0, kind);
        // Every cell gets an item, empty or not, so that ChooseFont can use item() without
        // checking for null.
        SGFonts->setItem(row, 1, new QTableWidgetItem);
        SGFonts->setItem(row, 2, new QTableWidgetItem);
    }
}

void TFCompositionProperties::MakeSignaturePage(QWidget* page) {
    auto* grid = new QGridLayout(page);
    EComposer = Named(new QLineEdit(page), "EComposer");
    EPoet = Named(new QLineEdit(page), "EPoet");
    ERights = Named(new QLineEdit(page), "ERights");
    MDescription = Named(new QPlainTextEdit(page), "MDescription");
    grid->addWidget(Caption(page, "LComposer", "Composer"), 0, 0);
    grid->addWidget(EComposer, 0, 1);
    grid->addWidget(Caption(page, "LPoet", "Poet"), 1, 0);
    grid->addWidget(EPoet, 1, 1);
    grid->addWidget(Caption(page, "LRights", "Copyright"), 2, 0);
    grid->addWidget(ERights, 2, 1);
    grid->addWidget(Caption(page, "LDescription", "Description"), 3, 0, Qt::AlignTop);
    grid->addWidget(MDescription, 3, 1);
    // The description takes the spare height while the three lines above keep theirs.
    grid->setRowStretch(3, 1);
}

// --- the font menu ------------------------------------------------------------------------

QStringList TFCompositionProperties::FontFamilies() {
    // A filled list means the menu is filled too. Returning here keeps the entries from being
    // added a second time.
    if (!FFamilies.isEmpty()) return FFamilies;
    std::set<QString> seen;
    for (const QString& family : QFontDatabase::families()) {
        // On Windows a leading '@' marks the variant of a font for vertical writing, which would
        // only repeat the family.
        if (family.startsWith('@')) continue;
        // Names that differ only in case count as one family; the first spelling met is the one
        // kept.
        if (seen.insert(family.toLower()).second) FFamilies.push_back(family);
    }
    FFamilies.sort(Qt::CaseInsensitive);
    for (const QString& family : FFamilies) {
        // The text after the tab goes into the menu's shortcut column and serves as a sample,
        // drawn in the family itself. The plain name is kept as data, because the visible text
        // contains more than the name.
        QAction* action = CMFontName->addAction(family + "\tABCDabcd ");
        action->setData(family);
        action->setFont(QFont(family));
    }
    return FFamilies;
}

void TFCompositionProperties::ChooseFont(int row, const QString& family) {
    // The row is a table row, not a kind index. One outside the table is ignored.
    if (row < 0 || row >= SGFonts->rowCount()) return;
    SGFonts->item(row, 1)->setText(family);
}

// --- lengths --------------------------------------------------------------------------------

namespace {
// Eighths of a layout unit per page unit.
double EighthsPerUnit(TQVMetrix unit) {
    // One layout unit is a pixel at PixelsPerInch and is stored as 8 eighths. In pixels 1.5
    // therefore becomes 12; the other units first go through inches.
    switch (unit) {
    case TQVMetrix::rmMM: return 8.0 * PixelsPerInch / 25.4;
    case TQVMetrix::rmInches: return 8.0 * PixelsPerInch;
    default: return 8.0;
    }
}
} // namespace

// Each field gets a TQVLengthEdit that owns no value of its own: Get and Set read and write the
// form's numbers in the current unit. The captured this stays valid, since the form is the parent
// of these objects.
void TFCompositionProperties::MakeLengthEdits() {
    auto make = [this](QLineEdit* edit, QSpinBox* spin, std::function<double()> get,
                       std::function<void(double)> set) {
        auto* length = new TQVLengthEdit(edit, spin, this);
        length->Get = std::move(get);
        length->Set = std::move(set);
        length->Metrix = [this] { return Unit(); };
        length->Busy = [this] { return Busy(); };
        // Collecting every edit lets ShowLayoutValues refresh them all when the unit changes.
        FLengths.push_back(length);
        return length;
    };
    // Ties a field to one page dimension by index. The page is looked up inside the callbacks, so
    // one field serves the score page and the part page alike.
    auto dimension = [this, make](QLineEdit* edit, QSpinBox* spin, int index) {
        auto* length = make(
            edit, spin, [this, index] { return PageInUse().GetDimension(index); },
            [this, index](double value) { PageInUse().SetDimension(index, value); });
        length->Changed = [this, index] {
            // Only the two sides decide which named paper the page is; a margin leaves the name
            // alone.
            if (index == PageDim::Width || index == PageDim::Height) MatchPaperSize();
            Sample->update();
        };
        return length;
    };
    FPageLengths = {dimension(EWidthPaper, UDWidthPaper, PageDim::Width),
                    dimension(ELengthPaper, UDLengthPaper, PageDim::Height),
                    dimension(ELeftMargin, UDLeftMargin, PageDim::LeftMargin),
                    dimension(ETopMargin, UDTopMargin, PageDim::TopMargin),
                    dimension(ERightMargin, UDRightMargin, PageDim::RightMargin),
                    dimension(EBottomMargin, UDBottomMargin, PageDim::BottomMargin)};
    FLineInterval = dimension(ELineInterval, UDLineInterval, PageDim::LineSpace);
    // Replaces the callback set by dimension. The sample does not show the staff lines, but the
    // staff height is four line spaces and must be shown again.
    FLineInterval->Changed = [this] { ShowRastrum(); };
    FInterval = dimension(EInterval, UDInterval, PageDim::Interval);
    // The staff interval affects neither the sample nor the rastrum, so the callback from
    // dimension is dropped.
    FInterval->Changed = nullptr;

    // The system interval: tenths of a millimetre whatever the unit.
    FSystemIntervalEdit = make(
        ESystemInterval, UDSystemInterval,
        [this] { return TenthsMMToMetric(Unit(), FSystemInterval[FPartMode ? 1 : 0]); },
        [this](double value) {
            // Index 0 holds the value for the score and 1 that for the part, so each mode keeps
            // its own interval.
            const int mode = FPartMode ? 1 : 0;
            FSystemInterval[mode] = MetricToTenthsMM(Unit(), value);
            FSystemSet[mode] = true;
            // Entering a value also turns the interval on. The flag has been set already and the
            // box only follows, so its signals are blocked.
            if (!CBSystemInterval->isChecked()) {
                QSignalBlocker block(CBSystemInterval);
                CBSystemInterval->setChecked(true);
            }
        });
    FSystemIntervalEdit->BeforeStep = [this] {
        const int mode = FPartMode ? 1 : 0;
        // An interval of 0 has not been chosen yet. It starts from the staff interval, so that
        // stepping does not begin at nothing.
        if (FSystemInterval[mode] == 0) FSystemInterval[mode] = PageInUse().TenthsMM(PageDim::Interval);
    };
    FSystemIntervalEdit->Factor = 100;

    // The note spacing: tenths of a millimetre shown in the page unit.
    FNoteSpacingEdit = make(
        EAlignValue, UDAlignValue, [this] { return TenthsMMToMetric(Unit(), FNoteSpacing); },
        [this](double value) { FNoteSpacing = static_cast<float>(MetricToTenthsMM(Unit(), value)); });
    FNoteSpacingEdit->Factor = 100;

    // Distances are stored as whole eighths of a layout unit, so a typed value is rounded to the
    // nearest one. In pixels 1.3 gives 10.4, is stored as 10 and comes back as 1.25.
    for (int i = 0; i < DistanceCount; ++i) {
        const TQVLayoutDistance& d = Distances[i];
        TQVLengthEdit* length = make(
            EDistance[i], UDDistance[i], [this, i] { return FDistances[i] / EighthsPerUnit(Unit()); },
            [this, i](double value) { FDistances[i] = static_cast<int>(std::lround(value * EighthsPerUnit(Unit()))); });
        // The two measure widths move in whole units, the other distances in tenths.
        length->Factor = d.WholeUnits ? 1 : 10;
        length->Step = d.WholeUnits ? 1 : 0.1;
        // Of the table only the stem length has a low bound below 0. The rest offset is named
        // separately, because its bound is 0.
        length->AllowMinus = d.Low < 0 || d.Offset == ScoreRec::RestOffset;
        FDistanceEdits[i] = length;
    }
    for (int i = 0; i < WidthCount; ++i) {
        FWidthEdits[i] = make(
            EWidth[i], UDWidth[i], [this, i] { return TenthsMMToMetric(Unit(), FWidths[i]); },
            [this, i](double value) {
                // Rounded to two decimals in the page unit before the conversion, so the stored
                // width depends on the unit typed in: 0.127 inch becomes 0.13 inch and is stored
                // as about 33.02 tenths of a millimetre.
                FWidths[i] = static_cast<float>(MetricToTenthsMM(Unit(), std::round(value * 100) / 100));
            });
    }
    UpdateStepSizes();
}

// Has to run again after every change of unit and needs both edits to exist. In inches the step of
// the system interval is 0.1 / 25.4, about 0.0039.
void TFCompositionProperties::UpdateStepSizes() {
    // A step of the system interval is a tenth of a millimetre, one of the
    // note spacing a tenth of that, whatever the unit.
    FSystemIntervalEdit->Step = TenthsMMToMetric(Unit(), 1.0);
    FNoteSpacingEdit->Step = TenthsMMToMetric(Unit(), 0.1);
}

void TFCompositionProperties::ShowRastrum() {
    const TQVPage& page = PageInUse();
    const double line = page.LineSpace();
    const double scale = ScaleInUse();
    // Clearing and filling the combo box changes its text. Unblocked, that would call
    // RastrumChosen and replace the exact scale by one computed from a list entry or a formatted
    // text.
    QSignalBlocker block(ERastrum), blockScale(EScale);
    ERastrum->clear();
    // The entries are made anew each time because their texts depend on the unit.
    for (double mm : Rastrums)
        ERastrum->addItem(QString::fromStdString(FormatLength(TenthsMMToMetric(Unit(), mm * 10), Unit())));
    const double rastrum = 4 * line * scale / 100;
    ERastrum->setEditText(QString::fromStdString(FormatLength(rastrum, Unit())));
    // Works back to the scale, rounded to two decimals: 66.6667 is shown as 66.67. A line interval
    // of 0 would divide by zero and shows 0.
    const double shown = line > 0 ? std::round(rastrum * 100 / (4 * line) * 100) / 100 : 0;
    EScale->setText(QLocale().toString(shown, 'g', 12));
}

void TFCompositionProperties::ShowLayoutValues() {
    // A counter and not a flag, so a refresh started within another one does not end the busy
    // state too early.
    ++FBusy;
    for (TQVLengthEdit* length : FLengths) length->Show();
    --FBusy;
    ShowRastrum();
    Sample->update();
}

// Refreshes only what belongs to the page in use, after the paper or orientation has changed. The
// setters can alter the dimensions, so the fields are read back and not assumed.
void TFCompositionProperties::ShowPageValues() {
    TQVPage& page = PageInUse();
    {
        QSignalBlocker block(CBPaperSize);
        const int size = static_cast<int>(page.PaperSize());
        // A value outside the list is shown as "Custom"; the page itself is not changed.
        CBPaperSize->setCurrentIndex(size >= 0 && size < 28 ? size : 27);
    }
    {
        // Checking one button unchecks the other. Without the blockers OrientationChanged would
        // run and call this method again.
        QSignalBlocker a(RBPortrait), b(RBLandscape);
        (page.Orientation() == TQVPrinterOrientation::poLandscape ? RBLandscape : RBPortrait)->setChecked(true);
    }
    ++FBusy;
    for (TQVLengthEdit* length : FPageLengths) length->Show();
    FLineInterval->Show();
    FInterval->Show();
    --FBusy;
    ShowRastrum();
    Sample->update();
}

// --- handlers -----------------------------------------------------------------------------

void TFCompositionProperties::MetricChanged() {
    // With no entry selected the index is -1 and falls back to millimetres.
    const TQVMetrix unit = static_cast<TQVMetrix>(std::clamp(CBMetric->currentIndex(), 0, 2));
    // Both pages change together because Unit asks only the score page. The steps come next and
    // the fields last, since both depend on the new unit.
    FScorePage->SetMetrix(unit);
    FPartPage->SetMetrix(unit);
    UpdateStepSizes();
    ShowLayoutValues();
}

void TFCompositionProperties::PaperChosen() {
    const int index = CBPaperSize->currentIndex();
    TQVPage& page = PageInUse();
    // The named sizes go through the setter, which brings their dimensions with it.
    if (index >= 1 && index <= 26) {
        page.SetPaperSize(static_cast<TQVPaperSize>(index));
    } else {
        // "Default" and "Custom" keep the dimensions shown.
        page.Data().SetU8(PageRec::PaperSize, static_cast<uint8_t>(index < 0 ? 27 : index));
    }
    ShowPageValues();
}

void TFCompositionProperties::OrientationChanged(bool portrait) {
    PageInUse().SetOrientation(portrait ? TQVPrinterOrientation::poPortrait : TQVPrinterOrientation::poLandscape);
    ShowPageValues();
}

void TFCompositionProperties::BookClicked() {
    FScorePage->SetBook(CBBook->isChecked());
    // A book is laid out on landscape paper. Checking this button unchecks Portrait, whose signal
    // runs OrientationChanged and so updates the page too. Turning the book off leaves the
    // orientation as it is.
    if (CBBook->isChecked() && !RBLandscape->isChecked()) RBLandscape->setChecked(true);
    Sample->update();
}

// Names the paper from its dimensions after a side was edited. A width of 2100 and a height of
// 2970 tenths are compared as 210 and 297 mm. The first match wins where two sizes are equal, and
// without a match the paper is Custom.
void TFCompositionProperties::MatchPaperSize() {
    TQVPage& page = PageInUse();
    const double width = page.TenthsMM(PageDim::Width) / 10, height = page.TenthsMM(PageDim::Height) / 10;
    TQVPaperSize match = TQVPaperSize::Custom;
    for (int i = 1; i <= 26; ++i) {
        double w = 0, h = 0;
        if (!PaperSizeMM(static_cast<TQVPaperSize>(i), w, h)) continue;
        // The sides may have been converted from another unit, so they are compared with a small
        // tolerance and not for equality.
        if (std::abs(w - width) < 1e-6 && std::abs(h - height) < 1e-6) {
            match = static_cast<TQVPaperSize>(i);
            break;
        }
    }
    // The paper-size setter would reset the dimensions.
    page.Data().SetU8(PageRec::PaperSize, static_cast<uint8_t>(match));
    QSignalBlocker block(CBPaperSize);
    CBPaperSize->setCurrentIndex(static_cast<int>(match));
}

void TFCompositionProperties::ScaleTyped() {
    bool ok = false;
    const double typed = QLocale().toDouble(EScale->text().trimmed(), &ok);
    const double line = PageInUse().LineSpace();
    // Text that is not yet a number, such as an emptied field, and values of 0 or less keep the
    // last scale. A line interval of 0 would make the division below impossible.
    if (!ok || !std::isfinite(typed) || typed <= 0 || line <= 0) return;
    const double rastrum = 4 * line * typed / 100;
    const QString text = QString::fromStdString(FormatLength(rastrum, Unit()));
    {
        // Without the blocker the new text would call RastrumChosen, which would rewrite the scale
        // field while the user is typing in it.
        QSignalBlocker block(ERastrum);
        ERastrum->setEditText(text);
    }
    // The scale the rastrum shown stands for.
    const double shown = ParseLength(text.toStdString());
    FScale[FPartMode ? 1 : 0] = shown > 0 ? shown * 100 / (4 * line) : typed;
}

void TFCompositionProperties::RastrumChosen() {
    const double line = PageInUse().LineSpace();
    bool ok = true;
    const double rastrum = ParseLength(ERastrum->currentText().toStdString(), &ok);
    if (!ok || line <= 0 || rastrum <= 0) return;
    FScale[FPartMode ? 1 : 0] = rastrum * 100 / (4 * line);
    QSignalBlocker block(EScale);
    // Only the text is rounded to two decimals; FScale keeps the full value.
    EScale->setText(QLocale().toString(std::round(FScale[FPartMode ? 1 : 0] * 100) / 100, 'g', 12));
}

void TFCompositionProperties::SystemIntervalClicked() {
    const int mode = FPartMode ? 1 : 0;
    FSystemSet[mode] = CBSystemInterval->isChecked();
    // Turning the interval on for the first time starts it at the staff interval. Turning it off
    // leaves the number stored, so checking the box again brings it back.
    if (FSystemSet[mode] && FSystemInterval[mode] == 0)
        FSystemInterval[mode] = PageInUse().TenthsMM(PageDim::Interval);
    ++FBusy;
    FSystemIntervalEdit->Show();
    --FBusy;
}

void TFCompositionProperties::UsePropertiesClicked() {
    UpdateEnabled();
    ShowRastrum();
}

void TFCompositionProperties::UpdateEnabled() {
    // The score's values can always be edited; those of a part only once its own properties are
    // switched on.
    const bool styleOn = !FPartMode || CBUseStyleProperties->isChecked();
    for (QWidget* widget : std::initializer_list<QWidget*>{ELineInterval, UDLineInterval, EInterval, UDInterval,
                                                           CBSystemInterval, ESystemInterval, UDSystemInterval,
                                                           EScale, ERastrum})
        widget->setEnabled(styleOn);
    // These captions are kept in no field and are looked up by name; one that is not found is
    // passed over.
    for (const char* name : {"LLineInterval", "LInterval", "LRastrum", "LScale", "LPercent"})
        if (auto* label = findChild<QLabel*>(name)) label->setEnabled(styleOn);
    // The constructor calls this method too, and with no score set the ordinary composition view
    // is assumed.
    const TQVViewStyle style = FScore ? FScore->ViewStyle() : TQVViewStyle::vsComposition;
    // In the composition view the paper can be edited. In any other view it takes part mode and
    // the part's own page properties.
    const bool pageOn =
        style == TQVViewStyle::vsComposition || (FPartMode && CBUsePageProperties->isChecked());
    GBPaperSize->setEnabled(pageOn);
    GBMargin->setEnabled(pageOn);
    CBUsePageProperties->setVisible(FPartMode);
    CBUseStyleProperties->setVisible(FPartMode);
    // The expressions have no catalog to be updated from.
    BBUpdate->setEnabled(Pages->currentIndex() == pgDrumMap);
}

void TFCompositionProperties::LoadPicture() {
    // The picture belongs to the score page, even while a part's values are shown.
    LoadPagePicture(this, FHost.TutorialPictureName(), ChoosePictureFile, FScorePage->Picture(), *IImage);
}

void TFCompositionProperties::ClearPicture() {
    // The stored picture and its preview are separate and have to be emptied together.
    FScorePage->Picture().Clear();
    IImage->clear();
}

// --- the form's events ------------------------------------------------------------------

void TFCompositionProperties::UpdateHelpTopics() {
    // The frame includes the title bar and borders, so the help topics are given the whole area
    // the dialog covers.
    const QRect frame = frameGeometry();
    ShowHelperTopics({"CompositionProperties"}, true, frame.left(), frame.top(), frame.width(), frame.height());
}

void TFCompositionProperties::showEvent(QShowEvent* event) {
    // The base class goes first, so the topics are set for a dialog that is already being shown.
    QDialog::showEvent(event);
    UpdateHelpTopics();
}

// Ok, Cancel and Escape all end here, which makes it the one place to hand the help topics back to
// the host.
void TFCompositionProperties::done(int result) {
    QDialog::done(result);
    FHost.UpdateHelperTopics();
}

void TFCompositionProperties::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic("CompositionProp");
        return;
    }
    // The other keys go on to the base class, which handles Enter and Escape.
    QDialog::keyPressEvent(event);
}

void TFCompositionProperties::Connect() {
    // The Update button depends on the page in front, so each change of page sets the enabled
    // states again.
    connect(Pages, &QTabWidget::currentChanged, this, [this] { UpdateEnabled(); });
    connect(CBMetric, &QComboBox::currentIndexChanged, this, [this] { Guard([this] { MetricChanged(); }); });
    connect(BBHelp, &QPushButton::clicked, this, [] { ShowHelpTopic("CompositionProp"); });
    connect(BBApply, &QPushButton::clicked, this, [this] { Safely([this] { Apply(); }); });
    connect(BBOk, &QPushButton::clicked, this, [this] { Safely([this] { Ok(); }); });
    connect(BBCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(BBUpdate, &QPushButton::clicked, this, [this] { Safely([this] { UpdateClicked(); }); });
    // General
    connect(EScale, &QLineEdit::textEdited, this, [this] { Guard([this] { ScaleTyped(); }); });
    connect(ERastrum, &QComboBox::currentTextChanged, this, [this] { Guard([this] { RastrumChosen(); }); });
    connect(CBSystemInterval, &QCheckBox::clicked, this, [this] { Guard([this] { SystemIntervalClicked(); }); });
    connect(EMeasureCount, &QSpinBox::valueChanged, this, [this] {
        // Changing the count chooses that way of spacing. While values are being loaded the box
        // must keep its loaded state, hence the check.
        if (!Busy()) LMeasureCount->setChecked(true);
    });
    connect(CBUseStyleProperties, &QCheckBox::clicked, this, [this] { UsePropertiesClicked(); });
    connect(CBUsePageProperties, &QCheckBox::clicked, this, [this] { UsePropertiesClicked(); });
    // Page
    connect(CBPaperSize, &QComboBox::activated, this, [this] { Guard([this] { PaperChosen(); }); });
    // One button is enough: choosing Landscape unchecks Portrait and arrives here as false.
    connect(RBPortrait, &QRadioButton::toggled, this, [this](bool portrait) {
        Guard([this, portrait] { OrientationChanged(portrait); });
    });
    connect(CBBook, &QCheckBox::clicked, this, [this] { Guard([this] { BookClicked(); }); });
    // Unlike clicked, this signal also comes when code sets the box, so Guard is what keeps
    // loading from writing the value back.
    connect(CBTurn, &QCheckBox::toggled, this, [this](bool on) {
        Guard([this, on] {
            FScorePage->SetTurn(on);
            Sample->update();
        });
    });
    connect(CBTurnFirst, &QCheckBox::toggled, this, [this](bool on) { Guard([this, on] { FScorePage->SetTurnFirst(on); }); });
    connect(BLoadImage, &QPushButton::clicked, this, [this] { Safely([this] { LoadPicture(); }); });
    connect(BClearImage, &QPushButton::clicked, this, [this] { Safely([this] { ClearPicture(); }); });
    // Print settings
    connect(CBPrintEmptyLines, &QCheckBox::toggled, this,
            [this](bool on) { CBPrintEmptyMeasures->setEnabled(on); });
}

} // namespace qv
