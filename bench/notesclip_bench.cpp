// The notes clip on the 4 x 742 score of the layout benchmark, in a score
// window of 1280 x 800 pixels at 100 %:
//
// - BM_CopyNotesClip: the clip of 100 measures (a play range over measures
//   100 to 199) of the second part, the part of three-note chords, written
//   to a memory stream.
// - BM_PasteNotesClip: that clip read back at measure 400 of the same part:
//   the clip read and checked, the notes fitted into the measures, the
//   measures filled and the score laid out again, in one undo step (undone
//   again outside the timing).
#include "bench/windowbench.h"
#include "editing/editing.h"
#include "layout/layoutengine.h"
#include "platform/graphics/fonts.h"
#include "scorewindow/window.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using namespace qv;

namespace {

struct TClipWindow : qvbench::TBenchWindow {

    TClipWindow() : TBenchWindow(false, true) {
        window->FCursorPart = 1;
        window->FCursorStaff = 0;
        window->FCursorVoice = 0;
        window->FPlayRange = {100, 0, 199, 512};
    }
};

TClipWindow& Shared() {
    static TClipWindow s;
    return s;
}

std::vector<uint8_t> Copy(TClipWindow& s) {
    TQVMemoryStream stream;
    s.window->FPlayRange = {100, 0, 199, 512};
    s.window->WriteNotesClip(stream, 0);
    return stream.Data();
}

void BM_CopyNotesClip(benchmark::State& state) {
    TClipWindow& s = Shared();
    size_t bytes = 0;
    for (auto _ : state) bytes = Copy(s).size();
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_PasteNotesClip(benchmark::State& state) {
    TClipWindow& s = Shared();
    const std::vector<uint8_t> clip = Copy(s);
    int notes = 0;
    for (auto _ : state) {
        s.window->FCursorMeasure = 400;
        s.window->FCursorTick = 0;
        TQVMemoryStream stream(clip);
        s.window->ReadNotesClip(stream);
        state.PauseTiming();
        notes = s.score.GetPiece(0)->GetPart(1)->GetMeasure(450)->GetItemCount();
        s.score.Undo(1);
        state.ResumeTiming();
    }
    state.counters["items"] = notes;
}

} // namespace

BENCHMARK(BM_CopyNotesClip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteNotesClip)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return qvbench::RunWindowBenchmarks(argc, argv, &InstallEditing); }
