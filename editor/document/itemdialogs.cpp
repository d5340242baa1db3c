// The item property dialogs as plain modal dialogs, and TQVEntryDialogs'
// item dialogs that run them.
#include "editor/document/itemdialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

// Looks up a control by type and object name together, so a name used with the wrong getter finds
// nothing. The result is null when there is no match, which the callers test for.
template <class TControl>
TControl* Find(const QDialog& dialog, const char* name) {
    // findChild searches the whole tree below the dialog, not only its direct children. The button
    // groups need this, since they are children of their group box.
    return dialog.findChild<TControl*>(QString::fromLatin1(name));
}

bool Bit(int value, int bit) { return (value >> bit) & 1; }

// Builds the dialog, runs it modally and reads it back on OK.
template <class TValues, class TMake, class TRead>
std::optional<TValues> RunDialog(const TValues& values, TMake make, TRead read) {
    // The unique_ptr destroys the dialog with all its controls on both return paths, so the reader
    // has to return copies and no pointers into the dialog.
    std::unique_ptr<TQVItemDialog> dialog = make(values);
    // exec blocks until the dialog is closed. Cancel, Escape and the window's close button all
    // give nullopt, while OK gives a value even if the user changed nothing.
    if (dialog->exec() != QDialog::Accepted) return std::nullopt;
    return read(*dialog);
}

} // namespace

// --- the dialog ------------------------------------------------------------------------------------

TQVItemDialog::TQVItemDialog(const char* name, const QString& caption) {
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(caption);
    setModal(true);
    // The outer layout holds the form on top and, after Finish, the button row. Keeping the two
    // apart leaves the buttons below the controls and outside the label and field columns.
    FLayout = new QVBoxLayout(this);
    FForm = new QFormLayout;
    // The form is created without a parent. Adding it here hands it to the outer layout, and the
    // widgets in its rows become children of the dialog.
    FLayout->addLayout(FForm);
}

// A box with visible false is still created and set. Its state can thus be read back through
// Checked, and a hidden option survives OK unchanged.
void TQVItemDialog::AddCheck(const char* name, const QString& caption, bool checked, bool visible) {
    auto* box = new QCheckBox(caption, this);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    FForm->addRow(box);
    box->setVisible(visible);
}

void TQVItemDialog::AddUpDown(const char* name, const QString& caption, int minimum, int maximum, int value) {
    auto* box = new QSpinBox(this);
    box->setObjectName(QString::fromLatin1(name));
    // The range has to be set before the value. A new spin box runs from 0 to 99, so a tempo of
    // 120 set first would be cut to 99.
    box->setRange(minimum, maximum);
    // A value outside the range is moved to the nearest end without notice. A repeat count of 0 in
    // a box from 1 to 65536 shows 1, and OK then returns 1.
    box->setValue(value);
    FForm->addRow(caption, box);
}

void TQVItemDialog::AddEdit(const char* name, const QString& caption, const QString& text, bool visible) {
    auto* edit = new QLineEdit(text, this);
    edit->setObjectName(QString::fromLatin1(name));
    FForm->addRow(caption, edit);
    // Hides the label together with the field, which hiding the edit alone would not do. The row
    // is looked up by its widget, so this must follow addRow.
    FForm->setRowVisible(edit, visible);
}

// Builds a framed row of exclusive buttons whose ids are their positions in items. An index
// outside the list leaves every button up, and RadioIndex then gives -1 until the user picks one.
void TQVItemDialog::AddRadioGroup(const char* name, const QString& caption,
                                  std::initializer_list<const char*> items, int index) {
    auto* group = new QGroupBox(caption, this);
    group->setObjectName(QString::fromLatin1(name));
    auto* layout = new QHBoxLayout(group);
    // The button group is no widget and never shows; it holds the ids and the exclusive choice. As
    // a child of the box it is found by name and deleted along with the box.
    auto* buttons = new QButtonGroup(group);
    // The frame and the button group get different names: RGNote names the frame and RGNoteButtons
    // the group. RadioIndex appends the same suffix, so the two must change together.
    buttons->setObjectName(QString::fromLatin1(name) + QStringLiteral("Buttons"));
    int i = 0;
    for (const char* item : items) {
        auto* radio = new QRadioButton(QString::fromUtf8(item), group);
        radio->setChecked(i == index);
        // The id is given before i is raised, so the first button has id 0 and checkedId can be
        // used directly as the index.
        buttons->addButton(radio, i++);
        layout->addWidget(radio);
    }
    FForm->addRow(group);
}

void TQVItemDialog::AddList(const char* name, const QString& caption, std::initializer_list<const char*> items,
                            int index) {
    auto* list = new QListWidget(this);
    list->setObjectName(QString::fromLatin1(name));
    for (const char* item : items) list->addItem(QString::fromUtf8(item));
    // An index out of range selects no row: with five items, 4 selects the last one and 5 becomes
    // -1.
    list->setCurrentRow(index >= 0 && index < list->count() ? index : -1);
    // Limits the height to the rows it holds plus 4 pixels, so five rows of 18 pixels give 94. The
    // items must already be in the list, because the height of row 0 is measured here.
    list->setMaximumHeight(list->sizeHintForRow(0) * static_cast<int>(items.size()) + 4);
    FForm->addRow(caption, list);
}

void TQVItemDialog::AddMemo(const char* name, const TQVWideStringList& lines, const std::string& fontName, int size,
                            uint8_t style, uint32_t color) {
    auto* memo = new QPlainTextEdit(this);
    memo->setObjectName(QString::fromLatin1(name));
    QStringList text;
    for (const std::string& line : lines) text << QString::fromStdString(line);
    // Set as plain text, so markup characters in a line stay literal. The newline used as
    // separator is the one MemoLines splits at.
    memo->setPlainText(text.join(QLatin1Char('\n')));
    QFont font(QString::fromStdString(fontName));
    // Limits only the font of this preview, as a point size must be above 0. A text of size 400 is
    // drawn at 200 here, while the size box of the text dialog still holds 400.
    font.setPointSize(std::clamp(size, 1, 200));
    font.setBold(style & 1);
    font.setItalic(style & 2);
    font.setUnderline(style & 4);
    font.setStrikeOut(style & 8);
    memo->setFont(font);
    QPalette palette = memo->palette();
    // Red is in the lowest byte, the reverse of the order in QRgb. For 0x00FF8000 this gives red
    // 0, green 128 and blue 255.
    palette.setColor(QPalette::Text, QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
    memo->setPalette(palette);
    memo->setMinimumSize(320, 90);
    FForm->addRow(memo);
}

// Puts the widget across both columns and makes it a child of the dialog. No name is set here, so
// a caller that wants to find the widget later must name it itself.
void TQVItemDialog::AddRow(QWidget* widget) { FForm->addRow(widget); }

// Call this once, after the controls have been added. Without it the dialog has no OK button.
void TQVItemDialog::Finish() {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    // The button box does not close a dialog by itself. These two connections end exec with the
    // result code that RunDialog tests.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    FLayout->addWidget(buttons);
}

// A missing box reads as false, the same as an unchecked one. A name that differs between a Make
// and a Read function therefore raises no error.
bool TQVItemDialog::Checked(const char* name) const {
    const auto* box = Find<QCheckBox>(*this, name);
    return box && box->isChecked();
}

// Gives 0 for an unknown name, which for a box whose range starts at 1 is a value the user could
// never enter.
int TQVItemDialog::Value(const char* name) const {
    const auto* box = Find<QSpinBox>(*this, name);
    return box ? box->value() : 0;
}

std::string TQVItemDialog::Text(const char* name) const {
    const auto* edit = Find<QLineEdit>(*this, name);
    return edit ? edit->text().toStdString() : std::string();
}

// Gives -1 both when no button is down and when there is no such group. The joined string is a
// temporary that lives until the whole statement ends, so its c_str stays valid during the search.
int TQVItemDialog::RadioIndex(const char* name) const {
    const auto* buttons = Find<QButtonGroup>(*this, (std::string(name) + "Buttons").c_str());
    return buttons ? buttons->checkedId() : -1;
}

int TQVItemDialog::ListIndex(const char* name) const {
    const auto* list = Find<QListWidget>(*this, name);
    return list ? list->currentRow() : -1;
}

// Splits at each newline and keeps empty parts. An empty memo thus gives one empty line and not an
// empty list, and "A\nB\n" gives "A", "B" and an empty line.
TQVWideStringList TQVItemDialog::MemoLines(const char* name) const {
    TQVWideStringList lines;
    if (const auto* memo = Find<QPlainTextEdit>(*this, name))
        for (const QString& line : memo->toPlainText().split(QLatin1Char('\n'))) lines.push_back(line.toStdString());
    return lines;
}

// --- the dialogs -------------------------------------------------------------------------------------

std::unique_ptr<TQVItemDialog> MakeClefDialog(const TQVClefValues& values) {
    auto dialog = std::make_unique<TQVItemDialog>("FClefProperties", QStringLiteral("Clef"));
    // The object names are the only link between a Make function and its Read function, so each
    // must be spelled the same in both.
    dialog->AddCheck("CBRepeat", QStringLiteral("Repeat in first measure of staff"), values.Repeat);
    dialog->AddCheck("CBHideOctave", QStringLiteral("Hide octave sign"), values.HideOctave);
    dialog->Finish();
    return dialog;
}

TQVClefValues ReadClefDialog(const TQVItemDialog& dialog) {
    // The values are filled by position, in the order the struct declares them. Two bools swapped
    // here would still compile.
    return {dialog.Checked("CBRepeat"), dialog.Checked("CBHideOctave")};
}

std::unique_ptr<TQVItemDialog> MakeKeyDialog(const TQVKeyValues& values) {
    auto dialog = std::make_unique<TQVItemDialog>("FToneEditProperties", QStringLiteral("Key signature"));
    dialog->AddCheck("CBRepeat", QStringLiteral("Repeat in first measure of staff"), values.Repeat);
    dialog->AddCheck("CBBecarreTogether", QStringLiteral("Naturals together with the new key"),
                     values.BecarreTogether);
    dialog->Finish();
    return dialog;
}

TQVKeyValues ReadKeyDialog(const TQVItemDialog& dialog) {
    return {dialog.Checked("CBRepeat"), dialog.Checked("CBBecarreTogether")};
}

std::unique_ptr<TQVItemDialog> MakeRepeatDialog(const TQVRepeatValues& values) {
    auto dialog = std::make_unique<TQVItemDialog>("FRepeatProperties", QStringLiteral("Repeat"));
    dialog->AddCheck("CBBracket", QStringLiteral("Bracket"), values.Bracket);
    // The lower bound keeps a count below 1 from coming back, whatever the item held before.
    dialog->AddUpDown("UDCount", QStringLiteral("Repeat count"), 1, 65536, values.Count);
    dialog->Finish();
    return dialog;
}

TQVRepeatValues ReadRepeatDialog(const TQVItemDialog& dialog) {
    return {dialog.Checked("CBBracket"), dialog.Value("UDCount")};
}

std::unique_ptr<TQVItemDialog> MakeVoltaDialog(const TQVVoltaValues& values) {
    auto dialog = std::make_unique<TQVItemDialog>("FPartComposition", QStringLiteral("Volta"));
    dialog->AddUpDown("UDCount", QStringLiteral("Measures"), 1, 65535, values.Count);
    // The numbers are free text and go back just as typed; nothing here checks them against the
    // measure count.
    dialog->AddEdit("ENumber", QStringLiteral("Numbers"), QString::fromStdString(values.Number));
    dialog->Finish();
    return dialog;
}

TQVVoltaValues ReadVoltaDialog(const TQVItemDialog& dialog) {
    return {dialog.Value("UDCount"), dialog.Text("ENumber")};
}

std::unique_ptr<TQVItemDialog> MakeAccoladeDialog(const TQVAccoladeValues& values) {
    auto dialog = std::make_unique<TQVItemDialog>("FAccoladeProperties", QStringLiteral("Brace"));
    // The position of a caption is the stored value: 0 brace, 1 bracket, 2 line, 3 none. Changing
    // the order would change the meaning of the values.
    dialog->AddRadioGroup("RGAccolade", QStringLiteral("Kind"), {"Brace", "Bracket", "Line", "None"},
                          values.Accolade);
    dialog->Finish();
    return dialog;
}

TQVAccoladeValues ReadAccoladeDialog(const TQVItemDialog& dialog) {
    // If no button is down, -1 is raised to 0. An item with an unlisted kind thus becomes a brace
    // on OK unless the user picks another.
    return {std::max(0, dialog.RadioIndex("RGAccolade"))};
}

std::unique_ptr<TQVItemDialog> MakePageNumberDialog(const TQVPageNumberValues& values) {
    auto dialog = std::make_unique<TQVItemDialog>("FPageNumberProperties", QStringLiteral("Page number"));
    dialog->AddUpDown("UDStart", QStringLiteral("Start number"), 1, 65536, values.Start);
    // The captions are samples of the finished text, and the row number is what is stored: 0 for
    // the plain number up to 4 for "Page 1 of n".
    dialog->AddList("LBList", QStringLiteral("Style"), {"1", "- 1 -", "Page 1", "1 / n", "Page 1 of n"},
                    values.List);
    dialog->AddRadioGroup("RGHorizontal", QStringLiteral("Horizontal"), {"Left", "Centre", "Right", "Outside"},
                          values.Horizontal);
    dialog->AddRadioGroup("RGVertical", QStringLiteral("Vertical"), {"Top", "Bottom"}, values.Vertical);
    dialog->Finish();
    return dialog;
}

TQVPageNumberValues ReadPageNumberDialog(const TQVItemDialog& dialog) {
    // The list and both radio groups fall back to their first entry when nothing is chosen: the
    // plain number, left and top.
    return {dialog.Value("UDStart"), std::max(0, dialog.ListIndex("LBList")),
            std::max(0, dialog.RadioIndex("RGHorizontal")), std::max(0, dialog.RadioIndex("RGVertical"))};
}

std::unique_ptr<TQVItemDialog> MakeTempoDialog(const TQVTempoAnswer& values) {
    auto dialog = std::make_unique<TQVItemDialog>("FTempoProperties", QStringLiteral("Tempo"));
    // The note values halve from one button to the next, so index 2 is a quarter and stands for
    // 1/4 of a whole note, or 1 over 2 to the power of the index.
    dialog->AddRadioGroup("RGNote", QStringLiteral("Beat"), {"Whole", "Half", "Quarter", "Eighth", "Sixteenth"},
                          values.BeatNote);
    dialog->AddCheck("CBDot", QStringLiteral("Dotted"), values.Dot);
    dialog->AddUpDown("UDTempo", QStringLiteral("Tempo"), 1, 512, values.Tempo);
    dialog->AddEdit("CBText", QStringLiteral("Text"), QString::fromStdString(values.Text));
    dialog->AddCheck("CBActivePart", QStringLiteral("In active part only"), values.ActivePart, false);
    dialog->Finish();
    return dialog;
}

TQVTempoAnswer ReadTempoDialog(const TQVItemDialog& dialog) {
    TQVTempoAnswer values;
    // Unlike in the other radio dialogs, the index is not raised to 0. It comes back as -1 if
    // BeatNote matched no button and the user chose none.
    values.BeatNote = dialog.RadioIndex("RGNote");
    values.Dot = dialog.Checked("CBDot");
    values.Tempo = dialog.Value("UDTempo");
    values.Text = dialog.Text("CBText");
    return values;
}

std::unique_ptr<TQVItemDialog> MakeTupletDialog(const TQVTupletValues& values) {
    auto dialog = std::make_unique<TQVItemDialog>("FTreoleProperties", QStringLiteral("Tuplet"));
    dialog->AddCheck("CBBracket", QStringLiteral("Bracket"), values.Bracket);
    dialog->AddCheck("CBFullFormat", QStringLiteral("Full format (3:2)"), values.FullFormat);
    dialog->AddCheck("CBNumber", QStringLiteral("Number"), values.Number);
    dialog->Finish();
    return dialog;
}

TQVTupletValues ReadTupletDialog(const TQVItemDialog& dialog) {
    // Three bools in a row, so their order has to follow the struct: bracket, full format, number.
    return {dialog.Checked("CBBracket"), dialog.Checked("CBFullFormat"), dialog.Checked("CBNumber")};
}

std::unique_ptr<TQVItemDialog> MakeGraceDialog(const TQVGraceValues& values) {
    auto dialog = std::make_unique<TQVItemDialog>("FVorschlagProperties", QStringLiteral("Grace notes"));
    dialog->AddRadioGroup("RGPlace", QStringLiteral("Place"), {"Before the note", "After the note"}, values.Place);
    dialog->AddRadioGroup("RGStyle", QStringLiteral("Style"), {"Long", "Short"}, values.Style);
    dialog->AddCheck("CBStrike", QStringLiteral("Strike"), values.Strike);
    // A check box in spite of its prefix, and so read with Checked. It does not disable the
    // duration box, and both values are returned whatever its state.
    dialog->AddCheck("RBDefault", QStringLiteral("Default duration"), values.Default);
    // A duration is entered as the n of 1/n, so 8 means an eighth. A stored 0 opens as 1.
    dialog->AddUpDown("TBDuration", QStringLiteral("Duration (1/n)"), 1, 512, std::clamp(values.Duration, 1, 512));
    dialog->AddUpDown("UDNoteInterval", QStringLiteral("Spacing"), 0, 255, values.NoteInterval);
    dialog->Finish();
    return dialog;
}

TQVGraceValues ReadGraceDialog(const TQVItemDialog& dialog) {
    // Six values by position: the two radio indices, the two check boxes, then the two spin boxes.
    // The four ints and two bools convert into each other too easily to rely on the compiler for
    // the order.
    return {std::max(0, dialog.RadioIndex("RGPlace")), std::max(0, dialog.RadioIndex("RGStyle")),
            dialog.Checked("CBStrike"), dialog.Checked("RBDefault"), dialog.Value("TBDuration"),
            dialog.Value("UDNoteInterval")};
}

std::unique_ptr<TQVItemDialog> MakeBarreDialog(const TQVBarreValues& values) {
    auto dialog = std::make_unique<TQVItemDialog>("FBarreProperties", QStringLiteral("Barre"));
    dialog->AddUpDown("UDFret", QStringLiteral("Fret"), 0, 255, values.Fret);
    dialog->AddRadioGroup("RGType", QStringLiteral("Type"), {"Line", "Dashed", "Text", "Text and line"},
                          values.Type);
    // Index 0 means all strings, and any other index n means n sixths: 2 is 1/3, 3 is 1/2 and 4 is
    // 2/3.
    dialog->AddRadioGroup("RGAmount", QStringLiteral("Strings"), {"All", "1/6", "1/3", "1/2", "2/3", "5/6"},
                          values.Amount);
    dialog->AddCheck("CBBrackets", QStringLiteral("Brackets"), values.Brackets);
    dialog->AddUpDown("UDLineStyle", QStringLiteral("Line style"), 0, 255, values.LineStyle);
    dialog->Finish();
    return dialog;
}

TQVBarreValues ReadBarreDialog(const TQVItemDialog& dialog) {
    // A type or amount that matched no button comes back as 0, that is a line over all strings.
    return {dialog.Value("UDFret"), std::max(0, dialog.RadioIndex("RGType")),
            std::max(0, dialog.RadioIndex("RGAmount")), dialog.Checked("CBBrackets"), dialog.Value("UDLineStyle")};
}

// A fret outside 0 to 23 opens as -1. Pressing OK on an item with fret 24 therefore returns -1
// unless the user enters another fret.
std::unique_ptr<TQVItemDialog> MakeHarmonicDialog(const TQVHarmonicValues& values) {
    auto dialog = std::make_unique<TQVItemDialog>("FFlajoletProperties", QStringLiteral("Harmonic"));
    // One button a fret below 24, shown as a spin box of the fret (-1 none).
    dialog->AddUpDown("UDFret", QStringLiteral("Fret"), -1, 23, values.Fret >= 0 && values.Fret < 24 ? values.Fret : -1);
    dialog->AddCheck("CBContinue", QStringLiteral("Continue"), values.Continue);
    dialog->AddUpDown("UDLineStyle", QStringLiteral("Line style"), 0, 255, values.LineStyle);
    dialog->Finish();
    return dialog;
}

TQVHarmonicValues ReadHarmonicDialog(const TQVItemDialog& dialog) {
    // The fret can be -1 here, meaning none, so the receiver must not use it as an index
    // unchecked.
    return {dialog.Value("UDFret"), dialog.Checked("CBContinue"), dialog.Value("UDLineStyle")};
}

std::unique_ptr<TQVItemDialog> MakeLinkDialog(const TQVLinkValues& values) {
    auto dialog = std::make_unique<TQVItemDialog>("FLinkProperties", QStringLiteral("Link"));
    // The link is handled as plain text and is neither parsed nor opened by the dialog.
    dialog->AddEdit("ELink", QStringLiteral("Link"), QString::fromStdString(values.Link));
    dialog->Finish();
    return dialog;
}

TQVLinkValues ReadLinkDialog(const TQVItemDialog& dialog) { return {dialog.Text("ELink")}; }

std::unique_ptr<TQVItemDialog> MakeTextDialog(const TQVTextValues& values) {
    auto dialog = std::make_unique<TQVItemDialog>("FTextProperties", QStringLiteral("Text"));
    // The memo takes its font and colour from the values once. Nothing connects it to the font and
    // size fields below, so editing those does not restyle the text while the dialog is open.
    dialog->AddMemo("MText", values.Lines, values.FontName, values.Size, values.Style, values.Color);
    // With NameInMemo set, the font row is hidden and ReadTextDialog ignores it. Both places must
    // test the same flag.
    dialog->AddEdit("EName", QStringLiteral("Font"), QString::fromStdString(values.FontName), !values.NameInMemo);
    dialog->AddUpDown("UDSize", QStringLiteral("Size"), 1, 999, values.Size);
    // The box is created even if it is not to be shown, because ReadTextDialog reads it in either
    // case and has to get the old value back.
    dialog->AddCheck("CBInvertText", QStringLiteral("Text from Right to Left"), values.InvertText,
                     values.InvertTextShown);
    dialog->AddCheck("CBContinue", QStringLiteral("Continue"), values.Continue, values.ContinueShown);
    dialog->AddCheck("CBAlignmentNote", QStringLiteral("Align to notes"), false, false);
    dialog->Finish();
    return dialog;
}

TQVTextValues ReadTextDialog(const TQVItemDialog& dialog, const TQVTextValues& shown) {
    // Starting from the values shown keeps what the dialog has no control for, such as the style
    // bits and the colour. Starting from an empty struct would reset them on OK.
    TQVTextValues values = shown;
    values.Lines = dialog.MemoLines("MText");
    // A hidden font field leaves the name as it was shown.
    if (!shown.NameInMemo) values.FontName = dialog.Text("EName");
    values.Size = dialog.Value("UDSize");
    values.InvertText = dialog.Checked("CBInvertText");
    values.Continue = dialog.Checked("CBContinue");
    return values;
}

std::unique_ptr<TQVItemDialog> MakeImageDialog(const TQVImageValues& values) {
    auto dialog = std::make_unique<TQVItemDialog>("FImageProperties", QStringLiteral("Picture"));
    // A framed label with fixed text stands for the picture; the image itself is not drawn.
    auto* image = new QLabel(QStringLiteral("(picture)"), dialog.get());
    image->setObjectName(QStringLiteral("IImage"));
    image->setFrameShape(QFrame::Box);
    image->setAlignment(Qt::AlignCenter);
    image->setMinimumSize(160, 80);
    // The label is greyed when the item has no picture. This has no effect on the other controls.
    image->setEnabled(values.Picture != nullptr);
    dialog->AddRow(image);
    // Width and height are text fields and not spin boxes, so any text can be typed and the
    // conversion is left to ReadImageDialog.
    dialog->AddEdit("EWidth", QStringLiteral("Width"), QString::number(values.Width));
    dialog->AddEdit("EHeight", QStringLiteral("Height"), QString::number(values.Height));
    dialog->AddCheck("CBCenter", QStringLiteral("Centre"), values.Center);
    dialog->AddCheck("CBStretch", QStringLiteral("Stretch"), values.Stretch);
    dialog->AddCheck("CBTransparent", QStringLiteral("Transparent"), values.Transparent);
    dialog->Finish();
    return dialog;
}

TQVImageValues ReadImageDialog(const TQVItemDialog& dialog, const TQVImageValues& shown) {
    // Carries the picture over from the values shown, since no control holds it.
    TQVImageValues values = shown;
    // A size that is no whole number reads as 0, which the action refuses.
    values.Width = QString::fromStdString(dialog.Text("EWidth")).trimmed().toInt();
    // Spaces around the number are dropped, so " 80 " gives 80, while "80px" gives 0.
    values.Height = QString::fromStdString(dialog.Text("EHeight")).trimmed().toInt();
    values.Center = dialog.Checked("CBCenter");
    values.Stretch = dialog.Checked("CBStretch");
    values.Transparent = dialog.Checked("CBTransparent");
    return values;
}

// --- TQVEntryDialogs' item dialogs ---------------------------------------------------------------------

std::optional<TQVClefValues> TQVEntryDialogs::ClefProperties(const TQVClefValues& values) {
    // The Make and Read functions must belong to the same dialog. RunDialog takes the value type
    // from its first argument.
    return RunDialog(values, MakeClefDialog, ReadClefDialog);
}

std::optional<TQVKeyValues> TQVEntryDialogs::ToneEditProperties(const TQVKeyValues& values) {
    // The tone edit values are those of the key signature dialog.
    return RunDialog(values, MakeKeyDialog, ReadKeyDialog);
}

std::optional<TQVRepeatValues> TQVEntryDialogs::RepeatProperties(const TQVRepeatValues& values) {
    return RunDialog(values, MakeRepeatDialog, ReadRepeatDialog);
}

std::optional<TQVVoltaValues> TQVEntryDialogs::VoltaProperties(const TQVVoltaValues& values) {
    return RunDialog(values, MakeVoltaDialog, ReadVoltaDialog);
}

std::optional<TQVAccoladeValues> TQVEntryDialogs::AccoladeProperties(const TQVAccoladeValues& values) {
    return RunDialog(values, MakeAccoladeDialog, ReadAccoladeDialog);
}

std::optional<TQVPageNumberValues> TQVEntryDialogs::PageNumberProperties(const TQVPageNumberValues& values) {
    return RunDialog(values, MakePageNumberDialog, ReadPageNumberDialog);
}

std::optional<TQVTempoAnswer> TQVEntryDialogs::TempoMarkProperties(const TQVTempoAnswer& values) {
    return RunDialog(values, MakeTempoDialog, ReadTempoDialog);
}

std::optional<TQVTupletValues> TQVEntryDialogs::TupletProperties(const TQVTupletValues& values) {
    return RunDialog(values, MakeTupletDialog, ReadTupletDialog);
}

std::optional<TQVGraceValues> TQVEntryDialogs::GraceNoteProperties(const TQVGraceValues& values) {
    return RunDialog(values, MakeGraceDialog, ReadGraceDialog);
}

std::optional<TQVBarreValues> TQVEntryDialogs::BarreItemProperties(const TQVBarreValues& values) {
    return RunDialog(values, MakeBarreDialog, ReadBarreDialog);
}

std::optional<TQVHarmonicValues> TQVEntryDialogs::HarmonicProperties(const TQVHarmonicValues& values) {
    return RunDialog(values, MakeHarmonicDialog, ReadHarmonicDialog);
}

std::optional<TQVLinkValues> TQVEntryDialogs::LinkProperties(const TQVLinkValues& values) {
    return RunDialog(values, MakeLinkDialog, ReadLinkDialog);
}

std::optional<TQVTextValues> TQVEntryDialogs::TextProperties(const TQVTextValues& values) {
    // RunDialog passes its reader only the dialog, so the lambda adds the values that were shown.
    // Capturing them by reference works because RunDialog calls the reader before it returns.
    return RunDialog(values, MakeTextDialog,
                     [&values](const TQVItemDialog& dialog) { return ReadTextDialog(dialog, values); });
}

std::optional<TQVImageValues> TQVEntryDialogs::ImageItemProperties(const TQVImageValues& values) {
    // Needs the shown values for the same reason as the text dialog: the picture has to be carried
    // through to the result.
    return RunDialog(values, MakeImageDialog,
                     [&values](const TQVItemDialog& dialog) { return ReadImageDialog(dialog, values); });
}

} // namespace qv
