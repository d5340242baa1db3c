// Barlines, repeats and endings, lyrics, chord symbols and frames.
#include "musicxmltest.h"

#include "platform/base/units.h"

using namespace qvtest;

namespace {

std::vector<qv::TQVMark*> ColumnMarks(qv::TQVScore& score, int column, uint8_t type) {
    return ItemsOf<qv::TQVMark>(Piece(score)->GetColumn(column), type);
}

std::string TwoParts(const std::string& first, const std::string& second) {
    return R"(<score-partwise><part-list><score-part id="P1"/><score-part id="P2"/></part-list><part id="P1">)" +
           first + R"(</part><part id="P2">)" + second + "</part></score-partwise>";
}

} // namespace

TEST(MusicXMLBarlines, StylesAndPlaces) {
    struct TCase {
        std::string Barline;
        uint8_t Type;
        int Position;
    };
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
        const auto marks = ColumnMarks(*score, 0, c.Type);
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks[0]->Position(), c.Position);
    }
    // A middle barline without a style adds nothing.
    auto plain = ReadText(OnePart(FirstMeasure(NoteXml("C4", 2, "half") + R"(<barline location="middle"/>)" +
                                               NoteXml("D4", 2, "half"))));
    EXPECT_TRUE(ColumnMarks(*plain, 0, qv::itBarLine).empty());
}

TEST(MusicXMLBarlines, RepeatsAndEndingsOnceForAllParts) {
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
    auto score = ReadText(TwoParts(part, part));
    EXPECT_EQ(ColumnMarks(*score, 1, qv::itRepeatStart).size(), 1u);
    const auto backward = ColumnMarks(*score, 3, qv::itRepeatEnd);
    ASSERT_EQ(backward.size(), 1u);
    EXPECT_EQ(backward[0]->Position(), 512);
    const auto voltas = ColumnMarks(*score, 2, qv::itVolta);
    ASSERT_EQ(voltas.size(), 1u);
    EXPECT_EQ(voltas[0]->SecondText, "1, 2");
    EXPECT_EQ(voltas[0]->ValueWord(), 2) << "two measures";
    const auto last = ColumnMarks(*score, 4, qv::itVolta);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0]->ValueWord(), 1);
    EXPECT_EQ(last[0]->GetEndOffsetY(qv::TQVViewStyle::vsComposition), -140) << "open at its end";
}

TEST(MusicXMLBarlines, LyricsInVerses) {
    auto score = ReadText(OnePart(FirstMeasure(
        NoteXml("C4", 2, "half",
                "<lyric number=\"1\"><syllabic>begin</syllabic><text>Hal</text></lyric>"
                "<lyric number=\"2\"><syllabic>single</syllabic><text>Sing</text></lyric>") +
        NoteXml("D4", 2, "half", "<lyric><syllabic>end</syllabic><text>lo</text><extend/></lyric>"))));
    const auto lyrics = ItemsOf<qv::TQVLyric>(Measure(*score, 0, 0), qv::itLyric);
    ASSERT_EQ(lyrics.size(), 3u);
    EXPECT_EQ(lyrics[0]->Lines, std::vector<std::string>{"Hal"});
    EXPECT_EQ(lyrics[0]->Data().U8(qv::LyricRec::Verse), 0);
    EXPECT_EQ(lyrics[1]->Data().U8(qv::LyricRec::Verse), 1);
    const double space = score->Page()->TenthsMM(qv::PageDim::LineSpace);
    EXPECT_EQ(lyrics[1]->GetOffsetY(qv::TQVViewStyle::vsComposition), qv::Round(space * 8 * 96 / 254) * 8);
    EXPECT_EQ(lyrics[2]->GetViewFlags(qv::TQVViewStyle::vsComposition) & 1, 1) << "ends a word";
    EXPECT_EQ(qv::ItemTick(lyrics[2]), 256);
}

TEST(MusicXMLBarlines, ChordSymbolStrings) {
    struct TCase {
        std::string Harmony;
        std::vector<uint8_t> Bytes;
        std::string Name;
    };
    const TCase cases[] = {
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
         {3, 1, 4, 48, 16, 0x26},
         "Gmaj/Bb"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Harmony);
        auto score = ReadText(OnePart(FirstMeasure("<harmony>" + c.Harmony + "</harmony>" + NoteXml("C4", 4, "whole"))));
        const auto chords = ItemsOf<qv::TQVChord>(Measure(*score, 0, 0), 31);
        ASSERT_EQ(chords.size(), 1u);
        ASSERT_TRUE(chords[0]->ChordData().has_value());
        EXPECT_EQ(*chords[0]->ChordData(), c.Bytes);
        std::string name;
        for (const qv::TQVChordToken& token : chords[0]->Segments) name += token.Text;
        EXPECT_EQ(name, c.Name);
    }
    // The kind's own text is what is shown.
    auto shown = ReadText(OnePart(FirstMeasure("<harmony><root><root-step>C</root-step></root><kind text=\"-7\">"
                                               "minor-seventh</kind></harmony>")));
    const auto chord = ItemsOf<qv::TQVChord>(Measure(*shown, 0, 0), 31)[0];
    ASSERT_EQ(chord->Segments.size(), 1u);
    EXPECT_EQ(chord->Segments[0].Text, "-7");
}

TEST(MusicXMLBarlines, ChordFrames) {
    auto score = ReadText(OnePart(FirstMeasure(
        "<harmony><root><root-step>G</root-step></root><kind>major</kind><frame><frame-strings>6</frame-strings>"
        "<frame-frets>5</frame-frets><frame-note><string>6</string><fret>3</fret><fingering>2</fingering>"
        "</frame-note><frame-note><string>1</string><fret>0</fret></frame-note><frame-note><string>9</string>"
        "<fret>2</fret></frame-note></frame></harmony>")));
    const auto frames = ItemsOf<qv::TQVFrame>(Measure(*score, 0, 0), 36);
    ASSERT_EQ(frames.size(), 1u);
    const qv::TQVFrame* frame = frames[0];
    EXPECT_EQ(frame->StringCount(), 6);
    EXPECT_EQ(frame->FretRowCount(), 5);
    EXPECT_EQ(frame->GetStringEntry(5), (qv::TQVFrame::TStringEntry{0, 2, 3}));
    EXPECT_EQ(frame->GetStringEntry(0), (qv::TQVFrame::TStringEntry{0, 0, 0})) << "an open string";
    EXPECT_EQ(*frame->ChordData(), (std::vector<uint8_t>{3, 0, 4, 48, 16}));
}
