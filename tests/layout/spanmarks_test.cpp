// Marks that span time: the shapes of lines and brackets, spans that reach
// past the column, voltas, bends, tuplets and the staff-hiding mark.
#include "layoutscore.h"
#include "model/bend.h"
#include "model/lyric.h"
#include "passtree.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;
using qvtest::LayoutScore;
using qvtest::PassTree;

// Puts the mark into the first measure of the first part and sets the extent for all views. The
// length goes into the value word, whose sense depends on the type: the whole duration in ticks
// for a line, the length of a single note for a tuplet.
TQVMark* SpanMark(PassTree& tree, uint8_t type, uint16_t tick, uint8_t value, uint16_t length, int16_t extent) {
    TQVMark* mark = tree.Mark(type, tree.Measure(0, 0), tick, value);
    mark->SetValueWord(length);
    mark->SetExtent(TQVViewStyle::vsAll, extent);
    return mark;
}

TEST(SpanMarks, TheShapes) {
    // (left, top, width, bottom) of the start part, without offsets.
    struct Case {
        const char* name;
        uint8_t type;
        uint8_t value;
        int16_t extent;
        // A stored 8 means a threshold of 64. An extent of 40 is then small and the box moves
        // whole, from 40 - 64 = -24 to 40 + 64 = 104. With 0 stored the same 40 counts as large,
        // and the top stays at -64.
        uint8_t flags;    // score view flags (octave lines: the threshold / 8)
        // With 0 the hook opens by 64, from 10 to 74; with 32 it opens by that much, from 10 to
        // 42.
        int16_t endY;     // end vertical offset (brackets: the hook's opening)
        TQVCalcRect rect;
    };
    // A small extent shifts the box: a vibrato at 20 runs from 20 - 32 = -12 to 20 + 32 = 52. A
    // large one makes the box reach back to the line's start: at 100 it runs from 0 to 132, and
    // the wide vibrato at -100 from -164 to 0.
    const Case cases[] = {
        {"vibrato, small", itVibrato, 0, 20, 0, 0, {-32, -12, 32, 52}},
        {"vibrato, large", itVibrato, 0, 100, 0, 0, {-32, 0, 32, 132}},
        {"wide vibrato, small down", itVibrato, 1, -20, 0, 0, {-32, -84, 32, 44}},
        {"wide vibrato, large down", itVibrato, 1, -100, 0, 0, {-32, -164, 32, 0}},
        {"guitar line", itGuitarLine, 0, 10, 0, 0, {-32, -6, 32, 26}},
        {"muting line", itGuitarLine, 2, 10, 0, 0, {-32, -54, 32, 74}},
        {"barre, small", itBarre, 0, 40, 0, 0, {-32, -24, 32, 104}},
        {"barre, large", itBarre, 0, 100, 0, 0, {-32, -64, 32, 164}},
        {"barre, small up", itBarre, 0, -40, 0, 0, {-32, -72, 32, 24}},
        {"barre, large up", itBarre, 0, -100, 0, 0, {-32, -164, 32, 64}},
        {"harmonic line", itHarmonicLine, 0, 0, 0, 0, {-32, -64, 16, 64}},
        {"hook, small", itBracket, 0, 10, 0, 0, {-32, 10, 16, 74}},
        {"hook, large", itBracket, 0, 100, 0, 0, {-32, 0, 16, 164}},
        {"hook, small up", itBracket, 0, -10, 0, 0, {-32, -10, 16, 54}},
        {"hook, large up", itBracket, 0, -100, 0, 0, {-32, -100, 16, 64}},
        {"hook of its own opening", itBracket, 0, 10, 0, 32, {-32, 10, 16, 42}},
        {"octave line, small", itOctaveLine, 0, 20, 0, 0, {-32, -44, 32, 84}},
        {"octave line, large", itOctaveLine, 0, 40, 0, 0, {-32, -64, 32, 104}},
        {"octave line, own threshold", itOctaveLine, 0, 40, 8, 0, {-32, -24, 32, 104}},
    };
    for (const Case& c : cases) {
        // A new tree for each shape, so that no mark of an earlier case shares the column.
        PassTree tree;
        TQVMark* mark = SpanMark(tree, c.type, 0, c.value, 128, c.extent);
        mark->Data().SetU8(MarkRec::ViewFlags, c.flags);
        mark->SetEndOffsetY(TQVViewStyle::vsAll, c.endY);
        tree.LayoutColumn(0);
        ASSERT_TRUE(mark->LayoutItem) << c.name;
        EXPECT_EQ(mark->LayoutItem->Rect, c.rect) << c.name;
        EXPECT_EQ(mark->LayoutItem->EndTick, 128) << c.name;
    }

    // A trill line is as wide as its glyph.
    for (int16_t extent : {0, 100, -100}) {
        PassTree tree;
        TQVMark* trill = SpanMark(tree, itTrill, 0, 1, 128, extent);
        tree.LayoutColumn(0);
        ASSERT_TRUE(trill->LayoutItem);
        const TQVCalcRect& r = trill->LayoutItem->Rect;
        EXPECT_GT(r.Right, 0);
        // The box is centred on the tick by half the glyph's width. The width is halved before the
        // sign is changed, so an odd width of 33 would give -16.
        EXPECT_EQ(r.Left, -(r.Right / 2));
        // Extent 0 gives -64 to 64, 100 gives 0 to 164 and -100 gives -164 to 0: past 64 either
        // way, the near edge is held at 0.
        EXPECT_EQ(r.Top, extent > 64 ? 0 : extent - 64) << extent;
        EXPECT_EQ(r.Bottom, extent < -64 ? 0 : extent + 64) << extent;
    }
}

TEST(SpanMarks, OffsetsAnchorsAndEnds) {
    PassTree tree;
    TQVMark* vibrato = SpanMark(tree, itVibrato, 64, 0, 128, 0);
    vibrato->SetOffsetX(TQVViewStyle::vsAll, 5);
    vibrato->SetOffsetY(TQVViewStyle::vsAll, 10);
    vibrato->SetEndOffsetX(TQVViewStyle::vsAll, 7);
    // The two marks with TextAlign 1 are expected at SystemSecond, and low, where it is not set,
    // at SystemTop.
    vibrato->Data().SetU8(MarkRec::TextAlign, 1);
    TQVMark* octave = SpanMark(tree, itOctaveLine, 256, 0, 512, 0);
    octave->Data().SetU8(MarkRec::TextAlign, 1);
    TQVMark* low = SpanMark(tree, itOctaveLine, 384, 1, 64, 0);
    tree.LayoutColumn(0);
    const TQVColumnLayout& r = *tree.Record(0);

    const TQVCalcItem& v = *vibrato->LayoutItem;
    EXPECT_EQ(v.Anchor, AnchorX::TickToEndTick | AnchorY::SystemSecond);
    // The start offset moves the left edge and the end offset the right one, each on its own,
    // while the vertical offset of 10 moves top and bottom together.
    EXPECT_EQ(v.Rect, (TQVCalcRect{-32 + 5, -32 + 10, 32 + 7, 32 + 10}));
    EXPECT_EQ(v.Rect2.Top, 10);
    // 64 + 128 = 192 lies inside the column of 512 ticks, so the end tick and the span are the
    // same number.
    EXPECT_EQ(v.EndTick, 192);
    EXPECT_EQ(v.Span, 192);
    // An octave line reaching past the column spans on and is a long item.
    const TQVCalcItem& o = *octave->LayoutItem;
    EXPECT_EQ(o.Anchor, AnchorX::AtTick | AnchorY::SystemSecond);
    // The span counts from the column's start: 256 + 512 = 768, past the 512 ticks of the column.
    // The end is not in this column, so EndTick stays 0 and the anchor names the start tick alone.
    EXPECT_EQ(o.Span, 768);
    EXPECT_EQ(o.EndTick, 0);
    EXPECT_EQ(r.SpanningItems, std::vector<TQVCalcItem*>{octave->LayoutItem});
    EXPECT_EQ(low->LayoutItem->Anchor, AnchorX::TickToEndTick | AnchorY::SystemTop);
    // Both octave lines are long items, even low, which ends at 384 + 64 = 448 within the column.
    // The vibrato is not.
    EXPECT_EQ(r.LongItems, (std::vector<TQVCalcItem*>{octave->LayoutItem, low->LayoutItem}));
}

TEST(SpanMarks, AnOctaveLineOfASynchronizedPartIsLaidOutOnItsOwnStaff) {
    PassTree tree;
    tree.AddStaff(0);
    tree.parts[0]->Data().SetU8(PartRec::StaffFlags, 0x10);
    // The staff and the flag are added to a tree that already exists, so it is prepared again
    // before the column is laid out.
    tree.Reprepare();
    TQVMark* upper = SpanMark(tree, itOctaveLine, 0, 0, 128, 0);
    TQVMark* lower = SpanMark(tree, itOctaveLine, 0, 1, 128, 0);
    // The high digit of the voice code picks the staff: 0x10 is staff 1, while upper, with no code
    // set, goes to staff 0.
    lower->Data().SetU8(MarkRec::VoiceCode, 0x10);
    tree.LayoutColumn(0);
    // One item each: neither line may be repeated on the other staff.
    ASSERT_EQ(tree.ItemsOf(upper).size(), 1u);
    ASSERT_EQ(tree.ItemsOf(lower).size(), 1u);
    EXPECT_EQ(upper->LayoutItem->StaffObject, tree.parts[0]->GetStaff(0));
    EXPECT_EQ(lower->LayoutItem->StaffObject, tree.parts[0]->GetStaff(1));
}

TEST(SpanMarks, AVoltaOverTwoColumns) {
    for (uint16_t columns : {1, 2, 3}) {
        PassTree tree(1, {512, 512, 512});
        TQVMark* volta = tree.Mark(itVolta, tree.Measure(0, 0), 0, 1);
        volta->SecondText = "1-3";
        // For a volta the value word counts measures, not ticks.
        volta->SetValueWord(columns);
        volta->SetOffsetX(TQVViewStyle::vsAll, 16);
        volta->SetOffsetY(TQVViewStyle::vsAll, columns == 3 ? 40 : -40);
        tree.LayoutColumn(0);
        const TQVColumnLayout& r = *tree.Record(0);
        ASSERT_TRUE(volta->LayoutItem);
        const TQVCalcItem& v = *volta->LayoutItem;
        EXPECT_EQ(v.Anchor, AnchorX::HeaderToEnd | AnchorY::SystemTop);
        // Span counts the columns after the first, so a volta of one measure has 0 and is not
        // listed among the spanning items.
        EXPECT_EQ(v.Span, columns - 1);
        // Column 0 is the only one laid out here, so the end column is still the start column,
        // even for a volta of 2 or 3 measures.
        EXPECT_EQ(v.EndColumn, &r);
        EXPECT_EQ(r.SpanningItems.size(), columns >= 2 ? 1u : 0u);
        // The vertical offset opens the box to one side of 0: 40 gives 0 to 40, and -40 gives -40
        // to 0.
        EXPECT_EQ(v.Rect, columns == 3 ? (TQVCalcRect{16, 0, 0, 40}) : (TQVCalcRect{16, -40, 0, 0}));
        // Played in the first three passes, as the model reads "1-3".
        for (int pass = 1; pass <= 3; ++pass) EXPECT_EQ(VoltaMatches(*volta, pass), 0) << pass;
        // VoltaMatches returns 0 for a match, so pass 4, outside "1-3", must give something else.
        EXPECT_NE(VoltaMatches(*volta, 4), 0);
    }
}

TEST(SpanMarks, Bends) {
    struct Case {
        uint8_t kind;
        int16_t segments[3];
        int16_t height;
        TQVCalcRect rect2;
        TQVCalcRect rect;
    };
    // The kind decides how many segments add to the width: 100 for kind 1, 100 + 50 = 150 for
    // kinds 2 and 3, and 175 for kind 4. Rect adds 32 at either side, so 100 becomes -32 to 132.
    // It also adds 64 above for kinds 1 and 2, -160 - 64 = -224, and 64 below for kinds 3 and 4.
    const Case cases[] = {
        {1, {100, 50, 25}, 160, {0, -160, 100, 0}, {-32, -224, 132, 0}},
        {2, {100, 50, 25}, 160, {0, -160, 150, 0}, {-32, -224, 182, 0}},
        {3, {100, 50, 25}, 80, {0, -80, 150, 0}, {-32, -80, 182, 64}},
        {4, {100, 50, 25}, 80, {0, -80, 175, 0}, {-32, -80, 207, 64}},
    };
    for (const Case& c : cases) {
        PassTree tree;
        // The cast is unchecked and relies on itBend creating a TQVBend.
        auto* bend = static_cast<TQVBend*>(CreateItem(itBend, tree.Measure(0, 0)));
        bend->Data().SetU8(BendRec::Kind, c.kind);
        bend->Data().SetU16(BendRec::Position, 128);
        // SetSegment numbers the segments from 1, the array from 0.
        for (int s = 0; s < 3; ++s) bend->SetSegment(s + 1, TQVViewStyle::vsAll, c.segments[s]);
        bend->Data().SetI16(BendRec::Height, c.height);
        tree.LayoutColumn(0);
        ASSERT_TRUE(bend->LayoutItem) << int{c.kind};
        EXPECT_EQ(bend->LayoutItem->Rect2, c.rect2) << int{c.kind};
        EXPECT_EQ(bend->LayoutItem->Rect, c.rect) << int{c.kind};
        EXPECT_EQ(bend->LayoutItem->Tick, 128);
    }
}

TEST(SpanMarks, Tuplets) {
    PassTree tree;
    TQVMark* triplet = SpanMark(tree, itTuplet, 128, 3, 64, 0); // three eighths
    // Created without a measure, because its place is given relative to the outer tuplet and it
    // must not be laid out a second time as an item of the measure.
    TQVMark* inner = tree.Mark(itTuplet, nullptr, 64, 3); // the outer tuplet owns it
    inner->SetValueWord(32);
    triplet->AddChildItem(inner);
    TQVMark* empty = SpanMark(tree, itTuplet, 0, 3, 0, 0);
    TQVMark* quintuplet = SpanMark(tree, itTuplet, 0, 5, 32, 0);
    // Five notes in the time of three: 3 * 32 = 96 ticks. The triplets leave this value unset and
    // count as three in the time of two.
    quintuplet->Data().SetU8(MarkRec::SecondValue, 3);
    quintuplet->SetOffsetX(TQVViewStyle::vsAll, 8);
    quintuplet->SetEndOffsetX(TQVViewStyle::vsAll, 16);
    tree.LayoutColumn(0);

    ASSERT_TRUE(triplet->LayoutItem);
    EXPECT_EQ(triplet->LayoutItem->Tick, 128);
    // Two notes of 64 make 128 ticks, so the bracket runs from 128 to 256.
    EXPECT_EQ(triplet->LayoutItem->EndTick, 256);
    EXPECT_EQ(triplet->LayoutItem->Anchor, AnchorX::TickToEndTick | AnchorY::SystemTop);
    EXPECT_EQ(triplet->LayoutItem->Rect2, (TQVCalcRect{-32, 0, 32, 0}));
    ASSERT_TRUE(inner->LayoutItem);
    // The inner start is added to the outer one as it stands, 128 + 64 = 192, and its own 2 * 32 =
    // 64 ticks end at 256 together with the outer tuplet.
    EXPECT_EQ(inner->LayoutItem->Tick, 192);
    EXPECT_EQ(inner->LayoutItem->EndTick, 256);
    EXPECT_EQ(inner->LayoutItem->Anchor, AnchorX::AtTick | AnchorY::SystemTop);
    EXPECT_EQ(quintuplet->LayoutItem->EndTick, 96);
    // Unlike the vibrato above, the start offset moves the right end too: 8 + 16 + 32 = 56.
    EXPECT_EQ(quintuplet->LayoutItem->Rect2, (TQVCalcRect{-32 + 8, 0, 8 + 16 + 32, 0}));
    // A tuplet without a value is a late item.
    EXPECT_TRUE(tree.ItemsOf(empty).empty());
    EXPECT_EQ(tree.ctx.PartMeasure.LateItems, std::vector<TQVItem*>{empty});
}

TEST(SpanMarks, HidingAStaff) {
    for (uint8_t value : {1, 0}) {
        PassTree tree;
        tree.AddStaff(0);
        tree.Reprepare();
        TQVMark* hide = tree.Mark(itHideStaff, tree.Measure(0, 0), 128, value);
        // The high digit picks staff 1; the low digit 3 comes out as voice index 0, as checked
        // below.
        hide->Data().SetU8(MarkRec::VoiceCode, 0x13);
        // 7 is neither of the two values under test, so the case with value 0 shows that the
        // layout really writes the field.
        tree.Record(0)->Parts[0].Staves[1].Carried = 7;
        tree.LayoutColumn(0);
        EXPECT_EQ(tree.Record(0)->Parts[0].Staves[1].Carried, value);
        // The mark acts through the staff's carried state alone and leaves no item to draw.
        EXPECT_TRUE(tree.ItemsOf(hide).empty());
        EXPECT_EQ(hide->VoiceRef.StaffIndex, 1);
        EXPECT_EQ(hide->VoiceRef.VoiceIndex, 0);
    }
}

TEST(SpanMarks, LaidOutWholeTheSpansReachIntoTheFollowingColumns) {
    // Three 4/4 columns: a volta "1-3" over two measures, a hairpin from
    // tick 256 for 640 ticks, an octave line over all three columns and a
    // syllable whose extender reaches into the second.
    LayoutScore s(3);
    TQVPart* part = s.AddPart();
    for (int c = 0; c < 3; ++c) s.Column(c)->Data().SetU16(ColumnRec::TimeSignature, 0x0404);
    // word is the number of measures for the volta and a length in ticks for the hairpin and the
    // octave line.
    auto mark = [&](uint8_t type, uint16_t tick, uint8_t value, uint16_t word) {
        auto* m = static_cast<TQVMark*>(CreateItem(type, part->GetMeasure(0)));
        m->SetPosition(tick);
        m->SetValue(value);
        m->SetValueWord(word);
        return m;
    };
    TQVMark* volta = mark(itVolta, 0, 1, 2);
    volta->SecondText = "1-3";
    // 256 + 640 = 896, which is tick 384 of the second column, so the hairpin ends there and must
    // not show up in the third.
    TQVMark* hairpin = mark(itDynamic, 256, 50, 640);
    TQVMark* octave = mark(itOctaveLine, 0, 0, 1536);
    auto* syllable = static_cast<TQVLyric*>(CreateItem(itLyric, part->GetMeasure(0)));
    syllable->Data().SetU16(LyricRec::Position, 384);
    // The extender ends at 384 + 256 = 640, or tick 128 of the second column.
    syllable->Data().SetU16(LyricRec::Extender, 256);
    syllable->Lines = {"Ah"};
    s.Layout();

    // Looks for the model item behind each entry, so the answer does not depend on which layout
    // item a column holds for it.
    auto spans = [&](int c, const TQVItem* item) {
        const auto& list = s.Record(c).SpanningItems;
        return std::any_of(list.begin(), list.end(), [&](const TQVCalcItem* i) { return i->Item == item; });
    };
    for (const TQVItem* item : std::vector<const TQVItem*>{volta, hairpin, octave, syllable}) {
        EXPECT_TRUE(spans(0, item)) << int{item->ItemType()};
        EXPECT_TRUE(spans(1, item)) << int{item->ItemType()};
    }
    EXPECT_FALSE(spans(2, volta));
    EXPECT_FALSE(spans(2, hairpin));
    EXPECT_FALSE(spans(2, syllable));
    // The octave line's 1536 ticks are exactly 3 * 512: it ends on the last column's final edge
    // and is still listed there.
    EXPECT_TRUE(spans(2, octave));
    const auto& longItems = s.Record(2).LongItems;
    EXPECT_TRUE(std::any_of(longItems.begin(), longItems.end(),
                            [&](const TQVCalcItem* i) { return i->Item == octave; }));
    for (int pass = 1; pass <= 3; ++pass) EXPECT_EQ(VoltaMatches(*volta, pass), 0) << pass;
}

} // namespace
