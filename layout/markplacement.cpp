/*
 * Helps to place marks by looking up the note a mark belongs to, creating the mark's layout item,
 * measuring its glyph or text and shifting its box clear of staff lines. The functions keep no
 * state of their own and work on the column context passed in. What they share is the measuring
 * canvas: MusicGlyphWidth, DynamicLettersBand and UseMarkTextFont leave their font set on it, so
 * whatever is measured next uses that font until it is set again. DynamicLettersInk instead reads
 * a drawing canvas whose font the caller has already chosen.
 */
#include "layout/markplacement.h"

#include "layout/columnhelpers.h"
#include "layout/layoutscale.h"
#include "layout/measurecanvas.h"
#include "layout/measurelookups.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/note.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "platform/graphics/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qv {

// Rests are not asked for, so only a note can match. Without one the result keeps its defaults,
// and callers have to test Item or Note before using the head's edges, which would otherwise read
// as 0.
TQVMarkNote FindMarkNote(const ColumnLayoutContext& ctx, const TQVMark& mark, const TQVStaff* staff,
                         uint8_t chordEnd) {
    TQVMarkNote found;
    TQVCalcItem* item =
        FindNoteItem(ctx, ctx.Part, staff, mark.VoiceCode(), false, chordEnd, mark.Position());
    const auto* note = item ? dynamic_cast<const TQVNote*>(item->Item) : nullptr;
    if (!note) return found;
    found.Item = item;
    found.Note = note;
    found.Top = item->Rect.Top;
    found.Bottom = item->Rect.Bottom;
    found.Right = item->Rect.Right;
    const TQVViewStyle view = ctx.EffectiveViewStyle;
    found.Up = note->IsStemUp(TQVScore::AdjustViewStyleForStaff(view, ctx.Staff));
    found.StemLength = note->GetStemLength(TQVScore::AdjustViewStyleForStaff(view, item->StaffObject));
    // This flag is read in the unadjusted view style, while the stem's direction and length above
    // each use a style adjusted for a staff.
    found.OtherSide = (note->GetViewFlags(view) >> NoteFlag::OtherSide) & 1;
    found.Whole = note->Duration() >= 512;
    return found;
}

TQVStaff* StaffOfVoiceCode(const ColumnLayoutContext& ctx, uint8_t staffVoice) {
    return ctx.Part ? ctx.Part->GetStaff(staffVoice >> 4) : nullptr;
}

bool MultiVoiceStaff(const ColumnLayoutContext& ctx, int staffIndex) {
    const TQVMeasure* measure = ctx.PartMeasure.Measure;
    if (!measure || staffIndex < 0 || staffIndex >= static_cast<int>(measure->StaffFlags().size())) return false;
    return measure->StaffFlags()[staffIndex] & 1;
}

// Divisions truncate toward zero; a staff space below 1 (a page without a
// line distance) counts as 1, so that nothing divides by 0.
int SnapDown(int bottom, int s) {
    // The sum is counted in half spaces, since 2 * bottom / s is the number of half spaces down to
    // bottom, and the even part of s adds one more. With s = 64, bottom 70 gives 204 / 64 = 3 half
    // spaces, so 96. A bottom of 64, exactly on a line, also gives 96, so the result does not
    // touch the edge.
    s = std::max(s, 1);
    return ((s & ~1) + 2 * bottom) / s * s / 2;
}

// The counterpart of SnapDown takes half a space off before rounding. With s = 64, top 70 gives 76
// / 64 = 1 half space, so 32, and top 96 gives 64. Above the staff the truncation rounds back
// towards it: top -10 gives -32.
int SnapUp(int top, int s) {
    s = std::max(s, 1);
    return 2 * (top - s / 2) / s * s / 2;
}

void MoveOffLine(TQVCalcRect& box, int s, bool up) {
    s = std::max(s, 1);
    const int centre = (box.Top + box.Bottom) / 2;
    // Boxes centred more than 16 units outside the staff have no line to avoid and stay put. With
    // s = 64, a centre at 70 leaves a remainder of 6, so with up set the box moves 32 down, to a
    // centre of 102.
    if (centre < -16 || centre >= 4 * s + 16 || std::abs(centre % s) >= 16) return;
    MoveDown(box, up ? s / 2 : -(s / 2));
}

bool PlacementBit(const ColumnLayoutContext& ctx, const TQVMark& mark) {
    return mark.GetViewFlags(ctx.EffectiveViewStyle) & 1;
}

int PlacementNibble(const TQVMark& mark) { return mark.Data().U8(MarkRec::TextAlign) & 15; }

// The bit comes straight from the record, so the answer does not depend on the context's view
// style as PlacementBit's does.
bool PlacedAtNote(const TQVMark& mark) { return mark.Data().U8(MarkRec::ViewFlags) & 0x10; }

int OffsetXOf(const ColumnLayoutContext& ctx, const TQVMark& mark) {
    return ScaledOffset(ctx, mark.GetOffsetX(ctx.EffectiveViewStyle));
}
int OffsetYOf(const ColumnLayoutContext& ctx, const TQVMark& mark) {
    return ScaledOffset(ctx, mark.GetOffsetY(ctx.EffectiveViewStyle));
}
int EndOffsetXOf(const ColumnLayoutContext& ctx, const TQVMark& mark) {
    return ScaledOffset(ctx, mark.GetEndOffsetX(ctx.EffectiveViewStyle));
}

TQVCalcItem* NewMarkItem(ColumnLayoutContext& ctx, TQVMark& mark) {
    TQVCalcItem* c = NewCalcItem(ctx, &mark, true, true);
    c->Anchor = AnchorX::AtTick | AnchorY::SystemTop;
    c->Tick = mark.Position();
    c->Flags |= CalcFlag::StaffUnits;
    c->Rect = {};
    c->Rect2 = {};
    c->EndColumn = ctx.Column;
    c->Members.clear();
    // The mark's percentage multiplies the one the item already has, so 50 on an item at 80 gives
    // 40. A value of 0 means the mark has no size of its own and leaves the item's size alone.
    if (const uint8_t own = mark.GetSizePercent(ctx.EffectiveViewStyle)) c->SizePercent = c->SizePercent * own / 100;
    return c;
}

int MusicGlyphWidth(ColumnLayoutContext& ctx, uint8_t glyph, int symbolSet, double points) {
    TQVMeasureCanvas& canvas = *ctx.Canvas;
    canvas.SetFontSize(points);
    canvas.SetFontStyle(0);
    // The glyph goes through the context because SelectMusicFont works on it. The width is then
    // read for ctx.Glyph and not for the argument, so a glyph exchanged during font selection is
    // the one measured.
    ctx.Glyph = glyph;
    SelectMusicFont(ctx, symbolSet);
    return canvas.GlyphWidth(ctx.Glyph);
}

TQVRectF DynamicLettersInk(const TQVCanvas& canvas) {
    TQVRectF band;
    bool any = false;
    for (int value = 0; value < 14; ++value) {
        const TQVRectF ink = canvas.GlyphInkF(DynamicGlyph(value));
        // A glyph without ink would pull the band to its own empty edges. The first glyph with ink
        // starts the band, so the initial zeros never enter the minimum or maximum.
        if (ink.Bottom <= ink.Top) continue;
        band.Top = any ? std::min(band.Top, ink.Top) : ink.Top;
        band.Bottom = any ? std::max(band.Bottom, ink.Bottom) : ink.Bottom;
        any = true;
    }
    return band;
}

TQVCalcRect DynamicLettersBand(TQVMeasureCanvas& canvas, const std::string& musicFont) {
    canvas.SetFontName(musicFont);
    canvas.SetFontSize(144);
    canvas.SetFontStyle(0);
    TQVCalcRect band{0, 0, 0, 0};
    bool any = false;
    for (int value = 0; value < 14; ++value) {
        const TQVRectF ink = canvas.GlyphInk(DynamicGlyph(value));
        if (ink.Bottom <= ink.Top) continue;
        // Rounding goes outwards so that the whole-number band still covers the ink: -30.2 to 4.1
        // becomes -31 to 5.
        const auto top = static_cast<int32_t>(std::floor(ink.Top));
        const auto bottom = static_cast<int32_t>(std::ceil(ink.Bottom));
        band.Top = any ? std::min(band.Top, top) : top;
        band.Bottom = any ? std::max(band.Bottom, bottom) : bottom;
        any = true;
    }
    if (!any) band = {0, -48, 0, 48};
    return band;
}

// The pointer leads into the score's own font list and must not be kept across a change to that
// list.
const TQVTextFont* TextFontEntry(const ColumnLayoutContext& ctx, size_t entry) {
    if (!ctx.Score || entry >= ctx.Score->TextFonts().size()) return nullptr;
    return &ctx.Score->TextFonts()[entry];
}

void UseMarkTextFont(ColumnLayoutContext& ctx, const TQVMark& mark, size_t nameEntry, size_t sizeEntry,
                     bool ownName) {
    TQVMeasureCanvas& canvas = *ctx.Canvas;
    const TQVTextFont* names = TextFontEntry(ctx, nameEntry);
    const TQVTextFont* sizes = TextFontEntry(ctx, sizeEntry);
    // With neither an own name nor a font entry, the canvas keeps the font name it had before.
    if (ownName && !mark.Text.empty()) canvas.SetFontName(mark.Text);
    else if (names) canvas.SetFontName(names->Name);
    const int own = mark.Data().I16(MarkRec::SymbolFontSize);
    // An own size of 0 means none is set. An own size of 12 gives 96; without an own size or an
    // entry, 8 points give 64.
    canvas.SetFontSize((own != 0 ? own : (sizes ? sizes->Size : 8)) * 8.0);
    canvas.SetFontStyle(mark.Data().U8(MarkRec::SymbolSet) & 15);
}

} // namespace qv
