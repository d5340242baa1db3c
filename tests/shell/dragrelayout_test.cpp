// A mark dragged with the mouse on the real main form: the page is laid
// out again at the drop, as after any other edit.
#include "tests/shell/writingfixture.h"

#include "editor/shell/symbolspanel.h"
#include "editor/palettes/symbols.h"
#include "layout/layoutrecords.h"
#include "scorewindow/drawpage.h"

namespace qvtest {
namespace {

class DragRelayoutTest : public MusicWritingTest {};

// The tops of the page's staff rows, in eighths.
std::vector<int> DragRelayoutRowTops(TQVScore& score) {
    std::vector<int> tops;
    if (const TQVCalcPage* page = LaidOutPage(score, 0))
        for (int i = 0; i < page->StaffCount; ++i) tops.push_back(page->Staves[static_cast<size_t>(i)]->Top);
    return tops;
}

// mf under the upper staff, dragged down to the lower one: the rows part at
// once to make room, as a fresh layout of the page has them.
TEST_F(DragRelayoutTest, ADynamicDraggedBetweenTheStavesMakesRoomAtTheDrop) {
    TFFileEditor& editor = NewScore();
    TQVScore& score = *editor.QVScore;
    TQVWindow& window = *editor.QVWindow;
    Form->AAddStaff->trigger();
    QApplication::processEvents();
    window.SetCursorPosition(window.FCursorPage, 0, 0, 0, 0, 0, 0, window.FCursorLine);
    Tab(tlKeyboard);
    window.setFocus();
    Type({Qt::Key_2, Qt::Key_A, Qt::Key_G, Qt::Key_A, Qt::Key_G});
    window.SetCursorPosition(window.FCursorPage, 0, 0, 0, 0, 0, 0, window.FCursorLine);
    Tab(tlSymbols);
    auto* panel = dynamic_cast<TQVSymbolsPanel*>(Form->ToolPanel(tlSymbols));
    ASSERT_NE(panel, nullptr);
    panel->Palette().Click("CBMezzoForte");
    TQVMark* dynamic = FindMark(score, itDynamic);
    ASSERT_NE(dynamic, nullptr);
    ASSERT_NE(dynamic->LayoutItem, nullptr);
    const std::vector<int> before = DragRelayoutRowTops(score);
    ASSERT_GE(before.size(), 2u);

    const TQVPixelRect box = window.CalcItemClientRect(*dynamic->LayoutItem, dynamic->LayoutItem->Rect, 0);
    const QPoint from((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2);
    const int lowerTop = window.UnitsYToClient(before[1], 0);
    const QPoint to(from.x(), lowerTop + 10);
    auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), window.mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&window, &event);
    };
    window.ClearSelection(true);
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step) mouse(QEvent::MouseMove, from + (to - from) * step / 4, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    QApplication::processEvents();
    const std::vector<int> dropped = DragRelayoutRowTops(score);
    ASSERT_EQ(dropped.size(), before.size());
    EXPECT_GT(dropped[1], before[1]) << "the lower staff makes room for the mark";

    // What the drop laid out is what a layout of the whole score gives.
    score.Relayout(0, -1, -1);
    QApplication::processEvents();
    EXPECT_EQ(DragRelayoutRowTops(score), dropped);
    SaveShellGrab(window, "dragged-dynamic-room");
}

} // namespace
} // namespace qvtest
