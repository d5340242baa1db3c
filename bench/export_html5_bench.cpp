// The first page of the benchmark score (4 parts x 742 measures) written as
// an HTML5 page at the dialog's 125 %.
#include "bench/windowbench.h"
#include "editor/export/html5page.h"

namespace {

void BM_ExportPageHTML5(benchmark::State& state) {
    qvbench::TBenchWindow bench(false, false);
    std::vector<std::string> lines;
    size_t bytes = 0;
    for (auto _ : state) {
        qv::ExportPageHTML5(*bench.window, lines, 0, 125, 125);
        benchmark::DoNotOptimize(lines.data());
    }
    for (const std::string& line : lines) bytes += line.size() + 2;
    state.counters["lines"] = static_cast<double>(lines.size());
    state.counters["KiB"] = static_cast<double>(bytes) / 1024;
}

} // namespace

BENCHMARK(BM_ExportPageHTML5)->Unit(benchmark::kMillisecond);
