// Hit tests at the mouse and the scale they measure with.
#include "scorewindow/window.h"

#include "model/movement.h"
#include "model/score.h"

namespace qv {

// The scale in force: the cursor's piece's, else the score's; 100 for 0.
double TQVWindow::GetViewScale() {
    TQVScore* score = Score();
    if (!score) return 100;
    double scale = 0;
    if (TQVPiece* piece = score->GetPiece(FCursorPiece)) scale = piece->Scale();
    if (scale == 0) scale = score->Scale();
    return scale == 0 ? 100 : scale;
}

// The handles of selected items and linked items are not hit yet.
int TQVWindow::HandleAtPoint(int, int) { return 0; }
TQVCalcItem* TQVWindow::LinkedItemAt(QPoint) { return nullptr; }

} // namespace qv
