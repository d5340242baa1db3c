// What stands at the start of a system: the room and the copies of the clef
// and key signature in force, the braces, and the measure numbers of each
// numbering mode. The clef, key and brace entries are put into the column
// records by hand (their passes are not part of the column layout yet).
#include "layout/measurecanvas.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "pagescore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using namespace qv;
using qvtest::PageScore;

// Layout items standing for entries the column layout would make.
struct Entries {
    std::vector<std::unique_ptr<TQVCalcItem>> Items;
    TQVCalcItem* Make(TQVColumnLayout& column, TQVItem* item, TQVStaff* staff) {
        auto c = std::make_unique<TQVCalcItem>();
        c->Owner = &column;
        c->Item = item;
        c->StaffObject = staff;
        c->SizePercent = 100;
        c->Rect = {1, 2, 3, 4};
        Items.push_back(std::move(c));
        return Items.back().get();
    }
};

TQVMark* Mark(TQVObject* owner, uint8_t type, uint8_t value) {
    auto* mark = static_cast<TQVMark*>(CreateItem(type, owner));
    mark->SetValue(value);
    return mark;
}

// Glyph and text widths as the layout measures them.
struct Widths {
    TQVMeasureCanvas& canvas;
    TQVScore& score;
    int Glyph(uint8_t code) {
        canvas.SetFontName(score.MusicFontName());
        canvas.SetFontSize(144);
        canvas.SetFontStyle(0);
        return canvas.GlyphWidth(code);
    }
    int TabLetter() {
        canvas.SetFontName(score.TextFonts()[3].Name);
        canvas.SetFontSize(score.TextFonts()[3].Size * 8.0);
        canvas.SetFontStyle(0);
        return canvas.TextWidth("B");
    }
};

TEST(SystemStart, ClefRoomAndCopiesByClefKind) {
    // The clef table of the column's clefs holds at system starts too: kind 7
    // is a '#' clef, 13 the tablature letter without a further 3, and kind 8
    // reaches from -48 to 48.
    struct Case {
        uint8_t kind;
        int glyph; // 0: none, 'B': the tablature letter
        int add;
        int32_t top, bottom;
    };
    const Case cases[] = {
        {1, '"', 0, -96, 96},   {2, '#', 1, 0, 0},     {3, '$', 3, 0, 0},     {4, '"', 4, -96, 96},
        {6, '#', 5, 0, 0},      {7, '#', 3, 48, 48},   {8, '$', 3, -48, 48},  {9, '$', 3, 96, 96},
        {11, '$', 3, -96, -96}, {12, '"', 6, -96, 96}, {13, 'B', 0, -24, 24}, {14, 0, 64, 0, 0},
        {15, 0, 56, 0, 0},      {16, '"', 5, -96, 96}, {18, '#', 6, 0, 0},    {0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        PageScore s(2);
        TQVPart* part = s.AddPart();
        s.Quarters(part);
        s.FourFour();
        s.Layout();
        Entries entries;
        TQVMark* clef = Mark(part->GetMeasure(0), itClef, c.kind);
        TQVStaffLayout& staff = s.Record(0).Parts[0].Staves[0];
        TQVCalcItem* entry = entries.Make(s.Record(0), clef, part->GetStaff(0));
        staff.ClefItems = {entry};
        staff.Done = 0;
        s.Repaginate();

        Widths w{s.Engine().MeasureCanvas(), s.score};
        const int width =
            c.glyph == 'B' ? w.TabLetter() : (c.glyph ? w.Glyph(static_cast<uint8_t>(c.glyph)) : 0) + c.add;
        SCOPED_TRACE(int(c.kind));
        EXPECT_EQ(s.Record(0).ClefWidth, width + s.score.Settings().U16(ScoreRec::AfterClef));
        TQVCalcItem* copy = staff.SystemClef;
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(staff.ClefItems[0], copy);
        EXPECT_EQ(copy->Prev, entry);
        EXPECT_EQ(copy->Owner, &s.Record(0));
        EXPECT_EQ(copy->Anchor, AnchorX::AfterStartGap | AnchorY::Staff);
        EXPECT_EQ(copy->Rect, (TQVCalcRect{0, c.top, width, c.bottom}));
        EXPECT_EQ(clef->FirstLayoutItem, copy);
    }
}

TEST(SystemStart, AClefNotRepeatedAtSystemStartsTakesNoRoom) {
    PageScore s(1);
    TQVPart* part = s.AddPart();
    s.FourFour();
    s.Layout();
    Entries entries;
    TQVMark* clef = Mark(part->GetMeasure(0), itClef, 3);
    clef->Data().SetU8(MarkRec::ViewFlags, 0x10);
    s.Record(0).Parts[0].Staves[0].ClefItems = {entries.Make(s.Record(0), clef, part->GetStaff(0))};
    s.Repaginate();
    EXPECT_EQ(s.Record(0).ClefWidth, 0);
    EXPECT_EQ(s.Record(0).Parts[0].Staves[0].SystemClef, nullptr);
}

TEST(SystemStart, KeyRoomAndACopyPerStandardStaff) {
    struct Case {
        uint8_t code;
        std::vector<uint16_t> custom;
        int sharps, flats, naturals; // glyphs measured
    };
    const Case cases[] = {
        {3, {}, 3, 0, 0},  {13, {}, 0, 3, 0}, {8, {}, 7, 0, 0},         {10, {}, 7, 0, 0},
        {18, {}, 0, 7, 0}, {19, {}, 0, 7, 0}, {20, {3, 5, 0}, 1, 0, 1}, {0, {}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        PageScore s(2);
        TQVPart* part = s.AddPart(2);
        part->GetStaff(1)->Data().SetU8(StaffRec::Kind, 1); // tablature: no key
        s.Quarters(part);
        s.FourFour();
        s.Layout();
        Entries entries;
        TQVMark* key = Mark(part->GetMeasure(0), itKeySignature, c.code);
        for (size_t i = 0; i < c.custom.size(); ++i)
            key->ExtraBlock()[i] = c.custom[i];
        TQVPartLayout& record = s.Record(0).Parts[0];
        TQVCalcItem* entry = entries.Make(s.Record(0), key, part->GetStaff(0));
        record.KeyItems = {entry};
        record.StartKeyItem = entry;
        record.KeyAtStart = 0;
        s.Repaginate();

        Widths w{s.Engine().MeasureCanvas(), s.score};
        const int width =
            c.sharps * (w.Glyph('B') + 8) + c.flats * (w.Glyph('@') + 8) + c.naturals * (w.Glyph('D') + 8);
        SCOPED_TRACE(int(c.code));
        if (c.code == 0) {
            EXPECT_EQ(s.Record(0).KeyWidth, 0);
            EXPECT_EQ(record.KeyItems[0], entry);
            continue;
        }
        EXPECT_EQ(s.Record(0).KeyWidth, width + s.score.Settings().U16(ScoreRec::AfterKeySignature));
        std::vector<TQVCalcItem*> copies;
        for (size_t i = s.Record(0).ItemsDone; i < s.Record(0).ItemCount; ++i)
            if (s.Record(0).Items[i]->Item == key) copies.push_back(s.Record(0).Items[i].get());
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(copies[0]->StaffObject, part->GetStaff(0));
        EXPECT_EQ(copies[0]->Anchor, AnchorX::AfterClef | AnchorY::Staff);
        EXPECT_EQ(copies[0]->Rect, (TQVCalcRect{0, -80, width, 0}));
        EXPECT_EQ(copies[0]->Prev, entry);
        EXPECT_EQ(record.KeyItems[0], copies[0]);
        EXPECT_EQ(record.StartKeyItem, copies[0]);
    }
}

TEST(SystemStart, BracesStandLeftOfTheSystemNestedOnesFurtherLeft) {
    PageScore s(2);
    TQVPart* parts[3];
    for (TQVPart*& part : parts)
        s.Quarters(part = s.AddPart());
    s.FourFour();
    s.SystemBreak(0);
    s.PageSize(1000, 3000);
    s.Layout();
    Entries entries;
    auto brace = [&](int part, int column, uint8_t kind, uint16_t joins) {
        TQVMark* mark = Mark(parts[part]->GetMeasure(column), itAccolade, kind);
        mark->SetValueWord(joins);
        TQVCalcItem* e = entries.Make(s.Record(column), mark, parts[part]->GetStaff(0));
        s.Record(column).Parts[static_cast<size_t>(part)].PartSignItems.push_back(e);
        return e;
    };
    // Column 0 owns its braces: a bracket over two parts and a brace over
    // one further part on the first part, a third sign on the second part.
    TQVCalcItem* outer = brace(0, 0, 1, 1);
    TQVCalcItem* inner = brace(0, 0, 0, 1);
    TQVCalcItem* second = brace(1, 0, 2, 0);
    for (int p = 0; p < 2; ++p)
        s.Record(0).Parts[static_cast<size_t>(p)].HasPartSigns = 1;
    // Column 1 starts a system with the braces in force: the list the
    // column carries is the previous column's.
    TQVCalcItem* carried = brace(0, 1, 1, 1);
    s.Repaginate();

    EXPECT_EQ(outer->Rect, (TQVCalcRect{-64, 0, 0, 0}));
    EXPECT_EQ(inner->Rect, (TQVCalcRect{-160, 0, -64, 0}));
    EXPECT_EQ(second->Rect, (TQVCalcRect{-112, 0, -64, 0})); // the second part's offset starts at 64
    EXPECT_EQ(s.Record(0).BraceRoom, 160);
    EXPECT_EQ(s.Record(0).StartX, s.System(0, 0).Left + 160);
    EXPECT_TRUE(s.Record(0).StaffFlags & ColumnStaffFlag::SeveralStaves);

    const auto& copies = s.Record(1).Parts[0].PartSignItems;
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(std::count(copies.begin(), copies.end(), carried), 0);
    EXPECT_EQ(copies[0]->Prev, outer);
    EXPECT_EQ(copies[1]->Prev, inner);
    for (const TQVCalcItem* copy : copies) {
        EXPECT_EQ(copy->Owner, &s.Record(1));
        EXPECT_EQ(copy->Anchor, AnchorX::Start | AnchorY::PartRows);
    }
    EXPECT_EQ(copies[0]->Rect, (TQVCalcRect{-64, 0, 0, 0}));
    EXPECT_EQ(copies[1]->Rect, (TQVCalcRect{-160, 0, -64, 0}));
    EXPECT_EQ(s.Record(1).StartX, s.System(0, 1).Left + 160);
}

TEST(SystemStart, InstrumentNamesCarryOnOncePerPartAndKind) {
    // A column carries on the names of the column before, each unless the
    // column holds one of the same kind (on every system, or on the first
    // only) for the same part; its own come first, in part order.
    PageScore s(3);
    TQVPart* parts[4];
    for (TQVPart*& part : parts)
        s.Quarters(part = s.AddPart());
    s.FourFour();
    s.PageSize(3000, 3000);
    auto name = [&](int part, int column, bool everySystem, const char* text) {
        auto* lyric = static_cast<TQVLyric*>(CreateItem(itPartName, parts[part]->GetMeasure(column)));
        lyric->Lines = {text};
        lyric->Data().SetU8(LyricRec::ViewFlags, everySystem ? LyricFlag::OwnBlockItem : 0);
        return lyric;
    };
    TQVLyric* flute = name(0, 0, false, "Flute");
    TQVLyric* fl = name(0, 0, true, "Fl.");
    TQVLyric* ob = name(1, 0, true, "Ob.");
    TQVLyric* bsn = name(3, 0, true, "Bsn.");
    TQVLyric* flute2 = name(0, 1, false, "Flute II");
    TQVLyric* eh = name(1, 1, true, "E. h.");
    s.Layout();
    auto names = [&](int column) {
        std::vector<const TQVItem*> items;
        for (const TQVCalcItem* entry : s.Record(column).InstrumentNames)
            items.push_back(entry ? entry->Item : nullptr);
        return items;
    };
    using Names = std::vector<const TQVItem*>;
    EXPECT_EQ(names(0), (Names{flute, fl, ob, bsn}));
    EXPECT_EQ(names(1), (Names{flute2, eh, fl, bsn}));
    EXPECT_EQ(names(2), (Names{flute2, eh, fl, bsn}));
}

TEST(MeasureNumbers, EachModeShowsTheNumberWhereItAsks) {
    struct Case {
        uint8_t flags;
        std::vector<int> columns; // the columns that get a number from pagination
    };
    // Systems of columns 0-3 and 4-7 on the first page, 8-11 on the second.
    const Case cases[] = {
        {0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}, {1, {4, 8}}, {2, {8}}, {3, {9}}, // measure 10
    };
    for (const Case& c : cases) {
        PageScore s(12);
        s.PageSize(2000, 3000);
        s.Quarters(s.AddPart());
        s.FourFour();
        s.SystemBreak(3);
        s.PageBreak(7);
        auto* mark = static_cast<TQVMark*>(CreateItem(itMeasureNumber, s.Column(0)));
        mark->Data().SetU8(MarkRec::ViewFlags, c.flags);
        s.Layout();
        ASSERT_EQ(s.Systems(0), (std::vector<std::vector<int>>{{0, 1, 2, 3}, {4, 5, 6, 7}}));
        std::vector<int> numbered;
        const TQVCalcItem& own = *s.Record(0).MeasureNumberItem;
        for (int col = 0; col < 12; ++col) {
            TQVColumnLayout& record = s.Record(col);
            for (size_t i = record.ItemsDone; i < record.ItemCount; ++i) {
                const TQVCalcItem& item = *record.Items[i];
                if (item.Item != mark) continue;
                numbered.push_back(col);
                EXPECT_EQ(item.Number, col + 1);
                EXPECT_EQ(item.Anchor, AnchorX::Start | AnchorY::SystemTop);
                EXPECT_EQ(record.MeasureNumberItem, &item);
                if (col < 9) {
                    EXPECT_EQ(item.Rect, own.Rect) << col; // numbers of one digit
                }
            }
        }
        EXPECT_EQ(numbered, c.columns) << int(c.flags);
    }
}

TEST(MeasureNumbers, NumberingByStaffGroupsAddsANumberAtEachGroup) {
    PageScore s(4);
    s.PageSize(1000, 4000);
    s.Quarters(s.AddPart(1, {0}));
    s.Quarters(s.AddPart(1, {0}));
    s.Quarters(s.AddPart(1, {1}));
    s.FourFour();
    s.SystemBreak(1);
    auto* mark = static_cast<TQVMark*>(CreateItem(itMeasureNumber, s.Column(0)));
    mark->Data().SetU8(MarkRec::ViewFlags, 0x41);
    s.Layout();
    std::vector<int> rows;
    for (size_t i = s.Record(2).ItemsDone; i < s.Record(2).ItemCount; ++i)
        if (s.Record(2).Items[i]->Item == mark) rows.push_back(s.Record(2).Items[i]->StaffRow);
    EXPECT_EQ(rows, (std::vector<int>{0, 2}));
    // The column with its own mark gets only the group's number.
    rows.clear();
    for (size_t i = s.Record(0).ItemsDone; i < s.Record(0).ItemCount; ++i)
        if (s.Record(0).Items[i]->Item == mark) rows.push_back(s.Record(0).Items[i]->StaffRow);
    EXPECT_EQ(rows, std::vector<int>{2});
}

} // namespace
