// The note column: the layout items of one tick of a staff. When the tick
// changes (and at the staff's end) the column is arranged: the accidentals
// of its notes are stacked so that they do not collide, clef and key
// changes, arpeggio-like signs, tremolos and grace-note groups go further
// left, and their spacing weights are set.
#include "layout/columnhelpers.h"
#include "layout/layoutscale.h"
#include "layout/measurecanvas.h"
#include "layout/measurelookups.h"
#include "layout/partmeasure.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/note.h"
#include "model/score.h"
#include "model/staff.h"

#include <algorithm>

namespace qv {

namespace {


// The accidental sign a layout item shows and the note it belongs to.
bool AccidentalOf(const TQVCalcItem* c, TQVMark*& sign, TQVNote*& note) {
    // On false, sign and note may be unset or null, so callers read them after a true result
    // alone.
    if (!c || !c->Item || c->Item->ItemType() != itAccidental) return false;
    sign = dynamic_cast<TQVMark*>(c->Item);
    note = dynamic_cast<TQVNote*>(c->Item->Owner());
    return sign && note;
}

// The families of accidental glyphs: how far up and down a glyph reaches
// from its note's position.
enum class TFamily { None, Flat, DoubleSharp, Sharp };

// For an unknown kind the glyph stays as it was, and the caller has to stop at None. The glyphs
// run in step with the kinds: 0 to 6 add 64, 101 to 104 add 129, 133 to 138 add 101.
TFamily FamilyOf(int kind, uint8_t& glyph) {
    switch (kind) {
    case 0: glyph = 64; return TFamily::Flat;
    case 1: glyph = 'A'; return TFamily::Flat;
    case 101: glyph = 230; return TFamily::Flat;
    case 103: glyph = 232; return TFamily::Flat;
    case 133: glyph = 234; return TFamily::Flat;
    case 135: glyph = 236; return TFamily::Flat;
    case 137: glyph = 238; return TFamily::Flat;
    case 3: glyph = 'C'; return TFamily::DoubleSharp;
    case 2: glyph = 'B'; return TFamily::Sharp;
    case 4: glyph = 'D'; return TFamily::Sharp;
    case 5: glyph = 'E'; return TFamily::Sharp;
    case 6: glyph = 'F'; return TFamily::Sharp;
    case 102: glyph = 231; return TFamily::Sharp;
    case 104: glyph = 233; return TFamily::Sharp;
    case 134: glyph = 235; return TFamily::Sharp;
    case 136: glyph = 237; return TFamily::Sharp;
    case 138: glyph = 239; return TFamily::Sharp;
    default: return TFamily::None;
    }
}

// The diatonic position (octave x 7 + step) of a note's head.
int PositionOf(const ColumnLayoutContext& ctx, const TQVNote& note) {
    // The high half of the pitch byte is the octave, the low half the step: 0x52 gives 5 * 7 + 2 =
    // 37.
    const uint8_t pitch = note.GetPitchByte(ctx.PartMeasure.TransposedDisplay);
    return (pitch >> 4) * 7 + (pitch & 15);
}

// Both edges move together, so the width stays; a negative dx moves the item left.
void MoveRight(TQVCalcItem* c, int dx) {
    c->Rect.Left += dx;
    c->Rect.Right += dx;
}

// Moves the items right to the rightmost of their left edges (40 and 64 both end at 64). The list
// is emptied afterwards, so that the next column does not move these items again.
void AlignLeftEdges(std::vector<TQVCalcItem*>& list) {
    if (list.empty()) return;
    int32_t edge = list.front()->Rect.Left;
    for (const TQVCalcItem* c : list) edge = std::max(edge, c->Rect.Left);
    for (TQVCalcItem* c : list) MoveRight(c, edge - c->Rect.Left);
    list.clear();
}

// The arranging of one note column.
class TNoteColumn {
public:
    explicit TNoteColumn(ColumnLayoutContext& ctx) : FCtx(ctx), FState(ctx.PartMeasure), FColumn(ctx.PartMeasure.NoteColumn) {}
    void Run();

private:
    ColumnLayoutContext& FCtx;
    TQVPartMeasureState& FState;
    // A reference into FState, not a copy: when Run empties it, the shared state is ready for the
    // next column.
    TQVNoteColumn& FColumn;

    void OrderAccidentals();
    TQVCalcItem* SharedAccidental(int index) const;
    void PlaceAccidental(TQVCalcItem* c, TQVMark& sign, TQVNote& note);
    void PlaceClef(TQVCalcItem* c, int room, int& placed);
    void PlaceKeyChange(TQVCalcItem* c, int room, int& placed, bool& keyBefore);
    void PlaceArpeggio(TQVCalcItem* c, int room, int& placed);
    void PlaceTremolo(TQVCalcItem* c);
};

// Accidentals of one voice: the one of the higher note first.
void TNoteColumn::OrderAccidentals() {
    // The order decides who stands nearest the heads, since PlaceAccidental lets each sign meet
    // the edges left by those before it. Swaps stay within one voice; null items, other items and
    // other voices keep their slots.
    auto& items = FColumn.Items;
    for (int i = 0; i < FColumn.Count; ++i) {
        for (int j = i + 1; j < FColumn.Count; ++j) {
            TQVMark* si;
            TQVMark* sj;
            TQVNote* ni;
            TQVNote* nj;
            if (!AccidentalOf(items[i], si, ni) || !AccidentalOf(items[j], sj, nj)) continue;
            if (ni->VoiceCode() == nj->VoiceCode() && nj->PlayKey > ni->PlayKey) std::swap(items[i], items[j]);
        }
    }
}

// The accidental of another voice, earlier in the column, that this one
// repeats: the same sign at the same place on the staff (two voices playing
// one note). The head they share carries that one sign.
TQVCalcItem* TNoteColumn::SharedAccidental(int index) const {
    TQVMark* sign;
    TQVNote* note;
    if (!AccidentalOf(FColumn.Items[index], sign, note)) return nullptr;
    const TQVViewStyle view = FCtx.EffectiveViewStyle;
    // A sign with view flag 0x80 neither borrows another's place nor, by the test in the loop,
    // lends its own.
    if (sign->GetViewFlags(view) & 0x80) return nullptr;
    for (int i = 0; i < index; ++i) {
        TQVMark* other;
        TQVNote* otherNote;
        // A hidden item may itself be a repeat. Skipping it makes a third voice refer to the sign
        // that was placed, not to another copy.
        if (!AccidentalOf(FColumn.Items[i], other, otherNote) || (FColumn.Items[i]->Flags & CalcFlag::Hidden))
            continue;
        if (otherNote->VoiceCode() == note->VoiceCode() || other->Value() != sign->Value() ||
            (other->GetViewFlags(view) & 0x80) || PositionOf(FCtx, *otherNote) != PositionOf(FCtx, *note))
            continue;
        return FColumn.Items[i];
    }
    return nullptr;
}

// Finds x, the distance from the tick to the left end of the sign's room, from the edges kept per
// staff position, then enters the sign there for those that follow. Weights and table edges are in
// layout units, the box in eighths of them, hence the factors of 8.
void TNoteColumn::PlaceAccidental(TQVCalcItem* c, TQVMark& sign, TQVNote& note) {
    uint8_t glyph = 0;
    const TFamily family = FamilyOf(sign.Value(), glyph);
    // An unknown kind leaves the item's box and weight as they are and takes no room in the table.
    if (family == TFamily::None) return;
    TQVScore& score = *FCtx.Score;
    TQVMeasureCanvas& canvas = *FCtx.Canvas;
    canvas.SetFontSize(144);
    canvas.SetFontStyle(0);
    FCtx.Glyph = glyph;
    SelectMusicFont(FCtx, sign.Data().U8(MarkRec::SymbolSet));
    const int w = canvas.GlyphWidth(FCtx.Glyph);
    // Either of the two flag bits gives the sign 3 units more on each side. With w = 80 and gap =
    // 16 the room is 12, or 18 with the bits set; the box then starts q units inside it.
    const int q = (sign.Data().U8(MarkRec::ViewFlags) & 0x0C) ? 3 : 0;
    const int gap = score.Settings().U16(ScoreRec::AfterSymbols);
    const int room = RoundToI32((w + gap) / 8.0 + 2 * q);

    // The positions the glyph covers, from the top down.
    const int p = PositionOf(FCtx, note);
    // At p = 37 a flat covers 40 to 37, a double sharp 38 to 36 and the others 39 to 35.
    int top = p + 2, bottom = p - 2;
    if (family == TFamily::Flat) top = p + 3, bottom = p;
    else if (family == TFamily::DoubleSharp) top = p + 1, bottom = p - 1;

    TQVAccidentalTable& table = FState.AccidentalTable;
    const TQVAccidentalEntry* own = table.At(p);
    // The sign has to clear its own note's head at each position it covers, even where no head
    // stands.
    const int ownExtent = own ? own->HeadExtent : 0;
    int x = 0;
    bool free = true;
    for (int pos = top; pos >= bottom; --pos) {
        const TQVAccidentalEntry* e = table.At(pos);
        if (!e) continue; // outside the table
        const int m = std::max<int>(e->HeadExtent, ownExtent);
        // While free holds, a sign may slip between the heads and the signs already placed, if the
        // gap is at least its room. Otherwise it goes outside the outermost edge. With heads
        // reaching 5 and room 12, a first flat gets x = 17; a second one at the same place gets 17
        // + 12 = 29.
        if (free && e->InnerEdge - m >= room) {
            x = m + room;
        } else if (x < e->OuterEdge + room) {
            x = e->OuterEdge + room;
            free = false;
        }
    }
    // Such a sign still gets a weight and a box, but leaves no trace in the table, so later signs
    // are placed as if it were absent.
    const bool hidden = (score.StyleFlags() & 0x20) && (sign.GetViewFlags(FCtx.EffectiveViewStyle) & 0x80);
    if (!hidden) {
        for (int pos = top; pos >= bottom; --pos) {
            TQVAccidentalEntry* e = table.At(pos);
            if (!e) continue;
            e->OuterEdge = static_cast<int16_t>(std::max<int>(e->OuterEdge, x));
            // Zero means that no sign has set an inner edge here yet; a nonzero edge stays. In the
            // example above the first flat leaves 17 - 12 = 5.
            if (e->InnerEdge == 0) e->InnerEdge = static_cast<int16_t>(x - room);
        }
    }

    c->LeftWeight = static_cast<uint16_t>(std::clamp(x, 0, 0xFFFF));
    const int32_t left = -(x - q) * 8;
    TQVCalcRect r;
    switch (family) {
    case TFamily::Flat: r = ScaleRect(FCtx, left, -96, w, 24, c->SizePercent); break;
    case TFamily::DoubleSharp:
        // The box takes its width from the font's metrics, while the room above came from the
        // measured width w.
        r = ScaleRect(FCtx, left, -24, RoundToI32(score.MusicFontMetrics().Width['C']), 24, c->SizePercent);
        break;
    default:
        r = sign.ValueWord() == 5 ? ScaleRect(FCtx, 0, -84, w, 60, c->SizePercent)
                                  : ScaleRect(FCtx, left, -72, w, 72, c->SizePercent);
        break;
    }
    const int k = note.FLine * FState.StaffSpace / 2;
    const int dy = ScaledOffset(FCtx, sign.Data().I16(MarkRec::OffsetY)) + k;
    // Half the gap after the sign stands between it and its head, at the
    // sign's size like the rest of its box (unscaled, a smaller sign would
    // run into its head).
    r.Left += ScaleRect(FCtx, gap / 2, 0, 0, 0, c->SizePercent).Left +
              ScaledOffset(FCtx, sign.Data().I16(MarkRec::OffsetX));
    r.Top += dy;
    r.Bottom += dy;
    // Until here Right holds a width. It becomes an edge after Left has all its offsets; done
    // earlier, the box would change its width with them.
    r.Right = r.Left + r.Right;
    c->Rect = r;
    // Keeps the vertical shift apart from the box; Run copies it to a repeated sign along with the
    // box.
    c->Rect2.Top = dy;
}

void TNoteColumn::PlaceClef(TQVCalcItem* c, int room, int& placed) {
    const auto* clef = dynamic_cast<const TQVMark*>(c->Item);
    if (!clef) return;
    TQVMeasureCanvas& canvas = *FCtx.Canvas;
    // The clef is measured at its own size: 75 percent gives 108 points instead of 144.
    canvas.SetFontSize(c->SizePercent != 100 ? 144 * c->SizePercent / 100 : 144);
    canvas.SetFontStyle(0);
    const int kind = clef->Value();
    // Has to come before the measuring, which reads the glyph and font chosen here for most kinds.
    SelectClefGlyph(FCtx, kind, clef->Data().U8(MarkRec::SymbolSet));
    const int w = MeasureClefWidth(FCtx, kind);
    const int gap = FCtx.Score->Settings().U16(ScoreRec::AfterClef);
    // The distance from the tick to the clef's left edge. With nothing placed, scale 100, gap 16,
    // w = 80 and room 17 it is 2 + 10 + 17 = 29, and the box starts 29 * 8 = 232 left of the tick
    // before offsets and scaling.
    const int weight = RoundToI32(gap * FCtx.Scale / 100 / 8) + w / 8 + room + placed;
    c->LeftWeight = static_cast<uint16_t>(std::clamp(weight, 0, 0xFFFF));
    c->RightWeight = 0;
    c->Span = clef->Position();
    const_cast<TQVMark*>(clef)->FirstLayoutItem = c;
    int32_t top = 0, bottom = 0;
    ClefExtent(kind, top, bottom);
    TQVCalcRect r = ScaleRect(FCtx, 0, top, 0, bottom, c->SizePercent);
    r.Left = ScaledOffset(FCtx, clef->GetOffsetX(FCtx.EffectiveViewStyle) - weight * 8);
    r.Right = ScaledOffset(FCtx, w) + r.Left;
    const int dy = ScaledOffset(FCtx, clef->GetOffsetY(FCtx.EffectiveViewStyle));
    r.Top += dy;
    r.Bottom += dy;
    c->Rect = r;
    placed += weight;
}

// Unlike the other signs, a key change arrives with a box and a weight, and is only pushed further
// left. A key after another key in the column gets 5 more units. The transposed display leaves the
// item untouched.
void TNoteColumn::PlaceKeyChange(TQVCalcItem* c, int room, int& placed, bool& keyBefore) {
    if (FState.TransposedDisplay) return;
    const int shift = room + placed + (keyBefore ? 5 : 0);
    const int32_t width = c->Rect.Right - c->Rect.Left;
    // Rect2.Left is the point the shift is counted from; the minimum keeps a box that already
    // stands further left.
    c->Rect.Left = std::min(c->Rect.Left, c->Rect2.Left - shift * 8);
    c->Rect.Right = c->Rect.Left + width;
    // Adds the weight the key came with, so it must stand before the next line, which overwrites
    // that weight.
    placed += c->LeftWeight;
    c->LeftWeight = static_cast<uint16_t>(std::clamp<int>(std::max<int>(c->LeftWeight, c->Width + shift), 0, 0xFFFF));
    keyBefore = true;
}

// Arpeggios, hangs, brackets: a vertical sign left of everything placed.
void TNoteColumn::PlaceArpeggio(TQVCalcItem* c, int room, int& placed) {
    const TQVItem* sign = c->Item;
    const bool arpeggio = sign->ItemType() == itArpeggio;
    const int weight = arpeggio ? 4 : 6;
    const int value = sign->Data().U16(MarkRec::ValueWord);
    // An arpeggio's value is a count of steps of 64, so 3 gives 240; for the other signs the value
    // is the height itself.
    const int height = arpeggio ? value * 64 + 48 : value;
    // With room 17 and nothing placed, an arpeggio's box runs from -168 to -136 before scaling, so
    // its right edge meets the room of the accidentals.
    TQVCalcRect r = ScaleRect(FCtx, -(weight + room + placed) * 8, -24, weight * 8, height - 24, c->SizePercent);
    const int dy = ScaledOffset(FCtx, sign->Data().I16(MarkRec::OffsetY));
    r.Top += dy;
    r.Bottom += dy;
    r.Left += ScaledOffset(FCtx, sign->Data().I16(MarkRec::OffsetX));
    r.Right = r.Right + r.Left;
    c->Rect = r;
    const int total = weight + room + placed;
    c->LeftWeight = static_cast<uint16_t>(std::clamp(total, 0, 0xFFFF));
    c->RightWeight = 0;
    placed += total;
}

// A tremolo that stands by itself: across the stem of its note, or right of
// the column without one.
void TNoteColumn::PlaceTremolo(TQVCalcItem* c) {
    const auto* sign = dynamic_cast<const TQVMark*>(c->Item);
    if (!sign) return;
    // Each stroke step counts 3 and the rest 2: a value of 3 gives 11, a height of 88 at scale
    // 100.
    const int strokes = sign->ValueWord() * 3 + 2;
    const int height = RoundToI32(strokes * FCtx.Scale / 100 * 8);
    const int extent = FColumn.RightExtent;
    const int length = sign->Data().I16(MarkRec::EndOffsetX);
    int d = 96;
    // With a note item found, the sign spans from its tick to the note's end and asks for no room
    // on the right; without one it needs a weight of its own.
    if (TQVCalcItem* note =
            FindNoteItem(FCtx, FCtx.Part, FCtx.Staff, sign->VoiceCode(), false, 0, sign->Position())) {
        c->Anchor = AnchorX::TickToEndTick | AnchorY::SystemTop;
        c->EndColumn = FCtx.Column;
        c->EndTick = note->EndTick;
        d = -80;
        c->RightWeight = 0;
    } else {
        // The 12 units match the 96 in d. At scale 100, extent 10 and length 16 give a weight of
        // 24, and the box ends at 80 + 112 = 192, which is 24 * 8.
        const int weight = RoundToI32(FCtx.Scale * 12 / 100) + extent + length / 8;
        c->RightWeight = static_cast<uint16_t>(std::clamp(weight, 0, 0xFFFF));
    }
    const int y = sign->Data().I16(MarkRec::Extent);
    // A negative extent stretches the box upwards, a positive one downwards: with height 88, -40
    // gives -84 to 44 and 40 gives -44 to 84.
    TQVCalcRect r = y < 0 ? TQVCalcRect{extent * 8, y - height / 2, length + d, height / 2}
                          : TQVCalcRect{extent * 8, -height / 2, length + d, height / 2 + y};
    const int offsetY = sign->GetOffsetY(FCtx.EffectiveViewStyle);
    c->Rect2.Top = ScaledOffset(FCtx, offsetY - height / 2 + 24);
    const int dy = ScaledOffset(FCtx, offsetY);
    r.Top += dy;
    r.Bottom += dy;
    r.Left += ScaledOffset(FCtx, sign->Data().I16(MarkRec::OffsetX));
    r.Right = r.Right + r.Left;
    c->Rect = r;
}

// Works in two passes, since the other signs stand left of the accidentals and their room is known
// once the last accidental is placed. The second pass is skipped when the first meets none of its
// item types.
void TNoteColumn::Run() {
    OrderAccidentals();
    bool marked = false;
    for (int i = 0; i < FColumn.Count; ++i) {
        TQVCalcItem* c = FColumn.Items[i];
        TQVMark* sign;
        TQVNote* note;
        if (AccidentalOf(c, sign, note)) {
            // Looks at earlier items alone, whose boxes this loop has already set.
            if (const TQVCalcItem* shared = SharedAccidental(i)) {
                // Not drawn and taking no room; its box is the shown sign's.
                c->Flags |= CalcFlag::Hidden;
                c->Rect = shared->Rect;
                c->Rect2.Top = shared->Rect2.Top;
                c->LeftWeight = shared->LeftWeight;
            } else {
                PlaceAccidental(c, *sign, *note);
            }
            continue;
        }
        // JoinNoteColumn stores null items too, so both passes have to test for them.
        if (!c || !c->Item) continue;
        // These types must match those of the second pass: one missing here would stay unplaced in
        // a column without another marked item.
        switch (c->Item->ItemType()) {
        case itClef:
        case itKeySignature:
        case itGraceGroup:
        case itArpeggio:
        case itHang:
        case itTremolo:
        case itMark162:
        case itBarreBracket: marked = true; break;
        default: break;
        }
    }
    if (marked) {
        int room = 0;
        // The widest edge of the whole table, heads included, not just that of the positions
        // beside a sign.
        for (int p = 0; p < TQVAccidentalTable::Size; ++p)
            room = std::max<int>(room, FState.AccidentalTable.At(p)->OuterEdge);
        int placed = 0;
        bool keyBefore = false;
        // Items are taken in column order, and placed carries what the earlier ones used on to the
        // later ones.
        for (int i = 0; i < FColumn.Count; ++i) {
            TQVCalcItem* c = FColumn.Items[i];
            if (!c || !c->Item) continue;
            switch (c->Item->ItemType()) {
            case itClef: PlaceClef(c, room, placed); break;
            case itKeySignature: PlaceKeyChange(c, room, placed, keyBefore); break;
            case itArpeggio:
            case itHang:
            case itMark162:
            case itBarreBracket: PlaceArpeggio(c, room, placed); break;
            case itTremolo: PlaceTremolo(c); break;
            case itGraceGroup: placed += LayoutGraceGroup(FCtx, c, room + placed); break;
            default: break;
            }
        }
    }
    // The table holds this tick's heads and signs; kept, it would push the next tick's accidentals
    // left.
    FColumn.Count = 0;
    FColumn.RightExtent = 0;
    FState.AccidentalTable.Clear();
}

} // namespace

// The placing methods use Score and Canvas unchecked and rely on this test. Without them the items
// are dropped from the column unarranged.
void LayoutNoteColumn(ColumnLayoutContext& ctx) {
    if (!ctx.Score || !ctx.Canvas || !ctx.Column) {
        ctx.PartMeasure.NoteColumn.Count = 0;
        ctx.PartMeasure.AccidentalTable.Clear();
        return;
    }
    TNoteColumn(ctx).Run();
}

// CloseNoteColumn aligns the dots but not this list, which needs this call of its own.
void AlignColumnMarks(ColumnLayoutContext& ctx) { AlignLeftEdges(ctx.PartMeasure.AlignmentList); }

// A Tick of -1 means that no column is open; UseNoteColumnAt and JoinNoteColumn both test for it.
void CloseNoteColumn(ColumnLayoutContext& ctx) {
    LayoutNoteColumn(ctx);
    AlignLeftEdges(ctx.PartMeasure.DotItems);
    ctx.PartMeasure.FirstGraceRoom = -1;
    ctx.PartMeasure.NoteColumn.Tick = -1;
}

// Has to be called before an item joins, as LayoutHead does: for ticks 0, 0, 128 the third call
// arranges the column of tick 0 and opens the next.
void UseNoteColumnAt(ColumnLayoutContext& ctx, int tick) {
    TQVNoteColumn& column = ctx.PartMeasure.NoteColumn;
    if (column.Tick == tick) return;
    if (column.Tick >= 0 || column.Count > 0) CloseNoteColumn(ctx);
    column.Tick = tick;
}

// Does not compare the item's tick with the column's; an item takes part in whatever column is
// open, and sets the tick if none is.
void JoinNoteColumn(ColumnLayoutContext& ctx, TQVCalcItem* item) {
    TQVNoteColumn& column = ctx.PartMeasure.NoteColumn;
    if (column.Tick < 0) column.Tick = item ? item->Tick : 0;
    if (column.Count >= TQVNoteColumn::Capacity) {
        // A full column is arranged as it is; the rest of the tick goes into
        // a new one.
        const int tick = column.Tick;
        // Closing resets Tick to -1, hence the copy. It also clears the accidental table, so the
        // rest of the tick is stacked without regard to the first part.
        CloseNoteColumn(ctx);
        column.Tick = tick;
    }
    column.Items[column.Count++] = item;
}

void SelectClefGlyph(ColumnLayoutContext& ctx, int kind, int symbolSet) {
    // These kinds need no music glyph: MeasureClefWidth measures 13 as text and gives 14 and 15
    // fixed widths. Glyph and font stay as they were.
    if (kind >= 13 && kind <= 15) return;
    if (kind == 2 || kind == 6 || kind == 7)
        ctx.Glyph = '#';
    else if (kind == 3 || (kind >= 8 && kind <= 11))
        ctx.Glyph = '$';
    else
        ctx.Glyph = '"';
    SelectMusicFont(ctx, symbolSet);
}

// Call SelectClefGlyph with the same kind first, since kinds 1 to 12 are measured by the glyph and
// font it leaves. Without a canvas, or for a kind outside 1 to 18, the width is 0.
int MeasureClefWidth(ColumnLayoutContext& ctx, int kind) {
    if (!ctx.Canvas) return 0;
    TQVMeasureCanvas& canvas = *ctx.Canvas;
    auto glyph = [&] { return canvas.GlyphWidth(ctx.Glyph); };
    switch (kind) {
    case 1: return glyph();
    case 2: return glyph() + 1;
    case 3:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11: return glyph() + 3;
    case 4:
    case 5: return glyph() + 4;
    case 6: return glyph() + 5;
    case 12: return glyph() + 6;
    case 13: {
        // With fewer than four text fonts the letter is measured in whatever font the canvas has.
        if (ctx.Score && ctx.Score->TextFonts().size() > 3) {
            const TQVTextFont& font = ctx.Score->TextFonts()[3];
            canvas.SetFontName(font.Name);
            canvas.SetFontSize(font.Size * 8.0);
            canvas.SetFontStyle(0);
        }
        return canvas.TextWidth("B");
    }
    case 14: return 64;
    case 15: return 56;
    // Kinds 16 to 18 name their glyph themselves and do not read ctx.Glyph, though the font is
    // still the one selected before.
    case 16:
    case 17: return canvas.GlyphWidth('"') + 5;
    case 18: return canvas.GlyphWidth('#') + 6;
    default: return 0;
    }
}

// Writes both outputs for each kind, so the caller's values do not survive; kinds without a case,
// such as 2, 3 and 6, get 0 for both.
void ClefExtent(int kind, int32_t& top, int32_t& bottom) {
    switch (kind) {
    case 1:
    case 4:
    case 5:
    case 12:
    case 16:
    case 17: top = -96, bottom = 96; break;
    case 7:
    case 10: top = 48, bottom = 48; break;
    case 8: top = -48, bottom = 48; break;
    case 9: top = 96, bottom = 96; break;
    case 11: top = -96, bottom = -96; break;
    case 13: top = -24, bottom = 24; break;
    default: top = 0, bottom = 0; break;
    }
}

} // namespace qv
