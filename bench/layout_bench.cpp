// The column layout of a score of 4 parts by 742 measures (13,356 notes):
// a melody with accidentals and lyrics, a part of three-note chords, a part
// of eighths beamed in pairs with dynamics, and a bass tied across the bar lines.
//
// The page is A4 with 20 mm margins. Every relayout paginates.
//
// - BM_LayoutFromScratch: every column record made anew (a score just read).
// - BM_RelayoutFromTheStart: the whole score again from page 0, the records
//   reused (an edit on the first page), with pagination.
// - BM_PaginateFromTheStart: pagination alone, from page 0.
// - BM_RelayoutOfTheLastPage: one note of the last measure changed and the
//   score laid out and paginated from the page that holds it.
#include "layout/layoutengine.h"
#include "model/column.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/page.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"
#include "platform/graphics/fonts.h"
#include "bench/benchscore.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <memory>

using namespace qv;

namespace {

using qvbench::BuildScore;
using qvbench::Measures;

struct TLaidOutScore {
    TQVScore score;
    TLaidOutScore() {
        BuildScore(score);
        score.FLayoutLocked = false;
        score.Relayout(0, -1, -1);
    }
    TQVLayoutEngine& Engine() { return *dynamic_cast<TQVLayoutEngine*>(score.LayoutDriver()); }
};

void BM_LayoutFromScratch(benchmark::State& state) {
    TLaidOutScore s;
    TQVPiece* piece = s.score.GetPiece(0);
    for (auto _ : state) {
        state.PauseTiming();
        piece->ColumnLayouts().clear();
        piece->FCalcColumnCount = 0;
        state.ResumeTiming();
        s.score.Relayout(0, -1, -1);
    }
    state.counters["columns"] = piece->FCalcColumnCount;
    const TQVColumnLayout& first = *piece->ColumnLayouts()[0];
    int beams = 0;
    for (size_t i = 0; i < first.ItemCount; ++i)
        beams += first.Items[i]->Kind == CalcKind::Beam;
    state.counters["beams"] = beams;
}

void BM_RelayoutFromTheStart(benchmark::State& state) {
    TLaidOutScore s;
    for (auto _ : state)
        s.score.Relayout(0, -1, -1);
    state.counters["pages"] = s.Engine().FCalcPageCount;
}

void BM_PaginateFromTheStart(benchmark::State& state) {
    TLaidOutScore s;
    for (auto _ : state)
        s.Engine().Paginate(0, -1, -1);
    state.counters["pages"] = s.Engine().FCalcPageCount;
}

void BM_RelayoutOfTheLastPage(benchmark::State& state) {
    TLaidOutScore s;
    // The page that holds the last measure (the empty measures that fill
    // the last page follow it).
    TQVLayoutEngine& engine = s.Engine();
    int lastPage = engine.FCalcPageCount - 1;
    while (lastPage > 0 && engine.FCalcPages[static_cast<size_t>(lastPage)]->FirstColumn > Measures - 1)
        --lastPage;
    TQVItem* note = s.score.GetPiece(0)->GetPart(0)->GetMeasure(Measures - 1)->GetItem(0);
    uint8_t pitch = note->Data().U8(NoteRec::Pitch);
    for (auto _ : state) {
        pitch = pitch == 0x50 ? 0x52 : 0x50;
        note->Data().SetU8(NoteRec::Pitch, pitch);
        s.score.Relayout(lastPage, -1, -1);
    }
    state.counters["page"] = lastPage;
}

} // namespace

BENCHMARK(BM_LayoutFromScratch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelayoutFromTheStart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaginateFromTheStart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelayoutOfTheLastPage)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // Measuring needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    RegisterMusicFonts(QV_PROGRAM_DIR);
    InstallLayoutEngine();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
