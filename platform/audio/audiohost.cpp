/*
 * Provides three audio outputs that fill blocks of interleaved float samples through a callback
 * given to Open. The pull host calls it on the thread that asks for samples, the RtAudio host from
 * the library's stream, and the null host from a thread of its own that keeps real-time pace
 * without a device. A mutex guards each host's state, and Close drops the callback. The program
 * gets the RtAudio host unless the environment asks for the null one.
 */
#include "platform/audio/audiohost.h"

#include "platform/audio/rtaudiosupport.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <string_view>

namespace qv {

// --- pull host ---

TQVPullAudioHost::TQVPullAudioHost(std::vector<std::string> devices) : FDevices(std::move(devices)) {}

TQVPullAudioHost::~TQVPullAudioHost() { Close(); }

std::vector<std::string> TQVPullAudioHost::OutputDevices() { return FDevices; }

bool TQVPullAudioHost::Open(int device, int blockFrames, TQVAudioCallback callback) {
    std::lock_guard<std::mutex> lock(FLock);
    FCallback = std::move(callback);
    // Device numbers start at 1, and one out of range becomes 0: with two devices, 2 is kept and 3
    // turns into 0.
    FDevice = device >= 1 && device <= static_cast<int>(FDevices.size()) ? device : 0;
    // At least one frame, because Pull advances by this amount and would never finish with 0.
    FBlockFrames = std::max(blockFrames, 1);
    return true;
}

void TQVPullAudioHost::Close() {
    std::lock_guard<std::mutex> lock(FLock);
    FCallback = nullptr;
    FDevice = -1;
    FBlockFrames = 0;
}

bool TQVPullAudioHost::IsOpen() const {
    std::lock_guard<std::mutex> lock(FLock);
    // A host opened with an empty callback therefore counts as closed.
    return static_cast<bool>(FCallback);
}

int TQVPullAudioHost::OpenDevice() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FDevice;
}

int TQVPullAudioHost::BlockFrames() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FBlockFrames;
}

std::vector<float> TQVPullAudioHost::Pull(int frames) {
    std::vector<float> samples(static_cast<size_t>(std::max(frames, 0)) * Channels, 0.0f);
    // Held through the callbacks too, so a callback must not call this host's locking methods: the
    // mutex is not recursive.
    std::lock_guard<std::mutex> lock(FLock);
    // A closed host still gives the full length, as silence.
    if (!FCallback) return samples;
    // The last block may be shorter: 1000 frames in blocks of 256 come as 256, 256, 256 and 232.
    for (int done = 0; done < frames;) {
        const int n = std::min(FBlockFrames, frames - done);
        FCallback(samples.data() + static_cast<size_t>(done) * Channels, n);
        done += n;
    }
    return samples;
}

// --- RtAudio host ---

namespace {

int RenderRtAudio(void* output, void*, unsigned int frames, double, RtAudioStreamStatus, void* user) {
    const auto& callback = *static_cast<const TQVAudioCallback*>(user);
    callback(static_cast<float*>(output), static_cast<int>(frames));
    // Zero tells RtAudio to keep the stream running.
    return 0;
}

} // namespace

struct TQVRtAudioHost::TImpl {
    mutable std::mutex Lock;
    std::unique_ptr<RtAudio> Audio; // the library on the chosen API; nil when none has a device
    TQVAudioCallback Callback;     // read by the stream's thread while it runs
    std::string Error;

    // The API is chosen again while none has a device (a card plugged in
    // later).
    RtAudio* Library() {
        // Once a library is open it is kept; a null result is tried again at the next call.
        if (!Audio) Audio = OpenRtAudioLibrary(TQVRtDirection::Output, TQVAudioHost::Channels);
        return Audio.get();
    }

    // The devices that take a stereo stream, in the library's order.
    std::vector<TQVRtDevice> Outputs() {
        RtAudio* audio = Library();
        return audio ? RtAudioDevices(*audio, TQVRtDirection::Output, TQVAudioHost::Channels)
                     : std::vector<TQVRtDevice>{};
    }

    void CloseStream() {
        // The stream must end before the callback is emptied, since its thread reads the callback
        // without taking Lock.
        CloseRtAudioStream(Audio.get());
        Callback = nullptr;
    }
};

TQVRtAudioHost::TQVRtAudioHost() : FImpl(std::make_unique<TImpl>()) {}

TQVRtAudioHost::~TQVRtAudioHost() { Close(); }

std::vector<std::string> TQVRtAudioHost::OutputDevices() {
    std::lock_guard<std::mutex> lock(FImpl->Lock);
    std::vector<std::string> names;
    for (auto& [id, name] : FImpl->Outputs()) names.push_back(std::move(name));
    return names;
}

bool TQVRtAudioHost::Open(int device, int blockFrames, TQVAudioCallback callback) {
    std::lock_guard<std::mutex> lock(FImpl->Lock);
    FImpl->CloseStream();
    FImpl->Error.clear();
    TQVRtDevice chosen;
    // Library() is tested first, so Audio is not null when it is dereferenced on the next line.
    if (!FImpl->Library() ||
        !ChooseRtAudioDevice(*FImpl->Audio, FImpl->Outputs(), TQVRtDirection::Output, device, chosen)) {
        FImpl->Error = "no audio output device was found (no sound card and no sound server)";
        return false;
    }
    // Stored before the stream starts, which may ask for its first block at once; the stream gets
    // the address of this member, not a copy.
    FImpl->Callback = std::move(callback);
    RtAudio::StreamParameters parameters;
    parameters.deviceId = chosen.first;
    parameters.nChannels = Channels;
    unsigned int frames = static_cast<unsigned int>(std::max(blockFrames, 16));
    FImpl->Error = StartRtAudioStream(*FImpl->Audio, &parameters, nullptr, RTAUDIO_FLOAT32, SampleRate, frames,
                                      &RenderRtAudio, &FImpl->Callback, "Quavertone",
                                      "the device gave no reason");
    // An empty message means the stream started; otherwise the callback is dropped again and the
    // message stays for LastError.
    if (FImpl->Error.empty()) return true;
    FImpl->Callback = nullptr;
    return false;
}

void TQVRtAudioHost::Close() {
    std::lock_guard<std::mutex> lock(FImpl->Lock);
    FImpl->CloseStream();
}

bool TQVRtAudioHost::IsOpen() const {
    std::lock_guard<std::mutex> lock(FImpl->Lock);
    return RtAudioStreamRunning(FImpl->Audio.get());
}

std::string TQVRtAudioHost::LastError() const {
    std::lock_guard<std::mutex> lock(FImpl->Lock);
    return FImpl->Error;
}

// --- null output ---

TQVNullAudioHost::TQVNullAudioHost() = default;

TQVNullAudioHost::~TQVNullAudioHost() { Close(); }

std::vector<std::string> TQVNullAudioHost::OutputDevices() { return {DeviceName}; }

bool TQVNullAudioHost::Open(int, int blockFrames, TQVAudioCallback callback) {
    // Ends an earlier thread first: assigning to a std::thread that is still joinable would
    // terminate the program.
    Close();
    std::lock_guard<std::mutex> lock(FLock);
    FCallback = std::move(callback);
    FStop = false;
    FFrames = 0;
    const int frames = std::max(blockFrames, 16);
    FThread = std::thread([this, frames] { Run(frames); });
    return true;
}

void TQVNullAudioHost::Close() {
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(FLock);
        FStop = true;
        // Taken out under the lock but joined after it is released, because Run needs the same
        // lock to see FStop; joining while holding it would deadlock. A second Close finds nothing
        // to join.
        thread = std::move(FThread);
    }
    FWake.notify_all();
    if (thread.joinable()) thread.join();
    std::lock_guard<std::mutex> lock(FLock);
    FCallback = nullptr;
}

bool TQVNullAudioHost::IsOpen() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FThread.joinable() && !FStop;
}

void TQVNullAudioHost::Run(int blockFrames) {
    using Clock = std::chrono::steady_clock;
    std::vector<float> block(static_cast<size_t>(blockFrames) * Channels);
    TQVAudioCallback callback;
    {
        std::lock_guard<std::mutex> lock(FLock);
        // Works on a copy, so blocks are rendered without holding the lock.
        callback = FCallback;
    }
    // The time one block lasts: at a rate of 48000, 480 frames would take 10 ms.
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(blockFrames) / SampleRate));
    auto due = Clock::now();
    for (;;) {
        std::fill(block.begin(), block.end(), 0.0f);
        if (callback) callback(block.data(), blockFrames);
        if (OnBlock) OnBlock(block.data(), blockFrames);
        FFrames += blockFrames;
        // Counted on from the previous due time, not from now, so rendering time does not add up
        // to drift. After a late block the wait ends at once until the pace is caught up.
        due += period;
        std::unique_lock<std::mutex> lock(FLock);
        // Returns true when Close has set FStop and false when the time is up, which starts the
        // next block.
        if (FWake.wait_until(lock, due, [this] { return FStop; })) return;
    }
}

bool NullAudioOutputRequested() {
    const char* value = std::getenv("QV_AUDIO_OUTPUT");
    // The match is exact; an unset variable or another value selects the RtAudio host.
    return value && std::string_view(value) == "null";
}

std::unique_ptr<TQVAudioHost> MakeProgramAudioHost() {
    if (NullAudioOutputRequested()) return std::make_unique<TQVNullAudioHost>();
    return std::make_unique<TQVRtAudioHost>();
}

} // namespace qv
