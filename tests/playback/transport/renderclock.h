// A clock that the renderer of the sound output steps: its time is the
// number of frames rendered so far. A thread that waits for a due time
// returns once the renderer has rendered past it; the renderer renders its
// next block only when the thread waits (it has sent all that is due), or
// has ended. Playback then sounds exactly where the notes are, as fast as
// the machine renders.
#pragma once

#include "platform/base/clock.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>

namespace qvtest::transport {

class TRenderClock final : public qv::TQVClock {
public:
    explicit TRenderClock(double sampleRate = 44100) : FRate(sampleRate) {}

    double NowMs() override {
        std::lock_guard lock(FLock);
        return Ms();
    }
    void SleepUntil(double dueMs) override {
        std::unique_lock lock(FLock);
        const auto parked = FWaiting.insert(dueMs);
        FChanged.notify_all();
        FChanged.wait(lock, [&] { return FFree || Ms() >= dueMs; });
        FWaiting.erase(parked);
    }
    // The renderer: waits until a thread waits on the clock for a time still
    // to come (it has sent all that is due), or until Running says the
    // thread has ended (asked every millisecond).
    void WaitForWaiter(const std::function<bool()>& running) {
        std::unique_lock lock(FLock);
        while (!FFree && (FWaiting.empty() || *FWaiting.rbegin() <= Ms())) {
            if (!running()) return;
            FChanged.wait_for(lock, std::chrono::milliseconds(1));
        }
    }
    // Frames rendered: the time moves on and the waits that are due return.
    void Rendered(int64_t frames) {
        std::lock_guard lock(FLock);
        FFrames += frames;
        FChanged.notify_all();
    }
    int64_t Frames() {
        std::lock_guard lock(FLock);
        return FFrames;
    }
    // From now on every wait returns at once.
    void Free() {
        std::lock_guard lock(FLock);
        FFree = true;
        FChanged.notify_all();
    }

private:
    double Ms() const { return static_cast<double>(FFrames) * 1000.0 / FRate; }
    std::mutex FLock;
    std::condition_variable FChanged;
    const double FRate;
    int64_t FFrames = 0;
    // The due times of the threads that wait.
    std::multiset<double> FWaiting;
    bool FFree = false;
};

} // namespace qvtest::transport
