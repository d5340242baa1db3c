// Reading a generated Standard MIDI File of format 1: 16 tracks, one channel
// each, with about 40,000 notes in chords of three and 150,000 controller
// and pitch-bend messages between them, about 1 MB. BM_ImportMIDI is the
// import alone, without a layout engine.
#include "editing/editing.h"
#include "interchange/interchange.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "platform/base/streams.h"
#include "platform/graphics/fonts.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

using namespace qv;

namespace {

constexpr int Tracks = 16;
constexpr int ChordsPerTrack = 834; // x 3 notes x 16 tracks: about 40,000 notes
constexpr int MessagesPerChord = 11; // about 150,000 in all

void PutVarLen(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t buffer[5];
    int n = 0;
    buffer[n++] = value & 0x7F;
    while (value >>= 7) buffer[n++] = static_cast<uint8_t>(0x80 | (value & 0x7F));
    while (n > 0) out.push_back(buffer[--n]);
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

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

void BM_ImportMIDI(benchmark::State& state) {
    SetLayoutDriverFactory({});
    const std::vector<uint8_t> bytes = GenerateFile();
    state.counters["bytes"] = static_cast<double>(bytes.size());
    for (auto _ : state) {
        TQVScore score;
        TQVMemoryStream stream(bytes);
        score.BeginUpdate();
        score.ImportMIDI(stream);
        score.EndUpdate();
        state.PauseTiming();
        state.counters["notes"] = CountNotes(score);
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_ImportMIDI)->Unit(benchmark::kMillisecond);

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
