#include "layout/measurelookups.h"

#include "layout/columnhelpers.h"
#include "layouttree.h"
#include "model/chord.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;
using qvtest::LayoutTree;

// A clef mark and its layout item in a staff's clef list.
struct ClefEntry {
    TQVMark* Mark;
    TQVCalcItem Item;
};

TEST(ClefLineAt, TheLastClefAtOrBeforeTheTickAndThePercussionFlag) {
    LayoutTree tree(1, {512, 512});
    tree.UseColumn(1);
    tree.UseStaff(0, 0);
    auto& clefs = tree.ctx.Column->Parts[0].Staves[0].ClefItems;
    // Kinds and their offsets (octave nibble 4 = no shift): 1 -> 0, 2 -> -12, 14 -> 0.
    auto clef = [&](int column, uint16_t tick, uint8_t kind, uint8_t octave = 4) {
        auto* e = new ClefEntry{tree.Mark(2, tree.Measure(0, column), tick, kind), {}};
        e->Mark->Data().SetU8(MarkRec::ViewFlags, octave);
        e->Item.Item = e->Mark;
        e->Item.Tick = tick;
        return std::unique_ptr<ClefEntry>(e);
    };

    EXPECT_EQ(ClefLineAt(tree.ctx, 0), 0); // no clef listed
    auto carried = clef(0, 300, 2);         // carried: tick 0 whatever its position
    clefs.push_back(&carried->Item);
    auto change = clef(1, 256, 1, 5);       // treble an octave up: 0 + 7
    clefs.push_back(&change->Item);

    const std::pair<uint16_t, int> cases[] = {{0, -12}, {255, -12}, {256, 7}, {511, 7}};
    for (auto [tick, offset] : cases) EXPECT_EQ(ClefLineAt(tree.ctx, tick), offset) << tick;

    // A clef of an earlier column counts at every tick of this one.
    auto earlier = clef(0, 400, 14);
    clefs.push_back(&earlier->Item);
    tree.ctx.PartMeasure.Percussion = false;
    EXPECT_EQ(ClefLineAt(tree.ctx, 0), 0);
    EXPECT_TRUE(tree.ctx.PartMeasure.Percussion);

    // A found treble clef clears the flag; finding none leaves it.
    clefs.pop_back();
    EXPECT_EQ(ClefLineAt(tree.ctx, 300), 7);
    EXPECT_FALSE(tree.ctx.PartMeasure.Percussion);
    tree.ctx.PartMeasure.Percussion = true;
    clefs.clear();
    EXPECT_EQ(ClefLineAt(tree.ctx, 100), 0);
    EXPECT_TRUE(tree.ctx.PartMeasure.Percussion);

    // A staff the column record does not list has no clef.
    tree.ctx.Column->Parts[0].Staves.clear();
    EXPECT_EQ(ClefLineAt(tree.ctx, 300), 0);
}

// Layout items in the pool for notes of a measure, in the order given.
TQVCalcItem* Laid(LayoutTree& tree, TQVItem* item) {
    TQVCalcItem* c = NewCalcItem(tree.ctx, item, true, false);
    return c;
}

TEST(FindNoteItem, ChordMembersByStemAndRestsOfTheStaff) {
    LayoutTree tree(2);
    tree.UseStaff(0, 0);
    TQVMeasure* m = tree.Measure(0, 0);
    TQVStaff* staff = tree.ctx.Staff;
    const uint8_t up = 0x01, down = 0x05; // chord member, with the stem-down bit

    // A grace note of the same voice and tick comes first in the pool.
    TQVItem* grace = CreateItem(32, m);
    TQVCalcItem* graceNote = Laid(tree, tree.Note(grace, 0, 0x00));
    TQVCalcItem* upChord[3];
    for (auto& c : upChord) c = Laid(tree, tree.Note(m, 0, 0x00, up));
    TQVCalcItem* downChord[3];
    for (auto& c : downChord) c = Laid(tree, tree.Note(m, 128, 0x00, down));
    TQVCalcItem* restVoice2 = Laid(tree, tree.Rest(m, 256, 0x01));
    TQVCalcItem* single = Laid(tree, tree.Note(m, 384, 0x01));
    tree.UseStaff(1, 0);
    Laid(tree, tree.Note(tree.Measure(1, 0), 384, 0x00)); // another part at 384
    tree.UseStaff(0, 0);
    (void)graceNote;

    struct Case {
        uint8_t voice;
        bool rests;
        uint8_t stem;
        uint16_t tick;
        TQVCalcItem* found;
    };
    const Case cases[] = {
        {0x00, false, 0, 0, upChord[0]},     {0x00, false, 4, 0, upChord[2]},
        {0x00, false, 4, 128, downChord[0]}, {0x00, false, 0, 128, downChord[2]},
        {0x00, true, 0, 256, restVoice2},    {0x00, false, 0, 256, nullptr},
        {0x01, false, 0, 384, single},       {0x00, false, 0, 384, nullptr},
        {0x00, false, 0, 64, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindNoteItem(tree.ctx, tree.parts[0], staff, c.voice, c.rests, c.stem, c.tick), c.found)
            << int(c.voice) << " " << c.rests << " " << int(c.stem) << " " << c.tick;

    // Another part's note is not this part's; a staff without items has none.
    EXPECT_EQ(FindNoteItem(tree.ctx, tree.parts[1], staff, 0x01, false, 0, 384), nullptr);
    EXPECT_EQ(FindNoteItem(tree.ctx, tree.parts[0], tree.parts[1]->GetStaff(0), 0x01, false, 0, 384), nullptr);

    // Items past ItemCount are leftovers of an earlier layout.
    tree.ctx.Column->ItemCount = 4;
    EXPECT_EQ(FindNoteItem(tree.ctx, tree.parts[0], staff, 0x00, false, 4, 128), nullptr);
}

TEST(FindChordFrameItem, OnlyThePartsDiagram) {
    LayoutTree tree(2);
    auto frame = [&](int part, uint16_t tick) {
        TQVItem* f = CreateItem(36, tree.Measure(part, 0));
        f->Data().SetU16(FrameRec::Position, tick);
        f->Data().SetU8(FrameRec::VoiceCode, 0x10);
        return NewCalcItem(tree.ctx, f, true, false);
    };
    frame(1, 128);
    TQVCalcItem* own = frame(0, 128);
    EXPECT_EQ(FindChordFrameItem(tree.ctx, tree.parts[0], 0x10, 128), own);
    EXPECT_EQ(FindChordFrameItem(tree.ctx, tree.parts[0], 0x11, 128), nullptr);
    EXPECT_EQ(FindChordFrameItem(tree.ctx, tree.parts[0], 0x10, 0), nullptr);
}

TEST(FindBeamItem, FollowsTheStaffChainOfSynchronizedParts) {
    LayoutTree tree;
    TQVMeasure* m = tree.Measure(0, 0);
    // The table holds the first staff's beam item; each further staff's is
    // linked from the one before through Prev.
    TQVCalcItem staff0, staff1;
    staff0.Prev = &staff1;
    m->BeamGroups().resize(2);
    m->BeamGroups()[1].BeamItem = &staff0;
    TQVCalcItem* previous = &staff0;

    EXPECT_EQ(FindBeamItem(tree.ctx, 2, 0, previous), nullptr);
    EXPECT_EQ(previous, nullptr);
    EXPECT_EQ(FindBeamItem(tree.ctx, -1, 0, previous), nullptr);
    EXPECT_EQ(FindBeamItem(tree.ctx, 0, 0, previous), nullptr);

    // Not synchronized: every staff shares the table's item.
    EXPECT_EQ(FindBeamItem(tree.ctx, 1, 2, previous), &staff0);
    EXPECT_EQ(previous, nullptr);

    tree.parts[0]->Data().SetU8(PartRec::StaffFlags, 0x10);
    EXPECT_EQ(FindBeamItem(tree.ctx, 1, 1, previous), &staff1);
    EXPECT_EQ(previous, &staff0);
    EXPECT_EQ(FindBeamItem(tree.ctx, 1, 2, previous), nullptr);
    EXPECT_EQ(previous, &staff1);
}

// The seven entries of octave o of a table, C to B.
std::vector<int> Row(const TQVAlterationTable& t, int octave) {
    std::vector<int> row;
    for (int step = 0; step < 7; ++step) row.push_back(t.Get(octave, step));
    return row;
}

TEST(KeyAlterations, KeysSetOctavesZeroToNineOfBothTables) {
    LayoutTree tree;
    TQVMeasure* m = tree.Measure(0, 0);
    using R = std::vector<int>;
    //                         C  D  E  F  G  A  B
    const std::pair<int, R> cases[] = {
        {0, {0, 0, 0, 0, 0, 0, 0}},   {3, {1, 0, 0, 1, 1, 0, 0}},   {7, {1, 1, 1, 1, 1, 1, 1}},
        {9, {1, 1, 1, 1, 1, 1, 1}},   {10, {0, 0, 0, 0, 0, 0, 0}},  {13, {0, 0, -1, 0, 0, -1, -1}},
        {11, {0, 0, 0, 0, 0, 0, -1}}, {19, {-1, -1, -1, -1, -1, -1, -1}},
    };
    for (const auto& [key, row] : cases) {
        tree.ctx.PartMeasure.Alterations.Set(12, 3, 2); // an accidental's entry above octave 9
        ApplyKeyAlterations(tree.ctx, tree.Mark(3, m, 0, static_cast<uint8_t>(key)));
        for (int octave : {0, 5, 9}) {
            EXPECT_EQ(Row(tree.ctx.PartMeasure.Alterations, octave), row) << key << " octave " << octave;
            EXPECT_EQ(Row(tree.ctx.PartMeasure.WrittenAlterations, octave), row) << key << " octave " << octave;
        }
        EXPECT_EQ(Row(tree.ctx.PartMeasure.Alterations, 10), R(7, 0)) << key;
        EXPECT_EQ(tree.ctx.PartMeasure.Alterations.Get(12, 3), 2) << key;
    }

    // A change inside the measure from two sharps to one flat.
    ApplyKeyAlterations(tree.ctx, tree.Mark(3, m, 0, 2));
    ApplyKeyAlterations(tree.ctx, tree.Mark(3, m, 256, 11));
    EXPECT_EQ(Row(tree.ctx.PartMeasure.Alterations, 4), (R{0, 0, 0, 0, 0, 0, -1}));

    // A custom key: step in bits 8-11, accidental code in the low byte; code
    // 0 and unknown codes leave the step; a step past B changes no note step.
    TQVMark* custom = tree.Mark(3, m, 0, 20);
    custom->ExtraBlock() = {0x0003, 0x0101, 0x0200, 0x0366, 0x0487, 0x0540, 0x0F04};
    ApplyKeyAlterations(tree.ctx, tree.Mark(3, m, 0, 7)); // all sharp before
    ApplyKeyAlterations(tree.ctx, custom);
    EXPECT_EQ(Row(tree.ctx.PartMeasure.Alterations, 2), (R{1, -1, 0, -1, 1, 0, 0}));
    // A custom key without its entries alters nothing.
    custom->ExtraBlock().clear();
    ApplyKeyAlterations(tree.ctx, custom);
    EXPECT_EQ(Row(tree.ctx.PartMeasure.Alterations, 2), R(7, 0));
    ApplyKeyAlterations(tree.ctx, nullptr);
    EXPECT_EQ(Row(tree.ctx.PartMeasure.WrittenAlterations, 0), R(7, 0));
}

TEST(KeyAlterations, TablesCheckTheirIndexes) {
    TQVAlterationTable table;
    table.Set(16, 0, 2);
    table.Set(-1, 0, 2);
    table.Set(0, 16, 2);
    EXPECT_EQ(table, TQVAlterationTable{});
    EXPECT_EQ(table.Get(99, 3), 0);
    table.Set(15, 15, -2);
    EXPECT_EQ(table.ForPitch(0xFF), -2);

    TQVAccidentalTable accidentals;
    EXPECT_EQ(accidentals.At(-1), nullptr);
    EXPECT_EQ(accidentals.At(128), nullptr);
    ASSERT_NE(accidentals.At(127), nullptr);
    accidentals.At(127)->OuterEdge = 5;
    EXPECT_EQ(accidentals.At(127)->OuterEdge, 5);
}

TEST(KeyAlterations, StaffStartTakesTheKeyInForceAtTheMeasureStart) {
    LayoutTree tree(1, {512, 512});
    tree.UseColumn(1);
    tree.UseStaff(0, 0);
    auto& keys = tree.ctx.Column->Parts[0].KeyItems;
    TQVCalcItem earlier, atStart, inside, columnKey;
    earlier.Item = tree.Mark(3, tree.Measure(0, 0), 256, 2);  // D major from the previous column
    atStart.Item = tree.Mark(3, tree.Measure(0, 1), 0, 13);   // E flat at this measure's start
    inside.Item = tree.Mark(3, tree.Measure(0, 1), 256, 1);   // a change inside: not at the start
    columnKey.Item = tree.Mark(3, tree.piece->GetColumn(1), 0, 3);
    using R = std::vector<int>;

    keys = {&earlier, nullptr, &inside};
    ResetStaffAlterations(tree.ctx);
    EXPECT_EQ(Row(tree.ctx.PartMeasure.Alterations, 4), (R{1, 0, 0, 1, 0, 0, 0}));

    keys = {&earlier, &atStart, &inside};
    ResetStaffAlterations(tree.ctx);
    EXPECT_EQ(Row(tree.ctx.PartMeasure.Alterations, 4), (R{0, 0, -1, 0, 0, -1, -1}));

    // No part key: the column's key; neither: no alterations.
    keys = {&inside};
    tree.ctx.Column->KeyItem = &columnKey;
    ResetStaffAlterations(tree.ctx);
    EXPECT_EQ(Row(tree.ctx.PartMeasure.WrittenAlterations, 4), (R{1, 0, 0, 1, 1, 0, 0}));
    tree.ctx.Column->KeyItem = nullptr;
    ResetStaffAlterations(tree.ctx);
    EXPECT_EQ(Row(tree.ctx.PartMeasure.Alterations, 4), R(7, 0));
}

TEST(LongestHoldAt, TheLargestExcessOfPlayLengthOverValue) {
    LayoutTree tree;
    TQVMeasure* m = tree.Measure(0, 0);
    auto note = [&](uint16_t tick, uint16_t value, uint16_t playLength) {
        TQVNote* n = tree.Note(m, tick, 0, 0, value);
        n->Data().SetU16(NoteRec::PlayLength, playLength);
    };
    note(0, 128, 128);
    note(0, 128, 0);
    note(128, 128, 200);
    note(128, 64, 160);
    note(256, 128, 300);
    EXPECT_EQ(LongestHoldAt(tree.ctx, 0), 0);
    EXPECT_EQ(LongestHoldAt(tree.ctx, 128), 96);
    EXPECT_EQ(LongestHoldAt(tree.ctx, 64), 0);
}

TEST(RotatePoint, TurnsByTheTextAngle) {
    LayoutTree tree;
    const struct {
        double angle;
        TQVCalcPoint in, out;
    } cases[] = {
        {0, {10, 20}, {10, 20}},
        {90, {10, 20}, {20, -10}},
        {180, {10, 0}, {-10, 0}},
        {45, {100, 0}, {71, -71}},
    };
    for (const auto& c : cases) {
        tree.ctx.TextAngle = c.angle;
        EXPECT_EQ(RotatePoint(tree.ctx, c.in), c.out) << c.angle;
    }
}

} // namespace
