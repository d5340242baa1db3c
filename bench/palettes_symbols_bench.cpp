// The Symbols palette: a full repaint of the docked palette (every button
// face of the expanded groups) into an image, as the screen gets it.
#include "controls/settings/settingsstore.h"
#include "editor/document/documenthost.h"
#include "editor/palettes/symbols.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

using namespace qv;

namespace {

// A host with a settings file of its own and the palette docked in a row.
class TBenchHost : public TQVDocumentHost {
public:
    explicit TBenchHost(const std::string& file) : Store(file) {}
    TQVSettingsStore* SettingsStore() override { return &Store; }
    TQVSettingsStore Store;
};

void BM_SymbolsFullRepaint(benchmark::State& state) {
    QTemporaryDir dir;
    TBenchHost host((dir.path() + "/settings.ini").toStdString());
    TFSymbols palette(host);
    palette.resize(palette.PreferredSize());
    palette.Click("CBForte");
    QImage image(palette.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        palette.render(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["width"] = palette.width();
}
BENCHMARK(BM_SymbolsFullRepaint)->Unit(benchmark::kMillisecond);

} // namespace
