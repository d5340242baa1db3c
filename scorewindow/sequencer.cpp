// The sequencer thread factory and the stand-in thread.
#include "scorewindow/sequencer.h"

#include "model/scoreview.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

namespace qv {

namespace {

// Makes play and record threads through an installed factory, or a waiting thread when there is
// none or it returns nil. Installing and creating share one factory under this lock. The caller
// starts the thread and must see the view's flag cleared before Join can return.
std::mutex FactoryLock;
TQVSequencerFactory& Factory() {
    static TQVSequencerFactory factory;
    return factory;
}

// Runs until the view's play or record flag is cleared.
class TQVIdleSequencer final : public TQVSequencerThread {
public:
    TQVIdleSequencer(TQVSequencerKind kind, TQVScoreView& view) : FKind(kind), FView(view) {}
    // Destroying a std::thread that is still joinable ends the program, so the destructor waits
    // for it.
    ~TQVIdleSequencer() override { Join(); }
    void Start() override {
        if (FThread.joinable() || FFinished) return;
        FThread = std::thread([this] {
            const std::atomic<bool>& flag =
                FKind == TQVSequencerKind::skPlay ? FView.FPlaying : FView.FRecording;
            while (flag)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            FFinished = true;
        });
    }
    void Join() override {
        if (FThread.joinable()) FThread.join();
    }
    bool Finished() const override { return FFinished; }

private:
    TQVSequencerKind FKind;
    TQVScoreView& FView;
    std::thread FThread;
    std::atomic<bool> FFinished{false};
};

} // namespace

void SetSequencerFactory(TQVSequencerFactory factory) {
    std::lock_guard lock(FactoryLock);
    Factory() = std::move(factory);
}

std::unique_ptr<TQVSequencerThread> CreateSequencerThread(TQVSequencerKind kind, TQVScoreView& view) {
    TQVSequencerFactory factory;
    {
        std::lock_guard lock(FactoryLock);
        // The factory is copied under the lock and called after its release, so it may itself
        // install another factory without a deadlock.
        factory = Factory();
    }
    if (factory)
        if (auto thread = factory(kind, view)) return thread;
    return std::make_unique<TQVIdleSequencer>(kind, view);
}

} // namespace qv
