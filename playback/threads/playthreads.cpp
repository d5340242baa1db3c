// Stand-in until the play and record threads land.
#include "playback/threads/playthreads.h"

namespace qv {

void InstallPlaybackThreads(TQVClock*, TQVClipPlayer*) {}

} // namespace qv
