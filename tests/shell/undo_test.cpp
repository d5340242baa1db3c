// Undo and redo of the active document: the commands, the history lists of
// the Edit bar (several steps at once, their message line), the edit lock
// and a step that cannot be undone.
#include "tests/shell/commandfixture.h"

#include "controls/menus/menubar.h"
#include "controls/menus/popupmenu.h"
#include "model/score.h"
#include "model/undo.h"

#include <QMouseEvent>

namespace qvtest {
namespace {

using namespace qv;
// A move of the pointer onto a row of the list, and a click on it.
void PointAtRow(TECPopupMenu& list, int row) {
    const QPointF at(20, row * list.RowHeight() + list.RowHeight() / 2.0 + 2);
    QMouseEvent move(QEvent::MouseMove, at, list.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&list, &move);
}
void ClickRow(TECPopupMenu& list, int row) {
    PointAtRow(list, row);
    const QPointF at(20, row * list.RowHeight() + list.RowHeight() / 2.0 + 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, list.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&list, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, list.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&list, &release);
}

class UndoFixture : public CommandFixture {
protected:
    // A document with five undo steps (five staves added), each named.
    TQVScore& FiveSteps() {
        TFProgramModule& form = MakeCommandForm();
        TFFileEditor& editor = AddDocument();
        TQVScore& score = *editor.QVScore;
        for (int i = 0; i < 5; ++i) form.AAddStaff->trigger();
        EXPECT_EQ(score.GetUndoCount(), 5);
        for (int i = 0; i < score.GetUndoCount(); ++i) score.GetUndoRecord(i)->Caption = "Step " + std::to_string(i + 1);
        return score;
    }
    int Staves(TQVScore& score) { return score.GetActivePart()->GetStaffCount(); }
    QString Message(TECPopupMenu& list) {
        QString text;
        list.OnGetMessage(&list, text);
        return text;
    }
};

TEST_F(UndoFixture, TheListUndoesTheStepsDownToTheClickedOne) {
    TQVScore& score = FiveSteps();
    TFProgramModule& form = *Form;
    const int staves = Staves(score);
    EXPECT_TRUE(form.AUndo->isEnabled());
    EXPECT_FALSE(form.ARedo->isEnabled());
    form.MITUndoDropDownClick();
    ASSERT_TRUE(form.FHistoryList);
    TECPopupMenu& list = *form.FHistoryList;
    EXPECT_EQ(list.Items(), (QStringList{"Step 5", "Step 4", "Step 3", "Step 2", "Step 1"}));
    EXPECT_TRUE(list.isVisible());
    // Under the Edit bar's lower-left corner.
    EXPECT_EQ(list.pos(), form.MTEdit->mapToGlobal(QPoint(0, form.MTEdit->height())));
    PointAtRow(list, 2);
    EXPECT_EQ(list.Highlight(), 2);
    EXPECT_EQ(Message(list), "Actions: 3 selected");
    SaveShellGrab(list, "undo-history-list");
    ClickRow(list, 2);
    EXPECT_EQ(score.GetUndoCount(), 2);
    EXPECT_EQ(score.GetRedoCount(), 3);
    EXPECT_EQ(Staves(score), staves - 3);
    EXPECT_TRUE(form.ARedo->isEnabled());

    // The redo list has a row per undone step, named by the kind of the
    // record the replay left (undoing an added staff records its removal).
    form.MITRedoDropDownClick();
    ASSERT_TRUE(form.FHistoryList);
    TECPopupMenu& redo = *form.FHistoryList;
    EXPECT_EQ(redo.Items(), QStringList(3, "Delete staff"));
    ClickRow(redo, 1);
    EXPECT_EQ(score.GetUndoCount(), 4);
    EXPECT_EQ(score.GetRedoCount(), 1);
    EXPECT_EQ(Staves(score), staves - 1);

    // One step each way by the commands.
    form.AUndo->trigger();
    EXPECT_EQ(score.GetUndoCount(), 3);
    form.ARedo->trigger();
    form.ARedo->trigger();
    EXPECT_EQ(score.GetUndoCount(), 5);
    EXPECT_FALSE(form.ARedo->isEnabled());
    EXPECT_EQ(Staves(score), staves);
    EXPECT_TRUE(Boxes.empty());
}

// Steps without a caption of their own are named by their kind, newest
// first; a kind without a name of its own is a "Change".
TEST_F(UndoFixture, StepsAreNamedByTheirKind) {
    TFProgramModule& form = MakeCommandForm();
    TQVScore& score = *AddDocument().QVScore;
    for (int i = 0; i < 3; ++i) form.AAddStaff->trigger();
    ASSERT_EQ(score.GetUndoCount(), 3);
    const uint8_t kinds[] = {91, 3, 200};
    for (int i = 0; i < 3; ++i) score.GetUndoRecord(i)->Kind = kinds[i];
    form.MITUndoDropDownClick();
    ASSERT_TRUE(form.FHistoryList);
    EXPECT_EQ(form.FHistoryList->Items(), (QStringList{"Change", "Insert symbol", "Edit properties"}));
    score.GetUndoRecord(2)->Caption = "Typed text";
    form.MITUndoDropDownClick();
    ASSERT_TRUE(form.FHistoryList);
    EXPECT_EQ(form.FHistoryList->Items().front(), "Typed text");
}

TEST_F(UndoFixture, AnEmptyStackListsNothingButItsMessageLine) {
    TFProgramModule& form = MakeCommandForm();
    // Without a document no list opens.
    form.MITRedoDropDownClick();
    EXPECT_FALSE(form.FHistoryList);
    AddDocument();
    form.MITUndoDropDownClick();
    ASSERT_TRUE(form.FHistoryList);
    EXPECT_TRUE(form.FHistoryList->Items().isEmpty());
    EXPECT_TRUE(form.FHistoryList->isVisible());
    EXPECT_EQ(Message(*form.FHistoryList), "Actions: 0 selected");
}

TEST_F(UndoFixture, TheEditLockRefusesTheCommandAndTheList) {
    TQVScore& score = FiveSteps();
    TFProgramModule& form = *Form;
    score.SetProtected(true);
    form.AUndo->trigger();
    form.MITUndoDropDownClick();
    ASSERT_TRUE(form.FHistoryList);
    ClickRow(*form.FHistoryList, 0);
    EXPECT_EQ(TakeBoxTexts(), std::vector<std::string>(2, "The document is protected against changes."));
    EXPECT_EQ(score.GetUndoCount(), 5);
}

TEST_F(UndoFixture, AStepThatCannotBeUndoneIsReported) {
    TQVScore& score = FiveSteps();
    score.GetUndoRecord(score.GetUndoCount() - 1)->Incomplete = true;
    Form->AUndo->trigger();
    EXPECT_EQ(score.GetUndoCount(), 5);
    const std::vector<std::string> shown = TakeBoxTexts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("cannot be undone"), std::string::npos) << shown[0];
}

// Undo and redo back to what the file holds clear the changed mark (and
// Save with it); any other state keeps it, a save moves it.
TEST_F(UndoFixture, BackToWhatTheFileHoldsIsNoChange) {
    TFProgramModule& form = MakeCommandForm();
    TFFileEditor& editor = AddDocument();
    ASSERT_FALSE(editor.Modified);
    const auto expectChanged = [&](bool changed, const char* step) {
        EXPECT_EQ(editor.Modified, changed) << step;
        EXPECT_EQ(form.ASave->isEnabled(), changed) << step;
    };
    form.AAddStaff->trigger();
    form.AAddStaff->trigger();
    expectChanged(true, "two staves added");
    form.AUndo->trigger();
    expectChanged(true, "one undone");
    form.AUndo->trigger();
    expectChanged(false, "both undone");
    form.ARedo->trigger();
    expectChanged(true, "one redone");
    form.ASave->trigger();
    expectChanged(false, "saved");
    form.AUndo->trigger();
    expectChanged(true, "undone past the save");
    form.ARedo->trigger();
    expectChanged(false, "redone to the save");
}

} // namespace
} // namespace qvtest
