// Rests, measure and beat repeat signs and the second note form: glyphs and
// boxes by value, spacing weights, whole-measure rests, the lift of signs on
// short tablature staves, and the play positions the repeat signs repeat.
#include "layout/measurecanvas.h"
#include "passtree.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace qv;
using qvtest::PassTree;

// Duration and Length get the same value, so the tests speak of one value per rest; a test where
// the two differ must write the fields itself.
TQVPause* RestOf(PassTree& tree, uint16_t tick, uint16_t value, uint8_t voice = 0, int column = 0) {
    auto* rest = static_cast<TQVPause*>(tree.Rest(tree.Measure(0, column), tick, voice));
    rest->Data().SetU16(RestRec::Duration, value);
    rest->Data().SetU16(RestRec::Length, value);
    return rest;
}

// Measures with the canvas the layout itself uses, so expected widths follow the font that is
// really there instead of fixed numbers. The call leaves its font, size and style set on that
// canvas; the tests call it after LayoutColumn.
int Glyph(PassTree& tree, uint8_t glyph, double points = 144) {
    TQVMeasureCanvas& canvas = *tree.ctx.Canvas;
    canvas.SetFontName(tree.score.MusicFontName());
    canvas.SetFontSize(points);
    canvas.SetFontStyle(0);
    return canvas.GlyphWidth(glyph);
}

TEST(Rests, GlyphAndBoxByValue) {
    struct Case {
        uint16_t value;
        uint16_t length; // of the column
        uint8_t glyph;
        int raise; // staff spaces
        // Checked against the item's Number. 192 borrows the glyph of 128 yet keeps its own
        // number, whereas 1024 in a column of 512 becomes 512.
        uint16_t drawn; // the value whose glyph is drawn
    };
    const Case cases[] = {
        {512, 512, 'K', 0, 512},  {256, 512, 'L', 0, 256}, {128, 512, 'M', 0, 128}, {64, 512, 'N', 0, 64},
        {32, 512, 'O', 0, 32},    {16, 512, 'P', 0, 16},   {8, 512, 'Q', 1, 8},     {4, 512, 'R', 2, 4},
        {192, 512, 'M', 0, 192},  // a value without a glyph of its own
        {128, 256, 'M', 0, 128},  // a quarter in 2/4
        {1024, 512, 'K', 0, 512}, // longer than the measure: a whole-measure rest
    };
    for (const Case& c : cases) {
        // A fresh tree for each case, so Positions[0] and StaffFlags below can only come from this
        // one rest.
        PassTree tree(1, {c.length});
        TQVPause* rest = RestOf(tree, 0, c.value);
        tree.LayoutColumn(0);
        const auto items = tree.ItemsOf(rest);
        ASSERT_EQ(items.size(), 1u) << c.value;
        const TQVCalcItem* item = items[0];
        const int s = tree.ctx.PartMeasure.StaffSpace;
        const int w = Glyph(tree, c.glyph);
        EXPECT_EQ(item->Number, c.drawn) << c.value;
        EXPECT_EQ(item->Anchor, AnchorX::AtTick | AnchorY::SystemTop);
        // The end tick keeps the written value even where another is drawn: the 1024 rest has
        // Number 512 but still ends at 1024.
        EXPECT_EQ(item->EndTick, c.value) << c.value;
        // The right edge is -w / 2 + w, not w / 2, so that an odd width survives integer division:
        // w = 7 gives -3 to 4. The box is always four spaces high and a raise moves both edges:
        // value 8 runs from -s to 3s.
        EXPECT_EQ(item->Rect, (TQVCalcRect{-w / 2, -c.raise * s, -w / 2 + w, 4 * s - c.raise * s}))
            << c.value;
        EXPECT_EQ(rest->LayoutItem, item);
        ASSERT_FALSE(tree.Record(0)->Positions.empty());
        EXPECT_EQ(tree.Record(0)->Positions[0]->Item, rest);
        // Masked, because flags outside these two bits are of no concern here.
        EXPECT_EQ(tree.Record(0)->StaffFlags & 0x30, ColumnStaffFlag::RestsSeen);
    }
}

TEST(Rests, APickUpKeepsItsRestsValues) {
    for (const bool pickup : {true, false}) {
        PassTree tree(1, {384});
        if (pickup) tree.piece->Data().SetU16(PieceRec::Pickup, 0x0304);
        TQVPause* rest = RestOf(tree, 0, 1024);
        tree.LayoutColumn(0);
        // The same 1024 rest in a column of 384 is cut to the whole-measure value 512 only when
        // the pick-up field is not set.
        EXPECT_EQ(tree.ItemsOf(rest)[0]->Number, pickup ? 1024 : 512);
    }
}

TEST(Rests, SpacingWeightsByValue) {
    struct Case {
        uint16_t value;
        int left, right;       // style bit 0 clear
        int altLeft, altRight; // set
    };
    const Case cases[] = {{8, 5, 8, 8, 7},   {16, 4, 7, 7, 6},  {32, 5, 6, 5, 5}, {64, 4, 4, 4, 4},
                          {128, 4, 3, 3, 4}, {256, 3, 3, 3, 3}, {512, 3, 3, 3, 3}};
    for (const Case& c : cases)
        for (const bool alternative : {false, true}) {
            PassTree tree;
            tree.score.Settings().SetU8(ScoreRec::StyleFlags, alternative ? 1 : 0);
            TQVPause* rest = RestOf(tree, 0, c.value);
            TQVPause* bracketed = RestOf(tree, 256, c.value);
            // This view flag adds 3 to both weights, whatever the value or style. For value 16
            // with the style bit clear, 4 and 7 become 7 and 10.
            bracketed->SetViewFlags(TQVViewStyle::vsComposition, 0x04);
            tree.LayoutColumn(0);
            const TQVCalcItem* item = tree.ItemsOf(rest)[0];
            EXPECT_EQ(item->LeftWeight, alternative ? c.altLeft : c.left) << c.value;
            EXPECT_EQ(item->RightWeight, alternative ? c.altRight : c.right) << c.value;
            EXPECT_EQ(tree.ItemsOf(bracketed)[0]->LeftWeight, item->LeftWeight + 3);
            EXPECT_EQ(tree.ItemsOf(bracketed)[0]->RightWeight, item->RightWeight + 3);
        }
}

TEST(Rests, TwoVoicesDotsAndShiftedRests) {
    PassTree tree;
    tree.AddVoice(0, 0);
    tree.Reprepare();
    // In a staff of two voices the rests sit above and below.
    TQVPause* upper = RestOf(tree, 0, 128, 0x00);
    upper->SetOffsetY(TQVViewStyle::vsComposition, -192);
    TQVPause* lower = RestOf(tree, 0, 128, 0x01);
    lower->SetOffsetY(TQVViewStyle::vsComposition, 192);
    TQVPause* dotted = RestOf(tree, 128, 64, 0x00);
    // The dots are created as a child of the rest, yet they get a layout item of their own and
    // also widen the weight of the rest.
    auto* dots = static_cast<TQVMark*>(CreateItem(itDots, dotted));
    dots->SetValueWord(1);
    TQVPause* shifted = RestOf(tree, 256, 128, 0x01);
    shifted->SetViewFlags(TQVViewStyle::vsComposition, 0x01);
    TQVPause* plain = RestOf(tree, 384, 128, 0x01);
    tree.LayoutColumn(0);

    const int s = tree.ctx.PartMeasure.StaffSpace;
    // A rest of value 128 has its top at 0 when nothing moves it, so the top reads as the offset
    // itself. The offset moves the whole box, hence the same 192 in the bottom edge below.
    EXPECT_EQ(tree.ItemsOf(upper)[0]->Rect.Top, -192);
    EXPECT_EQ(tree.ItemsOf(lower)[0]->Rect.Top, 192);
    EXPECT_EQ(tree.ItemsOf(lower)[0]->Rect.Bottom, 4 * s + 192);

    const TQVCalcItem* rest = tree.ItemsOf(dotted)[0];
    const TQVCalcItem* dot = tree.ItemsOf(dots)[0];
    const int centre = (rest->Rect.Top + rest->Rect.Bottom) / 2;
    // The dot starts at the rest's right edge, 96 wide and 32 high, and its middle lies half a
    // space above the rest's. With the rest from 0 to 4s that is 1.5s, between two staff lines and
    // not on one.
    EXPECT_EQ(dot->Rect, (TQVCalcRect{rest->Rect.Right, centre - s / 2 - 16, rest->Rect.Right + 96,
                                      centre - s / 2 + 16}));
    // 4 is the plain right weight of value 64 with the style bit clear; the dot adds 12.
    EXPECT_EQ(rest->RightWeight, 4 + 12);

    const int w = Glyph(tree, 'M');
    // Compared with an unflagged rest of the same value and voice, so that only the effect of the
    // flag remains: one glyph width plus 8 to the right.
    EXPECT_EQ(tree.ItemsOf(shifted)[0]->Rect.Left, tree.ItemsOf(plain)[0]->Rect.Left + w + 8);
    EXPECT_EQ(tree.ItemsOf(shifted)[0]->RightWeight, tree.ItemsOf(plain)[0]->RightWeight + 3);
}

TEST(Rests, ShortTablatureStavesLiftThem) {
    struct Case {
        uint8_t kind;
        uint8_t lines;
        // Half a space for each line short of five: one line gives 4 * 4 = 16 eighths, two whole
        // spaces. Five or more lines lift nothing, nor does kind 0 even with a single line.
        int lift; // eighths of a space
    };
    const Case cases[] = {{1, 1, 16}, {1, 2, 12}, {1, 3, 8}, {1, 4, 4}, {1, 5, 0}, {1, 6, 0}, {0, 1, 0}};
    for (const Case& c : cases) {
        PassTree tree;
        TQVStaff* staff = tree.parts[0]->GetStaff(0);
        staff->Data().SetU8(StaffRec::Kind, c.kind);
        staff->Data().SetU8(StaffRec::LineCount, c.lines);
        TQVPause* rest = RestOf(tree, 0, 128);
        TQVMark* repeat = tree.Mark(itMeasureRepeat, tree.Measure(0, 0), 0, 1);
        tree.LayoutColumn(0);
        const int s = tree.ctx.PartMeasure.StaffSpace;
        EXPECT_EQ(tree.ItemsOf(rest)[0]->Rect.Top, -c.lift * s / 8) << int(c.kind) << " " << int(c.lines);
        // The repeat sign starts one space below the top and rises by the same lift as the rest:
        // on one line, s - 2s = -s.
        EXPECT_EQ(tree.ItemsOf(repeat)[0]->Rect.Top, s - c.lift * s / 8)
            << int(c.kind) << " " << int(c.lines);
    }
}

TEST(RepeatSigns, AMeasureRepeatPlaysTheMeasuresBefore) {
    for (const bool two : {false, true}) {
        PassTree tree(1, {512, 512, 512});
        std::vector<TQVNote*> notes;
        for (int c = 0; c < 2; ++c)
            notes.push_back(tree.PitchNote(tree.Measure(0, c), 0x50, 128));
        TQVMark* sign = tree.Mark(itMeasureRepeat, tree.Measure(0, 2), 0, two ? 2 : 1);
        if (two) sign->Data().SetU8(MarkRec::ViewFlags, 1);
        // Laid out from left to right, so both columns that the sign may repeat are done before
        // its own.
        for (int c = 0; c < 3; ++c)
            tree.LayoutColumn(c);
        const auto items = tree.ItemsOf(sign, 2);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0]->Anchor, AnchorX::Centre | AnchorY::SystemTop);
        const int w = 32 * (two ? 2 : 1) + 64;
        EXPECT_EQ(items[0]->Rect.Right - items[0]->Rect.Left, w);
        const auto& spanning = tree.Record(2)->SpanningItems;
        EXPECT_EQ(spanning.size(), two ? 1u : 0u);
        if (two) {
            EXPECT_EQ(items[0]->Span, 1);
        }
        // The repeated column's note plays here again.
        ASSERT_EQ(tree.Record(2)->Positions.size(), 1u);
        // Column 2 has no note of its own, so its one position comes from the sign: the note of
        // column 1 for a single repeat, of column 0 for a double one. The tick within the measure
        // stays 128.
        EXPECT_EQ(tree.Record(2)->Positions[0]->Item, notes[two ? 0 : 1]);
        EXPECT_EQ(tree.Record(2)->Positions[0]->Tick, 128);
    }
}

TEST(RepeatSigns, ABeatRepeatPlaysTheBeatBeforeIt) {
    PassTree tree(1, {512, 512});
    TQVNote* last = tree.PitchNote(tree.Measure(0, 0), 0x50, 448, 64);
    TQVNote* first = tree.PitchNote(tree.Measure(0, 1), 0x52, 0, 64);
    TQVNote* second = tree.PitchNote(tree.Measure(0, 1), 0x53, 64, 64);
    // A quarter-beat sign at 64: half its beat lies in the column before.
    TQVMark* across = tree.Mark(itBeatRepeat, tree.Measure(0, 1), 64, 1);
    // The sign repeats the 128 ticks before it, here -64 to 64, and each note returns 128 later.
    // The note at 448 of the previous column counts as -64 and plays at 64; the one at 0 plays at
    // 128. The note at 64 lies just outside.
    across->SetValueWord(128);
    TQVMark* within = tree.Mark(itBeatRepeat, tree.Measure(0, 1), 256, 1);
    within->SetValueWord(128);
    tree.LayoutColumn(0);
    tree.LayoutColumn(1);

    std::vector<std::pair<const TQVItem*, int>> entries;
    for (const auto& e : tree.Record(1)->Positions)
        entries.emplace_back(e->Item, e->Tick);
    // The sign across the bar line plays the previous column's last eighth
    // at 64 and this column's first at 128; the sign at 256 plays the beat
    // from 128, which holds that repeated eighth.
    const std::vector<std::pair<const TQVItem*, int>> expected = {
        {first, 0}, {second, 64}, {last, 64}, {first, 128}, {first, 256},
    };
    // The expected entries are all different, so an equal count together with finding each one
    // rules out extras, while their order stays free.
    EXPECT_EQ(entries.size(), expected.size());
    for (const auto& e : expected)
        EXPECT_NE(std::find(entries.begin(), entries.end(), e), entries.end()) << e.second;
    const TQVCalcItem* item = tree.ItemsOf(within, 1)[0];
    EXPECT_EQ(item->LeftWeight, 144 / 16);
    // The right weight is what the left leaves of 144 / 8 = 18, so the two always add up to the
    // whole: 9 and 9.
    EXPECT_EQ(item->RightWeight, 144 / 8 - 144 / 16);
}

TEST(SecondNoteForm, AHeadOnItsLine) {
    PassTree tree;
    tree.CarryClef(0, 0, 0, 1);
    auto* form = static_cast<TQVNote*>(CreateItem(itAuxNote, tree.Measure(0, 0)));
    form->Data().SetU8(NoteRec::Pitch, 0x52);
    form->Data().SetU16(NoteRec::Duration, 256);
    tree.LayoutColumn(0);
    const auto items = tree.ItemsOf(form);
    ASSERT_EQ(items.size(), 1u);
    const int s = tree.ctx.PartMeasure.StaffSpace;
    const int w = Glyph(tree, '4');
    // The head starts at 32 instead of being centred on its tick. Its middle lies eight half
    // spaces down, so the box runs from 3.5 to 4.5 spaces.
    EXPECT_EQ(items[0]->Rect, (TQVCalcRect{32, 8 * s / 2 - s / 2, 32 + w, 8 * s / 2 - s / 2 + s}));
    // An eighth of the box's right edge: (32 + w) / 8 is w / 8 + 4, so a change to the left edge
    // must change the 4 too.
    EXPECT_EQ(items[0]->RightWeight, w / 8 + 4);
}

} // namespace
