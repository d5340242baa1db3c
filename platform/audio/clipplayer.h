// Plays the audio clips of sound items: started at a position, stopped.
#pragma once

#include "platform/audio/audioclip.h"

namespace qv {

class TQVClipPlayer {
public:
    virtual ~TQVClipPlayer() = default;
    // Starts a clip from a position in seconds with a gain (0..1); Key names
    // the playing clip for StopClip (the sound item). The player keeps what
    // it needs of the clip, so the clip may change or go afterwards. A clip
    // that is not playable, or a position past its end, plays nothing.
    virtual void StartClip(const void* key, const TQVAudioClip& clip, double fromSeconds, double gain) = 0;
    // Stops the clip started with the key; nothing when none plays.
    virtual void StopClip(const void* key) = 0;
};

} // namespace qv
