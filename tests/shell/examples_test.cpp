// The example scores: Help > Examples by language, File > Examples from
// the user's example folder.
#include "controls/globals/globals.h"
#include "controls/help/xmlhelp.h"
#include "controls/language/languageswitch.h"
#include "controls/menus/menuitem.h"
#include "editor/document/fileeditor.h"
#include "playback/transport/playbackmodule.h"
#include "tests/setup/execanswer.h"
#include "tests/shell/documentfixture.h"

#include <QDir>
#include <QFileDialog>

#include <filesystem>
#include <fstream>
#include <sstream>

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
    ProgramDir = ProgramDirWithLanguages({"DEU"});
    qv::TFProgramModule& form = MakeForm();
    form.LanguageSwitch()->SetProgramLanguage("DEU");
    const std::vector<std::string> keysWithoutScore = form.HHelper->Topics();
    form.AExamples->trigger(); // no German score: the English one
    EXPECT_EQ(OpenFileNames(), (std::vector<std::string>{"Examples.ENU.sfd"}));
    EXPECT_NE(form.HHelper->Topics(), keysWithoutScore) << "the keys panel follows";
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

// The bytes of a file.
std::string Contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The program's example score is never written over: every command that
// asks for a file name starts in the documents folder, Save and the save
// before a close go to Save As, and a second Help > Examples finds the
// score open.
TEST_F(ExamplesTest, TheProgramsExampleIsSavedAsANewFileInTheDocumentsFolder) {
    ProgramDir = ProgramDirWithout({"DemoFiles"});
    fs::create_directories(ProgramDir + "DemoFiles");
    const std::string example = ProgramDir + "DemoFiles/Examples.ENU.sfd";
    fs::copy_file(WriteScore("example.sfd"), example);
    const std::string original = Contents(example);
    const fs::path documents = qv::GetMyDocumentsPath();
    ASSERT_FALSE(documents.empty());

    qv::TFProgramModule& form = MakeForm();
    form.AExamples->trigger();
    ASSERT_EQ(form.FEditors.size(), 1u);
    qv::TFFileEditor* editor = form.FEditors[0];
    std::vector<std::string> proposed;
    std::string chosen; // empty: the dialog is cancelled
    editor->SaveServices.ChooseFile = [&](qv::TFFileEditor::TSaveRequest& request) {
        proposed.push_back(request.FileName);
        if (chosen.empty()) return false;
        request.FileName = chosen;
        request.FilterIndex = qv::TFFileEditor::sfNative;
        return true;
    };
    std::vector<std::string> written;
    editor->SaveServices.WriteScore = [&](qv::TQVScore&, const std::string& name) { written.push_back(name); };
    editor->QVScore->Changed();

    const struct {
        const char* command;
        std::function<void()> run;
    } commands[] = {
        {"Save", [&] { form.ASave->trigger(); }},
        {"Save as", [&] { form.ASaveAs->trigger(); }},
        {"Export image", [&] { form.AExportImage->trigger(); }},
        {"Export audio", [&] { form.AExportAudio->trigger(); }},
        {"Close, saving", [&] {
             AnswerBoxes({qv::mrYes});
             form.AClose->trigger();
         }},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.command);
        proposed.clear();
        c.run();
        ASSERT_EQ(proposed.size(), 1u);
        EXPECT_EQ(fs::path(proposed[0]).parent_path(), documents) << proposed[0];
        EXPECT_EQ(fs::path(proposed[0]).stem().stem().string(), "Examples");
    }
    EXPECT_TRUE(written.empty());
    ASSERT_EQ(form.FEditors.size(), 1u) << "the cancelled save keeps it open";

    form.AExamples->trigger();
    EXPECT_EQ(form.FEditors.size(), 1u) << "a second Help > Examples finds it open";

    chosen = FilePath("mine.sfd").string();
    form.ASave->trigger();
    EXPECT_EQ(written, std::vector<std::string>{chosen});
    EXPECT_EQ(editor->FileName, chosen);
    EXPECT_EQ(Contents(example), original);
    // From now on it is the user's own score.
    editor->QVScore->Changed();
    proposed.clear();
    form.ASave->trigger();
    EXPECT_TRUE(proposed.empty());
    EXPECT_EQ(written, (std::vector<std::string>{chosen, chosen}));
}

// A new user's documents folder may not exist yet: the Save As dialog is
// opened there all the same (the folder is made), and accepting the name it
// shows writes the score there, never to a name taken from the working
// folder.
TEST_F(ExamplesTest, SaveAsIntoADocumentsFolderThatDoesNotExistYet) {
    const fs::path documents = Folder / "my documents";
    {
        std::ofstream dirs(Folder / "config" / "user-dirs.dirs");
        dirs << "XDG_DOCUMENTS_DIR=\"" << documents.string() << "\"\n";
    }
    ASSERT_EQ(fs::path(qv::GetMyDocumentsPath()), documents);
    ASSERT_FALSE(fs::exists(documents));

    qv::TFProgramModule& form = MakeForm();
    form.AExamples->trigger();
    ASSERT_EQ(form.FEditors.size(), 1u);
    qv::TFFileEditor* editor = form.FEditors[0];
    const std::string original = Contents(ExamplesFile("ENU"));
    editor->QVScore->Changed();
    QString shownIn;
    {
        qvtest::TExecAnswer answer([&](QDialog& dialog) {
            auto* files = dynamic_cast<QFileDialog*>(&dialog);
            if (!files) return int(QDialog::Rejected);
            shownIn = files->directory().absolutePath();
            return int(QDialog::Accepted);
        });
        AnswerBoxes({qv::mrOk});
        form.ASaveAs->trigger();
    }
    EXPECT_TRUE(BoxTexts.empty()) << "a box: " << BoxTexts.front();
    EXPECT_EQ(fs::path(shownIn.toStdString()), documents);
    const fs::path saved = documents / "Examples.ENU.sfd";
    EXPECT_TRUE(fs::is_regular_file(saved));
    EXPECT_EQ(editor->FileName, saved.string());
    EXPECT_FALSE(editor->Modified);
    EXPECT_EQ(Contents(ExamplesFile("ENU")), original);
}

// A new user has no documents folder yet: File > Examples and Save As of a
// new score both open their dialogs in it (made, never the working
// folder), and the example folder made for File > Examples holds the
// program's example score.
TEST_F(ExamplesTest, DialogsStartInTheDocumentsFolderMadeWhenMissing) {
    const fs::path documents = Folder / "new documents";
    {
        std::ofstream dirs(Folder / "config" / "user-dirs.dirs");
        dirs << "XDG_DOCUMENTS_DIR=\"" << documents.string() << "\"\n";
    }
    ASSERT_EQ(fs::path(qv::GetMyDocumentsPath()), documents);
    qv::TFProgramModule& form = MakeForm();
    const struct {
        const char* Command;
        std::function<void()> Run;
        fs::path Folder;
        QStringList Listed;
    } cases[] = {
        {"File > Examples", [&] { form.MIFExamples->Click(); }, documents / "Quavertone Calvero 7.x",
         {"Examples.ENU.sfd"}},
        {"Save As of a new score",
         [&] {
             form.NewDefaultDocument();
             form.ASaveAs->trigger();
         },
         documents, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Command);
        fs::remove_all(documents);
        QString shownIn;
        QStringList listed;
        {
            qvtest::TExecAnswer answer([&](QDialog& dialog) {
                if (auto* files = dynamic_cast<QFileDialog*>(&dialog)) {
                    shownIn = files->directory().absolutePath();
                    listed = files->directory().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
                }
                return int(QDialog::Rejected);
            });
            c.Run();
        }
        EXPECT_EQ(fs::path(shownIn.toStdString()), c.Folder);
        EXPECT_TRUE(fs::is_directory(c.Folder));
        EXPECT_EQ(listed, c.Listed);
    }
}

} // namespace
