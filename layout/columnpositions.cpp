// A column's place in its system: the room of the clef and key signature
// shown at a system's start and of the instrument names before it
// (SystemStartWidths), and the final x of every tick of a column taken into a
// system (FixColumnPositions). A fixed column keeps its positions until it
// is laid out again.
#include "layout/columnhelpers.h"
#include "layout/layoutnumbers.h"
#include "layout/layoutengine.h"
#include "layout/measurecanvas.h"
#include "layout/pagination.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "platform/base/units.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// The room before the notes area: width parts 1 to 5.
int32_t StartRoom(const TQVColumnLayout& c) {
    return int32_t{c.ClefWidth} + c.KeyWidth + c.TimeWidth + c.StartGap + c.RepeatStartWidth;
}

// Nil when there is no layout item, or when its score item is not a mark; callers test the result
// before reading mark data.
TQVMark* MarkOf(const TQVCalcItem* c) {
    return c ? dynamic_cast<TQVMark*>(c->Item) : nullptr;
}

// Raises the column's clef and key rooms to what this part needs. They never shrink here, so over
// several parts the widest need wins. Clearing PlacedFlag makes FixColumnPositions compute the
// ticks again with the new start room.
void PartStartWidths(PaginationContext& ctx) {
    TQVColumnLayout& column = *ctx.Column;
    TQVPart* part = ctx.Part;
    const size_t index = static_cast<size_t>(std::max(part->PartIndex(), 0));
    if (index >= column.Parts.size()) return;
    TQVPartLayout& record = column.Parts[index];
    const TQVScore& score = *ctx.Score;
    TQVMeasureCanvas& canvas = *ctx.Canvas;

    for (int s = 0; s < part->GetStaffCount() && s < static_cast<int>(record.Staves.size()); ++s) {
        ctx.CurrentStaff = part->GetStaff(s);
        const TQVStaffLayout& staff = record.Staves[static_cast<size_t>(s)];
        if (staff.Done || staff.ClefItems.empty()) continue;
        const TQVMark* mark = MarkOf(staff.ClefItems[0]);
        if (!mark || (mark->Data().U8(MarkRec::ViewFlags) & 0x10)) continue;
        canvas.SetFontStyle(0);
        canvas.SetFontName(score.MusicFontName());
        // The clef is measured at its final size, so its width needs no scaling afterwards: a
        // piece scale of 50 gives font size 72.
        canvas.SetFontSize(ctx.PieceScale == 100 ? 144 : RoundI32(144 * ctx.PieceScale / 100));
        const int w = SystemClefWidth(ctx, *mark) + score.Settings().U16(ScoreRec::AfterClef);
        if (w > column.ClefWidth) column.ClefWidth = ClampU16(w);
        column.PlacedFlag = 0;
    }

    if (record.KeyAtStart || !record.StartKeyItem) return;
    TQVMark* mark = MarkOf(record.StartKeyItem);
    if (!mark || mark->Value() == 0 || (mark->Data().U8(MarkRec::ViewFlags) & 0x10)) return;
    canvas.SetFontStyle(0);
    canvas.SetFontName(score.MusicFontName());
    // Unlike the clef, the key signature is measured at the full size of 144 and its width is
    // scaled below.
    canvas.SetFontSize(144);
    int w = KeySignatureWidth(ctx.Items, mark->Data().U8(MarkRec::SymbolSet), mark->Value(),
                              mark->ExtraBlock(), false);
    if (ctx.PieceScale != 100) {
        // CurrentStaff is the last staff the loop above visited, even one it skipped. Its scale
        // replaces the piece scale unless it is 0, 100 or not finite.
        const double staffScale = ctx.CurrentStaff ? ctx.CurrentStaff->Scale() : 0;
        const double s =
            std::isfinite(staffScale) && staffScale != 0 && staffScale != 100 ? staffScale : ctx.PieceScale;
        w = RoundI32(w * s / 100);
    }
    const int wide = w + score.Settings().U16(ScoreRec::AfterKeySignature);
    // The gap after the key signature counts only when the signature itself has width.
    if (w > 0 && wide > column.KeyWidth) column.KeyWidth = ClampU16(wide);
    column.PlacedFlag = 0;
}

// Moves CurrentX right by the widest name that counts at this column; names stand in one shared
// room, so widths are not summed.
void InstrumentNameRoom(PaginationContext& ctx) {
    const TQVColumnLayout& column = *ctx.Column;
    if (column.InstrumentNames.empty()) return;
    const bool scoreViews = ScoreViews(ctx);
    const bool partViews = IsPartViewStyle(ctx.ViewStyle);
    int m = 0;
    for (const TQVCalcItem* entry : column.InstrumentNames) {
        const TQVItem* name = entry ? entry->Item : nullptr;
        if (!name) continue;
        const TQVMeasure* measure = name->GetMeasure();
        const bool here = measure && measure->Index() == ctx.ColumnIndex;
        const bool every = (name->Data().U8(LyricRec::ViewFlags) & 0x01) != 0;
        // A name with the flag counts at columns other than its own: in score views at each system
        // start, in part views only while the page has no system yet. A name without it counts
        // only at its own column.
        const bool counts = every ? !here && (scoreViews || (partViews && ctx.Page->SystemCount == 0)) : here;
        if (counts) m = std::max<int>(m, name->Data().U16(LyricRec::WidthCache));
    }
    ctx.CurrentX += m;
}

} // namespace

// Acts only on the first column of a system. It has to run before FixColumnPositions, which reads
// the widened rooms, and once per system start, because the name room is added to CurrentX on each
// call.
void SystemStartWidths(PaginationContext& ctx) {
    if (!ctx.Column || !ctx.Piece || ctx.ColumnIndex != ctx.SystemFirstColumn) return;
    if (ScoreViews(ctx)) {
        for (int p = 0; p < ctx.Piece->GetPartCount(); ++p) {
            ctx.Part = ctx.Piece->GetPart(p);
            PartStartWidths(ctx);
        }
    } else if ((ctx.Part = CursorPart(ctx))) {
        PartStartWidths(ctx);
    }
    InstrumentNameRoom(ctx);
}

// Turns the values of TickWork into x positions in TickX. TickWork keeps its values, so once
// PlacedFlag is cleared the column can be fixed again from the same input.
void FixColumnPositions(PaginationContext& ctx) {
    TQVColumnLayout* column = ctx.Column;
    if (!column || column->PlacedFlag || column->Merged || (ctx.Style & LayoutStyle::Interpolated)) return;
    if (OutsideChangedRange(ctx, ctx.ColumnIndex)) return;
    TQVColumnLayout& c = *column;
    const int n = c.Length;
    // Ticks 0 to Length are needed, one more than Length; added entries are 0, which reads as an
    // empty tick.
    if (c.TickWork.size() <= static_cast<size_t>(n)) c.TickWork.resize(static_cast<size_t>(n) + 1);
    if (c.TickX.size() < c.TickWork.size()) c.TickX.resize(c.TickWork.size());
    c.PlacedFlag = 1;
    std::copy(c.TickWork.begin(), c.TickWork.begin() + n + 1, c.TickX.begin());
    c.Advance = c.Width;
    auto& p = c.TickX;
    const int32_t v = StartRoom(c);

    // In this style TickWork already holds x positions, with 0 for an empty tick, and not width
    // pairs.
    if (ctx.Style & LayoutStyle::VoicesApart) {
        if ((ctx.Style & LayoutStyle::Proportional) && ctx.AlignStyle < 50) {
            for (int j = 0; j <= n; ++j)
                if (p[j] != 0) p[j] += v;
            return;
        }
        int w = 0;
        int32_t base = 0;
        for (int j = 0; j <= n; ++j) {
            if (p[j] == 0) continue;
            // Spreads the empty ticks evenly between two occupied ones. With w = 0, base = 0, j =
            // 4, p[4] = 80 and v = 10, tick 2 gets 40 + 0 + 10 = 50. base must be taken before v
            // is added to p[j], or v would count twice.
            for (int k = w + 1; k < j; ++k)
                p[k] = RoundI32(double(k - w) * (p[j] - base) / (j - w)) + base + v;
            base = p[j];
            p[j] += v;
            w = j;
        }
        // No tick after 0 is occupied, so the body width is shared out by tick; testing n avoids a
        // division by zero.
        if (w == 0 && n != 0) {
            const double step = double(c.BodyWidth) / n;
            for (int j = 1; j <= n; ++j)
                p[j] += base + v + RoundI32((j - 1) * step);
        } else {
            // Empty ticks after the last occupied one hold 0 and so take that tick's x.
            for (int j = w + 1; j <= n; ++j)
                p[j] += base + v;
        }
        return;
    }

    // Width pairs: the working copy in TickX is read, the positions written
    // behind the walk.
    const TQVScore& score = *ctx.Score;
    const double scale = ctx.PieceScale;
    auto scaled = [&](double e) {
        return scale != 100 ? RoundI32(e * scale / 100) : static_cast<int32_t>(e);
    };
    int32_t x = scaled(LeftOf(static_cast<uint32_t>(p[0])) * 8.0) + v;
    int32_t b = 0;
    const bool countMark = ((c.StaffFlags >> 4) & 3) == 2;
    if (score.Align() > 100 || countMark) {
        b = ctx.NoteInterval;
    } else {
        const int32_t r = c.Advance - x;
        // The less room is left, the coarser the grid: 256 gives steps of 32 ticks, 500 gives 16,
        // 600 gives 8.
        const int g = r <= 256 ? 32 : r <= 512 ? 16 : 8;
        for (int j = g; j < n; j += g)
            p[j] = 1;
    }
    const bool positional = score.Align() <= 100;
    bool previousGap = false;
    bool anchored = false;
    int d = 0;
    int32_t cx = 0;
    uint32_t next = static_cast<uint32_t>(p[0]);
    bool lastOccupied = false; // something stands at the tick before the end
    for (int j = 0; j <= n; ++j) {
        const uint32_t pair = next;
        if (j == n - 1) lastOccupied = pair != 0;
        if (j < n) next = static_cast<uint32_t>(p[j + 1]);
        // The gap to the next tick is this tick's right width plus the next one's left width,
        // times 8: 10 and 5 give 120, or 60 at scale 50. The last tick has only its right width.
        double e = j < n ? (RightOf(pair) + LeftOf(next)) * 8.0 : RightOf(pair) * 8.0;
        if (positional && e != 0 && b > 0) e += b;
        int32_t gap = scaled(e);
        // Extra space moves this tick and all later ones. If a negative space exceeds the gap, the
        // gap is dropped instead: with a gap of 40, -30 moves x left by 30, while -60 only sets
        // the gap to 0.
        if (j < ctx.ExtraSpaceCount && ctx.ExtraSpaces && (gap != 0 || ctx.AlignStyle >= 100)) {
            const int32_t g = ctx.ExtraSpaces[j];
            if (gap + g < 0)
                gap = 0;
            else
                x += g;
        }
        x = std::max(x, 0);
        // A tick that follows a gap is an anchor. The ticks between two anchors are spread evenly:
        // from tick 4 at 100 to tick 8 at 180, tick 6 gets 140. Only ticks before j are rewritten,
        // and their width pairs have already been read.
        if (positional && previousGap) {
            if (anchored && j - d > 1)
                for (int k = d + 1; k < j; ++k)
                    p[k] = cx + RoundI32(double(k - d) * (x - cx) / (j - d));
            anchored = true;
            d = j;
            cx = x;
        }
        previousGap = gap != 0;
        p[j] = x;
        x += gap;
    }
    if (n == 0) {
        p[0] = x;
    } else {
        // An empty tick before the end lies at the end; one with a note or
        // rest keeps its place.
        if (!lastOccupied) p[n - 1] = x;
        // x now includes the end tick's own right width, so the end lies beyond the position the
        // loop stored for it.
        p[n] = x;
    }
}

} // namespace qv
