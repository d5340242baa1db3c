// The help viewer: a 300 KB page loaded and laid out, laid out again, a
// 200-page container's default page shown, and the view drawn.
#include "controls/help/xmlhelp.h"
#include "tests/controls/help/helpfiles.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The folder is made once, at the first call, and later calls return the same path. The process id
// in its name keeps runs at the same time from writing to each other's files.
fs::path BenchFolder() {
    static const fs::path folder = [] {
        fs::path path = fs::temp_directory_path() / ("help-bench-" + std::to_string(::getpid()));
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

// A page of about the given size in the usual mix: headings, paragraphs
// with fonts and links, lists and sections.
std::string PageMarkup(size_t bytes) {
    // Whole chapters are added until the size is reached, so the result is valid markup but runs
    // over by up to a chapter and the closing tag. A size of 5 or less gives an empty page, as the
    // opening tag alone is that long.
    std::string markup = "<xml>";
    for (int i = 0; markup.size() < bytes; ++i) {
        markup += "<text><font size=12 style=bold color=800000>Chapter " + std::to_string(i) + "</font></text><line/>";
        markup += "<p>The score window shows the pages of a score; a click puts the cursor on a staff, and the "
                  "palettes insert notes, rests and marks at the cursor. <font style=italic>Hold Shift</font> "
                  "to select a range (of measures, staves or voices); see <href url=\"topic:select\">selecting"
                  "</href> for more.</p>";
        markup += "<ul><li>Notes and rests</li><li>Marks and <font color=0000C0>symbols</font></li>"
                  "<ul><li>Dynamics, articulations, ornaments</li></ul></ul>";
        markup += "<more open=\"More...\" close=\"Less\"><text>Each staff holds up to four voices; the "
                  "voice buttons choose the one that note entry writes into.</text></more><br/>";
    }
    return markup + "</xml>";
}

std::vector<uint8_t> ContainerBytes(int pages) {
    qvhelptest::TContainer container;
    // The multiplication shuffles the page names: for 200 pages the first three are page1000,
    // page1119 and page1038. 7919 is prime, so the names are distinct unless the page count is a
    // multiple of it.
    for (int i = 0; i < pages; ++i)
        container.Pages.push_back({"page" + std::to_string(1000 + (i * 7919) % pages) + ".xml", PageMarkup(3000)});
    return container.Build();
}

// Shows the viewer at one fixed size, so all benchmarks here lay out their text for the same
// width.
struct TViewer {
    qv::TECXMLHelp Viewer;
    TViewer() {
        Viewer.resize(600, 800);
        Viewer.show();
    }
};

// Two files with the same content take turns, so each step names a file other than the one shown
// while the work stays equal. Both are written before the loop and not timed.
void BM_Help_Load300KBPage(benchmark::State& state) {
    const std::string markup = PageMarkup(300 * 1024);
    const fs::path a = BenchFolder() / "page-a.xml", b = BenchFolder() / "page-b.xml";
    qvhelptest::WriteFile(a, markup);
    qvhelptest::WriteFile(b, markup);
    TViewer view;
    bool flip = false;
    for (auto _ : state) {
        view.Viewer.SetFileName((flip ? a : b).string());
        flip = !flip;
        benchmark::DoNotOptimize(view.Viewer.ContentHeight());
    }
    // Read once after the loop, this reports the number of layout items next to the time.
    state.counters["items"] = view.Viewer.Layout().ItemCount;
}

void BM_Help_Relayout300KBPage(benchmark::State& state) {
    const fs::path a = BenchFolder() / "page-a.xml";
    qvhelptest::WriteFile(a, PageMarkup(300 * 1024));
    TViewer view;
    view.Viewer.SetFileName(a.string());
    // Starting at 8 makes the first step set 9. From there the value alternates, so no step sets
    // the paragraph it already has.
    int paragraph = 8;
    for (auto _ : state) {
        paragraph = paragraph == 8 ? 9 : 8;
        view.Viewer.SetParagraph(paragraph);
        benchmark::DoNotOptimize(view.Viewer.ContentHeight());
    }
}

// The container is built, written and opened once before the loop; the timed step is the reload
// through ClearTopics.
void BM_Help_ContainerDefaultPage200(benchmark::State& state) {
    const fs::path file = BenchFolder() / "help.xcf";
    qvhelptest::WriteFile(file, ContainerBytes(200));
    TViewer view;
    view.Viewer.SetFileName(file.string());
    for (auto _ : state) {
        view.Viewer.ClearTopics(); // reads the container again and shows its first page
        benchmark::DoNotOptimize(view.Viewer.ContentHeight());
    }
}

void BM_Help_DrawView(benchmark::State& state) {
    const fs::path a = BenchFolder() / "page-a.xml";
    qvhelptest::WriteFile(a, PageMarkup(300 * 1024));
    TViewer view;
    view.Viewer.SetFileName(a.string());
    int y = 0;
    for (auto _ : state) {
        // The position flips between 5000 and 0, so each step asks for a real scroll and not for
        // the place already shown.
        y = y == 0 ? 5000 : 0;
        view.Viewer.ScrollTo(0, y);
        benchmark::DoNotOptimize(view.Viewer.Picture().constBits());
    }
}

} // namespace

// The functions are in the unnamed namespace above but remain visible to the rest of this file, so
// they can be registered out here.
BENCHMARK(BM_Help_Load300KBPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Help_Relayout300KBPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Help_ContainerDefaultPage200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Help_DrawView)->Unit(benchmark::kMillisecond);
