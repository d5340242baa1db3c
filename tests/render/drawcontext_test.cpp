// The drawing context and its primitives.
#include <gtest/gtest.h>

#include "render/drawcontext.h"
#include "tests/render/drawing.h"

using namespace qv;
using namespace qvtest;

namespace {

using Strings = std::vector<std::string>;

// A context of the page of a one-staff score at a zoom, drawing on a
// recording canvas.
struct Context {
    // The context holds raw pointers into this same object (the view, the score and the canvas),
    // so a Context must stay where it was built; a copy would still draw on the first one's
    // canvas.
    OneStaff s;
    TQVRecordingCanvas canvas;
    TPageDrawContext ctx;

    explicit Context(int zoom = 100, TQVWindowStyle style = TQVWindowStyle::wsNormal) {
        s.view.Style = style;
        ctx.Window = &s.view;
        ctx.Score = &s.score;
        ctx.Canvas = ctx.Graphics = &canvas;
        // Only the context's zoom is set here. The view's own FZoom stays as it was, so a test can
        // make the two differ.
        ctx.ZoomX = ctx.ZoomY = zoom;
        // The window, score, canvas and zoom have to be in place by now, since the pixel units the
        // tests read back are worked out from them.
        InitPageContext(ctx);
        ctx.PageRec = s.page;
        SetContextSystem(ctx, s.system);
    }
};

TEST(DrawContext, PixelUnitsByZoom) {
    struct TCase {
        int Zoom;
        int Px1, Px3, Px10, PxHalf, Px1Half, HandleSize, Damp5, Damp8, Damp10, ZoomScale;
    };
    // The Px columns are the length times the zoom, rounded half to even: at 250 % one pixel is
    // 2.5 and gives 2, three are 7.5 and give 8. The Damp columns grow by only a quarter of the
    // zoom above 100 and are cut, not rounded: 250 % damps to 137 %, so 8 becomes 10.96 and then
    // 10. At 50 % nothing is damped.
    const TCase cases[] = {
        {100, 1, 3, 10, 0, 2, 3, 5, 8, 10, 10000},
        {150, 2, 4, 15, 1, 2, 4, 5, 8, 11, 15000},  // HandleSize is Px3 below 200 %
        {250, 2, 8, 25, 1, 4, 5, 6, 10, 13, 25000}, // 250 div 200 + 4
        {300, 3, 9, 30, 2, 4, 5, 7, 12, 15, 30000}, // damped zoom 150
        {50, 0, 2, 5, 0, 1, 2, 2, 4, 5, 5000},
    };
    for (const TCase& c : cases) {
        Context k(c.Zoom);
        const TPageDrawContext& x = k.ctx;
        // Compared as whole vectors, so a failure prints the complete row next to the zoom.
        EXPECT_EQ((std::vector<int>{x.Px1, x.Px3, x.Px10, x.PxHalf, x.Px1Half, x.HandleSize, x.Damp5, x.Damp8,
                                    x.Damp10, x.ZoomScale}),
                  (std::vector<int>{c.Px1, c.Px3, c.Px10, c.PxHalf, c.Px1Half, c.HandleSize, c.Damp5, c.Damp8,
                                    c.Damp10, c.ZoomScale}))
            << c.Zoom;
    }
    Context k;
    // The line settings in pixels at 100 %: the default staff line of 0.2 mm.
    EXPECT_NEAR(k.ctx.LineThicknessPx, 2.0 * 96 / 254, 1e-6);
    // Thicknesses are in tenths of a millimetre, 254 to the inch, at 96 pixels per inch: 8 tenths
    // make about 3.02 pixels.
    EXPECT_NEAR(k.ctx.BeamThicknessPx, 8.0 * 96 / 254, 1e-6);
}

TEST(DrawContext, ItemRectanglesInPixels) {
    Context k;
    // The negative values tell cutting from flooring: -9 eighths must give -1, where an arithmetic
    // shift would give -2.
    TQVCalcItem& item = k.s.NewItem(nullptr, 0, 0, 0, 0, {-9, 15, 17, -15});
    // Page coordinates: divided toward zero.
    EXPECT_EQ(CalcItemRectPx(k.ctx, item), (TQVPixelRect{-1, 1, 2, -1}));
    // Anchored: each value and each reference rounded.
    item.Anchor = AnchorX::Start | AnchorY::SystemTop;
    // 1004 eighths are 125.5 pixels and round to 126. The offsets 12 and 20 are 1.5 and 2.5
    // pixels, which both round to 2 (half to even), so left and right meet at 128. Vertically the
    // system top of 800 eighths gives 100 + 2.
    k.s.column->StartX = 1004;
    EXPECT_EQ(CalcItemRectPx(k.ctx, item, {12, 12, 20, 20}), (TQVPixelRect{128, 102, 128, 102}));
    // Values in staff units follow the row's drawn line distance.
    item.Flags = CalcFlag::StaffUnits;
    // A line distance is 56 units, so with lines drawn 9 pixels apart 56 becomes 9 and 112 becomes
    // 18 below the system top at 100. Plain eighths would give 7 and 14.
    item.Row->PixelLineDistance = 9;
    EXPECT_EQ(CalcItemRectPx(k.ctx, item, {0, 56, 0, 112}), (TQVPixelRect{126, 109, 126, 118}));
    // The staff's bottom line is where the page drawing drew it.
    item.Flags = 0;
    // With the flag cleared the values are eighths again: 16 adds 2 pixels to the drawn bottom
    // line at 131.
    item.Anchor = AnchorX::Start | AnchorY::Staff;
    item.Row->PixelBottom = 131;
    EXPECT_EQ(CalcItemRectPx(k.ctx, item, {0, 0, 0, 16}).Bottom, 133);
    // Anchored but without a row: no rectangle.
    item.Row = nullptr;
    EXPECT_EQ(CalcItemRectPx(k.ctx, item, {80, 80, 160, 160}), (TQVPixelRect{}));
    // Zoomed.
    Context z(150);
    // The zoom is applied before the cut: 15 eighths at 150 % are 2.81 pixels and give 2, while
    // cutting first would leave 1.
    TQVCalcItem& zoomed = z.s.NewItem(nullptr, 0, 0, 0, 0, {-9, 15, 80, 800});
    EXPECT_EQ(CalcItemRectPx(z.ctx, zoomed), (TQVPixelRect{-1, 2, 15, 150}));
}

TEST(DrawContext, ItemXFollowsTheItemsAnchor) {
    Context k;
    TQVCalcItem& item = k.s.NewItem(nullptr, 0, 0, 0, AnchorX::AtTick | AnchorY::SystemTop, {}, 0);
    k.s.column->StartX = 800;
    // Each tick gets the same offset, so the result doesn't hang on which one the item reads: 800,
    // 160 and 40 eighths add up to 100 + 20 + 5 pixels.
    k.s.column->TickX.assign(513, 160);
    EXPECT_EQ(ItemX(k.ctx, item, 40), 125);
    // Without an anchor neither the column nor the tick counts, and only the 40 eighths remain.
    item.Anchor = 0;
    EXPECT_EQ(ItemX(k.ctx, item, 40), 5);
}

TEST(DrawContext, DragOffsetsByDragCode) {
    struct TCase {
        uint8_t Code;
        TQVPixelRect Moved;
    };
    // The offset's 3 goes to left and right edges, its 5 to top and bottom ones, and the code
    // picks the edges. Code 8, for example, moves left and bottom, turning {10,20,30,40} into
    // {13,20,30,45}. Codes 0 and 10 move nothing.
    const TCase cases[] = {
        {0, {10, 20, 30, 40}}, {1, {13, 25, 33, 45}}, {2, {10, 20, 33, 40}}, {3, {10, 25, 30, 40}},
        {4, {10, 25, 33, 40}}, {5, {10, 20, 33, 40}}, {6, {10, 20, 33, 45}}, {7, {10, 20, 30, 45}},
        {8, {13, 20, 30, 45}}, {9, {13, 20, 30, 40}}, {10, {10, 20, 30, 40}},
        {0x11, {13, 25, 33, 45}}, // only the low four bits count
    };
    for (const TCase& c : cases) {
        TQVCalcItem item;
        item.DragState = c.Code;
        item.Offset = {3, 5};
        TQVPixelRect r{10, 20, 30, 40};
        OffsetByAnchor(item, r);
        EXPECT_EQ(r, c.Moved) << int(c.Code);
    }
}

TEST(DrawContext, SelectionByElementAndKind) {
    Context k;
    TQVNote* note = k.s.NewNote(128);
    TQVCalcItem& head = k.s.NewItem(note, 0, 0, 0, 0, {});
    TQVCalcItem& stem = k.s.NewItem(note, 0, 0, CalcKind::Stem, 0, {});
    EXPECT_FALSE(IsItemSelected(k.ctx, head)); // no selection list
    std::vector<TQVCalcItem*> list{&stem};
    k.ctx.SelList = &list;
    // The stem in the list belongs to the same note, but the kind must match as well, so the head
    // stays unselected.
    EXPECT_FALSE(IsItemSelected(k.ctx, head));
    EXPECT_TRUE(IsItemSelected(k.ctx, stem));
    // The copy has its own address, so this passes only if the element and kind are compared and
    // not the pointers.
    TQVCalcItem other = stem; // another layout item of the same element and kind
    EXPECT_TRUE(IsItemSelected(k.ctx, other));
    // Hiding the selection overrules the list, which still holds the stem.
    k.s.view.FSelectionHidden = true;
    EXPECT_FALSE(IsItemSelected(k.ctx, stem));
}

TEST(DrawContext, MusicFontsBySymbolSet) {
    Context k;
    // The character is set before the font is chosen, because choosing may replace it with the one
    // an extra font maps it to.
    k.ctx.GlyphChar = '5';
    SelectDrawMusicFont(k.ctx, 1, 100);
    EXPECT_EQ(k.ctx.Font.Name, "Corvant Glyphs Jazz");
    // Past the score's fonts: its first.
    SelectDrawMusicFont(k.ctx, 14, 100);
    EXPECT_EQ(k.ctx.Font.Name, "Corvant Glyphs");
    // An extra font replaces the glyphs it maps, at its size.
    TQVExtraMusicFont extra;
    extra.Name = "Corvant Glyphs Jazz";
    extra.SizePercent = 50;
    // A zero entry means the glyph is not mapped. The table reaches past '6' (54), so the last
    // case below meets a zero entry and not the table's end.
    extra.GlyphMap.assign(60, 0);
    extra.GlyphMap['5'] = 'x';
    k.s.score.FExtraMusicFonts.push_back(extra);
    // The size comes first because choosing an extra font scales the current size: 18 points at 50
    // % become 9.
    SetFontSize18(k.ctx, 100);
    SelectDrawMusicFont(k.ctx, 12, 100);
    EXPECT_EQ(k.ctx.Font.Name, "Corvant Glyphs Jazz");
    EXPECT_EQ(k.ctx.GlyphChar, 'x');
    EXPECT_DOUBLE_EQ(k.ctx.FontSizePt, 9);
    // A glyph it does not map stays with the built-in font.
    SetFontSize18(k.ctx, 100);
    k.ctx.GlyphChar = '6';
    SelectDrawMusicFont(k.ctx, 12, 100);
    EXPECT_EQ(k.ctx.Font.Name, "Corvant Glyphs");
    EXPECT_EQ(k.ctx.GlyphChar, '6');
}

TEST(DrawContext, FontSizes) {
    Context screen(200);
    SetFontSize18(screen.ctx, 100);
    EXPECT_DOUBLE_EQ(screen.ctx.FontSizePt, 36);
    SetFontSizeGrace(screen.ctx, 100);
    // The exact size is 28.08 points; the font itself takes the whole number 28.
    EXPECT_DOUBLE_EQ(screen.ctx.FontSizePt, 36 * 0.78);
    EXPECT_EQ(screen.ctx.Font.Size, 28);
    // 9 points at the 200 % zoom and a scale of 50 % come out as 9 again.
    SetFontSizeScaled(screen.ctx, 0, 9, 50);
    EXPECT_DOUBLE_EQ(screen.ctx.FontSizePt, 9);
    // Printing sizes by the system's scale alone.
    Context print(300, TQVWindowStyle::wsPrint);
    SetFontSize18(print.ctx, 100);
    EXPECT_DOUBLE_EQ(print.ctx.FontSizePt, 18);
    EXPECT_EQ(print.ctx.Font.PixelsPerInch, 0); // the printer's own resolution
    EXPECT_EQ(screen.ctx.Font.PixelsPerInch, 96);
}

TEST(DrawContext, SelectionMarksAndHandlesAreNeverExported) {
    for (TQVWindowStyle style : {TQVWindowStyle::wsNormal, TQVWindowStyle::wsExport}) {
        Context k(100, style);
        const TQVPixelRect r{10, 10, 30, 20};
        FillSelection(k.ctx, r);
        DrawSelectionCorners(k.ctx, r);
        DrawHandles8(k.ctx, r);
        DrawHandles2(k.ctx, r);
        DrawLineHandles(k.ctx, 0, 0, 5, 5);
        DrawHandle(k.ctx, 5, 5);
        DrawResizeCorners(k.ctx, r);
        DrawCross(k.ctx, r);
        if (style == TQVWindowStyle::wsExport) {
            EXPECT_TRUE(k.canvas.Calls().empty());
            // The export canvas has recorded nothing, and front() or back() on an empty list would
            // be undefined.
            continue;
        }
        const Strings& calls = k.canvas.Calls();
        EXPECT_EQ(calls.front(), "FillRect(10,10,30,20) brush($00B4FFB4,solid)");
        EXPECT_EQ(Calls(calls, "Polyline").front(), "Polyline((12,10) (10,10) (10,12)) pen($000000FF,1,solid)");
        EXPECT_EQ(Calls(calls, "Rectangle").size(), 8u + 2u + 1u + 1u + 1u);
        // The cross is drawn last, so the last line recorded is its second diagonal, from bottom
        // left to top right.
        EXPECT_EQ(Calls(calls, "Line").back(), "Line(10,20,30,10) pen($0000FF00,1,solid)");
    }
}

TEST(DrawContext, BlueMarksOnlyWithServiceSymbolsWhileEditing) {
    Context k;
    DrawBlueMarks(k.ctx, 50, 50);
    EXPECT_EQ(Calls(k.canvas.Calls(), "Polygon").size(), 2u);
    // The two conditions are tried one at a time: this context keeps the normal style, and the
    // next one leaves the service symbols as they are, so either alone must suppress the marks.
    Context hidden;
    hidden.s.view.FSpecialShow = false;
    DrawBlueMarks(hidden.ctx, 50, 50);
    Context viewer(100, TQVWindowStyle::wsView);
    DrawBlueMarks(viewer.ctx, 50, 50);
    EXPECT_TRUE(hidden.canvas.Calls().empty());
    EXPECT_TRUE(viewer.canvas.Calls().empty());
}

TEST(DrawContext, PageObjectRectangles) {
    Context k;
    TQVCalcItem item;
    EXPECT_EQ(PageObjectRect(k.ctx, &item, {800, 800, 1600, 1600}), (TQVPixelRect{100, 100, 200, 200}));
    // By the page's margins (57 pixels on the pages of the tests).
    item.Anchor = 0x3030;
    EXPECT_EQ(PageObjectRect(k.ctx, &item, {800, 800, 1600, 1600}), (TQVPixelRect{157, 157, 257, 257}));
    k.ctx.ObjectScale = 50;
    // Without an item there is no anchor and so no margin; the object scale alone halves 100 and
    // 200.
    EXPECT_EQ(PageObjectRect(k.ctx, nullptr, {800, 800, 1600, 1600}), (TQVPixelRect{50, 50, 100, 100}));

    // Drawn at twice the size (a printer, an export) while the window shows
    // 100 %: the margins grow with the drawing, not with the window.
    Context large(200);
    large.s.view.FZoom = 100;
    // The rectangle doubles to 200 and 400, and the margin doubles to 114. A margin taken from the
    // window's 100 % would give 257 for the left edge.
    EXPECT_EQ(PageObjectRect(large.ctx, &item, {800, 800, 1600, 1600}), (TQVPixelRect{314, 314, 514, 514}));
}

TEST(DrawContext, BracketsAndBraces) {
    Context k;
    k.ctx.Font.Name = "Times New Roman";
    k.ctx.FontSizePt = 8;
    DrawBracketPair(k.ctx, 1, {10, 20}, {40, 20}, 100, clBlack);
    DrawBracketPair(k.ctx, 3, {10, 20}, {40, 20}, 100, clBlack);
    // Kind 0 draws no text, so three calls leave only two pairs.
    DrawBracketPair(k.ctx, 0, {10, 20}, {40, 20}, 100, clBlack);
    EXPECT_EQ(Drawn(k.canvas.Calls(), "DrawText"),
              (Strings{"DrawText(10,20,\"(\")", "DrawText(40,20,\")\")", "DrawText(10,20,\"{\")",
                       "DrawText(40,20,\"}\")"}));
    Context shapes;
    const TQVPixelRect r{100, 100, 120, 200};
    DrawBracketShape(shapes.ctx, 1, 0, r, 100, clBlack);
    DrawBracketShape(shapes.ctx, 2, 0, r, 100, clBlack);
    DrawBracketShape(shapes.ctx, 3, 0, r, 100, clBlack);
    DrawBracketShape(shapes.ctx, 4, 0, r, 100, clBlack);
    const Strings& calls = shapes.canvas.Calls();
    EXPECT_EQ(Calls(calls, "FillPath").size(), 1u);
    // The outline runs back over its own points and encloses no area, so the pen alone makes the
    // bracket visible.
    EXPECT_EQ(Drawn(calls, "Polygon"),
              Strings{"Polygon((105,100) (101,100) (101,200) (105,200) (105,200) (101,200) (101,100) (105,100))"});
    // The brace is the music font's brace glyph, its kinds by character.
    EXPECT_EQ(Drawn(calls, "DrawGlyph"), (Strings{"DrawGlyph(102,150,98)", "DrawGlyph(102,150,33)"}));
    // The cell size stands outside the call's geometry, which is all Drawn keeps, so the full call
    // is searched.
    EXPECT_NE(Calls(calls, "DrawGlyph")[0].find("cell220"), std::string::npos) << Calls(calls, "DrawGlyph")[0];
}

TEST(DrawContext, ArrowHeadsAndTurnedPoints) {
    Context k;
    // The tip lies on the end point, with the base 4 pixels back along the line and 4 to each
    // side. The second arrow points up, so its base is at y = 4.
    DrawArrowHeadGP(k.ctx, 0, 0, 100, 0, 0, clBlack);
    DrawArrowHeadGP(k.ctx, 100, 100, 100, 0, 0, clBlack);
    EXPECT_EQ(Drawn(k.canvas.Calls(), "FillPolygon"),
              (Strings{"FillPolygon((100,0) (96,-4) (96,4))", "FillPolygon((100,0) (96,4) (104,4))"}));
    EXPECT_EQ(RotateItemPoint(0, 1, {3, 4}), (TQVPointF{4, -3}));
    // Turning back with the same two factors must restore the point.
    EXPECT_EQ(RotateItemPointBack(0, 1, {4, -3}), (TQVPointF{3, 4}));
}

TEST(DrawContext, BendAmounts) {
    struct TCase {
        int Halves;
        Strings Texts;
    };
    // The amount is one half more than the number passed: 0 is 1/2, 1 is a full step, 2 is 1 1/2
    // and 3 is 2. A fraction's numerator and denominator are separate texts, so 1 1/2 gives three.
    const TCase cases[] = {{1, {"full"}}, {3, {"2"}}, {2, {"1", "1", "2"}}, {0, {"1", "2"}}};
    for (const TCase& c : cases) {
        Context k;
        TQVFont font;
        font.Name = "Times New Roman";
        font.Size = 8;
        DrawBendAmountGP(k.ctx, 50, 50, c.Halves, font);
        Strings texts;
        for (const auto& t : Calls(k.canvas.Calls(), "TextOut")) {
            // The text is what stands between the call's first two quotation marks; the search for
            // the second starts just past the first.
            const size_t open = t.find('"');
            texts.push_back(t.substr(open + 1, t.find('"', open + 1) - open - 1));
        }
        EXPECT_EQ(texts, c.Texts) << c.Halves;
    }
}

} // namespace
