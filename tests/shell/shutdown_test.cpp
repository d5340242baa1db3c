// The close query over modified documents.
#include "tests/shell/shellfixture.h"

#include <QCloseEvent>

namespace qvtest {

using ShutdownTest = ShellFixture;

TEST_F(ShutdownTest, UnmodifiedDocumentsCloseWithoutAQuestion) {
    auto& form = MakeForm();
    AddDocument("a.sfd", false);
    AddDocument("b.sfd", false);
    form.show();
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(BoxTexts.empty());
}

// Answers, last tab first, and whether the program may end.
TEST_F(ShutdownTest, AsksAboutModifiedDocumentsLastFirst) {
    struct Case {
        const char* Name;
        std::deque<int> Answers;
        bool Closes;
        size_t Asked;
    } cases[] = {
        // Cancel on the last tab: nothing else is asked, nothing closes.
        {"cancel on the last", {qv::mrCancel}, false, 1},
        {"no to both", {qv::mrNo, qv::mrNo}, true, 2},
        // Yes saves the document under its name.
        {"yes and no", {qv::mrYes, qv::mrNo}, true, 2},
        {"no, then cancel", {qv::mrNo, qv::mrCancel}, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Form.reset();
        BoxTexts.clear();
        auto& form = MakeForm();
        AddDocument("first.sfd", true);
        auto& second = AddDocument("second.sfd", true);
        AddDocument("clean.sfd", false);
        form.show();
        AnswerBoxes(c.Answers);
        EXPECT_EQ(form.close(), c.Closes);
        EXPECT_EQ(BoxTexts.size(), c.Asked);
        EXPECT_EQ(form.FEditors.size(), 3u);  // nothing was closed by the query
        if (c.Answers.front() == qv::mrYes) {
            EXPECT_TRUE(std::filesystem::exists(FilePath("second.sfd")));
            EXPECT_FALSE(second.Modified);
        }
        if (!c.Closes) EXPECT_TRUE(form.isVisible());
    }
}

// A Yes whose save fails keeps the document and the program open.
TEST_F(ShutdownTest, AFailedSaveKeepsTheProgramOpen) {
    auto& form = MakeForm();
    auto& editor = AddDocument("piece.sfd", true);
    // Its file can no longer be written: a folder took its place.
    std::filesystem::remove(FilePath("piece.sfd"));
    std::filesystem::create_directories(FilePath("piece.sfd") / "inside");
    form.show();
    // Yes to the question, Ok to the save error.
    AnswerBoxes({qv::mrYes, qv::mrOk, qv::mrOk});
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(editor.Modified);
    EXPECT_EQ(form.FEditors.size(), 1u);
}

// A never saved document answered Yes goes to Save As; cancelling that
// dialog cancels the quit.
TEST_F(ShutdownTest, CancelledSaveAsCancelsTheQuit) {
    auto& form = MakeForm();
    auto& editor = AddDocument("Untitled.sfd", true, false);
    int asked = 0;
    editor.SaveServices.ChooseFile = [&asked](qv::TFFileEditor::TSaveRequest&) {
        ++asked;
        return false;
    };
    form.show();
    AnswerBoxes({qv::mrYes});
    EXPECT_FALSE(form.close());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(form.isVisible());
}

} // namespace qvtest
