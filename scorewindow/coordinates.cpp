// Client, document and page coordinates of the score window, and the
// rectangles of layout items in pixels.
#include "scorewindow/window.h"

#include "layout/anchors.h"
#include "layout/layoutrecords.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/page.h"
#include "model/score.h"
#include "platform/base/units.h"
#include "render/drawcontext.h"
#include "scorewindow/drawpage.h"

#include <QScrollBar>

#include <algorithm>

namespace qv {

namespace {

// A length in tenths of a millimetre in eighths, rounded as the page
// drawing rounds its page anchors.
int32_t TenthsToEighthsRounded(double tenths) {
    // A length of 254 tenths of a millimetre is one inch and gives 768 eighths, that is 96 pixels.
    // The small addend keeps a product that falls just short of a half through floating-point
    // error from rounding down.
    return static_cast<int32_t>(Round(tenths * 8 * 96 / 254 + 0.0001));
}

int RulerWidth(const TQVWindow& w) {
    // A hidden rule takes no room, so its stored width must not shift anything. Callers use the
    // one value for both axes.
    return w.Rule().Visible() ? w.Rule().Width() : 0;
}

// The drawing context the renderer scales layout rectangles with.
TPageDrawContext AnchorContext(const TQVWindow& window) {
    TPageDrawContext ctx;
    // The context holds a non-const window pointer, hence the cast in these const conversions.
    ctx.Window = const_cast<TQVWindow*>(&window);
    ctx.Score = window.Score();
    ctx.ZoomX = ctx.ZoomY = window.Zoom();
    // The margins come from view page 0, whatever page the item lies on. With no score or no such
    // page, AnchorPage keeps its initial value.
    if (TQVPage* page = window.Score() ? window.Score()->GetViewPage(0) : nullptr) {
        const int32_t left = TenthsToEighthsRounded(page->TenthsMM(PageDim::LeftMargin));
        // Width and margin are rounded separately and then subtracted. For a page of 2100 tenths
        // with margins of 100, left is 302, right is 6350 - 302 = 6048 and the middle is 3175.
        const int32_t right = TenthsToEighthsRounded(page->TenthsMM(PageDim::Width)) -
                              TenthsToEighthsRounded(page->TenthsMM(PageDim::RightMargin));
        ctx.AnchorPage = {left, (left + right) / 2, right};
    }
    return ctx;
}

} // namespace

const TQVPagePlace* TQVWindow::PagePlace(int pageIndex) const {
    // The index must lie within both the page count and the stored places. Callers take the null
    // result as a page offset of zero.
    if (pageIndex < 0 || pageIndex >= FPageCount || pageIndex >= static_cast<int>(FPagePlaces.size()))
        return nullptr;
    return &FPagePlaces[pageIndex];
}

int TQVWindow::PartFirstRow(const TQVCalcSystem* system, int part) {
    // A missing system or part gives -1, so callers can test the row before they dereference the
    // system.
    if (!system || part < 0 || part >= static_cast<int>(system->Parts.size()) || !system->Parts[part]) return -1;
    return system->Parts[static_cast<size_t>(part)]->FirstStaffRow;
}

QPoint TQVWindow::ClientToDocument(QPoint p) const {
    const int r = RulerWidth(*this);
    // Scrolling adds to the position, while the rule and the margin before the pages are taken
    // off. With a rule of 20, a scroll value of 100 and FPagesLeft of 10, client x 50 becomes 50 +
    // 100 - 20 - 10 = 120.
    return {p.x() + FHorzScrollBar->value() - r - FPagesLeft,
            p.y() + FVertScrollBar->value() - r - FPagesTop};
}

TQVPixelRect TQVWindow::ClientToDocumentRect(const TQVPixelRect& rc) const {
    // The mapping is a pure shift, so converting two opposite corners keeps the size of the
    // rectangle.
    const QPoint a = ClientToDocument({rc.Left, rc.Top}), b = ClientToDocument({rc.Right, rc.Bottom});
    return {a.x(), a.y(), b.x(), b.y()};
}

TQVPixelRect TQVWindow::DocumentToClientRect(const TQVPixelRect& rc) const {
    const int r = RulerWidth(*this);
    // The exact inverse of ClientToDocument: with the same numbers, document x 120 goes back to
    // 120 + 20 + 10 - 100 = 50. A change to one of the two must be mirrored in the other.
    const int dx = r + FPagesLeft - FHorzScrollBar->value(), dy = r + FPagesTop - FVertScrollBar->value();
    return {rc.Left + dx, rc.Top + dy, rc.Right + dx, rc.Bottom + dy};
}

QPoint TQVWindow::ClientToPageUnits(QPoint p, int pageIndex) const {
    const QPoint d = ClientToDocument(p);
    const TQVPagePlace* place = PagePlace(pageIndex);
    // The page origin is taken off in pixels before the conversion to eighths, because page places
    // are stored in pixels. A page without a place counts as starting at the document origin.
    return {PixelsToEighthUnits(d.x() - (place ? place->Left : 0)),
            PixelsToEighthUnits(d.y() - (place ? place->Top : 0))};
}

TQVPixelRect TQVWindow::ClientRectToPageUnits(const TQVPixelRect& rc, int pageIndex) const {
    const QPoint a = ClientToPageUnits({rc.Left, rc.Top}, pageIndex);
    const QPoint b = ClientToPageUnits({rc.Right, rc.Bottom}, pageIndex);
    return {a.x(), a.y(), b.x(), b.y()};
}

int TQVWindow::UnitsXToClient(int x, int pageIndex) const {
    const TQVPagePlace* place = PagePlace(pageIndex);
    // The steps of ClientToPageUnits in reverse: scale to pixels first, then add the pixel
    // offsets. Adding them before the scaling would scale them too.
    return EighthUnitsToPixels(x) + RulerWidth(*this) + FPagesLeft + (place ? place->Left : 0) -
           FHorzScrollBar->value();
}

int TQVWindow::UnitsYToClient(int y, int pageIndex) const {
    const TQVPagePlace* place = PagePlace(pageIndex);
    return EighthUnitsToPixels(y) + RulerWidth(*this) + FPagesTop + (place ? place->Top : 0) -
           FVertScrollBar->value();
}

QPoint TQVWindow::DocumentToPage(QPoint p) const {
    const TQVPagePlace* place = PagePlace(FCursorPage);
    // The page is the one the cursor is on, not the one that contains the point. Without a place
    // the point comes back unchanged.
    return place ? QPoint(p.x() - place->Left, p.y() - place->Top) : p;
}

TQVPoint TQVWindow::PageToCursorAnchor(TQVPoint p) const {
    TQVScore* score = Score();
    TQVPiece* piece = score ? score->GetPiece(FCursorPiece) : nullptr;
    TQVCalcPage* page = score ? LaidOutPage(*score, FCursorPage) : nullptr;
    // When the cursor has no laid-out place, the point is returned as it came, here and in the
    // checks that follow.
    if (!piece || !page) return p;
    TQVColumnLayout* column = piece->GetColumnLayout(FCursorMeasure);
    if (!column) return p;
    TQVCalcSystem* system = column->System;
    const int firstRow = PartFirstRow(system, FCursorPart);
    // The row is tested first because a null system yields -1, which keeps system->Page from being
    // read. The page test rejects a measure that is laid out on a page other than the cursor's.
    if (firstRow < 0 || system->Page != page) return p;
    // FirstStaffRow counts rows over the whole page, so adding the staff within the part gives an
    // index into page->Staves.
    const int pageRow = firstRow + FCursorStaff;
    if (pageRow < 0 || pageRow >= static_cast<int>(page->Staves.size()) || !page->Staves[pageRow]) return p;
    const TQVCalcStaff& row = *page->Staves[pageRow];
    return {p.X - ColumnTickX(*column, FCursorTick), p.Y - row.Top};
}

TQVPixelRect TQVWindow::PageToCursorAnchorRect(const TQVPixelRect& rc) const {
    // PageToCursorAnchor shifts every point by the same amount, so the image of the origin is that
    // shift. If it has no anchor the shift is zero and the rectangle stays as it is.
    const TQVPoint d = PageToCursorAnchor({0, 0});
    return {rc.Left + d.X, rc.Top + d.Y, rc.Right + d.X, rc.Bottom + d.Y};
}

TQVPixelRect TQVWindow::InflateRepaintRect(const TQVPixelRect& r) {
    return {r.Left - 32, r.Top - 32, r.Right + 32, r.Bottom + 32};
}

QPoint TQVWindow::RotatePoint(QPoint p) const {
    // With a cosine of 0 and a sine of 1, the point (10, 0) becomes (0, -10). Each coordinate is
    // rounded after its sum, so the error does not add up over two roundings.
    return {static_cast<int>(Round(p.x() * FTextCos + p.y() * FTextSin)),
            static_cast<int>(Round(-p.x() * FTextSin + p.y() * FTextCos))};
}

QPoint TQVWindow::GetNotePoint(int piece, int part, int staffOffset, int measure, int tick, int halfSpaces,
                               int noteIndex) const {
    TQVScore* score = Score();
    const TQVPiece* p = score ? score->GetPiece(piece) : nullptr;
    const TQVColumnLayout* column = ColumnLayoutAt(p, measure);
    // A column exists only if there was a score and a piece, which is why score is dereferenced
    // below without another test.
    if (!column) return {0, 0};
    QPoint page; // page pixels
    // A negative noteIndex asks for a free position given by tick and half spaces. Otherwise
    // noteIndex picks one of the notes and rests that start at the tick, and part, staffOffset and
    // halfSpaces play no role.
    if (noteIndex < 0) {
        const TQVCalcPage* cursorPage = LaidOutPage(*score, FCursorPage);
        const int firstRow = PartFirstRow(column->System, part);
        if (!cursorPage || firstRow < 0) return {0, 0};
        const int rowIndex = firstRow + staffOffset;
        if (rowIndex < 0 || rowIndex >= cursorPage->StaffCount ||
            rowIndex >= static_cast<int>(cursorPage->Staves.size()))
            return {0, 0};
        const TQVCalcStaff* row = cursorPage->Staves[static_cast<size_t>(rowIndex)].get();
        // The product is formed before the halving to keep the odd pixel: 3 half spaces of a 7
        // pixel space give 21 / 2 = 10, while halving the space first would give 9.
        page = {EighthUnitsToPixels(ColumnTickX(*column, tick)),
                EighthUnitsToPixels(row->Top) + halfSpaces * GetStaffSpacePixels(row) / 2};
    } else {
        // The notes and rests the column shows starting at the tick, in the
        // column's order.
        const TQVCalcItem* found = nullptr;
        const size_t n = std::min<size_t>(column->ItemCount, column->Items.size());
        int seen = 0;
        for (size_t i = 0; i < n && !found; ++i) {
            const TQVCalcItem* c = column->Items[i].get();
            if (c->Kind != CalcKind::Element || !c->Item) continue;
            if (!MeasureItem::IsNote(c->Item) && c->Item->ItemType() != itRest) continue;
            if (MeasureItem::StartOf(c->Item) != tick) continue;
            // The counter moves on matching items alone, so noteIndex 1 means the second note or
            // rest at this tick, not the second item of the column.
            if (seen++ == noteIndex) found = c;
        }
        if (!found) return {0, 0};
        // Page pixels are requested here because the page place and scrolling are added below for
        // both branches. Asking for client pixels would add them twice.
        const TQVPixelRect r = CalcItemRect(*found, found->Rect, false);
        page = {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    const TQVPagePlace* place = PagePlace(FCursorPage);
    const TQVPixelRect view = GetViewRect();
    return {page.x() + (place ? place->Left : 0) + view.Left + FPagesLeft - FHorzScrollBar->value(),
            page.y() + (place ? place->Top : 0) + view.Top + FPagesTop - FVertScrollBar->value()};
}

int TQVWindow::ItemPageIndex(const TQVCalcItem& item) const {
    const TQVCalcPage* page = PageOf(item);
    if (!page) {
        const TQVColumnLayout* column = item.Column();
        const TQVCalcSystem* system = column && column->System ? column->System : item.System;
        page = system ? system->Page : nullptr;
    }
    // The result -1 makes PagePlace return null, so an item without a page gets no page offset.
    if (!page || page->PageIndex >= FPageCount) return -1;
    return page->PageIndex;
}

namespace {

// The rectangle in page pixels. A vertical reference that only moves the
// item along with a horizontal one (the system's rows) does nothing alone.
TQVPixelRect PageRect(const TPageDrawContext& ctx, const TQVCalcItem& item, const TQVCalcRect& rect) {
    // Page items are handled first, since their rectangles are scaled by PageObjectRect and their
    // anchors must not reach the tests below.
    if (item.IsPageItem()) return PageObjectRect(ctx, &item, rect);
    const uint16_t y = AnchorYOf(item.Anchor);
    if (AnchorXOf(item.Anchor) == 0 && (y == AnchorY::SystemTop || y == AnchorY::SystemSecond))
        return ScaleRectPx(ctx, rect);
    return CalcItemRectPx(ctx, item, rect);
}

} // namespace

// Lets a caller build the context once and pass it to CalcItemRect for many items, instead of
// having the shorter overload build it for each.
TPageDrawContext TQVWindow::ItemRectContext() const { return AnchorContext(*this); }

TQVPixelRect TQVWindow::CalcItemRect(const TQVCalcItem& item, const TQVCalcRect& rect, bool toClient) const {
    return CalcItemRect(item, rect, toClient, AnchorContext(*this));
}

TQVPixelRect TQVWindow::CalcItemRect(const TQVCalcItem& item, const TQVCalcRect& rect, bool toClient,
                                     const TPageDrawContext& ctx) const {
    TQVPixelRect r = PageRect(ctx, item, rect);
    if (!toClient) return r;
    const TQVPagePlace* place = PagePlace(ItemPageIndex(item));
    // DocumentToClientRect knows nothing of pages, so the place of the item's page is added
    // afterwards. Both are plain shifts.
    TQVPixelRect moved = DocumentToClientRect(r);
    if (place)
        moved = {moved.Left + place->Left, moved.Top + place->Top, moved.Right + place->Left,
                 moved.Bottom + place->Top};
    return moved;
}

TQVPixelRect TQVWindow::CalcItemClientRect(const TQVCalcItem& item, const TQVCalcRect& rect,
                                           int pageIndex) const {
    const TQVPixelRect r = PageRect(AnchorContext(*this), item, rect);
    // The caller names the page here, whereas CalcItemRect finds it from the item through
    // ItemPageIndex.
    const TQVPagePlace* place = PagePlace(pageIndex);
    const TQVPixelRect c = DocumentToClientRect(r);
    if (!place) return c;
    return {c.Left + place->Left, c.Top + place->Top, c.Right + place->Left, c.Bottom + place->Top};
}

QPoint TQVWindow::CalcItemClientPoint(const TQVCalcItem& item, QPoint point, int pageIndex) const {
    const TQVPagePlace* place = PagePlace(pageIndex);
    const int r = RulerWidth(*this);
    const int baseX = r + FPagesLeft + (place ? place->Left : 0) - FHorzScrollBar->value();
    const int baseY = r + FPagesTop + (place ? place->Top : 0) - FVertScrollBar->value();
    const TQVCalcStaff* row = item.Row;
    // The anchored path needs an anchor and a row with a line distance. Page items and all others
    // fall through to plain scaling of the point, with the same base added.
    if (item.Anchor != 0 && row && row->LineDistance != 0 && !item.IsPageItem()) {
        // The point as the rectangle of no size at it.
        const TQVCalcRect at{point.x(), point.y(), point.x(), point.y()};
        const TPageDrawContext ctx = AnchorContext(*this);
        const TQVPixelRect p = CalcItemRectPx(ctx, item, at);
        return {p.Left + baseX, p.Top + baseY};
    }
    return {EighthUnitsToPixels(point.x()) + baseX, EighthUnitsToPixels(point.y()) + baseY};
}

} // namespace qv
