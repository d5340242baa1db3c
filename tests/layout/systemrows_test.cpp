// System rows: heights and distances, the settings of a system, and which
// staves a system shows.
#include "pagescore.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;
using qvtest::PageScore;

// A line space of 8 pixels (21.17 tenths of a millimetre) makes a staff
// exactly 256 eighths high, so no staff is widened to its lines.
constexpr double LineSpace = 254.0 / 12;

TEST(SystemRows, AStaffIsFourLineSpacesAndTheLastStaffTakesTheSystemInterval) {
    struct Case {
        double staffScale;
        double height;    // tenths of a millimetre
        double staffGap;  // below a staff
        double systemGap; // below the system's last staff
    };
    const Case cases[] = {{100, 4 * LineSpace, 120, 200}, {50, 2 * LineSpace, 60, 200}};
    for (const Case& c : cases) {
        PageScore s(2);
        s.PageSize(1000, 3000);
        s.score.Page()->Data().SetExtended(PageRec::LineSpace, LineSpace);
        TQVPart* part = s.AddPart(2);
        for (int st = 0; st < 2; ++st)
            part->GetStaff(st)->SetScale(c.staffScale);
        s.Quarters(part);
        s.FourFour();
        s.SystemBreak(0);
        s.Layout();
        SCOPED_TRACE(c.staffScale);
        ASSERT_EQ(s.Page(0).SystemCount, 2);
        auto& rows = s.Page(0).Staves;
        EXPECT_NEAR(rows[0]->Y, c.height + c.staffGap, 1e-9);
        EXPECT_NEAR(rows[1]->Y, c.height + c.systemGap, 1e-9);
        const double top = 100 + 200; // top margin and the score's system interval
        EXPECT_EQ(rows[0]->Top, TenthsToEighths8(top));
        EXPECT_EQ(rows[0]->Bottom, TenthsToEighths8(top + c.height));
        EXPECT_EQ(rows[1]->Top, TenthsToEighths8(top + c.height + c.staffGap));
        EXPECT_EQ(rows[2]->Top, TenthsToEighths8(top + 2 * c.height + c.staffGap + c.systemGap));
        // Half-way between two rows.
        EXPECT_EQ(rows[0]->GapBelow, (rows[0]->Bottom + rows[1]->Top) / 2);
        EXPECT_EQ(rows[1]->GapAbove, rows[0]->GapBelow);
        EXPECT_EQ(rows[0]->LineDistance, c.staffScale == 100 ? 64 : 32);
    }
}

TEST(SystemRows, EmptyRowsMarkedHiddenLeaveTheSystem) {
    struct Case {
        bool notes0, notes1, hiddenMark1;
        uint8_t shown0, shown1;
        int link0, link1; // the row a hidden row stands with, -1 none
    };
    const Case cases[] = {
        {false, false, false, 1, 0, -1, 0}, // all empty: the first staff stays
        {false, true, false, 0, 1, 1, -1},
        {true, true, false, 1, 1, -1, -1},
        {true, true, true, 1, 0, -1, 0}, // a hidden-staff mark in every column
    };
    for (const Case& c : cases) {
        PageScore s(2);
        TQVPart* first = s.AddPart();
        TQVPart* second = s.AddPart();
        if (c.notes0) s.Quarters(first);
        if (c.notes1) s.Quarters(second);
        s.FourFour();
        s.piece->RowFlags().Set(0, 1);
        if (!c.hiddenMark1) s.piece->RowFlags().Set(1, 1);
        s.Layout();
        if (c.hiddenMark1) {
            for (int col = 0; col < 2; ++col)
                s.Record(col).Parts[1].Staves[0].Hidden = true;
            s.Repaginate();
        }
        SCOPED_TRACE(testing::Message() << c.notes0 << c.notes1 << c.hiddenMark1);
        auto& rows = s.Page(0).Staves;
        ASSERT_EQ(s.Page(0).StaffCount, 2);
        EXPECT_EQ(rows[0]->Flags, c.shown0);
        EXPECT_EQ(rows[1]->Flags, c.shown1);
        EXPECT_EQ(rows[0]->Link, c.link0 < 0 ? nullptr : rows[static_cast<size_t>(c.link0)].get());
        EXPECT_EQ(rows[1]->Link, c.link1 < 0 ? nullptr : rows[static_cast<size_t>(c.link1)].get());
        // The last row shown takes the system interval below it, also when
        // the system's last row is hidden.
        const double height = 4 * 17.5;
        if (c.shown0) {
            EXPECT_NEAR(rows[0]->Y, height + (c.shown1 ? 120 : 200), 1e-9);
        }
        if (c.shown1) {
            EXPECT_NEAR(rows[1]->Y, height + 200, 1e-9);
        }
        const TQVCalcSystem& system = s.System(0, 0);
        EXPECT_EQ(system.Parts[0]->Flags & 1, c.shown0 ? 0 : 1);
        EXPECT_EQ(system.Parts[1]->Flags & 1, c.shown1 ? 0 : 1);
    }
}

TEST(SystemSettings, StyleMeasuresAndSpacingOfASystem) {
    struct Case {
        uint8_t align, styleFlags, stored;
        bool separate;
        int style, measures, noteInterval;
        bool alignFlag;
        double spacing; // 0: the score's
    };
    const double scoreSpacing = 3.5 * 96 / 254;
    const Case cases[] = {
        {14, 95, 0, false, 14, 10000, 0, false, scoreSpacing},
        {14, 95 & ~0x08, 0, false, 14, 10000, 32, false, scoreSpacing},
        {14, 95, 0x8C, false, 12, 2, 0, true, scoreSpacing},
        {75, 95, 0, false, 75, 25, 0, false, scoreSpacing},
        {75, 95 & ~0x40, 0, false, 75, 10000, 0, false, scoreSpacing},
        {120, 95, 0, true, 50, 10000, 0, false, scoreSpacing},
    };
    for (const Case& c : cases) {
        PageScore s(1);
        s.AddPart();
        s.score.Settings().SetU8(ScoreRec::Align, c.align);
        s.score.Settings().SetU8(ScoreRec::StyleFlags, c.styleFlags);
        s.piece->Data().SetU8(PieceRec::Separate, c.separate);
        if (c.stored) s.piece->SystemAlignment().Set(3, c.stored, 0);
        PaginationContext ctx = s.Context();
        ctx.SystemNumber = 3;
        SystemSettings(ctx);
        SCOPED_TRACE(testing::Message() << int(c.align) << " " << int(c.styleFlags) << " " << int(c.stored));
        EXPECT_EQ(ctx.AlignStyle, c.style);
        EXPECT_EQ(ctx.MeasuresPerSystem, c.measures);
        EXPECT_EQ(ctx.NoteInterval, c.noteInterval);
        EXPECT_EQ(ctx.SystemAlignFlag, c.alignFlag);
        EXPECT_NEAR(ctx.NoteSpacing, c.spacing, 1e-5);
    }
    // A proportional style without a note spacing spaces by the style.
    PageScore s(1);
    s.AddPart();
    s.score.Settings().SetU8(ScoreRec::Align, 60);
    s.score.Settings().SetSingle(ScoreRec::NoteSpacing, 0);
    PaginationContext ctx = s.Context();
    EXPECT_EQ(ctx.NoteSpacing, 80);
}

} // namespace
