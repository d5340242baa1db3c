// Lyric syllables, expression texts and lyric blocks of a staff.
#include "layout/partmeasure.h"

namespace qv {

// Not laid out yet.
void LayoutLyric(ColumnLayoutContext&, TQVItem*) {}

} // namespace qv
