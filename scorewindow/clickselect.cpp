// Selection with the mouse: clicks, the rubber band and double clicks.
#include "scorewindow/window.h"

namespace qv {

bool TQVWindow::ClickSelect(QPoint, bool, bool, bool, bool, bool) { return false; }
bool TQVWindow::SelectInRect(const TQVPixelRect&, bool) { return false; }
TQVItem* TQVWindow::GetItemAtPoint(QPoint) { return nullptr; }
bool TQVWindow::DoubleClickEdit(QPoint) { return false; }
bool TQVWindow::HitTestLine(const TQVCalcItem*, QPoint, uint8_t) { return false; }
bool TQVWindow::HitTestBracket(const TQVCalcItem*, QPoint) { return false; }

} // namespace qv
