// Notes written to and read from a stream for dragging.
#include "scorewindow/window.h"

namespace qv {

void TQVWindow::WriteNotesClip(TQVStream&, int) {}
void TQVWindow::ReadNotesClip(TQVStream&) {}

} // namespace qv
