// The completion pass: written accidentals, voices and staves, grace
// groups, the pick-up measure, system breaks and the places of texts.
#include "musicxmltest.h"

#include "interchange/musicxml/xmltags.h"

#include <algorithm>
#include <fstream>
#include <iterator>

using namespace qvtest;

namespace {

std::string Measures(const std::vector<std::string>& contents, const std::string& attributes = "") {
    std::string xml = FirstMeasure(contents[0], attributes);
    for (size_t m = 1; m < contents.size(); ++m) xml += MeasureXml(static_cast<int>(m) + 1, contents[m]);
    return xml;
}

} // namespace

// Written accidentals follow from the pitches and the key; they hold until
// the bar line.
TEST(MusicXMLCompletion, WrittenAccidentals) {
    struct TCase {
        const char* Name;
        std::string Key;
        std::vector<std::string> Measures;
        std::vector<std::vector<int>> Kinds; // per note, in order
        // The displayed accidental bytes the layout at the end of the reading
        // builds from the signs.
        std::vector<uint8_t> Alterations;
    };
    const std::string fSharp = NoteXml("F#4", 2, "half");
    const TCase cases[] = {
        {"twice in a measure", "", {fSharp + fSharp}, {{2}, {}}, {1, 0}},
        {"in its key", "<key><fifths>1</fifths></key>", {fSharp + fSharp}, {{}, {}}, {0, 0}},
        {"across the bar line", "", {fSharp + NoteXml("C4", 2, "half"), fSharp + NoteXml("C4", 2, "half")},
         {{2}, {}, {2}, {}}, {1, 0, 1, 0}},
        {"as the file writes it", "", {NoteXml("F#4", 4, "whole", "<accidental>sharp</accidental>")}, {{2}}, {1}},
        {"cancelled and again", "",
         {fSharp + NoteXml("F4", 1, "quarter", "<accidental>natural</accidental>") + NoteXml("F#4", 1, "quarter")},
         {{2}, {4}, {2}}, {1, 0x80, 1}},
        {"in another octave", "", {fSharp + NoteXml("F#5", 2, "half")}, {{2}, {2}}, {1, 1}},
        {"a flat against a key of sharps", "<key><fifths>2</fifths></key>", {NoteXml("Bb4", 4, "whole")}, {{0}},
         {0xC1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto score = ReadText(OnePart(Measures(c.Measures, c.Key)));
        size_t n = 0;
        for (size_t m = 0; m < c.Measures.size(); ++m) {
            for (const qv::TQVNote* note : Notes(Measure(*score, 0, static_cast<int>(m)))) {
                ASSERT_LT(n, c.Kinds.size());
                EXPECT_EQ(AccidentalKinds(note), c.Kinds[n]) << "note " << n;
                EXPECT_EQ(note->FConcertAccidental, c.Alterations[n]) << "note " << n;
                ++n;
            }
        }
        EXPECT_EQ(n, c.Kinds.size());
    }
}

TEST(MusicXMLCompletion, AQuarterPickup) {
    auto score = ReadText(OnePart(
        "<measure number=\"0\" implicit=\"yes\"><attributes><divisions>1</divisions><time><beats>4</beats>"
        "<beat-type>4</beat-type></time></attributes>" + NoteXml("G4", 1, "quarter") + "</measure>" +
        MeasureXml(1, NoteXml("C5", 4, "whole")) + MeasureXml(2, NoteXml("C5", 4, "whole"))));
    EXPECT_EQ(Piece(*score)->Pickup(), 0x0104);
    // The numbering starts after the pick-up.
    EXPECT_TRUE(ItemsOf<qv::TQVMark>(Piece(*score)->GetColumn(0), qv::itMeasureNumber).empty());
    const auto start = ItemsOf<qv::TQVMark>(Piece(*score)->GetColumn(1), qv::itMeasureNumber);
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0]->ValueWord(), 1);
}

TEST(MusicXMLCompletion, GraceGroups) {
    auto score = ReadText(OnePart(FirstMeasure(
        NoteXml("C5", 2, "half") + "<note><grace/><pitch><step>D</step><octave>5</octave></pitch><type>16th</type>"
                                   "</note><note><grace/><pitch><step>E</step><octave>5</octave></pitch><type>16th"
                                   "</type></note><note><grace/><pitch><step>F</step><octave>5</octave></pitch>"
                                   "<type>16th</type></note>" +
        NoteXml("G5", 2, "half") +
        "<note><grace/><pitch><step>A</step><octave>5</octave></pitch><type>eighth</type></note>")));
    const qv::TQVMeasure* measure = Measure(*score, 0, 0);
    const auto groups = ItemsOf<qv::TQVVorschlag>(measure, qv::itGraceGroup);
    ASSERT_EQ(groups.size(), 2u);
    // Three grace notes in turn before the main note.
    EXPECT_EQ(groups[0]->Position(), 256);
    ASSERT_EQ(groups[0]->GetNoteCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(qv::ItemTick(groups[0]->GetNote(i)), i * 32);
    EXPECT_EQ(groups[0]->Data().U8(qv::GraceRec::Flags) & 1, 0);
    // A grace note after the last note follows it.
    EXPECT_EQ(groups[1]->Position(), 256);
    EXPECT_EQ(groups[1]->Data().U8(qv::GraceRec::Flags) & 1, 1);
    EXPECT_EQ(Notes(measure).size(), 2u);
}

TEST(MusicXMLCompletion, VoicesOfTheFileBecomeThePartsVoices) {
    auto score = ReadText(OnePart(Measures(
        {NoteXml("E5", 2, "half", "<voice>1</voice><staff>1</staff>") +
             NoteXml("D5", 2, "half", "<voice>1</voice><staff>1</staff>") + "<backup><duration>4</duration></backup>" +
             NoteXml("C4", 4, "whole", "<voice>5</voice><staff>2</staff>"),
         // The first voice goes over to the second staff.
         NoteXml("G3", 4, "whole", "<voice>1</voice><staff>2</staff>") + "<backup><duration>4</duration></backup>" +
             RestXml(4, "whole", "<voice>5</voice><staff>2</staff>")},
        "<staves>2</staves>")));
    const qv::TQVPart* part = Part(*score, 0);
    ASSERT_EQ(part->GetStaffCount(), 2);
    EXPECT_EQ(part->GetVoiceCount(), 2);
    const qv::TQVStaff* lower = part->GetStaff(1);
    ASSERT_EQ(lower->GetVoiceCount(), 2) << "its own voice and the upper staff's";
    const auto first = Notes(Measure(*score, 0, 0));
    EXPECT_EQ(first[0]->VoiceCode(), 0x00);
    const qv::TQVNote* crossing = Notes(Measure(*score, 0, 1))[0];
    EXPECT_EQ(crossing->VoiceCode() >> 4, 1);
    EXPECT_EQ(lower->GetVoice(crossing->VoiceCode() & 15), part->GetStaff(0)->GetVoice(0));
    EXPECT_EQ(crossing->VoiceRef.VoiceId, part->GetStaff(0)->GetVoice(0)->VoiceId());
    // A rest among two voices stands aside.
    const qv::TQVPause* rest = Rests(Measure(*score, 0, 1))[0];
    EXPECT_NE(rest->GetOffsetY(qv::TQVViewStyle::vsComposition), 0);
}

// A rest moves aside only in a measure where another voice of its staff
// plays: a whole-measure rest of a measure that one voice fills stands at
// its home place, also after a measure of two voices (the staff keeps two
// voices for the whole part), and a rest among two voices stands aside.
TEST(MusicXMLCompletion, RestsMoveAsideOnlyAmongOtherVoices) {
    const std::string twoVoices = NoteXml("E5", 4, "whole", "<voice>1</voice>") +
                                  "<backup><duration>4</duration></backup>" +
                                  NoteXml("C4", 4, "whole", "<voice>2</voice>");
    const std::string wholeRest = "<note><rest measure=\"yes\"/><duration>4</duration><voice>1</voice></note>";
    auto score = ReadText(OnePart(Measures(
        {wholeRest, twoVoices, wholeRest,
         NoteXml("E5", 4, "whole", "<voice>1</voice>") + "<backup><duration>4</duration></backup>" +
             RestXml(4, "whole", "<voice>2</voice>"),
         RestXml(4, "whole", "<voice>2</voice>")})));
    struct Case {
        int Measure;
        bool Aside;
    };
    for (const Case c : {Case{0, false}, Case{2, false}, Case{3, true}, Case{4, false}}) {
        const auto rests = Rests(Measure(*score, 0, c.Measure));
        ASSERT_EQ(rests.size(), 1u) << "measure " << c.Measure + 1;
        EXPECT_EQ(rests[0]->GetOffsetY(qv::TQVViewStyle::vsComposition) != 0, c.Aside) << "measure " << c.Measure + 1;
    }
}

// Directions under the left hand of a piano (a pedal mark, a dynamic, words)
// before its first note or rest belong to that staff: the right hand's voice
// does not become a voice of both staves, so the left hand's pick-up rest
// stays on its staff instead of moving aside as a second voice's.
TEST(MusicXMLCompletion, DirectionsOfTheLowerStaffJoinNoVoiceToIt) {
    const std::string below = "<direction placement=\"below\"><direction-type>";
    auto score = ReadText(OnePart(
        "<measure number=\"0\" implicit=\"yes\"><attributes><divisions>2</divisions><time><beats>4</beats>"
        "<beat-type>4</beat-type></time><staves>2</staves></attributes>" +
        NoteXml("G4", 1, "eighth", "<voice>1</voice><staff>1</staff>") + "<backup><duration>1</duration></backup>" +
        below + "<pedal type=\"start\"/></direction-type><staff>2</staff></direction>" + below +
        "<dynamics><p/></dynamics></direction-type><staff>2</staff></direction>" + below +
        "<words>dolce</words></direction-type><staff>2</staff></direction>" +
        RestXml(1, "eighth", "<voice>5</voice><staff>2</staff>") + "</measure>" +
        MeasureXml(1, NoteXml("E5", 8, "whole", "<voice>1</voice><staff>1</staff>") +
                          "<backup><duration>8</duration></backup>" +
                          RestXml(8, "whole", "<voice>5</voice><staff>2</staff>"))));
    const qv::TQVPart* part = Part(*score, 0);
    ASSERT_EQ(part->GetStaffCount(), 2);
    EXPECT_EQ(part->GetStaff(0)->GetVoiceCount(), 1);
    EXPECT_EQ(part->GetStaff(1)->GetVoiceCount(), 1);
    for (int m = 0; m < 2; ++m) {
        const auto rests = Rests(Measure(*score, 0, m));
        ASSERT_EQ(rests.size(), 1u) << m;
        EXPECT_EQ(rests[0]->VoiceCode(), 0x10) << m;
        EXPECT_EQ(rests[0]->GetOffsetY(qv::TQVViewStyle::vsComposition), 0) << "measure " << m;
    }
    const qv::TQVMeasure* pickup = Measure(*score, 0, 0);
    for (uint8_t type : {qv::itPedal, qv::itDynamic}) {
        const auto marks = ItemsOf<qv::TQVMark>(pickup, type);
        ASSERT_EQ(marks.size(), 1u) << int(type);
        EXPECT_EQ(marks[0]->Data().U8(qv::MarkRec::VoiceCode), 0x10) << int(type);
    }
}

TEST(MusicXMLCompletion, SystemBreaksComeOnlyFromTheFile) {
    // Without breaks in the file the layout fills each system to its width:
    // no measure count sets breaks.
    std::vector<std::string> measures(10, NoteXml("C5", 4, "whole"));
    auto breaksOf = [](qv::TQVScore& score) {
        std::vector<int> breaks;
        for (int i = 0; i < Piece(score)->GetColumnCount(); ++i)
            if (Piece(score)->GetColumn(i)->Data().U8(qv::ColumnRec::SystemBreak)) breaks.push_back(i);
        return breaks;
    };
    for (int align : {14, 12, 3}) {
        SCOPED_TRACE(align);
        auto score = NewScore();
        score->SetAlign(static_cast<uint8_t>(align));
        ReadInto(*score, OnePart(Measures(measures)));
        EXPECT_EQ(breaksOf(*score), std::vector<int>{});
    }
    // The file's breaks are kept, and no others are added: its page break
    // is a page break where the page holds the file's page.
    measures[5] = "<print new-system=\"yes\"/>" + measures[5];
    measures[8] = "<print new-page=\"yes\"/>" + measures[8];
    auto score = ReadText(OnePart(Measures(measures)));
    EXPECT_EQ(breaksOf(*score), (std::vector<int>{4, 7}));
    EXPECT_EQ(Piece(*score)->GetColumn(4)->Data().U8(qv::ColumnRec::SystemBreak), qv::SystemBreakKind::WhereItFits);
    EXPECT_EQ(Piece(*score)->GetColumn(7)->Data().U8(qv::ColumnRec::SystemBreak),
              qv::SystemBreakKind::PageWhereItFits);
    EXPECT_EQ(Piece(*score)->GetColumn(7)->Data().I16(qv::ColumnRec::PageBreak), 1);
}

TEST(MusicXMLCompletion, DrumNotesTakeTheirPlaceFromTheDrumMap) {
    auto score = NewScore();
    score->SetDrumMapEntry(38, "Snare", true, 60, 255);
    score->SetDrumMapEntry(42, "Hi-hat", true, 67, 3);
    ReadInto(*score, OnePart(FirstMeasure(NoteXml("D2", 2, "half") + NoteXml("F#2", 2, "half") ),
                             R"(<score-part id="P1"><part-name>Drums</part-name><midi-instrument id="I1">
                                <midi-channel>10</midi-channel></midi-instrument></score-part>)"));
    const auto notes = Notes(Measure(*score, 0, 0));
    ASSERT_EQ(notes.size(), 2u);
    // Staff position 60 is E above middle C.
    EXPECT_EQ(Octave(notes[0]), 5);
    EXPECT_EQ(Step(notes[0]), 2);
    EXPECT_EQ(notes[0]->Data().U8(qv::NoteRec::HeadStyle), 255);
    EXPECT_EQ(Octave(notes[1]), 6);
    EXPECT_EQ(Step(notes[1]), 2);
    EXPECT_EQ(notes[1]->Data().U8(qv::NoteRec::HeadStyle), 8);
}

TEST(MusicXMLCompletion, TextsAfterTheLastNoteStayInTheMeasure) {
    auto score = ReadText(OnePart(FirstMeasure(NoteXml("C4", 3, "half", "<dot/>") + NoteXml("D4", 1, "quarter") +
                                               "<direction><direction-type><words>rit.</words></direction-type>"
                                               "</direction>")));
    const auto words = ItemsOf<qv::TQVLyric>(Measure(*score, 0, 0), qv::itExpression);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(qv::ItemTick(words[0]), 384);
}

namespace {

// The MIDI keys the notes of a part sound, measure by measure in list order.
std::vector<int> PlayKeys(qv::TQVScore& score, int part) {
    std::vector<int> keys;
    for (int m = 0; m < Part(score, part)->GetMeasureCount(); ++m)
        for (const qv::TQVNote* note : Notes(Measure(score, part, m))) keys.push_back(note->GetPlayKey());
    return keys;
}

std::string MusicXMLCompletionTwoParts(const std::string& first, const std::string& second) {
    return R"(<score-partwise><part-list><score-part id="P1"/><score-part id="P2"/></part-list><part id="P1">)" + first +
           R"(</part><part id="P2">)" + second + "</part></score-partwise>";
}

std::string Key(int fifths, const std::string& more = "") {
    return "<key" + more + "><fifths>" + std::to_string(fifths) + "</fifths></key>";
}

std::unique_ptr<qv::TQVScore> ReadSuite(const std::string& name) {
    auto score = NewScore();
    score->LoadFromFile((SuiteFolder() / name).string());
    return score;
}

} // namespace

// A note sounds the pitch the file gives it, whatever the key: a pitch the
// key would alter is written with its accidental, a natural too.
TEST(MusicXMLCompletion, NotesSoundTheirPitchesInEveryKey) {
    struct TCase {
        const char* Name;
        std::string Measures;
        std::vector<int> Keys;
        std::vector<std::vector<int>> Kinds; // the accidental marks per note
    };
    const TCase cases[] = {
        {"a C in C-flat major",
         FirstMeasure(NoteXml("C5", 2, "half") + NoteXml("Cb5", 2, "half"), Key(-7)),
         {72, 71},
         {{4}, {0}}},
        {"a C in G-flat major",
         FirstMeasure(NoteXml("C5", 2, "half") + NoteXml("C5", 2, "half"), Key(-6)),
         {72, 72},
         {{4}, {}}},
        {"an F in G major",
         FirstMeasure(NoteXml("F4", 2, "half") + NoteXml("F#4", 2, "half"), Key(1)),
         {65, 66},
         {{4}, {2}}},
        {"the key again after the bar line",
         FirstMeasure(NoteXml("B4", 4, "whole"), Key(-1)) + MeasureXml(2, NoteXml("Bb4", 4, "whole")),
         {71, 70},
         {{4}, {}}},
        // The key changes within the measure: the accidentals start anew.
        {"a key change within a measure",
         FirstMeasure(NoteXml("F#4", 1, "quarter") + "<attributes>" + Key(-2) + "</attributes>" +
                          NoteXml("F#4", 1, "quarter") + NoteXml("B4", 1, "quarter") +
                          NoteXml("Eb4", 1, "quarter"),
                      Key(2)),
         {66, 66, 71, 63},
         {{}, {2}, {4}, {}}},
        // A note sounds its alteration where the file writes no accidental:
        // the sign of a grace note holds for it alone, a staff keeps its own
        // signs, and the notes of a staff take the signs in the order of
        // their ticks, whatever the order of their voices in the file.
        {"after a grace note's sharp",
         FirstMeasure(NoteXml("F#4", 0, "eighth", "<accidental>sharp</accidental>", "<grace/>") +
                      NoteXml("F#4", 4, "whole")),
         {66},
         {{2}}},
        {"after a sharp on the other staff",
         FirstMeasure(NoteXml("F#4", 4, "whole", "<staff>1</staff><accidental>sharp</accidental>") +
                          "<backup><duration>4</duration></backup>" +
                          NoteXml("F#4", 2, "half", "<voice>5</voice><staff>2</staff>") +
                          NoteXml("F#4", 2, "half", "<voice>5</voice><staff>2</staff>"),
                      "<staves>2</staves><clef number=\"2\"><sign>G</sign><line>2</line></clef>"),
         {66, 66, 66},
         {{2}, {2}, {}}},
        {"voices in the order of their ticks",
         FirstMeasure(NoteXml("C5", 3, "half", "<dot/>") +
                          NoteXml("E4", 1, "quarter", "<accidental>natural</accidental>") +
                          "<backup><duration>4</duration></backup>" +
                          NoteXml("Eb4", 2, "half", "<voice>2</voice>") +
                          NoteXml("Eb4", 1, "quarter", "<voice>2</voice>") +
                          NoteXml("C4", 1, "quarter", "<voice>2</voice>"),
                      Key(-3)),
         {72, 63, 63, 64, 60},
         {{}, {}, {}, {4}, {}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto score = ReadText(OnePart(c.Measures));
        EXPECT_EQ(PlayKeys(*score, 0), c.Keys);
        std::vector<std::vector<int>> kinds;
        for (int m = 0; m < Part(*score, 0)->GetMeasureCount(); ++m)
            for (const qv::TQVNote* note : Notes(Measure(*score, 0, m))) kinds.push_back(AccidentalKinds(note));
        EXPECT_EQ(kinds, c.Kinds);
    }
}

// Each part reads its notes in its own key: a part whose key differs from
// the column's has a key mark of its own.
TEST(MusicXMLCompletion, EveryPartKeepsItsKey) {
    auto score = ReadText(MusicXMLCompletionTwoParts(
        FirstMeasure(NoteXml("C5", 2, "half") + NoteXml("F4", 2, "half"), Key(0)),
        FirstMeasure(NoteXml("Bb3", 2, "half") + NoteXml("B3", 2, "half"), Key(-1))));
    // The column takes the key of the first part whose key is not C major
    // (a part in C, such as drums, leads no key); each part has its own mark.
    const auto column = ItemsOf<qv::TQVMark>(Piece(*score)->GetColumn(0), qv::itKeySignature);
    ASSERT_EQ(column.size(), 1u);
    EXPECT_EQ(column[0]->Value(), 11);
    for (int p = 0; p < 2; ++p) {
        const auto own = ItemsOf<qv::TQVMark>(Measure(*score, p, 0), qv::itKeySignature);
        ASSERT_EQ(own.size(), 1u);
        EXPECT_EQ(own[0]->Value(), p == 0 ? 0 : 11);
    }
    EXPECT_EQ(PlayKeys(*score, 0), (std::vector<int>{72, 65}));
    EXPECT_EQ(PlayKeys(*score, 1), (std::vector<int>{58, 59}));
    // The B flat is in the part's key; the B natural is not.
    const auto notes = Notes(Measure(*score, 1, 0));
    EXPECT_TRUE(AccidentalKinds(notes[0]).empty());
    EXPECT_EQ(AccidentalKinds(notes[1]), std::vector<int>{4});

    // A part in C major beside one in F major, and a part that states no key,
    // read their B naturals in C major in every measure.
    const std::string second = MeasureXml(2, NoteXml("B4", 4, "whole"));
    score = ReadText(R"(<score-partwise><part-list><score-part id="P1"/><score-part id="P2"/><score-part id="P3"/>
</part-list><part id="P1">)" + FirstMeasure(NoteXml("Bb4", 4, "whole"), Key(-1)) + second +
                     R"(</part><part id="P2">)" + FirstMeasure(NoteXml("B4", 4, "whole"), Key(0)) + second +
                     R"(</part><part id="P3">)" + FirstMeasure(NoteXml("B4", 4, "whole")) + second +
                     "</part></score-partwise>");
    EXPECT_EQ(PlayKeys(*score, 0), (std::vector<int>{70, 71}));
    for (int p = 1; p < 3; ++p) {
        EXPECT_EQ(PlayKeys(*score, p), (std::vector<int>{71, 71})) << p;
        const auto marks = ItemsOf<qv::TQVMark>(Measure(*score, p, 0), qv::itKeySignature);
        ASSERT_EQ(marks.size(), 1u) << p;
        EXPECT_EQ(marks[0]->Value(), 0) << p;
    }
}

// A key for a staff other than the first leaves the part's key; the notes of
// that staff keep their pitches through their accidentals.
TEST(MusicXMLCompletion, AKeyOfTheSecondStaffLeavesThePartsKey) {
    auto score = ReadText(OnePart(FirstMeasure(
        NoteXml("F4", 4, "whole", "<staff>1</staff>") + "<backup><duration>4</duration></backup>" +
            NoteXml("C#3", 2, "half", "<staff>2</staff>") + NoteXml("F#2", 2, "half", "<staff>2</staff>"),
        "<staves>2</staves>" + Key(0, " number=\"1\"") + Key(2, " number=\"2\""))));
    const auto column = ItemsOf<qv::TQVMark>(Piece(*score)->GetColumn(0), qv::itKeySignature);
    ASSERT_EQ(column.size(), 1u);
    EXPECT_EQ(column[0]->Value(), 0);
    for (const qv::TQVNote* note : Notes(Measure(*score, 0, 0))) {
        if ((note->VoiceCode() >> 4) == 0) {
            EXPECT_EQ(note->GetPlayKey(), 65);
            EXPECT_TRUE(AccidentalKinds(note).empty());
        } else {
            EXPECT_EQ(note->GetPlayKey(), note->Position() == 0 ? 49 : 42);
            EXPECT_EQ(AccidentalKinds(note), std::vector<int>{2});
        }
    }
}

// A transposing part shows what its players read and sounds its
// transposition away; its sounding pitches are spelled in the concert key.
TEST(MusicXMLCompletion, TransposingPartsSoundTheirConcertPitch) {
    // A clarinet in A written in C major (its B sounds G sharp) beside strings
    // in A major; a bass clarinet sounds a ninth below.
    auto score = ReadText(MusicXMLCompletionTwoParts(
        FirstMeasure(NoteXml("G#4", 2, "half") + NoteXml("A4", 2, "half"), Key(3)),
        FirstMeasure(NoteXml("B4", 2, "half") + NoteXml("C5", 2, "half"),
                     Key(0) + "<transpose><diatonic>-2</diatonic><chromatic>-3</chromatic></transpose>")));
    EXPECT_EQ(Part(*score, 1)->GetTransposition(-1), -3);
    const auto column = ItemsOf<qv::TQVMark>(Piece(*score)->GetColumn(0), qv::itKeySignature);
    ASSERT_EQ(column.size(), 1u);
    EXPECT_EQ(column[0]->Value(), 3);
    EXPECT_EQ(PlayKeys(*score, 0), (std::vector<int>{68, 69}));
    EXPECT_EQ(PlayKeys(*score, 1), (std::vector<int>{68, 69}));
    const auto clarinet = Notes(Measure(*score, 1, 0));
    // Written B4 and C5; sounding G sharp and A, in A major without a sign.
    EXPECT_EQ(clarinet[0]->Data().U8(qv::NoteRec::Pitch), 0x56);
    EXPECT_EQ(clarinet[1]->Data().U8(qv::NoteRec::Pitch), 0x60);
    EXPECT_EQ(clarinet[0]->Data().U8(qv::NoteRec::WrittenPitch), 0x54);
    EXPECT_EQ(clarinet[1]->Data().U8(qv::NoteRec::WrittenPitch), 0x55);
    EXPECT_EQ(clarinet[0]->FWrittenAccidental, 0);
    for (const qv::TQVNote* note : clarinet) EXPECT_TRUE(AccidentalKinds(note).empty());

    auto bass = ReadText(OnePart(FirstMeasure(
        NoteXml("E4", 4, "whole"), "<transpose><diatonic>-1</diatonic><chromatic>-2</chromatic>"
                                   "<octave-change>-1</octave-change></transpose>")));
    EXPECT_EQ(Part(*bass, 0)->GetTransposition(-1), -14);
    EXPECT_EQ(PlayKeys(*bass, 0), std::vector<int>{50});
}

TEST(MusicXMLCompletion, SuiteTransposingInstruments) {
    if (!HasSuite()) GTEST_SKIP() << SkipMessage();
    // A trumpet in B flat, a horn in E flat and a piano play the same scale.
    auto score = ReadSuite("72a-TransposingInstruments.xml");
    const std::vector<int> scale = {60, 62, 64, 65, 67, 69, 71, 72};
    const int transpositions[] = {-2, -9, 0};
    const int keys[] = {2, 3, 0};
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(Part(*score, p)->GetTransposition(-1), transpositions[p]);
        EXPECT_EQ(PlayKeys(*score, p), scale);
        const auto own = ItemsOf<qv::TQVMark>(Measure(*score, p, 0), qv::itKeySignature);
        ASSERT_EQ(own.size(), 1u);
        EXPECT_EQ(own[0]->Value(), keys[p]);
        if (transpositions[p] == 0) continue;
        // The sounding pitches read C major: no signs.
        std::vector<int> written;
        for (int m = 0; m < 2; ++m)
            for (const qv::TQVNote* note : Notes(Measure(*score, p, m))) {
                written.push_back(note->Data().U8(qv::NoteRec::WrittenPitch));
                EXPECT_EQ(note->FWrittenAccidental, 0);
            }
        EXPECT_EQ(written, (std::vector<int>{0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x60}));
    }
    // Shown at their sounding pitches, the parts sound the same.
    score->SetTransposedDisplay(true);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(PlayKeys(*score, p), scale) << "transposed display, part " << p;
}

// An octave line moves the notes of its own staff only.
TEST(MusicXMLCompletion, OctaveLinesBelongToTheirStaff) {
    auto score = ReadText(OnePart(FirstMeasure(
        "<direction><direction-type><octave-shift type=\"down\" size=\"8\"/></direction-type><staff>1</staff>"
        "</direction>" +
            NoteXml("C6", 4, "whole", "<staff>1</staff>") + "<backup><duration>4</duration></backup>" +
            NoteXml("C3", 4, "whole", "<staff>2</staff>") +
            "<direction><direction-type><octave-shift type=\"stop\" size=\"8\"/></direction-type><staff>1</staff>"
            "</direction>",
        "<staves>2</staves>") +
        MeasureXml(2, NoteXml("C6", 4, "whole", "<staff>1</staff>"))));
    const auto notes = Notes(Measure(*score, 0, 0));
    ASSERT_EQ(notes.size(), 2u);
    for (const qv::TQVNote* note : notes) {
        if ((note->VoiceCode() >> 4) == 0) EXPECT_EQ(Octave(note), 6) << "written an octave below its sound";
        else EXPECT_EQ(Octave(note), 4) << "the other staff's note stays";
    }
    EXPECT_EQ(Octave(Notes(Measure(*score, 0, 1))[0]), 7) << "after the line's end";
    EXPECT_EQ(PlayKeys(*score, 0)[2], 84) << "the note where the line stops sounds as written";
}

// Under an octave line a note sounds the pitch the file gives it, also where
// the line stops before the next note or has a size the model draws as an
// octave.
TEST(MusicXMLCompletion, NotesUnderOctaveLinesSoundTheirPitches) {
    auto line = [](const std::string& type, const std::string& size) {
        return "<direction><direction-type><octave-shift type=\"" + type + "\" size=\"" + size +
               "\"/></direction-type></direction>";
    };
    struct TCase {
        const char* Name;
        std::string Content;
        std::vector<int> Keys;
    };
    const TCase cases[] = {
        {"an octave up",
         line("down", "8") + NoteXml("A5", 1, "quarter") + line("stop", "8") + NoteXml("C5", 3, "half", "<dot/>"),
         {81, 72}},
        {"two octaves down", NoteXml("C5", 1, "quarter") + line("up", "15") + NoteXml("C3", 1, "quarter") +
                                 NoteXml("B2", 1, "quarter") + line("stop", "15") + NoteXml("C4", 1, "quarter"),
         {72, 48, 47, 60}},
        {"a size of its own", line("down", "22") + NoteXml("A7", 2, "half") + line("stop", "22") +
                                  NoteXml("A4", 2, "half"),
         {105, 69}},
        {"another voice read after the stop",
         line("down", "8") + NoteXml("A5", 2, "half") + line("stop", "8") + "<backup><duration>2</duration></backup>" +
             NoteXml("C5", 2, "half", "<voice>2</voice>") + NoteXml("A5", 2, "half", "<voice>2</voice>"),
         {72, 81, 81}},
        {"a stop that names no staff",
         "<direction><direction-type><octave-shift type=\"down\"/></direction-type><staff>2</staff></direction>" +
             NoteXml("A5", 2, "half", "<staff>2</staff>") + line("stop", "8") +
             NoteXml("A5", 2, "half", "<staff>2</staff>"),
         {81, 81}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto score = ReadText(OnePart(FirstMeasure(c.Content, "<staves>2</staves>")));
        // By start, and by key among notes of one start.
        std::vector<std::pair<int, int>> notes;
        for (const qv::TQVNote* note : Notes(Measure(*score, 0, 0)))
            notes.push_back({note->Position(), note->GetPlayKey()});
        std::sort(notes.begin(), notes.end());
        std::vector<int> keys;
        for (const auto& note : notes) keys.push_back(note.second);
        EXPECT_EQ(keys, c.Keys);
    }
}

namespace {

// The MIDI keys the pitched notes (not grace notes) of a document sound, by
// part and measure and in ascending order, read from the document itself: its
// pitches and, for a transposing part, its first transpose element.
std::vector<std::vector<std::vector<int>>> SoundingKeysOfFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    qv::TQVTagList list;
    list.Parse(std::move(bytes));
    constexpr int Semitones[7] = {0, 2, 4, 5, 7, 9, 11};
    std::vector<std::vector<std::vector<int>>> parts;
    int transposition = 0;
    bool transposed = false, inTranspose = false;
    struct TNote {
        bool Open = false, Grace = false, Pitched = false, Whole = true;
        int Step = 0, Alter = 0, Octave = 0;
    } note;
    auto finish = [&] {
        if (note.Open && !note.Grace && note.Pitched && note.Whole && !parts.empty() && !parts.back().empty())
            parts.back().back().push_back(Semitones[note.Step] + note.Alter + 12 * (note.Octave + 1) + transposition);
        note = {};
    };
    for (const qv::TQVTag& tag : list.Tags()) {
        if (tag.IsAttribute) continue;
        const std::string text(tag.Text);
        switch (tag.Id) {
        case qv::XmlId::Part:
            if (tag.Level != 2) break;
            finish();
            parts.emplace_back();
            transposition = 0;
            transposed = false;
            break;
        case qv::XmlId::Measure:
            finish();
            if (!parts.empty()) parts.back().emplace_back();
            break;
        case qv::XmlId::Note:
            finish();
            note.Open = true;
            break;
        case qv::XmlId::Grace: note.Grace = true; break;
        case qv::XmlId::Pitch: note.Pitched = true; break;
        case qv::XmlId::Step: note.Step = std::string("CDEFGAB").find(text.empty() ? 'C' : text[0]) % 7; break;
        case qv::XmlId::Alter: {
            const double alter = std::stod(text);
            note.Whole = alter == static_cast<int>(alter);
            note.Alter = static_cast<int>(alter);
            break;
        }
        case qv::XmlId::Octave: note.Octave = std::stoi(text); break;
        case qv::XmlId::Transpose:
            inTranspose = !transposed;
            transposed = true;
            break;
        case qv::XmlId::Chromatic:
            if (inTranspose) transposition += std::stoi(text);
            break;
        case qv::XmlId::OctaveChange:
            if (inTranspose) transposition += 12 * std::stoi(text);
            break;
        case qv::XmlId::Attributes: inTranspose = false; break;
        default: break;
        }
    }
    finish();
    for (auto& part : parts)
        for (auto& keys : part) std::sort(keys.begin(), keys.end());
    return parts;
}

} // namespace

// Every pitched note of these files sounds the pitch the file gives it: in
// every key, with naturals and accidentals, under octave lines, in
// transposing parts and in parts whose staves have different keys.
TEST(MusicXMLCompletion, SuiteNotesSoundTheFilesPitches) {
    if (!HasSuite()) GTEST_SKIP() << SkipMessage();
    for (const char* name : {"01a-Pitches-Pitches.xml", "01b-Pitches-Intervals.xml", "01c-Pitches-NoVoiceElement.xml",
                             "01e-Pitches-EditorialCautionaryAccidentals.xml", "13a-KeySignatures.xml",
                             "13b-KeySignatures-ChurchModes.xml", "13e-KeySignatures-MidMeasure-Change.xml",
                             "31a-Directions.xml", "33d-Spanners-OctaveShifts.xml", "43b-MultiStaff-DifferentKeys.xml",
                             "72a-TransposingInstruments.xml", "72b-TransposingInstruments-Full.xml"}) {
        SCOPED_TRACE(name);
        const auto expected = SoundingKeysOfFile(SuiteFolder() / name);
        auto score = ReadSuite(name);
        ASSERT_EQ(Piece(*score)->GetPartCount(), static_cast<int>(expected.size()));
        for (int p = 0; p < Piece(*score)->GetPartCount(); ++p) {
            ASSERT_EQ(Part(*score, p)->GetMeasureCount(), static_cast<int>(expected[p].size()));
            for (int m = 0; m < Part(*score, p)->GetMeasureCount(); ++m) {
                std::vector<int> keys;
                for (const qv::TQVNote* note : Notes(Measure(*score, p, m))) keys.push_back(note->GetPlayKey());
                std::sort(keys.begin(), keys.end());
                EXPECT_EQ(keys, expected[p][m]) << "part " << p << ", measure " << m;
            }
        }
    }
}
