// The example scores: Help > Examples by language, File > Examples from
// the user's example folder.
#include "controls/language/languageswitch.h"
#include "controls/menus/menuitem.h"
#include "editor/document/fileeditor.h"
#include "playback/transport/playbackmodule.h"
#include "tests/shell/documentfixture.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

class ExamplesTest : public qvtest::DocumentFixture {
protected:
    std::string ExamplesFile(const char* code) const {
        return std::string(QV_PROGRAM_DIR) + "/DemoFiles/Examples." + code + ".sfd";
    }
    std::vector<std::string> OpenFileNames() {
        std::vector<std::string> names;
        for (qv::TFFileEditor* editor : Form->FEditors) names.push_back(fs::path(editor->FileName).filename().string());
        return names;
    }
};

TEST_F(ExamplesTest, LanguageScoreOrTheEnglishOne) {
    ASSERT_TRUE(fs::is_regular_file(ExamplesFile("ENU")));
    qv::TFProgramModule& form = MakeForm();
    form.LanguageSwitch()->SetProgramLanguage("DEU");
    form.AExamples->trigger(); // no German score: the English one
    EXPECT_EQ(OpenFileNames(), (std::vector<std::string>{"Examples.ENU.sfd"}));
    ASSERT_NE(form.ActiveEditor(), nullptr);
    EXPECT_GT(form.ActiveEditor()->QVScore->GetPieceCount(), 0);

    // With a German score beside it, that one.
    const std::string german = ExamplesFile("DEU");
    fs::copy_file(ExamplesFile("ENU"), german, fs::copy_options::overwrite_existing);
    struct TRemove {
        std::string File;
        ~TRemove() { std::error_code e; fs::remove(File, e); }
    } remove{german};
    form.AExamples->trigger();
    EXPECT_EQ(OpenFileNames(), (std::vector<std::string>{"Examples.ENU.sfd", "Examples.DEU.sfd"}));
}

TEST_F(ExamplesTest, FileExamplesOpensTheChosenFilesInOrder) {
    qv::TFProgramModule& form = MakeForm();
    const std::string b = WriteScore("b.sfd"), a = WriteScore("a.sfd");
    std::string folder;
    std::vector<std::string> chosen = {b, a};
    form.ChooseOpenFiles = [&](const std::string& start, const std::string&, bool multiple) {
        folder = start;
        EXPECT_TRUE(multiple);
        return chosen;
    };
    ASSERT_NE(form.MIFExamples, nullptr);
    form.MIFExamples->Click();
    EXPECT_EQ(fs::path(folder).filename(), "Quavertone Calvero 7.x");
    EXPECT_EQ(OpenFileNames(), (std::vector<std::string>{"b.sfd", "a.sfd"}));
    EXPECT_FALSE(form.PlaybackModule()->Playing());
    chosen.clear(); // cancelled: nothing more
    form.MIFExamples->Click();
    EXPECT_EQ(OpenFileNames().size(), 2u);
}

} // namespace
