// The machine's audio output, as the sound output sees it: a list of output
// devices and one stereo float stream at 44100 Hz on one of them, fed by a
// callback that writes interleaved stereo frames.
//
// Three hosts: TQVRtAudioHost plays on the machine's devices (ALSA,
// PulseAudio, JACK through RtAudio); TQVPullAudioHost has no device at all:
// whoever holds it pulls the samples (tests); TQVNullAudioHost takes the
// samples in real time on a thread of its own and discards them (tests,
// benchmarks and the programs under QV_AUDIO_OUTPUT=null, never chosen for a
// user without being asked for).
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qv {

// Writes `frames` interleaved stereo frames (2 x frames floats, -1..1).
using TQVAudioCallback = std::function<void(float* stereo, int frames)>;

class TQVAudioHost {
public:
    static constexpr int SampleRate = 44100;
    static constexpr int Channels = 2;

    virtual ~TQVAudioHost() = default;

    // The names of the output devices. Device index n (1..count) in Open is
    // the n-th of them; index 0 is the machine's default output.
    virtual std::vector<std::string> OutputDevices() = 0;
    // Opens a device (an index out of range opens the default) at 44100 Hz
    // stereo and starts calling the callback with blocks of about
    // `blockFrames` frames. An open device is closed first. Returns whether
    // the device opened; LastError() says why it did not. Never throws.
    virtual bool Open(int device, int blockFrames, TQVAudioCallback callback) = 0;
    // Stops the stream; once Close returns the callback is not called again.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // The reason the last Open failed; empty when it did not.
    virtual std::string LastError() const = 0;
};

// The stand-in output without a device. Open keeps the callback; Pull runs it
// on the caller's thread.
class TQVPullAudioHost final : public TQVAudioHost {
public:
    // The names Open accepts beside the default; none unless set.
    explicit TQVPullAudioHost(std::vector<std::string> devices = {});
    ~TQVPullAudioHost() override;

    std::vector<std::string> OutputDevices() override;
    bool Open(int device, int blockFrames, TQVAudioCallback callback) override;
    void Close() override;
    bool IsOpen() const override;
    std::string LastError() const override { return {}; }

    // The device index and block size of the open stream (-1 and 0 when closed).
    int OpenDevice() const;
    int BlockFrames() const;
    // Runs the callback for `frames` frames, in blocks of at most the block
    // size, and hands back the 2 x frames samples; silence when closed.
    std::vector<float> Pull(int frames);

private:
    std::vector<std::string> FDevices;
    mutable std::mutex FLock; // held while the callback runs, so Close waits for a pull
    TQVAudioCallback FCallback;
    int FDevice = -1;
    int FBlockFrames = 0;
};

// Output on the machine's devices through RtAudio. Every failure of the
// library (no API, no card, a device that vanished) is caught: the list is
// then empty and Open returns false; the library's own messages are silenced.
class TQVRtAudioHost final : public TQVAudioHost {
public:
    TQVRtAudioHost();
    ~TQVRtAudioHost() override;
    TQVRtAudioHost(const TQVRtAudioHost&) = delete;
    TQVRtAudioHost& operator=(const TQVRtAudioHost&) = delete;

    std::vector<std::string> OutputDevices() override;
    bool Open(int device, int blockFrames, TQVAudioCallback callback) override;
    void Close() override;
    bool IsOpen() const override;
    std::string LastError() const override;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// The null output: a device that takes the stream at the sample rate's pace
// without a card. Its thread asks the callback for a block every block's
// time (on the steady clock, late blocks catch up) and drops the samples
// after showing them to OnBlock.
class TQVNullAudioHost final : public TQVAudioHost {
public:
    // The one device's name.
    static constexpr const char* DeviceName = "Null output";
    TQVNullAudioHost();
    ~TQVNullAudioHost() override;
    TQVNullAudioHost(const TQVNullAudioHost&) = delete;
    TQVNullAudioHost& operator=(const TQVNullAudioHost&) = delete;

    std::vector<std::string> OutputDevices() override;
    bool Open(int device, int blockFrames, TQVAudioCallback callback) override;
    void Close() override;
    bool IsOpen() const override;
    std::string LastError() const override { return {}; }

    // Sees every block the output took (interleaved stereo), on the output's
    // thread; set it while the output is closed.
    std::function<void(const float* stereo, int frames)> OnBlock;
    // The frames taken since the last Open.
    int64_t FramesPlayed() const { return FFrames; }

private:
    void Run(int blockFrames);
    mutable std::mutex FLock;
    std::condition_variable FWake;
    bool FStop = false;
    std::thread FThread;
    TQVAudioCallback FCallback;
    std::atomic<int64_t> FFrames{0};
};

// The sound output's host the programs use: the null output when the
// environment variable QV_AUDIO_OUTPUT is "null", otherwise the machine's
// devices through RtAudio.
std::unique_ptr<TQVAudioHost> MakeProgramAudioHost();
// Whether QV_AUDIO_OUTPUT asks for the null output.
bool NullAudioOutputRequested();

} // namespace qv
