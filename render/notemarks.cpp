// The small marks of one note: augmentation dots, the harmonic circle, an
// accidental mark, glissando, fall and lift glyphs; and the stemless head
// of the auxiliary note.
#include "layout/layoutrecords.h"
#include "model/mark.h"
#include "model/note.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/staff.h"
#include "render/drawers.h"
#include "render/itemdrawing.h"

namespace qv {

namespace {

// The note or rest a mark is attached to.
const TQVItem* OwnerOf(const TQVMark& mark) { return dynamic_cast<const TQVItem*>(mark.Owner()); }

// What the marks of a note share: the staff guard, the owner's voice, the
// hidden test, the rectangle and the colour (by the owner's voice).
struct TNoteMark {
    // Null tells the drawer to stop: the item is no mark, has no usable staff, or belongs to a
    // voice that isn't visible.
    const TQVMark* Mark = nullptr;
    // May be null even when Mark is set, so it has to be tested before use.
    const TQVItem* Owner = nullptr;
    TQVPixelRect Rect;
    // False for a hidden mark that the window doesn't show. Such a mark still gets its selection
    // corners and lesson cross.
    bool Drawn = false;
    TQVColor Color = clBlack;
};

// Drawers call this first and CloseNoteMark last. It also sets the context's StaffSpace from the
// row, and the drawers count on that afterwards.
TNoteMark OpenNoteMark(TPageDrawContext& ctx, const TQVCalcItem& item, bool ownerVoice) {
    TNoteMark m;
    const auto* mark = dynamic_cast<const TQVMark*>(item.Item);
    // StaffGuard has to pass before the row is used below, as item.Row is followed there without
    // another test.
    if (!mark || !StaffGuard(ctx, item)) return m;
    const TQVItem* owner = OwnerOf(*mark);
    if (ownerVoice && owner && !VoiceVisible(*owner)) return m;
    // Set after all the tests, so each early return leaves it null.
    m.Mark = mark;
    m.Owner = owner;
    ctx.StaffSpace = item.Row->PixelLineDistance;
    m.Rect = MovedItemRect(ctx, item);
    const bool hidden = (mark->GetViewFlags(ctx.ViewStyle) & 0x80) != 0;
    m.Drawn = !hidden || ShowsHidden(ctx);
    const TQVColor own = mark->Data().U32(MarkRec::Color);
    // Silver wins over any voice colour. After that the owner's voice and part choose the colour,
    // and a mark without an owner falls back to its own data.
    if (hidden) m.Color = clSilver;
    else if (ownerVoice && owner) m.Color = VoiceDataColor(ctx, own, owner->VoiceRef.VoiceId, owner->VoiceRef.PartIndex);
    else m.Color = MarkDataColor(ctx, *mark, item, true, false);
    return m;
}

// Reads the mark's flags without a test, so m.Mark must not be null.
void CloseNoteMark(TPageDrawContext& ctx, const TQVCalcItem& item, const TNoteMark& m) {
    if (IsItemSelected(ctx, item)) DrawSelectionCorners(ctx, m.Rect);
    if (ctx.Score->FLessonMode == 1 && (m.Mark->Data().U8(MarkRec::ViewFlags) & 0x20)) DrawCross(ctx, m.Rect);
}

// One music-font glyph of a mark at its baseline.
void MarkGlyph(TPageDrawContext& ctx, const TQVMark& mark, const TQVCalcItem& item, uint8_t code, TQVColor color,
               bool grace, double x, double baseline) {
    // Colour, size and glyph code go into the context before the font is selected and the glyph
    // drawn. A grace owner gets the smaller grace size. The vertical offset is read last, so a
    // shift set on the way still counts.
    ctx.Font.Color = color;
    if (grace) SetFontSizeGrace(ctx, ItemScale(item));
    else SetFontSize18(ctx, ItemScale(item));
    ctx.GlyphChar = code;
    SelectDrawMusicFont(ctx, mark.Data().U8(MarkRec::SymbolSet), 100);
    DrawGlyphChar(ctx, x, baseline + ctx.GlyphOffsetY);
}

TQVTextFont TextFontZero(const TPageDrawContext& ctx) { return RoleTextFont(ctx, 0); }

// The glyph of an accidental mark's kind; 0 for a kind without one.
uint8_t AccidentalMarkGlyph(int kind) {
    // Maps three separate ranges of kinds: 0 to 6 become 64 to 70, 101 to 104 become 230 to 233,
    // and 133 to 138 become 234 to 239, so kind 135 gives 236. Kind 0 has a glyph of its own; the
    // result 0 is what means none.
    if (kind >= 0 && kind <= 6) return static_cast<uint8_t>(64 + kind);
    switch (kind) {
    case 101: return 230;
    case 102: return 231;
    case 103: return 232;
    case 104: return 233;
    default: break;
    }
    if (kind >= 133 && kind <= 138) return static_cast<uint8_t>(234 + kind - 133);
    return 0;
}

} // namespace

// The test for rests runs before OpenNoteMark, so dots dropped with their rest leave no selection
// corners or cross either.
void DrawDots(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const auto* mark = dynamic_cast<const TQVMark*>(item.Item);
    if (!mark) return;
    // The dots of a rest on a staff that shows no rests.
    if (const auto* rest = dynamic_cast<const TQVPause*>(OwnerOf(*mark)))
        if ((rest->Data().U8(RestRec::ViewFlags) & 0x80) && !ctx.Score->TabulatureRests && item.Row &&
            StaffKind(item.Row->Staff) != 0)
            return;
    const TNoteMark m = OpenNoteMark(ctx, item, true);
    if (!m.Mark) return;
    if (m.Drawn) {
        const double scale = ItemScale(item);
        // All sizes follow the item's scale, so spacing and dot size grow together.
        const int r = UnitPx(ctx, 1, scale), u2 = UnitPx(ctx, 2, scale), step = UnitPx(ctx, 5, scale);
        // k lifts the dots above the middle of the rectangle. Above 100 percent zoom it is PxHalf,
        // otherwise it equals r.
        const int k = ctx.ZoomX > 100 ? ctx.PxHalf : r;
        int x = m.Rect.Left + u2;
        const int y = (m.Rect.Top + m.Rect.Bottom) / 2;
        // One to three dots; a damaged count draws no more than a few.
        const int count = std::min<int>(mark->ValueWord() + 1, 8);
        TQVCanvas& g = ctx.G();
        g.SetBrush(m.Color);
        // Each dot is u2 + r wide and high. With r 1, u2 2 and step 5, the first covers x - 1 to x
        // + 2 and the next starts 5 pixels further on. The stored value is one less than the
        // number of dots, so 0 draws one.
        for (int i = 0; i < count; ++i, x += step)
            g.FillEllipse(x - r, y - r - k, x - r + u2 + r, y - r - k + u2 + r);
    }
    CloseNoteMark(ctx, item, m);
}

// Does its own opening instead of calling OpenNoteMark, because its drag and colour rules differ:
// the owner's voice is not consulted, neither for visibility nor for colour.
void DrawHarmonic(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const auto* mark = dynamic_cast<const TQVMark*>(item.Item);
    if (!mark || !StaffGuard(ctx, item)) return;
    // Only Mark and Rect are filled in, which is all that CloseNoteMark reads.
    TNoteMark m;
    m.Mark = mark;
    ctx.StaffSpace = item.Row->PixelLineDistance;
    m.Rect = CalcItemRectPx(ctx, item);
    // A drag moves the circle up or down only, so its horizontal place over the note is kept.
    if (DragCode(item) == 1) {
        m.Rect.Top += item.Offset.Y;
        m.Rect.Bottom += item.Offset.Y;
    }
    const bool hidden = (mark->GetViewFlags(ctx.ViewStyle) & 0x80) != 0;
    if (!hidden || ShowsHidden(ctx)) {
        const TQVColor color = hidden ? clSilver : MarkDataColor(ctx, *mark, item, true, false);
        // The baseline is the middle of the rectangle, halved as a double to keep a half pixel.
        MarkGlyph(ctx, *mark, item, 103, color, false, m.Rect.Left, (m.Rect.Top + m.Rect.Bottom) / 2.0);
    }
    CloseNoteMark(ctx, item, m);
}

// The glyph's height is worked out from the staff edge and not from the rectangle, which supplies
// the horizontal place, the bracket ends and the selection.
void DrawAccidental(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const TNoteMark m = OpenNoteMark(ctx, item, true);
    if (!m.Mark) return;
    const TQVMark& mark = *m.Mark;
    if (m.Drawn && !(item.Flags & CalcFlag::Hidden)) {
        const TQVCalcStaff& row = *item.Row;
        ctx.G().SetBrush(clWhite, TQVBrushStyle::Clear);
        // Bits 4 and 5 of the item's flags choose the edge: 2 is the bottom of the staff, any
        // other value the top.
        const int32_t ref = ((item.Flags >> 4) & 3) == 2 ? row.Bottom : row.Top;
        const double t = item.Rect2.Top;
        // Edge and offset are rounded separately. With ref 1600, ZoomX 100, t -30, LineDistance 60
        // and StaffSpace 8 the result is 200 - 4 = 196. The StaffSpace used here was set by
        // OpenNoteMark.
        const int o = RoundPx(ref * ctx.ZoomX / 800.0) +
                      (row.LineDistance != 0 ? RoundPx(t / row.LineDistance * ctx.StaffSpace) : 0);
        const bool grace = m.Owner && IsGraceNote(*m.Owner);
        // A kind without a glyph draws none.
        if (const uint8_t glyph = AccidentalMarkGlyph(mark.Value()))
            MarkGlyph(ctx, mark, item, glyph, m.Color, grace, m.Rect.Left, o);
        // Brackets are drawn even for a kind without a glyph. They replace the context's font, so
        // they come after the glyph.
        if (const int brackets = (mark.Data().U8(MarkRec::ViewFlags) >> 2) & 3) {
            ctx.Font.Name = !mark.Text.empty() ? mark.Text : TextFontZero(ctx).Name;
            SetFontSize8(ctx, ItemScale(item));
            const double y = o + ctx.StaffSpace / 4.0;
            DrawBracketPair(ctx, brackets, {double(m.Rect.Left - ctx.Px4), y}, {double(m.Rect.Right - ctx.Px1), y},
                            ItemScale(item), m.Color);
        }
    }
    CloseNoteMark(ctx, item, m);
}

// One drawer for three types. The owner's staff line decides a vertical shift, and the glyph is
// then placed from the shifted top.
void DrawGlissandoMark(TPageDrawContext& ctx, const TQVCalcItem& item) {
    TNoteMark m = OpenNoteMark(ctx, item, true);
    if (!m.Mark) return;
    const TQVMark& mark = *m.Mark;
    if (m.Drawn) {
        const auto* note = dynamic_cast<const TQVNote*>(m.Owner);
        const int shift = StaffPositionShift(ctx, item.Row->Staff, note ? note->FLine : 0, true);
        const TQVPixelRect r{m.Rect.Left, m.Rect.Top + shift, m.Rect.Right, m.Rect.Bottom + shift};
        // Stands for a lift unless one of the tests below replaces it.
        uint8_t glyph = 94;
        // The flag bit and the value work against each other: if exactly one of them is set the
        // glyph is 91, if both or neither are it is 90. A fall looks at the value alone, 0 giving
        // 92 and anything else 93.
        if (mark.ItemType() == itGlissando)
            glyph = ((mark.Data().U8(MarkRec::ViewFlags) & 1) != 0) != (mark.Value() != 0) ? 91 : 90;
        else if (mark.ItemType() == itFall)
            glyph = mark.Value() == 0 ? 92 : 93;
        ctx.G().SetBrush(clWhite, TQVBrushStyle::Clear);
        // The baseline lies six units below the top, scaled with the item.
        MarkGlyph(ctx, mark, item, glyph, m.Color, false, r.Left, r.Top + UnitPx(ctx, 6, ItemScale(item)));
    }
    CloseNoteMark(ctx, item, m);
}

// Draws a note head without using the helpers for marks, since the element is a note. The steps
// run in a fixed order: size, glyph code, font, then position, because the position needs the
// glyph's width.
void DrawStemlessNote(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const auto* note = dynamic_cast<const TQVNote*>(item.Item);
    if (!note || !StaffGuard(ctx, item)) return;
    ctx.StaffSpace = item.Row->PixelLineDistance;
    TQVPixelRect r = MovedItemRect(ctx, item);
    const int shift = StaffPositionShift(ctx, item.Row->Staff, note->FLine, false);
    // The rectangle itself is shifted, so the head, brackets and selection corners all move
    // together.
    r.Top += shift;
    r.Bottom += shift;
    const TQVColor color = VoiceDataColor(ctx, note->Data().U32(NoteRec::HeadColor), note->VoiceRef.VoiceId,
                                          note->VoiceRef.PartIndex);
    ctx.Font.Color = color;
    ctx.G().SetBrush(clWhite, TQVBrushStyle::Clear);
    // The top bit of the size byte marks a cue note, which gets the same reduced size as a grace
    // note.
    const bool cue = (note->Data().U8(NoteRec::SizePercent) & 0x80) != 0;
    if (cue || IsGraceNote(*note)) SetFontSizeGrace(ctx, ItemScale(item));
    else SetFontSize18(ctx, ItemScale(item));

    const uint8_t head = note->Data().U8(NoteRec::HeadStyle);
    const uint16_t duration = note->Duration();
    // Styles 0 to 4 and 255 are built in and choose the glyph by duration. Style 3 has two glyphs,
    // split at 128; the others have glyphs for 256, 512 and 1024 and share 53 for every other
    // duration.
    if (head <= 4 || head == 255) {
        if (head == 3) ctx.GlyphChar = duration <= 128 ? 102 : 101;
        else ctx.GlyphChar = duration == 256 ? 52 : duration == 512 ? 42 : duration == 1024 ? 41 : 53;
    } else if (const TQVDrumStyle* style = ctx.Score->GetDrumStyle(head - 5)) {
        // Styles from 5 on index the score's drum styles after subtracting 5, so head 7 is drum
        // style 2. The low byte of the stored glyph is used.
        ctx.GlyphChar = static_cast<uint8_t>(style->Data.U16(DrumStyleRec::Glyph) & 0xFF);
        // Scales the size chosen above, so it must follow that step and precede the font
        // selection. A size of 20 at 75 percent becomes 15. FontSizePt keeps the fraction that
        // Font.Size rounds away.
        ctx.FontSizePt = ctx.Font.Size * style->Data.U8(DrumStyleRec::SizePercent) / 100.0;
        ctx.Font.Size = RoundPx(ctx.FontSizePt);
    } else {
        ctx.GlyphChar = MissingDrumGlyph;
    }
    SelectDrawMusicFont(ctx, note->Data().U8(NoteRec::SymbolSet), 100);
    if (!(item.Flags & CalcFlag::Hidden)) {
        const bool up = StemUp(ctx, item, *note);
        // With the stem up the head is set against the right edge, otherwise against the left. A
        // right edge of 120 and a glyph 12 wide put it at 108 when the offset is 0.
        const double x = up ? r.Right - GlyphWidthPx(ctx, ctx.GlyphChar) - ctx.GlyphOffsetX : r.Left;
        DrawGlyphChar(ctx, x, (r.Top + r.Bottom) / 2 + ctx.GlyphOffsetY);
    }
    // Lies outside the test for the Hidden flag, so the brackets appear even when the head
    // doesn't. For a note they are held in bits 2 and 3 of the beam flags.
    if (const int brackets = (note->Data().U8(NoteRec::BeamFlags) >> 2) & 3) {
        ctx.Font.Name = !note->Text.empty() ? note->Text : TextFontZero(ctx).Name;
        SetFontSize8(ctx, ItemScale(item));
        const double y = (r.Top + r.Bottom + ctx.StaffSpace) / 2.0;
        DrawBracketPair(ctx, brackets, {double(r.Left - ctx.Px4), y}, {double(r.Right + ctx.Px1), y}, ItemScale(item),
                        color);
    }
    if (IsItemSelected(ctx, item)) DrawSelectionCorners(ctx, r);
}

} // namespace qv
