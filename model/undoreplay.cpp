// Replaying undo and redo records.
#include "model/block.h"
#include "model/column.h"
#include "model/itemfields.h"
#include "model/measure.h"
#include "model/part.h"
#include "model/movement.h"
#include "model/page.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/undo.h"
#include "model/voice.h"
#include "platform/base/exception.h"

#include <algorithm>
#include <span>
#include <vector>

namespace qv {

namespace {

// Snapshots are in the current format: while one is read back, the load
// version of its part and piece (kept from the file the score came from)
// steps aside.
class TCurrentLoadVersion {
public:
    TCurrentLoadVersion(TQVPiece* piece, TQVPart* part) : FPiece(piece), FPart(part) {
        if (FPiece) {
            FPieceVersion = FPiece->LoadVersion();
            FPiece->SetLoadVersion(QVFileVersion);
        }
        if (FPart) {
            FPartVersion = FPart->LoadVersion();
            FPart->SetLoadVersion(QVFileVersion);
        }
    }
    ~TCurrentLoadVersion() {
        if (FPiece) FPiece->SetLoadVersion(FPieceVersion);
        if (FPart) FPart->SetLoadVersion(FPartVersion);
    }
    TCurrentLoadVersion(const TCurrentLoadVersion&) = delete;
    TCurrentLoadVersion& operator=(const TCurrentLoadVersion&) = delete;

private:
    TQVPiece* FPiece;
    TQVPart* FPart;
    int16_t FPieceVersion = 0;
    int16_t FPartVersion = 0;
};

// The same for the score's own version, for the whole of a replay.
class TCurrentFileVersion {
public:
    explicit TCurrentFileVersion(TQVScore& score) : FScore(score), FVersion(score.FileVersion()) {
        score.SetFileVersion(QVFileVersion);
    }
    ~TCurrentFileVersion() { FScore.SetFileVersion(FVersion); }
    TCurrentFileVersion(const TCurrentFileVersion&) = delete;
    TCurrentFileVersion& operator=(const TCurrentFileVersion&) = delete;

private:
    TQVScore& FScore;
    int FVersion;
};

enum class TItemMode { Skip, Delete, Recreate, Reload };

// What a replay does with an item entry, by the kind of its record.
TItemMode ItemMode(uint8_t kind, bool undo) {
    using namespace UndoKind;
    switch (kind) {
    case AddText: case AddPicture: case AddPageObject: case Paste: // items added
        return undo ? TItemMode::Delete : TItemMode::Recreate;
    case DeleteSelection: case Erase: // items removed
        return undo ? TItemMode::Recreate : TItemMode::Delete;
    case ItemProperties: case PlayValues: case Move: case Resize: case ChangeHeight: case MoveItems:
    case AlignHorizontally: case AlignVertically: case PropertyDialogs:
        return TItemMode::Reload;
    default: return TItemMode::Skip;
    }
}

// The item list the cursor's view style names: the part's in the part and
// voice views, the piece's in the piece view, the score's otherwise.
struct TItemList {
    TQVObject* Owner = nullptr;
    bool* Lock = nullptr;
    std::function<int()> Count;
    std::function<TQVItem*(int)> Get;
    std::function<void(int, TQVItem*)> Insert;
};

bool ItemListOfView(TQVScore& score, TItemList& list) {
    const TQVViewStyle vs = score.ViewStyle();
    if (IsPartViewStyle(vs)) {
        TQVPart* part = score.GetActivePart();
        if (!part) return false;
        list = {part, &part->FListLock, [part] { return part->GetItemCount(); },
                [part](int i) { return part->GetItem(i); }, [part](int i, TQVItem* it) { part->InsertItem(i, it); }};
    } else if (vs == TQVViewStyle::vsPiece) {
        TQVPiece* piece = score.GetActivePiece();
        if (!piece) return false;
        list = {piece, &piece->FItemListLock, [piece] { return piece->GetItemCount(); },
                [piece](int i) { return piece->GetItem(i); },
                [piece](int i, TQVItem* it) { piece->InsertItem(i, it); }};
    } else {
        list = {&score, &score.FListLock, [&score] { return score.GetItemCount(); },
                [&score](int i) { return score.GetItem(i); },
                [&score](int i, TQVItem* it) { score.InsertItem(i, it); }};
    }
    return true;
}

// Steps over an in-place text entry (it has no end field) after its op and
// type bytes.
void SkipTextItemEntry(TQVStream& s, uint8_t type) {
    if (IsTextItemType(type)) s.Skip(s.ReadU8() == 1 ? 3 * 4 + 1 + 4 : 4);
    s.Skip(6 * 4);
    SkipBlock(s);
}

// The start of every snapshot entry of a record, in the order the replay
// takes them: from the last written to the first, so that each entry finds
// its object as it was just after the change that followed the snapshot.
//
// Item entries of a record of items added (the replay deletes them) or
// removed (the replay re-creates them) are the exception. Their index is the
// item's place in the list holding all of the record's items: after the last
// insertion, before the first removal (a deletion records every item before
// freeing any). Deleting from the highest index down and re-creating from the
// lowest up restores the list exactly, in whatever order the items were
// written; the counter-record's entries, written as the replay goes, keep the
// same rule. Those entries take the places of the item entries in the order;
// every other entry keeps its place.
std::vector<int64_t> ReplayOrder(TQVMemoryStream& s, int32_t count, TItemMode itemMode) {
    struct TEntry {
        int64_t Start;
        int32_t Index;
    };
    std::vector<int64_t> starts;
    std::vector<size_t> itemSlots;
    std::vector<TEntry> items;
    const bool placed = itemMode == TItemMode::Delete || itemMode == TItemMode::Recreate;
    s.SetPosition(0);
    for (int32_t i = 0; i < count; ++i) {
        const int64_t start = s.Position();
        const uint8_t op = s.ReadU8();
        const uint8_t kind = s.ReadU8();
        if (op == UndoOp::TextItem) {
            SkipTextItemEntry(s, kind);
            starts.push_back(start);
            continue;
        }
        const uint32_t end = s.ReadU32();
        if (end <= start || end > static_cast<uint64_t>(s.Size())) throw EQVReadError();
        if (placed && op != UndoOp::Settings && op != UndoOp::LayoutValue && kind == ObjectKind::Item) {
            s.Skip(1 + 7 * 4); // view style and cursor
            itemSlots.push_back(starts.size());
            items.push_back({start, s.ReadI32()});
        }
        starts.push_back(start);
        s.SetPosition(end);
    }
    std::reverse(starts.begin(), starts.end());
    for (size_t& slot : itemSlots) slot = starts.size() - 1 - slot;
    std::sort(itemSlots.begin(), itemSlots.end());
    std::stable_sort(items.begin(), items.end(), [itemMode](const TEntry& a, const TEntry& b) {
        return itemMode == TItemMode::Recreate ? a.Index < b.Index : a.Index > b.Index;
    });
    for (size_t k = 0; k < items.size(); ++k) starts[itemSlots[k]] = items[k].Start;
    return starts;
}

// Re-reads the measures of a part written after a staff or voice block.
void ReadPartMeasures(TQVScore& score, TQVStream& s) {
    const uint16_t count = s.ReadU16();
    for (uint16_t i = 0; i < count; ++i) {
        TQVMeasure* m = score.EnsureMeasure(i, -1, -1);
        if (!m) return;
        m->ClearItems();
        m->LoadFromStream(s);
    }
}

} // namespace

void TQVScore::ClearSelections() {
    for (TQVScoreView* view : FViews) view->ClearSelection(false);
}

// A protected score is not changed by undo or redo either.
void TQVScore::Undo(int count) {
    if (!FProtected) Replay(count, true);
}

void TQVScore::Redo(int count) {
    if (!FProtected) Replay(count, false);
}

namespace {

// What of a page decides where the marks at its margins stand: its size,
// margins, orientation and book settings.
std::vector<double> PageShapeOf(const TQVPage* page) {
    if (!page) return {};
    std::vector<double> shape;
    for (int index = PageDim::Width; index <= PageDim::BottomMargin; ++index) shape.push_back(page->TenthsMM(index));
    shape.push_back(static_cast<double>(page->Orientation()));
    shape.push_back(page->Book());
    shape.push_back(page->Turn());
    shape.push_back(page->TurnFirst());
    return shape;
}

// What the user is told when a replay meets a record it must not replay.
const char* const CannotUndo = "This step cannot be undone: not all of its changes could be recorded.";
const char* const CannotRedo = "This step cannot be redone: not all of its changes could be recorded.";

} // namespace

void TQVScore::Replay(int count, bool undo) {
    TQVScoreView* view = GetActiveWindow();
    if (!view) return;
    auto& stack = undo ? FUndoStack : FRedoStack;
    // A record that misses entries would give back only part of its change
    // (and every record before it would then meet a score it was not taken
    // from): the replay stops at it, and it stays where it is.
    auto refused = [&] {
        if (stack.empty() || !stack.back()->Incomplete) return false;
        if (OnShowMessage) OnShowMessage(undo ? CannotUndo : CannotRedo);
        return true;
    };
    // Ending the text edit may take a step of its own (an emptied syllable
    // goes): an undo takes that step back together with the one asked for.
    const int before = GetUndoCount();
    ClearSelections();
    if (undo && count > 0) count += std::max(0, GetUndoCount() - before);
    if (count > 0 && refused()) return;
    const TCurrentFileVersion version(*this);
    BeginUpdate();
    FReplaying = true;
    bool hidden = false;
    auto finish = [&](TQVUndoRecord* record) {
        const auto it = std::find_if(stack.begin(), stack.end(), [&](const auto& r) { return r.get() == record; });
        if (it != stack.end()) stack.erase(it);
        if (OnUndoChanged) OnUndoChanged(this);
    };
    try {
        for (int n = 0; n < count && !stack.empty() && (n == 0 || !refused()); ++n) {
            TQVUndoRecord* record = stack.back().get();
            record->Snapshots.SetPosition(0);
            TQVUndoRecord* counter = undo ? BeginRedo(record->Kind) : BeginUndo(record->Kind);
            view->SetCursorShown(false);
            hidden = true;
            bool complete;
            try {
                complete = ReplayRecord(*record, counter, undo);
            } catch (...) {
                finish(record);
                throw;
            }
            Relayout(0, -1, -1);
            InvalidateViews();
            Changed();
            if (view->FPlaying) {
                std::lock_guard guard(view->FPlayLock);
                view->FPlayMeasure = view->FCursorMeasure;
                view->FPlayTick = view->FCursorTick;
            }
            finish(record);
            if (!complete) break;
        }
    } catch (...) {
        FReplaying = false;
        EndUpdate();
        if (hidden) view->SetCursorShown(true);
        throw;
    }
    FReplaying = false;
    EndUpdate();
    // The caret comes back on the new layout: until the batch ends, the
    // layout still holds the objects a snapshot read back replaced.
    if (!hidden) return;
    view->ScrollCursorIntoView(-1, false);
    view->SetCursorShown(true);
}

bool TQVScore::ReplayRecord(TQVUndoRecord& record, TQVUndoRecord* counter, bool undo) {
    // A record taken in the usual order (snapshots, then the changes) is
    // undone the other way round; a record written by a replay the other way.
    if (counter) counter->SnapshotsFirst = !record.SnapshotsFirst;
    if (record.SnapshotsFirst) {
        if (!ReplaySnapshots(record, counter, undo)) return false;
        ReplayStructure(record, counter);
        return true;
    }
    ReplayStructure(record, counter);
    return ReplaySnapshots(record, counter, undo);
}

void TQVScore::ReplayStructure(TQVUndoRecord& record, TQVUndoRecord* counter) {

    // Structure entries: measures and columns inserted or removed. They are
    // undone from the last to the first, each at the index it was recorded
    // with, which takes the measures back through exactly the states they
    // went through.
    if (record.Changes) {
        struct TChange {
            uint8_t Kind, Action;
            int Piece, Part, Index;
            int64_t Content, End; // the block of a removed object
        };
        std::vector<TChange> changes;
        TQVMemoryStream& c = *record.Changes;
        c.SetPosition(0);
        for (int32_t i = 0; i < record.ChangeCount; ++i) {
            const int64_t start = c.Position();
            c.ReadU8(); // op
            TChange change{};
            change.Kind = c.ReadU8();
            const uint32_t end = c.ReadU32();
            if (end <= start || end > static_cast<uint64_t>(c.Size())) throw EQVReadError();
            change.Action = c.ReadU8();
            change.Piece = c.ReadI32();
            if (change.Kind == ObjectKind::Measure) change.Part = c.ReadI32();
            change.Index = c.ReadI32();
            change.Content = c.Position();
            change.End = end;
            changes.push_back(change);
            c.SetPosition(end);
        }
        for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
            TQVPiece* piece = GetPiece(it->Piece);
            if (!piece) continue;
            if (it->Kind == ObjectKind::Column) {
                if (it->Action == UndoAction::Insert) {
                    if (TQVColumn* column = piece->GetColumn(it->Index)) {
                        UndoSaveColumnChange(counter, column, UndoAction::Remove);
                        delete column;
                        piece->RenumberColumns();
                    }
                } else if (it->Index >= 0) {
                    TQVColumn* column = piece->InsertColumnAt(std::min(it->Index, piece->GetColumnCount()));
                    if (it->Content < it->End) {
                        TCurrentLoadVersion versions(piece, nullptr);
                        c.SetPosition(it->Content);
                        TQVReadLimit limit(c, it->End);
                        column->LoadFromStream(c);
                    }
                    UndoSaveColumnChange(counter, column, UndoAction::Insert);
                }
            } else if (it->Kind == ObjectKind::Measure) {
                TQVPart* part = piece->GetPart(it->Part);
                if (!part) continue;
                if (it->Action == UndoAction::Insert) {
                    if (TQVMeasure* m = part->GetMeasure(it->Index)) {
                        UndoSaveMeasureChange(counter, m, UndoAction::Remove);
                        delete m;
                    }
                } else if (it->Index >= 0) {
                    TQVMeasure* m = part->InsertMeasureAt(std::min(it->Index, part->GetMeasureCount()));
                    if (it->Content < it->End) {
                        TCurrentLoadVersion versions(piece, part);
                        c.SetPosition(it->Content);
                        TQVReadLimit limit(c, it->End);
                        m->LoadFromStream(c);
                    }
                    UndoSaveMeasureChange(counter, m, UndoAction::Insert);
                }
            }
        }
    }

}

bool TQVScore::ReplaySnapshots(TQVUndoRecord& record, TQVUndoRecord* counter, bool undo) {
    TQVScoreView* view = GetActiveWindow();
    TQVMemoryStream& s = record.Snapshots;
    for (const int64_t start : ReplayOrder(s, record.Count, ItemMode(record.Kind, undo))) {
        s.SetPosition(start);
        uint8_t op = s.ReadU8();
        const uint8_t kind = s.ReadU8();
        if (op != UndoOp::Settings && op != UndoOp::TextItem && op != UndoOp::LayoutValue) op = UndoOp::Stream;

        if (op == UndoOp::TextItem) {
            // No end field: every field is read, so the next entry is found.
            TQVItem* item = nullptr;
            if (IsTextItemType(kind)) {
                const uint8_t place = s.ReadU8();
                if (place == 1) {
                    TQVPiece* piece = GetPiece(s.ReadI32());
                    const int partIndex = s.ReadI32();
                    const int measureIndex = s.ReadI32();
                    const uint8_t ownerKind = s.ReadU8();
                    const int index = s.ReadI32();
                    if (piece && ownerKind == ObjectKind::Measure) {
                        TQVPart* part = piece->GetPart(partIndex);
                        TQVMeasure* m = part ? part->GetMeasure(measureIndex) : nullptr;
                        item = m ? m->GetItem(index) : nullptr;
                    } else if (piece && ownerKind == ObjectKind::Column) {
                        TQVColumn* column = piece->GetColumn(measureIndex);
                        item = column ? column->GetItem(index) : nullptr;
                    }
                } else {
                    const int index = s.ReadI32();
                    TItemList list;
                    if (!ItemListOfView(*this, list)) return false;
                    item = list.Get(index);
                }
            }
            if (item && item->ItemType() != kind) item = nullptr;
            int32_t values[6];
            for (int32_t& v : values) v = s.ReadI32();
            if (!item) {
                SkipBlock(s);
                continue;
            }
            // The writers leave out of the counter-record an entry they cannot
            // write; the replay goes on without it.
            UndoSaveTextItem(counter, item);
            item->ClearTextLines();
            view->SetCursorShown(false);
            std::copy(std::begin(values), std::end(values), view->FTextEditValues);
            item->SetStreamVersion(QVFileVersion);
            item->LoadFromStream(s);
            const bool emptyLyric = (kind == itLyric || kind == itExpression) && item->TextIsEmpty();
            if (!emptyLyric) view->SetTextEditItem(item);
            view->SetCursorShown(true);
            continue;
        }

        const uint32_t end = s.ReadU32();
        if (end <= start || end > static_cast<uint64_t>(s.Size())) throw EQVReadError();
        const uint8_t style = s.ReadU8();
        FViewStyle = style <= static_cast<uint8_t>(TQVViewStyle::vsTab) ? static_cast<TQVViewStyle>(style)
                                                                         : TQVViewStyle::vsComposition;
        // The settings record keeps the view style the file is saved with.
        FSettings.SetU8(ScoreRec::ViewStyle, static_cast<uint8_t>(FViewStyle));
        view->ReadCursorPage(s);
        view->ReadCursorPiece(s);
        view->ReadCursorPart(s);
        view->ReadCursorMeasure(s);
        view->ReadCursorStaff(s);
        view->ReadCursorVoice(s);
        view->ReadCursorTick(s);
        TQVReadLimit limit(s, end);

        if (op == UndoOp::Settings) {
            TQVObject* object = nullptr;
            switch (kind) {
            case ObjectKind::Voice: object = GetActiveVoice(); break;
            case ObjectKind::Staff: object = GetActiveStaff(); break;
            case ObjectKind::Part: object = GetActivePart(); break;
            case ObjectKind::Piece: object = GetActivePiece(); break;
            case ObjectKind::Score: object = this; break;
            default: break;
            }
            if (!object) return false;
            UndoSaveProperties(counter, kind, object);
            switch (kind) {
            case ObjectKind::Voice: static_cast<TQVVoice*>(object)->ReadSnapshot(s); break;
            case ObjectKind::Staff: static_cast<TQVStaff*>(object)->ReadSnapshot(s); break;
            case ObjectKind::Part: static_cast<TQVPart*>(object)->ReadSnapshot(s); break;
            case ObjectKind::Piece: static_cast<TQVPiece*>(object)->ReadSnapshot(s); break;
            default: {
                // A page given back in another size or shape has its marks
                // at the margins placed again and the rulers redrawn, as
                // the change that went had them.
                const std::vector<double> pageBefore = PageShapeOf(FPage.get());
                const std::vector<double> secondBefore = PageShapeOf(FSecondPage.get());
                LoadSettingsFromStream(s);
                FSettings.SetU8(ScoreRec::ViewStyle, static_cast<uint8_t>(FViewStyle));
                bool reshaped = false;
                if (FPage && PageShapeOf(FPage.get()) != pageBefore) FPage->SetSizeChanged(reshaped = true);
                if (FSecondPage && PageShapeOf(FSecondPage.get()) != secondBefore)
                    FSecondPage->SetSizeChanged(reshaped = true);
                if (reshaped) InvalidateRulers();
                break;
            }
            }
        } else if (op == UndoOp::LayoutValue) {
            const int index = s.ReadI32();
            UndoSaveOffset(counter, kind, index);
            const int value = s.ReadI32();
            const int count = s.ReadI32();
            // An index beyond its array when the entry was written: the values
            // the change appended go again.
            if (index >= count) {
                TrimLayoutValues(kind, count);
            } else {
                switch (kind) {
                case LayoutValueKind::SystemLeftOffset:
                    ChangeStaffLeftOffset(value, index, nullptr, true);
                    break;
                case LayoutValueKind::SystemRightOffset:
                    ChangeStaffRightOffset(value, index, nullptr, true);
                    break;
                case LayoutValueKind::RowOffset: ChangeStaffOffset(value, index, nullptr, true); break;
                // At the cursor the entry put back (its column, its tick).
                case LayoutValueKind::MeasureSpace: ChangeMeasureSpace(value, true, nullptr); break;
                case LayoutValueKind::SpaceBefore: ChangeSpaceBefore(value, true, nullptr, true); break;
                case LayoutValueKind::RowFlags:
                    SetStaffRowFlags(static_cast<uint8_t>(value), 0, nullptr, index);
                    break;
                case LayoutValueKind::BottomOffset:
                    ChangeStaffBottomOffset(value, index, nullptr, true);
                    break;
                default: break;
                }
            }
        } else if (kind == ObjectKind::Item) {
            const int index = s.ReadI32();
            TItemList list;
            if (!ItemListOfView(*this, list)) return false;
            TCurrentLoadVersion versions(GetActivePiece(), GetActivePart());
            switch (ItemMode(record.Kind, undo)) {
            case TItemMode::Delete:
                if (index >= 0 && index < list.Count()) {
                    TQVItem* item = list.Get(index);
                    UndoSaveItem(counter, item);
                    if (view->TextEditItem() == item) view->SetTextEditItem(nullptr);
                    delete item;
                }
                break;
            case TItemMode::Recreate:
                if (index >= 0) {
                    const uint8_t type = s.ReadU8();
                    *list.Lock = true;
                    TQVItem* item = nullptr;
                    try {
                        item = CreateItem(type, list.Owner);
                    } catch (...) {
                        *list.Lock = false;
                        throw;
                    }
                    *list.Lock = false;
                    if (item) {
                        item->SetStreamVersion(QVFileVersion);
                        item->LoadFromStream(s);
                        list.Insert(std::min(index, list.Count()), item);
                        UndoSaveItem(counter, item);
                    }
                }
                break;
            case TItemMode::Reload: {
                s.ReadU8(); // the type byte
                TQVItem* item = index >= 0 && index < list.Count() ? list.Get(index) : nullptr;
                if (item) {
                    UndoSaveItem(counter, item);
                    item->SetStreamVersion(QVFileVersion);
                    item->LoadFromStream(s);
                }
                break;
            }
            case TItemMode::Skip: break;
            }
        } else if (kind == ObjectKind::Column) {
            const int index = s.ReadI32();
            TQVColumn* column = EnsureColumn(index, -1);
            if (!column) return false;
            TCurrentLoadVersion versions(column->Piece(), nullptr);
            UndoSaveColumn(counter, column, -1);
            column->ClearItems();
            column->LoadFromStream(s);
        } else if (kind == ObjectKind::Measure) {
            const int index = s.ReadI32();
            TQVMeasure* measure = EnsureMeasure(index, -1, -1);
            if (!measure) return false;
            TCurrentLoadVersion versions(GetActivePiece(), measure->Part());
            UndoSaveMeasure(counter, measure, -1);
            measure->ClearItems();
            measure->LoadFromStream(s);
        } else if (kind == ObjectKind::Piece) {
            if (record.Kind == UndoKind::DeletePiece) {
                FListLock = true;
                TQVPiece* piece = nullptr;
                try {
                    piece = new TQVPiece(this);
                } catch (...) {
                    FListLock = false;
                    throw;
                }
                FListLock = false;
                InsertPiece(view->FCursorPiece, piece);
                TCurrentLoadVersion versions(piece, nullptr);
                piece->LoadFromStream(s);
                if (counter) counter->Kind = UndoKind::AddPiece;
                UndoSavePiece(counter, piece);
            } else if (record.Kind == UndoKind::AddPiece) {
                TQVPiece* piece = GetActivePiece();
                if (!piece) return false;
                if (counter) counter->Kind = UndoKind::DeletePiece;
                UndoSavePiece(counter, piece);
                delete piece;
            } else if (record.Kind == UndoKind::MoveItems) {
                // Staves and voices moved: the piece at the entry's index
                // (its own) is read back whole in its place.
                TQVPiece* piece = GetPiece(view->FCursorPiece);
                if (!piece) return false;
                UndoSavePiece(counter, piece);
                for (int i = piece->GetPartCount() - 1; i >= 0; --i)
                    NotifyDeleteItem(piece->GetPart(i), nullptr);
                piece->ClearParts();
                piece->ClearColumns();
                piece->ClearItems();
                TCurrentLoadVersion versions(piece, nullptr);
                piece->LoadFromStream(s);
            }
        } else if (kind == ObjectKind::Part) {
            if (record.Kind == UndoKind::DeletePart) {
                TQVPiece* piece = GetActivePiece();
                if (!piece) return false;
                piece->FListLock = true;
                TQVPart* part = nullptr;
                try {
                    part = new TQVPart(piece);
                } catch (...) {
                    piece->FListLock = false;
                    throw;
                }
                piece->FListLock = false;
                piece->AddPartToList(part, view->FCursorPart);
                TCurrentLoadVersion versions(piece, part);
                part->LoadFromStream(s);
                if (counter) counter->Kind = UndoKind::AddPart;
                UndoSavePart(counter, part);
            } else if (record.Kind == UndoKind::AddPart) {
                TQVPart* part = GetActivePart();
                if (!part) return false;
                if (counter) counter->Kind = UndoKind::DeletePart;
                UndoSavePart(counter, part);
                delete part;
            }
        } else if (kind == ObjectKind::Staff) {
            if (record.Kind == UndoKind::DeleteStaff) {
                TQVPart* part = GetActivePart();
                if (!part) return false;
                part->FListLock = true;
                TQVStaff* staff = nullptr;
                try {
                    staff = new TQVStaff(part);
                } catch (...) {
                    part->FListLock = false;
                    throw;
                }
                part->FListLock = false;
                part->AddStaff(staff, view->FCursorStaff);
                TCurrentLoadVersion versions(part->Piece(), part);
                staff->LoadFromStream(s);
                ReadPartMeasures(*this, s);
                if (counter) counter->Kind = UndoKind::AddStaff;
                UndoSaveStaff(counter, staff);
            } else if (record.Kind == UndoKind::AddStaff) {
                TQVStaff* staff = GetActiveStaff();
                if (!staff) return false;
                if (counter) counter->Kind = UndoKind::DeleteStaff;
                UndoSaveStaff(counter, staff);
                RemoveStaffItems(staff);
                delete staff;
            }
        } else if (kind == ObjectKind::Voice) {
            if (record.Kind == UndoKind::DeleteVoice) {
                TQVStaff* staff = GetActiveStaff();
                if (!staff) return false;
                staff->FListLock = true;
                TQVVoice* voice = nullptr;
                try {
                    voice = new TQVVoice(staff);
                } catch (...) {
                    staff->FListLock = false;
                    throw;
                }
                staff->FListLock = false;
                staff->AddVoice(voice, view->FCursorVoice);
                TQVPart* part = staff->Part();
                TCurrentLoadVersion versions(part->Piece(), part);
                voice->LoadFromStream(s);
                part->LinkCrossStaffVoices();
                part->RebuildVoiceList(false);
                ReadPartMeasures(*this, s);
                if (counter) counter->Kind = UndoKind::AddVoice;
                UndoSaveVoice(counter, voice);
            } else if (record.Kind == UndoKind::AddVoice) {
                TQVVoice* voice = GetActiveVoice();
                if (!voice) return false;
                if (counter) counter->Kind = UndoKind::DeleteVoice;
                UndoSaveVoice(counter, voice);
                RemoveVoiceItems(voice);
                delete voice;
            }
        }
        s.SetPosition(end);
    }
    return true;
}

void TQVScore::InsertPiece(int index, TQVPiece* piece) {
    FPieces.Insert(index, piece);
    RenumberPieces();
    NotifyAddItem(piece, nullptr);
}

// --- removing the items of a staff or a voice ----------------------------------

namespace {

// The staff-and-voice byte of an item of the given types, or -1 for any
// other item.
int VoiceCodeField(const TQVItem* item, std::span<const uint8_t> types) {
    const uint8_t type = item->ItemType();
    if (std::find(types.begin(), types.end(), type) == types.end()) return -1;
    const int offset = VoiceCodeOffset(type);
    if (offset >= 0) return offset;
    return IsMarkType(type) ? static_cast<int>(MarkRec::VoiceCode) : -1;
}

// What belongs to a staff: its notes and rests, clefs, grace-note groups,
// repeats, dynamics and the other staff-bound marks. Key signatures and the
// marks of other types stay.
constexpr uint8_t StaffItemTypes[] = {
    itNote, itRest, itClef, itGraceGroup, itBeatRepeat, itMeasureRepeat, itDynamic,
    itArpeggio, itHang, itTremolo, itMark162, itBarreBracket};
// What belongs to a voice: its notes, rests, grace-note groups, repeats,
// tuplets and the voice-bound marks.
constexpr uint8_t VoiceItemTypes[] = {
    itNote, itRest, itGraceGroup, itBeatRepeat, itMeasureRepeat, itTuplet, itArpeggio, itHang, itMark162,
    itBarreBracket};

template <class Decide>
void ForStaffItems(TQVPart* part, std::span<const uint8_t> types, Decide decide) {
    for (int m = 0; part && m < part->GetMeasureCount(); ++m) {
        TQVMeasure* measure = part->GetMeasure(m);
        for (int i = measure->GetItemCount() - 1; i >= 0; --i) {
            TQVItem* item = measure->GetItem(i);
            const int field = VoiceCodeField(item, types);
            if (field < 0) continue;
            decide(item, static_cast<size_t>(field));
        }
    }
}

} // namespace

void TQVScore::RemoveStaffItems(TQVStaff* staff) {
    if (!staff) return;
    const int index = staff->StaffIndex();
    ForStaffItems(staff->Part(), StaffItemTypes, [&](TQVItem* item, size_t field) {
        const uint8_t code = item->Data().U8(field);
        const int itemStaff = code >> 4;
        if (itemStaff == index) delete item;
        else if (itemStaff > index) item->Data().SetU8(field, static_cast<uint8_t>(code - 16));
    });
}

void TQVScore::RemoveVoiceItems(TQVVoice* voice) {
    if (!voice || !voice->Staff()) return;
    TQVStaff* staff = voice->Staff();
    const int staffIndex = staff->StaffIndex();
    const int index = staff->IndexOfVoice(voice);
    ForStaffItems(staff->Part(), VoiceItemTypes, [&](TQVItem* item, size_t field) {
        const uint8_t code = item->Data().U8(field);
        if ((code >> 4) != staffIndex) return;
        const int itemVoice = code & 15;
        if (itemVoice == index) delete item;
        else if (itemVoice > index) item->Data().SetU8(field, static_cast<uint8_t>(code - 1));
    });
}

} // namespace qv
