// The main window's layout: Rotate (the tool area from the bottom to the
// right and back) in a 1280 x 800 window with its tool panels, offscreen,
// each step with the window painted again.
#include <benchmark/benchmark.h>

#include "editing/editing.h"
#include "controls/pages/pagecontrol.h"
#include "editor/shell/programmodule.h"
#include "interchange/interchange.h"
#include "layout/layoutengine.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace {

// The main form in a temporary settings folder, shown at 1280 x 800.
struct TShellBenchForm {
    QTemporaryDir Folder;
    std::unique_ptr<qv::TFProgramModule> Form;
    TShellBenchForm() {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Folder.filePath("config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(Folder.filePath("data")));
        qv::TQVShellStart start;
        start.SettingsFile = Folder.filePath("Quavertone7.ini").toStdString();
        start.ProgramFolder = std::string(QV_PROGRAM_DIR) + "/";
        Form = std::make_unique<qv::TFProgramModule>(start);
        Form->setWindowState(Qt::WindowNoState);
        Form->resize(1280, 800);
        Form->show();
        QApplication::processEvents();
    }
};

void BM_Rotate(benchmark::State& state) {
    TShellBenchForm bench;
    for (auto _ : state) {
        // The new layout and the window painted with it.
        bench.Form->CBRotateClick();
        bench.Form->repaint();
        benchmark::DoNotOptimize(bench.Form->PCTools->geometry());
    }
    state.counters["vertical"] = bench.Form->IsToolsVertical() ? 1 : 0;
}
BENCHMARK(BM_Rotate)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    qv::InstallLayoutEngine();
    qv::InstallEditing();
    qv::InstallInterchange();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
