// Stem, beam and note-head commands. Still to come; each refuses on a
// protected score.
#include "editing/editing.h"
#include "model/score.h"

namespace qv {

void TQVEditing::SetUpDownDirection(int) {
    if (FScore.Protected()) return;
}

void TQVEditing::OffsetNotes() {
    if (FScore.Protected()) return;
}

} // namespace qv
