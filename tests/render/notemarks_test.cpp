// Dots, harmonic circles, accidental marks, glissando, fall and lift, and
// stemless heads.
#include <gtest/gtest.h>

#include "tests/render/notationtests.h"

using namespace qv;
using namespace qvtest;

namespace {

// A mark of a note whose item spans (120, 107) to (130, 114).
struct NoteMarkCase : OneStaff {
    // Members are built in this order after OneStaff, so the note already exists when the
    // constructor body passes it as the owner of the mark.
    TQVNote* note = NewNote(128);
    TQVMark* mark = nullptr;
    TQVCalcItem* item = nullptr;
    NoteMarkCase(uint8_t type, uint8_t value = 0, uint8_t flags = 0) {
        mark = Element(*this, type, note);
        mark->SetValue(value);
        mark->Data().SetU8(MarkRec::ViewFlags, flags);
        // Class scope is searched first, so this is OneStaff's At, not the free At(x, y) of the
        // helper header.
        item = &At(mark, 0, 120, 107, 130, 114);
    }
};

TEST(Dots, FiveUnitsApartFromTwoUnitsIn) {
    struct TCase {
        int Zoom;
        uint16_t Count; // less one
        Strings Dots;
    };
    // At 100 % the dots are 3 pixels wide and start 5 apart: 121, 126, 131. At 200 % x doubles,
    // 121 to 242, but the top is 218 rather than 2 x 108 = 216.
    const TCase cases[] = {
        {100, 0, {"FillEllipse(121,108,124,111)"}},
        {100, 1, {"FillEllipse(121,108,124,111)", "FillEllipse(126,108,129,111)"}},
        {100, 2, {"FillEllipse(121,108,124,111)", "FillEllipse(126,108,129,111)", "FillEllipse(131,108,134,111)"}},
        // Above 100 % the dot rises by half a unit instead of one.
        {200, 1, {"FillEllipse(242,218,248,224)", "FillEllipse(252,218,258,224)"}},
    };
    for (const TCase& c : cases) {
        NoteMarkCase s(itDots);
        // Written after the constructor has stored its value of 0. The count is less one, so 2
        // gives three dots.
        s.mark->SetValueWord(c.Count);
        EXPECT_EQ(Drawn(Record(s, c.Zoom), "FillEllipse"), c.Dots) << c.Count << " at " << c.Zoom;
    }
}

TEST(Dots, NothingForANoteOfAHiddenVoice) {
    NoteMarkCase s(itDots);
    // Selected on purpose: a hidden voice takes away the selection corners as well, unlike the
    // hidden item in AnAccidentalInBracketsOrLeftOut.
    Select(s, *s.item);
    s.parts[0]->GetStaff(0)->GetVoice(0)->SetVisible(false);
    const Strings calls = Record(s);
    EXPECT_TRUE(Calls(calls, "FillEllipse").empty());
    EXPECT_TRUE(Calls(calls, "Polyline").empty());
}

TEST(NoteMarks, GlyphsByKind) {
    struct TCase {
        uint8_t Type;
        uint8_t Value;
        uint8_t Flags;
        int Glyph; // -1: none
        double Y;
    };
    // The harmonic circle sits at the rectangle's middle, (107 + 114) / 2 = 110.5; the others one
    // pixel above its bottom, 114 - 1 = 113. For a glissando, value and flag cancel out: 1 with
    // flag 1 draws 90 again, as 0 with 0 does.
    const TCase cases[] = {
        {itHarmonicHead, 0, 0, 103, 110.5},
        // Glissando: bit 0 turns the direction over.
        {itGlissando, 0, 0, 90, 113}, {itGlissando, 1, 0, 91, 113},
        {itGlissando, 1, 1, 90, 113}, {itGlissando, 0, 1, 91, 113},
        {itFall, 0, 0, 92, 113},      {itFall, 1, 0, 93, 113},
        {itLift, 0, 0, 94, 113},
    };
    for (const TCase& c : cases) {
        NoteMarkCase s(c.Type, c.Value, c.Flags);
        EXPECT_EQ(Drawn(Record(s), "DrawGlyph"), Strings{"DrawGlyph(120," + FormatCoord(c.Y) + "," +
                                                         std::to_string(c.Glyph) + ")"})
            << int(c.Type) << " " << int(c.Value) << " " << int(c.Flags);
    }
}

TEST(NoteMarks, AccidentalGlyphsOnTheirLine) {
    struct TCase {
        uint8_t Kind;
        int Glyph; // 0: none
    };
    // Three runs of codes: 0 to 6 draw 64 + code, 101 to 104 draw 129 + code (101 gives 230), and
    // 133 to 138 draw 101 + code (138 gives 239). 7, 100 and 139 lie just outside a run and draw
    // nothing.
    const TCase cases[] = {{0, 64},    {1, 65},    {2, 66},    {3, 67},    {4, 68},    {5, 69},   {6, 70},
                           {101, 230}, {104, 233}, {133, 234}, {138, 239}, {7, 0},     {100, 0}, {139, 0}};
    for (const TCase& c : cases) {
        NoteMarkCase s(itAccidental, c.Kind);
        // Two spaces below the top line: the top's 100 + 2 x 7.
        s.item->Rect2.Top = 2 * Space;
        const Strings glyphs = Drawn(Record(s), "DrawGlyph");
        if (c.Glyph == 0) EXPECT_TRUE(glyphs.empty()) << int(c.Kind);
        else EXPECT_EQ(glyphs, Strings{"DrawGlyph(120,114," + std::to_string(c.Glyph) + ")"}) << int(c.Kind);
    }
    // From the bottom line when the item's flags ask for it.
    NoteMarkCase bottom(itAccidental, 2);
    // One space above the bottom line: 100 + 4 x 7 - 7 = 121.
    bottom.item->Rect2.Top = -Space;
    bottom.item->Flags = 0x20;
    EXPECT_EQ(Drawn(Record(bottom), "DrawGlyph"), Strings{"DrawGlyph(120,121,66)"});
}

TEST(NoteMarks, AnAccidentalInBracketsOrLeftOut) {
    NoteMarkCase square(itAccidental, 2, 0x08);
    square.item->Rect2.Top = 2 * Space;
    const Strings calls = Record(square);
    // The brackets stand 4 pixels left of the rectangle (120 - 4) and 1 inside its right edge (130
    // - 1), a quarter of a space below the glyph's line: 114 + 7 / 4 = 115.75.
    EXPECT_EQ(Drawn(calls, "DrawText"), Strings({"DrawText(116,115.75,\"[\")", "DrawText(129,115.75,\"]\")"}));
    // The item's flag leaves out glyph and brackets, not the selection.
    NoteMarkCase left(itAccidental, 2, 0x08);
    left.item->Flags = CalcFlag::Hidden;
    Select(left, *left.item);
    const Strings none = Record(left);
    EXPECT_TRUE(Calls(none, "DrawGlyph").empty());
    EXPECT_TRUE(Calls(none, "DrawText").empty());
    EXPECT_EQ(Calls(none, "Polyline").size(), 4u);
}

TEST(NoteMarks, StemlessHeads) {
    struct TCase {
        uint8_t Head;
        uint16_t Duration;
        int Glyph;
    };
    // The same glyph codes as for ordinary heads in notes_test.cpp: 53 is '5', 52 is '4', 42 is
    // '*', 41 is ')'. Durations of 128 and 64 share the filled head, and style 3 has a pair of its
    // own, 101 and 102.
    const TCase cases[] = {{0, 256, 52}, {0, 512, 42}, {0, 1024, 41}, {0, 128, 53}, {255, 64, 53},
                           {3, 256, 101}, {3, 128, 102}, {60, 128, MissingDrumGlyph}};
    for (const TCase& c : cases) {
        OneStaff s;
        TQVNote* note = Element<TQVNote>(s, itAuxNote);
        note->Data().SetU16(NoteRec::Duration, c.Duration);
        note->Data().SetU8(NoteRec::HeadStyle, c.Head);
        note->SetStemDown(TQVViewStyle::vsComposition);
        // The note is made straight from CreateItem, so its voice has to be set by hand.
        s.SetVoice(note, 0, 0);
        s.At(note, 0, 120, 107, 130, 114);
        // The y is a whole 110 here, where a harmonic circle in the same rectangle gets 110.5.
        EXPECT_EQ(Drawn(Record(s), "DrawGlyph"), Strings{"DrawGlyph(120,110," + std::to_string(c.Glyph) + ")"})
            << int(c.Head) << " " << c.Duration;
    }
}

} // namespace
