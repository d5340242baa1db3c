// The Modify palette: its share of a cursor move (the toggles read again
// from the cursor's system, page, column and measure) and one
// press-and-hold step (Move up at the cursor in the last measure, with the
// relayout it makes), which must stay well inside the 100 ms repeat.
#include "bench/documentform.h"
#include "controls/buttons/charbutton.h"
#include "editor/document/documenthost.h"
#include "editor/tools/modify.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace qv;

namespace {

// The palette's host over one document form.
class TModifyBenchHost : public TQVModifyHost {
public:
    explicit TModifyBenchHost(TFFileEditor& editor) : Editor(editor) {}
    TFFileEditor* ActiveEditor() override { return &Editor; }
    TFFileEditor& Editor;
};

struct TModifyBench {
    TQVDocumentHost DocumentHost;
    std::unique_ptr<TFFileEditor> Editor = std::make_unique<TFFileEditor>(DocumentHost);
    TModifyBenchHost Host{*Editor};
    TFModify Palette{Host};

    TModifyBench() {
        qvbench::ShowBenchForm(*Editor);
        Palette.resize(Palette.PreferredSize());
    }
};

void BM_ModifyUpdateButtonsAtACursorMove(benchmark::State& state) {
    TModifyBench bench;
    TQVWindow& window = *bench.Editor->QVWindow;
    int measure = 0;
    for (auto _ : state) {
        state.PauseTiming();
        measure = (measure + 37) % qvbench::Measures;
        window.SetCursorMeasure(measure);
        state.ResumeTiming();
        bench.Palette.UpdateButtons();
    }
}

void BM_ModifyMoveUpStepInTheLastMeasure(benchmark::State& state) {
    TModifyBench bench;
    TQVWindow& window = *bench.Editor->QVWindow;
    window.SetCursorMeasure(qvbench::Measures - 1);
    TECCharButton& up = *bench.Palette.Button("CBMoveUp");
    TECCharButton& down = *bench.Palette.Button("CBMoveDown");
    bool goingUp = true;
    for (auto _ : state) {
        TECCharButton& button = goingUp ? up : down;
        bench.Palette.PressButton(button, false);
        bench.Palette.RepeatTick();
        bench.Palette.ReleaseButton(button);
        goingUp = !goingUp;
    }
    state.counters["page"] = window.FCursorPage;
    state.counters["steps"] = bench.Editor->QVScore->GetUndoCount();
}

} // namespace

BENCHMARK(BM_ModifyUpdateButtonsAtACursorMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModifyMoveUpStepInTheLastMeasure)->Unit(benchmark::kMillisecond);
