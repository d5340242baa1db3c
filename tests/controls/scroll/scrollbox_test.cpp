/*
 * Checks how a scroll box works out its range, shifts its children and drives its bars. Children
 * are placed on Box.Content(), the box derives the range of a bar from their far edges while
 * automatic scrolling is on, and a new position shows up as a shift of the children's coordinates.
 * The position is changed both through SetPosition and through the Qt scroll bar, and the two must
 * agree. The last test saves a picture of a scrolled row.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include "controls/scroll/scrollbox.h"
#include "tests/controls/grab.h"

using namespace qv;

namespace {

// A 185 x 41 scroll box with a border and one child at a place.
struct TBoxFixture {
    TECScrollWinControl Box;
    QWidget* Child;
    explicit TBoxFixture(QRect child) {
        // Made before show(), the child becomes visible along with the box; a child added later
        // needs a show() of its own.
        Child = new QWidget(Box.Content());
        Child->setGeometry(child);
        Box.show();
    }
};

} // namespace

TEST(ScrollBox, ChildrenThatFitShowNoBars) {
    TBoxFixture f({0, 0, 100, 20});
    EXPECT_EQ(f.Box.size(), QSize(185, 41));
    EXPECT_FALSE(f.Box.HorzScrollBar().IsScrollBarVisible());
    EXPECT_FALSE(f.Box.VertScrollBar().IsScrollBarVisible());
    // With nothing to scroll the only valid position is 0, so 30 is cut back to 0 and the child
    // stays put.
    f.Box.HorzScrollBar().SetPosition(30);
    EXPECT_EQ(f.Box.HorzScrollBar().Position(), 0);
    EXPECT_EQ(f.Child->x(), 0);
}

TEST(ScrollBox, AutomaticRangeFollowsTheFarthestChildPlusMargin) {
    TBoxFixture f({20, 0, 380, 10});
    TItemScrollBar& horz = f.Box.HorzScrollBar();
    EXPECT_EQ(horz.Range(), 400);
    EXPECT_TRUE(horz.IsScrollBarVisible());
    EXPECT_FALSE(f.Box.VertScrollBar().IsScrollBarVisible());
    horz.SetMargin(10);
    EXPECT_EQ(horz.Range(), 410);
    // The largest position leaves the last 10 pixels after the child's edge in view.
    horz.SetPosition(100000);
    // CalcRange() is the largest position, here 410 less the viewport's width, and 100000 is cut
    // back to it.
    EXPECT_EQ(horz.Position(), horz.CalcRange());
    EXPECT_EQ(f.Child->x() + f.Child->width() + 10, f.Box.viewport()->width());

    // A child moved later counts from the unscrolled place.
    f.Child->resize(480, 10);
    // The child's x() is negative by now, yet the range is 20 + 480 + 10 = 510, so the scrolled
    // distance must not count.
    EXPECT_EQ(horz.Range(), 510);
}

TEST(ScrollBox, RangeByHandTurnsAutoScrollOff) {
    TBoxFixture f({0, 0, 380, 10});
    TItemScrollBar& horz = f.Box.HorzScrollBar();
    horz.SetRange(1000);
    EXPECT_FALSE(f.Box.AutoScroll());
    EXPECT_TRUE(horz.ExplicitRange());
    EXPECT_EQ(horz.Range(), 1000);
    f.Child->resize(2000, 10);
    EXPECT_EQ(horz.Range(), 1000);

    f.Box.SetAutoScroll(true);
    EXPECT_EQ(horz.Range(), 2000);
    f.Box.SetAutoScroll(false);
    // Switching the automatic range off clears it to 0 on both bars; the 1000 set by hand earlier
    // does not come back.
    EXPECT_EQ(horz.Range(), 0);
    EXPECT_EQ(f.Box.VertScrollBar().Range(), 0);
    EXPECT_FALSE(horz.IsScrollBarVisible());
}

TEST(ScrollBox, PositionMovesTheChildrenAndFollowsTheBar) {
    TBoxFixture f({0, 0, 40, 10});
    auto* far = new QWidget(f.Box.Content());
    far->setGeometry(0, 39990, 10, 10);
    far->show();
    TItemScrollBar& vert = f.Box.VertScrollBar();
    // The far child's bottom edge, 39990 + 10, sets the range.
    ASSERT_EQ(vert.Range(), 40000);
    ASSERT_TRUE(vert.IsScrollBarVisible());

    vert.SetPosition(120);
    EXPECT_EQ(f.Child->y(), -120);
    EXPECT_EQ(f.Box.verticalScrollBar()->value(), 120);
    // The thumb dragged far down: positions beyond 16 bits.
    f.Box.verticalScrollBar()->setValue(39000);
    EXPECT_EQ(vert.Position(), 39000);
    EXPECT_EQ(f.Child->y(), -39000);
    EXPECT_EQ(far->y(), 990);
    // Line steps of the bar move by Increment.
    vert.SetIncrement(8);
    f.Box.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(vert.Position(), 38992);
}

TEST(ScrollBox, SmoothLineStepsRunOnATimerAndEndOnTheFullStep) {
    TBoxFixture f({0, 0, 40, 600});
    TItemScrollBar& vert = f.Box.VertScrollBar();
    vert.SetSmooth(true);
    vert.SetDelay(1);
    const int increment = vert.Increment();
    EXPECT_EQ(increment, vert.PageIncrement() / 10);
    f.Box.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // Nothing moves at once; the steps follow on the timer.
    EXPECT_EQ(vert.Position(), 0);
    // The limit of five seconds keeps a position that never arrives from hanging the run; the
    // check after the loop fails instead.
    QElapsedTimer clock;
    clock.start();
    while (vert.Position() != increment && clock.elapsed() < 5000) QCoreApplication::processEvents();
    EXPECT_EQ(vert.Position(), increment);
    EXPECT_EQ(f.Child->y(), -increment);
}

TEST(ScrollBoxGrab, RowOfButtonsScrolled) {
    TECScrollWinControl box;
    box.resize(185, 60);
    // The last child ends at 4 + 5 * 64 + 60 = 384, well past the box's width of 185, so the
    // horizontal bar must show.
    for (int i = 0; i < 6; ++i) {
        auto* child = new QWidget(box.Content());
        child->setGeometry(4 + i * 64, 4, 60, 24);
        QPalette palette = child->palette();
        palette.setColor(QPalette::Window, i % 2 ? QColor(0x60, 0x80, 0xC0) : QColor(0xC0, 0x80, 0x60));
        child->setPalette(palette);
        child->setBackgroundRole(QPalette::Window);   // the viewport's role is Base
        child->setAutoFillBackground(true);
    }
    box.show();
    box.HorzScrollBar().SetPosition(40);
    EXPECT_TRUE(box.HorzScrollBar().IsScrollBarVisible());
    EXPECT_TRUE(qvtest::SaveControlGrab(box, "scroll-box"));
}
