/*
 * Finds an RtAudio API and device for a direction and channel count, and runs one stream on it.
 * The calls build on each other: open the library, list its devices, choose from that list, start
 * the stream, close it. Failures come back as a null pointer, a shorter list, false or a text
 * rather than as exceptions from probing or streaming.
 */
#include "platform/audio/rtaudiosupport.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <exception>
#include <mutex>

namespace qv {

namespace {

// The library reports the errors of opening a stream through this callback
// on the opening thread, where they are kept for the caller.
thread_local std::string RtAudioOpenError;

// Warnings are passed over so that they cannot replace the real reason. An error on the stream's
// own thread lands in that thread's copy of the text, which the opening thread does not see.
void KeepRtAudioError(RtAudioError::Type type, const std::string& text) {
    if (type != RtAudioError::WARNING && type != RtAudioError::DEBUG_WARNING) RtAudioOpenError = text;
}

void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

bool Fits(const RtAudio::DeviceInfo& info, TQVRtDirection direction, unsigned int channels) {
    const unsigned int have = direction == TQVRtDirection::Output ? info.outputChannels : info.inputChannels;
    // A request for 0 channels still needs one; otherwise a device with none in this direction
    // would fit.
    return info.probed && have >= std::max(channels, 1u);
}

} // namespace

std::unique_ptr<RtAudio> OpenRtAudioLibrary(TQVRtDirection direction, unsigned int channels) {
    static std::once_flag alsaQuiet;
    // The ALSA handler holds for the whole process, so it is set once, before the first API is
    // made and probed.
    std::call_once(alsaQuiet, [] { snd_lib_error_set_handler(&QuietAlsa); });
    std::vector<RtAudio::Api> apis;
    RtAudio::getCompiledApi(apis);
    for (RtAudio::Api api : apis) {
        if (api == RtAudio::RTAUDIO_DUMMY) continue;
        try {
            auto audio = std::make_unique<RtAudio>(api);
            audio->showWarnings(false);
            // An API that starts but lists no fitting device is dropped here, and its object is
            // destroyed before the next one is made.
            if (!RtAudioDevices(*audio, direction, channels).empty()) return audio;
        } catch (const std::exception&) {
            // An API that fails to start is passed over.
        }
    }
    return nullptr;
}

std::vector<TQVRtDevice> RtAudioDevices(RtAudio& audio, TQVRtDirection direction, unsigned int channels) {
    std::vector<TQVRtDevice> result;
    try {
        const unsigned int count = audio.getDeviceCount();
        for (unsigned int id = 0; id < count; ++id) {
            try {
                const RtAudio::DeviceInfo info = audio.getDeviceInfo(id);
                if (Fits(info, direction, channels)) result.emplace_back(id, info.name);
            } catch (const std::exception&) {
                // A device that cannot be probed is not offered.
            }
        }
    } catch (const std::exception&) {
        result.clear();
    }
    return result;
}

bool ChooseRtAudioDevice(RtAudio& audio, const std::vector<TQVRtDevice>& devices, TQVRtDirection direction,
                         int device, TQVRtDevice& chosen) {
    if (devices.empty()) return false;
    if (device >= 1 && device <= static_cast<int>(devices.size())) {
        // The index counts places in the filtered list, not library ids: with ids 0 and 3 listed,
        // device 2 is id 3.
        chosen = devices[static_cast<size_t>(device - 1)];
        return true;
    }
    // Set before the library is asked, so the choice stands when that call throws or names a
    // device not in the list.
    chosen = devices.front();
    try {
        const unsigned int fallback =
            direction == TQVRtDirection::Output ? audio.getDefaultOutputDevice() : audio.getDefaultInputDevice();
        for (const TQVRtDevice& candidate : devices)
            if (candidate.first == fallback) chosen = candidate;
    } catch (const std::exception&) {
    }
    return true;
}

std::string StartRtAudioStream(RtAudio& audio, RtAudio::StreamParameters* output, RtAudio::StreamParameters* input,
                               RtAudioFormat format, unsigned int sampleRate, unsigned int& frames,
                               RtAudioCallback callback, void* user, const std::string& streamName,
                               const std::string& fallbackError) {
    RtAudio::StreamOptions options;
    options.streamName = streamName;
    // Clears what an earlier attempt on this thread left, which would otherwise be given as the
    // reason for this one.
    RtAudioOpenError.clear();
    try {
        // The library may change `frames` to the buffer size it really uses, so the caller must go
        // by the value after the call.
        audio.openStream(output, input, format, sampleRate, &frames, callback, user, &options, &KeepRtAudioError);
        // An error reported through the callback need not throw, so the stream may still be closed
        // at this point.
        if (audio.isStreamOpen()) audio.startStream();
    } catch (const std::exception& e) {
        RtAudioOpenError = e.what();
    }
    // The running state decides, not the text: an error kept from a stream that runs all the same
    // is ignored.
    if (RtAudioStreamRunning(&audio)) return {};
    CloseRtAudioStream(&audio);
    return RtAudioOpenError.empty() ? fallbackError : RtAudioOpenError;
}

void CloseRtAudioStream(RtAudio* audio) {
    if (!audio) return;
    // Stopping and closing are guarded apart, so a failed stop does not keep the stream from being
    // closed.
    try {
        if (audio->isStreamRunning()) audio->stopStream();
    } catch (const std::exception&) {
    }
    try {
        if (audio->isStreamOpen()) audio->closeStream();
    } catch (const std::exception&) {
    }
}

bool RtAudioStreamRunning(RtAudio* audio) {
    try {
        return audio && audio->isStreamRunning();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace qv
