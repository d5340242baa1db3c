// Start-up of the editor program: from the process start to the first
// paint of its main window, offscreen, with an empty configuration, without
// a document and with a large native score on the command line. The
// program writes the steady clock at its first paint (QV_START_REPORT), so
// the time is the report's clock less the clock when the process was
// started. One run per iteration; use --benchmark_repetitions=5 for the
// median of five (the first run of a case is a warm-up, not timed).
#include <benchmark/benchmark.h>

#include "bench/benchscore.h"
#include "bench/startreport.h"

#include <QString>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path BenchFolder() {
    static const qvbench::TBenchFolder folder("qv-startup-bench");
    return folder.Path;
}

// The large score (100 pages), written once.
const fs::path& LargeScore() {
    static const fs::path file = [] {
        const fs::path path = BenchFolder() / "large.sfd";
        qv::TQVScore score;
        qvbench::BuildScore(score, qvbench::HundredPageMeasures);
        score.FLayoutLocked = false;
        score.SaveToFile(path.string());
        return path;
    }();
    return file;
}

// Starts the program once with an empty configuration; the milliseconds to
// its first paint, or a negative value when it failed.
double RunOnce(const QStringList& arguments, std::map<std::string, std::string>& report, int reopenEntries = 0) {
    const fs::path folder = BenchFolder();
    return qvbench::RunProgramOnce(QStringLiteral(QV_EDITOR_PROGRAM), folder, arguments, report, nullptr,
                                   [&](const fs::path& config) {
        if (reopenEntries <= 0) return;
        // Copies of the large score on the reopen list (their thumbnails
        // wait for the reopen panel).
        fs::create_directories(config / "Quavertone" / "Quavertone7");
        std::ofstream ini(config / "Quavertone" / "Quavertone7" / "Quavertone7.ini");
        ini << "[Reopen]\nReopenCount=" << reopenEntries << "\n";
        for (int i = 0; i < reopenEntries; ++i) {
            const fs::path copy = folder / ("listed" + std::to_string(i) + ".sfd");
            if (!fs::exists(copy)) fs::copy_file(LargeScore(), copy);
            ini << "Reopen" << i << "=\"x," << copy.string() << "\"\n";
        }
    });
}

void RunStartup(benchmark::State& state, const QStringList& arguments, int reopenEntries = 0) {
    std::map<std::string, std::string> report;
    RunOnce(arguments, report, reopenEntries);  // warm-up
    for (auto _ : state) {
        const double ms = RunOnce(arguments, report, reopenEntries);
        if (ms < 0) {
            state.SkipWithError("the program did not start and end");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        state.counters["form_to_paint_ms"] = std::stod(report["firstpaint_ms"]);
        state.counters["tabs"] = std::stod(report["tabs"]);
        // tab0=kind,pages,file
        if (const std::string& tab = report["tab0"]; !tab.empty())
            state.counters["pages"] = std::stod(tab.substr(tab.find(',') + 1));
    }
}

void BM_StartupEmpty(benchmark::State& state) { RunStartup(state, {}); }
BENCHMARK(BM_StartupEmpty)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StartupLargeScore(benchmark::State& state) {
    RunStartup(state, {QString::fromStdString(LargeScore().string())});
}
BENCHMARK(BM_StartupLargeScore)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StartupNineReopenEntries(benchmark::State& state) { RunStartup(state, {}, 9); }
BENCHMARK(BM_StartupNineReopenEntries)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
