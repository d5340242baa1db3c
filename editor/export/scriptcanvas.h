// A canvas that writes what is drawn on it as the script lines of an HTML5
// canvas 2D context ("context.moveTo(...)", "context.fillText(...)").
//
// Every stroke and fill is a path of its own (its own beginPath()), in the
// device pixels of the canvas moved by half a pixel: the drawing layer puts
// a pixel's centre on whole coordinates, the HTML canvas on its corner.
// Texts and music-font glyphs are written with fillText in their font, so a
// browser draws them with the same faces (the page declares the music fonts
// as web fonts). Everything is drawn in black; white fills (the paper, the
// cells behind texts) and pictures are left out. Numbers are written in the
// C locale whatever the program's locale is.
#pragma once

#include "platform/graphics/canvas.h"

#include <map>
#include <string>
#include <vector>

namespace qv {

class TQVScriptCanvas : public TQVCanvas {
public:
    explicit TQVScriptCanvas(std::vector<std::string>& lines, int pixelsPerInch = 96);

    // The font families the texts and glyphs were written with, in the order
    // they first appeared.
    const std::vector<std::string>& Families() const { return FFamilies; }

protected:
    void OutputPath(const QPainterPath& path, const QBrush* fill, const QPen* stroke, bool antialias) override;
    void OutputImage(const TQVRectF& target, const QImage& image) override;
    void Record(const std::string& call) override;
    bool Recording() const override { return true; }

private:
    // The texts arrive as recorded calls; their outlines, which follow, are
    // not written.
    enum class TTextCall { None, Baseline, Cell, Glyph };
    void WriteText(TTextCall kind, double x, double y, const std::string& text);
    // The path's figures as moveTo, lineTo and bezierCurveTo lines, through
    // the transform given.
    void WriteFigures(const QPainterPath& path, const QTransform& transform);
    // The device transform and the half-pixel move of the HTML canvas; a
    // transform other than a move is set on the context around the output
    // (returned true: the caller restores it).
    bool BeginTransform(QTransform& points);
    void BeginClip();
    void Write(std::string line);
    // The character a byte code of a font stands for (the symbol-font code
    // point where the font has it), as UTF-8.
    std::string GlyphCharacter(const TQVFont& font, uint8_t code);

    std::vector<std::string>& FLines;
    TTextCall FTextCall = TTextCall::None;
    std::vector<std::string> FFamilies;
    std::map<std::string, bool> FSymbolFonts;
    // The context's state as last written.
    std::string FFont;
    double FLineWidth = -1;
    std::string FCap;
    std::string FJoin;
    std::string FDash;
};

// A string as a JavaScript string literal in double quotes, safe inside a
// <script> element: backslash, quotes, control characters, U+2028 and U+2029
// escaped, "<" written as \u003c. Bytes that are not UTF-8 become U+FFFD.
std::string ScriptLiteral(const std::string& text);
// A number as the script writes it: the shortest form that reads back as
// the value rounded to a thousandth, "." as decimal separator.
std::string ScriptNumber(double value);
// A font family as a quoted CSS string ("Corvant Glyphs").
std::string CssFamily(const std::string& family);

} // namespace qv
