// Arming an insertion tool at a point: the press that starts a two-point
// gesture (slurs, hairpins, lines, shapes); the mouse moves carry it on and
// the release creates the item.
#include "scorewindow/window.h"

#include "model/itemtypes.h"

namespace qv {

void TQVWindow::SetInsertTool(uint8_t kind, uint8_t value, int x, int y) {
    // The feedback of the state before goes; the one of the gesture is drawn
    // once the state is set, so the screen always shows the state in force.
    DrawToolFeedback(false);
    if (IsLineMarkType(kind)) {
        // A line mark aims at a staff row: the prototype goes.
        SetToolItem(0);
        FToolTarget = 6;
    }
    FToolKind = kind;
    FToolValue = value;
    FDragOrigin = FDragPoint = QPoint(x, y);
    DrawToolFeedback(false);
    FPageCursor = 0;
}

} // namespace qv
