// Slurs and ties, and tuplets.
#include <gtest/gtest.h>

#include "model/liga.h"
#include "tests/render/notationtests.h"

#include <chrono>

using namespace qv;
using namespace qvtest;

namespace {

// A slur from (110, 120) to (150, 120) whose control points stand 10 pixels
// in from its ends and 5 above them.
struct SlurCase : OneStaff {
    TQVLiga* liga = nullptr;
    TQVCalcItem* item = nullptr;
    explicit SlurCase(uint8_t flags, uint8_t penStyle = 0, TQVCalcRect ends = Px(110, 120, 150, 120)) {
        TQVNote* note = NewNote(128);
        liga = Element<TQVLiga>(*this, itLiga, note);
        liga->Data().SetU8(LigaRec::Flags, flags);
        liga->Data().SetU8(LigaRec::LineStyle, penStyle);
        liga->SetControl1X(TQVViewStyle::vsComposition, 80);
        liga->SetControl1Y(TQVViewStyle::vsComposition, -40);
        liga->SetControl2X(TQVViewStyle::vsComposition, -80);
        liga->SetControl2Y(TQVViewStyle::vsComposition, -40);
        item = &At(liga, 0, 110, 110, 150, 120);
        item->Rect2 = ends;
    }
};

TEST(Slurs, ShapesByLineKind) {
    struct TCase {
        const char* Name;
        uint8_t Flags;
        uint8_t PenStyle;
        const char* Prefix;
        std::string Drawn;
    };
    const TCase cases[] = {
        // The filled crescent: back from E along control points 2 pixels
        // further out (1.5 units at 100 %, rounded to even).
        {"tie", 0x10, 0, "FillPath",
         "FillPath(M110,120 C120,115 140,115 150,120 C142,113 118,113 110,120 Z)"},
        {"curve", 0x0C, 0, "FillPath",
         "FillPath(M110,120 C120,115 140,115 150,120 C142,113 118,113 110,120 Z)"},
        {"dashed", 0, 1, "PolyBezier", "PolyBezier((110,120) (120,115) (140,115) (150,120))"},
        {"straight", 0x08, 0, "Line", "Line(110,120,150,120)"},
    };
    for (const TCase& c : cases) {
        SlurCase s(c.Flags, c.PenStyle);
        const Strings drawn = Drawn(Record(s), c.Prefix);
        // The staff lines are lines too: the slur's is the last.
        ASSERT_FALSE(drawn.empty()) << c.Name;
        EXPECT_EQ(drawn.back(), c.Drawn) << c.Name;
    }
}

TEST(Slurs, ADashedCurveTakesItsDashStyle) {
    SlurCase s(0, 2);
    const Strings beziers = Calls(Record(s), "PolyBezier");
    ASSERT_EQ(beziers.size(), 1u);
    EXPECT_NE(beziers[0].find("pen($00000000,0,dot)"), std::string::npos) << beziers[0];
}

TEST(Slurs, TheWavyLineZigzagsAlongTheSlope) {
    SlurCase s(0x04, 0, Px(110, 120, 150, 130));
    const Strings lines = Calls(Record(s), "Polyline");
    ASSERT_EQ(lines.size(), 1u);
    const std::vector<double> n = Numbers(lines[0]);
    // From S, one pixel on and above or below the line, while x < E - 2.
    ASSERT_EQ(n.size(), 2u * 39);
    EXPECT_EQ(std::vector<double>(n.begin(), n.begin() + 6), (std::vector<double>{110, 120, 111, 121.25, 112, 119.5}));
    EXPECT_EQ(n[n.size() - 2], 148);
}

TEST(Slurs, TheWavyLineEndsAtSmallZooms) {
    // One unit rounds to 0 pixels at 50 % and below: the zigzag still steps
    // on by a pixel, flat, and stops at the end.
    for (int zoom : {50, 25}) {
        SlurCase s(0x04, 0, Px(110, 120, 400, 120));
        const auto start = std::chrono::steady_clock::now();
        const Strings lines = Calls(Record(s, zoom), "Polyline");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        ASSERT_EQ(lines.size(), 1u) << zoom;
        const std::vector<double> n = Numbers(lines[0]);
        ASSERT_GT(n.size(), 4u);
        for (size_t i = 3; i < n.size(); i += 2) EXPECT_EQ(n[i], n[1]) << zoom;
        for (size_t i = 2; i < n.size(); i += 2) EXPECT_EQ(n[i], n[i - 2] + 1) << zoom;
        EXPECT_LE(n[n.size() - 2], 400 * zoom / 100 + 1) << zoom;
    }
}

TEST(Slurs, APieceOnEachSideOfASystemBreak) {
    // The layout cuts a slur at the break into two items: each piece keeps
    // its ends level.
    SlurCase s(0x10, 0, Px(250, 120, 300, 120));
    s.AddSystem(800 + 30 * Space);
    s.AddColumn(1600);
    TQVCalcItem& second = s.At(s.liga, 0, 100, 330, 130, 340);
    second.Rect2 = Px(100, 340, 130, 340);
    const Strings paths = Drawn(Record(s), "FillPath");
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0], "FillPath(M250,120 C260,115 290,115 300,120 C292,113 258,113 250,120 Z)");
    EXPECT_EQ(paths[1], "FillPath(M100,340 C110,335 120,335 130,340 C122,333 108,333 100,340 Z)");
}

TEST(Slurs, HiddenInTheScoreViewOnlyItsHandlesAreDrawn) {
    SlurCase s(0x80);
    s.view.FHideShow = true;
    Select(s, *s.item);
    const Strings calls = Record(s);
    EXPECT_TRUE(Calls(calls, "FillPath").empty());
    // Handles at both ends, lines to the control points and their middle.
    EXPECT_EQ(Calls(calls, "Rectangle").size(), 5u);
    Strings red;
    for (const auto& line : Calls(calls, "Line"))
        if (line.find("pen($000000FF") != std::string::npos) red.push_back(Geometry(line));
    EXPECT_EQ(red, Strings({"Line(110,120,120,115)", "Line(150,120,140,115)"}));
}

TEST(Slurs, DraggingAnEndOfASlurWithLevelEndsMovesBoth) {
    SlurCase s(0x08 | 0x10);
    s.item->DragState = 2;
    s.item->Offset = {4, 6};
    EXPECT_EQ(Drawn(Record(s), "Line").back(), "Line(114,126,150,126)");
    SlurCase free(0x08);
    free.item->DragState = 2;
    free.item->Offset = {4, 6};
    EXPECT_EQ(Drawn(Record(free), "Line").back(), "Line(114,126,150,120)");
}

// --- tuplets ----------------------------------------------------------------

struct TupletCase : OneStaff {
    TQVMark* mark = nullptr;
    TQVCalcItem* item = nullptr;
    TupletCase(uint8_t flags, TQVCalcRect line = Px(110, 90, 150, 90)) {
        mark = Element(*this, itTuplet);
        mark->SetValue(3);
        mark->Data().SetU8(MarkRec::ViewFlags, flags);
        item = &At(mark, 0, 110, 80, 150, 92);
        item->Rect2 = line;
    }
};

TEST(Tuplets, NumberAndBracket) {
    const TQVRectF three = MeasureIn("Times New Roman", 7, "3");
    const TQVRectF ratio = MeasureIn("Times New Roman", 7, "3:2");
    const int o3 = static_cast<int>(std::lround(three.Width())), o32 = static_cast<int>(std::lround(ratio.Width()));
    struct TCase {
        const char* Name;
        uint8_t Flags;
        Strings Texts;
        Strings Brackets;
    };
    const TCase cases[] = {
        // A gap for the number in the middle of the bracket, the hooks down.
        {"3", 0, {"3"},
         {"Polyline((110,94) (110,90) (" + At(130 - o3 / 2, 90) + "))",
          "Polyline((150,94) (150,90) (" + At(130 + o3 / 2, 90) + "))"}},
        {"3:2", 0x02, {"3:2"},
         {"Polyline((110,94) (110,90) (" + At(130 - o32 / 2, 90) + "))",
          "Polyline((150,94) (150,90) (" + At(130 + o32 / 2, 90) + "))"}},
        {"no number", 0x04, {}, {"Polyline((110,94) (110,90) (150,90) (150,94))"}},
        // Below the notes the hooks point up.
        {"below", 0x04 | 0x10, {}, {"Polyline((110,86) (110,90) (150,90) (150,86))"}},
        {"no bracket", 0x01, {"3"}, {}},
        {"curved, flagged absent", 0x01 | 0x08, {"3"}, {}},
    };
    for (const TCase& c : cases) {
        TupletCase s(c.Flags);
        const Strings calls = Record(s);
        EXPECT_EQ(Texts(calls), c.Texts) << c.Name;
        EXPECT_EQ(Drawn(calls, "Polyline"), c.Brackets) << c.Name;
    }
    TupletCase curved(0x08 | 0x04);
    EXPECT_EQ(Drawn(Record(curved), "PolyBezier"), Strings{"PolyBezier((110,94) (110,90) (150,90) (150,94))"});
}

TEST(Tuplets, TheNumberSitsOnARisingLine) {
    // From (110, 100) up to (150, 80): the gap and the number follow the line.
    TupletCase s(0, Px(110, 100, 150, 80));
    const TQVRectF box = MeasureIn("Times New Roman", 7, "3");
    const int o = static_cast<int>(std::lround(box.Width()));
    const int d1 = 20 - o / 2, d2 = 20 + o / 2;
    const Strings calls = Record(s);
    EXPECT_EQ(Drawn(calls, "Polyline"),
              Strings({"Polyline((110,104) (110,100) (" + At(110 + d1, 100 - std::lround(d1 * 0.5)) + "))",
                       "Polyline((150,84) (150,80) (" + At(110 + d2, 100 - std::lround(d2 * 0.5)) + "))"}));
    // y = T - H / 2 - (N - W / 2) x b - g, with b = 1/2 and g = 2.
    const std::vector<double> at = Numbers(Calls(calls, "TextOut").at(0));
    EXPECT_NEAR(at[1], 100 - box.Height() / 2 - (20 - box.Width() / 2) * 0.5 - 2, 1e-3);
}

TEST(Tuplets, EndsAboveOneAnotherDrawLevel) {
    // No width to divide the rise by: drawn level, never a division by 0.
    TupletCase s(0, Px(110, 90, 110, 100));
    const Strings calls = Record(s);
    const Strings brackets = Drawn(calls, "Polyline");
    ASSERT_EQ(brackets.size(), 2u);
    for (const auto& b : brackets)
        for (double v : Numbers(b)) EXPECT_TRUE(std::isfinite(v)) << b;
    const TQVRectF box = MeasureIn("Times New Roman", 7, "3");
    EXPECT_NEAR(Numbers(Calls(calls, "TextOut").at(0))[1], 90 - box.Height() / 2, 1e-3);
}

TEST(Tuplets, HandlesAndCrossOfASelectedTupletInALesson) {
    TupletCase s(0x20);
    s.score.FLessonMode = 1;
    Select(s, *s.item);
    const Strings calls = Record(s);
    // Two handles on the end's line, corners and the cross around the box.
    EXPECT_EQ(Drawn(calls, "Rectangle"), Strings({"Rectangle(144,87,150,93)", "Rectangle(138,87,144,93)"}));
    EXPECT_EQ(Calls(calls, "Polyline").size(), 2u + 4);
    EXPECT_EQ(Drawn(calls, "Line").size(), 2u + 5);
}

} // namespace
