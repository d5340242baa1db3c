// Ties and slurs: their end points, the tie that waits for the note it ends
// on, curves that reach into the next column, split curves, and what a
// damaged curve stores back.
#include "editing/editing.h"
#include "passtree.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace qv;
using qvtest::PassTree;

constexpr uint8_t TieBit = 0x10;

TQVLiga* Curve(TQVNote* note, uint16_t span, uint8_t flags) {
    auto* liga = static_cast<TQVLiga*>(CreateItem(itLiga, note));
    liga->Data().SetU16(LigaRec::Span, span);
    liga->Data().SetU8(LigaRec::Flags, flags);
    liga->Data().SetU8(LigaRec::EndVoice, note->VoiceCode());
    return liga;
}

TEST(Ties, ATieWaitsForTheNoteItEndsOn) {
    PassTree tree;
    tree.CarryClef(0, 0, 0, 1);
    TQVNote* start = tree.PitchNote(tree.Measure(0, 0), 0x52, 0, 256);
    TQVLiga* tie = Curve(start, 0, TieBit);
    TQVNote* end = tree.PitchNote(tree.Measure(0, 0), 0x52, 256, 128);
    TQVNote* other = tree.PitchNote(tree.Measure(0, 0), 0x53, 384, 128);
    tree.LayoutColumn(0);

    const auto items = tree.ItemsOf(tie);
    ASSERT_EQ(items.size(), 1u);
    TQVCalcItem* c = items[0];
    EXPECT_EQ(c->Anchor, AnchorX::TickToEndTick | AnchorY::SystemTop);
    EXPECT_EQ(c->Tick, 0);
    EXPECT_EQ(c->EndTick, 256);
    EXPECT_EQ(c->Span, 256);
    EXPECT_EQ(tie->LayoutItem, c);
    // A tie ends at the height it starts: 16 above the head (it bends up).
    const TQVCalcRect head = tree.ItemsOf(start)[0]->Rect;
    EXPECT_EQ(c->Rect2.Top, head.Top - 16);
    EXPECT_EQ(c->Rect2.Bottom, c->Rect2.Top);
    ASSERT_EQ(tree.Record(0)->PendingTies.size(), 1u);
    EXPECT_EQ(tree.Record(0)->PendingTies[0], c);
    EXPECT_EQ(end->FTiedIn, c);
    EXPECT_TRUE(end->FPlayFlags & 0x80);
    EXPECT_EQ(other->FTiedIn, nullptr);

    // The partner gone: the next layout links nothing and points nowhere.
    delete end;
    tree.LayoutColumn(0);
    EXPECT_EQ(other->FTiedIn, nullptr);
    ASSERT_EQ(tree.ItemsOf(tie).size(), 1u);
    EXPECT_EQ(tree.ItemsOf(tie)[0]->EndTick, 256);
}

TEST(Ties, StartAndEndPoints) {
    struct Case {
        const char* name;
        uint8_t flags;
        bool stemDown;
        int16_t startY;
        int16_t endY;
    };
    const Case cases[] = {
        {"slur bending up", 0, false, 0, 40},
        {"slur bending down", 0x01, false, 0, 40},
        {"placed by hand", 0x04, false, 24, 40},
        {"from the stem's end", 0x20, false, 0, 0},
        {"from half the stem, stem up", 0x40, false, 8, 0},
        {"from half the stem, stem down", 0x40, true, 8, 0},
    };
    for (const Case& c : cases) {
        PassTree tree;
        tree.CarryClef(0, 0, 0, 1);
        tree.score.Settings().SetI16(ScoreRec::StemLengthOffset, 6);
        TQVNote* note = tree.PitchNote(tree.Measure(0, 0), 0x50, 0, 128);
        if (c.stemDown) note->SetViewFlags(TQVViewStyle::vsComposition, 0x04);
        TQVLiga* slur = Curve(note, 256, c.flags);
        slur->SetStartY(TQVViewStyle::vsComposition, c.startY);
        slur->SetEndY(TQVViewStyle::vsComposition, c.endY);
        slur->SetStartX(TQVViewStyle::vsComposition, 10);
        slur->SetEndX(TQVViewStyle::vsComposition, -10);
        tree.LayoutColumn(0);
        const TQVCalcItem* item = tree.ItemsOf(slur)[0];
        const TQVCalcRect head = tree.ItemsOf(note)[0]->Rect;
        const int s = tree.ctx.PartMeasure.StaffSpace;
        int top;
        if (c.flags & 0x0C) {
            top = c.startY + s / 2 + head.Top;
        } else if (c.flags & 0x60) {
            int d = note->GetStemLength(TQVViewStyle::vsComposition) * s / 6 + 6;
            if (c.flags & 0x40) d /= 2;
            top = c.stemDown ? c.startY + d + head.Bottom : c.startY - d + head.Top;
        } else {
            top = (c.flags & 1) ? c.startY + 16 + head.Bottom : c.startY - 16 + head.Top;
        }
        EXPECT_EQ(item->Rect2.Top, top) << c.name;
        // The end: its offset from the clef line where it ends.
        EXPECT_EQ(item->Rect2.Bottom, c.endY) << c.name;
        EXPECT_EQ(item->Rect2.Left, 10) << c.name;
        EXPECT_EQ(item->Rect2.Right, -10) << c.name;
    }
}

// The end of a slur is its stored end offset from the clef's reference line,
// whatever item stands at its end tick. A slur that ends on a rest is
// fitted, as every slur the editor makes, to the nearest note of its voice:
// here the note it starts from, so it ends level with its start. Unfitted
// (offset 0), it would end on the clef's reference line far above the staff.
TEST(Ties, ASlurFittedToEndOnARestEndsLevelWithItsNote) {
    for (const uint8_t flags : {0x00, 0x01}) { // bending up, down
        PassTree tree;
        tree.score.SetEditing(std::make_unique<TQVEditing>(tree.score));
        tree.score.Page()->Data().SetExtended(PageRec::LineSpace, 17.5);
        tree.piece->SetPlacedColumns(0);
        tree.CarryClef(0, 0, 0, 1);
        TQVNote* note = tree.PitchNote(tree.Measure(0, 0), 0x46, 128, 128);
        auto* rest = tree.Rest(tree.Measure(0, 0), 256, 0);
        rest->Data().SetU16(RestRec::Duration, 256);
        rest->Data().SetU16(RestRec::Length, 256);
        TQVLiga* slur = Curve(note, 128, flags);
        tree.score.FitLiga(slur, TQVViewStyle::vsComposition);
        tree.LayoutColumn(0);
        ASSERT_EQ(tree.ctx.PartMeasure.StaffSpace, 56);
        const TQVCalcItem* c = tree.ItemsOf(slur).at(0);
        EXPECT_EQ(c->Rect2.Bottom, c->Rect2.Top) << int{flags};
    }
}

TEST(Ties, ATransposedEndMovesByTheStepsOfTheTransposition) {
    struct Case {
        int semitones;
        int steps;
    };
    const Case cases[] = {{2, 1}, {7, 4}, {12, 7}, {-2, -2}, {-12, -7}, {-13, -8}};
    for (const Case& c : cases) {
        PassTree tree;
        tree.CarryClef(0, 0, 0, 1);
        tree.parts[0]->SetTransposition({{0, static_cast<int16_t>(c.semitones)}}, nullptr);
        tree.score.SetTransposedDisplay(true);
        TQVNote* note = tree.PitchNote(tree.Measure(0, 0), 0x50, 0, 128);
        TQVLiga* slur = Curve(note, 256, 0);
        tree.LayoutColumn(0);
        const int s = tree.ctx.PartMeasure.StaffSpace;
        EXPECT_EQ(tree.ItemsOf(slur)[0]->Rect2.Bottom, -c.steps * s / 2) << c.semitones;
    }
}

TEST(Ties, ACurveIntoTheNextColumnSpans) {
    PassTree tree(1, {512, 512});
    tree.CarryClef(0, 0, 0, 1);
    TQVNote* note = tree.PitchNote(tree.Measure(0, 0), 0x50, 384, 128);
    TQVLiga* slur = Curve(note, 256, 0);
    slur->SetEndY(TQVViewStyle::vsComposition, 24);
    TQVNote* last = tree.PitchNote(tree.Measure(0, 1), 0x50, 384, 128);
    TQVLiga* beyond = Curve(last, 256, 0); // no measure after the last column
    tree.LayoutColumn(0);
    tree.LayoutColumn(1);

    const TQVCalcItem* c = tree.ItemsOf(slur)[0];
    EXPECT_EQ(c->EndTick, 640);
    EXPECT_EQ(c->Rect2.Bottom, 24); // no end line in this column
    ASSERT_EQ(tree.Record(0)->SpanningItems.size(), 1u);
    EXPECT_EQ(tree.Record(0)->SpanningItems[0], c);
    EXPECT_TRUE(tree.Record(1)->SpanningItems.empty());
    EXPECT_EQ(tree.ItemsOf(beyond, 1).size(), 1u);
    tree.LayoutColumn(1);
    EXPECT_TRUE(tree.Record(1)->SpanningItems.empty());
}

TEST(Ties, ASplitCurveHasTwoHalves) {
    PassTree tree;
    tree.CarryClef(0, 0, 0, 1);
    TQVNote* note = tree.PitchNote(tree.Measure(0, 0), 0x50, 0, 128);
    TQVLiga* slur = Curve(note, 256, 0x02);
    slur->SetStartX(TQVViewStyle::vsComposition, 10);
    slur->SetEndX(TQVViewStyle::vsComposition, 30);
    tree.LayoutColumn(0);
    const auto items = tree.ItemsOf(slur);
    ASSERT_EQ(items.size(), 2u);
    const TQVCalcItem* first = items[0];
    const TQVCalcItem* second = items[1];
    EXPECT_EQ(first->DrawFlags, 2);
    EXPECT_EQ(first->Anchor, AnchorX::RegionsToEndTick | AnchorY::SystemTop);
    EXPECT_EQ(first->EndTick, 0);
    EXPECT_EQ(first->Rect2, (TQVCalcRect{10, first->Rect2.Top, 30, first->Rect2.Top}));
    EXPECT_EQ(second->DrawFlags, 3);
    EXPECT_EQ(second->Anchor, AnchorX::TickToEnd | AnchorY::SystemTop);
    EXPECT_EQ(second->Tick, 256);
    EXPECT_EQ(second->Span, 256);
    EXPECT_EQ(second->Rect2, (TQVCalcRect{30, first->Rect2.Top, 10, first->Rect2.Top}));
    EXPECT_EQ(slur->FirstLayoutItem, first);
    EXPECT_EQ(first->Prev, second);
    EXPECT_TRUE(tree.Record(0)->PendingTies.empty());
}

TEST(Ties, DamagedValuesAreStoredBackOnce) {
    PassTree tree;
    tree.AddVoice(0, 0);
    tree.Reprepare();
    TQVNote* note = tree.PitchNote(tree.Measure(0, 0), 0x50, 0, 128, 0x01);
    TQVLiga* tie = Curve(note, 12000, TieBit);
    tie->Data().SetU8(LigaRec::EndVoice, 0x35); // a staff and voice past the note's
    tree.LayoutColumn(0);
    EXPECT_EQ(tie->Data().U16(LigaRec::Span), 0);
    EXPECT_EQ(tie->Data().U8(LigaRec::EndVoice), 0x01);
    EXPECT_EQ(tree.ItemsOf(tie)[0]->EndTick, 128);
    const std::vector<uint8_t> bytes(tie->Data().Bytes().begin(), tie->Data().Bytes().end());
    tree.LayoutColumn(0);
    EXPECT_EQ(std::vector<uint8_t>(tie->Data().Bytes().begin(), tie->Data().Bytes().end()), bytes);
}

} // namespace
