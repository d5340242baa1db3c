// Tempo marks (an optional wording, the beat note with its dots, "=" and the
// beats per minute or a range) and triplet-feel marks (two small figures of
// notes joined by "=" in parentheses, one of them a triplet).
#include "layout/layoutrecords.h"
#include "model/mark.h"
#include "model/score.h"
#include "render/drawers.h"
#include "render/itemdrawing.h"

#include <cmath>

namespace qv {

namespace {

// The text font of tempo marks, and of triplet-feel marks.
constexpr size_t TempoRole = 5;
constexpr size_t SwingRole = 15;

TQVPixelRect MarkRect(const TPageDrawContext& ctx, const TQVCalcItem& item) { return MovedItemRect(ctx, item); }

// The common ending of both mark kinds. Hidden marks pass through it too, so they can still show
// their selection corners and the lesson cross.
void CloseTempoMark(TPageDrawContext& ctx, const TQVCalcItem& item, const TQVMark& mark, const TQVPixelRect& r) {
    if (IsItemSelected(ctx, item)) DrawSelectionCorners(ctx, r);
    if (ctx.Score->FLessonMode == 1 && (mark.Data().U8(MarkRec::ViewFlags) & 0x20)) DrawCross(ctx, r);
}

} // namespace

// The offset o runs rightwards from r.Left past the wording, the beat note and its dots to the
// number. The offset m keeps the end of the wording, so that brackets enclose the metronome figure
// and leave the wording outside.
void DrawTempoMark(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const auto* mark = dynamic_cast<const TQVMark*>(item.Item);
    if (!mark) return;
    const TQVPixelRect r = MarkRect(ctx, item);
    const bool hidden = (mark->GetViewFlags(ctx.ViewStyle) & 0x80) != 0;
    if (hidden && !ShowsHidden(ctx)) {
        CloseTempoMark(ctx, item, *mark, r);
        return;
    }
    const TQVColor color = mark->Data().U32(MarkRec::Color);
    TQVCanvas& g = ctx.G();
    ctx.Font.Color = color;
    g.SetBrush(clWhite, TQVBrushStyle::Clear);

    const double s = ItemScale(item);
    const uint8_t flags = mark->Data().U8(MarkRec::ViewFlags);
    // Brackets and dots are two-bit fields of one byte. Flags 0x18 give bracket kind 2 here and
    // one dot below.
    const int brackets = (flags >> 2) & 3;
    const uint8_t fontStyle = mark->Data().U8(MarkRec::FontStyle);
    const TQVTextFont role = RoleTextFont(ctx, TempoRole);
    double o = 0, m = 0;
    const int P = RoundPx(2 * ctx.Px8 * s / 100);
    // Y is the common centre line of wording and number: each is drawn half its height above it.
    // The stored offset is zoomed and cut towards zero, so 16 at ZoomY 100 moves the line down by
    // 2 pixels.
    const double Y =
        static_cast<int>(std::trunc(mark->GetEndOffsetY(TQVViewStyle::vsComposition) * ctx.ZoomY / 100.0 / 8)) + r.Top +
        P + ctx.Px2;
    // The wording and the number take the mark's own font (its second
    // text), else the role's.
    auto useTextFont = [&] {
        // This overwrites the context's font. It has to run again before the number, because the
        // beat note selects the music font in between.
        ctx.Font.Name = mark->SecondText.empty() ? role.Name : mark->SecondText;
        SetFontSizeScaled(ctx, MarkFontSize(*mark), role.Size, s);
        return StyledTextFont(ctx, fontStyle, color);
    };

    if (!mark->Text.empty()) {
        const TQVFont font = useTextFont();
        // A word space between the wording and the beat note, as the
        // layout measures the mark.
        g.SetFont(font);
        o = RoundPx(MeasureStringPx(ctx, mark->Text, font).Width() + g.TextWidthF(" "));
        if (brackets) o += ctx.Px2;
        m = o;
        // The range of "A" gives the inset that the text drawing leaves on the left. Subtracting
        // it puts the first letter's edge on r.Left.
        const TQVRectF a = g.MeasureCharacterRange("A", 0, 1);
        DrawStringAt(ctx, mark->Text, font, r.Left - a.Left, Y - a.Height() / 2);
    }

    // The beat note: a note glyph for the values that have one.
    const uint8_t value = mark->Value();
    const uint8_t musicFont = mark->Data().U8(MarkRec::SymbolSet);
    // Values 0 to 7 map to the character codes 42 to 49, so 2 gives 44, the comma, which is also
    // the quarter-note code in BeatUnitGlyph. A larger value draws no note and leaves o where it
    // was.
    if (value <= 7) {
        ctx.GlyphChar = static_cast<uint8_t>(value + 42);
        SelectDrawMusicFont(ctx, musicFont, 100);
        SetFontSizeGrace(ctx, s);
        ctx.GlyphChar = static_cast<uint8_t>(value + 42);
        SelectDrawMusicFont(ctx, musicFont, 100);
        DrawGlyphChar(ctx, r.Left + o, (2 * ctx.Px8 + ctx.Px2) * s / 100 + r.Top + ctx.GlyphOffsetY);
        o += GlyphWidthPx(ctx, ctx.GlyphChar);
    }

    // Its dots: the number moves on after dotted whole, half and quarter notes.
    const int dots = (flags >> 4) & 3;
    // The dots have their own position xk, because o does not advance for each of them: with Px5 =
    // 5, two dots move the number by 10 after value 2 and not at all after value 3.
    double xk = ctx.Px2 + o;
    const double yk = r.Top + P + ctx.GlyphOffsetY;
    // The ellipses need a solid brush. It is set back to clear afterwards for the text that
    // follows.
    g.SetBrush(color);
    for (int i = 0; i < dots; ++i) {
        g.FillEllipse(r.Left + xk, yk, r.Left + xk + ctx.Px3, yk + ctx.Px3);
        xk += ctx.Px5;
        if (value < 3) o += ctx.Px5;
    }
    g.SetBrush(clWhite, TQVBrushStyle::Clear);

    std::string text = "=" + std::to_string(mark->ValueWord());
    // The upper end of a range is stored as its distance from the lower one: 120 with a second
    // value of 8 reads "=120-128". Zero means a single number.
    if (const uint8_t range = mark->Data().U8(MarkRec::SecondValue))
        text += "-" + std::to_string(mark->ValueWord() + range);
    const TQVFont font = useTextFont();
    const TQVRectF box = MeasureStringPx(ctx, text, font);
    DrawStringAt(ctx, text, font, r.Left + o + ctx.Px1, Y - box.Height() / 2);

    if (brackets) {
        // Both ends share one baseline. The opening bracket stands to the left of m, the closing
        // one just past the mark's right edge.
        const double yb = RoundPx(2 * (ctx.Px8 + ctx.Px2) * s / 100 + r.Top);
        DrawBracketPair(ctx, brackets, {r.Left + m - ctx.Px4 - ctx.Px1, yb}, {double(r.Right + ctx.Px2), yb}, s,
                        color);
    }
    CloseTempoMark(ctx, item, *mark, r);
}

// Works from left to right with x as the pen: parenthesis, first figure, equals sign, second
// figure, parenthesis. Text and music glyphs share the context's one font, so each switch between
// them goes through useText or useMusic.
void DrawTripletFeelMark(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const auto* mark = dynamic_cast<const TQVMark*>(item.Item);
    if (!mark) return;
    const TQVPixelRect r = MarkRect(ctx, item);
    const bool hidden = (mark->GetViewFlags(ctx.ViewStyle) & 0x80) != 0;
    if (hidden && !ShowsHidden(ctx)) {
        CloseTempoMark(ctx, item, *mark, r);
        return;
    }
    const TQVColor color = mark->Data().U32(MarkRec::Color);
    TQVCanvas& g = ctx.G();
    ctx.Font.Color = color;
    g.SetPen(color, ctx.Px1);
    g.SetBrush(clWhite, TQVBrushStyle::Clear);
    // Here the mark's first text is a font name. In a tempo mark the same field holds the wording,
    // and the font name is in the second text.
    const std::string textFont = !mark->Text.empty() ? mark->Text : RoleTextFont(ctx, SwingRole).Name;
    const uint8_t musicFont = mark->Data().U8(MarkRec::SymbolSet);
    const double scale = ItemScale(item);

    const int h = RoundPx(2 * ctx.Px8 * scale / 100);
    ctx.Font.Name = textFont;
    SetFontSize10(ctx, scale);
    // The scaled size is kept because the music font and the small "3" change the context's size.
    // useText puts it back without scaling it a second time.
    const int s10 = RoundPx(ctx.FontSizePt);
    auto useText = [&](double size) {
        ctx.Font.Name = textFont;
        ctx.FontSizePt = size;
        ctx.Font.Size = RoundPx(size);
    };
    // Measures with the font now in the context, so the text font must be in force when it is
    // called. The unrounded point size is used for the measurement.
    auto textWidth = [&](const std::string& text) {
        TQVFont f = ctx.Font;
        f.Size = ctx.FontSizePt;
        g.SetFont(f);
        return g.TextWidthF(text);
    };
    auto useMusic = [&](double size) {
        ctx.GlyphChar = '5';
        SelectDrawMusicFont(ctx, musicFont, 100);
        // The size goes in after the font is selected, so that the figure keeps its own size
        // whatever the selection leaves behind.
        ctx.FontSizePt = size;
        ctx.Font.Size = RoundPx(size);
    };

    double x = r.Left;
    // y0 is the top of the stems and base the line of the heads. With Px7 = 7, Px8 = 8 and full
    // scale they lie 7 and 23 pixels below r.Top.
    const int y0 = r.Top + ctx.Px7;
    const int base = y0 + h;
    DrawAnsiText(ctx, "(", x - ctx.Px1, base);
    x += textWidth("(");
    ctx.GlyphChar = '5';
    SelectDrawMusicFont(ctx, musicFont, 100);
    SetFontSizeGrace(ctx, scale);
    const int gsize = RoundPx(ctx.FontSizePt);
    useMusic(gsize);
    // One head width serves as the measure for both figures: stems stand at the right edge of a
    // head, and the second head starts Px4 after the first one ends.
    const double o = GlyphWidthPx(ctx, '5');
    const bool eighths = mark->ValueWord() == 64;

    // One figure of two notes from x1; returns the second head's x and
    // whether a flag was drawn.
    auto figure = [&](double x1, bool triplet) {
        auto fill = [&](double left, double top, double right, double bottom) {
            g.SetBrush(color);
            g.FillRect(left, top, right, bottom);
            g.SetBrush(clWhite, TQVBrushStyle::Clear);
        };
        auto glyph = [&](uint8_t code, double gx, double gy) {
            ctx.GlyphChar = code;
            SelectDrawMusicFont(ctx, musicFont, 100);
            ctx.FontSizePt = gsize;
            ctx.Font.Size = gsize;
            DrawGlyphChar(ctx, gx, gy);
        };
        glyph('5', x1, base);
        const double w = x1 + o;
        fill(w - ctx.Px1, y0, w, base);
        const double x2 = x1 + o + ctx.Px4;
        glyph('5', x2, base);
        const double f = x2 + o;
        // A triplet of eighths is shown as a plain note and a flagged one without a beam. The
        // other figures get a beam from the first stem to the second.
        const bool flag = triplet && eighths;
        if (flag) glyph('6', f - ctx.Px1, y0);
        fill(f - ctx.Px1, y0, f, base);
        if (!flag) fill(w, y0, f, y0 + ctx.Px3);
        // The second beam of the shorter values: a triplet gets a stub of Px6 at the second stem
        // only, an even pair the full length.
        if (!eighths) {
            if (triplet) fill(f - ctx.Px6, y0 + ctx.Px4, f, y0 + ctx.Px4 + ctx.Px3);
            else fill(w, y0 + ctx.Px4, f, y0 + ctx.Px4 + ctx.Px3);
        }
        // The triplet bracket is two short strokes with hooks at their outer ends, which leaves
        // the middle free for the "3".
        if (triplet) {
            const int t = r.Top + ctx.Px3;
            fill(w - ctx.Px3, t, w + ctx.Px1, t + ctx.Px1);
            fill(w - ctx.Px3, t, w - ctx.Px3 + ctx.Px1, t + ctx.Px2);
            fill(f - ctx.Px3, t, f + ctx.Px1, t + ctx.Px1);
            fill(f, t, f + ctx.Px1, t + ctx.Px2);
            ctx.Font.Name = textFont;
            SetFontSize5(ctx, scale);
            DrawAnsiText(ctx, "3", w + ctx.Px2, r.Top + ctx.Px6);
            // The "3" switched the context to the small text font, so the size for the figure's
            // glyphs is restored before returning.
            useMusic(gsize);
        }
        return std::pair<double, bool>{x2, flag};
    };

    // Value 0 puts the triplet on the left and anything else on the right, so exactly one of the
    // two figures is a triplet.
    const auto left = figure(x, mark->Value() == 0);
    x = left.first + o + ctx.Px4;
    useText(s10);
    DrawAnsiText(ctx, "=", x - ctx.Px2, base + ctx.Px4);
    x += textWidth("=") + ctx.Px1;
    useMusic(gsize);
    const auto right = figure(x, mark->Value() != 0);
    useText(s10);
    // A flag on the last note reaches beyond its stem, so the closing parenthesis moves Px4
    // further right.
    const double xr = right.first + o + ctx.Px2 + (right.second ? ctx.Px4 : 0);
    DrawAnsiText(ctx, ")", xr - ctx.Px1, base);
    CloseTempoMark(ctx, item, *mark, r);
}

} // namespace qv
