// Note pitch commands. Still to come; each refuses on a protected score.
#include "editing/editing.h"
#include "model/score.h"

namespace qv {

void TQVEditing::StepTabFret(bool) {
    if (FScore.Protected()) return;
}

} // namespace qv
