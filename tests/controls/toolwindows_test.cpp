// The rule every floating tool window opens by: beside the score, wholly on
// the screen, clear of the main window's menu and tool bars, or where the
// user last put it.
#include "controls/common/toolwindows.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace {

using qv::TQVToolWindowArea;

TEST(ToolWindowPlace, BesideTheScoreOnTheScreenAndClearOfTheBars) {
    // A maximized main window on a 1600 x 1000 screen: bars from 0 to 100,
    // the document area below them down to 800.
    const QRect screen(0, 0, 1600, 1000);
    const TQVToolWindowArea main{QRect(0, 101, 1560, 700), QRect(0, 0, 1600, 101)};
    struct TCase {
        const char* What;
        QRect Frame;
        bool Placed;
        TQVToolWindowArea Area;
        QRect Expected;
    };
    const TCase cases[] = {
        {"never placed: the document area's top right corner", {0, 0, 300, 150}, false, main, {1252, 109, 300, 150}},
        {"never placed, wider than the area: its left edge", {0, 0, 1580, 150}, false, main, {0, 109, 1580, 150}},
        {"placed over the menus: just below them", {0, 0, 300, 150}, true, main, {0, 101, 300, 150}},
        {"placed where the user put it: kept", {200, 400, 300, 150}, true, main, {200, 400, 300, 150}},
        {"placed partly off the right edge: moved in", {1500, 300, 600, 150}, true, main, {1000, 300, 600, 150}},
        {"placed below the screen: moved up", {100, 950, 300, 150}, true, main, {100, 850, 300, 150}},
        {"wider than the screen: cut to it", {-50, 300, 1900, 150}, true, main, {0, 300, 1600, 150}},
        {"tall, pushed below the bars: cut to the screen", {10, 50, 300, 980}, true, main, {10, 101, 300, 899}},
        {"no main window: the screen's top right", {0, 0, 300, 150}, false, {}, {1292, 8, 300, 150}},
        {"the bars hidden: the top is free", {0, 0, 300, 150}, true, {QRect(0, 0, 1560, 800), QRect()}, {0, 0, 300, 150}},
        {"a window beside a small main window: kept", {900, 20, 300, 150}, true,
         {QRect(0, 60, 800, 500), QRect(0, 0, 800, 60)}, {900, 20, 300, 150}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(qv::ToolWindowPlace(c.Frame, c.Placed, c.Area, screen), c.Expected) << c.What;
    // A second window without a place goes below the one that stands in the
    // corner; where no room is left below it, it stands in the corner too.
    const std::vector<QRect> shown = {QRect(1252, 109, 300, 150)};
    EXPECT_EQ(qv::ToolWindowPlace({0, 0, 400, 60}, false, main, screen, shown), QRect(1152, 259, 400, 60));
    EXPECT_EQ(qv::ToolWindowPlace({0, 0, 400, 600}, false, main, screen, shown), QRect(1152, 109, 400, 600));
    EXPECT_EQ(qv::ToolWindowPlace({0, 0, 400, 60}, true, main, screen, shown), QRect(0, 101, 400, 60));
}

// A window placed once keeps the place it has then (the user's moves stay);
// a window with a stored place is not moved to the default corner.
TEST(ToolWindowPlace, AWindowPlacedOnceKeepsItsPlace) {
    qv::SetToolWindowAreaHook([](TQVToolWindowArea& area) {
        area.Free = QRect(0, 100, 600, 400);
        area.Bars = QRect(0, 0, 600, 100);
        return true;
    });
    QWidget owner;
    QWidget tool(&owner, Qt::Tool | Qt::FramelessWindowHint);
    tool.resize(200, 80);
    qv::PlaceToolWindow(tool);
    EXPECT_EQ(tool.pos(), QPoint(600 - 8 - 200, 108));
    tool.move(50, 300);
    qv::PlaceToolWindow(tool);
    EXPECT_EQ(tool.pos(), QPoint(50, 300));
    QWidget stored(&owner, Qt::Tool | Qt::FramelessWindowHint);
    stored.setGeometry(30, 250, 200, 80);
    qv::PlaceToolWindow(stored);
    EXPECT_EQ(stored.pos(), QPoint(30, 250));
    qv::SetToolWindowAreaHook(nullptr);
}

} // namespace
