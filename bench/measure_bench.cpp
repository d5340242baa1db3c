// Writing and reading a measure that holds a few thousand items.
#include "model/measure.h"
#include "model/part.h"
#include "model/movement.h"
#include "model/score.h"
#include "testitems.h"

#include <benchmark/benchmark.h>

using namespace qv;
using namespace qvtest;

namespace {

struct Fixture {
    ScopedItemClass cls{TestItemType};
    TQVScore score;
    TQVPiece* piece = new TQVPiece(&score);
    TQVPart* part = new TQVPart(piece);
    TQVMeasure* measure = part->AddNewMeasure();

    explicit Fixture(int items) {
        for (int i = 0; i < items; ++i) {
            auto* item = static_cast<TTestItem*>(CreateItem(TestItemType, measure));
            item->Data().SetU16(2, static_cast<uint16_t>(i));
            item->Text = "syllable";
        }
    }
};

// One stream for every run, as a score is saved into one stream: a new
// stream each run timed the kernel too, which hands a buffer that grows past
// the allocator's trim threshold (from about 4,000 items) fresh pages on every
// run.
void BM_WriteMeasure(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)));
    TQVMemoryStream s;
    for (auto _ : state) {
        s.SetSize(0);
        f.measure->SaveToStream(s);
        benchmark::DoNotOptimize(s.Size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ReadMeasure(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)));
    TQVMemoryStream s;
    f.measure->SaveToStream(s);
    for (auto _ : state) {
        TQVMeasure* m = f.part->AddNewMeasure();
        s.SetPosition(0);
        m->LoadFromStream(s);
        benchmark::DoNotOptimize(m->GetItemCount());
        delete m;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_WriteMeasure)->Arg(1000)->Arg(4000)->Arg(10000);
BENCHMARK(BM_ReadMeasure)->Arg(1000)->Arg(4000)->Arg(10000);
