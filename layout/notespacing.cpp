// The ticks of a system's columns spread across the system before the
// columns are placed: with interpolated positions each column's empty ticks
// lie between its occupied ones; in the measures-per-system styles with
// proportional resolution the system's room is shared by its columns in
// proportion to their lengths, positions that need more room keep it and the
// rest of the system shrinks to make up for it.
#include "layout/layoutengine.h"
#include "layout/layoutnumbers.h"
#include "layout/pagination.h"
#include "model/column.h"
#include "model/movement.h"
#include "platform/base/units.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

int32_t StartRoom(const TQVColumnLayout& c) {
    return int32_t{c.ClefWidth} + c.KeyWidth + c.TimeWidth + c.StartGap + c.RepeatStartWidth;
}
int32_t EndRoom(const TQVColumnLayout& c) {
    return int32_t{c.EndBarWidth} + EndKeyRoom(c) + c.EndTimeWidth + c.EndClefWidth;
}

// Moves the ticks 1 to Last of a column left, each by its share of Amount
// in proportion to its distance from tick 0 over Span. Returns the move of
// tick Last.
double CloseUpTicks(std::vector<int32_t>& p, int last, double amount, double span) {
    double a = 0;
    int64_t previous = p[0];
    for (int j = 1; j <= last; ++j) {
        const int64_t here = p[static_cast<size_t>(j)];
        a += double(here - previous) * amount / span;
        previous = here;
        p[static_cast<size_t>(j)] = ClampI32(here - RoundI32(a));
    }
    return a;
}

// Takes an amount back from a column wider than its system: the distances
// of its ticks close up in proportion, the signs at its start and end keep
// their room. Returns what was taken.
int32_t CloseUpColumn(TQVColumnLayout& c, double amount) {
    const int n = c.Length;
    auto& p = c.TickX;
    if (n < 1 || p.size() <= static_cast<size_t>(n)) return 0;
    const double span = double(c.Advance) - EndRoom(c) - p[0];
    if (span <= 0) return 0;
    amount = std::min(amount, span - 1);
    CloseUpTicks(p, n, amount, span);
    const int32_t taken = RoundI32(amount);
    c.Advance = ClampU16(int64_t{c.Advance} - taken);
    return taken;
}

// Empty ticks between w and j spread evenly between p(w) and a value.
void Spread(std::vector<int32_t>& p, int w, int j, int32_t to) {
    if (j - w < 2) return;
    const int32_t from = p[static_cast<size_t>(w)];
    for (int k = w + 1; k < j; ++k)
        if (p[static_cast<size_t>(k)] == 0)
            p[static_cast<size_t>(k)] = from + RoundI32(double(k - w) * (to - from) / (j - w));
}

// The positions of the occupied ticks from the width pairs the column
// spacing leaves when all voices share their ticks (left width in the low
// half, right in the high half, in units): each occupied tick lies its left
// width after the previous one's right width; empty ticks stay 0, the
// column's end is always occupied.
void PositionsFromPairs(const TQVColumnLayout& c, std::vector<int32_t>& p, double scale) {
    const int n = c.Length;
    auto scaled = [&](double e) { return scale != 100 ? RoundI32(e * scale / 100) : RoundI32(e); };
    int64_t x = 0;
    uint32_t right = 0;
    bool seen = false;
    for (int j = 0; j <= n; ++j) {
        const uint32_t pair = static_cast<uint32_t>(c.TickWork[static_cast<size_t>(j)]);
        if (pair == 0 && j < n) {
            p[static_cast<size_t>(j)] = 0;
            continue;
        }
        x += scaled((seen ? RightOf(right) : 0) * 8.0 + LeftOf(pair) * 8.0);
        x = std::clamp<int64_t>(x, 0, INT32_MAX / 2);
        p[static_cast<size_t>(j)] = static_cast<int32_t>(x);
        right = pair;
        seen = true;
    }
    // The end lies past the last note's right width, never on the last
    // occupied tick.
    if (n > 0 && p[static_cast<size_t>(n)] == 0) p[static_cast<size_t>(n)] = 1;
}

// Interpolated positions: the empty ticks of each column between its
// occupied ones, past its start widths. The final positions start from the
// spacing's positions (from its width pairs when the voices share their
// ticks), and the column advances by its total width.
void Interpolate(TQVColumnLayout& c, bool resolved, double scale) {
    const int n = c.Length;
    if (c.TickX.size() <= static_cast<size_t>(n)) c.TickX.resize(static_cast<size_t>(n) + 1);
    if (c.TickWork.size() <= static_cast<size_t>(n)) c.TickWork.resize(static_cast<size_t>(n) + 1);
    if (resolved)
        std::copy(c.TickWork.begin(), c.TickWork.begin() + n + 1, c.TickX.begin());
    else
        PositionsFromPairs(c, c.TickX, scale);
    c.Advance = c.Width;
    auto& p = c.TickX;
    const int32_t v = StartRoom(c);
    int w = 0;
    int32_t base = 0;
    for (int j = 0; j <= n; ++j) {
        if (p[static_cast<size_t>(j)] == 0) continue;
        for (int k = w + 1; k < j; ++k)
            p[static_cast<size_t>(k)] =
                RoundI32(double(k - w) * (p[static_cast<size_t>(j)] - base) / (j - w)) + base + v;
        base = p[static_cast<size_t>(j)];
        p[static_cast<size_t>(j)] += v;
        w = j;
    }
    if (w == 0 && n != 0) {
        const double step = double(c.BodyWidth) / n;
        for (int j = 1; j <= n; ++j)
            p[static_cast<size_t>(j)] += base + v + RoundI32((j - 1) * step);
    } else {
        for (int j = w + 1; j <= n; ++j)
            p[static_cast<size_t>(j)] += base + v;
    }
}

} // namespace

int32_t CompressColumn(TQVColumnLayout& c, double amount) {
    const int n = c.Length;
    auto& p = c.TickX;
    if (n < 2 || p.size() < static_cast<size_t>(n)) return 0;
    const double span = double(c.Advance) - p[0];
    if (span <= 0) return 0;
    const int32_t taken = RoundI32(CloseUpTicks(p, n - 1, amount, span));
    c.Advance = ClampU16(int64_t{c.Advance} - taken);
    return taken;
}

void SpreadSystemPositions(PaginationContext& ctx) {
    if (!ctx.Piece) return;
    auto& records = ctx.Piece->ColumnLayouts();
    const int first = ctx.ColumnIndex;
    const int end = std::min<int>(ctx.SystemEndColumn, static_cast<int>(records.size()));
    if (first >= end) return;
    auto columns = [&](auto&& visit) {
        for (int i = first; i < end; ++i) {
            TQVColumnLayout& c = *records[static_cast<size_t>(i)];
            if (c.Merged) continue;
            if (c.TickX.size() <= c.Length) c.TickX.resize(size_t{c.Length} + 1);
            visit(i, c);
        }
    };

    if (ctx.Style & LayoutStyle::Interpolated) {
        const bool resolved = (ctx.Style & LayoutStyle::VoicesApart) != 0;
        columns([&](int, TQVColumnLayout& c) { Interpolate(c, resolved, ctx.PieceScale); });
        return;
    }
    if (!(ctx.Style & LayoutStyle::Proportional) || ctx.AlignStyle >= 50) return;

    // Shares in proportion to the lengths.
    double room = double(ctx.RightEdgeX) - ctx.CurrentX;
    double total = 0;
    int lastLength = 128;
    columns([&](int i, TQVColumnLayout& c) {
        if (c.Length > 1) {
            total += c.Length;
            lastLength = c.Length;
        } else {
            total += lastLength;
        }
        room -= c.TickX[0] + EndRoom(c) + ExtraSpaceAfter(ctx, i);
    });
    const int count = end - first;
    if (count < ctx.AlignStyle - 10) total += double(ctx.AlignStyle - 10 - count) * lastLength;
    if (total == 0) return;
    const double firstShare = room / total;
    const bool scoreViews = ScoreViews(ctx);

    // The positions every column had before its share: a share that does
    // not fit starts again from them.
    // (Kept from one system to the next: a relayout allocates nothing.)
    // The occupied ticks (those with a position) past the first of every
    // column are listed once: a share only moves them.
    thread_local std::vector<std::vector<int32_t>> minimum;
    thread_local std::vector<std::vector<int>> occupied;
    thread_local std::vector<uint16_t> advances;
    if (minimum.size() < static_cast<size_t>(count)) minimum.resize(static_cast<size_t>(count));
    if (occupied.size() < static_cast<size_t>(count)) occupied.resize(static_cast<size_t>(count));
    if (advances.size() < static_cast<size_t>(count)) advances.resize(static_cast<size_t>(count));
    {
        size_t k = 0;
        columns([&](int, TQVColumnLayout& c) {
            minimum[k].assign(c.TickX.begin(), c.TickX.end());
            occupied[k].clear();
            for (int j = 1; j < c.Length; ++j)
                if (c.TickX[static_cast<size_t>(j)] != 0) occupied[k].push_back(j);
            advances[k] = c.Advance;
            ++k;
        });
    }
    auto restore = [&] {
        size_t k = 0;
        columns([&](int, TQVColumnLayout& c) {
            std::copy(minimum[k].begin(), minimum[k].end(), c.TickX.begin());
            c.Advance = advances[k];
            ++k;
        });
    };

    // Gives every column its share: g a tick, or with reshare the room the
    // earlier columns left over the later ones' lengths. Returns the room
    // left on the system. Without fill the empty ticks between the occupied
    // ones keep no position: the room left does not depend on them, and a
    // search only asks for that.
    auto spread = [&](double g0, bool reshare, bool fill = true) {
        double share = g0;
        double rest = room;
        double remaining = total;
        double left = double(ctx.RightEdgeX) - ctx.CurrentX;
        size_t column = 0;
        columns([&](int i, TQVColumnLayout& c) {
            const std::vector<int>& ticks = occupied[column++];
            const int n = c.Length;
            auto& p = c.TickX;
            double g = share;
            if (n > 0 && scoreViews) {
                if (const TQVColumn* measureColumn = ctx.Piece->GetColumn(i))
                    g += double(measureColumn->Data().I16(ColumnRec::SpaceAfter)) / n;
            }
            if (reshare) share = g;
            int32_t advance = c.Advance;
            int32_t shrink = 0; // what the column needs past its share
            int w = 0;
            int32_t shift = 0; // added to every later occupied tick
            for (const int j : ticks) {
                p[static_cast<size_t>(j)] += shift;
                const int32_t need =
                    RoundI32((j - w) * g) - (p[static_cast<size_t>(j)] - p[static_cast<size_t>(w)]);
                if (need > 0) {
                    p[static_cast<size_t>(j)] += need;
                    shift += need;
                    advance += need;
                    if (fill) Spread(p, w, j, p[static_cast<size_t>(j)]);
                } else if (w < j) {
                    if (fill) Spread(p, w, j, p[static_cast<size_t>(j)]);
                    shrink -= need;
                }
                w = j;
            }
            if (n > 0) {
                const int32_t need =
                    RoundI32((n - w) * g) - (advance - EndRoom(c) - p[static_cast<size_t>(w)]);
                if (need < 0) {
                    if (fill) Spread(p, w, n, advance - EndRoom(c));
                    shrink -= need;
                } else if (fill) {
                    for (int k = w + 1; k <= n; ++k)
                        p[static_cast<size_t>(k)] = RoundI32(k * g) + p[0] + shrink;
                }
            }
            advance = RoundI32(n * g) + p[0] + shrink + EndRoom(c);
            c.Advance = ClampU16(advance);
            if (reshare && remaining > n) {
                rest -= RoundI32(n * g) + shrink;
                remaining -= n;
                share = rest / remaining;
            }
            left -= c.Advance + ExtraSpaceAfter(ctx, i);
        });
        return left;
    };

    if (spread(firstShare, true) >= 0) return;

    // The columns that need more than their share took it from the later
    // ones past the system's end: the largest share a tick that lets every
    // column fit is found again, positions never closer than their own.
    restore();
    if (spread(0, false) < 0) {
        // Not even the columns' own widths fit (a measure wider than the
        // system stands alone): their room past those widths is given
        // back first, then what is left evenly from their distances.
        restore();
        double over = -spread(0, false);
        columns([&](int, TQVColumnLayout& c) {
            if (over > 0) over -= CloseUpColumn(c, over);
        });
        return;
    }
    double low = 0;
    double high = std::max(firstShare, 0.0);
    for (int step = 0; step < 30 && high - low > 1e-4; ++step) {
        const double g = (low + high) / 2;
        restore();
        if (spread(g, false, false) >= 0)
            low = g;
        else
            high = g;
    }
    restore();
    spread(low, false);
}

} // namespace qv
