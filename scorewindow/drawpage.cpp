#include "scorewindow/drawpage.h"

#include "layout/layoutengine.h"
#include "layout/layoutrecords.h"
#include "model/mark.h"
#include "model/movement.h"
#include "model/page.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoresettings.h"
#include "model/staff.h"
#include "render/drawers.h"
#include "model/itemtypes.h"

#include <algorithm>

namespace qv {

int LaidOutPageCount(const TQVScore& score) {
    const auto* engine = dynamic_cast<const TQVLayoutEngine*>(score.LayoutDriver());
    if (!engine) return 0;
    return std::clamp(engine->FCalcPageCount, 0, static_cast<int>(engine->FCalcPages.size()));
}

TQVCalcPage* LaidOutPage(const TQVScore& score, int index) {
    if (index < 0 || index >= LaidOutPageCount(score)) return nullptr;
    return dynamic_cast<const TQVLayoutEngine*>(score.LayoutDriver())->FCalcPages[index].get();
}

namespace {

// Print preview, printing, export and the reader's view leave out the empty
// measures at the end of the composition.
bool CutsEmptyEnd(const TPageDrawContext& ctx) {
    const TQVWindowStyle style = ctx.Style();
    return style == TQVWindowStyle::wsPreview || style == TQVWindowStyle::wsPrint ||
           style == TQVWindowStyle::wsExport || style == TQVWindowStyle::wsView;
}

int32_t MeasureOffsetOf(const TQVCalcSystem& system) { return system.Piece ? system.Piece->MeasureOffset : 0; }

// The free objects of the page in one pass (1 behind the music, 0 in front).
void DrawPageObjects(TPageDrawContext& ctx, int pass) {
    ctx.ObjectScale = 100;
    TQVCalcPage* page = ctx.PageRec;
    const size_t count = std::min<size_t>(page->ItemCount, page->Items.size());
    for (size_t i = 0; i < count; ++i) {
        TQVCalcItem* item = page->Items[i].get();
        if (item && item->Kind == CalcKind::Element && item->Item)
            DrawGraphicObjects(ctx, item->Item, item, 0, 0, pass, false);
    }
}

// The line distance of a row in pixels: the page's line space at the
// system's and the staff's scale (tablature-like staves wider apart).
int RowLineDistance(const TPageDrawContext& ctx, const TQVStaff& staff) {
    const TQVPage* page = ctx.Score->GetViewPage(0);
    const double space = page ? page->TenthsMM(PageDim::LineSpace) : 0;
    const double factor = StaffKind(&staff) != 0 ? ctx.Score->Settings().Double(ScoreRec::TabLineDistance) : 1;
    return RoundPx(space * 96 * ctx.SystemScale * staff.Scale() * factor * ctx.ZoomY / 2.54e8 + 0.0001);
}

// Whether line i (1-based, from the top of a five-line frame) of a staff of
// q lines is drawn: staves of one to four lines sit inside the frame.
bool LineDrawn(bool tablature, int q, int i) {
    if (tablature || q == 5 || q > 5) return true;
    switch (q) {
    case 1: return i == 3;
    case 2: return i == 2 || i == 4;
    case 3: return i >= 2 && i <= 4;
    case 4: return i <= 4;
    default: return false;
    }
}

// The width of the staff lines of the page, in pixels, before the staff's scale.
double StaffLineWidth(const TPageDrawContext& ctx) {
    return ctx.LineThicknessPx != 0 ? ctx.LineThicknessPx * ctx.ZoomX * ctx.SystemScale / 10000 : ctx.Px1;
}

// The line count a line-count mark sets; its count is kept in its value word.
int ChangedLineCount(const TQVCalcItem* change, int q) {
    const auto* mark = change ? dynamic_cast<const TQVMark*>(change->Item) : nullptr;
    return mark ? std::min<int>(mark->ValueWord(), 12) : q;
}

// The line count of a row at the end of the column being drawn: the last
// change listed for the staff in the column, else the staff's own count.
int LineCountAtColumnEnd(const TPageDrawContext& ctx, const TQVStaff& staff) {
    const TQVStaffLayout* record = StaffRecordOf(ctx.ColumnRec, &staff);
    int q = staff.LineCount();
    if (record)
        for (const TQVCalcItem* change : record->LineCountItems)
            if (change) q = ChangedLineCount(change, q);
    return q;
}

// The bottom of a row of q lines, where its bar lines end: the last line of a
// tablature staff or of a staff of five lines or more; for staves of one to
// four lines, which sit inside the frame of a five-line staff, the fourth
// line of that frame (one space below a single line).
void SetRowBottom(TPageDrawContext& ctx, TQVCalcStaff& row, int q) {
    const TQVStaff* staff = row.Staff;
    if (!staff) return;
    const int ss = row.PixelLineDistance;
    const double w = StaffLineWidth(ctx);
    const bool tablature = StaffKind(staff) != 0;
    const int last = tablature ? q : (q < 5 ? 4 : q);
    const int32_t top = tablature ? row.Inner[0] : row.Top;
    row.PixelBottom = last > 1 ? RoundPx(top * ctx.ZoomY / 800.0) + (last - 1) * ss + RoundPx(w / 2) : 0;
}

// A row not shown (an empty staff hidden in this system) stands with the
// shown row the layout linked it to: what reaches down to it (bar lines,
// bar-line marks, brackets) ends at the bottom of that row, never at a
// bottom left from an earlier drawing. One without a shown row to stand with
// ends where its own lines would.
void SetHiddenRowBottom(TPageDrawContext& ctx, TQVCalcStaff& row) {
    if (const TQVCalcStaff* link = row.Link; link && (link->Flags & 1))
        row.PixelBottom = link->PixelBottom;
    else if (row.Staff)
        SetRowBottom(ctx, row, LineCountAtColumnEnd(ctx, *row.Staff));
}

// The staff lines of one row in one column, cut into segments where the
// staff's line count changes. A change at the start of the measure rules
// from the column's left edge, one inside it from a space before its tick.
void DrawStaffLines(TPageDrawContext& ctx, TQVCalcStaff& row, bool systemFirstRow) {
    const TQVStaff* staff = row.Staff;
    if (!staff) return;
    const int ss = RowLineDistance(ctx, *staff);
    row.PixelLineDistance = static_cast<uint16_t>(ss);
    if (!(row.Flags & 1)) return;
    const TQVStaffLayout* record = StaffRecordOf(ctx.ColumnRec, staff);
    if (record && record->Hidden) return;
    ctx.StaffRow = &row;

    const bool tablature = StaffKind(staff) != 0;
    const double w = StaffLineWidth(ctx);
    TQVCanvas& g = ctx.G();
    g.SetPen(LineColor(ctx), w * staff->Scale() / 100);
    const TQVColumnLayout& column = *ctx.ColumnRec;
    auto changeX = [&](const TQVCalcItem* change, int start) {
        if (change->Tick == 0) return start;
        if (change->Tick < column.Length && change->Tick < column.TickX.size())
            return std::max(start, RoundPx((column.StartX + column.TickX[change->Tick]) * ctx.ZoomX / 800.0) - ss);
        return ctx.ColumnRight;
    };

    int q = staff->LineCount();
    const std::vector<TQVCalcItem*> none;
    const auto& changes = record ? record->LineCountItems : none;
    size_t next = 0;
    if (!changes.empty() && changes[0] && changes[0]->Column() != &column) {
        q = ChangedLineCount(changes[0], q);
        next = 1;
    }
    int start = ctx.ColumnLeft;
    const int32_t top = tablature ? row.Inner[2] : row.Top;
    for (;;) {
        while (next < changes.size() && !changes[next]) ++next;
        const int end = next < changes.size() ? changeX(changes[next], start) : ctx.ColumnRight;
        if (start != end) {
            int y = RoundPx(top * ctx.ZoomY / 800.0);
            bool firstLine = ctx.FirstLineY == 0 || systemFirstRow;
            const int lines = tablature || q >= 5 ? q : 5;
            for (int i = 1; i <= lines; ++i) {
                if (LineDrawn(tablature, q, i)) {
                    g.Line(start, y, end, y);
                    // The system line runs from the first line drawn to the last.
                    if (firstLine) ctx.FirstLineY = y;
                    firstLine = false;
                    ctx.LineY = y;
                }
                if (i < lines) y += ss;
            }
        }
        if (next >= changes.size()) break;
        q = ChangedLineCount(changes[next], q);
        start = end;
        ++next;
    }
    SetRowBottom(ctx, row, q);
}

void DrawSystemLine(TPageDrawContext& ctx) {
    const double staffScale = ctx.StaffRow && ctx.StaffRow->Staff ? ctx.StaffRow->Staff->Scale() : 100;
    const int w = ctx.MeasureThicknessPx != 0
                      ? RoundPx(ctx.MeasureThicknessPx * ctx.ZoomX * ctx.SystemScale * staffScale / 1000000)
                      : ctx.Px1;
    TQVCanvas& g = ctx.G();
    g.SetPen(LineColor(ctx), w);
    g.SetAntialias(false);
    g.Line(ctx.ColumnLeft, ctx.FirstLineY, ctx.ColumnLeft, ctx.LineY);
    g.SetAntialias(true);
}

// The selection highlights of a column, under everything else of the system.
void FillColumnSelection(TPageDrawContext& ctx) {
    TQVColumnLayout& column = *ctx.ColumnRec;
    const size_t count = std::min<size_t>(column.ItemCount, column.Items.size());
    const TQVScoreView* w = ctx.Window;
    for (size_t i = 0; i < count; ++i) {
        TQVCalcItem* item = column.Items[i].get();
        if (!item) continue;
        bool candidate = item->Kind == CalcKind::MeasureHandle || item->Kind == CalcKind::Stem;
        if (item->Kind == CalcKind::Element && item->Item) {
            const uint8_t type = item->Item->ItemType();
            candidate = type != itLiga && type != itImage && type != itLine;
        }
        if (!candidate || !item->Row || !(item->Row->Flags & 1) || (item->Flags & CalcFlag::Hidden)) continue;
        if (!IsItemSelected(ctx, *item)) continue;
        TQVCalcStaff* row = item->Row;
        if (item->Kind == CalcKind::MeasureHandle) {
            const TQVStaff* staff = row->Staff;
            if (!staff || !w || staff->StaffIndex() != w->FCursorStaff || !staff->Part() ||
                staff->Part()->PartIndex() != w->FCursorPart)
                continue;
        }
        if (row->Staff) row->PixelLineDistance = static_cast<uint16_t>(RowLineDistance(ctx, *row->Staff));
        FillSelection(ctx, CalcItemRectPx(ctx, *item));
    }
}

} // namespace

void DrawPage(TQVScoreView& window, int pageIndex, TQVCanvas& canvas, TQVCanvas& graphics, int zoomX, int zoomY,
              int originX, int originY, int) {
    TQVScore* score = window.Score();
    if (!score) return;
    TQVCalcPage* page = LaidOutPage(*score, pageIndex);
    if (!page) return;

    TPageDrawContext ctx;
    ctx.Window = &window;
    ctx.Score = score;
    ctx.Canvas = &canvas;
    ctx.Graphics = &graphics;
    ctx.PageIndex = pageIndex;
    ctx.ZoomX = zoomX;
    ctx.ZoomY = zoomY;
    ctx.OriginX = originX;
    ctx.OriginY = originY;
    InitPageContext(ctx);
    ctx.PageRec = page;
    graphics.SetPen(clRed, ctx.Px1);
    graphics.SetBrush(clWhite, TQVBrushStyle::Clear);
    ctx.Font.Size = 2;
    ctx.SelList = nullptr;
    ctx.ZoomScale = RoundPx(zoomX * 100.0);

    DrawPageObjects(ctx, 1);

    const TQVRecord& settings = score->Settings();
    const bool printLines = settings.U8(ScoreRec::PrintEmptyLines) != 0;
    const bool printEmpty = settings.U8(ScoreRec::PrintEmptyMeasures) != 0;
    const bool cut = CutsEmptyEnd(ctx);
    const int32_t end = score->FLastPageLaidColumns;
    const bool partView = IsPartViewStyle(score->ViewStyle());
    const int staffCount = std::min<int>(page->StaffCount, static_cast<int>(page->Staves.size()));
    const size_t systems = std::min<size_t>(page->SystemCount, page->Systems.size());

    // A system owns the band from the bottom of the system above to the top
    // of the one below (what it draws between the systems); one whose band
    // lies outside the canvas's clip is not drawn.
    TQVRectF clip;
    const bool clipped = canvas.ClipBounds(clip);
    auto outsideClip = [&](size_t s) {
        if (!clipped) return false;
        const TQVCalcSystem* above = s > 0 ? page->Systems[s - 1].get() : nullptr;
        const TQVCalcSystem* below = s + 1 < systems ? page->Systems[s + 1].get() : nullptr;
        const double top = above ? std::min(above->Bottom, page->Systems[s]->Top) * zoomY / 800.0 : -1e9;
        const double bottom = below ? std::max(below->Top, page->Systems[s]->Bottom) * zoomY / 800.0 : 1e9;
        return bottom + 8 < clip.Top || top - 8 > clip.Bottom;
    };

    // The systems drawn: the empty ones after the composition's end are left
    // out where the style cuts them and empty lines are not printed.
    auto drawnSystem = [&](size_t s) {
        const TQVCalcSystem* system = s < systems ? page->Systems[s].get() : nullptr;
        if (!system || !(system->Flags & 1)) return false;
        return !(system->FirstColumn + MeasureOffsetOf(*system) >= end && !printLines && cut);
    };

    for (size_t s = 0; s < systems; ++s) {
        TQVCalcSystem* system = page->Systems[s].get();
        if (!drawnSystem(s)) continue;
        if (outsideClip(s)) continue;
        const int32_t offset = MeasureOffsetOf(*system);
        const bool pastEnd = system->FirstColumn + offset >= end;
        SetContextSystem(ctx, system);
        ctx.NextSystemLeftOut = s + 1 < systems && !drawnSystem(s + 1);
        ctx.FirstLineY = 0;
        const size_t columns = std::min<size_t>(system->ColumnCount, system->Columns.size());
        const int firstRow = std::min<int>(system->FirstStaffRow, staffCount);
        const int lastRow = std::min<int>(system->LastStaffRow, staffCount - 1);

        // First pass: highlights, staff lines and system lines. The system
        // that holds the end of the composition ends at its final bar line
        // where its empty measures are cut: their staff lines are left out
        // with them. The empty systems after it keep theirs.
        const bool cutEmptyColumns = cut && !printEmpty && !pastEnd;
        int previousRight = 0;
        bool first = true;
        for (size_t c = 0; c < columns; ++c) {
            TQVColumnLayout* column = system->Columns[c];
            if (!column) continue;
            if (partView && column->Merged) continue;
            if (cutEmptyColumns && column->Index + offset >= end) break;
            ctx.ColumnRec = column;
            ctx.ColumnLeft = RoundPx(column->StartX * zoomX / 800.0);
            ctx.ColumnRight = RoundPx(column->EndX * zoomX / 800.0);
            ctx.SelList = ctx.SelPiece ? ctx.SelPiece->MeasureList(column->Index) : nullptr;
            FillColumnSelection(ctx);
            for (int r = firstRow; r <= lastRow; ++r)
                if (TQVCalcStaff* row = page->Staves[r].get()) DrawStaffLines(ctx, *row, r == firstRow);
            const bool blockStart = first || ctx.ColumnLeft != previousRight;
            if (blockStart && (column->StaffFlags & ColumnStaffFlag::SeveralStaves) &&
                !(pastEnd && !(system->Piece && system->Piece->Separate()) && !printEmpty && cut))
                DrawSystemLine(ctx);
            previousRight = ctx.ColumnRight;
            first = false;
        }

        // Second pass: the items of every column.
        for (size_t c = 0; c < columns; ++c) {
            TQVColumnLayout* column = system->Columns[c];
            if (!column) continue;
            if (column->Index + offset >= end && !printEmpty && cut) break;
            ctx.ColumnRec = column;
            ctx.ColumnLeft = RoundPx(column->StartX * zoomX / 800.0);
            ctx.ColumnRight = RoundPx(column->EndX * zoomX / 800.0);
            ctx.SelList = ctx.SelPiece ? ctx.SelPiece->MeasureList(column->Index) : nullptr;
            // Bar lines end at the bottom of the line count in force at the column's end.
            for (int r = firstRow; r <= lastRow; ++r)
                if (TQVCalcStaff* row = page->Staves[r].get(); row && row->Staff && (row->Flags & 1))
                    SetRowBottom(ctx, *row, LineCountAtColumnEnd(ctx, *row->Staff));
            for (int r = firstRow; r <= lastRow; ++r)
                if (TQVCalcStaff* row = page->Staves[r].get(); row && !(row->Flags & 1))
                    SetHiddenRowBottom(ctx, *row);
            DrawMeasureColumn(ctx);
        }
    }

    DrawPageObjects(ctx, 0);
}

} // namespace qv
