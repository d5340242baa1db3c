// The time the play, record and preview threads keep: milliseconds as a
// double and a wait until a due time. The system clock is the steady clock;
// a virtual clock moves only when a thread waits on it, so that tests and
// offline rendering run as fast as the machine goes and see exact times.
#pragma once

#include <mutex>

namespace qv {

class TQVClock {
public:
    virtual ~TQVClock() = default;
    // Milliseconds since a fixed start.
    virtual double NowMs() = 0;
    // Returns at the due time; at once when it has passed. Never cut to
    // whole milliseconds.
    virtual void SleepUntil(double dueMs) = 0;
};

// The steady clock of the machine.
TQVClock& SystemClock();

// A clock whose time jumps to each due time waited for. Safe to share
// between threads: each wait moves the time forward, never back.
class TQVVirtualClock final : public TQVClock {
public:
    explicit TQVVirtualClock(double startMs = 0) : FNow(startMs) {}
    double NowMs() override;
    void SleepUntil(double dueMs) override;
    // Moves the time forward by a number of milliseconds.
    void Advance(double ms);

private:
    std::mutex FLock;
    double FNow;
};

} // namespace qv
