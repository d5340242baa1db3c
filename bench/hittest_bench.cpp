// The handle test of the score window on the 4 x 742 score of the layout
// benchmark, 1280 x 800 pixels at 100 %, with every laid-out item selected:
// one HandleAtPoint at a point of the middle page where no handle lies (it
// visits every selected entry, as a mouse move over a large selection does).
#include "bench/windowbench.h"
#include "layout/layoutengine.h"
#include "layout/layoutrecords.h"
#include "platform/graphics/fonts.h"
#include "scorewindow/drawpage.h"
#include "scorewindow/window.h"

#include <QApplication>
#include <QScrollBar>
#include <benchmark/benchmark.h>

using namespace qv;

namespace {

struct TSelectedScore : qvbench::TBenchWindow {
    QPoint empty;

    TSelectedScore() : TBenchWindow(false, false) {
        // Every layout item of every laid-out page.
        const int pages = LaidOutPageCount(score);
        for (int p = 0; p < pages; ++p) {
            TQVCalcPage* page = LaidOutPage(score, p);
            for (size_t s = 0; s < page->SystemCount && s < page->Systems.size(); ++s) {
                const TQVCalcSystem& system = *page->Systems[s];
                for (int c = system.FirstColumn; c < system.FirstColumn + system.ColumnCount; ++c) {
                    TQVColumnLayout* column = system.Piece ? system.Piece->GetColumnLayout(c) : nullptr;
                    for (size_t i = 0; column && i < column->ItemCount; ++i)
                        window->SelectItem(column->Items[i].get(), false);
                }
            }
            for (size_t i = 0; i < page->ItemCount; ++i) window->SelectItem(page->Items[i].get(), false);
        }
        // The middle page at the top of the view; a point in its top margin.
        const int middle = window->FPageCount / 2;
        int pos = window->FPagePlaces[static_cast<size_t>(middle)].Top;
        window->ScrollBarScroll(window->VertScrollBar(), TQVScrollCode::scPosition, pos);
        const TQVPixelRect view = window->GetViewRect();
        empty = QPoint((view.Left + view.Right) / 2, view.Top + 10);
    }
};

void BM_HandleAtPointWithEverythingSelected(benchmark::State& state) {
    static TSelectedScore s;
    int handle = 0;
    for (auto _ : state) benchmark::DoNotOptimize(handle = s.window->HandleAtPoint(s.empty));
    if (handle != 0) state.SkipWithError("a handle lies at the point");
    int entries = static_cast<int>(s.window->FSelObjects.size());
    s.window->ForEachSelectedMeasureItem([&](const TQVCalcItem&) { ++entries; });
    state.counters["entries"] = entries;
}

} // namespace

BENCHMARK(BM_HandleAtPointWithEverythingSelected)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return qvbench::RunWindowBenchmarks(argc, argv); }
