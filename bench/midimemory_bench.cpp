// The memory and time the MIDI import takes for large files, the import alone
// without a layout engine. Each run reports the peak memory of the process
// while it imports ("peak MB", from the kernel's high-water mark, reset before
// the run), that per byte of the file and per note read, and the memory the
// score keeps after it ("score MB"). Run one benchmark a process
// (--benchmark_filter) for figures of its own: memory freed by one is reused
// by the next without showing in its peak.
// - BM_ImportNotePairsAtTickZero: one track of note-on and note-off pairs,
//   all at tick 0, the keys going round; 2, 8 and 32 MB;
// - BM_ImportManyNotes: 16 tracks of sixteenths, 62,500 notes each (a million
//   notes, about 8 MB), within the measure limit;
// - BM_ImportLongChordFile: chords of eight notes on every quarter for 10,000
//   measures: the import stops at 5,000 measures with its message.
#include "bench/midifiles.h"
#include "editing/editing.h"
#include "interchange/interchange.h"
#include "model/score.h"
#include "platform/base/exception.h"
#include "platform/base/streams.h"

#include <QGuiApplication>
#include <malloc.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

using namespace qv;
using qvbench::AppendTrack;
using qvbench::PutVarLen;

namespace {

std::vector<uint8_t> Header(int tracks) {
    return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, static_cast<uint8_t>(tracks), 0, 96};
}

std::vector<uint8_t> NotePairsAtTickZero(size_t bytes) {
    std::vector<uint8_t> file = Header(1);
    std::vector<uint8_t> track;
    track.reserve(bytes + 16);
    for (size_t n = 0; track.size() + 8 <= bytes; ++n) {
        const auto key = static_cast<uint8_t>(n % 128);
        track.insert(track.end(), {0, 0x90, key, 90, 0, 0x80, key, 0});
    }
    AppendTrack(file, std::move(track));
    return file;
}

std::vector<uint8_t> ManyNotes(int tracks, int notesPerTrack) {
    std::vector<uint8_t> file = Header(tracks);
    for (int t = 0; t < tracks; ++t) {
        std::vector<uint8_t> track;
        const auto channel = static_cast<uint8_t>(t);
        for (int n = 0; n < notesPerTrack; ++n) {
            const auto key = static_cast<uint8_t>(36 + (n * 7 + t * 5) % 60);
            track.insert(track.end(), {0, static_cast<uint8_t>(0x90 | channel), key, 90});
            track.insert(track.end(), {24, static_cast<uint8_t>(0x80 | channel), key, 0});
        }
        AppendTrack(file, std::move(track));
    }
    return file;
}

std::vector<uint8_t> LongChordFile(int measures) {
    std::vector<uint8_t> file = Header(1);
    std::vector<uint8_t> track;
    for (int beat = 0; beat < measures * 4; ++beat) {
        const int root = 40 + (beat * 5) % 30;
        for (int k = 0; k < 8; ++k)
            track.insert(track.end(), {0, 0x90, static_cast<uint8_t>(root + 3 * k), 90});
        for (int k = 0; k < 8; ++k) {
            PutVarLen(track, k == 0 ? 96 : 0);
            track.insert(track.end(), {0x80, static_cast<uint8_t>(root + 3 * k), 0});
        }
    }
    AppendTrack(file, std::move(track));
    return file;
}

// The process's peak resident memory in kB since the last reset.
long PeakKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void Import(benchmark::State& state, const std::vector<uint8_t>& bytes, double notes) {
    SetLayoutDriverFactory({});
    state.counters["bytes"] = static_cast<double>(bytes.size());
    for (auto _ : state) {
        state.PauseTiming();
        ResetPeak();
        const long before = ResidentKb();
        const size_t inUse = mallinfo2().uordblks;
        state.ResumeTiming();
        {
            TQVScore score;
            TQVMemoryStream stream(bytes);
            score.BeginUpdate();
            try {
                score.ImportMIDI(stream);
            } catch (const EQVError&) {
                // A refused file ends with its message.
            }
            score.EndUpdate();
            state.PauseTiming();
            const double peak = static_cast<double>(PeakKb() - before) * 1024;
            // What the score keeps once the import is over.
            state.counters["score MB"] = static_cast<double>(mallinfo2().uordblks - inUse) / (1 << 20);
            state.counters["peak MB"] = peak / (1 << 20);
            state.counters["peak per byte"] = peak / static_cast<double>(bytes.size());
            state.counters["peak per note"] = peak / notes;
            state.ResumeTiming();
        }
    }
}

void BM_ImportNotePairsAtTickZero(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0)) << 20;
    Import(state, NotePairsAtTickZero(bytes), static_cast<double>(bytes / 8));
}

void BM_ImportManyNotes(benchmark::State& state) { Import(state, ManyNotes(16, 62500), 1e6); }

void BM_ImportLongChordFile(benchmark::State& state) { Import(state, LongChordFile(10000), 10000 * 4 * 8); }

} // namespace

BENCHMARK(BM_ImportNotePairsAtTickZero)->Arg(2)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportManyNotes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportLongChordFile)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    InstallEditing();
    InstallInterchange();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
