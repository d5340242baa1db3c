// Key signatures of a part (with the naturals that cancel the previous key),
// staff line-count marks, in-measure bar lines, accolades and multi-measure
// rest counts: the signs that belong to the whole part or to every staff of
// it. A key change inside the measure is visited again per staff.
#include "layout/partmeasure.h"

namespace qv {

// The part's own signs are not laid out yet: the column's key signature
// (LayoutColumnItems) stands for every part.
void LayoutPartSign(ColumnLayoutContext&, TQVItem*) {}
void LayoutMidMeasureKey(ColumnLayoutContext&, TQVItem*) {}

} // namespace qv
