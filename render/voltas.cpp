// Open brackets: the volta over the measures of one pass of a repeat, and
// the barre bracket beside the strings of a guitar barre.
#include "layout/layoutrecords.h"
#include "model/mark.h"
#include "render/markdrawers.h"

namespace qv {

namespace {

// Both routines take the same path: find the mark behind the layout item, get its pixel rectangle,
// apply the offset of a running drag to that local copy, stroke one polyline in the mark's colour
// and line style, then add the selection handles and the lesson cross. Item and mark are only
// read, so a drag shows in the rectangle alone. It has to be final before the stroke, because
// handles and cross are placed from it too.
constexpr size_t VoltaFont = 4;

} // namespace

void DrawVolta(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const TQVMark* mark = MarkOf(item);
    // An anchored volta without a staff row has no place.
    if (!mark || (item.Anchor != 0 && !item.Row)) return;
    const double scale = ItemScale(item);
    TQVPixelRect r = CalcItemRectPx(ctx, item);
    // Code 1 moves the left and top edges while right and bottom stay, so the bracket changes its
    // size instead of travelling as a whole.
    switch (DragCode(item)) {
    case 1:
        r.Left += item.Offset.X;
        r.Top += item.Offset.Y;
        break;
    case 2: r.Right += item.Offset.X; break;
    case 3: r.Bottom += item.Offset.Y; break;
    default: break;
    }
    // The right end's offsets; the volta keeps at least 8 units.
    r.Bottom += MarkEighthsPx(ctx, mark->GetEndOffsetY(TQVViewStyle::vsComposition), scale);
    r.Right += RoundPx(mark->GetEndOffsetX(TQVViewStyle::vsComposition) * ctx.ZoomX * ctx.SystemScale / 10000 / 8);
    // The minimum is checked after the drag and the end offsets and gives way on the left: with
    // Px8 at 16, Left 100 and Right 110, Left becomes 94.
    if (r.Right - ctx.Px8 < r.Left) r.Left = r.Right - ctx.Px8;
    // A hidden volta is never drawn, whatever the window shows.
    if (!MarkHidden(ctx, *mark)) {
        const TQVColor color = mark->Data().U32(MarkRec::Color);
        const double R = MarkUnit(ctx, 1, scale), Z = MarkUnit(ctx, 3, scale), k = MarkUnit(ctx, 8, scale);
        const bool bare = (mark->Data().U8(MarkRec::ViewFlags) & 0x04) != 0;
        UseMarkTextFont(ctx, *mark, VoltaFont, scale);
        if (!bare) {
            const std::string text = !mark->SecondText.empty() ? mark->SecondText : std::to_string(mark->Value()) + ".";
            DrawStringAt(ctx, text, MarkTextFont(ctx, mark->Data().U8(MarkRec::FontStyle), color), r.Left + Z + R,
                         r.Top + 2 * R);
        }
        TQVCanvas& g = ctx.G();
        g.SetPen(color, MarkLineWidth(ctx, mark->FontSize(), scale, ctx.Px1),
                 static_cast<TQVPenStyle>(mark->Data().U8(MarkRec::LineStyle) % 7));
        const double L = r.Left, T = r.Top, Rt = r.Right, B = r.Bottom;
        // A bare volta gets its first point equal to the second, which drops the left hook along
        // with the text.
        g.Polyline({{L + R, bare ? T + R : T + k + Z}, {L + R, T + R}, {Rt - R, T + R}, {Rt - R, B}});
    }
    if (DrawMarkSelection(ctx, item, r)) {
        DrawHandle(ctx, r.Right - 2 * ctx.Px2, (r.Top + r.Bottom) / 2);
        DrawHandle(ctx, r.Right, r.Bottom - ctx.Px2);
    }
    DrawLessonCross(ctx, mark->Data().U8(MarkRec::ViewFlags), r);
}

void DrawBarreBracket(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const TQVMark* mark = MarkOf(item);
    if (!mark || !StaffGuard(ctx, item)) return;
    ctx.StaffSpace = item.Row->PixelLineDistance;
    const double scale = ItemScale(item);
    TQVPixelRect r = MarkRect(ctx, item);
    if (DragCode(item) == 3) r.Bottom += item.Offset.Y;
    const bool hidden = MarkHidden(ctx, *mark);
    // Unlike the volta, a hidden barre is still drawn when HideShow says so; the colour call is
    // told about it.
    if (!hidden || HideShow(ctx)) {
        const TQVColor color = MarkColour(ctx, *mark, item, hidden, TMarkColourForm::NoVoiceColours);
        const double R = MarkUnit(ctx, 1, scale), Z = MarkUnit(ctx, 3, scale);
        TQVCanvas& g = ctx.G();
        g.SetPen(color, R, static_cast<TQVPenStyle>(mark->Data().U8(MarkRec::LineStyle) % 7));
        const double L = r.Left, T = r.Top, B = r.Bottom;
        g.Polyline({{L + Z, T + R}, {L + R, T + R}, {L + R, B - R}, {L + Z, B - R}});
    }
    if (DrawMarkSelection(ctx, item, r)) DrawHandle(ctx, (r.Left + r.Right) / 2, r.Bottom);
    DrawLessonCross(ctx, mark->Data().U8(MarkRec::ViewFlags), r);
}

} // namespace qv
