// Glyph buttons and the scroll panel: painting a face and moving a row of
// tool buttons.
#include <benchmark/benchmark.h>

#include <QWidget>

#include "controls/buttons/charbutton.h"
#include "controls/scroll/scrollpanel.h"

namespace {

using namespace qv;

void BM_GlyphButtonFace(benchmark::State& state) {
    QWidget parent;
    TECCharButton button(&parent);
    button.resize(34, 28);
    button.SetFlat(true);
    button.SetBlackBorder(true);
    TQVFont font;
    font.Name = "Arial";
    font.Size = 14;
    button.SetFont(font);
    button.SetByte('#');
    button.SetExpandText("F5");
    button.SetDropWidth(10);
    for (auto _ : state) benchmark::DoNotOptimize(button.RenderFace());
}
BENCHMARK(BM_GlyphButtonFace)->Unit(benchmark::kMicrosecond);

// A palette row of 200 buttons scrolled right and back by arrow steps.
void BM_ScrollPanelSteps(benchmark::State& state) {
    TECScrollPanel panel;
    panel.resize(300, 40);
    for (int i = 0; i < 200; ++i) (new QWidget(&panel))->setGeometry(i * 26, 6, 24, 24);
    panel.SetStep(26);
    panel.UpdateButtons();
    for (auto _ : state) {
        panel.ScrollContent(-26, 0);
        panel.ScrollContent(26, 0);
    }
}
BENCHMARK(BM_ScrollPanelSteps)->Unit(benchmark::kMicrosecond);

} // namespace
