// Stems and beams: automatic stem lengths by staff line, chords sharing one
// stem, one stem per voice, beam items with the stems of their group and the
// two outer stem ends, and what a damaged beam group leaves.
#include "passtree.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;
using qvtest::PassTree;

constexpr uint8_t ChordBit = 0x01;
constexpr uint8_t StemDownBit = 0x04;

// A part with a treble clef in force in every column.
struct StemTree : PassTree {
    explicit StemTree(std::vector<uint16_t> lengths = {512}) : PassTree(1, lengths) {
        for (int c = 0; c < static_cast<int>(lengths.size()); ++c)
            CarryClef(c, 0, 0, 1);
    }
    // The pitch byte of a staff line under the treble clef.
    uint8_t PitchOnLine(int line) {
        const int position = 45 - line;
        return static_cast<uint8_t>((position / 7) << 4 | position % 7);
    }
    TQVNote* On(int line, uint16_t tick = 0, uint16_t value = 128, uint8_t flags = 0, uint8_t voice = 0,
                int column = 0) {
        TQVNote* note = PitchNote(Measure(0, column), PitchOnLine(line), tick, value, voice);
        note->SetViewFlags(TQVViewStyle::vsComposition, flags);
        return note;
    }
    int Space() { return ctx.PartMeasure.StaffSpace; }
    // The stem's end above or below the head's centre (the note's line).
    int StemEnd(const TQVNote* note, bool up) {
        const int extent = note->GetStemLength(TQVViewStyle::vsComposition) * Space() / 6;
        return note->FLine * Space() / 2 + (up ? -extent : extent);
    }
    // Makes the notes one beam group of the measure.
    void Beam(int column, std::vector<TQVNote*> notes, int group = 1) {
        TQVMeasure* m = Measure(0, column);
        if (static_cast<int>(m->BeamGroups().size()) <= group) m->BeamGroups().resize(group + 1);
        TQVBeamGroup& g = m->BeamGroups()[group];
        g.First = static_cast<uint16_t>(m->BeamedNotes().size());
        for (TQVNote* n : notes) {
            n->FBeamGroup = group;
            m->BeamedNotes().push_back(n);
        }
        g.Last = static_cast<uint16_t>(m->BeamedNotes().size() - 1);
    }
};

TEST(Stems, AutomaticLengthsFromTheStaffLine) {
    struct Case {
        int line;
        bool up;
        int growth;
        int length;
    };
    // StemLength 21, MinStemLength 12.
    const Case cases[] = {
        {15, true, 24, 21 + 12}, // 3 units a line below the line 11
        {12, true, 24, 21 + 3},
        {8, true, 24, 21},
        {0, true, 8, 21 - 3}, // above the staff: shorter by the growth
        {0, true, 24, 12},    // not below the shortest
        {-6, false, 24, 21 + 18 - 9},
        {2, false, 24, 21},
        {8, false, 24, 21 - 9},
    };
    for (const Case& c : cases) {
        StemTree tree;
        tree.score.AutoStemLength = true;
        tree.score.StemGrowth = static_cast<int16_t>(c.growth);
        TQVNote* note = tree.On(c.line, 0, 128, c.up ? 0 : StemDownBit);
        note->FPlayFlags |= 0x20;
        tree.LayoutColumn(0);
        ASSERT_EQ(note->FLine, c.line);
        EXPECT_EQ(note->GetStemLength(TQVViewStyle::vsComposition), c.length) << c.line << " " << c.up;
        EXPECT_FALSE(note->FPlayFlags & 0x20) << c.line;
        const auto stems = tree.ItemsOf(note, 0, CalcKind::Stem);
        ASSERT_EQ(stems.size(), 1u);
        const TQVCalcRect& r = stems[0]->Rect;
        EXPECT_EQ(c.up ? r.Top : r.Bottom, tree.StemEnd(note, c.up)) << c.line;
        EXPECT_EQ(r.Right - r.Left, 8);
        EXPECT_EQ(stems[0]->Anchor, AnchorX::AtTick | AnchorY::SystemTop);
    }
}

// A note far above or below the staff with its stem towards it: the stem
// reaches the middle line (line 4), whatever the note's own length (20
// here); a stem away from the staff, or one already past the middle line,
// keeps its length.
TEST(Stems, StemsFromLedgerLinesReachTheMiddleLine) {
    struct Case {
        const char* name;
        std::vector<int> chord; // the lines of one chord, its first note first
        bool up;
        bool toMiddle; // the stem's end on the middle line, else the note's own length
    };
    const Case cases[] = {
        {"three ledger lines below, stem up", {14}, true, true},
        {"two ledger lines below, stem up", {12}, true, true},
        {"on the bottom line, stem up", {8}, true, false},
        {"four ledger lines above, stem down", {-8}, false, true},
        {"a space above the top line, stem down", {-1}, false, false},
        {"ledger lines above, stem up away from the staff", {-6}, true, false},
        {"ledger lines below, stem down away from the staff", {14}, false, false},
        {"a chord below the staff, stem up", {16, 13}, true, true},
        {"a chord above the staff, stem down", {-5, -9}, false, true},
    };
    for (const Case& c : cases) {
        StemTree tree;
        std::vector<TQVNote*> notes;
        const uint8_t flags = (c.chord.size() > 1 ? ChordBit : 0) | (c.up ? 0 : StemDownBit);
        for (const int line : c.chord) notes.push_back(tree.On(line, 0, 128, flags));
        tree.LayoutColumn(0);
        const auto stems = tree.ItemsOfKind(CalcKind::Stem);
        ASSERT_EQ(stems.size(), 1u) << c.name;
        // The end the length decides: the last note's going up, the first's going down.
        const TQVNote* end = c.up ? notes.back() : notes.front();
        const int middle = 2 * tree.Space();
        const int expected = c.toMiddle ? middle : tree.StemEnd(end, c.up);
        EXPECT_EQ(c.up ? stems[0]->Rect.Top : stems[0]->Rect.Bottom, expected) << c.name;
    }
}

TEST(Stems, LengthsAreWrittenOnlyWhenAskedFor) {
    StemTree tree;
    TQVNote* asked = tree.On(15);
    TQVNote* notAsked = tree.On(15, 128);
    TQVNote* whole = tree.On(15, 256, 512);
    TQVNote* tooShort = tree.On(-20, 384);
    tree.score.SetMinStemLength(0);
    asked->FPlayFlags |= 0x20;
    tooShort->FPlayFlags |= 0x20;

    // Without the score's switch nothing changes.
    tree.LayoutColumn(0);
    EXPECT_EQ(asked->GetStemLength(TQVViewStyle::vsComposition), 20);

    tree.score.AutoStemLength = true;
    asked->FPlayFlags |= 0x20;
    tooShort->FPlayFlags |= 0x20;
    tree.LayoutColumn(0);
    EXPECT_EQ(asked->GetStemLength(TQVViewStyle::vsComposition), 33);
    EXPECT_EQ(notAsked->GetStemLength(TQVViewStyle::vsComposition), 20);
    EXPECT_EQ(tooShort->GetStemLength(TQVViewStyle::vsComposition), 6);
    // A whole note has no stem.
    EXPECT_TRUE(tree.ItemsOf(whole, 0, CalcKind::Stem).empty());

    // Once served, a length set by hand stays.
    asked->SetStemLength(TQVViewStyle::vsComposition, 25);
    tree.LayoutColumn(0);
    EXPECT_EQ(asked->GetStemLength(TQVViewStyle::vsComposition), 25);
}

TEST(Stems, AChordSharesOneStem) {
    for (const bool up : {true, false}) {
        StemTree tree;
        const uint8_t flags = ChordBit | (up ? 0 : StemDownBit);
        TQVNote* low = tree.On(8, 0, 128, flags);
        TQVNote* middle = tree.On(6, 0, 128, flags);
        TQVNote* high = tree.On(4, 0, 128, flags);
        TQVNote* next = tree.On(8, 128, 128, flags); // the next chord has its own
        tree.LayoutColumn(0);
        const auto stems = tree.ItemsOfKind(CalcKind::Stem);
        ASSERT_EQ(stems.size(), 2u) << up;
        TQVCalcItem* stem = stems[0];
        if (up) {
            // From the first note's head up past the last one.
            EXPECT_EQ(stem->Item, low);
            EXPECT_EQ(stem->Rect.Top, tree.StemEnd(high, true));
            EXPECT_EQ(stem->Rect.Bottom, low->FLine * tree.Space() / 2);
        } else {
            // Down from the last note's head; the stem belongs to it.
            EXPECT_EQ(stem->Item, high);
            EXPECT_EQ(stem->Rect.Top, high->FLine * tree.Space() / 2);
            EXPECT_EQ(stem->Rect.Bottom, tree.StemEnd(low, false));
        }
        EXPECT_TRUE(tree.ItemsOf(middle, 0, CalcKind::Stem).empty());
        EXPECT_EQ(stems[1]->Item, next);
    }
}

TEST(Stems, EachVoiceHasItsOwnStem) {
    StemTree tree;
    tree.AddVoice(0, 0);
    tree.Reprepare();
    tree.CarryClef(0, 0, 0, 1);
    TQVNote* upper = tree.On(4, 0, 128, ChordBit, 0x00);
    TQVNote* upperChord = tree.On(2, 0, 128, ChordBit, 0x00);
    TQVNote* lower = tree.On(9, 0, 128, ChordBit | StemDownBit, 0x01);
    tree.LayoutColumn(0);
    const auto stems = tree.ItemsOfKind(CalcKind::Stem);
    ASSERT_EQ(stems.size(), 2u);
    EXPECT_EQ(stems[0]->Item, upper);
    EXPECT_EQ(stems[0]->Rect.Top, tree.StemEnd(upperChord, true));
    EXPECT_EQ(stems[1]->Item, lower);
    EXPECT_EQ(stems[1]->Rect.Bottom, tree.StemEnd(lower, false));
}

TEST(Beams, OneBeamWithTheStemsOfItsGroupInTickOrder) {
    for (const bool up : {true, false}) {
        StemTree tree;
        const uint8_t flags = up ? 0 : StemDownBit;
        std::vector<TQVNote*> notes;
        const int lines[] = {8, 6, 7, 4};
        for (int i = 0; i < 4; ++i)
            notes.push_back(tree.On(lines[i], static_cast<uint16_t>(64 * i), 64, flags));
        tree.Beam(0, notes);
        TQVNote* alone = tree.On(5, 256, 64, flags);
        tree.LayoutColumn(0);

        const auto beams = tree.ItemsOfKind(CalcKind::Beam);
        ASSERT_EQ(beams.size(), 1u) << up;
        TQVCalcItem* beam = beams[0];
        EXPECT_EQ(tree.Measure(0, 0)->BeamGroups()[1].BeamItem, beam);
        EXPECT_EQ(beam->Anchor, AnchorX::TickToEndTick | AnchorY::StaffToStaff2);
        EXPECT_EQ(beam->Tick, 0);
        EXPECT_EQ(beam->EndTick, 192);
        EXPECT_EQ(beam->EndColumn, tree.Record(0));
        ASSERT_EQ(beam->Members.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(beam->Members[i]->Item, notes[i]);
            EXPECT_EQ(beam->Members[i]->Kind, CalcKind::Stem);
        }
        // The ends: the first and the last stem's ends.
        const TQVCalcRect& first = beam->Members.front()->Rect;
        const TQVCalcRect& last = beam->Members.back()->Rect;
        EXPECT_EQ(beam->Rect.Left, first.Left);
        EXPECT_EQ(beam->Rect.Right, last.Right);
        EXPECT_EQ(beam->Rect.Top, up ? first.Top : first.Bottom);
        EXPECT_EQ(beam->Rect.Bottom, up ? last.Top : last.Bottom);
        // A note outside the group keeps a stem of its own.
        EXPECT_EQ(tree.ItemsOf(alone, 0, CalcKind::Stem).size(), 1u);

        // Laid out again: the same beam, no member twice.
        tree.LayoutColumn(0);
        EXPECT_EQ(tree.ItemsOfKind(CalcKind::Beam).size(), 1u);
        EXPECT_EQ(tree.ItemsOfKind(CalcKind::Beam)[0]->Members.size(), 4u);
    }
}

TEST(Beams, ABeamedChordRaisesTheFirstEnd) {
    StemTree tree;
    TQVNote* low = tree.On(8, 0, 64, ChordBit);
    TQVNote* high = tree.On(3, 0, 64, ChordBit);
    TQVNote* second = tree.On(7, 64, 64);
    tree.Beam(0, {low, high, second});
    tree.LayoutColumn(0);
    TQVCalcItem* beam = tree.Measure(0, 0)->BeamGroups()[1].BeamItem;
    ASSERT_NE(beam, nullptr);
    ASSERT_EQ(beam->Members.size(), 2u);
    EXPECT_EQ(beam->Rect.Top, tree.StemEnd(high, true));
    EXPECT_EQ(beam->Rect.Bottom, tree.StemEnd(second, true));
}

TEST(Beams, AChordAtTheBarLineLeavesNoStemForTheNextMeasure) {
    // The last chord of a measure and the first of the next at the same tick
    // and voice: each measure's chord has its own stem and beam.
    StemTree tree({512, 512});
    for (int column = 0; column < 2; ++column) {
        TQVNote* a = tree.On(8, 448, 64, ChordBit, 0, column);
        TQVNote* b = tree.On(5, 448, 64, ChordBit, 0, column);
        TQVNote* before = tree.On(6, 384, 64, 0, 0, column);
        tree.Beam(column, {before, a, b});
    }
    tree.LayoutColumn(0);
    tree.LayoutColumn(1);
    for (int column = 0; column < 2; ++column) {
        const auto stems = tree.ItemsOfKind(CalcKind::Stem, column);
        EXPECT_EQ(stems.size(), 2u) << column;
        const auto beams = tree.ItemsOfKind(CalcKind::Beam, column);
        ASSERT_EQ(beams.size(), 1u) << column;
        EXPECT_EQ(beams[0]->Members.size(), 2u) << column;
        for (const TQVCalcItem* stem : beams[0]->Members)
            EXPECT_EQ(stem->Owner, tree.Record(column));
    }
}

TEST(Beams, AGroupWhoseNotesWereDeletedLaysOutCleanly) {
    StemTree tree;
    std::vector<TQVNote*> notes;
    for (int i = 0; i < 4; ++i)
        notes.push_back(tree.On(6, static_cast<uint16_t>(64 * i), 64));
    tree.Beam(0, notes);
    TQVNote* stray = tree.On(6, 256, 64);
    stray->FBeamGroup = 9; // a group the measure no longer has
    delete notes[3];
    delete notes[0];
    // The group's indexes now point past its notes.
    tree.LayoutColumn(0);
    auto snapshot = [&] {
        std::vector<TQVCalcRect> rects;
        for (int i = 0; i < tree.Record(0)->ItemCount; ++i)
            rects.push_back(tree.Record(0)->Items[i]->Rect);
        return rects;
    };
    const auto first = snapshot();
    const auto beams = tree.ItemsOfKind(CalcKind::Beam);
    ASSERT_EQ(beams.size(), 1u);
    EXPECT_EQ(beams[0]->Members.size(), 2u);
    EXPECT_EQ(tree.ItemsOf(stray, 0, CalcKind::Stem).size(), 1u);
    tree.LayoutColumn(0);
    EXPECT_EQ(snapshot(), first);
}

TEST(Beams, ASynchronizedPartHasABeamPerStaff) {
    StemTree tree;
    tree.AddStaff(0);
    tree.parts[0]->Data().SetU8(PartRec::StaffFlags, 0x10);
    tree.Reprepare();
    tree.CarryClef(0, 0, 0, 1);
    tree.CarryClef(0, 0, 1, 1);
    std::vector<TQVNote*> notes = {tree.On(6, 0, 64), tree.On(7, 64, 64)};
    tree.Beam(0, notes);
    tree.LayoutColumn(0);
    const auto beams = tree.ItemsOfKind(CalcKind::Beam);
    ASSERT_EQ(beams.size(), 2u);
    TQVCalcItem* first = tree.Measure(0, 0)->BeamGroups()[1].BeamItem;
    EXPECT_EQ(first, beams[0]);
    EXPECT_EQ(first->Prev, beams[1]);
    EXPECT_EQ(beams[1]->StaffObject, tree.parts[0]->GetStaff(1));
    EXPECT_EQ(beams[1]->Members.size(), 2u);
}

} // namespace
