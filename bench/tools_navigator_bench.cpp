// The navigator's paint at 1280 pixels over the benchmark score (4 parts by
// 742 measures, laid out): background, ruler, page strip, time and marker.
#include "bench/windowbench.h"
#include "editor/tools/navigator.h"

#include <QImage>
#include <QPainter>

namespace {

void BM_NavigatorPaint1280(benchmark::State& state) {
    qvbench::TBenchWindow bench(false, true);
    qv::TQVNavigatorViewer viewer;
    viewer.resize(1280, 100);
    viewer.SetScore(&bench.score);
    bench.window->SetCursorPosition(0, 0, 0, 400, 0, 0, 0, 60);
    viewer.UpdatePosition();
    QImage image(viewer.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        viewer.PaintTo(painter);
        benchmark::DoNotOptimize(viewer.PixelsPerMeasure());
    }
    state.counters["measures"] = bench.score.FLastPageColumns;
}
BENCHMARK(BM_NavigatorPaint1280)->Unit(benchmark::kMillisecond);

} // namespace
