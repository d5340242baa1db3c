// The mouse: presses, moves, releases and the wheel; links.
#include "scorewindow/window.h"

namespace qv {

void TQVWindow::GotoLink(TQVCalcItem*) {}
void TQVWindow::ShowLinkHint(TQVCalcItem*) {}

} // namespace qv
