// The order and time in which the columns are played (repeats, voltas,
// jumps, multi-measure rests), and the dynamic levels of the pieces.
#include "layout/layoutengine.h"

namespace qv {

// Not built yet: the play column counts the column layout set stand.
void TQVLayoutEngine::ComputePlayOrder() {}

// Not built yet: the dynamics entries keep the velocities they were made with.
void TQVLayoutEngine::UpdateDynamicLevels() {}

} // namespace qv
