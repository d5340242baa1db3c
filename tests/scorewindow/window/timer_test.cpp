// The timer step (blinking, auto-scroll) and the window's clean-up cases.
#include <gtest/gtest.h>

#include "model/score.h"
#include "tests/scorewindow/window/windowfixture.h"

#include <QApplication>
#include <QFocusEvent>
#include <QResizeEvent>
#include <QScrollBar>

#include <vector>

using namespace qv;
using namespace qvtest;

namespace {

// Steps a window's timer and sends it Qt events by hand, then checks its fields and scroll bars
// directly instead of waiting for real time or a shown widget. This fixture replaces the window's
// clock with its own now, so a test moves now forward and calls TimerStep to make a blink due. The
// lifecycle tests cover the link between window and score: either may be destroyed first, and the
// score may be relaid out or taken away. The event tests rely on QApplication::sendEvent returning
// only after the handler has run, so results can be checked on the next line.
struct BlinkingWindow : WindowFixture {
    uint32_t now = 0;
    explicit BlinkingWindow(uint32_t start) : WindowFixture("systems", 0, 800, 600) {
        now = start;
        // The lambda keeps a pointer to this fixture, so the fixture must stay where it was built;
        // a copy or move would leave the window reading the old now.
        window->SetClock([this] { return now; });
        window->RenderPending();
        window->SetCursorShown(false);
        window->SetCursorShown(true);
        // Comes after SetClock so that the blink period counts from start.
        window->RestartBlink();
    }
    // Only the sign of FCaretState matters here.
    bool Shown() const { return window->FCaretState >= 0; }
};

TEST(WindowTimer, BlinksEvery700MillisecondsAcrossAClockWrap) {
    // 0xFFFFFE00 is 512 ms before the 32-bit wrap, so start + 700 is already 188. Unsigned
    // subtraction still gives 700 elapsed, while comparing now with a stored deadline would go
    // wrong.
    for (const uint32_t start : {1000u, 0xFFFFFE00u}) {
        BlinkingWindow f(start);
        ASSERT_TRUE(f.Shown());
        // Exactly 700 ms is not enough; the caret flips only once more than 700 have passed.
        f.now = start + 700;
        f.window->TimerStep();
        EXPECT_TRUE(f.Shown()) << start;
        f.now = start + 701; // past the wrap for the second start
        f.window->TimerStep();
        EXPECT_FALSE(f.Shown()) << start;
        // The second period counts from the flip at 701, so another 701 ms have passed here.
        f.now = start + 1402;
        f.window->TimerStep();
        EXPECT_TRUE(f.Shown()) << start;
        // Keys restart the period.
        f.now = start + 2000;
        f.window->RestartBlink();
        // This is 600 ms after the restart but 1198 after the last flip, so without the restart
        // the caret would now be hidden.
        f.now = start + 2600;
        f.window->TimerStep();
        EXPECT_TRUE(f.Shown()) << start;
    }
}

TEST(WindowTimer, KeepsTheCaretShownWhileBusy) {
    struct Case {
        const char* name;
        std::function<void(TQVWindow&)> set;
    } cases[] = {
        {"playing", [](TQVWindow& w) { w.FPlaying = true; }},
        {"recording", [](TQVWindow& w) { w.FRecording = true; }},
        {"tool target", [](TQVWindow& w) { w.FToolTarget = 3; }},
        {"dragging items", [](TQVWindow& w) { w.FDragMoving = true; }},
        {"dragging a handle", [](TQVWindow& w) { w.FDragHandle = 2; }},
        {"blinking off", [](TQVWindow& w) { w.FCursorBlink = false; }},
    };
    // A fresh window for each case keeps one case's flag from holding the caret for the next.
    for (const Case& c : cases) {
        BlinkingWindow f(5000);
        c.set(*f.window);
        f.window->SetCursorShown(false);
        // Each step comes 10000 ms after the previous time, far beyond one period. A caret that
        // still blinked would be hidden after one of the two steps, so both are checked.
        f.now += 10000;
        f.window->TimerStep();
        EXPECT_TRUE(f.Shown()) << c.name;
        f.now += 10000;
        f.window->TimerStep();
        EXPECT_TRUE(f.Shown()) << c.name;
    }
    // Nothing at all inside an update batch.
    BlinkingWindow f(5000);
    f.score.BeginUpdate();
    f.now += 10000;
    f.window->TimerStep();
    EXPECT_TRUE(f.Shown());
    f.score.EndUpdate();
}

TEST(WindowTimer, AutoScrollKeepsTheDragAnchoredInTheDocument) {
    BlinkingWindow f(0);
    // The zoom gives the page room to scroll; the assertion below makes sure that steps of 2 are
    // not cut short by the bar's maximum.
    f.window->SetZoom(200);
    QScrollBar* h = f.window->HorzScrollBar();
    QScrollBar* v = f.window->VertScrollBar();
    ASSERT_GT(h->maximum(), 10);
    f.window->FDragOrigin = {300, 200};
    f.window->FAutoScrollX = 2;
    f.window->FAutoScrollY = 2;
    f.window->TimerStep();
    EXPECT_EQ(h->value(), 2);
    EXPECT_EQ(v->value(), 2);
    // The origin is in client pixels, so scrolling by 2 moves it from 300 to 298 to stay on the
    // same spot of the page.
    EXPECT_EQ(f.window->FDragOrigin, QPoint(298, 198));
    // At the edge nothing moves any more.
    f.window->FAutoScrollX = -2;
    f.window->FAutoScrollY = 0;
    f.window->TimerStep();
    // The first step goes from 2 back to 0 and the second is stopped at the edge. The origin must
    // follow the distance really scrolled: shifting by the requested 2 again would give 302
    // instead of 300.
    f.window->TimerStep();
    EXPECT_EQ(h->value(), 0);
    EXPECT_EQ(f.window->FDragOrigin, QPoint(300, 198));
}

TEST(WindowLifecycle, LeavesItsScoreAndStopsPlayingWhenDestroyed) {
    WindowFixture f;
    ASSERT_EQ(f.score.GetWindowCount(), 1);
    f.window->FPlaying = true;
    delete f.window;
    EXPECT_EQ(f.score.GetWindowCount(), 0);
    // A score that goes first leaves its windows without a score.
    auto score = std::make_unique<TQVScore>();
    QWidget host;
    // The host owns this window as its Qt parent and deletes it at the end of the test, after the
    // score is gone.
    auto* window = new TQVWindow(&host);
    window->SetScore(score.get());
    score.reset();
    EXPECT_EQ(window->Score(), nullptr);
    window->InvalidateView();
    window->RenderPending();
    // Setting the score it already shows changes nothing; nil leaves the list.
    WindowFixture g;
    g.window->SetScore(&g.score);
    EXPECT_EQ(g.score.GetWindowCount(), 1);
    g.window->SetScore(nullptr);
    EXPECT_EQ(g.score.GetWindowCount(), 0);
    EXPECT_EQ(g.window->FPageCount, 0);
}

TEST(WindowLifecycle, DropsLayoutItemsBeforeTheLayoutReusesThem) {
    WindowFixture f;
    TQVCalcItem stale;
    f.window->FLastSelected = &stale;
    f.window->FNextClickItem = &stale;
    f.window->FTextEditCalcItem = &stale;
    // The three pointers hold an item the score never laid out, so they must be cleared whatever
    // they point to.
    f.score.Relayout(0, -1, -1);
    EXPECT_EQ(f.window->FLastSelected, nullptr);
    EXPECT_EQ(f.window->FNextClickItem, nullptr);
    EXPECT_EQ(f.window->FTextEditCalcItem, nullptr);
}

TEST(WindowLifecycle, WorksWithoutAParent) {
    TQVScore score;
    // Declared after the score, so it is destroyed first and can still leave the score's list.
    TQVWindow window;
    window.SetScore(&score);
    window.SetZoom(10);
    EXPECT_EQ(window.Zoom(), 25);
    window.SetCursorShown(false);
    EXPECT_EQ(window.FCaretState, 9999);
    window.InvalidateView();
    EXPECT_FALSE(window.FRepaintPending);
    // The tool's prototype: a new item each time, none for type 0.
    TQVItem* first = window.SetToolItem(20);
    ASSERT_NE(first, nullptr);
    TQVItem* second = window.SetToolItem(20);
    // Checked against null only, since a new item may get the address of a freed one.
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(window.SetToolItem(0), nullptr);
    EXPECT_EQ(window.FToolItem, nullptr);
}

TEST(WindowLifecycle, ReadsZoomAndTempoScaleInRange) {
    struct Case {
        int32_t zoom, tempo, expectedZoom, expectedTempo;
    } cases[] = {{10, 5, 25, 10}, {2000, 5000, 975, 1000}, {150, 120, 150, 120}};
    for (const Case& c : cases) {
        TQVMemoryStream s;
        s.WriteI32(c.zoom);
        s.WriteI32(c.tempo);
        // Both values were written to one stream, so it is rewound once and then read in the same
        // order, zoom before tempo.
        s.Seek(0, TQVSeekOrigin::Begin);
        TQVScoreView view;
        view.ReadZoom(s);
        view.ReadTempoScale(s);
        EXPECT_EQ(view.FZoom, c.expectedZoom);
        EXPECT_EQ(view.FTempoScale, c.expectedTempo);
    }
}

// A window that counts how its tool feedback is drawn.
class TFeedbackWindow : public TQVWindow {
public:
    using TQVWindow::TQVWindow;
    // Holds the update argument of each call in order: true draws, false erases. The override does
    // not call the base, so clearing FFeedbackShown is left to the code that calls it.
    std::vector<bool> Drawn;
    void DrawToolFeedback(bool update) override { Drawn.push_back(update); }
};

TEST(WindowEvents, FocusMakesTheActiveViewAndLeavingErasesTheFeedback) {
    WindowFixture f;
    auto* second = new TFeedbackWindow(f.host.get());
    second->setGeometry(0, 0, 400, 300);
    second->SetScore(&f.score);
    // The score's active view is set before OnSetFocus runs.
    TQVScoreView* activeInHandler = nullptr;
    second->OnSetFocus = [&] { activeInHandler = f.score.GetActiveWindow(); };
    // Makes the other window active first, so that the focus event has a real change to make.
    f.score.SetActiveWindow(f.window);
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(second, &in);
    EXPECT_EQ(activeInHandler, second);
    EXPECT_TRUE(second->FFocused);
    // Losing the focus keeps the active view.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(second, &out);
    EXPECT_FALSE(second->FFocused);
    EXPECT_EQ(f.score.GetActiveWindow(), second);

    // The mouse leaving takes away feedback still drawn, once.
    second->FFeedbackShown = true;
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(second, &leave);
    // The second leave finds FFeedbackShown already false and must not erase again, because an
    // exclusive-or outline erased twice would reappear.
    QApplication::sendEvent(second, &leave);
    EXPECT_EQ(second->Drawn, std::vector<bool>{false});
    EXPECT_FALSE(second->FFeedbackShown);
    // A tool target change erases and redraws it.
    second->Drawn.clear();
    second->SetToolTarget(3);
    // Setting the same target again must add no calls, so the pair recorded below comes from a
    // single change.
    second->SetToolTarget(3);
    EXPECT_EQ(second->Drawn, (std::vector<bool>{false, true}));
}

TEST(WindowEvents, ScrollBarsArePlacedByStyleAndOffset) {
    struct Case {
        TQVWindowStyle style;
        bool afterStatus; // the horizontal bar starts after the status bar
    } cases[] = {{TQVWindowStyle::wsNormal, true},
                 {TQVWindowStyle::wsView, true},
                 {TQVWindowStyle::wsPreview, false},
                 {TQVWindowStyle::wsSimple, false}};
    for (const Case& c : cases) {
        WindowFixture f("systems", 0, 800, 600);
        TQVWindow& w = *f.window;
        w.Style = c.style;
        w.SetVertOffset(33);
        // The widget is not shown: the resize is delivered by hand.
        w.resize(700, 500);
        QResizeEvent resized(QSize(700, 500), QSize(800, 600));
        QApplication::sendEvent(&w, &resized);
        const QRect h = w.HorzScrollBar()->geometry(), v = w.VertScrollBar()->geometry();
        const std::string name = "style " + std::to_string(static_cast<int>(c.style));
        EXPECT_EQ(h.x(), c.afterStatus ? w.FStatusWidth : 0) << name;
        // QRect's bottom and right are the last pixel inside, hence 499 and 699 for a size of 700
        // by 500.
        EXPECT_EQ(h.bottom(), 499) << name;
        EXPECT_EQ(h.right(), v.left() - 1) << name;
        EXPECT_EQ(v.right(), 699) << name;
        EXPECT_EQ(v.top(), 33) << name;
        // The vertical bar fills what lies between the offset and the horizontal bar: with a bar
        // 17 pixels high, 500 - 17 - 33 = 450.
        EXPECT_EQ(v.height(), 500 - h.height() - 33) << name;
    }
}

TEST(WindowLifecycle, LeavingTheScoreKeepsThePagePlacement) {
    WindowFixture f("systems", 3);
    // A copy, because a reference would compare the window's list with itself after the score is
    // taken away.
    const std::vector<TQVPagePlace> places = f.window->FPagePlaces;
    f.window->SetScore(nullptr);
    ASSERT_EQ(f.window->FPagePlaces.size(), places.size());
    for (size_t i = 0; i < places.size(); ++i) {
        EXPECT_EQ(f.window->FPagePlaces[i].Left, places[i].Left) << i;
        EXPECT_EQ(f.window->FPagePlaces[i].Top, places[i].Top) << i;
        EXPECT_EQ(f.window->FPagePlaces[i].Bottom, places[i].Bottom) << i;
    }
    // Resizing a window without a score does not fail.
    f.window->resize(500, 400);
    QResizeEvent resized(QSize(500, 400), QSize(1000, 700));
    QApplication::sendEvent(f.window, &resized);
    EXPECT_EQ(f.window->GetPagesPerRow(), 0);
}

} // namespace
