// The instrument-name and element-action dialogs (see namedialogs.h).
#include "editor/tools/namedialogs.h"

#include "controls/buttons/charbutton.h"
#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/trackbar/imagetrack.h"
#include "controls/trackbar/trackpictures.h"
#include "editing/editing.h"
#include "editor/document/documenthost.h"
#include "editor/document/fileeditor.h"
#include "editor/tools/popups/stylepopups.h"
#include "editor/tools/textproperties.h"
#include "editor/tools/tooldialogs.h"
#include "playback/dialogs/dialogservices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace qv {

namespace {

// A spin box whose edit the dialog addresses by itself (ESize, EValue2).
class TEditSpin : public QSpinBox {
public:
    using QSpinBox::QSpinBox;
    using QSpinBox::lineEdit;
};

// The range goes in before the value, because a spin box pulls its value into the current range,
// and a new one ends at 99. Handlers get connected after this call, so the start value triggers
// none of them.
TEditSpin* MakeSpin(QWidget* parent, const char* name, int low, int high, int value) {
    auto* spin = Named(new TEditSpin(parent), name);
    spin->setRange(low, high);
    spin->setValue(value);
    return spin;
}

// The red part sits in the low byte: 0x0000FF gives QColor(255, 0, 0), and 0xFF0000 gives blue.
QColor AsQColor(TQVColor color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

// Selects the row showing the text (ignoring case), or none.
void SelectMatchingRow(QListWidget& list, const QString& text) {
    // MatchFixedString compares the whole text without regard to case: "arial" finds "Arial",
    // while "Ari" finds nothing and clears the selection.
    const QList<QListWidgetItem*> found = list.findItems(text, Qt::MatchFixedString);
    if (found.isEmpty()) {
        list.setCurrentRow(-1);
        list.clearSelection();
    } else {
        list.setCurrentItem(found.front());
    }
}

// Runs a handler of a control: an error is shown, never passed to Qt.
template <class TBody> void Guarded(QWidget* form, TBody body) {
    try {
        body();
    } catch (const std::exception& error) {
        ShowMessageBlock(form->windowTitle().toStdString(), error.what(), 0, nullptr, nullptr, mbOk);
    }
}

// Gives the track a new range, the position pulled into it.
void SetTrackRange(TECImageTrack& track, int low, int high) {
    // The bound that moves away goes first, so the minimum does not pass the maximum in between.
    // From 0..10 to 20..30 the maximum must rise to 30 before the minimum becomes 20; when low is
    // not above the old maximum, the minimum can go first.
    if (low > track.Max()) {
        track.SetMax(high);
        track.SetMin(low);
    } else {
        track.SetMin(low);
        track.SetMax(high);
    }
    // A position outside the new range ends at the nearer bound: 100 on a track that now spans
    // -63..63 becomes 63.
    track.SetPosition(std::clamp(track.Position(), low, high));
}

// Every preset lies within UDSize's 4..72, so a click on one reaches the spin box unchanged. The
// entries are plain decimal texts, because ESizeChange looks them up by the text of the edit.
constexpr const char* SizePresets[] = {"8",  "9",  "10", "11", "12", "14", "16", "18",
                                       "20", "22", "24", "26", "28", "36", "48", "72"};

} // namespace

std::string DialogText(const TQVElementDialog& dialog, int number, const char* english) {
    // An empty text counts as missing, so callers get the English wording instead of a blank
    // caption.
    const std::string text = dialog.Text(number);
    return text.empty() ? english : text;
}

// --- the instrument name ------------------------------------------------------------------------

TFNameProperties::TFNameProperties(TQVSettingsStore* store, QWidget* parent)
    : TQVElementDialog("TFNameProperties", store, parent) {
    LText = Named(new QLabel(QStringLiteral("Text"), this), "LText");
    LBrief = Named(new QLabel(QStringLiteral("Abbr."), this), "LBrief");
    MText = Named(new QPlainTextEdit(this), "MText");
    MBrief = Named(new QPlainTextEdit(this), "MBrief");
    for (QPlainTextEdit* memo : {MText, MBrief}) memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    MBrief->setFixedHeight(60);

    EName = Named(new QLineEdit(QStringLiteral("Arial"), this), "EName");
    LBName = Named(new QListWidget(this), "LBName");
    FillFontNameList(*LBName, QString());
    // The local keeps the TEditSpin type because QSpinBox hides lineEdit(); the member UDSize is a
    // plain QSpinBox and could not hand out its edit.
    auto* size = MakeSpin(this, "UDSize", 4, 72, 8);
    UDSize = size;
    ESize = Named(size->lineEdit(), "ESize");
    LBSize = Named(new QListWidget(this), "LBSize");
    for (const char* preset : SizePresets) LBSize->addItem(QString::fromLatin1(preset));
    LBSize->setFixedWidth(56);

    GBStyle = Named(new QGroupBox(QStringLiteral(" Style "), this), "GBStyle");
    auto* styles = new QVBoxLayout(GBStyle);
    CBBold = Named(new QCheckBox(QStringLiteral("Bold"), GBStyle), "CBBold");
    CBItalic = Named(new QCheckBox(QStringLiteral("Italic"), GBStyle), "CBItalic");
    CBStrike = Named(new QCheckBox(QStringLiteral("StrikeOut"), GBStyle), "CBStrike");
    CBUnderline = Named(new QCheckBox(QStringLiteral("Underline"), GBStyle), "CBUnderline");
    for (QCheckBox* box : {CBBold, CBItalic, CBStrike, CBUnderline}) {
        styles->addWidget(box);
        // clicked comes from the user and not from setChecked, so SetTextFont can set the boxes
        // one by one without StyleClick reading a half-updated group back into FFont.
        connect(box, &QCheckBox::clicked, this, [this] { Guarded(this, [this] { StyleClick(); }); });
    }
    LColor = Named(new QLabel(QStringLiteral("Color"), this), "LColor");
    CBColor = Named(new TECCharButton(this), "CBColor");
    CBColor->setFixedSize(40, 22);
    CBColor->OnClick = [this](TECCharButton&) { Guarded(this, [this] { CBColorClick(); }); };
    BBHelp = Named(new QPushButton(QStringLiteral("Help"), this), "BBHelp");
    connect(BBHelp, &QPushButton::clicked, this, [this] { ShowHelpTopic(Frame().HelpTopic); });

    // The memos at the left, the font at the right.
    auto* memos = new QVBoxLayout;
    memos->addWidget(LText);
    memos->addWidget(MText, 1);
    memos->addWidget(LBrief);
    memos->addWidget(MBrief);
    auto* font = new QGridLayout;
    font->addWidget(EName, 0, 0);
    font->addWidget(UDSize, 0, 1);
    font->addWidget(LBName, 1, 0);
    font->addWidget(LBSize, 1, 1);
    auto* colour = new QHBoxLayout;
    colour->addWidget(LColor);
    colour->addWidget(CBColor);
    colour->addStretch(1);
    font->addWidget(GBStyle, 2, 0, 1, 2);
    font->addLayout(colour, 3, 0, 1, 2);
    auto* body = new QHBoxLayout;
    body->addLayout(memos, 1);
    body->addLayout(font);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    MakeOkCancel(layout);
    // Help joins the button row, which is looked up as the last entry of the layout. Anything
    // added to the layout between MakeOkCancel and this line would be taken for that row; if the
    // last entry is no layout, Help stays out of it.
    if (auto* buttons = layout->itemAt(layout->count() - 1)->layout()) buttons->addWidget(BBHelp);
    resize(520, 340);

    // The connections come after all controls exist, because the handlers reach across them:
    // ESizeChange uses LBSize and both memos, ENameChange uses LBName. The texts and values given
    // while building therefore run no handler.
    connect(EName, &QLineEdit::textChanged, this, [this] { Guarded(this, [this] { ENameChange(); }); });
    connect(UDSize, &QSpinBox::valueChanged, this, [this] { Guarded(this, [this] { ESizeChange(); }); });
    connect(LBName, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { LBNameClick(LBName->row(item)); });
    connect(LBSize, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { LBSizeClick(LBSize->row(item)); });

    // This first pass brings FFont, the lists, the boxes, the colour button and the memos into
    // step, so the dialog is consistent even if the opener sets no font.
    TQVFont initial;
    initial.Name = "Arial";
    SetTextFont(initial);
    RestoreFrame();
}

// FFont takes the whole font first, and then the controls are set from it. Some of those settings
// run handlers that write the control's value back into FFont, so the order of the steps matters.
void TFNameProperties::SetTextFont(const TQVFont& font) {
    FFont = font;
    if (FFont.Size <= 0) FFont.Size = 8;
    // The spin box holds whole sizes: 10.5 is shown as 10, and ESizeChange then puts that 10 back
    // into FFont.
    const int size = static_cast<int>(FFont.Size);
    // valueChanged fires on a real change alone. When the box already shows the wanted size, the
    // handler is called by hand, or LBSize would keep an outdated selection.
    if (UDSize->value() != size) UDSize->setValue(size); // runs ESizeChange
    else ESizeChange();
    // A font without a name leaves EName as it is, and ENameChange below then copies that text
    // into FFont, so the previous name stays in use.
    if (!FFont.Name.empty()) {
        SelectMatchingRow(*LBName, QString::fromStdString(FFont.Name));
        EName->setText(QString::fromStdString(FFont.Name));
    }
    // setText sends no signal when the text is unchanged, so the name is taken over here in either
    // case.
    ENameChange();
    CBColor->SetColor(FFont.Color);
    const std::pair<QCheckBox*, bool> boxes[] = {
        {CBBold, FFont.Bold}, {CBItalic, FFont.Italic}, {CBUnderline, FFont.Underline}, {CBStrike, FFont.StrikeOut}};
    for (const auto& [box, on] : boxes) box->setChecked(on);
    // Needed once more at the end: setting the boxes runs no handler, so the styles would
    // otherwise not reach the memos.
    ApplyFont();
}

void TFNameProperties::SetLines(QPlainTextEdit& memo, const TQVWideStringList& lines) {
    // The strings become one text with line breaks between them: "Violin" and "I" give
    // "Violin\nI", which Lines splits into the same two strings.
    QStringList text;
    for (const std::string& line : lines) text << QString::fromStdString(line);
    memo.setPlainText(text.join(QLatin1Char('\n')));
}

TQVWideStringList TFNameProperties::Lines(const QPlainTextEdit& memo) {
    TQVWideStringList lines;
    const QString text = memo.toPlainText();
    // Splitting an empty text would give one empty line. Returning no lines at all is what lets
    // CanAccept recognise an empty memo.
    if (text.isEmpty()) return lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) lines.push_back(line.toStdString());
    return lines;
}

// Builds the Qt font from FFont and gives it to both memos. The handlers that change a part of
// FFont end here, so the memos serve as the preview of the current choice.
void TFNameProperties::ApplyFont() {
    QFont font(QString::fromStdString(FFont.Name));
    // Qt wants a point size above zero. SetTextFont turns 0 or less into 8, and the spin box does
    // not go below 4.
    font.setPointSizeF(FFont.Size);
    font.setBold(FFont.Bold);
    font.setItalic(FFont.Italic);
    font.setUnderline(FFont.Underline);
    font.setStrikeOut(FFont.StrikeOut);
    for (QPlainTextEdit* memo : {MText, MBrief}) {
        memo->setFont(font);
        QPalette palette = memo->palette();
        palette.setColor(QPalette::Text, AsQColor(FFont.Color));
        // White text on the usual white background would be invisible, so MText turns to
        // MoneyGreen for it and back to white for other colours. MBrief keeps its own background.
        if (memo == MText) palette.setColor(QPalette::Base, AsQColor(FFont.Color == clWhite ? MoneyGreen : clWhite));
        memo->setPalette(palette);
    }
}

// Takes the size from the spin box and marks the matching preset. A size such as 13 has no preset,
// so the list loses its selection while the memos still show 13.
void TFNameProperties::ESizeChange() {
    FFont.Size = UDSize->value();
    SelectMatchingRow(*LBSize, ESize->text().trimmed());
    ApplyFont();
}

void TFNameProperties::ENameChange() {
    FFont.Name = EName->text().toStdString();
    // While a name is being typed, the list follows: "Aria" selects nothing, "Arial" selects its
    // row. Selecting a row from code sends no itemClicked, so this does not come back through
    // LBNameClick.
    SelectMatchingRow(*LBName, EName->text().trimmed());
    ApplyFont();
}

void TFNameProperties::LBNameClick(int row) {
    // Changing EName is enough: its textChanged runs ENameChange, which updates FFont and the
    // memos. A row outside the list, such as -1, is ignored.
    if (row >= 0 && row < LBName->count()) EName->setText(LBName->item(row)->text());
}

void TFNameProperties::LBSizeClick(int row) {
    // The row's text becomes the value, "14" giving 14, and valueChanged then runs ESizeChange.
    // Picking the size already shown changes nothing.
    if (row >= 0 && row < LBSize->count()) UDSize->setValue(LBSize->item(row)->text().toInt());
}

void TFNameProperties::StyleClick() {
    // All four boxes are read whichever was clicked, so one handler serves them all.
    FFont.Bold = CBBold->isChecked();
    FFont.Italic = CBItalic->isChecked();
    FFont.StrikeOut = CBStrike->isChecked();
    FFont.Underline = CBUnderline->isChecked();
    ApplyFont();
}

void TFNameProperties::CBColorClick() {
    // The chooser frees itself when it closes, so it is held through a QPointer, which turns null
    // at that moment. A plain pointer would dangle in the check after RunColorsPopup.
    QPointer<TFColors> popup = new TFColors();
    PlacePopupForm(CBColor, popup);
    // The current colour is set before OnSelect is assigned, so this start value cannot be
    // reported as a choice.
    popup->SetColor(FFont.Color);
    popup->OnSelect = [this](QWidget*, int value) { ColorChosen(static_cast<TQVColor>(value)); };
    if (RunColorsPopup) {
        RunColorsPopup(*popup);
        // The function may have closed the chooser already; it is closed here if it still exists.
        if (popup) popup->close();
        return;
    }
    // Modal until the chooser closes (it frees itself then).
    popup->setWindowModality(Qt::ApplicationModal);
    // show() returns at once, so a local loop holds this method until the chooser is destroyed. A
    // choice arrives through OnSelect and ColorChosen while the loop runs; closing without one
    // leaves FFont untouched. The connection is made before show(), so the end of the chooser
    // cannot be missed.
    QEventLoop loop;
    connect(popup, &QObject::destroyed, &loop, &QEventLoop::quit);
    popup->show();
    loop.exec();
}

// Passes a chosen colour to the three places that show or keep it: FFont, the button and the
// memos.
void TFNameProperties::ColorChosen(TQVColor color) {
    FFont.Color = color;
    CBColor->SetColor(color);
    ApplyFont();
}

bool TFNameProperties::CanAccept() {
    // Just the full name is required; MBrief is not looked at, so the abbreviation may stay empty.
    if (!Lines(*MText).empty()) return true;
    ShowMessageBlock(DialogText(*this, 0, "Error"), DialogText(*this, 1, "Input text, Please!"), 0, nullptr, nullptr,
                     mbOk);
    return false;
}

// --- the element action -------------------------------------------------------------------------

TFFunctionProperties::TFFunctionProperties(TQVSettingsStore* store, QWidget* parent,
                                           const std::vector<std::string>& inscriptions)
    : TQVElementDialog("TFFunctionProperties", store, parent) {
    auto* kinds = new QVBoxLayout;
    // Each entry points at the member to fill, so one loop creates and connects all kinds.
    // kindNames is matched by position: a kind added or moved here needs the same change there,
    // and in KindButton.
    const std::pair<QRadioButton**, const char*> kindButtons[] = {
        {&RBNone, "None"},       {&RBDynamic, "Dynamic"}, {&RBTemp, "Tempo"}, {&RBEvent, "MIDI Event"},
        {&RBRepeat, "Movement"}, {&RBStop, "Stop"},       {&RBTacit, "Tacit"}, {&RBTembr, "Timbre"}};
    const char* kindNames[] = {"RBNone", "RBDynamic", "RBTemp", "RBEvent", "RBRepeat", "RBStop", "RBTacit", "RBTembr"};
    int index = 0;
    for (const auto& [button, caption] : kindButtons) {
        *button = Named(new QRadioButton(QString::fromUtf8(caption), this), kindNames[index++]);
        kinds->addWidget(*button);
        connect(*button, &QRadioButton::clicked, this, [this] { Guarded(this, [this] { UpdateControls(); }); });
    }
    kinds->addStretch(1);
    // Qt makes radio buttons under the same parent exclude each other. The kinds belong to the
    // dialog and the three movement starts to PValues, so the two groups do not disturb one
    // another.
    RBNone->setChecked(true);

    PValues = Named(new QWidget(this), "PValues");
    PValues->setFixedWidth(240);
    auto* values = new QVBoxLayout(PValues);
    LValue1 = Named(new QLabel(QStringLiteral("0"), PValues), "LValue1");
    ITValue2 = Named(new TECImageTrack(PValues), "ITValue2");
    ApplyStandardTrackLook(*ITValue2);
    ITValue2->SetStyle(TImageTrackStyle::itsTrack);
    SetTrackRange(*ITValue2, -63, 63);
    ITValue2->setFixedHeight(22);
    // Assigned after the first range is set. By now LValue1 and the kind buttons exist, which
    // ITValue2Change needs.
    ITValue2->OnChange = [this](TECImageTrack&) { ITValue2Change(); };
    CBValue1 = Named(new QCheckBox(PValues), "CBValue1");
    connect(CBValue1, &QCheckBox::clicked, this, [this] { Guarded(this, [this] { CBValue1Click(); }); });
    RBHome = Named(new QRadioButton(QStringLiteral("From home"), PValues), "RBHome");
    RBMeasure = Named(new QRadioButton(QStringLiteral("From measure"), PValues), "RBMeasure");
    RBInscription = Named(new QRadioButton(QStringLiteral("From inscription"), PValues), "RBInscription");
    RBHome->setChecked(true);
    for (QRadioButton* button : {RBHome, RBMeasure, RBInscription})
        connect(button, &QRadioButton::clicked, this, [this] { Guarded(this, [this] { UpdateControls(); }); });
    // One number serves two kinds: the measure a movement starts from and the number of a Stop.
    // UpdateControls shows it for these cases.
    auto* number = MakeSpin(PValues, "UDValue2", 1, 1000, 1);
    UDValue2 = number;
    EValue2 = Named(number->lineEdit(), "EValue2");
    PData1 = Named(new QWidget(PValues), "PData1");
    auto* data1 = new QHBoxLayout(PData1);
    data1->setContentsMargins(0, 0, 0, 0);
    EData1 = Named(new QLineEdit(PData1), "EData1");
    EData1Button = Named(new QToolButton(PData1), "EData1Button");
    EData1Button->setText(QStringLiteral("..."));
    data1->addWidget(EData1, 1);
    data1->addWidget(EData1Button);
    connect(EData1Button, &QToolButton::clicked, this, [this] { Guarded(this, [this] { EData2Click(); }); });
    EData2 = Named(new QComboBox(PValues), "EData2");
    EData2->setEditable(true);
    for (const std::string& text : inscriptions) EData2->addItem(QString::fromStdString(text));
    // Filling an empty combo box makes its first entry current. Without this reset, a movement
    // would start out with the first inscription as its data, though nobody chose it.
    EData2->setCurrentIndex(-1);
    EData2->setEditText(QString());
    BBChoose = Named(new QPushButton(QStringLiteral("..."), this), "BBChoose");
    BBChoose->hide();
    // The order of this list is the order of the controls from top to bottom. The hidden ones take
    // up no room, so the visible ones move together.
    for (QWidget* control : std::initializer_list<QWidget*>{LValue1, ITValue2, CBValue1, RBHome, RBMeasure,
                                                            RBInscription, UDValue2, PData1, EData2})
        values->addWidget(control);
    values->addStretch(1);

    auto* body = new QHBoxLayout;
    body->addLayout(kinds);
    body->addWidget(PValues, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    FinishFrame(layout);
    // The designed size: the panel's tallest arrangement.
    setFixedSize(std::max(width(), 380), std::max(height(), 280));
    UpdateControls();
}

// The array position is the TKind value, None at 0 up to Timbre at 7. Any other number gives null,
// and SetAction relies on that to detect a kind it cannot show.
QRadioButton* TFFunctionProperties::KindButton(int kind) const {
    QRadioButton* const buttons[] = {RBNone, RBDynamic, RBTemp, RBEvent, RBRepeat, RBStop, RBTacit, RBTembr};
    return kind >= 0 && kind < 8 ? buttons[kind] : nullptr;
}

int TFFunctionProperties::ChosenKind() const {
    for (int kind = 0; kind < 8; ++kind)
        if (KindButton(kind)->isChecked()) return kind;
    // No button is checked, which happens after SetAction with a kind that has none. GetAction
    // then returns the action it was given.
    return -1;
}

// Gives the track the range that fits the kind and the tick. Dynamic runs -63..63 ticked and
// 0..127 unticked; Tempo runs 0..200 ticked and -100..100 unticked. The position is pulled along:
// a Tempo of -40 becomes 0 when the box is ticked.
void TFFunctionProperties::CBValue1Click() {
    const bool ticked = CBValue1->isChecked();
    const int kind = ChosenKind();
    if (kind == TQVElementAction::Dynamic) SetTrackRange(*ITValue2, ticked ? -63 : 0, ticked ? 63 : 127);
    if (kind == TQVElementAction::Tempo) SetTrackRange(*ITValue2, ticked ? 0 : -100, ticked ? 200 : 100);
    // The label is refreshed even if the position stayed the same, since it may still hold the
    // caption that Stop put there.
    if (kind == TQVElementAction::Dynamic || kind == TQVElementAction::Tempo) ITValue2Change();
}

// Sets captions first, then the track's range, then what is visible. It can be run repeatedly, as
// SetAction does, because it derives everything from the current state of the controls.
void TFFunctionProperties::UpdateControls() {
    using A = TQVElementAction;
    const int kind = ChosenKind();
    const auto caption = [this](int number, const char* english) {
        return QString::fromStdString(DialogText(*this, number, english));
    };
    if (kind == A::Dynamic || kind == A::Tempo) CBValue1->setText(caption(0, "Relative"));
    if (kind == A::MidiEvent) CBValue1->setText(caption(1, "Only once"));
    if (kind == A::Tacit) CBValue1->setText(caption(3, "Only when repeated"));
    CBValue1Click();
    const bool movement = kind == A::Movement;
    LValue1->setVisible(kind == A::Dynamic || kind == A::Tempo || kind == A::Stop);
    CBValue1->setVisible(kind == A::Dynamic || kind == A::Tempo || kind == A::MidiEvent || kind == A::Tacit);
    ITValue2->setVisible(kind == A::Dynamic || kind == A::Tempo);
    PData1->setVisible(kind == A::MidiEvent);
    EData2->setVisible(movement && RBInscription->isChecked());
    for (QRadioButton* button : {RBHome, RBMeasure, RBInscription}) button->setVisible(movement);
    UDValue2->setVisible((movement && RBMeasure->isChecked()) || kind == A::Stop);
    // For Stop, LValue1 is the caption of the number field instead of the track's value.
    // ITValue2Change leaves the label alone for this kind, so a track change does not overwrite
    // it.
    if (kind == A::Stop) LValue1->setText(caption(2, "Measure"));
}

void TFFunctionProperties::ITValue2Change() {
    if (ChosenKind() != TQVElementAction::Stop) LValue1->setText(QString::number(ITValue2->Position()));
}

void TFFunctionProperties::SetAction(int kind, int subKind, const std::string& data, int value) {
    // The complete action is kept before any control changes, so GetAction can return the parts
    // that no control shows.
    FIn = TQVElementAction{static_cast<uint8_t>(kind), static_cast<uint16_t>(subKind), data,
                           static_cast<int16_t>(value)};
    if (QRadioButton* button = KindButton(kind)) {
        button->setChecked(true);
    } else {
        // A kind without a button: none chosen, the action comes back as it came.
        for (int k = 0; k < 8; ++k) {
            // Qt does not let the checked button of an exclusive group be unchecked directly.
            // Exclusivity is lifted for the moment and then restored, so that the next click works
            // as usual.
            KindButton(k)->setAutoExclusive(false);
            KindButton(k)->setChecked(false);
            KindButton(k)->setAutoExclusive(true);
        }
    }
    CBValue1->setChecked(subKind != 0);
    // Subkinds 0, 1 and 2 choose home, measure and inscription; another number leaves the start
    // buttons as they were.
    if (QRadioButton* start = subKind == 0 ? RBHome : subKind == 1 ? RBMeasure : subKind == 2 ? RBInscription : nullptr)
        start->setChecked(true);
    // The kind and the tick must fix the track's range before the position goes in. A Dynamic of
    // 100, unticked, needs 0..127, while a new dialog's track still spans -63..63.
    UpdateControls();
    ITValue2->SetPosition(value);
    // The spin box pulls the value into 1..1000, so a 0 shows as 1.
    UDValue2->setValue(value);
    if (kind == TQVElementAction::MidiEvent) EData1->setText(QString::fromStdString(data));
    if (kind == TQVElementAction::Movement) EData2->setEditText(QString::fromStdString(data));
    // The second run brings the label in line with the new position.
    UpdateControls();
}

void TFFunctionProperties::SetAction(const TQVElementAction& action) {
    SetAction(action.Kind, action.SubKind, action.Data, action.Value);
}

// Puts together an action from the controls that belong to the chosen kind. Parts the kind does
// not use are left empty, and parts it has but the dialog cannot edit come from FIn.
TQVElementAction TFFunctionProperties::GetAction() const {
    using A = TQVElementAction;
    const int kind = ChosenKind();
    const uint16_t option = CBValue1->isChecked() ? 1 : 0;
    const auto number = static_cast<int16_t>(UDValue2->value());
    const auto track = static_cast<int16_t>(ITValue2->Position());
    switch (kind) {
    case A::None: return A{};
    case A::Dynamic:
    case A::Tempo: return A{static_cast<uint8_t>(kind), option, {}, track};
    case A::MidiEvent: return A{A::MidiEvent, option, EData1->text().toStdString(), 0};
    case A::Movement: {
        const uint16_t start = RBInscription->isChecked() ? 2 : RBMeasure->isChecked() ? 1 : 0;
        return A{A::Movement, start, EData2->currentText().toStdString(), number};
    }
    // Stop, Tacit and Timbre carry fields without a control here. They are copied from FIn, so
    // pressing OK on an unchanged Timbre action returns it as it came.
    case A::Stop: return A{A::Stop, FIn.SubKind, FIn.Data, number};
    case A::Tacit: return A{A::Tacit, option, FIn.Data, FIn.Value};
    case A::Timbre: return A{A::Timbre, FIn.SubKind, FIn.Data, FIn.Value};
    default: return FIn;
    }
}

void TFFunctionProperties::GetAction(int& kind, int& subKind, std::string& data, int& value) const {
    const TQVElementAction action = GetAction();
    kind = action.Kind;
    subKind = action.SubKind;
    data = action.Data;
    value = action.Value;
}

void TFFunctionProperties::EData2Click() {
    const std::string text = EData1->text().toStdString();
    // Without a result the text in EData1 stays as it was. An empty string is still a result and
    // clears the field.
    std::optional<std::string> edited;
    if (EditEvent) {
        edited = EditEvent(text);
    } else {
        TQVEntryDialogs dialogs;
        edited = dialogs.EventProperties(text);
    }
    if (edited) EData1->setText(QString::fromStdString(*edited));
}

std::optional<TQVElementAction> RunFunctionProperties(TQVToolDialogs& dialogs, const TQVElementAction& action) {
    std::vector<std::string> inscriptions;
    // Without an active editor or a score the list stays empty; the dialog opens all the same, and
    // an inscription can be typed by hand.
    if (TFFileEditor* editor = dialogs.Host().ActiveEditor(); editor && editor->QVScore)
        EditingOf(*editor->QVScore).GetPreviousInscriptions(inscriptions);
    TFFunctionProperties dialog(dialogs.DialogStore, dialogs.Parent(), inscriptions);
    // The function refers to `dialogs`, which outlives the local dialog that holds it.
    dialog.EditEvent = [&dialogs](const std::string& text) { return dialogs.EventProperties(text); };
    dialog.SetAction(action);
    if (ExecDialog(dialog) != QDialog::Accepted) return std::nullopt;
    return dialog.GetAction();
}

} // namespace qv
