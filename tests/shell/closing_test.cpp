// Saving and closing documents: the question before a close and what each
// answer does, Close all, a save that fails, Save on a new document and the
// protection of Save as.
#include "tests/shell/documentfixture.h"

#include "controls/menus/menuitem.h"
#include "platform/base/exception.h"

#include <csignal>
#include <fstream>
#include <iterator>

#include <sys/resource.h>

namespace qvtest {
namespace {

using ClosingTest = DocumentFixture;

// The file names of the reopen list, newest first.
std::vector<std::string> ReopenNames(const qv::TFProgramModule& form) {
    std::vector<std::string> names;
    for (const auto& entry : form.FReopenList) names.push_back(entry.FileName);
    return names;
}

// Each row gives the state before the close, the button pressed, and whether the document is then
// closed and written. A null answer stands for no question at all, so the unmodified row expects
// no box.
TEST_F(ClosingTest, CloseAsksAboutAModifiedDocumentAndFollowsTheAnswer) {
    const struct {
        bool modified;
        const char* answer;
        bool closed;
        bool written;
    } cases[] = {
        {false, nullptr, true, false},
        {true, "BCancel", false, false},
        {true, "BNo", true, false},
        {true, "BYes", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "unmodified");
        auto& form = MakeForm();
        const std::string file = WriteScore("song.sfd");
        ASSERT_TRUE(form.OpenDocument(file, false));
        qv::TFFileEditor* editor = form.FEditors[0];
        bool written = false;
        // The writer is replaced by a flag, which tells a close that saved from one that
        // discarded.
        editor->SaveServices.WriteScore = [&](qv::TQVScore&, const std::string&) { written = true; };
        if (c.modified) editor->QVScore->Changed();
        ASSERT_EQ(editor->Modified, c.modified);
        TBoxAnswers answers(c.answer ? std::vector<std::string>{c.answer} : std::vector<std::string>{});
        form.AClose->trigger();
        EXPECT_EQ(answers.Texts.size(), c.modified ? 1u : 0u);
        EXPECT_EQ(form.FEditors.empty(), c.closed);
        EXPECT_EQ(form.PCFiles->GetPageCount(), c.closed ? 0 : 1);
        EXPECT_EQ(written, c.written);
        // A closed ordinary document goes to the top of the reopen list.
        EXPECT_EQ(ReopenNames(form), c.closed ? std::vector<std::string>{file} : std::vector<std::string>{});
        // After a successful close the editor pointer is no longer used; the checks go through the
        // form.
        if (c.closed) {
            EXPECT_EQ(form.ActiveEditor(), nullptr);
            EXPECT_FALSE(form.AClose->isEnabled());
        }
        // The next row makes its own form, so tabs and reopen list entries of this one cannot
        // count there.
        Form.reset();
    }
}

TEST_F(ClosingTest, ASaveThatFailsKeepsTheDocumentOpen) {
    auto& form = MakeForm();
    ASSERT_TRUE(form.OpenDocument(WriteScore("song.sfd"), false));
    qv::TFFileEditor* editor = form.FEditors[0];
    // The exception takes the place of a failing disk: BYes starts the save, the writer throws,
    // and BOk answers the second box, which has to carry the exception's text. The close is then
    // given up and the document stays modified, so that Save can be tried again.
    editor->SaveServices.WriteScore = [](qv::TQVScore&, const std::string&) { throw qv::EQVError("disk full"); };
    editor->QVScore->Changed();
    TBoxAnswers answers({"BYes", "BOk"});
    form.AClose->trigger();
    ASSERT_EQ(answers.Texts.size(), 2u);
    EXPECT_NE(answers.Texts[1].find("disk full"), std::string::npos) << answers.Texts[1];
    ASSERT_EQ(form.FEditors.size(), 1u);
    EXPECT_TRUE(editor->Modified);
    EXPECT_TRUE(form.ASave->isEnabled());
}

// While it lives, files of this process cannot grow past `bytes`: a disk
// that is full for anything larger.
class TFullDisk {
public:
    // SIGXFSZ is ignored before the limit is lowered, because by default it ends the process when
    // a write passes the limit. Ignored, the write fails with an error instead, which the program
    // can report as it would a full disk.
    explicit TFullDisk(rlim_t bytes) : FSignal(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit limit = FOld;
        // Lowering the soft limit alone leaves the hard limit as it was, so an ordinary process
        // may raise it again in the destructor.
        limit.rlim_cur = bytes;
        // A constructor cannot use ASSERT_TRUE, so the outcome is kept for the test to check
        // before it relies on the limit.
        Set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~TFullDisk() {
        // The limit goes back first, while the signal is still ignored; the other order would
        // leave a moment in which a large write could end the process.
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FSignal);
    }
    bool Set = false;

private:
    rlimit FOld{};
    void (*FSignal)(int);
};

// Two limits separate the two writes of one save. The padded file has over 100000 bytes, so its
// backup copy fits under neither 1000 nor 50000, while the newly written score needs more than
// 1000 but less than 50000. The first round thus fails in both writes and the second in the copy
// alone.
TEST_F(ClosingTest, AFullDiskIsToldUnderTheFilesOwnNamesAndOnlyWhatHappened) {
    auto& form = MakeForm();
    const std::string file = WriteScore("song.sfd");
    ASSERT_TRUE(form.OpenDocument(file, false));
    qv::TFFileEditor* editor = form.FEditors[0];
    // The file on the disk grown, so that its backup copy needs more room
    // than the save.
    std::ofstream(file, std::ios::binary | std::ios::app) << std::string(100000, ' ');
    // Read after the padding, so the later comparison proves that the failed save left the padded
    // file untouched byte for byte.
    const std::string old = ReadBytes(file);
    const std::string copy = FilePath("song.v1.sfb").string();
    // Lists the whole folder, so that a partial copy or a temporary file left behind shows up. The
    // names are sorted because directory_iterator gives no fixed order.
    auto folderNames = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(FilePath("song.sfd").parent_path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };

    // No room for either: one box, for the save, that tells of the copy too;
    // the old file and the document as they were.
    editor->QVScore->Changed();
    {
        TBoxAnswers answers;
        TFullDisk disk(1000);
        ASSERT_TRUE(disk.Set);
        form.ASave->trigger();
        ASSERT_EQ(answers.Texts.size(), 1u);
        const std::string& text = answers.Texts[0];
        EXPECT_NE(text.find("Error writing file \"" + file + "\": "), std::string::npos) << text;
        EXPECT_NE(text.find("The backup copy " + copy + " could not be made (Error writing file \"" + copy + "\": "),
                  std::string::npos)
            << text;
        // The message must name the user's file, not a temporary one used on the way.
        EXPECT_EQ(text.find(".tmp"), std::string::npos) << text;
        EXPECT_EQ(text.find("saved without it"), std::string::npos) << text;
    }
    EXPECT_EQ(ReadBytes(file), old);
    EXPECT_TRUE(editor->Modified);
    EXPECT_EQ(folderNames(), std::vector<std::string>{"song.sfd"});

    // Room for the save, not for the copy: the save is done, then said so.
    {
        TBoxAnswers answers;
        TFullDisk disk(50000);
        ASSERT_TRUE(disk.Set);
        // No new change is needed here, since the failed save left the document modified.
        form.ASave->trigger();
        ASSERT_EQ(answers.Texts.size(), 1u);
        EXPECT_NE(answers.Texts[0].find("The backup copy " + copy + " could not be made (Error writing file \"" +
                                        copy + "\": "),
                  std::string::npos)
            << answers.Texts[0];
        EXPECT_NE(answers.Texts[0].find("; the document is saved without it."), std::string::npos) << answers.Texts[0];
    }
    EXPECT_FALSE(editor->Modified);
    // The padding is gone, which shows that the old file was really replaced and not just reported
    // as saved.
    EXPECT_LT(ReadBytes(file).size(), 50000u);
    EXPECT_EQ(folderNames(), std::vector<std::string>{"song.sfd"});
}

// The answers are used up in the order of the questions: c is discarded, b is cancelled, a is
// discarded. The cancel keeps b open but does not stop the round, so a is still asked about.
TEST_F(ClosingTest, CloseAllKeepsOnlyTheDocumentWhoseQuestionWasCancelled) {
    auto& form = MakeForm();
    for (const char* name : {"a.sfd", "b.sfd", "c.sfd"}) ASSERT_TRUE(form.OpenDocument(WriteScore(name), false));
    for (qv::TFFileEditor* editor : form.FEditors) editor->QVScore->Changed();
    qv::TFFileEditor* second = form.FEditors[1];
    // Asked from the last tab to the first.
    TBoxAnswers answers({"BNo", "BCancel", "BNo"});
    form.ACloseAll->trigger();
    ASSERT_EQ(answers.Texts.size(), 3u);
    EXPECT_NE(answers.Texts[0].find("c.sfd"), std::string::npos) << answers.Texts[0];
    EXPECT_NE(answers.Texts[1].find("b.sfd"), std::string::npos) << answers.Texts[1];
    ASSERT_EQ(form.FEditors.size(), 1u);
    EXPECT_EQ(form.FEditors[0], second);
    EXPECT_EQ(form.ActiveEditor(), second);
    EXPECT_EQ(TabCaptions(), std::vector<std::string>{"b *"});
    // The document closed last stands first: c was closed before a.
    EXPECT_EQ(ReopenNames(form), (std::vector<std::string>{FilePath("a.sfd").string(), FilePath("c.sfd").string()}));
}

// Closed singly, an import leaves the reopen list empty. Close all looks for a score file of the
// same name beside the import: tune.mid is listed as tune.sfd, which exists, and other.mid is left
// out.
TEST_F(ClosingTest, ImportsGoToTheReopenListOnlyThroughCloseAllWhenSaved) {
    auto& form = MakeForm();
    ASSERT_TRUE(form.OpenDocument(WriteMidi("tune.mid"), false));
    form.AClose->trigger();
    EXPECT_TRUE(form.FEditors.empty());
    EXPECT_TRUE(form.FReopenList.empty());

    ASSERT_TRUE(form.OpenDocument(WriteMidi("tune.mid"), false));
    ASSERT_TRUE(form.OpenDocument(WriteMidi("other.mid"), false));
    // "tune.sfd" exists (as if it was saved), "other.sfd" does not.
    WriteScore("tune.sfd");
    form.ACloseAll->trigger();
    EXPECT_TRUE(form.FEditors.empty());
    EXPECT_EQ(ReopenNames(form), std::vector<std::string>{FilePath("tune.sfd").string()});
}

TEST_F(ClosingTest, SaveAsksForANameOnceThenWritesWithoutAsking) {
    auto& form = MakeForm();
    qv::TFFileEditor* editor = form.NewDefaultDocument();
    int asked = 0;
    std::vector<std::string> written;
    editor->SaveServices.ChooseFile = [&](qv::TFFileEditor::TSaveRequest& request) {
        ++asked;
        request.FileName = FilePath("named.sfd").string();
        request.FilterIndex = qv::TFFileEditor::sfNative;
        return true;
    };
    // Nothing reaches the disk here; the recorded names show where each save would go.
    editor->SaveServices.WriteScore = [&](qv::TQVScore&, const std::string& name) { written.push_back(name); };
    editor->QVScore->Changed();
    form.ASave->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(TabCaptions(), std::vector<std::string>{"named"});
    // Windows > Files names it as its tab does.
    ASSERT_NE(form.WindowItemOf(editor), nullptr);
    EXPECT_EQ(form.WindowItemOf(editor)->Caption().toStdString(), "named");
    EXPECT_FALSE(form.ASave->isEnabled());
    editor->QVScore->Changed();
    EXPECT_EQ(TabCaptions(), std::vector<std::string>{"named *"});
    form.ASave->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(written, (std::vector<std::string>{FilePath("named.sfd").string(), FilePath("named.sfd").string()}));
}

// A new score saved as a score file and then exported as MusicXML keeps the
// score file: Save (Ctrl+S) writes it without asking for a name again.
TEST_F(ClosingTest, SaveAfterSaveAsWritesTheScoreFileAnExportLeavesItSo) {
    auto& form = MakeForm();
    qv::TFFileEditor* editor = form.NewDefaultDocument();
    // One answer for each Save as, first the score file and then the export.
    std::deque<std::pair<std::string, int>> answers = {{FilePath("tune.sfd").string(), qv::TFFileEditor::sfNative},
                                                       {FilePath("tune.xml").string(), qv::TFFileEditor::sfMusicXML}};
    int asked = 0;
    editor->SaveServices.ChooseFile = [&](qv::TFFileEditor::TSaveRequest& request) {
        ++asked;
        // A question beyond the two prepared ones is cancelled but still counted, so the check of
        // asked after the last Save would reveal it.
        if (answers.empty()) return false;
        std::tie(request.FileName, request.FilterIndex) = answers.front();
        answers.pop_front();
        return true;
    };
    std::vector<std::string> written;
    editor->SaveServices.WriteScore = [&](qv::TQVScore&, const std::string& name) { written.push_back(name); };
    form.ASaveAs->trigger();
    form.ASaveAs->trigger();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(fs::is_regular_file(FilePath("tune.xml")));
    EXPECT_EQ(TabCaptions(), std::vector<std::string>{"tune"});
    editor->QVScore->Changed();
    TBoxAnswers boxes;
    form.ASave->trigger();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(boxes.Texts.empty());
    // Two entries, from the first Save as and from the last Save. The export does not pass through
    // WriteScore, so tune.xml is looked for on the disk instead.
    EXPECT_EQ(written, (std::vector<std::string>{FilePath("tune.sfd").string(), FilePath("tune.sfd").string()}));
    EXPECT_FALSE(editor->Modified);
}

// A name typed with another format's extension is written in that format,
// whatever type the dialog had chosen: "x.xml" is MusicXML, not "x.sfd".
TEST_F(ClosingTest, SaveAsWritesTheFormatTheTypedNameSays) {
    auto& form = MakeForm();
    qv::TFFileEditor* editor = form.NewDefaultDocument();
    editor->SaveServices.ChooseFile = [&](qv::TFFileEditor::TSaveRequest& request) {
        request.FileName = FilePath("x.xml").string();
        // The chosen type contradicts the extension on purpose, and the extension has to win.
        request.FilterIndex = qv::TFFileEditor::sfNative;
        return true;
    };
    std::vector<std::string> written;
    editor->SaveServices.WriteScore = [&](qv::TQVScore&, const std::string& name) { written.push_back(name); };
    form.ASaveAs->trigger();
    EXPECT_TRUE(written.empty());
    EXPECT_FALSE(fs::exists(FilePath("x.sfd")));
    ASSERT_TRUE(fs::is_regular_file(FilePath("x.xml")));
    std::ifstream in(FilePath("x.xml"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<score-partwise"), std::string::npos);
}

TEST_F(ClosingTest, SaveAsOfAProtectedDocumentIsRefusedSaveWrites) {
    auto& form = MakeForm();
    ASSERT_TRUE(form.OpenDocument(WriteScore("locked.sfd"), false));
    qv::TFFileEditor* editor = form.FEditors[0];
    editor->QVScore->SetProtected(true);
    editor->Modified = true;
    int asked = 0, written = 0;
    // The comma counts the call and then answers false, as a cancelled dialog would.
    editor->SaveServices.ChooseFile = [&](qv::TFFileEditor::TSaveRequest&) { return ++asked, false; };
    editor->SaveServices.WriteScore = [&](qv::TQVScore&, const std::string&) { ++written; };
    {
        TBoxAnswers answers;
        form.ASaveAs->trigger();
        ASSERT_EQ(answers.Texts.size(), 1u);
        EXPECT_NE(answers.Texts[0].find("protected"), std::string::npos) << answers.Texts[0];
    }
    // The refusal comes before the question for a name, so the dialog is not reached.
    EXPECT_EQ(asked, 0);
    form.ASave->trigger();
    EXPECT_EQ(written, 1);
}

TEST_F(ClosingTest, CloseEditorClosesThatDocumentWithoutTheReopenList) {
    auto& form = MakeForm();
    ASSERT_TRUE(form.OpenDocument(WriteScore("a.sfd"), false));
    ASSERT_TRUE(form.OpenDocument(WriteScore("b.sfd"), false));
    qv::TFFileEditor* first = form.FEditors[0];
    EXPECT_TRUE(form.CloseEditor(first));
    // The same pointer given again is answered with false, as it no longer belongs to an open
    // document.
    EXPECT_FALSE(form.CloseEditor(first));
    EXPECT_EQ(TabCaptions(), std::vector<std::string>{"b"});
    EXPECT_TRUE(form.FReopenList.empty());
    // Close without a document does nothing.
    form.ACloseExecute();
    // The call above closed b.sfd, so this one and the next run with no document. The method is
    // called directly because AClose is disabled then, and triggering a disabled action runs
    // nothing.
    form.ACloseExecute();
    form.ACloseExecute();
    EXPECT_TRUE(form.FEditors.empty());
}

} // namespace
} // namespace qvtest
