#include "layout/layoutengine.h"

#include "layout/columnframe.h"
#include "layout/columnhelpers.h"
#include "layout/columnpasses.h"
#include "layout/columnrecord.h"
#include "model/column.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/page.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/voice.h"

#include <algorithm>

namespace qv {

namespace {

// Sets a flag for the time of a scope.
class TRunningFlag {
public:
    explicit TRunningFlag(bool& flag) : FFlag(flag) { FFlag = true; }
    ~TRunningFlag() { FFlag = false; }
    TRunningFlag(const TRunningFlag&) = delete;
    TRunningFlag& operator=(const TRunningFlag&) = delete;

private:
    bool& FFlag;
};

bool IsScoreView(TQVViewStyle vs) {
    return vs == TQVViewStyle::vsComposition || vs == TQVViewStyle::vsPiece;
}

// A piece without parts gets one part with a measure, a staff and a voice.
void AddDefaultPart(TQVPiece& piece) {
    auto* part = new TQVPart(&piece);
    part->AddNewMeasure();
    new TQVVoice(new TQVStaff(part));
}

// Whether a column index lies inside the piece: one of its measure columns,
// or a measure of one of the parts laid out.
bool ColumnInPiece(TQVScore& score, const TQVPiece& piece, TQVPart* viewPart, int columnIndex) {
    if (columnIndex < piece.GetColumnCount()) return true;
    if (!IsScoreView(score.ViewStyle())) return viewPart && columnIndex < viewPart->GetMeasureCount();
    for (int p = 0; p < piece.GetPartCount(); ++p)
        if (columnIndex < piece.GetPart(p)->GetMeasureCount()) return true;
    return false;
}

// Whether an item stands in measures or measure columns (and so among the
// columns' layout items), not on the pages.
bool InColumns(const TQVItem& item) {
    return item.GetMeasure() != nullptr || dynamic_cast<const TQVColumn*>(item.Owner()) != nullptr;
}

TQVCalcItem* FindInColumn(const TQVColumnLayout& column, const TQVItem* item) {
    const size_t count = std::min<size_t>(column.ItemCount, column.Items.size());
    for (size_t i = 0; i < count; ++i)
        if (column.Items[i]->Item == item) return column.Items[i].get();
    return nullptr;
}

TQVCalcItem* FindOnPage(const TQVCalcPage& page, const TQVItem* item, bool inColumns) {
    if (!inColumns) {
        const size_t count = std::min<size_t>(page.ItemCount, page.Items.size());
        for (size_t i = 0; i < count; ++i)
            if (page.Items[i]->Item == item) return page.Items[i].get();
        return nullptr;
    }
    const size_t systems = std::min<size_t>(page.SystemCount, page.Systems.size());
    for (size_t s = 0; s < systems; ++s) {
        const TQVCalcSystem& system = *page.Systems[s];
        const size_t columns = std::min<size_t>(system.ColumnCount, system.Columns.size());
        for (size_t c = 0; c < columns; ++c)
            if (system.Columns[c])
                if (TQVCalcItem* found = FindInColumn(*system.Columns[c], item)) return found;
    }
    return nullptr;
}

// The first laid-out page that shows a column at or after the lowest
// column a piece had made or taken out since the last layout
// (TQVPiece::FirstAlteredColumn); -1 when no page does.
int AlteredColumnsPage(const TQVLayoutEngine& engine) {
    const TQVScore& score = engine.Score();
    const int pages = std::min<int>(engine.FCalcPageCount, static_cast<int>(engine.FCalcPages.size()));
    int found = -1;
    for (int p = 0; p < score.GetPieceCount(); ++p) {
        const TQVPiece* piece = score.GetPiece(p);
        const int column = piece->FirstAlteredColumn();
        if (column < 0) continue;
        for (int i = 0; i < pages && (found < 0 || i < found); ++i) {
            const TQVCalcPage& page = *engine.FCalcPages[static_cast<size_t>(i)];
            const size_t systems = std::min<size_t>(page.SystemCount, page.Systems.size());
            bool shown = false;
            for (size_t s = 0; s < systems && !shown; ++s) {
                const TQVCalcSystem& system = *page.Systems[s];
                shown = system.Piece == piece && int{system.FirstColumn} + system.ColumnCount > column;
            }
            if (shown) {
                found = i;
                break;
            }
        }
    }
    return found;
}

} // namespace

void InstallLayoutEngine() {
    SetLayoutDriverFactory([](TQVScore& score) { return std::make_unique<TQVLayoutEngine>(score); });
}

// --- the driver ---------------------------------------------------------------

void TQVLayoutEngine::RunLayout(int firstPage, int firstColumn, int lastColumn) {
    if (FRunning) return;
    firstPage = std::max(firstPage, 0);
    // A column made or taken out may stand on a page before the one asked
    // for (an empty measure after the end of a piece, made real by an entry
    // further on): the layout starts at that page, as a layout of the whole
    // score would place it.
    if (const int altered = AlteredColumnsPage(*this); altered >= 0 && altered < firstPage) firstPage = altered;
    TQVScoreView* view = FScore.GetActiveWindow();
    bool restart = false;
    {
        TRunningFlag running(FRunning);
        if (view) {
            view->FUpdateLocked = true;
            if (view->FPlaying) {
                view->StopPlayRecord(false);
                restart = true;
            }
        }
        // The layout items are about to be reused: no view may keep pointing at them.
        for (int i = 0; i < FScore.GetWindowCount(); ++i)
            if (TQVScoreView* each = FScore.GetWindow(i)) each->LayoutItemsReleased();
        bool laidOut = true;
        try {
            // Items placed automatically move once, as their page is placed,
            // after its rows were measured: from the page before the first
            // page where one moved (whose end measured that page's first
            // system), the score is laid out once more, so that the rows and
            // the pages take the room of the items where they now stand (as
            // the next layout, or the file saved and opened again, would).
            for (int pass = 0; pass < 2; ++pass) {
                try {
                    laidOut = LayoutColumns(firstPage);
                } catch (const std::exception&) {
                    // The program's errors (bad data met on the way, no memory) are
                    // discarded: a failed column layout still leads to pagination
                    // and the play order, which draw what was laid out.
                }
                if (!laidOut) {
                    // A part view without an active piece: nothing more, and
                    // playback stays stopped.
                    if (view) view->FUpdateLocked = false;
                    return;
                }
                FPagination.AutoPlacedPage = -1;
                try {
                    Paginate(firstPage, firstColumn, lastColumn);
                } catch (const std::exception&) {
                    // Discarded as well: pagination closes its own steps (views
                    // updated, the pages marked laid out), and the play order and
                    // the event follow whatever pages it made.
                }
                if (FPagination.AutoPlacedPage < 0) break;
                firstPage = std::max(FPagination.AutoPlacedPage - 1, 0);
                for (int i = 0; i < FScore.GetWindowCount(); ++i)
                    if (TQVScoreView* each = FScore.GetWindow(i)) each->LayoutItemsReleased();
            }
        } catch (...) {
            // Anything else is not ours to discard: the view is unlocked again
            // and it goes on to the caller.
            if (view) view->FUpdateLocked = false;
            throw;
        }
        if (view) view->FUpdateLocked = false;
        for (int p = 0; p < FScore.GetPieceCount(); ++p)
            FScore.GetPiece(p)->ClearAlteredColumns();
        ComputePlayOrder(true);
    }
    // The layout is complete: a handler may ask for the next one.
    if (!FScore.FSuppressRecalculate && FScore.OnRecalculate) FScore.OnRecalculate(&FScore);
    if (TQVPage* page = FScore.GetViewPage(0)) page->SetSizeChanged(false);
    if (restart) view->StartPlay();
}

const TQVCalcPage* TQVLayoutEngine::LaidOutPage(int index) const {
    if (index < 0 || index >= FCalcPageCount || index >= static_cast<int>(FCalcPages.size())) return nullptr;
    return FCalcPages[static_cast<size_t>(index)].get();
}

bool TQVLayoutEngine::LayoutColumns(int fromPage) {
    const TQVCalcPage* page = LaidOutPage(fromPage);
    const int pieces = FScore.GetPieceCount();
    if (FScore.ViewStyle() == TQVViewStyle::vsComposition) {
        const int startPiece = page ? page->FirstPiece : 0;
        const int startColumn = page ? page->FirstColumn : 0;
        for (int p = startPiece; p < pieces; ++p) {
            TQVPiece* piece = FScore.GetPiece(p);
            if (piece->GetPartCount() == 0) AddDefaultPart(*piece);
            if (!piece->Separate()) LayoutPieceColumns(p, p == startPiece ? startColumn : 0);
        }
        // A separate piece placed on an earlier page keeps its layout.
        for (int p = 0; p < FScore.GetPieceCount(); ++p) {
            const TQVPiece* piece = FScore.GetPiece(p);
            if (!piece->Separate()) continue;
            const int placedOn = piece->Data().U16(PieceRec::StartPage);
            if (placedOn == 0 || placedOn > fromPage) LayoutPieceColumns(p, 0);
        }
        return true;
    }

    TQVPiece* piece = FScore.GetActivePiece();
    if (!piece) return false;
    int index = FScore.IndexOfPiece(piece);
    if (piece->Separate()) {
        // The nearest piece that is not separate, before it, else after it.
        int found = -1;
        for (int p = index - 1; p >= 0 && found < 0; --p)
            if (!FScore.GetPiece(p)->Separate()) found = p;
        for (int p = index + 1; p < pieces && found < 0; ++p)
            if (!FScore.GetPiece(p)->Separate()) found = p;
        if (found < 0) return true;
        index = found;
    }
    LayoutPieceColumns(index, page ? page->FirstColumn : 0);
    return true;
}

void TQVLayoutEngine::LayoutPieceColumns(int pieceIndex, int firstColumn) {
    TQVPiece* piece = FScore.GetPiece(pieceIndex);
    if (!piece) return;
    const int laidOut =
        std::min<int>(piece->FCalcColumnCount, static_cast<int>(piece->ColumnLayouts().size()));
    int c = std::clamp(firstColumn, 0, std::max(laidOut, 0));
    while (LayoutColumn(pieceIndex, c))
        ++c;
    piece->FCalcColumnCount = c;
    piece->FPlayColumnCount = c;
}

// --- one column ---------------------------------------------------------------

bool TQVLayoutEngine::LayoutColumn(int pieceIndex, int columnIndex, bool pastPiece) {
    if (pieceIndex < 0 || pieceIndex >= FScore.GetPieceCount() || columnIndex < 0) return false;
    TQVPiece* piece = FScore.GetPiece(pieceIndex);
    FPlayOrder.ColumnLaidOut(pieceIndex, columnIndex);
    ColumnLayoutContext& ctx = FContext;
    ctx.Score = &FScore;
    ctx.Piece = piece;
    ctx.PieceIndex = pieceIndex;
    ctx.ColumnIndex = columnIndex;
    const bool scoreView = IsScoreView(FScore.ViewStyle());
    const bool inPiece = ColumnInPiece(FScore, *piece, scoreView ? nullptr : ActivePartOf(ctx), columnIndex);
    if (!inPiece && !pastPiece) return false;

    ctx.Column = nullptr;
    ctx.Part = nullptr;
    ctx.Staff = nullptr;
    ctx.TempoTick = 0;
    ctx.View = FScore.GetActiveWindow();
    ctx.EffectiveViewStyle = FScore.GetEffectiveViewStyle();
    ctx.ActiveVoice = FScore.GetActiveVoice();
    ctx.Canvas = &FMeasureCanvas;
    FMeasureCanvas.SetFontName(FScore.MusicFontName());
    FMeasureCanvas.SetFontSize(144);
    FMeasureCanvas.SetFontStyle(0);
    ctx.Graphics = ctx.Canvas;
    ctx.Glyph = 0;
    ctx.UserFontEntry = nullptr;
    ctx.ColumnExists = false;
    ctx.GdiFontStyle = 0;
    ctx.StackedTexts = false;
    ctx.TextAngle = 0;
    ctx.Scale = ColumnScale(FScore, *piece);

    CollectColumnStaves(ctx);
    if (ctx.Staves.empty()) return false;
    // The position entries kept apart are in their lists when the column is
    // done, however it ends.
    struct TFlushPositions {
        ColumnLayoutContext& Ctx;
        ~TFlushPositions() { FlushPositionEntries(Ctx); }
    } flushPositions{ctx};

    PrepareColumnLayout(ctx);
    RepeatSpanningMeasures(ctx);
    LayoutColumnItems(ctx);

    ctx.ActiveVoice = FScore.GetActiveVoice();
    ctx.EffectiveViewStyle = FScore.GetEffectiveViewStyle();
    if (scoreView) {
        for (int p = 0; p < piece->GetPartCount(); ++p) {
            ctx.Part = piece->GetPart(p);
            LayoutPartMeasure(ctx);
        }
    } else if ((ctx.Part = ActivePartOf(ctx))) {
        LayoutPartMeasure(ctx);
    }

    FlushPositionEntries(ctx);
    OrderLyricItems(ctx);
    PlaceTempoAfterWords(ctx);
    LayoutBarlines(ctx);

    FinishColumn(ctx);
    // Whether the column lies inside the piece (checked above) is what the
    // column items and part measures report in ColumnExists.
    ctx.ColumnExists = inPiece;
    return ctx.ColumnExists;
}

// --- the laid-out pages ----------------------------------------------------------

void TQVLayoutEngine::RelayoutFromPiece(TQVPiece* piece) {
    const int index = piece ? piece->GetIndex() : -1;
    const int pages = std::min<int>(FCalcPageCount, static_cast<int>(FCalcPages.size()));
    if (index < 0 || pages <= 0) {
        FScore.Relayout(0, -1, -1);
        return;
    }
    // A page's Piece is the piece placed on it when the page ends: the first
    // page that reaches the piece holds its start, also when the piece starts
    // in the middle of the page.
    for (int i = 0; i < pages; ++i) {
        if (FCalcPages[static_cast<size_t>(i)]->Piece >= index) {
            FScore.Relayout(i, -1, -1);
            return;
        }
    }
    // No page has reached the piece yet (a piece just added): it follows the
    // last page.
    FScore.Relayout(pages - 1, -1, -1);
}

void TQVLayoutEngine::ResetLaidOutPages() {
    FCalcPageCount = 0;
}

void TQVLayoutEngine::ClearLayoutPages() {
    for (int p = 0; p < FScore.GetPieceCount(); ++p) {
        for (auto& record : FScore.GetPiece(p)->ColumnLayouts()) {
            record->System = nullptr;
            for (auto& item : record->Items) {
                item->System = nullptr;
                item->Row = nullptr;
            }
        }
    }
    FCalcPages.clear();
    FCalcPageCount = 0;
}

TQVCalcItem* TQVLayoutEngine::FindCalcItem(TQVItem* item, int pageIndex) {
    if (!item) return nullptr;
    const bool inColumns = InColumns(*item);
    const int pages = std::min<int>(FCalcPageCount, static_cast<int>(FCalcPages.size()));
    if (pages <= 0) {
        if (!inColumns) return nullptr;
        for (int p = 0; p < FScore.GetPieceCount(); ++p) {
            const TQVPiece* piece = FScore.GetPiece(p);
            const int placed =
                std::min<int>(piece->PlacedColumns(), static_cast<int>(piece->ColumnLayouts().size()));
            for (int c = 0; c < placed; ++c)
                if (TQVCalcItem* found = FindInColumn(*piece->ColumnLayouts()[static_cast<size_t>(c)], item))
                    return found;
        }
        return nullptr;
    }
    if (pageIndex >= 0 && pageIndex < pages)
        return FindOnPage(*FCalcPages[static_cast<size_t>(pageIndex)], item, inColumns);
    for (int i = 0; i < pages; ++i)
        if (TQVCalcItem* found = FindOnPage(*FCalcPages[static_cast<size_t>(i)], item, inColumns))
            return found;
    return nullptr;
}

} // namespace qv
