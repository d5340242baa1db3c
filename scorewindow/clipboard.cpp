// Cut, copy and paste.
#include "scorewindow/window.h"

namespace qv {

void TQVWindow::CutToClipboard() {}
void TQVWindow::CopyToClipboard() {}
void TQVWindow::PasteFromClipboard(int) {}

} // namespace qv
