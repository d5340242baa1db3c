// The export option dialogs.
#include "editor/export/exportdialogs.h"

#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/settings/settingsstore.h"
#include "editor/export/exportimage.h"
#include "playback/dialogs/dialogservices.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <climits>

namespace qv {

namespace {

// Builds three modal option dialogs, for pictures, PDF and MIDI, and keeps their choices in a
// settings store. Each constructor creates its controls, calls Loaded on its language object,
// applies the skin, sizes the window, restores its bounds and then loads the stored values. The
// picture and PDF dialogs share TECPageRangeBox, which remembers the stored pages so that they can
// be fitted again once the page count is known. The picture dialog saves its options on OK only,
// while the PDF and MIDI dialogs save theirs on destruction, also after Cancel. The store is held
// by reference and must outlive the dialog.
constexpr const char* Caption = "Export options";
constexpr const char* ExportSection = "ExportSetting";
constexpr const char* PdfSection = "PDFSetting";
// The up-downs hold 16-bit positions.
constexpr int MaxPageNumber = 32767;
constexpr int DefaultResolution = 300;
constexpr int DefaultQuality = 50;

// A stored index of a list of `count` items; the default past it.
int StoredIndex(const TQVSettingsStore& store, const char* section, const char* name, int defaultValue, int count) {
    const int index = store.ReadRegInteger(section, name, defaultValue);
    // With two items a stored 2 or -1 gives the default, while 0 and 1 pass.
    return index >= 0 && index < count ? index : defaultValue;
}

// OK (default) and Cancel at the right of a row.
QHBoxLayout* ButtonRow(QDialog* form, QPushButton*& ok, QPushButton*& cancel) {
    // Both buttons are handed back through the reference parameters. OK is left unconnected here,
    // because each dialog attaches its own action to it; Cancel is the same for all.
    ok = Named(new QPushButton("&Ok", form), "BBOk");
    ok->setDefault(true);
    cancel = Named(new QPushButton("Cancel", form), "BBCancel");
    QObject::connect(cancel, &QPushButton::clicked, form, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

// The number a text starts with (whole text a decimal integer); false for none.
bool ParseInteger(const std::string& text, int& value) {
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    while (begin < end && *begin == ' ') ++begin;
    while (end > begin && end[-1] == ' ') --end;
    long long number = 0;
    const auto [at, error] = std::from_chars(begin, end, number);
    // The whole trimmed text must be used up, so " 300 " gives 300 while "300 dpi", an empty text
    // and a number too large for long long all fail. On failure value is left untouched.
    if (error != std::errc() || at != end || begin == end) return false;
    // A number that fits long long but not int is held to the int limits, so 5000000000 becomes
    // INT_MAX instead of wrapping.
    value = static_cast<int>(std::clamp<long long>(number, INT_MIN, INT_MAX));
    return true;
}

} // namespace

// --- page range ---------------------------------------------------------------------------------

TECPageRangeBox::TECPageRangeBox(QDialog* form, QWidget* parent) {
    // The controls belong to parent through the group box, while the connections below hold this.
    // The object therefore has to stay in place as long as the form can deliver their signals,
    // which being a member of the dialog ensures.
    RGPageRange = Named(new QGroupBox(" Page range ", parent), "RGPageRange");
    RBAll = Named(new QRadioButton("All", RGPageRange), "RBAll");
    RBPages = Named(new QRadioButton("Pages from", RGPageRange), "RBPages");
    FGroup = new QButtonGroup(RGPageRange);
    FGroup->addButton(RBAll, 0);
    FGroup->addButton(RBPages, 1);
    RBAll->setChecked(true);
    EFrom = Named(new QSpinBox(RGPageRange), "EFrom");
    ETo = Named(new QSpinBox(RGPageRange), "ETo");
    LTo = Named(new QLabel("to", RGPageRange), "LTo");
    for (QSpinBox* box : {EFrom, ETo}) {
        box->setRange(1, MaxPageNumber);
        box->setValue(1);
    }
    // The two handlers keep the first page at or below the last by moving the other box. With 2 to
    // 3 shown, entering 5 as the first page moves the last to 5; the second handler then finds
    // nothing to change, so the calls end there.
    QObject::connect(EFrom, &QSpinBox::valueChanged, form, [this](int from) {
        if (ETo->value() < from) ETo->setValue(from);
    });
    QObject::connect(ETo, &QSpinBox::valueChanged, form, [this](int to) {
        if (EFrom->value() > to) EFrom->setValue(to);
    });
    auto* grid = new QGridLayout(RGPageRange);
    grid->addWidget(RBAll, 0, 0, 1, 4);
    grid->addWidget(RBPages, 1, 0);
    grid->addWidget(EFrom, 1, 1);
    grid->addWidget(LTo, 1, 2);
    grid->addWidget(ETo, 1, 3);
}

// The result is the stored form of the choice: 0 for all pages, 1 for a range.
int TECPageRangeBox::PageRange() const { return RBPages->isChecked() ? 1 : 0; }

// Checking one button unchecks the other through the button group; an index other than 1 selects
// All.
void TECPageRangeBox::SetPageRange(int index) { (index == 1 ? RBPages : RBAll)->setChecked(true); }

// Shows the stored pages as far as the present maximum allows, without altering the stored fields.
// With 12 pages, a stored 3 to 20 shows as 3 to 12, and a stored first page of 15 falls back to 1.
void TECPageRangeBox::ShowPages() {
    const int limit = EFrom->maximum();
    const int from = FStoredFrom >= 1 && FStoredFrom <= limit ? FStoredFrom : 1;
    // Without a last page of its own (none stored, or past the score's
    // pages) the range reaches the score's last page.
    const int to = FStoredTo >= 1 && FStoredTo <= limit ? FStoredTo : limit;
    // The last page first, so that the first page is not pulled down.
    ETo->setValue(std::max(from, to));
    // The last page is already at or above this value, so the handler on EFrom leaves it alone.
    EFrom->setValue(from);
}

void TECPageRangeBox::SetPageCount(int count) {
    // A count of zero or less becomes 1, because the boxes start at page 1.
    count = std::clamp(count, 1, MaxPageNumber);
    // Lowering a maximum can cut a box's value and move the other box through the handlers.
    // ShowPages then sets both again from the stored pages, which also replaces whatever was
    // entered in the boxes before this call.
    EFrom->setMaximum(count);
    ETo->setMaximum(count);
    ShowPages();
}

void TECPageRangeBox::Read(const TQVSettingsStore& store, const char* section) {
    SetPageRange(StoredIndex(store, section, "PageRange", 0, 2));
    FStoredFrom = store.ReadRegInteger(section, "FromPage", 1);
    // The default 0 lies below the first valid page, so ShowPages takes it as no stored last page
    // and uses the maximum.
    FStoredTo = store.ReadRegInteger(section, "ToPage", 0);
    ShowPages();
}

// Writes the page numbers even when All is chosen, so the range is there again the next time. The
// remembered stored pages are not updated.
void TECPageRangeBox::Write(TQVSettingsStore& store, const char* section) const {
    store.WriteRegInteger(section, "PageRange", PageRange());
    store.WriteRegInteger(section, "FromPage", EFrom->value());
    store.WriteRegInteger(section, "ToPage", ETo->value());
}

// --- picture options ------------------------------------------------------------------------------

TFExportSetting::TFExportSetting(TQVSettingsStore& store, QWidget* parent)
    : QDialog(parent), Range(this, this), FStore(store) {
    FLExportSetting = CreateFormLanguage(this, "FExportSetting");
    setWindowTitle(Caption);
    // CustomizeWindowHint turns off Qt's default title bar hints, so only the ones listed here
    // apply.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    CBDoublePage = Named(new QCheckBox("Double page", this), "CBDoublePage");
    CBOneFile = Named(new QCheckBox("All pages in one file", this), "CBOneFile");
    LResolution = Named(new QLabel("Resolution", this), "LResolution");
    CBResolution = Named(new QComboBox(this), "CBResolution");
    // Any text can be typed, so the list entries are only suggestions and GetResolution has to
    // parse and limit the text.
    CBResolution->setEditable(true);
    CBResolution->addItems({"96", "300", "600", "1200"});
    LScalePerCent = Named(new QLabel("dpi", this), "LScalePerCent");
    RGFormat = Named(new QGroupBox(" Pixel format ", this), "RGFormat");
    RB8Bit = Named(new QRadioButton(" 8 bit", RGFormat), "RB8Bit");
    RB24Bit = Named(new QRadioButton("24 bit", RGFormat), "RB24Bit");
    FFormat = new QButtonGroup(RGFormat);
    FFormat->addButton(RB8Bit, 0);
    FFormat->addButton(RB24Bit, 1);
    auto* formats = new QHBoxLayout(RGFormat);
    formats->addWidget(RB8Bit);
    formats->addWidget(RB24Bit);
    LQuality = Named(new QLabel("Quality", this), "LQuality");
    TBQuality = Named(new QSlider(Qt::Horizontal, this), "TBQuality");
    // The same limits are repeated where the stored quality is checked; change both together.
    TBQuality->setRange(20, 100);
    TBQuality->setTickInterval(10);
    TBQuality->setTickPosition(QSlider::TicksBelow);
    TBQuality->setPageStep(10);

    auto* resolution = new QHBoxLayout;
    resolution->addWidget(LResolution);
    resolution->addWidget(CBResolution, 1);
    resolution->addWidget(LScalePerCent);
    auto* quality = new QHBoxLayout;
    quality->addWidget(LQuality);
    quality->addWidget(TBQuality, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Range.RGPageRange);
    layout->addWidget(CBOneFile);
    layout->addWidget(CBDoublePage);
    layout->addLayout(resolution);
    layout->addWidget(RGFormat);
    layout->addLayout(quality);
    layout->addStretch(1);
    layout->addLayout(ButtonRow(this, BBOk, BBCancel));
    // The layout holds the dialog at its size hint, so it cannot be resized by hand and follows
    // when ShowOptions hides controls.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(BBOk, &QPushButton::clicked, this, [this] { BBOkClick(); });
    FLExportSetting->Loaded();

    ApplyFormSkin(this, 0);
    adjustSize();
    // Kept on the screen: a window left of it comes back to its edge.
    RestoreBounds(*this, FStore.ReadRegString("FExportSetting", "Bounds", std::string()), false, false);

    (StoredIndex(FStore, ExportSection, "PixelFormat", 1, 2) == 0 ? RB8Bit : RB24Bit)->setChecked(true);
    const int storedQuality = FStore.ReadRegInteger(ExportSection, "Quality", DefaultQuality);
    // Checked before it reaches the slider, which would hold a bad value to its nearest end: a
    // stored 5 gives 50 here, not 20.
    TBQuality->setValue(storedQuality >= 20 && storedQuality <= 100 ? storedQuality : DefaultQuality);
    CBDoublePage->setChecked(FStore.ReadRegBool(ExportSection, "DoublePage", false));
    Range.Read(FStore, ExportSection);
    const int scale = FStore.ReadRegInteger(ExportSection, "Scale", DefaultResolution);
    // A stored resolution outside the limits falls back to 300, unlike a typed one, which
    // GetResolution moves to the nearest limit.
    CBResolution->setCurrentText(QString::number(
        scale >= MinPictureResolution && scale <= MaxPictureResolution ? scale : DefaultResolution));
    CBOneFile->setChecked(FStore.ReadRegBool(ExportSection, "OneFile", false));
}

// The position is saved however the dialog was closed; the options themselves are written by
// BBOkClick. The window still exists while the destructor's body runs, so its bounds can be read.
TFExportSetting::~TFExportSetting() { FStore.WriteRegString("FExportSetting", "Bounds", WindowBounds(*this)); }

int TFExportSetting::GetPixelFormat() const { return RB8Bit->isChecked() ? 0 : 1; }

// Bit 1 of the mask shows the pixel format and bit 2 the quality, so 3 shows both and 0 neither.
// Hidden controls keep their values, and OK still writes them.
void TFExportSetting::ShowOptions(int mask) {
    LQuality->setVisible(mask & 2);
    TBQuality->setVisible(mask & 2);
    RGFormat->setVisible(mask & 1);
    adjustSize();
}

void TFExportSetting::SetPageCount(int count) { Range.SetPageCount(count); }

int TFExportSetting::GetQuality() const { return TBQuality->value(); }

// Text that is no whole number gives 300; a number outside the limits is moved to the nearer one.
// The result is therefore in range whatever the box holds.
int TFExportSetting::GetResolution() const {
    int value = 0;
    if (!ParseInteger(CBResolution->currentText().toStdString(), value)) return DefaultResolution;
    return std::clamp(value, MinPictureResolution, MaxPictureResolution);
}

bool TFExportSetting::GetDoublePage() const { return CBDoublePage->isChecked(); }

bool TFExportSetting::GetOneFile() const { return CBOneFile->isChecked(); }

// This is the box's value even when All is chosen; Range.PageRange() tells whether the range
// applies.
int TFExportSetting::GetFromPage() const { return Range.EFrom->value(); }

int TFExportSetting::GetToPage() const { return Range.ETo->value(); }

void TFExportSetting::BBOkClick() {
    const int resolution = GetResolution();
    // Puts the corrected number back in the box, so that the dialog shows the same resolution that
    // is stored below.
    CBResolution->setCurrentText(QString::number(resolution));
    // The options are written as one batch, which has to be closed before accept ends the dialog.
    FStore.BeginBatch();
    FStore.WriteRegInteger(ExportSection, "PixelFormat", GetPixelFormat());
    FStore.WriteRegInteger(ExportSection, "Quality", GetQuality());
    FStore.WriteRegBool(ExportSection, "DoublePage", GetDoublePage());
    Range.Write(FStore, ExportSection);
    FStore.WriteRegInteger(ExportSection, "Scale", resolution);
    FStore.WriteRegBool(ExportSection, "OneFile", GetOneFile());
    FStore.EndBatch();
    accept();
}

// --- PDF options ----------------------------------------------------------------------------------

TFPDFSetting::TFPDFSetting(TQVSettingsStore& store, const QStringList& printers, QWidget* parent)
    : QDialog(parent), Range(this, this), FStore(store) {
    FLPDFSetting = CreateFormLanguage(this, "FPDFSetting");
    setWindowTitle(Caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);

    LPrinter = Named(new QLabel("Printer", this), "LPrinter");
    CBPrinter = Named(new QComboBox(this), "CBPrinter");
    // The first entry carries an empty string as its data, which GetPrinterName returns to tell it
    // from a real printer. It also guarantees that index 0 exists.
    CBPrinter->addItem("PDF file", QString());
    // Only printers with "PDF" in their name are listed, in either letter case; the unchanged name
    // is kept as the entry's data.
    for (const QString& name : printers)
        if (name.toUpper().contains("PDF")) CBPrinter->addItem(name, name);
    auto* printer = new QHBoxLayout;
    printer->addWidget(LPrinter);
    printer->addWidget(CBPrinter, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(printer);
    layout->addWidget(Range.RGPageRange);
    layout->addStretch(1);
    layout->addLayout(ButtonRow(this, BBOk, BBCancel));
    connect(BBOk, &QPushButton::clicked, this, [this] { BBOkClick(); });
    FLPDFSetting->Loaded();

    ApplyFormSkin(this, 0);
    adjustSize();
    // Widens the dialog to at least 300 pixels before the stored bounds are applied.
    resize(std::max(width(), 300), height());
    RestoreBounds(*this, FStore.ReadRegString("PDFSettingForm", "Bounds", std::string()), false);
    // Has to follow the filling of the list, whose length is the limit: with two entries a stored
    // 3 selects the first.
    CBPrinter->setCurrentIndex(StoredIndex(FStore, PdfSection, "Printer", 0, CBPrinter->count()));
    Range.Read(FStore, PdfSection);
}

// Saves the printer and page range together with the bounds, whether the dialog was accepted or
// cancelled. The controls and Range are still alive here, since members and child widgets are
// destroyed after this body.
TFPDFSetting::~TFPDFSetting() {
    FStore.BeginBatch();
    FStore.WriteRegString("PDFSettingForm", "Bounds", WindowBounds(*this));
    // A combo box without a selection reports -1, which is stored as the first entry.
    FStore.WriteRegInteger(PdfSection, "Printer", std::max(0, CBPrinter->currentIndex()));
    Range.Write(FStore, PdfSection);
    FStore.EndBatch();
}

int TFPDFSetting::GetFromPage() const { return Range.EFrom->value(); }

int TFPDFSetting::GetToPage() const { return Range.ETo->value(); }

// Reads the entry's data, not its caption, so the result is empty for "PDF file" and the printer's
// name for the others.
std::string TFPDFSetting::GetPrinterName() const {
    const int index = std::max(0, CBPrinter->currentIndex());
    return CBPrinter->itemData(index).toString().toStdString();
}

// Only makes sure that an entry is selected; the values are written later by the destructor.
void TFPDFSetting::BBOkClick() {
    if (CBPrinter->currentIndex() < 0) CBPrinter->setCurrentIndex(0);
    accept();
}

// --- MIDI options -------------------------------------------------------------------------------------

TFExportMIDI::TFExportMIDI(TQVSettingsStore& store, QWidget* parent) : QDialog(parent), FStore(store) {
    FLExportMIDI = CreateFormLanguage(this, "FExportMIDI");
    setWindowTitle(Caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    CBMute = Named(new QCheckBox("Do not save muted", this), "CBMute");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CBMute);
    layout->addStretch(1);
    layout->addLayout(ButtonRow(this, BBOk, BBCancel));
    // OK needs no handler of its own, because the one option is saved by the destructor.
    connect(BBOk, &QPushButton::clicked, this, &QDialog::accept);
    FLExportMIDI->Loaded();

    ApplyFormSkin(this, 0);
    adjustSize();
    resize(std::max(width(), 260), height());
    RestoreBounds(*this, FStore.ReadRegString("FExportMIDI", "Bounds", std::string()), false, false);
    CBMute->setChecked(FStore.ReadRegBool("ExportMIDI", "Mute", false));
}

// Stores the check box after Cancel too, so the next dialog opens with the state last shown.
TFExportMIDI::~TFExportMIDI() {
    FStore.BeginBatch();
    FStore.WriteRegString("FExportMIDI", "Bounds", WindowBounds(*this));
    FStore.WriteRegBool("ExportMIDI", "Mute", CBMute->isChecked());
    FStore.EndBatch();
}

} // namespace qv
