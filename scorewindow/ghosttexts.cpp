// Ghosts of texts, chord symbols, lyrics and user symbols.
#include "scorewindow/window.h"

namespace qv {

bool TQVWindow::DrawTextGhost(TQVGhostFrame&) { return false; }
void TQVWindow::DrawGhostFreeObject(TQVGhostFrame&, const TQVItem&, const TQVCalcItem*, int, int) {}

} // namespace qv
