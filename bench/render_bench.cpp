// Drawing every page of a score of the layout benchmark's size (4 parts x
// 742 measures) into 96 ppi bitmaps, as the window paints them. The pages
// are laid out by hand in the layout's records (tests/render/testscores.h)
// until pagination makes them.
#include "scorewindow/drawpage.h"
#include "tests/render/testscores.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

using namespace qv;
using namespace qvtest;

namespace {

void BM_DrawPages(benchmark::State& state) {
    GeneratedScore score;
    const int pages = LaidOutPageCount(score.score);
    const TQVPage& page = *score.score.Page();
    TQVBitmapCanvas bitmap(page.GetPixelWidth(), page.GetPixelHeight());
    for (auto _ : state) {
        for (int p = 0; p < pages; ++p) {
            bitmap.SetBrush(clWhite);
            bitmap.FillRect(0, 0, page.GetPixelWidth(), page.GetPixelHeight());
            DrawPage(score.view, p, bitmap, bitmap, 100, 100, 0, 0, 0);
        }
    }
    int notes = 0;
    for (const auto& column : score.piece->ColumnLayouts())
        for (size_t i = 0; i < column->ItemCount; ++i)
            notes += column->Items[i]->Kind == CalcKind::Element && column->Items[i]->Item &&
                     column->Items[i]->Item->ItemType() == itNote;
    state.counters["pages"] = pages;
    state.counters["notes"] = notes;
    state.counters["per page"] =
        benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_DrawPages)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    RegisterMusicFonts(QV_PROGRAM_DIR);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
