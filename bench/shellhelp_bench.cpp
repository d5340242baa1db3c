// The help of the main form: a help topic shown in the help viewer, from
// the call to the page laid out and painted; the news window opened on a
// large feed. The main form lives in a temporary folder and uses the
// build's help tree.
#include "bench/mainformbench.h"
#include "bench/windowbench.h"
#include "editor/shell/helpbubble.h"
#include "editor/shell/helpviewer.h"
#include "editor/shell/newswindow.h"
#include "editor/shell/tutorialscript.h"
#include "editor/shell/programmodule.h"

#include <QApplication>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace qv;

// Two topics in turn, so that every call loads a page.
void BM_HelpTopicShown(benchmark::State& state) {
    TFProgramModule& main = qvbench::SharedMainForm();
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

// A feed of about 1 MB: items with escaped paragraphs, lists and links.
void WriteLargeFeed(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>News</title>"
           "<description>Many items</description>\n";
    size_t written = 0;
    for (int i = 0; written < 1024 * 1024; ++i) {
        std::string item = "<item><title>Item " + std::to_string(i) +
                           "</title><pubDate>Wed, 16 Dec 2026 10:00:00 GMT</pubDate><link>https://example.org/" +
                           std::to_string(i) +
                           "</link><description>&lt;p&gt;The editor now prints booklets, lays out chord frames "
                           "and plays &amp;amp; records in one go.&lt;/p&gt;&lt;ul&gt;&lt;li&gt;First point"
                           "&lt;/li&gt;&lt;li&gt;&lt;a href=\"https://example.org/more\"&gt;More&lt;/a&gt;"
                           "&lt;/li&gt;&lt;/ul&gt;</description></item>\n";
        written += item.size();
        out << item;
    }
    out << "</channel></rss>\n";
}

void BM_NewsWindowOnLargeFeed(benchmark::State& state) {
    TFProgramModule& main = qvbench::SharedMainForm();
    main.MainTimer->stop();
    WriteLargeFeed(fs::path(TFProgramModule::UserDataFolder()) / "News" / "tessaline_news.rss");
    for (auto _ : state) {
        main.ANews->trigger();
        QWidget* window = main.NewsWindow;
        if (!window) {
            state.SkipWithError("no news window");
            break;
        }
        QApplication::processEvents();
        benchmark::DoNotOptimize(window->grab());
        delete window;
    }
}
BENCHMARK(BM_NewsWindowOnLargeFeed)->Unit(benchmark::kMillisecond);
// The main form's context topics with the bubble open: what every palette or
// tab change costs (the bubble reloads its pages each time).
void BM_UpdateHelperTopics(benchmark::State& state) {
    TFProgramModule& main = qvbench::SharedMainForm();
    main.ConnectHelpers();
    main.AHelperExecute();
    for (auto _ : state) {
        main.UpdateHelperTopics(false);
        QApplication::processEvents();
    }
    benchmark::DoNotOptimize(main.FHelperTopics);
}
BENCHMARK(BM_UpdateHelperTopics)->Unit(benchmark::kMillisecond);

// A lesson script of about 1 MB tokenized and assembled into steps.
void BM_TutorialScriptAssembled(benchmark::State& state) {
    std::string script = "<lesson>";
    while (script.size() < 1000000)
        script += "<step><moveto time=300><control><name>FProgramModule.PCTools</name><x>4</x></control></moveto></step>"
                  "<step><click time=40></click></step><step><help>Lesson1</help><show time=2000>Page.xml</show></step>"
                  "<step><type time=800>4444</type></step>";
    script += "</lesson>";
    // As the player reads it: tokens, then each step as it closes.
    size_t steps = 0;
    for (auto _ : state) {
        const THelpTokens tokens =
            TokenizeHelp(reinterpret_cast<const uint8_t*>(script.data()), script.size(), 0);
        TQVScriptAssembler assembler(tokens.MaxDepth);
        steps = 0;
        for (const THelpToken& token : tokens.Tokens)
            if (assembler.Feed(token)) benchmark::DoNotOptimize(assembler.TakeClosed()), ++steps;
        if (assembler.Finish()) ++steps;
    }
    state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_TutorialScriptAssembled)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return qvbench::RunWindowBenchmarks(argc, argv);
}
