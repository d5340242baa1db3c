// The layout's measuring canvas: the drawing layer's 96 ppi measuring canvas
// behind a cache of widths. Every font (name, size, style) is measured once
// per glyph and once per text; later asks are answered from the cache, so a
// layout makes no canvas call for a glyph or text it has measured before.
//
// Fonts are given as on a canvas: the music fonts at 144 points (112 for
// small symbols) and text fonts at eight times their size, so that widths in
// pixels are widths in eighths of a layout unit.
#pragma once

#include "platform/graphics/graphicstypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace qv {

class TQVCanvas;

class TQVMeasureCanvas {
public:
    TQVMeasureCanvas();
    ~TQVMeasureCanvas();
    TQVMeasureCanvas(const TQVMeasureCanvas&) = delete;
    TQVMeasureCanvas& operator=(const TQVMeasureCanvas&) = delete;

    // The font measured with; name, size (points at 96 ppi) and style count.
    const TQVFont& Font() const { return FFont; }
    void SetFont(const TQVFont& font);
    void SetFontName(const std::string& name);
    void SetFontSize(double points);
    // 1 bold, 2 italic, 4 underline, 8 strike-out.
    void SetFontStyle(int bits);

    // Widths in pixels: rounded, as the platform's text extents, and exact.
    int GlyphWidth(uint8_t code);
    double GlyphWidthF(uint8_t code);
    // The ink of a glyph round its baseline origin, in pixels (y downwards).
    TQVRectF GlyphInk(uint8_t code);
    int TextWidth(const std::string& text);
    double TextWidthF(const std::string& text);
    // The cell height of the font.
    int TextHeight();
    const TQVTextMetrics& TextMetrics();
    // The box of a text as string measuring gives it (the padded width).
    TQVRectF MeasureString(const std::string& text);

    // How many measurements reached the canvas (the cache's misses).
    int CanvasCalls() const { return FCanvasCalls; }
    // Forgets every measured width (fonts registered anew measure again).
    void ClearCache();

private:
    struct TFontKey {
        std::string Name;
        double Size = 0;
        int Style = 0;
        bool operator==(const TFontKey&) const = default;
    };
    struct TFontKeyHash {
        size_t operator()(const TFontKey& key) const;
    };
    struct TFontWidths;

    TFontWidths& Current();
    TQVCanvas& Canvas();

    TQVFont FFont;
    TFontWidths* FCurrent = nullptr; // nil after a font change
    std::unordered_map<TFontKey, std::unique_ptr<TFontWidths>, TFontKeyHash> FFonts;
    std::unique_ptr<TQVCanvas> FCanvas;
    int FCanvasCalls = 0;
};

} // namespace qv
