// Clefs: at the column's start and end they widen their regions, inside the
// measure they stand at 70 % in the note column of their tick; every clef
// goes into its staff's record, where the notes after it find it.
#include "layout/measurecanvas.h"
#include "passtree.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;
using qvtest::PassTree;

// Sets name, size and style before asking for the width, since the result depends on the font in
// force. The canvas is the tree's own and keeps this font afterwards, so the test calls this once
// the column has been laid out.
int ClefGlyphWidth(PassTree& tree, uint8_t glyph, double points) {
    TQVMeasureCanvas& canvas = *tree.ctx.Canvas;
    canvas.SetFontName(tree.score.MusicFontName());
    canvas.SetFontSize(points);
    canvas.SetFontStyle(0);
    return canvas.GlyphWidth(glyph);
}

TEST(Clefs, WhereAClefStandsDecidesItsSizeAndRegion) {
    struct Case {
        const char* name;
        uint16_t tick;
        uint8_t kind;
        uint16_t anchor;
        double size;
        bool start; // widens ClefWidth
        bool end;   // widens EndClefWidth
    };
    const Case cases[] = {
        {"treble at the start", 0, 1, AnchorX::AfterStartGap | AnchorY::Staff, 100, true, false},
        {"bass at the end", 511, 2, AnchorX::EndClef | AnchorY::Staff, 70, false, true},
        {"bass in the middle", 256, 2, AnchorX::AtTick | AnchorY::Staff, 70, false, false},
        {"no clef at the start", 0, 0, AnchorX::AfterStartGap | AnchorY::Staff, 100, true, false},
    };
    // Each case builds its own tree, so the region widths hold nothing from the case before.
    for (const Case& c : cases) {
        PassTree tree;
        tree.CarryClef(0, 0, 0, 1);
        TQVMark* clef = tree.Mark(itClef, tree.Measure(0, 0), c.tick, c.kind);
        clef->Data().SetU8(MarkRec::ViewFlags, 4);
        tree.LayoutColumn(0);
        const auto items = tree.ItemsOf(clef);
        ASSERT_EQ(items.size(), 1u) << c.name;
        const TQVCalcItem* item = items[0];
        EXPECT_EQ(item->Anchor, c.anchor) << c.name;
        EXPECT_EQ(item->SizePercent, c.size) << c.name;
        const TQVStaffLayout& staff = tree.Record(0)->Parts[0].Staves[0];
        EXPECT_EQ(staff.ClefItem, item) << c.name;
        EXPECT_EQ(staff.ClefItems.back(), item) << c.name;
        // The staff counts as done when the clef stands at tick 0; a clef at 256 or 511 leaves the
        // mark at 0.
        EXPECT_EQ(staff.Done, c.tick == 0 ? 1 : 0) << c.name;

        const int gap = tree.score.Settings().U16(ScoreRec::AfterClef);
        const uint8_t glyph = c.kind == 2 ? '#' : '"';
        // Kind 0 draws no glyph and has width 0. The treble clef is measured at the full 144
        // points. The bass clef at the end is measured at 101 points, which is 144 x 0.7 = 100.8
        // rounded up, and one unit is added.
        const int width = c.kind == 0   ? 0
                          : c.kind == 1 ? ClefGlyphWidth(tree, glyph, 144)
                                        : ClefGlyphWidth(tree, glyph, c.start || c.end ? 101 : 144 * 0.7) + 1;
        // The gap after the clef belongs to the region even when no glyph is drawn, so kind 0 at
        // the start gives exactly the gap. A clef in the middle leaves both regions at 0.
        EXPECT_EQ(tree.Record(0)->ClefWidth, c.start ? gap + width : 0) << c.name;
        EXPECT_EQ(tree.Record(0)->EndClefWidth, c.end ? gap + width : 0) << c.name;
        if (c.start || c.end)
            EXPECT_EQ(item->Rect.Right - item->Rect.Left, width) << c.name;
        else
            EXPECT_LT(item->Rect.Left, 0) << c.name; // placed left of its tick by the note column
    }
}

// All three notes have the same pitch, so a difference in their lines can come only from the clef
// in force at their tick.
TEST(Clefs, NotesAfterAClefChangeReadIt) {
    PassTree tree;
    tree.CarryClef(0, 0, 0, 1);
    TQVNote* before = tree.PitchNote(tree.Measure(0, 0), 0x52, 0);
    TQVMark* bass = tree.Mark(itClef, tree.Measure(0, 0), 256, 2);
    bass->Data().SetU8(MarkRec::ViewFlags, 4);
    TQVNote* after = tree.PitchNote(tree.Measure(0, 0), 0x52, 256);
    TQVMark* unknown = tree.Mark(itClef, tree.Measure(0, 0), 384, 40);
    TQVNote* last = tree.PitchNote(tree.Measure(0, 0), 0x52, 384);
    tree.LayoutColumn(0);
    EXPECT_EQ(before->FLine, 8);
    EXPECT_NE(after->FLine, before->FLine);
    // A kind without a glyph lays out nothing; the clef before stays in force.
    EXPECT_TRUE(tree.ItemsOf(unknown).empty());
    EXPECT_EQ(last->FLine, after->FLine);
    // The kind without a glyph must not add a third entry, or the note at 384 could read its line
    // from it.
    EXPECT_EQ(tree.Record(0)->Parts[0].Staves[0].ClefItems.size(), 2u);
}

// Staves 0 and 1 share the clef of staff 0, and the clef entered for staff 1 gets no item at all.
// The staff of kind 1 is exempt and keeps its own clef.
TEST(Clefs, EveryStaffOfASynchronizedPartShowsTheFirstStaffsClef) {
    PassTree tree;
    tree.AddStaff(0);
    TQVStaff* tab = tree.AddStaff(0);
    tab->Data().SetU8(StaffRec::Kind, 1);
    tree.parts[0]->Data().SetU8(PartRec::StaffFlags, 0x10);
    // The staves and the part's flags changed after the tree was set up, so it is prepared again
    // before marks are added to them.
    tree.Reprepare();
    TQVMark* first = tree.Mark(itClef, tree.Measure(0, 0), 0, 2);
    TQVMark* second = tree.Mark(itClef, tree.Measure(0, 0), 0, 1);
    // The high four bits of the voice code choose the staff: 0x10 is staff 1 and 0x20 is staff 2.
    second->Data().SetU8(MarkRec::VoiceCode, 0x10);
    TQVMark* own = tree.Mark(itClef, tree.Measure(0, 0), 0, 13);
    own->Data().SetU8(MarkRec::VoiceCode, 0x20);
    tree.LayoutColumn(0);
    const auto& staves = tree.Record(0)->Parts[0].Staves;
    ASSERT_EQ(staves.size(), 3u);
    EXPECT_EQ(staves[0].ClefItem->Item, first);
    EXPECT_EQ(staves[1].ClefItem->Item, first);
    EXPECT_EQ(staves[2].ClefItem->Item, own);
    EXPECT_TRUE(tree.ItemsOf(second).empty());
    // The clef is shown on staff 1 too, but its voice reference must still name staff 0, where it
    // was entered.
    EXPECT_EQ(first->VoiceRef.StaffIndex, 0);
}

} // namespace
