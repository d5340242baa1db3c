#include "model/measureedits.h"

namespace qv {

// The time edits work on notes and rests; until those classes exist a
// measure holds none of them and the edits leave it as it is.

void OpenMeasureRange(TQVMeasure&, int, int, int) {}

void ClearMeasureRange(TQVMeasure&, int, int, int) {}

void FillMeasureRests(TQVMeasure&, int) {}

} // namespace qv
