// A note's accidentals, dots and attached symbols: the alterations a measure
// keeps for its pitches, the displayed accidental bytes, dots moved off the
// staff lines and aligned in a chord, and the room symbols take.
#include "layout/measurecanvas.h"
#include "passtree.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;
using qvtest::PassTree;

// Hangs a new mark on a note, before the column is laid out, so that LayoutColumn turns it into
// alterations, displayed bytes or layout items that a test then reads back. The cast is unchecked,
// so the type must be one CreateItem builds as a TQVMark. The default value 0 does not mean
// "none": for itAccidental it is a flat.
TQVMark* Attach(PassTree& tree, TQVNote* note, uint8_t type, uint8_t value = 0) {
    auto* mark = static_cast<TQVMark*>(CreateItem(type, note));
    mark->SetValue(value);
    (void)tree;
    return mark;
}

// A key signature of the part at the start of the first column.
void PartKey(PassTree& tree, uint8_t key) {
    tree.Mark(itKeySignature, tree.Measure(0, 0), 0, key);
}

// Each case puts its notes 128 ticks apart in one measure, so a sign on one note is seen by the
// later ones. A sign replaces the alteration in force, whether it came from the key or from an
// earlier sign, while several signs on one note add up.
TEST(Accidentals, TheMeasureKeepsWhatASignSets) {
    struct Step {
        uint8_t pitch;
        std::vector<uint8_t> signs;
        // Twelve per octave from the high digit of the pitch byte, plus the semitones of the step
        // in the low digit, plus the alteration. 0x53 is 5 * 12 + 5 = 65, and 66 with the sharp of
        // G major.
        int key;            // sounding
        // 0 when the note has no sign of its own, even if the key or an earlier note alters it. In
        // these cases 0x80 is a natural, the low digit counts sharps or flats, and 0xC0 goes with
        // flats.
        uint8_t accidental; // the note's displayed byte
    };
    struct Case {
        const char* name;
        uint8_t key;
        std::vector<Step> notes;
    };
    // In the F major case the B is 71 - 1 = 70: its flat restates the key's and must not give 69.
    // Two flats on one C do add up, 60 - 2 = 58.
    const Case cases[] = {
        {"F in G major, then a natural", 1, {{0x53, {}, 66, 0}, {0x53, {4}, 65, 0x80}, {0x53, {}, 65, 0}}},
        {"B flat in F major is one flat", 11, {{0x56, {0}, 70, 0xC1}, {0x56, {}, 70, 0}}},
        {"two flats on a C", 0, {{0x50, {0, 0}, 58, 0xC2}, {0x50, {}, 58, 0}}},
        {"a double sharp, then a sharp",
         0,
         {{0x50, {3}, 62, 0x02}, {0x50, {2}, 61, 0x01}, {0x50, {}, 61, 0}}},
        {"a sharp, then a double sharp", 0, {{0x50, {2}, 61, 0x01}, {0x50, {3}, 62, 0x02}}},
        {"natural-flat and natural-sharp", 0, {{0x50, {5}, 59, 0xC1}, {0x52, {6}, 65, 0x81}}},
        {"other octaves keep their own", 0, {{0x50, {2}, 61, 0x01}, {0x40, {}, 48, 0}}},
        {"a sign of no known kind changes nothing", 1, {{0x53, {200}, 66, 0}}},
    };
    for (const Case& c : cases) {
        PassTree tree;
        if (c.key) PartKey(tree, c.key);
        std::vector<TQVNote*> notes;
        uint16_t tick = 0;
        for (const Step& s : c.notes) {
            TQVNote* note = tree.PitchNote(tree.Measure(0, 0), s.pitch, tick);
            for (uint8_t kind : s.signs)
                Attach(tree, note, itAccidental, kind);
            notes.push_back(note);
            tick += 128;
        }
        tree.LayoutColumn(0);
        for (size_t i = 0; i < notes.size(); ++i) {
            EXPECT_EQ(notes[i]->PlayKey, c.notes[i].key) << c.name << " " << i;
            EXPECT_EQ(notes[i]->GetAccidental(false), c.notes[i].accidental) << c.name << " " << i;
        }
        // Built anew at every layout.
        tree.LayoutColumn(0);
        // An alteration left over from the first layout would show here: in the first case the
        // opening F would sound 65, from the natural after it, instead of 66.
        for (size_t i = 0; i < notes.size(); ++i) {
            EXPECT_EQ(notes[i]->PlayKey, c.notes[i].key) << c.name << " again " << i;
            EXPECT_EQ(notes[i]->GetAccidental(false), c.notes[i].accidental) << c.name << " again " << i;
        }
    }
}

TEST(Accidentals, SignsOfTheSideShownGetLayoutItems) {
    PassTree tree;
    TQVNote* note = tree.PitchNote(tree.Measure(0, 0), 0x50);
    TQVMark* sounding = Attach(tree, note, itAccidental, 2);
    TQVMark* written = Attach(tree, note, itAccidental, 0);
    // Bit 0x10 puts the flat on the written side, so one note carries a sharp for the sounding
    // pitch and a flat for the written one, and neither may cancel the other.
    written->Data().SetU8(MarkRec::ViewFlags, 0x10);
    TQVMark* unknown = Attach(tree, note, itAccidental, 90);
    TQVNote* later = tree.PitchNote(tree.Measure(0, 0), 0x50, 128);
    tree.LayoutColumn(0);

    const auto shown = tree.ItemsOf(sounding);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->Anchor, AnchorX::AtTick | AnchorY::SystemTop);
    EXPECT_EQ(shown[0]->Number, 2);
    EXPECT_GT(shown[0]->LeftWeight, 0); // placed by the note column
    EXPECT_TRUE(tree.ItemsOf(written).empty());
    EXPECT_TRUE(tree.ItemsOf(unknown).empty());
    // The written sign is not shown, but the written pitch is altered.
    EXPECT_EQ(note->GetAccidental(true), 0xC1);
    // The sounding side alone counts: C is 60, and the sharp makes it 61 despite the written flat.
    EXPECT_EQ(note->PlayKey, 61);
    // The written side has its own table, where the flat stands as -1.
    EXPECT_EQ(tree.ctx.PartMeasure.WrittenAlterations.ForPitch(0x50), -1);
    EXPECT_EQ(later->PlayKey, 61);
}

TEST(Dots, OnAStaffLineTheyMoveIntoASpace) {
    struct Case {
        int line;
        uint8_t voice;
        int move; // half spaces
    };
    const Case cases[] = {{8, 0, -1}, {8, 1, 1}, {7, 0, 0}, {7, 1, 0}, {0, 0, -1}, {10, 0, 0}};
    for (const Case& c : cases) {
        PassTree tree;
        tree.AddVoice(0, 0);
        tree.Reprepare();
        tree.CarryClef(0, 0, 0, 1);
        const int position = 45 - c.line;
        TQVNote* note = tree.PitchNote(
            tree.Measure(0, 0), static_cast<uint8_t>((position / 7) << 4 | position % 7), 0, 128, c.voice);
        note->SetViewFlags(TQVViewStyle::vsComposition, 0x04); // stem down: no flag shift
        TQVMark* dots = Attach(tree, note, itDots);
        dots->SetValueWord(1); // two dots
        tree.LayoutColumn(0);
        // Confirms that the pitch landed on the intended line; otherwise the expected moves below
        // would mean nothing.
        ASSERT_EQ(note->FLine, c.line);
        const auto items = tree.ItemsOf(dots);
        ASSERT_EQ(items.size(), 1u);
        const TQVCalcRect head = tree.ItemsOf(note)[0]->Rect;
        const int s = tree.ctx.PartMeasure.StaffSpace;
        const TQVCalcRect& r = items[0]->Rect;
        // The dots' box is the head's box cut by 8 at top and bottom, then moved as a whole by
        // half a staff space or not at all.
        EXPECT_EQ(r.Top, head.Top + 8 + c.move * s / 2) << c.line << " " << int(c.voice);
        EXPECT_EQ(r.Bottom, head.Bottom - 8 + c.move * s / 2);
        EXPECT_EQ(r.Left, head.Right + 24 + 8);
        EXPECT_EQ(r.Right - r.Left, 80);
    }
}

// Both pitches lie on staff lines at one tick and so form a chord. Only the upper dots have an
// offset of their own, yet the lower ones must follow it to keep the column of dots straight.
TEST(Dots, TheDotsOfAChordShareOneLeftEdgeAndWidenTheNote) {
    PassTree tree;
    tree.CarryClef(0, 0, 0, 1);
    TQVNote* low = tree.PitchNote(tree.Measure(0, 0), 0x52);
    TQVNote* high = tree.PitchNote(tree.Measure(0, 0), 0x54);
    low->SetViewFlags(TQVViewStyle::vsComposition, 0x05);
    high->SetViewFlags(TQVViewStyle::vsComposition, 0x05);
    TQVMark* lowDots = Attach(tree, low, itDots);
    TQVMark* highDots = Attach(tree, high, itDots);
    highDots->Data().SetI16(MarkRec::OffsetX, 16);
    // The measure for the weights below: the same pitch as the low note, but alone, undotted and
    // without bit 0x01 in its view flags.
    TQVNote* plain = tree.PitchNote(tree.Measure(0, 0), 0x52, 128);
    plain->SetViewFlags(TQVViewStyle::vsComposition, 0x04);
    tree.LayoutColumn(0);
    const TQVCalcItem* a = tree.ItemsOf(lowDots)[0];
    const TQVCalcItem* b = tree.ItemsOf(highDots)[0];
    EXPECT_EQ(a->Rect.Left, b->Rect.Left);
    // 32 is the usual distance from the head, the 24 + 8 of the test above, and 16 is the offset
    // set on the upper dots.
    EXPECT_EQ(a->Rect.Left, tree.ItemsOf(high)[0]->Rect.Right + 32 + 16);
    // Room for one dot (6) and for the dot shift (3) on the right.
    EXPECT_EQ(tree.ItemsOf(low)[0]->RightWeight, tree.ItemsOf(plain)[0]->RightWeight + 3 + 6);
    EXPECT_EQ(tree.ItemsOf(low)[0]->LeftWeight, tree.ItemsOf(plain)[0]->LeftWeight + 3);
}

TEST(NoteSymbols, GlyphsBesideTheHeadAndTheSecondPitch) {
    PassTree tree;
    tree.CarryClef(0, 0, 0, 1);
    // Every note gets the same pitch and view flags as the plain one, at a tick of its own, so a
    // difference in weight can come only from the mark.
    auto noteWith = [&](uint16_t tick, uint8_t type, uint8_t value, uint8_t flags) {
        TQVNote* note = tree.PitchNote(tree.Measure(0, 0), 0x50, tick);
        note->SetViewFlags(TQVViewStyle::vsComposition, 0x04);
        TQVMark* mark = Attach(tree, note, type, value);
        mark->Data().SetU8(MarkRec::ViewFlags, flags);
        return std::pair{note, mark};
    };
    TQVNote* plain = tree.PitchNote(tree.Measure(0, 0), 0x50, 448);
    plain->SetViewFlags(TQVViewStyle::vsComposition, 0x04);
    auto [fallNote, fall] = noteWith(0, itFall, 0, 0);
    auto [liftNote, lift] = noteWith(64, itLift, 0, 0);
    auto [glissNote, gliss] = noteWith(128, itGlissando, 1, 1); // down, on the left
    auto [harmonicNote, harmonic] = noteWith(192, itHarmonicHead, 0, 0);
    // A pitch byte like a note's: octave 6 in the high digit, step 5 in the low one.
    harmonic->Data().SetU8(MarkRec::ThirdValue, 0x65); // A of octave 6
    tree.LayoutColumn(0);

    auto head = [&](TQVNote* n) { return tree.ItemsOf(n)[0]; };
    // Font name, size and style are all set on each call because the layout shares this canvas and
    // may leave another font selected. The widths are compared with boxes already laid out, so
    // changing the font here does not affect them.
    auto glyph = [&](uint8_t code) {
        TQVMeasureCanvas& canvas = *tree.ctx.Canvas;
        canvas.SetFontName(tree.score.MusicFontName());
        canvas.SetFontSize(144);
        canvas.SetFontStyle(0);
        return canvas.GlyphWidth(code);
    };
    const TQVCalcItem* f = tree.ItemsOf(fall)[0];
    EXPECT_EQ(f->Rect.Left, head(fallNote)->Rect.Right + 8);
    EXPECT_EQ(f->Rect.Right - f->Rect.Left, glyph(']'));
    EXPECT_EQ(f->Rect.Top, head(fallNote)->Rect.Top + 16);
    // A symbol on the right widens only the room after the note; the lift below does the same on
    // the left.
    EXPECT_EQ(head(fallNote)->RightWeight, head(plain)->RightWeight + 6);

    const TQVCalcItem* l = tree.ItemsOf(lift)[0];
    EXPECT_EQ(l->Rect.Right, head(liftNote)->Rect.Left - 8);
    EXPECT_EQ(l->Rect.Top, head(liftNote)->Rect.Bottom - 16);
    EXPECT_EQ(head(liftNote)->LeftWeight, head(plain)->LeftWeight + 6);

    const TQVCalcItem* g = tree.ItemsOf(gliss)[0];
    EXPECT_EQ(g->Rect.Right - g->Rect.Left, glyph('['));
    EXPECT_EQ(g->Rect.Right, head(glissNote)->Rect.Left - 8);
    EXPECT_EQ(g->Rect.Bottom, head(glissNote)->Rect.Bottom - 16);

    // The second pitch sounds, drawn as a small head on its own line.
    EXPECT_EQ(harmonicNote->PlayKey, 9 + 72);
    const TQVCalcItem* h = tree.ItemsOf(harmonic)[0];
    const int s = tree.ctx.PartMeasure.StaffSpace;
    const int line = 45 - 6 * 7 - 5;
    EXPECT_EQ(h->Rect.Top, line * s / 2 - s / 2);
    EXPECT_EQ(h->Rect.Right - h->Rect.Left, glyph('g'));
}

} // namespace
