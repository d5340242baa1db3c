// Which columns go into a system and which staves it shows: columns are
// offered one at a time, respaced for the system and taken or refused by the
// breaking rule; a staff whose row may be hidden when empty is shown only
// when something stands on it. Systems outside the columns an edit changed
// keep the extent they had.
#include "layout/layoutengine.h"
#include "layout/pagination.h"
#include "model/column.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"

#include <algorithm>

namespace qv {

namespace {

// The staves the system shows rows for: every staff of the piece in the
// score views, the cursor part's in the part views.
template <class Visit> void ForEachSystemStaff(PaginationContext& ctx, Visit&& visit) {
    if (!ctx.Piece) return;
    if (ScoreViews(ctx)) {
        for (int p = 0; p < ctx.Piece->GetPartCount(); ++p) {
            TQVPart* part = ctx.Piece->GetPart(p);
            for (int s = 0; s < part->GetStaffCount(); ++s)
                visit(*part, s, *part->GetStaff(s));
        }
    } else if (TQVPart* part = CursorPart(ctx)) {
        // The voice view shows the staves that hold the active voice.
        const bool voiceView = ctx.EffectiveViewStyle == TQVViewStyle::vsVoice;
        for (int s = 0; s < part->GetStaffCount(); ++s)
            if (!voiceView || part->GetStaff(s)->HasVoiceOf(ctx.ActiveVoice))
                visit(*part, s, *part->GetStaff(s));
    }
}

const TQVStaffLayout* StaffRecord(const TQVColumnLayout* column, const TQVPart& part, int staff) {
    if (!column) return nullptr;
    const size_t p = static_cast<size_t>(std::max(part.PartIndex(), 0));
    if (p >= column->Parts.size() || static_cast<size_t>(staff) >= column->Parts[p].Staves.size())
        return nullptr;
    return &column->Parts[p].Staves[static_cast<size_t>(staff)];
}

// The page break (empty pages + 1; 0 none) and system break (its kind, 0
// none) stored on a column: on the measure column in the score views, on the
// cursor part's measure in the part views. False when there is no such
// column.
bool StoredBreaks(const PaginationContext& ctx, int index, uint16_t& pageBreak, uint8_t& systemBreak) {
    if (ScoreViews(ctx)) {
        const TQVColumn* column = ctx.Piece->GetColumn(index);
        if (!column) return false;
        pageBreak = static_cast<uint16_t>(std::max<int>(column->Data().I16(ColumnRec::PageBreak), 0));
        systemBreak = column->Data().U8(ColumnRec::SystemBreak);
        return true;
    }
    const TQVPart* part = CursorPart(ctx);
    const TQVMeasure* measure = part ? part->GetMeasure(index) : nullptr;
    if (!measure) return false;
    pageBreak = static_cast<uint16_t>(std::max<int>(measure->Data().I16(MeasureRec::PageBreak), 0));
    systemBreak = measure->Data().U8(MeasureRec::SystemBreak);
    return true;
}

// A system that starts where the one before could not hold its measures:
// the column before it ends no system by a stored break.
bool StartsCarriedOver(const PaginationContext& ctx) {
    if (ctx.SystemFirstColumn <= 0) return false;
    uint16_t pageBreak = 0;
    uint8_t systemBreak = 0;
    return StoredBreaks(ctx, ctx.SystemFirstColumn - 1, pageBreak, systemBreak) && pageBreak == 0 &&
           systemBreak == 0;
}

// A page break a file asked for is passed over by a page that starts with
// systems carried over: the system breaks there, where it fits.
void PassOverFilePageBreak(PaginationContext& ctx, uint16_t& pageBreak, uint8_t& systemBreak) {
    if (pageBreak == 0 || systemBreak != SystemBreakKind::PageWhereItFits || !ctx.PagePassOver) return;
    ctx.PagePassOver = false;
    pageBreak = 0;
    systemBreak = SystemBreakKind::WhereItFits;
}

TQVLayoutArray<uint8_t>* RowFlags(const PaginationContext& ctx) {
    if (ScoreViews(ctx)) return &ctx.Piece->RowFlags();
    TQVPart* part = CursorPart(ctx);
    return part ? &part->RowFlags() : nullptr;
}

// The last column of the system a file gives from the system's first column
// (the first with a break the file asked for), when the system starts where
// the file's does; -1 otherwise. Systems carried over from one the file's
// break could not hold are not the file's.
int FileSystemEnd(const PaginationContext& ctx) {
    const int first = ctx.SystemFirstColumn;
    uint16_t pageBreak = 0;
    uint8_t systemBreak = 0;
    if (first > 0 && (!StoredBreaks(ctx, first - 1, pageBreak, systemBreak) || systemBreak == 0)) return -1;
    // A file's system of more measures than this is no line of music.
    constexpr int Longest = 64;
    for (int c = first; c < first + Longest; ++c) {
        if (!StoredBreaks(ctx, c, pageBreak, systemBreak)) return -1;
        if (systemBreak == SystemBreakKind::WhereItFits || systemBreak == SystemBreakKind::PageWhereItFits)
            return c;
        if (systemBreak != 0 || pageBreak != 0) return -1;
    }
    return -1;
}

// The breaking rule: whether the system takes the column just respaced.
bool TakesColumn(const PaginationContext& ctx) {
    if (ctx.ColumnIndex == ctx.SystemFirstColumn) return true;
    if (ctx.Page->PendingEmptyPages > 0 || ctx.PendingSystemBreak) return false;
    // A column before a key change takes the room of the courtesy key it
    // shows should it end the system.
    const int width =
        ctx.Column ? ctx.Column->Width + (ctx.Column->CourtesyShown ? 0 : ctx.Column->CourtesyKeyWidth) : 0;
    const bool fits = int64_t{ctx.CurrentX} + width < ctx.RightEdgeX;
    const int n = ctx.ColumnsTried;
    const int s = ctx.AlignStyle;
    const int limit = ctx.MeasuresPerSystem;
    const bool fixed = ctx.Style & LayoutStyle::FixedSpacing;
    const bool count = ctx.Style & LayoutStyle::CountMeasures;
    auto byStyle = [&] {
        if (s < 50) return n <= s - 10;
        if (s <= 100) return true;
        return n <= s - 100;
    };
    if (!fixed) {
        if (!fits) return false;
        if (s >= 50 && s <= 100) return true;
        if (s < 50) return !ctx.PieceFinished || n <= s - 10;
        return n <= s - 100;
    }
    if (!count) {
        if (!fits && (limit == 10000 || n > limit)) return false;
        return byStyle();
    }
    if (limit == 10000) return fits;
    return n <= limit;
}

} // namespace

bool EndsFilePage(const PaginationContext& ctx) {
    if (!ctx.Piece || !ctx.Page || ctx.Page->PendingEmptyPages == 0 || ctx.SystemEndColumn <= 0) return false;
    uint16_t pageBreak = 0;
    uint8_t systemBreak = 0;
    return StoredBreaks(ctx, ctx.SystemEndColumn - 1, pageBreak, systemBreak) && pageBreak > 0 &&
           systemBreak == SystemBreakKind::PageWhereItFits;
}

bool PageStartsCarriedOver(const PaginationContext& ctx, int firstColumn) {
    if (!ctx.Piece || firstColumn <= 0) return false;
    uint16_t pageBreak = 0;
    uint8_t systemBreak = 0;
    return StoredBreaks(ctx, firstColumn - 1, pageBreak, systemBreak) && pageBreak == 0;
}

int32_t ExtraSpaceAfter(const PaginationContext& ctx, int columnIndex) {
    if (!ctx.Piece) return 0;
    if (ScoreViews(ctx) || ctx.Piece->Separate()) return ctx.Piece->MeasureSpaces().Get(columnIndex);
    TQVPart* part = CursorPart(ctx);
    return part ? part->MeasureSpaces().Get(columnIndex) : 0;
}

bool OutsideChangedRange(const PaginationContext& ctx, int columnIndex) {
    if (!ctx.ActiveWindow || !ctx.Piece) return false;
    if (ctx.Score->GetPiece(ctx.ActiveWindow->FCursorPiece) != ctx.Piece) return false;
    return (ctx.FirstChangedColumn >= 0 && columnIndex < ctx.FirstChangedColumn) ||
           (ctx.LastChangedColumn >= 0 && columnIndex > ctx.LastChangedColumn);
}

bool IsSystemInChangedRange(PaginationContext& ctx) {
    ctx.SystemInRange = !OutsideChangedRange(ctx, ctx.ColumnIndex);
    return ctx.SystemInRange;
}

bool BreakSystem(PaginationContext& ctx) {
    TQVCalcPage& page = *ctx.Page;
    TQVPiece& piece = *ctx.Piece;
    if (!ctx.SystemInRange) {
        if (page.SystemCount >= page.Systems.size()) return false;
        ctx.SystemEndColumn = ctx.ColumnIndex + page.Systems[page.SystemCount]->ColumnCount;
        uint16_t pageBreak = 0;
        uint8_t systemBreak = 0;
        if (ctx.SystemEndColumn > 0 && StoredBreaks(ctx, ctx.SystemEndColumn - 1, pageBreak, systemBreak)) {
            PassOverFilePageBreak(ctx, pageBreak, systemBreak);
            page.PendingEmptyPages = pageBreak;
            ctx.PendingSystemBreak = systemBreak != 0;
        }
        return true;
    }

    ctx.CurrentX = TenthsToEighths8(ctx.LeftMargin);
    ctx.RightEdgeX = TenthsToEighths8(ctx.RightEdge);
    const TQVLayoutArray<int16_t>* lefts = nullptr;
    const TQVLayoutArray<int16_t>* rights = nullptr;
    if (ScoreViews(ctx)) {
        lefts = &piece.SystemLeftOffsets();
        rights = &piece.SystemRightOffsets();
    } else if (TQVPart* part = CursorPart(ctx)) {
        lefts = &part->SystemLeftOffsets();
        rights = &part->SystemRightOffsets();
    }
    if (lefts && ctx.SystemNumber < lefts->Count()) ctx.CurrentX += lefts->Get(ctx.SystemNumber);
    if (rights && ctx.SystemNumber < rights->Count()) ctx.RightEdgeX += rights->Get(ctx.SystemNumber);
    ctx.SystemFirstColumn = ctx.ColumnIndex;
    ctx.Tightness = 1;

    // What the system's columns change as they are taken, to start again.
    const int32_t startX = ctx.CurrentX;
    const uint16_t startEmptyPages = page.PendingEmptyPages;
    const bool startPagePassOver = ctx.PagePassOver;
    const bool startPieceFinished = ctx.PieceFinished;

    TQVLayoutArray<uint8_t>* rowFlags = RowFlags(ctx);
    const bool hideNewRows = ctx.Score->FHideNewRows;
    const bool autoMeasure = ctx.Score->AutoMeasure();
    const auto& records = piece.ColumnLayouts();
    // Takes the columns that fit; true when it stopped at one too wide.
    auto takeColumns = [&]() {
        ForEachSystemStaff(ctx, [](TQVPart&, int, TQVStaff& staff) { staff.FVisibility = 0; });
        ctx.CurrentX = startX;
        ctx.ColumnIndex = ctx.SystemFirstColumn;
        page.PendingEmptyPages = startEmptyPages;
        ctx.PagePassOver = startPagePassOver;
        ctx.PieceFinished = startPieceFinished;
        ctx.PendingSystemBreak = false;
        ctx.ColumnsTried = 0;
        // The measures carried over fill the system with those that follow
        // them: the file's break after them is passed over.
        bool passOver = StartsCarriedOver(ctx);
        for (;;) {
            ctx.Column = nullptr;
            RespaceColumn(ctx);
            // A column without a record cannot stand in a system.
            if (!ctx.Column || ctx.Column->Index != ctx.ColumnIndex) break;
            MakeLyricRoom(ctx);
            if (!TakesColumn(ctx))
                return ctx.ColumnIndex != ctx.SystemFirstColumn && !ctx.PendingSystemBreak &&
                       page.PendingEmptyPages == 0 &&
                       int64_t{ctx.CurrentX} + ctx.Column->Width >= ctx.RightEdgeX;

            int row = page.StaffNumber + (ctx.NewPieceOnPage ? 0 : 1);
            const TQVColumnLayout* column = ctx.Column;
            ForEachSystemStaff(ctx, [&](TQVPart& part, int s, TQVStaff& staff) {
                if (rowFlags && hideNewRows && !ctx.PieceFinished && row >= rowFlags->Count())
                    rowFlags->Set(row, 1);
                const TQVStaffLayout* record = StaffRecord(column, part, s);
                const bool content = record && (record->Flags & 1);
                if (!rowFlags || row >= rowFlags->Count() || !(rowFlags->Get(row) & 1) || content)
                    staff.FVisibility |= 1;
                ++row;
            });

            FixColumnPositions(ctx);
            ctx.CurrentX += ExtraSpaceAfter(ctx, ctx.ColumnIndex);
            uint16_t pageBreak = 0;
            uint8_t systemBreak = 0;
            if (StoredBreaks(ctx, ctx.ColumnIndex, pageBreak, systemBreak)) {
                PassOverFilePageBreak(ctx, pageBreak, systemBreak);
                if (systemBreak == SystemBreakKind::WhereItFits && passOver) {
                    systemBreak = 0;
                    passOver = false;
                }
                page.PendingEmptyPages = pageBreak;
                ctx.PendingSystemBreak = systemBreak != 0;
            }
            ++ctx.ColumnIndex;
            ctx.CurrentX += ctx.Column->Advance;
            if (!autoMeasure) {
                bool measures = false;
                for (int p = 0; p < piece.GetPartCount() && !measures; ++p)
                    measures = ctx.ColumnIndex < piece.GetPart(p)->GetMeasureCount();
                ctx.PieceFinished = !measures && ctx.ColumnIndex >= piece.GetColumnCount();
                if (ctx.PieceFinished) break;
            }
            if (ScoreViews(ctx) && ctx.LastChangedColumn >= 0 && ctx.ActiveWindow &&
                ctx.Score->GetPiece(ctx.ActiveWindow->FCursorPiece) == &piece &&
                ctx.ColumnIndex > ctx.LastChangedColumn)
                break;
            // Past the piece, empty measures fill the system while they take
            // room, and never more than a page of a damaged size could ask for.
            if (ctx.ColumnIndex > piece.FCalcColumnCount &&
                (ctx.Column->Width == 0 || ctx.ColumnIndex >= piece.FCalcColumnCount + MaxEmptyMeasures))
                break;
        }
        return false;
    };

    // The measures a file puts on a system stand on one system unless they
    // cannot: their notes close up as far as what is drawn lets them (the
    // system is spread again afterwards); else the system takes what fits
    // at the usual spacing.
    if (takeColumns()) {
        const int fileEnd = FileSystemEnd(ctx);
        if (fileEnd >= ctx.ColumnIndex) {
            auto again = [&](double tightness) {
                for (int c = ctx.SystemFirstColumn; c <= fileEnd && c < static_cast<int>(records.size()); ++c)
                    if (records[static_cast<size_t>(c)]) records[static_cast<size_t>(c)]->PlacedFlag = 0;
                ctx.Tightness = tightness;
                return takeColumns();
            };
            constexpr double Packed = 0.5;
            if (again(Packed) || ctx.ColumnIndex <= fileEnd) again(1);
        }
    }
    ctx.Tightness = 1;

    // A hidden-staff mark in every column of the system hides the staff.
    ForEachSystemStaff(ctx, [&](TQVPart& part, int s, TQVStaff& staff) {
        if (!(staff.FVisibility & 1)) return;
        bool shown = false;
        for (int c = ctx.SystemFirstColumn; c < ctx.ColumnIndex && !shown; ++c) {
            const TQVStaffLayout* record = StaffRecord(records[static_cast<size_t>(c)].get(), part, s);
            shown = !record || !record->Hidden;
        }
        if (!shown) staff.FVisibility = 0;
    });
    ctx.SystemEndColumn = ctx.ColumnIndex;
    ctx.ColumnIndex = ctx.SystemFirstColumn;

    bool any = false;
    ForEachSystemStaff(ctx, [&](TQVPart&, int, TQVStaff& staff) { any = any || (staff.FVisibility & 1); });
    if (!any) {
        TQVPart* first = ScoreViews(ctx) ? piece.GetPart(0) : CursorPart(ctx);
        if (first && first->GetStaffCount() > 0) first->GetStaff(0)->FVisibility |= 1;
    }
    return true;
}

} // namespace qv
