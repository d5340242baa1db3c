// Dragging the handles of a selected item.
#include "scorewindow/window.h"

namespace qv {

void TQVWindow::DragHandleBy(int, int) {}

} // namespace qv
