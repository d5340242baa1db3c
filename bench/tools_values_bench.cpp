// The time-signature, link, tempo, grace-note and numbering dialogs: each
// made, filled as its opener fills it, and painted once (target: under
// 50 ms each).
#include "editor/tools/linkproperties.h"
#include "editor/tools/tempodialogs.h"
#include "editor/tools/timesignature.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

// Makes a dialog, paints it into an image, frees it.
void MakeAndPaint(benchmark::State& state, const std::function<std::unique_ptr<QWidget>()>& make) {
    // The dialog is never shown: render() paints it straight into the image, so neither a window
    // nor the event loop enters the time. Making, filling, painting and freeing the dialog are all
    // inside the loop, as is allocating the image.
    for (auto _ : state) {
        std::unique_ptr<QWidget> dialog = make();
        // The image is made after the factory has filled the dialog, so it takes the size the
        // dialog has then.
        QImage image(dialog->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        dialog->render(&painter);
        // Painting is closed explicitly so that the pixels are complete and no painter is active
        // on the image when bits() is called.
        painter.end();
        benchmark::DoNotOptimize(image.bits());
    }
}

void BM_TimeSignatureDialog(benchmark::State& state) {
    // The concrete pointer returned here converts to std::unique_ptr<QWidget>; QWidget's virtual
    // destructor lets MakeAndPaint free the dialog correctly through the base class.
    MakeAndPaint(state, [] {
        auto dialog = std::make_unique<qv::TFSizeProperties>(nullptr);
        dialog->SetTimeSignature(0x0708);
        dialog->SetSignatureFlags(0x20);
        // Both bits go in with one call, as 0x40 | 0x08 = 0x48.
        dialog->SetDisplayFlags(0x40 | 0x08);
        return dialog;
    });
}
BENCHMARK(BM_TimeSignatureDialog)->Unit(benchmark::kMillisecond);

void BM_LinkDialog(benchmark::State& state) {
    MakeAndPaint(state, [] {
        auto dialog = std::make_unique<qv::TFLinkProperties>(nullptr);
        dialog->SetLink("doc://section:2,measure:5");
        return dialog;
    });
}
BENCHMARK(BM_LinkDialog)->Unit(benchmark::kMillisecond);

void BM_TempoDialog(benchmark::State& state) {
    MakeAndPaint(state, [] {
        auto dialog = std::make_unique<qv::TFTempoProperties>(nullptr);
        // Both values are set inside the factory, so the time includes what the setters do and the
        // one painting shows the dialog filled.
        dialog->SetNoteValue(2);
        dialog->SetTempo(120);
        return dialog;
    });
}
BENCHMARK(BM_TempoDialog)->Unit(benchmark::kMillisecond);

void BM_GraceNoteDialog(benchmark::State& state) {
    MakeAndPaint(state, [] {
        auto dialog = std::make_unique<qv::TFVorschlagProperties>(nullptr);
        dialog->SetDuration(32);
        return dialog;
    });
}
BENCHMARK(BM_GraceNoteDialog)->Unit(benchmark::kMillisecond);

void BM_RehearsalNumberDialog(benchmark::State& state) {
    // The lambda captures nothing, so each pass builds its dialog from the same constants and the
    // iterations stay comparable.
    MakeAndPaint(state, [] {
        auto dialog = std::make_unique<qv::TFRehearsalMarkCount>(nullptr);
        dialog->SetDigits(true);
        dialog->SetNumber(12);
        return dialog;
    });
}
BENCHMARK(BM_RehearsalNumberDialog)->Unit(benchmark::kMillisecond);

void BM_VoiceNumberDialog(benchmark::State& state) {
    // No setter is called, so this case measures the dialog as constructed, with no share for
    // filling.
    MakeAndPaint(state, [] { return std::make_unique<qv::TFVoiceNumberProperties>(nullptr); });
}
BENCHMARK(BM_VoiceNumberDialog)->Unit(benchmark::kMillisecond);

} // namespace
