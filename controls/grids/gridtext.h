// Text helpers of the grids: truncated cell texts, the characters a typed
// cell accepts, and the leading number of a cell text.
#pragma once

#include <QChar>
#include <QFont>
#include <QRect>
#include <QString>

#include <cstdint>

namespace qv {

class TQVCanvas;
class TQVFont;
enum class TAlignment : uint8_t;

// Draws a text in a rectangle at a margin from its side, cut to end in
// "..." when it is wider than the room left by the margin; nothing when the
// margin leaves no room. The text's top is at the rectangle's top + offset.
void DrawTruncatedText(TQVCanvas& canvas, const QRect& rect, int margin, TAlignment alignment,
                       const QString& text, int offset);

// The characters a typed cell accepts (control characters always pass).
enum class TTypedChars : uint8_t {
    Any,
    Integer,    // '+', '-', digits
    Scientific, // '+', '-', digits, 'E', 'e', the decimal separator
    Decimal,    // '+', '-', digits, the decimal separator
    Date,       // digits, the date separator
    Time,       // digits, the time separator
};
bool AcceptsTypedChar(TTypedChars kind, QChar c);

// The separators of the current locale.
QChar LocaleDecimalSeparator();
QChar LocaleDateSeparator();
QChar LocaleTimeSeparator();

// The number a text starts with: its leading run of digits, decimal
// separators and '-' read as a decimal number; 0 when the text does not
// start with one or the run is no number.
double LeadingNumber(const QString& text);
// The text read as a whole integer; 0 when it is not one.
int IntegerReading(const QString& text);
// A floating-point number as the grids write it (the locale's separator).
QString FloatText(double value);
// The Qt font of a font description at its pixel size (for line edits).
QFont GridQtFont(const TQVFont& font);

} // namespace qv
