// The main form's name, offset and staff-selection dialogs: the factories
// are filled at start, their commands enabled, and a command runs through
// the real dialog as the user answers it.
#include "tests/shell/commandfixture.h"

#include "editing/editing.h"
#include "editor/setup/emptystaffs.h"
#include "editor/setup/getname.h"
#include "editor/setup/offsetvalue.h"
#include "model/column.h"
#include "model/score.h"
#include "playback/dialogs/choosetembr.h"

#include <QLineEdit>

#include <functional>

namespace qvtest {
namespace {

using namespace qv;
using ValueDialogsTest = CommandFixture;

// Answers the next modal dialog of type T when the event loop runs.
template <class T> void ValueDialogsAnswerNext(std::function<void(T&)> answer) {
    // The callback holds its own copy of answer because this function returns before the timer
    // fires. A zero timer waits for the next event loop, which is the one the dialog runs, so call
    // this before triggering the command.
    QTimer::singleShot(0, [answer] {
        // If no modal widget is up, or it is of another type, the cast gives null and the answer
        // is dropped without a retry.
        if (auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget())) answer(*dialog);
    });
}

TEST_F(ValueDialogsTest, TheFactoriesAreFilledAndTheirCommandsOn) {
    TFProgramModule& form = MakeCommandForm();
    AddDocument();
    EXPECT_TRUE(form.Dialogs.GetName);
    EXPECT_TRUE(form.Dialogs.OffsetValue);
    EXPECT_TRUE(form.Dialogs.EmptyStaffs);
    EXPECT_EQ(ChooseTembrContext().Module, form.PlaybackModule());
    // Called before the checks below, so they show that these commands stay enabled after it has
    // run.
    form.DisableMissingDialogCommands();
    for (QAction* action : {form.AChangeBeam, form.AStaffTopOffset, form.AMeasureSize, form.AHideEmptyStaves,
                            form.AShowEmptyStaves, form.AAddMovement})
        EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
}

TEST_F(ValueDialogsTest, CommandsRunThroughTheDialogsAsTheUserAnswers) {
    TFProgramModule& form = MakeCommandForm();
    TFFileEditor& editor = AddDocument("values.sfd", 4, 2);
    TQVScore& score = *editor.QVScore;
    form.UpdateActions();

    ValueDialogsAnswerNext<TFGetName>([](TFGetName& dialog) {
        dialog.EName->setText("Largo");
        dialog.BBOk->click();
    });
    form.AAddMovement->trigger();
    // Asserted, not expected, because the next line dereferences the column.
    ASSERT_NE(EditingOf(score).FindMovementColumn(), nullptr);
    EXPECT_EQ(EditingOf(score).FindMovementColumn()->MovementTitle(), "Largo");

    // Starts at 0, so the check after the trigger also fails if the answer never ran.
    int typed = 0;
    ValueDialogsAnswerNext<TFOffsetValue>([&](TFOffsetValue& dialog) {
        dialog.EStart->setText("2");
        // Read while the dialog is still open; comparing with this value keeps the test
        // independent of how "2" converts to an offset.
        typed = dialog.GetOffset();
        dialog.BBOk->click();
    });
    form.AStaffTopOffset->trigger();
    EXPECT_NE(typed, 0);
    EXPECT_EQ(EditingOf(score).GetStaffOffset(), typed);

    // Cancel leaves the score alone.
    const int steps = score.GetUndoCount();
    ValueDialogsAnswerNext<TFEmptyStaffs>([](TFEmptyStaffs& dialog) {
        dialog.BBAllClick();
        dialog.BBCancel->click();
    });
    form.AHideEmptyStaves->trigger();
    EXPECT_EQ(score.GetUndoCount(), steps);
    ValueDialogsAnswerNext<TFEmptyStaffs>([](TFEmptyStaffs& dialog) {
        EXPECT_EQ(dialog.StaffRows().size(), 2u);
        dialog.BBAllClick();
        dialog.BBOk->click();
    });
    form.AHideEmptyStaves->trigger();
    // Hiding adds exactly one undo step, although All was clicked with two rows listed.
    EXPECT_EQ(score.GetUndoCount(), steps + 1);
    EXPECT_TRUE(Boxes.empty());
}

} // namespace
} // namespace qvtest
