// Undo records as the editing operations see them: opened on first need, then
// given snapshots of the objects a change touches and the structure changes
// (measures and columns inserted or removed).
#pragma once

#include <cstdint>

namespace qv {

class TQVScore;
class TQVObject;
class TQVUndoRecord;

namespace UndoAction {
constexpr uint8_t Insert = 80; // a measure or column inserted
constexpr uint8_t Remove = 81; // a measure or column removed
} // namespace UndoAction

// Opens a record of the given kind on the score's undo stack.
TQVUndoRecord* OpenUndoRecord(TQVScore& score, uint8_t kind);
// Saves the state of a measure, column or other tree object (under the given
// index) into the record.
void UndoSaveObject(TQVUndoRecord* record, TQVObject* object, int index);
// Records a measure or column inserted or removed at an index.
void UndoRecordStructure(TQVUndoRecord* record, uint8_t action, TQVObject* object, int index);

} // namespace qv
