// The commands that change the shape of the score tree: adding a part.
#include "editing/editing.h"

#include "editing/editframe.h"

#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/undo.h"

#include <algorithm>
#include <memory>

namespace qv {

// Gives new score items their starting style and builds a new part with its first measure, staff
// and voice. InsertPart opens an edit frame, links the part into the active piece inside an update
// batch, fills it through FillFirstMeasure, moves the cursor onto it, and records it for undo once
// the batch has closed. The style and clef helpers also serve the commands that add pieces and
// staves. Items made under an owner's lock flag are put in place afterwards by an explicit insert.
void InsertionStyle(TQVScore& score, TQVMark& mark) {
    mark.Data().SetU8(MarkRec::SymbolSet, static_cast<uint8_t>(score.NoteStyle()));
    mark.SetSizePercent(TQVViewStyle::vsAll, static_cast<uint8_t>(std::clamp(score.FontScale(), 0, 255)));
    mark.Data().SetI32(MarkRec::Color, static_cast<int32_t>(score.NewItemColor));
}

void EntryStyle(TQVScore& score, TQVRecord& record, uint8_t font) {
    record.SetU8(MarkRec::SymbolSet, font);
    record.SetU8(MarkRec::SizePercent, static_cast<uint8_t>(std::clamp(score.FontScale(), 0, 255)));
    record.SetI32(MarkRec::Color, static_cast<int32_t>(score.NewItemColor));
}

// Returns null, with the created item deleted, when the type does not yield a TQVMark; otherwise
// the mark goes before or after the note's existing children.
TQVMark* AttachNoteMark(TQVScore& score, TQVNote& note, uint8_t type, uint8_t value, uint16_t valueWord,
                        uint8_t font, bool first) {
    TQVItem* item = CreateLockedItem(type, &note, note.FAttachLock);
    auto* mark = dynamic_cast<TQVMark*>(item);
    if (!mark) {
        delete item;
        return nullptr;
    }
    mark->SetValue(value);
    mark->SetValueWord(valueWord);
    EntryStyle(score, mark->Data(), font);
    note.InsertChild(first ? 0 : note.GetChildCount(), mark);
    return mark;
}

// The flag is the owner's own, held only while the item is constructed. It ends false on success
// and on a throw, whatever it was before, so a caller must not rely on holding it already.
TQVItem* CreateLockedItem(uint8_t type, TQVObject* owner, bool& lock) {
    lock = true;
    try {
        TQVItem* item = CreateItem(type, owner);
        lock = false;
        return item;
    } catch (...) {
        lock = false;
        throw;
    }
}

// A treble clef for a staff of a part's first measure, placed at tick 0 in
// the measure's time order.
void InsertStaffClef(TQVScore& score, TQVMeasure& measure, int staff) {
    std::unique_ptr<TQVItem> clef(CreateLockedItem(itClef, &measure, measure.FListLock));
    if (!clef) return;
    score.InitDefaultClef(clef.get());
    // The staff's low four bits go into the high half of the byte: staff 2 gives 32. The voice
    // reference must be filled before the index search below, which takes it as input.
    clef->Data().SetU8(MarkRec::VoiceCode, static_cast<uint8_t>((staff & 15) << 4));
    if (TQVPart* part = measure.Part()) clef->VoiceRef.PartIndex = static_cast<uint8_t>(part->PartIndex());
    clef->VoiceRef.StaffIndex = static_cast<uint8_t>(staff);
    const int index = score.FindItemInsertIndex(&measure, clef->VoiceRef, true, 0, 0);
    measure.InsertItem(index, clef.release());
}

void FillFirstMeasure(TQVScore& score, TQVMeasure& measure) {
    if (auto* key = dynamic_cast<TQVMark*>(CreateItem(itKeySignature, &measure))) InsertionStyle(score, *key);
    InsertStaffClef(score, measure, 0);
}

TQVPart* TQVEditing::InsertPart() {
    TQVScore& score = FScore;
    // Refused without a window and on a protected score (file readers, which
    // call it while the score loads, pass).
    TQVEditFrame frame(score, UndoKind::AddPart);
    if (frame.Refused()) return nullptr;
    TQVScoreView* view = frame.View();
    TQVPiece* piece = score.GetActivePiece();
    if (!piece) return nullptr;
    score.BeginUpdate();
    TQVPart* part = nullptr;
    try {
        // Made under the piece's list lock, then put after the cursor's part.
        std::unique_ptr<TQVPart> made;
        piece->FListLock = true;
        try {
            made = std::make_unique<TQVPart>(piece);
        } catch (...) {
            piece->FListLock = false;
            throw;
        }
        piece->FListLock = false;
        // With the cursor on part 2 the new part goes in at index 3; an empty piece has no part to
        // follow and passes -1.
        const int index = piece->GetPartCount() == 0 ? -1 : view->FCursorPart + 1;
        piece->AddPartToList(made.get(), index);
        // Ownership is given up only after the list has taken the part, so a throw before this
        // still frees it.
        part = made.release();
        frame.MarkChanged();
        // Channel 0 counts as not yet assigned.
        if (part->Channel() == 0) {
            part->Data().SetU8(PartRec::Channel, static_cast<uint8_t>(piece->FindFreeChannel(part)));
            score.NotifyItemChanged(part, nullptr);
        }
        FillFirstMeasure(score, *part->EnsureMeasure(0));
        part->AddNewStaff()->AddNewVoice();
        view->SetCursorPosition(view->FCursorPage, view->FCursorPiece, part->PartIndex(),
                                view->FCursorMeasure, 0, 0, view->FCursorTick, view->FCursorLine);
        view->ValidateCursor(false);
        view->DoActiveChanged(score.GetActiveVoice());
    } catch (...) {
        score.EndUpdate();
        throw;
    }
    score.EndUpdate();
    // Undo takes the part away again: the entry keeps its place only.
    frame.Save(part);
    frame.Finish();
    return part;
}

} // namespace qv
