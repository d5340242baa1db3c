// The commands that change the shape of the score tree: page and system
// breaks, movement titles, pieces, staves and voices added and deleted, and
// the multi-measure rests of the part views.
#include "editing/editing.h"

#include "editing/editframe.h"
#include "layout/layoutrecords.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/undo.h"
#include "model/voice.h"

#include <algorithm>
#include <memory>

namespace qv {

namespace {

// Runs Ensure, which appends columns or measures from Before on, and
// records each appended one, so that undo takes it away again (also when
// Ensure fails halfway).
template <class Get, class Ensure>
auto EnsureRecorded(TQVEditFrame& frame, int before, Get get, Ensure ensure) {
    auto record = [&] {
        for (int i = before; auto* made = get(i); ++i)
            frame.Inserted(made);
    };
    try {
        auto* object = ensure();
        record();
        return object;
    } catch (...) {
        record();
        throw;
    }
}


// The last measure of the multi-measure rest that the part view shows from
// a measure on; the measure itself when none starts there.
int LastMeasureOfRest(const TQVPiece& piece, int measure) {
    const int placed = piece.PlacedColumns();
    if (measure < 0 || measure >= placed) return measure;
    const TQVColumnLayout* start = piece.GetColumnLayout(measure);
    if (!start || start->Merged || !(start->StaffFlags & ColumnStaffFlag::MultiRest)) return measure;
    int last = measure;
    while (last + 1 < placed) {
        const TQVColumnLayout* next = piece.GetColumnLayout(last + 1);
        if (!next || !next->Merged) break;
        ++last;
    }
    return last;
}

// A measure a multi-measure rest may cover: nothing in it but clefs, key
// signatures, rests and a multi-measure rest of an earlier calculation.
bool IsEmptyMeasure(const TQVMeasure* measure) {
    if (!measure) return true;
    return std::all_of(measure->Items().begin(), measure->Items().end(), [](const TQVItem* item) {
        const uint8_t t = item->ItemType();
        return t == itClef || t == itKeySignature || t == itRest || t == itMultiRest;
    });
}

// A time signature or a rehearsal mark in the column starts a new run of
// empty measures.
bool StartsRun(const TQVColumn* column) {
    if (!column) return false;
    return std::any_of(column->Items().begin(), column->Items().end(), [](const TQVItem* item) {
        return item->ItemType() == itTimeSignature || item->ItemType() == itRehearsal;
    });
}

// The lowest and highest column index whose measure the view selected
// whole (a measure entry) in the piece; false unless two differ.
bool SelectedMeasureRange(const TQVScoreView& view, const TQVPiece* piece, int& first, int& last) {
    const TQVSelPiece* record = view.FindSelPiece(piece);
    if (!record) return false;
    first = -1;
    last = -1;
    for (int i = 0; i < record->MeasureCount(); ++i) {
        const std::vector<TQVCalcItem*>* list = record->MeasureList(i);
        if (!list || std::none_of(list->begin(), list->end(), [](const TQVCalcItem* c) {
                return c && c->Kind == CalcKind::MeasureHandle;
            }))
            continue;
        if (first < 0) first = i;
        last = i;
    }
    return first >= 0 && last > first;
}

// The laid-out page that shows a column; 0 when none does.
int PageOfColumn(const TQVPiece& piece, int column) {
    const TQVColumnLayout* layout = piece.GetColumnLayout(column);
    const TQVCalcSystem* system = layout ? layout->System : nullptr;
    return system && system->Page ? system->Page->PageIndex : 0;
}

} // namespace

TQVColumn* EnsureRecordedColumn(TQVScore& score, TQVPiece& piece, int index, TQVEditFrame& frame,
                                bool& appended) {
    appended = index >= piece.GetColumnCount();
    return EnsureRecorded(
        frame, piece.GetColumnCount(), [&](int i) { return piece.GetColumn(i); },
        [&] { return score.EnsureColumn(index, piece.PieceIndex()); });
}

TQVMeasure* EnsureRecordedMeasure(TQVPart& part, int index, TQVEditFrame& frame, bool& appended) {
    appended = index >= part.GetMeasureCount();
    return EnsureRecorded(
        frame, part.GetMeasureCount(), [&](int i) { return part.GetMeasure(i); },
        [&] { return part.EnsureMeasure(index); });
}

// --- breaks and movement titles ---------------------------------------------------

void TQVEditing::ChangeBreak(bool page, int value, bool toggle) {
    TQVScore& score = FScore;
    TQVEditFrame frame(score, UndoKind::InsertMark);
    if (frame.Refused()) return;
    TQVScoreView* view = frame.View();
    TQVPiece* piece = score.GetActivePiece();
    const int cursor = view->FCursorMeasure;
    if (!piece || cursor < 0) return;
    const bool columns = !IsPartViewStyle(score.ViewStyle());
    TQVPart* part = columns ? nullptr : score.GetActivePart();
    if (!columns && !part) return;
    const int count = columns ? piece->GetColumnCount() : part->GetMeasureCount();
    if (!toggle && value == 0 && cursor >= count) return;
    // A break set on a multi-measure rest of a part view goes after the
    // last measure the rest stands for.
    const int target = columns || toggle ? cursor : std::max(cursor, LastMeasureOfRest(*piece, cursor));
    const size_t offset = columns ? (page ? ColumnRec::PageBreak : ColumnRec::SystemBreak)
                                  : (page ? MeasureRec::PageBreak : MeasureRec::SystemBreak);
    auto read = [&](const TQVRecord& r) { return page ? static_cast<int>(r.U16(offset)) : r.U8(offset); };
    const TQVItem* existing =
        columns ? static_cast<TQVItem*>(piece->GetColumn(target)) : part->GetMeasure(target);
    const int current = existing ? read(existing->Data()) : 0;
    if (toggle) value = current != 0 ? 0 : 1;
    if (current == value) return;

    // An appended column or measure goes again on undo; one that was there
    // is restored.
    bool appended = false;
    TQVItem* holder =
        columns ? static_cast<TQVItem*>(EnsureRecordedColumn(score, *piece, target, frame, appended))
                : EnsureRecordedMeasure(*part, target, frame, appended);
    if (!appended) frame.Save(holder);
    if (page)
        holder->Data().SetU16(offset, static_cast<uint16_t>(value));
    else
        holder->Data().SetU8(offset, static_cast<uint8_t>(value));
    FinishAtCursor(frame);
}

void TQVEditing::FinishAtCursor(TQVEditFrame& frame) {
    TQVScoreView* view = frame.View();
    frame.Touched(view->FCursorPage);
    frame.Then([this, view] { view->DoActiveChanged(FScore.GetActiveVoice()); });
}

void TQVEditing::SetPageBreak(uint16_t value) {
    ChangeBreak(true, value, false);
}

void TQVEditing::SetStaffBreak(uint8_t value) {
    ChangeBreak(false, value, false);
}

void TQVEditing::ToggleStaffBreak(bool) {
    ChangeBreak(false, 0, true);
}

void TQVEditing::SetMovement(const std::string& title) {
    TQVScore& score = FScore;
    TQVEditFrame frame(score, UndoKind::InsertMark);
    if (frame.Refused()) return;
    TQVPiece* piece = score.GetActivePiece();
    const int cursor = frame.View()->FCursorMeasure;
    if (!piece || cursor < 0 || (title.empty() && cursor >= piece->GetColumnCount())) return;
    const TQVColumn* existing = piece->GetColumn(cursor);
    if (existing && existing->MovementTitle() == title) return;
    const int before = piece->GetColumnCount();
    bool appended = false;
    TQVColumn* column = EnsureRecordedColumn(score, *piece, cursor, frame, appended);
    if (!appended) frame.Save(column);
    column->SetMovementTitle(title);
    // A movement starts a new system; clearing a title leaves the break.
    TQVColumn* previous = !title.empty() && cursor > 0 ? piece->GetColumn(cursor - 1) : nullptr;
    if (previous && previous->Data().U8(ColumnRec::SystemBreak) != 1) {
        if (cursor - 1 < before) frame.Save(previous);
        previous->Data().SetU8(ColumnRec::SystemBreak, 1);
    }
    FinishAtCursor(frame);
}

TQVColumn* TQVEditing::FindMovementColumn() {
    TQVScoreView* view = FScore.GetActiveWindow();
    TQVPiece* piece = view ? FScore.GetActivePiece() : nullptr;
    if (!piece || piece->GetColumnCount() == 0) return nullptr;
    for (int i = std::min(view->FCursorMeasure, piece->GetColumnCount() - 1); i >= 0; --i) {
        TQVColumn* column = piece->GetColumn(i);
        if (column && !column->MovementTitle().empty()) return column;
    }
    return nullptr;
}

// --- pieces, staves and voices added ----------------------------------------------
// Each builds its object in an update batch (which lays out), moves the
// cursor onto it and then records its place, so that undo takes it away.

TQVPiece* TQVEditing::AddDefaultPiece() {
    TQVScore& score = FScore;
    TQVEditFrame frame(score, UndoKind::AddPiece);
    if (frame.Refused()) return nullptr;
    TQVScoreView* view = frame.View();
    score.BeginUpdate();
    TQVPiece* piece = nullptr;
    try {
        piece = score.AddPiece();
        TQVColumn* column = piece->EnsureColumn(0);
        if (auto* time = dynamic_cast<TQVMark*>(CreateItem(itTimeSignature, column))) {
            time->SetValueWord(4 * 256 + 4);
            time->SetViewFlags(TQVViewStyle::vsAll, 1);
            InsertionStyle(score, *time);
        }
        if (auto* number = dynamic_cast<TQVMark*>(CreateItem(itMeasureNumber, column))) {
            number->SetValueWord(1);
            number->SetViewFlags(TQVViewStyle::vsAll, 1);
            number->SetOffsetY(TQVViewStyle::vsComposition, -140);
            InsertionStyle(score, *number);
        }
        TQVPart* part = piece->AddPart();
        FillFirstMeasure(score, *part->EnsureMeasure(0));
        part->AddNewStaff()->AddNewVoice();
        view->SetCursorPiece(piece->PieceIndex());
        view->ValidateCursor(false);
        view->DoActiveChanged(score.GetActiveVoice());
    } catch (...) {
        score.EndUpdate();
        throw;
    }
    score.EndUpdate();
    frame.Save(piece);
    return piece;
}

TQVStaff* TQVEditing::AddStaff() {
    TQVScore& score = FScore;
    TQVEditFrame frame(score, UndoKind::AddStaff);
    if (frame.Refused()) return nullptr;
    TQVScoreView* view = frame.View();
    score.BeginUpdate();
    TQVPart* part = score.GetActivePart();
    if (!part) {
        score.EndUpdate();
        return nullptr;
    }
    TQVStaff* staff = nullptr;
    try {
        // The new staff's clef: its index is the part's staff count.
        if (TQVMeasure* first = part->GetMeasure(0)) InsertStaffClef(score, *first, part->GetStaffCount());
        staff = part->AddNewStaff();
        staff->AddNewVoice();
        view->SetCursorStaff(staff->StaffIndex());
        view->ValidateCursor(false);
        view->DoActiveChanged(score.GetActiveVoice());
    } catch (...) {
        score.EndUpdate();
        throw;
    }
    score.EndUpdate();
    frame.Save(staff);
    return staff;
}

TQVVoice* TQVEditing::AddVoice() {
    TQVScore& score = FScore;
    TQVEditFrame frame(score, UndoKind::AddVoice);
    if (frame.Refused()) return nullptr;
    TQVScoreView* view = frame.View();
    view->SetCursorShown(false);
    score.BeginUpdate();
    TQVStaff* staff = score.GetActiveStaff();
    TQVVoice* voice = nullptr;
    try {
        if (staff) {
            voice = staff->AddNewVoice();
            view->SetCursorVoice(staff->IndexOfVoice(voice));
            view->DoActiveChanged(score.GetActiveVoice());
            score.Relayout(view->FCursorPage, -1, -1);
        }
    } catch (...) {
        score.EndUpdate();
        view->SetCursorShown(true);
        throw;
    }
    score.EndUpdate();
    view->SetCursorShown(true);
    if (voice) frame.Save(voice);
    return voice;
}

// --- pieces, parts, staves and voices deleted --------------------------------------
// The undo step holds the object (a staff or voice with its part's measures)
// before anything changes; the last object of a container stays.

template <class Change>
void TQVEditing::DeleteAtCursor(TQVEditFrame& frame, bool layoutShown, bool batch, Change change) {
    TQVScore& score = FScore;
    TQVScoreView& view = *frame.View();
    // The mouse location points into the layout that is about to go.
    if (layoutShown) view.ClearMouseLocation();
    view.SetCursorShown(false);
    if (batch) score.BeginUpdate();
    auto close = [&] {
        if (batch) score.EndUpdate();
        view.ValidateCursor(false);
        view.ScrollCursorIntoView(-1, false);
        view.UpdateRuleMarkers();
        view.SetCursorShown(true);
    };
    try {
        change();
        score.Relayout(0, -1, -1);
        score.InvalidateViews();
        view.ValidateCursor(false);
    } catch (...) {
        close();
        throw;
    }
    close();
    frame.MarkChanged();
}

void TQVEditing::DeletePiece() {
    TQVScore& score = FScore;
    TQVEditFrame frame(score, UndoKind::DeletePiece);
    if (frame.Refused() || score.GetPieceCount() < 2) return;
    TQVPiece* piece = score.GetActivePiece();
    if (!piece) return;
    frame.Save(piece);
    DeleteAtCursor(frame, true, true, [piece] { delete piece; });
}

void TQVEditing::DeletePart() {
    TQVScore& score = FScore;
    TQVEditFrame frame(score, UndoKind::DeletePart);
    TQVPiece* piece = frame.Refused() ? nullptr : score.GetActivePiece();
    TQVPart* part = piece && piece->GetPartCount() > 1 ? score.GetActivePart() : nullptr;
    if (!part) return;
    frame.Save(part);
    DeleteAtCursor(frame, true, true, [part] { delete part; });
}

void TQVEditing::DeleteStaff() {
    TQVScore& score = FScore;
    TQVEditFrame frame(score, UndoKind::DeleteStaff);
    TQVPart* part = frame.Refused() ? nullptr : score.GetActivePart();
    TQVStaff* staff = part && part->GetStaffCount() > 1 ? score.GetActiveStaff() : nullptr;
    if (!staff) return;
    frame.Save(staff);
    DeleteAtCursor(frame, true, true, [&score, staff] {
        score.RemoveStaffItems(staff);
        delete staff;
    });
}

void TQVEditing::DeleteVoice() {
    TQVScore& score = FScore;
    TQVEditFrame frame(score, UndoKind::DeleteVoice);
    TQVStaff* staff = frame.Refused() ? nullptr : score.GetActiveStaff();
    TQVVoice* voice =
        staff && staff->GetVoiceCount() > 1 ? staff->GetVoice(frame.View()->FCursorVoice) : nullptr;
    if (!voice) return;
    frame.Save(voice);
    DeleteAtCursor(frame, false, false, [&score, voice] {
        score.RemoveVoiceItems(voice);
        delete voice;
    });
}

// --- multi-measure rests ---------------------------------------------------------

void TQVEditing::CalcMultiRests() {
    TQVScore& score = FScore;
    TQVEditFrame frame(score, UndoKind::AddMeasures);
    if (frame.Refused() || !IsPartViewStyle(score.ViewStyle())) return;
    TQVScoreView* view = frame.View();
    TQVPiece* piece = score.GetActivePiece();
    TQVPart* part = score.GetActivePart();
    if (!piece || !part) return;
    // The measures selected whole, else the cursor's measure to the part's
    // end; from the cursor the walk ends where a new section begins while
    // a run is open.
    int first = 0;
    int last = 0;
    const bool fromCursor = !SelectedMeasureRange(*view, piece, first, last);
    if (fromCursor) {
        first = view->FCursorMeasure;
        last = part->GetMeasureCount() - 1;
    }
    first = std::max(first, 0);
    last = std::min(last, part->GetMeasureCount() - 1);

    int firstChanged = -1;
    const uint8_t style = score.FMeasureRestStyle;
    auto setRest = [&](int start, int length) {
        if (length < 2) return;
        TQVMeasure* measure = part->GetMeasure(start);
        TQVMark* rest = nullptr;
        for (TQVItem* item : measure->Items())
            if (item->ItemType() == itMultiRest && (rest = dynamic_cast<TQVMark*>(item))) break;
        if (rest && rest->ValueWord() == length && rest->Data().U8(MarkRec::ViewFlags) == style) return;
        frame.Save(measure);
        if (!rest) {
            rest = dynamic_cast<TQVMark*>(CreateItem(itMultiRest, measure));
            if (!rest) return;
            InsertionStyle(score, *rest);
        }
        rest->SetValueWord(static_cast<uint16_t>(length));
        rest->SetViewFlags(TQVViewStyle::vsAll, style);
        if (firstChanged < 0) firstChanged = start;
    };
    int runStart = -1;
    int runLength = 0;
    for (int m = first; m <= last; ++m) {
        if (runLength > 0 && StartsRun(piece->GetColumn(m))) {
            setRest(runStart, runLength);
            runLength = 0;
            if (fromCursor) break;
        }
        if (!IsEmptyMeasure(part->GetMeasure(m))) {
            setRest(runStart, runLength);
            runLength = 0;
            continue;
        }
        if (runLength++ == 0) runStart = m;
    }
    setRest(runStart, runLength);
    if (firstChanged >= 0) frame.Touched(PageOfColumn(*piece, firstChanged));
}

} // namespace qv
