// The whole road from a file to every page drawn, as a user meets it: each
// run is a new render-pages process (built beside this program) that opens
// the MusicXML quartet of the import benchmark (4 parts by 742 measures,
// about 4.7 MB, written by `bench_interchange --write-score`), lays it out
// and draws every page at 96 ppi without writing them. The time of a run is
// the road's total as render-pages measures it; the counters are its parts
// and the processor time of the road (which a busy machine does not
// stretch), means over the runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::filesystem::path Beside(const char* name) {
    return std::filesystem::canonical("/proc/self/exe").parent_path() / name;
}

// The quartet, written once into the temporary folder and removed at exit.
struct TScoreFile {
    std::filesystem::path Path;
    bool Made = false;
    TScoreFile() {
        Path = std::filesystem::temp_directory_path() / ("qv-road-" + std::to_string(getpid()) + ".xml");
        const std::string command = "QT_QPA_PLATFORM=offscreen '" + Beside("bench_interchange").string() +
                                    "' --write-score '" + Path.string() + "' 2>/dev/null";
        Made = std::system(command.c_str()) == 0 && std::filesystem::exists(Path);
    }
    ~TScoreFile() {
        std::error_code error;
        std::filesystem::remove(Path, error);
    }
};

void BM_FileToEveryPageDrawn(benchmark::State& state) {
    static const TScoreFile score;
    if (!score.Made) {
        state.SkipWithError("bench_interchange could not write the score");
        return;
    }
    const std::string command = "QT_QPA_PLATFORM=offscreen '" + Beside("render-pages").string() +
                                "' --no-write '" + score.Path.string() + "' /tmp 2>/dev/null";
    double load = 0, layout = 0, draw = 0, processor = 0;
    int pages = 0, runs = 0;
    for (auto _ : state) {
        FILE* child = popen(command.c_str(), "r");
        double l = 0, y = 0, d = 0, total = 0, p = 0;
        const bool read =
            child && std::fscanf(child,
                                 "%d pages; load %lf ms, layout %lf ms, draw %lf ms; total %lf ms, "
                                 "processor %lf ms",
                                 &pages, &l, &y, &d, &total, &p) == 6;
        if (child) pclose(child);
        if (!read) {
            state.SkipWithError("render-pages gave no times");
            break;
        }
        state.SetIterationTime(total / 1000);
        load += l;
        layout += y;
        draw += d;
        processor += p;
        ++runs;
    }
    if (runs == 0) return;
    state.counters["pages"] = pages;
    state.counters["load_ms"] = load / runs;
    state.counters["layout_ms"] = layout / runs;
    state.counters["draw_ms"] = draw / runs;
    state.counters["cpu_ms"] = processor / runs;
}

} // namespace

BENCHMARK(BM_FileToEveryPageDrawn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
