// Something that makes sound for the output: a synthesiser stream, a mix.
#pragma once

namespace qv {

class TQVAudioSource {
public:
    virtual ~TQVAudioSource() = default;
    // Writes the next frames as interleaved stereo floats (-1..1) at the
    // rate the source was made for; silence when it has nothing to play.
    // Called on the audio thread.
    virtual void Render(float* stereo, int frames) = 0;
};

} // namespace qv
