// Saving a document: the benchmark score (twice, as two movements: over 100
// pages, as the opening benchmark has it) open in a document form, saved over
// its native file with a backup copy made and two older copies pruned (the
// default settings keep one copy).
#include "bench/benchscore.h"
#include "editor/document/documenthost.h"
#include "editor/document/fileeditor.h"
#include "scorewindow/window.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace qv;

void BM_SaveWithBackups(benchmark::State& state) {
    const fs::path folder = fs::temp_directory_path() / ("document-save-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "Song.sfd";
    {
        TQVScore score;
        qvbench::BuildScore(score);
        qvbench::BuildScore(score);
        score.SaveToFile(file.string());
    }
    TQVDocumentHost host;
    auto editor = std::make_unique<TFFileEditor>(host);
    editor->SetHasFileName(true);
    editor->SetFileName(file.string());
    const int pages = editor->QVWindow->FPageCount;
    bool saved = true;
    for (auto _ : state) {
        state.PauseTiming();
        // The copy the last save left and an older one: both go.
        std::ofstream(folder / "Song.v0.sfb") << "old copy";
        editor->Modified = true;
        state.ResumeTiming();
        saved = editor->Save() && saved;
    }
    if (!saved) state.SkipWithError("a save failed");
    // The copies left (one: the newest).
    int copies = 0;
    for (const auto& entry : fs::directory_iterator(folder)) copies += entry.path().extension() == ".sfb";
    state.counters["copies"] = copies;
    state.counters["pages"] = pages;
    editor.reset();
    std::error_code error;
    fs::remove_all(folder, error);
}

BENCHMARK(BM_SaveWithBackups)->Unit(benchmark::kMillisecond);

} // namespace
