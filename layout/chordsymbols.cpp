// Chord symbols and chord diagrams.
#include "layout/partmeasure.h"

namespace qv {

// Not laid out yet.
void LayoutChordItem(ColumnLayoutContext&, TQVItem*) {}

} // namespace qv
