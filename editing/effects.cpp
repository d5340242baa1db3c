// How ornaments, articulations and grace notes play.
#include "editing/editing.h"

namespace qv {

bool TQVEditing::CalcEffects(TQVItem*) { return false; }

void TQVEditing::CalcAllEffects() {}

void TQVEditing::CalcSelEffects() {}

void TQVEditing::TransposeEffects(TQVItem*, int) {}

} // namespace qv
