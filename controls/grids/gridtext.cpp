/*
 * Draws cell text cut to its width, and checks, reads and writes typed values by the default
 * QLocale's rules. Typing is filtered one character at a time, so the readers still have to cope
 * with malformed text, for which they return 0.
 */
#include "controls/grids/gridtext.h"

#include "controls/grids/propertyview.h"
#include "platform/graphics/canvas.h"

#include <QLocale>

#include <cmath>

namespace qv {

void DrawTruncatedText(TQVCanvas& canvas, const QRect& rect, int margin, TAlignment alignment,
                       const QString& text, int offset) {
    const int width = rect.width();
    const int room = width - margin;
    std::string shown = text.toStdString();
    if (canvas.TextWidth(shown) > room) {
        if (room < 0) return;
        const int dots = canvas.TextWidth("...");
        if (room - dots > 0) {
            QString cut = text;
            // Characters are dropped from the end until the text and the dots fit: with a room of
            // 50 and dots 9 wide, the text must become narrower than 41.
            while (!cut.isEmpty() && canvas.TextWidth(cut.toStdString()) >= room - dots)
                cut.chop(1);
            shown = (cut + "...").toStdString();
        }
    }
    const int textWidth = canvas.TextWidth(shown);
    int x;
    switch (alignment) {
    case TAlignment::Right:
        // right() is the last pixel inside, hence the 1: a cell at 10 of width 100 with text 30
        // wide and a margin of 2 starts the text at 110 - 30 - 2 = 78.
        x = rect.right() + 1 - textWidth - margin;
        break;
    case TAlignment::Center:
        x = rect.left() + static_cast<int>(static_cast<unsigned>(width) / 2) -
            static_cast<int>(static_cast<unsigned>(std::max(textWidth, 0)) / 2);
        break;
    default:
        x = rect.left() + margin;
        break;
    }
    canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
    canvas.TextOut(x, rect.top() + offset, shown);
}

QChar LocaleDecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QChar('.') : point[0];
}

namespace {
QChar SeparatorOf(const QString& format, QChar fallback) {
    // Letters, spaces and quotes are passed over, so "dd.MM.yyyy" gives a dot and "h:mm" a colon.
    for (QChar c : format)
        if (!c.isLetter() && c != ' ' && c != '\'') return c;
    return fallback;
}
} // namespace

QChar LocaleDateSeparator() {
    return SeparatorOf(QLocale().dateFormat(QLocale::ShortFormat), '/');
}

QChar LocaleTimeSeparator() {
    return SeparatorOf(QLocale().timeFormat(QLocale::ShortFormat), ':');
}

bool AcceptsTypedChar(TTypedChars kind, QChar c) {
    // Control characters such as Backspace must pass for every kind, or the editor could not be
    // corrected.
    if (c.unicode() < 32) return true;
    const bool digit = c >= '0' && c <= '9';
    switch (kind) {
    case TTypedChars::Any:
        return true;
    case TTypedChars::Integer:
        return digit || c == '+' || c == '-';
    case TTypedChars::Scientific:
        return digit || c == '+' || c == '-' || c == 'E' || c == 'e' || c == LocaleDecimalSeparator();
    case TTypedChars::Decimal:
        return digit || c == '+' || c == '-' || c == LocaleDecimalSeparator();
    case TTypedChars::Date:
        return digit || c == LocaleDateSeparator();
    case TTypedChars::Time:
        return digit || c == LocaleTimeSeparator();
    }
    return true;
}

// Reads the number at the start and ignores what follows: with a dot as decimal point, "12.5 kg"
// gives 12.5. A run such as "12-3" is collected whole, fails both conversions and gives 0.
double LeadingNumber(const QString& text) {
    const QChar point = LocaleDecimalSeparator();
    int end = 0;
    while (end < text.size() && (text[end].isDigit() || text[end] == point || text[end] == '-'))
        ++end;
    if (end == 0) return 0;
    QString run = text.left(end);
    bool ok = false;
    double value = QLocale().toDouble(run, &ok);
    if (!ok) {
        run.replace(point, '.');
        value = QLocale::c().toDouble(run, &ok);
    }
    return ok && std::isfinite(value) ? value : 0;
}

// Unlike LeadingNumber, the whole trimmed text must be a number: " 42 " gives 42, while "42a" and
// values too large for an int give 0.
int IntegerReading(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

QString FloatText(double value) {
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is written as 0.3 in the locale's
    // form.
    return QLocale().toString(value, 'g', 15);
}

} // namespace qv

namespace qv {

QFont GridQtFont(const TQVFont& font) {
    static const TQVCanvas measure;
    QFont result = measure.QtFont(font);
    // QFont needs a pixel size above zero, so tiny fonts are raised to 1; an em of 13.4 pixels
    // becomes 13.
    result.setPixelSize(std::max(1, static_cast<int>(std::lround(measure.EmPixels(font)))));
    return result;
}

} // namespace qv
