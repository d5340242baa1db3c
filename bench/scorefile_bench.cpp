// Saving and loading a score of 1,000 measures by 8 parts, and scores of many
// voices, staves or parts.
#include "model/column.h"
#include "model/measure.h"
#include "model/note.h"
#include "model/part.h"
#include "model/movement.h"
#include "model/score.h"
#include "model/staff.h"

#include <benchmark/benchmark.h>

#include <functional>

using namespace qv;

namespace {

// Four quarter notes a measure, and a clef and key signature in the first.
void BuildLargeScore(TQVScore& score) {
    auto* piece = new TQVPiece(&score);
    for (int p = 0; p < 8; ++p) {
        auto* part = new TQVPart(piece);
        auto* staff = new TQVStaff(part);
        // A voice is added only when the new staff reports none, so this works whether or not the
        // constructor makes one.
        if (staff->GetVoiceCount() == 0) staff->AddNewVoice();
        for (int m = 0; m < 1000; ++m) {
            TQVMeasure* measure = part->EnsureMeasure(m);
            if (m == 0) {
                CreateItem(itClef, measure);
                CreateItem(itKeySignature, measure);
            }
            for (int i = 0; i < 4; ++i) {
                TQVItem* note = CreateItem(itNote, measure);
                // The notes sit end to end: i * 128 gives positions 0, 128, 256 and 384, and each
                // lasts 128, so the last one ends at 512.
                note->Data().SetU16(NoteRec::Position, static_cast<uint16_t>(i * 128));
                note->Data().SetU16(NoteRec::Duration, 128);
                note->Data().SetU16(NoteRec::Length, 128);
            }
        }
    }
    // Columns count from 0 like the measures, so 999 matches the last m of the loop above; change
    // the two together.
    piece->EnsureColumn(999);
}

void BM_SaveScore(benchmark::State& state) {
    TQVScore score;
    BuildLargeScore(score);
    for (auto _ : state) {
        // A new stream for each pass makes every save start from empty; creating and releasing it
        // is part of the measured time.
        TQVMemoryStream s;
        score.SaveToStream(s);
        benchmark::DoNotOptimize(s.Size());
    }
}

void BM_LoadScore(benchmark::State& state) {
    TQVScore score;
    BuildLargeScore(score);
    TQVMemoryStream s;
    score.SaveToStream(s);
    state.counters["bytes"] = static_cast<double>(s.Size());
    for (auto _ : state) {
        TQVScore loaded;
        // Saving and loading both move the position, so without this rewind a load would start
        // where the previous call stopped.
        s.SetPosition(0);
        loaded.LoadFromStream(s);
        benchmark::DoNotOptimize(loaded.GetPieceCount());
        // Assigned rather than added, so the counter keeps the value of the last pass. Part 7 and
        // measure 999 are the last that BuildLargeScore makes, and it gives that measure four
        // notes but no clef or key signature.
        state.counters["items of the last measure"] =
            loaded.GetPiece(0)->GetPart(7)->GetMeasure(999)->GetItemCount();
    }
}

// Loading (and freeing) a score of many voices, staves or parts: the time
// grows in step with their count, range(0).
void LoadScoreOf(benchmark::State& state, const std::function<void(TQVPiece*, int)>& build) {
    const int count = static_cast<int>(state.range(0));
    TQVScore score;
    build(new TQVPiece(&score), count);
    TQVMemoryStream s;
    score.SaveToStream(s);
    state.counters["bytes"] = static_cast<double>(s.Size());
    for (auto _ : state) {
        TQVScore loaded;
        s.SetPosition(0);
        loaded.LoadFromStream(s);
        benchmark::DoNotOptimize(loaded.GetPieceCount());
    }
    // Counting count items for each pass yields a rate per second, which stays about level between
    // 2500 and 10000 if the time is linear.
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_LoadVoicesOnThreeStaves(benchmark::State& state) {
    LoadScoreOf(state, [](TQVPiece* piece, int count) {
        auto* part = new TQVPart(piece);
        for (int i = 0; i < 3; ++i) new TQVStaff(part);
        // Voices are dealt out in turn, so 2500 of them become 834, 833 and 833. The staves can be
        // fetched by index because constructing them with the part has already attached them to
        // it.
        for (int i = 0; i < count; ++i) part->GetStaff(i % 3)->AddNewVoice();
    });
}

void BM_LoadStavesOfOnePart(benchmark::State& state) {
    LoadScoreOf(state, [](TQVPiece* piece, int count) {
        auto* part = new TQVPart(piece);
        for (int i = 0; i < count; ++i) new TQVStaff(part);
    });
}

void BM_LoadParts(benchmark::State& state) {
    LoadScoreOf(state, [](TQVPiece* piece, int count) {
        for (int i = 0; i < count; ++i) new TQVStaff(new TQVPart(piece));
    });
}

} // namespace

BENCHMARK(BM_SaveScore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadScore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadVoicesOnThreeStaves)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadStavesOfOnePart)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadParts)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);
