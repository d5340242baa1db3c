// Grace-note groups: the small notes and rests played before (or after) the
// note at the group's tick. When its note column is arranged, the group's
// notes and rests get their layout items, the group's own ticks are spaced
// from left to right, and the whole group is placed left of the main note's
// accidentals (or right of the note column for a group that follows its
// note). Grace notes get their play attributes as the measure's notes do.
#include "layout/columnhelpers.h"
#include "layout/layoutnumbers.h"
#include "layout/layoutscale.h"
#include "layout/measurecanvas.h"
#include "layout/measurelookups.h"
#include "layout/partmeasure.h"
#include "model/bend.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace qv {

namespace {

// Lays out a grace group in two passes that share state.Grace. The first walks the group's
// children in order: LayoutGraceNote and LayoutGraceRest create and measure items, and a new tick
// closes the one before by adding its rooms to Width, while TickX records where each tick starts.
// Once the whole width is known, LayoutGraceGroup picks a base and shifts the new items to their
// place beside the main note. Until then the boxes of heads, rests, signs and stems hold a width
// in Rect.Right, which MoveBox turns into an edge.
constexpr uint8_t DrumChannel = 9;
constexpr size_t FretFont = 11;
// The music font sizes (eighths of a point) of grace heads and normal heads.
constexpr int GraceHeadPoints = 112;
// The ratio 112 / 144, about 0.78, shortens a grace stem to fit its head. Heads, flags, signs and
// rests set 112 as a literal, so a new grace size has to be changed in those calls too.
constexpr int NoteHeadPoints = 144;

// Device in the low byte, instrument in the high byte: device 2 with instrument 5 gives 0x0502.
uint16_t DeviceWord(int device, int instrument) {
    return static_cast<uint16_t>((device & 0xFF) | ((instrument & 0xFF) << 8));
}

// The tick of a grace note or rest inside its group.
int GraceTickOf(const TQVItem* item) {
    // Null comes in when an owner fails its dynamic_cast; it counts as tick 0, as do items that
    // are neither note nor rest.
    if (!item) return 0;
    if (item->ItemType() == itNote) return item->Data().U16(NoteRec::Position);
    if (item->ItemType() == itRest) return item->Data().U16(RestRec::Position);
    return 0;
}

// The alteration an accidental sign's kind gives.
int SignAlteration(int kind) {
    // The kinds that lower the note here are the same ones IsFlatKind accepts, so a new flat kind
    // has to go into both: one sets the key played, the other the sign's box and stacking rows.
    // Kinds not listed raise by 1.
    switch (kind) {
    case 1: return -2;
    case 0:
    case 101:
    case 103:
    case 133:
    case 135:
    case 137: return -1;
    case 3: return 2;
    case 4: return 0;
    default: return 1;
    }
}

bool IsFlatKind(int kind) {
    return kind == 0 || kind == 1 || kind == 101 || kind == 103 || kind == 133 || kind == 135 || kind == 137;
}

uint8_t SignGlyph(int kind) {
    switch (kind) {
    case 0: return 64;
    case 1: return 'A';
    case 2: return 'B';
    case 3: return 'C';
    case 4: return 'D';
    case 5: return 'E';
    case 6: return 'F';
    default: break;
    }
    // Two runs of consecutive glyph codes: 101..104 give 230..233 and 133..138 give 234..239, so
    // kind 135 gives 236. Other kinds share the glyph of kind 2.
    if (kind >= 101 && kind <= 104) return static_cast<uint8_t>(230 + kind - 101);
    if (kind >= 133 && kind <= 138) return static_cast<uint8_t>(234 + kind - 133);
    return 'B';
}

// The accidental signs of a grace note that the display shows: those of
// written pitches under the transposed display, of sounding pitches else.
bool ShownSign(const ColumnLayoutContext& ctx, const TQVItem* child) {
    if (!child || child->ItemType() != itAccidental) return false;
    const bool written = child->Data().U8(MarkRec::ViewFlags) & 0x10;
    return written == ctx.PartMeasure.TransposedDisplay;
}

// Moves a box by dx and turns its width into a right edge: Left -6 with width 40, moved by -100,
// becomes -106 and -66. It must run once per box, as a second call would add Left to a finished
// edge.
void MoveBox(TQVCalcRect& r, int dx) {
    r.Left += dx;
    r.Right = r.Right + r.Left;
}

// The room a group before its note keeps right of its last heads: the flag
// of an unbeamed grace note whose stem is up, and a gap before the main
// note, so that neither reaches into the main note's head.
int GraceTail(ColumnLayoutContext& ctx, const TQVVorschlag& group, const TQVGraceGroupState& g) {
    const int space = ctx.PartMeasure.StaffSpace;
    int tail = space / 4;
    if (g.Value > 64 || ctx.Staff == nullptr || ctx.Staff->Data().U8(StaffRec::Kind) != 0) return tail;
    for (int i = 0; i < group.GetNoteCount(); ++i) {
        const auto* note = dynamic_cast<const TQVNote*>(group.GetNote(i));
        // g.Tick still holds the last tick laid out, so the group's children must have been walked
        // before. Notes of earlier ticks don't stand next to the main note and are skipped. With a
        // StaffSpace of 48, one unbeamed stem-up note raises the tail from 12 to 60.
        if (!note || note->ItemType() != itNote || GraceTickOf(note) != g.Tick) continue;
        if (note->FBeamGroup == 0 && note->IsStemUp(ctx.EffectiveViewStyle)) return tail + space;
    }
    return tail;
}

// The right edge of the heads and dots of a staff's note column and a gap
// of a quarter space after them: a group that follows its note starts there,
// not over the note's head (0 without heads).
int NotesRightEdge(const ColumnLayoutContext& ctx, const TQVStaff* staff) {
    const TQVPartMeasureState& state = ctx.PartMeasure;
    int edge = 0;
    bool found = false;
    auto take = [&](const TQVCalcItem* c) {
        // Rect.Right is read as a finished edge, so the main notes and dots have to be placed
        // before a group that follows them.
        if (!c || !c->Item || c->StaffObject != staff || (c->Flags & CalcFlag::Hidden)) return;
        edge = found ? std::max(edge, c->Rect.Right) : c->Rect.Right;
        found = true;
    };
    for (int i = 0; i < state.NoteColumn.Count; ++i)
        if (const TQVCalcItem* c = state.NoteColumn.Items[i]; c && c->Item && c->Item->ItemType() == itNote) take(c);
    for (const TQVCalcItem* dot : state.DotItems) take(dot);
    return found ? edge + state.StaffSpace / 4 : 0;
}

} // namespace

// Returns the group's room in units of 8 layout units and stores it in groupItem as LeftWeight, or
// RightWeight for a group after its note. The result is 0, with state.Grace untouched, for a
// missing group or context, an empty group, a position at or past the column's Length, or a staff
// the voice view doesn't show.
int LayoutGraceGroup(ColumnLayoutContext& ctx, TQVCalcItem* groupItem, int roomLeft) {
    auto* group = groupItem ? dynamic_cast<TQVVorschlag*>(groupItem->Item) : nullptr;
    if (!group || !ctx.Column || !ctx.Part || !ctx.Score || !ctx.Canvas) return 0;
    TQVColumnLayout& column = *ctx.Column;
    TQVPartMeasureState& state = ctx.PartMeasure;
    if (group->GetNoteCount() == 0 || group->Position() >= column.Length) return 0;
    const uint8_t staffVoice = group->Data().U8(GraceRec::VoiceCode);
    TQVStaff* staff = ctx.Part->GetStaff(staffVoice >> 4);
    if (!staff) staff = ctx.Staff;
    // In the voice view the group is laid out if its staff holds the active voice, or if the part
    // mode has bit value 2 and the measure's flag bit 0 for that staff is clear. A staff index
    // past StaffFlags fails the second test.
    if (ctx.EffectiveViewStyle == TQVViewStyle::vsVoice) {
        const TQVMeasure* measure = state.Measure;
        const int index = staffVoice >> 4;
        const bool single = measure && index < static_cast<int>(measure->StaffFlags().size()) &&
                            !(measure->StaffFlags()[index] & 1);
        const bool shown = (staff && ctx.ActiveVoice && staff->HasVoiceOf(ctx.ActiveVoice)) ||
                           ((ctx.Part->ActivePartMode() & 2) && single);
        if (!shown) return 0;
    }
    column.StaffFlags = static_cast<uint8_t>((column.StaffFlags & ~0x30) | ColumnStaffFlag::NotesSeen);

    TQVGraceGroupState& g = state.Grace;
    g.Width = g.RoomLeft = g.RoomRight = g.Tick = 0;
    // Scaled by 8 and by the view: a Spacing of 2 gives 16 at Scale 100 and 8 at Scale 50.
    g.Gap = RoundToI32(group->Data().U8(GraceRec::Spacing) * 8 * ctx.Scale / 100);
    g.Value = group->Data().U16(GraceRec::Duration);
    const TQVItem* last = group->GetNote(group->GetNoteCount() - 1);
    const bool timed = last && (last->ItemType() == itNote || last->ItemType() == itRest);
    // One slot per tick up to the last child's: a last note at tick 64 makes 65 slots. The size
    // relies on children in tick order, since a greater tick earlier in the group gets no slot and
    // shares the last one's x.
    g.TickX.assign(timed ? static_cast<size_t>(GraceTickOf(last)) + 1 : 512, 0);
    g.Accidentals.Clear();
    g.Beams.clear();
    g.ChordStem = nullptr;
    // Items from this index on are the group's own; the second pass moves just these and leaves
    // the column's earlier items in place.
    const uint16_t start = column.ItemCount;
    TQVStaff* const ownStaff = ctx.Staff;

    for (int i = 0; i < group->GetNoteCount(); ++i) {
        TQVItem* item = group->GetNote(i);
        if (!item) continue;
        if (item->ItemType() == itNote) {
            if (auto* note = dynamic_cast<TQVNote*>(item)) LayoutGraceNote(ctx, group, note);
        } else if (item->ItemType() == itRest) {
            if (auto* rest = dynamic_cast<TQVPause*>(item)) LayoutGraceRest(ctx, group, rest);
        }
    }
    // LayoutGraceNote switches ctx.Staff to the staff of its note, so the caller's staff has to be
    // back before GraceTail reads it.
    ctx.Staff = ownStaff;

    // The group left of the room taken (the column's first group fixes it for
    // the others), or right of the note column.
    int total = g.Width + g.RoomLeft + g.RoomRight + g.Gap;
    const bool before = !(group->Data().U8(GraceRec::Flags) & 1);
    if (before && timed) total += GraceTail(ctx, *group, g);
    int base;
    const bool after = !before;
    if (!after) {
        // A negative FirstGraceRoom means no group has fixed the room yet. Later groups use the
        // stored value and ignore their own roomLeft.
        if (state.FirstGraceRoom < 0) state.FirstGraceRoom = roomLeft;
        // Say two ticks have heads 30 wide, no signs and a Gap of 10: TickX holds 0 and 40, and
        // the total is 80. With a tail of 12, the second gap and no room taken, base is -102, so
        // the heads start at -102 and -62 and the last one ends at -32.
        total = RoundToI32(8 * state.FirstGraceRoom * ctx.Scale / 100 + total + g.Gap);
        base = -total;
    } else {
        // RightExtent counts in units of 8, NotesRightEdge in layout units. Taking the greater
        // lets the group clear both, with one Gap before its first tick.
        const int extent = std::max(state.NoteColumn.RightExtent * 8, NotesRightEdge(ctx, staff));
        total = extent + total + 3 * g.Gap;
        base = extent + g.Gap;
    }
    auto xAt = [&](int tick) {
        const int index = std::clamp<int>(tick, 0, static_cast<int>(g.TickX.size()) - 1);
        return (g.TickX.empty() ? 0 : g.TickX[index]) + base;
    };
    const uint16_t end = std::min<uint16_t>(column.ItemCount, static_cast<uint16_t>(column.Items.size()));
    for (uint16_t i = start; i < end; ++i) {
        TQVCalcItem* c = column.Items[i].get();
        // Beams come first because they have no Item and the check below would skip them. Their
        // Rect.Right is already an edge, so each end is just shifted, the left by the first
        // member's tick and the right by the last one's.
        if (c->Kind == CalcKind::Beam) {
            if (!c->Members.empty()) {
                c->Rect.Left += xAt(GraceTickOf(c->Members.front()->Item));
                c->Rect.Right += xAt(GraceTickOf(c->Members.back()->Item));
            }
            continue;
        }
        if (!c->Item) continue;
        const uint8_t type = c->Item->ItemType();
        // Stems pass through here as well: their Item is the note, and they too hold a width in
        // Rect.Right.
        if (type == itNote || type == itRest) {
            MoveBox(c->Rect, xAt(GraceTickOf(c->Item)));
        } else if (type == itAccidental) {
            // A sign has no grace tick of its own, so it moves with the note that owns it.
            MoveBox(c->Rect, xAt(GraceTickOf(dynamic_cast<const TQVItem*>(c->Item->Owner()))));
        } else if (type == itLiga) {
            // The curve's start follows the grace note, while Rect2.Right belongs to the end tick
            // and stays.
            c->Rect2.Left += xAt(GraceTickOf(dynamic_cast<const TQVItem*>(c->Item->Owner())));
        }
    }
    const int weight = total / 8;
    if (after) groupItem->RightWeight = ClampU16(weight);
    else groupItem->LeftWeight = ClampU16(weight);
    return weight;
}

// Creates the head, curves, signs, stem and beam of one grace note, with x counted from its own
// tick, then fills in its play data. It expects state.Grace as LayoutGraceGroup prepares it and
// uses the context's score, part, canvas and column unchecked. Notes must come in tick order,
// because rooms and signs are kept for the current tick alone.
void LayoutGraceNote(ColumnLayoutContext& ctx, TQVItem* groupItem, TQVNote* note) {
    auto* group = dynamic_cast<TQVVorschlag*>(groupItem);
    if (!group || !note) return;
    TQVPartMeasureState& state = ctx.PartMeasure;
    TQVGraceGroupState& g = state.Grace;
    TQVScore& score = *ctx.Score;
    TQVPart& part = *ctx.Part;
    TQVMeasureCanvas& canvas = *ctx.Canvas;
    const TQVViewStyle view = ctx.EffectiveViewStyle;
    const uint16_t groupTick = group->Position();

    // Address and staff.
    const uint8_t staffVoice = note->VoiceCode();
    FillVoiceRef(*note, staffVoice);
    if (TQVStaff* staff = part.GetStaff(staffVoice >> 4)) ctx.Staff = staff;
    TQVStaff* staff = ctx.Staff;
    const bool tablature = staff && staff->Data().U8(StaffRec::Kind) != 0;
    const int space = tablature ? state.TabLineSpace : state.StaffSpace;

    // The layout item; a new grace tick closes the one before.
    TQVCalcItem* c = NewCalcItem(ctx, note, true, true);
    c->Flags |= CalcFlag::StaffUnits;
    c->Anchor = AnchorX::AtTick | AnchorY::SystemTop;
    c->Tick = groupTick;
    // A size of 0 means the note sets none. Percentages multiply: 80 with 50 gives 40.
    if (const uint8_t size = note->Data().U8(NoteRec::SizePercent)) c->SizePercent = c->SizePercent * size / 100;
    note->LayoutItem = c;
    const int tick = note->Position();
    // Tick 0 is open from the start, so a first note there adds nothing, while one at a later tick
    // begins one Gap in. The sign table is emptied so that one chord's signs don't push out those
    // of the next.
    if (tick != g.Tick) {
        g.Width += g.RoomLeft + g.RoomRight + g.Gap;
        g.RoomLeft = g.RoomRight = 0;
        g.Accidentals.Clear();
        g.Tick = tick;
    }

    // The alteration: the key and the measure's accidentals (when grace
    // notes follow the key signature), then the note's own signs.
    const bool written = state.TransposedDisplay;
    const uint8_t pitch = note->GetPitchByte(written);
    int alteration = 0;
    if (score.GraceNotesUseKey())
        alteration = written ? state.WrittenAlterations.ForPitch(pitch) : state.Alterations.ForPitch(pitch);
    if (!tablature)
        for (int i = 0; i < note->GetChildCount(); ++i)
            if (const TQVItem* child = note->GetChild(i); ShownSign(ctx, child))
                alteration = SignAlteration(child->Data().U8(MarkRec::Value));
    // Octave nibble 5 stands for 60, with 12 keys to an octave: nibble 6 with a sign of kind 0
    // gives 72 - 1 = 71, plus the step's semitones and the transposition. A shown sign replaces
    // the key's alteration, and the last of several counts.
    int key = StepSemitone(pitch & 15) + 12 * ((pitch >> 4) - 5) + 60 + alteration + state.Transposition;
    note->FAlteration = alteration < 0 ? 2 : alteration > 0 ? 1 : 0;
    note->PlayKey = PlayableKey(key);
    note->OctaveShift = 0;

    // Vertical place and width.
    int y = 0;
    int width = 0;
    // Reset for each note, so that the drum branch below doesn't act on a value left by an earlier
    // one.
    state.Percussion = false;
    const int position = (pitch >> 4) * 7 + (pitch & 15);
    if (!tablature) {
        // Lines count downwards, seven steps to an octave. Pitch 0x52 with a clef line of 0 gives
        // 45 - 35 - 2 = 8; at a space of 48 the head's top y is 168 and its centre 192.
        const int line = ClefLineAt(ctx, groupTick) - 7 * (pitch >> 4) - (pitch & 15) + 45;
        note->FLine = static_cast<int16_t>(std::clamp(line, -32768, 32767));
        y = line * space / 2 - space / 2;
        canvas.SetFontSize(112);
        canvas.SetFontStyle(0);
        // The head's shape follows the group's value, not the note's own Duration, which decides
        // on stem and flag further down.
        ctx.Glyph = g.Value == 256 ? '4' : g.Value == 512 ? '*' : g.Value == 1024 ? ')' : '5';
        SelectMusicFont(ctx, note->Data().U8(NoteRec::SymbolSet));
        width = canvas.GlyphWidth(ctx.Glyph);
    } else {
        const int strings = staff->LineCount();
        const int frets = staff->FretCount();
        // TabFret holds the fret plus 1, with 0 for none chosen. Once the search finds a string it
        // writes the choice into the note's record, and later layouts keep it.
        if (note->Data().U8(NoteRec::TabFret) == 0) {
            int best = frets - 1;
            for (int s = 0; s < strings && s < TuningSize; ++s) {
                const int open = staff->GetStringTuning(s) + state.Transposition;
                // Keeps the string with the lowest fret, the first one on a tie. With 24 frets
                // best starts at 23; without transposition, key 64 on open strings 59 and 64 gives
                // 6, then 1. If no string takes the key, TabFret stays 0 and "N" is measured.
                if (note->PlayKey < open || note->PlayKey > open + frets || note->PlayKey - open + 1 >= best) continue;
                best = note->PlayKey - open + 1;
                note->Data().SetU8(NoteRec::TabString, static_cast<uint8_t>(s));
                note->Data().SetU8(NoteRec::TabFret, static_cast<uint8_t>(best));
            }
        }
        const int string = note->Data().U8(NoteRec::TabString);
        // String 0 lies lowest: of 6 strings it is centred 5 spaces down and string 5 at 0. Taking
        // off half a space makes y the top of the box, as for a head.
        y = (strings - string - 1) * space - space / 2;
        if (FretFont < score.TextFonts().size()) {
            canvas.SetFontName(score.TextFonts()[FretFont].Name);
            canvas.SetFontSize(score.TextFonts()[FretFont].Size * 8.0);
            canvas.SetFontStyle(0);
        }
        const int fret = note->Data().U8(NoteRec::TabFret);
        width = fret != 0 ? canvas.TextWidth(std::to_string(fret - 1)) : canvas.TextWidth("N");
    }

    // The head's side of the stem.
    const uint8_t flags = note->GetViewFlags(view);
    int shift = 0;
    int left = 0;
    // Bit 0x02 moves the head across the stem, to the left if 0x04 is set as well. A width of 40
    // gives a shift of -34 or 34, as the heads overlap by 6. A left head claims room before the
    // tick, a right one doubles the room after it.
    if (flags & 0x02) {
        if (flags & 0x04) {
            left = width;
            shift = 6 - width;
        } else {
            g.RoomRight = std::max(g.RoomRight, 2 * width);
            shift = width - 6;
        }
    }
    c->LeftWeight = ClampU16(left);
    g.RoomLeft = std::max(g.RoomLeft, left);
    // A head moved left blocks its own row and the one above, so signs stacked there start beyond
    // it.
    for (int pos : {position, position + 1})
        if (TQVAccidentalEntry* e = g.Accidentals.At(pos)) {
            e->HeadExtent = static_cast<int16_t>(std::max<int>(e->HeadExtent, left));
            e->OuterEdge = static_cast<int16_t>(std::max<int>(e->OuterEdge, left));
        }
    TQVCalcRect head = ScaleRect(ctx, shift, 0, width, space, c->SizePercent);
    head.Top += y;
    head.Bottom += y;
    c->Rect = head; // the right edge holds the width until the group is placed
    const int centre = y + space / 2;

    // Ties and slurs, and the accidental signs stacked on the group's table.
    for (int i = 0; i < note->GetChildCount(); ++i) {
        TQVItem* child = note->GetChild(i);
        if (!child) continue;
        if (child->ItemType() == itLiga) {
            auto* liga = dynamic_cast<TQVLiga*>(child);
            if (!liga) continue;
            int length = liga->Data().U16(LigaRec::Span);
            // Spans above 10000 count as 0, which ends the curve at the group's own tick.
            if (length > 10000) length = 0;
            TQVCalcItem* t = NewCalcItem(ctx, liga, true, true);
            t->Flags |= CalcFlag::StaffUnits;
            t->Anchor = AnchorX::TickToEndTick | AnchorY::SystemTop;
            t->Tick = groupTick;
            t->EndColumn = ctx.Column;
            t->EndTick = t->Span = ClampU16(groupTick + length);
            const uint8_t kind = liga->Data().U8(LigaRec::Flags);
            // The end offset holds the height of the note the curve ends on
            // (on its own staff): it counts from the clef line there.
            int endLine = note->FLine;
            // A curve that reaches past the column goes into SpanningItems and keeps the note's
            // own line for its end, since the line lookup below works on a tick inside this
            // column.
            if (groupTick + length >= ctx.Column->Length) {
                ctx.Column->SpanningItems.push_back(t);
            } else if (!tablature) {
                endLine = CurveEndLine(ctx, staffVoice, liga->Data().U8(LigaRec::EndVoice), t->EndTick);
                if (state.TransposedDisplay) endLine -= TranspositionSteps(state.Transposition);
            }
            // At the head by the curve's bend, or at the stem's end where the
            // curve's stem-side bits (5-6) ask for it.
            int startY;
            if (((kind >> 5) & 3) == 0) {
                startY = y + (liga->IsCurveUp(view) ? -16 : space + 6);
            } else {
                // Value 2 of these bits starts the curve at half the stem, 1 and 3 at its full
                // length.
                int stem = note->GetStemLength(view) * 8 + score.Settings().I16(ScoreRec::StemLengthOffset);
                if (((kind >> 5) & 3) == 2) stem /= 2;
                startY = note->IsStemUp(view) ? centre - stem : centre + stem;
            }
            startY += liga->GetStartY(view);
            const int endY = (kind & 0x10) ? startY : endLine * space / 2 + liga->GetEndY(view);
            const int dx = group->GetOffsetX(view);
            t->Rect2 = {liga->GetStartX(view) + dx, startY, liga->GetEndX(view) + dx, endY};
            t->Rect = t->Rect2;
        } else if (!tablature && ShownSign(ctx, child)) {
            auto* sign = dynamic_cast<TQVMark*>(child);
            if (!sign) continue;
            const int kind = sign->Value();
            TQVCalcItem* a = NewCalcItem(ctx, sign, true, true);
            a->Flags |= CalcFlag::StaffUnits;
            a->Anchor = AnchorX::AtTick | AnchorY::SystemTop;
            a->Tick = groupTick;
            if (const uint8_t size = sign->GetSizePercent(view)) a->SizePercent = a->SizePercent * size / 100;
            canvas.SetFontSize(112);
            canvas.SetFontStyle(0);
            ctx.Glyph = SignGlyph(kind);
            SelectMusicFont(ctx, sign->Data().U8(MarkRec::SymbolSet));
            const int w = canvas.GlyphWidth(ctx.Glyph);
            // x is the distance from the tick's head edge leftwards to the sign's left edge. On an
            // empty table a sign 20 wide with AfterSymbols of 4 gets x = 24, and a second one
            // sharing a row with it gets 48.
            const int room = w + score.Settings().U16(ScoreRec::AfterSymbols);
            const bool flat = IsFlatKind(kind);
            const int top = flat ? position + 2 : position + 1;
            const int bottom = flat ? position : position - 1;
            const TQVAccidentalEntry* own = g.Accidentals.At(position);
            int x = 0;
            bool free = true;
            for (int pos = top; pos >= bottom; --pos) {
                const TQVAccidentalEntry* e = g.Accidentals.At(pos);
                if (!e) continue;
                const int m = std::max<int>(e->HeadExtent, own ? own->HeadExtent : 0);
                // The sign may slip in between the heads and a row's InnerEdge while the rows
                // tested so far allow it. The first row that pushes it past its OuterEdge clears
                // free, and from then on x can only grow.
                if (free && e->InnerEdge - m >= room) {
                    x = m + room;
                } else if (x < e->OuterEdge + room) {
                    x = e->OuterEdge + room;
                    free = false;
                }
            }
            for (int pos = top; pos >= bottom; --pos)
                if (TQVAccidentalEntry* e = g.Accidentals.At(pos)) {
                    e->OuterEdge = static_cast<int16_t>(std::max<int>(e->OuterEdge, x));
                    if (e->InnerEdge == 0) e->InnerEdge = static_cast<int16_t>(x - room);
                }
            a->LeftWeight = ClampU16(x);
            g.RoomLeft = std::max(g.RoomLeft, x);
            // Before scaling, a flat reaches 96 above the centre and 24 below, other signs 72 each
            // way, which matches the rows they take in the table.
            TQVCalcRect r = flat ? ScaleRect(ctx, -x, -96, w, 24, a->SizePercent)
                                 : ScaleRect(ctx, -x, -72, w, 72, a->SizePercent);
            r.Top += centre;
            r.Bottom += centre;
            a->Rect = r;
            // The sign is drawn from the height of its head (the layout item
            // may hold another item's value from an earlier layout).
            a->Rect2.Top = centre;
        }
    }

    // The stem, shared by a chord, and the beam of the group's beamed notes.
    const int value = note->Duration();
    const bool stemUp = note->IsStemUp(TQVScore::AdjustViewStyleForStaff(view, staff));
    if (value < 512) {
        // A further note of a chord (bit 0x01) uses the stem already made, but only if that stem
        // belongs to the same tick; ChordStem may still point to an earlier one.
        if (!((flags & 0x01) && g.ChordStem && g.ChordStem->Item &&
              GraceTickOf(g.ChordStem->Item) == tick)) {
            // A normal stem at the size of the grace heads, measured in staff
            // units as they are, at the head's right edge (stem up) or its left.
            TQVCalcItem* stem = NewCalcItem(ctx, note, true, false);
            stem->Kind = CalcKind::Stem;
            stem->Anchor = AnchorX::AtTick | AnchorY::SystemTop;
            stem->Tick = groupTick;
            stem->Flags |= CalcFlag::StaffUnits;
            stem->SizePercent = c->SizePercent;
            const uint8_t size = note->Data().U8(NoteRec::SizePercent);
            const double graceScale = double{GraceHeadPoints} / NoteHeadPoints * (size ? size / 100.0 : 1.0);
            const double staffPercent = StaffPercent(staff);
            // A stem length of 21 at a space of 48 without offset gives 168 x 0.78, rounded to
            // 131; a note size of 50 percent makes it 65.
            const int length = RoundToI32(
                (note->GetStemLength(TQVScore::AdjustViewStyleForStaff(view, staff)) * space / 6.0 +
                 score.Settings().I16(ScoreRec::StemLengthOffset) * staffPercent / 100) *
                graceScale);
            const int x = stemUp ? shift + width - 8 : shift;
            TQVCalcRect r = ScaleRect(ctx, x, 0, 8, 0, stem->SizePercent);
            // Top and bottom are set by hand because length already contains the note's size;
            // ScaleRect serves only for x and the stem's width of 8.
            r.Top = stemUp ? centre - length : centre;
            r.Bottom = stemUp ? centre : centre + length;
            stem->Rect = r; // the right edge holds the width until the group is placed
            g.ChordStem = stem;
            if (note->FBeamGroup != 0) {
                TQVCalcItem* beam = nullptr;
                // The first stem with a given beam number creates the beam with both ends at its
                // own tip; later stems join as members, and the second pass draws the right end
                // out to the last member's tick.
                for (auto& [number, item] : g.Beams)
                    if (number == note->FBeamGroup) beam = item;
                if (!beam) {
                    beam = NewCalcItem(ctx, nullptr, true, false);
                    beam->Kind = CalcKind::Beam;
                    beam->Anchor = AnchorX::TickToEndTick | AnchorY::StaffToStaff2;
                    beam->EndColumn = ctx.Column;
                    beam->Flags |= CalcFlag::StaffUnits;
                    beam->SizePercent = stem->SizePercent;
                    beam->Members.clear();
                    const int end = stemUp ? centre - length : centre + length;
                    beam->Rect = {r.Left, end, r.Left + r.Right, end};
                    g.Beams.emplace_back(note->FBeamGroup, beam);
                }
                AddGroupMember(beam, stem);
            }
        }
    }

    // The grace tick's place, and the room right of its heads.
    if (tick < static_cast<int>(g.TickX.size())) g.TickX[tick] = ClampU16(g.Width + g.RoomLeft);
    // The flag's room counts from the middle of the head: a head 40 wide and a flag 30 wide need
    // 50. RoomRight is a maximum over the chord, so the order of its notes doesn't matter.
    if (note->FBeamGroup == 0 && value < 128 && !(flags & 0x02)) {
        canvas.SetFontSize(112);
        canvas.SetFontStyle(0);
        ctx.Glyph = '6';
        SelectMusicFont(ctx, note->Data().U8(NoteRec::SymbolSet));
        g.RoomRight = std::max(g.RoomRight, width / 2 + canvas.GlyphWidth(ctx.Glyph));
    }
    g.RoomRight = std::max(g.RoomRight, width);

    // Play attributes.
    const TQVVoice* voice = staff ? staff->GetVoice(staffVoice & 15) : nullptr;
    const uint16_t partDevice = DeviceWord(part.PlayDevice(), part.InstrumentId());
    if (state.Percussion) {
        note->PlayChannel = DrumChannel;
        note->PlayProgram = 0;
        // A low byte of 0xFF means the voice has no device of its own, and the part's is used.
        note->PlayDevice = voice && (voice->PlayDevice() & 0xFF) != 0xFF
                               ? DeviceWord(voice->PlayDevice(), voice->InstrumentId())
                               : partDevice;
        const int head = note->Data().U8(NoteRec::HeadStyle);
        const int styles = score.GetDrumStyleCount();
        // Head styles from 5 on select their own slot; the rest share the one after the last. With
        // 3 styles, head 7 gives slot 2, while heads 0 and 8 give slot 3. Without an entry the key
        // stays as it is.
        const int slot = head < 5 || head - 5 >= styles ? styles : head - 5;
        if (const TQVDrumMapEntry* entry = score.GetDrumMapSlot(note->PlayKey, slot))
            note->PlayKey = PlayableKey(entry->Key);
    } else if (!voice || !voice->HasOwnChannel()) {
        note->PlayChannel = part.Channel();
        note->PlayProgram = part.Timbre();
        note->PlayDevice = partDevice;
    } else {
        note->PlayChannel = voice->Channel();
        note->PlayProgram = voice->HasOwnTimbre() ? voice->Timbre() : part.Timbre();
        note->PlayDevice = (voice->PlayDevice() & 0xFF) != 0xFF ? DeviceWord(voice->PlayDevice(), voice->InstrumentId())
                                                               : partDevice;
    }
    if (note->PlayChannel >= 16) note->PlayChannel = 0;
    for (int i = 0; i < note->GetChildCount(); ++i)
        if (auto* effect = dynamic_cast<TQVEffect*>(note->GetChild(i)); effect && effect->ItemType() == itEffect) {
            effect->PlayChannel = note->PlayChannel;
            effect->PlayProgram = note->PlayProgram;
            effect->PlayDevice = note->PlayDevice;
            if (state.Percussion) {
                effect->PlayKey = note->PlayKey;
                effect->Data().SetU8(EffectRec::Key, note->PlayKey);
            }
        }
    // Computed after the drum map, so it follows the mapped key.
    int writtenKey = note->PlayKey - state.Transposition;
    if (note->Data().U8(NoteRec::HeadStyle) == 3) writtenKey -= 12;
    note->Data().SetU8(NoteRec::WrittenKey, static_cast<uint8_t>(std::clamp(writtenKey, 0, 127)));
    const TQVPartLayout* record = PartLayoutOf(ctx);
    // The layout record's starting key goes before the column's key mark; with neither, 0 is
    // stored.
    const TQVItem* keyMark = record && record->StartKeyItem ? record->StartKeyItem->Item : ctx.Column->KeyMark;
    note->Data().SetU8(NoteRec::KeyInForce, keyMark ? keyMark->Data().U8(MarkRec::Value) : 0);
    TQVPositionEntry* entry = AddPositionEntry(ctx, note, groupTick + note->Data().I16(NoteRec::PlayShift), 1);
    const uint16_t playLength = note->Data().U16(NoteRec::PlayLength);
    // The note's own play length wins, then the group's value, then the note's length; 0 in the
    // first two means not set.
    entry->Value = playLength != 0 ? playLength : g.Value != 0 ? g.Value : note->Length();

    // A key outside the instrument's range draws the note smaller.
    const int top = part.RangeTop();
    const int sounding = note->PlayKey - state.Transposition;
    // A RangeTop of 0 switches the test off. Box, stem and room were worked out before, so the
    // reduction touches the head item's SizePercent alone. A setting of 0 or one that isn't finite
    // gives the factor 0.8.
    if (top != 0 && (sounding < part.RangeBottom() || sounding > top)) {
        const double percent = score.Settings().Double(ScoreRec::LayoutValue216);
        c->SizePercent *= percent != 0 && std::isfinite(percent) ? percent / 100 : 0.8;
    }
}

void LayoutGraceRest(ColumnLayoutContext& ctx, TQVItem* groupItem, TQVPause* rest) {
    auto* group = dynamic_cast<TQVVorschlag*>(groupItem);
    if (!group || !rest) return;
    TQVPartMeasureState& state = ctx.PartMeasure;
    TQVGraceGroupState& g = state.Grace;
    TQVMeasureCanvas& canvas = *ctx.Canvas;
    const TQVViewStyle view = ctx.EffectiveViewStyle;
    FillVoiceRef(*rest, rest->VoiceCode());
    const int tick = rest->Position();
    if (tick != g.Tick) {
        g.Width += g.RoomLeft + g.RoomRight + g.Gap;
        g.RoomLeft = g.RoomRight = 0;
        g.Tick = tick;
    }
    TQVCalcItem* c = NewCalcItem(ctx, rest, true, true);
    c->Flags |= CalcFlag::StaffUnits;
    c->Anchor = AnchorX::AtTick | AnchorY::SystemTop;
    c->Tick = group->Position();
    if (const uint8_t size = rest->Data().U8(RestRec::SizePercent)) c->SizePercent = c->SizePercent * size / 100;
    rest->LayoutItem = c;
    const int value = rest->Data().U16(RestRec::Duration);
    c->Number = static_cast<uint16_t>(value);

    canvas.SetFontSize(112);
    canvas.SetFontStyle(0);
    switch (value) {
    case 4: ctx.Glyph = 'R'; break;
    case 8: ctx.Glyph = 'Q'; break;
    case 16: ctx.Glyph = 'P'; break;
    case 32: ctx.Glyph = 'O'; break;
    case 64: ctx.Glyph = 'N'; break;
    case 256: ctx.Glyph = 'L'; break;
    case 512: ctx.Glyph = 'K'; break;
    default: ctx.Glyph = 'M'; break;
    }
    SelectMusicFont(ctx, rest->Data().U8(RestRec::SymbolSet));
    const int width = canvas.GlyphWidth(ctx.Glyph);
    const int space = state.StaffSpace;
    int left = group->GetOffsetX(view);
    int w = width;
    const double size = c->SizePercent;
    if (ctx.Scale != 100 || size != 100) {
        left = RoundToI32(left * ctx.Scale * size / 10000);
        w = RoundToI32(w * ctx.Scale * size / 10000);
    }
    // The 2 spaces added here cancel the -2 in the box's top: without an offset and with a space
    // of 48, the box runs from 0 to 192.
    const int dy = ScaledOffset(ctx, rest->Data().I16(RestRec::OffsetY)) + 2 * space;
    c->Rect = {left, -2 * space + dy, w, 2 * space + dy}; // the right edge holds the width until placed
    if (tick < static_cast<int>(g.TickX.size())) g.TickX[tick] = ClampU16(g.Width + g.RoomLeft);
    g.RoomRight = std::max(g.RoomRight, width);
}

} // namespace qv
