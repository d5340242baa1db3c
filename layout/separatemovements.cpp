// Pieces placed apart from the flow of systems: each is laid out as one
// system of its own at its stored point of the page it names (every page
// when it names none), with all its columns in one row, stretched in the
// measures-per-system styles to the share of the page width such a system
// would give its columns.
#include "layout/layoutengine.h"
#include "layout/layoutnumbers.h"
#include "layout/pagination.h"
#include "model/column.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qv {

namespace {

// The length a column without a length of its own counts with.
constexpr int DefaultLength = 128;

double Finite(double v) {
    return std::isfinite(v) ? v : 0;
}

// The room after the notes: the end bar line, key and time signature.
int32_t EndRoom(const TQVColumnLayout& c) {
    return int32_t{c.EndBarWidth} + c.EndKeyWidth + c.EndTimeWidth;
}

// Separate pieces are shown in the views of the whole score only.
bool ShowsSeparatePieces(TQVViewStyle style) {
    return style == TQVViewStyle::vsComposition || style == TQVViewStyle::vsAll ||
           style == TQVViewStyle::vsTab;
}

// Whether a piece is placed apart and stands on the page: the page it names
// (counted from 1), or every page when it names none.
bool StandsOnPage(const TQVPiece& piece, int pageIndex) {
    if (!piece.Separate()) return false;
    const int page = piece.Data().U16(PieceRec::StartPage);
    return page == 0 || page == pageIndex + 1;
}

// Whether a column index lies past the piece: past its measure columns and
// past the measures of every part.
bool PastPiece(const TQVPiece& piece, int column) {
    if (column < piece.GetColumnCount()) return false;
    for (int p = 0; p < piece.GetPartCount(); ++p)
        if (column < piece.GetPart(p)->GetMeasureCount()) return false;
    return true;
}

// The empty positions between w and j spread evenly between p(w) and p(j).
void Spread(std::vector<int32_t>& p, int w, int j) {
    if (j - w < 2) return;
    const int64_t from = p[static_cast<size_t>(w)];
    const int64_t to = p[static_cast<size_t>(j)];
    for (int k = w + 1; k < j; ++k)
        if (p[static_cast<size_t>(k)] == 0)
            p[static_cast<size_t>(k)] =
                ClampI32(from + RoundI32(double(k - w) * double(to - from) / (j - w)));
}

// The room per tick; never below 0, so that positions never run backwards
// when the columns' start and end widths alone fill the room.
double ShareOf(double room, double total) {
    const double share = room / total;
    return std::isfinite(share) && share > 0 ? share : 0;
}

} // namespace

int64_t StretchSeparateSystem(PaginationContext& ctx, TQVCalcSystem& system, TQVPiece& piece) {
    const int s = ctx.AlignStyle;
    if (!(ctx.Style & LayoutStyle::Proportional) || s <= 10 || s >= 50) return 0;
    const size_t count = std::min<size_t>(system.ColumnCount, system.Columns.size());
    if (count == 0) return 0;
    auto& columns = system.Columns;
    for (size_t i = 0; i < count; ++i)
        if (!columns[i]) return 0;
    for (size_t i = 0; i < count; ++i)
        if (columns[i]->TickX.size() <= columns[i]->Length)
            columns[i]->TickX.resize(size_t{columns[i]->Length} + 1);

    const double width = double(TenthsToEighths8(ctx.RightEdge)) - TenthsToEighths8(ctx.LeftMargin);
    double room = width * double(count) / (s - 10);
    const TQVLayoutArray<int16_t>& rights = piece.SystemRightOffsets();
    if (rights.Count() > 0) room += rights.Get(0);
    double left = room; // R0: what the columns have not taken yet

    double total = 0;
    int length = DefaultLength;
    for (size_t i = 0; i < count; ++i) {
        const TQVColumnLayout& c = *columns[i];
        if (c.Merged) continue;
        if (c.Length > 1) {
            total += c.Length;
            length = c.Length;
        } else {
            total += length;
        }
        room -= double(c.TickX[0]) + EndRoom(c);
    }
    if (total <= 0) return 0;
    double share = ShareOf(room, total);

    int64_t shift = 0; // D
    length = DefaultLength;
    TQVColumnLayout* lastColumn = nullptr;
    for (size_t i = 0; i < count; ++i) {
        TQVColumnLayout& c = *columns[i];
        c.StartX = ClampI32(c.StartX + shift);
        if (c.Merged) {
            c.EndX = ClampI32(c.EndX + shift);
            continue;
        }
        lastColumn = &c;
        const int n = c.Length;
        auto& p = c.TickX;
        if (n > 0)
            if (const TQVColumn* measureColumn = piece.GetColumn(c.Index))
                share += double(measureColumn->Data().I16(ColumnRec::SpaceAfter)) / n;
        const double g = std::max(share, 0.0);

        int64_t z = 0;     // what the column's notes took beyond their share
        int64_t moved = 0; // added to every later occupied position
        int w = 0;
        for (int j = 1; j < n; ++j) {
            if (p[static_cast<size_t>(j)] == 0) continue;
            p[static_cast<size_t>(j)] = ClampI32(p[static_cast<size_t>(j)] + moved);
            const int64_t need = int64_t{RoundI32((j - w) * g)} -
                                 (int64_t{p[static_cast<size_t>(j)]} - p[static_cast<size_t>(w)]);
            if (need > 0) {
                p[static_cast<size_t>(j)] = ClampI32(p[static_cast<size_t>(j)] + need);
                moved += need;
            } else {
                z -= need;
            }
            Spread(p, w, j);
            w = j;
        }
        for (int k = w + 1; k <= n; ++k)
            p[static_cast<size_t>(k)] = ClampI32(int64_t{RoundI32(k * g)} + p[0] + z);

        int units = n;
        if (n > 1)
            length = n;
        else
            units = length;
        const int64_t e = int64_t{RoundI32(units * g)} + z;
        const int64_t advance = int64_t{p[0]} + e + EndRoom(c);
        shift += advance - c.Width;
        c.Advance = ClampU16(advance);
        c.EndX = ClampI32(c.EndX + shift);
        if (total > units) {
            room -= double(e);
            total -= units;
            share = ShareOf(room, total);
        }
        left -= double(advance);
    }

    // An overflow is taken back from the last column alone.
    if (left < 0 && lastColumn) {
        TQVColumnLayout& c = *lastColumn;
        const double span = c.TickX.empty() ? 0 : double(c.Advance) - c.TickX[0];
        if (span > 0) {
            // At most the column's own room is taken back: its positions
            // close up, they never pass its first one.
            const int32_t r = CompressColumn(c, std::min(-left, span));
            c.EndX = ClampI32(int64_t{c.EndX} - r);
            shift -= r;
        }
    }
    return shift;
}

namespace {

// One separate piece laid out as a system of the current page.
void LayOutPiece(PaginationContext& ctx, int index, TQVPiece& piece) {
    TQVCalcPage& page = *ctx.Page;
    auto& records = piece.ColumnLayouts();
    const int laidOut = std::min<int>(piece.FCalcColumnCount, static_cast<int>(records.size()));
    // A piece whose columns have not been laid out has nothing to place.
    if (laidOut <= 0 || piece.GetPartCount() == 0) return;

    ctx.PieceIndex = index;
    ctx.Piece = &piece;
    PieceDistances(ctx);
    ctx.SystemNumber = 0;
    ctx.ColumnIndex = 0;
    ctx.SystemFirstColumn = 0;
    TQVCalcSystem& system = NewSystem(ctx);
    ctx.System = &system;
    InitSystem(ctx);
    SystemSettings(ctx);
    IsSystemInChangedRange(ctx);

    const int32_t x = piece.Data().I16(PieceRec::X);
    const int32_t y = piece.Data().I16(PieceRec::Y);
    system.Left = x;
    system.Y = y;
    ctx.CurrentY = y * 254.0 / 96 / 8;
    ctx.RightEdgeX = TenthsToEighths8(ctx.RightEdge);

    for (int p = 0; p < piece.GetPartCount(); ++p) {
        ctx.Part = piece.GetPart(p);
        AddSeparateStaffRows(ctx);
    }
    // Every row starts at the piece's point.
    for (int r = system.FirstStaffRow; r < page.StaffCount; ++r)
        page.Staves[static_cast<size_t>(r)]->Left = x;
    system.Left = x;
    system.LastStaffRow = ClampU16(std::max(page.StaffCount - 1, int{system.FirstStaffRow}));

    ctx.CurrentX = x;
    for (int c = 0; c < laidOut && !PastPiece(piece, c); ++c) {
        ctx.ColumnIndex = c;
        // The piece may stand on every page: each of its systems is placed
        // from the columns' spacing, never from positions an earlier page
        // stretched.
        records[static_cast<size_t>(c)]->PlacedFlag = 0;
        ctx.Column = nullptr;
        RespaceColumn(ctx);
        if (!ctx.Column || ctx.Column->Index != c) break;
        TQVColumnLayout& column = *ctx.Column;
        MakeLyricRoom(ctx);
        PlaceColumnInSystem(ctx);
        MeasureNumbers(ctx);
        if (ctx.Style & LayoutStyle::Interpolated) {
            // Interpolated positions are not fixed column by column: the
            // column's own are spread as a flowing system's are.
            ctx.SystemEndColumn = c + 1;
            SpreadSystemPositions(ctx);
        }
        FixColumnPositions(ctx);
        column.StartX = ctx.CurrentX;
        column.EndX = ClampI32(int64_t{ctx.CurrentX} + column.Width);
        if (ctx.Style & LayoutStyle::Proportional)
            ctx.CurrentX = ClampI32(int64_t{ctx.CurrentX} + ExtraSpaceAfter(ctx, c));
        system.ColumnCount = ClampU16(system.ColumnCount + 1);
        ctx.ColumnIndex = c + 1;
        piece.SetPlacedColumns(ctx.ColumnIndex);
        ctx.CurrentX = ClampI32(int64_t{ctx.CurrentX} + column.Advance);
    }
    piece.FCalcColumnCount = ctx.ColumnIndex;

    ctx.LastRowBottom = y;
    LayOutSystemRows(ctx);
    const int32_t half = RoundI32(Finite(ctx.Interval) * 8 * 96 / 254 / 2 + 0.0001);
    system.Top = ClampI32(int64_t{y} - half);
    system.Height = ClampI32(int64_t{RoundI32(ctx.LastRowBottom)} - y);
    system.Bottom = ClampI32(int64_t{y} + system.Height + half);
    system.Right = ctx.CurrentX;
    for (int r = system.FirstStaffRow; r < page.StaffCount; ++r)
        page.Staves[static_cast<size_t>(r)]->Right = ctx.CurrentX;

    if (ctx.SystemInRange) {
        const int64_t shift = StretchSeparateSystem(ctx, system, piece);
        if (shift != 0) {
            system.Right = ClampI32(system.Right + shift);
            for (int r = system.FirstStaffRow; r < page.StaffCount; ++r) {
                TQVCalcStaff& row = *page.Staves[static_cast<size_t>(r)];
                row.Right = ClampI32(row.Right + shift);
            }
        }
    }

    ContinueSpanningItems(ctx);
    page.SystemCount = ClampU16(page.SystemCount + 1);
}

} // namespace

void LayoutSeparatePieces(PaginationContext& ctx) {
    if (!ShowsSeparatePieces(ctx.ViewStyle)) return;
    TQVScore& score = *ctx.Score;
    const int pageIndex = ctx.Page->PageIndex;
    const int pieceIndex = ctx.PieceIndex;
    const int columnIndex = ctx.ColumnIndex;
    const int systemNumber = ctx.SystemNumber;
    const bool newPiece = ctx.NewPieceOnPage;
    TQVPart* part = ctx.Part;
    bool any = false;
    for (int i = 0; i < score.GetPieceCount(); ++i) {
        TQVPiece* piece = score.GetPiece(i);
        if (!StandsOnPage(*piece, pageIndex)) continue;
        any = true;
        LayOutPiece(ctx, i, *piece);
    }
    if (!any) return;

    // The flow goes on where it was.
    ctx.PieceIndex = pieceIndex;
    ctx.Piece = pieceIndex >= 0 && pieceIndex < score.GetPieceCount() ? score.GetPiece(pieceIndex) : nullptr;
    ctx.ColumnIndex = columnIndex;
    ctx.SystemNumber = systemNumber;
    ctx.NewPieceOnPage = newPiece;
    ctx.Part = part;
    ctx.System = nullptr;
    ctx.Column = nullptr;
    PieceDistances(ctx);
}

} // namespace qv
