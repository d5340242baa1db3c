// What the key moves and the key reshaping of the selection share: the
// distance of one nudge, the lengths of the events next to a note in its
// voice, and freeing the events of a voice in a range of time.
#pragma once

#include "model/types.h"

#include <vector>

namespace qv {

class TQVItem;
class TQVMeasure;

namespace KeyMoves {

// The distance of one nudge in eighths of a layout unit: Steps x 800 / Zoom
// (toward zero), its size kept to 1..8, with the sign of Steps. 8 (one layout
// unit) at zoom 100 and below, 1 at zoom 800 and above; 0 for no steps.
int Step(int steps, int zoom);

// The events of a voice are the notes, rests, beat repeats and tuplets whose
// part, voice identifier and staff equal Voice's.

// The length of the voice's event that ends at Tick: a note, rest or beat
// repeat ending there, or a tuplet ending there (that tuplet is freed and
// its span taken; FreeTuplet false leaves it, for a caller that only asks
// whether a move fits); 8 when none does. Freed items become nil in List.
int EventLengthEndingAt(TQVMeasure& measure, const TQVVoiceRef& voice, int tick, std::vector<TQVItem*>* list,
                        bool freeTuplet = true);
// The length of the voice's event that starts at Tick, likewise.
int EventLengthStartingAt(TQVMeasure& measure, const TQVVoiceRef& voice, int tick,
                          std::vector<TQVItem*>* list, bool freeTuplet = true);

// Frees the voice's notes, rests and beat repeats that overlap From..To
// (half-open) and its measure repeats; rebeams the measure when a freed note
// was beamed. Freed items become nil in List.
void FreeEventsInRange(TQVMeasure& measure, const TQVVoiceRef& voice, int from, int to,
                       std::vector<TQVItem*>* list);

} // namespace KeyMoves

} // namespace qv
