// The exclusive-or feedback of the insertion tool.
#include "scorewindow/window.h"

namespace qv {

void TQVWindow::DrawToolFeedback(bool) {}

} // namespace qv
