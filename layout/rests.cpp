// Rests, measure-repeat and beat-repeat signs and the second note form of
// a staff.
#include "layout/partmeasure.h"

namespace qv {

// Not laid out yet.
void LayoutRest(ColumnLayoutContext&, TQVItem*) {}
void LayoutRepeatSign(ColumnLayoutContext&, TQVItem*) {}
void LayoutSecondNoteForm(ColumnLayoutContext&, TQVItem*) {}

} // namespace qv
