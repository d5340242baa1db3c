// Releasing the connection, line-mark and drawing tools.
#include "scorewindow/window.h"

namespace qv {

void TQVWindow::ReleaseConnectionTool() {}
void TQVWindow::ReleaseLineMarkTool() {}
void TQVWindow::ReleaseDrawingTool() {}

} // namespace qv
