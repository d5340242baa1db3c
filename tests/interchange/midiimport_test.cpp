// The MIDI file reader: Standard MIDI Files built byte by byte here are
// opened as the load routine opens them (with a window attached, so that the
// key signatures and page marks are applied), and the public MIDI test files
// beside the source tree all load or give their clear error.
#include "miditest.h"
#include "musicxmltest.h"

#include "interchange/midi/midireader.h"
#include "model/measureitems.h"
#include "model/midievent.h"
#include "model/scoreview.h"
#include "scorewindow/drawpage.h"
#include "tests/support/tempdir.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <tuple>

using namespace qvtest;

namespace {

// --- reading --------------------------------------------------------------------

// A score opened from a MIDI file with a window attached.
struct TImported {
    // Score is declared before View, so the view is destroyed first and the score it points to
    // outlives it.
    std::unique_ptr<qv::TQVScore> Score = NewScore();
    qv::TQVScoreView View;
    std::string Error;

    // Writes the bytes to a temporary file and loads that, so the import runs through LoadFromFile
    // like any opened file. The view is attached and the options are set before the load, because
    // both shape its result. An empty options function leaves the score's own settings. A thrown
    // EQVError is kept in Error, so a test can still look at the score after a refused load.
    explicit TImported(const TBytes& bytes, const std::function<void(qv::TQVMidiImportOptions&)>& options = {},
                       const std::string& ext = ".mid") {
        View.SetScore(Score.get());
        if (options) options(Score->MidiImport);
        const std::filesystem::path path = TestTempPath("midiimport").string() + ext;
        {
            // The block ends before the load so that the stream's destructor has flushed and
            // closed the file. Without it LoadFromFile could read a file whose last bytes are
            // still in the buffer.
            std::ofstream file(path, std::ios::binary);
            file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        try {
            Score->LoadFromFile(path.string());
        } catch (const qv::EQVError& error) {
            // Only the message is kept, and an empty Error means that no EQVError was thrown.
            // Cases with clean input compare it with an empty string before they look at the
            // notes.
            Error = error.Message();
        }
        std::filesystem::remove(path);
    }
    // Detaches the view while both objects are still alive, since member destructors run after
    // this body.
    ~TImported() { View.SetScore(nullptr); }

    // The accessors below go through the first piece, so a test checks that a piece exists before
    // it uses them on a file that may be refused.
    qv::TQVPiece* P() { return Score->GetPiece(0); }
    qv::TQVPart* Part(int index) { return P()->GetPart(index); }

    // The notes of a part as (measure, tick, value, written length, MIDI key,
    // voice code, chord, tied) rows.
    struct TNoteRow {
        int Measure, Tick, Value, Length, Key, Voice;
        bool Chord, Tied;
        // Comparison covers all eight fields, so an expected row in a test also fixes the chord
        // and tie flags, not just pitch and time.
        bool operator==(const TNoteRow&) const = default;
    };
    // Flattens a part into rows a test can compare by index. A note cut at a bar line gives one
    // row for each written piece, so the row count is that of the written notes and not of the
    // note-ons in the file.
    std::vector<TNoteRow> Notes(int partIndex) {
        std::vector<TNoteRow> rows;
        qv::TQVPart* part = Part(partIndex);
        for (int m = 0; m < part->GetMeasureCount(); ++m) {
            qv::TQVMeasure* measure = part->GetMeasure(m);
            for (int i = 0; i < measure->GetItemCount(); ++i) {
                // The cast alone is not enough: an object of the note class may carry another item
                // type, and such items are left out of the rows.
                auto* note = dynamic_cast<qv::TQVNote*>(measure->GetItem(i));
                if (!note || note->ItemType() != qv::itNote) continue;
                bool tied = false;
                // A tie is a child item of the note it starts from. The first piece of a cut note
                // therefore reads as tied, and the last piece, where the tie ends, does not.
                for (const qv::TQVItem* child : note->Children())
                    tied |= child->ItemType() == qv::itLiga && (child->Data().U8(qv::LigaRec::Flags) & 0x10);
                // Value is the note value without its dots and Length includes them. A dotted half
                // has Value 256 and Length 384, at 128 ticks per quarter.
                rows.push_back({m, note->Position(), note->Duration(), note->Length(), note->GetPlayKey(),
                                note->VoiceCode(), (note->Data().U8(qv::NoteRec::ViewFlags) & 1) != 0, tied});
            }
        }
        // Chord notes from the highest down, whatever order the measure keeps.
        std::stable_sort(rows.begin(), rows.end(), [](const TNoteRow& a, const TNoteRow& b) {
            // Orders by measure, tick and voice, then by falling key. The keys 67 and 72 struck
            // together in one voice come out as 72, 67, so tests can name chord notes by index.
            return std::tie(a.Measure, a.Tick, a.Voice) < std::tie(b.Measure, b.Tick, b.Voice) ||
                   (std::tie(a.Measure, a.Tick, a.Voice) == std::tie(b.Measure, b.Tick, b.Voice) && a.Key > b.Key);
        });
        return rows;
    }
    // Collects the items of one type in the order the measure keeps them. The cast is unchecked,
    // so the caller must name the class that belongs to the type code, such as TQVMark for itClef.
    template <class T> std::vector<T*> Items(int partIndex, int measureIndex, uint8_t type) {
        std::vector<T*> items;
        qv::TQVMeasure* measure = Part(partIndex)->GetMeasure(measureIndex);
        for (int i = 0; i < measure->GetItemCount(); ++i)
            if (measure->GetItem(i)->ItemType() == type) items.push_back(static_cast<T*>(measure->GetItem(i)));
        return items;
    }
    // The score saved again as a MIDI file.
    TFile Exported() {
        // Exports into memory and parses the bytes with the test's own reader, so a round trip is
        // judged on the events in the saved file and not on the score's own data.
        qv::TQVMemoryStream stream;
        Score->ExportMIDI(stream);
        return ParseSmf(stream.Data());
    }
    // The clef marks of a part as (measure, tick, clef) rows.
    std::vector<std::tuple<int, int, int>> Clefs(int partIndex) {
        // The rows run in measure order, so one row at measure 0 means that the part keeps its
        // first clef to the end. Tests compare the whole list and thereby rule out stray clef
        // changes as well.
        std::vector<std::tuple<int, int, int>> clefs;
        qv::TQVPart* part = Part(partIndex);
        for (int m = 0; m < part->GetMeasureCount(); ++m)
            for (auto* clef : Items<qv::TQVMark>(partIndex, m, qv::itClef))
                clefs.emplace_back(m, clef->Position(), clef->Value());
        return clefs;
    }
    // The counterpart of Items for what belongs to a measure column and not to one part: time and
    // key signatures, tempo marks and loose MIDI events.
    template <class T> std::vector<T*> ColumnItems(int columnIndex, uint8_t type) {
        std::vector<T*> items;
        // A column past the end gives an empty list, so a test can ask for a measure that the
        // import did not make and fail on the count instead of on an invalid index.
        if (columnIndex >= P()->GetColumnCount()) return items;
        qv::TQVColumn* column = P()->GetColumn(columnIndex);
        for (int i = 0; i < column->GetItemCount(); ++i)
            if (column->GetItem(i)->ItemType() == type) items.push_back(static_cast<T*>(column->GetItem(i)));
        return items;
    }
};

// Lets GoogleTest print a row in a failed comparison. A quarter on beat 4 with key 62 reads {m0
// t384 v128 l128 k62 vc0}.
std::ostream& operator<<(std::ostream& out, const TImported::TNoteRow& r) {
    return out << "{m" << r.Measure << " t" << r.Tick << " v" << r.Value << " l" << r.Length << " k" << r.Key << " vc"
               << r.Voice << (r.Chord ? " chord" : "") << (r.Tied ? " tied" : "") << "}";
}

// Smoothing lengthens or shifts notes to remove rests. Cases that check exact positions and values
// turn it off so that they see the times of the file.
void NoSmoothing(qv::TQVMidiImportOptions& o) { o.MIDISmoothing = false; }

// The score counts 128 ticks per quarter, so a file time grows by 4/3 on import: 3 * Q is 288 file
// ticks and lands on score tick 384.
constexpr int Q = 96; // file ticks per quarter note in these files

} // namespace

// --- the cases of the import ------------------------------------------------------

TEST(MidiImport, EdgeCases) {
    using Row = TImported::TNoteRow;
    // One row of the table: the bytes of a file, the options to change before the load, and the
    // check on the loaded score. An empty Options leaves the defaults, among them smoothing.
    struct TCase {
        const char* Name;
        TBytes File;
        std::function<void(qv::TQVMidiImportOptions&)> Options;
        std::function<void(TImported&)> Check;
    };
    // The files hold no time signature unless a case adds one and are read in 4/4, so a measure is
    // 4 * Q = 384 file ticks or 512 score ticks. In Note the first number is the silence since the
    // previous event and the last is the length.
    const std::vector<TCase> cases = {
        {"a first note three quarters in keeps the silence before it in its measure",
         Smf({TTrack().Note(3 * Q, 60, Q).Note(0, 62, Q)}), NoSmoothing,
         [](TImported& s) {
             // A pickup of 0 says that the opening silence was not turned into a shortened first
             // measure. The note at file tick 288 must therefore stand on tick 384 of a full
             // measure.
             EXPECT_EQ(s.P()->Pickup(), 0);
             const auto notes = s.Notes(0);
             ASSERT_EQ(notes.size(), 2u);
             EXPECT_EQ(notes[0].Measure, 0);
             EXPECT_EQ(notes[0].Tick, 384);
             // The bar line stays where the file has it.
             EXPECT_EQ(notes[1].Measure, 1);
             // The second note starts at file tick 4 * 96 = 384, which is exactly one 4/4 measure,
             // so it belongs to the next measure at tick 0.
             EXPECT_EQ(notes[1].Tick, 0);
         }},
        {"a dotted half before a note on beat 4 stays dotted",
         Smf({TTrack().Note(0, 60, 3 * Q).Note(0, 62, Q)}), {},
         [](TImported& s) {
             const auto notes = s.Notes(0);
             ASSERT_EQ(notes.size(), 2u);
             // The value stays that of a half, 256, while the length is 256 + 128 = 384. The next
             // note starts right there, so no silence is left for smoothing to take.
             EXPECT_EQ(notes[0], (Row{0, 0, 256, 384, 60, 0, false, false}));
             EXPECT_EQ(notes[1], (Row{0, 384, 128, 128, 62, 0, false, false}));
         }},
        {"a dotted half before silence becomes a whole note with smoothing",
         Smf({TTrack().Note(0, 60, 3 * Q).Note(Q, 62, 4 * Q)}), {},
         [](TImported& s) { EXPECT_EQ(s.Notes(0)[0], (Row{0, 0, 512, 512, 60, 0, false, false})); }},
        {"a dotted half before silence stays dotted without smoothing",
         Smf({TTrack().Note(0, 60, 3 * Q).Note(Q, 62, 4 * Q)}), NoSmoothing,
         [](TImported& s) {
             // The same file as in the case before. Without smoothing the note keeps its 384
             // ticks, and the remaining 512 - 384 = 128 ticks of the measure become a single rest.
             EXPECT_EQ(s.Notes(0)[0], (Row{0, 0, 256, 384, 60, 0, false, false}));
             EXPECT_EQ((s.Items<qv::TQVPause>(0, 0, qv::itRest).size()), 1u);
             for (auto* r : s.Items<qv::TQVPause>(0, 0, qv::itRest)) printf("REST %d %d %d\n", r->Data().U16(qv::RestRec::Position), r->Data().U16(qv::RestRec::Length), r->Data().U8(qv::RestRec::VoiceCode));
         }},
        {"a lone quarter on beat 3 moves back over the rest as a half",
         Smf({TTrack().Note(0, 60, 4 * Q).Note(2 * Q, 62, Q).Note(Q, 64, 4 * Q)}), {},
         [](TImported& s) {
             const auto notes = s.Notes(0);
             ASSERT_EQ(notes.size(), 3u);
             // The file has this note at 6 * Q, beat 3 of the second measure, as a quarter from
             // 256 to 384. Smoothing starts it at 128 instead and keeps its end, so the two beats
             // of rest before it shrink to one.
             EXPECT_EQ(notes[1], (Row{1, 128, 256, 256, 62, 0, false, false}));
         }},
        {"a whole note on beat 3 is cut at the bar line and tied",
         Smf({TTrack().Note(0, 64, 2 * Q).Note(0, 60, 4 * Q)}), NoSmoothing,
         [](TImported& s) {
             const auto notes = s.Notes(0);
             // Two notes in the file give three rows. The second one runs from 256 to 768 and is
             // cut at 512, leaving 256 ticks on each side of the bar line.
             ASSERT_EQ(notes.size(), 3u);
             // The tie flag stands on the piece before the bar line. The piece after it is a plain
             // row, which is how a reader of these rows knows where the chain ends.
             EXPECT_EQ(notes[1], (Row{0, 256, 256, 256, 60, 0, false, true}));
             EXPECT_EQ(notes[2], (Row{1, 0, 256, 256, 60, 0, false, false}));
         }},
        {"a quarter and a half together go into two voices",
         Smf({TTrack()
                  .Event(0, {0x90, 72, 100})
                  .Event(0, {0x90, 67, 100})
                  .Event(Q, {0x80, 72, 0})
                  .Event(Q, {0x80, 67, 0})
                  .Note(2 * Q, 60, 4 * Q)}),
         NoSmoothing,
         [](TImported& s) {
             // The two notes start together but end at Q and 2 * Q, so one chord cannot hold both
             // lengths. The higher, shorter note goes to voice 0 and the lower one to voice 1,
             // each with its own value.
             const auto notes = s.Notes(0);
             ASSERT_GE(notes.size(), 2u);
             EXPECT_EQ(notes[0].Voice, 0);
             EXPECT_EQ(notes[0].Value, 128);
             EXPECT_EQ(notes[1].Voice, 1);
             EXPECT_EQ(notes[1].Value, 256);
         }},
        {"with one voice they form a chord of quarters, the longer tied on",
         Smf({TTrack()
                  .Event(0, {0x90, 72, 100})
                  .Event(0, {0x90, 67, 100})
                  .Event(Q, {0x80, 72, 0})
                  .Event(Q, {0x80, 67, 0})
                  .Note(2 * Q, 60, 4 * Q)}),
         [](qv::TQVMidiImportOptions& o) {
             // With a single voice the different lengths must be solved inside one chord.
             // Smoothing is off as well, so the quarter cannot simply be stretched to match the
             // half.
             o.MIDIVoiceCount = 1;
             o.MIDISmoothing = false;
         },
         [](TImported& s) {
             const auto notes = s.Notes(0);
             ASSERT_GE(notes.size(), 3u);
             EXPECT_EQ(notes[0], (Row{0, 0, 128, 128, 72, 0, true, false}));
             // Key 67 lasts 2 * Q and is split where key 72 ends: a tied quarter within the chord,
             // then a quarter alone at tick 128. The continuation has no partner, so its chord
             // flag is clear.
             EXPECT_EQ(notes[1], (Row{0, 0, 128, 128, 67, 0, true, true}));
             EXPECT_EQ(notes[2], (Row{0, 128, 128, 128, 67, 0, false, false}));
         }},
        {"with one voice and smoothing they form a chord of halves",
         Smf({TTrack()
                  .Event(0, {0x90, 72, 100})
                  .Event(0, {0x90, 67, 100})
                  .Event(Q, {0x80, 72, 0})
                  .Event(Q, {0x80, 67, 0})
                  .Note(2 * Q, 60, 4 * Q)}),
         [](qv::TQVMidiImportOptions& o) { o.MIDIVoiceCount = 1; },
         [](TImported& s) {
             const auto notes = s.Notes(0);
             ASSERT_GE(notes.size(), 2u);
             // Smoothing stretches the upper quarter over the silence after it, from 128 to 256
             // ticks. Both notes then have one length, and neither a tie nor a second voice is
             // needed.
             EXPECT_EQ(notes[0], (Row{0, 0, 256, 256, 72, 0, true, false}));
             EXPECT_EQ(notes[1], (Row{0, 0, 256, 256, 67, 0, true, false}));
         }},
        {"a note-on of velocity 0 ends the note",
         Smf({TTrack().Event(0, {0x90, 60, 90}).Event(Q, {0x90, 60, 0}).Note(0, 62, 3 * Q)}), NoSmoothing,
         [](TImported& s) {
             const auto notes = s.Notes(0);
             ASSERT_EQ(notes.size(), 2u);
             // The second 0x90 event, at file tick 96, must close the note and not strike a new
             // one. Otherwise there would be three rows, and the first would be longer than a
             // quarter.
             EXPECT_EQ(notes[0].Value, 128);
             EXPECT_EQ(notes[1].Tick, 128);
         }},
        {"a time signature inside a measure takes effect at the next",
         Smf({TTrack().Meta(2 * Q, 0x58, std::string("\x03\x02\x18\x08", 4)).Note(0, 60, 6 * Q)}), NoSmoothing,
         [](TImported& s) {
             // ValueWord holds the numerator in its high byte and the denominator in its low byte,
             // so 0x0404 is 4/4 and 0x0304 is 3/4. The file's event gives the denominator as a
             // power of two: its second byte, 2, stands for 4.
             ASSERT_EQ((s.ColumnItems<qv::TQVMark>(0, qv::itTimeSignature).size()), 1u);
             EXPECT_EQ(s.ColumnItems<qv::TQVMark>(0, qv::itTimeSignature)[0]->ValueWord(), 0x0404);
             // The event lies at 2 * Q, on beat 3 of the first measure. That measure keeps its
             // four beats, and the mark moves to the next column.
             ASSERT_EQ((s.ColumnItems<qv::TQVMark>(1, qv::itTimeSignature).size()), 1u);
             EXPECT_EQ(s.ColumnItems<qv::TQVMark>(1, qv::itTimeSignature)[0]->ValueWord(), 0x0304);
         }},
        {"a key of no sharps makes no mark, two sharps make one",
         Smf({TTrack().Meta(0, 0x59, std::string("\x00\x00", 2)).Note(0, 60, 4 * Q).Meta(0, 0x59, "\x02").Note(0, 62, 4 * Q)}),
         {},
         [](TImported& s) {
             // The first key event asks for no sharps or flats, which is what the score shows
             // anyway, so it leaves no mark. The second stands at 4 * Q, the start of the second
             // measure.
             EXPECT_TRUE((s.ColumnItems<qv::TQVMark>(0, qv::itKeySignature).empty()));
             ASSERT_EQ((s.ColumnItems<qv::TQVMark>(1, qv::itKeySignature).size()), 1u);
             EXPECT_EQ(s.ColumnItems<qv::TQVMark>(1, qv::itKeySignature)[0]->Value(), 2);
         }},
        {"karaoke texts: hyphens, header lines, a new line on the row of its verse",
         Smf({TTrack()
                  .Meta(0, 1, "@KMIDI KARAOKE FILE")
                  .Meta(0, 5, "Hel-")
                  .Note(0, 60, Q)
                  .Meta(0, 5, "lo")
                  .Note(0, 62, Q)
                  .Meta(0, 1, "/World")
                  .Note(0, 64, 2 * Q)}),
         NoSmoothing,
         [](TImported& s) {
             std::vector<qv::TQVLyric*> texts;
             // The syllables are looked for under both types, lyric and free text, so that a wrong
             // type shows up in the type check further down and not as a missing item.
             for (uint8_t type : {qv::itLyric, qv::itExpression})
                 for (auto* lyric : s.Items<qv::TQVLyric>(0, 0, type)) texts.push_back(lyric);
             ASSERT_EQ(texts.size(), 3u);
             // The items were gathered type by type, so they are put in time order before they are
             // named by index.
             std::sort(texts.begin(), texts.end(), [](auto* a, auto* b) {
                 return a->Data().U16(qv::LyricRec::Position) < b->Data().U16(qv::LyricRec::Position);
             });
             // The hyphen at the end of Hel- is taken off the text. It shows up as the join flag
             // on the following syllable instead.
             EXPECT_EQ(texts[0]->Lines[0], "Hel");
             EXPECT_EQ(texts[0]->Data().U8(qv::LyricRec::ViewFlags) & 3, 0);
             EXPECT_EQ(texts[1]->Lines[0], "lo");
             // Bit 0 of the view flags marks a syllable that continues the word before it, which
             // is why it is set on lo and clear on Hel.
             EXPECT_EQ(texts[1]->Data().U8(qv::LyricRec::ViewFlags) & 1, 1);
             // A text event after the header lines is a syllable too.
             EXPECT_EQ(texts[2]->Lines[0], "World");
             EXPECT_EQ(texts[2]->ItemType(), qv::itLyric);
             // The slash that opens a new line is dropped from the text and ends the word, so
             // World must not carry the join bit although no space comes before it.
             EXPECT_EQ(texts[2]->Data().U8(qv::LyricRec::ViewFlags) & 0x0F, 0);
         }},
        {"500,000 microseconds per quarter make a tempo of 120",
         Smf({TTrack().Meta(0, 0x51, std::string("\x07\xA1\x20", 3)).Note(0, 60, 4 * Q)}), {},
         [](TImported& s) {
             const auto tempos = s.ColumnItems<qv::TQVMark>(0, qv::itTempo);
             ASSERT_EQ(tempos.size(), 1u);
             // The three data bytes are one big-endian number, 0x07A120 = 500,000, and 60,000,000
             // / 500,000 = 120 quarters per minute.
             EXPECT_EQ(tempos[0]->ValueWord(), 120);
             EXPECT_EQ(tempos[0]->Value(), 2);
         }},
        {"a low piano part gets a grand staff split at middle C",
         Smf({TTrack().Event(0, {0xC0, 0}).Note(0, 72, 4 * Q).Note(0, 48, 4 * Q)}), {},
         [](TImported& s) {
             // Program 0 is a piano, and its keys 72 and 48 lie on both sides of middle C, 60, so
             // the part gets two staves joined by one accolade.
             ASSERT_EQ(s.Part(0)->GetStaffCount(), 2);
             EXPECT_EQ((s.Items<qv::TQVMark>(0, 0, qv::itAccolade).size()), 1u);
             const auto clefs = s.Items<qv::TQVMark>(0, 0, qv::itClef);
             ASSERT_EQ(clefs.size(), 2u);
             // Clef value 1 is the treble clef and 2 the bass clef. Both stand in the first
             // measure, although the low note comes a whole measure later.
             EXPECT_EQ(clefs[0]->Value(), 1);
             EXPECT_EQ(clefs[1]->Value(), 2);
             const auto notes = s.Notes(0);
             ASSERT_EQ(notes.size(), 2u);
             // The high four bits of a voice code are the staff, counted from 0 at the top, and
             // the low bits are the voice on it. Key 72 goes to staff 0 and key 48 to staff 1.
             EXPECT_EQ(notes[0].Voice >> 4, 0);
             EXPECT_EQ(notes[1].Voice >> 4, 1);
         }},
        {"a piano part on one side of the split point keeps one staff",
         Smf({TTrack().Event(0, {0xC0, 0}).Note(0, 48, 4 * Q).Note(0, 43, 4 * Q),
              TTrack().Event(0, {0xC1, 0}).Note(0, 60, 4 * Q, 1).Note(0, 64, 4 * Q, 1)}),
         {},
         [](TImported& s) {
             ASSERT_EQ(s.P()->GetPartCount(), 2);
             // Keys 48 and 43 both lie below the split, so one staff in the bass clef is enough.
             // In the second part key 60 itself counts with the upper side, otherwise 60 and 64
             // would ask for two staves.
             EXPECT_EQ(s.Part(0)->GetStaffCount(), 1);
             EXPECT_EQ(s.Clefs(0), (std::vector<std::tuple<int, int, int>>{{0, 0, 2}}));
             EXPECT_EQ(s.Part(1)->GetStaffCount(), 1);
             EXPECT_EQ(s.Clefs(1), (std::vector<std::tuple<int, int, int>>{{0, 0, 1}}));
         }},
        {"only one staff per track keeps the piano on one staff",
         Smf({TTrack().Event(0, {0xC0, 0}).Note(0, 72, 4 * Q).Note(0, 48, 4 * Q)}),
         [](qv::TQVMidiImportOptions& o) { o.MIDIOneStaff = true; },
         [](TImported& s) { EXPECT_EQ(s.Part(0)->GetStaffCount(), 1); }},
        {"pitch bends under running status keep their own data bytes",
         Smf({TTrack().Event(0, {0xE0, 0x00, 0x40}).Event(Q, {0x10, 0x20}).Note(0, 60, 4 * Q)}), {},
         [](TImported& s) {
             // The second event is written as two data bytes without a status byte. The reader has
             // to put the running status 0xE0 back in front and must not reuse the 0x00 0x40 of
             // the first bend.
             const auto events = s.ColumnItems<qv::TQVMIDIEvent>(0, qv::itMidiEvent);
             ASSERT_EQ(events.size(), 2u);
             EXPECT_EQ(events[0]->Data(), (TBytes{0xE0, 0x00, 0x40}));
             EXPECT_EQ(events[1]->Data(), (TBytes{0xE0, 0x10, 0x20}));
         }},
        {"tracks on two channels make two parts, names from the tracks",
         Smf({TTrack().Meta(0, 3, "Flute").Note(0, 72, 4 * Q), TTrack().Meta(0, 3, "Cello").Note(0, 48, 4 * Q, 1)}),
         [](qv::TQVMidiImportOptions& o) { o.MIDITrackNames = true; },
         [](TImported& s) {
             ASSERT_EQ(s.P()->GetPartCount(), 2);
             EXPECT_EQ(s.Part(0)->Name(), "Flute");
             EXPECT_EQ(s.Part(1)->Name(), "Cello");
             // Channels are counted from 0 here as in the status bytes, so this is the second
             // channel. The name is also checked as an item of the first measure, since that is
             // what appears on the page.
             EXPECT_EQ(s.Part(1)->Channel(), 1);
             EXPECT_EQ((s.Items<qv::TQVLyric>(1, 0, qv::itPartName).size()), 1u);
         }},
        {"a black key is spelt as a sharp, D sharp as E flat",
         Smf({TTrack().Note(0, 61, Q).Note(0, 63, Q).Note(0, 61, 2 * Q)}), NoSmoothing,
         [](TImported& s) {
             const auto notes = s.Items<qv::TQVNote>(0, 0, qv::itNote);
             ASSERT_EQ(notes.size(), 3u);
             // Lists the accidentals written at a note. They are child items of the note, so an
             // empty list means that nothing is printed there, whatever the note sounds.
             auto signs = [](qv::TQVNote* note) {
                 std::vector<int> kinds;
                 for (const qv::TQVItem* child : note->Children())
                     if (child->ItemType() == qv::itAccidental) kinds.push_back(child->Data().U8(qv::MarkRec::Value));
                 return kinds;
             };
             // The pitch byte holds the octave in its high four bits and the step from C = 0 in
             // its low bits, with middle C in octave 5. Key 61 is therefore step 0, C with a
             // sharp.
             EXPECT_EQ(notes[0]->GetPitchByte(false), 5 << 4 | 0);
             EXPECT_EQ(signs(notes[0]), std::vector<int>{qv::AccidentalKind::Sharp});
             // Key 63 is written on step 2, E, with a flat. The check of the play key afterwards
             // shows that step and accidental add up again: E is 64, less one is 63.
             EXPECT_EQ(notes[1]->GetPitchByte(false), 5 << 4 | 2);
             EXPECT_EQ(signs(notes[1]), std::vector<int>{qv::AccidentalKind::Flat});
             EXPECT_TRUE(signs(notes[2]).empty()); // the sharp holds in the measure
             EXPECT_EQ(notes[1]->GetPlayKey(), 63);
         }},
    };
    // The trace adds the case name to each failure. An ASSERT inside a check leaves just that
    // check and the loop goes on, while the ASSERT on the piece count here leaves the whole test.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TImported s(c.File, c.Options);
        EXPECT_EQ(s.Error, "");
        ASSERT_EQ(s.Score->GetPieceCount(), 1);
        c.Check(s);
    }
}

// What a musician would have written: the cases of files as sequencers write
// them, with what the score shows and what it plays when saved again.
TEST(MidiImport, ReadsTheScoreAMusicianWrites) {
    // Differs from the table of the test before in that the check also gets the parsed input file,
    // so what the score plays when saved can be held against what was read.
    struct TCase {
        const char* Name;
        TBytes File;
        std::function<void(qv::TQVMidiImportOptions&)> Options;
        std::function<void(TImported&, const TFile& original)> Check;
    };
    // A track of quarter notes without gaps, the usual filler where only the keys matter. The
    // track has to be passed through its Bytes when it is put behind other events.
    auto quarters = [](std::vector<int> keys, int channel = 0) {
        TTrack track;
        for (int key : keys) track.Note(0, key, Q, channel);
        return track;
    };
    // The note-ons of a file: (time, key, velocity), in time order.
    auto noteOns = [](const TFile& f) {
        // Brings the times of files with different divisions to 384 per quarter: 96 ticks per
        // quarter gives the factor 4, and a file saved at 384 gives 1. The factor is a whole
        // number only for divisors of 384.
        std::vector<std::tuple<uint64_t, int, int>> ons;
        const uint64_t scale = f.Division > 0 ? 384 / static_cast<uint64_t>(f.Division) : 1;
        for (const auto& track : f.Tracks)
            for (const TEvent& e : track)
                if (e.NoteOn()) ons.emplace_back(e.Time * scale, e.Bytes[1], e.Bytes[2]);
        // The saved file may spread its notes over tracks in another way than the input, so the
        // events are compared as one sorted list.
        std::sort(ons.begin(), ons.end());
        return ons;
    };
    // The tempo marks a reader sees in one measure. Marks with bit 0x80 of the composition view
    // flags are hidden: they stay in the score so that playback follows the file, but they are not
    // drawn.
    auto shownTempos = [](TImported& s, int column) {
        std::vector<int> shown;
        for (auto* mark : s.ColumnItems<qv::TQVMark>(column, qv::itTempo))
            if (!(mark->GetViewFlags(qv::TQVViewStyle::vsComposition) & 0x80)) shown.push_back(mark->ValueWord());
        return shown;
    };
    std::vector<int> ritardando;
    TTrack steps;
    // Twelve tempos from 120 down to 98 in steps of 2, one every 96 / 16 = 6 ticks. The last
    // stands at tick 66, still within the first beat. Each is written as microseconds per quarter,
    // for example 60,000,000 / 118, rounded to 508,475.
    for (int i = 0; i < 12; ++i) {
        ritardando.push_back(120 - 2 * i);
        steps.Tempo(i == 0 ? 0 : Q / 16, static_cast<uint32_t>(std::lround(60000000.0 / ritardando.back())));
    }
    TTrack fade = quarters({60, 62, 64, 65});
    fade.Event(0, {0x90, 67, 90});
    // Ten volume values from 90 down to 0, one every 48 ticks, while the note struck just before
    // keeps sounding. With the four quarters in front and the note-off 48 ticks after the last
    // value, the track is 384 + 11 * 48 = 912 ticks long.
    for (int v = 90; v >= 0; v -= 10) fade.Controller(Q / 2, 7, v);
    fade.Event(Q / 2, {0x80, 67, 0});
    // An unknown name returns no bytes, which the reader refuses as not a MIDI file. A misspelt
    // song name therefore fails its case instead of passing unnoticed.
    auto song = [](const std::string& name) {
        for (const TSong& s : Songs())
            if (s.Name == name) return s.File;
        return TBytes{};
    };
    const std::vector<TCase> cases = {
        {"a file without a tempo event plays at 120 and lasts as long", Smf({quarters({60, 62, 64, 65, 67})}), {},
         [&](TImported& s, const TFile& original) {
             // Without a tempo event the standard assumes 120. The five quarters then last 5 * 0.5
             // = 2.5 seconds, in the file as well as in the export.
             EXPECT_EQ(s.P()->Tempo(), 120);
             EXPECT_EQ(shownTempos(s, 0), std::vector<int>{120});
             EXPECT_DOUBLE_EQ(original.Seconds(), 2.5);
             EXPECT_DOUBLE_EQ(s.Exported().Seconds(), 2.5);
         }},
        {"a first note on beat 2 of 4/4 keeps the beat of silence before it",
         Smf({TTrack().Note(Q, 60, Q).Note(0, 62, Q).Note(0, 64, Q).Note(0, 65, 4 * Q)}), NoSmoothing,
         [](TImported& s, const TFile& original) {
             // The silence is a beat of the first measure and not a pickup. If it were cut off,
             // the ticks below would shift by 128 and the saved file would be half a second
             // shorter.
             EXPECT_EQ(s.P()->Pickup(), 0);
             const auto notes = s.Notes(0);
             ASSERT_EQ(notes.size(), 4u);
             EXPECT_EQ((std::vector<int>{notes[0].Measure, notes[1].Measure, notes[2].Measure}), (std::vector<int>{0, 0, 0}));
             EXPECT_EQ((std::vector<int>{notes[0].Tick, notes[1].Tick, notes[2].Tick}), (std::vector<int>{128, 256, 384}));
             // The next bar line is the file's second.
             EXPECT_EQ(notes[3].Measure, 1);
             EXPECT_EQ(notes[3].Tick, 0);
             EXPECT_EQ(notes[3].Value, 512);
             // Saved again it lasts as long as the file, silence included.
             EXPECT_DOUBLE_EQ(s.Exported().Seconds(), original.Seconds());
         }},
        {"a low cello line is in the bass clef until its average rises to the limit",
         Smf({TTrack().Program(0, 42, 1).Raw(
             quarters({48, 48, 48, 48, 48, 48, 48, 48, 64, 64, 64, 64, 84, 84, 84, 84, 84, 84, 84, 84}, 1).Bytes)}),
         {},
         [](TImported& s, const TFile&) {
             // A change needs the average of the four quarters ahead to reach 70. From the second
             // E that is (64 + 64 + 64 + 84) / 4 = 69, from the third (64 + 64 + 84 + 84) / 4 =
             // 74, hence the clef at tick 256 of measure 2.
             ASSERT_EQ(s.Part(0)->GetStaffCount(), 1);
             // The Es above middle C alone (an average of 64) stay in the
             // bass clef; the clef turns to treble where the whole note
             // ahead reaches 70: on the third E, two notes before the Cs two
             // octaves up, not some notes into them.
             EXPECT_EQ(s.Clefs(0), (std::vector<std::tuple<int, int, int>>{{0, 0, 2}, {2, 256, 1}}));
         }},
        {"without automatic clefs the cello line stays in the treble clef",
         Smf({TTrack().Program(0, 42, 1).Raw(quarters({36, 40, 43, 48}, 1).Bytes)}),
         [](qv::TQVMidiImportOptions& o) { o.MIDIAutoClefs = false; },
         [](TImported& s, const TFile&) {
             // The keys from 36 to 48 lie far below the treble staff, so the clef would turn to
             // bass if the option were ignored.
             EXPECT_EQ(s.Clefs(0), (std::vector<std::tuple<int, int, int>>{{0, 0, 1}}));
         }},
        {"twelve tempo events in one beat show one mark and play as the file", Smf({steps, quarters({60, 62, 64, 65})}),
         {},
         [&](TImported& s, const TFile& original) {
             const auto marks = s.ColumnItems<qv::TQVMark>(0, qv::itTempo);
             // All twelve marks are kept in the column, although only the first is visible.
             // Dropping the hidden ones would leave the page the same but change the playing time.
             ASSERT_EQ(marks.size(), 12u);
             EXPECT_EQ(shownTempos(s, 0), std::vector<int>{120});
             EXPECT_EQ(s.P()->Tempo(), 120);
             // Maps each time to the data of the tempo event there. A later event at the same time
             // overwrites the earlier one, as it does in playback, so a repeated event does not
             // upset the comparison.
             auto changes = [](const TFile& f, uint64_t scale) {
                 std::map<uint64_t, std::vector<uint8_t>> tempos; // the last at a time holds
                 for (const auto& track : f.Tracks)
                     for (const TEvent& e : track)
                         if (e.IsMeta(0x51)) tempos[e.Time * scale] = e.Bytes;
                 return tempos;
             };
             const TFile saved = s.Exported();
             // The saved file has 384 ticks per quarter and the original 96, so the original times
             // are multiplied by 4 before the two maps are compared byte for byte.
             EXPECT_EQ(changes(saved, 1), changes(original, 4));
             EXPECT_EQ(changes(saved, 1).size(), 12u);
             EXPECT_DOUBLE_EQ(saved.Seconds(), original.Seconds());
         }},
        {"a ritardando over two measures shows where it starts and where it ends", song("ritardando"), {},
         [&](TImported& s, const TFile& original) {
             // Each of the three columns shows one mark: the tempo left behind, the start of the
             // slowing and the tempo it arrives at. The changes in between are hidden marks.
             EXPECT_EQ(shownTempos(s, 0), std::vector<int>{120});
             EXPECT_EQ(shownTempos(s, 1), std::vector<int>{115});
             EXPECT_EQ(shownTempos(s, 2), std::vector<int>{63});
             // The playing time may differ by 3 percent of the file's length, unlike the twelve
             // tempo events above, where it must match exactly.
             EXPECT_NEAR(s.Exported().Seconds(), original.Seconds(), 0.03 * original.Seconds());
         }},
        {"a bass entering after the pick-up starts in the bass clef", song("upbeat-and-fade"), {},
         [](TImported& s, const TFile&) {
             ASSERT_EQ(s.P()->GetPartCount(), 2);
             // The list has a single row at the very start, so the bass does not open in the
             // treble clef during its rests and change when its first note comes.
             EXPECT_EQ(s.Clefs(1), (std::vector<std::tuple<int, int, int>>{{0, 0, 2}}));
         }},
        {"on a grid of 64ths a run of four 64th notes stays a run, not a chord",
         Smf({TTrack().Note(0, 60, 6).Note(0, 62, 6).Note(0, 64, 6).Note(0, 65, 6).Note(Q - 24, 67, Q)}),
         [](qv::TQVMidiImportOptions& o) { o.MIDIQuantize = 8; },
         [&](TImported& s, const TFile& original) {
             // A grid of 8 score ticks is a 64th note, and 6 file ticks times 4/3 is exactly 8. On
             // a coarser grid the four starts would fall together and read as one chord.
             const auto notes = s.Notes(0);
             ASSERT_EQ(notes.size(), 5u);
             for (size_t i = 0; i < 4; ++i) {
                 EXPECT_EQ(notes[i].Tick, 8 * static_cast<int>(i)) << i;
                 // The last may take the silence after it (rests minimized).
                 if (i < 3) EXPECT_EQ(notes[i].Value, 8) << i;
                 EXPECT_FALSE(notes[i].Chord) << i;
             }
             // The saved file must strike the same keys at the same times, which also shows that
             // no run note was swallowed or struck twice.
             EXPECT_EQ(noteOns(s.Exported()), noteOns(original));
         }},
        {"on a grid of 64ths a run of 64th notes over the bar line stays a run of single notes on each side",
         Smf({TTrack()
                  .Raw(quarters({60, 62, 64}).Bytes)
                  .Note(0, 64, Q - 24)
                  .Note(0, 65, 6).Note(0, 67, 6).Note(0, 69, 6).Note(0, 71, 6)
                  .Note(0, 72, 6).Note(0, 71, 6).Note(0, 69, 6).Note(0, 67, 6)
                  .Note(Q - 24, 65, 3 * Q)}),
         [](qv::TQVMidiImportOptions& o) { o.MIDIQuantize = 8; },
         [&](TImported& s, const TFile& original) {
             // The dotted eighth before the run ends at file tick 360, which is score tick 480, so
             // four notes stand before the bar line at 512 and four after it.
             std::vector<std::pair<int, int>> run; // measure, tick
             // The last may take the silence after it (rests minimized).
             for (const auto& n : s.Notes(0))
                 if (n.Value <= 16) {
                     // The limit of 16 passes the 64ths and also a last one lengthened to a 32nd.
                     // It leaves out the quarters and the dotted eighth, whose value without the
                     // dot is 64.
                     run.emplace_back(n.Measure, n.Tick);
                     EXPECT_FALSE(n.Chord || n.Tied) << n;
                 }
             EXPECT_EQ(run, (std::vector<std::pair<int, int>>{
                                {0, 480}, {0, 488}, {0, 496}, {0, 504}, {1, 0}, {1, 8}, {1, 16}, {1, 24}}));
             EXPECT_EQ(noteOns(s.Exported()), noteOns(original));
         }},
        {"with tuplets chosen, sextuplets and triplets stand on their slots under their numbers",
         [&] {
             // Two beats of six notes, 16 file ticks each, then a beat of three at 32 ticks and a
             // plain quarter: 12 + 3 + 1 = 16 notes in one 4/4 measure.
             TTrack track;
             for (int beat = 0; beat < 2; ++beat)
                 for (const int key : {60, 64, 67, 72, 67, 64}) track.Note(0, key, Q / 6);
             for (const int key : {67, 65, 64}) track.Note(0, key, Q / 3);
             return Smf({track.Note(0, 60, Q)});
         }(),
         [](qv::TQVMidiImportOptions& o) { o.MIDITriplet = true; },
         [&](TImported& s, const TFile& original) {
             const auto notes = s.Notes(0);
             ASSERT_EQ(notes.size(), 16u);
             // The slots are fractions of the beat rounded down. A sextuplet step is 128 / 6 =
             // 21.33, giving 21, 42, 64, 85 and 106, and a triplet step is 42.67, giving 298 and
             // 341 from 256.
             std::vector<int> ticks;
             for (const auto& n : notes) {
                 ticks.push_back(n.Tick);
                 EXPECT_FALSE(n.Chord || n.Tied) << n;
             }
             EXPECT_EQ(ticks, (std::vector<int>{0, 21, 42, 64, 85, 106, 128, 149, 170, 192, 213, 234, 256, 298, 341,
                                                384}));
             // The value is what is written and not what sounds: six sixteenths of 32 ticks fill a
             // beat of 128 under the number 6, although 6 * 32 is 192.
             EXPECT_EQ(notes[0].Value, 32);  // sixteenths of a sextuplet
             EXPECT_EQ(notes[12].Value, 64); // eighths of a triplet
             std::vector<std::tuple<int, int, int, int>> tuplets; // tick, number, written value, voice code
             for (auto* mark : s.Items<qv::TQVMark>(0, 0, qv::itTuplet))
                 tuplets.emplace_back(mark->Position(), mark->Value(), mark->ValueWord(),
                                      mark->Data().U8(qv::MarkRec::VoiceCode));
             // Sorting puts the brackets in time order, since the tick is the first element. Each
             // beat must have exactly one, so a missing or doubled bracket shows in the list.
             std::sort(tuplets.begin(), tuplets.end());
             EXPECT_EQ(tuplets, (std::vector<std::tuple<int, int, int, int>>{{0, 6, 32, 0}, {128, 6, 32, 0}, {256, 3, 64, 0}}));
             // No rest fills a gap inside a tuplet.
             for (auto* rest : s.Items<qv::TQVPause>(0, 0, qv::itRest))
                 EXPECT_TRUE(rest->Data().U8(qv::RestRec::ViewFlags) & 0x80)
                     << rest->Data().U16(qv::RestRec::Position) << " " << int(rest->Data().U8(qv::RestRec::VoiceCode));
             // Saved again, each note plays where it did, within a tick of
             // the file's (a sixth of a beat is no whole number of ticks).
             const auto saved = noteOns(s.Exported()), played = noteOns(original);
             ASSERT_EQ(saved.size(), played.size());
             for (size_t i = 0; i < saved.size(); ++i) {
                 // Times are in 384ths of a quarter here. Only the time has a tolerance of one
                 // tick, and the key has to match exactly.
                 EXPECT_NEAR(static_cast<double>(std::get<0>(saved[i])), static_cast<double>(std::get<0>(played[i])), 1) << i;
                 EXPECT_EQ(std::get<1>(saved[i]), std::get<1>(played[i])) << i;
             }
         }},
        {"saved again, the notes keep their velocities, times and lengths",
         // A short first beat, a staccato quarter, a note late by a 32nd.
         Smf({TTrack().Note(0, 60, Q / 4, 0, 10).Note(Q * 3 / 4, 62, Q / 2, 0, 50).Note(Q * 5 / 8, 64, Q * 11 / 8, 0, 127)}),
         {},
         [&](TImported& s, const TFile& original) {
             const TFile saved = s.Exported();
             // The third note starts at file tick 204, a 32nd after beat 3, and is written on the
             // grid. The saved time must still be 204 * 4 = 816, so the played time is kept beside
             // the written one, and so are the velocities 10, 50 and 127.
             EXPECT_EQ(noteOns(saved), noteOns(original));
             // The last measure ends where the last written note does (on
             // the grid): within a sixteenth of the file's end.
             EXPECT_NEAR(saved.Seconds(), original.Seconds(), 0.125);
         }},
        {"a viola reads the alto clef", Smf({TTrack().Program(0, 41).Raw(quarters({48, 55, 60, 64, 62, 57, 53, 50}).Bytes)}),
         {},
         [](TImported& s, const TFile&) {
             // Clef value 3 is the alto clef. Program 41 is the viola in the General MIDI list,
             // and the single row shows that it holds for both measures.
             EXPECT_EQ(s.Clefs(0), (std::vector<std::tuple<int, int, int>>{{0, 0, 3}}));
         }},
        {"a viola on the strings' sound, named so, reads the alto clef; a bass voice starts in the bass clef",
         // Both lie below the treble staff on the whole; neither would
         // rise or fall far enough to change clef later.
         Smf({TTrack().Meta(0, 3, "Viola").Program(0, 48).Raw(quarters({55, 60, 62, 64, 67, 65, 62, 60}).Bytes),
              TTrack().Meta(0, 3, "Bass").Program(0, 52, 1).Raw(quarters({50, 55, 57, 59, 60, 62, 55, 50}, 1).Bytes)}),
         {},
         [](TImported& s, const TFile&) {
             ASSERT_EQ(s.P()->GetPartCount(), 2);
             // Program 48 is an ensemble sound that says nothing about the instrument, so the alto
             // clef here can only come from the track name.
             EXPECT_EQ(s.Clefs(0), (std::vector<std::tuple<int, int, int>>{{0, 0, 3}}));
             EXPECT_EQ(s.Clefs(1), (std::vector<std::tuple<int, int, int>>{{0, 0, 2}}));
         }},
        {"a guitar keeps the treble clef its music is written in",
         Smf({TTrack().Program(0, 25).Raw(quarters({52, 55, 59, 64, 60, 57, 55, 52}).Bytes)}),
         {},
         [](TImported& s, const TFile&) {
             // The keys lie between 52 and 64, low enough for a bass clef by their average. A
             // guitar is written an octave above its sound, so the treble clef must win.
             EXPECT_EQ(s.Clefs(0), (std::vector<std::tuple<int, int, int>>{{0, 0, 1}}));
         }},
        {"a note held over the bar line beside a new one plays as one note",
         // D3 from beat 4 for five beats; G4 from beat 4 1/2 over the bar
         // line, A4 on the next measure's first beat.
         Smf({TTrack()
                  .Event(3 * Q, {0x90, 50, 90})
                  .Event(Q / 2, {0x90, 67, 90})
                  .Event(Q / 2, {0x90, 69, 90})
                  .Event(Q / 2, {0x80, 67, 0})
                  .Event(Q / 2, {0x80, 69, 0})
                  .Event(3 * Q, {0x80, 50, 0})}),
         {},
         [&](TImported& s, const TFile& original) {
             // The low note is cut at the bar line to be written down. The pieces are tied, so the
             // export must give three note-ons and not strike the D again in the new measure.
             EXPECT_EQ(noteOns(s.Exported()), noteOns(original));
         }},
        {"a note tied on after a note of its step with another accidental keeps its key",
         // C4 held over a quick C sharp, E and G in the same voice.
         Smf({TTrack()
                  .Event(0, {0x90, 60, 90})
                  .Event(Q, {0x90, 61, 90})
                  .Event(Q / 8, {0x80, 61, 0})
                  .Event(0, {0x90, 64, 90})
                  .Event(Q / 8, {0x80, 64, 0})
                  .Event(0, {0x90, 67, 90})
                  .Event(Q / 8, {0x80, 67, 0})
                  .Event(Q * 13 / 8, {0x80, 60, 0})}),
         {},
         [&](TImported& s, const TFile& original) {
             // C and C sharp share a step, and an accidental holds to the end of the measure. The
             // rest of the long C is written after the sharp, so without care it would read as 61
             // and could not continue the note 60.
             EXPECT_EQ(noteOns(s.Exported()), noteOns(original));
         }},
        {"a C after a C sharp held over the bar line plays C",
         // C sharp 4 from beat 4 into the next measure beside a G4, then C4
         // and E4: the note cut at the bar line is a voice of its own,
         // written after the C, which needs its natural sign.
         Smf({TTrack()
                  .Note(0, 64, Q)
                  .Note(0, 64, Q)
                  .Note(0, 64, Q)
                  .Event(0, {0x90, 67, 100})
                  .Event(0, {0x90, 61, 100})
                  .Event(Q, {0x80, 67, 0})
                  .Event(Q * 3 / 4, {0x80, 61, 0})
                  .Note(0, 60, 2 * Q)
                  .Note(0, 64, Q)}),
         {},
         [&](TImported& s, const TFile& original) {
             // The C sharp ends at file tick 384 + 72 = 456, and the C is struck on that same
             // tick. If the natural sign were missing, the export would play 61 twice instead of
             // 61 and then 60.
             EXPECT_EQ(noteOns(s.Exported()), noteOns(original));
         }},
        {"the first volume, pan and program are the part's, later ones stay in the music",
         Smf({TTrack().Program(0, 73).Controller(0, 7, 100).Controller(0, 10, 30).Raw(fade.Bytes).Program(0, 74).Note(0, 72, Q)}),
         {},
         [](TImported& s, const TFile& original) {
             // The values are those set at tick 0 before the first note. The later fade ends at
             // volume 0, and taking that as the part's volume would silence it from the start.
             EXPECT_EQ(s.Part(0)->Volume(), 100);
             EXPECT_EQ(s.Part(0)->Pan(), 30);
             EXPECT_EQ(s.Part(0)->Timbre(), 73);
             const TFile saved = s.Exported();
             // Lists time and value of the events of one status on one track. A program change has
             // a single data byte, so its value is byte 1 and the controller argument is ignored,
             // while a controller event has its number in byte 1 and its value in byte 2.
             auto values = [](const TFile& f, size_t track, uint8_t status, uint8_t controller) {
                 std::vector<std::pair<uint64_t, int>> found;
                 for (const TEvent& e : f.Tracks.at(track))
                     if (e.Bytes[0] == status && (status == 0xC0 || e.Bytes[1] == controller))
                         found.emplace_back(e.Time, e.Bytes[status == 0xC0 ? 1 : 2]);
                 return found;
             };
             // The fade to 0 plays where the file has it; the part is not silenced.
             auto scaled = values(original, 0, 0xB0, 7);
             // Brings the file's 96 ticks per quarter to the 384 of the saved file.
             for (auto& [time, value] : scaled) time *= 4;
             EXPECT_EQ(values(saved, 1, 0xB0, 7), scaled);
             // The second program follows the fade, which ends at file tick 912, and 912 * 4 =
             // 3648. The first one is written at time 0 as the part's own sound.
             EXPECT_EQ(values(saved, 1, 0xC0, 0), (std::vector<std::pair<uint64_t, int>>{{0, 73}, {3648, 74}}));
         }},
        {"the words of a karaoke file are syllables under their notes, joined within words",
         Smf({TTrack().Meta(0, 1, "@TMary").Meta(0, 1, "\\Ma").Note(0, 64, Q).Meta(0, 1, "ry ").Note(0, 62, Q)
                  .Meta(0, 1, "had ").Note(0, 60, Q).Meta(0, 1, "a").Note(0, 62, Q)
                  .Meta(0, 1, "/lit").Note(0, 64, Q).Meta(0, 1, "tle ").Note(0, 64, Q)
                  .Meta(0, 1, "lamb,").Note(0, 64, 2 * Q),
              TTrack().Program(0, 42, 1).Meta(0, 1, "A text of the track").Note(0, 48, 8 * Q, 1)}),
         {},
         [](TImported& s, const TFile&) {
             // The flags are cut to their low four bits, where bit 0 is the join to the syllable
             // before. The rest of the byte is outside what this case fixes.
             std::vector<std::tuple<int, int, std::string, int>> words; // measure, tick, text, flags
             for (int m = 0; m < 2; ++m)
                 for (auto* lyric : s.Items<qv::TQVLyric>(0, m, qv::itLyric))
                     words.emplace_back(m, lyric->Data().U16(qv::LyricRec::Position), lyric->Lines[0],
                                        lyric->Data().U8(qv::LyricRec::ViewFlags) & 0x0F);
             std::sort(words.begin(), words.end());
             // A trailing space ends a word, so had after ry with its space has flag 0, while tle
             // after lit without one has flag 1. The title line that starts with @ and the marks
             // for a new line or page do not appear in the text.
             EXPECT_EQ(words, (std::vector<std::tuple<int, int, std::string, int>>{
                                  {0, 0, "Ma", 0}, {0, 128, "ry", 1}, {0, 256, "had", 0}, {0, 384, "a", 0},
                                  {1, 0, "lit", 0}, {1, 128, "tle", 1}, {1, 256, "lamb,", 0}}));
             // A track without karaoke header lines keeps its text a text.
             EXPECT_EQ((s.Items<qv::TQVLyric>(1, 0, qv::itExpression).size()), 1u);
         }},
        {"karaoke syllables in the tracks after the file's mark, and lyric events, keep the hyphens of their words",
         // "A-ve Ma-ri-a": a space after each word's last syllable.
         [] {
             TTrack words, lyrics = TTrack().Program(0, 52, 1);
             // The spaces carry the meaning: ri and a are joined to Ma because no space comes
             // between them, and the space after ve keeps Ma a new word.
             const char* syllables[] = {"\\A", "ve ", "Ma", "ri", "a "};
             for (const char* syllable : syllables) words.Meta(0, 1, syllable).Note(0, 67, Q);
             // The comparison adds 1 to the pointer when the syllable starts with a backslash. The
             // lyric events thus carry the same words without the karaoke sign, which is a
             // convention of text events.
             for (const char* syllable : syllables) lyrics.Meta(0, 5, syllable + (syllable[0] == '\\')).Note(0, 55, Q, 1);
             // The mark that makes this a karaoke file is in a first track without notes. It must
             // reach the words in the second track, and the first track itself must not become a
             // part.
             return Smf({TTrack().Meta(0, 1, "@KMIDI KARAOKE FILE").Meta(0, 1, "@TAve Maria"), words, lyrics});
         }(),
         {},
         [](TImported& s, const TFile&) {
             ASSERT_EQ(s.P()->GetPartCount(), 2);
             // Both ways of storing the words have to lead to the same rows, so a single expected
             // list serves for the text events and the lyric events.
             for (int part = 0; part < 2; ++part) {
                 SCOPED_TRACE(part);
                 std::vector<std::tuple<int, int, std::string, int>> words; // measure, tick, text, flags
                 for (int m = 0; m < 2; ++m)
                     for (auto* lyric : s.Items<qv::TQVLyric>(part, m, qv::itLyric))
                         words.emplace_back(m, lyric->Data().U16(qv::LyricRec::Position), lyric->Lines[0],
                                            lyric->Data().U8(qv::LyricRec::ViewFlags) & 0x0F);
                 std::sort(words.begin(), words.end());
                 EXPECT_EQ(words, (std::vector<std::tuple<int, int, std::string, int>>{
                                      {0, 0, "A", 0}, {0, 128, "ve", 1}, {0, 256, "Ma", 0}, {0, 384, "ri", 1},
                                      {1, 0, "a", 1}}));
             }
         }},
        {"drums on channel 10 stand on one percussion staff",
         Smf({TTrack().Program(0, 0, 9).Chord(0, {35, 42}, Q, 9).Chord(0, {38, 42}, Q, 9).Chord(0, {36, 46}, Q, 9).Note(0, 41, Q, 9)}),
         {},
         [](TImported& s, const TFile&) {
             EXPECT_EQ(s.Part(0)->GetStaffCount(), 1);
             // Clef value 15 is the percussion clef. Channel 10 is written as 9 in the file, and
             // the low and high drum keys must not split the part onto two staves as a piano's
             // would.
             EXPECT_EQ(s.Clefs(0), (std::vector<std::tuple<int, int, int>>{{0, 0, 15}}));
         }},
        {"a file without notes is one empty measure on a page", Smf({TTrack()}), {},
         [](TImported& s, const TFile&) {
             // A score without a part or measure could not be drawn, so the import makes both, and
             // a single rest fills the measure.
             ASSERT_EQ(s.P()->GetPartCount(), 1);
             ASSERT_EQ(s.Part(0)->GetMeasureCount(), 1);
             EXPECT_EQ((s.Items<qv::TQVPause>(0, 0, qv::itRest).size()), 1u);
             EXPECT_EQ(qv::LaidOutPageCount(*s.Score), 1);
         }},
        {"a file ending inside a measure ends the last measure there",
         Smf({quarters({60, 62, 64, 65, 67})}, Q, 1, true, Q), {},
         [](TImported& s, const TFile& original) {
             // The track ends a quarter after the fifth note, at 6 * Q. That is one full measure
             // and half of another, or 6 * 0.5 = 3 seconds.
             ASSERT_EQ(s.Part(0)->GetMeasureCount(), 2);
             const uint16_t own = s.P()->GetColumn(1)->TimeSignature();
             // Turns the column's own time signature into ticks: numerator times 512 over
             // denominator must give 256, the two beats that are left. The lower bound of 1 keeps
             // a zero denominator from stopping the test run with a division by zero.
             EXPECT_EQ((own >> 8) * 512 / std::max(own & 0xFF, 1), 256);
             // The shorter length belongs to the column alone. No new time signature may be shown,
             // since the reader should just see a measure that stops early.
             EXPECT_TRUE((s.ColumnItems<qv::TQVMark>(1, qv::itTimeSignature).empty()));
             // The last quarter takes the short measure (rests minimised).
             EXPECT_EQ(s.Notes(0).back().Measure, 1);
             // The note sounds for 128 ticks but is written as a half, because smoothing lets it
             // take the silent beat after it.
             EXPECT_EQ(s.Notes(0).back().Length, 256);
             EXPECT_DOUBLE_EQ(original.Seconds(), 3.0);
             EXPECT_DOUBLE_EQ(s.Exported().Seconds(), 3.0);
         }},
        {"silence at the end stays as measures of rests", Smf({quarters({60, 62, 64, 65})}, Q, 1, true, 8 * Q), {},
         [](TImported& s, const TFile& original) {
             // Four beats of notes and eight of silence are 12 * Q, three measures. Each silent
             // one holds a single rest and not four separate beats.
             ASSERT_EQ(s.Part(0)->GetMeasureCount(), 3);
             for (int m = 1; m < 3; ++m) EXPECT_EQ((s.Items<qv::TQVPause>(0, m, qv::itRest).size()), 1u);
             EXPECT_DOUBLE_EQ(s.Exported().Seconds(), original.Seconds());
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TImported s(c.File, c.Options);
        EXPECT_EQ(s.Error, "");
        ASSERT_EQ(s.Score->GetPieceCount(), 1);
        // The input is parsed anew for each case by the test's own reader, so the comparison does
        // not depend on what the import made of it.
        c.Check(s, ParseSmf(c.File));
    }
}

TEST(MidiImport, ReadsAFileInsideRiffRmid) {
    const TBytes smf = Smf({TTrack().Note(0, 60, 4 * Q)});
    // The content decides, not the extension: the same wrapped bytes load as .rmi and under the
    // upper-case .MID, which also shows that the extension is matched without regard to case.
    for (const char* ext : {".rmi", ".MID"}) {
        TImported s(Riff(smf), {}, ext);
        EXPECT_EQ(s.Error, "");
        ASSERT_EQ(s.Notes(0).size(), 1u);
        EXPECT_EQ(s.Notes(0)[0].Key, 60);
    }
    TBytes other = Riff(smf);
    // In a RIFF file bytes 0 to 3 are the tag, 4 to 7 the size and 8 to 11 the form type. Changing
    // just the form type leaves a valid container of another kind, which has to be refused.
    std::copy_n("RMIX", 4, other.begin() + 8);
    EXPECT_EQ(TImported(other).Error, "This is not a MIDI file");
}

// --- hostile files -----------------------------------------------------------------

TEST(MidiImport, HostileFilesLoadOrGiveAClearError) {
    // Error is the message expected, with an empty string for a file that loads without one. Check
    // may be left empty for files where the message is all there is to test.
    struct TCase {
        const char* Name;
        TBytes File;
        std::string Error;
        std::function<void(TImported&)> Check;
    };
    // Wraps raw bytes as a single track with no end-of-track event, so that a case controls the
    // last byte the reader meets. The division is written high byte first, so 0xE728 gives the
    // bytes E7 and 28.
    auto withTrack = [](TBytes track, int division = Q) {
        TBytes header{0, 1, 0, 1, static_cast<uint8_t>(division >> 8), static_cast<uint8_t>(division)};
        TBytes out = Chunk("MThd", header);
        const TBytes chunk = Chunk("MTrk", track);
        out.insert(out.end(), chunk.begin(), chunk.end());
        return out;
    };
    TBytes longChunk = Smf({TTrack().Note(0, 60, Q)});
    // The index is the first of the four length bytes in front of the track data, counted back
    // from the end of the file. Being the highest byte of a big-endian number, 0x7F makes the
    // chunk claim about two thousand million bytes.
    longChunk[longChunk.size() - 1 - TTrack().Note(0, 60, Q).Event(0, {0xFF, 0x2F, 0}).Bytes.size() - 4 + 1] = 0x7F;
    TTrack manyDeltas;
    // 100,000,000 is the largest delta the reader accepts, as the case with one more shows. Even
    // the first of these notes lies far beyond 5,000 measures, which are 1,920,000 file ticks.
    for (int i = 0; i < 6; ++i) manyDeltas.Note(100000000, 60, Q);
    // The damaged tracks start with a sound quarter note: 0x60 is a delta of 96. One row in the
    // result therefore means that reading stopped at the damage without losing what came before
    // it.
    const std::vector<TCase> cases = {
        {"a chunk longer than the file is read to its end", longChunk, "",
         [](TImported& s) { EXPECT_EQ(s.Notes(0).size(), 1u); }},
        {"a meta length past its chunk ends the track", withTrack({0x00, 0x90, 60, 90, 0x60, 0x80, 60, 0, 0, 0xFF, 1, 0x7F, 'a'}), "",
         [](TImported& s) { EXPECT_EQ(s.Notes(0).size(), 1u); }},
        {"a variable-length quantity over 4 bytes ends the track",
         withTrack({0x00, 0x90, 60, 90, 0x60, 0x80, 60, 0, 0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 62, 90}), "",
         [](TImported& s) { EXPECT_EQ(s.Notes(0).size(), 1u); }},
        {"an event cut off is dropped", withTrack({0x00, 0x90, 60, 90, 0x60, 0x80, 60, 0, 0x00, 0x90, 62}), "",
         [](TImported& s) { EXPECT_EQ(s.Notes(0).size(), 1u); }},
        {"no header is not a MIDI file", TBytes{'M', 'T', 'r', 'k', 0, 0, 0, 0}, "This is not a MIDI file", {}},
        {"an empty file is not a MIDI file", TBytes{}, "This is not a MIDI file", {}},
        {"a header shorter than 6 bytes", TBytes{'M', 'T', 'h', 'd', 0, 0, 0, 4, 0, 0, 0, 1}, "This is not a MIDI file", {}},
        {"no tracks is an empty score with the default part", Smf({}), "",
         [](TImported& s) { EXPECT_EQ(s.P()->GetPartCount(), 1); }},
        {"division 0", withTrack({}, 0), "The MIDI file is damaged: division 0", {}},
        {"SMPTE with 0 ticks per frame", withTrack({}, 0xE700), "The MIDI file is damaged: division 0", {}},
        {"an SMPTE division: 25 frames of 40 ticks are 500 ticks per quarter",
         withTrack({0x00, 0x90, 60, 90, 0x83, 0x74, 0x80, 60, 0, 0x00, 0x90, 62, 90, 0x83, 0x74, 0x80, 62, 0}, 0xE728), "",
         [](TImported& s) {
             // The byte E7 is -25, for 25 frames a second, and 25 * 40 = 1,000 ticks a second. A
             // quarter at 120 lasts half a second, so 500 ticks, which is the delta 83 74 = 3 *
             // 128 + 116. The second note thus falls on tick 128.
             const auto notes = s.Notes(0);
             ASSERT_EQ(notes.size(), 2u);
             EXPECT_EQ(notes[1].Tick, 128);
         }},
        {"running status holds across meta and system-exclusive events",
         withTrack({0x00, 0x90, 60, 90, 0x00, 0xFF, 0x01, 0x01, 'x', 0x00, 0xF0, 0x01, 0xF7, 0x60, 60, 0, 0x00, 64, 90,
                    0x81, 0x40, 64, 0}),
         "", [](TImported& s) { EXPECT_EQ(s.Notes(0).size(), 2u); }},
        {"a data byte without running status ends that track",
         Smf({TTrack().Raw({0x00, 60, 90}), TTrack().Note(0, 62, 4 * Q)}), "",
         [](TImported& s) { EXPECT_EQ(s.Notes(0).size(), 1u); }},
        {"bytes F1 to FE are skipped with their data",
         withTrack({0x00, 0x90, 60, 90, 0x00, 0xF2, 0x01, 0x02, 0x00, 0xF1, 0x05, 0x00, 0xF8, 0x00, 0xFE, 0x60, 0x80, 60,
                    0}),
         "", [](TImported& s) { EXPECT_EQ(s.Notes(0).size(), 1u); }},
        {"deltas past 32 bits beyond 5,000 measures are left out", Smf({manyDeltas}),
         "The MIDI file is longer than 5,000 measures; the rest was left out",
         [](TImported& s) { EXPECT_EQ(s.Part(0)->GetMeasureCount(), 5000); }},
        {"a note past 5,000 measures is left out, the music before it kept",
         Smf({TTrack().Note(0, 60, Q).Note(5001 * 4 * Q, 62, Q)}),
         "The MIDI file is longer than 5,000 measures; the rest was left out",
         [](TImported& s) {
             // The second note would start after measure 5,001. The score is filled up to the
             // limit, so the count is 5,000 and not the single measure that the first note needs.
             EXPECT_EQ(s.Part(0)->GetMeasureCount(), 5000);
             ASSERT_EQ(s.Notes(0).size(), 1u);
             EXPECT_EQ(s.Notes(0)[0].Key, 60);
         }},
        // The limit itself: a note ending with measure 5,000 says nothing, a
        // note struck on the first tick past it (or a meta event there) says so.
        {"a note ending with measure 5,000 is kept without a word",
         Smf({TTrack().Note(0, 60, Q).Note(4999 * 4 * Q + 2 * Q, 62, Q)}), "",
         [](TImported& s) {
             // The first note ends at Q, and 4999 * 4 * Q + 2 * Q later the last one starts on
             // beat 4 of measure 5,000. It ends exactly on the limit, so nothing is cut and no
             // message is due.
             EXPECT_EQ(s.Part(0)->GetMeasureCount(), 5000);
             ASSERT_EQ(s.Notes(0).size(), 2u);
             EXPECT_EQ(s.Notes(0)[1].Measure, 4999);
         }},
        {"a note struck on the first tick past 5,000 measures is left out and said",
         Smf({TTrack().Note(0, 60, Q).Note(4999 * 4 * Q + 3 * Q, 62, Q)}),
         "The MIDI file is longer than 5,000 measures; the rest was left out",
         [](TImported& s) {
             // One quarter later than in the case before: Q + 4999 * 4 * Q + 3 * Q is 5000 * 4 *
             // Q, the first tick that no longer belongs to the score.
             EXPECT_EQ(s.Part(0)->GetMeasureCount(), 5000);
             ASSERT_EQ(s.Notes(0).size(), 1u);
         }},
        {"a text on the first tick past 5,000 measures is said",
         Smf({TTrack().Note(0, 60, Q).Meta(4999 * 4 * Q + 3 * Q, 0x01, "end")}),
         "The MIDI file is longer than 5,000 measures; the rest was left out",
         [](TImported& s) { EXPECT_EQ(s.Part(0)->GetMeasureCount(), 5000); }},
        {"a file of 6,000 measures keeps its first 5,000 and says so",
         [] {
             TTrack track;
             // One quarter on the first beat of each measure: the note and the 3 * Q of silence
             // before the next add up to 4 * Q. The result must hold one note for each measure
             // that is kept.
             for (int m = 0; m < 6000; ++m) track.Note(m == 0 ? 0 : 3 * Q, 60 + m % 12, Q);
             return Smf({track});
         }(),
         "The MIDI file is longer than 5,000 measures; the rest was left out",
         [](TImported& s) {
             EXPECT_EQ(s.Part(0)->GetMeasureCount(), 5000);
             const auto notes = s.Notes(0);
             ASSERT_EQ(notes.size(), 5000u);
             EXPECT_EQ(notes.back().Measure, 4999);
         }},
        {"a track is read up to 5,000 measures: its note sounding there ends with the score, and a later track on "
         "its channel keeps its own notes",
         Smf({TTrack().Event(4999 * 4 * Q, {0x90, 60, 90}).Event(2000 * 4 * Q, {0x80, 60, 0}), TTrack().Note(0, 60, Q)}),
         "The MIDI file is longer than 5,000 measures; the rest was left out",
         [](TImported& s) {
             EXPECT_EQ(s.Part(0)->GetMeasureCount(), 5000);
             // Both tracks use the same channel and so share a part. The first is read past the
             // limit before the second begins, and the long note must not keep the key 60 occupied
             // and swallow the note at the start.
             const auto notes = s.Notes(0);
             ASSERT_EQ(notes.size(), 2u);
             EXPECT_EQ(std::tie(notes[0].Measure, notes[0].Tick, notes[0].Key), std::make_tuple(0, 0, 60));
             // The note-off comes 2,000 measures later. The note is closed at the end of the last
             // measure kept, which leaves a whole note of 512 ticks without a tie.
             EXPECT_EQ(notes[1], (TImported::TNoteRow{4999, 0, 512, 512, 60, 0, false, false}));
         }},
        {"a delta above 100,000,000 ends the track",
         Smf({TTrack().Note(0, 60, Q).Note(100000001, 62, Q)}), "",
         [](TImported& s) { EXPECT_EQ(s.Notes(0).size(), 1u); }},
        {"a note never ended ends at the last event", withTrack({0x00, 0x90, 60, 90, 0x83, 0x00, 0xFF, 0x01, 1, 'x'}), "",
         [](TImported& s) { EXPECT_EQ(s.Notes(0).size(), 1u); }},
        {"a note longer than 65,535 ticks is clamped; the file's length is kept",
         Smf({TTrack().Note(0, 60, 600 * Q)}), "",
         [](TImported& s) {
             // 600 quarters are 150 measures. In score ticks the note is 600 * 128 = 76,800 long,
             // more than 16 bits can hold, so its length is cut while the number of measures still
             // follows the file.
             EXPECT_EQ(s.Part(0)->GetMeasureCount(), 150);
             // The long note is written as a chain of tied pieces, one for each measure, so the
             // lengths of the rows are added up to get its total.
             int written = 0;
             for (const auto& note : s.Notes(0)) written += note.Length;
             EXPECT_LE(written, 65536); // 128 measures, not 150
         }},
        {"tempo 0 keeps 60, tempo 1 microsecond is clamped",
         Smf({TTrack().Meta(0, 0x51, std::string(3, '\0')).Note(0, 60, 4 * Q).Meta(0, 0x51, std::string("\0\0\1", 3)).Note(0, 60, 4 * Q)}),
         "",
         [](TImported& s) {
             ASSERT_EQ((s.ColumnItems<qv::TQVMark>(0, qv::itTempo).size()), 1u);
             // A tempo of 0 microseconds would mean a division by zero and gives 60 instead. One
             // microsecond works out at 60,000,000 quarters a minute and is held at 65,535, the
             // largest value of the 16-bit field.
             EXPECT_EQ(s.ColumnItems<qv::TQVMark>(0, qv::itTempo)[0]->ValueWord(), 60);
             ASSERT_EQ((s.ColumnItems<qv::TQVMark>(1, qv::itTempo).size()), 1u);
             EXPECT_EQ(s.ColumnItems<qv::TQVMark>(1, qv::itTempo)[0]->ValueWord(), 65535);
         }},
        {"time signatures of numerator 0, exponent 8 or too long are ignored",
         Smf({TTrack()
                  .Meta(0, 0x58, std::string("\x00\x02\x18\x08", 4))
                  .Meta(0, 0x58, std::string("\x03\x08\x18\x08", 4))
                  .Meta(0, 0x58, std::string("\xFF\x00\x18\x08", 4))
                  .Note(0, 60, 4 * Q)}),
         "",
         [](TImported& s) {
             ASSERT_EQ((s.ColumnItems<qv::TQVMark>(0, qv::itTimeSignature).size()), 1u);
             // None of the three events is taken over, neither numerator 0, nor an exponent of 8
             // for a denominator of 256, nor 255 whole notes in a measure. The one mark left is
             // the 4/4 that holds without any event.
             EXPECT_EQ(s.ColumnItems<qv::TQVMark>(0, qv::itTimeSignature)[0]->ValueWord(), 0x0404);
         }},
        {"a key of 8 sharps is ignored", Smf({TTrack().Meta(0, 0x59, "\x08").Note(0, 60, 4 * Q)}), "",
         [](TImported& s) { EXPECT_TRUE((s.ColumnItems<qv::TQVMark>(0, qv::itKeySignature).empty())); }},
        {"volume and pan go to the part of their channel",
         Smf({TTrack().Note(0, 60, 4 * Q, 0).Note(0, 64, 4 * Q, 1).Event(0, {0xB0, 7, 33}).Event(0, {0xB1, 10, 44})}, Q, 0),
         "",
         [](TImported& s) {
             // A file of format 0 has one track for all channels, so the reader splits it into a
             // part for each channel. The controller events must follow the channel in their
             // status byte and not the track.
             ASSERT_EQ(s.P()->GetPartCount(), 2);
             EXPECT_EQ(s.Part(0)->Volume(), 33);
             EXPECT_EQ(s.Part(1)->Pan(), 44);
         }},
        {"texts that are not UTF-8 are read in the ANSI code page",
         Smf({TTrack().Meta(0, 3, "Caf\xE9").Note(0, 60, 4 * Q), TTrack().Meta(0, 3, "Caf\xC3\xA9").Note(0, 62, 4 * Q, 1)}),
         "",
         [](TImported& s) {
             // A lone E9 byte is not valid UTF-8 and is converted to the two bytes C3 A9. The
             // second name already has those bytes and must pass through unchanged instead of
             // being converted twice.
             EXPECT_EQ(s.Part(0)->Name(), "Caf\xC3\xA9");
             EXPECT_EQ(s.Part(1)->Name(), "Caf\xC3\xA9");
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TImported s(c.File);
        // What the reader says: the error that refuses the file, or that the
        // file is longer than what is kept (the rest is shown).
        const auto& problems = s.Score->ReadProblems;
        // An overlong file is not an error that stops the load. It is noted among the score's read
        // problems and the shortened music stays, so this is looked up apart from the exception
        // text.
        const bool tooLong =
            std::find(problems.begin(), problems.end(), qv::TQVMidiReader::TooLong) != problems.end();
        // Folds both kinds of message into one string for the table. A thrown error takes
        // precedence, and the note about the length counts only when the load went through.
        EXPECT_EQ(s.Error.empty() && tooLong ? std::string(qv::TQVMidiReader::TooLong) : s.Error, c.Error);
        // A file that does not start as a MIDI file is refused before it is
        // read: the score stays as it was (a new one: no piece).
        const bool notMidi = c.File.size() < 4 || std::memcmp(c.File.data(), "MThd", 4) != 0;
        // A file that starts with MThd but is damaged further on, such as one with division 0,
        // still leaves one piece in the score. Files refused by their first bytes leave none, and
        // the remaining checks are skipped for them.
        ASSERT_EQ(s.Score->GetPieceCount(), !c.Error.empty() && notMidi ? 0 : 1);
        if (!c.Error.empty() && notMidi) continue;
        // Even a damaged file has to leave a score with a part in it, so that there is something
        // to show beside the message.
        ASSERT_GE(s.P()->GetPartCount(), 1);
        if (c.Check) c.Check(s);
    }
}

TEST(MidiImport, OptionsOutsideTheirRangeAreClamped) {
    const TBytes file = Smf({TTrack().Note(0, 60, Q).Note(0, 62, 3 * Q)});
    // None of the three numbers is a usable setting: the grid 7 is no note value, and the voice
    // count and split key lie beyond their ranges. The load must bring them into range without an
    // error and still write plain quarters.
    TImported s(file, [](qv::TQVMidiImportOptions& o) {
        o.MIDIQuantize = 7;
        o.MIDIVoiceCount = 99;
        o.MIDISplitKey = 300;
        o.MIDISmoothing = false;
    });
    EXPECT_EQ(s.Error, "");
    const auto notes = s.Notes(0);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].Value, 128);
}

TEST(MidiImport, ImportSetsTheLayoutRequestsAndRestoresRestMarking) {
    TImported s(Smf({TTrack().Note(0, 60, 4 * Q)}), [](qv::TQVMidiImportOptions& o) { o.MIDIHideEmpty = true; });
    // The import changes these two states while it builds the score. Undo left suspended would
    // make later edits impossible to take back, so the test looks at them once the load has
    // returned.
    EXPECT_TRUE(s.Score->RestMarking);
    EXPECT_FALSE(s.Score->IsUndoSuspended());
}

// --- the public MIDI test files ------------------------------------------------------

namespace {

// The folder comes from the build as a macro. The tests that need it check that it exists and are
// skipped otherwise.
std::filesystem::path MidiSuite() { return std::filesystem::path(QV_MIDI_SUITE_DIR) / "midi"; }

std::vector<std::filesystem::path> SuiteMidiFiles() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(MidiSuite()))
        if (entry.path().extension() == ".mid") files.push_back(entry.path());
    // The order in which a directory is listed is unspecified. Sorting gives the same sequence of
    // cases on each run and machine.
    std::sort(files.begin(), files.end());
    return files;
}

// The notes of a score that stand more than four ledger lines off their
// staff, of all its notes (percussion staves left out), by the clefs in
// force where they stand.
std::pair<int, int> FarNotes(qv::TQVScore& score) {
    int notes = 0, far = 0;
    const qv::TQVPiece* piece = score.GetPiece(0);
    for (int p = 0; p < piece->GetPartCount(); ++p) {
        const qv::TQVPart* part = piece->GetPart(p);
        // One clef for each staff, treble until a clef item says otherwise. The list lives outside
        // the measure loop, because a clef holds until the next one, over bar lines too.
        std::vector<int> clefs(static_cast<size_t>(part->GetStaffCount()), 1);
        for (int m = 0; m < part->GetMeasureCount(); ++m)
            for (const qv::TQVItem* item : part->GetMeasure(m)->Items()) {
                // The staff is in the high four bits of the voice code. It is held to the last
                // staff of the part so that an unexpected code cannot index past the list.
                const size_t staff = std::min<size_t>(qv::MeasureItem::VoiceCodeOf(item) >> 4, clefs.size() - 1);
                // Clefs are applied in the order in which the measure keeps its items, so a note
                // is judged by the last clef met before it on its staff.
                if (item->ItemType() == qv::itClef) clefs[staff] = static_cast<const qv::TQVMark*>(item)->Value();
                if (item->ItemType() != qv::itNote || clefs[staff] == 15) continue;
                // The bottom line: E4 in the treble clef, G2 in the bass clef.
                const int bottom = clefs[staff] == 2 ? 3 * 7 + 4 : 5 * 7 + 2;
                const uint8_t pitch = static_cast<const qv::TQVNote*>(item)->GetPitchByte(false);
                // Counts diatonic steps, seven to the octave, so that neighbouring lines and
                // spaces differ by 1 whatever the accidental. Middle C in octave 5 is 35, and the
                // bottom line of the treble staff, the E above it, is 37.
                const int position = (pitch & 15) + 7 * (pitch >> 4);
                // The top line is 8 steps above the bottom one, and a ledger line comes with every
                // second step outside. Middle C in the treble clef gives (37 - 35) / 2 = 1. Notes
                // on the staff give 0 through the lower bound.
                const int ledgers = position < bottom ? (bottom - position) / 2 : std::max(position - bottom - 8, 0) / 2;
                ++notes;
                far += ledgers > 4;
            }
    }
    return {notes, far};
}

} // namespace

// Every file loads, or is refused as no MIDI file, with a measure column for
// every measure, and under 2 % of the notes of any file (of the shared ones
// and of songs as musicians write them) stand more than four ledger lines
// off their staff.
TEST(MidiSuite, EveryFileLoadsOrGivesAClearError) {
    if (!std::filesystem::is_directory(MidiSuite()))
        GTEST_SKIP() << "the MIDI test files are not at " << MidiSuite().string()
                     << " (they belong beside the source tree as ../shared/midi-testfiles)";
    const std::vector<std::filesystem::path> files = SuiteMidiFiles();
    // A lower bound on the number of files guards against passing on an empty or half-copied
    // folder, where the loop would have nothing to test.
    EXPECT_GE(files.size(), 70u);
    std::vector<std::pair<std::string, TBytes>> inputs;
    for (const auto& path : files) {
        qv::TQVMemoryStream stream;
        stream.LoadFromFile(path.string());
        // Files and songs are reduced to a name and bytes, so both run through the same loop and
        // the same temporary-file load.
        inputs.emplace_back(path.stem().string(), stream.Data());
    }
    for (const TSong& song : Songs()) inputs.emplace_back(song.Name, song.File);
    int allNotes = 0, allFar = 0;
    for (const auto& [name, bytes] : inputs) {
        SCOPED_TRACE(name);
        TImported s(bytes);
        if (!s.Error.empty()) {
            // Just these two names may be refused. For any other file an error is a failure, even
            // if its message is clear.
            EXPECT_TRUE(name == "test-not-a-midi-file" || name == "test-empty-file") << s.Error;
            EXPECT_EQ(s.Error, "This is not a MIDI file");
            // Refused by its first bytes, before anything was read.
            EXPECT_EQ(s.Score->GetPieceCount(), 0);
            // A refused file has no piece, so the checks below would have nothing to stand on.
            continue;
        }
        ASSERT_EQ(s.Score->GetPieceCount(), 1);
        EXPECT_GE(s.P()->GetPartCount(), 1);
        // A column for every measure of every part: what is saved in other
        // formats and laid out goes by the columns.
        for (int p = 0; p < s.P()->GetPartCount(); ++p)
            EXPECT_EQ(s.Part(p)->GetMeasureCount(), s.P()->GetColumnCount());
        const auto [notes, far] = FarNotes(*s.Score);
        // far * 50 < notes is the 2 percent limit in whole numbers: of 100 notes one may be far
        // off, but two give 100 < 100 and fail. The lower bound of 1 lets a file without notes
        // pass, since 0 < 1.
        EXPECT_LT(far * 50, std::max(notes, 1)) << far << " of " << notes << " notes far off their staff";
        allNotes += notes;
        allFar += far;
    }
    // The totals are printed and not tested. They show whether a change of the clef rules moves
    // the overall result while each file stays within its limit.
    std::printf("%d of %d notes stand more than four ledger lines off their staff\n", allFar, allNotes);
}

// With QV_MIDI_RESAVE_DIR set, every shared file is opened and saved again
// as a MIDI file there (NAME.saved.mid), and the songs are written there
// too, with theirs, for another reader (tests/interchange/midi_length_check.py)
// to compare the lengths.
TEST(MidiSuite, SavesTheFilesAgainForAnotherReader) {
    const char* folder = std::getenv("QV_MIDI_RESAVE_DIR");
    // The test writes files for use outside the test run, so it does nothing unless a folder is
    // named. An unset and an empty variable count the same.
    if (!folder || !*folder) GTEST_SKIP() << "QV_MIDI_RESAVE_DIR is not set";
    std::vector<std::pair<std::string, TBytes>> inputs;
    // The shared files are optional here: without them the test still writes the songs, unlike the
    // other suite tests, which are skipped as a whole.
    if (std::filesystem::is_directory(MidiSuite()))
        for (const auto& path : SuiteMidiFiles()) {
            qv::TQVMemoryStream stream;
            stream.LoadFromFile(path.string());
            inputs.emplace_back(path.stem().string(), stream.Data());
        }
    for (const TSong& song : Songs()) {
        inputs.emplace_back(song.Name, song.File);
        qv::TQVMemoryStream(song.File).SaveToFile((std::filesystem::path(folder) / song.Name).string() + ".mid");
    }
    for (const auto& [name, bytes] : inputs) {
        SCOPED_TRACE(name);
        TImported s(bytes);
        // Refused files have nothing to save. Whether they may be refused is the matter of the
        // test that loads every file.
        if (!s.Error.empty()) continue;
        qv::TQVMemoryStream saved;
        s.Score->ExportMIDI(saved);
        // The suffix keeps the result apart from the song written under its plain name in the same
        // folder, so the other reader can pair the two.
        saved.SaveToFile((std::filesystem::path(folder) / name).string() + ".saved.mid");
    }
}

TEST(MidiSuite, NamedFilesReadAsAMusicianExpects) {
    if (!std::filesystem::is_directory(MidiSuite()))
        GTEST_SKIP() << "the MIDI test files are not at " << MidiSuite().string();
    // Assigning the new score destroys the one from the block before. The view must be detached by
    // then, which is why each block that opens a file ends with SetScore(nullptr). An error from
    // the load is not caught here and fails the test.
    auto open = [](const char* name, std::unique_ptr<qv::TQVScore>& score, qv::TQVScoreView& view) {
        score = NewScore();
        view.SetScore(score.get());
        score->LoadFromFile((MidiSuite() / name).string());
    };
    // Takes the keys in the order the measures keep them, without sorting. That is enough for a
    // single melodic line and for asking whether a part has notes at all.
    auto keys = [](qv::TQVPart* part) {
        std::vector<int> keys;
        for (int m = 0; m < part->GetMeasureCount(); ++m)
            for (int i = 0; i < part->GetMeasure(m)->GetItemCount(); ++i)
                if (auto* note = dynamic_cast<qv::TQVNote*>(part->GetMeasure(m)->GetItem(i));
                    note && note->ItemType() == qv::itNote)
                    keys.push_back(note->GetPlayKey());
        return keys;
    };
    std::unique_ptr<qv::TQVScore> score;
    qv::TQVScoreView view;
    {
        // The C major scale: eight notes up from middle C.
        open("test-c-major-scale.mid", score, view);
        ASSERT_EQ(score->GetPiece(0)->GetPartCount(), 1);
        EXPECT_EQ(keys(score->GetPiece(0)->GetPart(0)), (std::vector<int>{60, 62, 64, 65, 67, 69, 71, 72}));
        // Detaches the view before the next call of open replaces the score it points to.
        view.SetScore(nullptr);
    }
    for (const char* name : {"test-multichannel-chords-0.mid", "test-multichannel-chords-1.mid"}) {
        SCOPED_TRACE(name);
        // Chords on several channels: a part per channel, each with notes.
        open(name, score, view);
        // Only a lower number of parts is fixed, but each part must have notes: a channel that
        // carries nothing but controller events must not leave an empty part behind.
        EXPECT_GE(score->GetPiece(0)->GetPartCount(), 2);
        for (int p = 0; p < score->GetPiece(0)->GetPartCount(); ++p)
            EXPECT_FALSE(keys(score->GetPiece(0)->GetPart(p)).empty());
        view.SetScore(nullptr);
    }
    {
        // The karaoke file: lyrics under the notes. Its words are in a
        // track of their own, without notes; they go to the part that sings.
        open("test-karaoke-kar.mid", score, view);
        // Words are counted only where the same part also has notes. If the lyric track became a
        // part of its own, its words would not add to the sum and the check would fail.
        int lyrics = 0;
        for (int p = 0; p < score->GetPiece(0)->GetPartCount(); ++p) {
            qv::TQVPart* part = score->GetPiece(0)->GetPart(p);
            int notes = 0;
            int words = 0;
            for (int m = 0; m < part->GetMeasureCount(); ++m)
                for (int i = 0; i < part->GetMeasure(m)->GetItemCount(); ++i) {
                    const uint8_t type = part->GetMeasure(m)->GetItem(i)->ItemType();
                    notes += type == qv::itNote;
                    // Both lyrics and free texts count, since the question is which part the words
                    // went to and not how they are stored.
                    words += type == qv::itLyric || type == qv::itExpression;
                }
            if (notes > 0) lyrics += words;
        }
        EXPECT_GT(lyrics, 5);
        view.SetScore(nullptr);
    }
    for (const char* name : {"test-running-status-metaevent.mid", "test-illegal-message-f2-xx-xx.mid",
                             "test-corrupt-file-missing-byte.mid"}) {
        SCOPED_TRACE(name);
        // Notes on both sides of the odd bytes are read.
        open(name, score, view);
        EXPECT_FALSE(keys(score->GetPiece(0)->GetPart(0)).empty());
        view.SetScore(nullptr);
    }
    for (const char* name : {"test-not-a-midi-file.mid", "test-empty-file.mid"}) {
        SCOPED_TRACE(name);
        score = NewScore();
        // The score is loaded without a view here, since nothing is laid out. The exact message
        // for these files is checked in the test over the whole folder.
        EXPECT_THROW(score->LoadFromFile((MidiSuite() / name).string()), qv::EQVError);
    }
}

namespace {

// Files of 2 GiB (sparse: no disk space taken) and one byte past each
// kind's limit: zeros are refused by their first bytes, a file that starts
// as its kind does by its size, each before it is read and with the score
// left as it was.
TEST(ScoreFileLimits, LargeAndForeignFilesAreRefusedBeforeTheyAreRead) {
    // For each kind of file: a beginning that passes the first check, the message for a foreign
    // file, the name used in the message about the size, and the limit. Heads with zero bytes need
    // an explicit length, because a plain literal would end at the first zero.
    const struct {
        const char* Extension;
        std::string Head;
        const char* NotOfKind;
        const char* Kind;
        int64_t Limit;
    } kinds[] = {
        {".mid", std::string("MThd\0\0\0\6\0\0\0\1\0\x60", 14), "This is not a MIDI file", "MIDI file",
         qv::TQVScore::MaxMidiFileBytes},
        {".sfd", std::string("\xfb\x11\0Brasvel data file", 20), "This is not Brasvel file", "score file",
         qv::TQVScore::MaxNativeFileBytes},
        {".xml", "\xEF\xBB\xBF <?xml version=\"1.0\"?>", "This is not MusicXML file!", "MusicXML file",
         qv::TQVScore::MaxMusicXMLFileBytes},
        {".gp4", "\x18" "FICHIER GUITAR PRO v4.06", "Unsupported Version: not a Guitar Pro file", "Guitar Pro file",
         qv::TQVScore::MaxGuitarProFileBytes},
    };
    const std::filesystem::path folder = TestTempPath("score-file-limits");
    std::filesystem::create_directories(folder);
    // 2 GiB is 2,147,483,648, one more than a signed 32-bit number can hold, so a size kept in
    // such a number along the way would turn negative and slip under the limit.
    constexpr int64_t TwoGiB = int64_t(2) << 30;
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.Extension);
        auto score = NewScore();
        // A new score has no piece, so two are added to make a lost or replaced score visible. The
        // count is checked again after each refused load.
        score->AddPiece();
        score->AddPiece();
        // Makes a file of the given beginning and size, tries to load it, and returns its path
        // with the message. An empty message means that the load was not refused.
        auto load = [&](const std::string& head, int64_t size) {
            const std::filesystem::path path = folder / (std::to_string(size) + kind.Extension);
            // The stream is a temporary and closes at the end of the statement, so the bytes are
            // on file before the next line changes the size.
            std::ofstream(path, std::ios::binary) << head;
            // Growing a file this way fills it with zeros without writing them, which keeps the
            // test quick. With an empty head the whole file reads as zeros.
            std::filesystem::resize_file(path, static_cast<uintmax_t>(size));
            std::string error;
            try {
                score->LoadFromFile(path.string());
            } catch (const qv::EQVError& e) {
                error = e.Message();
            }
            std::filesystem::remove(path);
            EXPECT_EQ(score->GetPieceCount(), 2);
            return std::make_pair(path.string(), error);
        };
        // The zeros match no kind, and although the size is over the limit as well, the message
        // must be the one about the kind. The first bytes are therefore looked at before the size.
        EXPECT_EQ(load("", TwoGiB).second, kind.NotOfKind);
        // Limit + 1 is the smallest size to be refused and 2 GiB the one that troubles 32-bit
        // numbers, so the limit is tested at its edge and far beyond it.
        for (const int64_t size : {TwoGiB, kind.Limit + 1}) {
            const auto [path, error] = load(kind.Head, size);
            // The message has to name the file and its exact size, so that the reader can tell
            // which file is meant and how far it is over. Only these parts are fixed, and the
            // words around them may change.
            EXPECT_NE(error.find("\"" + path + "\" is too large for a " + kind.Kind), std::string::npos) << error;
            EXPECT_NE(error.find("(" + std::to_string(size) + " bytes)"), std::string::npos) << error;
        }
    }
    std::filesystem::remove_all(folder);
}

} // namespace

// A note struck again while it sounds, or at the tick where it ends, is a
// note of its own: the held note ends at the new note-on, whatever overlaps
// it and in whichever order the note-off and the note-on stand at that tick.
TEST(MidiImport, ANoteStruckAgainIsANoteOfItsOwn) {
    // A finer division than in the other tests, because the overlaps here are 8 and 52 ticks. One
    // file tick is 128 / 480 of a score tick.
    constexpr int D = 480; // file ticks per quarter note
    auto on = [](int key) { return TBytes{0x90, static_cast<uint8_t>(key), 90}; };
    auto off = [](int key) { return TBytes{0x80, static_cast<uint8_t>(key), 0}; };
    struct TCase {
        const char* Name;
        bool OffFirst;
        int Grid;
    };
    // In score ticks a grid of 32 is a sixteenth, 64 an eighth and 128 a quarter. The coarser
    // grids move the close note-ons onto common positions, which is where a repeated note is most
    // easily lost.
    for (const TCase& c : {TCase{"note-off before the note-on", true, 32}, TCase{"note-on before the note-off", false, 32},
                           TCase{"on a grid of eighths", true, 64}, TCase{"on a grid of quarters", false, 128}}) {
        SCOPED_TRACE(c.Name);
        // 3/4: an A4 held from beat 1; a G4 legato over it on beat 2.75 for
        // 52 ticks; the A4 ends on beat 2.875 and is struck again there for
        // 52 ticks; a G4 on the next bar.
        TTrack t;
        t.Meta(0, 0x58, std::string("\x03\x02\x18\x08", 4));
        // The deltas add up to 1320 for the first G4, 1372 for its end and 1380 for the second A4.
        // Divided by 480 these are 2.75, 2.86 and 2.875 beats.
        t.Event(0, on(69)).Event(1320, on(67)).Event(52, off(67));
        // Both orders write the same two events on tick 1380. With the note-on first, the key is
        // struck while still held, and the note-off behind it must end the old note and not the
        // new one.
        if (c.OffFirst) t.Event(8, off(69)).Event(0, on(69));
        else t.Event(8, on(69)).Event(0, off(69));
        // 1380 + 52 + 8 = 1440, three quarters and so exactly the second measure of 3/4, where the
        // last G4 is struck.
        t.Event(52, off(69)).Event(8, on(67)).Event(D, off(67));
        const TBytes file = Smf({t}, D);
        TImported s(file, [&](qv::TQVMidiImportOptions& o) { o.MIDIQuantize = c.Grid; });
        ASSERT_EQ(s.Error, "");
        const TFile saved = s.Exported();
        // Times are brought to score ticks of 128 per quarter, so the bar line of the 3/4 measure
        // is at 384 whatever division the export chose.
        std::vector<std::pair<uint64_t, int>> ons;
        for (const auto& track : saved.Tracks)
            for (const TEvent& e : track)
                if (e.NoteOn()) ons.emplace_back(e.Time * 128 / static_cast<uint64_t>(saved.Division), e.Bytes[1]);
        std::sort(ons.begin(), ons.end());
        // Each note-on plays again, the A4's second one after the first G4
        // and at the latest on the bar line (where the grid may put it).
        ASSERT_EQ(ons.size(), 4u) << ::testing::PrintToString(s.Notes(0));
        EXPECT_EQ(ons[0], (std::pair<uint64_t, int>{0, 69}));
        std::vector<std::pair<uint64_t, int>> g4, a4;
        // The first entry is the A4 at time 0, tested already. The others are split by key,
        // because on a coarse grid the G4 and the A4 may share a time and their order in the list
        // then says nothing.
        for (size_t i = 1; i < ons.size(); ++i) (ons[i].second == 67 ? g4 : a4).push_back(ons[i]);
        ASSERT_EQ(g4.size(), 2u);
        ASSERT_EQ(a4.size(), 1u);
        // By the file the G4 stands at 352 and the A4 at 368 score ticks. The grid may move both,
        // but it must neither swap them nor push the A4 over the bar line.
        EXPECT_GE(a4[0].first, g4[0].first);
        EXPECT_LE(a4[0].first, 384u);
        EXPECT_EQ(g4[1], (std::pair<uint64_t, int>{384, 67}));
    }
}

// The grid chosen in the Import MIDI dialog is the finest a note starts or
// ends on: a chord strummed over a few ticks is one chord of the values the
// grid gives, never a cluster of short notes tied to each other.
TEST(MidiImport, StrummedChordsStandOnTheChosenGrid) {
    TTrack guitar = TTrack().Program(0, 25);
    for (int strum = 0; strum < 4; ++strum) {
        // Every second strum runs from the highest string down, so the chord has to be recognised
        // whichever note comes first.
        const std::vector<int> keys = strum % 2 == 0 ? std::vector<int>{52, 57, 64, 69, 73, 76}
                                                     : std::vector<int>{76, 73, 69, 64, 57, 52};
        // A file tick between the strings, each string let go in the same
        // order just before the next strum.
        for (size_t i = 0; i < keys.size(); ++i)
            guitar.Event(i == 0 ? 0 : 1, {0x90, static_cast<uint8_t>(keys[i]), 80});
        // The last string is struck at tick 5 and the first let go at 5 + 85 = 90, the last at 95.
        // The next strum starts right there, so the strums begin at 0, 95, 190 and 285, and the
        // last is 380 score ticks, slightly before 384.
        for (size_t i = 0; i < keys.size(); ++i)
            guitar.Event(i == 0 ? Q - 11 : 1, {0x80, static_cast<uint8_t>(keys[i]), 0});
    }
    const TBytes file = Smf({guitar});
    // Sixteenths and 32nds in score ticks. A file tick is about 1.3 score ticks, so the six
    // strings spread over less than 7 and must fall on one point of either grid.
    for (const int grid : {32, 16}) {
        SCOPED_TRACE("grid " + std::to_string(grid));
        TImported s(file, [&](qv::TQVMidiImportOptions& o) { o.MIDIQuantize = grid; });
        ASSERT_EQ(s.Error, "");
        const auto notes = s.Notes(0);
        // Four strums of six strings give 24 rows. A larger number would mean that notes were cut
        // and tied, a smaller one that strings were lost.
        ASSERT_EQ(notes.size(), 24u) << ::testing::PrintToString(notes);
        for (size_t i = 0; i < notes.size(); ++i) {
            // Six rows belong to one strum, so i / 6 is the beat: rows 0 to 5 stand at 0, rows 6
            // to 11 at 128.
            EXPECT_EQ(notes[i].Tick, 128 * static_cast<int>(i / 6)) << notes[i];
            EXPECT_EQ(notes[i].Value, 128) << notes[i];
            EXPECT_FALSE(notes[i].Tied) << notes[i];
            EXPECT_TRUE(notes[i].Chord) << notes[i];
        }
    }
}

// The words of a karaoke file stand under the melody they are sung to, not
// under a drum track that comes first in the file, nor under the chords of
// the accompaniment.
TEST(MidiImport, KaraokeWordsStandUnderTheMelody) {
    // Eight beats of kick or snare with a hi-hat on channel 9, which is channel 10 as musicians
    // count. The track comes first in the files and would get the words if the first part were
    // simply taken.
    auto drums = [] {
        TTrack t = TTrack().Meta(0, 3, "Drums");
        for (int beat = 0; beat < 8; ++beat) t.Chord(0, {beat % 2 == 0 ? 36 : 38, 42}, Q, 9);
        return t;
    };
    // Each text with the key it is sung on. The key -1 marks the header line, which is written to
    // the words track but has no note.
    const std::vector<std::pair<std::string, int>> song = {{"@KMIDI KARAOKE FILE", -1}, {"/Twin", 60}, {"kle ", 60},
                                                           {"twin", 67}, {"kle ", 67}, {"lit", 69}, {"tle ", 69},
                                                           {"star ", 67}};
    // The melody on channel 2 with its words in a track of their own.
    TTrack words = TTrack().Meta(0, 3, "Words");
    TTrack melody = TTrack().Meta(0, 3, "Melody").Program(0, 73, 1);
    // A text event takes up no time, so the words track has to wait a quarter before each syllable
    // after the first to stay level with the melody. The header and the first syllable both stand
    // at 0.
    uint64_t gap = 0;
    for (const auto& [text, key] : song) {
        words.Meta(key < 0 ? 0 : gap, 1, text);
        if (key >= 0) {
            // The last syllable is held for two beats. Its key 67 also occurs under twin, so the
            // text is compared as well.
            melody.Note(0, key, key == 67 && text == "star " ? 2 * Q : Q, 1);
            gap = Q;
        }
    }
    // Chords of the accompaniment on channel 3: a half note on each
    // measure's first and third beats.
    TTrack chords = TTrack().Meta(0, 3, "Piano").Program(0, 0, 2);
    for (int half = 0; half < 4; ++half) chords.Chord(0, {48, 52, 55}, 2 * Q, 2);
    // The words in the drum track itself, after its notes.
    TTrack drumsWithWords = TTrack().Meta(0, 3, "Drums").Meta(0, 1, "@KMIDI KARAOKE FILE");
    for (int beat = 0; beat < 8; ++beat) {
        // Index 0 of the song is the header line, already written above, so beat 0 takes entry 1.
        // There are seven syllables for eight beats, and the condition keeps the last beat from
        // reading past the list.
        if (beat + 1 < static_cast<int>(song.size())) drumsWithWords.Meta(0, 1, song[static_cast<size_t>(beat) + 1].first);
        drumsWithWords.Chord(0, {beat % 2 == 0 ? 36 : 38, 42}, Q, 9);
    }
    // Only the places of the syllables are collected. Their text and join flags are tested with
    // the other karaoke cases.
    auto wordsOf = [](TImported& s, int part) {
        std::vector<std::pair<int, int>> at; // measure, tick
        for (int m = 0; m < s.Part(part)->GetMeasureCount(); ++m)
            for (auto* lyric : s.Items<qv::TQVLyric>(part, m, qv::itLyric))
                at.emplace_back(m, lyric->Data().U16(qv::LyricRec::Position));
        std::sort(at.begin(), at.end());
        return at;
    };
    // One syllable on each beat: four in the first measure and three in the second, the last on
    // tick 256 and held to the end.
    const std::vector<std::pair<int, int>> sung = {{0, 0}, {0, 128}, {0, 256}, {0, 384}, {1, 0}, {1, 128}, {1, 256}};
    struct TCase {
        const char* Name;
        TBytes File;
        // The channel is tested and not the part's index, since the place of the melody among the
        // parts depends on the tracks of the file.
        int Melody; // channel of the part that gets the words, -1: the drums keep them
    };
    // The drums first, as many files have them; the words in a track after
    // them, in the drum track itself, or in a file without a pitched part.
    const std::vector<TCase> cases = {
        {"a words track after the drums", Smf({drums(), words, chords, melody}), 1},
        {"the words in the drum track", Smf({drumsWithWords, chords, melody}), 1},
        {"drums alone keep their words", Smf({drumsWithWords}), -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TImported s(c.File);
        ASSERT_EQ(s.Error, "");
        for (int p = 0; p < s.P()->GetPartCount(); ++p) {
            const int channel = s.Part(p)->Channel();
            // Where a pitched melody exists its channel must have the words. With drums alone
            // there is no better place, and the words stay on channel 9 instead of being dropped.
            const bool singer = c.Melody < 0 ? channel == 9 : channel == c.Melody;
            const std::vector<std::pair<int, int>> none;
            // All parts are checked, so the words must be complete under the singer and absent
            // elsewhere. A copy left with the drums or the chords fails as well.
            EXPECT_EQ(wordsOf(s, p), singer ? sung : none) << "channel " << channel;
        }
    }
}
