/*
 * Measures the music font's glyphs on first request and keeps the table in the score, so later
 * calls return it without a canvas.
 */
#include "model/score.h"

#include "platform/graphics/canvas.h"

namespace qv {

namespace {

// The glyph letters the layout reads the widths of.
constexpr const char* LargeLetters = "*45efKLMNOPQR@ABCDEF";
// A letter in neither list is never measured here.
constexpr const char* SmallLetters = "*45MNOPQR";

} // namespace

const TQVMusicFontMetrics& TQVScore::MusicFontMetrics() const {
    if (FMusicFontMetrics) return *FMusicFontMetrics;
    auto metrics = std::make_unique<TQVMusicFontMetrics>();
    TQVCanvas canvas(96);
    TQVFont font;
    font.Name = MusicFontName();
    font.Size = 144;
    canvas.SetFont(font);
    const TQVTextMetrics tm = canvas.TextMetrics();
    metrics->Ascent = tm.Ascent;
    metrics->Descent = tm.Descent;
    metrics->Height = tm.Height;
    for (const char* c = LargeLetters; *c; ++c)
        metrics->Width[static_cast<uint8_t>(*c)] = canvas.GlyphWidthF(static_cast<uint8_t>(*c));
    // The vertical metrics are read before this change of size, so they belong to size 144 only.
    font.Size = 112;
    canvas.SetFont(font);
    for (const char* c = SmallLetters; *c; ++c)
        metrics->SmallWidth[static_cast<uint8_t>(*c)] = canvas.GlyphWidthF(static_cast<uint8_t>(*c));
    // Stored only once complete: an exception while measuring leaves the cache empty, and the next
    // call starts again.
    FMusicFontMetrics = std::move(metrics);
    return *FMusicFontMetrics;
}

} // namespace qv
