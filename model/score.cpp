/*
 * Ties a score's pieces, views and layout runs together. Pieces enter and leave through
 * RegisterPiece and UnregisterPiece, which keep each stored index equal to the piece's place in
 * the list and raise the tree events. A layout request goes to Relayout, which acts at once
 * outside a batch and otherwise leaves a page number for the outermost EndUpdate. Views are plain
 * pointers the score does not own, so a view must be removed before it is destroyed.
 */
#include "model/score.h"

#include "model/movement.h"
#include "model/scoreview.h"

#include <algorithm>

namespace qv {

TQVScore::TQVScore()
    : FPage(std::make_unique<TQVPage>(this)), FSecondPage(std::make_unique<TQVPage>(this)),
      FSettings(ScoreRec::Size), FMusicFontNames{"Corvant Glyphs", "Corvant Glyphs Jazz"},
      FTextFonts(DefaultTextFonts()) {
    InitScoreSettings(FSettings);
    InstallServices();
}

TQVScore::~TQVScore() {
    // The services see the score whole or not at all.
    FLayoutDriver.reset();
    FEditing.reset();
    FImporter.reset();
    FExporter.reset();
    for (TQVScoreView* view : FViews) view->StoreScore(nullptr);
    FViews.clear();
    // The events are emptied before the lists are cleared, so that removals caused by the clearing
    // reach no handler.
    OnAddItem = nullptr;
    OnDeleteItem = nullptr;
    OnItemChanged = nullptr;
    OnChanged = nullptr;
    OnGetDynamics = nullptr;
    OnGetTerms = nullptr;
    OnRecalculate = nullptr;
    FItems.Clear();
    FPieces.Clear();
}

void TQVScore::Changed() {
    FModified = true;
    if (OnChanged) OnChanged(this);
}

void TQVScore::NotifyAddItem(TQVObject* sender, TQVObject* owner) {
    if (OnAddItem) OnAddItem(sender, owner);
}

void TQVScore::NotifyDeleteItem(TQVObject* sender, TQVObject* owner) {
    if (!OnDeleteItem) return;
    try {
        OnDeleteItem(sender, owner);
    } catch (const std::exception&) {
        // A failing OnDeleteItem handler never stops the removal (it may run
        // inside a destructor).
    }
}

void TQVScore::NotifyItemChanged(TQVObject* sender, TQVObject* owner) {
    if (OnItemChanged) OnItemChanged(sender, owner);
}

void TQVScore::NotifyChanged(TQVObject* sender) {
    FModified = true;
    if (OnChanged) OnChanged(sender);
}

void TQVScore::RegisterPiece(TQVPiece* piece) {
    // A piece made under the lock gets no index and no event; InsertPiece lists it later.
    if (FListLock) return;
    FPieces.Add(piece);
    piece->SetPieceIndex(FPieces.Count() - 1);
    NotifyAddItem(piece, nullptr);
}

void TQVScore::UnregisterPiece(TQVPiece* piece) {
    // A piece that never entered the list leaves without an event.
    if (FPieces.IndexOf(piece) < 0) return;
    // Raised before the removal, so the handler still finds the piece at its index.
    NotifyDeleteItem(piece, nullptr);
    FPieces.Remove(piece);
    for (int i = 0; i < FPieces.Count(); ++i) FPieces[i]->SetPieceIndex(i);
}

void TQVScore::EndUpdate() {
    if (FUpdateCount > 1) {
        --FUpdateCount;
        return;
    }
    // Must be 0 before Relayout is called, which would otherwise only note the page again. An
    // unmatched call arrives here too and counts as the outermost.
    FUpdateCount = 0;
    if (FRelayoutPage >= 0) Relayout(FRelayoutPage, -1, -1);
    for (TQVScoreView* view : FViews) {
        if (view->FRepaintPending) view->InvalidateView();
        if (view->FRulersPending) view->InvalidateRulers();
    }
    if (FReadPlayDataPending) SettleReadPlayData();
    if (FSwingPending) ApplySwing(1, -1, nullptr);
}

void TQVScore::Relayout(int firstPage, int firstColumn, int lastColumn) {
    if (FLayoutLocked) return;
    firstPage = std::max(0, firstPage);
    if (FUpdateCount > 0) {
        // Requests for pages 4, 2 and 7 leave 2. The columns are not kept; EndUpdate passes -1 for
        // both.
        if (FRelayoutPage < 0 || firstPage < FRelayoutPage) FRelayoutPage = firstPage;
        return;
    }
    FRelayoutPage = -1;
    RunLayout(firstPage, firstColumn, lastColumn);
}

void TQVScore::AddView(TQVScoreView* view) {
    // Taken before the view is added, as the list is not empty afterwards.
    const bool first = FViews.empty();
    if (std::find(FViews.begin(), FViews.end(), view) == FViews.end()) FViews.push_back(view);
    view->StoreScore(this);
    if (FActiveIndex < 0) FActiveIndex = 0;
    if (first && FHeldViewSettings) {
        const TQVHeldViewSettings held = *FHeldViewSettings;
        // Dropped before use, so the held values go to one view only.
        FHeldViewSettings.reset();
        if (held.Zoom) view->SetZoom(*held.Zoom);
        if (held.TempoScale) view->SetTempoScale(*held.TempoScale);
        if (held.RulersVisible) view->Rule().SetVisible(*held.RulersVisible);
    }
}

void TQVScore::RemoveView(TQVScoreView* view) {
    std::erase(FViews, view);
    view->StoreScore(nullptr);
}

TQVScoreView* TQVScore::GetWindow(int index) const {
    return index >= 0 && index < GetWindowCount() ? FViews[index] : nullptr;
}

TQVScoreView* TQVScore::GetActiveWindow() {
    if (FViews.empty()) return nullptr;
    // RemoveView leaves the index alone, so it may point past the end: 2 with two views left
    // becomes 1. The empty list is handled first because std::clamp needs an upper bound not below
    // the lower.
    FActiveIndex = std::clamp(FActiveIndex, 0, GetWindowCount() - 1);
    return FViews[FActiveIndex];
}

void TQVScore::SetActiveWindow(TQVScoreView* view) {
    const auto it = std::find(FViews.begin(), FViews.end(), view);
    // A view not in the list, or null, gives -1, which GetActiveWindow later turns into the first
    // view.
    const int index = it == FViews.end() ? -1 : static_cast<int>(it - FViews.begin());
    if (index == FActiveIndex) return;
    FActiveIndex = index;
    if (OnActiveWindowChanged) OnActiveWindowChanged(this);
}

void TQVScore::InvalidateViews() {
    for (TQVScoreView* view : FViews) view->InvalidateView();
}

void TQVScore::InvalidateRulers() {
    for (TQVScoreView* view : FViews) view->InvalidateRulers();
}

void TQVScore::UpdateViewScrollBars() {
    for (TQVScoreView* view : FViews) view->UpdateScrollBars();
}

void TQVScore::InvalidateAddStateViews() {
    for (TQVScoreView* view : FViews) view->InvalidateAddState();
}

void TQVScore::TickViews() {
    for (TQVScoreView* view : FViews) view->TimerStep();
}

} // namespace qv
