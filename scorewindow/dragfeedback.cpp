// The exclusive-or outlines of dragged items.
#include "scorewindow/window.h"

namespace qv {

void TQVWindow::DrawDragFeedback(bool) {}

} // namespace qv
