// A selection drag in the score window on the 4 x 742 score of the layout
// benchmark, 1280 x 800 pixels at 100 %, one note of the last measure of the
// first part selected and its page in view:
//
// - BM_DragMoveStep: one mouse-move step of the drag: the guides erased at
//   the old point and drawn at the new one, the provisional offsets stored,
//   and the invalidated areas drawn again into the back buffer.
// - BM_Drop: the drop: the outlines taken off, MoveSelectionBy one staff
//   space (up and down in turn), the relayout from the note's page and the
//   repaint into the back buffer. The relayout keeps the play order of the
//   columns before the note's page.
// - BM_WholePlayOrder: the play order of the whole score made again, as
//   every relayout did before it kept the order of the columns it did not
//   lay out again (the part of the drop that keeping saves).
#include "bench/windowbench.h"
#include "editing/editing.h"
#include "layout/layoutengine.h"
#include "layout/layoutrecords.h"
#include "model/measureitems.h"
#include "platform/graphics/fonts.h"
#include "scorewindow/drawpage.h"
#include "scorewindow/window.h"

#include <QApplication>
#include <QScrollBar>
#include <benchmark/benchmark.h>

using namespace qv;

namespace {

struct TDragOnScore : qvbench::TBenchWindow {
    TQVItem* note = nullptr;

    TDragOnScore() : TBenchWindow(true, true) {
        TQVMeasure* last = score.GetPiece(0)->GetPart(0)->GetMeasure(qvbench::Measures - 1);
        for (TQVItem* item : last->Items())
            if (item->ItemType() == itNote) {
                note = item;
                break;
            }
        window->RenderPending();
    }
    // The note's page scrolled into view and the note alone selected.
    TQVCalcItem* Select() {
        TQVWindow& w = *window;
        TQVCalcItem* entry = note ? note->LayoutItem : nullptr;
        if (!entry) return nullptr;
        const int page = w.ItemPageIndex(*entry);
        if (page < 0) return nullptr;
        int pos = w.FPagePlaces[static_cast<size_t>(page)].Top;
        if (w.VertScrollBar()->value() != pos + w.FPagesTop)
            w.ScrollBarScroll(w.VertScrollBar(), TQVScrollCode::scPosition, pos);
        if (!w.IsSelected(entry)) {
            w.ClearSelection(true);
            w.SelectItem(entry, false);
        }
        w.RenderPending();
        return entry;
    }
    // A drag armed at the centre of the note.
    QPoint Arm(TQVCalcItem& entry) {
        TQVWindow& w = *window;
        const TQVPixelRect r = w.CalcItemRect(entry, entry.Rect, true);
        w.FLastSelected = &entry;
        w.FSelectDrag = true;
        w.FDragMoving = true;
        w.FDragWaiting = false;
        w.FDragViewStyle = static_cast<uint8_t>(TQVViewStyle::vsAll);
        w.FDragOrigin = w.FDragPoint = QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        return w.FDragOrigin;
    }
};

TDragOnScore& Shared() {
    static TDragOnScore s;
    return s;
}

void BM_DragMoveStep(benchmark::State& state) {
    TDragOnScore& s = Shared();
    TQVCalcItem* entry = s.Select();
    if (!entry) {
        state.SkipWithError("the note is not laid out");
        return;
    }
    TQVWindow& w = *s.window;
    const QPoint origin = s.Arm(*entry);
    w.DrawDragFeedback(true);
    w.RenderPending();
    bool back = false;
    for (auto _ : state) {
        w.DrawDragFeedback(false);
        w.FDragPoint = origin + (back ? QPoint(3, -7) : QPoint(9, -15));
        w.DrawDragFeedback(true);
        w.RenderPending();
        back = !back;
    }
    w.FDragMoving = false;
    w.DrawDragFeedback(false);
    entry->DragState = 0;
    entry->Offset = {};
    w.InvalidateView();
    w.RenderPending();
    state.counters["page"] = w.ItemPageIndex(*entry);
}

void BM_Drop(benchmark::State& state) {
    TDragOnScore& s = Shared();
    TQVWindow& w = *s.window;
    bool up = true;
    for (auto _ : state) {
        state.PauseTiming();
        TQVCalcItem* entry = s.Select();
        if (!entry) {
            state.SkipWithError("the note is not laid out");
            return;
        }
        const int space = w.GetStaffSpacePixels(entry->Row);
        s.Arm(*entry);
        w.FDragPoint = w.FDragOrigin + QPoint(0, up ? -space : space);
        w.DrawDragFeedback(true);
        w.RenderPending();
        state.ResumeTiming();
        w.FDragMoving = false;
        w.DrawDragFeedback(false);
        const QPoint delta = w.FDragEndPoint - w.FDragOrigin;
        w.MoveSelectionBy(delta.x(), delta.y());
        w.RenderPending();
        up = !up;
    }
    state.counters["undo steps"] = s.score.GetUndoCount();
}

void BM_WholePlayOrder(benchmark::State& state) {
    TDragOnScore& s = Shared();
    auto* engine = dynamic_cast<TQVLayoutEngine*>(s.score.LayoutDriver());
    if (!engine) {
        state.SkipWithError("no layout engine");
        return;
    }
    for (auto _ : state)
        engine->ComputePlayOrder();
    state.counters["entries"] = s.score.GetPiece(0)->FPlayEntryCount;
}

} // namespace

BENCHMARK(BM_DragMoveStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Drop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholePlayOrder)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return qvbench::RunWindowBenchmarks(argc, argv, &InstallEditing); }
