// The anchor codes: where each places a layout item's rectangle.
#include <gtest/gtest.h>

#include "layout/anchors.h"
#include "layout/layoutrecords.h"

using namespace qv;

namespace {

// A system of three rows and two columns with every region set.
struct AnchorRecords {
    TQVCalcPage page;
    TQVCalcSystem system;
    TQVColumnLayout column, end;
    TQVCalcItem item;
    TQVAnchorPage margins{400, 4900, 9400};

    AnchorRecords() {
        page.StaffCount = 3;
        system.Page = &page;
        system.Left = 500;
        system.Right = 9500;
        system.FirstStaffRow = 0;
        system.LastStaffRow = 2;
        system.Parts.push_back(std::make_unique<TQVCalcSystemPart>());
        system.Parts[0]->Top = 990;
        system.Parts[0]->Bottom = 2230;
        for (int r = 0; r < 3; ++r) {
            auto row = std::make_unique<TQVCalcStaff>();
            row->Page = &page;
            row->System = &system;
            row->SystemPart = system.Parts[0].get();
            row->Top = 1000 * (r + 1);
            row->Bottom = row->Top + 224;
            row->Inner[0] = row->Top + 10;
            row->Inner[1] = row->Bottom - 10;
            row->LineDistance = 56;
            page.Staves.push_back(std::move(row));
        }
        column.StartX = 1000;
        column.EndX = 3000;
        column.StartGap = 48;
        column.ClefWidth = 100;
        column.KeyWidth = 60;
        column.TimeWidth = 80;
        column.RepeatStartWidth = 20;
        column.EndBarWidth = 10;
        column.EndKeyWidth = 30;
        column.EndTimeWidth = 40;
        column.EndClefWidth = 50;
        column.HeaderWidth = 200;
        column.Length = 512;
        for (int t = 0; t <= 512; ++t) column.TickX.push_back(300 + t);
        end.StartX = 3000;
        end.EndX = 5000;
        end.Length = 512;
        for (int t = 0; t <= 512; ++t) end.TickX.push_back(400 + t);
        item.Owner = &column;
        item.Row = page.Staves[0].get();
        item.Tick = 100;
        item.EndTick = 200;
        item.EndColumn = &end;
        item.EndStaffRow = 2;
    }

    TQVAnchorShift Shift(uint16_t anchor, TQVCalcRect rect = {0, 0, 40, 10}) {
        item.Anchor = anchor;
        return AnchorShift(item, rect, margins);
    }
};

TEST(Anchors, HorizontalReferences) {
    struct TCase {
        uint16_t Code;
        int32_t Left, Right;
    };
    const TCase cases[] = {
        {0x0100, 1000, 1000}, // the column's start
        {0x0200, 1048, 1048}, // after the gap after the bar line
        {0x0300, 1148, 1148}, // after the clefs: key signatures at the start
        {0x0400, 1208, 1208},
        {0x0500, 1288, 1288},
        {0x0600, 1308, 1308}, // after the repeat-start region, whatever the clef, key and time regions
        {0x0700, 1288, 1288},
        {0x0800, 1288, 5000}, // to the end column's end
        {0x0900, 1400, 5000},
        {0x0A00, 1400, 1400}, // the item's tick
        {0x0B00, 1400, 3600}, // to the end column's end tick
        {0x0C00, 1308, 3600},
        {0x0D00, 2950, 2950}, // time signatures at the end
        {0xA000, 2950, 2950},
        {0x0E00, 1000, 5000},
        {0x0F00, 3000, 3000},
        {0x1000, 2069, 2069}, // centred between the signs at the column's start and end
        {0x2000, 2990, 2990},
        {0x3000, 400, 400},   // the page's margins and middle
        {0x4000, 4900, 4900},
        {0x5000, 9400, 9400},
        {0x6000, 4980, 4980}, // centred on the system
        {0x7000, 800, 800},   // before the column, by its header
        {0x8000, 1000, 3000}, // the column from its start to its end
        {0xB000, 2920, 2920}, // key signatures at the end
        {0xC000, 2870, 2870}, // clefs at the end
        {0xD000, 1208, 3600}, // after the key signatures to the end tick
        {0x9000, 0, 0},       // not a reference
    };
    for (const TCase& c : cases) {
        AnchorRecords r;
        const TQVAnchorShift s = r.Shift(c.Code);
        EXPECT_TRUE(s.Placed);
        EXPECT_EQ(s.Left, c.Left) << std::hex << c.Code;
        EXPECT_EQ(s.Right, c.Right) << std::hex << c.Code;
        EXPECT_EQ(s.Top, 0) << std::hex << c.Code;
    }
}

TEST(Anchors, StartRegionsThatTakeNoRoomFallBackToTheColumnStart) {
    AnchorRecords r;
    r.column.ClefWidth = r.column.KeyWidth = r.column.TimeWidth = 0;
    EXPECT_EQ(r.Shift(0x0700).Left, 1000);
    EXPECT_EQ(r.Shift(0x0800).Left, 1000);
    EXPECT_EQ(r.Shift(0x0C00).Left, 1000);
    // 0x06 counts the regions as they are.
    EXPECT_EQ(r.Shift(0x0600).Left, 1068);
}

TEST(Anchors, TicksPastTheColumnAndShortSpans) {
    AnchorRecords r;
    r.item.Tick = 512;
    EXPECT_EQ(r.Shift(0x0A00).Left, 3000); // from the column's length on: its end
    r.column.TickX.resize(10);
    r.item.Tick = 300;
    EXPECT_EQ(r.Shift(0x0A00).Left, 1000 + 309); // past the tick list: its last entry
    // A span from tick to end tick is at least 32 wide.
    AnchorRecords s;
    s.item.EndColumn = nullptr;
    s.item.EndTick = 101;
    s.item.Anchor = 0x0B00;
    EXPECT_EQ(AnchoredRect(s.item, {0, 0, 0, 0}, s.margins), (TQVCalcRect{1400, 0, 1432, 0}));
}

TEST(Anchors, VerticalReferences) {
    struct TCase {
        uint16_t Code;
        int32_t Top, Bottom;
    };
    const TCase cases[] = {
        {0x01, 1000, 1000}, // the row's top line
        {0x02, 1224, 1224}, // its bottom line
        {0x03, 1000, 1224}, // top and bottom lines
        {0x05, 990, 2230},  // the part's rows
        {0x06, 1010, 3214}, // the inner extents of the row and of the row the item ends on
        {0x07, 1000, 3000},
        {0x08, 2107, 2107}, // centred between the row's top and the end row's bottom
        {0x04, 0, 0},
    };
    for (const TCase& c : cases) {
        AnchorRecords r;
        const TQVAnchorShift s = r.Shift(static_cast<uint16_t>(0x0100 | c.Code));
        EXPECT_EQ(s.Top, c.Top) << c.Code;
        EXPECT_EQ(s.Bottom, c.Bottom) << c.Code;
        EXPECT_EQ(s.Left, 1000) << c.Code;
        EXPECT_EQ(s.BottomRow, c.Code == 0x03 ? r.item.Row : nullptr) << c.Code;
    }
}

TEST(Anchors, RowOffsetsAreKeptToTheSystemsRows) {
    AnchorRecords r;
    r.item.EndStaffRow = 99;
    EXPECT_EQ(r.Shift(0x0107).Bottom, 3000);
    r.item.EndStaffRow = -5;
    EXPECT_EQ(r.Shift(0x0107).Bottom, 1000);
    // A system whose last row lies past the page's rows.
    r.system.LastStaffRow = 40;
    r.item.EndStaffRow = 40;
    EXPECT_EQ(r.Shift(0x0107).Bottom, 3000);
    EXPECT_EQ(SystemRowAt(*r.item.Row, 1), r.page.Staves[1].get());
}

TEST(Anchors, WithoutAnchorOrRowDistance) {
    AnchorRecords r;
    const TQVCalcRect rect{5, 6, 7, 8};
    r.item.Anchor = 0;
    EXPECT_EQ(AnchoredRect(r.item, rect, r.margins), rect);
    r.item.Anchor = 0x0A01;
    r.item.Row->LineDistance = 0;
    EXPECT_EQ(AnchoredRect(r.item, rect, r.margins), rect);
    // An anchored item without a staff row has no place.
    r.item.Row = nullptr;
    EXPECT_FALSE(AnchorShift(r.item, rect, r.margins).Placed);
}

TEST(Anchors, TheReferenceOfAnXValue) {
    AnchorRecords r;
    r.item.Anchor = 0x0A01;
    EXPECT_EQ(AnchorXShift(r.item, 24, r.margins), 1400);
    r.item.Anchor = 0x1001;
    EXPECT_EQ(AnchorXShift(r.item, 24, r.margins), 2089);
    EXPECT_EQ(AnchoredRect(r.item, {-20, 0, 20, 0}, r.margins).Left, 2049);
}

} // namespace
