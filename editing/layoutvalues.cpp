// The layout-adjustment commands: per-system, per-row, per-measure and
// per-page values of the active piece (score views) or the active part (part
// views), in eighths of a layout unit.
#include "model/column.h"
#include "model/part.h"
#include "model/movement.h"
#include "model/score.h"
#include "model/scoreview.h"

#include <limits>

namespace qv {

namespace {

int16_t Clamp16(int value) {
    return static_cast<int16_t>(std::clamp(value, int(std::numeric_limits<int16_t>::min()),
                                           int(std::numeric_limits<int16_t>::max())));
}

} // namespace

// The array an op-3 kind names in the current view style; nil when the
// active piece or part is missing.
static TQVLayoutArray<int16_t>* LayoutArray(TQVScore& score, uint8_t kind) {
    const bool partViews = IsPartViewStyle(score.ViewStyle());
    TQVPart* part = score.GetActivePart();
    TQVPiece* piece = score.GetActivePiece();
    if (partViews && !part) return nullptr;
    if (!partViews && !piece) return nullptr;
    switch (kind) {
    case 230: return partViews ? &part->SystemLeftOffsets() : &piece->SystemLeftOffsets();
    case 231: return partViews ? &part->SystemRightOffsets() : &piece->SystemRightOffsets();
    case 232: return partViews ? &part->RowOffsets() : &piece->RowOffsets();
    case 233: return partViews ? &part->MeasureSpaces() : &piece->MeasureSpaces();
    case 234: {
        TQVColumn* column = score.GetActiveColumn();
        return column ? &column->SpaceBefore() : nullptr;
    }
    default: return nullptr;
    }
}

int TQVScore::GetLayoutValue(uint8_t kind, int index) {
    if (kind == 235) {
        const bool partViews = IsPartViewStyle(ViewStyle());
        if (partViews) return GetActivePart() ? GetActivePart()->RowFlags().Get(index) : 0;
        return GetActivePiece() ? GetActivePiece()->RowFlags().Get(index) : 0;
    }
    if (kind == 239) {
        if (IsPartViewStyle(ViewStyle())) return GetActivePart() ? GetActivePart()->BottomOffsets().Get(index) : 0;
        return index >= 0 && index < static_cast<int>(StaffBottomOffsets().size()) ? StaffBottomOffsets()[index] : 0;
    }
    TQVLayoutArray<int16_t>* array = LayoutArray(*this, kind);
    return array ? array->Get(index) : 0;
}

// Sets or adds a value in an array, after an undo snapshot of the old one.
static void ChangeValue(TQVScore& score, uint8_t kind, int value, int index, TQVUndoRecord* record, bool absolute) {
    if (index < 0) return;
    score.UndoSaveOffset(record, kind, index);
    if (kind == 239 && !IsPartViewStyle(score.ViewStyle())) {
        auto& offsets = score.StaffBottomOffsets();
        if (static_cast<int>(offsets.size()) <= index) offsets.resize(index + 1, 0);
        offsets[index] = Clamp16(absolute ? value : offsets[index] + value);
    } else if (kind == 239) {
        TQVPart* part = score.GetActivePart();
        if (!part) return;
        part->BottomOffsets().Set(index, Clamp16(absolute ? value : part->BottomOffsets().Get(index) + value));
    } else {
        TQVLayoutArray<int16_t>* array = LayoutArray(score, kind);
        if (!array) return;
        array->Set(index, Clamp16(absolute ? value : array->Get(index) + value));
    }
    score.Relayout(0, -1, -1);
}

void TQVScore::ChangeStaffLeftOffset(int value, int index, TQVUndoRecord* record, bool absolute) {
    ChangeValue(*this, 230, value, index, record, absolute);
}

void TQVScore::ChangeStaffRightOffset(int value, int index, TQVUndoRecord* record, bool absolute) {
    ChangeValue(*this, 231, value, index, record, absolute);
}

void TQVScore::ChangeStaffOffset(int value, int index, TQVUndoRecord* record, bool absolute) {
    ChangeValue(*this, 232, value, index, record, absolute);
}

void TQVScore::ChangeMeasureSpace(int value, TQVUndoRecord* record, bool absolute) {
    TQVScoreView* view = GetActiveWindow();
    if (view) ChangeValue(*this, 233, value, view->FCursorMeasure, record, absolute);
}

void TQVScore::ChangeSpaceBefore(int value, TQVUndoRecord* record, bool absolute) {
    TQVScoreView* view = GetActiveWindow();
    if (view) ChangeValue(*this, 234, value, view->FCursorTick, record, absolute);
}

void TQVScore::ChangeStaffBottomOffset(int value, int index, TQVUndoRecord* record, bool absolute) {
    ChangeValue(*this, 239, value, index, record, absolute);
}

void TQVScore::SetStaffRowFlags(uint8_t flags, uint8_t mask, int index, TQVUndoRecord* record) {
    if (index < 0) return;
    UndoSaveOffset(record, 235, index);
    TQVLayoutArray<uint8_t>* array = nullptr;
    if (IsPartViewStyle(ViewStyle())) {
        if (TQVPart* part = GetActivePart()) array = &part->RowFlags();
    } else if (TQVPiece* piece = GetActivePiece()) {
        array = &piece->RowFlags();
    }
    if (!array) return;
    array->Set(index, static_cast<uint8_t>((array->Get(index) & mask) | flags));
    Relayout(0, -1, -1);
}

} // namespace qv
