// Chord frames, braces, measure lines and line-count marks, separators,
// repeat signs and rests of several measures.
#include <gtest/gtest.h>

#include "model/chord.h"
#include "tests/render/notationtests.h"

using namespace qv;
using namespace qvtest;

namespace {

// --- chord frames -----------------------------------------------------------------

struct FrameCase : OneStaff {
    // Both members are set once the OneStaff base exists and before the constructor body runs, so
    // the body can already fill the frame. The item stays null until the body places it.
    TQVFrame* frame = Element<TQVFrame>(*this, itChordFrame);
    TQVCalcItem* item = nullptr;
    // Strings as (finger, fret), the first string first.
    FrameCase(std::vector<std::pair<int, int>> strings, uint8_t firstFret = 0, std::vector<uint8_t> flags = {}) {
        TQVGuitarFrame g;
        // The count is taken from the list, so StringCount and the Strings entries added below
        // agree. The casts keep one byte of each number, which leaves 255 as the largest finger
        // that passes through unchanged.
        g.StringCount = static_cast<uint8_t>(strings.size());
        g.FirstFret = firstFret;
        for (auto [finger, fret] : strings)
            g.Strings.push_back({0, static_cast<uint8_t>(finger), static_cast<uint8_t>(fret)});
        g.FretFlags = std::move(flags);
        frame->AssignGuitarFrame(g);
        // Every expected number of the chord frame tests follows from this rectangle, 120 to 160
        // across and 40 to 90 down in pixels at 100 %. Moving it shifts them all.
        item = &At(frame, 0, 120, 40, 160, 90);
    }
    // The fills of the grid, the dots and the texts.
    Strings Rects(int zoom = 100) { return Drawn(Record(*this, zoom), "RoundRect"); }
};

// Finger 255 prints an X and finger 0 at fret 0 prints a 0. The other strings print their finger
// above the grid and also get a dot at their fret, so these six strings give six texts and three
// dots.
const std::vector<std::pair<int, int>> Open = {{255, 0}, {3, 3}, {2, 2}, {0, 0}, {1, 1}, {0, 0}};

// A dot is 4 wide and 3 high and is centred on its string. String 1 stands at 123 + 6 = 129, so
// its dot spans 127 to 131. Cells are 6 high and a dot starts 2 below its cell's top: fret 3 gives
// 50 + 2 * 6 + 2 = 64, fret 2 gives 58 and fret 1 gives 52.
TEST(ChordFrames, MarksAboveTheGridAndDotsInTheirCells) {
    FrameCase s(Open);
    const Strings calls = Record(s);
    EXPECT_EQ(Texts(calls), Strings({"X", "3", "2", "0", "1", "0"}));
    // Strings 6 apart from x = 123; the nut at y = 48, the first cell's
    // top at 50.
    EXPECT_EQ(Drawn(calls, "RoundRect"),
              Strings({"RoundRect(127,64,131,67,4,4)", "RoundRect(133,58,137,61,4,4)", "RoundRect(145,52,149,55,4,4)"}));
    // The nut is the first fill recorded. It is 31 wide, five gaps of 6 and one pixel more, so it
    // also covers the last string at 153.
    EXPECT_EQ(Drawn(calls, "FillRect").front(), "FillRect(123,48,154,49)");
    // Nut, the four sides, five strings less one and five frets less one.
    EXPECT_EQ(Calls(calls, "FillRect").size(), 1u + 4 + 5 + 4);
    // The second number of a TextOut call is its y. All marks share one line a cell and 4 units
    // above the nut: 48 - 6 - 4 = 38.
    for (const auto& text : Calls(calls, "TextOut")) EXPECT_EQ(Numbers(text)[1], 38) << text;
}

// Each string still draws its own shape. The barre comes from stretching a string's dot to the
// right, so shapes with the same finger overlap instead of being merged into one.
TEST(ChordFrames, ABarreOverEveryString) {
    // FretFlags has one entry for each of the five frets. The 1 in the first entry turns on the
    // barre at the first fret.
    FrameCase s(std::vector<std::pair<int, int>>(6, {1, 1}), 0, {1, 0, 0, 0, 0});
    const Strings rects = s.Rects();
    ASSERT_EQ(rects.size(), 6u);
    // The first string's shape runs from 123 - 2 = 121 to the last string at 153 + 2 = 155, with
    // the height of an ordinary dot.
    EXPECT_EQ(rects[0], "RoundRect(121,52,155,55,4,4)");
    // The third number is the right edge. Each shape starts at its own string but ends at the last
    // one, so all six share 155.
    for (const auto& r : rects) EXPECT_EQ(Numbers(r)[2], 155) << r;
    // A finger that does not hold the barre: its own dot, joined only to
    // the following strings with its finger.
    FrameCase partial({{1, 1}, {2, 1}, {2, 1}, {3, 2}, {1, 1}, {1, 1}}, 0, {1, 0, 0, 0, 0});
    // Finger 1 reaches from the first string to the last although fingers 2 and 3 stand between.
    // Finger 2 on strings 1 and 2 stops at 135 + 2 = 137, and finger 3 sits one cell lower, at 58,
    // as a single dot.
    EXPECT_EQ(partial.Rects(),
              Strings({"RoundRect(121,52,155,55,4,4)", "RoundRect(127,52,137,55,4,4)", "RoundRect(133,52,137,55,4,4)",
                       "RoundRect(139,58,143,61,4,4)", "RoundRect(145,52,155,55,4,4)", "RoundRect(151,52,155,55,4,4)"}));
}

TEST(ChordFrames, AFirstFretIsNumberedInPlaceOfTheNut) {
    // Fret 4 is stored as 3.
    FrameCase s(Open, 3);
    // With a first fret set, the number comes after the six marks in the drawing order, hence the
    // check of the last text. The fill count is one less than with a nut: 4 + 5 + 4 = 13.
    const Strings calls = Record(s);
    EXPECT_EQ(Texts(calls).back(), "4");
    EXPECT_EQ(Calls(calls, "FillRect").size(), 4u + 5 + 4u);
    // The grid stands right of the number, the marks a cell and 4 units up.
    TQVCanvas canvas;
    // The width of the number depends on the font metrics, so the test measures it with the same
    // font as the drawing instead of fixing a pixel value. Another name, size or resolution here
    // would move x0 away from the drawn grid.
    TQVFont font;
    font.Name = "Times New Roman";
    font.Size = 6;
    font.PixelsPerInch = 96;
    canvas.SetFont(font);
    const int x0 = 123 + canvas.TextWidth("4");
    // Without a nut the first fill is the grid's top side, 30 wide instead of 31, and it takes the
    // nut's place at y = 48.
    EXPECT_EQ(Drawn(calls, "FillRect").front(), "FillRect(" + At(x0, 48) + "," + At(x0 + 30, 49) + ")");
    EXPECT_EQ(Numbers(Calls(calls, "TextOut").front())[1], 38);
}

// The three zooms bracket the size limit. At 300 % two units are 6 pixels, which is enough, and
// each of the three dots gets its number.
TEST(ChordFrames, FingerNumbersOnlyWhereTheDotsAreLargeEnough) {
    for (int zoom : {100, 200, 300}) {
        FrameCase s(Open);
        s.score.FrameNumber = true;
        const Strings calls = Record(s, zoom);
        size_t white = 0;
        // The marks above the grid are texts too, so only white ones are counted as numbers inside
        // dots. The comparison adds 1 for a match and 0 otherwise.
        for (const auto& t : Calls(calls, "TextOut")) white += t.find("$00FFFFFF") != std::string::npos;
        // Two units are 4 pixels at 200 %: still too small.
        EXPECT_EQ(white, zoom == 300 ? 3u : 0u) << zoom;
    }
}

// The axes change places: strings run across the page, 6 apart from y = 43, and frets go to the
// right. The nut becomes 1 wide and 31 high. The dot of string 1 at fret 3 is centred on y = 43 +
// 6 = 49 and starts at x = 130 + 2 * 6 + 2 = 144.
TEST(ChordFrames, TurnedToTheLeft) {
    FrameCase s(Open);
    s.score.FrameOrientation = TQVFrameOrientation::foLeft;
    const Strings calls = Record(s);
    EXPECT_EQ(Drawn(calls, "FillRect").front(), "FillRect(128,43,129,74)");
    EXPECT_EQ(Drawn(calls, "RoundRect"),
              Strings({"RoundRect(144,47,147,51,4,4)", "RoundRect(138,53,141,57,4,4)", "RoundRect(132,65,135,69,4,4)"}));
}

// --- braces, measure lines, line-count marks ----------------------------------------

// A part of two staves, the first row's top line at 100, the second's at 198.
struct TwoStaves : PageBuilder {
    TwoStaves() : PageBuilder({{{5, 0}, {5, 0}}}) {
        AddSystem(800);
        AddColumn(1600);
    }
    TQVMark* mark = nullptr;
    // The rectangle's bottom can be passed as 0, because the drawing takes the lower end from the
    // row named by span. Rows count from 0: span 0 stays on the mark's own row and 1 reaches the
    // second. The mark is also kept in the member so that a test can change its record before
    // drawing.
    TQVCalcItem& Mark(uint8_t type, uint8_t value, TQVCalcRect rect, int32_t span) {
        mark = NewMark(type, 0);
        mark->SetValue(value);
        TQVCalcItem& item = NewItem(mark, 0, 0, 0, 0, rect);
        item.EndStaffRow = span;
        return item;
    }
};

// The glyph is placed at half the joined height, (100 + 226) / 2 = 163. Kind 2 is a bracket made
// as a polygon that goes along its three sides and back again, which leaves the right side open.
TEST(Braces, FromTheRowDownToTheJoinedRow) {
    struct TCase {
        uint8_t Kind;
        int32_t Span;
        const char* Prefix;
        std::string Drawn; // empty: nothing
    };
    const TCase cases[] = {
        // The brace glyph stretched over 100 .. 226.
        {0, 1, "DrawGlyph", "DrawGlyph(92,163,33)"},
        {3, 1, "DrawGlyph", "DrawGlyph(92,163,98)"},
        // A span past the page's rows ends at its last row.
        {0, 7, "DrawGlyph", "DrawGlyph(92,163,33)"},
        {2, 1, "Polygon", "Polygon((95,100) (91,100) (91,226) (95,226) (95,226) (91,226) (91,100) (95,100))"},
        // None (255) and kinds without a shape draw nothing.
        {255, 1, "", ""},
        {9, 1, "", ""},
    };
    for (const TCase& c : cases) {
        TwoStaves s;
        s.Mark(itAccolade, c.Kind, Px(90, 100, 98, 0), c.Span);
        const Strings calls = Record(s);
        // A kind without a shape has to be silent in every way a brace can be drawn, so three
        // kinds of call are checked, not just one.
        if (c.Drawn.empty()) {
            EXPECT_TRUE(Calls(calls, "DrawGlyph").empty() && Calls(calls, "Polygon").empty() &&
                        Calls(calls, "FillPath").empty())
                << int(c.Kind);
            continue;
        }
        const Strings drawn = Calls(calls, c.Prefix);
        ASSERT_EQ(drawn.size(), 1u) << int(c.Kind);
        EXPECT_EQ(Geometry(drawn[0]), c.Drawn) << int(c.Kind);
        if (c.Kind == 0) {
            // Geometry leaves this part of the call out, so it is looked up in the full recorded
            // text.
            EXPECT_NE(drawn[0].find("cell277"), std::string::npos) << drawn[0];
        }
    }
}

// Showing hidden symbols does not bring back a hidden brace; only its four corners and its handle
// appear. The handle is a box of 6 by 6 around (94, 226), the middle of the rectangle's width at
// the bottom of the joined row.
TEST(Braces, AHiddenBraceShowsOnlyItsSelection) {
    TwoStaves s;
    TQVCalcItem& item = s.Mark(itAccolade, 0, Px(90, 100, 98, 0), 1);
    s.mark->Data().SetU8(MarkRec::ViewFlags, 0x80);
    s.view.FHideShow = true;
    Select(s, item);
    const Strings calls = Record(s);
    EXPECT_TRUE(Calls(calls, "DrawGlyph").empty());
    EXPECT_EQ(Calls(calls, "Polyline").size(), 4u);
    EXPECT_EQ(Drawn(calls, "Rectangle"), Strings{"Rectangle(91,223,97,229)"});
}

// The line stands at 151, the middle of 150 to 152, and is drawn from the bottom up. Screen style
// gives light grey and print style black. Span 0 ends at the first row's bottom line, 128.
TEST(MeasureLines, DownToTheJoinedRowInTheLineColours) {
    struct TCase {
        int32_t Span;
        uint8_t Style;
        TQVWindowStyle Window;
        std::string Line; // empty: none
    };
    const TCase cases[] = {
        {1, 0, TQVWindowStyle::wsNormal, "Line(151,226,151,100) pen($00D9D9D9,1,solid) noaa"},
        {1, 0, TQVWindowStyle::wsPrint, "Line(151,226,151,100) pen($00000000,1,solid) noaa"},
        {1, 2, TQVWindowStyle::wsNormal, "Line(151,226,151,100) pen($00D9D9D9,1,dot) noaa"},
        // A joined row past the page's rows: its last row, as for braces.
        {9, 0, TQVWindowStyle::wsNormal, "Line(151,226,151,100) pen($00D9D9D9,1,solid) noaa"},
        {0, 0, TQVWindowStyle::wsNormal, "Line(151,128,151,100) pen($00D9D9D9,1,solid) noaa"},
        // Dash style 5 draws nothing.
        {1, 5, TQVWindowStyle::wsNormal, ""},
    };
    for (const TCase& c : cases) {
        TwoStaves s;
        s.Mark(itBarLine, 0, Px(150, 100, 152, 0), c.Span);
        s.mark->Data().SetU8(MarkRec::LineStyle, c.Style);
        s.view.Style = c.Window;
        Strings lines;
        // The recording holds other lines as well, such as those of the staves. Only a line at x =
        // 151 that ends at y = 100 is taken as the measure line.
        for (const auto& l : Calls(Record(s), "Line"))
            if (l.find(",100) pen") != std::string::npos && l.rfind("Line(151,", 0) == 0) lines.push_back(l);
        EXPECT_EQ(lines, c.Line.empty() ? Strings{} : Strings{c.Line}) << c.Span << " " << int(c.Style);
    }
}

// The sign is an upright through the middle of the rectangle, 153, over the staff's height, and
// three short strokes 3 apart from the top line. The blue pen of width 2 tells them from the staff
// lines.
TEST(LineCountMarks, OnlyAsServiceSymbolsOnScreen) {
    for (TQVWindowStyle style : {TQVWindowStyle::wsNormal, TQVWindowStyle::wsView, TQVWindowStyle::wsPrint}) {
        TwoStaves s;
        s.Mark(itStaffLines, 0, Px(150, 100, 156, 0), 0);
        s.view.Style = style;
        Strings blue;
        for (const auto& l : Calls(Record(s), "Line"))
            if (l.find("pen($00FF0000,2") != std::string::npos) blue.push_back(Geometry(l));
        if (style == TQVWindowStyle::wsNormal)
            EXPECT_EQ(blue, Strings({"Line(153,100,153,128)", "Line(150,100,156,100)", "Line(150,103,156,103)",
                                     "Line(150,106,156,106)"}));
        else
            EXPECT_TRUE(blue.empty()) << int(style);
    }
}

// --- separators, repeats and measure rests -----------------------------------------

TEST(Separators, TwoBarsAlwaysBlack) {
    OneStaff s;
    TQVMark* mark = Element(s, itBlockSeparator);
    mark->Data().SetU32(MarkRec::Color, clRed);
    s.At(mark, 0, 120, 90, 140, 110);
    const Strings bars = Calls(Record(s), "FillPolygon");
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(Geometry(bars[0]), "FillPolygon((120,98) (140,90) (140,93) (120,101))");
    EXPECT_EQ(Geometry(bars[1]), "FillPolygon((120,102) (140,94) (140,97) (120,105))");
    for (const auto& b : bars) EXPECT_NE(b.find("brush($00000000,solid)"), std::string::npos) << b;
}

// The value counts the extra slashes, so 0 draws one and 2 draws three, each 4 to the right of the
// one before. A slash reaches one staff space of 7 either side of the rectangle's middle at 114:
// from 121 up to 107.
TEST(RepeatSigns, SlashesOfARepeatOfNotes) {
    for (uint8_t value : {0, 2}) {
        OneStaff s;
        TQVMark* mark = Element(s, itBeatRepeat);
        mark->SetValue(value);
        s.At(mark, 0, 120, 100, 150, 128);
        const Strings slashes = Drawn(Record(s), "Polygon");
        ASSERT_EQ(slashes.size(), value + 1u);
        for (size_t i = 0; i < slashes.size(); ++i) {
            const int x = 120 + 4 * static_cast<int>(i);
            EXPECT_EQ(slashes[i], "Polygon((" + At(x, 121) + ") (" + At(x + 2, 121) + ") (" + At(x + 14, 107) + ") (" +
                                      At(x + 12, 107) + "))");
        }
    }
}

// The middle is again 114, from the rectangle 100 to 128. Only the vertical reach follows the
// string distance; the slash keeps its run from 120 to 134 as on a five-line staff.
TEST(RepeatSigns, ARepeatOfBarsOnATablatureSpansTwoOfItsSpaces) {
    OneStaff s({6, 1});
    TQVMark* mark = Element(s, itMeasureRepeat);
    s.At(mark, 0, 120, 100, 150, 128);
    const Strings calls = Record(s);
    // Its strings are 9 pixels apart: the slash runs from y + 9 to y - 9.
    EXPECT_EQ(Drawn(calls, "Polygon"), Strings{"Polygon((120,123) (122,123) (134,105) (132,105))"});
    // The upper dot 4 by 4 units, the lower one 3 by 4 after the slash.
    EXPECT_EQ(Drawn(calls, "Ellipse"), Strings({"Ellipse(122,108,126,112)", "Ellipse(129,116,132,120)"}));
}

// Two separate switches are checked, each on its own page: the row's flags for the whole row, and
// the staff's record for a single column.
TEST(RepeatSigns, NothingOnARowThatIsNotShownOrAStaffHiddenInTheColumn) {
    OneStaff hiddenRow;
    hiddenRow.At(Element(hiddenRow, itMeasureRepeat), 0, 120, 100, 150, 128);
    hiddenRow.Row(0, 0).Flags = 0;
    EXPECT_TRUE(Calls(Record(hiddenRow), "Polygon").empty());
    OneStaff hiddenStaff;
    hiddenStaff.At(Element(hiddenStaff, itMeasureRepeat), 0, 120, 100, 150, 128);
    hiddenStaff.StaffRecord(0, 0).Hidden = true;
    EXPECT_TRUE(Calls(Record(hiddenStaff), "Polygon").empty());
}

// The count is split into fours, then a two, then a one, drawn from left to right with heights 14,
// 7 and 3. So 7 is 4 + 2 + 1 and 9 is 4 + 4 + 1. A single measure is not split but drawn as the
// bar.
TEST(MeasureRests, BlocksForTwoToNineMeasures) {
    struct TCase {
        uint16_t Measures;
        uint8_t Flags;
        Strings Blocks;
    };
    const TCase cases[] = {
        {2, 0, {"FillRect(149,100,152,107)"}},
        {3, 0, {"FillRect(143,100,146,107)", "FillRect(150,100,157,103)"}},
        {4, 0, {"FillRect(149,100,152,114)"}},
        {5, 0, {"FillRect(143,100,146,114)", "FillRect(150,100,157,103)"}},
        {6, 0, {"FillRect(146,100,149,114)", "FillRect(154,100,159,107)"}},
        {7, 0, {"FillRect(140,100,143,114)", "FillRect(147,100,150,107)", "FillRect(154,100,160,103)"}},
        {8, 0, {"FillRect(146,100,149,114)", "FillRect(154,100,159,114)"}},
        {9, 0, {"FillRect(140,100,143,114)", "FillRect(147,100,150,114)", "FillRect(154,100,160,103)"}},
        // Ten and more: the bar between its end strokes, filled.
        {12, 0, {"FillRect(120,100,121,128)", "FillRect(179,100,180,128)", "FillRect(121,101,179,127)"}},
        {1, 0, {"FillRect(120,100,121,128)", "FillRect(179,100,180,128)", "FillRect(121,101,179,127)"}},
        // The bar form asked for.
        {4, 0x02, {"FillRect(120,100,121,128)", "FillRect(179,100,180,128)", "FillRect(121,112,179,116)"}},
    };
    for (const TCase& c : cases) {
        OneStaff s;
        TQVMark* mark = Element(s, itMultiRest);
        // The number of measures is a 16-bit value, hence the word setter and not SetValue, which
        // takes the byte values elsewhere.
        mark->SetValueWord(c.Measures);
        mark->Data().SetU8(MarkRec::ViewFlags, c.Flags);
        TQVCalcItem& item = s.At(mark, 0, 140, 80, 160, 90);
        // The rest is drawn in this second rectangle, not in the one passed to At. The groups of
        // blocks are set around its middle, 150, and the bar form fills its width from 120 to 180.
        // With flag 0x02 the bar is only 4 high, 112 to 116 around the middle line.
        item.Rect2 = Px(120, 100, 180, 128);
        EXPECT_EQ(Drawn(Record(s), "FillRect"), c.Blocks) << c.Measures;
    }
}

} // namespace
