// Notations and directions: ties and slurs, marks at notes, accidentals,
// lines that span measures, dynamics, words, tempo.
#include "musicxmltest.h"

using namespace qvtest;

namespace {

std::vector<const qv::TQVLiga*> Ligas(const qv::TQVNote* note) {
    std::vector<const qv::TQVLiga*> ligas;
    for (const qv::TQVItem* child : note->Children())
        if (child->ItemType() == qv::itLiga) ligas.push_back(static_cast<const qv::TQVLiga*>(child));
    return ligas;
}

std::string Notations(const std::string& content) { return "<notations>" + content + "</notations>"; }

std::string Direction(const std::string& type, const std::string& more = "", const std::string& attributes = "") {
    return "<direction" + attributes + "><direction-type>" + type + "</direction-type>" + more + "</direction>";
}

} // namespace

TEST(MusicXMLNotations, ATieLastsItsNote) {
    auto score = ReadText(OnePart(FirstMeasure(NoteXml("C4", 4, "whole", "<tie type=\"start\"/>" +
                                                                          Notations("<tied type=\"start\"/>"))) +
                                  MeasureXml(2, NoteXml("C4", 4, "whole", "<tie type=\"stop\"/>"))));
    const auto ties = Ligas(Notes(Measure(*score, 0, 0))[0]);
    ASSERT_EQ(ties.size(), 1u);
    EXPECT_EQ(ties[0]->GetViewFlags(qv::TQVViewStyle::vsComposition) & 0x10, 0x10);
    EXPECT_EQ(ties[0]->Data().U16(qv::LigaRec::Span), 512);
    EXPECT_TRUE(Ligas(Notes(Measure(*score, 0, 1))[0]).empty());
}

// A stop closes the open slur of its number, 1 without one, whatever the
// order of its attributes; it reaches across the bar line.
TEST(MusicXMLNotations, SlursCloseByTheirNumber) {
    const std::vector<std::pair<std::string, std::string>> orders = {
        {R"(<slur type="start" number="1"/>)", R"(<slur type="stop" number="1"/>)"},
        {R"(<slur number="1" type="start"/>)", R"(<slur number="1" type="stop"/>)"},
        {R"(<slur type="start"/>)", R"(<slur type="stop"/>)"},
        {R"(<slur placement="below" type="start" number="2"/>)", R"(<slur type="stop" number="2"/>)"},
    };
    for (const auto& [start, stop] : orders) {
        SCOPED_TRACE(start + stop);
        auto score = ReadText(OnePart(
            FirstMeasure(NoteXml("E4", 2, "half") + NoteXml("G4", 2, "half", Notations(start))) +
            MeasureXml(2, NoteXml("A4", 2, "half") + NoteXml("C5", 2, "half", Notations(stop)))));
        const auto slurs = Ligas(Notes(Measure(*score, 0, 0))[1]);
        ASSERT_EQ(slurs.size(), 1u);
        EXPECT_EQ(slurs[0]->GetViewFlags(qv::TQVViewStyle::vsComposition) & 0x10, 0) << "not a tie";
        EXPECT_EQ(slurs[0]->Data().U16(qv::LigaRec::Span), 256 + 256);
        EXPECT_EQ(slurs[0]->Data().U8(qv::LigaRec::EndVoice), Notes(Measure(*score, 0, 1))[1]->VoiceCode());
    }
    // Nested slurs of two numbers, and a stop of a number never started.
    auto score = ReadText(OnePart(FirstMeasure(
        NoteXml("C4", 1, "quarter", Notations(R"(<slur number="1" type="start"/>)")) +
        NoteXml("D4", 1, "quarter", Notations(R"(<slur number="2" type="start"/>)")) +
        NoteXml("E4", 1, "quarter", Notations(R"(<slur number="2" type="stop"/><slur number="3" type="stop"/>)")) +
        NoteXml("F4", 1, "quarter", Notations(R"(<slur number="1" type="stop"/>)")))));
    const auto notes = Notes(Measure(*score, 0, 0));
    EXPECT_EQ(Ligas(notes[0])[0]->Data().U16(qv::LigaRec::Span), 384);
    EXPECT_EQ(Ligas(notes[1])[0]->Data().U16(qv::LigaRec::Span), 128);
}

TEST(MusicXMLNotations, MarksAtTheirNotes) {
    struct TCase {
        std::string Notation;
        uint8_t Type;
        uint8_t Kind;
    };
    const TCase cases[] = {
        {"<articulations><staccato/></articulations>", 141, 0},
        {"<articulations><accent/></articulations>", 117, 3},
        {"<articulations><strong-accent/></articulations>", 117, 1},
        {"<articulations><tenuto/></articulations>", 117, 9},
        {"<articulations><detached-legato/></articulations>", 117, 10},
        {"<ornaments><turn/></ornaments>", 114, 0},
        {"<ornaments><mordent/></ornaments>", 115, 1},
        {"<ornaments><inverted-mordent/></ornaments>", 115, 0},
        {"<ornaments><trill-mark/></ornaments>", 113, 1},
        {"<technical><fingering>3</fingering></technical>", 122, 3},
        {"<technical><up-bow/></technical>", 133, 0},
        {"<technical><down-bow/></technical>", 133, 1},
        // A fermata takes the form of its pair that its note's stem asks for.
        {"<fermata type=\"inverted\"/>", 116, 0},
        {"<fermata>angled</fermata>", 116, 5},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Notation);
        auto score = ReadText(OnePart(FirstMeasure(NoteXml("C4", 2, "half") +
                                                   NoteXml("E4", 2, "half", Notations(c.Notation)))));
        const auto marks = ItemsOf<qv::TQVMark>(Measure(*score, 0, 0), c.Type);
        ASSERT_EQ(marks.size(), 1u);
        if (c.Type == qv::itFermata) {
            EXPECT_TRUE(marks[0]->Value() == c.Kind || marks[0]->Value() == c.Kind + 1) << int(marks[0]->Value());
        } else {
            EXPECT_EQ(marks[0]->Value(), c.Kind);
        }
        EXPECT_EQ(marks[0]->Position(), 256);
        EXPECT_EQ(marks[0]->GetViewFlags(qv::TQVViewStyle::vsComposition) & 16, 16) << "placed at its note";
    }
}

TEST(MusicXMLNotations, ATremoloStartIsListedOnce) {
    auto score = ReadText(OnePart(FirstMeasure(
        NoteXml("C4", 2, "half", Notations("<ornaments><tremolo type=\"start\">3</tremolo></ornaments>")) +
        NoteXml("E4", 2, "half", Notations("<ornaments><tremolo type=\"stop\">3</tremolo></ornaments>")))));
    const qv::TQVMeasure* measure = Measure(*score, 0, 0);
    const auto tremolos = ItemsOf<qv::TQVMark>(measure, qv::itTremolo);
    ASSERT_EQ(tremolos.size(), 2u);
    EXPECT_NE(tremolos[0], tremolos[1]);
    EXPECT_EQ(tremolos[0]->ValueWord(), 3);
    for (const qv::TQVNote* note : Notes(measure)) EXPECT_EQ(note->GetChildCount(), 0);
}

TEST(MusicXMLNotations, OneArpeggioForAChord) {
    auto score = ReadText(OnePart(FirstMeasure(
        NoteXml("C4", 4, "whole", Notations("<arpeggiate direction=\"down\"/>")) +
        NoteXml("E4", 4, "whole", Notations("<arpeggiate/>"), "<chord/>") +
        NoteXml("G4", 4, "whole", Notations("<arpeggiate/>"), "<chord/>"))));
    const auto arpeggios = ItemsOf<qv::TQVMark>(Measure(*score, 0, 0), 111);
    ASSERT_EQ(arpeggios.size(), 1u);
    EXPECT_EQ(arpeggios[0]->Value(), 2) << "arrow down";
}

TEST(MusicXMLNotations, Accidentals) {
    struct TCase {
        std::string Accidental;
        std::vector<int> Kinds;
        uint8_t Flags;
    };
    const TCase cases[] = {
        {"<accidental>double-flat</accidental>", {1}, 0},
        {"<accidental>natural-flat</accidental>", {5}, 0},
        {"<accidental>quarter-sharp</accidental>", {102}, 0},
        {"<accidental cautionary=\"yes\">natural</accidental>", {4}, 4},
        {"<accidental editorial=\"yes\">natural</accidental>", {}, 0},
        {"<accidental>slash-flat</accidental>", {}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Accidental);
        auto score = ReadText(OnePart(FirstMeasure(NoteXml("C4", 4, "whole", c.Accidental))));
        const qv::TQVNote* note = Notes(Measure(*score, 0, 0))[0];
        EXPECT_EQ(AccidentalKinds(note), c.Kinds);
        if (!c.Kinds.empty()) {
            EXPECT_EQ(static_cast<const qv::TQVMark*>(note->GetChild(0))->GetViewFlags(qv::TQVViewStyle::vsComposition),
                      c.Flags);
        }
    }
}

TEST(MusicXMLNotations, LinesAcrossMeasures) {
    auto score = ReadText(OnePart(
        FirstMeasure(Direction(R"(<wedge type="crescendo"/>)") + NoteXml("C4", 2, "half") +
                     Direction(R"(<octave-shift type="down" size="15"/>)") + NoteXml("C6", 2, "half") +
                     Direction(R"(<bracket type="start" line-end="down"/>)")) +
        MeasureXml(2, NoteXml("D4", 4, "whole")) +
        MeasureXml(3, NoteXml("E4", 2, "half") + Direction(R"(<wedge type="stop"/>)") +
                          Direction(R"(<octave-shift type="stop" size="15"/>)") +
                          Direction(R"(<bracket type="stop"/>)") + NoteXml("F4", 2, "half"))));
    const qv::TQVMeasure* first = Measure(*score, 0, 0);
    const auto hairpins = ItemsOf<qv::TQVMark>(first, qv::itDynamic);
    ASSERT_EQ(hairpins.size(), 1u);
    EXPECT_EQ(hairpins[0]->Value(), 50);
    // From 0 to the middle of the third measure, less 2.
    EXPECT_EQ(hairpins[0]->ValueWord(), 512 + 512 + 256 - 2);
    const auto shifts = ItemsOf<qv::TQVMark>(first, qv::itOctaveLine);
    ASSERT_EQ(shifts.size(), 1u);
    EXPECT_EQ(shifts[0]->Value(), 2);
    EXPECT_EQ(shifts[0]->Position(), 256);
    // Up to the stop, less 1: the F that starts there is not under it.
    EXPECT_EQ(shifts[0]->ValueWord(), 256 + 512 + 256 - 1);
    const auto brackets = ItemsOf<qv::TQVMark>(first, qv::itBracket);
    ASSERT_EQ(brackets.size(), 1u);
    EXPECT_EQ(brackets[0]->ValueWord(), 512 + 256);
    // The note under the line is kept as written, two octaves down.
    EXPECT_EQ(Octave(Notes(first)[1]), 5);
    EXPECT_EQ(Octave(Notes(Measure(*score, 0, 2))[1]), 5) << "after the line ends";
}

TEST(MusicXMLNotations, GuitarTechniques) {
    auto score = ReadText(OnePart(FirstMeasure(
        NoteXml("E4", 1, "quarter",
                Notations("<technical><hammer-on type=\"start\">H</hammer-on><string>1</string><fret>0</fret>"
                          "</technical><slide type=\"start\" number=\"1\"/>")) +
        NoteXml("F4", 1, "quarter",
                Notations("<technical><hammer-on type=\"stop\"/><string>1</string><fret>1</fret></technical>")) +
        NoteXml("G4", 2, "half", Notations("<slide type=\"stop\" number=\"1\"/>")))));
    const qv::TQVMeasure* measure = Measure(*score, 0, 0);
    const auto notes = Notes(measure);
    EXPECT_EQ(notes[0]->Data().U8(qv::NoteRec::TabString), 0);
    EXPECT_EQ(notes[0]->Data().U8(qv::NoteRec::TabFret), 1);
    EXPECT_EQ(notes[1]->Data().U8(qv::NoteRec::TabFret), 2);
    const auto legato = ItemsOf<qv::TQVMark>(measure, qv::itLegato);
    ASSERT_EQ(legato.size(), 1u);
    EXPECT_EQ(legato[0]->Position(), 0);
    EXPECT_EQ(legato[0]->ValueWord(), 128);
    const auto slides = Ligas(notes[0]);
    ASSERT_EQ(slides.size(), 1u);
    EXPECT_EQ(slides[0]->Data().U16(qv::LigaRec::Span), 256);
}

TEST(MusicXMLNotations, Dynamics) {
    auto score = ReadText(OnePart(FirstMeasure(
        Direction("<dynamics><f/><p/></dynamics>", "", " placement=\"below\"") + NoteXml("C4", 1, "quarter") +
        Direction("<dynamics><sfz/></dynamics>", "<staff>2</staff>") + NoteXml("D4", 1, "quarter") +
        NoteXml("E4", 2, "half", Notations("<dynamics><mf/></dynamics>")),
        "<staves>2</staves>")));
    const auto dynamics = ItemsOf<qv::TQVMark>(Measure(*score, 0, 0), qv::itDynamic);
    ASSERT_EQ(dynamics.size(), 3u);
    EXPECT_EQ(dynamics[0]->Value(), 0) << "the last of two";
    EXPECT_EQ(dynamics[1]->Value(), 12);
    EXPECT_EQ(dynamics[1]->Position(), 128);
    EXPECT_EQ(dynamics[1]->VoiceCode() >> 4, 1) << "on the second staff";
    EXPECT_EQ(dynamics[2]->Value(), 5);
    EXPECT_EQ(dynamics[2]->Position(), 256) << "at its note";
}

TEST(MusicXMLNotations, WordsAndTempo) {
    auto score = ReadText(R"(<score-partwise><part-list><score-part id="P1"/><score-part id="P2"/></part-list>
<part id="P1"><measure number="1"><attributes><divisions>1</divisions></attributes>
<direction><direction-type><words font-style="italic" font-weight="bold" color="#FF0000">dolce</words>
</direction-type></direction>
<direction><direction-type><metronome><beat-unit>quarter</beat-unit><beat-unit-dot/><per-minute>90</per-minute>
</metronome></direction-type><sound tempo="135"/></direction>
<note><pitch><step>C</step><octave>4</octave></pitch><duration>2</duration></note>
<direction><direction-type><words>Allegro</words></direction-type><sound tempo="140"/></direction>
<note><pitch><step>C</step><octave>4</octave></pitch><duration>2</duration></note></measure>
<measure number="2"><sound tempo="60"/><note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration>
</note></measure></part>
<part id="P2"><measure number="1"><direction><direction-type><words>second part</words></direction-type></direction>
</measure></part></score-partwise>)");
    const auto words = ItemsOf<qv::TQVLyric>(Measure(*score, 0, 0), qv::itExpression);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0]->Lines, std::vector<std::string>{"dolce"});
    EXPECT_EQ(words[0]->Data().U8(qv::LyricRec::FontStyle) & 3, 3);
    EXPECT_EQ(words[0]->Data().I32(qv::LyricRec::Color), 0x0000FF);
    // Words with a tempo carry the change.
    ASSERT_TRUE(words[1]->Action.has_value());
    EXPECT_EQ(words[1]->Action->Kind, 2);
    EXPECT_EQ(words[1]->Action->PassCount, 140);
    EXPECT_EQ(words[1]->Data().U16(qv::LyricRec::Position), 256);
    EXPECT_TRUE(ItemsOf<qv::TQVLyric>(Measure(*score, 1, 0), qv::itExpression).empty())
        << "words are read in the first part";
    // The metronome mark, the piece's tempo from the first sound, a tempo
    // mark from a later one.
    const auto metronome = ItemsOf<qv::TQVMark>(Piece(*score)->GetColumn(0), qv::itTempo);
    ASSERT_EQ(metronome.size(), 1u);
    EXPECT_EQ(metronome[0]->Value(), 2);
    EXPECT_EQ(metronome[0]->ValueWord(), 90);
    EXPECT_EQ(metronome[0]->GetViewFlags(qv::TQVViewStyle::vsComposition) & 0x10, 0x10);
    EXPECT_EQ(Piece(*score)->Tempo(), 135);
    const auto later = ItemsOf<qv::TQVMark>(Piece(*score)->GetColumn(1), qv::itTempo);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0]->ValueWord(), 60);
}

TEST(MusicXMLNotations, PedalAndSegno) {
    auto score = ReadText(OnePart(FirstMeasure(Direction("<pedal type=\"start\"/>") + Direction("<segno/>") +
                                               NoteXml("C4", 4, "whole") + Direction("<pedal type=\"stop\"/>"))));
    const auto pedals = ItemsOf<qv::TQVMark>(Measure(*score, 0, 0), 121);
    ASSERT_EQ(pedals.size(), 2u);
    EXPECT_EQ(pedals[0]->Value(), 1);
    EXPECT_EQ(pedals[1]->Value(), 0);
    EXPECT_EQ(pedals[1]->Position(), 511) << "a pedal at the measure's end stays in it";
    EXPECT_EQ(ItemsOf<qv::TQVMark>(Piece(*score)->GetColumn(0), qv::itSegno).size(), 1u);
}
