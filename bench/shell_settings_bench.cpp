// The settings dialog from the command to shown: made from the main form's
// settings (every page filled, the device and drum lists read), shown and
// painted once. The main form lives in a temporary folder.
#include "bench/windowbench.h"
#include "editor/shell/programmodule.h"
#include "editor/shell/settingsdialog.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace qv;

fs::path Folder;
std::unique_ptr<TFProgramModule> Form;

TFProgramModule& MainForm() {
    if (!Form) {
        Folder = fs::temp_directory_path() / ("settings-bench-" + std::to_string(::getpid()));
        fs::create_directories(Folder / "config");
        fs::create_directories(Folder / "data");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((Folder / "config").string()));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((Folder / "data").string()));
        TQVShellStart start;
        start.SettingsFile = (Folder / "config" / "Quavertone7.ini").string();
        start.ProgramFolder = std::string(QV_PROGRAM_DIR) + "/";
        Form = std::make_unique<TFProgramModule>(start);
    }
    return *Form;
}

void BM_SettingsDialogShown(benchmark::State& state) {
    TFProgramModule& main = MainForm();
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
    TFProgramModule& main = MainForm();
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
    const int result = qvbench::RunWindowBenchmarks(argc, argv);
    Form.reset();
    std::error_code error;
    if (!Folder.empty()) fs::remove_all(Folder, error);
    return result;
}
