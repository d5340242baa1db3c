// Marks that span time: tuplets and octave lines of a voice, trill, vibrato
// and guitar lines, brackets, voltas and bends.
#include "layout/partmeasure.h"

namespace qv {

// Not laid out yet.
void LayoutVoiceSpan(ColumnLayoutContext&, TQVItem*) {}
void LayoutSpanMark(ColumnLayoutContext&, TQVItem*) {}

} // namespace qv
