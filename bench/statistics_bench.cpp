// The score statistics ("Statistic") of the 4 x 742 bench score: every item
// of every measure counted once per run.
#include "bench/benchscore.h"
#include "editor/shell/statistics.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qvbench;

void BM_CountScoreItems(benchmark::State& state) {
    TQVScore score;
    BuildScore(score);
    int notes = 0;
    for (auto _ : state) {
        const TQVScoreCounts counts = CountScoreItems(score);
        notes = counts[srNotes];
        benchmark::DoNotOptimize(counts);
    }
    state.counters["notes"] = notes;
}
BENCHMARK(BM_CountScoreItems)->Unit(benchmark::kMillisecond);

} // namespace
