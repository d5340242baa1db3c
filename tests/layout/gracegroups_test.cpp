// Grace-note groups: placed before the note's accidentals or after the note
// column, spaced by their own ticks, with their notes' play keys.
#include "layout/columnhelpers.h"
#include "layout/measurecanvas.h"
#include "passtree.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;
using qvtest::PassTree;

void StartStaff(PassTree& tree) {
    TQVPartMeasureState& s = tree.ctx.PartMeasure;
    s.Measure = tree.Measure(0, 0);
    tree.Measure(0, 0)->FStaffCounters.assign(1, 0);
    s.StaffIndex = 0;
    s.ReferenceStaff = 0;
    s.StaffSpace = 64;
    s.TabLineSpace = 88;
    s.NoteColumn = {};
    s.FirstGraceRoom = -1;
    s.AccidentalTable.Clear();
    tree.ctx.Part = tree.parts[0];
    tree.ctx.Staff = tree.parts[0]->GetStaff(0);
}

// A group of the measure with grace notes (pitch, tick inside the group).
TQVVorschlag* Group(PassTree& tree, std::vector<std::pair<uint8_t, uint16_t>> notes, bool after = false,
                    uint16_t value = 64) {
    auto* group = static_cast<TQVVorschlag*>(CreateItem(itGraceGroup, tree.Measure(0, 0)));
    group->Data().SetU16(GraceRec::Position, 0);
    group->Data().SetU16(GraceRec::Duration, value);
    group->Data().SetU8(GraceRec::Flags, after ? 1 : 0);
    for (auto [pitch, tick] : notes) tree.PitchNote(group, pitch, tick, value);
    return group;
}

// The group's layout item in the note column, as pass B puts it there.
TQVCalcItem* JoinGroup(PassTree& tree, TQVVorschlag* group) {
    TQVCalcItem* c = NewCalcItem(tree.ctx, group, true, true);
    c->Anchor = AnchorX::AtTick | AnchorY::SystemTop;
    c->Rect = {};
    JoinNoteColumn(tree.ctx, c);
    return c;
}

// A main note of the column with an accidental sign.
void NoteWithSharp(PassTree& tree, uint8_t pitch) {
    TQVNote* note = tree.PitchNote(tree.Measure(0, 0), pitch);
    LayoutNote(tree.ctx, note);
    auto* sign = static_cast<TQVMark*>(CreateItem(itAccidental, note));
    sign->SetValue(2);
    JoinNoteColumn(tree.ctx, NewCalcItem(tree.ctx, sign, true, true));
}

TQVNote* GraceNote(TQVVorschlag* group, int index) { return static_cast<TQVNote*>(group->GetNote(index)); }

TEST(GraceGroups, BeforeTheNoteLeftOfItsAccidentals) {
    PassTree tree;
    StartStaff(tree);
    NoteWithSharp(tree, 0x50);
    NoteWithSharp(tree, 0x51);
    TQVVorschlag* group = Group(tree, {{0x53, 0}, {0x54, 64}});
    TQVCalcItem* groupItem = JoinGroup(tree, group);
    int room = 0;
    for (int p = 0; p < TQVAccidentalTable::Size; ++p)
        room = std::max<int>(room, tree.ctx.PartMeasure.AccidentalTable.At(p)->OuterEdge);
    ASSERT_GT(room, 0);
    CloseNoteColumn(tree.ctx);

    const TQVCalcItem* first = GraceNote(group, 0)->LayoutItem;
    const TQVCalcItem* second = GraceNote(group, 1)->LayoutItem;
    ASSERT_TRUE(first && second);
    EXPECT_LT(first->Rect.Right, second->Rect.Left + 1);  // the group's ticks left to right
    EXPECT_LE(second->Rect.Right, -room * 8);             // the group ends left of the accidentals
    EXPECT_GT(groupItem->LeftWeight, room);
    EXPECT_EQ(groupItem->RightWeight, 0);
    EXPECT_EQ(first->Tick, 0); // grace items stand at the group's tick
    EXPECT_EQ(first->Rect.Right - first->Rect.Left, second->Rect.Right - second->Rect.Left);
}

TEST(GraceGroups, AfterTheNoteRightOfTheColumn) {
    PassTree tree;
    StartStaff(tree);
    NoteWithSharp(tree, 0x50);
    TQVVorschlag* group = Group(tree, {{0x53, 0}, {0x54, 64}}, true);
    group->Data().SetU8(GraceRec::Spacing, 2); // a gap of 16
    TQVCalcItem* groupItem = JoinGroup(tree, group);
    tree.ctx.PartMeasure.NoteColumn.RightExtent = 3;
    CloseNoteColumn(tree.ctx);

    const TQVCalcItem* first = GraceNote(group, 0)->LayoutItem;
    ASSERT_TRUE(first);
    EXPECT_GE(first->Rect.Left, 3 * 8 + 16);
    EXPECT_GT(groupItem->RightWeight, 0);
    EXPECT_EQ(groupItem->LeftWeight, 0);
}

TEST(GraceGroups, TheSecondGroupOfAColumnKeepsTheFirstsRoom) {
    PassTree tree;
    StartStaff(tree);
    NoteWithSharp(tree, 0x50);
    TQVVorschlag* a = Group(tree, {{0x53, 0}});
    TQVVorschlag* b = Group(tree, {{0x53, 0}});
    TQVCalcItem* aItem = JoinGroup(tree, a);
    TQVCalcItem* bItem = JoinGroup(tree, b);
    CloseNoteColumn(tree.ctx);
    // Both groups are placed from the room the first one found: the same weight.
    EXPECT_EQ(aItem->LeftWeight, bItem->LeftWeight);
    EXPECT_EQ(GraceNote(a, 0)->LayoutItem->Rect.Left, GraceNote(b, 0)->LayoutItem->Rect.Left);
}

// A grace stem is a note's stem at the size of the grace heads: as long as
// the note's stem length at that size, measured in staff units as the heads
// are, 8 wide at the head's right edge (stem up) or its left; a beam of the
// group runs from its first stem to its last at their ends.
TEST(GraceGroups, StemsAreNoteStemsAtTheGraceHeadsSize) {
    struct Case {
        const char* name;
        bool down;
        bool beamed;
    };
    const Case cases[] = {
        {"stem up", false, false}, {"stem down", true, false}, {"beamed, stems up", false, true}};
    for (const Case& c : cases) {
        PassTree tree;
        StartStaff(tree);
        NoteWithSharp(tree, 0x50);
        TQVVorschlag* group = Group(tree, {{0x53, 0}, {0x54, 64}});
        for (int i = 0; i < 2; ++i) {
            if (c.down) GraceNote(group, i)->SetViewFlags(TQVViewStyle::vsComposition, 0x04);
            if (c.beamed) GraceNote(group, i)->FBeamGroup = 1;
        }
        JoinGroup(tree, group);
        CloseNoteColumn(tree.ctx);

        const int space = tree.ctx.PartMeasure.StaffSpace;
        std::vector<const TQVCalcItem*> stems;
        for (int i = 0; i < 2; ++i) {
            const TQVNote* note = GraceNote(group, i);
            const auto found = tree.ItemsOf(note, 0, CalcKind::Stem);
            ASSERT_EQ(found.size(), 1u) << c.name;
            const TQVCalcItem* stem = found[0];
            const TQVCalcRect head = note->LayoutItem->Rect;
            const int normal = note->GetStemLength(TQVViewStyle::vsComposition) * space / 6;
            EXPECT_TRUE(stem->Flags & CalcFlag::StaffUnits) << c.name;
            EXPECT_NEAR(stem->Rect.Bottom - stem->Rect.Top, normal * 112.0 / 144, 1) << c.name;
            EXPECT_EQ(stem->Rect.Right - stem->Rect.Left, 8) << c.name;
            const int centre = (head.Top + head.Bottom) / 2;
            if (c.down) {
                EXPECT_EQ(stem->Rect.Left, head.Left) << c.name;
                EXPECT_NEAR(stem->Rect.Top, centre, 1) << c.name;
            } else {
                EXPECT_EQ(stem->Rect.Right, head.Right) << c.name;
                EXPECT_NEAR(stem->Rect.Bottom, centre, 1) << c.name;
            }
            stems.push_back(stem);
        }
        const auto beams = tree.ItemsOfKind(CalcKind::Beam);
        if (!c.beamed) {
            EXPECT_TRUE(beams.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(beams.size(), 1u) << c.name;
        const TQVCalcItem* beam = beams[0];
        EXPECT_TRUE(beam->Flags & CalcFlag::StaffUnits) << c.name;
        EXPECT_EQ(beam->Rect.Left, stems[0]->Rect.Left) << c.name;
        EXPECT_EQ(beam->Rect.Right, stems[1]->Rect.Right) << c.name;
        EXPECT_EQ(beam->Rect.Top, stems[0]->Rect.Top) << c.name;
    }
}

TEST(GraceGroups, PlayKeysFollowTheKeyWhenTheScoreSaysSo) {
    struct Case {
        const char* name;
        uint8_t pitch;
        int sign;          // accidental kind, -1 none
        uint8_t key;       // key signature in force
        bool useKey;       // grace notes follow the key signature
        int playKey;
    };
    const Case cases[] = {
        {"flat in C", 0x51, 0, 0, true, 61},        {"sharp in C", 0x51, 2, 0, true, 63},
        {"F in G", 0x53, -1, 1, true, 66},          {"F in G, key not used", 0x53, -1, 1, false, 65},
        {"natural in G", 0x53, 4, 1, true, 65},     {"double flat", 0x56, 1, 0, false, 69},
    };
    for (const Case& c : cases) {
        PassTree tree;
        StartStaff(tree);
        tree.score.SetGraceNotesUseKey(c.useKey);
        std::unique_ptr<TQVCalcItem> keyItem;
        if (c.key) {
            TQVMark* mark = tree.Mark(itKeySignature, tree.Column(0), 0, c.key);
            keyItem = std::make_unique<TQVCalcItem>();
            keyItem->Item = mark;
            tree.Record(0)->KeyItem = keyItem.get();
        }
        ResetStaffAlterations(tree.ctx);
        TQVVorschlag* group = Group(tree, {{c.pitch, 0}});
        if (c.sign >= 0) static_cast<TQVMark*>(CreateItem(itAccidental, GraceNote(group, 0)))->SetValue(static_cast<uint8_t>(c.sign));
        JoinGroup(tree, group);
        CloseNoteColumn(tree.ctx);
        EXPECT_EQ(GraceNote(group, 0)->PlayKey, c.playKey) << c.name;
        ASSERT_TRUE(GraceNote(group, 0)->PositionEntry) << c.name;
        EXPECT_EQ(GraceNote(group, 0)->PositionEntry->Value, 64) << c.name; // the group's value
    }
}

TEST(GraceGroups, TablatureStringsAndAKeyNoStringPlays) {
    PassTree tree;
    TQVStaff* staff = tree.parts[0]->GetStaff(0);
    staff->SetTablature(true);
    staff->SetLineCount(2);
    staff->SetFretCount(12);
    staff->SetStringTuning(0, 64);
    staff->SetStringTuning(1, 59);
    StartStaff(tree);
    TQVVorschlag* group = Group(tree, {{0x54, 0}, {0x20, 64}}); // G (key 67) and a low C (key 24)
    JoinGroup(tree, group);
    CloseNoteColumn(tree.ctx);

    TQVNote* g = GraceNote(group, 0);
    TQVNote* low = GraceNote(group, 1);
    EXPECT_EQ(g->Data().U8(NoteRec::TabString), 0);
    EXPECT_EQ(g->Data().U8(NoteRec::TabFret), 4); // fret 3, stored + 1
    EXPECT_EQ(low->Data().U8(NoteRec::TabFret), 0);
    TQVMeasureCanvas& canvas = *tree.ctx.Canvas;
    const TQVTextFont& font = tree.score.TextFonts()[11];
    canvas.SetFontName(font.Name);
    canvas.SetFontSize(font.Size * 8.0);
    canvas.SetFontStyle(0);
    EXPECT_EQ(g->LayoutItem->Rect.Right - g->LayoutItem->Rect.Left, canvas.TextWidth("3"));
    EXPECT_EQ(low->LayoutItem->Rect.Right - low->LayoutItem->Rect.Left, canvas.TextWidth("N"));
}

} // namespace
