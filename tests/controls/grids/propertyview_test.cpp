/*
 * Drives a property view through its nodes, columns, keys and mouse events and checks the rows
 * shown, the values stored and the in-place editor. An edit travels from the event through the
 * view or its editor into a node's value, and OnChangeData then reports the node to the fixture's
 * list. Grid column 0 is the caption, so value index 0 belongs to grid column 1 and value index 1
 * to column 2. With the title row present, the first node stands in grid row 1. The editor follows
 * the current cell, so a test moves there before it types.
 */
#include "controls/common/beep.h"
#include "controls/grids/propeditor.h"
#include "controls/grids/propertyview.h"
#include "controls/language/propertypath.h"
#include "controls/pickers/popuplistbox.h"
#include "platform/graphics/canvas.h"
#include "tests/controls/grab.h"
#include "tests/controls/grids/gridtesting.h"

#include <QDate>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTime>

#include <gtest/gtest.h>

using namespace qv;
using namespace gridtest;

namespace {

// A shown view with a caption column and two value columns, editing on.
struct TViewFixture {
    QWidget form;
    // The form owns the view as its Qt parent and deletes it.
    TECPropertyView* view;
    // One entry per change event, in order. Entries are compared or counted but not dereferenced,
    // so a node freed in a test does no harm here.
    std::vector<TECPropertyNode*> changed;

    TViewFixture() {
        form.setObjectName("FTest");
        form.resize(420, 300);
        view = new TECPropertyView(&form);
        view->setObjectName("PV");
        view->setGeometry(0, 0, 420, 300);
        view->SetColCount(3);
        view->SetDefaultRowHeight(18);
        view->SetColWidth(0, 120);
        view->SetColWidth(1, 140);
        view->SetColWidth(2, 100);
        // Grid columns and column items are counted separately: SetColCount makes the cells, and
        // this call makes the items that Column() returns. It has to come before the captions are
        // set.
        view->SetColumnCount(3);
        view->Column(0)->SetCaption("Name");
        view->Column(1)->SetCaption("Value");
        view->Column(2)->SetCaption("Flag");
        view->SetOptions(view->Options() | goEditing | goAlwaysShowEditor);
        // The handler captures this, so a fixture has to stay where it was built; a copy would
        // still report to the first one's list.
        view->OnChangeData = [this](TECPropertyNode& node) { changed.push_back(&node); };
        form.show();
    }

    // A node row made current at a value column, its editor showing.
    TPropInplaceEditor* EditCell(TECPropertyNode* node, int col = 1) {
        view->SelectNode(node);
        // RowIndex counts the shown nodes from 0 and FixedRows adds the title row, so the first
        // node is focused at grid row 0 + 1 = 1. The node has to be shown, with its parents
        // expanded, to have a row at all.
        view->FocusCell(col, node->RowIndex() + view->FixedRows());
        view->ShowEditor();
        EXPECT_TRUE(view->EditorMode());
        return view->Editor();
    }

    QPoint CellCentre(int col, int row) const { return view->CellRect(col, row).center(); }

    // A node that edits its own cells: with columns present, a node of type
    // etNone takes the column's settings.
    TECPropertyNode* Add(TECPropertyNode* parent, const QString& caption, TPropEditStyle style,
                         TPropEditType type = etString) {
        TECPropertyNode* node = view->AddNode(parent, caption, style, nullptr);
        node->SetEditType(type);
        return node;
    }
};

// The view with its drop-down drawn where it stands on the screen.
QImage GrabWithPopup(QWidget& form, QWidget* popup) {
    QImage image = form.grab().toImage();
    if (!popup || !popup->isVisible()) return image;
    // The popup is a window of its own and is missing from the form's grab, so its place is worked
    // out through screen coordinates.
    const QPoint at = popup->mapToGlobal(QPoint()) - form.mapToGlobal(QPoint());
    // The picture grows to hold both windows. A popup at x = -10 makes needed start at -10;
    // subtracting that corner draws the form at 10 and the popup at 0, so neither is cut off.
    const QRect needed = QRect(QPoint(), image.size()).united(QRect(at, popup->size()));
    QImage canvas(needed.size(), QImage::Format_ARGB32);
    canvas.fill(Qt::lightGray);
    QPainter painter(&canvas);
    painter.drawImage(-needed.topLeft(), image);
    painter.drawImage(at - needed.topLeft(), popup->grab().toImage());
    return canvas;
}

} // namespace

TEST(PropertyView, RowCountKeepsOneDataRowAndFollowsTheNodesShown) {
    // The count is the title row plus at least one data row: no nodes give 1 + 1 = 2, the same as
    // one node, and seven give 1 + 7 = 8.
    const struct {
        int nodes;
        int rows;
    } cases[] = {{0, 2}, {1, 2}, {2, 3}, {7, 8}};
    for (const auto& c : cases) {
        TECPropertyView view;
        for (int i = 0; i < c.nodes; ++i)
            view.AddNode(nullptr, QString("N%1").arg(i), esEdit, nullptr);
        EXPECT_EQ(view.RowCount(), c.rows) << c.nodes << " nodes";
        // The row table is larger than the rows shown: past the last row it holds nil.
        EXPECT_GE(view.GetRowCount(), c.nodes);
        EXPECT_EQ(view.GetRowNode(c.nodes), nullptr);
        if (c.nodes > 0) {
            EXPECT_EQ(view.GetRowNode(c.nodes - 1)->Caption(), QString("N%1").arg(c.nodes - 1));
        }
        EXPECT_EQ(view.GetRowNode(-1), nullptr);
    }
}

TEST(PropertyView, InvisibleAndCollapsedNodesHideTheirSubtrees) {
    TECPropertyView view;
    TECPropertyNode* a = view.AddNode(nullptr, "A", esEdit, nullptr);
    TECPropertyNode* a1 = view.AddNode(a, "A1", esEdit, nullptr);
    view.AddNode(a1, "A1x", esEdit, nullptr);
    view.AddNode(a, "A2", esEdit, nullptr);
    view.AddNode(nullptr, "B", esEdit, nullptr);
    EXPECT_EQ(a1->Level(), 1);
    // Walks the row table until it returns null, so the joined captions also prove the order and
    // the end of the rows.
    auto shown = [&] {
        QStringList rows;
        for (int i = 0; view.GetRowNode(i); ++i)
            rows << view.GetRowNode(i)->Caption();
        return rows.join(',');
    };
    // New nodes start collapsed, so the children of A take no rows yet.
    EXPECT_EQ(shown(), "A,B");
    a->ExpandAll(true);
    EXPECT_EQ(shown(), "A,A1,A1x,A2,B");
    // Five nodes shown plus the title row.
    EXPECT_EQ(view.RowCount(), 6);
    // A1 stays expanded, yet hiding it takes A1x out of the rows as well. A2 then moves up to row
    // index 1.
    a1->SetVisible(false);
    EXPECT_EQ(shown(), "A,A2,B");
    EXPECT_EQ(view.GetRowNode(1)->RowIndex(), 1);
    a1->SetVisible(true);
    a->SetExpanded(false);
    EXPECT_EQ(shown(), "A,B");
    // Expanding a node without children changes no rows.
    view.GetNode(1)->SetExpanded(true);
    EXPECT_EQ(shown(), "A,B");
    // Moving a node moves its row.
    view.GetNode(1)->SetIndex(0);
    EXPECT_EQ(shown(), "B,A");
}

TEST(PropertyView, WithoutATitleRowNodeRowsStartAtGridRowZero) {
    TECPropertyView view;
    view.SetFixedRows(0);
    view.AddNode(nullptr, "A", esEdit, nullptr);
    TECPropertyNode* b = view.AddNode(nullptr, "B", esEdit, nullptr);
    // With the title row gone nothing is added to the node's index: grid row 1 is the second node.
    view.FocusCell(0, 1);
    EXPECT_EQ(view.GetCurrentNode(), b);
    view.FocusCell(0, 0);
    EXPECT_EQ(view.GetCurrentNode()->Caption(), "A");
}

TEST(PropertyView, UpdatesStoreValuesSilentlyAndRebuildOnceAtTheOutermostEnd) {
    TViewFixture f;
    f.view->BeginUpdate();
    f.view->BeginUpdate();
    TECPropertyNode* a = f.view->AddNode(nullptr, "A", esEdit, nullptr);
    f.view->AddNode(nullptr, "B", esEdit, nullptr);
    f.view->AddNode(nullptr, "C", esEdit, nullptr);
    // Inside an update the value is stored at once but raises no event, neither now nor at the
    // end; the empty changed list below depends on both.
    a->SetValue(0, 12);
    f.view->EndUpdate();
    // The inner end rebuilds nothing: the rows are only recorded.
    EXPECT_EQ(f.view->RowCount(), 2);
    EXPECT_EQ(f.view->GetRowNode(0), nullptr);
    f.view->EndUpdate();
    EXPECT_EQ(f.view->RowCount(), 4);
    EXPECT_EQ(f.view->GetRowNode(2)->Caption(), "C");
    EXPECT_EQ(a->GetValue(0), QVariant(12));
    EXPECT_TRUE(f.changed.empty());
    // An end without a begin does nothing.
    f.view->EndUpdate();
    a->SetValue(0, 13);
    // One event shows that the surplus EndUpdate left the view outside an update; otherwise this
    // change would have been stored silently.
    EXPECT_EQ(f.changed.size(), 1u);
}

TEST(PropertyView, ANodeFreedDuringAnUpdateLeavesNoRowBehind) {
    TECPropertyView view;
    TECPropertyNode* a = view.AddNode(nullptr, "A", esEdit, nullptr);
    view.AddNode(nullptr, "B", esEdit, nullptr);
    view.BeginUpdate();
    // The row table is not rebuilt until EndUpdate, so the freed node's entry has to become null
    // at once. If it kept the pointer, a read of row 0 in between would reach freed memory.
    delete a;
    EXPECT_EQ(view.GetRowNode(0), nullptr);
    view.EndUpdate();
    EXPECT_EQ(view.GetRowNode(0)->Caption(), "B");
    // Clearing from index 0 removes every top-level node, and the count falls back to the title
    // row plus one empty data row.
    view.ClearFrom(0);
    EXPECT_EQ(view.GetNodeCount(), 0);
    EXPECT_EQ(view.GetRowNode(0), nullptr);
    EXPECT_EQ(view.RowCount(), 2);
}

TEST(PropertyView, AValueChangesWhenItsTypeOrItsContentDiffers) {
    TViewFixture f;
    TECPropertyNode* node = f.view->AddNode(nullptr, "N", esEdit, nullptr);
    // A value never set reads as an empty string.
    EXPECT_EQ(node->GetValue(4), QVariant(QString()));
    // The steps build on each other, each compared with the value left by the one before. The
    // integer 5 after the text 5 counts as a change although both print alike, because the types
    // differ.
    const struct {
        QVariant value;
        bool change;
    } steps[] = {
        {QVariant(5), true},   {QVariant(QString("5")), true}, {QVariant(QString("5")), false},
        {QVariant(5), true},   {QVariant(5), false},           {QVariant(6), true},
        {QVariant(2.5), true}, {QVariant(2.5), false},
    };
    for (const auto& step : steps) {
        f.changed.clear();
        node->SetValue(0, step.value);
        EXPECT_EQ(f.changed.size(), step.change ? 1u : 0u) << step.value.toString().toStdString();
        // Checks that a value keeps the type it was given; nothing turns it into text on the way
        // in.
        EXPECT_EQ(node->GetValue(0).metaType(), step.value.metaType());
    }
}

// The caption column edits only where its column item is made editable
// and the node allows it, and then only when asked (F2 or a typed key):
// moving onto the caption shows no editor, so clicks keep reaching the row.
// Enter stores the caption with the change event and closes the editor.
TEST(PropertyView, CaptionsEditOnRequestWhereTheirColumnAllows) {
    TViewFixture f;
    TECPropertyNode* node = f.Add(nullptr, "Voice 1", esEdit);
    TECPropertyNode* locked = f.Add(nullptr, "Staff 1", esEdit);
    // SetEditable takes a grid column, so 0 means the caption here, unlike SetValue, where 0 is
    // the first value.
    locked->SetEditable(0, false);
    // Moves onto the node's caption, sends one key to the view itself and tells whether that key
    // opened the editor. The check in the middle matters because the fixture sets
    // goAlwaysShowEditor, which opens value cells by the move alone.
    auto asked = [&](TECPropertyNode* n, Qt::Key key, const QString& text = {}) {
        f.view->SelectNode(n);
        f.view->FocusCell(0, n->RowIndex() + f.view->FixedRows());
        f.view->setFocus();
        EXPECT_FALSE(f.view->EditorMode()) << "no editor by a move";
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(f.view, &press);
        return f.view->EditorMode();
    };
    // A column of the default settings: captions never edit.
    EXPECT_FALSE(asked(node, Qt::Key_F2));
    EXPECT_FALSE(asked(node, Qt::Key_S, "S"));
    EXPECT_EQ(node->Caption(), "Voice 1");

    // Both the type and the style are set on the column item before a caption is tried again; the
    // locked node is tried first to show that its own flag still wins.
    f.view->Column(0)->SetEditType(etString);
    f.view->Column(0)->SetEditStyle(esEdit);
    EXPECT_FALSE(asked(locked, Qt::Key_F2)) << "the node's flag locks it";
    ASSERT_TRUE(asked(node, Qt::Key_S, "S"));
    TPropInplaceEditor* editor = f.view->Editor();
    EXPECT_EQ(editor->text(), "S") << "the typed key replaces the caption";
    f.changed.clear();
    // The S that opened the editor is already its text, so the remaining letters complete Soprano.
    Type(editor, "oprano");
    Key(editor, Qt::Key_Return);
    EXPECT_EQ(node->Caption(), "Soprano");
    EXPECT_EQ(f.changed, std::vector<TECPropertyNode*>{node});
    EXPECT_FALSE(f.view->EditorMode()) << "Enter ends the caption's edit";
    EXPECT_EQ(node->GetCell(0), QVariant("Soprano"));

    // F2 opens it with the caption; the value cells edit as before.
    ASSERT_TRUE(asked(node, Qt::Key_F2));
    EXPECT_EQ(f.view->Editor()->text(), "Soprano");
    f.view->FocusCell(1, node->RowIndex() + f.view->FixedRows());
    EXPECT_TRUE(f.view->EditorMode());
    f.view->FocusCell(0, node->RowIndex() + f.view->FixedRows());
    EXPECT_FALSE(f.view->EditorMode()) << "a move back onto the caption asks nothing";
}

TEST(PropertyView, BooleanCellsToggleBySpaceAndClick) {
    TViewFixture f;
    TECPropertyNode* node = f.view->AddNode(nullptr, "Mute", esEdit, nullptr);
    node->SetEditType(etBoolean);
    f.view->FocusCell(2, 1);
    // No editor on a Boolean cell.
    EXPECT_FALSE(f.view->CanEditShow());
    // Mouse events go to the viewport, the child widget that shows the cells, and CellRect is
    // measured in its coordinates.
    QWidget* port = f.view->viewport();

    // Space on a value that is no Boolean (never set) stores False, then toggles.
    Key(f.view, Qt::Key_Space);
    // The two ways of toggling treat an unset value differently: Space first makes it False, while
    // a click makes it True. The first node therefore runs unset, False, True and, by the click,
    // False.
    EXPECT_EQ(node->GetValue(1), QVariant(false));
    Key(f.view, Qt::Key_Space);
    EXPECT_EQ(node->GetValue(1), QVariant(true));
    // A click on True stores False.
    Click(port, f.CellCentre(2, 1));
    EXPECT_EQ(node->GetValue(1), QVariant(false));

    // A click on a cell never set stores True.
    TECPropertyNode* other = f.view->AddNode(nullptr, "Solo", esEdit, nullptr);
    other->SetEditType(etBoolean);
    Click(port, f.CellCentre(2, 2));
    EXPECT_EQ(other->GetValue(1), QVariant(true));
    // Not editable: the click changes nothing.
    other->SetEditable(2, false);
    Click(port, f.CellCentre(2, 2));
    EXPECT_EQ(other->GetValue(1), QVariant(true));
}

TEST(PropertyView, ClicksAndKeysExpandAndCollapse) {
    TViewFixture f;
    f.view->SetShowButtons(true);
    TECPropertyNode* a = f.view->AddNode(nullptr, "A", esReadOnly, nullptr);
    f.view->AddNode(a, "A1", esReadOnly, nullptr);
    f.view->AddNode(nullptr, "B", esReadOnly, nullptr);
    QWidget* port = f.view->viewport();
    // Taken once for both clicks: 5 pixels in hits the plus box, 60 pixels in lies on the caption
    // beyond it. Either one toggles the node, since a read-only caption has no edit to start.
    const QRect cell = f.view->CellRect(0, 1);
    // The plus box of a top-level node.
    Click(port, QPoint(cell.left() + 5, cell.center().y()));
    EXPECT_TRUE(a->Expanded());
    Click(port, QPoint(cell.left() + 60, cell.center().y()));
    EXPECT_FALSE(a->Expanded());
    f.view->FocusCell(0, 1);
    Key(f.view, Qt::Key_Return);
    EXPECT_TRUE(a->Expanded());
    Key(f.view, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_FALSE(a->Expanded());
    Key(f.view, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_TRUE(a->Expanded());
}

TEST(PropertyView, AutoExpandOpensTheRowMovedOntoAndClosesTheOtherBranches) {
    TViewFixture f;
    f.view->SetAutoExpand(true);
    TECPropertyNode* a = f.view->AddNode(nullptr, "A", esReadOnly, nullptr);
    f.view->AddNode(a, "A1", esReadOnly, nullptr);
    TECPropertyNode* b = f.view->AddNode(nullptr, "B", esReadOnly, nullptr);
    TECPropertyNode* b1 = f.view->AddNode(b, "B1", esReadOnly, nullptr);
    f.view->AddNode(b1, "B1x", esReadOnly, nullptr);
    // With A open the grid rows are A 1, A1 2 and B 3, which is why two Down keys are needed to
    // reach B.
    a->SetExpanded(true);
    f.view->FocusCell(0, 1);
    // Down from A (expanded) lands on A1 ... then on B: collapsed, so it
    // opens with its subtree and A closes.
    Key(f.view, Qt::Key_Down);
    Key(f.view, Qt::Key_Down);
    // Closing A removes the row of A1, so B moves up from grid row 3 to 2. The current cell has to
    // follow the node and not keep the old row number.
    EXPECT_EQ(f.view->GetCurrentNode(), b);
    EXPECT_TRUE(b->Expanded());
    EXPECT_TRUE(b1->Expanded());
    EXPECT_FALSE(a->Expanded());
    // Onto B1, expanded: it collapses.
    Key(f.view, Qt::Key_Down);
    EXPECT_EQ(f.view->GetCurrentNode(), b1);
    EXPECT_FALSE(b1->Expanded());
    EXPECT_TRUE(b->Expanded());
}

TEST(PropertyView, CellSettingsComeFromTheNodeOrTheColumn) {
    TViewFixture f;
    // Added through the view and not through the fixture's Add, so the type stays etNone and the
    // column settings can take effect.
    TECPropertyNode* node = f.view->AddNode(nullptr, "N", esEllipsis, nullptr);
    node->SetDropDownList({"node"});
    TECPropertyColumn* column = f.view->Column(1);
    column->SetDropDownList({"column"});
    column->SetEditStyle(esUpDown);
    // The node's type etNone: the column decides the type and the style.
    EXPECT_EQ(f.view->GetCellEditType(1, 1), etNone);
    EXPECT_EQ(f.view->GetCellEditStyle(1, 1), esUpDown);
    // The button follows the node while the column's type is etNone.
    EXPECT_EQ(f.view->GetCellButtonStyle(1, 1), esEllipsis);
    EXPECT_EQ(f.view->GetCellDropDownList(1, 1), QStringList{"node"});
    // Giving the column a type hands it the button and the list as well, which came from the node
    // until now.
    column->SetEditType(etInteger);
    EXPECT_EQ(f.view->GetCellEditType(1, 1), etInteger);
    EXPECT_EQ(f.view->GetCellButtonStyle(1, 1), esUpDown);
    EXPECT_EQ(f.view->GetCellDropDownList(1, 1), QStringList{"column"});
    // A type on the node takes precedence over the column's, and the node's own style comes back
    // with it.
    node->SetEditType(etString);
    EXPECT_EQ(f.view->GetCellEditType(1, 1), etString);
    EXPECT_EQ(f.view->GetCellEditStyle(1, 1), esEllipsis);
    // Without a column item the node decides everything.
    EXPECT_EQ(f.view->GetCellEditStyle(5, 1), esEllipsis);
    // Column 5 has no column item to ask, and -1 stands for no width set.
    EXPECT_EQ(f.view->GetCellButtonWidth(5), -1);
}

TEST(PropertyView, EditorButtonFollowsTheCellsStyleAndType) {
    // Declared before the fixture and so destroyed after it: the factory writes to this object and
    // has to stay valid until the view and its editor are gone.
    TFakePickers pickers;
    TViewFixture f;
    // The button depends on style and type together. A drop-down with an integer type and no list
    // falls back to a picker, the edit-button style needs a type that has one, and plain esEdit
    // shows none even for a time.
    const struct {
        TPropEditStyle style;
        TPropEditType type;
        QStringList list;
        TInplaceButton button;
    } cases[] = {
        {esDropDown, etString, {}, TInplaceButton::None}, // both lists empty: no button
        {esDropDown, etString, {"a", "b"}, TInplaceButton::List},
        {esDropDown, etInteger, {}, TInplaceButton::Picker},
        {esEllipsis, etString, {}, TInplaceButton::Ellipsis},
        {esUpDown, etReal, {}, TInplaceButton::UpDown},
        {esEditButton, etDate, {}, TInplaceButton::Picker},
        {esEditButton, etString, {}, TInplaceButton::None},
        {esEdit, etTime, {}, TInplaceButton::None},
    };
    for (const auto& c : cases) {
        TECPropertyNode* node = f.view->AddNode(nullptr, "N", c.style, nullptr);
        node->SetEditType(c.type);
        node->SetDropDownList(c.list);
        TPropInplaceEditor* editor = f.EditCell(node);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->ButtonKind(), c.button) << int(c.style) << "/" << int(c.type);
        // The fake glyph is 14 pixels wide, so the button measures 14 + 6 = 20. Of the two picker
        // cases the date gets the calendar and the integer the calculator.
        if (c.button == TInplaceButton::Picker) {
            // A picker's button is its glyph's width + 6.
            EXPECT_EQ(editor->ButtonWidth(), 20);
            EXPECT_EQ(editor->Picker()->Kind(),
                      c.type == etDate ? TGridPickerKind::Calendar : TGridPickerKind::Calculator);
        }
    }
}

TEST(PropertyView, HeldArrowStepsAtOnceThenRepeatsAfterAPause) {
    TViewFixture f;
    TECPropertyNode* node = f.Add(nullptr, "Volume", esUpDown);
    node->SetValue(0, "2.5");
    TPropInplaceEditor* editor = f.EditCell(node);
    ASSERT_EQ(editor->ButtonKind(), TInplaceButton::UpDown);
    const QRect button = editor->ButtonRect();
    // Two pixels below the button's top is the upper half, which steps up. The button is left held
    // so that the repeat stays active.
    Press(editor, QPoint(button.center().x(), button.top() + 2));
    EXPECT_EQ(editor->text(), "3.5");
    EXPECT_EQ(node->GetValue(0), QVariant(3.5));
    // The ticks are called by hand below, so the test does not wait for the timer. The first tick
    // changes the interval from 200 to 50 ms without a step, and the next one makes the step.
    ASSERT_TRUE(editor->RepeatActive());
    EXPECT_EQ(editor->RepeatInterval(), 200);
    editor->RepeatTick(); // at 200 ms: nothing but the faster pace
    EXPECT_EQ(editor->text(), "3.5");
    EXPECT_EQ(editor->RepeatInterval(), 50);
    editor->RepeatTick(); // at 250 ms
    EXPECT_EQ(editor->text(), "4.5");
    Release(editor, QPoint(button.center().x(), button.top() + 2));
    EXPECT_FALSE(editor->RepeatActive());
    // The lower half steps down; Alt+Up steps once per key.
    Press(editor, QPoint(button.center().x(), button.bottom() - 2));
    Release(editor, QPoint(button.center().x(), button.bottom() - 2));
    EXPECT_EQ(editor->text(), "3.5");
    Key(editor, Qt::Key_Up, Qt::AltModifier);
    // The value began as the text 2.5 and is a number after the first step; 3.5 + 1 gives 4.5.
    EXPECT_EQ(node->GetValue(0), QVariant(4.5));
    // A text that does not start with a number steps from 0.
    node->SetValue(0, "loud");
    Key(editor, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(node->GetValue(0), QVariant(-1.0));
}

TEST(PropertyView, RefusedCharactersBeepAndNeverReachTheText) {
    int beeps = 0;
    SetControlBeepHook([&] { ++beeps; });
    TViewFixture f;
    TECPropertyNode* number = f.Add(nullptr, "Channel", esEdit);
    number->SetEditType(etInteger);
    number->SetValue(0, 7);
    TPropInplaceEditor* editor = f.EditCell(number);
    // Each refused letter beeps once, three in all, and the old 7 stays.
    Type(editor, "abc");
    EXPECT_EQ(beeps, 3);
    EXPECT_EQ(editor->text(), "7");
    // The editor started with its text selected; the refused characters
    // left it so, and what is accepted takes the old value's place.
    Type(editor, "-2");
    EXPECT_EQ(beeps, 3);
    EXPECT_EQ(editor->text(), "-2");
    Type(editor, "5");
    EXPECT_EQ(editor->text(), "-25");

    // A choose-only list cell takes no typing, ignores Delete, and still
    // takes a picked item.
    TECPropertyNode* choice = f.Add(nullptr, "Kind", esDropDown);
    choice->SetDropDownList({"Piano", "Organ"});
    choice->SetChooseOnly(true);
    choice->SetValue(0, "Piano");
    editor = f.EditCell(choice);
    // The count restarts so that the next check tells the keys apart: the typed x beeps, while
    // Delete is ignored without a sound, which leaves 1.
    beeps = 0;
    Type(editor, "x");
    Key(editor, Qt::Key_Delete);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(editor->text(), "Piano");
    editor->DropDown();
    editor->PickList()->setCurrentRow(1);
    Key(editor, Qt::Key_Return);
    EXPECT_EQ(choice->GetValue(0), QVariant(QString("Organ")));
    // The hook refers to the local counter and has to go before the test returns.
    SetControlBeepHook(nullptr);
}

TEST(PropertyView, PickListStoresTheChosenItemAndKeepsTheValueWithoutOne) {
    TViewFixture f;
    TECPropertyNode* node = f.Add(nullptr, "Instrument", esDropDown);
    node->SetDropDownList({"Piano", "Organ", "Flute"});
    node->SetValue(0, "Harp");
    TPropInplaceEditor* editor = f.EditCell(node);
    ASSERT_EQ(editor->ButtonKind(), TInplaceButton::List);
    Key(editor, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(editor->Dropped());
    EXPECT_TRUE(editor->PickList()->isVisible());
    // Nothing selected ("Harp" is no entry): Enter keeps the value.
    EXPECT_EQ(editor->PickList()->SelectedIndex(), -1);
    f.changed.clear();
    Key(editor, Qt::Key_Return);
    EXPECT_FALSE(editor->Dropped());
    EXPECT_EQ(node->GetValue(0), QVariant(QString("Harp")));
    EXPECT_TRUE(f.changed.empty());
    // The current value is selected when the list drops; Esc closes it unchanged.
    node->SetValue(0, "Organ");
    editor->DropDown();
    EXPECT_EQ(editor->PickList()->SelectedIndex(), 1);
    // Moving the current row marks an entry without storing it; Esc then drops the mark, while
    // Alt+Up further down stores it.
    editor->PickList()->setCurrentRow(2);
    Key(editor, Qt::Key_Escape);
    EXPECT_EQ(node->GetValue(0), QVariant(QString("Organ")));
    // Alt+Up closes with acceptance.
    editor->DropDown();
    editor->PickList()->setCurrentRow(2);
    Key(editor, Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(node->GetValue(0), QVariant(QString("Flute")));
    EXPECT_EQ(editor->text(), "Flute");

    // Pressed on the button, dragged onto an entry and released there: the
    // entry is picked. While the list has the mouse it hands the moves of
    // the press back to the editor.
    const QRect button = editor->ButtonRect();
    Press(editor, button.center());
    ASSERT_TRUE(editor->Dropped());
    TPopupListbox* list = editor->PickList();
    // visualItemRect answers in the coordinates of the list's viewport, so the point is mapped to
    // the screen through the viewport and not through the list.
    const QRect piano = list->visualItemRect(list->item(0));
    const QPoint onPiano = list->viewport()->mapToGlobal(piano.center());
    list->OnOwnerMouse(editor->mapToGlobal(button.center()), false);
    EXPECT_TRUE(editor->Dropped()); // still on the button
    // The move carries a screen position, and the list makes the entry under it current before the
    // button is released.
    list->OnOwnerMouse(onPiano, false);
    EXPECT_EQ(list->currentRow(), 0);
    // The release goes to the list and not to the editor that got the press, so its local position
    // is mapped back into the list's viewport.
    const QPoint local = list->viewport()->mapFromGlobal(onPiano);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(local), QPointF(local), QPointF(onPiano),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &release);
    EXPECT_FALSE(editor->Dropped());
    EXPECT_EQ(node->GetValue(0), QVariant(QString("Piano")));
}

TEST(PropertyView, PickListOpensAboveWhenThereIsNoRoomBelowAndScrollsPast24Rows) {
    TViewFixture f;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Fewer than 120 pixels of screen remain below the editor, far too few for the list, so it has
    // to open upwards.
    f.form.move(screen.left() + 40, screen.bottom() - 120);
    QStringList entries;
    for (int i = 0; i < 60; ++i)
        entries << QString("Entry %1").arg(i);
    TECPropertyNode* node = f.Add(nullptr, "Long", esDropDown);
    node->SetDropDownList(entries);
    TPropInplaceEditor* editor = f.EditCell(node);
    editor->DropDown();
    TPopupListbox* list = editor->PickList();
    ASSERT_TRUE(list->isVisible());
    const QRect editorOnScreen(editor->mapToGlobal(QPoint()), editor->size());
    // QRect::bottom() is the last pixel inside, so a list ending right at the editor has a bottom
    // of top - 1; the comparison also allows an overlap of one pixel.
    EXPECT_LE(list->geometry().bottom(), editorOnScreen.top());
    EXPECT_TRUE(screen.contains(list->geometry())) << list->geometry().y() << " " << list->height();
    // The list has to be shorter than its 60 entries, so the rest is reached by scrolling. The
    // next check caps it at 24 rows plus the frame, and a low screen may allow less.
    EXPECT_LT(list->height(), 60 * list->RowHeight());
    EXPECT_LE(list->height(), 24 * list->RowHeight() + TPopupListbox::FrameHeight);
    editor->CloseUp(false);
}

TEST(PropertyView, PickerValuesAreStoredAsTheyChangeAndEnterStoresTypedText) {
    TFakePickers pickers;
    TViewFixture f;
    TECPropertyNode* node = f.Add(nullptr, "Tempo", esEditButton);
    node->SetEditType(etReal);
    node->SetValue(0, 120);
    TPropInplaceEditor* editor = f.EditCell(node);
    ASSERT_EQ(editor->ButtonKind(), TInplaceButton::Picker);
    const QRect button = editor->ButtonRect();
    Press(editor, button.center());
    ASSERT_TRUE(editor->Dropped());
    // A borrowed pointer: the factory handed the picker itself over to the editor, which has to
    // live as long as the pointer is used.
    TFakePicker* picker = pickers.Last;
    // The fake keeps a value only once its popup exists, so 120 arrives here because the editor
    // asks for the popup before it sets the value.
    EXPECT_EQ(picker->Value(), QVariant(120));
    EXPECT_TRUE(picker->Shown()->isVisible());
    f.changed.clear();
    // The value reaches the node and the editor's text while the picker is still open, with
    // exactly one change event; closing it afterwards with acceptance is a separate step.
    picker->Pick(96.5);
    EXPECT_EQ(node->GetValue(0), QVariant(96.5));
    EXPECT_EQ(editor->text(), "96.5");
    EXPECT_EQ(f.changed.size(), 1u);
    picker->Shown()->ResultClick(true);
    EXPECT_FALSE(editor->Dropped());
    EXPECT_FALSE(picker->Shown()->isVisible());
    // Enter with the picker closed stores what was typed.
    editor->selectAll();
    Type(editor, "88");
    Key(editor, Qt::Key_Return);
    // Typed input is stored as text even in a cell of type etReal, unlike the picker's 96.5, which
    // stays a number.
    EXPECT_EQ(node->GetValue(0), QVariant(QString("88")));
}

TEST(PropertyView, TypedTextIsStoredWhenTheCurrentCellMoves) {
    TViewFixture f;
    TECPropertyNode* a = f.Add(nullptr, "Name", esEdit);
    TECPropertyNode* b = f.Add(nullptr, "Other", esEdit);
    a->SetValue(0, "Old");
    TPropInplaceEditor* editor = f.EditCell(a);
    editor->selectAll();
    Type(editor, "Violin");
    // Typing alone does not touch the node; moving to another cell is what stores the text.
    EXPECT_EQ(a->GetValue(0), QVariant(QString("Old")));
    Key(editor, Qt::Key_Down);
    EXPECT_EQ(f.view->GetCurrentNode(), b);
    EXPECT_EQ(a->GetValue(0), QVariant(QString("Violin")));
    // The editor now shows the new row's value.
    EXPECT_EQ(f.view->Editor()->text(), "");
    // Text typed into a node that is then freed goes nowhere.
    Type(f.view->Editor(), "Cello");
    delete b;
    TECPropertyNode* c = f.Add(nullptr, "Third", esEdit);
    f.view->FocusCell(1, 2);
    EXPECT_EQ(c->GetValue(0), QVariant(QString()));
    EXPECT_EQ(a->GetValue(0), QVariant(QString("Violin")));
}

TEST(PropertyView, EllipsisRaisesTheButtonEventOnAReleaseOverTheButton) {
    TViewFixture f;
    int clicks = 0;
    f.view->OnEditButtonClick = [&](TECPropertyView& sender) {
        EXPECT_EQ(&sender, f.view);
        // The flag is set while the event runs, so a handler can ask the view whether it was
        // called from the button.
        EXPECT_TRUE(sender.InEditButtonHandler());
        ++clicks;
    };
    TECPropertyNode* node = f.Add(nullptr, "Font", esEllipsis);
    TPropInplaceEditor* editor = f.EditCell(node);
    const QRect button = editor->ButtonRect();
    Press(editor, button.center());
    EXPECT_TRUE(editor->Pressed());
    Release(editor, button.center());
    EXPECT_EQ(clicks, 1);
    Press(editor, button.center());
    // The press began on the button, but the pointer leaves it before the release near the
    // editor's corner, so the count stays at 1.
    Mouse(editor, QEvent::MouseMove, QPoint(2, 2));
    Release(editor, QPoint(2, 2));
    EXPECT_EQ(clicks, 1);
    // The key that drops a list in other cells raises the button event here, without any mouse.
    Key(editor, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(clicks, 2);
}

TEST(PropertyView, TheEditedColumnWidensByTheButtonAndNarrowsAgain) {
    TViewFixture f;
    TECPropertyNode* a = f.Add(nullptr, "A", esEllipsis);
    f.Add(nullptr, "B", esReadOnly);
    TPropInplaceEditor* editor = f.EditCell(a);
    // The fixture set 140; the button's width is added for as long as the cell with the button is
    // current, so the text keeps its room.
    EXPECT_EQ(f.view->ColWidth(1), 140 + editor->ButtonWidth());
    // Grid row 2 is the read-only node, which has no button, so the extra width is taken back.
    f.view->FocusCell(1, 2);
    EXPECT_EQ(f.view->ColWidth(1), 140);
}

TEST(PropertyView, ColumnCaptionsAndHintsAreTranslated) {
    TViewFixture f;
    TECLanguageValue value;
    value.String = "Wert";
    // The path names the child by its object name, then a column by its index, then the property.
    // Index 9 further down has no column among the three and is answered with false instead of a
    // failure.
    EXPECT_TRUE(SetPropertyByPath(f.form, "PV.Columns[1].Caption", value));
    EXPECT_EQ(f.view->Column(1)->Caption(), "Wert");
    value.String = "Der Wert";
    EXPECT_TRUE(SetPropertyByPath(f.form, "PV.Columns[1].Hint", value));
    EXPECT_EQ(f.view->Column(1)->Hint(), "Der Wert");
    EXPECT_FALSE(SetPropertyByPath(f.form, "PV.Columns[9].Caption", value));
}

TEST(PropertyView, GrabsWithEachEditorOpen) {
    // The library's own pickers.
    TViewFixture f;
    // The form and the view are resized together, since the view has a fixed geometry and would
    // not grow with the form.
    f.form.resize(420, 400);
    f.view->resize(420, 400);
    f.view->SetShowButtons(true);
    TECPropertyNode* track = f.Add(nullptr, "Track 1", esReadOnly);
    TECPropertyNode* name = f.Add(track, "Name", esEdit);
    name->SetValue(0, "Violin I");
    TECPropertyNode* instrument = f.Add(track, "Instrument", esDropDown);
    instrument->SetDropDownList({"Piano", "Violin", "Viola", "Cello", "Flute"});
    instrument->SetValue(0, "Violin");
    TECPropertyNode* kind = f.Add(track, "Kind", esDropDown);
    kind->SetDropDownList({"Melody", "Drums"});
    kind->SetChooseOnly(true);
    kind->SetValue(0, "Melody");
    TECPropertyNode* channel = f.Add(track, "Channel", esUpDown);
    channel->SetEditType(etInteger);
    channel->SetValue(0, 3);
    TECPropertyNode* font = f.Add(track, "Font", esEllipsis);
    font->SetValue(0, "Arial, 10");
    TECPropertyNode* volume = f.Add(track, "Volume", esEditButton);
    volume->SetEditType(etReal);
    volume->SetValue(0, 96.5);
    TECPropertyNode* start = f.Add(track, "Start", esEditButton, etDate);
    start->SetValue(0, QDate(2026, 12, 15));
    TECPropertyNode* length = f.Add(track, "Length", esEditButton, etTime);
    length->SetValue(0, QTime(0, 3, 20));
    TECPropertyNode* mute = f.Add(track, "Mute", esEdit);
    mute->SetEditType(etBoolean);
    // Index 1 puts the Boolean into the Flag column; the other rows fill index 0, the Value
    // column.
    mute->SetValue(1, true);
    f.Add(nullptr, "Track 2 with a caption longer than its cell", esReadOnly);
    // The cells edited below belong to children of this node, which have no rows until it is
    // expanded.
    track->SetExpanded(true);

    // The drop member chooses the cells whose list or picker is opened for the picture; the others
    // show the editor alone.
    const struct {
        TECPropertyNode* node;
        const char* name;
        bool drop;
    } cells[] = {
        {name, "grids-property-edit", false},       {instrument, "grids-property-list", true},
        {kind, "grids-property-chooseonly", false}, {channel, "grids-property-updown", false},
        {font, "grids-property-ellipsis", false},   {volume, "grids-property-calculator", true},
        {start, "grids-property-calendar", true},   {length, "grids-property-time", true},
    };
    for (const auto& cell : cells) {
        TPropInplaceEditor* editor = f.EditCell(cell.node);
        if (cell.drop) editor->DropDown();
        // Lets waiting layout and paint events run, so that the grab shows the finished editor and
        // popup.
        QApplication::processEvents();
        EXPECT_TRUE(qvtest::SaveControlGrab(
            GrabWithPopup(f.form, cell.drop ? editor->ActiveDropDown() : nullptr), cell.name));
        // Closed without acceptance, so the values set above stay as they are for the pictures
        // that follow.
        if (cell.drop) editor->CloseUp(false);
    }
}

TEST(PropertyView, AnExceptionFromAHandlerGoesNoFurtherThanTheEvent) {
    TViewFixture f;
    TECPropertyNode* node = f.view->AddNode(nullptr, "Mute", esEdit, nullptr);
    node->SetEditType(etBoolean);
    f.view->FocusCell(2, 1);
    // Qt does not support exceptions passing through its event delivery, so the view has to stop
    // this one itself.
    f.view->OnChangeData = [](TECPropertyNode&) { throw std::runtime_error("handler failed"); };
    EXPECT_NO_THROW(Key(f.view, Qt::Key_Space));
    // The first Space on an unset value stores False, and the failing handler does not undo that.
    EXPECT_EQ(node->GetValue(1), QVariant(false));
}

TEST(PropertyView, DrawDataHandlerDrawsValueCellsAndTheEditorsTextArea) {
    TViewFixture f;
    struct TCall {
        QWidget* sender;
        int col, row;
        QRect rect;
    };
    std::vector<TCall> calls;
    f.view->OnDrawData = [&](QWidget* sender, TQVBitmapCanvas& canvas, int col, int row, const QRect& rect) {
        calls.push_back({sender, col, row, rect});
        // Returning false leaves the cell to the view's own drawing, so just the Flag column is
        // painted here.
        if (col != 2) return false;
        canvas.SetBrush(0x00FFFF); // yellow
        // QRect::right() and bottom() are the last pixels inside while FillRect takes the edge
        // beyond them, hence the + 1.
        canvas.FillRect(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
        return true;
    };
    TECPropertyNode* node = f.Add(nullptr, "Pan", esEllipsis);
    node->SetValue(1, "hidden");
    // Grabbing the viewport paints it, and that painting calls the handler and fills the list
    // checked below.
    const QImage image = f.view->viewport()->grab().toImage();
    const QRect cell = f.view->CellRect(2, 1);
    EXPECT_EQ(image.pixelColor(cell.center()), QColor(255, 255, 0));
    bool sawCell = false;
    for (const auto& call : calls) {
        EXPECT_NE(call.col, 0); // the caption column is never handed over
        // Collected with |= because the handler is called for many cells, and one exact match of
        // sender, cell and rectangle is enough.
        sawCell |= call.sender == f.view && call.col == 2 && call.row == 1 && call.rect == cell;
    }
    EXPECT_TRUE(sawCell);

    // The editor hands over its text area left of the button; none in a plain edit cell.
    TPropInplaceEditor* editor = f.EditCell(node);
    calls.clear();
    // The list was emptied just before, so the last call comes from painting the editor.
    editor->grab();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().sender, editor);
    EXPECT_EQ(calls.back().rect.right(), editor->ButtonRect().left() - 1);
    node->SetEditStyle(esEdit);
    editor = f.EditCell(node);
    calls.clear();
    editor->grab();
    ASSERT_FALSE(calls.empty());
    // In a cell without a button the handler is still called, but with an empty rectangle, so a
    // handler has to cope with having no area to draw in.
    EXPECT_TRUE(calls.back().rect.isEmpty());
}
