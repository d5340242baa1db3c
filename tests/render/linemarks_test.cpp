// Dynamics and hairpins, trills, vibratos and arpeggios, bracket lines,
// string numbers and fingering, guitar bends, extension-line marks and
// voltas, drawn on the recording canvas.
#include <gtest/gtest.h>

#include "model/bend.h"
#include "model/scoresettings.h"
#include "layout/markplacement.h"
#include "platform/graphics/canvas.h"
#include "tests/render/markitems.h"

#include <algorithm>

using namespace qv;
using namespace qvtest;

namespace {

// --- dynamics and hairpins -----------------------------------------------------------

TEST(Dynamics, OneGlyphByValueAndNothingForValuesWithoutOne) {
    // Glyph is a glyph code of the music font, and 0 makes the loop expect neither a glyph nor
    // brackets.
    struct TCase {
        uint8_t Value;
        int Glyph; // 0: nothing drawn
    };
    // Codes follow the value from 0 to 105, so 5 gives 110 and 12 gives 117; 13 leaves that
    // sequence with 129. The values 14, 49, 52 and 255 have no glyph, while 50 and 51 are hairpins
    // and belong to the next test.
    const TCase cases[] = {{0, 105}, {5, 110}, {12, 117}, {13, 129}, {14, 0}, {49, 0}, {52, 0}, {255, 0}};
    for (const TCase& c : cases) {
        OneStaff s;
        TQVMark* mark = NewMarkOf(s, itDynamic, c.Value);
        // Unknown values draw no brackets either.
        mark->Data().SetU8(MarkRec::ViewFlags, 0x04);
        MarkAt(s, mark, 150, 90, 170, 110);
        const Strings calls = Record(s);
        // The box spans the band the letters fill: the baseline lies the band's ascent below its top.
        TQVCanvas canvas(96);
        // The letters are measured in the same font and size the glyph is expected in, so the
        // baseline follows the font's real ink and not a fixed number. The ink's Top counts from
        // the baseline, so subtracting it from the box top at 90 gives the y of the glyph.
        TQVFont music;
        music.Name = s.score.MusicFontName();
        music.Size = 18;
        canvas.SetFont(music);
        const double baseline = 90 - DynamicLettersInk(canvas).Top;
        const Strings expected = c.Glyph ? Strings{Glyph(150, baseline, c.Glyph)} : Strings{};
        EXPECT_EQ(Drawn(calls, "DrawGlyph"), expected) << int(c.Value);
        // The 0x04 flag puts one text on either side of a glyph, hence two DrawText calls; without
        // a glyph there must be none, though the flag is set in each case.
        EXPECT_EQ(Calls(calls, "DrawText").size(), c.Glyph ? 2u : 0u) << int(c.Value);
    }
}

// The open end is centred on the line base plus the rise, and the two lines end one half opening
// above and below it. A rise also cuts 2 pixels off one line at the open end: the upper one when
// the mark rises, the lower one when a crescendo falls.
TEST(Dynamics, HairpinLinesShortenOnTheSideTheRiseLifts) {
    struct TCase {
        const char* What;
        uint8_t Value;
        int16_t Rise;   // eighths
        uint8_t Aux;    // half opening
        int Version;
        uint8_t Flags;  // score view flags
        int Right;
        Strings Lines;
    };
    // The line base is 4 pixels below the top line: O = 104; R = 1.
    const TCase cases[] = {
        {"crescendo without rise", 50, 0, 0, 1096, 0, 250, {Line(151, 104, 249, 100), Line(151, 104, 249, 108)}},
        {"upper line shortened", 50, -40, 20, 1096, 0, 250, {Line(151, 104, 247, 79), Line(151, 104, 249, 119)}},
        {"lower line shortened", 50, 40, 20, 1096, 0, 250, {Line(151, 104, 249, 89), Line(151, 104, 247, 129)}},
        {"diminuendo", 51, 40, 20, 1096, 0, 250, {Line(153, 84, 249, 109), Line(249, 109, 151, 124)}},
        {"version 1095 keeps the opening in the flags", 50, 0, 20, 1095, 24, 250,
         {Line(151, 104, 249, 80), Line(151, 104, 249, 128)}},
        {"version 1096 ignores the flags", 50, 0, 0, 1096, 24, 250, {Line(151, 104, 249, 100), Line(151, 104, 249, 108)}},
        {"no width, no shortening", 50, 40, 20, 1096, 0, 150, {Line(151, 104, 149, 89), Line(151, 104, 149, 129)}},
    };
    for (const TCase& c : cases) {
        OneStaff s;
        // The version decides where the half opening is read from. At 1095 the view flags hold it,
        // so 24 gives 104 - 24 = 80 and 104 + 24 = 128 and the second value of 20 is ignored; at
        // 1096 the second value holds it.
        s.score.SetFileVersion(c.Version);
        TQVMark* mark = NewMarkOf(s, itDynamic, c.Value);
        // A rise of -40 eighths is 5 pixels up, which moves the open end's centre from 104 to 99.
        // With a half opening of 20 the lines end at 79 and 119, the upper one at x 247 and not
        // 249.
        mark->SetExtent(TQVViewStyle::vsAll, c.Rise);
        // A second value of 0 still opens the hairpin, by 4 either side: 100 and 108 about 104.
        mark->Data().SetU8(MarkRec::SecondValue, c.Aux);
        mark->Data().SetU8(MarkRec::ViewFlags, c.Flags);
        LineMarkAt(s, mark, 150, -10, c.Right, 10, 4);
        EXPECT_EQ(Drawn(Record(s), "Line").size(), 5u + 2) << c.What; // five staff lines
        Strings lines = Drawn(Record(s), "Line");
        // The staff is recorded before its marks, so dropping the first five lines leaves the
        // hairpin's own in the order they were drawn. Other tests below rely on the same order.
        lines.erase(lines.begin(), lines.begin() + 5);
        EXPECT_EQ(lines, c.Lines) << c.What;
    }
}

TEST(Dynamics, AHairpinsHandlesAndItsLineWidthAndStyle) {
    OneStaff s;
    TQVMark* mark = NewMarkOf(s, itDynamic, 50);
    mark->SetFontSize(2); // the line width, in layout units
    mark->Data().SetU8(MarkRec::LineStyle, 1);
    // 16 eighths lower the right end by 2 pixels to 106, and the default half opening of 4 gives
    // 102 and 110. A rise this small shortens neither line.
    mark->SetExtent(TQVViewStyle::vsAll, 16);
    TQVCalcItem& item = LineMarkAt(s, mark, 150, -10, 250, 10, 4);
    item.DragState = 2;
    // The right edge moves from 250 to 260 and the lines end one pixel inside it, at 259.
    item.Offset = {10, 0};
    SelectItem(s, item);
    const Strings calls = Record(s);
    // The dashed pen of width 2 sets the hairpin apart from the staff lines, so nothing has to be
    // erased here.
    const Strings hairpin = CallsWith(calls, "Line", "pen($00000000,2,dash)");
    EXPECT_EQ(hairpin, (Strings{Line(151, 104, 259, 102), Line(151, 104, 259, 110)}));
    // The dragged right end carries both handles.
    EXPECT_EQ(Handles(calls), (Strings{HandleAt(260, 106), HandleAt(254, 106)}));
}

// --- trill, vibrato, arpeggio ------------------------------------------------------------

TEST(Trill, SignAndSmallAccidental) {
    struct TCase {
        uint8_t Value;
        Strings Glyphs;
    };
    // The sign stands at the left edge on the line base, and values 2 to 4 add an accidental 12
    // pixels to its right. Value 10 draws no glyph at all, which the wave tests below use to get a
    // bare wave.
    const TCase cases[] = {
        {1, {Glyph(150, 104, 157)}},
        {2, {Glyph(150, 104, 157), Glyph(162, 104, 64)}},
        {3, {Glyph(150, 104, 157), Glyph(162, 104, 66)}},
        {4, {Glyph(150, 104, 157), Glyph(162, 104, 68)}},
        {10, {}},
    };
    for (const TCase& c : cases) {
        OneStaff s;
        LineMarkAt(s, NewMarkOf(s, itTrill, c.Value), 150, -10, 250, 10, 4);
        const Strings calls = Record(s);
        EXPECT_EQ(Drawn(calls, "DrawGlyph"), c.Glyphs) << int(c.Value);
        const Strings glyphs = Calls(calls, "DrawGlyph");
        // Font sizes are compared where both glyphs exist: the accidental is set at 11 points
        // beside a sign of 18.
        if (glyphs.size() == 2) {
            EXPECT_NE(glyphs[0].find(",18pt@96"), std::string::npos) << glyphs[0];
            EXPECT_NE(glyphs[1].find(",11pt@96"), std::string::npos) << glyphs[1];
        }
    }
}

TEST(Trill, TheWaveWithoutASignStartsAtTheLeftEdge) {
    OneStaff s;
    TQVMark* mark = NewMarkOf(s, itTrill, 10);
    // Periods start at 150, 156, 162 and 168; one at 174 would not fit before 175. That makes four
    // thick strokes and five thin ones, the extra thin one leading into the start of the first
    // period from 147.
    LineMarkAt(s, mark, 150, -10, 175, 10, 4);
    Strings lines = Drawn(Record(s), "Line");
    lines.erase(lines.begin(), lines.begin() + 5);
    // Thick strokes every 6 pixels up to one period before the end, then
    // the thin strokes back down to the start.
    EXPECT_EQ(lines, (Strings{Line(150, 104, 153, 106), Line(156, 104, 159, 106), Line(162, 104, 165, 106),
                              Line(168, 104, 171, 106), Line(171, 106, 173, 105), Line(165, 106, 168, 104),
                              Line(159, 106, 162, 104), Line(153, 105, 156, 104), Line(147, 105, 150, 104)}));
}

// A period of 0 would never move the wave forward, so its loop would not end. This test guards the
// lower limit of one pixel for both marks that draw waves.
TEST(Trill, WavesOfATinySizeStillEnd) {
    // At 1 % the period rounds to 0 pixels: the wave steps by one pixel.
    for (uint8_t type : {itTrill, itVibrato}) {
        OneStaff s;
        TQVMark* mark = NewMarkOf(s, type, type == itTrill ? 10 : 0);
        TQVCalcItem& item = LineMarkAt(s, mark, 150, -10, 250, 10, 4);
        item.SizePercent = 1;
        // The staff's five lines are taken off. A mark 100 pixels wide stepped by one pixel gives
        // about 100 thick and 100 thin strokes, so the bounds of 150 and 250 leave room for the
        // ends without fixing an exact count.
        const size_t lines = Calls(Record(s), "Line").size() - 5;
        EXPECT_GT(lines, 150u) << int(type);
        EXPECT_LT(lines, 250u) << int(type);
    }
}

TEST(Vibrato, ARiseTurnsTheWaveAboutItsStart) {
    OneStaff flat;
    LineMarkAt(flat, NewMarkOf(flat, itVibrato, 0), 150, -10, 170, 10, 4);
    Strings lines = Drawn(Record(flat), "Line");
    lines.erase(lines.begin(), lines.begin() + 5);
    EXPECT_EQ(lines, (Strings{Line(152, 104, 155, 106), Line(158, 104, 161, 106), Line(161, 106, 163, 105),
                              Line(155, 106, 158, 104), Line(149, 105, 152, 104)}));
    // Wide: the amplitude and end width double.
    OneStaff wide;
    LineMarkAt(wide, NewMarkOf(wide, itVibrato, 1), 150, -10, 170, 10, 4);
    lines = Drawn(Record(wide), "Line");
    // Index 5 is the first stroke after the staff lines. It now drops 4 pixels, from 104 to 108,
    // where the flat wave's drops 2.
    EXPECT_EQ(lines[5], Line(152, 104, 155, 108));
    // A rise of the right end by the whole length turns it by 45 degrees.
    OneStaff turned;
    TQVMark* mark = NewMarkOf(turned, itVibrato, 0);
    // 160 eighths are 20 pixels, as much as the mark is wide (150 to 170), hence 45 degrees.
    mark->SetExtent(TQVViewStyle::vsAll, 160);
    LineMarkAt(turned, mark, 150, -10, 170, 10, 4);
    lines = Drawn(Record(turned), "Line");
    // The flat wave's first stroke runs 3 right and 2 down. Turned by 45 degrees that becomes
    // about 0.7 right and 3.5 down, so from (152, 104) it ends at (153, 108) after rounding; the
    // start itself stays where it was.
    EXPECT_EQ(lines[5], Line(152, 104, 153, 108));
}

TEST(Arpeggio, PeriodsGrowWithTheEndHandlesDrag) {
    struct TCase {
        int Zoom;
        int Dy;
        size_t Thick; // thick strokes: the periods
    };
    // The mark has two periods of its own. At 100 percent each full 8 of drag adds one: 16 gives
    // 4, and 20 gives 4 as well because the remainder is dropped. Dragging up removes periods, -16
    // leaving 0, and -80 stops at 0 too. At 200 percent a drag of 16 adds four.
    const TCase cases[] = {{100, 0, 2}, {100, 16, 4}, {100, 20, 4}, {100, -16, 0}, {100, -80, 0}, {200, 16, 6}};
    for (const TCase& c : cases) {
        OneStaff s;
        TQVMark* mark = NewMarkOf(s, itArpeggio, 0);
        mark->SetValueWord(2);
        TQVCalcItem& item = MarkAt(s, mark, 150, 90, 154, 130);
        item.DragState = 3;
        item.Offset = {0, c.Dy};
        const Strings calls = Record(s, c.Zoom);
        // Pen widths double with the zoom, so the thick pen at 100 percent has the same text as
        // the thin pen at 200. The filter must therefore be chosen by zoom, or the wrong strokes
        // would be counted.
        const std::string thickPen = c.Zoom == 100 ? "pen($00000000,2,solid,round)" : "pen($00000000,4,solid,round)";
        const std::string thinPen = c.Zoom == 100 ? "pen($00000000,1,solid,round)" : "pen($00000000,2,solid,round)";
        EXPECT_EQ(CallsWith(calls, "Line", thickPen).size(), c.Thick) << c.Dy << " at " << c.Zoom;
        // The thin strokes outnumber the thick ones by one, so a single thin stroke remains even
        // when the drag has removed all periods.
        EXPECT_EQ(CallsWith(calls, "Line", thinPen).size(), c.Thick + 1) << c.Dy << " at " << c.Zoom;
    }
}

TEST(Arpeggio, ArrowHeadUpOrDown) {
    struct TCase {
        uint8_t Flags, Value;
        Strings Polygons;
    };
    // The direction may come from the view flags or from the value, and both give the same head: 1
    // points up from the top edge, 2 points down from the bottom edge. The tip lies at x 152,
    // midway between 150 and 154, and the base 4 pixels inside the mark.
    const TCase cases[] = {
        {0, 0, {}},
        {1, 0, {"Polygon((152,90) (154,94) (150,94))"}},
        {0, 1, {"Polygon((152,90) (154,94) (150,94))"}},
        {2, 0, {"Polygon((152,130) (154,126) (150,126))"}},
        {0, 2, {"Polygon((152,130) (154,126) (150,126))"}},
    };
    for (const TCase& c : cases) {
        OneStaff s;
        TQVMark* mark = NewMarkOf(s, itArpeggio, c.Value);
        mark->Data().SetU8(MarkRec::ViewFlags, c.Flags);
        mark->SetValueWord(1);
        MarkAt(s, mark, 150, 90, 154, 130);
        EXPECT_EQ(Drawn(Record(s), "Polygon"), c.Polygons) << int(c.Flags) << "/" << int(c.Value);
    }
}

// --- bracket lines and hangs ------------------------------------------------------------

TEST(BracketLines, HooksAndTheirSwitches) {
    struct TCase {
        // Value 0 draws the line at 104 with hooks down to 108; value 1 draws it at 108 with hooks
        // up to 104. In the flags, bit 1 drops the left hook and bit 2 the right one, so 3 leaves
        // the bare line.
        uint8_t Value, Flags;
        Strings Lines;
    };
    // O = 104, L = 4 units, R = 1, the rectangle from 150 to 250.
    const TCase cases[] = {
        {0, 0, {Line(151, 108, 151, 104), Line(151, 104, 249, 104), Line(249, 104, 249, 108)}},
        {0, 1, {Line(151, 104, 249, 104), Line(249, 104, 249, 108)}},
        {0, 3, {Line(151, 104, 249, 104)}},
        {1, 0, {Line(151, 104, 151, 108), Line(151, 108, 249, 108), Line(249, 108, 249, 104)}},
        {1, 2, {Line(151, 104, 151, 108), Line(151, 108, 249, 108)}},
    };
    for (const TCase& c : cases) {
        OneStaff s;
        TQVMark* mark = NewMarkOf(s, itBracket, c.Value);
        mark->Data().SetU8(MarkRec::ViewFlags, c.Flags);
        LineMarkAt(s, mark, 150, -10, 250, 10, 4);
        Strings lines = Drawn(Record(s), "Line");
        lines.erase(lines.begin(), lines.begin() + 5);
        EXPECT_EQ(lines, c.Lines) << int(c.Value) << "/" << int(c.Flags);
    }
}

// The x of the vertical ticks of a bracket (its hooks left out).
std::vector<double> TickXs(const Strings& calls) {
    std::vector<double> xs;
    for (const auto& line : CallsWith(calls, "Line", "pen($00000000,1,solid)")) {
        double x1, y1, x2, y2;
        // Ticks run from 107 up to 104. The hooks are vertical too but one pixel longer, starting
        // or ending at 108, so the check on both heights leaves them out, and x1 == x2 leaves out
        // the staff and the bracket's own line.
        if (std::sscanf(line.c_str(), "Line(%lf,%lf,%lf,%lf)", &x1, &y1, &x2, &y2) == 4 && x1 == x2 && y1 == 107 &&
            y2 == 104)
            xs.push_back(x1);
    }
    return xs;
}

TEST(BracketLines, TicksWalkOnThroughTheNextColumnsAndStop) {
    // Two columns of the piece: the bracket starts at tick 0 of the first
    // and reaches into the second.
    OneStaff s;
    TQVColumnLayout& first = *s.column;
    TQVMark* mark = NewMarkOf(s, itBracket, 0);
    // The second value is the distance between ticks and the value word the bracket's reach. Seven
    // multiples of 128 lie strictly between 0 and 1024: three fall in the first column, and the
    // fourth, 512, lands on tick 0 of the second.
    mark->Data().SetU8(MarkRec::SecondValue, 128);
    mark->SetValueWord(1024);
    TQVCalcItem& item = LineMarkAt(s, mark, 100, -10, 490, 10, 4);
    // AddColumn makes the new column the current one. The bracket therefore has to be placed
    // before this call, and the reference to the first column taken before it as well.
    s.AddColumn(1600);
    TQVColumnLayout& second = *s.column;
    // Column positions are in eighths of a pixel. Ticks are drawn at the rounded pixel plus one
    // half, so the expected x has to be rounded before the half is added.
    auto px = [](const TQVColumnLayout& c, int tick) { return std::round((c.StartX + c.TickX[tick]) / 8.0) + 0.5; };
    s.column = &first;
    (void)item;
    {
        const std::vector<double> xs = TickXs(Record(s));
        EXPECT_EQ(xs, (std::vector<double>{px(first, 128), px(first, 256), px(first, 384), px(second, 0),
                                            px(second, 128), px(second, 256), px(second, 384)}));
    }
    // A column of length 0 is walked through; the piece's last column ends
    // the ticks.
    first.Length = 0;
    {
        // With the first column empty, the bracket's start coincides with tick 0 of the second. No
        // tick is drawn at the start, so the first one is at 128.
        const std::vector<double> xs = TickXs(Record(s));
        EXPECT_EQ(xs, (std::vector<double>{px(second, 128), px(second, 256), px(second, 384)}));
    }
    // Now no column moves the walk forward, and it still has to end, without drawing a tick.
    second.Length = 0;
    EXPECT_TRUE(TickXs(Record(s)).empty());
}

TEST(Hangs, HookAtTheTopOrTheBottom) {
    for (uint8_t value : {0, 1}) {
        OneStaff s;
        TQVCalcItem& item = MarkAt(s, NewMarkOf(s, itHang, value), 150, 90, 160, 130);
        SelectItem(s, item);
        const Strings calls = Record(s);
        const Strings expected = value == 0 ? Strings{"Polyline((153,91) (151,91) (151,130))"}
                                            : Strings{"Polyline((153,129) (151,129) (151,90))"};
        // Selecting the item adds corner polylines in another colour. The filter on the black pen
        // keeps them out, leaving the hang itself.
        EXPECT_EQ(CallsWith(calls, "Polyline", "pen($00000000"), expected) << int(value);
        // The handle sits at the middle of the bottom edge for both values, even when the hook is
        // at the bottom.
        EXPECT_EQ(Handles(calls), Strings{HandleAt(155, 130)});
    }
}

// --- fingering, string numbers, technique letters --------------------------------------------

TEST(Fingering, CharactersAndTheirFonts) {
    struct TCase {
        uint8_t Value;
        std::string Text; // empty: nothing drawn
        std::string Font;
    };
    // Low values are digits in an upright face, and 13 and 15 are right-hand letters in a script
    // face at a larger size. 6 and 10, between the two groups, and 16, just past the last letter
    // shown here, draw nothing.
    const TCase cases[] = {{0, "0", "Book Antiqua,7pt"}, {3, "3", "Book Antiqua,7pt"}, {13, "m", "Monotype Corsiva,9pt"},
                           {15, "e", "Monotype Corsiva,9pt"}, {6, "", ""}, {10, "", ""}, {16, "", ""}};
    for (const TCase& c : cases) {
        OneStaff s;
        MarkAt(s, NewMarkOf(s, itFingering, c.Value), 150, 90, 160, 100);
        const Strings texts = Calls(Record(s), "TextOut");
        if (c.Text.empty()) {
            EXPECT_TRUE(texts.empty()) << int(c.Value);
            continue;
        }
        // An ASSERT, because the lines after it index texts[0] and must not run on an empty list.
        ASSERT_EQ(texts.size(), 1u) << int(c.Value);
        EXPECT_EQ(TextOfCall(texts[0]), c.Text);
        EXPECT_NE(texts[0].find(c.Font), std::string::npos) << texts[0];
        // Right-hand letters stand 4 units higher.
        const std::string y = c.Value < 11 ? ",90," : ",86,";
        EXPECT_NE(texts[0].find(y), std::string::npos) << texts[0];
    }
}

TEST(StringNumbers, TheNumberInACircleAndItsLine) {
    OneStaff s;
    TQVMark* mark = NewMarkOf(s, itStringNumber, 6);
    mark->SetValueWord(1);
    // Flag 0x40 adds the closing hook of 3 pixels at the right edge, from 104 to 107.
    mark->Data().SetU8(MarkRec::ViewFlags, 0x40);
    LineMarkAt(s, mark, 150, -10, 250, 10, 4);
    const Strings calls = Record(s);
    ASSERT_EQ(TextsDrawn(calls), Strings{"6"});
    TQVCanvas measure;
    measure.SetFont(FontAt("Times New Roman", 7));
    const TQVRectF box = measure.MeasureString("6");
    // The circle's size comes from the measured height of the digit: t - 1 across, centred on the
    // line base at 104. The line then starts at 150 + t, one pixel past the circle's right edge.
    const double t = box.Height();
    EXPECT_EQ(Drawn(calls, "Ellipse"),
              Strings{"Ellipse(150," + FormatCoord(104 - t / 2) + "," + FormatCoord(150 + t - 1) + "," +
                      FormatCoord(104 - t / 2 + t - 1) + ")"});
    Strings lines = Drawn(calls, "Line");
    lines.erase(lines.begin(), lines.begin() + 5);
    EXPECT_EQ(lines, (Strings{Line(150 + t, 104, 249, 104), Line(250, 104, 250, 107)}));
    // Without a line of its own, the line shows only while the end is
    // dragged to the right.
    mark->SetValueWord(0);
    EXPECT_EQ(Drawn(Record(s), "Line").size(), 5u);
    s.column->Items[0]->DragState = 2;
    s.column->Items[0]->Offset = {5, 0};
    // Five staff lines, the extension line and its hook.
    EXPECT_EQ(Drawn(Record(s), "Line").size(), 7u);
    // Numbers outside 1 to 8 show nothing.
    mark->SetValue(9);
    EXPECT_TRUE(Calls(Record(s), "Ellipse").empty());
}

TEST(TechniqueLetters, Letters) {
    const Strings letters = {"H", "P", "T", "S"};
    for (uint8_t value = 0; value < 6; ++value) {
        OneStaff s;
        MarkAt(s, NewMarkOf(s, itLegato, value), 150, 90, 160, 100);
        // The test on value < 4 comes first, so letters is not indexed for 4 and 5, which draw
        // nothing.
        EXPECT_EQ(TextsDrawn(Record(s)), value < 4 ? Strings{letters[value]} : Strings{}) << int(value);
    }
}

// --- guitar bends ----------------------------------------------------------------------

TEST(Bends, TheTopRightHandleSharesItsDragOutAmongTheSegments) {
    struct TCase {
        uint8_t Kind;
        Strings Handles; // (Right, Top), (N, Top), then the kind's own
    };
    // Segments of 80 eighths are 10 pixels; the rectangle runs from 150 to
    // 170, from 60 down to 100, and its right end is dragged by 30.
    const TCase cases[] = {
        {1, {HandleAt(200, 60), HandleAt(190, 60)}},
        {3, {HandleAt(200, 60), HandleAt(175, 60), HandleAt(200, 100)}},
        {5, {HandleAt(200, 60), HandleAt(170, 60), HandleAt(190, 60), HandleAt(210, 100)}},
    };
    for (const TCase& c : cases) {
        OneStaff s;
        auto* bend = static_cast<TQVBend*>(CreateItem(itBend, s.Measure(0)));
        bend->Data().SetU8(BendRec::Kind, c.Kind);
        // The kind is stored before the default shape is set; the next test sets the shape again
        // after changing the kind.
        bend->SetDefaultShape();
        TQVCalcItem& item = MarkAt(s, bend, 146, 52, 182, 100);
        // Rect2 holds the bend's own outline in eighths, while the item's rectangle is the larger
        // box the selection corners go round. That is why the handles start from 170 and the
        // corners from 182.
        item.Rect2 = {150 * 8, 60 * 8, 170 * 8, 100 * 8};
        item.DragState = 4;
        // The drag is divided by the number of segments. Kind 5 has three, each growing from 10 to
        // 20 pixels, so they end at 170, 190 and 210. Kind 3 has two, growing by 15 each, to 175
        // and 200; kind 1 has one, which takes all 30 and ends at 190. The first handle stays at
        // 170 + 30 = 200 for each kind.
        item.Offset = {30, 0};
        SelectItem(s, item);
        const Strings calls = Record(s);
        EXPECT_EQ(Handles(calls), c.Handles) << int(c.Kind);
        // The corners go round the outline, its right end dragged too.
        const Strings corners = CallsWith(calls, "Polyline", "pen($000000FF");
        ASSERT_EQ(corners.size(), 4u);
        EXPECT_EQ(corners[0], "Polyline((148,52) (146,52) (146,54))");
        EXPECT_EQ(corners[1], "Polyline((210,52) (212,52) (212,54))");
    }
}

TEST(Bends, RiseReleaseAndHoldByKind) {
    OneStaff s;
    auto* bend = static_cast<TQVBend*>(CreateItem(itBend, s.Measure(0)));
    bend->Data().SetU8(BendRec::Kind, 0);
    bend->SetDefaultShape();
    MarkAt(s, bend, 146, 52, 182, 100).Rect2 = {150 * 8, 60 * 8, 170 * 8, 100 * 8};
    // A pre-bend rises straight up to 2 units below its top, the arrow head
    // at the top.
    Strings calls = Record(s);
    EXPECT_EQ(CallsWith(calls, "Line", "pen($00000000,1,solid)").back(), Line(150, 100, 150, 62));
    EXPECT_EQ(Calls(calls, "FillPolygon").size(), 1u);
    EXPECT_TRUE(Calls(calls, "ArcAngles").empty());
    // A bend up release over time: a quarter ellipse up, a dashed hold, a
    // release arc and its arrow.
    bend->Data().SetU8(BendRec::Kind, 5);
    bend->SetDefaultShape();
    calls = Record(s);
    const Strings arcs = Drawn(calls, "ArcAngles");
    ASSERT_EQ(arcs.size(), 2u);
    // Compares just the corner of the arc's box. An ellipse centred on (150, 60) with half axes of
    // 10, one segment, and 40, the height of the bend, has its corner at (140, 20); its quarter
    // from 0 to 90 degrees joins (160, 60) to (150, 100).
    EXPECT_EQ(arcs[0].substr(0, arcs[0].find(',', arcs[0].find(',') + 1)), "ArcAngles(140,20");
    EXPECT_NE(arcs[0].find(",0,90)"), std::string::npos) << arcs[0];
    EXPECT_NE(arcs[1].find(",270,88)"), std::string::npos) << arcs[1];
    // The hold fills the second segment, from 160 to 170, set in by one pixel at its start and
    // from the top.
    EXPECT_EQ(CallsWith(calls, "Line", "dash"), Strings{Line(161, 61, 170, 61)});
    EXPECT_EQ(Calls(calls, "FillPolygon").size(), 2u);
}

// --- extension lines ---------------------------------------------------------------------

TEST(OctaveLines, HooksPointAwayFromTheNotes) {
    struct TCase {
        uint8_t Value;
        std::string Text;
        // The y where the hook ends: 104 + 5 = 109 for the lines above the notes, 104 - 5 = 99 for
        // those below.
        int HookEnd;
    };
    // y0 = 104, R = 1: the hook is 5 units long.
    const TCase cases[] = {{0, "8va", 109}, {1, "8vb", 99}, {2, "15ma", 109}, {3, "15mb", 99}};
    for (const TCase& c : cases) {
        OneStaff s;
        LineMarkAt(s, NewMarkOf(s, itOctaveLine, c.Value), 150, -10, 250, 10, 4);
        const Strings calls = Record(s);
        EXPECT_EQ(TextsDrawn(calls), Strings{c.Text});
        Strings lines = Drawn(calls, "Line");
        lines.erase(lines.begin(), lines.begin() + 5);
        // The hook is recorded first and the extension line last, which the bare case below relies
        // on when it takes back().
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], Line(249, 104, 249, c.HookEnd)) << c.Text;
    }
    // Without number and suffix the line starts at the left end.
    OneStaff bare;
    TQVMark* mark = NewMarkOf(bare, itOctaveLine, 0);
    mark->Data().SetU8(MarkRec::ViewFlags, 3);
    LineMarkAt(bare, mark, 150, -10, 250, 10, 4);
    const Strings calls = Record(bare);
    EXPECT_TRUE(TextsDrawn(calls).empty());
    EXPECT_EQ(Drawn(calls, "Line").back(), Line(150, 104, 249, 104));
}

TEST(Barres, FractionLetterAndFret) {
    OneStaff s;
    TQVMark* mark = NewMarkOf(s, itBarre, 7);
    // Together these flags ask for the fraction and the letter; the fret comes from the value, 7
    // being written as VII. The value word is still 0, so the fraction bar is the one line drawn
    // besides the staff.
    mark->Data().SetU8(MarkRec::ViewFlags, 0x03 | 0x20);
    LineMarkAt(s, mark, 150, -10, 250, 10, 4);
    const Strings calls = Record(s);
    EXPECT_EQ(TextsDrawn(calls), (Strings{"1", "2", "C", "VII"}));
    // The fraction bar from R to 4 units, the small digits at 6 points.
    Strings lines = Drawn(calls, "Line");
    lines.erase(lines.begin(), lines.begin() + 5);
    EXPECT_EQ(lines, Strings{Line(151, 104, 154, 104)});
    const Strings texts = Calls(calls, "TextOut");
    EXPECT_NE(texts[0].find("Baskerville Old Face,6pt"), std::string::npos) << texts[0];
    EXPECT_NE(texts[2].find("Baskerville Old Face,8pt"), std::string::npos) << texts[2];
    // Continued with brackets: the line and a hook 3 units long.
    mark->SetValueWord(1);
    // This replaces all the earlier flags, so the fraction is gone and the hook is the last line
    // recorded.
    mark->Data().SetU8(MarkRec::ViewFlags, 0x40);
    lines = Drawn(Record(s), "Line");
    EXPECT_EQ(lines.back(), Line(249, 104, 249, 107));
}

TEST(ExtensionLines, PalmMutingAndHarmonics) {
    OneStaff muting;
    TQVMark* pm = NewMarkOf(muting, itGuitarLine, 1);
    LineMarkAt(muting, pm, 150, -10, 250, 10, 4);
    EXPECT_EQ(TextsDrawn(Record(muting)), Strings{"P.M."});
    // Without a value word the text stands alone, and just the staff's lines are recorded.
    EXPECT_EQ(Drawn(Record(muting), "Line").size(), 5u);
    pm->SetValueWord(1);
    Strings lines = Drawn(Record(muting), "Line");
    // The line ends in a tick of 2 R either side.
    EXPECT_EQ(lines.back(), Line(249, 102, 249, 106));

    OneStaff harmonic;
    TQVMark* fl = NewMarkOf(harmonic, itHarmonicLine, 4);
    LineMarkAt(harmonic, fl, 150, -10, 250, 10, 4);
    EXPECT_EQ(TextsDrawn(Record(harmonic)), Strings{"FL.V"});
    // Flag 1 drops the prefix and leaves the letter that the value selects.
    fl->Data().SetU8(MarkRec::ViewFlags, 1);
    EXPECT_EQ(TextsDrawn(Record(harmonic)), Strings{"V"});
}

// --- voltas and barre brackets -------------------------------------------------------------

TEST(Voltas, NumberHooksAndEndOffsets) {
    struct TCase {
        const char* What;
        uint8_t Flags;
        int16_t EndY;     // eighths
        std::string Text; // the custom text
        Strings Texts;
        std::string Polyline;
    };
    // The rectangle (150, 80)-(250, 95): R = 1, Z = 3, k = 8.
    const TCase cases[] = {
        {"both hooks", 0, 0, "", {"2."}, "Polyline((151,91) (151,81) (249,81) (249,95))"},
        {"custom text", 0, 0, "1-3", {"1-3"}, "Polyline((151,91) (151,81) (249,81) (249,95))"},
        {"no number, no opening hook", 0x04, 0, "", {}, "Polyline((151,81) (151,81) (249,81) (249,95))"},
        {"no closing hook", 0, -112, "", {"2."}, "Polyline((151,91) (151,81) (249,81) (249,81))"},
    };
    for (const TCase& c : cases) {
        OneStaff s;
        TQVMark* volta = NewMarkOf(s, itVolta, 2);
        // Flag 0x04 takes away the number and the opening hook together. The polyline keeps its
        // four points; the first two simply coincide at (151, 81).
        volta->Data().SetU8(MarkRec::ViewFlags, c.Flags);
        // The offset moves the foot of the closing hook. -112 eighths are 14 pixels, so it goes
        // from 95 up to 81, the height of the line, and the hook has no length left.
        volta->SetEndOffsetY(TQVViewStyle::vsAll, c.EndY);
        // An empty text leaves the volta its number, written as "2."; any other text takes its
        // place.
        volta->SecondText = c.Text;
        MarkAt(s, volta, 150, 80, 250, 95);
        const Strings calls = Record(s);
        EXPECT_EQ(TextsDrawn(calls), c.Texts) << c.What;
        EXPECT_EQ(Drawn(calls, "Polyline"), Strings{c.Polyline}) << c.What;
    }
}

TEST(Voltas, AHiddenVoltaShowsOnlyItsCornersAndKeepsEightUnits) {
    OneStaff s;
    TQVMark* volta = NewMarkOf(s, itVolta, 1);
    volta->Data().SetU8(MarkRec::ViewFlags, 0x80);
    TQVCalcItem& item = MarkAt(s, volta, 150, 80, 250, 95);
    item.DragState = 2;
    // The right edge goes from 250 to 153, which would leave 3 pixels of width. The minimum of 8
    // is kept by moving the left edge to 153 - 8 = 145, and so the first corner is at 145 and not
    // at 150.
    item.Offset = {-97, 0};
    SelectItem(s, item);
    // Flag 0x80 hides the volta, and this view switch is on while it is recorded: the corners
    // appear but no number.
    s.view.FHideShow = true;
    const Strings calls = Record(s);
    EXPECT_TRUE(Calls(calls, "TextOut").empty());
    // Corners around the rectangle kept 8 pixels wide.
    const Strings corners = Drawn(calls, "Polyline");
    ASSERT_EQ(corners.size(), 4u);
    EXPECT_EQ(corners[0], "Polyline((147,80) (145,80) (145,82))");
}

TEST(BarreBrackets, OpenToTheRightInTheirOwnColour) {
    OneStaff s;
    TQVMark* mark = NewMarkOf(s, itBarreBracket, 0);
    mark->Data().SetU32(MarkRec::Color, 0x123456);
    MarkAt(s, mark, 150, 90, 160, 130);
    s.view.DataStyle = TQVDataStyle::dsColorVoices;
    // The pen in the filter carries the colour stored in the mark, so the bracket is found here
    // only if it is drawn in that colour while the view is set to dsColorVoices.
    EXPECT_EQ(CallsWith(Record(s), "Polyline", "pen($00123456,1,solid)"),
              Strings{"Polyline((153,91) (151,91) (151,129) (153,129))"});
}

} // namespace
