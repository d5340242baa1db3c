// The frame of each page (margins mirrored on facing pages, the page size in
// eighths), the end of a page, and the hand-over from one piece of the flow
// to the next on the same page.
#include "layout/layoutengine.h"
#include "layout/pagination.h"
#include "model/movement.h"
#include "model/page.h"
#include "model/score.h"
#include "platform/base/units.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

double Finite(double v) {
    // NaN would pass through std::clamp unchanged, and casting it to an integer is undefined, so a
    // bad measure becomes 0 here.
    return std::isfinite(v) ? v : 0;
}

// Round(pixels + 0.0001) x 8.
int32_t PixelsTimes8(double pixels) {
    const double v = Finite(pixels) + 0.0001;
    // The clamp comes before the cast and the multiplication: 2.0e8 x 8 = 1.6e9 still fits an
    // int32_t.
    return static_cast<int32_t>(Round(std::clamp(v, -2.0e8, 2.0e8))) * 8;
}

} // namespace

void PageFrame(PaginationContext& ctx) {
    const TQVPage* page = ctx.Score->GetViewPage(0);
    if (!page) return;
    const int p = ctx.Engine->FCalcPageCount;
    const bool odd = (p % 2) != 0;
    // With TurnFirst the even page counts are mirrored, without it the odd ones; without Turn none
    // are.
    const bool mirrored = page->Turn() && ((!page->TurnFirst() && odd) || (page->TurnFirst() && !odd));
    const double width = Finite(page->TenthsMM(PageDim::Width));
    const double height = Finite(page->TenthsMM(PageDim::Height));
    const double left = Finite(page->TenthsMM(PageDim::LeftMargin));
    const double right = Finite(page->TenthsMM(PageDim::RightMargin));
    ctx.LeftMargin = mirrored ? right : left;
    ctx.TopMargin = Finite(page->TenthsMM(PageDim::TopMargin));
    const double w = page->Book() ? width / 2 : width;
    // Mirroring swaps both sides: with width 2100, left 200 and right 100, a plain page runs from
    // 200 to 2000, a mirrored one from 100 to 1900.
    ctx.RightEdge = w - (mirrored ? left : right);
    ctx.BottomEdge = height - Finite(page->TenthsMM(PageDim::BottomMargin));
    ctx.BottomOffset = 0;
    const double tenthsPerPixel = 254.0 / 96;
    // An inch is 254 tenths of a millimetre and 96 pixels, so a width of 2100 gives 793.7 pixels,
    // rounded to 794 and stored as 6352.
    ctx.PageWidth8 = PixelsTimes8(page->Book() ? width / tenthsPerPixel / 2 : width / tenthsPerPixel);
    ctx.PageHeight8 = PixelsTimes8(height / tenthsPerPixel);
}

void FinishPage(PaginationContext& ctx) {
    TQVCalcPage& page = *ctx.Page;
    if (page.PendingEmptyPages > 0) --page.PendingEmptyPages;
    // PageFrame takes left and right from this count, so it must rise once per page, after that
    // page's frame is set.
    ++ctx.Engine->FCalcPageCount;
}

void StorePieceColumnCount(PaginationContext& ctx) {
    if (ctx.Piece) ctx.Piece->FCalcColumnCount = ctx.ColumnIndex;
}

void HandOverPiece(PaginationContext& ctx) {
    const TQVViewStyle vs = ctx.ViewStyle;
    if (vs == TQVViewStyle::vsPart || vs == TQVViewStyle::vsPiece || vs == TQVViewStyle::vsVoice) return;
    TQVScore& score = *ctx.Score;
    int n = ctx.PieceIndex + 1;
    // Separate pieces are skipped; if no other piece follows, the context stays untouched.
    while (n < score.GetPieceCount() && score.GetPiece(n)->Separate())
        ++n;
    if (n >= score.GetPieceCount()) return;
    ctx.NewPieceOnPage = true;
    // Must run before Piece and ColumnIndex change: the base below reads the count stored here, so
    // offset 10 plus 24 columns starts the next piece at 34.
    StorePieceColumnCount(ctx);
    const int32_t base = ctx.Piece ? ctx.Piece->MeasureOffset + ctx.Piece->FCalcColumnCount : 0;
    ctx.PieceIndex = n;
    ctx.Piece = score.GetPiece(n);
    PieceDistances(ctx);
    ctx.Piece->MeasureOffset = base;
    ctx.ColumnIndex = 0;
    ctx.PagePassOver = false;
    TQVCalcPage& page = *ctx.Page;
    page.Piece = static_cast<uint16_t>(std::min(n, 0xFFFF));
    page.SystemNumber = 0;
    page.StaffNumber = 0;
    page.LastColumn = -1;
    ctx.PieceFinished = false;
}

} // namespace qv
