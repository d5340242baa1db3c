// A SoundFont synthesiser stream: 16 MIDI channels rendered at a fixed rate.
#pragma once

#include "platform/audio/audiosource.h"

namespace qv {

class TQVSynthStream : public TQVAudioSource {
public:
    ~TQVSynthStream() override = default;
};

} // namespace qv
