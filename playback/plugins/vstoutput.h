// The low-latency output of the plug-in instruments: a stream on an audio
// host whose block callback hands each active plug-in the events queued for
// it, lets it render the block and mixes its audio into the two channels.
//
// Threads: Start, Stop, Reset and FitPlugIn on the main thread (or whichever
// thread opens or closes a device); BufferSwitch on the host's audio thread.
// The callback takes only the plug-in host's hand-over lock (which is also
// the lock of the event queues), one plug-in at a time, around the hand-over,
// and allocates nothing.
#pragma once

#include "platform/audio/audiohost.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TQVPlugIn;
class TQVVST;
class TQVVSTDescription;

class TQVVSTOutput {
public:
    // Frames of a block the stream is opened with.
    static constexpr int BufferSize = 256;

    // Mixes the plug-ins of `catalog`'s entries.
    explicit TQVVSTOutput(TQVVST& catalog);
    ~TQVVSTOutput();
    TQVVSTOutput(const TQVVSTOutput&) = delete;
    TQVVSTOutput& operator=(const TQVVSTOutput&) = delete;

    // The plug-in that plays an entry: by default the one its window holds.
    std::function<TQVPlugIn*(TQVVSTDescription& entry)> PlugInOf;

    // The two factors of the mix (the volume bar sets both).
    std::atomic<float> FInstrumentGain{1.0f};
    std::atomic<float> FMasterVolume{1.0f};

    // Opens the stream on the host's output device `device` (0 the default,
    // n the n-th of its devices) after sizing the buffers; false when the
    // host cannot open it (LastError says why). Nothing when running.
    bool Start(TQVAudioHost& host, int device);
    // Closes the stream and releases the buffers.
    void Stop();
    bool Active() const { return FHost != nullptr; }
    std::string LastError() const { return FLastError; }

    // The stream opens: buffers for the largest port counts of the plug-ins
    // loaded now (at least two of each), `frames` samples each.
    void Reset(int frames = BufferSize);
    // The stream closed: the buffers are released.
    void BuffersDestroy();
    // A plug-in loaded: the buffers grow when it has more ports than they
    // serve. Until they do, the callback passes the plug-in over.
    void FitPlugIn(const TQVPlugIn& plugIn);

    // One block of `frames` interleaved stereo frames (the stream's callback).
    void BufferSwitch(float* stereo, int frames);

private:
    struct TBuffers {
        int Frames = 0;
        std::vector<std::vector<float>> Inputs, Outputs;
        std::vector<const float*> InputPointers;
        std::vector<float*> OutputPointers;
        std::vector<float> Left, Right;
    };
    void Publish(int inputs, int outputs, int frames);
    // Hands the catalog's entry `index` its events and mixes its plug-in;
    // false past the last entry.
    bool MixPlugIn(int index, TBuffers& buffers, int frames, float gain, bool firstChunk);

    TQVVST& FCatalog;
    TQVAudioHost* FHost = nullptr;
    std::string FLastError;
    // The buffers the callback uses; grown sets replace it and the older
    // ones stay until the stream closes (the callback may still hold one).
    std::atomic<TBuffers*> FBuffers{nullptr};
    std::vector<std::unique_ptr<TBuffers>> FAllBuffers;
};

} // namespace qv
