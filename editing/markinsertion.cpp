// Mark insertion at the editing cursor: a new mark of a type, or the mark of
// that type already there changed (several types step through their
// variants); timed voice marks, measure repeats and tuplets take their place
// in the voice like notes. Also the auxiliary note, the bend and the fret
// count of tablature entry.
#include "editing/editing.h"

#include "editing/editframe.h"
#include "editing/markinsertion.h"
#include "layout/layoutrecords.h"
#include "model/bend.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/itemfields.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/voice.h"
#include "platform/base/exception.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qv {

using namespace MeasureItem;
using namespace MarkInsertion;

namespace {

// Flags bit 6: step an existing mark of the type through its variants.
constexpr uint8_t CycleFlag = 0x40;
// EnsureCursorMeasure throws once the wanted column lies this far past the part's measure count.
// With 4 measures, column 10003 still passes and needs 10000 new measures, while column 10004
// throws.
constexpr int MaxAppendedMeasures = 10000;

bool OneOf(uint8_t type, std::initializer_list<uint8_t> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// Marks that stand at the end of their measure.
bool EndOfMeasureMark(uint8_t type) {
    // InsertMark gives these types, and a clef placed at a bar line, the last tick of the measure
    // instead of the cursor's tick, provided the column has a layout.
    return OneOf(type, {itDaCapo, itDalSegno, itRepeatEnd, itSectionEnd, itPieceEnd});
}

// The marks of a voice that a new tuplet moves with its notes.
bool TupletVoiceMark(uint8_t type) {
    return OneOf(type, {itClef,         itGraceGroup, itHarmonicHead, itDynamic,       itArpeggio,
                        itHang,         itTrill,      itTurn,         itMordent,       itFermata,
                        itArticulation, itBracket,    itVibrato,      itPedal,         itStringNumber,
                        itBreath,       itGuitarLine, itOpenHiHat,    itHalfOpenHiHat, itBowDirection,
                        itStopped,      itStaccato,   itPortamento,   itTremolo,       itHandDirection,
                        itUserSymbol,   itMark162,    itOctaveLine,   itBarre,         itHarmonicLine,
                        itBarreBracket, itVoiceNumber});
}

bool NoteOrRest(const TQVItem* item) {
    return IsNote(item) || item->ItemType() == itRest;
}

// The next value of a cycle, given as the pairs old -> new; Value for an
// existing value outside the cycle.
int Step(std::initializer_list<std::pair<int, int>> cycle, int old, int value) {
    // The pairs need not close the circle. The fermata cycle has no pair starting at 8, so an
    // existing 8 takes the requested value, and a request for 0 starts it over.
    for (const auto& [from, to] : cycle)
        if (from == old) return to;
    return value;
}

// The value an existing mark of the type takes when it is reused for an
// insertion of Value with Flags; -1 when the insertion makes a new mark.
int ReusedValue(uint8_t type, int old, int value, uint8_t flags) {
    // FindReused asks this for each mark at the right place. A result of -1 makes it look further
    // along the measure, and a new mark is made when no candidate is left. Any other result
    // becomes the value of the existing mark.
    const bool cycle = (flags & CycleFlag) != 0;
    switch (type) {
    case itDynamic:
        if (!cycle) return -1;
        // These two swap when the existing mark has exactly the requested value: 50 asked on 50
        // gives 51. A request for 50 beside an existing 51 does not match and returns -1.
        if (value == 50 || value == 51) {
            if (old != value) return -1;
            return value == 50 ? 51 : 50;
        }
        switch (value) {
        case 6:
            // Repeated requests for 6 run 6, 5, 7, 8 and back to 6. An existing 4 enters the
            // circle at 6, and values outside 4 to 8 are left alone so that a different dynamic at
            // the same tick survives.
            if (old < 4 || old > 8) return -1;
            return Step({{6, 5}, {5, 7}, {7, 8}, {8, 6}, {4, 6}}, old, value);
        case 11:
            if (old < 9 || old > 11) return -1;
            return Step({{11, 9}, {9, 10}, {10, 11}}, old, value);
        case 12:
            if (old != 12 && old != 13) return -1;
            return old == 12 ? 13 : 12;
        case 0:
            // The circle here is 0, 3, 1, 2, 0. The values 6 and 4 are a way in: 6 becomes 4, and
            // the next request turns 4 into 0. An existing 5 is refused, although it lies between
            // accepted values.
            if (!OneOf(static_cast<uint8_t>(old), {0, 1, 2, 3, 4, 6})) return -1;
            return Step({{0, 3}, {3, 1}, {1, 2}, {2, 0}, {6, 4}, {4, 0}}, old, value);
        default:
            return -1;
        }
    case itArpeggio:
    case itVibrato:
    case itMark162:
        return cycle ? Step({{0, 1}, {1, 2}, {2, 0}}, old, value) : value;
    case itHang:
    case itTurn:
    case itBracket:
    case itPedal:
    case itBowDirection:
        // Both the requested value and the cycle flag are ignored for an existing mark of these
        // types: 1 becomes 0 and everything else becomes 1, so repeating the insertion toggles it.
        return old == 1 ? 0 : 1;
    case itTrill:
        return cycle ? Step({{1, 2}, {2, 3}, {3, 4}, {4, 1}}, old, value) : value;
    case itMordent:
    case itOctaveLine:
        return cycle ? Step({{0, 1}, {1, 2}, {2, 3}, {3, 0}}, old, value) : value;
    case itFermata:
        return cycle ? Step({{0, 1}, {1, 5}, {5, 6}, {6, 7}, {7, 8}}, old, value) : value;
    case itFingering: {
        if (!cycle) return -1;
        if (value == 0) return old == 0 ? 0 : -1;
        // Values 1 to 5 and 11 to 15 are two forms of the same number, and n is the lower form. A
        // request for 3 or 13 gives n = 3, which turns an existing 3 into 13 and an existing 13
        // into 3. Another number at the tick returns -1, so several fingerings can stand together.
        const int n = value > 10 ? value - 10 : value;
        if (n < 1 || n > 5 || (value != n && value != n + 10)) return -1;
        if (old == n) return n + 10;
        if (old == n + 10) return n;
        return -1;
    }
    default:
        // Without a cycle of its own, an existing mark simply takes the requested value, with or
        // without the cycle flag. Repeating such an insertion changes the mark in place rather
        // than adding a second one.
        return value;
    }
}

// Whether an item belongs to the key's voice: part, voice identifier and
// staff (the key's first four bytes).
bool OfVoice(const TQVMeasure& measure, const TQVItem* item, const TQVVoiceRef& key) {
    return SameAddress(AddressOf(measure, item), key);
}

// The whole key, its voice index too.
bool OfKey(const TQVMeasure& measure, const TQVItem* item, const TQVVoiceRef& key) {
    // A voice byte holds the voice index in its low four bits and the staff index in its high
    // four: 0x21 is voice 1 on staff 2. The address comparison leaves the index out, so it is
    // checked here.
    return OfVoice(measure, item, key) && (VoiceCodeOf(item) & 15) == key.VoiceIndex;
}

// The vertical offset of a voice's symbols on a staff of exactly two voices.
bool TwoVoiceOffset(TQVScore& score, const TQVPart& part, const TQVVoiceRef& key, int16_t& offset) {
    // Voice index 0 gets the negative offset and every other index the positive one: a RestOffset
    // of 40 gives -40 and 40. On false the caller's offset is left untouched.
    const TQVStaff* staff = part.GetStaff(key.StaffIndex);
    if (!staff || staff->GetVoiceCount() != 2) return false;
    const int restOffset = static_cast<int16_t>(score.Settings().U16(ScoreRec::RestOffset));
    offset = static_cast<int16_t>(key.VoiceIndex != 0 ? restOffset : -restOffset);
    return true;
}

void FreeDots(TQVItem* item) {
    auto* attached = dynamic_cast<TQVAttachedItems*>(item);
    if (!attached) return;
    // Counts down so that a child leaving the list does not shift those still to be visited.
    for (int i = attached->GetChildCount() - 1; i >= 0; --i)
        if (attached->GetChild(i)->ItemType() == itDots) delete attached->GetChild(i);
}

// Snapshots a measure's column and frees its multi-measure rests.
void ClearColumnMultiRests(TQVEditFrame& frame, const TQVMeasure& measure) {
    // The column is saved before its rests go, so that the undo step holds the earlier state. A
    // measure without a part, a piece or a column has nothing to clear.
    const TQVPart* part = measure.Part();
    TQVColumn* column = part && part->Piece() ? part->Piece()->GetColumn(measure.Index()) : nullptr;
    if (!column) return;
    frame.Save(column);
    column->DeleteMultiRests();
}

} // namespace

// --- the cursor's measure and key ---------------------------------------------------

TQVVoiceRef MarkInsertion::CursorKey(TQVScore& score, const TQVScoreView& view, const TQVPart& part) {
    TQVVoiceRef key;
    key.PartIndex = static_cast<uint8_t>(part.PartIndex());
    // A cursor without a staff or voice has a negative index, which would wrap to a large number
    // in the byte. It counts as index 0 instead.
    key.StaffIndex = static_cast<uint8_t>(std::max(0, view.FCursorStaff));
    key.VoiceIndex = static_cast<uint8_t>(std::max(0, view.FCursorVoice));
    if (const TQVVoice* voice = score.GetCurrentVoice())
        key.VoiceId = static_cast<uint16_t>(voice->VoiceId());
    return key;
}

TQVMeasure* MarkInsertion::EnsureCursorMeasure(TQVEditFrame& frame, int column) {
    TQVPart* part = frame.Score().GetActivePart();
    const TQVScoreView* view = frame.View();
    if (!part || !view) return nullptr;
    // A negative argument stands for the cursor's own measure. If that is negative too there is no
    // place to insert, and the callers get null.
    if (column < 0) column = view->FCursorMeasure;
    if (column < 0) return nullptr;
    // As for columns, at most so many measures are appended in one step.
    if (column - part->GetMeasureCount() >= MaxAppendedMeasures) throw EQVError("List index out of bounds");
    return frame.EnsureMeasure(*part, column);
}

TQVMeasure* MarkInsertion::EnsureSavedCursorMeasure(TQVEditFrame& frame) {
    TQVMeasure* measure = EnsureCursorMeasure(frame);
    frame.Save(measure);
    return measure;
}

void MarkInsertion::SetMarkFont(TQVMark& mark, const TQVPresentation& p, double styleScale) {
    TQVRecord& r = mark.Data();
    const auto* style = dynamic_cast<const TQVMark*>(p.StyleItem);
    // The style item wins over the presentation's own font when UseFontStyle is set. Its size is
    // copied as it is for a scale of 0, or scaled and rounded to a whole number: size 12 at 80
    // percent is 9.6 and becomes 10.
    if (style && p.UseFontStyle) {
        mark.Text = style->Text;
        // A column mark's size follows the score's scale (rounded).
        mark.SetFontSize(styleScale > 0 ? static_cast<float>(std::lround(style->FontSize() * styleScale / 100))
                                        : style->FontSize());
        r.SetU8(MarkRec::FontStyle, style->Data().U8(MarkRec::FontStyle));
        return;
    }
    // Text carries the font name here, so a caller that keeps other text in that field has to
    // write it after this call. Line marks and voltas get size 0 instead of the presentation's
    // size.
    mark.Text = p.FontName;
    const bool lineMark = IsLineMarkType(mark.ItemType()) || mark.ItemType() == itVolta;
    mark.SetFontSize(lineMark ? 0.0f : static_cast<float>(std::lround(p.FontSize)));
    r.SetU8(MarkRec::FontStyle, p.FontStyle);
}

// --- InsertMark -------------------------------------------------------------------

namespace {

// One insertion of a mark: the arguments, the cursor's measure and key, and
// the frame that records and ends it.
struct TMarkInsertion {
    TQVScore& Score;
    TQVEditFrame& Frame;
    TQVMeasure& Measure;
    TQVPart& Part;
    TQVVoiceRef Key;
    uint8_t Type;
    // Starts as the requested value but may change before it is written: FindReused puts the
    // reused value here, and InsertMark replaces it for itHideStaff. SetCommonFields therefore has
    // to run after both.
    int Value;
    // Becomes the mark's value word. PlaceTimedMark replaces it with the length in ticks, and
    // InsertMark with the written note value of a tuplet.
    int Data;
    uint8_t Flags;
    int Tick = 0;
    bool BarLine = false;

    // Chord entry counts as overwriting even while the score's add state is asInsert.
    bool InsertMode() const { return Score.AddState == TQVAddState::asInsert && !Score.FChordEntry; }

    // The mark carries the key's voice but is not in the measure's list yet. The caller has to
    // insert it, after working out the index from the list as it then stands.
    TQVMark* NewMark(uint8_t type) {
        auto* mark = dynamic_cast<TQVMark*>(Measure.NewUnlistedItem(type));
        if (!mark) return nullptr;
        mark->Data().SetU8(MarkRec::VoiceCode, VoiceByte(Key));
        mark->VoiceRef = Key;
        return mark;
    }

    // Whether the staff of the key is hidden in the column's layout.
    bool StaffHidden() const {
        // Without a layout for this part and staff the staff counts as shown, so a first
        // itHideStaff mark gets the value 1.
        const TQVColumnLayout* layout = LayoutOf(Measure);
        const size_t part = static_cast<size_t>(Part.PartIndex());
        if (!layout || part >= layout->Parts.size()) return false;
        const auto& staves = layout->Parts[part].Staves;
        if (Key.StaffIndex >= staves.size()) return false;
        const TQVStaffLayout& staff = staves[Key.StaffIndex];
        return staff.Carried != 0 || staff.Hidden;
    }

    // The first mark of the measure that the insertion changes instead of
    // making a new one; Value becomes the value it takes.
    TQVMark* FindReused() {
        // These types may stand several times at one place, so an insertion of them makes a new
        // mark each time.
        if (OneOf(Type, {itAccolade, itStaffLines, itStringNumber, itLegato, itBeatRepeat})) return nullptr;
        for (TQVItem* item : Measure.Items()) {
            auto* mark = item->ItemType() == Type ? dynamic_cast<TQVMark*>(item) : nullptr;
            if (!mark) continue;
            const bool atTick = StartOf(mark) == Tick;
            bool place = false;
            // How closely a mark must match depends on what it governs. A clef or itHideStaff mark
            // belongs to the whole staff, so the voice is not compared; a measure repeat matches
            // at any tick of its voice; a multi-measure rest matches anywhere in the measure. The
            // rest need the same staff, voice and tick.
            switch (Type) {
            case itClef:
            case itHideStaff:
                place = (VoiceCodeOf(mark) >> 4) == Key.StaffIndex && atTick;
                break;
            case itMeasureRepeat:
                place = OfVoice(Measure, mark, Key);
                break;
            case itMultiRest:
                place = true;
                break;
            default:
                place = OfKey(Measure, mark, Key) && atTick;
                break;
            }
            if (!place) continue;
            const int value = ReusedValue(Type, mark->Value(), Value, Flags);
            if (value < 0) continue;
            Value = value;
            return mark;
        }
        return nullptr;
    }

    // A timed voice mark placed into the voice as a note is in overwrite
    // mode; nil when a tuplet covers the tick or the same mark is there.
    TQVMark* PlaceTimedMark() {
        // Value 1 gives 128 ticks, 2 gives 64 and everything else 256. Data takes the same number
        // because SetCommonFields later writes it over the value word set below.
        const int length = Value == 1 ? 128 : Value == 2 ? 64 : 256;
        Data = length;
        if (Measure.FindTupletAt(Key, Tick)) return nullptr;
        TQVItem* first = nullptr;
        for (TQVItem* item : Measure.Items()) {
            if (!NoteOrRest(item) && item->ItemType() != itBeatRepeat) continue;
            const int at = StartOf(item);
            // At the tick itself, items with a lower voice identifier are passed over. The item
            // found may still belong to another voice or start later, which is why the test for
            // the same slot checks voice, tick and length again.
            if (at < Tick || (at == Tick && AddressOf(Measure, item).VoiceId < Key.VoiceId)) continue;
            first = item;
            break;
        }
        const bool same =
            first && OfVoice(Measure, first, Key) && StartOf(first) == Tick && LengthOf(first) == length;
        // Both refusals come before the measure is saved, so a declined insertion leaves the
        // measure as it was.
        if (same && first->ItemType() == itBeatRepeat) return nullptr;

        Frame.Save(&Measure);
        int end = -1;
        if (same) {
            // A note, or a rest, of exactly the new length gives up its slot whole, so nothing
            // around it has to be cleared and no gap is left behind.
            delete first;
            end = Tick + length;
        } else {
            end = Measure.ClearRange(Key, Tick, nullptr, length);
        }
        ClearColumnMultiRests(Frame, Measure);
        TQVMark* mark = NewMark(itBeatRepeat);
        if (!mark) return nullptr;
        mark->SetPosition(static_cast<uint16_t>(Tick));
        mark->SetValueWord(static_cast<uint16_t>(length));
        const int index = Score.FindItemInsertIndex(&Measure, Key, false, 0, Tick);
        Measure.InsertItem(index, mark);
        // The staff remembers the voice its rests show in.
        Frame.SaveProperties(ObjectKind::Staff, Part.GetStaff(Key.StaffIndex));
        Measure.UpdateMultiVoiceFlags(Key.StaffIndex, true);
        const int measureLength = MeasureLengthOf(Measure);
        // An end of zero or less is taken as the end of the measure. When the cleared range is
        // longer than the mark, the remainder is filled: a mark of 64 ticks at tick 0 with an end
        // of 256 leaves 64 to 256 for FillGap, whose items go in right behind the mark.
        if (end <= 0) end = measureLength;
        if (Tick + length < end) Measure.FillGap(Key, Tick + length, measureLength, index + 1, end);
        return mark;
    }

    // Frees the voice's notes, rests, timed marks and tuplets of a measure,
    // with the multi-measure rests of its column.
    void ClearVoice(TQVMeasure& measure) {
        Frame.Save(&measure);
        Score.RemoveVoiceItems(&measure, Key);
        ClearColumnMultiRests(Frame, measure);
    }

    // The look and the values every mark made or changed here takes.
    void SetCommonFields(TQVMark& mark, const TQVPresentation& p, const std::string& text) {
        TQVRecord& r = mark.Data();
        mark.SetValue(static_cast<uint8_t>(Value));
        mark.SetValueWord(static_cast<uint16_t>(Data));
        // Bit 6 of the flags is an instruction for this insertion and is removed before the
        // remaining bits are stored in the mark.
        r.SetU8(MarkRec::ViewFlags, static_cast<uint8_t>(Flags & ~CycleFlag));
        // A volta rises above what stands over the staff, whatever the
        // flags ask.
        if (((Flags & CycleFlag) && Type != itBarre) || Type == itVolta) mark.FRunFlags |= RunFlag::AutoPlace;
        const auto* style = dynamic_cast<const TQVMark*>(p.StyleItem);
        // A coordinated style item supplies offsets and extent, taken from its composition view
        // and applied to every view. Otherwise the presentation supplies the rounded offsets, and
        // the extent stays as the mark has it.
        if (style && p.Coordinated) {
            mark.SetOffsetX(TQVViewStyle::vsAll, style->GetOffsetX(TQVViewStyle::vsComposition));
            mark.SetOffsetY(TQVViewStyle::vsAll, style->GetOffsetY(TQVViewStyle::vsComposition));
            mark.SetExtent(TQVViewStyle::vsAll, style->GetExtent(TQVViewStyle::vsComposition));
        } else {
            mark.SetOffsetX(TQVViewStyle::vsAll, static_cast<int16_t>(std::lround(p.OffsetX)));
            mark.SetOffsetY(TQVViewStyle::vsAll, static_cast<int16_t>(std::lround(p.OffsetY)));
        }
        r.SetU8(MarkRec::SymbolSet,
                style && p.UseMusicStyle ? style->Data().U8(MarkRec::SymbolSet) : p.MusicFont);
        SetMarkFont(mark, p, 0);
        r.SetU8(MarkRec::Variant, style ? style->Data().U8(MarkRec::Variant) : p.Variant);
        // Octave lines have a fixed font style and variant. This has to follow the general
        // assignments above, which would otherwise overwrite both.
        if (Type == itOctaveLine) {
            r.SetU8(MarkRec::FontStyle, 2);
            r.SetU8(MarkRec::Variant, 1);
        }
        // A tempo mark shows its text from the field where SetMarkFont has just put the font name,
        // so the text must be written after that call. Other marks keep the font name there and
        // take the text as SecondText.
        if (Type == itTempo) mark.Text = text;
        else mark.SecondText = text;
        r.SetU8(MarkRec::VoiceCode, VoiceByte(Key));
        mark.FRunFlags |= RunFlag::Selected;
        mark.SetSizePercent(TQVViewStyle::vsAll, static_cast<uint8_t>(std::clamp(Score.FontScale(), 0, 255)));
        r.SetI32(MarkRec::Color, static_cast<int32_t>(Score.NewItemColor));
    }

    // Lays the voice's notes and rests from the tick on onto a tuplet of
    // Span ticks; Start and OldSpan are those of a tuplet it replaces.
    void LayTuplet(TQVMark& tuplet, int noteValue, int span, int start, int oldSpan) {
        // The count is read from the mark, so SetCommonFields must have stored it before. It is
        // also the divisor below, which is why InsertMark turns away a tuplet of 0 notes.
        const int count = tuplet.Value();
        std::vector<uint16_t>& slots = tuplet.Slots();
        slots.assign(static_cast<size_t>(count), 0);
        // Each slot is the difference of two rounded-down running totals, so the slots always add
        // up to the span. Three slots in 256 ticks end at 85, 170 and 256 and are 85, 85 and 86
        // long; dividing 256 by 3 each time would lose a tick.
        for (int i = 1; i <= count; ++i)
            slots[static_cast<size_t>(i - 1)] =
                static_cast<uint16_t>(i * span / count - (i - 1) * span / count);

        const bool timed = TimeSignatureOf(Measure) != 0;
        const int measureLength = MeasureLengthOf(Measure);
        const bool insert = InsertMode();
        int tupletTick = Tick;
        bool moved = false;
        int p = 0;
        int prev = -1;
        int last = 0;
        int element = -1;
        bool started = false;
        bool stopped = false;
        // If the replaced tuplet began before the cursor, its earlier notes need new lengths as
        // well, so the walk starts there.
        const int from = std::min(start, Tick);

        // The loop frees items of the measure as it goes, so it walks a copy of the list rather
        // than the list itself. The copy is handed to FreeItemInList along with the item.
        std::vector<TQVItem*> items(Measure.Items().begin(), Measure.Items().end());
        for (TQVItem*& item : items) {
            const uint8_t t = item->ItemType();
            // Timed marks of the voice go throughout the measure, also before the tuplet, since
            // this test comes ahead of the search for the starting note.
            if (t == itBeatRepeat && OfVoice(Measure, item, Key)) {
                Measure.FreeItemInList(item, &items);
                continue;
            }
            const bool ofVoice = OfVoice(Measure, item, Key);
            // Everything before the first note or rest of the voice at or after the start keeps
            // its place. That item's tick becomes p, the running position from which all later
            // ones are counted.
            if (!started) {
                if (!NoteOrRest(item) || !ofVoice || StartOf(item) < from) continue;
                started = true;
                p = StartOf(item);
            }
            if (TupletVoiceMark(t) && AddressOf(Measure, item).VoiceId == Key.VoiceId) {
                // Marks come ahead of the note they belong to in the list, so they are put where
                // the next note will start: the running position plus the length of the last one.
                const int at = p + last;
                SetStartOf(item, at);
                if (stopped && DropAfterTuplet(item, at, start + span, measureLength, timed, insert))
                    Measure.FreeItemInList(item, &items);
                continue;
            }
            if (!NoteOrRest(item) || !ofVoice) continue;
            const int old = StartOf(item);
            const bool note = IsNote(item);
            // Notes that shared a tick form a chord and must stay together, so p advances only
            // when the old tick changes, or at a rest. With p at 0 and a last length of 85, the
            // next chord starts at 85 and all its notes get 85.
            if (!note || old != prev) p += last;
            // New lengths are given out until both the new tuplet and the one it replaces are
            // behind. From there on, items keep their lengths and are only shifted or dropped.
            if (!stopped && p >= tupletTick + span && p >= start + oldSpan) stopped = true;
            if (stopped) {
                SetStartOf(item, p);
                prev = old;
                last = LengthOf(item);
                // A note is judged by the tick it had before the shift and a rest by its new one.
                const int checked = note ? old : p;
                if (DropAfterTuplet(item, checked, start + span, measureLength, timed, insert))
                    Measure.FreeItemInList(item, &items);
                continue;
            }
            // Notes that lie in the replaced tuplet but outside the new one return to their full
            // written duration.
            int length = DurationOf(item);
            if (p >= tupletTick && p < tupletTick + span) {
                // The tuplet begins at the first note or rest that lands inside its span, which
                // may be later than the cursor's tick.
                if (!moved) {
                    tupletTick = p;
                    moved = true;
                }
                // A chord takes one slot for all its notes. Should more elements than slots land
                // in the span, the extra ones take the length of the last slot.
                if (!note || old != prev) ++element;
                length = slots[static_cast<size_t>(std::clamp(element, 0, count - 1))];
                SetDurationOf(item, noteValue);
            }
            SetLengthOf(item, length);
            prev = old;
            SetStartOf(item, p);
            last = length;
            FreeDots(item);
        }
        // The position is written after the walk, when the actual start is known. Rests and beams
        // are worked out last because they depend on the final ticks and lengths.
        tuplet.SetPosition(static_cast<uint16_t>(tupletTick));
        Measure.FillRests(false, 0, true, -1, false);
        Measure.Rebeam(0, -1, true, nullptr, true);
    }

    // Whether an item moved behind a new tuplet goes: in overwrite mode what
    // the tuplet now covers, in insert mode what no longer fits the measure.
    bool DropAfterTuplet(const TQVItem* item, int tick, int tupletEnd, int measureLength, bool timed,
                         bool insert) const {
        // Without a time signature the measure has no fixed length, so everything may stay. In
        // overwrite mode a tuplet from 0 to 512 drops an item whose tick is 256. In insert mode a
        // note must end within the measure, while a mark need only start before its end.
        if (!timed) return false;
        if (!insert) return tick < tupletEnd;
        if (NoteOrRest(item)) return StartOf(item) + LengthOf(item) > measureLength;
        return StartOf(item) >= measureLength;
    }

    // The notes of a two-note tremolo are written at twice their length
    // without dots; the tick of the second note.
    int WriteTremoloNotes() {
        int second = 0;
        for (TQVItem* item : Measure.Items()) {
            if (item->ItemType() != itNote || !OfKey(Measure, item, Key)) continue;
            const int at = StartOf(item);
            // Until a note at the cursor's tick is found, nothing else qualifies. After that, the
            // further notes of its chord and those exactly one note length later are taken. The
            // result is this distance from Tick, not a tick of its own, and 0 when no note is
            // there.
            if (at != Tick && (second == 0 || at != Tick + second)) continue;
            const int length = LengthOf(item);
            const int written = DurationOf(item);
            // The length tells whether one or two dots apply: a written 256 lasts 384 or 448
            // ticks. Such a note is written as 512, twice its undotted value. A plain note of 256
            // ticks also becomes 512, from its length.
            const bool dotted =
                length == written + written / 2 || length == written + written / 2 + written / 4;
            SetDurationOf(item, dotted ? 2 * written : 2 * length);
            if (at == Tick && second == 0) second = length;
        }
        return second;
    }
};

} // namespace

// The steps depend on each other: the measure and tick are settled first, then the mark is placed,
// reused or made, then its common fields are written, and only then are notes laid out and effects
// and velocities updated. Null comes back when the edit is refused, the type or tuplet count is
// not usable, or there is no place for the mark.
TQVMark* TQVEditing::InsertMark(const TQVPresentation& presentation, uint8_t markType, uint8_t value,
                                uint16_t data, uint8_t flags, const std::string& text, uint8_t base) {
    TQVEditFrame frame(FScore, UndoKind::InsertMark);
    if (frame.Refused()) return nullptr;
    FScore.ClearSelections();
    TQVScoreView& view = *frame.View();
    // Only marks are made here; a tuplet of no notes is none.
    if (!IsMarkType(markType) || (markType == itTuplet && value == 0)) return nullptr;
    const int page = GetEditRelayoutPage();
    // A measure repeat set at a bar line goes to the column of that edge. Without an edge the
    // value is negative, which selects the cursor's measure.
    TQVMeasure* measure =
        EnsureCursorMeasure(frame, markType == itMeasureRepeat ? view.FMouseColumnEdge : -1);
    if (!measure || !measure->Part()) return nullptr;
    TQVPart& part = *measure->Part();

    const TQVVoiceRef key = CursorKey(FScore, view, part);
    TMarkInsertion in{FScore, frame, *measure, part, key, markType, value, data, flags};
    in.BarLine = view.FMouseColumnEdge >= 0;
    in.Tick = markType == itHideStaff ? 0 : view.FCursorTick;
    const TQVPiece* piece = part.Piece();
    // The last tick is one less than the length: 1023 in a measure of 1024 ticks.
    if ((EndOfMeasureMark(markType) || (markType == itClef && in.BarLine)) && piece &&
        piece->GetColumnLayout(measure->Index()))
        in.Tick = std::max(0, MeasureLengthOf(*measure) - 1);

    TQVMark* mark = nullptr;
    bool made = markType == itBeatRepeat;
    int noteValue = 0, span = 0, start = in.Tick, oldSpan = 0;
    if (markType == itBeatRepeat) {
        mark = in.PlaceTimedMark();
        // Inside a tuplet, or the same mark already there: nothing changes.
        if (!mark) return nullptr;
    } else {
        frame.Save(measure);
        if (markType == itTuplet) {
            // The requested data is the fallback. A note or rest of the voice at the tick
            // overrides it with its written duration, so the tuplet is built from the notes
            // already there.
            noteValue = in.Data;
            for (const TQVItem* item : measure->Items())
                if (NoteOrRest(item) && OfVoice(*measure, item, in.Key) && StartOf(item) == in.Tick)
                    noteValue = DurationOf(item);
            in.Data = noteValue;
            span = ScaleTupletDuration(value, base, noteValue);
            oldSpan = span;
            for (TQVItem* item : measure->Items()) {
                if (item->ItemType() != itTuplet || !OfVoice(*measure, item, in.Key)) continue;
                const int at = StartOf(item);
                const int length = TupletSpan(*static_cast<TQVMark*>(item));
                // Ranges that merely touch do not overlap. An old tuplet of 512 ticks at 0 is
                // replaced by a new one at 256, and its start and span go on to LayTuplet; a new
                // one at 512 leaves it alone. The loop must end after the delete, as the list has
                // changed beneath it.
                if (at < in.Tick + span && in.Tick < at + length) {
                    start = at;
                    oldSpan = length;
                    delete item;
                    break;
                }
            }
        }
        mark = in.FindReused();
        if (!mark) {
            mark = in.NewMark(markType);
            if (!mark) return nullptr;
            made = true;
            mark->SetPosition(static_cast<uint16_t>(markType == itMeasureRepeat ? 0 : in.Tick));
            // The voice is cleared before the insertion index is worked out, because removing
            // items shifts it. The new mark is not listed yet, so the clearing cannot reach it. At
            // a bar line the repeat spans two measures, and the voice of the next one is cleared
            // too if it exists.
            if (markType == itMeasureRepeat) {
                in.ClearVoice(*measure);
                if (in.BarLine)
                    if (TQVMeasure* next = part.GetMeasure(measure->Index() + 1)) in.ClearVoice(*next);
            }
            const int index =
                FScore.FindItemInsertIndex(measure, in.Key, markType == itTuplet, 0, mark->Position());
            measure->InsertItem(index, mark);
        }
        if (markType == itHideStaff) in.Value = in.StaffHidden() ? 0 : 1;
    }

    in.SetCommonFields(*mark, presentation, text);
    if (markType == itTuplet) mark->Data().SetU8(MarkRec::SecondValue, base);
    int16_t offset = 0;
    // A new timed mark or measure repeat stands off the middle of a staff of
    // two voices, as their rests do.
    if (made && (markType == itBeatRepeat || markType == itMeasureRepeat) &&
        TwoVoiceOffset(FScore, part, in.Key, offset))
        mark->SetOffsetY(TQVViewStyle::vsAll, offset);
    // The view flag bits set from here on must follow SetCommonFields, which writes the whole
    // byte.
    if (markType == itMeasureRepeat && in.BarLine) mark->Data().SetBit(MarkRec::ViewFlags, 0, true);
    if ((markType == itStaccato || markType == itPortamento) &&
        measure->IsMultiVoiceStaff(in.Key.StaffIndex)) {
        mark->Data().SetBit(MarkRec::ViewFlags, 0, true);
        if (!(part.ActivePartMode() & 1)) mark->Data().SetBit(MarkRec::PartViewFlags, 0, true);
    }
    if (markType == itTuplet) in.LayTuplet(*mark, noteValue, span, start, oldSpan);

    // With view flag bit 4 clear the tremolo runs between two notes, so both are rewritten and
    // effects are updated at either tick. With the bit set, neither branch does anything for a
    // tremolo.
    if (markType == itTremolo && !mark->Data().Bit(MarkRec::ViewFlags, 4)) {
        const int second = in.WriteTremoloNotes();
        if (FScore.AutoEffect) {
            measure->UpdateEffects(in.Tick, 0);
            measure->UpdateEffects(in.Tick + second, 0);
        }
    } else if (FScore.AutoEffect &&
               OneOf(markType, {itStaccato, itFermata, itArpeggio, itMark162, itTrill, itMordent, itTurn})) {
        measure->UpdateEffects(in.Tick, 0);
    }

    frame.HoldRecalculate();
    frame.Touched(page);
    if ((markType == itDynamic || markType == itArticulation) && FScore.AutoVelocity) {
        // This looks at the value the mark ended up with, not the one requested. Dynamics from 9
        // to 13 pass false, as articulations do.
        const bool following = markType == itDynamic && (in.Value < 9 || in.Value > 13);
        const int measureIndex = measure->Index();
        const int tick = in.Tick;
        TQVPart* owner = &part;
        // The measures whose velocities change go into the step.
        frame.Then([owner, &frame, measureIndex, tick, following] {
            owner->UpdateVelocitiesFrom(measureIndex, tick, following, frame.Record());
        });
    }
    frame.ThenRecalculate();
    frame.Finish();
    return mark;
}

// --- the auxiliary note, the bend and the fret count --------------------------------

TQVNote* TQVEditing::InsertAuxiliaryNote(int octave, int step, int, const std::vector<int>* codes,
                                         uint8_t bracketStyle, uint8_t noteStyle) {
    TQVEditFrame frame(FScore, UndoKind::InsertMark);
    if (frame.Refused()) return nullptr;
    FScore.ClearSelections();
    TQVScoreView& view = *frame.View();
    TQVMeasure* measure = EnsureCursorMeasure(frame);
    if (!measure || !measure->Part()) return nullptr;
    const int page = GetEditRelayoutPage();
    const TQVVoiceRef key = CursorKey(FScore, view, *measure->Part());
    frame.Save(measure);

    auto* note = dynamic_cast<TQVNote*>(measure->NewUnlistedItem(itAuxNote));
    if (!note) return nullptr;
    TQVRecord& r = note->Data();
    // Octave and step share one byte, octave in the high four bits: octave 5 and step 3 give 0x53.
    // Larger numbers lose their upper bits.
    r.SetU8(NoteRec::Pitch, static_cast<uint8_t>(((octave & 15) << 4) | (step & 15)));
    r.SetU8(NoteRec::VoiceCode, VoiceByte(key));
    r.SetU16(NoteRec::Position, static_cast<uint16_t>(std::max(0, view.FCursorTick)));
    // The bracket style fills bits 2 and 3 and the other beam flags are kept: style 2 sets 0x08.
    r.SetU8(NoteRec::BeamFlags,
            static_cast<uint8_t>((r.U8(NoteRec::BeamFlags) & ~0x0C) | ((bracketStyle & 3) << 2)));
    r.SetU8(NoteRec::HeadStyle, noteStyle);
    note->VoiceRef = key;
    if (FScore.FInsertSession) note->FRunFlags |= RunFlag::Selected;
    measure->InsertItem(FScore.FindItemInsertIndex(measure, key, false, 0, view.FCursorTick), note);

    // The accidentals and attachments the codes ask for.
    auto attach = [&](uint8_t type, int value, bool first) {
        TQVItem* item = CreateLockedItem(type, note, note->FAttachLock);
        auto* mark = dynamic_cast<TQVMark*>(item);
        if (!mark) {
            delete item;
            return;
        }
        mark->SetValue(static_cast<uint8_t>(value));
        mark->Data().SetU8(MarkRec::SymbolSet, static_cast<uint8_t>(FScore.NoteStyle()));
        mark->SetSizePercent(TQVViewStyle::vsAll,
                             static_cast<uint8_t>(std::clamp(FScore.FontScale(), 0, 255)));
        mark->Data().SetI32(MarkRec::Color, static_cast<int32_t>(FScore.NewItemColor));
        // Attachments marked as first go to the front of the list. Several of them therefore end
        // up in reverse order of their codes.
        note->InsertChild(first ? 0 : note->GetChildCount(), mark);
    };
    // Code ranges select the attachment, and the offset within the range is usually its value: 52
    // is an accidental of value 2, 67 a glissando of value 1. Codes from 101 up are stored
    // unchanged, and a code outside the ranges adds nothing.
    if (codes)
        for (const int code : *codes) {
            if (code == 43)
                r.SetBit(NoteRec::ViewFlags, 7, true);
            else if (code >= 50 && code <= 53)
                attach(itAccidental, code - 50, false);
            else if (code >= 54 && code <= 56)
                attach(itAccidental, code - 50, true);
            else if (code == 66 || code == 67)
                attach(itGlissando, code - 66, true);
            else if (code == 68 || code == 69)
                attach(itFall, code - 68, true);
            else if (code == 72)
                attach(itLift, 0, true);
            else if ((code >= 101 && code <= 104) || (code >= 133 && code <= 138))
                attach(itAccidental, code, false);
        }

    frame.HoldRecalculate();
    frame.Touched(page);
    frame.ThenRecalculate();
    frame.Finish();
    return note;
}

TQVBend* TQVEditing::InsertBend(const TQVPresentation& presentation, uint8_t bendType, uint8_t kind,
                                uint8_t semitones) {
    TQVEditFrame frame(FScore, UndoKind::InsertMark);
    if (frame.Refused()) return nullptr;
    FScore.ClearSelections();
    TQVScoreView& view = *frame.View();
    TQVMeasure* measure = EnsureCursorMeasure(frame);
    if (!measure || !measure->Part()) return nullptr;
    const TQVVoiceRef key = CursorKey(FScore, view, *measure->Part());
    const int tick = std::max(0, view.FCursorTick);

    TQVBend* bend = nullptr;
    for (TQVItem* item : measure->Items()) {
        // A bend is matched by type, staff and tick. The voice index is not compared, so a bend
        // entered from another voice of the staff is found as well.
        if (item->ItemType() != bendType || (VoiceCodeOf(item) >> 4) != key.StaffIndex ||
            StartOf(item) != tick)
            continue;
        bend = dynamic_cast<TQVBend*>(item);
        if (bend) break;
    }
    // A bend of the same kind is returned before anything is saved, and the new semitones and
    // offsets are not applied to it. Another kind changes the existing bend in place.
    if (bend && bend->Data().U8(BendRec::Kind) == kind) return bend;
    frame.Save(measure);
    if (!bend) {
        bend = dynamic_cast<TQVBend*>(measure->NewUnlistedItem(bendType));
        if (!bend) return nullptr;
        bend->Data().SetU8(BendRec::VoiceCode, VoiceByte(key));
        bend->Data().SetU16(BendRec::Position, static_cast<uint16_t>(tick));
        bend->VoiceRef = key;
        measure->InsertItem(FScore.FindItemInsertIndex(measure, key, true, 0, tick), bend);
    }
    TQVRecord& r = bend->Data();
    r.SetU8(BendRec::Kind, kind);
    bend->SetOffsetX(TQVViewStyle::vsAll, static_cast<int16_t>(std::lround(presentation.OffsetX)));
    bend->SetOffsetY(TQVViewStyle::vsAll, static_cast<int16_t>(std::lround(presentation.OffsetY)));
    r.SetU8(BendRec::Semitones, semitones);
    r.SetI32(BendRec::Color, static_cast<int32_t>(FScore.NewItemColor));
    if (FScore.FInsertSession) bend->FRunFlags |= RunFlag::Selected;
    bend->SetDefaultShape();

    frame.HoldRecalculate();
    frame.Touched(view.FCursorPage);
    frame.ThenRecalculate();
    frame.Finish();
    return bend;
}

int TQVEditing::GetMaxFretCount() const {
    int most = 0;
    for (int p = 0; p < FScore.GetPieceCount(); ++p) {
        const TQVPiece& piece = *FScore.GetPiece(p);
        for (int q = 0; q < piece.GetPartCount(); ++q) {
            const TQVPart& part = *piece.GetPart(q);
            for (int s = 0; s < part.GetStaffCount(); ++s)
                most = std::max<int>(most, part.GetStaff(s)->FretCount());
        }
    }
    // When no staff has a fret count above 0, or there are no staves, the answer is 255 instead of
    // a limit of 0. Counts of 0, 22 and 24 give 24.
    return most == 0 ? 255 : most;
}

} // namespace qv
