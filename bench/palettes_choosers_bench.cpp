// The choosers: a drum chooser of 40 styles made and painted (what a click
// on the drum arrow costs), and a full repaint of the key chooser.
#include "editor/palettes/choosers.h"
#include "editor/palettes/drumstyles.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_DrumChooserOpen40(benchmark::State& state) {
    qv::TQVDrumStyles drums;
    static const uint8_t heads[] = {53, 211, 101, 102, 52};
    for (int i = 0; i < 40; ++i) {
        auto d = std::make_unique<qv::TECDrumDescription>();
        d->FName = "D" + std::to_string(i);
        d->FHead[qv::DrumHead::Glyph] = heads[i % 5];
        d->FLoaded = true;
        drums.Add(std::move(d));
    }
    QImage image(240, 260, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        qv::TFChooseDrum chooser(&drums);
        chooser.ShowHeadRow(true);
        chooser.BuildDrumButtons();
        chooser.SetDrum(12);
        QPainter painter(&image);
        chooser.render(&painter);
    }
}
BENCHMARK(BM_DrumChooserOpen40)->Unit(benchmark::kMillisecond);

void BM_KeyChooserRepaint(benchmark::State& state) {
    qv::TFChooseTone chooser;
    chooser.SetTone(13);
    QImage image(chooser.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        chooser.render(&painter);
    }
}
BENCHMARK(BM_KeyChooserRepaint)->Unit(benchmark::kMillisecond);

} // namespace
