// Small symbols of a note or a staff point: percussion and bowing glyphs,
// the staccato dot, the portamento bar, tremolo strokes, hand-direction
// arrows, user symbols and voice numbers.
#include "layout/layoutrecords.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/score.h"
#include "model/scoresettings.h"
#include "model/staff.h"
#include "model/usersymbol.h"
#include "render/drawers.h"
#include "render/markdrawers.h"

#include <algorithm>

namespace qv {

namespace {

constexpr size_t VoiceNumberFont = 13;
// The most tremolo strokes drawn.
constexpr int MaxTremoloStrokes = 64;

// The rectangle, moved by the drag offset while the item is dragged whole.
TQVPixelRect SymbolRect(const TPageDrawContext& ctx, const TQVCalcItem& item) {
    TQVPixelRect r = CalcItemRectPx(ctx, item);
    // Only drag code 1 moves the whole rectangle. Codes 2 and 3 are handled by the drawers that
    // have such handles.
    if (DragCode(item) == 1) r = {r.Left + item.Offset.X, r.Top + item.Offset.Y, r.Right + item.Offset.X, r.Bottom + item.Offset.Y};
    return r;
}

// False when the window, the row or its staff is missing, so the callers need no null tests of
// their own.
bool InCursorStaff(const TPageDrawContext& ctx, const TQVCalcItem& item) {
    const TQVStaff* staff = item.Row ? item.Row->Staff : nullptr;
    return ctx.Window && staff && staff->StaffIndex() == ctx.Window->FCursorStaff;
}

// The colour of a note symbol: the mark colour rule, the staccato dot and
// portamento bar compared by their voice, the tremolo and voice number only
// in the cursor's staff.
TQVColor SymbolColour(const TPageDrawContext& ctx, const TQVMark& mark, const TQVCalcItem& item, bool hidden) {
    const uint8_t type = mark.ItemType();
    // These three types are exempt from the silver of hidden marks and go on to the ordinary
    // colour rules.
    const bool glyphType = type == itOpenHiHat || type == itHalfOpenHiHat || type == itStopped;
    const TQVColor own = mark.Data().U32(MarkRec::Color);
    if (hidden && !glyphType) return clSilver;
    if (UseVoiceColors(ctx)) return VoiceColor(ctx, mark.VoiceRef.VoiceId);
    if (ctx.DataStyle() != TQVDataStyle::dsActiveVoice) return own;
    const TQVScoreView* w = ctx.Window;
    bool active;
    // Staccato and portamento compare the voice id and part. The other types compare the low four
    // bits of the voice code with the cursor's voice, so code 0x13 matches voice 3.
    if (type == itStaccato || type == itPortamento) {
        active = w && ctx.HasActiveVoice && mark.VoiceRef.VoiceId == ctx.ActiveVoiceKey &&
                 mark.VoiceRef.PartIndex == w->FCursorPart && InCursorPiece(ctx);
    } else {
        active = w && (mark.VoiceCode() & 0x0F) == w->FCursorVoice && InCursorPart(ctx, item);
        if (type == itTremolo || type == itVoiceNumber) active = active && InCursorStaff(ctx, item);
    }
    return active ? own : clGray;
}

// A glyph of the music font at x and a baseline (the glyph's own offset
// added).
void DrawSymbolGlyph(TPageDrawContext& ctx, const TQVMark& mark, const TQVCalcItem& item, uint8_t glyph,
                     TQVColor color, double x, double baseline) {
    // Colour, size and glyph are set before the font is selected, and the vertical offset is read
    // only afterwards.
    ctx.Font.Color = color;
    SetFontSize18(ctx, ItemScale(item));
    ctx.GlyphChar = glyph;
    SelectDrawMusicFont(ctx, mark.Data().U8(MarkRec::SymbolSet), 100);
    DrawGlyphChar(ctx, x, baseline + ctx.GlyphOffsetY);
}

// The steps every member takes: the staff guard, the rectangle, the hidden
// test, the colour; the member draws; then the selection and lesson marks.
struct TSymbol {
    // Not owned; null until OpenSymbol has found a mark.
    const TQVMark* Mark = nullptr;
    TQVPixelRect Rect;
    // False for a hidden mark that is not being shown: the body is skipped, but the selection and
    // lesson marks still follow.
    bool Visible = false;
    TQVColor Color = clBlack;
};

// On false the caller must return at once without CloseSymbol, since the mark may be null and the
// rectangle unset. On success the context's staff space has also been changed to that of the
// item's row.
bool OpenSymbol(TPageDrawContext& ctx, const TQVCalcItem& item, TSymbol& s) {
    s.Mark = MarkOf(item);
    if (!s.Mark || !StaffGuard(ctx, item)) return false;
    ctx.StaffSpace = item.Row->PixelLineDistance;
    s.Rect = SymbolRect(ctx, item);
    const bool hidden = MarkHidden(ctx, *s.Mark);
    s.Visible = !hidden || HideShow(ctx);
    s.Color = SymbolColour(ctx, *s.Mark, item, hidden);
    return true;
}

// Runs even when the symbol is not visible, so that a hidden mark can still be seen as selected.
// It needs the rectangle as the drawer left it, with any change made after OpenSymbol.
void CloseSymbol(TPageDrawContext& ctx, const TQVCalcItem& item, const TSymbol& s) {
    DrawMarkSelection(ctx, item, s.Rect);
    DrawLessonCross(ctx, s.Mark->Data().U8(MarkRec::ViewFlags), s.Rect);
}

} // namespace

void DrawPercussionGlyph(TPageDrawContext& ctx, const TQVCalcItem& item) {
    TSymbol s;
    if (!OpenSymbol(ctx, item, s)) return;
    if (s.Visible) {
        // Any type other than the two hi-hat signs gets the glyph 'a'. The baseline is the middle
        // of the rectangle.
        const uint8_t type = s.Mark->ItemType();
        DrawSymbolGlyph(ctx, *s.Mark, item, type == itOpenHiHat ? 'g' : type == itHalfOpenHiHat ? 'h' : 'a', s.Color,
                        s.Rect.Left, (s.Rect.Top + s.Rect.Bottom) / 2.0);
    }
    CloseSymbol(ctx, item, s);
}

// The rectangle from OpenSymbol is replaced before drawing, so the glyph and the selection marks
// both follow the same drag steps.
void DrawBowMark(TPageDrawContext& ctx, const TQVCalcItem& item) {
    TSymbol s;
    if (!OpenSymbol(ctx, item, s)) return;
    // The bowing mark moves in eighths while dragged.
    s.Rect = MarkRect(ctx, item);
    const int value = s.Mark->Value();
    // Values other than down and up bow show nothing but their marks.
    if (s.Visible && (value == 0 || value == 1)) {
        DrawSymbolGlyph(ctx, *s.Mark, item, value == 0 ? 130 : 131, s.Color, s.Rect.Left,
                        s.Rect.Top + MarkUnit(ctx, 6, ItemScale(item)));
    }
    CloseSymbol(ctx, item, s);
}

void DrawStaccatoDot(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const TQVMark* mark = MarkOf(item);
    // The voice test comes before OpenSymbol, so a dot in a voice that is not shown leaves no
    // selection marks either.
    if (!mark || !VoiceVisible(*mark)) return;
    TSymbol s;
    if (!OpenSymbol(ctx, item, s)) return;
    if (s.Visible) {
        const double scale = ItemScale(item);
        const TQVPixelRect& r = s.Rect;
        const int x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
        // The diameter is the sum of one unit and two units, each rounded by itself. With 1 and 2
        // the dot is 3 pixels wide and starts 1 pixel left of the middle.
        const int r1 = MarkUnit(ctx, 1, scale), r2 = MarkUnit(ctx, 2, scale);
        const int left = x - r1;
        // Above 100 percent zoom the dot is raised by half a pixel unit more than its left offset;
        // at smaller zooms by two whole units. With a unit of 1 it then covers y - 2 to y + 1.
        const int top = ctx.ZoomX > 100 ? y - r1 - ctx.PxHalf : y - 2 * r1;
        ctx.G().SetBrush(s.Color);
        ctx.G().FillEllipse(left, top, left + r1 + r2, top + r1 + r2);
    }
    CloseSymbol(ctx, item, s);
}

void DrawPortamentoBar(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const TQVMark* mark = MarkOf(item);
    if (!mark || !VoiceVisible(*mark)) return;
    TSymbol s;
    if (!OpenSymbol(ctx, item, s)) return;
    if (s.Visible) {
        const double scale = ItemScale(item);
        const int u = MarkUnit(ctx, 1, scale);
        // The bar is 1.5 pixels thick before scaling. Zoom, system scale and item scale are all
        // percentages, hence the division by 1000000: 100, 100 and 200 give 3.
        const int t = scale == 100 ? ctx.Px1Half : RoundPx(1.5 * ctx.ZoomX * ctx.SystemScale * scale / 1000000);
        TQVCanvas& g = ctx.G();
        g.SetPen(s.Color, 1);
        g.SetBrush(s.Color);
        // The bar is inset by one unit at the left, right and top; its thickness does not depend
        // on the rectangle's height.
        g.FillRect(s.Rect.Left + u, s.Rect.Top + u, s.Rect.Right - u, s.Rect.Top + u + t);
    }
    CloseSymbol(ctx, item, s);
}

void DrawTremoloStrokes(TPageDrawContext& ctx, const TQVCalcItem& item) {
    TSymbol s;
    if (!OpenSymbol(ctx, item, s)) return;
    const double scale = ItemScale(item);
    auto beamPx = [&](double px) { return RoundPx(px * ctx.ZoomX * ctx.SystemScale * scale / 1000000); };
    // A beam thickness of 0 in the context means unset and falls back to three mark units.
    const int t = ctx.BeamThicknessPx != 0 ? beamPx(ctx.BeamThicknessPx) : MarkUnit(ctx, 3, scale);
    // The step from one stroke to the next is thickness plus gap. Without a set gap a third of the
    // thickness is used: 6 gives a gap of 2 and a step of 8.
    const int p = t + (ctx.BeamSpaceThicknessPx != 0 ? beamPx(ctx.BeamSpaceThicknessPx) : t / 3);
    // Half the extent, turned from eighths into pixels: an extent of 80 at zoom 100 gives 5.
    const int half = s.Mark->GetExtent(ctx.ViewStyle) * ctx.ZoomY / 200 / 8;
    const int drag = DragCode(item);
    // Lifting the start by this half, which is added again for the end, leaves the right end in
    // place: the extent tilts the strokes by moving their left end only.
    int y0 = s.Rect.Top + t + ctx.StaffSpace / 4 - half;
    // Drag code 2 stretches the right edge. The rectangle itself is changed, so the selection
    // marks and handles follow.
    if (drag == 2) s.Rect.Right += item.Offset.X;
    // The drag offset of a whole move is in the rectangle already.
    int y1 = y0 + half;
    if (drag == 3) y1 += item.Offset.Y;
    // Kept for the handles, because the loop below moves y1 on with each stroke.
    const int firstEnd = y1;
    if (s.Visible) {
        const double h = MarkHalfUnit(ctx, scale);
        TQVCanvas& g = ctx.G();
        g.SetPen(s.Color, t);
        // The stored count is capped, so 100 draws 64 strokes; 0 draws none.
        const int strokes = std::min<int>(s.Mark->ValueWord(), MaxTremoloStrokes);
        // Both ends advance by the same step, which keeps the strokes parallel. The right end is
        // raised by half a staff space, so they slant even with an extent of 0.
        for (int i = 0; i < strokes; ++i, y0 += p, y1 += p)
            g.Line(s.Rect.Left + h, y0, s.Rect.Right - h, y1 - ctx.StaffSpace / 2.0);
    }
    // The selection call must stay first: it draws the marks as well as telling whether the item
    // is selected. The handles are left out when flag 0x10 is set.
    if (DrawMarkSelection(ctx, item, s.Rect) && !(s.Mark->Data().U8(MarkRec::ViewFlags) & 0x10)) {
        DrawHandle(ctx, s.Rect.Right, firstEnd);
        DrawHandle(ctx, s.Rect.Right - 8, firstEnd);
    }
    DrawLessonCross(ctx, s.Mark->Data().U8(MarkRec::ViewFlags), s.Rect);
}

void DrawHandDirection(TPageDrawContext& ctx, const TQVCalcItem& item) {
    TSymbol s;
    if (!OpenSymbol(ctx, item, s)) return;
    const int value = s.Mark->Value();
    TQVPixelRect& r = s.Rect;
    // The end handle drags the tail.
    if (DragCode(item) == 3) (value == 1 ? r.Top : r.Bottom) += item.Offset.Y;
    // Taken after the drag, which changes only the top or bottom, so the shaft stays in the
    // middle.
    const int x = (r.Left + r.Right) / 2;
    if (s.Visible && (value == 0 || value == 1)) {
        // The length of the arrowhead along the shaft. Value 0 puts the tip at the top, value 1 at
        // the bottom; other values draw no arrow.
        const double a = MarkUnit(ctx, 4, ItemScale(item));
        TQVCanvas& g = ctx.G();
        g.SetPen(s.Color, ctx.Px1);
        g.Line(x, r.Top, x, r.Bottom);
        if (value == 0) g.Polyline({{double(r.Left), r.Top + a}, {double(x), double(r.Top)}, {double(r.Right), r.Top + a}});
        else g.Polyline({{double(r.Left), r.Bottom - a}, {double(x), double(r.Bottom)}, {double(r.Right), r.Bottom - a}});
    }
    // The handle sits on the tail, opposite the tip: at the top for value 1, otherwise at the
    // bottom. This is the same end that drag code 3 moves.
    if (DrawMarkSelection(ctx, item, r)) DrawHandle(ctx, x, value == 1 ? r.Top : r.Bottom);
    DrawLessonCross(ctx, s.Mark->Data().U8(MarkRec::ViewFlags), r);
}

void DrawUserSymbolMark(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const TQVMark* mark = MarkOf(item);
    if (!mark || !StaffGuard(ctx, item)) return;
    const auto& symbols = ctx.Score->UserSymbols();
    // An index past the table or an empty entry ends the call before anything is drawn, selection
    // marks included.
    if (mark->ValueWord() >= symbols.size() || !symbols[mark->ValueWord()].Symbol) return;
    ctx.StaffSpace = item.Row->PixelLineDistance;
    TQVPixelRect r = CalcItemRectPx(ctx, item);
    // Only the left and top are moved, because this rectangle serves merely as the origin of the
    // symbol's objects.
    if (DragCode(item) == 1) {
        r.Left += item.Offset.X;
        r.Top += item.Offset.Y;
    }
    const bool hidden = MarkHidden(ctx, *mark);
    if (!hidden || HideShow(ctx)) {
        // The symbol's objects carry their own colours, at the system's scale.
        const int scale = ctx.ObjectScale;
        // The object scale is shared context state, lent to the symbol and put back after the
        // loop. A return added in between would leave later objects at the wrong scale.
        ctx.ObjectScale = RoundPx(ctx.SystemScale);
        const TQVItemList& objects = symbols[mark->ValueWord()].Symbol->Items();
        for (int i = 0; i < objects.Count(); ++i)
            if (TQVItem* object = objects.Get(i)) DrawGraphicObjects(ctx, object, nullptr, r.Left, r.Top, 0, false);
        ctx.ObjectScale = scale;
    }
    // The rectangle is worked out afresh because the one above had only its top-left corner moved;
    // the marks need all four edges.
    TQVPixelRect marks = CalcItemRectPx(ctx, item);
    if (DragCode(item) == 1)
        marks = {marks.Left + item.Offset.X, marks.Top + item.Offset.Y, marks.Right + item.Offset.X, marks.Bottom + item.Offset.Y};
    DrawMarkSelection(ctx, item, marks);
    DrawLessonCross(ctx, mark->Data().U8(MarkRec::ViewFlags), marks);
}

void DrawVoiceNumber(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const TQVMark* mark = MarkOf(item);
    // A voice number needs only a staff row.
    if (!mark || !item.Row) return;
    ctx.StaffSpace = item.Row->PixelLineDistance;
    const TQVPixelRect r = SymbolRect(ctx, item);
    const bool hidden = MarkHidden(ctx, *mark);
    if (!hidden || HideShow(ctx)) {
        const TQVColor color = SymbolColour(ctx, *mark, item, hidden);
        // The font role and scale are set up first; the font fetched next adds the mark's own
        // style byte and the colour.
        UseMarkTextFont(ctx, *mark, VoiceNumberFont, ItemScale(item));
        const TQVFont font = MarkTextFont(ctx, mark->Data().U8(MarkRec::FontStyle), color);
        const std::string& text = mark->SecondText;
        const TQVRectF box = MeasureStringPx(ctx, text, font);
        // The text is centred on the rectangle in both directions, so a long text runs over
        // equally on each side.
        DrawStringAt(ctx, text, font, (r.Left + r.Right - box.Width()) / 2, (r.Top + r.Bottom - box.Height()) / 2);
    }
    DrawMarkSelection(ctx, item, r);
}

} // namespace qv
