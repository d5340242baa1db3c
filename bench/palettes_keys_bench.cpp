// Enter in quick input with the quarter note down on the notes palette: the
// key event's code, the palette's handler, the form's entry at the cursor
// and the repainted back buffer, in the last measure of the benchmark score
// in a shown 1280 x 800 document form. And the palette's share: the same
// key with score operations that make nothing. Each entry is undone outside
// the timing.
#include "bench/benchscore.h"
#include "bench/documentform.h"
#include "controls/buttons/charbutton.h"
#include "editor/document/documenthost.h"
#include "editor/document/entryoperations.h"
#include "editor/document/fileeditor.h"
#include "editor/palettes/notes.h"
#include "model/note.h"
#include "model/score.h"
#include "scorewindow/window.h"

#include <QKeyEvent>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace qv;

class TKeysHost : public TQVDocumentHost {
public:
    TFFileEditor* Active = nullptr;
    TQVPaletteAccess* Tool = nullptr;
    TFFileEditor* ActiveEditor() override { return Active; }
    TQVPaletteAccess* GetActiveTool() override { return Tool; }
};

class TKeysForm {
public:
    TKeysHost Host;
    std::unique_ptr<TFFileEditor> Editor = std::make_unique<TFFileEditor>(Host);
    std::unique_ptr<TFNotes> Notes;

    TKeysForm() {
        qvbench::ShowBenchForm(*Editor);
        Host.Active = Editor.get();
        Notes = std::make_unique<TFNotes>(Host);
        Host.Tool = Notes.get();
        Notes->CBMultiplyNotesClick(*Notes->CBMultiplyNotes);
        Notes->CBNote4->SetDown(true);
        Window().MoveCursorTo(qvbench::Measures - 1, 0, false);
        Window().RememberCursor();
        Window().RenderPending();
    }
    TQVWindow& Window() { return *Editor->QVWindow; }
    // Enter as the key event gives it.
    void Enter() {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        int key = TFNotes::KeyCode(event);
        Notes->FormKeyDown(key, Qt::NoModifier);
    }
};

void BM_QuickEnter(benchmark::State& state) {
    TKeysForm form;
    TQVScore& score = *form.Editor->QVScore;
    int made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int undo = score.GetUndoCount();
        state.ResumeTiming();
        form.Enter();
        form.Window().RenderPending();
        state.PauseTiming();
        if (score.GetUndoCount() > undo) {
            ++made;
            score.Undo(1);
        }
        state.ResumeTiming();
    }
    state.counters["entered"] = benchmark::Counter(made, benchmark::Counter::kAvgIterations);
    state.SetLabel("last measure");
}

void BM_QuickEnterPaletteShare(benchmark::State& state) {
    TKeysForm form;
    auto silent = std::make_unique<qvbench::TSilentScore>(*form.Editor);
    qvbench::TSilentScore& score = *silent;
    form.Editor->SetEntryOperations(std::move(silent));
    for (auto _ : state) form.Enter();
    state.counters["entered"] = benchmark::Counter(score.Count, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_QuickEnter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickEnterPaletteShare)->Unit(benchmark::kMicrosecond);

} // namespace
