/*
 * Checks the small functions that the layout steps share: scaling rectangles, taking items from a
 * column's pool, and keeping members, dynamics and positions in order. They work through a layout
 * context that names the current column, staff and view, so a test chooses these before it adds
 * anything. Items and dynamic entries are reused by setting a count back to 0 while the arrays
 * keep their size; only entries below the count are valid.
 */
#include "layout/columnhelpers.h"

#include "layouttree.h"
#include "model/scoreview.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;
using qvtest::LayoutTree;

// The factor is scale x size / 10000, so 120 and 80 give 0.96 and turn 100 into 96. Each edge is
// rounded on its own, and negative halves go to the even number too: -4.5 becomes -4.
TEST(ScaleRect, ScalesByScaleAndSizeRoundingHalvesToEven) {
    struct Case {
        double scale, size;
        TQVCalcRect in, out;
    };
    const Case cases[] = {
        {150, 100, {-64, -160, 0, 0}, {-96, -240, 0, 0}},
        {100, 100, {-63, 7, 5, 1}, {-63, 7, 5, 1}},      // both 100: as given
        {50, 100, {5, 7, -5, -7}, {2, 4, -2, -4}},       // 2.5 -> 2, 3.5 -> 4
        {100, 150, {3, 1, 0, -3}, {4, 2, 0, -4}},        // 4.5 -> 4, 1.5 -> 2
        {200, 50, {33, -33, 1, 0}, {33, -33, 1, 0}},     // factor 1 but not both 100
        {120, 80, {100, -100, 10, 0}, {96, -96, 10, 0}}, // 9.6 -> 10
    };
    LayoutTree tree;
    for (const Case& c : cases) {
        tree.ctx.Scale = c.scale;
        EXPECT_EQ(ScaleRect(tree.ctx, c.in.Left, c.in.Top, c.in.Right, c.in.Bottom, c.size), c.out)
            << c.scale << " x " << c.size;
    }
}

// A view that records what the layout selects again.
class TColumnHelpersSelectingView : public TQVScoreView {
public:
    std::vector<std::pair<TQVCalcItem*, bool>> Selected;
    void SelectItem(TQVCalcItem* item, bool repaint) override { Selected.emplace_back(item, repaint); }
};

TEST(NewCalcItem, ReusesThePoolAndResetsWhatEveryStepSets) {
    LayoutTree tree;
    TQVColumnLayout& column = *tree.ctx.Column;
    tree.parts[0]->GetStaff(0)->SetScale(80);
    tree.parts[0]->GetStaff(0)->FRowIndex = 3;
    TQVNote* note = tree.Note(tree.Measure(0, 0), 0, 0);

    std::vector<TQVCalcItem*> first;
    for (int i = 0; i < 3; ++i) {
        TQVCalcItem* c = NewCalcItem(tree.ctx, note, true, false);
        // From here on the fields get values other than their defaults, so that the second round
        // shows which of them are reset and which are kept.
        c->Flags = 0x41;
        c->Kind = 25;
        c->Anchor = 0x0A01;
        c->Text = "x";
        c->Prev = c;
        c->Members.push_back(c);
        c->Rect = {1, 2, 3, 4};
        c->Span = 9;
        c->Offset = {5, 6};
        first.push_back(c);
    }
    EXPECT_EQ(column.ItemCount, 3);
    ASSERT_EQ(column.Items.size(), 3u);

    // The next layout of the column takes the same entries again.
    column.ItemCount = 0;
    // Without a staff the items must fall back to 100 % and to no staff object, although the same
    // entries were used before.
    tree.ctx.Staff = nullptr;
    for (int i = 0; i < 3; ++i) {
        TQVCalcItem* c = NewCalcItem(tree.ctx, nullptr, true, false);
        // The same addresses come back in the same order. The array holds pointers, so entries
        // stay where they are when it grows.
        EXPECT_EQ(c, first[i]);
        EXPECT_EQ(c->Owner, &column);
        EXPECT_EQ(c->Column(), &column);
        EXPECT_EQ(c->Item, nullptr);
        EXPECT_EQ(c->Flags, 0);
        EXPECT_EQ(c->Kind, 0);
        EXPECT_EQ(c->Anchor, 0);
        EXPECT_TRUE(c->Text.empty());
        EXPECT_EQ(c->Prev, nullptr);
        EXPECT_EQ(c->Span, 0);
        EXPECT_EQ(c->Offset, TQVCalcPoint{});
        EXPECT_EQ(c->SizePercent, 100);
        EXPECT_EQ(c->StaffObject, nullptr);
        // Left for the caller to set.
        EXPECT_EQ(c->Rect, (TQVCalcRect{1, 2, 3, 4}));
        EXPECT_EQ(c->Members.size(), 1u);
    }
    EXPECT_EQ(column.Items.size(), 3u);

    // A fourth grows the pool; a staff gives its size and row.
    tree.UseStaff(0, 0);
    TQVCalcItem* fourth = NewCalcItem(tree.ctx, note, true, false);
    EXPECT_EQ(column.Items.size(), 4u);
    EXPECT_EQ(fourth->SizePercent, 80);
    EXPECT_EQ(fourth->StaffRow, 3);
    EXPECT_EQ(fourth->StaffObject, tree.ctx.Staff);
}

// Selecting again needs both a note that was selected and a call that asks for it. The plain note
// fails the first condition and the third call the second, so one selection is recorded, without a
// repaint.
TEST(NewCalcItem, SelectsAgainWhatWasSelectedBeforeTheRelayout) {
    LayoutTree tree;
    TColumnHelpersSelectingView view;
    tree.score.AddView(&view);
    tree.ctx.View = &view;
    TQVNote* selected = tree.Note(tree.Measure(0, 0), 0, 0);
    TQVNote* plain = tree.Note(tree.Measure(0, 0), 128, 0);
    selected->FRunFlags |= RunFlag::Selected;

    TQVCalcItem* a = NewCalcItem(tree.ctx, selected, true, true);
    TQVCalcItem* b = NewCalcItem(tree.ctx, plain, true, true);
    TQVCalcItem* c = NewCalcItem(tree.ctx, selected, true, false); // not asked to select
    // The third call makes another item for the same note, but the note keeps pointing to the one
    // that was selected.
    EXPECT_EQ(selected->LayoutItem, a);
    EXPECT_EQ(plain->LayoutItem, nullptr);
    ASSERT_EQ(view.Selected.size(), 1u);
    EXPECT_EQ(view.Selected[0].first, a);
    EXPECT_FALSE(view.Selected[0].second);
    (void)b;
    (void)c;
    // The view is destroyed before the tree, so it is taken out of the score while both still
    // exist.
    tree.score.RemoveView(&view);
}

TEST(AddGroupMember, KeepsTickOrderWithEqualTicksAfter) {
    TQVCalcItem group, m1, m2, m3, m4;
    m1.Tick = 64;
    m2.Tick = 0;
    m3.Tick = 64;
    m4.Tick = 256;
    EXPECT_EQ(AddGroupMember(&group, &m1), 64);
    EXPECT_EQ(AddGroupMember(&group, &m4), 256);
    AddGroupMember(&group, &m2);
    // The result is the group's end tick and not the tick just added: adding 64 to a group that
    // reaches 256 returns 256.
    EXPECT_EQ(AddGroupMember(&group, &m3), 256);
    EXPECT_EQ(group.Members, (std::vector<TQVCalcItem*>{&m2, &m1, &m3, &m4}));
    EXPECT_EQ(group.Tick, 0);
    EXPECT_EQ(group.EndTick, 256);
}

// An entry is timed when its duration is above 0. A second timed entry of the same part and tick
// is dropped, so the first note added wins, while an untimed one is kept and placed in front. The
// part comes from the staff in use, so the staff is changed before the entry for the other part.
TEST(AddDynamicEntry, OneTimedEntryPerPartAndTickAndUntimedBeforeIt) {
    LayoutTree tree(2);
    TQVColumnLayout& column = *tree.ctx.Column;
    TQVNote* n1 = tree.Note(tree.Measure(0, 0), 0, 0);
    TQVNote* n2 = tree.Note(tree.Measure(0, 0), 0, 1);
    TQVItem* mark = tree.Mark(110, tree.Measure(0, 0), 0, 5);
    TQVNote* other = tree.Note(tree.Measure(1, 0), 0, 0);

    tree.UseStaff(0, 0);
    AddDynamicEntry(tree.ctx, n1, 0, 128, 0);
    AddDynamicEntry(tree.ctx, n2, 0, 64, 0);  // the part has a timed entry at 0
    AddDynamicEntry(tree.ctx, mark, 0, 0, 7); // untimed: goes before it
    tree.UseStaff(1, 0);
    AddDynamicEntry(tree.ctx, other, 0, 128, 0); // another part: kept

    ASSERT_EQ(column.DynamicEntryCount, 3);
    EXPECT_EQ(column.DynamicEntries[0].Item, mark);
    EXPECT_EQ(column.DynamicEntries[0].Value, 7);
    EXPECT_EQ(column.DynamicEntries[1].Item, n1);
    EXPECT_EQ(column.DynamicEntries[1].Duration, 128);
    EXPECT_EQ(column.DynamicEntries[1].StartVelocity, 64);
    EXPECT_EQ(column.DynamicEntries[2].Item, other);
    EXPECT_EQ(column.DynamicEntries[2].PartIndex, 1);

    // A later layout refills the array without growing it.
    column.DynamicEntryCount = 0;
    tree.UseStaff(0, 0);
    AddDynamicEntry(tree.ctx, n1, 0, 128, 0);
    EXPECT_EQ(column.DynamicEntryCount, 1);
    // The array still holds three entries although one is in use, so readers must stop at the
    // count.
    EXPECT_EQ(column.DynamicEntries.size(), 3u);
}

TEST(AddPositionEntry, NegativeTicksReachIntoEarlierColumns) {
    LayoutTree tree(1, {384, 512, 512});
    tree.UseColumn(1);
    TQVNote* note = tree.Note(tree.Measure(0, 1), 0, 0);
    // The tick counts from the start of the current column, here column 1. Adding the 384 ticks of
    // column 0 gives 384 - 64 = 320.
    TQVPositionEntry* e = AddPositionEntry(tree.ctx, note, -64, 1);
    ASSERT_EQ(tree.Record(0)->Positions.size(), 1u);
    EXPECT_EQ(tree.Record(0)->Positions[0].get(), e);
    EXPECT_EQ(e->Tick, 320);
    EXPECT_EQ(e->ColumnIndex, 0u);
    EXPECT_EQ(e->Item, note);
    EXPECT_EQ(note->PositionEntry, e);
    EXPECT_TRUE(tree.Record(1)->Positions.empty());

    // From the third column, -600 passes through 512 into the first.
    tree.UseColumn(2);
    TQVNote* far = tree.Note(tree.Measure(0, 2), 0, 0);
    // Each step back adds the length of the column entered: -600 + 512 = -88 in column 1, then -88
    // + 384 = 296 in column 0.
    TQVPositionEntry* f = AddPositionEntry(tree.ctx, far, -600, 1);
    EXPECT_EQ(f->ColumnIndex, 0u);
    EXPECT_EQ(f->Tick, 296);
    EXPECT_EQ(tree.Record(0)->Positions[0].get(), f); // before the entry at 320

    // Still negative at the first column: tick 0, first in the list.
    TQVNote* early = tree.Note(tree.Measure(0, 2), 0, 0);
    // Here -2000 + 512 + 384 = -1104 is still negative and no earlier column is left, so the tick
    // is set to 0.
    TQVPositionEntry* g = AddPositionEntry(tree.ctx, early, -2000, 1);
    EXPECT_EQ(g->Tick, 0);
    EXPECT_EQ(tree.Record(0)->Positions[0].get(), g);
}

TEST(AddPositionEntry, KeepsTickOrderAndPlacesEqualTicksByOrder) {
    LayoutTree tree;
    TQVColumnLayout& column = *tree.ctx.Column;
    TQVMeasure* m = tree.Measure(0, 0);
    auto* a = AddPositionEntry(tree.ctx, tree.Note(m, 0, 0), 128, 1);
    auto* b = AddPositionEntry(tree.ctx, tree.Note(m, 0, 0), 0, 1);
    auto* c = AddPositionEntry(tree.ctx, tree.Note(m, 0, 0), 128, 1); // after a
    // Order 0 goes before the last entry of the same tick and not before the first, so it lands
    // between a and c.
    auto* d = AddPositionEntry(tree.ctx, tree.Note(m, 0, 0), 128, 0); // before c, after a
    auto* e = AddPositionEntry(tree.ctx, tree.Note(m, 0, 0), 64, 1);
    std::vector<TQVPositionEntry*> order;
    for (auto& p : column.Positions) order.push_back(p.get());
    EXPECT_EQ(order, (std::vector<TQVPositionEntry*>{b, e, a, d, c}));

    // Emptied for the next layout, the entries are taken again.
    column.ClearPositions();
    EXPECT_TRUE(column.Positions.empty());
    std::vector<TQVPositionEntry*> again;
    // The item may be null; the entry is still made and ordered by its tick.
    for (int i = 0; i < 5; ++i) again.push_back(AddPositionEntry(tree.ctx, nullptr, i, 1));
    // Which entry is handed out first after clearing does not matter, so both lists are sorted by
    // address and compared as sets.
    std::sort(order.begin(), order.end());
    std::sort(again.begin(), again.end());
    EXPECT_EQ(again, order);
    EXPECT_EQ(column.Positions[4]->Value, 0);
}

// Of the six entries in column 0 two come back: the note of the repeated voice, and the fermata,
// which is taken even from another voice of the staff. The other voice's note, the other part's
// note, the tempo mark and the item of the column itself stay behind.
TEST(RepeatMeasurePositions, ReaddsTheEntriesOfThePartAndVoice) {
    LayoutTree tree(2, {512, 512, 512});
    // Column 0 holds the entries to repeat.
    TQVMeasure* m0 = tree.Measure(0, 0);
    TQVNote* voice0 = tree.Note(m0, 0, 0x00);
    TQVNote* voice1 = tree.Note(m0, 128, 0x01);
    TQVItem* otherPart = tree.Note(tree.Measure(1, 0), 256, 0x00);
    TQVItem* tempo = tree.Mark(6, m0, 64);
    TQVItem* fermata = tree.Mark(116, m0, 384);
    fermata->Data().SetU8(MarkRec::VoiceCode, 0x01); // another voice of staff 0: repeated
    TQVItem* midi = CreateItem(220, tree.piece->GetColumn(0));
    // The 16-bit field at offset 2 of each record serves as the tick of its entry.
    for (TQVItem* item : {static_cast<TQVItem*>(voice0), static_cast<TQVItem*>(voice1), otherPart, tempo, fermata})
        AddPositionEntry(tree.ctx, item, item->Data().U16(2), 1);
    AddPositionEntry(tree.ctx, midi, 500, 1);
    // A value put on the entry by hand, to show that the repeated entry takes it over.
    fermata->PositionEntry->Value = 77;

    // A two-measure repeat reaching into column 2 repeats column 0.
    tree.UseColumn(2);
    TQVCalcItem repeat;
    // The repeat stands in column 1 and covers columns 1 and 2. Its source lies two columns back,
    // so column 2 reads column 0.
    repeat.Item = tree.Mark(41, tree.Measure(0, 1), 0);
    tree.Record(2)->SpanningItems.push_back(&repeat);
    RepeatSpanningMeasures(tree.ctx);
    std::vector<TQVItem*> items;
    for (auto& e : tree.Record(2)->Positions) items.push_back(e->Item);
    EXPECT_EQ(items, (std::vector<TQVItem*>{voice0, fermata}));
    // The item now points to its new entry in column 2, so the value checked next is that of the
    // copy.
    EXPECT_EQ(voice0->PositionEntry->ColumnIndex, 2u);
    EXPECT_EQ(fermata->PositionEntry->Value, 77);

    // Only placed columns are read.
    tree.piece->SetPlacedColumns(0);
    tree.Record(2)->ClearPositions();
    RepeatMeasurePositions(tree.ctx, 0, 0, 0x00);
    EXPECT_TRUE(tree.Record(2)->Positions.empty());
}

} // namespace
