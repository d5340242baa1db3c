// Notes and rests: pitch, durations, voice and staff, stems, noteheads,
// beams and tuplets, the time cursor that places them (backup, forward,
// chords, grace notes), and the finishing of a note when its element ends.
#include "interchange/musicxml/musicxmlreader.h"

#include "interchange/musicxml/musicxmlvalues.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/marktypes.h"
#include "model/measure.h"
#include "model/musichelpers.h"
#include "model/note.h"
#include "model/qvtypes.h"
#include "model/rest.h"
#include "platform/base/units.h"

namespace qv {

using namespace musicxml;

namespace {

// Head styles of the notehead values, in the order of NoteheadValues.
constexpr std::array<uint8_t, 22> NoteheadCodes = {0, 4, 8, 0, 6, 0, 25, 26, 17, 0, 0,
                                                   0, 0, 0, 0, 8, 24, 20, 12, 0, 6, 22};

// The duration of a note type: breve 1024 down to 128th 4, else 64.
int TypeDuration(std::string_view type) {
    type = Trim(type);
    for (size_t i = 0; i + 1 < NoteTypes.size(); ++i)
        if (Same(type, NoteTypes[i])) return 1024 >> i;
    return 64;
}

uint8_t NoteViewFlags(const TQVNote* note) { return note->Data().U8(NoteRec::ViewFlags); }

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

// The tuplet of a measure for a staff-and-voice byte whose span holds Tick.
TQVMark* FindTupletAt(TQVMeasure* measure, uint8_t voiceCode, int tick) {
    if (!measure) return nullptr;
    for (TQVItem* item : measure->Items()) {
        if (item->ItemType() != itTuplet) continue;
        auto* tuplet = static_cast<TQVMark*>(item);
        if (tuplet->VoiceCode() != voiceCode) continue;
        const int64_t span = static_cast<int64_t>(ScaleTupletDuration(tuplet->Value(),
                                                                      tuplet->Data().U8(MarkRec::SecondValue),
                                                                      tuplet->ValueWord()));
        if (tick >= tuplet->Position() && tick < tuplet->Position() + span) return tuplet;
    }
    return nullptr;
}

} // namespace

// A MusicXML duration in ticks (128 to the quarter note).
int TQVMusicXMLReader::Ticks(const std::string_view& text, int defaultDuration) const {
    const int64_t duration = ToInt(text, defaultDuration);
    return Clamped<int>(duration * 128 / FDivisions, 0, MaxTick);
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
    FBracket = true;
    FTupletPlacement = 0;
    FTupletType = 0;
    FShowNumber = 1;
}

TQVPause* TQVMusicXMLReader::AddRest(int start, int duration) {
    auto* rest = static_cast<TQVPause*>(CreateItem(itRest, FMeasure));
    rest->Data().SetU16(RestRec::Position, static_cast<uint16_t>(start));
    rest->Data().SetU16(RestRec::Duration, static_cast<uint16_t>(duration));
    rest->Data().SetU16(RestRec::Length, static_cast<uint16_t>(duration));
    return rest;
}

// A note or rest whose element ended: chord members share the chord's start,
// tuplets set the played lengths, the time cursor moves on, and an octave
// line in force moves the note.
void TQVMusicXMLReader::FinishNote() {
    const uint16_t id = Context(FLevel);
    if (id == XmlId::Note && FNote) {
        TQVNote* note = FNote;
        const auto info = FNoteInfo.find(note);
        // A grace note takes no time: it keeps its place and the cursor.
        const bool grace = info != FNoteInfo.end() && info->second.Grace;
        if (!grace) {
            note->SetPosition(static_cast<uint16_t>(FNoteStart));
            if (FActual != 0) FinishTuplet(note, note->Duration(), FNoteStart, note->VoiceCode());
            FTime = std::min(FNoteStart + note->Length(), MaxTick);
        }
        if (!FOctaveShifts.empty()) ApplyOctaveShift(note);
    } else if (id == XmlId::Rest && FRest) {
        TQVPause* rest = FRest;
        rest->Data().SetU16(RestRec::Position, static_cast<uint16_t>(FNoteStart));
        if (FActual != 0)
            FinishTuplet(rest, rest->Data().U16(RestRec::Duration), FNoteStart, rest->VoiceCode());
        FTime = std::min(FNoteStart + rest->Length(), MaxTick);
    }
}

void TQVMusicXMLReader::FinishTuplet(TQVItem* item, int notated, int start, uint8_t voiceCode) {
    TQVMark* tuplet = FindTupletAt(FMeasure, voiceCode, start);
    if (!tuplet) {
        // A tuplet longer than a measure can hold is not made.
        if (notated <= 0 || static_cast<int64_t>(notated) * GetTupletBase(FActual, FNormal) > MaxTick) return;
        tuplet = static_cast<TQVMark*>(CreateItem(itTuplet, FMeasure));
        tuplet->SetValue(static_cast<uint8_t>(FActual));
        tuplet->Data().SetU8(MarkRec::SecondValue, static_cast<uint8_t>(FNormal));
        tuplet->SetValueWord(static_cast<uint16_t>(notated));
        tuplet->Data().SetU8(MarkRec::VoiceCode, voiceCode);
        tuplet->SetPosition(static_cast<uint16_t>(start));
        if (FTupletType == 1) {
            uint8_t flags = 0;
            if (FShowNumber == 0) flags |= 6;
            else if (FShowNumber == 2) flags |= 2;
            if (!FBracket) flags |= 1;
            uint8_t partFlags = flags;
            auto* note = dynamic_cast<TQVNote*>(item);
            if (FTupletPlacement == 2) {
                flags |= 0x10;
                partFlags |= 0x10;
            } else if (FTupletPlacement == 0 && note) {
                if (!note->IsStemUp(TQVViewStyle::vsPart)) flags |= 0x10;
                if (!note->IsStemUp(TQVViewStyle::vsVoice)) partFlags |= 0x10;
            }
            tuplet->SetViewFlags(TQVViewStyle::vsComposition, flags);
            tuplet->SetViewFlags(TQVViewStyle::vsPart, partFlags);
        }
        tuplet->Slots() = TupletSlots(FActual, notated, FNormal);
    }
    ApplyTuplet(item, tuplet, notated, start);
}

// The played length of a note in its tuplet: the length of the tuplet's slot
// that holds its start, split or joined when its value differs from the
// tuplet's unit.
void TQVMusicXMLReader::ApplyTuplet(TQVItem* item, TQVMark* tuplet, int u, int s) {
    const std::vector<uint16_t>& slots = tuplet->Slots();
    const int t0 = tuplet->Position();
    const int unit = tuplet->ValueWord();
    int64_t total = 0;
    for (uint16_t slot : slots) total += slot;
    int64_t c = 0;
    int i = -1;
    for (size_t k = 0; k < slots.size(); ++k) {
        c += slots[k];
        if (s - t0 < c) {
            i = static_cast<int>(k);
            break;
        }
    }
    if (i < 0) return;
    int64_t d = slots[i];
    if (unit > u) {
        int k = 0;
        for (int j = 8; j >= 0; --j)
            if ((unit >> j) > u) {
                k = j;
                break;
            }
        d = slots[i] >> (k + 1);
        if (t0 + total - 1 == s + d) ++d;
        if (s + d + 1 == c) ++d;
    } else if (unit < u && i + 1 < static_cast<int>(slots.size())) {
        d = slots[i] + slots[i + 1];
    }
    const uint16_t played = Clamped<uint16_t>(d, 0, MaxTick);
    if (item->ItemType() == itRest) item->Data().SetU16(RestRec::Length, played);
    else item->Data().SetU16(NoteRec::Length, played);
    FTime = std::min(FNoteStart + played, MaxTick);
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
        if (FPreviousNote) SetNoteFlag(FPreviousNote, NoteFlag::Chord, true);
        return;
    case Pitch: case Unpitched:
        if (parent == Note) SetContext(tag.Id);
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
            const int octave = std::clamp(ToInt(value, 5) + 1, 0, 9);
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
            FTime = std::max(FTime - Ticks(value, 128), 0);
            return;
        }
        if (skipping) return;
        if (parent == Forward) {
            const int ticks = Ticks(value, 128);
            FRest = AddRest(FTime, ticks);
            FRest->SetViewFlags(TQVViewStyle::vsAll, FRest->GetViewFlags(TQVViewStyle::vsComposition) | 0x80);
            FNoteStart = FTime;
            FTime = std::min(FTime + ticks, MaxTick);
            return;
        }
        if (onNote) {
            const int ticks = Ticks(value, 128);
            FNote->Data().SetU16(NoteRec::Duration, static_cast<uint16_t>(ticks));
            FNote->Data().SetU16(NoteRec::Length, static_cast<uint16_t>(ticks));
            const auto info = FNoteInfo.find(FNote);
            if (info != FNoteInfo.end() && info->second.Grace) return;
            if (NoteViewFlags(FNote) & 1) {
                FNote->SetPosition(static_cast<uint16_t>(std::max(FTime - ticks, 0)));
            } else {
                FNote->SetPosition(static_cast<uint16_t>(FTime));
                FNoteStart = FTime;
                FTime = std::min(FTime + ticks, MaxTick);
            }
        } else if (onRest) {
            const int ticks = Ticks(value, 128);
            FRest->Data().SetU16(RestRec::Duration, static_cast<uint16_t>(ticks));
            FRest->Data().SetU16(RestRec::Length, static_cast<uint16_t>(ticks));
            FRest->Data().SetU16(RestRec::Position, static_cast<uint16_t>(FTime));
            FNoteStart = FTime;
            FTime = std::min(FTime + ticks, MaxTick);
        }
        return;
    }
    case Type:
        if (tag.IsAttribute) {
            if (parent == Tuplet) FTupletType = Same(value, "stop") ? 2 : 1;
            return;
        }
        if (onNote) {
            const int duration = TypeDuration(value);
            FNote->Data().SetU16(NoteRec::Duration, static_cast<uint16_t>(duration));
            FNote->Data().SetU16(NoteRec::Length, static_cast<uint16_t>(duration));
            int flags = 0;
            switch (duration) {
            case 4: flags = 0x40; break;
            case 8: flags = 0x30; break;
            case 16: flags = 0x20; break;
            case 32: flags = 0x10; break;
            default: break;
            }
            if (flags)
                FNote->Data().SetU8(NoteRec::BeamFlags,
                                    static_cast<uint8_t>((FNote->Data().U8(NoteRec::BeamFlags) & 0x8F) | flags));
        } else if (onRest) {
            const int duration = TypeDuration(value);
            FRest->Data().SetU16(RestRec::Duration, static_cast<uint16_t>(duration));
            FRest->Data().SetU16(RestRec::Length, static_cast<uint16_t>(duration));
        }
        return;
    case Dot: {
        TQVAttachedItems* owner = onNote ? static_cast<TQVAttachedItems*>(FNote)
                                         : onRest ? static_cast<TQVAttachedItems*>(FRest) : nullptr;
        if (!owner) return;
        TQVItem* item = onNote ? static_cast<TQVItem*>(FNote) : FRest;
        const size_t durationOffset = onNote ? NoteRec::Duration : RestRec::Duration;
        const size_t lengthOffset = onNote ? NoteRec::Length : RestRec::Length;
        const int notated = item->Data().U16(durationOffset);
        int played = notated + notated / 2;
        if (TQVMark* dots = FindDots(owner)) {
            dots->SetValueWord(static_cast<uint16_t>(std::min(dots->ValueWord() + 1, 2)));
            played += notated / 4;
        } else {
            auto* mark = static_cast<TQVMark*>(CreateItem(itDots, item));
            mark->SetValue(1);
        }
        item->Data().SetU16(lengthOffset, Clamped<uint16_t>(played, 0, MaxTick));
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
        SetNoteFlag(FNote, NoteFlag::StemDown, !Same(value, "up"));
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
        // Only the first beam level counts (a beam without number is the first).
        bool found = false;
        const std::string_view number = AttributeText(FIndex, Number, found);
        if (found && ToInt(number, 0) != 1) return;
        uint8_t flags = FNote->Data().U8(NoteRec::BeamFlags);
        if (Same(value, "begin") || Same(value, "continue")) {
            FNote->Data().SetU8(NoteRec::BeamFlags, flags | 1);
            FBeamState = 1;
        } else if (Same(value, "end")) {
            FNote->Data().SetU8(NoteRec::BeamFlags, flags & ~0x03);
            FBeamState = 0;
        }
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
        if (parent == Notations) SetContext(tag.Id);
        return;
    case Placement:
        FTupletPlacement = Same(value, "above") ? 1 : 2;
        return;
    case Bracket:
        FBracket = Same(value, "yes");
        return;
    case ShowNumber:
        if (parent == Tuplet) FShowNumber = Same(value, "none") ? 0 : Same(value, "both") ? 2 : 1;
        return;
    default: return;
    }
}

} // namespace qv
