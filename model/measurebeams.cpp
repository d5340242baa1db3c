#include "model/measure.h"

namespace qv {

// Beam groups are built by the beaming operations of the measure; until they
// exist, a measure read from a stream keeps no beam groups.
void TQVMeasure::Rebeam(int, int, bool, TQVItem*, bool) {}

} // namespace qv
