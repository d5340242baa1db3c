// The Guitar Pro reader: headers, the song information, measure headers,
// tracks and beats of small files written by the format's layout, damaged
// files, and the public 3.x, 4.x and 5.x test files.
#include "guitarprotest.h"

#include "interchange/guitarpro/gpreader.h"
#include "layout/layoutrecords.h"
#include "model/bend.h"
#include "model/column.h"
#include "model/mark.h"
#include "model/note.h"
#include "model/part.h"
#include "model/scoretables.h"
#include "model/staff.h"
#include "scorewindow/drawpage.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <functional>

using namespace qv;
using namespace gptest;

namespace {

// Owner is deduced, so one helper serves columns and measures alike. The caller pairs T with the
// item type it asks for; the default T is enough where a test looks only at presence or count.
template <class T = TQVItem, class Owner>
std::vector<T*> Typed(const Owner* owner, uint8_t type) {
    return qvtest::ItemsOf<T>(owner, type);
}

// Direct children alone are counted, not their own children. The comparison adds 0 or 1 for each
// child.
size_t ChildCount(const TQVNote* note, uint8_t type) {
    size_t count = 0;
    for (const TQVItem* child : note->Children()) count += child->ItemType() == type;
    return count;
}

std::vector<TQVNote*> NotesOf(const TQVMeasure* m) { return qvtest::Notes(m); }

// The concert accidentals of a note.
std::vector<const TQVItem*> AccidentalsOf(const TQVNote* note) {
    // A mark whose view flag 4 is set is passed over, so an empty result does not mean that the
    // note has no accidental child at all.
    std::vector<const TQVItem*> found;
    for (const TQVItem* child : note->Children())
        if (child->ItemType() == itAccidental && !child->Data().Bit(MarkRec::ViewFlags, 4)) found.push_back(child);
    return found;
}

// The duration is the file's code: 0 is a quarter and each step up halves it. A quarter is 128
// units, so -2 gives 512, -1 gives 256, 1 gives 64 and 6 gives 2. Codes -3 and 7 are refused as
// damage. In the note initialisers the numbers are the string counted from 1, the fret, the type
// (2 is a tied note), the bend and the fret of a grace note.
GPBeat Beat(int duration, std::vector<GPNote> notes = {}) {
    GPBeat beat;
    beat.Duration = duration;
    beat.Notes = std::move(notes);
    return beat;
}

// The beat is marked as a rest in the file, unlike a Beat without notes, which is written as a
// beat that merely holds nothing.
GPBeat RestBeat(int duration) {
    GPBeat beat;
    beat.Duration = duration;
    beat.Rest = true;
    return beat;
}

// Takes one list of beats for each measure. GPSong::Beats is indexed by measure and then by track,
// so each list is wrapped once more as the beats of the one track, and Measures gets as many
// default headers as there are lists.
GPSong OneTrack(std::vector<std::vector<GPBeat>> measures, bool v4 = true) {
    GPSong song;
    song.V4 = v4;
    song.Measures.assign(measures.size(), GPMeasure{});
    for (auto& beats : measures) song.Beats.push_back({beats});
    return song;
}

// Gives -1 when the owner has no such mark, which lets a test state an absence in one comparison.
// If there are several marks, the first one counts.
int MarkValue(const TQVColumn* column, uint8_t type) {
    auto marks = Typed<TQVMark>(column, type);
    return marks.empty() ? -1 : marks[0]->ValueWord();
}

// --- headers ---------------------------------------------------------------------------

TEST(GuitarProHeader, VersionsByTheTable) {
    // This local type hides no other: the Case of the table further down is declared later, at
    // namespace level.
    struct Case {
        std::string header;
        int index; // -1: refused
    };
    // The headers differ in letter case and in wording as well as in number. Indexes below 8 are
    // written in the 3.x layout and those from 8 up in the 4.x layout; for a refused version the
    // layout does not matter, as the header alone decides.
    const Case cases[] = {
        {"FICHIER GUITARE PRO v1.03", 0},  {"fichier guitar pro v4.06", 9}, {"FICHIER GUITAR PRO L4.06", 10},
        {"FICHIER GUITAR PRO v3.00", 7},   {"FICHIER GUITAR PRO v2.21", 6}, {"FICHIER GUITAR PRO v5.00", -1},
        {"FICHIER GUITAR PRO v5.10", -1},  {"", -1}};
    for (const Case& c : cases) {
        GPSong song;
        song.V4 = c.index >= 8;
        // The empty header stands for a file cut short: "x" is written in its place, and the bytes
        // are then cut to five.
        song.Header = c.header.empty() ? "x" : c.header;
        std::vector<uint8_t> bytes = Bytes(song);
        // A header that cannot be read: the file ends inside it.
        if (c.header.empty()) bytes.resize(5);
        Reading r;
        const std::string error = r.Read(bytes);
        // "FICHIER GUITAR PRO " takes 19 characters, so substr(19) leaves the version, for
        // instance "v5.00".
        if (c.index < 0) {
            // The message tells a version not read from no Guitar Pro file.
            const std::string reason = c.header.empty() ? "not a Guitar Pro file"
                                                        : "a Guitar Pro file of version " + c.header.substr(19);
            // rfind with start 0 can match at the front and nowhere else, so this tests how the
            // message begins and leaves its end free. The tests below use the same form.
            EXPECT_EQ(error.rfind("Unsupported Version: " + reason, 0), 0u) << error;
            // The default piece stays.
            EXPECT_EQ(r.Score->GetPieceCount(), 1) << c.header;
        } else {
            EXPECT_EQ(error, "") << c.header;
            // The default track gives two staves, which shows that the tracks behind the header
            // were read too.
            EXPECT_EQ(r.Part(0)->GetStaffCount(), 2) << c.header;
        }
    }
    // The reader keeps the index it found.
    for (const Case& c : {cases[0], cases[1], cases[2]}) {
        GPSong song;
        song.V4 = c.index >= 8;
        song.Header = c.header;
        const std::vector<uint8_t> bytes = Bytes(song);
        Reading r;
        TQVMemoryStream stream(bytes);
        // The reader is built by hand, because the version index is asked of the reader itself;
        // Reading supplies no more than the score here. BeginUpdate and EndUpdate enclose the run.
        TQVGPReader reader(*r.Score, stream);
        r.Score->BeginUpdate();
        reader.Execute();
        r.Score->EndUpdate();
        EXPECT_EQ(reader.VersionIndex(), c.index) << c.header;
    }
}

// Without a view the reader reads into nothing and says so.
TEST(GuitarProHeader, NeedsAView) {
    // The score comes straight from NewScore and no view is set on it. The count of 0 afterwards
    // differs from a refused file read through Reading, where the default piece remains and the
    // count is 1.
    auto score = qvtest::NewScore();
    TQVMemoryStream stream(Bytes(GPSong{}));
    EXPECT_THROW(score->Importer()->ReadGuitarPro(stream), EQVError);
    EXPECT_EQ(score->GetPieceCount(), 0);
}

// --- song information ------------------------------------------------------------------

TEST(GuitarProSong, TitlesTempoKeyAndNotice) {
    for (const bool v4 : {false, true}) {
        GPSong song;
        song.V4 = v4;
        song.Title = "Song";
        // The subtitle is written but must not come out: the first column has to hold exactly
        // three texts, and a fourth would show that it was taken over.
        song.Subtitle = "dropped";
        song.Author = "Composer";
        song.Rights = "(c) 2001";
        song.TabAuthor = "Tabber";
        song.Notice = {"line one", "line two"};
        song.Tempo = 96;
        // The key is negative in the file, but the mark made from it holds 12.
        song.Key = -2;
        Reading r;
        ASSERT_EQ(r.Read(Bytes(song)), "") << v4;
        EXPECT_EQ(r.Score->Composer, "Composer");
        EXPECT_EQ(r.Score->Poet, "Tabber");
        EXPECT_EQ(r.Score->Rights, "(c) 2001");
        EXPECT_EQ(r.Score->Description(), (TQVStringList{"line one", "line two"}));
        const TQVColumn* first = r.Piece()->GetColumn(0);
        auto texts = Typed<TQVText>(first, itText);
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(texts[0]->Lines, (std::vector<std::string>{"Song"}));
        EXPECT_EQ(texts[0]->Data().U8(TextRec::TextKind), 1);
        EXPECT_EQ(texts[0]->FontSize(), 24.0f);
        // The placement is kept in the high nibble; the low nibble is not compared.
        EXPECT_EQ(texts[0]->Data().U8(TextRec::Placement) >> 4, 2);
        EXPECT_LT(texts[0]->GetY(TQVViewStyle::vsComposition), texts[1]->GetY(TQVViewStyle::vsComposition));
        EXPECT_EQ(texts[1]->Data().U8(TextRec::TextKind), 3);
        EXPECT_EQ(texts[1]->Data().U8(TextRec::Placement) >> 4, 3);
        EXPECT_EQ(texts[2]->Data().U8(TextRec::TextKind), 4);
        EXPECT_EQ(texts[2]->Data().U8(TextRec::Placement) >> 4, 1);
        EXPECT_EQ(MarkValue(first, itTempo), 96);
        EXPECT_EQ(MarkValue(first, itTempo), 96);
        auto keys = Typed<TQVMark>(first, itKeySignature);
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_EQ(keys[0]->Value(), 12);
    }
}

// --- the table of cases ----------------------------------------------------------------

struct Case {
    // Goes into the trace together with the format version, so a failure tells which of the two
    // runs broke.
    const char* name;
    // Gets a default song whose V4 is already set, and changes just what the case is about.
    std::function<void(GPSong&)> make;
    // Runs after a read without error. An ASSERT in here returns from this function alone, so the
    // cases after it still run.
    std::function<void(Reading&)> check;
};

// The table is built once, on the first call, and shared by both runs. Each case is read in the
// 3.x and in the 4.x layout, so what it expects must hold for both.
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"key -2: mark value 12", [](GPSong& s) { s.Key = -2; },
         [](Reading& r) {
             // at(0) throws if the mark is missing, which the test framework reports as a failure,
             // where an index of [0] would read past an empty vector.
             EXPECT_EQ(Typed<TQVMark>(r.Piece()->GetColumn(0), itKeySignature).at(0)->Value(), 12);
             // Every part's first measure carries it.
             EXPECT_EQ(Typed<TQVMark>(r.Measure(0, 0), itKeySignature).at(0)->Value(), 12);
         }},
        {"key 0: no mark", [](GPSong& s) { s.Key = 0; },
         [](Reading& r) { EXPECT_TRUE(Typed(r.Piece()->GetColumn(0), itKeySignature).empty()); }},
        {"3/4", [](GPSong& s) {
             // Flag 0x01 announces the numerator and 0x02 the denominator. The second header has
             // neither and so takes over the measure before.
             s.Measures = {GPMeasure{0x03, 3, 4}, GPMeasure{}};
             // The second measure is a half and a quarter, 256 + 128 = 384 units, which fills 3/4
             // exactly.
             s.Beats = {{{Beat(0, {{1, 0}}), Beat(0, {{1, 1}}), Beat(0, {{1, 2}})}}, {{Beat(-1, {{1, 3}}), Beat(0, {{1, 5}})}}};
         },
         [](Reading& r) {
             // The value word holds the numerator in the high byte and the denominator in the low
             // one: 3 * 256 + 4 = 772.
             EXPECT_EQ(MarkValue(r.Piece()->GetColumn(0), itTimeSignature), 3 * 256 + 4);
             // The second measure keeps 3/4: its notes follow from 0.
             auto notes = NotesOf(r.Measure(0, 1));
             ASSERT_EQ(notes.size(), 2u);
             EXPECT_EQ(notes[1]->Position(), 256);
             // A column gets a time signature mark where the header announces one; a time that is
             // merely kept leaves -1.
             EXPECT_EQ(MarkValue(r.Piece()->GetColumn(1), itTimeSignature), -1);
         }},
        {"numerator 6 alone", [](GPSong& s) { s.Measures = {GPMeasure{0x01, 6, 8}}; },
         [](Reading& r) { EXPECT_EQ(MarkValue(r.Piece()->GetColumn(0), itTimeSignature), 6 * 256 + 4); }},
        {"6/8, then numerator 9 alone: 9/8", [](GPSong& s) {
             // The 4 in the second header is not announced by its flags, so the 8 of the measure
             // before stays in force and the result is 9/8, not 9/4.
             s.Measures = {GPMeasure{0x03, 6, 8}, GPMeasure{0x01, 9, 4}};
             const GPBeat eighth = Beat(1, {{1, 0}});
             s.Beats = {{std::vector<GPBeat>(6, eighth)}, {std::vector<GPBeat>(9, eighth)}};
         },
         [](Reading& r) {
             EXPECT_EQ(MarkValue(r.Piece()->GetColumn(0), itTimeSignature), 6 * 256 + 8);
             EXPECT_EQ(MarkValue(r.Piece()->GetColumn(1), itTimeSignature), 9 * 256 + 8);
             // Nine eighths fill the measure: no rest after them.
             EXPECT_EQ(NotesOf(r.Measure(0, 1)).size(), 9u);
             // Nine eighths are 9 * 64 = 576 units, the length of 9/8. Were the measure taken as
             // 9/4, it would be 1152 units long and half of it would be left empty.
             EXPECT_TRUE(Typed(r.Measure(0, 1), itRest).empty());
         }},
        {"standard tuning", [](GPSong&) {},
         [](Reading& r) {
             // Staff 0 carries the notation and staff 1 the tablature.
             TQVStaff* tab = r.Part(0)->GetStaff(1);
             ASSERT_TRUE(tab && tab->Tablature());
             EXPECT_EQ(tab->LineCount(), 6);
             // The keys run from the lowest string up, while a track's tuning in the file runs
             // from the highest down. String n of six therefore becomes index 6 - n, so string 1
             // is index 5.
             const int keys[] = {40, 45, 50, 55, 59, 64};
             for (int i = 0; i < 6; ++i) EXPECT_EQ(tab->GetStringTuning(i), keys[i]) << i;
             auto clefs = Typed<TQVMark>(r.Measure(0, 0), itClef);
             ASSERT_EQ(clefs.size(), 2u);
             EXPECT_EQ(clefs[0]->Value(), 5);
             EXPECT_EQ(clefs[0]->GetViewFlags(TQVViewStyle::vsComposition), 64);
             EXPECT_EQ(clefs[1]->Value(), 13);
             // The voice code holds the staff in its high nibble: 16 >> 4 is 1, the tablature
             // staff.
             EXPECT_EQ(clefs[1]->VoiceCode(), 16);
             EXPECT_TRUE(r.Part(0)->IsSynchronized());
             EXPECT_EQ(r.Part(0)->Name(), "Guitar");
         }},
        {"bass, lowest string 28", [](GPSong& s) { s.Tracks[0].Tuning = {43, 38, 33, 28}; },
         [](Reading& r) {
             // The lowest string decides between clef 6 here and clef 5 for the standard tuning.
             EXPECT_EQ(Typed<TQVMark>(r.Measure(0, 0), itClef).at(0)->Value(), 6);
             EXPECT_EQ(r.Part(0)->GetStaff(1)->LineCount(), 4);
             // 28 stands last in the track's tuning and first on the staff.
             EXPECT_EQ(r.Part(0)->GetStaff(1)->GetStringTuning(0), 28);
         }},
        {"drum track on channel 10 (kick and snare in the drum map)", [](GPSong& s) {
             // Channels count from 1 in the file and from 0 in the part, so 10 is expected as 9.
             s.Tracks[0].Channel = 10;
             s.Tracks[0].Tuning = {0, 0, 0, 0, 0, 0};
             // On a drum track the fret field carries the MIDI key itself, here 36 and 38. The
             // string serves to tell notes of one beat apart.
             s.Beats = {{{Beat(0, {{6, 36}, {1, 38}})}}};
         },
         [](Reading& r) {
             TQVPart* part = r.Part(0);
             // A drum track gets no tablature staff, so one staff and one clef are all there is.
             ASSERT_EQ(part->GetStaffCount(), 1);
             EXPECT_EQ(part->Channel(), 9);
             auto clefs = Typed<TQVMark>(r.Measure(0, 0), itClef);
             ASSERT_EQ(clefs.size(), 1u);
             EXPECT_EQ(clefs[0]->Value(), 15);
             auto notes = NotesOf(r.Measure(0, 0));
             ASSERT_EQ(notes.size(), 2u);
             for (TQVNote* note : notes) {
                 // TabFret stores the fret plus one, so the key is one less than the stored byte.
                 // The same offset explains the fret values in the other cases.
                 const int key = note->Data().U8(NoteRec::TabFret) - 1;
                 const TQVDrumMapEntry* entry = r.Score->GetDrumMapEntry(key);
                 ASSERT_NE(entry, nullptr) << key;
                 // Positions are turned into octave and step by counting from 23 in sevens.
                 // Position 30 gives 7, thus octave 1 and step 0, the byte 0x10; position 34 gives
                 // 11, thus octave 1 and step 4, the byte 0x14.
                 const int value = entry->Position - 23;
                 EXPECT_EQ(note->Data().U8(NoteRec::Pitch), (value / 7) << 4 | value % 7) << key;
                 // Style 255 is passed through unchanged; other styles are moved up by 5, so style
                 // 2 becomes head 7.
                 EXPECT_EQ(note->Data().U8(NoteRec::HeadStyle), entry->StyleIndex == 255 ? 255 : entry->StyleIndex + 5);
             }
         }},
        {"triplet eighths", [](GPSong& s) {
             GPBeat b = Beat(1, {{1, 0}});
             b.Tuplet = 3;
             s.Beats = {{{b, b, b, Beat(0, {{1, 2}})}}};
         },
         [](Reading& r) {
             auto notes = NotesOf(r.Measure(0, 0));
             ASSERT_EQ(notes.size(), 4u);
             // Three notes share 128 units, which does not divide evenly. The starts are rounded
             // from 0, 42.67, 85.33 and 128, and each length is the distance to the next start:
             // 43, 42 and 43. The rounding does not add up, so the quarter after them begins
             // exactly at 128.
             const int positions[] = {0, 43, 85, 128}, lengths[] = {43, 42, 43, 128};
             for (int i = 0; i < 4; ++i) {
                 EXPECT_EQ(notes[i]->Position(), positions[i]) << i;
                 EXPECT_EQ(notes[i]->Length(), lengths[i]) << i;
             }
             // Duration is the written value of the eighth and is not shortened by the tuplet;
             // Length is.
             EXPECT_EQ(notes[0]->Duration(), 64);
             auto tuplets = Typed<TQVMark>(r.Measure(0, 0), itTuplet);
             ASSERT_EQ(tuplets.size(), 1u);
             EXPECT_EQ(tuplets[0]->Value(), 3);
             // The value word of a tuplet mark is its unit: three notes in the time of two units
             // of 64.
             EXPECT_EQ(tuplets[0]->ValueWord(), 64);
         }},
        {"strings 1 and 3 of six", [](GPSong& s) { s.Beats = {{{Beat(0, {{1, 0}, {3, 2}})}}}; },
         [](Reading& r) {
             auto notes = NotesOf(r.Measure(0, 0));
             ASSERT_EQ(notes.size(), 2u);
             std::vector<int> strings;
             for (TQVNote* note : notes) {
                 // Every note of the chord carries the flag, not just the second one.
                 EXPECT_TRUE(note->Data().Bit(NoteRec::ViewFlags, NoteFlag::Chord));
                 strings.push_back(note->Data().U8(NoteRec::TabString));
             }
             // Sorted so that the case does not depend on the order of the notes within the chord.
             std::sort(strings.begin(), strings.end());
             EXPECT_EQ(strings, (std::vector<int>{3, 5}));
         }},
        {"dotted quarter", [](GPSong& s) {
             GPBeat b = Beat(0, {{2, 1}});
             b.Dotted = true;
             s.Beats = {{{b, Beat(1, {{2, 3}})}}};
         },
         [](Reading& r) {
             auto notes = NotesOf(r.Measure(0, 0));
             ASSERT_EQ(notes.size(), 2u);
             // The dot leaves the written value at 128 and goes into the length, 128 + 64 = 192.
             // It also becomes a child item of the note.
             EXPECT_EQ(notes[0]->Duration(), 128);
             EXPECT_EQ(notes[0]->Length(), 192);
             EXPECT_EQ(ChildCount(notes[0], itDots), 1u);
             EXPECT_EQ(notes[1]->Position(), 192);
         }},
        {"a track silent before its beats has rests there; its notes stand in their measure",
         [](GPSong& s) {
             s.Measures.assign(3, GPMeasure{});
             s.Tracks = {GPTrack{}, GPTrack{"Bass", {43, 38, 33, 28}, 2}};
             // The outer list is the measures, the inner one the tracks: the bass has empty lists
             // in the first two measures and one whole note in the third.
             s.Beats = {{{Beat(-2, {{2, 5}})}, {}}, {{Beat(-2, {{2, 5}})}, {}}, {{Beat(-2, {{2, 5}})}, {Beat(-2, {{4, 3}})}}};
         },
         [](Reading& r) {
             for (int m = 0; m < 3; ++m) EXPECT_EQ(NotesOf(r.Measure(0, m)).size(), 1u) << m;
             for (int m = 0; m < 2; ++m) {
                 ASSERT_NE(r.Measure(1, m), nullptr) << m;
                 EXPECT_TRUE(NotesOf(r.Measure(1, m)).empty()) << m;
                 const auto& items = r.Measure(1, m)->Items();
                 // Exactly one rest must fill the silent measure; the bass note must not move
                 // forward into it.
                 EXPECT_EQ(std::count_if(items.begin(), items.end(), [](const TQVItem* i) { return i->ItemType() == itRest; }), 1)
                     << m;
             }
             ASSERT_EQ(NotesOf(r.Measure(1, 2)).size(), 1u);
             // String 4 is the bass's lowest, tuned to 28, and fret 3 makes it 31.
             EXPECT_EQ(NotesOf(r.Measure(1, 2))[0]->GetPlayKey(), 31);
         }},
        {"a tie across a bar line", [](GPSong& s) {
             s.Measures.assign(2, GPMeasure{});
             // Type 2 marks the second note as tied. The fret 0 written with it must not be used.
             s.Beats = {{{Beat(-2, {{2, 5}})}}, {{Beat(-2, {{2, 0, 2}})}}};
         },
         [](Reading& r) {
             auto first = NotesOf(r.Measure(0, 0));
             auto second = NotesOf(r.Measure(0, 1));
             ASSERT_EQ(first.size(), 1u);
             ASSERT_EQ(second.size(), 1u);
             // The tied note takes the fret of the note it continues.
             EXPECT_EQ(second[0]->Data().U8(NoteRec::TabFret), 6);
             EXPECT_EQ(second[0]->GetPitchByte(false), first[0]->GetPitchByte(false));
             ASSERT_EQ(ChildCount(first[0], itLiga), 1u);
             // The first child is taken for the tie. That holds for this note: 59 + 5 is key 64,
             // an E, which brings no accidental along. Another fret could put an accidental among
             // the children.
             EXPECT_TRUE(first[0]->Children()[0]->Data().U8(LigaRec::Flags) & 0x10);
             // The span runs from the start of the first note to the start of the tied one, here a
             // whole note of 512 units.
             EXPECT_EQ(first[0]->Children()[0]->Data().U16(LigaRec::Span), 512);
         }},
        {"a tie inside a chord", [](GPSong& s) {
             // The second chord ties string 1 and strikes string 2 anew, so the tie has to be
             // decided for each note and not for the beat.
             s.Beats = {{{Beat(0, {{1, 3}, {2, 5}}), Beat(0, {{1, 0, 2}, {2, 7}})}}};
         },
         [](Reading& r) {
             auto notes = NotesOf(r.Measure(0, 0));
             ASSERT_EQ(notes.size(), 4u);
             for (TQVNote* note : notes) {
                 const bool first = note->Position() == 0;
                 const int string = note->Data().U8(NoteRec::TabString);
                 // Only the note on the first string (index 5) is tied on.
                 EXPECT_EQ(ChildCount(note, itLiga), first && string == 5 ? 1u : 0u) << string;
                 // The tied note shows fret 3, stored as 4, and not the 0 in the file.
                 if (!first && string == 5) EXPECT_EQ(note->Data().U8(NoteRec::TabFret), 4);
             }
         }},
        {"a tie over another string's note", [](GPSong& s) {
             // The beat between has a note on string 2 only. The tie must look back along its own
             // string, past that beat.
             s.Beats = {{{Beat(0, {{1, 3}}), Beat(0, {{2, 5}}), Beat(0, {{1, 0, 2}})}}};
         },
         [](Reading& r) {
             auto notes = NotesOf(r.Measure(0, 0));
             ASSERT_EQ(notes.size(), 3u);
             ASSERT_EQ(ChildCount(notes[0], itLiga), 1u);
             // Two quarters lie between the starts of the tied notes: 2 * 128 = 256.
             EXPECT_EQ(notes[0]->Children()[0]->Data().U16(LigaRec::Span), 256);
         }},
        {"a tied note without an earlier note", [](GPSong& s) { s.Beats = {{{Beat(0, {{1, 0, 2}})}}}; },
         [](Reading& r) {
             auto notes = NotesOf(r.Measure(0, 0));
             ASSERT_EQ(notes.size(), 1u);
             // With nothing to continue, the note stays, with the fret written in the file: 0,
             // stored as 1.
             EXPECT_EQ(notes[0]->Data().U8(NoteRec::TabFret), 1);
         }},
        {"a 4.x lyric block is consumed", [](GPSong& s) { s.Beats = {{{Beat(0, {{1, 12}})}}}; },
         [](Reading& r) {
             auto notes = NotesOf(r.Measure(0, 0));
             ASSERT_EQ(notes.size(), 1u);
             // A block that is not read in full shifts all bytes after it, so the right fret of a
             // later note shows that the reader has kept its place.
             EXPECT_EQ(notes[0]->Data().U8(NoteRec::TabFret), 13);
             EXPECT_TRUE(Typed(r.Measure(0, 0), itLyric).empty());
         }},
        {"measure-header flags 0x03 and 0x20", [](GPSong& s) {
             // Flag 0x20 announces the marker text, 0x04 a repeat start and 0x08 a repeat end,
             // whose count is the fourth number, 3. The 4, 4 in the second header is not
             // announced, so 2/2 stays in force.
             s.Measures = {GPMeasure{0x03 | 0x20, 2, 2, 0, "Intro"}, GPMeasure{0x04 | 0x08, 4, 4, 3}};
         },
         [](Reading& r) {
             const TQVColumn* first = r.Piece()->GetColumn(0);
             EXPECT_EQ(MarkValue(first, itTimeSignature), 2 * 256 + 2);
             auto markers = Typed<TQVLyric>(first, itExpression);
             ASSERT_EQ(markers.size(), 1u);
             EXPECT_EQ(markers[0]->Lines, (std::vector<std::string>{"Intro"}));
             const TQVColumn* second = r.Piece()->GetColumn(1);
             auto starts = Typed<TQVMark>(second, itRepeatStart);
             auto ends = Typed<TQVMark>(second, itRepeatEnd);
             ASSERT_EQ(starts.size(), 1u);
             ASSERT_EQ(ends.size(), 1u);
             EXPECT_TRUE(starts[0]->GetViewFlags(TQVViewStyle::vsComposition) & 0x40);
             EXPECT_EQ(ends[0]->ValueWord(), 3);
             // The end mark stands at the end of its measure: 2/2 is 512 units long.
             EXPECT_EQ(ends[0]->Position(), 512);
         }},
        {"a 6/4 measure", [](GPSong& s) {
             s.Measures = {GPMeasure{0x03, 6, 4}};
             std::vector<GPBeat> beats;
             for (int i = 0; i < 6; ++i) beats.push_back(Beat(0, {{1, i}}));
             s.Beats = {{beats}};
         },
         [](Reading& r) {
             auto notes = NotesOf(r.Measure(0, 0));
             ASSERT_EQ(notes.size(), 6u);
             // The fifth quarter starts where a 4/4 measure would already end; the measure must be
             // as long as its header says.
             EXPECT_EQ(notes[4]->Position(), 512);
             EXPECT_EQ(notes[5]->Position(), 640);
         }},
        {"rests, bends and grace notes", [](GPSong& s) {
             // The second beat's note has a bend, and the third beat's note a grace note on fret
             // 5.
             s.Beats = {{{RestBeat(0), Beat(0, {{2, 5, 1, 1}}), Beat(0, {{3, 7, 1, 0, 5}})}}};
         },
         [](Reading& r) {
             TQVMeasure* m = r.Measure(0, 0);
             auto rests = Typed<TQVPause>(m, itRest);
             // Not compared with an exact count, since three beats do not fill the 4/4 measure and
             // more rests may follow.
             ASSERT_FALSE(rests.empty());
             EXPECT_EQ(rests[0]->Data().U16(RestRec::Position), 0);
             EXPECT_EQ(rests[0]->Data().U16(RestRec::Duration), 128);
             auto bends = Typed<TQVBend>(m, itBend);
             ASSERT_EQ(bends.size(), 1u);
             EXPECT_EQ(bends[0]->Data().U16(BendRec::Position), 128);
             EXPECT_EQ(bends[0]->Data().U8(BendRec::Kind), 0);
             auto groups = Typed<TQVVorschlag>(m, itGraceGroup);
             ASSERT_EQ(groups.size(), 1u);
             EXPECT_EQ(groups[0]->Position(), 256);
             ASSERT_EQ(groups[0]->GetNoteCount(), 1);
             auto* grace = static_cast<TQVNote*>(groups[0]->GetNote(0));
             EXPECT_EQ(grace->Data().U8(NoteRec::TabFret), 6);
             // The grace note stands on the string of its main note: string 3 of six is index 3.
             EXPECT_EQ(grace->Data().U8(NoteRec::TabString), 3);
             // The group stands before its note.
             EXPECT_LT(m->IndexOfItem(groups[0]), m->IndexOfItem(NotesOf(m).back()));
         }},
        {"chord diagrams, texts, beat effects and mix tables", [](GPSong& s) {
             GPBeat a = Beat(0, {{1, 1}});
             // The optional blocks of a beat are written one after another, and the second beat
             // has the long form of the chord diagram. None is checked for its content; the plain
             // third beat tells whether all of them were passed over at their right lengths.
             a.Chord = a.Text = a.Effects = a.Mix = true;
             GPBeat b = Beat(0, {{1, 2}});
             b.Chord = b.LongChord = true;
             s.Beats = {{{a, b, Beat(0, {{1, 3}})}}};
         },
         [](Reading& r) {
             auto notes = NotesOf(r.Measure(0, 0));
             ASSERT_EQ(notes.size(), 3u);
             EXPECT_EQ(notes[2]->Data().U8(NoteRec::TabFret), 4);
             EXPECT_EQ(notes[2]->Position(), 256);
         }},
        {"tuplet 0 is ignored", [](GPSong& s) {
             GPBeat b = Beat(1, {{1, 0}});
             // A tuplet value of 1 changes nothing: the eighths keep their 64 units and no tuplet
             // mark is made.
             b.Tuplet = 1;
             s.Beats = {{{b, b}}};
         },
         [](Reading& r) {
             auto notes = NotesOf(r.Measure(0, 0));
             ASSERT_EQ(notes.size(), 2u);
             EXPECT_EQ(notes[1]->Position(), 64);
             EXPECT_TRUE(Typed(r.Measure(0, 0), itTuplet).empty());
         }},
    };
    return cases;
}

TEST(GuitarProBuild, TableOfCases) {
    for (const bool v4 : {false, true}) {
        for (const Case& c : Cases()) {
            SCOPED_TRACE(std::string(c.name) + (v4 ? " (4.x)" : " (3.x)"));
            GPSong song;
            song.V4 = v4;
            c.make(song);
            // Every case gets a new score, so nothing passes from one case to the next.
            Reading r;
            // Keys 36 and 38 are entered before the read, as the drum case looks both up in the
            // score afterwards.
            r.Score->SetDrumMapEntry(36, "Bass Drum", true, 30, 2);
            r.Score->SetDrumMapEntry(38, "Snare", true, 34, 255);
            // A failure here ends the whole test, unlike one inside check, because the ASSERT
            // stands in the test body itself.
            ASSERT_EQ(r.Read(Bytes(song)), "");
            c.check(r);
        }
    }
}

// --- damage ----------------------------------------------------------------------------

GPSong Sample(bool v4) {
    // Three measures of two tracks, each filled exactly: two halves for the first track and a
    // whole note for the bass. The fret is the number of the measure.
    GPSong song;
    song.V4 = v4;
    song.Title = "Damaged";
    song.Measures.assign(3, GPMeasure{});
    song.Tracks = {GPTrack{}, GPTrack{"Bass", {43, 38, 33, 28}, 2}};
    for (int m = 0; m < 3; ++m)
        song.Beats.push_back({{Beat(-1, {{1, m}}), Beat(-1, {{2, m}})}, {Beat(-2, {{4, m}})}});
    return song;
}

TEST(GuitarProDamage, TruncatedAfterEachBlock) {
    for (const bool v4 : {false, true}) {
        GPWriter writer;
        writer.Write(Sample(v4));
        // Five blocks come before the beats, and then one follows for each of the three measures.
        // The arithmetic below depends on this, so a change in the number of blocks or of Sample's
        // measures must be carried through to it.
        ASSERT_EQ(writer.BlockEnds.size(), 8u);
        // The whole file reads.
        {
            Reading r;
            ASSERT_EQ(r.Read(writer.Bytes), "");
            EXPECT_EQ(r.Part(1)->GetMeasureCount(), 3);
        }
        // The last block is left out, since cutting after it gives the whole file.
        for (size_t b = 0; b + 1 < writer.BlockEnds.size(); ++b) {
            SCOPED_TRACE(b);
            std::vector<uint8_t> bytes(writer.Bytes.begin(), writer.Bytes.begin() + writer.BlockEnds[b]);
            Reading r;
            const std::string error = r.Read(bytes);
            // Found where the file ends, or where a count asks for more than is left.
            const std::string prefix = "The Guitar Pro file is damaged at byte ";
            ASSERT_EQ(error.rfind(prefix, 0), 0u) << error;
            // atoi stops at the first character that is not a digit, so text after the byte number
            // does no harm.
            const int at = std::atoi(error.c_str() + prefix.size());
            EXPECT_LE(at, static_cast<int>(bytes.size()));
            // The damage must be found in the part after the block before: neither earlier nor
            // beyond the cut.
            EXPECT_GE(at, static_cast<int>(b == 0 ? 0 : writer.BlockEnds[b - 1]));
            EXPECT_EQ(r.Score->GetPieceCount(), 1);
            // The measures read so far stay, with their notes.
            if (b >= 5) {
                // Block 5 ends the beats of the first measure, so a cut at b = 6 leaves 6 - 4 = 2
                // measures to check.
                const int read = static_cast<int>(b) - 4;
                for (int m = 0; m < read; ++m) EXPECT_EQ(NotesOf(r.Measure(0, m)).size(), 2u) << m;
                EXPECT_GT(r.Piece()->FCalcColumnCount, 0) << "laid out";
            }
        }
    }
}

TEST(GuitarProDamage, CountsAndValues) {
    struct DamageCase {
        const char* name;
        // Setting TrackCount, MeasureCount or BeatCount changes the count written in the file
        // without adding the data for it.
        std::function<void(GPSong&)> make;
        std::string error; // "damage": the damage message at any byte
    };
    // The counts come in pairs around a limit: one above it is refused by its own message, while
    // the limit itself is accepted and then fails for lack of bytes. The messages are compared
    // whole, so "Error reading!" and "Error reading" are different results.
    const DamageCase cases[] = {
        {"1001 tracks", [](GPSong& s) { s.TrackCount = 1001; }, "Error reading!"},
        {"1000 tracks beyond the bytes", [](GPSong& s) { s.TrackCount = 1000; }, "damage"},
        {"64001 measures", [](GPSong& s) { s.MeasureCount = 64001; }, "Error reading!"},
        {"64000 measures beyond the bytes", [](GPSong& s) { s.MeasureCount = 64000; }, "damage"},
        {"10001 beats", [](GPSong& s) { s.BeatCount = 10001; }, "Error reading"},
        {"10000 beats beyond the bytes", [](GPSong& s) { s.BeatCount = 10000; }, "damage"},
        {"1001 notice lines", [](GPSong& s) { s.Notice.assign(1001, "x"); }, "Error reading"},
        // More measures of all tracks than the program lays out in a few
        // seconds: refused from the counts, before the bytes are looked at.
        {"64000 measures of 30 tracks",
         [](GPSong& s) {
             // Each count is within its own limit; it is the product, 1,920,000, that is too
             // large.
             s.MeasureCount = 64000;
             s.TrackCount = 30;
         },
         "The Guitar Pro file is too large to open: 64000 measures of 30 tracks make 1920000 measures to lay "
         "out (at most 100000)"},
        {"1001 measures of 100 tracks",
         [](GPSong& s) {
             // Just over the limit: 1001 * 100 = 100,100.
             s.MeasureCount = 1001;
             s.TrackCount = 100;
         },
         "The Guitar Pro file is too large to open: 1001 measures of 100 tracks make 100100 measures to lay "
         "out (at most 100000)"},
        {"1000 measures of 100 tracks beyond the bytes",
         [](GPSong& s) {
             // Exactly at the limit, 1000 * 100 = 100,000, so the product is let through and the
             // read fails later on the missing bytes.
             s.MeasureCount = 1000;
             s.TrackCount = 100;
         },
         "damage"},
        {"duration byte 7", [](GPSong& s) { s.Beats = {{{Beat(7, {{1, 0}})}}}; }, "damage"},
        {"duration byte -3", [](GPSong& s) { s.Beats = {{{Beat(-3, {{1, 0}})}}}; }, "damage"},
    };
    for (const DamageCase& c : cases) {
        GPSong song;
        c.make(song);
        Reading r;
        const std::string error = r.Read(Bytes(song));
        if (c.error == "damage")
            EXPECT_EQ(error.rfind("The Guitar Pro file is damaged at byte ", 0), 0u) << c.name << ": " << error;
        else
            EXPECT_EQ(error, c.error) << c.name;
        // The default piece is there after each kind of refusal.
        EXPECT_EQ(r.Score->GetPieceCount(), 1) << c.name;
    }
    // A string length of 2^31 - 1 (and one that is negative as an integer).
    for (const int32_t size : {0x7FFFFFFF, static_cast<int32_t>(0x80000000u)}) {
        GPSong song;
        // The size is written over the title's with its low byte first; the cast to unsigned keeps
        // the shifts well defined for the negative value.
        std::vector<uint8_t> bytes = Bytes(song);
        // The title's size field follows the 31-byte header.
        for (int i = 0; i < 4; ++i) bytes[31 + i] = static_cast<uint8_t>(static_cast<uint32_t>(size) >> (8 * i));
        Reading r;
        // The size field takes bytes 31 to 34. Byte 35 is the one just after it, so the size is
        // refused before a character of the title is read.
        EXPECT_EQ(r.Read(bytes), "The Guitar Pro file is damaged at byte 35") << size;
    }
}

// --- the items of a measure ----------------------------------------------------------------

// Beats of 1/256 notes: Chords chords of Size notes on the first strings
// (frets rising by semitones), each followed by Gaps empty beats of a dotted
// 1/128 (a gap that takes two rests).
std::vector<GPBeat> PackedBeats(int chords, int size, int gaps) {
    // A chord takes 2 units and a gap 4 + 2 = 6 units, which is why a gap needs two rests. Notes
    // come to chords * size and rests to 2 * chords * gaps, before the end of the measure is
    // filled.
    std::vector<GPBeat> beats;
    for (int c = 0; c < chords; ++c) {
        std::vector<GPNote> notes;
        // Strings count from 1, and the remainder keeps the frets between 0 and 11.
        for (int s = 1; s <= size; ++s) notes.push_back({s, (c + s) % 12});
        beats.push_back(Beat(6, notes));
        for (int g = 0; g < gaps; ++g) {
            beats.push_back(Beat(5));
            beats.back().Dotted = true;
        }
    }
    return beats;
}

// The crowded measure stands between two plain ones, so that both what was read before it and what
// would follow it can be checked.
TEST(GuitarProLimits, ItemsOfAMeasure) {
    struct LimitCase {
        const char* name;
        std::vector<GPBeat> second; // the beats of the second measure
        std::string error;
        size_t notes; // in the second measure
    };
    // The limit counts all items, not just notes. The second case has 3,400 notes but 6,800 rests
    // with them, 10,200 in all. The last case leaves 160 places for the rests and marks that its
    // measure needs besides the notes.
    const LimitCase cases[] = {
        {"10,002 notes", PackedBeats(1667, 6, 0),
         "Measure 2 of track 1 holds too many items (more than 10000)", 0},
        // The empty beats become rests.
        {"3,400 notes with a gap after each", PackedBeats(3400, 1, 1),
         "Measure 2 of track 1 holds too many items (more than 10000)", 0},
        {"9,840 notes", PackedBeats(1640, 6, 0), "", 9840},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        GPSong song;
        // The second measure is 127/1 long: its gaps are filled with rests.
        song.Measures = {GPMeasure{}, GPMeasure{0x03, 127, 1}, GPMeasure{0x03, 4, 4}};
        // The first measure's note is tied into the second.
        std::vector<GPBeat> second = c.second;
        // The first note of PackedBeats is on string 1, as is the note before the bar line, so
        // making it a tied note joins the two.
        second[0].Notes[0].Type = 2;
        song.Beats = {{{Beat(-2, {{1, 5}})}}, {second}, {{Beat(-2, {{1, 7}})}}};
        Reading r;
        EXPECT_EQ(r.Read(Bytes(song)), c.error);
        // The measure before stays as read; a measure that was too full
        // holds none of its beats, and no tie leads into it.
        auto first = NotesOf(r.Measure(0, 0));
        ASSERT_EQ(first.size(), 1u);
        // The tie is a child of the note in the first measure, so a refused second measure must
        // leave no trace there.
        EXPECT_EQ(ChildCount(first[0], itLiga), c.error.empty() ? 1u : 0u);
        const TQVMeasure* measure = r.Measure(0, 1);
        ASSERT_NE(measure, nullptr);
        EXPECT_EQ(NotesOf(measure).size(), c.notes);
        EXPECT_LE(measure->GetItemCount(), TQVMeasure::MaxItems);
        // Even the measure that lost its beats is filled with rests.
        EXPECT_FALSE(Typed(measure, itRest).empty());
        // Reading ends there.
        EXPECT_EQ(NotesOf(r.Measure(0, 2)).size(), c.error.empty() ? 1u : 0u);
        EXPECT_GT(r.Piece()->FCalcColumnCount, 0) << "laid out";
    }
}

// Each note is spelled with the accidentals of the notes before it in its
// measure, as the measure itself tells them (TQVPart::GetAccidentalAt).
TEST(GuitarProBuild, AccidentalsFollowTheNotesBefore) {
    // Chords of one to four notes on frets that give naturals and sharps of
    // the same steps, in one measure.
    std::vector<GPBeat> beats;
    // The chord sizes repeat as 1, 2, 3, 4, on average 2.5, which makes the 1000 notes asserted
    // below. The 400 beats of 8 units run far past the end of the 4/4 measure, and all their notes
    // must still be kept.
    for (int b = 0; b < 400; ++b) {
        std::vector<GPNote> notes;
        for (int s = 1; s <= 1 + b % 4; ++s) notes.push_back({s, (b * 7 + s * 5) % 13});
        beats.push_back(Beat(4, notes));
    }
    GPSong song = OneTrack({beats});
    Reading r;
    ASSERT_EQ(r.Read(Bytes(song)), "");
    const TQVMeasure* measure = r.Measure(0, 0);
    const TQVPart* part = r.Part(0);
    const TQVStaff* tab = part->GetStaff(1);
    const auto notes = NotesOf(measure);
    ASSERT_EQ(notes.size(), 1000u);
    int accidentals = 0;
    for (const TQVNote* note : notes) {
        const uint8_t pitch = note->GetPitchByte(false);
        // Asks what accidental is in force for this octave and step at the note's place, as left
        // by the notes before it.
        const int inForce = part->GetAccidentalAt(measure, pitch >> 4, note->Position(), note->VoiceRef, pitch & 15);
        const int key = tab->GetStringTuning(note->Data().U8(NoteRec::TabString)) + note->Data().U8(NoteRec::TabFret) - 1;
        // The alteration is what remains of the key after the octave and the natural step. String
        // 1 at fret 2 is key 64 + 2 = 66; with octave 5 and step 3, an F, it gives 66 - 60 - 5 =
        // 1, a sharp.
        const int alteration = key - 12 * (pitch >> 4) - std::array{0, 2, 4, 5, 7, 9, 11}[pitch & 15];
        const auto marks = AccidentalsOf(note);
        // A mark is due exactly when the alteration differs from what is in force. That includes a
        // natural after a sharp, where the alteration is 0.
        ASSERT_EQ(marks.size(), alteration == inForce ? 0u : 1u) << note->Position();
        if (!marks.empty()) EXPECT_EQ(marks[0]->Data().U8(MarkRec::Value), AccidentalKindOf(alteration)) << note->Position();
        accidentals += static_cast<int>(marks.size());
    }
    // Makes sure that the measure really called for many accidentals and the loop did not just
    // compare empty lists.
    EXPECT_GT(accidentals, 100);

    // A grace note's sharp takes the sharp of the next F sharp of the
    // measure (the first after the measure's start); the F sharp after the
    // grace note needs its own again.
    song = OneTrack({{Beat(2, {{1, 3}}), Beat(2, {{1, 2}}), Beat(2, {{1, 3, 1, 0, 2}}), Beat(2, {{1, 2}})}});
    Reading graces;
    ASSERT_EQ(graces.Read(Bytes(song)), "");
    const auto run = NotesOf(graces.Measure(0, 0));
    // The grace note is not among these four; index 3 is the last F sharp, at fret 2, stored as 3.
    ASSERT_EQ(run.size(), 4u);
    EXPECT_EQ(run[3]->Data().U8(NoteRec::TabFret), 3);
    const auto marks = AccidentalsOf(run[3]);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0]->Data().U8(MarkRec::Value), AccidentalKind::Sharp);
}

// --- the load routine ------------------------------------------------------------------

TEST(GuitarProLoad, RoutedByExtensionInAnyCase) {
    const auto dir = std::filesystem::temp_directory_path() / "qv-guitarpro-load";
    std::filesystem::create_directories(dir);
    // The same 4.x bytes go out under all three names, even .GP3 and .Gp5: the extension picks the
    // reader, and the header picks the layout.
    GPSong song = Sample(true);
    const std::vector<uint8_t> bytes = Bytes(song);
    for (const char* name : {"a.gp4", "b.GP3", "c.Gp5"}) {
        const auto path = dir / name;
        // The unnamed stream is closed at the end of the statement, so the file is complete before
        // it is loaded.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        Reading r;
        r.Score->LoadFromFile(path.string());
        ASSERT_EQ(r.Score->GetPieceCount(), 1) << name;
        EXPECT_EQ(r.Part(1)->Name(), "Bass") << name;
        EXPECT_GT(r.Piece()->FCalcColumnCount, 0) << name;
    }
    // A damaged file is laid out as far as it was read, and the error comes.
    const auto path = dir / "d.gp4";
    // The last three bytes are missing, so the damage lies in the beats of the last measure.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size() - 3);
    Reading r;
    try {
        r.Score->LoadFromFile(path.string());
        // Reached when no error came, which is a failure in itself.
        ADD_FAILURE();
    } catch (const EQVError& e) {
        EXPECT_EQ(std::string(e.Message()).rfind("The Guitar Pro file is damaged at byte", 0), 0u);
    }
    EXPECT_GT(r.Piece()->FCalcColumnCount, 0);
    std::filesystem::remove_all(dir);
}

// --- the public test files ----------------------------------------------------------------

std::filesystem::path SharedFolder() { return std::filesystem::path(QV_GUITARPRO_SUITE_DIR); }

// With the error code a missing folder gives an empty list and does not throw, so callers that
// need files must check for that. The list is sorted because a directory is listed in no set
// order.
std::vector<std::filesystem::path> SharedFiles(const char* folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(SharedFolder() / folder, error))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// A macro and not a function, as GTEST_SKIP returns from the function it stands in, and that must
// be the test itself. The caller supplies the closing semicolon.
#define SKIP_WITHOUT_SHARED_FILES()                                                                                \
    if (!std::filesystem::is_directory(SharedFolder()))                                                            \
    GTEST_SKIP() << "the Guitar Pro test files are not at " << SharedFolder().string()                             \
                 << " (they belong beside the source tree as ../shared/guitarpro-testfiles)"

// The error is written when the load fails and is otherwise left as it was, so callers hand in an
// empty string. The score comes back in either case, with whatever was read.
std::unique_ptr<Reading> ReadShared(const std::string& name, std::string& error) {
    auto r = std::make_unique<Reading>();
    try {
        r->Score->LoadFromFile((SharedFolder() / name).string());
    } catch (const EQVError& e) {
        error = e.Message();
    }
    return r;
}

TEST(GuitarProFiles, EveryFileReads) {
    SKIP_WITHOUT_SHARED_FILES();
    for (const char* folder : {"guitarpro3", "guitarpro4"}) {
        const auto files = SharedFiles(folder);
        EXPECT_FALSE(files.empty()) << folder;
        for (const auto& file : files) {
            std::string error;
            auto r = ReadShared(std::string(folder) + "/" + file.filename().string(), error);
            EXPECT_EQ(error, "") << file;
            EXPECT_GT(r->Piece()->GetColumnCount(), 0) << file;
            EXPECT_GT(r->Piece()->FCalcColumnCount, 0) << file;
        }
    }
    // The header alone is enough to refuse these files. An empty folder passes here, unlike the
    // two folders above.
    for (const auto& file : SharedFiles("guitarpro5")) {
        std::string error;
        ReadShared("guitarpro5/" + file.filename().string(), error);
        EXPECT_EQ(error.rfind("Unsupported Version: a Guitar Pro file of version v5", 0), 0u) << error << " " << file;
    }
}

// Opened in the program, a file is laid out once; the rows stand there as
// they do after the next layout (after any edit, or when the score is
// saved and opened again): the tablature staff under its notation staff
// does not move.
TEST(GuitarProFiles, TheStavesStandWhereTheNextLayoutPutsThem) {
    SKIP_WITHOUT_SHARED_FILES();
    for (const char* name : {"guitarpro4/effects.gp4", "guitarpro3/effects.gp3", "guitarpro4/strings.gp4"}) {
        Reading r;
        r.Score->BeginUpdate();
        r.Score->LoadFromFile((SharedFolder() / name).string());
        r.Score->EndUpdate();
        // Gathers the tops of all staves on all pages in order, so one comparison covers every
        // row. A page that is null adds nothing.
        auto tops = [&] {
            std::vector<int32_t> out;
            for (int p = 0; p < qv::LaidOutPageCount(*r.Score); ++p) {
                const qv::TQVCalcPage* page = qv::LaidOutPage(*r.Score, p);
                for (int i = 0; page && i < page->StaffCount; ++i)
                    out.push_back(page->Staves[static_cast<size_t>(i)]->Top);
            }
            return out;
        };
        const std::vector<int32_t> opened = tops();
        // Without this check two empty lists would count as equal and the test would pass with
        // nothing laid out.
        ASSERT_FALSE(opened.empty()) << name;
        r.Score->Relayout(0, -1, -1);
        EXPECT_EQ(tops(), opened) << name;
    }
}

// Fret and string of a note, and its MIDI key from the tablature.
struct Played {
    // String is the index from the lowest string up, and Fret is the real fret, with the stored
    // offset of one taken off. Position and Length are in units of 128 to a quarter.
    int String, Fret, Position, Length;
};

std::vector<Played> PlayedNotes(const TQVMeasure* m) {
    std::vector<Played> played;
    for (TQVNote* note : NotesOf(m))
        played.push_back({note->Data().U8(NoteRec::TabString), note->Data().U8(NoteRec::TabFret) - 1, note->Position(),
                          note->Length()});
    return played;
}

TEST(GuitarProFiles, AsAMusicianReadsThem) {
    SKIP_WITHOUT_SHARED_FILES();
    for (const char* folder : {"guitarpro3", "guitarpro4"}) {
        const std::string f = folder;
        // One string serves all the blocks below. Each block asserts that it is empty before going
        // on, so no message is carried into the next read.
        std::string error;
        {
            // One overfull measure: whole notes up the low E string from
            // the first fret, then a rest, then halves and so on.
            auto r = ReadShared(f + "/notes." + (f == "guitarpro3" ? "gp3" : "gp4"), error);
            ASSERT_EQ(error, "");
            auto notes = PlayedNotes(r->Measure(0, 0));
            ASSERT_GE(notes.size(), 5u);
            // Four whole notes stand at 0, 512, 1024 and 1536.
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(notes[i].String, 0) << i;
                EXPECT_EQ(notes[i].Fret, i + 1) << i;
                EXPECT_EQ(notes[i].Position, 512 * i) << i;
                EXPECT_EQ(notes[i].Length, 512) << i;
            }
            // After the rest, the half notes.
            EXPECT_EQ(notes[4].Position, 2560);
            EXPECT_EQ(notes[4].Length, 256);
            // The low E is key 40, so fret 1 is 41, which is step 3 in its octave.
            EXPECT_EQ(NotesOf(r->Measure(0, 0))[0]->GetPitchByte(false) & 15, 3); // F
        }
        {
            auto r = ReadShared(f + "/tuplets." + (f == "guitarpro3" ? "gp3" : "gp4"), error);
            ASSERT_EQ(error, "");
            auto tuplets = Typed<TQVMark>(r->Measure(0, 0), itTuplet);
            ASSERT_FALSE(tuplets.empty());
            EXPECT_EQ(tuplets[0]->Value(), 3);
            auto notes = PlayedNotes(r->Measure(0, 0));
            ASSERT_GE(notes.size(), 3u);
            // Three in the time of two, one after the other, filling two units.
            EXPECT_EQ(notes[0].Position, tuplets[0]->Position());
            EXPECT_EQ(notes[1].Position, notes[0].Position + notes[0].Length);
            EXPECT_EQ(notes[2].Position, notes[1].Position + notes[1].Length);
            // The sum is compared and not the single lengths, since rounding can make these differ
            // by a unit.
            EXPECT_EQ(notes[0].Length + notes[1].Length + notes[2].Length, 2 * tuplets[0]->ValueWord());
        }
        {
            auto r = ReadShared(f + "/time-signatures." + (f == "guitarpro3" ? "gp3" : "gp4"), error);
            ASSERT_EQ(error, "");
            std::vector<int> times;
            // Columns without a mark give -1 and are left out, so the list holds the changes of
            // time and not one entry for each measure.
            for (int c = 0; c < r->Piece()->GetColumnCount(); ++c)
                if (int value = MarkValue(r->Piece()->GetColumn(c), itTimeSignature); value >= 0) times.push_back(value);
            ASSERT_GE(times.size(), 4u);
            EXPECT_EQ(times[0], 4 * 256 + 4);
            EXPECT_EQ(times[1], 3 * 256 + 4);
            EXPECT_EQ(times[2], 2 * 256 + 4);
            EXPECT_EQ(times[3], 1 * 256 + 4);
        }
        {
            auto r = ReadShared(f + "/grace." + (f == "guitarpro3" ? "gp3" : "gp4"), error);
            ASSERT_EQ(error, "");
            auto groups = Typed<TQVVorschlag>(r->Measure(0, 0), itGraceGroup);
            ASSERT_FALSE(groups.empty());
            for (TQVVorschlag* group : groups) EXPECT_EQ(group->GetNoteCount(), 1);
        }
        {
            auto r = ReadShared(f + "/bends." + (f == "guitarpro3" ? "gp3" : "gp4"), error);
            ASSERT_EQ(error, "");
            int bends = 0;
            // The bends are counted over all measures of the first part, as the file may not have
            // one in its first measure.
            for (int m = 0; m < r->Part(0)->GetMeasureCount(); ++m) bends += Typed(r->Measure(0, m), itBend).size();
            EXPECT_GT(bends, 0);
        }
        {
            auto r = ReadShared(f + "/score-info." + (f == "guitarpro3" ? "gp3" : "gp4"), error);
            ASSERT_EQ(error, "");
            auto texts = Typed<TQVText>(r->Piece()->GetColumn(0), itText);
            ASSERT_FALSE(texts.empty());
EXPECT_EQ(texts[0]->Lines, (std::vector<std::string>{"Title"}));
            EXPECT_EQ(r->Score->Composer, "Music");
            EXPECT_EQ(r->Score->Poet, "Tab");
            EXPECT_EQ(r->Score->Rights, "Copyright");
        }
    }
}

} // namespace

namespace {

// Writes the fuzz target's seeds (tests/data/fuzz-guitarpro) from the
// builders: run with --gtest_also_run_disabled_tests after changing them.
TEST(GuitarProSeeds, DISABLED_Write) {
    const auto dir = std::filesystem::path(QV_TEST_DATA_DIR) / "fuzz-guitarpro";
    std::filesystem::create_directories(dir);
    // Opens the file in binary mode, so the bytes go out unchanged, and closes it at the end of
    // the statement.
    const auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    };
    for (const bool v4 : {false, true}) {
        const std::string ext = v4 ? ".gp4" : ".gp3";
        GPSong song = Sample(v4);
        song.Title = "Seed";
        song.Author = "Composer";
        song.TabAuthor = "Tabber";
        song.Key = 2;
        // The first header carries a time signature, a repeat start and a marker at once. The
        // third has a repeat end with the count 2, along with flags 0x10 and 0x40, which the tests
        // above do not set.
        song.Measures[0] = GPMeasure{0x01 | 0x02 | 0x04 | 0x20, 3, 4, 0, "Intro"};
        song.Measures[2] = GPMeasure{0x08 | 0x10 | 0x40, 4, 4, 2};
        GPBeat triplet = Beat(1, {{1, 3}});
        triplet.Tuplet = 3;
        // The first note has a bend of kind 2 and the second a grace note on fret 4. With the four
        // optional blocks switched on, this one beat takes the reader through most of what a beat
        // can hold.
        GPBeat effects = Beat(0, {{2, 5, 1, 2}, {3, 0, 1, 0, 4}});
        effects.Chord = effects.Text = effects.Effects = effects.Mix = true;
        // A tied note on string 1, which the triplets of the measure before also use, so the tie
        // has a note to continue.
        GPBeat dotted = Beat(0, {{1, 0, 2}});
        dotted.Dotted = true;
        song.Beats[0][0] = {triplet, triplet, triplet, effects, RestBeat(1)};
        song.Beats[1][0] = {dotted, Beat(1, {{6, 3}})};
        write("every-block" + ext, Bytes(song));
        GPSong drums;
        drums.V4 = v4;
        drums.Tracks = {GPTrack{"Drums", {0, 0, 0, 0, 0, 0}, 10}};
        // The second number of each note is the drum's key, and notes struck together are put on
        // different strings.
        drums.Beats = {{{Beat(1, {{6, 36}, {1, 42}}), Beat(1, {{1, 42}}), Beat(1, {{5, 38}, {1, 42}}), Beat(1, {{1, 46}})}}};
        write("drums" + ext, Bytes(drums));
    }
}

} // namespace
