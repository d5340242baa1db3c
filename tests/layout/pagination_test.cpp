// Pages: the page frame, requested and leading pages, the hand-over from one
// piece to the next, relayout from a page, the page cap, breaks, columns too
// wide for a system and the measures-per-system count.
#include "layoutdump.h"
#include "pagescore.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using namespace qv;
using qvtest::PageScore;

// A page width (tenths of a millimetre) whose systems hold three measures of
// four quarter notes.
constexpr double QuartersThreeToASystem = 950;

TEST(PageFrame, MarginsMirroredOnFacingPagesAndTheBookHalfWidth) {
    struct Case {
        bool book, turn, turnFirst;
        int page;
        double left, right;
        int32_t width8;
    };
    // A4 2100 x 2970, left margin 150, right margin 250.
    const Case cases[] = {
        {false, false, false, 0, 150, 1850, 6352}, {false, false, false, 1, 150, 1850, 6352},
        {false, true, false, 0, 150, 1850, 6352},  {false, true, false, 1, 250, 1950, 6352},
        {false, true, true, 0, 250, 1950, 6352},   {false, true, true, 1, 150, 1850, 6352},
        {true, false, false, 0, 150, 800, 3176},   {true, true, false, 1, 250, 900, 3176},
    };
    for (const Case& c : cases) {
        PageScore s;
        s.AddPart();
        s.PageSize(2100, 2970);
        TQVRecord& page = s.score.Page()->Data();
        page.SetExtended(PageRec::LeftMargin, 150);
        page.SetExtended(PageRec::RightMargin, 250);
        page.SetU8(PageRec::Book, c.book);
        page.SetU8(PageRec::Turn, c.turn);
        page.SetU8(PageRec::TurnFirst, c.turnFirst);
        PaginationContext ctx = s.Context();
        s.Engine().FCalcPageCount = c.page;
        PageFrame(ctx);
        SCOPED_TRACE(testing::Message() << "book " << c.book << " turn " << c.turn << " first " << c.turnFirst
                                        << " page " << c.page);
        EXPECT_DOUBLE_EQ(ctx.LeftMargin, c.left);
        EXPECT_DOUBLE_EQ(ctx.RightEdge, c.right);
        EXPECT_EQ(ctx.PageWidth8, c.width8);
        EXPECT_EQ(ctx.PageHeight8, 1123 * 8); // Round(2970 / 2.6458333)
        EXPECT_DOUBLE_EQ(ctx.BottomEdge, 2870);
    }
}

TEST(Pages, RequestedPagesBeyondTheMusicAreEmpty) {
    PageScore s(2);
    s.Quarters(s.AddPart());
    s.FourFour();
    s.PageBreak(0);
    s.score.Settings().SetI32(ScoreRec::PageCount, 5);
    s.Layout();
    ASSERT_EQ(s.PageCount(), 5);
    EXPECT_EQ(s.Systems(0), std::vector<std::vector<int>>{{0}});
    EXPECT_EQ(s.Systems(1), std::vector<std::vector<int>>{{1}});
    for (int p = 0; p < 5; ++p)
        EXPECT_EQ(s.Page(p).NoMusic, p >= 2) << p;
    EXPECT_EQ(s.score.FLastPageColumns, 2);
    EXPECT_EQ(s.score.FLastPageLaidColumns, 2);
}

TEST(Pages, LeadingPagesComeBeforeTheFirstSystem) {
    PageScore s(1);
    s.Quarters(s.AddPart());
    s.FourFour();
    s.score.Settings().SetI16(ScoreRec::LeadingPages, 2);
    s.Layout();
    ASSERT_EQ(s.PageCount(), 3);
    EXPECT_TRUE(s.Page(0).NoMusic);
    EXPECT_TRUE(s.Page(1).NoMusic);
    EXPECT_EQ(s.Page(0).PendingEmptyPages, 1); // counted down as each page ends
    EXPECT_EQ(s.Systems(2), std::vector<std::vector<int>>{{0}});
    EXPECT_EQ(s.Page(2).FirstColumn, 0);
}

TEST(Pages, AutomaticMeasuresFillTheLastPage) {
    PageScore s(2);
    s.PageSize(1000, 1500);
    s.Quarters(s.AddPart());
    s.FourFour();
    s.score.SetAutoMeasure(true);
    s.Layout();
    ASSERT_EQ(s.PageCount(), 1);
    const auto systems = s.Systems(0);
    ASSERT_GT(systems.size(), 1u);
    std::vector<int> placed;
    for (const auto& system : systems)
        placed.insert(placed.end(), system.begin(), system.end());
    ASSERT_GT(placed.size(), 4u);
    for (size_t i = 0; i < placed.size(); ++i)
        EXPECT_EQ(placed[i], static_cast<int>(i));
    // The empty measures after the piece are placed, not laid-out columns.
    EXPECT_EQ(s.Page(0).PlacedColumnCounter, placed.size());
    EXPECT_EQ(s.Page(0).LaidColumnCounter, 2);
    EXPECT_EQ(s.score.FLastPageLaidColumns, 2);
    EXPECT_EQ(s.piece->PlacedColumns(), static_cast<int>(placed.size()));
    // Laid out again, the piece has its own two columns.
    s.Layout();
    EXPECT_EQ(s.Page(0).LaidColumnCounter, 2);
    EXPECT_EQ(s.piece->PlacedColumns(), static_cast<int>(placed.size()));
}

TEST(Pages, AHugePageGetsABoundedNumberOfEmptyMeasures) {
    PageScore s(2);
    s.PageSize(1e7, 1e7);
    s.Quarters(s.AddPart());
    s.FourFour();
    s.score.Settings().SetU16(ScoreRec::EmptyMeasureWidth, 1);
    s.score.SetAutoMeasure(true);
    s.Layout();
    ASSERT_EQ(s.PageCount(), 1);
    EXPECT_GT(s.piece->PlacedColumns(), 2);
    EXPECT_LE(s.piece->PlacedColumns(), 2 + MaxEmptyMeasures + 1);
}

TEST(Pages, TheNextPieceStartsOnThePageWhereTheFirstEnds) {
    PageScore s(2);
    s.PageSize(1000, 2500);
    s.Quarters(s.AddPart());
    s.FourFour();
    auto* second = new TQVPiece(&s.score);
    second->EnsureColumn(2);
    auto* part = new TQVPart(second);
    new TQVVoice(new TQVStaff(part));
    part->EnsureMeasure(2);
    s.Layout();
    ASSERT_EQ(s.PageCount(), 1);
    TQVCalcPage& page = s.Page(0);
    ASSERT_EQ(page.SystemCount, 2);
    EXPECT_EQ(s.System(0, 0).Piece, s.piece);
    EXPECT_EQ(s.System(0, 1).Piece, second);
    EXPECT_EQ(s.System(0, 1).Number, 0); // numbering restarts with the piece
    EXPECT_EQ(page.Staves[s.System(0, 1).FirstStaffRow]->Number, 0);
    EXPECT_EQ(s.Systems(0), (std::vector<std::vector<int>>{{0, 1}, {0, 1, 2}}));
    EXPECT_EQ(page.Piece, 1);
    EXPECT_EQ(second->MeasureOffset, s.piece->MeasureOffset + 2);
    EXPECT_EQ(s.piece->FCalcColumnCount, 2);
    EXPECT_EQ(second->PlacedColumns(), 3);
}

TEST(Pages, ARelayoutFromPageThreeKeepsTheFirstThreePages) {
    PageScore s(6);
    TQVPart* part = s.AddPart();
    s.Quarters(part);
    s.FourFour();
    for (int c = 0; c < 5; ++c)
        s.PageBreak(c);
    s.Layout();
    ASSERT_EQ(s.PageCount(), 6);
    std::vector<TQVCalcPage*> pages;
    for (int p = 0; p < 6; ++p)
        pages.push_back(&s.Page(p));
    const std::string before = qvtest::DumpPages(s.Engine());
    // Columns the relayout does not reach keep what the column layout left.
    for (int c = 0; c < 3; ++c)
        s.Record(c).DurationMs = -1;

    s.Note(part, 4, 64, 32);
    s.score.Relayout(3, -1, -1);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(s.Record(c).DurationMs, -1) << c;
    EXPECT_NE(s.Record(3).DurationMs, -1);
    ASSERT_EQ(s.PageCount(), 6);
    for (int p = 0; p < 6; ++p)
        EXPECT_EQ(&s.Page(p), pages[static_cast<size_t>(p)]);
    const std::string after = qvtest::DumpPages(s.Engine());
    const auto upTo = [](const std::string& text) { return text.substr(0, text.find("page 3:")); };
    EXPECT_EQ(upTo(after), upTo(before));
    EXPECT_EQ(s.Page(3).FirstColumn, s.Page(2).LastColumn + 1);
    EXPECT_EQ(s.Systems(3), std::vector<std::vector<int>>{{3}});
    EXPECT_EQ(s.Systems(4), std::vector<std::vector<int>>{{4}});
}

// A measure column put in or taken out on page 1 while the relayout is
// asked for from page 3: the pages from 1 on change, and the relayout starts
// there, so that every page is what a layout of the whole score makes.
TEST(Pages, ARelayoutStartsAtTheEarlierPageOfAColumnPutInOrTakenOut) {
    struct TCase {
        const char* Name;
        bool PutIn;
    };
    for (const TCase c : {TCase{"put in", true}, TCase{"taken out", false}}) {
        SCOPED_TRACE(c.Name);
        PageScore s(6);
        TQVPart* part = s.AddPart();
        s.Quarters(part);
        s.Note(part, 2, 64, 64); // column 2 spaced unlike the others
        s.FourFour();
        for (int column = 0; column < 5; ++column)
            s.PageBreak(column);
        s.Layout();
        ASSERT_EQ(s.PageCount(), 6);
        if (c.PutIn) {
            s.piece->InsertColumnAt(1)->Data().SetU16(ColumnRec::TimeSignature, 0x0404);
            part->InsertMeasureAt(1);
            for (uint16_t t = 0; t < 512; t += 128)
                s.Note(part, 1, t);
        } else {
            delete s.piece->GetColumn(1);
            delete part->GetMeasure(1);
        }
        s.score.Relayout(3, -1, -1);
        const std::string relaidOut = qvtest::DumpPages(s.Engine());
        s.score.Relayout(0, -1, -1);
        EXPECT_EQ(relaidOut, qvtest::DumpPages(s.Engine()));
        EXPECT_EQ(s.Systems(1), c.PutIn ? (std::vector<std::vector<int>>{{1, 2}})
                                        : (std::vector<std::vector<int>>{{1}}));
    }
}

TEST(Pages, AtMost1001PagesAreMade) {
    PageScore s(1100);
    s.AddPart();
    s.FourFour();
    for (int c = 0; c < 1100; ++c)
        s.PageBreak(c);
    s.Layout();
    EXPECT_EQ(s.PageCount(), 1001);
    // The piece's laid-out count ends at the first column not placed.
    EXPECT_EQ(s.piece->FCalcColumnCount, 1001);
    EXPECT_EQ(s.piece->PlacedColumns(), 1001);
    EXPECT_EQ(s.Systems(1000), std::vector<std::vector<int>>{{1000}});
}

TEST(Pages, EveryColumnOfALongScoreIsPlacedOnceInOrder) {
    constexpr int Measures = 742;
    PageScore s(Measures);
    s.PageSize(2100, 2970, 200);
    s.FourFour();
    for (int p = 0; p < 4; ++p) {
        TQVPart* part = s.AddPart();
        for (int c = 0; c < Measures; ++c)
            for (uint16_t t = 0; t < 512; t += p % 2 ? 128 : 256)
                s.Note(part, c, t, p % 2 ? 128 : 256, static_cast<uint8_t>(0x40 + (c + t / 128) % 7));
    }
    s.Layout();
    ASSERT_GT(s.PageCount(), 1);
    std::vector<int> placed;
    int systems = 0;
    for (int p = 0; p < s.PageCount(); ++p) {
        ASSERT_EQ(s.Page(p).FirstColumn, placed.size()) << p;
        for (const auto& system : s.Systems(p)) {
            ++systems;
            ASSERT_FALSE(system.empty());
            placed.insert(placed.end(), system.begin(), system.end());
        }
    }
    std::vector<int> expected(Measures);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(placed, expected);
    EXPECT_GT(systems, s.PageCount());
    EXPECT_EQ(s.piece->PlacedColumns(), Measures);
    for (int c = 0; c < Measures; ++c) {
        const TQVColumnLayout& record = s.Record(c);
        ASSERT_NE(record.System, nullptr);
        EXPECT_LT(record.StartX, record.EndX) << c;
        EXPECT_LE(record.EndX, record.System->Right + 8) << c;
    }
}

TEST(SystemBreaks, BreaksStoredOnColumnsEndSystemsAndPages) {
    PageScore s(6);
    s.PageSize(1000, 2500);
    s.Quarters(s.AddPart());
    s.FourFour();
    s.SystemBreak(0);
    s.PageBreak(2);    // a page break after column 2
    s.PageBreak(3, 2); // and one with an empty page after column 3
    s.Layout();
    ASSERT_EQ(s.PageCount(), 4);
    EXPECT_EQ(s.Systems(0), (std::vector<std::vector<int>>{{0}, {1, 2}}));
    EXPECT_EQ(s.Systems(1), std::vector<std::vector<int>>{{3}});
    EXPECT_TRUE(s.Page(2).NoMusic);
    EXPECT_EQ(s.Systems(3), (std::vector<std::vector<int>>{{4, 5}}));
}

TEST(SystemBreaks, APageBreakOfASystemThatGoesToTheNextPageTakesEffectThere) {
    // One system a page: the system of column 1 does not fit on the first
    // page, and its page break (with an empty page) belongs to the second.
    PageScore s(3);
    s.Quarters(s.AddPart());
    s.FourFour();
    s.SystemBreak(0);
    s.PageBreak(1, 2);
    s.Layout();
    ASSERT_EQ(s.PageCount(), 4);
    EXPECT_EQ(s.Systems(0), std::vector<std::vector<int>>{{0}});
    EXPECT_EQ(s.Systems(1), std::vector<std::vector<int>>{{1}});
    EXPECT_TRUE(s.Page(2).NoMusic);
    EXPECT_EQ(s.Systems(3), std::vector<std::vector<int>>{{2}});
}

TEST(SystemBreaks, AColumnWiderThanTheSystemStandsAlone) {
    PageScore s(3);
    s.PageSize(1000, 2500);
    s.Quarters(s.AddPart());
    s.FourFour();
    s.Column(1)->SpaceBefore().Set(128, 5000);
    s.Layout();
    ASSERT_EQ(s.PageCount(), 1);
    EXPECT_EQ(s.Systems(0), (std::vector<std::vector<int>>{{0}, {1}, {2}}));
    EXPECT_GT(s.Record(1).Width, s.System(0, 1).Right - s.System(0, 1).Left);
}

// A break a file asked for ends its system where the measures since the
// break before it fit, closed up when they need to (three measures of
// quarters fit a line at the usual spacing, four when their notes close up);
// where they do not fit however close they stand, the layout breaks the
// system and the next one, holding the measures that did not fit, passes
// over that break and is filled as the layout fills it. A break set in the
// score always ends its system.
TEST(SystemBreaks, AFilesBreakIsKeptWhereItsMeasuresFit) {
    struct TCase {
        const char* Name;
        uint8_t Kind;
        std::vector<int> Breaks; // after these columns
        std::vector<std::vector<int>> Systems;
    };
    const TCase cases[] = {
        {"fitting systems", SystemBreakKind::WhereItFits, {1, 4}, {{0, 1}, {2, 3, 4}, {5, 6, 7}, {8, 9}}},
        {"four measures where three fit at the usual spacing",
         SystemBreakKind::WhereItFits,
         {3, 7},
         {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9}}},
        {"one system of four, one of two and one of three",
         SystemBreakKind::WhereItFits,
         {3, 5, 8},
         {{0, 1, 2, 3}, {4, 5}, {6, 7, 8}, {9}}},
        {"one system too long however close",
         SystemBreakKind::WhereItFits,
         {7},
         {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {9}}},
        {"breaks set in the score", SystemBreakKind::Break, {3, 7}, {{0, 1, 2}, {3}, {4, 5, 6}, {7}, {8, 9}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        PageScore s(10);
        s.PageSize(QuartersThreeToASystem, 5000);
        s.Quarters(s.AddPart());
        s.FourFour();
        for (const int column : c.Breaks)
            s.Column(column)->Data().SetU8(ColumnRec::SystemBreak, c.Kind);
        s.Layout();
        ASSERT_EQ(s.PageCount(), 1);
        EXPECT_EQ(s.Systems(0), c.Systems);
    }
}

TEST(SystemBreaks, AMeasureCountPerSystemHoldsEvenWhenTheColumnsOverflow) {
    PageScore s(12);
    s.PageSize(1000, 5000);
    s.Quarters(s.AddPart());
    s.FourFour();
    // Style flags 16 and 64 (both in the default 95) with a proportional
    // style of 54: four measures a system.
    s.score.Settings().SetU8(ScoreRec::Align, 54);
    s.score.Settings().SetSingle(ScoreRec::NoteSpacing, 40.0f);
    s.Layout();
    EXPECT_EQ(s.Systems(0), (std::vector<std::vector<int>>{{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}}));
    const TQVCalcSystem& system = s.System(0, 0);
    int64_t widths = 0;
    for (int c = 0; c < 4; ++c)
        widths += s.Record(c).Width;
    EXPECT_GT(widths, system.Right - system.Left);
}

TEST(Pagination, APartViewShowsTheCursorsPart) {
    PageScore s(4);
    s.PageSize(1000, 3000);
    s.Quarters(s.AddPart());
    TQVPart* shown = s.AddPart(2);
    s.Quarters(shown);
    s.FourFour();
    shown->Data().SetU32(PartRec::PageCount, 3);
    TQVScoreView view;
    s.score.AddView(&view);
    s.score.SetActiveWindow(&view);
    view.FCursorPart = 1;
    s.score.SetViewStyle(TQVViewStyle::vsPart);
    s.Layout();
    ASSERT_EQ(s.PageCount(), 3); // the part's requested page count
    const TQVCalcPage& page = s.Page(0);
    ASSERT_GT(page.SystemCount, 0);
    ASSERT_EQ(page.StaffCount % 2, 0);
    for (int r = 0; r < page.StaffCount; ++r)
        EXPECT_EQ(page.Staves[static_cast<size_t>(r)]->Staff, shown->GetStaff(r % 2)) << r;
    EXPECT_EQ(s.piece->PlacedColumns(), 4);
    s.score.RemoveView(&view);
}

TEST(Pagination, ASecondRelayoutGivesTheSamePages) {
    PageScore s(8);
    s.PageSize(1000, 2000);
    s.Quarters(s.AddPart(2));
    s.Quarters(s.AddPart());
    s.FourFour();
    s.SystemBreak(4);
    s.Layout();
    const std::string pages = qvtest::DumpPages(s.Engine());
    const std::string columns = qvtest::DumpLayout(*s.piece);
    s.Layout();
    EXPECT_EQ(qvtest::DumpPages(s.Engine()), pages);
    EXPECT_EQ(qvtest::DumpLayout(*s.piece), columns);
}

} // namespace
