// The note column: stacking of accidentals, the signs placed left of them,
// and the limit of 64 items.
#include "layout/columnhelpers.h"
#include "layout/measurecanvas.h"
#include "passtree.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;
using qvtest::PassTree;

// A staff of the part measure layout, as pass B starts it.
void NoteColumnStartStaff(PassTree& tree) {
    TQVPartMeasureState& s = tree.ctx.PartMeasure;
    s.Measure = tree.Measure(0, 0);
    tree.Measure(0, 0)->FStaffCounters.assign(1, 0);
    s.StaffIndex = 0;
    s.ReferenceStaff = 0;
    s.StaffSpace = 64;
    s.NoteColumn = {};
    s.AccidentalTable.Clear();
    tree.ctx.Part = tree.parts[0];
    tree.ctx.Staff = tree.parts[0]->GetStaff(0);
}

// A note laid out with an accidental sign of a kind in the note column.
TQVCalcItem* NoteWithSign(PassTree& tree, uint8_t pitch, uint8_t kind, uint16_t tick = 0) {
    TQVNote* note = tree.PitchNote(tree.Measure(0, 0), pitch, tick);
    LayoutNote(tree.ctx, note);
    auto* sign = static_cast<TQVMark*>(CreateItem(itAccidental, note));
    sign->SetValue(kind);
    TQVCalcItem* c = NewCalcItem(tree.ctx, sign, true, true);
    JoinNoteColumn(tree.ctx, c);
    return c;
}

// The room of an accidental glyph (layout units) as the stacking uses it.
int RoomOf(PassTree& tree, uint8_t glyph) {
    TQVMeasureCanvas& canvas = *tree.ctx.Canvas;
    canvas.SetFontName(tree.score.MusicFontName());
    canvas.SetFontSize(144);
    canvas.SetFontStyle(0);
    const int gap = tree.score.Settings().U16(ScoreRec::AfterSymbols);
    return static_cast<int>(Round((canvas.GlyphWidth(glyph) + gap) / 8.0));
}

TEST(AccidentalStacking, ChordsStackTheirSignsLeftOfTheHeads) {
    PassTree tree;
    NoteColumnStartStaff(tree);
    const int sharp = RoomOf(tree, 'B');
    const int flat = RoomOf(tree, 64);
    const int head = 5; // a quarter's left weight + 1

    struct Case {
        const char* name;
        std::vector<std::pair<uint8_t, uint8_t>> notes; // pitch, accidental kind
        std::vector<int> x;                             // each sign's left weight, in note order
    };
    const Case cases[] = {
        // A second: the upper sharp next to the heads, the lower one outside it.
        {"second", {{0x50, 2}, {0x51, 2}}, {head + 2 * sharp, head + sharp}},
        // A sixth: the flats do not meet, both next to the heads.
        {"sixth", {{0x50, 0}, {0x55, 0}}, {head + flat, head + flat}},
        // A third: a sharp reaches two positions up, the flat above it clears.
        {"third", {{0x50, 2}, {0x52, 0}}, {head + flat + sharp, head + flat}},
        // Octave 0, step C: the positions below the table are skipped.
        {"lowest", {{0x00, 2}}, {head + sharp}},
        {"lowest double sharp", {{0x00, 3}}, {head + RoomOf(tree, 'C')}},
        {"one octave up", {{0x10, 2}}, {head + sharp}},
        // The highest pitch byte reaches inside the table.
        {"highest", {{0xF6, 0}}, {head + flat}},
    };
    for (const Case& c : cases) {
        NoteColumnStartStaff(tree);
        std::vector<TQVCalcItem*> signs;
        for (auto [pitch, kind] : c.notes) signs.push_back(NoteWithSign(tree, pitch, kind));
        CloseNoteColumn(tree.ctx);
        for (size_t i = 0; i < signs.size(); ++i) EXPECT_EQ(signs[i]->LeftWeight, c.x[i]) << c.name << " " << i;
        EXPECT_EQ(tree.ctx.PartMeasure.NoteColumn.Count, 0) << c.name;
    }
}

TEST(AccidentalStacking, AHiddenSignTakesNoRoom) {
    PassTree tree;
    const int sharp = RoomOf(tree, 'B');
    for (bool hideHidden : {false, true}) {
        NoteColumnStartStaff(tree);
        if (hideHidden) tree.score.SetStyleFlags(tree.score.StyleFlags() | 0x20);
        else tree.score.SetStyleFlags(tree.score.StyleFlags() & ~0x20);
        TQVCalcItem* upper = NoteWithSign(tree, 0x51, 2);
        static_cast<TQVMark*>(upper->Item)->Data().SetU8(MarkRec::ViewFlags, 0x80);
        TQVCalcItem* lower = NoteWithSign(tree, 0x50, 2);
        CloseNoteColumn(tree.ctx);
        EXPECT_EQ(upper->LeftWeight, 5 + sharp) << hideHidden;
        EXPECT_EQ(lower->LeftWeight, hideHidden ? 5 + sharp : 5 + 2 * sharp) << hideHidden;
    }
}

TEST(NoteColumn, ASixtyFifthItemClosesTheColumn) {
    PassTree tree;
    NoteColumnStartStaff(tree);
    TQVNote* note = tree.PitchNote(tree.Measure(0, 0), 0x50, 128);
    UseNoteColumnAt(tree.ctx, 128);
    std::vector<TQVCalcItem*> signs;
    for (int i = 0; i < 65; ++i) {
        auto* sign = static_cast<TQVMark*>(CreateItem(itAccidental, note));
        sign->SetValue(2);
        signs.push_back(NewCalcItem(tree.ctx, sign, true, true));
        JoinNoteColumn(tree.ctx, signs.back());
        EXPECT_LE(tree.ctx.PartMeasure.NoteColumn.Count, TQVNoteColumn::Capacity);
    }
    // The first 64 were arranged; the 65th opens a column of the same tick.
    const TQVNoteColumn& column = tree.ctx.PartMeasure.NoteColumn;
    EXPECT_EQ(column.Count, 1);
    EXPECT_EQ(column.Tick, 128);
    EXPECT_EQ(column.Items[0], signs[64]);
    for (int i = 0; i < 64; ++i) EXPECT_GT(signs[i]->LeftWeight, 0) << i;
    EXPECT_EQ(signs[64]->LeftWeight, 0);
}

TEST(NoteColumn, ClefKeyAndArpeggioGoLeftOfTheAccidentals) {
    PassTree tree;
    NoteColumnStartStaff(tree);
    const int sharp = RoomOf(tree, 'B');
    TQVCalcItem* sign = NoteWithSign(tree, 0x50, 2);
    const int room = 5 + sharp; // the accidentals' extent

    TQVMark* clef = tree.Mark(itClef, tree.Measure(0, 0), 0, 1);
    TQVCalcItem* clefItem = NewCalcItem(tree.ctx, clef, true, true);
    JoinNoteColumn(tree.ctx, clefItem);
    TQVMark* key = tree.Mark(itKeySignature, tree.Measure(0, 0), 0, 2);
    TQVCalcItem* keyItem = NewCalcItem(tree.ctx, key, true, true);
    keyItem->Width = 40;
    keyItem->LeftWeight = 7;
    keyItem->Rect = {0, -80, 40, 0};
    keyItem->Rect2 = {};
    JoinNoteColumn(tree.ctx, keyItem);
    TQVMark* arpeggio = tree.Mark(itArpeggio, tree.Measure(0, 0), 0, 0);
    arpeggio->SetValueWord(2);
    TQVCalcItem* arpeggioItem = NewCalcItem(tree.ctx, arpeggio, true, true);
    JoinNoteColumn(tree.ctx, arpeggioItem);
    CloseNoteColumn(tree.ctx);

    EXPECT_EQ(sign->LeftWeight, room);
    // The clef: its gap and width, left of the accidentals.
    TQVMeasureCanvas& canvas = *tree.ctx.Canvas;
    canvas.SetFontName(tree.score.MusicFontName());
    canvas.SetFontSize(144);
    const int clefWidth = canvas.GlyphWidth('"');
    const int clefWeight = 2 + clefWidth / 8 + room;
    EXPECT_EQ(clefItem->LeftWeight, clefWeight);
    EXPECT_EQ(clefItem->Rect.Left, -clefWeight * 8);
    EXPECT_EQ(clef->FirstLayoutItem, clefItem);
    // The key left of the clef; its weight covers its width.
    EXPECT_EQ(keyItem->Rect.Left, -(room + clefWeight) * 8);
    EXPECT_EQ(keyItem->Rect.Right - keyItem->Rect.Left, 40);
    EXPECT_EQ(keyItem->LeftWeight, 40 + room + clefWeight);
    // The arpeggio left of both (the key counted with its weight of before).
    const int placed = clefWeight + 7;
    EXPECT_EQ(arpeggioItem->LeftWeight, 4 + room + placed);
    EXPECT_EQ(arpeggioItem->Rect.Left, -(4 + room + placed) * 8);
    EXPECT_EQ(arpeggioItem->Rect.Bottom - arpeggioItem->Rect.Top, 2 * 64 + 48);
}

TEST(NoteColumn, AlignColumnMarksGivesOneLeftEdge) {
    PassTree tree;
    TQVCalcItem a, b, c;
    a.Rect = {-40, 0, -10, 0};
    b.Rect = {-16, 0, 0, 0};
    c.Rect = {-30, 0, -20, 0};
    tree.ctx.PartMeasure.AlignmentList = {&a, &b, &c};
    AlignColumnMarks(tree.ctx);
    EXPECT_EQ(a.Rect, (TQVCalcRect{-16, 0, 14, 0}));
    EXPECT_EQ(b.Rect, (TQVCalcRect{-16, 0, 0, 0}));
    EXPECT_EQ(c.Rect, (TQVCalcRect{-16, 0, -6, 0}));
    EXPECT_TRUE(tree.ctx.PartMeasure.AlignmentList.empty());
}

} // namespace
