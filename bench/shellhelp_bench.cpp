// The help of the main form: a help topic shown in the help viewer, from
// the call to the page laid out and painted. The main form lives in a
// temporary folder and uses the build's help tree.
#include "bench/windowbench.h"
#include "editor/shell/helpviewer.h"
#include "editor/shell/programmodule.h"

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
        Folder = fs::temp_directory_path() / ("shellhelp-bench-" + std::to_string(::getpid()));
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

// Two topics in turn, so that every call loads a page.
void BM_HelpTopicShown(benchmark::State& state) {
    TFProgramModule& main = MainForm();
    const char* topics[] = {"Introduction", "References/NewComposition"};
    int next = 0;
    for (auto _ : state) {
        main.ShowHelpTopic(topics[next]);
        next ^= 1;
        QApplication::processEvents();
        benchmark::DoNotOptimize(main.HelpViewer()->grab());
    }
}
BENCHMARK(BM_HelpTopicShown)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const int result = qvbench::RunWindowBenchmarks(argc, argv);
    Form.reset();
    std::error_code error;
    if (!Folder.empty()) fs::remove_all(Folder, error);
    return result;
}
