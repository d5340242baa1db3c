// Pieces placed apart from the flow: one system each at the piece's point of
// the page it names (every page when it names none), shown in the views of
// the whole score only, stretched in the measures-per-system styles.
#include "pagescore.h"

#include "model/mark.h"
#include "model/scoreview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace qv;
using qvtest::PageScore;

// A flow of three pages (two measures each) and a separate piece of its own
// measures of quarter notes at the point (400, 6000).
struct WithSeparate : PageScore {
    // Set in the constructor body, because the piece is created on the score that the PageScore
    // base has to build first.
    TQVPiece* separate = nullptr;
    TQVPart* separatePart = nullptr;

    // page goes into StartPage as it stands: 0 for every page, otherwise counted from 1. columns
    // must be at least 1, because columns - 1 is used as the last index. notesPerMeasure must
    // divide 512 evenly, or the last note would run past the measure's end.
    explicit WithSeparate(uint16_t page, int columns = 2, int notesPerMeasure = 4) : PageScore(6) {
        PageSize(2100, 2970);
        Quarters(AddPart());
        FourFour();
        // The breaks fall after columns 1 and 3, so the six columns of the flow divide into the
        // pages 0-1, 2-3 and 4-5 that FlowPages expects.
        PageBreak(1);
        PageBreak(3);
        separate = new TQVPiece(&score);
        separate->EnsureColumn(columns - 1);
        separatePart = new TQVPart(separate);
        new TQVVoice(new TQVStaff(separatePart));
        separatePart->EnsureMeasure(columns - 1);
        // A 4/4 measure has 512 ticks: 4 notes give quarters of 128, 16 notes give sixteenths of
        // 32.
        const uint16_t length = static_cast<uint16_t>(512 / notesPerMeasure);
        for (int c = 0; c < columns; ++c) {
            separate->GetColumn(c)->Data().SetU16(ColumnRec::TimeSignature, 0x0404);
            for (uint16_t t = 0; t < 512; t += length)
                Note(separatePart, c, t, length);
        }
        separate->Data().SetU8(PieceRec::Separate, 1);
        separate->Data().SetU16(PieceRec::StartPage, page);
        separate->Data().SetI16(PieceRec::X, 400);
        separate->Data().SetI16(PieceRec::Y, 6000);
    }

    // Picks the systems out by their piece pointer. The page keeps ownership, so the returned
    // pointers serve only while those systems exist; ask again after a new layout or pagination.
    std::vector<const TQVCalcSystem*> SeparateSystems(int page) {
        std::vector<const TQVCalcSystem*> found;
        const TQVCalcPage& p = Page(page);
        for (int s = 0; s < p.SystemCount; ++s)
            if (p.Systems[static_cast<size_t>(s)]->Piece == separate)
                found.push_back(p.Systems[static_cast<size_t>(s)].get());
        return found;
    }
    // The column indexes of the flow's systems on a page.
    std::vector<std::vector<int>> FlowSystems(int page) {
        // One inner list per system, so a comparison with FlowPages checks the number of systems
        // as well as the columns in them.
        std::vector<std::vector<int>> out;
        const TQVCalcPage& p = Page(page);
        for (int s = 0; s < p.SystemCount; ++s) {
            const TQVCalcSystem& system = *p.Systems[static_cast<size_t>(s)];
            if (system.Piece != piece) continue;
            std::vector<int> columns;
            for (int c = 0; c < system.ColumnCount; ++c)
                columns.push_back(system.Columns[static_cast<size_t>(c)]->Index);
            out.push_back(columns);
        }
        return out;
    }
    // Needs a layout first and a c below the piece's column count, since the index is not checked.
    // TickX in the record counts from the column's own start, while StartX and EndX are positions
    // across the page.
    const TQVColumnLayout& SeparateRecord(int c) {
        return *separate->ColumnLayouts()[static_cast<size_t>(c)];
    }
};

// Indexed by page from 0; each page holds a single system of two columns.
const std::vector<std::vector<int>> FlowPages[3] = {{{0, 1}}, {{2, 3}}, {{4, 5}}};

TEST(SeparatePieces, APieceStandsOnThePageItNamesOrOnEveryPage) {
    struct Case {
        uint16_t page;
        std::vector<int> counts; // its systems on pages 0 to 2
    };
    // The start page counts from 1 and the counts begin at page index 0, so 2 gives {0, 1, 0}.
    // Page 9 lies past the end: the piece appears nowhere and no page is added for it, as the page
    // count stays 3.
    const Case cases[] = {{0, {1, 1, 1}}, {2, {0, 1, 0}}, {3, {0, 0, 1}}, {9, {0, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        WithSeparate s(c.page);
        s.Layout();
        ASSERT_EQ(s.PageCount(), 3);
        // 0 means that no system has been seen yet. It cannot be mistaken for a real right edge,
        // as the system begins at 400.
        int32_t right = 0;
        for (int page = 0; page < 3; ++page) {
            // The flow goes on as if the piece were not there.
            EXPECT_EQ(s.FlowSystems(page), FlowPages[page]) << page;
            const auto systems = s.SeparateSystems(page);
            // Asserted rather than expected, because systems[0] is read below. Pages without the
            // piece are skipped once their count is checked.
            ASSERT_EQ(static_cast<int>(systems.size()), c.counts[static_cast<size_t>(page)]) << page;
            if (systems.empty()) continue;
            const TQVCalcSystem& system = *systems[0];
            const TQVCalcPage& p = s.Page(page);
            EXPECT_EQ(system.ColumnCount, 2);
            EXPECT_EQ(system.Left, 400);
            EXPECT_EQ(system.Columns[0]->StartX, 400);
            // The piece has one part with one staff, so its first and last rows coincide and that
            // one row can stand for the system in the checks below.
            ASSERT_EQ(system.FirstStaffRow, system.LastStaffRow);
            const TQVCalcStaff& row = *p.Staves[system.FirstStaffRow];
            EXPECT_NEAR(row.Top, 6000, 8); // a staff is widened to whole line distances about its middle
            EXPECT_EQ(row.Left, 400);
            EXPECT_EQ(row.Right, system.Right);
            EXPECT_EQ(row.Flags & 1, 1);
            EXPECT_GT(system.Bottom, row.Bottom);
            EXPECT_LT(system.Top, row.Top);
            // Laid out the same way on every page it stands on.
            if (right != 0) {
                EXPECT_EQ(system.Right, right);
            }
            right = system.Right;
        }
        // The two pieces keep their own counts: the 2 placed measures are not added to the flow's
        // 6.
        EXPECT_EQ(s.separate->FCalcColumnCount, 2);
        EXPECT_EQ(s.piece->FCalcColumnCount, 6);
    }
}

// Checks the width of the system and then how it is filled. The right offset is added after the
// share of the page is taken, so 120 widens the system by 120 and not by half of that.
TEST(SeparatePieces, InAFourMeasureStyleTwoColumnsTakeHalfThePageWidth) {
    for (const int16_t offset : {0, 120}) {
        SCOPED_TRACE(offset);
        WithSeparate s(1);
        // The style is the score's default, so it is asserted first: the division by 4 below holds
        // for four measures a system.
        ASSERT_EQ(s.score.Align(), 14);
        s.separate->SystemRightOffsets().Set(0, offset);
        s.Layout();
        const auto systems = s.SeparateSystems(0);
        ASSERT_EQ(systems.size(), 1u);
        const TQVCalcSystem& system = *systems[0];
        // Margins of 100 on a page 2100 wide.
        const int32_t width = TenthsToEighths8(2000) - TenthsToEighths8(100);
        // Two of four measures take 2 / 4 of the width. The 4.0 keeps a half that integer division
        // would drop, and the tolerance of 1 leaves room for rounding to whole units.
        EXPECT_NEAR(system.Right - system.Left, width * 2 / 4.0 + offset, 1);
        const TQVColumnLayout& first = s.SeparateRecord(0);
        const TQVColumnLayout& second = s.SeparateRecord(1);
        EXPECT_EQ(first.EndX, second.StartX);
        EXPECT_EQ(second.EndX, system.Right);
        EXPECT_EQ(first.EndX - first.StartX, first.Advance);
        // Equal durations take equal room across the system.
        const int32_t quarter = second.TickX[128] - second.TickX[0];
        for (const TQVColumnLayout* c : {&first, &second})
            for (int t = 128; t < 512; t += 128)
                EXPECT_NEAR(c->TickX[static_cast<size_t>(t) + 128] - c->TickX[static_cast<size_t>(t)],
                            quarter, 1)
                    << t;
    }
}

TEST(SeparatePieces, WhenTheColumnsOverflowOnlyTheLastIsCompressed) {
    WithSeparate s(1, 3, 16);
    // Three measures a system: the three columns of sixteenths get the
    // page's width and need a little more.
    s.score.Settings().SetU8(ScoreRec::Align, 13);
    s.Layout();
    ASSERT_EQ(s.SeparateSystems(0).size(), 1u);
    // Returns the 15 distances between the starts of the 16 notes, at ticks 0, 32 and so on to
    // 480. The step from 480 to the column's end is left out, because the end can absorb a
    // rounding remainder and differ from the rest.
    auto gaps = [&](int c) {
        const TQVColumnLayout& r = s.SeparateRecord(c);
        std::vector<int32_t> out;
        for (int t = 32; t < 512; t += 32)
            out.push_back(r.TickX[static_cast<size_t>(t)] - r.TickX[static_cast<size_t>(t) - 32]);
        return out;
    };
    // The middle column is the reference. Column 0 must match it exactly, so a squeeze spread over
    // several columns would fail here.
    const std::vector<int32_t> natural = gaps(1);
    EXPECT_EQ(gaps(0), natural);
    const std::vector<int32_t> last = gaps(2);
    for (size_t i = 0; i < last.size(); ++i) {
        EXPECT_LT(last[i], natural[i]) << i;
        // Bounds the squeeze from the other side: a note keeps more than half its natural room, so
        // a collapsed column fails too.
        EXPECT_GT(last[i], natural[i] / 2) << i;
    }
    const TQVCalcSystem& system = *s.SeparateSystems(0)[0];
    EXPECT_EQ(s.SeparateRecord(2).EndX, system.Right);
}

TEST(SeparatePieces, InterpolatedPositionsAreSpreadToo) {
    WithSeparate s(1);
    // SetU8 replaces the whole byte, so the three styles named here are the ones in force for this
    // layout.
    s.score.Settings().SetU8(ScoreRec::StyleFlags, LayoutStyle::VoicesApart | LayoutStyle::Interpolated |
                                                       LayoutStyle::FixedSpacing);
    s.Layout();
    ASSERT_EQ(s.SeparateSystems(0).size(), 1u);
    for (int c = 0; c < 2; ++c) {
        const TQVColumnLayout& r = s.SeparateRecord(c);
        EXPECT_EQ(r.Advance, r.Width) << c;
        // The strict comparison over ticks 0, 128, 256 and 384 fails when two quarters share a
        // position, not just when their order is reversed.
        for (int t = 128; t <= 384; t += 128)
            EXPECT_GT(r.TickX[static_cast<size_t>(t)], r.TickX[static_cast<size_t>(t) - 128])
                << c << " " << t;
    }
}

TEST(SeparatePieces, PartAndPieceViewsShowNone) {
    struct Case {
        TQVViewStyle style;
        size_t shown;
    };
    // Score and start page are the same in the three cases, so the view style alone decides
    // between 1 and 0.
    const Case cases[] = {
        {TQVViewStyle::vsComposition, 1}, {TQVViewStyle::vsPiece, 0}, {TQVViewStyle::vsPart, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style));
        WithSeparate s(1);
        TQVScoreView view;
        s.score.AddView(&view);
        s.score.SetActiveWindow(&view);
        // Laid out in the score view first: the piece's columns stay laid out.
        s.Layout();
        // Makes sure the piece has laid out columns before the style changes. A piece with none is
        // left out anyway, and a count of 0 would then prove nothing about the view.
        ASSERT_EQ(s.separate->FCalcColumnCount, 2);
        s.score.SetViewStyle(c.style);
        s.Layout();
        EXPECT_EQ(s.SeparateSystems(0).size(), c.shown);
        // view is declared after s and so destroyed before it. Taking it out first keeps the score
        // from holding a pointer to a dead view.
        s.score.RemoveView(&view);
    }
}

TEST(SeparatePieces, APieceWithoutLaidOutColumnsIsLeftOut) {
    WithSeparate s(2);
    s.Layout();
    ASSERT_EQ(s.SeparateSystems(1).size(), 1u);
    // Layout fills this count in, so the test clears it afterwards and repeats the pagination
    // alone.
    s.separate->FCalcColumnCount = 0;
    s.Repaginate();
    EXPECT_TRUE(s.SeparateSystems(1).empty());
    EXPECT_EQ(s.FlowSystems(1), FlowPages[1]);
}

// A triplet of the piece's first two quarter notes. Placed on every page, or
// paginated again over the same column records, its bracket is sloped each
// time from the end the column layout gave it: the same bracket as on the
// one page that names the piece.
TEST(SeparatePieces, ATupletBracketIsTheSameOnEveryPageAndEveryPass) {
    // Builds a new score for each call and returns copies of the two rectangles, since the score
    // they come from ends with the lambda.
    auto bracket = [](uint16_t page, bool again) {
        WithSeparate s(page);
        s.Note(s.separatePart, 0, 0, 128, 0x52);
        auto* tuplet = static_cast<TQVMark*>(CreateItem(itTuplet, s.separatePart->GetMeasure(0)));
        tuplet->SetValue(3);
        // The value word is the length of one note: three notes of 128 in the time of two last 2 *
        // 128 = 256 ticks, the first two quarters.
        tuplet->SetValueWord(128);
        s.Layout();
        if (again) s.Repaginate();
        const TQVCalcItem* item = tuplet->LayoutItem;
        // The ASSERT macros need a function that returns void, so the lambda records the failure
        // with EXPECT and returns an empty list instead of reading through a null item.
        EXPECT_TRUE(item && item->Row) << page;
        return item ? std::vector<TQVCalcRect>{item->Rect, item->Rect2} : std::vector<TQVCalcRect>{};
    };
    const std::vector<TQVCalcRect> once = bracket(2, false);
    ASSERT_EQ(once.size(), 2u);
    // Values other than 0 show that the bracket really was sloped; rectangles left at 0 would
    // compare equal as well.
    EXPECT_NE(once[1].Top, 0);
    EXPECT_NE(once[1].Bottom, 0);
    EXPECT_EQ(bracket(0, false), once); // on each of three pages
    EXPECT_EQ(bracket(2, true), once);  // paginated twice
    EXPECT_EQ(bracket(0, true), once);
}

// A system of two columns made by hand, on a line 768 eighths wide.
struct HandSystem {
    PageScore s{2};
    PaginationContext ctx;
    TQVCalcSystem system;
    // ticks holds one list per column: the tick positions, then the column's end as the last
    // entry. {10, 20, 30, 40, 50} gives Length 4 and Width 50. An empty list gives 0 for both,
    // which keeps back() off an empty vector and size() - 1 from wrapping around.
    HandSystem(int style, std::vector<std::vector<int32_t>> ticks) {
        s.AddPart();
        ctx = s.Context();
        ctx.AlignStyle = style;
        ctx.LeftMargin = 0;
        // With a left margin of 0 this edge alone sets the line's width, the 768 that the expected
        // values below are built on.
        ctx.RightEdge = 254;
        int32_t x = 0;
        for (size_t i = 0; i < ticks.size(); ++i) {
            // The piece owns the records and the system gets bare pointers. Those stay good when
            // the vector grows, but the reference named record does not, so it is used within its
            // own pass of the loop alone.
            auto& record = s.piece->ColumnLayouts().emplace_back(std::make_unique<TQVColumnLayout>());
            record->Index = static_cast<uint16_t>(i);
            record->Length = static_cast<uint16_t>(ticks[i].empty() ? 0 : ticks[i].size() - 1);
            record->TickX = ticks[i];
            record->Width = static_cast<uint16_t>(ticks[i].empty() ? 0 : ticks[i].back());
            record->Advance = record->Width;
            // Columns are laid end to end: two of width 50 start at 0 and 50, and the second ends
            // at 100.
            record->StartX = x;
            record->EndX = x + record->Width;
            x = record->EndX;
            system.Columns.push_back(record.get());
        }
        system.ColumnCount = static_cast<uint16_t>(ticks.size());
    }
    TQVColumnLayout& Column(int c) { return *system.Columns[static_cast<size_t>(c)]; }
    // Returns how far the right end of the system moved, negative when the system shrinks.
    int64_t Stretch() { return StretchSeparateSystem(ctx, system, *s.piece); }
};

TEST(SeparateStretch, ColumnsShareTheRoomOfTheirStyle) {
    struct Case {
        int style;
        int16_t rightOffset;
        int32_t room;
    };
    // Columns of four ticks 10 apart from a first position of 10.
    const Case cases[] = {{12, 0, 768}, {14, 0, 384}, {14, 120, 504}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << " " << c.rightOffset);
        HandSystem h(c.style, {{10, 20, 30, 40, 50}, {10, 20, 30, 40, 50}});
        h.s.piece->SystemRightOffsets().Set(0, c.rightOffset);
        const int64_t shift = h.Stretch();
        EXPECT_EQ(h.Column(0).Advance + h.Column(1).Advance, c.room);
        // The columns begin 50 + 50 = 100 wide, so the first case moves the end by 768 - 100 =
        // 668.
        EXPECT_EQ(shift, c.room - 100);
        EXPECT_EQ(h.Column(0).EndX, h.Column(1).StartX);
        EXPECT_EQ(h.Column(1).EndX, c.room);
    }
    // Two measures a system: each column gets 93.5 a tick.
    HandSystem h(12, {{10, 20, 30, 40, 50}, {10, 20, 30, 40, 50}});
    // The first positions take 10 + 10, leaving 748 for 8 ticks, or 93.5 each. The step is rounded
    // to 94, which gives 104, 198 and 292, but the end stays at 10 + 4 * 93.5 = 384. The last step
    // is therefore 92, and rounding does not build up from column to column.
    h.Stretch();
    EXPECT_EQ(h.Column(0).TickX, (std::vector<int32_t>{10, 104, 198, 292, 384}));
    EXPECT_EQ(h.Column(1).TickX, (std::vector<int32_t>{10, 104, 198, 292, 384}));
}

TEST(SeparateStretch, AnOverflowIsTakenFromTheLastColumnAlone) {
    HandSystem h(12, {{10, 200, 400, 600, 800}, {10, 200, 400, 600, 800}});
    // The two columns were 1600 wide and now end at 784, and 784 - 1600 = -816.
    EXPECT_EQ(h.Stretch(), -816);
    // The first column keeps the room its notes need.
    EXPECT_EQ(h.Column(0).TickX, (std::vector<int32_t>{10, 200, 400, 600, 692}));
    // The tick positions stay but the end moves in from 800: 600 + 92 = 692, with the same last
    // step of 92 as in the even share above.
    EXPECT_EQ(h.Column(0).Advance, 692);
    EXPECT_EQ(h.Column(0).EndX, 692);
    EXPECT_EQ(h.Column(1).TickX, (std::vector<int32_t>{10, 31, 52, 74, 618}));
    EXPECT_EQ(h.Column(1).Advance, 92);
    EXPECT_EQ(h.Column(1).StartX, 692);
    EXPECT_EQ(h.Column(1).EndX, 784);
}

TEST(SeparateStretch, DegenerateColumnsAndStylesDivideByNothing) {
    struct Case {
        const char* name;
        int style;
        double rightEdge;
        std::vector<std::vector<int32_t>> ticks;
        bool stretched;
    };
    // The first case has a column with no entries and one with a single tick. In the next two the
    // first positions alone, 500 + 500 and 900 + 900, exceed the line. The last two styles must
    // leave the system as it is.
    const Case cases[] = {
        {"no ticks and one tick", 12, 254, {{}, {5, 0}}, true},
        {"no room at all", 12, 25.4, {{500, 0}, {500, 0}}, true},
        {"start widths wider than the room", 49, 254, {{900, 950, 990}, {900, 950, 990}}, true},
        {"ten columns", 10, 254, {{10, 20}, {10, 20}}, false},
        {"proportional style", 50, 254, {{10, 20}, {10, 20}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandSystem h(c.style, c.ticks);
        // Replaces the constructor's 254 in time for Stretch; the column positions come from the
        // lists and do not depend on it.
        h.ctx.RightEdge = c.rightEdge;
        const int64_t shift = h.Stretch();
        if (!c.stretched) {
            EXPECT_EQ(shift, 0);
        }
        for (int i = 0; i < 2; ++i) {
            const TQVColumnLayout& column = h.Column(i);
            // This covers the empty column too: it arrives without entries, and the stretch has to
            // leave it at least one, which is read as TickX[0] below.
            ASSERT_GE(column.TickX.size(), size_t{column.Length} + 1);
            // Stops before the entry at Length, the column's end, which may lie left of the last
            // tick, as the 0 after 5 does in the input {5, 0}.
            for (size_t j = 1; j < column.Length; ++j) {
                EXPECT_GE(column.TickX[j], column.TickX[j - 1]) << i << " " << j;
            }
            EXPECT_GE(column.Advance, column.TickX[0]);
        }
    }
}

} // namespace
