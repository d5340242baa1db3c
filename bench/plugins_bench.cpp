// Plug-ins: the Plugins menu built from 100 description files, one run of
// the sample plug-in (load, run, unload) on the main form, and reading the
// 4 x 742 bench score, whose every object now carries its plug-in wrapper
// (compare with the same load in bench_model's ScoreFile benchmarks of a
// build without the wrappers).
#include <benchmark/benchmark.h>

#include "benchscore.h"
#include "mainformbench.h"
#include "editor/document/fileeditor.h"
#include "editor/shell/pluginmenu.h"
#include "editor/shell/programmodule.h"
#include "model/text.h"
#include "editing/editing.h"
#include "interchange/interchange.h"
#include "layout/layoutengine.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <fstream>

namespace {

// The main form with its plug-ins read from a folder of the bench's.
struct TPluginBenchForm : qvbench::TBenchMainForm {
    TPluginBenchForm() {
        QDir().mkpath(Folder.filePath("Plugins"));
        Form->PluginFolderOverride = Folder.filePath("Plugins").toStdString();
    }
    void Describe(int index, const std::string& section) {
        std::ofstream(Folder.filePath(QString("Plugins/p%1.ini").arg(index, 3, 10, QChar('0'))).toStdString())
            << "[Name]\nENU=Plug-in " << index << "\n[Section]\nENU=" << section << "\n[Library]\nName=p.so\n";
    }
};

void BM_PluginMenuOf100Files(benchmark::State& state) {
    TPluginBenchForm bench;
    for (int i = 0; i < 100; ++i) bench.Describe(i, i % 2 ? "Tools" : "");
    for (auto _ : state) bench.Form->BuildPluginMenu();
}
BENCHMARK(BM_PluginMenuOf100Files)->Unit(benchmark::kMillisecond);

// The sample makes two documents and closes one of them: the extra ones
// are closed outside the timing.
void BM_SamplePluginRun(benchmark::State& state) {
    TPluginBenchForm bench;
    qunsetenv("QV_SAMPLE_PLUGIN_REPORT");
    bench.Form->NewDefaultDocument();
    for (auto _ : state) {
        bench.Form->RunPluginLibrary("Sample", QV_SAMPLE_PLUGIN);
        state.PauseTiming();
        while (bench.Form->FEditors.size() > 1) bench.Form->CloseEditor(bench.Form->FEditors.back());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SamplePluginRun)->Unit(benchmark::kMillisecond);

// Load, run and unload alone: the sample only moves a text of the active
// document (the two new documents of the full run are the shell's cost).
void BM_SamplePluginLoadRunUnload(benchmark::State& state) {
    TPluginBenchForm bench;
    qunsetenv("QV_SAMPLE_PLUGIN_REPORT");
    qputenv("QV_SAMPLE_PLUGIN_TEXT_ONLY", "1");
    qv::TFFileEditor* editor = bench.Form->NewDefaultDocument();
    new qv::TQVText(editor->QVScore.get());
    for (auto _ : state) bench.Form->RunPluginLibrary("Sample", QV_SAMPLE_PLUGIN);
    qunsetenv("QV_SAMPLE_PLUGIN_TEXT_ONLY");
}
BENCHMARK(BM_SamplePluginLoadRunUnload)->Unit(benchmark::kMillisecond);

void BM_LoadBenchScoreWithWrappers(benchmark::State& state) {
    QTemporaryDir folder;
    const std::string file = folder.filePath("bench.sfd").toStdString();
    {
        qv::TQVScore score;
        qvbench::BuildScore(score);
        score.SaveToFile(file);
    }
    for (auto _ : state) {
        qv::TQVScore score;
        score.FLayoutLocked = true;
        score.LoadFromFile(file);
        benchmark::DoNotOptimize(score.GetPieceCount());
    }
}
BENCHMARK(BM_LoadBenchScoreWithWrappers)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qv::InstallLayoutEngine();
    qv::InstallEditing();
    qv::InstallInterchange();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
