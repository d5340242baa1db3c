// Moving the selection by keys.
#include "scorewindow/keymoves.h"

#include "editing/commandframe.h"
#include "editing/editframe.h"
#include "layout/layoutrecords.h"
#include "model/columnlayout.h"
#include "model/liga.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/note.h"
#include "model/part.h"
#include "model/propertyids.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/undo.h"
#include "scorewindow/window.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <variant>

namespace qv {

using namespace MeasureItem;

namespace KeyMoves {

int Step(int steps, int zoom) {
    if (steps == 0) return 0;
    // One step left at zoom 300 gives -800 / 300 = -2, so size 2 and result -2. At zoom 1000 the
    // quotient is 0 and the clamp lifts it to 1, so a nudge still moves something. A zoom of 0 or
    // less skips the division and takes the full 8.
    const int size = zoom > 0 ? std::clamp(std::abs(steps * 800 / zoom), 1, 8) : 8;
    return steps < 0 ? -size : size;
}

namespace {

bool OfVoice(const TQVMeasure& measure, const TQVItem* item, const TQVVoiceRef& voice) {
    return item && SameAddress(AddressOf(measure, item), voice);
}

// Tuplets are left out on purpose: NeighbourLength tests for them separately, and
// FreeEventsInRange passes over them.
bool IsEvent(const TQVItem* item) {
    const uint8_t t = item->ItemType();
    return t == itNote || t == itRest || t == itBeatRepeat;
}

// The length of the voice's event whose start (Ending false) or end (Ending
// true) is Tick; a tuplet found is freed.
int NeighbourLength(TQVMeasure& measure, const TQVVoiceRef& voice, int tick, bool ending,
                    std::vector<TQVItem*>* list, bool freeTuplet) {
    for (int i = 0; i < measure.GetItemCount(); ++i) {
        TQVItem* item = measure.GetItem(i);
        if (!item || !OfVoice(measure, item, voice)) continue;
        const bool tuplet = item->ItemType() == itTuplet;
        if (!tuplet && !IsEvent(item)) continue;
        // Read before the tuplet may be freed below, since the item is gone after that. The first
        // match in item order decides the result, and the loop ends with it.
        const int length = LengthOf(item);
        if ((ending ? StartOf(item) + length : StartOf(item)) != tick) continue;
        if (tuplet && freeTuplet) measure.FreeItemInList(item, list);
        return length;
    }
    return 8;
}

} // namespace

int EventLengthEndingAt(TQVMeasure& measure, const TQVVoiceRef& voice, int tick, std::vector<TQVItem*>* list,
                        bool freeTuplet) {
    return NeighbourLength(measure, voice, tick, true, list, freeTuplet);
}

int EventLengthStartingAt(TQVMeasure& measure, const TQVVoiceRef& voice, int tick,
                          std::vector<TQVItem*>* list, bool freeTuplet) {
    return NeighbourLength(measure, voice, tick, false, list, freeTuplet);
}

void FreeEventsInRange(TQVMeasure& measure, const TQVVoiceRef& voice, int from, int to,
                       std::vector<TQVItem*>* list) {
    bool rebeam = false;
    // Runs backwards so that freeing an item does not shift the ones still to be visited.
    for (int i = measure.GetItemCount(); i-- > 0;) {
        TQVItem* item = measure.GetItem(i);
        if (!item || !OfVoice(measure, item, voice)) continue;
        if (IsEvent(item)) {
            // Touching is not overlapping: for the range 24..32 an event at 16..24 stays, and so
            // does one that starts at 32. Measure repeats skip this test and go whatever their
            // time.
            if (StartOf(item) >= to || EndOf(item) <= from) continue;
        } else if (item->ItemType() != itMeasureRepeat) {
            continue;
        }
        // The beam group is read before the note is freed; the rebeaming itself waits until the
        // loop is done and runs once.
        if (const auto* note = dynamic_cast<const TQVNote*>(item)) rebeam |= note->FBeamGroup != 0;
        measure.FreeItemInList(item, list);
    }
    if (rebeam) measure.Rebeam(0, -1, true, nullptr, true);
}

} // namespace KeyMoves

namespace {

// Marks that the arrows move up and down (and left and right).
bool IsNudgedMark(int t) {
    return t == 1 || t == 2 || t == 3 || t == 4 || t == 6 || t == 8 || t == 27 || t == 28 || t == 37 ||
           (t >= 40 && t <= 42) || t == 45 || t == 50 || (t >= 70 && t <= 72) || t == 85 ||
           (t >= 110 && t <= 118) || (t >= 120 && t <= 125) || (t >= 130 && t <= 133) || t == 135 ||
           (t >= 141 && t <= 143) || (t >= 149 && t <= 151) || t == 153 || t == 154 || t == 160 || t == 162 ||
           (t >= 169 && t <= 173) || t == 175;
}
// Column marks that move only left and right.
bool IsColumnNudgedMark(int t) {
    // The second half is a range test, so it depends on the order of the item type values, as do
    // the range tests in MovesWithItsNote and IsArc.
    return t == itBarLine || (t >= itRepeatStart && t <= itPieceStart);
}
// Marks that travel with their note when it is moved too.
bool MovesWithItsNote(int t) {
    return t == itDots || t == itAccidental || (t >= itGlissando && t <= itLift);
}
// Items with one offset pair: chord symbols, lyrics, chord frames, bends,
// embedded objects, texts, pictures, rectangles, polylines, page marks.
bool HasOffset(int t) {
    return t == itChordSymbol || IsLyricType(t) || t == itChordFrame || t == itBend || t == itOleObject ||
           t == itText || t == itImage || t == itRectangle || t == itEllipse || t == itPolyline ||
           t == itCurve || t == itPageMark;
}
bool IsArc(int t) {
    return t >= itArc && t <= itArcChord;
}

// The type held in the variant tells how wide the field is. On a mismatch low and high stay
// untouched, so the calls can be chained with || until one fits.
template <typename T> bool RangeOf(const TQVVariant& value, int64_t& low, int64_t& high) {
    if (!std::holds_alternative<T>(value)) return false;
    low = std::numeric_limits<T>::min();
    high = std::numeric_limits<T>::max();
    return true;
}

// Adds Delta to an integer property, held to the range of its field (never
// wrapped); false when the item has no such field.
bool AddToProperty(TQVItem& item, TQVViewStyle vs, uint8_t id, int delta) {
    const TQVVariant value = item.GetPropertyValue(vs, id);
    int64_t low = 0, high = 0;
    if (!(RangeOf<int16_t>(value, low, high) || RangeOf<uint16_t>(value, low, high) ||
          RangeOf<int32_t>(value, low, high) || RangeOf<uint8_t>(value, low, high) ||
          RangeOf<int8_t>(value, low, high)))
        return false;
    // A 16-bit field at 32765 nudged by 8 ends at 32767 instead of wrapping to a negative offset.
    const int64_t n = std::clamp<int64_t>(VariantToInt(value) + delta, low, high);
    item.SetPropertyValue(vs, id, TQVVariant(static_cast<int32_t>(n)));
    return true;
}

int16_t Clamped16(int value) {
    return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}

// Gives nil for an item that its owner does not make part of a grace group; callers use that to
// tell grace notes from notes of the measure.
TQVVorschlag* GraceGroupOf(const TQVItem& item) {
    return dynamic_cast<TQVVorschlag*>(item.Owner());
}

// Which edges of a layout entry's rectangles a nudge moves.
enum class TEdges { Whole, Start, FirstRectOnly };

// One call of a key nudge: the items, the page to lay out again from, the
// flags, and the end.
class TNudge {
public:
    TNudge(TQVWindow& window, TQVScore& score, TQVEditFrame& frame, int steps)
        : W(window), Score(score), Frame(frame), Steps(steps), StepSize(KeyMoves::Step(steps, window.Zoom())),
          VS(score.GetEffectiveViewStyle()) {}

    // Resets both results first, so a second call with wider flags starts afresh, as
    // MoveSelectionLeftRight needs.
    void Gather(int flags) {
        Items.clear();
        GatheredPage = NoPage;
        W.GetSelectedItems(Items, GatheredPage, flags);
    }

    void UpDown();
    void LeftRight();
    void Finish(bool leftRight);

    // Entries turn nil when a move frees the item, so each loop over the list has to test for nil.
    std::vector<TQVItem*> Items;
    // Set when nothing was selected and the nudge works at the cursor. Touch then counts the
    // cursor's page too, and moved notes are not marked as selected.
    bool CursorMode = false;

private:
    // Before the first change of an item: its holder goes into the undo
    // step, its page into MinPage.
    void Touch(TQVItem& item) {
        // The page comes from the item's layout entry, else from the gathered selection, else from
        // the cursor. With no entry, nothing gathered and the cursor on page 3, MinPage becomes 3.
        // MinPage only ever falls, so in the end it is the first page affected.
        SaveHolder(Frame, &item);
        int page = item.LayoutItem ? CalcPageIndex(*item.LayoutItem) : -1;
        if (page < 0) page = GatheredPage;
        if (CursorMode || page >= NoPage) page = std::min(page, W.FCursorPage);
        MinPage = std::min(MinPage, std::max(page, 0));
    }
    // Moves the rectangles of the item's layout entries by Step in eighths
    // of a layout unit at each entry's scale; an item without one is laid
    // out again.
    void Shift(TQVItem& item, bool vertical, TEdges edges = TEdges::Whole);
    void Offset(TQVItem& item, bool vertical, TEdges edges = TEdges::Whole);

    // False when the note cannot move: no part, no such string, or a pitch out of range. Nothing
    // has been changed or saved in that case.
    bool MovePitch(TQVNote& note);
    // Listed holds all the selected items, so that an attachment can tell whether its owner is
    // being moved as well.
    void UpDownItem(TQVItem& item, const std::set<const TQVItem*>& listed);
    void LeftRightItem(TQVItem& item);
    void MoveGraceGroup(TQVVorschlag& group);
    void MoveTuplet(TQVNote& note, TQVMeasure& measure, TQVMark& tuplet);
    void MoveNote(TQVNote& note, TQVMeasure& measure);
    void MoveCursor(int ticks, const TQVMeasure& measure) {
        // The inner max keeps the upper bound from falling below 0, which std::clamp does not
        // allow.
        W.FCursorTick = std::clamp(W.FCursorTick + ticks, 0, std::max(MeasureLengthOf(measure), 0));
    }

    TQVWindow& W;
    TQVScore& Score;
    TQVEditFrame& Frame;
    // Signed: negative is up or left, positive down or right.
    const int Steps;
    // The same direction as Steps, but as the zoom-dependent distance. Pitches and strings go by
    // Steps, offsets by StepSize.
    const int StepSize;
    const TQVViewStyle VS;
    int GatheredPage = NoPage;
    // Stays at NoPage until the first Touch; Finish reads that as nothing changed.
    int MinPage = NoPage;
    // Set when shifting rectangles cannot show the change, so that Finish lays the pages out
    // again.
    bool Relayout = false;
    bool NotesChanged = false;
    // Left and right: items moved together with an earlier one, and the
    // distance of each measure's first note.
    std::set<const TQVItem*> Done;
    std::map<const TQVMeasure*, int> MeasureTicks;
};

void TNudge::Shift(TQVItem& item, bool vertical, TEdges edges) {
    TQVCalcItem* entry = item.FirstLayoutItem ? item.FirstLayoutItem : item.LayoutItem;
    if (!entry) {
        Relayout = true;
        return;
    }
    // An item may have several layout entries, linked through Prev. The count stops the walk
    // should the links ever form a ring.
    for (int links = 0; entry && links < 10000; entry = entry->Prev, ++links) {
        // The entry's own system scale comes first, then the score's, then 100 if that is not
        // positive either.
        double scale =
            entry->System && entry->System->SystemScale > 0 ? entry->System->SystemScale : Score.GetScale();
        if (!(scale > 0)) scale = 100;
        // StepSize 8 at scale 75 moves by 6. StepSize 1 at scale 40 rounds to 0: the stored offset
        // has changed, but the rectangle stays where it is.
        const int d = static_cast<int>(std::nearbyint(StepSize * scale / 100));
        TEdges own = edges;
        // Entries anchored at their right side keep it: only the start moves.
        const int anchor = entry->Anchor >> 8;
        // Decided per entry, since entries of one item may be anchored differently. It replaces
        // FirstRectOnly as well, in which case the second rectangle moves its start too.
        if (!vertical && (anchor == 8 || anchor == 9 || anchor == 11 || anchor == 12)) own = TEdges::Start;
        auto move = [&](TQVCalcRect& r) {
            if (vertical) {
                r.Top += d;
                if (own != TEdges::Start) r.Bottom += d;
            } else {
                r.Left += d;
                if (own != TEdges::Start) r.Right += d;
            }
        };
        move(entry->Rect);
        if (own != TEdges::FirstRectOnly) move(entry->Rect2);
    }
}

void TNudge::Offset(TQVItem& item, bool vertical, TEdges edges) {
    const int t = item.ItemType();
    const uint8_t main = vertical ? piOffsetY : piOffsetX;
    // Has to come before the first property is written, so that the undo step holds the old
    // values.
    Touch(item);
    // Items with two ends get the same step at both, which moves them without changing their
    // length or slope. Arcs get it in their offset as well.
    if (t == itLiga) {
        AddToProperty(item, VS, vertical ? piY1 : piX1, StepSize);
        AddToProperty(item, VS, vertical ? piY2 : piX2, StepSize);
    } else if (t == itLine) {
        AddToProperty(item, VS, vertical ? piY1 : piX1, StepSize);
        AddToProperty(item, VS, vertical ? piY2 : piX2, StepSize);
    } else if (IsArc(t)) {
        AddToProperty(item, VS, main, StepSize);
        AddToProperty(item, VS, vertical ? piY1 : piX1, StepSize);
        AddToProperty(item, VS, vertical ? piY2 : piX2, StepSize);
    } else if (t == itRest) {
        // The part-view copy only in the voice view.
        const TQVViewStyle vs = VS == TQVViewStyle::vsVoice ? VS : TQVViewStyle::vsComposition;
        AddToProperty(item, vs, main, StepSize);
    } else {
        AddToProperty(item, VS, main, StepSize);
    }
    // Moves the laid-out rectangles along with the stored offset, which spares a new layout for
    // items that have entries.
    Shift(item, vertical, edges);
}

// --- up and down ---------------------------------------------------------------

bool TNudge::MovePitch(TQVNote& note) {
    TQVMeasure* measure = note.GetMeasure();
    TQVPart* part = measure ? measure->Part() : nullptr;
    if (!part) return false;
    const TQVVoiceRef voice = AddressOf(*measure, &note);
    const TQVStaff* staff = part->GetStaff(voice.StaffIndex);
    // The low four bits hold the step 0..6 and the high bits the octave, so step + 7 * octave
    // numbers the pitches in a row. 0x46 is 6 + 28 = 34; one step up gives 35, which is step 0 of
    // octave 5, or 0x50.
    const uint8_t pitch = note.Data().U8(NoteRec::Pitch);
    int step = pitch & 15;
    int octave = pitch >> 4;
    const bool tab = staff && staff->Tablature();
    int newString = 0;
    int newFret = 0;
    if (tab) {
        // Another string, the same sounding pitch.
        const int string = note.Data().U8(NoteRec::TabString);
        const int fretByte = note.Data().U8(NoteRec::TabFret);
        newString = string - Steps;
        if (newString < 0 || newString >= staff->LineCount() || newString >= TuningSize) return false;
        // The fret byte holds the fret plus one, and 0 counts as fret 0. The tuning difference
        // makes up for the change of string: fret 7 on a string tuned to 50 becomes fret 2 on one
        // tuned to 55.
        newFret = (fretByte > 0 ? fretByte - 1 : 0) + staff->GetStringTuning(string) -
                  staff->GetStringTuning(newString);
        // A negative fret goes up by octaves, and the written octave follows: fret 2 on the same
        // two strings gives -3, then fret 9 one octave higher.
        while (newFret < 0) {
            newFret += 12;
            ++octave;
        }
        // Frets up to 24 keep their pitch.
        while (newFret > 24) {
            newFret -= 12;
            --octave;
        }
        if (octave < 0 || step + 7 * octave > 81) return false;
    } else {
        // Minus, because Up comes as -1 and must raise the pitch.
        const int index = step + 7 * octave - Steps;
        if (index < 0 || index > 81) return false;
        step = index % 7;
        octave = index / 7;
    }
    // Placed after the last refusal, so that a note that cannot move leaves neither an undo entry
    // nor a page to lay out.
    Touch(note);
    const int tick = note.Position();
    const int code = note.VoiceCode();
    // Runs twice, around the change of pitch. GetPitchByte is asked on each run, so the first one
    // must take the accidentals off at the old pitch and the second put them on at the new one.
    auto accidentals = [&](bool add) {
        for (int i = 0; i < note.GetChildCount(); ++i) {
            const TQVItem* child = note.GetChild(i);
            if (!child || child->ItemType() != itAccidental) continue;
            const bool written = child->Data().Bit(MarkRec::ViewFlags, 4);
            const uint8_t kind = child->Data().U8(MarkRec::Value);
            if (add)
                measure->FixNextAccidentalOnAdd(kind, note.GetPitchByte(written), !written, tick, code);
            else
                measure->FixNextAccidentalOnRemove(kind, note.GetPitchByte(written), !written, false, tick,
                                                   code);
        }
    };
    accidentals(false);
    note.Data().SetU8(NoteRec::Pitch, static_cast<uint8_t>((octave << 4) | step));
    if (tab) {
        note.Data().SetU8(NoteRec::TabString, static_cast<uint8_t>(newString));
        note.Data().SetU8(NoteRec::TabFret, static_cast<uint8_t>(newFret + 1));
    }
    measure->UpdateTransposedPitches(nullptr, nullptr);
    accidentals(true);

    TQVVorschlag* group = GraceGroupOf(note);
    // The new pitch may have passed another note of the chord, so the chord is sorted again, in
    // the grace group or in the measure, whichever holds it.
    if (note.GetViewFlags(TQVViewStyle::vsComposition) & (1 << NoteFlag::Chord)) {
        if (group)
            group->SortChordNotes(voice, tick, true);
        else
            measure->SortChordNotes(voice, tick, true, true);
    }
    // Voice collisions, stems, beams and tablature positions are worked out again for notes of the
    // measure itself; NotesChanged then makes Finish lay out the pages and trigger the
    // recalculation.
    if (!group) {
        measure->ResolveVoiceCollisions(voice, tick);
        measure->SetAutoStems(note.FBeamGroup, voice, false, true, tick);
        if (note.FBeamGroup != 0) measure->Rebeam(0, -1, true, nullptr, true);
        // On a tablature staff the note keeps the string it was given.
        part->UpdateTabPositions(&note, tab);
        NotesChanged = true;
    }
    note.FRunFlags |= RunFlag::AutoPlace;
    // Its ties and slurs lose their hand-made curves.
    for (int i = 0; i < note.GetChildCount(); ++i) {
        TQVItem* child = note.GetChild(i);
        if (!child || child->ItemType() != itLiga) continue;
        // Both view styles are cleared, so no old curve is left over in the score or in the part.
        for (TQVViewStyle vs : {TQVViewStyle::vsComposition, TQVViewStyle::vsPart})
            for (uint8_t id : {piControl1X, piControl1Y, piControl2X, piControl2Y})
                child->SetPropertyValue(vs, id, TQVVariant(int16_t{0}));
    }
    return true;
}

void TNudge::UpDownItem(TQVItem& item, const std::set<const TQVItem*>& listed) {
    const int t = item.ItemType();
    const auto* owner = dynamic_cast<const TQVItem*>(item.Owner());
    const bool ownerListed = owner && listed.count(owner) != 0;
    if (t == itNote) {
        MovePitch(static_cast<TQVNote&>(item));
    } else if (t == itRest) {
        Offset(item, true);
    } else if (t == itLiga) {
        // When its owner is listed too, the tie or slur is left to that move, which has its own
        // handling for it.
        if (!ownerListed) Offset(item, true);
    } else if (t == itHarmonicHead) {
        // A mark with a pitch of its own.
        auto& mark = static_cast<TQVMark&>(item);
        const uint8_t pitch = mark.Value();
        // Packed like a note's pitch, with narrower limits: 12 is 0x15 and 63 is 0x90. A step
        // beyond them is dropped before Touch.
        const int index = (pitch & 15) + 7 * (pitch >> 4) - Steps;
        if (index < 12 || index > 63) return;
        Touch(item);
        mark.SetValue(static_cast<uint8_t>(((index / 7) << 4) | (index % 7)));
        Relayout = true;
    } else if (IsNudgedMark(t)) {
        // Otherwise the mark would go twice: once with its note and once by its own offset.
        if (MovesWithItsNote(t) && ownerListed) return;
        // For a volta only the top edge moves; the bottom edge stays in place.
        Offset(item, true, t == itVolta ? TEdges::Start : TEdges::Whole);
    } else if (HasOffset(t) || t == itLine || IsArc(t)) {
        Offset(item, true, t == itBend ? TEdges::FirstRectOnly : TEdges::Whole);
    }
}

void TNudge::UpDown() {
    const std::set<const TQVItem*> listed(Items.begin(), Items.end());
    for (size_t i = Items.size(); i-- > 0;)
        if (Items[i]) UpDownItem(*Items[i], listed);
    if (!Items.empty()) return;
    // Nothing selected: the notes and rests of every voice at the cursor.
    TQVMeasure* measure = W.GetCurrentMeasure();
    if (!measure) return;
    CursorMode = true;
    // A copy, because MovePitch sorts chords and resolves collisions in this same measure while
    // the loop is running.
    const std::vector<TQVItem*> items(measure->Items().begin(), measure->Items().end());
    for (TQVItem* item : items) {
        if (!item || StartOf(item) != W.FCursorTick) continue;
        if (item->ItemType() == itNote)
            MovePitch(static_cast<TQVNote&>(*item));
        else if (item->ItemType() == itRest)
            Offset(*item, true);
    }
}

// --- left and right ----------------------------------------------------------------

void TNudge::MoveGraceGroup(TQVVorschlag& group) {
    // Several notes of one group may be selected; the first one moves the group and the others
    // find it done.
    if (!Done.insert(&group).second) return;
    Touch(group);
    group.SetOffsetX(VS, Clamped16(group.GetOffsetX(VS) + StepSize));
    Relayout = true;
}

void TNudge::MoveTuplet(TQVNote& note, TQVMeasure& measure, TQVMark& tuplet) {
    if (Done.count(&tuplet)) return;
    const TQVVoiceRef voice = AddressOf(measure, &tuplet);
    const int start = StartOf(&tuplet);
    const int end = start + LengthOf(&tuplet);
    const int length = MeasureLengthOf(measure);
    const bool left = Steps < 0;
    int p = 0;
    if (left) {
        if (start < std::abs(StepSize)) return;
        // Only asks at first (FreeTuplet false), so a refused move has changed nothing. With no
        // event ending at the start the answer is 8, cut to the room there is: a tuplet at 4 moves
        // by 4.
        p = std::min(KeyMoves::EventLengthEndingAt(measure, voice, start, &Items, false), start);
        if (p <= 0) return;
        Touch(note);
        // The same question again, now for its effect: a neighbouring tuplet is freed. Its notes
        // and the other events in the way go with the next call. Touch has to come before both.
        KeyMoves::EventLengthEndingAt(measure, voice, start, &Items);
        KeyMoves::FreeEventsInRange(measure, voice, start - p, start, &Items);
    } else {
        p = KeyMoves::EventLengthStartingAt(measure, voice, end, &Items, false);
        // The tuplet must still end inside the measure; if not, it stays where it is.
        if (end + p > length) return;
        Touch(note);
        KeyMoves::EventLengthStartingAt(measure, voice, end, &Items);
        KeyMoves::FreeEventsInRange(measure, voice, end, end + p, &Items);
    }
    const int delta = left ? -p : p;
    // The tuplet's notes and rests go with it.
    for (TQVItem* item : measure.Items()) {
        if (!item || !(item->ItemType() == itNote || item->ItemType() == itRest)) continue;
        // Membership is judged by the old span, so the tuplet's own start is changed after this
        // loop. Members go into Done, or a selected one would move the tuplet again when its turn
        // comes.
        if (!SameAddress(AddressOf(measure, item), voice) || StartOf(item) >= end || EndOf(item) <= start)
            continue;
        SetStartOf(item, StartOf(item) + delta);
        Done.insert(item);
    }
    SetStartOf(&tuplet, start + delta);
    Done.insert(&tuplet);
    // Sorted after the loop, which walks over the very list that is being reordered.
    measure.SortItems();
    // Gaps only: freeing the rests of other voices would leave the list
    // of items pointing at them.
    measure.FillRests(false, 0, true, -1, false);
    // Rests are merged on the side where the gap opened, up to the tuplet's new edge. A tuplet at
    // 16..32 moved left by 8 lies at 8..24, so merging runs from 24 to the end of the measure;
    // moved right by 8 it starts at 24, and merging runs from 0 to 24.
    if (left)
        measure.MergeRests(voice, end - p, &Items, length);
    else
        measure.MergeRests(voice, 0, &Items, start + p);
    MoveCursor(delta, measure);
    // Keeps the note selected after the move, so that the key can be pressed again; at the cursor
    // nothing was selected to begin with.
    if (!CursorMode) note.FRunFlags |= RunFlag::Selected;
    Relayout = true;
}

void TNudge::MoveNote(TQVNote& note, TQVMeasure& measure) {
    const TQVVoiceRef voice = AddressOf(measure, &note);
    const int time = note.Position();
    const int end = EndOf(&note);
    const int length = MeasureLengthOf(measure);
    const bool left = Steps < 0;
    auto cached = MeasureTicks.find(&measure);
    int p = 0;
    if (left) {
        if (time <= 0) return;
        // The first note moved in a measure sets the distance for the rest, so that selected notes
        // keep their spacing even where their neighbours have other lengths.
        p = cached != MeasureTicks.end() ? cached->second
                                         : KeyMoves::EventLengthEndingAt(measure, voice, time, &Items, false);
        MeasureTicks[&measure] = p;
        // The cap applies to this note alone, as the stored distance is not cut: with 16 stored, a
        // note at 8 moves by 8 while a later one can still move by 16.
        p = std::min(p, time);
        if (p <= 0) return;
        Touch(note);
        KeyMoves::EventLengthEndingAt(measure, voice, time, &Items);
        KeyMoves::FreeEventsInRange(measure, voice, time - p, time, &Items);
    } else {
        // There must be at least 8 left after the note, even if the event that follows is shorter.
        if (length < end + 8) return;
        p = cached != MeasureTicks.end()
                ? cached->second
                : KeyMoves::EventLengthStartingAt(measure, voice, end, &Items, false);
        MeasureTicks[&measure] = p;
        if (end + p > length) return;
        Touch(note);
        KeyMoves::EventLengthStartingAt(measure, voice, end, &Items);
        KeyMoves::FreeEventsInRange(measure, voice, end, end + p, &Items);
    }
    const int delta = left ? -p : p;
    // A chord goes whole.
    for (TQVNote* partner : ChordPartners(note)) {
        SetStartOf(partner, time + delta);
        Done.insert(partner);
    }
    SetStartOf(&note, time + delta);
    measure.SortItems();
    measure.FillRests(false, 0, true, -1, false);
    if (left)
        measure.MergeRests(voice, end + delta, &Items, length);
    else
        measure.MergeRests(voice, 0, &Items, time + delta);
    MoveCursor(delta, measure);
    if (!CursorMode) note.FRunFlags |= RunFlag::Selected;
    Relayout = true;
}

void TNudge::LeftRightItem(TQVItem& item) {
    const int t = item.ItemType();
    if (IsNudgedMark(t) || IsColumnNudgedMark(t)) {
        Offset(item, false);
    } else if (t == itStaffLines) {
        TQVMeasure* measure = item.GetMeasure();
        // Staff lines have a position in time, so here the step is added to the tick itself, and
        // the move is dropped if it would leave the measure.
        const int tick = StartOf(&item) + StepSize;
        if (!measure || tick < 0 || tick > MeasureLengthOf(*measure)) return;
        Touch(item);
        SetStartOf(&item, tick);
        Relayout = true;
    } else if (t == itLiga || HasOffset(t) || t == itLine || IsArc(t)) {
        Offset(item, false);
    } else if (t == itRest || t == itNote) {
        if (TQVVorschlag* group = GraceGroupOf(item)) {
            MoveGraceGroup(*group);
            return;
        }
        // A rest outside a grace group does not move sideways; moving notes fills and merges rests
        // by itself.
        if (t == itRest) return;
        auto& note = static_cast<TQVNote&>(item);
        TQVMeasure* measure = note.GetMeasure();
        if (!measure) return;
        // A note inside a tuplet cannot leave it, so the whole tuplet moves.
        if (TQVMark* tuplet = measure->FindTupletAt(AddressOf(*measure, &note), note.Position()))
            MoveTuplet(note, *measure, *tuplet);
        else
            MoveNote(note, *measure);
    }
}

void TNudge::LeftRight() {
    // Rightwards from the last item, leftwards from the first, so that a
    // moved item does not run into the next one it moves.
    const bool right = Steps > 0;
    const size_t count = Items.size();
    for (size_t n = 0; n < count; ++n) {
        // With three items, a move to the right takes them as 2, 1, 0 and a move to the left as 0,
        // 1, 2. Items freed or carried along by an earlier move are skipped.
        TQVItem* item = Items[right ? count - 1 - n : n];
        if (!item || Done.count(item)) continue;
        Done.insert(item);
        LeftRightItem(*item);
    }
}

void TNudge::Finish(bool leftRight) {
    if (MinPage < NoPage) {
        // If rectangles were moved and nothing else, marking the change is enough. A new layout is
        // preceded by storing the selection.
        if (Relayout || (!leftRight && NotesChanged)) {
            W.StoreSelection();
            Frame.Touched(MinPage);
        } else {
            Frame.MarkChanged();
        }
        if (leftRight) {
            TQVWindow* window = &W;
            // Captures the window and not the nudge, so the callback does not depend on this
            // object; the score below is captured in the same way.
            Frame.Then([window] { window->SnapCursorTick(); });
        } else if (NotesChanged) {
            TQVScore* score = &Score;
            Frame.HoldRecalculate();
            Frame.AfterChanged([score] {
                if (score->OnRecalculate) score->OnRecalculate(score);
            });
        }
    }
    // Runs even when nothing was touched, so the frame is closed on each path.
    Frame.Finish();
}

} // namespace

void TQVWindow::MoveSelectionUpDown(int steps) {
    TQVScore* score = Score();
    if (!score || steps == 0 || score->IsProtected()) return;
    // Declared before the frame and therefore destroyed after it; keep this order.
    const TForgetFreed forget(*this);
    TQVEditFrame frame(*score, UndoKind::Move);
    if (frame.Refused()) return;
    TNudge nudge(*this, *score, frame, steps);
    nudge.Gather(Targets::All);
    try {
        // If a move throws halfway, Finish still closes the frame with the pages touched so far,
        // and the exception then goes on to the caller.
        nudge.UpDown();
    } catch (...) {
        nudge.Finish(false);
        throw;
    }
    nudge.Finish(false);
}

void TQVWindow::MoveSelectionLeftRight(int steps) {
    TQVScore* score = Score();
    if (!score || steps == 0 || score->IsProtected()) return;
    const TForgetFreed forget(*this);
    TQVEditFrame frame(*score, UndoKind::MoveItems);
    if (frame.Refused()) return;
    TNudge nudge(*this, *score, frame, steps);
    nudge.Gather(Targets::Items | Targets::PageObjects | Targets::RangeNotes);
    // The first, narrower gathering takes the selection; the cursor's notes are taken only if that
    // finds nothing. CursorMode is set before any item is touched, since Touch depends on it.
    if (nudge.Items.empty()) {
        // The cursor's notes in its staff and voice.
        nudge.CursorMode = true;
        nudge.Gather(Targets::All);
    }
    try {
        nudge.LeftRight();
    } catch (...) {
        nudge.Finish(true);
        throw;
    }
    nudge.Finish(true);
}

} // namespace qv
