// The element property dialogs: each made, filled, shown and painted once
// (target: under 50 ms each).
#include "bench/windowbench.h"
#include "editor/tools/barreharmonics.h"
#include "editor/tools/elementdialogs.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

// The caller names TDialog, while TFill is deduced from the second argument, so a case spells out
// its dialog class and passes any callable that accepts a reference to it. Construction, filling,
// showing, painting and destruction all happen inside the timed loop, so the reported time covers
// the dialog's whole life, including its destructor at the end of the loop body.
template <class TDialog, class TFill>
void ShowDialog(benchmark::State& state, TFill fill) {
    for (auto _ : state) {
        TDialog dialog(nullptr);
        fill(dialog);
        dialog.show();
        // No exec() runs here, so events queued by show() would stay undelivered; they are worked
        // off by hand before the picture is taken.
        QApplication::processEvents();
        // grab() renders the widget into a pixmap itself, so the painting is measured even if the
        // window system has not asked for it. Passing the result on keeps the compiler from
        // discarding it.
        benchmark::DoNotOptimize(dialog.grab());
    }
}

// The generic parameter lets this one constant serve dialogs of unrelated classes. A case that
// passes it measures the dialog as its constructor leaves it.
constexpr auto Plain = [](auto&) {};

void BM_ElementPauseCount(benchmark::State& state) { ShowDialog<qv::TFPauseCount>(state, Plain); }
// Registration runs during static initialisation, before main, and merely records the function.
// The dialog is made later, when the benchmarks run under the application that widgets need.
BENCHMARK(BM_ElementPauseCount)->Unit(benchmark::kMillisecond);

void BM_ElementBend(benchmark::State& state) { ShowDialog<qv::TFBendProperties>(state, Plain); }
BENCHMARK(BM_ElementBend)->Unit(benchmark::kMillisecond);

void BM_ElementRepeat(benchmark::State& state) { ShowDialog<qv::TFRepeatProperties>(state, Plain); }
BENCHMARK(BM_ElementRepeat)->Unit(benchmark::kMillisecond);

void BM_ElementClef(benchmark::State& state) { ShowDialog<qv::TFClefProperties>(state, Plain); }
BENCHMARK(BM_ElementClef)->Unit(benchmark::kMillisecond);

void BM_ElementToneEdit(benchmark::State& state) { ShowDialog<qv::TFToneEditProperties>(state, Plain); }
BENCHMARK(BM_ElementToneEdit)->Unit(benchmark::kMillisecond);

void BM_ElementToneForm(benchmark::State& state) {
    // The mode is set between construction and show(), so its cost counts and the first painting
    // already reflects it.
    ShowDialog<qv::TFToneForm>(state, [](qv::TFToneForm& d) { d.SetModifyMode(1); });
}
BENCHMARK(BM_ElementToneForm)->Unit(benchmark::kMillisecond);

void BM_ElementTuplet(benchmark::State& state) { ShowDialog<qv::TFTreoleProperties>(state, Plain); }
BENCHMARK(BM_ElementTuplet)->Unit(benchmark::kMillisecond);

void BM_ElementAccolade(benchmark::State& state) {
    ShowDialog<qv::TFAccoladeProperties>(state, [](qv::TFAccoladeProperties& d) { d.SetAccolade(1); });
}
BENCHMARK(BM_ElementAccolade)->Unit(benchmark::kMillisecond);

void BM_ElementPageNumber(benchmark::State& state) {
    // Both values are set before the dialog is shown, so one painting covers them and no repaint
    // for a later change enters the time.
    ShowDialog<qv::TFPageNumberProperties>(state, [](qv::TFPageNumberProperties& d) {
        d.SetNumberStyle(2);
        d.SetAlignment(6);
    });
}
BENCHMARK(BM_ElementPageNumber)->Unit(benchmark::kMillisecond);

void BM_ElementVolta(benchmark::State& state) { ShowDialog<qv::TFPartComposition>(state, Plain); }
BENCHMARK(BM_ElementVolta)->Unit(benchmark::kMillisecond);

void BM_ElementTripletFeel(benchmark::State& state) { ShowDialog<qv::TFBluseProperties>(state, Plain); }
BENCHMARK(BM_ElementTripletFeel)->Unit(benchmark::kMillisecond);

void BM_ElementBarre(benchmark::State& state) { ShowDialog<qv::TFBarreProperties>(state, Plain); }
BENCHMARK(BM_ElementBarre)->Unit(benchmark::kMillisecond);

void BM_ElementHarmonics(benchmark::State& state) {
    // The parameter type is written out here, unlike in Plain, because this setter belongs to the
    // one dialog class.
    ShowDialog<qv::TFFlajoletProperties>(state, [](qv::TFFlajoletProperties& d) { d.SetFret(20); });
}
BENCHMARK(BM_ElementHarmonics)->Unit(benchmark::kMillisecond);

} // namespace
