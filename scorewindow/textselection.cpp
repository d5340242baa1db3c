// The text being edited in place and its selection.
#include "scorewindow/window.h"

namespace qv {

// Starts or ends editing a text; the layout item is found again from the
// score item when the page is drawn.
void TQVWindow::SetTextEditItem(TQVItem* item) {
    if (item == TextEditItem()) return;
    TQVScoreView::SetTextEditItem(item);
    if (!item) FTextEditCalcItem = nullptr;
}

// The text selection's ends; kept by the in-place editing still to come.
void TQVWindow::SetTextSelStart(int, int) {}
void TQVWindow::SetTextSelEnd(int, int) {}

} // namespace qv
