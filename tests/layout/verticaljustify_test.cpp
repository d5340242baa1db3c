// A page's staff rows spread down to its bottom margin, the separators
// between its systems, and the rows that stand with a shown row.
#include "pagescore.h"

#include "model/mark.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace qv;
using qvtest::PageScore;

std::vector<int32_t> Tops(PageScore& s, int page) {
    std::vector<int32_t> tops;
    const TQVCalcPage& p = s.Page(page);
    for (int r = 0; r < p.StaffCount; ++r)
        tops.push_back(p.Staves[static_cast<size_t>(r)]->Top);
    return tops;
}

int32_t LastBottom(PageScore& s, int page) {
    const TQVCalcPage& p = s.Page(page);
    return p.Staves[static_cast<size_t>(p.StaffCount - 1)]->Bottom;
}

// Two pages of two systems of three rows on a page of 2100 x 1800 tenths
// with margins of 100: the bottom edge lies at 1700.
struct TwoPages : PageScore {
    TwoPages() : PageScore(8) {
        PageSize(2100, 1800);
        Quarters(AddPart(2));
        Quarters(AddPart());
        FourFour();
        SystemBreak(1);
        PageBreak(3);
        SystemBreak(5);
    }
    void Justify(bool alignStaves, bool alignLastPage, std::vector<uint8_t> flags) {
        score.Settings().SetU8(ScoreRec::AlignStaves, alignStaves);
        score.Settings().SetU8(ScoreRec::AlignLastPage, alignLastPage);
        score.PageFlags() = std::move(flags);
    }
};

constexpr double BottomEdge = 1700;

// The share of each shown row: the room between the last row and the bottom
// edge less the bottom interval, in eighths, over the shown rows.
double Share(int32_t lastBottom, int rows, double bottomInterval) {
    return ((BottomEdge - bottomInterval) * 8 * 96 / 254 - lastBottom) / rows;
}

TEST(JustifyPage, WhichPagesAreSpreadAndByHowMuch) {
    struct Case {
        bool alignStaves, alignLastPage, autoMeasure;
        std::vector<uint8_t> flags;
        bool spread0, spread1;
    };
    const Case cases[] = {
        // A page's own flag spreads it with "Align staves vertically" off.
        {false, false, false, {1}, true, false},
        // Without automatic measures only the pages with their own flag.
        {true, false, false, {}, false, false},
        {true, false, false, {0, 1}, false, true},
        // With them every page the piece goes on from, and the last page
        // when its own option asks for it.
        {true, false, true, {}, true, false},
        {true, true, true, {}, true, true},
        {false, true, true, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "align " << c.alignStaves << " last " << c.alignLastPage
                                        << " auto " << c.autoMeasure << " flags " << c.flags.size());
        TwoPages s;
        s.score.SetAutoMeasure(c.autoMeasure);
        s.Justify(false, false, {});
        s.Layout();
        ASSERT_EQ(s.PageCount(), 2);
        const std::vector<int32_t> before[2] = {Tops(s, 0), Tops(s, 1)};
        const int32_t bottoms[2] = {LastBottom(s, 0), LastBottom(s, 1)};

        s.Justify(c.alignStaves, c.alignLastPage, c.flags);
        s.Layout();
        ASSERT_EQ(s.PageCount(), 2);
        const bool spread[2] = {c.spread0, c.spread1};
        for (int page = 0; page < 2; ++page) {
            const std::vector<int32_t> after = Tops(s, page);
            ASSERT_EQ(after.size(), before[page].size());
            const int k = static_cast<int>(after.size());
            // A system interval of 200 keeps 100 at the bottom.
            const double share = spread[page] ? Share(bottoms[page], k, 100) : 0;
            for (int r = 0; r < k; ++r)
                EXPECT_EQ(after[static_cast<size_t>(r)] - before[page][static_cast<size_t>(r)],
                          static_cast<int32_t>(std::lround(r * std::max(share, 0.0))))
                    << "page " << page << " row " << r;
        }
    }
}

TEST(JustifyPage, TheLastRowLeavesOneShareAndTheBottomInterval) {
    // Files before version 1088 keep the whole system interval below the
    // last row, later ones half of it.
    struct Case {
        int version;
        double systemInterval, kept;
    };
    const Case cases[] = {{1087, 200, 200}, {1088, 200, 100}, {1096, 300, 150}, {1000, 0, 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        TwoPages s;
        s.score.Settings().SetExtended(ScoreRec::SystemInterval, c.systemInterval);
        s.score.SetFileVersion(c.version);
        s.Justify(false, false, {});
        s.Layout();
        const std::vector<int32_t> before = Tops(s, 0);
        const int32_t bottom = LastBottom(s, 0);
        s.Justify(false, false, {1});
        s.Layout();
        const std::vector<int32_t> after = Tops(s, 0);
        const int k = static_cast<int>(after.size());
        ASSERT_GE(k, 3);
        const double share = Share(bottom, k, c.kept);
        EXPECT_GT(share, 0);
        EXPECT_EQ(after[0], before[0]);
        EXPECT_EQ(after[k - 1] - before[k - 1], std::lround((k - 1) * share));
        const double room = (BottomEdge - c.kept) * 8 * 96 / 254 - LastBottom(s, 0);
        EXPECT_NEAR(room, share, 1);
    }
}

// A page set up by hand: rows with their extents, one page flag asking for
// the page to be spread.
struct HandPage {
    PageScore s;
    PaginationContext ctx;
    TQVCalcPage page;
    HandPage() : s(1) {
        s.AddPart();
        ctx = s.Context();
        ctx.Page = &page;
        ctx.BottomEdge = 700;
        ctx.BottomOffset = 0;
        s.score.PageFlags() = {1};
    }
    TQVCalcStaff& Row(int32_t top, bool shown, TQVCalcStaff* link = nullptr) {
        TQVCalcStaff& row = RecordAt(page.Staves, page.StaffCount);
        row.IndexOnPage = page.StaffCount++;
        row.Top = top;
        row.Bottom = top + 224;
        row.GapAbove = top - 100;
        row.GapBelow = top + 300;
        for (int i = 0; i < 4; ++i)
            row.Inner[i] = top + i;
        row.Flags = shown ? 1 : 0;
        row.Link = link;
        return row;
    }
};

TEST(JustifyPage, RowsStandingWithAShownRowStayAndHiddenRowsAddNoShare) {
    HandPage h;
    TQVCalcStaff& first = h.Row(100, true);
    TQVCalcStaff& linked = h.Row(0, false, &first);
    TQVCalcStaff& second = h.Row(500, true);
    TQVCalcStaff& unlinked = h.Row(800, false);
    h.ctx.LastRowBottom = 1024;
    JustifyPageVertically(h.ctx, false);
    // Two shown rows; 100 tenths of the bottom interval are kept.
    const double share = ((700 - 100) * 8 * 96 / 254.0 - 1024) / 2;
    EXPECT_EQ(first.Top, 100);
    EXPECT_EQ(linked.Top, 0);
    EXPECT_EQ(linked.Inner[3], 3);
    const int32_t d = static_cast<int32_t>(std::lround(share));
    EXPECT_EQ(second.Top, 500 + d);
    EXPECT_EQ(second.Bottom, 724 + d);
    EXPECT_EQ(second.GapAbove, 400 + d);
    EXPECT_EQ(second.GapBelow, 800 + d);
    EXPECT_EQ(second.Inner[0], 500 + d);
    EXPECT_EQ(second.Inner[3], 503 + d);
    EXPECT_EQ(unlinked.Top, 800 + static_cast<int32_t>(std::lround(2 * share)));
}

TEST(JustifyPage, EmptyOverfullAndDamagedPagesMoveNothing) {
    struct Case {
        const char* name;
        double bottomEdge, lastRowBottom;
        int rows;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"no rows", 700, 0, 0},
        {"filled past the bottom", 700, 5000, 2},
        {"bottom not a number", nan, 1024, 2},
        {"bottom infinitely low", inf, 1024, 2},
        {"bottom infinitely high", -inf, 1024, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandPage h;
        h.ctx.BottomEdge = c.bottomEdge;
        h.ctx.LastRowBottom = c.lastRowBottom;
        for (int r = 0; r < c.rows; ++r)
            h.Row(100 + 600 * r, true);
        JustifyPageVertically(h.ctx, true);
        for (int r = 0; r < c.rows; ++r)
            EXPECT_EQ(h.page.Staves[static_cast<size_t>(r)]->Top, 100 + 600 * r);
    }
}

TEST(LinkedRows, ARowStandingWithAnotherTakesItsPlace) {
    struct Case {
        int32_t top, bottom; // the linked row's own extents before
        int32_t wantTop, wantBottom, wantGapAbove, wantInner1;
    };
    // The shown row: top 2000, bottom 2224, gaps 1900/2300, inner 2000..2003.
    const Case cases[] = {
        // Without extents of its own the row copies the shown row's.
        {0, 0, 2000, 2224, 1900, 2001},
        // With them it moves by the distance of the tops, keeping its height.
        {1000, 1112, 2000, 2112, 1900, 1001 + 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        HandPage h;
        TQVCalcStaff& shown = h.Row(2000, true);
        TQVCalcStaff& row = h.Row(0, false, &shown);
        row.Top = c.top;
        row.Bottom = c.bottom;
        row.GapAbove = c.top - 100;
        row.GapBelow = c.top + 300;
        row.Inner[0] = c.top;
        row.Inner[1] = c.top + 1;
        row.Inner[2] = row.Inner[3] = -5;
        AlignLinkedStaffRows(h.ctx);
        EXPECT_EQ(row.Top, c.wantTop);
        EXPECT_EQ(row.Bottom, c.wantBottom);
        EXPECT_EQ(row.GapAbove, c.wantGapAbove);
        EXPECT_EQ(row.GapBelow, 2300);
        EXPECT_EQ(row.Inner[0], 2000);
        EXPECT_EQ(row.Inner[1], c.wantInner1);
        EXPECT_EQ(row.Inner[2], 2002);
        EXPECT_EQ(row.Inner[3], 2003);
        EXPECT_EQ(shown.Top, 2000);
    }
}

// Three systems on one page and a separator in force from the first column.
struct Separated : PageScore {
    TQVMark* mark = nullptr;
    explicit Separated(int columns = 6) : PageScore(columns) {
        PageSize(2100, 2970);
        Quarters(AddPart(2));
        FourFour();
        for (int c = 1; c + 1 < columns; c += 2)
            SystemBreak(c);
        mark = ColumnMark(0, itBlockSeparator);
        mark->Data().SetI16(MarkRec::OffsetX, 10);
        mark->Data().SetI16(MarkRec::OffsetY, -4);
    }
    std::vector<TQVCalcItem*> Separators(int column) { return ItemsOf(column, mark); }
};

TEST(Separators, EverySystemButThePagesLastGetsOne) {
    // The mark's offsets move the item, both scaled with the piece.
    for (const double scale : {100.0, 50.0}) {
        SCOPED_TRACE(scale);
        Separated s;
        s.piece->Data().SetDouble(PieceRec::Scale, scale);
        s.Layout();
        ASSERT_EQ(s.Systems(0), (std::vector<std::vector<int>>{{0, 1}, {2, 3}, {4, 5}}));
        const TQVCalcPage& page = s.Page(0);
        TQVCalcItem* items[2] = {};
        TQVCalcRect moved[2];
        for (int system = 0; system < 2; ++system) {
            const std::vector<TQVCalcItem*> found = s.Separators(2 * system);
            ASSERT_EQ(found.size(), 1u);
            items[system] = found[0];
            moved[system] = found[0]->Rect;
            EXPECT_EQ(found[0]->StaffObject, page.Staves[s.System(0, system).LastStaffRow]->Staff);
        }
        EXPECT_TRUE(s.Separators(4).empty());
        EXPECT_EQ(s.mark->FirstLayoutItem, items[1]);
        EXPECT_EQ(items[1]->Prev, items[0]);
        EXPECT_EQ(items[0]->Prev, nullptr);

        // Made again in the same places and linked the same way, now
        // without offsets: at the left edge of the system's last row.
        s.mark->Data().SetI16(MarkRec::OffsetX, 0);
        s.mark->Data().SetI16(MarkRec::OffsetY, 0);
        s.Layout();
        const double f = scale / 100;
        for (int system = 0; system < 2; ++system) {
            ASSERT_EQ(s.Separators(2 * system), std::vector<TQVCalcItem*>{items[system]});
            const TQVCalcRect& r = items[system]->Rect;
            const TQVCalcStaff& row = *page.Staves[s.System(0, system).LastStaffRow];
            EXPECT_EQ(r.Left, row.Left);
            EXPECT_EQ(r.Right - r.Left, std::lround(128 * f));
            EXPECT_EQ(r.Bottom - r.Top, std::lround(112 * f));
            EXPECT_EQ(moved[system].Left - r.Left, std::lround(10 * f));
            EXPECT_EQ(moved[system].Right - r.Right, std::lround(10 * f));
            EXPECT_EQ(moved[system].Top - r.Top, std::lround(-4 * f));
        }
        EXPECT_EQ(s.mark->FirstLayoutItem, items[1]);
        EXPECT_EQ(items[1]->Prev, items[0]);
        EXPECT_EQ(items[0]->Prev, nullptr);
    }
}

TEST(Separators, ARelayoutFromALaterPageLinksToTheKeptPagesSeparator) {
    Separated s(8);
    s.PageBreak(3);
    s.Layout();
    ASSERT_EQ(s.PageCount(), 2);
    ASSERT_EQ(s.Separators(0).size(), 1u);
    ASSERT_EQ(s.Separators(4).size(), 1u);
    TQVCalcItem* first = s.Separators(0)[0];
    s.score.Relayout(1, -1, -1);
    ASSERT_EQ(s.Separators(4).size(), 1u);
    TQVCalcItem* renewed = s.Separators(4)[0];
    // The renewed item may take its old place in the pool: it never links
    // to itself.
    EXPECT_EQ(s.mark->FirstLayoutItem, renewed);
    EXPECT_EQ(renewed->Prev, first);
    EXPECT_EQ(first->Prev, nullptr);
}

} // namespace
