// The boxes of texts that the layout measures: lines of text in a font,
// and the box of a text turned by an angle.
#pragma once

#include "layout/columnlayoutcontext.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// What a text is measured with.
struct TQVTextMeasure {
    const std::string* FontName = nullptr; // nil or empty: the text font list's entry
    size_t FontEntry = 0;
    double Size = 0; // points; 0: 8 points
    int Style = 0;   // bits 0-3 bold, italic, underline, strike-out
    const std::vector<std::string>* Lines = nullptr;
    int Angle = 0; // degrees; a turned text is measured on the canvas
    // Term texts: an empty text is as wide as "T", and 24 is added to the height.
    bool TermRules = false;
    std::string FirstLinePrefix; // the verse number before the first line
};

struct TQVTextSize {
    int Width = 0;
    int Height = 0;
};

// Width and height (eighths) of the lines: at least 64 wide. Measured with
// string measuring (ctx.Graphics) unless it is nil or the text is turned.
TQVTextSize MeasureTextLines(ColumnLayoutContext& ctx, const TQVTextMeasure& text);

// The box (left, top, width, bottom) turned by ctx.TextAngle around its
// top-left corner: the bounding box of its corners, the width kept as a width.
TQVCalcRect RotatedBox(const ColumnLayoutContext& ctx, const TQVCalcRect& box);

// The margin around the box of a graphic object (eighths).
constexpr int32_t FigureMargin = 24;

// The box of a figure at (x, y) of a width and height, with the margin.
inline TQVCalcRect FigureBox(int32_t x, int32_t y, int32_t width, int32_t height) {
    return {x - FigureMargin, y - FigureMargin, x + width + FigureMargin, y + height + FigureMargin};
}

// Widens a box to hold a point with the margin around it.
inline void IncludeInBox(TQVCalcRect& r, int32_t x, int32_t y) {
    r.Left = std::min(r.Left, x - FigureMargin);
    r.Top = std::min(r.Top, y - FigureMargin);
    r.Right = std::max(r.Right, x + FigureMargin);
    r.Bottom = std::max(r.Bottom, y + FigureMargin);
}

class TQVText;

// The box of a free text at (x, y): left, top, width and bottom. A text
// with a kept size (both not 0) takes it; otherwise it is measured (with
// its own font, an empty text 128 high) and, when turned, turned by its
// angle: then Turned is set and TopOffset is the distance from y to the
// turned box's top.
struct TQVFreeTextBox {
    TQVCalcRect Box;
    int Width = 0;
    int Height = 0;
    bool Measured = false;
    bool Turned = false;
    int TopOffset = 0;
};
TQVFreeTextBox FreeTextBox(ColumnLayoutContext& ctx, const TQVText& text, int x, int y);

// Places a free text's box (left, top, width, bottom) by its alignment
// nibble: 1, 2 and 3 stand at the left margin, the middle and the right
// margin of the page at the system's top (the item's anchor is set); any
// other keeps the box where it is, its width turned into its right edge,
// and returns false (the caller sets the anchor).
bool AlignFreeText(TQVCalcItem& item, TQVCalcRect& box, int32_t width, int alignment);

} // namespace qv
