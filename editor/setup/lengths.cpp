/*
 * Converts lengths between doubles and text, and keeps a line edit, a spin box and a model value
 * in step. Show copies the model into both controls through Get, while typing, the arrow keys and
 * the spin box write to it through Set. FGuard is up while the code itself fills a control, so
 * that the resulting change signals are not taken for user input.
 */
#include "editor/setup/lengths.h"

#include "controls/grids/gridtext.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// A point counts beside the locale's separator, so "1.5" and "1,5" both parse where that is a
// comma.
bool IsSeparator(QChar c) { return c == '.' || c == LocaleDecimalSeparator(); }

} // namespace

std::string FormatLength(double value, TQVMetrix metrix) {
    // Also keeps llround below within the range of long long.
    if (!std::isfinite(value) || std::fabs(value) > 1e15) return "0";
    QString text;
    switch (metrix) {
    case TQVMetrix::rmMM: text = QString::asprintf("%10.3f", value); break;
    case TQVMetrix::rmInches: text = QString::asprintf("%10.4f", value); break;
    case TQVMetrix::rmPixels: text = QString::number(static_cast<long long>(std::llround(value))); break;
    }
    // The field width of 10 pads with blanks: 12.5 in rmMM is first "    12.500", then "12.500".
    text = text.trimmed();
    text.replace('.', LocaleDecimalSeparator());
    return text.toStdString();
}

// Reads the first run of digits and separators after leading spaces and ignores what follows, so
// "12.5 mm" gives 12.5. Text without such a run gives 0 with ok still true, while "1.2.3" gives 0
// with ok false.
double ParseLength(const std::string& text, bool* ok) {
    if (ok) *ok = true;
    const QString s = QString::fromStdString(text);
    int start = 0;
    while (start < s.size() && s[start] == ' ') ++start;
    int end = start;
    int separators = 0;
    while (end < s.size() && (s[end].isDigit() || IsSeparator(s[end]))) {
        if (IsSeparator(s[end])) ++separators;
        ++end;
    }
    if (end == start) return 0;
    if (separators > 1) {
        if (ok) *ok = false;
        return 0;
    }
    QString run = s.mid(start, end - start);
    for (QChar& c : run)
        if (IsSeparator(c)) c = '.';
    bool converted = false;
    const double value = QLocale::c().toDouble(run, &converted);
    if (!converted || !std::isfinite(value)) {
        // A lone separator.
        if (run == ".") return 0;
        if (ok) *ok = false;
        return 0;
    }
    return value;
}

bool AcceptLengthChar(QChar c, TQVMetrix metrix, bool allowMinus) {
    // Control characters pass so that keys such as Backspace still reach the edit.
    if (c.unicode() < 32 || c.unicode() == 127) return true;
    // isDigit also accepts digits of other scripts; the limit leaves 0 to 9.
    if (c.isDigit()) return c.unicode() < 128;
    if (c == LocaleDecimalSeparator()) return metrix != TQVMetrix::rmPixels;
    if (c == '-') return allowMinus;
    return false;
}

// --- the edit ----------------------------------------------------------------------------------

TQVLengthEdit::TQVLengthEdit(QLineEdit* edit, QSpinBox* spin, QObject* parent)
    : QObject(parent), FEdit(edit), FSpin(spin) {
    if (FEdit) {
        FEdit->installEventFilter(this);
        connect(FEdit, &QLineEdit::textChanged, this, [this] { TextEdited(); });
    }
    if (FSpin) {
        FLastSpin = FSpin->value();
        connect(FSpin, &QSpinBox::valueChanged, this, [this](int value) {
            if (FGuard) return;
            // Only the direction counts: a jump from 10 to 13 is one step up, after which Show
            // sets the box from the model.
            const int direction = value > FLastSpin ? 1 : value < FLastSpin ? -1 : 0;
            FLastSpin = value;
            if (direction != 0) StepBy(direction);
        });
    }
}

void TQVLengthEdit::Show() {
    if (!Get) return;
    const double value = Get();
    const TQVMetrix metrix = Metrix ? Metrix() : TQVMetrix::rmMM;
    // Without the guard, setText would send the rounded text back into the model through
    // TextEdited.
    FGuard = true;
    if (FEdit) FEdit->setText(QString::fromStdString(FormatLength(value, metrix)));
    if (FSpin) {
        const double scaled = std::isfinite(value) ? value * Factor : 0;
        // Clamped as a double first, because converting an out-of-range double to int is
        // undefined. With a Factor of 10, 2.54 shows as 25.
        FSpin->setValue(static_cast<int>(std::clamp<double>(std::round(scaled), FSpin->minimum(), FSpin->maximum())));
        FLastSpin = FSpin->value();
    }
    FGuard = false;
}

bool TQVLengthEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FEdit) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
                StepBy(key->key() == Qt::Key_Up ? 1 : -1);
                return true;
            }
            const QString text = key->text();
            const TQVMetrix metrix = Metrix ? Metrix() : TQVMetrix::rmMM;
            if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !text.isEmpty() &&
                !AcceptLengthChar(text[0], metrix, AllowMinus))
                return true;
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving the edit replaces half-typed text with the model's formatted value.
            Show();
        }
    }
    return QObject::eventFilter(watched, event);
}

void TQVLengthEdit::StepBy(int direction) {
    if (FGuard || (Busy && Busy()) || !Get || !Set) return;
    if (BeforeStep) BeforeStep();
    double value = Get();
    if (!std::isfinite(value)) value = 0;
    value += direction * Step;
    // Kept within what the spin control can show.
    if (FSpin) value = std::clamp(value, static_cast<double>(FSpin->minimum()) / Factor,
                                  static_cast<double>(FSpin->maximum()) / Factor);
    if (!AllowMinus) value = std::max(0.0, value);
    // The step's sum without its binary rest (0.30000000000000004).
    value = std::round(value * 1e6) / 1e6;
    // Set comes before Show, which reads the value back through Get.
    Set(value);
    Show();
    if (Changed) Changed();
}

void TQVLengthEdit::TextEdited() {
    if (FGuard || (Busy && Busy()) || !Set || !FEdit) return;
    bool ok = true;
    const double value = ParseLength(FEdit->text().toStdString(), &ok);
    // A number that does not convert leaves the model as it was.
    if (!ok) return;
    Set(value);
    // Only the spin box is updated here; Show would reformat the text during typing, turning "1"
    // into "1.000" in rmMM.
    if (FSpin) {
        FGuard = true;
        FSpin->setValue(static_cast<int>(std::clamp<double>(std::round(value * Factor), FSpin->minimum(),
                                                            FSpin->maximum())));
        FLastSpin = FSpin->value();
        FGuard = false;
    }
    if (Changed) Changed();
}

} // namespace qv
