// The key signature in force at a place of the active window's piece, as the
// note spelling asks the window for it.
#include "editing/editing.h"

#include "model/columnlayout.h"
#include "model/item.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoreview.h"

namespace qv {

namespace {

// The part's own key at the column's start, else the column's running key.
// The part's record keeps the key in force at the column's end: a change
// later in the measure gives way to the key the column before carried in
// (the measure's own key at tick 0 when it has one).
TQVItem* KeyAtColumnStart(const TQVPiece& piece, int partIndex, int columnIndex, const TQVMeasure* measure) {
    const TQVColumnLayout* layout = piece.GetColumnLayout(columnIndex);
    if (!layout) return nullptr;
    const size_t p = static_cast<size_t>(partIndex);
    TQVItem* key = partIndex >= 0 && p < layout->Parts.size() ? layout->Parts[p].KeyMark : nullptr;
    if (key && measure && key->Owner() == measure && key->Data().U16(MarkRec::Position) > 0) {
        key = nullptr;
        for (TQVItem* item : measure->Items())
            if (item->ItemType() == itKeySignature && item->Data().U16(MarkRec::Position) == 0) key = item;
        const TQVColumnLayout* before = !key && columnIndex > 0 && columnIndex <= piece.PlacedColumns()
                                            ? piece.GetColumnLayout(columnIndex - 1)
                                            : nullptr;
        if (before && p < before->Parts.size()) key = before->Parts[p].KeyMark;
    }
    return key ? key : layout->KeyMark;
}

} // namespace

TQVItem* TQVEditing::GetKeySignatureAtCursor(TQVScoreView& view, int partIndex, int columnIndex, int tick) {
    TQVPiece* piece = FScore.GetPiece(view.FCursorPiece);
    if (!piece) return nullptr;
    if (partIndex < 0) partIndex = view.FCursorPart;
    if (columnIndex < 0) columnIndex = view.FCursorMeasure;
    if (tick < 0) tick = view.FCursorTick;
    TQVPart* part = piece->GetPart(partIndex);
    TQVMeasure* measure = part ? part->GetMeasure(columnIndex) : nullptr;
    TQVItem* found = KeyAtColumnStart(*piece, partIndex, columnIndex, measure);
    if (!measure) return found;
    // A change at tick 0 is the layout's key; later ones count before the tick.
    for (TQVItem* item : measure->Items()) {
        if (item->ItemType() != itKeySignature) continue;
        const int at = item->Data().U16(MarkRec::Position);
        if (at > 0 && at < tick) found = item;
    }
    return found;
}

} // namespace qv
