// The outlines of a slur or a line mark dragged out with a tool.
#include "scorewindow/window.h"

namespace qv {

void TQVWindow::DrawSlurFeedback(TQVCanvas&) {}
void TQVWindow::DrawSpanFeedback(TQVCanvas&) {}
void TQVWindow::CalcSlurControls(QPoint, QPoint) {}
void TQVWindow::DrawSpanShape(TQVCanvas&, QPoint, QPoint) {}

} // namespace qv
