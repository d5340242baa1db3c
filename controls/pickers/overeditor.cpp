/*
 * Implements what drop-down pickers share, along with the date, time and number texts and the
 * button pictures. A picker stores the edit's two routines and builds its popup on the first
 * GetPopup; MakePopup and WirePopup come from the derived class, and WirePopup runs again when a
 * routine changes. The remaining functions keep no state, and the date and time readers first try
 * the formats built by PickerDateFormat and PickerTimeFormat.
 */
#include "controls/pickers/overeditor.h"

#include "platform/graphics/canvas.h"

#include <QColor>
#include <QDate>
#include <QLocale>
#include <QTime>

#include <cmath>
#include <cstdio>

namespace qv {

TECOverEditor::TECOverEditor(QWidget* owner) : QObject(owner), FOwner(owner) {}

TECOverEditor::~TECOverEditor() = default;

QImage TECOverEditor::GetGlyph() { return FGlyph; }

// A popup already made was wired with the earlier routine, so it is wired again; without one the
// routine waits in FOnChange until GetPopup.
void TECOverEditor::SetOnChange(TECNotifyEvent onChange) {
    FOnChange = std::move(onChange);
    if (FPopup) WirePopup();
}

void TECOverEditor::SetOnResult(TECResultEvent onResult) {
    FOnResult = std::move(onResult);
    if (FPopup) WirePopup();
}

QString TECOverEditor::GetText() { return QString(); }
void TECOverEditor::SetText(const QString&) {}
QVariant TECOverEditor::GetValue() { return FPopup ? FPopup->GetValue() : QVariant(QString()); }
// A value set before the popup exists is dropped here, so GetPopup has to come first when the
// popup should show it.
void TECOverEditor::SetValue(const QVariant& value) {
    if (FPopup) FPopup->SetValue(value);
}

bool TECOverEditor::IsValidChar(QChar c) const { return ValidChars.isEmpty() || ValidChars.contains(c); }

// The FPopup test matters because a null argument would otherwise equal the pointer of a popup not
// made yet.
bool TECOverEditor::IsOwnPopup(const QObject* first, const QObject* second) const {
    return FPopup && (first == FPopup.get() || second == FPopup.get());
}

TECPopupWindow* TECOverEditor::GetPopup() {
    if (!FPopup) {
        FPopup = MakePopup();
        WirePopup();
    }
    return FPopup.get();
}

// --- texts ----------------------------------------------------------------------

QString PickerDateFormat(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // M/d/yy has yy at index 4 and becomes M/d/yyyy; in dd.MM.yyyy the first match already starts
    // yyyy, so nothing changes.
    const int y = format.indexOf("yy");
    if (y >= 0 && format.mid(y, 4) != "yyyy") format.replace(y, 2, "yyyy");
    return format;
}

QString PickerTimeFormat(const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove('t');
    return format.trimmed();
}

QDate ReadPickerDate(const QString& text, const QLocale& locale) {
    const QString t = text.trimmed();
    // The first format that fits wins: the widened one, then the locale's own, with the ISO form
    // as a last resort for a text like 2024-03-05.
    for (const QString& format : {PickerDateFormat(locale), locale.dateFormat(QLocale::ShortFormat),
                                  locale.dateFormat(QLocale::LongFormat), QString("yyyy-MM-dd")}) {
        const QDate date = locale.toDate(t, format);
        if (date.isValid()) return date;
    }
    return QDate();
}

QTime ReadPickerTime(const QString& text, const QLocale& locale) {
    const QString t = text.trimmed();
    // The two fixed 24-hour forms follow the locale's separator, so 14.30 can be read where the
    // short time format contains a dot.
    const QString sep = locale.timeFormat(QLocale::ShortFormat).contains('.') ? "." : ":";
    for (const QString& format : {PickerTimeFormat(locale), locale.timeFormat(QLocale::ShortFormat),
                                  "H" + sep + "mm" + sep + "ss", "H" + sep + "mm"}) {
        const QTime time = locale.toTime(t, format);
        if (time.isValid()) return time;
    }
    return QTime();
}

QString FormatGeneral(double value, int digits, const QLocale& locale) {
    // Infinity and NaN print without an exponent, so they must leave before the search for the
    // letter e below.
    if (!std::isfinite(value)) return std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
    if (value == 0) return "0";
    digits = std::clamp(digits, 1, 18);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, value);
    // The exponent after rounding to the digits.
    const char* e = std::strchr(buffer, 'e');
    // Read from the rounded text: 9999.6 at 4 digits prints as 1.000e+04, so the exponent is 4 and
    // the result 1E4. The unrounded exponent 3 would lead to fixed notation with five digits.
    const int exponent = std::atoi(e + 1);
    QString text;
    if (exponent >= digits || std::fabs(value) < 0.00001) {
        QString mantissa = QString::fromLatin1(buffer, static_cast<int>(e - buffer));
        if (mantissa.contains('.')) {
            while (mantissa.endsWith('0')) mantissa.chop(1);
            if (mantissa.endsWith('.')) mantissa.chop(1);
        }
        text = mantissa + "E" + QString::number(exponent);
    } else {
        // 1234.5 at 15 digits has exponent 3, so 15 - 1 - 3 = 11 decimals are printed, and
        // trimming the zeros leaves 1234.5.
        std::snprintf(buffer, sizeof buffer, "%.*f", std::max(digits - 1 - exponent, 0), value);
        text = QString::fromLatin1(buffer);
        if (text.contains('.')) {
            while (text.endsWith('0')) text.chop(1);
            if (text.endsWith('.')) text.chop(1);
        }
    }
    text.replace('.', locale.decimalPoint());
    return text;
}

// Red sits in the low byte, opposite to QRgb: 0x800000 gives blue 128 and no red.
QColor ControlColor(uint32_t color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

// --- pictures -------------------------------------------------------------------

namespace {

QImage Transparent(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Draws a picture on a white canvas and makes its white pixels transparent.
QImage Keyed(int width, int height, const std::function<void(TQVCanvas&)>& draw) {
    TQVBitmapCanvas canvas(width, height);
    // Smoothed edges would blend into near-whites that miss the exact white test below and stay as
    // a pale fringe.
    canvas.SetAntialias(false);
    draw(canvas);
    QImage image = canvas.Image().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            if ((line[x] & 0xFFFFFF) == 0xFFFFFF) line[x] = 0;
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

constexpr TQVColor kNavy = 0x800000;
constexpr TQVColor kMaroon = 0x000080;
constexpr TQVColor kGrey = 0x808080;
constexpr TQVColor kPaper = 0xFEFEFE;   // near white: stays opaque

} // namespace

QImage TimeGlyph() {
    return Keyed(14, 12, [](TQVCanvas& c) {
        c.SetPen(clBlack);
        c.SetBrush(kPaper);
        c.Ellipse(1, 0, 13, 12);
        c.SetPen(kNavy);
        c.Line(7, 2, 7, 6);     // the minute hand at twelve
        c.Line(7, 6, 10, 6);    // the hour hand at three
        c.SetPen(kMaroon);
        c.Line(7, 6, 7, 6.5);
    });
}

QImage CalendarGlyph() {
    return Keyed(14, 12, [](TQVCanvas& c) {
        c.SetPen(clBlack);
        c.SetBrush(kPaper);
        c.Rectangle(1, 0, 13, 12);
        c.SetBrush(kMaroon);
        c.FillRect(2, 1, 12, 3);
        // "15" in two columns of pixels.
        c.SetPen(clBlack);
        c.Line(4, 4, 4, 10);
        c.Line(3, 5, 4, 5);
        c.Line(7, 4, 10, 4);
        c.Line(7, 4, 7, 7);
        c.Line(7, 7, 10, 7);
        c.Line(10, 7, 10, 10);
        c.Line(7, 10, 10, 10);
    });
}

QImage CalculatorGlyph() {
    return Keyed(14, 12, [](TQVCanvas& c) {
        c.SetPen(clBlack);
        c.SetBrush(kGrey);
        c.Rectangle(2, 0, 12, 12);
        c.SetBrush(0xC0FFC0);
        c.FillRect(3, 1, 11, 4);
        c.SetBrush(clBlack);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) c.FillRect(3.5 + 2.5 * col, 5 + 2 * row, 5 + 2.5 * col, 6 + 2 * row);
    });
}

QImage ArrowGlyph(bool right, bool twice) {
    QImage image = Transparent(8, 6);
    const QRgb black = qRgba(0, 0, 0, 255);
    auto arrow = [&](int tip) {
        // A filled triangle three pixels deep, six high, its tip at column tip.
        for (int d = 0; d < 3; ++d) {
            // The column d steps behind the tip fills rows 2 - d to 3 + d, so the heights are 2, 4
            // and 6 pixels.
            const int x = right ? tip - d : tip + d;
            for (int y = 2 - d; y <= 3 + d; ++y)
                if (x >= 0 && x < 8 && y >= 0 && y < 6) image.setPixel(x, y, black);
        }
    };
    if (twice) {
        // Tips four columns apart leave one empty column between the triangles: 1 to 3 and 5 to 7
        // pointing right.
        arrow(right ? 3 : 0);
        arrow(right ? 7 : 4);
    } else {
        arrow(right ? 5 : 2);
    }
    return image;
}

} // namespace qv
