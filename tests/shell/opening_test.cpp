// Opening documents into tabs: the Open command, a file already open, files
// that cannot be opened, imports, new documents and the drum map.
#include "tests/shell/documentfixture.h"

#include "editor/shell/midiimport.h"
#include "model/drummapfile.h"

#include <QPointer>
#include <QTimer>

#include <fstream>

namespace qvtest {
namespace {

using OpeningTest = DocumentFixture;

TEST_F(OpeningTest, OpenCommandOpensTheChosenFilesInOrderTheLastActive) {
    auto& form = MakeForm();
    const std::vector<std::string> files = {WriteScore("one.sfd"), WriteScore("two.sfd"), WriteScore("three.sfd")};
    int asked = 0;
    form.ChooseOpenFiles = [&](const std::string&, const std::string&, bool multiple) {
        ++asked;
        EXPECT_TRUE(multiple);
        return files;
    };
    form.AOpen->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(TabCaptions(), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(ActiveTab(), 2);
    ASSERT_EQ(form.FEditors.size(), 3u);
    for (qv::TFFileEditor* editor : form.FEditors) {
        EXPECT_TRUE(editor->HasFileName);
        EXPECT_EQ(editor->DocumentKind, 0);
        EXPECT_FALSE(editor->Modified);
        // The client panel lives in the document's tab.
        EXPECT_EQ(editor->PClient->parentWidget(), form.SheetOf(editor));
    }
    EXPECT_EQ(form.FActiveEditor, form.FEditors[2]);
    EXPECT_TRUE(form.PCFiles->isVisibleTo(&form));
    SaveShellGrab(form, "shell-three-documents");

    // Cancel in the dialog opens nothing.
    form.ChooseOpenFiles = [](const std::string&, const std::string&, bool) { return std::vector<std::string>{}; };
    form.AOpen->trigger();
    EXPECT_EQ(form.FEditors.size(), 3u);
}

TEST_F(OpeningTest, AFileAlreadyOpenIsActivatedOrReloadedAfterTheQuestion) {
    auto& form = MakeForm();
    const std::string first = WriteScore("first.sfd");
    const std::string second = WriteScore("second.sfd");
    ASSERT_TRUE(form.OpenDocument(first, false));
    ASSERT_TRUE(form.OpenDocument(second, false));
    qv::TFFileEditor* firstEditor = form.FEditors[0];

    // Ask false, and the same file under another spelling of its path.
    EXPECT_TRUE(form.OpenDocument(FilePath("../files/first.sfd").string(), false));
    EXPECT_EQ(form.FEditors.size(), 2u);
    EXPECT_EQ(ActiveTab(), 0);

    form.PCFiles->SetActivePage(form.SheetOf(form.FEditors[1]));
    const struct {
        const char* answer;
        bool reloaded;
    } cases[] = {{"BNo", false}, {"BYes", true}};
    for (const auto& c : cases) {
        firstEditor->Modified = true;
        TBoxAnswers answers({c.answer});
        EXPECT_TRUE(form.OpenDocument(first, true));
        ASSERT_EQ(answers.Texts.size(), 1u) << c.answer;
        EXPECT_NE(answers.Texts[0].find("is open already"), std::string::npos) << answers.Texts[0];
        EXPECT_EQ(firstEditor->Modified, !c.reloaded) << c.answer;
        // The active tab stays, and no document is added.
        EXPECT_EQ(ActiveTab(), 1) << c.answer;
        EXPECT_EQ(form.FEditors.size(), 2u) << c.answer;
    }
}

TEST_F(OpeningTest, FilesThatCannotBeOpenedLeaveNoTabAndShowWhy) {
    auto& form = MakeForm();
    // A score file cut in the middle of its data is not opened in part.
    WriteTestScore(FilePath("whole.sfd"), 2);
    std::ifstream whole(FilePath("whole.sfd"), std::ios::binary);
    const std::string scoreBytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    const struct {
        std::string name;
        std::string message;
    } cases[] = {
        {FilePath("missing.sfd").string(), "Wrong file name!"},
        {FilePath("").string(), "is a folder"},
        {WriteBytes("damaged.sfd", std::string(300, '\x7F')), "This is not Brasvel file"},
        {WriteBytes("empty.sfd", ""), "The file is empty: it holds no score"},
        {WriteBytes("cut.sfd", scoreBytes.substr(0, scoreBytes.size() / 2)),
         "(it is damaged or cut short); a damaged score file is not opened"},
        // No import options are asked for a file that is no MIDI file.
        {WriteBytes("empty.mid", ""), "The file is empty: it is not a MIDI file."},
        {WriteBytes("text.mid", "Hello, this is text"), "This is not a MIDI file"},
        {WriteBytes("text.gp4", "Hello, this is text"), "not a Guitar Pro file"},
    };
    int importDialogs = 0;
    form.Dialogs.ImportMIDI = [&](qv::TQVMidiImportOptions&) { return ++importDialogs, true; };
    for (const auto& c : cases) {
        TBoxAnswers answers;
        EXPECT_FALSE(form.OpenDocument(c.name, false)) << c.name;
        ASSERT_EQ(answers.Texts.size(), 1u) << c.name;
        EXPECT_EQ(answers.Texts[0].rfind("Quavertone:", 0), 0u) << answers.Texts[0];
        // The message names the file and why it cannot be opened.
        const std::string shown = fs::absolute(c.name).lexically_normal().string();
        EXPECT_NE(answers.Texts[0].find(shown.substr(0, shown.find_last_not_of('/') + 1)), std::string::npos)
            << answers.Texts[0];
        EXPECT_NE(answers.Texts[0].find(c.message), std::string::npos) << answers.Texts[0];
        EXPECT_EQ(form.PCFiles->GetPageCount(), 0) << c.name;
        EXPECT_TRUE(form.FEditors.empty()) << c.name;
        EXPECT_EQ(form.ActiveEditor(), nullptr) << c.name;
    }
    EXPECT_EQ(importDialogs, 0);
    // The form made for the damaged file is gone too: only the main form's
    // own children remain.
    for (QObject* child : form.children()) EXPECT_EQ(dynamic_cast<qv::TFFileEditor*>(child), nullptr);
}

// A score of the older file layout cut short is refused through File > Open
// with the message of a cut score, and nothing opens; whole, it opens.
TEST_F(OpeningTest, AnOlderLayoutScoreCutShortIsNotOpened) {
    std::ifstream seed(fs::path(QV_TEST_DATA_DIR) / "fuzz" / "legacy-245.sfd", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(seed)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 886u);
    auto& form = MakeForm();
    std::vector<std::string> chosen;
    form.ChooseOpenFiles = [&](const std::string&, const std::string&, bool) { return chosen; };
    chosen = {WriteBytes("cut.sfd", bytes.substr(0, 310))};
    {
        TBoxAnswers answers;
        form.AOpen->trigger();
        ASSERT_EQ(answers.Texts.size(), 1u);
        EXPECT_NE(answers.Texts[0].find("(it is damaged or cut short); a damaged score file is not opened"),
                  std::string::npos)
            << answers.Texts[0];
        EXPECT_NE(answers.Texts[0].find("cut.sfd"), std::string::npos) << answers.Texts[0];
    }
    EXPECT_EQ(form.PCFiles->GetPageCount(), 0);
    EXPECT_TRUE(form.FEditors.empty());

    chosen = {WriteBytes("whole.sfd", bytes)};
    {
        TBoxAnswers answers;
        form.AOpen->trigger();
        EXPECT_TRUE(answers.Texts.empty());
    }
    EXPECT_EQ(TabCaptions(), std::vector<std::string>{"whole"});
}

// A damaged MIDI file of the public test files opens with one message
// box; its long path stays on the line of the words that name it, no line
// of the box standing alone before it.
TEST_F(OpeningTest, ADamagedMidiFileIsSaidInOneBoxTheFileBesideItsWords) {
    const fs::path folder = fs::path(QV_SOURCE_DIR) / ".." / "shared" / "midi-testfiles" / "midi";
    const fs::path damaged = folder / "test-corrupt-file-missing-byte.mid";
    if (!fs::is_regular_file(damaged)) GTEST_SKIP() << "the MIDI test files are not at " << folder.string();
    auto& form = MakeForm();
    form.Dialogs.ImportMIDI = [](qv::TQVMidiImportOptions&) { return true; };
    std::vector<std::vector<std::string>> boxes;
    QPointer<QWidget> last;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = dynamic_cast<qv::TFMessageBlock*>(QApplication::activeModalWidget());
        if (!box || box == last) return;
        last = box;
        boxes.push_back(box->Lines());
        box->Buttons().front()->click();
    });
    poll.start(5);
    ASSERT_TRUE(form.OpenDocument(damaged.string(), false));
    poll.stop();
    ASSERT_EQ(boxes.size(), 1u);
    const std::string path = fs::absolute(damaged).lexically_normal().string();
    ASSERT_FALSE(boxes[0].empty());
    EXPECT_NE(boxes[0][0].find(path), std::string::npos) << boxes[0][0];
    EXPECT_NE(boxes[0][0].rfind("The file", 0), std::string::npos) << boxes[0][0];
}

TEST_F(OpeningTest, AMidiFileOpensAsANewImportedDocumentEachTime) {
    auto& form = MakeForm();
    const std::string midi = WriteMidi("song.mid");
    const std::string capitals = WriteMidi("LOUD.MID");
    ASSERT_TRUE(form.OpenDocument(midi, false));
    ASSERT_TRUE(form.OpenDocument(midi, false));
    ASSERT_TRUE(form.OpenDocument(capitals, true));
    ASSERT_EQ(form.FEditors.size(), 3u);
    for (qv::TFFileEditor* editor : form.FEditors) {
        EXPECT_EQ(editor->DocumentKind, 1);
        // Save asks where: the import never overwrites "song.sfd" unasked.
        EXPECT_FALSE(editor->HasFileName);
        EXPECT_EQ(qv::TFFileEditor::LowerExtension(editor->FileName), ".sfd");
    }
    EXPECT_EQ(TabCaptions(), (std::vector<std::string>{"song", "song", "LOUD"}));
}

TEST_F(OpeningTest, NewMakesAnUnnamedDefaultDocument) {
    auto& form = MakeForm();
    // Without the new-score wizard New makes the default document.
    form.Dialogs.NewScore = nullptr;
    form.ANew->trigger();
    qv::TFFileEditor* editor = form.NewDefaultDocument();
    ASSERT_EQ(form.FEditors.size(), 2u);
    EXPECT_EQ(form.ActiveEditor(), editor);
    EXPECT_EQ(TabCaptions(), (std::vector<std::string>{"Untitled", "Untitled"}));
    for (qv::TFFileEditor* document : form.FEditors) {
        EXPECT_EQ(document->FileName, "Untitled.sfd");
        EXPECT_FALSE(document->HasFileName);
        EXPECT_EQ(document->DocumentKind, 0);
        EXPECT_FALSE(document->Modified);
        EXPECT_FALSE(document->QVScore->CanUndo());
        EXPECT_EQ(document->QVScore->GetPieceCount(), 1);
    }
    EXPECT_FALSE(form.ASave->isEnabled());
    EXPECT_TRUE(form.FNextDocumentName.empty());

    // A form made elsewhere gets a tab of its own once.
    auto* attached = new qv::TFFileEditor(form, &form);
    form.AttachEditor(attached);
    form.AttachEditor(attached);
    EXPECT_EQ(form.FEditors.size(), 3u);
    EXPECT_EQ(form.ActiveEditor(), attached);
}

TEST_F(OpeningTest, OpenedScoresTakeTheProgramsDrumMap) {
    const fs::path folder = Folder / "data" / "Quavertone";
    fs::create_directories(folder);
    std::ofstream(folder / "DrumMap.ini") << "[Drums]\nPitch36=Kick,3,60,1\nPitch38=Snare,3\n";
    qv::SetDrumMapFolders(folder.string(), std::string());
    auto& form = MakeForm();
    ASSERT_TRUE(form.OpenDocument(WriteScore("drums.sfd"), false));
    const qv::TQVScore& score = *form.FEditors[0]->QVScore;
    const qv::TQVDrumMapEntry* kick = score.GetDrumMapEntry(36);
    ASSERT_NE(kick, nullptr);
    EXPECT_EQ(kick->Name, "Kick");
    EXPECT_EQ(kick->StyleIndex, 3);
    EXPECT_EQ(kick->Position, 60);
    EXPECT_TRUE(kick->Used);
    EXPECT_EQ(score.GetDrumMapCount(), 2);
    qv::SetDrumMapFolders(std::string(), std::string());
}

TEST_F(OpeningTest, LoadReadsAFileIntoTheActiveDocument) {
    auto& form = MakeForm();
    ASSERT_TRUE(form.OpenDocument(WriteScore("host.sfd"), false));
    const std::string other = WriteScore("other.sfd", 2);
    form.ChooseOpenFiles = [&](const std::string&, const std::string&, bool multiple) {
        EXPECT_FALSE(multiple);
        return std::vector<std::string>{other};
    };
    form.ALoad->trigger();
    qv::TFFileEditor* editor = form.FEditors[0];
    EXPECT_EQ(editor->QVScore->GetPieceCount(), 2);
    // The document keeps its name and tab.
    EXPECT_EQ(editor->FileName, FilePath("host.sfd").string());
    EXPECT_EQ(TabCaptions().size(), 1u);
}

// Files the readers read in part open with what could be read, and each
// says once that it is damaged or holds values out of range.
TEST_F(OpeningTest, FilesReadInPartOpenAndSaySoOnceEach) {
    auto& form = MakeForm();
    const std::string whole = WriteMidi("whole.mid");
    std::ifstream in(whole, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Cut inside the track's end.
    const std::string cut = WriteBytes("cut.mid", bytes.substr(0, bytes.size() - 2));
    const std::string nonsense = WriteBytes(
        "nonsense.xml",
        "<?xml version=\"1.0\"?><score-partwise><part-list><score-part id=\"P1\"><part-name>A</part-name>"
        "</score-part></part-list><part id=\"P1\"><measure number=\"1\"><attributes><divisions>0</divisions>"
        "<key><fifths>99</fifths></key></attributes><note><pitch><step>C</step><octave>99</octave></pitch>"
        "<duration>4</duration><type>whole</type></note></measure></part></score-partwise>");
    form.ChooseOpenFiles = [&](const std::string&, const std::string&, bool) {
        return std::vector<std::string>{whole, cut, nonsense};
    };
    TBoxAnswers answers;
    form.AOpen->trigger();
    EXPECT_EQ(form.FEditors.size(), 3u);
    ASSERT_EQ(answers.Texts.size(), 2u);
    const std::string said[] = {"\"" + cut + "\" is damaged or holds values out of range (it ends inside a track: it "
                                              "was cut short). What could be read from it is shown.",
                                "\"" + nonsense + "\" is damaged or holds values out of range (divisions 0; fifths 99; "
                                                   "octave 99). What could be read from it is shown."};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(answers.Texts[size_t(i)].rfind("Quavertone:", 0), 0u) << answers.Texts[size_t(i)];
        EXPECT_NE(answers.Texts[size_t(i)].find(said[i]), std::string::npos) << answers.Texts[size_t(i)];
    }
    // Loaded into a document, the file says it again, once.
    form.ChooseOpenFiles = [&](const std::string&, const std::string&, bool) { return std::vector<std::string>{cut}; };
    form.ALoad->trigger();
    ASSERT_EQ(answers.Texts.size(), 3u);
    EXPECT_NE(answers.Texts[2].find(said[0]), std::string::npos) << answers.Texts[2];
}

} // namespace
} // namespace qvtest
