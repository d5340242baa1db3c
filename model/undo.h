// Undo records: the snapshots a change takes of the objects it is about to
// change, and the structure entries of measures and columns inserted or
// removed. The score keeps them on its undo and redo stacks (see score.h).
#pragma once

#include "model/itemtypes.h"
#include "platform/base/streams.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TQVScore;
class TQVObject;
class TQVItem;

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

// Record kinds: the kind of change the operation that opened a record made.
// The replay treats the items and containers of some kinds apart.
namespace UndoKind {
constexpr uint8_t InsertNote = 1;        // notes and grace notes
constexpr uint8_t InsertRest = 2;
constexpr uint8_t InsertMark = 3;        // marks, column marks, breaks, movement titles
constexpr uint8_t InsertLiga = 4;        // slurs and ties
constexpr uint8_t InsertChord = 5;       // chord notes, chord symbols, chord frames in a measure
constexpr uint8_t AddText = 6;           // text objects
constexpr uint8_t InsertLyric = 7;
constexpr uint8_t ApplyElement = 8;      // palette elements and user symbols
constexpr uint8_t AddPicture = 9;        // pictures, chord frames on a page
constexpr uint8_t AddPageObject = 10;    // drawn objects, expressions, OLE objects, page marks
constexpr uint8_t InstrumentName = 13;
constexpr uint8_t DeleteEffect = 15;     // an effect of a note removed
constexpr uint8_t DeleteSelection = 16;
constexpr uint8_t Erase = 17;            // hide, erase, lyric slots
constexpr uint8_t ItemProperties = 18;   // property edits of selected items
constexpr uint8_t Directions = 19;       // stem, curve and mark directions and placement
constexpr uint8_t PlayValues = 20;
constexpr uint8_t Move = 21;             // beaming, default positions, dragging
constexpr uint8_t Resize = 22;
constexpr uint8_t ChangeHeight = 23;
constexpr uint8_t MoveItems = 24;        // items, staves and voices moved
constexpr uint8_t Paste = 25;
constexpr uint8_t SplitPair = 27;
constexpr uint8_t JoinPair = 28;
constexpr uint8_t StemLengths = 29;
constexpr uint8_t AlignHorizontally = 32;
constexpr uint8_t AlignVertically = 33;  // also size alignment
constexpr uint8_t MeasureBeaming = 36;
constexpr uint8_t MeasureProperties = 37;
constexpr uint8_t AddPiece = 40;
constexpr uint8_t DeletePiece = 41;
constexpr uint8_t AddPart = 50;
constexpr uint8_t DeletePart = 51;
constexpr uint8_t AddStaff = 60;
constexpr uint8_t DeleteStaff = 61;
constexpr uint8_t AddVoice = 70;
constexpr uint8_t DeleteVoice = 71;
constexpr uint8_t AddMeasures = 80;
constexpr uint8_t DeleteMeasures = 81;
constexpr uint8_t LayoutValues = 90;
constexpr uint8_t PropertyDialogs = 91;  // score, piece, part, staff and voice
constexpr uint8_t VelocityLane = 95;
constexpr uint8_t TextTyping = 100;      // in-place text editing
constexpr uint8_t TextDeletion = 101;
constexpr uint8_t TextPaste = 102;
} // namespace UndoKind

// Kinds of the layout values an op-3 entry holds, and the array each names
// (of the piece in the score views, of the part in the part views).
namespace LayoutValueKind {
constexpr uint8_t SystemLeftOffset = 230;  // per system
constexpr uint8_t SystemRightOffset = 231; // per system
constexpr uint8_t RowOffset = 232;         // per staff row
constexpr uint8_t MeasureSpace = 233;      // per column: space after it
constexpr uint8_t SpaceBefore = 234;       // per tick of the cursor's column
constexpr uint8_t RowFlags = 235;          // per staff row, a byte
constexpr uint8_t BottomOffset = 239;      // per page
} // namespace LayoutValueKind

// Lyrics and texts: the items edited in place.
inline bool IsTextItemType(uint8_t type) { return (type >= itLyric && type <= itPartName) || type == itText; }

// The item entries of a record of items added (kinds 6, 9, 10, 25) or removed
// (16, 17) give each item's index in the list holding all of the record's
// items: an addition records each item once it is in its place and puts no
// later item before it; a removal records each item before it frees it, and
// the writer counts the record's items already freed back into the index.
inline bool IsItemPlacingKind(uint8_t kind) {
    using namespace UndoKind;
    return kind == AddText || kind == AddPicture || kind == AddPageObject || kind == Paste ||
           kind == DeleteSelection || kind == Erase;
}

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
    // The item entries written so far: the item (compared, never followed:
    // it may be freed since), its owner and the index written for it.
    struct TSavedItem {
        const TQVItem* Item;
        const TQVObject* Owner;
        int Index;
    };
    std::vector<TSavedItem> SavedItems;
    TQVMemoryStream Snapshots;
    int32_t ChangeCount = 0;
    std::unique_ptr<TQVMemoryStream> Changes;
    // A record written by a replay holds the snapshots it took after its
    // structure entries; it is replayed snapshots first.
    bool SnapshotsFirst = false;
    // An entry could not be written (no memory, an object that failed to
    // write itself), or a change after this record was made without any: a
    // replay would give back only part of the score, so it refuses the
    // record (Undo and Redo tell the user and stop there).
    bool Incomplete = false;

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
