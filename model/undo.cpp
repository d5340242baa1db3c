// Undo and redo: writing snapshot entries into records, and replaying them.
#include "model/undo.h"

#include "model/block.h"
#include "model/column.h"
#include "model/itemfields.h"
#include "model/measure.h"
#include "model/part.h"
#include "model/movement.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/voice.h"
#include "platform/base/exception.h"

#include <algorithm>
#include <cassert>

namespace qv {

// --- stacks --------------------------------------------------------------------

TQVUndoRecord* TQVScore::BeginUndo(uint8_t kind, const std::string& caption) {
    if (IsUndoSuspended()) return nullptr;
    // A new change makes the redo records stale: they were taken from a
    // score that no longer exists.
    if (!FReplaying && !FRedoStack.empty()) ClearRedoStack();
    FUndoStack.push_back(std::make_unique<TQVUndoRecord>(this, kind, caption));
    TQVUndoRecord* record = FUndoStack.back().get();
    const size_t limit = static_cast<size_t>(std::max(2, MaxUndo));
    if (FUndoStack.size() >= limit) FUndoStack.erase(FUndoStack.begin());
    if (OnUndoChanged) OnUndoChanged(this);
    return record;
}

TQVUndoRecord* TQVScore::BeginRedo(uint8_t kind) {
    const size_t limit = static_cast<size_t>(std::max(2, MaxUndo));
    if (FRedoStack.size() >= limit) FRedoStack.erase(FRedoStack.begin());
    FRedoStack.push_back(std::make_unique<TQVUndoRecord>(this, kind, ""));
    if (OnUndoChanged) OnUndoChanged(this);
    return FRedoStack.back().get();
}

TQVUndoRecord* TQVScore::GetUndoRecord(int index) const {
    return index >= 0 && index < GetUndoCount() ? FUndoStack[index].get() : nullptr;
}

TQVUndoRecord* TQVScore::GetRedoRecord(int index) const {
    return index >= 0 && index < GetRedoCount() ? FRedoStack[index].get() : nullptr;
}

void TQVScore::ClearUndoStack() {
    if (FUndoStack.empty()) return;
    FUndoStack.clear();
    if (OnUndoChanged) OnUndoChanged(this);
}

void TQVScore::ClearRedoStack() {
    if (FRedoStack.empty()) return;
    FRedoStack.clear();
    if (OnUndoChanged) OnUndoChanged(this);
}

// --- writers -------------------------------------------------------------------

template <class Body>
void TQVScore::WriteEntry(TQVUndoRecord* record, uint8_t op, uint8_t kind, const int32_t* cursor, Body&& body) {
    if (!record) return;
    TQVMemoryStream& s = record->Snapshots;
    const int64_t start = s.Size();
    const int32_t count = record->Count;
    try {
        ++record->Count;
        s.Seek(0, TQVSeekOrigin::End);
        s.WriteU8(op);
        s.WriteU8(kind);
        const int64_t endField = s.Position();
        s.WriteU32(0);
        s.WriteU8(static_cast<uint8_t>(FViewStyle));
        for (int i = 0; i < 7; ++i) s.WriteI32(cursor[i]);
        body(s);
        const int64_t end = s.Size();
        s.SetPosition(endField);
        s.WriteU32(static_cast<uint32_t>(end));
        s.Seek(0, TQVSeekOrigin::End);
    } catch (...) {
        // An entry that cannot be written (a failing stream, no memory)
        // leaves no trace; the change it was taken for goes on without it,
        // and the record can no longer be replayed.
        s.SetSize(start);
        s.Seek(0, TQVSeekOrigin::End);
        record->Count = count;
        record->Incomplete = true;
    }
}

namespace {
void ViewCursor(const TQVScoreView* v, int32_t* c) {
    c[0] = v->FCursorPage;
    c[1] = v->FCursorPiece;
    c[2] = v->FCursorPart;
    c[3] = v->FCursorMeasure;
    c[4] = v->FCursorStaff;
    c[5] = v->FCursorVoice;
    c[6] = v->FCursorTick;
}

// Whether the kind of a settings entry names the class of its object.
bool SettingsKindFits(uint8_t kind, const TQVObject* object) {
    switch (kind) {
    case ObjectKind::Voice: return dynamic_cast<const TQVVoice*>(object) != nullptr;
    case ObjectKind::Staff: return dynamic_cast<const TQVStaff*>(object) != nullptr;
    case ObjectKind::Part: return dynamic_cast<const TQVPart*>(object) != nullptr;
    case ObjectKind::Piece: return dynamic_cast<const TQVPiece*>(object) != nullptr;
    case ObjectKind::Score: return dynamic_cast<const TQVScore*>(object) != nullptr;
    default: return false;
    }
}

template <class T>
bool AlreadySaved(TQVUndoRecord* record, const T* object) {
    if (std::find(record->Saved.begin(), record->Saved.end(), object) != record->Saved.end()) return true;
    record->Saved.push_back(object);
    return false;
}

// The index an item entry gives its item. In a record that places items, an
// item recorded after some of the record's earlier items were freed (objects
// deleted one at a time) gets its place in the list as it was before they
// went, so that re-creating from the lowest index up puts every item back
// where it was.
int PlacedItemIndex(TQVUndoRecord& record, const TQVItem& item) {
    const int current = item.IndexInOwner();
    const auto* list = dynamic_cast<const TQVItemOwner*>(item.Owner());
    if (current < 0 || !list || !IsItemPlacingKind(record.Kind)) return current;
    std::vector<const TQVUndoRecord::TSavedItem*> gone;
    for (const auto& saved : record.SavedItems)
        if (saved.Owner == item.Owner() && list->IndexOfOwnedItem(saved.Item) < 0) gone.push_back(&saved);
    std::sort(gone.begin(), gone.end(), [](auto* a, auto* b) { return a->Index < b->Index; });
    int index = current;
    const TQVItem* counted = nullptr;
    int countedIndex = -1;
    for (const auto* saved : gone) {
        // An item written twice is counted once.
        if (saved->Item == counted && saved->Index == countedIndex) continue;
        counted = saved->Item;
        countedIndex = saved->Index;
        if (saved->Index <= index) ++index;
    }
    record.SavedItems.push_back({&item, item.Owner(), index});
    return index;
}

void WritePartMeasures(TQVStream& s, const TQVPart* part) {
    const int count = part ? std::min(part->GetMeasureCount(), 0xFFFF) : 0;
    s.WriteU16(static_cast<uint16_t>(count));
    for (int i = 0; i < count; ++i) part->GetMeasure(i)->SaveToStream(s);
}
} // namespace

void TQVScore::UndoSaveProperties(TQVUndoRecord* record, uint8_t kind, TQVObject* object) {
    TQVScoreView* view = GetActiveWindow();
    if (!record || !object || !view) return;
    // Only a caller's mistake passes a kind that does not name the object's
    // class; such an entry is not written.
    const bool fits = SettingsKindFits(kind, object);
    assert(fits);
    if (!fits) return;
    int32_t cursor[7];
    ViewCursor(view, cursor);
    WriteEntry(record, UndoOp::Settings, kind, cursor, [&](TQVStream& s) {
        switch (kind) {
        case ObjectKind::Voice: static_cast<TQVVoice*>(object)->WriteSnapshot(s); break;
        case ObjectKind::Staff: static_cast<TQVStaff*>(object)->WriteSnapshot(s); break;
        case ObjectKind::Part: static_cast<TQVPart*>(object)->WriteSnapshot(s); break;
        case ObjectKind::Piece: static_cast<TQVPiece*>(object)->WriteSnapshot(s); break;
        default: static_cast<TQVScore*>(object)->SaveSettingsToStream(s); break;
        }
    });
}

void TQVScore::UndoSaveItem(TQVUndoRecord* record, TQVItem* item) {
    TQVScoreView* view = GetActiveWindow();
    if (!record || !item || !view) return;
    int32_t cursor[7];
    ViewCursor(view, cursor);
    const int index = PlacedItemIndex(*record, *item);
    WriteEntry(record, UndoOp::Stream, ObjectKind::Item, cursor, [&](TQVStream& s) {
        s.WriteI32(index);
        s.WriteU8(item->ItemType());
        item->SaveToStream(s);
    });
}

void TQVScore::UndoSaveColumn(TQVUndoRecord* record, TQVColumn* column, int index) {
    TQVScoreView* view = GetActiveWindow();
    if (!record || !column || !view || AlreadySaved(record, column)) return;
    int32_t cursor[7];
    ViewCursor(view, cursor);
    WriteEntry(record, UndoOp::Stream, ObjectKind::Column, cursor, [&](TQVStream& s) {
        s.WriteI32(index < 0 ? column->ColumnIndex() : index);
        column->SaveToStream(s);
    });
}

void TQVScore::UndoSaveMeasure(TQVUndoRecord* record, TQVMeasure* measure, int index) {
    TQVScoreView* view = GetActiveWindow();
    if (!record || !measure || !view || AlreadySaved(record, measure)) return;
    int32_t cursor[7];
    ViewCursor(view, cursor);
    // The measure's own piece and part stand in the cursor.
    if (TQVPart* part = measure->Part()) {
        cursor[2] = part->PartIndex();
        if (part->Piece()) cursor[1] = part->Piece()->PieceIndex();
    }
    WriteEntry(record, UndoOp::Stream, ObjectKind::Measure, cursor, [&](TQVStream& s) {
        s.WriteI32(index < 0 ? measure->Index() : index);
        measure->SaveToStream(s);
    });
}

void TQVScore::UndoSaveVoice(TQVUndoRecord* record, TQVVoice* voice) {
    TQVScoreView* view = GetActiveWindow();
    if (!record || !voice || !view) return;
    int32_t cursor[7];
    ViewCursor(view, cursor);
    TQVStaff* staff = voice->Staff();
    cursor[4] = staff ? staff->StaffIndex() : 0;
    cursor[5] = staff ? staff->IndexOfVoice(voice) : 0;
    WriteEntry(record, UndoOp::Stream, ObjectKind::Voice, cursor, [&](TQVStream& s) {
        if (record->Kind == UndoKind::AddVoice) return;
        voice->SaveToStream(s);
        WritePartMeasures(s, staff ? staff->Part() : nullptr);
    });
}

void TQVScore::UndoSaveStaff(TQVUndoRecord* record, TQVStaff* staff) {
    TQVScoreView* view = GetActiveWindow();
    if (!record || !staff || !view) return;
    int32_t cursor[7];
    ViewCursor(view, cursor);
    WriteEntry(record, UndoOp::Stream, ObjectKind::Staff, cursor, [&](TQVStream& s) {
        if (record->Kind == UndoKind::AddStaff) return;
        staff->SaveToStream(s);
        WritePartMeasures(s, staff->Part());
    });
}

void TQVScore::UndoSavePart(TQVUndoRecord* record, TQVPart* part) {
    TQVScoreView* view = GetActiveWindow();
    if (!record || !part || !view) return;
    int32_t cursor[7];
    ViewCursor(view, cursor);
    WriteEntry(record, UndoOp::Stream, ObjectKind::Part, cursor, [&](TQVStream& s) {
        if (record->Kind != UndoKind::AddPart) part->SaveToStream(s);
    });
}

void TQVScore::UndoSavePiece(TQVUndoRecord* record, TQVPiece* piece) {
    TQVScoreView* view = GetActiveWindow();
    if (!record || !piece || !view) return;
    int32_t cursor[7];
    ViewCursor(view, cursor);
    // The piece's own index stands in the cursor: the replay finds the piece
    // by it.
    cursor[1] = piece->PieceIndex();
    WriteEntry(record, UndoOp::Stream, ObjectKind::Piece, cursor, [&](TQVStream& s) {
        if (record->Kind != UndoKind::AddPiece) piece->SaveToStream(s);
    });
}

void TQVScore::UndoSaveOffset(TQVUndoRecord* record, uint8_t kind, int index) {
    TQVScoreView* view = GetActiveWindow();
    if (!record || !view) return;
    int32_t cursor[7];
    ViewCursor(view, cursor);
    WriteEntry(record, UndoOp::LayoutValue, kind, cursor, [&](TQVStream& s) {
        s.WriteI32(index);
        // The whole value with its sign, so that any value comes back as it
        // was, and the array's length, so that an index the change appends
        // goes again.
        s.WriteI32(GetLayoutValue(kind, index));
        s.WriteI32(GetLayoutCount(kind));
    });
}

void TQVScore::UndoSaveTextItem(TQVUndoRecord* record, TQVItem* item) {
    TQVScoreView* view = GetActiveWindow();
    if (!record || !item || !view) return;
    TQVMemoryStream& s = record->Snapshots;
    const int64_t start = s.Size();
    const int32_t count = record->Count;
    try {
        ++record->Count;
        s.Seek(0, TQVSeekOrigin::End);
        s.WriteU8(UndoOp::TextItem);
        s.WriteU8(item->ItemType());
        if (IsTextItemType(item->ItemType())) {
            TQVObject* owner = item->Owner();
            const bool inMeasure = dynamic_cast<TQVMeasure*>(owner) || dynamic_cast<TQVColumn*>(owner);
            s.WriteU8(inMeasure ? 1 : 0);
            if (inMeasure) {
                s.WriteI32(view->FCursorPiece);
                s.WriteI32(view->FCursorPart);
                s.WriteI32(view->FCursorMeasure);
                s.WriteU8(dynamic_cast<TQVMeasure*>(owner) ? ObjectKind::Measure : ObjectKind::Column);
            }
            s.WriteI32(item->IndexInOwner());
        }
        for (int i = 0; i < 6; ++i) s.WriteI32(view->FTextEditValues[i]);
        item->SaveToStream(s);
    } catch (...) {
        // As for the other entries: a failed one leaves no trace.
        s.SetSize(start);
        s.Seek(0, TQVSeekOrigin::End);
        record->Count = count;
        record->Incomplete = true;
    }
}

namespace {
// A structure entry. The entry of a removed measure or column carries its
// block, so that bringing it back brings back what it held.
void WriteChange(TQVUndoRecord* record, uint8_t kind, uint8_t action, int piece, int part, int index,
                 const TQVItem* removed) {
    if (!record->Changes) record->Changes = std::make_unique<TQVMemoryStream>();
    TQVMemoryStream& s = *record->Changes;
    const int64_t start = s.Size();
    try {
        s.Seek(0, TQVSeekOrigin::End);
        s.WriteU8(UndoOp::Stream);
        s.WriteU8(kind);
        const int64_t endField = s.Position();
        s.WriteU32(0);
        s.WriteU8(action);
        s.WriteI32(piece);
        if (kind == ObjectKind::Measure) s.WriteI32(part);
        s.WriteI32(index);
        if (action == UndoAction::Remove && removed) removed->SaveToStream(s);
        const int64_t end = s.Size();
        s.SetPosition(endField);
        s.WriteU32(static_cast<uint32_t>(end));
        s.Seek(0, TQVSeekOrigin::End);
        ++record->ChangeCount;
    } catch (...) {
        // A structure entry that cannot be written leaves no trace either.
        s.SetSize(start);
        s.Seek(0, TQVSeekOrigin::End);
        record->Incomplete = true;
    }
}
} // namespace

void TQVScore::UndoSaveColumnChange(TQVUndoRecord* record, TQVColumn* column, uint8_t action) {
    if (!record || !column) return;
    const int piece = column->Piece() ? column->Piece()->PieceIndex() : 0;
    WriteChange(record, ObjectKind::Column, action, piece, 0, column->ColumnIndex(), column);
}

void TQVScore::UndoSaveMeasureChange(TQVUndoRecord* record, TQVMeasure* measure, uint8_t action) {
    if (!record || !measure) return;
    TQVPart* part = measure->Part();
    const int piece = part && part->Piece() ? part->Piece()->PieceIndex() : 0;
    WriteChange(record, ObjectKind::Measure, action, piece, part ? part->PartIndex() : 0, measure->Index(),
                measure);
}

void TQVScore::AddUndoOwner(TQVUndoRecord*& record, TQVItem* item, uint8_t kind) {
    try {
        if (!record) record = BeginUndo(kind);
        if (!item) return;
        if (auto* column = dynamic_cast<TQVColumn*>(item->Owner())) UndoSaveColumn(record, column, -1);
        else UndoSaveMeasure(record, item->GetMeasure(), -1);
    } catch (const std::exception&) {
        // Recording undo never stops the change it is taken for (no memory
        // for the record, a failing OnUndoChanged handler); undo stops
        // before it instead.
        UndoRecordFailed(record);
    }
}

void TQVScore::AddUndoItem(TQVUndoRecord*& record, TQVItem* item, uint8_t kind) {
    try {
        if (!record) record = BeginUndo(kind);
        UndoSaveItem(record, item);
    } catch (const std::exception&) {
        // As in AddUndoOwner: recording undo never stops the change.
        UndoRecordFailed(record);
    }
}

void TQVScore::UndoRecordFailed(TQVUndoRecord* record) {
    // Without a record of its own (it could not be opened) the change is not
    // recorded at all: the newest record no longer leads back from the score
    // as it is. While undo is suspended changes are meant to go unrecorded.
    if (!record && !IsUndoSuspended() && !FUndoStack.empty()) record = FUndoStack.back().get();
    if (record) record->Incomplete = true;
}

// --- shorthands over the writers -------------------------------------------------

TQVUndoRecord* OpenUndoRecord(TQVScore& score, uint8_t kind) { return score.BeginUndo(kind); }

void UndoSaveObject(TQVUndoRecord* record, TQVObject* object, int index) {
    if (!record || !object) return;
    TQVScore& score = *record->Score();
    if (auto* measure = dynamic_cast<TQVMeasure*>(object)) score.UndoSaveMeasure(record, measure, index);
    else if (auto* column = dynamic_cast<TQVColumn*>(object)) score.UndoSaveColumn(record, column, index);
    else if (auto* item = dynamic_cast<TQVItem*>(object)) score.UndoSaveItem(record, item);
    else if (auto* voice = dynamic_cast<TQVVoice*>(object)) score.UndoSaveVoice(record, voice);
    else if (auto* staff = dynamic_cast<TQVStaff*>(object)) score.UndoSaveStaff(record, staff);
    else if (auto* part = dynamic_cast<TQVPart*>(object)) score.UndoSavePart(record, part);
    else if (auto* piece = dynamic_cast<TQVPiece*>(object)) score.UndoSavePiece(record, piece);
}

void UndoRecordStructure(TQVUndoRecord* record, uint8_t action, TQVObject* object, int) {
    if (!record || !object) return;
    TQVScore& score = *record->Score();
    if (auto* measure = dynamic_cast<TQVMeasure*>(object)) score.UndoSaveMeasureChange(record, measure, action);
    else if (auto* column = dynamic_cast<TQVColumn*>(object)) score.UndoSaveColumnChange(record, column, action);
}

} // namespace qv
