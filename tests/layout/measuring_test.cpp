// Measuring: the width cache of the measuring canvas, the choice of the
// music font for a glyph, and the widths of key and time signatures,
// checked against a plain 96 ppi canvas.
#include "layout/columnhelpers.h"
#include "layout/measurecanvas.h"
#include "layouttree.h"
#include "platform/graphics/canvas.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;
using qvtest::LayoutTree;

int CanvasGlyph(const std::string& font, double size, uint8_t code) {
    TQVCanvas canvas(96);
    TQVFont f;
    f.Name = font;
    f.Size = size;
    canvas.SetFont(f);
    return canvas.GlyphWidth(code);
}

int CanvasText(const std::string& font, double size, const std::string& text) {
    TQVCanvas canvas(96);
    TQVFont f;
    f.Name = font;
    f.Size = size;
    canvas.SetFont(f);
    return canvas.TextWidth(text);
}

TEST(MeasureCanvas, MeasuresEachGlyphAndTextOncePerFont) {
    TQVMeasureCanvas canvas;
    canvas.SetFontName("Corvant Glyphs");
    canvas.SetFontSize(144);
    const int b = canvas.GlyphWidth('B');
    EXPECT_EQ(b, CanvasGlyph("Corvant Glyphs", 144, 'B'));
    EXPECT_GT(b, 0);
    const int calls = canvas.CanvasCalls();
    for (int i = 0; i < 100; ++i) EXPECT_EQ(canvas.GlyphWidth('B'), b);
    EXPECT_EQ(canvas.CanvasCalls(), calls);

    // Another size is another font; coming back finds the first one cached.
    canvas.SetFontSize(112);
    const int small = canvas.GlyphWidth('B');
    EXPECT_EQ(small, CanvasGlyph("Corvant Glyphs", 112, 'B'));
    EXPECT_LT(small, b);
    canvas.SetFontSize(144);
    EXPECT_EQ(canvas.GlyphWidth('B'), b);
    EXPECT_EQ(canvas.CanvasCalls(), calls + 1);

    canvas.SetFontName("Times New Roman");
    canvas.SetFontSize(96);
    const int text = canvas.TextWidth("12");
    EXPECT_EQ(text, CanvasText("Times New Roman", 96, "12"));
    canvas.SetFontStyle(1);
    EXPECT_GT(canvas.TextWidth("12"), 0);
    canvas.SetFontStyle(0);
    const int before = canvas.CanvasCalls();
    EXPECT_EQ(canvas.TextWidth("12"), text);
    EXPECT_EQ(canvas.TextWidth(""), 0);
    EXPECT_EQ(canvas.CanvasCalls(), before);
}

TEST(SelectMusicFont, ExtraFontsReplaceTheirGlyphsElseTheMusicFontOfTheIndex) {
    LayoutTree tree;
    TQVMeasureCanvas& canvas = *tree.ctx.Canvas;
    auto select = [&](int index, uint8_t glyph) {
        canvas.SetFontName("");
        canvas.SetFontSize(144);
        tree.ctx.Glyph = glyph;
        tree.ctx.UserFontEntry = nullptr;
        SelectMusicFont(tree.ctx, index);
    };
    select(1, 'B');
    EXPECT_EQ(canvas.Font().Name, "Corvant Glyphs Jazz");
    for (int index : {0, 2, 12, -1}) {
        select(index, 'B');
        EXPECT_EQ(canvas.Font().Name, "Corvant Glyphs") << index;
        EXPECT_EQ(tree.ctx.UserFontEntry, nullptr);
    }

    TQVExtraMusicFont extra{"Extra Glyphs", 80, {}};
    extra.GlyphMap.resize(70);
    extra.GlyphMap['B'] = 0x0141; // low byte taken
    tree.score.FExtraMusicFonts = {extra};
    select(12, 'B');
    EXPECT_EQ(canvas.Font().Name, "Extra Glyphs");
    EXPECT_EQ(canvas.Font().Size, 115); // 144 x 80 / 100, integer division
    EXPECT_EQ(tree.ctx.Glyph, 0x41);
    EXPECT_EQ(tree.ctx.UserFontEntry, &tree.score.FExtraMusicFonts[0]);
    // A glyph the extra font does not replace, or past its map: the music fonts.
    for (uint8_t glyph : {uint8_t('A'), uint8_t(200)}) {
        select(12, glyph);
        EXPECT_EQ(canvas.Font().Name, "Corvant Glyphs") << int(glyph);
        EXPECT_EQ(canvas.Font().Size, 144);
        EXPECT_EQ(tree.ctx.Glyph, glyph);
    }
    select(13, 'B'); // past the extra list
    EXPECT_EQ(canvas.Font().Name, "Corvant Glyphs");
}

TEST(KeySignatureWidth, AccidentalsAndCancellingNaturals) {
    LayoutTree tree;
    tree.ctx.Canvas->SetFontSize(144);
    auto w = [](uint8_t glyph) { return CanvasGlyph("Corvant Glyphs", 144, glyph) + 8; };
    // Cancelling naturals stand two units further apart, with two units
    // after the last.
    auto naturals = [&](int n) { return n * (w('D') + 16) + 16; };
    const std::vector<uint16_t> custom = {0x0001, 0x0100, 0x0203, 0x0366, 0x0400, 0x0500, 0x0600};
    struct Case {
        int key;
        bool cancel;
        int width;
    };
    const Case cases[] = {
        {0, false, 0},
        {3, false, 3 * w('B')},
        {9, false, 7 * w('B')},
        {13, false, 3 * w(64)},
        {19, false, 7 * w(64)},
        {3, true, naturals(3)},
        {12, true, naturals(2)},
        {20, false, w(64) + w('B') + w(230)},
        {20, true, 3 * 48},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeySignatureWidth(tree.ctx, 0, c.key, custom, c.cancel), c.width) << c.key << " " << c.cancel;
    // An entry of a kind without a glyph takes no room (not the room of the
    // glyph measured before it).
    const std::vector<uint16_t> unknown = {0x0003, 0x0107, 0x02C8};
    EXPECT_EQ(KeySignatureWidth(tree.ctx, 0, 20, unknown, false), w('B'));
    // The canvas keeps its font through the measuring.
    EXPECT_EQ(tree.ctx.Canvas->Font().Size, 144);
}

// The naturals of a key change cancel only the signs the next key drops.
TEST(KeySignatureWidth, NaturalsOfTheSignsTheNextKeyDrops) {
    LayoutTree tree;
    tree.ctx.Canvas->SetFontSize(144);
    // Two units more between naturals than between other signs, and two
    // after the last.
    const int natural = CanvasGlyph("Corvant Glyphs", 144, 'D') + 8 + 16;
    // Free keys: B flat and E flat; F sharp and a natural entry on G.
    const std::vector<uint16_t> flatsBE = {0x0601, 0x0201};
    const std::vector<uint16_t> sharpF = {0x0303, 0x0405};
    struct Case {
        const char* name;
        int key;
        std::vector<uint16_t> custom;
        int next;
        std::vector<uint16_t> nextCustom;
        int naturals;
    };
    const Case cases[] = {
        {"two flats to six", 12, {}, 16, {}, 0},
        {"six flats to two", 16, {}, 12, {}, 4},
        {"three sharps to one", 3, {}, 1, {}, 2},
        {"three sharps to three flats", 3, {}, 13, {}, 3},
        {"two flats to three sharps", 12, {}, 3, {}, 2},
        {"two flats to C", 12, {}, 0, {}, 2},
        {"two flats to a free key of B and E flat", 12, {}, 20, flatsBE, 0},
        {"a free key of B and E flat to one flat", 20, flatsBE, 11, {}, 1},
        {"a free key of F sharp and G natural to G major", 20, sharpF, 1, {}, 0},
        {"a free key of F sharp and G natural to C", 20, sharpF, 0, {}, 1},
    };
    for (const Case& c : cases) {
        const int each = c.key == 20 ? 48 : natural;
        const int after = c.key == 20 || c.naturals == 0 ? 0 : 16;
        EXPECT_EQ(KeySignatureWidth(tree.ctx, 0, c.key, c.custom, true, c.next, c.nextCustom),
                  c.naturals * each + after)
            << c.name;
    }
}

TEST(TimeSignatureWidth, DigitsSignsAndCompositeParts) {
    LayoutTree tree;
    tree.score.Settings().SetU8(ScoreRec::StyleFlags, 0); // digits at 12 points
    TQVMark* mark = tree.Mark(4, tree.piece->GetColumn(0), 0);
    const std::string roman = "Times New Roman"; // text font 2, size 14; 12 x 8 unless the style asks
    auto text = [&](const std::string& s) { return CanvasText(roman, 96, s); };

    EXPECT_EQ(TimeSignatureWidth(tree.ctx, 0x0404, 0, mark), text("4"));
    EXPECT_EQ(TimeSignatureWidth(tree.ctx, 0x0C08, 0, mark), std::max(text("12"), text("8")));
    EXPECT_EQ(TimeSignatureWidth(tree.ctx, 0x0404, 1, mark), CanvasGlyph("Corvant Glyphs", 144, '\''));
    EXPECT_EQ(TimeSignatureWidth(tree.ctx, 0x0204, 2, mark), CanvasGlyph("Corvant Glyphs", 144, '('));
    EXPECT_EQ(TimeSignatureWidth(tree.ctx, 0x0304, 1, mark), text("3")); // not 4/4: digits

    mark->Data().SetU8(MarkRec::TimeFlags, 0x01); // side by side
    EXPECT_EQ(TimeSignatureWidth(tree.ctx, 0x0304, 0, mark), text("3") + text("4"));
    mark->Data().SetU8(MarkRec::TimeFlags, 0x20); // the beat note as the music font's "0"
    EXPECT_EQ(TimeSignatureWidth(tree.ctx, 0x0908, 0, mark),
              std::max(text("9"), CanvasGlyph("Corvant Glyphs", 144, '0')));
    mark->Data().SetU8(MarkRec::TimeFlags, 0);

    // At 150 % the digits are measured larger.
    tree.ctx.Scale = 150;
    EXPECT_EQ(TimeSignatureWidth(tree.ctx, 0x0404, 0, mark), CanvasText(roman, 144, "4"));
    tree.ctx.Scale = 100;

    // The style's font size (offset 68 bit 4): the mark's own, else font 2's.
    tree.score.Settings().SetU8(ScoreRec::StyleFlags, 0x10);
    EXPECT_EQ(TimeSignatureWidth(tree.ctx, 0x0404, 0, mark), CanvasText(roman, 112, "4"));
    mark->Data().SetI16(MarkRec::SymbolFontSize, 20);
    EXPECT_EQ(TimeSignatureWidth(tree.ctx, 0x0404, 0, mark), CanvasText(roman, 160, "4"));
    tree.score.Settings().SetU8(ScoreRec::StyleFlags, 0);
    mark->Data().SetI16(MarkRec::SymbolFontSize, 0);

    // Composite 3/8 + 2/8 after the main value: 32 after the first part and
    // the brackets; with flag bit 5 the main value gives way to "+" joins.
    mark->ExtraBlock() = {0x0308, 0x0208, 0x0001, 0, 0, 0, 0};
    const int parts = std::max(text("3"), text("8")) + 32 + std::max(text("2"), text("8"));
    EXPECT_EQ(TimeSignatureWidth(tree.ctx, 0x0508, 0, mark),
              std::max(text("5"), text("8")) + parts + text("()"));
    mark->Data().SetU8(MarkRec::ViewFlags, 0x20);
    EXPECT_EQ(TimeSignatureWidth(tree.ctx, 0x0508, 0x20, mark),
              std::max(text("3"), text("8")) + text("+") + std::max(text("2"), text("8")));
    // The first entry below 256: no composite parts.
    mark->ExtraBlock()[0] = 0x0001;
    EXPECT_EQ(TimeSignatureWidth(tree.ctx, 0x0508, 0x20, mark), std::max(text("5"), text("8")));
}

} // namespace
