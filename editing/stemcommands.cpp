// Stem, beam and note-head commands on the selected items of the active
// view, or on the notes at its cursor: stem and chord directions (and the
// up/down side of curves and directional marks), beaming, stem lengths, beam
// lines and note-head offsets. Each is one undo step through the modify
// commands' frame; an item that already is as asked is left out of it.
#include "editing/commandframe.h"
#include "editing/editing.h"

#include "model/liga.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"

#include <algorithm>
#include <unordered_set>

namespace qv {

using namespace MeasureItem;

namespace {

// The chord direction of a note: down when set (bit 4 of the score view
// flags, the bit the measure's beaming also uses for a beam continued from
// the previous measure).
constexpr int ChordDown = NoteFlag::BeamFromPrevious;
// Bits of a note's beam byte.
constexpr uint8_t StemBeamLink = 0x01;
constexpr uint8_t BeamBreakBits = 0x03;
constexpr uint8_t UnbeamBits = 0x07;
constexpr int BeamLevelShift = 4;
// Bit 1 of a curve's flags: set by Unbeam, toggled by the beam-link keys.
constexpr int CurveBeamBit = 1;
// The second head-offset state, in the stem flags.
constexpr int SecondOffsetBit = 3;

bool IsMeasureNote(const TQVItem* item) {
    return item && item->ItemType() == itNote && dynamic_cast<const TQVMeasure*>(item->Owner());
}

bool ChordUp(const TQVNote& note) {
    return !note.Data().Bit(NoteRec::ViewFlags, ChordDown);
}

// The staff a note is drawn on: the active staff when the part's staves are
// synchronized, else the part's staff of the note's staff number.
TQVViewStyle StaffViewStyle(TQVScore& score, const TQVNote& note) {
    const TQVMeasure* measure = note.GetMeasure();
    const TQVPart* part = measure ? measure->Part() : nullptr;
    const TQVStaff* staff = nullptr;
    if (part) staff = part->IsSynchronized() ? score.GetActiveStaff() : part->GetStaff(note.VoiceCode() >> 4);
    return score.GetStaffViewStyle(staff);
}

// Runs a change that stays inside the item's own record: the item is saved
// (and counts as changed) only when its record comes out different.
template <class Change> bool ChangeRecord(TQVCommand& command, TQVItem* item, Change change) {
    const TQVRecord before = item->Data();
    change();
    if (item->Data() == before) return false;
    const TQVRecord after = item->Data();
    item->Data() = before;
    command.Save(item);
    item->Data() = after;
    return true;
}

// The notes of a measure's beam group, from the group's first to its last
// entry in the measure's beamed-note list.
std::vector<TQVNote*> BeamGroupNotes(TQVMeasure& measure, int group) {
    std::vector<TQVNote*> notes;
    const std::vector<TQVBeamGroup>& groups = measure.BeamGroups();
    const std::vector<TQVItem*>& list = measure.BeamedNotes();
    if (group <= 0 || group >= static_cast<int>(groups.size())) return notes;
    const TQVBeamGroup& entry = groups[static_cast<size_t>(group)];
    for (size_t i = entry.First; i <= entry.Last && i < list.size(); ++i) {
        auto* note = dynamic_cast<TQVNote*>(list[i]);
        if (note && note->FBeamGroup == group) notes.push_back(note);
    }
    return notes;
}

void ArrangeHeads(TQVNote& note, bool chordUp) {
    TQVMeasure* measure = note.GetMeasure();
    if (!measure) return;
    const TQVVoiceRef key = AddressOf(*measure, &note);
    if (auto* group = dynamic_cast<TQVVorschlag*>(note.Owner()))
        group->ArrangeChordHeads(key, note.Position());
    else
        measure->ArrangeChordHeads(key, note.Position(), chordUp);
}

// Stem direction of a note and what goes with it.
void TurnStem(TQVCommand& command, TQVNote& note, int direction) {
    TQVScore& score = command.Score();
    const bool down = direction > 0;
    const TQVViewStyle vs = StaffViewStyle(score, note);
    TQVMeasure* measure = note.GetMeasure();
    if (!measure) return;
    auto setStem = [&](TQVNote& n, TQVViewStyle style) {
        if (n.IsStemUp(style) != down) return false;
        command.Save(&n);
        if (down)
            n.SetStemDown(style);
        else
            n.SetStemUp(style);
        return true;
    };
    const bool inMeasure = note.Owner() == measure;
    const std::vector<TQVNote*> group =
        inMeasure ? BeamGroupNotes(*measure, note.FBeamGroup) : std::vector<TQVNote*>{};
    if (!group.empty()) {
        // A beamed note turns the notes of its group on its staff and, for a
        // cross-staff group, on the staves the stems turn towards.
        const int staff = note.VoiceCode() >> 4;
        bool turned = false;
        for (TQVNote* n : group) {
            const int s = n->VoiceCode() >> 4;
            if (s != staff && !(direction > 0 && s < staff) && !(direction < 0 && s > staff)) continue;
            if (!setStem(*n, vs)) continue;
            turned = true;
            if (n->GetViewFlags(TQVViewStyle::vsComposition) & (1 << NoteFlag::Chord))
                ArrangeHeads(*n, ChordUp(*n));
        }
        if (!turned) return;
        // The stem lengths of the whole group are laid out again.
        for (TQVNote* n : group)
            command.Save(n);
        measure->LayoutBeamGroup(vs, note.FBeamGroup, -1);
        return;
    }
    bool turned = setStem(note, vs);
    const std::vector<TQVNote*> partners = ChordPartners(note);
    const bool grace = dynamic_cast<TQVVorschlag*>(note.Owner()) != nullptr;
    for (TQVNote* partner : partners)
        turned = setStem(*partner, grace ? vs : StaffViewStyle(score, *partner)) || turned;
    if (turned && !partners.empty()) ArrangeHeads(note, ChordUp(note));
}

// The glyph pairs of the directional marks: the up and the down form.
constexpr std::pair<uint8_t, uint8_t> GlyphPairs[] = {{0, 1},   {2, 3},   {8, 7},   {10, 11}, {12, 13},
                                                      {14, 15}, {16, 17}, {18, 19}, {20, 21}, {22, 23}};

bool IsGlyphPairMark(uint8_t type) {
    switch (type) {
    case itGlissando:
    case itFall:
    case itHang:
    case itFermata:
    case itArticulation:
    case itBracket:
    case itHandDirection:
    case itOctaveLine:
    case itVoiceNumber:
        return true;
    default:
        return false;
    }
}

void TurnMark(TQVCommand& command, TQVMark& mark, int direction) {
    const bool up = direction <= 0;
    const TQVViewStyle vs = command.Score().GetEffectiveViewStyle();
    if (mark.ItemType() == itTuplet) {
        ChangeRecord(command, &mark, [&] {
            if (up)
                mark.SetAbove(vs);
            else
                mark.SetBelow(vs);
        });
        return;
    }
    if (mark.ItemType() == itArpeggio) {
        // 1 up, 2 down, 0 automatic.
        static constexpr uint8_t Up[4] = {1, 0, 1, 0};
        static constexpr uint8_t Down[4] = {2, 2, 0, 0};
        const uint8_t flags = mark.Data().U8(MarkRec::ViewFlags);
        const uint8_t placement = (up ? Up : Down)[flags & 3];
        ChangeRecord(command, &mark, [&] {
            mark.Data().SetU8(MarkRec::ViewFlags, static_cast<uint8_t>((flags & ~3) | placement));
        });
        return;
    }
    if (!IsGlyphPairMark(mark.ItemType())) return;
    for (const auto& [upForm, downForm] : GlyphPairs) {
        if (mark.Value() != (up ? downForm : upForm)) continue;
        command.Save(&mark);
        mark.SetValue(up ? upForm : downForm);
        return;
    }
}

// A measure whose beams run on into the next one changes that one's notes
// too when it is beamed again.
void StemSaveNextMeasure(TQVCommand& command, TQVMeasure& measure) {
    TQVPart* part = measure.Part();
    if (!part || !measure.Data().Bit(MeasureRec::Flags, 4)) return;
    if (TQVMeasure* next = part->GetMeasure(measure.Index() + 1)) command.Frame().Save(next);
}

// The measure beamed again after a note's link changed, and the stems of the
// groups the note's voice had with the note's old group: those notes are
// reduced after the rebeam to one per run of equal groups, dropping those
// left unbeamed.
void RebeamAround(TQVCommand& command, TQVMeasure& measure, TQVNote& note, int oldGroup) {
    StemSaveNextMeasure(command, measure);
    std::vector<TQVNote*> list;
    for (TQVItem* item : measure.Items())
        if (item->ItemType() == itNote) {
            auto* n = static_cast<TQVNote*>(item);
            if (n->VoiceCode() == note.VoiceCode() && n->FBeamGroup == oldGroup) list.push_back(n);
        }
    measure.Rebeam(0, -1, true, nullptr, false);
    std::vector<int> groups;
    for (auto n = list.rbegin(); n != list.rend(); ++n) {
        const int group = (*n)->FBeamGroup;
        if (group != 0 && (groups.empty() || groups.back() != group)) groups.push_back(group);
    }
    measure.SetAutoStems(note.FBeamGroup, AddressOf(measure, &note), false, true, note.Position());
    for (const int group : groups)
        measure.LayoutBeamGroupAllViews(group, -1);
}

// Clears the beam link and break bits of a note and gives it the score's
// stem length.
void ClearBeamBits(TQVScore& score, TQVNote& note) {
    note.Data().SetU8(NoteRec::BeamFlags, note.Data().U8(NoteRec::BeamFlags) & ~UnbeamBits);
    note.SetStemLength(score.GetEffectiveViewStyle(), score.StemLength());
}

void SetBeamLink(TQVNote& note) {
    note.Data().SetU8(NoteRec::BeamFlags, note.Data().U8(NoteRec::BeamFlags) | StemBeamLink);
}

// The note the measure's beams are rebuilt for after its link changed.
void ToggleNoteLink(TQVCommand& command, TQVNote& note, std::unordered_set<TQVItem*>& done) {
    TQVMeasure* measure = note.GetMeasure();
    if (!measure || note.Owner() != measure) return;
    TQVScore& score = command.Score();
    const int oldGroup = note.FBeamGroup;
    command.Save(&note);
    const std::vector<TQVNote*> partners = ChordPartners(note);
    if (note.Data().U8(NoteRec::BeamFlags) & BeamBreakBits) {
        ClearBeamBits(score, note);
        for (TQVNote* partner : partners) {
            ClearBeamBits(score, *partner);
            partner->FBeamGroup = 0;
            done.insert(partner);
        }
        if (oldGroup != 0) measure->ResetStemLengths(AddressOf(*measure, &note), oldGroup);
    } else {
        SetBeamLink(note);
        for (TQVNote* partner : partners) {
            SetBeamLink(*partner);
            done.insert(partner);
        }
    }
    RebeamAround(command, *measure, note, oldGroup);
}

void ToggleCurveBit(TQVCommand& command, TQVItem& liga) {
    command.Save(&liga);
    liga.Data().SetBit(LigaRec::Flags, CurveBeamBit, !liga.Data().Bit(LigaRec::Flags, CurveBeamBit));
}

// The note before the one that fixes the start in the cursor's voice,
// going back from the cursor; measures and ticks compare as pairs.
TQVNote* NoteBeforeLast(TQVScore& score, TQVScoreView& view) {
    TQVPart* part = score.GetActivePart();
    if (!part) return nullptr;
    const int code = view.FCursorStaff * 16 + view.FCursorVoice;
    int fixedMeasure = -1;
    int fixedTick = 0;
    for (int m = std::min(view.FCursorMeasure, part->GetMeasureCount() - 1); m >= 0; --m) {
        TQVMeasure* measure = part->GetMeasure(m);
        if (!measure) continue;
        for (int i = measure->GetItemCount() - 1; i >= 0; --i) {
            TQVItem* item = measure->GetItem(i);
            if (!item || item->ItemType() != itNote || VoiceCodeOf(item) != code) continue;
            const int tick = StartOf(item);
            if (m == view.FCursorMeasure && tick >= view.FCursorTick) continue;
            if (fixedMeasure < 0) {
                fixedMeasure = m;
                fixedTick = tick;
            } else if (m < fixedMeasure || tick < fixedTick) {
                return static_cast<TQVNote*>(item);
            }
        }
    }
    return nullptr;
}

// The three states of a note head's offset: none, offset, offset with the
// second state; a second state alone goes back to none.
void StepHeadOffset(TQVNote& note) {
    TQVRecord& r = note.Data();
    const bool offset = r.Bit(NoteRec::ViewFlags, NoteFlag::Shifted);
    const bool second = r.Bit(NoteRec::StemFlags, SecondOffsetBit);
    r.SetBit(NoteRec::ViewFlags, NoteFlag::Shifted, !second);
    r.SetBit(NoteRec::StemFlags, SecondOffsetBit, offset && !second);
}

// The targets of the stem-length and beam-line commands.
std::vector<TQVItem*> StemTargets(TQVCommand& command) {
    std::vector<TQVItem*> targets = command.SelectedItems(Targets::NoPageObjects);
    if (targets.empty()) targets = command.CursorNotes();
    return targets;
}

} // namespace

void TQVEditing::SetUpDownDirection(int direction) {
    TQVCommand command(FScore, UndoKind::Directions, nullptr, TQVCommand::EndA);
    if (command.Refused()) return;
    std::vector<TQVItem*> targets = command.SelectedItems(Targets::NoPageObjects);
    if (targets.empty()) targets = command.CursorNotes(true);
    const TQVViewStyle vs = FScore.GetEffectiveViewStyle();
    for (TQVItem* item : targets) {
        if (auto* note = dynamic_cast<TQVNote*>(item); note && item->ItemType() == itNote) {
            TurnStem(command, *note, direction);
        } else if (auto* liga = dynamic_cast<TQVLiga*>(item)) {
            if (liga->IsCurveUp(vs) == (direction <= 0)) continue;
            command.Save(liga);
            if (direction <= 0)
                liga->SetCurveUp(vs);
            else
                liga->SetCurveDown(vs);
            FScore.FitLiga(liga, vs);
        } else if (auto* mark = dynamic_cast<TQVMark*>(item)) {
            TurnMark(command, *mark, direction);
        }
    }
    command.End();
}

void TQVEditing::SetChordDirection(int direction) {
    TQVCommand command(FScore, UndoKind::Directions, nullptr, TQVCommand::EndA);
    if (command.Refused()) return;
    std::vector<TQVItem*> targets = command.WalkSelection();
    if (targets.empty()) targets = command.CursorNotes(true);
    const bool down = direction > 0;
    for (TQVItem* item : targets) {
        auto* note = dynamic_cast<TQVNote*>(item);
        if (!note || item->ItemType() != itNote) continue;
        std::vector<TQVNote*> chord = ChordPartners(*note);
        chord.insert(chord.begin(), note);
        bool changed = false;
        for (TQVNote* n : chord) {
            if (n->Data().Bit(NoteRec::ViewFlags, ChordDown) == down) continue;
            command.Save(n);
            n->Data().SetBit(NoteRec::ViewFlags, ChordDown, down);
            changed = true;
        }
        if (changed && chord.size() > 1) ArrangeHeads(*note, !down);
    }
    command.End();
}

void TQVEditing::BeamNotes(bool unbeam) {
    TQVCommand command(FScore, UndoKind::Move);
    if (command.Refused()) return;
    std::vector<TQVItem*> targets = command.SelectedItems(Targets::All);
    if (targets.empty()) targets = command.CursorVoiceNotes();
    for (TQVItem* item : targets) {
        if (item->ItemType() == itLiga) {
            if (item->Data().Bit(LigaRec::Flags, CurveBeamBit) == unbeam) continue;
            ToggleCurveBit(command, *item);
            continue;
        }
        if (!IsMeasureNote(item)) continue;
        auto* note = static_cast<TQVNote*>(item);
        TQVMeasure& measure = *note->GetMeasure();
        const int oldGroup = note->FBeamGroup;
        // Changed or not, the measure is beamed again.
        command.Save(note);
        const bool linked = note->Data().U8(NoteRec::BeamFlags) & BeamBreakBits;
        const std::vector<TQVNote*> partners = ChordPartners(*note);
        if (unbeam && linked) {
            note->Data().SetU8(NoteRec::BeamFlags, note->Data().U8(NoteRec::BeamFlags) & ~UnbeamBits);
            for (TQVNote* partner : partners)
                partner->Data().SetU8(NoteRec::BeamFlags,
                                      partner->Data().U8(NoteRec::BeamFlags) & ~UnbeamBits);
            note->SetStemLength(FScore.GetEffectiveViewStyle(), FScore.StemLength());
            if (oldGroup != 0) measure.ResetStemLengths(AddressOf(measure, note), oldGroup);
        } else if (!unbeam && !linked) {
            SetBeamLink(*note);
            for (TQVNote* partner : partners)
                SetBeamLink(*partner);
        }
        RebeamAround(command, measure, *note, oldGroup);
    }
    command.End();
}

void TQVEditing::ToggleBeamLink(bool previous) {
    TQVCommand command(FScore, UndoKind::Move);
    if (command.Refused()) return;
    std::vector<TQVItem*> targets;
    if (previous) {
        if (TQVNote* note = NoteBeforeLast(FScore, *command.View())) {
            targets.push_back(note);
            command.LowerMinPage(command.View()->FCursorPage);
            if (note->LayoutItem) command.LowerMinPage(CalcPageIndex(*note->LayoutItem));
        }
    } else {
        targets = command.WalkSelection();
        if (targets.empty()) {
            targets = command.CursorVoiceNotes();
            if (targets.size() > 1) targets.resize(1);
        }
    }
    std::unordered_set<TQVItem*> done;
    for (TQVItem* item : targets) {
        if (done.contains(item)) continue;
        if (item->ItemType() == itLiga)
            ToggleCurveBit(command, *item);
        else if (IsMeasureNote(item))
            ToggleNoteLink(command, *static_cast<TQVNote*>(item), done);
    }
    command.End();
}

void TQVEditing::ChangeStemLength(int value, bool directed) {
    TQVCommand command(FScore, UndoKind::StemLengths);
    if (command.Refused()) return;
    const TQVViewStyle vs = FScore.GetEffectiveViewStyle();
    for (TQVItem* item : StemTargets(command)) {
        auto* note = dynamic_cast<TQVNote*>(item);
        if (!note || item->ItemType() != itNote) continue;
        // Directed: +1 moves the beam down and -1 up on either side.
        const bool stemUp = !note->Data().Bit(NoteRec::ViewFlags, NoteFlag::StemDown);
        const int delta = directed && stemUp ? -value : value;
        const int length = note->GetStemLength(vs) + delta;
        ChangeRecord(command, note, [&] { note->SetStemLength(vs, std::max(length, 0)); });
    }
    command.End();
}

void TQVEditing::ChangeBeamLines(int step) {
    TQVCommand command(FScore, UndoKind::StemLengths);
    if (command.Refused()) return;
    for (TQVItem* item : StemTargets(command)) {
        auto* note = dynamic_cast<TQVNote*>(item);
        if (!note || item->ItemType() != itNote) continue;
        const uint8_t beams = note->Data().U8(NoteRec::BeamFlags);
        const int level = std::clamp(((beams >> BeamLevelShift) & 7) + step, 0, 4);
        std::vector<TQVNote*> chord = ChordPartners(*note);
        chord.insert(chord.begin(), note);
        for (TQVNote* n : chord) {
            ChangeRecord(command, n, [&] {
                const uint8_t flags = n->Data().U8(NoteRec::BeamFlags);
                n->Data().SetU8(NoteRec::BeamFlags,
                                static_cast<uint8_t>((flags & ~0x70) | (level << BeamLevelShift)));
            });
        }
    }
    command.End();
}

void TQVEditing::OffsetNotes() {
    TQVCommand command(FScore, UndoKind::StemLengths);
    if (command.Refused()) return;
    std::vector<TQVItem*> targets = command.WalkSelection();
    if (targets.empty())
        targets = command.CursorItems(
            [](TQVItem& item) { return item.ItemType() == itNote || item.ItemType() == itRest; });
    // A chord steps once, however many of its notes are picked.
    std::unordered_set<TQVItem*> done;
    for (TQVItem* item : targets) {
        if (done.contains(item)) continue;
        if (item->ItemType() == itRest) {
            command.Save(item);
            item->Data().SetBit(RestRec::ViewFlags, 0, !item->Data().Bit(RestRec::ViewFlags, 0));
            continue;
        }
        auto* note = dynamic_cast<TQVNote*>(item);
        if (!note || item->ItemType() != itNote) continue;
        std::vector<TQVNote*> chord = ChordPartners(*note);
        chord.insert(chord.begin(), note);
        for (TQVNote* n : chord) {
            command.Save(n);
            StepHeadOffset(*n);
            done.insert(n);
        }
    }
    command.End();
}

} // namespace qv
