// Dragging the handles of a selected item.
#include "scorewindow/window.h"

namespace qv {

void TQVWindow::DrawHandleDragFeedback(TQVCanvas&, bool) {}
void TQVWindow::DragHandleBy(int, int) {}

} // namespace qv
