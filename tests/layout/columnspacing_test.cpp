// The spacing of a column's ticks, the room of lyric syllables, the final
// positions of a column in its system, the note spacing across a system and
// the stretching of finished systems.
#include "layout/measurecanvas.h"
#include "model/lyric.h"
#include "pagescore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace qv;
using qvtest::PageScore;

TQVCalcItem* NoteItem(PageScore& s, int column, const TQVItem* note) {
    auto items = s.ItemsOf(column, note);
    return items.empty() ? nullptr : items.front();
}

TEST(ColumnPositions, VoicesSpacedTogetherGetAGridByTheRoomLeft) {
    struct Case {
        uint16_t width;
        int grid;
    };
    // The room after the start widths: up to 256 eighths a grid of 32
    // ticks, up to 512 a grid of 16, more a grid of 8.
    const Case cases[] = {{200, 32}, {256, 32}, {400, 16}, {600, 8}};
    for (const Case& c : cases) {
        PageScore s(1);
        s.AddPart();
        s.FourFour();
        s.score.Settings().SetU8(ScoreRec::StyleFlags, 95 & ~LayoutStyle::VoicesApart);
        s.Layout();
        TQVColumnLayout& record = s.Record(0);
        record.PlacedFlag = 0;
        record.ClefWidth = record.KeyWidth = record.TimeWidth = record.StartGap = record.RepeatStartWidth = 0;
        record.StaffFlags = ColumnStaffFlag::RestsSeen;
        std::fill(record.TickWork.begin(), record.TickWork.end(), 0);
        record.Width = c.width;
        PaginationContext ctx = s.Context();
        ctx.Column = &record;
        ctx.ColumnIndex = 0;
        FixColumnPositions(ctx);
        const auto& x = record.TickX;
        const int g = c.grid;
        SCOPED_TRACE(c.width);
        EXPECT_EQ(record.PlacedFlag, 1);
        EXPECT_EQ(record.Advance, c.width);
        // One grid step is 8 eighths wide, the ticks between are spread.
        EXPECT_EQ(x[2 * g] - x[g], 8);
        EXPECT_EQ(x[g + g / 2] - x[g], 4);
        EXPECT_EQ(x[4 * g] - x[2 * g], 16);
    }
}

TEST(ColumnSpacing, TicksOfLaterPositionsStandAStaffSpaceApart) {
    PageScore s(1);
    TQVPart* a = s.AddPart();
    TQVPart* b = s.AddPart();
    s.FourFour();
    TQVNote* a0 = s.Note(a, 0, 0, 4);
    TQVNote* a4 = s.Note(a, 0, 4, 124);
    TQVNote* b0 = s.Note(b, 0, 0, 5);
    TQVNote* b5 = s.Note(b, 0, 5, 123);
    s.Layout();
    auto weights = [&](const TQVNote* note, uint16_t left, uint16_t right) {
        TQVCalcItem* c = NoteItem(s, 0, note);
        ASSERT_NE(c, nullptr);
        c->LeftWeight = left;
        c->RightWeight = right;
    };
    weights(a0, 4, 25); // the first part's note needs room after it
    weights(a4, 1, 4);
    weights(b0, 4, 0); // the second part's notes need almost none
    weights(b5, 1, 4);
    s.Repaginate();
    const auto& p = s.Record(0).TickWork;
    EXPECT_EQ(p[4] - p[0], (25 + 1) * 8);
    EXPECT_EQ(p[5] - p[4], s.Context().LineDistance);
}

TEST(ColumnSpacing, TheDurationMinimumOfProportionalStyles) {
    struct Case {
        uint8_t flags;
        bool minimum;
    };
    // A whole note in the proportional style 55 needs (55 - 49) x 32 = 192
    // units after it, unless flag 4 spares notes ending in the last ticks.
    const Case cases[] = {{95 & ~0x10 & ~0x04, true}, {95 & ~0x10, false}};
    for (const Case& c : cases) {
        PageScore s(1);
        TQVPart* part = s.AddPart();
        s.FourFour();
        TQVNote* note = s.Note(part, 0, 0, 512);
        s.score.Settings().SetU8(ScoreRec::Align, 55);
        s.score.Settings().SetU8(ScoreRec::StyleFlags, c.flags);
        s.Layout();
        const TQVCalcItem* item = NoteItem(s, 0, note);
        ASSERT_NE(item, nullptr);
        const auto& p = s.Record(0).TickWork;
        EXPECT_EQ(p[512] - p[0], (c.minimum ? 192 : item->RightWeight) * 8) << int(c.flags);
    }
}

TEST(LyricRoom, ASyllableMakesRoomForTheOneBeforeIt) {
    struct Case {
        uint8_t verse;
        int32_t top; // of the later syllable's box
        bool room;
    };
    const Case cases[] = {{0, 400, true}, {1, 400, false}, {0, 416, false}, {0, 415, true}};
    for (const Case& c : cases) {
        PageScore s(1);
        TQVPart* part = s.AddPart();
        s.Quarters(part);
        s.FourFour();
        s.Layout();
        const auto& p = s.Record(0).TickWork;
        const int32_t before = p[128] - p[0];

        std::vector<std::unique_ptr<TQVCalcItem>> items;
        auto syllable = [&](uint16_t tick, uint8_t verse, TQVCalcRect rect) {
            auto* lyric = static_cast<TQVLyric*>(CreateItem(itLyric, part->GetMeasure(0)));
            lyric->Data().SetU16(LyricRec::Position, tick);
            lyric->Data().SetU8(LyricRec::Verse, verse);
            auto item = std::make_unique<TQVCalcItem>();
            item->Owner = &s.Record(0);
            item->Item = lyric;
            item->Tick = tick;
            item->Rect = rect;
            s.Record(0).LyricItems.push_back(item.get());
            items.push_back(std::move(item));
            return lyric;
        };
        TQVLyric* first = syllable(0, 0, {-40, 400, 300, 480});
        TQVLyric* second = syllable(128, c.verse, {-40, c.top, 100, c.top + 80});
        s.Repaginate();

        TQVMeasureCanvas& canvas = s.Engine().MeasureCanvas();
        canvas.SetFontName(s.score.TextFonts()[24].Name);
        canvas.SetFontSize(s.score.TextFonts()[24].Size * 8.0);
        canvas.SetFontStyle(0);
        // A word space and half a space more between them.
        const int32_t needed = 300 + 40 + canvas.TextWidth(" ") + canvas.TextWidth(" ") / 2 +
                               s.score.Settings().U16(ScoreRec::AfterSyllables);
        SCOPED_TRACE(testing::Message() << int(c.verse) << " " << c.top);
        ASSERT_LT(before, needed);
        EXPECT_EQ(p[128] - p[0], c.room ? needed : before);
        EXPECT_EQ(first->NextSyllable, c.verse == 0 ? second : nullptr);
    }
}

TEST(NoteSpacing, ASystemWithoutRoomIsCompressedWithoutDividingByZero) {
    // Columns whose room after their first tick is 0 or less, in a system
    // with no room at all: the shares and the compression stay finite.
    PageScore s(2);
    s.Quarters(s.AddPart());
    s.FourFour();
    s.Layout();
    for (int c = 0; c < 2; ++c) {
        TQVColumnLayout& record = s.Record(c);
        record.EndBarWidth = record.EndKeyWidth = record.EndTimeWidth = 0;
        record.Advance = static_cast<uint16_t>(record.TickX[0]);
    }
    for (int32_t room : {0, -500}) {
        PaginationContext ctx = s.Context();
        ctx.ColumnIndex = 0;
        ctx.SystemEndColumn = 2;
        ctx.CurrentX = 1000;
        ctx.RightEdgeX = 1000 + room;
        SpreadSystemPositions(ctx);
        for (int c = 0; c < 2; ++c) {
            for (int32_t x : s.Record(c).TickX)
                ASSERT_LT(std::abs(x), 100000) << c;
            EXPECT_LT(s.Record(c).Advance, 20000) << c;
        }
    }
}

TEST(NoteSpacing, InterpolatedPositionsOfSharedTicksComeFromTheirWidths) {
    // Interpolated positions with the voices sharing their ticks (width
    // pairs in the working array) and with voices spaced apart (resolved
    // positions): either way the quarters stand in order inside the column.
    for (uint8_t style : {uint8_t(LayoutStyle::Interpolated),
                          uint8_t(LayoutStyle::Interpolated | LayoutStyle::VoicesApart)}) {
        SCOPED_TRACE(int{style});
        PageScore s(2);
        s.Quarters(s.AddPart());
        s.FourFour();
        s.score.Settings().SetU8(ScoreRec::StyleFlags, style);
        s.Layout();
        for (int c = 0; c < 2; ++c) {
            const TQVColumnLayout& r = s.Record(c);
            const auto& x = r.TickX;
            for (int t = 128; t <= 384; t += 128)
                EXPECT_GT(x[static_cast<size_t>(t)], x[static_cast<size_t>(t) - 128]) << c << " " << t;
            EXPECT_GT(x[64], x[0]) << c;
            EXPECT_LT(x[64], x[128]) << c;
            EXPECT_GE(x[512], x[384]) << c;
            EXPECT_LE(x[512], r.Width) << c;
        }
    }
}

TEST(Justify, ProportionalStretchingLeavesColumnsThatKeepTheirWidth) {
    PageScore s(3);
    s.PageSize(2000, 2000);
    s.Quarters(s.AddPart());
    s.FourFour();
    s.score.Settings().SetU8(ScoreRec::Align, 75);
    s.score.Settings().SetU8(ScoreRec::StyleFlags, 95 & ~LayoutStyle::CountMeasures);
    s.score.Settings().SetU8(ScoreRec::AlignLastSystem, 1);
    s.Column(1)->Data().SetU8(ColumnRec::LayoutFlags, 0x20);
    s.Layout();
    ASSERT_EQ(s.Systems(0), (std::vector<std::vector<int>>{{0, 1, 2}}));
    const TQVCalcSystem& system = s.System(0, 0);
    EXPECT_GT(s.Record(0).Advance, s.Record(0).Width);
    EXPECT_EQ(s.Record(1).Advance, s.Record(1).Width);
    EXPECT_GT(s.Record(2).Advance, s.Record(2).Width);
    EXPECT_EQ(s.Record(1).StartX, s.Record(0).EndX);
    EXPECT_EQ(s.Record(2).StartX, s.Record(1).EndX);
    // The room is shared out in whole steps of 8 eighths.
    EXPECT_LE(system.Right - s.Record(2).EndX, 8);
    EXPECT_GE(system.Right - s.Record(2).EndX, -8);

    // With every column keeping its width there is nothing to share.
    for (int c = 0; c < 3; ++c)
        s.Column(c)->Data().SetU8(ColumnRec::LayoutFlags, 0x20);
    s.Layout();
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(s.Record(c).Advance, s.Record(c).Width) << c;
}

TEST(Justify, EvenStretchingFillsTheSystem) {
    PageScore s(3);
    s.PageSize(2000, 2000);
    s.Quarters(s.AddPart());
    s.FourFour();
    // The piece's only system is its last: aligned as the others.
    s.score.Settings().SetU8(ScoreRec::AlignLastSystem, 1);
    s.Layout();
    const TQVCalcSystem& system = s.System(0, 0);
    ASSERT_EQ(system.ColumnCount, 3);
    EXPECT_NEAR(s.Record(2).EndX, system.Right, 2);
    for (int c = 1; c < 3; ++c)
        EXPECT_EQ(s.Record(c).StartX, s.Record(c - 1).EndX);
    // Ticks keep their order.
    for (int c = 0; c < 3; ++c)
        for (int t = 128; t <= 512; t += 128)
            EXPECT_LT(s.Record(c).TickX[t - 128], s.Record(c).TickX[t]);
}

} // namespace
