// The layout engine of one score: turns the model into laid-out columns,
// systems and pages. The score calls it through its layout driver
// (model/services.h) after every change.
//
// The engine keeps what only the layout and the renderer read between
// layouts: the laid-out pages (layout/layoutrecords.h) and the measuring
// canvas with its width cache (layout/measurecanvas.h). The column records
// the model reads live in the pieces (model/columnlayout.h). The steps of a
// column's layout work on a ColumnLayoutContext (layout/columnrecord.h,
// layout/columnframe.h, layout/columnpasses.h, layout/columnhelpers.h,
// layout/measurelookups.h).
#pragma once

#include "layout/columnlayoutcontext.h"
#include "layout/layoutrecords.h"
#include "layout/measurecanvas.h"
#include "layout/pagination.h"
#include "layout/playorder.h"
#include "model/services.h"

#include <memory>
#include <vector>

namespace qv {

class TQVPiece;
class TQVScore;

class TQVLayoutEngine : public TQVLayoutDriver {
public:
    explicit TQVLayoutEngine(TQVScore& score) : FScore(score) {}

    TQVScore& Score() const { return FScore; }

    // The layout driver, run by TQVScore::Relayout outside an update batch
    // (the score has already ignored the request while its layout is locked
    // and noted it inside a batch). Stops a playing active view, lays out the
    // columns of the pieces concerned from the first column of firstPage on
    // (every column while nothing is paginated), paginates (firstColumn and
    // lastColumn go to pagination), computes the play order, raises the
    // score's OnRecalculate unless it is suppressed, and starts the view
    // playing again. Exceptions of the column layout and of pagination are
    // discarded. A request made while the engine lays out (by a handler of
    // the model's events) is covered by the layout running and ignored; one
    // made from OnRecalculate runs.
    void RunLayout(int firstPage, int firstColumn, int lastColumn) override;
    // Lays out again from the first laid-out page whose piece is the piece or
    // a later one (from page 0 while nothing is paginated; from the last page
    // when no page has reached the piece).
    void RelayoutFromPiece(TQVPiece* piece) override;
    // Sets the laid-out page count to 0.
    void ResetLaidOutPages() override;
    // Frees the page records; the column records forget their systems.
    void ClearLayoutPages() override;
    // The first layout item that shows the item: an item of a measure or a
    // measure column among the columns of the page's systems, other items
    // among the page's own items. A page index outside the laid-out pages
    // searches every page; while nothing is paginated the laid-out columns of
    // the pieces are searched.
    TQVCalcItem* FindCalcItem(TQVItem* item, int pageIndex) override;

    // Lays out one measure column of a piece: its record and the layout items
    // of everything in it. False, and nothing done, for a piece index outside
    // the score, a column index below 0 or past both the piece's measure
    // columns and the measures of the parts laid out, or a column that shows
    // no staff. With pastPiece a column past the piece is laid out all the
    // same (an empty measure that pagination adds after the piece) and the
    // result is still false.
    bool LayoutColumn(int pieceIndex, int columnIndex, bool pastPiece = false);
    // Lays out a piece's columns from firstColumn (at most the count laid out
    // before, whose records the first column carries on from) until
    // LayoutColumn returns false; the piece's laid-out and play column counts
    // become the index it stopped at.
    void LayoutPieceColumns(int pieceIndex, int firstColumn);

    // Places the laid-out columns into systems and the systems onto pages,
    // from a page to the end (layout/pagination.h); the pages before it keep
    // their records. The column range (-1: none) is the one an edit changed:
    // systems outside it keep their extent. At most 1001 pages are made.
    void Paginate(int fromPage, int firstColumn, int lastColumn);
    // The play order of every piece (layout/playorder.cpp): the entries of
    // TQVPiece::FPlayEntries (repeats, voltas, jumps, multi-measure rests),
    // the start times of the columns, the score's play time, and the ties
    // carried across a jump. Bounded by layout/playorder.h. With
    // keepUntouched (after a column layout) the order is kept as the last
    // pass made it for what no column layout has touched since, where that
    // cannot change it; the result is the same.
    void ComputePlayOrder(bool keepUntouched = false);
    // The dynamic levels of every piece from its laid-out columns, piece by
    // piece (TQVPiece::ComputeDynamics).
    void UpdateDynamicLevels();

    // The measuring canvas every column's layout measures on.
    TQVMeasureCanvas& MeasureCanvas() { return FMeasureCanvas; }

    // The laid-out pages: FCalcPageCount of FCalcPages are valid.
    std::vector<std::unique_ptr<TQVCalcPage>> FCalcPages;
    int FCalcPageCount = 0;
    // Whether a pagination has run (the last page's column counters are the
    // score's: TQVScore::FLastPageColumns, FLastPageLaidColumns).
    bool FLaidOut = false;

private:
    // The column layout of RunLayout; false when a part view has no active
    // piece (then nothing else is done).
    bool LayoutColumns(int fromPage);
    // The laid-out page record of an index; nil when that page is not laid out.
    const TQVCalcPage* LaidOutPage(int index) const;

    TQVScore& FScore;
    TQVMeasureCanvas FMeasureCanvas;
    // The state of the column being laid out, kept from column to column so
    // that its lists keep their room.
    ColumnLayoutContext FContext;
    // The state of pagination, kept from pass to pass for its lists' room.
    PaginationContext FPagination;
    // The play order's working lists, kept for their room.
    PlayOrderScratch FPlayOrder;
    bool FRunning = false;
};

// Every score made after this call gets a layout engine.
void InstallLayoutEngine();

} // namespace qv
