#include "model/score.h"

namespace qv {

// The laid-out page list belongs to pagination; until it exists there are no
// laid-out pages to forget.
void TQVScore::ResetLaidOutPages() {}

} // namespace qv
