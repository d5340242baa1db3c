// Moving the selection by keys.
#include "scorewindow/window.h"

namespace qv {

void TQVWindow::MoveSelectionLeftRight(int) {}
void TQVWindow::MoveSelectionUpDown(int) {}

} // namespace qv
