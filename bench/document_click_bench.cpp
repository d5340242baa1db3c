// A click on the page of the benchmark score in a shown 1280 x 800 document
// form, with a quarter note as the notes palette's tool: the window's press
// (cursor, hit test), the form's entry at the mouse line, the release and
// the repainted back buffer, in the first or the last measure. And the
// form's own share of it: its press, click and release handlers with score
// operations that make nothing. Each entry is undone outside the timing.
#include "bench/benchscore.h"
#include "bench/documentform.h"
#include "editor/document/documenthost.h"
#include "editor/document/entryoperations.h"
#include "editor/document/fileeditor.h"
#include "editor/document/palette.h"
#include "model/note.h"
#include "scorewindow/window.h"

#include <QPoint>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace qv;

// The notes palette with one value down, in multiple input (not quick), as
// the host's active tool.
class TClickHost : public TQVDocumentHost {
public:
    class TValuePalette : public TQVPaletteAccess {
    public:
        std::string Value = "CBNote4";
        TQVPaletteKind Kind() override { return TQVPaletteKind::pkNotes; }
        bool Down(const std::string& name) override { return name == Value; }
    } Notes;
    TQVPaletteAccess* GetActiveTool() override { return &Notes; }
};

class TClickForm {
public:
    TClickHost Host;
    std::unique_ptr<TFFileEditor> Editor = std::make_unique<TFFileEditor>(Host);

    TClickForm() { qvbench::ShowBenchForm(*Editor); }
    TQVWindow& Window() { return *Editor->QVWindow; }
    // The point of the first part's middle staff line at the start of a
    // measure (-1: the last), the measure scrolled into view.
    QPoint MeasurePoint(int measure) {
        const int index = measure < 0 ? qvbench::Measures - 1 : measure;
        Window().MoveCursorTo(index, 0, false);
        Window().RenderPending();
        return Window().GetNotePoint(0, 0, 0, index, 0, 4, -1) + QPoint(2, 0);
    }
};

void BM_ClickEntry(benchmark::State& state) {
    TClickForm form;
    TQVScore& score = *form.Editor->QVScore;
    const int measure = static_cast<int>(state.range(0));
    int made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QPoint at = form.MeasurePoint(measure);
        const int undo = score.GetUndoCount();
        state.ResumeTiming();
        form.Window().MouseDown(Qt::LeftButton, Qt::NoModifier, false, at.x(), at.y());
        form.Window().MouseUp(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
        form.Window().RenderPending();
        state.PauseTiming();
        if (score.GetUndoCount() > undo) {
            ++made;
            score.Undo(1);
        }
        state.ResumeTiming();
    }
    state.counters["entered"] = benchmark::Counter(made, benchmark::Counter::kAvgIterations);
    state.SetLabel(measure < 0 ? "last measure" : "first measure");
}

void BM_ClickEntryFormShare(benchmark::State& state) {
    TClickForm form;
    auto silent = std::make_unique<qvbench::TSilentScore>(*form.Editor);
    qvbench::TSilentScore& score = *silent;
    form.Editor->SetEntryOperations(std::move(silent));
    const QPoint at = form.MeasurePoint(-1);
    for (auto _ : state) {
        form.Editor->QVWindowMouseDown(Qt::LeftButton, Qt::NoModifier, false, at.x(), at.y());
        form.Editor->QVWindowScoreClick();
        form.Editor->QVWindowMouseUp(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
    }
    state.counters["entered"] = benchmark::Counter(score.Count, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_ClickEntry)->Arg(0)->Arg(-1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClickEntryFormShare)->Unit(benchmark::kMicrosecond);

} // namespace
