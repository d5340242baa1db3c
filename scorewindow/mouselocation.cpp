// The score position under the mouse.
#include "scorewindow/window.h"

namespace qv {

void TQVWindow::UpdateMouseLocation(QPoint, bool) {}
TQVCalcItem* TQVWindow::FindNearestNote() { return nullptr; }
TQVCalcItem* TQVWindow::FindNearestNoteOrRest() { return nullptr; }
TQVCalcItem* TQVWindow::FindNearestTarget() { return nullptr; }
TQVCalcItem* TQVWindow::FindItemLayout(TQVColumnLayout*, const TQVItem*) { return nullptr; }
void TQVWindow::DrawTargetArrowHead(TQVCanvas&, QPoint, QPoint) {}

} // namespace qv
