// The vertical side of a system and the settings that hold for one system:
// the piece's scale and line distances, the alignment style and spacing of
// the system, the height a system needs, its staff-row records and their
// final vertical layout (which rows are shown, and the shown row a hidden
// row stands with).
#include "layout/columnframe.h"
#include "layout/layoutnumbers.h"
#include "layout/layoutengine.h"
#include "layout/pagination.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/page.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/voice.h"
#include "platform/base/units.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

double RowsFinite(double v) {
    return std::isfinite(v) ? v : 0;
}

bool PartViewsOwnScale(const TQVScore& score) {
    return score.Settings().U8(ScoreRec::PartOwnScale) != 0;
}

double StaffScaleOf(const TQVStaff& staff) {
    const double s = staff.Scale();
    return std::isfinite(s) && s > 0 ? s : 100;
}

bool IsTablature(const TQVStaff& staff) {
    return staff.Tablature();
}

double TabFactor(const TQVScore& score) {
    const double f = score.Settings().Double(ScoreRec::TabLineDistance);
    return std::isfinite(f) && f > 0 ? f : 1;
}

// The per-row vertical offsets (eighths) of the piece in the score views, of
// the cursor part in the part views.
const TQVLayoutArray<int16_t>* RowOffsets(const PaginationContext& ctx) {
    if (ScoreViews(ctx)) return ctx.Piece ? &ctx.Piece->RowOffsets() : nullptr;
    TQVPart* part = CursorPart(ctx);
    return part ? &part->RowOffsets() : nullptr;
}

bool ShowsStaff(const PaginationContext& ctx, const TQVStaff& staff) {
    return ctx.EffectiveViewStyle != TQVViewStyle::vsVoice || staff.HasVoiceOf(ctx.ActiveVoice);
}

// The nearest laid-out row of the system for a row that is not, looked for
// backwards then forwards among the rows that satisfy a test. With no row
// shown, the first row is the one laid out.
template <class Same>
TQVCalcStaff* NearestShown(const PaginationContext& ctx, int index, bool noneShown, Same&& same) {
    const TQVCalcSystem& system = *ctx.System;
    auto& rows = ctx.Page->Staves;
    auto usable = [&](int i) {
        const TQVCalcStaff& r = *rows[static_cast<size_t>(i)];
        const bool laidOut = (r.Flags & 1) || (noneShown && i == system.FirstStaffRow);
        return laidOut && same(r);
    };
    for (int i = index - 1; i >= system.FirstStaffRow; --i)
        if (usable(i)) return rows[static_cast<size_t>(i)].get();
    for (int i = index + 1; i <= system.LastStaffRow; ++i)
        if (usable(i)) return rows[static_cast<size_t>(i)].get();
    return nullptr;
}

// Eighths as tenths of a millimetre.
double RowEighthsToTenths(int64_t v) {
    return static_cast<double>(v) * 254 / 96 / 8;
}

// The height of a staff's four line spaces (tenths of a millimetre): every
// staff counts four, whatever its line count.
double StaffHeight(const PaginationContext& ctx, const TQVStaff* staff) {
    const double staffScale = staff ? StaffScaleOf(*staff) : 100;
    return ctx.PieceScale != 100 || staffScale != 100
               ? ctx.PieceScale * ctx.LineSpace * staffScale * 4 / 10000
               : ctx.LineSpace * 4;
}

// The height (eighths) a row's lines need, with the room a staff of few
// lines keeps round them, and the inset of its outer lines (the room of a
// tablature staff, the line distance of a standard staff of 1 to 3 lines).
struct TLineHeight {
    int32_t Height = 0;
    int32_t Inset = 0;
};

TLineHeight LinesHeight(const PaginationContext& ctx, const TQVStaff* staff) {
    const double staffScale = staff ? StaffScaleOf(*staff) : 100;
    const int lines = staff ? staff->LineCount() : 5;
    if (staff && IsTablature(*staff)) {
        const int32_t tab = ctx.TabLineDistance;
        const int32_t h =
            RoundI32(staffScale * ctx.PieceScale * ctx.LineSpace * TabFactor(*ctx.Score) * 96 / 2540000 +
                     0.0001) *
            (lines - 1) * 8;
        int32_t k = 0;
        switch (lines) {
        case 1:
            k = tab * 2;
            break;
        case 2:
            k = tab * 3 / 2;
            break;
        case 3:
            k = tab;
            break;
        case 4:
            k = tab / 2;
            break;
        default:
            break;
        }
        return {h + 2 * k, k};
    }
    const int32_t h =
        RoundI32(ctx.LineSpace * 96 * ctx.PieceScale * staffScale / 2540000 + 0.0001) * (lines - 1) * 8;
    const int32_t inset = lines >= 1 && lines <= 3 ? ctx.LineDistance : 0;
    return {h + 2 * inset, inset};
}

// The distance from a row's bottom line to the next row's top line (tenths
// of a millimetre): below the system's last row the system interval.
double DistanceBelow(const PaginationContext& ctx, const TQVStaff* staff, bool lastOfSystem) {
    const double systemInterval = SystemInterval(ctx);
    const double staffScale = staff ? StaffScaleOf(*staff) : 100;
    const TQVPart* part = staff ? staff->Part() : nullptr;
    const double partInterval = part ? RowsFinite(part->Data().Extended(PartRec::StaffInterval)) : 0;
    const bool lastOfPart = part && staff->StaffIndex() == part->GetStaffCount() - 1;
    if (lastOfSystem && systemInterval != 0)
        return ctx.PieceScale != 100 ? systemInterval * ctx.PieceScale / 100 : systemInterval;
    if (partInterval != 0 && !lastOfPart)
        return ctx.PieceScale != 100 ? partInterval * ctx.PieceScale / 100 : partInterval;
    const double staffInterval = StaffInterval(ctx);
    if (ctx.PieceScale != 100 || staffScale != 100)
        return staffInterval * ctx.PieceScale * staffScale / 10000;
    return staffInterval;
}

// The room kept between the contents of neighbouring rows (eighths).
int32_t ContentGap(const PaginationContext& ctx) {
    return std::max<int32_t>(ctx.LineDistance / 2, 8);
}

int32_t RoomAt(const std::vector<int32_t>& room, int offset) {
    return offset >= 0 && static_cast<size_t>(offset) < room.size() ? room[static_cast<size_t>(offset)] : 0;
}

// The staves of the system being placed that get rows of their own, in
// system order: the shown ones, else the first (RowStaves).
const std::vector<TQVStaff*>& LaidOutStaves(PaginationContext& ctx) {
    std::vector<TQVStaff*>& staves = ctx.RowStaves;
    staves.clear();
    TQVStaff* first = nullptr;
    auto add = [&](TQVPart* part) {
        if (!part) return;
        for (int s = 0; s < part->GetStaffCount(); ++s) {
            TQVStaff* staff = part->GetStaff(s);
            if (!staff || !ShowsStaff(ctx, *staff)) continue;
            if (!first) first = staff;
            if (part->Visible() && (staff->FVisibility & 1)) staves.push_back(staff);
        }
    };
    if (ScoreViews(ctx)) {
        if (ctx.Piece)
            for (int p = 0; p < ctx.Piece->GetPartCount(); ++p)
                add(ctx.Piece->GetPart(p));
    } else {
        add(CursorPart(ctx));
    }
    if (staves.empty() && first) staves.push_back(first);
    return staves;
}

// The stem of a beamed note of a voice across two staves: its beam stands
// between the staves, where the stem ends; the stem's own length says
// nothing of the room the row needs.
bool StemBetweenStaves(const TQVCalcItem& item) {
    if (item.Kind != CalcKind::Stem) return false;
    const auto* note = dynamic_cast<const TQVNote*>(item.Item);
    if (!note || note->FBeamGroup == 0) return false;
    const TQVMeasure* measure = note->GetMeasure();
    const TQVPart* part = measure ? measure->Part() : nullptr;
    const TQVStaff* staff = part ? part->GetStaff(note->VoiceCode() >> 4) : nullptr;
    const int index = note->VoiceCode() & 15;
    const TQVVoice* voice = staff && index < staff->GetVoiceCount() ? staff->GetVoice(index) : nullptr;
    return voice && voice->SecondStaff();
}

// A slur from a note of one staff to a note of another: it runs between
// the staves and asks for no room there.
bool CurveBetweenStaves(const TQVCalcItem& item) {
    const auto* liga = dynamic_cast<const TQVLiga*>(item.Item);
    if (!liga || liga->ItemType() != itLiga) return false;
    const auto* note = dynamic_cast<const TQVNote*>(liga->Owner());
    return note && (liga->Data().U8(LigaRec::EndVoice) >> 4) != (note->VoiceCode() >> 4);
}

// Where the music of a page may start (tenths of a millimetre): below the
// top margin, and below the texts of the page's upper third (a title
// block, a file's credits), so that notes high above the first staff do not
// run into them.
double TopOfMusic(const PaginationContext& ctx) {
    double top = ctx.TopMargin;
    if (!ctx.Page) return top;
    const TQVCalcPage& page = *ctx.Page;
    const int32_t third = ctx.PageHeight8 / 3;
    const size_t count = std::min<size_t>(page.ItemCount, page.Items.size());
    for (size_t i = 0; i < count; ++i) {
        const TQVCalcItem* item = page.Items[i].get();
        if (!item || !item->Item || item->Item->ItemType() != itText) continue;
        if (item->Rect.Bottom <= item->Rect.Top || item->Rect.Bottom > third) continue;
        top = std::max(top, RowEighthsToTenths(int64_t{item->Rect.Bottom} + ContentGap(ctx)));
    }
    return top;
}

// The per-row offset (tenths of a millimetre) a staff's row takes before it.
double RowShift(const PaginationContext& ctx, const TQVStaff& staff) {
    const TQVLayoutArray<int16_t>* offsets = RowOffsets(ctx);
    const int row = ctx.Page->StaffNumber + staff.FRowIndex + (ctx.NewPieceOnPage ? 0 : 1);
    return offsets && row >= 0 && row < offsets->Count() ? offsets->Get(row) * 254.0 / 96 / 8 : 0;
}

// The gaps of the system being placed (GapsGiven, GapsNeeded): above each
// laid-out row (from the page's previous row, or from the top margin for the
// page's first) and below its last row; the distance its settings give and
// the distance its contents need.
void SystemGaps(PaginationContext& ctx) {
    ctx.GapsGiven.clear();
    ctx.GapsNeeded.clear();
    const std::vector<TQVStaff*>& staves = LaidOutStaves(ctx);
    if (staves.empty() || !ctx.Page) return;
    auto add = [&](double given, double needed) {
        ctx.GapsGiven.push_back(given);
        ctx.GapsNeeded.push_back(needed);
    };
    const int32_t g = ContentGap(ctx);
    const TQVCalcStaff* previous = ctx.LastRow;
    const int32_t firstAbove = RoomAt(ctx.RowAbove, staves.front()->FRowIndex);
    if (previous) {
        const int32_t below = std::max<int32_t>(previous->ItemBottom - (previous->Bottom - previous->Top), 0);
        add(ctx.CurrentY + RowShift(ctx, *staves.front()) - RowEighthsToTenths(previous->Bottom),
            RowEighthsToTenths(int64_t{below} + firstAbove + g));
    } else {
        const double top = TopOfMusic(ctx);
        add(ctx.CurrentY + RowShift(ctx, *staves.front()) - top, RowEighthsToTenths(firstAbove));
    }
    for (size_t i = 1; i < staves.size(); ++i) {
        const int32_t below = RoomAt(ctx.RowBelow, staves[i - 1]->FRowIndex);
        const int32_t above = RoomAt(ctx.RowAbove, staves[i]->FRowIndex);
        add(DistanceBelow(ctx, staves[i - 1], false) + RowShift(ctx, *staves[i]),
            RowEighthsToTenths(int64_t{below} + above + g));
    }
    add(DistanceBelow(ctx, staves.back(), true),
        RowEighthsToTenths(int64_t{RoomAt(ctx.RowBelow, staves.back()->FRowIndex)} + g));
}

// A gap as the system's squeeze leaves it.
double SqueezedGap(double given, double needed, double squeeze) {
    const double full = std::max(given, needed);
    return squeeze >= 0 ? needed + (full - needed) * std::min(squeeze, 1.0)
                        : needed * std::max(1 + squeeze, 0.0);
}

} // namespace

void MeasureRowContents(PaginationContext& ctx) {
    ctx.RowAbove.clear();
    ctx.RowBelow.clear();
    ctx.RowSqueeze = 1;
    if (!ctx.Piece || ctx.Piece->Separate()) return;
    // The height of each row's lines by its offset, for the items measured
    // from the bottom line.
    std::vector<int32_t>& heights = ctx.RowHeights;
    heights.clear();
    for (const TQVStaff* staff : LaidOutStaves(ctx)) {
        const size_t at = static_cast<size_t>(std::max(staff->FRowIndex, 0));
        if (at >= heights.size()) heights.resize(at + 1, 0);
        heights[at] = std::max(TenthsToEighths8(StaffHeight(ctx, staff)), LinesHeight(ctx, staff).Height);
    }
    const auto& records = ctx.Piece->ColumnLayouts();
    const int end =
        std::min<int>({ctx.SystemEndColumn, ctx.Piece->FCalcColumnCount, static_cast<int>(records.size())});
    // Beyond what a page can hold: damaged offsets are held to it.
    constexpr int64_t MaxReach = 1 << 20;
    for (int i = std::max(ctx.ColumnIndex, 0); i < end; ++i) {
        const TQVColumnLayout* column = records[static_cast<size_t>(i)].get();
        if (!column) continue;
        const size_t count = std::min<size_t>({column->ItemCount, column->ItemsDone, column->Items.size()});
        for (size_t k = 0; k < count; ++k) {
            const TQVCalcItem* item = column->Items[k].get();
            if (!item || (item->Flags & (CalcFlag::Hidden | CalcFlag::PageItem)) ||
                item->Kind == CalcKind::BarLine || StemBetweenStaves(*item) || CurveBetweenStaves(*item))
                continue;
            const uint16_t code = AnchorYOf(item->Anchor);
            if (code != AnchorY::SystemTop && code != AnchorY::SystemSecond && code != AnchorY::Staff)
                continue;
            if (item->StaffRow < 0 || static_cast<size_t>(item->StaffRow) >= heights.size()) continue;
            const size_t row = static_cast<size_t>(item->StaffRow);
            const int64_t h = heights[row];
            int64_t top = item->Rect.Top;
            int64_t bottom = item->Rect.Bottom;
            if (code == AnchorY::SystemSecond) top += h;
            if (code != AnchorY::SystemTop) bottom += h;
            if (top > bottom) std::swap(top, bottom);
            if (ctx.RowAbove.size() <= row) {
                ctx.RowAbove.resize(row + 1, 0);
                ctx.RowBelow.resize(row + 1, 0);
            }
            ctx.RowAbove[row] = static_cast<int32_t>(std::clamp<int64_t>(-top, ctx.RowAbove[row], MaxReach));
            ctx.RowBelow[row] =
                static_cast<int32_t>(std::clamp<int64_t>(bottom - h, ctx.RowBelow[row], MaxReach));
        }
    }
}

double ContentRoom(PaginationContext& ctx) {
    SystemGaps(ctx);
    double extra = 0;
    for (size_t i = 0; i < ctx.GapsGiven.size(); ++i)
        extra += std::max(ctx.GapsNeeded[i] - ctx.GapsGiven[i], 0.0);
    return extra;
}

double SystemRowsHeight(PaginationContext& ctx) {
    SystemGaps(ctx);
    const std::vector<TQVStaff*>& staves = ctx.RowStaves;
    const std::vector<double>& given = ctx.GapsGiven;
    const std::vector<double>& needed = ctx.GapsNeeded;
    if (staves.empty() || given.size() != staves.size() + 1) return 0;
    // From CurrentY: what the first gap adds to the distance already run.
    double height = std::max(needed.front(), given.front()) - given.front() + RowShift(ctx, *staves.front());
    // A row whose lines need more than four line spaces grows round them:
    // from its top to its bottom, half of what it grows by more.
    for (const TQVStaff* staff : staves) {
        const int32_t h = TenthsToEighths8(StaffHeight(ctx, staff));
        const int32_t lines = LinesHeight(ctx, staff).Height;
        height += std::max(StaffHeight(ctx, staff), RowEighthsToTenths(lines - (lines - h) / 2));
    }
    for (size_t i = 1; i < given.size(); ++i)
        height += std::max(given[i], needed[i]);
    return height;
}

double SqueezeSystemRows(PaginationContext& ctx, double available) {
    ctx.RowSqueeze = 1;
    const double height = SystemRowsHeight(ctx);
    const double over = height - available;
    if (!(over > 0) || ctx.GapsGiven.empty()) return height;
    double slack = 0;
    double needed = 0;
    // The distance from the top margin stays: the page's titles stand there.
    for (size_t i = 1; i < ctx.GapsGiven.size(); ++i) {
        slack += std::max(ctx.GapsGiven[i], ctx.GapsNeeded[i]) - ctx.GapsNeeded[i];
        needed += ctx.GapsNeeded[i];
    }
    if (slack >= over) {
        ctx.RowSqueeze = 1 - over / slack;
        return available;
    }
    // Closing the gaps to what the contents need is not enough: the
    // contents' room gives way, the staves stay on the page.
    if (needed <= 0) {
        ctx.RowSqueeze = 0;
        return height - slack;
    }
    ctx.RowSqueeze = -std::min((over - slack) / needed, 1.0);
    return height - slack + ctx.RowSqueeze * needed;
}

double PieceScaleOf(const PaginationContext& ctx) {
    const TQVScore& score = *ctx.Score;
    if (ctx.Piece) return ColumnScale(score, *ctx.Piece);
    auto usable = [](double v) { return std::isfinite(v) && Round(v) != 0; };
    if (IsPartViewStyle(ctx.ViewStyle) && PartViewsOwnScale(score) && usable(score.ScaleP()))
        return score.ScaleP();
    return usable(score.Scale()) ? score.Scale() : 100;
}

void PieceDistances(PaginationContext& ctx) {
    if (!ctx.Piece && ctx.PieceIndex >= 0 && ctx.PieceIndex < ctx.Score->GetPieceCount())
        ctx.Piece = ctx.Score->GetPiece(ctx.PieceIndex);
    ctx.PieceScale = PieceScaleOf(ctx);
    const TQVPage* page = ctx.Score->GetViewPage(0);
    const double space = page ? RowsFinite(page->TenthsMM(PageDim::LineSpace)) : 0;
    ctx.LineDistance = RoundI32(space * 96 * ctx.PieceScale / 25400 + 0.0001) * 8;
    ctx.TabLineDistance = RoundI32(space * TabFactor(*ctx.Score) * 96 * ctx.PieceScale / 25400 + 0.0001) * 8;
    ctx.Items.Piece = ctx.Piece;
    ctx.Items.PieceIndex = ctx.PieceIndex;
    ctx.Items.Scale = ctx.PieceScale;
}

double StaffInterval(const PaginationContext& ctx) {
    const TQVScore& score = *ctx.Score;
    if (IsPartViewStyle(ctx.ViewStyle) && PartViewsOwnScale(score)) {
        const TQVPage* second = score.SecondPage();
        const double v = second ? RowsFinite(second->TenthsMM(PageDim::Interval)) : 0;
        if (v != 0) return v;
    }
    if (ctx.Piece) {
        const double v = RowsFinite(ctx.Piece->Data().Extended(PieceRec::StaffInterval));
        if (v != 0) return v;
    }
    const TQVPage* page = score.Page();
    return page ? RowsFinite(page->TenthsMM(PageDim::Interval)) : 0;
}

double SystemInterval(const PaginationContext& ctx) {
    const TQVScore& score = *ctx.Score;
    if (IsPartViewStyle(ctx.ViewStyle) && PartViewsOwnScale(score)) {
        const double v = RowsFinite(score.Settings().Extended(ScoreRec::PartSystemInterval));
        if (v != 0) return v;
    }
    if (ctx.Piece) {
        const double v = RowsFinite(ctx.Piece->Data().Extended(PieceRec::SystemInterval));
        if (v != 0) return v;
    }
    return RowsFinite(score.Settings().Extended(ScoreRec::SystemInterval));
}

void SystemSettings(PaginationContext& ctx) {
    const TQVScore& score = *ctx.Score;
    const TQVPiece* piece = ctx.Piece;
    const bool countMeasures = (ctx.Style & LayoutStyle::CountMeasures) != 0;
    if (piece && piece->NoteSpacingMode() != 0) {
        ctx.AlignStyle = piece->NoteSpacingMode();
        ctx.NoteSpacing = RowsFinite(piece->NoteSpacing()) * 96 / 254;
    } else {
        ctx.AlignStyle = score.Align();
        ctx.NoteSpacing = RowsFinite(score.NoteSpacing()) * 96 / 254;
    }
    ctx.MeasuresPerSystem =
        countMeasures && ctx.AlignStyle > 50 && ctx.AlignStyle < 100 ? ctx.AlignStyle - 50 : 10000;
    ctx.NoteInterval = score.NoteInterval();
    ctx.SystemAlignFlag = false;

    TQVSystemAlignment* alignment = nullptr;
    if (ScoreViews(ctx)) {
        if (piece) alignment = &ctx.Piece->SystemAlignment();
    } else if (TQVPart* part = CursorPart(ctx)) {
        alignment = &part->SystemAlignment();
    }
    if (alignment && ctx.SystemNumber >= 0 && ctx.SystemNumber < alignment->Count()) {
        const uint8_t c = alignment->GetByte(ctx.SystemNumber);
        if (c != 0) {
            if (c & 0x7F) ctx.AlignStyle = c & 0x7F;
            const int32_t spacing = alignment->GetValue(ctx.SystemNumber);
            if (spacing > 0) ctx.NoteSpacing = spacing * 96.0 / 254;
            if (ctx.AlignStyle >= 10 && ctx.AlignStyle <= 49)
                ctx.MeasuresPerSystem = ctx.AlignStyle - 10;
            else if (countMeasures && ctx.AlignStyle > 50 && ctx.AlignStyle < 100)
                ctx.MeasuresPerSystem = ctx.AlignStyle - 50;
            ctx.SystemAlignFlag = (c & 0x80) != 0;
        }
    }
    ctx.AlignStyle &= 0x7F;
    if (ctx.AlignStyle < 2) ctx.AlignStyle = score.Align() & 0x7F;
    if (ctx.Style & LayoutStyle::Proportional)
        ctx.NoteInterval = 0;
    else if (ctx.AlignStyle >= 10 && ctx.AlignStyle <= 49)
        ctx.NoteInterval = (ctx.AlignStyle - 10) * 8;
    ctx.NoteInterval23 = ctx.NoteInterval * 2 / 3;
    if (piece && piece->Separate() && ctx.AlignStyle >= 100) ctx.AlignStyle = 50;
    if (ctx.AlignStyle >= 50 && ctx.AlignStyle <= 100 && ctx.NoteSpacing == 0)
        ctx.NoteSpacing = (ctx.AlignStyle - 50) * 8;
}

void MeasureSystemHeight(PaginationContext& ctx, bool onlyShown) {
    TQVPart* part = ctx.Part;
    if (!part || !ctx.Piece) return;
    const double staffInterval = StaffInterval(ctx);
    const double systemInterval = SystemInterval(ctx);
    const TQVLayoutArray<int16_t>* offsets = RowOffsets(ctx);
    const bool lastPart = part->PartIndex() == ctx.Piece->GetPartCount() - 1;
    for (int s = 0; s < part->GetStaffCount(); ++s) {
        const TQVStaff& staff = *part->GetStaff(s);
        if (onlyShown && !(staff.FVisibility & 1)) continue;
        if (!ShowsStaff(ctx, staff)) continue;
        const int row = ctx.Page->StaffNumber + staff.FRowIndex + (ctx.NewPieceOnPage ? 0 : 1);
        if (offsets && row >= 0 && row < offsets->Count())
            ctx.SystemHeight += offsets->Get(row) * 254.0 / 96 / 8;
        const bool lastStaff = s == part->GetStaffCount() - 1;
        const double d = systemInterval != 0 && lastStaff && lastPart ? systemInterval : staffInterval;
        const double staffScale = StaffScaleOf(staff);
        if (ctx.PieceScale != 100 || staffScale != 100)
            ctx.SystemHeight +=
                ctx.PieceScale * ctx.LineSpace * staffScale * 4 / 10000 + d * ctx.PieceScale / 100;
        else
            ctx.SystemHeight += d + ctx.LineSpace * 4;
    }
}

namespace {

void AddRows(PaginationContext& ctx, bool separate) {
    TQVPart* part = ctx.Part;
    TQVCalcSystem& system = *ctx.System;
    TQVCalcPage& page = *ctx.Page;
    const size_t index = static_cast<size_t>(std::max(part->PartIndex(), 0));
    TQVCalcSystemPart& record = RecordAt(system.Parts, index);
    record.Part = part;
    record.System = &system;
    record.FirstStaffRow = page.StaffCount;
    const TQVScore& score = *ctx.Score;
    const TQVLayoutArray<int16_t>* lefts = nullptr;
    const TQVLayoutArray<int16_t>* rights = nullptr;
    if (ScoreViews(ctx)) {
        lefts = &ctx.Piece->SystemLeftOffsets();
        rights = &ctx.Piece->SystemRightOffsets();
    } else if (TQVPart* cursor = CursorPart(ctx)) {
        lefts = &cursor->SystemLeftOffsets();
        rights = &cursor->SystemRightOffsets();
    }
    for (int s = 0; s < part->GetStaffCount(); ++s) {
        TQVStaff* staff = part->GetStaff(s);
        if (!separate && !ShowsStaff(ctx, *staff)) continue;
        TQVCalcStaff& row = NewStaffRow(ctx);
        row.SystemPart = &record;
        row.Staff = staff;
        if (separate) {
            if (part->Visible()) row.Flags |= 1;
            system.Flags |= 1;
            row.Number = static_cast<uint16_t>(std::clamp(staff->FRowIndex, 0, 0xFFFF));
        } else if (part->Visible() && (staff->FVisibility & 1)) {
            row.Flags |= 1;
            system.Flags |= 1;
        }
        const double factor = IsTablature(*staff) ? TabFactor(score) : 1;
        row.LineDistance = static_cast<uint16_t>(std::clamp(
            RoundI32(ctx.LineSpace * factor * 96 * StaffScaleOf(*staff) * ctx.PieceScale / 2540000 + 0.0001) *
                8,
            0, 0xFFFF));
        if (separate) {
            row.Left = system.Left;
            row.Right = TenthsToEighths8(ctx.RightEdge);
        } else {
            row.Left = TenthsToEighths8(ctx.LeftMargin);
            row.Right = TenthsToEighths8(ctx.RightEdge);
        }
        if (lefts && system.Number < lefts->Count()) row.Left += lefts->Get(system.Number);
        if (rights && system.Number < rights->Count()) row.Right += rights->Get(system.Number);
        system.Left = row.Left;
        system.Right = row.Right;
        system.LastStaffRow = page.StaffCount;
        ++page.StaffCount;
    }
    record.LastStaffRow = static_cast<uint16_t>(std::max(page.StaffCount - 1, 0));
}

} // namespace

void AddStaffRows(PaginationContext& ctx) {
    if (ctx.Part && ctx.System) AddRows(ctx, false);
}

void AddSeparateStaffRows(PaginationContext& ctx) {
    if (ctx.Part && ctx.System) AddRows(ctx, true);
}

void LayOutSystemRows(PaginationContext& ctx) {
    TQVCalcSystem& system = *ctx.System;
    TQVCalcPage& page = *ctx.Page;
    auto& rows = page.Staves;
    const int first = system.FirstStaffRow;
    const int last = std::min<int>(system.LastStaffRow, page.StaffCount - 1);
    if (first > last) return;
    const int32_t interval8 = TenthsToEighths8(ctx.Interval);
    const TQVLayoutArray<int16_t>* offsets = RowOffsets(ctx);
    const bool separate = ctx.Piece && ctx.Piece->Separate();

    // The last row laid out takes the system interval below it: the last
    // shown row, or the first row when none is shown.
    int lastLaidOut = first;
    for (int i = first; i <= last; ++i)
        if (rows[static_cast<size_t>(i)]->Flags & 1) lastLaidOut = i;

    bool allHidden = true;
    for (int i = first; i <= last; ++i)
        if (rows[static_cast<size_t>(i)]->Flags & 1) allHidden = false;
    const bool noneShown = allHidden;

    TQVCalcStaff* previous = separate ? nullptr : ctx.LastRow;
    const int32_t contentGap = ContentGap(ctx);
    for (int i = first; i <= last; ++i) {
        TQVCalcStaff& row = *rows[static_cast<size_t>(i)];
        if (!(allHidden || (row.Flags & 1))) continue;
        allHidden = false;
        const TQVStaff* staff = row.Staff;
        if (offsets && row.Number < offsets->Count())
            ctx.CurrentY += offsets->Get(row.Number) * 254.0 / 96 / 8;
        // The row keeps clear of the contents of the row above it (the
        // page's top margin for the page's first row).
        const int offset = staff ? staff->FRowIndex : 0;
        const int32_t above = separate ? 0 : RoomAt(ctx.RowAbove, offset);
        const int32_t below = separate ? 0 : RoomAt(ctx.RowBelow, offset);
        if (!separate) {
            double base = previous ? ctx.TopMargin : TopOfMusic(ctx);
            double needed = RowEighthsToTenths(above);
            if (previous) {
                const int32_t previousBelow =
                    std::max<int32_t>(previous->ItemBottom - (previous->Bottom - previous->Top), 0);
                base = RowEighthsToTenths(previous->Bottom);
                needed = RowEighthsToTenths(int64_t{previousBelow} + above + contentGap);
            }
            const double given = ctx.CurrentY - base;
            // A squeeze closes the gaps between rows, not the one below the
            // top margin.
            const double squeeze = previous ? ctx.RowSqueeze : 1;
            if (given < needed || squeeze != 1) ctx.CurrentY = base + SqueezedGap(given, needed, squeeze);
        }
        row.Top = TenthsToEighths8(ctx.CurrentY);
        row.Y = ctx.CurrentY;
        if (previous) {
            const int32_t middle = static_cast<int32_t>((int64_t{previous->Bottom} + row.Top) / 2);
            row.GapAbove = middle;
            previous->GapBelow = middle;
        } else {
            row.GapAbove = row.Top - interval8;
        }
        ctx.CurrentY += StaffHeight(ctx, staff);
        row.Bottom = TenthsToEighths8(ctx.CurrentY);

        const TLineHeight lines = LinesHeight(ctx, staff);
        if (row.Bottom - row.Top < lines.Height) {
            const int32_t missing = lines.Height - (row.Bottom - row.Top);
            row.Top -= missing / 2;
            row.Bottom = row.Top + lines.Height;
        }
        const int32_t k = lines.Inset;
        if (staff && IsTablature(*staff)) {
            const int count = staff->LineCount();
            row.Inner[2] = row.Top + k;
            row.Inner[3] = row.Bottom - k;
            row.Inner[0] = count == 1 ? row.Top + ctx.TabLineDistance : row.Top + k;
            row.Inner[1] = count == 1 ? row.Bottom - ctx.TabLineDistance : row.Bottom - k;
        } else {
            row.Inner[2] = row.Top;
            row.Inner[3] = row.Bottom;
            row.Inner[0] = row.Top + k;
            row.Inner[1] = row.Bottom - k;
        }
        row.GapBelow = interval8 + row.Bottom;
        row.ItemTop = -above;
        row.ItemBottom = row.Bottom - row.Top + below;

        ctx.CurrentY += DistanceBelow(ctx, staff, i == lastLaidOut);
        row.Y = ctx.CurrentY - row.Y;
        ctx.LastRowBottom = row.Bottom;
        previous = &row;
        if (!separate) ctx.LastRow = &row;
    }

    // Rows not shown stand with the nearest shown row: of the part, of the
    // staff group, of the system.
    for (int i = first; i <= last; ++i) {
        TQVCalcStaff& row = *rows[static_cast<size_t>(i)];
        if ((row.Flags & 1) || (noneShown && i == first)) continue;
        TQVCalcStaff* link = NearestShown(
            ctx, i, noneShown, [&](const TQVCalcStaff& r) { return r.SystemPart == row.SystemPart; });
        if (!link && row.Staff)
            link = NearestShown(ctx, i, noneShown, [&](const TQVCalcStaff& r) {
                return r.Staff && r.Staff->Group() == row.Staff->Group();
            });
        if (!link) link = NearestShown(ctx, i, noneShown, [](const TQVCalcStaff&) { return true; });
        if (link) row.Link = link;
    }

    const size_t parts = ctx.Piece ? std::min<size_t>(system.Parts.size(), ctx.Piece->GetPartCount()) : 0;
    for (size_t p = 0; p < parts; ++p) {
        TQVCalcSystemPart& part = *system.Parts[p];
        if (!part.Part) continue;
        part.Flags |= 1;
        for (int i = part.FirstStaffRow; i <= part.LastStaffRow && i < page.StaffCount; ++i)
            if (rows[static_cast<size_t>(i)]->Flags & 1) part.Flags &= static_cast<uint8_t>(~1);
    }
}

} // namespace qv
