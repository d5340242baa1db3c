// Opening the shared MIDI test files test-all-xg-sounds.mid and
// test-all-gs-sounds.mid (about 1,100 and 1,260 program changes, each named
// by a text event, over 25 and 28 pages) as the program opens a file: the
// import with the layout it triggers, one more layout as render-pages runs
// it, and no texts measured before (every iteration starts with no kept text
// shapes). The counter "layout_ms" is the layout's share; "pages" the pages.
// Skipped without the files in ../shared/midi-testfiles.
// BM_OpenCrowdedMeasure opens a generated file the same way: one measure of
// 127 whole notes crowded with 1,000, 2,000 and 4,000 notes in chords held
// over the next eight onsets (bench/midifiles.h); the time per note stays
// the same.
// BM_OpenDenseChords opens a generated file of five chords of every key on
// 4, 8 and 16 channels (512 to 2,048 notes each, 96 quarters long: 120
// measures of tied whole notes, bench/midifiles.h); the 16 channels make
// the 82 KB file of 10,240 notes. The ties that run from column to column
// and across the system breaks grow with the notes of a chord, and the
// layout time per note stays about the same. "max_rss_mb" is the peak
// memory of the process (run one case per process to read it).
#include "bench/benchservices.h"
#include "bench/midifiles.h"
#include "layout/layoutengine.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "platform/base/streams.h"
#include "platform/graphics/canvas.h"
#include "scorewindow/drawpage.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/resource.h>

using namespace qv;

namespace {

using Clock = std::chrono::steady_clock;

// The layout engine, timing its runs.
class TTimedLayout final : public TQVLayoutEngine {
public:
    using TQVLayoutEngine::TQVLayoutEngine;
    void RunLayout(int firstPage, int firstColumn, int lastColumn) override {
        const auto start = Clock::now();
        TQVLayoutEngine::RunLayout(firstPage, firstColumn, lastColumn);
        Spent += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    double Spent = 0;
};

// Opens the file as the program does, timing the whole and the layout.
void OpenMidiFile(benchmark::State& state, const std::filesystem::path& file) {
    SetLayoutDriverFactory([](TQVScore& score) { return std::make_unique<TTimedLayout>(score); });
    double layoutMs = 0;
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ForgetTextShapes();
        state.ResumeTiming();
        TQVScore score;
        TQVScoreView view;
        view.SetScore(&score);
        view.Style = TQVWindowStyle::wsExport;
        score.LoadFromFile(file.string());
        score.LayoutDriver()->RunLayout(0, -1, -1);
        state.PauseTiming();
        layoutMs += static_cast<TTimedLayout*>(score.LayoutDriver())->Spent;
        pages = LaidOutPageCount(score);
        view.SetScore(nullptr);
        state.ResumeTiming();
    }
    state.counters["layout_ms"] = benchmark::Counter(layoutMs, benchmark::Counter::kAvgIterations);
    state.counters["pages"] = pages;
}

void BM_OpenSharedMidiFile(benchmark::State& state, const char* name) {
    const std::filesystem::path file = std::filesystem::path(QV_MIDI_SUITE_DIR) / "midi" / name;
    if (!std::filesystem::is_regular_file(file)) {
        state.SkipWithError(("no " + file.string()).c_str());
        return;
    }
    OpenMidiFile(state, file);
}

void BM_OpenCrowdedMeasure(benchmark::State& state) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("qv-crowded-" + std::to_string(state.range(0)) + ".mid");
    TQVMemoryStream(qvbench::GenerateCrowdedMeasure(static_cast<int>(state.range(0)))).SaveToFile(file.string());
    OpenMidiFile(state, file);
    std::filesystem::remove(file);
}

void BM_OpenDenseChords(benchmark::State& state) {
    const int channels = static_cast<int>(state.range(0));
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("qv-dense-chords-" + std::to_string(channels) + ".mid");
    const std::vector<uint8_t> bytes = qvbench::GenerateDenseChords(5, channels);
    TQVMemoryStream(bytes).SaveToFile(file.string());
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["notes"] = 5.0 * 128 * channels;
    OpenMidiFile(state, file);
    std::filesystem::remove(file);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["max_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024;
}

} // namespace

BENCHMARK_CAPTURE(BM_OpenSharedMidiFile, xg_sounds, "test-all-xg-sounds.mid")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenSharedMidiFile, gs_sounds, "test-all-gs-sounds.mid")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCrowdedMeasure)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDenseChords)->ArgName("channels")->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    qvbench::InstallProgramServices();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
