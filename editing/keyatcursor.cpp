// The key signature in force at a place of the active window's piece, as the
// note spelling asks the window for it.
#include "editing/editing.h"

#include "model/columnlayout.h"
#include "model/item.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/part.h"
#include "model/movement.h"
#include "model/score.h"
#include "model/scoreview.h"

namespace qv {

TQVItem* TQVEditing::GetKeySignatureAtCursor(TQVScoreView& view, int partIndex, int columnIndex, int tick) {
    TQVPiece* piece = FScore.GetPiece(view.FCursorPiece);
    if (!piece) return nullptr;
    if (partIndex < 0) partIndex = view.FCursorPart;
    if (columnIndex < 0) columnIndex = view.FCursorMeasure;
    if (tick < 0) tick = view.FCursorTick;
    TQVPart* part = piece->GetPart(partIndex);
    const TQVColumnLayout* layout = piece->GetColumnLayout(columnIndex);
    auto layoutKey = [&]() -> TQVItem* {
        if (!layout) return nullptr;
        if (static_cast<size_t>(partIndex) < layout->Parts.size() && layout->Parts[partIndex].KeyMark)
            return layout->Parts[partIndex].KeyMark;
        return layout->KeyMark;
    };
    TQVMeasure* measure = part ? part->GetMeasure(columnIndex) : nullptr;
    if (!measure) return layoutKey();
    // The last key signature of the measure at or before the tick.
    TQVItem* found = nullptr;
    for (TQVItem* item : measure->Items())
        if (item->ItemType() == itKeySignature && item->Data().U16(MarkRec::Position) <= tick) found = item;
    return found ? found : layoutKey();
}

} // namespace qv
