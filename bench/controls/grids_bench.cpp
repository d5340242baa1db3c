// The property grid at the size of a long track list: 1,000 rows (250 nodes
// with 3 children each) and 3 value columns.
#include "controls/grids/propertyview.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

#include <memory>

using namespace qv;

namespace {

// 250 nodes with 3 children each give 250 * (3 + 1) = 1000 rows. The check in BM_PropertyGridBuild
// uses the same constants and expects one row more, 1001.
constexpr int kNodes = 250;
constexpr int kChildren = 3;

// A null first argument makes a top-level node, and passing node makes a child of it. The whole
// fill sits between BeginUpdate and EndUpdate, which must stay paired.
void Fill(TECPropertyView& view) {
    view.BeginUpdate();
    for (int i = 0; i < kNodes; ++i) {
        TECPropertyNode* node = view.AddNode(nullptr, QString("Track %1").arg(i + 1), esEdit, nullptr);
        node->SetEditType(etString);
        for (int v = 0; v < 3; ++v)
            node->SetValue(v, QString("Value %1.%2").arg(i).arg(v));
        for (int c = 0; c < kChildren; ++c) {
            TECPropertyNode* child = view.AddNode(node, QString("Property %1").arg(c + 1), esUpDown, nullptr);
            child->SetEditType(etInteger);
            // The numbers differ between neighbouring cells: node 2, child 1, value 2 gives 20 + 1
            // + 2 = 23.
            for (int v = 0; v < 3; ++v)
                child->SetValue(v, i * 10 + c + v);
        }
        // Every branch is opened, so the children count as rows too; the expected row count
        // depends on it.
        node->SetExpanded(true);
    }
    view.EndUpdate();
}

// Paints the whole view as a paint event does.
void Paint(TECPropertyView& view) {
    // The picture is created at the first call and reused, so later calls do not pay for its
    // allocation. Its size matches the one MakeView gives the view.
    static QImage target(400, 800, QImage::Format_ARGB32_Premultiplied);
    view.viewport()->render(&target);
}

// Four columns are one for the names and three for the values that Fill writes. The counts are set
// before the loop reaches for the single columns.
std::unique_ptr<TECPropertyView> MakeView() {
    auto view = std::make_unique<TECPropertyView>();
    view->resize(400, 800);
    view->SetColCount(4);
    view->SetColumnCount(4);
    view->SetDefaultRowHeight(18);
    const char* titles[] = {"Name", "Channel", "Volume", "Pan"};
    for (int c = 0; c < 4; ++c) {
        view->Column(c)->SetCaption(titles[c]);
        view->SetColWidth(c, 96);
    }
    view->show();
    return view;
}

// Only Fill is timed. Creating the view, checking the row count and destroying the view happen
// while the clock is stopped.
void BM_PropertyGridBuild(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto view = MakeView();
        state.ResumeTiming();
        Fill(*view);
        state.PauseTiming();
        if (view->RowCount() != kNodes * (kChildren + 1) + 1) state.SkipWithError("wrong row count");
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PropertyGridBuild)->Unit(benchmark::kMillisecond);

void BM_PropertyGridRepaint(benchmark::State& state) {
    auto view = MakeView();
    Fill(*view);
    for (auto _ : state)
        Paint(*view);
}
BENCHMARK(BM_PropertyGridRepaint)->Unit(benchmark::kMillisecond);

void BM_PropertyGridPageDown(benchmark::State& state) {
    auto view = MakeView();
    Fill(*view);
    Paint(*view);
    for (auto _ : state) {
        // On the last row another Page Down would have nowhere to go, so the cursor returns to the
        // top and is painted there with the clock stopped.
        if (view->Row() >= view->RowCount() - 1) {
            state.PauseTiming();
            view->FocusCell(0, 1);
            Paint(*view);
            state.ResumeTiming();
        }
        QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &key);
        Paint(*view);
    }
}
BENCHMARK(BM_PropertyGridPageDown)->Unit(benchmark::kMillisecond);

void BM_PropertyGridAccordionStep(benchmark::State& state) {
    auto view = MakeView();
    Fill(*view);
    view->SetAutoExpand(true);
    int next = 0;
    for (auto _ : state) {
        // Onto a collapsed top-level node: it opens, every other branch closes.
        next = (next + 97) % kNodes;
        // The step of 97 shares no factor with 250, so the walk (97, 194, 41 and so on) visits all
        // 250 nodes before one repeats. The node is selected first because ToggleCurrent works on
        // the current one.
        view->SelectNode(view->GetNode(next));
        view->ToggleCurrent();
        Paint(*view);
    }
}
BENCHMARK(BM_PropertyGridAccordionStep)->Unit(benchmark::kMillisecond);

} // namespace
