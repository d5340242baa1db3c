/*
 * Supplies a shared clock on the machine's steady clock and a virtual one whose time is a number
 * behind a mutex, moved by the waits themselves.
 */
#include "platform/base/clock.h"

#include <chrono>
#include <thread>

namespace qv {

namespace {

class TQVSteadyClock final : public TQVClock {
public:
    double NowMs() override {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void SleepUntil(double dueMs) override {
        // The due time counts from the same epoch as NowMs. Converting to the clock's own ticks
        // keeps fractions such as 12.5 ms.
        const auto due = std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double, std::milli>(dueMs)));
        std::this_thread::sleep_until(due);
    }
};

} // namespace

TQVClock& SystemClock() {
    static TQVSteadyClock clock;
    return clock;
}

double TQVVirtualClock::NowMs() {
    std::lock_guard lock(FLock);
    return FNow;
}

void TQVVirtualClock::SleepUntil(double dueMs) {
    std::lock_guard lock(FLock);
    // A due time already passed changes nothing: after a wait for 30, a wait for 20 leaves the
    // time at 30.
    if (dueMs > FNow) FNow = dueMs;
}

void TQVVirtualClock::Advance(double ms) {
    std::lock_guard lock(FLock);
    // Zero or negative steps are ignored, so time cannot run back.
    if (ms > 0) FNow += ms;
}

} // namespace qv
