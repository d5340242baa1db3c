// The score position under the mouse.
#include "scorewindow/window.h"

namespace qv {

void TQVWindow::UpdateMouseLocation(int, int) {}

} // namespace qv
