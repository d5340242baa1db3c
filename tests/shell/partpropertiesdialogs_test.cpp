// The part, staff and voice properties commands of the main form open their
// dialogs on the object under the active document's cursor; what the
// dialog applies is one undo step of that document.
#include "tests/shell/commandfixture.h"

#include "editor/setup/partproperties.h"
#include "editor/setup/staffproperties.h"
#include "editor/setup/voiceproperties.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"
#include "playback/dialogs/dialogservices.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace qvtest {
namespace {

using namespace qv;
using PartPropertiesCommandsTest = CommandFixture;

// Exec is replaced by a function that fills in each dialog and clicks its button at once, so every
// trigger runs from command to applied change without a user.
TEST_F(PartPropertiesCommandsTest, EachCommandOpensItsDialogOnTheCursorsObjectAndAppliesOneStep) {
    TFProgramModule& form = MakeCommandForm();
    TFFileEditor& editor = AddDocument();
    TQVScore& score = *editor.QVScore;
    // A copy is kept because the assignment to Exec below changes the object that DialogServices()
    // returns by reference.
    const TQVDialogServices saved = DialogServices();
    std::vector<std::string> opened;
    DialogServices().Exec = [&](QDialog& dialog) {
        if (auto* part = dynamic_cast<TFPartProperties*>(&dialog)) {
            // A dialog on the wrong object is recorded with a question mark, so the one list
            // comparison at the end checks kind, order and target together.
            opened.push_back(part->Part() == score.GetActivePart() ? "part" : "part?");
            part->EName->setText("Horn");
            part->BBOk->click();
        } else if (auto* staff = dynamic_cast<TFStaffProperties*>(&dialog)) {
            opened.push_back(staff->Staff() == score.GetActiveStaff() ? "staff" : "staff?");
            staff->CBMute->setChecked(true);
            staff->BBOk->click();
        } else if (auto* voice = dynamic_cast<TFVoiceProperties*>(&dialog)) {
            opened.push_back(voice->Voice() == score.GetActiveVoice() ? "voice" : "voice?");
            voice->EName->setText("Upper");
            voice->BBOk->click();
        }
        // The click has already set the result. A dialog of another type is left unanswered and
        // adds nothing to the list, which then fails to match.
        return dialog.result();
    };
    const int steps = score.GetUndoCount();
    // Triggering a disabled QAction does nothing, so the enabled check tells that case apart from
    // a dialog that failed to open.
    for (QAction* action : {form.APartProperties, form.AStaffProperties, form.AVoiceProperties}) {
        EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
        action->trigger();
    }
    // The replacement holds references to locals of this test and must not outlive it.
    DialogServices() = saved;
    EXPECT_EQ(opened, (std::vector<std::string>{"part", "staff", "voice"}));
    // Each dialog changes one property, so a count of 0 before becomes 3.
    EXPECT_EQ(score.GetUndoCount(), steps + 3);
    EXPECT_EQ(score.GetActivePart()->Name(), "Horn");
    EXPECT_TRUE(score.GetActiveStaff()->Mute());
    EXPECT_EQ(score.GetActiveVoice()->Name(), "Upper");
}

} // namespace
} // namespace qvtest
