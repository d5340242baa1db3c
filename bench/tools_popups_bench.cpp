// The page chooser of a 700-page score made, filled, shown and painted (what
// a click on the page button costs), and the colour popup opened.
#include "editor/tools/popups/pagepopups.h"
#include "editor/tools/popups/stylepopups.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

void BM_ChoosePage700Shown(benchmark::State& state) {
    QImage image(600, 460, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto* chooser = new qv::TFChoosePage;
        chooser->SetPageIndex(350);
        chooser->SetPageCount(700);
        chooser->show();
        QPainter painter(&image);
        chooser->render(&painter);
        painter.end();
        state.PauseTiming();
        delete chooser;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ChoosePage700Shown)->Unit(benchmark::kMillisecond);

void BM_ColorPopupShown(benchmark::State& state) {
    QImage image(115, 117, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto* popup = new qv::TFColors;
        popup->SetColor(0x0000FF);
        popup->show();
        QPainter painter(&image);
        popup->render(&painter);
        painter.end();
        state.PauseTiming();
        delete popup;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ColorPopupShown)->Unit(benchmark::kMillisecond);

} // namespace
