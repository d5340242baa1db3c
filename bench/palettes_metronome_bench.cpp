// The metronome's beats on the system clock: how late each tick is sent
// after its due time. A fast tempo (tempo 512 in 32nds, a beat every
// 14.6 ms) gives many ticks in a short run; the counters report the 99th percentile and the worst
// lateness in milliseconds (target: p99 under 2 ms).
#include "editor/palettes/metronome.h"
#include "platform/base/clock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

void BM_MetronomeTickLateness(benchmark::State& state) {
    std::vector<double> lateness;
    std::mutex lock;
    for (auto _ : state) {
        std::atomic<int> sent{0};
        qv::TQVMetronomeTicker ticker(qv::SystemClock(), [&](uint8_t, uint8_t, uint8_t, int, int) { ++sent; });
        bool first = true;
        ticker.OnBeat = [&](double due, double now) {
            // The first beat is due when the thread starts, not on a wake-up.
            if (std::exchange(first, false)) return;
            std::lock_guard guard(lock);
            lateness.push_back(now - due);
        };
        ticker.Start(240000.0 / (512 * 32), 4, {});
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        ticker.Stop();
        benchmark::DoNotOptimize(sent.load());
    }
    std::lock_guard guard(lock);
    std::sort(lateness.begin(), lateness.end());
    if (lateness.empty()) return;
    const size_t p99 = std::min(lateness.size() - 1, lateness.size() * 99 / 100);
    state.counters["ticks"] = static_cast<double>(lateness.size());
    state.counters["p99_late_ms"] = lateness[p99];
    state.counters["max_late_ms"] = lateness.back();
    state.counters["median_late_ms"] = lateness[lateness.size() / 2];
}
BENCHMARK(BM_MetronomeTickLateness)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
