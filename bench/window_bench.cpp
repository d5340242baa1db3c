// Frames of the score window on the 4 x 742 score of the layout benchmark,
// 1280 x 800 pixels at 100 %: each frame is a scroll or zoom step followed
// by the drawing of what it invalidated into the back buffer (the copy of
// the buffer to the screen is left out: it is one image copy).
//
// - BM_ScrollStep: the vertical scroll bar moved by 20 pixels (a line), back
//   and forth.
// - BM_ScrollLargeChange: moved by its large change (two thirds of a page),
//   back and forth.
// - BM_ZoomStep: 100 % to 125 % and back.
#include "bench/benchscore.h"
#include "layout/layoutengine.h"
#include "platform/graphics/fonts.h"
#include "scorewindow/window.h"

#include <QApplication>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <memory>

using namespace qv;

namespace {

struct TWindowOnScore {
    TQVScore score;
    QWidget host;
    TQVWindow* window = new TQVWindow(&host);

    TWindowOnScore() {
        qvbench::BuildScore(score);
        score.FLayoutLocked = false;
        score.Relayout(0, -1, -1);
        host.resize(1280, 800);
        window->setGeometry(0, 0, 1280, 800);
        window->SetScore(&score);
        window->Rule().SetVisible(false);
        window->FCursorBlink = false;
        host.show();
        Frame();
    }
    // The back buffer brought up to date (what the paint event does before
    // it copies the buffer to the screen).
    void Frame() { window->RenderPending(); }
    void Scroll(int delta) {
        QScrollBar* bar = window->VertScrollBar();
        int pos = bar->value() + delta;
        window->ScrollBarScroll(bar, TQVScrollCode::scPosition, pos);
        Frame();
    }
};

TWindowOnScore& Shared() {
    static TWindowOnScore s;
    return s;
}

void BM_ScrollStep(benchmark::State& state) {
    TWindowOnScore& s = Shared();
    int direction = 1;
    for (auto _ : state) {
        s.Scroll(20 * direction);
        direction = -direction;
    }
    state.counters["pages"] = s.window->FPageCount;
}

void BM_ScrollLargeChange(benchmark::State& state) {
    TWindowOnScore& s = Shared();
    const TQVPagePlace& first = s.window->FPagePlaces[0];
    const int large = (first.Bottom - first.Top) - (first.Bottom - first.Top) / 3;
    int direction = 1;
    for (auto _ : state) {
        s.Scroll(large * direction);
        direction = -direction;
    }
}

void BM_ZoomStep(benchmark::State& state) {
    TWindowOnScore& s = Shared();
    bool zoomed = false;
    for (auto _ : state) {
        zoomed = !zoomed;
        s.window->SetZoom(zoomed ? 125 : 100);
        s.Frame();
    }
    s.window->SetZoom(100);
}

} // namespace

BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollLargeChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomStep)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    RegisterMusicFonts(QV_PROGRAM_DIR);
    InstallLayoutEngine();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
