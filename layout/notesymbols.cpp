// A note's accidentals (which decide its alteration), augmentation dots and
// attached symbols. The alteration tables of the staff keep, per pitch, the
// alteration in force: a note's accidental sets it for the following notes
// of the measure, and the note's displayed accidental bytes are built anew
// from its accidental signs at every layout.
#include "layout/columnhelpers.h"
#include "layout/layoutscale.h"
#include "layout/measurecanvas.h"
#include "layout/measurelookups.h"
#include "layout/partmeasure.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/note.h"
#include "model/score.h"

#include <algorithm>

namespace qv {

namespace {

bool IsFlatForm(int kind) {
    return kind == 0 || kind == 101 || kind == 103 || kind == 133 || kind == 135 || kind == 137;
}
bool IsSharpForm(int kind) {
    return kind == 2 || kind == 102 || kind == 104 || kind == 134 || kind == 136 || kind == 138;
}
// The accidental kinds the note column has a glyph for; a sign of another
// kind is shown by nothing.
bool HasGlyph(int kind) {
    return (kind >= 0 && kind <= 6) || (kind >= 101 && kind <= 104) || (kind >= 133 && kind <= 138);
}

// An accidental byte: bit 7 an explicit sign, bit 6 flats, bits 0-5 the count.
int SignedCount(uint8_t b) {
    return (b & 0x40) ? -(b & 0x3F) : (b & 0x3F);
}
uint8_t WithCount(uint8_t b, int v) {
    v = std::clamp(v, -63, 63);
    return static_cast<uint8_t>((b & 0x80) | (v >= 0 ? v : 0x40 | -v));
}

// The pitch byte of one side of a note: written or sounding (the stored
// pitch when the written one is not a pitch).
uint8_t SidePitch(const TQVNote& note, bool written) {
    const uint8_t pitch = note.GetPitchByte(written);
    return pitch >= 160 ? note.Data().U8(NoteRec::Pitch) : pitch;
}

// The part of the alteration bookkeeping of one side of a note.
struct TSide {
    TQVAlterationTable& Table;
    uint8_t Pitch;
    int Alteration;
};

// One accidental sign: the accidental byte of its side and the alteration.
// A one- or two-step sign on a pitch the measure (or the key) already alters
// gives exactly its own alteration, else it adds its step.
void ApplySign(uint8_t& b, int kind, TSide& side) {
    int step = 0;
    if (IsFlatForm(kind)) {
        b = WithCount(static_cast<uint8_t>(b | 0x80), SignedCount(b) - 1);
        step = -1;
    } else if (kind == AccidentalKind::DoubleFlat) {
        b = WithCount(b, SignedCount(b) - 2);
        step = -2;
    } else if (IsSharpForm(kind)) {
        b = WithCount(b, SignedCount(b) + 1);
        step = 1;
    } else if (kind == AccidentalKind::DoubleSharp) {
        b = WithCount(b, SignedCount(b) + 2);
        step = 2;
    } else if (kind == AccidentalKind::Natural) {
        b |= 0x80;
        side.Alteration = 0;
    } else if (kind == 5) {
        b = 0xC1;
        side.Alteration = -1;
    } else if (kind == 6) {
        b = 0x81;
        side.Alteration = 1;
    }
    if (step == 0) return;
    const int octave = side.Pitch >> 4;
    const int index = side.Pitch & 15;
    if (side.Table.Get(octave, index) != 0) {
        side.Alteration = step;
        side.Table.Set(octave, index, 0);
    } else {
        side.Alteration += step;
    }
}

// The note's signs of one side (written or sounding) taken into the table:
// the note's alteration on that side, and its accidental byte there.
int SideAlteration(const TQVNote& note, bool written, TQVAlterationTable& table, uint8_t& accidental) {
    TSide side{table, SidePitch(note, written), 0};
    side.Alteration = table.ForPitch(side.Pitch);
    accidental = 0;
    for (int i = 0; i < note.GetChildCount(); ++i) {
        const auto* sign = dynamic_cast<const TQVMark*>(note.GetChild(i));
        if (!sign || sign->ItemType() != itAccidental) continue;
        if (static_cast<bool>(sign->Data().U8(MarkRec::ViewFlags) & 0x10) != written) continue;
        ApplySign(accidental, sign->Value(), side);
    }
    table.Set(side.Pitch >> 4, side.Pitch & 15, side.Alteration);
    return side.Alteration;
}

// Puts a layout item at the front of the current note column.
void JoinNoteColumnFront(ColumnLayoutContext& ctx, TQVCalcItem* c) {
    JoinNoteColumn(ctx, c);
    TQVNoteColumn& column = ctx.PartMeasure.NoteColumn;
    std::rotate(column.Items.begin(), column.Items.begin() + column.Count - 1,
                column.Items.begin() + column.Count);
}

// A layout item of a sign attached to a note, at the note's tick.
TQVCalcItem* SignItem(ColumnLayoutContext& ctx, TQVMark& mark, const TQVNote& note) {
    TQVCalcItem* c = NewCalcItem(ctx, &mark, true, true);
    c->Anchor = AnchorX::AtTick | AnchorY::SystemTop;
    c->Tick = note.Position();
    c->Flags |= CalcFlag::StaffUnits;
    if (const uint8_t own = mark.GetSizePercent(ctx.EffectiveViewStyle))
        c->SizePercent = c->SizePercent * own / 100;
    return c;
}

int GlyphWidthOf(ColumnLayoutContext& ctx, uint8_t glyph, int symbolSet) {
    TQVMeasureCanvas& canvas = *ctx.Canvas;
    canvas.SetFontSize(144);
    canvas.SetFontStyle(0);
    ctx.Glyph = glyph;
    SelectMusicFont(ctx, symbolSet);
    return canvas.GlyphWidth(ctx.Glyph);
}

// The attached symbols of one note.
class TNoteSymbols {
public:
    TNoteSymbols(ColumnLayoutContext& ctx, TQVNote& note) : FCtx(ctx), FState(ctx.PartMeasure), FNote(note) {}
    void Run();

private:
    ColumnLayoutContext& FCtx;
    TQVPartMeasureState& FState;
    TQVNote& FNote;
    int FRightExtra = 0;

    void Dots(TQVMark& mark);
    void SecondPitch(TQVMark& mark);
    void GlyphSymbol(TQVMark& mark);
};

void TNoteSymbols::Dots(TQVMark& mark) {
    const int count = mark.ValueWord();
    TQVCalcItem* c = SignItem(FCtx, mark, FNote);
    FNote.FPlayFlags &= static_cast<uint8_t>(count + 1);
    const TQVCalcRect& head = FState.HeadRect;
    const int dy = mark.Data().I16(MarkRec::OffsetY);
    TQVCalcRect r = ScaleRect(FCtx, FState.DotShift + 8, 8, 40 * count + 40, -8, c->SizePercent);
    r.Left += ScaledOffset(FCtx, mark.Data().I16(MarkRec::OffsetX)) + head.Right;
    r.Top += dy + head.Top;
    r.Bottom += dy + head.Bottom;
    r.Right = r.Left + r.Right;
    // Dots of a head on a staff line go into a space: above it in the first
    // voice, below it in the others.
    const int line = FNote.FLine;
    if (line >= 0 && line <= 8 && line % 2 == 0) {
        const int half = (FNote.VoiceCode() & 15) != 0 ? FState.StaffSpace / 2 : -(FState.StaffSpace / 2);
        r.Top += half;
        r.Bottom += half;
    }
    c->Rect = r;
    FRightExtra = std::max(FRightExtra, 6 * count - FState.FlagShift + 6);
    FState.DotItems.push_back(c);
}

// A harmonic's sounding pitch, drawn as a small head.
void TNoteSymbols::SecondPitch(TQVMark& mark) {
    TQVCalcItem* c = SignItem(FCtx, mark, FNote);
    c->Flags = static_cast<uint8_t>((FState.HeadItem ? FState.HeadItem->Flags : 0) | CalcFlag::StaffUnits);
    const int w = GlyphWidthOf(FCtx, 'g', mark.Data().U8(MarkRec::SymbolSet));
    const uint8_t pitch = mark.Data().U8(MarkRec::ThirdValue);
    const bool percussion = FState.Percussion;
    const int line = ClefLineAt(FCtx, FNote.Position()) - (pitch >> 4) * 7 - (pitch & 15) + 45;
    FState.Percussion = percussion;
    const int s = FState.StaffSpace;
    TQVCalcRect r = ScaleRect(FCtx, -w / 2, 0, w, w, c->SizePercent);
    const int dy = line * s / 2 - s / 2;
    r.Top += dy;
    r.Bottom += dy;
    r.Right = r.Left + r.Right;
    c->Rect = r;
    FState.HarmonicKey = StepSemitone(pitch & 15) + 12 * (pitch >> 4);
}

// Glissando, fall and lift glyphs right or left of the head.
void TNoteSymbols::GlyphSymbol(TQVMark& mark) {
    const uint8_t type = mark.ItemType();
    const bool up = mark.Value() == 0;
    const bool left = type == itLift || (type == itGlissando && (mark.Data().U8(MarkRec::ViewFlags) & 1));
    uint8_t glyph;
    if (type == itFall)
        glyph = up ? ']' : '\\';
    else if (type == itLift)
        glyph = '^';
    else if (left)
        glyph = up ? 'Z' : '[';
    else
        glyph = up ? '[' : 'Z';
    TQVCalcItem* c = SignItem(FCtx, mark, FNote);
    const int w = GlyphWidthOf(FCtx, glyph, mark.Data().U8(MarkRec::SymbolSet));
    const int ds = FState.DotShift;
    TQVCalcRect r;
    if (type == itLift)
        r = {-8 - w, -16, w, 48};
    else if (left)
        r = up ? TQVCalcRect{-8 - w - ds, 16, w, 48} : TQVCalcRect{-8 - w - ds, -48, w, -16};
    else
        r = up ? TQVCalcRect{ds + 8, 16, w, 48} : TQVCalcRect{ds + 8, -48, w, -16};
    r = ScaleRect(FCtx, r.Left, r.Top, r.Right, r.Bottom, c->SizePercent);
    const TQVCalcRect& head = FState.HeadRect;
    const int dy = mark.Data().I16(MarkRec::OffsetY);
    r.Left += ScaledOffset(FCtx, mark.Data().I16(MarkRec::OffsetX)) + (left ? head.Left : head.Right);
    r.Top += dy + (type == itLift ? head.Bottom : head.Top);
    r.Bottom += dy + head.Bottom;
    r.Right = r.Left + r.Right;
    c->Rect = r;
    if (left) {
        if (FState.HeadItem)
            FState.HeadItem->LeftWeight =
                static_cast<uint16_t>(std::min(FState.HeadItem->LeftWeight + 6, 0xFFFF));
    } else {
        FRightExtra = std::max(FRightExtra, (type == itFall ? 6 : 7) - FState.FlagShift);
    }
}

void TNoteSymbols::Run() {
    ApplyNoteAccidentals(FCtx, &FNote, true);
    for (int i = 0; i < FNote.GetChildCount(); ++i) {
        auto* mark = dynamic_cast<TQVMark*>(FNote.GetChild(i));
        if (!mark) continue;
        switch (mark->ItemType()) {
        case itDots:
            Dots(*mark);
            break;
        case itHarmonicHead:
            SecondPitch(*mark);
            break;
        case itGlissando:
        case itFall:
        case itLift:
            GlyphSymbol(*mark);
            break;
        default:
            break;
        }
    }
    if (FState.HeadItem)
        FState.HeadItem->RightWeight =
            static_cast<uint16_t>(std::clamp(FState.HeadItem->RightWeight + FRightExtra, 0, 0xFFFF));
}

} // namespace

void ApplyNoteAccidentals(ColumnLayoutContext& ctx, TQVNote* note, bool showSigns) {
    if (!note) return;
    TQVPartMeasureState& state = ctx.PartMeasure;
    if (showSigns) {
        for (int i = 0; i < note->GetChildCount(); ++i) {
            auto* sign = dynamic_cast<TQVMark*>(note->GetChild(i));
            if (!sign || sign->ItemType() != itAccidental) continue;
            const bool forWritten = sign->Data().U8(MarkRec::ViewFlags) & 0x10;
            const int kind = sign->Value();
            if (forWritten != state.TransposedDisplay || !HasGlyph(kind)) continue;
            TQVCalcItem* c = SignItem(ctx, *sign, *note);
            c->Number = static_cast<uint16_t>(kind);
            JoinNoteColumnFront(ctx, c);
        }
    }
    uint8_t accidental = 0;
    state.Alteration = SideAlteration(*note, false, state.Alterations, accidental);
    note->SetAccidental(false, accidental);
    state.WrittenAlteration = SideAlteration(*note, true, state.WrittenAlterations, accidental);
    note->SetAccidental(true, accidental);
}

int ShownAlteration(const ColumnLayoutContext& ctx, const TQVNote& note, TQVAlterationTable& table) {
    uint8_t accidental = 0;
    return SideAlteration(note, ctx.PartMeasure.TransposedDisplay, table, accidental);
}

void LayoutNoteSymbols(ColumnLayoutContext& ctx, TQVNote* note) {
    if (!note || !ctx.Score || !ctx.Column || !ctx.Canvas) return;
    TNoteSymbols(ctx, *note).Run();
}

} // namespace qv
