// Moving pieces, parts, staves and voices in the score tree, with the staff
// and voice numbers the measure items carry, and sound items along the time
// axis.
#include "editing/editing.h"

#include "editing/editframe.h"
#include "model/attached.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/itemfields.h"
#include "model/itemtypes.h"
#include "model/measure.h"
#include "model/mark.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoresettings.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/undo.h"
#include "model/voice.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace qv {

namespace {

// --- staff and voice numbers of the measure items ---------------------------------

// Marks that belong to a staff: their staff number follows the staff.
bool IsStaffMark(uint8_t t) {
    return t == itClef || t == itBeatRepeat || t == itMeasureRepeat || t == itHarmonicHead || t == itTuplet ||
           (t >= itDynamic && t <= itBracket) || (t >= itVibrato && t <= itBreath) ||
           (t >= itGuitarLine && t <= itBowDirection) || t == itStopped ||
           (t >= itStaccato && t <= itTremolo) || t == itHandDirection || t == itMark162 ||
           t == itOctaveLine || t == itBarre || t == itHarmonicLine || t == itBarreBracket ||
           t == itVoiceNumber;
}

// Marks whose voice number follows a voice moved within its staff, and a
// voice dropped onto another staff.
bool IsVoiceMark(uint8_t t) {
    return t == itBeatRepeat || t == itMeasureRepeat || t == itArpeggio || t == itHang ||
           t == itArticulation || t == itTremolo || t == itMark162 || t == itBarreBracket;
}
bool IsDroppedVoiceMark(uint8_t t) {
    return t == itBeatRepeat || t == itMeasureRepeat || t == itTuplet || t == itArpeggio || t == itHang ||
           t == itMark162 || t == itBarreBracket;
}

// The record offset of the staff-and-voice byte of an item that carries a
// staff number (notes, rests, chord symbols, grace-note groups, lyrics and
// expression texts, chord frames, the staff's marks); -1 for others.
int StaffByteOffset(const TQVItem* item) {
    const uint8_t t = item->ItemType();
    if (IsNoteType(t)) return NoteRec::VoiceCode;
    switch (t) {
    case itRest:
        return RestRec::VoiceCode;
    case itChordSymbol:
        return ChordRec::VoiceCode;
    case itGraceGroup:
        return GraceRec::VoiceCode;
    case itLyric:
    case itExpression:
        return LyricRec::VoiceCode;
    case itChordFrame:
        return FrameRec::VoiceCode;
    default:
        return IsMarkType(t) && IsStaffMark(t) ? static_cast<int>(MarkRec::VoiceCode) : -1;
    }
}

// The same for the items that carry a voice number (notes, rests, grace-note
// groups and the marks IsMark accepts).
int VoiceByteOffset(const TQVItem* item, bool (*isMark)(uint8_t)) {
    const uint8_t t = item->ItemType();
    if (IsNoteType(t)) return NoteRec::VoiceCode;
    if (t == itRest) return RestRec::VoiceCode;
    if (t == itGraceGroup) return GraceRec::VoiceCode;
    return IsMarkType(t) && isMark(t) ? static_cast<int>(MarkRec::VoiceCode) : -1;
}

// The place of an index after the entry at From moved to To (the entries in
// between shift by one).
int Renumbered(int index, int from, int to) {
    if (index == from) return to;
    if (to <= index && index < from) return index + 1;
    if (from < index && index <= to) return index - 1;
    return index;
}

// Writes a new staff-and-voice byte into an item and into the notes and
// rests of a grace-note group, which carry their own.
void SetCode(TQVItem* item, int offset, const std::function<int(int)>& recode) {
    const int code = item->Data().U8(static_cast<size_t>(offset));
    item->Data().SetU8(static_cast<size_t>(offset), static_cast<uint8_t>(recode(code)));
    if (item->ItemType() != itGraceGroup) return;
    auto* group = static_cast<TQVVorschlag*>(item);
    for (int i = 0; i < group->GetNoteCount(); ++i) {
        TQVItem* member = group->GetNote(i);
        const size_t at = IsNoteType(member->ItemType()) ? NoteRec::VoiceCode
                          : member->ItemType() == itRest ? RestRec::VoiceCode
                                                         : 0;
        if (at != 0) member->Data().SetU8(at, static_cast<uint8_t>(recode(member->Data().U8(at))));
    }
}

uint8_t Code(int staff, int voice) {
    return static_cast<uint8_t>(((staff & 15) << 4) | (voice & 15));
}

// The cached voice addresses of a part's items (and of the members of its
// grace-note groups) brought in step with their bytes after the part's
// staves or voices changed.
void RefreshVoiceRefs(TQVPart& part) {
    for (int m = 0; m < part.GetMeasureCount(); ++m) {
        for (TQVItem* item : part.GetMeasure(m)->Items()) {
            const int offset = StaffByteOffset(item);
            if (offset < 0) continue;
            FillVoiceRef(*item, item->Data().U8(static_cast<size_t>(offset)));
            if (item->ItemType() != itGraceGroup) continue;
            auto* group = static_cast<TQVVorschlag*>(item);
            for (int i = 0; i < group->GetNoteCount(); ++i) {
                TQVItem* member = group->GetNote(i);
                if (IsNoteType(member->ItemType()))
                    FillVoiceRef(*member, member->Data().U8(NoteRec::VoiceCode));
                else if (member->ItemType() == itRest)
                    FillVoiceRef(*member, member->Data().U8(RestRec::VoiceCode));
            }
        }
    }
}

// The many-voice flags of every measure of a part, after its staves or
// their voices changed.
void UpdateVoiceFlags(TQVPart& part) {
    for (int m = 0; m < part.GetMeasureCount(); ++m)
        part.GetMeasure(m)->UpdateMultiVoiceFlags(-1, false);
}

// The parts of a piece (the cached part index of their items).
void RefreshPieceVoiceRefs(TQVPiece& piece) {
    for (int p = 0; p < piece.GetPartCount(); ++p)
        RefreshVoiceRefs(*piece.GetPart(p));
}

// --- default stems and rest offsets ------------------------------------------------

// The stem a note gets on its staff: up on tablature; on a staff of one
// voice by its place against the clef (up to the middle line), else up for
// voice 0 and down for the others.
void SetDefaultStem(const TQVMeasure& measure, TQVItem* note, const TQVStaff& staff) {
    const int code = note->Data().U8(NoteRec::VoiceCode);
    bool down = false;
    if (staff.Tablature()) {
        down = false;
    } else if (staff.GetVoiceCount() <= 1) {
        const int tick = note->Data().U16(NoteRec::Position);
        const int place = MeasureItem::StaffPosition(note->Data().U8(NoteRec::Pitch)) -
                          measure.ClefOffsetAt(MeasureItem::AddressOf(measure, note), tick);
        down = place > 40;
    } else {
        down = (code & 15) != 0;
    }
    note->Data().SetBit(NoteRec::ViewFlags, NoteFlag::StemDown, down);
}

// The vertical offset a rest gets on its staff: none with fewer than two
// voices, else above for voice 0 and below for the others; the part views'
// too unless the part keeps its own.
void SetDefaultRestOffset(const TQVScore& score, const TQVPart& part, TQVItem* rest, const TQVStaff& staff) {
    const int restOffset = static_cast<int16_t>(score.Settings().U16(ScoreRec::RestOffset));
    const int voice = rest->Data().U8(RestRec::VoiceCode) & 15;
    const int offset = staff.GetVoiceCount() < 2 ? 0 : voice != 0 ? restOffset : -restOffset;
    rest->Data().SetI16(RestRec::OffsetY, static_cast<int16_t>(offset));
    if (!(part.ActivePartMode() & 1)) rest->Data().SetI16(RestRec::PartOffsetY, static_cast<int16_t>(offset));
}

// Default stems and rest offsets for the notes and rests of a measure on a
// staff (of one voice of it when Voice >= 0).
void ApplyStaffDefaults(TQVScore& score, TQVMeasure& measure, const TQVStaff& staff, int staffIndex,
                        int voice = -1) {
    TQVPart* part = measure.Part();
    if (!part) return;
    for (TQVItem* item : measure.Items()) {
        const uint8_t t = item->ItemType();
        if (t != itNote && t != itRest) continue;
        const int code = item->Data().U8(t == itNote ? NoteRec::VoiceCode : RestRec::VoiceCode);
        if ((code >> 4) != staffIndex || (voice >= 0 && (code & 15) != voice)) continue;
        if (t == itNote)
            SetDefaultStem(measure, item, staff);
        else
            SetDefaultRestOffset(score, *part, item, staff);
    }
}

// --- moving items between measures ------------------------------------------------

// Moves an item of one measure into another, at the place its voice and
// start tick give it there.
void MoveIntoMeasure(TQVScore& score, TQVItem* item, TQVMeasure& target) {
    item->SetOwner(&target);
    const int offset = StaffByteOffset(item);
    if (offset >= 0) FillVoiceRef(*item, item->Data().U8(static_cast<size_t>(offset)));
    const int from = target.IndexOfItem(item);
    if (from < 0) return;
    const int to = score.FindItemInsertIndex(&target, item->VoiceRef, false, 0, ItemTick(item));
    if (to < from) target.MoveItem(from, to);
}

void Rebeam(TQVMeasure& measure) {
    measure.Rebeam(0, -1, true, nullptr, true);
}

// --- the frame of a move --------------------------------------------------------------

// The end steps of a move, set up once the caret is hidden: a relayout of
// the whole score, the cursor scrolled into view, the rulers' markers and
// the caret back, Changed, then the notification. They run also when an
// exception leaves the move.
void EndMove(TQVEditFrame& frame, TQVScoreView* view, std::function<void()> notify) {
    view->SetCursorShown(false);
    frame.Touched(0);
    frame.Then([view] {
        view->ScrollCursorIntoView(-1, false);
        view->UpdateRuleMarkers();
        view->SetCursorShown(true);
    });
    frame.AfterChanged(std::move(notify));
}

std::function<void()> ItemMoved(TQVScore& score, TQVObject* sender, TQVObject* owner) {
    return [&score, sender, owner] {
        if (score.OnItemMoved) score.OnItemMoved(sender, owner);
    };
}

std::function<void()> ActiveChanged(TQVScore& score, TQVScoreView* view) {
    return [&score, view] { view->DoActiveChanged(score.GetActiveVoice()); };
}

// The index Delta places from Current, limited to 0..Count - 1.
int MovedIndex(int current, int delta, int count) {
    const int64_t moved = static_cast<int64_t>(current) + delta;
    return static_cast<int>(std::clamp<int64_t>(moved, 0, std::max(count - 1, 0)));
}

// The staff numbers of a part's items after its staff From went to To.
void RenumberStaves(TQVPart& part, int from, int to) {
    for (int m = 0; m < part.GetMeasureCount(); ++m) {
        TQVMeasure* measure = part.GetMeasure(m);
        for (TQVItem* item : measure->Items()) {
            const int offset = StaffByteOffset(item);
            if (offset < 0) continue;
            const int staff = item->Data().U8(static_cast<size_t>(offset)) >> 4;
            const int moved = Renumbered(staff, from, to);
            if (moved != staff) SetCode(item, offset, [moved](int code) { return Code(moved, code & 15); });
        }
    }
}

// The voice numbers on staff Staff of a part's items after its voice From
// went to To.
void RenumberVoices(TQVPart& part, int staff, int from, int to) {
    for (int m = 0; m < part.GetMeasureCount(); ++m) {
        for (TQVItem* item : part.GetMeasure(m)->Items()) {
            const int offset = VoiceByteOffset(item, IsVoiceMark);
            if (offset < 0) continue;
            const int code = item->Data().U8(static_cast<size_t>(offset));
            if ((code >> 4) != staff) continue;
            const int moved = Renumbered(code & 15, from, to);
            if (moved != (code & 15)) SetCode(item, offset, [moved](int c) { return Code(c >> 4, moved); });
        }
    }
}

// Takes a voice out of the staves that show it as their second-staff voice
// and the staff out of the second-staff links of its own voices.
void UnlinkSecondStaff(TQVVoice* voice) {
    if (TQVStaff* second = voice->SecondStaff()) {
        voice->SetSecondStaffLink(nullptr);
        second->RemoveVoice(voice);
    }
}

void UnlinkStaff(TQVPart& part, TQVStaff& staff) {
    for (int s = 0; s < part.GetStaffCount(); ++s) {
        TQVStaff* other = part.GetStaff(s);
        for (int v = other->GetVoiceCount() - 1; v >= 0; --v) {
            TQVVoice* voice = other->GetVoice(v);
            if (voice->Staff() == &staff || voice->SecondStaff() == &staff) {
                if (voice->SecondStaff()) UnlinkSecondStaff(voice);
            }
        }
    }
}

// The braces and brackets of a piece's parts (accolades: a mark in the
// measures of a group's first part whose word counts the parts below it that
// it joins) with the parts each joins, taken before a part moves within the
// piece, so that each joins the same parts after it.
struct TBraceGroup {
    TQVMark* Mark;
    int Measure;
    int First;
    std::vector<TQVPart*> Parts;
};

std::vector<TBraceGroup> BraceGroups(TQVPiece& piece) {
    std::vector<TBraceGroup> groups;
    const int count = piece.GetPartCount();
    for (int p = 0; p < count; ++p) {
        TQVPart* part = piece.GetPart(p);
        for (int m = 0; m < part->GetMeasureCount(); ++m) {
            TQVMeasure* measure = part->GetMeasure(m);
            if (!measure) continue;
            for (TQVItem* item : measure->Items()) {
                auto* mark = item->ItemType() == itAccolade ? dynamic_cast<TQVMark*>(item) : nullptr;
                if (!mark) continue;
                TBraceGroup group{mark, m, p, {}};
                const int last = static_cast<int>(std::min<int64_t>(int64_t{p} + mark->ValueWord(), count - 1));
                for (int i = p; i <= last; ++i) group.Parts.push_back(piece.GetPart(i));
                groups.push_back(std::move(group));
            }
        }
    }
    return groups;
}

// After Moved went from its place to another within the piece: a group's
// brace spans the new places of its parts and stands in the first one. The
// moved part stays in its group when its new place lies within the group's
// old places (a move within the group), else it has left it; a part moved
// in between a group's parts joins it.
void KeepBraceGroups(TQVScore& score, TQVPiece& piece, const std::vector<TBraceGroup>& groups, TQVPart* moved) {
    for (const TBraceGroup& group : groups) {
        const int oldLast = group.First + static_cast<int>(group.Parts.size()) - 1;
        const int movedAt = piece.IndexOfPart(moved);
        const bool stays = movedAt >= group.First && movedAt <= oldLast;
        int first = -1, last = -1;
        for (TQVPart* part : group.Parts) {
            if (part == moved && !stays && group.Parts.size() > 1) continue;
            const int at = piece.IndexOfPart(part);
            if (at < 0) continue;
            first = first < 0 ? at : std::min(first, at);
            last = std::max(last, at);
        }
        if (first < 0) continue;
        const auto span = static_cast<uint16_t>(last - first);
        if (span != group.Mark->ValueWord()) group.Mark->SetValueWord(span);
        TQVPart* home = piece.GetPart(first);
        if (group.Mark->GetMeasure() && group.Mark->GetMeasure()->Part() == home) continue;
        MoveIntoMeasure(score, group.Mark, *home->EnsureMeasure(group.Measure));
    }
}

} // namespace

// --- moves within the owner -----------------------------------------------------------

void TQVEditing::MovePiece(int delta) {
    TQVScore& score = FScore;
    TQVEditFrame frame(score, UndoKind::MoveItems);
    if (frame.Refused()) return;
    TQVScoreView* view = frame.View();
    TQVPiece* piece = score.GetActivePiece();
    if (!piece) return;
    const int current = score.IndexOfPiece(piece);
    const int moved = MovedIndex(current, delta, score.GetPieceCount());
    if (moved == current) return;
    // Every piece whose place changes is read back in its place by undo.
    for (int i = std::min(current, moved); i <= std::max(current, moved); ++i) frame.Save(score.GetPiece(i));
    EndMove(frame, view, ItemMoved(score, piece, nullptr));
    score.MovePieceInList(current, moved);
    view->SetCursorPiece(moved);
}

void TQVEditing::MovePart(int delta) {
    TQVScore& score = FScore;
    TQVEditFrame frame(score, UndoKind::MoveItems);
    if (frame.Refused()) return;
    TQVScoreView* view = frame.View();
    TQVPiece* piece = score.GetActivePiece();
    TQVPart* part = score.GetActivePart();
    if (!piece || !part) return;
    const int current = piece->IndexOfPart(part);
    const int moved = MovedIndex(current, delta, piece->GetPartCount());
    if (moved == current) return;
    frame.Save(piece);
    EndMove(frame, view, ItemMoved(score, part, nullptr));
    const std::vector<TBraceGroup> groups = BraceGroups(*piece);
    piece->MovePartInList(current, moved);
    KeepBraceGroups(score, *piece, groups, part);
    RefreshPieceVoiceRefs(*piece);
    view->SetCursorPart(moved);
}

void TQVEditing::MoveStaff(int delta) {
    TQVScore& score = FScore;
    TQVEditFrame frame(score, UndoKind::MoveItems);
    if (frame.Refused()) return;
    TQVScoreView* view = frame.View();
    TQVPart* part = score.GetActivePart();
    TQVStaff* staff = score.GetActiveStaff();
    if (!part || !staff || !part->Piece()) return;
    const int current = part->IndexOfStaff(staff);
    const int moved = MovedIndex(current, delta, part->GetStaffCount());
    if (moved == current) return;
    frame.Save(part->Piece());
    EndMove(frame, view, ItemMoved(score, staff, nullptr));
    part->MoveStaffInList(current, moved);
    part->RebuildVoiceList(false);
    RenumberStaves(*part, current, moved);
    RefreshVoiceRefs(*part);
    UpdateVoiceFlags(*part);
    view->SetCursorStaff(moved);
}

void TQVEditing::MoveVoice(int delta) {
    TQVScore& score = FScore;
    TQVEditFrame frame(score, UndoKind::MoveItems);
    if (frame.Refused()) return;
    TQVScoreView* view = frame.View();
    TQVPart* part = score.GetActivePart();
    TQVStaff* staff = score.GetActiveStaff();
    TQVVoice* voice = score.GetActiveVoice();
    if (!part || !staff || !voice || !part->Piece()) return;
    const int current = staff->IndexOfVoice(voice);
    if (current < 0) return;
    const int moved = MovedIndex(current, delta, staff->GetVoiceCount());
    if (moved == current) return;
    frame.Save(part->Piece());
    EndMove(frame, view, ItemMoved(score, voice, staff));
    staff->MoveVoiceInList(current, moved);
    part->RebuildVoiceList(false);
    const int staffIndex = staff->StaffIndex();
    RenumberVoices(*part, staffIndex, current, moved);
    RefreshVoiceRefs(*part);
    for (int m = 0; m < part->GetMeasureCount(); ++m)
        ApplyStaffDefaults(score, *part->GetMeasure(m), *staff, staffIndex);
    view->SetCursorVoice(moved);
}

// --- drops onto another owner ----------------------------------------------------------

void TQVEditing::MovePartToPiece(TQVPiece* target, int index) {
    TQVScore& score = FScore;
    TQVEditFrame frame(score, UndoKind::MoveItems);
    if (frame.Refused() || !target || score.IndexOfPiece(target) < 0) return;
    TQVScoreView* view = frame.View();
    TQVPart* part = score.GetActivePart();
    TQVPiece* source = part ? part->Piece() : nullptr;
    if (!source) return;
    frame.Save(source);
    if (target != source) frame.Save(target);
    EndMove(frame, view, ItemMoved(score, part, nullptr));
    source->RemovePart(part);
    part->SetOwnerPiece(target);
    target->AddPartToList(part, index);
    for (int s = 0; s < part->GetStaffCount(); ++s) {
        TQVStaff* staff = part->GetStaff(s);
        score.NotifyAddItem(staff, nullptr);
        for (int v = 0; v < staff->GetVoiceCount(); ++v)
            score.NotifyAddItem(staff->GetVoice(v), staff->GetVoice(v)->Staff() == staff ? nullptr : staff);
    }
    RefreshPieceVoiceRefs(*source);
    RefreshPieceVoiceRefs(*target);
    view->SetCursorPiece(target->PieceIndex());
    view->SetCursorPart(target->IndexOfPart(part));
}

void TQVEditing::MoveStaffToPart(TQVPart* target, int index) {
    TQVScore& score = FScore;
    TQVPart* part = score.GetActivePart();
    TQVStaff* staff = score.GetActiveStaff();
    if (target && target == part) {
        // Within its own part the drop is a move by places.
        if (staff)
            MoveStaff(
                std::clamp(index < 0 ? part->GetStaffCount() - 1 : index, 0, part->GetStaffCount() - 1) -
                part->IndexOfStaff(staff));
        return;
    }
    TQVEditFrame frame(score, UndoKind::MoveItems);
    if (frame.Refused() || !target || !target->Piece() || score.IndexOfPiece(target->Piece()) < 0) return;
    TQVScoreView* view = frame.View();
    if (!part || !staff || !part->Piece()) return;
    frame.Save(part->Piece());
    if (target->Piece() != part->Piece()) frame.Save(target->Piece());
    EndMove(frame, view, ActiveChanged(score, view));

    // The staff and its voices go to the new part.
    const int old = part->IndexOfStaff(staff);
    UnlinkStaff(*part, *staff);
    part->RemoveStaff(staff);
    part->RebuildVoiceList(false);
    staff->SetOwnerPart(target);
    target->AddStaff(staff, index);
    for (int v = 0; v < staff->GetVoiceCount(); ++v)
        score.NotifyAddItem(staff->GetVoice(v), nullptr);
    target->RenumberStaves();
    target->RebuildVoiceList(false);
    const int placed = target->IndexOfStaff(staff);
    view->SetCursorPiece(target->Piece()->PieceIndex());
    view->SetCursorPart(target->PartIndex());
    view->SetCursorStaff(placed);

    // The new part's staves from the drop place on move down by one.
    for (int m = 0; m < target->GetMeasureCount(); ++m) {
        TQVMeasure* measure = target->GetMeasure(m);
        for (TQVItem* item : measure->Items()) {
            const int offset = StaffByteOffset(item);
            if (offset < 0) continue;
            if ((item->Data().U8(static_cast<size_t>(offset)) >> 4) >= placed)
                SetCode(item, offset, [](int code) { return Code((code >> 4) + 1, code & 15); });
        }
        Rebeam(*measure);
    }
    RefreshVoiceRefs(*target);

    // The staff's items go into the same-numbered measures of the new part;
    // the old part's staves after it move up by one.
    for (int m = 0; m < part->GetMeasureCount(); ++m) {
        TQVMeasure* measure = part->GetMeasure(m);
        TQVMeasure* into = target->EnsureMeasure(m);
        for (int i = measure->GetItemCount() - 1; i >= 0; --i) {
            TQVItem* item = measure->GetItem(i);
            const int offset = StaffByteOffset(item);
            if (offset < 0) continue;
            const int itemStaff = item->Data().U8(static_cast<size_t>(offset)) >> 4;
            if (itemStaff == old) {
                SetCode(item, offset, [placed](int code) { return Code(placed, code & 15); });
                MoveIntoMeasure(score, item, *into);
            } else if (itemStaff > old) {
                SetCode(item, offset, [](int code) { return Code((code >> 4) - 1, code & 15); });
            }
        }
        Rebeam(*measure);
        Rebeam(*into);
    }
    RefreshVoiceRefs(*part);
    RefreshVoiceRefs(*target);
    UpdateVoiceFlags(*part);
    UpdateVoiceFlags(*target);
}

void TQVEditing::MoveVoiceToStaff(TQVStaff* target, int index) {
    TQVScore& score = FScore;
    TQVPart* part = score.GetActivePart();
    TQVStaff* staff = score.GetActiveStaff();
    TQVVoice* voice = score.GetActiveVoice();
    if (target && target == staff && voice) {
        // Within its own staff the drop is a move by places.
        const int last = staff->GetVoiceCount() - 1;
        MoveVoice(std::clamp(index < 0 ? last : index, 0, last) - staff->IndexOfVoice(voice));
        return;
    }
    TQVEditFrame frame(score, UndoKind::MoveItems);
    TQVPart* targetPart = target ? target->Part() : nullptr;
    if (frame.Refused() || !targetPart || !targetPart->Piece() || score.IndexOfPiece(targetPart->Piece()) < 0)
        return;
    TQVScoreView* view = frame.View();
    if (!part || !staff || !voice || !part->Piece() || voice->Staff() != staff) return;
    frame.Save(part->Piece());
    if (targetPart->Piece() != part->Piece()) frame.Save(targetPart->Piece());
    EndMove(frame, view, ActiveChanged(score, view));

    // The voice goes to the new staff.
    const int oldVoice = staff->IndexOfVoice(voice);
    const int oldStaff = staff->StaffIndex();
    UnlinkSecondStaff(voice);
    staff->RemoveVoice(voice);
    voice->SetOwnerStaff(target);
    target->AddVoice(voice, index);
    const int placed = target->IndexOfVoice(voice);
    const int targetStaff = target->StaffIndex();
    view->SetCursorPiece(targetPart->Piece()->PieceIndex());
    view->SetCursorPart(targetPart->PartIndex());
    view->SetCursorStaff(targetStaff);
    view->SetCursorVoice(placed);
    const bool samePart = targetPart == part;

    // The new staff's voices from the drop place on move down by one.
    for (int m = 0; m < targetPart->GetMeasureCount(); ++m) {
        for (TQVItem* item : targetPart->GetMeasure(m)->Items()) {
            const int offset = VoiceByteOffset(item, IsDroppedVoiceMark);
            if (offset < 0) continue;
            const int code = item->Data().U8(static_cast<size_t>(offset));
            if ((code >> 4) == targetStaff && (code & 15) >= placed)
                SetCode(item, offset, [](int c) { return Code(c >> 4, (c & 15) + 1); });
        }
    }
    RefreshVoiceRefs(*targetPart);

    // The voice's items go onto the new staff (into the same-numbered
    // measures of another part); the old staff's voices after it move up.
    for (int m = 0; m < part->GetMeasureCount(); ++m) {
        TQVMeasure* measure = part->GetMeasure(m);
        TQVMeasure* into = samePart ? measure : targetPart->EnsureMeasure(m);
        for (int i = measure->GetItemCount() - 1; i >= 0; --i) {
            TQVItem* item = measure->GetItem(i);
            const int offset = VoiceByteOffset(item, IsDroppedVoiceMark);
            if (offset < 0) continue;
            const int code = item->Data().U8(static_cast<size_t>(offset));
            if ((code >> 4) != oldStaff) continue;
            if ((code & 15) == oldVoice) {
                SetCode(item, offset, [targetStaff, placed](int) { return Code(targetStaff, placed); });
                if (!samePart) MoveIntoMeasure(score, item, *into);
            } else if ((code & 15) > oldVoice) {
                SetCode(item, offset, [](int c) { return Code(c >> 4, (c & 15) - 1); });
                if (!samePart && item->ItemType() == itNote)
                    SetDefaultStem(*measure, item, *staff);
                else if (!samePart && item->ItemType() == itRest)
                    SetDefaultRestOffset(score, *part, item, *staff);
            }
        }
        ApplyStaffDefaults(score, *into, *target, targetStaff);
        Rebeam(*measure);
        if (into != measure) Rebeam(*into);
    }
    RefreshVoiceRefs(*part);
    UpdateVoiceFlags(*part);
    if (!samePart) {
        RefreshVoiceRefs(*targetPart);
        UpdateVoiceFlags(*targetPart);
    }
}

// --- sound items ------------------------------------------------------------------------

void TQVEditing::MoveSoundItem(TQVItem* item, int delta) {
    TQVScore& score = FScore;
    if (!item || item->ItemType() != itSound) return;
    auto* column = dynamic_cast<TQVColumn*>(item->Owner());
    TQVPiece* piece = column ? column->Piece() : nullptr;
    if (!piece) return;
    TQVEditFrame frame(score, UndoKind::PlayValues);
    if (frame.Refused()) return;

    const int laidOut =
        std::min<int>(piece->PlacedColumns(), static_cast<int>(piece->ColumnLayouts().size()));
    auto length = [&](int i) {
        return static_cast<int>(piece->ColumnLayouts()[static_cast<size_t>(i)]->Length);
    };
    const int tick = item->Data().I16(SoundItemRec::Position);
    int i = column->ColumnIndex();
    int64_t shift = delta;
    int64_t position = tick + shift;
    if (i >= 0 && i < laidOut) {
        if (shift < 0) {
            while (tick + shift < 0) {
                if (i == 0) {
                    shift = -tick;
                    break;
                }
                --i;
                shift += length(i);
            }
        } else {
            while (tick + shift >= length(i)) {
                if (i == laidOut - 1) {
                    shift = length(i) - 1 - tick;
                    break;
                }
                shift -= length(i);
                ++i;
            }
        }
        position = tick + shift;
    } else {
        // A column that is not laid out keeps the item; only its start moves.
        i = column->ColumnIndex();
    }
    position = std::clamp<int64_t>(position, 0, INT16_MAX);
    if (i == column->ColumnIndex() && position == tick) return;

    frame.Save(column);
    item->Data().SetI16(SoundItemRec::Position, static_cast<int16_t>(position));
    if (i != column->ColumnIndex()) {
        const int before = piece->GetColumnCount();
        TQVColumn* into = nullptr;
        try {
            into = score.EnsureColumn(i, piece->PieceIndex());
        } catch (...) {
            for (int c = before; c < piece->GetColumnCount(); ++c)
                frame.Inserted(piece->GetColumn(c));
            throw;
        }
        for (int c = before; c < piece->GetColumnCount(); ++c)
            frame.Inserted(piece->GetColumn(c));
        if (into) {
            if (i < before) frame.Save(into);
            item->SetOwner(into);
        }
    }
    frame.Touched(0);
}

} // namespace qv
