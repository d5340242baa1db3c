// A click on the Navigator's ruler shows the measure clicked in the score
// window, also when the cursor already stands in it and the view was
// scrolled away from it.
#include "tests/shell/writingfixture.h"

#include "editor/shell/navigatorpanel.h"
#include "editor/tools/navigator.h"

#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

namespace qvtest {
namespace {

using NavigatorClickTest = MusicWritingTest;

TEST_F(NavigatorClickTest, AClickOnTheCursorsMeasureScrollsTheViewBackToIt) {
    TFFileEditor& editor = NewScore();
    TQVWindow& window = *editor.QVWindow;
    window.SetCursorPosition(window.FCursorPage, 0, 0, 0, 0, 0, 0, window.FCursorLine);
    Tab(tlNavigator);
    auto* panel = dynamic_cast<TQVNavigatorPanel*>(Form->ToolPanel(tlNavigator));
    ASSERT_NE(panel, nullptr);
    TQVNavigatorViewer& viewer = *panel->Navigator().Viewer();
    viewer.repaint();
    QApplication::processEvents();
    ASSERT_GT(viewer.PixelsPerMeasure(), 0.0);
    QScrollBar& bar = *window.VertScrollBar();
    const int top = bar.value();

    // The wheel takes the view down the page; the cursor stays in measure 1.
    const QPointF at(window.width() / 2.0, window.height() / 2.0);
    for (int i = 0; i < 12; ++i) {
        QWheelEvent wheel(at, window.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&window, &wheel);
    }
    ASSERT_GT(bar.value(), top + 100) << "the view did not scroll";
    ASSERT_EQ(window.FCursorMeasure, 0);

    const int x = 10 + static_cast<int>(viewer.PixelsPerMeasure() / 2);
    QTest::mouseClick(&viewer, Qt::LeftButton, {}, QPoint(x, viewer.height() / 2));
    QApplication::processEvents();
    EXPECT_EQ(window.FCursorMeasure, 0);
    EXPECT_EQ(bar.value(), top) << "the view was not taken back to measure 1";
}

} // namespace
} // namespace qvtest
