// The items tree of a document over the benchmark score (4 parts x 742
// measures): from the command to the tree built and its window painted.
#include "bench/documentform.h"
#include "bench/windowbench.h"
#include "editor/document/documenthost.h"
#include "editor/document/fileeditor.h"
#include "editor/setup/items.h"

#include <QApplication>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

namespace {

using namespace qv;

int CountNodes(const QTreeWidgetItem* node) {
    int count = 1;
    for (int i = 0; i < node->childCount(); ++i) count += CountNodes(node->child(i));
    return count;
}

void BM_ItemsTreeShown(benchmark::State& state) {
    TQVDocumentHost host;
    TFFileEditor editor(host);
    qvbench::ShowBenchForm(editor);
    TFItems items;
    for (auto _ : state) {
        items.ShowFor(&editor);
        items.repaint();
        QApplication::processEvents();
    }
    int nodes = 0;
    for (int i = 0; i < items.TVItems->topLevelItemCount(); ++i) nodes += CountNodes(items.TVItems->topLevelItem(i));
    state.counters["nodes"] = nodes;
}
BENCHMARK(BM_ItemsTreeShown)->Unit(benchmark::kMillisecond);

} // namespace

#ifdef QV_SETUPITEMS_MAIN
int main(int argc, char** argv) { return qvbench::RunWindowBenchmarks(argc, argv); }
#endif
