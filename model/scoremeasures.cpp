// The Add measure and Delete measure commands of the score.
#include "model/column.h"
#include "model/itemfields.h"
#include "model/measure.h"
#include "model/part.h"
#include "model/movement.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/undo.h"

#include <map>
#include <memory>
#include <vector>

namespace qv {

namespace {


// The break fields of a measure (part views) or a column (score views).
struct BreakFields {
    size_t Page;
    size_t System;
};
constexpr BreakFields MeasureBreaks{MeasureRec::PageBreak, MeasureRec::SystemBreak};
constexpr BreakFields ColumnBreaks{ColumnRec::PageBreak, ColumnRec::SystemBreak};

bool HasBreak(const TQVRecord& r, BreakFields f) {
    return r.I16(f.Page) != 0 || r.U8(f.System) != 0;
}

// The undo record of one command, opened on first need.
class TUndoScope {
public:
    explicit TUndoScope(TQVScore& score) : FScore(score) {}
    TQVUndoRecord* Get(uint8_t kind) {
        if (!FOpened) {
            FRecord = OpenUndoRecord(FScore, kind);
            FOpened = true;
        }
        return FRecord;
    }
    // Snapshots never stop the edit: an entry that cannot be written is left
    // out by its writer, and a record that cannot be opened (no memory, a
    // failing OnUndoChanged handler) costs the undo step only.
    void Save(uint8_t kind, TQVObject* object, int index) {
        try {
            UndoSaveObject(Get(kind), object, index);
        } catch (const std::exception&) {
        }
    }
    void Structure(uint8_t kind, uint8_t action, TQVObject* object, int index) {
        try {
            UndoRecordStructure(Get(kind), action, object, index);
        } catch (const std::exception&) {
        }
    }

private:
    TQVScore& FScore;
    TQVUndoRecord* FRecord = nullptr;
    bool FOpened = false;
};

// Moves the breaks of the objects first..last (by step) to the object shift
// places away, so that each keeps its measure number once the measures have
// moved; a break whose target clear(target) refuses is cleared instead.
// get(i) gives an object and its record (nil when missing), ensure(i) makes
// a missing target.
template <class Clear, class Get, class Ensure>
bool MoveBreaks(int first, int last, int step, int shift, BreakFields f, TUndoScope& undo, Clear clear,
                Get get, Ensure ensure) {
    bool changed = false;
    for (int a = first; step > 0 ? a <= last : a >= last; a += step) {
        auto [object, record] = get(a);
        if (!object || !HasBreak(*record, f)) continue;
        const int target = a + shift;
        // Moving a break opens the record as a deletion of measures does.
        undo.Save(UndoKind::DeleteMeasures, object, a);
        if (!clear(target)) {
            auto [to, toRecord] = ensure(target);
            undo.Save(UndoKind::DeleteMeasures, to, target);
            if (record->I16(f.Page) != 0) toRecord->SetI16(f.Page, record->I16(f.Page));
            if (record->U8(f.System) != 0) toRecord->SetU8(f.System, record->U8(f.System));
        }
        record->SetI16(f.Page, 0);
        record->SetU8(f.System, 0);
        changed = true;
    }
    return changed;
}

// MoveBreaks over the measures of a part or the columns of a piece.
template <class Clear>
bool MoveMeasureBreaks(TQVPart* part, int first, int last, int step, int shift, TUndoScope& undo,
                       Clear clear) {
    return MoveBreaks(
        first, last, step, shift, MeasureBreaks, undo, clear,
        [part](int i) {
            TQVMeasure* m = part->GetMeasure(i);
            return std::pair<TQVObject*, TQVRecord*>(m, m ? &m->Data() : nullptr);
        },
        [part](int i) {
            TQVMeasure* m = part->EnsureMeasure(i);
            return std::pair<TQVObject*, TQVRecord*>(m, &m->Data());
        });
}

template <class Clear>
bool MoveColumnBreaks(TQVPiece* piece, int first, int last, int step, int shift, TUndoScope& undo,
                      Clear clear) {
    return MoveBreaks(
        first, last, step, shift, ColumnBreaks, undo, clear,
        [piece](int i) {
            TQVColumn* col = piece->GetColumn(i);
            return std::pair<TQVObject*, TQVRecord*>(col, col ? &col->Data() : nullptr);
        },
        [piece](int i) {
            TQVColumn* col = piece->EnsureColumn(i);
            return std::pair<TQVObject*, TQVRecord*>(col, &col->Data());
        });
}

// Puts a copy of an item at the start of a container's list.
template <class Container> void PlaceCopyAtStart(Container* container, const TQVItem& source) {
    container->FListLock = true;
    TQVItem* copy = nullptr;
    try {
        copy = CreateItem(source.ItemType(), container);
    } catch (...) {
        container->FListLock = false;
        throw;
    }
    container->FListLock = false;
    if (!copy) return;
    copy->Assign(source);
    container->InsertItem(0, copy);
}

bool IsScoreViewStyle(TQVViewStyle vs) {
    return vs == TQVViewStyle::vsComposition || vs == TQVViewStyle::vsPiece;
}

// The parts a measure command works on: the active one, or every part of the
// active piece.
std::vector<TQVPart*> CommandParts(bool activePartOnly, TQVPart* activePart, TQVPiece* piece) {
    std::vector<TQVPart*> parts;
    if (activePartOnly) {
        if (activePart) parts.push_back(activePart);
    } else if (piece) {
        for (int i = 0; i < piece->GetPartCount(); ++i)
            parts.push_back(piece->GetPart(i));
    }
    return parts;
}

int ClefStaff(const TQVItem* clef) {
    return clef->Data().U8(MarkRec::VoiceCode) >> 4;
}

} // namespace

void TQVScore::AddMeasures(int count, bool activePartOnly, bool before) {
    TQVScoreView* view = GetActiveWindow();
    if (!view || count <= 0) return;
    TQVPiece* piece = GetActivePiece();
    TQVPart* activePart = GetActivePart();
    const int c = view->FCursorMeasure;
    TUndoScope undo(*this);
    bool changed = false;

    // 1. Breaks keep their measure numbers.
    if (!IsScoreViewStyle(FViewStyle)) {
        if (activePart)
            changed |= MoveMeasureBreaks(activePart, c, activePart->GetMeasureCount() - 1, 1, -count, undo,
                                         [](int target) { return target <= 0; });
    } else if (!activePartOnly && piece) {
        changed |= MoveColumnBreaks(piece, c, piece->GetColumnCount() - 1, 1, -count, undo,
                                    [](int target) { return target < 0; });
    }

    // 2. The caret stays hidden for the rest of the command.
    view->SetCursorShown(false);
    const uint8_t kind = changed ? UndoKind::DeleteMeasures : UndoKind::AddMeasures;

    // 3. The measures of the active part or of every part.
    int inserted = 0;
    const std::vector<TQVPart*> parts = CommandParts(activePartOnly, activePart, piece);
    for (TQVPart* part : parts) {
        int at = before ? c - 1 : c;
        if (before) undo.Save(kind, part->GetMeasure(c), c);
        int added = 0;
        TQVMeasure* first = nullptr;
        for (int k = 0; k < count && at < part->GetMeasureCount(); ++k) {
            TQVMeasure* m = part->InsertMeasureAt(at + 1);
            undo.Structure(kind, UndoAction::Insert, m, at + 1);
            m->FillRests(true, 0, false, -1, false);
            if (!first) first = m;
            ++at;
            ++added;
        }
        if (added > 0) changed = true;
        inserted = std::max(inserted, added);
        if (before && first) {
            // The clef, key signature and the part's opening items move into
            // the new first measure.
            TQVMeasure* old = part->GetMeasure(c + added);
            for (int i = 0; old && i < old->GetItemCount();) {
                TQVItem* item = old->GetItem(i);
                const uint8_t t = item->ItemType();
                const bool opening =
                    (t == itAccolade || t == itClef || t == itKeySignature) && ItemTick(item) == 0;
                if (opening || t == itPartName)
                    item->SetOwner(first);
                else
                    ++i;
            }
        }
        part->RenumberMeasures();
    }

    // 4. The columns follow.
    if (!activePartOnly && piece) {
        int at = before ? c - 1 : c;
        if (before) undo.Save(kind, piece->GetColumn(c), c);
        TQVColumn* first = nullptr;
        int added = 0;
        for (int k = 0; k < count && at < piece->GetColumnCount(); ++k) {
            TQVColumn* col = piece->InsertColumnAt(at + 1);
            undo.Structure(kind, UndoAction::Insert, col, at + 1);
            if (!first) first = col;
            ++at;
            ++added;
        }
        if (added > 0) changed = true;
        if (before && first) {
            TQVColumn* old = piece->GetColumn(c + added);
            for (int i = 0; old && i < old->GetItemCount();) {
                TQVItem* item = old->GetItem(i);
                const uint8_t t = item->ItemType();
                if (t == itKeySignature || t == itTimeSignature || t == itMeasureNumber)
                    item->SetOwner(first);
                else
                    ++i;
            }
        }
        piece->RenumberColumns();
    }

    // 5. Lay out, repaint and report.
    if (changed) {
        Relayout(view->FCursorPage, -1, -1);
        InvalidateViews();
        Changed();
        view->UpdateRuleMarkers();
        view->UpdateStatusButtons();
    }

    // 6. The cursor goes to the last new measure, or after the old one.
    view->FCursorMeasure = before ? std::max(0, c + inserted - 1) : c + 1;
    view->FCursorTick = 0;
    view->ValidateCursor(false);
    view->SetCursorShown(true);
    view->ScrollCursorIntoView(-1, false);
    view->DoActiveChanged(GetActiveVoice());
}

void TQVScore::DeleteMeasures(int count, bool activePartOnly) {
    TQVScoreView* view = GetActiveWindow();
    if (!view || count <= 0) return;
    // The play threads read the measures' items through the column layouts
    // until the relayout: every view that plays ends its thread before any
    // measure is freed, and plays on from its cursor afterwards.
    std::vector<TQVScoreView*> held;
    for (int i = 0; i < GetWindowCount(); ++i)
        if (TQVScoreView* each = GetWindow(i); each && each->HoldPlay()) held.push_back(each);
    struct TResume {
        std::vector<TQVScoreView*>& Views;
        ~TResume() {
            for (TQVScoreView* each : Views) {
                try {
                    each->ResumePlay();
                } catch (...) {
                    // A view that cannot play on stays stopped.
                }
            }
        }
    } resume{held};
    TQVPiece* piece = GetActivePiece();
    TQVPart* activePart = GetActivePart();
    const int c = view->FCursorMeasure;
    TUndoScope undo(*this);
    bool changed = false;

    // 1. Breaks keep their measure numbers.
    if (!IsScoreViewStyle(FViewStyle)) {
        if (activePart)
            changed |= MoveMeasureBreaks(activePart, activePart->GetMeasureCount() - 1, c, -1, count, undo,
                                         [&](int target) { return target >= activePart->GetMeasureCount(); });
    } else if (!activePartOnly && piece) {
        // The piece's measures reach as far as its laid-out columns, which can
        // be more than the column records it holds.
        const int laidOut = std::max(piece->FCalcColumnCount, piece->GetColumnCount());
        changed |= MoveColumnBreaks(piece, piece->GetColumnCount() - 1, c, -1, count, undo,
                                    [laidOut](int target) { return target >= laidOut; });
    }

    // 2. The measures: the key signature, opening items and clefs of the
    // lowest deleted measure that has them go to the measure that follows.
    const std::vector<TQVPart*> parts = CommandParts(activePartOnly, activePart, piece);
    auto copyOf = [](const TQVItem* item) {
        std::unique_ptr<TQVItem> copy(CreateItem(item->ItemType(), nullptr));
        if (copy) copy->Assign(*item);
        return copy;
    };
    for (TQVPart* part : parts) {
        std::unique_ptr<TQVItem> key, opening;
        std::map<int, std::unique_ptr<TQVItem>> clefs;
        bool deleted = false;
        for (int i = count - 1; i >= 0; --i) {
            TQVMeasure* m = part->GetMeasure(c + i);
            if (!m) continue;
            undo.Structure(UndoKind::DeleteMeasures, UndoAction::Remove, m, c + i);
            undo.Save(UndoKind::DeleteMeasures, m, c + i);
            if (m->Index() != part->GetMeasureCount() - 1) {
                for (const TQVItem* item : m->Items()) {
                    if (item->ItemType() == itKeySignature)
                        key = copyOf(item);
                    else if (item->ItemType() == itAccolade)
                        opening = copyOf(item);
                    else if (item->ItemType() == itClef)
                        clefs[ClefStaff(item)] = copyOf(item);
                }
            }
            delete m;
            deleted = true;
        }
        if (!deleted) continue;
        changed = true;
        part->RenumberMeasures();
        // The measure that now follows takes what the deleted ones carried;
        // one made for it is recorded as inserted, so undo takes it away.
        TQVMeasure* next = part->GetMeasure(c);
        if (!next && (key || opening || !clefs.empty())) {
            next = part->EnsureMeasure(c);
            undo.Structure(UndoKind::DeleteMeasures, UndoAction::Insert, next, c);
        }
        if (!next) continue;
        undo.Save(UndoKind::DeleteMeasures, next, c + count);
        auto has = [&](uint8_t type, int staff) {
            for (const TQVItem* item : next->Items())
                if (item->ItemType() == type && (staff < 0 || ClefStaff(item) == staff)) return true;
            return false;
        };
        if (key && !has(itKeySignature, -1)) PlaceCopyAtStart(next, *key);
        if (opening && !has(itAccolade, -1)) PlaceCopyAtStart(next, *opening);
        for (auto& [staff, clef] : clefs)
            if (clef && !has(itClef, staff)) PlaceCopyAtStart(next, *clef);
    }

    // 3. The columns: the time signature goes to the column that follows.
    if (!activePartOnly && piece) {
        std::unique_ptr<TQVItem> time;
        bool deleted = false;
        for (int i = count - 1; i >= 0; --i) {
            TQVColumn* col = piece->GetColumn(c + i);
            if (!col) continue;
            undo.Structure(UndoKind::DeleteMeasures, UndoAction::Remove, col, c + i);
            undo.Save(UndoKind::DeleteMeasures, col, c + i);
            if (col->ColumnIndex() != piece->GetColumnCount() - 1)
                for (const TQVItem* item : col->Items())
                    if (item->ItemType() == itTimeSignature) time = copyOf(item);
            delete col;
            deleted = true;
        }
        if (deleted) {
            changed = true;
            piece->RenumberColumns();
            TQVColumn* next = piece->GetColumn(c);
            if (!next && time) {
                next = piece->EnsureColumn(c);
                undo.Structure(UndoKind::DeleteMeasures, UndoAction::Insert, next, c);
            }
            if (next) {
                undo.Save(UndoKind::DeleteMeasures, next, c + count);
                bool hasTime = false;
                for (const TQVItem* item : next->Items())
                    hasTime |= item->ItemType() == itTimeSignature;
                if (time && !hasTime) PlaceCopyAtStart(next, *time);
            }
        }
    }

    // 4. Lay out from the page before the cursor's, and report.
    if (changed) {
        Relayout(std::max(0, view->FCursorPage - 1), -1, -1);
        view->ValidateCursor(false);
        view->ScrollCursorIntoView(-1, false);
        InvalidateViews();
        Changed();
        return;
    }
    // Nothing to delete: the cursor stands in the empty measures the layout
    // shows after the music to fill the page, which the score does not hold.
    bool inScore = piece && piece->GetColumn(c);
    for (const TQVPart* part : parts) inScore = inScore || part->GetMeasure(c);
    if (!inScore && OnShowMessage)
        OnShowMessage("The measures after the music only fill the page and are not part of the score: there is "
                      "nothing to delete there.");
}

} // namespace qv
