// Modify commands on the score of 4 parts by 742 measures (bench/benchscore.h),
// laid out once: every note of the melody transposed a semitone up, with the
// relayout from the first page it triggers; a note of the bass erased near
// the end and near the start, each with its relayout. Each command is undone
// after its run, outside the timing.
#include "bench/benchscore.h"
#include "editing/editing.h"
#include "layout/layoutrecords.h"
#include "model/columnlayout.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoreview.h"

#include <benchmark/benchmark.h>

using namespace qv;

namespace {

using qvbench::BuildScore;
using qvbench::Measures;

// A view whose selection is a list of score items, as the window gives it
// to the modify commands.
class TPickView : public TQVScoreView {
public:
    std::vector<TQVItem*> Picked;
    void GetSelectedItems(std::vector<TQVItem*>& list, int& minPage, int flags) override {
        (void)flags;
        list.insert(list.end(), Picked.begin(), Picked.end());
        if (!Picked.empty()) minPage = std::min(minPage, 0);
    }
};

struct TModifyScore {
    TQVScore score;
    TPickView view;
    TModifyScore() {
        BuildScore(score);
        score.FLayoutLocked = false;
        score.Relayout(0, -1, -1);
        view.SetScore(&score);
    }
    TQVPart* Part(int index) { return score.GetPiece(0)->GetPart(index); }
    // The cursor at the start of a measure of the bass, on its page.
    void CursorAt(int measure) {
        view.FCursorPiece = 0;
        view.FCursorPart = 3;
        view.FCursorMeasure = measure;
        view.FCursorTick = 0;
        const TQVColumnLayout* layout = score.GetPiece(0)->GetColumnLayout(measure);
        view.FCursorPage = layout && layout->System && layout->System->Page ? layout->System->Page->PageIndex : 0;
    }
};

// Undo makes the measures' items anew: the selection is gathered again
// after each run.
void PickNotes(TModifyScore& s, TQVPart* part) {
    s.view.Picked.clear();
    for (int m = 0; m < part->GetMeasureCount(); ++m)
        for (TQVItem* item : part->GetMeasure(m)->Items())
            if (item->ItemType() == itNote) s.view.Picked.push_back(item);
}

void BM_TransposeEveryNoteOfAPart(benchmark::State& state) {
    TModifyScore s;
    s.CursorAt(0);
    TQVEditing& editing = EditingOf(s.score);
    for (auto _ : state) {
        state.PauseTiming();
        PickNotes(s, s.Part(0));
        state.ResumeTiming();
        editing.TransposeSelection(1, nullptr);
        state.PauseTiming();
        s.score.Undo(1);
        state.ResumeTiming();
    }
    state.counters["notes"] = static_cast<double>(s.view.Picked.size());
}

// The first note of the bass in a measure, erased; the measure's undo gives
// it back (a new item: looked up again each run).
void Erase(benchmark::State& state, int measure) {
    TModifyScore s;
    s.CursorAt(measure);
    TQVEditing& editing = EditingOf(s.score);
    for (auto _ : state) {
        state.PauseTiming();
        TQVItem* note = nullptr;
        for (TQVItem* item : s.Part(3)->GetMeasure(measure)->Items())
            if (item->ItemType() == itNote) {
                note = item;
                break;
            }
        if (!note) {
            state.SkipWithError("no note");
            break;
        }
        state.ResumeTiming();
        editing.EraseItem(note);
        state.PauseTiming();
        s.score.Undo(1);
        state.ResumeTiming();
    }
    state.counters["page"] = s.view.FCursorPage;
}

void BM_EraseANoteInTheLastMeasure(benchmark::State& state) {
    Erase(state, Measures - 1);
}
void BM_EraseANoteInTheFirstMeasure(benchmark::State& state) {
    Erase(state, 0);
}

} // namespace

BENCHMARK(BM_TransposeEveryNoteOfAPart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EraseANoteInTheLastMeasure)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EraseANoteInTheFirstMeasure)->Unit(benchmark::kMillisecond);
