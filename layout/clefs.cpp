// Clef marks of a staff: at the column's start, at its end and inside the
// measure.
#include "layout/partmeasure.h"

namespace qv {

// Not laid out yet.
void LayoutClef(ColumnLayoutContext&, TQVItem*) {}

} // namespace qv
