// Splitting a note into two of half its value, and joining a note with the
// next note of the same pitch and value, each chord as a whole; beams, ties
// and slurs go along.
#include "editing/commandframe.h"
#include "editing/editing.h"

#include "model/liga.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/musichelpers.h"
#include "model/note.h"
#include "model/part.h"
#include "model/score.h"

#include <algorithm>
#include <unordered_set>

namespace qv {

using namespace MeasureItem;

namespace {

constexpr uint8_t BeamLink = 0x01;
constexpr int TieBit = 4;

bool IsTie(const TQVItem* item) {
    return item->ItemType() == itLiga && item->Data().Bit(LigaRec::Flags, TieBit);
}

// The ticks a curve spans from its note (a span of 0 is the note's length).
int CurveSpan(const TQVItem& curve, const TQVNote& note) {
    const int span = curve.Data().U16(LigaRec::Span);
    return span != 0 ? span : note.Length();
}

void SetCurveSpan(TQVItem& curve, int span) {
    curve.Data().SetU16(LigaRec::Span, static_cast<uint16_t>(std::clamp(span, 0, 0xFFFF)));
}

// The extra beams of a written value: those of a 1/128 to a 1/16, none for
// an eighth; other values keep theirs.
void SetBeamLevel(TQVNote& note) {
    static constexpr std::pair<int, int> Levels[] = {{4, 4}, {8, 3}, {16, 2}, {32, 1}, {64, 0}};
    for (const auto& [duration, level] : Levels) {
        if (note.Duration() != duration) continue;
        const uint8_t flags = note.Data().U8(NoteRec::BeamFlags);
        note.Data().SetU8(NoteRec::BeamFlags, static_cast<uint8_t>((flags & ~0x70) | (level << 4)));
        return;
    }
}

// A copy of an attached item on another note; nil when it cannot be made.
TQVItem* CopyOnto(TQVNote& note, const TQVItem& source) {
    TQVItem* copy = CreateItem(source.ItemType(), &note);
    if (!copy) return nullptr;
    if (!copy->InOwnerList()) {
        delete copy;
        return nullptr;
    }
    copy->Assign(source);
    return copy;
}

void AddHalf(TQVRecord& first, TQVRecord& second, size_t offset) {
    const int value = first.U16(offset);
    second.SetU16(offset, static_cast<uint16_t>(value / 2));
    first.SetU16(offset, static_cast<uint16_t>(value - value / 2));
}

// Splits a note of its measure in two halves; the new second half.
TQVNote* SplitNote(TQVScore& score, TQVMeasure& measure, TQVNote& note) {
    TQVItem* item = CreateLockedItem(itNote, &measure, measure.FListLock);
    auto* half = dynamic_cast<TQVNote*>(item);
    if (!half) {
        delete item;
        return nullptr;
    }
    half->CopyRecord(note);
    half->VoiceRef = note.VoiceRef;
    half->FRunFlags |= RunFlag::Selected;
    TQVRecord& first = note.Data();
    TQVRecord& second = half->Data();
    AddHalf(first, second, NoteRec::Duration);
    AddHalf(first, second, NoteRec::Length);
    AddHalf(first, second, NoteRec::PlayLength);
    half->SetPosition(static_cast<uint16_t>(note.Position() + note.Length()));
    SetBeamLevel(note);
    second.SetU8(NoteRec::BeamFlags, first.U8(NoteRec::BeamFlags));
    measure.InsertItem(score.FindItemInsertIndex(&measure, half->VoiceRef, false, 0, half->Position()), half);

    // The halves are beamed as the measure beams new notes.
    const bool own = measure.Data().U8(MeasureRec::BeamStyleActive) != 0;
    const int style = own ? measure.Data().U8(MeasureRec::BeamStyle) : score.AutoJoin();
    auto link = [](TQVNote& n) { n.Data().SetBit(NoteRec::BeamFlags, 0, true); };
    if (style > 1) {
        if (const TQVMark* tuplet = measure.FindTupletAt(AddressOf(measure, &note), note.Position())) {
            const int end = tuplet->Position() + TupletSpan(*tuplet);
            if (note.Position() + note.Length() < end) link(note);
            if (half->Position() + half->Length() < end) link(*half);
        } else {
            measure.JoinByBeats(&note, false);
            measure.JoinByBeats(half, false);
        }
    } else if ((own && style == 1) ||
               (!own && style == 1 && half->Position() + half->Length() < MeasureLengthOf(measure))) {
        link(note);
        link(*half);
    }

    // Glissandos, falls and lifts go to both halves; a tie ties the halves
    // and the second half to where the tie went.
    const std::vector<TQVItem*> children(note.Children().begin(), note.Children().end());
    for (TQVItem* child : children) {
        const uint8_t type = child->ItemType();
        if (type == itGlissando || type == itFall || type == itLift) {
            CopyOnto(*half, *child);
        } else if (IsTie(child)) {
            // A span of 0 was the whole note's length.
            const int stored = child->Data().U16(LigaRec::Span);
            const int tieSpan = stored != 0 ? stored : note.Length() + half->Length();
            TQVItem* copy = CopyOnto(*half, *child);
            if (copy && half->Length() < tieSpan) {
                SetCurveSpan(*copy, tieSpan - half->Length());
                SetCurveSpan(*child, note.Length());
            }
        }
    }
    return half;
}

// The next note of a note's voice right after it, of the same pitch and
// written value.
TQVNote* JoinPartner(TQVMeasure& measure, const TQVNote& note) {
    const int tick = note.Position() + note.Length();
    for (TQVItem* item : measure.Items()) {
        if (item->ItemType() != itNote || item == &note) continue;
        auto* other = static_cast<TQVNote*>(item);
        if (other->VoiceCode() != note.VoiceCode() || other->Position() != tick ||
            other->Duration() != note.Duration())
            continue;
        // The played key; notes not laid out yet compare their pitch bytes.
        const bool laidOut = note.LayoutItem && other->LayoutItem;
        if (laidOut ? other->GetPlayKey() == note.GetPlayKey()
                    : other->GetPitchByte(false) == note.GetPitchByte(false))
            return other;
    }
    return nullptr;
}

// Joins a note with its partner, which is freed; false without one.
bool JoinNote(TQVMeasure& measure, TQVNote& note, std::unordered_set<TQVItem*>& done) {
    TQVNote* partner = JoinPartner(measure, note);
    if (!partner) return false;
    const int distance = note.Length();
    TQVItem* ownTie = nullptr;
    for (TQVItem* child : note.Children())
        if (IsTie(child)) {
            ownTie = child;
            break;
        }
    const int ownTieSpan = ownTie ? CurveSpan(*ownTie, note) : 0;
    TQVRecord& r = note.Data();
    const TQVRecord& p = partner->Data();
    r.SetU16(NoteRec::Duration, static_cast<uint16_t>(note.Duration() + partner->Duration()));
    r.SetU16(NoteRec::Length, static_cast<uint16_t>(note.Length() + partner->Length()));
    if (r.U16(NoteRec::PlayLength) != 0 && p.U16(NoteRec::PlayLength) != 0)
        r.SetU16(NoteRec::PlayLength,
                 static_cast<uint16_t>(r.U16(NoteRec::PlayLength) + p.U16(NoteRec::PlayLength)));
    SetBeamLevel(note);
    r.SetBit(NoteRec::BeamFlags, 0, p.U8(NoteRec::BeamFlags) & BeamLink);

    // The curves of the partner start on the note now and still end where
    // they ended: they grow by the distance between the two.
    bool tieMoved = false;
    const std::vector<TQVItem*> curves(partner->Children().begin(), partner->Children().end());
    for (TQVItem* curve : curves) {
        if (curve->ItemType() != itLiga) continue;
        const int span = CurveSpan(*curve, *partner) + distance;
        TQVItem* target = nullptr;
        if (IsTie(curve) && ownTie && !tieMoved) {
            ownTie->Assign(*curve);
            target = ownTie;
            tieMoved = true;
        } else {
            target = CopyOnto(note, *curve);
        }
        if (target) SetCurveSpan(*target, span);
    }
    // A tie that only joined the two halves has nothing left to tie.
    if (ownTie && !tieMoved && ownTieSpan <= distance) delete ownTie;
    done.insert(partner);
    delete partner;
    return true;
}

// A measure whose beams run on into the next one changes that one's notes
// too when it is beamed again.
void SaveNextMeasure(TQVCommand& command, TQVMeasure& measure) {
    TQVPart* part = measure.Part();
    if (!part || !measure.Data().Bit(MeasureRec::Flags, 4)) return;
    if (TQVMeasure* next = part->GetMeasure(measure.Index() + 1)) command.Frame().Save(next);
}

} // namespace

void TQVEditing::SplitNotePair(bool split) {
    TQVCommand command(FScore, split ? UndoKind::SplitPair : UndoKind::JoinPair);
    if (command.Refused()) return;
    const std::vector<TQVItem*> targets = command.WalkSelection();
    // Chord partners and joined partners are done with (or freed) once met.
    std::unordered_set<TQVItem*> done;
    for (TQVItem* item : targets) {
        if (done.contains(item) || item->ItemType() != itNote) continue;
        auto* note = static_cast<TQVNote*>(item);
        auto* measure = dynamic_cast<TQVMeasure*>(note->Owner());
        if (!measure) continue;
        std::vector<TQVNote*> chord = ChordPartners(*note);
        chord.insert(chord.begin(), note);
        for (TQVNote* n : chord)
            done.insert(n);
        bool changed = false;
        if (split) {
            std::vector<TQVNote*> halves;
            for (TQVNote* n : chord) {
                if (n->Duration() <= 8) continue;
                command.Save(n);
                if (TQVNote* half = SplitNote(FScore, *measure, *n)) halves.push_back(half);
                changed = true;
            }
            if (!changed) continue;
            SaveNextMeasure(command, *measure);
            const TQVVoiceRef key = AddressOf(*measure, note);
            if (halves.size() > 1)
                measure->SortChordNotes(key, halves.front()->Position(),
                                        !note->Data().Bit(NoteRec::ViewFlags, NoteFlag::BeamFromPrevious),
                                        true);
            measure->Rebeam(0, -1, true, nullptr, true);
            measure->SetAutoStems(note->FBeamGroup, key, false, true, note->Position());
        } else {
            for (TQVNote* n : chord) {
                if (!JoinPartner(*measure, *n)) continue;
                command.Save(n);
                changed = JoinNote(*measure, *n, done) || changed;
            }
            if (!changed) continue;
            SaveNextMeasure(command, *measure);
            measure->Rebeam(0, -1, true, nullptr, true);
        }
    }
    command.End();
}

} // namespace qv
