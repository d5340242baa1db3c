#include "model/part.h"

namespace qv {

// Tablature strings and frets are assigned by the part's pitch operations;
// until they exist, notes keep the string and fret they hold.
void TQVPart::UpdateTabPositions(TQVItem*, bool) {}

} // namespace qv
