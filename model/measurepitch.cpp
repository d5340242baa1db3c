// Accidentals that hold through a measure, and the written pitches of the
// notes of transposing parts.
#include "model/measure.h"

#include "model/mark.h"
#include "model/measureitems.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"

#include <algorithm>
#include <array>

namespace qv {

using namespace MeasureItem;

namespace {

constexpr int StepSemitone[7] = {0, 2, 4, 5, 7, 9, 11};
// Semitone above a tonic to step: the major and the minor spelling.
constexpr int MajorSteps[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
// The tables differ at 3, 8 and 10 semitones, where minor takes the next step up: 3 semitones are
// step 1 in major and step 2, the minor third, in minor.
constexpr int MinorSteps[12] = {0, 0, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6};

using TAlterations = TKeyAlterations;
constexpr int Octaves = std::tuple_size_v<TKeyAlterations>;

int Mod(int value, int divisor) {
    // The % operator keeps the sign of the dividend, so a plain -3 % 12 is -3; adding the divisor
    // gives 9, usable as a table index.
    return ((value % divisor) + divisor) % divisor;
}

bool IsAccidentalOf(const TQVItem* child, bool written) {
    // Bit 4 separates the two sets of marks a note can hold: set for the written pitch, clear for
    // the concert pitch.
    return child->ItemType() == itAccidental && child->Data().Bit(MarkRec::ViewFlags, 4) == written;
}

// The alteration of an accidental kind; false for kinds that leave the
// alteration in force.
bool KindAlteration(int kind, int& alteration) {
    // The default leaves the output untouched as well as returning false, so callers keep the
    // alteration they had from the key or an earlier mark.
    switch (kind) {
    case 0:
    case 5:
    case 101:
    case 103:
    case 133:
    case 135:
    case 137:
        alteration = -1;
        return true;
    case 1:
        alteration = -2;
        return true;
    case 2:
    case 6:
    case 102:
    case 104:
    case 134:
    case 136:
    case 138:
        alteration = 1;
        return true;
    case 3:
        alteration = 2;
        return true;
    case 4:
        alteration = 0;
        return true;
    default:
        return false;
    }
}

// The accidental code the layout reads: 65 flat, 66 double flat, 1 sharp,
// 2 double sharp, 128 natural.
uint8_t AccidentalCode(int alteration) {
    switch (alteration) {
    case -1:
        return 65;
    case -2:
        return 66;
    case 1:
        return 1;
    case 2:
        return 2;
    default:
        return 128;
    }
}

int& Entry(TAlterations& table, uint8_t pitch) {
    // The octave nibble reaches 15 but the table has ten rows, and the step nibble may exceed 6.
    // Both are limited: 0xB3 uses row 9, column 3.
    const size_t octave = std::min<size_t>(pitch >> 4, Octaves - 1);
    return table[octave][std::min<size_t>(pitch & 15, 6)];
}

// Frees the note's accidentals of one kind of pitch.
void FreeAccidentals(TQVNote& note, bool written) {
    // Counting down keeps the indexes of the children still to be visited valid while others are
    // deleted.
    for (int i = note.GetChildCount() - 1; i >= 0; --i) {
        TQVItem* child = note.GetChild(i);
        if (IsAccidentalOf(child, written)) delete child;
    }
}

// The note's first accidental of that kind of pitch, made when missing.
TQVItem* EnsureAccidental(TQVNote& note, bool written) {
    for (TQVItem* child : note.Children())
        if (IsAccidentalOf(child, written)) return child;
    TQVItem* mark = CreateItem(itAccidental, &note);
    if (!mark) return nullptr;
    // A mark that did not get into the note's child list has no owner to free it, so it is deleted
    // here and the caller gets null.
    if (!mark->InOwnerList()) {
        delete mark;
        return nullptr;
    }
    // The kind bit must be set before the mark is returned, or the next IsAccidentalOf search
    // could miss it and a second mark would be made.
    mark->Data().SetBit(MarkRec::ViewFlags, 4, written);
    return mark;
}

void SetAccidental(TQVNote& note, bool written, int alteration) {
    if (TQVItem* mark = EnsureAccidental(note, written)) {
        mark->Data().SetU8(MarkRec::Value, AccidentalKindOf(alteration));
        // Keep one mark of the kind only.
        for (int i = note.GetChildCount() - 1; i >= 0; --i) {
            TQVItem* child = note.GetChild(i);
            if (child != mark && IsAccidentalOf(child, written)) delete child;
        }
    }
    // The note's accidental code is set even when no mark could be created.
    note.SetAccidental(written, AccidentalCode(alteration));
}

} // namespace

// --- accidentals that hold for the following notes --------------------------------------

namespace {

// The first note of a voice with a pitch after a tick, with its accidental
// (nil when it has none), and the last accidental of that pitch before the
// tick (-1 when there is none).
struct TNextSamePitch {
    TQVNote* Note = nullptr;
    TQVItem* Accidental = nullptr;
    int Recorded = -1;
};

// The walk stops at the first match after the tick, so it relies on the items standing in time
// order. Pitch is compared as a whole byte, octave included, so an accidental has no effect here
// on the same step in another octave. Only direct items of type itNote count.
TNextSamePitch FindNextSamePitch(const TQVItemList& items, int pitch, bool sounding, int tick, int staffVoice) {
    TNextSamePitch found;
    for (TQVItem* item : items) {
        if (item->ItemType() != itNote) continue;
        auto* note = static_cast<TQVNote*>(item);
        if (note->VoiceCode() != staffVoice || note->GetPitchByte(!sounding) != pitch) continue;
        TQVItem* accidental = nullptr;
        for (TQVItem* child : note->Children())
            if (IsAccidentalOf(child, !sounding)) accidental = child;
        if (note->Position() < tick) {
            // A note without a mark does not reset this, so the latest marked note before the tick
            // decides.
            if (accidental) found.Recorded = accidental->Data().U8(MarkRec::Value);
            continue;
        }
        // Notes at the tick itself belong to the change being made and are neither the source nor
        // the target of a correction.
        if (note->Position() == tick) continue;
        found.Note = note;
        found.Accidental = accidental;
        break;
    }
    return found;
}

} // namespace

// Returns true when the next note was changed. Say a kind 2 mark is added: a next note already
// marked 2 loses its mark, one marked otherwise stays as it is, and an unmarked one receives the
// mark that held before the tick, or a natural when there was none.
bool TQVMeasure::FixNextAccidentalOnAdd(int kind, int pitch, bool sounding, int tick, int staffVoice) {
    const TNextSamePitch next = FindNextSamePitch(FItems, pitch, sounding, tick, staffVoice);
    if (!next.Note) return false;
    if (next.Accidental) {
        // The new accidental makes the next one redundant.
        if (next.Accidental->Data().U8(MarkRec::Value) != kind) return false;
        delete next.Accidental;
        return true;
    }
    TQVItem* mark = EnsureAccidental(*next.Note, !sounding);
    if (!mark) return false;
    mark->Data().SetU8(MarkRec::Value,
                       static_cast<uint8_t>(next.Recorded >= 0 ? next.Recorded : AccidentalKind::Natural));
    return true;
}

void TQVMeasure::FixNextAccidentalOnRemove(int kind, int pitch, bool sounding, bool keepNatural, int tick,
                                           int staffVoice) {
    // The accidental at the tick itself is not looked at, so this works whether or not the caller
    // has already deleted it; its kind comes in as a parameter.
    const TNextSamePitch next = FindNextSamePitch(FItems, pitch, sounding, tick, staffVoice);
    if (!next.Note) return;
    if (next.Accidental) {
        const int own = next.Accidental->Data().U8(MarkRec::Value);
        // The next mark goes when it only repeats what holds again after the removal: with kind 2
        // before the tick, a natural at it and kind 2 after it, the last is redundant. A natural
        // that only cancelled the removed mark goes too, unless keepNatural is set. With nothing
        // recorded, -1 matches no kind.
        if (own == next.Recorded ||
            (!keepNatural && kind != AccidentalKind::Natural && own == AccidentalKind::Natural))
            delete next.Accidental;
        return;
    }
    // The next note needs what the removed accidental gave it.
    if (TQVItem* mark = EnsureAccidental(*next.Note, !sounding))
        mark->Data().SetU8(MarkRec::Value, static_cast<uint8_t>(kind));
}

// --- written pitches ------------------------------------------------------------------------

void TQVMeasure::UpdateTransposedPitches(TQVUndoRecord* undo, TQVNote* target) {
    // Derives the written pitches from the concert pitches plus the part's transposition. With a
    // target, only that note is respelled, after the notes before it have put their accidentals in
    // force. Without one, each voice is walked in item order.
    if (!FPart) return;
    TQVScore* score = FPart->Score();
    const int transposition = FPart->GetTransposition(-1);
    // The undo copy is taken before the test for a zero transposition, so the measure is saved
    // even if nothing changes.
    if (undo && score) score->UndoSaveMeasure(undo, this, -1);
    if (transposition == 0) return;

    // The written pitches are spelled in the column's key; the concert
    // pitches read the part's key (the column's without one).
    const TQVColumnLayout* layout = LayoutOf(*this);
    const TQVItem* writtenKey = layout ? layout->KeyMark : nullptr;
    const TQVItem* soundingKey = writtenKey;
    if (layout && static_cast<size_t>(FPart->PartIndex()) < layout->Parts.size() &&
        layout->Parts[static_cast<size_t>(FPart->PartIndex())].KeyMark)
        soundingKey = layout->Parts[static_cast<size_t>(FPart->PartIndex())].KeyMark;
    const int code = writtenKey ? writtenKey->Data().U8(MarkRec::Value) : 0;
    const int keyCode = code == FreeKey ? 0 : code;
    const bool minor = writtenKey && writtenKey->Data().Bit(MarkRec::ViewFlags, 0);
    // The tonic as a semitone from 0 to 11: each code below 10 adds a fifth, each code above 10 a
    // fourth, and minor lies 9 semitones higher. Code 2 gives 14 mod 12 = 2 in major and 23 mod 12
    // = 11 in minor; code 12 gives 10.
    const int tonic = Mod((keyCode < 10 ? 7 * keyCode : 5 * (keyCode - 10)) + (minor ? 9 : 0), 12);
    // For codes above 10 the tonic is named on the higher step. Code 12 has tonic 10, which the
    // table alone would put on step 5; looking up 11 gives step 6, so it reads as B flat and not A
    // sharp.
    const int tonicStep = keyCode > 10 ? MajorSteps[(tonic + 1) % 12] : MajorSteps[tonic];

    TAlterations written{};
    TAlterations sounding{};
    // Both tables start again from the keys, which drops the accidentals gathered from another
    // voice or grace group.
    auto refill = [&]() {
        FillKeyAlterations(written, writtenKey);
        FillKeyAlterations(sounding, soundingKey);
    };
    auto applyConcert = [&](const TQVNote& note) {
        for (const TQVItem* child : note.Children()) {
            int alteration = 0;
            if (IsAccidentalOf(child, false) && KindAlteration(child->Data().U8(MarkRec::Value), alteration))
                Entry(sounding, note.GetPitchByte(false)) = alteration;
        }
    };
    auto applyWritten = [&](const TQVNote& note) {
        for (const TQVItem* child : note.Children()) {
            int alteration = 0;
            if (IsAccidentalOf(child, true) && KindAlteration(child->Data().U8(MarkRec::Value), alteration))
                Entry(written, note.GetPitchByte(true)) = alteration;
        }
    };
    auto spell = [&](TQVNote& note) {
        // The note's own concert accidentals must be in the table first, because the key below is
        // computed from it.
        applyConcert(note);
        const uint8_t pitch = note.GetPitchByte(false);
        // Concert pitch 0x50 with transposition 2 and no alteration gives 0 + 2 + 60 = 62. In
        // written key code 2 that is degree 0 on step 1, so the written pitch is 0x51 with no
        // accidental.
        int key = StepSemitone[std::min(pitch & 15, 6)] + transposition + 12 * (pitch >> 4) +
                  Entry(sounding, pitch);
        if (note.Data().U8(NoteRec::HeadStyle) == 3) key += 12;
        key = std::clamp(key, 0, 127);
        const int degree = Mod(key - tonic, 12);
        // Two degrees are moved up a step so that they read as flats: 10 semitones above a major
        // tonic is a flat seventh, and 1 semitone above a minor tonic is a flat second.
        int step =
            minor ? MinorSteps[degree] + (degree == 1 ? 1 : 0) : MajorSteps[degree] + (degree == 10 ? 1 : 0);
        step = (step + tonicStep) % 7;
        int octave = key / 12;
        // A spelling across the octave border needs the neighbouring octave. Key 60 on step 6 has
        // distance -11 and goes to octave 4 as B sharp; key 59 on step 0 has distance 11 and goes
        // to octave 5 as C flat.
        const int distance = key % 12 - StepSemitone[step];
        if (distance <= -11) --octave;
        if (distance >= 11) ++octave;
        octave = std::clamp(octave, 0, 15);
        const auto writtenPitch = static_cast<uint8_t>((octave << 4) | step);
        note.Data().SetU8(NoteRec::WrittenPitch, writtenPitch);
        const int needed = key - 12 * octave - StepSemitone[step];
        // A mark is needed only where the alteration differs from the one in force on that line or
        // space.
        if (needed == Entry(written, writtenPitch)) {
            FreeAccidentals(note, true);
            note.SetAccidental(true, 0);
        } else {
            SetAccidental(note, true, needed);
        }
        // Later notes compare with this value, so it is stored after the comparison and before the
        // next note is spelled.
        Entry(written, writtenPitch) = needed;
        SetAutoStems(note.FBeamGroup, AddressOf(*this, &note), true, false, note.Position());
    };
    auto notesOf = [](const TQVItemList& list, int voiceId, const TQVMeasure& measure) {
        std::vector<TQVNote*> notes;
        for (TQVItem* item : list)
            if (IsNote(item) && AddressOf(measure, item).VoiceId == voiceId)
                notes.push_back(static_cast<TQVNote*>(item));
        return notes;
    };

    if (target) {
        refill();
        const int voiceId = AddressOf(*this, target).VoiceId;
        // A note in a grace group is preceded only by the notes of its group, matching the full
        // pass, which also starts each group from the bare keys.
        auto* group = dynamic_cast<TQVVorschlag*>(target->Owner());
        std::vector<TQVNote*> notes;
        if (group) {
            for (int i = 0; i < group->GetNoteCount(); ++i)
                if (auto* n = dynamic_cast<TQVNote*>(group->GetNote(i))) notes.push_back(n);
        } else {
            notes = notesOf(FItems, voiceId, *this);
        }
        for (const TQVNote* n : notes) {
            // Accidentals of notes from the target onwards must not influence its spelling.
            if (n == target) break;
            applyConcert(*n);
            applyWritten(*n);
        }
        spell(*target);
        return;
    }
    for (int v = 0; v < FPart->GetVoiceCount(); ++v) {
        refill();
        for (TQVNote* note : notesOf(FItems, v, *this))
            spell(*note);
        // Grace groups come after the voice's main notes and refill the tables for themselves, so
        // their accidentals do not reach the main notes or one another.
        for (TQVItem* item : FItems) {
            if (item->ItemType() != itGraceGroup || AddressOf(*this, item).VoiceId != v) continue;
            auto* group = static_cast<TQVVorschlag*>(item);
            refill();
            for (int i = 0; i < group->GetNoteCount(); ++i)
                if (auto* n = dynamic_cast<TQVNote*>(group->GetNote(i))) spell(*n);
        }
    }
}

// Moves a note to a new key or by a transposition. The order matters: read the old MIDI key,
// release the old accidentals' hold on later notes, store the new pitch, then apply the new
// accidentals to later notes. Notes with bit 6 of StemFlags set are left alone.
void TQVMeasure::UpdateWrittenPitch(TQVNote* note, const TQVItem* keyMark, int transposition, int direction) {
    if (!note || !FPart || note->Data().Bit(NoteRec::StemFlags, 6)) return;
    TQVScore* score = FPart->Score();
    if (!keyMark) {
        if (const TQVColumnLayout* layout = LayoutOf(*this)) {
            const size_t part = static_cast<size_t>(FPart->PartIndex());
            keyMark = part < layout->Parts.size() && layout->Parts[part].KeyMark ? layout->Parts[part].KeyMark
                                                                                 : layout->KeyMark;
        }
    }
    const int position = note->Position();
    const int voiceCode = note->VoiceCode();
    const TQVVoiceRef ref = AddressOf(*this, note);
    // The note's MIDI key as written; a note the layout has not seen yet
    // reads it from its pitch, its own accidental or the key it was entered in.
    int writtenKey = note->Data().U8(NoteRec::WrittenKey);
    if (writtenKey == 0) {
        const uint8_t pitch = note->GetPitchByte(false);
        int alteration = 0;
        bool major = true;
        GetKeyAccidental(note->Data().U8(NoteRec::KeyInForce), TQVKeyEntries{}, 0, pitch & 15, alteration,
                         major);
        // The note's own accidental overrides the key's alteration.
        for (const TQVItem* child : note->Children()) {
            int own = 0;
            if (IsAccidentalOf(child, false) && KindAlteration(child->Data().U8(MarkRec::Value), own))
                alteration = own;
        }
        // Pitch 0x43 with alteration 1 gives 5 + 48 + 1 = 54.
        writtenKey = StepSemitone[std::min(pitch & 15, 6)] + 12 * (pitch >> 4) + alteration;
    }

    // The note's accidentals stop acting on the following notes.
    for (int i = note->GetChildCount() - 1; i >= 0; --i) {
        // This has to run while the note still holds its old pitch, since the following notes are
        // searched by that pitch byte.
        const TQVItem* child = note->GetChild(i);
        if (child->ItemType() != itAccidental) continue;
        if (child->Data().Bit(MarkRec::ViewFlags, 4)) {
            FixNextAccidentalOnRemove(child->Data().U8(MarkRec::Value), note->GetPitchByte(true), false,
                                      false, position, voiceCode);
        } else {
            const uint8_t pitch = note->GetPitchByte(false);
            // For the concert pitch, the kind passed on comes from the alteration the part reports
            // at this position, not from the mark.
            const int inForce = FPart->GetAccidentalAt(this, pitch >> 4, position, ref, pitch & 15);
            FixNextAccidentalOnRemove(AccidentalKindOf(inForce), pitch, true, false, position, voiceCode);
        }
    }

    // The shift of the new key (or the transposition) against the old one.
    int key = 0;
    int shift = 0;
    if (keyMark) {
        key = keyMark->Data().U8(MarkRec::Value);
        if (direction == 0) direction = key > 9 ? -1 : 1;
        // A transposition other than 0 replaces the key's shift. Without a key mark the shift
        // stays 0.
        shift = transposition != 0 ? transposition : score ? score->GetKeyShift(key, direction, keyMark) : 0;
    }
    const int storedKey = note->Data().U8(NoteRec::KeyInForce);
    // With a transposition the old shift is 0, so the note moves by the full transposition from
    // its present key.
    const int oldShift = transposition != 0 ? 0
                         : score            ? score->GetKeyShift(storedKey, direction, nullptr)
                                            : 0;
    int midiKey = writtenKey + shift - oldShift;
    // An octave is added or taken so that the note moves in the asked direction: going up from
    // shift 7 to shift 2 gives -5 + 12 = 7 semitones.
    if (direction > 0 && shift < oldShift) midiKey += 12;
    if (direction < 0 && oldShift < shift) midiKey -= 12;
    midiKey = std::clamp(midiKey, 0, 127);

    const uint8_t oldPitch = note->GetPitchByte(false);
    // The step moves by the difference of the two shifts in steps: from shift 0 to 7, step 0
    // becomes 4.
    int step = (oldPitch & 15) + MajorSteps[Mod(shift, 12)] - MajorSteps[Mod(oldShift, 12)];
    // The table names a shift of 3 as step 1, but key codes 12 to 17 have their tonic one step
    // higher. The old key's extra step is taken off here and the new key's is added below.
    if (storedKey >= 12 && storedKey <= 17) --step;
    if (key >= 12 && key <= 17) ++step;
    step = Mod(step, 7);
    int octave = midiKey / 12;
    int needed = midiKey - 12 * octave - StepSemitone[step];
    // More than two semitones off means that the step lies across the octave border. MIDI key 59
    // on step 0 starts at octave 4 with 11 and becomes octave 5 with -1.
    if (needed > 2) {
        ++octave;
        needed -= 12;
    } else if (needed < -2) {
        --octave;
        needed += 12;
    }
    octave = std::clamp(octave, 0, 15);
    note->Data().SetU8(NoteRec::Pitch, static_cast<uint8_t>((octave << 4) | step));
    // The MIDI key and key code are stored along with the pitch because the next call starts from
    // them; a stale pair would shift the note twice.
    note->Data().SetU8(NoteRec::WrittenKey, static_cast<uint8_t>(midiKey));
    note->Data().SetU8(NoteRec::KeyInForce, static_cast<uint8_t>(key));

    const int inForce = FPart->GetAccidentalAt(this, octave, position, ref, step);
    if (needed == inForce) {
        // Only the concert marks are freed; the note's written marks stay.
        FreeAccidentals(*note, false);
        note->SetAccidental(false, 0);
    } else {
        SetAccidental(*note, false, needed);
    }

    if (score) {
        // The note's ligas are fitted again now that its pitch is final, once for each of the two
        // view styles.
        for (TQVItem* child : note->Children()) {
            if (child->ItemType() != itLiga) continue;
            score->FitLiga(child, TQVViewStyle::vsComposition);
            score->FitLiga(child, TQVViewStyle::vsPart);
        }
    }
    // The counterpart of the release loop above, now with the new pitch: later notes of that pitch
    // gain or lose marks to suit.
    for (int i = note->GetChildCount() - 1; i >= 0; --i) {
        const TQVItem* child = note->GetChild(i);
        if (child->ItemType() != itAccidental) continue;
        const bool writtenMark = child->Data().Bit(MarkRec::ViewFlags, 4);
        FixNextAccidentalOnAdd(child->Data().U8(MarkRec::Value), note->GetPitchByte(writtenMark),
                               !writtenMark, position, voiceCode);
    }
    FPart->UpdateTabPositions(note, false);
}

} // namespace qv
