// Tempo and triplet-feel marks, lyrics and instrument names, chord symbols,
// measure numbers and rehearsal marks.
#include <gtest/gtest.h>

#include "model/chord.h"
#include "model/scoresettings.h"
#include "tests/render/notationtests.h"

using namespace qv;
using namespace qvtest;

namespace {

// Checks the text drawing by recording the canvas calls of a small one-staff score and comparing
// them as strings. The fixtures build on OneStaff: they add one object, fill in its record fields
// and give it a layout box in pixels with At. A test sets flags, view state or column numbers
// first and calls Record afterwards, since a recording shows the state at that moment. Calls,
// Drawn and Texts then pick out the calls of one kind, and Numbers reads their coordinates.
// Expected text positions often come from measured widths, so they follow the font metrics of the
// machine.
const std::string Times = "Times New Roman";

// The em's sixth that string drawing pads a text with, at a size.
double Pad(double points) { return points * 96 / 72 / 6; }

// --- tempo marks ---------------------------------------------------------------

struct TempoCase : OneStaff {
    // The OneStaff base is already built when this initialiser runs, so Element can be given *this
    // here.
    TQVMark* mark = Element(*this, itTempo);
    // The range is an amount added to the lower number, not the upper number itself: 100 with a
    // range of 20 prints as 100-120. With 0 a single number is printed. The flags go into
    // ViewFlags unchanged; these tests use 0x10 for a dotted beat note and 0x80 for a hidden mark.
    TempoCase(uint8_t beat, uint16_t bpm, uint8_t range = 0, uint8_t flags = 0) {
        mark->SetValue(beat);
        mark->SetValueWord(bpm);
        mark->Data().SetU8(MarkRec::SecondValue, range);
        mark->Data().SetU8(MarkRec::ViewFlags, flags);
        At(mark, 0, 120, 80, 180, 100);
    }
};

// Takes the first text drawn, so it finds the number only in marks without wording; with "Andante"
// in front, the first text would be the wording. When no text was drawn, at(0) throws and the test
// fails instead of reading past the end.
double NumberX(const Strings& calls) { return Numbers(Calls(calls, "TextOut").at(0))[0]; }

TEST(TempoMarks, BeatNoteThenNumberOrRange) {
    TempoCase range(2, 100, 20);
    const Strings calls = Record(range);
    EXPECT_EQ(Texts(calls), Strings{"=100-120"});
    // The quarter at the left edge, its baseline 2 x 8 + 2 units below the top.
    EXPECT_EQ(Drawn(calls, "DrawGlyph"), Strings{"DrawGlyph(120,98,44)"});
    TempoCase single(2, 120);
    EXPECT_EQ(Texts(Record(single)), Strings{"=120"});
}

TEST(TempoMarks, DotsMoveTheNumberAfterLongerBeatNotesOnly) {
    struct TCase {
        uint8_t Beat;
        double Shift;
    };
    // Comparing a dotted mark with a plain one of the same beat cancels the note's width and the
    // text padding, which leaves the dot's own shift.
    for (const TCase c : {TCase{2, 5}, TCase{1, 5}, TCase{3, 0}}) {
        TempoCase plain(c.Beat, 60);
        TempoCase dotted(c.Beat, 60, 0, 0x10);
        const Strings calls = Record(dotted);
        // The dot is expected for beat value 3 as well, so its shift of 0 cannot come from a dot
        // that was never drawn.
        EXPECT_EQ(Calls(calls, "FillEllipse").size(), 1u) << int(c.Beat);
        EXPECT_NEAR(NumberX(calls) - NumberX(Record(plain)), c.Shift, 1e-3) << int(c.Beat);
    }
}

TEST(TempoMarks, WordingBeforeTheNote) {
    TempoCase s(2, 80);
    s.mark->Text = "Andante";
    const Strings calls = Record(s);
    EXPECT_EQ(Texts(calls), Strings({"Andante", "=80"}));
    // The beat note a word space after the wording, clear of it.
    const double wording = std::lround(MeasureIn(Times, 11, "Andante").Width());
    const double note = Numbers(Calls(calls, "DrawGlyph").at(0))[0];
    // The two bounds leave a gap greater than zero and at most one space wide, so the exact
    // rounding of the note's position is left open.
    EXPECT_GT(note, 120 + wording);
    EXPECT_LE(note, 120 + wording + MeasureIn(Times, 11, " ").Width());
}

TEST(TempoMarks, AHiddenMarkShownKeepsItsColour) {
    TempoCase s(2, 80, 0, 0x80);
    s.mark->Data().SetU32(MarkRec::Color, 0x123456);
    EXPECT_TRUE(Calls(Record(s), "TextOut").empty());
    // The same mark is recorded again with only this view switch changed, so the text that appears
    // is due to the switch alone.
    s.view.FHideShow = true;
    const Strings texts = Calls(Record(s), "TextOut");
    // Stops the test here if the count is wrong, because the next line indexes the list.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("$00123456"), std::string::npos) << texts[0];
}

// --- triplet feel ------------------------------------------------------------------

TEST(TripletFeel, FiguresOfTheThreeSettings) {
    struct TCase {
        const char* Name;
        uint8_t Value;
        uint16_t Number;
        Strings Glyphs;
        size_t Rects;
    };
    // Both triplet settings share the value 2; only the number, 64 or 32, tells them apart. The
    // glyph codes are listed in drawing order, which is why the single "54" of the first case
    // stands last.
    const TCase cases[] = {
        // Two beamed eighths = a quarter and a flagged eighth under a "3".
        {"Triplet 8th", 2, 64, {"53", "53", "53", "53", "54"}, 3 + 6},
        // Two sixteenths with two beams = an eighth and a sixteenth (a short
        // second beam) under a "3".
        {"Triplet 16th", 2, 32, {"53", "53", "53", "53"}, 4 + 8},
        {"No Triplet Feel", 0, 0, {"53", "53", "53", "53"}, 8 + 4},
    };
    for (const TCase& c : cases) {
        OneStaff s;
        TQVMark* mark = Element(s, itSwing);
        mark->SetValue(c.Value);
        mark->SetValueWord(c.Number);
        s.At(mark, 0, 120, 70, 200, 98);
        const Strings calls = Record(s);
        Strings glyphs;
        // The numbers of a DrawGlyph call are x, y and glyph code, so index 2 is the code.
        // FormatCoord turns it back into text for comparison with the table.
        for (const auto& g : Calls(calls, "DrawGlyph")) glyphs.push_back(FormatCoord(Numbers(g)[2]));
        EXPECT_EQ(glyphs, c.Glyphs) << c.Name;
        // These figures write their text with DrawText, so the call name has to be passed. Without
        // triplet feel the "3" stands left of the equals sign, otherwise right of it.
        EXPECT_EQ(Texts(calls, "DrawText"),
                  c.Value == 0 ? Strings({"(", "3", "=", ")"}) : Strings({"(", "=", "3", ")"}))
            << c.Name;
        EXPECT_EQ(Calls(calls, "FillRect").size(), c.Rects) << c.Name;
    }
}

// --- lyrics ------------------------------------------------------------------------

struct LyricCase : OneStaff {
    TQVLyric* lyric = nullptr;
    TQVCalcItem* item = nullptr;
    // The item gets two rectangles: its own, from x 150 to 160, where the hyphen goes, and Rect2,
    // the box the lines of text are set in. The default box is 80 pixels wide, a width the
    // alignment test relies on. A lyric is owned by the new note, other types by the measure.
    LyricCase(uint8_t type, std::vector<std::string> lines, TQVCalcRect box = Px(120, 140, 200, 150)) {
        TQVNote* note = NewNote(128);
        lyric = Element<TQVLyric>(*this, type, type == itLyric ? static_cast<TQVObject*>(note) : Measure(0));
        lyric->Lines = std::move(lines);
        item = &At(lyric, 0, 150, 140, 160, 150);
        item->Rect2 = box;
    }
};

TEST(Lyrics, VerseNumberHyphenAndExtender) {
    LyricCase s(itLyric, {"Glo"});
    // This flag asks for the verse number; the test of the edited syllable sets it too, to show
    // that editing leaves the number out.
    s.lyric->Data().SetU8(LyricRec::PartViewFlags, 0x10);
    s.lyric->Data().SetU8(LyricRec::ViewFlags, 0x01);
    s.lyric->Data().SetU16(LyricRec::Extender, 64);
    const Strings calls = Record(s);
    // The hyphen is drawn before the syllable, so index 0 below is the hyphen and index 1 the
    // text. Number and syllable form one string, and the extender therefore starts after the width
    // of "1.Glo", not of "Glo".
    EXPECT_EQ(Texts(calls), Strings({"-", "1.Glo"}));
    // The text's ink at the box's left edge, the hyphen's at its item's.
    const double n = -std::lround(Pad(8));
    const std::vector<double> hyphen = Numbers(Calls(calls, "TextOut").at(0));
    const std::vector<double> text = Numbers(Calls(calls, "TextOut").at(1));
    // Pad(8) is 8 * 96 / 72 / 6, about 1.78, and n is -2. The hyphen is thus expected at about
    // 149.78 and the text at about 119.78, a fraction left of their rectangles.
    EXPECT_NEAR(hyphen[0], 150 + n + Pad(8), 1e-3);
    EXPECT_NEAR(text[0], 120 + n + Pad(8), 1e-3);
    EXPECT_EQ(text[1], 140);
    // The extender from the end of the line to the box's right, a line
    // advance down less 3 units.
    const double advance = std::lround(MeasureIn(Times, 8, "A").Height());
    const double width = TextWidthIn(Times, 8, "1.Glo");
    // The staff lines are Line calls too, so the extender is taken as the last one.
    const std::vector<double> extender = Numbers(Drawn(calls, "Line").back());
    ASSERT_EQ(extender.size(), 4u);
    EXPECT_NEAR(extender[0], 120 + width, 1e-3);
    EXPECT_EQ(extender[1], 140 + advance - 3);
    // The box ends at 200, so the line stops one pixel inside it.
    EXPECT_EQ(extender[2], 199);
}

TEST(Lyrics, LinesAlignedInTheirBox) {
    const double n = -std::lround(Pad(8));
    for (int align : {0, 1, 2}) {
        LyricCase s(itExpression, {"dolce", "e legato"});
        // The alignment sits above the low four bits of ViewFlags: 0 is left, 1 becomes 0x10 for
        // centred and 2 becomes 0x20 for right.
        s.lyric->Data().SetU8(LyricRec::ViewFlags, static_cast<uint8_t>(align << 4));
        const Strings texts = Calls(Record(s), "TextOut");
        ASSERT_EQ(texts.size(), 2u);
        const double advance = std::lround(MeasureIn(Times, 8, "A").Height());
        for (int i = 0; i < 2; ++i) {
            const std::string line = i == 0 ? "dolce" : "e legato";
            const double w = TextWidthIn(Times, 8, line);
            const double x = align == 1 ? std::lround((80 - w) / 2) : align == 2 ? std::lround(80 - w) : 0;
            const std::vector<double> at = Numbers(texts[i]);
            EXPECT_NEAR(at[0], 120 + x + n + Pad(8), 1e-3) << align;
            EXPECT_EQ(at[1], 140 + i * advance) << align;
        }
    }
}

TEST(Lyrics, ARotatedInstrumentName) {
    LyricCase s(itPartName, {"Piano"}, Px(100, 100, 110, 140));
    s.lyric->Data().SetU16(LyricRec::Rotation, 90);
    const Strings calls = Record(s);
    // The turned block's corner on the box's top-left: moved down by its width.
    const double wb = TextWidthIn(Times, 8, "PianoA") - TextWidthIn(Times, 8, "A");
    // The width of "A" is taken off that of "PianoA", so whatever padding both measurements
    // contain cancels out and only the name's own width moves the block down from 100.
    EXPECT_EQ(Drawn(calls, "TranslateTransform"), Strings{"TranslateTransform(100," + FormatCoord(100 + std::lround(wb)) + ")"});
    EXPECT_EQ(Drawn(calls, "RotateTransform"), Strings{"RotateTransform(-90)"});
    EXPECT_EQ(Texts(calls), Strings{"Piano"});
    // The transforms already carry the box's position, so within the turned block the text starts
    // at its padding alone.
    EXPECT_NEAR(Numbers(Calls(calls, "TextOut").at(0))[0], Pad(8), 1e-3);
}

TEST(Lyrics, NoNameForAPartWithoutShownRows) {
    LyricCase s(itPartName, {"Piano"});
    // Only the part's flags in the system change; the name keeps its text and box, so it is the
    // part that suppresses it.
    s.Row(0, 0).SystemPart->Flags = 1;
    EXPECT_TRUE(Calls(Record(s), "TextOut").empty());
}

TEST(Lyrics, TheSelectedCharactersOfAnEditedSyllable) {
    LyricCase s(itLyric, {"Glory"});
    s.lyric->Data().SetU8(LyricRec::PartViewFlags, 0x10);
    Select(s, *s.item);
    s.view.SetTextEditItem(s.lyric);
    // Caret line and character, then the selection: characters 1 to 3 of line 0.
    const int32_t values[6] = {0, 3, 1, 0, 3, 0};
    // The caret pair is line then character, but the two selection pairs are character then line.
    // The end is exclusive: 1 to 3 covers "lo" and splits "Glory" into three pieces. Copying after
    // SetTextEditItem makes these values the ones that count.
    std::copy(std::begin(values), std::end(values), s.view.FTextEditValues);
    const Strings calls = Record(s);
    // No verse number while edited; "lo" in white on the highlight.
    EXPECT_EQ(Texts(calls), Strings({"G", "lo", "ry"}));
    const Strings texts = Calls(calls, "TextOut");
    EXPECT_NE(texts[1].find("$00FFFFFF"), std::string::npos) << texts[1];
    EXPECT_EQ(texts[0].find("$00FFFFFF"), std::string::npos) << texts[0];
    const Strings fills = Calls(calls, "FillRect");
    ASSERT_FALSE(fills.empty());
    // The highlight is looked for in the last fill recorded.
    EXPECT_NE(fills.back().find("brush($00B59284,solid)"), std::string::npos) << fills.back();
    // No selection handle on the edited item.
    EXPECT_EQ(Calls(calls, "Rectangle").size(), 0u);
}

TEST(Lyrics, BackgroundsByFillStyle) {
    struct TCase {
        uint8_t Style;
        std::string Brush; // empty: none
    };
    // Style 0 is a solid fill, so a zeroed field does not mean "no background"; style 1 does.
    // Style 40 draws no fill either.
    for (const TCase& c : {TCase{0, "brush($00DDEEFF,solid)"}, TCase{1, ""}, TCase{2, "brush($00DDEEFF,horizontal)"},
                           TCase{40, ""}}) {
        LyricCase s(itExpression, {"cresc."});
        s.lyric->Data().SetU8(LyricRec::BackSwitch, c.Style);
        s.lyric->Data().SetU32(LyricRec::BackColor, 0xDDEEFF);
        const Strings fills = Calls(Record(s), "FillRect");
        if (c.Brush.empty()) {
            EXPECT_TRUE(fills.empty()) << int(c.Style);
        } else {
            ASSERT_EQ(fills.size(), 1u) << int(c.Style);
            EXPECT_NE(fills[0].find(c.Brush), std::string::npos) << fills[0];
        }
    }
}

// Music symbols inside a text, which text fonts lack, are the music font's
// glyphs on the text's baseline; the text goes on after them.
TEST(Lyrics, MusicSymbolsInATextAreMusicFontGlyphs) {
    struct TCase {
        const char* Name;
        std::string Line;
        Strings Texts;  // the pieces in the text font
        Strings Glyphs; // the music font codes between them
    };
    // An empty piece produces no text call: a line that starts or ends with a symbol lists only
    // the text that remains. The last case shows that a character outside ASCII does not by itself
    // leave the text font.
    const TCase cases[] = {
        {"beat note", "Allegro \u2669 = 120", {"Allegro ", " = 120"}, {"44"}},
        {"flat in a name", "Clarinet in B\u266D", {"Clarinet in B"}, {"64"}},
        {"G clef of the music block", "\U0001D11E clef", {" clef"}, {"34"}},
        {"private code point of the music font", "\uE1D5=\uE1D7", {"="}, {"44", "45"}},
        {"segno and coda", "D.S. \U0001D10B al \U0001D10C", {"D.S. ", " al "}, {"120", "121"}},
        {"no symbol", "dolce \u00E9", {"dolce \u00E9"}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        LyricCase s(itExpression, {c.Line});
        const Strings calls = Record(s);
        EXPECT_EQ(Texts(calls), c.Texts);
        const Strings glyphs = Calls(calls, "DrawGlyph");
        Strings codes;
        for (const auto& g : glyphs) {
            codes.push_back(FormatCoord(Numbers(g)[2]));
            // The comma after the name makes the whole font name match, not just its beginning.
            EXPECT_NE(g.find("font(" + s.score.MusicFontNames().at(0) + ","), std::string::npos) << g;
        }
        EXPECT_EQ(codes, c.Glyphs);
        // Each piece starts where the one before ends.
        const Strings texts = Calls(calls, "TextOut");
        // This applies to the beat note and to segno and coda, the cases with text on both sides
        // of a first glyph. The others draw fewer than two pieces of text.
        if (!glyphs.empty() && texts.size() >= 2)
            EXPECT_GT(Numbers(texts[1])[0], Numbers(glyphs[0])[0] + 2);
    }
}

// --- chord symbols ----------------------------------------------------------------

struct ChordCase : OneStaff {
    TQVChord* chord = Element<TQVChord>(*this, itChordSymbol);
    explicit ChordCase(std::vector<uint8_t> bytes) {
        // The data has to be set before the loop below, which spaces out the segments found in the
        // chord. Positions are in eighths of a pixel, so 48 a token makes 6 pixels.
        chord->SetChordData(bytes);
        // The layout places the tokens; here 6 pixels apart.
        for (size_t i = 0; i < chord->Segments.size(); ++i) chord->Segments[i].XStart = static_cast<int16_t>(48 * i);
        SetVoice(chord, 0, 0);
        At(chord, 0, 120, 60, 170, 72);
    }
};

TEST(ChordSymbols, TokensInTheChordFontAndAccidentalsInTheMusicFont) {
    ChordCase s({3, 1, 0x10, 0x20, 0x12, 0x04}); // C#m7/G
    const Strings calls = Record(s);
    EXPECT_EQ(Texts(calls), Strings({"C", "m", "7", "/", "G"}));
    const Strings texts = Calls(calls, "TextOut");
    // The sharp is the second token and is not a text, so the texts jump from 120 to 132 and 126
    // is left to the glyph checked below.
    const double xs[5] = {120, 132, 138, 144, 150};
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_NEAR(Numbers(texts[i])[0], xs[i], 1e-3) << texts[i];
        EXPECT_NE(texts[i].find("font(Times New Roman,8pt@96,"), std::string::npos) << texts[i];
    }
    // The sharp: the music font's "B" at one and a half times the size.
    const Strings glyphs = Calls(calls, "DrawGlyph");
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(Numbers(glyphs[0])[0], 126);
    EXPECT_EQ(Numbers(glyphs[0])[2], 'B');
    // One and a half times the 8 points of the chord font is 12.
    EXPECT_NE(glyphs[0].find("font(Corvant Glyphs,12pt@96,"), std::string::npos) << glyphs[0];

    ChordCase flat({1, 0, 0x26}); // Bb
    const Strings flatGlyphs = Calls(Record(flat), "DrawGlyph");
    ASSERT_EQ(flatGlyphs.size(), 1u);
    EXPECT_EQ(Numbers(flatGlyphs[0])[2], 64);
    EXPECT_NE(flatGlyphs[0].find("12pt"), std::string::npos) << flatGlyphs[0];
}

TEST(ChordSymbols, NoChord) {
    ChordCase s({0, 0});
    const Strings calls = Record(s);
    EXPECT_EQ(Texts(calls), Strings{"N.C."});
    EXPECT_TRUE(Calls(calls, "DrawGlyph").empty());
}

TEST(ChordSymbols, AHiddenSymbolShowsOnlyItsCorners) {
    ChordCase s({1, 0, 0x00});
    s.chord->Data().SetU8(ChordRec::ViewFlags, 0x80);
    // The fixture does not keep the item that At returns, so it is reached through the chord.
    Select(s, *s.chord->LayoutItem);
    const Strings calls = Record(s);
    EXPECT_TRUE(Calls(calls, "TextOut").empty());
    EXPECT_EQ(Calls(calls, "Polyline").size(), 4u);
}

// --- measure numbers and rehearsal marks ----------------------------------------------

struct NumberCase : OneStaff {
    TQVMark* mark = nullptr;
    TQVCalcItem* item = nullptr;
    // Both column numbers are set whatever the type, and they differ, so a mark that printed the
    // wrong one would be noticed.
    NumberCase(uint8_t type, uint8_t flags, uint8_t value = 0) {
        mark = Element(*this, type);
        mark->SetValue(value);
        mark->Data().SetU8(MarkRec::ViewFlags, flags);
        item = &At(mark, 0, 120, 80, 140, 90);
        column->MeasureNumber = 12;
        column->RehearsalNumber = 27;
    }
};

TEST(MeasureNumbers, TextsOfNumbersAndRehearsalMarks) {
    struct TCase {
        uint8_t Type;
        uint8_t Flags;
        uint8_t Value;
        std::string Text;
    };
    // Rehearsal letters count from 1 and double after Z: 1 is "A", 26 would be "Z" and 27 is "AA".
    // The flag 0x40 depends on the type: a measure number then prints its item's number, a
    // rehearsal mark prints digits instead of letters.
    const TCase cases[] = {
        {itMeasureNumber, 0, 0, "12"},
        {itMeasureNumber, 0, 1, "12 (13)"},
        // Numbered by staff groups: the item's own number.
        {itMeasureNumber, 0x40, 0, "40"},
        {itRehearsal, 0, 0, "AA"},
        {itRehearsal, 0x40, 0, "27"},
    };
    for (const TCase& c : cases) {
        NumberCase s(c.Type, c.Flags, c.Value);
        // Set in every case, so the rows that expect 12 or 27 also show that the item's number is
        // ignored without the flag.
        s.item->Number = 40;
        EXPECT_EQ(Texts(Record(s)), Strings{c.Text}) << c.Text;
    }
    NumberCase first(itRehearsal, 0);
    first.column->RehearsalNumber = 1;
    EXPECT_EQ(Texts(Record(first)), Strings{"A"});
}

TEST(MeasureNumbers, NotPrintedWithoutThePrintSetting) {
    for (TQVWindowStyle style : {TQVWindowStyle::wsNormal, TQVWindowStyle::wsPreview, TQVWindowStyle::wsPrint,
                                 TQVWindowStyle::wsExport}) {
        NumberCase s(itMeasureNumber, 0);
        s.score.Settings().SetU8(ScoreRec::PrintMeasureNumbers, 0);
        s.view.Style = style;
        // With the setting off, only the normal window still shows the number; preview, print and
        // export drop it. With it on, the four styles agree.
        EXPECT_EQ(Calls(Record(s), "TextOut").size(), style == TQVWindowStyle::wsNormal ? 1u : 0u) << int(style);
        s.score.Settings().SetU8(ScoreRec::PrintMeasureNumbers, 1);
        EXPECT_EQ(Calls(Record(s), "TextOut").size(), 1u) << int(style);
    }
}

TEST(MeasureNumbers, BordersAroundTheText) {
    // A circle round a rectangle 20 wide and 10 high: 19 square, centred.
    NumberCase circle(itMeasureNumber, 0x20);
    // The longer side, 20, less one gives the 19. Centred on the item's height, the circle runs
    // from 75 to 94 and so reaches beyond the item's 80 to 90.
    EXPECT_EQ(Drawn(Record(circle), "Ellipse"), Strings{"Ellipse(120,75,139,94)"});
    NumberCase box(itMeasureNumber, 0x10);
    EXPECT_EQ(Drawn(Record(box), "Rectangle"), Strings{"Rectangle(120,80,139,89)"});
    // A rehearsal mark's border is inset by its pen: twice as far at 200 %.
    NumberCase ellipse(itRehearsal, 0x08);
    // The border bits differ by type: measure numbers use 0x10 for a box and 0x20 for a circle,
    // rehearsal marks 0x04 for a box and 0x08 for an ellipse.
    EXPECT_EQ(Drawn(Record(ellipse), "Ellipse"), Strings{"Ellipse(120,80,139,89)"});
    NumberCase large(itRehearsal, 0x04);
    large.item->SizePercent = 200;
    // Only the right and bottom edges move in, from 139 and 89 to 138 and 88; the left and top
    // stay at the item's corner.
    EXPECT_EQ(Drawn(Record(large), "Rectangle"), Strings{"Rectangle(120,80,138,88)"});
}

TEST(MeasureNumbers, ASuppressedNumberKeepsItsMarks) {
    NumberCase s(itMeasureNumber, 0x10);
    // Here the layout item is hidden, not the mark's record, whose flags still ask for a box.
    s.item->Flags = CalcFlag::Hidden | CalcFlag::Ledger;
    Select(s, *s.item);
    const Strings calls = Record(s);
    EXPECT_TRUE(Calls(calls, "TextOut").empty());
    // The box would be a Rectangle call as well, so a count of exactly two also shows that the
    // border went away with the number.
    EXPECT_TRUE(Calls(calls, "Rectangle").size() == 2u); // the blue marks' bars
    EXPECT_EQ(Calls(calls, "Polyline").size(), 4u);
}

} // namespace
