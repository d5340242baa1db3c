// The play thread's scheduling on the machine's clock: the first 64 measures
// of the benchmark score at 400 % tempo into an output that only notes the
// time; how late each note-on goes out against its due time (the entry's
// start plus its ticks at the milliseconds per tick of that speed).
#include "bench/windowbench.h"
#include "platform/base/clock.h"
#include "playback/threads/playthreads.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace qvbench;

void BM_PlaybackScheduling(benchmark::State& state) {
    TBenchWindow bench(false, false);
    qv::TQVWindow& window = *bench.window;
    qv::InstallPlaybackThreads(nullptr, nullptr);
    std::vector<double> late;
    late.reserve(32768);
    // Called on the play thread with the play lock held: FNextDue is the
    // due time of the tick being played.
    window.OnPlayShort = [&](void*, uint8_t status, uint8_t, uint8_t velocity, int, int, bool) {
        if ((status & 0xF0) == 0x90 && velocity != 0) late.push_back(qv::SystemClock().NowMs() - window.FNextDue);
    };
    window.OnPlayLong = [](void*, const uint8_t*, int, int, int) {};
    window.SetTempoScale(400);
    window.FPlayRangePiece = 0;
    window.FPlayRange = {0, 0, 64, 0};
    for (auto _ : state) {
        late.clear();
        window.StartPlay();
        while (window.FPlayThread && !window.FPlayThread->Finished())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        window.StopPlayRecord(true);
    }
    qv::SetSequencerFactory(nullptr);
    if (late.empty()) {
        state.SkipWithError("no note was played");
        return;
    }
    std::sort(late.begin(), late.end());
    auto at = [&](double q) { return late[std::min(late.size() - 1, static_cast<size_t>(q * (late.size() - 1)))]; };
    state.counters["notes"] = static_cast<double>(late.size());
    state.counters["late_median_ms"] = at(0.5);
    state.counters["late_p99_ms"] = at(0.99);
    state.counters["late_max_ms"] = late.back();
}
BENCHMARK(BM_PlaybackScheduling)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return qvbench::RunWindowBenchmarks(argc, argv); }
