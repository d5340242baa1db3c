// Note and rest entry at the cursor of the active view: the note or rest is
// placed in the cursor's voice (joining a chord, replacing what it covers or
// making room in insert mode), split across bar lines when it does not fit,
// given the items of its entry codes, beamed and stemmed; one undo step with
// a relayout from the edited page. Also the helpers the other insert
// operations share: tuplet marks, whole rests in empty earlier measures, the
// relayout page and the automatic page growth.
#include "editing/editframe.h"
#include "editing/editing.h"
#include "editing/entrycodes.h"
#include "editing/markinsertion.h"
#include "layout/layoutengine.h"
#include "layout/layoutrecords.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/liga.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/musichelpers.h"
#include "model/note.h"
#include "model/page.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/voice.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace qv {

using namespace MeasureItem;

namespace {

// A note entered under a tempo mark or a chord symbol (the up-stem of a
// second voice, a high note) may reach it: the next layout places them clear
// of the notes once more, as it did when they were entered.
void PlaceTextsClearOfNewNote(TQVPiece& piece, int columnIndex, TQVMeasure& measure) {
    // Tempo marks hang on the column and chord symbols on the measure, so two lists are searched.
    // The column index may lie past the last column, and then the tempo marks are skipped. Nothing
    // moves here: the flags are a request to the relayout that ends the step.
    if (TQVColumn* column = columnIndex < piece.GetColumnCount() ? piece.GetColumn(columnIndex) : nullptr)
        for (TQVItem* item : column->Items())
            if (item->ItemType() == itTempo) item->FRunFlags |= RunFlag::AutoPlace;
    for (TQVItem* item : measure.Items())
        if (item->ItemType() == itChordSymbol) item->FRunFlags |= RunFlag::AutoPlace;
}


// Semitones of the steps 0 to 6 above the start of their octave.
constexpr int StepSemitones[7] = {0, 2, 4, 5, 7, 9, 11};
// The longest written value entry takes (four whole notes): a longer one is
// entered as that.
constexpr int MaxEntryDuration = 2048;

// Octave 5, step 0 gives 60. Accidentals are not counted: the result serves ReadCursor to choose a
// staff by the split point.
int MidiKeyOf(int octave, int step) {
    return octave * 12 + StepSemitones[std::clamp(step, 0, 6)];
}

// The length of the written value with the last dot code of the list.
int EffectiveLength(int duration, const std::vector<int>& codes) {
    // The dot codes do not add up: each one is worked out from the undotted value, so the last one
    // in the list decides and a list without dots returns the value itself.
    int length = duration;
    for (const int code : codes)
        if (EntryCode::IsDot(code)) length = EntryCode::DottedLength(duration, code);
    return length;
}

// Takes out every occurrence of the codes and keeps the order of the rest, which is the order
// AttachCodes works in.
void RemoveCodes(std::vector<int>& codes, std::initializer_list<int> remove) {
    std::erase_if(codes,
                  [&](int code) { return std::find(remove.begin(), remove.end(), code) != remove.end(); });
}

bool HasCode(const std::vector<int>& codes, int code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The length and time signature in force of a measure from a column layout
// record (the record of an earlier column carries its running values).
int LengthInForce(const TQVColumnLayout& layout, int measureIndex) {
    // A running length of 0 counts as not set, and the record's own length is used even when the
    // record belongs to another column.
    if (layout.Index == measureIndex || layout.RunningLength == 0) return layout.Length;
    return layout.RunningLength;
}

// Unlike the length there is no fallback for 0 here, because a signature of 0 is a value of its
// own: FreeMeasure reads it as a measure without a bar limit.
int SignatureInForce(const TQVColumnLayout& layout, int measureIndex) {
    return layout.Index == measureIndex ? layout.TimeSignature : layout.RunningTimeSignature;
}

bool SameVoice(const TQVVoiceRef& a, const TQVVoiceRef& b) {
    return SameAddress(a, b) && a.VoiceIndex == b.VoiceIndex;
}

} // namespace

// Updating the measure's flags can change the rest voice byte of the staff as a side effect. The
// byte is part of the staff and not of the measure, so a change needs its own undo entry holding
// the old value.
void UpdateStaffVoiceFlags(TQVEditFrame& frame, TQVScoreView& view, TQVPart& part, TQVMeasure& measure,
                           int staffIndex) {
    TQVStaff* staff = part.GetStaff(staffIndex);
    const uint8_t before = staff ? staff->Data().U8(StaffRec::RestVoice) : 0;
    measure.UpdateMultiVoiceFlags(staffIndex, true);
    // With no staff, or with the byte unchanged, there is nothing to record for the staff.
    if (!staff || staff->Data().U8(StaffRec::RestVoice) == before) return;
    const uint8_t now = staff->Data().U8(StaffRec::RestVoice);
    // The new byte is already in the staff, so the old one goes back for the time of the save;
    // otherwise undo would restore the changed value. The view's cursor staff is pointed at this
    // staff for the same moment, and both are put right afterwards.
    staff->Data().SetU8(StaffRec::RestVoice, before);
    const int32_t cursorStaff = view.FCursorStaff;
    view.FCursorStaff = staffIndex;
    frame.SaveProperties(ObjectKind::Staff, staff);
    view.FCursorStaff = cursorStaff;
    staff->Data().SetU8(StaffRec::RestVoice, now);
}

// Reports each accidental child to the measure, so that later notes can be corrected against it.
// Bit 4 of the mark's flags chooses which of the note's two pitch bytes goes along. The note must
// already stand in the measure with its final position and voice.
void FixNextAccidentals(TQVMeasure& measure, const TQVNote& note) {
    for (int c = note.GetChildCount() - 1; c >= 0; --c) {
        const TQVItem* child = note.GetChild(c);
        if (child->ItemType() != itAccidental) continue;
        const uint8_t kind = child->Data().U8(MarkRec::Value);
        if (child->Data().Bit(MarkRec::ViewFlags, 4))
            measure.FixNextAccidentalOnAdd(kind, note.GetPitchByte(true), false, note.Position(), note.VoiceCode());
        else
            measure.FixNextAccidentalOnAdd(kind, note.GetPitchByte(false), true, note.Position(), note.VoiceCode());
    }
}

// The level bits for BeamFlags, from the written value without dots. With a whole note of 512, a
// sixteenth is 32 and gives level 1, the next shorter value level 2, down to level 4 for a value
// of 4; an eighth (64) and longer give 0. The shift by 4 leaves the low bits to the join flag and
// the bracket.
uint8_t BeamLevelBits(int duration) {
    switch (duration) {
    case 32:
        return 1 << 4;
    case 16:
        return 2 << 4;
    case 8:
        return 3 << 4;
    case 4:
        return 4 << 4;
    default:
        return 0;
    }
}

// --- the state of one entry ----------------------------------------------------

class TQVEditing::TEntry {
public:
    TEntry(TQVEditing& editing, TQVEditFrame& frame)
        : FEditing(editing), FScore(editing.Score()), FFrame(frame) {}

    TQVEditing& FEditing;
    TQVScore& FScore;
    TQVEditFrame& FFrame;

    // View to Measure are filled by ReadCursor and must not be used before it has returned true.
    TQVScoreView* View = nullptr;
    TQVPiece* Piece = nullptr;
    TQVPart* Part = nullptr;
    TQVStaff* Staff = nullptr; // the staff the stem is judged on
    // Its staff can differ from Staff above: in two-hand recording the key decides the staff of
    // the note, while the stem is still judged on the cursor's staff.
    TQVVoiceRef Key;
    // Staff in the high four bits, voice in the low four; for example staff 1, voice 2 is 0x12.
    uint8_t StaffVoice = 0;
    TQVMeasure* Measure = nullptr;
    int MeasureIndex = 0;
    // Set by InsertNote and InsertRest after ReadCursor, and moved on by NextMeasure together with
    // Measure and MeasureIndex; the three must describe the same column.
    TQVColumnLayout* Layout = nullptr;
    // Counted from the start of the current measure, so it goes back to 0 at each bar line
    // crossed.
    int Tick = 0;
    // The written value without its dots, as opposed to Length, which is the time taken after dots
    // and tuplet rounding. A dotted quarter has Duration 128 and Length 192.
    int Duration = 0;
    int Length = 0;
    // SplitNote changes this list between the pieces, since dots and ties differ from piece to
    // piece.
    std::vector<int> Codes;
    uint8_t Font = 0;
    uint8_t Bracket = 0;
    uint8_t NoteStyle = 0;
    bool TabEntry = false;
    bool Insert = false;
    int Octave = 0;
    int Step = 0;
    bool StemDown = false;
    // The tuplet the tick lies in, found or newly made; nil outside one. An entry with a tuplet is
    // not split at the bar line.
    TQVMark* Tuplet = nullptr;
    // The note the tail works on (the last one placed, or the tablature note
    // whose fret changed) and the result.
    TQVNote* Worked = nullptr;
    // Stays nil when a tablature entry merely changed the fret of a note, although Worked is set
    // then.
    TQVNote* LastNote = nullptr;
    TQVPause* LastRest = nullptr;
    // Where the index of the last measure reached is reported (outlives the
    // frame's end steps).
    int* Reached = nullptr;

    int MeasureLength() const { return Layout ? LengthInForce(*Layout, MeasureIndex) : 0; }
    // An entry in a free measure is placed whole, however long it is, because there is no bar line
    // to split it at.
    bool FreeMeasure() const { return !Layout || SignatureInForce(*Layout, MeasureIndex) == 0; }

    void SaveMeasure(TQVMeasure* measure) { FFrame.Save(measure); }

    // Cursor, voice key and measure (steps common to notes and rests); false
    // when there is no measure at the cursor.
    bool ReadCursor(bool twoHands, int midiKey);
    void RoundIntoTuplet();
    // Places one piece of Length at Tick. Nil when a fret was changed in place of a new note, or
    // when the item could not be made.
    TQVNote* PlaceNote();
    // Nil when a beat repeat holds the time or the item could not be made; LastRest then keeps the
    // rest placed before it.
    TQVPause* PlaceRest();
    // The first note, rest or beat repeat at or after the entry's tick (at
    // the tick, not one of a lower voice); -1 when none.
    int FirstTimedItem() const;
    // In overwrite mode: a beat repeat of the voice holds the time a rest of
    // Length at the tick would take (the rest is not entered).
    bool HeldByBeatRepeat(int length) const;
    // The length of the rest InsertRest places in one piece; 0 for a rest
    // split across bar lines (each piece meets what holds its time alone).
    int SingleRestLength() const;
    void DeleteColumnMultiRests();
    void AttachCodes(TQVNote* note);
    void Beam(TQVNote* note);
    void MeasureEndSteps(TQVNote* note);
    void PieceSteps(TQVNote* note);
    void NoteTail();
    // The tick and tuplet are reset as well, so the caller can place its next piece at once. On
    // false the entry still stands in the old measure.
    bool NextMeasure(bool save);
    bool SplitNote();
    void UpdateMultiVoiceFlags();
};

void TQVEditing::TEntry::UpdateMultiVoiceFlags() {
    UpdateStaffVoiceFlags(FFrame, *View, *Part, *Measure, Key.StaffIndex);
}

// The midi key matters for two-hand recording alone; rests pass false and 0 and stay on the
// cursor's staff. On false the caller leaves without an entry.
bool TQVEditing::TEntry::ReadCursor(bool twoHands, int midiKey) {
    View = FScore.GetActiveWindow();
    if (!View) return false;
    // Measures made to reach the cursor are recorded as inserted: undo takes
    // them away again.
    Measure = MarkInsertion::EnsureCursorMeasure(FFrame);
    if (!Measure) return false;
    Piece = FScore.GetActivePiece();
    Part = Measure->Part();
    if (!Piece || !Part) return false;
    // Read after the measure has been made sure of, so that the index belongs to a measure that
    // exists.
    MeasureIndex = View->FCursorMeasure;
    Tick = std::max(0, View->FCursorTick);
    // A synchronized part is worked on through its staff 0, whatever staff the cursor is on.
    const bool synchronized = Part->IsSynchronized();
    int staffIndex = synchronized ? 0 : View->FCursorStaff;
    // A key below the split point goes to staff 1 and the others to staff 0: with a split point of
    // 60, key 59 goes to staff 1 and key 60 to staff 0. This holds while recording with two hands
    // on a part of exactly two staves.
    if (twoHands && View->FRecording && FScore.FTwoHands && !synchronized && Part->GetStaffCount() == 2)
        staffIndex = midiKey < View->FRecordSplitPoint ? 1 : 0;
    Staff = Part->GetStaff(synchronized ? 0 : View->FCursorStaff);
    if (!Staff || !Part->GetStaff(staffIndex)) return false;
    // The index has to fit the four bits it gets in the staff-and-voice byte.
    const int voiceIndex = std::clamp(View->FCursorVoice, 0, 15);
    Key.PartIndex = static_cast<uint8_t>(Part->PartIndex());
    Key.StaffIndex = static_cast<uint8_t>(staffIndex);
    Key.VoiceIndex = static_cast<uint8_t>(voiceIndex);
    // The voice the items will be found in by their staff-and-voice byte.
    const TQVStaff* keyStaff = Part->GetStaff(staffIndex);
    const TQVVoice* voice = keyStaff ? keyStaff->GetVoice(voiceIndex) : nullptr;
    // A staff without this voice index borrows the identifier of the current voice; with neither,
    // the identifier is 0.
    if (!voice) voice = FScore.GetCurrentVoice();
    Key.VoiceId = static_cast<uint16_t>(voice ? voice->VoiceId() : 0);
    StaffVoice = static_cast<uint8_t>((staffIndex << 4) | (voiceIndex & 15));
    return true;
}

// Inside a tuplet the length is rounded to the tuplet's grid; a free measure
// grows to hold the tuplet.
void TQVEditing::TEntry::RoundIntoTuplet() {
    // Only a free measure's layout record is handed over, because TupletGridLength may lengthen
    // the record it gets; the length of a measure with a signature has to stay.
    if (Tuplet) Length = TupletGridLength(*Tuplet, Tick, Length, Layout && FreeMeasure() ? Layout : nullptr);
}

void TQVEditing::TEntry::DeleteColumnMultiRests() {
    // The column is saved before its multi-measure rests go, so that undo brings them back. An
    // index past the last column has none to remove.
    TQVColumn* column = MeasureIndex < Piece->GetColumnCount() ? Piece->GetColumn(MeasureIndex) : nullptr;
    if (!column) return;
    FFrame.Save(column);
    column->DeleteMultiRests();
}

// Turns the codes into marks. Some become children of the note, others items of the measure
// directly before it, so the note must already be in the measure. Its stem flag must be set too,
// as the curve codes depend on it.
void TQVEditing::TEntry::AttachCodes(TQVNote* note) {
    const TQVViewStyle vs = TQVViewStyle::vsComposition;
    // A mark attached to the note, appended or put first.
    auto attach = [&](uint8_t type, uint8_t value, bool first) {
        AttachNoteMark(FScore, *note, type, value, 0, Font, first);
    };
    // A mark in the measure just before the note.
    auto measureMark = [&](uint8_t type, uint8_t value, uint16_t data) {
        TQVItem* item = Measure->NewUnlistedItem(type);
        auto* mark = dynamic_cast<TQVMark*>(item);
        if (!mark) {
            delete item;
            return;
        }
        mark->SetValue(value);
        mark->SetValueWord(data);
        EntryStyle(FScore, mark->Data(), Font);
        mark->SetPosition(static_cast<uint16_t>(note->Position()));
        mark->Data().SetU8(MarkRec::VoiceCode, StaffVoice);
        mark->Data().SetU8(MarkRec::ViewFlags, 16);
        mark->Data().SetU8(MarkRec::PartViewFlags, 16);
        mark->VoiceRef = Key;
        // The note's index is looked up for each mark, since the mark before it pushed the note on
        // by one. Two marks made from codes A and B therefore stand as A, B, note.
        const int at = std::max(0, Measure->IndexOfItem(note));
        Measure->InsertItem(at, mark);
    };
    // The kind byte goes into the flags of score and part alike. Bit 0x10 keeps the default
    // offsets; without it a start and end height are set below.
    auto liga = [&](int kind) {
        TQVItem* item = CreateLockedItem(itLiga, note, note->FAttachLock);
        auto* curve = dynamic_cast<TQVLiga*>(item);
        if (!curve) {
            delete item;
            return;
        }
        TQVRecord& r = curve->Data();
        r.SetU8(LigaRec::Flags, static_cast<uint8_t>(kind));
        r.SetU8(LigaRec::PartFlags, static_cast<uint8_t>(kind));
        // The curve starts out as long as the note itself.
        r.SetU16(LigaRec::Span, static_cast<uint16_t>(note->Length()));
        r.SetI32(LigaRec::Color, static_cast<int32_t>(FScore.NewItemColor));
        r.SetU8(LigaRec::SymbolSet, Font);
        note->InsertChild(note->GetChildCount(), curve);
        // Must come before the heights below are set, or the defaults would replace them.
        curve->SetDefaultOffsets(vs);
        if (!(kind & 0x10)) {
            // A slur made from a code starts at a fixed height above the note.
            const TQVPage* page = FScore.GetViewPage(1);
            const double lineSpace = page ? page->Data().Extended(PageRec::LineSpace) : 0.0;
            // A scale that is 0 or not finite counts as 100, so the height stays a usable number.
            const double scale = std::isfinite(FScore.Scale()) && FScore.Scale() != 0 ? FScore.Scale() : 100;
            const int s = static_cast<int>(std::lround(scale / 100 * lineSpace * 96.0 / 254.0 + 0.0001));
            // Counted in steps, and smaller the higher the note lies. Octave 5, step 0 with bit 0
            // of the kind set gives 46 - 35 = 11; with s at 8 the height becomes 11 * 8 * 4 = 352.
            const int offset = ((kind & 1) ? 46 : 44) - Octave * 7 - Step;
            const int16_t y = static_cast<int16_t>(std::clamp(offset * s * 4, -32768, 32767));
            curve->SetStartY(vs, y);
            curve->SetEndY(vs, y);
        }
    };
    const bool stemDown = note->Data().Bit(NoteRec::ViewFlags, NoteFlag::StemDown);
    // The first branch that matches takes the code, and codes without a branch are passed over. In
    // a split note this runs for each new piece, so codes SplitNote leaves in the list are
    // attached to every one of them.
    for (const int code : Codes) {
        using namespace EntryCode;
        if (code >= ArticulationFirst && code <= ArticulationLast) {
            measureMark(itArticulation, static_cast<uint8_t>(code), 0);
        } else if (code == Articulation0 || code == Articulation3 || code == Articulation8) {
            measureMark(itArticulation, code == Articulation0 ? 0 : code == Articulation3 ? 3 : 8, 0);
        } else if (code == OpenHiHat || code == HalfOpenHiHat || code == Staccato || code == Portamento) {
            measureMark(static_cast<uint8_t>(code), 0, 0);
        } else if (code == HandDirection0 || code == HandDirection1) {
            measureMark(itHandDirection, code == HandDirection0 ? 0 : 1, 0);
        } else if (code >= TremoloBase && code <= TremoloLast) {
            // The tremolo's number goes into the value word and the value byte stays 0.
            measureMark(itTremolo, 0, static_cast<uint16_t>(code - TremoloBase));
        } else if (LigaKindOf(code, stemDown) >= 0) {
            liga(LigaKindOf(code, stemDown));
        } else if (code == HeadStyle1) {
            note->Data().SetBit(NoteRec::ViewFlags, 7, true);
        } else if (IsDot(code)) {
            // A note joining a chord gets no dots from its codes: PlaceNote has already copied
            // those of its chord partner.
            if (!note->Data().Bit(NoteRec::ViewFlags, NoteFlag::Chord))
                attach(itDots, static_cast<uint8_t>(code - Dot1), false);
        } else if (code >= Flat && code <= DoubleSharp) {
            static constexpr uint8_t Bytes[4] = {65, 66, 1, 2};
            // The mark and the pitch use different encodings: the mark takes the distance of the
            // code from the first of its group, the note the table entry at that distance.
            attach(itAccidental, static_cast<uint8_t>(code - Flat), false);
            note->SetAccidental(false, Bytes[code - Flat]);
        } else if (code >= CourtesyNatural && code <= CourtesySharp) {
            static constexpr uint8_t Bytes[3] = {128, 65, 1};
            // Courtesy marks count on from 4, after the four plain ones, and go in front of the
            // note's other children.
            attach(itAccidental, static_cast<uint8_t>(code - CourtesyNatural + 4), true);
            note->SetAccidental(false, Bytes[code - CourtesyNatural]);
        } else if ((code >= AccidentalMarkFirst && code <= AccidentalMarkLast) ||
                   (code >= AccidentalMark2First && code <= AccidentalMark2Last)) {
            // These marks do not touch the accidental byte of the note's pitch.
            attach(itAccidental, static_cast<uint8_t>(code), false);
        } else if (code == Fall0 || code == Fall1) {
            attach(itFall, code == Fall0 ? 0 : 1, true);
        } else if (code == Lift) {
            attach(itLift, 0, true);
        } else if (code == CrescendoBeam || code == DiminuendoBeam) {
            // The low three bits hold one feather value, so the old one is cleared before the new
            // one goes in; the upper bits are kept.
            const uint8_t feather = code == CrescendoBeam ? 1 : 2;
            note->Data().SetU8(NoteRec::StemFlags,
                               static_cast<uint8_t>((note->Data().U8(NoteRec::StemFlags) & ~0x07) | feather));
        }
    }
}

// A beam style active on the measure wins over the score's setting. Style 2 and above joins by
// beats, 1 joins note to note, 0 leaves the note alone. Bit 0 of BeamFlags is the join.
void TQVEditing::TEntry::Beam(TQVNote* note) {
    const bool own = Measure->Data().U8(MeasureRec::BeamStyleActive) != 0;
    const int style = own ? Measure->Data().U8(MeasureRec::BeamStyle) : FScore.AutoJoin();
    if (style >= 2) {
        if (Tuplet) {
            // Inside a tuplet the beats do not count: every note is joined except one that reaches
            // the tuplet's end. In a tuplet over 0 to 128, a note at 85 of length 43 ends at 128
            // and stays unjoined.
            if (Tuplet->Position() + TupletSpan(*Tuplet) > Tick + note->Length())
                note->Data().SetBit(NoteRec::BeamFlags, 0, true);
        } else {
            Measure->JoinByBeats(note, false);
        }
    } else if (own && style == 1) {
        note->Data().SetBit(NoteRec::BeamFlags, 0, true);
    } else if (!own && style == 1) {
        // The score's style leaves the last note before the bar line unjoined; the measure's own
        // style above makes no such exception.
        if (Tick + note->Length() < MeasureLength()) note->Data().SetBit(NoteRec::BeamFlags, 0, true);
    }
}

// Looks at the items of all voices, so callers must compare the voice before they treat the result
// as their own. At the tick itself, items with a lower voice identifier are passed over.
int TQVEditing::TEntry::FirstTimedItem() const {
    const int count = Measure->GetItemCount();
    for (int i = 0; i < count; ++i) {
        const TQVItem* item = Measure->GetItem(i);
        if (!IsTimed(item)) continue;
        const int start = StartOf(item);
        if (start > Tick || (start == Tick && AddressOf(*Measure, item).VoiceId >= Key.VoiceId)) return i;
    }
    return -1;
}

// Clears or opens the time first, then makes the note, attaches its marks, beams it and fills the
// gap behind it. The locals matter: end is where the replaced time stops, with 0 for not known,
// and length may change to that of a chord partner.
TQVNote* TQVEditing::TEntry::PlaceNote() {
    int duration = Duration;
    int length = Length;
    int end = 0;
    int index = -1;
    bool chord = false;
    bool chordStemDown = false;
    const TQVMark* partnerDots = nullptr;
    if (Insert) {
        // The time is opened before the index is looked up, because opening it moves later items.
        Measure->InsertTime(Key, Tick, nullptr, length);
        index = FScore.FindItemInsertIndex(Measure, Key, false, 0, Tick);
    } else {
        // Under such a mark the written value is doubled while the time taken stays the same. The
        // doubled value is also the one compared for a chord below.
        if (Measure->FindType143MarkAt(Key, Tick)) duration *= 2;
        const int count = Measure->GetItemCount();
        if (const int i = FirstTimedItem(); i >= 0) {
            TQVItem* item = Measure->GetItem(i);
            const int start = StartOf(item);
            const int id = AddressOf(*Measure, item).VoiceId;
            index = i;
            const bool sameVoice = id == Key.VoiceId;
            if (IsNote(item)) {
                const TQVStaff* keyStaff = Part->GetStaff(Key.StaffIndex);
                // Tablature entry on a string that already has a note at this tick changes that
                // note's fret and adds none. Worked is set so that NoteTail still runs for it, and
                // the nil result tells that there is no new note.
                if (TabEntry && keyStaff && keyStaff->Tablature()) {
                    for (int j = i; j < count; ++j) {
                        auto* other = dynamic_cast<TQVNote*>(Measure->GetItem(j));
                        if (!other || other->Position() != Tick ||
                            !SameAddress(AddressOf(*Measure, other), Key))
                            continue;
                        if (other->Data().U8(NoteRec::TabString) != View->FCursorString) continue;
                        FFrame.Save(Measure);
                        // Frets are stored one higher than they are played: the open string is 1.
                        other->Data().SetU8(NoteRec::TabFret, static_cast<uint8_t>(View->FCursorFret + 1));
                        other->SetMidiKey(keyStaff->GetStringTuning(View->FCursorString) + View->FCursorFret);
                        other->Data().SetU16(NoteRec::Length, static_cast<uint16_t>(length));
                        Worked = other;
                        return nullptr;
                    }
                }
                auto* old = static_cast<TQVNote*>(item);
                // Same start, written value and voice make a chord. The new note takes over the
                // partner's stem direction, length and dots, so that both end together. The end is
                // taken before length is replaced.
                if (start == Tick && old->Duration() == duration && sameVoice) {
                    old->Data().SetBit(NoteRec::ViewFlags, NoteFlag::Chord, true);
                    chord = true;
                    chordStemDown = old->Data().Bit(NoteRec::ViewFlags, NoteFlag::StemDown);
                    end = Tick + length;
                    length = old->Length();
                    for (int c = 0; c < old->GetChildCount(); ++c)
                        if (old->GetChild(c)->ItemType() == itDots) {
                            partnerDots = static_cast<const TQVMark*>(old->GetChild(c));
                            break;
                        }
                } else {
                    end = std::max(end, Measure->ClearRange(Key, Tick, nullptr, length));
                }
            } else if (item->ItemType() == itRest) {
                // A rest of exactly this place, length and voice is swapped for the note, so
                // nothing else in the measure needs clearing.
                if (start == Tick && LengthOf(item) == length && sameVoice) {
                    delete item;
                    end = Tick + length;
                } else {
                    const bool keyRest = SameAddress(AddressOf(*Measure, item), Key);
                    end = std::max(end, Measure->ClearRange(Key, Tick, nullptr, length));
                    // The note ends before this rest begins and nothing was cleared, so the gap to
                    // fill stops at the rest. A note at 0 of length 64 before a rest at 128 leaves
                    // 64 to 128 to fill.
                    if (Tick + length < start && keyRest && end == 0) end = start;
                }
            } else {
                // What is neither note nor rest is compared by its written value and not by its
                // length.
                if (start == Tick && DurationOf(item) == duration && sameVoice) {
                    delete item;
                    end = Tick + length;
                } else {
                    end = std::max(end, Measure->ClearRange(Key, Tick, nullptr, length));
                }
            }
        }
        if (index < 0) index = Measure->GetItemCount();
    }
    // With no item left at or after the tick, an earlier one of the voice may still last into the
    // new note's time, so the range is cleared here too.
    if (index >= Measure->GetItemCount()) Measure->ClearRange(Key, Tick, nullptr, length);

    DeleteColumnMultiRests();

    TQVItem* item = Measure->NewUnlistedItem(itNote);
    auto* note = dynamic_cast<TQVNote*>(item);
    if (!note) {
        delete item;
        return nullptr;
    }
    TQVRecord& r = note->Data();
    // Octave in the high four bits, step in the low four: octave 5, step 2 is 82. ClampNotePitch
    // and the clamp of the step in InsertNote come before this.
    r.SetU8(NoteRec::Pitch, static_cast<uint8_t>(Octave * 16 + Step));
    r.SetU16(NoteRec::Position, static_cast<uint16_t>(Tick));
    r.SetU16(NoteRec::Duration, static_cast<uint16_t>(duration));
    r.SetU16(NoteRec::Length, static_cast<uint16_t>(length));
    r.SetU8(NoteRec::HeadStyle, NoteStyle);
    r.SetU8(NoteRec::VoiceCode, StaffVoice);
    const bool stemDown = chord ? chordStemDown : StemDown;
    r.SetBit(NoteRec::ViewFlags, NoteFlag::Chord, chord);
    r.SetBit(NoteRec::ViewFlags, NoteFlag::StemDown, stemDown);
    r.SetBit(NoteRec::PartViewFlags, NoteFlag::Chord, chord);
    r.SetBit(NoteRec::PartViewFlags, NoteFlag::StemDown, stemDown);
    // Bit 0 is left clear for Beam to set, bits 2 and 3 hold the bracket, and the level starts at
    // bit 4. Bracket 1 with a value of 16 gives 4 + 32 = 36.
    r.SetU8(NoteRec::BeamFlags, static_cast<uint8_t>(((Bracket & 3) << 2) | BeamLevelBits(duration)));
    note->SetStemLength(TQVViewStyle::vsComposition, FScore.StemLength());
    note->SetStemLength(TQVViewStyle::vsVoice, FScore.StemLength());
    note->SetStemLength(TQVViewStyle::vsTab, FScore.StemLength());
    r.SetU8(NoteRec::SymbolSet, Font);
    r.SetU8(NoteRec::SizePercent, static_cast<uint8_t>(std::clamp(FScore.FontScale(), 0, 255)));
    r.SetI32(NoteRec::HeadColor, static_cast<int32_t>(FScore.NewItemColor));
    r.SetI32(NoteRec::StemColor, static_cast<int32_t>(FScore.NewItemColor));
    if (FScore.FInsertSession) note->FRunFlags |= RunFlag::Selected;
    note->VoiceRef = Key;

    // Tablature position.
    const TQVStaff* keyStaff = Part->GetStaff(Key.StaffIndex);
    // Tablature entry names string and fret by the cursor. A pitch entered on a tablature staff
    // has to look for its string.
    if (TabEntry) {
        r.SetU8(NoteRec::TabString, static_cast<uint8_t>(std::clamp<int>(View->FCursorString, 0, 255)));
        r.SetU8(NoteRec::TabFret, static_cast<uint8_t>(View->FCursorFret + 1));
    } else if (keyStaff && keyStaff->Tablature()) {
        const int key = 60 + (Octave - 5) * 12 + StepSemitones[Step];
        note->PlayKey = static_cast<uint8_t>(std::clamp(key, 0, 127));
        // Looks for the string with the lowest fret, on the first such string when two are equal.
        // With open strings at 59 and 55, key 60 needs 2 or 6 in stored frets and goes to the
        // string at 59. When no string fits, the string field is left as it was.
        int best = keyStaff->FretCount() - 1;
        for (int s = 0; s < keyStaff->LineCount(); ++s) {
            const int open = keyStaff->GetStringTuning(s);
            if (open <= key && key <= open + keyStaff->FretCount() && key - open + 1 < best) {
                best = key - open + 1;
                r.SetU8(NoteRec::TabString, static_cast<uint8_t>(s));
            }
        }
    }

    // The index is looked up again because clearing and deleting above may have moved the items.
    Measure->InsertItem(FScore.FindItemInsertIndex(Measure, Key, false, 0, Tick), note);
    // The note is complete and in the measure by now, so an exception from a mark must not end the
    // entry: beaming and the filling of rests still have to follow.
    try {
        if (partnerDots) {
            TQVItem* copy = CreateLockedItem(itDots, note, note->FAttachLock);
            if (auto* dots = dynamic_cast<TQVMark*>(copy)) {
                dots->SetValue(partnerDots->Value());
                dots->SetValueWord(partnerDots->ValueWord());
                note->InsertChild(note->GetChildCount(), dots);
            } else {
                delete copy;
            }
        }
        AttachCodes(note);
    } catch (const std::exception&) {
        // The note stays without the items that failed.
    }
    // Sorted after the children are attached and before beaming.
    if (chord)
        Measure->SortChordNotes(Key, Tick, true,
                                !note->Data().Bit(NoteRec::ViewFlags, NoteFlag::BeamFromPrevious));
    Beam(note);
    if (Insert && Tuplet) Measure->RespaceTuplet(Tuplet);
    UpdateMultiVoiceFlags();
    if (!Insert) {
        // No replaced item gave an end, so rests may be needed up to the bar line. In a split
        // note, which ends at the bar line, nothing is left to fill.
        if (end == 0) end = MeasureLength();
        if (Tick + note->Length() < end)
            Measure->FillGap(Key, Tick + note->Length(), MeasureLength(), Measure->IndexOfItem(note), end);
    } else {
        // Inserting has shifted the notes behind, so rests are filled without being tied to this
        // one gap.
        Measure->FillRests(false, 0, false, -1, false);
    }
    if (FScore.AutoVelocity) FScore.CalcItemVelocity(note);
    if (FScore.AutoEffect) Measure->UpdateEffects(note->Position(), 0);
    Worked = note;
    LastNote = note;
    return note;
}

// The steps after a piece that stays inside its measure.
void TQVEditing::TEntry::PieceSteps(TQVNote* note) {
    if (!note) return;
    // The collisions and stems are settled before the beam group is laid out, since beams follow
    // the stems.
    Measure->ResolveVoiceCollisions(Key, note->Position());
    Measure->SetAutoStems(note->FBeamGroup, Key, false, true, note->Position());
    Measure->UpdateTransposedPitches(FFrame.Record(), note);
    Measure->LayoutBeamGroupAllViews(note->FBeamGroup, Key.StaffIndex);
}

// The steps after the last piece of a measure, and of the tail.
void TQVEditing::TEntry::MeasureEndSteps(TQVNote* note) {
    // These two run without a note as well: rests and beams of the measure must be right even when
    // no new note was placed.
    Measure->FillRests(false, 0, false, Key.StaffIndex, false);
    Measure->Rebeam(0, -1, true, nullptr, true);
    if (!note) return;
    // Skipped for tablature entry, where the player has chosen string and fret by the cursor.
    if (!TabEntry) Part->UpdateTabPositions(note, false);
    Measure->LayoutBeamGroup(TQVViewStyle::vsTab, note->FBeamGroup, Key.StaffIndex);
    Measure->UpdateTransposedPitches(FFrame.Record(), note);
    Measure->ResolveVoiceCollisions(Key, note->Position());
    Measure->SetAutoStems(note->FBeamGroup, Key, false, true, note->Position());
    Measure->LayoutBeamGroupAllViews(note->FBeamGroup, Key.StaffIndex);
}

// Moves on to the next measure of the part (made when missing, and then
// recorded as inserted); false when it or its column layout record is
// missing.
bool TQVEditing::TEntry::NextMeasure(bool save) {
    // Nothing of the entry is changed until both the measure and its layout record are there, so a
    // false result leaves it consistent.
    TQVMeasure* next = FFrame.EnsureMeasure(*Part, MeasureIndex + 1);
    TQVColumnLayout* layout = next ? Piece->GetColumnLayout(MeasureIndex + 1) : nullptr;
    if (!next || !layout) return false;
    Measure = next;
    Layout = layout;
    ++MeasureIndex;
    // Written through a pointer because the swing step reads it when the frame ends, after this
    // entry is gone.
    if (Reached) *Reached = MeasureIndex;
    Tick = 0;
    // The tuplet belongs to the measure just left.
    Tuplet = nullptr;
    if (save) SaveMeasure(Measure);
    return true;
}

// Runs once per entry, after the last piece, on Worked and not on LastNote, so that a changed fret
// gets the same treatment as a new note.
void TQVEditing::TEntry::NoteTail() {
    TQVNote* note = Worked;
    const int cursorMeasure = View->FCursorMeasure;
    if (cursorMeasure > 0)
        if (TQVMeasure* previous = Part->GetMeasure(cursorMeasure - 1);
            previous && previous->Data().Bit(MeasureRec::Flags, 4))
            previous->Rebeam(0, -1, true, nullptr, true);
    if (Insert && note) {
        // Works on a copy of the list, so that changes made while joining cannot disturb the loop.
        // Later notes of the voice now lie on other beats and need their joins judged again.
        const std::vector<TQVItem*> items(Measure->Items().begin(), Measure->Items().end());
        for (TQVItem* item : items)
            if (item->ItemType() == itNote && StartOf(item) > note->Position() &&
                SameVoice(AddressOf(*Measure, item), Key))
                Measure->JoinByBeats(static_cast<TQVNote*>(item), false);
    }
    // The steps need a note of the current measure; one that stands elsewhere is left out and the
    // measure alone is finished.
    MeasureEndSteps(note && note->GetMeasure() == Measure ? note : nullptr);
    if (note) {
        if (TQVMeasure* home = note->GetMeasure()) {
            FixNextAccidentals(*home, *note);
        }
        // The tuplet mark records the stem direction of the note worked on.
        if (Tuplet)
            Tuplet->Data().SetBit(MarkRec::ViewFlags, 4,
                                  note->Data().Bit(NoteRec::ViewFlags, NoteFlag::StemDown));
    }
    const TQVStaff* keyStaff = Part->GetStaff(Key.StaffIndex);
    // 255 stands for no staff and cannot equal a voice index, as those end at 15.
    const int mainVoice = keyStaff ? keyStaff->Data().U8(StaffRec::RestVoice) : 255;
    // Where this voice is not filled up automatically, the rests before its last note are shown,
    // since they are needed to tell where the note stands.
    if (FScore.AutoFillMeasure == TQVAutoFillMeasure::fmNone ||
        (FScore.AutoFillMeasure == TQVAutoFillMeasure::fmFirst && mainVoice != Key.VoiceIndex))
        Measure->ShowRestsBeforeLastNote(Key);
    if (FScore.AutoPages) FEditing.AutoAddPage();
}

// --- InsertNote -------------------------------------------------------------------

TQVNote* TQVEditing::InsertNote(const TQVPresentation& presentation, int octave, int step, int duration,
                                const std::vector<int>* codes, uint8_t bracketStyle, uint8_t noteStyle,
                                bool tabEntry, uint16_t tuplet) {
    // Declared before the frame on purpose: locals go in reverse order, so the frame's end steps
    // can still read it.
    int reached = 0; // the last measure the entry reached, for the swing step
    TQVEditFrame frame(FScore, UndoKind::InsertNote);
    if (frame.Refused()) return nullptr;
    step = std::clamp(step, 0, 6);
    ClampNotePitch(octave, step);
    FScore.ClearSelections();
    // Asked before ReadCursor, which may append measures: the answer depends on the page of the
    // part's last measure as it is now.
    const int page = GetEditRelayoutPage();

    TEntry e(*this, frame);
    if (!e.ReadCursor(true, MidiKeyOf(octave, step))) return nullptr;
    reached = e.MeasureIndex;
    e.Reached = &reached;
    e.Octave = octave;
    e.Step = step;
    e.Duration = std::clamp(duration, 1, MaxEntryDuration);
    if (codes) e.Codes = *codes;
    e.Font = static_cast<uint8_t>(presentation.UseMusicStyle ? presentation.MusicFont : FScore.NoteStyle());
    e.Bracket = bracketStyle;
    e.NoteStyle = noteStyle;
    e.TabEntry = tabEntry;
    // Chord entry switches insert mode off, because a note inserted with its own time could not
    // join the notes at the tick.
    e.Insert = FScore.AddState == TQVAddState::asInsert && !FScore.FChordEntry;
    e.Tuplet = e.Measure->FindTupletAt(e.Key, e.Tick);

    e.Layout = e.Piece->GetColumnLayout(e.MeasureIndex);
    if (!e.Layout) return nullptr; // nothing laid out: nothing to enter into
    // Saved before the first change to the measure, so that undo finds it as it was before the
    // entry.
    e.SaveMeasure(e.Measure);
    FillEmptyMeasures(presentation, e.Part->PartIndex(), frame.Record(), e.View->FCursorPage, e.Key,
                      e.MeasureIndex);

    // The end steps: relayout without OnRecalculate, the swing of the
    // columns the entry reached (into the entry's record), OnRecalculate,
    // the fill marks of the rests before the cursor.
    frame.Touched(page);
    frame.HoldRecalculate();
    PlaceTextsClearOfNewNote(*e.Piece, e.MeasureIndex, *e.Measure);
    // Settled now, because the end steps run after the relayout and e.Layout belongs to the entry.
    // The measure, column and tick are copied for the same reason: a split note moves the entry
    // on.
    const bool swing = !e.Layout->SwingMarks.empty() || e.Piece->JazzSwing();
    TQVMeasure* firstMeasure = e.Measure;
    const int firstColumn = e.MeasureIndex;
    const int cursorTick = e.Tick;
    frame.Then([this, &frame, &reached, swing, firstColumn] {
        if (!swing) return;
        // Velocities come before the swing, and both write into this entry's undo record. The
        // swing covers the columns from the first to the last one reached.
        FScore.UpdateVelocities(firstColumn, 0, frame.Record());
        FScore.ApplySwing(firstColumn, reached, frame.Record());
    });
    frame.ThenRecalculate();
    frame.Then([firstMeasure, cursorTick] { firstMeasure->ClearRestMarks(cursorTick); });

    e.Length = EffectiveLength(e.Duration, e.Codes);
    // The tuplet word has the count in its high byte and the base in its low four bits: 0x0302 is
    // 3 in the time of 2. A tuplet already at the cursor takes precedence and the word is ignored.
    const int count = tuplet >> 8;
    if (count != 0 && !e.Tuplet) {
        const int base = tuplet & 15;
        const int span = ScaleTupletDuration(count, base, e.Length);
        if (e.Insert) {
            // CreateTuplet makes no room itself, so the span is opened or cleared first. In
            // overwrite mode the new tuplet is then filled with rests, one of which the note
            // replaces.
            e.Measure->InsertTime(e.Key, e.Tick, nullptr, span);
            e.Tuplet = CreateTuplet(e.Measure, count, base, e.Length, e.Tick, e.Key);
        } else {
            e.Measure->ClearRange(e.Key, e.Tick, nullptr, span);
            e.Tuplet = CreateTuplet(e.Measure, count, base, e.Length, e.Tick, e.Key);
            e.Measure->FillRests(false, 0, false, -1, false);
        }
    }
    // Must follow the making of the tuplet, as a new one changes the length of the note as well.
    e.RoundIntoTuplet();

    // The stem, judged on the cursor's staff.
    if (e.Staff && e.Staff->Tablature())
        e.StemDown = false;
    else if (e.Staff && e.Staff->GetVoiceCount() > 1)
        e.StemDown = e.Key.VoiceIndex != 0;
    else
        e.StemDown = octave * 7 + step - e.Measure->ClefOffsetAt(e.Key, e.Tick) > 40 && noteStyle != 2 &&
                     noteStyle != 4;
    // The length after dots and tuplet rounding is kept, not the written value.
    FScore.FLastDuration = e.Length;

    if (e.Tuplet || e.Tick + e.Length <= e.MeasureLength() || e.FreeMeasure()) {
        e.PlaceNote();
        e.NoteTail();
    } else if (e.SplitNote()) {
        // When the next measure cannot be had, the tail is left out; the pieces placed so far stay
        // and the last of them is returned.
        e.NoteTail();
    }
    return e.LastNote;
}

bool TQVEditing::TEntry::SplitNote() {
    TEntry& e = *this;
    // Remaining already includes the dots, so the dot codes are removed; each piece gets its own.
    // The tie codes go too, because the last piece must not carry one.
    int remaining = e.Length;
    RemoveCodes(e.Codes,
                {EntryCode::Dot1, EntryCode::Dot2, EntryCode::Dot3, EntryCode::TieDown, EntryCode::Tie});
    const int signature = SignatureInForce(*e.Layout, e.MeasureIndex);
    // The high byte of the signature is the number of beats: 512 with 4 beats gives 128. The lower
    // limits of 1 keep the divisions here and below from dividing by 0.
    const int beat = std::max(1, e.MeasureLength() / std::max(1, signature >> 8));
    // A dotted quarter (192) at tick 384 of a measure of 512 becomes a piece of 128 up to the bar
    // line, tied to a piece of 64 at tick 0 of the next measure. Each piece is at least 1 long, so
    // the loop ends.
    while (remaining > 0) {
        // A piece never starts at or past the bar line.
        if (e.Tick >= e.MeasureLength() && !e.NextMeasure(true)) return false;
        const int length = e.MeasureLength();
        const int d = SplitPieceValue(e.Tick, remaining, length);
        RemoveCodes(e.Codes, {EntryCode::Dot1, EntryCode::Dot2, EntryCode::Dot3});
        int dot = 0;
        // The next beat is the first one after the tick: with beats of 128, tick 160 gives 256 and
        // tick 128 also gives 256.
        const int piece = DottedSplitPiece(e.Tick, d, remaining, length, (e.Tick / beat + 1) * beat, false, dot);
        if (dot != 0) e.Codes.push_back(dot);
        // A piece with more to follow carries one tie; the last one has it taken off again.
        if (remaining - piece > 0) {
            if (!HasCode(e.Codes, EntryCode::Tie)) e.Codes.push_back(EntryCode::Tie);
        } else {
            RemoveCodes(e.Codes, {EntryCode::Tie});
        }
        e.Duration = d;
        e.Length = piece;
        TQVNote* note = e.PlaceNote();
        if (e.Tick + piece < length) {
            e.Tick += piece;
            e.PieceSteps(note);
        } else {
            e.MeasureEndSteps(note);
            // The next measure is asked for only while something is left, so a note ending exactly
            // on the bar line adds no measure.
            if (remaining - piece > 0 && !e.NextMeasure(true)) return false;
        }
        remaining -= piece;
    }
    return true;
}

// --- InsertRest ----------------------------------------------------------------------

bool TQVEditing::TEntry::HeldByBeatRepeat(int length) const {
    if (Insert) return false;
    const int index = FirstTimedItem();
    if (index < 0) return false;
    const TQVItem* item = Measure->GetItem(index);
    // Notes and rests give way to a new rest; what remains are the beat repeats.
    if (IsNote(item) || item->ItemType() == itRest) return false;
    // The usual overlap test: a rest at 128 of length 128 is refused by a repeat at 192, but not
    // by one at 256.
    return AddressOf(*Measure, item).VoiceId == Key.VoiceId && StartOf(item) < Tick + length &&
           Tick < EndOf(item);
}

int TQVEditing::TEntry::SingleRestLength() const {
    if (Tuplet || Tick + Length <= MeasureLength() || FreeMeasure()) return Length;
    // An undotted or dotted whole rest at the start of a shorter measure is not split: it is
    // entered as one rest of 512, even where the measure is 384 long.
    return Duration == 512 && Tick == 0 ? 512 : 0;
}

// Called once for a single rest and once per piece for a split one. A piece may be refused without
// stopping those after it.
TQVPause* TQVEditing::TEntry::PlaceRest() {
    int index = -1;
    if (Insert) {
        Measure->InsertTime(Key, Tick, nullptr, Length);
        index = FScore.FindItemInsertIndex(Measure, Key, false, 0, Tick);
    } else {
        index = FirstTimedItem();
        if (index >= 0) {
            TQVItem* item = Measure->GetItem(index);
            const int start = StartOf(item);
            const bool sameVoice = AddressOf(*Measure, item).VoiceId == Key.VoiceId;
            if (IsNote(item)) {
                Measure->ClearRange(Key, Tick, nullptr, Length);
                // The cleared range may have held part of a beam, so the measure's beams are made
                // again.
                Measure->Rebeam(0, -1, true, nullptr, true);
            } else if (item->ItemType() == itRest) {
                if (start == Tick && DurationOf(item) == Length && sameVoice)
                    delete item;
                else
                    Measure->ClearRange(Key, Tick, nullptr, Length);
            } else if (HeldByBeatRepeat(Length)) {
                // Left before anything has been changed, so the caller can simply go on with the
                // next piece.
                return nullptr;
            }
        }
        if (index < 0) index = Measure->GetItemCount();
    }
    // As for notes: an earlier item may last into the rest's time although none starts at or after
    // the tick.
    if (index >= Measure->GetItemCount()) Measure->ClearRange(Key, Tick, nullptr, Length);

    DeleteColumnMultiRests();

    TQVItem* item = Measure->NewUnlistedItem(itRest);
    auto* rest = dynamic_cast<TQVPause*>(item);
    if (!rest) {
        delete item;
        return nullptr;
    }
    TQVRecord& r = rest->Data();
    r.SetU16(RestRec::Position, static_cast<uint16_t>(Tick));
    r.SetU16(RestRec::Duration, static_cast<uint16_t>(Duration));
    r.SetU16(RestRec::Length, static_cast<uint16_t>(Length));
    r.SetU8(RestRec::VoiceCode, StaffVoice);
    r.SetU8(RestRec::ViewFlags, static_cast<uint8_t>((Bracket & 3) << 2));
    r.SetU8(RestRec::SymbolSet, Font);
    r.SetU8(RestRec::SizePercent, static_cast<uint8_t>(std::clamp(FScore.FontScale(), 0, 255)));
    r.SetI32(RestRec::Color, static_cast<int32_t>(FScore.NewItemColor));
    if (FScore.FInsertSession) rest->FRunFlags |= RunFlag::Selected;
    rest->VoiceRef = Key;
    Measure->InsertItem(FScore.FindItemInsertIndex(Measure, Key, false, 0, Tick), rest);
    // Set as soon as the rest is in the measure, for the result and for the rejoining of later
    // notes in InsertRest.
    LastRest = rest;

    // A split rest comes here without dot codes, because InsertRest drops them before the first
    // piece.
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

    // Rests of a staff of several voices stand aside.
    const TQVStaff* staff = Part->GetStaff(View->FCursorStaff);
    const int mainVoice = staff ? staff->Data().U8(StaffRec::RestVoice) : 255;
    const int cursorVoice = View->FCursorVoice;
    const auto& flags = Measure->StaffFlags();
    // The flag list may be shorter than the staff count; a staff outside it counts as having a
    // single voice.
    const bool multi = static_cast<size_t>(View->FCursorStaff) < flags.size() &&
                       (flags[static_cast<size_t>(View->FCursorStaff)] & 1);
    // The second test also moves a rest when the measure does not yet count as having several
    // voices but the cursor is not in the staff's rest voice.
    if (multi || (mainVoice != 255 && mainVoice != cursorVoice)) {
        const int offset = static_cast<int16_t>(FScore.Settings().U16(ScoreRec::RestOffset));
        // Voice 0 moves one way and the other voices the opposite way: an offset of 20 gives -20
        // for voice 0 and 20 for voice 1.
        const int16_t y = static_cast<int16_t>(cursorVoice != 0 ? offset : -offset);
        r.SetI16(RestRec::OffsetY, y);
        if (!(Part->ActivePartMode() & 1)) r.SetI16(RestRec::PartOffsetY, y);
    }
    if (Insert && Tuplet) Measure->RespaceTuplet(Tuplet);
    UpdateMultiVoiceFlags();
    if (Insert) Measure->FillRests(false, 0, false, Key.StaffIndex, false);
    return rest;
}

TQVPause* TQVEditing::InsertRest(const TQVPresentation& presentation, int duration,
                                 const std::vector<int>* codes, uint8_t bracketStyle, uint16_t tuplet) {
    TQVEditFrame frame(FScore, UndoKind::InsertRest);
    if (frame.Refused()) return nullptr;
    FScore.ClearSelections();
    // Read before ReadCursor can append measures, as in InsertNote.
    const int page = GetEditRelayoutPage();

    TEntry e(*this, frame);
    if (!e.ReadCursor(false, 0)) return nullptr;
    e.Duration = std::clamp(duration, 1, MaxEntryDuration);
    // Rests take no codes but the dots.
    if (codes)
        for (const int code : *codes)
            if (EntryCode::IsDot(code)) e.Codes.push_back(code);
    e.Font = static_cast<uint8_t>(presentation.UseMusicStyle ? presentation.MusicFont : FScore.NoteStyle());
    e.Bracket = bracketStyle;
    e.Insert = FScore.AddState == TQVAddState::asInsert && !FScore.FChordEntry;

    e.Layout = e.Piece->GetColumnLayout(e.MeasureIndex);
    if (!e.Layout) return nullptr; // nothing laid out: nothing to enter into
    e.Length = EffectiveLength(e.Duration, e.Codes);
    e.Tuplet = e.Measure->FindTupletAt(e.Key, e.Tick);
    const int count = tuplet >> 8;
    const bool newTuplet = count != 0 && !e.Tuplet;
    // An existing tuplet rounds the length here, so that the test below uses the final time. A new
    // one does not exist yet and rounds further down.
    if (!newTuplet) {
        e.RoundIntoTuplet();
        // A beat repeat of the voice holding the rest's time refuses the
        // entry before anything is saved: no step, no relayout, no change.
        // (A new tuplet clears its span first.)
        const int single = e.SingleRestLength();
        // A result of 0 means the rest will be split; PlaceRest then tests each piece by itself.
        if (single > 0 && e.HeldByBeatRepeat(single)) return nullptr;
    }
    e.SaveMeasure(e.Measure);
    frame.Touched(page);
    // Copied out because the step runs when the frame ends, and a split rest has moved the entry
    // to another measure by then.
    TQVMeasure* firstMeasure = e.Measure;
    const int cursorTick = e.Tick;
    frame.Then([firstMeasure, cursorTick] { firstMeasure->ClearRestMarks(cursorTick); });

    if (newTuplet) {
        const int base = tuplet & 15;
        const int span = ScaleTupletDuration(count, base, e.Length);
        if (e.Insert)
            e.Measure->InsertTime(e.Key, e.Tick, nullptr, span);
        else
            e.Measure->ClearRange(e.Key, e.Tick, nullptr, span);
        e.Tuplet = CreateTuplet(e.Measure, count, base, e.Length, e.Tick, e.Key);
        e.RoundIntoTuplet();
    }
    FillEmptyMeasures(presentation, e.Part->PartIndex(), frame.Record(), e.View->FCursorPage, e.Key,
                      e.MeasureIndex);
    FScore.FLastDuration = e.Length;

    if (e.Tuplet || e.Tick + e.Length <= e.MeasureLength() || e.FreeMeasure()) {
        e.PlaceRest();
    } else if (e.Duration == 512 && e.Tick == 0) {
        // Dots on a whole rest at the start of the measure do not lengthen it.
        e.Length = 512;
        e.PlaceRest();
    } else {
        // The pieces are plain values without dots, in contrast to the pieces of a split note.
        std::erase_if(e.Codes, EntryCode::IsDot);
        int remaining = e.Length;
        int d = e.Duration;
        // A dotted half rest (384) at tick 256 of a measure of 384 becomes 128 up to the bar line
        // and 256 in the next measure. The remainder shrinks even when PlaceRest refuses a piece.
        while (remaining > 0) {
            if (e.Tick >= e.MeasureLength() && !e.NextMeasure(true)) return e.LastRest;
            const int length = e.MeasureLength();
            d = SplitPieceValue(e.Tick, remaining, length);
            e.Duration = d;
            e.Length = d;
            e.PlaceRest();
            // Also taken by the last piece when it ends on the bar line, so that no further
            // measure is made for it.
            if (e.Tick + d < length || d >= remaining) {
                e.Tick += d;
                remaining -= d;
            } else {
                if (e.Insert) e.Measure->Rebeam(0, -1, true, nullptr, true);
                e.Measure->FillRests(false, 0, false, e.Key.StaffIndex, false);
                remaining -= d;
                // The pieces already placed stay and the last one is returned; the closing steps
                // below are then skipped.
                if (remaining > 0 && !e.NextMeasure(true)) return e.LastRest;
            }
        }
    }

    e.Measure->FillRests(false, 0, false, e.Key.StaffIndex, false);
    const TQVStaff* keyStaff = e.Part->GetStaff(e.Key.StaffIndex);
    const int mainVoice = keyStaff ? keyStaff->Data().U8(StaffRec::RestVoice) : 255;
    if (FScore.AutoFillMeasure == TQVAutoFillMeasure::fmNone ||
        (FScore.AutoFillMeasure == TQVAutoFillMeasure::fmFirst && mainVoice != e.Key.VoiceIndex))
        e.Measure->ShowRestsBeforeLastNote(e.Key);
    if (e.Insert && e.LastRest) {
        // Copied for the same reason as in NoteTail. Inserted time has moved the later notes of
        // the voice to other beats, so their joins and then the beams are made again.
        const std::vector<TQVItem*> items(e.Measure->Items().begin(), e.Measure->Items().end());
        for (TQVItem* item : items)
            if (item->ItemType() == itNote && StartOf(item) > e.LastRest->Position() &&
                SameVoice(AddressOf(*e.Measure, item), e.Key))
                e.Measure->JoinByBeats(static_cast<TQVNote*>(item), false);
        e.Measure->Rebeam(0, -1, true, nullptr, true);
    }
    if (FScore.AutoPages) AutoAddPage();
    return e.LastRest;
}

// --- shared helpers ---------------------------------------------------------------------

TQVMark* TQVEditing::CreateTuplet(TQVMeasure* measure, int count, int base, int noteValue, int tick,
                                  const TQVVoiceRef& key) {
    // The caller saves the measure and makes room for the span first; this just adds the mark. Nil
    // for a missing measure or a count below 1, which also keeps the division below from dividing
    // by 0.
    if (!measure || count <= 0) return nullptr;
    const int span = ScaleTupletDuration(count, base, noteValue) & 0xFFFF;
    TQVItem* item = measure->NewUnlistedItem(itTuplet);
    auto* mark = dynamic_cast<TQVMark*>(item);
    if (!mark) {
        delete item;
        return nullptr;
    }
    std::vector<uint16_t>& slots = mark->Slots();
    slots.resize(static_cast<size_t>(count));
    // Each slot is the difference of two rounded-down positions, so the slots add up to the span
    // exactly. A span of 128 in 3 gives 42, 43 and 43.
    for (int i = 1; i <= count; ++i)
        slots[static_cast<size_t>(i - 1)] = static_cast<uint16_t>(i * span / count - (i - 1) * span / count);
    TQVRecord& r = mark->Data();
    mark->SetValue(static_cast<uint8_t>(count));
    r.SetU8(MarkRec::SecondValue, static_cast<uint8_t>(base));
    r.SetU8(MarkRec::VoiceCode, static_cast<uint8_t>((key.StaffIndex << 4) | (key.VoiceIndex & 15)));
    r.SetU8(MarkRec::FontStyle, 2);
    mark->VoiceRef = key;
    mark->SetPosition(static_cast<uint16_t>(tick));
    mark->SetValueWord(static_cast<uint16_t>(noteValue));
    // Bits 1 and 4 say that bracket and number are hidden, so they are the reverse of the
    // settings; bit 2 takes the format setting as it is.
    uint8_t placement = 0;
    if (!FScore.FTupletBracket) placement |= 1;
    if (FScore.FTupletFormat) placement |= 2;
    if (!FScore.FTupletNumber) placement |= 4;
    r.SetU8(MarkRec::ViewFlags, placement);
    r.SetU8(MarkRec::PartViewFlags, placement);
    measure->InsertItem(FScore.FindItemInsertIndex(measure, key, true, 0, tick), mark);
    return mark;
}

// Works on the measures before measureIndex and leaves that one to the caller. Returns the given
// page, or an earlier one when a filled measure is laid out there.
int TQVEditing::FillEmptyMeasures(const TQVPresentation& presentation, int partIndex, TQVUndoRecord* undo,
                                  int page, const TQVVoiceRef& key, int measureIndex) {
    TQVPiece* piece = FScore.GetActivePiece();
    TQVPart* part = piece ? piece->GetPart(partIndex) : nullptr;
    if (!part) return page;
    // Into the caller's record (or the entry's step it runs in).
    TQVEditFrame frame(FScore, UndoKind::InsertNote, undo);
    if (frame.Refused()) return page;
    TQVVoiceRef fill = key;
    const TQVStaff* staff = part->GetStaff(key.StaffIndex);
    const TQVVoice* voice = staff ? staff->GetVoice(key.VoiceIndex) : nullptr;
    // A voice shown on a second staff cannot take the filling rests. They go to the first voice of
    // the note staff without a second staff; if there is none, nothing is filled.
    if (voice && voice->SecondStaff()) {
        const TQVVoice* single = nullptr;
        if (const TQVStaff* noteStaff = part->GetNoteStaff(key.StaffIndex))
            for (int v = 0; v < noteStaff->GetVoiceCount() && !single; ++v)
                if (!noteStaff->GetVoice(v)->SecondStaff()) single = noteStaff->GetVoice(v);
        if (!single) return page;
        fill = VoiceAddress(*part, *single);
    }
    const uint8_t font =
        static_cast<uint8_t>(presentation.UseMusicStyle ? presentation.MusicFont : FScore.NoteStyle());
    const TQVScoreView* view = FScore.GetActiveWindow();
    const int cursorStaff = view ? view->FCursorStaff : 0;
    for (int m = 0; m < measureIndex && m < part->GetMeasureCount(); ++m) {
        TQVMeasure* measure = part->GetMeasure(m);
        const TQVColumnLayout* layout = LayoutOf(*measure);
        if (layout && layout->Index == m && layout->Merged) continue; // hidden under a multi-measure rest
        const std::vector<uint16_t>& content = measure->FStaffCounters;
        // Empty means that the fill staff's counter is 0, or that the counters do not reach the
        // cursor's staff at all.
        const bool empty =
            static_cast<size_t>(cursorStaff) >= content.size() ||
            (static_cast<size_t>(fill.StaffIndex) < content.size() && content[fill.StaffIndex] == 0);
        if (!empty) continue;
        bool hasItems = false;
        // The items themselves are checked as well, since a missing counter is no proof that the
        // staff has no notes or rests.
        for (const TQVItem* item : measure->Items())
            if (IsTimed(item) && (VoiceCodeOf(item) >> 4) == fill.StaffIndex) hasItems = true;
        if (hasItems) continue;
        // Measures that need no rest are not saved, which keeps them out of the undo step.
        frame.Save(measure);
        if (layout && layout->Index == m && layout->System && layout->System->Page)
            page = std::min<int>(page, layout->System->Page->PageIndex);
        TQVItem* item = measure->NewUnlistedItem(itRest);
        auto* rest = dynamic_cast<TQVPause*>(item);
        if (!rest) {
            delete item;
            continue;
        }
        TQVRecord& r = rest->Data();
        r.SetU16(RestRec::Duration, 512);
        r.SetU16(RestRec::Length, 512);
        r.SetU8(RestRec::VoiceCode, static_cast<uint8_t>((fill.StaffIndex << 4) | (fill.VoiceIndex & 15)));
        r.SetU8(RestRec::SymbolSet, font);
        r.SetU8(RestRec::SizePercent, static_cast<uint8_t>(std::clamp(FScore.FontScale(), 0, 255)));
        r.SetI32(RestRec::Color, static_cast<int32_t>(FScore.NewItemColor));
        rest->VoiceRef = fill;
        measure->InsertItem(FScore.FindItemInsertIndex(measure, fill, false, 0, 0), rest);
    }
    return page;
}

// The cursor may stand on a page behind the last laid out measure. Measures appended to reach it
// begin on that measure's page, so the layout must start there: cursor page 3 with the last
// measure on page 2 gives 2.
int TQVEditing::GetEditRelayoutPage() {
    TQVScoreView* view = FScore.GetActiveWindow();
    if (!view) return 0;
    int page = std::max(0, view->FCursorPage);
    if (page == 0) return page;
    TQVPart* part = FScore.GetActivePart();
    if (!part || part->GetMeasureCount() == 0) return page;
    const TQVColumnLayout* layout = LayoutOf(*part->GetMeasure(part->GetMeasureCount() - 1));
    if (layout && layout->System && layout->System->Page)
        page = std::min<int>(page, layout->System->Page->PageIndex);
    return page;
}

// The largest power of two, from 1 to 512, that is within the remainder and ends no later than the
// bar line. Tick 32 with 300 remaining in 512 gives 256. It returns 1 even when nothing fits, so
// the caller must see to it that the tick lies before the bar line.
int SplitPieceValue(int tick, int remaining, int measureLength) {
    for (int i = 0; i <= 9; ++i)
        if (remaining < (1 << i) || tick + (1 << i) > measureLength) return i == 0 ? 1 : 1 << (i - 1);
    return 512;
}

// Lengthens a piece by as many dots as fit and reports them in dotCode; 0 means none. A value of
// 128 has the lengths 192, 224 and 240 to choose from.
int DottedSplitPiece(int tick, int value, int remaining, int measureLength, int nextBeat, bool recorded,
                     int& dotCode) {
    const int d1 = value + value / 2;
    const int d2 = d1 + value / 4;
    const int d3 = d2 + value / 8;
    // Outside recording a whole note takes no dot and a half note at most one.
    const bool twoDots = recorded || value < 256;
    const bool oneDot = recorded || value < 512;
    // The limits are strict: a dotted piece that would end exactly on the bar line or the next
    // beat is not used.
    auto fits = [&](int dotted, int beatEnd) {
        return remaining >= dotted && tick + dotted < measureLength && tick + beatEnd < nextBeat;
    };
    dotCode = 0;
    // Most dots first, so the longest length that fits wins. At tick 0 with a next beat at 128, a
    // value of 64 and 112 remaining: 120 is too long, 112 fits and gets two dots.
    if (twoDots && fits(d3, d3)) {
        dotCode = EntryCode::Dot3;
        return d3;
    }
    if (twoDots && fits(d2, d2)) {
        dotCode = EntryCode::Dot2;
        return d2;
    }
    // Note entry judges the beat of a one-dotted piece by its double-dotted length.
    if (oneDot && fits(d1, recorded ? d1 : d2)) {
        dotCode = EntryCode::Dot1;
        return d1;
    }
    return value;
}

// Counts in written time from the tuplet's start and turns the end back into real time. The length
// is thus the distance to a grid position, and rounding errors do not pile up from note to note.
int TupletGridLength(const TQVMark& tuplet, int tick, int length, TQVColumnLayout* freeLayout) {
    const int count = tuplet.Value();
    const int base = GetTupletBase(tuplet);
    if (count <= 0 || base <= 0) return length; // a tuplet of count 0 is none
    const int start = tuplet.Position();
    const int offset = tick - start;
    // For 3 in the time of 2 starting at 0, tick 85 is 127.5 in written time, rounded to 128. A
    // written length of 128 then ends at 256 * 2 / 3, rounded to 171, and the result is 171 - 85 =
    // 86.
    int q = static_cast<int>(std::lround(static_cast<double>(offset) * count / base));
    q = q / 2 * 2;
    length = static_cast<int>(std::lround(static_cast<double>(q + length) * base / count)) + start - tick;
    // Rounding can bring the end back to the tick or before it; an entry still needs some length.
    if (length < 1) length = 1;
    if (freeLayout) {
        const int end = start + TupletSpan(tuplet);
        // A free measure is lengthened to the tuplet's end and never shortened, within what the
        // 16-bit field can hold.
        if (end > freeLayout->Length) freeLayout->Length = static_cast<uint16_t>(std::min(end, 0xFFFF));
    }
    return length;
}

// Adds one page when the cursor has reached the end of the music: it must be on the last
// calculated page, in the last placed column, and the last system there must belong to the active
// piece.
void TQVEditing::AutoAddPage() {
    TQVScoreView* view = FScore.GetActiveWindow();
    auto* engine = dynamic_cast<TQVLayoutEngine*>(FScore.LayoutDriver());
    TQVPiece* piece = FScore.GetActivePiece();
    if (!view || !engine || !piece || engine->FCalcPageCount <= 0) return;
    if (view->FCursorPage != engine->FCalcPageCount - 1) return;
    const TQVCalcPage* page = engine->FCalcPages[static_cast<size_t>(engine->FCalcPageCount - 1)].get();
    if (!page || page->SystemCount == 0 || page->Systems.empty()) return;
    // The count and the list may differ in size, so the smaller one gives the last system. Neither
    // is 0 here, after the test above.
    const TQVCalcSystem* last =
        page->Systems[std::min<size_t>(page->SystemCount, page->Systems.size()) - 1].get();
    if (!last || last->Piece != piece) return;
    if (view->FCursorMeasure != piece->PlacedColumns() - 1) return;
    FScore.SetPageCount(FScore.GetPageCount() + 1);
}

} // namespace qv
