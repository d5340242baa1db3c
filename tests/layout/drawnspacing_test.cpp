// The room a column gives what is drawn at its ticks: neighbouring rests,
// heads with their dots, flags and accidentals do not run into each other or
// into the bar line; a system's columns share its width without one getting
// less than its own, a measure wider than its system stands alone and is
// closed up to fit; the last system of a piece is not stretched.
#include "model/rest.h"
#include "pagescore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace {

using namespace qv;
using qvtest::PageScore;

TQVPause* RestAt(PageScore& s, TQVPart* part, int column, uint16_t tick, uint16_t value, int dots = 0) {
    auto* rest = static_cast<TQVPause*>(CreateItem(itRest, part->GetMeasure(column)));
    rest->Data().SetU16(RestRec::Position, tick);
    rest->Data().SetU16(RestRec::Duration, value);
    rest->Data().SetU16(RestRec::Length, static_cast<uint16_t>(value + (dots ? value / 2 : 0)));
    if (dots) static_cast<TQVMark*>(CreateItem(itDots, rest))->SetValueWord(static_cast<uint16_t>(dots));
    return rest;
}

int32_t EndRoom(const TQVColumnLayout& c) {
    return int32_t{c.EndBarWidth} + c.EndKeyWidth + c.EndTimeWidth + c.EndClefWidth;
}

// The drawn reach of the notes and rests of a column (with their stems,
// dots and accidentals) at each tick, from the column's start.
std::map<int, std::pair<int32_t, int32_t>> Reach(PageScore& s, int column) {
    std::map<int, std::pair<int32_t, int32_t>> reach;
    TQVColumnLayout& r = s.Record(column);
    for (const TQVCalcItem* c : s.Items(column, [](const TQVCalcItem& c) {
             if (AnchorXOf(c.Anchor) != AnchorX::AtTick || c.Rect.Right <= c.Rect.Left) return false;
             if (c.Kind == CalcKind::Stem) return true;
             const uint8_t type = c.Item ? c.Item->ItemType() : 0;
             return c.Kind == CalcKind::Element &&
                    (type == itNote || type == itRest || type == itDots || type == itAccidental);
         })) {
        const int32_t x = r.TickX[c->Tick];
        auto [at, fresh] = reach.try_emplace(c->Tick, x + c->Rect.Left, x + c->Rect.Right);
        if (!fresh) {
            at->second.first = std::min(at->second.first, x + c->Rect.Left);
            at->second.second = std::max(at->second.second, x + c->Rect.Right);
        }
    }
    return reach;
}

// Every tick's symbols end a quarter staff space or more before the next
// tick's begin, the first begin after the column's start signs and the last
// end as far before its end signs.
void ExpectApart(PageScore& s, int column) {
    const TQVColumnLayout& r = s.Record(column);
    const int32_t room = s.Context().LineDistance / 4;
    ASSERT_GT(room, 0);
    const auto reach = Reach(s, column);
    ASSERT_FALSE(reach.empty());
    int32_t previous = r.ClefWidth + r.KeyWidth + r.TimeWidth + r.StartGap;
    int previousTick = -1;
    for (const auto& [tick, extent] : reach) {
        EXPECT_LE(previous + room, extent.first) << "tick " << tick << " after tick " << previousTick;
        previous = extent.second;
        previousTick = tick;
    }
    EXPECT_LE(previous + room, r.Advance - EndRoom(r)) << "the bar line after tick " << previousTick;

}

TEST(DrawnSpacing, NeighbouringSymbolsOfAColumnStandApart) {
    struct Case {
        const char* name;
        void (*fill)(PageScore&, TQVPart*);
    };
    const Case cases[] = {
        // Quarter rests, then dotted ones down to sixty-fourths, in a measure
        // of their own among measures of quarters.
        {"dotted rests",
         [](PageScore& s, TQVPart* part) {
             RestAt(s, part, 1, 0, 128);
             RestAt(s, part, 1, 128, 128, 1);
             RestAt(s, part, 1, 320, 64, 1);
             RestAt(s, part, 1, 416, 32, 1);
             RestAt(s, part, 1, 464, 16, 1);
             RestAt(s, part, 1, 488, 8, 1);
             RestAt(s, part, 1, 500, 4, 2);
             RestAt(s, part, 1, 507, 4);
             RestAt(s, part, 1, 511, 1);
         }},
        // A half rest and a run of ever shorter rests, then longer ones.
        {"short rests",
         [](PageScore& s, TQVPart* part) {
             RestAt(s, part, 1, 0, 256);
             uint16_t tick = 256;
             for (uint16_t value : {16, 8, 4, 4, 8, 16, 32, 64, 64, 32, 8}) {
                 RestAt(s, part, 1, tick, value);
                 tick = static_cast<uint16_t>(tick + value);
             }
         }},
        // Unbeamed sixty-fourths with flags, dots and sharps.
        {"short notes",
         [](PageScore& s, TQVPart* part) {
             for (uint16_t t = 0; t < 96; t += 12) {
                 TQVNote* note = s.Note(part, 1, t, 12, static_cast<uint8_t>(0x50 + t / 12 % 7));
                 note->Data().SetU16(NoteRec::Duration, 8);
                 CreateItem(itDots, note);
                 static_cast<TQVMark*>(CreateItem(itAccidental, note))->SetValue(2);
             }
             s.Note(part, 1, 96, 416);
         }},
    };
    // Voices spaced apart in the proportional measure-count style; voices
    // spaced together in a style of their width pairs alone.
    const std::pair<uint8_t, uint8_t> styles[] = {{95, 14}, {95 & ~LayoutStyle::VoicesApart, 55}};
    for (auto [style, align] : styles) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " style " << int(style));
            PageScore s(4);
            TQVPart* part = s.AddPart();
            for (int column : {0, 2, 3})
                for (uint16_t t = 0; t < 512; t += 128)
                    s.Note(part, column, t);
            c.fill(s, part);
            s.FourFour();
            s.score.Settings().SetU8(ScoreRec::StyleFlags, style);
            s.score.Settings().SetU8(ScoreRec::Align, align);
            s.Layout();
            ASSERT_FALSE(s.Systems(0).empty());
            ExpectApart(s, 1);
        }
    }
}

// A system's columns share its width: none runs past its right edge and
// none gets less than its own width, though the long measures before the
// crowded ones would take more than their share.
TEST(DrawnSpacing, ColumnsShareTheSystemWithoutGoingBelowTheirOwnWidths) {
    PageScore s(6);
    s.PageSize(2100, 2970);
    TQVPart* part = s.AddPart();
    for (int column = 0; column < 6; ++column) {
        s.Column(column)->Data().SetU16(ColumnRec::TimeSignature, column < 3 ? 0x1004 : 0x0220);
        if (column < 3) {
            s.Note(part, column, 0, 1024);
            s.Note(part, column, 1024, 1024);
        } else {
            for (uint16_t t = 0; t < 32; t += 8) {
                TQVNote* note = s.Note(part, column, t, 8);
                static_cast<TQVMark*>(CreateItem(itAccidental, note))->SetValue(2);
            }
        }
    }
    s.Layout();
    const auto systems = s.Systems(0);
    ASSERT_FALSE(systems.empty());
    for (size_t k = 0; k < systems.size(); ++k) {
        const TQVCalcSystem& system = s.System(0, static_cast<int>(k));
        for (int column : systems[k]) {
            SCOPED_TRACE(column);
            const TQVColumnLayout& r = s.Record(column);
            EXPECT_GE(r.Advance, r.Width);
            EXPECT_LE(r.EndX, system.Right + 1);
            ExpectApart(s, column);
        }
    }
}

// A measure wider than the system stands on a system of its own, closed up
// to the system's width: its ticks keep their order, the last before the
// column's end.
TEST(DrawnSpacing, AMeasureWiderThanItsSystemStandsAloneClosedUpToFit) {
    PageScore s(3);
    s.PageSize(1000, 2970);
    TQVPart* part = s.AddPart();
    s.FourFour();
    for (int column : {0, 2})
        for (uint16_t t = 0; t < 512; t += 128)
            s.Note(part, column, t);
    for (uint16_t t = 0; t < 512; t += 8) {
        TQVNote* note = s.Note(part, 1, t, 8, static_cast<uint8_t>(0x50 + t / 8 % 7));
        static_cast<TQVMark*>(CreateItem(itAccidental, note))->SetValue(2);
    }
    s.Layout();
    ASSERT_EQ(s.Systems(0), (std::vector<std::vector<int>>{{0}, {1}, {2}}));
    const TQVCalcSystem& system = s.System(0, 1);
    const TQVColumnLayout& r = s.Record(1);
    ASSERT_GT(r.Width, system.Right - r.StartX) << "the measure is wider than the system";

    EXPECT_LE(r.EndX, system.Right + 1);
    int32_t previous = r.TickX[0];
    for (uint16_t t = 8; t < 512; t += 8) {
        EXPECT_GT(r.TickX[t], previous) << t;
        previous = r.TickX[t];
    }
    EXPECT_LE(previous, r.Advance - EndRoom(r));
    // The column's end tick (where lines that reach the bar line end) lies
    // inside it.
    EXPECT_LE(r.TickX[512], r.Advance - EndRoom(r));
    EXPECT_GE(r.TickX[512], previous);
}

} // namespace

namespace {

// The last system of a piece keeps its columns' widths: a measure that ends
// the piece is not stretched alone across the whole system, unless the
// score asks for the last system to be aligned as well. A system before it
// is filled to its right edge.
TEST(DrawnSpacing, TheLastSystemOfAPieceIsNotStretched) {
    for (uint8_t alignLast : {0, 1}) {
        for (uint8_t align : {14, 112}) {
            SCOPED_TRACE(testing::Message() << "align " << int(align) << " last " << int(alignLast));
            PageScore s(3);
            s.PageSize(2100, 2970);
            s.Quarters(s.AddPart());
            s.FourFour();
            s.SystemBreak(1);
            s.score.Settings().SetU8(ScoreRec::Align, align);
            s.score.Settings().SetU8(ScoreRec::AlignLastSystem, alignLast);
            s.Layout();
            ASSERT_EQ(s.Systems(0), (std::vector<std::vector<int>>{{0, 1}, {2}}));
            EXPECT_NEAR(s.Record(1).EndX, s.System(0, 0).Right, 8);
            const TQVColumnLayout& last = s.Record(2);
            if (alignLast)
                EXPECT_NEAR(last.EndX, s.System(0, 1).Right, 8);
            else
                EXPECT_LT(last.EndX, s.System(0, 1).Right / 2);
        }
    }
}

} // namespace
