// The score position under the mouse: page, staff row, column, tick, note
// line and string, with the pointer's offsets from the row, system and
// column; the searches for the item nearest the pointer in the mouse column;
// the arrow head that marks a target.
//
// UpdateMouseLocation runs on every mouse move: it reads the layout records
// in place and allocates nothing.
#include "scorewindow/window.h"

#include "layout/layoutrecords.h"
#include "model/item.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/page.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoresettings.h"
#include "model/staff.h"
#include "model/voice.h"
#include "platform/base/units.h"
#include "platform/graphics/canvas.h"
#include "scorewindow/drawpage.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace qv {

namespace {

int RoundI(double v) {
    return static_cast<int>(Round(v));
}

bool RowActive(const TQVCalcStaff* row) {
    return row && (row->Flags & 1) != 0;
}

// The number of valid staff rows of a page.
int RowCount(const TQVCalcPage& page) {
    return std::min<int>(page.StaffCount, static_cast<int>(page.Staves.size()));
}

// The row's top staff line: a tablature staff's first string, the first
// line of a standard staff (staves of few lines sit inside the five-line
// frame).
int32_t TopLineOf(const TQVCalcStaff& row) {
    return row.Staff && row.Staff->Tablature() ? row.Inner[2] : row.Inner[0];
}

// The x of a tick in a column (eighths): the tick table up to its end, the
// column's right edge past it.
int32_t TickXAt(const TQVColumnLayout& column, int tick) {
    if (tick < 0) tick = 0;
    if (static_cast<size_t>(tick) >= column.TickX.size()) return column.EndX;
    return column.StartX + column.TickX[static_cast<size_t>(tick)];
}

// The mouse part's snapping filter: which staves and voices of the part a
// note, rest or timed voice mark must belong to.
struct TSnapFilter {
    bool NoteTool = false;
    int H = 0, I = 0, J = 0;
    int V = 0;

    bool Accepts(const TQVItem& item) const {
        const uint8_t type = item.ItemType();
        if (type != itNote && type != itRest && type != itBeatRepeat) return false;
        const TQVVoiceRef& key = item.VoiceRef;
        const int staff = key.StaffIndex;
        if (!NoteTool) return staff == H;
        if (key.VoiceId == V && (staff == I || staff == J)) return true;
        if (staff == I || staff == J || key.VoiceIndex != 0) return false;
        return type == itBeatRepeat || staff == H;
    }
};

// The nearest layout item of a column to a client point among the ordinary
// items whose score item passes the filter; the first one wins a tie.
template <class Filter>
TQVCalcItem* NearestItem(const TQVWindow& window, const TQVColumnLayout* column, QPoint point,
                         Filter accept) {
    if (!column) return nullptr;
    TQVCalcItem* best = nullptr;
    int bestDistance = 100000;
    const size_t count = std::min<size_t>(column->ItemCount, column->Items.size());
    for (size_t i = 0; i < count; ++i) {
        TQVCalcItem* item = column->Items[i].get();
        if (!item || item->Kind != CalcKind::Element || !item->Item || !accept(*item->Item)) continue;
        const TQVPixelRect r = window.CalcItemRect(*item, item->Rect, true);
        const int64_t distance = std::llabs(int64_t{point.x()} - (int64_t{r.Left} + r.Right) / 2) +
                                 std::llabs(int64_t{point.y()} - (int64_t{r.Top} + r.Bottom) / 2);
        if (distance < bestDistance) {
            best = item;
            bestDistance = static_cast<int>(distance);
        }
    }
    return best;
}

} // namespace

void TQVWindow::UpdateMouseLocation(QPoint point, bool noteTool) {
    if ((FPlaying && !FLocatingPlayPress) || (FRecording && FRecordRealTime) || (FDragMoving && FToolTarget == 1))
        return;
    TQVScore* score = Score();
    if (!score) return;
    FMouseOnSystem = false;
    bool onSystem = false;

    // The document point.
    const TQVPixelRect view = GetViewRect();
    const int x = point.x() - view.Left + (FHorzScrollBar ? FHorzScrollBar->value() : 0) - FPagesLeft;
    const int y = point.y() - view.Top + (FVertScrollBar ? FVertScrollBar->value() : 0) - FPagesTop;

    FMouseColumnLayout = nullptr;
    FMouseVoice = FCursorVoice;
    TQVCalcStaff* const previous = FMouseStaffLayout;

    const TQVPage* viewPage = score->GetViewPage(1);
    const double lineSpace = viewPage ? viewPage->TenthsMM(PageDim::LineSpace) : 0;
    const double ppi = FPixelsPerInch;
    // One line space in pixels at the view scale.
    const int q = RoundI(lineSpace * 96 * GetViewScale() * FZoom * ppi / 96 / 2540000);

    // The lyric tool (its prototype a syllable) places by the staff above.
    const bool lyricTool = FToolItem && FToolItem->ItemType() == itLyric;

    // The staff row: searched on every page whose placement holds the point.
    auto take = [this](TQVCalcStaff* row) {
        FMouseStaffLayout = row;
        FMouseStaff = row->Staff ? row->Staff->StaffIndex() : 0;
    };
    const int pageCount = std::min<int>(FPageCount, static_cast<int>(FPagePlaces.size()));
    for (int p = 0; p < pageCount; ++p) {
        const TQVPagePlace& place = FPagePlaces[static_cast<size_t>(p)];
        if (x < place.Left || x >= place.Right || y < place.Top || y >= place.Bottom) continue;
        const int px = x - place.Left, py = y - place.Top;
        TQVCalcPage* page = LaidOutPage(*score, p);
        const int rows = page ? RowCount(*page) : 0;
        auto row = [page](int i) { return page->Staves[static_cast<size_t>(i)].get(); };
        auto onRow = [&](const TQVCalcStaff* r) {
            return RowActive(r) && EighthUnitsToPixels(r->Left) <= px &&
                   px <= EighthUnitsToPixels(r->Right) && EighthUnitsToPixels(r->Top) <= py &&
                   py <= EighthUnitsToPixels(r->Bottom);
        };
        bool found = false;
        // A syllable belongs to the staff above it: the nearest row whose
        // top lies above the point, else the page's first row.
        if (lyricTool) {
            TQVCalcStaff* above = nullptr;
            TQVCalcStaff* first = nullptr;
            for (int i = 0; i < rows; ++i) {
                TQVCalcStaff* r = row(i);
                if (!RowActive(r)) continue;
                if (!first || r->Top < first->Top) first = r;
                if (EighthUnitsToPixels(r->Top) <= py && (!above || r->Top > above->Top)) above = r;
            }
            if (above || first) {
                take(above ? above : first);
                found = true;
            }
        }
        // On a staff.
        for (int i = rows - 1; i >= 0 && !found; --i)
            if (onRow(row(i))) {
                take(row(i));
                found = true;
                onSystem = true;
            }
        // A tool keeps the row it has.
        if (!found && previous && FToolTarget != 0) found = true;
        // In a row's band (with a tool: on a staff).
        if (!found) {
            for (int i = rows - 1; i >= 0; --i) {
                TQVCalcStaff* r = row(i);
                const bool candidate = FToolTarget == 0
                                           ? RowActive(r) && EighthUnitsToPixels(r->GapAbove) <= py &&
                                                 py <= EighthUnitsToPixels(r->GapBelow)
                                           : onRow(r);
                if (candidate) {
                    take(r);
                    onSystem = true;
                    if (i == 0) found = true;
                } else if (p != FMousePage) {
                    FMouseStaffLayout = nullptr;
                }
            }
        }
        // Above the first band.
        if (!found && FToolTarget == 0 && rows > 0 && row(0) && py < EighthUnitsToPixels(row(0)->GapAbove)) {
            take(row(0));
            found = true;
        }
        // The nearest band below, else above (not on a page of a piece
        // placed apart).
        if (!found && page && !PageHoldsSeparatePiece(*page)) {
            for (int i = 0; i < rows && !found; ++i)
                if (RowActive(row(i)) && EighthUnitsToPixels(row(i)->GapBelow) > py) {
                    take(row(i));
                    found = true;
                }
            const int margin = FToolTarget != 0 ? q : 0;
            for (int i = rows - 1; i >= 0 && !found; --i)
                if (RowActive(row(i)) && EighthUnitsToPixels(row(i)->GapAbove) + margin < py) {
                    take(row(i));
                    found = true;
                }
        }
        FMousePage = p;
    }

    FMouseColumnEdge = -1;
    TQVCalcStaff* const row = FMouseStaffLayout;
    if (!row || !row->Staff || !row->Staff->Part()) return;
    TQVCalcSystem* const system = row->System;
    const TQVPagePlace* place = PagePlace(FMousePage);
    if (!system || !place) return;
    const TQVStaff& staff = *row->Staff;
    const int px = x - place->Left, py = y - place->Top;

    // A syllable is placed within its staff's band, however far from it the
    // click was.
    const int placedY = lyricTool ? std::clamp(py, EighthUnitsToPixels(row->GapAbove),
                                               std::max(EighthUnitsToPixels(row->GapAbove),
                                                        EighthUnitsToPixels(row->GapBelow)))
                                  : py;
    FMouseOffsetY = static_cast<int16_t>(8 * placedY - UnitsToPixels(row->Top));
    FMouseSystemOffsetY = static_cast<int16_t>(8 * placedY - UnitsToPixels(system->Top));
    TQVPiece* piece = system->Piece;
    if (piece) {
        FMousePiece = piece->GetIndex();
        FMousePart = piece->IndexOfPart(staff.Part());
    }

    // The staff space in pixels.
    double scale = 0;
    if (piece && Round(piece->Scale()) != 0)
        scale = system->SystemScale;
    else if (Round(score->GetScale()) != 0)
        scale = score->GetScale();
    const double size = staff.Scale() != 0 ? staff.Scale() : 100;
    double factor = 1;
    if (staff.Data().U8(StaffRec::Kind) > 0) {
        const double f = score->Settings().Double(ScoreRec::TabLineDistance);
        factor = std::isfinite(f) && f > 0 ? f : 1;
    }
    const int d = RoundI(lineSpace * 96 * scale * size * factor * FZoom * ppi / 96 / 254000000);

    // The note line and the string; a staff space of no pixels keeps both.
    if (FQuickInput && d != 0)
        FMouseLine = RoundI(2.0 * (EighthUnitsToPixels(row->Top) + 5 * d - py) / d) + 60;
    const int clef = GetClefOffsetAt(-1, -1, -1, -1);
    if (FMouseLine + clef < 37)
        FMouseLine = 37 - clef;
    else if (FMouseLine + clef > 89)
        FMouseLine = 89 - clef;
    if (d != 0) {
        const int n = staff.LineCount();
        int string = RoundI(static_cast<double>(EighthUnitsToPixels(TopLineOf(*row)) + (n - 1) * d - py) / d);
        if (string >= n) string = n - 1;
        if (string < 0) string = 0;
        FMouseString = string;
    }

    // The offsets below the system's, the part's and the row's first line
    // at scale 100 (a syllable's within its staff's band).
    const TQVCalcPage* page = system->Page;
    const int rows = page ? RowCount(*page) : 0;
    const double systemScale = system->SystemScale > 0 ? system->SystemScale : 100;
    auto rowY = [&](const TQVCalcStaff& r) {
        return RoundI(PixelsToEighthUnits(placedY - EighthUnitsToPixels(r.Top)) * 100.0 / systemScale);
    };
    if (rows > system->FirstStaffRow && page->Staves[system->FirstStaffRow]) {
        FMouseSystemRowY = rowY(*page->Staves[system->FirstStaffRow]);
        const int partRow = PartFirstRow(system, FMousePart);
        if (partRow >= 0 && partRow < rows && page->Staves[static_cast<size_t>(partRow)]) {
            FMousePartRowY = rowY(*page->Staves[static_cast<size_t>(partRow)]);
            FMouseStaffRowY = rowY(*row);
        }
    }

    // The mouse column: the last one starting at or left of the pointer,
    // the system's first one for a pointer further left.
    const int columns = std::min<int>(system->ColumnCount, static_cast<int>(system->Columns.size()));
    TQVColumnLayout* column = nullptr;
    for (int i = columns - 1; i >= 0 && !column; --i) {
        TQVColumnLayout* c = system->Columns[static_cast<size_t>(i)];
        if (!c || c->Merged || (i > 0 && EighthUnitsToPixels(c->StartX) > px)) continue;
        column = c;
    }
    if (!column) return;
    const bool firstColumn = column == system->Columns[0];
    const int right = EighthUnitsToPixels(column->EndX), left = EighthUnitsToPixels(column->StartX);
    const int edge = UnitsToPixels(10);
    if (right - edge < px && px <= right)
        FMouseColumnEdge = column->Index;
    else if (!firstColumn && left < px && px <= left + edge)
        FMouseColumnEdge = column->Index - 1;
    int tick = 0;
    const int ticks = std::min<int>(column->Length, static_cast<int>(column->TickX.size()));
    for (int t = ticks - 1; t >= 0; --t)
        if (EighthUnitsToPixels(column->StartX + column->TickX[static_cast<size_t>(t)]) <= px) {
            tick = t;
            break;
        }
    FMouseMeasure = column->Index;
    FMouseColumnLayout = column;
    FMouseOnSystem = onSystem;

    // The tick snaps to the nearest start of the mouse part's notes, rests
    // and timed voice marks, and to the end of a measure without time
    // signature. A tie, slur, glissando or slide dragged from note to note
    // (tool 30) snaps to the notes of every voice, also while a note value
    // is chosen: its ends are the notes under the mouse, whatever voice the
    // cursor is in.
    int snapped = 0;
    const TQVPart* part = piece ? piece->GetPart(FMousePart) : nullptr;
    const TQVVoice* active = score->GetActiveVoice();
    if (part && column->Index < part->GetMeasureCount() && active) {
        TSnapFilter filter;
        filter.NoteTool = noteTool && FToolKind != 30;
        filter.V = active->VoiceId();
        const TQVPart* activePart = score->GetActivePart();
        if (!(activePart && activePart->IsSynchronized())) {
            const TQVStaff* activeStaff = score->GetActiveStaff();
            filter.H = FMouseStaff;
            filter.I = activeStaff ? activeStaff->StaffIndex() : -1;
            filter.J = filter.I;
            if (const TQVStaff* second = active->SecondStaff()) {
                const TQVStaff* other = activeStaff == second ? active->Staff() : second;
                if (other) filter.J = other->StaffIndex();
            }
        }
        const TQVMeasure* measure = part->GetMeasure(column->Index);
        for (int i = measure ? measure->GetItemCount() - 1 : -1; i >= 0; --i) {
            const TQVItem* item = measure->GetItem(i);
            if (!item || !filter.Accepts(*item)) continue;
            const int start = MeasureItem::StartOf(item);
            if (std::abs(start - tick) < std::abs(tick - snapped)) snapped = start;
        }
        if (column->TimeSignature == 0 && std::abs(column->Length - tick) < std::abs(tick - snapped))
            snapped = column->Length;
    }
    FMouseTick = snapped;

    FMouseOffsetX = PixelsToEighthUnits(px - EighthUnitsToPixels(TickXAt(*column, snapped)));
    FMouseColumnOffsetX = PixelsToEighthUnits(px - left);
    FMouseContentOffsetX = PixelsToEighthUnits(
        px - EighthUnitsToPixels(column->StartX + column->ClefWidth + column->KeyWidth + column->TimeWidth));
    FMouseEndOffsetX = PixelsToEighthUnits(px - right);
}

TQVCalcItem* TQVWindow::FindNearestNote() {
    return NearestItem(*this, FMouseColumnLayout, FDragPoint,
                       [](const TQVItem& item) { return item.ItemType() == itNote; });
}

TQVCalcItem* TQVWindow::FindNearestNoteOrRest() {
    return NearestItem(*this, FMouseColumnLayout, FDragPoint, [](const TQVItem& item) {
        return item.ItemType() == itNote || item.ItemType() == itRest;
    });
}

TQVCalcItem* TQVWindow::FindNearestTarget() {
    return NearestItem(*this, FMouseColumnLayout, FDragPoint, [](const TQVItem& item) {
        switch (item.ItemType()) {
        case itTempo:
        case itNote:
        case itRest:
        case itMeasureNumber:
        case itAuxNote:
        case itAccidental:
        case itHang:
        case itTrill:
        case itTurn:
        case itMordent:
        case itFermata:
        case itArticulation:
        case itPedal:
        case itFingering:
        case itBreath:
            return true;
        case itDynamic: {
            // Not the two hairpins.
            const uint8_t value = item.Data().U8(MarkRec::Value);
            return value != 50 && value != 51;
        }
        default:
            return false;
        }
    });
}

TQVCalcItem* TQVWindow::FindItemLayout(TQVColumnLayout* column, const TQVItem* item) {
    if (!column) return nullptr;
    const size_t count = std::min<size_t>(column->ItemCount, column->Items.size());
    for (size_t i = 0; i < count; ++i) {
        TQVCalcItem* entry = column->Items[i].get();
        if (entry && entry->Kind == CalcKind::Element && entry->Item == item) return entry;
    }
    return nullptr;
}

void TQVWindow::DrawTargetArrowHead(TQVCanvas& canvas, QPoint start, QPoint finish) {
    const int dx = finish.x() - start.x(), dy = finish.y() - start.y();
    const double angle = dx == 0 ? std::numbers::pi / 2 : std::atan(std::fabs(static_cast<double>(dy) / dx));
    const int sx = dx < 1 ? 1 : -1, sy = dy < 1 ? 1 : -1;
    const double c = std::cos(angle), s = std::sin(angle);
    TQVPen pen = canvas.Pen();
    pen.Style = TQVPenStyle::Solid;
    canvas.SetPen(pen);
    const double fx = finish.x(), fy = finish.y();
    canvas.Polygon({{fx, fy},
                    {fx + sx * RoundI(6 * c + s), fy + sy * RoundI(6 * s - c)},
                    {fx + sx * RoundI(6 * c - s), fy + sy * RoundI(6 * s + c)}});
}

} // namespace qv
