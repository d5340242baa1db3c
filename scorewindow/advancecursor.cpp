// Moving the cursor on after a note, rest or chord was entered.
#include "scorewindow/window.h"

#include "model/columnlayout.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"

namespace qv {

void TQVWindow::AdvanceCursor(int duration, int column, int tick, bool appendMeasures) {
    TQVScore* score = Score();
    TQVPiece* piece = GetCurrentPiece();
    if (!score || !piece) return;
    RememberCursor();
    if (column < 0) column = FCursorMeasure;
    if (tick < 0) tick = FCursorTick;
    if (duration < 0) return;

    // The walk over the laid-out columns: the first one from Tick, every
    // later one from its start; an unmetered column takes the rest.
    int target = -1;
    int targetTick = 0;
    for (int c = std::max(column, 0), start = tick; c < piece->PlacedColumns(); ++c, start = 0) {
        const TQVColumnLayout* layout = ColumnLayoutAt(piece, c);
        if (!layout) break;
        const int room = layout->Length - start;
        if (layout->TimeSignature == 0 || duration < room) {
            target = c;
            targetTick = start + duration;
            break;
        }
        duration -= room;
    }
    // The layout fills the last page with columns the piece does not have
    // yet: only appending makes them.
    if (target < 0 || (target >= piece->GetColumnCount() && !appendMeasures)) return;

    auto finish = [this] {
        ValidateCursor(false);
        ScrollCursorIntoView(-1, false);
        UpdateRuleMarkers();
        SetCursorShown(true);
    };
    SetCursorShown(false);
    try {
        bool added = false;
        if (target > column && appendMeasures)
            if (TQVPart* part = GetCurrentPart()) {
                while (part->GetMeasureCount() <= target) {
                    new TQVMeasure(part);
                    added = true;
                }
                if (piece->GetColumnCount() <= target) {
                    piece->EnsureColumn(target);
                    added = true;
                }
                if (added) {
                    score->Relayout(FCursorPage, -1, -1);
                    score->InvalidateViews();
                }
            }
        if (target < piece->PlacedColumns() || added) {
            StoreCursorMeasure(target);
            FCursorTick = targetTick;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

} // namespace qv
