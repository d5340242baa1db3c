// Reading generated Standard MIDI Files, the import alone without a layout
// engine:
// - BM_ImportMIDI: format 1, 16 tracks, one channel each, with about 40,000
//   notes in chords of three and 150,000 controller and pitch-bend messages
//   between them, about 1 MB;
// - BM_ImportSong: a song of 4 tracks (melody, bass, chords, drums) with
//   5,000 notes in all (and 20,000);
// - BM_ImportDamagedFile: the same kind of song, about 20 KB, whose header
//   says 1 tick to the quarter note where the tracks count 96: every note
//   lies a bar or more from the next, and the import stops at its measure
//   limit with its message;
// - BM_ImportCrowdedMeasure: one measure of 127 whole notes crowded with
//   1,000, 2,000 and 4,000 notes in chords, each held over the next eight
//   onsets (bench/midifiles.h): the time per note stays the same.
#include "bench/midifiles.h"
#include "editing/editing.h"
#include "interchange/interchange.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "platform/base/exception.h"
#include "platform/base/streams.h"
#include "platform/graphics/fonts.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace qv;
using qvbench::Put32;
using qvbench::PutVarLen;

namespace {

constexpr int Tracks = 16;
constexpr int ChordsPerTrack = 834; // x 3 notes x 16 tracks: about 40,000 notes
constexpr int MessagesPerChord = 11; // about 150,000 in all

// Each track: a tempo and time signature on the first, then chords of
// eighths with modulation, expression and pitch-bend traffic between them.
std::vector<uint8_t> GenerateFile() {
    std::vector<uint8_t> file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, Tracks, 0, 96};
    for (int t = 0; t < Tracks; ++t) {
        std::vector<uint8_t> track;
        const uint8_t channel = static_cast<uint8_t>(t);
        if (t == 0) {
            track.insert(track.end(), {0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20, 0, 0xFF, 0x58, 4, 3, 2, 24, 8});
        }
        track.insert(track.end(), {0, static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(t * 5)});
        for (int c = 0; c < ChordsPerTrack; ++c) {
            const int root = 48 + (c * 7 + t * 3) % 24;
            for (int k : {0, 4, 7}) {
                track.push_back(0);
                track.insert(track.end(), {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(root + k), 90});
            }
            // The traffic while the chord sounds: 44 ticks in deltas of 4.
            for (int m = 0; m < MessagesPerChord; ++m) {
                track.push_back(4);
                if (m % 2 == 0)
                    track.insert(track.end(), {static_cast<uint8_t>(0xE0 | channel), static_cast<uint8_t>(m * 9),
                                               static_cast<uint8_t>(0x40 + m)});
                else
                    track.insert(track.end(), {static_cast<uint8_t>(0xB0 | channel), static_cast<uint8_t>(m % 4 == 1 ? 1 : 11),
                                               static_cast<uint8_t>(c % 128)});
            }
            for (int k : {0, 4, 7}) {
                track.push_back(k == 0 ? 4 : 0);
                track.insert(track.end(), {static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(root + k), 0});
            }
        }
        track.insert(track.end(), {0, 0xFF, 0x2F, 0});
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        Put32(file, static_cast<uint32_t>(track.size()));
        file.insert(file.end(), track.begin(), track.end());
    }
    return file;
}

// A song of four tracks: a melody of eighths and quarters, a bass of
// quarters, chords of halves and a drum track of eighths on channel 10,
// about `notes` notes in all.
std::vector<uint8_t> GenerateSong(int notes, uint8_t division) {
    std::vector<uint8_t> file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 4, 0, division};
    struct TVoice {
        uint8_t Channel;
        uint8_t Program;
        int Low;
        int Length;   // file ticks of each note
        int Chord;    // notes sounding together
    };
    const TVoice voices[4] = {{0, 73, 67, 48, 1}, {1, 32, 36, 96, 1}, {2, 0, 55, 192, 3}, {9, 0, 35, 48, 1}};
    // Shares of the notes: melody 3, bass 2, chords 3, drums 4 (of 12).
    const int shares[4] = {3, 2, 3, 4};
    for (int t = 0; t < 4; ++t) {
        const TVoice& v = voices[t];
        std::vector<uint8_t> track;
        if (t == 0) track.insert(track.end(), {0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20, 0, 0xFF, 0x58, 4, 4, 2, 24, 8});
        track.insert(track.end(), {0, static_cast<uint8_t>(0xC0 | v.Channel), v.Program});
        const int count = notes * shares[t] / 12 / v.Chord;
        for (int n = 0; n < count; ++n) {
            const int key = v.Channel == 9 ? (n % 2 == 0 ? 36 : 42) : v.Low + (n * 5 + t) % 12;
            const int length = v.Channel == 0 && n % 3 == 2 ? 2 * v.Length : v.Length;
            for (int k = 0; k < v.Chord; ++k)
                track.insert(track.end(), {0, static_cast<uint8_t>(0x90 | v.Channel), static_cast<uint8_t>(key + 4 * k), 90});
            for (int k = 0; k < v.Chord; ++k) {
                PutVarLen(track, k == 0 ? static_cast<uint32_t>(length) : 0);
                track.insert(track.end(), {static_cast<uint8_t>(0x80 | v.Channel), static_cast<uint8_t>(key + 4 * k), 0});
            }
        }
        track.insert(track.end(), {0, 0xFF, 0x2F, 0});
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        Put32(file, static_cast<uint32_t>(track.size()));
        file.insert(file.end(), track.begin(), track.end());
    }
    return file;
}

int CountNotes(TQVScore& score) {
    int notes = 0;
    for (int p = 0; p < score.GetPiece(0)->GetPartCount(); ++p) {
        TQVPart* part = score.GetPiece(0)->GetPart(p);
        for (int m = 0; m < part->GetMeasureCount(); ++m)
            for (int i = 0; i < part->GetMeasure(m)->GetItemCount(); ++i)
                notes += part->GetMeasure(m)->GetItem(i)->ItemType() == 20;
    }
    return notes;
}

int CountMeasures(TQVScore& score) {
    int measures = 0;
    for (int p = 0; p < score.GetPiece(0)->GetPartCount(); ++p)
        measures = std::max(measures, score.GetPiece(0)->GetPart(p)->GetMeasureCount());
    return measures;
}

void Import(benchmark::State& state, const std::vector<uint8_t>& bytes) {
    SetLayoutDriverFactory({});
    state.counters["bytes"] = static_cast<double>(bytes.size());
    for (auto _ : state) {
        TQVScore score;
        TQVMemoryStream stream(bytes);
        score.BeginUpdate();
        try {
            score.ImportMIDI(stream);
        } catch (const EQVError&) {
            // The damaged file ends with its message, keeping what was read.
        }
        score.EndUpdate();
        state.PauseTiming();
        state.counters["notes"] = CountNotes(score);
        state.counters["measures"] = CountMeasures(score);
        state.ResumeTiming();
    }
}

void BM_ImportMIDI(benchmark::State& state) { Import(state, GenerateFile()); }
void BM_ImportSong(benchmark::State& state) { Import(state, GenerateSong(static_cast<int>(state.range(0)), 96)); }
void BM_ImportDamagedFile(benchmark::State& state) { Import(state, GenerateSong(2500, 1)); }
void BM_ImportCrowdedMeasure(benchmark::State& state) {
    Import(state, qvbench::GenerateCrowdedMeasure(static_cast<int>(state.range(0))));
}

} // namespace

BENCHMARK(BM_ImportMIDI)->Unit(benchmark::kMillisecond);
// 5,000 notes, and four times as many: the time grows with the notes.
BENCHMARK(BM_ImportSong)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportDamagedFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportCrowdedMeasure)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    RegisterMusicFonts(QV_PROGRAM_DIR);
    InstallEditing();
    InstallInterchange();
    if (argc >= 3 && std::strcmp(argv[1], "--write-file") == 0) {
        TQVMemoryStream(GenerateFile()).SaveToFile(argv[2]);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
