// Opening a large score in the editor as a user does: the program started
// offscreen with the MusicXML quartet of the import benchmark on its command
// line (4 parts by 742 measures, 93 pages, written by `bench_interchange
// --write-score`), until its first paint. The time of a run is from the
// process start to the first paint; the counters split it: the start up to
// the main form, the file's reading and its layout (the command line's
// opening), and give the resident memory then. One run per iteration; use
// --benchmark_repetitions=5 for the median of five (the first run is a
// warm-up, not timed).
#include <benchmark/benchmark.h>

#include "bench/startreport.h"

#include <QString>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path BenchFolder() {
    static const qvbench::TBenchFolder folder("qv-open-bench");
    return folder.Path;
}

fs::path Beside(const char* name) { return fs::canonical("/proc/self/exe").parent_path() / name; }

// The quartet, written once.
const fs::path& Quartet() {
    static const fs::path file = [] {
        const fs::path path = BenchFolder() / "quartet.xml";
        const std::string command = "QT_QPA_PLATFORM=offscreen '" + Beside("bench_interchange").string() +
                                    "' --write-score '" + path.string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0 || !fs::exists(path)) return fs::path();
        return path;
    }();
    return file;
}

double Number(std::map<std::string, std::string>& report, const std::string& key) {
    const std::string& value = report[key];
    return value.empty() ? 0.0 : std::stod(value);
}

void BM_OpenLargeScore(benchmark::State& state) {
    if (Quartet().empty()) {
        state.SkipWithError("bench_interchange could not write the score");
        return;
    }
    const QStringList arguments{QString::fromStdString(Quartet().string())};
    std::map<std::string, std::string> report;
    std::chrono::steady_clock::time_point started;
    qvbench::RunProgramOnce(QStringLiteral(QV_EDITOR_PROGRAM), BenchFolder(), arguments, report); // warm-up
    for (auto _ : state) {
        const double ms = qvbench::RunProgramOnce(QStringLiteral(QV_EDITOR_PROGRAM), BenchFolder(), arguments, report,
                                                  &started);
        if (ms < 0 || report["tabs"] != "1") {
            state.SkipWithError("the program did not open the score and end");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        const double layout = Number(report, "layout_ms");
        state.counters["start_ms"] =
            std::chrono::duration<double, std::milli>(qvbench::ReportedTime(report, "formstart_ns") - started).count();
        state.counters["load_ms"] = Number(report, "open_ms") - layout;
        state.counters["layout_ms"] = layout;
        state.counters["first_paint_ms"] = ms;
        state.counters["rss_mb"] = Number(report, "rss_kb") / 1024.0;
        // tab0=kind,pages,file
        const std::string& tab = report["tab0"];
        state.counters["pages"] = std::stod(tab.substr(tab.find(',') + 1));
    }
}
BENCHMARK(BM_OpenLargeScore)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
