// The rulers along the top and left of the page area.
#include "scorewindow/window.h"

namespace qv {

void TQVWindow::DrawRules(TQVCanvas&, const TQVPixelRect&) {}
void TQVWindow::CalcRuleMarkers() {}

} // namespace qv
