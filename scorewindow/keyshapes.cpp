// Resizing, heightening and tilting the selection by keys: note values
// halved or doubled, spans cut back or grown to the next event, a selected
// measure widened, stems, curves, brackets and objects made taller, beams,
// curves and line ends tilted and texts turned. Each call is one undo step.
#include "editing/commandframe.h"
#include "model/bend.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/graphics.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/oleobject.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/text.h"
#include "model/undo.h"
#include "scorewindow/keymoves.h"
#include "scorewindow/window.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace qv {

using namespace MeasureItem;

namespace {

// Values written into record fields are held to the field's range.
int16_t ClampI16(int value) {
    return static_cast<int16_t>(std::clamp<int>(value, INT16_MIN, INT16_MAX));
}
// A negative sum stops at 0 instead of wrapping to a huge unsigned value: a width of 5 reduced by
// 8 gives 0, not 65533.
uint16_t ClampU16(int value) {
    return static_cast<uint16_t>(std::clamp<int>(value, 0, UINT16_MAX));
}

// The nearest integer, halves to the even neighbour.
int RoundEven(double value) {
    // nearbyint follows the current rounding mode, so the halves-to-even rule holds under the
    // default mode: 31.5 gives 32 and 64.5 gives 64. TupletNote relies on this to turn rounded
    // ticks back into written positions.
    return static_cast<int>(std::nearbyint(value));
}

// Runs a change of an item's own record: the item is saved (and counts as
// changed) only when the record comes out different.
template <class Change> bool ChangeRecord(TQVCommand& command, TQVItem* item, Change change) {
    // The change runs first and is then taken back for the moment of saving, so Save meets the
    // item with its old record. Only the item's own record is compared and put back; whatever else
    // the change touches is neither noticed nor restored here.
    const TQVRecord before = item->Data();
    change();
    if (item->Data() == before) return false;
    const TQVRecord after = item->Data();
    item->Data() = before;
    command.Save(item);
    item->Data() = after;
    return true;
}

// The view style a note's stem is kept in: the staff's (tablature for a
// tablature staff).
TQVViewStyle StaffViewStyle(TQVScore& score, const TQVNote& note) {
    const TQVMeasure* measure = note.GetMeasure();
    const TQVPart* part = measure ? measure->Part() : nullptr;
    const TQVStaff* staff = nullptr;
    // The voice code holds the staff above its low four bits and the voice in them. A part with
    // synchronized staves is looked up by its first staff, whatever staff the code names.
    if (part) staff = part->IsSynchronized() ? part->GetStaff(0) : part->GetStaff(note.VoiceCode() >> 4);
    return score.GetStaffViewStyle(staff);
}

// The notes of a measure's beam group, in the order of the measure's
// beamed-note list.
std::vector<TQVNote*> BeamGroupNotes(TQVMeasure& measure, int group) {
    std::vector<TQVNote*> notes;
    const std::vector<TQVBeamGroup>& groups = measure.BeamGroups();
    const std::vector<TQVItem*>& list = measure.BeamedNotes();
    // Group 0 stands for no beam, so it answers an empty list just as an index past the end does.
    // Callers must expect an empty list.
    if (group <= 0 || group >= static_cast<int>(groups.size())) return notes;
    const TQVBeamGroup& entry = groups[static_cast<size_t>(group)];
    // First and Last are both inclusive. The stretch between them may also hold notes of another
    // group, so each note's own group number decides whether it is taken.
    for (size_t i = entry.First; i <= entry.Last && i < list.size(); ++i) {
        auto* note = dynamic_cast<TQVNote*>(list[i]);
        if (note && note->FBeamGroup == group) notes.push_back(note);
    }
    return notes;
}

// The beam/flag bits (4-6) of a note's beam byte for its written value.
uint8_t BeamBitsFor(int written) {
    // Only exact values match. Each halving from 32 down to 4 raises the bits by 0x10; other
    // values, such as 64 or 12, get none.
    switch (written) {
    case 4:
        return 0x40;
    case 8:
        return 0x30;
    case 16:
        return 0x20;
    case 32:
        return 0x10;
    default:
        return 0;
    }
}

// Writes the written value and the sounding length together with the beam bits that follow from
// the written value, so the three cannot drift apart. The other bits of the beam byte survive:
// 0x95 with a written value of 16 becomes 0x85 after masking, then 0xA5.
void SetNoteValue(TQVNote& note, int written, int sounding) {
    TQVRecord& r = note.Data();
    r.SetU16(NoteRec::Duration, ClampU16(written));
    r.SetU16(NoteRec::Length, ClampU16(sounding));
    r.SetU8(NoteRec::BeamFlags,
            static_cast<uint8_t>((r.U8(NoteRec::BeamFlags) & ~0x70) | BeamBitsFor(written)));
}

// Whether a tuplet of the voice overlaps From..To (half-open).
bool TupletOverlaps(const TQVMeasure& measure, const TQVVoiceRef& voice, int from, int to) {
    for (const TQVItem* item : measure.Items()) {
        if (!item || item->ItemType() != itTuplet || !SameAddress(AddressOf(measure, item), voice)) continue;
        // Touching is not overlapping: a tuplet over 64..128 does not meet the range 0..64, but it
        // does meet 0..65.
        if (StartOf(item) < to && EndOf(item) > from) return true;
    }
    return false;
}

// The marks whose value word is a length in ticks, which Span can therefore shorten or lengthen.
// Among the dynamics only the values 50 and 51 qualify, the same two whose second value
// ChangeSelectionHeight alters.
bool IsLineMarkForLength(const TQVItem& item) {
    switch (item.ItemType()) {
    case itDynamic: {
        const uint8_t v = static_cast<const TQVMark&>(item).Value();
        return v == 50 || v == 51;
    }
    case itTrill:
    case itBracket:
    case itVibrato:
    case itGuitarLine:
    case itOctaveLine:
    case itBarre:
    case itHarmonicLine:
        return true;
    default:
        return false;
    }
}

// The width and height of the boxed page objects (OLE objects, pictures,
// rectangles, ellipses, arcs, pies, chords) share their record offsets.
bool IsBoxObject(uint8_t type) {
    // The range test needs the types from itRectangle to itArcChord to stay consecutive in the
    // enumeration, with nothing but boxed objects between them.
    return type == itOleObject || type == itImage || (type >= itRectangle && type <= itArcChord);
}

// Asked together with the cast to TQVPolyline, so an object of that class but of another type is
// left alone.
bool IsPolyline(uint8_t type) {
    return type == itPolyline || type == itCurve;
}

// Grows a u16 record field by Delta, held to its range.
void GrowU16(TQVRecord& r, size_t offset, int delta) {
    r.SetU16(offset, ClampU16(r.U16(offset) + delta));
}

// The resizing of one call.
class TResize {
public:
    // Two measures of the same key press are kept. FSteps gives the direction for notes and spans,
    // and the plain count for voltas; FStep is the distance adjusted to the zoom, for offsets and
    // widths. Notes are halved or doubled once per call, however large the count is.
    TResize(TQVWindow& window, TQVScore& score, TQVCommand& command, int steps)
        : FScore(score), FCommand(command), FSteps(steps), FStep(KeyMoves::Step(steps, window.Zoom())),
          FView(score.GetEffectiveViewStyle()),
          FInsert(score.AddState == TQVAddState::asInsert && !score.FChordEntry) {}

    // Takes one entry of the work list and sends it to the handling for its type. List must be set
    // before the first note arrives, because lengthening a note hands it on to the calls that free
    // or shift events.
    void Item(TQVItem* item);
    // The work list: what a note's change frees becomes nil in it.
    std::vector<TQVItem*>* List = nullptr;
    // The part and place from which the hairpins' velocities are recomputed
    // after the relayout; nil when none changed.
    TQVPart* VelocityPart = nullptr;
    // The largest int stands for no place yet, so the first changed hairpin is earlier than it and
    // is taken.
    int VelocityMeasure = INT_MAX, VelocityTick = INT_MAX;

private:
    TQVScore& FScore;
    TQVCommand& FCommand;
    const int FSteps;
    const int FStep;
    const TQVViewStyle FView;
    const bool FInsert;
    // Notes already given a new value. Without it, a chord with three selected notes would be
    // halved three times.
    std::unordered_set<const TQVItem*> FDone;

    void Note(TQVNote& note);
    void TupletNote(TQVNote& note, TQVMark& tuplet);
    void Finish(TQVMeasure& measure, TQVNote& note, int written, int sounding);
    // A span from the item's measure and tick cut back or grown; the span
    // answered.
    int Span(const TQVItem& item, int tick, int span) const;
};

// The part finds the new end of the span, searching from the item's measure and tick. An item
// without a measure or part gets its old span back, which the callers read as nothing to do.
int TResize::Span(const TQVItem& item, int tick, int span) const {
    const TQVMeasure* measure = item.GetMeasure();
    const TQVPart* part = measure ? measure->Part() : nullptr;
    if (!part) return span;
    return FSteps < 0 ? part->ShortenSpan(measure->Index(), tick, span)
                      : part->LengthenSpan(measure->Index(), tick, span);
}

// Gives the whole chord one value and marks all its notes as done. The values are written before
// the rests are filled and the beams rebuilt, so both work from the new lengths.
void TResize::Finish(TQVMeasure& measure, TQVNote& note, int written, int sounding) {
    std::vector<TQVNote*> chord = ChordPartners(note, true);
    chord.push_back(&note);
    for (TQVNote* n : chord) {
        SetNoteValue(*n, written, sounding);
        FDone.insert(n);
    }
    measure.FillRests(false, 0, false, -1, false);
    measure.Rebeam(0, -1, true, nullptr, true);
}

// Halves or doubles a note, with its chord, outside tuplets; a note in a tuplet goes to
// TupletNote. All refusals come before the note is saved, so a refused note leaves nothing to
// undo.
void TResize::Note(TQVNote& note) {
    TQVMeasure* measure = note.GetMeasure();
    if (!measure || FDone.count(&note)) return;
    const TQVVoiceRef voice = AddressOf(*measure, &note);
    const int time = note.Position();
    const int written = note.Duration();
    const int sounding = note.Length();
    // A note owned by something other than the measure itself takes no time from the voice here:
    // it skips the tuplet search, the measure length check and the shifting or freeing of
    // neighbours.
    const bool inGroup = note.Owner() != measure;
    if (!inGroup)
        if (TQVMark* tuplet = measure->FindTupletAt(voice, time)) {
            TupletNote(note, *tuplet);
            return;
        }
    if (FSteps < 0) {
        // A written value of 16 can still become 8, but 8 is not halved further.
        if (written <= 8) return;
        FCommand.Save(&note);
        // In insert mode the freed second half is closed up. A note at 64 sounding 32 ticks loses
        // the 16 ticks from 80 on. Otherwise the gap stays, and Finish fills it with rests.
        if (FInsert && !inGroup) measure->RemoveTime(voice, time + sounding / 2, sounding / 2);
        Finish(*measure, note, written / 2, sounding / 2);
        return;
    }
    // A doubling that would not fit the 16-bit fields is refused as a whole; clamping would leave
    // a value that is not the double.
    if (sounding <= 0 || 2 * sounding > UINT16_MAX || 2 * written > UINT16_MAX) return;
    if (!inGroup) {
        // The doubled note must end within the measure: one at 64 with a written value of 32 needs
        // a measure of at least 128 ticks. A time signature of 0 sets no such limit.
        if (TimeSignatureOf(*measure) != 0 && MeasureLengthOf(*measure) < time + 2 * written) return;
        // The ticks the note would grow into must be clear of tuplets, since the steps below would
        // shift or free events in the middle of one.
        if (TupletOverlaps(*measure, voice, time + sounding, time + 2 * sounding)) return;
    }
    FCommand.Save(&note);
    // Room is made before the note grows. In insert mode later events move along by the old
    // sounding length; otherwise the events in the added half are freed. For a note at 64 sounding
    // 32 that half is 96..128.
    if (!inGroup) {
        if (FInsert)
            measure->InsertTime(voice, time + sounding, List, sounding);
        else
            KeyMoves::FreeEventsInRange(*measure, voice, time + sounding, time + 2 * sounding, List);
    }
    Finish(*measure, note, written * 2, sounding * 2);
}

// Halves or doubles a note inside a tuplet, where n written units sound in the time of b. The
// written value changes by two, but the sounding length is worked out again from the tuplet's
// start, so rounded ticks do not add up to an error over several notes. Insert mode plays no part
// here: events in the way are always freed.
void TResize::TupletNote(TQVNote& note, TQVMark& tuplet) {
    TQVMeasure& measure = *note.GetMeasure();
    const int n = tuplet.Value();
    const int b = GetTupletBase(tuplet);
    const int start = tuplet.Position();
    const int time = note.Position();
    const int written = note.Duration();
    if (n <= 0 || b <= 0) return;
    int value;
    if (FSteps < 0) {
        // Inside a tuplet one more halving is allowed than outside it: 8 may still become 4.
        if (written <= 4) return;
        value = written / 2;
    } else {
        // With a value word of 32, a written 32 may double to 64, but a written 64 is refused.
        if (written >= 2 * tuplet.ValueWord()) return;
        value = written * 2;
    }
    // Turns the sounding place back into written units. With 3 in the time of 2 from tick 0, a
    // note at 21 gives 31.5, rounded to 32. An odd result drops to the even number below, so a
    // note at 22 also gives 32.
    int u = RoundEven(static_cast<double>(time - start) * n / b);
    u = (u / 2) * 2;
    // The new end is computed and the start subtracted. Continuing the example, doubling a written
    // 32 gives (32 + 64) * 2 / 3 = 64, less 21, so 43 ticks; halving it gives 32 less 21, so 11.
    const int sounding = RoundEven(static_cast<double>(u + value) * b / n) + start - time;
    if (sounding <= 0) return;
    FCommand.Save(&note);
    // Only growth past the old end frees anything, and only from the old end to the new one, so
    // the note itself and its chord are outside the range.
    if (FSteps > 0 && time + sounding > time + note.Length())
        KeyMoves::FreeEventsInRange(measure, AddressOf(measure, &note), time + note.Length(), time + sounding,
                                    List);
    Finish(measure, note, value, sounding);
}

void TResize::Item(TQVItem* item) {
    if (!item || FDone.count(item)) return;
    const uint8_t t = item->ItemType();
    if (t == itNote) {
        if (auto* note = dynamic_cast<TQVNote*>(item)) Note(*note);
        return;
    }
    if (auto* liga = dynamic_cast<TQVLiga*>(item)) {
        auto* start = dynamic_cast<TQVNote*>(liga->Owner());
        if (!start) return;
        const int stored = liga->Data().U16(LigaRec::Span);
        // A stored span of 0 means the length of the start note, so stepping begins from that
        // length. For the same reason a new span of 0 is refused below: stored, it would read as
        // the note's length again.
        const int span = stored != 0 ? stored : start->Length();
        const int next = Span(*start, start->Position(), span);
        if (next == span || next <= 0) return;
        FCommand.Save(liga);
        liga->Data().SetU16(LigaRec::Span, ClampU16(next));
        // Control points shaped for the old span do not suit the new one, so they are cleared
        // before the curve is fitted again.
        liga->SetControl1X(FView, 0);
        liga->SetControl1Y(FView, 0);
        liga->SetControl2X(FView, 0);
        liga->SetControl2Y(FView, 0);
        FScore.FitLiga(liga, FView);
        return;
    }
    if (t == itLyric || t == itExpression) {
        const int extender = item->Data().U16(LyricRec::Extender);
        const int next = Span(*item, item->Data().U16(LyricRec::Position), extender);
        // Unlike a curve's span, an extender may go down to 0.
        if (next == extender || next < 0) return;
        FCommand.Save(item);
        item->Data().SetU16(LyricRec::Extender, ClampU16(next));
        return;
    }
    if (auto* mark = dynamic_cast<TQVMark*>(item)) {
        switch (t) {
        case itClef:
        case itKeySignature:
            // The end offset of clefs and key signatures is changed in the composition style
            // whatever view is shown, while the marks below use the current view's.
            ChangeRecord(FCommand, mark, [&] {
                mark->SetEndOffsetX(TQVViewStyle::vsComposition,
                                    ClampI16(mark->GetEndOffsetX(TQVViewStyle::vsComposition) + FStep));
            });
            return;
        case itMultiRest:
        case itTuplet:
        case itTremolo:
            ChangeRecord(FCommand, mark,
                         [&] { mark->SetEndOffsetX(FView, ClampI16(mark->GetEndOffsetX(FView) + FStep)); });
            return;
        case itVolta:
            // Voltas change by the plain count, not by the zoomed distance. A count that would
            // fall below 1 is refused, not cut to 1: 3 with five steps back stays 3.
            if (mark->ValueWord() + FSteps >= 1)
                ChangeRecord(FCommand, mark,
                             [&] { mark->SetValueWord(ClampU16(mark->ValueWord() + FSteps)); });
            return;
        default:
            break;
        }
        if (!IsLineMarkForLength(*mark)) return;
        const int length = mark->ValueWord();
        const int next = Span(*mark, mark->Position(), length);
        if (next == length || next < 0) return;
        FCommand.Save(mark);
        mark->SetValueWord(ClampU16(next));
        if (t == itDynamic && FScore.AutoVelocity) {
            TQVMeasure* measure = mark->GetMeasure();
            const int index = measure->Index();
            // Keeps the earliest changed hairpin, by measure and then by tick: measure 2 tick 128
            // replaces measure 3 tick 64. One recomputation from there covers the later ones in
            // that part.
            if (index < VelocityMeasure || (index == VelocityMeasure && mark->Position() < VelocityTick)) {
                VelocityPart = measure->Part();
                VelocityMeasure = index;
                VelocityTick = mark->Position();
            }
        }
        return;
    }
    if (t == itBend) {
        ChangeRecord(FCommand, item, [&] {
            TQVRecord& r = item->Data();
            // Each segment is judged alone, and one that would leave 1..65535 keeps its value
            // while the others move. With a step of -4, segments 10, 3 and 20 become 6, 3 and 16.
            for (size_t offset : {BendRec::Segment1, BendRec::Segment2, BendRec::Segment3}) {
                const int value = r.U16(offset) + FStep;
                if (value > 0 && value <= UINT16_MAX) r.SetU16(offset, static_cast<uint16_t>(value));
            }
        });
        return;
    }
    if (IsBoxObject(t)) {
        ChangeRecord(FCommand, item, [&] { GrowU16(item->Data(), RectRec::Width, FStep); });
        return;
    }
    if (auto* line = dynamic_cast<TQVLine*>(item)) {
        ChangeRecord(FCommand, line, [&] { line->SetX2(FView, ClampI16(line->GetX2(FView) + FStep)); });
        return;
    }
    if (auto* poly = dynamic_cast<TQVPolyline*>(item); poly && IsPolyline(t)) {
        ChangeRecord(FCommand, poly, [&] {
            // The width is written first, so the points are arranged for the new size.
            poly->SetWidth(FView, ClampU16(poly->GetWidth(FView) + FStep));
            poly->ArrangePoints(FView, 0);
        });
    }
}

// The first selected whole measure (its piece and index); false when none.
bool FirstSelectedMeasure(const TQVScoreView& view, TQVPiece*& piece, int& index, TQVCalcItem*& entry) {
    // Pieces are searched in selection order and their measures by rising index. The three results
    // are written only when a measure is found.
    for (const auto& record : view.FSelPieces) {
        if (!record || !record->Piece) continue;
        for (int m = 0; m < record->MeasureCount(); ++m) {
            const std::vector<TQVCalcItem*>* list = std::as_const(*record).MeasureList(m);
            if (!list) continue;
            for (TQVCalcItem* e : *list)
                if (e && e->Kind == CalcKind::MeasureHandle) {
                    piece = record->Piece;
                    index = m;
                    entry = e;
                    return true;
                }
        }
    }
    return false;
}

} // namespace

// A selected whole measure takes precedence: then only its space is changed and no item is
// resized. Otherwise the selected items, or the notes at the cursor when there are none, go
// through TResize.
void TQVWindow::ResizeSelection(int steps) {
    TQVScore* score = Score();
    if (!score || steps == 0 || score->IsProtected()) return;
    // Declared before the command, so it is destroyed after it on every way out, early returns
    // included.
    const TForgetFreed forget(*this);
    TQVPiece* piece = nullptr;
    int index = 0;
    TQVCalcItem* entry = nullptr;
    // Looked up before the command is opened, because the answer decides which kind of undo step
    // it is.
    const bool widen = FirstSelectedMeasure(*this, piece, index, entry);
    TQVCommand command(*score, widen ? UndoKind::Move : UndoKind::Resize);
    if (command.Refused()) return;
    const int step = KeyMoves::Step(steps, Zoom());

    if (widen) {
        // Only this one measure is widened: its own space in the part
        // views, its column's in the score views.
        TQVItem* holder = nullptr;
        size_t offset = 0;
        if (score->GetEffectiveViewStyle() != TQVViewStyle::vsComposition) {
            TQVPart* part = score->GetActivePart();
            if (!part || part->Piece() != piece) return;
            // The selected measure may lie beyond those the part holds. With 3 measures and index
            // 5, measures 3, 4 and 5 are made, each reported to the frame as inserted.
            for (int m = part->GetMeasureCount(); m <= index; ++m)
                command.Frame().Inserted(part->EnsureMeasure(m));
            holder = part->GetMeasure(index);
            offset = MeasureRec::SpaceAfter;
        } else {
            for (int c = piece->GetColumnCount(); c <= index; ++c)
                command.Frame().Inserted(piece->EnsureColumn(c));
            holder = piece->GetColumn(index);
            offset = ColumnRec::SpaceAfter;
        }
        if (!holder) return;
        // This goes to the frame directly, without ChangeRecord, so the change has to be marked by
        // hand. The save must come before the write.
        command.Frame().Save(holder);
        command.MarkChanged();
        holder->Data().SetI16(offset, ClampI16(holder->Data().I16(offset) + step));
        command.LowerMinPage(std::max(0, CalcPageIndex(*entry)));
        command.Frame().HoldRecalculate();
        command.Frame().ThenRecalculate();
        command.End();
        return;
    }

    std::vector<TQVItem*> items = command.WalkSelection();
    if (items.empty()) {
        // The notes of the cursor's voice at the cursor (on the first staff
        // of a part whose staves are synchronized).
        const TQVPart* part = score->GetActivePart();
        const int staff = part && part->IsSynchronized() ? 0 : FCursorStaff;
        // The same packing that StaffViewStyle takes apart: staff 1 and voice 2 give 18.
        const int code = staff * 16 + FCursorVoice;
        items = command.CursorItems(
            [code](TQVItem& item) { return item.ItemType() == itNote && VoiceCodeOf(&item) == code; });
    }
    // Notes last: what a note's longer value frees (notes of the list
    // included, with what hangs from them) is not met again.
    std::stable_partition(items.begin(), items.end(),
                          [](const TQVItem* item) { return !item || item->ItemType() != itNote; });
    TResize resize(*this, *score, command, steps);
    resize.List = &items;
    // Entries are read from the list by index at their turn, since an earlier note may have turned
    // later ones into nil; Item skips those.
    for (size_t i = 0; i < items.size(); ++i)
        resize.Item(items[i]);
    if (command.Changed()) {
        command.Frame().HoldRecalculate();
        if (TQVPart* part = resize.VelocityPart) {
            const int measure = resize.VelocityMeasure, tick = resize.VelocityTick;
            TQVEditFrame& frame = command.Frame();
            // The update is queued, not run here. It holds the frame by reference, so it has to
            // run while the command is alive; the place is copied into it.
            frame.Then([part, &frame, measure, tick] {
                part->UpdateVelocitiesFrom(measure, tick, true, frame.Record());
            });
        }
        command.Frame().ThenRecalculate();
    }
    command.End();
}

void TQVWindow::ChangeSelectionHeight(int steps) {
    TQVScore* score = Score();
    if (!score || steps == 0 || score->IsProtected()) return;
    TQVCommand command(*score, UndoKind::ChangeHeight);
    if (command.Refused()) return;
    // The zoomed distance serves offsets, extents and sizes; stems and the bounded values move by
    // the plain count.
    const int step = KeyMoves::Step(steps, Zoom());
    const TQVViewStyle vs = score->GetEffectiveViewStyle();
    std::unordered_set<const TQVItem*> done;
    // Changes a counted value within low..high and touches the record only if the value differs.
    // At a bound, further steps leave no change behind.
    auto bounded = [&](TQVItem* item, auto get, auto set, int low, int high) {
        const int value = get();
        const int next = std::clamp(value + steps, low, high);
        if (next != value) ChangeRecord(command, item, [&] { set(next); });
    };

    for (TQVCalcItem* calc :
         command.SelectedCalcItems(Targets::Items | Targets::PageObjects | Targets::RangeNotes)) {
        TQVItem* item = calc ? calc->Item : nullptr;
        // One item may be drawn by several calculated entries, and chord partners are handled with
        // the first note met, so each item is changed once.
        if (!item || !done.insert(item).second) continue;
        const uint8_t t = item->ItemType();
        if (auto* note = dynamic_cast<TQVNote*>(item); note && t == itNote) {
            const TQVViewStyle style = StaffViewStyle(*score, *note);
            const int length = note->GetStemLength(style);
            // The sign depends on the stem's direction, so the tip moves the same way in both
            // cases: with steps of -2, a length of 20 becomes 22 on an upward stem and 18 on a
            // downward one. Anything below 1 is stored as 0.
            int next = note->IsStemUp(style) ? length - steps : length + steps;
            if (next < 1) next = 0;
            // The whole chord takes the length worked out from this one note, even where its
            // partners had other lengths.
            std::vector<TQVNote*> chord = ChordPartners(*note);
            chord.push_back(note);
            for (TQVNote* n : chord) {
                done.insert(n);
                ChangeRecord(command, n, [&] { n->SetStemLength(style, next); });
            }
            continue;
        }
        if (auto* liga = dynamic_cast<TQVLiga*>(item)) {
            ChangeRecord(command, liga, [&] {
                // Both control points move by the same amount and the ends stay, so the curve gets
                // deeper or flatter without tilting.
                liga->SetControl1Y(vs, ClampI16(liga->GetControl1Y(vs) + step));
                liga->SetControl2Y(vs, ClampI16(liga->GetControl2Y(vs) + step));
            });
            continue;
        }
        if (auto* mark = dynamic_cast<TQVMark*>(item)) {
            auto word = [&](int low, int high) {
                bounded(
                    mark, [&] { return int(mark->ValueWord()); },
                    [&](int v) { mark->SetValueWord(static_cast<uint16_t>(v)); }, low, high);
            };
            switch (t) {
            case itAccolade:
                word(0, 100);
                break;
            case itArpeggio:
                word(1, 100);
                break;
            case itHang:
            case itHandDirection:
            case itBarreBracket:
                word(1, 1000);
                break;
            case itDynamic:
                if (mark->Value() == 50 || mark->Value() == 51)
                    bounded(
                        mark, [&] { return int(mark->Data().U8(MarkRec::SecondValue)); },
                        [&](int v) { mark->Data().SetU8(MarkRec::SecondValue, static_cast<uint8_t>(v)); }, 0,
                        96);
                break;
            case itClef:
            case itTempo:
            case itMultiRest:
            case itBracket:
            case itStringNumber:
            case itOctaveLine:
            case itBarre:
            case itVolta:
            case itTuplet:
                ChangeRecord(command, mark,
                             [&] { mark->SetExtent(vs, ClampI16(mark->GetExtent(vs) + step)); });
                break;
            default:
                break;
            }
            continue;
        }
        if (t == itBend) {
            const int height = item->Data().I16(BendRec::Height);
            // The step is subtracted here, so a positive one lowers the bend. A result of 0 or
            // less is refused: a height of 10 with a step of 4 becomes 6, with a step of 10 it
            // stays 10.
            if (height - step > 0)
                ChangeRecord(command, item,
                             [&] { item->Data().SetI16(BendRec::Height, ClampI16(height - step)); });
            continue;
        }
        if (IsBoxObject(t)) {
            ChangeRecord(command, item, [&] { GrowU16(item->Data(), RectRec::Height, step); });
            continue;
        }
        if (auto* line = dynamic_cast<TQVLine*>(item)) {
            ChangeRecord(command, line, [&] { line->SetY2(vs, ClampI16(line->GetY2(vs) + step)); });
            continue;
        }
        if (auto* poly = dynamic_cast<TQVPolyline*>(item); poly && IsPolyline(t)) {
            ChangeRecord(command, poly, [&] {
                poly->SetHeight(vs, ClampU16(poly->GetHeight(vs) + step));
                poly->ArrangePoints(vs, 0);
            });
        }
    }
    command.End();
}

// Moves one end of each selected thing while the other stays, or turns it if it is a text. The
// plain count is used throughout, without regard to the zoom.
void TQVWindow::TiltSelection(int steps) {
    TQVScore* score = Score();
    if (!score || steps == 0 || score->IsProtected()) return;
    TQVCommand command(*score, UndoKind::Resize);
    if (command.Refused()) return;
    const TQVViewStyle vs = score->GetEffectiveViewStyle();
    std::unordered_set<const TQVItem*> done;

    for (TQVItem* item : command.SelectedItems(Targets::All)) {
        if (!item || !done.insert(item).second) continue;
        const uint8_t t = item->ItemType();
        if (auto* note = dynamic_cast<TQVNote*>(item); note && t == itNote) {
            TQVMeasure* measure = note->GetMeasure();
            if (!measure || note->Owner() != measure || note->FBeamGroup == 0) continue;
            const std::vector<TQVNote*> group = BeamGroupNotes(*measure, note->FBeamGroup);
            if (group.empty()) continue;
            // The group is marked as done as a whole; otherwise every selected note of it would
            // tilt the same beam again.
            for (TQVNote* n : group)
                done.insert(n);
            TQVNote* last = group.back();
            // Only the last note's stem changes, which is what slants the beam. Positive steps
            // shorten it, down to 0 at the least.
            const int next = last->GetStemLength(vs) - steps;
            ChangeRecord(command, last, [&] { last->SetStemLength(vs, std::max(next, 0)); });
            continue;
        }
        if (auto* liga = dynamic_cast<TQVLiga*>(item)) {
            ChangeRecord(command, liga, [&] { liga->SetEndY(vs, ClampI16(liga->GetEndY(vs) + steps)); });
            continue;
        }
        if (t == itLyric || t == itExpression || t == itPartName || t == itText) {
            // Texts keep their angle at another record offset than lyrics, expressions and part
            // names.
            const size_t offset = t == itText ? TextRec::Angle : LyricRec::Rotation;
            int angle = item->Data().U16(offset) - steps;
            // The angle is carried round the circle: 10 less 15 gives 355, and 355 plus 10 gives
            // 5. Exactly 360 is kept as it is.
            if (angle > 360) angle -= 360;
            if (angle < 0) angle += 360;
            ChangeRecord(command, item, [&] { item->Data().SetU16(offset, static_cast<uint16_t>(angle)); });
            continue;
        }
        if (auto* mark = dynamic_cast<TQVMark*>(item)) {
            switch (t) {
            case itTuplet:
            case itDynamic:
            case itTrill:
            case itBracket:
            case itVibrato:
            case itStringNumber:
            case itGuitarLine:
            case itOctaveLine:
            case itBarre:
            case itHarmonicLine:
                ChangeRecord(command, mark,
                             [&] { mark->SetEndOffsetY(vs, ClampI16(mark->GetEndOffsetY(vs) + steps)); });
                break;
            default:
                break;
            }
        }
    }
    // Read before End closes the command; the cursor is snapped only afterwards, and only if
    // something changed and a page was affected.
    const bool changed = command.Changed() && command.MinPage() < NoPage;
    command.End();
    if (changed) SnapCursorTick();
}

} // namespace qv
