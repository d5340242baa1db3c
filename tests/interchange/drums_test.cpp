// Drums read from MIDI channel 10 and from Guitar Pro drum tracks stand on a
// percussion staff where the program's drum map puts them, with its heads,
// and keep the keys they play.
#include "guitarprotest.h"

#include "model/drummapfile.h"
#include "model/scoretables.h"

#include <filesystem>
#include <map>

using namespace qv;
using namespace gptest;

namespace {

// The staff position's pitch byte (octave in the high nibble, step in the low).
uint8_t PitchAt(int position) {
    return static_cast<uint8_t>((position - 23) / 7 << 4 | (position - 23) % 7);
}

// Places and heads of the drum set in the program's drum map.
struct Drum {
    int Key;
    uint8_t Pitch;
    uint8_t Head; // 255 an ordinary head, 5 the cross head
};
const Drum Kick{36, PitchAt(61), 255}, Snare{38, PitchAt(65), 255}, HiHat{42, PitchAt(69), 5};

void ExpectDrum(const TQVNote* note, const Drum& drum) {
    SCOPED_TRACE(drum.Key);
    EXPECT_EQ(note->Data().U8(NoteRec::Pitch), drum.Pitch);
    EXPECT_EQ(note->Data().U8(NoteRec::HeadStyle), drum.Head);
    EXPECT_EQ(note->GetPlayKey(), drum.Key);
}

} // namespace

TEST(Drums, MidiChannelTenStandsOnOnePercussionStaffThroughTheProgramsDrumMap) {
    const std::filesystem::path file =
        std::filesystem::path(QV_MIDI_SUITE_DIR) / "midi" / "test-all-gm-percussion.mid";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "no public MIDI test files at " << file;
    SetDrumMapFolders("", QV_PROGRAM_DIR);
    auto score = qvtest::NewScore();
    TQVScoreView view;
    view.SetScore(score.get());
    score->LoadFromFile(file.string());
    EXPECT_EQ(score->GetDrumMapCount(), 62);

    const TQVPiece* piece = score->GetPiece(0);
    ASSERT_EQ(piece->GetPartCount(), 1);
    const TQVPart* part = piece->GetPart(0);
    EXPECT_EQ(part->Channel(), 9);
    auto clefs = qvtest::ItemsOf<TQVMark>(part->GetMeasure(0), itClef);
    ASSERT_FALSE(clefs.empty());
    for (const TQVMark* clef : clefs)
        EXPECT_EQ(clef->Value(), 15);

    std::map<int, int> found;
    for (int m = 0; m < part->GetMeasureCount(); ++m) {
        for (const TQVNote* note : qvtest::Notes(part->GetMeasure(m))) {
            const int key = note->GetPlayKey();
            ++found[key];
            const TQVDrumMapEntry* entry = score->GetDrumMapEntry(key);
            ASSERT_NE(entry, nullptr) << key;
            EXPECT_EQ(note->Data().U8(NoteRec::Pitch), PitchAt(entry->Position)) << key;
            for (const Drum& drum : {Kick, Snare, HiHat}) {
                if (drum.Key != key) continue;
                ExpectDrum(note, drum);
                EXPECT_EQ(note->VoiceCode() >> 4, 0) << "on the percussion staff";
            }
        }
    }
    for (const Drum& drum : {Kick, Snare, HiHat})
        EXPECT_GT(found[drum.Key], 0) << drum.Key;
    view.SetScore(nullptr);
}

TEST(Drums, AGuitarProDrumTrackTakesPlacesHeadsAndKeysFromTheProgramsDrumMap) {
    SetDrumMapFolders("", QV_PROGRAM_DIR);
    for (const bool v4 : {false, true}) {
        SCOPED_TRACE(v4 ? "4.x" : "3.x");
        GPSong song;
        song.V4 = v4;
        song.Tracks = {GPTrack{"Drums", {0, 0, 0, 0, 0, 0}, 10}};
        GPBeat both, flam;
        both.Duration = flam.Duration = 0;
        both.Notes = {{6, Kick.Key}, {1, HiHat.Key}};
        // A snare with a flam: the grace note stands on the snare's place too.
        flam.Notes = {{3, Snare.Key, 1, 0, Snare.Key}};
        song.Beats = {{{both, flam}}};
        Reading r;
        ASSERT_EQ(r.Read(Bytes(song)), "");
        EXPECT_EQ(r.Score->GetDrumMapCount(), 62);
        ASSERT_EQ(r.Part(0)->GetStaffCount(), 1);

        auto notes = qvtest::Notes(r.Measure(0, 0));
        ASSERT_EQ(notes.size(), 3u);
        for (const TQVNote* note : notes) {
            const int key = note->GetPlayKey();
            ExpectDrum(note, key == Kick.Key ? Kick : key == HiHat.Key ? HiHat : Snare);
        }
        auto groups = qvtest::ItemsOf<TQVVorschlag>(r.Measure(0, 0), itGraceGroup);
        ASSERT_EQ(groups.size(), 1u);
        ASSERT_EQ(groups[0]->GetNoteCount(), 1);
        ExpectDrum(dynamic_cast<const TQVNote*>(groups[0]->GetNote(0)), Snare);
    }
}
