// The key signature in force at a place of the active window's piece, as the
// note spelling asks the window for it.
#include "layout/columnlayout.h"
#include "model/item.h"
#include "model/measure.h"
#include "model/part.h"
#include "model/movement.h"
#include "model/score.h"
#include "model/scoreview.h"

namespace qv {

namespace {
constexpr uint8_t KeyType = 3;
constexpr size_t MarkPosition = 2;
} // namespace

TQVItem* TQVScoreView::GetKeySignatureAtCursor(int partIndex, int columnIndex, int tick) {
    TQVScore* score = Score();
    TQVPiece* piece = score ? score->GetPiece(FCursorPiece) : nullptr;
    if (!piece) return nullptr;
    if (partIndex < 0) partIndex = FCursorPart;
    if (columnIndex < 0) columnIndex = FCursorMeasure;
    if (tick < 0) tick = FCursorTick;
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
        if (item->ItemType() == KeyType && item->Data().U16(MarkPosition) <= tick) found = item;
    return found ? found : layoutKey();
}

} // namespace qv
