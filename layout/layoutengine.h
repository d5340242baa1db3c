// The layout engine of one score: turns the model into laid-out columns,
// systems and pages. The score calls it through its layout driver
// (model/services.h) after every change.
#pragma once

#include "model/services.h"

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

private:
    TQVScore& FScore;
};

// Every score made after this call gets a layout engine.
void InstallLayoutEngine();

} // namespace qv
