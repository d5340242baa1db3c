// The layout engine of one score: turns the model into laid-out columns,
// systems and pages. The score calls it through its layout driver
// (model/services.h) after every change.
//
// The engine keeps what only the layout and the renderer read between
// layouts: the laid-out pages (layout/layoutrecords.h) and the measuring
// canvas with its width cache (layout/measurecanvas.h). The column records
// the model reads live in the pieces (model/columnlayout.h). The steps of a
// column's layout work on a ColumnLayoutContext (layout/columnhelpers.h,
// layout/measurelookups.h).
#pragma once

#include "layout/layoutrecords.h"
#include "layout/measurecanvas.h"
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

    void RunLayout(int firstPage, int firstColumn, int lastColumn) override;
    void RelayoutFromPiece(TQVPiece* piece) override;
    void ResetLaidOutPages() override;
    void ClearLayoutPages() override;

    // The measuring canvas every column's layout measures on.
    TQVMeasureCanvas& MeasureCanvas() { return FMeasureCanvas; }

    // The laid-out pages: FCalcPageCount of FCalcPages are valid.
    std::vector<std::unique_ptr<TQVCalcPage>> FCalcPages;
    int FCalcPageCount = 0;

private:
    TQVScore& FScore;
    TQVMeasureCanvas FMeasureCanvas;
};

// Every score made after this call gets a layout engine.
void InstallLayoutEngine();

} // namespace qv
