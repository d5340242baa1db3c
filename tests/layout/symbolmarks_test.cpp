// Symbol marks and dynamics: accent heights at their note, glyphs that do
// not exist, fermatas of older files, dynamics and hairpins between the
// staves of a piano part, hairpin openings and ends, pedals and string
// numbers.
#include "passtree.h"
#include "layout/markplacement.h"
#include "layout/measurecanvas.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;
using qvtest::PassTree;

// The bit goes into a mark's view flags and asks for placement at the note of the same tick. Marks
// made without it have their glyph box centred on height 0.
constexpr uint8_t SymbolMarksAtNote = 0x10;
constexpr uint8_t SymbolMarksHighC = 0x60; // a head from 56 to 112

// The band the dynamic letters of the score's music font fill round their
// baseline, in eighths at 100 %.
TQVCalcRect LettersBand(const PassTree& tree) {
    // The band is measured from the score's own music font, so the tests that compare with it hold
    // for whichever font the tree's score names.
    TQVMeasureCanvas canvas;
    return DynamicLettersBand(canvas, tree.score.MusicFontName());
}

// Puts a mark into the first measure and writes its raw record bytes. Call it before LayoutColumn,
// since the layout works from these bytes. The voice code carries the staff in its high nibble:
// staff 1 is 0x10.
TQVMark* SymbolMark(PassTree& tree, uint8_t type, uint16_t tick, uint8_t value, uint8_t flags = 0,
                    uint8_t voiceCode = 0) {
    TQVMark* mark = tree.Mark(type, tree.Measure(0, 0), tick, value);
    mark->Data().SetU8(MarkRec::ViewFlags, flags);
    mark->Data().SetU8(MarkRec::VoiceCode, voiceCode);
    return mark;
}

TQVNote* SymbolMarksStemNote(PassTree& tree, uint16_t tick, bool up) {
    TQVNote* note = tree.PitchNote(tree.Measure(0, 0), SymbolMarksHighC, tick, 128);
    // The whole flag byte is replaced, so the stem direction is the only view flag the note has.
    note->Data().SetU8(NoteRec::ViewFlags, up ? 0 : 1 << NoteFlag::StemDown);
    note->Data().SetU8(NoteRec::StemLength, 21);
    return note;
}

// Positive because heights grow downwards: Bottom is the larger number.
int Height(const TQVCalcRect& r) { return r.Bottom - r.Top; }

// The column's dynamics entry of an item; nil when it has none.
const TQVDynamicEntry* EntryOf(const TQVColumnLayout& r, const TQVItem* item) {
    // DynamicEntryCount bounds the search, and items are compared by address. The result points
    // into the column record, so it may be used only while that record stands.
    for (int i = 0; i < r.DynamicEntryCount; ++i)
        if (r.DynamicEntries[i].Item == item) return &r.DynamicEntries[i];
    return nullptr;
}

TEST(SymbolMarks, AccentHeightsAboveAndBelow) {
    // Layout style bit 4, placement bit clear: below a stem-up note, above a
    // stem-down one.
    struct Case {
        uint8_t value;
        int height;
    };
    const Case cases[] = {{0, 80}, {1, 80}, {3, 48}, {7, 80}, {8, 80}, {9, 32}, {10, 48},
                          {12, 96}, {18, 80}, {20, 48}, {22, 96}, {23, 96}};
    // Every value is laid out twice, once for each stem direction, each time in a fresh tree so
    // that no mark or note of an earlier case can affect the box.
    for (const Case& c : cases) {
        for (bool up : {true, false}) {
            PassTree tree;
            // The same number as SymbolMarksAtNote but a different byte: this one belongs to the
            // score's settings, the other to the mark.
            tree.score.Settings().SetU8(ScoreRec::StyleFlags, 0x10);
            TQVNote* note = SymbolMarksStemNote(tree, 128, up);
            TQVMark* accent = SymbolMark(tree, itArticulation, 128, c.value, SymbolMarksAtNote);
            tree.LayoutColumn(0);
            // The value is widened to int because a uint8_t would be printed as a character.
            ASSERT_TRUE(accent->LayoutItem) << int{c.value};
            const TQVCalcItem& item = *accent->LayoutItem;
            EXPECT_EQ(Height(item.Rect), c.height) << int{c.value};
            EXPECT_EQ(accent->AttachedNote, note->LayoutItem);
            if (up) {
                // Heights grow downwards, so an accent lies below its note when its top is at or
                // past the note's bottom. Draw flag 0x20 goes with that side and must be clear on
                // the other.
                EXPECT_GE(item.Rect.Top, note->LayoutItem->Rect.Bottom) << int{c.value};
                EXPECT_TRUE(item.DrawFlags & 0x20);
            } else {
                EXPECT_LE(item.Rect.Bottom, note->LayoutItem->Rect.Top) << int{c.value};
                EXPECT_FALSE(item.DrawFlags & 0x20);
            }
            // An accent is played: an event entry that carries dynamics.
            const TQVDynamicEntry* entry = EntryOf(*tree.Record(0), accent);
            ASSERT_TRUE(entry);
            EXPECT_EQ(entry->Duration, 0);
            EXPECT_EQ(entry->Value, 1);
        }
    }
}

TEST(SymbolMarks, ValuesWithoutAGlyphLayOutNothing) {
    struct Case {
        uint8_t type;
        uint8_t value;
    };
    // Several values sit right beside valid ones: 24 follows articulation 23, and 49 and 52
    // enclose the two hairpins 50 and 51. Others, such as articulations 2 and 6, are gaps within
    // the range.
    const Case cases[] = {{itArticulation, 2}, {itArticulation, 6}, {itArticulation, 24}, {itArticulation, 255},
                          {itFermata, 3}, {itFermata, 9},      {itTurn, 4},         {itMordent, 4},
                          {itPedal, 2},   {itBowDirection, 2}, {itDynamic, 14},     {itDynamic, 49},
                          {itDynamic, 52}, {itTrill, 0},       {itTrill, 5}};
    for (const Case& c : cases) {
        PassTree tree;
        // A note stands at the mark's tick, so an empty result cannot come from having nothing to
        // attach to.
        SymbolMarksStemNote(tree, 0, true);
        TQVMark* mark = SymbolMark(tree, c.type, 0, c.value, SymbolMarksAtNote);
        tree.LayoutColumn(0);
        EXPECT_TRUE(tree.ItemsOf(mark).empty()) << int{c.type} << " " << int{c.value};
        EXPECT_FALSE(EntryOf(*tree.Record(0), mark)) << int{c.type} << " " << int{c.value};
        EXPECT_TRUE(tree.Record(0)->TempoChanges.empty());
    }
}

TEST(SymbolMarks, GlyphHeights) {
    struct Case {
        uint8_t type;
        uint8_t value;
        int height;
    };
    // The marks have neither a note nor the at-note bit, so each box is centred on 0. Pedal value
    // 1 with height 96 must run from -48 to 48.
    const Case cases[] = {{itPedal, 0, 80}, {itPedal, 1, 96},  {itBreath, 0, 64},  {itBowDirection, 0, 80},
                          {itBowDirection, 1, 64}, {itTurn, 2, 80}, {itMordent, 3, 80}, {itFermata, 8, 80}};
    for (const Case& c : cases) {
        PassTree tree;
        TQVMark* mark = SymbolMark(tree, c.type, 0, c.value);
        tree.LayoutColumn(0);
        ASSERT_TRUE(mark->LayoutItem) << int{c.type} << " " << int{c.value};
        EXPECT_EQ(mark->LayoutItem->Rect.Top, -c.height / 2);
        EXPECT_EQ(Height(mark->LayoutItem->Rect), c.height);
        EXPECT_GT(mark->LayoutItem->Rect.Right, mark->LayoutItem->Rect.Left);
    }
}

TEST(SymbolMarks, FermatasOfNewerFilesAreNeverPlacedAtTheirNote) {
    struct Case {
        int version;
        bool atNote;
    };
    // The versions stand on both sides of two limits. 1093 differs from 1094 in placement only: it
    // still gets the link to the note, but its fermata stays centred on 0.
    const Case cases[] = {{1096, false}, {1095, true}, {1094, true}, {1093, false}};
    for (const Case& c : cases) {
        PassTree tree;
        tree.score.SetFileVersion(c.version);
        tree.score.Settings().SetU8(ScoreRec::StyleFlags, 0);
        TQVNote* note = SymbolMarksStemNote(tree, 0, true);
        TQVMark* fermata = SymbolMark(tree, itFermata, 0, 0, SymbolMarksAtNote);
        tree.LayoutColumn(0);
        ASSERT_TRUE(fermata->LayoutItem);
        // Looked up before 1096 (the link), placed there from 1094 on: a
        // space below the head of a stem-up note on a staff of one voice.
        EXPECT_EQ(fermata->AttachedNote != nullptr, c.version < 1096) << c.version;
        // The centre is compared instead of the edges, so the expectation does not depend on the
        // height of the fermata glyph.
        const int centre = (fermata->LayoutItem->Rect.Top + fermata->LayoutItem->Rect.Bottom) / 2;
        EXPECT_EQ(centre, c.atNote ? note->LayoutItem->Rect.Bottom + 56 : 0) << c.version;
    }
}

TEST(SymbolMarks, DynamicsBetweenTheStavesOfAPianoPart) {
    struct Case {
        uint8_t placement; // the placement nibble
        int staves;
        uint8_t staff;
        uint16_t anchorY;
        int offset; // the vertical offset the box gets for an offset of 40 (or -40)
    };
    // Placement 2 needs two staves to have an effect. From the upper staff the mark is then
    // anchored to the second staff, from the lower staff to the top one. With a single staff it
    // behaves like the other placements.
    const Case cases[] = {
        {2, 2, 0, AnchorY::SystemSecond, 40}, {2, 2, 1, AnchorY::SystemTop, -40},
        {1, 2, 1, AnchorY::SystemSecond, 40}, {0, 2, 0, AnchorY::SystemTop, 40},
        {2, 1, 0, AnchorY::SystemTop, 40},
    };
    for (const Case& c : cases) {
        // Between the staves only the size of the offset counts: 40 and -40 both give 40 for the
        // upper staff and -40 for the lower. Elsewhere the sign is kept.
        for (int sign : {1, -1}) {
            for (uint8_t value : {6, 50}) { // f and a crescendo
                PassTree tree;
                if (c.staves == 2) {
                    tree.AddStaff(0);
                    tree.Reprepare();
                }
                TQVMark* mark = SymbolMark(tree, itDynamic, 0, value, 0, static_cast<uint8_t>(c.staff << 4));
                mark->Data().SetU8(MarkRec::TextAlign, c.placement);
                mark->SetOffsetY(TQVViewStyle::vsAll, static_cast<int16_t>(40 * sign));
                // The length is set for the f as well, which must still be anchored at its tick
                // alone; only the crescendo stretches to an end tick.
                mark->SetValueWord(128);
                tree.LayoutColumn(0);
                ASSERT_TRUE(mark->LayoutItem);
                const TQVCalcItem& item = *mark->LayoutItem;
                const bool between = c.placement == 2 && c.staves == 2;
                const int offset = between ? c.offset : 40 * sign;
                const std::string label = std::to_string(c.placement) + "/" + std::to_string(c.staves) + "/" +
                                          std::to_string(c.staff) + " " + std::to_string(value) + " " +
                                          std::to_string(sign);
                EXPECT_EQ(AnchorYOf(item.Anchor), c.anchorY) << label;
                if (value == 50) {
                    EXPECT_EQ(AnchorXOf(item.Anchor), AnchorX::TickToEndTick) << label;
                    EXPECT_EQ(item.Rect2.Top, offset) << label;
                } else {
                    EXPECT_EQ(AnchorXOf(item.Anchor), AnchorX::AtTick) << label;
                    // The box is the letters' band round the baseline at the offset.
                    const TQVCalcRect band = LettersBand(tree);
                    EXPECT_EQ(item.Rect.Top, offset + band.Top) << label;
                    EXPECT_EQ(item.Rect.Bottom, offset + band.Bottom) << label;
                }
            }
        }
    }
}

TEST(SymbolMarks, HairpinsOpenAndSpan) {
    struct Case {
        int version;
        uint8_t secondValue;
        uint8_t flags;
        int16_t extent;
        TQVCalcRect shape; // left, top, width, bottom before the offsets
    };
    // The extent moves both edges, but the box always keeps height 0 inside it. With an opening of
    // 32, an extent of 20 gives -12 to 52. An extent of 100 would put the top at 68, so it is held
    // at 0 while the bottom goes to 132. Negative extents mirror this.
    const Case cases[] = {
        {1096, 0, 0, 0, {-32, -32, 32, 32}},    // the default opening of 32
        {1096, 6, 0, 0, {-32, -48, 32, 48}},    // the second value x 8
        {1095, 6, 5, 0, {-32, -40, 32, 40}},    // older: the view flags x 8
        {1096, 0, 0, 20, {-32, -12, 32, 52}},   // an extent within the opening
        {1096, 0, 0, 100, {-32, 0, 32, 132}},   // beyond it
        {1096, 0, 0, -20, {-32, -52, 32, 12}},
        {1096, 0, 0, -100, {-32, -132, 32, 0}},
    };
    for (const Case& c : cases) {
        PassTree tree;
        tree.score.SetFileVersion(c.version);
        TQVMark* hairpin = SymbolMark(tree, itDynamic, 128, 51, c.flags);
        hairpin->Data().SetU8(MarkRec::SecondValue, c.secondValue);
        hairpin->SetExtent(TQVViewStyle::vsAll, c.extent);
        hairpin->SetValueWord(256);
        tree.LayoutColumn(0);
        EXPECT_EQ(hairpin->LayoutItem->Rect, c.shape) << c.version << " " << int{c.secondValue} << " " << c.extent;
    }

    // Its end: inside the column with the end offset, beyond it without.
    for (uint16_t length : {256, 512}) {
        PassTree tree;
        TQVMark* hairpin = SymbolMark(tree, itDynamic, 128, 50);
        hairpin->SetValueWord(length);
        hairpin->SetEndOffsetX(TQVViewStyle::vsAll, 24);
        hairpin->SetOffsetX(TQVViewStyle::vsAll, 8);
        tree.LayoutColumn(0);
        const TQVColumnLayout& r = *tree.Record(0);
        const TQVCalcItem& item = *hairpin->LayoutItem;
        // The comparison is strict: an end exactly on the column's length already counts as beyond
        // it.
        const bool inside = 128 + length < r.Length;
        // Span is counted from the start of the column, not from the mark: a length of 256 gives
        // 384. EndTick repeats it only for an end inside the column and is 0 otherwise, when the
        // item is listed in SpanningItems instead.
        EXPECT_EQ(item.Span, 128 + length);
        EXPECT_EQ(item.EndTick, inside ? 128 + length : 0);
        EXPECT_EQ(item.EndColumn, &r);
        EXPECT_EQ(r.SpanningItems.size(), inside ? 0u : 1u);
        // The start offset applies in both cases. The end offset moves the right edge from 32 to
        // 56 only when the hairpin ends inside the column.
        EXPECT_EQ(item.Rect.Left, -32 + 8);
        EXPECT_EQ(item.Rect.Right, inside ? 32 + 24 : 32);
        // A timed event of the dynamics.
        ASSERT_EQ(r.DynamicEntryCount, 1);
        // The event keeps the full length, even where the hairpin runs past the column.
        EXPECT_EQ(r.DynamicEntries[0].Duration, length);
    }
}

TEST(SymbolMarks, PointDynamicsAndPedalsPlay) {
    PassTree tree;
    tree.parts[0]->Data().SetU8(PartRec::Channel, 6);
    // With 0xFF in the voice, the channel comes from the part, so the pedal below must end up on
    // 6.
    tree.parts[0]->GetStaff(0)->GetVoice(0)->Data().SetU8(VoiceRec::Channel, 0xFF);
    TQVMark* piano = SymbolMark(tree, itDynamic, 0, 0);
    TQVMark* sfz = SymbolMark(tree, itDynamic, 128, 9);
    TQVMark* pedal = SymbolMark(tree, itPedal, 256, 1);
    tree.LayoutColumn(0);
    const TQVColumnLayout& r = *tree.Record(0);
    // Three marks give two entries, in tick order. The pedal is not among them; it has a position
    // entry of its own.
    ASSERT_EQ(r.DynamicEntryCount, 2);
    EXPECT_EQ(r.DynamicEntries[0].Item, piano);
    EXPECT_EQ(r.DynamicEntries[0].Value, 0);
    EXPECT_EQ(r.DynamicEntries[1].Item, sfz);
    // The entry's value is not the mark's: sfz is stored as 9 and gives 1, as the accents do.
    EXPECT_EQ(r.DynamicEntries[1].Value, 1);
    const TQVCalcRect band = LettersBand(tree);
    EXPECT_GT(band.Bottom - band.Top, 96) << "the letters reach higher than the old fixed box";
    EXPECT_EQ(Height(piano->LayoutItem->Rect), band.Bottom - band.Top);
    EXPECT_EQ(pedal->LayoutChannel, 6);
    ASSERT_TRUE(pedal->PositionEntry);
    EXPECT_EQ(pedal->PositionEntry->Tick, 256);
}

TEST(SymbolMarks, StringNumbersWithALine) {
    PassTree tree;
    TQVMark* plain = SymbolMark(tree, itStringNumber, 0, 2);
    TQVMark* line = SymbolMark(tree, itStringNumber, 128, 3);
    line->SetValueWord(1024);
    line->SetEndOffsetX(TQVViewStyle::vsAll, 16);
    line->SetExtent(TQVViewStyle::vsAll, 100);
    tree.LayoutColumn(0);
    const TQVColumnLayout& r = *tree.Record(0);
    const TQVCalcRect& p = plain->LayoutItem->Rect;
    // Without a line: as wide as the number is high.
    EXPECT_EQ(p.Right - p.Left, -2 * p.Left + (p.Right - p.Left) % 2);
    EXPECT_EQ(p.Top, -64);
    EXPECT_EQ(p.Bottom, 64);
    const TQVCalcItem& l = *line->LayoutItem;
    EXPECT_EQ(l.Anchor, AnchorX::TickToEndTick | AnchorY::SystemTop);
    EXPECT_EQ(l.Span, 128 + 1024);
    EXPECT_EQ(r.SpanningItems, std::vector<TQVCalcItem*>{line->LayoutItem});
    // The extent follows the hairpin rule. Moving -64 to 64 down by 100 gives 36 to 164, and the
    // top is held at 0.
    EXPECT_EQ(l.Rect.Top, 0);
    EXPECT_EQ(l.Rect.Bottom, 164);
    // Unlike a hairpin's, this end offset counts although the line runs beyond the column.
    EXPECT_EQ(l.Rect.Right, l.Rect.Left + 32 + 16);
}

TEST(SymbolMarks, ASynchronizedPartShowsThemOnEveryStaff) {
    PassTree tree;
    tree.AddStaff(0);
    // With this flag, a mark entered on the first staff gets an item on each of the two staves.
    tree.parts[0]->Data().SetU8(PartRec::StaffFlags, 0x10);
    tree.Reprepare();
    TQVMark* mordent = SymbolMark(tree, itMordent, 0, 1);
    tree.LayoutColumn(0);
    const auto items = tree.ItemsOf(mordent);
    ASSERT_EQ(items.size(), 2u);
    // The items are chained backwards through Prev, and both pointers of the mark name the one
    // made for the last staff. Code that wants every copy must start there and follow Prev.
    EXPECT_EQ(items[1]->Prev, items[0]);
    EXPECT_EQ(mordent->FirstLayoutItem, items[1]);
    EXPECT_EQ(mordent->LayoutItem, items[1]);
    EXPECT_EQ(items[0]->StaffObject, tree.parts[0]->GetStaff(0));
    EXPECT_EQ(items[1]->StaffObject, tree.parts[0]->GetStaff(1));
}

} // namespace
