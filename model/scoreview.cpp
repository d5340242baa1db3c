/*
 * Carries out the widget-free part of a score window: registering with a score, deferring
 * repaints, and keeping the cursor, bookmarks, zoom and tempo scale in range. The score's update
 * count decides whether a repaint request runs at once or only sets a pending flag. Bookmarks copy
 * the cursor fields and return through the virtual SetCursorPosition, so a derived window's
 * override takes part.
 */
#include "model/scoreview.h"

#include "model/score.h"

#include <algorithm>

namespace qv {

TQVScoreView::~TQVScoreView() {
    if (FScore) FScore->RemoveView(this);
}

// Skips empty slots; the record returned stays owned by FSelPieces.
TQVSelPiece* TQVScoreView::FindSelPiece(const TQVPiece* piece) const {
    for (const auto& sel : FSelPieces)
        if (sel && sel->Piece == piece) return sel.get();
    return nullptr;
}

void TQVScoreView::SetScore(TQVScore* score) {
    if (score == FScore) return;
    if (FScore) FScore->RemoveView(this);
    // FScore is not assigned here: the score's view registration stores it through StoreScore.
    if (score) score->AddView(this);
}

void TQVScoreView::InvalidateView() {
    // Without a score there is no batch to wait for, so the repaint runs at once.
    if (FScore && FScore->UpdateCount() > 0) FRepaintPending = true;
    else RepaintView();
}

void TQVScoreView::InvalidateRulers() {
    if (!FScore) return;
    if (FScore->UpdateCount() > 0) FRulersPending = true;
    else RepaintRulers();
}

void TQVScoreView::SetCursorPosition(int page, int piece, int part, int measure, int staff, int voice, int tick,
                                     int line) {
    FCursorPage = std::max(0, page);
    FCursorPiece = std::max(0, piece);
    FCursorPart = std::max(0, part);
    FCursorMeasure = std::max(0, measure);
    // Staff and line are taken as given; the other fields turn a negative into 0 but have no upper
    // limit here.
    FCursorStaff = staff;
    FCursorVoice = std::max(0, voice);
    FCursorTick = std::max(0, tick);
    FCursorLine = line;
}

void TQVScoreView::SetBookmark(int index) {
    if (index < 0 || index > 9) return;
    auto& b = FBookmarks[index];
    b.Set = true;
    b.Page = static_cast<uint16_t>(FCursorPage);
    b.Piece = static_cast<uint16_t>(FCursorPiece);
    b.Part = static_cast<uint16_t>(FCursorPart);
    b.Measure = static_cast<uint16_t>(FCursorMeasure);
    b.Staff = static_cast<uint16_t>(FCursorStaff);
    b.Voice = static_cast<uint16_t>(FCursorVoice);
    b.Tick = static_cast<uint16_t>(FCursorTick);
}

void TQVScoreView::GotoBookmark(int index) {
    if (index < 0 || index > 9) return;
    const auto& b = FBookmarks[index];
    // A bookmark never set holds zeros, so this goes to page 0, measure 0, tick 0.
    SetCursorPosition(b.Page, b.Piece, b.Part, b.Measure, b.Staff, b.Voice, b.Tick, FCursorLine);
}

// For example, 10 becomes 25 and 2000 becomes 975.
void TQVScoreView::SetZoom(int32_t value) { FZoom = std::clamp(value, 25, 975); }

void TQVScoreView::ReadZoom(TQVStream& s) { FZoom = std::clamp(s.ReadI32(), 25, 975); }

void TQVScoreView::ReadTempoScale(TQVStream& s) { FTempoScale = std::clamp(s.ReadI32(), 10, 1000); }

void TQVScoreView::SetTempoScale(int32_t percent) { FTempoScale = std::clamp(percent, 10, 1000); }

bool TQVScoreView::HoldPlay() {
    if (!FPlaying) return false;
    // With the update lock set the end of playback stays silent: the
    // transport goes on counting the view as playing.
    const bool locked = FUpdateLocked;
    FUpdateLocked = true;
    StopPlayRecord(true);
    // Restores the earlier value instead of false, so a caller that had already set the lock keeps
    // it.
    FUpdateLocked = locked;
    return true;
}

} // namespace qv
