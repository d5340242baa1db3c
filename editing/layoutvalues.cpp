// The layout-adjustment commands: per-system, per-row, per-measure and
// per-page values of the active piece (score views) or the active part (part
// views), in eighths of a layout unit, with their getters and the two resets.
#include "editing/commandframe.h"
#include "editing/editing.h"

#include "layout/layoutrecords.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/item.h"
#include "model/itemtypes.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/undo.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace qv {

namespace {

int16_t Clamp16(int64_t value) {
    return static_cast<int16_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

bool PartViews(const TQVScore& score) {
    return IsPartViewStyle(score.ViewStyle());
}

// The active window of a score the commands may change; nil without one or
// on a protected score (except while it is read).
TQVScoreView* EditableView(TQVScore& score) {
    TQVScoreView* view = score.GetActiveWindow();
    if (!view || (score.Protected() && !score.FLoading)) return nullptr;
    return view;
}

// The 16-bit array of a kind (230 to 233, 239) in the current view style:
// the active piece's, the active part's in the part views; the score's
// bottom offsets in the score views. Nil when its owner is missing.
std::vector<int16_t>* Values16(TQVScore& score, uint8_t kind) {
    if (kind == LayoutValueKind::BottomOffset) {
        if (!PartViews(score)) return &score.StaffBottomOffsets();
        TQVPart* part = score.GetActivePart();
        return part ? &part->BottomOffsets().Values() : nullptr;
    }
    TQVLayoutArray<int16_t>* array = score.GetLayoutArray(kind);
    return array ? &array->Values() : nullptr;
}

template <class T> int ValueAt(const std::vector<T>* values, int index) {
    return values && index >= 0 && index < static_cast<int>(values->size())
               ? (*values)[static_cast<size_t>(index)]
               : 0;
}

TQVLayoutArray<uint8_t>* RowFlagsOf(TQVScore& score) {
    if (PartViews(score)) {
        TQVPart* part = score.GetActivePart();
        return part ? &part->RowFlags() : nullptr;
    }
    TQVPiece* piece = score.GetActivePiece();
    return piece ? &piece->RowFlags() : nullptr;
}

TQVSystemAlignment* AlignmentOf(TQVScore& score) {
    if (PartViews(score)) {
        TQVPart* part = score.GetActivePart();
        return part ? &part->SystemAlignment() : nullptr;
    }
    TQVPiece* piece = score.GetActivePiece();
    return piece ? &piece->SystemAlignment() : nullptr;
}

// The undo record the changes of one command write into: the caller's, or
// (for the Set commands and the resets) a step of kind 90 opened by the
// first change, so that a command that changes nothing leaves no step.
class TStep {
public:
    TStep(TQVScore& score, TQVUndoRecord* record, bool open) : FScore(score), FRecord(record), FOpen(open) {}
    TQVUndoRecord* Record() {
        if (!FRecord && FOpen) {
            FOpen = false;
            FRecord = FScore.BeginUndo(UndoKind::LayoutValues);
        }
        return FRecord;
    }

private:
    TQVScore& FScore;
    TQVUndoRecord* FRecord;
    bool FOpen;
};

// What the changes of one command ask for at its end: a relayout from the
// lowest page asked for, the cursor validated, the selections cleared or
// kept through the relayout. Nothing when nothing changed.
struct TEnd {
    static constexpr int None = std::numeric_limits<int>::max();
    int Page = None;
    bool Validate = false;
    bool ClearSelections = false;
    bool StoreSelection = false;

    void Touched(int page) { Page = std::min(Page, std::max(page, 0)); }
    void Finish(TQVScore& score, TQVScoreView& view) const {
        if (Page == None) return;
        if (ClearSelections)
            score.ClearSelections();
        else if (StoreSelection)
            view.StoreSelection();
        score.Relayout(Page, -1, -1);
        score.InvalidateViews();
        if (Validate) view.ValidateCursor(false);
        score.Changed();
    }
};

// Runs the changes of one command on the active window and ends it once
// (also when a change fails halfway).
template <class Change> void Run(TQVScore& score, TQVUndoRecord* record, bool openStep, Change&& change) {
    TQVScoreView* view = EditableView(score);
    if (!view) return;
    TStep step(score, record, openStep);
    TEnd end;
    try {
        change(*view, step, end);
    } catch (...) {
        end.Finish(score, *view);
        throw;
    }
    end.Finish(score, *view);
}

// The new value of element Index of an array, or nothing when it stays as it
// is. An index beyond the array grows it (with zeros before it), except for
// an absolute 0 when KeepBeyond; a floor of 0 holds without Negative.
std::optional<int16_t> NewValue(int count, int old, int index, int value, bool absolute, bool keepBeyond,
                                bool negative = true) {
    if (index < 0) return std::nullopt;
    const bool beyond = index >= count;
    if (beyond && absolute && value == 0 && keepBeyond) return std::nullopt;
    int64_t v = absolute ? value : int64_t{old} + value;
    if (!negative && v < 0) v = 0;
    const int16_t result = Clamp16(v);
    if (!beyond && result == old) return std::nullopt;
    return result;
}

// Sets or adds a 16-bit value of a kind at an index, after the undo entry of
// its old value; whether anything changed.
bool ChangeAt(TQVScore& score, TStep& step, uint8_t kind, int index, int value, bool absolute,
              bool keepBeyond) {
    std::vector<int16_t>* values = Values16(score, kind);
    if (!values) return false;
    const int count = static_cast<int>(values->size());
    const std::optional<int16_t> v =
        NewValue(count, ValueAt(values, index), index, value, absolute, keepBeyond);
    if (!v) return false;
    score.UndoSaveOffset(step.Record(), kind, index);
    values = Values16(score, kind);
    if (!values) return false;
    if (static_cast<int>(values->size()) <= index) values->resize(static_cast<size_t>(index) + 1, 0);
    (*values)[static_cast<size_t>(index)] = *v;
    return true;
}

// Visits every entry of the window's selection lists.
void WalkSelected(TQVScore& score, const std::function<void(TQVCalcItem&, int)>& visit) {
    TQVCommand command(score, UndoKind::LayoutValues);
    command.WalkEntries(visit);
}

// The cursor of a view moved to a place for as long as it lives (the undo
// entries keep the cursor as the place of a value).
class TCursorAt {
public:
    TCursorAt(TQVScoreView& view, int page, int piece, int part, int measure, int tick)
        : FView(view), FPage(view.FCursorPage), FPiece(view.FCursorPiece), FPart(view.FCursorPart),
          FMeasure(view.FCursorMeasure), FTick(view.FCursorTick) {
        if (page >= 0) view.FCursorPage = page;
        view.FCursorPiece = piece;
        view.FCursorPart = part;
        view.FCursorMeasure = measure;
        view.FCursorTick = tick;
    }
    ~TCursorAt() {
        FView.FCursorPage = FPage;
        FView.FCursorPiece = FPiece;
        FView.FCursorPart = FPart;
        FView.FCursorMeasure = FMeasure;
        FView.FCursorTick = FTick;
    }
    TCursorAt(const TCursorAt&) = delete;
    TCursorAt& operator=(const TCursorAt&) = delete;

private:
    TQVScoreView& FView;
    int32_t FPage, FPiece, FPart, FMeasure, FTick;
};

// A time position of a measure column that space before is set at.
struct TPosition {
    int Page, Piece, Part, Measure, Tick;
};

// The piece's column at an index, with the missing ones up to it appended
// and recorded as inserted.
TQVColumn* EnsureColumnRecorded(TQVScore& score, TQVPiece& piece, int index, TStep& step) {
    const int before = piece.GetColumnCount();
    auto record = [&] {
        for (int i = before; i < piece.GetColumnCount(); ++i)
            UndoRecordStructure(step.Record(), UndoAction::Insert, piece.GetColumn(i), i);
    };
    TQVColumn* column = nullptr;
    try {
        column = score.EnsureColumn(index, piece.PieceIndex());
    } catch (...) {
        record();
        throw;
    }
    record();
    return column;
}

void SpaceBefore(TQVScore& score, TQVScoreView& view, int value, bool allowNegative, TStep& step,
                 bool absolute, TEnd& end) {
    // The layout reads space before in the score views only; the part views
    // have no place for it.
    if (PartViews(score)) return;
    std::vector<TPosition> positions;
    if (!score.Replaying()) {
        WalkSelected(score, [&](TQVCalcItem& entry, int page) {
            if (entry.Kind != CalcKind::Element || !entry.Item) return;
            const uint8_t type = entry.Item->ItemType();
            if (type != itNote && type != itRest) return;
            TQVMeasure* measure = entry.Item->GetMeasure();
            TQVPart* part = measure ? measure->Part() : nullptr;
            TQVPiece* piece = part ? part->Piece() : nullptr;
            if (!piece) return;
            positions.push_back(
                {page, piece->PieceIndex(), part->PartIndex(), measure->Index(), MeasureItem::StartOf(entry.Item)});
        });
    }
    const bool selected = !positions.empty();
    if (!selected)
        positions.push_back(
            {view.FCursorPage, view.FCursorPiece, view.FCursorPart, view.FCursorMeasure, view.FCursorTick});
    bool changed = false;
    for (const TPosition& at : positions) {
        TQVPiece* piece = score.GetPiece(at.Piece);
        if (!piece || at.Measure < 0 || at.Tick < 0) continue;
        TQVColumn* column = piece->GetColumn(at.Measure);
        if (!column) {
            if (absolute && value == 0) continue;
            column = EnsureColumnRecorded(score, *piece, at.Measure, step);
            if (!column) continue;
            changed = true;
        }
        TQVLayoutArray<int16_t>& array = column->SpaceBefore();
        const std::optional<int16_t> v =
            NewValue(array.Count(), array.Get(at.Tick), at.Tick, value, absolute, true, allowNegative);
        if (!v) continue;
        {
            TCursorAt cursor(view, at.Page, at.Piece, at.Part, at.Measure, at.Tick);
            score.UndoSaveOffset(step.Record(), LayoutValueKind::SpaceBefore, at.Tick);
        }
        array.Set(at.Tick, *v);
        changed = true;
        // A selected note on a page before the cursor's is laid out again too.
        if (selected && at.Page >= 0) end.Touched(at.Page);
    }
    if (!changed) return;
    end.StoreSelection = selected;
    end.Touched(view.FCursorPage);
}

void MeasureSpace(TQVScore& score, TQVScoreView& view, int value, bool absolute, TStep& step, TEnd& end) {
    const int index = view.FCursorMeasure;
    std::vector<int16_t>* values = Values16(score, LayoutValueKind::MeasureSpace);
    if (!values || index < 0) return;
    if (!absolute) {
        // Space after a measure never goes below 0; at 0 a decrease leaves
        // the score views alone.
        const int old = ValueAt(values, index);
        const int sum = old + value;
        if (old == 0 && sum <= 0 && !PartViews(score)) return;
        value = std::max(sum, 0);
    }
    if (ChangeAt(score, step, LayoutValueKind::MeasureSpace, index, value, true, false))
        end.Touched(view.FCursorPage);
}

void StaffOffset(TQVScore& score, TQVScoreView& view, int value, int row, TStep& step, bool absolute,
                 TEnd& end) {
    std::vector<int> rows;
    if (row >= 0) {
        rows.push_back(row);
    } else {
        // The rows of the selected measure areas of first staves, once per
        // area; a single area is the cursor's row.
        WalkSelected(score, [&](TQVCalcItem& entry, int) {
            if (entry.Kind != CalcKind::MeasureHandle || !entry.Row || !entry.StaffObject) return;
            const TQVPart* part = entry.StaffObject->Part();
            if (part && part->GetStaff(0) == entry.StaffObject) rows.push_back(entry.Row->Number);
        });
        if (rows.size() < 2) rows.assign(1, view.GetCursorStaffRow());
    }
    bool changed = false;
    for (int r : rows)
        changed = ChangeAt(score, step, LayoutValueKind::RowOffset, r, value, absolute, true) || changed;
    if (!changed) return;
    end.Touched(view.FCursorPage - 1);
    end.Validate = true;
}

void SystemOffset(TQVScore& score, TQVScoreView& view, uint8_t kind, int value, int system, TStep& step,
                  bool absolute, TEnd& end) {
    if (system < 0) system = view.GetCursorSystemIndex();
    if (ChangeAt(score, step, kind, system, value, absolute, false)) end.Touched(view.FCursorPage);
}

void BottomOffset(TQVScore& score, TQVScoreView& view, int value, int page, TStep& step, bool absolute,
                  TEnd& end) {
    if (page < 0) page = view.FCursorPage;
    if (!ChangeAt(score, step, LayoutValueKind::BottomOffset, page, value, absolute, true)) return;
    end.Touched(page);
    end.Validate = true;
}

} // namespace

// --- the Change commands ---

void TQVEditing::ChangeSpaceBefore(int value, bool allowNegative, TQVUndoRecord* record, bool absolute) {
    Run(FScore, record, false, [&](TQVScoreView& view, TStep& step, TEnd& end) {
        SpaceBefore(FScore, view, value, allowNegative, step, absolute, end);
    });
}

void TQVEditing::ChangeMeasureSpace(int value, bool absolute, TQVUndoRecord* record) {
    Run(FScore, record, false, [&](TQVScoreView& view, TStep& step, TEnd& end) {
        MeasureSpace(FScore, view, value, absolute, step, end);
    });
}

void TQVEditing::ChangeStaffOffset(int value, int index, TQVUndoRecord* record, bool absolute) {
    Run(FScore, record, false, [&](TQVScoreView& view, TStep& step, TEnd& end) {
        StaffOffset(FScore, view, value, index, step, absolute, end);
    });
}

void TQVEditing::ChangeStaffLeftOffset(int value, int index, TQVUndoRecord* record, bool absolute) {
    Run(FScore, record, false, [&](TQVScoreView& view, TStep& step, TEnd& end) {
        SystemOffset(FScore, view, LayoutValueKind::SystemLeftOffset, value, index, step, absolute, end);
    });
}

void TQVEditing::ChangeStaffRightOffset(int value, int index, TQVUndoRecord* record, bool absolute) {
    Run(FScore, record, false, [&](TQVScoreView& view, TStep& step, TEnd& end) {
        SystemOffset(FScore, view, LayoutValueKind::SystemRightOffset, value, index, step, absolute, end);
    });
}

void TQVEditing::ChangeStaffBottomOffset(int value, int index, TQVUndoRecord* record, bool absolute) {
    Run(FScore, record, false, [&](TQVScoreView& view, TStep& step, TEnd& end) {
        BottomOffset(FScore, view, value, index, step, absolute, end);
    });
}

void TQVEditing::SetStaffRowFlags(uint8_t value, uint8_t mask, TQVUndoRecord* record, int index) {
    Run(FScore, record, false, [&](TQVScoreView& view, TStep& step, TEnd& end) {
        const int row = index < 0 ? view.GetCursorStaffRow() : index;
        TQVLayoutArray<uint8_t>* flags = RowFlagsOf(FScore);
        if (!flags || row < 0) return;
        const auto v = static_cast<uint8_t>(value | (mask & flags->Get(row)));
        if (row < flags->Count() && v == flags->Get(row)) return;
        FScore.UndoSaveOffset(step.Record(), LayoutValueKind::RowFlags, row);
        flags->Set(row, v);
        end.ClearSelections = true;
        end.Touched(view.FCursorPage - 1);
    });
}

void TQVEditing::SetPageFlags(uint8_t value, uint8_t mask, int page) {
    Run(FScore, nullptr, false, [&](TQVScoreView& view, TStep&, TEnd& end) {
        if (page < 0) page = view.FCursorPage;
        if (PartViews(FScore)) {
            TQVPart* part = FScore.GetActivePart();
            if (!part) return;
            const auto v = static_cast<uint8_t>(value | (mask & part->PageFlags().Get(page)));
            if (page < part->PageFlags().Count() && v == part->PageFlags().Get(page)) return;
            part->PageFlags().Set(page, v);
        } else {
            std::vector<uint8_t>& flags = FScore.PageFlags();
            const auto v = static_cast<uint8_t>(value | (mask & ValueAt(&flags, page)));
            if (page < static_cast<int>(flags.size()) && v == flags[static_cast<size_t>(page)]) return;
            if (static_cast<int>(flags.size()) <= page) flags.resize(static_cast<size_t>(page) + 1, 0);
            flags[static_cast<size_t>(page)] = v;
        }
        end.ClearSelections = true;
        end.Touched(view.FCursorPage);
    });
}

void TQVEditing::SetSystemMeasureAlign(uint8_t value, uint8_t mask, int32_t extra) {
    Run(FScore, nullptr, false, [&](TQVScoreView& view, TStep&, TEnd& end) {
        TQVSystemAlignment* alignment = AlignmentOf(FScore);
        if (!alignment) return;
        const int system = view.GetCursorSystemIndex();
        const auto v = static_cast<uint8_t>(value | (mask & alignment->GetByte(system)));
        if (system < alignment->Count() && v == alignment->GetByte(system) &&
            extra == alignment->GetValue(system))
            return;
        alignment->Set(system, v, extra);
        end.Touched(view.FCursorPage);
    });
}

// --- the Set commands and the resets: one undo step each ---

void TQVEditing::SetSpaceBefore(int value) {
    Run(FScore, nullptr, true, [&](TQVScoreView& view, TStep& step, TEnd& end) {
        SpaceBefore(FScore, view, value, false, step, true, end);
    });
}

void TQVEditing::SetMeasureSpace(int value) {
    Run(FScore, nullptr, true, [&](TQVScoreView& view, TStep& step, TEnd& end) {
        MeasureSpace(FScore, view, value, true, step, end);
    });
}

void TQVEditing::SetStaffOffset(int value) {
    Run(FScore, nullptr, true, [&](TQVScoreView& view, TStep& step, TEnd& end) {
        StaffOffset(FScore, view, value, -1, step, true, end);
    });
}

void TQVEditing::SetStaffBottomOffset(int value) {
    Run(FScore, nullptr, true, [&](TQVScoreView& view, TStep& step, TEnd& end) {
        BottomOffset(FScore, view, value, -1, step, true, end);
    });
}

void TQVEditing::SetStaffLeftOffset(int value) {
    Run(FScore, nullptr, true, [&](TQVScoreView& view, TStep& step, TEnd& end) {
        SystemOffset(FScore, view, LayoutValueKind::SystemLeftOffset, value, -1, step, true, end);
    });
}

void TQVEditing::SetStaffRightOffset(int value) {
    Run(FScore, nullptr, true, [&](TQVScoreView& view, TStep& step, TEnd& end) {
        SystemOffset(FScore, view, LayoutValueKind::SystemRightOffset, value, -1, step, true, end);
    });
}

void TQVEditing::ResetSpacing() {
    Run(FScore, nullptr, true, [&](TQVScoreView& view, TStep& step, TEnd& end) {
        SpaceBefore(FScore, view, 0, false, step, true, end);
        MeasureSpace(FScore, view, 0, true, step, end);
    });
}

void TQVEditing::ResetStaffOffsets() {
    Run(FScore, nullptr, true, [&](TQVScoreView& view, TStep& step, TEnd& end) {
        StaffOffset(FScore, view, 0, -1, step, true, end);
        SystemOffset(FScore, view, LayoutValueKind::SystemLeftOffset, 0, -1, step, true, end);
        SystemOffset(FScore, view, LayoutValueKind::SystemRightOffset, 0, -1, step, true, end);
    });
}

// --- the getters ---

int TQVEditing::GetSpaceBefore() {
    TQVScoreView* view = FScore.GetActiveWindow();
    if (!view || PartViews(FScore)) return 0;
    TQVColumn* column = FScore.GetActiveColumn();
    return column ? column->SpaceBefore().Get(view->FCursorTick) : 0;
}

int TQVEditing::GetMeasureSpace() {
    TQVScoreView* view = FScore.GetActiveWindow();
    return view ? ValueAt(Values16(FScore, LayoutValueKind::MeasureSpace), view->FCursorMeasure) : 0;
}

int TQVEditing::GetStaffOffset() {
    TQVScoreView* view = FScore.GetActiveWindow();
    return view ? ValueAt(Values16(FScore, LayoutValueKind::RowOffset), view->GetCursorStaffRow()) : 0;
}

int TQVEditing::GetStaffBottomOffset() {
    TQVScoreView* view = FScore.GetActiveWindow();
    return view ? ValueAt(Values16(FScore, LayoutValueKind::BottomOffset), view->FCursorPage) : 0;
}

int TQVEditing::GetStaffLeftOffset() {
    TQVScoreView* view = FScore.GetActiveWindow();
    return view ? ValueAt(Values16(FScore, LayoutValueKind::SystemLeftOffset), view->GetCursorSystemIndex())
                : 0;
}

int TQVEditing::GetStaffRightOffset() {
    TQVScoreView* view = FScore.GetActiveWindow();
    return view ? ValueAt(Values16(FScore, LayoutValueKind::SystemRightOffset), view->GetCursorSystemIndex())
                : 0;
}

uint8_t TQVEditing::GetSystemMeasureAlign() {
    TQVScoreView* view = FScore.GetActiveWindow();
    TQVSystemAlignment* alignment = view ? AlignmentOf(FScore) : nullptr;
    return alignment ? alignment->GetByte(view->GetCursorSystemIndex()) : 0;
}

uint8_t TQVEditing::GetSystemMeasureAlignStyle(uint8_t mask, int32_t& extra) {
    extra = 0;
    TQVScoreView* view = FScore.GetActiveWindow();
    TQVSystemAlignment* alignment = view ? AlignmentOf(FScore) : nullptr;
    if (!alignment) return 0;
    const int system = view->GetCursorSystemIndex();
    extra = alignment->GetValue(system);
    return static_cast<uint8_t>(mask & alignment->GetByte(system));
}

uint8_t TQVEditing::GetPageFlags() {
    TQVScoreView* view = FScore.GetActiveWindow();
    if (!view) return 0;
    if (!PartViews(FScore)) return FScore.GetPageFlag(view->FCursorPage);
    TQVPart* part = FScore.GetActivePart();
    return part ? part->GetPageFlags(view->FCursorPage) : 0;
}

} // namespace qv
