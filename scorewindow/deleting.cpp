// Deleting the selection or the notes at the cursor.
#include "scorewindow/window.h"

namespace qv {

void TQVWindow::DeleteAtCursor(bool) {}

} // namespace qv
