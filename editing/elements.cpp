// Palette elements applied to notes: accidentals, dots, note heads,
// articulations, ornaments, fingerings, ties, slurs and lines are added to a
// clicked item, to the selected notes and rests, or to the note (chord) at
// the cursor; applied again they cycle to their next form or go. Also the
// slurs and ties drawn from notes with the mouse.
#include "editing/editing.h"

#include "editing/commandframe.h"
#include "editing/editframe.h"
#include "editing/markinsertion.h"
#include "editing/soundingpitch.h"
#include "layout/layoutrecords.h"
#include "model/chord.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/liga.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/musichelpers.h"
#include "model/qvtypes.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace qv {

using namespace MeasureItem;

namespace {

// Element codes that are no item type of their own.
constexpr uint8_t SlideCode = 29;
constexpr uint8_t DrumNoteCode = 40;
constexpr uint8_t HeadForm2Code = 41;
constexpr uint8_t HeadForm3Code = 42;
constexpr uint8_t HeadForm1Code = 43;
constexpr uint8_t HeadForm4Code = 44;
constexpr uint8_t BracketCode = 79;
constexpr uint8_t CrescendoBeamCode = 145;
constexpr uint8_t DiminuendoBeamCode = 146;

// Curve flag bits: direction (set: below), line kind (bits 2-3), tie,
// direction by stem.
constexpr uint8_t CurveDown = 0x01;
constexpr uint8_t LineKindMask = 0x0C;
constexpr uint8_t GlissandoLine = 0x04;
constexpr uint8_t SlideLine = 0x08;
constexpr uint8_t CurveByStem = 0x20;
constexpr uint8_t CurveTie = 0x10;

constexpr uint8_t BracketMask = 0x0C;
constexpr uint8_t BeamDynamicsMask = 0x07;

bool ElementTypeOneOf(uint8_t value, std::initializer_list<uint8_t> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

bool InRange(uint8_t value, uint8_t first, uint8_t last) {
    return value >= first && value <= last;
}

// The semitone a note sounds (its step, octave and the alteration it is
// played with).
int ElementsSoundingKey(const TQVNote& note) {
    const uint8_t pitch = note.GetPitchByte(false);
    return 12 * (pitch >> 4) + StepSemitones[static_cast<size_t>(std::min(pitch & 15, 6))] +
           SoundingAlteration(note);
}

// A tie joins a note to the next of the same pitch: true when the next event
// of the note's voice (in its measure, or at the start of the next one) is
// a note and no note of its chord has that pitch. A rest there (the music
// not entered yet) leaves the tie to the note that comes.
bool ElementsTieMeetsOtherPitch(const TQVNote& note) {
    const TQVMeasure* measure = note.GetMeasure();
    if (!measure || !measure->Part()) return false;
    int end = note.Position() + LengthOf(&note);
    if (LayoutOf(*measure) && end >= MeasureLengthOf(*measure)) {
        end -= MeasureLengthOf(*measure);
        measure = measure->Part()->GetMeasure(measure->Index() + 1);
        if (!measure) return false;
    }
    const int key = ElementsSoundingKey(note);
    bool noteThere = false;
    for (const TQVItem* item : measure->Items()) {
        const auto* other = dynamic_cast<const TQVNote*>(item);
        if (!other || other->ItemType() != itNote || other->VoiceCode() != note.VoiceCode() ||
            other->Position() != end)
            continue;
        if (ElementsSoundingKey(*other) == key) return false;
        noteThere = true;
    }
    return noteThere;
}

// Codes toggled as marks of the measure at the note's voice and tick.
bool MeasureMarkCode(uint8_t code) {
    return InRange(code, 114, 117) || InRange(code, 121, 123) || code == 125 || InRange(code, 131, 133) ||
           code == 135 || InRange(code, 141, 143) || code == 149 || code == 175;
}

// Marks whose bracket form code 79 flips.
bool BracketMark(uint8_t type) {
    return ElementTypeOneOf(type, {itClef, itTempo, itMeasureNumber, itAccidental, itDynamic, itPedal, itFingering,
                        itBreath}) ||
           InRange(type, 112, 117);
}

// Selected items code 79 is applied to besides notes and rests.
bool SelectedBracketTarget(const TQVItem* item) {
    const uint8_t type = item->ItemType();
    if (type == itDynamic) return item->Data().U8(MarkRec::Value) != 50 && item->Data().U8(MarkRec::Value) != 51;
    return type == itChordSymbol || (type != itMeasureNumber && BracketMark(type));
}

// Flips the bracket form of a flag byte: cleared when set, else Kind + 1.
void FlipBracket(TQVRecord& r, size_t offset, uint8_t kind) {
    const uint8_t flags = r.U8(offset);
    const uint8_t form = (flags & BracketMask) ? 0 : static_cast<uint8_t>(((kind + 1) & 3) << 2);
    r.SetU8(offset, static_cast<uint8_t>((flags & ~BracketMask) | form));
}

bool InGraceGroup(const TQVItem* item) {
    return dynamic_cast<const TQVVorschlag*>(item->Owner()) != nullptr;
}

// The notes of the beam group of a measure hold more than one voice.
bool BeamGroupMixesVoices(const TQVMeasure& measure, const TQVNote& note) {
    if (note.FBeamGroup == 0) return false;
    for (const TQVItem* item : measure.Items()) {
        const auto* other = dynamic_cast<const TQVNote*>(item);
        if (other && other->FBeamGroup == note.FBeamGroup && other->VoiceCode() != note.VoiceCode()) return true;
    }
    return false;
}

// The selected layout items of a view, each read once, and the records
// emptied.
template <class Visit> void TakeSelection(TQVScoreView& view, Visit&& visit) {
    view.ForEachSelectedMeasureItem(visit);
    for (const auto& record : view.FSelPieces)
        if (record) record->Clear();
}

// One application of an element to its targets.
struct TApplication {
    TApplication(TQVScore& score, TQVEditFrame& frame, const TQVPresentation& presentation, uint8_t code,
                 uint8_t kind, uint16_t value, int flags, int offsetX, int offsetY)
        : Score(score), Frame(frame), Presentation(presentation), Code(code), Kind(kind), Value(value),
          Flags(flags), OffsetX(offsetX), OffsetY(offsetY) {}

    TQVScore& Score;
    TQVEditFrame& Frame;
    const TQVPresentation& Presentation;
    uint8_t Code;
    uint8_t Kind;
    uint16_t Value;
    int Flags;
    int OffsetX;
    int OffsetY;
    // The flag byte of marks made in the measure.
    uint8_t MarkFlags = 16;
    // The targets still to come: items freed by a change become nil here.
    std::vector<TQVItem*>* Targets = nullptr;
    // The marks this application made in measures; they are not toggled again.
    std::vector<const TQVItem*> Made;
    // The curves made or changed, and the positions whose velocities follow.
    std::vector<TQVLiga*> Curves;
    std::vector<std::pair<TQVPart*, std::pair<int, int>>> VelocityPositions;
    TQVItem* Last = nullptr;
    bool Changed = false;

    uint8_t MusicFont() const {
        return static_cast<uint8_t>(Presentation.UseMusicStyle ? Presentation.MusicFont : Score.NoteStyle());
    }

    // Snapshots the measure (column, page object) that holds the item, before
    // its first change.
    void Save(TQVItem* item) {
        Changed = true;
        SaveHolder(Frame, item);
    }

    // A new element: selected after the relayout during interactive entry
    // (its note then not), and the result.
    void NewElement(TQVItem* element, TQVItem* note) {
        if (Score.FInsertSession) {
            element->FRunFlags |= RunFlag::Selected;
            if (note) note->FRunFlags &= static_cast<uint8_t>(~RunFlag::Selected);
        }
        Last = element;
    }

    void Apply(TQVItem* target);
    void ApplyToNote(TQVNote& note);
    void Line(TQVNote& note, uint8_t lineKind);
    void Curve(TQVNote& note);
    TQVLiga* NewCurve(TQVNote& note, uint8_t flags);
    void Dot(TQVItem& target, bool isNote);
    void AttachedToggle(TQVNote& note);
    void Accidental(TQVNote& note, TQVMark* found);
    TQVMark* NewAttachedMark(TQVNote& note);
    void MeasureMarkToggle(TQVNote& note);
    void SetMeasureMark(TQVMark& mark, uint8_t kind);
    void PlaceByVoices(TQVMark& mark, const TQVMeasure& measure, const TQVNote& note);
    void BeamDynamics(TQVNote& note);
};

void TApplication::Apply(TQVItem* target) {
    const uint8_t type = target->ItemType();
    if (IsNoteType(type)) {
        if (auto* note = dynamic_cast<TQVNote*>(target)) ApplyToNote(*note);
        return;
    }
    if (type == itRest) {
        if (Code == BracketCode) {
            Save(target);
            FlipBracket(target->Data(), RestRec::ViewFlags, Kind);
        } else if (Code == itDots) {
            Dot(*target, false);
        }
        return;
    }
    if (Code != BracketCode) return;
    if (type == itChordSymbol) {
        Save(target);
        FlipBracket(target->Data(), ChordRec::ViewFlags, Kind);
    } else if (BracketMark(type) && dynamic_cast<TQVMark*>(target)) {
        Save(target);
        FlipBracket(target->Data(), MarkRec::ViewFlags, Kind);
    }
}

void TApplication::ApplyToNote(TQVNote& note) {
    TQVRecord& r = note.Data();
    const uint8_t style = r.U8(NoteRec::HeadStyle);
    auto setStyle = [&](uint8_t value) {
        Save(&note);
        r.SetU8(NoteRec::HeadStyle, value);
    };
    switch (Code) {
    case SlideCode:
        Line(note, SlideLine);
        return;
    case itGlissando:
        Line(note, GlissandoLine);
        return;
    case itLiga:
        Curve(note);
        return;
    case DrumNoteCode:
        setStyle(style == Kind ? 0 : Kind);
        return;
    case HeadForm2Code:
        setStyle(style != 0 ? 0 : Kind);
        return;
    case HeadForm3Code:
        setStyle(style != 0 ? 0 : 3);
        return;
    case HeadForm1Code:
        setStyle(style != 1 ? 1 : 0);
        return;
    case HeadForm4Code:
        setStyle(style != 0 ? 0 : 4);
        return;
    case itDots:
        Dot(note, true);
        return;
    case itHarmonicHead:
    case itFall:
    case itLift:
        AttachedToggle(note);
        return;
    case itAccidental: {
        TQVMeasure* measure = note.GetMeasure();
        const TQVPart* part = measure ? measure->Part() : nullptr;
        const TQVStaff* staff = part ? part->GetStaff(note.VoiceCode() >> 4) : nullptr;
        if (staff && staff->Tablature()) return;
        AttachedToggle(note);
        if (Changed && measure) measure->UpdateTransposedPitches(Frame.Record(), &note);
        return;
    }
    case BracketCode:
        Save(&note);
        FlipBracket(r, NoteRec::BeamFlags, Kind);
        if (Score.AutoVelocity) Score.CalcItemVelocity(&note);
        return;
    case CrescendoBeamCode:
    case DiminuendoBeamCode:
        BeamDynamics(note);
        return;
    default:
        if (MeasureMarkCode(Code)) MeasureMarkToggle(note);
        return;
    }
}

// --- curves ---------------------------------------------------------------------------

TQVLiga* TApplication::NewCurve(TQVNote& note, uint8_t flags) {
    TQVItem* item = CreateLockedItem(itLiga, &note, note.FAttachLock);
    auto* liga = dynamic_cast<TQVLiga*>(item);
    if (!liga) {
        delete item;
        return nullptr;
    }
    TQVRecord& r = liga->Data();
    r.SetU16(LigaRec::Span, static_cast<uint16_t>(InGraceGroup(&note) ? 0 : note.Length()));
    r.SetU8(LigaRec::Flags, flags);
    r.SetU8(LigaRec::PartFlags, flags);
    note.InsertChild(note.GetChildCount(), liga);
    NewElement(liga, &note);
    return liga;
}

// A slide or glissando: a curve drawn as a line of its kind; a note that has
// one of that kind already loses it.
void TApplication::Line(TQVNote& note, uint8_t lineKind) {
    for (int i = note.GetChildCount() - 1; i >= 0; --i) {
        TQVItem* child = note.GetChild(i);
        if (child->ItemType() == itLiga && (child->Data().U8(LigaRec::Flags) & LineKindMask) == lineKind) {
            Save(&note);
            delete child;
            return;
        }
    }
    Save(&note);
    TQVLiga* liga = NewCurve(note, static_cast<uint8_t>((Kind & ~LineKindMask) | lineKind));
    if (!liga) return;
    Score.FitLiga(liga, TQVViewStyle::vsComposition);
    Score.FitLiga(liga, TQVViewStyle::vsPart);
    liga->FRunFlags |= RunFlag::AutoPlace;
}

// A tie or slur: a note's curve turns to the other side (and by stem or
// not); a note without one gets one.
void TApplication::Curve(TQVNote& note) {
    const TQVMeasure* measure = note.GetMeasure();
    const bool voices = measure && measure->IsMultiVoiceStaff(note.VoiceCode() >> 4);
    for (int i = 0; i < note.GetChildCount(); ++i) {
        auto* liga = dynamic_cast<TQVLiga*>(note.GetChild(i));
        if (!liga || (liga->Data().U8(LigaRec::Flags) & LineKindMask) != 0) continue;
        Save(&note);
        for (const size_t offset : {LigaRec::Flags, LigaRec::PartFlags}) {
            uint8_t flags = static_cast<uint8_t>(liga->Data().U8(offset) ^ CurveByStem);
            if (!voices) flags ^= CurveDown;
            liga->Data().SetU8(offset, flags);
        }
        Score.FitLiga(liga, TQVViewStyle::vsComposition);
        Score.FitLiga(liga, TQVViewStyle::vsPart);
        Curves.push_back(liga);
        return;
    }
    // A tie to a note of another pitch is no tie: nothing is made.
    if ((Kind & CurveTie) && ElementsTieMeetsOtherPitch(note)) return;
    Save(&note);
    TQVLiga* liga = NewCurve(note, Kind);
    if (!liga) return;
    TQVRecord& r = liga->Data();
    if (voices) {
        // Several voices on the staff: the curve stands on its voice's
        // stem side, clear of the other voice.
        r.SetBit(LigaRec::Flags, 0, !note.IsStemUp(TQVViewStyle::vsComposition));
        r.SetBit(LigaRec::PartFlags, 0, !note.IsStemUp(TQVViewStyle::vsPart));
    } else if (Kind & CurveByStem) {
        // One voice: the curve goes round the note heads, away from the
        // stems it would otherwise cross.
        r.SetBit(LigaRec::Flags, 0, note.IsStemUp(TQVViewStyle::vsComposition));
        r.SetBit(LigaRec::PartFlags, 0, note.IsStemUp(TQVViewStyle::vsPart));
    } else {
        const bool low = Score.IsNoteLow(&note, false);
        r.SetBit(LigaRec::Flags, 0, low);
        r.SetBit(LigaRec::PartFlags, 0, low);
    }
    Score.FitLiga(liga, TQVViewStyle::vsComposition);
    Score.FitLiga(liga, TQVViewStyle::vsPart);
    liga->FRunFlags |= RunFlag::AutoPlace;
    Curves.push_back(liga);
}

// --- dots -----------------------------------------------------------------------------

// Dots toggled on a note or rest: the length grows by half the written
// value per dot (a rest takes one or two), refused when the note or rest
// would pass the end of its laid-out measure. The voice gives up what the
// longer length covers; the rests are filled in again.
void TApplication::Dot(TQVItem& target, bool isNote) {
    const int duration = DurationOf(&target);
    int dotted = duration + duration / 2;
    if (Value >= 1) dotted += duration / 4;
    if (isNote && Value >= 2) dotted += duration / 8;
    const bool grace = InGraceGroup(&target);
    TQVMeasure* measure = target.GetMeasure();
    const int tick = StartOf(&target);
    if (!measure) return;
    if (!grace && LayoutOf(*measure) && tick + dotted > MeasureLengthOf(*measure)) {
        if (isNote) Score.FLastDuration = 0;
        return;
    }
    const TQVVoiceRef voice = AddressOf(*measure, &target);
    auto* attached = dynamic_cast<TQVAttachedItems*>(&target);
    if (!attached) return;
    TQVItem* dots = nullptr;
    for (int i = 0; i < attached->GetChildCount() && !dots; ++i)
        if (attached->GetChild(i)->ItemType() == itDots) dots = attached->GetChild(i);

    int restored = duration;
    // Inside a tuplet the lengths keep to the tuplet's grid.
    if (const TQVMark* tuplet = isNote && !grace ? measure->FindTupletAt(voice, tick) : nullptr) {
        const int count = tuplet->Value();
        const int base = GetTupletBase(*tuplet);
        if (count > 0 && base > 0) {
            const int offset = tick - tuplet->Position();
            const int q = static_cast<int>(std::lround(static_cast<double>(offset) * count / base)) / 2 * 2;
            auto fit = [&](int length) {
                return std::max(1, static_cast<int>(std::lround(static_cast<double>(q + length) * base / count)) +
                                       tuplet->Position() - tick);
            };
            dotted = fit(dotted);
            restored = fit(duration);
        }
    }

    Save(&target);
    const int length = LengthOf(&target);
    if (!grace && !dots && dotted > length) measure->ClearRange(voice, tick + length, Targets, dotted - length);
    int newLength = restored;
    if (dots) {
        delete dots;
    } else {
        newLength = dotted;
        TQVItem* item = CreateLockedItem(itDots, &target, attached->FAttachLock);
        if (auto* mark = dynamic_cast<TQVMark*>(item)) {
            mark->SetValue(0);
            mark->SetValueWord(Value);
            attached->InsertChild(attached->GetChildCount(), mark);
            // The dot is part of its note's value: during entry the note
            // stays the selection, so that the next mark (a tie) is its.
            Last = mark;
            if (Score.FInsertSession) target.FRunFlags |= RunFlag::Selected;
        } else {
            delete item;
        }
        Score.FLastDuration = duration / 2;
    }
    SetLengthOf(&target, newLength);
    if (grace) return;
    if (!isNote) {
        measure->FillRests(false, 0, false, voice.StaffIndex, false);
        return;
    }
    auto& note = static_cast<TQVNote&>(target);
    if (note.Data().Bit(NoteRec::ViewFlags, NoteFlag::Chord))
        for (TQVItem* item : measure->Items())
            if (auto* other = dynamic_cast<TQVNote*>(item);
                other && other->VoiceCode() == note.VoiceCode() && other->Position() == note.Position())
                SetLengthOf(other, newLength);
    measure->FillRests(false, 0, false, -1, false);
}

// --- marks attached to the note -------------------------------------------------------

void TApplication::AttachedToggle(TQVNote& note) {
    for (int i = 0; i < note.GetChildCount(); ++i) {
        auto* mark = dynamic_cast<TQVMark*>(note.GetChild(i));
        if (!mark || mark->ItemType() != Code) continue;
        switch (Code) {
        case itHarmonicHead:
        case itLift:
            Save(&note);
            delete mark;
            return;
        case itFall:
            if (mark->Value() > 1) return;
            Save(&note);
            if (mark->Value() == 0)
                mark->SetValue(1);
            else
                delete mark;
            return;
        case itAccidental:
            // Written accidentals are the transposed display's own.
            if (mark->Data().Bit(MarkRec::ViewFlags, 4)) continue;
            Accidental(note, mark);
            return;
        default:
            return;
        }
    }
    TQVMark* mark = NewAttachedMark(note);
    if (!mark || Code != itAccidental) return;
    Score.FPreviewNote = &note;
    const bool written = mark->Data().Bit(MarkRec::ViewFlags, 4);
    if (TQVMeasure* measure = note.GetMeasure())
        measure->FixNextAccidentalOnAdd(Kind, note.GetPitchByte(written), !written, note.Position(),
                                        note.VoiceCode());
    if (TQVMeasure* measure = note.GetMeasure(); measure && measure->Part())
        measure->Part()->UpdateTabPositions(&note, false);
}

// The note's accidental: doubled, replaced, or taken off (a double one taken
// off by its single form leaves the next note of the pitch what it had).
void TApplication::Accidental(TQVNote& note, TQVMark* found) {
    Save(&note);
    TQVMeasure* measure = note.GetMeasure();
    const uint8_t old = found->Value();
    if (old == Kind) {
        if (Kind == AccidentalKind::Flat)
            found->SetValue(AccidentalKind::DoubleFlat);
        else if (Kind == AccidentalKind::Sharp)
            found->SetValue(AccidentalKind::DoubleSharp);
        else
            delete found;
    } else if ((old == AccidentalKind::DoubleFlat && Kind == AccidentalKind::Flat) ||
               (old == AccidentalKind::DoubleSharp && Kind == AccidentalKind::Sharp)) {
        delete found;
        if (measure)
            measure->FixNextAccidentalOnRemove(old, note.GetPitchByte(false), true, false, note.Position(),
                                               note.VoiceCode());
    } else {
        found->SetValue(Kind);
    }
    Score.FPreviewNote = &note;
    if (measure && measure->Part()) measure->Part()->UpdateTabPositions(&note, false);
}

TQVMark* TApplication::NewAttachedMark(TQVNote& note) {
    Save(&note);
    TQVItem* item = CreateLockedItem(Code, &note, note.FAttachLock);
    auto* mark = dynamic_cast<TQVMark*>(item);
    if (!mark) {
        delete item;
        return nullptr;
    }
    TQVRecord& r = mark->Data();
    mark->SetValue(Kind);
    r.SetU8(MarkRec::VoiceCode, note.VoiceCode());
    mark->SetValueWord(Value);
    r.SetU8(MarkRec::ViewFlags, static_cast<uint8_t>(r.U8(MarkRec::ViewFlags) | ((Flags * 4) & 0xFF)));
    mark->FRunFlags |= RunFlag::AutoPlace;
    r.SetU8(MarkRec::SymbolSet, MusicFont());
    mark->SetSizePercent(TQVViewStyle::vsAll, static_cast<uint8_t>(std::clamp(Score.FontScale(), 0, 255)));
    r.SetI32(MarkRec::Color, static_cast<int32_t>(Score.NewItemColor));
    mark->SetOffsetX(TQVViewStyle::vsComposition, static_cast<int16_t>(OffsetX));
    mark->SetOffsetY(TQVViewStyle::vsComposition, static_cast<int16_t>(OffsetY));
    if (Code == itHarmonicHead) r.SetU8(MarkRec::ThirdValue, static_cast<uint8_t>(note.GetPitchByte(false) + 16));
    mark->VoiceRef = note.VoiceRef;
    const bool first = Code == itAccidental && Kind == AccidentalKind::Natural;
    note.InsertChild(first ? 0 : note.GetChildCount(), mark);
    NewElement(mark, &note);
    const TQVMeasure* measure = note.GetMeasure();
    if (measure && measure->IsMultiVoiceStaff(note.VoiceCode() >> 4)) {
        r.SetBit(MarkRec::ViewFlags, 0, true);
        if (measure->Part() && !(measure->Part()->ActivePartMode() & 1)) r.SetBit(MarkRec::PartViewFlags, 0, true);
    }
    return mark;
}

// --- marks of the measure at the note -------------------------------------------------

void TApplication::PlaceByVoices(TQVMark& mark, const TQVMeasure& measure, const TQVNote& note) {
    if (!measure.IsMultiVoiceStaff(note.VoiceCode() >> 4) || BeamGroupMixesVoices(measure, note)) return;
    mark.Data().SetBit(MarkRec::ViewFlags, 0, true);
    if (measure.Part() && !(measure.Part()->ActivePartMode() & 1))
        mark.Data().SetBit(MarkRec::PartViewFlags, 0, true);
}

void TApplication::SetMeasureMark(TQVMark& mark, uint8_t kind) {
    const TQVPresentation& p = Presentation;
    TQVRecord& r = mark.Data();
    mark.SetValue(kind);
    r.SetU8(MarkRec::ViewFlags, MarkFlags);
    const auto* style = dynamic_cast<const TQVMark*>(p.StyleItem);
    if (style && p.Coordinated) {
        mark.SetOffsetX(TQVViewStyle::vsAll, style->GetOffsetX(TQVViewStyle::vsComposition));
        mark.SetOffsetY(TQVViewStyle::vsAll, style->GetOffsetY(TQVViewStyle::vsComposition));
    } else {
        mark.SetOffsetX(TQVViewStyle::vsAll, static_cast<int16_t>(std::lround(p.OffsetX)));
        mark.SetOffsetY(TQVViewStyle::vsAll, static_cast<int16_t>(std::lround(p.OffsetY)));
    }
    mark.SetValueWord(Value);
    r.SetU8(MarkRec::SymbolSet, MusicFont());
    if (style && p.UseFontStyle) {
        mark.Text = style->Text;
        const double scale = std::isfinite(Score.Scale()) ? Score.Scale() : 100.0;
        mark.SetFontSize(static_cast<float>(style->FontSize() * scale / 100.0));
        r.SetU8(MarkRec::FontStyle, style->Data().U8(MarkRec::FontStyle));
    } else {
        mark.Text = p.FontName;
        // A string number's line keeps its width there: the text size of
        // the record is none.
        mark.SetFontSize(IsLineMarkType(mark.ItemType()) ? 0.0f : p.FontSize);
        r.SetU8(MarkRec::FontStyle, p.FontStyle);
    }
}

void TApplication::MeasureMarkToggle(TQVNote& note) {
    TQVMeasure* measure = note.GetMeasure();
    if (!measure) return;
    const TQVVoiceRef key = AddressOf(*measure, &note);
    const int tick = note.Position();
    auto velocityPosition = [&] {
        if (Code == itArticulation && Score.AutoVelocity && measure->Part())
            VelocityPositions.push_back({measure->Part(), {measure->Index(), tick}});
    };

    TQVMark* kept = nullptr;
    uint8_t keptKind = 0;
    const std::vector<TQVItem*> items(measure->Items().begin(), measure->Items().end());
    for (TQVItem* item : items) {
        auto* mark = item->ItemType() == Code ? dynamic_cast<TQVMark*>(item) : nullptr;
        if (!mark || StartOf(mark) != tick || !SameAddress(AddressOf(*measure, mark), key)) continue;
        if (std::find(Made.begin(), Made.end(), mark) != Made.end()) return;
        const uint8_t kind = mark->Value();
        if (Code == itFingering) {
            // A left-hand finger becomes the right hand's.
            if (!kept && kind >= 1 && kind <= 9) {
                kept = mark;
                keptKind = static_cast<uint8_t>(kind + 10);
            }
            continue;
        }
        Save(&note);
        if (Code == itArticulation && kind == 3) {
            mark->SetValue(0);
            mark->Data().SetBit(MarkRec::ViewFlags, 0, false);
            mark->Data().SetBit(MarkRec::PartViewFlags, 0, false);
            PlaceByVoices(*mark, *measure, note);
        } else if (Code == itArticulation && kind == 0) {
            mark->SetValue(1);
        } else {
            delete mark;
            velocityPosition();
        }
        return;
    }

    Save(&note);
    TQVMark* mark = kept;
    if (!mark) {
        TQVItem* item = measure->NewUnlistedItem(Code);
        mark = dynamic_cast<TQVMark*>(item);
        if (!mark) {
            delete item;
            return;
        }
        mark->Data().SetU8(MarkRec::VoiceCode, note.VoiceCode());
        mark->SetPosition(static_cast<uint16_t>(tick));
        measure->InsertItem(Score.FindItemInsertIndex(measure, key, false, 0, tick), mark);
        mark->FRunFlags |= RunFlag::AutoPlace;
    }
    SetMeasureMark(*mark, kept ? keptKind : Kind);
    mark->VoiceRef = key;
    if (!kept) NewElement(mark, &note);
    PlaceByVoices(*mark, *measure, note);
    velocityPosition();
    Made.push_back(mark);
}

// Feathered beams: each note of the beam group gets the dynamics, or loses
// what it has.
void TApplication::BeamDynamics(TQVNote& note) {
    TQVMeasure* measure = note.GetMeasure();
    if (!measure) return;
    Save(&note);
    const uint8_t feather = Code == CrescendoBeamCode ? 1 : 2;
    auto toggle = [&](TQVNote& n) {
        const uint8_t flags = n.Data().U8(NoteRec::StemFlags);
        const uint8_t bits = (flags & BeamDynamicsMask) ? 0 : feather;
        n.Data().SetU8(NoteRec::StemFlags, static_cast<uint8_t>((flags & ~BeamDynamicsMask) | bits));
    };
    if (note.FBeamGroup == 0) {
        toggle(note);
        return;
    }
    for (TQVItem* item : measure->Items())
        if (auto* other = dynamic_cast<TQVNote*>(item);
            other && other->VoiceCode() == note.VoiceCode() && other->FBeamGroup == note.FBeamGroup)
            toggle(*other);
}

// The ties and slurs of a chord: the lower half bend down, the upper half up.
// On a staff that holds several voices in the measure each curve stays on
// its voice's stem side, clear of the other voice.
void SplitChordCurves(std::vector<TQVLiga*> curves) {
    if (curves.empty()) return;
    if (const auto* note = dynamic_cast<const TQVNote*>(curves.front()->Owner()))
        if (const TQVMeasure* measure = note->GetMeasure(); measure && measure->IsMultiVoiceStaff(note->VoiceCode() >> 4))
            return;
    auto pitch = [](const TQVLiga* liga) {
        const auto* note = dynamic_cast<const TQVNote*>(liga->Owner());
        return note ? StaffPosition(note->GetPitchByte(false)) : 0;
    };
    std::stable_sort(curves.begin(), curves.end(),
                     [&](const TQVLiga* a, const TQVLiga* b) { return pitch(a) < pitch(b); });
    const size_t half = curves.size() / 2;
    if (curves.size() < 2) return;
    for (size_t i = 0; i < half; ++i)
        curves[i]->SetCurveDown(TQVViewStyle::vsAll);
    for (size_t i = curves.size() - half; i < curves.size(); ++i)
        curves[i]->SetCurveUp(TQVViewStyle::vsAll);
}

} // namespace

TQVItem* TQVEditing::ApplyElement(const TQVPresentation& presentation, TQVItem* item, uint8_t code, uint8_t kind,
                                  uint16_t value, int flags, int offsetX, int offsetY) {
    TQVEditFrame frame(FScore, UndoKind::ApplyElement);
    if (frame.Refused()) return nullptr;
    TQVScoreView& view = *frame.View();
    TApplication a(FScore, frame, presentation, code, kind, value, flags, offsetX, offsetY);
    int page = NoPage;

    if (item) {
        FScore.ClearSelections();
        page = view.FCursorPage;
        a.Apply(item);
    } else {
        std::vector<TQVItem*> targets;
        TakeSelection(view, [&](const TQVCalcItem& calc) {
            TQVItem* target = calc.Item;
            const uint8_t type = target->ItemType();
            if (!IsNoteType(type) && type != itRest && !(code == BracketCode && SelectedBracketTarget(target)))
                return;
            const int shown = CalcPageIndex(calc);
            page = std::min(page, shown >= 0 ? shown : view.FCursorPage);
            if (std::find(targets.begin(), targets.end(), target) == targets.end()) targets.push_back(target);
        });
        const bool atCursor = targets.empty();
        if (atCursor) {
            // The note (the chord, for ties and dots) at the cursor.
            TQVMeasure* measure = FScore.GetActiveMeasure();
            const int staffVoice = ((std::max(0, view.FCursorStaff) & 15) << 4) | (std::max(0, view.FCursorVoice) & 15);
            const bool chord = code == itLiga || code == itDots;
            for (int i = measure ? measure->GetItemCount() - 1 : -1; i >= 0; --i) {
                TQVItem* at = measure->GetItem(i);
                if (StartOf(at) != view.FCursorTick || VoiceCodeOf(at) != staffVoice) continue;
                if (IsNote(at)) {
                    targets.push_back(at);
                    if (!chord) break;
                } else if (code == itDots && at->ItemType() == itRest) {
                    targets.push_back(at);
                    break;
                }
            }
            if (!targets.empty()) page = std::min(page, view.FCursorPage);
            if (code == itTremolo) a.MarkFlags = 0;
        }
        a.Targets = &targets;
        for (size_t i = 0; i < targets.size(); ++i)
            if (targets[i]) a.Apply(targets[i]);
        if (atCursor) SplitChordCurves(a.Curves);
    }
    FScore.ClearSelections();

    if (a.Changed) {
        frame.Touched(page == NoPage ? view.FCursorPage : page);
        frame.HoldRecalculate();
        const auto positions = a.VelocityPositions;
        frame.Then([positions, &frame] {
            for (const auto& [part, at] : positions)
                part->UpdateVelocitiesFrom(at.first, at.second, false, frame.Record());
        });
        frame.ThenRecalculate();
    }
    frame.Finish();
    return a.Last;
}

TQVLiga* TQVEditing::InsertLiga(const TQVPresentation& presentation, TQVItem* item, uint8_t flags, uint16_t length,
                                uint8_t voiceByte, int16_t endX, int16_t endY) {
    TQVEditFrame frame(FScore, UndoKind::InsertLiga);
    if (frame.Refused()) return nullptr;
    TQVScoreView& view = *frame.View();
    int page = view.FCursorPage;
    std::vector<TQVNote*> notes;
    if (item) {
        if (auto* note = dynamic_cast<TQVNote*>(item)) notes.push_back(note);
    } else {
        TakeSelection(view, [&](const TQVCalcItem& calc) {
            auto* note = calc.Item->ItemType() == itNote ? dynamic_cast<TQVNote*>(calc.Item) : nullptr;
            if (!note || std::find(notes.begin(), notes.end(), note) != notes.end()) return;
            if (const int shown = CalcPageIndex(calc); shown >= 0) page = std::min(page, shown);
            notes.push_back(note);
        });
    }

    const bool own = presentation.UseMusicStyle != 0;
    TQVLiga* last = nullptr;
    for (TQVNote* note : notes) {
        if (TQVMeasure* measure = note->GetMeasure())
            frame.Save(measure);
        else
            frame.SaveItem(note);
        TQVItem* made = CreateLockedItem(itLiga, note, note->FAttachLock);
        auto* liga = dynamic_cast<TQVLiga*>(made);
        if (!liga) {
            delete made;
            continue;
        }
        TQVRecord& r = liga->Data();
        r.SetU8(LigaRec::EndVoice, voiceByte);
        r.SetU8(LigaRec::Flags, flags);
        r.SetU8(LigaRec::PartFlags, flags);
        if (FScore.FLigaStemRequest) {
            // Bent away from the stem.
            r.SetBit(LigaRec::Flags, 0, note->IsStemUp(TQVViewStyle::vsComposition));
            r.SetBit(LigaRec::PartFlags, 0, note->IsStemUp(TQVViewStyle::vsPart));
            FScore.FLigaStemRequest = false;
        }
        r.SetU16(LigaRec::Span, length);
        for (const TQVViewStyle vs : {TQVViewStyle::vsAll, TQVViewStyle::vsTab}) {
            liga->SetEndX(vs, endX);
            liga->SetEndY(vs, endY);
        }
        r.SetU8(LigaRec::SymbolSet, static_cast<uint8_t>(own ? presentation.MusicFont : FScore.NoteStyle()));
        r.SetI32(LigaRec::Color, static_cast<int32_t>(own ? presentation.FontColor : FScore.NewItemColor));
        note->InsertChild(note->GetChildCount(), liga);
        if (endY == 0) {
            FScore.FitLiga(liga, TQVViewStyle::vsComposition);
            FScore.FitLiga(liga, TQVViewStyle::vsPart);
        }
        liga->SetDefaultOffsets(TQVViewStyle::vsComposition);
        liga->FRunFlags |= RunFlag::AutoPlace;
        last = liga;
    }
    if (!item) FScore.ClearSelections();
    if (last) frame.Touched(page);
    frame.Finish();
    return last;
}

} // namespace qv
