// Barlines, repeats and endings, lyrics, chord symbols and frames.
#include "musicxmltest.h"

#include "layout/anchors.h"
#include "model/columnlayout.h"
#include "platform/base/units.h"

using namespace qvtest;

namespace {

// Reads small MusicXML texts into scores and checks the items they leave in the model. Barlines,
// repeats and endings are looked up in the piece's columns, which the parts share, while lyrics,
// chord symbols and frames are looked up in one part's measure. The inputs are joined from note
// and measure snippets, read, and then searched by item type; a few tests read suite files instead
// and are skipped when the suite is absent. No score is shared between tests. Times are in ticks,
// 128 to a quarter, so a 4/4 measure ends at 512.
std::vector<qv::TQVMark*> ColumnMarks(qv::TQVScore& score, int column, uint8_t type) {
    return ItemsOf<qv::TQVMark>(Piece(score)->GetColumn(column), type);
}

// Each argument is the full run of measures of one part. The ids P1 and P2 must agree between the
// part list and the parts, because that is how MusicXML ties a part to its entry.
std::string MusicXMLBarlinesTwoParts(const std::string& first, const std::string& second) {
    return R"(<score-partwise><part-list><score-part id="P1"/><score-part id="P2"/></part-list><part id="P1">)" +
           first + R"(</part><part id="P2">)" + second + "</part></score-partwise>";
}

// Callers check HasSuite() first, because the path is built from the suite's folder. The caller
// owns the score, and item pointers taken from it are used only while it is held.
std::unique_ptr<qv::TQVScore> ReadSuiteFile(const std::string& name) {
    auto score = NewScore();
    score->LoadFromFile((SuiteFolder() / name).string());
    return score;
}

// The texts of a chord symbol's name.
std::string ChordName(const qv::TQVChord* chord) {
    // Joins the tokens in list order without separators and ignores their anchors and levels: "B",
    // "b", "m7", "/", "F" give "Bbm7/F".
    std::string name;
    for (const qv::TQVChordToken& token : chord->Segments) name += token.Text;
    return name;
}

} // namespace

// Each barline is put between two half notes, so the reader stands at tick 256 when it meets it. A
// right barline must still land at 512 and a left one at 0; only a middle one takes the reading
// position.
TEST(MusicXMLBarlines, StylesAndPlaces) {
    struct TCase {
        std::string Barline;
        uint8_t Type;
        // Ticks from the start of the measure.
        int Position;
    };
    // The second row has no location and must be placed like a right barline. The regular and the
    // dashed style share one mark type, so these rows check that a mark is there and where, not
    // which style it has.
    const TCase cases[] = {
        {R"(<barline location="right"><bar-style>light-heavy</bar-style></barline>)", 158, 512},
        {R"(<barline><bar-style>light-light</bar-style></barline>)", 157, 512},
        {R"(<barline location="left"><bar-style>heavy-light</bar-style></barline>)", 159, 0},
        // Inside the measure, at the time it is read.
        {R"(<barline location="middle"><bar-style>regular</bar-style></barline>)", 7, 256},
        {R"(<barline location="middle"><bar-style>dashed</bar-style></barline>)", 7, 256},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Barline);
        auto score = ReadText(OnePart(FirstMeasure(NoteXml("C4", 2, "half") + c.Barline + NoteXml("D4", 2, "half"))));
        // The search is by type, so a barline read as another type gives an empty list and fails
        // at the size check.
        const auto marks = ColumnMarks(*score, 0, c.Type);
        // An ASSERT leaves the test at once, which keeps marks[0] from being read on an empty
        // list.
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks[0]->Position(), c.Position);
    }
    // A middle barline without a style adds nothing.
    auto plain = ReadText(OnePart(FirstMeasure(NoteXml("C4", 2, "half") + R"(<barline location="middle"/>)" +
                                               NoteXml("D4", 2, "half"))));
    EXPECT_TRUE(ColumnMarks(*plain, 0, qv::itBarLine).empty());
}

// Both parts state the same repeats and endings, as files commonly do. The marks belong to the
// shared column, so a size of 1 shows that the second part's copy added nothing. Columns count
// from 0: measure 2 is column 1.
TEST(MusicXMLBarlines, RepeatsAndEndingsOnceForAllParts) {
    // The first ending opens in measure 3 and stops in measure 4, so its two halves must be paired
    // across a bar line. The second opens and closes within measure 5, and its opening barline has
    // no location.
    const std::string part = FirstMeasure(RestXml(4, "whole"), "", "") +
                             MeasureXml(2, R"(<barline location="left"><repeat direction="forward"/></barline>)" +
                                               RestXml(4, "whole")) +
                             MeasureXml(3, R"(<barline location="left"><ending number="1, 2" type="start"/>
                                              </barline>)" + RestXml(4, "whole")) +
                             MeasureXml(4, RestXml(4, "whole") + R"(<barline location="right">
                                              <ending type="stop" number="1, 2"/><repeat direction="backward"/>
                                              </barline>)") +
                             MeasureXml(5, R"(<barline><ending number="3" type="start"/></barline>)" +
                                               RestXml(4, "whole") + R"(<barline location="right">
                                              <ending number="3" type="discontinue"/></barline>)");
    auto score = ReadText(MusicXMLBarlinesTwoParts(part, part));
    EXPECT_EQ(ColumnMarks(*score, 1, qv::itRepeatStart).size(), 1u);
    const auto backward = ColumnMarks(*score, 3, qv::itRepeatEnd);
    ASSERT_EQ(backward.size(), 1u);
    EXPECT_EQ(backward[0]->Position(), 512);
    // A volta is stored in the column where it starts and holds its length in measures: a start in
    // measure 3 and a stop in measure 4 give 2. Nothing is expected in the column of the stop.
    const auto voltas = ColumnMarks(*score, 2, qv::itVolta);
    ASSERT_EQ(voltas.size(), 1u);
    EXPECT_EQ(voltas[0]->SecondText, "1, 2");
    EXPECT_EQ(voltas[0]->ValueWord(), 2) << "two measures";
    const auto last = ColumnMarks(*score, 4, qv::itVolta);
    ASSERT_EQ(last.size(), 1u);
    // Start and end lie in the same measure, which counts as one, not zero.
    EXPECT_EQ(last[0]->ValueWord(), 1);
    // A discontinue closes the ending's span just as a stop does; the offset of the end is what
    // records that the bracket stays open there.
    EXPECT_EQ(last[0]->GetEndOffsetY(qv::TQVViewStyle::vsComposition), -140) << "open at its end";
}

TEST(MusicXMLBarlines, LyricsInVerses) {
    auto score = ReadText(OnePart(FirstMeasure(
        NoteXml("C4", 2, "half",
                "<lyric number=\"1\"><syllabic>begin</syllabic><text>Hal</text></lyric>"
                "<lyric number=\"2\"><syllabic>single</syllabic><text>Sing</text></lyric>") +
        NoteXml("D4", 2, "half", "<lyric><syllabic>end</syllabic><text>lo</text><extend/></lyric>"))));
    // The list follows the notes, and within a note the order of its lyric elements: "Hal",
    // "Sing", then "lo" of the second note.
    const auto lyrics = ItemsOf<qv::TQVLyric>(Measure(*score, 0, 0), qv::itLyric);
    ASSERT_EQ(lyrics.size(), 3u);
    EXPECT_EQ(lyrics[0]->Lines, std::vector<std::string>{"Hal"});
    // Verses are stored from 0, so number 1 becomes 0 and number 2 becomes 1.
    EXPECT_EQ(lyrics[0]->Data().U8(qv::LyricRec::Verse), 0);
    EXPECT_EQ(lyrics[1]->Data().U8(qv::LyricRec::Verse), 1);
    const double space = score->Page()->TenthsMM(qv::PageDim::LineSpace);
    // The line space is in tenths of a millimetre and 254 of these make an inch, so the product is
    // in 1/96 inch. It is rounded before the factor 8, and the order matters: a space of 17.5
    // gives 52.9, then 53 * 8 = 424, while rounding last would give 423. Verse 2 lies 8 spaces
    // down and verse 1 lies 6, so a verse takes two.
    EXPECT_EQ(lyrics[1]->GetOffsetY(qv::TQVViewStyle::vsComposition), qv::Round(space * 8 * 96 / 254) * 8);
    EXPECT_EQ(lyrics[2]->GetViewFlags(qv::TQVViewStyle::vsComposition) & 1, 1) << "ends a word";
    // The second half note starts after 2 * 128 ticks, and its lyric takes that time.
    EXPECT_EQ(qv::ItemTick(lyrics[2]), 256);
    // Without a number, on the first line below the staff.
    EXPECT_EQ(lyrics[2]->Data().U8(qv::LyricRec::Verse), 0);
    EXPECT_EQ(lyrics[2]->GetOffsetY(qv::TQVViewStyle::vsComposition), qv::Round(space * 6 * 96 / 254) * 8);
}

// A syllable that goes on a word (middle or end) has a hyphen before it; the
// first syllable of a lyric decides, not one elided into it.
TEST(MusicXMLBarlines, SyllablesJoinTheSyllableBeforeThem) {
    struct TCase {
        std::string Lyric;
        // Compared directly with the masked flag, so it is the bit's own value and not just a
        // truth value.
        int Hyphen;
        std::vector<std::string> Lines;
    };
    // An empty elision joins its syllables with the undertie U+203F, while an elision with text of
    // its own keeps that text: "tis", "_" and "in" give "tis_in". A lyric without a syllabic
    // counts as a whole word and gets no hyphen.
    const TCase cases[] = {
        {"<syllabic>single</syllabic><text>Quem</text>", 0, {"Quem"}},
        {"<syllabic>begin</syllabic><text>quae</text>", 0, {"quae"}},
        {"<syllabic>middle</syllabic><text>ri</text>", 1, {"ri"}},
        {"<syllabic>end</syllabic><text>tis</text>", 1, {"tis"}},
        {"<text>in</text>", 0, {"in"}},
        {"<syllabic>single</syllabic><text>a</text><elision/><syllabic>end</syllabic><text>ve</text>", 0,
         {"a\u203Fve"}},
        {"<syllabic>begin</syllabic><text>d</text><elision/><text>e</text><elision/><text>f</text>", 0,
         {"d\u203Fe\u203Ff"}},
        {"<syllabic>end</syllabic><text>tis</text><elision>_</elision><syllabic>begin</syllabic><text>in</text>", 1,
         {"tis_in"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Lyric);
        auto score =
            ReadText(OnePart(FirstMeasure(NoteXml("C4", 4, "whole", "<lyric number=\"1\">" + c.Lyric + "</lyric>"))));
        const auto lyrics = ItemsOf<qv::TQVLyric>(Measure(*score, 0, 0), qv::itLyric);
        // Elided syllables share one lyric item, so the size stays 1 also for the rows with
        // several texts.
        ASSERT_EQ(lyrics.size(), 1u);
        EXPECT_EQ(lyrics[0]->Data().U8(qv::LyricRec::ViewFlags) & qv::LyricFlag::Hyphen, c.Hyphen);
        EXPECT_EQ(lyrics[0]->Lines, c.Lines);
    }
}

// Laid out, a word's hyphens stand between its syllables, also across a
// bar line; the first syllable of a word has none before it.
TEST(MusicXMLBarlines, HyphensStandBetweenTheSyllablesOfAWord) {
    // Each call fills one quarter, so four calls, or the plain notes and rests put in their place,
    // make up a measure.
    auto sung = [](const std::string& syllabic, const std::string& text) {
        return NoteXml("C5", 1, "quarter",
                       "<lyric number=\"1\"><syllabic>" + syllabic + "</syllabic><text>" + text + "</text></lyric>");
    };
    const std::string plain = NoteXml("C5", 1, "quarter");
    // "se" is the last note of measure 2 and "pul" the first of measure 3, which puts one hyphen
    // across the bar line. The plain notes between "in" and "se" have no syllable and must not
    // count as the one before.
    auto score = ReadText(OnePart(
        FirstMeasure(sung("single", "Quem") + sung("begin", "quae") + sung("middle", "ri") + sung("end", "tis")) +
        MeasureXml(2, sung("single", "in") + plain + plain + sung("begin", "se")) +
        MeasureXml(3, sung("middle", "pul") + sung("end", "chro") + RestXml(2, "half"))));
    // Must come before the loop below, which collects the layout items that the geometry checks
    // read.
    score->Relayout(0, -1, -1);
    std::vector<const qv::TQVCalcItem*> items;
    std::vector<bool> joined;
    // Walks the measures in order and fills both vectors together, so index i means the same
    // syllable in each and items[i - 1] is the one sung before it.
    for (int m = 0; m < 3; ++m)
        for (const qv::TQVLyric* lyric : ItemsOf<qv::TQVLyric>(Measure(*score, 0, m), qv::itLyric)) {
            ASSERT_NE(lyric->LayoutItem, nullptr);
            items.push_back(lyric->LayoutItem);
            joined.push_back((lyric->Data().U8(qv::LyricRec::ViewFlags) & qv::LyricFlag::Hyphen) != 0);
        }
    ASSERT_EQ(items.size(), 8u);
    // The first entry must be false: the loop below reads items[i - 1] for joined syllables and
    // relies on the first one not being joined.
    EXPECT_EQ(joined, (std::vector<bool>{false, false, true, true, false, false, true, true}));
    // Rectangles are relative to the item's own tick, so edges of two items can be compared only
    // after adding where that tick stands in its column.
    auto x = [](const qv::TQVCalcItem* item, int32_t offset) {
        return qv::ColumnTickX(*item->Column(), item->Tick) + offset;
    };
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        const qv::TQVCalcItem& c = *items[i];
        if (!joined[i]) {
            // Rect covers the item with its hyphen and Rect2 the syllable alone. Without a hyphen
            // both begin at the same place.
            EXPECT_EQ(c.Rect.Left, c.Rect2.Left) << "no hyphen";
            continue;
        }
        // With a hyphen, the left edge of Rect is the hyphen's. It may touch the syllable before
        // it, hence GE, but must begin strictly left of its own syllable.
        const int32_t hyphen = x(&c, c.Rect.Left);
        EXPECT_GE(hyphen, x(items[i - 1], items[i - 1]->Rect2.Right)) << "after the syllable before";
        EXPECT_LT(hyphen, x(&c, c.Rect2.Left)) << "before its own syllable";
    }
}

// An extender reaches from its syllable to the last note of the melisma: the
// notes of the voice up to the next syllable of the verse, or up to a rest.
// It counts the time to that note's start: the layout ends the line half a
// space after it, on the note's right.
TEST(MusicXMLBarlines, ExtendersCoverTheMelisma) {
    // The text in more goes inside the lyric after its text, which is where an extend element
    // belongs. Verse 1 is the default, so only the row about other verses names one.
    auto sung = [](const std::string& text, const std::string& more = "", int verse = 1) {
        return NoteXml("C5", 1, "quarter",
                       "<lyric number=\"" + std::to_string(verse) + "\"><text>" + text + "</text>" + more + "</lyric>");
    };
    const std::string plain = NoteXml("C5", 1, "quarter");
    struct TCase {
        const char* Name;
        std::string Measures;
        // Ticks from the start of the syllable's note to the start of the last note covered. 0
        // stands both for an extender over its own note alone and for no extender.
        int Extender;
    };
    // In the first row "Ah" starts at 0 and the last note before "men" at 256, which gives 256.
    // Across the bar line "Ah" starts at 384 and the last note at 512 + 128 = 640, again 256. The
    // rest at 256 ends the line at the note on 128, though another note follows it. In the row
    // with two voices, the second voice has a note at 128 that must not lengthen the first voice's
    // line.
    const TCase cases[] = {
        {"up to the next syllable", FirstMeasure(sung("Ah", "<extend/>") + plain + plain + sung("men")), 256},
        {"across the bar line",
         FirstMeasure(sung("Quem") + plain + plain + sung("Ah", "<extend/>")) +
             MeasureXml(2, plain + plain + sung("men") + RestXml(1, "quarter")),
         256},
        {"up to a rest", FirstMeasure(sung("Ah", "<extend/>") + plain + RestXml(1, "quarter") + plain), 128},
        {"other verses do not end it",
         FirstMeasure(sung("Ah", "<extend/>") + sung("Oh", "", 2) + sung("men") + plain), 128},
        {"the end of an extender is no syllable",
         FirstMeasure(sung("Ah", "<extend type=\"start\"/>") +
                      NoteXml("C5", 1, "quarter", "<lyric number=\"1\"><extend type=\"stop\"/></lyric>") +
                      sung("men") + plain),
         128},
        {"only the notes of its own voice",
         FirstMeasure(NoteXml("C5", 2, "half", "<voice>1</voice><lyric number=\"1\"><text>Ah</text><extend/></lyric>") +
                      NoteXml("C5", 2, "half", "<voice>1</voice><lyric number=\"1\"><text>men</text></lyric>") +
                      "<backup><duration>4</duration></backup>" + NoteXml("E4", 1, "quarter", "<voice>2</voice>") +
                      NoteXml("E4", 1, "quarter", "<voice>2</voice>") + NoteXml("E4", 2, "half", "<voice>2</voice>")),
         0},
        {"its own note alone", FirstMeasure(RestXml(3, "half", "<dot/>") + sung("Ah", "<extend/>")), 0},
        {"no extend, no extender", FirstMeasure(sung("Ah") + plain + plain + sung("men")), 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto score = ReadText(OnePart(c.Measures));
        std::vector<qv::TQVLyric*> lyrics;
        // The measured syllable is found by its text, since it may stand in either measure. Lines
        // is tested for being empty first, because a lyric may hold only an extend element.
        for (int m = 0; m < Part(*score, 0)->GetMeasureCount(); ++m)
            for (qv::TQVLyric* lyric : ItemsOf<qv::TQVLyric>(Measure(*score, 0, m), qv::itLyric))
                if (!lyric->Lines.empty() && lyric->Lines[0] == "Ah") lyrics.push_back(lyric);
        ASSERT_EQ(lyrics.size(), 1u);
        EXPECT_EQ(lyrics[0]->Data().U16(qv::LyricRec::Extender), c.Extender);
    }
}

// Compares syllables and extenders of whole files as one list, so a missing, extra or misplaced
// lyric fails as well as a wrong length.
TEST(MusicXMLBarlines, SuiteExtenders) {
    if (!HasSuite()) GTEST_SKIP() << SkipMessage();
    struct TCase {
        std::string File;
        std::vector<std::pair<std::string, int>> Extenders; // syllable and extender, in order
    };
    const TCase cases[] = {
        {"61b-MultipleLyrics.xml",
         {{"1.Tra", 0}, {"2.tra", 0}, {"3.TRA", 0}, {"la", 0}, {"la", 0}, {"LA", 0}, {"la,", 0}, {"la,", 0},
          {"LA,", 0}, {"ja!", 128}, {"ja!", 128}, {"JA!", 128}, {"Tra", 0}, {"Tra", 0}, {"TRA", 0}, {"ra...", 0},
          {"ra.", 0}, {"RA...", 0}}},
        // Over notes without lyrics, across a bar line, and up to a rest.
        {"61k-Lyrics-SpannersExtenders.xml", {{"A", 128}, {"long", 0}, {"er", 256}, {"Text", 256}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        auto score = ReadSuiteFile(c.File);
        std::vector<std::pair<std::string, int>> found;
        // A lyric without text is listed as an empty string rather than passed over, so it would
        // show up as a difference.
        for (int m = 0; m < Part(*score, 0)->GetMeasureCount(); ++m)
            for (const qv::TQVLyric* lyric : ItemsOf<qv::TQVLyric>(Measure(*score, 0, m), qv::itLyric))
                found.emplace_back(lyric->Lines.empty() ? "" : lyric->Lines[0],
                                   lyric->Data().U16(qv::LyricRec::Extender));
        EXPECT_EQ(found, c.Extenders);
    }
}

// The stored chord string and the displayed name are checked apart, because a kind's text
// attribute changes only the name. Minor-seventh spelled "-7" shows as "C-7" but keeps the bytes
// of the plain kind.
TEST(MusicXMLBarlines, ChordSymbolStrings) {
    struct TCase {
        std::string Harmony;
        std::vector<uint8_t> Bytes;
        std::string Name;
    };
    // An empty text attribute differs from a missing one: it hides the quality. Minor then shows
    // as "C", while its bytes are the same as those of the row that shows "Cm".
    const TCase cases[] = {
        // A major triad is its root alone; "maj" names the major seventh.
        {"<root><root-step>C</root-step></root><kind>major</kind>", {1, 0, 0}, "C"},
        {"<root><root-step>C</root-step></root><kind>major-seventh</kind>", {3, 0, 0, 48, 18}, "Cmaj7"},
        {"<root><root-step>C</root-step></root><kind>major-sixth</kind>", {2, 0, 0, 17}, "C6"},
        {"<root><root-step>C</root-step></root><kind>major-ninth</kind>", {3, 0, 0, 48, 19}, "Cmaj9"},
        {"<root><root-step>C</root-step></root><kind>minor</kind>", {3, 0, 0, 32, 16}, "Cm"},
        {"<root><root-step>C</root-step></root><kind>minor-seventh</kind><bass><bass-step>G</bass-step></bass>",
         {3, 1, 0, 32, 18, 4},
         "Cm7/G"},
        {"<root><root-step>B</root-step><root-alter>-1</root-alter></root><kind>dominant</kind>", {2, 0, 0x26, 18}, "Bb7"},
        {"<root><root-step>F</root-step><root-alter>1</root-alter></root><kind>diminished</kind>", {2, 0, 0x13, 0x98},
         "F#dim"},
        {"<root><root-step>D</root-step></root><kind>augmented</kind>", {2, 0, 1, 0xF0}, "Daug"},
        {"<root><root-step>E</root-step></root><kind>half-diminished</kind>", {4, 0, 2, 0x20, 0x12, 0x96}, "Em7b5"},
        // A kind the chord string cannot name keeps the root alone.
        {"<root><root-step>A</root-step></root><kind>suspended-fourth</kind>", {1, 0, 5}, "A"},
        {"<root><root-step>A</root-step></root><kind>Tristan</kind>", {1, 0, 5}, "A"},
        {"<root><root-step>G</root-step></root><kind>major</kind><bass><bass-step>B</bass-step><bass-alter>-1"
         "</bass-alter></bass>",
         {1, 1, 4, 0x26},
         "G/Bb"},
        // The kind as the file spells it, between the root and the bass; the
        // chord string is the kind's all the same.
        {"<root><root-step>G</root-step></root><kind text=\"7\">dominant</kind>", {2, 0, 4, 18}, "G7"},
        {"<root><root-step>C</root-step></root><kind text=\"-7\">minor-seventh</kind>", {3, 0, 0, 32, 18}, "C-7"},
        {"<root><root-step>C</root-step></root><kind text=\"\">major</kind>", {1, 0, 0}, "C"},
        {"<root><root-step>C</root-step></root><kind text=\"\">minor</kind>", {3, 0, 0, 32, 16}, "C"},
        {"<root><root-step>F</root-step><root-alter>1</root-alter></root><kind text=\"m6\">minor-sixth</kind>",
         {3, 0, 0x13, 32, 17},
         "F#m6"},
        {"<root><root-step>B</root-step><root-alter>-1</root-alter></root><kind text=\"maj7\">major-seventh</kind>"
         "<bass><bass-step>D</bass-step></bass>",
         {3, 1, 0x26, 48, 18, 1},
         "Bbmaj7/D"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Harmony);
        auto score = ReadText(OnePart(FirstMeasure("<harmony>" + c.Harmony + "</harmony>" + NoteXml("C4", 4, "whole"))));
        const auto chords = ItemsOf<qv::TQVChord>(Measure(*score, 0, 0), 31);
        ASSERT_EQ(chords.size(), 1u);
        // The chord data is optional, so it must be known to exist before the next line
        // dereferences it.
        ASSERT_TRUE(chords[0]->ChordData().has_value());
        EXPECT_EQ(*chords[0]->ChordData(), c.Bytes);
        EXPECT_EQ(ChordName(chords[0]), c.Name);
    }
}

// A spelled kind stands where the program puts a quality: on the root's
// right, one level down; the bass follows it.
TEST(MusicXMLBarlines, SpelledChordKindTokens) {
    auto score = ReadText(OnePart(FirstMeasure(
        "<harmony><root><root-step>B</root-step><root-alter>-1</root-alter></root><kind text=\"m7\">minor-seventh"
        "</kind><bass><bass-step>F</bass-step></bass></harmony>" + NoteXml("C4", 4, "whole"))));
    const auto chords = ItemsOf<qv::TQVChord>(Measure(*score, 0, 0), 31);
    ASSERT_EQ(chords.size(), 1u);
    const qv::TQVChordTokenList& tokens = chords[0]->Segments;
    // The root's letter and its alteration are separate tokens, and so are the slash and the bass,
    // while the spelled kind stays one token whatever its length.
    ASSERT_EQ(tokens.size(), 5u);
    const std::vector<std::string> texts = {"B", "b", "m7", "/", "F"};
    for (size_t i = 0; i < tokens.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tokens[i].Text, texts[i]);
        // An anchor is the index of the token it hangs on. The first token has none before it, so
        // its anchor is left out of the check.
        if (i > 0) {
            EXPECT_EQ(tokens[i].Anchor, i - 1) << "after the token before it";
        }
    }
    EXPECT_EQ(tokens[2].Level, 1);
    // The level of the kind does not carry over to the slash.
    EXPECT_EQ(tokens[3].Level, 0);
}

// Collects the names over all measures of the first part; comparing the full list also checks the
// number and order of the symbols.
TEST(MusicXMLBarlines, SuiteChordsWithSpelledKinds) {
    if (!HasSuite()) GTEST_SKIP() << SkipMessage();
    auto score = ReadSuiteFile("71g-MultipleChordnames.xml");
    std::vector<std::string> names;
    for (int m = 0; m < Part(*score, 0)->GetMeasureCount(); ++m)
        for (const auto* chord : ItemsOf<qv::TQVChord>(Measure(*score, 0, m), qv::itChordSymbol))
            names.push_back(ChordName(chord));
    EXPECT_EQ(names, (std::vector<std::string>{"C", "F#m6", "Dm7", "G7"}));
}

TEST(MusicXMLBarlines, ChordFrames) {
    // The last frame note names string 9 on a frame of six. It must not change the string count or
    // the entries checked below.
    auto score = ReadText(OnePart(FirstMeasure(
        "<harmony><root><root-step>G</root-step></root><kind>major</kind><frame><frame-strings>6</frame-strings>"
        "<frame-frets>5</frame-frets><frame-note><string>6</string><fret>3</fret><fingering>2</fingering>"
        "</frame-note><frame-note><string>1</string><fret>0</fret></frame-note><frame-note><string>9</string>"
        "<fret>2</fret></frame-note></frame></harmony>")));
    const auto frames = ItemsOf<qv::TQVFrame>(Measure(*score, 0, 0), 36);
    ASSERT_EQ(frames.size(), 1u);
    const qv::TQVFrame* frame = frames[0];
    // Strings and rows come from the frame's own elements, not from the notes: the highest fret
    // used here is 3, yet 5 rows are expected.
    EXPECT_EQ(frame->StringCount(), 6);
    EXPECT_EQ(frame->FretRowCount(), 5);
    // String 6, the lowest, is the diagram's first; string 1 its last.
    EXPECT_EQ(frame->GetStringEntry(0), (qv::TQVFrame::TStringEntry{0, 2, 3}));
    EXPECT_EQ(frame->GetStringEntry(5), (qv::TQVFrame::TStringEntry{0, 0, 0})) << "an open string";
    // The frame holds the chord string itself, with the same bytes a plain chord symbol has for a
    // G major root.
    EXPECT_EQ(*frame->ChordData(), (std::vector<uint8_t>{1, 0, 4}));

    // A diagram from the fifth fret: rows count from there; a fret above
    // the first shown one is left out.
    auto high = ReadText(OnePart(FirstMeasure(
        "<harmony><root><root-step>A</root-step></root><kind>major</kind><frame><frame-strings>6</frame-strings>"
        "<frame-frets>4</frame-frets><first-fret>5</first-fret><frame-note><string>6</string><fret>5</fret>"
        "</frame-note><frame-note><string>5</string><fret>7</fret></frame-note><frame-note><string>4</string>"
        "<fret>2</fret></frame-note></frame></harmony>")));
    // There is no size check before this, so at(0) is used: it throws on an empty list and the
    // test fails there.
    const qv::TQVFrame* fifth = ItemsOf<qv::TQVFrame>(Measure(*high, 0, 0), 36).at(0);
    // Stored one less than the file's first fret, 5 - 1 = 4, so a row is the fret minus this
    // value.
    EXPECT_EQ(fifth->Data().U8(qv::FrameRec::FirstFret), 4);
    // Fret 5 gives row 5 - 4 = 1, and fret 7 on the next string gives 7 - 4 = 3. The index is the
    // string count minus the string's number: 6 - 6 = 0 and 6 - 5 = 1. The middle value is 6 where
    // the file names no finger.
    EXPECT_EQ(fifth->GetStringEntry(0), (qv::TQVFrame::TStringEntry{0, 6, 1}));
    EXPECT_EQ(fifth->GetStringEntry(1), (qv::TQVFrame::TStringEntry{0, 6, 3}));
    // Fret 2 would give row 2 - 4 = -2, outside the diagram, so string 4 keeps the same entry as
    // an open string.
    EXPECT_EQ(fifth->GetStringEntry(2), (qv::TQVFrame::TStringEntry{0, 0, 0}));
}
