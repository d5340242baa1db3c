// The name, action, picture, music-character and chord-name dialogs: each
// made, filled, shown and painted once (target: under 50 ms each; the name
// dialog lists every installed font family: 100 ms).
#include "bench/windowbench.h"
#include "editor/chords/forms/chordeditor.h"
#include "editor/tools/namedialogs.h"
#include "editor/tools/picturedialogs.h"
#include "editor/tools/textproperties.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPlainTextEdit>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

using namespace qv;

// One showing per iteration of the dialog `make` returns.
void PaintDialogs(benchmark::State& state, const std::function<std::unique_ptr<QDialog>()>& make) {
    // The factory is called inside the timed loop, so whatever a case does in its lambda counts as
    // making and filling. The pointer frees the dialog at the end of each pass, after grab() has
    // painted it, so dialogs do not pile up over the iterations.
    for (auto _ : state) {
        std::unique_ptr<QDialog> dialog = make();
        dialog->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(dialog->grab());
    }
}

void BM_NamesNameDialog(benchmark::State& state) {
    // The lambda returns a pointer to the concrete dialog class, which converts to the
    // std::unique_ptr<QDialog> that PaintDialogs expects. The setters need the concrete type, so
    // they must be called before that conversion.
    PaintDialogs(state, [] {
        auto dialog = std::make_unique<TFNameProperties>(nullptr);
        TQVFont font;
        font.Name = "Liberation Serif";
        font.Size = 14;
        dialog->SetTextFont(font);
        TFNameProperties::SetLines(*dialog->MText, {"Violoncello"});
        return dialog;
    });
    // Counted after the loop, so this call adds nothing to the time. The number of families is
    // reported next to it because the cost of this dialog depends on the fonts installed on the
    // machine.
    state.counters["families"] = static_cast<double>(ScreenFontNames().size());
}
BENCHMARK(BM_NamesNameDialog)->Unit(benchmark::kMillisecond);

void BM_NamesActionDialog(benchmark::State& state) {
    PaintDialogs(state, [] {
        // The list of names is built anew in each pass and is therefore part of the measured time.
        auto dialog = std::make_unique<TFFunctionProperties>(nullptr, nullptr, std::vector<std::string>{"Coda", "Fine"});
        dialog->SetAction(TQVElementAction{TQVElementAction::Dynamic, 1, "", -20});
        return dialog;
    });
}
BENCHMARK(BM_NamesActionDialog)->Unit(benchmark::kMillisecond);

void BM_NamesImageDialog(benchmark::State& state) {
    // The picture is drawn, encoded as PNG and loaded once before the loop, so the encoding is not
    // timed.
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    TQVPicture picture;
    {
        // The buffer writes into this array through a pointer, so the array is declared first and
        // outlives it.
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        picture.NewGraphic(TQVGraphicKind::Png)->LoadFromBytes({data.begin(), data.end()});
    }
    // Capturing by reference is enough, since PaintDialogs makes its last call before it returns
    // and the picture lives until the end of this function.
    PaintDialogs(state, [&] {
        auto dialog = std::make_unique<TFImageProperties>(nullptr);
        dialog->SetPicture(picture);
        dialog->SetImageSize(400, 300);
        return dialog;
    });
}
BENCHMARK(BM_NamesImageDialog)->Unit(benchmark::kMillisecond);

void BM_NamesCharDialog(benchmark::State& state) {
    PaintDialogs(state, [] { return std::make_unique<TFCharProperties>(nullptr, nullptr, 1); });
}
BENCHMARK(BM_NamesCharDialog)->Unit(benchmark::kMillisecond);

void BM_NamesChordDialog(benchmark::State& state) {
    // The factory has to be set before the first dialog is made. The written return type makes the
    // lambda yield the base pointer the factory promises, not a TECChordEditor pointer.
    SetChordItemEditorFactory([](QWidget* parent) -> TQVChordItemEditor* { return new TECChordEditor(parent); });
    PaintDialogs(state, [] {
        auto dialog = std::make_unique<TFChordEditor>(nullptr);
        TQVChordToken root;
        root.Text = "Cmaj7";
        dialog->SetItems({root});
        return dialog;
    });
    // Withdrawn after the last dialog is gone, so the factory set here does not carry over into
    // cases that run later in the same process.
    SetChordItemEditorFactory(nullptr);
}
BENCHMARK(BM_NamesChordDialog)->Unit(benchmark::kMillisecond);

} // namespace
