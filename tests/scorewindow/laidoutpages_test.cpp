// Pages that the layout engine laid out, drawn on the recording canvas: the
// drawing reads the layout items as the layout wrote them.
#include <gtest/gtest.h>

#include "model/rest.h"
#include "model/scoreview.h"
#include "render/drawcontext.h"
#include "scorewindow/drawpage.h"
#include "tests/layout/pagescore.h"
#include "tests/render/drawing.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

using namespace qv;
using namespace qvtest;

namespace {

using Strings = std::vector<std::string>;

// A score laid out by the layout engine, and a view that draws its pages.
struct LaidOutScore : PageScore {
    // Points to the score held by the base, so the two have to live together; keeping them in one
    // object ensures that.
    TQVScoreView view;

    explicit LaidOutScore(int columns) : PageScore(columns) {
        view.SetScore(&score);
        view.Style = TQVWindowStyle::wsNormal;
    }

    // Each call records on a fresh canvas, so the strings hold one drawing only. Layout has to run
    // first, because drawing reads the items it wrote.
    Strings Draw(int zoom = 100) {
        TQVRecordingCanvas canvas;
        // At zoom 100 with no offsets, the recorded coordinates are page pixels and can be
        // compared directly with the layout's values divided by 8.
        DrawPage(view, 0, canvas, canvas, zoom, zoom, 0, 0, 0);
        return canvas.Calls();
    }

    // A staff row of the first page in drawn pixels (after Draw).
    const TQVCalcStaff& Row(int index) { return *Page(0).Staves[static_cast<size_t>(index)]; }
};

// A rest of a measure or of a grace-note group.
TQVPause* RestAt(TQVObject* owner, uint16_t tick, uint16_t value) {
    // The cast is unchecked: it relies on itRest creating a TQVPause.
    auto* rest = static_cast<TQVPause*>(CreateItem(itRest, owner));
    rest->Data().SetU16(RestRec::Position, tick);
    rest->Data().SetU16(RestRec::Duration, value);
    rest->Data().SetU16(RestRec::Length, value);
    return rest;
}

// How often each music-font glyph is drawn.
std::map<int, int> GlyphCounts(const Strings& calls) {
    std::map<int, int> counts;
    for (const auto& g : Drawn(calls, "DrawGlyph")) {
        // The glyph code is the last argument, so it is searched for from the end:
        // "DrawGlyph(10,20,75)" gives 75, however many arguments come before it.
        const size_t end = g.rfind(')'), comma = g.rfind(',', end);
        ++counts[std::stoi(g.substr(comma + 1, end - comma - 1))];
    }
    return counts;
}

// The numbers of a call's geometry: "Line(1,2,3,4)" gives 1, 2, 3, 4.
std::vector<double> Numbers(const std::string& call) {
    std::string text = Geometry(call);
    // All but digits, minus signs and points becomes a space, so the stream below can read the
    // numbers one after another. The cast is needed because isdigit is undefined for negative char
    // values.
    for (char& ch : text)
        if (!(std::isdigit(static_cast<unsigned char>(ch)) || ch == '-' || ch == '.')) ch = ' ';
    std::istringstream in(text);
    std::vector<double> numbers;
    for (double v; in >> v;) numbers.push_back(v);
    return numbers;
}

TEST(LaidOutPages, RestsShowTheGlyphOfTheirLaidOutValue) {
    LaidOutScore s(3);
    TQVPart* part = s.AddPart();
    s.FourFour();
    // Longer than its measure: a whole-measure rest.
    RestAt(part->GetMeasure(0), 0, 1024);
    // In these ticks 512 is a whole, 256 a half, 128 a quarter and 64 an eighth, so two halves
    // fill this measure.
    RestAt(part->GetMeasure(1), 0, 256);
    RestAt(part->GetMeasure(1), 256, 256);
    RestAt(part->GetMeasure(2), 0, 128);
    RestAt(part->GetMeasure(2), 128, 64);
    // A rest of a grace-note group.
    auto* group = static_cast<TQVVorschlag*>(CreateItem(itGraceGroup, part->GetMeasure(2)));
    group->Data().SetU16(GraceRec::Position, 256);
    group->Data().SetU16(GraceRec::Duration, 64);
    RestAt(group, 0, 64);
    s.Note(part, 2, 256, 256);
    s.Layout();
    std::map<int, int> rests;
    // Notes, clefs and other signs are glyphs too; only the range of the rests is kept.
    for (const auto& [glyph, count] : GlyphCounts(s.Draw()))
        if (glyph >= 'K' && glyph <= 'R') rests[glyph] = count;
    // K is the rest of 1024, L the two of 256, M the one of 128. N counts two of 64, one in the
    // measure and one in the grace-note group, so losing the group's rest would show as 1.
    EXPECT_EQ(rests, (std::map<int, int>{{'K', 1}, {'L', 2}, {'M', 1}, {'N', 2}}));
}

TEST(LaidOutPages, AWholeOrHalfRestOffTheStaffHasItsLedgerLine) {
    struct Case {
        const char* name;
        uint16_t value;
        int16_t offsetY; // eighths
        int lineBelowTop; // line distances below the rest's top; 0: no line
    };
    // The offsets of 200 eighths move a rest by 25 pixels, up when negative. The last two cases
    // show that both conditions count: a whole rest on the staff gets no line, nor does a quarter
    // rest off it.
    const Case cases[] = {
        {"a whole rest above the staff", 512, -200, 1},
        {"a whole-measure rest above the staff", 1024, -200, 1},
        {"a half rest below the staff", 256, 200, 2},
        {"a whole rest on the staff", 512, 0, 0},
        {"a quarter rest above the staff", 128, -200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaidOutScore s(1);
        TQVPart* part = s.AddPart();
        s.FourFour();
        TQVPause* rest = RestAt(part->GetMeasure(0), 0, c.value);
        // Has to come before Layout, since the expected height is taken from the rectangle that
        // the layout gives the rest.
        rest->SetOffsetY(TQVViewStyle::vsAll, c.offsetY);
        s.Layout();
        const Strings calls = s.Draw();
        // The rest's own lines are black; staff and bar lines are grey on screen.
        Strings lines;
        for (const auto& l : Calls(calls, "Line"))
            if (l.find("pen($00000000") != std::string::npos) lines.push_back(Geometry(l));
        if (c.lineBelowTop == 0) {
            EXPECT_TRUE(lines.empty()) << testing::PrintToString(lines);
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
        const TQVCalcItem& item = *s.ItemsOf(0, rest).front();
        const TQVCalcStaff& row = *item.Row;
        // The height within the staff and the staff's own top are rounded separately, then added.
        // Rounding the sum could be a pixel off: 3.4 and 10.4 give 3 + 10 = 13, but their sum 13.8
        // gives 14.
        const int top = RoundPx(item.Rect.Top * static_cast<double>(row.PixelLineDistance) / row.LineDistance) +
                        RoundPx(row.Top / 8.0);
        const std::vector<double> line = Numbers(lines[0]);
        ASSERT_EQ(line.size(), 4u);
        EXPECT_EQ(line[1], top + c.lineBelowTop * row.PixelLineDistance);
        EXPECT_EQ(line[1], line[3]);
    }
}

// The vertical lines drawn: x, top, bottom.
struct TVertical {
    double X, Top, Bottom;
};
// A line counts as vertical when both x values are equal. The ends are sorted, so a line drawn
// upwards gives the same result: "Line(1,5,1,2)" becomes x 1, top 2, bottom 5.
std::vector<TVertical> Verticals(const Strings& calls) {
    std::vector<TVertical> found;
    for (const auto& l : Calls(calls, "Line")) {
        const std::vector<double> v = Numbers(l);
        if (v.size() >= 4 && v[0] == v[2]) found.push_back({v[0], std::min(v[1], v[3]), std::max(v[1], v[3])});
    }
    return found;
}

TEST(LaidOutPages, AMeasureLineRunsDownToTheBottomLineOfTheLastRowItJoins) {
    struct Case {
        const char* name;
        bool ofTheColumn; // a measure line through every staff, else one of a part
        int lastRow;
    };
    // Each part has one staff, so row 1 is the second part's. Both marks stand at tick 256,
    // halfway through the measure; only their owner differs.
    const Case cases[] = {
        {"through the column's staves", true, 1},
        {"of the first part", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaidOutScore s(1);
        s.Quarters(s.AddPart());
        s.Quarters(s.AddPart());
        s.FourFour();
        if (c.ofTheColumn) {
            s.ColumnMark(0, itBarLine, 256);
        } else {
            auto* line = static_cast<TQVMark*>(CreateItem(itBarLine, s.piece->GetPart(0)->GetMeasure(0)));
            line->SetPosition(256);
        }
        s.Layout();
        const Strings calls = s.Draw();
        const TQVColumnLayout& column = s.Record(0);
        const int top = RoundPx(s.Row(0).Top / 8.0);
        // Every vertical line stays within the system; the measure line is the
        // one inside the column.
        std::vector<TVertical> inside;
        for (const TVertical& v : Verticals(calls)) {
            EXPECT_GE(v.Top, top);
            EXPECT_LE(v.Bottom, s.Row(1).PixelBottom);
            // The margin of 10 pixels on either side leaves out the lines at the column's edges.
            if (v.X > column.StartX / 8.0 + 10 && v.X < column.EndX / 8.0 - 10) inside.push_back(v);
        }
        ASSERT_EQ(inside.size(), 1u);
        EXPECT_EQ(inside[0].Top, top);
        EXPECT_EQ(inside[0].Bottom, s.Row(c.lastRow).PixelBottom);
    }
}

TEST(LaidOutPages, ABracketReachesFromItsPartsTopToTheLastRowItJoins) {
    struct Case {
        const char* name;
        uint16_t furtherParts;
        int lastRow;
    };
    // The first part has two staves, rows 0 and 1, and the second part has row 2. Asking for five
    // further parts does not stop at the last one there is: the bracket falls back to its own part
    // and ends at row 1.
    const Case cases[] = {
        {"the staves of its part", 0, 1},
        {"its part and the next", 1, 2},
        {"more parts than follow: its own part", 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaidOutScore s(1);
        TQVPart* piano = s.AddPart(2);
        s.Quarters(piano);
        s.Quarters(s.AddPart());
        s.FourFour();
        auto* bracket = static_cast<TQVMark*>(CreateItem(itAccolade, piano->GetMeasure(0)));
        bracket->SetValue(2);
        bracket->SetValueWord(c.furtherParts);
        s.Layout();
        const Strings polygons = Drawn(s.Draw(), "Polygon");
        ASSERT_EQ(polygons.size(), 1u);
        std::vector<double> ys;
        const std::vector<double> v = Numbers(polygons[0]);
        // The numbers alternate between x and y, so the y values are at the odd indices.
        for (size_t i = 1; i < v.size(); i += 2) ys.push_back(v[i]);
        const double top = RoundPx(s.Row(0).Top / 8.0);
        const double bottom = s.Row(c.lastRow).PixelBottom;
        EXPECT_NE(std::find(ys.begin(), ys.end(), top), ys.end()) << polygons[0];
        EXPECT_NE(std::find(ys.begin(), ys.end(), bottom), ys.end()) << polygons[0];
        // Together with the exact matches above, this allows the outline one pixel below the
        // bottom line but no more.
        EXPECT_LE(*std::max_element(ys.begin(), ys.end()), bottom + 1) << polygons[0];
    }
}

TEST(LaidOutPages, TheServiceMarkOfALineCountChangeRunsDownToItsRowsBottomLine) {
    LaidOutScore s(1);
    TQVPart* part = s.AddPart();
    s.Quarters(part);
    s.FourFour();
    auto* change = static_cast<TQVMark*>(CreateItem(itStaffLines, part->GetMeasure(0)));
    change->SetPosition(256);
    change->SetValue(5);
    // Without this switch the view is not asked for service marks, which this test picks out by
    // their blue pen.
    s.view.FSpecialShow = true;
    s.Layout();
    std::vector<TVertical> blue;
    // Filtering by pen comes first because Verticals drops the colour; each blue line is then
    // passed on as a list of one.
    for (const auto& l : Calls(s.Draw(), "Line"))
        if (l.find("pen($00FF0000") != std::string::npos)
            for (const TVertical& v : Verticals({l})) blue.push_back(v);
    ASSERT_EQ(blue.size(), 1u);
    EXPECT_EQ(blue[0].Top, RoundPx(s.Row(0).Top / 8.0));
    EXPECT_EQ(blue[0].Bottom, s.Row(0).PixelBottom);
}

} // namespace
