/*
 * Works out which alteration is in force for a pitch at a point of a measure, and uses it to place
 * notes on tablature strings and to respell notes after key or transposition changes. The
 * alteration starts from the key mark in the column layout, and accidentals on notes of the same
 * voice and pitch then override it in item order. One query rescans the measure, while
 * TQVAlterationsInForce keeps a running state for a measure that is being filled. Respelling
 * writes the pitch, then the accidental, then the tab position, because the fret depends on both.
 * The last routine refreshes stored velocities from the piece's levels.
 */
#include "model/part.h"

#include "model/columnlayout.h"
#include "model/mark.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoreview.h"

#include <algorithm>
#include <array>

namespace qv {

namespace {

// The alteration of an accidental kind; false for kinds that leave the
// alteration in force (microtone signs).
bool AccidentalAlteration(int kind, int& alteration) {
    switch (kind) {
    case 0: case 5: case 101: case 103: case 133: case 135: case 137: alteration = -1; return true;
    case 1: alteration = -2; return true;
    case 3: alteration = 2; return true;
    case 4: alteration = 0; return true;
    case 2: case 6: case 102: case 104: case 134: case 136: case 138: alteration = 1; return true;
    // The alteration stays as the caller set it, and NoteAlteration depends on that because it
    // ignores the result.
    default: return false;
    }
}

// The alteration of a free key's entry kind.
int FreeKeyAlteration(int kind) {
    // These numbers are not the accidental kinds above: 1 means -1 here but -2 there, and 102
    // means -1 here but 1 there, so the two tables cannot be merged.
    switch (kind) {
    case 1: case 102: case 104: case 134: case 136: case 138: return -1;
    case 2: return -2;
    case 3: case 103: case 105: case 135: case 137: case 139: return 1;
    case 4: return 2;
    default: return 0;
    }
}

// The staff counts too, so an accidental does not carry over to the same voice id on another
// staff.
bool SameVoice(const TQVVoiceRef& a, const TQVVoiceRef& b) {
    return a.PartIndex == b.PartIndex && a.VoiceId == b.VoiceId && a.StaffIndex == b.StaffIndex;
}

// The alteration the key signature of the measure's laid-out column gives a
// step in the part.
int ColumnKeyAlteration(const TQVPiece* piece, int partIndex, const TQVMeasure& measure, int step) {
    int alteration = 0;
    const TQVColumnLayout* layout = piece ? piece->GetColumnLayout(measure.Index()) : nullptr;
    // A negative part index turns into a huge unsigned value, so the single size check below
    // rejects it as well.
    const size_t part = static_cast<size_t>(partIndex);
    const TQVItem* key = layout && part < layout->Parts.size() ? layout->Parts[part].KeyMark : nullptr;
    // A missing key mark is null, the cast of null is null, and the result stays 0.
    if (const auto* mark = dynamic_cast<const TQVMark*>(key)) {
        if (mark->Value() == FreeKey) {
            // An entry holds the step in bits 8 to 11 and the kind in its low byte: 0x0302 is step
            // 3 with kind 2, which gives -2. Zero entries are empty slots, and the last entry for
            // a step wins.
            for (uint16_t entry : mark->KeyEntries())
                if (entry != 0 && ((entry >> 8) & 15) == step) alteration = FreeKeyAlteration(entry & 0xFF);
        } else if (KeyHasAccidental(step, mark->Value(), mark->KeyEntries())) {
            // KeyHasAccidental has already said that the step is altered, so only the direction is
            // left: values above 10 lower it, the others raise it.
            alteration = mark->Value() > 10 ? -1 : 1;
        }
    }
    return alteration;
}

// The alteration a note's concert accidentals leave in force after it;
// Alteration unchanged when it has none that alters.
void NoteAlteration(const TQVNote& note, int& alteration) {
    // When several children alter, the last one in child order decides.
    for (const TQVItem* child : note.Children()) {
        if (child->ItemType() != itAccidental || child->Data().Bit(MarkRec::ViewFlags, 4)) continue;
        AccidentalAlteration(child->Data().U8(MarkRec::Value), alteration);
    }
}

} // namespace

// Lets every matching note before the tick overwrite the key's alteration, so the last one in item
// order wins. The whole measure is scanned on each call, without assuming that the items are
// sorted by time.
int TQVPart::GetAccidentalAt(const TQVMeasure* measure, int octave, int tick, const TQVVoiceRef& voice,
                             int step) const {
    if (!measure) return 0;
    int alteration = ColumnKeyAlteration(FPiece, FPartIndex, *measure, step);
    for (const TQVItem* item : measure->Items()) {
        const auto* note = dynamic_cast<const TQVNote*>(item);
        if (!note || note->ItemType() != itNote) continue;
        const uint8_t pitch = note->GetPitchByte(false);
        // The pitch byte holds the octave in its high nibble and the step in its low one, so 0x42
        // is octave 4, step 2. Notes at the tick itself do not count; a caller that wants them
        // passes the tick plus one.
        if ((pitch & 15) != step || (pitch >> 4) != octave || note->Position() >= tick) continue;
        if (!SameVoice(MeasureItem::AddressOf(*measure, note), voice)) continue;
        NoteAlteration(*note, alteration);
    }
    return alteration;
}

// --- the alterations in force in a measure filled in order of time ----------------------

TQVAlterationsInForce::TQVAlterationsInForce(const TQVPart& part, const TQVMeasure& measure,
                                             const TQVVoiceRef& voice)
    : FPart(part), FMeasure(measure), FVoice(voice) {
    // All 16 values of a nibble get an entry, not just the seven steps, so TakeIn can index with
    // the raw low nibble of a pitch.
    for (int step = 0; step < 16; ++step)
        FKey[static_cast<size_t>(step)] = ColumnKeyAlteration(part.Piece(), part.PartIndex(), measure, step);
    Forget();
}

// Drops what the notes contributed but keeps the key's alterations. TakeIn never goes back over
// items it has passed, so a change among those needs this call before the state is right again.
void TQVAlterationsInForce::Forget() {
    for (auto& steps : FNotes) steps.fill(NoNote);
    FTaken = 0;
}

// Takes in the items from FTaken up to, but not including, place. A place at or before FTaken does
// nothing, so calls have to move forward through the measure.
void TQVAlterationsInForce::TakeIn(int place) {
    place = std::min(place, FMeasure.GetItemCount());
    for (; FTaken < place; ++FTaken) {
        const auto* note = dynamic_cast<const TQVNote*>(FMeasure.GetItem(FTaken));
        if (!note || note->ItemType() != itNote) continue;
        if (!SameVoice(MeasureItem::AddressOf(FMeasure, note), FVoice)) continue;
        const uint8_t pitch = note->GetPitchByte(false);
        int8_t& inForce = FNotes[pitch >> 4][pitch & 15];
        // The first note of a pitch starts from the key, later ones from what the previous note
        // left, so a note without an accidental passes the value on unchanged.
        int alteration = inForce == NoNote ? FKey[pitch & 15] : inForce;
        NoteAlteration(*note, alteration);
        inForce = static_cast<int8_t>(alteration);
    }
}

int TQVAlterationsInForce::KeyAlteration(int step) const {
    if (step < 0 || step > 15) return ColumnKeyAlteration(FPart.Piece(), FPart.PartIndex(), FMeasure, step);
    return FKey[static_cast<size_t>(step)];
}

// There is no tick here: the answer covers exactly the items that TakeIn has passed so far.
int TQVAlterationsInForce::At(int octave, int step) const {
    const int key = KeyAlteration(step);
    // An octave outside 0 to 15 has no slot, so only the key can decide.
    if (octave < 0 || octave > 15 || step < 0 || step > 15) return key;
    const int8_t inForce = FNotes[static_cast<size_t>(octave)][static_cast<size_t>(step)];
    return inForce == NoNote ? key : inForce;
}

// --- tablature ---------------------------------------------------------------------------

namespace {

// Semitones of the seven steps above the start of their octave. A key number is this value plus 12
// times the octave plus the alteration: step 2 in octave 4 lowered by one is 4 + 48 - 1 = 51.
// RespellPitches uses the same sum backwards to find the alteration.
constexpr int PartStepSemitone[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int TabStrings = 12;

} // namespace

// Gives the note the free string that reaches its key with the lowest fret. The note keeps its old
// string and fret when it is in another part, has no tablature staff, or fits on no string.
void TQVPart::AssignTabPosition(TQVItem* item) {
    auto* note = dynamic_cast<TQVNote*>(item);
    TQVMeasure* measure = note ? note->GetMeasure() : nullptr;
    if (!measure || measure->Part() != this) return;
    const int staffIndex = note->VoiceCode() >> 4;
    const TQVStaff* staff = nullptr;
    // In a synchronized part the first tablature staff serves every note, whatever staff its voice
    // code names.
    if (IsSynchronized()) {
        for (const TQVStaff* s : FStaves)
            if (s->Tablature()) {
                staff = s;
                break;
            }
    } else {
        staff = GetStaff(staffIndex);
    }
    if (!staff || !staff->Tablature()) return;

    // The strings the other notes of the chord hold.
    std::array<bool, TabStrings> used{};
    for (const TQVItem* other : measure->Items()) {
        if (other == note || other->ItemType() != itNote) continue;
        const auto* n = static_cast<const TQVNote*>(other);
        // A chord here is every note at the same position on the same staff, so different voices
        // compete for the same strings.
        if (n->Position() != note->Position() || (n->VoiceCode() >> 4) != staffIndex) continue;
        const int string = n->Data().U8(NoteRec::TabString);
        // A stored fret of 0 means the note has no tab position yet, so its string number does not
        // block a string.
        if (n->Data().U8(NoteRec::TabFret) != 0 && string < TabStrings)
            used[static_cast<size_t>(string)] = true;
    }
    const uint8_t pitch = note->GetPitchByte(false);
    // The table has seven steps, so larger nibble values are held at the last one.
    const int step = std::min(pitch & 15, 6);
    const int octave = pitch >> 4;
    // The tick is one past the note, so that the note's own accidental counts in the lookup.
    const int key =
        PartStepSemitone[step] + octave * 12 +
        GetAccidentalAt(measure, octave, note->Position() + 1, MeasureItem::AddressOf(*measure, note), step);
    int best = -1;
    int bestDistance = 0;
    const int strings = std::min<int>(staff->LineCount(), TabStrings);
    for (int string = 0; string < strings; ++string) {
        if (used[static_cast<size_t>(string)]) continue;
        const int open = staff->GetStringTuning(string);
        // The frets of a string run from 0 to FretCount - 1: with an open key of 40 and 24 frets,
        // keys 40 to 63 fit.
        if (key < open || key >= open + staff->FretCount()) continue;
        // The comparison is strict, so on a tie the string with the lower index stays.
        if (best < 0 || key - open < bestDistance) {
            best = string;
            bestDistance = key - open;
        }
    }
    if (best < 0) return;
    note->Data().SetU8(NoteRec::TabString, static_cast<uint8_t>(best));
    // The fret is stored one higher, which leaves 0 free for "none": key 45 on a string tuned to
    // 40 is fret 5 and is stored as 6.
    note->Data().SetU8(NoteRec::TabFret, static_cast<uint8_t>(bestDistance + 1));
}

// An accidental holds for later notes of the same pitch, so a change on one note can move the
// frets of those after it. This reassigns the notes with the same voice id and pitch byte from the
// note's position on.
void TQVPart::UpdateTabPositions(TQVItem* item, bool afterOnly) {
    auto* note = dynamic_cast<TQVNote*>(item);
    TQVMeasure* measure = note ? note->GetMeasure() : nullptr;
    if (!measure) return;
    const int voiceId = MeasureItem::AddressOf(*measure, note).VoiceId;
    const uint8_t pitch = note->GetPitchByte(false);
    const int tick = note->Position();
    const std::vector<TQVItem*> items(measure->Items().begin(), measure->Items().end());
    for (TQVItem* other : items) {
        if (other->ItemType() != itNote) continue;
        const auto* n = static_cast<const TQVNote*>(other);
        if (MeasureItem::AddressOf(*measure, n).VoiceId != voiceId || n->GetPitchByte(false) != pitch)
            continue;
        // With afterOnly, notes at the tick itself are left alone, the given one included.
        if (n->Position() < tick || (afterOnly && n->Position() == tick)) continue;
        AssignTabPosition(other);
    }
}

void TQVPart::UpdateStaffTabPositions(int staff) {
    // In a synchronized part the notes are taken from staff 0; AssignTabPosition then finds the
    // tablature staff by itself.
    const int target = IsSynchronized() ? 0 : staff;
    for (const TQVMeasure* measure : FMeasures) {
        const std::vector<TQVItem*> items(measure->Items().begin(), measure->Items().end());
        for (TQVItem* item : items)
            if (item->ItemType() == itNote && (item->Data().U8(NoteRec::VoiceCode) >> 4) == target)
                UpdateTabPositions(item, false);
    }
}

// --- spelling after key and transposition changes ----------------------------------------------

namespace {

// The last key signature of the part before a measure.
const TQVItem* KeyBefore(const TQVPart& part, int measure) {
    // Both loops run backwards, so the first key signature met is the latest one before the
    // measure.
    for (int m = measure - 1; m >= 0; --m) {
        const TQVMeasure* previous = part.GetMeasure(m);
        if (!previous) continue;
        for (int i = previous->GetItemCount() - 1; i >= 0; --i)
            if (previous->GetItem(i)->ItemType() == itKeySignature) return previous->GetItem(i);
    }
    return nullptr;
}

// The key signature in force at a tick of a measure: the measure's latest one
// before the tick, else the part's last one before the measure.
const TQVItem* KeyInForceAt(const TQVPart& part, int measure, int tick) {
    const TQVItem* found = nullptr;
    if (const TQVMeasure* m = part.GetMeasure(measure))
        for (const TQVItem* item : m->Items()) {
            if (item->ItemType() != itKeySignature) continue;
            const int at = MeasureItem::StartOf(item);
            // A key exactly at the tick is not counted, because RespellPitches meets that one in
            // its own walk. Of two keys at the same tick, the later item wins.
            if (at < tick && (!found || at >= MeasureItem::StartOf(found))) found = item;
        }
    return found ? found : KeyBefore(part, measure);
}

// The grace notes of the measure's grace-note groups.
std::vector<TQVNote*> GraceNotesOf(const TQVMeasure& measure) {
    std::vector<TQVNote*> notes;
    for (TQVItem* item : measure.Items()) {
        if (item->ItemType() != itGraceGroup) continue;
        const auto* group = static_cast<const TQVVorschlag*>(item);
        for (int i = 0; i < group->GetNoteCount(); ++i)
            if (auto* n = dynamic_cast<TQVNote*>(group->GetNote(i))) notes.push_back(n);
    }
    return notes;
}

} // namespace

// Recomputes the written pitches from the start up to the part's next key signature, then the
// stems.
void TQVPart::UpdateNotesAfterKeyChange(int fromMeasure, int fromTick, TQVUndoRecord* undoRecord, int mode,
                                        TQVItem* keyMark) {
    TQVScore* score = Score();
    if (fromMeasure < 0 || fromMeasure >= GetMeasureCount()) return;
    // The change holds up to the next key signature of the part.
    int lastMeasure = GetMeasureCount() - 1;
    int stopTick = -1;
    for (int m = fromMeasure; m < GetMeasureCount() && stopTick < 0; ++m) {
        for (const TQVItem* item : GetMeasure(m)->Items()) {
            // The key mark that was changed must not end its own range, so it is passed over.
            if (item->ItemType() != itKeySignature || item == keyMark) continue;
            const int tick = MeasureItem::StartOf(item);
            if (m == fromMeasure && tick <= fromTick) continue;
            lastMeasure = m;
            stopTick = tick;
            break;
        }
    }
    for (int m = lastMeasure; m >= fromMeasure; --m) {
        TQVMeasure* measure = GetMeasure(m);
        // The measure is saved before anything in it changes, so that undo gets the old state.
        if (score) score->UndoSaveMeasure(undoRecord, measure, -1);
        // The notes are gathered first, so the loops that call UpdateWrittenPitch do not walk the
        // live item list.
        std::vector<TQVNote*> notes;
        for (TQVItem* item : measure->Items()) {
            if (item->ItemType() != itNote) continue;
            const int tick = MeasureItem::StartOf(item);
            if (m == fromMeasure && tick < fromTick) continue;
            if (m == lastMeasure && stopTick >= 0 && tick >= stopTick) continue;
            notes.push_back(static_cast<TQVNote*>(item));
        }
        for (int staff = 0; staff < GetStaffCount(); ++staff) {
            for (TQVNote* note : notes)
                if ((note->VoiceCode() >> 4) == staff) measure->UpdateWrittenPitch(note, keyMark, 0, mode);
            for (TQVNote* note : GraceNotesOf(*measure))
                if ((note->VoiceCode() >> 4) == staff) measure->UpdateWrittenPitch(note, keyMark, 0, mode);
        }
        // Stems wait until the notes of all staves have their new written pitches.
        for (TQVNote* note : notes)
            measure->SetAutoStems(note->FBeamGroup, MeasureItem::AddressOf(*measure, note), false, true,
                                  note->Position());
    }
}

// Derives each spelling from the play key and the key signature in force, while a table of
// alterations by octave and step tells where an accidental has to be shown. Each voice is walked
// separately, then the grace notes.
void TQVPart::RespellPitches(int fromMeasure, int fromTick, TQVUndoRecord* undoRecord, bool toNextKey) {
    TQVScore* score = Score();
    // A negative start means the cursor's measure in the active window, or measure 0 without a
    // window.
    if (fromMeasure < 0) {
        const TQVScoreView* window = score ? score->GetActiveWindow() : nullptr;
        fromMeasure = window ? window->FCursorMeasure : 0;
    }
    // Up to the next key signature after the start: the notes from there on
    // are spelled in that key already.
    int lastMeasure = GetMeasureCount() - 1;
    // Stays -1 when toNextKey is false or no further key exists, and the walk then runs to the end
    // of the part.
    int stopTick = -1;
    for (int m = std::max(fromMeasure, 0); toNextKey && m < GetMeasureCount() && stopTick < 0; ++m)
        for (const TQVItem* item : GetMeasure(m)->Items()) {
            if (item->ItemType() != itKeySignature) continue;
            const int tick = MeasureItem::StartOf(item);
            if (m == fromMeasure && tick <= fromTick) continue;
            lastMeasure = m;
            stopTick = tick;
            break;
        }
    const auto stopped = [&](int m, int tick) { return m == lastMeasure && stopTick >= 0 && tick >= stopTick; };
    const int transposition = GetTransposition(-1);
    // Started inside a measure, the walk skips the measure's keys before the
    // start: the key state begins from the key in force at the start.
    const TQVItem* keyInForce = KeyInForceAt(*this, fromMeasure, fromTick);

    MeasureItem::TKeyAlterations state{};
    auto fill = [&](const TQVItem* key) { MeasureItem::FillKeyAlterations(state, key); };
    auto respell = [&](TQVNote& note, const TQVItem* key) {
        // A note the layout has given no play key yet keeps its spelling.
        if (note.GetPlayKey() == 0) return;
        // The play key includes the transposition: play key 60 with a transposition of -2 is
        // spelled as concert key 62.
        const int p = std::clamp(note.GetPlayKey() - transposition, 0, 127);
        const int k = key ? key->Data().U8(MarkRec::Value) : 0;
        const int m = key && key->Data().Bit(MarkRec::ViewFlags, 0) ? 9 : 0;
        int step = 0;
        int octave = 0;
        SpellMidiKey(p, k == FreeKey ? 0 : k, m, step, octave);
        octave = std::clamp(octave, 0, 9);
        // What is left after octave and step is the alteration. For key 70 spelled as octave 5,
        // step 5, it is 70 - 60 - 9 = 1.
        int h = p - 12 * octave - PartStepSemitone[step];
        // A pitch the new key does not hold keeps the spelling it had (a
        // B flat stays B flat against a key of sharps, not A sharp), when
        // that spelling reaches it.
        const uint8_t had = note.Data().U8(NoteRec::Pitch);
        const int hadStep = had & 0x0F, hadOctave = had >> 4;
        if (h != state[static_cast<size_t>(octave)][static_cast<size_t>(step)] && hadStep < 7 && hadOctave <= 9) {
            // The old spelling is measured the same way: key 70 as octave 5, step 6 gives 70 - 60
            // - 11 = -1, which is within two semitones, so that spelling is kept.
            const int hadAlteration = p - 12 * hadOctave - PartStepSemitone[hadStep];
            if (hadAlteration >= -2 && hadAlteration <= 2) {
                step = hadStep;
                octave = hadOctave;
                h = hadAlteration;
            }
        }
        note.Data().SetU8(NoteRec::Pitch, static_cast<uint8_t>((octave << 4) | step));
        // Taken only after the old spelling may have replaced step and octave, so that it is the
        // slot of the pitch actually stored.
        int& entry = state[static_cast<size_t>(octave)][static_cast<size_t>(step)];
        // One concert accidental at most, and only where the key state needs it.
        TQVItem* first = nullptr;
        // Runs backwards so that deleting a child does not shift those still to be visited. The
        // concert accidental with the lowest index survives.
        for (int i = note.GetChildCount() - 1; i >= 0; --i) {
            TQVItem* child = note.GetChild(i);
            if (child->ItemType() != itAccidental || child->Data().Bit(MarkRec::ViewFlags, 4)) continue;
            if (first) delete first;
            first = child;
        }
        const uint8_t kind = h >= -2 && h <= 2 ? AccidentalKindOf(h) : AccidentalKind::Natural;
        // The state already gives this alteration, so an accidental would be redundant; deleting
        // null does nothing.
        if (h == entry) {
            delete first;
        } else if (first) {
            first->Data().SetU8(MarkRec::Value, kind);
        } else if (TQVItem* mark = CreateItem(itAccidental, &note)) {
            // A mark that did not get into the note's child list has no owner and has to be
            // deleted here.
            if (!mark->InOwnerList())
                delete mark;
            else
                mark->Data().SetU8(MarkRec::Value, kind);
        }
        // Later notes of this pitch in the voice are now compared with this alteration, not with
        // the key's.
        entry = h;
        // Comes last, because the tab position is computed from the pitch byte and accidentals
        // just written.
        UpdateTabPositions(&note, false);
    };

    for (int m = std::max(fromMeasure, 0); m <= lastMeasure; ++m) {
        TQVMeasure* measure = GetMeasure(m);
        if (score) score->UndoSaveMeasure(undoRecord, measure, -1);
        const TQVItem* measureKey = keyInForce;
        for (int v = 0; v < GetVoiceCount(); ++v) {
            const TQVItem* key = keyInForce;
            // Each voice starts again from the key, since accidentals of one voice do not count in
            // another.
            fill(key);
            int keysMet = 0;
            for (TQVItem* item : measure->Items()) {
                const int tick = MeasureItem::StartOf(item);
                if (item->ItemType() == itKeySignature) {
                    // Keys before the start are already covered by keyInForce.
                    if (m == fromMeasure && tick < fromTick) continue;
                    if (++keysMet > 1) break;
                    key = item;
                    measureKey = item;
                    // A new key signature also wipes the accidentals collected so far in the
                    // measure.
                    fill(key);
                    continue;
                }
                if (item->ItemType() != itNote || MeasureItem::AddressOf(*measure, item).VoiceId != v)
                    continue;
                if ((m == fromMeasure && tick < fromTick) || stopped(m, tick)) continue;
                respell(*static_cast<TQVNote*>(item), key);
            }
        }
        // Grace notes get a fresh state, so accidentals on the main notes do not affect them;
        // among themselves they share it.
        fill(measureKey);
        for (TQVNote* note : GraceNotesOf(*measure))
            if (!stopped(m, note->Position())) respell(*note, measureKey);
        keyInForce = measureKey;
        // The next measure starts from the last key signature in item order, including one at
        // which the voice walk stopped.
        for (int i = measure->GetItemCount() - 1; i >= 0; --i)
            if (measure->GetItem(i)->ItemType() == itKeySignature) {
                keyInForce = measure->GetItem(i);
                break;
            }
    }
}

void TQVPart::UpdateTransposedPitches(TQVUndoRecord* undoRecord, int from) {
    for (int m = std::max(from, 0); m < GetMeasureCount(); ++m)
        GetMeasure(m)->UpdateTransposedPitches(undoRecord, nullptr);
}

// --- velocities ---------------------------------------------------------------------------

void TQVPart::UpdateVelocitiesFrom(int measureIndex, int tick, bool all, TQVUndoRecord* undoRecord) {
    if (measureIndex < 0 || measureIndex >= GetMeasureCount() || !FPiece) return;
    TQVScore* score = Score();
    // With all, the range is every note from the tick to the end of the part; without it, only the
    // notes exactly at the tick in this one measure.
    const int last = all ? GetMeasureCount() - 1 : measureIndex;
    for (int m = measureIndex; m <= last; ++m) {
        TQVMeasure* measure = GetMeasure(m);
        bool saved = false;
        for (TQVItem* item : measure->Items()) {
            if (item->ItemType() != itNote) continue;
            const int at = MeasureItem::StartOf(item);
            if (m == measureIndex && (all ? at < tick : at != tick)) continue;
            const int level = FPiece->GetVelocityAt(measure, at, MeasureItem::AddressOf(*measure, item));
            const int velocity = score ? score->AdjustVelocity(item->Data().U8(NoteRec::BeamFlags), level)
                                       : std::clamp(level, 0, 127);
            const auto value = static_cast<uint8_t>(std::clamp(velocity, 0, 127));
            // Unchanged notes are skipped before the undo step, so a measure is saved only when
            // one of its velocities really changes, and then once.
            if (value == item->Data().U8(NoteRec::Velocity)) continue;
            if (!saved && undoRecord && score) score->UndoSaveMeasure(undoRecord, measure, -1);
            saved = true;
            item->Data().SetU8(NoteRec::Velocity, value);
        }
    }
}

} // namespace qv
