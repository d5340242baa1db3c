#include "model/score.h"

namespace qv {

// Swing timing is computed by the editing operations; until they exist a
// request is only taken off the pending list.
void TQVScore::ApplySwing(int, int, void*) {
    if (UpdateCount() > 0) {
        FSwingPending = true;
        return;
    }
    FSwingPending = false;
}

} // namespace qv
