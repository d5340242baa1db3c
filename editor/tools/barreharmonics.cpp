// The barre and harmonics dialogs (see barreharmonics.h).
#include "editor/tools/barreharmonics.h"

#include "controls/buttons/charbutton.h"
#include "controls/fretboard/checkboxes.h"
#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/settings/settingsstore.h"
#include "editor/tools/popups/stylepopups.h"
#include "platform/graphics/canvas.h"

#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

// Builds the barre and harmonics dialogs on a common base that keeps the line style and reads and
// writes the stored values. Each constructor creates its controls, calls FinishFrame and only then
// loads the values, since the setters use the controls; WriteSettings stores them through
// WriteValues. The barre style is one number: amount in bits 0 to 3, type in bits 4 and 5,
// brackets in bit 6. The harmonics dialog shows its frets as a strip of buttons that slides behind
// a narrower window. FretToRoman writes an X for each ten and looks up the rest: 24 gives XXIV.
std::string FretToRoman(int n) {
    static const char* const ones[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
    if (n < 0) return std::string();
    return std::string(static_cast<size_t>(n / 10), 'X') + ones[n % 10];
}

// --- the line style -------------------------------------------------------------------------------

namespace {
constexpr TQVColor Navy = 0x800000;
constexpr int LineStyleMax = 6;
} // namespace

TQVLineStyleDialog::TQVLineStyleDialog(const char* formClass, TQVSettingsStore* store, QWidget* parent)
    : TQVElementDialog(formClass, store, parent) {
    setWindowFlag(Qt::WindowSystemMenuHint, false);
}

// Keeps the value unclamped; the places that draw it or pass it on clamp it themselves. The button
// may not be made yet, hence the test.
void TQVLineStyleDialog::SetLineStyle(int style) {
    FLineStyle = style;
    if (CBLineStyle) CBLineStyle->update();
}

void TQVLineStyleDialog::LineStyleChosen(int style) { SetLineStyle(style); }

// Called by each dialog's constructor while it lays out its controls. The draw callback reads
// FLineStyle at paint time, so SetLineStyle only has to ask for a repaint.
TECCharButton* TQVLineStyleDialog::MakeLineStyleButton(QWidget* parent) {
    CBLineStyle = Named(new TECCharButton(parent), "CBLineStyle");
    CBLineStyle->setToolTip(QStringLiteral("Line style"));
    CBLineStyle->setFixedSize(60, 23);
    CBLineStyle->SetDropWidth(12);
    CBLineStyle->SetCustomDraw(true);
    CBLineStyle->OnDrawCharButton = [this](TECCharButton&, TQVCanvas& canvas, const QRect& rect) {
        // Two pixel rows of the pen style, clipped to the face.
        canvas.IntersectClipRect(
            {double(rect.left() + 1), double(rect.top() + 2), double(rect.right() - 1), double(rect.bottom() - 2)});
        // Clamped before the cast, because FLineStyle can hold any int.
        const int style = std::clamp(FLineStyle, 0, LineStyleMax);
        canvas.SetPen(Navy, 1, static_cast<TQVPenStyle>(style));
        canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
        // Two rows drawn with a one-pixel pen make a line two pixels thick that keeps the pen's
        // dash pattern.
        for (int y : {rect.top() + 10, rect.top() + 11}) {
            // Starts 11 pixels left of the face; the clip cuts off what lies outside.
            canvas.MoveTo(rect.left() - 11, y);
            canvas.LineTo(rect.right() - 2, y);
        }
    };
    CBLineStyle->OnButtonClick = [this](TECCharButton&) { CBLineStyleButtonClick(); };
    return CBLineStyle;
}

TFLineStyles* TQVLineStyleDialog::CBLineStyleButtonClick() {
    auto* popup = new TFLineStyles;
    // Sized first, so that the popup has its final size when PlacePopupForm places it.
    popup->adjustSize();
    PlacePopupForm(CBLineStyle, popup);
    popup->OnSelect = [this](QWidget*, int value) { LineStyleChosen(value); };
    // The popup is given 0 to 5 only, one less than LineStyleMax: a style of 6 is passed as 5.
    popup->SetLineStyle(static_cast<uint8_t>(std::clamp(FLineStyle, 0, 5)));
    popup->show();
    return popup;
}

// Without a store the default is used. The clamp covers a stored value out of range: with the
// barre's limits of 1 and 31, a stored 40 gives 31.
int TQVLineStyleDialog::StoredFret(int defaultValue, int minimum, int maximum) const {
    const int fret = Store() ? Store()->ReadRegInteger(Frame().Section, "Fret", defaultValue) : defaultValue;
    return std::clamp(fret, minimum, maximum);
}

int TQVLineStyleDialog::StoredStyle(int defaultValue) const {
    const int style = Store() ? Store()->ReadRegInteger(Frame().Section, "Style", defaultValue) : defaultValue;
    // 127 is the largest barre style: 64 for the brackets, 48 for type 3 and 15 for the amount.
    return std::clamp(style, 0, 127);
}

int TQVLineStyleDialog::StoredLineStyle() const {
    const int style = Store() ? Store()->ReadRegInteger(Frame().Section, "LineStyle", 2) : 2;
    return std::clamp(style, 0, LineStyleMax);
}

void TQVLineStyleDialog::WriteValues(int fret, int style) {
    Store()->WriteRegInteger(Frame().Section, "Fret", fret & 0xFF);
    Store()->WriteRegInteger(Frame().Section, "Style", style);
    Store()->WriteRegInteger(Frame().Section, "LineStyle", FLineStyle);
}

// --- barre ----------------------------------------------------------------------------------------

TFBarreProperties::TFBarreProperties(TQVSettingsStore* store, QWidget* parent)
    : TQVLineStyleDialog("TFBarreProperties", store, parent) {
    auto* layout = new QVBoxLayout(this);
    auto* fretRow = new QHBoxLayout;
    LFret = Named(new QLabel(QStringLiteral("Fret"), this), "LFret");
    UDFret = Named(new QSpinBox(this), "UDFret");
    // The same limits are given to StoredFret below.
    UDFret->setRange(1, 31);
    LFret->setBuddy(UDFret);
    fretRow->addWidget(LFret);
    fretRow->addWidget(UDFret);
    fretRow->addStretch(1);
    layout->addLayout(fretRow);

    auto* middle = new QHBoxLayout;
    RGType = Named(new TECRadioGroup(this), "RGType");
    RGType->setTitle(QStringLiteral(" Type "));
    RGType->SetItems({QStringLiteral("1/2 II"), QStringLiteral("1/2 BII"), QStringLiteral("1/2 CII")});
    // A click on a type drops the kept code, so from then on the radio group decides.
    RGType->OnClick = [this](TECRadioGroup&) { FKeptType = -1; };
    middle->addWidget(RGType);
    GBShow = Named(new QGroupBox(QStringLiteral(" Show "), this), "GBShow");
    auto* show = new QVBoxLayout(GBShow);
    show->addWidget(MakeLineStyleButton(GBShow));
    CBBrackets = Named(new TECCheckBox(QStringLiteral("Brackets"), GBShow), "CBBrackets");
    show->addWidget(CBBrackets);
    middle->addWidget(GBShow);
    layout->addLayout(middle);

    GBAmount = Named(new QGroupBox(QStringLiteral(" Amount "), this), "GBAmount");
    auto* amounts = new QGridLayout(GBAmount);
    // The position in this list is the amount's code in the style, 0 for All up to 5 for 5/6, so
    // the order must not change.
    const std::array<std::pair<const char*, const char*>, 6> names = {
        {{"RBAll", "All"}, {"RB16", "1/6"}, {"RB13", "1/3"}, {"RB12", "1/2"}, {"RB23", "2/3"}, {"RB56", "5/6"}}};
    std::array<QRadioButton*, 6> made{};
    for (size_t i = 0; i < names.size(); ++i) {
        made[i] = Named(new QRadioButton(QString::fromUtf8(names[i].second), GBAmount), names[i].first);
        // Fills the grid by columns: All, 1/6 and 1/3 on the left, 1/2, 2/3 and 5/6 on the right.
        amounts->addWidget(made[i], static_cast<int>(i % 3), static_cast<int>(i / 3));
        // clicked comes from a click and not from setChecked, so SetBarreStyle does not clear the
        // kept amount through it.
        connect(made[i], &QRadioButton::clicked, this, [this] { FKeptAmount = -1; });
    }
    RBAll = made[0];
    RB16 = made[1];
    RB13 = made[2];
    RB12 = made[3];
    RB23 = made[4];
    RB56 = made[5];
    layout->addWidget(GBAmount);
    FinishFrame(layout);

    SetFret(StoredFret(1, 1, 31));
    // The default 19 is 1 * 16 + 3: the second type and the amount 1/2, without brackets.
    SetBarreStyle(StoredStyle(19));
    SetLineStyle(StoredLineStyle());
}

void TFBarreProperties::SetFret(int fret) { UDFret->setValue(fret); }

int TFBarreProperties::GetFret() const { return UDFret->value(); }

// Splits the style into the controls and keeps codes that have no button, so that GetBarreStyle
// returns them unchanged. With 122 the type is 3, shown as the last item and kept; the amount is
// 10, which checks no button and is kept; the brackets are on. Reading back gives 3 * 16 + 10 + 64
// = 122. Bits above 0x40 are not kept.
void TFBarreProperties::SetBarreStyle(int style) {
    const int type = (style >> 4) & 3;
    RGType->SetItemIndex(std::min(type, 2));
    FKeptType = type > 2 ? type : -1;
    const int amount = style & 15;
    // Qt refuses to uncheck the checked button of an auto-exclusive group. With this off, an
    // amount above 5 can leave all six unchecked.
    for (QRadioButton* button : Amounts()) button->setAutoExclusive(false);
    const std::array<QRadioButton*, 6> buttons = Amounts();
    for (size_t i = 0; i < buttons.size(); ++i) buttons[i]->setChecked(static_cast<int>(i) == amount);
    for (QRadioButton* button : Amounts()) button->setAutoExclusive(true);
    FKeptAmount = amount > 5 ? amount : -1;
    CBBrackets->setChecked(style & 0x40);
}

int TFBarreProperties::GetBarreStyle() const {
    // A kept code goes before the control; a group without a selection counts as type 0.
    const int type = FKeptType >= 0 ? FKeptType : std::max(RGType->ItemIndex(), 0);
    int amount = 0;
    if (FKeptAmount >= 0) {
        amount = FKeptAmount;
    } else {
        const std::array<QRadioButton*, 6> buttons = Amounts();
        // Starts at 1 because All is code 0, which amount already holds; no checked button gives 0
        // as well.
        for (int i = 1; i < 6; ++i)
            if (buttons[static_cast<size_t>(i)]->isChecked()) {
                amount = i;
                break;
            }
    }
    // The three parts use separate bits, so adding them cannot carry from one into another.
    return type * 16 + amount + (CBBrackets->isChecked() ? 0x40 : 0);
}

void TFBarreProperties::WriteSettings() { WriteValues(GetFret(), GetBarreStyle()); }

// --- harmonics ------------------------------------------------------------------------------------

TFFlajoletProperties::TFFlajoletProperties(TQVSettingsStore* store, QWidget* parent)
    : TQVLineStyleDialog("TFFlajoletProperties", store, parent) {
    auto* layout = new QVBoxLayout(this);
    LFret = Named(new QLabel(QStringLiteral("Fret"), this), "LFret");
    layout->addWidget(LFret);
    auto* strip = new QHBoxLayout;
    CBFretLeft = Named(new TECCharButton(this), "CBFretLeft");
    CBFretRight = Named(new TECCharButton(this), "CBFretRight");
    CBFretLeft->SetCaption("<");
    CBFretRight->SetCaption(">");
    for (TECCharButton* arrow : {CBFretLeft, CBFretRight}) arrow->setFixedSize(16, 24);
    CBFretLeft->OnClick = [this](TECCharButton&) { CBFretLeftButtonClick(); };
    CBFretRight->OnClick = [this](TECCharButton&) { CBFretRightButtonClick(); };
    PFret = Named(new QWidget(this), "PFret");
    // PFret is the fixed window and PButtons the strip inside it. The strip is in no layout, so
    // SetOffset can move it freely, and Qt clips it to the window.
    PFret->setFixedSize(WindowWidth, 24);
    PButtons = Named(new QWidget(PFret), "PButtons");
    strip->addWidget(CBFretLeft);
    strip->addWidget(PFret);
    strip->addWidget(CBFretRight);
    layout->addLayout(strip);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(MakeLineStyleButton(this));
    CBContinue = Named(new TECCheckBox(QStringLiteral("Continue"), this), "CBContinue");
    bottom->addWidget(CBContinue);
    bottom->addStretch(1);
    layout->addLayout(bottom);
    FinishFrame(layout);

    // Must run before SetFret, which goes through FButtons.
    BuildFretButtons();
    // The fret is an index from 0 here, so 0 is the button I; the barre dialog stores the fret
    // number itself.
    SetFret(StoredFret(0, 0, FretCount - 1));
    // The "Style" entry holds the Continue check in this dialog.
    SetContinue(StoredStyle(0));
    SetLineStyle(StoredLineStyle());
}

void TFFlajoletProperties::BuildFretButtons() {
    TQVFont font;
    font.Name = "Arial Narrow";
    font.Size = 8;
    for (int i = 1; i <= FretCount; ++i) {
        auto* button = new TECCharButton(PButtons);
        button->setObjectName(QStringLiteral("CBFret%1").arg(i));
        button->setGeometry((i - 1) * ButtonStep, 0, 24, 24);
        button->SetCaption(FretToRoman(i));
        button->SetGroupIndex(1);
        button->SetFlat(true);
        button->SetBlackBorder(true);
        button->SetFont(font);
        // Presses the button again on each click, so clicking the pressed one does not release it.
        button->OnClick = [](TECCharButton& b) { b.SetDown(true); };
        FButtons[static_cast<size_t>(i - 1)] = button;
    }
    // As wide as all the steps together, since a child widget is cut off at its parent's edge.
    PButtons->setGeometry(0, 0, FretCount * ButtonStep, 24);
}

// Releases every button, then presses the one asked for. An index out of range leaves none
// pressed; GetFret then returns 0 and the strip does not scroll.
void TFFlajoletProperties::SetFret(int index) {
    for (TECCharButton* button : FButtons) {
        // All-up is allowed only for the moment of the release, so that the group's pressed button
        // can come up.
        button->SetAllowAllUp(true);
        button->SetDown(false);
        button->SetAllowAllUp(false);
    }
    if (index >= 0 && index < FretCount) FButtons[static_cast<size_t>(index)]->SetDown(true);
    ScrollToFret();
}

// Tells "none pressed" apart from the first fret, which GetFret cannot: it returns 0 for both.
std::optional<int> TFFlajoletProperties::PressedFret() const {
    for (int i = 0; i < FretCount; ++i)
        if (FButtons[static_cast<size_t>(i)]->Down()) return i;
    return std::nullopt;
}

int TFFlajoletProperties::GetFret() const { return PressedFret().value_or(0); }

// Only bit 0 counts: 3 checks the box, 2 clears it.
void TFFlajoletProperties::SetContinue(int value) { CBContinue->setChecked(value & 1); }

int TFFlajoletProperties::GetContinue() const { return CBContinue->isChecked() ? 1 : 0; }

// The offset is the strip's left edge within the window: 0 shows the first fret, negative values
// bring later ones into view.
void TFFlajoletProperties::SetOffset(int offset) {
    FOffset = offset;
    PButtons->move(FOffset, 0);
}

void TFFlajoletProperties::CBFretLeftButtonClick() {
    if (FOffset < 0) SetOffset(FOffset + ButtonStep);
}

void TFFlajoletProperties::CBFretRightButtonClick() {
    // Tested before the step, so the last step may end below -183.
    if (FOffset >= -183) SetOffset(FOffset - ButtonStep);
}

// Moves the strip only as far as needed. x + FOffset is the pressed button's left edge in the
// window: below 0, the button is put at the left edge; if it reaches past WindowWidth, at the
// right edge. A button fully in view moves nothing. The second test already uses the offset set by
// the first.
void TFFlajoletProperties::ScrollToFret() {
    const std::optional<int> pressed = PressedFret();
    if (!pressed) return;
    const int x = *pressed * ButtonStep;
    if (x + FOffset < 0) SetOffset(-x);
    if (x + FOffset + ButtonStep > WindowWidth) SetOffset(WindowWidth - ButtonStep - x);
}

// The left and right keys slide the strip like the arrow buttons and leave the pressed fret alone;
// other keys go to the base dialog.
void TFFlajoletProperties::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Left) return CBFretLeftButtonClick();
    if (event->key() == Qt::Key_Right) return CBFretRightButtonClick();
    TQVLineStyleDialog::keyPressEvent(event);
}

void TFFlajoletProperties::WriteSettings() { WriteValues(GetFret(), GetContinue()); }

} // namespace qv
