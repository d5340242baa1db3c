/*
 * Checks the free functions behind notation arithmetic and text parsing, mostly with tables of
 * inputs and expected results. The tables cover tuplets, pitch limits, key signatures, clefs and
 * volta numbers, and they include values outside the valid range to pin down the fallbacks.
 * Further tests read page and flag fields from raw item records, reset a presentation record, and
 * look up names whose table positions serve as codes. The formatted-text tests turn each token
 * list into readable strings through one helper, so a failure shows the token's kind, code, line
 * and text together.
 */
#include "model/chord.h"
#include "model/graphics.h"
#include "model/item.h"
#include "model/musichelpers.h"
#include "model/oleobject.h"
#include "model/qvtypes.h"
#include "model/text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace qv;

namespace {

// Passed wherever the key is not a free one, and as a free key that alters no step.
constexpr TQVKeyEntries NoEntries{};

// A free-key entry: step in bits 8-11, accidental kind in the low byte.
constexpr uint16_t Entry(int step, int kind) {
    // Step 5 with kind 3 gives 0x0503. Since an entry of 0 counts as empty, an entry for step 0 is
    // told apart only by its kind.
    return static_cast<uint16_t>(step << 8 | kind);
}

} // namespace

// --- tuplets -----------------------------------------------------------------

TEST(MusicHelpers, TupletBaseByNumberUnlessGiven) {
    // A base other than 0 wins over the table, so 3 with base 5 gives 5. Numbers without a table
    // entry, such as 0, 1 and 13, give 1. ScaleTupletDuration multiplies by that base and does not
    // divide by the number: 64 in a triplet gives 128.
    struct Case {
        int number, base, expected;
    };
    const Case cases[] = {
        {2, 0, 3},   {3, 0, 2},   {4, 0, 3},  {5, 0, 4},  {6, 0, 4},  {7, 0, 4},
        {8, 0, 6},   {9, 0, 8},   {10, 0, 8}, {11, 0, 6}, {12, 0, 8}, {13, 0, 1},
        {21, 0, 24}, {22, 0, 12}, {0, 0, 1},  {1, 0, 1},  {3, 5, 5},  {13, 7, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetTupletBase(c.number, c.base), c.expected) << c.number << ":" << c.base;
        EXPECT_EQ(ScaleTupletDuration(c.number, c.base, 64), 64 * c.expected) << c.number << ":" << c.base;
    }
}

// The product is formed before the division: 128 x 2 div 3 is 85, where dividing first would give
// 84. The ratios are not those of GetTupletBase, which gives 4 for the number 7 while 8 is used
// here, so one table cannot serve both functions. With an explicit base the duration is only
// divided by the number.
TEST(MusicHelpers, TupletNoteDurationTruncates) {
    struct Case {
        int number;
        bool explicitBase;
        int duration, expected;
    };
    const Case cases[] = {
        {3, false, 128, 85},  // 128 x 2 div 3
        {7, false, 128, 146}, // 128 x 8 div 7
        {2, false, 128, 192}, {4, false, 128, 96}, {21, false, 128, 18}, {22, false, 128, 17},
        {5, false, 128, 102}, {6, false, 128, 85}, {8, false, 128, 96},  {9, false, 128, 113},
        {11, false, 128, 11}, // any other number: Duration div Number
        {3, true, 128, 42},   // explicit base: Duration div Number
        {0, false, 128, 128}, // no tuplet, no division by zero
        {0, true, 128, 128},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TupletNoteDuration(c.number, c.explicitBase, c.duration), c.expected)
            << c.number << (c.explicitBase ? " explicit" : "");
}

// --- pitch -------------------------------------------------------------------

TEST(MusicHelpers, ClampNotePitchKeepsTheRange) {
    struct Case {
        int octave, step, octaveOut, stepOut;
    };
    const Case cases[] = {
        {0, 3, 1, 5}, {-4, 6, 1, 5}, {1, 4, 1, 5},  {1, 5, 1, 5}, {1, 6, 1, 6},
        {9, 0, 9, 0}, {9, 1, 9, 0},  {10, 0, 9, 0}, {4, 2, 4, 2}, {8, 6, 8, 6},
    };
    for (const Case& c : cases) {
        // The function changes its arguments in place, so it gets copies and the case stays intact
        // for the failure message.
        int octave = c.octave, step = c.step;
        ClampNotePitch(octave, step);
        EXPECT_EQ(octave, c.octaveOut) << c.octave << "/" << c.step;
        EXPECT_EQ(step, c.stepOut) << c.octave << "/" << c.step;
    }
}

// The argument is one less than the number of scale steps climbed: 0 is one step up, 2 semitones,
// and 6 is the full octave, 12. Past that 12 is added for each octave, so 7 gives 12 + 2 = 14.
// Negative arguments give 0.
TEST(MusicHelpers, MajorScaleSemitones) {
    struct Case {
        int n, expected;
    };
    const Case cases[] = {{-1, 0}, {-100, 0}, {0, 2},  {1, 4},  {2, 5}, {3, 7},
                          {5, 11}, {6, 12},   {7, 14}, {13, 24}}; // above the octave the scale repeats
    for (const Case& c : cases)
        EXPECT_EQ(MajorScaleSemitones(c.n), c.expected) << c.n;
}

// --- key signatures ----------------------------------------------------------

TEST(MusicHelpers, KeyHasAccidentalForSharpAndFlatKeys) {
    enum { C, D, E, F, G, A, B };
    struct Case {
        int step, key;
        bool expected;
    };
    // Keys 1 to 7 add sharps in the order F, C, G, D, A, E, B, and 11 to 17 add flats in the
    // reverse order. That is why B is altered only from key 7 among the sharp keys but already at
    // 11, and F at 1 but only at 17 among the flat keys.
    const Case cases[] = {
        {F, 0, false},
        {F, 1, true},
        {C, 1, false},
        {C, 2, true},
        {B, 6, false},
        {B, 7, true},
        {B, 11, true},
        {E, 11, false},
        {E, 12, true},
        {F, 16, false},
        {F, 17, true},
        // values that name no key alter nothing (and read no table past its end)
        {F, 8, false},
        {F, 9, false},
        {F, 10, false},
        {B, 18, false},
        {B, 19, false},
        {C, 255, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyHasAccidental(c.step, c.key, NoEntries), c.expected) << c.step << " in " << c.key;
}

TEST(MusicHelpers, FreeKeyEntriesNameTheirSteps) {
    // D flat, A sharp, an entry of an unknown kind on E; the rest empty.
    const TQVKeyEntries entries = {Entry(1, 1), Entry(5, 3), Entry(2, 9), 0, 0, 0, 0};
    // The steps are found by the content of the entries, not by their position: step 5 is matched
    // by the second entry. A matching step is not enough, as the entry's kind must be known too.
    EXPECT_TRUE(KeyHasAccidental(1, FreeKey, entries));
    EXPECT_TRUE(KeyHasAccidental(5, FreeKey, entries));
    EXPECT_FALSE(KeyHasAccidental(2, FreeKey, entries));
    // Empty entries hold step 0 but name no step.
    EXPECT_FALSE(KeyHasAccidental(0, FreeKey, entries));
    EXPECT_FALSE(KeyHasAccidental(0, FreeKey, NoEntries));
    // Entries count only in a free key.
    EXPECT_FALSE(KeyHasAccidental(1, 0, entries));
}

TEST(MusicHelpers, GetKeyAccidental) {
    // Kinds 1 to 5 give the alterations -1, -2, 1, 2 and 0 in that order. Kind 5 thus names its
    // step with a natural, which differs from a step the key does not name.
    const TQVKeyEntries entries = {Entry(0, 1), Entry(1, 2), Entry(2, 3), Entry(3, 4), Entry(4, 5), 0, 0};
    struct Case {
        int key, step, expected;
    };
    const Case cases[] = {
        {FreeKey, 0, -1}, {FreeKey, 1, -2}, {FreeKey, 2, 1}, {FreeKey, 3, 2},
        {FreeKey, 4, 0},  {FreeKey, 5, 99}, // not in the key: unchanged
        {2, 0, 1},        {2, 4, 99},       {13, 5, -1},     {13, 1, 99},
        {0, 3, 99},       {9, 3, 99},       {19, 6, 99}, // no such key
    };
    for (const Case& c : cases) {
        // 99 is no real alteration, so finding it afterwards proves that the function left the
        // argument alone. A caller has to set its own default before the call. The major flag
        // starts out false because the function must write it even when the step is not altered.
        int alteration = 99;
        bool isMajor = false;
        GetKeyAccidental(c.key, entries, 0, c.step, alteration, isMajor);
        EXPECT_EQ(alteration, c.expected) << "step " << c.step << " in " << c.key;
        EXPECT_TRUE(isMajor);
    }
    int alteration = 5;
    // Starts from the opposite value, so the false below must have been written by the call.
    bool isMajor = true;
    GetKeyAccidental(0, NoEntries, 0x11, 0, alteration, isMajor);
    EXPECT_FALSE(isMajor); // bit 0 of the flags: minor
    EXPECT_EQ(alteration, 5);
}

// --- clefs -------------------------------------------------------------------

TEST(MusicHelpers, ClefLineOffsets) {
    struct Case {
        int clef, line, shift, expected;
    };
    const Case cases[] = {
        {0, 0, 0, 0},   {1, 0, 0, 0},   {2, 0, 0, -12}, {3, 0, 0, -6},   {4, 0, 0, 7},    {5, 0, 0, -7},
        {6, 0, 0, -19}, {7, 0, 0, -10}, {8, 0, 0, -8},  {9, 0, 0, -2},   {10, 0, 0, -4},  {11, 0, 0, -10},
        {12, 0, 0, 0},  {15, 0, 0, 0},  {16, 0, 0, 14}, {17, 0, 0, -14}, {18, 0, 0, -26}, {2, 3, 0, -10},
        {2, 4, 0, -12}, {1, 1, 0, 2},   {3, 5, 0, -10}, {4, 1, 0, 5},                  // line moved
        {0, 0, 1, 7},   {0, 0, 2, 14},  {0, 0, -1, -7}, {2, 0, -2, -26}, {0, 0, 3, 0}, // octave shifts
        {19, 0, 0, 0},  {-1, 3, 0, -2}, {255, 0, 1, 7}, // outside the table: as clef 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetClefLineOffset(c.clef, c.line, c.shift), c.expected)
            << c.clef << "," << c.line << "," << c.shift;
    // An octave shift matches the clef made for it.
    EXPECT_EQ(GetClefLineOffset(0, 0, 2), GetClefLineOffset(16, 0, 0));
    EXPECT_EQ(GetClefLineOffset(2, 0, -2), GetClefLineOffset(18, 0, 0));
}

// --- volta numbers -----------------------------------------------------------

TEST(MusicHelpers, VoltaMatchesNumberTexts) {
    struct Case {
        const char* text;
        std::vector<int> playing, silent;
    };
    const Case cases[] = {
        {"1.-3.", {1, 2, 3}, {0, 4}},
        {"1., 2.", {1, 2}, {3}},
        {"1-3", {1, 2, 3}, {4, 13}}, // a range, not the number 13
        {"2-4", {2, 3, 4}, {1, 5, 24}},
        {"1, 3-4, 6", {1, 3, 4, 6}, {2, 5, 7}},
        {"1-2-4", {1, 2, 3, 4}, {5}},
        {"3-1", {1, 3}, {2}}, // a backward range matches its ends only
        {"2-", {2}, {1, 3}},  // an open range is its start
        {"-2", {1, 2}, {3}},
        {"12.", {12}, {1, 2}},
        {"x", {}, {0, 1}},
        {"99999999999999999999", {}, {1, 9}}, // no overflow
    };
    for (const Case& c : cases) {
        for (int pass : c.playing)
            EXPECT_EQ(VoltaMatches(1, c.text, pass), 0) << c.text << " pass " << pass;
        for (int pass : c.silent)
            EXPECT_EQ(VoltaMatches(1, c.text, pass), -1) << c.text << " pass " << pass;
    }
    // Without a text: the number byte against the pass.
    EXPECT_EQ(VoltaMatches(2, "", 1), 1);
    EXPECT_EQ(VoltaMatches(2, "", 2), 0);
    EXPECT_EQ(VoltaMatches(2, "", 3), -1);
}

TEST(MusicHelpers, VoltaMaxNumber) {
    struct Case {
        uint8_t number;
        const char* text;
        int expected;
    };
    // The largest number in the text counts, wherever it stands: "10, 2" gives 10 and "3-1" gives
    // 3. The text also beats a larger number byte, as 9 with "2." gives 2, while an empty text
    // leaves the byte to decide. Huge digit strings stop at 1000000 instead of overflowing.
    const Case cases[] = {
        {1, "1.-3.", 3},
        {1, "1-3", 3},
        {1, "1., 2.", 2},
        {1, "3-1", 3},
        {9, "2.", 2},
        {1, "x", 1},
        {1, "0", 1},
        {1, "10, 2", 10},
        {4, "", 4},
        {0, "", 0},
        {1, "99999999999999999999", 1000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetVoltaMaxNumber(c.number, c.text), c.expected) << c.text;
}

// --- free-placed items -------------------------------------------------------

TEST(MusicHelpers, PageAndDrawFlagsOfFreeItems) {
    struct Case {
        uint8_t type;
        int pageOffset, flagsOffset;
    };
    const Case cases[] = {
        {itText, TextRec::Page, TextRec::DrawFlags},
        {itImage, ImageRec::Page, ImageRec::DrawFlags},
        {itLine, LineRec::Page, LineRec::Caps}, // the layer bit is in the caps byte
        {itRectangle, RectRec::Page, RectRec::DrawFlags},
        {itEllipse, RectRec::Page, RectRec::DrawFlags},
        {itPolyline, PolylineRec::Page, PolylineRec::DrawFlags},
        {itCurve, PolylineRec::Page, PolylineRec::DrawFlags},
        {itOleObject, OleRec::Page, OleRec::DrawFlags},
        {itArc, ArcRec::Page, ArcRec::DrawFlags},
        {itPie, ArcRec::Page, ArcRec::DrawFlags},
        {itArcChord, ArcRec::Page, ArcRec::DrawFlags},
        {itChordFrame, FrameRec::Page, FrameRec::ViewFlags},
        {itPageMark, PageMarkRec::Page, PageMarkRec::MarkFlags},
        {itNote, -1, -1}, // not placed freely
        {itHideStaff, -1, -1},
        {0, -1, -1},
    };
    // Each record is filled with bytes from 0xC0 to 0xE7, none of which occurs in the expected
    // values, so a read at a wrong offset shows. The same filling proves that types without these
    // fields return 0 without looking at the record.
    for (const Case& c : cases) {
        TQVItem item(nullptr);
        item.SetType(c.type);
        item.Data().Resize(40);
        for (size_t i = 0; i < 40; ++i)
            item.Data().SetU8(i, static_cast<uint8_t>(0xC0 + i));
        // The two bytes of the page number differ, so a read of one byte or in the wrong byte
        // order would fail.
        if (c.pageOffset >= 0) item.Data().SetU16(static_cast<size_t>(c.pageOffset), 0x0203);
        if (c.flagsOffset >= 0) item.Data().SetU8(static_cast<size_t>(c.flagsOffset), 0x21);
        EXPECT_EQ(GetItemPage(&item), c.pageOffset >= 0 ? 0x0203 : 0) << int(c.type);
        EXPECT_EQ(GetItemDrawFlags(&item), c.flagsOffset >= 0 ? 0x21 : 0) << int(c.type);
    }
    EXPECT_EQ(GetItemPage(nullptr), 0);
    EXPECT_EQ(GetItemDrawFlags(nullptr), 0);
    TQVItem shortRecord(nullptr); // a record too short for the fields reads 0
    shortRecord.SetType(itArc);
    // Cuts the 16-bit page field in half. The low byte present gives page 4, the absent high byte
    // counting as 0.
    shortRecord.Data().Resize(ArcRec::Page + 1);
    shortRecord.Data().SetU8(ArcRec::Page, 4);
    EXPECT_EQ(GetItemPage(&shortRecord), 4);
    EXPECT_EQ(GetItemDrawFlags(&shortRecord), 0);
}

// Each field cleared by the call is first given a value other than its cleared one, so that a
// field left out would be noticed. Only the coordinated flag and the two offsets come from the
// arguments.
TEST(MusicHelpers, InitPresentationClearsTheRecord) {
    TQVItem style(nullptr);
    TQVPresentation p;
    p.UseMusicStyle = 1;
    p.UseFontStyle = 1;
    p.MusicFont = 3;
    p.FontName = "Arial";
    p.FontSize = 12;
    p.FontStyle = 5;
    p.FontColor = 0xFF;
    p.Variant = 2;
    // The style item lives on the stack, so the call may only drop this pointer and must not
    // delete what it points to.
    p.StyleItem = &style;
    InitPresentation(1, p, 45.0f, -2.5f);
    EXPECT_EQ(p.Coordinated, 1);
    EXPECT_EQ(p.UseMusicStyle, 0);
    EXPECT_EQ(p.UseFontStyle, 0);
    // Both offsets are exact in binary, so comparing floats for equality is sound here.
    EXPECT_EQ(p.OffsetX, 45.0f);
    EXPECT_EQ(p.OffsetY, -2.5f);
    EXPECT_EQ(p.MusicFont, 0);
    EXPECT_EQ(p.FontName, "");
    EXPECT_EQ(p.FontSize, 0.0f);
    EXPECT_EQ(p.FontStyle, 0);
    EXPECT_EQ(p.FontColor, 0u);
    EXPECT_EQ(p.Variant, 0);
    EXPECT_EQ(p.StyleItem, nullptr);
}

// --- formatted texts ---------------------------------------------------------

namespace {

// Each token as "kind:code line 'text'", the text cut from its line.
std::vector<std::string> Describe(const TQVWideStringList& lines) {
    // Indexed directly by a token's kind, so the order of these words has to follow the numbering
    // of the kinds.
    static const char* const Kinds[] = {"text", "tag", "empty", "close", "attr", "value"};
    std::vector<TQVTextToken> tokens;
    const int count = ParseFormattedText(lines, tokens);
    EXPECT_EQ(count, static_cast<int>(tokens.size()));
    std::vector<std::string> out;
    for (const TQVTextToken& t : tokens) {
        const std::string& line = lines.at(static_cast<size_t>(t.Line));
        std::string text;
        // First and Last are both inclusive, hence the + 1 in the length. An empty token has Last
        // before First and keeps an empty text.
        if (t.Last >= t.First)
            text = line.substr(static_cast<size_t>(t.First), static_cast<size_t>(t.Last - t.First + 1));
        out.push_back(std::string(Kinds[t.Kind]) + ":" + std::to_string(t.TagCode) + " " +
                      std::to_string(t.Line) + " '" + text + "'");
    }
    return out;
}

using Strings = std::vector<std::string>;

} // namespace

// Text resumes after a closed tag even when nothing follows, which accounts for the empty text
// tokens at the end. Tag codes ignore case. "br" on its own has code 12, but in "<br/>" the slash
// belongs to the name looked up, so the code is 0.
TEST(FormattedText, TagsAndText) {
    EXPECT_EQ(Describe({"<b>Hi</b>"}),
              (Strings{"tag:4 0 '<b>'", "text:0 0 'Hi'", "close:4 0 '</b>'", "text:0 0 ''"}));
    // A value token starts at its equals sign and keeps the opening quote, but stops before the
    // closing one. Code that wants the bare value has to strip both leading characters.
    EXPECT_EQ(Describe({"<font size=\"3\">x"}),
              (Strings{"tag:1 0 '<font'", "attr:2 0 ' size'", "value:0 0 '=\"3'", "text:0 0 'x'"}));
    EXPECT_EQ(Describe({"a<I><u>b</U></i>"}),
              (Strings{"text:0 0 'a'", "tag:5 0 '<I>'", "tag:6 0 '<u>'", "text:0 0 'b'", "close:6 0 '</U>'",
                       "close:5 0 '</i>'", "text:0 0 ''"}));
    // A slash later in the name makes an empty element; its name keeps the slash.
    EXPECT_EQ(Describe({"a<br/>b<x>"}),
              (Strings{"text:0 0 'a'", "empty:0 0 '<br/>'", "text:0 0 'b'", "tag:0 0 '<x>'", "text:0 0 ''"}));
    // A ">" outside a tag is ordinary text and does not split the token.
    EXPECT_EQ(Describe({"plain > text"}), (Strings{"text:0 0 'plain > text'"}));
}

TEST(FormattedText, Attributes) {
    // Unquoted values, blanks around "=" and between attributes: blanks inside
    // a tag never become text.
    EXPECT_EQ(Describe({"<font size=3 color=FF0000>r</font>"}),
              (Strings{"tag:1 0 '<font'", "attr:2 0 ' size'", "value:0 0 '=3'", "attr:8 0 'color'",
                       "value:0 0 '=FF0000'", "text:0 0 'r'", "close:1 0 '</font>'", "text:0 0 ''"}));
    // The first attribute token begins directly after the tag's name. With two blanks there, the
    // first blank becomes an attribute token of its own with code 0, and the name follows in the
    // next one.
    EXPECT_EQ(Describe({"<font  name = \"Arial Black\" >z"}),
              (Strings{"tag:1 0 '<font'", "attr:0 0 ' '", "attr:3 0 'name'", "value:0 0 '= \"Arial Black'",
                       "text:0 0 'z'"}));
    // An attribute without an equals sign yields no value token, so a reader cannot expect
    // attributes and values to come in pairs.
    EXPECT_EQ(Describe({"<a href=\"x\" size>t"}),
              (Strings{"tag:10 0 '<a'", "attr:11 0 ' href'", "value:0 0 '=\"x'", "attr:2 0 'size'",
                       "text:0 0 't'"}));
}

// Tag state does not carry over a line break: after the unfinished "<font si" the next line starts
// as text again. An empty line still yields one empty text token, so each line is represented.
TEST(FormattedText, LinesAndTheirEnds) {
    // Each line starts a text token; the last token of a line closes at its end.
    EXPECT_EQ(Describe({"ab", "", "<p>c"}),
              (Strings{"text:0 0 'ab'", "text:0 1 ''", "tag:9 2 '<p>'", "text:0 2 'c'"}));
    // A tag left open at the end of its line ends there.
    EXPECT_EQ(Describe({"x<font si", "y"}),
              (Strings{"text:0 0 'x'", "tag:1 0 '<font'", "attr:0 0 ' si'", "text:0 1 'y'"}));
    // Positions are byte offsets into the UTF-8 line.
    EXPECT_EQ(Describe({"\u00E9<b>\u20AC"}),
              (Strings{"text:0 0 '\u00E9'", "tag:4 0 '<b>'", "text:0 0 '\u20AC'"}));
    // Starts with three stale tokens to show that parsing replaces the list and does not append to
    // it, even when there are no lines.
    std::vector<TQVTextToken> tokens(3);
    EXPECT_EQ(ParseFormattedText({}, tokens), 0);
    EXPECT_TRUE(tokens.empty());
}

// --- name tables -------------------------------------------------------------

TEST(NameTables, EntriesAreDistinctAndFound) {
    std::set<std::string_view> names(MusicXMLElementNames.begin(), MusicXMLElementNames.end());
    // A set drops duplicates, so equal sizes mean that no name occurs twice. A duplicate would
    // hide its later position from a lookup by name.
    EXPECT_EQ(names.size(), MusicXMLElementNames.size());
    EXPECT_EQ(names.count(""), 0u);
    EXPECT_EQ(MusicXMLElementNames.front(), "work");
    EXPECT_EQ(MusicXMLElementNames.back(), "tuning-alter");
    // Pins positions in the middle of the table as well as both ends, so inserting, removing or
    // moving a name before them fails here.
    EXPECT_EQ(IndexOfName(MusicXMLElementNames, "score-partwise"), 150);
    EXPECT_EQ(IndexOfName(MusicXMLElementNames, "xml:lang"), 171);
    EXPECT_EQ(IndexOfName(MusicXMLElementNames, "Score-Partwise"), -1);
    // The third argument makes the lookup ignore case; without it the same spelling gives -1.
    EXPECT_EQ(IndexOfName(MusicXMLElementNames, "Score-Partwise", true), 150);
    // The tables differ in length and so in type; viewing them as spans lets one loop check them
    // all.
    for (auto table :
         {std::span<const std::string_view>(NoteheadValues), std::span<const std::string_view>(ClefSigns),
          std::span<const std::string_view>(HarmonyKinds),
          std::span<const std::string_view>(FormattedTextTags)}) {
        const std::set<std::string_view> distinct(table.begin(), table.end());
        EXPECT_EQ(distinct.size(), table.size()) << table.front();
    }
    // Tag codes start at 1, which leaves 0 free to mean a name that is not in the table, the empty
    // one included.
    EXPECT_EQ(FormattedTextTagCode("font"), 1);
    EXPECT_EQ(FormattedTextTagCode("BR"), 12);
    EXPECT_EQ(FormattedTextTagCode("bold"), 0);
    EXPECT_EQ(FormattedTextTagCode(""), 0);
    // The subtraction skips the one entry before "whole": whole is then 0, half 1 and quarter 2.
    EXPECT_EQ(IndexOfName(LongNoteTypes, "quarter") - 1, 2); // duration code counted from "whole"
    EXPECT_EQ(IndexOfName(NoteTypes, "quarter"), 3);
}
