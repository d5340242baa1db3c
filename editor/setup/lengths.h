// Lengths in the setup dialogs: shown in the page's measuring unit
// (millimetres "%10.3f", inches "%10.4f", pixels rounded, leading blanks
// removed), read back from the longest leading run of digits and decimal
// separators, typed with digits, Backspace and the separator only (none in
// pixels). A length edit has a spin control at the value times a factor;
// a spin click or the Up and Down keys in the edit step the value.
#pragma once

#include "model/routines.h"

#include <QObject>

#include <functional>
#include <string>

class QLineEdit;
class QSpinBox;
class QChar;

namespace qv {

std::string FormatLength(double value, TQVMetrix metrix);
// 0 when the text does not begin with a number. A number with more than one
// decimal separator does not convert: Ok is set false and 0 returned.
double ParseLength(const std::string& text, bool* ok = nullptr);
// Whether a typed character may go into a length edit (Backspace and the
// other control keys pass; the separator not in pixels; "-" when AllowMinus).
bool AcceptLengthChar(QChar c, TQVMetrix metrix, bool allowMinus = false);

// An edit and its spin control bound to one model value in the page unit.
// The change handlers ignore what the binding writes itself (its guard) and
// what arrives while the owner's busy test answers true.
class TQVLengthEdit : public QObject {
public:
    TQVLengthEdit(QLineEdit* edit, QSpinBox* spin, QObject* parent = nullptr);

    // The model value in the page unit, and its setter.
    std::function<double()> Get;
    std::function<void(double)> Set;
    std::function<TQVMetrix()> Metrix;
    // The owner's busy flag (a rebuild running): changes are ignored.
    std::function<bool()> Busy;
    // Before a step (a spin click or an arrow key): may prepare the value
    // (tick a box, start from the page's value). After a step or a typed
    // change: the owner's follow-up (part-name labels and the like).
    std::function<void()> BeforeStep;
    std::function<void()> Changed;
    // The spin control stands at the value times Factor; a step adds Step.
    int Factor = 10;
    double Step = 0.1;
    bool AllowMinus = false;

    // The model's value formatted into the edit (under the guard) and the spin.
    void Show();
    bool Guarded() const { return FGuard; }
    QLineEdit* Edit() const { return FEdit; }
    QSpinBox* Spin() const { return FSpin; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* FEdit;
    QSpinBox* FSpin;
    bool FGuard = false;
    int FLastSpin = 0;
    void StepBy(int direction);
    void TextEdited();
};

} // namespace qv
