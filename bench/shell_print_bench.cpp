// Printing and the print preview on the 4 x 742 score of the layout
// benchmark (Release figures in the notes):
//
// - BM_PreviewFirstPage: the preview form made on the score, shown at
//   1280 x 800 and its first page painted into the window's back buffer,
//   then freed (the command's road up to the first painted page).
// - BM_PrintPdf20Pages: 20 pages of the score printed by a window of its own
//   through a printer in PDF format, the file written out.
#include "bench/windowbench.h"
#include "controls/settings/settingsstore.h"
#include "editor/shell/printpreview.h"
#include "scorewindow/drawpage.h"

#include <QPrinter>
#include <QTemporaryDir>

#include <memory>

using namespace qv;

namespace {

struct TPrintBench {
    TQVScore score;
    QTemporaryDir folder;
    std::unique_ptr<TQVSettingsStore> store;

    TPrintBench() {
        qvbench::BuildScore(score);
        score.FLayoutLocked = false;
        score.Relayout(0, -1, -1);
        store = std::make_unique<TQVSettingsStore>(folder.filePath("bench.ini").toStdString());
        store->WriteRegString("FPreviewModule", "Bounds", "0,0,1280,800");
        store->WriteRegString("FPreviewModule", "WindowState", "wsNormal");
    }
};

TPrintBench& Shared() {
    static TPrintBench s;
    return s;
}

void BM_PreviewFirstPage(benchmark::State& state) {
    TPrintBench& s = Shared();
    for (auto _ : state) {
        TFPreviewModule form(*s.store, nullptr);
        form.SetScore(&s.score, false);
        form.show();
        form.QVPreview->RenderPending();
        benchmark::DoNotOptimize(form.QVPreview->BackBuffer().constBits());
    }
    state.counters["pages"] = LaidOutPageCount(s.score);
}
BENCHMARK(BM_PreviewFirstPage)->Unit(benchmark::kMillisecond);

void BM_PrintPdf20Pages(benchmark::State& state) {
    TPrintBench& s = Shared();
    const QString file = s.folder.filePath("pages.pdf");
    for (auto _ : state) {
        TQVWindow window;
        window.SetScore(&s.score);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(1, 20);
        window.PrintScore(printer);
    }
}
BENCHMARK(BM_PrintPdf20Pages)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return qvbench::RunWindowBenchmarks(argc, argv); }
