// Undo records: the snapshots a change takes of the objects it is about to
// change, and the structure entries of measures and columns inserted or
// removed. The score keeps them on its undo and redo stacks (see score.h).
#pragma once

#include "platform/base/streams.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TQVScore;
class TQVObject;

namespace UndoAction {
constexpr uint8_t Insert = 80; // a measure or column inserted
constexpr uint8_t Remove = 81; // a measure or column removed
} // namespace UndoAction

// Snapshot operations.
namespace UndoOp {
constexpr uint8_t Settings = 1;
constexpr uint8_t TextItem = 2;
constexpr uint8_t LayoutValue = 3;
constexpr uint8_t Stream = 4;
} // namespace UndoOp

// Lyrics (33 to 35) and texts (200): the items edited in place.
inline bool IsTextItemType(uint8_t type) { return (type >= 33 && type <= 35) || type == 200; }

// The item entries of a record of items added (kinds 6, 9, 10, 25) or removed
// (16, 17) give each item's index in the list holding all of the record's
// items: an addition records each item once it is in its place and puts no
// later item before it; a removal records every item before it frees any.
class TQVUndoRecord {
public:
    TQVUndoRecord(TQVScore* score, uint8_t kind, std::string caption)
        : Kind(kind), Caption(std::move(caption)), FScore(score) {}

    TQVScore* Score() const { return FScore; }

    uint8_t Kind;
    std::string Caption;
    int32_t Count = 0;
    // Measures and columns already written into this record.
    std::vector<const TQVObject*> Saved;
    TQVMemoryStream Snapshots;
    int32_t ChangeCount = 0;
    std::unique_ptr<TQVMemoryStream> Changes;
    // A record written by a replay holds the snapshots it took after its
    // structure entries; it is replayed snapshots first.
    bool SnapshotsFirst = false;

private:
    TQVScore* FScore;
};

// Shorthands for operations that hold a record as an opaque handle: open a
// record, save any tree object or item into it, or record a measure or
// column inserted or removed.
TQVUndoRecord* OpenUndoRecord(TQVScore& score, uint8_t kind);
void UndoSaveObject(TQVUndoRecord* record, TQVObject* object, int index);
void UndoRecordStructure(TQVUndoRecord* record, uint8_t action, TQVObject* object, int index);

} // namespace qv
