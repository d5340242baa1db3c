// Bracket lines over or under notes (with end hooks, a slope and ticks at a
// time step) and the hang beside a chord.
#include "layout/anchors.h"
#include "layout/layoutrecords.h"
#include "model/mark.h"
#include "model/movement.h"
#include "render/markdrawers.h"

namespace qv {

namespace {

// The most ticks one bracket draws and the most columns its ticks walk.
constexpr int MaxTicks = 4096;

// The column after a column of its piece; nil after the piece's last.
const TQVColumnLayout* NextColumn(const TPageDrawContext& ctx, const TQVColumnLayout& column) {
    const TQVPiece* piece = ctx.SystemRec ? ctx.SystemRec->Piece : nullptr;
    if (!piece) return nullptr;
    const auto& columns = piece->ColumnLayouts();
    const size_t next = static_cast<size_t>(column.Index) + 1;
    // A column counts as following only if it is both in the list and among the placed ones: with
    // 5 placed columns, index 4 has no successor even if the list is longer. The returned pointer
    // is borrowed from the piece.
    if (next >= columns.size() || static_cast<int>(next) >= piece->PlacedColumns()) return nullptr;
    return columns[next].get();
}

} // namespace

void DrawBracketLine(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const TQVMark* mark = MarkOf(item);
    if (!mark || !StaffGuard(ctx, item)) return;
    ctx.StaffSpace = item.Row->PixelLineDistance;
    const double scale = ItemScale(item);
    TQVPixelRect r = MarkRect(ctx, item);
    const TLineMarkLine line = DraggedLineMark(ctx, item, *mark, scale, r);
    // O is the y of the bracket's left end and P what is added at the right end. As y grows
    // downwards, O = 100 and P = -8 put the right end at 92, so the line climbs.
    const int O = line.Base, P = line.Rise;
    const bool hidden = MarkHidden(ctx, *mark);
    if (!hidden || HideShow(ctx)) {
        const int R = MarkUnit(ctx, 1, scale);
        int L = MarkEighthsPx(ctx, mark->GetEndOffsetY(TQVViewStyle::vsComposition), scale);
        // A hook length of 0 stands for the default of 4 pixels at full scale, which is 8 at ZoomX
        // 200.
        if (L == 0) L = RoundPx(4 * ctx.ZoomX * ctx.SystemScale * scale / 1000000);
        const TQVColor color = MarkColour(ctx, *mark, item, hidden, TMarkColourForm::NoVoiceColours);
        const double width = MarkLineWidth(ctx, mark->FontSize(), scale, ctx.Px1);
        TQVCanvas& g = ctx.G();
        // The remainder keeps the cast within 0 to 6, so a stored 9 draws as style 2.
        g.SetPen(color, width, static_cast<TQVPenStyle>(mark->Data().U8(MarkRec::LineStyle) % 7));
        // Bit 1 suppresses the left hook and bit 2 the right one, so 3 leaves a bare line. The
        // same byte holds the lesson cross bit.
        const uint8_t hooks = mark->Data().U8(MarkRec::ViewFlags);
        // Both forms fill the band from O to O + L: above the notes the line lies at O with its
        // hooks reaching to O + L, otherwise the line lies at O + L and the hooks reach back to O.
        const bool above = mark->Value() == 0;
        const int left = r.Left + R, right = r.Right - R;
        if (above) {
            if (!(hooks & 1)) g.Line(left, O + L, left, O);
            g.Line(left, O, right, O + P);
            if (!(hooks & 2)) g.Line(right, O + P, right, O + L + P);
        } else {
            if (!(hooks & 1)) g.Line(left, O, left, O + L);
            g.Line(left, O + L, right, O + L + P);
            if (!(hooks & 2)) g.Line(right, O + L + P, right, O + P);
        }
        // Ticks every step from the mark's time on, through the following
        // columns, up to the bracket's right end.
        const int step = mark->Data().U8(MarkRec::SecondValue);
        // t is the time within column c and rest the time still to cover. Both change before
        // drawing, so no tick falls on the start: step 24 with a value of 96 gives ticks after 24,
        // 48, 72 and 96, then rest turns negative. A zero step must be kept out, as it would never
        // use up rest.
        if (step != 0 && ctx.ColumnRec) {
            int t = item.Tick;
            int rest = mark->ValueWord();
            const TQVColumnLayout* c = ctx.ColumnRec;
            for (int n = 0; n < MaxTicks; ++n) {
                t += step;
                rest -= step;
                if (rest < 0) break;
                // Carries the time over into later columns; a loop is needed because one step may
                // cross several short ones. With a length of 96, t = 100 becomes 4 in the next
                // column. Past the piece's last placed column c is nil and the ticks end.
                while (c && t >= c->Length) {
                    t -= c->Length;
                    c = NextColumn(ctx, *c);
                }
                if (!c) break;
                // Dividing by 100.0 keeps the fraction until rounding: position 4000 at ZoomX 150
                // lands on pixel 750.
                const int x = RoundPx(ColumnTickX(*c, t) / 100.0 / 8 * ctx.ZoomX);
                if (x >= r.Right) break;
                const double tx = x + width / 2;
                // The tick's free end stops one pixel short of the hooks' ends, in either form.
                if (above)
                    g.Line(tx, O + L - ctx.Px1, tx, O);
                else
                    g.Line(tx, O + ctx.Px1, tx, O + L);
            }
        }
    }
    if (DrawMarkSelection(ctx, item, r)) DrawEndHandles(ctx, r.Right, O + P);
    DrawLessonCross(ctx, mark->Data().U8(MarkRec::ViewFlags), r);
}

void DrawHang(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const TQVMark* mark = MarkOf(item);
    if (!mark || !StaffGuard(ctx, item) || !VoiceVisible(*mark)) return;
    ctx.StaffSpace = item.Row->PixelLineDistance;
    const double scale = ItemScale(item);
    TQVPixelRect r = MarkRect(ctx, item);
    // Must come before the drawing, since the shape, its bracket pair and the handle all use the
    // stretched bottom.
    if (DragCode(item) == 3) r.Bottom += item.Offset.Y;
    const bool hidden = MarkHidden(ctx, *mark);
    if (!hidden || HideShow(ctx)) {
        const double R = MarkUnit(ctx, 1, scale), Z = MarkUnit(ctx, 3, scale);
        const TQVColor color = MarkColour(ctx, *mark, item, hidden, TMarkColourForm::Full);
        TQVCanvas& g = ctx.G();
        g.SetPen(color, R);
        const double L = r.Left, T = r.Top, B = r.Bottom;
        // One stroke makes the stem and its foot, which lies at the bottom for a nonzero value and
        // at the top for 0. With L = 10, T = 20, B = 50, R = 1 and Z = 3 the nonzero form runs
        // (13, 49), (11, 49), (11, 20); the inset by R allows for the pen's width.
        if (mark->Value() != 0)
            g.Polyline({{L + Z, B - R}, {L + R, B - R}, {L + R, T}});
        else
            g.Polyline({{L + Z, T + R}, {L + R, T + R}, {L + R, B}});
        DrawMarkBracketPair(ctx, *mark, item, r, color);
    }
    if (DrawMarkSelection(ctx, item, r)) DrawHandle(ctx, (r.Left + r.Right) / 2, r.Bottom);
    DrawLessonCross(ctx, mark->Data().U8(MarkRec::ViewFlags), r);
}

} // namespace qv
