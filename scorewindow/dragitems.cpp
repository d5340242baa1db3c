// Moving the selection by a dragged distance.
#include "scorewindow/window.h"

namespace qv {

void TQVWindow::MoveSelectionBy(int, int) {}

} // namespace qv
