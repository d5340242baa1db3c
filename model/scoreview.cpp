#include "model/scoreview.h"

#include "model/score.h"

#include <algorithm>

namespace qv {

TQVScoreView::~TQVScoreView() {
    if (FScore) FScore->RemoveView(this);
}

void TQVScoreView::SetScore(TQVScore* score) {
    if (score == FScore) return;
    if (FScore) FScore->RemoveView(this);
    if (score) score->AddView(this);
}

void TQVScoreView::InvalidateView() {
    if (FScore && FScore->UpdateCount() > 0) FRepaintPending = true;
    else RepaintView();
}

void TQVScoreView::InvalidateRulers() {
    if (!FScore) return;
    if (FScore->UpdateCount() > 0) FRulersPending = true;
    else RepaintRulers();
}

void TQVScoreView::SetZoom(int32_t value) { FZoom = std::clamp(value, 25, 975); }

void TQVScoreView::SetTempoScale(int32_t percent) { FTempoScale = percent; }

} // namespace qv
