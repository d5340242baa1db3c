// Stems, flags and beams.
#include <gtest/gtest.h>

#include "tests/render/drawing.h"

using namespace qv;
using namespace qvtest;

namespace {

using Strings = std::vector<std::string>;

// A note's stem item, its rectangle in pixels.
TQVCalcItem& Stem(OneStaff& s, TQVNote* note, int left, int top, int right, int bottom) {
    return s.At(note, CalcKind::Stem, left, top, right, bottom);
}

TEST(Stems, AQuarterStemIsFilledFromTheHeadToItsEndAndGetsNoFlags) {
    OneStaff s;
    Stem(s, s.NewNote(128), 110, 80, 111, 107);
    Stem(s, s.NewNote(128, false), 130, 100, 131, 125);
    const Strings calls = Record(s);
    // Stem up: one pixel wide left of its right edge, a pixel short of the
    // head; stem down: right of its left edge, starting a pixel below it.
    EXPECT_EQ(Drawn(calls, "FillPolygon"),
              (Strings{"FillPolygon((110,80) (111,80) (111,106) (110,106))",
                       "FillPolygon((130,101) (131,101) (131,125) (130,125))"}));
    EXPECT_TRUE(Calls(calls, "DrawGlyph").empty());
}

TEST(Stems, FlagsByValue) {
    struct TCase {
        uint16_t Duration;
        bool Up;
        Strings Glyphs;
    };
    const TCase cases[] = {
        {64, true, {"DrawGlyph(110,80,54)"}},
        {64, false, {"DrawGlyph(110,107,55)"}},
        {32, true, {"DrawGlyph(110,80,56)", "DrawGlyph(110,84,58)"}},
        // A 1/32 note: two inner flags and the last one, Px4 apart.
        {16, true, {"DrawGlyph(110,80,56)", "DrawGlyph(110,84,56)", "DrawGlyph(110,88,58)"}},
        {16, false, {"DrawGlyph(110,107,57)", "DrawGlyph(110,103,57)", "DrawGlyph(110,99,59)"}},
        {4, true,
         {"DrawGlyph(110,80,56)", "DrawGlyph(110,84,56)", "DrawGlyph(110,88,56)", "DrawGlyph(110,92,56)",
          "DrawGlyph(110,96,58)"}},
    };
    for (const TCase& c : cases) {
        OneStaff s;
        Stem(s, s.NewNote(c.Duration, c.Up), c.Up ? 110 : 110, 80, 111, 107);
        EXPECT_EQ(Drawn(Record(s), "DrawGlyph"), c.Glyphs) << c.Duration << (c.Up ? " up" : " down");
    }
}

TEST(Stems, BeamedNotesLeaveTheirStemsToTheBeam) {
    OneStaff s;
    TQVNote* note = s.NewNote(64);
    note->FBeamGroup = 1;
    Stem(s, note, 110, 80, 111, 107);
    EXPECT_TRUE(Calls(Record(s), "FillPolygon").empty());
}

TEST(Stems, HiddenStemsAreGreyOnlyWhenHiddenItemsAreShown) {
    OneStaff s;
    TQVNote* note = s.NewNote(128);
    note->Data().SetU8(NoteRec::ViewFlags, 0x40);
    Stem(s, note, 110, 80, 111, 107);
    EXPECT_TRUE(Calls(Record(s), "FillPolygon").empty());
    s.view.FHideShow = true;
    EXPECT_EQ(Calls(Record(s), "FillPolygon"),
              (Strings{"FillPolygon((110,80) (111,80) (111,106) (110,106)) brush($00C0C0C0,solid)"}));
}

TEST(Stems, NoteNamesInHeadsKeepTheStemAtTheHead) {
    OneStaff s;
    s.view.FNoteShow = true;
    Stem(s, s.NewNote(128), 110, 80, 111, 107);
    EXPECT_EQ(Drawn(Record(s), "FillPolygon"), (Strings{"FillPolygon((110,80) (111,80) (111,107) (110,107))"}));
}

TEST(Stems, TablatureStemsOnlyWithShowDuration) {
    OneStaff s({6, 1});
    Stem(s, s.NewNote(128), 110, 80, 111, 107);
    EXPECT_EQ(Calls(Record(s), "FillPolygon").size(), 1u);
    s.parts[0]->GetStaff(0)->Data().SetU8(StaffRec::ShowDuration, 0);
    EXPECT_TRUE(Calls(Record(s), "FillPolygon").empty());
}

TEST(Stems, RectangularFlagsInTheSpecialStemStyle) {
    OneStaff s;
    s.score.StemStyle = TQVStemStyle::ssSpecial;
    Stem(s, s.NewNote(32), 110, 80, 111, 107);
    const Strings calls = Record(s);
    // The other style keeps the stem's full length; two bars of a 1/16,
    // Px5 long and Px2 high, Px3 apart.
    EXPECT_EQ(Drawn(calls, "FillPolygon"), (Strings{"FillPolygon((110,80) (111,80) (111,107) (110,107))"}));
    EXPECT_EQ(Drawn(calls, "FillRect"), (Strings{"FillRect(111,80,116,82)", "FillRect(111,83,116,85)"}));
}

TEST(Stems, StemColourByDataStyle) {
    OneStaff s;
    TQVNote* note = s.NewNote(128);
    note->Data().SetU32(NoteRec::StemColor, 0x123456);
    Stem(s, note, 110, 80, 111, 107);
    auto brush = [&] {
        const std::string call = Calls(Record(s), "FillPolygon").at(0);
        return call.substr(call.find("brush"));
    };
    EXPECT_EQ(brush(), "brush($00123456,solid)");
    s.view.DataStyle = TQVDataStyle::dsColorVoices;
    EXPECT_EQ(brush(), "brush($00800000,solid)");
    s.view.DataStyle = TQVDataStyle::dsActiveVoice;
    EXPECT_EQ(brush(), "brush($00123456,solid)");
    s.view.FCursorPart = 1;
    EXPECT_EQ(brush(), "brush($00808080,solid)");
}

// --- beams ----------------------------------------------------------------------

struct BeamCase : OneStaff {
    std::vector<TQVCalcItem*> stems;
    TQVCalcItem* group = nullptr;

    // Notes of the given values with stems up at x = 151, 171, 191 ..., their
    // ends at the given heights.
    BeamCase(std::vector<uint16_t> values, std::vector<int> tops) {
        for (size_t i = 0; i < values.size(); ++i) {
            TQVNote* note = NewNote(values[i]);
            note->FBeamGroup = 1;
            note->SetSecondaryBeams(true);
            const int x = 150 + 20 * static_cast<int>(i);
            stems.push_back(&Stem(*this, note, x, tops[i], x + 1, 107));
        }
        group = &At(nullptr, CalcKind::Beam, 151, tops.front(), 131 + 20 * static_cast<int>(values.size()), tops.back());
        group->Members = stems;
    }
};

TEST(Beams, TwoEighthsGetTwoStemsAndOneBeam) {
    BeamCase b({64, 64}, {80, 76});
    EXPECT_EQ(Drawn(Record(b), "FillPolygon"),
              (Strings{"FillPolygon((150,80) (151,80) (151,107) (150,107))",
                       "FillPolygon((170,76) (171,76) (171,107) (170,107))",
                       // A sloped beam ends a pixel short of the last stem.
                       "FillPolygon((150,79) (150,82) (170,78) (170,75))"}));
}

TEST(Beams, PartialBeamsPointAwayFromNotesOfFewerBeams) {
    struct TCase {
        std::vector<uint16_t> Values;
        Strings Secondary;
    };
    const TCase cases[] = {
        // 16th, eighth, 16th: the first stub points right, the last one left.
        {{32, 64, 32}, {"FillPolygon((150,83) (150,86) (156,86) (156,83))", "FillPolygon((185,83) (185,86) (191,86) (191,83))"}},
        // Eighth, 16th, eighth: one stub at the 16th, pointing left.
        {{64, 32, 64}, {"FillPolygon((165,83) (165,86) (171,86) (171,83))"}},
        // Four 16ths: one secondary beam over all.
        {{32, 32, 32, 32}, {"FillPolygon((150,83) (150,86) (211,86) (211,83))"}},
        // 32nds: two secondary levels.
        {{16, 16}, {"FillPolygon((150,83) (150,86) (171,86) (171,83))", "FillPolygon((150,87) (150,90) (171,90) (171,87))"}},
    };
    for (const TCase& c : cases) {
        BeamCase b(c.Values, std::vector<int>(c.Values.size(), 80));
        const Strings polygons = Drawn(Record(b), "FillPolygon");
        // The stems, the primary beam, then the secondary beams.
        const Strings secondary(polygons.begin() + static_cast<long>(c.Values.size()) + 1, polygons.end());
        EXPECT_EQ(secondary, c.Secondary) << c.Values.size();
    }
}

TEST(Beams, SecondaryBeamsBreakAfterNotesThatJoinFewerLines) {
    struct TCase {
        std::vector<uint16_t> Values;
        std::vector<int> Lines; // secondary beam lines joined to the next note
        Strings Secondary;
        const char* What;
    };
    const TCase cases[] = {
        {{32, 32, 32, 32}, {1, 0, 1, 0},
         {"FillPolygon((150,83) (150,86) (171,86) (171,83))", "FillPolygon((190,83) (190,86) (211,86) (211,83))"},
         "four 16ths broken in the middle"},
        {{16, 16, 16}, {2, 1, 0},
         {"FillPolygon((150,83) (150,86) (191,86) (191,83))", "FillPolygon((150,87) (150,90) (171,90) (171,87))",
          "FillPolygon((185,87) (185,90) (191,90) (191,87))"},
         "32nds: the third line breaks, the second goes on, the last note's third line a stub back"},
        {{32, 32, 32}, {0, 0, 0},
         {"FillPolygon((150,83) (150,86) (156,86) (156,83))", "FillPolygon((170,83) (170,86) (176,86) (176,83))",
          "FillPolygon((185,83) (185,86) (191,86) (191,83))"},
         "all broken: a stub towards the next note, the last one back"},
    };
    for (const TCase& c : cases) {
        BeamCase b(c.Values, std::vector<int>(c.Values.size(), 80));
        for (size_t i = 0; i < c.Lines.size(); ++i) {
            TQVItem* note = b.stems[i]->Item;
            note->Data().SetU8(NoteRec::BeamFlags,
                               static_cast<uint8_t>((note->Data().U8(NoteRec::BeamFlags) & 0x8F) | (c.Lines[i] << 4)));
        }
        const Strings polygons = Drawn(Record(b), "FillPolygon");
        const Strings secondary(polygons.begin() + static_cast<long>(c.Values.size()) + 1, polygons.end());
        EXPECT_EQ(secondary, c.Secondary) << c.What;
    }
}

TEST(Beams, AFlatBeamIsDrawnWithoutAntialiasingToItsFullLength) {
    BeamCase b({64, 64}, {80, 80});
    const Strings calls = Record(b);
    const Strings polygons = Calls(calls, "FillPolygon");
    EXPECT_EQ(Geometry(polygons.back()), "FillPolygon((150,79) (150,82) (171,82) (171,79))");
    // Everything of the group is filled with antialiasing off.
    const auto beam = std::find(calls.begin(), calls.end(), polygons.back());
    const auto lastSwitch = std::find_if(std::make_reverse_iterator(beam), calls.rend(),
                                         [](const std::string& c) { return c.rfind("SetAntialias", 0) == 0; });
    EXPECT_EQ(*lastSwitch, "SetAntialias(off)");
}

TEST(Beams, GraceNotesTakeTwoThirdsOfTheBeamThickness) {
    BeamCase b({64, 64}, {80, 80});
    auto* group = static_cast<TQVVorschlag*>(CreateItem(itGraceGroup, b.Measure(0)));
    for (TQVCalcItem* stem : b.stems) stem->Item->SetOwner(group);
    EXPECT_EQ(Drawn(Record(b), "FillPolygon").back(), "FillPolygon((150,79) (150,81) (171,81) (171,79))");
}

TEST(Beams, FewerThanTwoStemsOrAHiddenBeamDrawNothingOfTheBeam) {
    BeamCase one({64}, {80});
    EXPECT_TRUE(Calls(Record(one), "FillPolygon").empty());
    BeamCase hidden({64, 64}, {80, 80});
    hidden.stems[0]->Item->Data().SetU8(NoteRec::ViewFlags, 0x40);
    // The first stem is hidden, the second drawn, no beam.
    EXPECT_EQ(Drawn(Record(hidden), "FillPolygon"), (Strings{"FillPolygon((170,80) (171,80) (171,107) (170,107))"}));
}

TEST(Beams, StemsOfAStraddlingGroupReachThroughTheBeamsOfTheFarSide) {
    // A 16th up and a 16th down: the second stem reaches one beam pitch and
    // a gap beyond the beam line, through the first note's second beam.
    BeamCase b({32, 32}, {80, 80});
    TQVNote* down = static_cast<TQVNote*>(b.stems[1]->Item);
    down->SetStemDown(TQVViewStyle::vsComposition);
    b.stems[1]->Rect = {170 * 8, 100 * 8, 171 * 8, 120 * 8};
    const Strings polygons = Drawn(Record(b), "FillPolygon");
    ASSERT_GE(polygons.size(), 2u);
    EXPECT_EQ(polygons[0], "FillPolygon((150,80) (151,80) (151,107) (150,107))");
    EXPECT_EQ(polygons[1], "FillPolygon((170,100) (171,100) (171,120) (170,120))");
}

} // namespace

namespace {

TEST(Beams, FeatheredBeamsOpenFromTheFirstNoteToTheLast) {
    BeamCase b({32, 32, 32}, {80, 80, 80});
    b.stems[0]->Item->Data().SetU8(NoteRec::StemFlags, 1);
    const Strings polygons = Drawn(Record(b), "FillPolygon");
    // Thinner beams; the primary, then one line opening to the right, and
    // no secondary beams.
    ASSERT_EQ(polygons.size(), 3u + 2u);
    EXPECT_EQ(polygons[3], "FillPolygon((150,79) (150,81) (191,81) (191,79))");
    EXPECT_EQ(polygons[4], "FillPolygon((150,80) (150,82) (191,86) (191,84))");
}

TEST(Stems, SlashedGraceNotes) {
    OneStaff s;
    auto* group = static_cast<TQVVorschlag*>(CreateItem(itGraceGroup, s.Measure(0)));
    group->Data().SetU8(GraceRec::Flags, 0x02);
    TQVNote* note = s.NewNote(64);
    note->SetOwner(group);
    Stem(s, note, 110, 80, 111, 107);
    const Strings calls = Record(s);
    EXPECT_EQ(Drawn(calls, "Line").back(), "Line(106,90,115,86)");
    // The flag of a grace note is of the grace size.
    EXPECT_NE(Calls(calls, "DrawGlyph").at(0).find("14.04pt"), std::string::npos) << Calls(calls, "DrawGlyph").at(0);
}

} // namespace

namespace {

// The numbers of a polygon call: x1, y1, x2, y2, ...
std::vector<int> PolygonNumbers(const std::string& call) {
    std::vector<int> numbers;
    int value = 0, sign = 1;
    bool in = false;
    for (char ch : call) {
        if (ch == '-') {
            sign = -1;
        } else if (ch >= '0' && ch <= '9') {
            value = value * 10 + (ch - '0');
            in = true;
        } else {
            if (in) numbers.push_back(sign * value);
            value = 0;
            sign = 1;
            in = false;
        }
    }
    return numbers;
}

// A voice that moves between the two staves of a piano part: the beam lies
// between the staves, the upper notes' stems reach down to it and the lower
// notes' stems up to it, each from its own staff.
TEST(Beams, ABeamAcrossTwoStavesLiesBetweenThem) {
    PageBuilder b({{{5, 0}, {5, 0}}});
    b.AddSystem(800);
    b.AddColumn(1600);
    TQVNote* a = b.Note(0, 1, 0, 0, 64, true);    // lower staff, top line, stem up
    TQVNote* e = b.Note(0, 0, 64, 8, 64, false);  // upper staff, bottom line, stem down
    TQVNote* c = b.Note(0, 1, 128, 2, 64, true);
    TQVNote* f = b.Note(0, 0, 192, 6, 64, false);
    b.Beam({a, e, c, f}, 0, 0);
    const int upperBottom = b.Row(0, 0).Bottom / 8, lowerTop = b.Row(0, 1).Top / 8;
    const Strings polygons = Drawn(Record(b), "FillPolygon");
    ASSERT_EQ(polygons.size(), 5u) << "four stems and the beam";
    const std::vector<int> beam = PolygonNumbers(polygons[4]);
    ASSERT_EQ(beam.size(), 8u);
    for (size_t i = 1; i < beam.size(); i += 2) {
        EXPECT_GT(beam[i], upperBottom) << polygons[4];
        EXPECT_LT(beam[i], lowerTop) << polygons[4];
    }
    // Level (the beam's thickness apart at most), and every stem meets it.
    EXPECT_LE(std::abs(beam[1] - beam[5]), 4) << polygons[4];
    const int top = std::min({beam[1], beam[3], beam[5], beam[7]});
    const int bottom = std::max({beam[1], beam[3], beam[5], beam[7]});
    for (size_t s = 0; s < 4; ++s) {
        const std::vector<int> stem = PolygonNumbers(polygons[s]);
        const int from = std::min(stem[1], stem[5]), to = std::max(stem[1], stem[5]);
        EXPECT_LE(from, bottom) << polygons[s];
        EXPECT_GE(to, top) << polygons[s];
    }
}

} // namespace
