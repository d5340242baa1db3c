// Arming an insertion tool at a point.
#include "scorewindow/window.h"

namespace qv {

void TQVWindow::SetInsertTool(uint8_t, uint8_t, int, int) {}

} // namespace qv
