// The MIDI keyboard at a shown 1280 x 800 document form of the benchmark
// score (742 measures): a note-on entered at the cursor in the last measure
// with its relayout, and a record step writing four released keys near the
// end. Each change is undone outside the timing.
#include "bench/benchscore.h"
#include "bench/documentform.h"
#include "editor/document/documenthost.h"
#include "editor/document/fileeditor.h"
#include "playback/transport/documentplayback.h"
#include "scorewindow/window.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace qv;

class TKeyboardForm {
public:
    TQVDocumentHost Host;
    std::unique_ptr<TFFileEditor> Editor = std::make_unique<TFFileEditor>(Host);

    TKeyboardForm() { qvbench::ShowBenchForm(*Editor); }
    TQVWindow& Window() { return *Editor->QVWindow; }
    void UndoSince(int count) {
        TQVScore& score = *Editor->QVScore;
        if (score.GetUndoCount() > count) score.Undo(score.GetUndoCount() - count);
    }
};

void BM_MidiNoteOnLastMeasure(benchmark::State& state) {
    TKeyboardForm form;
    TQVScore& score = *form.Editor->QVScore;
    for (auto _ : state) {
        state.PauseTiming();
        form.Window().MoveCursorTo(qvbench::Measures - 1, 0, false);
        const int undo = score.GetUndoCount();
        state.ResumeTiming();
        form.Editor->MidiInput(0x90, 64, 100, 0);
        state.PauseTiming();
        form.Editor->MidiInput(0x80, 64, 0, 0);
        form.UndoSince(undo);
        state.ResumeTiming();
    }
}

void BM_RecordStepFourKeys(benchmark::State& state) {
    TKeyboardForm form;
    TQVScore& score = *form.Editor->QVScore;
    TQVRecordInputs& inputs = form.Editor->RecordInputs();
    // The record thread's state without the thread.
    form.Window().FRecording = true;
    inputs.Ready = true;
    for (auto _ : state) {
        state.PauseTiming();
        form.Window().MoveCursorTo(qvbench::Measures - 4, 0, false);
        const int undo = score.GetUndoCount();
        for (int i = 0; i < 4; ++i) {
            TQVRecordInput record;
            record.Key = static_cast<uint8_t>(60 + 2 * i);
            record.Velocity = 100;
            record.State = 2;
            record.Start = 128;
            record.Measure = static_cast<uint16_t>(qvbench::Measures - 4 + i / 2);
            record.Tick = static_cast<uint16_t>(128 * (i % 2));
            inputs.Records.push_back(record);
        }
        state.ResumeTiming();
        form.Editor->RecordStep();
        state.PauseTiming();
        form.UndoSince(undo);
        state.ResumeTiming();
    }
    form.Window().FRecording = false;
}

BENCHMARK(BM_MidiNoteOnLastMeasure)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordStepFourKeys)->Unit(benchmark::kMillisecond);

} // namespace
