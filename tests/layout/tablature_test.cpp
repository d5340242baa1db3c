// Tablature notes: the string and fret a note is given, the fret number on
// its string's line with its weights, the transposition of a transposing
// part counted once, and the stem from the string's line.
#include "layout/measurecanvas.h"
#include "passtree.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qv;
using qvtest::PassTree;

// A part whose only staff is a six-string tablature staff with 24 frets.
struct TabTree : PassTree {
    TabTree() {
        TQVStaff* staff = parts[0]->GetStaff(0);
        staff->Data().SetU8(StaffRec::Kind, 1);
        staff->Data().SetU8(StaffRec::LineCount, 6);
        staff->Data().SetU8(StaffRec::FretCount, 24);
        const uint8_t tuning[6] = {40, 45, 50, 55, 59, 64};
        for (int i = 0; i < 6; ++i)
            staff->SetStringTuning(i, tuning[i]);
    }
    TQVStaff* Staff() { return parts[0]->GetStaff(0); }
    // A note of a MIDI key (a natural one).
    TQVNote* KeyNote(int key, uint16_t tick = 0, uint16_t value = 128) {
        static constexpr int Steps[12] = {0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6};
        const uint8_t pitch = static_cast<uint8_t>((key / 12) << 4 | Steps[key % 12]);
        return PitchNote(Measure(0, 0), pitch, tick, value);
    }
    int FretWidth(const std::string& text) {
        TQVMeasureCanvas& canvas = *ctx.Canvas;
        canvas.SetFontName(score.TextFonts()[11].Name);
        canvas.SetFontSize(score.TextFonts()[11].Size * 8.0);
        canvas.SetFontStyle(0);
        return canvas.TextWidth(text);
    }
};

TEST(Tablature, TheLowestFretOnTheLowerString) {
    struct Case {
        int key;
        int string;
        int fret; // stored: fret + 1
        const char* text;
    };
    const Case cases[] = {
        {64, 5, 1, "0"}, {40, 0, 1, "0"}, {52, 2, 3, "2"}, {43, 0, 4, "3"}, {84, 5, 21, "20"},
    };
    for (const Case& c : cases) {
        TabTree tree;
        TQVNote* note = tree.KeyNote(c.key);
        tree.LayoutColumn(0);
        EXPECT_EQ(note->PlayKey, c.key);
        EXPECT_EQ(note->Data().U8(NoteRec::TabString), c.string) << c.key;
        EXPECT_EQ(note->Data().U8(NoteRec::TabFret), c.fret) << c.key;
        const TQVCalcItem* head = tree.ItemsOf(note)[0];
        EXPECT_EQ(head->Text, c.text) << c.key;
        // On its string's line, string 0 the lowest.
        const int t = tree.ctx.PartMeasure.TabLineSpace;
        const int w = tree.FretWidth(c.text);
        const int y = (6 - c.string - 1) * t;
        EXPECT_EQ(head->Rect, (TQVCalcRect{-w / 2 + 4, -t / 2 + y, -w / 2 + 4 + w, t / 2 + y})) << c.key;
        EXPECT_EQ(head->LeftWeight, (w / 8) / 2);
        EXPECT_EQ(head->RightWeight, std::max(w / 8 - (w / 8) / 2, 5));
    }
}

TEST(Tablature, FretsFromTheFretCountLessTwoUpAreNeverChosen) {
    // One string tuned to 38 with 24 frets: the range admits frets up to 24,
    // the search takes frets up to 21 only.
    struct Case {
        int fret;
        bool chosen;
    };
    const Case cases[] = {{0, true}, {19, true}, {21, true}, {22, false}, {24, false}};
    for (const Case& c : cases) {
        TabTree tree;
        tree.Staff()->Data().SetU8(StaffRec::LineCount, 1);
        tree.Staff()->SetStringTuning(0, 38);
        TQVNote* note = tree.KeyNote(38 + c.fret);
        tree.LayoutColumn(0);
        ASSERT_EQ(note->PlayKey, 38 + c.fret);
        EXPECT_EQ(note->Data().U8(NoteRec::TabFret), c.chosen ? c.fret + 1 : 0) << c.fret;
        EXPECT_EQ(tree.ItemsOf(note)[0]->Text, c.chosen ? std::to_string(c.fret) : "N") << c.fret;
    }
}

TEST(Tablature, AFretSetStaysAndADamagedStringIsNotIndexed) {
    TabTree tree;
    TQVNote* kept = tree.KeyNote(52);
    kept->Data().SetU8(NoteRec::TabString, 0);
    kept->Data().SetU8(NoteRec::TabFret, 13);
    tree.LayoutColumn(0);
    EXPECT_EQ(kept->Data().U8(NoteRec::TabString), 0);
    EXPECT_EQ(kept->Data().U8(NoteRec::TabFret), 13);
    EXPECT_EQ(tree.ItemsOf(kept)[0]->Text, "12");

    // The room on the strings' entries of the accidental table (66 on), and
    // none for a string the staff does not have.
    for (const uint8_t string : {uint8_t(2), uint8_t(9)}) {
        TabTree one;
        TQVNote* note = one.KeyNote(52);
        note->Data().SetU8(NoteRec::TabString, string);
        note->Data().SetU8(NoteRec::TabFret, 3);
        one.UseColumn(0);
        one.UseStaff(0, 0);
        TQVPartMeasureState& state = one.ctx.PartMeasure;
        state.AccidentalTable.Clear();
        state.TabLineSpace = 64;
        state.StaffSpace = 48;
        LayoutNote(one.ctx, note);
        const int left = one.ItemsOf(note)[0]->LeftWeight;
        const int k = 6 - string + 66;
        for (int pos = 0; pos < TQVAccidentalTable::Size; ++pos) {
            const bool touched = string < 6 && (pos == k || pos == k + 1);
            EXPECT_EQ(state.AccidentalTable.At(pos)->HeadExtent, touched ? left + 2 : 0)
                << int(string) << " " << pos;
        }
    }
}

TEST(Tablature, DurationsShownAndShiftedNumbers) {
    TabTree tree;
    tree.Staff()->Data().SetU8(StaffRec::ShowDuration, 1);
    TQVNote* quarter = tree.KeyNote(64, 0, 128);
    TQVNote* half = tree.KeyNote(64, 128, 256);
    TQVNote* shifted = tree.KeyNote(64, 384, 128);
    shifted->SetViewFlags(TQVViewStyle::vsComposition, 0x08);
    tree.LayoutColumn(0);
    const TQVCalcItem* q = tree.ItemsOf(quarter)[0];
    const TQVCalcItem* h = tree.ItemsOf(half)[0];
    EXPECT_EQ(h->LeftWeight, q->LeftWeight + 3);
    EXPECT_EQ(h->RightWeight, q->RightWeight + 3);
    const int offset = tree.score.Settings().U16(ScoreRec::NoteOffset);
    EXPECT_EQ(tree.ItemsOf(shifted)[0]->Rect.Left, q->Rect.Left - offset); // stem up: to the left
}

TEST(Tablature, ATransposingPartCountsItsTranspositionOnce) {
    struct Case {
        bool transposed;
        int key;
        int string;
        int fret;
    };
    // Transposition -2: a C with a flat sounds 57; shown transposed, a
    // written B with a flat sounds 58. Open strings sound 2 lower too.
    const Case cases[] = {{false, 57, 4, 1}, {true, 58, 4, 2}};
    for (const Case& c : cases) {
        TabTree tree;
        tree.parts[0]->SetTransposition({{0, -2}}, nullptr);
        tree.score.SetTransposedDisplay(c.transposed);
        TQVNote* note = tree.KeyNote(60);
        note->Data().SetU8(NoteRec::WrittenPitch, 0x46);
        auto* flat = static_cast<TQVMark*>(CreateItem(itAccidental, note));
        flat->SetValue(0);
        flat->Data().SetU8(MarkRec::ViewFlags, c.transposed ? 0x10 : 0);
        tree.LayoutColumn(0);
        EXPECT_EQ(note->PlayKey, c.key) << c.transposed;
        EXPECT_EQ(note->Data().U8(NoteRec::TabString), c.string) << c.transposed;
        EXPECT_EQ(note->Data().U8(NoteRec::TabFret), c.fret) << c.transposed;
        EXPECT_EQ(note->GetAccidental(c.transposed), 0xC1);
        EXPECT_EQ(note->GetAccidental(!c.transposed), 0);
    }
}

TEST(Tablature, StemsBeamsAndDotsFromTheStringLine) {
    TabTree tree;
    tree.score.Settings().SetI16(ScoreRec::StemLengthOffset, 4);
    TQVNote* up = tree.KeyNote(64, 0, 64);
    TQVNote* next = tree.KeyNote(59, 64, 64);
    TQVNote* down = tree.KeyNote(52, 128, 128);
    down->Data().SetU8(NoteRec::StemFlags, 0x10); // tablature stem down
    auto* dots = static_cast<TQVMark*>(CreateItem(itDots, down));
    (void)dots;
    TQVMeasure* m = tree.Measure(0, 0);
    m->BeamGroups().resize(2);
    m->BeamGroups()[1] = {0, 1, nullptr};
    m->BeamedNotes() = {up, next};
    up->FBeamGroup = next->FBeamGroup = 1;
    tree.LayoutColumn(0);
    // The strings found, the group's tablature stems were laid out for them.
    EXPECT_NE(up->Data().U8(NoteRec::TabStemLength), 0);
    EXPECT_NE(next->Data().U8(NoteRec::TabStemLength), 0);
    EXPECT_EQ(down->Data().U8(NoteRec::TabStemLength), 0);
    tree.LayoutColumn(0);

    const int t = tree.ctx.PartMeasure.TabLineSpace;
    const int E = up->GetStemLength(TQVViewStyle::vsTab) * t / 6 + 4;
    const int nextE = next->GetStemLength(TQVViewStyle::vsTab) * t / 6 + 4;
    const int downE = down->GetStemLength(TQVViewStyle::vsTab) * t / 6 + 4;
    const TQVCalcItem* upStem = tree.ItemsOf(up, 0, CalcKind::Stem)[0];
    const int yUp = 0; // string 5: the top line
    EXPECT_EQ(upStem->Rect.Top, yUp - E);
    EXPECT_EQ(upStem->Rect.Bottom, yUp - t / 2);
    EXPECT_EQ(upStem->Rect.Left, 0);
    const TQVCalcItem* beam = m->BeamGroups()[1].BeamItem;
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->Members.size(), 2u);
    EXPECT_EQ(beam->Rect.Top, yUp - E);
    const int yNext = t; // string 4
    EXPECT_EQ(beam->Rect.Bottom, yNext - nextE);

    const TQVCalcItem* downStem = tree.ItemsOf(down, 0, CalcKind::Stem)[0];
    const int yDown = 3 * t; // string 2
    EXPECT_EQ(downStem->Rect.Top, yDown + t / 2);
    EXPECT_EQ(downStem->Rect.Bottom, yDown + downE);

    // The dot beside the number, half a staff space up.
    const TQVCalcItem* head = tree.ItemsOf(down)[0];
    const TQVCalcItem* dot = tree.ItemsOf(dots)[0];
    const int s = tree.ctx.PartMeasure.StaffSpace;
    EXPECT_EQ(dot->Rect.Left, head->Rect.Right + 24 + 8);
    EXPECT_EQ(dot->Rect.Top, head->Rect.Top + 8 - s / 2);
    EXPECT_EQ(dot->Rect.Bottom, head->Rect.Bottom - 8 - s / 2);
}

} // namespace
