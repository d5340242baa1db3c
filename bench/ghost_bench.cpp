// The insertion ghost following the mouse, on the 4 x 742 score of the
// layout benchmark in a 1280 x 800 window at 100 %, with a quarter-note tool
// (a quarter note as the prototype, tool target 1, the feedback shown).
//
// - BM_GhostFollowStep: one step of the ghost after a mouse move: the ghost
//   erased at the old mouse location, the mouse location found for the new
//   point, the ghost drawn there, both into the back buffer. The mouse goes
//   back and forth between two points near a note of the middle page (the
//   copy of the buffer to the screen is left out: it is one image copy).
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

struct TGhostWindow : qvbench::TBenchWindow {

    TGhostWindow() : TBenchWindow(true, false) {}
};

// The centre of a note of the middle page in client pixels, the page
// scrolled to the top of the view.
QPoint MiddlePageNote(TGhostWindow& s) {
    TQVWindow& w = *s.window;
    const int index = w.FPageCount / 2;
    const TQVCalcPage* page = LaidOutPage(s.score, index);
    if (!page) return {};
    int pos = w.FPagePlaces[static_cast<size_t>(index)].Top;
    w.ScrollBarScroll(w.VertScrollBar(), TQVScrollCode::scPosition, pos);
    w.RenderPending();
    const TQVPixelRect view = w.GetViewRect();
    for (size_t i = 1; i < page->SystemCount && i < page->Systems.size(); ++i) {
        const TQVCalcSystem& system = *page->Systems[i];
        for (int c = system.FirstColumn; c < system.FirstColumn + system.ColumnCount; ++c) {
            const TQVColumnLayout* column = system.Piece ? system.Piece->GetColumnLayout(c) : nullptr;
            if (!column) continue;
            for (int k = 0; k < column->ItemCount && k < static_cast<int>(column->Items.size()); ++k) {
                const TQVCalcItem& item = *column->Items[static_cast<size_t>(k)];
                if (!item.Item || item.Item->ItemType() != itNote || item.Kind != CalcKind::Element) continue;
                const TQVPixelRect r = w.CalcItemRect(item, item.Rect, true);
                const QPoint centre((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
                if (centre.x() > view.Left + 100 && centre.x() < view.Right - 100 &&
                    centre.y() > view.Top + 60 && centre.y() < view.Bottom - 60)
                    return centre;
            }
        }
    }
    return {};
}

void BM_GhostFollowStep(benchmark::State& state) {
    static TGhostWindow s;
    TQVWindow& w = *s.window;
    const QPoint note = MiddlePageNote(s);
    if (note.isNull()) {
        state.SkipWithError("no note on the middle page");
        return;
    }
    TQVItem* quarter = w.SetToolItem(itNote);
    quarter->Data().SetU16(NoteRec::Duration, 128);
    quarter->Data().SetU16(NoteRec::Length, 128);
    w.FToolTarget = 1;
    w.FNoteTool = true;
    w.FFeedbackShown = true;
    w.FDragPoint = note;
    w.UpdateMouseLocation(note, true);
    w.DrawToolFeedback(true);
    const QPoint other = note + QPoint(37, 23);
    bool back = false;
    for (auto _ : state) {
        const QPoint p = back ? note : other;
        w.DrawToolFeedback(false);
        w.FDragPoint = p;
        w.UpdateMouseLocation(p, true);
        w.DrawToolFeedback(true);
        back = !back;
    }
    w.DrawToolFeedback(false);
    state.counters["measure"] = w.FMouseMeasure;
    state.counters["tick"] = w.FMouseTick;
}

} // namespace

BENCHMARK(BM_GhostFollowStep)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return qvbench::RunWindowBenchmarks(argc, argv); }
