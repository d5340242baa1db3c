// The help viewer: a 300 KB page loaded and laid out, laid out again, a
// 200-page container's default page shown, and the view drawn.
#include "controls/help/xmlhelp.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

fs::path BenchFolder() {
    static const fs::path folder = [] {
        fs::path path = fs::temp_directory_path() / ("help-bench-" + std::to_string(::getpid()));
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A page of about the given size in the usual mix: headings, paragraphs
// with fonts and links, lists and sections.
std::string PageMarkup(size_t bytes) {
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

void PutU16(std::string& out, uint32_t v) { out += char(v & 0xFF); out += char((v >> 8) & 0xFF); }
void PutU32(std::string& out, uint32_t v) { for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF); }

std::string ContainerBytes(int pages) {
    std::vector<std::string> markups;
    for (int i = 0; i < pages; ++i) markups.push_back(PageMarkup(3000));
    std::string out;
    out += char(0xF0);
    PutU16(out, pages);
    std::vector<size_t> fields;
    for (int i = 0; i < pages; ++i) {
        const std::string name = "page" + std::to_string(1000 + (i * 7919) % pages) + ".xml";
        PutU16(out, static_cast<uint32_t>(name.size()));
        out += name;
        fields.push_back(out.size());
        PutU32(out, 0);
    }
    out += char(0xF2);
    PutU16(out, 0);
    for (int i = 0; i < pages; ++i) {
        const uint32_t offset = static_cast<uint32_t>(out.size());
        for (int k = 0; k < 4; ++k) out[fields[i] + k] = char((offset >> (8 * k)) & 0xFF);
        out += char(0xF1);
        PutU32(out, static_cast<uint32_t>(markups[i].size()));
        out += markups[i];
    }
    return out;
}

struct TViewer {
    qv::TECXMLHelp Viewer;
    TViewer() {
        Viewer.resize(600, 800);
        Viewer.show();
    }
};

void BM_Help_Load300KBPage(benchmark::State& state) {
    const std::string markup = PageMarkup(300 * 1024);
    const fs::path a = BenchFolder() / "page-a.xml", b = BenchFolder() / "page-b.xml";
    Write(a, markup);
    Write(b, markup);
    TViewer view;
    bool flip = false;
    for (auto _ : state) {
        view.Viewer.SetFileName((flip ? a : b).string());
        flip = !flip;
        benchmark::DoNotOptimize(view.Viewer.ContentHeight());
    }
    state.counters["items"] = view.Viewer.Layout().ItemCount;
}

void BM_Help_Relayout300KBPage(benchmark::State& state) {
    const fs::path a = BenchFolder() / "page-a.xml";
    Write(a, PageMarkup(300 * 1024));
    TViewer view;
    view.Viewer.SetFileName(a.string());
    int paragraph = 8;
    for (auto _ : state) {
        paragraph = paragraph == 8 ? 9 : 8;
        view.Viewer.SetParagraph(paragraph);
        benchmark::DoNotOptimize(view.Viewer.ContentHeight());
    }
}

void BM_Help_ContainerDefaultPage200(benchmark::State& state) {
    const fs::path file = BenchFolder() / "help.xcf";
    Write(file, ContainerBytes(200));
    TViewer view;
    view.Viewer.SetFileName(file.string());
    for (auto _ : state) {
        view.Viewer.ClearTopics(); // reads the container again and shows its first page
        benchmark::DoNotOptimize(view.Viewer.ContentHeight());
    }
}

void BM_Help_DrawView(benchmark::State& state) {
    const fs::path a = BenchFolder() / "page-a.xml";
    Write(a, PageMarkup(300 * 1024));
    TViewer view;
    view.Viewer.SetFileName(a.string());
    int y = 0;
    for (auto _ : state) {
        y = y == 0 ? 5000 : 0;
        view.Viewer.ScrollTo(0, y);
        benchmark::DoNotOptimize(view.Viewer.Picture().constBits());
    }
}

} // namespace

BENCHMARK(BM_Help_Load300KBPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Help_Relayout300KBPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Help_ContainerDefaultPage200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Help_DrawView)->Unit(benchmark::kMillisecond);
