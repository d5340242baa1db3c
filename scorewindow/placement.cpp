// Units, page placement, scroll bar ranges and zoom of the score window.
#include "scorewindow/window.h"

#include "layout/layoutrecords.h"
#include "model/page.h"
#include "model/routines.h"
#include "model/score.h"
#include "model/staff.h"
#include "platform/base/units.h"

#include <QScrollBar>

#include <algorithm>

namespace qv {

namespace {

int RoundI(double v) {
    return static_cast<int>(Round(v));
}

// The range (maximum plus page size) and the page size of a scroll bar.
int BarRange(const QScrollBar* bar) {
    // SetBar stores the range less the page as the maximum, so the sum gives the range back: 700 +
    // 300 = 1000.
    return bar->maximum() + bar->pageStep();
}

// The page is cut to the range first, so content smaller than the view gets a maximum of 0 and
// cannot scroll. A range of 1000 with a view of 300 gives a page step of 300 and a maximum of 700.
void SetBar(QScrollBar* bar, int range, int pageSize) {
    pageSize = std::max(0, std::min(range, pageSize));
    const int max = std::max(0, range - pageSize);
    const int pos = std::min(bar->value(), max);
    bar->setPageStep(std::max(1, pageSize));
    bar->setRange(0, max);
    bar->setValue(pos);
}

} // namespace

// FZoom is in percent: at 100 percent and 96 pixels per inch one unit is one pixel, and at 150
// percent 10 units give 15 pixels.
int TQVWindow::UnitsToPixels(double x) const {
    return RoundI(static_cast<double>(FZoom) * static_cast<float>(x) * FPixelsPerInch / 9600.0);
}

// Undoes UnitsToPixels only up to rounding: at 50 percent and 96 pixels per inch, 3 units become 2
// pixels, which come back as 4 units. FZoom and FPixelsPerInch must not be 0.
int TQVWindow::PixelsToUnits(double x) const {
    return RoundI(static_cast<float>(x) * 9600.0 / FZoom / FPixelsPerInch);
}

// Rounds once, at the end. At 200 percent and 96 pixels per inch 12 eighths give 3 pixels;
// rounding them to 2 whole units first would give 4.
int TQVWindow::EighthUnitsToPixels(double x) const {
    return RoundI(static_cast<double>(FZoom) * static_cast<float>(x) * FPixelsPerInch / 9600.0 / 8.0);
}

int TQVWindow::PixelsToEighthUnits(double x) const {
    return RoundI(static_cast<float>(x) * 8.0 * 9600.0 / FZoom / FPixelsPerInch);
}

// A null row, a row without a staff and a staff scale of 0 all count as 100 percent. Without a
// view page the result is 0, so a caller must not divide by it unchecked.
int TQVWindow::GetStaffSpacePixels(const TQVCalcStaff* row) const {
    TQVScore* score = Score();
    TQVPage* page = score ? score->GetViewPage(1) : nullptr;
    if (!page) return 0;
    const double lineSpace = page->TenthsMM(PageDim::LineSpace);
    const double scale = const_cast<TQVWindow*>(this)->GetViewScale();
    const TQVStaff* staff = row ? row->Staff : nullptr;
    const double size = staff && staff->Scale() != 0 ? staff->Scale() : 100;
    const double factor =
        staff && staff->Tablature() ? score->Settings().Double(ScoreRec::TabLineDistance) : 1.0;
    // The two 96s cancel. 2.54e8 is the 254 tenths of a millimetre in an inch times 100 for each
    // of scale, size and zoom. A line space of 18 with these at 100, a factor of 1 and 96 pixels
    // per inch gives 6.8, so 7.
    return RoundI(lineSpace * 96 * scale * factor * size * FZoom * FPixelsPerInch / 96 / 2.54e8);
}

TQVPage* TQVWindow::ViewPage() const {
    return Score() ? Score()->GetViewPage(0) : nullptr;
}

bool TQVWindow::SpreadStyle() const {
    return Style == TQVWindowStyle::wsPreview || Style == TQVWindowStyle::wsView ||
           Style == TQVWindowStyle::wsSimple;
}

TQVPixelRect TQVWindow::GetPageExtent(int zoom) const {
    TQVPage* page = ViewPage();
    if (!page) return {};
    if (zoom == 0) zoom = FZoom;
    // Width and Height are read in pixels only between this push and the pop, so the two must stay
    // paired around them.
    page->PushMetrix(TQVMetrix::rmPixels);
    const double w = page->Width();
    const double h = page->Height();
    page->PopMetrix();
    // A book's width covers two pages, hence the 200: a width of 800 at 150 percent gives 1200,
    // but 600 in a book.
    return {0, 0, RoundI(zoom * w / (page->Book() ? 200.0 : 100.0)), RoundI(zoom * h / 100.0)};
}

int TQVWindow::GetPagesPerRow() const {
    if (!Score()) return 0;
    return std::max(0, std::min(PagePerHorz, FPageCount));
}

void TQVWindow::LayoutPages(int zoom) {
    TQVScore* score = Score();
    TQVPage* page = ViewPage();
    if (!score || !page) return;
    // During a score update the places stay as they are and only the need for a new layout is
    // noted; a full pass clears the flag at its end.
    if (score->UpdateCount() > 0) {
        FPlacementPending = true;
        return;
    }
    if (zoom == 0) zoom = FZoom;
    const TQVPixelRect extent = GetPageExtent(zoom);
    const int w = extent.Right, h = extent.Bottom;
    auto scaled = [&](int v) { return RoundI(v * zoom / 100.0); };
    const int marginLeft = scaled(page->GetPixelLeftMargin());
    const int marginTop = scaled(page->GetPixelTopMargin());
    const int marginRight = scaled(page->GetPixelRightMargin());
    const int marginBottom = scaled(page->GetPixelBottomMargin());
    // The list only grows here, so after pages are removed its end holds old places. Readers must
    // go by FPageCount and not by its size.
    if (static_cast<int>(FPagePlaces.size()) < FPageCount) FPagePlaces.resize(FPageCount);
    auto place = [&](int index, int x, int y) {
        // The last sheet of a book may ask for pages past the end; their slots stay blank.
        if (index >= FPageCount) return;
        TQVPagePlace& p = FPagePlaces[index];
        p = {x, y, x + w, y + h, marginLeft, marginTop, marginRight, marginBottom};
        // Turned pages mirror their margins.
        const bool odd = index % 2 == 1;
        // Without TurnFirst the pages of index 1, 3, 5 are mirrored, with it those of index 0, 2,
        // 4.
        if (page->Turn() && odd != page->TurnFirst()) std::swap(p.MarginLeft, p.MarginRight);
    };
    const int perRow = std::max(1, GetPagesPerRow());
    FPageRows = 1;
    int x = 0, y = 0, inRow = 0;
    // Moves on after a page or a spread; a new row only when more follow.
    auto advance = [&](int step, bool more) {
        // Five pages at three per row stand at x = 0, w and 2w, then one row down at 0 and w, so
        // FPageRows ends at 2.
        if (++inRow < perRow) {
            x += step;
            return;
        }
        inRow = 0;
        x = 0;
        if (!more) return;
        y += h;
        ++FPageRows;
    };
    const bool book = page->Book() && (SpreadStyle() || Style == TQVWindowStyle::wsPrint);
    if (book) {
        // Each sheet of four pages folds into two spreads: the last and the
        // first page outside, the second and the third inside.
        for (int i = 0; i < FPageCount; i += 4) {
            // With six pages the second sheet asks for 7 and 4, then 5 and 6. Pages 6 and 7 do not
            // exist, so 4 stands alone on the right and 5 alone on the left. Here perRow counts
            // spreads, each 2w wide.
            place(i + 3, x, y);
            place(i, x + w, y);
            advance(2 * w, true);
            place(i + 1, x, y);
            place(i + 2, x + w, y);
            advance(2 * w, i + 4 < FPageCount);
        }
    } else {
        for (int i = 0; i < FPageCount; ++i) {
            place(i, x, y);
            advance(w, i + 1 < FPageCount);
        }
    }
    FPlacementPending = false;
    UpdateRuleMarkers();
    // The bookmark boxes follow the pages and the zoom.
    if (zoom == FZoom)
        for (int i = 0; i < 10; ++i) UpdateBookmarkMarker(i);
}

void TQVWindow::UpdateScrollBars() {
    if (!HasParent() || FPageCount <= 0 || FPagePlaces.empty() || FDestroying) return;
    const TQVPixelRect v = GetViewRect();
    const TQVPagePlace& first = FPagePlaces[0];
    const int pageWidth = first.Right - first.Left;
    TQVPage* page = ViewPage();
    int hRange = GetPagesPerRow() * pageWidth;
    if (page && page->Book() && SpreadStyle()) hRange *= 2;
    const int vRange = FPagePlaces[FPageCount - 1].Bottom;
    const int viewWidth = v.Right - v.Left, viewHeight = v.Bottom - v.Top;
    SetBar(FHorzScrollBar, hRange, viewWidth);
    SetBar(FVertScrollBar, vRange, viewHeight);
    FHorzLargeChange = pageWidth;
    const int pageHeight = first.Bottom - first.Top;
    // Paging down moves by two thirds of a page, 600 pixels for a height of 900, so part of the
    // page stays in sight.
    FVertLargeChange = pageHeight - pageHeight / 3;
    // A page area smaller than the view stands in its middle.
    FPagesTop = vRange < viewHeight ? (viewHeight - vRange) / 2 : 0;
    // A page area 600 wide in a view of 1000 starts at 200. GetPagePoint and the ruler marker code
    // add these offsets to page coordinates.
    FPagesLeft = hRange < viewWidth ? (viewWidth - hRange) / 2 : 0;
}

// Takes the view size from the window less the bars that show, not from the far edges of
// GetViewRect. The large steps and the centring offsets are left to UpdateScrollBars, which
// SetZoom calls afterwards.
void TQVWindow::ResetScrollBars(bool fireZoom) {
    TQVScore* score = Score();
    if (!score || score->UpdateCount() > 0 || FPageCount <= 0 || FPagePlaces.empty()) return;
    const TQVPixelRect v = GetViewRect();
    const TQVPagePlace& first = FPagePlaces[0];
    const int hRange = GetPagesPerRow() * (first.Right - first.Left);
    const int vbar = !FVertScrollBar->isHidden() ? FVertScrollBar->width() : 0;
    const int hbar = !FHorzScrollBar->isHidden() ? FHorzScrollBar->height() : 0;
    SetBar(FHorzScrollBar, hRange, width() - vbar - v.Left);
    SetBar(FVertScrollBar, FPagePlaces[FPageCount - 1].Bottom, height() - hbar - v.Top);
    if (fireZoom && OnZoomChanged) OnZoomChanged();
}

void TQVWindow::SetZoom(int32_t value) {
    value = std::clamp(value, 25, 975);
    if (value == FZoom) return;
    SetCursorShown(false);
    struct TOld {
        int Range, Page, Pos;
    };
    auto old = [](const QScrollBar* bar) { return TOld{BarRange(bar), bar->pageStep(), bar->value()}; };
    // Taken before the new layout, because ResetScrollBars overwrites the ranges that the relative
    // positions are worked out from.
    const TOld oldH = old(FHorzScrollBar), oldV = old(FVertScrollBar);
    try {
        FZoom = value;
        LayoutPages(0);
        if (HasParent()) {
            InvalidateClientRect(GetClientAreaRect());
            ResetScrollBars(true);
        }
        // Each scroll bar keeps its relative position.
        auto keep = [](QScrollBar* bar, const TOld& o) {
            // An equal range and page mean that nothing could scroll, and the division below would
            // be by 0.
            if (o.Range == o.Page) {
                bar->setValue(0);
                return;
            }
            const int64_t span = BarRange(bar) - bar->pageStep();
            // Position 350 of an old maximum of 700 is half way, so a new span of 1700 gives 850.
            // The product is formed in 64 bits because it can exceed an int.
            bar->setValue(static_cast<int>(static_cast<int64_t>(o.Pos) * span / (o.Range - o.Page)));
        };
        keep(FHorzScrollBar, oldH);
        keep(FVertScrollBar, oldV);
        UpdateScrollBars();
    } catch (...) {
        SetCursorShown(true);
        throw;
    }
    SetCursorShown(true);
}

void TQVWindow::SetPagePerHorz(int value) {
    if (value <= 0) value = 1;
    if (value == PagePerHorz) return;
    PagePerHorz = value;
    // The places must be renewed first, since UpdateScrollBars reads its ranges from them.
    LayoutPages(0);
    UpdateScrollBars();
    InvalidateView();
}

void TQVWindow::ZoomToPageWidth() {
    TQVPage* page = ViewPage();
    if (!Score() || !page) return;
    // The width in pixels at 100 percent: 2100 tenths of a millimetre at 96 pixels per inch give
    // about 794, so 1000 free pixels ask for 126 percent, which SetZoom then holds to its limits.
    const double pageWidth = page->TenthsMM(PageDim::Width) / (254.0 / FPixelsPerInch);
    if (pageWidth <= 0) return;
    const int a = width() - (!FVertScrollBar->isHidden() ? FVertScrollBar->width() : 0);
    SetZoom(RoundI(a * 100 / pageWidth));
}

void TQVWindow::ZoomToPageHeight() {
    TQVPage* page = ViewPage();
    if (!Score() || !page) return;
    const double pageHeight = page->TenthsMM(PageDim::Height) / (254.0 / FPixelsPerInch);
    if (pageHeight <= 0) return;
    const int a = height() - (!FHorzScrollBar->isHidden() ? FHorzScrollBar->height() : 0);
    SetZoom(RoundI(a * 100 / pageHeight));
}

void TQVWindow::UpdateRuleMarkers() {
    if (!Score() || !HasParent() || FCursorPage < 0 || FCursorPage >= FPageCount) return;
    int old[7];
    // CalcRuleMarkers overwrites the markers in place, so the old ones are copied to find which
    // have moved.
    std::copy(std::begin(FRuleMarkers), std::end(FRuleMarkers), old);
    CalcRuleMarkers();
    const int w = Rule().Width();
    const int h = FHorzScrollBar->value(), v = FVertScrollBar->value();
    // Markers 0 to 3 and 6 stand on the horizontal ruler (0 the row's left
    // edge), 4 (the row's top, with the insertion level) and 5 on the
    // vertical one.
    for (int i = 0; i < 7; ++i) {
        if (old[i] == FRuleMarkers[i]) continue;
        // The old place is repainted to remove the marker and the new one to show it.
        for (const int marker : {old[i], FRuleMarkers[i]}) {
            const bool vertical = i == 4 || i == 5;
            if (!vertical) {
                const int x = marker + FPagesLeft - h;
                InvalidateClientRect({x - (i == 0 ? 4 : 5), 2, x + 5, w});
            } else {
                const int y = marker + FPagesTop - v;
                InvalidateClientRect({2, y - 5, w, y + 5});
                const int level = y + EighthUnitsToPixels(FInsertLevel);
                InvalidateClientRect({2, level - 5, w, level + 5});
            }
        }
    }
}

void TQVWindow::SetInsertLevel(int value) {
    if (value == FInsertLevel) return;
    const int w = Rule().Width();
    auto invalidate = [&] {
        const int y =
            FRuleMarkers[4] + EighthUnitsToPixels(FInsertLevel) + FPagesTop - FVertScrollBar->value();
        InvalidateClientRect({2, y - 5, w, y + 5});
    };
    // The lambda reads FInsertLevel when it is called, so this call covers the old strip and the
    // one after the assignment the new strip.
    invalidate();
    FInsertLevel = value;
    invalidate();
}

TQVPixelRect TQVWindow::NormalizeRect(const TQVPixelRect& r) {
    return {std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
            std::max(r.Top, r.Bottom)};
}

// A drag may run left or up: from (50, 80) to (20, 100) it gives 20, 80, 50, 100.
TQVPixelRect TQVWindow::GetDragRect(int x, int y) const {
    return NormalizeRect({FDragOrigin.x(), FDragOrigin.y(), x, y});
}

// Gives the page's top left corner with the centring offset and the view's origin added, but
// without taking off the scroll position. An index out of range gives (0, 0).
QPoint TQVWindow::GetPagePoint(int pageIndex) const {
    TQVScore* score = Score();
    if (!score || pageIndex < 0 || pageIndex >= score->GetPageCount() || pageIndex >= FPageCount ||
        pageIndex >= static_cast<int>(FPagePlaces.size()))
        return {0, 0};
    const TQVPixelRect v = GetViewRect();
    const TQVPagePlace& p = FPagePlaces[pageIndex];
    return {p.Left + FPagesLeft + v.Left, p.Top + FPagesTop + v.Top};
}

// Takes each end of the bar as a square as wide as the bar is thick. A horizontal bar at (100,
// 400), 300 by 16, gives (108, 408) and (392, 408). Any other value of which leaves the point
// unchanged.
void TQVWindow::GetScrollBarPoint(bool horizontal, int which, QPoint& point) const {
    const QRect g = (horizontal ? FHorzScrollBar : FVertScrollBar)->geometry();
    const int left = g.x(), top = g.y(), w = g.width(), h = g.height();
    if (horizontal) {
        if (which == 0)
            point = {left + h / 2, top + h / 2};
        else if (which == 1)
            point = {left + w - h / 2, top + h / 2};
    } else {
        if (which == 0)
            point = {left + w / 2, top + w / 2};
        else if (which == 1)
            point = {left + w / 2, top + h - w / 2};
    }
}

QPoint TQVWindow::GetRuleMarkerPoint(int kind) const {
    const int w = Rule().Width();
    const int h = FHorzScrollBar->value(), v = FVertScrollBar->value();
    // The marker of each kind 1..8 (kind 6, the insertion level, is drawn
    // from the row's top).
    static constexpr int index[9] = {0, 0, 1, 4, 2, 3, 4, 6, 5};
    // The switch lets only kinds 1 to 8 reach the table. Kinds 3 and 6 share marker 4 and differ
    // in their place across the ruler: 8 and 16 at a width of 24.
    auto marker = [&](int k) { return FRuleMarkers[index[k]]; };
    switch (kind) {
    case 1:
    case 2:
    case 5:
    case 7:
        return {marker(kind) + FPagesLeft - h, w / 3};
    case 4:
        return {marker(kind) + FPagesLeft - h, (w / 3) * 2};
    case 3:
    case 8:
        return {w / 3, marker(kind) + FPagesTop - v};
    case 6:
        return {(w / 3) * 2, marker(kind) + FPagesTop - v};
    default:
        return {0, 0};
    }
}

} // namespace qv
