// The Erase tool of the notes palette, and user symbols placed at the cursor.
#include "editing/editing.h"

#include "editing/editframe.h"
#include "editing/markinsertion.h"
#include "model/attached.h"
#include "model/column.h"
#include "model/itemfields.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/part.h"
#include "model/routines.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/usersymbol.h"

#include <memory>

namespace qv {

namespace {

// Marks whose erasure changes the playback effects of their measure's notes.
bool ChangesEffects(uint8_t t) {
    // The middle test is a range, so it depends on the numeric order of the item types: a type
    // numbered between itTrill and itFermata counts too.
    return t == itArpeggio || (t >= itTrill && t <= itFermata) || t == itVibrato || t == itStaccato ||
           t == itTremolo || t == itMark162;
}

// Items whose erasure changes the computed velocities of their part.
bool ChangesVelocities(uint8_t t) {
    return t == itExpression || t == itDynamic || t == itArpeggio || t == itArticulation || t == itStaccato ||
           t == itUserSymbol || t == itMark162;
}

// The length of the note of a staff-and-voice byte at a tick of a measure;
// 0 when there is none.
int NoteLengthAt(const TQVMeasure& measure, int code, int tick) {
    // The notes of a chord share voice and tick, so several can match; the first in list order
    // gives the length.
    for (const TQVItem* item : measure.Items())
        if (item->ItemType() == itNote && item->Data().U8(NoteRec::VoiceCode) == code &&
            item->Data().U16(NoteRec::Position) == tick)
            return item->Data().U16(NoteRec::Length);
    return 0;
}

// The range of ticks whose velocities and effects an erased item leaves to
// be worked out again: from its tick, over a length by its type.
int AffectedLength(const TQVItem& item, const TQVMeasure* measure) {
    const uint8_t t = item.ItemType();
    // An expression has no length of its own here; 1 merely makes the "length != 0" argument true
    // in EraseItem.
    if (t == itExpression) return 1;
    // Other records are not laid out as marks, so this return must come before the MarkRec fields
    // are read.
    if (!IsMarkType(t)) return 0;
    const TQVRecord& r = item.Data();
    if (t == itTremolo) {
        if (r.Bit(MarkRec::ViewFlags, 4)) return 0;
        // A tremolo attached to a note takes that note's length; one that lies in the measure is
        // matched by its voice byte and tick instead.
        if (const auto* note = dynamic_cast<const TQVItem*>(item.Owner()); note && note->ItemType() == itNote)
            return note->Data().U16(NoteRec::Length);
        return measure ? NoteLengthAt(*measure, r.U8(MarkRec::VoiceCode), r.U16(MarkRec::Position)) : 0;
    }
    return r.U16(MarkRec::ValueWord);
}

} // namespace

// Rests, notes and dots each have a branch that returns early; other items reach the common delete
// further down. Whatever later steps need from the item (type, owner, tick, length) is read before
// it is deleted.
void TQVEditing::EraseItem(TQVItem* item) {
    TQVScore& score = FScore;
    if (!item || dynamic_cast<TQVMeasure*>(item) || dynamic_cast<TQVColumn*>(item)) return;
    TQVEditFrame frame(score, UndoKind::Erase);
    if (frame.Refused()) return;
    TQVScoreView* view = frame.View();
    const uint8_t type = item->ItemType();
    TQVObject* owner = item->Owner();
    // A note already taken out of its owner's list is left alone.
    auto* list = dynamic_cast<TQVItemOwner*>(owner);
    // The null test also covers the DetachItem call below, which uses list without testing it
    // again.
    if (type == itNote && (!list || list->IndexOfOwnedItem(item) < 0)) return;
    const int page = type == itKeySignature ? 0 : view->FCursorPage;
    view->StoreSelection();

    TQVMeasure* measure = item->GetMeasure();
    TQVPart* part = measure ? measure->Part() : nullptr;
    const int tick = ItemTick(item);

    if (type == itRest) {
        // Hidden, or shown again; no undo.
        TQVRecord& r = item->Data();
        // Bit 7 is flipped in each byte separately: 0x81 becomes 0x01 and then 0x81 again. If the
        // two bytes differ in that bit, they go on differing.
        r.SetU8(RestRec::ViewFlags, static_cast<uint8_t>(r.U8(RestRec::ViewFlags) ^ 0x80));
        r.SetU8(RestRec::PartViewFlags, static_cast<uint8_t>(r.U8(RestRec::PartViewFlags) ^ 0x80));
        frame.Touched(page);
        return;
    }

    frame.HoldRecalculate();
    frame.Touched(page);
    frame.AfterChanged([&score] {
        if (score.OnRecalculate) score.OnRecalculate(&score);
    });
    // The undo step needs the item in its present state, so this stays ahead of every detach,
    // delete and length change below.
    frame.Save(item);

    if (type == itNote && measure) {
        const TQVVoiceRef voice = MeasureItem::AddressOf(*measure, item);
        const bool keepLoneFlags = item->Data().Bit(NoteRec::ViewFlags, NoteFlag::BeamFromPrevious);
        // The upper four bits hold the staff and the lower four the voice: 0x21 gives staff 2.
        const int staff = item->Data().U8(NoteRec::VoiceCode) >> 4;
        // The note is unlinked first but freed last, so sorting, rest filling and beaming work on
        // a list that no longer holds it.
        list->DetachItem(item);
        if (auto* group = dynamic_cast<TQVVorschlag*>(owner))
            group->SortChordNotes(voice, tick, !keepLoneFlags);
        else
            measure->SortChordNotes(voice, tick, true, !keepLoneFlags);
        measure->FillRests(false, 0, false, staff, false);
        measure->Rebeam(0, -1, true, nullptr, true);
        delete item;
        return;
    }

    if (type == itDots) {
        // The note or rest gets its written length back.
        auto* dotted = dynamic_cast<TQVItem*>(owner);
        delete item;
        if (dotted && (IsNoteType(dotted->ItemType()) || dotted->ItemType() == itRest)) {
            // With one dot, a written value of 128 had the length 192; it returns to 128, and
            // FillRests then deals with the 64 ticks set free on that staff.
            MeasureItem::SetLengthOf(dotted, MeasureItem::DurationOf(dotted));
            if (measure) measure->FillRests(false, 0, false, MeasureItem::VoiceCodeOf(dotted) >> 4, false);
        }
        return;
    }

    // This has to precede the delete, since a tremolo's length is found through its owner or its
    // own record.
    const int length = AffectedLength(*item, measure);
    auto* column = dynamic_cast<TQVColumn*>(owner);
    // An index of -1 means the item was not owned by a column, which rules out the swing steps at
    // the end.
    const int columnIndex = column ? column->ColumnIndex() : -1;
    delete item;

    if (score.AutoEffect && ChangesEffects(type) && measure) measure->UpdateEffects(tick, length);
    if (score.AutoVelocity && ChangesVelocities(type) && part && measure) {
        const int measureIndex = measure->Index();
        // The index, tick and length are copied into the step because they are locals; the frame
        // is held by reference and must outlive it.
        frame.Then([part, &frame, measureIndex, tick, length] {
            part->UpdateVelocitiesFrom(measureIndex, tick, length != 0, frame.Record());
        });
    }
    if (type == itSwing && columnIndex >= 0) {
        // Velocities are queued before the swing, both starting from the column that held the
        // erased item.
        frame.Then([this, &frame, columnIndex] { FScore.UpdateVelocities(columnIndex, 0, frame.Record()); });
        frame.Then([this, &frame, columnIndex] { FScore.ApplySwing(columnIndex, -1, frame.Record()); });
    }
}

// Finds or registers the symbol, then puts a selected mark that refers to it into the cursor's
// measure. If the name is already known, the stored symbol is used and the items and sizes passed
// in are ignored. The result is null when the edit is refused or there is no part, measure or mark
// to work with.
TQVMark* TQVEditing::InsertUserSymbol(const TQVItem* style, const std::string& name,
                                      const std::vector<const TQVItem*>& items, uint16_t sizeA,
                                      uint16_t sizeB, int16_t offsetX, int16_t offsetY) {
    TQVScore& score = FScore;
    TQVEditFrame frame(score, UndoKind::ApplyElement);
    if (frame.Refused()) return nullptr;
    TQVScoreView* view = frame.View();
    score.ClearSelections();
    TQVPart* part = score.GetActivePart();
    TQVMeasure* measure = part ? MarkInsertion::EnsureCursorMeasure(frame) : nullptr;
    if (!measure) return nullptr;

    // The symbol is registered once under its name.
    TQVUserSymbolList& symbols = score.UserSymbols();
    size_t index = 0;
    while (index < symbols.size() && !SameText(symbols[index].Name, name))
        ++index;
    // A failed search leaves index equal to the list's size, which is just where push_back puts
    // the new symbol: with three symbols and no match, index 3 is valid afterwards.
    if (index == symbols.size()) {
        auto symbol = std::make_unique<TQVUserSymbol>();
        symbol->AddItemCopies(items);
        symbol->SetSymbolSize(static_cast<int16_t>(sizeA), static_cast<int16_t>(sizeB));
        symbols.push_back({name, std::move(symbol)});
    }

    frame.Save(measure);
    const TQVVoiceRef key = MarkInsertion::CursorKey(score, *view, *part);
    const int tick = view->FCursorTick;
    TQVItem* made = CreateLockedItem(itUserSymbol, measure, measure->FListLock);
    auto* mark = dynamic_cast<TQVMark*>(made);
    if (!mark) {
        delete made;
        return nullptr;
    }
    // The mark refers to its symbol by list position, so removing or reordering entries would make
    // existing marks show another symbol.
    mark->SetValueWord(static_cast<uint16_t>(index));
    mark->Data().SetU8(MarkRec::VoiceCode, MarkInsertion::VoiceByte(key));
    mark->SetPosition(static_cast<uint16_t>(tick));
    mark->SetOffsetX(TQVViewStyle::vsAll, offsetX);
    mark->SetOffsetY(TQVViewStyle::vsAll, offsetY);
    // Only the presence of a style matters here; nothing is read from it.
    if (style) mark->Data().SetBit(MarkRec::ViewFlags, 4, true);
    mark->VoiceRef = key;
    mark->FRunFlags |= RunFlag::Selected | RunFlag::AutoPlace;
    // Voice, tick and offsets are set beforehand, so the mark is complete when it joins the list.
    // From here on the measure holds it, and callers must not delete the returned pointer.
    measure->InsertItem(score.FindItemInsertIndex(measure, key, false, 0, tick), mark);
    frame.Touched(view->FCursorPage);
    return mark;
}

} // namespace qv
