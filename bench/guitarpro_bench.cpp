// Reading a Guitar Pro 4 file of empty measure cells (measures x tracks, no
// beats), laid out at its end as the program opens it. The time grows with
// the cells; a file of more cells than the reader takes is refused from its
// header ("refused" 1), in no time whatever its size. The peak memory of
// the process is in "max_rss_mb" (run one case per process to read it).
#include "interchange/interchange.h"
#include "layout/layoutengine.h"
#include "model/movement.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "platform/base/exception.h"
#include "platform/base/streams.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace qv;

namespace {

// The file: the 4.06 header, empty song texts, tempo and key, the 64
// channels, then Measures headers of no flags, Tracks guitar tracks and a
// beat count of 0 for each measure of each track.
std::vector<uint8_t> EmptyCells(int measures, int tracks) {
    std::vector<uint8_t> b;
    auto byte = [&](int v) { b.push_back(static_cast<uint8_t>(v)); };
    auto integer = [&](int32_t v) {
        for (int i = 0; i < 4; ++i) byte(static_cast<uint32_t>(v) >> (8 * i) & 0xFF);
    };
    auto fixed = [&](const std::string& text, int size) {
        byte(static_cast<int>(text.size()));
        for (int i = 0; i < size; ++i) byte(i < static_cast<int>(text.size()) ? text[i] : ' ');
    };
    fixed("FICHIER GUITAR PRO v4.06", 30);
    for (int i = 0; i < 8; ++i) { // title .. instructions: empty
        integer(1);
        byte(0);
    }
    integer(0); // notice lines
    byte(0);    // triplet feel
    integer(1); // lyrics: track, then five lines
    for (int i = 0; i < 5; ++i) {
        integer(i + 1);
        integer(0);
    }
    integer(120); // tempo
    integer(0);   // key
    byte(0);      // octave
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
    for (int64_t cell = 0; cell < int64_t{measures} * tracks; ++cell) integer(0);
    return b;
}

void BM_ReadGuitarProEmptyCells(benchmark::State& state) {
    InstallLayoutEngine();
    const int measures = static_cast<int>(state.range(0));
    const int tracks = static_cast<int>(state.range(1));
    const std::vector<uint8_t> bytes = EmptyCells(measures, tracks);
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["cells"] = static_cast<double>(measures) * tracks;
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

} // namespace

BENCHMARK(BM_ReadGuitarProEmptyCells)
    ->ArgNames({"measures", "tracks"})
    ->Args({300, 4})
    ->Args({1000, 20})
    ->Args({5000, 20})
    ->Args({64000, 30})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
