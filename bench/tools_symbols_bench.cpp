// User symbols and the style list: the style list over 20 templates opened
// with the grid of its first element; one edit with its grid's values shown
// anew; the grid made anew; a library of 200 symbols read from its list file.
#include "editor/tools/stylelist.h"
#include "editor/tools/symbollibrary.h"
#include "model/graphics.h"
#include "model/text.h"
#include "playback/catalogs/styles.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

using namespace qv;
namespace fs = std::filesystem;

// The process id keeps two runs at the same time apart: "bench-styles" in process 4711 becomes
// "bench-styles-4711". Whatever is already there is deleted first, so a second call with the same
// name empties the folder again; a folder that does not exist is no error for remove_all.
fs::path BenchFolder(const std::string& name) {
    const fs::path folder = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// 20 templates of every kind.
fs::path StyleFolder() {
    // The static initialiser runs on the first call and later calls return the same path, so the
    // templates are written once and shared by the style cases. Each case calls this before its
    // loop, which keeps the writing out of the time.
    static const fs::path folder = [] {
        const fs::path f = BenchFolder("bench-styles");
        for (int i = 0; i < 20; ++i) {
            TQVStyle style;
            style.Name = "Style" + std::to_string(i);
            // The result of Get is dropped; the calls matter for what they do to the style before
            // Save writes it.
            for (uint32_t id = 1; id <= 51; ++id) style.Get(id);
            style.Save(f.string());
        }
        return f;
    }();
    return folder;
}

void BM_StyleListOpened(benchmark::State& state) {
    const std::string folder = StyleFolder().string();
    for (auto _ : state) {
        TFStyleList dialog;
        dialog.SetFolders(folder, {});
        benchmark::DoNotOptimize(dialog.NodeOf(1));
    }
}
BENCHMARK(BM_StyleListOpened)->Unit(benchmark::kMillisecond);

void BM_StyleListEdit(benchmark::State& state) {
    TFStyleList dialog;
    dialog.SetFolders(StyleFolder().string(), {});
    int step = 0;
    for (auto _ : state) {
        // The node is looked up again in each pass, so no pointer is carried across ApplyEdit; the
        // lookup is part of the time.
        TECPropertyNode* node = dialog.NodeOf(1);
        // The increment comes before the remainder, so the values run "1mm" to "49mm", then "0mm"
        // at step 50 and "1mm" at step 51. Two steps in a row never set the same value.
        node->SetValue(0, QString::number(++step % 50) + "mm");
        dialog.ApplyEdit(*node);
    }
}
BENCHMARK(BM_StyleListEdit)->Unit(benchmark::kMillisecond);

// The grid of an element made anew (another kind chosen).
void BM_StyleListGridBuilt(benchmark::State& state) {
    TFStyleList dialog;
    dialog.SetFolders(StyleFolder().string(), {});
    // The dialog is made and its folders are read in before the loop, so BuildGrid alone is timed.
    for (auto _ : state) dialog.BuildGrid();
}
BENCHMARK(BM_StyleListGridBuilt)->Unit(benchmark::kMillisecond);

void BM_SymbolLibraryRead(benchmark::State& state) {
    // The benchmark library may call this function several times while it settles the number of
    // iterations; each call starts from an emptied folder and writes the 200 symbols again,
    // untimed.
    const fs::path folder = BenchFolder("bench-symbols");
    const TQVSymbolFolders folders{(folder / "Templates").string(), {}};
    const std::string listFile = (folder / "Symbols.ini").string();
    {
        // The block ends this library before the timing starts, so the reads below use objects of
        // their own and cannot profit from what this one holds in memory.
        TQVSymbolLibrary library(folders, listFile);
        library.EnsureLoaded();
        for (int i = 0; i < 200; ++i) {
            auto d = std::make_unique<TQVSymbolDescription>();
            d->FileName = "symbol" + std::to_string(i);
            // The remainder spreads the symbols over Group0 to Group6: 200 = 7 * 28 + 4, so the
            // first four groups get 29 symbols and the other three 28.
            d->Group = "Group" + std::to_string(i % 7);
            new TQVText(d.get());
            new TQVLine(d.get());
            new TQVRectangle(d.get());
            // Saving must come before the move in the next line, which leaves d empty.
            d->SaveByName(folders);
            library.AddToSymbolLibrary(std::move(d));
        }
    }
    for (auto _ : state) {
        TQVSymbolLibrary library(folders, listFile);
        benchmark::DoNotOptimize(library.EnsureLoaded());
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_SymbolLibraryRead)->Unit(benchmark::kMillisecond);

} // namespace
