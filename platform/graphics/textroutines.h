// Text helpers that measure with a canvas: fitting and wrapping a text to a
// width, the height of a font, and the rotated form of a font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/graphicstypes.h"

namespace qv {

class TQVCanvas;

// The text when it fits maxWidth on the canvas; otherwise its longest head
// that fits together with "..", followed by "..".
std::string FitTextToWidth(const TQVCanvas& canvas, const std::string& text, int maxWidth);

// Draws a text with its baseline at y and its left at x, in the canvas's
// font face and size, bold when the canvas font is bold but never italic,
// underlined, struck out or turned, with the given quality (3 without
// antialiasing, 4 and above antialiased, others the default), on a
// transparent background. A music font draws its byte codes. The canvas's
// font comes back afterwards, also when drawing raises.
void TextOutBaseline(TQVCanvas& canvas, int x, int y, const std::string& text, uint8_t quality);

// Cuts the text into lines no wider than maxWidth where it can, breaking
// after a space, ")", "," or ";" (the break character stays on its line;
// lines are trimmed). A piece without a break character stays whole.
void WrapTextToWidth(const TQVCanvas& canvas, const std::string& text, int maxWidth,
                     std::vector<std::string>& lines);

// The height in pixels of "A" in a font and point size on a 96 ppi canvas.
int GetFontTextHeight(const std::string& fontName, double size);

// The font with its em height fixed in pixels (-(size x its pixels per inch
// / 72), rounded), the given character width, and turned by angle degrees.
TQVFont CreateRotatedFont(const TQVFont& font, int angle, int charWidth);

} // namespace qv
