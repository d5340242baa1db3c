// A page of the bench score (A4, 4 x 742 measures) as a picture at 300 dpi:
// drawn and written as PNG, and as JPEG.
#include "bench/windowbench.h"

#include "editor/export/exportimage.h"

#include <QBuffer>

namespace {

void ExportPage(benchmark::State& state, int format) {
    static qvbench::TBenchWindow bench(false, false);
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        qv::ExportImage(*bench.window, buffer, format, 1, 1, 1, 90, false, 300);
        benchmark::DoNotOptimize(buffer.data().size());
        state.counters["bytes"] = static_cast<double>(buffer.data().size());
    }
}

void BM_ExportPagePng300(benchmark::State& state) { ExportPage(state, qv::pfPNG); }
void BM_ExportPageJpeg300(benchmark::State& state) { ExportPage(state, qv::pfJPEG); }

} // namespace

BENCHMARK(BM_ExportPagePng300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportPageJpeg300)->Unit(benchmark::kMillisecond);
