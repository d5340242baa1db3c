// The history drop-down: highlighting down to the row under the pointer,
// the footer, clicks and closing.
#include "tests/controls/menus/menus_fixture.h"

#include <QScreen>

#include "tests/controls/grab.h"

namespace {

using namespace qv;

// Drives popup lists with synthetic mouse events and checks their highlight, size, painted pixels
// and lifetime. Rows are counted from 0, and -1 stands for no row. A list that has been shown is
// closed by a click or by Release(), and its deletion is awaited through FlushDeletes(), after
// which a QPointer tells whether the window is gone. The last test needs no window and queries a
// list on the stack.
class HistoryTest : public ::testing::Test {
protected:
    // The screen-height test ends right after Release(), so deletions still queued are run here,
    // before the next test starts.
    void TearDown() override { qvtest::FlushDeletes(); }
};

TEST_F(HistoryTest, PointerOnThirdRowHighlightsThreeRowsAndClickReportsIt) {
    auto* list = new TECPopupMenu;
    QPointer<TECPopupMenu> guard(list);
    list->SetItems({"Insert note", "Delete measure", "Transpose"});
    EXPECT_EQ(list->Highlight(), 0);
    std::vector<int> clicks;
    list->OnClick = [&](TECPopupMenu*, int index) { clicks.push_back(index); };
    list->OnGetMessage = [](TECPopupMenu* sender, QString& text) {
        // The highlight is a zero-based index, so row 2 reads "Undo 3 steps".
        text = QString("Undo %1 steps").arg(sender->Highlight() + 1);
    };
    list->ShowAt(30, 40);
    const int h = list->RowHeight();
    // Three rows plus 4 pixels, then a footer of one row plus 16: with a row height of 20 that is
    // 60 + 4 + 20 + 16 = 100.
    EXPECT_EQ(list->geometry(), QRect(30, 40, 200, 3 * h + 4 + h + 16));

    const QPoint third(20, 2 * h + h / 2);
    qvtest::SendMouse(list, QEvent::MouseMove, third);
    EXPECT_EQ(list->Highlight(), 2);
    // Past the rows and over the footer the highlight stays.
    qvtest::SendMouse(list, QEvent::MouseMove, QPoint(20, list->height() - 5));
    EXPECT_EQ(list->Highlight(), 2);
    const QImage picture = list->Picture();
    qvtest::SaveControlGrab(picture, "menus-history");
    // One pixel into the third row has the highlight colour, while one pixel past the last row is
    // still white.
    EXPECT_EQ(picture.pixelColor(150, 2 * h + 1), QColor(132, 146, 181));
    EXPECT_EQ(picture.pixelColor(150, 3 * h + 1), QColor(Qt::white));

    qvtest::SendMouse(list, QEvent::MouseButtonPress, third);
    qvtest::SendMouse(list, QEvent::MouseButtonRelease, third);
    EXPECT_EQ(clicks, std::vector<int>{2});
    qvtest::FlushDeletes();
    EXPECT_TRUE(guard.isNull());
}

TEST_F(HistoryTest, FooterOnlyEmptyListAndFooterClick) {
    // No items but a footer: only the footer shows.
    auto* footer = new TECPopupMenu;
    footer->OnGetMessage = [](TECPopupMenu*, QString& text) { text = "Nothing to undo"; };
    EXPECT_EQ(footer->Highlight(), -1);
    footer->ShowAt(0, 0);
    EXPECT_TRUE(footer->isVisible());
    // The same sum as for a filled list with zero rows: 4 + h + 16.
    EXPECT_EQ(footer->height(), footer->RowHeight() + 20);
    footer->Release();

    // No items and no footer: not shown.
    auto* nothing = new TECPopupMenu;
    nothing->ShowAt(0, 0);
    EXPECT_FALSE(nothing->isVisible());
    delete nothing;

    // A press on the footer closes the list without OnClick; so does a right click on a row.
    for (QPoint at : {QPoint(20, -1), QPoint(20, 1)}) {
        auto* list = new TECPopupMenu;
        QPointer<TECPopupMenu> guard(list);
        list->SetItems({"One", "Two"});
        int clicks = 0;
        list->OnClick = [&](TECPopupMenu*, int) { ++clicks; };
        list->OnGetMessage = [](TECPopupMenu*, QString& text) { text = "footer"; };
        list->ShowAt(10, 10);
        const bool onFooter = at.y() < 0;
        // A y of -1 only marks the footer case; the real position depends on the height, which is
        // read after ShowAt().
        const QPoint point = onFooter ? QPoint(at.x(), list->height() - 4) : at;
        const Qt::MouseButton button = onFooter ? Qt::LeftButton : Qt::RightButton;
        qvtest::SendMouse(list, QEvent::MouseButtonPress, point, button);
        // The press alone may already have closed the list, so the release is sent only while it
        // is visible.
        if (list->isVisible()) qvtest::SendMouse(list, QEvent::MouseButtonRelease, point, button);
        EXPECT_TRUE(list->Closing());
        EXPECT_EQ(clicks, 0);
        qvtest::FlushDeletes();
        EXPECT_TRUE(guard.isNull());
    }
}

TEST_F(HistoryTest, ListLongerThanTheScreenIsCutAtItsHeight) {
    auto* list = new TECPopupMenu;
    QStringList steps;
    for (int i = 0; i < 5000; ++i) steps << QString("Step %1").arg(i);
    list->SetItems(steps);
    list->OnGetMessage = [](TECPopupMenu*, QString& text) { text = "footer"; };
    list->ShowAt(0, 0);
    EXPECT_LE(list->height(), QGuiApplication::primaryScreen()->geometry().height());
    EXPECT_FALSE(list->Picture().isNull());
    list->Release();
}

TEST_F(HistoryTest, ItemsChangeKeepsTheHighlightValid) {
    // Never shown, so it can live on the stack without a deferred deletion.
    TECPopupMenu list;
    list.SetItems({"a", "b", "c"});
    EXPECT_EQ(list.Highlight(), 0);
    list.SetItems({});
    EXPECT_EQ(list.Highlight(), -1);
    list.SetItems({"x"});
    EXPECT_EQ(list.Highlight(), 0);
    // With a row height of 20, y = 19 is the last pixel of row 0 and y = 20 is past the only row.
    EXPECT_EQ(list.RowAt(list.RowHeight()), -1);
    EXPECT_EQ(list.RowAt(list.RowHeight() - 1), 0);
}

} // namespace
