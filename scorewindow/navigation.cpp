// Cursor navigation of the score window: the steps to the previous and next
// event of the cursor's voice, to the voice, staff, part and staff row above
// and below, to the ends of a system and of a piece; keeping the cursor valid
// after the score changed, and scrolling it into view.
#include "layout/layoutrecords.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"
#include "scorewindow/drawpage.h"
#include "scorewindow/window.h"

#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace qv {

namespace {

// In these two view styles the moves up, down and to a row leave FCursorPart alone; the steps that
// walk through the parts are taken in the other styles.
bool PartView(TQVViewStyle style) {
    return style == TQVViewStyle::vsPart || style == TQVViewStyle::vsVoice;
}

// A staff's voice by index; nil outside its voices.
const TQVVoice* VoiceAt(const TQVStaff* staff, int index) {
    return staff && index >= 0 && index < staff->GetVoiceCount() ? staff->GetVoice(index) : nullptr;
}

// Null for a row outside the page, tested against both the stated count and the rows really held,
// so callers may pass row - 1 or row + 1 and test the result.
TQVCalcStaff* RowOf(const TQVCalcPage& page, int row) {
    if (row < 0 || row >= page.StaffCount || row >= static_cast<int>(page.Staves.size())) return nullptr;
    return page.Staves[static_cast<size_t>(row)].get();
}

// The last column of a system whose left edge is not right of x; the
// system's first column when there is none.
int ColumnBelowX(const TQVCalcSystem& system, int32_t x) {
    int found = system.FirstColumn;
    // The smaller of the two counts bounds the loop, so a column list shorter than ColumnCount is
    // not overrun.
    const size_t n = std::min<size_t>(system.ColumnCount, system.Columns.size());
    for (size_t i = 0; i < n; ++i) {
        const TQVColumnLayout* c = system.Columns[i];
        // The last match wins, and the index is turned from system-relative into piece-relative.
        // With FirstColumn 12 and columns starting at 0, 400 and 800, x = 500 gives 13.
        if (c && c->StartX <= x) found = system.FirstColumn + static_cast<int>(i);
    }
    return found;
}

// The columns the cursor can stand in: the piece's, and after the last
// piece's the empty ones the layout adds to fill the last page (an entry
// there makes the measure).
int NavigationColumnCount(const TQVScore& score, const TQVPiece& piece) {
    // For a piece that has another after it, the cursor stops at the piece's own columns.
    if (score.IndexOfPiece(&piece) < score.GetPieceCount() - 1) return piece.GetColumnCount();
    // Placed columns count as far as a layout exists for them, and the result is not below the
    // piece's own count: 5 columns with 8 placed and 8 layouts give 8.
    return std::max(piece.GetColumnCount(), std::min<int>(piece.PlacedColumns(), piece.ColumnLayouts().size()));
}

} // namespace

// The staff whose voices the cursor's voice index counts: staff 0 in a part
// whose staves are synchronized.
TQVStaff* TQVWindow::CursorVoiceStaff() const {
    // The cursor's voice index must be checked against this staff, not against GetCurrentStaff(),
    // or it would be measured by the wrong voice count in a synchronized part. Null without a
    // current part, or when there is no current staff to fall back on.
    const TQVPart* part = GetCurrentPart();
    if (!part) return nullptr;
    if (part->IsSynchronized() && part->GetStaffCount() > 0) return part->GetStaff(0);
    return GetCurrentStaff();
}

// Returns the start of the event of the cursor's voice nearest to the tick, or 0 when there is
// none. It reads the piece, part, staff, voice and measure from the cursor fields, so a move must
// set those first. Callers pass 0 to get the first event and 10000, a tick meant to lie past the
// events, to get the last.
int TQVWindow::SnapTickToVoice(int tick, bool notesOnly) {
    const TQVMeasure* measure = GetCurrentMeasure();
    const TQVColumnLayout* column = ColumnLayoutAt(GetCurrentPiece(), FCursorMeasure);
    if (!measure || !column || !GetCurrentPart()) return 0;
    const TQVStaff* staff = CursorVoiceStaff();
    const TQVVoice* voice =
        staff && FCursorVoice >= 0 && FCursorVoice < staff->GetVoiceCount() ? staff->GetVoice(FCursorVoice) : nullptr;
    const int length = column->Length;
    int best = 0;
    int bestDistance = INT_MAX;
    if (voice)
        for (int i = 0; i < measure->GetItemCount(); ++i) {
            const TQVItem* item = measure->GetItem(i);
            const uint8_t t = item->ItemType();
            // With notesOnly just notes qualify; otherwise beat repeats and rests are stops too.
            if (t != itNote && (notesOnly || (t != itBeatRepeat && t != itRest))) continue;
            if (!MeasureItem::InVoice(*measure, item, voice->VoiceId())) continue;
            const int start = MeasureItem::StartOf(item);
            // An event starting at or after the column's end is no place for the cursor.
            if (start >= length) continue;
            const int d = std::abs(tick - start);
            // The strict comparison lets the earlier item win a tie. With events at 0, 240 and
            // 480, tick 300 has distances 300, 60 and 180 and gives 240.
            if (d < bestDistance) {
                best = start;
                bestDistance = d;
            }
        }
    // Where the column's TimeSignature is 0, its end is a stop as well and competes by distance.
    // If no event was found, bestDistance is still INT_MAX and the end wins whatever the tick.
    if (column->TimeSignature == 0 && std::abs(tick - length) < bestDistance) return length;
    return best;
}

// --- the frame of a move -----------------------------------------------------------------

void TQVWindow::MoveFrame(const std::function<void()>& move, bool remember) {
    // The caret and the tool feedback go away while the cursor fields still describe the old
    // position; move() changes those fields, and finish() brings both back at the new one.
    SetCursorShown(false);
    DrawToolFeedback(false);
    auto finish = [&] {
        // A move to a measure laid out on another page (the piece's start
        // or end from far away) turns the cursor's page to it, so that the
        // view follows.
        const TQVColumnLayout* column = ColumnLayoutAt(GetCurrentPiece(), FCursorMeasure);
        const TQVCalcPage* page = column && column->System ? column->System->Page : nullptr;
        // The page is turned before scrolling, because ScrollCursorIntoView takes the page's place
        // and rows from FCursorPage.
        if (page && page->PageIndex != FCursorPage) TurnCursorPage(page->PageIndex);
        ScrollCursorIntoView(-1, false);
        UpdateRuleMarkers();
        // The status bar's measure number follows the caret.
        UpdateStatusButtons();
        DrawToolFeedback(true);
        SetCursorShown(true);
        // Both ways report the active voice. Without remember, the view is also invalidated here
        // when the data style is dsActiveVoice.
        if (remember) {
            DoActiveChanged(GetCurrentVoice());
        } else {
            FireActiveChanged(GetCurrentVoice());
            if (DataStyle == TQVDataStyle::dsActiveVoice) InvalidateView();
        }
    };
    // finish() runs on an exception too, otherwise the caret and the tool feedback would stay
    // hidden; the exception then goes on to the caller.
    try {
        move();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// LeaveCursorMeasure must run while FCursorMeasure still names the measure being left, so set the
// field through this method or call LeaveCursorMeasure before changing it.
void TQVWindow::StoreCursorMeasure(int measure) {
    if (measure != FCursorMeasure) LeaveCursorMeasure();
    FCursorMeasure = measure;
}

// Changes the page alone: piece and measure stay, and nothing is scrolled. The old page is kept
// because the rule's invalidation needs it after the field has changed.
void TQVWindow::TurnCursorPage(int page) {
    const int old = FCursorPage;
    FCursorPage = page;
    UpdateStatusButtons();
    InvalidateRuleOnPageTurn(old);
}

// --- left and right ----------------------------------------------------------------------

void TQVWindow::MoveCursorLeft(bool extend, bool) {
    TQVScore* score = Score();
    TQVPiece* piece = GetCurrentPiece();
    const TQVPart* part = GetCurrentPart();
    if (!score || !piece || !part) return;
    if (!extend) ClearSelection(true);
    // The position before the move is kept for ExtendSelection, which is called once the cursor
    // stands at its new place.
    const int oldMeasure = FCursorMeasure;
    const int oldTick = FCursorTick;
    const TQVMeasure* measure = GetCurrentMeasure();
    const TQVColumnLayout* column = ColumnLayoutAt(piece, FCursorMeasure);
    const TQVVoice* voice = VoiceAt(CursorVoiceStaff(), FCursorVoice);
    if (measure && column && voice) {
        // Scanning from the back, the first event that starts before the cursor is taken, which
        // relies on the items standing in order of their start. With events at 0, 240 and 480 and
        // the cursor at 480, the step goes to 240.
        for (int i = measure->GetItemCount() - 1; i >= 0; --i) {
            const TQVItem* item = measure->GetItem(i);
            const uint8_t t = item->ItemType();
            if (t != itNote && t != itRest && t != itBeatRepeat) continue;
            if (!MeasureItem::InVoice(*measure, item, voice->VoiceId())) continue;
            const int start = MeasureItem::StartOf(item);
            if (start >= column->Length || start >= FCursorTick) continue;
            // The measure and page stay the same here, so the step does without MoveFrame.
            SetCursorTick(start);
            DoActiveChanged(GetCurrentVoice());
            if (extend) ExtendSelection(0, oldMeasure, oldTick);
            return;
        }
    }
    if (FCursorMeasure <= 0) {
        // There is nothing before the first piece, and a selection is not extended across a piece
        // boundary.
        if (FCursorPiece == 0 || extend) return;
        MoveFrame([&] {
            // The order matters: the old measure is left while the piece index still names its
            // piece, then part, staff and voice are clamped to the previous piece, and then its
            // last column is chosen and the tick snapped in it.
            LeaveCursorMeasure();
            FCursorPiece -= 1;
            ValidateCursor(false);
            const TQVPiece* previous = GetCurrentPiece();
            FCursorMeasure = previous ? std::max(0, previous->GetColumnCount() - 1) : 0;
            FCursorTick = SnapTickToVoice(10000, false);
            // The previous piece's last column may stand on a later page
            // than its first.
            ValidateCursor(false);
        });
    } else {
        MoveFrame([&] {
            int m = FCursorMeasure - 1;
            // Merged columns are passed over, down to column 0 at most. If column 4 is merged and
            // 3 is not, a step left from 5 lands on 3.
            while (m > 0) {
                const TQVColumnLayout* c = ColumnLayoutAt(piece, m);
                if (!c || !c->Merged) break;
                --m;
            }
            StoreCursorMeasure(m);
            // The large tick picks the last event, or the column's end where TimeSignature is 0.
            FCursorTick = SnapTickToVoice(10000, false);
            ValidateCursor(false);
        });
    }
    if (extend) ExtendSelection(0, oldMeasure, oldTick);
}

// Tries four steps in turn: the next event in the measure, the free end of the measure, the next
// column that is not merged, and the next piece. With anyVoice an event of any voice will do, and
// no valid cursor voice is needed.
void TQVWindow::MoveCursorRight(bool extend, bool anyVoice, bool freeMeasureEnd, bool notesOnly) {
    TQVScore* score = Score();
    TQVPiece* piece = GetCurrentPiece();
    const TQVPart* part = GetCurrentPart();
    if (!score || !piece || !part) return;
    if (!extend) ClearSelection(true);
    const int oldMeasure = FCursorMeasure;
    const int oldTick = FCursorTick;
    const TQVMeasure* measure = GetCurrentMeasure();
    const TQVColumnLayout* column = ColumnLayoutAt(piece, FCursorMeasure);
    const TQVVoice* voice = VoiceAt(CursorVoiceStaff(), FCursorVoice);
    if (measure && column && (voice || anyVoice)) {
        for (int i = 0; i < measure->GetItemCount(); ++i) {
            const TQVItem* item = measure->GetItem(i);
            const uint8_t t = item->ItemType();
            if (t != itNote && t != itBeatRepeat && (notesOnly || t != itRest)) continue;
            const int start = MeasureItem::StartOf(item);
            // Events at the cursor's own tick are passed over, so the notes of a chord make a
            // single stop.
            if (start >= column->Length || start <= FCursorTick) continue;
            if (!anyVoice && !MeasureItem::InVoice(*measure, item, voice->VoiceId())) continue;
            SetCursorTick(start);
            DoActiveChanged(GetCurrentVoice());
            if (extend) ExtendSelection(1, oldMeasure, oldTick);
            return;
        }
    }
    // This is -1 for a piece without columns, which sends the move on to the next piece.
    const int lastColumn = NavigationColumnCount(*score, *piece) - 1;
    // Gives the measure's end a stop of its own. With length 960 and the last event at 720, the
    // first step sets 960; on the next one the tick is no longer below the length and the cursor
    // leaves the measure.
    if (freeMeasureEnd && column && column->TimeSignature == 0 && FCursorTick < column->Length) {
        MoveFrame([&] { FCursorTick = column->Length; });
    } else if (FCursorMeasure < lastColumn) {
        MoveFrame([&] {
            int m = FCursorMeasure + 1;
            // The skip over merged columns ends at lastColumn, even if that one is merged.
            while (m < lastColumn) {
                const TQVColumnLayout* c = ColumnLayoutAt(piece, m);
                if (!c || !c->Merged) break;
                ++m;
            }
            StoreCursorMeasure(m);
            FCursorTick = SnapTickToVoice(0, notesOnly);
            ValidateCursor(false);
        });
    } else {
        // As to the left, extending a selection ends at the piece's boundary.
        if (FCursorPiece >= score->GetPieceCount() - 1 || extend) return;
        MoveFrame([&] {
            LeaveCursorMeasure();
            FCursorPiece += 1;
            // The first validation fits part, staff and voice to the new piece, which the snap
            // below depends on; the second finds the page once the measure is 0.
            ValidateCursor(false);
            FCursorMeasure = 0;
            FCursorTick = SnapTickToVoice(0, notesOnly);
            ValidateCursor(false);
        });
    }
    if (extend) ExtendSelection(1, oldMeasure, oldTick);
}

// --- up and down ----------------------------------------------------------------------------

void TQVWindow::MoveToRow(const TQVCalcStaff& row, int columnX, bool last) {
    // Puts the cursor into a staff row of another system, near the given x. With last it takes the
    // lowest part, staff and voice, for a move coming from below; otherwise the topmost. Callers
    // run it inside MoveFrame, which does the redrawing and scrolling.
    const TQVCalcSystem* system = row.System;
    TQVScore* score = Score();
    if (!system || !score) return;
    const int measure = ColumnBelowX(*system, columnX);
    if (measure != FCursorMeasure) LeaveCursorMeasure();
    // The piece is set before the part, whose index is derived from the current piece's part
    // count.
    if (system->Piece) FCursorPiece = std::max(0, score->IndexOfPiece(system->Piece));
    const TQVPiece* piece = GetCurrentPiece();
    if (!PartView(score->ViewStyle()))
        FCursorPart = last && piece ? std::max(0, piece->GetPartCount() - 1) : 0;
    const TQVPart* part = row.Staff ? row.Staff->Part() : nullptr;
    FCursorStaff = last && part ? std::max(0, part->GetStaffCount() - 1) : 0;
    FCursorVoice = last && row.Staff ? std::max(0, row.Staff->GetVoiceCount() - 1) : 0;
    FCursorMeasure = measure;
    // The snap comes last because it reads all the fields set above; the old tick goes in, so the
    // cursor stays as near to it as the new voice allows.
    FCursorTick = SnapTickToVoice(FCursorTick, false);
}

// Goes to the nearest target above: the previous voice, then the last voice of the staff above,
// then the last staff of the part above, then the row above on the page, and finally the last row
// of the page before.
void TQVWindow::MoveCursorUp(bool keepSelection) {
    TQVScore* score = Score();
    if (score && !keepSelection) ClearSelection(true);
    // A voice change keeps measure and page, so the caret is hidden and shown directly instead of
    // through MoveFrame.
    if (FCursorVoice > 0) {
        SetCursorShown(false);
        FCursorVoice -= 1;
        FCursorTick = SnapTickToVoice(FCursorTick, false);
        ScrollCursorIntoView(-1, false);
        UpdateRuleMarkers();
        SetCursorShown(true);
        DoActiveChanged(GetCurrentVoice());
        return;
    }
    if (!score || !GetCurrentPiece() || !GetCurrentPart() || !GetCurrentStaff()) return;
    if (FCursorStaff > 0) {
        MoveFrame([&] {
            FCursorStaff -= 1;
            // Asked for after FCursorStaff has changed, so that outside synchronized parts the
            // voices of the new staff are counted.
            const TQVStaff* staff = CursorVoiceStaff();
            FCursorVoice = staff ? std::max(0, staff->GetVoiceCount() - 1) : 0;
            FCursorTick = SnapTickToVoice(FCursorTick, false);
        });
        return;
    }
    if (FCursorPart > 0 && !PartView(score->ViewStyle())) {
        MoveFrame([&] {
            FCursorPart -= 1;
            const TQVPart* part = GetCurrentPart();
            FCursorStaff = part ? std::max(0, part->GetStaffCount() - 1) : 0;
            const TQVStaff* staff = CursorVoiceStaff();
            FCursorVoice = staff ? std::max(0, staff->GetVoiceCount() - 1) : 0;
            FCursorTick = SnapTickToVoice(FCursorTick, false);
        });
        return;
    }
    const TQVCalcPage* page = LaidOutPage(*score, FCursorPage);
    const TQVColumnLayout* column = ColumnLayoutAt(GetCurrentPiece(), FCursorMeasure);
    if (!page || !column) return;
    const int row = GetCursorSystemRow();
    // Taken before the move, since MoveToRow needs the x of the column being left to find the one
    // above it.
    const int32_t x = column->StartX;
    if (row <= 0) {
        if (FCursorPage == 0) return;
        MoveFrame([&] {
            TurnCursorPage(FCursorPage - 1);
            const TQVCalcPage* above = LaidOutPage(*score, FCursorPage);
            // If the page above has no row, piece and measure stay as they were, and MoveFrame
            // turns back to the page that holds their column.
            if (const TQVCalcStaff* target = above ? RowOf(*above, above->StaffCount - 1) : nullptr)
                MoveToRow(*target, x, true);
        });
    } else {
        MoveFrame([&] {
            if (const TQVCalcStaff* target = RowOf(*page, row - 1)) MoveToRow(*target, x, true);
        });
    }
}

// The mirror of MoveCursorUp: next voice, next staff, next part, next row, then the first row of
// the next page. Each new staff is entered at its first voice. On the last row of the last page
// the cursor stays.
void TQVWindow::MoveCursorDown(bool keepSelection) {
    TQVScore* score = Score();
    if (!score || !GetCurrentPiece() || !GetCurrentPart() || !GetCurrentStaff()) return;
    if (!keepSelection) ClearSelection(true);
    const TQVStaff* voiceStaff = CursorVoiceStaff();
    if (voiceStaff && FCursorVoice < voiceStaff->GetVoiceCount() - 1) {
        SetCursorShown(false);
        FCursorVoice += 1;
        FCursorTick = SnapTickToVoice(FCursorTick, false);
        ScrollCursorIntoView(-1, false);
        UpdateRuleMarkers();
        SetCursorShown(true);
        // Reports the change as MoveFrame does without remember.
        FireActiveChanged(GetCurrentVoice());
        if (DataStyle == TQVDataStyle::dsActiveVoice) InvalidateView();
        return;
    }
    if (FCursorStaff < GetCurrentPart()->GetStaffCount() - 1) {
        MoveFrame([&] {
            FCursorStaff += 1;
            FCursorVoice = 0;
            FCursorTick = SnapTickToVoice(FCursorTick, false);
        });
        return;
    }
    if (FCursorPart < GetCurrentPiece()->GetPartCount() - 1 && !PartView(score->ViewStyle())) {
        MoveFrame([&] {
            FCursorPart += 1;
            FCursorStaff = 0;
            FCursorVoice = 0;
            FCursorTick = SnapTickToVoice(FCursorTick, false);
        });
        return;
    }
    const TQVCalcPage* page = LaidOutPage(*score, FCursorPage);
    const TQVColumnLayout* column = ColumnLayoutAt(GetCurrentPiece(), FCursorMeasure);
    if (!page || !column) return;
    const int row = GetCursorSystemRow();
    const int32_t x = column->StartX;
    if (row < page->StaffCount - 1) {
        MoveFrame(
            [&] {
                // The target is the row below on the same page, so the page needs no turning here.
                if (const TQVCalcStaff* target = RowOf(*page, row + 1)) MoveToRow(*target, x, false);
            },
            false);
    } else if (FCursorPage < LaidOutPageCount(*score) - 1) {
        MoveFrame([&] {
            TurnCursorPage(FCursorPage + 1);
            const TQVCalcPage* below = LaidOutPage(*score, FCursorPage);
            if (const TQVCalcStaff* target = below ? RowOf(*below, 0) : nullptr) MoveToRow(*target, x, false);
        });
    }
}

// --- system and piece ends --------------------------------------------------------------------

void TQVWindow::MoveCursorToSystemStart(bool extend) {
    const TQVCalcSystem* system = GetCurrentSystem();
    if (!system) return;
    if (!extend) ClearSelection(true);
    const int oldMeasure = FCursorMeasure;
    const int oldTick = FCursorTick;
    MoveFrame([&] {
        // The system was looked up before the move, so its first column stays the target whatever
        // the move changes.
        StoreCursorMeasure(system->FirstColumn);
        FCursorTick = SnapTickToVoice(0, false);
    });
    if (extend) ExtendSelection(0, oldMeasure, oldTick);
}

void TQVWindow::MoveCursorToSystemEnd(bool extend) {
    const TQVCalcSystem* system = GetCurrentSystem();
    if (!system) return;
    if (!extend) ClearSelection(true);
    const int oldMeasure = FCursorMeasure;
    const int oldTick = FCursorTick;
    MoveFrame([&] {
        // The max keeps a system without columns at its FirstColumn instead of the column before
        // it. FirstColumn 8 with 4 columns gives 11.
        StoreCursorMeasure(system->FirstColumn + std::max(1, int{system->ColumnCount}) - 1);
        FCursorTick = SnapTickToVoice(10000, false);
    });
    if (extend) ExtendSelection(1, oldMeasure, oldTick);
}

void TQVWindow::MoveCursorToPieceStart(bool extend) {
    TQVScore* score = Score();
    const TQVCalcPage* page = score ? LaidOutPage(*score, FCursorPage) : nullptr;
    if (!page) return;
    // Already there: the view still goes to the caret.
    if (FCursorMeasure == 0 && FCursorTick == 0) return ScrollCursorIntoView(-1, false);
    if (!extend) ClearSelection(true);
    const int oldMeasure = FCursorMeasure;
    const int oldTick = FCursorTick;
    MoveFrame([&] {
        // The piece is the one whose system stands first on the cursor's page, which need not be
        // the piece the cursor is in.
        if (page->SystemCount > 0 && !page->Systems.empty() && page->Systems[0]->Piece)
            FCursorPiece = std::max(0, score->IndexOfPiece(page->Systems[0]->Piece));
        // Part, staff and voice must fit the new piece before the snap below reads them.
        ValidateCursor(false);
        StoreCursorMeasure(0);
        FCursorTick = SnapTickToVoice(0, false);
    });
    if (extend) ExtendSelection(0, oldMeasure, oldTick);
}

void TQVWindow::MoveCursorToPieceEnd(bool extend) {
    TQVScore* score = Score();
    const TQVCalcPage* page = score ? LaidOutPage(*score, FCursorPage) : nullptr;
    if (!page || page->SystemCount == 0 || page->Systems.empty()) return;
    // The last system really held, should the count and the list differ.
    const TQVCalcSystem* lastSystem = page->Systems[std::min<size_t>(page->SystemCount, page->Systems.size()) - 1].get();
    if (!lastSystem->Piece) return;
    const int p = std::max(0, score->IndexOfPiece(lastSystem->Piece));
    // Counts the piece's own columns, so the empty ones that fill the last page are not the end.
    const int measure = std::max(0, lastSystem->Piece->GetColumnCount() - 1);
    // The tick is snapped in the target measure.
    const int savedPiece = FCursorPiece, savedMeasure = FCursorMeasure;
    // SnapTickToVoice reads the cursor fields, so they are lent the target for one call. They are
    // put back before anything else runs, because the comparison, the saved old position and
    // StoreCursorMeasure need the real ones.
    FCursorPiece = p;
    FCursorMeasure = measure;
    const int tick = SnapTickToVoice(10000, false);
    FCursorPiece = savedPiece;
    FCursorMeasure = savedMeasure;
    if (FCursorPiece == p && FCursorMeasure == measure && FCursorTick == tick) return ScrollCursorIntoView(-1, false);
    if (!extend) ClearSelection(true);
    const int oldMeasure = FCursorMeasure;
    const int oldTick = FCursorTick;
    MoveFrame(
        [&] {
            // Stored before the piece changes, so that LeaveCursorMeasure still sees the old piece
            // together with its measure.
            StoreCursorMeasure(measure);
            FCursorPiece = p;
            ValidateCursor(false);
            // Set after ValidateCursor, which may snap the tick left over from the old measure.
            FCursorTick = tick;
        },
        false);
    if (extend) ExtendSelection(1, oldMeasure, oldTick);
}

// --- validating and scrolling --------------------------------------------------------------------

void TQVWindow::ValidateCursor(bool keepPiecePage, bool) {
    // First brings the cursor fields into range, then finds the page that holds the cursor. Each
    // index is clamped before the next is looked up through it: piece, part, staff, voice,
    // measure, tick. A score without pieces, a piece without parts or a part without staves ends
    // the work there, with the page untouched.
    TQVScore* score = Score();
    if (!score || score->GetPieceCount() == 0) return;
    FCursorPiece = std::clamp(FCursorPiece, 0, score->GetPieceCount() - 1);
    const TQVPiece* piece = score->GetPiece(FCursorPiece);
    if (piece->GetPartCount() == 0) return;
    FCursorPart = std::clamp(FCursorPart, 0, piece->GetPartCount() - 1);
    const TQVPart* part = piece->GetPart(FCursorPart);
    if (part->GetStaffCount() == 0) return;
    FCursorStaff = std::clamp(FCursorStaff, 0, part->GetStaffCount() - 1);
    if (const TQVStaff* staff = CursorVoiceStaff(); staff && staff->GetVoiceCount() > 0)
        FCursorVoice = std::clamp(FCursorVoice, 0, staff->GetVoiceCount() - 1);
    if (const int columns = NavigationColumnCount(*score, *piece); columns > 0)
        FCursorMeasure = std::min(FCursorMeasure, columns - 1);
    FCursorMeasure = std::max(FCursorMeasure, 0);
    const TQVColumnLayout* column = ColumnLayoutAt(piece, FCursorMeasure);
    // A tick inside the column is kept even if no event starts there. One at or past the end is
    // snapped, and becomes 0 when the column has no layout.
    if (!column || FCursorTick >= column->Length) FCursorTick = SnapTickToVoice(FCursorTick, false);

    const int count = LaidOutPageCount(*score);
    const TQVCalcPage* current = LaidOutPage(*score, FCursorPage);
    // On request the cursor's page stays as it is while it holds a separate piece.
    const bool keep = keepPiecePage && current && PageHoldsSeparatePiece(*current);
    int newPage = FCursorPage;
    if (!keep && piece->Separate()) {
        // The record counts pages from 1, and 0 leaves the page unchanged: 3 gives page index 2.
        const int n = piece->Data().U16(PieceRec::StartPage);
        if (n > 0) newPage = n - 1;
    } else if (!keep) {
        // Searching from the back, the first page whose first system begins at or before the
        // cursor is the one. With pages beginning at columns 0, 12 and 25 of one piece, measure 14
        // fails on 25 and stops at 12, page index 1.
        for (int p = count - 1; p >= 0; --p) {
            const TQVCalcPage* page = LaidOutPage(*score, p);
            // Pages of separate pieces and pages without systems cannot take part in the
            // comparison of first columns.
            if (!page || PageHoldsSeparatePiece(*page) || page->SystemCount == 0 || page->Systems.empty()) continue;
            const TQVCalcSystem& first = *page->Systems[0];
            const int firstPiece = first.Piece ? score->IndexOfPiece(first.Piece) : 0;
            if (firstPiece < FCursorPiece || (firstPiece == FCursorPiece && first.FirstColumn <= FCursorMeasure)) {
                newPage = p;
                break;
            }
        }
    }
    // With the page unchanged nothing is scrolled here, so a caller wanting the caret in view must
    // ask for it.
    if (newPage == FCursorPage) return;
    const int old = FCursorPage;
    // Set before scrolling, which reads it.
    FCursorPage = newPage;
    ScrollCursorIntoView(-1, false);
    UpdateRuleMarkers();
    LayoutStatusButtons();
    UpdateStatusButtons();
    InvalidateRuleOnPageTurn(old);
}

// Works out the scroll position that brings the cursor's measure and row, or the text caret, into
// view, starting from the present one and changing it where an edge lies outside. A top of 1 or
// more replaces the present vertical position as the start; pageFlip lets a row that is too low go
// to the upper edge of the view.
void TQVWindow::ScrollCursorIntoView(int top, bool pageFlip) {
    TQVScore* score = Score();
    // While the score is being updated, no scrolling is done.
    if (!score || score->UpdateCount() > 0) return;
    // The rule's width is taken off both the view's width and its height.
    const int s = Rule().Visible() ? Rule().Width() : 0;
    const int vbar = FVertScrollBar && !FVertScrollBar->isHidden() ? FVertScrollBar->width() : 0;
    const int hbar = FHorzScrollBar && !FHorzScrollBar->isHidden() ? FHorzScrollBar->height() : 0;
    const int curH = FHorzScrollBar ? FHorzScrollBar->value() - FPagesLeft : 0;
    const int curV = FVertScrollBar ? FVertScrollBar->value() - FPagesTop : 0;
    const TQVPagePlace* place = PagePlace(FCursorPage);
    int h = curH;
    int v = top >= 1 ? FPagesTop + top : curV;
    int caretX = 0, caretTop = 0, caretBottom = 0;
    if (TextEditItem() && place && GetTextCaretGeometry(caretX, caretTop, caretBottom)) {
        const int left = place->Left + caretX, right = left + 1;
        const int rtop = place->Top + caretTop, bottom = place->Top + caretBottom;
        // Width 800, a scroll bar of 16 and a rule of 20 leave 764 pixels. With h at 0 and right
        // at 1000, h becomes 1000 + 16 + 20 - 800 = 236, which puts the edge exactly at 764.
        if (left < h) h = left;
        else if (width() - vbar - s < right - h) h = right + vbar + s - width();
        if (rtop < v) v = rtop;
        else if (height() - hbar - s < bottom - v) v = bottom + hbar + s - height();
    } else {
        const TQVPiece* piece = GetCurrentPiece();
        const TQVColumnLayout* column = ColumnLayoutAt(piece, FCursorMeasure);
        if (!column || !column->System || !place) return;
        const TQVCalcSystem& system = *column->System;
        if (FCursorPart < 0 || FCursorPart >= static_cast<int>(system.Parts.size())) return;
        const int left = EighthUnitsToPixels(column->StartX) + place->Left;
        const int right = EighthUnitsToPixels(column->EndX) + place->Left;
        // Rows are numbered through the page, so the staff index is added to the first row of the
        // cursor's part in this system.
        const int rowIndex = system.Parts[static_cast<size_t>(FCursorPart)]->FirstStaffRow + FCursorStaff;
        const TQVCalcPage* page = LaidOutPage(*score, FCursorPage);
        const TQVCalcStaff* row = page ? RowOf(*page, rowIndex) : nullptr;
        // While playing or recording the whole system is shown: from the
        // band above its first row to the band below its last.
        const bool following = FPlaying || FRecording;
        const TQVCalcStaff* firstRow = page ? RowOf(*page, system.FirstStaffRow) : nullptr;
        const TQVCalcStaff* lastRow = page ? RowOf(*page, system.LastStaffRow) : nullptr;
        // Without a row the whole page is the area to show.
        int rtop = place->Top, bottom = place->Bottom;
        if (row && following && firstRow && lastRow) {
            rtop = EighthUnitsToPixels(firstRow->GapAbove) + place->Top;
            bottom = EighthUnitsToPixels(lastRow->GapBelow) + place->Top;
        } else if (row) {
            rtop = EighthUnitsToPixels(row->Top) + place->Top;
            bottom = EighthUnitsToPixels(row->Bottom) + place->Top;
        }
        if (Style != TQVWindowStyle::wsPreview) {
            if (left < h) {
                // In the system's first column the view goes back to 0, so what stands left of the
                // system shows too.
                h = FCursorMeasure == system.FirstColumn ? 0 : left;
            } else if (width() - vbar - s < right - h) {
                const int w = right + vbar + s - width();
                // Scrolls right only if the measure's left edge stays in view. With 764 pixels
                // free, a measure from 700 to 1000 gives 236 and scrolls; one from 100 to 1000
                // gives 236 as well, which would hide its start, so h stays.
                if (w < left) h = w;
            }
        }
        const int m = UnitsToPixels(20);
        const bool pageTopRow = !row || rowIndex == 0;
        // The page's first row takes the view to the page's top edge; other rows keep the margin m
        // above them where there is room for it.
        auto topRule = [&](int top) {
            if (!pageTopRow) v = m < top ? top - m : top;
            else v = place->Top;
        };
        auto adjust = [&](int top, int bottom, bool flip) {
            if (top < v) {
                topRule(top);
            } else if (height() - hbar - s < bottom - v) {
                // Flipping puts the row at the upper edge, except on the last page. Otherwise the
                // row's bottom goes to the lower edge with the margin m below it.
                if (flip && FCursorPage < LaidOutPageCount(*score) - 1) v = top;
                else v = m + bottom + hbar + s - height();
                // If the area is taller than the view, its top wins over its bottom.
                if (top < v) topRule(top);
            }
        };
        adjust(rtop, bottom, pageFlip);
        // A system taller than the view still shows the cursor's own row.
        if (row && following)
            adjust(EighthUnitsToPixels(row->Top) + place->Top, EighthUnitsToPixels(row->Bottom) + place->Top, false);
    }
    // A bar that is missing or already in position is left alone.
    const bool moveH = h != curH && FHorzScrollBar;
    const bool moveV = v != curV && FVertScrollBar;
    if (moveH && moveV) {
        // With both bars to move, the lock covers the first scroll and then returns to its earlier
        // value, so a lock held by the caller survives.
        const bool held = FUpdateLocked;
        FUpdateLocked = true;
        ScrollBarScroll(FHorzScrollBar, TQVScrollCode::scPosition, h);
        FUpdateLocked = held;
        ScrollBarScroll(FVertScrollBar, TQVScrollCode::scPosition, v);
    } else if (moveH) {
        ScrollBarScroll(FHorzScrollBar, TQVScrollCode::scPosition, h);
    } else if (moveV) {
        ScrollBarScroll(FVertScrollBar, TQVScrollCode::scPosition, v);
    }
}

} // namespace qv
