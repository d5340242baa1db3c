// The insertion ghost's frame: glyphs and texts written into the ghost,
// the note-position feedback, the ghost image and the attachment connector.
#include <gtest/gtest.h>

#include "tests/scorewindow/window/windowfixture.h"

#include "scorewindow/ghost.h"

#include <string>
#include <vector>

using namespace qv;
using namespace qvtest;

namespace {

// The calls of a recording canvas that start with a prefix.
std::vector<std::string> CallsStarting(const TQVRecordingCanvas& canvas, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& call : canvas.Calls())
        if (call.rfind(prefix, 0) == 0) out.push_back(call);
    return out;
}

// --- glyphs and texts -------------------------------------------------------------

TEST(GhostGlyph, FaceSizeAndCodeByFontIndex) {
    WindowFixture f;
    const auto& names = f.score.MusicFontNames();
    ASSERT_FALSE(names.empty());
    // A user symbol font that maps code 65 to 97 at 120 %.
    TQVExtraMusicFont extra;
    extra.Name = "User Symbols";
    extra.SizePercent = 120;
    extra.GlyphMap.assign(256, 0);
    extra.GlyphMap[65] = 97;
    f.score.FExtraMusicFonts.push_back(extra);

    TQVGhostFrame ghost;
    ghost.Zoom = 200;
    ghost.SystemScale = 100;
    ghost.StaffSize = 75;
    const int last = static_cast<int>(names.size()) - 1;
    struct TCase {
        int FontIndex;
        uint8_t Code;
        double F;
        std::string Face;
        double Size;
        uint8_t Written;
    } cases[] = {
        // Zoom 200 x 18 x 100 x 75 / 1000000 = 27 points.
        {0, 65, 18, names[0], 27, 65},
        {last, 66, 18, names[last], 27, 66},
        // Past the end of the list: the first name.
        {static_cast<int>(names.size()) + 5, 66, 10, names[0], 15, 66},
        // The user symbol font maps the code: its face, its size percent, its code.
        {12, 65, 18, "User Symbols", 32, 97},
        // A code it does not map falls back to the music fonts.
        {12, 66, 18, names[0], 27, 66},
        // An entry that is not there.
        {13, 65, 18, names[0], 27, 65},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.FontIndex);
        const TQVGhostGlyph glyph = f.window->GhostGlyph(ghost, c.FontIndex, c.Code, c.F);
        EXPECT_EQ(glyph.Font.Name, c.Face);
        EXPECT_EQ(glyph.Font.Size, c.Size);
        EXPECT_EQ(glyph.Code, c.Written);
        EXPECT_EQ(glyph.OffsetY, 0);
        EXPECT_EQ(glyph.FlagCount, 0);
    }
    // Without a staff the staff size does not count.
    ghost.StaffSize = 0;
    EXPECT_EQ(f.window->GhostGlyph(ghost, 0, 65, 18).Font.Size, 36);
}

TEST(GhostGlyph, WritesAtTheBaselineAndTextsAtTheirCorner) {
    WindowFixture f;
    TQVRecordingCanvas canvas;
    TQVGhostFrame ghost;
    ghost.Canvas = &canvas;
    ghost.Color = 0x00FFFF;
    canvas.SetBrush(0x00FFFF, TQVBrushStyle::Solid);

    TQVGhostGlyph glyph = f.window->GhostGlyph(ghost, 0, 70, 18);
    glyph.OffsetY = 3;
    f.window->WriteGhostGlyph(ghost, glyph, 40, 50);
    auto glyphs = CallsStarting(canvas, "DrawGlyph(");
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(glyphs[0].rfind("DrawGlyph(40,53,70) font(" + glyph.Font.Name + ",18pt", 0), 0u) << glyphs[0];
    EXPECT_NE(glyphs[0].find("00FFFF"), std::string::npos) << glyphs[0];

    TQVFont font;
    font.Name = "Arial";
    font.Size = 9;
    font.Color = clBlack;
    f.window->WriteGhostText(ghost, font, "mf", 10, 20);
    auto texts = CallsStarting(canvas, "TextOut(");
    ASSERT_EQ(texts.size(), 1u);
    // The corner at (10, 20), in the ghost's colour, the cell not filled.
    EXPECT_EQ(texts[0].rfind("TextOut(10,20,\"mf\") font(Arial,9pt", 0), 0u) << texts[0];
    EXPECT_NE(texts[0].find("00FFFF"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[0].find("brush("), std::string::npos) << texts[0];
    // The ghost's brush is back for its shapes.
    EXPECT_EQ(canvas.Brush().Style, TQVBrushStyle::Solid);
}

} // namespace
