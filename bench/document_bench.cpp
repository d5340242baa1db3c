// Opening a document: the benchmark score (twice, as two movements) saved
// as a native file, opened
// into a new document form in a 1280 x 800 client panel up to the first
// painted back buffer; and its parts apart: reading the file, reading and
// laying it out, and the form's own making.
#include "bench/benchscore.h"
#include "bench/documentform.h"
#include "bench/windowbench.h"
#include "editing/editing.h"
#include "editor/document/documenthost.h"
#include "editor/document/entryoperations.h"
#include "editor/document/fileeditor.h"
#include "editor/document/palette.h"
#include "model/note.h"
#include "interchange/interchange.h"
#include "scorewindow/window.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace qv;

bool FileWritten = false;

// The benchmark score as a native file, written once per run.
const std::string& BenchFile() {
    static const std::string file = [] {
        FileWritten = true;
        const fs::path path = fs::temp_directory_path() / ("document-bench-" + std::to_string(::getpid()) + ".sfd");
        // The benchmark score and the same again as a second movement:
        // well over 100 pages.
        TQVScore score;
        qvbench::BuildScore(score);
        qvbench::BuildScore(score);
        score.SaveToFile(path.string());
        return path.string();
    }();
    return file;
}

void BM_OpenDocument(benchmark::State& state) {
    const std::string& file = BenchFile();
    TQVDocumentHost host;
    int pages = 0;
    for (auto _ : state) {
        auto editor = std::make_unique<TFFileEditor>(host);
        editor->PClient->resize(1280, 800);
        editor->PClient->show();
        editor->SetHasFileName(true);
        editor->SetFileName(file);
        editor->QVWindow->RenderPending();
        pages = editor->QVWindow->FPageCount;
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
}

// Reading the file alone (the layout held back).
void BM_ReadScoreFile(benchmark::State& state) {
    const std::string& file = BenchFile();
    for (auto _ : state) {
        auto score = std::make_unique<TQVScore>();
        score->FLayoutLocked = true;
        score->LoadFromFile(file);
        benchmark::DoNotOptimize(score->GetPieceCount());
        state.PauseTiming();
        score.reset();
        state.ResumeTiming();
    }
}

// Reading and laying out, as the form's load does.
void BM_ReadAndLayOut(benchmark::State& state) {
    const std::string& file = BenchFile();
    for (auto _ : state) {
        auto score = std::make_unique<TQVScore>();
        score->LoadFromFile(file);
        benchmark::DoNotOptimize(score->GetPieceCount());
        state.PauseTiming();
        score.reset();
        state.ResumeTiming();
    }
}

// The form's own share: its panels, buttons, menus, settings and window.
void BM_MakeForm(benchmark::State& state) {
    TQVDocumentHost host;
    for (auto _ : state) {
        auto editor = std::make_unique<TFFileEditor>(host);
        editor->PClient->resize(1280, 800);
        benchmark::DoNotOptimize(editor->QVWindow);
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}

// Key entry at the cursor: a quarter note from the notes palette entered
// at the cursor line in the first or the last measure of the benchmark
// score, in a shown 1280 x 800 form, the cursor moved on and the back
// buffer drawn again. Each entry is undone outside the timing.
class TQuarterPalette : public TQVPaletteAccess {
public:
    TQVPaletteKind Kind() override { return TQVPaletteKind::pkNotes; }
    bool Down(const std::string& name) override { return name == "CBNote4"; }
};

class TEntryBenchHost : public TQVDocumentHost {
public:
    TQuarterPalette Palette;
    TQVPaletteAccess* GetActiveTool() override { return &Palette; }
};

// Score operations that make nothing: what is left is the form's own work.
class TNoEntry : public TQVEntryOperations {
public:
    using TQVEntryOperations::TQVEntryOperations;
    TQVNote* InsertNote(const TQVPresentation&, int, int, int, const std::vector<int>*, uint8_t, uint8_t, bool,
                        uint16_t) override {
        return &Note;
    }
    TQVNote Note{nullptr};
};

struct TEntryBenchForm {
    TEntryBenchHost host;
    std::unique_ptr<TFFileEditor> editor = std::make_unique<TFFileEditor>(host);
    TEntryBenchForm() { qvbench::ShowBenchForm(*editor); }
    // The cursor at the start of a measure (-1: the last), on middle C.
    void PlaceCursor(int measure) {
        TQVWindow& window = *editor->QVWindow;
        window.MoveCursorTo(measure < 0 ? qvbench::Measures - 1 : measure, 0, true);
        window.FCursorLine = 60 - window.GetClefOffsetAt(-1, -1, -1, -1);
        window.RenderPending();
    }
};

void BM_KeyEntry(benchmark::State& state) {
    TEntryBenchForm form;
    TQVScore& score = *form.editor->QVScore;
    const int measure = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        form.PlaceCursor(measure);
        const int undo = score.GetUndoCount();
        state.ResumeTiming();
        form.editor->InsertAtCursor(false, true, true, true);
        form.editor->QVWindow->RenderPending();
        state.PauseTiming();
        if (score.GetUndoCount() > undo) score.Undo(1);
        state.ResumeTiming();
    }
    state.SetLabel(measure < 0 ? "last measure" : "first measure");
}

// The form's own share of a key entry: the frame, the palette's reading,
// the pitch and the advance, with score operations that make nothing.
void BM_KeyEntryFormShare(benchmark::State& state) {
    TEntryBenchForm form;
    form.editor->SetEntryOperations(std::make_unique<TNoEntry>(*form.editor));
    for (auto _ : state) {
        state.PauseTiming();
        form.PlaceCursor(-1);
        state.ResumeTiming();
        form.editor->InsertAtCursor(false, true, true, true);
    }
}

BENCHMARK(BM_KeyEntry)->Arg(0)->Arg(-1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyEntryFormShare)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadScoreFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndLayOut)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeForm)->Unit(benchmark::kMillisecond);

void Install() {
    InstallEditing();
    InstallInterchange();
}

} // namespace

int main(int argc, char** argv) {
    const int result = qvbench::RunWindowBenchmarks(argc, argv, Install);
    std::error_code error;
    if (FileWritten) fs::remove(BenchFile(), error);
    return result;
}
