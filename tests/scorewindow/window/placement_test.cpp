// Zoom, page placement, scroll ranges and centring of the score window.
#include <gtest/gtest.h>

#include "tests/scorewindow/window/windowfixture.h"

#include <QScrollBar>

#include <algorithm>

using namespace qv;
using namespace qvtest;

namespace {

TEST(WindowZoom, IsKeptTo25To975) {
    WindowFixture f;
    struct Case {
        int set, expected;
    } cases[] = {{10, 25}, {975, 975}, {976, 975}, {-5, 25}, {100, 100}};
    for (const Case& c : cases) {
        f.window->SetZoom(c.set);
        EXPECT_EQ(f.window->Zoom(), c.expected) << c.set;
    }
}

TEST(WindowZoom, KeepsTheFarRightScrollPosition) {
    WindowFixture f("systems", 0, 500, 400);
    // Two pages side by side in a 500 pixel window give the horizontal bar a range to scroll in,
    // which the next assertion confirms.
    f.window->SetPagePerHorz(2);
    QScrollBar* h = f.window->HorzScrollBar();
    ASSERT_GT(h->maximum(), 0);
    h->setValue(h->maximum());
    int zoomChanged = 0;
    // The handler is attached after the setup, so it counts the one zoom change that follows.
    f.window->OnZoomChanged = [&] { ++zoomChanged; };
    f.window->SetZoom(150);
    // The maximum is read again after zooming. The bar must stand at the new end of the range, not
    // at the old number.
    EXPECT_EQ(h->value(), h->maximum());
    EXPECT_GT(h->maximum(), 0);
    EXPECT_EQ(zoomChanged, 1);
    // And at the left edge it stays at the left edge.
    h->setValue(0);
    f.window->SetZoom(80);
    EXPECT_EQ(h->value(), 0);
}

TEST(WindowPlacement, PutsPagesInRows) {
    WindowFixture f("systems", 5);
    ASSERT_EQ(LaidOutPageCount(f.score), 5);
    f.window->SetPagePerHorz(2);
    EXPECT_EQ(f.window->GetPagesPerRow(), 2);
    EXPECT_EQ(f.window->FPageRows, 3);
    const TQVPixelRect extent = f.window->GetPageExtent();
    const int w = extent.Right, h = extent.Bottom;
    // Page i stands in column i % 2 and row i / 2, each cell being one page extent in size. Page 4
    // goes to column 0, row 2, so five pages need three rows.
    const int expected[5][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}, {0, 2 * h}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(f.window->FPagePlaces[i].Left, expected[i][0]) << i;
        EXPECT_EQ(f.window->FPagePlaces[i].Top, expected[i][1]) << i;
        EXPECT_EQ(f.window->FPagePlaces[i].Right - f.window->FPagePlaces[i].Left, w);
    }
    // Zero or less pages per row means one.
    f.window->SetPagePerHorz(0);
    EXPECT_EQ(f.window->PagePerHorz, 1);
    EXPECT_EQ(f.window->FPageRows, 5);

    WindowFixture single("staff-groups");
    ASSERT_EQ(single.window->FPageCount, 1);
    single.window->SetPagePerHorz(3);
    // One page cannot fill three columns, so the number of pages per row is limited to the page
    // count.
    EXPECT_EQ(single.window->GetPagesPerRow(), 1);
}

TEST(WindowPlacement, ImposesBookPagesAsFoldedSheets) {
    WindowFixture f("systems", 6);
    ASSERT_EQ(f.window->FPageCount, 6);
    f.window->Style = TQVWindowStyle::wsPreview;
    f.Page().SetBook(true);
    f.Replace();
    const int w = f.window->GetPageExtent().Right, h = f.window->GetPageExtent().Bottom;
    // Rows: 4 | 1, 2 | 3, - | 5, 6 | - (page numbers from 1).
    const int expected[6][2] = {{w, 0}, {0, h}, {w, h}, {0, 0}, {w, 2 * h}, {0, 3 * h}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(f.window->FPagePlaces[i].Left, expected[i][0]) << "page " << i + 1;
        EXPECT_EQ(f.window->FPagePlaces[i].Top, expected[i][1]) << "page " << i + 1;
    }
    // Two sheets with two sides each make four rows, even though six pages would fit in three.
    EXPECT_EQ(f.window->FPageRows, 4);
    // Every page of a sheet gets its margins.
    for (int i = 0; i < 6; ++i)
        EXPECT_GT(f.window->FPagePlaces[i].MarginTop, 0) << i;
}

TEST(WindowPlacement, MirrorsTheMarginsOfTurnedPages) {
    WindowFixture f("systems", 3);
    TQVPage& page = f.Page();
    f.SetTenths(PageDim::LeftMargin, 300);
    f.SetTenths(PageDim::RightMargin, 100);
    page.SetTurn(true);
    f.Replace();
    // This refers to the container and not to a single place, so the checks after the second
    // Replace() read the new margins through it.
    const auto& p = f.window->FPagePlaces;
    EXPECT_GT(p[0].MarginLeft, p[0].MarginRight);
    // The first page has the wide margin on the left and the narrow one on the right, the second
    // has them swapped, and the third is like the first again.
    EXPECT_EQ(p[1].MarginLeft, p[0].MarginRight);
    EXPECT_EQ(p[1].MarginRight, p[0].MarginLeft);
    EXPECT_EQ(p[2].MarginLeft, p[0].MarginLeft);
    // Turned from the first page on, the first page is the mirrored one.
    page.SetTurnFirst(true);
    f.Replace();
    EXPECT_EQ(p[0].MarginLeft, p[1].MarginRight);
    EXPECT_LT(p[0].MarginLeft, p[0].MarginRight);
}

TEST(WindowPlacement, ZoomsAnA4PageToTheWindowWidth) {
    WindowFixture f("systems", 0, 1000, 700);
    f.SetTenths(PageDim::Width, 2100);
    f.SetTenths(PageDim::Height, 2970);
    // Without scroll bars the full 1000 by 700 pixels count for the zoom.
    f.window->SetScrollVisible(false);
    f.window->ZoomToPageWidth();
    // 254 tenths of a millimetre are an inch of 96 pixels, so a width of 2100 is about 793.7
    // pixels at 100 percent. 1000 * 100 / 793.7 gives 125.99, rounded to 126.
    EXPECT_EQ(f.window->Zoom(), 126);
    f.window->ZoomToPageHeight();
    // The height of 2970 is about 1122.5 pixels, and 700 * 100 / 1122.5 = 62.4 is rounded to 62.
    EXPECT_EQ(f.window->Zoom(), static_cast<int>(Round(700 * 100 / (2970 / (254.0 / 96)))));
}

TEST(WindowPlacement, CentresPagesSmallerThanTheView) {
    WindowFixture f("staff-groups", 0, 1200, 900);
    f.window->SetZoom(25);
    const TQVPixelRect view = f.window->GetViewRect();
    const TQVPagePlace& p = f.window->FPagePlaces[0];
    const int freeW = (view.Right - view.Left) - (p.Right - p.Left);
    const int freeH = (view.Bottom - view.Top) - (p.Bottom - p.Top);
    ASSERT_GT(freeW, 0);
    // Half of the free space goes before the page. With an odd remainder the extra pixel ends up
    // on the right or at the bottom.
    EXPECT_EQ(f.window->FPagesLeft, freeW / 2);
    EXPECT_EQ(f.window->FPagesTop, freeH / 2);
    // A page larger than the view is not centred.
    f.window->SetZoom(400);
    EXPECT_EQ(f.window->FPagesLeft, 0);
    EXPECT_EQ(f.window->FPagesTop, 0);
}

TEST(WindowPlacement, ConvertsUnitsAtTheZoom) {
    WindowFixture f;
    f.window->SetZoom(150);
    // At 150 percent 10 units become 15 pixels. 80 eighths are the same 10 units, and the two
    // reverse conversions lead back to the starting values.
    EXPECT_EQ(f.window->UnitsToPixels(10), 15);
    EXPECT_EQ(f.window->EighthUnitsToPixels(80), 15);
    EXPECT_EQ(f.window->PixelsToUnits(15), 10);
    EXPECT_EQ(f.window->PixelsToEighthUnits(15), 80);
    // Halves round to even.
    f.window->SetZoom(100);
    // 20 eighths are 2.5 pixels and go down to 2, while 28 eighths are 3.5 and go up to 4. Plain
    // rounding up of halves would give 3 for the first.
    EXPECT_EQ(f.window->EighthUnitsToPixels(20), 2);
    EXPECT_EQ(f.window->EighthUnitsToPixels(28), 4);
}

// A rectangle without width or without height counts as empty, even if the other side has a
// length.
bool Empty(const TQVPixelRect& r) {
    return r.Right <= r.Left || r.Bottom <= r.Top;
}

// A window whose ruler markers are given by the test.
class TMarkerWindow : public TQVWindow {
public:
    using TQVWindow::TQVWindow;
    int Next[7] = {0, 0, 0, 0, 0, 0, 0};
    // Takes the place of the real calculation, so the markers depend on Next alone. A new value in
    // Next has no effect until the markers are updated.
    void CalcRuleMarkers() override { std::copy(Next, Next + 7, FRuleMarkers); }
};

TEST(WindowRulers, MovedMarkersRepaintTheirOldAndNewPlaces) {
    WindowFixture f;
    auto* w = new TMarkerWindow(f.host.get());
    w->setGeometry(0, 0, 900, 700);
    w->SetScore(&f.score);
    const int ruler = w->Rule().Width();
    // Draws what is outstanding, so the next dirty rectangle shows one change alone. A failed
    // assertion leaves this lambda but not the test around it.
    auto clean = [&] {
        w->RenderPending();
        ASSERT_TRUE(Empty(w->DirtyRect()));
    };
    // The seven positions all differ, so a repaint at the wrong marker's place would show up in
    // the rectangle.
    const int markers[7] = {100, 600, 400, 250, 300, 500, 700};
    std::copy(markers, markers + 7, w->Next);
    w->UpdateRuleMarkers();
    clean();
    // Nothing moved: nothing to draw.
    w->UpdateRuleMarkers();
    EXPECT_TRUE(Empty(w->DirtyRect()));
    // The tick marker on the horizontal ruler moves from 250 to 320.
    w->Next[3] = 320;
    w->UpdateRuleMarkers();
    const int dx = w->FPagesLeft - w->HorzScrollBar()->value();
    // One rectangle covers both places with five pixels to spare on each side: from 245 to 325,
    // shifted by dx from page to client position.
    EXPECT_EQ(w->DirtyRect(), (TQVPixelRect{250 + dx - 5, 2, 320 + dx + 5, ruler}));
    clean();
    // The row's top on the vertical ruler: its mark and the insertion level's.
    w->Next[4] = 360;
    w->UpdateRuleMarkers();
    const int dy = w->FPagesTop - w->VertScrollBar()->value();
    const int level = w->EighthUnitsToPixels(w->FInsertLevel);
    // The insertion level's mark hangs on the row's top and moves with it. The rectangle reaches
    // from the level mark at its old place, 300 plus level, down to the row mark at its new place,
    // 360.
    EXPECT_EQ(w->DirtyRect(), (TQVPixelRect{2, 300 + dy + level - 5, ruler, 360 + dy + 5}));
    clean();
    // A new insertion level: the level mark at its old and new height.
    w->SetInsertLevel(80);
    EXPECT_EQ(w->DirtyRect(),
              (TQVPixelRect{2, 360 + dy + level - 5, ruler, 360 + dy + w->EighthUnitsToPixels(80) + 5}));
    clean();
    w->SetInsertLevel(80);
    EXPECT_TRUE(Empty(w->DirtyRect()));
}

TEST(WindowRubberBand, DrawsAndErasesInExclusiveOr) {
    WindowFixture f("systems", 0, 800, 600);
    TQVWindow& w = *f.window;
    w.RenderPending();
    const QImage before = w.BackBuffer().copy();
    w.FDragOrigin = {300, 250};
    w.FDragPoint = w.FDragOrigin;
    // The corners are sorted: the point is left of the origin and below it, so x runs from 200 to
    // 300 and y from 250 to 400.
    EXPECT_EQ(w.GetDragRect(200, 400), (TQVPixelRect{200, 250, 300, 400}));
    // The first frame: the empty old one is taken off (nothing), the new
    // one drawn.
    w.DrawRubberBand(200, 400, true);
    // DrawRubberBand() finds the old frame through FDragPoint, so the caller stores the new point
    // after each call. Storing it earlier would take off a frame that was never drawn.
    w.FDragPoint = {200, 400};
    EXPECT_NE(w.BackBuffer(), before);
    const TQVPixelRect view = w.GetViewRect();
    // Leads from client to page area positions: the scroll position is added, the centring offset
    // and the view's corner are taken away. FRubberRect is kept in these positions.
    const int dx = w.HorzScrollBar()->value() - w.FPagesLeft - view.Left;
    const int dy = w.VertScrollBar()->value() - w.FPagesTop - view.Top;
    EXPECT_EQ(w.FRubberRect, (TQVPixelRect{200 + dx, 250 + dy, 300 + dx, 400 + dy}));
    // Moved to another point and then erased: every pixel is back.
    w.DrawRubberBand(350, 300, true);
    w.FDragPoint = {350, 300};
    EXPECT_EQ(w.FRubberRect, (TQVPixelRect{300 + dx, 250 + dy, 350 + dx, 300 + dy}));
    // With false the old frame is taken off and no new one drawn, and FRubberRect keeps its last
    // value.
    w.DrawRubberBand(0, 0, false);
    EXPECT_EQ(w.FRubberRect, (TQVPixelRect{300 + dx, 250 + dy, 350 + dx, 300 + dy}));
    // Setting the point back to the origin makes the old frame empty. Otherwise the next call
    // would invert the same pixels again and bring the frame back.
    w.FDragPoint = w.FDragOrigin;
    w.DrawRubberBand(0, 0, false);
    EXPECT_EQ(w.BackBuffer(), before);
}

TEST(WindowTutorialPoints, PagesAndScrollBarArrows) {
    WindowFixture f("systems", 3, 700, 500);
    TQVWindow& w = *f.window;
    w.SetPagePerHorz(2);
    w.SetZoom(40);
    const TQVPixelRect view = w.GetViewRect();
    for (int page = 0; page < 3; ++page) {
        const TQVPagePlace& p = w.FPagePlaces[page];
        const QPoint expected(p.Left + w.FPagesLeft + view.Left, p.Top + w.FPagesTop + view.Top);
        EXPECT_EQ(w.GetPagePoint(page), expected) << page;
    }
    // Not moved by scrolling.
    if (w.VertScrollBar()->maximum() > 0) {
        const QPoint before = w.GetPagePoint(2);
        w.VertScrollBar()->setValue(w.VertScrollBar()->maximum());
        EXPECT_EQ(w.GetPagePoint(2), before);
    }
    // Page numbers run from 0 to 2, so 3 is the first one past the end. Pages that do not exist
    // give the point 0, 0.
    for (const int page : {-1, 3, 40}) EXPECT_EQ(w.GetPagePoint(page), QPoint(0, 0)) << page;

    const QRect h = w.HorzScrollBar()->geometry(), v = w.VertScrollBar()->geometry();
    struct Case {
        bool horizontal;
        int which;
        // The arrow buttons are taken as squares as wide as the bar is thick. On a horizontal bar
        // at x 0, 400 wide and 16 high, their centres lie at x 8 and 392.
        QPoint expected;
    } cases[] = {
        {true, 0, {h.x() + h.height() / 2, h.y() + h.height() / 2}},
        {true, 1, {h.x() + h.width() - h.height() / 2, h.y() + h.height() / 2}},
        {false, 0, {v.x() + v.width() / 2, v.y() + v.width() / 2}},
        {false, 1, {v.x() + v.width() / 2, v.y() + v.height() - v.width() / 2}},
        {true, 2, {-7, -7}},
        {false, -1, {-7, -7}},
    };
    for (const Case& c : cases) {
        QPoint point(-7, -7); // other buttons leave the point as it was
        w.GetScrollBarPoint(c.horizontal, c.which, point);
        EXPECT_EQ(point, c.expected) << c.horizontal << " " << c.which;
    }
}

TEST(WindowRepaint, RulerStripsAndTheStatusIndicator) {
    WindowFixture f("systems", 0, 800, 600);
    TQVWindow& w = *f.window;
    const int hbar = w.HorzScrollBar()->height(), vbar = w.VertScrollBar()->width();
    w.RenderPending();
    w.InvalidateRulers();
    // The strips along the top and the left side are joined into one rectangle, which therefore
    // covers everything up to the scroll bars.
    EXPECT_EQ(w.DirtyRect(), (TQVPixelRect{0, 0, 800 - vbar, 600 - hbar}));
    w.RenderPending();
    // Inside an update batch the rulers wait for its end.
    f.score.BeginUpdate();
    w.InvalidateRulers();
    EXPECT_TRUE(w.FRulersPending);
    EXPECT_TRUE(Empty(w.DirtyRect()));
    f.score.EndUpdate();
    EXPECT_FALSE(w.FRulersPending);
    // The end of the batch does more than clear the flag: it marks the rulers for painting.
    EXPECT_FALSE(Empty(w.DirtyRect()));
    w.RenderPending();
    // The insert and overwrite indicator: the left half of the bottom strip.
    w.InvalidateAddState();
    EXPECT_EQ(w.DirtyRect(), (TQVPixelRect{0, 600 - hbar, 400, 600}));
    w.RenderPending();
    // Display switches repaint the page area when they change.
    w.SetDataStyle(TQVDataStyle::dsColorVoices);
    EXPECT_EQ(w.DirtyRect(), w.GetViewRect());
    w.RenderPending();
    // Setting the value that already holds must not cause a repaint.
    w.SetDataStyle(TQVDataStyle::dsColorVoices);
    EXPECT_TRUE(Empty(w.DirtyRect()));
    // Hidden rulers are not repainted.
    w.Rule().SetVisible(false);
    // Hiding the rulers may itself call for painting, so that is drawn first and the next check
    // sees the effect of InvalidateRulers() alone.
    w.RenderPending();
    w.InvalidateRulers();
    EXPECT_TRUE(Empty(w.DirtyRect()));
}

} // namespace
