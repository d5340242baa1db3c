// Shapes drawn with the Design tab on the real main form: where they go in
// the two attach modes, and that a shape attached to the staff moves with
// its measure when the music flows onto another page.
#include "tests/shell/writingfixture.h"

#include "controls/grids/propertyview.h"
#include "editor/shell/designpanel.h"
#include "editor/tools/design.h"
#include "layout/layoutrecords.h"
#include "model/columnlayout.h"
#include "scorewindow/drawpage.h"

#include <QMouseEvent>

#include <functional>

namespace qvtest {
namespace {

class DesignDrawingTest : public MusicWritingTest {
protected:
    // A key typed with its character to the widget with the focus.
    static void DrawingKey(char letter) {
        const int key = Qt::Key_A + (letter - 'a');
        QKeyEvent typed(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(letter)));
        QApplication::sendEvent(QApplication::focusWidget(), &typed);
    }
    // A drag with the left button from one client point to another.
    static void DrawingDrag(TQVWindow& window, QPoint from, QPoint to) {
        auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            const QPointF p(at);
            QMouseEvent event(type, p, window.mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                              buttons, Qt::NoModifier);
            QApplication::sendEvent(&window, &event);
        };
        send(QEvent::MouseMove, from, Qt::NoButton);
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
        QApplication::processEvents();
    }
    TFDesign& DesignPalette() {
        auto* panel = dynamic_cast<TQVDesignPanel*>(Form->ToolPanel(tlDesign));
        if (!panel) throw std::runtime_error("no design panel");
        return panel->Palette();
    }
    // The items of a type held by a measure, and by the score's pages.
    static std::vector<TQVItem*> DrawnIn(TQVMeasure* measure, uint8_t type) {
        std::vector<TQVItem*> found;
        for (TQVItem* item : measure->Items())
            if (item->ItemType() == type) found.push_back(item);
        return found;
    }
    static std::vector<TQVItem*> DrawnOnPages(TQVScore& score, uint8_t type) {
        std::vector<TQVItem*> found;
        for (int i = 0; i < score.GetItemCount(); ++i)
            if (score.GetItem(i)->ItemType() == type) found.push_back(score.GetItem(i));
        return found;
    }
    // An item's laid-out box in the window, on the page it is laid out on.
    static int DrawnPage(const TQVItem& item) {
        const TQVCalcItem* c = item.LayoutItem;
        const TQVCalcSystem* system = c ? c->System : nullptr;
        if (!system && c && c->Column()) system = c->Column()->System;
        return system && system->Page ? system->Page->PageIndex : -1;
    }
    static TQVPixelRect DrawnBox(TQVWindow& window, const TQVItem& item) {
        const int page = DrawnPage(item);
        if (page < 0) throw std::runtime_error("item not laid out");
        return window.CalcItemClientRect(*item.LayoutItem, item.LayoutItem->Rect, page);
    }
};

// In attach-to-staff mode, as the tab starts, every drawing tool anchors its
// shape to the caret's measure; the shapes then go with the measure to the
// next page. In attach-to-page mode they are page objects.
TEST_F(DesignDrawingTest, DrawnShapesFollowTheAttachModeAndMoveWithTheirMeasure) {
    TFFileEditor& editor = NewScore();
    TQVWindow& window = *editor.QVWindow;
    TQVScore& score = *editor.QVScore;
    Tab(tlKeyboard);
    Type({Qt::Key_3, Qt::Key_A, Qt::Key_S, Qt::Key_D, Qt::Key_F, Qt::Key_G, Qt::Key_H, Qt::Key_J, Qt::Key_A,
          Qt::Key_S, Qt::Key_D, Qt::Key_F, Qt::Key_G});
    ASSERT_EQ(Notes(Measure(score, 1)).size(), 4u);
    window.SetCursorPosition(window.FCursorPage, 0, 0, 1, 0, 0, 0, window.FCursorLine);

    Tab(tlDesign);
    window.setFocus();
    TFDesign& palette = DesignPalette();
    if (palette.Quick()) DrawingKey('w');
    ASSERT_FALSE(palette.Quick());
    ASSERT_FALSE(palette.GetAttachToPage());

    TQVNote* anchorNote = Notes(Measure(score, 1))[0];
    ASSERT_NE(anchorNote->LayoutItem, nullptr);
    const TQVPixelRect head = DrawnBox(window, *anchorNote);
    struct TShape {
        char Key;
        const char* Button;
        uint8_t Type;
    };
    const TShape shapes[] = {{'l', "CBLine", itLine},
                             {'r', "CBRectangle", itRectangle},
                             {'c', "CBEllipse", itEllipse},
                             {'a', "CBArc", itArc}};
    // Each shape in its own place above the measure.
    std::vector<std::pair<TQVItem*, QPoint>> drawn; // shape, offset from the note head
    int step = 0;
    for (const TShape& shape : shapes) {
        SCOPED_TRACE(shape.Button);
        DrawingKey(shape.Key);
        ASSERT_TRUE(palette.Down(shape.Button));
        const QPoint from(head.Left + 10 * step, head.Top - 70 + 8 * step);
        DrawingDrag(window, from, from + QPoint(30, 20));
        ++step;
        const std::vector<TQVItem*> held = DrawnIn(Measure(score, 1), shape.Type);
        ASSERT_EQ(held.size(), 1u);
        EXPECT_TRUE(DrawnOnPages(score, shape.Type).empty());
        const TQVPixelRect box = DrawnBox(window, *held[0]);
        // Drawn where the mouse went (the box has room for the handles round it).
        EXPECT_LE(std::abs((box.Left + box.Right) / 2 - (from.x() + 15)), 2);
        EXPECT_LE(std::abs((box.Top + box.Bottom) / 2 - (from.y() + 10)), 2);
        drawn.emplace_back(held[0], QPoint(box.Left - head.Left, box.Top - head.Top));
    }

    // A page break after the first measure takes the second to the next page.
    Form->Dialogs.PageCount = [](int& count) {
        count = 0;
        return true;
    };
    window.SetCursorPosition(window.FCursorPage, 0, 0, 0, 0, 0, 0, window.FCursorLine);
    Form->UpdateActions();
    Form->AAddPageBreak->trigger();
    QApplication::processEvents();
    ASSERT_NE(anchorNote->LayoutItem, nullptr);
    const int notePage = DrawnPage(*anchorNote);
    ASSERT_EQ(notePage, 1);
    const TQVPixelRect moved = DrawnBox(window, *anchorNote);
    for (const auto& [item, offset] : drawn) {
        SCOPED_TRACE(int(item->ItemType()));
        EXPECT_EQ(DrawnPage(*item), notePage);
        // Beside its note as before, above the staff it was drawn over.
        const TQVPixelRect box = DrawnBox(window, *item);
        EXPECT_LE(std::abs(box.Left - moved.Left - offset.x()), 1);
        EXPECT_LT(box.Top, moved.Top);
        EXPECT_LE(std::abs(box.Top - moved.Top - offset.y()), 24);
    }

    // Attach to page: the next rectangle is a page object on the page drawn on.
    palette.Click("CBToStaff");
    ASSERT_TRUE(palette.GetAttachToPage());
    window.SetCursorPosition(0, 0, 0, 0, 0, 0, 0, window.FCursorLine);
    const TQVPixelRect firstHead = DrawnBox(window, *Notes(Measure(score, 0))[0]);
    DrawingKey('r');
    ASSERT_TRUE(palette.Down("CBRectangle"));
    DrawingDrag(window, {firstHead.Left, firstHead.Top - 70}, {firstHead.Left + 30, firstHead.Top - 50});
    EXPECT_EQ(DrawnOnPages(score, itRectangle).size(), 1u);
    EXPECT_EQ(DrawnIn(Measure(score, 0), itRectangle).size(), 0u);
    EXPECT_EQ(DrawnIn(Measure(score, 1), itRectangle).size(), 1u);
    SaveShellGrab(window, "design-drawn-shapes");
}

// Caret in the first measure, Line drawn above the second system: the line
// belongs to the measure under it in that system and is drawn there, above
// that system's staff; the first system keeps its place and height.
TEST_F(DesignDrawingTest, AnAttachedLineBelongsToTheMeasureItIsDrawnOver) {
    TFFileEditor& editor = NewScore();
    TQVWindow& window = *editor.QVWindow;
    TQVScore& score = *editor.QVScore;
    TQVPiece* piece = score.GetPiece(0);
    // The first measure of the second system.
    TQVColumnLayout* first = piece->GetColumnLayout(0);
    ASSERT_NE(first, nullptr);
    int second = -1;
    for (int m = 1; m < piece->PlacedColumns() && second < 0; ++m)
        if (TQVColumnLayout* c = piece->GetColumnLayout(m); c && c->System && c->System != first->System) second = m;
    ASSERT_GT(second, 0) << "one system only";
    const int target = second + 1;
    TQVColumnLayout* column = piece->GetColumnLayout(target);
    ASSERT_TRUE(column && column->System && column->System->Page);
    const int page = column->System->Page->PageIndex;
    auto rowTop = [&](const TQVCalcSystem& system) {
        return window.UnitsYToClient(system.Page->Staves[system.FirstStaffRow]->Top, page);
    };
    auto rowBottom = [&](const TQVCalcSystem& system) {
        return window.UnitsYToClient(system.Page->Staves[system.LastStaffRow]->Bottom, page);
    };
    const int firstTop = rowTop(*first->System), firstBottom = rowBottom(*first->System);
    const int secondTop = rowTop(*column->System);
    window.SetCursorPosition(window.FCursorPage, 0, 0, 0, 0, 0, 0, window.FCursorLine);

    Tab(tlDesign);
    window.setFocus();
    TFDesign& palette = DesignPalette();
    if (palette.Quick()) DrawingKey('w');
    ASSERT_FALSE(palette.GetAttachToPage());
    DrawingKey('l');
    ASSERT_TRUE(palette.Down("CBLine"));
    const int x = window.UnitsXToClient(column->StartX, page) + 10;
    const int y = secondTop - 30;
    ASSERT_GT(y, firstBottom + 10);
    DrawingDrag(window, {x, y}, {x + 60, y});
    QApplication::processEvents();

    const std::vector<TQVItem*> held = DrawnIn(Measure(score, target), itLine);
    ASSERT_EQ(held.size(), 1u) << "the line does not belong to the measure drawn over";
    EXPECT_TRUE(DrawnIn(Measure(score, 0), itLine).empty());
    TQVColumnLayout* firstAfter = piece->GetColumnLayout(0);
    TQVColumnLayout* columnAfter = piece->GetColumnLayout(target);
    ASSERT_TRUE(firstAfter && columnAfter && columnAfter->System && columnAfter->System != firstAfter->System);
    EXPECT_EQ(rowTop(*firstAfter->System), firstTop);
    EXPECT_EQ(rowBottom(*firstAfter->System), firstBottom);
    const TQVPixelRect box = DrawnBox(window, *held[0]);
    EXPECT_LE(std::abs((box.Top + box.Bottom) / 2 - y), 3);
    EXPECT_LT(box.Bottom, rowTop(*columnAfter->System));
    EXPECT_GT(box.Top, firstBottom);
    SaveShellGrab(window, "design-line-over-second-system");
}

// A line just drawn is the one selected: the property panel is headed by
// its kind and shows its own rows (its end points), not those of whatever
// item of the measure came first.
TEST_F(DesignDrawingTest, ThePropertyPanelShowsANewlyDrawnLine) {
    TFFileEditor& editor = NewScore();
    TQVWindow& window = *editor.QVWindow;
    TQVScore& score = *editor.QVScore;
    window.SetCursorPosition(window.FCursorPage, 0, 0, 0, 0, 0, 0, window.FCursorLine);
    Tab(tlDesign);
    window.setFocus();
    TFDesign& palette = DesignPalette();
    if (palette.Quick()) DrawingKey('w');
    DrawingKey('l');
    ASSERT_TRUE(palette.Down("CBLine"));
    TQVColumnLayout* column = score.GetPiece(0)->GetColumnLayout(0);
    ASSERT_TRUE(column && column->System && column->System->Page);
    const TQVCalcSystem& system = *column->System;
    const int page = system.Page->PageIndex;
    const int x = window.UnitsXToClient(column->StartX, page) + 10;
    const int y = window.UnitsYToClient(system.Page->Staves[system.FirstStaffRow]->Top, page) - 30;
    DrawingDrag(window, {x, y}, {x + 60, y});
    QApplication::processEvents();
    const std::vector<TQVItem*> held = DrawnIn(Measure(score, 0), itLine);
    ASSERT_EQ(held.size(), 1u);

    ASSERT_NE(editor.CBItems, nullptr);
    EXPECT_EQ(editor.CBItems->currentText().trimmed().toStdString(), editor.GetItemKindName(*held[0]));
    // The rows, those of the groups with them.
    std::vector<std::string> rows;
    std::function<void(const TECPropertyNode&)> take = [&](const TECPropertyNode& node) {
        rows.push_back(node.Caption().toStdString());
        for (int i = 0; i < node.GetCount(); ++i) take(*node.GetItem(i));
    };
    for (int i = 0; i < editor.PVProperties->GetNodeCount(); ++i) take(*editor.PVProperties->GetNode(i));
    std::string all;
    for (const std::string& row : rows) all += row + "|";
    EXPECT_NE(std::find(rows.begin(), rows.end(), "X1"), rows.end()) << all;
    EXPECT_EQ(std::find(rows.begin(), rows.end(), "Text"), rows.end()) << all;
}

} // namespace
} // namespace qvtest
