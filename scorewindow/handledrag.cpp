// The feedback of a handle being dragged: the drag code and the provisional
// offsets written into the dragged layout item (the renderer draws the item
// at its provisional place), the snapped targets kept for the release, and
// the exclusive-or guides (the reach of a dragged bar line, the connection
// of a dragged slur end to the note under the mouse).
#include "layout/layoutrecords.h"
#include "model/item.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "platform/graphics/canvas.h"
#include "render/drawcontext.h"
#include "scorewindow/window.h"

#include <QScrollBar>

#include <algorithm>
#include <cstdlib>

namespace qv {

namespace {

// The second test relies on the order of the type constants: a type whose value lies between
// itRepeatStart and itPieceStart is treated as a bar line here.
bool IsBarLineMark(uint8_t type) {
    return type == itBarLine || (type >= itRepeatStart && type <= itPieceStart);
}

// The marks whose end handle (4) snaps to the ticks of a column.
bool IsSpanLineMark(const TQVItem& item) { return IsLineMarkType(item.ItemType()); }

// The second rectangle is not a place but four margins, each pushing its own side outward.
TQVPixelRect Grown(const TQVPixelRect& r, const TQVPixelRect& m) {
    return {r.Left - m.Left, r.Top - m.Top, r.Right + m.Right, r.Bottom + m.Bottom};
}

TQVPixelRect Union(const TQVPixelRect& a, const TQVPixelRect& b) {
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

// Both width and height must be zero, so a flat horizontal or vertical line still counts as
// filled.
bool Empty(const TQVCalcRect& r) { return r.Left == r.Right && r.Top == r.Bottom; }

// The tick of a slur's start: its note's, or its grace group's.
int SlurStartTick(const TQVItem& slur) {
    // An owner that is not an item gives tick 0, the start of the column.
    if (const auto* owner = dynamic_cast<const TQVItem*>(slur.Owner())) return MeasureItem::StartOf(owner);
    return 0;
}

} // namespace

// The area covers the item at rest and displaced by its current Offset. The absolute offsets are
// added on both sides, so the sign of the drag does not matter: an X offset of -5 widens left and
// right by 5 each.
TQVPixelRect TQVWindow::HandleDragArea(const TQVCalcItem& item) const {
    TQVPixelRect r = CalcItemRect(item, item.Rect, true);
    // An empty second rectangle is left out because its bare point would stretch the union towards
    // a place where nothing is drawn.
    if (!Empty(item.Rect2)) r = Union(r, CalcItemRect(item, item.Rect2, true));
    // Every drag code moves an edge or a point by at most the offsets.
    const int ox = std::abs(item.Offset.X), oy = std::abs(item.Offset.Y);
    return {r.Left - ox, r.Top - oy, r.Right + ox, r.Bottom + oy};
}

// The code and offsets are stored even when invalidate is false; that flag controls only the
// repaint requests.
void TQVWindow::WriteHandleDrag(TQVCalcItem& item, int code, int offsetX, int offsetY, bool invalidate,
                                const TQVPixelRect& margins) {
    // This must run before the fields change, since HandleDragArea reads the old Offset and so
    // yields the place to be wiped. The second call below then covers the new place.
    if (invalidate) InvalidateClientRect(Grown(HandleDragArea(item), margins));
    // Only the low four bits hold the drag code, so codes must stay below 16, and the high bits
    // survive: 0x35 with code 2 becomes 0x32.
    item.DragState = static_cast<uint8_t>((item.DragState & 0xF0) | (code & 0x0F));
    item.Offset = {offsetX, offsetY};
    if (invalidate) InvalidateClientRect(Grown(HandleDragArea(item), margins));
}

// Finds the column under the mouse by x alone, picks a tick in it and leaves the distance from the
// item's own tick in FDragSpan and the pixels left over in FDragRest. On false neither these nor
// reached are touched, so callers supply their own fallback. The shift is in layout units and is
// added before the conversion to pixels.
bool TQVWindow::SnapHandleToTick(const TQVCalcItem& item, int ownTick, bool nearestNote, int shift, int& reached) {
    const TQVColumnLayout* own = item.Column();
    const TQVCalcSystem* system = item.System ? item.System : own ? own->System : nullptr;
    if (!own || !system) return false;
    const int page = ItemPageIndex(item);
    const int mx = FDragPoint.x();
    const int columns = std::min<int>(system->ColumnCount, static_cast<int>(system->Columns.size()));
    const TQVColumnLayout* column = nullptr;
    for (int i = 0; i < columns && !column; ++i) {
        const TQVColumnLayout* c = system->Columns[static_cast<size_t>(i)];
        // The right edge is excluded, so on a border shared by two columns the mouse belongs to
        // the right one.
        if (c && !c->Merged && UnitsXToClient(c->StartX, page) <= mx && mx < UnitsXToClient(c->EndX, page))
            column = c;
    }
    if (!column || column->TickX.empty()) return false;
    // The span first reaches from the item's tick to the start of the found column. With own
    // column at tick 1000, the item at 100 in it and the found column at 1500, that is 500 - 100 =
    // 400.
    int span = static_cast<int>(int64_t{column->StartTick} - own->StartTick) - ownTick;
    // The tick table holds the ticks 0 to the column's length.
    const int last = std::min<int>(column->Length, static_cast<int>(column->TickX.size()) - 1);
    int tick = 0;
    if (nearestNote) {
        // Notes and rests compete by the distance of their centre from the mouse. A tie keeps the
        // earlier one, and if none is nearer than 10000 pixels the tick stays 0.
        int best = 10000;
        const size_t count = std::min<size_t>(column->ItemCount, column->Items.size());
        for (size_t i = 0; i < count; ++i) {
            const TQVCalcItem* c = column->Items[i].get();
            if (!c || c->Kind != CalcKind::Element || !c->Item) continue;
            const uint8_t type = c->Item->ItemType();
            if (type != itNote && type != itRest) continue;
            const TQVPixelRect r = CalcItemRect(*c, c->Rect, true);
            const int distance = std::abs((r.Left + r.Right) / 2 - mx);
            if (distance < best) {
                best = distance;
                // The clamp keeps the tick a valid index into TickX for xAt below.
                tick = std::clamp(MeasureItem::StartOf(c->Item), 0, last);
            }
        }
    }
    span += tick;
    auto xAt = [&](int t) { return UnitsXToClient(column->StartX + column->TickX[static_cast<size_t>(t)] + shift, page); };
    // Moves on to the first tick right of the mouse, or to the last one, raising tick and span
    // together. With ticks at x 100, 110 and 120 and the mouse at 112 it stops at 120, leaving a
    // rest of -8. A starting note already right of the mouse is kept.
    while (tick < last && xAt(tick) <= mx) {
        ++tick;
        ++span;
    }
    reached = xAt(tick);
    FDragSpan = span;
    FDragRest = mx - reached;
    return true;
}

// With update set, the offsets are written and the affected areas invalidated. Without it, most
// branches return early, while bar lines and slur ends still draw their guides.
void TQVWindow::DrawHandleDragFeedback(TQVCanvas& canvas, bool update) {
    TQVScore* score = Score();
    TQVCalcItem* c = FHandleItem;
    if (!score || !c || FDragHandle == 0) return;
    const int handle = FDragHandle;
    // The offsets are measured from the origin of the drag, not from the previous mouse position,
    // so each call replaces the stored Offset instead of adding to it.
    const int dx = FDragPoint.x() - FDragOrigin.x();
    const int dy = FDragPoint.y() - FDragOrigin.y();
    // The margin scales with the zoom: 100 gives 12 pixels, 50 gives 6, and the integer division
    // gives 0 below 9.
    const int m = FZoom * 12 / 100;
    const TQVPixelRect margin{m, m, m, m};
    const int page = ItemPageIndex(*c);
    auto write = [&](int code, int ox, int oy, const TQVPixelRect& margins = {}) {
        // Four zero margins stand for the default margin, so a caller of write cannot ask for none
        // at all.
        const bool ownMargins = margins.Left || margins.Top || margins.Right || margins.Bottom;
        WriteHandleDrag(*c, code, ox, oy, update, ownMargins ? margins : margin);
    };

    switch (c->Kind) {
    case CalcKind::Stem: {
        if (!update) return;
        // The stem's system: a beam group and the flags follow the stem.
        TQVPixelRect area = Grown(HandleDragArea(*c), {m, m + std::abs(dy), m + UnitsToPixels(16), m + std::abs(dy)});
        // The whole system is joined in, extended by the drag distance above and below, because
        // the parts that follow the stem can lie outside its own rectangle.
        if (const TQVCalcSystem* system = c->System)
            area = Union(area, {UnitsXToClient(system->Left, page), UnitsYToClient(system->Top, page) - std::abs(dy),
                                UnitsXToClient(system->Right, page), UnitsYToClient(system->Bottom, page) + std::abs(dy)});
        InvalidateClientRect(area);
        c->DragState = static_cast<uint8_t>((c->DragState & 0xF0) | 1);
        c->Offset = {0, dy};
        return;
    }
    case CalcKind::Beam: {
        if (!update) return;
        write(1, 0, dy);
        // The members get the same code and vertical offset as the beam, so that they move
        // together with it.
        for (TQVCalcItem* member : c->Members)
            if (member) WriteHandleDrag(*member, 1, 0, dy, true, margin);
        return;
    }
    case CalcKind::MeasureHandle:
        write(4, dx, 0);
        return;
    // A plain bar line may leave the switch without an Item; the test after the switch looks at
    // Kind first and then does not touch the pointer.
    case CalcKind::BarLine:
        break;
    case CalcKind::Element:
        // From here on an element's Item is dereferenced without further checks.
        if (!c->Item) return;
        break;
    default:
        return;
    }

    // Bar lines: the dotted rectangle over the rows the bar line would reach.
    const bool barLine = c->Kind == CalcKind::BarLine || IsBarLineMark(c->Item->ItemType());
    if (barLine) {
        const TQVCalcStaff* row = c->Row;
        const TQVCalcSystem* system = row ? row->System : c->System;
        const TQVCalcPage* calcPage = system ? system->Page : nullptr;
        if (!row || !system || !calcPage) return;
        // The count is capped by the real size of the vector, as the rows below are indexed
        // directly.
        const int rows = std::min<int>(calcPage->StaffCount, static_cast<int>(calcPage->Staves.size()));
        const int lastRow = std::min<int>(system->LastStaffRow, rows - 1);
        int i = row->IndexOnPage;
        const TQVCalcStaff* reached = row;
        // Walks down from the bar line's own row, so the reach never ends above it. The border
        // between two rows is halfway across their gap: with a bottom at 200 and the next top at
        // 260, the mouse at 229 stays on the upper row and at 230 goes on.
        for (; i <= lastRow; ++i) {
            const TQVCalcStaff* r = calcPage->Staves[static_cast<size_t>(i)].get();
            if (!r) continue;
            reached = r;
            if (i == lastRow) break;
            const TQVCalcStaff* next = calcPage->Staves[static_cast<size_t>(i + 1)].get();
            if (!next) continue;
            const int middle = (UnitsYToClient(r->Bottom, page) + UnitsYToClient(next->Top, page)) / 2;
            if (FDragPoint.y() < middle) break;
        }
        // The target is stored as an index among the staves of the piece, not as a row of the
        // page. A staff not found there gives 0.
        if (reached->Staff && reached->Staff->Part()) {
            const TQVPiece* piece = reached->Staff->Part()->Piece();
            const std::vector<TQVStaff*> staves = piece ? PieceStaves(*piece) : std::vector<TQVStaff*>{};
            const auto at = std::find(staves.begin(), staves.end(), reached->Staff);
            FDragTargetRow = at == staves.end() ? 0 : static_cast<int>(at - staves.begin());
        }
        const TQVPixelRect r = CalcItemRect(*c, c->Rect, true);
        const int bottom = UnitsYToClient(reached->Bottom, page);
        canvas.Rectangle(r.Left, r.Top, std::max(r.Right, r.Left + 1), bottom);
        // The repaint area exceeds the guide by a pixel on each side. The this-> is needed because
        // the bool parameter hides the member function of the same name.
        this->update(QRect(r.Left - 1, r.Top - 1, r.Right - r.Left + 3, bottom - r.Top + 3));
        return;
    }

    TQVItem& item = *c->Item;
    const uint8_t type = item.ItemType();
    switch (type) {
    case itAccolade: {
        if (!update) return;
        const auto* mark = dynamic_cast<const TQVMark*>(&item);
        const TQVMeasure* measure = mark ? mark->GetMeasure() : nullptr;
        const TQVPart* own = measure ? measure->Part() : nullptr;
        const TQVCalcSystem* system = c->System ? c->System : c->Row ? c->Row->System : nullptr;
        const TQVCalcPage* calcPage = system ? system->Page : nullptr;
        if (!own || !calcPage) return;
        const int rows = std::min<int>(calcPage->StaffCount, static_cast<int>(calcPage->Staves.size()));
        const int lastRow = std::min<int>(system->LastStaffRow, rows - 1);
        auto rowAt = [&](int i) { return calcPage->Staves[static_cast<size_t>(i)].get(); };
        auto partOf = [](const TQVCalcStaff* r) { return r && r->Staff ? r->Staff->Part() : nullptr; };
        // The search for the end starts at the first row of the mark's own part, so the brace
        // cannot be dragged to end above it.
        int i = system->FirstStaffRow;
        while (i < lastRow && partOf(rowAt(i)) != own) ++i;
        const TQVCalcStaff* snapped = nullptr;
        for (; i <= lastRow; ++i) {
            const TQVCalcStaff* r = rowAt(i);
            if (!r) continue;
            snapped = r;
            if (i == lastRow) break;
            const TQVCalcStaff* next = rowAt(i + 1);
            // Borders inside a part are passed over, so the brace ends on the last staff of a
            // part: a part with two staves is taken or left as a whole.
            if (!next || partOf(next) == partOf(r)) continue;
            const int middle = (UnitsYToClient(r->Bottom, page) + UnitsYToClient(next->Top, page)) / 2;
            if (FDragPoint.y() < middle) break;
        }
        if (!snapped) return;
        if (const TQVPart* part = partOf(snapped); part && part->Piece())
            FDragTargetPart = part->Piece()->IndexOfPart(part);
        const int bottom = CalcItemRect(*c, c->Rect, true).Bottom;
        // The offset leads to the snapped staff, not to the mouse: an item bottom at 300 and a
        // staff bottom at 380 give 80.
        write(3, 0, UnitsYToClient(snapped->Bottom, page) - bottom);
        return;
    }
    case itClef:
        if (update) write(3, dx, dy, {4, 64, 4, 64});
        return;
    case itLiga: {
        int code = 0;
        switch (handle) {
        case 1: code = 2; break;
        case 3: code = 4; break;
        // This handle has no guide to draw, so without update it yields code 0 and leaves at the
        // test below.
        case 6: code = update ? 6 : 0; break;
        case 9: code = 10; break;
        case 10: code = 11; break;
        default: break;
        }
        if (code == 0) return;
        if (handle == 3) {
            int reached = 0;
            // The snap serves only FDragSpan and FDragRest here; the slur itself is written with
            // the raw mouse offsets. If no column is hit, the stored span is kept with no rest.
            if (!SnapHandleToTick(*c, SlurStartTick(item), true, 0, reached)) {
                FDragSpan = item.Data().U16(LigaRec::Span);
                FDragRest = 0;
            }
        }
        WriteHandleDrag(*c, code, dx, dy, update, margin);
        if (handle == 1 || handle == 3) {
            // The connection of the dragged end to the note it would attach to.
            const TQVPixelRect cs = CalcItemRect(*c, c->Rect2, true);
            // Rect2 is read as a pair of points, with the slur's start at left and top and its end
            // at right and bottom.
            const QPoint end = handle == 1 ? QPoint(cs.Left + dx, cs.Top + dy) : QPoint(cs.Right + dx, cs.Bottom + dy);
            if (TQVCalcItem* note = FindNearestNote()) {
                const TQVPixelRect target = CalcItemRect(*note, note->Rect, true);
                DrawAttachConnector(canvas, {end.x(), end.y(), end.x(), end.y()}, target);
                // The moving end enters as a rectangle without size, so the repaint area spans it
                // and the note however they lie to each other.
                const TQVPixelRect all = Union({end.x(), end.y(), end.x(), end.y()}, target);
                this->update(QRect(all.Left - m, all.Top - m, all.Right - all.Left + 2 * m, all.Bottom - all.Top + 2 * m));
            }
        }
        return;
    }
    case itLyric:
    case itExpression: {
        if (!update) return;
        if (handle == 4) {
            int reached = 0;
            int offset = 0;
            if (SnapHandleToTick(*c, MeasureItem::StartOf(&item), true, 0, reached)) {
                // The right edge jumps to the snapped tick instead of following the mouse. If the
                // snap fails, the stored extender stays and the offset remains 0.
                offset = reached - CalcItemRect(*c, c->Rect, true).Right;
            } else {
                FDragSpan = item.Data().U16(LyricRec::Extender);
                FDragRest = 0;
            }
            write(2, offset, 0);
        } else {
            write(3, 0, dy);
        }
        return;
    }
    case itPartName:
        // Handles 1 to 8 become codes 2 to 9, so handle 5 gives code 6.
        if (update && handle >= 1 && handle <= 8) write(handle + 1, dx, dy);
        return;
    case itChordFrame:
        if (update && handle == 5) write(6, dx, dy);
        return;
    case itTuplet:
    case itTremolo:
        if (!update) return;
        if (handle == 4) write(2, dx, 0);
        else if (handle == 6) write(3, 0, dy);
        return;
    case itArpeggio:
    case itHang:
    case itMark162:
    case itBarreBracket:
        if (update) write(3, 0, dy, {4, 4, 4, 8});
        return;
    case itBend:
        // The grabbed point stays in DragState; only the offsets follow.
        WriteHandleDrag(*c, c->DragState & 0x0F, dx, dy, update, {4, 8, 8, 4});
        return;
    case itHandDirection: {
        // The wider margin of 8 pixels goes above the mark for a non-zero value and below it
        // otherwise.
        const bool top = static_cast<const TQVMark&>(item).Value() != 0;
        WriteHandleDrag(*c, 3, 0, dy, update, {4, top ? 8 : 4, 4, top ? 4 : 8});
        return;
    }
    case itOleObject:
    case itText:
    case itImage:
    case itRectangle:
    case itEllipse:
        if (update && handle >= 1 && handle <= 8) write(handle + 1, dx, dy);
        return;
    case itVolta: {
        if (!update) return;
        if (handle == 2) {
            write(3, 0, dy);
            return;
        }
        // The end snaps to the right edge of the column under the mouse.
        const TQVColumnLayout* own = c->Column();
        const TQVCalcSystem* system = c->System ? c->System : own ? own->System : nullptr;
        // With the mouse outside the system's columns, the volta falls back to one column and its
        // end stays in place.
        FDragSpan = 1;
        int offset = 0;
        const int columns = system ? std::min<int>(system->ColumnCount, static_cast<int>(system->Columns.size())) : 0;
        for (int i = 0; i < columns; ++i) {
            const TQVColumnLayout* col = system->Columns[static_cast<size_t>(i)];
            if (!col || col->Merged) continue;
            const int right = UnitsXToClient(col->EndX, page);
            if (UnitsXToClient(col->StartX, page) <= FDragPoint.x() && FDragPoint.x() < right) {
                offset = right - CalcItemRect(*c, c->Rect, true).Right;
                // Both end columns are counted: from index 3 to index 5 gives 3.
                FDragSpan = own ? col->Index - own->Index + 1 : 1;
                break;
            }
        }
        write(2, offset, 0);
        return;
    }
    case itLine:
        if (update) write(handle == 1 ? 2 : 3, dx, dy);
        return;
    case itArc:
    case itPie:
    case itArcChord:
        if (!update) return;
        if (handle >= 1 && handle <= 8) write(handle + 1, dx, dy);
        else if (handle == 9) write(10, dx, dy);
        else if (handle == 10) write(11, dx, dy);
        return;
    case itPolyline:
    case itCurve:
        // Handle 5 gets code 6, the same as handle 5 of the other shapes; the remaining handles
        // share code 10.
        if (update) write(handle == 5 ? 6 : 10, dx, dy);
        return;
    default:
        break;
    }
    // Types that reach this point and are not line marks get no feedback at all.
    if (IsSpanLineMark(item)) {
        if (!update) return;
        if (handle == 4) {
            int reached = 0;
            int offset = 0;
            // Both values are cleared first because a failed snap leaves them as they were, and an
            // earlier target would otherwise remain for the release.
            FDragSpan = 0;
            FDragRest = 0;
            // Unlike slurs and lyrics, the walk starts at the column's first tick instead of the
            // nearest note, and Rect.Right shifts the ticks' x positions before they are compared
            // with the mouse.
            if (SnapHandleToTick(*c, MeasureItem::StartOf(&item), false, c->Rect.Right, reached))
                offset = reached - CalcItemRect(*c, c->Rect, true).Right;
            write(2, offset, 0);
        } else {
            write(3, 0, dy);
        }
    }
}

} // namespace qv
