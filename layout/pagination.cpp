/*
 * Builds the pages one after another: Paginate resets the shared context, then for each page takes
 * a record, finds where the music goes on, places the page's objects, fills it with systems and
 * finishes it. The place in the music is the pair of ctx.Piece and ctx.ColumnIndex, which
 * PlaceSystems moves forward. StartPage takes it up again from the record of the page before, so
 * pagination can begin in the middle as long as the earlier records are still valid. Page and
 * system records are written over on each run, and their counts, not the sizes of the lists, tell
 * how much is in use.
 */
#include "layout/pagination.h"
#include "layout/layoutnumbers.h"

#include "layout/columnhelpers.h"
#include "layout/layoutengine.h"
#include "model/column.h"
#include "model/itemtypes.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/page.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "platform/base/units.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// The last page index a pagination makes (1001 pages).
constexpr int LastPageIndex = 1000;
// A page holds at most this many systems (a damaged page size never makes
// the system loop run on).
constexpr int MaxSystemsPerPage = 10000;

// An infinite or undefined number becomes 0, which the distance code below reads as "not set", so
// a bad value from a file cannot spread through the sums.
double PaginationFinite(double v) {
    return std::isfinite(v) ? v : 0;
}

// The first piece at or after an index that is not placed apart; the piece
// count when there is none.
int FlowPieceFrom(const TQVScore& score, int index) {
    // A negative index starts at piece 0, and one beyond the end skips the loop and comes back as
    // the count. With three pieces of which piece 1 is placed apart, 1 gives 2 and 5 gives 3.
    int i = std::max(index, 0);
    while (i < score.GetPieceCount() && score.GetPiece(i)->Separate())
        ++i;
    return std::min(i, score.GetPieceCount());
}

// The distance above a piece's first system: its system interval when it
// has one (a first-system distance of its own is not kept by the model).
double FirstSystemDistance(const TQVPiece& piece) {
    return PaginationFinite(piece.Data().Extended(PieceRec::SystemInterval));
}

// The columns of the system placed one after the other (the system loop's
// step of placing the columns it broke).
void PlaceSystemColumns(PaginationContext& ctx) {
    TQVPiece& piece = *ctx.Piece;
    TQVCalcPage& page = *ctx.Page;
    TQVCalcSystem& system = *ctx.System;
    auto& records = piece.ColumnLayouts();
    const int first = ctx.ColumnIndex;
    // The first column is prepared ahead of the spreading, and the loop below leaves it out, so
    // each column of the system is prepared once.
    if (first < ctx.SystemEndColumn && first < static_cast<int>(records.size())) {
        ctx.Column = records[static_cast<size_t>(first)].get();
        PrepareColumn(ctx);
    }
    SpreadSystemPositions(ctx);
    const TQVColumnLayout* previous = nullptr;
    while (ctx.ColumnIndex < ctx.SystemEndColumn && ctx.ColumnIndex < static_cast<int>(records.size())) {
        TQVColumnLayout& column = *records[static_cast<size_t>(ctx.ColumnIndex)];
        ctx.Column = &column;
        if (ctx.ColumnIndex != first) PrepareColumn(ctx);
        PlaceColumnInSystem(ctx);
        MeasureNumbers(ctx);
        page.ColumnCount = ClampU16(page.ColumnCount + 1);
        page.PlacedColumnCounter = ClampU16(page.PlacedColumnCounter + 1);
        piece.SetPlacedColumns(ctx.ColumnIndex + 1);
        // Columns past the laid-out count, the empty measures after a piece, raise the placed
        // counter alone. Counting from zero, 12 columns placed in a piece with 10 laid out leave
        // 12 placed and 10 laid.
        if (ctx.ColumnIndex < piece.FCalcColumnCount) page.LaidColumnCounter = page.PlacedColumnCounter;
        // There is no previous column at the start of a system, so a merged column there gets a
        // place of its own. In a run of merged columns each copies its neighbour, and so the place
        // of the column that began the run is handed along.
        if (column.Merged && previous) {
            // A column covered by a multi-measure rest stands in the place
            // of the one before it.
            column.StartX = previous->StartX;
            column.EndX = previous->EndX;
            // The list is lengthened but not shortened: the copy needs room for the previous
            // column's entries, and extra entries of this column stay as they are.
            if (column.TickX.size() < previous->TickX.size()) column.TickX.resize(previous->TickX.size());
            std::copy(previous->TickX.begin(), previous->TickX.end(), column.TickX.begin());
            column.EndKeyWidth = previous->EndKeyWidth;
            column.EndTimeWidth = previous->EndTimeWidth;
            column.EndClefWidth = previous->EndClefWidth;
        } else {
            column.StartX = ctx.CurrentX;
            column.EndX = ctx.CurrentX + column.Advance;
        }
        // The extra space comes after EndX is taken, so it lies between the columns and belongs to
        // neither. From 1000, an advance of 400 and 50 extra give an EndX of 1400 and a next start
        // of 1450. The call needs the index before it is raised.
        ctx.CurrentX += ExtraSpaceAfter(ctx, ctx.ColumnIndex);
        system.ColumnCount = ClampU16(system.ColumnCount + 1);
        ++ctx.ColumnIndex;
        ctx.CurrentX += column.Advance;
        previous = &column;
    }
}

// The courtesy keys of a system's columns: the column that ends the system
// shows the new key of the next column after the naturals that cancel the
// old one, and takes its room; the others show none (their room given back
// when an earlier pagination gave it).
void ShowCourtesyKeys(PaginationContext& ctx) {
    auto& records = ctx.Piece->ColumnLayouts();
    const int end = std::min<int>(ctx.SystemEndColumn, static_cast<int>(records.size()));
    for (int i = std::max(ctx.ColumnIndex, 0); i < end; ++i) {
        TQVColumnLayout* c = records[static_cast<size_t>(i)].get();
        if (!c) continue;
        const bool shown = i == end - 1 && c->CourtesyKeyWidth > 0;
        // CourtesyShown remembers whether the room is already in Width and Advance, so paginating
        // again does not add it twice. A width of 500 with a key of 60 becomes 560 at a system's
        // end, stays 560 on the next run, and returns to 500 once the column stands further
        // inside.
        if (shown != (c->CourtesyShown != 0)) {
            const int32_t w = shown ? c->CourtesyKeyWidth : -int32_t{c->CourtesyKeyWidth};
            c->Width = ClampU16(int64_t{c->Width} + w);
            c->Advance = ClampU16(int64_t{c->Advance} + w);
            c->CourtesyShown = shown ? 1 : 0;
        }
        const size_t count = std::min<size_t>(c->ItemCount, c->Items.size());
        for (size_t k = 0; k < count; ++k) {
            TQVCalcItem* item = c->Items[k].get();
            if (!item || !item->Item || item->Item->ItemType() != itKeySignature ||
                !(item->DrawFlags & KeyDrawFlag::Courtesy) || (item->DrawFlags & KeyDrawFlag::NeverShown))
                continue;
            // The flag is set on each run, not just when the room changed, so the items agree with
            // the column even if they were made anew in between.
            if (shown)
                item->Flags &= static_cast<uint8_t>(~CalcFlag::Hidden);
            else
                item->Flags |= CalcFlag::Hidden;
        }
    }
}

// The systems of one page, until the page is full, the piece ends or a
// break asks for a new page.
void PlaceSystems(PaginationContext& ctx) {
    TQVScore& score = *ctx.Score;
    TQVCalcPage& page = *ctx.Page;
    ctx.PieceFinished = !ctx.Piece || ctx.Piece->FCalcColumnCount <= 0;
    ctx.LastRowBottom = 0;
    ctx.LastRow = nullptr;
    for (int systems = 0; systems < MaxSystemsPerPage && ctx.Piece; ++systems) {
        // A finished piece can still get systems of empty measures when measures are added
        // automatically; this bound on the column index ends them.
        if (ctx.PieceFinished && ctx.ColumnIndex >= ctx.Piece->FCalcColumnCount + MaxEmptyMeasures) break;
        ctx.SystemHeight = 0;
        // Works out ahead the number NewSystem will give. The first system of a page takes
        // page.SystemNumber as it stands, since StartPage has already counted it; a later one gets
        // one more, so 4 becomes 5.
        if (!ctx.Piece->Separate()) ctx.SystemNumber = page.SystemNumber + (ctx.NewPieceOnPage ? 0 : 1);
        if (!ScoreViews(ctx)) ctx.Part = CursorPart(ctx);
        SystemSettings(ctx);
        IsSystemInChangedRange(ctx);
        // Kept so that a system put off to the next page can leave the count as it was before the
        // breaking.
        const uint16_t pendingBefore = page.PendingEmptyPages;
        if (!BreakSystem(ctx)) break;
        if (ctx.SystemEndColumn <= ctx.ColumnIndex) {
            // No column could be taken (a piece whose columns have no record):
            // the flow goes on with the next piece, else the page's music ends.
            ctx.PieceFinished = PieceEnded(ctx);
            // An unchanged piece after the handover means there is nothing further to lay out;
            // going round again would meet the same state.
            const TQVPiece* piece = ctx.Piece;
            if (ctx.PieceFinished) HandOverPiece(ctx);
            if (ctx.Piece == piece) break;
            continue;
        }
        ShowCourtesyKeys(ctx);

        if (ScoreViews(ctx)) {
            for (int p = 0; p < ctx.Piece->GetPartCount(); ++p) {
                ctx.Part = ctx.Piece->GetPart(p);
                MeasureSystemHeight(ctx, true);
            }
            if (ctx.SystemHeight == 0 && ctx.Piece->GetPartCount() > 0) {
                ctx.Part = ctx.Piece->GetPart(0);
                MeasureSystemHeight(ctx, false);
            }
        } else if ((ctx.Part = CursorPart(ctx))) {
            MeasureSystemHeight(ctx, true);
            if (ctx.SystemHeight == 0) MeasureSystemHeight(ctx, false);
        }

        // Empty measures after the piece need a height to fill a page.
        if (ctx.PieceFinished && ctx.SystemHeight <= 0 && page.SystemCount > 0) break;

        // The rows get the room their contents need.
        LowerLyricLines(ctx);
        MeasureRowContents(ctx);
        // A height of zero stays zero, so the later tests still recognise a system without height.
        // Otherwise the larger figure wins: 300 with 40 of content room against rows needing 360
        // gives 360.
        if (ctx.SystemHeight > 0)
            ctx.SystemHeight = std::max(ctx.SystemHeight + ContentRoom(ctx), SystemRowsHeight(ctx));

        // A system that does not fit goes to the next page, unless the page
        // has none yet or the pages may not end. Alone on a page it does not
        // fit, its rows move closer together.
        const TQVPage* mainPage = score.Page();
        TQVPage* viewPage = score.GetViewPage(0);
        // True where the page has a fixed end. With it false, a system that does not fit stays on
        // the page, which may then grow below.
        const bool limit = (score.Pages && !(mainPage && mainPage->AutoSize())) || score.AutoMeasure();
        const double room = ctx.BottomEdge + ctx.BottomOffset;
        if (page.SystemCount == 0 && limit && score.Pages && ctx.CurrentY + ctx.SystemHeight > room)
            ctx.SystemHeight = SqueezeSystemRows(ctx, room - ctx.CurrentY);
        // The last system of a piece, and a system that a file ends its page
        // with: the page holds it when its contents end above the bottom
        // edge (no system of the piece follows it on the page).
        double trailing = 0;
        // PieceEnded reads ctx.ColumnIndex, so the index is moved to the system's end for the
        // question and put back at once; the columns are still to be placed from the old value.
        const int firstColumn = ctx.ColumnIndex;
        ctx.ColumnIndex = ctx.SystemEndColumn;
        const bool endsPiece = PieceEnded(ctx);
        ctx.ColumnIndex = firstColumn;
        if (ctx.SystemHeight > 0 && (endsPiece || EndsFilePage(ctx)) && !ctx.GapsGiven.empty() &&
            ctx.GapsGiven.size() == ctx.GapsNeeded.size()) {
            // The last gap may be wider than its contents need, and that surplus may hang over the
            // edge. With CurrentY 2000, height 500, 90 given and 60 needed, the system counts as
            // ending at 2470 and fits a limit of 2480.
            const double given = ctx.GapsGiven.back();
            const double needed = ctx.GapsNeeded.back();
            trailing = std::max(given - needed, 0.0);
        }
        const bool overflows = ctx.CurrentY + ctx.SystemHeight - trailing > room;
        if (page.SystemCount > 0 && overflows) {
            // Without separate pages, a system is held back here just when the piece has finished:
            // empty measures stop at the edge, while the music itself goes on past it.
            if (limit && (score.Pages || ctx.PieceFinished)) {
                // The system waits for the next page: the piece goes on (the
                // system breaking may have seen its end), and a page break
                // stored on the system's last column takes effect there.
                ctx.PieceFinished = PieceEnded(ctx);
                page.PendingEmptyPages = pendingBefore;
                break;
            }
        }
        // Growing pages: a page sized by its content.
        if (viewPage && ctx.PageHeight8 > 0) {
            const double bottomMargin = PaginationFinite(viewPage->TenthsMM(PageDim::BottomMargin));
            const double height = bottomMargin + ctx.CurrentY + ctx.SystemHeight;
            // While a file loads, a first page that is too small grows in both directions and
            // keeps its proportions: 6000 by 8000 eighths with a new height of 4000 gets a width
            // of 3000. The test for a positive page height above also guards this division.
            if (ctx.Engine->FCalcPageCount == 0 && overflows && score.FLoading) {
                viewPage->Data().SetExtended(PageRec::Height, height);
                viewPage->Data().SetExtended(PageRec::Width, height * ctx.PageWidth8 / ctx.PageHeight8);
                PageFrame(ctx);
            } else if (!score.AutoMeasure() && viewPage->AutoSize()) {
                viewPage->Data().SetExtended(PageRec::Height, height);
                PageFrame(ctx);
            }
        }

        TQVCalcSystem& system = NewSystem(ctx);
        ctx.System = &system;
        InitSystem(ctx);
        if (ScoreViews(ctx)) {
            for (int p = 0; p < ctx.Piece->GetPartCount(); ++p) {
                ctx.Part = ctx.Piece->GetPart(p);
                AddStaffRows(ctx);
            }
        } else if ((ctx.Part = CursorPart(ctx))) {
            AddStaffRows(ctx);
        }
        // Known after the rows are made; InitSystem could set no more than the first row here.
        system.LastStaffRow = ClampU16(page.StaffCount - 1);
        ctx.CurrentX = system.Left;
        ctx.RightEdgeX = system.Right;

        PlaceSystemColumns(ctx);

        // Asked again because placing the columns has moved ctx.ColumnIndex to the system's end.
        ctx.PieceFinished = PieceEnded(ctx);
        // The flag is true for a system inside a piece, while one that ends the piece gets it
        // through the AlignLastSystem setting. The handover follows, because it can change
        // ctx.Piece.
        FinishSystem(ctx, score.Settings().U8(ScoreRec::AlignLastSystem) != 0 || !ctx.PieceFinished);
        if (ctx.PieceFinished) HandOverPiece(ctx);

        if (page.PendingEmptyPages > 0 && score.Pages) break;
        if (!(ctx.NewPieceOnPage || score.AutoMeasure() || !ctx.PieceFinished)) break;
    }
}

// Keeps the closing steps of a pagination for the end of the call, also
// when a step raises an exception.
class TPaginationEnd {
public:
    // Paginate creates this after its early returns, so a call that lays out nothing skips the
    // closing steps. The engine is held by reference and has to outlive the object.
    explicit TPaginationEnd(TQVLayoutEngine& engine) : FEngine(engine) {}
    // Runs on a normal return and while an exception passes through. Steps added here must not let
    // an exception out, since one leaving a destructor ends the program.
    ~TPaginationEnd() {
        TQVScore& score = FEngine.Score();
        score.ResetPendingRelayout();
        for (int i = 0; i < score.GetWindowCount(); ++i)
            if (TQVScoreView* view = score.GetWindow(i)) view->UpdatePages();
        score.UpdateViewScrollBars();
        if (score.AutoVelocity) FEngine.UpdateDynamicLevels();
        FEngine.FLaidOut = true;
        // These two requests hold for one pagination and are dropped here, even when it was cut
        // short.
        score.FHideNewRows = false;
        score.FRespaceRows = false;
    }
    TPaginationEnd(const TPaginationEnd&) = delete;
    TPaginationEnd& operator=(const TPaginationEnd&) = delete;

private:
    TQVLayoutEngine& FEngine;
};

} // namespace

int32_t TenthsToEighths8(double tenths) {
    // Tenths of a millimetre become eighths of a pixel at 96 per inch: 254 tenths are one inch, 96
    // pixels, 768 eighths. The small addition lifts values that the arithmetic left a hair below a
    // half. The clamp keeps the result inside 32 bits, as casting a larger number would be
    // undefined.
    const double v = PaginationFinite(tenths) * 8 * 96 / 254 + 0.0001;
    return static_cast<int32_t>(Round(std::clamp(v, -2.0e9, 2.0e9)));
}

// These views work through all parts of the piece; the others lay out the single part that
// CursorPart returns.
bool ScoreViews(const PaginationContext& ctx) {
    return ctx.ViewStyle == TQVViewStyle::vsComposition || ctx.ViewStyle == TQVViewStyle::vsPiece;
}

TQVPart* CursorPart(const PaginationContext& ctx) {
    // Callers have to expect null here. Without an active window the first part is taken.
    if (!ctx.Piece) return nullptr;
    const int index = ctx.ActiveWindow ? ctx.ActiveWindow->FCursorPart : 0;
    return ctx.Piece->GetPart(index);
}

// --- the driver ------------------------------------------------------------------

void TQVLayoutEngine::Paginate(int fromPage, int firstColumn, int lastColumn) {
    TQVScore& score = FScore;
    if (score.GetPieceCount() == 0) return;
    TQVScoreView* view = score.GetActiveWindow();
    // In a part view the window's cursor names the part to lay out, so there is nothing to go by
    // without one.
    if (!view && IsPartViewStyle(score.ViewStyle())) return;
    TPaginationEnd end(*this);

    PaginationContext& ctx = FPagination;
    ctx.Engine = this;
    ctx.Score = &score;
    ctx.ActiveWindow = view;
    ctx.ActiveVoice = score.GetActiveVoice();
    ctx.EffectiveViewStyle = score.GetEffectiveViewStyle();
    ctx.ViewStyle = score.ViewStyle();
    ctx.FirstChangedColumn = firstColumn;
    ctx.LastChangedColumn = lastColumn;
    ctx.Canvas = &FMeasureCanvas;
    ColumnLayoutContext& items = ctx.Items;
    items.Score = &score;
    items.View = view;
    items.Canvas = &FMeasureCanvas;
    items.Graphics = &FMeasureCanvas;
    items.EffectiveViewStyle = ctx.EffectiveViewStyle;
    items.ActiveVoice = ctx.ActiveVoice;
    items.Column = nullptr;
    items.Staff = nullptr;
    items.Piece = nullptr;
    ctx.Style = score.StyleFlags();
    const TQVPage* viewPage = score.GetViewPage(0);
    ctx.Interval = viewPage ? PaginationFinite(viewPage->TenthsMM(PageDim::Interval)) : 0;
    ctx.LineSpace = viewPage ? PaginationFinite(viewPage->TenthsMM(PageDim::LineSpace)) : 0;
    ctx.NoteInterval = score.NoteInterval();
    // A starting value: StartPage replaces it with the piece's or part's own count in the piece
    // and part views.
    ctx.RequestedPageCount = score.Settings().I32(ScoreRec::PageCount);
    // The context lives in the engine and outlasts the call, so the positions and pointers of the
    // last run are cleared before anything reads them.
    ctx.Page = nullptr;
    ctx.PieceIndex = 0;
    ctx.Piece = nullptr;
    ctx.Part = nullptr;
    ctx.ColumnIndex = 0;
    ctx.System = nullptr;
    ctx.Column = nullptr;
    ctx.CurrentStaff = nullptr;
    ctx.VoicesOf = nullptr;
    ctx.Continued.Clear();
    ctx.HandledSpans.Clear();
    ctx.AutoPlacedPage = -1;
    ctx.PieceScale = 100;
    // No piece is chosen yet at this point; StartPage calls this again once ctx.Piece is known.
    PieceDistances(ctx);

    // Pagination starts where the column layout did: at the first column of
    // a laid-out page, else at the start.
    const int valid = std::min<int>(FCalcPageCount, static_cast<int>(FCalcPages.size()));
    if (fromPage < 0 || fromPage >= valid) fromPage = 0;
    // The records before fromPage are kept and those from it on are built again. With five valid
    // pages, 3 keeps pages 0 to 2 and resumes from the record of page 2, while 5 is out of range
    // and starts at 0.
    FCalcPageCount = fromPage;
    ctx.PieceFinished = false;

    // The test stands at the end, so one page is made even for a score without music to place.
    do {
        TQVCalcPage& page = GetPageRecord(ctx);
        ctx.Page = &page;
        PageFrame(ctx);
        StartPage(ctx);
        // A page without music leaves the place in the piece alone, and the next StartPage relies
        // on this flag to go on at the same column.
        page.NoMusic = page.PendingEmptyPages > 0 || !ctx.Piece ||
                       (ctx.ColumnIndex >= ctx.Piece->FCalcColumnCount && !score.AutoMeasure());
        // Needs the page index, object index and emptied list of repeated items from StartPage. It
        // also sets the page's item count back to zero, so it has to come before other steps that
        // create page items.
        PageTexts(ctx);
        ctx.RightEdgeX = TenthsToEighths8(ctx.RightEdge);
        if (!page.NoMusic) {
            PlaceSystems(ctx);
            // AlignStaves is needed in either case; a page on which the music finished also needs
            // AlignLastPage.
            JustifyPageVertically(
                ctx, score.Settings().U8(ScoreRec::AlignStaves) != 0 &&
                         (!ctx.PieceFinished || score.Settings().U8(ScoreRec::AlignLastPage) != 0));
            PlaceSystemSeparators(ctx);
        }
        LayoutSeparatePieces(ctx);
        AlignLinkedStaffRows(ctx);
        PlacePageItems(ctx);
        FinishPage(ctx);
    } while ((!ctx.PieceFinished || FCalcPageCount < ctx.RequestedPageCount) &&
             FCalcPageCount <= LastPageIndex);

    if (ctx.Piece) StorePieceColumnCount(ctx);
    if (FCalcPageCount > 0) {
        // The two counters run on from page to page, so the last page holds the totals.
        const TQVCalcPage& last = *FCalcPages[static_cast<size_t>(FCalcPageCount - 1)];
        score.FLastPageColumns = last.PlacedColumnCounter;
        score.FLastPageLaidColumns = last.LaidColumnCounter;
    }
}

// --- pages ---------------------------------------------------------------------

TQVCalcPage& GetPageRecord(PaginationContext& ctx) {
    TQVLayoutEngine& engine = *ctx.Engine;
    return RecordAt(engine.FCalcPages, static_cast<size_t>(std::max(engine.FCalcPageCount, 0)));
}

bool PieceEnded(const PaginationContext& ctx) {
    const TQVPiece* piece = ctx.Piece;
    if (!piece) return true;
    const int c = ctx.ColumnIndex;
    // The model's columns are asked first; past them, a piece can still go on through a part with
    // more measures.
    if (c < piece->GetColumnCount()) return false;
    if (ScoreViews(ctx)) {
        for (int p = 0; p < piece->GetPartCount(); ++p)
            if (c < piece->GetPart(p)->GetMeasureCount()) return false;
        return true;
    }
    const TQVPart* part = CursorPart(ctx);
    if (!part) return true;
    const auto& records = piece->ColumnLayouts();
    const int laidOut = std::min<int>(piece->FCalcColumnCount, static_cast<int>(records.size()));
    // Measures covered by a multi-measure rest do not keep the piece going. At column 8 of a part
    // with 10 measures, all laid out, the piece has ended if columns 8 and 9 are both merged, but
    // not if 9 stands by itself.
    for (int m = c; m < part->GetMeasureCount() && m < laidOut; ++m)
        if (!records[static_cast<size_t>(m)]->Merged) return false;
    return true;
}

// Fills the record at FCalcPageCount and sets the context to match. Later pages carry on from the
// record before them, which must therefore be complete; page 0 starts from the cursor's piece, or
// from the first piece in the composition.
void StartPage(PaginationContext& ctx) {
    TQVScore& score = *ctx.Score;
    TQVLayoutEngine& engine = *ctx.Engine;
    TQVCalcPage& page = *ctx.Page;
    const double scale = PaginationFinite(score.GetScale()) != 0 ? score.GetScale() : 100;
    const TQVPage* intervalPage = score.GetViewPage(1);
    const double pageInterval = intervalPage ? PaginationFinite(intervalPage->TenthsMM(PageDim::Interval)) : 0;

    // Tells NewSystem and NewStaffRow to use the page's starting numbers as they are, because
    // those have already been raised past the page before.
    ctx.NewPieceOnPage = true;
    const double scoreInterval = PaginationFinite(score.Settings().Extended(ScoreRec::SystemInterval));
    // The score's own interval goes before the page's, and both are scaled: a top margin of 150
    // and an interval of 200 at 80 percent give 310. A piece with an interval of its own replaces
    // this below, unscaled.
    ctx.CurrentY = ctx.TopMargin + (scoreInterval != 0 ? scoreInterval : pageInterval) * scale / 100;

    const int index = engine.FCalcPageCount;
    page.PageIndex = ClampU16(index);
    page.ColumnCount = 0;
    page.SystemCount = 0;
    page.StaffCount = 0;
    page.ItemCount = 0;
    page.NoMusic = false;

    const int pieces = score.GetPieceCount();
    if (index > 0) {
        const TQVCalcPage& prev = *engine.FCalcPages[static_cast<size_t>(index - 1)];
        int idx = FlowPieceFrom(score, prev.Piece);
        // After music the flow goes on one column further: LastColumn 11 leads to 12. A page
        // without music has the next column as its LastColumn already, so adding one would skip a
        // measure.
        ctx.ColumnIndex = prev.NoMusic ? prev.LastColumn : prev.LastColumn + 1;
        ctx.ColumnIndex = std::max(ctx.ColumnIndex, 0);
        if (idx < pieces) {
            ctx.Piece = score.GetPiece(idx);
            ctx.PieceIndex = idx;
            // Reads the piece and column just set, so it cannot be asked earlier.
            ctx.PieceFinished = PieceEnded(ctx);
            const double first = FirstSystemDistance(*ctx.Piece);
            const double interval = PaginationFinite(ctx.Piece->Data().Extended(PieceRec::SystemInterval));
            if (first != 0)
                ctx.CurrentY = ctx.TopMargin + first;
            else if (interval != 0)
                ctx.CurrentY = ctx.TopMargin + interval;
        } else {
            ctx.PieceFinished = true;
            ctx.CurrentY = ctx.TopMargin + pageInterval;
        }
        // The page continues the flow while the piece goes on; after the last
        // piece (pages asked for beyond the music) it keeps the numbering.
        const bool lastOrBeyond = idx >= pieces - 1;
        if (!ctx.PieceFinished || score.AutoMeasure() || lastOrBeyond) {
            // System and staff numbers follow the same rule as the column: one further after
            // music, unchanged after a page without any.
            const int more = prev.NoMusic ? 0 : 1;
            page.FirstPiece = ClampU16(idx);
            page.FirstSystemNumber = ClampU16(prev.SystemNumber + more);
            page.FirstColumn = ClampU16(prev.LastColumn + more);
            page.FirstStaffNumber = ClampU16(prev.StaffNumber + more);
        } else {
            // A new piece starts on a fresh page.
            ++idx;
            ctx.ColumnIndex = 0;
            page.FirstPiece = 0;
            page.FirstSystemNumber = 0;
            page.FirstColumn = 0;
            page.FirstStaffNumber = 0;
        }
        page.PendingEmptyPages = prev.PendingEmptyPages;
        page.LaidColumnCounter = prev.LaidColumnCounter;
        page.PlacedColumnCounter = prev.PlacedColumnCounter;
        // Looked up again, since the step to the next piece may have landed on one that is placed
        // apart.
        idx = FlowPieceFrom(score, idx);
        ctx.PieceIndex = idx;
        ctx.Piece = idx < pieces ? score.GetPiece(idx) : nullptr;
    } else {
        int idx = 0;
        if (ctx.ViewStyle != TQVViewStyle::vsComposition && ctx.ActiveWindow)
            idx = std::clamp(ctx.ActiveWindow->FCursorPiece, 0, std::max(pieces - 1, 0));
        if (TQVPiece* piece = score.GetPiece(idx)) {
            const double first = FirstSystemDistance(*piece);
            const double interval = PaginationFinite(piece->Data().Extended(PieceRec::SystemInterval));
            if (first != 0)
                ctx.CurrentY = ctx.TopMargin + first;
            else if (interval != 0)
                ctx.CurrentY = ctx.TopMargin + interval;
        }
        idx = FlowPieceFrom(score, idx);
        ctx.PieceIndex = idx;
        ctx.Piece = idx < pieces ? score.GetPiece(idx) : nullptr;
        ctx.ColumnIndex = 0;
        page.FirstPiece = 0;
        page.FirstSystemNumber = 0;
        page.FirstColumn = 0;
        page.FirstStaffNumber = 0;
        const int leading = score.Settings().I16(ScoreRec::LeadingPages);
        // Leading pages become pending empty pages, and a page is kept free of music while that
        // count is above zero. Later pages take the count over from the record before.
        page.PendingEmptyPages = ctx.ViewStyle == TQVViewStyle::vsComposition ? ClampU16(leading) : 0;
        page.LaidColumnCounter = 0;
        page.PlacedColumnCounter = 0;
    }

    PieceDistances(ctx);
    if (!ctx.Piece) page.FirstPiece = ClampU16(page.FirstPiece + 1);
    page.Piece = ClampU16(ctx.PieceIndex);
    page.SystemNumber = page.FirstSystemNumber;
    page.StaffNumber = page.FirstStaffNumber;
    // Stays at the first column until PlaceColumnInSystem moves it, which is what lets a page
    // without music hand on its place.
    page.LastColumn = page.FirstColumn;
    // The record may have served an earlier run, and PageTexts adds to this list without emptying
    // it.
    page.RepeatedItems.clear();
    page.ObjectIndex = 0;
    ctx.PagePassOver = index > 0 && PageStartsCarriedOver(ctx, ctx.ColumnIndex);

    if (ctx.ViewStyle == TQVViewStyle::vsPiece) {
        ctx.RequestedPageCount = ctx.Piece ? ctx.Piece->Data().I32(PieceRec::PageCount) : 0;
    } else if (IsPartViewStyle(ctx.ViewStyle)) {
        // The stored count is unsigned and is limited before the cast, so a huge value such as
        // 4000000000 becomes 1001 and not a negative number.
        if (const TQVPart* part = CursorPart(ctx))
            ctx.RequestedPageCount =
                static_cast<int>(std::min<uint32_t>(part->Data().U32(PartRec::PageCount), 1001));
        else
            ctx.RequestedPageCount = ctx.Piece ? ctx.Piece->Data().I32(PieceRec::PageCount) : 0;
    }

    int16_t stored = 0;
    if (ScoreViews(ctx)) {
        const auto& offsets = score.StaffBottomOffsets();
        if (index < static_cast<int>(offsets.size())) stored = offsets[static_cast<size_t>(index)];
    } else if (TQVPart* part = CursorPart(ctx)) {
        stored = part->BottomOffsets().Get(index);
    }
    // The reverse of TenthsToEighths8: a stored 768 gives 254 tenths. The value is signed, so a
    // negative one raises the lower limit of the page; a page without an entry gets 0.
    ctx.BottomOffset = stored * 254.0 / 96 / 8;
}

// --- records ---------------------------------------------------------------------

TQVCalcSystem& NewSystem(PaginationContext& ctx) {
    TQVCalcPage& page = *ctx.Page;
    // The system count is not raised here, so a second call before that would take the same record
    // again.
    TQVCalcSystem& system = RecordAt(page.Systems, page.SystemCount);
    if (ctx.Piece && !ctx.Piece->Separate()) {
        // NewStaffRow clears NewPieceOnPage, so the system has to be numbered before its rows are
        // made. Pieces placed apart take no number and leave the page's count alone.
        if (!ctx.NewPieceOnPage) page.SystemNumber = ClampU16(page.SystemNumber + 1);
        system.Number = page.SystemNumber;
    }
    system.Flags = 0;
    return system;
}

void InitSystem(PaginationContext& ctx) {
    TQVCalcPage& page = *ctx.Page;
    TQVCalcSystem& system = *ctx.System;
    system.Page = &page;
    system.FirstColumn = ClampU16(ctx.ColumnIndex);
    system.ColumnCount = 0;
    system.Piece = ctx.Piece;
    system.FirstStaffRow = page.StaffCount;
    system.LastStaffRow = page.StaffCount;
    system.SystemScale = ctx.PieceScale;
    const size_t parts = ctx.Piece ? static_cast<size_t>(ctx.Piece->GetPartCount()) : 0;
    for (size_t p = 0; p < parts; ++p) {
        TQVCalcSystemPart& part = RecordAt(system.Parts, p);
        // The record may hold an earlier run's values, so it is replaced as a whole before its
        // link to the system is set.
        part = TQVCalcSystemPart{};
        part.System = &system;
    }
}

TQVCalcStaff& NewStaffRow(PaginationContext& ctx) {
    TQVCalcPage& page = *ctx.Page;
    TQVCalcStaff& row = RecordAt(page.Staves, page.StaffCount);
    row.Page = &page;
    row.System = ctx.System;
    row.IndexOnPage = page.StaffCount;
    if (ctx.Piece && ctx.Piece->Separate()) {
        row.Flags = 1;
    } else {
        // The first row of the page takes the starting number. With 12 at the start, three rows
        // get 12, 13 and 14, and the next page begins at 15.
        if (!ctx.NewPieceOnPage) page.StaffNumber = page.StaffNumber + 1;
        row.Number = ClampU16(page.StaffNumber);
        row.Flags = 0;
    }
    row.Link = nullptr;
    // Cleared for pieces placed apart as well; from here on each further numbered system or row
    // counts up.
    ctx.NewPieceOnPage = false;
    return row;
}

void PlaceColumnInSystem(PaginationContext& ctx) {
    TQVCalcSystem& system = *ctx.System;
    TQVColumnLayout& column = *ctx.Column;
    // The list grows but is not cut, so entries beyond ColumnCount may be left from an earlier
    // run. The caller raises that count after this call.
    if (system.Columns.size() <= system.ColumnCount) system.Columns.resize(size_t{system.ColumnCount} + 1);
    system.Columns[system.ColumnCount] = &column;
    column.System = &system;
    // The next page resumes after LastColumn, so a piece placed apart must not move it.
    if (ctx.Piece && !ctx.Piece->Separate()) ctx.Page->LastColumn = ctx.ColumnIndex;
    // Turns a staff's row within the system into its row on the page: row 2 of a system whose
    // first row is 6 becomes 8. A part or staff without a layout record is passed over.
    auto rows = [&](TQVPart* part) {
        if (!part) return;
        const size_t p = static_cast<size_t>(part->PartIndex());
        if (p >= column.Parts.size()) return;
        TQVPartLayout& record = column.Parts[p];
        for (int s = 0; s < part->GetStaffCount() && s < static_cast<int>(record.Staves.size()); ++s)
            record.Staves[static_cast<size_t>(s)].PageStaffRow =
                part->GetStaff(s)->FRowIndex + system.FirstStaffRow;
    };
    if (ScoreViews(ctx)) {
        for (int p = 0; p < ctx.Piece->GetPartCount(); ++p)
            rows(ctx.Piece->GetPart(p));
    } else {
        rows(CursorPart(ctx));
    }
}

TQVCalcItem* CreateColumnItem(PaginationContext& ctx, TQVItem* item) {
    ColumnLayoutContext& items = ctx.Items;
    // Set before the item is made, so that it is created for the column and staff now being laid
    // out.
    items.Column = ctx.Column;
    items.Staff = ctx.CurrentStaff;
    TQVCalcItem* c = NewCalcItem(items, item, false, false);
    c->Rect = {};
    c->Rect2 = {};
    c->Members.clear();
    c->Width = 0;
    c->EndColumn = nullptr;
    c->EndStaffRow = c->StaffRow;
    c->DragState = 0;
    c->CurveWidth = 0;
    // Hands a remembered selection to the new layout item. The flag is then cleared, so further
    // items made for the same object do not take the selection over.
    if (item && (item->FRunFlags & RunFlag::Selected)) {
        item->LayoutItem = c;
        if (ctx.ActiveWindow) ctx.ActiveWindow->SelectItem(c, false);
        item->FRunFlags = static_cast<uint8_t>(item->FRunFlags & ~RunFlag::Selected);
    }
    return c;
}

TQVCalcItem* CreatePageItem(PaginationContext& ctx, TQVItem* item, bool select) {
    TQVCalcPage& page = *ctx.Page;
    // Records from earlier runs are used again and new ones are added at need. The list owns them
    // through pointers, so an item's address stays good when the list grows.
    while (page.Items.size() <= page.ItemCount)
        page.Items.push_back(std::make_unique<TQVCalcItem>());
    TQVCalcItem* c = page.Items[page.ItemCount].get();
    page.ItemCount = ClampU16(page.ItemCount + 1);
    c->Owner = &page;
    c->Item = item;
    c->Kind = CalcKind::Element;
    c->Flags = CalcFlag::PageItem;
    c->Prev = nullptr;
    c->Offset = {};
    c->DragState = 0;
    if (item) {
        // Drops the link to an earlier layout; PlaceRepeatedObject sets it again after this call
        // for objects shown on each page.
        item->FirstLayoutItem = nullptr;
        // The flag stays set here, unlike in CreateColumnItem, so for an object that stands on
        // several pages LayoutItem ends up at the item made last.
        if (select && (item->FRunFlags & RunFlag::Selected)) {
            item->LayoutItem = c;
            if (ctx.ActiveWindow) ctx.ActiveWindow->SelectItem(c, false);
        }
    }
    return c;
}

} // namespace qv
