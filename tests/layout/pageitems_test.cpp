// The last step of a page's pagination: the staff rows of the items, the
// octave shifts of notes, whole-measure rests, braces and bar lines of rows
// not shown, slur shapes, instrument names of older files, lyric hyphens,
// long beams, items kept on the page and the rows respaced after an import.
#include "layout/anchors.h"
#include "layout/measurecanvas.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/rest.h"
#include "model/voice.h"
#include "pagescore.h"
#include "platform/base/units.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace qv;
using qvtest::PageScore;

// Page item placement run once more on the first page, as pagination runs
// it, over the items the last layout left.
void PlaceAgain(PageScore& s) {
    PaginationContext ctx = s.Context();
    ctx.Page = &s.Page(0);
    ctx.EffectiveViewStyle = s.score.GetEffectiveViewStyle();
    ctx.ViewStyle = s.score.ViewStyle();
    ctx.PageWidth8 = 6000;
    ctx.PageHeight8 = 8000;
    PlacePageItems(ctx);
}

TQVCalcItem* ItemOf(PageScore& s, int column, const TQVItem* item) {
    const auto found = s.ItemsOf(column, item);
    return found.empty() ? nullptr : found.front();
}

TQVPause* WholeRest(TQVMeasure* measure, uint8_t staffVoice = 0) {
    auto* rest = static_cast<TQVPause*>(CreateItem(itRest, measure));
    rest->Data().SetU16(RestRec::Duration, 512);
    rest->Data().SetU16(RestRec::Length, 512);
    rest->Data().SetU8(RestRec::VoiceCode, staffVoice);
    return rest;
}

TEST(PageItems, EveryItemOfAColumnGetsItsStaffRowAndLosesItsDragState) {
    PageScore s(2);
    s.PageSize(2000, 3000);
    TQVPart* upper = s.AddPart();
    TQVPart* lower = s.AddPart();
    s.Quarters(upper);
    s.Quarters(lower);
    s.FourFour();
    s.SystemBreak(0);
    // A tie over the system break: the spanning step leaves its pieces
    // marked for this step.
    TQVMeasure* first = upper->GetMeasure(0);
    CreateItem(itLiga, first->GetItem(first->GetItemCount() - 1))->Data().SetU8(LigaRec::Flags, 0x10);
    s.Layout();
    for (int c = 0; c < 2; ++c) {
        const TQVCalcSystem& system = *s.Record(c).System;
        for (TQVCalcItem* item : s.Items(c, [](const TQVCalcItem&) { return true; })) {
            SCOPED_TRACE(testing::Message() << "column " << c << " kind " << int(item->Kind) << " type "
                                            << (item->Item ? int(item->Item->ItemType()) : -1));
            ASSERT_NE(item->Row, nullptr);
            EXPECT_EQ(item->Row, system.Page->Staves[system.FirstStaffRow + item->StaffRow].get());
            EXPECT_EQ(item->DragState, 0);
        }
    }
    // The system, its parts and its columns span its rows.
    ASSERT_EQ(s.Record(1).System->Page, &s.Page(0));
    const TQVCalcSystem& system = s.System(0, 1);
    const auto& rows = s.Page(0).Staves;
    EXPECT_EQ(system.Top, rows[system.FirstStaffRow]->Top);
    EXPECT_EQ(system.Bottom, rows[system.LastStaffRow]->Bottom);
    EXPECT_EQ(system.Parts[1]->Top, rows[system.LastStaffRow]->Top);
    EXPECT_EQ(s.Record(1).Top, system.Top);
    EXPECT_EQ(s.Record(1).Bottom, system.Bottom);
}

TEST(PageItems, AWholeMeasureRestAloneOnItsStaffIsCentred) {
    struct Case {
        const char* name;
        uint16_t pickup;
        int column;
        uint8_t otherNote; // voice byte of a note beside the rest; 0xFF none
        bool centred;
    };
    const Case cases[] = {
        {"alone in a later measure", 0, 1, 0xFF, true},
        {"alone in the first measure", 0, 0, 0xFF, true},
        {"in the first measure of a piece with a pick-up", 0x0304, 0, 0xFF, false},
        {"in a later measure of a piece with a pick-up", 0x0304, 1, 0xFF, true},
        {"with a second voice on its staff", 0, 1, 0x01, false},
        {"with notes on the part's other staff", 0, 1, 0x10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageScore s(2);
        TQVPart* part = s.AddPart(2);
        new TQVVoice(part->GetStaff(0));
        s.FourFour();
        s.piece->Data().SetU16(PieceRec::Pickup, c.pickup);
        const int other = 1 - c.column;
        for (uint16_t t = 0; t < 384; t += 128)
            s.Note(part, other, t);
        TQVPause* rest = WholeRest(part->GetMeasure(c.column));
        if (c.otherNote != 0xFF) s.Note(part, c.column, 0, 128, 0x50, c.otherNote);
        s.Layout();
        const TQVCalcItem* item = ItemOf(s, c.column, rest);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Anchor,
                  c.centred ? AnchorX::Centre | AnchorY::SystemTop : AnchorX::AtTick | AnchorY::SystemTop);
        if (!c.centred) continue;
        // In the middle of its column's notes area, between the clef and time
        // signature at its start (when there are any) and the signs at its
        // end; also after a second pagination.
        const TQVColumnLayout& column = s.Record(c.column);
        for (int pass = 0; pass < 2; ++pass) {
            const TQVCalcRect r = AnchoredRect(*item, item->Rect, {});
            const int32_t signs = column.ClefWidth + column.KeyWidth + column.TimeWidth;
            const int32_t start = column.StartX + (signs != 0 ? column.StartGap + signs : 0);
            const int32_t end = column.EndX - column.EndBarWidth - column.EndKeyWidth - column.EndTimeWidth -
                                column.EndClefWidth;
            EXPECT_NEAR((r.Left + r.Right) / 2.0, (start + end) / 2.0, 1.0) << pass;
            EXPECT_GT(r.Left, column.StartX + signs) << pass;
            s.Repaginate();
        }
    }
}

TEST(PageItems, ABraceOverFewerThanTwoShownRowsIsHidden) {
    struct Case {
        const char* name;
        int staves;
        bool secondRowHidden;
        uint8_t style;
        bool hidden;
    };
    const Case cases[] = {
        {"two staves shown", 2, false, 0, false},
        {"one of two staves shown", 2, true, 0, true},
        {"one of two staves shown, fixed spacing", 2, true, 0x10, true},
        {"a part of one staff", 1, false, 0, true},
        {"a part of one staff, fixed spacing", 1, false, 0x10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageScore s(1);
        TQVPart* part = s.AddPart(c.staves);
        s.Quarters(part);
        s.AddPart();
        s.FourFour();
        s.score.SetStyleFlags(c.style);
        // A row marked to hide when empty, and empty, is not shown.
        if (c.secondRowHidden) s.piece->RowFlags().Set(1, 1);
        TQVMark* brace = static_cast<TQVMark*>(CreateItem(itAccolade, part->GetMeasure(0)));
        s.Layout();
        const auto items = s.ItemsOf(0, brace);
        ASSERT_FALSE(items.empty());
        for (const TQVCalcItem* item : items)
            EXPECT_EQ((item->Flags & CalcFlag::Hidden) != 0, c.hidden);
    }
}

TEST(PageItems, ABraceReachesTheLastRowOfTheLastPartItJoins) {
    struct Case {
        const char* name;
        uint16_t furtherParts;
        int lastRow;
    };
    const Case cases[] = {
        {"the staves of its part", 0, 1},
        {"its part and the next", 1, 2},
        {"more parts than follow: its own part", 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageScore s(1);
        TQVPart* piano = s.AddPart(2);
        s.Quarters(piano);
        s.Quarters(s.AddPart());
        s.FourFour();
        auto* brace = static_cast<TQVMark*>(CreateItem(itAccolade, piano->GetMeasure(0)));
        brace->SetValueWord(c.furtherParts);
        s.Layout();
        const auto items = s.ItemsOf(0, brace);
        ASSERT_EQ(items.size(), 1u);
        const TQVCalcItem& item = *items[0];
        EXPECT_EQ(item.EndStaffRow, c.lastRow);
        const TQVCalcSystem& system = s.System(0, 0);
        const TQVCalcStaff& last = *system.Page->Staves[system.FirstStaffRow + c.lastRow];
        const TQVCalcRect r = AnchoredRect(item, item.Rect, {});
        EXPECT_EQ(r.Top, system.Parts[0]->Top + item.Rect.Top);
        EXPECT_EQ(r.Bottom, last.Bottom + item.Rect.Bottom);
    }
}

// A quartet's bracket whose viola and cello rows are hidden (empty, marked
// to hide) ends at the second violin's row, clear of the part below.
TEST(PageItems, ABraceEndsAtTheLastShownRowOfTheJoinedParts) {
    PageScore s(1);
    std::vector<TQVPart*> strings;
    for (int i = 0; i < 4; ++i) strings.push_back(i == 0 ? s.AddPart(1) : s.AddPart());
    TQVPart* piano = s.AddPart();
    for (TQVPart* part : {strings[0], strings[1], piano}) s.Quarters(part);
    s.FourFour();
    s.piece->RowFlags().Set(2, 1);
    s.piece->RowFlags().Set(3, 1);
    auto* brace = static_cast<TQVMark*>(CreateItem(itAccolade, strings[0]->GetMeasure(0)));
    brace->SetValueWord(3);
    s.Layout();
    const auto items = s.ItemsOf(0, brace);
    ASSERT_EQ(items.size(), 1u);
    const TQVCalcItem& item = *items[0];
    EXPECT_EQ(item.EndStaffRow, 1) << "the second violin's row";
    EXPECT_FALSE(item.Flags & CalcFlag::Hidden);
    const TQVCalcSystem& system = s.System(0, 0);
    const TQVCalcRect r = AnchoredRect(item, item.Rect, {});
    const TQVCalcStaff& pianoRow = *system.Page->Staves[system.FirstStaffRow + 4];
    EXPECT_EQ(r.Bottom, system.Parts[1]->Bottom + item.Rect.Bottom);
    EXPECT_LT(r.Bottom, pianoRow.Top) << "clear of the part below";
}

TEST(PageItems, ABarLineOfRowsNoneOfWhichIsShownIsHidden) {
    PageScore s(1);
    s.Quarters(s.AddPart(1, {0}));
    s.AddPart(1, {1});
    s.FourFour();
    s.piece->RowFlags().Set(1, 1); // the second part is empty and hides
    s.Layout();
    const auto bars = s.BarLines(0);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0]->Flags & CalcFlag::Hidden, 0);
    EXPECT_NE(bars[1]->Flags & CalcFlag::Hidden, 0);
}

TEST(PageItems, OctaveLinesMoveTheNotesUnderThemOnce) {
    struct Case {
        const char* name;
        uint8_t value;
        uint8_t steps; // an explicit interval; 0 by the value
        int markColumn;
        uint16_t tick, length;
        int noteColumn;
        uint16_t noteTick;
        uint8_t noteStaffVoice;
        int shift;
    };
    const Case cases[] = {
        {"8va", 0, 0, 0, 0, 512, 0, 128, 0x00, 12},
        {"8vb", 1, 0, 0, 0, 512, 0, 128, 0x00, -12},
        {"15ma", 2, 0, 0, 0, 512, 0, 128, 0x00, 24},
        {"15mb", 3, 0, 0, 0, 512, 0, 128, 0x00, -24},
        {"an explicit interval of 4 steps up", 0, 4, 0, 0, 512, 0, 128, 0x00, 7},
        {"an explicit interval of 9 steps down", 1, 9, 0, 0, 512, 0, 128, 0x00, -16},
        {"begun two measures earlier", 0, 0, 0, 256, 3 * 512, 2, 128, 0x00, 12},
        {"ended before the note", 0, 0, 0, 0, 64, 0, 256, 0x00, 0},
        {"over the part's other staff", 0, 0, 0, 0, 512, 0, 128, 0x10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageScore s(3);
        TQVPart* part = s.AddPart(2);
        s.FourFour();
        TQVNote* note = s.Note(part, c.noteColumn, c.noteTick, 128, 0x50, c.noteStaffVoice);
        s.Layout();
        const int key = note->PlayKey;
        auto* mark = static_cast<TQVMark*>(CreateItem(itOctaveLine, part->GetMeasure(c.markColumn)));
        mark->SetPosition(c.tick);
        mark->SetValue(c.value);
        mark->SetValueWord(c.length);
        mark->Data().SetU8(MarkRec::SecondValue, c.steps);
        s.Layout();
        EXPECT_EQ(note->PlayKey, key + c.shift);
        // Paginated again over the same items, and laid out again: once.
        s.Repaginate();
        EXPECT_EQ(note->PlayKey, key + c.shift);
        s.Layout();
        EXPECT_EQ(note->PlayKey, key + c.shift);
    }
}

// A piece placed apart on every page: its items are placed once per page,
// and neither its notes nor its hyphens move twice.
TEST(PageItems, APiecePlacedOnEveryPageIsPlacedTheSameEachTime) {
    PageScore s(6);
    s.PageSize(2100, 2970);
    s.Quarters(s.AddPart());
    s.FourFour();
    s.PageBreak(1);
    s.PageBreak(3);
    auto* separate = new TQVPiece(&s.score);
    separate->EnsureColumn(1);
    auto* part = new TQVPart(separate);
    new TQVVoice(new TQVStaff(part));
    part->EnsureMeasure(1);
    for (int c = 0; c < 2; ++c)
        separate->GetColumn(c)->Data().SetU16(ColumnRec::TimeSignature, 0x0404);
    TQVNote* note = s.Note(part, 0, 0);
    s.Note(part, 0, 128);
    auto* lyric = static_cast<TQVLyric*>(CreateItem(itLyric, part->GetMeasure(0)));
    lyric->Data().SetU8(LyricRec::ViewFlags, 0x01);
    lyric->Lines = {"la"};
    separate->Data().SetU8(PieceRec::Separate, 1);
    separate->Data().SetU16(PieceRec::StartPage, 0); // every page
    separate->Data().SetI16(PieceRec::X, 400);
    separate->Data().SetI16(PieceRec::Y, 6000);
    s.Layout();
    ASSERT_EQ(s.PageCount(), 3);
    for (int page = 0; page < 3; ++page) {
        int placed = 0;
        for (int k = 0; k < s.Page(page).SystemCount; ++k)
            placed += s.Page(page).Systems[static_cast<size_t>(k)]->Piece == separate;
        ASSERT_EQ(placed, 1) << page;
    }
    const int key = note->PlayKey;
    auto* mark = static_cast<TQVMark*>(CreateItem(itOctaveLine, part->GetMeasure(0)));
    mark->SetValueWord(512);
    s.Layout();
    EXPECT_EQ(note->PlayKey, key + 12);
    const TQVCalcItem* item = separate->ColumnLayouts()[0]->LyricItems.at(0);
    TQVMeasureCanvas& canvas = s.Engine().MeasureCanvas();
    canvas.SetFontName(s.score.TextFonts()[0].Name);
    canvas.SetFontSize(64);
    canvas.SetFontStyle(0);
    // The syllable's box is centred on its note, its hyphen just before it.
    EXPECT_EQ(item->Rect2.Left, -((item->Rect2.Right - item->Rect2.Left) / 2));
    EXPECT_EQ(item->Rect.Left, item->Rect2.Left - canvas.TextWidth("-"));
}

TEST(PageItems, AnOctaveShiftKeepsTheKeyInTheMidiRange) {
    PageScore s(1);
    TQVPart* part = s.AddPart();
    s.FourFour();
    TQVNote* note = s.Note(part, 0, 0, 128, 0x95); // a very high note
    auto* mark = static_cast<TQVMark*>(CreateItem(itOctaveLine, part->GetMeasure(0)));
    mark->SetValue(2);
    mark->SetValueWord(512);
    s.Layout();
    EXPECT_EQ(note->PlayKey, 127);
    mark->SetValue(4); // no shift any more
    s.Repaginate();
    EXPECT_LT(note->PlayKey, 127);
    EXPECT_EQ(note->OctaveShift, 0);
}

// A slur between two notes, its ends set to stand dx eighths apart and h
// lower at the end, its control offsets as given.
struct SlurScore : PageScore {
    TQVLiga* slur = nullptr;
    TQVCalcItem* item = nullptr;

    SlurScore() : PageScore(1) {
        TQVPart* part = AddPart();
        FourFour();
        TQVNote* from = Note(part, 0, 0);
        Note(part, 0, 256);
        slur = static_cast<TQVLiga*>(CreateItem(itLiga, from));
        slur->Data().SetU16(LigaRec::Span, 256);
        Layout();
        item = ItemOf(*this, 0, slur);
    }
    void Ends(int32_t dx, int32_t h) {
        const TQVColumnLayout& column = Record(0);
        const int32_t x1 = ColumnTickX(column, item->Tick);
        const int32_t x2 = ColumnTickX(item->EndColumn ? *item->EndColumn : column, item->EndTick);
        item->Rect2 = {0, 100, dx - (x2 - x1), 100 + h};
    }
    void Controls(int16_t c1x, int16_t c1y, int16_t c2x, int16_t c2y) {
        const TQVViewStyle vs = TQVViewStyle::vsComposition;
        slur->SetControl1X(vs, c1x);
        slur->SetControl1Y(vs, c1y);
        slur->SetControl2X(vs, c2x);
        slur->SetControl2Y(vs, c2y);
    }
    std::vector<int> Shape() const {
        const TQVViewStyle vs = TQVViewStyle::vsComposition;
        return {slur->GetControl1X(vs), slur->GetControl1Y(vs), slur->GetControl2X(vs),
                slur->GetControl2Y(vs)};
    }
};

TEST(PageItems, ASlurWithoutAShapeOfItsOwnGetsOneFromItsLengthAndSlope) {
    struct Case {
        const char* name;
        int32_t dx, h;
        bool down;
        std::vector<int> own; // the offsets it has; empty: none
        bool pending;
        uint8_t lineKind;
        std::vector<int> shape;
    };
    const Case cases[] = {
        // f = 1, l = Round(ln 50) = 4, W = 12, angle 0: symmetric offsets.
        {"level, 400 apart", 400, 0, false, {}, false, 0, {48, -88, -48, -88}},
        {"level, 400 apart, bending down", 400, 0, true, {}, false, 0, {48, 88, -48, 88}},
        // f = 1.025, l = 4, angle atan(-0.6).
        {"rising, 400 apart", 400, -240, false, {}, false, 0, {-8, -104, -88, -56}},
        // f = 2, l = 2, W = 6, angle 0: no division by zero.
        {"both ends at one x", 0, 0, false, {}, false, 0, {24, -48, -24, -48}},
        {"a shape of its own", 400, 0, false, {8, -16, -8, -16}, false, 0, {8, -16, -8, -16}},
        {"a shape of its own to be made again",
         400,
         0,
         false,
         {8, -16, -8, -16},
         true,
         0,
         {48, -88, -48, -88}},
        {"a straight line", 400, 0, false, {}, false, 8, {0, 0, 0, 0}},
        {"a wavy line", 400, 0, false, {}, false, 4, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlurScore s;
        ASSERT_NE(s.item, nullptr);
        s.slur->Data().SetU8(LigaRec::Flags, static_cast<uint8_t>(c.lineKind | (c.down ? 1 : 0)));
        if (c.own.empty())
            s.Controls(0, 0, 0, 0);
        else
            s.Controls(c.own[0], c.own[1], c.own[2], c.own[3]);
        s.slur->FShape = c.pending ? LigaShape::Pending : 0;
        s.Ends(c.dx, c.h);
        PlaceAgain(s);
        EXPECT_EQ(s.Shape(), c.shape);
        EXPECT_EQ(s.slur->FShape, 0);
        if ((c.own.empty() || c.pending) && c.lineKind == 0) {
            EXPECT_EQ(s.item->CurveWidth, c.dx);
        }
        // The first rectangle is the box of the curve.
        const TQVCalcRect& r2 = s.item->Rect2;
        const TQVCalcRect& r = s.item->Rect;
        EXPECT_EQ(r.Left, std::min({r2.Left, r2.Left + c.shape[0], r2.Right + c.shape[2], r2.Right}));
        EXPECT_EQ(r.Top, std::min({r2.Top, r2.Top + c.shape[1], r2.Bottom + c.shape[3], r2.Bottom}));
        EXPECT_EQ(r.Bottom, std::max({r2.Bottom, r2.Bottom + c.shape[3], r2.Top + c.shape[1], r2.Top}));
        // Now it has a shape: a second pagination leaves it.
        s.Ends(c.dx + 200, c.h);
        PlaceAgain(s);
        EXPECT_EQ(s.Shape(), c.shape);
    }
}

TEST(PageItems, AnInstrumentNameOfAnOlderFileStandsLeftOfTheSystem) {
    struct Case {
        const char* name;
        int version;
        int16_t x;
        int16_t leftOffset;
        int16_t converted;
    };
    // The name is 200 wide: its right edge is at x + 200, half a staff
    // space (28) before the staff lines.
    const Case cases[] = {
        {"version 1025", 1025, 40, 0, -268},                       // -Round(240 x 100 / 100) - 28
        {"version 1025 with a system offset", 1025, 40, 24, -268}, // the offset taken off first
        {"version 1025, converted already", 1025, -100, 24, -100},
        {"version 1028", 1028, 40, 0, -268},
        {"version 1029", 1029, 40, 0, -268},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageScore s(1);
        TQVPart* part = s.AddPart();
        s.Quarters(part);
        s.FourFour();
        s.score.SetFileVersion(c.version);
        if (c.leftOffset != 0) s.piece->SystemLeftOffsets().Set(0, c.leftOffset);
        auto* name = static_cast<TQVLyric*>(CreateItem(itPartName, part->GetMeasure(0)));
        name->Lines = {"Violin"};
        name->Data().SetU16(LyricRec::WidthCache, 200);
        name->Data().SetU16(LyricRec::HeightCache, 100);
        name->SetOffsetX(TQVViewStyle::vsAll, c.x);
        s.Layout();
        EXPECT_EQ(name->GetOffsetX(TQVViewStyle::vsComposition), c.converted);
        const TQVCalcItem* item = ItemOf(s, 0, name);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Rect.Left, c.converted);
        EXPECT_EQ(item->Rect.Right, c.converted + 200);
        EXPECT_EQ(item->Rect2, item->Rect);
        // Laid out again, the offset is not converted a second time.
        s.Layout();
        EXPECT_EQ(name->GetOffsetX(TQVViewStyle::vsComposition), c.converted);
    }
}

TEST(PageItems, AHyphenStandsBetweenTwoSyllablesOrBeforeTheFirst) {
    PageScore s(1);
    TQVPart* part = s.AddPart();
    s.Quarters(part);
    s.FourFour();
    TQVLyric* syllables[3] = {};
    const char* texts[3] = {"Ky", "ri", "e"};
    for (int i = 0; i < 3; ++i) {
        auto* lyric = static_cast<TQVLyric*>(CreateItem(itLyric, part->GetMeasure(0)));
        lyric->Data().SetU16(LyricRec::Position, static_cast<uint16_t>(i * 128));
        lyric->Data().SetU8(LyricRec::ViewFlags, 0x01); // a hyphen before it
        lyric->Lines = {texts[i]};
        syllables[i] = lyric;
    }
    // Another verse does not count as the syllable before.
    syllables[2]->Data().SetU8(LyricRec::Verse, 1);
    s.Layout();

    TQVMeasureCanvas& canvas = s.Engine().MeasureCanvas();
    canvas.SetFontName(s.score.TextFonts()[0].Name);
    canvas.SetFontSize(64);
    canvas.SetFontStyle(0);
    const int32_t w = canvas.TextWidth("-");
    ASSERT_GT(w, 0);
    const TQVColumnLayout& column = s.Record(0);
    TQVCalcItem* items[3];
    for (int i = 0; i < 3; ++i) {
        items[i] = ItemOf(s, 0, syllables[i]);
        ASSERT_NE(items[i], nullptr);
    }
    // No syllable before: just before its left edge.
    EXPECT_EQ(items[0]->Rect.Left, items[0]->Rect2.Left - w);
    EXPECT_EQ(items[2]->Rect.Left, items[2]->Rect2.Left - w);
    // Centred between the end of the syllable before and its own start.
    const int32_t end = ColumnTickX(column, items[0]->Tick) + items[0]->Rect2.Right;
    const int32_t start = ColumnTickX(column, items[1]->Tick) + items[1]->Rect2.Left;
    EXPECT_NEAR(ColumnTickX(column, items[1]->Tick) + items[1]->Rect.Left + w / 2.0, (end + start) / 2.0,
                1.0);

    // Paginated again over the same items, the hyphens stay.
    const TQVCalcRect before[3] = {items[0]->Rect, items[1]->Rect, items[2]->Rect};
    s.Repaginate();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(items[i]->Rect, before[i]) << i;
}

TEST(PageItems, TheInnerStemsOfALongBeamEndOnItsLine) {
    PageScore s(1);
    TQVPart* part = s.AddPart();
    s.FourFour();
    const uint8_t pitches[4] = {0x40, 0x44, 0x42, 0x46};
    for (uint16_t i = 0; i < 4; ++i) {
        TQVNote* note = s.Note(part, 0, static_cast<uint16_t>(i * 64), 64, pitches[i]);
        if (i < 3) note->Data().SetU8(NoteRec::BeamFlags, 1);
    }
    part->GetMeasure(0)->Rebeam(0, -1, false, nullptr, true);
    s.Layout();
    const auto beams = s.Items(0, [](const TQVCalcItem& i) { return i.Kind == CalcKind::Beam; });
    ASSERT_EQ(beams.size(), 1u);
    const TQVCalcItem& beam = *beams[0];
    ASSERT_EQ(beam.Members.size(), 4u);
    const TQVColumnLayout& column = s.Record(0);
    auto x = [&](const TQVCalcItem& n, bool right) {
        return double(ColumnTickX(column, n.Tick) + (right ? n.Rect.Right : n.Rect.Left));
    };
    auto y = [](const TQVCalcItem& n) { return double(n.Row->Top + n.Rect.Top); }; // stems up
    const TQVCalcItem& first = *beam.Members.front();
    const TQVCalcItem& last = *beam.Members.back();
    const double xa = x(first, false), xb = x(last, true), ya = y(first), yb = y(last);
    ASSERT_NE(ya, yb);
    for (size_t i = 1; i + 1 < beam.Members.size(); ++i) {
        const TQVCalcItem& n = *beam.Members[i];
        EXPECT_NEAR(y(n), ya + (yb - ya) * (x(n, false) - xa) / (xb - xa), 1.0) << i;
    }
    EXPECT_EQ(beam.Row, first.Row);
    EXPECT_EQ(beam.EndStaffRow, last.StaffRow);
    // Paginated again over the same items, the beam's box does not grow.
    const TQVCalcRect box = beam.Rect;
    s.Repaginate();
    EXPECT_EQ(beam.Rect, box);

    // Stems at one x (the line would have no slope): each inner stem ends
    // one eighth higher per eighth it stands right of the first.
    for (TQVCalcItem* n : beam.Members) {
        n->Tick = 0;
        n->Rect.Left = 0;
        n->Rect.Right = 0;
    }
    PlaceAgain(s);
    for (size_t i = 1; i + 1 < beam.Members.size(); ++i)
        EXPECT_EQ(y(*beam.Members[i]), ya) << i;
}

TEST(PageItems, AnItemWithoutAnchorIsKeptOnThePage) {
    struct Case {
        const char* name;
        TQVCalcRect rect;
        bool lineUnits;
        TQVCalcRect kept;
    };
    // The page is 6000 x 8000 eighths.
    const Case cases[] = {
        {"more than half left of the page", {-300, 100, 200, 200}, false, {0, 100, 500, 200}},
        {"less than half left of the page", {-200, 100, 300, 200}, false, {-200, 100, 300, 200}},
        {"above the page", {100, -300, 200, 100}, false, {100, 0, 200, 400}},
        {"above the page, in line units", {100, -300, 200, 100}, true, {100, -300, 200, 100}},
        {"a tenth of its width out on the right", {5500, 100, 6050, 200}, false, {5500, 100, 6050, 200}},
        {"more than a tenth out on the right", {5500, 100, 6100, 200}, false, {5400, 100, 6000, 200}},
        {"below the page", {100, 7900, 200, 8200}, false, {100, 7700, 200, 8000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageScore s(1);
        TQVPart* part = s.AddPart();
        s.FourFour();
        TQVNote* note = s.Note(part, 0, 0);
        s.Layout();
        TQVCalcItem* item = ItemOf(s, 0, note);
        ASSERT_NE(item, nullptr);
        item->Anchor = 0;
        item->Flags = c.lineUnits ? CalcFlag::StaffUnits : 0;
        item->Rect = c.rect;
        item->Rect2 = c.rect;
        PlaceAgain(s);
        EXPECT_EQ(item->Rect, c.kept);
        EXPECT_EQ(item->Rect2, c.kept);
    }
}

TEST(PageItems, ASeparatorStandsBetweenItsSystemAndTheNext) {
    PageScore s(2);
    s.PageSize(2000, 3000);
    s.Quarters(s.AddPart());
    s.Quarters(s.AddPart());
    s.FourFour();
    s.SystemBreak(0);
    s.Layout();
    ASSERT_EQ(s.Page(0).SystemCount, 2);
    // A separator's item in each system's column, as the separators step
    // makes them.
    TQVItem* mark = CreateItem(itBlockSeparator, s.Column(0));
    TQVCalcItem* items[2];
    for (int c = 0; c < 2; ++c) {
        TQVColumnLayout& column = s.Record(c);
        column.Items.push_back(std::make_unique<TQVCalcItem>());
        std::swap(column.Items[column.ItemCount], column.Items.back());
        items[c] = column.Items[column.ItemCount++].get();
        items[c]->Owner = &column;
        items[c]->Item = mark;
        items[c]->Anchor = AnchorX::Start | AnchorY::SystemTop;
        items[c]->Rect = {0, 0, 64, 64};
    }
    PlaceAgain(s);
    const auto& rows = s.Page(0).Staves;
    // Half-way between the first system's last row and the next row.
    EXPECT_EQ(items[0]->Row, rows[1].get());
    EXPECT_EQ(items[0]->Rect.Top, (rows[2]->Top + rows[1]->Bottom) / 2);
    EXPECT_EQ(items[0]->Rect.Bottom, items[0]->Rect.Top + 64);
    // The page's last system has no row below it.
    EXPECT_EQ(items[1]->Row, rows[3].get());
    EXPECT_EQ(items[1]->Rect, (TQVCalcRect{0, 0, 64, 64}));
    // Once placed, it stays.
    PlaceAgain(s);
    EXPECT_EQ(items[0]->Rect.Top, (rows[2]->Top + rows[1]->Bottom) / 2);
}

TEST(PageItems, AMeasureNumberIsAsWideAsItsTextAtThePiecesScale) {
    PageScore s(2);
    s.Quarters(s.AddPart());
    s.FourFour();
    s.piece->SetScale(150);
    auto* mark = static_cast<TQVMark*>(CreateItem(itMeasureNumber, s.Column(0)));
    mark->SetValue(3); // the number + 3 in parentheses
    s.Layout();
    const TQVCalcItem* item = s.Record(0).MeasureNumberItem;
    ASSERT_NE(item, nullptr);
    TQVMeasureCanvas& canvas = s.Engine().MeasureCanvas();
    canvas.SetFontName(s.score.TextFonts()[1].Name);
    canvas.SetFontSize(s.score.TextFonts()[1].Size * 8.0);
    canvas.SetFontStyle(0);
    const int w = canvas.TextWidth("1") + canvas.TextWidth(" (4)");
    EXPECT_EQ(item->Rect.Right - item->Rect.Left, Round(item->SizePercent * 150 * w / 10000));
}

// Three rows of a page: the items of the first reach 40 into the second,
// and 100 are free between the second's and the third's.
TEST(RespaceStaffRows, AnOverlapIsOpenedByTheRoomBelowIt) {
    PageScore s(1);
    s.AddPart();
    s.Layout();
    TQVCalcPage& page = s.Page(0);
    TQVCalcSystem& system = s.System(0, 0);
    page.StaffCount = 3;
    const int32_t tops[3] = {1000, 1400, 1800};
    const int32_t itemTops[3] = {-40, 0, 0}; // relative to each row's top
    const int32_t itemBottoms[3] = {440, 300, 256};
    for (int i = 0; i < 3; ++i) {
        TQVCalcStaff& row = RecordAt(page.Staves, static_cast<size_t>(i));
        row = TQVCalcStaff{};
        row.Page = &page;
        row.System = &system;
        row.IndexOnPage = static_cast<uint16_t>(i);
        row.Number = static_cast<uint16_t>(i);
        row.Flags = 1;
        row.Top = tops[i];
        row.Bottom = tops[i] + 256;
        row.ItemTop = itemTops[i];
        row.ItemBottom = itemBottoms[i];
    }
    system.FirstStaffRow = 0;
    system.LastStaffRow = 2;
    system.Top = 1000;
    system.Bottom = 2056;
    s.piece->RowOffsets().Clear();
    // A piece placed separately: its rows are not kept clear of each other
    // when they are laid out.
    s.piece->Data().SetU8(PieceRec::Separate, 1);
    PaginationContext ctx = s.Context();
    ctx.Page = &page;
    RespaceStaffRows(ctx);
    EXPECT_EQ(page.Staves[0]->Top, 1000);
    EXPECT_EQ(page.Staves[1]->Top, 1440);
    EXPECT_EQ(page.Staves[1]->Bottom, 1696);
    EXPECT_EQ(page.Staves[2]->Top, 1800);
    EXPECT_EQ(system.Top, 1000);
    EXPECT_EQ(system.Bottom, 2056);
    // The shifts wait in the piece for the next layout.
    const auto& offsets = s.piece->RowOffsets();
    EXPECT_EQ(offsets.Count(), 11);
    EXPECT_EQ(offsets.Get(0), 0);
    EXPECT_EQ(offsets.Get(1), 40);
    EXPECT_EQ(offsets.Get(2), -40);
}

TEST(RespaceStaffRows, RowsWithRoomEnoughStayWhereTheyAre) {
    PageScore s(1);
    s.AddPart();
    s.AddPart();
    s.Quarters(s.piece->GetPart(0));
    s.Quarters(s.piece->GetPart(1));
    s.FourFour();
    s.score.FRespaceRows = true;
    s.Layout();
    EXPECT_FALSE(s.score.FRespaceRows); // a request of one pagination
    EXPECT_TRUE(s.piece->RowOffsets().Empty());
}

// Notes far below and above their staves: every layout gives the rows the
// room their notes take, with no request; the request after an import then
// finds nothing left to open.
TEST(RespaceStaffRows, RowsGetRoomWhereTheirNotesCollideOnEveryLayout) {
    PageScore s(1);
    s.PageSize(2100, 2970);
    TQVPart* parts[3] = {s.AddPart(), s.AddPart(), s.AddPart()};
    s.FourFour();
    s.Note(parts[0], 0, 0, 128, 0x10); // far below its staff
    s.Note(parts[1], 0, 0, 128, 0x90); // far above its staff
    s.Note(parts[2], 0, 0, 128, 0x50);
    s.Layout();
    auto lowest = [&](int row) {
        const TQVCalcStaff& r = *s.Page(0).Staves[static_cast<size_t>(row)];
        return r.Top + r.ItemBottom;
    };
    auto highest = [&](int row) {
        const TQVCalcStaff& r = *s.Page(0).Staves[static_cast<size_t>(row)];
        return r.Top + r.ItemTop;
    };
    EXPECT_GT(lowest(0), s.Page(0).Staves[0]->Bottom + 100);
    EXPECT_LT(highest(1), s.Page(0).Staves[1]->Top - 100);
    EXPECT_LT(lowest(0), highest(1));
    EXPECT_LT(lowest(1), highest(2));
    const int32_t second = s.Page(0).Staves[1]->Top;
    s.score.FRespaceRows = true;
    s.Layout();
    EXPECT_FALSE(s.score.FRespaceRows);
    EXPECT_TRUE(s.piece->RowOffsets().Empty());
    EXPECT_EQ(s.Page(0).Staves[1]->Top, second);
}

// A page too short for the room its notes ask: the rows are squeezed
// together. The request after an import stores no shifts there, so the
// layout after it (after any edit, or of the saved score opened again)
// places the rows where the first did.
TEST(RespaceStaffRows, SqueezedRowsStandWhereTheNextLayoutPutsThem) {
    PageScore s(1);
    s.PageSize(2100, 1000);
    TQVPart* parts[3] = {s.AddPart(), s.AddPart(), s.AddPart()};
    s.FourFour();
    s.Note(parts[0], 0, 0, 128, 0x10); // far below its staff
    s.Note(parts[1], 0, 0, 128, 0x90); // far above its staff
    s.Note(parts[2], 0, 0, 128, 0x50);
    s.score.FRespaceRows = true;
    s.Layout();
    ASSERT_EQ(s.PageCount(), 1);
    auto tops = [&] {
        std::vector<int32_t> out;
        for (int i = 0; i < 3; ++i) out.push_back(s.Page(0).Staves[static_cast<size_t>(i)]->Top);
        return out;
    };
    const std::vector<int32_t> first = tops();
    // The notes of the first two rows reach into each other.
    const TQVCalcStaff& upper = *s.Page(0).Staves[0];
    const TQVCalcStaff& lower = *s.Page(0).Staves[1];
    EXPECT_GT(upper.Top + upper.ItemBottom, lower.Top + lower.ItemTop);
    EXPECT_TRUE(s.piece->RowOffsets().Empty());
    s.Layout();
    EXPECT_EQ(tops(), first);
}

} // namespace
