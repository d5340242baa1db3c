#include "platform/audio/audiohost.h"

#include <RtAudio.h>
#include <alsa/asoundlib.h>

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

// The library reports errors of an open stream through this callback rather
// than by throwing or printing. Errors met while opening arrive on the
// opening thread and are kept there for the host to read; those of the
// stream's own thread are dropped (the stream then stops, and the sound
// output opens the device again on the next start).
thread_local std::string RtAudioOpenError;

void KeepRtAudioError(RtAudioError::Type type, const std::string& text) {
    if (type != RtAudioError::WARNING && type != RtAudioError::DEBUG_WARNING) RtAudioOpenError = text;
}

int RenderRtAudio(void* output, void*, unsigned int frames, double, RtAudioStreamStatus, void* user) {
    const auto& callback = *static_cast<const TQVAudioCallback*>(user);
    callback(static_cast<float*>(output), static_cast<int>(frames));
    return 0;
}

void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

} // namespace

struct TQVRtAudioHost::TImpl {
    mutable std::mutex Lock;
    std::unique_ptr<RtAudio> Audio; // the library on the chosen API; nil when none has a device
    TQVAudioCallback Callback;     // read by the stream's thread while it runs
    std::string Error;

    // The first of the compiled APIs (JACK, PulseAudio, ALSA) that has a
    // device, chosen again while none has one (a card plugged in later).
    // Each API is made for itself so that its warnings can be turned off
    // before it probes; ALSA's own messages go nowhere.
    RtAudio* Library() {
        if (Audio) return Audio.get();
        static std::once_flag alsaQuiet;
        std::call_once(alsaQuiet, [] { snd_lib_error_set_handler(&QuietAlsa); });
        std::vector<RtAudio::Api> apis;
        RtAudio::getCompiledApi(apis);
        for (RtAudio::Api api : apis) {
            if (api == RtAudio::RTAUDIO_DUMMY) continue;
            try {
                auto audio = std::make_unique<RtAudio>(api);
                audio->showWarnings(false);
                if (audio->getDeviceCount() > 0) {
                    Audio = std::move(audio);
                    break;
                }
            } catch (const std::exception&) {
                // An API that fails to start is passed over.
            }
        }
        return Audio.get();
    }

    // The library's ids of the devices that take a stereo stream, in its order.
    std::vector<std::pair<unsigned int, std::string>> Outputs() {
        std::vector<std::pair<unsigned int, std::string>> result;
        RtAudio* audio = Library();
        if (!audio) return result;
        try {
            const unsigned int count = audio->getDeviceCount();
            for (unsigned int id = 0; id < count; ++id) {
                try {
                    const RtAudio::DeviceInfo info = audio->getDeviceInfo(id);
                    if (info.probed && info.outputChannels >= TQVAudioHost::Channels) result.emplace_back(id, info.name);
                } catch (const std::exception&) {
                    // A device that cannot be probed is not offered.
                }
            }
        } catch (const std::exception&) {
            result.clear();
        }
        return result;
    }

    void CloseStream() {
        if (!Audio) return;
        try {
            if (Audio->isStreamRunning()) Audio->stopStream();
        } catch (const std::exception&) {
        }
        try {
            if (Audio->isStreamOpen()) Audio->closeStream();
        } catch (const std::exception&) {
        }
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
    RtAudio* audio = FImpl->Library();
    const auto outputs = audio ? FImpl->Outputs() : decltype(FImpl->Outputs()){};
    if (outputs.empty()) {
        FImpl->Error = "No audio output device";
        return false;
    }
    unsigned int id = outputs.front().first;
    if (device >= 1 && device <= static_cast<int>(outputs.size())) {
        id = outputs[static_cast<size_t>(device - 1)].first;
    } else {
        try {
            const unsigned int fallback = audio->getDefaultOutputDevice();
            if (std::any_of(outputs.begin(), outputs.end(), [&](const auto& o) { return o.first == fallback; }))
                id = fallback;
        } catch (const std::exception&) {
        }
    }

    FImpl->Callback = std::move(callback);
    RtAudio::StreamParameters parameters;
    parameters.deviceId = id;
    parameters.nChannels = Channels;
    RtAudio::StreamOptions options;
    options.streamName = "Quavertone";
    unsigned int frames = static_cast<unsigned int>(std::max(blockFrames, 16));
    RtAudioOpenError.clear();
    try {
        audio->openStream(&parameters, nullptr, RTAUDIO_FLOAT32, SampleRate, &frames, &RenderRtAudio,
                          &FImpl->Callback, &options, &KeepRtAudioError);
        if (audio->isStreamOpen()) audio->startStream();
    } catch (const std::exception& e) {
        RtAudioOpenError = e.what();
    }
    bool running = false;
    try {
        running = audio->isStreamRunning();
    } catch (const std::exception&) {
    }
    if (!running) {
        FImpl->Error = RtAudioOpenError.empty() ? "The audio output device could not be opened" : RtAudioOpenError;
        FImpl->CloseStream();
        return false;
    }
    return true;
}

void TQVRtAudioHost::Close() {
    std::lock_guard<std::mutex> lock(FImpl->Lock);
    FImpl->CloseStream();
}

bool TQVRtAudioHost::IsOpen() const {
    std::lock_guard<std::mutex> lock(FImpl->Lock);
    try {
        return FImpl->Audio && FImpl->Audio->isStreamRunning();
    } catch (const std::exception&) {
        return false;
    }
}

std::string TQVRtAudioHost::LastError() const {
    std::lock_guard<std::mutex> lock(FImpl->Lock);
    return FImpl->Error;
}

} // namespace qv
