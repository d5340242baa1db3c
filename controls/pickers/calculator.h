// The pocket calculator: a panel of buttons driving a four-function
// calculator with percent, square root, reciprocal, sign change, backspace,
// clear, clipboard copy and paste, and (full form) a memory with OK and
// Cancel; and the calculator picker that drops its compact form under an
// edit, mirroring the display into the edit.
#pragma once

#include "controls/pickers/overeditor.h"

#include <QImage>
#include <QToolButton>
#include <QWidget>

#include <vector>

class QLabel;

namespace qv {

enum class TCalcState { First, Valid, Error };

// One calculator button and its kind (1..28; see TECCalculatorPanel).
class TECCalcButton : public QToolButton {
public:
    TECCalcButton(int kind, QWidget* parent);
    int Kind() const { return FKind; }
    // The kind less one for kinds 1..22, -1 for the others.
    int Tag() const { return FKind <= 22 ? FKind - 1 : -1; }

private:
    int FKind;
};

class TECCalculatorPanel : public QWidget {
public:
    // Kinds of buttons: 1..10 the digits 0..9, 11 sign change, 12 decimal
    // separator, 13 "/", 14 "*", 15 "-", 16 "+", 17 square root, 18 "%",
    // 19 reciprocal, 20 "=", 21 backspace, 22 clear, 23 memory plus, 24
    // memory store, 25 memory recall, 26 memory clear, 27 OK, 28 Cancel.
    enum { kSign = 11, kDecimal = 12, kResult = 20, kMemoryPlus = 23, kMemoryStore, kMemoryRecall,
           kMemoryClear, kOk, kCancel };
    // Full (240 x 129, with memory, OK and Cancel) or compact (98 x 124).
    explicit TECCalculatorPanel(bool full, QWidget* parent = nullptr);

    bool Full() const { return FFull; }
    QString DisplayText() const { return FDisplay; }
    TCalcState State() const { return FState; }
    QChar PendingOperator() const { return FOperator; }
    double Operand() const { return FOperand; }
    double Memory() const { return FMemory; }
    int Precision() const { return FPrecision; }
    void SetPrecision(int digits) { FPrecision = digits; }
    bool BeepOnError = true;
    QLabel* MemoryIndicator() const { return FMemoryLabel; }
    // A label whose text shows the display (none by default).
    QLabel* DisplayControl = nullptr;

    // The display value: 0 in the error state or for an empty display.
    double DisplayValue() const;
    // Shows a number (the state becomes valid); a number that is not finite
    // shows "Error".
    void SetDisplayValue(double value);
    // One key of the calculator (see the key string of the buttons).
    void ProcessKey(QChar key);
    // Shows a number so that the first digit typed replaces it: state first,
    // pending operator "=".
    void ShowValue(double value);
    // Clear: state first, display 0, pending operator "=".
    void Clear();
    // The button of a kind; null when this form has none.
    TECCalcButton* Button(int kind) const;
    // A button's action, as its click does.
    void ButtonClick(int kind);
    // A typed character as the popup receives it: to its button (shown
    // pressed a moment), or to ProcessKey when no button has it.
    void CalcCharacter(QChar c);

    TECNotifyEvent OnError, OnOk, OnCancel, OnDisplayChange, OnValueChange;
    TECResultEvent OnResult;
    // May change a key before it is processed.
    std::function<void(QChar& key)> OnCalcKey;

protected:
    void paintEvent(QPaintEvent* event) override;
    virtual void UpdateDisplay();

private:
    bool FFull;
    QString FDisplay = "0";
    TCalcState FState = TCalcState::First;
    QChar FOperator;
    double FOperand = 0;
    double FMemory = 0;
    int FPrecision = 15;
    QLabel* FMemoryLabel = nullptr;
    std::vector<TECCalcButton*> FButtons;

    int Digits() const { return std::max(2, FPrecision); }
    void SetDisplay(const QString& text, bool notify);
    void CheckFirst();
    void Error();
    void UpdateMemoryIndicator();
};

// The popup's compact calculator: never takes the keyboard focus.
class TECLocCalculator : public TECCalculatorPanel {
public:
    explicit TECLocCalculator(QWidget* parent);
};

class TECPopupCalculator : public TECPopupWindow {
public:
    explicit TECPopupCalculator(QWidget* ownerControl);
    TECLocCalculator* Calculator() const { return FCalculator; }

    // The display value (a double); in the error state a beep and 0.
    QVariant GetValue() const override;
    // A text converted to a number (0 when it is none), a number, or 0;
    // shown so that the first digit typed replaces it.
    void SetValue(const QVariant& value) override;
    void ResultClick(bool accept) override;

protected:
    // Esc raises the result Cancel; characters go to the calculator.
    void PopupKey(QKeyEvent* event) override;

private:
    TECLocCalculator* FCalculator;
};

class TECOverCalculator : public TECOverEditor {
public:
    explicit TECOverCalculator(QWidget* owner);
    QImage GetGlyph() override;
    bool IsValidKey(QChar c) const override;
    // The popup's value in the shortest text; empty without popup.
    QString GetText() override;
    void SetText(const QString& text) override;

protected:
    std::unique_ptr<TECPopupWindow> MakePopup() override;
    void WirePopup() override;
};

// The pictures of the full form's glyph buttons, each 14 x 13 on
// transparent: 0 a cross, 1 a check mark, 2 plus-minus, 3 times, 4 minus,
// 5 plus (the first three black, the others purple).
QImage CalculatorButtonGlyph(int cell);

} // namespace qv
