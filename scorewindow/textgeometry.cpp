// Where the text caret stands in the edited text.
#include "scorewindow/window.h"

namespace qv {

bool TQVWindow::GetTextCaretGeometry(int&, int&, int&) { return false; }

} // namespace qv
