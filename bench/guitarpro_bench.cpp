// Reading Guitar Pro files, laid out at their end as the program opens them.
// BM_ReadGuitarProEmptyCells: a 4.x file of empty measure cells (measures x
// tracks, no beats). The time grows with the cells; a file of more cells
// than the reader takes is refused from its header ("refused" 1), in no time
// whatever its size.
// BM_ReadGuitarProPackedMeasure: a 3.x file of one measure of one track
// packed with 500 to 10,000 six-note chords (about 22 bytes a chord), opened
// as the program opens it; the time grows with the notes read. 1,600 chords are the most a measure holds
// (10,000 items); a file of more is refused ("refused" 1) when its measure
// passes the limit.
// The peak memory of the process is in "max_rss_mb" (run one case per
// process to read it).
#include "interchange/interchange.h"
#include "layout/layoutengine.h"
#include "model/movement.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "platform/base/exception.h"
#include "platform/base/streams.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace qv;

namespace {

// A file of Measures headers (4/4 in the first) and Tracks guitar tracks:
// the header (4.06, else 3.00), empty song texts, tempo and key, the 64
// channels, then the beats of each measure of each track as Cell writes them
// (a beat count and the beats).
template <class Cell>
std::vector<uint8_t> GuitarProFile(bool v4, int measures, int tracks, Cell cell) {
    std::vector<uint8_t> b;
    auto byte = [&](int v) { b.push_back(static_cast<uint8_t>(v)); };
    auto integer = [&](int32_t v) {
        for (int i = 0; i < 4; ++i) byte(static_cast<uint32_t>(v) >> (8 * i) & 0xFF);
    };
    auto fixed = [&](const std::string& text, int size) {
        byte(static_cast<int>(text.size()));
        for (int i = 0; i < size; ++i) byte(i < static_cast<int>(text.size()) ? text[i] : ' ');
    };
    fixed(v4 ? "FICHIER GUITAR PRO v4.06" : "FICHIER GUITAR PRO v3.00", 30);
    for (int i = 0; i < 8; ++i) { // title .. instructions: empty
        integer(1);
        byte(0);
    }
    integer(0); // notice lines
    byte(0);    // triplet feel
    if (v4) {
        integer(1); // lyrics: track, then five lines
        for (int i = 0; i < 5; ++i) {
            integer(i + 1);
            integer(0);
        }
    }
    integer(120); // tempo
    integer(0);   // key
    if (v4) byte(0); // octave
    for (int i = 0; i < 64; ++i) {
        integer(25);
        for (int k = 0; k < 6; ++k) byte(k == 0 ? 100 : 0);
        byte(0);
        byte(0);
    }
    integer(measures);
    integer(tracks);
    for (int m = 0; m < measures; ++m) {
        byte(m == 0 ? 0x03 : 0); // 4/4 in the first
        if (m == 0) {
            byte(4);
            byte(4);
        }
    }
    for (int t = 0; t < tracks; ++t) {
        byte(0);
        fixed("Guitar", 40);
        integer(6);
        for (const int key : {64, 59, 55, 50, 45, 40, 0}) integer(key);
        integer(1);
        integer(t % 15 + 1);
        integer(t % 15 + 2);
        integer(24);
        integer(0);
        integer(0);
    }
    for (int64_t c = 0; c < int64_t{measures} * tracks; ++c) cell(byte, integer);
    return b;
}

// Measures x Tracks cells of no beats (4.06).
std::vector<uint8_t> EmptyCells(int measures, int tracks) {
    return GuitarProFile(true, measures, tracks, [](auto&, auto& integer) { integer(0); });
}

// One measure of one track (3.00) holding Chords sixty-fourth chords of
// six notes, on frets that give sharps and naturals in turn.
std::vector<uint8_t> PackedChords(int chords) {
    return GuitarProFile(false, 1, 1, [chords](auto& byte, auto& integer) {
        integer(chords);
        for (int c = 0; c < chords; ++c) {
            byte(0);    // beat flags
            byte(4);    // a sixty-fourth
            byte(0x7E); // the six strings
            for (int s = 0; s < 6; ++s) {
                byte(0x20); // note type and fret
                byte(1);
                byte((c * 7 + s * 3) % 13);
            }
        }
    });
}

// Reads the file into a score with a view, laid out at its end as the
// program opens it; "refused" 1 when the reader stopped with an error.
void ReadGuitarPro(benchmark::State& state, const std::vector<uint8_t>& bytes) {
    InstallLayoutEngine();
    state.counters["bytes"] = static_cast<double>(bytes.size());
    for (auto _ : state) {
        TQVScore score;
        TQVScoreView view;
        view.SetScore(&score);
        TQVMemoryStream stream(bytes);
        score.BeginUpdate();
        try {
            score.Importer()->ReadGuitarPro(stream);
            state.counters["refused"] = 0;
        } catch (const EQVError&) {
            state.counters["refused"] = 1;
        }
        score.EndUpdate();
        view.SetScore(nullptr);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["max_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024;
    SetLayoutDriverFactory({});
}

void BM_ReadGuitarProEmptyCells(benchmark::State& state) {
    const int measures = static_cast<int>(state.range(0));
    const int tracks = static_cast<int>(state.range(1));
    state.counters["cells"] = static_cast<double>(measures) * tracks;
    ReadGuitarPro(state, EmptyCells(measures, tracks));
}

// Opens the file as the program does (the score's load routine, with the
// play data of what was read worked out at its end).
void BM_ReadGuitarProPackedMeasure(benchmark::State& state) {
    InstallLayoutEngine();
    const std::vector<uint8_t> bytes = PackedChords(static_cast<int>(state.range(0)));
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("qv-packed-" + std::to_string(state.range(0)) + ".gp3");
    TQVMemoryStream(bytes).SaveToFile(file.string());
    state.counters["bytes"] = static_cast<double>(bytes.size());
    for (auto _ : state) {
        TQVScore score;
        TQVScoreView view;
        view.SetScore(&score);
        try {
            score.LoadFromFile(file.string());
            state.counters["refused"] = 0;
        } catch (const EQVError&) {
            state.counters["refused"] = 1;
        }
        view.SetScore(nullptr);
    }
    std::filesystem::remove(file);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["max_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024;
    SetLayoutDriverFactory({});
}

} // namespace

BENCHMARK(BM_ReadGuitarProEmptyCells)
    ->ArgNames({"measures", "tracks"})
    ->Args({300, 4})
    ->Args({1000, 20})
    ->Args({5000, 20})
    ->Args({64000, 30})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(BM_ReadGuitarProPackedMeasure)
    ->ArgName("chords")
    ->Arg(500)
    ->Arg(1000)
    ->Arg(1600)
    ->Arg(2000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
