// Terms, tempo and navigation marks of a part: the timing facts of terms and
// user symbols with a term action (tempo changes, fermatas, MIDI messages,
// play-order actions), metronome marks and the navigation marks of the part
// views.
#include "layout/partmeasure.h"

namespace qv {

// Not laid out yet.
void LayoutPartTerm(ColumnLayoutContext&, TQVItem*) {}
void LayoutTermMark(ColumnLayoutContext&, TQVItem*) {}

} // namespace qv
