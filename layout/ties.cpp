// Ties and slurs that start at a note.
#include "layout/partmeasure.h"

namespace qv {

// Not laid out yet.
void LayoutNoteTies(ColumnLayoutContext&, TQVNote*) {}

} // namespace qv
