// Grace notes and grace rests at the cursor: each goes into the grace-note
// group of the cursor's voice and tick (Before and After groups apart), the
// group made on first use; a note gets the marks of the palette's codes and,
// as the first note of a new group, a slur to or from its main note. One undo
// step each, from the measure snapshots: a short group also saves the
// neighbouring measure its timing reaches into.
#include "editing/editframe.h"
#include "editing/editing.h"
#include "editing/markinsertion.h"
#include "model/liga.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/musichelpers.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/voice.h"

#include <algorithm>

namespace qv {

using namespace MeasureItem;

namespace {

// The bits of a group's flag byte.
constexpr uint8_t GraceAfter = 0x01;
constexpr uint8_t GraceStrikeOut = 0x02;
constexpr uint8_t GraceShort = 0x10;

// The longest written value of a grace note or rest (four whole notes).
constexpr int MaxGraceDuration = 2048;

int16_t GraceClampI16(int value) {
    return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}

// The written duration of a note or rest of a group (its tick then advances
// by it).
int WrittenDuration(const TQVItem* item) {
    return item->ItemType() == itRest ? item->Data().U16(RestRec::Duration)
                                      : item->Data().U16(NoteRec::Duration);
}

int GroupTick(const TQVItem* item) {
    return item->ItemType() == itRest ? item->Data().U16(RestRec::Position)
                                      : item->Data().U16(NoteRec::Position);
}

// The state of one grace entry: the cursor's measure and voice, the target
// group and the main note.
struct TGraceEntry {
    TQVScore& Score;
    TQVEditFrame& Frame;
    TQVScoreView* View = nullptr;
    TQVMeasure* Measure = nullptr;
    TQVPart* Part = nullptr;
    TQVVoiceRef Key;
    uint8_t StaffVoice = 0;
    int Tick = 0;
    uint8_t Font = 0;
    TQVVorschlag* Group = nullptr;
    bool NewGroup = false;
    TQVNote* Main = nullptr;

    TGraceEntry(TQVScore& score, TQVEditFrame& frame) : Score(score), Frame(frame) {}

    // The cursor's measure (made when missing) and voice; false when there
    // is none.
    bool ReadCursor(const TQVPresentation& presentation) {
        View = Frame.View();
        if (!View) return false;
        Measure = MarkInsertion::EnsureCursorMeasure(Frame);
        Part = Measure ? Measure->Part() : nullptr;
        if (!Part) return false;
        const int staffIndex = View->FCursorStaff;
        if (staffIndex < 0 || !Part->GetStaff(staffIndex)) return false;
        const int voiceIndex = std::clamp(View->FCursorVoice, 0, 15);
        const TQVVoice* voice = Score.GetActiveVoice();
        Key.PartIndex = static_cast<uint8_t>(Part->PartIndex());
        Key.VoiceId = static_cast<uint16_t>(voice ? voice->VoiceId() : 0);
        Key.StaffIndex = static_cast<uint8_t>(staffIndex);
        Key.VoiceIndex = static_cast<uint8_t>(voiceIndex);
        StaffVoice = static_cast<uint8_t>((staffIndex << 4) | voiceIndex);
        Tick = std::clamp(View->FCursorTick, 0, 0xFFFF);
        Font = static_cast<uint8_t>(presentation.UseMusicStyle ? presentation.MusicFont : Score.NoteStyle());
        return true;
    }

    // The first group of the key's voice at the cursor tick (of the same
    // placement when MatchAfter), and the first note of the voice at or after
    // the tick met before it.
    void FindGroup(uint8_t flags, bool matchAfter) {
        for (TQVItem* item : Measure->Items()) {
            const TQVVoiceRef address = AddressOf(*Measure, item);
            if (item->ItemType() == itGraceGroup) {
                auto* group = static_cast<TQVVorschlag*>(item);
                if (address.VoiceId == Key.VoiceId && group->Position() == Tick &&
                    (!matchAfter ||
                     (group->Data().U8(GraceRec::Flags) & GraceAfter) == (flags & GraceAfter))) {
                    Group = group;
                    return;
                }
            } else if (!Main && item->ItemType() == itNote && SameAddress(address, Key) &&
                       StartOf(item) >= Tick) {
                Main = static_cast<TQVNote*>(item);
            }
        }
    }

    // The measure, and for a short group the measure before (After: after)
    // it, go into the step before anything changes.
    void SaveMeasures(uint8_t flags) {
        Frame.Save(Measure);
        if (!(flags & GraceShort)) return;
        const int index = Measure->Index();
        if (!(flags & GraceAfter) && index > 0)
            Frame.Save(Part->GetMeasure(index - 1));
        else if ((flags & GraceAfter) && index + 1 < Part->GetMeasureCount())
            Frame.Save(Part->GetMeasure(index + 1));
    }

    // The group made when missing; its flags and duration set.
    bool EnsureGroup(uint8_t flags, uint8_t spacing, int groupDuration) {
        if (!Group) {
            TQVItem* item = Measure->NewUnlistedItem(itGraceGroup);
            Group = dynamic_cast<TQVVorschlag*>(item);
            if (!Group) {
                delete item;
                return false;
            }
            TQVRecord& r = Group->Data();
            r.SetU16(GraceRec::Position, static_cast<uint16_t>(Tick));
            r.SetU8(GraceRec::VoiceCode, StaffVoice);
            r.SetU8(GraceRec::Spacing, spacing);
            Group->VoiceRef = Key;
            Measure->InsertItem(Score.FindItemInsertIndex(Measure, Key, false, 0, Tick), Group);
            NewGroup = true;
        }
        Group->Data().SetU8(GraceRec::Flags, flags);
        Group->Data().SetU16(GraceRec::Duration, static_cast<uint16_t>(std::clamp(groupDuration, 0, 0xFFFF)));
        return true;
    }

    // The tick after the group's item before Index.
    int TickAfterPrevious(int index) const {
        if (index <= 0) return 0;
        const TQVItem* previous = Group->GetNote(index - 1);
        return std::min(GroupTick(previous) + WrittenDuration(previous), 0xFFFF);
    }

    void UpdateMultiVoiceFlags() { UpdateStaffVoiceFlags(Frame, *View, *Part, *Measure, Key.StaffIndex); }

    // The marks of the palette's codes on a grace note: accidentals,
    // glissandi, falls, lifts and tremolos, put first or appended.
    void AttachMarks(TQVNote* note, const std::vector<int>& codes) {
        auto attach = [&](uint8_t type, uint8_t kind, uint16_t value, bool first) {
            AttachNoteMark(Score, *note, type, kind, value, Font, first);
        };
        for (const int code : codes) {
            if (code >= 50 && code <= 53)
                attach(itAccidental, static_cast<uint8_t>(code - 50), 0, false);
            else if (code >= 54 && code <= 56)
                attach(itAccidental, static_cast<uint8_t>(code - 50), 0, true);
            else if (code == 66 || code == 67)
                attach(itGlissando, static_cast<uint8_t>(code - 66), 0, true);
            else if (code == 68 || code == 69)
                attach(itFall, static_cast<uint8_t>(code - 68), 0, true);
            else if (code == 72)
                attach(itLift, 0, 0, true);
            else if ((code >= 101 && code <= 104) || (code >= 133 && code <= 138))
                attach(itAccidental, static_cast<uint8_t>(code), 0, false);
            else if (code >= 143 && code <= 147)
                attach(itTremolo, 0, static_cast<uint16_t>(code - 143), false);
        }
    }
};

} // namespace

TQVNote* TQVEditing::InsertGraceNote(const TQVPresentation& presentation, int octave, int step, int duration,
                                     uint8_t flags, uint8_t spacing, int groupDuration, bool slur,
                                     const std::vector<int>* codes, int /*spare*/, uint8_t noteStyle,
                                     bool tabEntry) {
    TQVEditFrame frame(FScore, UndoKind::InsertNote);
    if (frame.Refused()) return nullptr;
    step = std::clamp(step, 0, 6);
    ClampNotePitch(octave, step);
    duration = std::clamp(duration, 1, MaxGraceDuration);
    FScore.ClearSelections();

    TGraceEntry e(FScore, frame);
    if (!e.ReadCursor(presentation)) return nullptr;
    e.FindGroup(flags, true);
    e.SaveMeasures(flags);
    if (!e.EnsureGroup(flags, spacing, groupDuration)) return nullptr;
    frame.Touched(e.View->FCursorPage);
    TQVVorschlag* group = e.Group;

    TQVItem* item = CreateLockedItem(itNote, group, group->FAttachLock);
    auto* note = dynamic_cast<TQVNote*>(item);
    if (!note) {
        delete item;
        return nullptr;
    }
    TQVRecord& r = note->Data();
    r.SetU8(NoteRec::VoiceCode, e.StaffVoice);
    r.SetU16(NoteRec::Duration, static_cast<uint16_t>(duration));
    r.SetU16(NoteRec::Length, static_cast<uint16_t>(duration));
    r.SetU8(NoteRec::Pitch, static_cast<uint8_t>(octave * 16 + step));
    r.SetU8(NoteRec::HeadStyle, noteStyle);
    note->SetStemLength(FScore.GetEffectiveViewStyle(), FScore.StemLength());
    r.SetU8(NoteRec::BeamFlags, static_cast<uint8_t>(0x01 | BeamLevelBits(duration)));
    r.SetU8(NoteRec::SymbolSet, e.Font);
    r.SetU8(NoteRec::SizePercent, static_cast<uint8_t>(std::clamp(FScore.FontScale(), 0, 255)));
    r.SetI32(NoteRec::HeadColor, static_cast<int32_t>(FScore.NewItemColor));
    r.SetI32(NoteRec::StemColor, static_cast<int32_t>(FScore.NewItemColor));
    note->VoiceRef = e.Key;
    if (FScore.FInsertSession) note->FRunFlags |= RunFlag::Selected;
    group->AddNote(note);

    // The group's shape: a lone note is struck through when short; more
    // notes make a short group, one after the other or, in chord entry, on
    // the tick of the note before.
    const int count = group->GetNoteCount();
    TQVRecord& g = group->Data();
    if (count <= 1) {
        const uint8_t groupFlags = g.U8(GraceRec::Flags);
        g.SetU8(GraceRec::Flags, static_cast<uint8_t>((groupFlags & ~GraceStrikeOut) |
                                                      ((groupFlags & GraceShort) ? GraceStrikeOut : 0)));
    } else {
        g.SetU8(GraceRec::Flags, static_cast<uint8_t>(g.U8(GraceRec::Flags) | GraceShort));
        TQVItem* previous = group->GetNote(count - 2);
        if (FScore.FChordEntry) {
            if (previous->ItemType() == itNote)
                previous->Data().SetBit(NoteRec::ViewFlags, NoteFlag::Chord, true);
            r.SetBit(NoteRec::ViewFlags, NoteFlag::Chord, true);
            r.SetU16(NoteRec::Position, static_cast<uint16_t>(GroupTick(previous)));
            group->SortChordNotes(e.Key, GroupTick(previous), false);
        } else {
            r.SetU16(NoteRec::Position, static_cast<uint16_t>(e.TickAfterPrevious(count - 1)));
        }
    }

    if (tabEntry) {
        r.SetU8(NoteRec::TabString, static_cast<uint8_t>(std::clamp<int>(e.View->FCursorString, 0, 255)));
        r.SetU8(NoteRec::TabFret, static_cast<uint8_t>(std::clamp<int>(e.View->FCursorFret + 1, 0, 255)));
    } else {
        e.Part->UpdateTabPositions(note, false);
    }

    if (codes) e.AttachMarks(note, *codes);

    // The measure's playback effects, voices, beams and stems.
    TQVMeasure* measure = e.Measure;
    if (FScore.AutoEffect) measure->UpdateEffects(group->Position(), 0);
    e.UpdateMultiVoiceFlags();
    measure->Rebeam(0, -1, true, nullptr, true);
    group->SetGraceStems(note->FBeamGroup, e.Key, note->Position());
    measure->UpdateTransposedPitches(frame.Record(), note);
    measure->ResolveVoiceCollisions(e.Key, note->Position());
    if (note->FBeamGroup != 0) measure->Rebeam(0, -1, true, nullptr, true);

    // The slur between the first note of a new group and its main note.
    if (slur && e.NewGroup) {
        const TQVStaff* staff = e.Part->GetStaff(e.Key.StaffIndex);
        const bool tab = staff && staff->Tablature();
        const int lines = staff ? staff->LineCount() : 5;
        TQVLiga* liga = nullptr;
        auto makeLiga = [&](TQVNote* owner) {
            TQVItem* made = CreateLockedItem(itLiga, owner, owner->FAttachLock);
            liga = dynamic_cast<TQVLiga*>(made);
            if (!liga) {
                delete made;
                return;
            }
            liga->Data().SetU8(LigaRec::EndVoice, e.StaffVoice);
            owner->InsertChild(owner->GetChildCount(), liga);
        };
        const int gracePosition = 45 - 7 * octave - step;
        int endY = 0;
        if (!(flags & GraceAfter)) {
            makeLiga(note);
            if (liga) {
                const int startY = liga->GetStartY(TQVViewStyle::vsComposition);
                const int clefOffset = measure->ClefOffsetAt(e.Key, e.Tick);
                if (tab)
                    endY = e.Main ? (lines - e.Main->Data().U8(NoteRec::TabString) - 1) * 64 + 32
                                  : (lines - r.U8(NoteRec::TabString) - 1) * 64 + 32 + startY;
                else if (e.Main)
                    endY = (StaffPosition(e.Main->GetPitchByte(false)) - clefOffset) * 24 + 48;
                else
                    endY = gracePosition * 24 + 40 + startY;
            }
        } else if (e.Main) {
            makeLiga(e.Main);
            if (liga) endY = tab ? (lines - r.U8(NoteRec::TabString) - 1) * 64 + 32 : gracePosition * 24 + 24;
        }
        if (liga) {
            liga->SetEndY(TQVViewStyle::vsComposition, GraceClampI16(endY));
            liga->Data().SetBit(LigaRec::Flags, 0, true);
            liga->Data().SetBit(LigaRec::PartFlags, 0, true);
            liga->SetDefaultOffsets(TQVViewStyle::vsComposition);
            FitLiga(liga, TQVViewStyle::vsComposition);
            FitLiga(liga, TQVViewStyle::vsPart);
        }
    }
    return note;
}

int TQVEditing::InsertGraceRest(const TQVPresentation& presentation, int duration, uint8_t flags,
                                uint8_t spacing, int groupDuration, int /*spare1*/, int /*spare2*/) {
    TQVEditFrame frame(FScore, UndoKind::InsertNote);
    if (frame.Refused()) return 0;
    duration = std::clamp(duration, 1, MaxGraceDuration);
    FScore.ClearSelections();

    TGraceEntry e(FScore, frame);
    if (!e.ReadCursor(presentation)) return 0;
    e.FindGroup(flags, false);
    e.SaveMeasures(flags);
    if (!e.EnsureGroup(flags, spacing, groupDuration)) return 0;
    frame.Touched(e.View->FCursorPage);
    TQVVorschlag* group = e.Group;

    TQVItem* item = CreateLockedItem(itRest, group, group->FAttachLock);
    auto* rest = dynamic_cast<TQVPause*>(item);
    if (!rest) {
        delete item;
        return 0;
    }
    TQVRecord& r = rest->Data();
    r.SetU16(RestRec::Position, static_cast<uint16_t>(e.TickAfterPrevious(group->GetNoteCount())));
    r.SetU16(RestRec::Duration, static_cast<uint16_t>(duration));
    r.SetU16(RestRec::Length, static_cast<uint16_t>(duration));
    r.SetU8(RestRec::VoiceCode, e.StaffVoice);
    r.SetU8(RestRec::SymbolSet, e.Font);
    r.SetU8(RestRec::SizePercent, static_cast<uint8_t>(std::clamp(FScore.FontScale(), 0, 255)));
    r.SetI32(RestRec::Color, static_cast<int32_t>(FScore.NewItemColor));
    rest->VoiceRef = e.Key;
    if (FScore.FInsertSession) rest->FRunFlags |= RunFlag::Selected;
    group->AddNote(rest);
    return 0;
}

} // namespace qv
