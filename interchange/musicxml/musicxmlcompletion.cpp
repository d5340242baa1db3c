// The completion pass: after the records are read, the piece is made
// consistent. Staves and voices of the file become the part's staves and
// voices, written accidentals follow from the pitches and the key, grace
// notes gather in grace groups, the pick-up measure is found, and the
// measures get their beams, slur lengths and keys. Systems are broken by the
// layout where the file gives no break.
#include "interchange/musicxml/musicxmlreader.h"

#include "interchange/musicxml/musicxmlvalues.h"
#include "layout/layoutengine.h"
#include "model/attached.h"
#include "model/chord.h"
#include "model/column.h"
#include "model/itemfields.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/page.h"
#include "model/part.h"
#include "model/qvtypes.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoretables.h"
#include "model/services.h"
#include "model/staff.h"
#include "model/text.h"
#include "model/voice.h"
#include "platform/base/units.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>

namespace qv {

using namespace musicxml;

namespace {

// The record offset of the staff-and-voice byte of an item; -1 for items
// without one.
int VoiceCodeAt(const TQVItem* item) {
    const int offset = VoiceCodeOffset(item->ItemType());
    if (offset >= 0) return offset;
    return dynamic_cast<const TQVMark*>(item) ? static_cast<int>(MarkRec::VoiceCode) : -1;
}

// Alterations in quarter tones, a sharp being 2.
struct TAlterations {
    std::array<int8_t, 160> Steps{}; // by pitch byte: octave x 16 + step

    void Reset(uint8_t key, const TQVMark* freeKey) {
        std::array<int8_t, 7> pattern{};
        if (key == FreeKey && freeKey) {
            // A key of its own: the entries name the steps and accidentals.
            for (uint16_t entry : freeKey->ExtraBlock()) {
                const int step = (entry >> 8) & 15;
                if (step > 6) continue;
                switch (entry & 0xFF) {
                case 1: pattern[step] = -2; break;
                case 2: pattern[step] = -4; break;
                case 3: pattern[step] = 2; break;
                case 4: pattern[step] = 4; break;
                case 0x66: pattern[step] = -1; break;
                case 0x67: pattern[step] = 1; break;
                case 0x68: pattern[step] = -3; break;
                case 0x69: pattern[step] = 3; break;
                default: break;
                }
            }
        } else if (key >= 1 && key <= 7) {
            for (int i = 0; i < key; ++i) pattern[SharpOrder[i]] = 2;
        } else if (key > 10) {
            for (int i = 0; i < std::min(key - 10, 7); ++i) pattern[FlatOrder[i]] = -2;
        }
        Steps.fill(0);
        for (int octave = 1; octave <= 9; ++octave)
            for (int step = 0; step < 7; ++step) Steps[octave * 16 + step] = pattern[step];
    }
};

// The accidental kind that writes an alteration of -4..4 quarter tones.
int AccidentalCode(int alteration) {
    switch (alteration) {
    case 0: return 4;
    case 1: return 102;
    case 2: return 2;
    case 3: return 104;
    case 4: return 3;
    case -1: return 101;
    case -2: return 0;
    case -3: return 103;
    case -4: return 1;
    default: return -1;
    }
}

bool StatesAlteration(int kind, int alteration) {
    switch (alteration) {
    case 0: return kind == 4;
    case -4: return kind == 1;
    case -3: return kind == 103;
    case -2: return kind == 0 || kind == 5;
    case -1: return kind == 101;
    case 1: return kind == 102;
    case 2: return kind == 2 || kind == 6;
    case 3: return kind == 104;
    case 4: return kind == 3;
    default: return false;
    }
}

TQVMark* FindTupletAt(TQVMeasure* measure, uint8_t voiceCode, int tick) {
    for (TQVItem* item : measure->Items()) {
        if (item->ItemType() != itTuplet) continue;
        auto* tuplet = static_cast<TQVMark*>(item);
        if (tuplet->VoiceCode() != voiceCode) continue;
        const int64_t span = static_cast<int64_t>(tuplet->ValueWord()) *
                             GetTupletBase(tuplet->Value(), tuplet->Data().U8(MarkRec::SecondValue));
        if (tick >= tuplet->Position() && tick < tuplet->Position() + span) return tuplet;
    }
    return nullptr;
}

// The staff position of a clef's middle line less the treble clef's, in half
// spaces; a percussion clef reads as the treble clef.
int ClefOffset(const TQVMark& clef) {
    const int shift = (clef.Data().U8(MarkRec::ViewFlags) & 0x0F) - 4;
    return GetClefLineOffset(clef.Value(), clef.ValueWord(), shift);
}

int LengthOf(uint16_t value) {
    const int denominator = value & 0xFF;
    return denominator == 0 ? 512 : (value >> 8) * 512 / denominator;
}


} // namespace

void TQVMusicXMLReader::Complete() {
    RealignTitles();
    RepeatPageCredits();
    try {
        // The numbering starts at the first measure after a pick-up numbered 0.
        const int first = FFirstMeasureZero && FPiece->GetColumnCount() > 1 ? 1 : 0;
        auto* start = static_cast<TQVMark*>(CreateItem(itMeasureNumber, FPiece->EnsureColumn(first)));
        start->SetViewFlags(TQVViewStyle::vsAll, 1);
        start->SetValueWord(1);
        start->SetOffsetY(TQVViewStyle::vsAll, -140);

        FitOverfullMeasures();
        DropUnjoinedTies();
        TrimForwards();
        PlaceKeys();
        for (int p = 0; p < FPiece->GetPartCount(); ++p) CompletePart(p);
        AddDefaultClefs();
        CompleteGraceGroups();
        ApplyPendingOffsets();
        SetPickup();
        SetExtenders();
        LayoutColumns();
        FinishMeasures();
        PlaceColumnBarLines();
        SpellTransposedPitches();
    } catch (...) {
        // What the pass did so far stays; the piece is read.
    }
}

// A measure whose music runs past its time signature keeps all of it: its
// column takes a length of its own (as the measure properties give one),
// the time signature staying in force for the measures after it. Only
// music that sounds past the bar line by less than a 64th is cut there: the
// tick or two of a file's rounding (of a tuplet's durations its divisions
// cannot give). A measure too long for a length of its own is cut too, and
// the reading says so (a read problem). Measures without a time signature
// are as long as their music (as the layout makes them), and so are they
// counted from here on.
void TQVMusicXMLReader::FitOverfullMeasures() {
    int denominator = 0; // of the time signature in force; 0 while there is none
    auto setLength = [&](int m, int length) {
        for (int p = 0; p < FPiece->GetPartCount(); ++p) {
            TPartState* state = PartState(FPiece->GetPart(p));
            if (!state) continue;
            if (static_cast<int>(state->Lengths.size()) <= m) state->Lengths.resize(m + 1, 512);
            state->Lengths[m] = length;
            state->SumsValid = std::min(state->SumsValid, m + 1);
        }
    };
    for (int m = 0; m < FPiece->GetColumnCount(); ++m) {
        TQVColumn* column = FPiece->GetColumn(m);
        if (const TQVMark* time = FindColumnMark(column, itTimeSignature))
            denominator = time->ValueWord() & 0xFF;
        if (FindColumnMark(column, itMultiRest)) continue;
        // Where the notes and shown rests end, and where the last of them
        // starts: music that starts past the measure's end, or sounds past
        // it by a 64th or more, takes the measure as long as it goes (what
        // sounds past it by less, a file's rounding of a tuplet's durations,
        // is cut at the bar line).
        int length = 0, end = 0, last = 0, free = 0; // free: hidden rests too, as the layout counts them
        for (int p = 0; p < FPiece->GetPartCount(); ++p) {
            const TQVMeasure* measure = FPiece->GetPart(p)->GetMeasure(m);
            if (!measure) continue;
            length = std::max(length, MeasureLength(measure));
            for (const TQVItem* item : measure->Items()) {
                int start = 0, until = 0;
                if (item->ItemType() == itNote) {
                    const auto info = FNoteInfo.find(item);
                    if (info != FNoteInfo.end() && info->second.Grace) continue;
                    start = item->Data().U16(NoteRec::Position);
                    until = start + item->Data().U16(NoteRec::Length);
                } else if (item->ItemType() == itRest) {
                    start = item->Data().U16(RestRec::Position);
                    until = start + item->Data().U16(RestRec::Length);
                    free = std::max(free, until);
                    if (static_cast<const TQVPause*>(item)->GetViewFlags(TQVViewStyle::vsComposition) & 0x80) continue;
                } else {
                    continue;
                }
                end = std::max(end, until);
                free = std::max(free, until);
                last = std::max(last, start);
            }
        }
        if (denominator == 0) {
            if (free > 0 && free != length) setLength(m, free);
            continue;
        }
        if (end <= length || (last < length && end - length < 8)) continue;
        // The length as beats of the time signature's note value, else of a
        // shorter one; a length no such value gives exactly is rounded up.
        uint16_t own = 0;
        for (const int d : {denominator, 4, 8, 16, 32, 64})
            if (d > 0 && int64_t{end} * d % 512 == 0 && int64_t{end} * d / 512 <= 255) {
                own = static_cast<uint16_t>(end * d / 512 << 8 | d);
                break;
            }
        for (const int d : {denominator, 8, 16, 32, 64})
            if (own == 0 && d > 0 && (int64_t{end} * d + 511) / 512 <= 255)
                own = static_cast<uint16_t>((end * d + 511) / 512 << 8 | d);
        if (own == 0) {
            // Longer than 255 beats: what sounds past the bar line is cut.
            FScore.NoteReadProblem("measure " + std::to_string(m + 1) +
                                   " was cut at its bar line (its music is too long for a measure)");
            continue;
        }
        column->Data().SetU16(ColumnRec::TimeSignature, own);
        setLength(m, (own >> 8) * 512 / (own & 0xFF));
    }
}

// A tie joins two notes of one pitch: its partner is a note of the tie's
// step, alteration and octave in its voice, starting where the tied note
// ends (in the next measure when it ends with its measure); each note of a
// tied chord looks for its own. A tie without a partner is dropped and the
// next note keeps its own pitch: the page would draw the tie to whatever
// note follows, and where that note has the tie's step and octave with
// another alteration, the model would play it at the first one's pitch.
// A tie whose note of its pitch is in another voice of the part (a voice
// that hands a held note to another, or moves to the other staff) stays,
// unless its own voice has the step and octave there with another
// alteration.
void TQVMusicXMLReader::DropUnjoinedTies() {
    auto isGrace = [&](const TQVItem* item) {
        const auto info = FNoteInfo.find(item);
        return info != FNoteInfo.end() && info->second.Grace;
    };
    // The voices and alterations of the notes of a measure by step with
    // octave and tick; a measure's table is made once.
    struct TEntry {
        const TQVItem* Note;
        uint8_t Voice;
        uint8_t Alteration;
    };
    using TKey = std::pair<uint8_t, int>;
    std::map<const TQVMeasure*, std::multimap<TKey, TEntry>> tables;
    auto table = [&](const TQVMeasure* measure) -> const std::multimap<TKey, TEntry>& {
        auto [entry, made] = tables.try_emplace(measure);
        if (made)
            for (const TQVItem* item : measure->Items())
                if (item->ItemType() == itNote && !isGrace(item)) {
                    const auto* note = static_cast<const TQVNote*>(item);
                    entry->second.emplace(TKey{note->Data().U8(NoteRec::Pitch), note->Position()},
                                          TEntry{note, note->VoiceCode(), note->FConcertAccidental});
                }
        return entry->second;
    };
    for (int p = 0; p < FPiece->GetPartCount(); ++p) {
        TQVPart* part = FPiece->GetPart(p);
        for (int m = 0; m < part->GetMeasureCount(); ++m) {
            TQVMeasure* measure = part->GetMeasure(m);
            const int length = MeasureLength(measure);
            std::vector<TQVItem*> ties; // of the notes whose ties cannot join
            for (TQVItem* item : measure->Items()) {
                if (item->ItemType() != itNote || isGrace(item)) continue;
                auto* note = static_cast<TQVNote*>(item);
                TQVItem* tie = nullptr;
                for (TQVItem* child : note->Children())
                    if (child->ItemType() == itLiga && (child->Data().U8(LigaRec::Flags) & 0x10)) tie = child;
                if (!tie) continue;
                int end = note->Position() + note->Length();
                const TQVMeasure* next = measure;
                if (end >= length) {
                    next = m + 1 < part->GetMeasureCount() ? part->GetMeasure(m + 1) : nullptr;
                    end -= length;
                }
                // The notes of its step and octave starting where it ends,
                // a tick either way (a tuplet's rounding).
                bool joined = false, other = false, elsewhere = false;
                if (next) {
                    const uint8_t pitch = note->Data().U8(NoteRec::Pitch);
                    const auto& notes = table(next);
                    for (auto partner = notes.lower_bound(TKey{pitch, end - 1});
                         partner != notes.end() && partner->first <= TKey{pitch, end + 1}; ++partner) {
                        if (partner->second.Note == note) continue;
                        const bool same = partner->second.Alteration == note->FConcertAccidental;
                        if (partner->second.Voice == note->VoiceCode()) (same ? joined : other) = true;
                        else if (same) elsewhere = true;
                    }
                }
                if (!joined && (other || !elsewhere)) ties.push_back(tie);
            }
            for (TQVItem* tie : ties) DeleteItem(tie);
            tables.erase(measure);
        }
    }
}

// A forward is a hidden rest that keeps its voice's time where the voice
// has nothing. Where the voice has notes or rests in its span (a file that
// goes back into a tuplet and forward again to its end), the hidden rest
// keeps the time before the first of them only, or goes.
void TQVMusicXMLReader::TrimForwards() {
    for (int p = 0; p < FPiece->GetPartCount(); ++p) {
        TQVPart* part = FPiece->GetPart(p);
        for (int m = 0; m < part->GetMeasureCount(); ++m) {
            TQVMeasure* measure = part->GetMeasure(m);
            std::vector<std::tuple<uint8_t, int, int>> filled; // voice code, start, end
            std::vector<TQVPause*> forwards;
            for (TQVItem* item : measure->Items()) {
                if (item->ItemType() == itNote) {
                    const auto info = FNoteInfo.find(item);
                    if (info != FNoteInfo.end() && info->second.Grace) continue;
                    const auto* note = static_cast<const TQVNote*>(item);
                    filled.emplace_back(note->VoiceCode(), note->Position(), note->Position() + note->Length());
                } else if (item->ItemType() == itRest) {
                    auto* rest = static_cast<TQVPause*>(item);
                    if (rest->GetViewFlags(TQVViewStyle::vsComposition) & 0x80)
                        forwards.push_back(rest);
                    else
                        filled.emplace_back(rest->VoiceCode(), rest->Position(), rest->Position() + rest->Length());
                }
            }
            if (forwards.empty() || filled.empty()) continue;
            std::sort(filled.begin(), filled.end());
            for (TQVPause* rest : forwards) {
                int start = rest->Position(), end = start + rest->Length();
                for (const auto& [code, from, to] : filled) {
                    if (code != rest->VoiceCode() || to <= start || from >= end || to <= from) continue;
                    if (from <= start) start = to;
                    else end = std::min(end, from);
                }
                if (start == rest->Position() && end == rest->Position() + rest->Length()) continue;
                if (end <= start) {
                    DeleteItem(rest);
                    continue;
                }
                rest->Data().SetU16(RestRec::Position, static_cast<uint16_t>(start));
                rest->Data().SetU16(RestRec::Duration, static_cast<uint16_t>(end - start));
                rest->Data().SetU16(RestRec::Length, static_cast<uint16_t>(end - start));
            }
        }
    }
}

// The part's staff and voice for a staff-and-voice byte of the file (staff
// and voice numbers less 1): voices keep their number across the part, and a
// voice that moves to another staff becomes a voice across two staves.
uint8_t TQVMusicXMLReader::MapVoiceToStaff(uint8_t code) {
    TQVPart* part = FPart;
    TPartState* state = PartState(part);
    if (!part || !state) return code;
    const int staffNumber = code >> 4;
    const int voiceNumber = code & 15;
    const bool wasBusy = part->FVoiceListLock;
    part->FVoiceListLock = true;
    uint8_t result = 0;
    try {
        while (part->GetStaffCount() <= staffNumber) part->AddNewStaff();
        TQVStaff* target = part->GetNoteStaff(staffNumber);
        TQVVoice* voice = state->Voices[voiceNumber];
        if (voice) {
            if (voice->Staff() != target && !voice->SecondStaff()) {
                voice->SetSecondStaffLink(target);
                target->AddVoice(voice, -1);
            }
            TQVStaff* staff = voice->GetIndex(target) >= 0 ? target : voice->Staff();
            result = static_cast<uint8_t>(staff->StaffIndex() << 4 | (voice->GetIndex(staff) & 15));
        } else {
            voice = target->AddNewVoice();
            voice->SetVoiceNumber(voiceNumber);
            state->Voices[voiceNumber] = voice;
            result = static_cast<uint8_t>(target->StaffIndex() << 4 | (voice->GetIndex(target) & 15));
        }
    } catch (...) {
        part->FVoiceListLock = wasBusy;
        throw;
    }
    part->FVoiceListLock = wasBusy;
    return result;
}

// The staff code of a direction's mark or text that names its staff: the
// voice it carries when that voice is on the staff, else the staff's first
// voice. A direction joins no voice to the staff (a pedal mark under the
// left hand does not make the right hand's voice a voice of both staves,
// whose rests would then move aside as a second voice's).
uint8_t TQVMusicXMLReader::MapDirectionToStaff(uint8_t code) {
    TQVPart* part = FPart;
    TPartState* state = PartState(part);
    const int staffNumber = code >> 4;
    if (!part || !state || staffNumber >= part->GetStaffCount()) return MapVoiceToStaff(code);
    const TQVStaff* target = part->GetNoteStaff(staffNumber);
    const TQVVoice* voice = state->Voices[code & 15];
    if (!target || (voice && voice->GetIndex(target) >= 0)) return MapVoiceToStaff(code);
    return static_cast<uint8_t>(target->StaffIndex() << 4);
}

// A staff that the file starts without a clef reads in the treble clef, as
// a file without clef elements means: it gets one at the start of its first
// measure. Tablature staves have their own sign, and a staff of one line
// has no pitches for a clef to name.
void TQVMusicXMLReader::AddDefaultClefs() {
    for (int p = 0; p < FPiece->GetPartCount(); ++p) {
        TQVPart* part = FPiece->GetPart(p);
        TQVMeasure* first = part ? part->GetMeasure(0) : nullptr;
        if (!first) continue;
        for (int s = 0; s < part->GetStaffCount(); ++s) {
            const TQVStaff* staff = part->GetStaff(s);
            if (!staff || staff->Tablature() || staff->LineCount() == 1) continue;
            const auto& items = first->Items();
            const bool has = std::any_of(items.begin(), items.end(), [&](const TQVItem* item) {
                return item->ItemType() == itClef && (item->Data().U8(MarkRec::VoiceCode) >> 4) == s &&
                       static_cast<const TQVMark*>(item)->Position() == 0;
            });
            if (has) continue;
            auto* clef = static_cast<TQVMark*>(CreateItem(itClef, first));
            clef->SetValue(1);
            clef->SetPosition(0);
            clef->Data().SetU8(MarkRec::VoiceCode, static_cast<uint8_t>(s << 4));
            first->MoveItem(first->IndexOfItem(clef), 0);
        }
    }
}

void TQVMusicXMLReader::CompletePart(int partIndex) {
    TQVPart* part = FPiece->GetPart(partIndex);
    TPartState* state = PartState(part);
    FPart = part;
    TAlterations alterations;
    const bool drums = part->Channel() == 9;

    // The keys the part reads, in the order of their places.
    std::vector<TKeyStatement> keys = state->Keys;
    std::stable_sort(keys.begin(), keys.end(), [](const TKeyStatement& a, const TKeyStatement& b) {
        return std::tie(a.Measure, a.Tick) < std::tie(b.Measure, b.Tick);
    });
    auto keyAt = [&](int measure, int tick) -> const TKeyStatement* {
        const auto after = std::upper_bound(keys.begin(), keys.end(), std::make_pair(measure, tick),
                                            [](const std::pair<int, int>& place, const TKeyStatement& key) {
                                                return place < std::make_pair(key.Measure, key.Tick);
                                            });
        return after == keys.begin() ? nullptr : &*std::prev(after);
    };

    // The written accidentals: a note whose alteration differs from what the
    // key and the accidentals before it on its staff give gets its sign, a
    // natural too, so that it sounds what the file says. The notes of each
    // staff are taken in the order the layout reads them: by tick, a grace
    // group before its note; the signs of grace notes hold for themselves.
    std::vector<std::tuple<int, bool, TQVNote*>> onStaff;    // tick, not a grace note, note
    std::unordered_map<const TQVNote*, uint8_t> drumPitches; // the pitches of notes placed by the drum map
    auto writeAccidentals = [&](int m, TQVMeasure& measure) {
        onStaff.clear();
        for (int i = 0; i < measure.GetItemCount(); ++i) {
            TQVItem* item = measure.GetItem(i);
            if (item->ItemType() == itNote) {
                onStaff.emplace_back(ItemTick(item), true, static_cast<TQVNote*>(item));
            } else if (item->ItemType() == itGraceGroup) {
                for (TQVItem* grace : static_cast<TQVVorschlag*>(item)->Children())
                    if (grace->ItemType() == itNote)
                        onStaff.emplace_back(ItemTick(item), false, static_cast<TQVNote*>(grace));
            }
        }
        std::stable_sort(onStaff.begin(), onStaff.end(), [](const auto& a, const auto& b) {
            return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
        });
        const bool graceKey = FScore.GraceNotesUseKey();
        for (int s = 0; s < part->GetStaffCount(); ++s) {
            const TKeyStatement* key = keyAt(m, 0);
            alterations.Reset(key ? key->Kind : 0, key ? key->Mark : nullptr);
            for (const auto& [tick, main, note] : onStaff) {
                const bool grace = !main;
                if ((note->VoiceCode() >> 4) != s) continue;
                // A key change within the measure starts the accidentals anew.
                if (const TKeyStatement* inForce = keyAt(m, tick); inForce != key) {
                    key = inForce;
                    alterations.Reset(key ? key->Kind : 0, key ? key->Mark : nullptr);
                }
                const auto drum = drumPitches.find(note);
                const uint8_t pitch =
                    drum != drumPitches.end() ? drum->second : note->Data().U8(NoteRec::Pitch);
                const size_t at = static_cast<size_t>((pitch >> 4) * 16 + (pitch & 15));
                const uint8_t written = note->FConcertAccidental;
                int alteration = (written & 0x3F) * ((written & 0x40) ? -1 : 1);
                const bool known = (pitch & 15) <= 6 && at < alterations.Steps.size();
                const int before = !known ? alteration : grace && !graceKey ? 0 : alterations.Steps[at];
                if (alteration != before) {
                    bool stated = false;
                    for (const TQVItem* child : note->Children())
                        if (child->ItemType() == itAccidental &&
                            StatesAlteration(static_cast<const TQVMark*>(child)->Value(), alteration))
                            stated = true;
                    const int code = AccidentalCode(alteration);
                    if (!stated && code >= 0)
                        static_cast<TQVMark*>(CreateItem(itAccidental, note))
                            ->SetValue(static_cast<uint8_t>(code));
                    if (!grace) alterations.Steps[at] = static_cast<int8_t>(std::clamp(alteration, -63, 63));
                } else {
                    alteration = 0;
                }
                note->FConcertAccidental =
                    static_cast<uint8_t>(alteration >= 0 ? alteration : (std::min(-alteration, 63) | 0x40));
            }
        }
    };

    // The clefs of the staves, for the places rests give: each staff's clef
    // at the measure's start, and the clefs within the measure.
    std::vector<int> clefAtStart(static_cast<size_t>(MaxStaves), 0);
    std::vector<std::tuple<int, int, int>> clefs; // staff, tick, clef offset
    auto clefOffsetAt = [&](int staff, int tick) {
        int offset = staff >= 0 && staff < MaxStaves ? clefAtStart[static_cast<size_t>(staff)] : 0;
        int from = -1;
        for (const auto& [onStaff, at, clefOffset] : clefs)
            if (onStaff == staff && at <= tick && at >= from) {
                offset = clefOffset;
                from = at;
            }
        return offset;
    };

    std::vector<TQVPause*> asVoice; // rests placed aside as a voice of several
    for (int m = 0; m < part->GetMeasureCount(); ++m) {
        TQVMeasure* measure = part->GetMeasure(m);
        const int measureLength = MeasureLength(measure);
        clefs.clear();
        for (const TQVItem* item : measure->Items()) {
            if (item->ItemType() != itClef) continue;
            int staff = item->Data().U8(MarkRec::VoiceCode) >> 4;
            if (staff >= part->GetStaffCount()) staff = 0;
            clefs.emplace_back(staff, ItemTick(item), ClefOffset(*static_cast<const TQVMark*>(item)));
        }

        for (int i = 0; i < measure->GetItemCount();) {
            TQVItem* item = measure->GetItem(i);
            TQVItem* next = measure->GetItem(i + 1);
            auto goOn = [&] { i = next ? measure->IndexOfItem(next) : measure->GetItemCount(); };
            const uint8_t type = item->ItemType();
            switch (type) {
            case itClef: {
                int staff = item->Data().U8(MarkRec::VoiceCode) >> 4;
                if (staff >= part->GetStaffCount()) staff = 0;
                item->Data().SetU8(MarkRec::VoiceCode, static_cast<uint8_t>(staff << 4));
                break;
            }
            case itNote: {
                auto* note = static_cast<TQVNote*>(item);
                TQVMark* tuplet = FindTupletAt(measure, note->VoiceCode(), note->Position());
                if (note->Duration() == 0) {
                    DeleteItem(note);
                    goOn();
                    continue;
                }
                const uint8_t code = MapVoiceToStaff(note->VoiceCode());
                note->Data().SetU8(NoteRec::VoiceCode, code);
                const TQVStaff* staff = part->GetStaff(code >> 4);
                if (!staff || (code & 15) >= staff->GetVoiceCount()) {
                    DeleteItem(note);
                    goOn();
                    continue;
                }
                if (tuplet) tuplet->Data().SetU8(MarkRec::VoiceCode, code);

                const uint8_t pitch = note->Data().U8(NoteRec::Pitch);
                const uint8_t written = note->FConcertAccidental;

                const auto info = FNoteInfo.find(note);
                if (info != FNoteInfo.end() && info->second.Grace) {
                    // Grace notes gather in a grace group at their place.
                    const bool slashed = info->second.Slashed;
                    TQVVorschlag* group = nullptr;
                    for (TQVItem* candidate : measure->Items())
                        if (candidate->ItemType() == itGraceGroup && candidate->Data().U8(GraceRec::VoiceCode) == code &&
                            candidate->Data().U16(GraceRec::Position) == note->Position())
                            group = static_cast<TQVVorschlag*>(candidate);
                    if (!group) {
                        FillVoiceRef(*note, code);
                        measure->FListLock = true;
                        try {
                            group = static_cast<TQVVorschlag*>(CreateItem(itGraceGroup, measure));
                        } catch (...) {
                            measure->FListLock = false;
                            throw;
                        }
                        measure->FListLock = false;
                        measure->InsertItem(FScore.FindItemInsertIndex(measure, note->VoiceRef, true, 0, note->Position()),
                                            group);
                        group->Data().SetU8(GraceRec::VoiceCode, code);
                        group->Data().SetU16(GraceRec::Position, note->Position());
                        group->VoiceRef = note->VoiceRef;
                        if (slashed) group->Data().SetU8(GraceRec::Flags, group->Data().U8(GraceRec::Flags) | 2);
                    }
                    const int count = group->GetNoteCount();
                    if (count == 0) {
                        note->SetPosition(0);
                    } else if (auto* last = dynamic_cast<TQVNote*>(group->GetNote(count - 1))) {
                        if (note->Data().U8(NoteRec::ViewFlags) & 1) {
                            last->Data().SetU8(NoteRec::ViewFlags, last->Data().U8(NoteRec::ViewFlags) | 1);
                            last->Data().SetU8(NoteRec::PartViewFlags, last->Data().U8(NoteRec::PartViewFlags) | 1);
                            note->SetPosition(last->Position());
                        } else {
                            note->SetPosition(static_cast<uint16_t>(std::min(last->Position() + last->Length(), MaxTick)));
                        }
                    }
                    note->SetOwner(group);
                    note->Data().SetU8(NoteRec::BeamFlags, note->Data().U8(NoteRec::BeamFlags) | 1);
                    goOn();
                    continue;
                }
                if (info != FNoteInfo.end() && info->second.Unpitched) {
                    // An unpitched note stands where the file shows it and
                    // plays its instrument's drum (the part's only drum when
                    // it names none); with no head of its own it takes the
                    // drum map's head of that drum where the map puts the
                    // drum in its place.
                    uint8_t key = note->Data().U8(NoteRec::PlayKeyOverride);
                    if (key == 0 && state->DrumKeys.size() == 1) {
                        key = static_cast<uint8_t>(state->DrumKeys.front().second + 1);
                        note->Data().SetU8(NoteRec::PlayKeyOverride, key);
                    }
                    const TQVDrumMapEntry* entry = key != 0 ? FScore.GetDrumMapEntry(key - 1) : nullptr;
                    if (entry && entry->Used && note->Data().U8(NoteRec::HeadStyle) == 0 &&
                        entry->Position - 23 == 7 * (pitch >> 4) + (pitch & 15))
                        note->Data().SetU8(NoteRec::HeadStyle,
                                           entry->StyleIndex == 255 ? 255 : static_cast<uint8_t>(entry->StyleIndex + 5));
                } else if (drums) {
                    // The drum of the note's key, its alteration counted.
                    const int semitones = (written & 0x3F) / 2 * ((written & 0x40) ? -1 : 1);
                    const int midiKey = 12 * (pitch >> 4) + StepSemitones[std::min(pitch & 15, 6)] + semitones;
                    const TQVDrumMapEntry* entry = FScore.GetDrumMapEntry(midiKey);
                    const int position = entry ? entry->Position - 23 : -1;
                    if (entry && entry->Used && position >= 0 && position <= 9 * 7 + 6) {
                        drumPitches[note] = pitch;
                        note->Data().SetU8(NoteRec::Pitch, static_cast<uint8_t>((position / 7) << 4 | position % 7));
                        note->Data().SetU8(NoteRec::HeadStyle,
                                           entry->StyleIndex == 255 ? 255 : static_cast<uint8_t>(entry->StyleIndex + 5));
                        // It plays the drum the file names (drums may share
                        // a place and a head).
                        note->Data().SetU8(NoteRec::PlayKeyOverride, static_cast<uint8_t>(midiKey + 1));
                    }
                }
                note->SetStemLength(FScore.ViewStyle(), FScore.StemLength());
                break;
            }
            case itRest: {
                auto* rest = static_cast<TQVPause*>(item);
                TQVMark* tuplet = FindTupletAt(measure, rest->VoiceCode(), rest->Position());
                if (rest->Data().U16(RestRec::Duration) == 0) {
                    DeleteItem(rest);
                    goOn();
                    continue;
                }
                const uint8_t code = MapVoiceToStaff(rest->VoiceCode());
                rest->Data().SetU8(RestRec::VoiceCode, code);
                if (tuplet) tuplet->Data().SetU8(MarkRec::VoiceCode, code);
                const TQVStaff* staff = part->GetStaff(code >> 4);
                const int voices = staff ? staff->GetVoiceCount() : 0;
                if (voices > 1) {
                    const int offset = FScore.Settings().U16(ScoreRec::RestOffset);
                    const bool exists = (code & 15) < voices;
                    rest->SetOffsetY(TQVViewStyle::vsAll, ToI16((code & 15) > 0 || !exists ? offset : -offset));
                    asVoice.push_back(rest);
                }
                if (rest->Data().U16(RestRec::Duration) == measureLength)
                    rest->Data().SetU16(RestRec::Duration, 512);
                if (const auto display = FRestDisplay.find(rest); display != FRestDisplay.end() && display->second) {
                    // The place the file gives, on the clef of the rest's
                    // staff: counted in half spaces from the middle line
                    // where a rest stands, from the fourth line a whole rest
                    // hangs from.
                    const uint8_t b = display->second;
                    const int position =
                        45 - 7 * (b >> 4) - (b & 15) + clefOffsetAt(code >> 4, rest->Position());
                    const int home = rest->Data().U16(RestRec::Duration) == 512 ? 2 : 4;
                    rest->SetOffsetY(TQVViewStyle::vsAll, ToI16((position - home) * FStaffSpace / 2.0));
                }
                break;
            }
            case itChordSymbol: {
                auto* chord = static_cast<TQVChord*>(item);
                if (chord->Segments.empty() && FScore.GetChordText && chord->ChordData())
                    FScore.GetChordText(chord, *chord->ChordData(), chord->Segments);
                break;
            }
            case itLyric:
                item->Data().SetU8(LyricRec::VoiceCode, FStaffDirections.count(item)
                                                            ? MapDirectionToStaff(item->Data().U8(LyricRec::VoiceCode))
                                                            : MapVoiceToStaff(item->Data().U8(LyricRec::VoiceCode)));
                break;
            case itDynamic:
                item->Data().SetU8(MarkRec::VoiceCode, FStaffDirections.count(item)
                                                           ? MapDirectionToStaff(item->Data().U8(MarkRec::VoiceCode))
                                                           : MapVoiceToStaff(item->Data().U8(MarkRec::VoiceCode)));
                break;
            case itArpeggio: case itTrill: case itTurn: case itMordent: case itFermata: case itArticulation: case itPedal:
            case itStaccato: case itPortamento: case itMark162: {
                const uint8_t raw = item->Data().U8(MarkRec::VoiceCode);
                const uint8_t code = FStaffDirections.count(item) ? MapDirectionToStaff(raw) : MapVoiceToStaff(raw);
                item->Data().SetU8(MarkRec::VoiceCode, code);
                const TQVStaff* staff = part->GetStaff(code >> 4);
                if (staff && staff->GetVoiceCount() > 1) {
                    auto* mark = static_cast<TQVMark*>(item);
                    mark->SetViewFlags(TQVViewStyle::vsAll, mark->GetViewFlags(TQVViewStyle::vsComposition) | 1);
                }
                break;
            }
            default: break;
            }
            goOn();
        }
        // A rest moved aside as one of several voices stands at its home
        // place when no other voice of its staff plays in this measure (the
        // staff counts the voices of the whole part).
        for (TQVPause* rest : asVoice) {
            if (const auto display = FRestDisplay.find(rest); display != FRestDisplay.end() && display->second)
                continue;
            const uint8_t code = rest->Data().U8(RestRec::VoiceCode);
            bool shared = false;
            for (const TQVItem* other : measure->Items()) {
                const uint8_t t = other->ItemType();
                if ((t != itNote && t != itRest) || other == rest) continue;
                const uint8_t c = other->Data().U8(t == itNote ? NoteRec::VoiceCode : RestRec::VoiceCode);
                shared = shared || ((c >> 4) == (code >> 4) && (c & 15) != (code & 15));
            }
            if (!shared) rest->SetOffsetY(TQVViewStyle::vsAll, 0);
        }
        asVoice.clear();
        writeAccidentals(m, *measure);
        drumPitches.clear();
        for (int s = 0; s < MaxStaves; ++s)
            clefAtStart[static_cast<size_t>(s)] = clefOffsetAt(s, MaxTick);
    }

    // Every staff has a voice.
    for (int s = 0; s < part->GetStaffCount(); ++s)
        if (part->GetStaff(s)->GetVoiceCount() == 0) part->GetStaff(s)->AddNewVoice();
    part->RebuildVoiceList(true);
    FScore.NotifyItemChanged(part, nullptr);
    // The items name their voices by the part's voice list.
    for (int m = 0; m < part->GetMeasureCount(); ++m) {
        for (TQVItem* item : part->GetMeasure(m)->Items()) {
            if (const int offset = VoiceCodeAt(item); offset >= 0) FillVoiceRef(*item, item->Data().U8(offset));
            if (item->ItemType() == itGraceGroup)
                for (TQVItem* grace : static_cast<TQVVorschlag*>(item)->Children())
                    FillVoiceRef(*grace, grace->Data().U8(NoteRec::VoiceCode));
        }
    }
}

// A grace group ends its notes' slurs and ties at the note it stands before;
// a group after the last note of its voice follows that note.
void TQVMusicXMLReader::CompleteGraceGroups() {
    for (int p = 0; p < FPiece->GetPartCount(); ++p) {
        TQVPart* part = FPiece->GetPart(p);
        for (int m = 0; m < part->GetMeasureCount(); ++m) {
            TQVMeasure* measure = part->GetMeasure(m);
            for (int i = 0; i < measure->GetItemCount(); ++i) {
                if (measure->GetItem(i)->ItemType() != itGraceGroup) continue;
                auto* group = static_cast<TQVVorschlag*>(measure->GetItem(i));
                const uint8_t code = group->Data().U8(GraceRec::VoiceCode);
                const int start = group->Position();
                TQVNote* main = nullptr;
                for (int j = i + 1; j < measure->GetItemCount() && !main; ++j) {
                    TQVItem* item = measure->GetItem(j);
                    if (item->ItemType() == itNote && item->Data().U8(NoteRec::VoiceCode) == code && ItemTick(item) >= start)
                        main = static_cast<TQVNote*>(item);
                }
                if (main) {
                    for (TQVItem* grace : group->Children())
                        if (auto* note = dynamic_cast<TQVNote*>(grace))
                            for (TQVItem* child : note->Children())
                                if (child->ItemType() == itLiga) {
                                    FSlurEnds[child] = main;
                                    FEndNotes.insert(main);
                                }
                    continue;
                }
                for (int j = i - 1; j >= 0; --j) {
                    TQVItem* item = measure->GetItem(j);
                    if (item->ItemType() == itNote && item->Data().U8(NoteRec::VoiceCode) == code && ItemTick(item) <= start) {
                        group->Data().SetU16(GraceRec::Position, static_cast<uint16_t>(ItemTick(item)));
                        group->Data().SetU8(GraceRec::Flags, group->Data().U8(GraceRec::Flags) | 1);
                        break;
                    }
                }
            }
        }
    }
}

// The staff and system distances of the print elements, on the staff rows of
// the systems they were read in. A file gives the whole distance between
// two staves (or systems); the layout already keeps the staff interval (or
// the system interval) there, so a row's offset is what the file gives
// beyond it, in eighths. The first staff of a system takes the system's
// distance; the piece's first system its distance from the top margin.
void TQVMusicXMLReader::ApplyPendingOffsets() {
    int totalStaves = 0;
    std::vector<int> firstRows;
    for (int p = 0; p < FPiece->GetPartCount(); ++p) {
        firstRows.push_back(totalStaves);
        totalStaves += FPiece->GetPart(p)->GetStaffCount();
    }
    const TQVPage* page = FScore.Page();
    const TQVPage* intervalPage = FScore.GetViewPage(1);
    auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
    const double pieceStaffInterval = finite(FPiece->Data().Extended(PieceRec::StaffInterval));
    const double staffBase =
        pieceStaffInterval != 0 ? pieceStaffInterval : page ? finite(page->TenthsMM(PageDim::Interval)) : 0;
    const double pieceSystemInterval = finite(FPiece->Data().Extended(PieceRec::SystemInterval));
    const double scoreSystemInterval = finite(FScore.Settings().Extended(ScoreRec::SystemInterval));
    const double systemInterval = pieceSystemInterval != 0 ? pieceSystemInterval : scoreSystemInterval;
    const double systemBase = systemInterval != 0 ? systemInterval : staffBase;
    const double scale = finite(FScore.GetScale()) != 0 ? FScore.GetScale() : 100;
    const double pageInterval = intervalPage ? finite(intervalPage->TenthsMM(PageDim::Interval)) : 0;
    const double topBase = systemInterval != 0 ? systemInterval
                                               : (scoreSystemInterval != 0 ? scoreSystemInterval : pageInterval) *
                                                     scale / 100;
    for (const TPendingOffset& offset : FPendingOffsets) {
        const TQVPart* part = offset.Measure->Part();
        const int p = PartIndex(part);
        if (p < 0) continue;
        const int64_t systemRow = static_cast<int64_t>(offset.System) * totalStaves;
        int64_t row = systemRow;
        double base = systemBase;
        if (offset.Staff == TopSystemDistanceOffset) {
            // Only the piece's first system is sure to stand at the top of
            // a page: where the file's later pages start, ours may not.
            if (offset.System != 0) continue;
            base = topBase;
        } else if (offset.Staff == SystemDistanceOffset) {
            // The first system of the piece stands below the top margin.
            if (offset.System == 0) continue;
        } else {
            row = systemRow + firstRows[static_cast<size_t>(p)] + offset.Staff;
            // The system's first staff has no staff above it.
            if (row == systemRow) continue;
            base = staffBase;
        }
        if (row < 0 || row > MaxLayoutIndex) continue;
        double eighths = std::round((offset.Value - base) * 8 * 96 / 254);
        // The first system keeps the room made for the credits above it.
        if (offset.Staff == TopSystemDistanceOffset && row < FPiece->RowOffsets().Count())
            eighths = std::max<double>(eighths, FPiece->RowOffsets().Get(static_cast<int>(row)));
        FPiece->RowOffsets().Set(static_cast<int>(row), static_cast<int16_t>(std::clamp(eighths, -32768.0, 32767.0)));
    }
}

// A first measure shorter than its time signature is a pick-up. Without a
// time signature there is none: each measure is as long as its music, the
// first one too, and a pick-up would give the measures after it a 4/4 time.
void TQVMusicXMLReader::SetPickup() {
    TQVColumn* firstColumn = FPiece->GetColumnCount() > 0 ? FPiece->GetColumn(0) : nullptr;
    if (!firstColumn || !FindColumnMark(firstColumn, itTimeSignature)) return;
    int end = 0;
    for (int p = 0; p < FPiece->GetPartCount(); ++p) {
        const TQVMeasure* first = FPiece->GetPart(p)->GetMeasure(0);
        if (!first) continue;
        for (const TQVItem* item : first->Items()) {
            if (item->ItemType() == itNote) end = std::max(end, item->Data().U16(NoteRec::Position) + item->Data().U16(NoteRec::Length));
            else if (item->ItemType() == itRest)
                end = std::max(end, item->Data().U16(RestRec::Position) + item->Data().U16(RestRec::Length));
        }
    }
    if (end == 0 || end >= LengthOf(FFirstTime)) return;
    const int k = std::countr_zero(static_cast<unsigned>(end));
    const int beats = end >> k;
    if (k > 9 || beats > 255) return;
    FPiece->SetPickup(static_cast<uint16_t>((512 >> k) | beats << 8));
    for (int p = 0; p < FPiece->GetPartCount(); ++p) {
        TPartState* state = PartState(FPiece->GetPart(p));
        if (state->Lengths.empty()) state->Lengths.push_back(end);
        else state->Lengths[0] = end;
        state->SumsValid = std::min(state->SumsValid, 1);
    }
}

// Every column is laid out before the beams and keys are worked out.
void TQVMusicXMLReader::LayoutColumns() {
    if (auto* engine = dynamic_cast<TQVLayoutEngine*>(FScore.LayoutDriver()))
        engine->LayoutPieceColumns(FScore.IndexOfPiece(FPiece), 0);
}

void TQVMusicXMLReader::FinishMeasures() {
    for (int p = 0; p < FPiece->GetPartCount(); ++p) {
        TQVPart* part = FPiece->GetPart(p);
        for (int m = 0; m < part->GetMeasureCount(); ++m) {
            TQVMeasure* measure = part->GetMeasure(m);
            measure->Rebeam(0, -1, true, nullptr, false);
            measure->SortItems();
            measure->UpdateMultiVoiceFlags(-1, false);
            measure->ResolveAllCollisions();
            const int length = MeasureLength(measure);
            const std::vector<TQVItem*> items(measure->Items().begin(), measure->Items().end());
            // The stems of a beam group, or of a voice's chord, are set once.
            std::set<std::tuple<int, int, int>> stemmed;
            const MeasureItem::TNoteIndex index(*measure);
            for (TQVItem* item : items) {
                switch (item->ItemType()) {
                case itNote: {
                    auto* note = static_cast<TQVNote*>(item);
                    SetSlurGeometry(note, note->Position());
                    const auto info = FNoteInfo.find(note);
                    const int group = note->FBeamGroup;
                    if ((info == FNoteInfo.end() || !info->second.StemGiven) &&
                        stemmed.insert({group, group != 0 ? 0 : note->Position(), note->VoiceRef.VoiceId}).second) {
                        measure->SetAutoStems(group, note->VoiceRef, false, false, note->Position());
                        measure->SetAutoStems(group, note->VoiceRef, true, false, note->Position());
                    }
                    if (note->Data().U8(NoteRec::ViewFlags) & 1)
                        measure->SortChordNotes(note->VoiceRef, note->Position(), true, true);
                    break;
                }
                case itGraceGroup:
                    for (TQVItem* grace : static_cast<TQVVorschlag*>(item)->Children())
                        if (auto* note = dynamic_cast<TQVNote*>(grace)) SetSlurGeometry(note, ItemTick(item));
                    break;
                case itLyric: case itExpression:
                    // A text at or after the measure's end goes to its last note or rest.
                    if (ItemTick(item) >= length)
                        item->Data().SetU16(LyricRec::Position, static_cast<uint16_t>(measure->LastItemTime()));
                    break;
                default: break;
                }
            }
            measure->LayoutBeamGroupAllViews(0, -1);
        }
    }
}

// The bar-line marks of a column stand at the end of its measure.
void TQVMusicXMLReader::PlaceColumnBarLines() {
    const TQVPart* first = FPiece->GetPart(0);
    if (!first) return;
    for (int i = 0; i < first->GetMeasureCount(); ++i) {
        TQVColumn* column = FPiece->GetColumn(i);
        if (!column) continue;
        for (TQVItem* item : column->Items())
            if (item->ItemType() >= itRepeatEnd && item->ItemType() <= itPieceEnd)
                static_cast<TQVMark*>(item)->SetPosition(static_cast<uint16_t>(MeasureLength(first->GetMeasure(i))));
    }
}

// The parts' transpositions, the columns' keys and the parts' key marks.
// A column's key is the concert key of the first part that changes its key
// there (the parts start in C major); while the piece has no key yet, of the
// first part that states one. Every part has a key mark of the key it reads
// wherever its column has a key, and where it changes its key on its own; a
// key stated again unchanged makes no mark.
void TQVMusicXMLReader::PlaceKeys() {
    const int partCount = FPiece->GetPartCount();
    std::vector<std::vector<TKeyStatement>> keys(static_cast<size_t>(partCount));
    std::vector<int> transpositions(static_cast<size_t>(partCount), 0);
    std::set<std::pair<int, int>> places;
    for (int p = 0; p < partCount; ++p) {
        TQVPart* part = FPiece->GetPart(p);
        TPartState* state = PartState(part);
        if (!state) continue;
        // A key read under another transposition than the part's is the
        // key the part's players read for the same sound.
        const int partSemitones = state->Chromatic + 12 * state->OctaveChange;
        for (TKeyStatement& key : state->Keys) {
            int inForce = 0;
            for (const TPartState::TTransposeChange& change : state->TransposeChanges)
                if (std::tie(change.Measure, change.Tick) <= std::tie(key.Measure, key.Tick)) inForce = change.Semitones;
            if (inForce != partSemitones && key.Kind != FreeKey)
                key.Kind = TransposeKey(TransposeKey(key.Kind, -inForce), partSemitones);
        }
        keys[p] = state->Keys;
        std::stable_sort(keys[p].begin(), keys[p].end(), [](const TKeyStatement& a, const TKeyStatement& b) {
            return std::tie(a.Measure, a.Tick) < std::tie(b.Measure, b.Tick);
        });
        for (const TKeyStatement& key : keys[p]) places.insert({key.Measure, key.Tick});
        const int semitones = state->Chromatic + 12 * state->OctaveChange;
        transpositions[p] = semitones;
        if (semitones == 0) continue;
        // The model re-applies the keys of the columns to a transposed part;
        // the keys of its own the reader made stay as they were read.
        std::vector<std::pair<uint8_t, uint8_t>> own;
        for (const TKeyStatement& key : keys[p])
            if (key.Mark) own.push_back({key.Mark->Value(), key.Mark->GetViewFlags(TQVViewStyle::vsComposition)});
        part->SetTransposition({TQVTransposeEntry{0, static_cast<int16_t>(std::clamp(semitones, -127, 127))}}, nullptr);
        size_t k = 0;
        for (const TKeyStatement& key : keys[p]) {
            if (!key.Mark) continue;
            key.Mark->SetValue(own[k].first);
            key.Mark->SetViewFlags(TQVViewStyle::vsAll, own[k].second);
            ++k;
        }
    }

    struct TInForce {
        bool Set = false;
        uint8_t Kind = 0;
        bool Minor = false;
        const TQVMark* Mark = nullptr;
    };
    auto flagsOf = [&](bool minor, bool cancelHere) {
        uint8_t flags = minor ? (FScore.FKeyFlags | 1) : (FScore.FKeyFlags & ~1);
        if (cancelHere) flags |= 0x20;
        return static_cast<uint8_t>(flags);
    };
    // A part reads C major until it states a key.
    std::vector<TInForce> partKeys(static_cast<size_t>(partCount), TInForce{true});
    std::vector<size_t> next(static_cast<size_t>(partCount), 0);
    TInForce columnKey;
    for (const auto& [m, tick] : places) {
        std::vector<const TKeyStatement*> here(static_cast<size_t>(partCount), nullptr);
        std::vector<bool> changed(static_cast<size_t>(partCount), false);
        for (int p = 0; p < partCount; ++p) {
            std::vector<TKeyStatement>& list = keys[p];
            while (next[p] < list.size() && list[next[p]].Measure == m && list[next[p]].Tick == tick)
                here[p] = &list[next[p]++];
            if (!here[p]) continue;
            TInForce& inForce = partKeys[p];
            changed[p] =
                inForce.Kind != here[p]->Kind || inForce.Minor != here[p]->Minor || inForce.Mark != here[p]->Mark;
            inForce = {true, here[p]->Kind, here[p]->Minor, here[p]->Mark};
        }
        int chosen = -1;
        for (int p = 0; p < partCount && chosen < 0; ++p)
            if (here[p] && here[p]->Kind != FreeKey && changed[p]) chosen = p;
        for (int p = 0; p < partCount && chosen < 0 && !columnKey.Set; ++p)
            if (here[p] && here[p]->Kind != FreeKey) chosen = p;
        bool columnMark = false;
        bool cancelHere = false;
        if (chosen >= 0) {
            const uint8_t concert = TransposeKey(here[chosen]->Kind, -transpositions[chosen]);
            const bool minor = here[chosen]->Minor;
            cancelHere = here[chosen]->CancelHere;
            if (!columnKey.Set || columnKey.Kind != concert || columnKey.Minor != minor) {
                auto* mark = static_cast<TQVMark*>(CreateItem(itKeySignature, FPiece->EnsureColumn(m)));
                mark->SetViewFlags(TQVViewStyle::vsAll, flagsOf(minor, cancelHere));
                mark->SetValue(concert);
                mark->SetPosition(static_cast<uint16_t>(tick));
                columnKey = {true, concert, minor, nullptr};
                columnMark = true;
            }
        }
        for (int p = 0; p < partCount; ++p) {
            const TInForce& inForce = partKeys[p];
            if (!columnMark && !changed[p]) continue;
            const bool cancel = here[p] ? here[p]->CancelHere : cancelHere;
            if (inForce.Mark) {
                // A key of its own has its mark from the reading.
                if (here[p] && here[p]->Mark)
                    here[p]->Mark->SetViewFlags(TQVViewStyle::vsAll, flagsOf(inForce.Minor, cancel));
                continue;
            }
            TQVPart* part = FPiece->GetPart(p);
            if (m >= part->GetMeasureCount()) continue;
            auto* mark = static_cast<TQVMark*>(CreateItem(itKeySignature, part->GetMeasure(m)));
            mark->SetViewFlags(TQVViewStyle::vsAll, flagsOf(inForce.Minor, cancel));
            mark->SetValue(inForce.Kind);
            mark->SetPosition(static_cast<uint16_t>(tick));
        }
    }
}

// A transposed part's notes keep the pitches its players read; their
// sounding pitches, for the transposed display, are spelled in the columns'
// keys.
void TQVMusicXMLReader::SpellTransposedPitches() {
    for (int p = 0; p < FPiece->GetPartCount(); ++p) {
        TQVPart* part = FPiece->GetPart(p);
        if (part->GetTransposition(-1) != 0) part->UpdateTransposedPitches(nullptr, 0);
    }
}

// A tie lasts its note; a slur reaches from the note to its end note, whose
// height its end takes.
void TQVMusicXMLReader::SetSlurGeometry(TQVNote* note, int start) {
    // The distance from a staff's top line to the next staff's, in the
    // eighths of the layout: the staff's four spaces and the staff interval.
    const int d = FStaffSpace;
    const double distance = FScore.GetViewPage(1)->TenthsMM(PageDim::Interval);
    const int staffDistance = static_cast<int>(Round(distance * 8 * 96 / 254 + 0.0001)) + 4 * d;
    for (int c = note->GetChildCount() - 1; c >= 0; --c) {
        auto* liga = dynamic_cast<TQVLiga*>(note->GetChild(c));
        if (!liga || liga->ItemType() != itLiga) continue;
        if (liga->GetViewFlags(TQVViewStyle::vsComposition) & 0x10) {
            liga->Data().SetU16(LigaRec::Span, note->Length());
            continue;
        }
        const auto end = FSlurEnds.find(liga);
        TQVNote* last = end == FSlurEnds.end() ? nullptr : end->second;
        if (!last) {
            // A slide keeps the span its stop gave it; an open slur has none.
            if (!FSlides.count(liga)) liga->Data().SetU16(LigaRec::Span, 0);
            continue;
        }
        // A grace note's slur to a chord goes to the chord's note nearest to
        // the grace note's pitch, not round the whole chord from the note
        // the file ends it on.
        bool toChord = false;
        if (dynamic_cast<const TQVVorschlag*>(note->Owner()))
            if (const TQVMeasure* home = dynamic_cast<const TQVMeasure*>(last->Owner())) {
                const auto stepOf = [](const TQVNote& n) {
                    const uint8_t p = n.Data().U8(NoteRec::Pitch);
                    return 7 * (p >> 4) + (p & 15);
                };
                const int own = stepOf(*note);
                for (TQVItem* item : home->Items()) {
                    auto* partner = dynamic_cast<TQVNote*>(item);
                    if (!partner || partner->ItemType() != itNote || partner->VoiceCode() != last->VoiceCode() ||
                        partner->Position() != last->Position())
                        continue;
                    if (partner != last) toChord = true;
                    if (std::abs(stepOf(*partner) - own) < std::abs(stepOf(*last) - own)) last = partner;
                }
            }
        liga->Data().SetU8(LigaRec::EndVoice, last->VoiceCode());
        // A grace note's slur to its note bends away from the grace note's
        // stem, unless the file places it.
        if (dynamic_cast<const TQVVorschlag*>(note->Owner()) && !FPlacedSlurs.count(liga))
            for (TQVViewStyle vs : {TQVViewStyle::vsComposition, TQVViewStyle::vsPart}) {
                const bool below = note->IsStemUp(vs == TQVViewStyle::vsComposition ? TQVViewStyle::vsComposition
                                                                                     : TQVViewStyle::vsVoice);
                liga->SetViewFlags(vs, static_cast<uint8_t>((liga->GetViewFlags(vs) & ~1) | (below ? 1 : 0)));
            }
        const uint8_t pitch = last->Data().U8(NoteRec::Pitch);
        const int height = (45 - 7 * (pitch >> 4) - (pitch & 15)) * d / 2;
        const int fromStaff = note->VoiceCode() >> 4;
        const int toStaff = last->VoiceCode() >> 4;
        for (TQVViewStyle vs : {TQVViewStyle::vsComposition, TQVViewStyle::vsPart}) {
            // Beside a chord's head the other heads stand over and under
            // it: the slur ends at the head's lower (or upper) left.
            const int side = toChord ? d / 2 : d;
            if (toChord && !FPlacedSlurs.count(liga)) liga->SetEndX(vs, ToI16(liga->GetEndX(vs) - d));
            int y = liga->GetEndY(vs) + height + ((liga->GetViewFlags(vs) & 1) ? side : -side);
            if (fromStaff > toStaff) y -= staffDistance;
            else if (fromStaff < toStaff) y += staffDistance;
            liga->SetEndY(vs, ToI16(y));
        }
        liga->Data().SetU16(LigaRec::Span,
                            static_cast<uint16_t>(SpanLength(note->GetMeasure(), start, last->GetMeasure(), last->Position())));
    }
}

} // namespace qv
