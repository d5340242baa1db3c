// The end of a system: its rows laid out vertically, its columns stretched
// to the right edge when the settings ask for it (evenly per tick, or in
// proportion to the columns' lengths), the items that run past its end cut,
// and the system counted on its page.
#include "layout/layoutengine.h"
#include "layout/layoutnumbers.h"
#include "layout/pagination.h"
#include "model/column.h"
#include "model/movement.h"
#include "model/score.h"
#include "platform/base/units.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// A measure column whose layout flag bit 5 keeps its width when the system
// is stretched in proportion.
bool KeepsWidth(const PaginationContext& ctx, const TQVColumnLayout& c) {
    const TQVColumn* column = ctx.Piece ? ctx.Piece->GetColumn(c.Index) : nullptr;
    return column && (column->Data().U8(ColumnRec::LayoutFlags) & 0x20);
}

} // namespace

void FinishSystem(PaginationContext& ctx, bool justify) {
    LayOutSystemRows(ctx);
    JustifySystem(ctx, justify);
    ContinueSpanningItems(ctx);
    ctx.Page->SystemCount = ClampU16(ctx.Page->SystemCount + 1);
}

void JustifySystem(PaginationContext& ctx, bool justify) {
    TQVCalcSystem& system = *ctx.System;
    const size_t count = std::min<size_t>(system.ColumnCount, system.Columns.size());
    if ((ctx.Style & LayoutStyle::Interpolated) || count == 0 || !ctx.Piece) return;
    if (OutsideChangedRange(ctx, system.FirstColumn)) return;
    const int s = ctx.AlignStyle;
    const TQVScore& score = *ctx.Score;
    if (s <= 100 && !((score.Settings().U8(ScoreRec::AlignMeasures) != 0 && !ctx.Piece->Separate()) ||
                      ctx.SystemAlignFlag))
        return;

    auto& columns = system.Columns;
    const TQVColumnLayout& lastColumn = *columns[count - 1];
    int64_t lengths = 0;
    for (size_t i = 0; i < count; ++i) {
        const TQVColumnLayout& c = *columns[i];
        if (!c.Merged && !KeepsWidth(ctx, c)) lengths += c.Length;
    }

    if (s < 50 || s > 100) {
        // The last system of a piece keeps its widths (a lone last measure
        // is not stretched across the page) unless it is to be aligned too.
        const int32_t room = justify || ctx.SystemAlignFlag ? ctx.RightEdgeX - lastColumn.EndX : 0;
        if (room > 0) {
            int64_t ticks = 0;
            for (size_t i = 0; i < count; ++i)
                if (!columns[i]->Merged) ticks += int64_t{columns[i]->Length} + 1;
            if (ticks == 0) return;
            const double step = double(room) / ticks;
            const int32_t istep = RoundI32(step);
            double a = 0;
            for (size_t i = 0; i < count; ++i) {
                TQVColumnLayout& c = *columns[i];
                if (c.Merged) continue;
                int32_t shift = 0;
                int32_t advance = c.Advance;
                const int n = std::min<int>(c.Length, static_cast<int>(c.TickX.size()) - 1);
                for (int j = 0; j <= n; ++j) {
                    a += step;
                    if (a > istep) {
                        const int32_t r = RoundI32(a);
                        shift += r;
                        advance += r;
                        a -= r;
                    }
                    c.TickX[static_cast<size_t>(j)] += shift;
                }
                c.Advance = ClampU16(advance);
            }
        }
    } else if (justify || ctx.SystemAlignFlag) {
        const int32_t d = (ctx.RightEdgeX - lastColumn.EndX) / 8 * 8;
        if (lengths != 0) {
            const double step = double(d) / lengths;
            for (size_t i = 0; i < count; ++i) {
                TQVColumnLayout& c = *columns[i];
                if (c.Merged || KeepsWidth(ctx, c)) continue;
                const int n = std::min<int>(c.Length, static_cast<int>(c.TickX.size()));
                for (int j = 0; j < n; ++j)
                    c.TickX[static_cast<size_t>(j)] += RoundI32(j * step);
                c.Advance = ClampU16(c.Advance + RoundI32(c.Length * step));
            }
        }
    }

    // The x ranges again from the advances.
    int32_t x = 0;
    int32_t previousStart = 0;
    for (size_t i = 0; i < count; ++i) {
        TQVColumnLayout& c = *columns[i];
        if (c.Merged) {
            c.StartX = previousStart;
            c.EndX = x;
        } else {
            if (x == 0) {
                c.EndX = c.StartX + c.Advance;
            } else {
                c.StartX = x;
                c.EndX = x + c.Advance;
            }
        }
        x = c.EndX;
        previousStart = c.StartX;
        if (!c.Merged) x += ExtraSpaceAfter(ctx, c.Index);
    }
}

} // namespace qv
