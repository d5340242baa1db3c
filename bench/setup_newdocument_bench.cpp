// The setup previews and the new document: the twentieth instrument built
// into a preview (seven chosen, then thirteen more at once) and painted, and
// the new document made from a 20-part wizard score up to its first paint.
// Each case reports its parts in milliseconds beside the total.
#include "bench/mainformbench.h"
#include "bench/windowbench.h"

#include "editor/document/fileeditor.h"
#include "editor/setup/scorebuild.h"
#include "model/movement.h"
#include "model/score.h"
#include "playback/catalogs/instruments.h"
#include "scorewindow/drawpage.h"
#include "scorewindow/window.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>
#include <vector>

namespace {

using namespace qv;
using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Twenty instruments of an orchestra with a piano, a guitar with its
// tablature and a drum, in the order a user picks them.
std::vector<const TQVInstrumentDescription*> Orchestra(TQVDocumentHost& host, int count) {
    static const int programs[] = {73, 71, 68, 70, 60, 56, 57, 58, 47, 0, 24, 116, 46, 52, 40, 40, 41, 42, 43, 48};
    TQVInstruments* catalog = host.Instruments();
    if (!catalog || catalog->GetCount() == 0) throw std::runtime_error("no instrument catalog");
    std::vector<const TQVInstrumentDescription*> chosen;
    for (int i = 0; i < count; ++i) {
        const TQVInstrumentDescription* d = catalog->FindByProgram(static_cast<uint8_t>(programs[i]));
        chosen.push_back(d ? d : catalog->Get(0));
    }
    return chosen;
}

// A preview as the setup dialogs show it: a simple-style window without
// rulers over a score with the new piece's skeleton.
struct TPreview {
    TQVScore Score;
    QWidget Host;
    TQVWindow* Window = new TQVWindow(&Host);

    explicit TPreview(TQVDocumentHost& host) {
        Score.SuspendUndo(true);
        Host.resize(1280, 800);
        Window->setGeometry(0, 0, 1280, 800);
        Window->Style = TQVWindowStyle::wsSimple;
        Window->Rule().SetVisible(false);
        Window->FCursorBlink = false;
        Window->SetScore(&Score);
        Window->SetZoom(25);
        BuildSkeleton(host, Score, TQVSkeleton{});
        Host.show();
    }
    void Build(TQVDocumentHost& host, int count) {
        BuildPartsFromInstruments(host, Score, *Score.GetPiece(0), Orchestra(host, count), TQVInstrumentBuild{});
    }
};

void BM_SetupPreviewTwentiethInstrument(benchmark::State& state) {
    TFProgramModule& main = qvbench::SharedMainForm();
    TPreview preview(main);
    double build = 0, paint = 0;
    for (auto _ : state) {
        state.PauseTiming();
        preview.Build(main, 7);
        preview.Window->RenderPending();
        state.ResumeTiming();
        const Clock::time_point t0 = Clock::now();
        preview.Build(main, 20);
        const Clock::time_point t1 = Clock::now();
        preview.Window->RenderPending();
        const Clock::time_point t2 = Clock::now();
        build += Milliseconds(t0, t1);
        paint += Milliseconds(t1, t2);
    }
    if (preview.Score.GetPiece(0)->GetPartCount() != 20 || LaidOutPageCount(preview.Score) == 0)
        state.SkipWithError("the preview has no 20 parts laid out");
    state.counters["pages"] = LaidOutPageCount(preview.Score);
    state.counters["build_ms"] = benchmark::Counter(build, benchmark::Counter::kAvgIterations);
    state.counters["paint_ms"] = benchmark::Counter(paint, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SetupPreviewTwentiethInstrument)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// From the wizard's OK (its 20-part score handed over) to the first paint of
// the new document: the copy, the document made and laid out, the paint.
void BM_SetupNewDocumentFromWizard(benchmark::State& state) {
    qvbench::SharedMainForm();
    qvbench::SharedBenchMainForm->Show();
    TFProgramModule& main = *qvbench::SharedBenchMainForm->Form;
    TPreview wizard(main);
    wizard.Build(main, 20);
    double copy = 0, make = 0, paint = 0;
    main.Dialogs.NewScore = [&](TQVShellDialogs::TNewScore& request) {
        request.Apply = [&](TQVScore& score) {
            const Clock::time_point t0 = Clock::now();
            score.Assign(wizard.Score);
            copy += Milliseconds(t0, Clock::now());
        };
        return true;
    };
    int parts = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        TFFileEditor* editor = main.NewDocument(false);
        const Clock::time_point t1 = Clock::now();
        if (editor && editor->QVWindow) editor->QVWindow->RenderPending();
        const Clock::time_point t2 = Clock::now();
        make += Milliseconds(t0, t1);
        paint += Milliseconds(t1, t2);
        state.PauseTiming();
        parts = editor ? editor->QVScore->GetPiece(0)->GetPartCount() : 0;
        main.FreeDocument(editor);
        state.ResumeTiming();
    }
    main.Dialogs.NewScore = nullptr;
    if (parts != 20) state.SkipWithError("the new document has no 20 parts");
    state.counters["copy_ms"] = benchmark::Counter(copy, benchmark::Counter::kAvgIterations);
    state.counters["document_ms"] = benchmark::Counter(make - copy, benchmark::Counter::kAvgIterations);
    state.counters["paint_ms"] = benchmark::Counter(paint, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SetupNewDocumentFromWizard)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

} // namespace
