// Deleting the selection or the notes at the cursor (the Delete and Backspace
// keys), each with one undo step.
#include "editing/editframe.h"
#include "editing/editing.h"
#include "layout/layoutrecords.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/termdata.h"
#include "model/undo.h"
#include "scorewindow/window.h"

#include <algorithm>
#include <climits>
#include <unordered_set>
#include <vector>

namespace qv {

namespace {

// The undo kind of a deletion at the cursor.
constexpr uint8_t DeleteAtCursorKind = 15;
// No page touched yet.
constexpr int NoPage = 100000;

// Only the two ends are compared, so a range counts as empty when it starts and stops at the same
// measure and tick, wherever that is.
bool PlayRangeEmpty(const TQVPlayRange& r) {
    return r.FromMeasure == r.ToMeasure && r.FromTick == r.ToTick;
}

// Whether an item hangs (directly or further down) from another.
bool AttachedTo(const TQVItem* item, const TQVItem* owner) {
    // The walk starts at the owner, so an item is not attached to itself. It compares before
    // casting, so an owner that is no item, such as a measure, can still match; the climb ends
    // there because such an object has no item owner to follow.
    for (const TQVObject* o = item->Owner(); o;) {
        if (o == owner) return true;
        const auto* up = dynamic_cast<const TQVItem*>(o);
        o = up ? up->Owner() : nullptr;
    }
    return false;
}

// Notes of any type byte and rests: the items a tuplet or a dot changes.
bool IsNoteOrRest(const TQVItem* item) {
    return IsNoteType(item->ItemType()) || item->ItemType() == itRest;
}

// The state of one deletion of the selection.
class TDeletion {
public:
    TDeletion(TQVWindow& window, TQVScore& score, TQVEditFrame& frame)
        : FWindow(window), FScore(score), FFrame(frame), FInsert(score.AddState == TQVAddState::asInsert) {}

    // While this still equals NoPage, Run leaves before queuing its end steps (velocities,
    // recalculation, swing).
    int FirstPage = NoPage;
    // Handled or forgotten entries become null instead of being erased, so the index with which
    // Run counts down stays valid while handlers free other items.
    std::vector<TQVItem*> Doomed;

    // Adds an item once; true when it is new.
    bool Add(TQVItem* item) {
        // The same item can be reached through several selection entries. The set keeps it from
        // being listed, and later freed, twice, and the result lets the caller save its owner for
        // undo just once.
        if (!FPending.insert(item).second) return false;
        Doomed.push_back(item);
        return true;
    }
    // A negative page index is ignored, so an entry without a page cannot pull the first page
    // below 0.
    void LowerPage(int page) {
        if (page >= 0) FirstPage = std::min(FirstPage, page);
    }
    // Saves what holds a measure-level item for undo: its column or its measure.
    void SaveOwner(TQVItem* item) {
        // The column is tried first, since a column's item is saved with the column even where it
        // also reports a measure. An item with neither is not saved here.
        if (auto* column = dynamic_cast<TQVColumn*>(item->Owner()))
            FFrame.Save(column);
        else if (TQVMeasure* measure = item->GetMeasure())
            FFrame.Save(measure);
    }

    // Handles the doomed items from the last to the first, then repairs the
    // measures, spreads key signatures again and re-bars after deleted time
    // signatures; the end steps go into the frame.
    void Run();

private:
    TQVWindow& FWindow;
    TQVScore& FScore;
    TQVEditFrame& FFrame;
    const bool FInsert;
    // Holds the items of Doomed that are still waiting. HandleTuplet asks it which notes are going
    // anyway and need no new place.
    std::unordered_set<const TQVItem*> FPending;
    // Measures wait here until the loop in Run is over, so each is mended once and not after every
    // single item.
    std::vector<TQVMeasure*> FRepair;
    std::vector<int> FKeyColumns;
    // Time signatures are held back and freed after the loop, because re-barring needs the lowest
    // column among them.
    std::vector<TQVItem*> FTimeSigs;
    int FKeyMeasure = INT_MAX; // lowest measure index whose key signature was handled
    // A stretch of a measure whose velocities are worked out again once the deletion is done;
    // Length may be 0, as for a grace group.
    struct TRefresh {
        TQVMeasure* Measure;
        int Tick, Length;
    };
    std::vector<TRefresh> FRefreshes;
    // The earliest place where a deleted mark influenced dynamics; a null Part means there was
    // none. ToEnd is set by any mark that asks for it and is not cleared again, even when an
    // earlier place replaces this one.
    struct {
        TQVPart* Part = nullptr;
        int Measure = 0, Tick = 0;
        bool ToEnd = false;
    } FDynamics;
    // Column of a deleted swing mark; -1 means none, and Run then queues no swing step.
    int FSwingColumn = -1;

    void Repair(TQVMeasure* measure) {
        if (measure && std::find(FRepair.begin(), FRepair.end(), measure) == FRepair.end()) FRepair.push_back(measure);
    }
    // Forgets the doomed entries of an item about to be freed and of what
    // hangs from it.
    void Forget(const TQVItem* item) {
        // A freed note takes what hangs from it along, so an accidental of that note which is also
        // selected would leave a dangling pointer in Doomed. Its slot is nulled and Run skips it.
        for (TQVItem*& d : Doomed)
            if (d && (d == item || AttachedTo(d, item))) {
                FPending.erase(d);
                d = nullptr;
            }
    }
    void Free(TQVItem* item) {
        // Must come before the delete: Forget climbs the owner chains of the waiting items, and
        // those chains may pass through this one.
        Forget(item);
        delete item;
    }
    void HandleNote(TQVItem* note);
    void HandleRest(TQVItem* rest);
    void HandleKeySignature(TQVItem* key);
    void HandleAccidental(TQVItem* accidental);
    void HandleTuplet(TQVMark* tuplet, TQVMeasure* measure);
    void HandleClef(TQVItem* clef);
    void HandleOther(TQVItem* item);
    bool IsDynamicsText(TQVItem* item);
};

// Takes one note out of its grace group or its measure, re-sorts the chord it leaves, closes the
// time gap in insert mode and frees the note. Filling rests and beaming are left to the end of
// Run.
void TDeletion::HandleNote(TQVItem* note) {
    auto* group = dynamic_cast<TQVVorschlag*>(note->Owner());
    TQVMeasure* measure = note->GetMeasure();
    if (!measure) return;
    // The note must really be listed by its grace group or by its measure. If neither lists it,
    // nothing is changed or freed.
    const bool inGroup = group && group->IndexOfNote(note) >= 0;
    if (!inGroup && (group || measure->IndexOfItem(note) < 0)) return;
    // Address, start, length, chord flag and beam group are read while the note is still in place,
    // because the steps below need them after it has been removed or freed.
    const TQVVoiceRef key = MeasureItem::AddressOf(*measure, note);
    const int tick = MeasureItem::StartOf(note);
    const int length = MeasureItem::LengthOf(note);
    const bool chordMember = note->Data().Bit(NoteRec::ViewFlags, NoteFlag::Chord);
    const int beamGroup = static_cast<TQVNote*>(note)->FBeamGroup;
    if (inGroup) {
        group->RemoveNote(note);
        if (FScore.AutoEffect) FRefreshes.push_back({measure, group->Position(), 0});
        group->SortChordNotes(key, tick, true);
    } else {
        measure->RemoveItem(note);
        measure->SortChordNotes(key, tick, true, true);
    }
    Repair(measure);
    // Time closes up only for a main note without the chord flag: the other notes of a chord still
    // fill that time, and a grace note does not take this path.
    if (!inGroup && FInsert && !chordMember) measure->RemoveTime(key, tick, length);
    if (beamGroup > 0) measure->ResetStemLengths(key, beamGroup);
    Free(note);
    // Once its last note is gone the group is freed too. This is the only place a group is
    // deleted, since Run passes over a selected group itself. Free also clears the group's own
    // entry in Doomed.
    if (inGroup) {
        if (group->GetNoteCount() == 0) Free(group);
    } else {
        measure->ResolveVoiceCollisions(key, tick);
    }
}

void TDeletion::HandleRest(TQVItem* rest) {
    TQVMeasure* measure = rest->GetMeasure();
    // A rest in a grace group, or one without a measure, is simply freed: no time is removed and
    // no measure is queued for repair.
    if (dynamic_cast<TQVVorschlag*>(rest->Owner()) || !measure) {
        Free(rest);
        return;
    }
    Repair(measure);
    // RemoveTime takes its address, start and length from the rest, so it has to run before the
    // rest is freed.
    if (FInsert)
        measure->RemoveTime(MeasureItem::AddressOf(*measure, rest), MeasureItem::StartOf(rest),
                            MeasureItem::LengthOf(rest));
    Free(rest);
}

void TDeletion::HandleKeySignature(TQVItem* key) {
    // In key change mode 0 the key signature is left as it is.
    if (FScore.FKeyChangeMode == 0) return;
    TQVMeasure* measure = key->GetMeasure();
    auto* column = dynamic_cast<TQVColumn*>(key->Owner());
    const int index = measure ? measure->Index() : column ? column->ColumnIndex() : 0;
    // A key passes only if its measure lies before that of every key handled so far. With keys in
    // measures 8 and 3 met in that order both pass; a second one in measure 3 is left alone.
    if (index >= FKeyMeasure) return;
    FKeyMeasure = index;
    // The page before may show the key as a courtesy signature.
    if (FirstPage < NoPage) FirstPage = std::max(0, FirstPage - 1);
    // A key change inside a measure is an item of its own and can be freed outright; only one at
    // tick 0 needs the column treatment below.
    if (MeasureItem::StartOf(key) != 0) {
        Free(key);
        return;
    }
    // At the start of a measure the column's key mark is cleared and spread
    // again; the key item itself stays.
    TQVPiece* piece = FWindow.GetCurrentPiece();
    // A key owned by a measure reaches the column through the measure's index; one owned by a
    // column already has it.
    if (!column && piece) column = piece->GetColumn(index);
    if (!column) return;
    // Only the first key mark at tick 0 with a value other than 0 is cleared. If all are 0
    // already, nothing is saved and the column is not queued.
    for (TQVItem* item : column->Items())
        if (item->ItemType() == itKeySignature && MeasureItem::StartOf(item) == 0 &&
            item->Data().U8(MarkRec::Value) != 0) {
            // Saved before the value changes, so that undo gets the old key back.
            FFrame.Save(column);
            item->Data().SetU8(MarkRec::Value, 0);
            if (std::find(FKeyColumns.begin(), FKeyColumns.end(), index) == FKeyColumns.end())
                FKeyColumns.push_back(index);
            break;
        }
}

// Removes an accidental from its note and lets the measure adjust the next one that depended on
// it.
void TDeletion::HandleAccidental(TQVItem* accidental) {
    // An accidental with this flag bit set is not deleted.
    if (accidental->Data().Bit(MarkRec::ViewFlags, 4)) return;
    auto* note = dynamic_cast<TQVItem*>(accidental->Owner());
    TQVMeasure* measure = note ? note->GetMeasure() : nullptr;
    TQVPart* part = measure ? measure->Part() : nullptr;
    if (!part || !IsNoteType(note->ItemType())) {
        Free(accidental);
        return;
    }
    // The pitch byte packs two values: the high four bits are the octave and the low four the
    // step, so 0x42 is octave 4, step 2.
    const int pitch = note->Data().U8(NoteRec::Pitch);
    const int tick = MeasureItem::StartOf(note);
    const int inForce =
        part->GetAccidentalAt(measure, pitch >> 4, tick, MeasureItem::AddressOf(*measure, note), pitch & 15);
    // Runs while the accidental still exists, because its value is passed on. Of the accidental in
    // force only whether it differs from 0 matters here.
    measure->FixNextAccidentalOnRemove(accidental->Data().U8(MarkRec::Value), pitch, true, inForce != 0, tick,
                                       note->Data().U8(NoteRec::VoiceCode));
    Free(accidental);
    // Comes after the accidental is freed, so the tablature position is worked out for the note
    // without it.
    part->UpdateTabPositions(note, false);
}

// Dissolves a tuplet: its notes and rests get their written lengths back, and those that no longer
// fit in its span are freed. For a span of 480 with three notes written as 240 at 0, 160 and 320,
// the first two land at 0 and 240; the third would end at 720 and goes.
void TDeletion::HandleTuplet(TQVMark* tuplet, TQVMeasure* measure) {
    const int start = tuplet->Position();
    const int end = start + MeasureItem::TupletSpan(*tuplet);
    const int code = tuplet->Data().U8(MarkRec::VoiceCode);
    // A separate list, so that freeing a member below does not disturb a walk over the measure's
    // own items. Items still waiting in FPending are left out, as they are deleted on their own.
    std::vector<TQVItem*> members;
    for (TQVItem* item : measure->Items())
        if (item != tuplet && IsNoteOrRest(item) && !FPending.count(item) && MeasureItem::VoiceCodeOf(item) == code &&
            MeasureItem::StartOf(item) >= start && MeasureItem::StartOf(item) < end)
            members.push_back(item);
    // Laid out one after the other from the tuplet's tick with their written
    // lengths; the notes of a chord share the start of the note before.
    int next = start, lastOld = -1, lastNew = start;
    // Relies on the items coming in order of their start, with the notes of a chord next to each
    // other. Two notes that both stood at 160 then both move to 240, because the second finds its
    // old start in lastOld.
    for (TQVItem* item : members) {
        const int old = MeasureItem::StartOf(item);
        const int length = MeasureItem::DurationOf(item);
        const int at = old == lastOld ? lastNew : next;
        MeasureItem::SetLengthOf(item, length);
        MeasureItem::SetStartOf(item, at);
        lastOld = old;
        lastNew = at;
        next = at + length;
        if (at + length > end) Free(item);
    }
    Repair(measure);
    Free(tuplet);
}

// The column layout points to the clef through its calc items, and GetClefOffsetAt reads the clef
// through them. Those references are dropped first, so that none in this column outlives the clef.
void TDeletion::HandleClef(TQVItem* clef) {
    if (TQVMeasure* measure = clef->GetMeasure())
        if (TQVColumnLayout* layout = MeasureItem::LayoutOf(*measure))
            for (TQVPartLayout& part : layout->Parts)
                for (TQVStaffLayout& staff : part.Staves) {
                    std::erase_if(staff.ClefItems, [clef](TQVCalcItem* c) { return c && c->Item == clef; });
                    if (staff.ClefItem && staff.ClefItem->Item == clef) staff.ClefItem = nullptr;
                    if (staff.SystemClef && staff.SystemClef->Item == clef) staff.SystemClef = nullptr;
                }
    Free(clef);
}

// Attached term data decides alone, by its first byte. Only a text without it is looked up by its
// first line, and that needs a term callback and at least one line.
bool TDeletion::IsDynamicsText(TQVItem* item) {
    auto* lyric = dynamic_cast<TQVLyric*>(item);
    if (!lyric) return false;
    if (lyric->TermData) return lyric->TermData->Data().Size() > 0 && lyric->TermData->Data().U8(0) == 1;
    if (!FScore.OnGetTerms || lyric->Lines.empty()) return false;
    int value1 = 0, value2 = 0;
    std::string data;
    return FScore.GetTerm(1, {lyric->Lines[0]}, value1, value2, data) == 1;
}

void TDeletion::HandleOther(TQVItem* item) {
    const uint8_t t = item->ItemType();
    TQVMeasure* measure = item->GetMeasure();
    const int tick = MeasureItem::StartOf(item);
    // Must be settled before the item is freed, since IsDynamicsText reads its text.
    if (FScore.AutoVelocity && measure && measure->Part() &&
        ((t == itDynamic || t == itArpeggio || t == itArticulation || t == itStaccato || t == itUserSymbol ||
          t == itMark162) ||
         (t == itExpression && IsDynamicsText(item)))) {
        // Keeps the earliest place: after marks at measure 5 tick 0 and measure 3 tick 240, the
        // update starts at measure 3 tick 240.
        if (!FDynamics.Part || measure->Index() < FDynamics.Measure ||
            (measure->Index() == FDynamics.Measure && tick < FDynamics.Tick)) {
            FDynamics.Part = measure->Part();
            FDynamics.Measure = measure->Index();
            FDynamics.Tick = tick;
        }
        if (t == itUserSymbol || t == itDynamic || t == itExpression) FDynamics.ToEnd = true;
    }
    if (FScore.AutoEffect && measure &&
        (t == itArpeggio || (t >= itTrill && t <= itFermata) || t == itVibrato || t == itStaccato || t == itTremolo ||
         t == itMark162)) {
        // Here the mark's value word is the length to refresh. A tremolo does not use it: its
        // length stays 0 unless the first note is found below.
        int length = t == itTremolo ? 0 : item->Data().U16(MarkRec::ValueWord);
        if (t == itTremolo && !item->Data().Bit(MarkRec::ViewFlags, 4)) {
            // The two notes of the tremolo sound their written values again.
            const int code = item->Data().U8(MarkRec::VoiceCode);
            auto noteAt = [&](int at) -> TQVItem* {
                for (TQVItem* n : measure->Items())
                    if (n->ItemType() == itNote && MeasureItem::VoiceCodeOf(n) == code && MeasureItem::StartOf(n) == at)
                        return n;
                return nullptr;
            };
            // With a tremolo at tick 0 and a first note of length 240, the second note is sought
            // at tick 240 in the same voice. Either may be missing, and the other steps still
            // hold.
            if (TQVItem* first = noteAt(tick)) {
                length = MeasureItem::LengthOf(first);
                TQVItem* second = noteAt(tick + length);
                MeasureItem::SetDurationOf(first, MeasureItem::LengthOf(first));
                if (second) MeasureItem::SetDurationOf(second, MeasureItem::LengthOf(second));
            }
        }
        FRefreshes.push_back({measure, tick, length});
    }
    Free(item);
}

// Each handler either frees its item, holds it back or leaves it in the score. What concerns whole
// measures, columns or the piece is only collected in the loop and done afterwards, in the order
// below.
void TDeletion::Run() {
    for (size_t i = Doomed.size(); i-- > 0;) {
        TQVItem* item = Doomed[i];
        if (!item) continue;
        // The entry is cleared before the handler runs, so that Forget does not meet the item
        // being handled and FPending holds only what is still to come.
        Doomed[i] = nullptr;
        FPending.erase(item);
        const uint8_t t = item->ItemType();
        TQVMeasure* measure = item->GetMeasure();
        if (t == itClef) {
            HandleClef(item);
        } else if (t == itKeySignature) {
            HandleKeySignature(item);
        } else if (t == itTimeSignature) {
            // Stays alive until the re-barring section below, which still reads its owner and
            // start.
            FTimeSigs.push_back(item);
        } else if (IsNoteType(t)) {
            HandleNote(item);
        } else if (t == itRest) {
            HandleRest(item);
        } else if (t == itGraceGroup) {
            // A group goes only with its notes.
        } else if (t == itBeatRepeat) {
            if (measure) {
                if (FInsert)
                    measure->RemoveTime(MeasureItem::AddressOf(*measure, item), MeasureItem::StartOf(item),
                                        MeasureItem::LengthOf(item));
                Repair(measure);
            }
            Free(item);
        } else if (t == itAccidental) {
            HandleAccidental(item);
        } else if (t == itTuplet && measure && dynamic_cast<TQVMeasure*>(item->Owner()) &&
                   dynamic_cast<TQVMark*>(item)) {
            HandleTuplet(static_cast<TQVMark*>(item), measure);
        } else if (t == itDots) {
            // Without its dots the note or rest falls back to its written duration. The owner is
            // changed before the dots are freed, since it is reached through them.
            if (auto* owner = dynamic_cast<TQVItem*>(item->Owner()); owner && IsNoteOrRest(owner))
                MeasureItem::SetLengthOf(owner, MeasureItem::DurationOf(owner));
            Repair(measure);
            Free(item);
        } else if (t == itSwing) {
            // The column is read before the mark is freed; the swing itself is applied in an end
            // step.
            if (auto* column = dynamic_cast<TQVColumn*>(item->Owner())) FSwingColumn = column->ColumnIndex();
            Free(item);
        } else {
            HandleOther(item);
        }
    }

    // The touched measures mended.
    for (size_t i = FRepair.size(); i-- > 0;) {
        // All removals and time shifts are finished by now, so rests, beams and voice flags are
        // worked out from the final contents of the measure.
        TQVMeasure* m = FRepair[i];
        m->FillRests(true, 0, true, -1, false);
        m->Rebeam(0, -1, true, nullptr, true);
        if (TQVPart* part = m->Part())
            for (int staff = 0; staff < part->GetStaffCount(); ++staff)
                UpdateStaffVoiceFlags(FFrame, FWindow, *part, *m, staff);
        m->UpdateTabPositions();
    }

    TQVPiece* piece = FWindow.GetCurrentPiece();
    // Runs after HandleKeySignature has set the marks of these columns to 0, so that is the value
    // being spread.
    if (piece)
        for (int column : FKeyColumns) piece->ApplyKeySignature(column, FFrame.Record());

    // Deleted time signatures: the piece is re-barred from the first column
    // they ruled with the time signature in force before it.
    int firstColumn = INT_MAX;
    for (TQVItem* sig : FTimeSigs) {
        int column = 0;
        if (auto* owner = dynamic_cast<TQVColumn*>(sig->Owner()))
            column = owner->ColumnIndex();
        else if (TQVMeasure* m = sig->GetMeasure())
            column = m->Index();
        // A time signature inside a measure rules from the next column on: one in column 4 at a
        // tick above 0 gives 5, one at tick 0 gives 4.
        if (MeasureItem::StartOf(sig) != 0) ++column;
        firstColumn = std::min(firstColumn, column);
        Free(sig);
    }
    // Column 0 has no column before it to take a time signature from, so nothing is re-barred
    // then.
    if (!FTimeSigs.empty() && firstColumn > 0 && piece) {
        uint16_t carried = 0;
        const auto& layouts = piece->ColumnLayouts();
        // A column without a time signature of its own (0) supplies the running one. If there is
        // no layout for it, 0 is passed on.
        if (firstColumn - 1 < static_cast<int>(layouts.size()) && layouts[firstColumn - 1]) {
            const TQVColumnLayout& before = *layouts[firstColumn - 1];
            carried = before.TimeSignature ? before.TimeSignature : before.RunningTimeSignature;
        }
        EditingOf(FScore).SetTimeSignatureFrom(FFrame.Record(), firstColumn, carried);
    }

    if (FirstPage >= NoPage) return;
    FFrame.Touched(FirstPage);
    FFrame.HoldRecalculate();
    // The queued steps hold copies of the collected data, so they do not depend on this object.
    // Frame and score are held by reference, and both outlive this call. The steps are queued in a
    // fixed order: these velocities, recalculation, dynamics, swing.
    const std::vector<TRefresh> refreshes = FRefreshes;
    FFrame.Then([refreshes] {
        for (const TRefresh& r : refreshes) r.Measure->UpdateVelocities(r.Tick, r.Length);
    });
    FFrame.ThenRecalculate();
    if (FDynamics.Part) {
        const auto d = FDynamics;
        TQVEditFrame& frame = FFrame;
        FFrame.Then(
            [d, &frame] { d.Part->UpdateVelocitiesFrom(d.Measure, d.Tick, d.ToEnd, frame.Record()); });
    }
    if (FSwingColumn >= 0) {
        TQVScore& score = FScore;
        TQVEditFrame& frame = FFrame;
        const int column = FSwingColumn;
        // Velocities of the score are updated first and the swing is applied after them.
        FFrame.Then([&score, &frame, column] {
            score.UpdateVelocities(-1, 0, frame.Record());
            score.ApplySwing(column, -1, frame.Record());
        });
    }
    TQVScore& score = FScore;
    FFrame.AfterChanged([&score] {
        if (score.OnRecalculate) score.OnRecalculate(&score);
    });
}

} // namespace

// Collects the selected items without changing them, saves their owners for undo and then lets
// TDeletion do the work. The result is true as soon as something was collected, even if a handler
// then left it in place.
bool TQVWindow::DeleteSelection() {
    TQVScore* score = Score();
    if (!score || score->IsProtected()) return false;
    TQVEditFrame frame(*score, UndoKind::DeleteSelection);
    if (frame.Refused()) return false;
    TDeletion deletion(*this, *score, frame);
    TQVColumnLayout* selectedMeasure = nullptr;

    // Measure-level entries.
    for (const auto& record : FSelPieces) {
        if (!record) continue;
        for (int m = 0; m < record->MeasureCount(); ++m) {
            std::vector<TQVCalcItem*>* list = record->MeasureList(m);
            if (!list) continue;
            for (TQVCalcItem* entry : *list) {
                if (!entry) continue;
                // A measure handle is not deleted. It only marks the measure for the fallback
                // below, and with several handles the last one counts.
                if (entry->Kind == CalcKind::MeasureHandle) {
                    selectedMeasure = entry->Column();
                    continue;
                }
                if (entry->Kind == CalcKind::BarLine || !entry->Item) continue;
                if (entry->Item->ItemType() == itPartName)
                    deletion.FirstPage = 0;
                else
                    deletion.LowerPage(ItemPageIndex(*entry));
                if (deletion.Add(entry->Item)) deletion.SaveOwner(entry->Item);
            }
            // The selection entries can go now, because Doomed holds the score items and not the
            // entries.
            record->FreeMeasureList(m);
        }
    }

    // Page objects.
    for (TQVCalcItem* entry : FSelObjects) {
        if (!entry || entry->Kind != CalcKind::Element || !entry->Item) continue;
        deletion.LowerPage(ItemPageIndex(*entry));
        if (deletion.Add(entry->Item)) frame.SaveItem(entry->Item);
    }

    // A selected measure area or the play range: the items of the cursor's
    // part, staff and voice in that span.
    TQVPiece* piece = GetCurrentPiece();
    TQVPart* part = GetCurrentPart();
    // Used only when no single item was collected. A play range that is not empty takes precedence
    // over a selected measure.
    if (deletion.Doomed.empty() && piece && part && (selectedMeasure || !PlayRangeEmpty(FPlayRange))) {
        int firstMeasure = 0, lastMeasure = 0, lastTick = 0, firstTick = 0;
        if (PlayRangeEmpty(FPlayRange)) {
            firstMeasure = lastMeasure = selectedMeasure->Index;
            lastTick = selectedMeasure->Length;
        } else {
            // The last tick comes before the first tick in this argument list.
            GetPlayRange(firstMeasure, lastMeasure, lastTick, firstTick);
        }
        for (int c = firstMeasure; c <= lastMeasure; ++c) {
            TQVColumnLayout* column = ColumnLayoutAt(piece, c);
            if (!column) continue;
            for (size_t i = 0; i < column->ItemCount; ++i) {
                TQVCalcItem* entry = column->Items[i].get();
                if (!entry || entry->Kind != CalcKind::Element || !entry->Item) continue;
                TQVItem* item = entry->Item;
                const uint8_t t = item->ItemType();
                const int tick = MeasureItem::StartOf(item);
                // Clefs and key signatures at tick 0 stay, as do braces and part names: clearing a
                // span is not meant to change what stands at the head of a measure.
                if (t == itAccolade || t == itPartName || ((t == itClef || t == itKeySignature) && tick == 0)) continue;
                TQVMeasure* measure = item->GetMeasure();
                if (!measure || measure->Part() != part) continue;
                const TQVVoiceRef key = MeasureItem::AddressOf(*measure, item);
                if (key.StaffIndex != FCursorStaff || key.VoiceIndex != FCursorVoice) continue;
                // Ticks limit only the outer measures, and the last tick itself is included. From
                // measure 2 tick 480 to measure 4 tick 240, measure 3 is taken whole and an item
                // at tick 240 of measure 4 still goes.
                if ((c == firstMeasure && tick < firstTick) || (c == lastMeasure && tick > lastTick)) continue;
                deletion.LowerPage(ItemPageIndex(*entry));
                if (deletion.Add(item)) deletion.SaveOwner(item);
            }
        }
    }
    FSelObjects.clear();

    // Taken before Run and kept for the return value; Run nulls the entries as it goes.
    const bool result = !deletion.Doomed.empty();
    if (result) deletion.Run();
    SetItemsSelected(false);
    SetMeasuresSelected(false);
    // Its item may be gone.
    FLastSelected = nullptr;
    frame.Finish();
    return result;
}

void TQVWindow::DeleteAtCursor(bool backwards) {
    TQVScore* score = Score();
    if (!score || Style == TQVWindowStyle::wsPreview) return;
    // While a text is being edited both keys act on its characters and the score's notes are not
    // touched.
    if (TextEditItem()) {
        if (backwards)
            TextBackspace();
        else
            TextDelete();
        return;
    }
    if (score->IsProtected()) return;
    if (!backwards) {
        // Forward deletion prefers the selection and falls through to the notes at the cursor only
        // if nothing was selected.
        if (DeleteSelection()) return;
    } else {
        const int piece = FCursorPiece, measure = FCursorMeasure, tick = FCursorTick;
        MoveCursorLeft(false);
        // If the cursor could not move, for instance at the very start, nothing is deleted;
        // otherwise Backspace would take the note under the cursor instead of the one before it.
        if (piece == FCursorPiece && measure == FCursorMeasure && tick == FCursorTick) return;
    }
    DeleteNotesAtCursor();
}

bool TQVWindow::DeleteNotesAtCursor() {
    TQVScore* score = Score();
    TQVPart* part = GetCurrentPart();
    if (!score || !part || FCursorMeasure < 0 || FCursorMeasure >= part->GetMeasureCount()) return false;
    TQVMeasure* measure = part->GetMeasure(FCursorMeasure);
    if (!measure) return false;
    TQVEditFrame frame(*score, DeleteAtCursorKind);
    if (frame.Refused()) return false;
    const TQVColumnLayout* layout = ColumnLayoutAt(GetCurrentPiece(), FCursorMeasure);
    // A synchronized part keeps its notes under staff 0, whichever staff the cursor is on;
    // GetAccidentalAtCursor does the same.
    const int staff = part->IsSynchronized() ? 0 : FCursorStaff;
    // Staff in the high four bits, voice in the low four: staff 1 with voice 2 gives 0x12.
    const int code = ((staff & 15) << 4) | (FCursorVoice & 15);
    const bool insert = score->AddState == TQVAddState::asInsert;
    const int tick = FCursorTick;

    // What goes: the notes of the voice at the cursor's tick, and its rest
    // there in insert mode or when it ends a free measure.
    std::vector<TQVItem*> doomed;
    for (int i = measure->GetItemCount(); i-- > 0;) {
        TQVItem* item = measure->GetItem(i);
        if (!item || MeasureItem::VoiceCodeOf(item) != code || MeasureItem::StartOf(item) != tick) continue;
        if (item->ItemType() == itNote)
            doomed.push_back(item);
        else if (item->ItemType() == itRest &&
                 (insert || (layout && layout->TimeSignature == 0 &&
                             tick + MeasureItem::DurationOf(item) == layout->Length)))
            doomed.push_back(item);
    }
    // Leaves before anything is saved or changed, so the frame has no edit to finish.
    if (doomed.empty()) return false;
    frame.Save(measure);
    // The time of the voice at the tick goes once, over its longest item.
    TQVVoiceRef key = MeasureItem::AddressOf(*measure, doomed.front());
    int removed = 0;
    // Lengths and beam groups are read before each item is removed and freed. For a chord with
    // notes of 240 and 480 in insert mode, removed ends at 480 and the time closes up once, by
    // 480.
    for (TQVItem* item : doomed) {
        const int length = MeasureItem::LengthOf(item);
        if (item->ItemType() == itNote) {
            const int group = static_cast<TQVNote*>(item)->FBeamGroup;
            measure->RemoveItem(item);
            measure->SortChordNotes(key, tick, true, true);
            if (group > 0) measure->ResetStemLengths(key, group);
            if (insert) removed = std::max(removed, length);
        } else {
            // A rest counts in either mode, unlike a note: it was only collected in insert mode or
            // at the end of a free measure, and there its time is meant to go.
            measure->RemoveItem(item);
            removed = std::max(removed, length);
        }
        delete item;
    }
    // Has to come before the rests are filled in, so that FillRests sees the voice with the gap
    // already closed.
    if (removed > 0) measure->RemoveTime(key, tick, removed);
    UpdateStaffVoiceFlags(frame, *this, *part, *measure, FCursorStaff);
    measure->FillRests(true, 0, true, -1, false);
    measure->Rebeam(0, -1, true, nullptr, true);
    frame.Touched(FCursorPage);
    frame.Finish();
    return true;
}

} // namespace qv
