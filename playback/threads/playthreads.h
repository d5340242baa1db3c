// The play and record threads of score windows, made through the window's
// sequencer factory once InstallPlaybackThreads has run.
#pragma once

namespace qv {

class TQVClock;
class TQVClipPlayer;

// Installs the factory of the play and record threads: they keep time with
// the clock (the system clock when nil) and play the clips of sound items
// through the player (none when nil). Called again, it replaces both.
void InstallPlaybackThreads(TQVClock* clock = nullptr, TQVClipPlayer* clips = nullptr);

} // namespace qv
