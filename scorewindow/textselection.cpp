// The text being edited in place and its selection.
#include "scorewindow/window.h"

#include "model/score.h"

namespace qv {

// Starts or ends editing a text. The text whose editing ends is measured
// again with its rotation, the one that starts without it; the layout item
// is found from the score item (again after each layout).
void TQVWindow::SetTextEditItem(TQVItem* item) {
    if (item == TextEditItem()) return;
    TQVScore* score = Score();
    if (TextEditItem() && score) {
        if (!FTextEditCalcItem || FTextEditCalcItem->Item != TextEditItem())
            FTextEditCalcItem = score->FindCalcItem(TextEditItem(), -1);
        MeasureTextItem(FTextEditCalcItem, true, true);
    }
    TQVScoreView::SetTextEditItem(item);
    FTextEditCalcItem = item && score ? score->FindCalcItem(item, -1) : nullptr;
    MeasureTextItem(FTextEditCalcItem, false, true);
}

// The text selection's ends; kept by the in-place editing still to come.
void TQVWindow::SetTextSelStart(int, int) {}
void TQVWindow::SetTextSelEnd(int, int) {}

} // namespace qv
