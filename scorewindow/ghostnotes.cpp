// Ghosts of notes, rests and what attaches to notes.
#include "scorewindow/window.h"

namespace qv {

bool TQVWindow::DrawNoteGhost(TQVGhostFrame&) { return false; }

} // namespace qv
