// A note's accidentals (which decide its alteration), augmentation dots and
// attached symbols.
#include "layout/partmeasure.h"

namespace qv {

// Not laid out yet: a note sounds with the alteration of the key and
// the measure's table.
void LayoutNoteSymbols(ColumnLayoutContext&, TQVNote*) {}

} // namespace qv
