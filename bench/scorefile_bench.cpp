// Saving and loading a score of 1,000 measures by 8 parts.
#include "model/column.h"
#include "model/measure.h"
#include "model/part.h"
#include "model/movement.h"
#include "model/score.h"
#include "model/staff.h"

#include <benchmark/benchmark.h>

using namespace qv;

namespace {

// Four quarter notes a measure, and a clef and key signature in the first.
void BuildLargeScore(TQVScore& score) {
    auto* piece = new TQVPiece(&score);
    for (int p = 0; p < 8; ++p) {
        auto* part = new TQVPart(piece);
        auto* staff = new TQVStaff(part);
        if (staff->GetVoiceCount() == 0) staff->AddNewVoice();
        for (int m = 0; m < 1000; ++m) {
            TQVMeasure* measure = part->EnsureMeasure(m);
            if (m == 0) {
                CreateItem(2, measure);
                CreateItem(3, measure);
            }
            for (int i = 0; i < 4; ++i) {
                TQVItem* note = CreateItem(20, measure);
                note->Data().SetU16(2, static_cast<uint16_t>(i * 128));
                note->Data().SetU16(4, 128);
                note->Data().SetU16(6, 128);
            }
        }
    }
    piece->EnsureColumn(999);
}

void BM_SaveScore(benchmark::State& state) {
    TQVScore score;
    BuildLargeScore(score);
    for (auto _ : state) {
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
        s.SetPosition(0);
        loaded.LoadFromStream(s);
        benchmark::DoNotOptimize(loaded.GetPieceCount());
        state.counters["items of the last measure"] =
            loaded.GetPiece(0)->GetPart(7)->GetMeasure(999)->GetItemCount();
    }
}

} // namespace

BENCHMARK(BM_SaveScore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadScore)->Unit(benchmark::kMillisecond);
