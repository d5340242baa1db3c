// Marks that span time: tuplets and octave lines of a voice (pass B), trill,
// vibrato and guitar lines, brackets, barre and harmonic lines, voltas and
// bends (pass C), and the mark that hides a staff from its tick on.
//
// A spanning item starts at its mark's tick; its end lies at a tick of the
// same column or, for longer spans, in a later column: it then joins the
// column's spanning items, which pagination carries on. Its rectangle
// describes the start part only: Left, the width in Right, the opening and
// the extent (the vertical difference of the end) in Top and Bottom.
#include "layout/columnhelpers.h"
#include "layout/layoutnumbers.h"
#include "layout/layoutscale.h"
#include "layout/markplacement.h"
#include "layout/measurecanvas.h"
#include "layout/partmeasure.h"
#include "model/bend.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/musichelpers.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"

#include <algorithm>

namespace qv {

namespace {

// --- the shapes (left, top, width, bottom at 100 %; d the extent) -----------------

// A line that opens by e, W wide.
TQVCalcRect OpenShape(int d, int e, int width) {
    if (d >= 0) return e >= d ? TQVCalcRect{-32, d - e, width, e + d} : TQVCalcRect{-32, 0, width, e + d};
    return e >= -d ? TQVCalcRect{-32, d - e, width, e + d} : TQVCalcRect{-32, d - e, width, 0};
}

// A bracket with hooks up to the threshold t, W wide.
TQVCalcRect BracketShape(int d, int t, int width) {
    if (d >= 0) return d <= t ? TQVCalcRect{-32, d - 64, width, d + 64} : TQVCalcRect{-32, -64, width, d + 64};
    return -d <= t ? TQVCalcRect{-32, d - 32, width, d + 64} : TQVCalcRect{-32, d - 64, width, 64};
}

// A line of glyphs w wide each.
TQVCalcRect GlyphLineShape(int d, int w) {
    if (d >= 0) return d < 65 ? TQVCalcRect{-w / 2, d - 64, w, d + 64} : TQVCalcRect{-w / 2, 0, w, d + 64};
    return d >= -64 ? TQVCalcRect{-w / 2, d - 64, w, d + 64} : TQVCalcRect{-w / 2, d - 64, w, 0};
}

// A hook that opens by e, 16 wide.
TQVCalcRect HookShape(int d, int e) {
    if (d >= 0) return e >= d ? TQVCalcRect{-32, d, 16, e + d} : TQVCalcRect{-32, 0, 16, e + d};
    return e >= -d ? TQVCalcRect{-32, d, 16, e + d} : TQVCalcRect{-32, d, 16, e};
}

// The trill's glyph by value byte; 0 none.
uint8_t TrillGlyph(uint8_t value) { return value >= 1 && value <= 4 ? static_cast<uint8_t>(0x9C + value) : 0; }

TQVCalcRect Scaled(const ColumnLayoutContext& ctx, const TQVCalcRect& r, double sizePercent) {
    return ScaleRect(ctx, r.Left, r.Top, r.Right, r.Bottom, sizePercent);
}

// The set-up every line and bracket shares: the mark's address, its layout
// item from its tick to the end of its length, in this column or beyond.
TQVCalcItem* StartSpan(ColumnLayoutContext& ctx, TQVMark& mark) {
    TQVColumnLayout& column = *ctx.Column;
    const uint16_t tick = mark.Position();
    if (tick >= column.Length) {
        AddLateItem(ctx, &mark);
        return nullptr;
    }
    const uint8_t staffVoice = RepairStaffVoice(ctx, &mark);
    TQVStaff* staff = StaffOfVoiceCode(ctx, staffVoice);
    if (!staff) return nullptr;
    ctx.Staff = staff;
    SetVoiceAddress(ctx, &mark, staffVoice);
    mark.FirstLayoutItem = nullptr;
    TQVCalcItem* c = NewMarkItem(ctx, mark);
    mark.LayoutItem = c;
    const bool raised = PlacementNibble(mark) != 0;
    const uint8_t type = mark.ItemType();
    if (type == itOctaveLine || type == itBracket)
        c->Anchor = raised ? AnchorX::AtTick | AnchorY::SystemSecond : AnchorX::TickToEndTick | AnchorY::SystemTop;
    else c->Anchor = AnchorX::TickToEndTick | (raised ? AnchorY::SystemSecond : AnchorY::SystemTop);
    const int end = tick + mark.ValueWord();
    if (end < column.Length) c->EndTick = static_cast<uint16_t>(end);
    else column.SpanningItems.push_back(c);
    c->Span = ClampU16(end);
    return c;
}

// The shape at the mark's scale, moved by its offsets.
void FinishSpan(ColumnLayoutContext& ctx, TQVMark& mark, TQVCalcItem* c, const TQVCalcRect& shape) {
    TQVCalcRect r = Scaled(ctx, shape, c->SizePercent);
    const int oy = OffsetYOf(ctx, mark);
    c->Rect2.Top = oy;
    MoveDown(r, oy);
    r.Left += OffsetXOf(ctx, mark);
    r.Right += EndOffsetXOf(ctx, mark);
    c->Rect = r;
}

// Returns the line's layout item; nil when it has none.
TQVCalcItem* LayoutLine(ColumnLayoutContext& ctx, TQVMark& mark) {
    const uint8_t type = mark.ItemType();
    const uint8_t value = mark.Value();
    uint8_t glyph = 0;
    if (type == itTrill && (glyph = TrillGlyph(value)) == 0) return nullptr; // no such trill
    TQVCalcItem* c = StartSpan(ctx, mark);
    if (!c) return nullptr;
    const int d = mark.GetExtent(ctx.EffectiveViewStyle);
    TQVCalcRect shape;
    switch (type) {
    case itTrill:
        shape = GlyphLineShape(d, MusicGlyphWidth(ctx, glyph, mark.Data().U8(MarkRec::SymbolSet), 144));
        break;
    case itBracket: {
        const int end = mark.GetEndOffsetY(ctx.EffectiveViewStyle);
        shape = HookShape(d, end != 0 ? end : 64);
        break;
    }
    case itVibrato: shape = OpenShape(d, value != 0 ? 64 : 32, 32); break;
    case itGuitarLine: shape = OpenShape(d, value != 0 ? 64 : 16, 32); break;
    case itOctaveLine: {
        const uint8_t flags = mark.Data().U8(MarkRec::ViewFlags);
        shape = BracketShape(d, flags != 0 ? 8 * flags : 32, 32);
        break;
    }
    case itBarre: shape = BracketShape(d, 64, 32); break;
    case itHarmonicLine: shape = BracketShape(d, 64, 16); break;
    default: break;
    }
    FinishSpan(ctx, mark, c, shape);
    return c;
}

// A volta: from its column's header to the end of the column where it ends,
// a number of columns on.
void LayoutVolta(ColumnLayoutContext& ctx, TQVMark& mark) {
    TQVColumnLayout& column = *ctx.Column;
    ctx.Staff = StaffOfVoiceCode(ctx, mark.VoiceCode());
    TQVCalcItem* c = NewMarkItem(ctx, mark);
    c->Anchor = AnchorX::HeaderToEnd | AnchorY::SystemTop;
    mark.LayoutItem = c;
    const int count = mark.ValueWord();
    if (count >= 2) column.SpanningItems.push_back(c);
    c->Span = ClampU16(count - 1);
    const int ox = OffsetXOf(ctx, mark);
    const int oy = OffsetYOf(ctx, mark);
    if (mark.Data().I16(MarkRec::OffsetY) > 0) c->Rect = {ox, 0, 0, oy};
    else c->Rect = {ox, oy, 0, 0};
}

// A staff hidden from here on, or shown again.
void HideStaff(ColumnLayoutContext& ctx, TQVMark& mark) {
    const uint8_t staffVoice = RepairStaffVoice(ctx, &mark);
    SetVoiceAddress(ctx, &mark, staffVoice & 0xF0);
    mark.VoiceRef.VoiceId = 0;
    TQVPartLayout* part = PartLayoutOf(ctx);
    const size_t staff = staffVoice >> 4;
    if (part && staff < part->Staves.size()) part->Staves[staff].Carried = mark.Value() == 1 ? 1 : 0;
}

void LayoutBend(ColumnLayoutContext& ctx, TQVBend& bend) {
    const uint16_t tick = bend.Data().U16(BendRec::Position);
    if (tick >= ctx.Column->Length) {
        AddLateItem(ctx, &bend);
        return;
    }
    const uint8_t staffVoice = RepairStaffVoice(ctx, &bend);
    TQVStaff* staff = StaffOfVoiceCode(ctx, staffVoice);
    if (!staff) return;
    ctx.Staff = staff;
    SetVoiceAddress(ctx, &bend, staffVoice);
    TQVCalcItem* c = NewCalcItem(ctx, &bend, true, true);
    c->Anchor = AnchorX::AtTick | AnchorY::SystemTop;
    c->Tick = tick;
    c->Flags |= CalcFlag::StaffUnits;
    c->Members.clear();
    c->EndColumn = ctx.Column;
    if (const uint8_t own = bend.Data().U8(BendRec::SizePercent)) c->SizePercent = c->SizePercent * own / 100;
    bend.LayoutItem = c;

    const TQVViewStyle view = ctx.EffectiveViewStyle;
    const int kind = bend.Data().U8(BendRec::Kind);
    int length = bend.GetSegment(1, view);
    if (kind >= 2) length += bend.GetSegment(2, view);
    if (kind >= 4) length += bend.GetSegment(3, view);
    TQVCalcRect r = ScaleRect(ctx, 0, -bend.Height(), length, 0, c->SizePercent);
    MoveDown(r, ScaledOffset(ctx, bend.Data().I16(BendRec::OffsetY)));
    r.Left += ScaledOffset(ctx, bend.Data().I16(BendRec::OffsetX));
    c->Rect2 = r;
    // The outline: room for the arrow above (or below, for a release) and
    // round the curve.
    if (kind >= 3) r.Bottom += 64;
    else r.Top -= 64;
    r.Left -= 32;
    r.Right = r.Left + r.Right + 64;
    c->Rect = r;
}

// A tuplet's bracket from its tick to the end of its notes, as the second
// rectangle (its start, width and height); the renderer draws it.
void TupletItem(ColumnLayoutContext& ctx, TQVMark& tuplet, TQVCalcItem* c, int tick) {
    const TQVViewStyle view = ctx.EffectiveViewStyle;
    c->Flags |= CalcFlag::StaffUnits;
    c->Tick = ClampU16(tick);
    c->EndTick = ClampU16(tick + ScaleTupletDuration(tuplet.Value(), tuplet.Data().U8(MarkRec::SecondValue),
                                                     tuplet.ValueWord()));
    c->EndColumn = ctx.Column;
    c->Rect = {};
    TQVCalcRect r = ScaleRect(ctx, -32, 0, tuplet.GetOffsetX(view) + tuplet.GetEndOffsetX(view) + 32, 0,
                              c->SizePercent);
    MoveDown(r, OffsetYOf(ctx, tuplet));
    r.Left += OffsetXOf(ctx, tuplet);
    c->Rect2 = r;
    c->BracketEnd = r.Bottom;
    tuplet.LayoutItem = c;
}

void LayoutTuplet(ColumnLayoutContext& ctx, TQVMark& tuplet) {
    const uint8_t staffVoice = RepairStaffVoice(ctx, &tuplet);
    const TQVStaff* staff = StaffOfVoiceCode(ctx, staffVoice);
    const TQVPartMeasureState& state = ctx.PartMeasure;
    if (!staff || (staffVoice & 15) >= staff->GetVoiceCount() || (staffVoice >> 4) != state.ReferenceStaff) return;
    if (tuplet.Position() >= ctx.Column->Length || tuplet.ValueWord() == 0) {
        AddLateItem(ctx, &tuplet);
        return;
    }
    if (ctx.Part->IsSynchronized() && ctx.Staff && ctx.Staff->Tablature()) return;
    if (HiddenInVoiceView(ctx, staffVoice)) return;
    SetVoiceAddress(ctx, &tuplet, staffVoice);
    tuplet.FirstLayoutItem = nullptr;
    TQVCalcItem* c = NewMarkItem(ctx, tuplet);
    c->Anchor = AnchorX::TickToEndTick | AnchorY::SystemTop;
    TupletItem(ctx, tuplet, c, tuplet.Position());
    // Tuplets inside it.
    for (int i = 0; i < tuplet.GetChildCount(); ++i) {
        auto* inner = dynamic_cast<TQVMark*>(tuplet.GetChild(i));
        if (!inner || inner->ItemType() != itTuplet) continue;
        TQVCalcItem* n = NewMarkItem(ctx, *inner);
        TupletItem(ctx, *inner, n, tuplet.Position() + inner->Position());
    }
}

} // namespace

void LayoutVoiceSpan(ColumnLayoutContext& ctx, TQVItem* item) {
    auto* mark = dynamic_cast<TQVMark*>(item);
    if (!mark || !ctx.Part) return;
    if (item->ItemType() == itTuplet) {
        LayoutTuplet(ctx, *mark);
    } else if (item->ItemType() == itOctaveLine) {
        TQVStaff* staff = ctx.Staff;
        TQVCalcItem* c = LayoutLine(ctx, *mark);
        ctx.Staff = staff;
        if (c) ctx.Column->LongItems.push_back(c);
    }
}

void LayoutSpanMark(ColumnLayoutContext& ctx, TQVItem* item) {
    if (!ctx.Part) return;
    if (auto* bend = dynamic_cast<TQVBend*>(item)) {
        LayoutBend(ctx, *bend);
        return;
    }
    auto* mark = dynamic_cast<TQVMark*>(item);
    if (!mark) return;
    switch (item->ItemType()) {
    case itTrill:
    case itBracket:
    case itVibrato:
    case itGuitarLine:
    case itBarre:
    case itHarmonicLine: LayoutLine(ctx, *mark); break;
    case itVolta: LayoutVolta(ctx, *mark); break;
    case itHideStaff: HideStaff(ctx, *mark); break;
    default: break;
    }
}

} // namespace qv
