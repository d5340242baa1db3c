// Selections by scope and the selection a cursor move extends.
#include "scorewindow/window.h"

namespace qv {

void TQVWindow::ExtendSelection(int, int, int) {}

} // namespace qv
