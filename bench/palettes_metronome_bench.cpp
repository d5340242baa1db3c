// The metronome's beats on the system clock: how late each tick is sent
// after its due time. A fast tempo (tempo 512 in 32nds, a beat every
// 14.6 ms) gives many ticks in a short run; the counters report the 99th percentile and the worst
// lateness in milliseconds (target: p99 under 2 ms). The same run of plain
// sleeps on a thread of its own (os_*) shows what the machine itself adds.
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

constexpr double BeatMs = 240000.0 / (512 * 32);

double Percentile(std::vector<double>& values, int percent) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * static_cast<size_t>(percent) / 100)];
}

// The lateness of plain sleeps until the same beat times on a thread.
std::vector<double> PlainSleepLateness(int beats) {
    std::vector<double> lateness;
    std::thread thread([&] {
        qv::TQVClock& clock = qv::SystemClock();
        double due = clock.NowMs();
        for (int i = 0; i < beats; ++i) {
            due += BeatMs;
            clock.SleepUntil(due);
            lateness.push_back(clock.NowMs() - due);
        }
    });
    thread.join();
    return lateness;
}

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
        ticker.Start(BeatMs, 4, {});
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        ticker.Stop();
        benchmark::DoNotOptimize(sent.load());
    }
    std::lock_guard guard(lock);
    if (lateness.empty()) return;
    std::vector<double> plain = PlainSleepLateness(static_cast<int>(lateness.size()));
    state.counters["ticks"] = static_cast<double>(lateness.size());
    state.counters["median_late_ms"] = Percentile(lateness, 50);
    state.counters["p99_late_ms"] = Percentile(lateness, 99);
    state.counters["max_late_ms"] = lateness.back();
    state.counters["os_p99_late_ms"] = Percentile(plain, 99);
}
BENCHMARK(BM_MetronomeTickLateness)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
