// The threads that play and record a window's score. The playback library
// installs a factory that makes its play and record threads; without one a
// window gets a stand-in that only waits until it is asked to stop.
#pragma once

#include <functional>
#include <memory>

namespace qv {

class TQVScoreView;

enum class TQVSequencerKind { skPlay, skRecord };

// A play or record thread of a window. It runs from Start until the view's
// flag (FPlaying or FRecording) is cleared, or until it ends by itself.
class TQVSequencerThread {
public:
    virtual ~TQVSequencerThread() = default;
    // Starts the thread; called once.
    virtual void Start() = 0;
    // Waits until the thread has ended (nothing when it never started).
    virtual void Join() = 0;
    // The thread has ended.
    virtual bool Finished() const = 0;
};

using TQVSequencerFactory =
    std::function<std::unique_ptr<TQVSequencerThread>(TQVSequencerKind kind, TQVScoreView& view)>;

// Installs the factory of the play and record threads (nil: the stand-in).
void SetSequencerFactory(TQVSequencerFactory factory);
// A thread of the kind for the view, not started yet.
std::unique_ptr<TQVSequencerThread> CreateSequencerThread(TQVSequencerKind kind, TQVScoreView& view);

} // namespace qv
