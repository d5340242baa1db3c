// Where the characters of the edited text stand.
#include "scorewindow/window.h"

namespace qv {

bool TQVWindow::GetTextCaretGeometry(int&, int&, int&) { return false; }
void TQVWindow::MeasureTextItem(TQVCalcItem*, bool, bool) {}
void TQVWindow::MoveCursorToMouse(QPoint, bool) {}

} // namespace qv
