// Notes and rests: pitches, durations and their place in time (chords,
// backup and forward), dots, tuplets, beams, noteheads, voices and staves.
#include "musicxmltest.h"

using namespace qvtest;

namespace {

std::string Pitched(const std::string& pitch, const std::string& rest) {
    return "<note><pitch><step>" + pitch.substr(0, 1) + "</step><octave>" + pitch.substr(1) + "</octave></pitch>" +
           rest + "</note>";
}

std::string Triplet(const std::string& more = "") {
    return "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>" +
           more;
}

} // namespace

TEST(MusicXMLNotes, DurationsInTicks) {
    struct TCase {
        int Divisions;
        std::string Note;
        int Duration;
        int Length;
    };
    const TCase cases[] = {
        {24, Pitched("C4", "<duration>12</duration>"), 64, 64},
        {1, Pitched("C4", "<duration>1</duration>"), 128, 128},
        {1, Pitched("C4", "<duration>1</duration><type>quarter</type>"), 128, 128},
        {2, Pitched("C4", "<duration>3</duration><type>quarter</type><dot/>"), 128, 192},
        {4, Pitched("C4", "<duration>7</duration><type>quarter</type><dot/><dot/>"), 128, 224},
        {1, Pitched("C4", "<duration>8</duration><type>breve</type>"), 1024, 1024},
        {8, Pitched("C4", "<duration>1</duration><type>32nd</type>"), 16, 16},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Note);
        auto score = ReadText(OnePart(MeasureXml(
            1, "<attributes><divisions>" + std::to_string(c.Divisions) + "</divisions></attributes>" + c.Note)));
        const qv::TQVNote* note = Notes(Measure(*score, 0, 0))[0];
        EXPECT_EQ(note->Duration(), c.Duration);
        EXPECT_EQ(note->Length(), c.Length);
    }
}

TEST(MusicXMLNotes, PitchesAndAlterations) {
    struct TCase {
        std::string Pitch;
        int Step;
        int Octave;
        uint8_t Alteration;
    };
    // The displayed accidental byte the layout at the end of the reading
    // builds from the sign the reader gave the note (the reader's own
    // alteration in quarter tones serves its completion pass): the count of
    // sharps or flats, the flat side in bit 6, bit 7 shown on flats; the
    // quarter-tone signs count as one.
    const TCase cases[] = {
        {"<step>C</step><octave>4</octave>", 0, 5, 0},
        {"<step>B</step><alter>-1</alter><octave>3</octave>", 6, 4, 0xC1},
        {"<step>F</step><alter>0.5</alter><octave>5</octave>", 3, 6, 1},
        {"<step>E</step><alter>-0.5</alter><octave>4</octave>", 2, 5, 0xC1},
        {"<step>G</step><alter>2</alter><octave>4</octave>", 4, 5, 2},
        {"<step>A</step><alter>none</alter><octave>4</octave>", 5, 5, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Pitch);
        auto score = ReadText(OnePart(FirstMeasure("<note><pitch>" + c.Pitch + "</pitch><duration>4</duration>"
                                                   "<type>whole</type></note>")));
        const qv::TQVNote* note = Notes(Measure(*score, 0, 0))[0];
        EXPECT_EQ(Step(note), c.Step);
        EXPECT_EQ(Octave(note), c.Octave);
        EXPECT_EQ(note->FConcertAccidental, c.Alteration);
    }
}

TEST(MusicXMLNotes, ChordsBackupAndForward) {
    auto score = ReadText(OnePart(FirstMeasure(
        NoteXml("C4", 1, "quarter") + NoteXml("E4", 1, "quarter", "", "<chord/>") +
        NoteXml("G4", 1, "quarter", "", "<chord/>") + NoteXml("D4", 1, "quarter") +
        "<backup><duration>9</duration></backup>" + NoteXml("C3", 1, "quarter", "<voice>2</voice>") +
        "<forward><duration>2</duration><voice>2</voice></forward>" + NoteXml("G3", 1, "quarter", "<voice>2</voice>"))));
    const qv::TQVMeasure* measure = Measure(*score, 0, 0);
    ASSERT_EQ(Notes(measure).size(), 6u);
    auto note = [&](int step, int octave) -> const qv::TQVNote* {
        for (const qv::TQVNote* n : Notes(measure))
            if (Step(n) == step && Octave(n) == octave) return n;
        return nullptr;
    };
    // The chord's notes start together; the time moves on once.
    EXPECT_EQ(note(0, 5)->Position(), 0);
    EXPECT_EQ(note(2, 5)->Position(), 0);
    EXPECT_EQ(note(4, 5)->Position(), 0);
    EXPECT_EQ(note(1, 5)->Position(), 128);
    // A backup beyond the measure's start stops at its start.
    const qv::TQVNote* second = note(0, 4);
    EXPECT_EQ(second->Position(), 0);
    // A forward leaves a hidden rest in its voice.
    const auto rests = Rests(measure);
    ASSERT_EQ(rests.size(), 1u);
    EXPECT_EQ(rests[0]->Position(), 128);
    EXPECT_EQ(rests[0]->Length(), 256);
    EXPECT_EQ(rests[0]->GetViewFlags(qv::TQVViewStyle::vsComposition) & 0x80, 0x80);
    EXPECT_EQ(rests[0]->VoiceCode(), second->VoiceCode());
    EXPECT_EQ(note(4, 4)->Position(), 384);
    // The second voice is a voice of its own on the staff.
    EXPECT_NE(second->VoiceCode(), note(0, 5)->VoiceCode());
    EXPECT_EQ(Part(*score, 0)->GetStaff(0)->GetVoiceCount(), 2);
    // The measure's items are in the order of their times.
    int last = 0;
    for (const qv::TQVItem* item : measure->Items()) {
        EXPECT_GE(qv::ItemTick(item), last);
        last = std::max(last, qv::ItemTick(item));
    }
}

TEST(MusicXMLNotes, Tuplets) {
    // Triplet eighths: one tuplet, lengths 42, 43, 43, and the next note a
    // quarter after the first.
    auto score = ReadText(OnePart(FirstMeasure(
        NoteXml("C4", 1, "eighth", Triplet("<notations><tuplet type=\"start\" show-number=\"both\"/></notations>")) +
        NoteXml("D4", 1, "eighth", Triplet()) + NoteXml("E4", 1, "eighth", Triplet()) +
        // An eighth and a quarter in an eighth-note triplet.
        NoteXml("G4", 1, "eighth", Triplet("<stem>up</stem><notations><tuplet type=\"start\" placement=\"below\"/>"
                                           "</notations>")) +
        NoteXml("F4", 2, "quarter", Triplet("<stem>up</stem>")) + NoteXml("A4", 6, "half"),
        "", "<divisions>3</divisions><time><beats>4</beats><beat-type>4</beat-type></time>")));
    const qv::TQVMeasure* measure = Measure(*score, 0, 0);
    const auto notes = Notes(measure);
    ASSERT_EQ(notes.size(), 6u);
    const std::vector<int> positions = {0, 42, 85, 128, 170, 256};
    const std::vector<int> lengths = {42, 43, 43, 42, 86, 256};
    for (size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes[i]->Position(), positions[i]) << i;
        EXPECT_EQ(notes[i]->Length(), lengths[i]) << i;
    }
    const auto tuplets = ItemsOf<qv::TQVMark>(measure, qv::itTuplet);
    ASSERT_EQ(tuplets.size(), 2u);
    EXPECT_EQ(tuplets[0]->Value(), 3);
    EXPECT_EQ(tuplets[0]->ValueWord(), 64);
    EXPECT_EQ(tuplets[0]->Slots(), (std::vector<uint16_t>{42, 43, 43}));
    EXPECT_EQ(tuplets[0]->GetViewFlags(qv::TQVViewStyle::vsComposition) & 6, 2) << "the full n:m form";
    // The file places the tuplet of notes whose stems it gives.
    EXPECT_EQ(tuplets[1]->GetViewFlags(qv::TQVViewStyle::vsComposition) & 0x10, 0x10) << "below";
}

TEST(MusicXMLNotes, TheLastNoteOfTheFileIsFinished) {
    // The file ends inside a triplet: its last note takes its slot.
    auto score = ReadText(OnePart(FirstMeasure(NoteXml("C4", 1, "eighth", Triplet()) +
                                               NoteXml("D4", 1, "eighth", Triplet()) +
                                               NoteXml("E4", 1, "eighth", Triplet()),
                                               "", "<divisions>3</divisions>")));
    const auto notes = Notes(Measure(*score, 0, 0));
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[2]->Length(), 43);
}

TEST(MusicXMLNotes, OctaveLinesKeepTheWrittenPitch) {
    struct TCase {
        std::string Shift;
        int Octave;
    };
    // C6 sounds under an 8va line written as C5, under a 15ma as C4.
    const TCase cases[] = {
        {"<octave-shift type=\"down\" size=\"8\"/>", 6},
        {"<octave-shift type=\"down\" size=\"15\"/>", 5},
        {"<octave-shift type=\"up\" size=\"8\"/>", 8},
        {"<octave-shift type=\"down\"/>", 6},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Shift);
        auto score = ReadText(OnePart(FirstMeasure("<direction><direction-type>" + c.Shift +
                                                   "</direction-type></direction>" + NoteXml("C6", 4, "whole"))));
        EXPECT_EQ(Octave(Notes(Measure(*score, 0, 0))[0]), c.Octave);
    }
}

TEST(MusicXMLNotes, NoteheadsStemsAndParentheses) {
    struct TCase {
        std::string More;
        uint8_t Head;
    };
    const TCase cases[] = {{"<notehead>x</notehead>", 25}, {"<notehead>diamond</notehead>", 0},
                           {"<notehead>slash</notehead>", 4}, {"<notehead>cluster</notehead>", 0},
                           {"<notehead>la</notehead>", 6}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.More);
        auto score = ReadText(OnePart(FirstMeasure(NoteXml("C4", 4, "whole", c.More))));
        EXPECT_EQ(Notes(Measure(*score, 0, 0))[0]->Data().U8(qv::NoteRec::HeadStyle), c.Head);
    }
    auto score = ReadText(OnePart(FirstMeasure(NoteXml("C4", 2, "half", "<stem>down</stem><notehead parentheses=\"yes\">"
                                                                        "normal</notehead>") +
                                               NoteXml("C5", 2, "half", "<stem>up</stem>"))));
    const auto notes = Notes(Measure(*score, 0, 0));
    EXPECT_FALSE(notes[0]->IsStemUp(qv::TQVViewStyle::vsComposition));
    EXPECT_FALSE(notes[0]->IsStemUp(qv::TQVViewStyle::vsPart));
    EXPECT_EQ((notes[0]->Data().U8(qv::NoteRec::BeamFlags) >> 2) & 3, 1) << "round brackets";
    EXPECT_TRUE(notes[1]->IsStemUp(qv::TQVViewStyle::vsComposition));
}

TEST(MusicXMLNotes, BeamsOfTheFirstLevel) {
    auto score = ReadText(OnePart(FirstMeasure(
        NoteXml("C4", 1, "eighth", "<beam number=\"1\">begin</beam><beam number=\"2\">begin</beam>") +
        NoteXml("D4", 1, "eighth", "<beam number=\"1\">end</beam>") +
        NoteXml("E4", 1, "eighth", "<beam number=\"2\">begin</beam>") + NoteXml("F4", 1, "eighth", "<beam>begin</beam>") +
        NoteXml("G4", 1, "16th", "<beam>end</beam>"),
        "", "<divisions>2</divisions>")));
    const auto notes = Notes(Measure(*score, 0, 0));
    auto beamed = [&](int i) { return notes[i]->Data().U8(qv::NoteRec::BeamFlags) & 1; };
    EXPECT_EQ(beamed(0), 1);
    EXPECT_EQ(beamed(1), 0);
    EXPECT_EQ(beamed(2), 0) << "only the first beam level counts";
    EXPECT_EQ(beamed(3), 1) << "a beam without number is the first";
    EXPECT_EQ(beamed(4), 0);
    EXPECT_EQ(notes[4]->Data().U8(qv::NoteRec::BeamFlags) & 0x70, 0x10) << "a sixteenth's beam";
}

TEST(MusicXMLNotes, GraceNotesTakeTheirType) {
    auto score = ReadText(OnePart(FirstMeasure("<note><grace/><pitch><step>D</step><octave>5</octave></pitch>"
                                               "<type>16th</type></note><note><grace slash=\"yes\"/><pitch><step>E"
                                               "</step><octave>5</octave></pitch></note>" +
                                               NoteXml("C5", 4, "whole"))));
    const auto groups = ItemsOf<qv::TQVVorschlag>(Measure(*score, 0, 0), 32);
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0]->GetNoteCount(), 2);
    EXPECT_EQ(static_cast<const qv::TQVNote*>(groups[0]->GetNote(0))->Duration(), 32);
    EXPECT_EQ(static_cast<const qv::TQVNote*>(groups[0]->GetNote(1))->Duration(), 64);
}

TEST(MusicXMLNotes, RestsAndTheirPlaces) {
    auto score = ReadText(OnePart(FirstMeasure(
        "<note><rest measure=\"yes\"/><duration>3</duration></note>", "",
        "<time><beats>3</beats><beat-type>4</beat-type></time>") +
        MeasureXml(2, "<note><rest><display-step>E</display-step><display-octave>4</display-octave></rest>"
                      "<duration>3</duration><type>half</type><dot/></note>")));
    // A rest that fills its measure is a whole-measure rest.
    EXPECT_EQ(Rests(Measure(*score, 0, 0))[0]->Data().U16(qv::RestRec::Duration), 512);
    // A rest with a display position stands at it.
    const qv::TQVPause* placed = Rests(Measure(*score, 0, 1))[0];
    EXPECT_EQ(placed->Length(), 384);
    EXPECT_EQ(placed->GetOffsetY(qv::TQVViewStyle::vsComposition), 938 - 14 * 2 - 168 * 5);
}
