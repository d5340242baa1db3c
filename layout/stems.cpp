// Stems and beams of the notes of a staff.
#include "layout/partmeasure.h"

namespace qv {

// Notes have no stems yet.
void LayoutNoteStem(ColumnLayoutContext&, TQVNote*) {}
void ResetChordStems(ColumnLayoutContext&) {}

} // namespace qv
