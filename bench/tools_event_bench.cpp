// The MIDI event dialog made, given a message and painted (what a click on
// "Edit event" costs before the dialog shows), one case per kind of
// message; and the two choosers made and painted.
#include "editor/tools/eventdialog.h"
#include "editor/tools/popups/choosecontrol.h"
#include "editor/tools/popups/choosepitch.h"
#include "model/score.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

const char* const Events[] = {"903C64", "992664", "B0075A", "C50A", "E00040", "FF054C6100"};

void BM_EventDialogOpen(benchmark::State& state) {
    qv::TQVScore score;
    for (int key = 35; key <= 81; ++key) score.SetDrumMapEntry(static_cast<uint8_t>(key), "Drum " + std::to_string(key), true, 60, 0);
    const char* event = Events[state.range(0)];
    QImage image(430, 270, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        qv::TFEventProperties dialog(nullptr, &score);
        dialog.SetEvent(event);
        QPainter painter(&image);
        dialog.render(&painter);
    }
    state.SetLabel(event);
}
BENCHMARK(BM_EventDialogOpen)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

void BM_ChoosePitchOpen(benchmark::State& state) {
    QImage image(200, 210, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto* chooser = new qv::TFChoosePitch;
        chooser->SetOctaveNumbering(1);
        chooser->SetPitch(127);
        QPainter painter(&image);
        chooser->render(&painter);
        delete chooser;
    }
}
BENCHMARK(BM_ChoosePitchOpen)->Unit(benchmark::kMillisecond);

void BM_ChooseControlOpen(benchmark::State& state) {
    QImage image(240, 300, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        qv::TFChooseControl chooser;
        chooser.SetControl(127);
        QPainter painter(&image);
        chooser.render(&painter);
    }
}
BENCHMARK(BM_ChooseControlOpen)->Unit(benchmark::kMillisecond);

} // namespace
