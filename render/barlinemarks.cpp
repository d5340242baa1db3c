// The special bar lines of a column: repeat start and end (with their dots
// on every shown staff of the system), the end of a section, the end and
// the start of the piece.
#include "layout/layoutrecords.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/staff.h"
#include "render/drawers.h"
#include "render/markdrawers.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Half of a thin line: rounded up from a half.
int ThinHalf(int w) { return RoundPx(w / 2.0 + 0.001); }

} // namespace

void DrawBarlineMark(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const TQVMark* mark = MarkOf(item);
    if (!mark || !item.Row) return;
    const uint8_t type = mark->ItemType();
    if (type == itSectionEnd && !StaffGuard(ctx, item)) return;
    const double scale = ItemScale(item);
    TQVPixelRect r = CalcItemRectPx(ctx, item);
    ApplyHorizontalDrag(item, r);
    // The lines reach down to the bottom staff line of the last row.
    const TQVCalcStaff* end = SystemRowOf(ctx, item.EndStaffRow);
    if (!end) end = item.Row;
    ctx.StaffRow = end;
    ctx.StaffSpace = end->PixelLineDistance;
    const int top = r.Top;
    const int bottom = static_cast<int>(std::trunc(item.Rect.Bottom * static_cast<double>(ctx.ZoomY) / 800)) +
                       end->PixelBottom;

    if (!MarkHidden(ctx, *mark) || HideShow(ctx)) {
        const TQVColor color = mark->Data().U32(MarkRec::Color);
        const bool repeat = type == itRepeatStart || type == itRepeatEnd;
        auto unit = [&](int k) {
            const int u = MarkUnit(ctx, k, scale);
            return k == 1 && type <= itSectionEnd ? std::max(u, 1) : u;
        };
        auto setting = [&](double px, int fallback) {
            return px != 0 ? RoundPx(px * ctx.ZoomX * ctx.SystemScale * scale / 1000000) : fallback;
        };
        const int o = std::max(setting(ctx.EndThinPx, unit(1)), 1);
        const int m = std::max(setting(ctx.EndBoldPx, repeat ? unit(3) : unit(2)), 1);
        const int g = setting(ctx.EndSpacePx, unit(1));
        const bool winged = (mark->Data().U8(MarkRec::ViewFlags) & 0x10) != 0;

        // Two lines, each at its x with its width; a left-out line has width 0.
        struct TLine {
            int X, Width;
            bool Thick;
        };
        TLine first{}, second{};
        switch (type) {
        case itRepeatStart:
            first = {r.Left + m / 2, winged ? 0 : m, true};
            second = {r.Left + g + m + ThinHalf(o), o, false};
            break;
        case itRepeatEnd:
            first = {r.Right - g - m - ThinHalf(o), o, false};
            second = {r.Right - m / 2, winged ? 0 : m, true};
            break;
        case itSectionEnd:
            first = {r.Right - o / 2, o, false};
            second = {r.Right - o - g - ThinHalf(o), o, false};
            break;
        case itPieceEnd:
            first = {r.Right - g - m - ThinHalf(o), o, false};
            second = {r.Right - m / 2, m, true};
            break;
        default: // start of the piece
            first = {r.Left + m / 2, m, true};
            second = {r.Left + g + m + ThinHalf(o), o, false};
            break;
        }
        TQVCanvas& canvas = ctx.G();
        const auto style = static_cast<TQVPenStyle>(mark->Data().U8(MarkRec::LineStyle) % 7);
        if (style != TQVPenStyle::Clear) {
            canvas.SetAntialias(false);
            for (const TLine& line : {first, second}) {
                if (line.Width == 0) continue;
                canvas.SetPen(color, line.Width, style);
                canvas.Line(line.X, top, line.X, line.Thick ? bottom + 1 : bottom);
            }
            canvas.SetAntialias(true);
        }
        if (repeat && winged) {
            // The thick line becomes a bar with wings reaching out over the
            // staves, mirrored for the repeat end.
            const double u = unit(1);
            const double x0 = type == itRepeatStart ? r.Left : r.Right;
            const double k = type == itRepeatStart ? 1 : -1;
            canvas.SetPen(color, 1);
            canvas.SetBrush(color);
            canvas.Polygon({{x0 + k * 5 * u, top - 2 * u}, {x0 + k * u, double(top)}, {x0 - k * u, double(top)},
                            {x0 - k * u, double(bottom)}, {x0 + k * u, double(bottom)},
                            {x0 + k * 5 * u, bottom + 2 * u}, {x0 + k * u, bottom - u}, {x0 + k * u, top + u}});
        }
        if (repeat) {
            // The dots between the second and third spaces of every shown
            // staff of the system (a six-line tablature's two spaces apart).
            const int u1 = unit(1), u2 = unit(2), u3 = unit(3);
            const int cx = type == itRepeatStart ? r.Left + g + m + o + u2 + u1 : r.Right - g - o - m - u2 - u1;
            const int left = type == itRepeatStart ? cx - u1 : cx - u2;
            canvas.SetBrush(color);
            const TQVCalcPage* page = ctx.PageRec;
            const TQVCalcSystem* system = ctx.SystemRec;
            if (page && system) {
                const int count = std::min<int>(page->StaffCount, static_cast<int>(page->Staves.size()));
                for (int i = system->FirstStaffRow; i <= system->LastStaffRow && i < count; ++i) {
                    const TQVCalcStaff* row = page->Staves[i].get();
                    if (!row || !(row->Flags & 1) || !row->Staff) continue;
                    const TQVStaffLayout* record = StaffRecordOf(ctx.ColumnRec, row->Staff);
                    if (record && record->Hidden) continue;
                    ctx.StaffRow = row;
                    const int d = row->PixelLineDistance;
                    const int y1 = static_cast<int>(static_cast<int64_t>(row->Top) * ctx.ZoomX / 100 / 8) + d + d / 2;
                    const bool sixLineTab = StaffKind(row->Staff) == 1 && row->Staff->LineCount() == 6;
                    const int y2 = y1 + (sixLineTab ? 2 * d : d);
                    for (int y : {y1, y2}) canvas.FillEllipse(left, y - u1, left + u3, y - u1 + u3);
                }
            }
        }
    }
    if (DrawMarkSelection(ctx, item, r)) DrawHandle(ctx, (r.Left + r.Right) / 2, r.Bottom);
    DrawLessonCross(ctx, mark->Data().U8(MarkRec::ViewFlags), r);
}

} // namespace qv
