/*
 * Checks the steps of the layout that concern a whole column: numbering the shown staves as rows,
 * drawing bar lines per staff group, turning column marks into items, and choosing the scale. Most
 * tests fill the records of a small score, run the layout and read the items back from the
 * column's record, so the fields must be set before the layout runs. The remaining tests build a
 * tree and call one function directly on its layout context, setting by hand the state that
 * earlier steps would have left there. Anchors and rectangles are compared as exact numbers.
 */
#include "layout/columnframe.h"

#include "layout/columnhelpers.h"
#include "layoutscore.h"
#include "layouttree.h"
#include "model/itemtypes.h"
#include "model/note.h"
#include "model/page.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;
using qvtest::LayoutScore;
using qvtest::LayoutTree;

// The first and last staff row an item covers. The defaulted comparison lets whole lists of rows
// be compared in one expectation.
struct TRows {
    int32_t first, last;
    bool operator==(const TRows&) const = default;
};

// Keeps the order of the items, so a comparison with the result checks the order of creation as
// well as the rows.
std::vector<TRows> RowsOf(const std::vector<TQVCalcItem*>& items) {
    std::vector<TRows> rows;
    for (const TQVCalcItem* item : items)
        rows.push_back({item->StaffRow, item->EndStaffRow});
    return rows;
}

// Covers the columns that exist at the time of the call. The measures then last 4 x 128 = 512
// ticks, which the tick limits in the tests below rely on.
void FourFour(LayoutScore& s) {
    for (int c = 0; c < s.piece->GetColumnCount(); ++c)
        s.Column(c)->Data().SetU16(ColumnRec::TimeSignature, 0x0404);
}

// The row number runs on across the parts: two staves take rows 0 and 1, so the next part starts
// at 2.
TEST(CollectColumnStaves, RowsInPartAndStaffOrder) {
    LayoutScore s(1);
    TQVPart* first = s.AddPart(2);
    TQVPart* second = s.AddPart(1);
    s.Layout();
    EXPECT_EQ(first->GetStaff(0)->FRowIndex, 0);
    EXPECT_EQ(first->GetStaff(1)->FRowIndex, 1);
    EXPECT_EQ(second->GetStaff(0)->FRowIndex, 2);
}

// Both measures hold four notes of 128 ticks. The count starts again at each column, so the voice
// ends at 512 and not at 1024.
TEST(CollectColumnStaves, TheShownVoicesCountTheirTicksFromEachColumnsStart) {
    LayoutScore s(2);
    TQVPart* part = s.AddPart();
    FourFour(s);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4; ++i) {
            TQVItem* note = CreateItem(itNote, part->GetMeasure(c));
            // Positions count from the start of the measure, so both columns use 0, 128, 256 and
            // 384.
            note->Data().SetU16(NoteRec::Position, static_cast<uint16_t>(i * 128));
            note->Data().SetU16(NoteRec::Duration, 128);
            note->Data().SetU16(NoteRec::Length, 128);
        }
    s.Layout();
    EXPECT_EQ(part->GetStaff(0)->GetVoice(0)->FLayoutTicks, 512u);
}

TEST(CollectColumnStaves, APartWithoutStavesGetsAStaffAndAVoiceInTheScoreViews) {
    LayoutScore s(2);
    s.AddPart();
    // Made directly and not through the helper, so that it reaches the layout with no staff of its
    // own.
    auto* bare = new TQVPart(s.piece);
    bare->EnsureMeasure(1);
    s.Layout();
    ASSERT_EQ(bare->GetStaffCount(), 1);
    EXPECT_EQ(bare->GetStaff(0)->GetVoiceCount(), 1);
    // The added voice is counted by the part as well as by its staff, and both must agree on one.
    EXPECT_EQ(bare->GetVoiceCount(), 1);
    EXPECT_EQ(bare->GetStaff(0)->FRowIndex, 1);
    EXPECT_EQ(s.piece->FCalcColumnCount, 2);
    // Laid out again, nothing more is added.
    s.score.Relayout(0, -1, -1);
    EXPECT_EQ(bare->GetStaffCount(), 1);
}

TEST(CollectColumnStaves, TheVoiceViewShowsOnlyTheStavesOfTheActiveVoice) {
    LayoutScore s(1);
    TQVPart* part = s.AddPart(2);
    part->Data().SetU8(PartRec::ActivePartMode, 1);
    // The second staff's voice is the active one; the first staff holds
    // another voice only.
    TQVScoreView view;
    view.SetScore(&s.score);
    // The cursor's staff decides which voice is active, so it is set before the view style is
    // changed.
    view.FCursorStaff = 1;
    // The part view is asked for, but the part's mode of 1 turns it into the voice view, which the
    // next line makes sure of before the layout is tested.
    s.score.SetViewStyle(TQVViewStyle::vsPart);
    ASSERT_EQ(s.score.GetEffectiveViewStyle(), TQVViewStyle::vsVoice);
    s.Layout();
    // The hidden first staff takes no row, so the second one moves up to row 0.
    EXPECT_EQ(part->GetStaff(1)->FRowIndex, 0);
    // One bar line, for the one row shown.
    EXPECT_EQ(RowsOf(s.BarLines(0)), (std::vector<TRows>{{0, 0}}));
}

TEST(LayoutBarlines, OneBarLineForEachGroupOfStaves) {
    LayoutScore s(1);
    // The list gives the group of each staff. Rows 0 and 1 share group 0 and get one bar line
    // across both, while row 2 in group 1 gets its own.
    s.AddPart(2, {0, 0});
    s.AddPart(1, {1});
    s.Layout();
    const auto bars = s.BarLines(0);
    EXPECT_EQ(RowsOf(bars), (std::vector<TRows>{{0, 1}, {2, 2}}));
    for (const TQVCalcItem* bar : bars) {
        EXPECT_EQ(bar->Anchor, 0x0F06);
        EXPECT_EQ(bar->Rect, (TQVCalcRect{-12, 0, 12, 0}));
        // These bar lines come from the layout itself and not from a mark, so they have no item
        // behind them.
        EXPECT_EQ(bar->Item, nullptr);
        EXPECT_EQ(bar->Flags, 0);
    }
    // A bar line belongs to the first staff of its group.
    EXPECT_EQ(bars[0]->StaffObject, s.piece->GetPart(0)->GetStaff(0));
    EXPECT_EQ(bars[1]->StaffObject, s.piece->GetPart(1)->GetStaff(0));
}

TEST(LayoutBarlines, AHiddenBarLineAndALeftOffsetOfTheColumn) {
    LayoutScore s(2);
    s.AddPart();
    s.Column(0)->Data().SetU8(ColumnRec::LayoutFlags, 0x80);
    s.Column(0)->Data().SetI16(ColumnRec::HorizontalOffset, -40);
    s.Column(1)->Data().SetI16(ColumnRec::HorizontalOffset, 40); // only a left offset moves it
    s.Layout();
    const TQVCalcItem* hidden = s.BarLines(0).at(0);
    // Hiding does not remove the item. It is still laid out and only carries the flag, so code
    // that walks the bar lines must test for it.
    EXPECT_EQ(hidden->Flags & CalcFlag::Hidden, CalcFlag::Hidden);
    // The offset of -40 moves both edges: -12 - 40 = -52 and 12 - 40 = -28.
    EXPECT_EQ(hidden->Rect, (TQVCalcRect{-52, 0, -28, 0}));
    const TQVCalcItem* shown = s.BarLines(1).at(0);
    EXPECT_EQ(shown->Flags, 0);
    EXPECT_EQ(shown->Rect, (TQVCalcRect{-12, 0, 12, 0}));
}

// A view that records what the layout selects again.
class TSelectingView : public TQVScoreView {
public:
    std::vector<std::pair<TQVCalcItem*, bool>> Selected;
    // Records the call without passing it to the base class, so the test sees exactly what the
    // layout asked for and in which order.
    void SelectItem(TQVCalcItem* item, bool repaint) override { Selected.emplace_back(item, repaint); }
};

TEST(LayoutBarlines, ASelectedMeasureSelectsItsBarLineAgainOnce) {
    LayoutScore s(3);
    TQVPart* part = s.AddPart();
    TSelectingView view;
    view.SetScore(&s.score);
    // Only the index of the measure is kept between layouts, because the item that was selected is
    // laid out anew.
    part->GetStaff(0)->FSelectedMeasures = {1};
    s.Layout();
    ASSERT_EQ(view.Selected.size(), 1u);
    EXPECT_EQ(view.Selected[0].first, s.BarLines(1).at(0));
    EXPECT_FALSE(view.Selected[0].second);
    // The layout uses up the list. If an index stayed in it, the second layout below would select
    // the bar line once more.
    EXPECT_TRUE(part->GetStaff(0)->FSelectedMeasures.empty());
    s.score.Relayout(0, -1, -1);
    EXPECT_EQ(view.Selected.size(), 1u);
}

// End marks grow to the left of the bar line and start marks to the right. An end mark replaces
// the group bar lines from tick 508 on, that is 512 - 4, and at 507 they stay. The anchor has a
// later limit: 511 and 512 give the end anchor, while 508 and 510 still give the one for a tick.
TEST(ColumnMarkItem, BarLineMarksByTypeAndTick) {
    struct Case {
        uint8_t type;
        uint16_t tick;
        bool replaced; // the group bar lines are left out
        uint16_t anchor;
        TQVCalcRect rect;
    };
    const Case cases[] = {
        {itRepeatEnd, 512, true, 0x0F06, {-68, 0, 12, 0}},  // repeat end at the end
        {itRepeatEnd, 508, true, 0x0A06, {-68, 0, 12, 0}},  // within the last four ticks
        {itRepeatEnd, 507, false, 0x0A06, {-68, 0, 12, 0}}, // earlier: the bar lines stay
        {itSectionEnd, 511, true, 0x0F06, {-28, 0, 12, 0}},
        {itPieceEnd, 510, true, 0x0A06, {-28, 0, 12, 0}},
        {itRepeatStart, 0, false, 0x0706, {0, 0, 80, 0}}, // repeat start
        {itPieceStart, 0, false, 0x0106, {-12, 0, 28, 0}},
        {itBarLine, 0, false, 0x0106, {-12, 0, 12, 0}},
        {itBarLine, 256, false, 0x0A06, {-12, 0, 12, 0}},
        {itPieceStart, 512, false, 0x0F06, {-12, 0, 28, 0}},
    };
    for (const Case& c : cases) {
        LayoutScore s(1);
        FourFour(s);
        s.AddPart(2);
        s.AddPart(1);
        TQVMark* mark = s.ColumnMark(0, c.type, c.tick);
        s.Layout();
        const auto items = s.ItemsOf(0, mark);
        ASSERT_EQ(items.size(), 1u) << int(c.type) << " " << c.tick;
        EXPECT_EQ(items[0]->Anchor, c.anchor) << int(c.type) << " " << c.tick;
        EXPECT_EQ(items[0]->Rect, c.rect) << int(c.type) << " " << c.tick;
        // One item spans the three staves of both parts.
        EXPECT_EQ(RowsOf(items), (std::vector<TRows>{{0, 2}}));
        EXPECT_EQ(items[0]->Number, 1); // the part of the last staff
        EXPECT_EQ(mark->FirstLayoutItem, items[0]);
        // The mark is also entered in the column's list of bar line marks, whether or not it
        // replaces the group bar lines.
        EXPECT_EQ(s.Record(0).BarlineMarks, std::vector<TQVItem*>{mark});
        EXPECT_EQ(s.BarLines(0).empty(), c.replaced) << int(c.type) << " " << c.tick;
    }
}

TEST(ColumnMarkItem, ABarLineMarkPerStaffGroupIsClampedAndScaled) {
    LayoutScore s(1);
    FourFour(s);
    s.AddPart(2, {0, 0});
    s.AddPart(1, {3});
    s.piece->SetScale(150);
    TQVMark* mark = s.ColumnMark(0, itSectionEnd, 512);
    // With this bit set the mark is expected to give one item for each staff group; the cases
    // above, which do not set it, expect one item over all rows.
    mark->Data().SetU8(MarkRec::ViewFlags, 0x40);
    mark->Data().SetI16(MarkRec::OffsetX, 1500);
    s.Layout();
    // The layout writes the limit back into the mark's record. The shift of the rectangle comes
    // from the limited value: 1000 at 150 % is 1500, which happens to equal the number first
    // entered.
    EXPECT_EQ(mark->Data().I16(MarkRec::OffsetX), 1000);
    const auto items = s.ItemsOf(0, mark);
    ASSERT_EQ(RowsOf(items), (std::vector<TRows>{{0, 1}, {2, 2}}));
    // Width 5 at 150 % is 8 (7.5 to even); x = -8 x 8 + 12 = -52, moved by 1500.
    EXPECT_EQ(items[0]->Rect, (TQVCalcRect{-52 + 1500, 0, 12 + 1500, 0}));
    EXPECT_EQ(items[1]->Prev, items[0]);
    EXPECT_EQ(items[0]->Prev, nullptr);
    // In spite of its name, this points to the item made last. The others are reached from it
    // through Prev, which ends at null.
    EXPECT_EQ(mark->FirstLayoutItem, items[1]);
    EXPECT_EQ(items[1]->Number, 1);
}

// Bit 2 joins the staves of a part and bit 3 joins all staves. With both set nothing is laid out.
TEST(ColumnMarkItem, TimeSignatureItemsByBits2And3OfTheViewFlags) {
    struct Case {
        uint8_t flags;
        std::vector<TRows> rows;
    };
    const Case cases[] = {
        {0x00, {{0, 0}, {1, 1}, {2, 2}}}, // per staff
        {0x04, {{0, 1}, {2, 2}}},         // per part
        {0x08, {{0, 2}}},                 // one over all staves
        {0x0C, {}},                       // none
    };
    for (const Case& c : cases) {
        LayoutScore s(1);
        FourFour(s);
        s.AddPart(2);
        s.AddPart(1);
        TQVMark* mark = s.ColumnMark(0, itTimeSignature, 0, 0x0304);
        mark->Data().SetU8(MarkRec::ViewFlags, c.flags);
        s.Layout();
        const auto items = s.ItemsOf(0, mark);
        EXPECT_EQ(RowsOf(items), c.rows) << int(c.flags);
        for (const TQVCalcItem* item : items)
            EXPECT_EQ(item->Anchor, 0x0403);
        // The last case gives an empty list, which has no front or back to read.
        if (!items.empty()) {
            EXPECT_EQ(mark->FirstLayoutItem, items.back());
            EXPECT_EQ(items.front()->Prev, nullptr);
        }
    }
}

// A signature at tick 0 widens the start region. One at 256 goes to the end region although it
// stands in the middle of the measure. The style 0x40 widens neither, but the item itself is still
// laid out.
TEST(ColumnMarkItem, TimeSignaturesWidenTheStartOrTheEndOrNothing) {
    struct Case {
        uint16_t tick;
        uint8_t style;
        bool start, end;
    };
    for (const Case& c : {Case{0, 0, true, false}, Case{256, 0, false, true}, Case{0, 0x40, false, false}}) {
        LayoutScore s(1);
        FourFour(s);
        s.AddPart();
        s.score.Settings().SetU16(ScoreRec::AfterTimeSignature, 30);
        TQVMark* mark = s.ColumnMark(0, itTimeSignature, c.tick, 0x0304);
        mark->Data().SetU8(MarkRec::TimeFlags, c.style);
        s.Layout();
        const TQVCalcItem* item = s.ItemsOf(0, mark).at(0);
        const int width = item->Rect.Right - item->Rect.Left;
        // A width of 0 would let the sums below pass with the gap alone.
        EXPECT_GT(width, 0);
        EXPECT_EQ(item->Anchor, c.tick > 0 ? 0xA003 : 0x0403);
        EXPECT_EQ(item->Tick, c.tick);
        // The region is the item's width plus the gap of 30 set above.
        EXPECT_EQ(s.Record(0).TimeWidth, c.start ? width + 30 : 0) << c.tick << " " << int(c.style);
        EXPECT_EQ(s.Record(0).EndTimeWidth, c.end ? width + 30 : 0) << c.tick << " " << int(c.style);
    }
}

// The rest is a flat bar of one line distance for 12 measures, from 84 to 140. For 6 measures the
// box is two distances high, from 56 to 168, and for 3 measures one, from 56 to 112. The bar form
// gives 6 measures the same shape as 12.
TEST(ColumnMarkItem, MultiMeasureRestBoxesByCountAndForm) {
    // Line distance at 100 % of the default 1.75 mm line space: 7 x 8 = 56.
    const int32_t d = 56;
    struct Case {
        uint16_t count;
        uint8_t flags;
        int32_t top, bottom;
    };
    const Case cases[] = {
        {12, 0x00, d + d / 2, 2 * d + d / 2},
        {6, 0x00, d, 3 * d},
        {3, 0x00, d, 2 * d},
        {6, 0x02, d + d / 2, 2 * d + d / 2}, // bar form
    };
    for (const Case& c : cases) {
        LayoutScore s(1);
        FourFour(s);
        s.AddPart();
        TQVMark* rest = s.ColumnMark(0, itMultiRest, 0, c.count);
        rest->Data().SetU8(MarkRec::ViewFlags, c.flags);
        rest->Data().SetI16(MarkRec::EndOffsetX, 400);
        s.Layout();
        const auto items = s.ItemsOf(0, rest);
        ASSERT_EQ(items.size(), 2u) << c.count;
        const TQVCalcItem& box = *items[0];
        EXPECT_EQ(box.Anchor, 0x0B01);
        // The last tick of a 512 tick measure; the rest begins and ends in the same column.
        EXPECT_EQ(box.EndTick, 511);
        EXPECT_EQ(box.EndColumn, &s.Record(0));
        // The right edge starts from the mark's own end offset of 400 and is corrected by the two
        // note distances of the score settings.
        const int32_t right = 400 + s.score.Settings().I16(ScoreRec::AfterLastNote) -
                              s.score.Settings().I16(ScoreRec::BeforeFirstNote);
        EXPECT_EQ(box.Rect2, (TQVCalcRect{0, c.top, right, c.bottom})) << c.count << " " << int(c.flags);
        // Rect covers the full height of the staff, 4 x 56 = 224, while Rect2 above holds the box
        // itself.
        EXPECT_EQ(box.Rect, (TQVCalcRect{0, 0, right, 4 * d}));
        const TQVCalcItem& number = *items[1];
        EXPECT_EQ(number.Kind, CalcKind::RestCount);
        EXPECT_EQ(number.Anchor, 0x0B01);
        // The mark points to the box and not to the count, although the count was made after it.
        EXPECT_EQ(rest->FirstLayoutItem, &box);
    }
}

TEST(ColumnMarkItem, TheCountOfAMultiMeasureRestBetweenTheStavesOfAPart) {
    LayoutScore s(1);
    FourFour(s);
    s.AddPart(2);
    s.AddPart(1);
    TQVMark* rest = s.ColumnMark(0, itMultiRest, 0, 8);
    rest->Data().SetU8(MarkRec::ViewFlags, 0x20);
    s.Layout();
    // The rest gives a box as well, so the items are narrowed to the counts by their kind.
    const auto counts =
        s.Items(0, [&](const TQVCalcItem& i) { return i.Item == rest && i.Kind == CalcKind::RestCount; });
    // The last staff of each part gets none; the first staff of the two-staff
    // part gets one between its rows, the one-staff part none at all.
    ASSERT_EQ(RowsOf(counts), (std::vector<TRows>{{0, 1}}));
    EXPECT_EQ(counts[0]->Anchor, 0x0B08);
}

TEST(ColumnScale, ThePartViewsOwnScaleThenThePiecesThenTheScores) {
    LayoutTree tree;
    TQVScore& score = tree.score;
    // Writes the record directly, so that values such as 0.3 and -50 reach the function unchanged.
    auto setPiece = [&](double v) { tree.piece->Data().SetDouble(PieceRec::Scale, v); };
    struct Case {
        TQVViewStyle style;
        bool ownScale;
        double partScale, pieceScale, scoreScale, expected;
    };
    const Case cases[] = {
        {TQVViewStyle::vsPart, true, 80, 120, 150, 80},
        {TQVViewStyle::vsVoice, true, 80, 120, 150, 80},
        {TQVViewStyle::vsPart, false, 80, 120, 150, 120}, // no own scale of the part views
        {TQVViewStyle::vsComposition, true, 80, 120, 150, 120},
        {TQVViewStyle::vsPart, true, 0.4, 120, 150, 120}, // rounds to 0
        {TQVViewStyle::vsComposition, false, 0, 0.3, 150, 150},
        {TQVViewStyle::vsComposition, false, 0, 0, 0, 100},
        {TQVViewStyle::vsComposition, false, 0, -50, 0, 100}, // damaged values
    };
    // The tree is shared by all cases, so each one sets every value that takes part. A scale that
    // rounds to 0 or is negative counts as not set, and the next one is tried: 0.4 passes on to
    // the piece's 120, 0.3 to the score's 150, and with nothing left the result is 100.
    for (const Case& c : cases) {
        score.SetViewStyle(c.style);
        score.Settings().SetU8(ScoreRec::PartOwnScale, c.ownScale ? 1 : 0);
        score.Settings().SetDouble(ScoreRec::ScaleP, c.partScale);
        score.Settings().SetDouble(ScoreRec::Scale, c.scoreScale);
        setPiece(c.pieceScale);
        EXPECT_EQ(ColumnScale(score, *tree.piece), c.expected)
            << int(c.style) << " " << c.partScale << " " << c.pieceScale << " " << c.scoreScale;
    }
}

// Each line short of five moves the rectangle up by half a line distance. At a distance of 40, one
// line gives (5 - 1) x 20 = 80. Five lines or more move nothing, and the left and right edges stay
// as they are.
TEST(OffsetForStaffKind, TablatureStavesMoveUpByTheirLineCount) {
    LayoutTree tree;
    TQVStaff& staff = *tree.parts[0]->GetStaff(0);
    const TQVCalcRect rect{1, 100, 2, 200};
    EXPECT_EQ(OffsetForStaffKind(staff, rect, 40), rect); // a standard staff
    staff.Data().SetU8(StaffRec::Kind, 1);
    const struct {
        uint8_t lines;
        int32_t up;
    } cases[] = {{1, 80}, {2, 60}, {3, 40}, {4, 20}, {5, 0}, {6, 0}};
    for (const auto& c : cases) {
        staff.Data().SetU8(StaffRec::LineCount, c.lines);
        EXPECT_EQ(OffsetForStaffKind(staff, rect, 40), (TQVCalcRect{1, 100 - c.up, 2, 200 - c.up}))
            << int(c.lines);
    }
}

TEST(OrderLyricItems, PutsTheTextsOfAMeasureInTheOrderOfItsItems) {
    LayoutTree tree(1, {512});
    // Starts the column's items from an empty count, so the order read below holds just the five
    // made here.
    tree.ctx.Column->ItemCount = 0;
    TQVMeasure* measure = tree.Measure(0, 0);
    TQVItem* first = CreateItem(itExpression, measure);
    TQVItem* note = tree.Note(measure, 0, 0);
    TQVItem* second = CreateItem(itBracket, measure);
    TQVItem* third = CreateItem(itExpression, measure);
    // Laid out in another order, with a note and an added symbol between.
    TQVCalcItem* c3 = NewCalcItem(tree.ctx, third, true, false);
    TQVCalcItem* cn = NewCalcItem(tree.ctx, note, true, false);
    TQVCalcItem* c1 = NewCalcItem(tree.ctx, first, true, false);
    TQVCalcItem* stem = NewCalcItem(tree.ctx, nullptr, true, false);
    TQVCalcItem* c2 = NewCalcItem(tree.ctx, second, true, false);
    auto order = [&] {
        std::vector<TQVCalcItem*> items;
        // Goes by the count and not by the size of the array, which may also hold entries kept for
        // reuse.
        for (size_t i = 0; i < tree.ctx.Column->ItemCount; ++i)
            items.push_back(tree.ctx.Column->Items[i].get());
        return items;
    };
    OrderLyricItems(tree.ctx); // no stacked texts: nothing moves
    EXPECT_EQ(order(), (std::vector<TQVCalcItem*>{c3, cn, c1, stem, c2}));
    tree.ctx.StackedTexts = true;
    OrderLyricItems(tree.ctx);
    // Only the texts trade places. They share slots 0, 2 and 4 among themselves in the order of
    // the measure's items, while the note and the stem stay in slots 1 and 3.
    EXPECT_EQ(order(), (std::vector<TQVCalcItem*>{c1, cn, c2, stem, c3}));
}

// The walk goes from the newest signature back through Prev: 50, then 300, then 120. The hidden
// one is passed over without ending the walk, so the widest shown is 120, and with the gap of 20
// the region grows from 100 to 140.
TEST(ColumnMarkItem, AKeySignatureWidensTheKeyRegionToTheWidestShownSignature) {
    LayoutTree tree(1, {512});
    TQVColumnLayout& column = *tree.ctx.Column;
    column.ItemCount = 0;
    column.KeyWidth = 100;
    tree.score.Settings().SetU16(ScoreRec::AfterKeySignature, 20);
    TQVCalcItem* older = NewCalcItem(tree.ctx, nullptr, true, false);
    older->Width = 120;
    TQVCalcItem* hidden = NewCalcItem(tree.ctx, nullptr, true, false);
    hidden->Width = 300;
    hidden->Flags = CalcFlag::Hidden;
    hidden->Prev = older;
    TQVCalcItem* narrow = NewCalcItem(tree.ctx, nullptr, true, false);
    narrow->Width = 50;
    narrow->Prev = hidden;
    column.KeyItem = narrow;
    // The function is called without the step that collects the staves, so the list is filled by
    // hand.
    tree.ctx.Staves = {tree.parts[0]->GetStaff(0)};
    TQVMark* key = tree.Mark(itKeySignature, tree.piece->GetColumn(0));
    bool replaced = false;
    ColumnMarkItem(tree.ctx, *key, replaced);
    EXPECT_EQ(column.KeyWidth, 140);
    EXPECT_FALSE(replaced);
}

} // namespace
