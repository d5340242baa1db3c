/*
 * Edits a block of text together with its font, showing the font live on the memo being typed in.
 * FPreviewFont is the shared state: the name, size, style and colour handlers write their part
 * into it and then call ApplyPreview, which copies it to the memo. The caller sets text, font and
 * name first; on the first show FormShow copies them into the controls, and after OK the results
 * are read back through Lines, TextSize and the fields. "Music" is a mode that fixes the name to
 * the music font and shows a panel of symbol buttons that insert characters at the cursor.
 */
#include "editor/tools/textproperties.h"

#include "controls/buttons/charbutton.h"
#include "controls/fretboard/checkboxes.h"
#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/settings/settingsstore.h"
#include "editor/tools/popups/stylepopups.h"
#include "platform/base/codepage.h"
#include "platform/graphics/fonts.h"
#include "playback/dialogs/dialogservices.h"

#include <QEventLoop>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace qv {

namespace {

// The symbol grid sets the panel size: six columns end at 2 + 5 * 25 + 24 = 151, and the 37
// symbols fill seven rows that end at 2 + 6 * 25 + 24 = 176. A further row would need more height.
constexpr int OptionsWidth = 371;
constexpr int NotesWidth = 152;
constexpr int NotesHeight = 180;
// Stands in for the default entry in the preview, since that entry's label is no font family.
constexpr const char* SubstituteFont = "Times New Roman";

// QSpinBox keeps its edit to itself; the dialog addresses it as ESize.
class TSizeSpin : public QSpinBox {
public:
    using QSpinBox::QSpinBox;
    using QSpinBox::lineEdit;
};

// The low byte is red and the third is blue, the reverse of the usual RGB notation: 0xFF0000 gives
// QColor(0, 0, 255), blue.
QColor ToQColor(TQVColor color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

// Name becomes the object name that SymbolButton searches for, an empty Hint leaves the button
// without a tool tip, and Code is both the button's glyph and the character a click inserts.
struct TSymbolButton {
    const char* Name;
    const char* Hint;
    uint8_t Code;
};

// The music symbols of PNotes, in their grid order (six to a row).
constexpr TSymbolButton SymbolTable[] = {
    {"CBKeyG", "Violin", 34},         {"CBKeyC", "Bass", 35},
    {"CBKeyF", "Alt", 36},            {"CBBracket", "", 33},
    {"CBNote", "Note", 42},           {"CBNote2", "1/2 Note", 43},
    {"CBNote4", "1/4 Note", 44},      {"CBNote8", "1/8 Note", 45},
    {"CBNote16", "1/16 Note", 46},    {"CBNote32", "1/32 Note", 47},
    {"CBNote64", "1/64 Note", 48},    {"CBPause4", "1/4 Pause", 77},
    {"CBPause8", "1/8 Pause", 78},    {"CBPause16", "1/16 Pause", 79},
    {"CBPause32", "1/32 Pause", 80},  {"CBPause64", "1/64 Pause", 81},
    {"CBFermataUp", "Fermata", 140},  {"CBFermataDown", "Fermata", 141},
    {"CBBemol", "Bemol", 64},         {"CBDiesis", "Diesis", 65},
    {"CBDBemol", "Double-Bemol", 66}, {"CBDDiesis", "Double-diesis", 67},
    {"CBBecarreBemol", "Becarre-bemol", 68}, {"CBBecarreDiesis", "Becarre-diesis", 69},
    {"CBBecarre", "Becarre", 70},     {"CBSegno", "It. segno", 120},
    {"CBBeginFonar", "", 121},        {"CBPedalUp", "Press pedal", 122},
    {"CBPedalDown", "Release pedal", 123}, {"CBGroup2", "Gruppentto", 124},
    {"CBGroup1", "Gruppentto", 125},  {"ECCharButton1", "Gruppentto", 126},
    {"ECCharButton2", "Gruppentto", 127}, {"CBMordent", "Mordent", 134},
    {"CBStrikeMordent", "Mondente", 135}, {"CBDoubleMordent", "Mondente", 136},
    {"CBStrikeDoubleMordent", "Mondente", 137},
};

// A character code of the ANSI code page as text.
QString AnsiCharacter(uint8_t code) {
    // The view has an explicit length of 1, so no terminator is needed. The conversion matters for
    // codes from 128 up, such as 140: alone, such a byte is not valid UTF-8, which fromStdString
    // expects.
    const char ansi = static_cast<char>(code);
    return QString::fromStdString(AnsiToUtf8(std::string_view(&ansi, 1)));
}

// Used where Qt calls into the dialog, so that an exception becomes a message and does not travel
// through Qt's event handling.
void Report(const std::exception& error) { ShowMessageBlock("Error", error.what(), 0, mbOk); }

// Selects the first row showing the text (ignoring case); the selection
// stays when none does.
void SelectRowOfText(QListWidget& list, const QString& text) {
    // The whole text must match: "arial" finds "Arial" but not "Arial Black". Setting the current
    // item emits no itemClicked, so the selection does not come back through the click handlers.
    const QList<QListWidgetItem*> found = list.findItems(text, Qt::MatchFixedString);
    if (!found.isEmpty()) list.setCurrentItem(found.front());
}

} // namespace

// The sort ignores case so that names differing only in case become neighbours; comparing with the
// last name kept is then enough to drop duplicates. Families starting with '@', the variants for
// vertical writing, are left out.
std::vector<QString> ScreenFontNames() {
    QStringList families = QFontDatabase::families();
    std::stable_sort(families.begin(), families.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    std::vector<QString> names;
    for (const QString& family : families) {
        if (family.startsWith('@')) continue;
        if (!names.empty() && names.back().compare(family, Qt::CaseInsensitive) == 0) continue;
        names.push_back(family);
    }
    return names;
}

// The default entry is inserted after the sorted names are in, so it is row 0 whatever its label.
// FormShow and CBMusicSymbolsClick fall back on that row.
void FillFontNameList(QListWidget& list, const QString& defaultEntry) {
    list.clear();
    for (const QString& name : ScreenFontNames()) list.addItem(name);
    if (!defaultEntry.isEmpty()) list.insertItem(0, defaultEntry);
}

TFTextProperties::TFTextProperties(TQVSettingsStore* store, QWidget* parent) : QDialog(parent), FStore(store) {
    setWindowTitle("Text properties");
    setModal(true);
    TECFormLanguage* language = CreateFormLanguage(this, Section);

    MText = Named(new QPlainTextEdit(this), "MText");
    MText->setLineWrapMode(QPlainTextEdit::NoWrap);

    POptions = Named(new QWidget(this), "POptions");
    POptions->setFixedWidth(OptionsWidth);
    EName = Named(new QLineEdit("Arial", POptions), "EName");
    LBName = Named(new QListWidget(POptions), "LBName");
    auto* size = new TSizeSpin(POptions);
    // The spin box is stored as a plain QSpinBox, where lineEdit is protected, so ESize has to be
    // fetched through the local pointer of the derived type.
    UDSize = Named<QSpinBox>(size, "UDSize");
    UDSize->setRange(4, 72);
    UDSize->setValue(8);
    ESize = Named(size->lineEdit(), "ESize");
    LBSize = Named(new QListWidget(POptions), "LBSize");
    for (const char* preset : {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36",
                               "48", "72"})
        LBSize->addItem(preset);
    GBStyle = Named(new QGroupBox(" Style ", POptions), "GBStyle");
    CBBold = Named<QCheckBox>(new TECCheckBox("Bold", GBStyle), "CBBold");
    CBItalic = Named<QCheckBox>(new TECCheckBox("Italic", GBStyle), "CBItalic");
    CBStrike = Named<QCheckBox>(new TECCheckBox("StrikeOut", GBStyle), "CBStrike");
    CBUnderline = Named<QCheckBox>(new TECCheckBox("Underline", GBStyle), "CBUnderline");
    auto* styleLayout = new QVBoxLayout(GBStyle);
    for (QCheckBox* box : {CBBold, CBItalic, CBStrike, CBUnderline}) styleLayout->addWidget(box);
    LColor = Named(new QLabel("Color", POptions), "LColor");
    CBColor = Named(new TECCharButton(POptions), "CBColor");
    CBColor->setFixedSize(40, 22);
    CBColor->SetColor(0xFF0000);
    CBMusicSymbols = Named<QCheckBox>(new TECCheckBox("Music", POptions), "CBMusicSymbols");
    CBAlignmentNote = Named<QCheckBox>(new TECCheckBox("Align to notes", POptions), "CBAlignmentNote");
    CBInvertText = Named<QCheckBox>(new TECCheckBox("Text from Right to Left", POptions), "CBInvertText");
    CBAllPages = Named<QCheckBox>(new TECCheckBox("In all pages", POptions), "CBAllPages");
    CBContinue = Named<QCheckBox>(new TECCheckBox("Continue", POptions), "CBContinue");
    // Both boxes start hidden and overlap in the third column of grid row 4, so showing both at
    // once would draw one over the other.
    CBAllPages->hide();
    CBContinue->hide();
    BBOk = Named(new QPushButton("&Ok", POptions), "BBOk");
    BBOk->setDefault(true);
    BBCancel = Named(new QPushButton("Cancel", POptions), "BBCancel");
    BBHelp = Named(new QPushButton("Help", POptions), "BBHelp");

    auto* options = new QGridLayout(POptions);
    options->setContentsMargins(0, 0, 0, 0);
    options->addWidget(EName, 0, 0);
    options->addWidget(UDSize, 0, 1);
    options->addWidget(LBName, 1, 0, 3, 1);
    options->addWidget(LBSize, 1, 1, 3, 1);
    options->addWidget(GBStyle, 1, 2);
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(LColor);
    colorRow->addWidget(CBColor);
    colorRow->addStretch(1);
    options->addLayout(colorRow, 2, 2);
    options->addWidget(CBMusicSymbols, 3, 2);
    options->addWidget(CBAlignmentNote, 4, 0);
    options->addWidget(CBInvertText, 5, 0, 1, 2);
    options->addWidget(CBAllPages, 4, 1, 1, 2);
    options->addWidget(CBContinue, 4, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : {BBOk, BBCancel, BBHelp}) buttons->addWidget(button);
    options->addLayout(buttons, 6, 0, 1, 3);
    options->setColumnStretch(0, 1);
    LBName->setFixedHeight(110);
    LBSize->setFixedSize(44, 110);
    UDSize->setFixedWidth(44);

    PNotes = Named(new QWidget(this), "PNotes");
    PNotes->setFixedSize(NotesWidth, NotesHeight);
    // The running index gives the cell: CBNote16 has index 8, so it goes to column 8 % 6 = 2 and
    // row 8 / 6 = 1, at x 52 and y 27.
    int index = 0;
    for (const TSymbolButton& symbol : SymbolTable) {
        SymbolButtons.push_back(MakeSymbolButton(symbol.Name, symbol.Hint, symbol.Code, index % 6, index / 6));
        ++index;
    }

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(POptions, 0, Qt::AlignLeft | Qt::AlignBottom);
    bottom->addWidget(PNotes, 0, Qt::AlignLeft | Qt::AlignBottom);
    bottom->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(7, 7, 7, 7);
    layout->addWidget(MText, 1);
    layout->addLayout(bottom);

    // The two edits report textChanged, which also fires when code sets the text, while the check
    // boxes report clicked, which only a click or a click() call emits. Code that uses setChecked
    // must therefore call the handler itself when it wants the effect.
    connect(EName, &QLineEdit::textChanged, this, [this] { ENameChange(); });
    connect(LBName, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { LBNameClick(LBName->row(item)); });
    connect(ESize, &QLineEdit::textChanged, this, [this] { ESizeChange(); });
    connect(LBSize, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { LBSizeClick(LBSize->row(item)); });
    for (QCheckBox* box : {CBBold, CBItalic, CBStrike, CBUnderline})
        connect(box, &QCheckBox::clicked, this, [this] { StyleClick(); });
    CBColor->OnClick = [this](TECCharButton&) { CBColorClick(); };
    connect(CBMusicSymbols, &QCheckBox::clicked, this, [this] { CBMusicSymbolsClick(); });
    connect(CBAlignmentNote, &QCheckBox::clicked, this, [this] { CBAlignmentNoteClick(); });
    connect(CBContinue, &QCheckBox::clicked, this, [this] { CBAlignmentNoteClick(); });
    connect(BBOk, &QPushButton::clicked, this, [this] { BBOkClick(); });
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BBHelp, &QPushButton::clicked, this, [this] { BBHelpClick(); });

    resize(OptionsWidth + NotesWidth + 24, 420);
    language->Loaded();
    ApplyFormSkin(this, 0);
    FillFontNameList(*LBName, QString::fromStdString(DefaultFontText()));
    if (FStore) {
        RestoreBounds(*this, FStore->ReadRegString(Section, "Bounds", std::string()), true);
        CBAlignmentNote->setChecked(FStore->ReadRegBool(Section, "AlignmentNote", true));
    } else {
        CBAlignmentNote->setChecked(true);
    }
    // Needs the filled list and the connections above. With Music unticked and no row current yet,
    // it puts the default entry into EName in place of "Arial", and ENameChange then switches the
    // preview to the substitute font.
    CBMusicSymbolsClick();
    ApplyPreview();
}

// Saves the window's place whether the dialog was accepted or cancelled. An exception leaving a
// destructor would end the program, so a failed write is swallowed here.
TFTextProperties::~TFTextProperties() {
    if (!FStore) return;
    try {
        FStore->WriteRegString(Section, "Bounds", WindowBounds(*this));
    } catch (...) {
        // A store that cannot be written loses the place, not the dialog.
    }
}

// PNotes owns the button and has no layout, so the position is set by hand: cells are 25 pixels
// apart and buttons 24 wide, leaving a gap of one pixel.
TECCharButton* TFTextProperties::MakeSymbolButton(const char* name, const char* hint, uint8_t code, int column,
                                                  int row) {
    auto* button = Named(new TECCharButton(PNotes), name);
    TQVFont font;
    font.Name = MusicFontName;
    font.Size = 14;
    button->SetFont(font);
    button->SetByte(code);
    button->SetPosX(6);
    button->SetPosY(-8);
    button->SetFlat(true);
    if (*hint) button->setToolTip(hint);
    button->setGeometry(2 + column * 25, 2 + row * 25, 24, 24);
    button->OnClick = [this](TECCharButton& sender) {
        try {
            CBKeyCClick(sender);
        } catch (const std::exception& error) {
            Report(error);
        }
    };
    return button;
}

// Gives null for a name that is not in the symbol table.
TECCharButton* TFTextProperties::SymbolButton(const char* name) const {
    for (TECCharButton* button : SymbolButtons)
        if (button->objectName() == QLatin1String(name)) return button;
    return nullptr;
}

// The label also serves as a marker: ENameChange and BBOkClick recognise the default font by
// comparing EName with this text, so list entry and comparisons must both come from here.
std::string TFTextProperties::DefaultFontText() const {
    std::string text = LanguageString(Section, 0);
    return text.empty() ? std::string("(Default)") : text;
}

// Each text block is one line, and blank lines count: a memo holding only one line break gives two
// empty strings. That is why BBOkClick tests every line and not just whether the list is empty.
std::vector<std::string> TFTextProperties::Lines() const {
    std::vector<std::string> lines;
    for (QTextBlock block = MText->document()->begin(); block.isValid(); block = block.next())
        lines.push_back(block.text().toStdString());
    // An empty memo has no line.
    if (lines.size() == 1 && lines.front().empty()) lines.clear();
    return lines;
}

// Every entry becomes one block, so Lines gives the same list back, except that a single empty
// string returns as no line and an entry containing a line break is split.
void TFTextProperties::SetLines(const std::vector<std::string>& lines) {
    QStringList text;
    for (const std::string& line : lines) text << QString::fromStdString(line);
    MText->setPlainText(text.join('\n'));
}

// A size outside the spin box's 4..72 is remembered in FKeptSize: 100 is kept as 100, while 12
// stores 0 for "nothing kept". The controls are not touched, so the call belongs before the first
// show, when FormShow fills them.
void TFTextProperties::SetPreviewFont(const TQVFont& font) {
    FPreviewFont = font;
    const int size = static_cast<int>(font.Size);
    FKeptSize = size > 0 && (size < UDSize->minimum() || size > UDSize->maximum()) ? size : 0;
    ApplyPreview();
}

// A kept size wins over the spin box: with 100 kept the box shows 72, but the result is 100.
int TFTextProperties::TextSize() const { return FKeptSize ? FKeptSize : UDSize->value(); }

// White text would vanish on a white memo, so it gets a green ground.
TQVColor TFTextProperties::MemoBackground() const {
    return FPreviewFont.Color == clWhite ? MoneyGreen : clWhite;
}

// Handlers must change FPreviewFont before calling this, as nothing is read from the controls
// here. Qt rejects a point size of zero or less, hence the fallback to 8.
void TFTextProperties::ApplyPreview() {
    QFont font(QString::fromStdString(FPreviewFont.Name));
    font.setPointSizeF(FPreviewFont.Size > 0 ? FPreviewFont.Size : 8);
    font.setBold(FPreviewFont.Bold);
    font.setItalic(FPreviewFont.Italic);
    font.setUnderline(FPreviewFont.Underline);
    font.setStrikeOut(FPreviewFont.StrikeOut);
    MText->setFont(font);
    QPalette palette = MText->palette();
    palette.setColor(QPalette::Text, ToQColor(FPreviewFont.Color));
    palette.setColor(QPalette::Base, ToQColor(MemoBackground()));
    MText->setPalette(palette);
}

// A dialog hidden and shown again gets another show event, so FShown limits the set-up to the
// first. It is set beforehand, which means a failing FormShow is reported once and not repeated.
void TFTextProperties::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (FShown) return;
    FShown = true;
    try {
        FormShow();
    } catch (const std::exception& error) {
        Report(error);
    }
}

void TFTextProperties::FormShow() {
    if (FPreviewFont.Size <= 0) FPreviewFont.Size = 8;
    UDSize->setValue(FKeptSize ? std::clamp(FKeptSize, UDSize->minimum(), UDSize->maximum())
                               : static_cast<int>(FPreviewFont.Size));
    // Called by hand because setValue emits nothing when the box already holds that value, as with
    // size 8, and the size list would then stay unselected.
    ESizeChange();
    const QString defaultText = QString::fromStdString(DefaultFontText());
    // A name already in EName wins over the one given to SetPreviewFont; an empty field means the
    // default font and gets its label.
    if (!EName->text().isEmpty()) {
        FPreviewFont.Name = EName->text().toStdString();
    } else {
        LBName->setCurrentRow(0);
        EName->setText(defaultText);
    }
    if (EName->text().compare(MusicFontName, Qt::CaseInsensitive) == 0 && !CBMusicSymbols->isChecked()) {
        CBMusicSymbols->setChecked(true);
        CBMusicSymbolsClick();
    }
    // The name copied above may be the default label, for instance "(Default)". If the text did
    // not change no signal came, so this call is what puts the substitute font in its place.
    ENameChange();
    CBColor->SetColor(FPreviewFont.Color);
    // These calls must not reach StyleClick, which reads all four boxes: after the first one it
    // would copy the still unticked Italic back and lose that style. Connecting clicked rather
    // than toggled prevents this.
    CBBold->setChecked(FPreviewFont.Bold);
    CBItalic->setChecked(FPreviewFont.Italic);
    CBUnderline->setChecked(FPreviewFont.Underline);
    CBStrike->setChecked(FPreviewFont.StrikeOut);
    ApplyPreview();
}

void TFTextProperties::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        BBHelpClick();
        return;
    }
    // Esc: QDialog rejects.
    QDialog::keyPressEvent(event);
}

// The lock keeps the preview font's name when BBOkClick empties the field. The typed name is used
// as it stands, but the list is searched with outer spaces removed, so "arial " still selects
// "Arial".
void TFTextProperties::ENameChange() {
    if (FNameLocked) return;
    const QString name = EName->text();
    FPreviewFont.Name = name == QString::fromStdString(DefaultFontText()) ? SubstituteFont : name.toStdString();
    // While "Music" holds the name, the list keeps the font it goes back to.
    if (!CBMusicSymbols->isChecked()) SelectRowOfText(*LBName, name.trimmed());
    ApplyPreview();
}

// Only the text is set; its change signal brings ENameChange, which updates font and preview.
void TFTextProperties::LBNameClick(int row) {
    if (row < 0 || row >= LBName->count()) return;
    EName->setText(LBName->item(row)->text());
}

// With 100 kept the box shows 72, which equals the clamped value, so 100 survives. One step down
// gives 71, which differs, so the kept size is dropped and 71 becomes the text size.
void TFTextProperties::ESizeChange() {
    // The spin box shows a kept size at its nearest limit; any other
    // position is the user's.
    if (FKeptSize && UDSize->value() != std::clamp(FKeptSize, UDSize->minimum(), UDSize->maximum())) FKeptSize = 0;
    FPreviewFont.Size = TextSize();
    SelectRowOfText(*LBSize, ESize->text().trimmed());
    ApplyPreview();
}

void TFTextProperties::LBSizeClick(int row) {
    if (row < 0 || row >= LBSize->count()) return;
    // Must come first: if 100 is kept and the user picks 72, the box already shows 72, and
    // ESizeChange would take it for the kept size and hold on to 100. The explicit call below
    // covers the same case, where the box sends no signal.
    FKeptSize = 0;
    UDSize->setValue(LBSize->item(row)->text().toInt());
    ESizeChange();
}

void TFTextProperties::StyleClick() {
    FPreviewFont.Bold = CBBold->isChecked();
    FPreviewFont.Italic = CBItalic->isChecked();
    FPreviewFont.StrikeOut = CBStrike->isChecked();
    FPreviewFont.Underline = CBUnderline->isChecked();
    ApplyPreview();
}

void TFTextProperties::CBColorClick() {
    auto* popup = new TFColors();
    // The popup has no parent and may be deleted while it is open. The guarded pointer turns null
    // then, so the loop and the final deleteLater test it before touching the popup.
    QPointer<TFColors> alive(popup);
    PlacePopupForm(CBColor, popup);
    popup->SetColor(FPreviewFont.Color);
    popup->OnSelect = [this](QWidget*, int value) { TextColorChosen(static_cast<TQVColor>(value)); };
    // When RunColorsPopup is set it runs the popup in place of the local event loop, which
    // otherwise waits here until the popup is hidden or destroyed.
    if (RunColorsPopup) {
        RunColorsPopup(*popup);
    } else {
        popup->setWindowModality(Qt::ApplicationModal);
        popup->show();
        QEventLoop loop;
        connect(popup, &QObject::destroyed, &loop, &QEventLoop::quit);
        while (alive && alive->isVisible()) loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (alive) alive->deleteLater();
}

void TFTextProperties::TextColorChosen(TQVColor color) {
    FPreviewFont.Color = color;
    CBColor->SetColor(color);
    ApplyPreview();
}

// While Music is ticked, ENameChange leaves the list selection alone, so unticking finds the
// earlier font still current and restores it, or row 0 if there was none. Ticking widens the
// window to at least 371 + 152 + 24 = 547 pixels to fit the symbols; unticking does not take that
// width back.
void TFTextProperties::CBMusicSymbolsClick() {
    const bool music = CBMusicSymbols->isChecked();
    LBName->setEnabled(!music);
    EName->setEnabled(!music);
    if (music) {
        EName->setText(MusicFontName);
        PNotes->show();
        const int wide = OptionsWidth + NotesWidth + 24;
        if (width() < wide) resize(wide, height());
    } else {
        const int row = LBName->currentRow() >= 0 ? LBName->currentRow() : 0;
        if (row < LBName->count()) EName->setText(LBName->item(row)->text());
        PNotes->hide();
        if (width() < OptionsWidth + 24) resize(OptionsWidth + 14, height());
    }
}

// The selection is dropped first, so a symbol is inserted at the cursor and does not replace
// selected text. textCursor returns a copy, which has to be set back for the memo to show the new
// position.
void TFTextProperties::CBKeyCClick(TECCharButton& button) {
    QTextCursor cursor = MText->textCursor();
    cursor.clearSelection();
    cursor.insertText(AnsiCharacter(button.Byte()));
    MText->setTextCursor(cursor);
}

// The choice is stored at the click, so it is remembered even if the dialog is then cancelled.
void TFTextProperties::CBAlignmentNoteClick() {
    if (FStore) FStore->WriteRegBool(Section, "AlignmentNote", CBAlignmentNote->isChecked());
}

// all_of is also true for an empty list, so a memo without lines is refused too; a single space is
// enough to pass. An empty EName after acceptance tells the caller that the default font was
// chosen, whatever the label's language.
void TFTextProperties::BBOkClick() {
    const std::vector<std::string> lines = Lines();
    // Lines without a single character would make an invisible element.
    if (std::all_of(lines.begin(), lines.end(), [](const std::string& line) { return line.empty(); })) {
        ShowMessageBlock("Error", "Input text, Please!", 0, mbOk);
        return;
    }
    FNameLocked = true;
    if (EName->text() == QString::fromStdString(DefaultFontText())) EName->clear();
    accept();
}

void TFTextProperties::BBHelpClick() { ShowHelpTopic("TextProp"); }

} // namespace qv
