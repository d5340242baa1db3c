// The notation decisions inside one measure: chord order and head sides,
// staves holding several voices, head shifts between voices, automatic
// stems, join bits by beats, beam groups and the stem lengths of beams.
#include "model/measure.h"

#include "model/liga.h"
#include "model/mark.h"
#include "model/measureitems.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace qv {

using namespace MeasureItem;

namespace {

constexpr int MiddleLine = 41; // staff position of the middle line under a clef of offset 0

// Stem direction of a note in a view, from its own flag bytes.
bool StemDown(const TQVItem* note, TQVViewStyle view) {
    if (view == TQVViewStyle::vsTab) return note->Data().Bit(NoteRec::StemFlags, 4);
    if (IsPartViewStyle(view)) return note->Data().Bit(NoteRec::PartViewFlags, NoteFlag::StemDown);
    return note->Data().Bit(NoteRec::ViewFlags, NoteFlag::StemDown);
}

const TQVVoice* VoiceById(const TQVPart* part, int voiceId) {
    return part ? part->GetVoice(voiceId) : nullptr;
}

int MeasureIndexOf(const TQVItem* item) {
    const TQVMeasure* measure = item ? item->GetMeasure() : nullptr;
    return measure ? measure->Index() : -1;
}

// The beats of a measure as start ticks, the last one ending at the measure's end.
struct TBeats {
    std::vector<int> Starts;
    int End = 0;
    // The last start at or before the tick decides. A tick at or past End gives Starts.size(), one
    // more than the last beat, so callers must check before they ask for that beat's start. With
    // starts 0, 128, 256, 384 and End 512, tick 200 is in beat 1 and tick 512 gives 4.
    int IndexOf(int tick) const {
        int index = 0;
        for (size_t i = 0; i < Starts.size(); ++i)
            if (Starts[i] <= tick) index = static_cast<int>(i);
        return tick >= End ? static_cast<int>(Starts.size()) : index;
    }
    int StartOfBeat(int index) const { return Starts[static_cast<size_t>(index)]; }
    int EndOfBeat(int index) const {
        return static_cast<size_t>(index) + 1 < Starts.size() ? Starts[static_cast<size_t>(index) + 1] : End;
    }
};

// Length and step are raised to at least 1, since a step of 0 would keep the loop from ending. A
// length the count does not divide leaves a short beat at the end: 3 beats in 512 step by 170 and
// start at 0, 170, 340 and 510.
TBeats EqualBeats(int count, int length) {
    TBeats beats;
    beats.End = std::max(length, 1);
    const int beat = std::max(1, length / std::max(count, 1));
    for (int start = 0; start < beats.End; start += beat)
        beats.Starts.push_back(start);
    return beats;
}

// The note index of a measure (TNoteIndex): list places of the notes by
// voice and tick and by voice and beam group, in list order, and of the
// marks by voice, in order of time; the ticks of each voice's notes, in
// order; the clefs of each staff, in list order.
struct TNoteLookup {
    std::unordered_map<uint64_t, std::vector<int>> ByTick;
    std::unordered_map<int, std::vector<int>> VoiceTicks;
    std::unordered_map<int, std::vector<std::pair<int, const TQVMark*>>> Clefs;
    // ChordPlaces needs this because ByTick goes by voice alone, and a voice can have notes on two
    // staves at one tick.
    std::unordered_map<int, uint8_t> Staves; // the staff of each note's address, by place
    // The chords sorted and arranged since the stems last changed: sorting
    // one again changes nothing.
    std::set<std::tuple<int, int, int, int, bool, bool>> SortedChords;
    std::unordered_map<uint64_t, std::vector<int>> ByGroup;
    std::unordered_map<int, std::vector<std::pair<int, int>>> Marks;
    // Cleared by SortChordNotes when an exchange makes ByGroup wrong. LookupOf then hides the
    // index and the methods scan the item list instead.
    bool Valid = true;

    // The voice takes the upper 32 bits and the value the lower ones. Going through uint32_t first
    // keeps a negative value from spreading its sign into the voice half.
    static uint64_t Key(int voiceId, int value) {
        return static_cast<uint64_t>(static_cast<uint32_t>(voiceId)) << 32 | static_cast<uint32_t>(value);
    }
    // Never returns null: a voice or value without notes gives a shared empty list, so callers can
    // loop over the result directly.
    const std::vector<int>* Find(const std::unordered_map<uint64_t, std::vector<int>>& map, int voiceId,
                                 int value) const {
        static const std::vector<int> None;
        const auto it = map.find(Key(voiceId, value));
        return it == map.end() ? &None : &it->second;
    }
};

// One map for all measures, without a lock of its own. An entry is made by a TNoteIndex and erased
// by its destructor.
std::unordered_map<const TQVMeasure*, TNoteLookup>& NoteLookups() {
    static std::unordered_map<const TQVMeasure*, TNoteLookup> lookups;
    return lookups;
}

// Null tells the caller to scan the item list, because the measure has no index or an exchange of
// notes has made it invalid.
const TNoteLookup* LookupOf(const TQVMeasure* measure) {
    auto& lookups = NoteLookups();
    if (lookups.empty()) return nullptr;
    const auto it = lookups.find(measure);
    return it != lookups.end() && it->second.Valid ? &it->second : nullptr;
}

// The places of the notes of a voice's address at a tick, from the index.
std::vector<int> ChordPlaces(const TNoteLookup& lookup, const TQVMeasure& measure, const TQVVoiceRef& voice,
                             int tick) {
    std::vector<int> places;
    const TQVPart* part = measure.Part();
    if (!part || part->PartIndex() != voice.PartIndex) return places;
    for (const int i : *lookup.Find(lookup.ByTick, voice.VoiceId, tick))
        if (lookup.Staves.at(i) == voice.StaffIndex) places.push_back(i);
    return places;
}

} // namespace

// Indexes the measure for as long as the object lives. The places are list positions, so
// inserting, removing or moving items in that time puts the index out of step; exchanging the
// notes of one chord is allowed, and SortChordNotes looks after that case. Beam group numbers are
// taken as they are now, so regroup first.
TNoteIndex::TNoteIndex(TQVMeasure& measure) : FMeasure(measure) {
    TNoteLookup& lookup = NoteLookups()[&measure];
    lookup = TNoteLookup();
    for (int i = 0; i < measure.GetItemCount(); ++i) {
        const TQVItem* item = measure.GetItem(i);
        const uint8_t t = item->ItemType();
        if (t == itNote) {
            const auto* note = static_cast<const TQVNote*>(item);
            const TQVVoiceRef address = AddressOf(measure, item);
            const int voiceId = address.VoiceId;
            lookup.Staves[i] = address.StaffIndex;
            lookup.ByTick[TNoteLookup::Key(voiceId, note->Position())].push_back(i);
            lookup.VoiceTicks[voiceId].push_back(note->Position());
            if (note->FBeamGroup != 0)
                lookup.ByGroup[TNoteLookup::Key(voiceId, note->FBeamGroup)].push_back(i);
        } else if (IsMarkType(t)) {
            // Time comes first and place second, so that the sort below orders by time and
            // SetAutoStems can search for a tick.
            lookup.Marks[AddressOf(measure, item).VoiceId].emplace_back(
                static_cast<const TQVMark*>(item)->Position(), i);
            if (t == itClef)
                lookup.Clefs[VoiceCodeOf(item) >> 4].emplace_back(StartOf(item), static_cast<const TQVMark*>(item));
        }
    }
    for (auto& [voiceId, marks] : lookup.Marks)
        std::sort(marks.begin(), marks.end());
    // JoinByBeats searches these for the nearest tick on either side, which needs them in order;
    // dropping repeats makes each chord one tick.
    for (auto& [voiceId, ticks] : lookup.VoiceTicks) {
        std::sort(ticks.begin(), ticks.end());
        ticks.erase(std::unique(ticks.begin(), ticks.end()), ticks.end());
    }
}

// With two objects for one measure, the first to go takes the shared entry with it, and the
// methods fall back to scanning.
TNoteIndex::~TNoteIndex() {
    NoteLookups().erase(&FMeasure);
}

// --- chords ------------------------------------------------------------------------

bool TQVMeasure::SortChordNotes(const TQVVoiceRef& voice, int tick, bool firstRule, bool clearLoneFlags, int from) {
    // Collects the list places of the chord, sorts the notes by staff position and puts them back
    // into those same places, so the items between them do not move. With an index the places come
    // from it, and from is not used.
    std::vector<int> places;
    TNoteLookup* lookup = const_cast<TNoteLookup*>(LookupOf(this));
    if (lookup) {
        // A chord already handled with the same arguments needs no second pass, head sides
        // included. That holds until stems change, so SetAutoStems empties the set.
        if (!lookup->SortedChords
                 .emplace(voice.PartIndex, voice.VoiceId, voice.StaffIndex, tick, firstRule, clearLoneFlags)
                 .second)
            return false;
        places = ChordPlaces(*lookup, *this, voice, tick);
    } else {
        for (int i = std::max(from, 0); i < GetItemCount(); ++i) {
            const TQVItem* item = GetItem(i);
            if (item->ItemType() == itNote && StartOf(item) == tick &&
                SameAddress(AddressOf(*this, item), voice))
                places.push_back(i);
        }
    }
    // An exchange sort of the chord's places by staff position (equal
    // positions keep the order it leaves them in). It works on the positions
    // and puts the items in their places at the end; a chord in order, as
    // it mostly is, is only looked at.
    std::vector<std::pair<int, TQVItem*>> chord;
    chord.reserve(places.size());
    for (const int place : places) {
        TQVItem* item = GetItem(place);
        chord.emplace_back(StaffPosition(item->Data().U8(NoteRec::Pitch)), item);
    }
    bool exchanged = false;
    const bool ordered = std::is_sorted(chord.begin(), chord.end(),
                                        [](const auto& a, const auto& b) { return a.first < b.first; });
    // Each round brings the lowest remaining position to place a. Positions 45, 41, 43 become 41,
    // 45, 43 in the first round and 41, 43, 45 in the second.
    for (size_t a = 0; !ordered && a < chord.size(); ++a) {
        for (size_t b = a + 1; b < chord.size(); ++b) {
            if (chord[b].first >= chord[a].first) continue;
            std::swap(chord[a], chord[b]);
            exchanged = true;
        }
    }
    if (exchanged) {
        for (size_t i = 0; i < places.size(); ++i) {
            // The index keeps places: the beam groups stay in step while the
            // exchanged notes share theirs.
            if (lookup && static_cast<TQVNote*>(GetItem(places[i]))->FBeamGroup !=
                              static_cast<TQVNote*>(chord[i].second)->FBeamGroup)
                lookup->Valid = false;
            // The exchanged notes share voice, staff and tick, so the index by tick and the staff
            // kept for each place remain right.
            FItems.Set(places[i], chord[i].second);
        }
    }
    // ArrangeChordHeads leaves a single note alone, so flags left from a former chord have to be
    // cleared here.
    if (places.size() == 1 && clearLoneFlags) {
        TQVItem* lone = GetItem(places[0]);
        lone->Data().SetBit(NoteRec::ViewFlags, NoteFlag::Chord, false);
        lone->Data().SetBit(NoteRec::ViewFlags, NoteFlag::OtherSide, false);
    }
    ArrangeChordHeads(voice, tick, firstRule, from);
    return exchanged;
}

void TQVMeasure::ArrangeChordHeads(const TQVVoiceRef& voice, int tick, bool firstRule, int from) {
    // Expects the notes in list order from low to high, as SortChordNotes leaves them, because it
    // compares each head with the one before it.
    std::vector<TQVItem*> chord;
    if (const TNoteLookup* lookup = LookupOf(this)) {
        for (const int i : ChordPlaces(*lookup, *this, voice, tick))
            chord.push_back(GetItem(i));
    } else {
        for (int i = std::max(from, 0); i < GetItemCount(); ++i) {
            TQVItem* item = GetItem(i);
            if (item->ItemType() == itNote && StartOf(item) == tick &&
                SameAddress(AddressOf(*this, item), voice))
                chord.push_back(item);
        }
    }
    if (chord.size() < 2) return;
    for (const size_t flags : {NoteRec::ViewFlags, NoteRec::PartViewFlags}) {
        bool alternate = !firstRule;
        TQVItem* previous = nullptr;
        for (TQVItem* note : chord) {
            TQVRecord& r = note->Data();
            if (!previous) {
                r.SetBit(flags, NoteFlag::OtherSide, false);
            } else {
                // Heads whose positions differ by 0 or 1 need opposite sides. A wider gap ends the
                // run, and the alternation starts afresh after it.
                const int step =
                    StaffPosition(r.U8(NoteRec::Pitch)) - StaffPosition(previous->Data().U8(NoteRec::Pitch));
                if (std::abs(step) > 1) {
                    r.SetBit(flags, NoteFlag::OtherSide, false);
                    if (!alternate) previous->Data().SetBit(flags, NoteFlag::OtherSide, false);
                    alternate = !firstRule;
                } else {
                    // Cleared: a stem-down note moves the lower head, a
                    // stem-up note the upper one; set: the reverse.
                    const bool down = r.Bit(flags, NoteFlag::StemDown);
                    // alternate flips after each close pair so that a head decided in one pair
                    // keeps its side in the next. With firstRule set, stems down and positions 41,
                    // 42, 43, the first pair moves 41 and keeps 42; the second keeps 42 and moves
                    // 43.
                    const bool memberMoves = alternate ? down : !down;
                    r.SetBit(flags, NoteFlag::OtherSide, memberMoves);
                    previous->Data().SetBit(flags, NoteFlag::OtherSide, !memberMoves);
                    alternate = !alternate;
                }
            }
            previous = note;
        }
    }
}

// --- voices on a staff -------------------------------------------------------------------

namespace {

// With two or more voices on a staff, the curves from a note of the first
// voice go over its heads and those of the other voices under them, away
// from each other; curves drawn by the stem and straight or wavy lines keep
// their place.
void CurvesToVoiceSide(TQVNote& note, bool upper, TQVScore* score) {
    const std::vector<TQVItem*> children(note.Children().begin(), note.Children().end());
    for (TQVItem* child : children) {
        auto* liga = dynamic_cast<TQVLiga*>(child);
        if (!liga || child->ItemType() != itLiga) continue;
        const uint8_t flags = liga->Data().U8(LigaRec::Flags);
        const int kind = flags & 0x0C;
        if (kind == 0x04 || kind == 0x08 || (flags & 0x60) != 0) continue;
        bool turned = false;
        for (const TQVViewStyle vs : {TQVViewStyle::vsComposition, TQVViewStyle::vsPart}) {
            if (liga->IsCurveUp(vs) == upper) continue;
            if (upper) liga->SetCurveUp(vs);
            else liga->SetCurveDown(vs);
            turned = true;
        }
        if (turned && score) {
            score->FitLiga(liga, TQVViewStyle::vsComposition);
            score->FitLiga(liga, TQVViewStyle::vsPart);
        }
    }
}

} // namespace

bool TQVMeasure::IsMultiVoiceStaff(int staff) const {
    // The flags can be shorter than the staff number asked for, for instance before
    // UpdateMultiVoiceFlags has sized them; such a staff counts as having one voice.
    return staff >= 0 && staff < static_cast<int>(FStaffFlags.size()) && (FStaffFlags[staff] & 1);
}

void TQVMeasure::UpdateMultiVoiceFlags(int staff, bool updateItems) {
    if (!FPart) return;
    const int staffCount = FPart->GetStaffCount();
    FStaffFlags.resize(static_cast<size_t>(staffCount), 0);
    TQVScore* score = FPart->Score();
    const TQVViewStyle vs = score ? score->GetEffectiveViewStyle() : TQVViewStyle::vsComposition;
    const int measureLength = MeasureLengthOf(*this);
    for (int s = staff < 0 ? 0 : staff; s < (staff < 0 ? staffCount : std::min(staff + 1, staffCount)); ++s) {
        std::set<int> voices;
        for (const TQVItem* item : FItems) {
            // The code holds the voice in its low four bits and the staff above them: 18 is staff
            // 1, voice 2. A negative code belongs to no voice.
            const int code = VoiceCodeOf(item);
            if (code < 0 || (code >> 4) != s) continue;
            const uint8_t t = item->ItemType();
            if (t == itNote || t == itBeatRepeat) {
                voices.insert(code & 15);
            } else if (t == itRest) {
                const auto* rest = static_cast<const TQVPause*>(item);
                // A rest with view-flag bit 7 set in the current view does not make its voice
                // count, nor does a rest outside the first voice that starts at or after the
                // measure's end.
                if ((rest->GetViewFlags(vs) >> 7) & 1) continue;
                if ((code & 15) != 0 && measureLength > 0 && rest->Position() >= measureLength) continue;
                voices.insert(code & 15);
            } else if (t == itGraceGroup) {
                // Each grace note counts for its own voice, and one without a code for the voice
                // of the group; the staff test looks at the group's code alone.
                const auto* group = static_cast<const TQVVorschlag*>(item);
                for (int i = 0; i < group->GetNoteCount(); ++i) {
                    const int member = VoiceCodeOf(group->GetNote(i));
                    voices.insert(member < 0 ? code & 15 : member & 15);
                }
            }
        }
        const bool multi = voices.size() > 1;
        const bool was = FStaffFlags[s] & 1;
        if (multi)
            FStaffFlags[s] |= 1;
        else
            FStaffFlags[s] &= 0xF0;
        // The items need new stems just when the answer changed. The flag must already be written
        // at this point, because ResolveVoiceCollisions and SetAutoStems read it through
        // IsMultiVoiceStaff.
        if (was != multi && updateItems) {
            const int restOffset =
                score ? static_cast<int16_t>(score->Settings().U16(ScoreRec::RestOffset)) : 0;
            const std::vector<TQVItem*> items(FItems.begin(), FItems.end());
            for (TQVItem* item : items) {
                const int code = VoiceCodeOf(item);
                if (code < 0 || (code >> 4) != s) continue;
                if (item->ItemType() == itNote) {
                    auto* note = static_cast<TQVNote*>(item);
                    const TQVVoiceRef ref = AddressOf(*this, note);
                    ResolveVoiceCollisions(ref, note->Position());
                    // The stems come before the beams, since LayoutBeamGroup works out the lengths
                    // from the directions set here.
                    SetAutoStems(note->FBeamGroup, ref, false, false, note->Position());
                    if (note->FBeamGroup != 0) LayoutBeamGroupAllViews(note->FBeamGroup, s);
                    if (multi) CurvesToVoiceSide(*note, (code & 15) == 0, score);
                } else if (item->ItemType() == itRest) {
                    // The first voice gets the negative offset and the others the positive one. A
                    // setting of 12 gives -12 and 12, and 0 once the staff has one voice again.
                    const int offset = !multi ? 0 : (code & 15) == 0 ? -restOffset : restOffset;
                    item->Data().SetI16(RestRec::OffsetY, static_cast<int16_t>(offset));
                } else if (item->ItemType() == itGraceGroup) {
                    auto* group = static_cast<TQVVorschlag*>(item);
                    for (int i = 0; i < group->GetNoteCount(); ++i) {
                        auto* member = dynamic_cast<TQVNote*>(group->GetNote(i));
                        if (member)
                            group->SetGraceStems(member->FBeamGroup, member->VoiceRef, member->Position());
                    }
                }
            }
        }
        if (TQVStaff* st = FPart->GetStaff(s)) {
            const int remembered = st->Data().U8(StaffRec::RestVoice);
            // The remembered voice stays while it is in use. Otherwise the lowest voice in use
            // replaces it, since the set is ordered, or 255 when the staff has none.
            if (!voices.contains(remembered))
                st->Data().SetU8(StaffRec::RestVoice,
                                 static_cast<uint8_t>(voices.empty() ? 255 : *voices.begin()));
        }
    }
}

namespace {

// The notes of voice 0 and of the other voices of one staff at one tick: the
// other voices' heads shift when one lies a second from a head of voice 0.
struct TCollisionGroup {
    // One bit per staff position. bitset::set throws outside 0 to 255, so positions must keep to
    // that range.
    std::bitset<256> FirstPositions;
    std::vector<TQVItem*> Others;

    void Add(TQVItem* note, int code) {
        if ((code & 15) == 0)
            FirstPositions.set(static_cast<size_t>(StaffPosition(note->Data().U8(NoteRec::Pitch))));
        else
            Others.push_back(note);
    }
    // All the other voices' heads move together as soon as one of them is exactly one step from a
    // head of voice 0. With voice 0 at 41, a head at 42 shifts them, while one at 41 or 43 does
    // not. On a staff with one voice the shift is cleared, which undoes an earlier one.
    void Resolve(bool multiVoice) const {
        bool shift = false;
        if (multiVoice) {
            for (const TQVItem* other : Others) {
                const int position = StaffPosition(other->Data().U8(NoteRec::Pitch));
                if ((position > 0 && FirstPositions.test(static_cast<size_t>(position - 1))) ||
                    (position < 255 && FirstPositions.test(static_cast<size_t>(position + 1))))
                    shift = true;
            }
        }
        for (TQVItem* item : Others) {
            item->Data().SetBit(NoteRec::ViewFlags, NoteFlag::Shifted, shift);
            item->Data().SetBit(NoteRec::PartViewFlags, NoteFlag::Shifted, shift);
        }
    }
};

} // namespace

void TQVMeasure::ResolveVoiceCollisions(const TQVVoiceRef& voice, int tick) {
    TCollisionGroup group;
    for (TQVItem* item : FItems) {
        if (item->ItemType() != itNote || StartOf(item) != tick) continue;
        const int code = VoiceCodeOf(item);
        if ((code >> 4) != voice.StaffIndex) continue;
        group.Add(item, code);
    }
    group.Resolve(IsMultiVoiceStaff(voice.StaffIndex));
}

// Every staff and tick that holds notes, in one pass.
void TQVMeasure::ResolveAllCollisions() {
    std::unordered_map<int, TCollisionGroup> groups;
    for (TQVItem* item : FItems) {
        const int code = VoiceCodeOf(item);
        if (item->ItemType() != itNote || code < 0) continue;
        // Tick and staff share one key with the staff in the low 8 bits: tick 128 on staff 1 gives
        // 32769. The loop below takes the staff out again for the flag test.
        groups[StartOf(item) << 8 | (code >> 4 & 0xFF)].Add(item, code);
    }
    for (const auto& [key, group] : groups)
        group.Resolve(IsMultiVoiceStaff(key & 0xFF));
}

// --- clefs ---------------------------------------------------------------------------

const TQVMark* TQVMeasure::ClefAt(int staff, int tick) const {
    // The clefs the column layout lists for the staff, skipping later measures'.
    if (const TQVColumnLayout* layout = LayoutOf(*this); layout && FPart) {
        const size_t part = static_cast<size_t>(FPart->PartIndex());
        if (part < layout->Parts.size() && staff >= 0 &&
            static_cast<size_t>(staff) < layout->Parts[part].Staves.size()) {
            const TQVMark* found = nullptr;
            for (const TQVCalcItem* calc : layout->Parts[part].Staves[static_cast<size_t>(staff)].ClefItems) {
                const auto* clef = calc ? dynamic_cast<const TQVMark*>(calc->Item) : nullptr;
                if (!clef) continue;
                const int index = MeasureIndexOf(clef);
                if (index > FIndex || (index == FIndex && clef->Position() > tick)) continue;
                found = clef;
            }
            if (found) return found;
        }
    }
    // Otherwise the last clef of the staff up to Tick in this measure, else
    // going back through the earlier measures that hold clefs.
    if (!FPart) return nullptr;
    auto lastClef = [&](const TQVMeasure& measure, bool upToTick) {
        const TQVMark* found = nullptr;
        if (const TNoteLookup* lookup = LookupOf(&measure)) {
            const auto clefs = lookup->Clefs.find(staff);
            if (clefs == lookup->Clefs.end()) return found;
            for (const auto& [start, clef] : clefs->second)
                if (!upToTick || start <= tick) found = clef;
            return found;
        }
        for (const TQVItem* item : measure.Items()) {
            if (item->ItemType() != itClef || (VoiceCodeOf(item) >> 4) != staff) continue;
            if (upToTick && StartOf(item) > tick) continue;
            found = static_cast<const TQVMark*>(item);
        }
        return found;
    };
    const std::vector<const TQVMeasure*>& measures = FPart->ClefMeasures();
    // The binary search needs ClefMeasures in ascending order of index. It finds the first entry
    // at or after this measure: with clefs in measures 0, 4 and 9, measure 6 lands on 9 and the
    // walk back tries 4, then 0.
    auto before =
        std::lower_bound(measures.begin(), measures.end(), FIndex,
                         [](const TQVMeasure* measure, int index) { return measure->Index() < index; });
    // This measure's clefs are limited by the tick; in an earlier measure the last clef counts
    // wherever it stands.
    if (before != measures.end() && *before == this)
        if (const TQVMark* found = lastClef(*this, true)) return found;
    while (before != measures.begin())
        if (const TQVMark* found = lastClef(**--before, false)) return found;
    return nullptr;
}

int TQVMeasure::ClefOffsetAt(const TQVVoiceRef& voice, int tick) const {
    const TQVMark* clef = ClefAt(voice.StaffIndex, tick);
    return clef ? GetClefLineOffset(*clef) : 0;
}

// --- stems ----------------------------------------------------------------------------

void TQVMeasure::SplitChordTies(const std::vector<TQVItem*>& ties) {
    // With an odd count the middle tie keeps the side it had: of five ties, the first two get bit
    // 0 set, the last two get it cleared, and the third is not touched. A single tie is left as it
    // is.
    const size_t count = ties.size();
    const size_t half = count / 2;
    for (size_t i = 0; i < half; ++i)
        ties[i]->Data().SetBit(LigaRec::Flags, 0, true);
    for (size_t i = count - half; i < count; ++i)
        ties[i]->Data().SetBit(LigaRec::Flags, 0, false);
}

void TQVMeasure::SetAutoStems(int group, const TQVVoiceRef& voice, bool partView, bool ties, int tick) {
    // Collects the notes of the beam group, or of the tick for group 0, finds their direction,
    // then updates what depends on it in turn: head sides, ties, tuplets and the marks at the
    // notes. Stem lengths are not touched, so a beam group needs LayoutBeamGroup afterwards.
    std::vector<TQVNote*> notes;
    TNoteLookup* lookup = const_cast<TNoteLookup*>(LookupOf(this));
    if (lookup) {
        lookup->SortedChords.clear(); // the stems change
        for (const int i : *lookup->Find(group != 0 ? lookup->ByGroup : lookup->ByTick, voice.VoiceId,
                                         group != 0 ? group : tick))
            notes.push_back(static_cast<TQVNote*>(GetItem(i)));
    } else {
        // The cheap tests first: the voice's address is looked up for the
        // notes of the group or tick only.
        for (TQVItem* item : FItems) {
            if (item->ItemType() != itNote) continue;
            auto* note = static_cast<TQVNote*>(item);
            if (group != 0 ? note->FBeamGroup != group : note->Position() != tick) continue;
            if (AddressOf(*this, item).VoiceId != voice.VoiceId) continue;
            notes.push_back(note);
        }
    }
    // The marks of the voice from From to To, in a pass over the items or
    // from the index.
    auto forMarks = [&](int from, int to, auto&& visit) {
        if (lookup) {
            const auto it = lookup->Marks.find(voice.VoiceId);
            if (it == lookup->Marks.end()) return;
            const auto& marks = it->second;
            // Places start at 0, so -1 puts the search before the first mark at that tick.
            for (auto m = std::lower_bound(marks.begin(), marks.end(), std::make_pair(from, -1));
                 m != marks.end() && m->first <= to; ++m)
                visit(static_cast<TQVMark*>(GetItem(m->second)));
            return;
        }
        for (TQVItem* item : FItems) {
            if (!IsMarkType(item->ItemType())) continue;
            auto* mark = static_cast<TQVMark*>(item);
            if (mark->Position() < from || mark->Position() > to) continue;
            if (AddressOf(*this, item).VoiceId != voice.VoiceId) continue;
            visit(mark);
        }
    };
    if (notes.empty()) return;
    TQVScore* score = FPart ? FPart->Score() : nullptr;
    const uint8_t partMode = FPart ? FPart->ActivePartMode() : 0;
    std::set<int> ticks;
    for (const TQVNote* note : notes)
        ticks.insert(note->Position());
    auto refit = [&](TQVItem* liga) {
        if (!score) return;
        score->FitLiga(liga, TQVViewStyle::vsComposition);
        score->FitLiga(liga, TQVViewStyle::vsPart);
    };
    auto tiesOf = [](TQVNote* note) {
        std::vector<TQVItem*> list;
        for (TQVItem* child : note->Children())
            if (child->ItemType() == itLiga && child->Data().Bit(LigaRec::Flags, 4)) list.push_back(child);
        return list;
    };

    // A voice spread over two staves: stems point towards the other staff.
    const TQVVoice* v = VoiceById(FPart, voice.VoiceId);
    if (v && v->SecondStaff() && v->Staff()) {
        // The lower staff has the larger index. With staves 0 and 1, notes on staff 0 get stems
        // down and notes on staff 1 stems up, in the score, part and tablature flags alike.
        const int lower = std::max(v->Staff()->StaffIndex(), v->SecondStaff()->StaffIndex());
        for (TQVNote* note : notes) {
            const bool down = (note->VoiceCode() >> 4) != lower;
            note->Data().SetBit(NoteRec::ViewFlags, NoteFlag::StemDown, down);
            note->Data().SetBit(NoteRec::PartViewFlags, NoteFlag::StemDown, down);
            note->Data().SetBit(NoteRec::StemFlags, 4, down);
            if (!ties) continue;
            for (TQVItem* tie : tiesOf(note)) {
                // Bit 0 set curves a tie down, as in SplitChordTies, so the tie lies opposite the
                // stem.
                tie->Data().SetBit(LigaRec::Flags, 0, !down);
                if (tie->Data().U8(LigaRec::Flags) & 0x0C)
                    tie->Data().SetU8(LigaRec::Flags, tie->Data().U8(LigaRec::Flags) & ~0x0C);
                else
                    refit(tie);
            }
        }
        for (const int t : ticks)
            ArrangeChordHeads(voice, t, true);
        // Starts at 0 because a tuplet that covers the tick may begin well before it. The end is
        // excluded: a tuplet at 0 of 256 ticks covers 255 but not 256.
        forMarks(0, tick, [&](TQVMark* tuplet) {
            if (tuplet->ItemType() != itTuplet) return;
            if (tuplet->Position() <= tick && tick < tuplet->Position() + TupletSpan(*tuplet))
                tuplet->Data().SetBit(MarkRec::ViewFlags, 4,
                                      StemDown(notes.front(), TQVViewStyle::vsComposition));
        });
        return;
    }

    const int staff = voice.StaffIndex;
    // One clef, the one in force at the first note, serves the whole group, even when another
    // follows inside it.
    const TQVMark* clef = ClefAt(staff, notes.front()->Position());
    const int clefOffset = clef ? GetClefLineOffset(*clef) : 0;
    const bool multi = IsMultiVoiceStaff(staff);
    const bool percussion = clef && IsPercussionClef(clef->Value()) && !multi;
    // The part views of a transposing part go by the written pitch, so stems there can differ from
    // the score's.
    const bool written = partView && FPart && FPart->GetTransposition(-1) != 0;
    auto positionOf = [&](const TQVNote* note) {
        return StaffPosition(note->GetPitchByte(written)) - clefOffset;
    };
    int below = 0;
    int above = 0;
    // The head farthest from the middle line on each side counts, and equal distances go down.
    // Heads at 36 and 44 give 5 below and 3 above, so stems up; 38 and 44 give 3 and 3, so stems
    // down, as does a single head on the line itself.
    for (const TQVNote* note : notes) {
        const int n = positionOf(note);
        if (n < MiddleLine) below = std::max(below, MiddleLine - n);
        if (n > MiddleLine) above = std::max(above, n - MiddleLine);
    }
    const bool automatic = percussion ? false : above >= below;
    const bool voiceDown = voice.VoiceIndex != 0;
    // Several voices on the staff override the distance: voice 0 goes up, the others down. A
    // percussion staff with one voice has its stems up.
    const bool direction = percussion ? false : multi ? voiceDown : automatic;
    // With bit 0 of the part mode set, part views go by the distance even on a staff with several
    // voices.
    const bool partDirection = percussion ? false : (partMode & 1) ? automatic : direction;

    for (TQVNote* note : notes) {
        // A score-view call also sets the part views, with their own direction; a part-view call
        // leaves the score's bits alone.
        if (partView) {
            note->Data().SetBit(NoteRec::PartViewFlags, NoteFlag::StemDown, partDirection);
        } else {
            note->Data().SetBit(NoteRec::ViewFlags, NoteFlag::StemDown, direction);
            note->Data().SetBit(NoteRec::PartViewFlags, NoteFlag::StemDown, partDirection);
        }
        if (multi && voiceDown) note->Data().SetBit(NoteRec::StemFlags, 4, true);
    }
    for (const int t : ticks)
        ArrangeChordHeads(voice, t, true);

    if (ties) {
        std::vector<TQVItem*> chordTies;
        std::vector<TQVItem*> all;
        for (TQVNote* note : notes) {
            for (TQVItem* tie : tiesOf(note)) {
                tie->Data().SetBit(LigaRec::Flags, 0, multi ? voiceDown : positionOf(note) < MiddleLine);
                if (note->Position() == tick) chordTies.push_back(tie);
                all.push_back(tie);
            }
        }
        // The ties at the tick lose the sides just set, half going one way and half the other.
        // Refitting waits until the sides are final.
        SplitChordTies(chordTies);
        for (TQVItem* tie : all)
            refit(tie);
    }

    // Tuplet brackets and the marks at the notes follow the stems.
    const int first = notes.front()->Position();
    const int last = notes.back()->Position();
    const bool down = partView ? partDirection : direction;
    const TQVViewStyle vs = partView ? TQVViewStyle::vsPart : TQVViewStyle::vsComposition;
    forMarks(first, last, [&](TQVMark* mark) {
        const uint8_t t = mark->ItemType();
        if (t == itTuplet) {
            if (down)
                mark->SetBelow(vs);
            else
                mark->SetAbove(vs);
            return;
        }
        bool placed = false;
        switch (t) {
        case itArticulation:
        case itFingering:
        case itOpenHiHat:
        case itHalfOpenHiHat:
        case itStopped:
        case itStaccato:
        case itPortamento:
        case itHandDirection:
        case itUserSymbol:
            if ((mark->GetViewFlags(vs) >> 4) & 1) {
                // Placed automatically: below the head when the stem is up.
                uint8_t flags = mark->GetViewFlags(vs);
                flags = static_cast<uint8_t>(down ? (flags & ~1) : (flags | 1));
                mark->SetViewFlags(vs, flags);
                placed = true;
            }
            break;
        case itFermata: {
            // A fermata placed by hand (or by an imported file) keeps its form.
            if (!((mark->GetViewFlags(vs) >> 4) & 1)) break;
            // Values 0 and 1, 5 and 6, 7 and 8 are pairs, the lower one for stems up and the
            // higher for stems down. Value 6 becomes 5 when the stem is up; 2 to 4 and anything
            // above 8 keep their value but still have their offsets reset.
            const uint8_t kind = mark->Value();
            const uint8_t pairBase = kind <= 1                ? 0
                                     : kind <= 6 && kind >= 5 ? 5
                                     : kind >= 7 && kind <= 8 ? 7
                                                              : 255;
            if (pairBase != 255) mark->SetValue(static_cast<uint8_t>(pairBase + (down ? 1 : 0)));
            placed = true;
            break;
        }
        case itBreath:
        case itBowDirection:
            placed = true;
            break;
        default:
            break;
        }
        // Marks that were not placed here keep their offsets; for the others an offset made for
        // the old stem side no longer fits.
        if (!placed) return;
        mark->SetOffsetX(vs, 0);
        mark->SetOffsetY(vs, 0);
        mark->FRunFlags |= 0x20;
    });
}

// --- join bits --------------------------------------------------------------------------

void TQVMeasure::JoinByBeats(TQVNote* note, bool quarterBeats) {
    // Sets the join bit of the note's chord by whether the next tick of the voice lies in the same
    // beat, and that of the tick before by whether this one does. It rewrites bits alone; the beam
    // groups follow with the next Rebeam.
    if (!note) return;
    TQVScore* score = FPart ? FPart->Score() : nullptr;
    const int voiceId = AddressOf(*this, note).VoiceId;
    const int measureLength = MeasureLengthOf(*this);
    TBeats beats;
    if (quarterBeats) {
        beats = EqualBeats(4, 512);
    } else {
        const TQVColumnLayout* layout = LayoutOf(*this);
        // Without a layout there is no time signature mark to read, so the bits stay as they are.
        if (!layout || measureLength <= 0) return;
        const bool own = FData.U8(MeasureRec::BeamStyleActive) != 0;
        const int style = own ? FData.U8(MeasureRec::BeamStyle) : score ? score->AutoJoin() : 0;
        const int drumCount = score ? score->Settings().U8(ScoreRec::DrumBeaming) : 0;
        const TQVMark* clef = ClefAt(note->VoiceCode() >> 4, 0);
        // The drum setting applies unless the measure has a style of its own. JoinDrumGroups
        // redoes the whole voice, so the note given just tells which voice that is.
        if (!own && drumCount != 0 && clef && IsPercussionClef(clef->Value())) {
            JoinDrumGroups(voiceId, drumCount);
            return;
        }
        if (style == 2) {
            const auto* mark = dynamic_cast<const TQVMark*>(layout->TimeSignatureMark);
            std::vector<int> parts;
            if (mark && mark->ExtraBlock().size() >= 2) {
                // Up to three entries count as parts, with the number of beats in the upper byte
                // and the note value in the lower. Entries up to 255 have an empty upper byte and
                // are left out.
                for (size_t i = 0; i < 3 && i < mark->ExtraBlock().size(); ++i)
                    if (mark->ExtraBlock()[i] > 255) parts.push_back(mark->ExtraBlock()[i]);
            }
            const int signature = TimeSignatureOf(*this);
            if (parts.size() >= 2) {
                const bool firstDenominator = mark->Data().Bit(MarkRec::ViewFlags, 4);
                beats.Starts.clear();
                int start = 0;
                for (const int part : parts) {
                    // Parts of 3/8 and 2/8 last 192 and 128 ticks, so they start at 0 and 192.
                    // With the mark's flag set, the first part's denominator serves them all. The
                    // floor of 1 prevents a division by zero.
                    const int denominator = std::max(1, (firstDenominator ? parts.front() : part) & 0xFF);
                    beats.Starts.push_back(start);
                    start += (part >> 8) * 512 / denominator;
                }
                beats.End = std::max(start, measureLength);
            } else if (signature != 0) {
                const int numerator = std::max(1, signature >> 8);
                const int denominator = signature & 0xFF;
                // Eighths in multiples of three are counted in dotted quarters: 6/8 gives two
                // beats and 9/8 three, while 5/8 gives five.
                const int count = denominator == 8 && numerator % 3 == 0 ? numerator / 3 : numerator;
                beats = EqualBeats(count, measureLength);
            } else {
                beats = EqualBeats(4, 512);
            }
        } else if (style >= 3) {
            beats = EqualBeats(style - 1, measureLength);
        } else {
            return;
        }
    }

    // Secondary beams break on the sub-beats of a beat.
    const int subGroups = score ? score->Settings().U8(ScoreRec::BeamSubGroups) : 0;
    // With one break per beat, a beat of 128 ticks has sub-beats of 64. A note of 32 at tick 32
    // ends on 64 and has bits 4 to 6 cleared; the one at 0 ends on 32 and goes to
    // SetSecondaryBeams. The end of the beat itself is no sub-beat break.
    auto subGroupStep = [&](TQVNote* n) {
        if (subGroups <= 0) return;
        const int beat = beats.IndexOf(n->Position());
        if (beat >= static_cast<int>(beats.Starts.size())) return;
        const int beatStart = beats.StartOfBeat(beat);
        const int beatEnd = beats.EndOfBeat(beat);
        const int sub = (beatEnd - beatStart) / (subGroups + 1);
        const int end = n->Position() + n->Length();
        if (sub > 0 && n->Length() < sub && (end - beatStart) % sub == 0 && end < beatEnd)
            n->Data().SetU8(NoteRec::BeamFlags, n->Data().U8(NoteRec::BeamFlags) & ~0x70);
        else
            n->SetSecondaryBeams(true);
    };
    // Bit 1 is cleared along with bit 0, because GroupVoiceNotes keeps a group open while either
    // is set.
    auto setJoin = [](TQVItem* n, bool join) {
        n->Data().SetBit(NoteRec::BeamFlags, 0, join);
        if (!join) n->Data().SetBit(NoteRec::BeamFlags, 1, false);
    };

    // The voice's notes at a tick, and the ticks just before and after the
    // note's: from the note index where there is one.
    const int start = note->Position();
    const TNoteLookup* lookup = LookupOf(this);
    std::vector<TQVNote*> voiceNotes;
    int later = -1, earlier = -1;
    if (lookup) {
        const auto ticks = lookup->VoiceTicks.find(voiceId);
        if (ticks != lookup->VoiceTicks.end()) {
            const auto after = std::upper_bound(ticks->second.begin(), ticks->second.end(), start);
            if (after != ticks->second.end()) later = *after;
            const auto at = std::lower_bound(ticks->second.begin(), ticks->second.end(), start);
            if (at != ticks->second.begin()) earlier = *std::prev(at);
        }
    } else {
        for (TQVItem* item : FItems)
            if (item->ItemType() == itNote && AddressOf(*this, item).VoiceId == voiceId)
                voiceNotes.push_back(static_cast<TQVNote*>(item));
        for (const TQVNote* n : voiceNotes) {
            if (n->Position() > start && (later < 0 || n->Position() < later)) later = n->Position();
            if (n->Position() < start && n->Position() > earlier) earlier = n->Position();
        }
    }
    auto notesAt = [&](int tick) {
        std::vector<TQVNote*> found;
        if (lookup) {
            for (const int i : *lookup->Find(lookup->ByTick, voiceId, tick))
                found.push_back(static_cast<TQVNote*>(GetItem(i)));
        } else {
            for (TQVNote* n : voiceNotes)
                if (n->Position() == tick) found.push_back(n);
        }
        return found;
    };
    const int beat = beats.IndexOf(start);
    // Take notes of 64 ticks in beats of 128: for the one at 64 the next tick, 128, is in another
    // beat, so it does not join on, while the one at 0 is joined to it by the step for the earlier
    // tick.
    const bool joinNext = later >= 0 && beats.IndexOf(later) == beat;
    for (TQVNote* n : notesAt(start)) {
        if (n != note && n->Length() != note->Length()) continue;
        setJoin(n, joinNext);
        subGroupStep(n);
    }
    if (earlier >= 0) {
        const bool joinThis = beats.IndexOf(earlier) == beat;
        for (TQVNote* n : notesAt(earlier)) {
            setJoin(n, joinThis);
            subGroupStep(n);
        }
    }
}

void TQVMeasure::JoinDrumGroups(int voiceId, int count) {
    // Walks the voice in list order and joins notes into runs of count units, the unit being the
    // shortest note so far in the run. A rest, or a note longer than 64 ticks, ends the run. With
    // count 4 and notes of 32 from tick 0 the limit is 128: those ending at 32, 64 and 96 join on,
    // the one ending at 128 closes the run.
    int runStart = -1;
    int unit = 0;
    int previousStart = -1;
    bool previousJoin = false;
    for (TQVItem* item : FItems) {
        if (!InVoice(*this, item, voiceId) || AddressOf(*this, item).VoiceId != voiceId) continue;
        if (item->ItemType() == itRest) {
            runStart = -1;
            previousStart = -1;
            continue;
        }
        if (item->ItemType() != itNote) continue;
        const int start = StartOf(item);
        // The other notes of a chord take the decision made for its first note in the list.
        if (start == previousStart) {
            item->Data().SetBit(NoteRec::BeamFlags, 0, previousJoin);
            continue;
        }
        previousStart = start;
        if (DurationOf(item) > 64) {
            item->Data().SetBit(NoteRec::BeamFlags, 0, false);
            previousJoin = false;
            runStart = -1;
            continue;
        }
        if (runStart < 0) {
            runStart = start;
            unit = LengthOf(item);
        }
        unit = std::min(unit, LengthOf(item));
        const bool join = EndOf(item) < runStart + unit * count;
        item->Data().SetBit(NoteRec::BeamFlags, 0, join);
        previousJoin = join;
        if (!join) runStart = -1;
    }
}

void TQVMeasure::ApplyBeamingStyle() {
    TQVScore* score = FPart ? FPart->Score() : nullptr;
    const bool own = FData.U8(MeasureRec::BeamStyleActive) != 0;
    const int style = own ? FData.U8(MeasureRec::BeamStyle) : score ? score->AutoJoin() : 0;
    const std::vector<TQVItem*> items(FItems.begin(), FItems.end());
    for (TQVItem* item : items) {
        if (item->ItemType() != itNote) continue;
        auto* note = static_cast<TQVNote*>(item);
        if (style > 1) {
            const int end = note->Position() + note->Length();
            bool insideTuplet = false;
            for (const TQVItem* other : FItems) {
                if (other->ItemType() != itTuplet ||
                    AddressOf(*this, other).VoiceId != AddressOf(*this, note).VoiceId)
                    continue;
                // A note that ends where the tuplet starts, or starts where it ends, is outside.
                // Notes inside a tuplet are not passed to JoinByBeats.
                if (StartOf(other) < end && end < EndOf(other)) insideTuplet = true;
            }
            if (!insideTuplet) JoinByBeats(note, false);
        } else {
            // Style 1 joins everything. Long notes still split the beam, because GroupVoiceNotes
            // closes the group at them.
            note->Data().SetBit(NoteRec::BeamFlags, 0, style == 1);
        }
    }
    Rebeam(0, -1, true, nullptr, true);
}

// --- beam groups ---------------------------------------------------------------------------

void TQVMeasure::GroupVoiceNotes(const std::vector<TQVNote*>& notes,
                                 const std::vector<TQVVorschlag*>& graceGroups, int& group,
                                 std::vector<TQVItem*>& kept) {
    // Opens a group at the first short note, adds notes while the join bits ask for it, and closes
    // it otherwise. The counter is shared by all voices of a Rebeam and also grows for groups that
    // are dropped, so group numbers are unique but may have gaps.
    std::vector<TQVNote*> members;
    size_t listed = 0; // members of the open group put into the list
    auto close = [&]() {
        std::set<int> starts;
        for (const TQVNote* n : members)
            starts.insert(n->Position());
        // Counting ticks rather than notes keeps a chord on its own from becoming a group.
        if (starts.size() < 2) {
            // A group of one note (or one chord) is no group.
            for (TQVNote* n : members) {
                n->FBeamGroup = 0;
                n->Data().SetBit(NoteRec::ViewFlags, NoteFlag::BeamFromPrevious, false);
            }
            // kept ends with exactly the open group's listed notes, so cutting off that many
            // removes a group that turned out too small.
            kept.resize(kept.size() - listed);
        }
        members.clear();
        listed = 0;
    };
    // Groups a run of notes; returns whether the last group is still open.
    auto groupNotes = [&](const std::vector<TQVNote*>& run, bool addToList) {
        for (size_t i = 0; i < run.size(); ++i) {
            TQVNote* n = run[i];
            // A quarter note lasts 128 ticks, so anything from there up has no beam and ends the
            // group before it.
            if (n->Duration() > 127) {
                n->FBeamGroup = 0;
                close();
                continue;
            }
            if (members.empty()) ++group;
            n->FBeamGroup = group;
            members.push_back(n);
            if (addToList) {
                kept.push_back(n);
                ++listed;
            }
            const uint8_t beam = n->Data().U8(NoteRec::BeamFlags);
            // Inside a chord of equal lengths the group stays open whatever the join bits of the
            // single notes say; the last note of the chord decides.
            const bool chordFollows = i + 1 < run.size() && run[i + 1]->Position() == n->Position() &&
                                      run[i + 1]->Length() == n->Length();
            if (!(beam & 3) && !chordFollows) close();
        }
        return !members.empty();
    };

    if (groupNotes(notes, true) && FData.Bit(MeasureRec::Flags, 4) && FPart && !notes.empty()) {
        // The open group goes on with the first notes of the next measure.
        const int voiceId = AddressOf(*this, notes.front()).VoiceId;
        if (TQVMeasure* next = FPart->GetMeasure(FIndex + 1)) {
            for (TQVItem* item : next->Items()) {
                if (item->ItemType() != itNote || AddressOf(*next, item).VoiceId != voiceId) continue;
                auto* n = static_cast<TQVNote*>(item);
                if (n->Duration() > 127) break;
                n->FBeamGroup = group;
                // Marks the note as taken, so that the next measure's own Rebeam leaves it out.
                // close clears the mark again if the group stays too small.
                n->Data().SetBit(NoteRec::ViewFlags, NoteFlag::BeamFromPrevious, true);
                members.push_back(n);
                kept.push_back(n);
                ++listed;
                if (!(n->Data().U8(NoteRec::BeamFlags) & 3)) break;
            }
        }
    }
    close();

    // Grace notes get groups of their own; they stay out of the list.
    for (TQVVorschlag* grace : graceGroups) {
        // With addToList off, listed stays 0 and close cuts nothing from kept. The group numbers
        // still come from the shared counter.
        std::vector<TQVNote*> graceNotes;
        for (int i = 0; i < grace->GetNoteCount(); ++i)
            if (auto* n = dynamic_cast<TQVNote*>(grace->GetNote(i))) graceNotes.push_back(n);
        groupNotes(graceNotes, false);
        close();
    }
}

void TQVMeasure::Rebeam(int group, int voiceIdentifier, bool useTuplets, TQVItem* note, bool layoutStems) {
    // Drops the old group numbers, gathers the notes by voice, groups each voice, then rebuilds
    // the list and its ranges. The old FBeamedNotes are read on the way, so they must not hold
    // freed notes; RemoveItem and ClearItems take notes out for that reason.
    const TQVMeasure* previous = FPart && FIndex > 0 ? FPart->GetMeasure(FIndex - 1) : nullptr;
    const std::unordered_set<const TQVItem*> heldByPrevious =
        previous
            ? std::unordered_set<const TQVItem*>(previous->FBeamedNotes.begin(), previous->FBeamedNotes.end())
            : std::unordered_set<const TQVItem*>{};
    const std::unordered_set<const TQVItem*> listed(FBeamedNotes.begin(), FBeamedNotes.end());
    auto rebuilt = [&](const TQVItem* n, const TQVMeasure& home) {
        return voiceIdentifier < 0 || AddressOf(home, n).VoiceId == voiceIdentifier;
    };

    // The notes of other voices keep their groups; those of the voices
    // rebuilt lose theirs, unless an earlier measure's beam holds them.
    std::vector<TQVItem*> kept;
    int counter = 0;
    for (TQVItem* item : FBeamedNotes) {
        if (!item || item->Owner() != this) continue;
        auto* n = static_cast<TQVNote*>(item);
        if (!rebuilt(n, *this)) {
            kept.push_back(n);
            // New groups are numbered above the highest number in use, so that they cannot run
            // into the groups that stay.
            counter = std::max(counter, n->FBeamGroup);
            continue;
        }
        n->FBeamGroup = 0;
    }
    // Notes of the next measure that an earlier rebeam continued into it.
    if (TQVMeasure* next = FPart ? FPart->GetMeasure(FIndex + 1) : nullptr) {
        for (TQVItem* item : next->Items()) {
            if (item->ItemType() != itNote || !listed.contains(item)) continue;
            if (!rebuilt(item, *next)) {
                kept.push_back(item);
                continue;
            }
            static_cast<TQVNote*>(item)->FBeamGroup = 0;
            item->Data().SetBit(NoteRec::ViewFlags, NoteFlag::BeamFromPrevious, false);
        }
    }

    // The notes and grace-note groups of each voice, in item order; notes an
    // earlier measure's beam holds stay out.
    std::map<int, std::pair<std::vector<TQVNote*>, std::vector<TQVVorschlag*>>> voices;
    for (TQVItem* item : FItems) {
        const uint8_t t = item->ItemType();
        if (t != itNote && t != itGraceGroup) continue;
        const int voiceId = AddressOf(*this, item).VoiceId;
        if (voiceIdentifier >= 0 && voiceId != voiceIdentifier) continue;
        if (t == itGraceGroup) {
            voices[voiceId].second.push_back(static_cast<TQVVorschlag*>(item));
            continue;
        }
        auto* n = static_cast<TQVNote*>(item);
        // Both tests are needed: a mark left over from a beam that no longer exists does not hold
        // the note back. A held note keeps its number, and the counter moves past it.
        if (n->Data().Bit(NoteRec::ViewFlags, NoteFlag::BeamFromPrevious) && heldByPrevious.contains(n)) {
            counter = std::max(counter, n->FBeamGroup);
            continue;
        }
        voices[voiceId].first.push_back(n);
    }
    for (auto& [voiceId, members] : voices)
        GroupVoiceNotes(members.first, members.second, counter, kept);

    // The list in item order per group, and each group's first and last entry.
    FBeamedNotes = kept;
    // Number 0 means no group, so numbers index directly and entry 0 stays empty. A fresh entry
    // has no BeamItem until the layout sets it.
    FBeamGroups.assign(static_cast<size_t>(counter) + 1, TQVBeamGroup{});
    std::vector<int> counts(static_cast<size_t>(counter) + 1, 0);
    for (size_t i = 0; i < FBeamedNotes.size(); ++i) {
        const int g = static_cast<TQVNote*>(FBeamedNotes[i])->FBeamGroup;
        if (g <= 0 || g > counter) continue;
        TQVBeamGroup& entry = FBeamGroups[static_cast<size_t>(g)];
        if (counts[static_cast<size_t>(g)]++ == 0) entry.First = static_cast<uint16_t>(i);
        entry.Last = static_cast<uint16_t>(i);
    }
    // Numbers of dropped, grace-note or held groups have fewer than two entries here and keep an
    // empty range.
    for (size_t g = 0; g < FBeamGroups.size(); ++g)
        if (counts[g] < 2) FBeamGroups[g] = TQVBeamGroup{};

    if (useTuplets) {
        for (TQVItem* item : FItems) {
            if (item->ItemType() != itTuplet) continue;
            const int voiceId = AddressOf(*this, item).VoiceId;
            if (voiceIdentifier >= 0 && voiceId != voiceIdentifier) continue;
            bool beamed = false;
            // A tuplet counts as beamed when a group starts inside it, its end excluded; a group
            // that starts earlier and runs into it does not count.
            for (size_t g = 1; g < FBeamGroups.size() && !beamed; ++g) {
                if (counts[g] < 2) continue;
                const TQVItem* first = FBeamedNotes[FBeamGroups[g].First];
                if (AddressOf(*this, first).VoiceId != voiceId || first->GetMeasure() != this) continue;
                beamed = StartOf(first) >= StartOf(item) && StartOf(first) < EndOf(item);
            }
            item->Data().SetBit(MarkRec::ViewFlags, 0, beamed);
        }
    }

    if (!layoutStems) return;
    if (group != 0)
        LayoutBeamGroupAllViews(group, -1);
    else if (note) {
        if (auto* n = dynamic_cast<TQVNote*>(note); n && n->FBeamGroup != 0)
            LayoutBeamGroupAllViews(n->FBeamGroup, -1);
    } else {
        LayoutBeamGroupAllViews(0, -1);
    }
}

// --- stem lengths of beams ------------------------------------------------------------------

void TQVMeasure::LayoutBeamGroupAllViews(int group, int staff) {
    LayoutBeamGroup(TQVViewStyle::vsComposition, group, staff);
    LayoutBeamGroup(TQVViewStyle::vsVoice, group, staff);
}

int TQVMeasure::LayoutBeamGroup(TQVViewStyle view, int group, int staff) {
    // Puts all stem ends of a group on one line or, when stems point both ways far apart, on a
    // level between the heads. Lengths are in sixths of a line space. The result is the number of
    // the last group handled, -1 for none.
    TQVScore* score = FPart ? FPart->Score() : nullptr;
    if (!score) return -1;
    const bool tab = view == TQVViewStyle::vsTab;
    double lineDistance = score->LineSpaceFraction(6);
    if (tab) {
        const double factor = score->Settings().Double(ScoreRec::TabLineDistance);
        if (factor > 0) lineDistance *= factor;
    }
    if (lineDistance <= 0) lineDistance = 1;
    const int normal = score->StemLength();
    const bool written = IsPartViewStyle(view) && FPart->GetTransposition(-1) != 0;
    int handled = -1;
    for (size_t g = group != 0 ? static_cast<size_t>(group) : 1;
         g < FBeamGroups.size() && (group == 0 || g == static_cast<size_t>(group)); ++g) {
        std::vector<TQVNote*> notes;
        // The range can contain notes of other groups, so each note's own number is checked. An
        // empty entry has the range 0 to 0 and cannot reach the two notes needed below.
        for (size_t i = FBeamGroups[g].First; i <= FBeamGroups[g].Last && i < FBeamedNotes.size(); ++i) {
            auto* n = static_cast<TQVNote*>(FBeamedNotes[i]);
            if (n && n->FBeamGroup == static_cast<int>(g)) notes.push_back(n);
        }
        if (notes.size() < 2) continue;
        if (staff >= 0 && (notes.front()->VoiceCode() >> 4) != staff) continue;
        handled = static_cast<int>(g);

        int extra = 0;
        // One note of 4 ticks makes the stems 3 longer; failing that, one of 8 ticks makes them 1
        // longer, wherever it stands in the group.
        for (const TQVNote* n : notes) {
            if (n->Duration() == 4)
                extra = 3;
            else if (n->Duration() == 8 && extra == 0)
                extra = 1;
        }
        // Vertical place of each head in steps, growing downwards.
        std::vector<int> steps;
        for (const TQVNote* n : notes) {
            if (tab) {
                steps.push_back(n->Data().U8(NoteRec::TabString) * 2);
                continue;
            }
            // A note continued into the next measure takes its clef from there.
            const TQVMeasure* home = n->GetMeasure();
            const int clef = home ? home->ClefOffsetAt(AddressOf(*home, n), n->Position()) : 0;
            // A higher position gives a smaller step: 41 under offset 0 gives 23, 43 gives 21. The
            // 64 shifts all heads alike.
            steps.push_back(clef - StaffPosition(n->GetPitchByte(written)) + 64);
        }
        bool anyUp = false;
        bool anyDown = false;
        int lowestUp = 0;
        int highestDown = 0;
        for (size_t i = 0; i < notes.size(); ++i) {
            const double px = lineDistance * steps[i] / 2;
            if (StemDown(notes[i], view)) {
                highestDown = anyDown ? std::min(highestDown, static_cast<int>(px)) : static_cast<int>(px);
                anyDown = true;
            } else {
                lowestUp = anyUp ? std::max(lowestUp, static_cast<int>(px)) : static_cast<int>(px);
                anyUp = true;
            }
        }
        // Stems in both directions with heads more than 20 apart get a level beam halfway. With a
        // line distance of 12, an upward stem's head at 120 and a downward one's at 60, the middle
        // is 90 and each stem is 30 * 6 / 12 = 15 plus extra. Closer heads take the way below,
        // with the first note's direction.
        if (anyUp && anyDown && std::abs(lowestUp - highestDown) > 20) {
            const double middle = (lowestUp + highestDown) / 2.0;
            for (size_t i = 0; i < notes.size(); ++i) {
                const double px = lineDistance * steps[i] / 2;
                notes[i]->SetStemLength(view,
                                        extra + static_cast<int>(std::abs(px - middle) * 6 / lineDistance));
            }
            continue;
        }

        // Stem ends on a straight line; units of a sixth of a line space,
        // three to a step.
        const bool up = !StemDown(notes.front(), view);
        const size_t last = notes.size() - 1;
        int lengthFirst = normal + extra;
        int lengthLast = normal + extra;
        // The end note farther from the beam gets the longer stem. The full difference would make
        // the beam level; groups of up to four notes leave out one step, so the beam slopes a
        // little. Stems up at steps 23 and 21 with a normal length of 21 get lengths 24 and 21,
        // and their ends lie at 45 and 42.
        if (steps.front() != steps[last] || notes.size() > 2) {
            const int difference = std::abs(steps.front() - steps[last]);
            const int less = notes.size() <= 4 && difference != 0 && !tab ? 1 : 0;
            const int longer = 3 * std::max(0, difference - less);
            const bool firstFarther = up ? steps.front() > steps[last] : steps.front() < steps[last];
            if (firstFarther)
                lengthFirst = lengthLast + longer;
            else if (difference != 0)
                lengthLast = lengthFirst + longer;
        }
        const int firstTick = notes.front()->Position();
        const int span = notes[last]->Position() - firstTick;
        auto tipOf = [&](size_t i, int length) { return 3 * steps[i] + (up ? -length : length); };
        const int tipFirst = tipOf(0, lengthFirst);
        const int tipLast = tipOf(last, lengthLast);
        auto lineAt = [&](size_t i) {
            // Ticks start again at 0 in the next measure, so a group that crosses the barline can
            // have a span of 0 or less; the line is then level at the first stem's end.
            if (span <= 0) return static_cast<double>(tipFirst);
            return tipFirst + (tipLast - tipFirst) * double(notes[i]->Position() - firstTick) / span;
        };
        // The inverse of tipOf: the length that brings this head's stem to the line, rounded to a
        // whole unit.
        auto stemOf = [&](size_t i) {
            const double line = lineAt(i);
            return static_cast<int>(std::lround(up ? 3 * steps[i] - line : line - 3 * steps[i]));
        };
        // Moves the whole line outwards until the shortest inner stem has the normal length. In
        // the example above, an inner head at step 20 midway meets the line at 43.5 with a stem of
        // 17, so all three gain 4 and come out at 28, 21 and 25.
        int lengthen = 0;
        for (size_t i = 1; i < last; ++i)
            lengthen = std::max(lengthen, normal - stemOf(i));
        for (size_t i = 1; i < last; ++i)
            notes[i]->SetStemLength(view, stemOf(i) + lengthen);
        notes.front()->SetStemLength(view, lengthFirst + lengthen);
        notes[last]->SetStemLength(view, lengthLast + lengthen);
    }
    return handled;
}

void TQVMeasure::ResetStemLengths(const TQVVoiceRef& voice, int group) {
    TQVScore* score = FPart ? FPart->Score() : nullptr;
    if (!score) return;
    for (TQVItem* item : FItems) {
        if (item->ItemType() != itNote || AddressOf(*this, item).VoiceId != voice.VoiceId) continue;
        auto* note = static_cast<TQVNote*>(item);
        if (group != 0 && note->FBeamGroup != group) continue;
        // Writes the length for the view the score shows now; the other views keep theirs.
        note->SetStemLength(score->ViewStyle(), score->StemLength());
    }
}

} // namespace qv
