#include "layout/layoutengine.h"

#include "model/score.h"

namespace qv {

void InstallLayoutEngine() {
    SetLayoutDriverFactory([](TQVScore& score) { return std::make_unique<TQVLayoutEngine>(score); });
}

// Columns, systems and pages are laid out here; until the passes exist
// nothing is laid out.
void TQVLayoutEngine::RunLayout(int, int, int) {}

// Lays the score out again from the first page of the piece.
void TQVLayoutEngine::RelayoutFromPiece(TQVPiece*) { FScore.Relayout(0, -1, -1); }

// The laid-out page list belongs to pagination; until it exists there are no
// laid-out pages to forget or free.
void TQVLayoutEngine::ResetLaidOutPages() {}
void TQVLayoutEngine::ClearLayoutPages() {}

} // namespace qv
