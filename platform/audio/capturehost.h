// The machine's audio input, as the recording panel sees it: a list of
// capture devices and one input stream (rate, channels, 16 or 8 bits) on one
// of them. The stream's thread puts the samples into a ring buffer made before
// the stream starts; the main thread takes them out. Nothing is allocated on
// the stream's thread: what does not fit is counted as lost and reported
// after the stop.
//
// Two hosts: TQVRtAudioCaptureHost records from the machine's devices (JACK,
// PulseAudio, ALSA through RtAudio); TQVFakeCaptureHost has no device at all:
// the test feeds it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qv {

// The sample layout of a recording: PCM, little-endian, 8-bit samples
// unsigned (silence 128) as WAV files keep them.
struct TQVCaptureFormat {
    int SampleRate = 44100;
    int Channels = 2;
    int Bits = 16;
    int BlockAlign() const { return Channels * Bits / 8; }
    int BytesPerSecond() const { return BlockAlign() * SampleRate; }
};

// One producer (the stream's thread), one consumer (the main thread). The
// storage is made by Reset and never again while the stream runs.
class TQVCaptureRing {
public:
    // Empties the ring and makes room for `capacity` bytes; `frameBytes`
    // keeps every write to whole frames.
    void Reset(size_t capacity, size_t frameBytes);
    // Producer: copies what fits (whole frames), flipping the sign bit of each
    // byte when asked (signed 8-bit samples into unsigned ones); the rest is
    // counted as lost. Allocates nothing.
    void Write(const uint8_t* data, size_t count, bool flipSign = false) noexcept;
    // Consumer: takes up to `count` bytes, whole frames only.
    size_t Read(uint8_t* buffer, size_t count);
    size_t Available() const;
    size_t Capacity() const { return FData.size(); }
    // Bytes dropped since Reset because the ring was full.
    uint64_t Lost() const { return FLost.load(std::memory_order_relaxed); }

private:
    std::vector<uint8_t> FData;
    size_t FFrameBytes = 1;
    std::atomic<uint64_t> FWritten{0};
    std::atomic<uint64_t> FRead{0};
    std::atomic<uint64_t> FLost{0};
};

class TQVCaptureHost {
public:
    // Seconds of sound the ring holds: the panel drains it every 100 ms.
    static constexpr int RingSeconds = 10;

    virtual ~TQVCaptureHost() = default;

    // The names of the capture devices. Device n (1..count) in Start is the
    // n-th of them; device 0 is the machine's default input.
    virtual std::vector<std::string> CaptureDevices() = 0;
    bool HasCaptureDevice() { return !CaptureDevices().empty(); }
    // The ALSA card behind an input ("hw:0", "hw:PCH"), whose mixer holds its
    // capture volume; empty for an input of a sound server (PipeWire,
    // PulseAudio, JACK), which has no card mixer.
    virtual std::string InputCard(int device) = 0;
    // Starts recording from a device (an index out of range records from the
    // default) in the format; a running stream is stopped first. Returns
    // whether the stream runs; LastError() says why it does not. Never throws.
    virtual bool Start(int device, const TQVCaptureFormat& format) = 0;
    // Stops the stream; once Stop returns nothing more enters the ring.
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;
    virtual std::string LastError() const = 0;

    // The recorded bytes (main thread): whole frames of the started format.
    size_t Read(uint8_t* buffer, size_t count) { return FRing.Read(buffer, count); }
    size_t Available() const { return FRing.Available(); }
    // Bytes lost since the start because the ring was full.
    uint64_t LostBytes() const { return FRing.Lost(); }

protected:
    TQVCaptureRing FRing;
};

// The stand-in input without a device: Start and Stop keep their state; Feed
// delivers bytes as the stream's thread would (from any thread).
class TQVFakeCaptureHost final : public TQVCaptureHost {
public:
    // The capture devices and the card of each input (index 0 the default);
    // a missing card is a sound server's input.
    explicit TQVFakeCaptureHost(std::vector<std::string> devices = {"Fake input"},
                                std::vector<std::string> cards = {});

    std::vector<std::string> CaptureDevices() override { return FDevices; }
    std::string InputCard(int device) override;
    bool Start(int device, const TQVCaptureFormat& format) override;
    void Stop() override;
    bool IsRunning() const override;
    std::string LastError() const override { return FError; }

    // Delivers bytes of the started format; ignored when stopped.
    void Feed(const void* data, size_t count);
    // Ends the stream as a vanished device would (no Stop call).
    void Break();

    // The next Start fails with this reason (cleared by that Start).
    std::string FailNextStart;
    int StartCount() const { return FStartCount; }
    int StartedDevice() const { return FDevice; }
    TQVCaptureFormat StartedFormat() const { return FFormat; }

private:
    std::vector<std::string> FDevices;
    std::vector<std::string> FCards;
    mutable std::mutex FLock;
    bool FRunning = false;
    int FStartCount = 0;
    int FDevice = -1;
    TQVCaptureFormat FFormat;
    std::string FError;
};

// Input on the machine's devices through RtAudio. Every failure of the
// library is caught: the list is then empty and Start returns false.
class TQVRtAudioCaptureHost final : public TQVCaptureHost {
public:
    TQVRtAudioCaptureHost();
    ~TQVRtAudioCaptureHost() override;
    TQVRtAudioCaptureHost(const TQVRtAudioCaptureHost&) = delete;
    TQVRtAudioCaptureHost& operator=(const TQVRtAudioCaptureHost&) = delete;

    std::vector<std::string> CaptureDevices() override;
    std::string InputCard(int device) override;
    bool Start(int device, const TQVCaptureFormat& format) override;
    void Stop() override;
    bool IsRunning() const override;
    std::string LastError() const override;

    struct TImpl;

private:
    std::unique_ptr<TImpl> FImpl;
};

// The ALSA card named in a device name of the library ("hw:1,0",
// "HDA Intel PCH: ALC892 Analog (hw:PCH,0)" give "hw:1", "hw:PCH"); empty
// when the name names no card.
std::string AlsaCardOfDeviceName(const std::string& name);

} // namespace qv
