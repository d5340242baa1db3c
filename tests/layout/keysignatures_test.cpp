// The signs of a whole part: its key signatures with the naturals that
// cancel the key before, key changes inside the measure, line-count marks,
// in-measure bar lines, accolades and the multi-measure rests of part views.
#include "layout/columnhelpers.h"
#include "layout/measurecanvas.h"
#include "passtree.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;
using qvtest::PassTree;

// A key's width, or with cancel the width of the naturals by which the next
// key cancels it.
int Width(PassTree& tree, int key, bool cancel, int next = 0) {
    tree.ctx.Canvas->SetFontSize(144);
    return KeySignatureWidth(tree.ctx, 0, key, {}, cancel, next);
}

// Items of a mark in a column, of those made hidden or not.
std::vector<TQVCalcItem*> Shown(PassTree& tree, const TQVItem* item, int column) {
    std::vector<TQVCalcItem*> found;
    for (TQVCalcItem* c : tree.ItemsOf(item, column))
        if (!(c->Flags & CalcFlag::Hidden)) found.push_back(c);
    return found;
}

// A part of two staves gets the naturals of its key change on both, once
// each, however often the later column is laid out again.
TEST(PartKeys, NaturalsAtThePreviousEndOnEveryStaff) {
    PassTree tree(1, {512, 512});
    tree.AddStaff(0);
    tree.Reprepare();
    tree.Mark(itKeySignature, tree.Measure(0, 0), 0, 2);
    TQVMark* f = tree.Mark(itKeySignature, tree.Measure(0, 1), 0, 11);
    tree.LayoutColumn(0);
    for (int round = 0; round < 3; ++round) {
        tree.LayoutColumn(1);
        const auto atEnd = Shown(tree, f, 0);
        ASSERT_EQ(atEnd.size(), 2u) << round;
        EXPECT_NE(atEnd[0]->StaffObject, atEnd[1]->StaffObject) << round;
    }
}

TEST(PartKeys, WhereTheNaturalsOfAKeyChangeGo) {
    enum class TBar { None, RepeatEnd, PieceEnd, InFront };
    for (const TBar bar : {TBar::None, TBar::RepeatEnd, TBar::PieceEnd, TBar::InFront}) {
        PassTree tree(1, {512, 512});
        TQVMark* d = tree.Mark(itKeySignature, tree.Measure(0, 0), 0, 2);
        TQVMark* f = tree.Mark(itKeySignature, tree.Measure(0, 1), 0, 11);
        if (bar == TBar::InFront) f->Data().SetU8(MarkRec::ViewFlags, 0x20);
        tree.LayoutColumn(0);
        if (bar == TBar::RepeatEnd)
            tree.Record(0)->Navigation.push_back(tree.Mark(itRepeatEnd, tree.Column(0), 0));
        if (bar == TBar::PieceEnd)
            tree.Record(0)->Navigation.push_back(tree.Mark(itPieceEnd, tree.Column(0), 0));
        const int endKeyBefore = tree.Record(0)->EndKeyWidth;
        tree.LayoutColumn(1);

        const int gap = tree.score.Settings().I16(ScoreRec::AfterKeySignature);
        const int naturals = Width(tree, 2, true);
        const int own = Width(tree, 11, false);
        const TQVCalcItem* previous = Shown(tree, d, 0).back();
        EXPECT_EQ(f->PreviousKey, 2);
        const auto atEnd = Shown(tree, f, 0);
        const auto here = Shown(tree, f, 1);
        const TQVPartLayout& record = tree.Record(1)->Parts[0];
        EXPECT_EQ(record.StartKeyItem, here.back());
        EXPECT_EQ(record.KeyAtStart, 1);
        if (bar == TBar::None) {
            // At the end of the previous column, drawn as naturals.
            ASSERT_EQ(atEnd.size(), 1u);
            EXPECT_EQ(atEnd[0]->Anchor, AnchorX::EndKey | AnchorY::Staff);
            EXPECT_TRUE(atEnd[0]->DrawFlags & 0x20);
            EXPECT_EQ(atEnd[0]->Members, std::vector<TQVCalcItem*>{const_cast<TQVCalcItem*>(previous)});
            EXPECT_EQ(atEnd[0]->Rect.Right - atEnd[0]->Rect.Left, naturals);
            EXPECT_EQ(tree.Record(0)->EndKeyWidth, std::max(endKeyBefore, gap + naturals));
            EXPECT_EQ(tree.Record(0)->ItemsDone, tree.Record(0)->ItemCount);
            ASSERT_EQ(here.size(), 1u);
            EXPECT_EQ(here[0]->Rect.Left, 0);
            // Laid out again alone (an edit on the page it starts), the
            // column puts its naturals where they were, once.
            const uint16_t items = tree.Record(0)->ItemCount;
            tree.LayoutColumn(1);
            tree.LayoutColumn(1);
            EXPECT_EQ(tree.Record(0)->ItemCount, items);
            EXPECT_EQ(Shown(tree, f, 0).size(), 1u);
            EXPECT_EQ(tree.ItemsOf(f, 1).back()->Prev, Shown(tree, f, 0)[0]);
        } else if (bar == TBar::PieceEnd) {
            EXPECT_TRUE(atEnd.empty());
            ASSERT_EQ(here.size(), 1u);
            EXPECT_EQ(here[0]->Rect.Left, 0);
        } else {
            // In front of the new key, which moves right by them, with
            // room from the bar line.
            EXPECT_TRUE(atEnd.empty());
            ASSERT_EQ(here.size(), 2u);
            EXPECT_EQ(here[0]->Anchor, AnchorX::AfterClef | AnchorY::Staff);
            EXPECT_EQ(here[0]->Rect.Left, NaturalsGap);
            EXPECT_EQ(here[0]->Rect.Right - here[0]->Rect.Left, naturals);
            EXPECT_EQ(here[0]->Members.size(), 1u);
            EXPECT_EQ(here[1]->Rect.Left, NaturalsGap + gap + naturals);
            EXPECT_EQ(tree.Record(1)->KeyWidth, gap + NaturalsGap + gap + naturals + own);
        }
        EXPECT_EQ(here.back()->Rect.Right - here.back()->Rect.Left, own);
    }
}

TEST(PartKeys, AChangeToCAndTheFirstColumnMakeNoNaturals) {
    PassTree tree(1, {512, 512});
    TQVMark* d = tree.Mark(itKeySignature, tree.Measure(0, 0), 0, 2);
    TQVMark* c = tree.Mark(itKeySignature, tree.Measure(0, 1), 0, 0);
    tree.LayoutColumn(0);
    tree.LayoutColumn(1);
    EXPECT_EQ(Shown(tree, d, 0).size(), 1u); // nothing before the first key
    EXPECT_EQ(c->PreviousKey, 2);
    const auto items = Shown(tree, c, 1);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0]->Members.empty());
    // It takes the room of the naturals it draws in the previous key's place.
    EXPECT_EQ(items[0]->Rect.Right - items[0]->Rect.Left, Width(tree, 2, true));
    EXPECT_TRUE(Shown(tree, c, 0).empty());
    // Notes after it sound without the old key.
    TQVNote* note = tree.PitchNote(tree.Measure(0, 1), 0x53, 128);
    tree.LayoutColumn(1);
    EXPECT_EQ(note->PlayKey, 65);
}

TEST(PartKeys, TheSameKeyAgainInAnOlderFileGivesWayToTheColumns) {
    for (const int version : {1090, 1096}) {
        PassTree tree(1, {512, 512});
        tree.score.SetFileVersion(version);
        tree.Mark(itKeySignature, tree.Measure(0, 0), 0, 3);
        TQVMark* again = tree.Mark(itKeySignature, tree.Measure(0, 1), 0, 3);
        TQVMark* columnKey = tree.Mark(itKeySignature, tree.Column(1), 0, 3);
        tree.LayoutColumn(0);
        tree.LayoutColumn(1);
        const auto columnItems = tree.ItemsOf(columnKey, 1);
        ASSERT_FALSE(columnItems.empty());
        // The column's key is hidden on the part's staff either way: the
        // part's own stands there, or (older files) the part adds nothing.
        EXPECT_TRUE(columnItems[0]->Flags & CalcFlag::Hidden) << version;
        const auto own = Shown(tree, again, 1);
        EXPECT_EQ(own.size(), version < 1096 ? 0u : 1u) << version;
        // An unchanged key cancels nothing.
        EXPECT_TRUE(tree.ItemsOf(again, 0).empty()) << version;
        if (!own.empty()) {
            EXPECT_TRUE(own[0]->Members.empty());
        }
    }
}

TEST(PartKeys, AKeyChangeInsideTheMeasure) {
    PassTree tree(1, {512, 512});
    tree.AddStaff(0);
    tree.Reprepare();
    // The second staff is not shown in this column.
    tree.ctx.Staves.pop_back();
    tree.Mark(itKeySignature, tree.Measure(0, 1), 0, 2);
    // The measure's items in tick order.
    TQVNote* before = tree.PitchNote(tree.Measure(0, 1), 0x50, 128);
    TQVMark* change = tree.Mark(itKeySignature, tree.Measure(0, 1), 256, 1);
    TQVNote* after = tree.PitchNote(tree.Measure(0, 1), 0x50, 384);
    TQVNote* f = tree.PitchNote(tree.Measure(0, 1), 0x53, 448);
    tree.LayoutColumn(0);
    tree.LayoutColumn(1);

    const auto items = tree.ItemsOf(change, 1);
    ASSERT_EQ(items.size(), 4u); // naturals and key on each staff
    int hidden = 0;
    for (const TQVCalcItem* c : items) {
        EXPECT_EQ(c->Anchor, AnchorX::AtTick | AnchorY::Staff);
        EXPECT_EQ(c->Tick, 256);
        if (c->Flags & CalcFlag::Hidden) {
            ++hidden;
            EXPECT_EQ(c->StaffObject, tree.parts[0]->GetStaff(1));
        }
    }
    EXPECT_EQ(hidden, 2);
    const TQVCalcItem* naturals = items[0];
    const TQVCalcItem* key = items[2];
    const int gap = tree.score.Settings().I16(ScoreRec::AfterKeySignature);
    EXPECT_EQ(naturals->Members.size(), 1u);
    // G major keeps the F sharp of D major: one natural, for the C.
    EXPECT_EQ(naturals->Width, Round(Width(tree, 2, true, 1) / 8.0));
    EXPECT_EQ(key->Width, Round((gap + Width(tree, 1, false)) / 8.0));
    // Placed left of their tick, the naturals left of the key.
    EXPECT_LT(naturals->Rect.Right, key->Rect.Left + 1);
    EXPECT_LT(key->Rect.Right, 0 + 1);
    EXPECT_EQ(change->FirstLayoutItem, key);
    EXPECT_EQ(tree.Record(1)->Parts[0].KeyItems.back(), items[3]);
    // The notes before the change sound in D, those after it in G.
    EXPECT_EQ(before->PlayKey, 61);
    EXPECT_EQ(after->PlayKey, 60);
    EXPECT_EQ(f->PlayKey, 66);
}

TEST(PartSigns, LineCountsBarLinesAndAccolades) {
    PassTree tree(1, {512, 512});
    tree.AddStaff(0);
    tree.Reprepare();
    TQVMark* lines = tree.Mark(itStaffLines, tree.Measure(0, 0), 128, 0);
    lines->SetValueWord(1);
    TQVMark* bar = tree.Mark(itBarLine, tree.Measure(0, 0), 256, 0);
    bar->Data().SetU8(MarkRec::VoiceCode, 0x10);
    bar->Data().SetI16(MarkRec::Extent, 3000);
    bar->Data().SetI16(MarkRec::OffsetX, 16);
    TQVMark* brace = tree.Mark(itAccolade, tree.Measure(0, 1), 0, 0);
    tree.LayoutColumn(0);
    tree.Record(0)->Parts[0].PartSignItems.push_back(tree.ItemsOf(lines)[0]); // handed on to column 1
    tree.LayoutColumn(1);

    for (int s = 0; s < 2; ++s) {
        const auto& items = tree.Record(0)->Parts[0].Staves[s].LineCountItems;
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0]->Rect, (TQVCalcRect{-12, 0, 12, 0}));
        EXPECT_EQ(items[0]->Tick, 128);
    }
    EXPECT_EQ(bar->Data().I16(MarkRec::Extent), 1000);
    const auto barItems = tree.ItemsOf(bar);
    ASSERT_EQ(barItems.size(), 1u);
    EXPECT_EQ(barItems[0]->Anchor, AnchorX::AtTick | AnchorY::StaffToStaff);
    EXPECT_EQ(barItems[0]->StaffRow, 1);
    EXPECT_EQ(barItems[0]->EndStaffRow, 1);
    EXPECT_EQ(barItems[0]->Rect, (TQVCalcRect{4, 0, 28, 0}));

    const TQVPartLayout& record = tree.Record(1)->Parts[0];
    ASSERT_EQ(record.PartSignItems.size(), 1u);
    EXPECT_EQ(record.PartSignItems[0]->Item, brace);
    EXPECT_EQ(record.PartSignItems[0]->Anchor, AnchorX::Start | AnchorY::PartRows);
    EXPECT_EQ(record.HasPartSigns, 1);

    // In a part view an accolade with a count is not drawn.
    brace->SetValueWord(1);
    tree.ctx.EffectiveViewStyle = TQVViewStyle::vsPart;
    tree.LayoutColumn(1);
    EXPECT_TRUE(tree.ItemsOf(brace, 1).empty());
}

TEST(PartSigns, AMultiMeasureRestOfAPartViewCoversTheFollowingColumns) {
    for (const bool navigation : {true, false}) {
        PassTree tree(1, {512, 512, 512, 512, 512});
        tree.score.PartViewNavigation = navigation;
        tree.score.SetViewStyle(TQVViewStyle::vsPart);
        tree.ctx.EffectiveViewStyle = TQVViewStyle::vsPart;
        TQVMark* rest = tree.Mark(itMultiRest, tree.Measure(0, 0), 0, 0);
        rest->SetValueWord(4);
        std::vector<TQVNote*> notes;
        for (int c = 0; c < 5; ++c) {
            notes.push_back(tree.PitchNote(tree.Measure(0, c), 0x50));
            tree.LayoutColumn(c);
        }
        for (int c = 0; c < 5; ++c) {
            const bool covered = navigation && c >= 1 && c <= 3;
            EXPECT_EQ(tree.ItemsOf(notes[c], c).empty(), covered) << navigation << " " << c;
        }
        EXPECT_EQ(tree.Record(0)->MergeCountdown, navigation ? 4 : 0);
        EXPECT_EQ((tree.Record(0)->StaffFlags & ColumnStaffFlag::MultiRest) != 0, navigation);
    }
}

} // namespace
