// The MIDI keyboard and the property panel at a shown 1280 x 800 document
// form of the benchmark score (742 measures): a note-on entered at the
// cursor in the last measure with its relayout, a record step writing four
// released keys near the end, one note of the last measure selected with
// the panel rebuilt, and a colour given to 50 selected notes through the
// panel. Each change is undone outside the timing.
#include "bench/benchscore.h"
#include "bench/documentform.h"
#include "controls/grids/propertyview.h"
#include "editor/document/documenthost.h"
#include "editor/document/fileeditor.h"
#include "model/item.h"
#include "model/measure.h"
#include "model/part.h"
#include "model/propertyids.h"
#include "playback/transport/documentplayback.h"
#include "scorewindow/window.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace qv;

class TKeyboardForm {
public:
    TQVDocumentHost Host;
    // Editor is built with a reference to Host, so Host must be declared before it. Members are
    // destroyed in reverse order, which lets the editor go while its host still exists.
    std::unique_ptr<TFFileEditor> Editor = std::make_unique<TFFileEditor>(Host);

    TKeyboardForm() { qvbench::ShowBenchForm(*Editor); }
    TQVWindow& Window() { return *Editor->QVWindow; }
    // Takes the score back to an undo count noted earlier: with 7 noted and 9 now, Undo(2) is
    // called. When nothing was added since, it leaves the score alone.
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
        // Measure indexes start at 0, so Measures - 1 is the last one. The cursor is set again on
        // each pass, so every note-on starts from the same place.
        form.Window().MoveCursorTo(qvbench::Measures - 1, 0, false);
        const int undo = score.GetUndoCount();
        state.ResumeTiming();
        form.Editor->MidiInput(0x90, 64, 100, 0);
        state.PauseTiming();
        // The matching note-off for key 64 goes out untimed, so the next pass begins with a new
        // key press.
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
        // The four records cover two measures with two notes each. For i = 0 to 3 the keys are 60,
        // 62, 64, 66, the measures Measures - 4, - 4, - 3, - 3 (integer i / 2) and the ticks 0,
        // 128, 0, 128. They are queued again before each timed RecordStep.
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
    // The flag was set by hand above, so it is taken back by hand before the form is destroyed.
    form.Window().FRecording = false;
}


// The notes of the first part from a measure on, at most Count.
std::vector<TQVItem*> NotesFrom(TQVScore& score, int measure, size_t count) {
    // The result can hold fewer than count notes when the part ends first, so callers check its
    // size. Notes without a LayoutItem are passed over, because SelectNotes hands that pointer to
    // the window. The size is tested in the inner condition too, as one measure can hold more
    // notes than are still wanted.
    std::vector<TQVItem*> notes;
    TQVPart* part = score.GetPiece(0)->GetPart(0);
    for (int m = measure; m < part->GetMeasureCount() && notes.size() < count; ++m)
        for (TQVItem* item : part->GetMeasure(m)->Items())
            if (item->ItemType() == itNote && item->LayoutItem && notes.size() < count) notes.push_back(item);
    return notes;
}

// Replaces the selection: the old one is cleared, each note is added through its present layout
// entry, and SetItemsSelected follows once, after the whole set is in place.
void SelectNotes(TKeyboardForm& form, const std::vector<TQVItem*>& notes) {
    form.Window().ClearSelection(false);
    for (TQVItem* note : notes) form.Window().SelectItem(note->LayoutItem, false);
    form.Window().SetItemsSelected(true);
}

void BM_PanelSelectNoteLastMeasure(benchmark::State& state) {
    TKeyboardForm form;
    TQVScore& score = *form.Editor->QVScore;
    form.Window().MoveCursorTo(qvbench::Measures - 1, 0, false);
    // Two notes are needed because the loop alternates between them: n = 0, 1, 2 picks notes 0, 1,
    // 0, so a pass never selects the note of the pass before.
    const std::vector<TQVItem*> notes = NotesFrom(score, qvbench::Measures - 1, 2);
    if (notes.size() < 2) {
        state.SkipWithError("no laid-out notes in the last measure");
        return;
    }
    size_t n = 0;
    for (auto _ : state) {
        // The window's own selection event rebuilds the panel.
        SelectNotes(form, {notes[n++ % 2]});
        form.Editor->UpdatePropertyPanel();
        state.PauseTiming();
        // An empty panel would give a meaningless time, so the run ends with an error instead.
        if (form.Editor->PVProperties->GetNodeCount() == 0) {
            state.SkipWithError("the panel shows no rows");
            return;
        }
        form.Window().ClearSelection(false);
        form.Window().SetItemsSelected(false);
        state.ResumeTiming();
    }
}

void BM_PanelColourFiftyNotes(benchmark::State& state) {
    TKeyboardForm form;
    TQVScore& score = *form.Editor->QVScore;
    form.Window().MoveCursorTo(qvbench::Measures - 13, 0, false);
    // This list serves only the count check below; the loop fetches its own for selecting. The
    // search starts 13 measures before the end to find 50 notes in the first part.
    const std::vector<TQVItem*> notes = NotesFrom(score, qvbench::Measures - 13, 50);
    qlonglong colour = 0x0000C0;
    for (auto _ : state) {
        state.PauseTiming();
        // The notes are looked up again on each pass, so the selection works with the items the
        // score holds after the last undo.
        SelectNotes(form, NotesFrom(score, qvbench::Measures - 13, 50));
        form.Editor->UpdatePropertyPanel();
        // Finds the head colour row among the children of the top nodes by the property id kept in
        // its data pointer. The !row tests stop both loops at the first match. The search is
        // repeated after each panel update, so no row pointer is carried over from an earlier
        // pass.
        TECPropertyNode* row = nullptr;
        TECPropertyView& grid = *form.Editor->PVProperties;
        for (int i = 0; i < grid.GetNodeCount() && !row; ++i)
            for (int c = 0; c < grid.GetNode(i)->GetCount() && !row; ++c)
                if (grid.GetNode(i)->GetItem(c)->Data() == reinterpret_cast<void*>(intptr_t{piHeadColor}))
                    row = grid.GetNode(i)->GetItem(c);
        const int undo = score.GetUndoCount();
        if (!row || notes.size() < 50) {
            state.SkipWithError("no head colour row for 50 notes");
            return;
        }
        // The XOR switches between two colours, 0x00C0C0 on the first pass and 0x0000C0 on the
        // second, so each pass sets another value than the one before.
        colour ^= 0x00C000;
        state.ResumeTiming();
        row->SetValue(0, colour);
        state.PauseTiming();
        // One SetValue must colour all the selected notes as a single undo step. Any other number,
        // such as none or one per note, ends the run with an error.
        if (score.GetUndoCount() != undo + 1) {
            state.SkipWithError("the colour was not one step");
            return;
        }
        form.UndoSince(undo);
        state.ResumeTiming();
    }
}

BENCHMARK(BM_MidiNoteOnLastMeasure)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordStepFourKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelSelectNoteLastMeasure)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelColourFiftyNotes)->Unit(benchmark::kMillisecond);

} // namespace
