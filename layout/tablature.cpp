// The tablature form of a note: its string and fret, the fret number on the
// string's line.
#include "layout/partmeasure.h"

namespace qv {

// Not laid out yet.
void LayoutTabNote(ColumnLayoutContext&, TQVNote*) {}

} // namespace qv
