// Writing the benchmark score of 4 parts by 742 measures (the generated
// MusicXML file of musicxml_bench.cpp, about 13,000 notes with chords, ties,
// dynamics and lyrics) as a MIDI file. The score is read and laid out once,
// outside the timing; each run writes the whole file into memory.
#include "layout/layoutengine.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "platform/base/streams.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace qv;

std::string GenerateBenchmarkScore();

namespace {

void BM_ExportMIDI(benchmark::State& state) {
    InstallLayoutEngine();
    TQVScore score;
    TQVScoreView view;
    view.SetScore(&score);
    const std::string xml = GenerateBenchmarkScore();
    TQVMemoryStream input(std::vector<uint8_t>(xml.begin(), xml.end()));
    score.BeginUpdate();
    score.LoadFromMusicXML(input);
    score.EndUpdate();
    size_t bytes = 0;
    for (auto _ : state) {
        TQVMemoryStream output;
        score.ExportMIDI(output);
        bytes = output.Data().size();
        benchmark::DoNotOptimize(output.Data().data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    view.SetScore(nullptr);
    SetLayoutDriverFactory({});
}

} // namespace

BENCHMARK(BM_ExportMIDI)->Unit(benchmark::kMillisecond);
