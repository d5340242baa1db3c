// Ghosts of clefs, signatures and measure marks.
#include "scorewindow/window.h"

namespace qv {

bool TQVWindow::DrawMeasureMarkGhost(TQVGhostFrame&) { return false; }

} // namespace qv
