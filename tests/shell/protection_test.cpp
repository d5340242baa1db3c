// The edit lock of a document: setting it, removing it with the password
// (any letter case), a wrong password, and the lesson commands.
#include "tests/shell/commandfixture.h"

#include "model/movement.h"
#include "model/score.h"

namespace qvtest {
namespace {

using namespace qv;
using ProtectionTest = CommandFixture;

// The main form's lock and lesson actions are triggered here as a user would trigger them, with
// the dialogs replaced by callbacks that hand out prepared answers and note what they were asked.
// The outcome is then read from the score (its lock, its modified flag, its pieces) and from the
// message boxes the fixture collects. Both tests work on a single document from start to end, so
// each step begins with the lock and the pieces that the step before it left.
const char* const ProtectionProtectedText = "The document is protected against changes.";
const char* const ProtectionWrongPassword = "The password is wrong. The document stays protected.";

TEST_F(ProtectionTest, PasswordsLockAndUnlockTheDocument) {
    TFProgramModule& form = MakeCommandForm();
    std::vector<std::string> typed; // what the user types, first first
    int asked = 0;
    // Each call hands out the next entry of typed, and a call past its end returns false, which is
    // Cancel. With {"FIRST"} the first question gets FIRST and the second is cancelled.
    form.Dialogs.Protect = [&](std::string& password) {
        EXPECT_TRUE(password.empty()) << "the field starts empty";
        if (asked >= static_cast<int>(typed.size())) return false; // Cancel
        password = typed[asked++];
        return true;
    };
    TFFileEditor& editor = AddDocument();
    TQVScore& score = *editor.QVScore;
    EXPECT_FALSE(form.IsDocumentProtected(true));

    // The steps depend on their order. Setting over an existing lock asks twice, first for the
    // current password and then for the new one. With the lock at "first", {"second", "third"}
    // fails at its first answer, while {"First", "second"} passes because case is ignored, and
    // leaves "second" as the password.
    const struct {
        const char* step;
        QAction* action;
        std::vector<std::string> passwords; // typed in turn; fewer than asked: Cancel
        bool protectedAfter;
        bool modified;
        const char* message; // nullptr: none
    } steps[] = {
        {"set", form.ASetProtect, {"Secret"}, true, true, nullptr},
        {"wrong password", form.AResetProtect, {"Secrets"}, true, false, ProtectionWrongPassword},
        {"cancel", form.AResetProtect, {}, true, false, nullptr},
        {"other letter case", form.AResetProtect, {"sECRET"}, false, true, nullptr},
        {"set again, empty", form.ASetProtect, {""}, true, true, nullptr},
        {"reset with empty field", form.AResetProtect, {""}, false, true, nullptr},
        {"set", form.ASetProtect, {"first"}, true, true, nullptr},
        {"set over a set lock, the current one wrong", form.ASetProtect, {"second", "third"}, true, false,
         ProtectionWrongPassword},
        {"set over a set lock, cancelled at the current one", form.ASetProtect, {}, true, false, nullptr},
        {"set over a set lock, cancelled at the new one", form.ASetProtect, {"FIRST"}, true, false, nullptr},
        {"the old password still fits after those", form.AResetProtect, {"first"}, false, true, nullptr},
        {"set", form.ASetProtect, {"first"}, true, true, nullptr},
        {"set over a set lock, the current one given", form.ASetProtect, {"First", "second"}, true, true, nullptr},
        {"the old password no longer fits", form.AResetProtect, {"first"}, true, false, ProtectionWrongPassword},
        {"the new one does", form.AResetProtect, {"second"}, false, true, nullptr},
        {"cancel at set", form.ASetProtect, {}, false, false, nullptr},
    };
    for (const auto& step : steps) {
        typed = step.passwords;
        asked = 0;
        // Cleared before each step, so that the flag read afterwards tells of this step alone.
        // Wrong passwords and cancelled dialogs must leave it false.
        score.SetModified(false);
        step.action->trigger();
        EXPECT_EQ(score.Protected(), step.protectedAfter) << step.step;
        EXPECT_EQ(score.Modified(), step.modified) << step.step;
        const std::vector<std::string> shown = TakeBoxTexts();
        if (step.message)
            EXPECT_EQ(shown, std::vector<std::string>{step.message}) << step.step;
        else
            EXPECT_TRUE(shown.empty()) << step.step;
        // Asked with false the guard must stay silent: a box shown here would turn up among the
        // texts of the next step.
        EXPECT_EQ(form.IsDocumentProtected(false), score.Protected()) << step.step;
        EXPECT_EQ(form.IsDocumentProtected(editor), score.Protected()) << step.step;
    }
    // The guard's message when asked to show it.
    form.ASetProtect->trigger(); // cancelled: nothing typed
    // The trigger above found typed empty, so it set no lock. The document is still unlocked, and
    // one password is enough now.
    typed = {"x"};
    asked = 0;
    form.ASetProtect->trigger();
    ASSERT_TRUE(score.Protected());
    EXPECT_TRUE(form.IsDocumentProtected(true));
    // A single box is expected, which counts on the loop having taken the boxes of its steps.
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Caption, "Protected document");
    EXPECT_EQ(Boxes[0].Text, ProtectionProtectedText);
}

// The dialogs' callbacks note their caption and lesson flag. The lengths of these lists later show
// whether a refused command got as far as its dialog.
TEST_F(ProtectionTest, LessonCommandsAddDeleteAndShowPieces) {
    TFProgramModule& form = MakeCommandForm();
    form.AAddLesson->setText("Add lesson");
    form.ALessonProperties->setText("Lesson properties");
    std::vector<std::pair<std::string, bool>> newAsked, propertiesAsked;
    bool answer = true;
    form.Dialogs.NewPiece = [&](const std::string& caption, bool lesson, TQVApplySettings<TQVPiece>& apply) {
        newAsked.emplace_back(caption, lesson);
        // Muting serves as a mark: the new piece is mute only if the command ran the settings
        // handed back by the dialog.
        apply = [](TQVPiece& piece) { piece.SetMute(true); };
        return answer;
    };
    form.Dialogs.PieceProperties = [&](TQVScore&, TQVPiece&, const std::string& caption, bool lesson) {
        propertiesAsked.emplace_back(caption, lesson);
    };
    TFFileEditor& editor = AddDocument();
    editor.SetLesson(true);
    TQVScore& score = *editor.QVScore;
    ASSERT_EQ(score.GetPieceCount(), 1);

    form.AAddLesson->trigger();
    ASSERT_EQ(newAsked.size(), 1u);
    // The caption is the action's own text, set at the start of the test.
    EXPECT_EQ(newAsked[0], std::make_pair(std::string("Add lesson"), true));
    ASSERT_EQ(score.GetPieceCount(), 2);
    EXPECT_TRUE(score.GetPiece(1)->Mute());
    answer = false; // Cancel adds nothing
    form.AAddLesson->trigger();
    EXPECT_EQ(score.GetPieceCount(), 2);

    form.ALessonProperties->trigger();
    ASSERT_EQ(propertiesAsked.size(), 1u);
    EXPECT_EQ(propertiesAsked[0], std::make_pair(std::string("Lesson properties"), true));

    form.ADeleteLesson->trigger();
    EXPECT_EQ(score.GetPieceCount(), 1);
    form.ADeleteLesson->trigger(); // the last piece stays
    EXPECT_EQ(score.GetPieceCount(), 1);

    // Locked: each refuses with the guard's message.
    score.SetProtected(true);
    // Back to accepting, so that an unchanged piece count below comes from the lock and not from a
    // cancelled dialog.
    answer = true;
    for (QAction* action : {form.AAddLesson, form.ADeleteLesson, form.ALessonProperties}) action->trigger();
    EXPECT_EQ(TakeBoxTexts(), std::vector<std::string>(3, ProtectionProtectedText));
    // Still two, the accepted and the cancelled request from before the lock: the guard comes
    // ahead of the dialog.
    EXPECT_EQ(newAsked.size(), 2u);
    EXPECT_EQ(propertiesAsked.size(), 1u);
    EXPECT_EQ(score.GetPieceCount(), 1);
}

} // namespace
} // namespace qvtest
