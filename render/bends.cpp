// Guitar bends: an arrow from the note up to the bend's height (a quarter
// ellipse for a bend up, a straight line for a pre-bend), a held level and a
// release arrow back down, with the amount written in tones.
#include "layout/layoutrecords.h"
#include "model/bend.h"
#include "model/scoresettings.h"
#include "render/markdrawers.h"

#include <cmath>

namespace qv {

namespace {

constexpr size_t BendFont = 18;

// What the bend record does not keep (model/bend.h): its amount, colour,
// font style, line width and line style. A bend is drawn with their
// defaults: a half tone, black, plain text, the default width, solid.
struct TBendLook {
    int Amount = 0; // semitones less 1
    TQVColor Color = clBlack;
    uint8_t FontStyle = 0;
    double LineWidth = 0;
    TQVPenStyle LineStyle = TQVPenStyle::Solid;
};

TBendLook BendLook(const TQVBend&) { return {}; }

} // namespace

void DrawBend(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const auto* bend = dynamic_cast<const TQVBend*>(item.Item);
    if (!bend || !StaffGuard(ctx, item)) return;
    ctx.StaffSpace = item.Row->PixelLineDistance;
    const double scale = ItemScale(item);
    const int drag = DragCode(item);
    const int dx = item.Offset.X, dy = item.Offset.Y;
    // The bend's shape is the item's second rectangle: its left and bottom
    // the note, its top the bend's height; the first one is its outline.
    TQVPixelRect r = MarkRect(ctx, item, item.Rect2);
    if (drag == 4) {
        r.Right += dx;
        r.Top += dy;
    }
    const int Left = r.Left, Top = r.Top, Bottom = r.Bottom;
    const int kind = bend->Data().U8(BendRec::Kind);
    const TBendLook look = BendLook(*bend);

    // The segment lengths at the zoom (the item's size does not enter).
    auto segment = [&](int n) {
        return RoundPx(bend->GetSegment(n, ctx.ViewStyle) * ctx.ZoomX * ctx.SystemScale / 10000 / 8);
    };
    int N = Left + segment(1);
    if (drag == 5) N += dx;
    int M = 0;
    if (drag == 4) {
        if (kind <= 1) {
            N += dx;
        } else if (kind <= 3) {
            M = dx / 2;
            N += dx - M;
        } else {
            M = dx / 3;
            N += dx - 2 * M;
        }
    }
    int W = N, F = N;
    if (kind > 1) {
        W = N + segment(2);
        if (drag == 6) W += dx;
        if (drag == 4) W += M;
    }
    if (kind >= 4) {
        F = W + segment(3);
        if (drag == 7) F += dx;
        if (drag == 4) F += M;
    }

    const bool hidden = (bend->GetViewFlags(ctx.ViewStyle) & 0x80) != 0;
    if (!hidden || HideShow(ctx)) {
        // The mark colour rule with the bend's own colour and voice.
        TQVColor color = look.Color;
        if (hidden) {
            color = clSilver;
        } else if (UseVoiceColors(ctx)) {
            color = VoiceColor(ctx, bend->VoiceRef.VoiceId);
        } else if (ctx.DataStyle() == TQVDataStyle::dsActiveVoice) {
            const bool voice = ctx.Window && (bend->Data().U8(BendRec::VoiceCode) & 0x0F) == ctx.Window->FCursorVoice;
            if (!voice || !InCursorPart(ctx, item)) color = clGray;
        }
        const int U = MarkUnit(ctx, 2, scale);
        const int G = MarkUnit(ctx, 6, scale);
        const TQVTextFont role = RoleFont(ctx, BendFont);
        ctx.Font.Name = bend->Text.empty() ? role.Name : bend->Text;
        SetFontSizeScaled(ctx, 8, 8, scale);
        const TQVFont font = MarkTextFont(ctx, look.FontStyle, color);
        double width = ctx.Px1;
        if (look.LineWidth > 0)
            width = scale != 100 || ctx.SystemScale != 100
                        ? look.LineWidth * ctx.ZoomX * ctx.SystemScale * scale / 1000000
                        : static_cast<double>(static_cast<int>(look.LineWidth) * ctx.ZoomScale / 10000);
        TQVCanvas& g = ctx.G();
        g.SetPen(color, width, look.LineStyle);
        g.SetBrush(color, TQVBrushStyle::Clear);

        const double a = N == Left ? M_PI / 2 : std::fabs(std::atan(static_cast<double>(Top - Bottom) / (N - Left)));
        const double sa = std::sin(a), ca = std::cos(a);
        // The rise: a quarter ellipse (odd kinds) or a straight line.
        int o = 0;
        if (kind % 2 == 1) {
            g.ArcAngles({double(2 * Left - N), double(2 * Top - Bottom), 2 * Left - N + 2.0 * (N - Left) - U * ca,
                         2 * Top - Bottom + 2.0 * (Bottom - Top) + U * sa},
                        0, 90);
            o = (Left - N) * 3 / 4;
        } else {
            g.Line(Left - U * ca, Bottom, N, Top + U * sa);
        }
        DrawArrowHeadGP(ctx, Left, Bottom, N, Top, o, color);
        if (kind <= 1) DrawBendAmountGP(ctx, N, Top - G, look.Amount, font);
        // The release arc from the held level down to the note's level.
        auto release = [&](int from, int to, double top) {
            const int run = (to - from) * 3 / 4;
            const double b = run == 0 ? M_PI / 2 : std::fabs(std::atan(static_cast<double>(Top - Bottom) / run));
            g.ArcAngles({double(2 * from - to), top, 2 * from - to + 2.0 * (to - from) - U * std::cos(b),
                         top + 2.0 * (Bottom - Top) - 2 * U * std::sin(b)},
                        270, 88);
            DrawArrowHeadGP(ctx, from, Top, to, Bottom, (from - to) * 3 / 4, color);
            DrawBendAmountGP(ctx, to - U, Bottom + G + U, look.Amount, font);
        };
        if (kind == 2 || kind == 3) release(N, W, Top);
        if (kind == 4 || kind == 5) {
            // The held level is dashed whatever the bend's own style.
            g.SetPen(color, width, TQVPenStyle::Dash);
            g.Line(N + ctx.Px1, Top + ctx.Px1, W, Top + ctx.Px1);
            g.SetPen(color, width, look.LineStyle);
            release(W, F, Top + ctx.Px1);
        }
    }

    if (IsItemSelected(ctx, item)) {
        DrawHandle(ctx, r.Right, Top);
        DrawHandle(ctx, N, Top);
        if (kind == 2 || kind == 3) DrawHandle(ctx, W, Bottom);
        if (kind == 4 || kind == 5) {
            DrawHandle(ctx, W, Top);
            DrawHandle(ctx, F, Bottom);
        }
        TQVPixelRect marks = CalcItemRectPx(ctx, item);
        if (drag == 1) marks = {marks.Left + dx, marks.Top + dy, marks.Right + dx, marks.Bottom + dy};
        if (drag == 4) {
            marks.Right += dx;
            marks.Top += dy;
        }
        DrawSelectionCorners(ctx, marks);
    }
}

} // namespace qv
