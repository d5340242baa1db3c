// The one step of a property dialog's Apply: the score's update batch, an
// undo step with the object's snapshot, the dialog's setters, and the batch
// closed on every path (laid out and repainted once).
#pragma once

#include "model/score.h"
#include "model/undo.h"

#include <cstdint>
#include <utility>

namespace qv {

class TQVObject;

// ObjectKind: the snapshot's kind (ObjectKind::Voice … Score); Object: what
// the snapshot is taken of. Setters gets the undo record (nil while undo is
// suspended) to add what it changes beyond the object's own record.
template <class TSetters>
void RunPropertyStep(TQVScore& score, uint8_t objectKind, TQVObject* object, TSetters&& setters,
                     uint8_t undoKind = UndoKind::PropertyDialogs) {
    struct TBatch {
        TQVScore& Score;
        explicit TBatch(TQVScore& score) : Score(score) { Score.BeginUpdate(); }
        ~TBatch() { Score.EndUpdate(); }
    } batch(score);
    TQVUndoRecord* record = score.BeginUndo(undoKind);
    if (record && object) score.UndoSaveProperties(record, objectKind, object);
    std::forward<TSetters>(setters)(record);
}

} // namespace qv
