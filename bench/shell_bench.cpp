// The main window's layout: Rotate (the tool area from the bottom to the
// right and back) in a 1280 x 800 window with its tool panels, offscreen,
// each step with the window painted again.
#include <benchmark/benchmark.h>

#include "bench/mainformbench.h"
#include "editing/editing.h"
#include "controls/pages/pagecontrol.h"
#include "editor/shell/programmodule.h"
#include "interchange/interchange.h"
#include "layout/layoutengine.h"

#include <QApplication>

namespace {

void BM_Rotate(benchmark::State& state) {
    // The main form shown at 1280 x 800.
    qvbench::TBenchMainForm bench;
    bench.Show();
    for (auto _ : state) {
        // The new layout and the window painted with it.
        bench.Form->CBRotateClick();
        bench.Form->repaint();
        benchmark::DoNotOptimize(bench.Form->PCTools->geometry());
    }
    state.counters["vertical"] = bench.Form->IsToolsVertical() ? 1 : 0;
}
BENCHMARK(BM_Rotate)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    qv::InstallLayoutEngine();
    qv::InstallEditing();
    qv::InstallInterchange();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
