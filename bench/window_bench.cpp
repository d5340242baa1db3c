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
// - BM_LeftClick: a left press and release (no event handlers) on a note of
//   the middle page, scrolled into view at 100 %: the cursor goes there and
//   the note is selected. The drawing of what it invalidated is left out.
// - BM_MouseMove: the mouse moved over that page (no button), back and forth
//   between two points: the hover cursor and the hints; with the argument 1
//   a note-entry tool target is set, and each move also finds the mouse
//   location (twice, for the old and the new point).
#include "bench/windowbench.h"
#include "layout/layoutengine.h"
#include "layout/layoutrecords.h"
#include "platform/graphics/fonts.h"
#include "scorewindow/drawpage.h"
#include "scorewindow/window.h"

#include <QApplication>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <memory>

using namespace qv;

namespace {

struct TWindowOnScore : qvbench::TBenchWindow {

    TWindowOnScore() : TBenchWindow(true, false) {}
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

// The centre of a note of the middle page in client pixels, the page
// scrolled to the top of the view.
QPoint MiddlePageNote(TWindowOnScore& s) {
    TQVWindow& w = *s.window;
    w.SetZoom(100);
    const int index = w.FPageCount / 2;
    const TQVCalcPage* page = LaidOutPage(s.score, index);
    if (!page) return {};
    int pos = w.FPagePlaces[static_cast<size_t>(index)].Top;
    w.ScrollBarScroll(w.VertScrollBar(), TQVScrollCode::scPosition, pos);
    s.Frame();
    const TQVPixelRect view = w.GetViewRect();
    for (size_t i = 0; i < page->SystemCount && i < page->Systems.size(); ++i) {
        const TQVCalcSystem& system = *page->Systems[i];
        for (int c = system.FirstColumn; c < system.FirstColumn + system.ColumnCount; ++c) {
            const TQVColumnLayout* column = system.Piece ? system.Piece->GetColumnLayout(c) : nullptr;
            if (!column) continue;
            for (int k = 0; k < column->ItemCount && k < static_cast<int>(column->Items.size()); ++k) {
                const TQVCalcItem& item = *column->Items[static_cast<size_t>(k)];
                if (!item.Item || item.Item->ItemType() != itNote || item.Kind != CalcKind::Element) continue;
                const TQVPixelRect r = w.CalcItemRect(item, item.Rect, true);
                const QPoint centre((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
                if (centre.x() > view.Left + 20 && centre.x() < view.Right - 20 &&
                    centre.y() > view.Top + 20 && centre.y() < view.Bottom - 20 && i > 0)
                    return centre;
            }
        }
    }
    return {};
}

void BM_LeftClick(benchmark::State& state) {
    TWindowOnScore& s = Shared();
    const QPoint note = MiddlePageNote(s);
    if (note.isNull()) {
        state.SkipWithError("no note on the middle page");
        return;
    }
    TQVWindow& w = *s.window;
    for (auto _ : state) {
        w.MouseDown(Qt::LeftButton, Qt::NoModifier, false, note.x(), note.y());
        w.MouseUp(Qt::LeftButton, Qt::NoModifier, note.x(), note.y());
        state.PauseTiming();
        s.Frame();
        state.ResumeTiming();
    }
    state.counters["page"] = w.FCursorPage;
    state.counters["measure"] = w.FCursorMeasure;
    state.counters["selected"] = w.FSelCount;
}

void BM_MouseMove(benchmark::State& state) {
    TWindowOnScore& s = Shared();
    const QPoint note = MiddlePageNote(s);
    if (note.isNull()) {
        state.SkipWithError("no note on the middle page");
        return;
    }
    TQVWindow& w = *s.window;
    w.FToolTarget = static_cast<uint8_t>(state.range(0));
    const QPoint other = note + QPoint(37, 23);
    bool back = false;
    for (auto _ : state) {
        const QPoint p = back ? note : other;
        w.MouseMove(Qt::NoModifier, p.x(), p.y());
        back = !back;
    }
    w.FToolTarget = 0;
    state.counters["measure"] = w.FMouseMeasure;
    state.counters["tick"] = w.FMouseTick;
}

} // namespace

BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollLargeChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeftClick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MouseMove)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return qvbench::RunWindowBenchmarks(argc, argv); }
