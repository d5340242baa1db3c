// Resizing, heightening and tilting the selection by keys.
#include "scorewindow/window.h"

namespace qv {

void TQVWindow::ResizeSelection(int) {}
void TQVWindow::ChangeSelectionHeight(int) {}
void TQVWindow::TiltSelection(int) {}

} // namespace qv
