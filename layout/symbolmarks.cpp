// Ornaments, articulations, fermatas, pedal marks, breath marks, bow
// directions, voice and string numbers and dynamics.
#include "layout/partmeasure.h"

namespace qv {

// Not laid out yet.
void LayoutSymbolMark(ColumnLayoutContext&, TQVItem*) {}

} // namespace qv
