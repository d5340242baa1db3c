// A clock for tests that moves only when the test advances it.
#pragma once

#include "platform/base/clock.h"

#include <condition_variable>
#include <mutex>

namespace qvtest::transport {

// A clock that moves only when the test advances it: a wait returns once
// the time has reached its due time. Free() lets every wait return at once
// (before the threads that wait on it are joined).
class TGateClock final : public qv::TQVClock {
public:
    double NowMs() override {
        std::lock_guard lock(FLock);
        return FNow;
    }
    void SleepUntil(double dueMs) override {
        std::unique_lock lock(FLock);
        ++FWaiting;
        FChanged.notify_all();
        FChanged.wait(lock, [&] { return FFree || FNow >= dueMs; });
        --FWaiting;
    }
    void Advance(double ms) {
        std::lock_guard lock(FLock);
        FNow += ms;
        FChanged.notify_all();
    }
    void Free() {
        std::lock_guard lock(FLock);
        FFree = true;
        FChanged.notify_all();
    }
    // Whether a thread waits on the clock now.
    bool Waiting() {
        std::lock_guard lock(FLock);
        return FWaiting > 0;
    }
    // Waits until a thread waits on the clock (a thread that has just
    // started reads the time first: advance only after this).
    void WaitForWaiter() {
        std::unique_lock lock(FLock);
        FChanged.wait(lock, [&] { return FWaiting > 0; });
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    double FNow = 0;
    bool FFree = false;
    int FWaiting = 0;
};

} // namespace qvtest::transport
