// The settings dialog from the command to shown: made from the main form's
// settings (every page filled, the device and drum lists read), shown and
// painted once. The main form lives in a temporary folder.
#include "bench/mainformbench.h"
#include "bench/windowbench.h"
#include "editor/shell/programmodule.h"
#include "editor/shell/settingsdialog.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace qv;

void BM_SettingsDialogShown(benchmark::State& state) {
    TFProgramModule& main = qvbench::SharedMainForm();
    for (auto _ : state) {
        auto dialog = std::make_unique<TFSettingsModule>(main);
        dialog->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(dialog->grab());
        state.PauseTiming();
        dialog->done(QDialog::Rejected);
        dialog.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SettingsDialogShown)->Unit(benchmark::kMillisecond);

void BM_SettingsDialogOk(benchmark::State& state) {
    TFProgramModule& main = qvbench::SharedMainForm();
    for (auto _ : state) {
        state.PauseTiming();
        auto dialog = std::make_unique<TFSettingsModule>(main);
        state.ResumeTiming();
        dialog->done(QDialog::Accepted);
        state.PauseTiming();
        dialog.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SettingsDialogOk)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return qvbench::RunWindowBenchmarks(argc, argv);
}
