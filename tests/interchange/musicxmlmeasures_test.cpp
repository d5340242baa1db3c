// Measures and attributes: time and key signatures, clefs, staves and their
// details, multi-measure rests.
#include "musicxmltest.h"

using namespace qvtest;

namespace {

// A column's marks belong to the whole score at that measure, whichever part stated them; a test
// that wants the marks of one part asks Measure() instead.
std::vector<qv::TQVMark*> MusicXMLMeasuresColumnMarks(qv::TQVScore& score, int column, uint8_t type) {
    return ItemsOf<qv::TQVMark>(Piece(score)->GetColumn(column), type);
}

// The text of more goes straight after the tag name, so it has to bring its own leading space, as
// " symbol=\"cut\"" does.
std::string Time(const std::string& beats, const std::string& beatType, const std::string& more = "") {
    return "<time" + more + "><beats>" + beats + "</beats><beat-type>" + beatType + "</beat-type></time>";
}

} // namespace

// The measure's length shows where its closing bar line stands.
TEST(MusicXMLMeasures, TimeSignaturesAndMeasureLengths) {
    struct TCase {
        std::string Time;
        // Beats in the high byte and beat type in the low one: 3/4 is 0x0304, 6/8 is 0x0608.
        uint16_t Value;
        // In ticks, 128 to a quarter note: 3/4 is 3 * 128 = 384, and 7/8 is 7 * 64 = 448.
        int Length;
        // The mark's view flags: 1 for the common symbol, 2 for the cut one, 0x20 for a signature
        // made of two, 0x30 for a composite numerator.
        uint8_t Flags;
        // The parts of a compound signature, packed like Value; empty for a plain one. For 3/8 +
        // 2/4 they are 0x0308 and 0x0204, and Value counts them in eighths: 3 + 4 = 7.
        std::vector<uint16_t> Entries;
    };
    const TCase cases[] = {
        {Time("3", "4"), 0x0304, 384, 0, {}},
        {Time("6", "8"), 0x0608, 384, 0, {}},
        {Time("2", "2"), 0x0202, 512, 0, {}},
        {Time("4", "4", " symbol=\"common\""), 0x0404, 512, 1, {}},
        {Time("2", "2", " symbol=\"cut\""), 0x0202, 512, 2, {}},
        // A composite numerator: the parts share the denominator.
        {Time("3+2", "8"), 0x0508, 320, 0x30, {0x0308, 0x0204}},
        // Two signatures in one: 3/8 + 2/4 make 7/8.
        {"<time><beats>3</beats><beat-type>8</beat-type><beats>2</beats><beat-type>4</beat-type></time>", 0x0708, 448,
         0x20, {0x0308, 0x0204}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Time);
        // The measure holds no notes, so its length can come only from the time signature. The
        // closing bar line is there to leave a piece-end mark, whose position is then the length
        // to check.
        auto score = ReadText(OnePart(FirstMeasure("<barline location=\"right\"><bar-style>light-heavy</bar-style>"
                                                   "</barline>",
                                                   "", c.Time)));
        const auto marks = MusicXMLMeasuresColumnMarks(*score, 0, qv::itTimeSignature);
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks[0]->ValueWord(), c.Value);
        EXPECT_EQ(marks[0]->GetViewFlags(qv::TQVViewStyle::vsComposition), c.Flags);
        // The loop runs over the expected entries, so for a plain signature the extra block is not
        // looked at.
        for (size_t i = 0; i < c.Entries.size(); ++i) EXPECT_EQ(marks[0]->ExtraBlock()[i], c.Entries[i]);
        const auto ends = MusicXMLMeasuresColumnMarks(*score, 0, qv::itPieceEnd);
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0]->Position(), c.Length);
    }
}

// Both parts state 3/4 and then 2/4, each in its own attributes. The column must still end up with
// a single mark, not one per part.
TEST(MusicXMLMeasures, LaterPartsTakeTheFirstPartsSignature) {
    auto score = ReadText(R"(<score-partwise><part-list><score-part id="P1"/><score-part id="P2"/></part-list>
<part id="P1"><measure number="1"><attributes><divisions>1</divisions><time><beats>3</beats><beat-type>4</beat-type>
</time></attributes><note><rest/><duration>3</duration></note></measure>
<measure number="2"><attributes><time><beats>2</beats><beat-type>4</beat-type></time></attributes>
<note><rest/><duration>2</duration></note></measure></part>
<part id="P2"><measure number="1"><attributes><divisions>1</divisions><time><beats>3</beats><beat-type>4</beat-type>
</time></attributes><note><rest/><duration>3</duration></note></measure>
<measure number="2"><attributes><time><beats>2</beats><beat-type>4</beat-type></time></attributes>
<note><rest/><duration>2</duration></note></measure></part></score-partwise>)");
    // One signature per column, and each part's whole-measure rests are
    // whole rests.
    EXPECT_EQ(MusicXMLMeasuresColumnMarks(*score, 0, qv::itTimeSignature).size(), 1u);
    EXPECT_EQ(MusicXMLMeasuresColumnMarks(*score, 0, qv::itTimeSignature)[0]->ValueWord(), 0x0304);
    EXPECT_EQ(MusicXMLMeasuresColumnMarks(*score, 1, qv::itTimeSignature)[0]->ValueWord(), 0x0204);
    // The rests last 3 and 2 quarters and name no type, yet their record must hold 512, a whole
    // rest's value, and not the 384 or 256 ticks they fill.
    for (int p = 0; p < 2; ++p)
        for (int m = 0; m < 2; ++m)
            EXPECT_EQ(Rests(Measure(*score, p, m))[0]->Data().U16(qv::RestRec::Duration), 512) << p << "/" << m;
}

TEST(MusicXMLMeasures, KeySignatures) {
    struct TCase {
        std::string Key;
        // Sharps are stored as their count and flats as 10 plus their count: three flats give 13,
        // seven give 17.
        uint8_t Value;
        bool Minor;
    };
    // The last case is out of range: twelve sharps are held to 7, and so do not run into the
    // values from 11 up that stand for flats.
    const TCase cases[] = {
        {"<fifths>0</fifths>", 0, false},
        {"<fifths>3</fifths><mode>major</mode>", 3, false},
        {"<fifths>-3</fifths><mode>minor</mode>", 13, true},
        {"<fifths>-7</fifths>", 17, false},
        {"<fifths>12</fifths>", 7, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Key);
        auto score = ReadText(OnePart(FirstMeasure(NoteXml("C4", 4, "whole"), "<key>" + c.Key + "</key>")));
        const auto keys = MusicXMLMeasuresColumnMarks(*score, 0, qv::itKeySignature);
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_EQ(keys[0]->Value(), c.Value);
        // Bit 0 of the view flags tells minor from major. A key without a mode counts as major.
        EXPECT_EQ((keys[0]->GetViewFlags(qv::TQVViewStyle::vsComposition) & 1) == 1, c.Minor);
    }
}

TEST(MusicXMLMeasures, AKeyOfItsOwnKeepsItsSteps) {
    auto score = ReadText(OnePart(FirstMeasure(
        NoteXml("C4", 4, "whole"), "<key><key-step>B</key-step><key-alter>-1</key-alter><key-step>E</key-step>"
                                   "<key-alter>-2</key-alter><key-step>F</key-step><key-alter>1</key-alter>"
                                   "<key-step>A</key-step><key-alter>-0.5</key-alter></key>")));
    // A key of its own lives in the part's measure.
    const auto keys = ItemsOf<qv::TQVMark>(Measure(*score, 0, 0), qv::itKeySignature);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0]->Value(), qv::FreeKey);
    // A reference into the mark, which the score owns, so it holds only while score lives. An
    // entry packs the octave in bits 12 to 15, the step (C is 0, B is 6) in bits 8 to 11 and the
    // accidental's code in the low byte; B flat in octave 5 is 0x5601.
    const std::vector<uint16_t>& entries = keys[0]->ExtraBlock();
    // Octave, step and accidental; a step below the one before is an octave up.
    EXPECT_EQ(entries[0], 5 << 12 | 6 << 8 | 1);    // B flat
    // E lies below the B before it, so the octave goes from 5 to 6. F and A each lie above the
    // step before them and stay in 6.
    EXPECT_EQ(entries[1], 6 << 12 | 2 << 8 | 2);    // E double flat
    EXPECT_EQ(entries[2], 6 << 12 | 3 << 8 | 3);    // F sharp
    // The alter of -0.5 needs an accidental code of its own; it must not be rounded to a natural
    // or a full flat.
    EXPECT_EQ(entries[3], 6 << 12 | 5 << 8 | 0x66); // A quarter flat
}

// The measures hold attributes and no notes, so this also covers a key that is read where there is
// no music.
TEST(MusicXMLMeasures, PartsStatingOneKeyShareTheColumnsMark) {
    auto score = ReadText(R"(<score-partwise><part-list><score-part id="P1"/><score-part id="P2"/></part-list>
<part id="P1"><measure number="1"><attributes><divisions>1</divisions><key><fifths>2</fifths></key></attributes>
</measure></part><part id="P2"><measure number="1"><attributes><divisions>1</divisions><key><fifths>2</fifths>
</key></attributes></measure></part></score-partwise>)");
    EXPECT_EQ(MusicXMLMeasuresColumnMarks(*score, 0, qv::itKeySignature).size(), 1u);
}

TEST(MusicXMLMeasures, Clefs) {
    struct TCase {
        std::string Clef;
        uint8_t Kind;
    };
    const TCase cases[] = {
        {"<sign>G</sign><line>2</line>", 1},
        {"<sign>F</sign><line>4</line>", 2},
        {"<sign>F</sign><line>3</line>", 7},
        {"<sign>C</sign><line>3</line>", 3},
        {"<sign>C</sign><line>4</line>", 8},
        {"<sign>C</sign><line>1</line>", 9},
        {"<sign>G</sign><line>2</line><clef-octave-change>-1</clef-octave-change>", 5},
        {"<sign>G</sign><line>2</line><clef-octave-change>1</clef-octave-change>", 4},
        {"<sign>F</sign><line>4</line><clef-octave-change>-1</clef-octave-change>", 6},
        {"<sign>TAB</sign>", 13},
        {"<sign>percussion</sign>", 15},
        {"<sign>none</sign>", 0},
        {"<sign>jianpu</sign>", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Clef);
        auto score = ReadText(OnePart(FirstMeasure(NoteXml("C4", 4, "whole"), "<clef>" + c.Clef + "</clef>")));
        const auto clefs = ItemsOf<qv::TQVMark>(Measure(*score, 0, 0), qv::itClef);
        // The signs none and jianpu must leave a mark too, with kind 0; they are not dropped.
        ASSERT_EQ(clefs.size(), 1u);
        EXPECT_EQ(clefs[0]->Value(), c.Kind);
    }
}

// The backup of four quarters takes the second note back to the start of the measure, so both
// whole notes should begin at position 0, each on its own staff.
TEST(MusicXMLMeasures, StavesAndTheirClefs) {
    auto score = ReadText(OnePart(FirstMeasure(
        NoteXml("C5", 4, "whole", "<staff>1</staff>") + "<backup><duration>4</duration></backup>" +
            NoteXml("C3", 4, "whole", "<staff>2</staff>"),
        "<staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef>"
        "<clef number=\"2\"><sign>F</sign><line>4</line></clef>")));
    const qv::TQVPart* part = Part(*score, 0);
    ASSERT_EQ(part->GetStaffCount(), 2);
    const qv::TQVMeasure* measure = Measure(*score, 0, 0);
    // The brace of a piano staff.
    EXPECT_EQ(ItemsOf<qv::TQVMark>(measure, qv::itAccolade).size(), 1u);
    const auto clefs = ItemsOf<qv::TQVMark>(measure, qv::itClef);
    ASSERT_EQ(clefs.size(), 2u);
    // The high four bits of a voice code are the staff, counted from 0, so the file's clef number
    // 2 belongs to staff 1.
    EXPECT_EQ(clefs[1]->VoiceCode() >> 4, 1);
    const auto notes = Notes(measure);
    ASSERT_EQ(notes.size(), 2u);
    for (const qv::TQVNote* note : notes) {
        // Octave() counts one higher than the file does, so C5 answers 6 and is told from C3 by
        // that.
        EXPECT_EQ(note->VoiceCode() >> 4, Octave(note) == 6 ? 0 : 1) << "C5 on the upper staff, C3 on the lower";
        EXPECT_EQ(note->Position(), 0);
    }
}

TEST(MusicXMLMeasures, StaffDetails) {
    auto score = ReadText(OnePart(FirstMeasure(
        NoteXml("E2", 4, "whole"),
        "<staves>2</staves><staff-details number=\"2\" print-object=\"no\"><staff-lines>6</staff-lines>"
        "<staff-tuning line=\"1\"><tuning-step>E</tuning-step><tuning-octave>2</tuning-octave></staff-tuning>"
        "<staff-tuning line=\"2\"><tuning-step>A</tuning-step><tuning-octave>2</tuning-octave></staff-tuning>"
        "<staff-tuning line=\"6\"><tuning-step>D</tuning-step><tuning-octave>4</tuning-octave></staff-tuning>"
        "</staff-details>")));
    const qv::TQVPart* part = Part(*score, 0);
    // The details are the second staff's.
    EXPECT_FALSE(part->GetStaff(0)->Tablature());
    const qv::TQVStaff* tab = part->GetStaff(1);
    EXPECT_TRUE(tab->Tablature());
    EXPECT_EQ(tab->GetStringTuning(0), 40);
    EXPECT_EQ(tab->GetStringTuning(1), 45);
    EXPECT_EQ(tab->GetStringTuning(5), 62);
    // The lines it starts with are the staff's own; the first staff keeps five.
    EXPECT_EQ(tab->LineCount(), 6);
    EXPECT_EQ(part->GetStaff(0)->LineCount(), 5);
    const qv::TQVMeasure* measure = Measure(*score, 0, 0);
    EXPECT_TRUE(ItemsOf<qv::TQVMark>(measure, qv::itStaffLines).empty());
    const auto hidden = ItemsOf<qv::TQVMark>(measure, qv::itHideStaff);
    ASSERT_EQ(hidden.size(), 1u);
    // The print-object="no" of the details becomes a hide mark with value 1, and its voice code
    // ties it to the second staff alone.
    EXPECT_EQ(hidden[0]->Value(), 1);
    EXPECT_EQ(hidden[0]->VoiceCode() >> 4, 1);
}

TEST(MusicXMLMeasures, AMultiMeasureRestIsOneMeasure) {
    std::string measures = FirstMeasure(NoteXml("C4", 4, "whole"));
    measures += MeasureXml(2, "<attributes><measure-style><multiple-rest>4</multiple-rest></measure-style>"
                              "</attributes>" + RestXml(4, "whole"));
    // Measures 3 to 5 are the rest of the four that the multiple rest in measure 2 covers; they
    // must fold into it.
    for (int m = 3; m <= 5; ++m) measures += MeasureXml(m, RestXml(4, "whole"));
    // G4 differs from the C4 of the first measure, so the last check can tell which measure of the
    // file ended up third.
    measures += MeasureXml(6, NoteXml("G4", 4, "whole"));
    auto score = ReadText(OnePart(measures));
    // One measure before, one for the four of rest and one after make 3. This has to be an
    // assertion, since the checks below reach for measures 1 and 2.
    ASSERT_EQ(Part(*score, 0)->GetMeasureCount(), 3);
    const auto rests = ItemsOf<qv::TQVMark>(Piece(*score)->GetColumn(1), qv::itMultiRest);
    ASSERT_EQ(rests.size(), 1u);
    EXPECT_EQ(rests[0]->ValueWord(), 4);
    // The count of 4 lives in the column's mark, and the part's measure keeps no rest of its own
    // beside it.
    EXPECT_TRUE(Rests(Measure(*score, 0, 1)).empty());
    // The measure after the rest is the file's sixth.
    EXPECT_EQ(Step(Notes(Measure(*score, 0, 2))[0]), 4);
}

TEST(MusicXMLMeasures, EveryMeasureHasItsColumn) {
    std::string measures = FirstMeasure(NoteXml("C4", 4, "whole"));
    for (int m = 2; m <= 9; ++m) measures += MeasureXml(m, NoteXml("C4", 4, "whole"));
    auto score = ReadText(OnePart(measures));
    EXPECT_EQ(Piece(*score)->GetColumnCount(), 9);
    EXPECT_EQ(Part(*score, 0)->GetMeasureCount(), 9);
}

// A measure of 4/4 holding 65 whole notes is longer than a measure's own
// length can be (255 beats): what sounds past its bar line is cut, and the
// reading says which measure was; the measures around it are whole.
TEST(MusicXMLMeasures, AMeasureTooLongForItsMusicIsSaidToBeCut) {
    std::string notes;
    // 65 whole notes are 260 quarters, just past the limit of 255.
    for (int n = 0; n < 65; ++n) notes += NoteXml("C5", 4, "whole");
    auto score = ReadText(OnePart(FirstMeasure(NoteXml("G4", 4, "whole")) + MeasureXml(2, notes) +
                                  MeasureXml(3, NoteXml("D5", 4, "whole"))));
    // The whole list is compared, so a complaint about measure 1 or 3 would fail the test as well.
    EXPECT_EQ(score->ReadProblems,
              (std::vector<std::string>{"measure 2 was cut at its bar line (its music is too long for a measure)"}));
    EXPECT_EQ(Piece(*score)->GetColumnCount(), 3);
}

namespace {

// Reads from the suite's folder, so a test has to check HasSuite() and skip before it calls this.
std::unique_ptr<qv::TQVScore> MusicXMLMeasuresReadSuite(const std::string& name) {
    auto score = qvtest::NewScore();
    score->LoadFromFile((SuiteFolder() / name).string());
    return score;
}

// Pairs of key value and tick, in the order of the marks, so one comparison checks the number of
// keys, their values, places and order.
std::vector<std::pair<int, int>> KeysAndTicks(const std::vector<qv::TQVMark*>& marks) {
    std::vector<std::pair<int, int>> keys;
    for (const qv::TQVMark* mark : marks) keys.push_back({mark->Value(), mark->Position()});
    return keys;
}

} // namespace

// A key stated again unchanged makes no mark; a change within a measure
// keeps its place.
TEST(MusicXMLMeasures, KeyChanges) {
    const std::string d = "<key><fifths>2</fifths></key>";
    auto score = ReadText(OnePart(
        FirstMeasure(NoteXml("D4", 4, "whole"), d) + MeasureXml(2, "<attributes>" + d + "</attributes>" +
                                                                       NoteXml("D4", 4, "whole")) +
        MeasureXml(3, NoteXml("D4", 2, "half") + "<attributes><key><fifths>-1</fifths></key></attributes>" +
                          NoteXml("D4", 2, "half"))));
    // Two sharps at the start of the measure; the same key in measure 2 must add nothing to column
    // 1.
    EXPECT_EQ(KeysAndTicks(MusicXMLMeasuresColumnMarks(*score, 0, qv::itKeySignature)), (std::vector<std::pair<int, int>>{{2, 0}}));
    EXPECT_TRUE(MusicXMLMeasuresColumnMarks(*score, 1, qv::itKeySignature).empty());
    // One flat is 10 + 1 = 11, and it stands after a half note, at 2 * 128 = 256.
    EXPECT_EQ(KeysAndTicks(MusicXMLMeasuresColumnMarks(*score, 2, qv::itKeySignature)), (std::vector<std::pair<int, int>>{{11, 256}}));
    // The part's key marks stand where the column's do.
    EXPECT_EQ(ItemsOf<qv::TQVMark>(Measure(*score, 0, 0), qv::itKeySignature).size(), 1u);
    EXPECT_TRUE(ItemsOf<qv::TQVMark>(Measure(*score, 0, 1), qv::itKeySignature).empty());
    EXPECT_EQ(KeysAndTicks(ItemsOf<qv::TQVMark>(Measure(*score, 0, 2), qv::itKeySignature)),
              (std::vector<std::pair<int, int>>{{11, 256}}));
}

TEST(MusicXMLMeasures, SuiteKeyChangesWithinAMeasure) {
    if (!HasSuite()) GTEST_SKIP() << SkipMessage();
    auto score = MusicXMLMeasuresReadSuite("13e-KeySignatures-MidMeasure-Change.xml");
    // A new key on each quarter: two sharps, two flats, none, seven sharps. The last would sharpen
    // a G if the key decided the pitch, but the notes must keep the file's own pitch, MIDI key 67.
    EXPECT_EQ(KeysAndTicks(MusicXMLMeasuresColumnMarks(*score, 0, qv::itKeySignature)),
              (std::vector<std::pair<int, int>>{{2, 0}, {12, 128}, {0, 256}, {7, 384}}));
    // Every G of the file is a G natural.
    for (const qv::TQVNote* note : Notes(Measure(*score, 0, 0))) EXPECT_EQ(note->GetPlayKey(), 67);
}

// Naturals of a cancel element stand before the new key (the key mark's
// bit 5) unless the file puts them before the bar line, at the end of the
// measure before, where they go without a cancel element too.
TEST(MusicXMLMeasures, SuiteCancellingNaturals) {
    if (!HasSuite()) GTEST_SKIP() << SkipMessage();
    auto score = MusicXMLMeasuresReadSuite("13ab-KeySignatures-Cancel.xml");
    // Three sharps, two flats, seven sharps, three flats, two sharps, in the coding where flats
    // start from 10.
    const std::vector<int> keys = {3, 12, 7, 13, 2};
    // Bit 5 as expected in each measure. The fourth has 0 because its naturals stand at the end of
    // the measure before.
    const std::vector<int> here = {0, 0x20, 0x20, 0, 0x20};
    for (int m = 0; m < 5; ++m) {
        SCOPED_TRACE(m);
        const auto column = MusicXMLMeasuresColumnMarks(*score, m, qv::itKeySignature);
        ASSERT_EQ(column.size(), 1u);
        EXPECT_EQ(column[0]->Value(), keys[m]);
        // The first key has none before it to cancel, so its flag is left out of the check.
        if (m == 0) continue;
        EXPECT_EQ(column[0]->GetViewFlags(qv::TQVViewStyle::vsComposition) & 0x20, here[m]);
        // The part's own mark has to agree with the column's about the naturals, so both are
        // checked.
        const auto own = ItemsOf<qv::TQVMark>(Measure(*score, 0, m), qv::itKeySignature);
        ASSERT_EQ(own.size(), 1u);
        EXPECT_EQ(own[0]->GetViewFlags(qv::TQVViewStyle::vsComposition) & 0x20, here[m]);
    }
}

// A staff keeps the line count it starts with; a change later is a
// line-count mark at its place.
TEST(MusicXMLMeasures, SuiteStaffLines) {
    if (!HasSuite()) GTEST_SKIP() << SkipMessage();
    auto score = MusicXMLMeasuresReadSuite("14a-StaffDetails-LineChanges.xml");
    // The first part starts with a single line and the second with five. Both are starting counts,
    // so neither may leave a line-count mark in the first measure.
    EXPECT_EQ(Part(*score, 0)->GetStaff(0)->LineCount(), 1);
    EXPECT_EQ(Part(*score, 1)->GetStaff(0)->LineCount(), 5);
    for (int m = 0; m < 3; ++m) EXPECT_TRUE(ItemsOf<qv::TQVMark>(Measure(*score, 0, m), qv::itStaffLines).empty());
    EXPECT_TRUE(ItemsOf<qv::TQVMark>(Measure(*score, 1, 0), qv::itStaffLines).empty());
    // Line count, then place as measure index * 1000 + tick. Ticks have to stay below 1000 for the
    // two to be told apart.
    std::vector<std::pair<int, int>> changes;
    for (int m = 1; m < 3; ++m)
        for (const qv::TQVMark* mark : ItemsOf<qv::TQVMark>(Measure(*score, 1, m), qv::itStaffLines))
            changes.push_back({mark->ValueWord(), m * 1000 + mark->Position()});
    // Four lines from the start of the second measure, then two from tick 256 of the third, which
    // is 2 * 1000 + 256.
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{4, 1000}, {2, 2256}}));

    auto percussion = MusicXMLMeasuresReadSuite("73a-Percussion.xml");
    // The part is found from the end of the list, so the check does not depend on how many parts
    // come before it.
    const qv::TQVPart* last = Part(*percussion, Piece(*percussion)->GetPartCount() - 1);
    EXPECT_EQ(last->GetStaff(0)->LineCount(), 1);
}
