// The Document properties dialog over the 4 x 742 bench score: made, loaded
// and shown as the command does; Apply with one change (the score laid out
// once, counted); Apply's own share with the layout held back.
#include "bench/windowbench.h"
#include "editor/document/documenthost.h"
#include "editor/setup/compositionproperties.h"

#include <QApplication>
#include <QLineEdit>

#include <benchmark/benchmark.h>

namespace {

struct TBenchHost : qv::TQVDocumentHost {};

void BM_DocumentPropertiesShown(benchmark::State& state) {
    qvbench::TBenchWindow bench(false, true);
    TBenchHost host;
    for (auto _ : state) {
        qv::TFCompositionProperties dialog(host);
        dialog.SetScore(&bench.score);
        dialog.EFileName->setText("bench.sfd");
        dialog.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(dialog.isVisible());
    }
}
BENCHMARK(BM_DocumentPropertiesShown)->Unit(benchmark::kMillisecond);

// Each Apply moves the left margin, so that the step lays the score out.
void ApplyMargins(benchmark::State& state, bool layout) {
    qvbench::TBenchWindow bench(false, true);
    TBenchHost host;
    qv::TFCompositionProperties dialog(host);
    dialog.SetScore(&bench.score);
    int layouts = 0;
    bench.score.OnRecalculate = [&](qv::TQVObject*) { ++layouts; };
    bench.score.FLayoutLocked = !layout;
    int step = 0;
    for (auto _ : state) {
        dialog.ELeftMargin->setText(++step % 2 ? "21" : "20");
        benchmark::DoNotOptimize(dialog.Apply());
    }
    bench.score.FLayoutLocked = false;
    state.counters["layouts"] = benchmark::Counter(layouts, benchmark::Counter::kAvgIterations);
}

void BM_DocumentPropertiesApply(benchmark::State& state) { ApplyMargins(state, true); }
BENCHMARK(BM_DocumentPropertiesApply)->Unit(benchmark::kMillisecond);

void BM_DocumentPropertiesApplyOwnShare(benchmark::State& state) { ApplyMargins(state, false); }
BENCHMARK(BM_DocumentPropertiesApplyOwnShare)->Unit(benchmark::kMillisecond);

} // namespace
