// The back buffer: pages and paper, the exclusive-or caret, the status bar
// and scrolling.
#include <gtest/gtest.h>

#include "layout/layoutrecords.h"
#include "model/movement.h"
#include "model/score.h"
#include "tests/scorewindow/window/windowfixture.h"

#include <QScrollBar>

#include <algorithm>
#include <cstdlib>

using namespace qv;
using namespace qvtest;

namespace {

using Trace = std::vector<std::pair<char, int>>;

// A window with its buffer drawn and the cursor on the first note.
struct PaintedWindow : WindowFixture {
    // The defaults give a 900 by 700 window on the "systems" score. The tests also change zoom,
    // style or page settings after construction, so such a change has to be followed by another
    // RenderPending() before the buffer is read.
    explicit PaintedWindow(const std::string& name = "systems", int pages = 0, int width = 900,
                           int height = 700)
        : WindowFixture(name, pages, width, height) {
        window->FFocused = true;
        // Drawing everything outstanding here means that a copy of the buffer taken next is a
        // finished picture, and that later differences come from the test's own calls.
        window->RenderPending();
    }
    // Compares pixel by pixel over the current buffer's size, so the earlier picture must be at
    // least as large. The callers pass a copy taken from the same window without resizing it in
    // between.
    int ChangedPixels(const QImage& before) const {
        const QImage& now = window->BackBuffer();
        int changed = 0;
        for (int y = 0; y < now.height(); ++y)
            for (int x = 0; x < now.width(); ++x)
                changed += now.pixel(x, y) != before.pixel(x, y);
        return changed;
    }
};

TEST(WindowCaret, CountsHidesAndDrawsOnlyAtTransitions) {
    PaintedWindow f;
    // copy() gives the reference picture pixels of its own, so drawing the caret into the buffer
    // later cannot alter it.
    const QImage clean = f.window->BackBuffer().copy();
    std::vector<bool> events;
    f.window->OnCursorChanged = [&](bool visible) { events.push_back(visible); };
    // The first hide only takes the counter off its start.
    EXPECT_EQ(f.window->FCaretState, 9999);
    // The counter runs 9999, -1, 0, -1, -2, -1, 0 through this test. The caret is in the buffer
    // while it stands at 0 and out of it below 0.
    f.window->SetCursorShown(false);
    EXPECT_EQ(f.window->FCaretState, -1);
    EXPECT_EQ(f.ChangedPixels(clean), 0);
    f.window->SetCursorShown(true);
    EXPECT_EQ(f.window->FCaretState, 0);
    EXPECT_GT(f.ChangedPixels(clean), 0);
    // Nested hides: only the outermost pair draws.
    f.window->SetCursorShown(false);
    f.window->SetCursorShown(false);
    EXPECT_EQ(f.window->FCaretState, -2);
    EXPECT_EQ(f.ChangedPixels(clean), 0);
    f.window->SetCursorShown(true);
    EXPECT_EQ(f.window->FCaretState, -1);
    EXPECT_EQ(f.ChangedPixels(clean), 0);
    f.window->SetCursorShown(true);
    EXPECT_GT(f.ChangedPixels(clean), 0);
    // The first hide, from 9999 to -1, reports nothing because no caret was drawn. The three
    // events are the show to 0, the hide back to -1 and the second show to 0; the inner steps to
    // -2 and back to -1 stay silent.
    EXPECT_EQ(events, (std::vector<bool>{true, false, true}));
    // Drawn twice at the same state, every pixel is back.
    f.window->SetCursorShown(false);
    EXPECT_EQ(f.window->BackBuffer(), clean);
}

TEST(WindowCaret, IsNeverCountedInPrintingAndExportWindows) {
    for (const TQVWindowStyle style :
         {TQVWindowStyle::wsPrint, TQVWindowStyle::wsExport, TQVWindowStyle::wsPreview}) {
        PaintedWindow f;
        // The style is changed after the fixture has drawn, so the counter is still at its start
        // value and the buffer holds a page without a caret.
        f.window->Style = style;
        const QImage clean = f.window->BackBuffer().copy();
        f.window->SetCursorShown(false);
        // In a counted window the hide and this show would already lead to -1 and then 0, with the
        // caret drawn. In these styles the counter does not leave 9999.
        f.window->SetCursorShown(true);
        f.window->SetCursorShown(true);
        EXPECT_EQ(f.window->FCaretState, 9999);
        EXPECT_EQ(f.ChangedPixels(clean), 0);
    }
}

TEST(WindowCaret, MovesWithoutRedrawingAPage) {
    PaintedWindow f;
    f.window->SetCursorShown(false);
    f.window->SetCursorShown(true);
    const QImage shownAtTick0 = f.window->BackBuffer().copy();
    // The trace is emptied so that an entry found later must come from moving the caret and not
    // from the first drawing of the page.
    f.window->FPaintTrace.clear();
    // The caret is hidden before the tick changes and shown after it. With exclusive-or drawing it
    // has to come off at the place where it was put on, or both places would keep inverted pixels.
    f.window->SetCursorShown(false);
    f.window->FCursorTick = 256;
    f.window->SetCursorShown(true);
    f.window->RenderPending();
    EXPECT_TRUE(f.window->FPaintTrace.empty());
    EXPECT_NE(f.window->BackBuffer(), shownAtTick0);
    // Every caret shape and style comes off again without a trace.
    f.window->SetCursorShown(false);
    const QImage clean = f.window->BackBuffer().copy();
    // Each round starts and ends hidden, with the counter going from -1 to 0 and back, and shape
    // and style change while nothing is drawn. Quick input is on with style 0 and off with styles
    // 1 and 2.
    for (const uint8_t style : {0, 1, 2}) {
        f.window->SetCursorStyle(style);
        f.window->SetQuickInput(style == 0);
        f.window->SetCursorShown(true);
        EXPECT_NE(f.window->BackBuffer(), clean) << int(style);
        f.window->SetCursorShown(false);
        EXPECT_EQ(f.window->BackBuffer(), clean) << int(style);
    }
}

TEST(WindowPaint, DrawsPaperFrameAndBackground) {
    PaintedWindow f("staff-groups", 0, 900, 700);
    f.window->Color = 0xC0C0C0;
    // At 25 percent the page is smaller than the view, which leaves background on its sides to
    // sample.
    f.window->SetZoom(25);
    f.window->RenderPending();
    const QImage& image = f.window->BackBuffer();
    const TQVPixelRect view = f.window->GetViewRect();
    const TQVPagePlace& p = f.window->FPagePlaces[0];
    // Page places count from the origin of the page area, so the view's corner and the centring
    // offset are added to reach buffer pixels. No scroll position is subtracted, which holds while
    // the bars stand at 0.
    const int left = view.Left + f.window->FPagesLeft + p.Left, top = view.Top + f.window->FPagesTop + p.Top;
    // Right and Bottom lie one past the page, hence the -1 to reach the last pixel column and row.
    // A page from 100 to 300 ends at pixel 299.
    const int right = left + (p.Right - p.Left) - 1, bottom = top + (p.Bottom - p.Top) - 1;
    // The fixture has already drawn the page once, yet one pair is expected: the trace describes
    // the latest drawing, not the sum of all.
    EXPECT_EQ(f.window->FPaintTrace, (Trace{{'P', 0}, {'G', 0}}));
    // Three pixels outside the edge is clear of the frame. The grey has three equal bytes, so the
    // order of the colour channels plays no part in the comparison.
    EXPECT_EQ(QColor(image.pixel(left - 3, top + 10)), QColor(0xC0, 0xC0, 0xC0)); // around the page
    EXPECT_EQ(QColor(image.pixel(right + 3, bottom - 3)), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(QColor(image.pixel(left, top + 20)), QColor(Qt::black)); // the frame
    EXPECT_EQ(QColor(image.pixel(right, bottom - 20)), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(left + 3, top + 3)), QColor(Qt::white)); // the paper
}

TEST(WindowPaint, DrawsBookSpreadsPaperFirst) {
    PaintedWindow f("systems", 4, 1400, 900);
    f.window->Style = TQVWindowStyle::wsPreview;
    f.Page().SetBook(true);
    f.window->SetZoom(25);
    // The places must be worked out again after the book setting changes, before the view is
    // invalidated and drawn.
    f.Replace();
    f.window->InvalidateView();
    f.window->RenderPending();
    // Pages count from 0 here. The first spread carries pages 3 and 0, the second 1 and 2, and
    // each spread's 'S' entry comes before its two 'G' entries, so paper cannot cover a
    // neighbouring page already drawn.
    EXPECT_EQ(f.window->FPaintTrace, (Trace{{'S', 0}, {'G', 3}, {'G', 0}, {'S', 1}, {'G', 1}, {'G', 2}}));
}

TEST(WindowPaint, SkipsPagesOutsideTheDrawnArea) {
    PaintedWindow f("systems", 3, 700, 500);
    f.window->InvalidateView();
    f.window->RenderPending();
    // Three pages are laid out, but pages 1 and 2 lie outside the 700 by 500 window and leave no
    // entry.
    EXPECT_EQ(f.window->FPaintTrace, (Trace{{'P', 0}, {'G', 0}}));
    // Inside an update batch a repaint is only noted.
    f.score.BeginUpdate();
    f.window->InvalidateView();
    EXPECT_TRUE(f.window->FRepaintPending);
    // Ending the batch takes up the noted repaint and clears the flag.
    f.score.EndUpdate();
    EXPECT_FALSE(f.window->FRepaintPending);
}

TEST(WindowStatusBar, EnablesThePageButtons) {
    struct Case {
        int pages, cursorPage;
        // Index 0 is a filler so that the index equals the button number. On the first of three
        // pages buttons 3 to 5 are on, on the last 1 to 3, and with a single page none.
        bool enabled[6]; // buttons 1 to 5
    } cases[] = {
        {1, 0, {false, false, false, false, false, false}},
        {3, 0, {false, false, false, true, true, true}},
        {3, 2, {false, true, true, true, false, false}},
    };
    for (const Case& c : cases) {
        PaintedWindow f(c.pages == 1 ? "staff-groups" : "systems", c.pages);
        ASSERT_EQ(f.window->FPageCount, c.pages);
        // The page is set directly in the field, so the buttons have to be brought up to date by
        // an explicit call.
        f.window->FCursorPage = c.cursorPage;
        f.window->UpdateStatusButtons();
        for (int i = 1; i <= 5; ++i)
            EXPECT_EQ(f.window->FStatusEnabled[i], c.enabled[i]) << c.pages << " pages, button " << i;
        EXPECT_TRUE(f.window->FStatusEnabled[6] && f.window->FStatusEnabled[7]);
    }
    PaintedWindow one("staff-groups");
    EXPECT_EQ(one.window->PageText(), "1-1");
    // The buttons follow each other; the scroll bar starts after the indicator.
    EXPECT_EQ(one.window->FStatusRects[2].Left, one.window->FStatusRects[1].Right);
    // Rectangle 0 is the page text, whose width therefore decides where button 3 begins, two
    // pixels further right.
    EXPECT_EQ(one.window->FStatusRects[3].Left, one.window->FStatusRects[0].Right + 2);
    EXPECT_EQ(one.window->HorzScrollBar()->x(), one.window->FStatusWidth);
}

TEST(WindowStatusBar, RepaintsTheRulerWhenTurnedMarginsChangeSides) {
    PaintedWindow f("systems", 3);
    f.Page().SetTurn(true);
    f.window->RenderPending();
    struct Case {
        int from, to;
        // With turned margins, neighbouring pages have their margins on opposite sides. Going from
        // 0 to 1 or from 2 to 1 swaps them, while 0 and 2 are alike and the ruler can stay.
        bool repaint;
    } cases[] = {{0, 1, true}, {0, 2, false}, {2, 1, true}};
    for (const Case& c : cases) {
        // Emptying the dirty area before each case makes sure that what is found afterwards comes
        // from this page turn.
        f.window->RenderPending();
        f.window->FCursorPage = c.to;
        // The call gets the page that was left and compares it with FCursorPage, which must
        // already hold the new page.
        f.window->InvalidateRuleOnPageTurn(c.from);
        const TQVPixelRect dirty = f.window->DirtyRect();
        EXPECT_EQ(dirty.Right > dirty.Left, c.repaint) << c.from << " -> " << c.to;
    }
}

TEST(WindowScroll, ShiftedBufferEqualsAFreshDrawing) {
    PaintedWindow f("systems", 2, 800, 600);
    f.window->SetCursorShown(false);
    // Hide then show brings the counter to 0, so the caret is in the buffer while it is shifted.
    // The comparison therefore also covers an exclusive-or caret carried along by scrolling.
    f.window->SetCursorShown(true);
    f.window->RenderPending();
    QScrollBar* v = f.window->VertScrollBar();
    QScrollBar* h = f.window->HorzScrollBar();
    f.window->SetZoom(150);
    f.window->RenderPending();
    // Starting from 0, the vertical moves reach 20, 170 and 110. A range above 200 keeps them from
    // being cut off at its end.
    ASSERT_GT(v->maximum(), 200);
    ASSERT_GT(h->maximum(), 0);
    for (const auto& [bar, delta] :
         std::vector<std::pair<QScrollBar*, int>>{{v, 20}, {v, 150}, {v, -60}, {h, 20}}) {
        int pos = bar->value() + delta;
        f.window->ScrollBarScroll(bar, TQVScrollCode::scPosition, pos);
        f.window->RenderPending();
        const QImage shifted = f.window->BackBuffer().copy();
        // Marking the whole client area forces a complete drawing at the same scroll position,
        // which the shifted picture must match exactly.
        f.window->InvalidateClientRect({0, 0, f.window->width(), f.window->height()});
        f.window->RenderPending();
        EXPECT_EQ(shifted, f.window->BackBuffer()) << delta;
    }
    // Positions are kept to the range; an unchanged position draws nothing.
    int pos = 1 << 20;
    f.window->ScrollBarScroll(v, TQVScrollCode::scPosition, pos);
    EXPECT_EQ(pos, v->maximum());
    f.window->RenderPending();
    f.window->ScrollBarScroll(v, TQVScrollCode::scTrack, pos);
    EXPECT_EQ(f.window->DirtyRect().Right, f.window->DirtyRect().Left);
    // At the end of the range the second of the two pages is in view, and the tool tip shows its
    // number.
    EXPECT_EQ(v->toolTip(), "2");
}

} // namespace

namespace {

TEST(WindowScroll, PageStepsMoveByTheLargeChange) {
    PaintedWindow f("systems", 3, 700, 500);
    QScrollBar* v = f.window->VertScrollBar();
    QScrollBar* h = f.window->HorzScrollBar();
    f.window->SetZoom(200);
    const TQVPagePlace& first = f.window->FPagePlaces[0];
    // A page step moves by two thirds of the page, with the third rounded down: for a height of
    // 1000 that is 1000 - 333 = 667. A single step adds 20, giving 687, and stepping back leaves
    // 20.
    const int pageHeight = first.Bottom - first.Top;
    v->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(v->value(), pageHeight - pageHeight / 3);
    v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(v->value(), pageHeight - pageHeight / 3 + 20);
    v->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(v->value(), 20);
    // The page size stays the visible part of the range.
    EXPECT_EQ(v->pageStep(), f.window->GetViewRect().Bottom - f.window->GetViewRect().Top);
    h->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // Sideways a page step is a whole page width, cut off at the end of the range.
    EXPECT_EQ(h->value(), std::min(h->maximum(), first.Right - first.Left));
}

// The page's top-left pixels in the back buffer: the frame's corner and the
// paper inside it.
struct PageCorner {
    QColor frame, paper;
};

// Reads the first page at its unscrolled place, so callers must leave the scroll bars at 0. The
// frame is sampled 20 pixels down the left edge, the paper three pixels inside the corner.
PageCorner CornerOf(const PaintedWindow& f) {
    const QImage& image = f.window->BackBuffer();
    const TQVPixelRect view = f.window->GetViewRect();
    const TQVPagePlace& p = f.window->FPagePlaces[0];
    const int left = view.Left + f.window->FPagesLeft + p.Left, top = view.Top + f.window->FPagesTop + p.Top;
    return {QColor(image.pixel(left, top + 20)), QColor(image.pixel(left + 3, top + 3))};
}

TEST(WindowPaint, WithoutRulersThePageAreaStartsAtTheCorner) {
    PaintedWindow f("staff-groups", 0, 900, 700);
    f.window->Color = 0xC0C0C0;
    // With the rulers hidden the view rectangle starts at 0, 0 and the page offsets count from the
    // client's corner.
    f.window->Rule().SetVisible(false);
    f.window->SetZoom(25);
    f.window->RenderPending();
    const TQVPixelRect view = f.window->GetViewRect();
    EXPECT_EQ(view.Left, 0);
    EXPECT_EQ(view.Top, 0);
    const PageCorner corner = CornerOf(f);
    EXPECT_EQ(corner.frame, QColor(Qt::black));
    EXPECT_EQ(corner.paper, QColor(Qt::white));
    // The background reaches the client's corner.
    if (f.window->FPagesLeft > 0 && f.window->FPagesTop > 0)
        EXPECT_EQ(QColor(f.window->BackBuffer().pixel(0, 0)), QColor(0xC0, 0xC0, 0xC0));
}

TEST(WindowPaint, APictureWithoutSizeIsNotTiled) {
    // Bytes that decode to no picture: the background picture is there, but
    // has neither width nor height. The paper is drawn plain.
    PaintedWindow f("staff-groups", 0, 900, 700);
    // Tiling advances by the picture's size, and a step of 0 would never get across the page, so a
    // picture without size must not be tiled.
    f.score.SetBackgroundPicture({'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
    f.window->SetZoom(25);
    f.window->InvalidateView();
    f.window->RenderPending();
    const PageCorner corner = CornerOf(f);
    EXPECT_EQ(corner.frame, QColor(Qt::black));
    EXPECT_EQ(corner.paper, QColor(Qt::white));
}

TEST(WindowStatusBar, ThePageTextKeepsItsWidthWhilePaging) {
    PaintedWindow f("systems", 3);
    ASSERT_EQ(f.window->FPageCount, 3);
    std::vector<int> widths;
    for (const int page : {0, 1, 2}) {
        f.window->SetCursorPage(page);
        EXPECT_EQ(f.window->PageText(), std::to_string(page + 1) + "-3");
        // Rectangle 0 is measured after each page change. Digits can differ in width, and a
        // rectangle that followed the text would push the buttons to its right about.
        widths.push_back(f.window->FStatusRects[0].Right - f.window->FStatusRects[0].Left);
    }
    // Three widths of 0 would also be equal, so the first is checked to be real.
    EXPECT_GT(widths[0], 0);
    EXPECT_EQ(widths, std::vector<int>(3, widths[0]));
}

TEST(WindowCaret, StandsOnTheRowOfTheCursorsPartAndStaff) {
    for (const int part : {0, 1}) {
        PaintedWindow f("systems", 0, 900, 700);
        TQVWindow& w = *f.window;
        // The part is set while no caret has been drawn yet, so nothing is left behind on another
        // row.
        w.FCursorPart = part;
        const QImage clean = w.BackBuffer().copy();
        w.SetCursorShown(false);
        w.SetCursorShown(true);
        // The rows the caret's pixels lie in.
        const QImage& now = w.BackBuffer();
        // The bounds start reversed. If no pixel changes, bottom stays at -1 and the assertion
        // after the loops stops the test.
        int top = now.height(), bottom = -1;
        for (int y = 0; y < now.height(); ++y)
            for (int x = 0; x < now.width(); ++x)
                if (now.pixel(x, y) != clean.pixel(x, y)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GE(bottom, 0) << part;
        const TQVCalcSystem& system = *f.score.GetPiece(0)->GetColumnLayout(0)->System;
        // The part's FirstStaffRow is an index into the staves of the whole page, not of the
        // system.
        const TQVCalcStaff& row = *system.Page->Staves[system.Parts[part]->FirstStaffRow];
        const int rowTop = w.UnitsYToClient(row.Top, 0), rowBottom = w.UnitsYToClient(row.Bottom, 0);
        // Around the staff's lines, not over another part's.
        EXPECT_LE(std::abs((top + bottom) / 2 - (rowTop + rowBottom) / 2), (rowBottom - rowTop) / 2) << part;
        // The anchor's Y is measured from the top of the cursor's staff row, so the same page
        // point gives a different value for each part.
        EXPECT_EQ(w.PageToCursorAnchor({100, 500}).Y, 500 - row.Top) << part;
    }
}

} // namespace
