// Note entry on the score of 4 parts by 742 measures (bench/benchscore.h),
// laid out once: a quarter entered over the bass's first half note, in the
// last measure and in the first, each with the relayout it triggers (from
// the page that holds the measure). The entry is undone after each run,
// outside the timing. The relayout alone from the same page is timed beside
// it, and the entry alone with the layout locked: its own share. A note
// played on a MIDI keyboard is written into the last measure the same way,
// in step recording (undone after each run) and in real time (which records
// no undo: the measure is given back from a snapshot taken outside the
// timing). A dynamic entered at the start of the bass with automatic
// velocities gives every later note of the part its velocity again, and the
// measures whose velocities change go into the step: timed with its relayout,
// the step's bytes counted.
#include "bench/benchscore.h"
#include "editing/editing.h"
#include "layout/layoutengine.h"
#include "layout/layoutrecords.h"
#include "model/columnlayout.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/musichelpers.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/undo.h"
#include "platform/graphics/fonts.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

using namespace qv;

namespace {

using qvbench::BuildScore;
using qvbench::Measures;

struct TEntryScore {
    TQVScore score;
    TQVScoreView view;
    TEntryScore() {
        BuildScore(score);
        score.FLayoutLocked = false;
        score.Relayout(0, -1, -1);
        view.SetScore(&score);
    }
    // The cursor at the start of a measure of the bass, on its page.
    void CursorAt(int measure) {
        view.FCursorPiece = 0;
        view.FCursorPart = 3;
        view.FCursorMeasure = measure;
        view.FCursorTick = 0;
        const TQVColumnLayout* layout = score.GetPiece(0)->GetColumnLayout(measure);
        view.FCursorPage =
            layout && layout->System && layout->System->Page ? layout->System->Page->PageIndex : 0;
    }
};

// Relayout false: the layout is locked, so the entry's own work is timed.
void Enter(benchmark::State& state, int measure, bool relayout = true) {
    TEntryScore s;
    s.CursorAt(measure);
    s.score.FLayoutLocked = !relayout;
    TQVEditing& editing = EditingOf(s.score);
    TQVPresentation presentation;
    for (auto _ : state) {
        if (!editing.InsertNote(presentation, 3, 0, 128, nullptr, 0, 0, false, 0))
            state.SkipWithError("no note");
        state.PauseTiming();
        s.score.Undo(1);
        state.ResumeTiming();
    }
    state.counters["page"] = s.view.FCursorPage;
}

// A played note (a dotted eighth played a little late, 100 ticks long) at
// the start of a measure of the bass.
void Record(benchmark::State& state, int measure, bool realTime) {
    TEntryScore s;
    s.CursorAt(measure);
    s.view.FRecording = true;
    s.view.FRecordRealTime = realTime;
    TQVEditing& editing = EditingOf(s.score);
    TQVPresentation presentation;
    TQVMeasure* bass = s.score.GetPiece(0)->GetPart(3)->GetMeasure(measure);
    for (auto _ : state) {
        if (realTime) {
            state.PauseTiming();
            s.score.UndoSaveMeasure(s.score.BeginUndo(UndoKind::InsertNote), bass, -1);
            state.ResumeTiming();
        }
        s.score.FLastDuration = 0;
        editing.InsertRecordedNote(presentation, measure, 5, 3, 0, 100, nullptr, 80, 0, 0);
        if (s.score.FLastDuration == 0) state.SkipWithError("no note");
        state.PauseTiming();
        s.score.Undo(1);
        state.ResumeTiming();
    }
    state.counters["page"] = s.view.FCursorPage;
}

void BM_InsertDynamicInTheFirstMeasure(benchmark::State& state) {
    TEntryScore s;
    s.CursorAt(0);
    s.score.AutoVelocity = true;
    // A level the notes do not have yet.
    s.score.OnGetDynamics = [](TQVObject*, int, int kind, int& value1, int& value2) {
        value1 = value2 = 20 + kind;
        return 1;
    };
    TQVEditing& editing = EditingOf(s.score);
    TQVPresentation presentation;
    int64_t bytes = 0;
    for (auto _ : state) {
        if (!editing.InsertMark(presentation, itDynamic, 3, 0, 0, "", 0)) state.SkipWithError("no dynamic");
        state.PauseTiming();
        if (const TQVUndoRecord* record = s.score.GetUndoRecord(s.score.GetUndoCount() - 1))
            bytes = record->Snapshots.Size();
        s.score.Undo(1);
        state.ResumeTiming();
    }
    state.counters["step bytes"] = static_cast<double>(bytes);
}

void Relayout(benchmark::State& state, int measure) {
    TEntryScore s;
    s.CursorAt(measure);
    for (auto _ : state)
        s.score.Relayout(s.view.FCursorPage, -1, -1);
    state.counters["page"] = s.view.FCursorPage;
}

void BM_InsertNoteInTheLastMeasure(benchmark::State& state) {
    Enter(state, Measures - 1);
}
void BM_RelayoutOfTheLastMeasuresPage(benchmark::State& state) {
    Relayout(state, Measures - 1);
}
void BM_InsertNoteInTheFirstMeasure(benchmark::State& state) {
    Enter(state, 0);
}
void BM_InsertNoteAloneInTheLastMeasure(benchmark::State& state) {
    Enter(state, Measures - 1, false);
}
void BM_InsertNoteAloneInTheFirstMeasure(benchmark::State& state) {
    Enter(state, 0, false);
}
void BM_RelayoutOfTheFirstMeasuresPage(benchmark::State& state) {
    Relayout(state, 0);
}
void BM_InsertRecordedNoteInTheLastMeasure(benchmark::State& state) {
    Record(state, Measures - 1, false);
}
void BM_InsertRecordedNoteInRealTimeInTheLastMeasure(benchmark::State& state) {
    Record(state, Measures - 1, true);
}

} // namespace

BENCHMARK(BM_InsertNoteInTheLastMeasure)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelayoutOfTheLastMeasuresPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertNoteInTheFirstMeasure)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelayoutOfTheFirstMeasuresPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertNoteAloneInTheLastMeasure)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InsertNoteAloneInTheFirstMeasure)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InsertRecordedNoteInTheLastMeasure)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertRecordedNoteInRealTimeInTheLastMeasure)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertDynamicInTheFirstMeasure)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Measuring needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    RegisterMusicFonts(QV_PROGRAM_DIR);
    InstallLayoutEngine();
    InstallEditing();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
