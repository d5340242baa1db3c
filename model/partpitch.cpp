#include "model/part.h"

namespace qv {

// The written-pitch, spelling and tablature operations of the part work on
// notes; until the note class exists the measures hold none, and these
// leave the part as it is.

void TQVPart::UpdateTransposedPitches(void*, int) {}

// Tablature strings and frets are assigned by the part's pitch operations;
// until they exist, notes keep the string and fret they hold.
void TQVPart::UpdateTabPositions(TQVItem*, bool) {}

void TQVPart::RespellPitches(int, int, void*) {}

void TQVPart::UpdateNotesAfterKeyChange(int, int, void*, int, TQVItem*) {}

} // namespace qv
