#include "model/score.h"

namespace qv {

// The clef of a default part is made by the mark classes; until they exist
// the factory gives no clef and there is nothing to set.
void TQVScore::InitDefaultClef(TQVItem*) {}

} // namespace qv
