// Notes and rests played on a MIDI keyboard turned into notation: the timing
// quantised onto the score's record grid, the staff and voice chosen (two
// hands, polyphony on one staff), notes that start together joined into
// chords, played lengths that are no single value split into tied pieces,
// the measure refilled with rests. Each call holds the window's record lock
// up to its relayout; step recording makes one undo step per call, real-time
// recording none.
#include "editing/editframe.h"
#include "editing/editing.h"
#include "editing/entrycodes.h"
#include "model/columnlayout.h"
#include "model/liga.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/musichelpers.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/voice.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace qv {

using namespace MeasureItem;

namespace {

// Semitones of the seven steps above the start of their octave, indexed by step, so the index must
// be 0 to 6. Octave 5, step 4 gives 5 x 12 + 7 = 67, the key number the hand split is tested with.
constexpr int RecordedStepSemitones[7] = {0, 2, 4, 5, 7, 9, 11};

// Q x round(Value / Q).
int Quantised(int value, int q) {
    // The division is done in double because integer division would drop the fraction before
    // rounding. Halves round away from zero: with q 48, 70 gives 48 and 72 gives 96. Q must not be
    // 0; both callers raise it to at least 1.
    return static_cast<int>(std::lround(static_cast<double>(value) / q)) * q;
}

// The length of a written value with the last dot code of the list.
int DottedValue(int duration, const std::vector<int>& codes) {
    // Each dot code is applied to the written value and not to the length so far, so several dot
    // codes don't compound: the last one decides. Without a dot code the written value comes back
    // unchanged.
    int length = duration;
    for (const int code : codes)
        if (EntryCode::IsDot(code)) length = EntryCode::DottedLength(duration, code);
    return length;
}

// The lead position of a pitch byte the polyphony rule compares: octave x 5
// + step.
int PolyphonyPitch(uint8_t pitch) {
    // The high nibble of the byte is the octave, the low nibble the step: 0x52 gives 5 x 5 + 2 =
    // 27. ChoosePolyphonicVoice computes the new note's own number with the same weights, so
    // change both together or the comparison loses its sense.
    return (pitch >> 4) * 5 + (pitch & 15);
}

// Undo stays suspended while it lives (real-time recording records nothing,
// the swing of its end steps included).
class TUndoOff {
public:
    // The switch is remembered so that the destructor resumes undo just when this constructor
    // suspended it. Both callers declare this object before their edit frame, so the frame is
    // destroyed first and does all its work while undo is still suspended.
    TUndoOff(TQVScore& score, bool on) : FScore(score), FOn(on) {
        if (FOn) FScore.SuspendUndo(true);
    }
    ~TUndoOff() {
        if (FOn) FScore.SuspendUndo(false);
    }
    // A copy would resume undo a second time when it is destroyed, so copying is ruled out.
    TUndoOff(const TUndoOff&) = delete;
    TUndoOff& operator=(const TUndoOff&) = delete;

private:
    TQVScore& FScore;
    bool FOn;
};

// One recorded note or rest on its way into the measures.
class TRecording {
public:
    TRecording(TQVScore& score, TQVEditFrame& frame, TQVScoreView& view)
        : FScore(score), FFrame(frame), View(view) {}

    TQVScore& FScore;
    TQVEditFrame& FFrame;
    TQVScoreView& View;
    TQVPiece* Piece = nullptr;
    TQVPart* Part = nullptr;
    // Measure, MeasureIndex and Layout describe one and the same measure. NextMeasure moves them
    // together, along with TickQ, and nothing else should move one of them alone.
    TQVMeasure* Measure = nullptr;
    int MeasureIndex = 0;
    TQVColumnLayout* Layout = nullptr;
    // The address of the voice written to. SameVoice goes by VoiceId while the records store the
    // staff and voice indexes, so the two must agree; SetVoice sets index and identifier together.
    TQVVoiceRef Key;
    int VoiceCount = 1;
    bool RealTime = false;
    // The tick inside the current measure where the next piece starts; it returns to 0 whenever
    // NextMeasure succeeds.
    int TickQ = 0;
    // Played start minus quantised start: negative for a note struck early, positive for a late
    // one. PlaceNote uses it for the first piece and then sets it to 0, since tied pieces after it
    // start exactly on their tick.
    int TickRest = 0;
    // Played duration minus quantised duration. NoteTail adds it to the play length of the last
    // piece, so the difference falls at the end of the whole note.
    int DurRest = 0;
    // Ticks still to be written, the current piece included while PlaceNote runs: PlaceNote
    // compares it with Length to decide on a tie, and the caller subtracts Length afterwards.
    int Remaining = 0;
    int Duration = 0; // the piece's written value
    int Length = 0;   // the piece's length (E)
    // Entry codes for the symbols attached to each piece. The dot codes among them belong to one
    // piece only; NextPiece replaces them every time.
    std::vector<int> Codes;
    uint8_t Font = 0;
    int Octave = 0;
    int Step = 0;
    uint8_t Velocity = 0;
    uint8_t NoteStyle = 0;
    int Reached = 0; // the last measure index reached

    // Staff in the high nibble, voice in the low one: staff 1, voice 2 gives 0x12.
    uint8_t StaffVoice() const { return static_cast<uint8_t>((Key.StaffIndex << 4) | (Key.VoiceIndex & 15)); }
    int MeasureLength() const { return MeasureLengthOf(*Measure); }
    bool FreeMeasure() const { return TimeSignatureOf(*Measure) == 0; }
    bool SameVoice(const TQVItem* item) const { return AddressOf(*Measure, item).VoiceId == Key.VoiceId; }

    // Voice V of the key's staff becomes the key's voice.
    void SetVoice(int voiceIndex);
    void ExchangeVoices(int voiceIndex);
    void ChoosePolyphonicVoice();
    // The next measure of the part and its layout record; false when either
    // is missing. Step recording saves it.
    bool NextMeasure();
    // The written value and length of the next piece of Remaining at TickQ,
    // with its dot code in Codes.
    void NextPiece();
    TQVNote* PlaceNote();
    TQVPause* PlaceRest();
    void AttachCodes(TQVNote* note);
    void Beam(TQVNote* note);
    void UpdateMultiVoiceFlags();
    void NoteTail(TQVNote* note);
    void AutoFillRule();
};

// Part and Key.StaffIndex must be set beforehand, as the voice is looked up through them. A voice
// that doesn't exist gets identifier 0.
void TRecording::SetVoice(int voiceIndex) {
    const TQVStaff* staff = Part->GetStaff(Key.StaffIndex);
    const TQVVoice* voice = staff ? staff->GetVoice(voiceIndex) : nullptr;
    Key.VoiceIndex = static_cast<uint8_t>(voiceIndex);
    Key.VoiceId = static_cast<uint16_t>(voice ? voice->VoiceId() : 0);
}

// The notes and rests of voices V and V + 1 of the key's staff trade places:
// index, voice nibble and voice identifier of their new voice.
void TRecording::ExchangeVoices(int voiceIndex) {
    // The trade covers the whole measure, not only the notes around the tick, so that each of the
    // two voices stays one line. Other staves and items without a voice code are left alone.
    for (TQVItem* item : Measure->Items()) {
        if (!IsNote(item) && item->ItemType() != itRest) continue;
        const int code = VoiceCodeOf(item);
        if (code < 0 || (code >> 4) != Key.StaffIndex) continue;
        const int voice = code & 15;
        if (voice != voiceIndex && voice != voiceIndex + 1) continue;
        const int other = voice == voiceIndex ? voiceIndex + 1 : voiceIndex;
        // Only the voice nibble changes: 0x10 becomes 0x11 when voices 0 and 1 trade. The voice
        // reference is refilled from the new code because SameVoice would otherwise still find the
        // item under its former voice.
        const uint8_t newCode = static_cast<uint8_t>((code & 0xF0) | other);
        item->Data().SetU8(IsNote(item) ? NoteRec::VoiceCode : RestRec::VoiceCode, newCode);
        FillVoiceRef(*item, newCode);
    }
}

// Polyphony on one staff: a note that starts while the voice holds two
// shorter overlapping notes goes to the next voice, or, when it lies above
// the mean of the notes met so far, the two voices trade their notes.
void TRecording::ChoosePolyphonicVoice() {
    const int own = Octave * 5 + Step;
    // Each round moves the key down by one voice at most. Starting from voice 0, as the caller
    // ensures, the key's voice is never beyond the round number, so voice + 1 exists whenever
    // ExchangeVoices is called.
    for (int round = 0; round < VoiceCount - 1; ++round) {
        int sum = 0;
        int count = 0;
        bool met = false;
        for (const TQVItem* item : Measure->Items()) {
            if (!IsNote(item)) continue;
            const auto* note = static_cast<const TQVNote*>(item);
            // Sum and count take in the notes of all voices and staves, so they are updated before
            // the voice and overlap test below. The mean therefore covers the measure's notes up
            // to the one being looked at.
            sum += PolyphonyPitch(note->GetPitchByte(false));
            ++count;
            // Both spans are half open: a note that ends exactly at TickQ, or starts exactly where
            // the new one ends, doesn't overlap it.
            if (!SameVoice(item) || note->Position() >= TickQ + Duration ||
                note->Position() + note->Length() <= TickQ)
                continue;
            // The first overlapping note only sets the mark, whatever its length; a later one
            // triggers the change if it is shorter than half the new value. Against a Duration of
            // 96 a note of 47 does, one of 48 doesn't.
            if (note->Length() * 2 < Duration && met) {
                if (sum / count < own) {
                    // The key keeps its voice here: the new, higher note stays where it is and the
                    // notes in its way move to the next voice. The walk must end at once, as the
                    // voices it was testing have just changed.
                    ExchangeVoices(Key.VoiceIndex);
                } else if (Key.VoiceIndex + 1 < VoiceCount) {
                    SetVoice(Key.VoiceIndex + 1);
                }
                break;
            }
            met = true;
        }
    }
}

bool TRecording::NextMeasure() {
    // Nothing in this object changes until both the measure and its layout are there, so after a
    // false result the fields still describe the measure reached before. The callers then stop,
    // and the rest of the length isn't written.
    TQVMeasure* next = FFrame.EnsureMeasure(*Part, MeasureIndex + 1);
    TQVColumnLayout* layout = next ? Piece->GetColumnLayout(MeasureIndex + 1) : nullptr;
    if (!next || !layout) return false;
    Measure = next;
    Layout = layout;
    ++MeasureIndex;
    Reached = MeasureIndex;
    TickQ = 0;
    FFrame.Save(Measure);
    return true;
}

void TRecording::NextPiece() {
    const int length = MeasureLength();
    const int signature = TimeSignatureOf(*Measure);
    // The measure length divided by the signature's high byte is the beat. A free measure has no
    // beats, so all of Remaining counts as one. The lower bounds of 1 keep both this division and
    // the one by beat below from dividing by zero.
    const int beat =
        signature == 0 ? std::max(1, Remaining) : std::max(1, length / std::max(1, signature >> 8));
    Duration = SplitPieceValue(TickQ, Remaining, length);
    // The dot of the previous piece must go before this one is worked out, or it would be attached
    // here as well.
    std::erase_if(Codes, EntryCode::IsDot);
    int dot = 0;
    // Next to the measure length, the split gets the first beat line after TickQ: with a beat of
    // 24 and TickQ 30 that is (30 / 24 + 1) x 24 = 48. A tick on a beat line gets the following
    // one, not itself.
    Length = DottedSplitPiece(TickQ, Duration, Remaining, length, (TickQ / beat + 1) * beat, true, dot);
    if (dot != 0) Codes.push_back(dot);
}

void TRecording::AttachCodes(TQVNote* note) {
    auto attach = [&](uint8_t type, uint8_t value, bool first) {
        AttachNoteMark(FScore, *note, type, value, 0, Font, first);
    };
    // A note that joined a chord in PlaceNote gets no dot marks of its own, though its accidentals
    // and tremolos are still attached.
    const bool chord = note->Data().Bit(NoteRec::ViewFlags, NoteFlag::Chord);
    for (const int code : Codes) {
        using namespace EntryCode;
        if (IsDot(code)) {
            if (!chord) attach(itDots, static_cast<uint8_t>(code - Dot1), false);
        } else if (code >= Flat && code <= DoubleSharp) {
            attach(itAccidental, static_cast<uint8_t>(code - Flat), false);
        } else if (code >= CourtesyNatural && code <= CourtesySharp) {
            // Courtesy accidentals share the accidental mark with the plain ones; their values
            // start at 4, so the courtesy natural is 4 and the codes after it count on from there.
            attach(itAccidental, static_cast<uint8_t>(code - CourtesyNatural + 4), true);
        } else if (code >= TremoloBase && code <= TremoloLast) {
            // Unlike the other marks a tremolo is an item of the measure and not attached to the
            // note, so it needs position, voice code and voice reference of its own. It belongs to
            // no list until InsertItem, which is why a wrong type is deleted here.
            TQVItem* item = Measure->NewUnlistedItem(itTremolo);
            auto* mark = dynamic_cast<TQVMark*>(item);
            if (!mark) {
                delete item;
                continue;
            }
            mark->SetValue(0);
            mark->SetValueWord(static_cast<uint16_t>(code - TremoloBase));
            EntryStyle(FScore, mark->Data(), Font);
            mark->SetPosition(note->Position());
            mark->Data().SetU8(MarkRec::VoiceCode, StaffVoice());
            mark->Data().SetU8(MarkRec::ViewFlags, 16);
            mark->Data().SetU8(MarkRec::PartViewFlags, 16);
            mark->VoiceRef = Key;
            // The tremolo goes in at the note's own index, so the note must already be in the
            // measure when the codes are attached.
            Measure->InsertItem(std::max(0, Measure->IndexOfItem(note)), mark);
        }
    }
}

// Beaming by the measure's own style or the score's automatic joining.
void TRecording::Beam(TQVNote* note) {
    // An active style of the measure overrides the score's setting, even when it is 0 and so joins
    // nothing. Style 1 taken from the score leaves out a note that reaches the end of the measure;
    // the measure's own style 1 has no such limit.
    const bool own = Measure->Data().U8(MeasureRec::BeamStyleActive) != 0;
    const int style = own ? Measure->Data().U8(MeasureRec::BeamStyle) : FScore.AutoJoin();
    if (style >= 2)
        Measure->JoinByBeats(note, false);
    else if (style == 1 && (own || TickQ + note->Length() < MeasureLength()))
        note->Data().SetBit(NoteRec::BeamFlags, 0, true);
}

TQVNote* TRecording::PlaceNote() {
    // With one voice the pitch decides: octave 5, step 5 gives 40 and the stem goes up, step 6
    // gives 41 and it goes down. With several voices the first has stems up and the others down. A
    // chord joined below overrides this.
    bool stemDown = VoiceCount < 2 ? Octave * 7 + Step > 40 : Key.VoiceIndex != 0;
    bool chord = false;
    TQVNote* previous = nullptr;
    int prevEnd = 0;
    // Items to remove are only collected during the walk and deleted after the smoothing has
    // walked the measure too, so that neither loop meets a deleted item.
    std::vector<TQVItem*> freed;
    for (TQVItem* item : Measure->Items()) {
        const int start = StartOf(item);
        if (IsNote(item) && SameVoice(item)) {
            auto* note = static_cast<TQVNote*>(item);
            // The last earlier note of the voice is kept for the smoothing below, whether or not
            // it still sounds at the tick.
            if (start < TickQ) {
                previous = note;
                prevEnd = start + note->Length();
                continue;
            }
            if (start < TickQ + std::max(Duration, Length) && start + note->Length() > TickQ) {
                if (start > TickQ) {
                    // A later note of the voice: the piece (dots and all)
                    // is halved until it ends before it, and is the last.
                    while (start - TickQ < Length && Duration > 4) {
                        Duration /= 2;
                        Length = std::max(1, Length / 2);
                    }
                    Remaining = Length;
                } else {
                    TickRest += TickQ - start;
                    TickQ = start;
                    // The new note joins the one already at the tick. All notes of a chord share
                    // stem direction, value and length, so these are taken over from it. Remaining
                    // is left as it is: with 96 remaining and a chord of 48, the other 48 follow
                    // as a tied piece.
                    note->Data().SetBit(NoteRec::ViewFlags, NoteFlag::Chord, true);
                    note->Data().SetBit(NoteRec::PartViewFlags, NoteFlag::Chord, true);
                    chord = true;
                    stemDown = note->Data().Bit(NoteRec::ViewFlags, NoteFlag::StemDown);
                    Duration = note->Duration();
                    Length = note->Length();
                }
                break;
            }
        } else if (item->ItemType() == itRest) {
            // Rests met before the walk ends are taken out whatever their voice; FillRests puts
            // back what is needed after the note is in place. Beat repeats go only if they are in
            // the note's voice and near its span.
            freed.push_back(item);
        } else if (item->ItemType() == itBeatRepeat && SameVoice(item) && TickQ + Duration >= start &&
                   start + Remaining >= TickQ) {
            freed.push_back(item);
        }
    }

    // Smoothing: a previous note held longer than written, followed by a
    // gap of at least its value, was played at twice its value.
    if (View.FRecordSmoothing && previous && TickQ > prevEnd) {
        const int playLength = previous->Data().U16(NoteRec::PlayLength);
        const int prevDuration = previous->Duration();
        // The overhang must also be greater than the ticks by which the new note came early.
        // Example: a previous note of 48 at tick 0, held for 60, and a new note on time at 96: the
        // overhang is 12, the gap 48, so the previous note becomes 96 long.
        if (previous->Length() < playLength && playLength - previous->Length() > -TickRest &&
            TickQ - prevEnd >= prevDuration) {
            const int at = previous->Position();
            for (TQVItem* item : Measure->Items()) {
                // The whole chord of the previous note is changed, as its notes must keep one
                // common value.
                if (!IsNote(item) || StartOf(item) != at || !SameVoice(item)) continue;
                auto* note = static_cast<TQVNote*>(item);
                TQVRecord& r = note->Data();
                const int length = note->Length();
                const int duration = note->Duration();
                if (length == duration) {
                    r.SetU16(NoteRec::PlayLength,
                             static_cast<uint16_t>(r.U16(NoteRec::PlayLength) + prevDuration));
                    r.SetU16(NoteRec::Duration, static_cast<uint16_t>(duration * 2));
                    r.SetU16(NoteRec::Length, static_cast<uint16_t>(length * 2));
                } else {
                    r.SetU16(NoteRec::PlayLength,
                             static_cast<uint16_t>(r.U16(NoteRec::PlayLength) + prevDuration - length));
                    // A length that differs from the written value becomes a plain doubled value:
                    // 48 with a length of 72 turns into 96, not 144. Its dot marks would then be
                    // false and are deleted, counting down because each deletion shortens the
                    // child list.
                    r.SetU16(NoteRec::Duration, static_cast<uint16_t>(duration * 2));
                    r.SetU16(NoteRec::Length, static_cast<uint16_t>(duration * 2));
                    for (int c = note->GetChildCount() - 1; c >= 0; --c)
                        if (note->GetChild(c)->ItemType() == itDots) delete note->GetChild(c);
                }
            }
        }
    }

    for (TQVItem* item : freed)
        delete item;

    // The new note is in no list until InsertItem, so this method must delete it when the type is
    // wrong. The null result makes the callers stop.
    TQVItem* item = Measure->NewUnlistedItem(itNote);
    auto* note = dynamic_cast<TQVNote*>(item);
    if (!note) {
        delete item;
        return nullptr;
    }
    TQVRecord& r = note->Data();
    r.SetU8(NoteRec::Pitch, static_cast<uint8_t>(Octave * 16 + Step));
    r.SetU8(NoteRec::VoiceCode, StaffVoice());
    r.SetU8(NoteRec::Velocity, Velocity);
    r.SetU16(NoteRec::Position, static_cast<uint16_t>(TickQ));
    // A late start shortens the play length and an early one extends it, so the sounding end stays
    // in place: with Length 48, a TickRest of 5 gives 43 and -5 gives 53. For the last piece
    // NoteTail writes the play length anew.
    if (!View.FRecordTrim && TickRest != 0) {
        r.SetI16(NoteRec::PlayShift, static_cast<int16_t>(std::clamp(TickRest, -32768, 32767)));
        r.SetU16(NoteRec::PlayLength, static_cast<uint16_t>(std::clamp(Length - TickRest, 0, 0xFFFF)));
    }
    TickRest = 0;
    r.SetU16(NoteRec::Duration, static_cast<uint16_t>(Duration));
    r.SetU16(NoteRec::Length, static_cast<uint16_t>(Length));
    r.SetU8(NoteRec::HeadStyle, NoteStyle);
    r.SetBit(NoteRec::ViewFlags, NoteFlag::Chord, chord);
    r.SetBit(NoteRec::ViewFlags, NoteFlag::StemDown, stemDown);
    r.SetBit(NoteRec::PartViewFlags, NoteFlag::Chord, chord);
    r.SetBit(NoteRec::PartViewFlags, NoteFlag::StemDown, stemDown);
    r.SetU8(NoteRec::BeamFlags, BeamLevelBits(Duration));
    note->SetStemLength(TQVViewStyle::vsComposition, FScore.StemLength());
    note->SetStemLength(TQVViewStyle::vsVoice, FScore.StemLength());
    note->SetStemLength(TQVViewStyle::vsTab, FScore.StemLength());
    r.SetU8(NoteRec::SymbolSet, Font);
    r.SetU8(NoteRec::SizePercent, static_cast<uint8_t>(std::clamp(FScore.FontScale(), 0, 255)));
    r.SetI32(NoteRec::HeadColor, static_cast<int32_t>(FScore.NewItemColor));
    r.SetI32(NoteRec::StemColor, static_cast<int32_t>(FScore.NewItemColor));
    note->VoiceRef = Key;
    // The index is looked up only now, after the freed items are gone, as their removal would
    // shift it.
    Measure->InsertItem(FScore.FindItemInsertIndex(Measure, Key, false, 0, TickQ), note);

    if (chord)
        Measure->SortChordNotes(Key, TickQ, true, !r.Bit(NoteRec::ViewFlags, NoteFlag::BeamFromPrevious));
    Beam(note);
    // Length is left in Remaining by a further piece only, so the last piece gets no tie. The tie
    // is attached to the earlier of its two notes and spans that note's length, up to where the
    // next piece starts.
    if (Remaining - Length > 0) {
        TQVItem* tieItem = CreateLockedItem(itLiga, note, note->FAttachLock);
        if (auto* tie = dynamic_cast<TQVLiga*>(tieItem)) {
            const uint8_t kind = stemDown ? 16 : 17;
            TQVRecord& t = tie->Data();
            t.SetU8(LigaRec::Flags, kind);
            t.SetU8(LigaRec::PartFlags, kind);
            t.SetU16(LigaRec::Span, static_cast<uint16_t>(Length));
            t.SetI32(LigaRec::Color, static_cast<int32_t>(FScore.NewItemColor));
            t.SetU8(LigaRec::SymbolSet, Font);
            note->InsertChild(note->GetChildCount(), tie);
            tie->SetDefaultOffsets(TQVViewStyle::vsComposition);
        } else {
            delete tieItem;
        }
    }
    // This comes after the insertion because tremolo marks are placed by the note's index in the
    // measure.
    AttachCodes(note);
    return note;
}

TQVPause* TRecording::PlaceRest() {
    // The first note, rest or beat repeat at or after the tick (at the tick,
    // not one of a lower voice); an item of the voice that runs into the
    // tick from before is cleared too.
    TQVItem* found = nullptr;
    // An item that runs in from before the tick has to be cut, so it rules out the simple
    // replacement of an item at the tick.
    bool overlapped = false;
    for (TQVItem* item : Measure->Items()) {
        if (!IsTimed(item)) continue;
        const int start = StartOf(item);
        if (start < TickQ || (start == TickQ && AddressOf(*Measure, item).VoiceId < Key.VoiceId)) {
            if (start < TickQ && EndOf(item) > TickQ && SameVoice(item)) overlapped = true;
            continue;
        }
        found = item;
        break;
    }
    if (overlapped) {
        // ClearRange empties the stretch from the tick over the rest's length, in this voice only.
        // If nothing was found at or after the tick and nothing runs into it, there is nothing to
        // clear and the step is skipped.
        Measure->ClearRange(Key, TickQ, nullptr, Length);
    } else if (found) {
        const bool same = StartOf(found) == TickQ && SameVoice(found);
        bool replaced = false;
        // An item at the same tick, in the same voice and of the same extent is simply swapped for
        // the new rest. A rest must match in both written value and length, so a dotted one, whose
        // two values differ, goes through ClearRange instead.
        if (IsNote(found))
            replaced = same && LengthOf(found) == Length;
        else if (found->ItemType() == itRest)
            replaced = same && DurationOf(found) == Length && LengthOf(found) == Length;
        else
            replaced = same && DurationOf(found) == Length;
        if (replaced)
            delete found;
        else
            Measure->ClearRange(Key, TickQ, nullptr, Length);
    }

    TQVItem* item = Measure->NewUnlistedItem(itRest);
    auto* rest = dynamic_cast<TQVPause*>(item);
    if (!rest) {
        delete item;
        return nullptr;
    }
    TQVRecord& r = rest->Data();
    r.SetU8(RestRec::VoiceCode, StaffVoice());
    r.SetU8(RestRec::SymbolSet, Font);
    r.SetU8(RestRec::SizePercent, static_cast<uint8_t>(std::clamp(FScore.FontScale(), 0, 255)));
    r.SetI32(RestRec::Color, static_cast<int32_t>(FScore.NewItemColor));
    r.SetU16(RestRec::Position, static_cast<uint16_t>(TickQ));
    r.SetU16(RestRec::Duration, static_cast<uint16_t>(Duration));
    r.SetU16(RestRec::Length, static_cast<uint16_t>(Length));
    rest->VoiceRef = Key;
    Measure->InsertItem(FScore.FindItemInsertIndex(Measure, Key, false, 0, TickQ), rest);
    // Dots are the only codes a rest takes. They become its children, with the value counted from
    // the first dot code.
    for (const int code : Codes) {
        if (!EntryCode::IsDot(code)) continue;
        TQVItem* child = CreateLockedItem(itDots, rest, rest->FAttachLock);
        if (auto* dots = dynamic_cast<TQVMark*>(child)) {
            dots->SetValue(static_cast<uint8_t>(code - EntryCode::Dot1));
            rest->InsertChild(rest->GetChildCount(), dots);
        } else {
            delete child;
        }
    }
    return rest;
}

void TRecording::UpdateMultiVoiceFlags() {
    UpdateStaffVoiceFlags(FFrame, View, *Part, *Measure, Key.StaffIndex);
}

// Rests before the voice's last note are shown unless the measure fills
// itself (the main voice of its staff when only the first is filled).
void TRecording::AutoFillRule() {
    const TQVStaff* staff = Part->GetStaff(Key.StaffIndex);
    // 255 stands for no main voice: voice indexes fit in four bits, so it equals none of them and
    // the rests are shown when only the first voice is filled.
    const int mainVoice = staff ? staff->Data().U8(StaffRec::RestVoice) : 255;
    if (FScore.AutoFillMeasure == TQVAutoFillMeasure::fmNone ||
        (FScore.AutoFillMeasure == TQVAutoFillMeasure::fmFirst && mainVoice != Key.VoiceIndex))
        Measure->ShowRestsBeforeLastNote(Key);
}

// The last steps for the final piece of a note. PlaceNote took rests out, so they are refilled
// before beams, collisions and stems are worked out. Rebeam comes before the calls that read the
// note's beam group, and the rest display rule comes last, when the measure has its final rests.
void TRecording::NoteTail(TQVNote* note) {
    UpdateMultiVoiceFlags();
    Measure->FillRests(false, RealTime ? note->Position() + note->Length() : 0, false, -1, false);
    Measure->Rebeam(0, -1, true, nullptr, true);
    Measure->UpdateTransposedPitches(FFrame.Record(), note);
    Measure->ResolveVoiceCollisions(Key, note->Position());
    Measure->SetAutoStems(note->FBeamGroup, Key, false, true, note->Position());
    Measure->LayoutBeamGroupAllViews(note->FBeamGroup, Key.StaffIndex);
    FixNextAccidentals(*Measure, *note);
    if (!View.FRecordTrim) {
        // Example: 100 ticks played and quantised to 96 leave DurRest 4; a single piece of 96 then
        // plays for 100. When the note was split, only the last piece carries the difference. In
        // step recording DurRest is 0 and the play length equals the written length.
        const int playLength = note->Length() + DurRest;
        note->Data().SetU16(NoteRec::PlayLength,
                            static_cast<uint16_t>(playLength < 1 ? 0 : std::min(playLength, 0xFFFF)));
    }
    AutoFillRule();
}

} // namespace

// Works out grid position, staff and voice first, then writes the note through a TRecording piece
// by piece, going on into the following measures while length remains. It does nothing unless the
// active window is recording and there are an active part and piece.
void TQVEditing::InsertRecordedNote(const TQVPresentation& presentation, int measureIndex, int tick,
                                    int octave, int step, int duration, const std::vector<int>* codes,
                                    int velocity, uint8_t noteStyle, uint16_t tuplet) {
    TQVScoreView* view = FScore.GetActiveWindow();
    if (!view || !view->FRecording || measureIndex < 0) return;
    TQVPart* part = FScore.GetActivePart();
    TQVPiece* piece = FScore.GetActivePiece();
    if (!part || !piece) return;
    // The step is an index into the semitone table below, so it must be within 0 to 6 before that.
    step = std::clamp(step, 0, 6);
    ClampNotePitch(octave, step);

    // Staff and voice: two hands split the keys between two staves, or
    // between the first two voices of a single staff.
    const int midiKey = octave * 12 + RecordedStepSemitones[step];
    // A key exactly at the split point belongs to the upper hand. The lower hand gets staff 1 of
    // two staves, or voice 1 of a single staff with more than one voice; otherwise both hands
    // write to the same place.
    const bool lowHand = midiKey < view->FRecordSplitPoint;
    const bool synchronized = part->IsSynchronized();
    int staffIndex = synchronized ? 0 : view->FCursorStaff;
    if (FScore.FTwoHands && !synchronized && part->GetStaffCount() == 2) staffIndex = lowHand ? 1 : 0;
    const TQVStaff* staff = part->GetStaff(staffIndex);
    if (!staff) return;
    int voiceIndex = 0;
    if (FScore.FTwoHands && part->GetStaffCount() == 1 && staff->GetVoiceCount() > 1)
        voiceIndex = lowHand ? 1 : 0;

    std::lock_guard<std::recursive_mutex> lock(view->FRecordLock);
    const bool realTime = view->FRecordRealTime;
    const int q = std::max(1, FScore.FRecordQuantize);
    int tickQ = tick;
    int tickRest = 0;
    // Step recording ignores the played duration: the note gets one grid step as its value and
    // keeps the tick it was given.
    int durQ = q;
    int durRest = 0;
    if (realTime) {
        // With q 48, a key struck at 70 and held for 100 gives tick 48 with a rest of 22, and a
        // value of 96 with a rest of 4. A short tap still gets one full grid step.
        tickQ = Quantised(tick, q);
        tickRest = tick - tickQ;
        durQ = std::max(q, Quantised(duration, q));
        durRest = duration - durQ;
    }
    // Positions are stored in 16 bits, so the tick is kept within that range.
    tickQ = std::clamp(tickQ, 0, 0xFFFF);

    const int cursorMeasure = std::max(0, view->FCursorMeasure);
    const int cursorTick = std::max(0, view->FCursorTick);
    TQVMeasure* firstMeasure = nullptr;
    // The swing step registered below holds a reference to this variable, so it is declared before
    // the frame and outlives it. It gets its final value just before the frame is finished.
    int reached = measureIndex;
    bool swing = false;
    const TUndoOff undoOff(FScore, realTime);
    TQVEditFrame frame(FScore, UndoKind::InsertNote);
    if (frame.Refused()) return;
    TQVMeasure* measure = frame.EnsureMeasure(*part, measureIndex);
    if (!measure) return;
    firstMeasure = measure;

    TRecording e(FScore, frame, *view);
    e.Piece = piece;
    e.Part = part;
    e.Measure = measure;
    e.MeasureIndex = measureIndex;
    e.Reached = measureIndex;
    e.RealTime = realTime;
    e.TickQ = tickQ;
    e.TickRest = tickRest;
    e.DurRest = durRest;
    e.Octave = octave;
    e.Step = step;
    e.Velocity = static_cast<uint8_t>(std::clamp(velocity, 0, 255));
    e.NoteStyle = noteStyle;
    e.Font = static_cast<uint8_t>(presentation.UseMusicStyle ? presentation.MusicFont : FScore.NoteStyle());
    if (codes) e.Codes = *codes;
    e.Key.PartIndex = static_cast<uint8_t>(part->PartIndex());
    e.Key.StaffIndex = static_cast<uint8_t>(staffIndex);
    // Part and staff index are set above, as SetVoice needs both to find the voice.
    e.SetVoice(voiceIndex);
    e.VoiceCount = staff->GetVoiceCount();
    e.Duration = durQ;

    // The end steps: relayout without OnRecalculate, the swing of the
    // measures reached (into the step's record), OnRecalculate, the fill
    // marks of the rests before the cursor.
    frame.Save(measure);
    frame.Touched(GetEditRelayoutPage());
    frame.HoldRecalculate();
    e.Layout = piece->GetColumnLayout(measureIndex);
    swing = (e.Layout && !e.Layout->SwingMarks.empty()) || piece->JazzSwing();
    // The last measure is not known yet, so reached is captured by reference; a copy would limit
    // the swing to the first measure when the note runs on into others.
    frame.Then([this, &frame, &reached, swing, cursorMeasure] {
        if (!swing) return;
        FScore.UpdateVelocities(cursorMeasure, 0, frame.Record());
        FScore.ApplySwing(cursorMeasure, reached, frame.Record());
    });
    frame.ThenRecalculate();
    frame.Then([firstMeasure, cursorTick] { firstMeasure->ClearRestMarks(cursorTick); });

    e.Length = DottedValue(durQ, e.Codes);
    // The high byte of the tuplet word is the count, the low four bits the base: 0x0302 means 3
    // and 2. A tuplet already at the cursor is used as it is, and no second one is created over
    // it.
    TQVMark* tupletMark = measure->FindTupletAt(e.Key, cursorTick);
    if ((tuplet >> 8) != 0 && !tupletMark)
        tupletMark = CreateTuplet(measure, tuplet >> 8, tuplet & 15, e.Length, cursorTick, e.Key);
    if (tupletMark)
        e.Length =
            TupletGridLength(*tupletMark, tickQ, e.Length, e.Layout && e.FreeMeasure() ? e.Layout : nullptr);
    FScore.FLastDuration = e.Length;

    // The choice by pitch applies only where the hands haven't decided the voice. It has to come
    // before any note is placed, since all pieces go into the voice in the key.
    if (e.VoiceCount > 1 && !FScore.FTwoHands && voiceIndex == 0) e.ChoosePolyphonicVoice();

    if (!e.Layout) {
        frame.Finish();
        return;
    }
    e.Remaining = e.Length;
    TQVNote* last = nullptr;
    // A note of a tuplet keeps its value and the length on the tuplet's grid
    // whole, as entered notes do; other lengths become tied pieces of single
    // (dotted) values.
    if (tupletMark) {
        // Codes still holds the dots entered here, so the note gets them as marks. With Remaining
        // set to 0 the loop below is skipped.
        last = e.PlaceNote();
        e.Remaining = 0;
    }
    // The entered dots are already counted in the length. From here on NextPiece decides for each
    // piece whether it has a dot.
    std::erase_if(e.Codes, EntryCode::IsDot);
    while (e.Remaining > 0) {
        // Quantising can move a note struck late in the measure onto its end; it then starts at
        // tick 0 of the next one.
        if (e.TickQ >= e.MeasureLength() && !e.NextMeasure()) break;
        const int length = e.MeasureLength();
        e.NextPiece();
        TQVNote* note = e.PlaceNote();
        if (!note) break;
        last = note;
        // More pieces follow, so this one gets its beams and stems now; the last piece gets them
        // in NoteTail.
        if (e.Length < e.Remaining) {
            e.Measure->Rebeam(0, -1, true, nullptr, true);
            e.Measure->SetAutoStems(note->FBeamGroup, e.Key, false, true, note->Position());
            e.Measure->LayoutBeamGroupAllViews(note->FBeamGroup, e.Key.StaffIndex);
        }
        // TickQ and Length are read after PlaceNote because joining a chord or meeting a later
        // note may have changed the length.
        const bool inside = e.TickQ + e.Length < length;
        e.Remaining -= e.Length;
        if (inside) {
            e.TickQ += e.Length;
        } else {
            // The measure is completed before NextMeasure makes the next one current. That happens
            // only if length remains; otherwise the measure stays current and NoteTail can finish
            // it.
            e.Measure->FillRests(false, 0, false, -1, false);
            e.Measure->UpdateTransposedPitches(frame.Record(), note);
            if (e.Remaining > 0 && !e.NextMeasure()) break;
        }
    }
    // This must come before Finish, where the swing step reads it.
    reached = e.Reached;
    // If the next measure was entered but no note could be placed there, the last note lies in the
    // measure before and the final steps, which work on the current measure, are left out.
    if (last && last->GetMeasure() == e.Measure) e.NoteTail(last);
    frame.Finish();
}

// Shares the splitting of InsertRecordedNote but has no ties, swing or play lengths, and also
// works when the window isn't recording. The voice is the one at the cursor, not one chosen by
// hand or pitch.
void TQVEditing::InsertRecordedRest(const TQVPresentation& presentation, int measureIndex, int tick,
                                    int duration, const std::vector<int>* codes, uint16_t tuplet) {
    TQVScoreView* view = FScore.GetActiveWindow();
    if (!view || measureIndex < 0) return;
    TQVPart* part = FScore.GetActivePart();
    TQVPiece* piece = FScore.GetActivePiece();
    if (!part || !piece) return;

    std::lock_guard<std::recursive_mutex> lock(view->FRecordLock);
    const int q = std::max(1, FScore.FRecordQuantize);
    const bool recording = view->FRecording;
    const bool realTime = recording && view->FRecordRealTime;
    int tickQ = Quantised(tick, q);
    int durQ = std::max(q, Quantised(duration, q));
    // Step recording takes one grid step at the tick given; real-time recording and entry without
    // recording use the quantised tick and duration.
    if (recording && !realTime) {
        durQ = q;
        tickQ = tick;
    }
    tickQ = std::clamp(tickQ, 0, 0xFFFF);

    const int cursorTick = std::max(0, view->FCursorTick);
    const TUndoOff undoOff(FScore, realTime);
    TQVEditFrame frame(FScore, UndoKind::InsertRest);
    if (frame.Refused()) return;
    const bool synchronized = part->IsSynchronized();
    const int staffIndex = synchronized ? 0 : view->FCursorStaff;
    if (!part->GetStaff(staffIndex)) return;
    TQVMeasure* measure = frame.EnsureMeasure(*part, measureIndex);
    if (!measure) return;

    TRecording e(FScore, frame, *view);
    e.Piece = piece;
    e.Part = part;
    e.Measure = measure;
    e.MeasureIndex = measureIndex;
    e.RealTime = realTime;
    e.TickQ = tickQ;
    e.Font = static_cast<uint8_t>(presentation.UseMusicStyle ? presentation.MusicFont : FScore.NoteStyle());
    // Other codes mean nothing for a rest, so only the dots are kept.
    if (codes)
        for (const int code : *codes)
            if (EntryCode::IsDot(code)) e.Codes.push_back(code);
    e.Key.PartIndex = static_cast<uint8_t>(part->PartIndex());
    e.Key.StaffIndex = static_cast<uint8_t>(staffIndex);
    const TQVVoice* active = FScore.GetActiveVoice();
    e.Key.VoiceIndex = static_cast<uint8_t>(std::clamp(view->FCursorVoice, 0, 15));
    e.Key.VoiceId = static_cast<uint16_t>(active ? active->VoiceId() : 0);
    e.Duration = durQ;
    e.Length = DottedValue(durQ, e.Codes);
    e.Layout = piece->GetColumnLayout(measureIndex);

    frame.Save(measure);
    frame.Touched(GetEditRelayoutPage());
    frame.Then([measure, cursorTick] { measure->ClearRestMarks(cursorTick); });

    TQVMark* tupletMark = measure->FindTupletAt(e.Key, tickQ);
    if ((tuplet >> 8) != 0 && !tupletMark) {
        const int count = tuplet >> 8;
        const int base = tuplet & 15;
        const int span = ScaleTupletDuration(count, base, durQ);
        // In insert mode, outside chord entry, time for the tuplet is inserted at the cursor.
        // Otherwise the tuplet takes the place of what is there: its span is cleared first and
        // filled with rests once the tuplet exists.
        if (FScore.AddState == TQVAddState::asInsert && !FScore.FChordEntry) {
            measure->InsertTime(e.Key, cursorTick, nullptr, span);
            tupletMark = CreateTuplet(measure, count, base, durQ, cursorTick, e.Key);
        } else {
            measure->ClearRange(e.Key, cursorTick, nullptr, span);
            tupletMark = CreateTuplet(measure, count, base, durQ, cursorTick, e.Key);
            measure->FillRests(false, 0, false, -1, false);
        }
    }
    if (tupletMark)
        e.Length =
            TupletGridLength(*tupletMark, tickQ, e.Length, e.Layout && e.FreeMeasure() ? e.Layout : nullptr);
    FScore.FLastDuration = e.Length;
    if (!e.Layout) {
        frame.Finish();
        return;
    }

    TQVPause* last = nullptr;
    // A rest that ends within the measure stays one item with its entered dots. At tick 48 of a
    // measure of 96, a length of 48 still fits, while 60 goes to the split below.
    if (e.TickQ + e.Length <= e.MeasureLength()) {
        last = e.PlaceRest();
    } else {
        // The entered dots are part of the length by now, and each piece gets its own from
        // NextPiece.
        std::erase_if(e.Codes, EntryCode::IsDot);
        e.Remaining = e.Length;
        while (e.Remaining > 0) {
            if (e.TickQ >= e.MeasureLength() && !e.NextMeasure()) break;
            const int length = e.MeasureLength();
            e.NextPiece();
            TQVPause* rest = e.PlaceRest();
            if (!rest) break;
            last = rest;
            e.Remaining -= e.Length;
            if (e.TickQ + e.Length < length) {
                e.TickQ += e.Length;
            } else {
                e.Measure->FillRests(false, 0, false, -1, false);
                if (e.Remaining > 0 && !e.NextMeasure()) break;
            }
        }
    }
    const bool lastHere = last && last->GetMeasure() == e.Measure;
    // This runs even if no rest could be placed, so the current measure is filled in any case. The
    // end of the last rest is passed only if that rest is in this measure, as its position counts
    // from the start of its own.
    e.Measure->FillRests(false, realTime && lastHere ? last->Position() + last->Length() : 0, false, -1,
                         false);
    e.AutoFillRule();
    frame.Finish();
}

} // namespace qv
