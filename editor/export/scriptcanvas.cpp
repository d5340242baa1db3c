/*
 * Turns drawing calls into JavaScript lines for an HTML canvas context, appended in drawing order
 * to a vector the caller owns. Text comes in through Record, which parses the recorded call, and
 * goes out through WriteText as fillText; the call kind kept in FTextCall then makes OutputPath
 * drop the outlines that follow, until another call is recorded. Other shapes reach OutputPath and
 * become paths. Font, line width, cap, join and dash are remembered as last written, so a setting
 * is emitted only when it changes; code that writes one between save and restore must put the
 * remembered value back afterwards.
 */
#include "editor/export/scriptcanvas.h"

#include "platform/base/codepage.h"
#include "platform/graphics/fonts.h"

#include <charconv>
#include <cmath>

#include <QBrush>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QPen>
#include <QString>

namespace qv {

// Rounds by scaling: 12.34567 becomes 12345.67, then 12346, then "12.346". The fixed format keeps
// exponents out of the script.
std::string ScriptNumber(double value) {
    // to_chars would write "inf" or "nan", which a script does not read as numbers.
    if (!std::isfinite(value)) return "0";
    double rounded = std::round(value * 1000) / 1000;
    // A value such as -0.0004 rounds to negative zero, which compares equal to 0 and is replaced
    // by the positive one.
    if (rounded == 0) rounded = 0; // no "-0"
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

std::string ScriptLiteral(const std::string& text) {
    const QString source = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QString out;
    out.reserve(source.size() + 2);
    out += QLatin1Char('"');
    // The loop sees UTF-16 units, not characters. Both halves of a surrogate pair fall through to
    // the default case unchanged and are joined again by toUtf8.
    for (const QChar c : source) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'"': out += QLatin1String("\\\""); break;
        case u'\'': out += QLatin1String("\\'"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        case u'<': out += QLatin1String("\\u003c"); break;
        case u'>': out += QLatin1String("\\u003e"); break;
        default:
            if (u < 0x20 || u == 0x7F || u == 0x2028 || u == 0x2029)
                out += QString::asprintf("\\u%04x", static_cast<unsigned>(u));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    const QByteArray bytes = out.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::string CssFamily(const std::string& family) {
    std::string out = "\"";
    for (const char c : family) {
        if (c == '"' || c == '\\') out += '\\';
        // The cast matters for UTF-8 text: where char is signed, bytes from 0x80 up would be
        // negative and turn into blanks. Control characters become blanks because a raw line break
        // would end a CSS string.
        out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    }
    return out + "\"";
}

namespace {

// A number of a recorded call from pos to the next separator; pos moves past
// the separator.
bool ReadNumber(const std::string& call, size_t& pos, char separator, double& value) {
    const size_t end = call.find(separator, pos);
    if (end == std::string::npos) return false;
    const auto result = std::from_chars(call.data() + pos, call.data() + end, value);
    if (result.ec != std::errc() || result.ptr != call.data() + end) return false;
    pos = end + 1;
    return true;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

std::string Point(const QPointF& p) { return ScriptNumber(p.x()) + ", " + ScriptNumber(p.y()); }

const char* CapName(Qt::PenCapStyle cap) {
    return cap == Qt::RoundCap ? "round" : cap == Qt::SquareCap ? "square" : "butt";
}

const char* JoinName(Qt::PenJoinStyle join) {
    return join == Qt::RoundJoin ? "round" : join == Qt::BevelJoin ? "bevel" : "miter";
}

// The context's transform set to a transform of the drawing layer.
std::string SetTransformLine(const QTransform& t) {
    return "context.setTransform(" + ScriptNumber(t.m11()) + ", " + ScriptNumber(t.m12()) + ", " +
           ScriptNumber(t.m21()) + ", " + ScriptNumber(t.m22()) + ", " + ScriptNumber(t.dx()) + ", " +
           ScriptNumber(t.dy()) + ");";
}

// White (the paper) and invisible colours are left out.
bool Inked(const QColor& color) { return color.alpha() > 0 && color.rgb() != qRgb(255, 255, 255); }

} // namespace

// The caller's vector is held by reference and must outlive the canvas. The values set here are
// the defaults of a fresh 2D context, so a plain solid line one pixel wide needs no state lines.
// FFont stays empty, which makes the first text write its font.
TQVScriptCanvas::TQVScriptCanvas(std::vector<std::string>& lines, int pixelsPerInch)
    : TQVCanvas(pixelsPerInch), FLines(lines) {
    FCap = "butt";
    FJoin = "miter";
    FDash = "[]";
    FLineWidth = 1;
}

void TQVScriptCanvas::Write(std::string line) { FLines.push_back(std::move(line)); }

// Clearing FTextCall first is what lets shapes through again after a text. In each branch pos is
// the length of the matched prefix, so it points at the first argument.
void TQVScriptCanvas::Record(const std::string& call) {
    FTextCall = TTextCall::None;
    TTextCall kind = TTextCall::None;
    size_t pos = 0;
    if (StartsWith(call, "DrawText(")) kind = TTextCall::Baseline, pos = 9;
    else if (StartsWith(call, "TextOut(")) kind = TTextCall::Cell, pos = 8;
    else if (StartsWith(call, "DrawGlyph(")) kind = TTextCall::Glyph, pos = 10;
    else return;
    // From here on the outlines the canvas makes of the text are not written.
    FTextCall = kind;
    double x = 0, y = 0;
    if (!ReadNumber(call, pos, ',', x) || !ReadNumber(call, pos, ',', y)) return;
    if (kind == TTextCall::Glyph) {
        double code = 0;
        // The range is checked while the code is still a double, because converting an
        // out-of-range double to uint8_t is undefined.
        if (!ReadNumber(call, pos, ')', code) || code < 0 || code > 255) return;
        WriteText(kind, x, y, GlyphCharacter(Font(), static_cast<uint8_t>(code)));
        return;
    }
    // The text stands in quotes up to the font the call names.
    const size_t end = call.rfind("\") font(" + Font().Name + ",");
    // The closing quote is searched from the end, as the text may itself contain a quote and a
    // bracket. In DrawText(10,20,"A") font(Arial, ... pos is 15, the opening quote, and end is 17,
    // so the one character at 16 is taken. Font() must still be the font the call was recorded
    // with, or the search finds nothing.
    if (pos >= call.size() || call[pos] != '"' || end == std::string::npos || end < pos) return;
    WriteText(kind, x, y, call.substr(pos + 1, end - pos - 1));
}

std::string TQVScriptCanvas::GlyphCharacter(const TQVFont& font, uint8_t code) {
    // The separator keeps names that end in digits apart: "Face1" with code 2 and "Face" with code
    // 12 would otherwise share a key. Size and weight are not in the key, so the first answer for
    // a name and code serves every later size and style.
    const std::string key = font.Name + '\x01' + std::to_string(code);
    auto found = FSymbolFonts.find(key);
    if (found == FSymbolFonts.end()) {
        // The face's own code point, not one a fallback face lends.
        QFont face = QtFont(font);
        face.setStyleStrategy(static_cast<QFont::StyleStrategy>(face.styleStrategy() | QFont::NoFontMerging));
        const QFontMetricsF metrics(face);
        found = FSymbolFonts.emplace(key, metrics.inFontUcs4(0xF000u + code)).first;
    }
    // Code 65 gives U+F041 when the face has it. Otherwise the byte is converted as ANSI text.
    if (found->second) {
        const QByteArray bytes = QString(QChar(static_cast<char16_t>(0xF000u + code))).toUtf8();
        return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    return AnsiToUtf8(std::string(1, static_cast<char>(code)));
}

void TQVScriptCanvas::WriteText(TTextCall kind, double x, double y, const std::string& text) {
    const TQVFont& font = Font();
    if (text.empty() || !Inked(QColor(RedOf(font.Color), GreenOf(font.Color), BlueOf(font.Color)))) return;
    const bool music = IsMusicFontName(font.Name);
    std::string families = CssFamily(font.Name);
    bool bold = font.Bold;
    // For an ordinary font the resolved face is added as a second CSS family, used when the
    // browser lacks the first, and a face that is bold by itself makes the text bold. A music font
    // is named alone.
    if (!music) {
        const TQVFontFace face = ResolveFontFace(font.Name);
        bold = bold || face.Bold;
        if (face.Family != font.Name) families += ", " + CssFamily(face.Family);
    }
    bool known = false;
    // Only the requested name is listed, once, and not the fallback family.
    for (const std::string& family : FFamilies) known = known || family == font.Name;
    if (!known) FFamilies.push_back(font.Name);

    // The CSS font shorthand wants this order: style, variant, weight, size, family. An example
    // is: italic normal bold 16px "Arial".
    const std::string value = std::string(font.Italic ? "italic" : "normal") + " normal " +
                              (bold ? "bold " : "normal ") + ScriptNumber(EmPixels(font)) + "px " + families;

    // The text turns about its origin; a cell's top-left corner lies the
    // ascent above the baseline.
    const double top = kind == TTextCall::Cell ? TextMetrics().Ascent : 0;
    // Qt puts each further step in front, so a point is first rotated about the text's origin and
    // then moved to x, y. Escapement counts tenths of a degree counterclockwise while Qt turns
    // clockwise, hence the sign: 900 becomes -90 and the text runs upwards.
    QTransform place;
    place.translate(x, y);
    place.rotate(-font.Escapement / 10.0);
    const QTransform full = place * DeviceTransform() * QTransform::fromTranslate(0.5, 0.5);
    // Anything beyond a move counts as turned, scaling included.
    const bool turned = full.type() > QTransform::TxTranslate;
    const bool clipped = State().Clipped;
    const std::string savedFont = FFont;
    if (clipped || turned) {
        // A context clip can only be narrowed, so save and restore are the way to lift it again.
        // The clip is written before any setTransform because its points are already device
        // pixels.
        Write("context.save();");
        BeginClip();
    }
    if (value != FFont) {
        Write("context.font = " + ScriptLiteral(value) + ";");
        FFont = value;
    }
    if (turned) {
        Write(SetTransformLine(full));
        Write("context.fillText(" + ScriptLiteral(text) + ", 0, " + ScriptNumber(top) + ");");
    } else {
        // With only a move the point is mapped here: a cell at 10, 20 with an ascent of 12 and no
        // device offset is written at 10.5, 32.5.
        Write("context.fillText(" + ScriptLiteral(text) + ", " + Point(full.map(QPointF(0, top))) + ");");
    }
    if (clipped || turned) {
        Write("context.restore();");
        // restore() brings back the font that was set before save(), so the remembered one has to
        // follow.
        FFont = savedFont;
    }
}

// Must be called inside a save, since nothing here undoes the clip.
void TQVScriptCanvas::BeginClip() {
    if (!State().Clipped) return;
    Write("context.beginPath();");
    WriteFigures(State().Clip, QTransform::fromTranslate(0.5, 0.5));
    Write(State().Clip.fillRule() == Qt::OddEvenFill ? "context.clip(\"evenodd\");" : "context.clip();");
}

// When the context carries the transform, points comes back as identity, since mapping the path as
// well would apply it twice. Line width and dashes are then transformed with the shape. For a mere
// move, points holds that move and the context's matrix is left alone.
bool TQVScriptCanvas::BeginTransform(QTransform& points) {
    const QTransform device = DeviceTransform() * QTransform::fromTranslate(0.5, 0.5);
    const bool turned = device.type() > QTransform::TxTranslate;
    const bool clipped = State().Clipped;
    if (clipped || turned) {
        Write("context.save();");
        BeginClip();
    }
    if (turned) {
        Write(SetTransformLine(device));
        points = QTransform();
    } else {
        points = device;
    }
    return clipped || turned;
}

void TQVScriptCanvas::WriteFigures(const QPainterPath& path, const QTransform& transform) {
    const int count = path.elementCount();
    int start = -1;
    auto closeFigure = [&](int end) {
        // A figure that comes back to its start is closed, so its corners join.
        if (start >= 0 && end - start > 2 && QPointF(path.elementAt(start)) == QPointF(path.elementAt(end)))
            Write("context.closePath();");
    };
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF p = transform.map(QPointF(e));
        switch (e.type) {
        case QPainterPath::MoveToElement:
            closeFigure(i - 1);
            start = i;
            Write("context.moveTo(" + Point(p) + ");");
            break;
        case QPainterPath::LineToElement: Write("context.lineTo(" + Point(p) + ");"); break;
        case QPainterPath::CurveToElement:
            // Qt stores a curve as three consecutive elements, the two control points and the end
            // point, so the two after this one are consumed here.
            if (i + 2 < count) {
                Write("context.bezierCurveTo(" + Point(p) + ", " + Point(transform.map(QPointF(path.elementAt(i + 1)))) +
                      ", " + Point(transform.map(QPointF(path.elementAt(i + 2)))) + ");");
                i += 2;
            }
            break;
        default: break;
        }
    }
    closeFigure(count - 1);
}

void TQVScriptCanvas::OutputPath(const QPainterPath& path, const QBrush* fill, const QPen* stroke, bool) {
    if (FTextCall != TTextCall::None || path.isEmpty()) return;
    const bool filled = fill && fill->style() == Qt::SolidPattern && Inked(fill->color());
    const bool stroked = stroke && stroke->style() != Qt::NoPen && Inked(stroke->color());
    if (!filled && !stroked) return;

    // The state written inside a save is gone after its restore.
    const double lineWidth = FLineWidth;
    const std::string cap = FCap, join = FJoin, dash = FDash, font = FFont;
    QTransform points;
    const bool saved = BeginTransform(points);
    Write("context.beginPath();");
    WriteFigures(path, points);
    // Filling comes first, so the stroke of the same path lies on top of it.
    if (filled) Write(path.fillRule() == Qt::OddEvenFill ? "context.fill(\"evenodd\");" : "context.fill();");
    if (stroked) {
        // Qt's pen width 0 means a one-pixel hairline, whereas the HTML canvas ignores a lineWidth
        // of 0 and keeps the old one.
        const double width = stroke->widthF() > 0 ? stroke->widthF() : 1;
        if (width != FLineWidth) {
            Write("context.lineWidth = " + ScriptNumber(width) + ";");
            FLineWidth = width;
        }
        if (CapName(stroke->capStyle()) != FCap) {
            FCap = CapName(stroke->capStyle());
            Write("context.lineCap = \"" + FCap + "\";");
        }
        if (JoinName(stroke->joinStyle()) != FJoin) {
            FJoin = JoinName(stroke->joinStyle());
            Write("context.lineJoin = \"" + FJoin + "\";");
        }
        std::string pattern = "[";
        // Qt measures dashes in pen widths, the context in its own units: a pattern of 4, 2 with a
        // width of 2 becomes [8, 4]. A solid line gives [], which switches dashing off.
        if (stroke->style() != Qt::SolidLine) {
            const QList<qreal> dashes = stroke->dashPattern();
            for (qsizetype i = 0; i < dashes.size(); ++i)
                pattern += (i ? ", " : "") + ScriptNumber(dashes[i] * width);
        }
        pattern += "]";
        if (pattern != FDash) {
            FDash = pattern;
            Write("context.setLineDash(" + FDash + ");");
        }
        Write("context.stroke();");
    }
    if (saved) {
        Write("context.restore();");
        FLineWidth = lineWidth;
        FCap = cap;
        FJoin = join;
        FDash = dash;
        FFont = font;
    }
}

void TQVScriptCanvas::OutputImage(const TQVRectF&, const QImage&) {}

} // namespace qv
