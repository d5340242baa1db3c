// The program's standard slider look, drawn in code: a sunken groove of
// end pieces (2 x 6, 6 x 2) and a centre piece (4 x 6, 6 x 4), a thumb of
// 12 x 18 (18 x 12 upright) in four frames (normal, hot, pressed, disabled)
// on a magenta key colour, and 6-pixel insets at the track ends.
#pragma once

#include "controls/trackbar/imagetrack.h"

namespace qv {

// Gives the bar the standard pictures for its orientation, the button size
// and the 6-pixel offsets, and the thickness of 18 pixels across.
void ApplyStandardTrackLook(TECImageTrack& track);

} // namespace qv
