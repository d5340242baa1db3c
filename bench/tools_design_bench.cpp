// The Design palette's share of a cursor move: the style buttons show their
// values again (UpdateView) and are painted, as the screen gets them; and
// applying a tool to a document's score window (target, prototype,
// cursor), as every change of the active tool does.
#include "controls/buttons/charbutton.h"
#include "controls/settings/settingsstore.h"
#include "editing/editing.h"
#include "editor/document/documenthost.h"
#include "editor/document/fileeditor.h"
#include "editor/tools/design.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

using namespace qv;

namespace {

class TBenchHost : public TQVDocumentHost {
public:
    explicit TBenchHost(const std::string& file) : Store(file) {}
    TQVSettingsStore* SettingsStore() override { return &Store; }
    TFFileEditor* ActiveEditor() override { return Editor; }
    TQVSettingsStore Store;
    TFFileEditor* Editor = nullptr;
};

constexpr const char* StyleButtons[] = {"CBBrushColor", "CBLineColor", "CBBrushStyle", "CBLineStyle",
                                        "CBLineWidth",  "CBPointStyles"};

void BM_DesignCursorMove(benchmark::State& state) {
    QTemporaryDir dir;
    TBenchHost host((dir.path() + "/settings.ini").toStdString());
    TFDesign palette(host);
    palette.resize(palette.PreferredSize());
    QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        // Another value each time, as the selection under the cursor gives.
        palette.FStyle.LineWidth = 1 + step++ % 5;
        palette.UpdateView();
        for (const char* name : StyleButtons) {
            image.fill(Qt::white);
            QPainter painter(&image);
            palette.Button(name)->render(&painter);
        }
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_DesignCursorMove)->Unit(benchmark::kMicrosecond);

void BM_DesignApplyTool(benchmark::State& state) {
    QTemporaryDir dir;
    TBenchHost host((dir.path() + "/settings.ini").toStdString());
    TFFileEditor editor(host);
    EditingOf(*editor.QVScore).AddDefaultPiece();
    editor.PClient->resize(1280, 800);
    host.Editor = &editor;
    TFDesign palette(host);
    palette.Click("CBQuickDesign");
    const char* tools[] = {"CBLyric", "CBRectangle", "CBText", "CBPointDesign"};
    int step = 0;
    for (auto _ : state) {
        palette.Click(tools[step++ % 4]);
        benchmark::DoNotOptimize(palette.ToolTarget());
    }
}
BENCHMARK(BM_DesignApplyTool)->Unit(benchmark::kMicrosecond);

} // namespace
