/*
 * Fits, wraps and draws text by asking a canvas for widths. Fitting and wrapping cut the text into
 * UTF-8 characters and add up their single widths, so a cut never splits a well-formed character.
 * Drawing swaps the canvas's font for the length of the call, while the two font helpers need no
 * canvas from the caller.
 */
#include "platform/graphics/textroutines.h"

#include "platform/base/units.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/fonts.h"

namespace qv {

namespace {

// The text cut into its characters (UTF-8 sequences).
std::vector<std::string> Characters(const std::string& text)
{
    std::vector<std::string> result;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: 0xC3 starts two bytes, 0xE2 three. A stray continuation
        // byte (0x80 to 0xBF) counts as one, so the loop moves on.
        size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        n = std::min(n, text.size() - i);
        result.push_back(text.substr(i, n));
        i += n;
    }
    return result;
}

std::string Join(const std::vector<std::string>& chars, size_t from, size_t to)
{
    std::string s;
    for (size_t i = from; i < to && i < chars.size(); ++i)
        s += chars[i];
    return s;
}

std::string TrimText(const std::string& s)
{
    size_t a = 0, b = s.size();
    // Compared unsigned: as negative chars the bytes of UTF-8 sequences would count as blanks.
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ')
        ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ')
        --b;
    return s.substr(a, b - a);
}

bool IsBreak(const std::string& c) { return c == " " || c == ")" || c == "," || c == ";"; }

} // namespace

std::string FitTextToWidth(const TQVCanvas& canvas, const std::string& text, int maxWidth)
{
    if (canvas.TextWidth(text) <= maxWidth)
        return text;
    const auto chars = Characters(text);
    // Room for the dots is taken first. With dots 6 wide, characters 5 wide and maxWidth 20 the
    // sums run 11, 16, 21, so two characters stay; if not even one fits, only the dots come back.
    int width = canvas.TextWidth("..");
    for (size_t i = 0; i < chars.size(); ++i) {
        width += canvas.TextWidth(chars[i]);
        if (width > maxWidth)
            return Join(chars, 0, i) + "..";
    }
    return text;
}

void WrapTextToWidth(const TQVCanvas& canvas, const std::string& text, int maxWidth,
                     std::vector<std::string>& lines)
{
    lines.clear();
    const auto chars = Characters(text);
    size_t start = 0;
    int width = 0;
    size_t i = 0;
    while (i < chars.size()) {
        width += canvas.TextWidth(chars[i]);
        if (width <= maxWidth) {
            ++i;
            continue;
        }
        // Nearest break at or before this character, else the first after it.
        size_t found = chars.size();
        // Runs from i down to start; testing before the decrement keeps the unsigned j from
        // wrapping at 0. With characters 10 wide and maxWidth 40, "ab cd" overflows at d, breaks
        // at the space and gives "ab", then "cd".
        for (size_t j = i + 1; j-- > start;) {
            if (IsBreak(chars[j])) {
                found = j;
                break;
            }
        }
        if (found == chars.size()) {
            for (size_t j = i + 1; j < chars.size(); ++j) {
                if (IsBreak(chars[j])) {
                    found = j;
                    break;
                }
            }
        }
        if (found == chars.size()) {
            lines.push_back(Join(chars, start, chars.size()));
            return;
        }
        lines.push_back(TrimText(Join(chars, start, found + 1)));
        start = found + 1;
        // Characters already passed after the break are measured again for the new line.
        width = 0;
        i = found + 1;
    }
    const std::string rest = TrimText(Join(chars, start, chars.size()));
    // Blanks left after the last break make no line; an empty text gives none.
    if (!rest.empty())
        lines.push_back(rest);
}

int GetFontTextHeight(const std::string& fontName, double size)
{
    TQVCanvas canvas(96);
    TQVFont font;
    font.Name = fontName;
    font.Size = size;
    canvas.SetFont(font);
    return canvas.TextHeight("A");
}

TQVFont CreateRotatedFont(const TQVFont& font, int angle, int charWidth)
{
    TQVFont rotated = font;
    rotated.CellHeight = 0;
    rotated.SetHeight(-static_cast<int>(Round(font.EmPixels())));
    rotated.Width = charWidth;
    // Tenths of a degree: 45 becomes 450.
    rotated.Escapement = angle * 10;
    return rotated;
}

} // namespace qv

namespace qv {

void TextOutBaseline(TQVCanvas& canvas, int x, int y, const std::string& text, uint8_t quality)
{
    // A copy, because SetFont below replaces the canvas's font. It must be declared before
    // restore, whose destructor still refers to it.
    const TQVFont previous = canvas.Font();
    TQVFont font;
    font.Name = previous.Name;
    font.Size = previous.Size;
    font.PixelsPerInch = previous.PixelsPerInch;
    font.CellHeight = previous.CellHeight;
    font.Bold = previous.Bold;
    font.Color = previous.Color;
    font.Quality = quality == 3   ? TQVFontQuality::NonAntialiased
                   : quality >= 4 ? TQVFontQuality::Antialiased
                                  : TQVFontQuality::Default;
    struct TRestore {
        TQVCanvas& Canvas;
        const TQVFont& Font;
        ~TRestore() { Canvas.SetFont(Font); }
    } restore{canvas, previous};
    canvas.SetFont(font);
    if (IsMusicFontName(font.Name)) {
        // A double, so that fractional glyph widths add up without rounding at each step.
        double left = x;
        for (char c : text) {
            const auto code = static_cast<uint8_t>(c);
            canvas.DrawGlyph(left, y, code);
            left += canvas.GlyphWidthF(code);
        }
    } else {
        canvas.DrawText(x, y, text);
    }
}

} // namespace qv
