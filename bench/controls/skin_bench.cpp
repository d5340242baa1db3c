// The skin's frame painting (every paint draws it anew), the message box's
// layout and the picture slider's painting.
#include <benchmark/benchmark.h>

#include "controls/messageblock.h"
#include "controls/skin/formdesigner.h"
#include "controls/skin/skins.h"
#include "controls/trackbar/imagetrack.h"
#include "controls/trackbar/trackpictures.h"

#include <QWidget>

namespace {

void BM_SkinPaintsTheMainWindowFrame(benchmark::State& state) {
    QWidget form;
    form.resize(1024, 768);
    form.setWindowTitle("Quavertone - Sonata in C.sfd");
    // The skin is made once, before the loop, so the timed part is RenderWindow alone, drawing the
    // frame from the same size and title on each pass.
    qv::TECFormDesigner* designer = qv::MakeSkin(&form, 1);
    for (auto _ : state) benchmark::DoNotOptimize(designer->RenderWindow(true));
}
BENCHMARK(BM_SkinPaintsTheMainWindowFrame)->Unit(benchmark::kMicrosecond);

// What the form's paint event does: the frame's strips only.
void BM_SkinPaintEventOfTheMainWindow(benchmark::State& state) {
    QWidget form;
    form.resize(1024, 768);
    form.setWindowTitle("Quavertone - Sonata in C.sfd");
    qv::MakeSkin(&form, 1);
    QImage target(1024, 768, QImage::Format_RGB32);
    for (auto _ : state) {
        // QWidget::render paints the form straight into the image without showing it. The image
        // has the form's size and is made before the loop, so its allocation stays out of the
        // timing.
        form.render(&target);
        benchmark::DoNotOptimize(target.bits());
    }
}
BENCHMARK(BM_SkinPaintEventOfTheMainWindow)->Unit(benchmark::kMicrosecond);

void BM_MessageBoxLaysOutAThousandCharacters(benchmark::State& state) {
    // The phrase is 37 characters long: 27 copies give 999, still under 1000, so a 28th is added
    // and the text ends at 1036.
    std::string text;
    while (text.size() < 1000) text += "The score has been changed, save it; ";
    for (auto _ : state) {
        // The box is built from the text and destroyed again within each pass, so both are in the
        // measured time.
        qv::TFMessageBlock box("Quavertone", text, 1, 0x34, false);
        benchmark::DoNotOptimize(box.Lines().size());
    }
}
BENCHMARK(BM_MessageBoxLaysOutAThousandCharacters)->Unit(benchmark::kMicrosecond);

void BM_TrackBarPaints(benchmark::State& state) {
    qv::TECImageTrack track;
    qv::ApplyStandardTrackLook(track);
    track.resize(300, 18);
    track.SetPosition(40);
    for (auto _ : state) benchmark::DoNotOptimize(track.Render());
}
BENCHMARK(BM_TrackBarPaints)->Unit(benchmark::kMicrosecond);

} // namespace
