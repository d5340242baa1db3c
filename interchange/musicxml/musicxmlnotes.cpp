// Notes and rests: pitch, durations, voice and staff, stems, noteheads,
// beams and tuplets, the time cursor that places them (backup, forward,
// chords, grace notes), and the finishing of a note when its element ends.
#include "interchange/musicxml/musicxmlreader.h"

#include "interchange/musicxml/musicxmlvalues.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/mark.h"
#include "model/marktypes.h"
#include "model/measure.h"
#include "model/musichelpers.h"
#include "model/note.h"
#include "model/part.h"
#include "model/qvtypes.h"
#include "model/rest.h"
#include "model/staff.h"
#include "platform/base/units.h"


namespace qv {

using namespace musicxml;

namespace {

// Head styles of the notehead values, in the order of NoteheadValues.
constexpr std::array<uint8_t, 22> NoteheadCodes = {0, 4, 8, 0, 6, 0, 25, 26, 17, 0, 0,
                                                   0, 0, 0, 0, 8, 24, 20, 12, 0, 6, 22};

void SetNoteFlag(TQVNote* note, int bit, bool on) {
    for (const size_t offset : {NoteRec::ViewFlags, NoteRec::PartViewFlags}) {
        uint8_t flags = note->Data().U8(offset);
        flags = on ? (flags | (1 << bit)) : (flags & ~(1 << bit));
        note->Data().SetU8(offset, flags);
    }
}

TQVMark* FindDots(TQVAttachedItems* owner) {
    for (TQVItem* child : owner->Children())
        if (child->ItemType() == itDots) return static_cast<TQVMark*>(child);
    return nullptr;
}

// The written value of a note type in ticks: a long 2048 (a maxima 4096), a
// breve 1024 down to a 128th 4; 0 for a type not known.
int WrittenValue(std::string_view type) {
    type = Trim(type);
    if (Same(type, "maxima")) return 4096;
    if (Same(type, "long")) return 2048;
    for (size_t i = 0; i + 1 < NoteTypes.size(); ++i)
        if (Same(type, NoteTypes[i])) return 1024 >> i;
    return 0;
}

// The most dots a note keeps (its dots mark counts one to three), and the
// most the reader counts at all.
constexpr int MaxDots = MaxNoteDots;
constexpr int MaxCountedDots = 6;

// A tuplet mark holds the tuplets nested in it; those hold none.
constexpr int MaxTupletDepth = 2;

// A value with dots in 64ths of a tick: v (2 - 1 / 2^n).
int64_t DottedValue(int value, int dots) {
    dots = std::clamp(dots, 0, MaxCountedDots);
    return int64_t{value} * (128 - (64 >> dots));
}

void SetDots(TQVItem* item, TQVAttachedItems* owner, int dots) {
    TQVMark* mark = FindDots(owner);
    if (dots <= 0) {
        delete mark;
        return;
    }
    if (!mark) {
        mark = static_cast<TQVMark*>(CreateItem(itDots, item));
        mark->SetValue(1);
    }
    mark->SetValueWord(static_cast<uint16_t>(std::min(dots, MaxDots) - 1));
}

bool HasTie(const TQVNote* note) {
    for (const TQVItem* child : note->Children())
        if (child->ItemType() == itLiga && (child->Data().U8(LigaRec::Flags) & 0x10)) return true;
    return false;
}

void AddTie(TQVNote* note) {
    auto* tie = static_cast<TQVLiga*>(CreateItem(itLiga, note));
    tie->SetViewFlags(TQVViewStyle::vsComposition, note->IsStemUp(TQVViewStyle::vsPart) ? 17 : 16);
    tie->SetViewFlags(TQVViewStyle::vsPart, note->IsStemUp(TQVViewStyle::vsVoice) ? 17 : 16);
    tie->SetDefaultOffsets(TQVViewStyle::vsComposition);
}

} // namespace

// --- exact times ----------------------------------------------------------------------

namespace {

using Wide = __int128;

Wide WideGcd(Wide a, Wide b) {
    if (a < 0) a = -a;
    if (b < 0) b = -b;
    while (b != 0) {
        const Wide r = a % b;
        a = b;
        b = r;
    }
    return a;
}

// Times stay within one tick past what a measure holds (so that a time
// beyond it is seen), and their denominators within 2^32
// (finer ones, which only a file of several huge divisions gives, are
// rounded to that grid): a numerator and a denominator, reduced.
std::pair<int64_t, int64_t> Bounded(Wide num, Wide den) {
    constexpr Wide MaxDenominator = Wide{1} << 32;
    if (den == 0) return {0, 1};
    if (den < 0) num = -num, den = -den;
    if (const Wide g = WideGcd(num, den); g > 1) num /= g, den /= g;
    if (den > MaxDenominator) {
        num = num * MaxDenominator / den;
        den = MaxDenominator;
        if (const Wide g = WideGcd(num, den); g > 1) num /= g, den /= g;
    }
    constexpr int64_t Limit = TQVMusicXMLReader::MaxTick + 1;
    if (num * 128 > Wide{Limit} * den) return {Limit, 128};
    if (-num * 128 > Wide{Limit} * den) return {-Limit, 128};
    return {static_cast<int64_t>(num), static_cast<int64_t>(den)};
}

} // namespace

TQVMusicXMLReader::TTime TQVMusicXMLReader::TTime::Of(int64_t num, int64_t den) {
    const auto [n, d] = Bounded(num, den);
    return {n, d};
}

TQVMusicXMLReader::TTime TQVMusicXMLReader::TTime::operator+(const TTime& other) const {
    const auto [n, d] = Bounded(Wide{Num} * other.Den + Wide{other.Num} * Den, Wide{Den} * other.Den);
    return {n, d};
}

TQVMusicXMLReader::TTime TQVMusicXMLReader::TTime::operator-(const TTime& other) const {
    return *this + TTime{-other.Num, other.Den};
}

TQVMusicXMLReader::TTime TQVMusicXMLReader::TTime::Scaled(int64_t multiplier, int64_t divisor) const {
    if (divisor == 0) return *this;
    const auto [n, d] = Bounded(Wide{Num} * multiplier, Wide{Den} * divisor);
    return {n, d};
}

bool TQVMusicXMLReader::TTime::operator<(const TTime& other) const {
    return Wide{Num} * other.Den < Wide{other.Num} * Den;
}

bool TQVMusicXMLReader::TTime::Beyond() const {
    return Wide{Num} * 128 > Wide{MaxTick} * Den;
}

int TQVMusicXMLReader::TTime::Ticks() const {
    if (Num <= 0) return 0;
    const Wide ticks = Wide{Num} * 128 / Den;
    return ticks > MaxTick ? MaxTick : static_cast<int>(ticks);
}

// A MusicXML duration (128 divisions when it is no number) in quarter notes,
// within what a measure can hold.
TQVMusicXMLReader::TTime TQVMusicXMLReader::Quarters(const std::string_view& text) const {
    return TTime::Of(std::max(ToInt(text, 128), 0), FDivisions);
}

void TQVMusicXMLReader::StartNote() {
    SetContext(XmlId::Note);
    FPreviousNote = FNote;
    FNote = static_cast<TQVNote*>(CreateItem(itNote, FMeasure));
    if (FBeamState > 0) FNote->Data().SetU8(NoteRec::BeamFlags, FNote->Data().U8(NoteRec::BeamFlags) | 1);
    FRest = nullptr;
    FSlur = nullptr;
    FActual = 0;
    FNormal = 0;
    FNoteDuration = {};
    FHasDuration = false;
    FChordMember = false;
    FNoteIndex = FIndex;
    FNoteType = 0;
    FDots = 0;
    FPreviousParts = std::move(FNoteParts);
    FNoteParts.clear();
}

TQVPause* TQVMusicXMLReader::AddRest(int start, int duration) {
    auto* rest = static_cast<TQVPause*>(CreateItem(itRest, FMeasure));
    rest->Data().SetU16(RestRec::Position, static_cast<uint16_t>(start));
    rest->Data().SetU16(RestRec::Duration, static_cast<uint16_t>(duration));
    rest->Data().SetU16(RestRec::Length, static_cast<uint16_t>(duration));
    return rest;
}

// The tuplet elements, the normal note of the time modification (its value
// with dots in ticks, 0 when not given) and whether the note is one of a
// tremolo pair, from the records of the current note element.
void TQVMusicXMLReader::ReadNoteTimeMarks(std::vector<TTupletNotation>& tuplets, int& normalValue,
                                          bool& tremoloPair) const {
    using namespace XmlId;
    const std::vector<TQVTag>& tags = *FTags;
    if (FNoteIndex < 0 || FNoteIndex >= static_cast<int>(tags.size())) return;
    const int level = tags[FNoteIndex].Level;
    int normalType = 0, normalDots = 0;
    bool inActual = false;
    for (int i = FNoteIndex + 1; i < static_cast<int>(tags.size()) && tags[i].Level > level; ++i) {
        const TQVTag& tag = tags[i];
        if (tag.IsAttribute) continue;
        bool found = false;
        switch (tag.Id) {
        case NormalType: normalType = WrittenValue(tag.Text); break;
        case NormalDot: ++normalDots; break;
        case Tremolo: {
            const std::string_view type = Trim(AttributeText(i, Type, found));
            if (Same(type, "start") || Same(type, "stop")) tremoloPair = true;
            break;
        }
        case Tuplet: {
            TTupletNotation notation;
            const std::string_view number = AttributeText(i, Number, found);
            if (found) notation.Number = std::max(ToInt(number, 1), 1);
            const std::string_view type = Trim(AttributeText(i, Type, found));
            if (Same(type, "stop")) notation.Stop = true;
            else notation.Start = true;
            const std::string_view placement = Trim(AttributeText(i, Placement, found));
            if (found) notation.Placement = Same(placement, "above") ? 1 : 2;
            const std::string_view bracket = Trim(AttributeText(i, Bracket, found));
            if (found) notation.Bracket = Same(bracket, "yes");
            const std::string_view show = Trim(AttributeText(i, ShowNumber, found));
            if (found) notation.ShowNumber = Same(show, "none") ? 0 : Same(show, "both") ? 2 : 1;
            tuplets.push_back(notation);
            break;
        }
        case TupletActual: inActual = true; break;
        case TupletNormal: inActual = false; break;
        case TupletNumber:
            if (!tuplets.empty())
                (inActual ? tuplets.back().Actual : tuplets.back().Normal) = std::clamp(ToInt(tag.Text, 0), 0, 255);
            break;
        default: break;
        }
    }
    if (normalType > 0) normalValue = static_cast<int>(DottedValue(normalType, normalDots) / 64);
}

// A note or rest whose element ended: it takes its place and length from the
// exact time of its duration (chord members share the start of the chord's
// first note), joins its tuplets, and a note is moved by an octave line in
// force and shown as tied notes when the model cannot show its value.
void TQVMusicXMLReader::FinishNote() {
    const uint16_t id = Context(FLevel);
    TQVNote* note = id == XmlId::Note ? FNote : nullptr;
    TQVPause* rest = id == XmlId::Rest ? FRest : nullptr;
    if (!note && !rest) return;
    TQVItem* item = note ? static_cast<TQVItem*>(note) : rest;
    if (note) {
        WriteForPartTransposition(note);
        if (TPartState* state = PartState(FPart)) state->NotesRead = true;
        const auto info = FNoteInfo.find(note);
        // The file counts the lines of a staff of one to four from the
        // bottom line of five; such a staff draws them inside the frame of
        // five (one line in the middle, three or four from the second line
        // or the top): an unpitched note keeps its place on the lines.
        const TQVStaff* staff = FPart ? FPart->GetStaff(note->VoiceCode() >> 4) : nullptr;
        const int lines = staff && !staff->Tablature() ? staff->LineCount() : 5;
        if (info != FNoteInfo.end() && info->second.Unpitched && lines >= 1 && lines <= 4) {
            const uint8_t pitch = note->Data().U8(NoteRec::Pitch);
            const int steps = (pitch & 15) + 7 * (pitch >> 4) + (lines == 1 ? 4 : 2);
            note->Data().SetU8(NoteRec::Pitch, static_cast<uint8_t>(std::min(steps / 7, 9) << 4 | steps % 7));
        }
        // A grace note takes no time: it keeps its place and the cursor.
        if (info != FNoteInfo.end() && info->second.Grace) {
            if (!FOctaveShifts.empty()) ApplyOctaveShift(note);
            return;
        }
    }
    std::vector<TTupletNotation> tuplets;
    int normalValue = 0;
    bool tremoloPair = false;
    ReadNoteTimeMarks(tuplets, normalValue, tremoloPair);
    const bool ratio = FActual > 0 && FNormal > 0 && FActual != FNormal;
    // The written value with its dots, in ticks.
    const int written = FNoteType > 0 ? static_cast<int>(DottedValue(FNoteType, FDots) / 64) : 0;
    if (!FHasDuration) {
        // Without a duration the time follows the written value and the time
        // modification.
        TTime duration = TTime{written, 128};
        if (FActual > 0 && FNormal > 0) duration = duration.Scaled(FNormal, FActual);
        FNoteDuration = duration;
        if (!FChordMember) {
            FNoteStartTime = FCursor;
            FNoteStart = FCursor.Ticks();
            FCursor = FCursor + duration;
            FTime = FCursor.Ticks();
        }
    }
    const TTime start = FNoteStartTime;
    const TTime end = start + FNoteDuration;
    const int position = start.Ticks();
    const auto length = static_cast<uint16_t>(end.Ticks() - position);
    if (note) {
        note->SetPosition(static_cast<uint16_t>(position));
        note->Data().SetU16(NoteRec::Length, length);
    } else {
        rest->Data().SetU16(RestRec::Position, static_cast<uint16_t>(position));
        rest->Data().SetU16(RestRec::Length, length);
    }
    FTime = FCursor.Ticks();
    const uint8_t voiceCode = note ? note->VoiceCode() : rest->VoiceCode();
    if (ratio && !tremoloPair) {
        // The nominal length of one normal note: the time modification's
        // normal type, else the note's own value.
        const int normal = normalValue > 0 ? normalValue : written;
        std::erase_if(FOpenTuplets, [&](const TOpenTuplet& open) { return open.Measure != FMeasure; });
        for (const TTupletNotation& notation : tuplets) {
            if (!notation.Start || FChordMember) continue;
            OpenTuplet(&notation, item, voiceCode, start, {});
        }
        FinishTuplets(item, voiceCode, FChordMember, start, end, normal);
        for (const TTupletNotation& notation : tuplets)
            if (notation.Stop) CloseTuplet(notation.Number, voiceCode);
    } else if (!FChordMember) {
        // A note outside a tuplet ends the tuplets of its voice.
        std::erase_if(FOpenTuplets, [&](const TOpenTuplet& open) { return open.VoiceCode == voiceCode; });
    }
    if (note) {
        if (!FOctaveShifts.empty()) ApplyOctaveShift(note);
        SplitLongNote(note);
    }
}

// A tuplet of the voice ends, and so do the tuplets opened inside it.
void TQVMusicXMLReader::CloseTuplet(int number, uint8_t voiceCode) {
    const auto open = std::find_if(FOpenTuplets.begin(), FOpenTuplets.end(), [&](const TOpenTuplet& tuplet) {
        return tuplet.Number == number && tuplet.VoiceCode == voiceCode;
    });
    if (open == FOpenTuplets.end()) return;
    FOpenTuplets.erase(std::remove_if(open, FOpenTuplets.end(),
                                      [&](const TOpenTuplet& tuplet) { return tuplet.VoiceCode == voiceCode; }),
                       FOpenTuplets.end());
}

// Makes the tuplet mark of a tuplet that starts: in the measure, or inside
// the innermost tuplet open in the voice. Its ratio is the time
// modification's, or for a nested tuplet the part of it that the tuplets
// around it leave (the tuplet element's own numbers when it gives them).
void TQVMusicXMLReader::OpenTuplet(const TTupletNotation* notation, TQVItem* item, uint8_t voiceCode,
                                       const TTime& start, const TTime& nominalEnd) {
    // A start of a number still open ends that tuplet.
    if (notation) CloseTuplet(notation->Number, voiceCode);
    const TOpenTuplet* outer = nullptr;
    int depth = 0;
    for (const TOpenTuplet& open : FOpenTuplets) {
        if (open.VoiceCode != voiceCode) continue;
        outer = &open;
        ++depth;
    }
    // A tuplet shows the tuplets inside it, not those inside them: a tuplet
    // deeper than that gets no mark (its notes keep their times).
    if (depth >= MaxTupletDepth) return;
    TOpenTuplet tuplet;
    tuplet.Number = notation ? notation->Number : 0;
    tuplet.VoiceCode = voiceCode;
    tuplet.Measure = FMeasure;
    tuplet.Start = tuplet.End = start;
    tuplet.Nominal = nominalEnd;
    tuplet.Actual = FActual;
    tuplet.Normal = FNormal;
    if (outer) {
        if (notation && notation->Actual > 0 && notation->Normal > 0) {
            tuplet.Actual = notation->Actual;
            tuplet.Normal = notation->Normal;
        } else if (FActual % outer->AllActual == 0 && FNormal % outer->AllNormal == 0) {
            tuplet.Actual = static_cast<int>(FActual / outer->AllActual);
            tuplet.Normal = static_cast<int>(FNormal / outer->AllNormal);
        }
        tuplet.AllActual = outer->AllActual * tuplet.Actual;
        tuplet.AllNormal = outer->AllNormal * tuplet.Normal;
        tuplet.Outer = outer->Mark;
        tuplet.Mark = static_cast<TQVMark*>(CreateItem(itTuplet, outer->Mark));
        outer->Mark->AddChildItem(tuplet.Mark);
    } else {
        tuplet.AllActual = tuplet.Actual;
        tuplet.AllNormal = tuplet.Normal;
        tuplet.Mark = static_cast<TQVMark*>(CreateItem(itTuplet, FMeasure));
    }
    TQVMark* mark = tuplet.Mark;
    mark->Data().SetU8(MarkRec::VoiceCode, voiceCode);
    if (notation) {
        uint8_t flags = 0;
        if (notation->ShowNumber == 0) flags |= 6;
        else if (notation->ShowNumber == 2) flags |= 2;
        if (!notation->Bracket) flags |= 1;
        uint8_t partFlags = flags;
        auto* note = dynamic_cast<TQVNote*>(item);
        if (notation->Placement == 2) {
            flags |= 0x10;
            partFlags |= 0x10;
        } else if (notation->Placement == 0 && note) {
            if (!note->IsStemUp(TQVViewStyle::vsPart)) flags |= 0x10;
            if (!note->IsStemUp(TQVViewStyle::vsVoice)) partFlags |= 0x10;
        }
        mark->SetViewFlags(TQVViewStyle::vsComposition, flags);
        mark->SetViewFlags(TQVViewStyle::vsPart, partFlags);
    }
    FOpenTuplets.push_back(tuplet);
    UpdateTupletMark(FOpenTuplets.back());
}

// The note joins the tuplets open in its voice, and they reach to its end. A
// note of a tuplet the file does not mark joins the unmarked tuplet of its
// voice until that tuplet holds its nominal length (its actual notes' worth
// of written time), then begins the next.
void TQVMusicXMLReader::FinishTuplets(TQVItem* item, uint8_t voiceCode, bool chordMember, const TTime& start,
                                      const TTime& end, int written) {
    bool open = false;
    for (const TOpenTuplet& tuplet : FOpenTuplets)
        if (tuplet.VoiceCode == voiceCode) open = true;
    if (!open && !chordMember) {
        // The nominal length: normal notes of the normal value.
        TTime nominal = written > 0 ? TTime{int64_t{written} * FNormal, 128} : (end - start).Scaled(FActual, 1);
        OpenTuplet(nullptr, item, voiceCode, start, start + nominal);
    }
    for (TOpenTuplet& tuplet : FOpenTuplets) {
        if (tuplet.VoiceCode != voiceCode) continue;
        if (tuplet.End < end) tuplet.End = end;
        UpdateTupletMark(tuplet);
    }
    // A full unmarked tuplet ends.
    std::erase_if(FOpenTuplets, [&](const TOpenTuplet& tuplet) {
        return tuplet.VoiceCode == voiceCode && tuplet.Number == 0 && !(tuplet.End < tuplet.Nominal);
    });
}

// The tuplet mark spans the time its notes took so far: its start (inside an
// outer tuplet, from the outer tuplet's start), its unit (the span shared by
// its normal notes) and its slots.
void TQVMusicXMLReader::UpdateTupletMark(const TOpenTuplet& tuplet) {
    TQVMark* mark = tuplet.Mark;
    const int start = tuplet.Start.Ticks();
    const int span = std::max(tuplet.End.Ticks() - start, 0);
    const int normal = std::max(tuplet.Normal, 1);
    const int unit = std::max(span / normal, 1);
    mark->SetPosition(static_cast<uint16_t>(tuplet.Outer ? std::max(start - tuplet.Outer->Position(), 0) : start));
    mark->SetValue(static_cast<uint8_t>(std::clamp(tuplet.Actual, 1, 255)));
    mark->Data().SetU8(MarkRec::SecondValue, static_cast<uint8_t>(std::clamp(tuplet.Normal, 0, 255)));
    mark->SetValueWord(static_cast<uint16_t>(std::min(unit, MaxTick)));
    mark->Slots() = TupletSlots(mark->Value(), mark->ValueWord(), mark->Data().U8(MarkRec::SecondValue));
}

// A written value the model's notes cannot show (longer than a breve, or more
// than three dots) becomes tied notes that together last the note's length;
// the note itself is the first of them and keeps its marks.
void TQVMusicXMLReader::SplitLongNote(TQVNote* note) {
    FNoteParts.assign(1, note);
    if (FNoteType <= 0) return;
    std::vector<std::pair<int, int>> parts;
    NoteParts(FNoteType, FDots, parts);
    note->Data().SetU16(NoteRec::Duration, static_cast<uint16_t>(parts[0].first));
    SetDots(note, note, parts[0].second);
    if (parts.size() < 2) return;
    int64_t whole = 0;
    for (const auto& [value, dots] : parts) whole += DottedValue(value, dots);
    const int start = note->Position();
    const int64_t length = note->Length();
    const bool tiedOn = HasTie(note);
    const auto info = FNoteInfo.find(note);
    const TNoteInfo noteInfo = info != FNoteInfo.end() ? info->second : TNoteInfo{};
    int64_t sum = DottedValue(parts[0].first, parts[0].second);
    int offset = static_cast<int>(length * sum / whole);
    note->Data().SetU16(NoteRec::Length, static_cast<uint16_t>(offset));
    TQVNote* previous = note;
    for (size_t i = 1; i < parts.size(); ++i) {
        sum += DottedValue(parts[i].first, parts[i].second);
        const int next = static_cast<int>(length * sum / whole);
        auto* part = static_cast<TQVNote*>(CreateItem(itNote, FMeasure));
        part->CopyRecord(*note);
        part->FConcertAccidental = note->FConcertAccidental;
        part->Data().SetU16(NoteRec::Duration, static_cast<uint16_t>(parts[i].first));
        part->SetPosition(static_cast<uint16_t>(std::min(start + offset, MaxTick)));
        part->Data().SetU16(NoteRec::Length, static_cast<uint16_t>(next - offset));
        SetDots(part, part, parts[i].second);
        FNoteInfo[part] = noteInfo;
        if (!(previous == note && tiedOn)) AddTie(previous);
        previous = part;
        offset = next;
        FNoteParts.push_back(part);
    }
    // A tie the note had leads on from its last part.
    if (tiedOn) AddTie(previous);
}

// Under an octave line of its staff the note is kept where it is written:
// moved by the octaves the line gives back when it sounds.
void TQVMusicXMLReader::ApplyOctaveShift(TQVNote* note) {
    if (!FMeasure) return;
    const auto place = std::make_pair(FMeasure->Index(), FNoteStart);
    const TOctaveShift* line = nullptr;
    for (const TOctaveShift& candidate : FOctaveShifts)
        if (candidate.Part == FPart && candidate.Staff == (note->VoiceCode() >> 4) &&
            place >= std::make_pair(candidate.StartMeasure, candidate.StartTick) &&
            (candidate.EndMeasure < 0 || place < std::make_pair(candidate.EndMeasure, candidate.EndTick)))
            line = &candidate;
    if (!line) return;
    int octaves = 0;
    switch (line->Mark->Value()) {
    case 0: octaves = -1; break;
    case 1: octaves = 1; break;
    case 2: octaves = -2; break;
    case 3: octaves = 2; break;
    default: return;
    }
    const uint8_t pitch = note->Data().U8(NoteRec::Pitch);
    const int octave = std::clamp((pitch >> 4) + octaves, 0, 9);
    note->Data().SetU8(NoteRec::Pitch, static_cast<uint8_t>(octave << 4 | (pitch & 15)));
}

// A note read under another transposition than the part's is written as
// the part's players read the same sound: moved by the difference of the two
// in steps and semitones. Its accidental marks spoke of the old spelling;
// the completion pass gives it those its new one needs.
void TQVMusicXMLReader::WriteForPartTransposition(TQVNote* note) {
    const TPartState* state = PartState(FPart);
    const auto info = FNoteInfo.find(note);
    if (!state || (info != FNoteInfo.end() && info->second.Unpitched)) return;
    const int semitones =
        state->NowChromatic + 12 * state->NowOctaveChange - state->Chromatic - 12 * state->OctaveChange;
    int steps = state->NowDiatonic + 7 * state->NowOctaveChange - state->Diatonic - 7 * state->OctaveChange;
    if (semitones == 0 && steps == 0) return;
    static constexpr int Semitones[7] = {0, 2, 4, 5, 7, 9, 11};
    const uint8_t pitch = note->Data().U8(NoteRec::Pitch);
    const int step = std::min(pitch & 15, 6), octave = pitch >> 4;
    const uint8_t accidental = note->FConcertAccidental;
    const int quarters = (accidental & 0x3F) * ((accidental & 0x40) ? -1 : 1);
    // The sound in quarter tones, spelt on the step the steps give (or on a
    // neighbour where that would take more than a double accidental).
    const int sound = 2 * (12 * octave + Semitones[step] + semitones) + quarters;
    auto spell = [&](int by, int& newStep, int& newOctave) {
        const int place = 7 * octave + step + by;
        newOctave = place >= 0 ? place / 7 : -((-place + 6) / 7);
        newStep = place - 7 * newOctave;
        return sound - 2 * (12 * newOctave + Semitones[newStep]);
    };
    int newStep = 0, newOctave = 0;
    int alteration = spell(steps, newStep, newOctave);
    for (const int by : {steps - 1, steps + 1}) {
        int s = 0, o = 0;
        const int other = spell(by, s, o);
        if (std::abs(alteration) > 4 && std::abs(other) < std::abs(alteration)) {
            alteration = other;
            newStep = s;
            newOctave = o;
        }
    }
    if (newOctave < 0 || newOctave > 9 || std::abs(alteration) > 63) return;
    note->Data().SetU8(NoteRec::Pitch, static_cast<uint8_t>(newOctave << 4 | newStep));
    note->FConcertAccidental = static_cast<uint8_t>(alteration >= 0 ? alteration : (-alteration | 0x40));
    for (int c = note->GetChildCount() - 1; c >= 0; --c)
        if (note->GetChild(c)->ItemType() == itAccidental) DeleteItem(note->GetChild(c));
}

void TQVMusicXMLReader::HandleNotes(const TQVTag& tag) {
    using namespace XmlId;
    const uint16_t parent = Parent();
    const std::string_view value = Trim(tag.Text);
    const bool skipping = FRestCountdown != 0;
    const bool onNote = parent == Note && FNote;
    const bool onRest = parent == Rest && FRest;
    switch (tag.Id) {
    case Note:
        if (parent == Measure && FMeasure && !skipping) StartNote();
        return;
    case Rest:
        if (!onNote || skipping) return;
        if (FLevel >= 1) FContext[FLevel - 1] = Rest;
        DeleteItem(FNote);
        FNote = nullptr;
        FRest = static_cast<TQVPause*>(CreateItem(itRest, FMeasure));
        return;
    case Grace:
        if (parent != Note) return;
        SetContext(tag.Id);
        if (!FNote) return;
        FNoteInfo[FNote].Grace = true;
        FNote->Data().SetU16(NoteRec::Duration, 64);
        FNote->Data().SetU16(NoteRec::Length, 64);
        FNote->SetPosition(static_cast<uint16_t>(FTime));
        return;
    case Slash:
        if (parent == Grace && FNote && Same(value, "yes")) FNoteInfo[FNote].Slashed = true;
        return;
    case Chord:
        if (!onNote) return;
        SetNoteFlag(FNote, NoteFlag::Chord, true);
        FChordMember = true;
        if (FPreviousNote) SetNoteFlag(FPreviousNote, NoteFlag::Chord, true);
        // The tied notes a long chord note became are chord notes too.
        for (TQVNote* part : FPreviousParts)
            if (part != FPreviousNote) SetNoteFlag(part, NoteFlag::Chord, true);
        return;
    case Pitch: case Unpitched:
        if (parent == Note) SetContext(tag.Id);
        if (parent == Note && tag.Id == Unpitched && FNote) FNoteInfo[FNote].Unpitched = true;
        return;
    case Step:
        if (parent == Pitch && FNote)
            FNote->Data().SetU8(NoteRec::Pitch, FNote->Data().U8(NoteRec::Pitch) | StepIndex(value));
        return;
    case Alter: {
        double alter = 0;
        if (parent != Pitch || !FNote || !TryFloat(value, alter)) return;
        const int q = Clamped<int>(Round(std::clamp(alter, -64.0, 64.0) * 2), -63, 63);
        FNote->FConcertAccidental = static_cast<uint8_t>(q >= 0 ? q : (-q | 0x40));
        return;
    }
    case Octave:
        if (parent == Pitch && FNote) {
            const int stated = ToInt(value, 5);
            if (stated < 0 || stated > 9) NoteOutOfRange("octave", value);
            const int octave = std::clamp(stated + 1, 0, 9);
            FNote->Data().SetU8(NoteRec::Pitch, FNote->Data().U8(NoteRec::Pitch) | octave << 4);
        }
        return;
    case DisplayStep: case DisplayOctave: {
        const uint16_t grandparent = Grandparent();
        uint8_t* target = nullptr;
        uint8_t restDisplay = 0;
        if (grandparent == Rest && FRest) {
            restDisplay = FRestDisplay[FRest];
            target = &restDisplay;
        }
        uint8_t pitch = 0;
        if (grandparent == Note && FNote) {
            pitch = FNote->Data().U8(NoteRec::Pitch);
            target = &pitch;
        }
        if (!target) return;
        if (tag.Id == DisplayStep) *target |= static_cast<uint8_t>(StepIndex(value));
        else *target |= static_cast<uint8_t>(std::clamp(ToInt(value, 5) + 1, 0, 9) << 4);
        if (grandparent == Rest) FRestDisplay[FRest] = restDisplay;
        else FNote->Data().SetU8(NoteRec::Pitch, pitch);
        return;
    }
    case Duration: {
        if (parent == Backup) {
            const TTime back = Quarters(value);
            FCursor = FCursor < back ? TTime{} : FCursor - back;
            FTime = FCursor.Ticks();
            return;
        }
        if (skipping) return;
        if (parent == Forward) {
            const TTime ahead = Quarters(value);
            const int start = FCursor.Ticks();
            CheckTime(FCursor);
            FNoteStartTime = FCursor;
            FCursor = FCursor + ahead;
            CheckTime(FCursor);
            FTime = FCursor.Ticks();
            FRest = AddRest(start, ahead.Ticks());
            FRest->Data().SetU16(RestRec::Length, static_cast<uint16_t>(FTime - start));
            FRest->SetViewFlags(TQVViewStyle::vsAll, FRest->GetViewFlags(TQVViewStyle::vsComposition) | 0x80);
            FNoteStart = start;
            return;
        }
        if (!onNote && !onRest) return;
        const TTime duration = Quarters(value);
        const auto ticks = static_cast<uint16_t>(duration.Ticks());
        TQVItem* item = onNote ? static_cast<TQVItem*>(FNote) : FRest;
        item->Data().SetU16(onNote ? NoteRec::Duration : RestRec::Duration, ticks);
        item->Data().SetU16(onNote ? NoteRec::Length : RestRec::Length, ticks);
        if (onNote) {
            const auto info = FNoteInfo.find(FNote);
            if (info != FNoteInfo.end() && info->second.Grace) return;
            // The secondary beam lines of a note without a type.
            FNote->SetSecondaryBeams(true);
        }
        FNoteDuration = duration;
        FHasDuration = true;
        // A chord note starts with the chord; the others move the cursor on.
        if (!FChordMember) {
            FNoteStartTime = FCursor;
            FNoteStart = FCursor.Ticks();
            FCursor = FCursor + duration;
            FTime = FCursor.Ticks();
        }
        item->Data().SetU16(onNote ? NoteRec::Position : RestRec::Position, static_cast<uint16_t>(FNoteStart));
        return;
    }
    case Type: {
        if (tag.IsAttribute || (!onNote && !onRest)) return; // a tuplet's type is read with its note
        const int value = WrittenValue(tag.Text);
        FNoteType = value;
        // An unknown type shows as an eighth; a rest is at most a breve rest.
        const int duration = value == 0 ? 64 : onRest ? std::min(value, 1024) : value;
        TQVItem* item = onNote ? static_cast<TQVItem*>(FNote) : FRest;
        item->Data().SetU16(onNote ? NoteRec::Duration : RestRec::Duration, static_cast<uint16_t>(duration));
        if (!FHasDuration)
            item->Data().SetU16(onNote ? NoteRec::Length : RestRec::Length, static_cast<uint16_t>(duration));
        if (onNote) {
            int flags = 0;
            switch (duration) {
            case 4: flags = 0x40; break;
            case 8: flags = 0x30; break;
            case 16: flags = 0x20; break;
            case 32: flags = 0x10; break;
            default: break;
            }
            FNote->Data().SetU8(NoteRec::BeamFlags,
                                static_cast<uint8_t>((FNote->Data().U8(NoteRec::BeamFlags) & 0x8F) | flags));
        }
        return;
    }
    case Dot: {
        if (!onNote && !onRest) return;
        // The length comes from the duration when the note or rest ends.
        ++FDots;
        TQVItem* item = onNote ? static_cast<TQVItem*>(FNote) : FRest;
        SetDots(item, onNote ? static_cast<TQVAttachedItems*>(FNote) : FRest, FDots);
        return;
    }
    case Voice: {
        const int voice = std::clamp(ToInt(value, 1) - 1, 0, 15);
        if (parent == Forward) {
            if (FRest) FRest->Data().SetU8(RestRec::VoiceCode, static_cast<uint8_t>(voice));
            return;
        }
        if (skipping) return;
        if (onNote) FNote->Data().SetU8(NoteRec::VoiceCode, static_cast<uint8_t>((FNote->VoiceCode() & 0xF0) | voice));
        else if (onRest)
            FRest->Data().SetU8(RestRec::VoiceCode, static_cast<uint8_t>((FRest->VoiceCode() & 0xF0) | voice));
        return;
    }
    case Staff: {
        const int staff = std::clamp(ToInt(value, 1) - 1, 0, MaxStaves - 1);
        if (parent == Forward) {
            if (FRest) FRest->Data().SetU8(RestRec::VoiceCode, static_cast<uint8_t>(FRest->VoiceCode() | staff << 4));
            return;
        }
        if (skipping) return;
        if (onNote)
            FNote->Data().SetU8(NoteRec::VoiceCode, static_cast<uint8_t>((FNote->VoiceCode() & 0x0F) | staff << 4));
        else if (onRest)
            FRest->Data().SetU8(RestRec::VoiceCode, static_cast<uint8_t>((FRest->VoiceCode() & 0x0F) | staff << 4));
        return;
    }
    case Stem:
        if (!onNote) return;
        // A note without a stem keeps its stem hidden.
        SetNoteFlag(FNote, NoteFlag::StemHidden, Same(value, "none"));
        if (Same(value, "none")) return;
        SetNoteFlag(FNote, NoteFlag::StemDown, !Same(value, "up"));
        // The same way on a tablature staff: stems down stand below it.
        FNote->Data().SetBit(NoteRec::StemFlags, 4, Same(value, "down"));
        FNoteInfo[FNote].StemGiven = true;
        return;
    case Notehead: {
        if (parent != Note) return;
        SetContext(tag.Id);
        if (!FNote) return;
        uint8_t code = 0;
        for (size_t i = 0; i < NoteheadValues.size(); ++i)
            if (Same(value, NoteheadValues[i])) code = NoteheadCodes[i];
        FNote->Data().SetU8(NoteRec::HeadStyle, code);
        return;
    }
    case Parentheses:
        if (parent == Accidental) {
            HandleNotations(tag); // round brackets round the accidental
            return;
        }
        if (parent != Notehead || !Same(value, "yes")) return;
        if (FNote) {
            FNote->Data().SetU8(NoteRec::BeamFlags,
                                static_cast<uint8_t>((FNote->Data().U8(NoteRec::BeamFlags) & ~0x0C) | 0x04));
        } else if (FRest) {
            FRest->SetViewFlags(TQVViewStyle::vsAll,
                                static_cast<uint8_t>((FRest->GetViewFlags(TQVViewStyle::vsComposition) & ~0x0C) | 0x04));
        }
        return;
    case Beam: {
        if (!onNote) return;
        // The first level (a beam without number is the first) joins the
        // notes; a deeper level that ends or hooks here breaks the secondary
        // beams from that level on after this note.
        bool found = false;
        const std::string_view number = AttributeText(FIndex, Number, found);
        uint8_t flags = FNote->Data().U8(NoteRec::BeamFlags);
        if (const int level = found ? ToInt(number, 0) : 1; level != 1) {
            if (level < 2 || level > 8 || Same(value, "begin") || Same(value, "continue")) return;
            const int lines = std::min((flags >> 4) & 7, level - 2);
            FNote->Data().SetU8(NoteRec::BeamFlags, static_cast<uint8_t>((flags & 0x8F) | (lines << 4)));
            return;
        }
        if (Same(value, "begin") || Same(value, "continue")) {
            FNote->Data().SetU8(NoteRec::BeamFlags, flags | 1);
            FBeamState = 1;
        } else if (Same(value, "end")) {
            FNote->Data().SetU8(NoteRec::BeamFlags, flags & ~0x03);
            FBeamState = 0;
        }
        return;
    }
    case Instrument: {
        // The drum an unpitched note plays: the one its instrument names.
        if (!onNote) return;
        bool found = false;
        const std::string_view id = Trim(AttributeText(FIndex, Id, found));
        if (const TPartState* state = PartState(FPart); state && found)
            for (const auto& [instrument, key] : state->DrumKeys)
                if (instrument == id) FNote->Data().SetU8(NoteRec::PlayKeyOverride, static_cast<uint8_t>(key + 1));
        return;
    }
    case Backup: case Forward:
        if (parent == Measure) SetContext(tag.Id);
        return;
    case TimeModification:
        if (parent == Note || parent == Rest) SetContext(tag.Id);
        return;
    case ActualNotes:
        if (parent == TimeModification) FActual = std::clamp(ToInt(value, 3), 0, 255);
        return;
    case NormalNotes:
        if (parent == TimeModification) FNormal = std::clamp(ToInt(value, 3), 0, 255);
        return;
    case Notations:
        if ((parent == Note || parent == Rest) && (FNote || FRest)) SetContext(tag.Id);
        return;
    case Tuplet:
        // Read with its attributes and numbers when the note ends.
        if (parent == Notations) SetContext(tag.Id);
        return;
    default: return;
    }
}

} // namespace qv
