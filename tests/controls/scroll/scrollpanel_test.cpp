/*
 * Checks a panel that scrolls its children by arrow buttons and by dragging with the mouse. An
 * arrow is shown only while content is hidden on its side, a click on it moves all children by one
 * step, and a drag moves them with the mouse. Positions are read from the children themselves and
 * from HorzOffset(), which grows as the children move left. Mouse events are sent by the qvtest
 * helpers, and the repeat of a held arrow is driven by hand through RepeatTick(), so nothing waits
 * for a real timer.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "controls/scroll/scrollpanel.h"
#include "platform/graphics/canvas.h"
#include "tests/controls/buttons/mouse.h"
#include "tests/controls/grab.h"

using namespace qv;
using D = TECArrowDirection;

namespace {

// A 100 x 100 panel holding a row of children `contentWidth` wide.
struct TPanelFixture {
    TECScrollPanel Panel;
    std::vector<QWidget*> Children;
    explicit TPanelFixture(int contentWidth, int contentHeight = 40) {
        Panel.resize(100, 100);
        // Children stand every 40 pixels and the last one takes what is left, so the row ends
        // exactly at contentWidth: 160 gives four children at 0, 40, 80 and 120.
        for (int x = 0; x < contentWidth; x += 40) {
            auto* child = new QWidget(&Panel);
            child->setGeometry(x, 10, std::min(40, contentWidth - x), contentHeight);
            Children.push_back(child);
        }
        Panel.show();
    }
    void Click(D direction) {
        // A failed ASSERT leaves only this helper, not the test that called it; it keeps a hidden
        // arrow from being clicked.
        ASSERT_TRUE(Panel.ArrowShown(direction));
        qvtest::ClickAt(*Panel.Arrow(direction), {5, 5});
    }
    int FirstLeft() const { return Children.front()->x(); }
};

} // namespace

TEST(ScrollPanel, RightArrowStepsToTheEndAndLeftArrowBack) {
    TPanelFixture f(160);   // 60 pixels hidden on the right
    f.Panel.SetStep(25);
    EXPECT_TRUE(f.Panel.ArrowShown(D::Right));
    EXPECT_FALSE(f.Panel.ArrowShown(D::Left));

    // Two steps reach 50 of the 60 hidden pixels, so the right arrow has to stay for a third.
    f.Click(D::Right);
    f.Click(D::Right);
    EXPECT_EQ(f.Panel.HorzOffset(), 50);
    EXPECT_EQ(f.FirstLeft(), -50);
    EXPECT_TRUE(f.Panel.ArrowShown(D::Left));

    // The last step goes past the end by 15 pixels; no further right arrow.
    f.Click(D::Right);
    EXPECT_EQ(f.Panel.HorzOffset(), 75);
    EXPECT_EQ(f.FirstLeft(), -75);
    EXPECT_FALSE(f.Panel.ArrowShown(D::Right));

    // Steps back are as long as steps forward, so three of them undo the 75 pixels exactly,
    // overshoot included.
    for (int i = 0; i < 3; ++i) f.Click(D::Left);
    EXPECT_EQ(f.Panel.HorzOffset(), 0);
    EXPECT_EQ(f.FirstLeft(), 0);
    EXPECT_FALSE(f.Panel.ArrowShown(D::Left));
    EXPECT_TRUE(f.Panel.ArrowShown(D::Right));
}

TEST(ScrollPanel, TwoStepsThereAndTwoBackRestoreTheStartingLayout) {
    TPanelFixture f(160);
    f.Panel.SetStep(25);
    std::vector<QPoint> start;
    for (QWidget* child : f.Children) start.push_back(child->pos());
    f.Click(D::Right);
    f.Click(D::Right);
    f.Click(D::Left);
    f.Click(D::Left);
    // Whole positions are compared, so a horizontal step that also moved a child up or down would
    // fail here.
    for (size_t i = 0; i < start.size(); ++i) EXPECT_EQ(f.Children[i]->pos(), start[i]);
    EXPECT_FALSE(f.Panel.ArrowShown(D::Left));
}

TEST(ScrollPanel, ContentThatFitsShowsNoArrowsAndDoesNotDrag) {
    TPanelFixture f(80);
    for (D direction : {D::Left, D::Up, D::Right, D::Down}) EXPECT_FALSE(f.Panel.ArrowShown(direction));
    // The press lands on the bare panel, below the children that end at y = 50, and the moves go
    // both ways on both axes.
    qvtest::Press(f.Panel, {50, 90});
    qvtest::Move(f.Panel, {20, 95});
    qvtest::Move(f.Panel, {80, 60});
    qvtest::Release(f.Panel, {80, 60});
    EXPECT_EQ(f.FirstLeft(), 0);
    EXPECT_EQ(f.Children.front()->y(), 10);
}

TEST(ScrollPanel, DraggingMovesTheContentNoFurtherThanItsStart) {
    TPanelFixture f(160);
    qvtest::Press(f.Panel, {50, 90});
    // The content follows the distance from the press: 20 - 50 = -30. The next move would give 70
    // - 50 = +20, which is held at 0.
    qvtest::Move(f.Panel, {20, 90});
    EXPECT_EQ(f.FirstLeft(), -30);
    // Back past the start: stops at the start.
    qvtest::Move(f.Panel, {70, 90});
    EXPECT_EQ(f.FirstLeft(), 0);
    qvtest::Release(f.Panel, {70, 90});
    // After the release a move must do nothing; a drag still running would put the first child at
    // -60.
    qvtest::Move(f.Panel, {10, 90});
    EXPECT_EQ(f.FirstLeft(), 0);
}

TEST(ScrollPanel, HeldArrowRepeatsEachTimeOutAndAShortClickStepsOnce) {
    TPanelFixture f(400);
    f.Panel.SetStep(10);
    f.Panel.SetStep(0);   // ignored
    EXPECT_EQ(f.Panel.Step(), 10);
    f.Panel.SetTimeOut(200);
    TECPanelScrollButton& right = *f.Panel.Arrow(D::Right);

    qvtest::Press(right, {5, 5});
    EXPECT_TRUE(right.Pressed());
    // The time-out set on the panel becomes the button's repeat interval while it is held; 0 after
    // the release means that no repeat is running.
    EXPECT_EQ(right.RepeatInterval(), 200);
    EXPECT_EQ(f.FirstLeft(), 0);   // nothing before the first interval
    // Each tick stands for one elapsed interval and scrolls one step, so two ticks give 2 * 10 =
    // 20 pixels.
    right.RepeatTick();
    right.RepeatTick();
    EXPECT_EQ(f.FirstLeft(), -20);
    qvtest::Release(right, {5, 5});
    EXPECT_EQ(f.FirstLeft(), -20);   // no extra step on release
    EXPECT_EQ(right.RepeatInterval(), 0);

    // Released before any tick, the click itself makes the step, from -20 to -30.
    qvtest::ClickAt(right, {5, 5});
    EXPECT_EQ(f.FirstLeft(), -30);
}

TEST(ScrollPanel, ArrowsForBothDirectionsStandApart) {
    TPanelFixture f(160, 150);
    ASSERT_TRUE(f.Panel.ArrowShown(D::Right));
    ASSERT_TRUE(f.Panel.ArrowShown(D::Down));
    const QRect right = f.Panel.Arrow(D::Right)->geometry();
    const QRect down = f.Panel.Arrow(D::Down)->geometry();
    // An arrow is 14 pixels square and keeps 6 from the panel's edges, so the down arrow starts at
    // 100 - 14 - 6 = 80 on both axes.
    EXPECT_EQ(down, QRect(100 - 14 - 6, 100 - 14 - 6, 14, 14));
    EXPECT_FALSE(right.intersects(down));
    // QRect::right() is the last column inside the rectangle, hence the + 1: the two arrows touch
    // without sharing a column.
    EXPECT_EQ(right.right() + 1, down.left());
    EXPECT_EQ(right.top(), down.top());

    // The up arrow comes once the content moved up.
    f.Panel.SetStep(25);
    f.Click(D::Down);
    EXPECT_TRUE(f.Panel.ArrowShown(D::Up));
    EXPECT_EQ(f.Panel.Arrow(D::Up)->geometry(), QRect(80, 6, 14, 14));
    // The content still overflows at both ends here, so it is the switch alone that hides the
    // vertical arrows.
    f.Panel.SetVertScroll(false);
    EXPECT_FALSE(f.Panel.ArrowShown(D::Up));
    EXPECT_FALSE(f.Panel.ArrowShown(D::Down));
}

TEST(ScrollPanelGrab, PanelWithArrows) {
    TPanelFixture f(160, 150);
    f.Panel.SetStep(25);
    f.Click(D::Down);
    for (size_t i = 0; i < f.Children.size(); ++i) {
        QPalette palette = f.Children[i]->palette();
        palette.setColor(QPalette::Window, i % 2 ? QColor(0x60, 0x80, 0xC0) : QColor(0xC0, 0x80, 0x60));
        f.Children[i]->setPalette(palette);
        f.Children[i]->setAutoFillBackground(true);
    }
    QImage sheet = f.Panel.grab().toImage();
    EXPECT_TRUE(qvtest::SaveControlGrab(sheet.scaled(sheet.size() * 2), "scroll-panel"));
}
