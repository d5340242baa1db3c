// The page control: changing the active page of a control with 40 sheets,
// with the repaint that follows (tabs, pages and the shown sheet).
#include <benchmark/benchmark.h>

#include <QLabel>
#include <QString>

#include <memory>

#include "controls/pages/pagecontrol.h"

namespace {

std::unique_ptr<qv::TECPageControl> FortySheets(qv::TECPageOrientation orientation) {
    auto control = std::make_unique<qv::TECPageControl>();
    control->resize(800, 500);
    control->PageSetting().SetOrientation(orientation);
    control->SetBeveled(true);
    for (int i = 0; i < 40; ++i) {
        auto* sheet = new qv::TECTabSheet(control.get());
        sheet->SetCaption(QString("Document %1").arg(i + 1));
        new QLabel(QString("Contents of document %1").arg(i + 1), sheet);
    }
    control->show();
    return control;
}

// Each step activates another page and paints the control with its shown
// sheet into a picture (the offscreen platform paints nothing on repaint()).
void SetActivePageWithRepaint(benchmark::State& state) {
    auto control = FortySheets(static_cast<qv::TECPageOrientation>(state.range(0)));
    int next = 0;
    for (auto _ : state) {
        next = (next + 7) % control->GetPageCount();
        control->SetActivePage(control->GetPage(next));
        benchmark::DoNotOptimize(control->grab());
    }
}
// poBottom (tabs along the top) and poLeft (tabs on the right edge).
BENCHMARK(SetActivePageWithRepaint)->Arg(3)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
