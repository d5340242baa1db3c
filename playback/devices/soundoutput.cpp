// Stand-in until the sound output lands.
#include "playback/devices/soundoutput.h"

#include <algorithm>

namespace qv {

struct TQVSoundOutput::TImpl {
    TQVAudioHost* Host = nullptr;
    double Volume = 1;
};

TQVSoundOutput::TQVSoundOutput() : FImpl(std::make_unique<TImpl>()) {}
TQVSoundOutput::~TQVSoundOutput() = default;
void TQVSoundOutput::SetHost(TQVAudioHost* host) { FImpl->Host = host; }
TQVAudioHost* TQVSoundOutput::Host() const { return FImpl->Host; }
void TQVSoundOutput::SetDevice(int) {}
void TQVSoundOutput::Close() {}
void TQVSoundOutput::AddSource(TQVAudioSource*) {}
void TQVSoundOutput::RemoveSource(TQVAudioSource*) {}
void TQVSoundOutput::StartClip(const void*, const TQVAudioClip&, double, double) {}
void TQVSoundOutput::StopClip(const void*) {}
void TQVSoundOutput::StopAllClips() {}
void TQVSoundOutput::SetVolume(double level) { FImpl->Volume = level; }
double TQVSoundOutput::Volume() const { return FImpl->Volume; }
void TQVSoundOutput::Render(float* stereo, int frames) { std::fill(stereo, stereo + 2 * frames, 0.0f); }

TQVSoundOutput& SoundOutput() {
    static TQVSoundOutput output;
    return output;
}

} // namespace qv
