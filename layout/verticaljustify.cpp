// The vertical side of a finished page: its staff rows spread down to the
// bottom margin, the separators between its systems, and the rows that stand
// with a shown row taking that row's place.
#include "layout/layoutengine.h"
#include "layout/layoutnumbers.h"
#include "layout/pagination.h"
#include "model/mark.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qv {

namespace {

// The file version from which a page keeps half a system interval below its
// last row when it is spread, not a whole one.
constexpr int HalfIntervalVersion = 1088;

// A page is spread by the layout settings only while the room left below
// its music is at most this part of the height between its margins: a page
// that a break ends early keeps its systems at their distances.
constexpr double MaxSpreadPart = 1.0 / 3;

// A separator's layout items are linked through at most this many earlier
// ones when its chain is checked.
constexpr int MaxSeparatorChain = 100000;

double JustifyFinite(double v) {
    return std::isfinite(v) ? v : 0;
}

// v + d held to a 32-bit field.
int32_t Moved(int32_t v, int64_t d) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{v} + d, INT32_MIN, INT32_MAX));
}

// Moves the vertical extents of a row down by d.
void MoveRow(TQVCalcStaff& row, int64_t d) {
    row.Top = Moved(row.Top, d);
    row.Bottom = Moved(row.Bottom, d);
    row.GapAbove = Moved(row.GapAbove, d);
    row.GapBelow = Moved(row.GapBelow, d);
    for (int32_t& inner : row.Inner)
        inner = Moved(inner, d);
}

// The page's flag byte: the score's in the score views, the cursor part's in
// the part views; 0 beyond the stored bytes.
uint8_t PageFlagByte(const PaginationContext& ctx, int page) {
    if (ScoreViews(ctx)) return ctx.Score->GetPageFlag(page);
    const TQVPart* part = CursorPart(ctx);
    return part ? part->GetPageFlags(page) : 0;
}

// The distance kept below the page's last row before it is spread (tenths of
// a millimetre, scaled): the system interval of the page's last system (its
// piece's, else the score's), else the page's interval; half of it in files
// from version 1088 on.
double BottomInterval(PaginationContext& ctx) {
    const TQVCalcPage& page = *ctx.Page;
    TQVPiece* saved = ctx.Piece;
    if (page.SystemCount > 0 && page.SystemCount <= page.Systems.size())
        if (TQVPiece* piece = page.Systems[page.SystemCount - 1u]->Piece) ctx.Piece = piece;
    double interval = SystemInterval(ctx);
    ctx.Piece = saved;
    if (interval == 0) interval = JustifyFinite(ctx.Interval);
    const TQVScore& score = *ctx.Score;
    double scale = JustifyFinite(score.GetScale());
    if (scale == 0) scale = 100;
    const int v = score.FileVersion() >= HalfIntervalVersion ? 2 : 1;
    return interval * scale / 100 / v;
}

// Whether an item of a separator's chain is a separator made before the one
// being made now: an item of the mark in use in the first column of one of
// the page's systems before `before`, or of a system of an earlier page.
bool EarlierSeparator(const PaginationContext& ctx, const TQVCalcItem& item, const TQVItem& mark,
                      const TQVCalcSystem& before) {
    if (item.Item != &mark || item.IsPageItem()) return false;
    const TQVColumnLayout* column = item.Column();
    if (!column || !column->System) return false;
    const size_t count = std::min<size_t>(column->ItemCount, column->Items.size());
    bool inUse = false;
    for (size_t i = 0; i < count && !inUse; ++i)
        inUse = column->Items[i].get() == &item;
    if (!inUse) return false;

    const TQVCalcSystem& system = *column->System;
    const TQVCalcPage* page = system.Page;
    if (!page || system.ColumnCount == 0 || system.Columns.empty() || system.Columns[0] != column)
        return false;
    const auto& pages = ctx.Engine->FCalcPages;
    const size_t index = page->PageIndex;
    if (index >= pages.size() || pages[index].get() != page) return false;
    const size_t systems = std::min<size_t>(page->SystemCount, page->Systems.size());
    if (page == ctx.Page) {
        for (size_t s = 0; s < systems && page->Systems[s].get() != &before; ++s)
            if (page->Systems[s].get() == &system) return true;
        return false;
    }
    if (index >= ctx.Page->PageIndex) return false;
    for (size_t s = 0; s < systems; ++s)
        if (page->Systems[s].get() == &system) return true;
    return false;
}

// The newest separator of the mark made before this one in this layout or
// on a page it keeps; nil when there is none. Items of an earlier layout
// that the mark still links to are passed over, so that a reused item never
// links to itself.
TQVCalcItem* PreviousSeparator(const PaginationContext& ctx, const TQVItem& mark,
                               const TQVCalcSystem& system) {
    TQVCalcItem* c = mark.FirstLayoutItem;
    for (int steps = 0; c && steps < MaxSeparatorChain; ++steps, c = c->Prev)
        if (EarlierSeparator(ctx, *c, mark, system)) return c;
    return nullptr;
}

} // namespace

void JustifyPageVertically(PaginationContext& ctx, bool justify) {
    TQVCalcPage& page = *ctx.Page;
    const TQVScore& score = *ctx.Score;
    const bool own = (PageFlagByte(ctx, page.PageIndex) & 1) != 0;
    if (!own && !(justify && score.AutoMeasure())) return;

    auto& rows = page.Staves;
    const size_t count = std::min<size_t>(page.StaffCount, rows.size());
    int64_t shown = 0;
    for (size_t i = 0; i < count; ++i)
        if (rows[i]->Flags & 1) ++shown;
    const int64_t k = std::max<int64_t>(shown, 1);

    const double bottom = JustifyFinite(ctx.BottomEdge) + JustifyFinite(ctx.BottomOffset) - BottomInterval(ctx);
    double share = (bottom * 8 * 96 / 254 - JustifyFinite(ctx.LastRowBottom)) / double(k);
    // A page filled past its bottom is left as it is: its rows never move
    // up into each other.
    if (!std::isfinite(share) || share < 0) share = 0;
    const double usable = (bottom - JustifyFinite(ctx.TopMargin)) * 8 * 96 / 254;
    if (!own && share * double(k) > usable * MaxSpreadPart) return;

    double a = 0;
    for (size_t i = 0; i < count; ++i) {
        TQVCalcStaff& row = *rows[i];
        if (row.Link) continue;
        MoveRow(row, RoundI32(a));
        if (row.Flags & 1) a += share;
    }
}

void PlaceSystemSeparators(PaginationContext& ctx) {
    TQVCalcPage& page = *ctx.Page;
    const size_t systems = std::min<size_t>(page.SystemCount, page.Systems.size());
    if (systems < 2) return;
    const double savedScale = ctx.PieceScale;
    for (size_t s = 0; s + 1 < systems; ++s) {
        TQVCalcSystem& system = *page.Systems[s];
        if (system.ColumnCount == 0 || system.Columns.empty() || !system.Columns[0]) continue;
        TQVColumnLayout& first = *system.Columns[0];
        TQVItem* mark = first.Type37Mark;
        if (!mark) continue;
        const size_t last = system.LastStaffRow;
        if (last >= page.StaffCount || last >= page.Staves.size()) continue;
        const TQVCalcStaff& row = *page.Staves[last];

        ctx.Column = &first;
        ctx.CurrentStaff = row.Staff;
        TQVCalcItem* previous = PreviousSeparator(ctx, *mark, system);
        TQVCalcItem* c = CreateColumnItem(ctx, mark);
        c->Prev = previous;
        mark->FirstLayoutItem = c;

        // The system's own piece scale, which the pagination may have left
        // for the next piece.
        const double p = system.SystemScale != 0 ? system.SystemScale : savedScale;
        ctx.PieceScale = p;
        TQVCalcRect r = ScaledItemRect(ctx, 0, -56, 128, 56, c->SizePercent);
        ctx.PieceScale = savedScale;
        int32_t dx = row.Left;
        int32_t dy = 0;
        if (const auto* m = dynamic_cast<const TQVMark*>(mark)) {
            dx = Moved(dx, RoundI32(m->GetOffsetX(ctx.EffectiveViewStyle) * p / 100));
            dy = RoundI32(m->GetOffsetY(ctx.EffectiveViewStyle) * p / 100);
        }
        r.Left = Moved(r.Left, dx);
        r.Right = Moved(r.Right, dx);
        r.Top = Moved(r.Top, dy);
        r.Bottom = Moved(r.Bottom, dy);
        c->Rect = r;
    }
}

void AlignLinkedStaffRows(PaginationContext& ctx) {
    TQVCalcPage& page = *ctx.Page;
    const size_t count = std::min<size_t>(page.StaffCount, page.Staves.size());
    for (size_t i = 0; i < count; ++i) {
        TQVCalcStaff& row = *page.Staves[i];
        const TQVCalcStaff* link = row.Link;
        if (!link || link == &row) continue;
        if (row.Top == 0 && row.Bottom == 0) {
            row.Top = link->Top;
            row.Bottom = link->Bottom;
            row.GapAbove = link->GapAbove;
            row.GapBelow = link->GapBelow;
            row.Inner[0] = link->Inner[0];
            row.Inner[1] = link->Inner[1];
        } else {
            const int64_t d = int64_t{link->Top} - row.Top;
            row.Top = Moved(row.Top, d);
            row.Bottom = Moved(row.Bottom, d);
            row.GapAbove = Moved(row.GapAbove, d);
            row.GapBelow = Moved(row.GapBelow, d);
            row.Inner[0] = Moved(row.Inner[0], d);
            row.Inner[1] = Moved(row.Inner[1], d);
        }
        row.Inner[2] = link->Inner[2];
        row.Inner[3] = link->Inner[3];
    }
}

} // namespace qv
