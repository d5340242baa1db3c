/*
 * Carries recorded bytes from the thread that delivers them to the thread that reads them, through
 * a lock-free ring whose two running counts are each advanced by one side alone. Both hosts size
 * and empty the ring in Start before a new recording's bytes enter it, and stopping leaves the
 * unread bytes there for Read. A mutex in each host guards starting, stopping and the running
 * state. The RtAudio callback does not take it: it reaches the ring through a target filled in
 * before the stream opens.
 */
#include "platform/audio/capturehost.h"

#include "platform/audio/rtaudiosupport.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace qv {

// --- ring ---

void TQVCaptureRing::Reset(size_t capacity, size_t frameBytes) {
    FFrameBytes = std::max<size_t>(frameBytes, 1);
    // Whole frames, at least one: 10 bytes with 4-byte frames make 8. Both counts then stay on
    // frame borders, so the wrap never splits a frame. The storage is replaced without a guard, so
    // neither Write nor Read may run meanwhile.
    capacity = std::max(capacity - capacity % FFrameBytes, FFrameBytes);
    FData.assign(capacity, 0);
    FWritten.store(0, std::memory_order_relaxed);
    FRead.store(0, std::memory_order_relaxed);
    FLost.store(0, std::memory_order_relaxed);
}

void TQVCaptureRing::Write(const uint8_t* data, size_t count, bool flipSign) noexcept {
    const size_t capacity = FData.size();
    // Before the first Reset there is no storage, and the modulo below would divide by zero.
    if (capacity == 0) {
        FLost.fetch_add(count, std::memory_order_relaxed);
        return;
    }
    const uint64_t written = FWritten.load(std::memory_order_relaxed);
    // Acquire pairs with the release store in Read: space counts as free only once the reader has
    // copied its bytes out. The counts are not wrapped to the capacity, so equal counts mean empty
    // and a difference of the capacity means full.
    const uint64_t read = FRead.load(std::memory_order_acquire);
    const size_t free = capacity - static_cast<size_t>(written - read);
    size_t n = std::min(count, free);
    n -= n % FFrameBytes;
    size_t at = static_cast<size_t>(written % capacity);
    // Runs at most twice, the second time from the start of the storage. With capacity 12, written
    // 20, read 16 and count 8, four bytes go to offset 8 and four to offset 0.
    for (size_t done = 0; done < n;) {
        const size_t run = std::min(n - done, capacity - at);
        uint8_t* target = FData.data() + at;
        if (flipSign) {
            // Flipping the top bit adds 128 modulo 256: -128 becomes 0, 0 becomes 128 and 127
            // becomes 255.
            for (size_t i = 0; i < run; ++i) target[i] = static_cast<uint8_t>(data[done + i] ^ 0x80);
        } else {
            std::memcpy(target, data + done, run);
        }
        done += run;
        at = 0;
    }
    // Published after the copy, so a reader that sees the new count also sees the bytes.
    FWritten.store(written + n, std::memory_order_release);
    if (n < count) FLost.fetch_add(count - n, std::memory_order_relaxed);
}

size_t TQVCaptureRing::Read(uint8_t* buffer, size_t count) {
    const size_t capacity = FData.size();
    if (capacity == 0) return 0;
    const uint64_t read = FRead.load(std::memory_order_relaxed);
    const uint64_t written = FWritten.load(std::memory_order_acquire);
    size_t n = std::min(count, static_cast<size_t>(written - read));
    n -= n % FFrameBytes;
    size_t at = static_cast<size_t>(read % capacity);
    for (size_t done = 0; done < n;) {
        const size_t run = std::min(n - done, capacity - at);
        std::memcpy(buffer + done, FData.data() + at, run);
        done += run;
        at = 0;
    }
    FRead.store(read + n, std::memory_order_release);
    return n;
}

size_t TQVCaptureRing::Available() const {
    // The read count is loaded first: the written count loaded after it cannot lie behind it, so
    // the unsigned difference does not wrap.
    const uint64_t read = FRead.load(std::memory_order_acquire);
    const uint64_t written = FWritten.load(std::memory_order_acquire);
    return static_cast<size_t>(written - read);
}

namespace {

// CD-quality stereo (44100 Hz, 16 bits) is 176400 bytes a second, so the ring gets 1764000 bytes.
size_t RingBytes(const TQVCaptureFormat& format) {
    return static_cast<size_t>(format.BytesPerSecond()) * TQVCaptureHost::RingSeconds;
}

} // namespace

std::string AlsaCardOfDeviceName(const std::string& name) {
    // The search also matches inside a longer prefix: "plughw:1,0" gives "hw:1".
    const size_t at = name.find("hw:");
    if (at == std::string::npos) return {};
    size_t end = at + 3;
    while (end < name.size() && name[end] != ',' && name[end] != ')' && name[end] != ' ') ++end;
    if (end == at + 3) return {};
    return name.substr(at, end - at);
}

// --- fake host ---

TQVFakeCaptureHost::TQVFakeCaptureHost(std::vector<std::string> devices, std::vector<std::string> cards)
    : FDevices(std::move(devices)), FCards(std::move(cards)) {}

std::string TQVFakeCaptureHost::InputCard(int device) {
    if (device < 0 || device > static_cast<int>(FDevices.size())) device = 0;
    return device < static_cast<int>(FCards.size()) ? FCards[static_cast<size_t>(device)] : std::string();
}

bool TQVFakeCaptureHost::Start(int device, const TQVCaptureFormat& format) {
    std::lock_guard<std::mutex> lock(FLock);
    FRunning = false;
    ++FStartCount;
    // A refused start still counts in FStartCount, but leaves the device, the format and the
    // ring's bytes of the previous start in place.
    if (!FailNextStart.empty()) {
        FError = FailNextStart;
        FailNextStart.clear();
        return false;
    }
    FError.clear();
    FDevice = device >= 1 && device <= static_cast<int>(FDevices.size()) ? device : 0;
    FFormat = format;
    FRing.Reset(RingBytes(format), static_cast<size_t>(format.BlockAlign()));
    FRunning = true;
    return true;
}

void TQVFakeCaptureHost::Stop() {
    std::lock_guard<std::mutex> lock(FLock);
    FRunning = false;
}

bool TQVFakeCaptureHost::IsRunning() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FRunning;
}

void TQVFakeCaptureHost::Feed(const void* data, size_t count) {
    // The lock makes feeding threads take turns, which keeps the ring to one producer, and makes
    // Stop wait for a Feed in progress.
    std::lock_guard<std::mutex> lock(FLock);
    if (FRunning) FRing.Write(static_cast<const uint8_t*>(data), count);
}

void TQVFakeCaptureHost::Break() {
    std::lock_guard<std::mutex> lock(FLock);
    FRunning = false;
}

// --- RtAudio host ---

namespace {

// What the stream's thread needs: set before the stream opens, read only.
struct TCaptureTarget {
    TQVCaptureRing* Ring = nullptr;
    size_t FrameBytes = 0;
    bool FlipSign = false;
};

int CaptureRtAudio(void*, void* input, unsigned int frames, double, RtAudioStreamStatus, void* user) {
    const auto& target = *static_cast<const TCaptureTarget*>(user);
    if (input) target.Ring->Write(static_cast<const uint8_t*>(input), frames * target.FrameBytes, target.FlipSign);
    // Zero tells RtAudio to keep the stream running.
    return 0;
}

} // namespace

struct TQVRtAudioCaptureHost::TImpl {
    // Guards the members below between callers. The callback does not take it, so closing a stream
    // under this lock cannot deadlock with a running callback.
    mutable std::mutex Lock;
    std::unique_ptr<RtAudio> Audio; // the library on the chosen API; nil when none has an input
    TCaptureTarget Target;
    std::string Error;

    // The API is chosen again while none has a capture device.
    RtAudio* Library() {
        if (!Audio) Audio = OpenRtAudioLibrary(TQVRtDirection::Input, 1);
        return Audio.get();
    }

    std::vector<TQVRtDevice> Inputs() {
        RtAudio* audio = Library();
        return audio ? RtAudioDevices(*audio, TQVRtDirection::Input, 1) : std::vector<TQVRtDevice>{};
    }

    // The library's id of an input: device n of the list, else the default.
    bool InputId(int device, unsigned int& id, std::string& name) {
        // Library() must come first in the condition, since it fills Audio, which is dereferenced
        // next. On failure id and name keep their values.
        TQVRtDevice chosen;
        if (!Library() || !ChooseRtAudioDevice(*Audio, Inputs(), TQVRtDirection::Input, device, chosen)) return false;
        id = chosen.first;
        name = chosen.second;
        return true;
    }

    void CloseStream() { CloseRtAudioStream(Audio.get()); }
};

TQVRtAudioCaptureHost::TQVRtAudioCaptureHost() : FImpl(std::make_unique<TImpl>()) {}

// The callback uses the target in FImpl and the base class's ring, so the stream ends before
// either is destroyed.
TQVRtAudioCaptureHost::~TQVRtAudioCaptureHost() { Stop(); }

std::vector<std::string> TQVRtAudioCaptureHost::CaptureDevices() {
    std::lock_guard<std::mutex> lock(FImpl->Lock);
    std::vector<std::string> names;
    for (auto& [id, name] : FImpl->Inputs()) names.push_back(std::move(name));
    return names;
}

std::string TQVRtAudioCaptureHost::InputCard(int device) {
    std::lock_guard<std::mutex> lock(FImpl->Lock);
    unsigned int id = 0;
    std::string name;
    if (!FImpl->InputId(device, id, name)) return {};
    // Only the ALSA interface reaches a card; a sound server's inputs have no
    // card mixer of their own.
    if (FImpl->Audio->getCurrentApi() != RtAudio::LINUX_ALSA) return {};
    return AlsaCardOfDeviceName(name);
}

bool TQVRtAudioCaptureHost::Start(int device, const TQVCaptureFormat& format) {
    std::lock_guard<std::mutex> lock(FImpl->Lock);
    // The old stream has to end before Reset replaces the storage its callback writes to.
    FImpl->CloseStream();
    FImpl->Error.clear();
    unsigned int id = 0;
    std::string name;
    if (!FImpl->Library() || !FImpl->InputId(device, id, name)) {
        FImpl->Error = "No audio input device";
        return false;
    }
    // Ring and target are ready before the stream starts, as the callback may run at once. A start
    // that found no device has returned above with the earlier bytes still readable; one that
    // fails to open has already dropped them.
    FRing.Reset(static_cast<size_t>(format.BytesPerSecond()) * RingSeconds, static_cast<size_t>(format.BlockAlign()));
    FImpl->Target = {&FRing, static_cast<size_t>(format.BlockAlign()), format.Bits == 8};

    RtAudio::StreamParameters parameters;
    parameters.deviceId = id;
    parameters.nChannels = static_cast<unsigned int>(format.Channels);
    // Blocks of about 10 ms: 441 frames at 44100 Hz, and never under 64, which applies below 6400
    // Hz.
    unsigned int frames = static_cast<unsigned int>(std::max(format.SampleRate / 100, 64));
    FImpl->Error = StartRtAudioStream(*FImpl->Audio, nullptr, &parameters,
                                      format.Bits == 8 ? RTAUDIO_SINT8 : RTAUDIO_SINT16,
                                      static_cast<unsigned int>(format.SampleRate), frames, &CaptureRtAudio,
                                      &FImpl->Target, "Quavertone recording",
                                      "The audio input device could not be opened");
    return FImpl->Error.empty();
}

void TQVRtAudioCaptureHost::Stop() {
    std::lock_guard<std::mutex> lock(FImpl->Lock);
    FImpl->CloseStream();
}

bool TQVRtAudioCaptureHost::IsRunning() const {
    std::lock_guard<std::mutex> lock(FImpl->Lock);
    return RtAudioStreamRunning(FImpl->Audio.get());
}

std::string TQVRtAudioCaptureHost::LastError() const {
    std::lock_guard<std::mutex> lock(FImpl->Lock);
    return FImpl->Error;
}

} // namespace qv
