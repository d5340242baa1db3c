// Dynamics and hairpins: the dynamic letters as one music-font glyph, the
// crescendo and diminuendo hairpins as two lines from their line base.
#include "layout/layoutrecords.h"
#include "layout/markplacement.h"
#include "model/mark.h"
#include "model/score.h"
#include "render/markdrawers.h"

namespace qv {

namespace {

constexpr uint8_t Crescendo = 50;
constexpr uint8_t Diminuendo = 51;

// Half the opening of a hairpin in pixels. Files before version 1096 keep it
// in the view-flag byte.
int HairpinOpening(const TPageDrawContext& ctx, const TQVMark& mark, double scale) {
    const int version = ctx.Score->FileVersion();
    const int aux = mark.Data().U8(MarkRec::SecondValue);
    const int legacy = mark.Data().U8(MarkRec::ViewFlags);
    if (version >= 1096 && aux != 0) return RoundPx(aux * ctx.ZoomX * scale * ctx.SystemScale / 1000000);
    if (version < 1096 && legacy != 0) return legacy * ctx.ZoomX / 100;
    if (scale != 100 || ctx.SystemScale != 100)
        return RoundPx(4 * ctx.ZoomX * scale * ctx.SystemScale / 1000000);
    return 4 * ctx.ZoomX / 100;
}

} // namespace

void DrawDynamic(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const TQVMark* mark = MarkOf(item);
    // A dynamic is drawn whether its row is shown or not; without a row it
    // has no place.
    if (!mark || !item.Row) return;
    ctx.StaffSpace = item.Row->PixelLineDistance;
    const double scale = ItemScale(item);
    const int R = MarkUnit(ctx, 1, scale);
    const int G = MarkUnit(ctx, 6, scale);
    const bool hidden = MarkHidden(ctx, *mark);
    const bool visible = !hidden || HideShow(ctx);
    const TQVColor color = MarkColour(ctx, *mark, item, hidden, TMarkColourForm::VoiceScope);
    const uint8_t value = mark->Value();
    TQVPixelRect r = MarkRect(ctx, item);
    const uint8_t scoreFlags = mark->Data().U8(MarkRec::ViewFlags);

    if (value != Crescendo && value != Diminuendo) {
        // Values without a glyph show nothing but their selection marks.
        const uint8_t glyph = DynamicGlyph(value);
        if (visible && glyph != 0) {
            ctx.GlyphChar = glyph;
            SetFontSize18(ctx, scale);
            SelectDrawMusicFont(ctx, mark->Data().U8(MarkRec::SymbolSet), 100);
            ctx.Font.Color = color;
            // The box spans the band the dynamic letters fill; the baseline
            // lies the band's ascent below its top.
            TQVFont font;
            font.Name = ctx.Font.Name;
            font.Size = ctx.FontSizePt;
            font.PixelsPerInch = ctx.Font.PixelsPerInch;
            ctx.G().SetFont(font);
            const TQVRectF band = DynamicLettersInk(ctx.G());
            const double ascent = band.Bottom > band.Top ? -band.Top : G;
            // The box follows the staff's drawn line distance, which is
            // whole pixels; where that leaves it lower than the letters, they
            // keep to its side that faces the staff (the notes they were
            // placed clear of) and reach out on the far side.
            double top = r.Top;
            const double height = band.Bottom - band.Top;
            const double rowTop = RoundPx(item.Row->Top * ctx.ZoomY / 800.0);
            const bool above = r.Top + r.Bottom < rowTop + item.Row->PixelBottom;
            if (band.Bottom > band.Top && height > r.Bottom - r.Top && above) top = r.Bottom - height;
            DrawGlyphChar(ctx, r.Left, top + ascent + ctx.GlyphOffsetY);
            DrawMarkBracketPair(ctx, *mark, item, r, color);
        }
        DrawMarkSelection(ctx, item, r);
        DrawLessonCross(ctx, scoreFlags, r);
        return;
    }

    const int L = HairpinOpening(ctx, *mark, scale);
    const TLineMarkLine line = DraggedLineMark(ctx, item, *mark, scale, r);
    const int O = line.Base, P = line.Rise;
    if (visible) {
        TQVCanvas& g = ctx.G();
        const double width = MarkLineWidth(ctx, mark->FontSize(), scale, R);
        g.SetPen(color, width, static_cast<TQVPenStyle>(mark->Data().U8(MarkRec::LineStyle) % 7));
        const int W = r.Right - r.Left;
        // The line on the side the rise lifts is shortened, so that both
        // ends stay L from the line through the apex and the far end's middle.
        const int a = P < 0 && W != 0 ? -2 * P * L / W : 0;
        const int b = P >= 0 && W != 0 ? 2 * P * L / W : 0;
        if (value == Crescendo) {
            g.Line(r.Left + R, O, r.Right - R - a, O + P - L);
            g.Line(r.Left + R, O, r.Right - R - b, O + P + L);
        } else {
            g.Line(r.Left + R + b, O - L, r.Right - R, O + P);
            g.Line(r.Right - R, O + P, r.Left + R + a, O + L);
        }
    }
    if (DrawMarkSelection(ctx, item, r)) DrawEndHandles(ctx, r.Right, O + P);
    DrawLessonCross(ctx, scoreFlags, r);
}

} // namespace qv
