// The MIDI file writer, read back byte by byte by a strict reader (miditest.h):
// the tracks by channel, times, ties, repeats, lyrics, tempo, time and key
// signatures, texts, muting and velocities; what it refuses; and files that
// another reader (python3-mido, tests/interchange/midi_mido_check.py) reads.
#include "miditest.h"
#include "musicxmltest.h"

#include "model/midievent.h"
#include "model/scoreview.h"
#include "model/voice.h"

#include <cstdlib>
#include <iterator>
#include <unistd.h>
#include <fstream>
#include <functional>

using namespace qv;
using namespace qvtest;

namespace {

// --- scores -------------------------------------------------------------------------

struct TScore {
    // Declared before View, so it is destroyed after it: members go in reverse order, and the view
    // never outlives the score it was given.
    std::unique_ptr<TQVScore> Score = NewScore();
    TQVScoreView View;
    explicit TScore(const std::string& xml) {
        // The view is attached before the XML is read and detached in the destructor, while both
        // objects still exist.
        View.SetScore(Score.get());
        ReadInto(*Score, xml);
    }
    ~TScore() { View.SetScore(nullptr); }
    TQVPart* Part(int index = 0) { return Score->GetPiece(0)->GetPart(index); }
    // Writes the score as it stands, with no layout step here. A case that edits items or the
    // tempo therefore ends its Prepare with a Relayout.
    std::vector<uint8_t> Export() {
        TQVMemoryStream stream;
        Score->ExportMIDI(stream);
        return stream.Data();
    }
};

// With divisions at 1 a duration counts quarters, so NoteXml(pitch, 2, "half") lasts two beats.
// Attributes belong in the first measure; later measures in these scores leave them out and carry
// on with the same ones.
std::string Attributes(const std::string& time = "<time><beats>4</beats><beat-type>4</beat-type></time>",
                       const std::string& key = "<key><fifths>0</fifths></key>") {
    return "<attributes><divisions>1</divisions>" + key + time + "<clef><sign>G</sign><line>2</line></clef></attributes>";
}

std::string Quarter(const std::string& pitch, const std::string& more = "") { return NoteXml(pitch, 1, "quarter", more); }
// Length comes from the duration alone, in quarters, and no note type is given; Rest(3) fills up a
// 4/4 measure after one quarter.
std::string Rest(int beats) {
    return "<note><rest/><duration>" + std::to_string(beats) + "</duration></note>";
}

std::string PartXml(const std::string& id, const std::string& measures) {
    return "<part id=\"" + id + "\">" + measures + "</part>";
}

// The XML counts channels from 1, the low four bits of a MIDI status byte from 0: channel 10 here
// is read back as 9.
std::string ScorePart(const std::string& id, const std::string& name, int channel) {
    return "<score-part id=\"" + id + "\"><part-name>" + name + "</part-name><midi-instrument id=\"" + id +
           "-I\"><midi-channel>" + std::to_string(channel) + "</midi-channel></midi-instrument></score-part>";
}

std::string TwoParts(int channel1, int channel2, const std::string& m1, const std::string& m2) {
    return R"(<?xml version="1.0" encoding="UTF-8"?><score-partwise version="3.1"><part-list>)" +
           ScorePart("P1", "Flute", channel1) + ScorePart("P2", "Drums", channel2) + "</part-list>" +
           PartXml("P1", m1) + PartXml("P2", m2) + "</score-partwise>";
}

std::string MidiMeasureXml(int number, const std::string& content) {
    return "<measure number=\"" + std::to_string(number) + "\">" + content + "</measure>";
}

// The events of one kind in the first channel track (track 1).
std::vector<uint64_t> Times(const TFile& f, size_t track, bool (TEvent::*kind)() const) {
    // The kind is a pointer to a predicate of TEvent, such as &TEvent::NoteOn, called on each
    // event in file order. The times are counted from the start of the track, not from the event
    // before, and at() throws if the track is missing.
    std::vector<uint64_t> times;
    for (const TEvent& e : f.Tracks.at(track))
        if ((e.*kind)()) times.push_back(e.Time);
    return times;
}

std::vector<std::string> Metas(const TFile& f, size_t track, uint8_t type) {
    std::vector<std::string> texts;
    for (const TEvent& e : f.Tracks.at(track))
        if (e.IsMeta(type)) texts.push_back(e.Text());
    return texts;
}

std::vector<uint8_t> MetaData(const TFile& f, size_t track, uint8_t type, size_t nth = 0) {
    // The order of the two conditions matters: nth counts down only on events of the wanted type.
    // With nth = 1 the first match compares 1 with 0 and leaves 0, and the second match is
    // returned. Bytes holds 0xFF, the type and then the data, without the length, so the data
    // starts at index 2.
    for (const TEvent& e : f.Tracks.at(track))
        if (e.IsMeta(type) && nth-- == 0) return std::vector<uint8_t>(e.Bytes.begin() + 2, e.Bytes.end());
    // Empty stands for "no such event" as well as for an event without data;
    // CustomKeyWritesNoKeyEvent relies on the first meaning.
    return {};
}

uint32_t Microseconds(const std::vector<uint8_t>& d) {
    // A tempo is three bytes, high byte first: 07 A1 20 gives 0x07A120 = 500000. Any other size
    // gives 0, so a missing tempo event fails the comparison instead of reading past the data.
    return d.size() == 3 ? uint32_t{d[0]} << 16 | uint32_t{d[1]} << 8 | d[2] : 0;
}

std::string OneMeasure(const std::string& content, const std::string& attributes = Attributes()) {
    return OnePart(MidiMeasureXml(1, attributes + content));
}

// Fills one 4/4 measure: 4 x 384 = 1536 ticks. The expected times of later measures are multiples
// of that.
const std::string FourQuarters = Quarter("C4") + Quarter("D4") + Quarter("E4") + Quarter("F4");

struct TCase {
    // Also the file name, without its extension, in WritesFilesForAnotherReader, so it has to be
    // unique and valid as a file name.
    const char* Name;
    std::string Xml;
    // Runs after the XML is read and before the export, for states set on the score itself. It may
    // be null, so callers test it first.
    std::function<void(TScore&)> Prepare;
    // Gets the file as ParseSmf read it back. An ASSERT in it returns from this function only, and
    // the loop over the cases goes on.
    std::function<void(const TFile&)> Check;
};

// The table is built anew for each caller: EdgeCases checks the files, WritesFilesForAnotherReader
// saves them.
std::vector<TCase> MidiExportCases() {
    return {
        {"TracksOfChannels1And10", TwoParts(1, 10, MidiMeasureXml(1, Attributes() + FourQuarters), MidiMeasureXml(1, Attributes() + Quarter("C4") + Rest(3))),
         [](TScore& s) {
             // Voices that take their part's channel.
             for (int p = 0; p < 2; ++p)
                 for (int v = 0; v < s.Part(p)->GetVoiceCount(); ++v)
                     s.Part(p)->GetVoice(v)->Data().SetU8(VoiceRec::Channel, 0xFF);
             // The channels were written straight into the records, so the score is laid out again
             // before it is exported.
             s.Score->Relayout(0, -1, -1);
         },
         [](const TFile& f) {
             // Track 0 holds what belongs to the whole score, such as tempo, time signature and
             // texts; after it comes one track for each of the two channels.
             ASSERT_EQ(f.Tracks.size(), 3u);
             EXPECT_EQ(f.Format, 1);
             EXPECT_EQ(f.Division, 384);
             for (const TEvent& e : f.Tracks[1])
                 if (!e.IsMetaText()) EXPECT_EQ(e.Bytes[0] & 0x0F, 0);
             for (const TEvent& e : f.Tracks[2])
                 if (!e.IsMetaText()) EXPECT_EQ(e.Bytes[0] & 0x0F, 9);
             EXPECT_EQ(Times(f, 1, &TEvent::NoteOn).size(), 4u);
             // Meta event 0x04 is the instrument name; it shows that each part landed in the track
             // of its own channel.
             EXPECT_EQ(Metas(f, 1, 0x04), std::vector<std::string>{"Flute"});
             EXPECT_EQ(Metas(f, 2, 0x04), std::vector<std::string>{"Drums"});
         }},
        {"QuarterAtTickZeroLasts384", OneMeasure(Quarter("C4") + Rest(3)), nullptr,
         [](const TFile& f) {
             // The division is 384 ticks to the quarter, so C4 sounds from 0 to 384. Its key
             // number is 60.
             EXPECT_EQ(Times(f, 1, &TEvent::NoteOn), std::vector<uint64_t>{0});
             EXPECT_EQ(Times(f, 1, &TEvent::NoteOff), std::vector<uint64_t>{384});
             const auto on = f.Events(1, [](const TEvent& e) { return e.NoteOn(); });
             EXPECT_EQ(on[0].Bytes[1], 60);
             // The rests after it count: every track ends with the measure.
             EXPECT_EQ(f.TrackEnds, std::vector<uint64_t>(f.Tracks.size(), 1536u));
         }},
        {"TiedNotesSoundOnce",
         OnePart(MidiMeasureXml(1, Attributes() + Rest(2) + NoteXml("G4", 2, "half", "<tie type=\"start\"/>")) +
                 MidiMeasureXml(2, NoteXml("G4", 2, "half", "<tie type=\"stop\"/>") + Rest(2))),
         nullptr,
         [](const TFile& f) {
             // The half rest puts the note at 2 x 384 = 768, and the two tied halves last 4 x 384
             // = 1536. Written separately they would give a second note-on at 1536.
             EXPECT_EQ(Times(f, 1, &TEvent::NoteOn), std::vector<uint64_t>{768});
             EXPECT_EQ(Times(f, 1, &TEvent::NoteOff), std::vector<uint64_t>{768 + 1536});
         }},
        {"RepeatIsWrittenTwice",
         OnePart(MidiMeasureXml(1, Attributes() + FourQuarters +
                                "<barline location=\"right\"><bar-style>light-heavy</bar-style><repeat "
                                "direction=\"backward\"/></barline>") +
                 MidiMeasureXml(2, NoteXml("C5", 4, "whole"))),
         nullptr,
         [](const TFile& f) {
             const auto on = Times(f, 1, &TEvent::NoteOn);
             // Four quarters played twice and the whole note make 9. Index 4 opens the second pass
             // at 1536, and index 8 is the C5 after both passes, at 3072.
             ASSERT_EQ(on.size(), 9u);
             EXPECT_EQ(on[4], 1536u);
             EXPECT_EQ(on[8], 3072u);
         }},
        {"SyllablesOfAWord",
         OneMeasure(Quarter("C4", "<lyric number=\"1\"><syllabic>begin</syllabic><text>Hel</text></lyric>") +
                    Quarter("D4", "<lyric number=\"1\"><syllabic>end</syllabic><text>lo</text></lyric>") +
                    Quarter("E4", "<lyric number=\"1\"><syllabic>single</syllabic><text>you</text></lyric>") +
                    Rest(1)),
         nullptr,
         [](const TFile& f) {
             // Gathered from all tracks, so the check doesn't depend on which one carries the
             // lyrics.
             std::vector<std::string> lyrics;
             for (const auto& track : f.Tracks)
                 for (const TEvent& e : track)
                     if (e.IsMeta(0x05)) lyrics.push_back(e.Text());
             // A syllable that goes on ends in a hyphen, and the first of the lyrics has a slash
             // before it. The last syllable and the single word stand bare.
             EXPECT_EQ(lyrics, (std::vector<std::string>{"/Hel-", "lo", "you"}));
         }},
        {"Tempo120Is500000Microseconds", OneMeasure("<sound tempo=\"120\"/>" + FourQuarters), nullptr,
         [](const TFile& f) {
             const auto tempo = f.Events(0, [](const TEvent& e) { return e.IsMeta(0x51); });
             ASSERT_FALSE(tempo.empty());
             EXPECT_EQ(tempo[0].Time, 0u);
             // Microseconds per quarter: 60,000,000 / 120 = 500,000.
             EXPECT_EQ(Microseconds(MetaData(f, 0, 0x51)), 500000u);
         }},
        {"TempoMarkLaterAndTheSlowestTempoClamped",
         OnePart(MidiMeasureXml(1, Attributes() + "<sound tempo=\"90\"/>" + FourQuarters) +
                 MidiMeasureXml(2, "<sound tempo=\"60\"/>" + FourQuarters)),
         [](TScore& s) { s.Score->GetPiece(0)->SetTempo(1); s.Score->Relayout(0, -1, -1); },
         [](const TFile& f) {
             const auto tempo = f.Events(0, [](const TEvent& e) { return e.IsMeta(0x51); });
             ASSERT_EQ(tempo.size(), 2u);
             // At tempo 1 the value exceeds what three bytes hold, 16,777,215, so that maximum is
             // written. SetTempo replaced the 90 of the XML but not the mark in measure 2, which
             // still gives 1,000,000.
             EXPECT_EQ(Microseconds(MetaData(f, 0, 0x51, 0)), 0xFFFFFFu); // 60,000,000 does not fit
             EXPECT_EQ(tempo[1].Time, 1536u);
             EXPECT_EQ(Microseconds(MetaData(f, 0, 0x51, 1)), 1000000u);
         }},
        {"TempoWordsPlayTheirSoundsTempo",
         // A quartet's tempo words with the tempo they play, and a tempo the
         // file plays without printing it.
         OnePart(MidiMeasureXml(1, Attributes() +
                                "<direction><direction-type><words>Allegro</words></direction-type>"
                                "<sound tempo=\"216\"/></direction>" +
                                FourQuarters) +
                 MidiMeasureXml(2, "<direction><direction-type><words>Adagio</words></direction-type>"
                            "<sound tempo=\"108\"/></direction>" +
                                FourQuarters) +
                 MidiMeasureXml(3, "<direction><direction-type><metronome print-object=\"no\"><beat-unit>quarter"
                            "</beat-unit><per-minute>60</per-minute></metronome></direction-type>"
                            "<sound tempo=\"60\"/></direction>" +
                                FourQuarters) +
                 MidiMeasureXml(4, "<direction><direction-type><words/></direction-type><sound tempo=\"198\"/>"
                            "</direction>" +
                                FourQuarters)),
         nullptr,
         [](const TFile& f) {
             std::vector<std::pair<uint64_t, uint32_t>> tempos;
             for (const TEvent& e : f.Events(0, [](const TEvent& e) { return e.IsMeta(0x51); }))
                 tempos.push_back({e.Time, Microseconds(std::vector<uint8_t>(e.Bytes.begin() + 2, e.Bytes.end()))});
             // The piece's tempo and the words at its start give it twice.
             tempos.erase(std::unique(tempos.begin(), tempos.end()), tempos.end());
             // Values are rounded to the nearest: 60,000,000 / 216 = 277,777.8 becomes 277778, and
             // 60,000,000 / 198 = 303,030.3 becomes 303030. The hidden metronome mark and the
             // empty words count as well, each at the start of its measure.
             EXPECT_EQ(tempos, (std::vector<std::pair<uint64_t, uint32_t>>{
                                   {0, 277778}, {1536, 555556}, {3072, 1000000}, {4608, 303030}}));
         }},
        {"TimeSignatureAndKey",
         OneMeasure(Quarter("C4") + Quarter("D4") + Quarter("E4"),
                    Attributes("<time><beats>3</beats><beat-type>4</beat-type></time>",
                               "<key><fifths>-3</fifths><mode>minor</mode></key>")),
         nullptr,
         [](const TFile& f) {
             // The denominator is stored as a power of two: 3/4 gives 3 and then 2, since 2 to the
             // power 2 is 4. The last byte is the number of thirty-seconds in a quarter.
             EXPECT_EQ(MetaData(f, 0, 0x58), (std::vector<uint8_t>{3, 2, 96, 8}));
             const auto key = MetaData(f, 1, 0x59);
             ASSERT_EQ(key.size(), 2u);
             // The sharps or flats are a signed byte. Without the cast, three flats would read as
             // 253.
             EXPECT_EQ(static_cast<int8_t>(key[0]), -3);
         }},
        {"CustomKeyWritesNoKeyEvent", OneMeasure(FourQuarters, Attributes("<time><beats>4</beats><beat-type>4</beat-type></time>", "<key><fifths>2</fifths></key>")),
         [](TScore& s) {
             // The XML gives an ordinary key, which would be written; the value is replaced on the
             // item afterwards. A key signature event can only count from seven flats to seven
             // sharps.
             for (TQVItem* item : s.Part()->GetMeasure(0)->Items())
                 if (item->ItemType() == itKeySignature) static_cast<TQVMark*>(item)->SetValue(20);
             s.Score->Relayout(0, -1, -1);
         },
         [](const TFile& f) {
             // Every track is searched, since key events belong to the channel tracks and not only
             // to track 0.
             for (size_t t = 0; t < f.Tracks.size(); ++t) EXPECT_TRUE(MetaData(f, t, 0x59).empty());
         }},
        {"TextOf200CharactersHasATwoByteLength", OneMeasure(FourQuarters),
         [](TScore& s) {
             s.Score->Composer = std::string(200, 'c');
             s.Score->Rights = "(c) Ünïcode ♪";
         },
         [](const TFile& f) {
             const auto texts = Metas(f, 0, 0x01);
             ASSERT_FALSE(texts.empty());
             EXPECT_EQ(texts[0], std::string(200, 'c'));
             // Lengths hold seven bits to a byte, so one byte reaches 127. 200 = 1 x 128 + 72 is
             // stored as 0x81 0x48.
             EXPECT_EQ(f.MetaLengthBytes[0][0], 2u);
             // A character the code page lacks: the text stays UTF-8.
             EXPECT_EQ(Metas(f, 0, 0x02), std::vector<std::string>{"(c) Ünïcode ♪"});
         }},
        {"LatinTextIsWrittenInTheCodePage", OneMeasure(FourQuarters),
         [](TScore& s) { s.Score->Composer = "Dvořák"; s.Score->Rights = "Müller"; },
         [](const TFile& f) {
             // One byte for the ü, where UTF-8 would take two. The escape ends at the l, which is
             // no hex digit; a letter from a to f there would be taken into it.
             EXPECT_EQ(Metas(f, 0, 0x02), std::vector<std::string>{"M\xFCller"});
         }},
        {"RawMessagesAsAFileHoldsThem", OneMeasure(FourQuarters),
         [](TScore& s) {
             // A program change in force on the notes' channel holds back
             // theirs; messages a file has no place for are left out.
             auto add = [&](std::vector<uint8_t> bytes) {
                 auto* event = static_cast<TQVMIDIEvent*>(CreateItem(itMidiEvent, s.Score->GetPiece(0)->GetColumn(0)));
                 event->SetData(bytes.data(), bytes.size());
             };
             // Program 5 on the first channel, the one the notes use.
             add({0xC0, 0x05});
             // A complete system exclusive message, from F0 to F7. It has no channel, so it is
             // expected in track 0.
             add({0xF0, 0x7E, 0x7F, 0xF7});
             // Left out: 0x80 has its top bit set and cannot be a data byte. Were it written, the
             // count of four note-ons below would not hold.
             add({0x90, 0x80, 0x40});
             // A controller message without its value byte, left out rather than completed.
             add({0xB0, 0x07});
             // A timing clock is a real-time message, which means something on a wire but not in a
             // file.
             add({0xF8});
             s.Score->Relayout(0, -1, -1);
         },
         [](const TFile& f) {
             const auto programs = f.Events(1, [](const TEvent& e) { return (e.Bytes[0] & 0xF0) == 0xC0; });
             // Exactly one: the notes' own program change must not follow and undo the raw one.
             ASSERT_EQ(programs.size(), 1u);
             EXPECT_EQ(programs[0].Bytes, (std::vector<uint8_t>{0xC0, 0x05}));
             const auto sysex = f.Events(0, [](const TEvent& e) { return e.Bytes[0] == 0xF0; });
             ASSERT_EQ(sysex.size(), 1u);
             EXPECT_EQ(sysex[0].Bytes, (std::vector<uint8_t>{0xF0, 0x7E, 0x7F, 0xF7}));
             EXPECT_EQ(Times(f, 1, &TEvent::NoteOn).size(), 4u);
             // Filling the missing value with 0 would set the channel's volume to nothing and
             // silence it.
             EXPECT_TRUE(f.Events(1, [](const TEvent& e) { return e.Bytes[0] == 0xB0 && e.Bytes.size() == 3 && e.Bytes[1] == 7 && e.Bytes[2] == 0; }).empty());
         }},
        {"MutedPartIsWritten", OneMeasure(FourQuarters), [](TScore& s) { s.Part()->SetMute(true); },
         [](const TFile& f) { EXPECT_EQ(Times(f, 1, &TEvent::NoteOn).size(), 4u); }},
        {"MutedPartIsLeftOutWhenAsked", OneMeasure(FourQuarters),
         [](TScore& s) {
             s.Part()->SetMute(true);
             // The flag is off unless set: the case before this one mutes the part and still
             // expects all four notes.
             s.Score->ExportSkipMuted = true;
         },
         [](const TFile& f) {
             // Starts at 1, past the track for the whole score, and holds too if no channel track
             // is left at all.
             for (size_t t = 1; t < f.Tracks.size(); ++t) EXPECT_TRUE(Times(f, t, &TEvent::NoteOn).empty());
         }},
        {"FermataHoldsTheTime",
         OneMeasure(Quarter("C4", "<notations><fermata/></notations>") + Quarter("D4") + Rest(2)),
         [](TScore& s) {
             // The note under the fermata is played twice as long.
             for (TQVItem* item : s.Part()->GetMeasure(0)->Items())
                 if (item->ItemType() == itNote && item->Data().U16(NoteRec::Position) == 0)
                     item->Data().SetU16(NoteRec::PlayLength, 256);
             s.Score->Relayout(0, -1, -1);
         },
         [](const TFile& f) {
             // The longer note moves what follows: D4 starts at 768 instead of 384 and ends a
             // quarter later, at 768 + 384 = 1152.
             EXPECT_EQ(Times(f, 1, &TEvent::NoteOn), (std::vector<uint64_t>{0, 768}));
             EXPECT_EQ(Times(f, 1, &TEvent::NoteOff), (std::vector<uint64_t>{768, 1152}));
         }},
    };
}

} // namespace

TEST(MidiExport, EdgeCases) {
    for (const TCase& c : MidiExportCases()) {
        SCOPED_TRACE(c.Name);
        // A fresh score for each case, so what one Prepare changes cannot reach the next.
        TScore score(c.Xml);
        if (c.Prepare) c.Prepare(score);
        const std::vector<uint8_t> bytes = score.Export();
        TFile file;
        try {
            // ParseSmf throws on bytes that break the format. The failure is recorded and the loop
            // goes on, so one bad file doesn't hide the other cases.
            file = ParseSmf(bytes);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not a sound MIDI file: " << e.what();
            continue;
        }
        c.Check(file);
    }
}

// The user's own velocity of a note is what sounds, as in playback.
TEST(MidiExport, OwnVelocityOverridesTheComputedOne) {
    TScore score(OneMeasure(FourQuarters));
    // Collects the notes from the measure on each call, in item order, so the indices below follow
    // C4, D4, E4, F4.
    auto notes = [&] {
        std::vector<TQVNote*> found;
        for (TQVItem* item : score.Part()->GetMeasure(0)->Items())
            if (item->ItemType() == itNote) found.push_back(static_cast<TQVNote*>(item));
        return found;
    };
    ASSERT_EQ(notes().size(), 4u);
    notes()[0]->Data().SetU8(NoteRec::Velocity, 50);
    notes()[1]->Data().SetU8(NoteRec::Velocity, 50);
    // Now the note has both: 50 in the record and the user's 101, which has to win.
    notes()[1]->SetVelocity(101);
    // In MIDI a note-on with velocity 0 means note-off, so the writer has to raise it to 1.
    notes()[2]->Data().SetU8(NoteRec::Velocity, 0); // would end the note in a reader
    const TFile f = ParseSmf(score.Export());
    // Picked by status alone, so a note-on with velocity 0 would be counted too. Four events
    // therefore also means that no note is ended in that way.
    const auto on = f.Events(1, [](const TEvent& e) { return (e.Bytes[0] & 0xF0) == 0x90; });
    ASSERT_EQ(on.size(), 4u);
    EXPECT_EQ(on[0].Bytes[2], 50);
    EXPECT_EQ(on[1].Bytes[2], 101);
    EXPECT_EQ(on[2].Bytes[2], 1);
}

// Refused: a score nothing lays out (it would be written without notes), and
// times past what the file holds; a refused export leaves the file there.
TEST(MidiExport, RefusesWhatItCannotWriteAndLeavesTheOldFile) {
    // The process id keeps test runs at the same time from sharing a file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("qv-midiexport-" + std::to_string(getpid()) + ".mid");
    {
        // The inner block closes the stream, so the text is on disk before the first export tries
        // to replace it.
        std::ofstream old(file, std::ios::binary);
        old << "old";
    }
    // Gives the message of a refused export, or an empty string when the file was written. Other
    // exceptions are not caught and fail the test.
    auto errorOf = [&](TScore& score) {
        try {
            ReplaceFile(file.string(), [&](TQVStream& stream) { score.Score->ExportMIDI(stream); });
        } catch (const EQVError& e) {
            return e.Message();
        }
        return std::string();
    };
    auto oldBytes = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    TScore unlaid(OneMeasure(FourQuarters));
    // Taken away only after reading, so the score has its notes and lacks nothing but the layout.
    unlaid.Score->SetLayoutDriver(nullptr);
    EXPECT_EQ(errorOf(unlaid), "A score that is not laid out cannot be written as a MIDI file");
    EXPECT_EQ(oldBytes(), "old");

    // A note, then 180,000 empty measures in the play order, then the note
    // again: its delta would need 5 bytes.
    TScore longScore(OnePart(MidiMeasureXml(1, Attributes() + FourQuarters) + MidiMeasureXml(2, Rest(4))));
    TQVPiece& piece = *longScore.Score->GetPiece(0);
    // One entry for each measure; the long order below is built from copies of these two.
    ASSERT_EQ(piece.FPlayEntryCount, 2);
    // All entries start as the measure of rests, then the first and last become the measure of
    // notes. The gap is 180,000 x 1536 = 276,480,000 ticks, and a delta of four bytes ends at
    // 268,435,455.
    std::vector<TQVPlayEntry> entries(180002, piece.FPlayEntries[1]);
    entries.front() = piece.FPlayEntries[0];
    entries.back() = piece.FPlayEntries[0];
    piece.FPlayEntries = entries;
    // The count is kept apart from the list and has to be set with it. The steps below lower only
    // the count to shorten the walk.
    piece.FPlayEntryCount = static_cast<int>(entries.size());
    EXPECT_EQ(errorOf(longScore), "The score is too long for a MIDI file");
    EXPECT_EQ(oldBytes(), "old");

    // Without the last note the order is still too long: its empty measures
    // count to the end of the tracks. A shorter one is written, every track
    // ending with the walk.
    piece.FPlayEntryCount -= 1;
    EXPECT_EQ(errorOf(longScore), "The score is too long for a MIDI file");
    piece.FPlayEntryCount = 100000;
    // 100,000 measures are 153,600,000 ticks, which four bytes hold. This time the old file is
    // replaced.
    EXPECT_EQ(errorOf(longScore), "");
    const TFile f = ParseSmf([&] {
        std::ifstream in(file, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }());
    // Only the first entry plays notes; the other 99,999 are rests.
    EXPECT_EQ(Times(f, 1, &TEvent::NoteOn).size(), 4u);
    EXPECT_EQ(f.TrackEnds, std::vector<uint64_t>(f.Tracks.size(), 100000u * 1536u));
    std::filesystem::remove(file);
}

// With QV_MIDI_EXPORT_DIR set, the files of the edge cases are written there
// for another reader (tests/interchange/midi_mido_check.py), each with the
// count of its notes beside it.
TEST(MidiExport, WritesFilesForAnotherReader) {
    const char* folder = std::getenv("QV_MIDI_EXPORT_DIR");
    // Unset and empty are treated alike: the test is skipped, not failed.
    if (!folder || !*folder) GTEST_SKIP() << "QV_MIDI_EXPORT_DIR is not set";
    for (const TCase& c : MidiExportCases()) {
        TScore score(c.Xml);
        if (c.Prepare) c.Prepare(score);
        const std::vector<uint8_t> bytes = score.Export();
        const TFile f = ParseSmf(bytes);
        size_t notes = 0;
        // Counted in the file as the strict reader sees it, not in the score, so the two readers
        // are compared on the same bytes.
        for (size_t t = 0; t < f.Tracks.size(); ++t) notes += Times(f, t, &TEvent::NoteOn).size();
        const std::filesystem::path base = std::filesystem::path(folder) / c.Name;
        TQVMemoryStream(bytes).SaveToFile(base.string() + ".mid");
        // The temporary stream is closed at the end of the statement, so the count is complete on
        // disk before the next case. It creates no folders: the one named has to exist.
        std::ofstream(base.string() + ".notes") << notes << "\n";
    }
}
