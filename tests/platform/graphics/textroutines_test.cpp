#include <gtest/gtest.h>

#include "platform/graphics/canvas.h"
#include "platform/graphics/textroutines.h"

using namespace qv;

namespace {

// Courier New (Liberation Mono): every character 1229 of 2048 units; at
// 20 points (26 2/3 pixels to the em) 16 pixels each, ".." 32.
TQVCanvas& MonoCanvas()
{
    static TQVCanvas canvas;
    TQVFont font;
    font.Name = "Courier New";
    font.Size = 20;
    canvas.SetFont(font);
    return canvas;
}

} // namespace

TEST(TextRoutines, FitTextToWidthCutsAndAddsTwoDots)
{
    const TQVCanvas& c = MonoCanvas();
    ASSERT_EQ(c.TextWidth("abcdef"), 96);
    EXPECT_EQ(FitTextToWidth(c, "abcdef", 96), "abcdef");
    EXPECT_EQ(FitTextToWidth(c, "abcdef", 95), "abc..");  // 32 + 4 x 16 = 96 > 95
    EXPECT_EQ(FitTextToWidth(c, "abcdef", 20), "..");
}

TEST(TextRoutines, WrapTextToWidthBreaksAfterBreakCharacters)
{
    const TQVCanvas& c = MonoCanvas();
    std::vector<std::string> lines = {"old"};
    // Five characters (80 pixels) per line.
    WrapTextToWidth(c, "ab cd,efghij k", 80, lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"ab cd,", "efghij", "k"}));
    WrapTextToWidth(c, "abcdefghij", 80, lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"abcdefghij"}));
    WrapTextToWidth(c, "", 80, lines);
    EXPECT_TRUE(lines.empty());
}

TEST(TextRoutines, FontHeightAndRotatedFont)
{
    // Arial at 8 points: (1854 + 434) / 2048 x 10 2/3 pixels = 11.9.
    EXPECT_EQ(GetFontTextHeight("Arial", 8), 12);

    TQVFont font;
    font.Name = "Arial";
    font.Size = 9; // 12 pixels at 96 ppi
    font.Italic = true;
    const TQVFont rotated = CreateRotatedFont(font, 90, 5);
    EXPECT_EQ(rotated.Height(), -12);
    EXPECT_EQ(rotated.Escapement, 900);
    EXPECT_EQ(rotated.Width, 5);
    EXPECT_TRUE(rotated.Italic);

    // A rotated text runs upwards from its point.
    TQVBitmapCanvas canvas(100, 100);
    TQVFont big = CreateRotatedFont(font, 90, 0);
    big.SetHeight(-20);
    canvas.SetFont(big);
    canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
    canvas.TextOut(50, 90, "WWWW");
    int top = 100, right = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (canvas.Pixel(x, y) != clWhite) {
                top = std::min(top, y);
                right = std::max(right, x);
            }
    EXPECT_LT(top, 50);
    EXPECT_LE(right, 72); // the cell lies to the right of the point, at most its height
}
