#include "editor/setup/lengths.h"

#include <QLineEdit>
#include <QSpinBox>

namespace qv {

std::string FormatLength(double value, TQVMetrix metrix) { return std::to_string(value); }
double ParseLength(const std::string& text, bool* ok) {
    if (ok) *ok = true;
    return 0;
}
bool AcceptLengthChar(QChar c, TQVMetrix metrix, bool allowMinus) { return true; }

TQVLengthEdit::TQVLengthEdit(QLineEdit* edit, QSpinBox* spin, QObject* parent)
    : QObject(parent), FEdit(edit), FSpin(spin) {}
void TQVLengthEdit::Show() {}
bool TQVLengthEdit::eventFilter(QObject* watched, QEvent* event) { return QObject::eventFilter(watched, event); }
void TQVLengthEdit::StepBy(int) {}
void TQVLengthEdit::TextEdited() {}

} // namespace qv
