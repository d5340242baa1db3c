// Value types of the drawing layer: colours as stored in records, points,
// rectangles, and the pen, brush and font descriptions a canvas draws with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// A colour as records store it: 0x00BBGGRR (red in the low byte); 0 is black.
using TQVColor = uint32_t;

constexpr TQVColor clBlack = 0x000000;
constexpr TQVColor clWhite = 0xFFFFFF;
constexpr TQVColor clRed = 0x0000FF;
constexpr TQVColor clLime = 0x00FF00;
constexpr TQVColor clBlue = 0xFF0000;
constexpr TQVColor clGray = 0x808080;
constexpr TQVColor clSilver = 0xC0C0C0;

constexpr TQVColor RGBColor(int r, int g, int b)
{
    return static_cast<TQVColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int RedOf(TQVColor c) { return c & 0xFF; }
constexpr int GreenOf(TQVColor c) { return (c >> 8) & 0xFF; }
constexpr int BlueOf(TQVColor c) { return (c >> 16) & 0xFF; }

struct TQVPointF {
    double X = 0;
    double Y = 0;
    bool operator==(const TQVPointF&) const = default;
};

struct TQVRectF {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
    double Width() const { return Right - Left; }
    double Height() const { return Bottom - Top; }
    bool operator==(const TQVRectF&) const = default;
};

// Pen styles with the numbers stored in records.
enum class TQVPenStyle : uint8_t {
    Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Clear = 5, InsideFrame = 6
};

// Brush styles with the numbers stored in records; the hatches are drawn in
// the brush colour on opaque white.
enum class TQVBrushStyle : uint8_t {
    Solid = 0, Clear = 1, Horizontal = 2, Vertical = 3, FDiagonal = 4, BDiagonal = 5,
    Cross = 6, DiagCross = 7
};

// The ends of a stroke: cut square at the end point, or rounded (as a
// platform pen wider than one pixel draws them).
enum class TQVLineCap : uint8_t { Flat, Round };

struct TQVPen {
    TQVColor Color = clBlack;
    double Width = 1;          // device pixels; 0 draws a one-pixel line
    TQVPenStyle Style = TQVPenStyle::Solid;
    TQVLineCap Cap = TQVLineCap::Flat;
    bool operator==(const TQVPen&) const = default;
};

struct TQVBrush {
    TQVColor Color = clWhite;
    TQVBrushStyle Style = TQVBrushStyle::Solid;
    bool operator==(const TQVBrush&) const = default;
};

enum class TQVFontQuality : uint8_t { Default, NonAntialiased, Antialiased };

// A font as the drawing code describes it. The size is in points at
// PixelsPerInch (0: the resolution of the canvas it is drawn on); a cell
// height, where set, overrides it.
class TQVFont {
public:
    std::string Name = "Times New Roman";
    double Size = 8;           // points; fractional sizes are kept
    int PixelsPerInch = 0;
    int CellHeight = 0;        // > 0: the cell height in pixels rules
    int Width = 0;             // average character width in pixels; 0 = natural
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    int Escapement = 0;        // rotation, tenths of a degree counter-clockwise
    TQVFontQuality Quality = TQVFontQuality::Default;
    TQVColor Color = clBlack;

    // Height as the platform's font height: -(em pixels, rounded) unless a
    // cell height is set, on a canvas of the given resolution.
    int Height(int canvasPixelsPerInch = 96) const;
    // Negative: em height in pixels; positive: cell height; 0 leaves the size.
    void SetHeight(int height, int canvasPixelsPerInch = 96);
    // The em height in pixels, for a font without a cell height.
    double EmPixels(int canvasPixelsPerInch = 96) const
    {
        return Size * (PixelsPerInch > 0 ? PixelsPerInch : canvasPixelsPerInch) / 72.0;
    }
    void SetStyleBits(int bits);   // 1 bold, 2 italic, 4 underline, 8 strike-out
    int StyleBits() const;
    bool operator==(const TQVFont&) const = default;
};

struct TQVTextMetrics {
    double Ascent = 0;
    double Descent = 0;
    double Height = 0;          // ascent + descent
    double InternalLeading = 0; // cell height less the em height
    double AveCharWidth = 0;
    double MaxCharWidth = 0;
};

} // namespace qv
