#include "model/score.h"

namespace qv {

// Velocities follow the dynamics in force once the editing operations compute
// them; until then a note keeps the velocity it holds.
void TQVScore::CalcItemVelocity(TQVItem*) {}

void TQVScore::UpdateVelocities(int, int) {}

} // namespace qv
