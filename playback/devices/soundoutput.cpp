#include "playback/devices/soundoutput.h"

#include "platform/audio/audiohost.h"

#include <samplerate.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace qv {

namespace {

// The mix is made in pieces of at most this many frames, so that the
// buffers it needs are made once, whatever block size the host asks for.
constexpr int ChunkFrames = 1024;
// Input frames handed to the resampler per call.
constexpr long ResampleInputFrames = 4096;

float Limit(float value) {
    if (value > 1.0f) return 1.0f;
    if (value < -1.0f) return -1.0f;
    return value == value ? value : 0.0f; // a NaN from a source becomes silence
}

double ZeroToOne(double value) {
    if (!(value > 0)) return 0; // NaN too
    return value > 1 ? 1 : value;
}

} // namespace

// A clip being played: its own stereo copy from the start position on, at
// the clip's own rate, resampled to the output rate while it is mixed.
class TQVPlayingClip {
public:
    const void* Key = nullptr;
    bool Finished = false; // written and read under the output's lock

    // Nil when the clip has nothing to play from `fromSeconds` on.
    static std::unique_ptr<TQVPlayingClip> Make(const void* key, const TQVAudioClip& clip, double fromSeconds,
                                                 double gain) {
        if (!clip.Playable() || clip.SampleRate() <= 0 || clip.Channels() <= 0) return nullptr;
        const int channels = clip.Channels();
        const int64_t frames = std::min<int64_t>(clip.Frames(), static_cast<int64_t>(clip.Samples().size()) / channels);
        const double ratio = static_cast<double>(TQVSoundOutput::SampleRate) / clip.SampleRate();
        if (!src_is_valid_ratio(ratio)) return nullptr;
        const double start = std::isnan(fromSeconds) ? 0 : std::max(fromSeconds, 0.0) * clip.SampleRate();
        if (start >= static_cast<double>(frames)) return nullptr;
        const int64_t first = static_cast<int64_t>(std::llround(start));
        if (first >= frames) return nullptr;

        auto playing = std::make_unique<TQVPlayingClip>();
        playing->Key = key;
        playing->FGain = static_cast<float>(ZeroToOne(gain));
        playing->FFrames = frames - first;
        playing->FSamples.resize(static_cast<size_t>(playing->FFrames) * 2);
        const float* in = clip.Samples().data() + first * channels;
        float* out = playing->FSamples.data();
        for (int64_t i = 0; i < playing->FFrames; ++i, in += channels, out += 2) {
            // Mono goes to both sides; of more channels the first two are played.
            out[0] = in[0];
            out[1] = channels > 1 ? in[1] : in[0];
        }
        if (clip.SampleRate() != TQVSoundOutput::SampleRate) {
            int error = 0;
            playing->FResampler = src_new(SRC_SINC_FASTEST, 2, &error);
            if (!playing->FResampler) return nullptr;
            playing->FRatio = ratio;
        }
        return playing;
    }

    ~TQVPlayingClip() {
        if (FResampler) src_delete(FResampler);
    }

    // Adds the next frames, at most ChunkFrames, to `stereo`, times the gain;
    // sets Finished when the clip is through. `scratch` holds ChunkFrames frames.
    void MixInto(float* stereo, int frames, float* scratch) {
        int done = 0;
        while (done < frames && !Finished) {
            int made = 0;
            const float* from = nullptr;
            if (!FResampler) {
                made = static_cast<int>(std::min<int64_t>(frames - done, FFrames - FPosition));
                from = FSamples.data() + FPosition * 2;
                FPosition += made;
                if (FPosition >= FFrames) Finished = true;
            } else {
                SRC_DATA data{};
                const long left = static_cast<long>(FFrames - FPosition);
                data.data_in = FSamples.data() + FPosition * 2;
                data.input_frames = std::min(left, ResampleInputFrames);
                data.end_of_input = data.input_frames == left ? 1 : 0;
                data.data_out = scratch;
                data.output_frames = frames - done;
                data.src_ratio = FRatio;
                if (src_process(FResampler, &data) != 0) {
                    Finished = true;
                    break;
                }
                FPosition += data.input_frames_used;
                made = static_cast<int>(data.output_frames_gen);
                from = scratch;
                // The resampler is drained once the input is used up and it gives nothing more.
                if (made == 0 && (data.end_of_input || data.input_frames_used == 0)) Finished = true;
            }
            float* to = stereo + static_cast<size_t>(done) * 2;
            for (int i = 0; i < made * 2; ++i) to[i] += from[i] * FGain;
            done += made;
        }
    }

private:
    std::vector<float> FSamples; // interleaved stereo at the clip's rate
    int64_t FFrames = 0;
    int64_t FPosition = 0;       // the next frame of FSamples to play or to resample
    float FGain = 1;
    SRC_STATE* FResampler = nullptr; // nil when the clip is at the output rate
    double FRatio = 1;
};

namespace {

// A reason as it goes after a colon: without the full stop at its end.
std::string SoundOutputReason(std::string reason) {
    while (!reason.empty() && (reason.back() == '.' || reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
    return reason;
}

std::string SoundOutputDeviceName(TQVAudioHost& host, int device) {
    const std::vector<std::string> names = host.OutputDevices();
    if (device >= 1 && device <= static_cast<int>(names.size())) return names[static_cast<size_t>(device - 1)];
    if (names.size() == 1) return names.front();
    return "the default output";
}

} // namespace

struct TQVSoundOutput::TImpl {
    // The host, the device and whether this output opened it. Never held
    // together with MixLock: a host's Close waits for its callback, which
    // takes MixLock.
    std::mutex HostLock;
    TQVAudioHost* Host = nullptr;
    int Device = 0;
    bool Opened = false;
    // An open that failed is not tried again on every start (each try probes
    // the machine's audio system on the caller's thread, often the play
    // thread); choosing a device, a host or closing allows the next.
    bool OpenFailed = false;

    // The sources and clips, and everything Render touches. Render holds it
    // while it mixes, so a source or clip taken out under it is never read
    // again. Anything that allocates or frees happens outside it.
    std::mutex MixLock;
    std::vector<TQVAudioSource*> Sources;
    std::vector<std::unique_ptr<TQVPlayingClip>> Clips;
    std::vector<float> SourceBuffer = std::vector<float>(ChunkFrames * 2);
    std::vector<float> ClipBuffer = std::vector<float>(ChunkFrames * 2);
    std::atomic<float> Volume{1.0f};

    TQVAudioCallback Render; // the host's callback: the output's Render

    // Why the last open failed, while OpenFailed is set.
    std::string Failure;

    // Opens the device on the host; HostLock is held.
    void OpenLocked() {
        Opened = Host->Open(Device, BlockFrames, Render);
        OpenFailed = !Opened;
        Failure.clear();
        if (Opened) return;
        std::string reason = SoundOutputReason(Host->LastError());
        if (reason.empty()) reason = "the device gave no reason";
        Failure = "The audio output \"" + SoundOutputDeviceName(*Host, Device) + "\" cannot be opened: " + reason + ".";
    }

    // Opens the device on the host when it is not open yet.
    void OpenDevice() {
        std::lock_guard<std::mutex> lock(HostLock);
        if (Host && !OpenFailed && !Host->IsOpen()) OpenLocked();
    }

    // Takes out the clips that ended (or, with `key`, the one with that key);
    // called under MixLock, the caller frees them after releasing it.
    void TakeClips(std::vector<std::unique_ptr<TQVPlayingClip>>& out, const void* key, bool all) {
        auto keep = Clips.begin();
        for (auto& clip : Clips) {
            if (all || clip->Finished || (key && clip->Key == key)) out.push_back(std::move(clip));
            else *keep++ = std::move(clip);
        }
        Clips.erase(keep, Clips.end());
    }
};

TQVSoundOutput::TQVSoundOutput() : FImpl(std::make_unique<TImpl>()) {
    FImpl->Render = [this](float* stereo, int frames) { Render(stereo, frames); };
}

TQVSoundOutput::~TQVSoundOutput() {
    std::lock_guard<std::mutex> lock(FImpl->HostLock);
    if (FImpl->Host && FImpl->Opened) FImpl->Host->Close();
}

void TQVSoundOutput::SetHost(TQVAudioHost* host) {
    bool wasOpen = false;
    {
        std::lock_guard<std::mutex> lock(FImpl->HostLock);
        if (host == FImpl->Host) return;
        if (FImpl->Host && FImpl->Opened) {
            wasOpen = FImpl->Host->IsOpen();
            FImpl->Host->Close();
        }
        FImpl->Host = host;
        FImpl->Opened = false;
        FImpl->OpenFailed = false;
    }
    // What played on the old device goes on on the new one.
    if (wasOpen) FImpl->OpenDevice();
}

TQVAudioHost* TQVSoundOutput::Host() const {
    std::lock_guard<std::mutex> lock(FImpl->HostLock);
    return FImpl->Host;
}

void TQVSoundOutput::SetDevice(int index) {
    std::lock_guard<std::mutex> lock(FImpl->HostLock);
    FImpl->Device = index;
    FImpl->OpenFailed = false;
    if (FImpl->Host && FImpl->Opened && FImpl->Host->IsOpen()) FImpl->OpenLocked();
}

void TQVSoundOutput::Close() {
    std::lock_guard<std::mutex> lock(FImpl->HostLock);
    if (FImpl->Host) FImpl->Host->Close();
    FImpl->Opened = false;
    FImpl->OpenFailed = false;
}

std::string TQVSoundOutput::DeviceName() {
    std::lock_guard<std::mutex> lock(FImpl->HostLock);
    return FImpl->Host ? SoundOutputDeviceName(*FImpl->Host, FImpl->Device) : std::string();
}

bool TQVSoundOutput::OpenOutput(std::string& error) {
    std::lock_guard<std::mutex> lock(FImpl->HostLock);
    error.clear();
    if (!FImpl->Host) return true;
    if (FImpl->Opened && FImpl->Host->IsOpen()) return true;
    if (!FImpl->OpenFailed) FImpl->OpenLocked();
    if (FImpl->Opened) return true;
    error = FImpl->Failure;
    return false;
}

void TQVSoundOutput::RetryOpen() {
    std::lock_guard<std::mutex> lock(FImpl->HostLock);
    FImpl->OpenFailed = false;
}

bool TQVSoundOutput::Lost(std::string& error) {
    std::lock_guard<std::mutex> lock(FImpl->HostLock);
    if (!FImpl->Host || !FImpl->Opened || FImpl->Host->IsOpen()) return false;
    const std::string reason = SoundOutputReason(FImpl->Host->LastError());
    error = "The audio output \"" + SoundOutputDeviceName(*FImpl->Host, FImpl->Device) + "\" stopped" +
            (reason.empty() ? std::string(".") : ": " + reason + ".");
    return true;
}

void TQVSoundOutput::AddSource(TQVAudioSource* source) {
    if (!source) return;
    {
        std::lock_guard<std::mutex> lock(FImpl->MixLock);
        if (std::find(FImpl->Sources.begin(), FImpl->Sources.end(), source) == FImpl->Sources.end())
            FImpl->Sources.push_back(source);
    }
    FImpl->OpenDevice();
}

void TQVSoundOutput::RemoveSource(TQVAudioSource* source) {
    std::lock_guard<std::mutex> lock(FImpl->MixLock);
    auto it = std::find(FImpl->Sources.begin(), FImpl->Sources.end(), source);
    if (it != FImpl->Sources.end()) FImpl->Sources.erase(it);
}

void TQVSoundOutput::StartClip(const void* key, const TQVAudioClip& clip, double fromSeconds, double gain) {
    // The copy and the resampler are made before the lock is taken.
    std::unique_ptr<TQVPlayingClip> playing;
    try {
        playing = TQVPlayingClip::Make(key, clip, fromSeconds, gain);
    } catch (const std::bad_alloc&) {
        // No room for the copy: the clip stays silent, the caller (often the play thread) goes on.
    }
    const bool starts = playing != nullptr;
    std::vector<std::unique_ptr<TQVPlayingClip>> ended;
    ended.reserve(4);
    {
        std::lock_guard<std::mutex> lock(FImpl->MixLock);
        // A clip started again under its key replaces the one playing.
        FImpl->TakeClips(ended, key, false);
        if (playing) FImpl->Clips.push_back(std::move(playing));
    }
    ended.clear();
    if (starts) FImpl->OpenDevice();
}

void TQVSoundOutput::StopClip(const void* key) {
    std::vector<std::unique_ptr<TQVPlayingClip>> ended;
    {
        std::lock_guard<std::mutex> lock(FImpl->MixLock);
        FImpl->TakeClips(ended, key, false);
    }
}

void TQVSoundOutput::StopAllClips() {
    std::vector<std::unique_ptr<TQVPlayingClip>> ended;
    {
        std::lock_guard<std::mutex> lock(FImpl->MixLock);
        FImpl->TakeClips(ended, nullptr, true);
    }
}

void TQVSoundOutput::SetVolume(double level) { FImpl->Volume = static_cast<float>(ZeroToOne(level)); }

double TQVSoundOutput::Volume() const { return FImpl->Volume; }

void TQVSoundOutput::Render(float* stereo, int frames) {
    if (!stereo || frames <= 0) return;
    const float volume = FImpl->Volume;
    std::lock_guard<std::mutex> lock(FImpl->MixLock);
    float* const sourceBuffer = FImpl->SourceBuffer.data();
    float* const clipBuffer = FImpl->ClipBuffer.data();
    for (int done = 0; done < frames;) {
        const int n = std::min(ChunkFrames, frames - done);
        float* out = stereo + static_cast<size_t>(done) * 2;
        std::memset(out, 0, sizeof(float) * 2 * static_cast<size_t>(n));
        for (TQVAudioSource* source : FImpl->Sources) {
            std::memset(sourceBuffer, 0, sizeof(float) * 2 * static_cast<size_t>(n));
            source->Render(sourceBuffer, n);
            for (int i = 0; i < 2 * n; ++i) out[i] += sourceBuffer[i];
        }
        for (auto& clip : FImpl->Clips)
            if (!clip->Finished) clip->MixInto(out, n, clipBuffer);
        for (int i = 0; i < 2 * n; ++i) out[i] = Limit(out[i] * volume);
        done += n;
    }
}

TQVSoundOutput& SoundOutput() {
    static TQVSoundOutput output;
    return output;
}

} // namespace qv
