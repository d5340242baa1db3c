// The completion pass: written accidentals, voices and staves, grace
// groups, the pick-up measure, system breaks and the places of texts.
#include "musicxmltest.h"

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
    // The file's breaks are kept, and no others are added.
    measures[5] = "<print new-system=\"yes\"/>" + measures[5];
    measures[8] = "<print new-page=\"yes\"/>" + measures[8];
    auto score = ReadText(OnePart(Measures(measures)));
    EXPECT_EQ(breaksOf(*score), std::vector<int>{4});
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
