// Every file of the public MusicXML test suite is read: the MusicXML files
// give a score that saves and reads back as a native file, and the
// compressed file is refused with an error that says what it is.
#include "musicxmltest.h"

#include "model/scoreview.h"
#include "tests/support/tempdir.h"

#include <fstream>

#include <algorithm>

using namespace qvtest;

namespace {

// The score read is whole: it has its piece and parts, and it goes through
// the native file and back.
void ExpectWholeScore(qv::TQVScore& score) {
    ASSERT_EQ(score.GetPieceCount(), 1);
    EXPECT_GT(Piece(score)->GetPartCount(), 0);
    qv::TQVMemoryStream file;
    score.SaveToStream(file);
    auto again = NewScore();
    file.SetPosition(0);
    again->LoadFromStream(file);
    ASSERT_EQ(again->GetPieceCount(), 1);
    EXPECT_EQ(Piece(*again)->GetPartCount(), Piece(score)->GetPartCount());
    for (int p = 0; p < Piece(score)->GetPartCount(); ++p)
        EXPECT_EQ(Part(*again, p)->GetMeasureCount(), Part(score, p)->GetMeasureCount());
}

} // namespace

TEST(MusicXMLSuite, EveryFileReadsOrGivesTheReadersError) {
    if (!HasSuite()) GTEST_SKIP() << SkipMessage();
    int read = 0;
    for (const std::filesystem::path& path : SuiteFiles()) {
        SCOPED_TRACE(path.filename().string());
        const std::string ext = path.extension().string();
        auto score = NewScore();
        try {
            score->LoadFromFile(path.string());
        } catch (const qv::EQVError& error) {
            if (ext == ".mxl") {
                // A compressed file is not read, and the error says so.
                EXPECT_EQ(error.Message(), "Reading compressed MusicXML files (.mxl) is not supported yet");
            } else {
                // A file that is not well-formed XML is refused as damaged.
                EXPECT_EQ(error.Message().rfind("The MusicXML file is damaged: ", 0), 0u) << error.Message();
            }
            continue;
        }
        EXPECT_NE(ext, ".mxl");
        ExpectWholeScore(*score);
        ++read;
    }
    EXPECT_GE(read, 140);
}

// --- chosen files, checked as a musician reads them ----------------------------------

namespace {

std::unique_ptr<qv::TQVScore> MusicXMLSuiteReadSuiteFile(const std::string& name) {
    auto score = NewScore();
    score->LoadFromFile((SuiteFolder() / name).string());
    return score;
}

#define QV_REQUIRE_SUITE()                             \
    do {                                               \
        if (!HasSuite()) GTEST_SKIP() << SkipMessage(); \
    } while (0)

std::vector<qv::TQVMark*> ColumnMarks(qv::TQVScore& score, int column, uint8_t type) {
    return ItemsOf<qv::TQVMark>(Piece(score)->GetColumn(column), type);
}

// The texts of a chord symbol's name.
std::string MusicXMLSuiteChordName(const qv::TQVChord* chord) {
    std::string name;
    for (const qv::TQVChordToken& token : chord->Segments) name += token.Text;
    return name;
}

} // namespace

TEST(MusicXMLSuiteFiles, PitchesAndAccidentals) {
    QV_REQUIRE_SUITE();
    auto score = MusicXMLSuiteReadSuiteFile("01a-Pitches-Pitches.xml");
    // G2 of the file is the model's octave 3 (middle C, C4, is octave 5).
    const qv::TQVNote* first = Notes(Measure(*score, 0, 0))[0];
    EXPECT_EQ(Step(first), 4);
    EXPECT_EQ(Octave(first), 3);
    const qv::TQVNote* c4 = Notes(Measure(*score, 0, 2))[2];
    EXPECT_EQ(Step(c4), 0);
    EXPECT_EQ(Octave(c4), 5);
    struct TCase {
        int Measure;
        uint8_t Alteration;
        int Kind;
    };
    // Sharps, flats, double sharps and double flats: one accidental each,
    // the explicit accidental of the file; the displayed accidental bytes as
    // the layout at the end of the reading builds them from the signs.
    for (const TCase& c : {TCase{14, 1, 2}, TCase{16, 0xC1, 0}}) {
        for (const qv::TQVNote* note : Notes(Measure(*score, 0, c.Measure))) {
            EXPECT_EQ(note->FConcertAccidental, c.Alteration);
            EXPECT_EQ(AccidentalKinds(note), std::vector<int>{c.Kind});
        }
    }
    const auto notes = Notes(Measure(*score, 0, 26));
    EXPECT_EQ(AccidentalKinds(notes[0]), std::vector<int>{3}); // double sharp
    EXPECT_EQ(notes[0]->FConcertAccidental, 2);
    EXPECT_EQ(AccidentalKinds(notes[1]), std::vector<int>{1}); // double flat
    EXPECT_EQ(notes[1]->FConcertAccidental, 0x42);
}

TEST(MusicXMLSuiteFiles, RestDurations) {
    QV_REQUIRE_SUITE();
    auto score = MusicXMLSuiteReadSuiteFile("02a-Rests-Durations.xml");
    // The two-measure rest is one measure with its count.
    const auto multi = ColumnMarks(*score, 0, qv::itMultiRest);
    ASSERT_EQ(multi.size(), 1u);
    EXPECT_EQ(multi[0]->ValueWord(), 2);
    EXPECT_TRUE(Rests(Measure(*score, 0, 0)).empty());
    const auto whole = Rests(Measure(*score, 0, 1));
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0]->Data().U16(qv::RestRec::Duration), 512);
    const auto rests = Rests(Measure(*score, 0, 2));
    const std::vector<int> durations = {256, 128, 64, 32, 16, 8, 4};
    int tick = 0;
    for (size_t i = 0; i < durations.size(); ++i) {
        EXPECT_EQ(rests[i]->Position(), tick);
        EXPECT_EQ(rests[i]->Data().U16(qv::RestRec::Duration), durations[i]);
        tick += durations[i];
    }
    // A dotted half rest lasts three quarters.
    const auto dotted = Rests(Measure(*score, 0, 3));
    EXPECT_EQ(dotted[0]->Data().U16(qv::RestRec::Duration), 256);
    EXPECT_EQ(dotted[0]->Length(), 384);
}

TEST(MusicXMLSuiteFiles, TimeSignatures) {
    QV_REQUIRE_SUITE();
    auto score = MusicXMLSuiteReadSuiteFile("11a-TimeSignatures.xml");
    const std::vector<uint16_t> values = {0x0202, 0x0404, 0x0202, 0x0302, 0x0204, 0x0304,
                                          0x0404, 0x0504, 0x0308, 0x0608, 0x0C08};
    for (size_t i = 0; i < values.size(); ++i) {
        const auto marks = ColumnMarks(*score, static_cast<int>(i), qv::itTimeSignature);
        ASSERT_EQ(marks.size(), 1u) << "measure " << i + 1;
        EXPECT_EQ(marks[0]->ValueWord(), values[i]) << "measure " << i + 1;
    }
    // Alla breve and common time are shown as their signs.
    EXPECT_EQ(ColumnMarks(*score, 0, qv::itTimeSignature)[0]->GetViewFlags(qv::TQVViewStyle::vsComposition) & 15, 2);
    EXPECT_EQ(ColumnMarks(*score, 1, qv::itTimeSignature)[0]->GetViewFlags(qv::TQVViewStyle::vsComposition) & 15, 1);
    // A whole note in 3/2 is dotted: it fills the measure.
    EXPECT_EQ(Notes(Measure(*score, 0, 3))[0]->Length(), 768);
}

TEST(MusicXMLSuiteFiles, Clefs) {
    QV_REQUIRE_SUITE();
    auto score = MusicXMLSuiteReadSuiteFile("12aa-Clefs_Pitch_Traditional.xml");
    // Treble, alto, tenor and bass clefs.
    const std::vector<int> kinds = {1, 3, 8, 2};
    for (size_t m = 0; m < kinds.size(); ++m) {
        const auto clefs = ItemsOf<qv::TQVMark>(Measure(*score, 0, static_cast<int>(m)), qv::itClef);
        ASSERT_EQ(clefs.size(), 1u);
        EXPECT_EQ(clefs[0]->Value(), kinds[m]);
    }
}

TEST(MusicXMLSuiteFiles, KeySignatures) {
    QV_REQUIRE_SUITE();
    auto score = MusicXMLSuiteReadSuiteFile("13a-KeySignatures.xml");
    // From seven flats to seven sharps, each major then minor.
    const std::vector<int> keys = {17, 16, 15, 14, 13, 12, 11, 0, 1, 2, 3, 4, 5, 6, 7};
    for (size_t k = 0; k < keys.size(); ++k) {
        for (int mode = 0; mode < 2; ++mode) {
            const int column = static_cast<int>(2 * k) + mode;
            const auto marks = ColumnMarks(*score, column, qv::itKeySignature);
            ASSERT_EQ(marks.size(), 1u) << "column " << column;
            EXPECT_EQ(marks[0]->Value(), keys[k]) << "column " << column;
            EXPECT_EQ(marks[0]->GetViewFlags(qv::TQVViewStyle::vsComposition) & 1, mode) << "minor, column " << column;
        }
    }
}

TEST(MusicXMLSuiteFiles, Chords) {
    QV_REQUIRE_SUITE();
    auto score = MusicXMLSuiteReadSuiteFile("21a-Chord-Basic.xml");
    const auto notes = Notes(Measure(*score, 0, 0));
    ASSERT_EQ(notes.size(), 2u);
    for (const qv::TQVNote* note : notes) {
        EXPECT_EQ(note->Position(), 0);
        EXPECT_EQ(note->GetViewFlags(qv::TQVViewStyle::vsComposition) & 1, 1) << "chord member";
    }
    EXPECT_EQ(Rests(Measure(*score, 0, 0))[0]->Position(), 128);
}

TEST(MusicXMLSuiteFiles, Tuplets) {
    QV_REQUIRE_SUITE();
    auto score = MusicXMLSuiteReadSuiteFile("23a-Tuplets.xml");
    const qv::TQVMeasure* measure = Measure(*score, 0, 0);
    const auto notes = Notes(measure);
    // Two quarter-note triplets fill the measure.
    const std::vector<int> positions = {0, 85, 170, 256, 341, 426};
    const std::vector<int> lengths = {85, 85, 86, 85, 85, 86};
    for (size_t i = 0; i < positions.size(); ++i) {
        EXPECT_EQ(notes[i]->Position(), positions[i]);
        EXPECT_EQ(notes[i]->Length(), lengths[i]);
    }
    const auto tuplets = ItemsOf<qv::TQVMark>(measure, qv::itTuplet);
    ASSERT_EQ(tuplets.size(), 2u);
    EXPECT_EQ(tuplets[0]->Value(), 3);
    EXPECT_EQ(tuplets[0]->ValueWord(), 128);
}

TEST(MusicXMLSuiteFiles, GraceNotes) {
    QV_REQUIRE_SUITE();
    auto score = MusicXMLSuiteReadSuiteFile("24a-GraceNotes.xml");
    const auto groups = ItemsOf<qv::TQVVorschlag>(Measure(*score, 0, 0), 32);
    ASSERT_EQ(groups.size(), 4u);
    // Each group stands before its main note and holds its grace notes in turn.
    const std::vector<int> starts = {0, 128, 256, 384};
    for (size_t g = 0; g < groups.size(); ++g) EXPECT_EQ(groups[g]->Position(), starts[g]);
    ASSERT_EQ(groups[1]->GetNoteCount(), 2);
    EXPECT_EQ(qv::ItemTick(groups[1]->GetNote(0)), 0);
    EXPECT_EQ(qv::ItemTick(groups[1]->GetNote(1)), 32);
    EXPECT_EQ(Notes(Measure(*score, 0, 0)).size(), 4u) << "the grace notes left the measure's notes";
    // A slashed grace note, and one after its main note.
    const auto second = ItemsOf<qv::TQVVorschlag>(Measure(*score, 0, qv::itAccolade), 32);
    EXPECT_EQ(second[0]->Data().U8(qv::GraceRec::Flags) & 2, 2);
    EXPECT_EQ(second.back()->Data().U8(qv::GraceRec::Flags) & 1, 1);
}

TEST(MusicXMLSuiteFiles, DirectionsAndDynamics) {
    QV_REQUIRE_SUITE();
    auto score = MusicXMLSuiteReadSuiteFile("31a-Directions.xml");
    EXPECT_EQ(ColumnMarks(*score, 1, qv::itSegno).size(), 1u) << "segno";
    EXPECT_EQ(ColumnMarks(*score, 1, qv::itCoda).size(), 1u) << "coda";
    const auto words = ItemsOf<qv::TQVLyric>(Measure(*score, 0, qv::itAccolade), qv::itExpression);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0]->Lines, std::vector<std::string>{"words"});
    // p, pp, ppp ... f, ff, fff ... mp, mf, sf: the kinds of the dynamics
    // (pppp, ffff, sfp and the like are texts).
    auto kinds = [&](int m) {
        std::vector<int> values;
        for (const auto* mark : ItemsOf<qv::TQVMark>(Measure(*score, 0, m), qv::itDynamic))
            values.push_back(mark->Value());
        return values;
    };
    EXPECT_EQ(kinds(2), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(kinds(3), (std::vector<int>{6, 7}));
    EXPECT_EQ(kinds(4)[0], 8);
    EXPECT_EQ(kinds(5), (std::vector<int>{3, 5, 12}));
}

TEST(MusicXMLSuiteFiles, TiesAndSlurs) {
    QV_REQUIRE_SUITE();
    auto tie = MusicXMLSuiteReadSuiteFile("33b-Spanners-Tie.xml");
    const qv::TQVNote* tied = Notes(Measure(*tie, 0, 0))[0];
    ASSERT_EQ(tied->GetChildCount(), 1);
    const auto* liga = static_cast<const qv::TQVLiga*>(tied->GetChild(0));
    EXPECT_EQ(liga->GetViewFlags(qv::TQVViewStyle::vsComposition) & 0x10, 0x10) << "a tie";
    EXPECT_EQ(liga->Data().U16(qv::LigaRec::Span), 512);

    // Slurs whose number is written before their type end where they stop,
    // nested slurs by their numbers.
    auto slurs = MusicXMLSuiteReadSuiteFile("33c-Spanners-Slurs.xml");
    auto spans = [&](int m) {
        std::vector<int> values;
        for (const qv::TQVNote* note : Notes(Measure(*slurs, 0, m)))
            for (const qv::TQVItem* child : note->Children())
                if (child->ItemType() == qv::itLiga) values.push_back(child->Data().U16(qv::LigaRec::Span));
        return values;
    };
    EXPECT_EQ(spans(0), (std::vector<int>{128, 128, 128}));
    EXPECT_EQ(spans(1), (std::vector<int>{384, 128}));
}

TEST(MusicXMLSuiteFiles, PartOrder) {
    QV_REQUIRE_SUITE();
    auto score = MusicXMLSuiteReadSuiteFile("41a-MultiParts-Partorder.xml");
    ASSERT_EQ(Piece(*score)->GetPartCount(), 4);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(Part(*score, p)->Name(), "Part " + std::to_string(p + 1));
}

TEST(MusicXMLSuiteFiles, RepeatsAndBarlines) {
    QV_REQUIRE_SUITE();
    auto repeat = MusicXMLSuiteReadSuiteFile("45a-SimpleRepeat.xml");
    const auto backward = ColumnMarks(*repeat, 0, qv::itRepeatEnd);
    ASSERT_EQ(backward.size(), 1u);
    EXPECT_EQ(backward[0]->Position(), 512);

    auto bars = MusicXMLSuiteReadSuiteFile("46a-Barlines.xml");
    const qv::TQVPiece* piece = Piece(*bars);
    EXPECT_EQ(piece->GetColumn(2)->Data().U8(qv::ColumnRec::FrameLineStyle), 2) << "dotted";
    EXPECT_EQ(piece->GetColumn(3)->Data().U8(qv::ColumnRec::FrameLineStyle), 1) << "dashed";
    EXPECT_EQ(piece->GetColumn(4)->Data().U8(qv::ColumnRec::FrameLineWidth), 3) << "heavy";
    EXPECT_EQ(ColumnMarks(*bars, 5, qv::itSectionEnd).size(), 1u) << "light-light";
    EXPECT_EQ(ColumnMarks(*bars, 6, qv::itPieceEnd).size(), 1u) << "light-heavy";
    EXPECT_EQ(ColumnMarks(*bars, 7, qv::itPieceStart).size(), 1u) << "heavy-light";
    EXPECT_EQ(ColumnMarks(*bars, 8, qv::itSectionEnd).size(), 1u) << "heavy-heavy";
    EXPECT_EQ(piece->GetColumn(11)->Data().U8(qv::ColumnRec::FrameLineStyle), 5) << "none";
}

TEST(MusicXMLSuiteFiles, Lyrics) {
    QV_REQUIRE_SUITE();
    auto score = MusicXMLSuiteReadSuiteFile("61a-Lyrics.xml");
    const auto lyrics = ItemsOf<qv::TQVLyric>(Measure(*score, 0, 0), qv::itLyric);
    ASSERT_EQ(lyrics.size(), 4u);
    const std::vector<std::string> texts = {"Tra", "la", "li", "Ja!"};
    const std::vector<int> continues = {0, 1, 1, 0};
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(lyrics[i]->Lines, std::vector<std::string>{texts[i]});
        EXPECT_EQ(lyrics[i]->GetViewFlags(qv::TQVViewStyle::vsComposition) & 1, continues[i]);
        EXPECT_EQ(qv::ItemTick(lyrics[i]), static_cast<int>(i) * 128);
    }
}

TEST(MusicXMLSuiteFiles, ChordSymbols) {
    QV_REQUIRE_SUITE();
    auto score = MusicXMLSuiteReadSuiteFile("71a-Chordnames.xml");
    const auto first = ItemsOf<qv::TQVChord>(Measure(*score, 0, 0), 31);
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(*first[0]->ChordData(), (std::vector<uint8_t>{1, 0, 0})); // C major: the root alone
    EXPECT_EQ(MusicXMLSuiteChordName(first[3]), "Eb");
    const auto second = ItemsOf<qv::TQVChord>(Measure(*score, 0, qv::itAccolade), 31);
    EXPECT_EQ(MusicXMLSuiteChordName(second[0]), "Gm");
    EXPECT_EQ(MusicXMLSuiteChordName(second[2]), "Adim7");
    EXPECT_EQ(MusicXMLSuiteChordName(second[3]), "Aaug");

    // Every kind: qualities where the chord string holds them, the root
    // alone for kinds it has no tokens for (never read as minor).
    auto all = MusicXMLSuiteReadSuiteFile("71f-AllChordTypes.xml");
    std::vector<std::string> names;
    for (int m = 0; m < 6; ++m)
        for (const auto* chord : ItemsOf<qv::TQVChord>(Measure(*all, 0, m), qv::itChordSymbol)) names.push_back(MusicXMLSuiteChordName(chord));
    const std::vector<std::string> expected = {
        "C",  "Cm",  "Caug", "Cdim",  "C7",  "Cmaj7", "Cm7",    "Cdim7", "C",   "Cm7b5",  "Cm(maj7)",
        "C6", "Cm6", "C9",   "Cmaj9", "Cm9", "C11",   "Cmaj11", "Cm11",  "C13", "Cmaj13", "Cm13",
        "C",    "C"};
    names.resize(std::min(names.size(), expected.size()));
    EXPECT_EQ(names, expected);
}

TEST(MusicXMLSuiteFiles, ChordFrames) {
    QV_REQUIRE_SUITE();
    auto score = MusicXMLSuiteReadSuiteFile("71c-ChordsFrets.xml");
    const auto frames = ItemsOf<qv::TQVFrame>(Measure(*score, 0, 0), 36);
    ASSERT_FALSE(frames.empty());
    // C major from the low string (the diagram's first): 0 3 2 0 1 0 as the
    // file gives it, open strings marked open.
    const qv::TQVFrame* c = frames[0];
    EXPECT_EQ(c->StringCount(), 6);
    EXPECT_EQ(c->FretRowCount(), 4);
    const std::vector<int> cells = {0, 3, 2, 0, 1, 0};
    for (int s = 0; s < 6; ++s) {
        EXPECT_EQ(c->GetStringEntry(s)[2], cells[s]) << "string " << s + 1;
        EXPECT_EQ(c->GetStringEntry(s)[1], cells[s] == 0 ? 0 : 6) << "string " << s + 1;
    }
    EXPECT_EQ(*c->ChordData(), (std::vector<uint8_t>{1, 0, 0}));
}

TEST(MusicXMLSuiteFiles, TablatureStaves) {
    QV_REQUIRE_SUITE();
    auto score = MusicXMLSuiteReadSuiteFile("71e-TabStaves.xml");
    // Each part's staff takes its own tuning, with its altered strings.
    const std::vector<std::vector<int>> tunings = {{40, 45, 50, 55, 59, 64}, {40, 45, 50, 55, 59, 64},
                                                   {38, 45, 50, 54, 57, 64}, {38, 45, 50, 55, 59, 62},
                                                   {28, 33, 38, 43}};
    for (size_t p = 0; p < tunings.size(); ++p) {
        const qv::TQVStaff* staff = Part(*score, static_cast<int>(p))->GetStaff(0);
        EXPECT_TRUE(staff->Tablature()) << "part " << p;
        for (size_t s = 0; s < tunings[p].size(); ++s)
            EXPECT_EQ(staff->GetStringTuning(static_cast<int>(s)), tunings[p][s]) << "part " << p << " string " << s;
    }
    // Notes keep their string and fret.
    const auto notes = Notes(Measure(*score, 0, 0));
    ASSERT_FALSE(notes.empty());
    EXPECT_GT(notes[0]->Data().U8(qv::NoteRec::TabFret), 0);
}

TEST(MusicXMLSuiteFiles, TransposingInstruments) {
    QV_REQUIRE_SUITE();
    auto score = MusicXMLSuiteReadSuiteFile("72a-TransposingInstruments.xml");
    ASSERT_EQ(Piece(*score)->GetPartCount(), 3);
    EXPECT_EQ(Part(*score, 0)->Name(), "Trumpet in Bb");
    // The horn is written in A major: its F, C and G sharps are in its key
    // and need no accidental, while the column holds the concert key.
    EXPECT_EQ(ColumnMarks(*score, 0, qv::itKeySignature)[0]->Value(), 0);
    for (int m = 0; m < 2; ++m)
        for (const qv::TQVNote* note : Notes(Measure(*score, 1, m))) EXPECT_TRUE(AccidentalKinds(note).empty());
}

// Every input the MusicXML fuzz target keeps is read by the normal build.
TEST(MusicXMLFuzzFixtures, EveryKeptInputIsReadSafely) {
    const std::filesystem::path dir = std::filesystem::path(QV_TEST_DATA_DIR) / "fuzz-musicxml";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        auto score = NewScore();
        qv::TQVScoreView view;
        view.SetScore(score.get());
        qv::TQVFileStream file(entry.path().string(), qv::TQVFileMode::OpenRead);
        score->BeginUpdate();
        try {
            score->LoadFromMusicXML(file);
        } catch (const qv::EQVError&) {
            score->EndUpdate();
            continue;
        }
        score->EndUpdate();
        ExpectWholeScore(*score);
    }
    EXPECT_GT(files, 0);
}

// The load routine reads ".xml" in any letter case as MusicXML, in place of
// what the score held.
TEST(MusicXMLFile, TheLoadRoutineReadsMusicXMLFiles) {
    const auto dir = qvtest::TestTempPath("qv_musicxml_file");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string name = (dir / "Song.XML").string();
    std::ofstream(name) << OnePart(FirstMeasure(NoteXml("C4", 4, "whole")));
    auto score = NewScore();
    ReadInto(*score, OnePart(FirstMeasure(NoteXml("D4", 4, "whole"))));
    score->LoadFromFile(name);
    ASSERT_EQ(score->GetPieceCount(), 1);
    EXPECT_EQ(Step(Notes(Measure(*score, 0, 0))[0]), 0);
    std::filesystem::remove_all(dir);
}
