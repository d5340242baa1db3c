// The editing cursor of the score window: its setters with their clamping
// and redraw, the combined setters of commands and playback, the objects
// under the cursor, the jumps to the beginning and the end, the active-voice
// notification and the remembered positions of quick note entry.
#include "editing/editing.h"
#include "layout/layoutrecords.h"
#include "model/column.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"
#include "scorewindow/drawpage.h"
#include "scorewindow/window.h"

#include <QString>

#include <algorithm>
#include <cstdlib>

namespace qv {

namespace {

// A relayout of the whole score, then a repaint of its views.
void RelayoutAll(TQVScore& score) {
    score.Relayout(0, -1, -1);
    score.InvalidateViews();
}

bool PartView(TQVViewStyle style) {
    // In these styles the layout depends on the part under the cursor, so the setters relayout
    // when the part changes.
    return style == TQVViewStyle::vsPart || style == TQVViewStyle::vsVoice;
}

} // namespace

// --- helpers shared with navigation --------------------------------------------------

TQVColumnLayout* TQVWindow::ColumnLayoutAt(const TQVPiece* piece, int column) {
    // The column must be within the placed columns and within the stored layouts, as the two
    // limits are checked separately. Null piece and bad index both give null, so callers need one
    // test.
    if (!piece || column < 0 || column >= piece->PlacedColumns()) return nullptr;
    if (column >= static_cast<int>(piece->ColumnLayouts().size())) return nullptr;
    return piece->ColumnLayouts()[static_cast<size_t>(column)].get();
}

bool TQVWindow::PageHoldsSeparatePiece(const TQVCalcPage& page) {
    // Entries beyond SystemCount are ignored even if the vector holds more.
    const size_t n = std::min<size_t>(page.SystemCount, page.Systems.size());
    for (size_t i = 0; i < n; ++i)
        if (page.Systems[i]->Piece && page.Systems[i]->Piece->Separate()) return true;
    return false;
}

// --- single-coordinate setters ---------------------------------------------------------

void TQVWindow::SetCursorPage(int index) {
    TQVScore* score = Score();
    if (!score) return;
    const int count = LaidOutPageCount(*score);
    if (index < 0) index = 0;
    // With no laid-out pages there is no upper limit to apply, and count - 1 would give -1.
    if (count > 0 && index >= count) index = count - 1;
    if (index == FCursorPage) return;
    TQVCalcPage* oldPage = LaidOutPage(*score, FCursorPage);
    // Without the old page there is nothing to carry the cursor over from, so the call leaves the
    // cursor as it was.
    if (!oldPage) return;
    TQVCalcPage* newPage = LaidOutPage(*score, index);
    // The cursor is hidden while the fields still describe its old place, and shown again once
    // they hold the new one. The other setters keep the same order.
    SetCursorShown(false);
    const int oldIndex = FCursorPage;
    // The row derives from the cursor's measure, part and staff, so it has to be read before any
    // of them changes.
    const int row = GetCursorSystemRow();
    // The cursor keeps its relative place only between pages that hold no separate piece. In the
    // other cases the page number changes and the remaining coordinates stay.
    if (newPage && newPage->StaffCount > 0 && !PageHoldsSeparatePiece(*oldPage) &&
        !PageHoldsSeparatePiece(*newPage)) {
        const TQVCalcSystem* from =
            row < oldPage->StaffCount ? oldPage->Staves[static_cast<size_t>(row)]->System : nullptr;
        // A page with fewer rows takes its last one: row 6 on a page of 4 rows becomes row 3.
        const int newRow = std::min<int>(row, newPage->StaffCount - 1);
        const TQVCalcSystem* to = newPage->Staves[static_cast<size_t>(newRow)]->System;
        if (from && to) {
            // The distance from the start of the old system is kept in the new one. Measure 10 in
            // a system starting at 8 gives 2; a system starting at 20 with 5 columns gives 22, and
            // one with 2 columns stops at its last, 21.
            const int d = FCursorMeasure - from->FirstColumn;
            const int n = to->ColumnCount;
            FCursorMeasure = std::max(0, d < n ? to->FirstColumn + d : to->FirstColumn + n - 1);
            if (to->Piece) {
                // The new system may belong to a different piece. Part, staff and voice are then
                // limited in that order, because each limit is read from the object chosen just
                // before.
                FCursorPiece = std::max(0, score->IndexOfPiece(to->Piece));
                const TQVPiece& piece = *to->Piece;
                if (piece.GetPartCount() > 0 && FCursorPart >= piece.GetPartCount())
                    FCursorPart = piece.GetPartCount() - 1;
                if (const TQVPart* part = piece.GetPart(FCursorPart)) {
                    if (part->GetStaffCount() > 0 && FCursorStaff >= part->GetStaffCount())
                        FCursorStaff = part->GetStaffCount() - 1;
                    if (const TQVStaff* staff = part->GetStaff(FCursorStaff))
                        if (staff->GetVoiceCount() > 0 && FCursorVoice >= staff->GetVoiceCount())
                            FCursorVoice = staff->GetVoiceCount() - 1;
                }
            }
        }
    }
    FCursorPage = index;
    SetCursorShown(true);
    // Scrolling aims at the top of the new page, or gets -1 when the page has no place.
    const TQVPagePlace* place = PagePlace(index);
    ScrollCursorIntoView(place ? place->Top : -1, false);
    UpdateRuleMarkers();
    LayoutStatusButtons();
    UpdateStatusButtons();
    InvalidateRuleOnPageTurn(oldIndex);
    if (Style == TQVWindowStyle::wsPreview) InvalidateView();
}

void TQVWindow::SetCursorPiece(int index) {
    TQVScore* score = Score();
    if (index < 0) index = 0;
    // The upper limit applies only if there are pieces; otherwise the index is just kept from
    // being negative.
    if (score && score->GetPieceCount() > 0 && index >= score->GetPieceCount()) index = score->GetPieceCount() - 1;
    if (index == FCursorPiece) return;
    SetCursorShown(false);
    FCursorPiece = index;
    // Only the piece view depends on which piece is current. Other styles just move the cursor.
    if (score && score->ViewStyle() == TQVViewStyle::vsPiece) RelayoutAll(*score);
    SetCursorShown(true);
    UpdateRuleMarkers();
}

void TQVWindow::SetCursorPart(int index) {
    TQVScore* score = Score();
    if (index < 0) index = 0;
    // The limit comes from the current piece, so when both change the piece has to be set before
    // the part.
    if (const TQVPiece* piece = GetCurrentPiece())
        if (piece->GetPartCount() > 0 && index >= piece->GetPartCount()) index = piece->GetPartCount() - 1;
    if (index == FCursorPart) return;
    SetCursorShown(false);
    FCursorPart = index;
    // The selection is dropped before the relayout, since the view is about to show another part.
    if (score && PartView(score->ViewStyle())) {
        ClearSelection(true);
        RelayoutAll(*score);
    }
    SetCursorShown(true);
    ScrollCursorIntoView(-1, false);
    UpdateRuleMarkers();
}

void TQVWindow::SetCursorMeasure(int index) {
    // There is no upper limit here. GetCurrentMeasure and GetCurrentSystem return null for a
    // measure past the end.
    if (index < 0) index = 0;
    if (index == FCursorMeasure) return;
    SetCursorShown(false);
    // Has to run before the assignment, because LeaveCursorMeasure finds the measure being left
    // through FCursorMeasure.
    LeaveCursorMeasure();
    FCursorMeasure = index;
    SetCursorShown(true);
    ScrollCursorIntoView(-1, false);
    UpdateRuleMarkers();
}

void TQVWindow::SetCursorStaff(int index) {
    TQVScore* score = Score();
    if (index < 0) index = 0;
    // The limit is read from the current part, so the part must already be set.
    if (const TQVPart* part = GetCurrentPart())
        if (part->GetStaffCount() > 0 && index >= part->GetStaffCount()) index = part->GetStaffCount() - 1;
    if (index == FCursorStaff) return;
    SetCursorShown(false);
    FCursorStaff = index;
    // Staff and voice matter to the layout in the voice view alone, and the effective style is
    // asked rather than the chosen one.
    if (score && score->GetEffectiveViewStyle() == TQVViewStyle::vsVoice) {
        ClearSelection(true);
        RelayoutAll(*score);
    }
    SetCursorShown(true);
    UpdateRuleMarkers();
}

void TQVWindow::SetCursorVoice(int index) {
    TQVScore* score = Score();
    if (index < 0) index = 0;
    // The limit is read from the current staff, which in turn depends on piece, part and staff
    // index.
    if (const TQVStaff* staff = GetCurrentStaff())
        if (staff->GetVoiceCount() > 0 && index >= staff->GetVoiceCount()) index = staff->GetVoiceCount() - 1;
    if (index == FCursorVoice) return;
    SetCursorShown(false);
    FCursorVoice = index;
    if (score && score->GetEffectiveViewStyle() == TQVViewStyle::vsVoice) {
        ClearSelection(true);
        RelayoutAll(*score);
    }
    SetCursorShown(true);
}

void TQVWindow::SetCursorTick(int tick) {
    // The tick is stored as given, neither limited nor snapped; SnapCursorTick and the snap
    // argument of the combined setters do the snapping.
    if (tick == FCursorTick) return;
    SetCursorShown(false);
    FCursorTick = tick;
    ScrollCursorIntoView(-1, false);
    SetCursorShown(true);
}

void TQVWindow::SetCursorLine(int line) {
    const int c = GetClefOffsetAt(-1, -1, -1, -1);
    if (line + c < 37) line = 37 - c;
    else if (line + c >= 90) line = 89 - c;
    if (line == FCursorLine) return;
    SetCursorShown(false);
    FCursorLine = line;
    SetCursorShown(true);
}

void TQVWindow::SetCursorString(int index) {
    TQVScore* score = Score();
    if (!score) return;
    const TQVStaff* staff = score->GetActiveStaff();
    if (!staff) return;
    // In a synchronized part the strings are counted on its first tablature staff, whichever staff
    // is active. If it has none, the active staff is kept.
    if (const TQVPart* part = staff->Part(); part && part->IsSynchronized()) {
        for (int s = 0; s < part->GetStaffCount(); ++s)
            if (part->GetStaff(s)->Tablature()) {
                staff = part->GetStaff(s);
                break;
            }
    }
    // The line count of the staff serves as its number of strings, so the index runs from 0 to one
    // less.
    const int strings = staff->LineCount();
    if (index < 0) index = 0;
    if (strings > 0 && index >= strings) index = strings - 1;
    if (index == FCursorString) return;
    SetCursorShown(false);
    FCursorString = index;
    SetCursorShown(true);
}

void TQVWindow::SetCursorFret(uint8_t fret) {
    if (TQVScore* score = Score()) {
        const int m = EditingOf(*score).GetMaxFretCount();
        // Frets wrap around: stepping down from 0 in an unsigned byte gives 255, which becomes the
        // highest fret, and stepping past the highest gives 0. With a count of 24, 255 becomes 23
        // and 24 becomes 0. The test for 255 must come first, or the second test would turn it
        // into 0.
        if (fret == 255) fret = static_cast<uint8_t>(m - 1);
        else if (fret >= m) fret = 0;
    }
    if (fret == FCursorFret) return;
    // The feedback is removed while FCursorFret still has the old value and drawn again with the
    // new one.
    DrawToolFeedback(false);
    FCursorFret = fret;
    DrawToolFeedback(true);
    setToolTip(QString::number(fret));
}

void TQVWindow::LeaveCursorMeasure() {
    // Acts on whatever measure the cursor fields name at the time of the call.
    if (TQVMeasure* measure = GetCurrentMeasure()) measure->ClearRestMarks(-1);
}

// --- combined setters ------------------------------------------------------------------

void TQVWindow::MovePlayPosition(int piece, int measure, int tick) {
    // Snapping is done before the lock is taken, so the lock covers just the three assignments.
    // They are written together so that a reader holding FPlayLock does not see a new measure with
    // an old tick.
    const int snapped = SnapTickToVoice(tick, false);
    std::lock_guard lock(FPlayLock);
    FPlayPiece = piece;
    FPlayMeasure = measure;
    FPlayTick = snapped;
}

void TQVWindow::SetCursorPosition(int page, int piece, int part, int measure, int staff, int voice, int tick,
                                  int line) {
    // Negative values become 0 here, but staff and line pass through as given. Upper limits are
    // left to ValidateCursor.
    page = std::max(0, page);
    piece = std::max(0, piece);
    part = std::max(0, part);
    measure = std::max(0, measure);
    voice = std::max(0, voice);
    tick = std::max(0, tick);
    // During playback the call moves the play position and leaves the editing cursor alone; page,
    // part, staff, voice and line are ignored.
    if (FPlaying) {
        MovePlayPosition(piece, measure, tick);
        return;
    }
    TQVScore* score = Score();
    if (!score) {
        TQVScoreView::SetCursorPosition(page, piece, part, measure, staff, voice, tick, line);
        return;
    }
    // An unchanged position ends here, without redraw, scrolling or a notification of the active
    // voice.
    if (page == FCursorPage && piece == FCursorPiece && part == FCursorPart && measure == FCursorMeasure &&
        staff == FCursorStaff && voice == FCursorVoice && tick == FCursorTick && line == FCursorLine)
        return;
    SetCursorShown(false);
    const int oldPage = FCursorPage;
    FCursorPage = page;
    const TQVViewStyle style = score->ViewStyle();
    // Both comparisons are made before the fields are overwritten, as the rules below depend on
    // them.
    const bool pieceChanges = piece != FCursorPiece;
    const bool partChanges = part != FCursorPart;
    // The first rule that applies decides: a piece view relayouts for a new
    // piece, part views for a new piece or part, the voice view also for a
    // new staff or voice (and only then stores them before the relayout).
    const bool pieceRule = pieceChanges && style == TQVViewStyle::vsPiece;
    const bool partRule = !pieceRule && (pieceChanges || partChanges) && PartView(style);
    const bool voiceRule = !pieceRule && !partRule &&
                           (pieceChanges || partChanges || staff != FCursorStaff || voice != FCursorVoice) &&
                           score->GetEffectiveViewStyle() == TQVViewStyle::vsVoice;
    const bool relayout = pieceRule || partRule || voiceRule;
    FCursorPiece = piece;
    FCursorPart = part;
    // The layout of the voice view follows the cursor's staff and voice, so these have to be in
    // place before RelayoutAll. In the other cases they are stored further down.
    if (voiceRule) {
        FCursorStaff = staff;
        FCursorVoice = voice;
    }
    if (relayout) {
        // The new piece and part are validated before the layout is built from them.
        ValidateCursor(false);
        ClearSelection(true);
        RelayoutAll(*score);
    }
    if (measure != FCursorMeasure) LeaveCursorMeasure();
    FCursorMeasure = measure;
    FCursorStaff = staff;
    FCursorVoice = voice;
    FCursorTick = tick;
    FCursorLine = line;
    SetCursorShown(true);
    ValidateCursor(false);
    ScrollCursorIntoView(-1, false);
    UpdateRuleMarkers();
    UpdateStatusButtons();
    InvalidateRuleOnPageTurn(oldPage);
    // The notification comes after all fields are final, because it remembers the position and
    // hands the current voice to the handler.
    DoActiveChanged(GetCurrentVoice());
    ClearMouseLocation();
}

void TQVWindow::SetCursorMeasureTick(int piece, int measure, int tick, bool snap) {
    piece = std::max(0, piece);
    measure = std::max(0, measure);
    tick = std::max(0, tick);
    // While playing, snap has no effect: MovePlayPosition snaps in every case.
    if (FPlaying) {
        MovePlayPosition(piece, measure, tick);
        return;
    }
    MoveCursorToPosition(piece, measure, tick, snap);
}

void TQVWindow::MoveCursorTo(int measure, int tick, bool snap) {
    // Stays in the current piece and goes straight to MoveCursorToPosition, without the playback
    // check of SetCursorMeasureTick.
    MoveCursorToPosition(FCursorPiece, std::max(0, measure), std::max(0, tick), snap);
}

void TQVWindow::MoveCursorToPosition(int piece, int measure, int tick, bool snap) {
    if (measure == FCursorMeasure && tick == FCursorTick) return;
    // The page is not assigned in this method. The old number is saved ahead of ValidateCursor so
    // that InvalidateRuleOnPageTurn can compare.
    const int oldPage = FCursorPage;
    SetCursorShown(false);
    FCursorPiece = piece;
    if (measure != FCursorMeasure) LeaveCursorMeasure();
    FCursorMeasure = measure;
    // SnapTickToVoice is given the tick alone, so piece and measure are stored before the call.
    FCursorTick = snap ? SnapTickToVoice(tick, false) : tick;
    ValidateCursor(false);
    SetCursorShown(true);
    ScrollCursorIntoView(-1, false);
    UpdateRuleMarkers();
    UpdateStatusButtons();
    InvalidateRuleOnPageTurn(oldPage);
    DoActiveChanged(GetCurrentVoice());
}

void TQVWindow::SnapCursorTick() {
    const TQVMeasure* measure = GetCurrentMeasure();
    if (!measure) return;
    int best = FCursorTick;
    // Starts that are 1000 ticks or more away are not taken, and the tick then stays where it is.
    int bestDistance = 1000;
    for (int i = 0; i < measure->GetItemCount(); ++i) {
        const TQVItem* item = measure->GetItem(i);
        const uint8_t t = item->ItemType();
        // Notes, beat repeats and rests are the items the cursor can snap to; the rest of the
        // measure is skipped.
        if (t != itNote && t != itBeatRepeat && t != itRest) continue;
        const int start = MeasureItem::StartOf(item);
        const int d = std::abs(start - FCursorTick);
        // The strict comparison lets the earlier item win a tie: from tick 50, starts at 40 and 60
        // give 40 if that item comes first in the measure.
        if (d < bestDistance) {
            best = start;
            bestDistance = d;
        }
    }
    if (best == FCursorTick) return;
    SetCursorShown(false);
    FCursorTick = best;
    SetCursorShown(true);
}

// --- objects at the cursor -------------------------------------------------------------

TQVPiece* TQVWindow::GetCurrentPiece() const {
    TQVScore* score = Score();
    // The cursor fields may name something that does not exist, so each getter checks its own
    // index and passes on null from the one above. Callers have to test the result.
    if (!score || FCursorPiece < 0 || FCursorPiece >= score->GetPieceCount()) return nullptr;
    return score->GetPiece(FCursorPiece);
}

TQVPart* TQVWindow::GetCurrentPart() const {
    const TQVPiece* piece = GetCurrentPiece();
    if (!piece || FCursorPart < 0 || FCursorPart >= piece->GetPartCount()) return nullptr;
    return piece->GetPart(FCursorPart);
}

TQVStaff* TQVWindow::GetCurrentStaff() const {
    const TQVPart* part = GetCurrentPart();
    if (!part || FCursorStaff < 0 || FCursorStaff >= part->GetStaffCount()) return nullptr;
    return part->GetStaff(FCursorStaff);
}

TQVVoice* TQVWindow::GetCurrentVoice() const {
    const TQVStaff* staff = GetCurrentStaff();
    if (!staff || FCursorVoice < 0 || FCursorVoice >= staff->GetVoiceCount()) return nullptr;
    return staff->GetVoice(FCursorVoice);
}

int TQVWindow::GetPieceTempo() const {
    const TQVPiece* piece = GetCurrentPiece();
    // Without a current piece the tempo is 60, so callers get a usable number in every window.
    return piece ? piece->Tempo() : 60;
}

TQVStaff* TQVWindow::GetMouseStaff() const {
    TQVScore* score = Score();
    // The same chain of checks as for the cursor, but on the mouse fields, which
    // ClearMouseLocation sets to 0. After that call the result is the first staff of the first
    // piece, if there is one, not null.
    if (!score || FMousePiece < 0 || FMousePiece >= score->GetPieceCount()) return nullptr;
    const TQVPiece* piece = score->GetPiece(FMousePiece);
    if (FMousePart < 0 || FMousePart >= piece->GetPartCount()) return nullptr;
    const TQVPart* part = piece->GetPart(FMousePart);
    if (FMouseStaff < 0 || FMouseStaff >= part->GetStaffCount()) return nullptr;
    return part->GetStaff(FMouseStaff);
}

TQVCalcSystem* TQVWindow::GetCurrentSystem() const {
    // The system is found through the laid-out column of the cursor's measure, so before a layout
    // there is none.
    const TQVColumnLayout* column = ColumnLayoutAt(GetCurrentPiece(), FCursorMeasure);
    return column ? column->System : nullptr;
}

TQVMeasure* TQVWindow::GetCurrentMeasure() const {
    const TQVPart* part = GetCurrentPart();
    // Measures are looked up in the part, so the result does not depend on the cursor's staff or
    // voice.
    if (!part || FCursorMeasure < 0 || FCursorMeasure >= part->GetMeasureCount()) return nullptr;
    return part->GetMeasure(FCursorMeasure);
}

int TQVWindow::GetCursorSystemRow() const {
    const TQVCalcSystem* system = GetCurrentSystem();
    // Row 0 is also the answer when there is no system or part, so a caller cannot tell that case
    // from the real first row.
    if (!system || FCursorPart < 0 || FCursorPart >= static_cast<int>(system->Parts.size())) return 0;
    return system->Parts[static_cast<size_t>(FCursorPart)]->FirstStaffRow + FCursorStaff;
}

int TQVWindow::GetCursorStaffRow() const {
    TQVScore* score = Score();
    const TQVCalcPage* page = score ? LaidOutPage(*score, FCursorPage) : nullptr;
    const int row = GetCursorSystemRow();
    if (!page || row < 0 || row >= page->StaffCount || row >= static_cast<int>(page->Staves.size())) return 0;
    // The result is the number stored in the staff row, not its index on the page. A row outside
    // the page gives 0.
    return page->Staves[static_cast<size_t>(row)]->Number;
}

int TQVWindow::GetCursorSystemIndex() const {
    const TQVPiece* piece = GetCurrentPiece();
    const TQVCalcSystem* system = GetCurrentSystem();
    // A separate piece counts as index 0 throughout, whichever of its systems holds the cursor.
    if (!piece || !system || piece->Separate()) return 0;
    const TQVColumnLayout* first = ColumnLayoutAt(piece, 0);
    if (!first || !first->System) return 0;
    // Counted from the system of the piece's first column: system number 7 with a first number of
    // 4 gives index 3.
    return std::max(0, int{system->Number} - int{first->System->Number});
}

// --- jumps -----------------------------------------------------------------------------

void TQVWindow::GotoBegin() {
    TQVScore* score = Score();
    if (!score || Style == TQVWindowStyle::wsRealTime) return;
    ClearSelection(true);
    const TQVPiece* piece = GetCurrentPiece();
    if (!piece) return;
    // Inside a separate piece the jump stays within it. From any other piece it goes to the first
    // piece of the score that is not separate, which may be a different one.
    if (piece->Separate()) {
        MoveCursorTo(0, 0, true);
        return;
    }
    for (int p = 0; p < score->GetPieceCount(); ++p)
        if (!score->GetPiece(p)->Separate()) {
            SetCursorMeasureTick(p, 0, 0, true);
            return;
        }
}

void TQVWindow::GotoEnd() {
    TQVScore* score = Score();
    if (!score || Style == TQVWindowStyle::wsRealTime) return;
    ClearSelection(true);
    const TQVPiece* piece = GetCurrentPiece();
    if (!piece) return;
    // The end tick of a column: its laid-out length.
    auto endTick = [](const TQVPiece& p, int column) {
        // A column that is not laid out has no length, so its end tick is 0.
        const TQVColumnLayout* c = p.GetColumnLayout(column);
        return c ? int{c->Length} : 0;
    };
    if (piece->Separate()) {
        // A piece without columns would give -1; the limit turns this into measure 0.
        const int last = std::max(0, piece->GetColumnCount() - 1);
        MoveCursorTo(last, endTick(*piece, last), true);
        return;
    }
    // The search runs backwards to find the last piece that is not separate, the counterpart of
    // GotoBegin.
    for (int p = score->GetPieceCount() - 1; p >= 0; --p) {
        const TQVPiece& candidate = *score->GetPiece(p);
        if (candidate.Separate()) continue;
        const int last = std::max(0, candidate.GetColumnCount() - 1);
        SetCursorMeasureTick(p, last, endTick(candidate, last), true);
        return;
    }
}

// --- active voice and remembered positions -----------------------------------------------

void TQVWindow::DoActiveChanged(TQVVoice* voice) {
    // The position is stored before the handler runs, so a handler that asks for the remembered
    // position finds the new one.
    RememberCursor();
    // In this style the drawn data depends on the active voice, so the whole view is repainted.
    if (DataStyle == TQVDataStyle::dsActiveVoice) InvalidateView();
    FireActiveChanged(voice);
}

void TQVWindow::FireActiveChanged(TQVVoice* voice) {
    if (!OnActiveChanged) return;
    // An exception from the handler ends here. Otherwise it would leave the setter that fired it
    // before its last steps, such as ClearMouseLocation in SetCursorPosition.
    try {
        OnActiveChanged(voice);
    } catch (...) {
    }
}

void TQVWindow::RememberCursor() {
    // While the lock is set, cursor moves leave the remembered position untouched.
    if (FRememberLocked) return;
    FRemembered = {FCursorPiece, FCursorMeasure, FCursorTick};
}

void TQVWindow::GotoRemembered() {
    // A copy is needed because the jump below can reach RememberCursor through DoActiveChanged,
    // which overwrites FRemembered.
    const TQVScorePos remembered = FRemembered;
    // Saved before the jump, while the fields still hold the place to come back to. From measure 9
    // with measure 4 remembered, the cursor goes to 4 and ReturnFromRemembered leads back to 9.
    FReturnFromRemembered = {FCursorPiece, FCursorMeasure, FCursorTick};
    SetCursorMeasureTick(remembered.Piece, remembered.Measure, remembered.Tick, true);
    // Puts back the exact position, as the jump may have stored a snapped tick. Repeated calls
    // thus aim at the same place.
    FRemembered = remembered;
}

void TQVWindow::ReturnFromRemembered() {
    // FReturnFromRemembered is not changed here, so a second call goes to the same position.
    SetCursorMeasureTick(FReturnFromRemembered.Piece, FReturnFromRemembered.Measure, FReturnFromRemembered.Tick,
                         true);
}

void TQVWindow::ClearMouseLocation() {
    FMousePage = FMousePiece = FMousePart = FMouseStaff = FMouseMeasure = 0;
    FMouseLine = FMouseString = FMouseTick = 0;
    FMouseOffsetX = FMouseColumnOffsetX = FMouseContentOffsetX = FMouseEndOffsetX = 0;
    FMouseOffsetY = FMouseSystemOffsetY = 0;
    FMouseSystemRowY = FMousePartRowY = FMouseStaffRowY = 0;
    // The edge is reset to -1, not to 0 like the other mouse fields.
    FMouseColumnEdge = -1;
    // The layout pointers are cleared with the numbers, so that they do not go on naming a row or
    // column of an earlier layout.
    FMouseStaffLayout = nullptr;
    FMouseColumnLayout = nullptr;
}

} // namespace qv
