// Graphic objects and texts placed in a measure, bound to a staff and a
// tick: one layout item each, the box of the object with room for its
// handles.
#include "layout/partmeasure.h"

namespace qv {

// Not laid out yet.
void LayoutMeasureObject(ColumnLayoutContext&, TQVItem*) {}

} // namespace qv
