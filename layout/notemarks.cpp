// Marks placed at their note (hi-hat and stopped signs, staccato and
// portamento dots, tremolos, hand directions, fingerings, user symbols), and
// tremolos standing by themselves matched with the column's beams.
#include "layout/partmeasure.h"

namespace qv {

// Not laid out yet.
void LayoutNoteMark(ColumnLayoutContext&, TQVItem*) {}
void MatchStandaloneTremolos(ColumnLayoutContext&) {}

} // namespace qv
