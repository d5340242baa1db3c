/*
 * Caches font measurements by name, size and style, and turns to the drawing canvas only for what
 * is missing. The setters merely change FFont and drop FCurrent; the next measurement finds or
 * creates the font's entry through Current. On a miss, Canvas hands FFont to the real canvas just
 * before measuring. Switching between fonts already measured therefore costs a map lookup and no
 * canvas work.
 */
#include "layout/measurecanvas.h"

#include "platform/base/units.h"
#include "platform/graphics/canvas.h"

#include <cmath>
#include <functional>
#include <limits>

namespace qv {

struct TQVMeasureCanvas::TFontWidths {
    double Glyphs[256];
    bool HasMetrics = false;
    TQVTextMetrics Metrics;
    std::unordered_map<std::string, double> Texts;
    std::unordered_map<uint8_t, TQVRectF> Inks;

    // NaN marks a glyph not measured yet, because 0 is a width a glyph can really have. It has to
    // be tested with isnan, as NaN equals nothing, itself included.
    TFontWidths() {
        for (double& w : Glyphs) w = std::numeric_limits<double>::quiet_NaN();
    }
};

// Only the fields that the key's equality compares go in, so equal keys hash alike. The size
// counts exactly: 96 and 96.5 are separate fonts.
size_t TQVMeasureCanvas::TFontKeyHash::operator()(const TFontKey& key) const {
    const size_t a = std::hash<std::string>()(key.Name);
    const size_t b = std::hash<double>()(key.Size);
    return a ^ (b * 31 + 0x9E3779B97F4A7C15ull) ^ (static_cast<size_t>(key.Style) << 7);
}

TQVMeasureCanvas::TQVMeasureCanvas() {
    FFont.Name.clear();
    FFont.Size = 144;
}

// Defined here because the header only declares TFontWidths and TQVCanvas, and unique_ptr needs
// the complete types to delete them.
TQVMeasureCanvas::~TQVMeasureCanvas() = default;

void TQVMeasureCanvas::SetFont(const TQVFont& font) {
    SetFontName(font.Name);
    SetFontSize(font.Size);
    SetFontStyle(font.StyleBits());
}

void TQVMeasureCanvas::SetFontName(const std::string& name) {
    if (name == FFont.Name) return;
    FFont.Name = name;
    // Without this the new font's widths would be stored in, and answered from, the old font's
    // entry.
    FCurrent = nullptr;
}

void TQVMeasureCanvas::SetFontSize(double points) {
    if (points == FFont.Size) return;
    FFont.Size = points;
    FCurrent = nullptr;
}

void TQVMeasureCanvas::SetFontStyle(int bits) {
    // Masking comes before the comparison, so bits beyond the four styles do not count as a font
    // change.
    bits &= 15;
    if (bits == FFont.StyleBits()) return;
    FFont.SetStyleBits(bits);
    FCurrent = nullptr;
}

TQVCanvas& TQVMeasureCanvas::Canvas() {
    if (!FCanvas) FCanvas = std::make_unique<TQVCanvas>(96);
    // The font may have changed several times since the last miss, so it is brought up to date
    // only here.
    if (!(FCanvas->Font() == FFont)) FCanvas->SetFont(FFont);
    return *FCanvas;
}

TQVMeasureCanvas::TFontWidths& TQVMeasureCanvas::Current() {
    if (FCurrent) return *FCurrent;
    TFontKey key{FFont.Name, FFont.Size, FFont.StyleBits()};
    auto& slot = FFonts[key];
    if (!slot) slot = std::make_unique<TFontWidths>();
    // The entry sits behind a unique_ptr and stays where it is while the map grows, so the pointer
    // holds until ClearCache.
    FCurrent = slot.get();
    return *FCurrent;
}

double TQVMeasureCanvas::GlyphWidthF(uint8_t code) {
    TFontWidths& widths = Current();
    double& w = widths.Glyphs[code];
    if (std::isnan(w)) {
        ++FCanvasCalls;
        w = Canvas().GlyphWidthF(code);
    }
    return w;
}

TQVRectF TQVMeasureCanvas::GlyphInk(uint8_t code) {
    TFontWidths& widths = Current();
    auto it = widths.Inks.find(code);
    if (it != widths.Inks.end()) return it->second;
    ++FCanvasCalls;
    return widths.Inks.emplace(code, Canvas().GlyphInkF(code)).first->second;
}

// Rounding happens after the cache, so the rounded and the exact width share one measurement.
int TQVMeasureCanvas::GlyphWidth(uint8_t code) { return static_cast<int>(Round(GlyphWidthF(code))); }

double TQVMeasureCanvas::TextWidthF(const std::string& text) {
    if (text.empty()) return 0;
    TFontWidths& widths = Current();
    auto it = widths.Texts.find(text);
    if (it != widths.Texts.end()) return it->second;
    ++FCanvasCalls;
    const double w = Canvas().TextWidthF(text);
    widths.Texts.emplace(text, w);
    return w;
}

int TQVMeasureCanvas::TextWidth(const std::string& text) { return static_cast<int>(Round(TextWidthF(text))); }

// The reference points into the cache. A later font change leaves it intact, but ClearCache ends
// its life.
const TQVTextMetrics& TQVMeasureCanvas::TextMetrics() {
    TFontWidths& widths = Current();
    if (!widths.HasMetrics) {
        ++FCanvasCalls;
        widths.Metrics = Canvas().TextMetrics();
        widths.HasMetrics = true;
    }
    return widths.Metrics;
}

int TQVMeasureCanvas::TextHeight() { return static_cast<int>(Round(TextMetrics().Height)); }

// As the canvas's string measuring: the advance with 1/6 em of padding on
// either side, the cell height high.
TQVRectF TQVMeasureCanvas::MeasureString(const std::string& text) {
    // An em of 192 pixels gives a padding of 32, so the box is 64 wider than the text's advance.
    // Empty text gets no padding and a width of 0, but keeps the font's height.
    const double pad = FFont.EmPixels(96) / 6;
    const double width = text.empty() ? 0 : TextWidthF(text) + 2 * pad;
    return {0, 0, width, TextMetrics().Height};
}

void TQVMeasureCanvas::ClearCache() {
    FFonts.clear();
    // FCurrent points into the map just emptied and would dangle. The count of canvas calls
    // carries on.
    FCurrent = nullptr;
}

} // namespace qv
