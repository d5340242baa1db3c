// Copy measure and Paste measure through the clipboard on the 4 x 742 score
// of the layout benchmark, in a score window of 1280 x 800 pixels at 100 %:
//
// - BM_CopyMeasures: the whole measures 100 to 199 of the four parts
//   selected, their measures clip written and put on the clipboard.
// - BM_PasteMeasures: that clip taken from the clipboard at measure 400:
//   read and checked whole, the 100 columns and 400 measures inserted in one
//   undo step and the score laid out again (undone outside the timing).
#include "bench/windowbench.h"
#include "editing/editing.h"
#include "layout/layoutengine.h"
#include "model/columnlayout.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "platform/graphics/fonts.h"
#include "scorewindow/notesclipboard.h"
#include "scorewindow/window.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using namespace qv;

namespace {

struct TClipboardWindow : qvbench::TBenchWindow {

    TClipboardWindow() : TBenchWindow(false, true) {
    }
    // Selects the measure areas of columns from..to of every part.
    void SelectMeasures(int from, int to) {
        window->ClearSelection(true);
        TQVPiece* piece = score.GetPiece(0);
        for (int c = from; c <= to; ++c) {
            TQVColumnLayout& column = *piece->ColumnLayouts()[static_cast<size_t>(c)];
            for (size_t i = 0; i < column.ItemCount; ++i)
                if (column.Items[i]->Kind == CalcKind::MeasureHandle)
                    window->SelectItem(column.Items[i].get(), false);
        }
    }
};

TClipboardWindow& Shared() {
    static TClipboardWindow s;
    return s;
}

void BM_CopyMeasures(benchmark::State& state) {
    TClipboardWindow& s = Shared();
    s.SelectMeasures(100, 199);
    for (auto _ : state)
        s.window->CopyMeasuresToClipboard();
    state.counters["bytes"] =
        static_cast<double>(TQVNotesClipboard::GetBuffer(TQVNotesClipboard::MeasuresFormat).size());
}

void BM_PasteMeasures(benchmark::State& state) {
    TClipboardWindow& s = Shared();
    s.SelectMeasures(100, 199);
    s.window->CopyMeasuresToClipboard();
    TQVPiece* piece = s.score.GetPiece(0);
    const int columns = piece->GetColumnCount();
    int inserted = 0;
    for (auto _ : state) {
        s.window->FCursorPiece = 0;
        s.window->FCursorMeasure = 400;
        s.window->FCursorTick = 0;
        s.window->PasteMeasuresFromClipboard();
        state.PauseTiming();
        inserted = piece->GetColumnCount() - columns;
        s.score.Undo(1);
        state.ResumeTiming();
    }
    state.counters["columns"] = inserted;
}

} // namespace

BENCHMARK(BM_CopyMeasures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteMeasures)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return qvbench::RunWindowBenchmarks(argc, argv, &InstallEditing); }
