// Rests, measure-repeat and beat-repeat signs and the second note form of
// a staff. A rest takes the glyph of its value (a whole-measure rest when it
// is longer than the measure) and the spacing weights of its value; the
// repeat signs also repeat the play positions of the music they stand for.
#include "layout/columnhelpers.h"
#include "layout/columntiming.h"
#include "layout/layoutnumbers.h"
#include "layout/layoutscale.h"
#include "layout/measurecanvas.h"
#include "layout/measurelookups.h"
#include "layout/partmeasure.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Gives the part's place in the current piece, falling back to the part's own index when there is
// no piece or the piece doesn't hold it. The result is never negative, so it can be passed on as
// an index without a check.
int PartIndexOf(const ColumnLayoutContext& ctx) {
    if (!ctx.Part) return 0;
    const int index = ctx.Piece ? ctx.Piece->IndexOfPart(ctx.Part) : -1;
    return std::max(index >= 0 ? index : ctx.Part->PartIndex(), 0);
}

// Signs on a tablature staff of one to four lines sit higher, by the line
// count: two staff spaces for one line, one and a half for two, one for
// three, half a space for four.
void OffsetRectForStaff(const TQVStaff& staff, TQVCalcRect& r, int step) {
    // A Kind of zero leaves the box as it is. Only Top and Bottom move below, so it doesn't matter
    // whether the caller still keeps a width in Right.
    if (staff.Data().U8(StaffRec::Kind) == 0) return;
    int dy = 0;
    switch (staff.LineCount()) {
    case 1:
        dy = -2 * step;
        break;
    case 2:
        // Whole-number arithmetic: a step of 16 gives -24, an odd step of 15 gives -22.
        dy = -step - step / 2;
        break;
    case 3:
        dy = -step;
        break;
    case 4:
        dy = -step / 2;
        break;
    default:
        return;
    }
    r.Top += dy;
    r.Bottom += dy;
}

// Adds to the measure's counter for the current staff. Without a measure, or with a staff index
// outside the counters, nothing is counted. The sum is cut to 16 bits and wraps rather than
// stopping at the top.
void CountOnStaff(ColumnLayoutContext& ctx, int amount) {
    if (TQVMeasure* measure = ctx.PartMeasure.Measure) {
        auto& counters = measure->FStaffCounters;
        const int staff = ctx.PartMeasure.StaffIndex;
        if (staff >= 0 && staff < static_cast<int>(counters.size()))
            counters[staff] = static_cast<uint16_t>(counters[staff] + amount);
    }
}

// Finds the voice's slot in the part's layout record by voice id. The result is null when the
// record or voice is absent or the id has no slot, so every caller tests it before writing.
TQVVoiceSlot* SlotOf(ColumnLayoutContext& ctx, const TQVVoice* voice) {
    TQVPartLayout* record = PartLayoutOf(ctx);
    if (!record || !voice) return nullptr;
    const int id = voice->VoiceId();
    return id >= 0 && id < static_cast<int>(record->Voices.size()) ? &record->Voices[id] : nullptr;
}

// The box of a repeat sign w wide at its offsets, a staff space below the
// top line to three below it.
TQVCalcRect RepeatSignRect(const ColumnLayoutContext& ctx, const TQVMark& sign, int w) {
    const TQVViewStyle view = ctx.EffectiveViewStyle;
    const int dx = sign.GetOffsetX(view);
    const int dy = sign.GetOffsetY(view);
    const int s = ctx.PartMeasure.StaffSpace;
    const double size = StaffPercent(ctx.Staff);
    TQVCalcRect r;
    // Both scales are percentages, so their product is divided by 10000: 50 and 80 give a factor
    // of 0.4. The staff space is added after that, outside the factor. Until the end Right holds
    // the width, not an edge.
    if (ctx.Scale != 100 || size != 100) {
        const double k = ctx.Scale * size / 10000;
        r = {RoundToI32((dx - w / 2) * k), RoundToI32(dy * k) + s, RoundToI32(w * k),
             RoundToI32(dy * k) + 3 * s};
    } else {
        r = {dx - w / 2, dy + s, w, dy + 3 * s};
    }
    if (ctx.Staff) OffsetRectForStaff(*ctx.Staff, r, s);
    r.Right = r.Left + r.Right;
    return r;
}

// The music font character for a rest, together with its lift above the usual height.
struct TRestGlyph {
    uint8_t Glyph;
    int Raise; // staff spaces the glyph sits higher
};

// Matches exact values only. Anything not listed, 128 as well as an in-between value such as 96,
// takes the default glyph with no raise.
TRestGlyph RestGlyphOf(int value) {
    switch (value) {
    case 512:
        return {'K', 0};
    case 256:
        return {'L', 0};
    case 64:
        return {'N', 0};
    case 32:
        return {'O', 0};
    case 16:
        return {'P', 0};
    case 8:
        return {'Q', 1};
    case 4:
        return {'R', 2};
    default:
        return {'M', 0};
    }
}

// Takes the first row whose bound is strictly above the value, so the rows must stay in ascending
// order. A value of 64 passes the 64 row and takes the 128 row, 4 and 4; from 256 upwards both
// weights are 3.
void RestWeights(int value, bool alternative, int& left, int& right) {
    struct Row {
        int Below;
        int Left, Right, AltLeft, AltRight;
    };
    static constexpr Row Rows[] = {
        {16, 5, 8, 8, 7}, {32, 4, 7, 7, 6}, {64, 5, 6, 5, 5}, {128, 4, 4, 4, 4}, {256, 4, 3, 3, 4},
    };
    for (const Row& row : Rows)
        if (value < row.Below) {
            left = alternative ? row.AltLeft : row.Left;
            right = alternative ? row.AltRight : row.Right;
            return;
        }
    left = right = 3;
}

// Works in a fixed order: voice bookkeeping, the layout item, weights, glyph and font, the box,
// then the dots. Weights and box are kept in locals and stored in the item only at the end,
// because flags and dots still change them.
void LayoutRestItem(ColumnLayoutContext& ctx, TQVPause& rest) {
    TQVPartMeasureState& state = ctx.PartMeasure;
    TQVColumnLayout& column = *ctx.Column;
    TQVScore& score = *ctx.Score;
    const TQVViewStyle view = ctx.EffectiveViewStyle;
    const uint8_t staffVoice = rest.VoiceCode();
    // Cleared before the test for hidden voices, so a rest that is skipped doesn't keep a layout
    // item from an earlier pass.
    rest.FirstLayoutItem = nullptr;
    if (HiddenInVoiceView(ctx, staffVoice)) return;
    if (ctx.Part->IsSynchronized() && state.StaffIndex > 0)
        FillVoiceRef(rest, staffVoice);
    else
        SetVoiceAddress(ctx, &rest, staffVoice);

    const uint16_t tick = rest.Position();
    const int value = rest.Data().U16(RestRec::Duration);
    const int length = rest.Length();
    const uint8_t flags = rest.GetViewFlags(view);
    const bool hidden = flags & 0x80;
    TQVVoice* voice = VoiceOf(ctx, staffVoice);
    // A hidden rest doesn't touch the voice slot. For a visible one the end tick only grows, while
    // the position is set to this rest's tick each time.
    if (!hidden)
        if (TQVVoiceSlot* slot = SlotOf(ctx, voice)) {
            slot->EndTick = std::max(slot->EndTick, ClampU16(tick + length));
            slot->Position = tick;
        }
    // The two bits 0x30 are treated as one state. The first entry, if it is a rest, sets
    // RestsSeen; when either bit is already set, even by an earlier rest, the state becomes
    // NotesSeen. The other flags are kept.
    column.StaffFlags = static_cast<uint8_t>(
        (column.StaffFlags & ~0x30) |
        ((column.StaffFlags & 0x30) ? ColumnStaffFlag::NotesSeen : ColumnStaffFlag::RestsSeen));
    CountOnStaff(ctx, 1);
    UseNoteColumnAt(ctx, tick);

    TQVCalcItem* c = NewCalcItem(ctx, &rest, true, true);
    c->Flags |= CalcFlag::StaffUnits;
    c->Anchor = AnchorX::AtTick | AnchorY::SystemTop;
    c->Tick = tick;
    c->EndTick = ClampU16(tick + length);
    rest.LayoutItem = c;
    // A size of zero means the rest has none of its own and the item keeps what it got on
    // creation. Otherwise the two percentages multiply: 80 with an own size of 50 gives 40.
    if (const uint8_t own = rest.Data().U8(RestRec::SizePercent)) c->SizePercent = c->SizePercent * own / 100;

    int left, right;
    RestWeights(value, score.StyleFlags() & 1, left, right);
    if (flags & 0x0C) {
        left += 3;
        right += 3;
    }

    // The glyph of the value, or a whole-measure rest for a rest longer than
    // its measure (a pick-up keeps its rests' own values).
    const uint16_t pickup = ctx.Piece ? ctx.Piece->Pickup() : 0;
    // Applies in the first column only, and only when both bytes of the pick-up are set and its
    // length reaches 256 ticks.
    const bool longPickup = ctx.ColumnIndex == 0 && (pickup >> 8) != 0 && (pickup & 0xFF) != 0 &&
                            TimeSignatureLength(pickup) >= 256;
    TRestGlyph glyph{'K', 0};
    // With a column length of 384, a rest of 256 keeps its own glyph, while one of 512 becomes the
    // whole-measure rest. Number records the value shown, so it is 512 in the second case whatever
    // the rest's own value is.
    if (value <= column.Length || longPickup) {
        glyph = RestGlyphOf(value);
        c->Number = ClampU16(value);
    } else {
        c->Number = 512;
    }
    TQVMeasureCanvas& canvas = *ctx.Canvas;
    // Size, style and font must all be set before the glyph is measured below, since its width
    // depends on them.
    canvas.SetFontSize(hidden ? 112 : 144);
    canvas.SetFontStyle(0);
    ctx.Glyph = glyph.Glyph;
    SelectMusicFont(ctx, rest.Data().U8(RestRec::SymbolSet));
    const int w = canvas.GlyphWidth(ctx.Glyph);

    const int s = state.StaffSpace;
    int x = -w / 2;
    int width = w;
    if (ctx.Scale != 100 || c->SizePercent != 100) {
        const double k = ctx.Scale * c->SizePercent / 10000;
        x = RoundToI32(x * k);
        width = RoundToI32(width * k);
    }
    const int raise = glyph.Raise * s;
    const int dy = 2 * s + ScaledOffset(ctx, rest.GetOffsetY(view)) - raise;
    // The fourth value is the bottom, but the third is still a width. The two staff spaces in dy
    // cancel those in Top: with a space of 16, no offsets and no raise the box runs from 0 to 64,
    // and a raise of 2 makes it -32 to 32.
    TQVCalcRect r{x + ScaledOffset(ctx, rest.GetOffsetX(view)), -2 * s + dy, width, 2 * s + dy};
    OffsetRectForStaff(*ctx.Staff, r, s);
    if (flags & 0x01) {
        r.Left += w + 8;
        right += 3;
    }

    // Dots beside the rest.
    for (int i = 0; i < rest.GetChildCount(); ++i) {
        auto* dots = dynamic_cast<TQVMark*>(rest.GetChild(i));
        if (!dots || dots->ItemType() != itDots) continue;
        const int count = dots->ValueWord();
        TQVCalcItem* d = NewCalcItem(ctx, dots, true, true);
        d->Anchor = AnchorX::AtTick | AnchorY::SystemTop;
        d->Tick = tick;
        d->Flags |= CalcFlag::StaffUnits;
        const int centre = (r.Top + r.Bottom) / 2;
        // Left plus Right is the rest's right edge here because Right still holds the width. The
        // conversion to an edge must therefore stay after this loop.
        const int dotLeft = r.Left + r.Right + dots->Data().I16(MarkRec::OffsetX);
        const int top = centre + dots->Data().I16(MarkRec::OffsetY) - raise - s / 2 - 16;
        d->Rect = {dotLeft, top, dotLeft + 48 * count + 48, top + 32};
        // Two dots add 18 to the right weight, so the following music leaves room for them.
        right += 6 * count + 6;
    }
    r.Right = r.Left + r.Right;
    c->Rect = r;
    c->LeftWeight = ClampU16(left);
    c->RightWeight = ClampU16(right);
    AddPositionEntry(ctx, &rest, tick, 1);
    if (voice) voice->FLayoutTicks += value;
}

void LayoutMeasureRepeat(ColumnLayoutContext& ctx, TQVMark& sign) {
    TQVCalcItem* c = NewCalcItem(ctx, &sign, true, true);
    c->Anchor = AnchorX::Centre | AnchorY::SystemTop;
    c->Tick = sign.Position();
    sign.LayoutItem = c;
    if (const uint8_t own = sign.GetSizePercent(ctx.EffectiveViewStyle))
        c->SizePercent = c->SizePercent * own / 100;
    CountOnStaff(ctx, 1);
    // The sign widens with its value: 96 for 1, 128 for 2, before scaling.
    c->Rect = RepeatSignRect(ctx, sign, 32 * sign.Value() + 64);
    const int partIndex = PartIndexOf(ctx);
    if (sign.GetViewFlags(ctx.EffectiveViewStyle) & 1) {
        // Two measures: this column and the next repeat the two before.
        c->Span = 1;
        // The item reaches into the next column, so it is also listed with this column's spanning
        // items. In column 5 the repeated music starts at column 3, against column 4 for the
        // one-measure sign.
        ctx.Column->SpanningItems.push_back(c);
        RepeatMeasurePositions(ctx, ctx.ColumnIndex - 2, partIndex, sign.VoiceCode());
    } else {
        RepeatMeasurePositions(ctx, ctx.ColumnIndex - 1, partIndex, sign.VoiceCode());
    }
}

void LayoutBeatRepeat(ColumnLayoutContext& ctx, TQVMark& sign) {
    const uint8_t staffVoice = sign.VoiceCode();
    const TQVStaff* staff = ctx.Part->GetStaff(staffVoice >> 4);
    // The high four bits of the code select the staff and the low four the voice. A sign naming a
    // staff or voice that the part lacks is left without a layout item.
    if (!staff || (staffVoice & 15) >= staff->GetVoiceCount()) return;
    if (HiddenInVoiceView(ctx, staffVoice)) return;
    SetVoiceAddress(ctx, &sign, staffVoice);
    const uint16_t tick = sign.Position();
    const int value = sign.ValueWord();
    TQVVoice* voice = VoiceOf(ctx, staffVoice);
    // Unlike a rest, the sign changes the slot only when it ends later than what is already there,
    // and then sets end and position together.
    if (TQVVoiceSlot* slot = SlotOf(ctx, voice); slot && tick + value > slot->EndTick) {
        slot->EndTick = ClampU16(tick + value);
        slot->Position = tick;
    }
    if (TQVPartLayout* record = PartLayoutOf(ctx);
        record && ctx.PartMeasure.StaffIndex < static_cast<int>(record->Staves.size()))
        record->Staves[ctx.PartMeasure.StaffIndex].Flags |= 1;
    CountOnStaff(ctx, 2);

    TQVCalcItem* c = NewCalcItem(ctx, &sign, true, true);
    c->Anchor = AnchorX::AtTick | AnchorY::SystemTop;
    c->Tick = tick;
    sign.LayoutItem = c;
    if (const uint8_t own = sign.GetSizePercent(ctx.EffectiveViewStyle))
        c->SizePercent = c->SizePercent * own / 100;
    const int count = sign.Value();
    const int w = 32 * count + 112;
    c->Rect = RepeatSignRect(ctx, sign, w);
    // The right weight is the remainder, so both add up to w / 8 despite rounding. A count of 1
    // gives w = 144 and weights 9 and 9.
    c->LeftWeight = ClampU16(w / 16);
    c->RightWeight = ClampU16(w / 8 - w / 16);

    // The beat before the sign plays again from the sign: from this column,
    // or where the beat starts in the previous column, from both.
    const int beat = count == 1 ? 128 : count == 2 ? 64 : 256;
    TQVColumnLayout& column = *ctx.Column;
    FlushPositionEntries(ctx); // the lists are read whole
    // The whole beat lies in this column: at tick 192 with a beat of 128, the music from 64 up to
    // 192 is repeated from 192 on.
    if (tick >= beat) {
        RepeatBeatPositions(ctx, column, static_cast<int>(column.Positions.size()), staffVoice, tick, tick,
                            tick - beat);
    } else {
        // The beat began in the previous column. With a beat of 256, tick 64 and a previous length
        // of 512, ticks 320 to 512 there repeat from 64, and ticks 0 to 64 of this column follow
        // from 256. In the first column only the second part is done.
        const int index = ctx.ColumnIndex - 1;
        auto& records = ctx.Piece->ColumnLayouts();
        if (index >= 0 && index < static_cast<int>(records.size()) && records[index]) {
            const TQVColumnLayout& previous = *records[index];
            RepeatBeatPositions(ctx, previous, static_cast<int>(previous.Positions.size()), staffVoice, tick,
                                previous.Length, previous.Length - (beat - tick));
        }
        RepeatBeatPositions(ctx, column, static_cast<int>(column.Positions.size()), staffVoice, beat, tick,
                            0);
    }
    if (voice) voice->FLayoutTicks += value;
}

} // namespace

// The tests here cover the pointers that LayoutRestItem uses unchecked. The piece isn't among
// them, so the code below must keep testing it. A column marked as a multi-measure rest lays out
// no single rests.
void LayoutRest(ColumnLayoutContext& ctx, TQVItem* item) {
    auto* rest = dynamic_cast<TQVPause*>(item);
    if (!rest || !ctx.Part || !ctx.Column || !ctx.Score || !ctx.Canvas || !ctx.Staff) return;
    if (ctx.Column->StaffFlags & ColumnStaffFlag::MultiRest) return;
    LayoutRestItem(ctx, *rest);
}

// The piece is required here, unlike for rests, because a beat repeat reads the piece's column
// list. Marks of other types are ignored.
void LayoutRepeatSign(ColumnLayoutContext& ctx, TQVItem* item) {
    auto* sign = dynamic_cast<TQVMark*>(item);
    if (!sign || !ctx.Part || !ctx.Column || !ctx.Piece || !ctx.Staff) return;
    if (sign->ItemType() == itMeasureRepeat)
        LayoutMeasureRepeat(ctx, *sign);
    else if (sign->ItemType() == itBeatRepeat)
        LayoutBeatRepeat(ctx, *sign);
}

void LayoutSecondNoteForm(ColumnLayoutContext& ctx, TQVItem* item) {
    auto* note = dynamic_cast<TQVNote*>(item);
    if (!note || !ctx.Part || !ctx.Column || !ctx.Score || !ctx.Canvas || !ctx.Staff) return;
    if (HiddenInVoiceView(ctx, note->VoiceCode())) return;
    TQVPartMeasureState& state = ctx.PartMeasure;
    const uint16_t tick = note->Position();
    TQVCalcItem* c = NewCalcItem(ctx, note, true, true);
    c->Anchor = AnchorX::AtTick | AnchorY::SystemTop;
    c->Tick = tick;
    c->Flags |= CalcFlag::StaffUnits;
    const uint8_t size = note->Data().U8(NoteRec::SizePercent);
    if (size != 0) c->SizePercent = c->SizePercent * size / 100;
    note->LayoutItem = c;

    const uint8_t pitch = note->Data().U8(NoteRec::Pitch);
    // Saved and put back around ClefLineAt, so that looking up the clef can't change the
    // percussion state for the items that follow.
    const bool percussion = state.Percussion;
    // The high four bits of the pitch count sevens and the low four single steps: 0x43 is 31,
    // giving the clef line plus 14. A higher pitch gives a smaller number, which lies higher on
    // the staff.
    const int line = ClefLineAt(ctx, tick) - (pitch >> 4) * 7 - (pitch & 15) + 45;
    state.Percussion = percussion;
    const int value = note->Duration();
    TQVMeasureCanvas& canvas = *ctx.Canvas;
    canvas.SetFontSize((size & 0x80) ? 112 : 144);
    canvas.SetFontStyle(0);
    ctx.Glyph = value == 256 ? '4' : value == 512 ? '*' : value == 1024 ? ')' : '5';
    SelectMusicFont(ctx, note->Data().U8(NoteRec::SymbolSet));
    const int w = canvas.GlyphWidth(ctx.Glyph);
    bool dots = false;
    for (int i = 0; i < note->GetChildCount(); ++i)
        if (const TQVItem* child = note->GetChild(i); child && child->ItemType() == itDots) dots = true;
    // A glyph 96 wide gets a weight of 16, or 24 with dots. The number of dots makes no
    // difference.
    c->RightWeight = ClampU16(w / 8 + 4 + (dots ? 8 : 0));
    const int s = state.StaffSpace;
    TQVCalcRect r{32, 0, w, s};
    if (ctx.Scale != 100 || c->SizePercent != 100) {
        const double k = ctx.Scale * c->SizePercent / 10000;
        r.Left = RoundToI32(32 * k);
        r.Right = RoundToI32(w * k);
    }
    if (dots) r.Left += 32;
    const int dy = line * s / 2 - s / 2;
    r.Top += dy;
    r.Bottom += dy;
    r.Right = r.Left + r.Right;
    c->Rect = r;
}

} // namespace qv
