/*
 * Implements a small calculator as a panel of buttons, a popup that holds the compact panel, and a
 * picker that links the popup to an editor. Clicks and typed characters meet in ProcessKey, which
 * works by state: in First the next digit starts a new number, in Valid the display is an operand,
 * and in Error only the clearing keys act. The number lives as text in FDisplay, and DisplayValue
 * reads it back for calculating. FOperator and FOperand keep the pending operation, which runs
 * when the next operator arrives, strictly from left to right. Button kinds tie keys, places,
 * captions, colours and glyphs together.
 */
#include "controls/pickers/calculator.h"

#include "controls/common/beep.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace qv {

namespace {

// The keys of button kinds 1..22, in kind order.
const QString& KeyString() {
    static const QString keys = QString("0123456789_./*-+Q%R=") + QChar(8) + "C";
    return keys;
}

// Only the first character is used, because keys are handled one character at a time.
QChar DecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QChar('.') : point.at(0);
}

const QColor kPurple(128, 0, 128), kNavy(0, 0, 128), kMaroon(128, 0, 0);

struct TButtonPlace {
    int kind;
    QPoint full, compact;   // compact (-1, -1): none
    int fullWidth, compactWidth;
};

// The compact form has no square root, percent, reciprocal, memory, OK or Cancel button, so Button
// returns null for those kinds there. The order of this list is also the order in which the
// buttons are created.
const std::vector<TButtonPlace>& Places() {
    static const std::vector<TButtonPlace> places = {
        {1, {47, 104}, {6, 75}, 36, 21},    {2, {47, 80}, {6, 52}, 36, 21},
        {3, {85, 80}, {29, 52}, 36, 21},    {4, {123, 80}, {52, 52}, 36, 21},
        {5, {47, 56}, {6, 29}, 36, 21},     {6, {85, 56}, {29, 29}, 36, 21},
        {7, {123, 56}, {52, 29}, 36, 21},   {8, {47, 32}, {6, 6}, 36, 21},
        {9, {85, 32}, {29, 6}, 36, 21},     {10, {123, 32}, {52, 6}, 36, 21},
        {11, {85, 104}, {52, 75}, 36, 21},  {12, {123, 104}, {29, 75}, 36, 21},
        {13, {161, 32}, {75, 6}, 36, 21},   {14, {161, 56}, {75, 29}, 36, 21},
        {15, {161, 80}, {75, 52}, 36, 21},  {16, {161, 104}, {75, 75}, 36, 21},
        {17, {199, 32}, {-1, -1}, 36, 0},   {18, {199, 56}, {-1, -1}, 36, 0},
        {19, {199, 80}, {-1, -1}, 36, 0},   {20, {199, 104}, {52, 98}, 36, 44},
        {21, {145, 6}, {29, 98}, 44, 21},   {22, {191, 6}, {6, 98}, 44, 21},
        {23, {5, 104}, {-1, -1}, 36, 0},    {24, {5, 80}, {-1, -1}, 36, 0},
        {25, {5, 56}, {-1, -1}, 36, 0},     {26, {5, 32}, {-1, -1}, 36, 0},
        {27, {47, 6}, {-1, -1}, 36, 0},     {28, {85, 6}, {-1, -1}, 36, 0},
    };
    return places;
}

// Digits lie one below their kind: kind 1 is 0 and kind 10 is 9. Kinds 11 and 15 share a caption
// although one changes the sign and the other subtracts; the full form tells them apart by glyph.
QString Caption(int kind) {
    if (kind >= 1 && kind <= 10) return QString::number(kind - 1);
    switch (kind) {
    case 11: return "-";
    case 12: return QString(DecimalSeparator());
    case 13: return "/";
    case 14: return "*";
    case 15: return "-";
    case 16: return "+";
    case 17: return "sqrt";
    case 18: return "%";
    case 19: return "1/x";
    case 20: return "=";
    case 21: return "<-";
    case 22: return "C";
    case 23: return "MP";
    case 24: return "MS";
    case 25: return "MR";
    case 26: return "MC";
    case 27: return "OK";
    default: return "Cancel";
    }
}

// The glyph cell of a full-form button, -1 for a caption.
int GlyphCell(int kind) {
    switch (kind) {
    case 11: return 2;
    case 14: return 3;
    case 15: return 4;
    case 16: return 5;
    case 27: return 1;
    case 28: return 0;
    default: return -1;
    }
}

// Operators and equals, functions and memory, and the two deleting keys each have a colour of
// their own; digits, sign, separator, OK and Cancel keep the palette's.
QColor TextColor(int kind, const QColor& buttonText) {
    if ((kind >= 13 && kind <= 16) || kind == 20) return kPurple;
    if ((kind >= 17 && kind <= 19) || (kind >= 23 && kind <= 26)) return kNavy;
    if (kind == 21 || kind == 22) return kMaroon;
    return buttonText;
}

// Reads a display text: the locale's separator or a point, an exponent.
bool ReadNumber(QString text, double& value) {
    text = text.trimmed();
    // Parsing follows the C locale, so the separator becomes a point first: with a comma as
    // separator, "1,5" reads as 1.5.
    text.replace(DecimalSeparator(), '.');
    bool ok = false;
    value = QLocale::c().toDouble(text, &ok);
    // A false result leaves no usable number in value, so callers that check it fall back to 0.
    return ok && std::isfinite(value);
}

} // namespace

// The cell numbers are those GlyphCell returns, and any other number draws the plus. Cells above 2
// use the same purple that TextColor gives the operator captions.
QImage CalculatorButtonGlyph(int cell) {
    QImage image(14, 13, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(QPen(cell <= 2 ? QColor(Qt::black) : kPurple, 2));
    switch (cell) {
    case 0:   // a cross
        p.drawLine(3, 3, 10, 10);
        p.drawLine(10, 3, 3, 10);
        break;
    case 1:   // a check mark
        p.drawLine(2, 7, 5, 10);
        p.drawLine(5, 10, 11, 3);
        break;
    case 2:   // plus-minus
        p.drawLine(7, 1, 7, 7);
        p.drawLine(4, 4, 10, 4);
        p.drawLine(4, 10, 10, 10);
        break;
    case 3:   // times
        p.drawLine(4, 3, 10, 9);
        p.drawLine(10, 3, 4, 9);
        break;
    case 4:   // minus
        p.drawLine(3, 6, 11, 6);
        break;
    default:  // plus
        p.drawLine(3, 6, 11, 6);
        p.drawLine(7, 2, 7, 10);
        break;
    }
    return image;
}

// --- buttons ----------------------------------------------------------------------

TECCalcButton::TECCalcButton(int kind, QWidget* parent) : QToolButton(parent), FKind(kind) {
    // Without a focus policy a click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
}

// --- panel ------------------------------------------------------------------------

TECCalculatorPanel::TECCalculatorPanel(bool full, QWidget* parent) : QWidget(parent), FFull(full) {
    // The buttons are children of the panel, which deletes them; FButtons only points to them. The
    // memory label exists in the full form alone.
    setFocusPolicy(Qt::NoFocus);
    resize(full ? 240 : 98, full ? 129 : 124);
    QFont f = QApplication::font();
    f.setPointSize(8);
    f.setBold(true);
    setFont(f);
    for (const TButtonPlace& place : Places()) {
        const QPoint at = full ? place.full : place.compact;
        // A negative position marks a button the compact form leaves out.
        if (at.x() < 0) continue;
        auto* b = new TECCalcButton(place.kind, this);
        b->setGeometry(at.x(), at.y(), full ? place.fullWidth : place.compactWidth, full ? 22 : 21);
        const int cell = full ? GlyphCell(place.kind) : -1;
        if (cell >= 0) {
            b->setIcon(QIcon(QPixmap::fromImage(CalculatorButtonGlyph(cell))));
            b->setIconSize(QSize(14, 13));
        } else {
            b->setText(Caption(place.kind));
        }
        QPalette pal = b->palette();
        pal.setColor(QPalette::ButtonText, TextColor(place.kind, pal.color(QPalette::ButtonText)));
        b->setPalette(pal);
        const int kind = place.kind;
        QObject::connect(b, &QToolButton::clicked, this, [this, kind] { ButtonClick(kind); });
        FButtons.push_back(b);
    }
    if (full) {
        FMemoryLabel = new QLabel(this);
        FMemoryLabel->setGeometry(6, 7, 34, 20);
        FMemoryLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        FMemoryLabel->setAlignment(Qt::AlignCenter);
        QFont regular = font();
        regular.setBold(false);
        FMemoryLabel->setFont(regular);
    }
}

// Null means that this form lacks the button, which callers use to tell which keys are on offer.
TECCalcButton* TECCalculatorPanel::Button(int kind) const {
    for (TECCalcButton* b : FButtons)
        if (b->Kind() == kind) return b;
    return nullptr;
}

void TECCalculatorPanel::UpdateDisplay() {
    if (DisplayControl) DisplayControl->setText(FDisplay);
}

// Setting the same text again does nothing, so handlers hear only of real changes. The text is
// stored before they run, so they can read the new one.
void TECCalculatorPanel::SetDisplay(const QString& text, bool notify) {
    if (text == FDisplay) return;
    FDisplay = text;
    UpdateDisplay();
    if (notify && OnDisplayChange) OnDisplayChange();
}

// Shows a result or an outside value and makes it an operand. An infinite or undefined value, such
// as an overflowing product, turns into an error. The state becomes Valid even when the text stays
// the same, in which case no handler is called.
void TECCalculatorPanel::SetDisplayValue(double value) {
    if (!std::isfinite(value)) {
        Error();
        return;
    }
    FState = TCalcState::Valid;
    const QString text = FormatGeneral(value, Digits(), QLocale());
    if (text != FDisplay) {
        SetDisplay(text, true);
        if (OnValueChange) OnValueChange();
    }
}

// Gives 0 in the error state and for text that is no number. As the value is read back from the
// formatted text, calculations go on with the digits shown.
double TECCalculatorPanel::DisplayValue() const {
    if (FState == TCalcState::Error || FDisplay.trimmed().isEmpty()) return 0;
    double value = 0;
    return ReadNumber(FDisplay, value) ? value : 0;
}

// Begins a new entry after a result or an operator. The 0 it shows is a placeholder, which the
// next digit replaces and a separator extends.
void TECCalculatorPanel::CheckFirst() {
    if (FState != TCalcState::First) return;
    FState = TCalcState::Valid;
    SetDisplay("0", true);
}

// The state is set first, so that handlers already see it. The text changes without
// OnDisplayChange; OnError reports it instead.
void TECCalculatorPanel::Error() {
    FState = TCalcState::Error;
    SetDisplay("Error", false);
    if (BeepOnError) ControlBeep();
    if (OnError) OnError();
}

// Loads a number from outside: the pending operation is dropped, and the first digit typed
// replaces the number. A value that cannot be shown leaves the error standing.
void TECCalculatorPanel::ShowValue(double value) {
    SetDisplayValue(value);
    if (FState == TCalcState::Error) return;
    FState = TCalcState::First;
    FOperator = '=';
}

// Also leads out of the error state, since SetDisplayValue resets it. The memory keeps its value.
void TECCalculatorPanel::Clear() {
    SetDisplayValue(0);
    FState = TCalcState::First;
    FOperator = '=';
}

// For 12 + 5 =, the plus finds no pending operation and stores 12 with itself, the 5 starts a new
// number, and the equals key shows 17. Control characters 3, 8, 13, 22 and 27 stand for copy,
// backspace, Enter, paste and Escape.
void TECCalculatorPanel::ProcessKey(QChar key) {
    key = key.toUpper();
    if (FState == TCalcState::Error && key != 'C' && key != QChar(27)) return;
    if (OnCalcKey) OnCalcKey(key);
    const QChar separator = DecimalSeparator();
    const ushort code = key.unicode();
    if (key == ',' || key == '.' || key == separator) {
        CheckFirst();
        // A comma and a point both enter the locale's separator, and a second one in the same
        // number is ignored.
        if (!FDisplay.contains(separator)) SetDisplay(FDisplay + separator, true);
    } else if (code == 3) {
        QApplication::clipboard()->setText(FDisplay);
    } else if (code == 8) {
        // After a result this replaces the whole number by 0, so a shown result is not shortened
        // digit by digit. Removing the last digit of "7" or "-7" also gives 0.
        CheckFirst();
        if (FDisplay.size() == 1 || (FDisplay.size() == 2 && FDisplay.startsWith('-')))
            SetDisplay("0", true);
        else
            SetDisplay(FDisplay.left(FDisplay.size() - 1), true);
    } else if (code == 13 || QString("%*+-/=").contains(key)) {
        // Only a number entered or set since the last operator is calculated with. In the First
        // state the new operator simply replaces the pending one, so 5 + * 3 = gives 15.
        if (FState == TCalcState::Valid) {
            double r = DisplayValue();
            if (key == '%') {
                // After times or divide the percent is a plain hundredth; after plus or minus it
                // is a share of the first operand. So 200 * 10 % shows 20, while 200 + 10 % adds
                // 20 and shows 220.
                if (FOperator == '*' || FOperator == '/') r = r / 100;
                else if (FOperator == '+' || FOperator == '-') r = FOperand * r / 100;
            }
            if (FOperator == '*') SetDisplayValue(FOperand * r);
            else if (FOperator == '+') SetDisplayValue(FOperand + r);
            else if (FOperator == '-') SetDisplayValue(FOperand - r);
            else if (FOperator == '/') {
                if (r == 0) Error();
                else SetDisplayValue(FOperand / r);
            }
        }
        // Enter is stored here as character 13, which matches no operation and so leaves nothing
        // pending, just as the equals sign does.
        FOperator = key;
        FOperand = DisplayValue();
        // The next digit starts a new number, also after a shown result.
        if (FState != TCalcState::Error) FState = TCalcState::First;
        // Called after an error too, so the receiver has to check the state.
        if ((code == 13 || key == '%' || key == '=') && OnResult) OnResult(this, mrOk);
    } else if (code == 22) {
        QString text = QApplication::clipboard()->text();
        // A clipboard without text leaves the display alone, while text that is no number sets it
        // to 0.
        if (!text.isNull()) {
            text.remove(QLocale().currencySymbol());
            double value = 0;
            if (ReadNumber(text, value)) SetDisplayValue(value);
            else SetDisplayValue(0);
        }
    } else if (code == 27 || key == 'C') {
        Clear();
    } else if (key >= '0' && key <= '9') {
        CheckFirst();
        // Cleared without notice, so that handlers never see an empty display between the 0 and
        // the new digit.
        if (FDisplay == "0") FDisplay.clear();
        // A digit added behind an exponent would change the size of the number, so none is taken.
        if (FDisplay.contains('E')) return;
        // The minus sign does not use up a place, but the separator does: with Digits() at 15, a
        // negative number may have 16 characters.
        if (FDisplay.size() < Digits() + (FDisplay.contains('-') ? 1 : 0)) SetDisplay(FDisplay + key, true);
        else if (BeepOnError) ControlBeep();
    } else if (key == 'Q') {
        const double value = DisplayValue();
        if (value < 0) Error();
        else SetDisplayValue(std::sqrt(value));
        if (FState != TCalcState::Error) FState = TCalcState::First;
    } else if (key == 'R') {
        const double value = DisplayValue();
        if (value == 0) Error();
        else SetDisplayValue(1 / value);
        if (FState != TCalcState::Error) FState = TCalcState::First;
    } else if (key == '_') {
        // Changes the sign by way of SetDisplayValue, so even a shown result becomes an operand.
        SetDisplayValue(-DisplayValue());
    }
}

void TECCalculatorPanel::UpdateMemoryIndicator() {
    if (FMemoryLabel) FMemoryLabel->setText(FMemory != 0 ? "M" : "");
}

// Kinds up to 22 are typed keys; the others are the memory, OK and Cancel buttons. Exceptions from
// handlers end here and do not reach Qt's event dispatch.
void TECCalculatorPanel::ButtonClick(int kind) {
    try {
        if (kind >= 1 && kind <= 22) {
            ProcessKey(KeyString().at(kind - 1));
            return;
        }
        const bool error = FState == TCalcState::Error;
        switch (kind) {
        case kMemoryPlus:
        case kMemoryStore:
            if (error) return;
            // The number has been taken over, so the next digit starts a new one. With 5 in memory
            // and 3 on display, adding gives 8 and storing gives 3.
            FState = TCalcState::First;
            FMemory = kind == kMemoryPlus ? FMemory + DisplayValue() : DisplayValue();
            break;
        case kMemoryRecall:
            if (error) return;
            CheckFirst();
            // Leaves the state Valid, so the recalled number serves as operand for a pending
            // operation.
            SetDisplayValue(FMemory);
            break;
        case kMemoryClear:
            FMemory = 0;
            break;
        case kOk:
            if (error) {
                if (BeepOnError) ControlBeep();
                return;
            }
            // Writes the typed text anew as a formatted number before OnOk. A pending operation is
            // not carried out.
            SetDisplayValue(DisplayValue());
            if (OnOk) OnOk();
            return;
        case kCancel:
            if (OnCancel) OnCancel();
            return;
        default:
            return;
        }
        UpdateMemoryIndicator();
    } catch (...) {
    }
}

// Turns a typed character into its button, so that the button is seen to move. Enter counts as
// equals and Escape as clear. A character without a button in this form still goes to ProcessKey,
// which ignores what it does not know.
void TECCalculatorPanel::CalcCharacter(QChar c) {
    if (c == ',' || c == DecimalSeparator()) c = '.';
    else if (c.unicode() == 13) c = '=';
    else if (c.unicode() == 27) c = 'C';
    c = c.toUpper();
    const int index = KeyString().indexOf(c);
    TECCalcButton* button = index >= 0 ? Button(index + 1) : nullptr;
    if (!button) {
        ProcessKey(c);
        return;
    }
    // Shown pressed a moment; the click acts at once.
    button->setDown(true);
    // The popup may be gone before the 20 ms are over, so the button is reached through a pointer
    // that becomes null with it.
    QPointer<TECCalcButton> guard(button);
    QTimer::singleShot(20, button, [guard] {
        if (guard) guard->setDown(false);
    });
    ButtonClick(button->Kind());
}

void TECCalculatorPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
}

// --- popup ------------------------------------------------------------------------

TECLocCalculator::TECLocCalculator(QWidget* parent) : TECCalculatorPanel(false, parent) {}

TECPopupCalculator::TECPopupCalculator(QWidget* ownerControl)
    : TECPopupWindow(ownerControl), FCalculator(new TECLocCalculator(this)) {
    resize(104, 127);
    setFont(FCalculator->font());
    // The calculator fills the popup inside its raised bevel.
    FCalculator->move(3, 2);
    FCalculator->SetPrecision(15);
    FCalculator->OnDisplayChange = [this] { InvalidateOwner(); };
    FCalculator->OnResult = [this](QObject*, int) {
        if (FCalculator->State() == TCalcState::Error) return;
        FCalculator->SetDisplayValue(FCalculator->DisplayValue());
        ResultClick(true);
    };
}

// Returns the string "0" after an error and a double otherwise, so callers have to handle both
// types.
QVariant TECPopupCalculator::GetValue() const {
    if (FCalculator->State() == TCalcState::Error) {
        if (FCalculator->BeepOnError) ControlBeep();
        return QString("0");
    }
    return FCalculator->DisplayValue();
}

// Text is read with the locale's separator, other types by their own conversion. Whatever cannot
// be read becomes 0. The value arrives through ShowValue, so typing replaces it.
void TECPopupCalculator::SetValue(const QVariant& value) {
    double number = 0;
    if (value.typeId() == QMetaType::QString) {
        QString text = value.toString();
        if (!ReadNumber(text, number)) number = 0;
    } else if (value.isValid() && !value.isNull()) {
        bool ok = false;
        number = value.toDouble(&ok);
        if (!ok) number = 0;
    }
    FCalculator->ShowValue(number);
}

// Reports through the same handler as the calculator's own results, with the popup as sender. Once
// WirePopup has run, that leads to the picker's FOnResult.
void TECPopupCalculator::ResultClick(bool accept) {
    if (FCalculator->OnResult) FCalculator->OnResult(this, accept ? mrOk : mrCancel);
}

void TECPopupCalculator::PopupKey(QKeyEvent* event) {
    // The keypad flag is masked out, so the number pad works like the main keys.
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        ResultClick(false);
        return;
    }
    // Copy and paste go in as control characters. Other combinations with Ctrl end here and enter
    // nothing.
    if (mods & Qt::ControlModifier) {
        if (event->key() == Qt::Key_C) FCalculator->ProcessKey(QChar(3));
        else if (event->key() == Qt::Key_V) FCalculator->ProcessKey(QChar(22));
        return;
    }
    // Backspace and Enter are passed on by name, because the check at the end drops characters
    // below 32.
    if (event->key() == Qt::Key_Backspace) {
        FCalculator->CalcCharacter(QChar(8));
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        FCalculator->CalcCharacter(QChar(13));
        return;
    }
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).unicode() >= 32) FCalculator->CalcCharacter(text.at(0));
}

// --- picker -----------------------------------------------------------------------

TECOverCalculator::TECOverCalculator(QWidget* owner) : TECOverEditor(owner) {
    // These characters are accepted even without a popup, and suffice for a signed number with an
    // exponent.
    ValidChars = QString("0123456789+-Ee") + DecimalSeparator();
}

QImage TECOverCalculator::GetGlyph() {
    if (FGlyph.isNull()) FGlyph = CalculatorGlyph();
    return FGlyph;
}

// While there is a popup, characters that have a button in it count as well. The mapping has to
// match CalcCharacter; Q, for example, is refused because the compact form has no root button.
bool TECOverCalculator::IsValidKey(QChar c) const {
    if (IsValidChar(c)) return true;
    if (!Popup()) return false;
    QChar k = c;
    if (k == ',' || k == DecimalSeparator()) k = '.';
    else if (k.unicode() == 13) k = '=';
    else if (k.unicode() == 27) k = 'C';
    const int index = KeyString().indexOf(k.toUpper());
    return index >= 0 && static_cast<TECPopupCalculator*>(Popup())->Calculator()->Button(index + 1);
}

// Empty without a popup. After an error the popup hands over the string "0", so the text is 0.
QString TECOverCalculator::GetText() {
    if (!Popup()) return QString();
    double value = 0;
    const QVariant v = Popup()->GetValue();
    if (v.typeId() == QMetaType::QString) ReadNumber(v.toString(), value);
    else value = v.toDouble();
    return FormatGeneral(value, 15, QLocale());
}

void TECOverCalculator::SetText(const QString& text) {
    if (Popup()) Popup()->SetValue(text);
}

// The casts in IsValidKey and WirePopup rely on the popup being of this type.
std::unique_ptr<TECPopupWindow> TECOverCalculator::MakePopup() {
    return std::make_unique<TECPopupCalculator>(Owner());
}

// Needs an existing popup and replaces the two handlers its constructor set. FOnChange and
// FOnResult are looked up at each call, so they may be assigned later.
void TECOverCalculator::WirePopup() {
    TECLocCalculator* calc = static_cast<TECPopupCalculator*>(Popup())->Calculator();
    calc->OnDisplayChange = [this] {
        if (FOnChange) FOnChange();
    };
    calc->OnResult = [this](QObject* sender, int result) {
        if (FOnResult) FOnResult(sender, result);
    };
}

} // namespace qv
