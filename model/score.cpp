#include "model/score.h"

#include "model/piece.h"
#include "model/scoreview.h"

#include <algorithm>

namespace qv {

TQVScore::TQVScore() = default;

TQVScore::~TQVScore() {
    for (TQVScoreView* view : FViews) view->StoreScore(nullptr);
    FViews.clear();
    FPieces.Clear();
}

void TQVScore::AddPiece(TQVPiece* piece) { FPieces.Add(piece); }

void TQVScore::RemovePiece(TQVPiece* piece) { FPieces.Remove(piece); }

void TQVScore::AddView(TQVScoreView* view) {
    if (std::find(FViews.begin(), FViews.end(), view) == FViews.end()) FViews.push_back(view);
    view->StoreScore(this);
    if (!FActiveView) FActiveView = view;
}

void TQVScore::RemoveView(TQVScoreView* view) {
    std::erase(FViews, view);
    view->StoreScore(nullptr);
    if (FActiveView == view) FActiveView = FViews.empty() ? nullptr : FViews.front();
}

void TQVScore::SetActiveView(TQVScoreView* view) {
    if (!view || std::find(FViews.begin(), FViews.end(), view) != FViews.end()) FActiveView = view;
}

} // namespace qv
