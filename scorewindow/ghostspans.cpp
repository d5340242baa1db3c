// Ghosts of dynamics, lines and spanning marks.
#include "scorewindow/window.h"

namespace qv {

bool TQVWindow::DrawSpanningGhost(TQVGhostFrame&) { return false; }

} // namespace qv
