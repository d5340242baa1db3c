// Notes and rests: pitches, durations and their place in time (chords,
// backup and forward), dots, tuplets, beams, noteheads, voices and staves.
#include "musicxmltest.h"

#include "model/page.h"
#include "platform/base/units.h"

#include <algorithm>
#include <sstream>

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

// A stem of "none" hides the note's stem in every view; the notes with a
// stem keep theirs shown.
TEST(MusicXMLNotes, AStemOfNoneIsHidden) {
    auto score = ReadText(OnePart(FirstMeasure(NoteXml("C4", 1, "quarter", "<stem>none</stem>") +
                                               NoteXml("D4", 1, "quarter", "<stem>up</stem>") +
                                               NoteXml("E4", 1, "quarter", "<stem>down</stem>") +
                                               NoteXml("F4", 1, "quarter"))));
    const auto notes = Notes(Measure(*score, 0, 0));
    ASSERT_EQ(notes.size(), 4u);
    const bool hidden[] = {true, false, false, false};
    for (size_t i = 0; i < notes.size(); ++i)
        for (qv::TQVViewStyle vs : {qv::TQVViewStyle::vsComposition, qv::TQVViewStyle::vsPart})
            EXPECT_EQ((notes[i]->GetViewFlags(vs) & 0x40) != 0, hidden[i]) << i;
    EXPECT_TRUE(notes[1]->IsStemUp(qv::TQVViewStyle::vsComposition));
    EXPECT_FALSE(notes[2]->IsStemUp(qv::TQVViewStyle::vsComposition));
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

// Each level ends, hooks or goes on per note; the note keeps the secondary
// beam lines joined to the next note (bits 4-6 of the beam flags).
TEST(MusicXMLNotes, SecondaryBeamBreaks) {
    struct Case {
        const char* Type;
        int Duration;
        const char* Beams; // the levels 1, 2, 3 ("-" none)
        int Joined;
        int Lines;
        const char* What;
    };
    const Case cases[] = {
        {"16th", 2, "begin begin -", 1, 1, "both levels go on"},
        {"16th", 2, "continue end -", 1, 0, "the second level ends inside the group"},
        {"16th", 2, "continue begin -", 1, 1, "the second level starts again"},
        {"16th", 2, "end end -", 0, 0, "the group ends"},
        {"32nd", 1, "begin begin begin", 1, 2, "all three levels go on"},
        {"32nd", 1, "continue continue end", 1, 1, "the third level ends"},
        {"32nd", 1, "continue continue begin", 1, 2, "the third level starts again"},
        {"32nd", 1, "continue end end", 1, 0, "the second and third levels end"},
        {"16th", 2, "continue forward-hook -", 1, 0, "a forward hook joins no secondary beam to the next note"},
        {"16th", 2, "continue backward-hook -", 1, 0, "a backward hook joins no secondary beam to the next note"},
        {"32nd", 1, "continue continue forward-hook", 1, 1, "a hook of the third level"},
        {"32nd", 1, "end end end", 0, 0, "the group ends before a rest"},
        {"16th", 2, "begin - -", 1, 1, "no secondary levels given: the value's full count"},
        {"16th", 2, "end - -", 0, 1, "the last note keeps its count"},
    };
    std::string content;
    size_t index = 0;
    for (const Case& c : cases) {
        std::string beams;
        std::istringstream levels(c.Beams);
        std::string value;
        for (int level = 1; levels >> value; ++level) {
            if (value == "-") continue;
            std::replace(value.begin(), value.end(), '-', ' ');
            beams += "<beam number=\"" + std::to_string(level) + "\">" + value + "</beam>";
        }
        content += NoteXml("C5", c.Duration, c.Type, beams);
        if (++index == 12) content += RestXml(2, "16th");
    }
    auto score = ReadText(OnePart(FirstMeasure(content, "<divisions>8</divisions>")));
    const auto notes = Notes(Measure(*score, 0, 0));
    ASSERT_EQ(notes.size(), std::size(cases));
    for (size_t i = 0; i < notes.size(); ++i) {
        const int flags = notes[i]->Data().U8(qv::NoteRec::BeamFlags);
        EXPECT_EQ(flags & 1, cases[i].Joined) << "note " << i << ": " << cases[i].What;
        EXPECT_EQ((flags >> 4) & 7, cases[i].Lines) << "note " << i << ": " << cases[i].What;
    }
    EXPECT_NE(notes[11]->FBeamGroup, notes[12]->FBeamGroup) << "no beam over the rest after the group's end";

    // Without a type the value's lines follow the duration.
    auto untyped = ReadText(OnePart(FirstMeasure(
        "<note><pitch><step>C</step><octave>5</octave></pitch><duration>1</duration><beam>begin</beam></note>"
        "<note><pitch><step>D</step><octave>5</octave></pitch><duration>1</duration><beam>end</beam></note>",
        "<divisions>4</divisions>")));
    const auto sixteenths = Notes(Measure(*untyped, 0, 0));
    ASSERT_EQ(sixteenths.size(), 2u);
    EXPECT_EQ(sixteenths[0]->Data().U8(qv::NoteRec::BeamFlags), 0x11) << "joined, one secondary line";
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
    // A rest with a display position stands at it: E4, the treble staff's
    // bottom line, four half spaces below the middle line.
    const qv::TQVPause* placed = Rests(Measure(*score, 0, 1))[0];
    EXPECT_EQ(placed->Length(), 384);
    const double lineSpace = score->GetViewPage(1)->TenthsMM(qv::PageDim::LineSpace);
    const int space = static_cast<int>(qv::Round(lineSpace * 96 / 254 + 0.0001)) * 8;
    EXPECT_EQ(placed->GetOffsetY(qv::TQVViewStyle::vsComposition), 4 * space / 2);
}

// --- long values, tuplets and multi-measure rests ---------------------------------------

namespace {

std::unique_ptr<qv::TQVScore> MusicXMLNotesReadSuite(const std::string& name) {
    auto score = NewScore();
    score->LoadFromFile((SuiteFolder() / name).string());
    return score;
}

// The dots a note or rest shows (its dots mark counts them less one).
int DotCount(const qv::TQVAttachedItems* item) {
    for (const qv::TQVItem* child : item->Children())
        if (child->ItemType() == qv::itDots) return static_cast<const qv::TQVMark*>(child)->ValueWord() + 1;
    return 0;
}

bool Tied(const qv::TQVNote* note) {
    for (const qv::TQVItem* child : note->Children())
        if (child->ItemType() == qv::itLiga && (child->Data().U8(qv::LigaRec::Flags) & 0x10)) return true;
    return false;
}

// A note as the model holds it: value, dots, start, length and a tie on.
struct TPart {
    int Value, Dots, Position, Length;
    bool Tie;
    bool operator==(const TPart&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TPart& p) {
    return out << "{" << p.Value << ", " << p.Dots << ", " << p.Position << ", " << p.Length << ", " << p.Tie << "}";
}

std::vector<TPart> PartsOf(const qv::TQVMeasure* measure) {
    std::vector<TPart> parts;
    for (const qv::TQVNote* note : Notes(measure))
        parts.push_back({note->Duration(), DotCount(note), note->Position(), note->Length(), Tied(note)});
    return parts;
}

std::vector<int> Positions(const qv::TQVMeasure* measure) {
    std::vector<int> positions;
    for (const qv::TQVNote* note : Notes(measure)) positions.push_back(note->Position());
    return positions;
}

std::vector<int> Lengths(const qv::TQVMeasure* measure) {
    std::vector<int> lengths;
    for (const qv::TQVNote* note : Notes(measure)) lengths.push_back(note->Length());
    return lengths;
}

// A tuplet mark: start, count, base, span (unit x base) and slots.
struct TTupletMark {
    int Position, Count, Base, Span;
    bool operator==(const TTupletMark&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TTupletMark& t) {
    return out << "{" << t.Position << ", " << t.Count << ", " << t.Base << ", " << t.Span << "}";
}

TTupletMark TupletOf(const qv::TQVMark* mark) {
    const int base = mark->Data().U8(qv::MarkRec::SecondValue);
    return {mark->Position(), mark->Value(), base, mark->ValueWord() * base};
}

std::vector<TTupletMark> TupletsOf(const qv::TQVMeasure* measure) {
    std::vector<TTupletMark> tuplets;
    for (const qv::TQVMark* mark : ItemsOf<qv::TQVMark>(measure, qv::itTuplet)) tuplets.push_back(TupletOf(mark));
    return tuplets;
}

std::string TimeModification(int actual, int normal, const std::string& more = "") {
    return "<time-modification><actual-notes>" + std::to_string(actual) + "</actual-notes><normal-notes>" +
           std::to_string(normal) + "</normal-notes>" + more + "</time-modification>";
}

} // namespace

TEST(MusicXMLNotes, LongValuesAndManyDotsKeepTheirLength) {
    struct TCase {
        int Divisions;
        std::string Note;
        std::vector<TPart> Parts;
    };
    // A long is two tied breves with its dots; a note of more than three
    // dots keeps three and is tied to a note of a sixteenth of its value with
    // the dots left over. The parts together last the note's duration.
    const TCase cases[] = {
        {1, NoteXml("C4", 16, "long"), {{1024, 0, 0, 1024, true}, {1024, 0, 1024, 1024, false}}},
        {1, NoteXml("C4", 24, "long", "<dot/>"), {{1024, 1, 0, 1536, true}, {1024, 1, 1536, 1536, false}}},
        {8, NoteXml("C4", 15, "quarter", "<dot/><dot/><dot/>"), {{128, 3, 0, 240, false}}},
        {16, NoteXml("C4", 31, "quarter", "<dot/><dot/><dot/><dot/>"), {{128, 3, 0, 240, true}, {8, 0, 240, 8, false}}},
        {32, NoteXml("C4", 504, "breve", "<dot/><dot/><dot/><dot/><dot/>"),
         {{1024, 3, 0, 1920, true}, {64, 1, 1920, 96, false}}},
        // A tie of the file leads on from the last part.
        {1, NoteXml("C4", 16, "long", "<tie type=\"start\"/>") + NoteXml("C4", 4, "whole"),
         {{1024, 0, 0, 1024, true}, {1024, 0, 1024, 1024, true}, {512, 0, 2048, 512, false}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Note);
        auto score = ReadText(OnePart(MeasureXml(
            1, "<attributes><divisions>" + std::to_string(c.Divisions) +
                   "</divisions><time><beats>24</beats><beat-type>4</beat-type></time></attributes>" + c.Note)));
        EXPECT_EQ(PartsOf(Measure(*score, 0, 0)), c.Parts);
    }
    // A chord of longs: both breves of each note are chord notes.
    auto score = ReadText(OnePart(FirstMeasure(NoteXml("C4", 16, "long") + NoteXml("E4", 16, "long", "", "<chord/>"),
                                               "", "<time><beats>16</beats><beat-type>4</beat-type></time>")));
    const auto notes = Notes(Measure(*score, 0, 0));
    ASSERT_EQ(notes.size(), 4u);
    for (const qv::TQVNote* note : notes) {
        EXPECT_EQ(note->Data().U8(qv::NoteRec::ViewFlags) & 1, 1);
        EXPECT_EQ(note->Position() % 1024, 0);
        EXPECT_EQ(Tied(note), note->Position() == 0);
    }
}

TEST(MusicXMLNotes, LongValuesAndManyDotsOfTheSuite) {
    if (!HasSuite()) GTEST_SKIP() << SkipMessage();
    auto score = MusicXMLNotesReadSuite("03ab-Rhythm-Durations.xml");
    // A long, a dotted long and a doubly dotted long fill their measures.
    using TParts = std::vector<TPart>;
    EXPECT_EQ(PartsOf(Measure(*score, 0, 0)), (TParts{{1024, 0, 0, 1024, true}, {1024, 0, 1024, 1024, false}}));
    EXPECT_EQ(PartsOf(Measure(*score, 0, 2)), (TParts{{1024, 1, 0, 1536, true}, {1024, 1, 1536, 1536, false}}));
    EXPECT_EQ(PartsOf(Measure(*score, 0, 4)), (TParts{{1024, 2, 0, 1792, true}, {1024, 2, 1792, 1792, false}}));
    // Doubly dotted short values down to the 64th.
    EXPECT_EQ(Positions(Measure(*score, 0, 5)), (std::vector<int>{0, 56, 84, 98}));
    auto factors = MusicXMLNotesReadSuite("03d-Rhythm-DottedDurations-Factors.xml");
    // A breve with four dots: 31 eighths.
    EXPECT_EQ(PartsOf(Measure(*factors, 0, 14)), (TParts{{1024, 3, 0, 1920, true}, {64, 0, 1920, 64, false}}));
}

TEST(MusicXMLNotes, TremolosAndTuplets) {
    // The two notes of a tremolo pair share the time of one of them: their
    // time modification is no tuplet.
    auto tremolo = [](const std::string& type) {
        return TimeModification(2, 1, "<normal-type>half</normal-type>") + "<notations><ornaments><tremolo type=\"" +
               type + "\">3</tremolo></ornaments></notations>";
    };
    auto pair = ReadText(OnePart(
        FirstMeasure(NoteXml("C4", 2, "half", tremolo("start")) + NoteXml("E4", 2, "half", tremolo("stop")), "",
                     "<divisions>2</divisions><time><beats>2</beats><beat-type>4</beat-type></time>")));
    EXPECT_EQ(PartsOf(Measure(*pair, 0, 0)), (std::vector<TPart>{{256, 0, 0, 128, false}, {256, 0, 128, 128, false}}));
    EXPECT_TRUE(TupletsOf(Measure(*pair, 0, 0)).empty());

    if (!HasSuite()) GTEST_SKIP() << SkipMessage();
    // A tremolo on one note of a tuplet is a tuplet: a dotted quarter in a
    // triplet of eighths lasts a quarter, a dotted half in a sextuplet a half.
    auto score = MusicXMLNotesReadSuite("23e-Tuplets-Tremolo.xml");
    const qv::TQVMeasure* second = Measure(*score, 0, 1);
    EXPECT_EQ(Positions(second), (std::vector<int>{0, 128, 256}));
    EXPECT_EQ(Lengths(second), (std::vector<int>{128, 128, 128}));
    EXPECT_EQ(TupletsOf(second), (std::vector<TTupletMark>{{0, 3, 2, 128}, {128, 3, 2, 128}, {256, 3, 2, 128}}));
    const qv::TQVMeasure* third = Measure(*score, 0, 2);
    EXPECT_EQ(Positions(third), (std::vector<int>{0, 256}));
    EXPECT_EQ(Lengths(third), (std::vector<int>{256, 128}));
    EXPECT_EQ(TupletsOf(third), (std::vector<TTupletMark>{{0, 6, 4, 256}, {256, 3, 2, 128}}));
}

TEST(MusicXMLNotes, NonStandardTuplets) {
    if (!HasSuite()) GTEST_SKIP() << SkipMessage();
    auto score = MusicXMLNotesReadSuite("23c-Tuplet-Display-NonStandard.xml");
    // Whatever the normal type or the numbers the file shows, every measure
    // holds a triplet of eighths and a triplet of dotted quarters, each with
    // its own tuplet mark.
    for (int m = 0; m < 5; ++m) {
        SCOPED_TRACE(m);
        const qv::TQVMeasure* measure = Measure(*score, 0, m);
        EXPECT_EQ(Positions(measure), (std::vector<int>{0, 42, 85, 128, 256, 384}));
        EXPECT_EQ(Lengths(measure), (std::vector<int>{42, 43, 43, 128, 128, 128}));
        EXPECT_EQ(TupletsOf(measure), (std::vector<TTupletMark>{{0, 3, 2, 128}, {128, 3, 2, 384}}));
    }
    // show-number="both": the full n:m form.
    const auto marks = ItemsOf<qv::TQVMark>(Measure(*score, 0, 2), qv::itTuplet);
    EXPECT_EQ(marks[0]->GetViewFlags(qv::TQVViewStyle::vsComposition) & 6, 2);
}

TEST(MusicXMLNotes, NestedTuplets) {
    struct TCase {
        std::string Name;
        std::string Numbers; // the inner tuplet's own numbers, when the file gives them
    };
    const TCase cases[] = {
        {"numbers given", "<tuplet-actual><tuplet-number>5</tuplet-number></tuplet-actual>"
                          "<tuplet-normal><tuplet-number>2</tuplet-number></tuplet-normal>"},
        {"numbers from the time modification", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A quintuplet of eighths inside a triplet of quarters.
        const std::string outer = TimeModification(3, 2, "<normal-type>quarter</normal-type>");
        std::string notes =
            NoteXml("C5", 10, "eighth", outer + "<notations><tuplet number=\"1\" type=\"start\"/></notations>") +
            NoteXml("D5", 10, "eighth", outer);
        for (int i = 0; i < 5; ++i) {
            std::string tuplet;
            if (i == 0) tuplet = "<notations><tuplet number=\"2\" type=\"start\">" + c.Numbers + "</tuplet></notations>";
            if (i == 4) tuplet = "<notations><tuplet number=\"2\" type=\"stop\"/></notations>";
            notes += NoteXml("E5", 4, "eighth", TimeModification(15, 4) + tuplet);
        }
        notes += NoteXml("F5", 10, "eighth", outer) +
                 NoteXml("G5", 10, "eighth", outer + "<notations><tuplet number=\"1\" type=\"stop\"/></notations>");
        auto score = ReadText(OnePart(FirstMeasure(notes, "", "<divisions>30</divisions><time><beats>2</beats>"
                                                              "<beat-type>4</beat-type></time>")));
        const qv::TQVMeasure* measure = Measure(*score, 0, 0);
        EXPECT_EQ(Positions(measure), (std::vector<int>{0, 42, 85, 102, 119, 136, 153, 170, 213}));
        EXPECT_EQ(Lengths(measure), (std::vector<int>{42, 43, 17, 17, 17, 17, 17, 43, 43}));
        const auto marks = ItemsOf<qv::TQVMark>(measure, qv::itTuplet);
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(TupletOf(marks[0]), (TTupletMark{0, 3, 2, 256}));
        // The inner tuplet hangs on the outer one, placed from its start.
        ASSERT_EQ(marks[0]->GetChildCount(), 1);
        const auto* inner = dynamic_cast<const qv::TQVMark*>(marks[0]->GetChild(0));
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(TupletOf(inner), (TTupletMark{85, 5, 2, 84}));
    }
    // Tuplets nested deeper than a tuplet mark shows get no marks; their
    // notes keep their times.
    std::string starts;
    for (int i = 1; i <= 100; ++i) starts += "<tuplet number=\"" + std::to_string(i) + "\" type=\"start\"/>";
    auto deep = ReadText(OnePart(FirstMeasure(
        NoteXml("C5", 1, "eighth", Triplet("<notations>" + starts + "</notations>")) +
            NoteXml("D5", 1, "eighth", Triplet()) + NoteXml("E5", 1, "eighth", Triplet()),
        "", "<divisions>3</divisions>")));
    const auto marks = ItemsOf<qv::TQVMark>(Measure(*deep, 0, 0), qv::itTuplet);
    ASSERT_EQ(marks.size(), 1u);
    ASSERT_EQ(marks[0]->GetChildCount(), 1);
    EXPECT_EQ(static_cast<const qv::TQVMark*>(marks[0]->GetChild(0))->GetChildCount(), 0);
    EXPECT_EQ(Positions(Measure(*deep, 0, 0)), (std::vector<int>{0, 42, 85}));

    if (!HasSuite()) GTEST_SKIP() << SkipMessage();
    auto score = MusicXMLNotesReadSuite("23d-Tuplets-Nested.xml");
    EXPECT_EQ(Positions(Measure(*score, 0, 0)), (std::vector<int>{0, 42, 85, 102, 119, 136, 153, 170, 213}));
}

TEST(MusicXMLNotes, TimeChangeWithinAMultiMeasureRest) {
    struct TCase {
        std::string Name;
        int ChangeAt;                 // the measure of the run (from 1) whose time is 3/4
        std::vector<int> Counts;      // the multi-measure rest of each model measure, 0 for none
        std::vector<uint16_t> Times;  // the time signature of each model measure, 0 for none
        std::vector<int> WholeRests;  // the whole-measure rests of each model measure
    };
    // A rest of five measures in two parts; the file changes the time in
    // its third or second measure, then plays a 3/4 measure.
    const TCase cases[] = {
        {"third", 3, {2, 3, 0}, {0x0404, 0x0304, 0}, {0, 0, 0}},
        {"second", 2, {0, 4, 0}, {0x0404, 0x0304, 0}, {1, 0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string measures;
        for (int m = 1; m <= 5; ++m) {
            std::string attributes;
            if (m == 1)
                attributes = "<divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
                             "<measure-style><multiple-rest>5</multiple-rest></measure-style>";
            if (m == c.ChangeAt) attributes = "<time><beats>3</beats><beat-type>4</beat-type></time>";
            const int beats = m < c.ChangeAt ? 4 : 3;
            measures += MeasureXml(m, (attributes.empty() ? "" : "<attributes>" + attributes + "</attributes>") +
                                          RestXml(beats, ""));
        }
        measures += MeasureXml(6, NoteXml("C4", 3, "half", "<dot/>"));
        const std::string part = measures;
        const std::string document =
            R"(<?xml version="1.0" encoding="UTF-8"?><score-partwise version="3.1"><part-list>)"
            R"(<score-part id="P1"><part-name>A</part-name></score-part>)"
            R"(<score-part id="P2"><part-name>B</part-name></score-part></part-list>)"
            R"(<part id="P1">)" + part + R"(</part><part id="P2">)" + part + "</part></score-partwise>";
        auto score = ReadText(document);
        for (int p = 0; p < 2; ++p) ASSERT_EQ(Part(*score, p)->GetMeasureCount(), 3) << p;
        for (int m = 0; m < 3; ++m) {
            SCOPED_TRACE(m);
            const auto multi = ItemsOf<qv::TQVMark>(Piece(*score)->GetColumn(m), qv::itMultiRest);
            ASSERT_EQ(multi.size(), c.Counts[m] ? 1u : 0u);
            if (c.Counts[m]) {
                EXPECT_EQ(multi[0]->ValueWord(), c.Counts[m]);
            }
            const auto times = ItemsOf<qv::TQVMark>(Piece(*score)->GetColumn(m), qv::itTimeSignature);
            ASSERT_EQ(times.size(), c.Times[m] ? 1u : 0u);
            if (c.Times[m]) {
                EXPECT_EQ(times[0]->ValueWord(), c.Times[m]);
            }
            for (int p = 0; p < 2; ++p)
                EXPECT_EQ(static_cast<int>(Rests(Measure(*score, p, m)).size()), c.WholeRests[m]) << "part " << p;
        }
        // The music after the rest keeps its time.
        EXPECT_EQ(Notes(Measure(*score, 1, 2))[0]->Length(), 384);
    }
    if (!HasSuite()) GTEST_SKIP() << SkipMessage();
    auto score = MusicXMLNotesReadSuite("02d-Rests-Multimeasure-TimeSignatures.xml");
    const std::vector<int> counts = {2, 3, 2, 2};
    const std::vector<uint16_t> times = {0x0404, 0x0304, 0x0204, 0x0404};
    ASSERT_EQ(Part(*score, 0)->GetMeasureCount(), 5);
    for (int m = 0; m < 4; ++m) {
        EXPECT_EQ(ItemsOf<qv::TQVMark>(Piece(*score)->GetColumn(m), qv::itMultiRest)[0]->ValueWord(), counts[m]);
        EXPECT_EQ(ItemsOf<qv::TQVMark>(Piece(*score)->GetColumn(m), qv::itTimeSignature)[0]->ValueWord(), times[m]);
    }
}
