// The note pitch commands: transposition of the selection, the enharmonic
// flip, the tablature fret step and the notes following a part's key change.
#include "editing/commandframe.h"
#include "editing/editframe.h"
#include "editing/editing.h"
#include "model/columnlayout.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/undo.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace qv {

namespace {

constexpr int StepSemitone[7] = {0, 2, 4, 5, 7, 9, 11};

// The MIDI key of a natural step in an octave of the pitch byte.
int StepValue(int step, int octave) {
    return StepSemitone[step] + 12 * octave;
}

// The alteration an accidental kind writes; false for the kinds that leave
// the alteration in force as it is.
bool KindAlteration(int kind, int& alteration) {
    switch (kind) {
    case AccidentalKind::Flat:
        alteration = -1;
        return true;
    case AccidentalKind::DoubleFlat:
        alteration = -2;
        return true;
    case AccidentalKind::Sharp:
        alteration = 1;
        return true;
    case AccidentalKind::DoubleSharp:
        alteration = 2;
        return true;
    case AccidentalKind::Natural:
        alteration = 0;
        return true;
    default:
        return false;
    }
}

// The accidental byte of an alteration: bit 7 natural, bit 6 flat, the count
// below.
uint8_t AccidentalByte(int alteration) {
    if (alteration == 0) return 0x80;
    return static_cast<uint8_t>(alteration > 0 ? alteration : 0x40 | -alteration);
}

uint8_t AccidentalByteOfKind(int kind) {
    int alteration = 0;
    KindAlteration(kind, alteration);
    return AccidentalByte(alteration);
}

// The accidental marks of a note's concert pitch (written-pitch marks, flag
// bit 4, are left alone here), in attachment order.
std::vector<TQVItem*> ConcertMarks(const TQVNote& note) {
    std::vector<TQVItem*> marks;
    for (TQVItem* child : note.Children())
        if (child->ItemType() == itAccidental && !child->Data().Bit(MarkRec::ViewFlags, 4))
            marks.push_back(child);
    return marks;
}

int StaffOf(const TQVItem& item) {
    return MeasureItem::VoiceCodeOf(&item) >> 4;
}

// The alteration in force for a step and octave at a note: the key of the
// note's part in its column when that key alters anything, else the column's
// key; then, in item order, the accidentals of the earlier notes of that step
// and octave on the note's staff and the key changes inside the measure
// before the note.
int AccidentalInForce(const TQVPart& part, const TQVMeasure& measure, const TQVNote& note, int step,
                      int octave) {
    int alteration = 0;
    bool major = true;
    const TQVPiece* piece = part.Piece();
    if (const TQVColumnLayout* layout = piece ? piece->GetColumnLayout(measure.Index()) : nullptr) {
        const size_t p = static_cast<size_t>(part.PartIndex());
        const auto* partKey =
            dynamic_cast<const TQVMark*>(p < layout->Parts.size() ? layout->Parts[p].KeyMark : nullptr);
        const auto* key =
            partKey && partKey->Value() != 0 ? partKey : dynamic_cast<const TQVMark*>(layout->KeyMark);
        if (key) GetKeyAccidental(*key, step, alteration, major);
    }
    const int tick = note.Position();
    const int staff = StaffOf(note);
    const uint8_t pitch = static_cast<uint8_t>((octave << 4) | step);
    for (const TQVItem* item : measure.Items()) {
        if (item == &note) continue;
        if (item->ItemType() == itKeySignature) {
            const int at = MeasureItem::StartOf(item);
            if (at <= 0 || at >= tick) continue;
            if (const auto* key = dynamic_cast<const TQVMark*>(item)) {
                alteration = 0;
                GetKeyAccidental(*key, step, alteration, major);
            }
            continue;
        }
        const auto* other = dynamic_cast<const TQVNote*>(item);
        if (!other || other->ItemType() != itNote || other->Position() >= tick || StaffOf(*other) != staff ||
            other->GetPitchByte(false) != pitch)
            continue;
        for (const TQVItem* mark : ConcertMarks(*other))
            KindAlteration(mark->Data().U8(MarkRec::Value), alteration);
    }
    return alteration;
}

// The key a note's pitch byte and accidentals spell: its own accidental, else
// the one in force.
int SpelledKey(const TQVPart& part, const TQVMeasure& measure, const TQVNote& note) {
    const uint8_t pitch = note.GetPitchByte(false);
    const int step = std::min(pitch & 15, 6);
    const int octave = pitch >> 4;
    int alteration = AccidentalInForce(part, measure, note, step, octave);
    for (const TQVItem* mark : ConcertMarks(note))
        KindAlteration(mark->Data().U8(MarkRec::Value), alteration);
    return StepValue(step, octave) + alteration;
}

// One spelling: a step, an octave and the alteration that makes it the key.
struct TSpelling {
    int Step;
    int Octave;
    int Alteration;
};

// The spelling Distance steps away from a step (C of the next octave after
// B, B of the octave below before C), and its alteration for Key.
std::optional<TSpelling> Neighbour(int key, int step, int octave, int distance) {
    int s = step + distance;
    int o = octave;
    while (s > 6) {
        s -= 7;
        ++o;
    }
    while (s < 0) {
        s += 7;
        --o;
    }
    if (o < 0 || o > 15) return std::nullopt;
    return TSpelling{s, o, key - StepValue(s, o)};
}

// The next spelling of Key round its enharmonic cycle from Step and Octave;
// none when no candidate needs at most two accidentals.
std::optional<TSpelling> NextSpelling(int key, int step, int octave) {
    struct TTry {
        int Distance;
        bool Flats; // taken for an alteration of at least -2 (else at most 2)
    };
    const int pitchClass = ((key % 12) + 12) % 12;
    const bool sharpSide =
        pitchClass == 1 || pitchClass == 3 || pitchClass == 5 || pitchClass == 6 || pitchClass == 10;
    const TTry sharpTries[] = {{1, true}, {-2, false}, {-1, false}};
    const TTry otherTries[] = {{-1, false}, {2, true}, {1, true}};
    for (const TTry& t : sharpSide ? sharpTries : otherTries) {
        const std::optional<TSpelling> candidate = Neighbour(key, step, octave, t.Distance);
        if (!candidate) continue;
        if (t.Flats ? candidate->Alteration >= -2 : candidate->Alteration <= 2) return candidate;
    }
    return std::nullopt;
}

// A new accidental mark of a kind, first among the note's attachments.
void AddMark(TQVScore& score, TQVNote& note, uint8_t kind) {
    if (TQVMark* mark =
            AttachNoteMark(score, note, itAccidental, kind, 0, note.Data().U8(NoteRec::SymbolSet), true))
        mark->Data().SetBit(MarkRec::ViewFlags, 4, false);
}

void DeleteMark(TQVNote& note, TQVItem* mark) {
    note.RemoveChild(mark);
    delete mark;
}

// The first note after Tick on a staff with a pitch byte, in item order.
TQVNote* NextNoteOf(const TQVMeasure& measure, int staff, int tick, uint8_t pitch) {
    for (TQVItem* item : measure.Items()) {
        auto* note = dynamic_cast<TQVNote*>(item);
        if (note && note->ItemType() == itNote && note->Position() > tick && StaffOf(*note) == staff &&
            note->GetPitchByte(false) == pitch)
            return note;
    }
    return nullptr;
}

// Respells one note the next way round its cycle; whether it changed.
bool FlipNote(TQVCommand& command, TQVNote& note) {
    TQVMeasure* measure = note.GetMeasure();
    TQVPart* part = measure ? measure->Part() : nullptr;
    if (!part) return false;
    const uint8_t oldPitch = note.GetPitchByte(false);
    if ((oldPitch & 15) > 6) return false;
    const int key = SpelledKey(*part, *measure, note);
    const std::optional<TSpelling> next = NextSpelling(key, oldPitch & 15, oldPitch >> 4);
    if (!next) return false;

    command.Save(&note);
    const auto newPitch = static_cast<uint8_t>((next->Octave << 4) | next->Step);
    note.Data().SetU8(NoteRec::Pitch, newPitch);
    const int inForce = AccidentalInForce(*part, *measure, note, next->Step, next->Octave);
    const uint8_t kind = AccidentalKindOf(next->Alteration);
    std::optional<uint8_t> oldKind;
    std::optional<uint8_t> newKind;
    std::vector<TQVItem*> marks = ConcertMarks(note);
    if (next->Alteration == inForce) {
        for (TQVItem* mark : marks) {
            oldKind = mark->Data().U8(MarkRec::Value);
            DeleteMark(note, mark);
        }
    } else {
        if (!marks.empty()) {
            oldKind = marks.front()->Data().U8(MarkRec::Value);
            marks.front()->Data().SetU8(MarkRec::Value, kind);
        } else {
            AddMark(command.Score(), note, kind);
        }
        newKind = kind;
        note.FConcertAccidental = AccidentalByte(next->Alteration);
    }

    // The next note of the old letter loses what the note's accidental gave
    // it; the next note of the new letter must not take the new accidental.
    const int staff = StaffOf(note);
    const int tick = note.Position();
    if (oldKind) {
        if (TQVNote* later = NextNoteOf(*measure, staff, tick, oldPitch)) {
            const std::vector<TQVItem*> own = ConcertMarks(*later);
            if (own.empty()) {
                AddMark(command.Score(), *later, *oldKind);
                later->FConcertAccidental = AccidentalByteOfKind(*oldKind);
            } else {
                for (TQVItem* mark : own)
                    if (mark->Data().U8(MarkRec::Value) == AccidentalKind::Natural) DeleteMark(*later, mark);
            }
        }
    }
    if (newKind) {
        if (TQVNote* later = NextNoteOf(*measure, staff, tick, newPitch)) {
            const std::vector<TQVItem*> own = ConcertMarks(*later);
            if (own.empty()) {
                AddMark(command.Score(), *later, AccidentalKind::Natural);
                later->FConcertAccidental = AccidentalByte(0);
            } else {
                for (TQVItem* mark : own)
                    if (mark->Data().U8(MarkRec::Value) == *newKind) DeleteMark(*later, mark);
            }
        }
    }
    return true;
}

// The notes among the selected layout items, each once.
std::vector<TQVNote*> SelectedNotes(TQVCommand& command) {
    std::vector<TQVNote*> notes;
    for (TQVCalcItem* calc : command.SelectedCalcItems(Targets::All)) {
        auto* note = calc ? dynamic_cast<TQVNote*>(calc->Item) : nullptr;
        if (note && note->ItemType() == itNote && std::find(notes.begin(), notes.end(), note) == notes.end())
            notes.push_back(note);
    }
    return notes;
}

} // namespace

void TQVEditing::TransposeSelection(int semitones, TQVUndoRecord* undo) {
    if (semitones == 0) return;
    TQVCommand command(FScore, UndoKind::ItemProperties, undo, TQVCommand::EndA);
    if (command.Refused()) return;
    const bool sounding = FScore.TransposedDisplay();
    for (TQVItem* item : command.SelectedItems(Targets::All)) {
        auto* note = dynamic_cast<TQVNote*>(item);
        TQVMeasure* measure = note && note->ItemType() == itNote ? note->GetMeasure() : nullptr;
        TQVPart* part = measure ? measure->Part() : nullptr;
        if (!part) continue;
        // The spelt key is the one before the part's transposition; the
        // transposed display edits the sounding key.
        int key = SpelledKey(*part, *measure, *note) + semitones;
        if (sounding) key += part->GetTransposition(note->VoiceCode());
        if (key < 0 || key > 127) continue;
        command.Save(note);
        note->SetMidiKey(key);
        part->UpdateTabPositions(note, false);
    }
    command.End();
    // Into a caller's step the frame leaves the end to the caller; this
    // command still lays the score out again, unless an operation open
    // around it does.
    if (undo && command.Changed() && command.MinPage() < NoPage) {
        TQVEditFrame end(FScore, UndoKind::ItemProperties);
        end.Touched(command.MinPage());
        end.Finish();
    }
}

void TQVEditing::EnharmonicFlip() {
    TQVCommand command(FScore, UndoKind::ItemProperties, nullptr, TQVCommand::EndB);
    if (command.Refused()) return;
    std::vector<TQVNote*> notes = SelectedNotes(command);
    if (notes.empty())
        for (TQVItem* item : command.CursorNotes())
            if (auto* note = dynamic_cast<TQVNote*>(item)) notes.push_back(note);
    for (TQVNote* note : notes)
        FlipNote(command, *note);
    command.End();
}

void TQVEditing::StepTabFret(bool up) {
    TQVCommand command(FScore, UndoKind::ItemProperties, nullptr, TQVCommand::EndB);
    if (command.Refused()) return;
    const TQVScoreView* view = command.View();
    for (TQVNote* note : SelectedNotes(command)) {
        TQVMeasure* measure = note->GetMeasure();
        TQVPart* part = measure ? measure->Part() : nullptr;
        if (!part) continue;
        const int staffIndex = part->IsSynchronized() ? view->FCursorStaff : note->VoiceCode() >> 4;
        const TQVStaff* staff = part->GetStaff(staffIndex);
        if (!staff || !staff->Tablature()) continue;
        const int frets = staff->FretCount();
        if (frets < 1) continue;
        const int fret = note->Data().U8(NoteRec::TabFret);
        const int next = up ? (fret < frets ? fret + 1 : 1) : (fret > 1 ? fret - 1 : frets);
        const int string = note->Data().U8(NoteRec::TabString);
        const int key = staff->GetStringTuning(string) + next - 1;
        if (key < 0 || key > 127) continue;
        command.Save(note);
        note->Data().SetU8(NoteRec::TabFret, static_cast<uint8_t>(next));
        note->SetMidiKey(key);
        part->UpdateTabPositions(note, true);
        if (note->FBeamGroup != 0) measure->LayoutBeamGroupAllViews(note->FBeamGroup, note->VoiceCode() >> 4);
    }
    command.End();
}

void TQVEditing::ApplyKeyChangeToActivePart(int measure, int tick, TQVUndoRecord* undo, TQVItem* keyMark) {
    // The caller's step takes the snapshots; the frame only refuses.
    TQVEditFrame frame(FScore, UndoKind::InsertMark, undo);
    if (frame.Refused()) return;
    if (TQVPart* part = FScore.GetActivePart())
        part->UpdateNotesAfterKeyChange(measure, tick, undo, 0, keyMark);
}

} // namespace qv
