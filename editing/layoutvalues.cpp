// The layout-adjustment commands: per-system, per-row, per-measure and
// per-page values of the active piece (score views) or the active part (part
// views), in eighths of a layout unit.
#include "editing/editing.h"

#include "model/column.h"
#include "model/part.h"
#include "model/movement.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/undo.h"

#include <limits>

namespace qv {

namespace {

int16_t Clamp16(int value) {
    return static_cast<int16_t>(std::clamp(value, int(std::numeric_limits<int16_t>::min()),
                                           int(std::numeric_limits<int16_t>::max())));
}

} // namespace

// Sets or adds a value in an array, after an undo snapshot of the old one.
void TQVEditing::ChangeValue(uint8_t kind, int value, int index, TQVUndoRecord* record, bool absolute) {
    TQVScore& score = FScore;
    if (index < 0) return;
    score.UndoSaveOffset(record, kind, index);
    if (kind == LayoutValueKind::BottomOffset && !IsPartViewStyle(score.ViewStyle())) {
        auto& offsets = score.StaffBottomOffsets();
        if (static_cast<int>(offsets.size()) <= index) offsets.resize(index + 1, 0);
        offsets[index] = Clamp16(absolute ? value : offsets[index] + value);
    } else if (kind == LayoutValueKind::BottomOffset) {
        TQVPart* part = score.GetActivePart();
        if (!part) return;
        part->BottomOffsets().Set(index, Clamp16(absolute ? value : part->BottomOffsets().Get(index) + value));
    } else {
        TQVLayoutArray<int16_t>* array = score.GetLayoutArray(kind);
        if (!array) return;
        array->Set(index, Clamp16(absolute ? value : array->Get(index) + value));
    }
    score.Relayout(0, -1, -1);
}

void TQVEditing::ChangeStaffLeftOffset(int value, int index, TQVUndoRecord* record, bool absolute) {
    ChangeValue(LayoutValueKind::SystemLeftOffset, value, index, record, absolute);
}

void TQVEditing::ChangeStaffRightOffset(int value, int index, TQVUndoRecord* record, bool absolute) {
    ChangeValue(LayoutValueKind::SystemRightOffset, value, index, record, absolute);
}

void TQVEditing::ChangeStaffOffset(int value, int index, TQVUndoRecord* record, bool absolute) {
    ChangeValue(LayoutValueKind::RowOffset, value, index, record, absolute);
}

void TQVEditing::ChangeMeasureSpace(int value, TQVUndoRecord* record, bool absolute) {
    TQVScoreView* view = FScore.GetActiveWindow();
    if (view) ChangeValue(LayoutValueKind::MeasureSpace, value, view->FCursorMeasure, record, absolute);
}

void TQVEditing::ChangeSpaceBefore(int value, TQVUndoRecord* record, bool absolute) {
    TQVScoreView* view = FScore.GetActiveWindow();
    if (view) ChangeValue(LayoutValueKind::SpaceBefore, value, view->FCursorTick, record, absolute);
}

void TQVEditing::ChangeStaffBottomOffset(int value, int index, TQVUndoRecord* record, bool absolute) {
    ChangeValue(LayoutValueKind::BottomOffset, value, index, record, absolute);
}

void TQVEditing::SetStaffRowFlags(uint8_t flags, uint8_t mask, int index, TQVUndoRecord* record) {
    if (index < 0) return;
    FScore.UndoSaveOffset(record, LayoutValueKind::RowFlags, index);
    TQVLayoutArray<uint8_t>* array = nullptr;
    if (IsPartViewStyle(FScore.ViewStyle())) {
        if (TQVPart* part = FScore.GetActivePart()) array = &part->RowFlags();
    } else if (TQVPiece* piece = FScore.GetActivePiece()) {
        array = &piece->RowFlags();
    }
    if (!array) return;
    array->Set(index, static_cast<uint8_t>((array->Get(index) & mask) | flags));
    FScore.Relayout(0, -1, -1);
}

void TQVEditing::SetSystemMeasureAlign(uint8_t value, uint8_t mask, int32_t extra) {
    if (FScore.Protected()) return;
    TQVScoreView* view = FScore.GetActiveWindow();
    if (!view) return;
    TQVSystemAlignment* alignment = nullptr;
    if (IsPartViewStyle(FScore.ViewStyle())) {
        if (TQVPart* part = FScore.GetActivePart()) alignment = &part->SystemAlignment();
    } else if (TQVPiece* piece = FScore.GetActivePiece()) {
        alignment = &piece->SystemAlignment();
    }
    if (!alignment) return;
    const int system = view->GetCursorSystemIndex();
    const uint8_t old = system < alignment->Count() ? alignment->GetByte(system) : 0;
    alignment->Set(system, static_cast<uint8_t>(value | (mask & old)), extra);
    FScore.Relayout(view->FCursorPage, -1, -1);
    FScore.InvalidateViews();
    FScore.Changed();
}

} // namespace qv
