// The glyph grid: its arrangement, the mapping table and its offset
// events, offsets in pixels, selection by keys and clicks, the arrow strip,
// and pictures of both modes.
#include "controls/fonteditor/fonteditor.h"
#include "tests/controls/grab.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace qvtest {
namespace {

using qv::TECFontEditor;

// 224 is the number of characters from 32 to 255. The columns are the width divided by the cell,
// rounded down, but at least one: 217 / 20 gives 10, 10 / 20 gives 0 and becomes 1. With several
// columns one more cell is added for the part row, so 4480 / 11 = 407 becomes 427. A single column
// needs none.
TEST(FontEditorTest, TheGridArrangesItsCellsByWidthAndTheTwoCellModeOnePerRow) {
    const struct {
        int Width, Cell;
        bool Single;
        int Columns, Height;
    } cases[] = {{217, 20, true, 10, 468},   // 224 x 20 / 10, and a cell for the part row
                 {37, 20, true, 1, 4480},    // one column fits
                 {10, 20, true, 1, 4480},    // too narrow: still one
                 {237, 20, true, 11, 427},   // 224 x 20 / 11, and a cell for the part row
                 {217, 20, false, 1, 4480}}; // mapping rows
    for (const auto& c : cases) {
        const TECFontEditor::TLayout layout = TECFontEditor::ComputeLayout(c.Width, c.Cell, c.Single, 224);
        EXPECT_EQ(layout.Columns, c.Columns) << c.Width;
        EXPECT_EQ(layout.ContentHeight, c.Height) << c.Width;
    }
}

TEST(FontEditorTest, TheTableGrowsOnMappingAndOffsetsChangeOnlyWithinIt) {
    TECFontEditor editor;
    int xEvents = 0, yEvents = 0;
    editor.OnOffsetXChanged = [&](TECFontEditor&) { ++xEvents; };
    editor.OnOffsetYChanged = [&](TECFontEditor&) { ++yEvents; };
    // Mapping a character beyond the end grows the table to index + 1 entries; those skipped on
    // the way have Char 0, which means not mapped.
    editor.SetChar(100, 'q');
    ASSERT_EQ(editor.TableSize(), 101);
    EXPECT_EQ(editor.Entry(99).Char, 0);
    EXPECT_EQ(editor.Entry(100).Char, 'q');
    // Beyond the end: nothing, no event.
    editor.SetOffsetX(150, 4);
    editor.SetOffsetY(150, 4);
    EXPECT_EQ(editor.TableSize(), 101);
    EXPECT_EQ(xEvents + yEvents, 0);
    editor.SetOffsetX(100, 4);
    // The same value again is no change and must not raise a second event.
    editor.SetOffsetX(100, 4);
    editor.SetOffsetY(100, -3);
    EXPECT_EQ(xEvents, 1);
    EXPECT_EQ(yEvents, 1);
    EXPECT_EQ(editor.OffsetX(100), 4);
    EXPECT_EQ(editor.OffsetY(100), -3);
    // Here the Y offset comes before the X offset: 7 goes to OffsetY and -2 to OffsetX.
    editor.SetEntry(120, 'z', 7, -2);
    EXPECT_EQ(editor.TableSize(), 121);
    EXPECT_EQ(editor.OffsetY(120), 7);
    EXPECT_EQ(editor.OffsetX(120), -2);
    // A mapped glyph needs a face.
    EXPECT_FALSE(editor.IsMapped(100));
    editor.SetFontName("DejaVu Sans");
    EXPECT_TRUE(editor.IsMapped(100));
    // Having a face is not enough: entry 99 exists but its Char is still 0.
    EXPECT_FALSE(editor.IsMapped(99));
    editor.ClearTable();
    EXPECT_EQ(editor.TableSize(), 0);
}

TEST(FontEditorTest, OffsetsBecomePixelsOfTheFontSizeAndMoveTheWidthMarker) {
    TECFontEditor editor;
    QFont font("DejaVu Sans");
    // 96 pixels are 72 points at 96 dots per inch. The expected values follow offset * points /
    // 144, so 16 gives 8 here and 4 at 36 points.
    font.setPixelSize(96); // 72 points
    editor.setFont(font);
    editor.SetSingle(false);
    editor.SetFontName("DejaVu Sans");
    EXPECT_EQ(editor.OffsetPixels(16), 8);
    EXPECT_EQ(editor.OffsetPixels(-16), -8);
    EXPECT_EQ(editor.OffsetPixels(5), 2);  // 20 / 8, toward zero
    // -2.5 becomes -2 and not -3, so opposite offsets move a glyph equally far.
    EXPECT_EQ(editor.OffsetPixels(-5), -2);
    editor.SetChar(65, 'A');
    // The marker's place depends on the font's metrics, so only its shift is compared.
    const int before = editor.WidthMarkerX(65);
    editor.SetOffsetX(65, 16);
    EXPECT_EQ(editor.WidthMarkerX(65) - before, 8);
    QFont points("DejaVu Sans", 36);
    editor.setFont(points);
    EXPECT_EQ(editor.OffsetPixels(16), 4);
}

TEST(FontEditorTest, KeysAndClicksSelectAndTheArrowsNudgeTheSelectedGlyph) {
    TECFontEditor grid;
    QFont font("DejaVu Sans");
    font.setPixelSize(16);
    grid.setFont(font);
    grid.resize(217, 200);
    grid.show();
    const int columns = grid.ColumnCount();
    // With a single column, Down and Right would lead to the same cell and the key checks could
    // not tell them apart.
    ASSERT_GT(columns, 1);
    EXPECT_EQ(grid.Selected(), 32);
    // Sends the key straight to the widget, so the test does not depend on which window has the
    // focus.
    auto key = [](QWidget& w, int k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(&w, &press);
    };
    key(grid, Qt::Key_Left);
    EXPECT_EQ(grid.Selected(), 32); // clamped
    key(grid, Qt::Key_Down);
    EXPECT_EQ(grid.Selected(), 32 + columns);
    key(grid, Qt::Key_Right);
    EXPECT_EQ(grid.Selected(), 33 + columns);
    // The last character scrolls into view; a click picks the cell under it.
    grid.SetSelected(300);
    // 300 is beyond the last character and is limited to 255.
    EXPECT_EQ(grid.Selected(), 255);
    EXPECT_GT(grid.ScrollBar()->value(), 0);
    const QRect last = grid.CellRect(255);
    // CellRect takes scrolling into account, so a rectangle within the widget's height means the
    // cell is visible.
    EXPECT_GE(last.top(), 0);
    EXPECT_LE(last.bottom(), grid.height());
    // Back to the top, so that the cell to be clicked, in the third row, is in view.
    grid.ScrollTo(0);
    const QRect cell = grid.CellRect(32 + 2 * columns + 3);
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(cell.center()), grid.mapToGlobal(QPointF(cell.center())),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&grid, &click);
    EXPECT_EQ(grid.Selected(), 32 + 2 * columns + 3);
    SaveControlGrab(grid, "fonteditor-grid");

    TECFontEditor mapping;
    QFont big("DejaVu Sans");
    big.setPixelSize(48);
    mapping.setFont(big);
    mapping.SetSingle(false);
    mapping.SetFontName("DejaVu Serif");
    mapping.resize(2 * mapping.CellSize() + 40, 300);
    mapping.show();
    // Together with the font name set above, this makes 66 a mapped glyph, which the arrows need.
    mapping.SetChar(66, 'g');
    mapping.SetSelected(66);
    const QRect row = mapping.CellRect(66);
    const int cellSize = mapping.CellSize();
    // Quarters of the second cell: up, left, right, down.
    const struct {
        int Quarter, X, Y;
    } arrows[] = {{0, 0, -1}, {1, -1, 0}, {2, 1, 0}, {3, 0, 1}};
    for (const auto& a : arrows) {
        // Five pixels into the second cell and two below the top of the quarter. For a cell of 60
        // the quarters start at 0, 15, 30 and 45, so the presses fall at 2, 17, 32 and 47.
        const QPointF at(cellSize + 5, row.top() + a.Quarter * cellSize / 4 + 2);
        // The offsets add up from one press to the next, so each is compared with its value just
        // before. From (0, 0) they run through (0, -1), (-1, -1) and (0, -1) back to (0, 0).
        const int x = mapping.OffsetX(66), y = mapping.OffsetY(66);
        QMouseEvent press(QEvent::MouseButtonPress, at, mapping.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&mapping, &press);
        // Ends the press before the next arrow is tried.
        QMouseEvent release(QEvent::MouseButtonRelease, at, mapping.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&mapping, &release);
        EXPECT_EQ(mapping.OffsetX(66) - x, a.X) << a.Quarter;
        EXPECT_EQ(mapping.OffsetY(66) - y, a.Y) << a.Quarter;
        EXPECT_EQ(mapping.Selected(), 66);
    }
    // On a row that is not mapped the press selects it.
    const QPointF other(cellSize + 5, mapping.CellRect(67).top() + 3);
    QMouseEvent press(QEvent::MouseButtonPress, other, mapping.mapToGlobal(other), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&mapping, &press);
    EXPECT_EQ(mapping.Selected(), 67);
    // Selects the mapped row again, so that the saved picture shows it.
    mapping.SetSelected(66);
    SaveControlGrab(mapping, "fonteditor-mapping");
}

} // namespace
} // namespace qvtest
