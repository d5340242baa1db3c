// How ornaments, articulations and grace notes play: the play offsets and
// lengths of notes and the sounding effect items (type 22) attached to them,
// derived from the marks of the note's measure and from the grace-note
// groups of its voice. The numeric settings (speeds, lengthening, shortening)
// come from the score's OnGetDynamics and OnGetEffects handlers; every value
// taken from them is bounded before it is used.
#include "editing/editing.h"

#include "model/bend.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoretables.h"
#include "model/scoreview.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace qv {

namespace {

using MeasureItem::InVoice;
using MeasureItem::LayoutOf;
using MeasureItem::MeasureLengthOf;

// The tremolo velocity offset when the handler gives none.
constexpr int NoVelocityOffset = 999;
// Effect kinds are the item types of the marks that make them.
constexpr uint8_t TrillKind = itTrill;
constexpr uint8_t TurnKind = itTurn;
constexpr uint8_t MordentKind = itMordent;
constexpr uint8_t TremoloKind = itTremolo;
// The largest arpeggio speed: the stagger divides by 5 - speed.
constexpr int MaxArpeggioSpeed = 4;
// The largest shift of a trill's or tremolo's strokes (2^7 times as many).
constexpr int MaxStrokeShift = 7;

int16_t ToI16(long long value) {
    return static_cast<int16_t>(std::clamp<long long>(value, std::numeric_limits<int16_t>::min(),
                                                      std::numeric_limits<int16_t>::max()));
}

uint16_t ToU16(long long value) {
    return static_cast<uint16_t>(std::clamp<long long>(value, 0, std::numeric_limits<uint16_t>::max()));
}

// A pitch byte moved by diatonic steps: below C into the octave below, above
// B into the octave above.
uint8_t StepPitch(uint8_t pitch, int steps) {
    int step = (pitch & 0x0F) + steps;
    int octave = pitch >> 4;
    while (step < 0) {
        step += 7;
        --octave;
    }
    while (step > 6) {
        step -= 7;
        ++octave;
    }
    return static_cast<uint8_t>((std::clamp(octave, 0, 15) << 4) | step);
}

// The mark record holds no effect-speed byte: every mark counts as 0 and
// takes the handler's setting (a stored value would be the speed + 1, for
// staccato the value itself).
int StoredSpeed(const TQVMark&) {
    return 0;
}

// Bit 5 of the part-view flags: the mark applies to its own voice only.
bool OwnVoiceOnly(const TQVMark& mark) {
    return mark.Data().Bit(MarkRec::PartViewFlags, 5);
}

bool IsMeasureNote(const TQVItem* item, const TQVMeasure& measure) {
    return item && item->ItemType() == itNote && item->Owner() == &measure;
}

bool IsNoteOrRest(const TQVItem* item) {
    return item && (item->ItemType() == itNote || item->ItemType() == itRest);
}

int Tick(const TQVItem* item) {
    return MeasureItem::StartOf(item);
}

int Code(const TQVItem* item) {
    return MeasureItem::VoiceCodeOf(item);
}

// How long a note sounds from its tick: its play length, else its length.
int SoundingLength(const TQVItem* note) {
    const int played = note->Data().U16(NoteRec::PlayLength);
    return played != 0 ? played : MeasureItem::LengthOf(note);
}

// Asks a handler for a value; both values come in holding their defaults and
// are read back whatever the handler answers.
int Ask(TQVScore& score, const TQVOnGetDynamicsEvent& handler, int itemType, int kind, int value1, int value2,
        bool second) {
    if (handler) handler(&score, itemType, kind, value1, value2);
    return second ? value2 : value1;
}

// --- notes -------------------------------------------------------------------------------

bool MakesEffects(uint8_t type) {
    switch (type) {
    case itArpeggio:
    case itTrill:
    case itTurn:
    case itMordent:
    case itFermata:
    case itStaccato:
    case itTremolo:
        return true;
    default:
        return false;
    }
}

// What the notes of a measure look up in it, gathered once for a pass over
// all of them (CalcAllEffects): the marks that make effects, in list order,
// and the notes and rests of each voice in order of time, each with the
// latest in list order of those up to it. A pass changes no tick, length,
// voice or list place.
class TMeasureLookups {
public:
    explicit TMeasureLookups(const TQVMeasure& measure) : FMeasure(measure) {
        for (int i = 0; i < measure.GetItemCount(); ++i) {
            const TQVItem* item = measure.GetItem(i);
            if (IsNoteOrRest(item)) {
                FVoices[Code(item)].push_back({Tick(item), i, item});
            } else if (const auto* mark = dynamic_cast<const TQVMark*>(item); mark && MakesEffects(mark->ItemType())) {
                FMarks.push_back(mark);
            }
        }
        for (auto& [code, entries] : FVoices) {
            std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
                return a.Tick != b.Tick ? a.Tick < b.Tick : a.Place < b.Place;
            });
            // From here on Latest is the latest in list order up to each entry.
            for (size_t k = 1; k < entries.size(); ++k)
                if (entries[k - 1].Place > entries[k].Place) {
                    entries[k].Place = entries[k - 1].Place;
                    entries[k].Latest = entries[k - 1].Latest;
                }
        }
    }

    const std::vector<const TQVMark*>& Marks() const { return FMarks; }

    // The measure's own notes in the voice, in list order, and the first
    // note or rest of the voice at each tick (for the grace-note groups).
    const std::vector<TQVItem*>& VoiceNotes(int voiceId) { return Voice(voiceId).Notes; }
    const TQVItem* FirstAt(int voiceId, int tick) {
        const auto& firsts = Voice(voiceId).FirstAt;
        const auto found = firsts.find(tick);
        return found == firsts.end() ? nullptr : found->second;
    }

    // The last note or rest of the voice in list order of those that start
    // before the tick; nil when there is none.
    const TQVItem* Previous(int code, int tick) const {
        const auto voice = FVoices.find(code);
        if (voice == FVoices.end()) return nullptr;
        const auto& entries = voice->second;
        const auto after = std::lower_bound(entries.begin(), entries.end(), tick,
                                            [](const TEntry& e, int t) { return e.Tick < t; });
        return after == entries.begin() ? nullptr : std::prev(after)->Latest;
    }

private:
    struct TEntry {
        int Tick;
        int Place;
        const TQVItem* Latest;
    };
    std::map<int, std::vector<TEntry>> FVoices;
    std::vector<const TQVMark*> FMarks;
    struct TVoice {
        std::vector<TQVItem*> Notes;
        std::map<int, const TQVItem*> FirstAt;
    };
    const TQVMeasure& FMeasure;
    std::map<int, TVoice> FVoiceIds;

    TVoice& Voice(int voiceId) {
        const auto [at, made] = FVoiceIds.try_emplace(voiceId);
        if (made)
            for (TQVItem* item : FMeasure.Items()) {
                if (!IsNoteOrRest(item) || !InVoice(FMeasure, item, voiceId)) continue;
                if (IsMeasureNote(item, FMeasure)) at->second.Notes.push_back(item);
                at->second.FirstAt.try_emplace(Tick(item), item);
            }
        return at->second;
    }
};

class TNoteEffects {
public:
    // Lookups: the measure's, gathered for a pass over its notes; nil: the
    // measure is looked through.
    TNoteEffects(TQVScore& score, TQVNote& note, TQVMeasure& measure, const TMeasureLookups* lookups = nullptr)
        : FScore(score), FNote(note), FMeasure(measure), FLookups(lookups) {}

    bool Run();

private:
    TQVScore& FScore;
    TQVNote& FNote;
    TQVMeasure& FMeasure;
    const TMeasureLookups* FLookups;
    // Effect items before this index of the note's attached items are taken.
    int FPosition = 0;
    bool FChanged = false;
    int FVelocityOffset = NoVelocityOffset;
    bool FHasPrevious = false;
    int FPreviousTick = 0;
    int FPreviousLength = 0;

    int NoteTick() const { return FNote.Position(); }
    int NoteLength() const { return FNote.Length(); }
    int NoteCode() const { return FNote.VoiceCode(); }
    uint8_t NotePitch() const { return FNote.Data().U8(NoteRec::Pitch); }
    uint8_t NoteVelocity() const { return FNote.Data().U8(NoteRec::Velocity); }
    void SetPlayLength(TQVItem* note, long long length) {
        note->Data().SetU16(NoteRec::PlayLength, ToU16(length));
        FChanged = true;
    }
    void SetPlayShift(TQVItem* note, long long shift) {
        note->Data().SetI16(NoteRec::PlayShift, ToI16(shift));
        FChanged = true;
    }

    bool Applies(const TQVMark& mark) const;
    bool OnStaffOrVoice(const TQVMark& mark) const;
    TQVEffect* Take();
    void FreeUntaken();
    void Sound(TQVEffect* effect, uint8_t pitch, uint8_t kind, long long tick, long long length);

    void Arpeggio(const TQVMark& mark);
    void Trill(const TQVMark& mark);
    void Turn(const TQVMark& mark);
    void Mordent(const TQVMark& mark);
    void Fermata(const TQVMark& mark);
    void Staccato(const TQVMark& mark);
    void Tremolo(const TQVMark& mark);
};

bool TNoteEffects::Run() {
    if (FScore.OnGetDynamics)
        FVelocityOffset = Ask(FScore, FScore.OnGetDynamics, itTremolo, 0, NoVelocityOffset, 0, false);
    if (FVelocityOffset != NoVelocityOffset) FVelocityOffset = std::clamp(FVelocityOffset, -127, 127);

    // The previous note or rest of the voice: the last in list order that
    // starts before the note.
    const TQVItem* previous = nullptr;
    if (FLookups) {
        previous = FLookups->Previous(NoteCode(), NoteTick());
    } else {
        for (int i = FMeasure.GetItemCount() - 1; i >= 0 && !previous; --i) {
            const TQVItem* item = FMeasure.GetItem(i);
            if (IsNoteOrRest(item) && Code(item) == NoteCode() && Tick(item) < NoteTick()) previous = item;
        }
    }
    if (previous) {
        FHasPrevious = true;
        FPreviousTick = Tick(previous);
        FPreviousLength = MeasureItem::LengthOf(previous);
    }

    FChanged = FNote.Data().I16(NoteRec::PlayShift) != 0 || FNote.Data().U16(NoteRec::PlayLength) != 0;
    FNote.Data().SetI16(NoteRec::PlayShift, 0);
    FNote.Data().SetU16(NoteRec::PlayLength, 0);

    std::vector<const TQVMark*> own;
    if (!FLookups)
        for (int i = 0; i < FMeasure.GetItemCount(); ++i)
            if (const auto* mark = dynamic_cast<const TQVMark*>(FMeasure.GetItem(i)); mark && MakesEffects(mark->ItemType()))
                own.push_back(mark);
    for (const TQVMark* mark : FLookups ? FLookups->Marks() : own) {
        if (!Applies(*mark)) continue;
        switch (mark->ItemType()) {
        case itArpeggio:
            Arpeggio(*mark);
            break;
        case itTrill:
            Trill(*mark);
            break;
        case itTurn:
            Turn(*mark);
            break;
        case itMordent:
            Mordent(*mark);
            break;
        case itFermata:
            Fermata(*mark);
            break;
        case itStaccato:
            Staccato(*mark);
            break;
        case itTremolo:
            Tremolo(*mark);
            break;
        default:
            break;
        }
    }
    // The effect items no mark took any more go. Freeing them once at the end
    // keeps the items a later mark takes (and their own velocities).
    FreeUntaken();
    return FChanged;
}

bool TNoteEffects::OnStaffOrVoice(const TQVMark& mark) const {
    return OwnVoiceOnly(mark) ? mark.VoiceCode() == NoteCode() : (mark.VoiceCode() >> 4) == (NoteCode() >> 4);
}

bool TNoteEffects::Applies(const TQVMark& mark) const {
    const int tick = mark.Position();
    const bool sameVoice = mark.VoiceCode() == NoteCode();
    switch (mark.ItemType()) {
    case itArpeggio:
    case itStaccato:
        return tick == NoteTick() && sameVoice;
    case itTrill:
        return NoteTick() >= tick && NoteTick() <= tick + mark.ValueWord() && OnStaffOrVoice(mark);
    case itTurn:
    case itMordent:
        return tick == NoteTick() && OnStaffOrVoice(mark);
    case itFermata:
        return tick == NoteTick() && (mark.VoiceCode() >> 4) == (NoteCode() >> 4);
    case itTremolo:
        if (!sameVoice) return false;
        if (tick == NoteTick()) return true;
        // The two-note form also reaches the note after the marked one.
        return !mark.Data().Bit(MarkRec::ViewFlags, 4) && FHasPrevious && tick == FPreviousTick;
    default:
        return false;
    }
}

TQVEffect* TNoteEffects::Take() {
    for (int i = FPosition; i < FNote.GetChildCount(); ++i) {
        auto* effect = dynamic_cast<TQVEffect*>(FNote.GetChild(i));
        if (!effect || effect->ItemType() != itEffect) continue;
        FPosition = i + 1;
        // A reused item sounds its new pitch without an accidental it had.
        effect->Data().SetU8(EffectRec::Accidental, 0);
        return effect;
    }
    TQVItem* item = CreateItem(itEffect, &FNote);
    if (!item) return nullptr;
    if (!item->InOwnerList()) { // the note's list is locked
        delete item;
        return nullptr;
    }
    FPosition = FNote.IndexOfChild(item) + 1;
    FChanged = true;
    return static_cast<TQVEffect*>(item);
}

void TNoteEffects::FreeUntaken() {
    for (int i = FNote.GetChildCount() - 1; i >= FPosition; --i) {
        TQVItem* child = FNote.GetChild(i);
        if (!child || child->ItemType() != itEffect) continue;
        delete child;
        FChanged = true;
    }
}

void TNoteEffects::Sound(TQVEffect* effect, uint8_t pitch, uint8_t kind, long long tick, long long length) {
    TQVRecord& r = effect->Data();
    r.SetU8(EffectRec::Pitch, pitch);
    r.SetU8(EffectRec::Origin, kind);
    r.SetI16(EffectRec::Start, ToI16(tick));
    r.SetI16(EffectRec::Length, ToI16(length));
}

void TNoteEffects::Arpeggio(const TQVMark& mark) {
    int speed = StoredSpeed(mark);
    speed = speed != 0 ? speed - 1 : Ask(FScore, FScore.OnGetDynamics, itArpeggio, mark.Value(), 0, 2, true);
    speed = std::clamp(speed, 0, MaxArpeggioSpeed);
    const int tick = mark.Position();
    const int code = mark.VoiceCode();
    int count = 0;
    for (const TQVItem* item : FMeasure.Items())
        if (IsMeasureNote(item, FMeasure) && Code(item) == code && Tick(item) == tick) ++count;

    // The note's place in the chord: from the lowest note up, or from the
    // top down.
    const bool downward = (mark.Data().U8(MarkRec::ViewFlags) & 3) == 2 || mark.Value() == 2;
    const int index = FMeasure.IndexOfItem(&FNote);
    int place = 0;
    if (downward) {
        for (int i = index + 1; i < FMeasure.GetItemCount(); ++i) {
            const TQVItem* item = FMeasure.GetItem(i);
            if (!IsMeasureNote(item, FMeasure) || (Code(item) >> 4) != (code >> 4)) continue;
            if (Tick(item) != tick) break;
            ++place;
        }
    } else {
        for (int i = index - 1; i >= 0; --i) {
            const TQVItem* item = FMeasure.GetItem(i);
            if (!IsMeasureNote(item, FMeasure) || Code(item) != code) continue;
            if (Tick(item) != tick) break;
            ++place;
        }
    }
    if (place < 1 || count < 1) return;
    SetPlayShift(&FNote, static_cast<long long>(FNote.Duration()) * place / count / (5 - speed));
}

void TNoteEffects::Trill(const TQVMark& mark) {
    int shift = StoredSpeed(mark);
    shift = shift != 0 ? shift - 1 : Ask(FScore, FScore.OnGetEffects, itTrill, 0, 1, 0, false);
    shift = std::clamp(shift, 0, MaxStrokeShift);
    const int quarter = NoteLength() / 4;
    while (shift > 0 && (quarter >> shift) < 1)
        --shift;
    const int stroke = quarter >> shift;
    const uint8_t upper = StepPitch(NotePitch(), 1);
    long long next = NoteTick() + stroke;
    const int last = (4 << shift) - 2;
    for (int k = 0; k <= last; ++k) {
        TQVEffect* effect = Take();
        if (!effect) break;
        Sound(effect, k % 2 != 0 ? NotePitch() : upper, TrillKind, next, stroke);
        if (k == 0) {
            uint8_t accidental = 0;
            if (mark.Value() == 2) accidental = 50;
            if (mark.Value() == 3) accidental = 52;
            if (mark.Value() == 4) accidental = 54;
            effect->Data().SetU8(EffectRec::Accidental, accidental);
        }
        effect->Data().SetU8(EffectRec::ComputedVelocity, NoteVelocity());
        next += stroke;
    }
    SetPlayLength(&FNote, stroke);
}

void TNoteEffects::Turn(const TQVMark&) {
    const int stroke = NoteLength() / 4;
    long long next = NoteTick() + stroke;
    for (const int steps : {-1, -2, 0}) {
        TQVEffect* effect = Take();
        if (!effect) break;
        Sound(effect, StepPitch(NotePitch(), steps), TurnKind, next, stroke);
        effect->Data().SetU8(EffectRec::ComputedVelocity, NoteVelocity());
        next += stroke;
    }
    SetPlayLength(&FNote, NoteLength() - 3 * stroke);
}

void TNoteEffects::Mordent(const TQVMark& mark) {
    const int stroke = NoteLength() / 8;
    const int value = mark.Value();
    const int last = value == 0 || value == 1 ? 1 : 3;
    const uint8_t other = StepPitch(NotePitch(), value == 0 || value == 2 ? 1 : -1);
    long long next = NoteTick() + stroke;
    for (int k = 0; k <= last; ++k) {
        TQVEffect* effect = Take();
        if (!effect) break;
        const long long length = k == last ? NoteTick() + NoteLength() - next : stroke;
        Sound(effect, k % 2 == 0 ? other : NotePitch(), MordentKind, next, length);
        effect->Data().SetU8(EffectRec::ComputedVelocity, NoteVelocity());
        next += stroke;
    }
    SetPlayLength(&FNote, stroke);
}

void TNoteEffects::Fermata(const TQVMark& mark) {
    int j = StoredSpeed(mark);
    j = j != 0 ? j - 1 : Ask(FScore, FScore.OnGetDynamics, itFermata, mark.Value(), 1, 0, false);
    j = std::clamp(j, 0, static_cast<int>(std::numeric_limits<uint16_t>::max()));
    const int value = mark.Value();
    const int divisor = value == 5 || value == 6 ? 5 : value == 7 || value == 8 ? 3 : 4;
    const uint16_t length = ToU16(static_cast<long long>(NoteLength()) * (j + 5) / divisor);
    if (FNote.Data().U16(NoteRec::PlayLength) == length) return;
    SetPlayLength(&FNote, length);
}

void TNoteEffects::Staccato(const TQVMark& mark) {
    int j = StoredSpeed(mark);
    if (j == 0) j = Ask(FScore, FScore.OnGetDynamics, itStaccato, mark.Value(), 1, 0, false);
    j = std::clamp(j, 0, static_cast<int>(std::numeric_limits<uint16_t>::max())) + 1;
    // Every note of the chord.
    for (TQVItem* item : FMeasure.Items()) {
        if (!IsMeasureNote(item, FMeasure) || Code(item) != mark.VoiceCode() || Tick(item) != mark.Position())
            continue;
        const int length = MeasureItem::LengthOf(item);
        SetPlayLength(item, length - length / j);
    }
}

void TNoteEffects::Tremolo(const TQVMark& mark) {
    int speed = StoredSpeed(mark);
    speed = speed != 0 ? speed - 1 : Ask(FScore, FScore.OnGetEffects, itTremolo, 0, 1, 0, false);
    const int code = std::min<int>(mark.ValueWord(), MaxStrokeShift);
    int shift = std::min(code + std::clamp(speed, 0, MaxStrokeShift), MaxStrokeShift);
    const int written = FNote.Duration();
    const int length = NoteLength();
    const bool inTuplet =
        FMeasure.FindTupletAt(MeasureItem::AddressOf(FMeasure, &FNote), NoteTick()) != nullptr;

    // The strokes and the length of one; fewer strokes while one would last
    // less than a tick.
    int strokes = 0;
    int stroke = 0;
    for (;; --shift) {
        strokes = 1 << shift;
        if (written == 512) strokes *= 4;
        if (written == 256) strokes *= 2;
        if (inTuplet) {
            stroke = length / strokes;
        } else if (written >= 16 && length == written + written / 2) {
            stroke = written / strokes;
            strokes += code;
        } else if (written >= 32 && length == written + written / 2 + written / 4) {
            stroke = written / strokes;
            strokes += code + 1;
        } else {
            stroke = length / strokes;
        }
        if (stroke >= 1 || shift == 0) break;
    }
    if (stroke < 1) return;
    // The note sounds the first stroke and keeps any remainder.
    const long long mainLength = length - static_cast<long long>(strokes - 1) * stroke;
    SetPlayLength(&FNote, mainLength);

    const bool twoNotes = !mark.Data().Bit(MarkRec::ViewFlags, 4);
    const bool onPrevious = twoNotes && mark.Position() != NoteTick();
    long long gap = stroke;
    long long next = NoteTick() + mainLength;
    if (twoNotes && !onPrevious) {
        // Strokes of this note alternate with those of the voice's next item.
        const int index = FMeasure.IndexOfItem(&FNote);
        const TQVItem* after = nullptr;
        for (int i = index + 1; i < FMeasure.GetItemCount() && !after; ++i) {
            const TQVItem* item = FMeasure.GetItem(i);
            if (IsNoteOrRest(item) && Code(item) == NoteCode() && Tick(item) > NoteTick()) after = item;
        }
        gap = after ? MeasureItem::LengthOf(after) / strokes : stroke;
        next = NoteTick() + stroke + gap;
    } else if (onPrevious) {
        gap = FPreviousLength / strokes;
        next = FPreviousTick + gap;
        SetPlayShift(&FNote, stroke);
    }
    for (int k = 1; k < strokes; ++k) {
        TQVEffect* effect = Take();
        if (!effect) break;
        if (onPrevious && NoteTick() + FNote.Data().I16(NoteRec::PlayShift) == next) next += stroke + gap;
        Sound(effect, NotePitch(), TremoloKind, next, stroke);
        if (FVelocityOffset != NoVelocityOffset)
            effect->Data().SetU8(EffectRec::ComputedVelocity,
                                 static_cast<uint8_t>(std::clamp(NoteVelocity() + FVelocityOffset, 0, 127)));
        next += twoNotes ? stroke + gap : stroke;
    }
    FChanged = true;
}

// --- grace-note groups ---------------------------------------------------------------

class TGraceEffects {
public:
    // Lookups: the measure's, gathered for a pass over its groups; nil: the
    // measure is looked through.
    TGraceEffects(TQVVorschlag& group, TQVMeasure& measure, TMeasureLookups* lookups = nullptr)
        : FGroup(group), FMeasure(measure), FLookups(lookups) {}

    bool Run();

private:
    TQVVorschlag& FGroup;
    TQVMeasure& FMeasure;
    TMeasureLookups* FLookups;
    bool FChanged = false;
    int FVoiceId = 0;
    int FUnit = 0;
    int FCount = 0;
    bool FShort = false;
    int FDuration = 0;

    int Step(const TQVItem* item) const;
    int SoundLength(const TQVItem* item) const;
    std::vector<TQVItem*> Items() const;
    std::vector<TQVItem*> VoiceNotes(const TQVMeasure& measure) const;
    void SetShift(TQVItem* note, long long shift) {
        note->Data().SetI16(NoteRec::PlayShift, ToI16(shift));
        FChanged = true;
    }
    void SetLength(TQVItem* note, long long length) {
        note->Data().SetU16(NoteRec::PlayLength, ToU16(length));
        FChanged = true;
    }
    // A note that starts Offset ticks late keeps the rest of its length (at
    // least a tick).
    void Delay(TQVItem* note, long long offset) {
        SetShift(note, offset);
        const int length = MeasureItem::LengthOf(note);
        SetLength(note, offset >= length ? 1 : length - offset);
    }
    void ShiftGraceNotes(int ticks);
};

std::vector<TQVItem*> TGraceEffects::Items() const {
    std::vector<TQVItem*> items;
    for (int i = 0; i < FGroup.GetNoteCount(); ++i)
        if (IsNoteOrRest(FGroup.GetNote(i))) items.push_back(FGroup.GetNote(i));
    return items;
}

std::vector<TQVItem*> TGraceEffects::VoiceNotes(const TQVMeasure& measure) const {
    if (FLookups && &measure == &FMeasure) return FLookups->VoiceNotes(FVoiceId);
    std::vector<TQVItem*> notes;
    for (TQVItem* item : measure.Items())
        if (IsMeasureNote(item, measure) && InVoice(measure, item, FVoiceId)) notes.push_back(item);
    return notes;
}

int TGraceEffects::Step(const TQVItem* item) const {
    if (FDuration != 0) return FDuration;
    if (FUnit != 0) return FUnit;
    const int length = MeasureItem::LengthOf(item);
    if (FShort) return length / 4;
    return FCount < 2 ? length : length / 4;
}

int TGraceEffects::SoundLength(const TQVItem* item) const {
    if (FUnit != 0) return FUnit;
    const int length = MeasureItem::LengthOf(item);
    if (FShort) return length / 4;
    return FCount < 2 ? 0 : length / 4;
}

void TGraceEffects::ShiftGraceNotes(int ticks) {
    for (TQVItem* item : Items())
        if (item->ItemType() == itNote) SetShift(item, item->Data().I16(NoteRec::PlayShift) + ticks);
}

bool TGraceEffects::Run() {
    const std::vector<TQVItem*> items = Items();
    FCount = static_cast<int>(items.size());
    if (FCount == 0) return false;
    const uint8_t flags = FGroup.Data().U8(GraceRec::Flags);
    const bool after = flags & 1;
    FShort = (flags >> 4) & 1;
    FDuration = FGroup.Data().U16(GraceRec::Duration);
    FVoiceId = MeasureItem::AddressOf(FMeasure, &FGroup).VoiceId;
    const int groupTick = FGroup.Position();

    // Long grace notes share half of the main note's time.
    if (FDuration == 0 && !FShort && FLookups) {
        if (const TQVItem* item = FLookups->FirstAt(FVoiceId, groupTick)) FUnit = MeasureItem::LengthOf(item) / 2;
    } else if (FDuration == 0 && !FShort) {
        for (const TQVItem* item : FMeasure.Items())
            if (IsNoteOrRest(item) && InVoice(FMeasure, item, FVoiceId) && Tick(item) == groupTick) {
                FUnit = MeasureItem::LengthOf(item) / 2;
                break;
            }
    }
    FUnit /= FCount;

    // The grace notes' offsets from the group's tick; the items of a chord
    // share one step.
    long long sum = 0;
    bool first = true;
    int previousTick = 0;
    if (after != FShort) { // before and short, after and long: ending at the group's tick
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            TQVItem* item = *it;
            if (first || Tick(item) != previousTick) sum -= Step(item);
            first = false;
            previousTick = Tick(item);
            if (item->ItemType() == itNote) {
                SetShift(item, sum);
                SetLength(item, SoundLength(item));
            }
            FChanged = true;
        }
    } else { // starting at the group's tick
        int step = 0;
        for (TQVItem* item : items) {
            if (first || Tick(item) != previousTick) {
                sum += step;
                step = Step(item);
            }
            first = false;
            previousTick = Tick(item);
            if (item->ItemType() == itNote) {
                SetShift(item, sum);
                SetLength(item, SoundLength(item));
            }
            FChanged = true;
        }
        sum += step;
    }

    // The notes of the voice around the group.
    const std::vector<TQVItem*> notes = VoiceNotes(FMeasure);
    TQVPart* part = FMeasure.Part();
    if (!after && FShort) {
        // Sounding before the beat: what sounds into the grace notes is cut.
        const long long limit = groupTick + sum;
        for (TQVItem* note : notes)
            if (Tick(note) < groupTick && Tick(note) + SoundingLength(note) > limit)
                SetLength(note, std::max<long long>(limit - Tick(note), 1));
        TQVMeasure* previous =
            part && limit < 0 && FMeasure.Index() > 0 ? part->GetMeasure(FMeasure.Index() - 1) : nullptr;
        if (previous && LayoutOf(*previous)) {
            const long long end = MeasureLengthOf(*previous) + limit;
            for (TQVItem* note : VoiceNotes(*previous))
                if (Tick(note) + SoundingLength(note) > end)
                    SetLength(note, std::max<long long>(end - Tick(note), 1));
        }
    } else if (!after) {
        // An appoggiatura takes the start of the main note.
        for (TQVItem* note : notes) {
            if (Tick(note) == groupTick)
                Delay(note, note->Data().I16(NoteRec::PlayShift) + sum);
            else if (Tick(note) + MeasureItem::LengthOf(note) == groupTick)
                SetLength(note, 0);
        }
    } else if (!FShort) {
        // Long grace notes after the main note take its end.
        TQVItem* main = nullptr;
        for (TQVItem* note : notes) {
            if (Tick(note) != groupTick) continue;
            SetLength(note, std::max<long long>(MeasureItem::LengthOf(note) + sum, 1));
            if (main) continue;
            main = note;
            ShiftGraceNotes(MeasureItem::LengthOf(note));
        }
        if (main)
            for (TQVItem* note : notes)
                if (Tick(note) == MeasureItem::EndOf(main)) {
                    SetShift(note, 0);
                    SetLength(note, 0);
                }
    } else {
        // Short grace notes after the main note delay what follows it.
        long long end = groupTick;
        for (TQVItem* note : notes)
            if (Tick(note) == groupTick) {
                end = MeasureItem::EndOf(note);
                ShiftGraceNotes(MeasureItem::LengthOf(note));
                break;
            }
        for (TQVItem* note : notes)
            if (Tick(note) >= end && Tick(note) < end + sum) Delay(note, end + sum - Tick(note));
        const bool laidOut = LayoutOf(FMeasure) != nullptr;
        const int measureLength = MeasureLengthOf(FMeasure);
        TQVMeasure* next =
            laidOut && end + sum > measureLength && part ? part->GetMeasure(FMeasure.Index() + 1) : nullptr;
        if (next) {
            const long long reach = end + sum - measureLength;
            for (TQVItem* note : VoiceNotes(*next))
                if (Tick(note) < reach) Delay(note, reach - Tick(note));
        }
    }
    return FChanged;
}

// The play fields of every note of a piece (grace notes too) with its
// effect items, to tell whether a pass changed what is played.
void AddPlayFields(const TQVItem* note, std::vector<uint8_t>& out) {
    const TQVRecord& r = note->Data();
    for (const size_t offset : {NoteRec::PlayShift, NoteRec::PlayLength})
        for (size_t i = 0; i < 2; ++i)
            out.push_back(r.U8(offset + i));
    const auto* owner = dynamic_cast<const TQVNote*>(note);
    if (!owner) return;
    for (const TQVItem* child : owner->Children())
        if (child && child->ItemType() == itEffect) {
            out.push_back(0xFF);
            out.insert(out.end(), child->Data().Bytes().begin(), child->Data().Bytes().end());
        }
    out.push_back(0xFE);
}

std::vector<uint8_t> PlayFields(const TQVPiece& piece) {
    std::vector<uint8_t> out;
    for (int p = 0; p < piece.GetPartCount(); ++p) {
        const TQVPart* part = piece.GetPart(p);
        for (int m = 0; m < part->GetMeasureCount(); ++m)
            for (const TQVItem* item : part->GetMeasure(m)->Items()) {
                if (item->ItemType() == itNote) AddPlayFields(item, out);
                if (const auto* group = dynamic_cast<const TQVVorschlag*>(item))
                    for (int i = 0; i < group->GetNoteCount(); ++i)
                        if (group->GetNote(i) && group->GetNote(i)->ItemType() == itNote)
                            AddPlayFields(group->GetNote(i), out);
            }
    }
    return out;
}

} // namespace

bool TQVEditing::CalcEffects(TQVItem* item) {
    if (!item) return false;
    TQVMeasure* measure = item->GetMeasure();
    if (!measure) return false;
    // Grace notes take their time from their group, not from the marks.
    if (auto* note = dynamic_cast<TQVNote*>(item); note && IsMeasureNote(item, *measure))
        return TNoteEffects(FScore, *note, *measure).Run();
    if (auto* group = dynamic_cast<TQVVorschlag*>(item); group && group->ItemType() == itGraceGroup)
        return TGraceEffects(*group, *measure).Run();
    return false;
}

void TQVEditing::CalcAllEffects() {
    // Every note of a piece first, then the grace-note groups, so that what
    // a group changes in its main notes (in this or a neighbouring measure)
    // stays.
    bool altered = false;
    for (int p = 0; p < FScore.GetPieceCount(); ++p) {
        const TQVPiece* piece = FScore.GetPiece(p);
        const std::vector<uint8_t> before = PlayFields(*piece);
        for (const uint8_t type : {uint8_t{itNote}, uint8_t{itGraceGroup}})
            for (int q = 0; q < piece->GetPartCount(); ++q) {
                TQVPart* part = piece->GetPart(q);
                for (int m = 0; m < part->GetMeasureCount(); ++m) {
                    TQVMeasure* measure = part->GetMeasure(m);
                    // The notes and groups look up their measure's marks and
                    // neighbours once.
                    std::optional<TMeasureLookups> lookups;
                    for (int i = 0; i < measure->GetItemCount(); ++i) {
                        TQVItem* item = measure->GetItem(i);
                        if (item->ItemType() != type) continue;
                        if (!lookups) lookups.emplace(*measure);
                        if (auto* note = dynamic_cast<TQVNote*>(item); note && IsMeasureNote(item, *measure))
                            TNoteEffects(FScore, *note, *measure, &*lookups).Run();
                        else if (auto* group = dynamic_cast<TQVVorschlag*>(item); group && type == itGraceGroup)
                            TGraceEffects(*group, *measure, &*lookups).Run();
                        else
                            CalcEffects(item);
                    }
                }
            }
        if (PlayFields(*piece) != before) altered = true;
    }
    if (!altered) return;
    // The layout places the effect items and gives them their keys; swing
    // then writes its lengths over the straight ones of the active piece
    // (played data worked out again, as the effects are: no undo step).
    FScore.Relayout(0, -1, -1);
    const TQVPiece* active = FScore.GetActivePiece();
    const std::vector<uint8_t> straight = active ? PlayFields(*active) : std::vector<uint8_t>{};
    FScore.SuspendUndo(true);
    try {
        ApplySwing(0, -1, nullptr);
    } catch (...) {
        FScore.SuspendUndo(false);
        throw;
    }
    FScore.SuspendUndo(false);
    // What swing changed is laid out too, so that the layout plays as the
    // notes now say.
    if (active && PlayFields(*active) != straight) FScore.Relayout(0, -1, -1);
}

void TQVEditing::CalcSelEffects() {
    TQVScoreView* view = FScore.GetActiveWindow();
    if (!view) return;
    std::vector<TQVItem*> notes;
    std::vector<TQVItem*> groups;
    std::set<const TQVItem*> seen;
    view->ForEachSelectedMeasureItem([&](const TQVCalcItem& calc) {
        TQVItem* item = calc.Item;
        if (item->ItemType() == itNote) {
            if (auto* group = dynamic_cast<TQVVorschlag*>(item->Owner())) item = group;
        } else if (item->ItemType() != itGraceGroup) {
            return;
        }
        if (!seen.insert(item).second) return;
        (item->ItemType() == itNote ? notes : groups).push_back(item);
    });
    bool changed = false;
    for (TQVItem* note : notes)
        if (CalcEffects(note)) changed = true;
    for (TQVItem* group : groups)
        if (CalcEffects(group)) changed = true;
    if (!changed) return;
    {
        // OnRecalculate once, after Changed, not from the layout as well.
        const bool held = FScore.FSuppressRecalculate;
        FScore.FSuppressRecalculate = true;
        try {
            FScore.Relayout(0, -1, -1);
        } catch (...) {
            FScore.FSuppressRecalculate = held;
            throw;
        }
        FScore.FSuppressRecalculate = held;
    }
    FScore.Changed();
    if (FScore.OnRecalculate) FScore.OnRecalculate(&FScore);
}

void TQVEditing::TransposeEffects(TQVItem* item, int semitones) {
    auto* note = dynamic_cast<TQVNote*>(item);
    if (!note || !IsNoteType(note->ItemType())) return;
    // The letter of each pitch class; a black key takes the letter below
    // and a sharp.
    static constexpr int Letters[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    static constexpr bool Black[12] = {false, true,  false, true,  false, false,
                                       true,  false, true,  false, true,  false};
    for (int i = 0; i < note->GetChildCount(); ++i) {
        TQVItem* effect = note->GetChild(i);
        if (!effect || effect->ItemType() != itEffect) continue;
        TQVRecord& r = effect->Data();
        const int key = static_cast<int>(
            std::clamp<long long>(r.U8(EffectRec::Key) + static_cast<long long>(semitones), 0, 127));
        const int pitchClass = key % 12;
        const bool black = Black[pitchClass];
        r.SetU8(EffectRec::Key, static_cast<uint8_t>(key));
        r.SetU8(EffectRec::Accidental, black ? 52 : 0);
        r.SetU8(EffectRec::Pitch, static_cast<uint8_t>(Letters[pitchClass] + 16 * (key / 12)));
    }
}

} // namespace qv
