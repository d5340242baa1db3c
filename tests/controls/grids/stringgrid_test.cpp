/*
 * Drives the string grid and its in-place editor with simulated keys, mouse presses and picks,
 * then compares cell texts, change reports and beeps. Most tests build a TGridFixture, set up a
 * column with SetColumn and open a cell through Edit. The fixture's changes list keeps the sender
 * of each OnChangeData call, which tells a change made by an arrow or a pick (sender is the
 * editor) from a typed one reported when the cell is left (sender is the grid). The key navigation
 * test builds its own grid instead, because it needs more rows than fit on screen.
 */
#include "controls/common/beep.h"
#include "controls/grids/stringgrid.h"
#include "controls/language/propertypath.h"
#include "controls/pickers/overeditor.h"
#include "controls/pickers/popuplistbox.h"
#include "platform/graphics/canvas.h"
#include "tests/controls/grab.h"
#include "tests/controls/grids/gridtesting.h"

#include <QDate>
#include <QLocale>

#include <gtest/gtest.h>

using namespace qv;
using namespace gridtest;

namespace {

using Type_ = TGridEditType;
using Style = TGridEditStyle;

// A shown grid of four columns and a title row, editing on; the columns
// are set by each test.
struct TGridFixture {
    QWidget form;
    // Created with form as its parent, so Qt deletes it together with the form and the fixture has
    // no destructor.
    TECStringGrid* grid;
    std::vector<QObject*> changes;

    TGridFixture() {
        form.setObjectName("FDevices");
        form.resize(460, 220);
        grid = new TECStringGrid(&form);
        // The caption test reaches the grid from the form by the path SGBanks.Columns[1].Caption,
        // so this name has to match the first part of that path.
        grid->setObjectName("SGBanks");
        grid->setGeometry(0, 0, 460, 220);
        grid->SetColCount(4);
        grid->SetRowCount(6);
        grid->SetDefaultRowHeight(20);
        // The columns take 40 + 3 * 120 = 400 of 460 pixels and the rows 6 * 20 = 120 of 220,
        // which keeps the cells used by the tests in view without scrolling.
        grid->SetColWidth(0, 40);
        for (int c = 1; c < 4; ++c)
            grid->SetColWidth(c, 120);
        // Column objects are counted apart from the grid's own columns. With four of each,
        // Column(n) describes grid column n.
        grid->SetColumnCount(4);
        grid->SetOptions(grid->Options() | goEditing | goAlwaysShowEditor);
        // The handler holds a pointer to this fixture, so the fixture must stay where it was
        // constructed for as long as the grid can report.
        grid->OnChangeData = [this](QObject* sender) { changes.push_back(sender); };
        form.show();
    }

    // Bounds left out become 0..100, so setting up a column a second time also replaces its
    // earlier bounds. The column is returned so that a caller can go on to set its list or
    // drawing.
    TECStringColumn* SetColumn(int col, Type_ type, Style style, int min = 0, int max = 100) {
        TECStringColumn* column = grid->Column(col);
        column->SetEditType(type);
        column->SetEditStyle(style);
        column->SetMin(min);
        column->SetMax(max);
        return column;
    }

    // The cell is focused first because ShowEditor opens the editor on the current cell. The mode
    // is tested with EXPECT since gtest's ASSERT macros cannot be used in a function that returns
    // a value.
    TStringInplaceEdit* Edit(int col, int row) {
        grid->FocusCell(col, row);
        grid->ShowEditor();
        EXPECT_TRUE(grid->EditorMode());
        return grid->Editor();
    }
};

// Aims two pixels inside the top or bottom edge to hit the upper or lower arrow: a button with top
// 0 and height 20 has bottom 19, giving y = 2 or y = 17. The release follows at once, so the arrow
// steps once and does not repeat.
void PressArrow(TStringInplaceEdit* editor, bool up) {
    const QRect button = editor->ButtonRect();
    const QPoint at(button.center().x(), up ? button.top() + 2 : button.bottom() - 2);
    Press(editor, at);
    Release(editor, at);
}

} // namespace

// An arrow moves the value by 1 and then holds it within the column's bounds: 99.5 up would be
// 100.5 and becomes 100, which still counts as a change. At 128 of 0..128 the text stays the same
// and nothing is reported. Text that is no number, such as x, counts as 0 and steps up to 1.
TEST(StringGrid, ArrowsStepWithinTheColumnsBounds) {
    TGridFixture f;
    f.SetColumn(1, Type_::etInteger, Style::esUpDown, 0, 128);  // "Bank"
    f.SetColumn(2, Type_::etInteger, Style::esUpDown, -1, 127); // "Tembr"
    f.SetColumn(3, Type_::etReal, Style::esUpDown, -100, 100);  // "Horiz."
    const struct {
        int col;
        QString text;
        bool up;
        QString result;
        bool change;
    } cases[] = {
        {1, "128", true, "128", false},    {1, "127", true, "128", true},  {1, "0", false, "0", false},
        {1, "x", true, "1", true},         {2, "-1", false, "-1", false},  {2, "5", false, "4", true},
        {3, "2.5", false, "1.5", true},    {3, "99.5", true, "100", true}, {3, "100", true, "100", false},
        {3, "-99.5", false, "-100", true},
    };
    for (const auto& c : cases) {
        f.grid->SetCells(c.col, 1, c.text);
        TStringInplaceEdit* editor = f.Edit(c.col, 1);
        ASSERT_EQ(editor->StringButtonKind(), sbUpDown);
        // Drops whatever was reported while the cell was being filled and focused, so the count
        // below belongs to the arrow alone.
        f.changes.clear();
        PressArrow(editor, c.up);
        EXPECT_EQ(f.grid->Cells(c.col, 1), c.result) << c.text.toStdString();
        EXPECT_EQ(editor->text(), c.result);
        EXPECT_EQ(f.changes.size(), c.change ? 1u : 0u) << c.text.toStdString();
        if (c.change) {
            EXPECT_EQ(f.changes[0], editor);
        }
    }
    // A real cell of 0..100 holding 2.5 steps down to 1.5, not from 0.
    f.SetColumn(3, Type_::etCurrency, Style::esUpDown, 0, 100);
    f.grid->SetCells(3, 2, "2.5");
    PressArrow(f.Edit(3, 2), false);
    EXPECT_EQ(f.grid->Cells(3, 2), "1.5");
}

// The ticks are called by hand instead of waiting for a timer. The press steps at once, the first
// tick is passed over and later ticks step again, so 2.5 goes to 1.5, stays there, then goes to
// 0.5 and -0.5.
TEST(StringGrid, HeldArrowRepeatsFromTheNewTextEvery150ms) {
    TGridFixture f;
    f.SetColumn(1, Type_::etReal, Style::esUpDown, -100, 100);
    f.grid->SetCells(1, 1, "2.5");
    TStringInplaceEdit* editor = f.Edit(1, 1);
    // The position is worked out here because PressArrow also releases the button, which would end
    // the repeat.
    const QRect button = editor->ButtonRect();
    const QPoint down(button.center().x(), button.bottom() - 2);
    Press(editor, down);
    EXPECT_EQ(f.grid->Cells(1, 1), "1.5");
    EXPECT_EQ(editor->RepeatInterval(), 150);
    editor->RepeatTick(); // 150 ms: nothing yet
    EXPECT_EQ(f.grid->Cells(1, 1), "1.5");
    editor->RepeatTick(); // 300 ms
    EXPECT_EQ(f.grid->Cells(1, 1), "0.5");
    editor->RepeatTick(); // 450 ms
    EXPECT_EQ(f.grid->Cells(1, 1), "-0.5");
    EXPECT_EQ(editor->RepeatInterval(), 150);
    Release(editor, down);
    EXPECT_FALSE(editor->RepeatActive());
}

// Numbers are cut, not rounded: currency keeps two decimals (3.789 gives 3.78) and an integer
// drops its fraction towards zero (-3.789 gives -3, not -4). The date's expected text is built
// with the same locale format, so the test does not depend on the machine's language.
TEST(StringGrid, PickedValuesAreWrittenAsTheColumnsType) {
    TGridFixture f;
    const struct {
        Type_ type;
        QVariant value;
        QString text;
    } cases[] = {
        {Type_::etCurrency, 3.789, "3.78"},
        {Type_::etInteger, 3.789, "3"},
        {Type_::etInteger, -3.789, "-3"},
        {Type_::etReal, 3.789, "3.789"},
        {Type_::etString, "abc", "abc"},
        {Type_::etDate, QDate(2026, 12, 15),
         QLocale().toString(QDate(2026, 12, 15), PickerDateFormat(QLocale()))},
    };
    for (const auto& c : cases) {
        // The bounds are the default 0..100 here, yet -3 is expected, so PickedText does not limit
        // a value to the column's range.
        f.SetColumn(1, c.type, Style::esEdit);
        EXPECT_EQ(TStringInplaceEdit::PickedText(c.value, f.grid->Column(1)), c.text);
    }
    // A null column is allowed; the value then becomes text without any column type applied.
    EXPECT_EQ(TStringInplaceEdit::PickedText(3.5, nullptr), "3.5");
}

TEST(StringGrid, APickerCellWritesEachPickAndEndsTheInput) {
    // Declared before the fixture, so it is destroyed after the grid that uses its pickers.
    TFakePickers pickers;
    TGridFixture f;
    int endInputs = 0;
    f.grid->OnEndInput = [&](QObject*) { ++endInputs; };
    f.SetColumn(1, Type_::etCurrency, Style::esEdit);
    f.grid->SetCells(1, 1, "10");
    TStringInplaceEdit* editor = f.Edit(1, 1);
    ASSERT_EQ(editor->ButtonKind(), TInplaceButton::Picker);
    EXPECT_EQ(editor->ButtonWidth(), 20);
    f.grid->DropDownCurrent();
    ASSERT_TRUE(editor->Dropped());
    // The picker receives the cell's text.
    EXPECT_EQ(pickers.Last->Value(), QVariant(QString("10")));
    pickers.Last->Pick(3.789);
    // Compared before Escape is sent, so the pick itself must have written the cell. The end of
    // the input is counted only after the close, and once for the whole sequence.
    EXPECT_EQ(f.grid->Cells(1, 1), "3.78");
    ASSERT_EQ(f.changes.size(), 1u);
    EXPECT_EQ(f.changes[0], editor);
    Key(editor, Qt::Key_Escape);
    EXPECT_FALSE(editor->Dropped());
    EXPECT_EQ(endInputs, 1);
    // Another column of another type gets another picker; a string column none.
    f.SetColumn(2, Type_::etTime, Style::esDropDown);
    editor = f.Edit(2, 1);
    EXPECT_EQ(editor->Picker()->Kind(), TGridPickerKind::Time);
    f.SetColumn(3, Type_::etString, Style::esDropDown);
    editor = f.Edit(3, 1);
    EXPECT_EQ(editor->ButtonKind(), TInplaceButton::None);
    EXPECT_FALSE(editor->PickerInUse());
}

TEST(StringGrid, OwnerDrawnColumnShowsAnEmptyEditorAndIgnoresTyping) {
    TGridFixture f;
    std::vector<std::pair<QObject*, int>> drawn;
    f.grid->OnDrawCell = [&](QObject* sender, TQVBitmapCanvas& canvas, int col, int row, const QRect& rect,
                             unsigned) {
        drawn.push_back({sender, col});
        canvas.SetBrush(0x00FFFF);
        // QRect::right() is left + width - 1, so one is added to reach the far edge: left 10 and
        // width 50 give 59 + 1 = 60. The same holds for the bottom.
        canvas.FillRect(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
        (void)row;
    };
    TECStringColumn* column = f.SetColumn(2, Type_::etString, Style::esEdit);
    column->SetDefaultDrawing(false);
    f.grid->SetCells(2, 1, "Kept");
    TStringInplaceEdit* editor = f.Edit(2, 1);
    EXPECT_EQ(editor->text(), "");
    Type(editor, "new");
    EXPECT_EQ(f.grid->Cells(2, 1), "Kept");
    EXPECT_FALSE(f.grid->Modified());
    // Leaving the cell is the moment a typed change would be reported, so the empty list below
    // shows that the refused typing left no pending change.
    f.grid->FocusCell(1, 1);
    EXPECT_TRUE(f.changes.empty());
    // The handler draws the column's data cells and the editor's text area.
    editor = f.Edit(2, 1);
    // Forgets the drawing done so far, so only the two grabs below are judged. Each grab paints at
    // once, and the sender tells whether the editor or the grid asked for the drawing.
    drawn.clear();
    editor->grab();
    f.grid->grab();
    bool editorDrawn = false, cellDrawn = false;
    for (const auto& [sender, col] : drawn) {
        // Columns that keep default drawing must not reach the handler.
        EXPECT_EQ(col, 2);
        editorDrawn |= sender == editor;
        cellDrawn |= sender == f.grid;
    }
    EXPECT_TRUE(editorDrawn);
    EXPECT_TRUE(cellDrawn);
}

TEST(StringGrid, DropDownListColumnRefusesTypingButTakesPicks) {
    int beeps = 0;
    SetControlBeepHook([&] { ++beeps; });
    TGridFixture f;
    TECStringColumn* column = f.SetColumn(1, Type_::etString, Style::esDropDownList);
    column->SetDropDownList({"Shift+0", "Shift+1", "Shift+A"});
    f.grid->SetCells(1, 1, "Shift+1");
    TStringInplaceEdit* editor = f.Edit(1, 1);
    ASSERT_EQ(editor->StringButtonKind(), sbList);
    Type(editor, "ab");
    Key(editor, Qt::Key_Delete);
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(f.grid->Cells(1, 1), "Shift+1");
    editor->DropDown();
    // The list opens on the entry equal to the cell's text: Shift+1 is at index 1.
    EXPECT_EQ(editor->PickList()->SelectedIndex(), 1);
    editor->PickList()->setCurrentRow(2);
    // The key goes to the editor, not to the list; while the list is down, Return takes its
    // current row.
    Key(editor, Qt::Key_Return);
    EXPECT_EQ(f.grid->Cells(1, 1), "Shift+A");
    ASSERT_EQ(f.changes.size(), 1u);
    EXPECT_EQ(f.changes[0], editor);
    // The hook refers to the local beeps counter, so it is removed before that variable goes away.
    SetControlBeepHook(nullptr);
}

TEST(StringGrid, TypedCharactersAreFilteredAndAChangedCellReportsOnLeaving) {
    int beeps = 0;
    SetControlBeepHook([&] { ++beeps; });
    TGridFixture f;
    f.SetColumn(1, Type_::etInteger, Style::esEdit);
    f.SetColumn(2, Type_::etReal, Style::esEdit);
    TStringInplaceEdit* editor = f.Edit(1, 1);
    Type(editor, "1a2");
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(f.grid->Cells(1, 1), "12");
    EXPECT_TRUE(f.grid->Modified());
    // Typing writes the cell and sets Modified but reports nothing yet. Moving down leaves the
    // cell, which sends one report and clears Modified.
    EXPECT_TRUE(f.changes.empty());
    Key(editor, Qt::Key_Down);
    ASSERT_EQ(f.changes.size(), 1u);
    EXPECT_EQ(f.changes[0], f.grid);
    EXPECT_FALSE(f.grid->Modified());
    // The editor takes no exponent for a real number; the grid's own keys do.
    editor = f.Edit(2, 2);
    Type(editor, "1e");
    // The counter runs through the whole test: one beep for the a typed earlier and one for this
    // e.
    EXPECT_EQ(beeps, 2);
    EXPECT_FALSE(f.grid->CanEditAcceptKey('x'));
    SetControlBeepHook(nullptr);
}

TEST(StringGrid, EditorShowsOnlyWhereTheColumnAndTheHandlerAllow) {
    TGridFixture f;
    f.SetColumn(1, Type_::etString, Style::esReadOnly);
    f.SetColumn(2, Type_::etString, Style::esEllipsis);
    f.grid->FocusCell(1, 1);
    EXPECT_FALSE(f.grid->CanEditShow());
    f.grid->FocusCell(2, 1);
    EXPECT_TRUE(f.grid->CanEditShow());
    f.grid->OnCanEditShow = [](TECStringGrid&, bool& accept) { accept = false; };
    EXPECT_FALSE(f.grid->CanEditShow());
    // The handler has to go before Edit is called below, because it would still refuse the editor
    // that Edit expects to open.
    f.grid->OnCanEditShow = nullptr;
    // Ctrl+Enter in an ellipsis cell raises the button event.
    int clicks = 0;
    f.grid->OnEditButtonClick = [&](TECStringGrid& sender) {
        EXPECT_EQ(&sender, f.grid);
        ++clicks;
    };
    TStringInplaceEdit* editor = f.Edit(2, 1);
    Key(editor, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks, 1);
}

TEST(StringGrid, ColumnCaptionAndWidthFollowTheGrid) {
    TGridFixture f;
    TECStringColumn* column = f.grid->Column(1);
    column->SetCaption("Bank");
    EXPECT_EQ(f.grid->Cells(1, 0), "Bank");
    // A width of 0 is ignored and the column keeps its 120 pixels.
    column->SetWidth(0);
    EXPECT_EQ(column->Width(), 120);
    column->SetWidth(80);
    EXPECT_EQ(f.grid->ColWidth(1), 80);
    TECLanguageValue value;
    value.String = "Banco";
    EXPECT_TRUE(SetPropertyByPath(f.form, "SGBanks.Columns[1].Caption", value));
    EXPECT_EQ(column->Caption(), "Banco");
    // Without a fixed row the column has no title cell to take its caption from, and its width
    // also reads as 0 from then on.
    f.grid->SetFixedRows(0);
    EXPECT_EQ(column->Caption(), "");
    EXPECT_EQ(column->Width(), 0);
}

TEST(StringGrid, Grabs) {
    TGridFixture f;
    f.grid->Column(1)->SetCaption("Bank");
    f.grid->Column(2)->SetCaption("File");
    f.grid->Column(3)->SetCaption("Kind");
    f.SetColumn(1, Type_::etInteger, Style::esUpDown, 0, 128);
    f.SetColumn(2, Type_::etString, Style::esEllipsis);
    f.SetColumn(3, Type_::etString, Style::esDropDownList)->SetDropDownList({"Melody", "Drums"});
    for (int r = 1; r < 6; ++r) {
        f.grid->SetCells(0, r, QString::number(r));
        // Gives 8 to 40, inside the column's bounds of 0..128.
        f.grid->SetCells(1, r, QString::number(r * 8));
        f.grid->SetCells(2, r, QString("bank%1.sf2").arg(r));
        f.grid->SetCells(3, r, r == 3 ? "Drums" : "Melody");
    }
    const struct {
        bool flat;
        int col;
        const char* name;
    } shots[] = {
        {false, 1, "grids-string-updown"},
        {false, 3, "grids-string-list"},
        {true, 2, "grids-string-flat-ellipsis"},
        {true, 1, "grids-string-flat-updown"},
    };
    for (const auto& shot : shots) {
        f.grid->SetFlat(shot.flat);
        f.grid->SetBlackBorder(shot.flat);
        // Opening the editor puts the column's button into the picture; the row is the same in
        // each shot.
        f.Edit(shot.col, 2);
        // Only the saving is checked here, not what the picture looks like.
        EXPECT_TRUE(qvtest::SaveControlGrab(f.form, shot.name));
    }
}

// No fake pickers are installed, so the real popups open. SetValue puts a value into the picker
// and ResultClick(true) accepts it, which must close the popup and write the cell in the column's
// format.
TEST(StringGrid, LibraryPickersWriteTheirValueAtTheEndOfThePick) {
    TGridFixture f;
    f.SetColumn(1, Type_::etCurrency, Style::esEdit);
    f.SetColumn(2, Type_::etDate, Style::esEdit);
    const struct {
        int col;
        QVariant picked;
        QString text;
    } cases[] = {
        {1, 3.789, "3.78"},
        {2, QDate(2026, 1, 2), QLocale().toString(QDate(2026, 1, 2), PickerDateFormat(QLocale()))},
    };
    for (const auto& c : cases) {
        f.Edit(c.col, 1);
        f.grid->DropDownCurrent();
        TStringInplaceEdit* editor = f.grid->Editor();
        ASSERT_TRUE(editor->Dropped());
        ASSERT_TRUE(editor->PickerInUse());
        EXPECT_EQ(editor->ButtonWidth(), editor->Picker()->Glyph().width() + 6);
        EXPECT_TRUE(editor->Picker()->Popup()->isVisible());
        editor->Picker()->SetValue(c.picked);
        editor->Picker()->Popup()->ResultClick(true);
        EXPECT_FALSE(editor->Dropped());
        EXPECT_EQ(f.grid->Cells(c.col, 1), c.text);
    }
}

TEST(StringGrid, KeysMoveTheCurrentCellAndScrollItIntoView) {
    QWidget form;
    // At 20 pixels a row, no more than seven of the 30 rows fit into 150 pixels, so the steps
    // below have to scroll.
    form.resize(300, 150);
    auto* grid = new TECStringGrid(&form);
    grid->setGeometry(0, 0, 300, 150);
    grid->SetColCount(5);
    grid->SetRowCount(30);
    grid->SetDefaultRowHeight(20);
    int scrolls = 0;
    grid->OnScroll = [&](TECStringGrid&) { ++scrolls; };
    form.show();
    // Taken from the grid because the paging steps move by this count. If it were 6, Page Down
    // from row 2 would reach row 8 and Page Up from row 29 would reach row 23.
    const int page = grid->VisibleRowCount();
    ASSERT_GT(page, 1);
    // Each step starts from the cell the previous one reached, beginning at column 1, row 1, so
    // the order matters. With Ctrl, Home and End change the row and keep the column.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        int col, row;
    } steps[] = {
        {Qt::Key_Down, Qt::NoModifier, 1, 2},
        {Qt::Key_Right, Qt::NoModifier, 2, 2},
        {Qt::Key_End, Qt::NoModifier, 4, 2},
        {Qt::Key_Right, Qt::NoModifier, 4, 2}, // stops at the last column
        {Qt::Key_Home, Qt::NoModifier, 1, 2},  // the first column after the fixed one
        {Qt::Key_Left, Qt::NoModifier, 1, 2},
        {Qt::Key_PageDown, Qt::NoModifier, 1, 2 + page},
        {Qt::Key_End, Qt::ControlModifier, 1, 29},
        {Qt::Key_Down, Qt::NoModifier, 1, 29},
        {Qt::Key_PageUp, Qt::NoModifier, 1, 29 - page},
        {Qt::Key_Home, Qt::ControlModifier, 1, 1},
        {Qt::Key_Up, Qt::NoModifier, 1, 1}, // never onto the title row
    };
    for (const auto& step : steps) {
        Key(grid, step.key, step.modifiers);
        EXPECT_EQ(grid->Col(), step.col) << step.key;
        EXPECT_EQ(grid->Row(), step.row) << step.key;
        // The current row is shown.
        EXPECT_GE(grid->Row(), grid->TopRow());
        EXPECT_LT(grid->Row(), grid->TopRow() + page);
    }
    EXPECT_GT(scrolls, 0);
    // The editor follows its cell when the rows scroll.
    grid->SetOptions(grid->Options() | goEditing | goAlwaysShowEditor);
    grid->FocusCell(2, 3);
    grid->ShowEditor();
    // The steps ended at row 1, so this scrolls the rows while row 3 stays in view, and the open
    // editor has to move with it.
    grid->SetTopRow(2);
    EXPECT_EQ(grid->Editor()->geometry(), grid->CellRect(2, 3));
}
