// The vertical side of a system and the settings that hold for one system:
// the piece's scale and line distances, the alignment style and spacing of
// the system, the height a system needs, its staff-row records and their
// final vertical layout (which rows are shown, and the shown row a hidden
// row stands with).
#include "layout/columnframe.h"
#include "layout/layoutnumbers.h"
#include "layout/layoutengine.h"
#include "layout/pagination.h"
#include "model/movement.h"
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

double Finite(double v) {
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

} // namespace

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
    const double space = page ? Finite(page->TenthsMM(PageDim::LineSpace)) : 0;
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
        const double v = second ? Finite(second->TenthsMM(PageDim::Interval)) : 0;
        if (v != 0) return v;
    }
    if (ctx.Piece) {
        const double v = Finite(ctx.Piece->Data().Extended(PieceRec::StaffInterval));
        if (v != 0) return v;
    }
    const TQVPage* page = score.Page();
    return page ? Finite(page->TenthsMM(PageDim::Interval)) : 0;
}

double SystemInterval(const PaginationContext& ctx) {
    const TQVScore& score = *ctx.Score;
    if (IsPartViewStyle(ctx.ViewStyle) && PartViewsOwnScale(score)) {
        const double v = Finite(score.Settings().Extended(ScoreRec::PartSystemInterval));
        if (v != 0) return v;
    }
    if (ctx.Piece) {
        const double v = Finite(ctx.Piece->Data().Extended(PieceRec::SystemInterval));
        if (v != 0) return v;
    }
    return Finite(score.Settings().Extended(ScoreRec::SystemInterval));
}

void SystemSettings(PaginationContext& ctx) {
    const TQVScore& score = *ctx.Score;
    const TQVPiece* piece = ctx.Piece;
    const bool countMeasures = (ctx.Style & LayoutStyle::CountMeasures) != 0;
    if (piece && piece->NoteSpacingMode() != 0) {
        ctx.AlignStyle = piece->NoteSpacingMode();
        ctx.NoteSpacing = Finite(piece->NoteSpacing()) * 96 / 254;
    } else {
        ctx.AlignStyle = score.Align();
        ctx.NoteSpacing = Finite(score.NoteSpacing()) * 96 / 254;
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
    const TQVScore& score = *ctx.Score;
    const double staffInterval = StaffInterval(ctx);
    const double systemInterval = SystemInterval(ctx);
    const double tabFactor = TabFactor(score);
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
    for (int i = first; i <= last; ++i) {
        TQVCalcStaff& row = *rows[static_cast<size_t>(i)];
        if (!(allHidden || (row.Flags & 1))) continue;
        allHidden = false;
        const TQVStaff* staff = row.Staff;
        const double staffScale = staff ? StaffScaleOf(*staff) : 100;
        if (offsets && row.Number < offsets->Count())
            ctx.CurrentY += offsets->Get(row.Number) * 254.0 / 96 / 8;
        row.Top = TenthsToEighths8(ctx.CurrentY);
        row.Y = ctx.CurrentY;
        if (previous) {
            const int32_t middle = static_cast<int32_t>((int64_t{previous->Bottom} + row.Top) / 2);
            row.GapAbove = middle;
            previous->GapBelow = middle;
        } else {
            row.GapAbove = row.Top - interval8;
        }
        const double height = ctx.PieceScale != 100 || staffScale != 100
                                  ? ctx.PieceScale * ctx.LineSpace * staffScale * 4 / 10000
                                  : ctx.LineSpace * 4;
        ctx.CurrentY += height;
        row.Bottom = TenthsToEighths8(ctx.CurrentY);

        const int lines = staff ? staff->LineCount() : 5;
        auto widen = [&](int32_t needed) {
            if (row.Bottom - row.Top < needed) {
                const int32_t missing = needed - (row.Bottom - row.Top);
                row.Top -= missing / 2;
                row.Bottom = row.Top + needed;
            }
        };
        if (staff && IsTablature(*staff)) {
            const int32_t tab = ctx.TabLineDistance;
            const int32_t h =
                RoundI32(staffScale * ctx.PieceScale * ctx.LineSpace * tabFactor * 96 / 2540000 + 0.0001) *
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
            widen(h + 2 * k);
            row.Inner[2] = row.Top + k;
            row.Inner[3] = row.Bottom - k;
            row.Inner[0] = lines == 1 ? row.Top + tab : row.Top + k;
            row.Inner[1] = lines == 1 ? row.Bottom - tab : row.Bottom - k;
        } else {
            const int32_t h = RoundI32(ctx.LineSpace * 96 * ctx.PieceScale * staffScale / 2540000 + 0.0001) *
                              (lines - 1) * 8;
            const int32_t inset = lines >= 1 && lines <= 3 ? ctx.LineDistance : 0;
            widen(h + 2 * inset);
            row.Inner[2] = row.Top;
            row.Inner[3] = row.Bottom;
            row.Inner[0] = row.Top + inset;
            row.Inner[1] = row.Bottom - inset;
        }
        row.GapBelow = interval8 + row.Bottom;

        double distance;
        const TQVPart* part = staff ? staff->Part() : nullptr;
        const double partInterval = part ? Finite(part->Data().Extended(PartRec::StaffInterval)) : 0;
        const bool lastOfPart = part && staff->StaffIndex() == part->GetStaffCount() - 1;
        if (i == lastLaidOut && systemInterval != 0)
            distance = ctx.PieceScale != 100 ? systemInterval * ctx.PieceScale / 100 : systemInterval;
        else if (partInterval != 0 && !lastOfPart)
            distance = ctx.PieceScale != 100 ? partInterval * ctx.PieceScale / 100 : partInterval;
        else if (ctx.PieceScale != 100 || staffScale != 100)
            distance = staffInterval * ctx.PieceScale * staffScale / 10000;
        else
            distance = staffInterval;
        ctx.CurrentY += distance;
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
