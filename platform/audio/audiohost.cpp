#include "platform/audio/audiohost.h"

#include "platform/audio/rtaudiosupport.h"

#include <algorithm>
#include <exception>

namespace qv {

// --- pull host ---

TQVPullAudioHost::TQVPullAudioHost(std::vector<std::string> devices) : FDevices(std::move(devices)) {}

TQVPullAudioHost::~TQVPullAudioHost() { Close(); }

std::vector<std::string> TQVPullAudioHost::OutputDevices() { return FDevices; }

bool TQVPullAudioHost::Open(int device, int blockFrames, TQVAudioCallback callback) {
    std::lock_guard<std::mutex> lock(FLock);
    FCallback = std::move(callback);
    FDevice = device >= 1 && device <= static_cast<int>(FDevices.size()) ? device : 0;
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
    std::lock_guard<std::mutex> lock(FLock);
    if (!FCallback) return samples;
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
    if (!FImpl->Library() ||
        !ChooseRtAudioDevice(*FImpl->Audio, FImpl->Outputs(), TQVRtDirection::Output, device, chosen)) {
        FImpl->Error = "No audio output device";
        return false;
    }
    FImpl->Callback = std::move(callback);
    RtAudio::StreamParameters parameters;
    parameters.deviceId = chosen.first;
    parameters.nChannels = Channels;
    unsigned int frames = static_cast<unsigned int>(std::max(blockFrames, 16));
    FImpl->Error = StartRtAudioStream(*FImpl->Audio, &parameters, nullptr, RTAUDIO_FLOAT32, SampleRate, frames,
                                      &RenderRtAudio, &FImpl->Callback, "Quavertone",
                                      "The audio output device could not be opened");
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

} // namespace qv
