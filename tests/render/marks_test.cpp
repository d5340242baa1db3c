// Clefs, key signatures, time signatures, bar lines and the counts over
// measure rests.
#include <gtest/gtest.h>

#include "platform/base/units.h"
#include "tests/render/drawing.h"

using namespace qv;
using namespace qvtest;

namespace {

using Strings = std::vector<std::string>;

TQVMark* MarkIn(OneStaff& s, uint8_t type, uint8_t value) {
    TQVMark* mark = static_cast<TQVMark*>(CreateItem(type, s.Measure(0)));
    mark->SetValue(value);
    return mark;
}

void Select(OneStaff& s, TQVCalcItem& item) {
    s.view.FSelPieces.push_back(std::make_unique<TQVSelPiece>());
    s.view.FSelPieces.back()->Piece = s.piece;
    s.view.FSelPieces.back()->GetMeasureList(0).push_back(&item);
}

// The width a glyph of the music font takes at 18 points, in pixels.
double GlyphWidth(uint8_t code) {
    TQVCanvas canvas;
    TQVFont font;
    font.Name = MusicFontName;
    font.Size = 18;
    font.PixelsPerInch = 96;
    canvas.SetFont(font);
    return canvas.GlyphWidthF(code);
}

// The same in whole pixels.
int GlyphPx(uint8_t code) { return static_cast<int>(Round(GlyphWidth(code))); }

// The y of a TextOut call.
std::string TextY(const std::string& call) {
    const size_t open = call.find('('), comma = call.find(',', open);
    return call.substr(comma + 1, call.find(',', comma + 1) - comma - 1);
}

// The text of a TextOut call.
std::string TextOf(const std::string& call) {
    const size_t open = call.find('"');
    return call.substr(open + 1, call.find('"', open + 1) - open - 1);
}

Strings MarkTexts(const Strings& calls) {
    Strings texts;
    for (const auto& c : Calls(calls, "TextOut")) texts.push_back(TextOf(c));
    return texts;
}

// --- clefs --------------------------------------------------------------------------

TQVCalcItem& ClefAt(OneStaff& s, uint8_t kind, uint16_t line = 0, uint8_t flags = 0) {
    TQVMark* clef = MarkIn(s, itClef, kind);
    clef->SetValueWord(line);
    clef->Data().SetU8(MarkRec::ViewFlags, flags);
    return s.At(clef, 0, 104, 100, 120, 128);
}

TEST(Clefs, GlyphOnTheLineItNames) {
    struct TCase {
        uint8_t Kind;
        uint16_t Line;
        Strings Glyphs;
    };
    const TCase cases[] = {
        {1, 0, {"DrawGlyph(104,121,34)"}}, {1, 2, {"DrawGlyph(104,121,34)"}},
        // Line 1 of a treble clef: one line distance lower.
        {1, 1, {"DrawGlyph(104,128,34)"}}, {2, 0, {"DrawGlyph(104,107,35)"}}, {2, 3, {"DrawGlyph(104,114,35)"}},
        {7, 0, {"DrawGlyph(104,114,35)"}}, {3, 0, {"DrawGlyph(104,114,36)"}}, {3, 4, {"DrawGlyph(104,107,36)"}},
        {8, 0, {"DrawGlyph(104,107,36)"}}, {9, 0, {"DrawGlyph(104,128,36)"}}, {10, 0, {"DrawGlyph(104,121,36)"}},
        {11, 0, {"DrawGlyph(104,100,36)"}}, {12, 0, {"DrawGlyph(104,128,34)", "DrawGlyph(110,128,34)"}},
        // None, and kinds past the table: nothing.
        {0, 0, {}},                        {19, 0, {}},                        {255, 0, {}},
    };
    for (const TCase& c : cases) {
        OneStaff s;
        ClefAt(s, c.Kind, c.Line);
        EXPECT_EQ(Drawn(Record(s), "DrawGlyph"), c.Glyphs) << int(c.Kind) << " line " << c.Line;
    }
}

TEST(Clefs, OnlyAClefOfAKindGetsSelectionMarks) {
    OneStaff none;
    Select(none, ClefAt(none, 0));
    EXPECT_TRUE(Calls(Record(none), "Polyline").empty());
    OneStaff unknown;
    Select(unknown, ClefAt(unknown, 40));
    EXPECT_EQ(Calls(Record(unknown), "Polyline").size(), 4u);
}

TEST(Clefs, OctaveLabels) {
    TQVCanvas measure;
    TQVFont font;
    font.Name = "Times New Roman";
    font.Size = 8;
    font.PixelsPerInch = 96;
    measure.SetFont(font);
    const int lift = static_cast<int>(Round(measure.MeasureString("8").Height()));
    struct TCase {
        uint8_t Kind;
        uint8_t Flags; // view flags: bit 6 hides the octave, bits 0-3 choose it
        std::string Text; // empty: no label
        int Y;
    };
    const TCase cases[] = {
        {4, 0, "8", 92},                // above, T - Px8
        {4, 0x40, "", 0},               // "Hide octave"
        {5, 0, "8", 139 - lift},        // below, B + Px8 + Px3, lifted by its height
        {17, 0, "15", 139 - lift},
        {1, 5, "(8)", 92},              // a plain treble clef asked for (8) above
        {1, 3, "8", 139 - lift},
        {1, 0, "", 0},
        {6, 0, "8", 131 - lift},        // F clefs: B + Px3
        {18, 0, "15", 131 - lift},
    };
    for (const TCase& c : cases) {
        OneStaff s;
        ClefAt(s, c.Kind, 0, c.Flags);
        const Strings texts = Calls(Record(s), "TextOut");
        if (c.Text.empty()) {
            EXPECT_TRUE(texts.empty()) << int(c.Kind);
            continue;
        }
        ASSERT_EQ(texts.size(), 1u) << int(c.Kind);
        EXPECT_EQ(TextOf(texts[0]), c.Text) << int(c.Kind);
        EXPECT_EQ(TextY(texts[0]), std::to_string(c.Y)) << int(c.Kind);
    }
}

TEST(Clefs, TablatureLettersAreTwelvePointsWhateverTheMarksSize) {
    OneStaff s({6, 1});
    TQVCalcItem& item = ClefAt(s, 13);
    static_cast<TQVMark*>(item.Item)->SetFontSize(20);
    const Strings texts = Calls(Record(s), "TextOut");
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(MarkTexts(texts), (Strings{"T", "A", "B"}));
    for (const auto& t : texts) EXPECT_NE(t.find("font(Times New Roman,12pt@96"), std::string::npos) << t;
}

TEST(Clefs, PercussionBars) {
    OneStaff two;
    ClefAt(two, 15);
    EXPECT_EQ(Drawn(Record(two), "FillRect"), (Strings{"FillRect(104,107,106,121)", "FillRect(108,107,110,121)"}));
    OneStaff box;
    ClefAt(box, 14);
    EXPECT_EQ(Drawn(Record(box), "FillRect"),
              (Strings{"FillRect(104,104,111,106)", "FillRect(104,106,105,124)", "FillRect(104,122,111,124)",
                       "FillRect(110,104,111,124)"}));
}

// --- key signatures ------------------------------------------------------------------

struct KeyCase : OneStaff {
    explicit KeyCase(int clef) {
        if (clef >= 0) StaffRecord(0, 0).ClefItems.push_back(&ClefAt(*this, static_cast<uint8_t>(clef)));
    }
    TQVCalcItem& Key(uint8_t code, uint8_t cancel = 0) {
        TQVMark* key = MarkIn(*this, itKeySignature, code);
        key->PreviousKey = cancel;
        return At(key, 0, 120, 100, 140, 128);
    }
    // The key glyphs drawn (the clef's are left out).
    Strings Glyphs() {
        Strings found;
        for (const auto& g : Drawn(Record(*this), "DrawGlyph"))
            if (g.rfind("DrawGlyph(104,", 0) != 0) found.push_back(g);
        return found;
    }
};

std::string Glyph(double x, double y, uint8_t code) {
    return "DrawGlyph(" + FormatCoord(x) + "," + FormatCoord(y) + "," + std::to_string(code) + ")";
}

TEST(KeySignatures, SharpsAndFlatsByClef) {
    const int sharp = GlyphPx('B') + 1, flat = GlyphPx('@');
    {
        KeyCase treble(1);
        treble.Key(1);
        EXPECT_EQ(treble.Glyphs(), Strings{Glyph(120, 100, 'B')});
    }
    {
        KeyCase bass(2);
        bass.Key(2);
        EXPECT_EQ(bass.Glyphs(), (Strings{Glyph(120, 107, 'B'), Glyph(120 + sharp, 117.5, 'B')}));
    }
    {
        // Four flats on a tenor clef, spaced by the flat's width alone.
        KeyCase tenor(8);
        tenor.Key(14);
        EXPECT_EQ(tenor.Glyphs(), (Strings{Glyph(120, 110.5, '@'), Glyph(120 + flat, 100, '@'),
                                           Glyph(120 + 2 * flat, 114, '@'), Glyph(120 + 3 * flat, 103.5, '@')}));
    }
    {
        // No clef: the treble pattern.
        KeyCase none(-1);
        none.Key(11);
        EXPECT_EQ(none.Glyphs(), Strings{Glyph(120, 114, '@')});
    }
}

// The x of the k-th of a row of naturals from 120: a natural's width, the
// unit between signs and two units more apart, each at its whole pixel.
int NaturalX(int k) { return 120 + static_cast<int>(Round(k * (GlyphWidth('D') + 3))); }

TEST(KeySignatures, NaturalsThatCancelThePreviousKey) {
    KeyCase change(1);
    TQVCalcItem& previous = change.Key(3);
    previous.Flags = CalcFlag::Hidden; // drawn elsewhere; here only its mark is read
    TQVCalcItem& cancel = change.Key(0);
    cancel.Members = {&previous};
    EXPECT_EQ(change.Glyphs(), (Strings{Glyph(120, 100, 'D'), Glyph(NaturalX(1), 110.5, 'D'),
                                        Glyph(NaturalX(2), 96.5, 'D')}));
    // Six flats to two: naturals for the A, D, G and C flats the new key
    // drops, one after the other at their flats' places; two flats to six
    // draw none.
    KeyCase fewer(1);
    TQVCalcItem& six = fewer.Key(16);
    six.Flags = CalcFlag::Hidden;
    fewer.Key(12).Members = {&six};
    EXPECT_EQ(fewer.Glyphs(),
              (Strings{Glyph(120, 117.5, 'D'), Glyph(NaturalX(1), 107, 'D'),
                       Glyph(NaturalX(2), 121, 'D'), Glyph(NaturalX(3), 110.5, 'D')}));
    KeyCase more(1);
    TQVCalcItem& two = more.Key(12);
    two.Flags = CalcFlag::Hidden;
    more.Key(16).Members = {&two};
    EXPECT_TRUE(more.Glyphs().empty());
    // A C major mark cancelling three flats stands at the treble flats'
    // places on an alto staff too, half a space lower.
    KeyCase alto(3);
    alto.Key(0, 13);
    EXPECT_EQ(alto.Glyphs(), (Strings{Glyph(120, 117, 'D'), Glyph(NaturalX(1), 106.5, 'D'),
                                      Glyph(NaturalX(2), 120.5, 'D')}));
}

// A key item drawn away from the column's start stands on the lines of the
// clef in force at its place: the naturals of the next column's key (a mark
// at tick 0 anchored at this column's end) those of the clef at the end, a
// key change inside the measure those of the clef at its tick. Here the
// treble clef changes to the bass clef at tick 256; each item is drawn as on
// a staff with the expected clef alone. A key at the start keeps the clef at
// the start.
TEST(KeySignatures, AwayFromTheStartByTheClefInForceThere) {
    constexpr uint8_t Treble = 1, Bass = 2;
    struct Case {
        const char* name;
        uint8_t code;
        uint8_t previous; // the previous key, cancelled by naturals (code 0)
        bool atEnd;       // anchored at the column's end
        uint16_t tick;    // the key mark's
        uint8_t clef;     // whose lines it stands on
    };
    const Case cases[] = {
        {"naturals of the next key cancelling two sharps", 0, 2, true, 0, Bass},
        {"naturals of the next key cancelling three flats", 0, 13, true, 0, Bass},
        {"a key of two sharps after the clef change", 2, 0, true, 384, Bass},
        {"a key of three flats at the clef change", 13, 0, true, 256, Bass},
        {"a key of two sharps before the clef change", 2, 0, true, 128, Treble},
        {"a key of two sharps at the start", 2, 0, false, 0, Treble},
    };
    auto draw = [](const Case& c, std::vector<uint8_t> clefs) {
        KeyCase s(-1);
        uint16_t tick = 0;
        for (const uint8_t kind : clefs) {
            TQVCalcItem& clef = ClefAt(s, kind);
            static_cast<TQVMark*>(clef.Item)->SetPosition(tick);
            s.StaffRecord(0, 0).ClefItems.push_back(&clef);
            tick += 256;
        }
        TQVCalcItem& key = s.Key(c.code, c.previous);
        static_cast<TQVMark*>(key.Item)->SetPosition(c.tick);
        if (c.atEnd) key.Anchor = AnchorX::EndKey | AnchorY::Staff;
        return s.Glyphs();
    };
    for (const Case& c : cases) {
        const Strings changed = draw(c, {Treble, Bass});
        ASSERT_FALSE(changed.empty()) << c.name;
        EXPECT_NE(draw(c, {Bass}), draw(c, {Treble})) << c.name;
        EXPECT_EQ(changed, draw(c, {c.clef})) << c.name;
    }
}

TEST(KeySignatures, CustomKeys) {
    const int sharp = GlyphPx('B') + 1;
    KeyCase s(1);
    TQVCalcItem& item = s.Key(20);
    auto entry = [](int octave, int step, int kind) { return static_cast<uint16_t>((octave << 12) | (step << 8) | kind); };
    // A sharp on F, an entry naming no glyph (it draws nothing, not the
    // previous glyph), a sharp on C.
    static_cast<TQVMark*>(item.Item)->ExtraBlock() = {entry(6, 3, 3), entry(6, 4, 50), entry(6, 0, 3), 0, 0, 0, 0};
    EXPECT_EQ(s.Glyphs(), (Strings{Glyph(120, 100, 'B'), Glyph(120 + sharp, 111, 'B')}));
}

TEST(KeySignatures, NothingOnPercussionStavesOrForAHiddenItem) {
    KeyCase drums(15);
    Select(drums, drums.Key(2));
    EXPECT_TRUE(drums.Glyphs().empty());
    EXPECT_TRUE(Calls(Record(drums), "Polyline").empty());
    KeyCase hidden(1);
    hidden.Key(2).Flags = CalcFlag::Hidden;
    EXPECT_TRUE(hidden.Glyphs().empty());
}

// --- time signatures -------------------------------------------------------------------

struct TimeCase : OneStaff {
    TQVMark* mark = nullptr;
    TimeCase(int beats, int unit, uint8_t viewFlags = 0, uint8_t style = 0) {
        mark = MarkIn(*this, itTimeSignature, 0);
        mark->SetValueWord(static_cast<uint16_t>(beats * 256 + unit));
        mark->Data().SetU8(MarkRec::ViewFlags, viewFlags);
        mark->Data().SetU8(MarkRec::TimeFlags, style);
        At(mark, 0, 120, 100, 132, 128);
    }
};

TEST(TimeSignatures, SymbolsAndDigits) {
    struct TCase {
        int Beats, Unit;
        uint8_t Symbol;
        Strings Glyphs;
        Strings Texts;
    };
    const TCase cases[] = {
        {4, 4, 1, {"DrawGlyph(120,114,39)"}, {}},
        {3, 4, 1, {}, {"3", "4"}}, // common time only for 4/4
        {2, 4, 2, {"DrawGlyph(120,114,40)"}, {}},
        {2, 2, 2, {"DrawGlyph(120,114,40)"}, {}},
        {3, 8, 2, {}, {"3", "8"}},
        {6, 8, 0, {}, {"6", "8"}},
    };
    for (const TCase& c : cases) {
        TimeCase s(c.Beats, c.Unit, c.Symbol);
        const Strings calls = Record(s);
        EXPECT_EQ(Drawn(calls, "DrawGlyph"), c.Glyphs) << c.Beats << "/" << c.Unit;
        EXPECT_EQ(MarkTexts(calls), c.Texts) << c.Beats << "/" << c.Unit;
    }
}

// On a staff drawn smaller the digits are as much smaller (the signature's
// item carries the staff's size).
TEST(TimeSignatures, DigitsFollowTheStaffsSize) {
    for (const auto& [size, points] : {std::pair{100, "14pt"}, std::pair{70, "9.8pt"}}) {
        OneStaff s;
        TQVMark* mark = MarkIn(s, itTimeSignature, 0);
        mark->SetValueWord(3 * 256 + 4);
        s.At(mark, 0, 120, 100, 132, 128).SizePercent = size;
        const Strings texts = Calls(Record(s), "TextOut");
        ASSERT_EQ(texts.size(), 2u) << size;
        for (const std::string& call : texts)
            EXPECT_NE(call.find(std::string("Times New Roman,") + points), std::string::npos) << call;
    }
}

TEST(TimeSignatures, TheEndOffsetSpreadsNumeratorAndBeatUnit) {
    TimeCase plain(3, 4);
    TimeCase spread(3, 4);
    spread.mark->Data().SetI16(MarkRec::EndOffsetY, 8);
    const Strings a = Calls(Record(plain), "TextOut"), b = Calls(Record(spread), "TextOut");
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(std::stod(TextY(b[0])), std::stod(TextY(a[0])) - 1);
    EXPECT_EQ(std::stod(TextY(b[1])), std::stod(TextY(a[1])) + 1);
}

TEST(TimeSignatures, Details) {
    struct TCase {
        uint8_t ViewFlags;
        Strings Texts;
    };
    const TCase cases[] = {
        // Only the detail: 3 over 8, "+", 2 over 8.
        {0x20, {"3", "8", "+", "2", "8"}},
        // With a common beat unit: 3, a raised "+", 2, one 8 under both.
        {0x30, {"3", "+", "2", "8"}},
        // The general signature, then the detail in parentheses.
        {0x00, {"5", "8", "(", "3", "8", "2", "8", ")"}},
    };
    for (const TCase& c : cases) {
        TimeCase s(5, 8, c.ViewFlags);
        s.mark->ExtraBlock() = {3 * 256 + 8, 2 * 256 + 8, 0, 0, 0, 0, 0};
        EXPECT_EQ(MarkTexts(Record(s)), c.Texts) << int(c.ViewFlags);
    }
}

TEST(TimeSignatures, ABeatUnitAsANote) {
    // A quarter beside the numerator, dotted.
    TimeCase quarter(3, 4, 0, 0x20 | 0x10 | 1);
    const Strings calls = Record(quarter);
    EXPECT_EQ(Geometry(Calls(calls, "DrawGlyph")).size(), 1u);
    // The note takes the digits' size (the time-signature font's, 14 points).
    EXPECT_NE(Calls(calls, "DrawGlyph").at(0).find(",44) font(Corvant Glyphs,14pt@96"), std::string::npos);
    EXPECT_EQ(MarkTexts(calls), Strings{"3"});
    EXPECT_EQ(Calls(calls, "FillEllipse").size(), 1u);
    // A beat unit without a note glyph draws no note (and never another glyph).
    TimeCase odd(3, 3, 0, 0x20 | 1);
    const Strings oddCalls = Record(odd);
    EXPECT_TRUE(Calls(oddCalls, "DrawGlyph").empty());
    EXPECT_EQ(MarkTexts(oddCalls), Strings{"3"});
}

TEST(TimeSignatures, OnlyTheNumerator) {
    TimeCase s(7, 8, 0x40);
    EXPECT_EQ(MarkTexts(Record(s)), Strings{"7"});
}

// --- bar lines ----------------------------------------------------------------------

TQVCalcItem& BarAt(OneStaff& s) { return s.At(nullptr, CalcKind::BarLine, 199, 100, 201, 0); }

TEST(BarLines, FromTheTopLineToTheLastRowsBottomLine) {
    OneStaff s;
    BarAt(s);
    const Strings calls = Record(s);
    EXPECT_EQ(Calls(calls, "Line").back(), "Line(200,128,200,100) pen($00D9D9D9,1,solid) noaa");
    s.view.Style = TQVWindowStyle::wsExport;
    EXPECT_EQ(Calls(Record(s), "Line").back(), "Line(200,128,200,100) pen($00000000,1,solid) noaa");
}

TEST(BarLines, TheMeasureColumnsWidthFactorAndPenStyle) {
    OneStaff s;
    TQVCalcItem& bar = BarAt(s);
    TQVColumn* column = s.piece->GetColumn(0);
    // A factor of 0 counts as 1 and is stored so.
    Record(s);
    EXPECT_EQ(column->Data().U8(ColumnRec::FrameLineWidth), 1);
    column->Data().SetU8(ColumnRec::FrameLineWidth, 3);
    EXPECT_EQ(Calls(Record(s), "Line").back(), "Line(200,128,200,100) pen($00D9D9D9,3,solid) noaa");
    column->Data().SetU8(ColumnRec::FrameLineStyle, 2);
    EXPECT_EQ(Calls(Record(s), "Line").back(), "Line(200,128,200,100) pen($00D9D9D9,3,dot) noaa");
    // A clear pen hides the line; the bar line is still marked when selected.
    column->Data().SetU8(ColumnRec::FrameLineStyle, 5);
    Select(s, bar);
    const Strings calls = Record(s);
    EXPECT_EQ(Calls(calls, "Line").back().find("Line(200,128"), std::string::npos);
    EXPECT_EQ(Calls(calls, "Polyline").size(), 4u);
}

TEST(BarLines, AHiddenBarLineDrawsNothing) {
    OneStaff s;
    BarAt(s).Flags = CalcFlag::Hidden;
    for (const auto& line : Calls(Record(s), "Line")) EXPECT_EQ(line.find("noaa"), std::string::npos) << line;
}

// --- rest counts ---------------------------------------------------------------------

TEST(RestCounts, TheNumberOfMeasuresOverTheRest) {
    OneStaff s;
    TQVMark* rest = MarkIn(s, itMultiRest, 0);
    rest->SetValueWord(12);
    s.At(rest, CalcKind::RestCount, 120, 100, 160, 128);
    const Strings texts = Calls(Record(s), "TextOut");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(TextOf(texts[0]), "12");
    EXPECT_NE(texts[0].find("font(Times New Roman,9pt@96"), std::string::npos) << texts[0];
    // Placement 1: at the rectangle's top; the default: above it.
    EXPECT_LT(std::stod(TextY(texts[0])), 100);
    rest->Data().SetU8(MarkRec::ViewFlags, 1 << 4);
    EXPECT_EQ(TextY(Calls(Record(s), "TextOut").at(0)), "100");
}

} // namespace
