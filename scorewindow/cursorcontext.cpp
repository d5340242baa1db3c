// The pitch context at the cursor.
#include "scorewindow/window.h"

namespace qv {

// The staff-line offset of the clef in force; no clef is read yet.
int TQVWindow::GetClefOffsetAt(int, int, int, int) { return 0; }

} // namespace qv
