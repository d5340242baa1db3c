// The values of the property panel: lengths in the page unit, the row's
// value converted for each target item and checked against the field the
// item keeps, the change written as one undo step with its follow-ups, the
// choosers of the ellipsis rows and the drawing of values that are not text.
#include "editor/document/fileeditor.h"

#include "controls/messageblock.h"
#include "editing/commandframe.h"
#include "editing/editframe.h"
#include "editor/document/propertypanel.h"
#include "model/columnlayout.h"
#include "model/item.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/note.h"
#include "model/page.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/undo.h"
#include "platform/base/units.h"
#include "editor/tools/popups/stylepopups.h"
#include "scorewindow/window.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace qv {

namespace {

// The id is stored in the node's data pointer itself, so the pointer is only a number here and
// must not be dereferenced.
int NodeId(const TECPropertyNode& node) { return static_cast<int>(reinterpret_cast<intptr_t>(node.Data())); }

// The separator comes back as UTF-8 text, which can be longer than one byte, so TryParseLength
// compares a whole substring with it and not a single char.
std::string DecimalPoint() { return QLocale().decimalPoint().toStdString(); }

// Whether an integer fits the field a variant of the item's type stands for.
bool FitsField(const TQVVariant& field, long double n) {
    // Both bounds and the number are compared as long double, so signed and unsigned limits need
    // no integer conversion that could wrap. A uint8_t field takes 0 to 255, so 255 passes and 256
    // or -1 is refused. Fields that are not integers, bool among them, only ask for a finite
    // number.
    auto in = [n](auto lo, auto hi) { return n >= static_cast<long double>(lo) && n <= static_cast<long double>(hi); };
    return std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>)
                return in(std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
            else
                return std::isfinite(static_cast<double>(n));
        },
        field);
}

bool IsIntegralField(const TQVVariant& field) {
    return std::visit(
        [](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // In C++ bool counts as an integral type. It is left out here because
            // ConvertPropertyValue writes flags in a branch of its own, without a range check.
            return std::is_integral_v<T> && !std::is_same_v<T, bool>;
        },
        field);
}

// An integer read from a grid value: numbers that are whole, texts that
// hold one whole number.
bool WholeNumber(const QVariant& value, long long& n) {
    switch (value.metaType().id()) {
    case QMetaType::Bool: n = value.toBool() ? 1 : 0; return true;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // Casting a double outside the range of long long is undefined, so anything above 9e18 is
        // refused first; the type ends near 9.22e18. A value of 2.0 gives 2, while 2.5 and NaN are
        // refused.
        if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 9e18) return false;
        n = static_cast<long long>(d);
        return true;
    }
    case QMetaType::QString: {
        bool ok = false;
        // Blanks around the number are dropped, but the rest must be one whole number: " 12 "
        // gives 12, while "12.5" and empty text return false.
        n = value.toString().trimmed().toLongLong(&ok);
        return ok;
    }
    default: {
        bool ok = false;
        n = value.toLongLong(&ok);
        return ok;
    }
    }
}

TQVVariant IntegerVariant(long long n) {
    // Numbers in the signed 32-bit range go out as int32_t and larger ones as uint32_t. So
    // 3000000000, which int32_t can't hold, still arrives with its value intact.
    if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max())
        return static_cast<int32_t>(n);
    return static_cast<uint32_t>(n);
}

QColor ColourOf(const QVariant& value) {
    bool ok = false;
    const long long n = value.toLongLong(&ok);
    // A text is refused even when it reads as a number, because QVariant would otherwise convert
    // it. Text and values without a number both come out black.
    if (!ok || value.metaType().id() == QMetaType::QString) return Qt::black;
    // Red sits in the low byte, the reverse of Qt's own packed RGB. 0x00FF8000 gives red 0, green
    // 128 and blue 255.
    return QColor(static_cast<int>(n & 0xFF), static_cast<int>((n >> 8) & 0xFF), static_cast<int>((n >> 16) & 0xFF));
}

int StyleOf(const QVariant& value, int fallback) {
    bool ok = false;
    const int n = value.toInt(&ok);
    // Text and values that don't convert give the fallback, so each painter picks what they look
    // like. Most pass 0, while PaintHeadGlyph passes -1 because 0 is a real head there.
    return ok && value.metaType().id() != QMetaType::QString ? n : fallback;
}

QRect Inset(const QRect& cell) { return cell.adjusted(4, 2, -4, -2); }

QFont GlyphFont(int points) {
    QFont font(QString::fromLatin1(PanelGlyphFace));
    // Points are turned into pixels at a fixed 96 per inch, since the offsets in the painters are
    // pixels too and must not drift with the device's resolution. 12 points become 16 pixels, 14
    // become 19 and 18 become 24.
    font.setPixelSize(static_cast<int>(std::lround(points * 96.0 / 72.0)));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// A music-font text with its baseline at y.
void GlyphAt(QPainter& painter, int points, int x, int y, const QString& text) {
    painter.setFont(GlyphFont(points));
    painter.setPen(Qt::black);
    painter.drawText(QPoint(x, y), text);
}

// A music-font text whose cell top lies at y (the glyph's ascent below it).
void GlyphBelow(QPainter& painter, const QRect& cell, int points, int x, int top, const QString& text) {
    const QFont font = GlyphFont(points);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Callers pass a top well above the cell, because the face's ascent then brings the glyph down
    // into it. The clip keeps ink out of neighbouring rows. It stays set on the painter
    // afterwards, so the caller has to save and restore the painter around the call.
    painter.setClipRect(cell);
    painter.drawText(QPoint(x, top + QFontMetrics(font).ascent()), text);
}

void Quad(QPainter& painter, const QPoint& origin, std::initializer_list<QPoint> points, bool fill) {
    QPolygon polygon;
    // The points are offsets from the cell's corner, so the same shape can be drawn in a grid cell
    // and in a popup row.
    for (const QPoint& p : points) polygon << origin + p;
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(fill ? QBrush(Qt::black) : QBrush(Qt::NoBrush));
    painter.drawPolygon(polygon);
}

// The popup list of the choosers: one row per value, drawn as the grid
// draws it (or the row's text), closed by a pick or a click outside.
class TValueList : public QListWidget {
public:
    TValueList(TQVPropertyShow show, std::vector<QVariant> values, const QStringList& texts,
               std::vector<std::string> drumHeads, std::function<void(int)> chosen)
        : QListWidget(nullptr), FShow(show), FValues(std::move(values)), FDrumHeads(std::move(drumHeads)),
          FChosen(std::move(chosen)) {
        // A Qt popup closes on a click outside it. The list is created without a parent, so the
        // delete-on-close attribute below is what frees it, after a pick as well as after a
        // dismissal.
        setWindowFlags(Qt::Popup);
        setAttribute(Qt::WA_DeleteOnClose);
        setObjectName(QStringLiteral("PropertyChooserList"));
        // Callers fill either the values or the texts and leave the other empty, so the longer of
        // the two gives the number of rows.
        const int count = std::max<int>(static_cast<int>(FValues.size()), static_cast<int>(texts.size()));
        for (int i = 0; i < count; ++i) {
            auto* item = new QListWidgetItem(i < texts.size() ? texts[i] : QString(), this);
            item->setSizeHint(QSize(120, 20));
        }
        setItemDelegate(new TDelegate(this));
        QObject::connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            const int index = row(item);
            // Closing lets the list be deleted, and FChosen with it. The row and the callback are
            // therefore copied out first, and the callback runs from its copy once the popup is
            // gone.
            auto chosen = FChosen;
            close();
            if (chosen) chosen(index);
        });
        // The height fits the rows at 20 pixels each plus 4, up to 16 rows. Six rows give 124
        // pixels, and from 16 on it stays at 324 and the list scrolls.
        resize(140, std::min(count, 16) * 20 + 4);
    }

private:
    class TDelegate : public QStyledItemDelegate {
    public:
        explicit TDelegate(TValueList* list) : QStyledItemDelegate(list), FList(list) {}
        void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
            const size_t i = static_cast<size_t>(index.row());
            // A row with a text, or one without a value behind it, is drawn by Qt's standard
            // delegate. Only the remaining rows go to the painter shared with the grid.
            if (!index.data().toString().isEmpty() || i >= FList->FValues.size()) {
                QStyledItemDelegate::paint(painter, option, index);
                return;
            }
            painter->save();
            painter->fillRect(option.rect, (option.state & QStyle::State_MouseOver) ? QColor(0xDD, 0xE8, 0xF8) : Qt::white);
            PaintPropertyValue(*painter, FList->FShow, option.rect, FList->FValues[i], FList->FDrumHeads);
            painter->restore();
        }

    private:
        // The delegate is a child of the list and is destroyed with it, so the plain pointer can't
        // outlive its target.
        TValueList* FList;
    };

    TQVPropertyShow FShow;
    std::vector<QVariant> FValues;
    std::vector<std::string> FDrumHeads;
    std::function<void(int)> FChosen;
};

} // namespace

// --- painters --------------------------------------------------------------------------------

void PaintColourSwatch(QPainter& painter, const QRect& cell, const QVariant& value) {
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(ColourOf(value));
    painter.drawRect(Inset(cell));
}

void PaintLineSample(QPainter& painter, const QRect& cell, const QVariant& value) {
    Qt::PenStyle style = Qt::SolidLine;
    // Text and unknown numbers end up as a solid line: text through the fallback 0, a number such
    // as 9 through the default case.
    switch (StyleOf(value, 0)) {
    case 1: style = Qt::DashLine; break;
    case 2: style = Qt::DotLine; break;
    case 3: style = Qt::DashDotLine; break;
    case 4: style = Qt::DashDotDotLine; break;
    case 5: return; // the clear style draws nothing
    default: break;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Qt::black, 2, style));
    const int y = cell.top() + cell.height() / 2;
    painter.drawLine(cell.left() + 4, y, cell.right() - 4, y);
}

void PaintFillSample(QPainter& painter, const QRect& cell, const QVariant& value) {
    // The position in the table is the stored style number, so the order must not change. Style 1
    // is the empty brush, which leaves just the outline drawn below.
    static const Qt::BrushStyle styles[] = {Qt::SolidPattern, Qt::NoBrush,     Qt::HorPattern, Qt::VerPattern,
                                            Qt::FDiagPattern, Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    const int n = StyleOf(value, 0);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(QBrush(Qt::black, n >= 0 && n < 8 ? styles[n] : Qt::SolidPattern));
    painter.drawRect(Inset(cell));
}

void PaintHeadGlyph(QPainter& painter, const QRect& cell, const QVariant& value,
                    const std::vector<std::string>& drumHeads) {
    // With -1 as the fallback, a value that is no number matches no case and no glyph below, and
    // the cell stays empty. With 0 it would show the head of style 0.
    const int n = StyleOf(value, -1);
    const QPoint o = cell.topLeft();
    painter.setRenderHint(QPainter::Antialiasing, true);
    switch (n) {
    case 1:
        GlyphAt(painter, 14, o.x() + 5, o.y() + 10, QStringLiteral("4"));
        GlyphAt(painter, 14, o.x() + 13, o.y() + 10, QStringLiteral("5"));
        return;
    case 2: Quad(painter, o, {{8, 14}, {8, 4}, {10, 2}, {10, 12}}, true); return;
    case 3:
        GlyphAt(painter, 18, o.x() + 2, o.y() + 10, QStringLiteral("e"));
        GlyphAt(painter, 18, o.x() + 10, o.y() + 10, QStringLiteral("f"));
        return;
    case 4:
        Quad(painter, o, {{12, 14}, {16, 2}, {17, 2}, {13, 14}}, true);
        Quad(painter, o, {{4, 14}, {8, 2}, {10, 2}, {6, 14}}, false);
        return;
    default: break;
    }
    // Drum heads follow the five standard ones: style 6 draws entry 1 of drumHeads. A style past
    // the end of the list leaves the glyph empty and draws nothing, and of a longer entry only the
    // first character is used.
    QString glyph;
    if (n == 0) glyph = QStringLiteral("5");
    else if (n >= 5 && n - 5 < static_cast<int>(drumHeads.size()))
        glyph = QString::fromLatin1(drumHeads[static_cast<size_t>(n - 5)].c_str());
    if (!glyph.isEmpty()) GlyphBelow(painter, cell, 18, o.x() + 4, o.y() - 30, glyph.left(1));
}

void PaintNoteValueGlyph(QPainter& painter, const QRect& cell, const QVariant& value) {
    const char* glyph = nullptr;
    // The value is the note's denominator, so only the powers of two from 4 to 512 have a glyph.
    // The fallback 0 and any other number return before the painter is touched.
    switch (StyleOf(value, 0)) {
    case 4: glyph = "1"; break;
    case 8: glyph = "0"; break;
    case 16: glyph = "/"; break;
    case 32: glyph = "."; break;
    case 64: glyph = "-"; break;
    case 128: glyph = ","; break;
    case 256: glyph = "+"; break;
    case 512: glyph = "*"; break;
    default: return;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    GlyphBelow(painter, cell, 12, cell.left() + 4, cell.top() - 12, QString::fromLatin1(glyph));
}

void PaintBracketText(QPainter& painter, const QRect& cell, const QVariant& value) {
    static const char* const texts[] = {"( )", "[ ]", "{ }"};
    const int n = StyleOf(value, 0);
    // 0 stands for no bracket and draws nothing, so the texts start at 1: value 2 takes entry 1,
    // "[ ]".
    if (n < 1 || n > 3) return;
    painter.setPen(Qt::black);
    painter.drawText(cell.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(texts[n - 1]));
}

bool PaintPropertyValue(QPainter& painter, TQVPropertyShow show, const QRect& cell, const QVariant& value,
                        const std::vector<std::string>& drumHeads) {
    switch (show) {
    case TQVPropertyShow::Colour: PaintColourSwatch(painter, cell, value); return true;
    case TQVPropertyShow::LineStyle: PaintLineSample(painter, cell, value); return true;
    case TQVPropertyShow::FillStyle: PaintFillSample(painter, cell, value); return true;
    case TQVPropertyShow::HeadStyle: PaintHeadGlyph(painter, cell, value, drumHeads); return true;
    case TQVPropertyShow::NoteValue: PaintNoteValueGlyph(painter, cell, value); return true;
    case TQVPropertyShow::Bracket: PaintBracketText(painter, cell, value); return true;
    // False tells the caller that nothing was painted. PVPropertiesDrawData checks the kind itself
    // before it clears the cell, so a new painted kind has to be added in both places.
    default: return false;
    }
}

std::vector<int> ChooserValues(TQVPropertyShow show, int drumHeadCount) {
    std::vector<int> values;
    // The popup reports a row index, and PVPropertiesEditButtonClick looks it up in the same list,
    // so the order here decides which value a pick writes. Note values run 512, 256, 128 down to
    // 4, so index 2 means 128. Brackets include 0 so that a bracket can be taken away again. With
    // three drum heads the head styles run from 0 to 7.
    switch (show) {
    case TQVPropertyShow::LineStyle: for (int i = 0; i <= 5; ++i) values.push_back(i); break;
    case TQVPropertyShow::FillStyle: for (int i = 0; i <= 7; ++i) values.push_back(i); break;
    case TQVPropertyShow::NoteValue: for (int d = 512; d >= 4; d /= 2) values.push_back(d); break;
    case TQVPropertyShow::Bracket: for (int i = 0; i <= 3; ++i) values.push_back(i); break;
    case TQVPropertyShow::HeadStyle: for (int i = 0; i < 5 + drumHeadCount; ++i) values.push_back(i); break;
    default: break;
    }
    return values;
}

// --- lengths ------------------------------------------------------------------------------------

std::string TFFileEditor::FormatLength(double eighths) const {
    // Without a score or a page, lengths are shown in millimetres. TryParseLength makes the same
    // choice, and the two must agree or a shown text would be read back in another unit.
    const TQVMetrix unit = QVScore && QVScore->Page() ? QVScore->Page()->Metrix() : TQVMetrix::rmMM;
    const char* suffix = unit == TQVMetrix::rmMM ? "mm" : unit == TQVMetrix::rmInches ? "in" : unit == TQVMetrix::rmPixels ? "p" : "";
    if (!std::isfinite(eighths)) return std::string("0") + suffix;
    QString number;
    switch (unit) {
    // Dividing by 8 gives pixels, and by PixelsPerInch inches. A length of 8 * PixelsPerInch
    // eighths therefore shows as "25.4mm", or "1.00in" on a page in inches. On a pixel page 20
    // eighths are 2.5 and show as "3p".
    case TQVMetrix::rmMM: number = QString::number(eighths / 8 * 25.4 / PixelsPerInch, 'f', 1); break;
    case TQVMetrix::rmInches: number = QString::number(eighths / 8 / PixelsPerInch, 'f', 2); break;
    case TQVMetrix::rmPixels: number = QString::number(std::llround(eighths / 8)); break;
    default: return std::string();
    }
    // QString::number writes a dot whatever the locale is. It is swapped for the locale's
    // separator, which is the one TryParseLength accepts.
    number.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return number.toStdString() + suffix;
}

bool TFFileEditor::TryParseLength(const std::string& text, double& eighths) const {
    const std::string point = DecimalPoint();
    std::string run;
    // Digits, minus signs and the locale's decimal point are collected up to the first other
    // character, which cuts off the unit. With a comma as the separator, "2,5mm" becomes "2.5" for
    // strtod. Text that starts with anything else, a blank included, leaves the run empty and is
    // refused.
    for (size_t i = 0; i < text.size();) {
        if (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '-') {
            run += text[i++];
        } else if (!point.empty() && text.compare(i, point.size(), point) == 0) {
            run += '.';
            i += point.size();
        } else {
            break;
        }
    }
    if (run.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(run.c_str(), &end);
    // The loop lets a minus sign or a point through anywhere, so strtod has to use up the whole
    // run. "1-2" stops after the 1 and is refused.
    if (end != run.c_str() + run.size() || !std::isfinite(v)) return false;
    const TQVMetrix unit = QVScore && QVScore->Page() ? QVScore->Page()->Metrix() : TQVMetrix::rmMM;
    // These are the inverses of the conversions in FormatLength: 25.4 millimetres give 8 *
    // PixelsPerInch eighths. For any other unit the number is taken as eighths unchanged.
    switch (unit) {
    case TQVMetrix::rmMM: eighths = v * 8 / (25.4 / PixelsPerInch); break;
    case TQVMetrix::rmInches: eighths = v * 8 * PixelsPerInch; break;
    case TQVMetrix::rmPixels: eighths = v * 8; break;
    default: eighths = v; break;
    }
    return true;
}

double TFFileEditor::ParseLength(const std::string& text) const {
    double eighths = 0;
    // Unreadable text gives 0 here, the same as a real zero. Code that must tell them apart calls
    // TryParseLength, as ConvertPropertyValue does.
    return TryParseLength(text, eighths) ? eighths : 0;
}

// --- applying a change --------------------------------------------------------------------------

bool TFFileEditor::ConvertPropertyValue(const TECPropertyNode& node, int id, const TQVItem& item,
                                        TQVVariant& value) const {
    const TQVPropertyRow* row = FindPropertyRow(id);
    if (!row) return false;
    // The item's present value is read only for its type. The same row can be written to several
    // items, so the type and range are checked against each item and not once for the row.
    const TQVVariant field = item.GetPropertyValue(QVScore->ViewStyle(), static_cast<uint8_t>(id));
    const QVariant raw = node.GetValue(0);
    const QString text = raw.toString();
    if (row->Show == TQVPropertyShow::Length) {
        double eighths = 0;
        if (!TryParseLength(text.toStdString(), eighths)) return false;
        // The range is tested on the rounded length, but the value handed on keeps its fraction.
        // For a 16-bit signed field, 32767.4 eighths pass and 32768 are refused.
        if (IsIntegralField(field) && !FitsField(field, std::round(eighths))) return false;
        value = eighths;
        return true;
    }
    if (IsYesNoProperty(id) || IsListIndexProperty(id)) {
        // The row holds the entry's text, and its place in the drop-down list is what gets
        // written. A text that is not in the list is refused. For yes/no rows the first entry
        // means true.
        const int index = static_cast<int>(node.DropDownList().indexOf(text));
        if (index < 0) return false;
        if (IsYesNoProperty(id)) value = index == 0;
        else value = static_cast<int32_t>(index);
        return true;
    }
    if (std::holds_alternative<bool>(field)) {
        if (raw.metaType().id() != QMetaType::Bool) return false;
        // The check box says "Hidden" while the item keeps whether it is visible, so a ticked box
        // writes false.
        value = row->Show == TQVPropertyShow::Hidden ? !raw.toBool() : raw.toBool();
        return true;
    }
    if (IsIntegralField(field)) {
        long long n = 0;
        if (!WholeNumber(raw, n) || !FitsField(field, static_cast<long double>(n))) return false;
        // The octave is a nibble of the pitch byte.
        if (id == piOctave && (n < 0 || n > 9)) return false;
        value = IntegerVariant(n);
        return true;
    }
    if (std::holds_alternative<double>(field)) {
        bool ok = false;
        // Typed text is read with the locale's separators. A value that is already a number is
        // taken directly.
        const double d = raw.metaType().id() == QMetaType::QString ? QLocale().toDouble(text.trimmed(), &ok)
                                                                    : raw.toDouble(&ok);
        if (!ok || !std::isfinite(d)) return false;
        value = d;
        return true;
    }
    // The field is neither a flag, an integer nor a double, so it sets no range to check. The type
    // of the grid's value then decides what is written, with text as the last resort.
    switch (raw.metaType().id()) {
    case QMetaType::Bool: value = raw.toBool(); break;
    case QMetaType::Double: value = raw.toDouble(); break;
    case QMetaType::QString: value = text.toStdString(); break;
    default: {
        long long n = 0;
        if (WholeNumber(raw, n)) value = IntegerVariant(n);
        else value = text.toStdString();
    }
    }
    return true;
}

void TFFileEditor::ApplyPropertiesPanel(TECPropertyNode& node) {
    // Calls that arrive while a change is still being applied are dropped, so a write cannot start
    // another one inside itself. Read-only rows and group rows, which have child rows, have
    // nothing to write.
    if (FPropertyBusy || !QVScore || node.EditStyle() == esReadOnly || node.GetCount() > 0) return;
    const int id = NodeId(node);
    TQVWindow* window = GetActiveWindow();
    if (!window || !FindPropertyRow(id)) return;
    FPropertyBusy = true;
    // Several paths below return early, so a destructor lowers the flag on all of them, exceptions
    // included. On the full path it has been lowered by then, and doing it twice does no harm.
    struct TClear {
        bool& Flag;
        ~TClear() { Flag = false; }
    } clear{FPropertyBusy};

    // The targets, each once, with the page it is laid out again from.
    struct TTarget {
        TQVItem* Item;
        int Page;
        TQVVariant Value;
    };
    std::vector<TTarget> targets;
    auto add = [&](TQVItem* item, int page) {
        // An item can turn up in both selections below. It is kept once, with the page of its
        // first entry, so it is saved and written a single time.
        if (!item || std::any_of(targets.begin(), targets.end(), [&](const TTarget& t) { return t.Item == item; }))
            return;
        targets.push_back({item, page, {}});
    };
    window->ForEachSelectedMeasureItem([&](const TQVCalcItem& entry) {
        if (entry.Kind != CalcKind::Element) return;
        const uint8_t type = entry.Item->ItemType();
        // These types are laid out again from page 0. Other items start at their own page, and a
        // negative page index counts as 0.
        const bool fromStart = type == itClef || type == itKeySignature || type == 27 || type == itPartName;
        add(entry.Item, fromStart ? 0 : std::max(0, CalcPageIndex(entry)));
    });
    for (const TQVCalcItem* entry : window->FSelObjects)
        if (entry && entry->Kind == CalcKind::Element) add(entry->Item, std::max(0, CalcPageIndex(*entry)));
    TQVItem* chosenItem = ChosenItem();
    // The chosen item is used only when the selection gave no target.
    if (targets.empty() && chosenItem) add(chosenItem, 0);
    if (targets.empty()) return;

    // Every target must take the value before any changes.
    for (TTarget& target : targets)
        if (!ConvertPropertyValue(node, id, *target.Item, target.Value)) {
            // Nothing has been written and no undo step is open yet, so it is enough to show the
            // row's old value again. If there is no chosen item, the first target supplies it.
            FHost.ShowMessage(Message(55), "Error value!", 0, mbOk);
            ShowPropertyValue(node, id, chosenItem ? *chosenItem : *targets.front().Item);
            return;
        }

    const TQVViewStyle vs = QVScore->ViewStyle();
    std::vector<TQVItem*> dynamicsRange, dynamics;
    bool failed = false;
    {
        // The frame lives in a block of its own, so it is finished and destroyed before a message
        // is shown or the panel is refreshed.
        TQVEditFrame frame(*QVScore, UndoKind::PropertyDialogs);
        if (frame.Refused()) return;
        try {
            for (TTarget& target : targets) {
                // The holder is saved before the write, because the undo step needs the state the
                // item had before it.
                SaveHolder(frame, target.Item);
                frame.Touched(target.Page);
                target.Item->SetPropertyValue(vs, static_cast<uint8_t>(id), target.Value);
                AfterPropertyWritten(*target.Item, id, dynamicsRange, dynamics);
            }
        } catch (const std::exception&) {
            // The failure is only noted here, because the frame still has to be finished. The
            // message follows after the block.
            failed = true;
        }
        // With plain dynamics among the targets, the recalculation is held back before the
        // velocity updates are handed over and asked for after the last of them. Marks with a
        // range alone don't ask for it.
        if (!dynamics.empty()) frame.HoldRecalculate();
        for (TQVItem* mark : dynamicsRange) frame.Then([this, mark] { UpdateMarkVelocities(*mark); });
        for (TQVItem* mark : dynamics) frame.Then([this, mark] { UpdateMarkVelocities(*mark); });
        if (!dynamics.empty()) frame.ThenRecalculate();
        window->StoreSelection();
        frame.Finish();
    }
    if (failed) {
        FHost.ShowMessage(Message(55), "Error value!", 0, mbOk);
        if (chosenItem) ShowPropertyValue(node, id, *chosenItem);
    }
    FHost.UpdateActions();
    // The flag is lowered by hand so that the panel is refreshed as a normal update and not as
    // part of the running change.
    FPropertyBusy = false;
    UpdatePropertyPanel();
}

void TFFileEditor::UpdateMarkVelocities(TQVItem& mark) {
    TQVMeasure* measure = mark.GetMeasure();
    // A mark that is in no measure has no place to update from and is skipped.
    if (!measure) return;
    QVScore->UpdateVelocities(measure->Index(), MeasureItem::StartOf(&mark));
}

void TFFileEditor::AfterPropertyWritten(TQVItem& item, int id, std::vector<TQVItem*>& dynamicsRange,
                                        std::vector<TQVItem*>& dynamics) {
    const uint8_t type = item.ItemType();
    // The marks are only collected here, because the other targets may not be written yet.
    // ApplyPropertiesPanel hands the velocity updates to the frame after its loop.
    if (id == 70) {
        if (type == 113 || type == 114 || type == 115 || type == 120) dynamicsRange.push_back(&item);
        else if (type == 110) dynamics.push_back(&item);
        return;
    }
    if (id == piStemSide && type == itLiga) {
        QVScore->FitLiga(&item, QVScore->ViewStyle());
        if (auto* liga = dynamic_cast<TQVLiga*>(&item)) liga->FShape = LigaShape::Pending;
        return;
    }
    auto* note = dynamic_cast<TQVNote*>(&item);
    TQVMeasure* measure = note ? note->GetMeasure() : nullptr;
    // What follows concerns notes in a measure, and only changes of step, octave or stem
    // direction. Other properties need no rearranging here.
    if (!measure || (id != piStep && id != piOctave && id != piStemUp)) return;
    const TQVVoiceRef key = MeasureItem::AddressOf(*measure, note);
    auto* grace = dynamic_cast<TQVVorschlag*>(note->Owner());
    const int tick = note->Position();
    const bool chordDown = note->Data().Bit(NoteRec::ViewFlags, NoteFlag::BeamFromPrevious);
    // Turning a stem leaves the pitch alone, so the sorting and automatic stems below are skipped.
    // Automatic stems could also undo the direction just chosen.
    if (id == piStemUp) {
        TurnPartnerStems(*note, *measure);
        return;
    }
    // A new pitch can change a note's place within its chord, so the chord is sorted first. Grace
    // notes are sorted by the TQVVorschlag that owns them, not by the measure. Collisions, stems
    // and finally the beam follow, as the beam is laid out on the stems set before it.
    if (!ChordPartners(*note).empty()) {
        if (grace) grace->SortChordNotes(key, tick, false);
        else measure->SortChordNotes(key, tick, true, !chordDown);
    }
    measure->ResolveVoiceCollisions(key, tick);
    measure->SetAutoStems(note->FBeamGroup, key, false, true, tick);
    if (note->FBeamGroup != 0) measure->LayoutBeamGroupAllViews(note->FBeamGroup, key.StaffIndex);
}

void TFFileEditor::TurnPartnerStems(TQVNote& note, TQVMeasure& measure) {
    const TQVViewStyle vs = QVScore->ViewStyle();
    // The new direction has already been written to the note, so it is read back here and passed
    // on to the others.
    const bool up = note.IsStemUp(vs);
    // The staff is the high four bits of the voice code: 0x21 is on staff 2.
    const int staff = note.VoiceCode() >> 4;
    auto arrange = [&](TQVNote& other, bool chordUp) {
        const TQVVoiceRef key = MeasureItem::AddressOf(measure, &other);
        if (auto* grace = dynamic_cast<TQVVorschlag*>(other.Owner())) grace->ArrangeChordHeads(key, other.Position());
        else measure.ArrangeChordHeads(key, other.Position(), chordUp);
    };
    const int group = note.FBeamGroup;
    if (group != 0) {
        for (TQVItem* item : measure.Items()) {
            auto* other = dynamic_cast<TQVNote*>(item);
            if (!other || other == &note || other->FBeamGroup != group) continue;
            // With the stem turned up on staff 1, a note of the group on staff 0 is skipped, while
            // one on staff 1 or 2 is turned as well. Turned down, it is the notes on staff 2 that
            // are skipped.
            const int otherStaff = other->VoiceCode() >> 4;
            // Across staves: the other staff's stems stay where they point.
            if ((up && otherStaff < staff) || (!up && otherStaff > staff)) continue;
            other->SetPropertyValue(vs, piStemUp, up);
            if (!ChordPartners(*other).empty()) arrange(*other, up);
        }
        // The group may span staves, so -1 is passed here, where AfterPropertyWritten passes the
        // note's own staff.
        measure.LayoutBeamGroupAllViews(group, -1);
        return;
    }
    const std::vector<TQVNote*> partners = ChordPartners(note);
    if (partners.empty()) return;
    for (TQVNote* other : partners) other->SetPropertyValue(vs, piStemUp, up);
    // The partners share one chord, so arranging the heads once, after all stems are turned, is
    // enough.
    arrange(note, !note.Data().Bit(NoteRec::ViewFlags, NoteFlag::BeamFromPrevious));
}

// --- choosers -----------------------------------------------------------------------------------

void TFFileEditor::SetCurrentPropertyValue(const QVariant& value) {
    // The value goes to the row that is current when the pick is made, which may be later than the
    // moment the chooser was opened.
    TECPropertyNode* node = PVProperties ? PVProperties->GetCurrentNode() : nullptr;
    if (node) node->SetValue(0, value);
}

void TFFileEditor::PVPropertiesEditButtonClick() {
    TECPropertyNode* node = PVProperties->GetCurrentNode();
    if (!node) return;
    const TQVPropertyRow* row = FindPropertyRow(NodeId(*node));
    if (!row || node->EditStyle() != esEllipsis) return;
    const QRect cell = PVProperties->CellRect(1, PVProperties->Row());
    const QPoint at = PVProperties->viewport()->mapToGlobal(cell.topLeft());
    // The popups stay open after this method has returned, so the callbacks they keep capture by
    // value. A reference to a local such as row or node would be dangling by the time of the pick.
    auto pickValue = [this](const QVariant& value) { Guarded([&] { SetCurrentPropertyValue(value); }); };
    auto list = [&](TQVPropertyShow show, const std::vector<QVariant>& values, const QStringList& texts,
                    std::function<void(int)> chosen) {
        // If a ChooseFromList handler is set, it takes the place of the popup and gets the same
        // values, texts and callback.
        if (PropertyChoosers.ChooseFromList) {
            PropertyChoosers.ChooseFromList(show, values, texts, at, std::move(chosen));
            return;
        }
        auto* popup = new TValueList(show, values, texts, DrumHeadGlyphs(), std::move(chosen));
        popup->move(at);
        popup->show();
    };
    switch (row->Show) {
    case TQVPropertyShow::Colour: {
        const QColor current = ColourOf(node->GetValue(0));
        auto chosen = [pickValue](uint32_t colour) { pickValue(static_cast<qlonglong>(colour)); };
        if (PropertyChoosers.ChooseColor) {
            // The colour is packed with red in the low byte again, as ColourOf reads it: red 255,
            // green 128 and blue 0 give 0x000080FF.
            PropertyChoosers.ChooseColor(static_cast<uint32_t>(current.red() | current.green() << 8 | current.blue() << 16),
                                         at, chosen);
            return;
        }
        auto* popup = new TFColors;
        popup->SetColor(static_cast<uint32_t>(current.red() | current.green() << 8 | current.blue() << 16));
        popup->OnSelect = [chosen](QWidget*, int colour) { chosen(static_cast<uint32_t>(colour)); };
        popup->move(at);
        popup->ShowUnder(nullptr);
        return;
    }
    case TQVPropertyShow::LineStyle:
    case TQVPropertyShow::FillStyle: {
        const int current = node->GetValue(0).toInt();
        TQVStylePopup* popup = nullptr;
        if (row->Show == TQVPropertyShow::LineStyle) {
            auto* lines = new TFLineStyles;
            // The popup takes one byte, so the value is limited first: -1 becomes 0 and 300
            // becomes 255, where a plain cast would wrap.
            lines->SetLineStyle(static_cast<uint8_t>(std::clamp(current, 0, 255)));
            popup = lines;
        } else {
            auto* fills = new TFBrushStyles;
            fills->SetBrushStyle(static_cast<uint8_t>(std::clamp(current, 0, 255)));
            popup = fills;
        }
        popup->OnSelect = [pickValue](QWidget*, int style) { pickValue(style); };
        popup->move(at);
        popup->ShowUnder(nullptr);
        return;
    }
    case TQVPropertyShow::MusicFont: {
        list(row->Show, {}, MusicFontEntries(), [pickValue](int index) {
            // The first two entries are written as 0 and 1, and the rest continue from 12: index 2
            // writes 12 and index 3 writes 13. A negative index means no pick.
            if (index >= 0) pickValue(index < 2 ? index : 12 + index - 2);
        });
        return;
    }
    case TQVPropertyShow::FontName: {
        QStringList names = PropertyChoosers.FontNames ? PropertyChoosers.FontNames() : QFontDatabase::families();
        names.removeDuplicates();
        names.sort(Qt::CaseInsensitive);
        // The callback keeps its own copy of the sorted names, so the index refers to the order
        // the user saw.
        list(row->Show, {}, names, [pickValue, names](int index) {
            if (index >= 0 && index < names.size()) pickValue(names[index]);
        });
        return;
    }
    default: {
        // Heads, note values and brackets arrive here. Kinds without a value list get an empty
        // one, and no popup opens.
        const std::vector<int> values = ChooserValues(row->Show, static_cast<int>(DrumHeadGlyphs().size()));
        if (values.empty()) return;
        std::vector<QVariant> variants(values.begin(), values.end());
        list(row->Show, variants, {}, [pickValue, values](int index) {
            if (index >= 0 && index < static_cast<int>(values.size())) pickValue(values[static_cast<size_t>(index)]);
        });
        return;
    }
    }
}

// --- drawing ------------------------------------------------------------------------------------

bool TFFileEditor::PVPropertiesDrawData(QPainter& painter, int col, int row, const QRect& rect) {
    if (col != 1 || !PVProperties) return false;
    // The grid counts its fixed rows and the nodes don't, so they are subtracted: with one fixed
    // row, grid row 3 is node row 2.
    TECPropertyNode* node = PVProperties->GetRowNode(row - PVProperties->FixedRows());
    if (!node || node->EditStyle() == esReadOnly || node->GetCount() > 0) return false;
    const TQVPropertyRow* info = FindPropertyRow(NodeId(*node));
    if (!info) return false;
    // The kind is checked before the cell is filled white. Returning false leaves the cell
    // untouched for the grid to write as text.
    switch (info->Show) {
    case TQVPropertyShow::Colour: case TQVPropertyShow::LineStyle: case TQVPropertyShow::FillStyle:
    case TQVPropertyShow::HeadStyle: case TQVPropertyShow::NoteValue: case TQVPropertyShow::Bracket:
        break;
    default:
        return false;
    }
    // The painters change the pen, brush, font, clip and antialiasing without putting them back,
    // so the state is saved here for the cells the grid draws next.
    painter.save();
    painter.setClipRect(rect);
    painter.fillRect(rect, Qt::white);
    PaintPropertyValue(painter, info->Show, rect, node->GetValue(0), DrumHeadGlyphs());
    painter.restore();
    return true;
}

} // namespace qv
