// The page drawing: staff lines, system lines, the empty end of the
// composition, selection highlights, and records it is given.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "tests/render/drawing.h"
#include "tests/render/testscores.h"

using namespace qv;
using namespace qvtest;

namespace {

using Strings = std::vector<std::string>;

// The y of the horizontal lines drawn in one colour.
std::vector<int> LineYs(const Strings& calls, const std::string& colour = "$00D9D9D9") {
    std::vector<int> ys;
    for (const auto& c : Calls(calls, "Line")) {
        if (c.find(colour) == std::string::npos || c.find("noaa") != std::string::npos) continue;
        const size_t comma = c.find(',');
        ys.push_back(std::stoi(c.substr(comma + 1)));
    }
    return ys;
}

TEST(StaffLines, ShortStavesSitInTheFrameOfAFiveLineStaff) {
    struct TCase {
        int Lines;
        std::vector<int> Ys;
        int Bottom;
    };
    const TCase cases[] = {
        {5, {100, 107, 114, 121, 128}, 128},
        {1, {114}, 121},
        {2, {107, 121}, 121},
        {3, {107, 114, 121}, 121},
        {4, {100, 107, 114, 121}, 121},
        {6, {100, 107, 114, 121, 128, 135}, 135},
    };
    for (const TCase& c : cases) {
        OneStaff s({c.Lines, 0});
        const Strings calls = Record(s);
        EXPECT_EQ(LineYs(calls), c.Ys) << c.Lines;
        const TQVCalcStaff& row = s.Row(0, 0);
        EXPECT_EQ(row.PixelLineDistance, 7);
        EXPECT_EQ(row.PixelBottom, c.Bottom) << c.Lines;
    }
}

TEST(StaffLines, TablatureLinesStandWiderApart) {
    OneStaff s({6, 1});
    EXPECT_EQ(LineYs(Record(s)), (std::vector<int>{92, 101, 110, 119, 128, 137}));
    EXPECT_EQ(s.Row(0, 0).PixelLineDistance, 9);
    EXPECT_EQ(s.Row(0, 0).PixelBottom, 137);
}

TEST(StaffLines, ColourAndWidth) {
    OneStaff s;
    EXPECT_EQ(Calls(Record(s), "Line").front(), "Line(100,100,300,100) pen($00D9D9D9,0.756,solid)");
    s.column->DarkLines = true;
    EXPECT_EQ(Calls(Record(s), "Line").front(), "Line(100,100,300,100) pen($00808080,0.756,solid)");
    for (TQVWindowStyle style : {TQVWindowStyle::wsPrint, TQVWindowStyle::wsExport}) {
        s.view.Style = style;
        EXPECT_EQ(Calls(Record(s), "Line").front(), "Line(100,100,300,100) pen($00000000,0.756,solid)");
    }
    s.view.Style = TQVWindowStyle::wsNormal;
    s.column->DarkLines = false;
    s.parts[0]->GetStaff(0)->Data().SetDouble(StaffRec::Scale, 50);
    EXPECT_EQ(Calls(Record(s), "Line").front(), "Line(100,100,300,100) pen($00D9D9D9,0.378,solid)");
}

TEST(StaffLines, CutWhereTheLineCountChanges) {
    OneStaff s;
    s.column->TickX.assign(513, 800); // tick t at x = 200
    TQVMark* mark = static_cast<TQVMark*>(CreateItem(itStaffLines, s.Measure(0)));
    mark->SetValueWord(1);
    TQVCalcItem& change = s.NewItem(mark, 0, 0, 0, 0, {}, 256);
    s.StaffRecord(0, 0).LineCountItems.push_back(&change);
    // The staff lines alone, without the change's service mark. The new
    // count rules from a space before the change's tick.
    s.view.FSpecialShow = false;
    EXPECT_EQ(Drawn(Record(s), "Line"),
              (Strings{"Line(100,100,193,100)", "Line(100,107,193,107)", "Line(100,114,193,114)",
                       "Line(100,121,193,121)", "Line(100,128,193,128)", "Line(193,114,300,114)"}));
    EXPECT_EQ(s.Row(0, 0).PixelBottom, 121);
    // A change at the measure's start rules from the column's left edge.
    change.Tick = 0;
    EXPECT_EQ(Drawn(Record(s), "Line"), (Strings{"Line(100,114,300,114)"}));
    change.Tick = 256;
    // A change made in an earlier column rules from the column's start.
    change.Owner = nullptr;
    change.Flags = CalcFlag::PageItem;
    EXPECT_EQ(Drawn(Record(s), "Line"), (Strings{"Line(100,114,300,114)"}));
}

TEST(StaffLines, NoneForHiddenStavesAndRowsNotShown) {
    OneStaff s;
    s.StaffRecord(0, 0).Hidden = true;
    EXPECT_TRUE(LineYs(Record(s)).empty());
    EXPECT_EQ(s.Row(0, 0).PixelLineDistance, 7);
    s.StaffRecord(0, 0).Hidden = false;
    s.Row(0, 0).Flags = 0;
    EXPECT_TRUE(LineYs(Record(s)).empty());
}

TEST(StaffLines, PartViewsSkipTheColumnsAMeasureRestCovers) {
    OneStaff s;
    s.column->Merged = true;
    EXPECT_FALSE(LineYs(Record(s)).empty());
    s.score.SetViewStyle(TQVViewStyle::vsPart);
    EXPECT_TRUE(LineYs(Record(s)).empty());
}

TEST(StaffLines, TheLastSystemEndsAtTheFinalBarLineWhereItsEmptyMeasuresAreCut) {
    // Two staves in three columns; the composition ends after the second
    // column, whose right edge is its final bar line.
    PageBuilder b({{{5, 0}, {5, 0}}});
    b.AddSystem(800);
    b.AddColumn(800);
    b.AddColumn(800);
    b.AddColumn(800);
    const int finalBar = static_cast<int>(std::lround(b.system->Columns[1]->EndX / 8.0));
    const int margin = static_cast<int>(std::lround(b.system->Columns[2]->EndX / 8.0));
    struct TCase {
        TQVWindowStyle Style;
        int32_t End; // the composition's column count
        bool PrintEmpty;
        int Right;
    };
    const int32_t all = std::numeric_limits<int32_t>::max();
    const TCase cases[] = {
        {TQVWindowStyle::wsExport, 2, false, finalBar},
        {TQVWindowStyle::wsPrint, 2, false, finalBar},
        {TQVWindowStyle::wsPreview, 2, false, finalBar},
        {TQVWindowStyle::wsView, 2, false, finalBar}, // the viewer shows pages as they print
        {TQVWindowStyle::wsExport, 2, true, margin}, // "Print empty measures" keeps them
        {TQVWindowStyle::wsNormal, 2, false, margin}, // the editor shows the empty measures
        {TQVWindowStyle::wsExport, all, false, margin}, // a full system reaches the margin
    };
    for (const TCase& c : cases) {
        b.view.Style = c.Style;
        b.score.FLastPageLaidColumns = c.End;
        b.score.Settings().SetU8(ScoreRec::PrintEmptyMeasures, c.PrintEmpty ? 1 : 0);
        std::map<int, int> rightOfLine; // staff line y -> right end of its last segment
        int systemLines = 0;
        for (const auto& l : Calls(Record(b), "Line")) {
            int x1, y1, x2, y2;
            ASSERT_EQ(std::sscanf(l.c_str(), "Line(%d,%d,%d,%d)", &x1, &y1, &x2, &y2), 4) << l;
            if (l.find("noaa") != std::string::npos) ++systemLines;
            else if (y1 == y2) rightOfLine[y1] = std::max(rightOfLine[y1], x2);
        }
        const int row = static_cast<int>(c.Style) * 10 + c.End % 10 + c.PrintEmpty;
        EXPECT_EQ(rightOfLine.size(), 10u) << row; // every line of both staves
        for (const auto& [y, right] : rightOfLine) EXPECT_EQ(right, c.Right) << row << " y " << y;
        EXPECT_EQ(systemLines, 1) << row;
    }
}

TEST(SystemLines, JoinTheStavesAtTheStartOfEachBlockOfColumns) {
    PageBuilder b({{{5, 0}, {5, 0}}});
    b.AddSystem(800);
    b.AddColumn(800);
    b.AddColumn(800);
    b.AddColumn(800);
    b.system->Columns[2]->StartX += 80; // a gap before the third column
    b.system->Columns[2]->EndX += 80;
    const Strings lines = Calls(Record(b), "Line");
    Strings systemLines;
    for (const auto& l : lines)
        if (l.find("noaa") != std::string::npos) systemLines.push_back(Geometry(l));
    EXPECT_EQ(systemLines, (Strings{"Line(57,100,57,226)", "Line(267,100,267,226)"}));
    // One staff: no system line.
    OneStaff one;
    for (const auto& l : Calls(Record(one), "Line")) EXPECT_EQ(l.find("noaa"), std::string::npos);
}

TEST(EmptyEnd, PrintPreviewPrintAndExportLeaveOutTheEmptyEndOfTheComposition) {
    PianoPiece piano; // columns 0 to 2 in the first system, 3 and 4 in the second
    piano.score.FLastPageLaidColumns = 2;
    auto counts = [&] {
        const Strings calls = Record(piano);
        return std::pair<size_t, size_t>(Calls(calls, "Line").size(), Calls(calls, "DrawGlyph").size());
    };
    const auto normal = counts();
    piano.view.Style = TQVWindowStyle::wsPreview;
    const auto cut = counts();
    // The second system is left out, the third column too: its items and,
    // the composition ending in this system, its staff lines.
    EXPECT_LT(cut.first, normal.first);
    EXPECT_LT(cut.second, normal.second);
    const Strings calls = Record(piano);
    const double third = piano.piece->ColumnLayouts()[2]->StartX / 8.0;
    for (const auto& g : Drawn(calls, "DrawGlyph")) {
        const double x = std::stod(g.substr(g.find('(') + 1));
        EXPECT_LT(x, third) << g; // nothing of the third column
    }
    for (int y : LineYs(calls, "$00D9D9D9")) EXPECT_LT(y, 300);
    // "Print empty measures" keeps the columns, "Print empty lines" the systems.
    piano.score.Settings().SetU8(ScoreRec::PrintEmptyMeasures, 1);
    piano.score.Settings().SetU8(ScoreRec::PrintEmptyLines, 1);
    EXPECT_EQ(counts(), normal);
}

TEST(Highlights, SelectedItemsAreFilledUnderTheMusic) {
    OneStaff s;
    TQVNote* note = s.NewNote(128);
    TQVCalcItem& head = s.At(note, 0, 110, 107, 118, 114);
    TQVCalcItem& stem = s.At(note, CalcKind::Stem, 117, 80, 118, 110);
    auto* slur = CreateItem(itLiga, s.Measure(0));
    TQVCalcItem& curve = s.At(slur, 0, 120, 90, 160, 100);
    s.view.FSelPieces.push_back(std::make_unique<TQVSelPiece>());
    s.view.FSelPieces[0]->Piece = s.piece;
    s.view.FSelPieces[0]->GetMeasureList(0) = {&head, &stem, &curve};
    const Strings calls = Record(s);
    const Strings fills = Calls(calls, "FillRect");
    EXPECT_EQ(fills, (Strings{"FillRect(110,107,118,114) brush($00B4FFB4,solid)",
                              "FillRect(117,80,118,110) brush($00B4FFB4,solid)"}));
    // Under everything: before the staff lines.
    EXPECT_EQ(calls.front(), fills.front());
    s.view.Style = TQVWindowStyle::wsExport;
    EXPECT_TRUE(Calls(Record(s), "FillRect").empty());
}

TEST(Pages, OnlyLaidOutPagesAreDrawn) {
    PianoPiece piano;
    EXPECT_FALSE(Record(piano, 100, 0).empty());
    EXPECT_TRUE(Record(piano, 100, 1).empty());
    EXPECT_TRUE(Record(piano, 100, -1).empty());
    piano.Engine().FCalcPageCount = 5; // more pages counted than records exist
    EXPECT_TRUE(Record(piano, 100, 3).empty());
    // A view without a score draws nothing.
    TQVScoreView alone;
    TQVRecordingCanvas canvas;
    DrawPage(alone, 0, canvas, canvas, 100, 100, 0, 0, 0);
    EXPECT_TRUE(canvas.Calls().empty());
    EXPECT_EQ(LaidOutPageCount(piano.score), 1);
}

TEST(Pages, IndexesReadFromTheRecordsAreKeptToTheRecordsThatExist) {
    PianoPiece piano;
    const size_t whole = Record(piano).size();
    TQVCalcSystem& system = *piano.page->Systems[0];
    system.LastStaffRow = 500;
    system.ColumnCount = 40;
    piano.page->SystemCount = 9;
    system.Columns.push_back(nullptr);
    for (auto& item : piano.piece->ColumnLayouts()[0]->Items) {
        item->EndStaffRow = 1000;
        item->Tick = 60000;
    }
    piano.piece->ColumnLayouts()[1]->Parts.clear();
    piano.piece->ColumnLayouts()[2]->TickX.clear();
    piano.piece->ColumnLayouts()[0]->ItemCount = 60000;
    EXPECT_GT(Record(piano).size(), whole / 2);
}

} // namespace
