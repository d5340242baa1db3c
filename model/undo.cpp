#include "model/undo.h"

namespace qv {

// The undo stacks are not kept yet: changes open no record and save nothing.
TQVUndoRecord* OpenUndoRecord(TQVScore&, uint8_t) { return nullptr; }

void UndoSaveObject(TQVUndoRecord*, TQVObject*, int) {}

void UndoRecordStructure(TQVUndoRecord*, uint8_t, TQVObject*, int) {}

} // namespace qv
