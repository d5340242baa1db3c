// The symbol library and the dialog "Symbol": saved symbols join the
// library and its list file, are read again at the next first use (files
// that are gone or damaged named in one message), and offer their groups;
// the dialog refuses empty fields and names that are no base names, asks
// before it replaces a file, and writes a save-as copy outside the library.
// End to end: "Save symbol" of a drawn line and picture in the main form.
#include "tests/shell/shellfixture.h"

#include "controls/language/language.h"
#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "editing/editing.h"
#include "editor/shell/toolcommands.h"
#include "editor/tools/symbollibrary.h"
#include "editor/tools/symbolproperties.h"
#include "model/graphics.h"
#include "platform/base/inifile.h"
#include "scorewindow/window.h"
#include "tests/tools/toolsgrab.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

#include <fstream>

namespace qvtest {
namespace {

using namespace qv;

// Each test works in a folder of its own, with the list file Symbols.ini beside the user folder
// Templates. The folder is removed before and after the test, since a library starts from whatever
// list file it finds.
class SymbolLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Folder = TestTempPath("symbol-library");
        fs::remove_all(Folder);
        // The dialog's texts come from the build's language file.
        Language = std::make_unique<TECLanguage>(nullptr, QV_PROGRAM_DIR "/Quavertone7");
        Language->ApplyLanguage("ENU");
    }
    void TearDown() override {
        Language.reset();
        fs::remove_all(Folder);
    }
    std::unique_ptr<TECLanguage> Language;
    TQVSymbolFolders Folders() const { return {(Folder / "Templates").string(), (Folder / "program").string()}; }
    std::string ListFile() const { return (Folder / "Symbols.ini").string(); }
    // The file is saved before the description is handed over, because the list file holds only
    // names: a library made later has to find the .smb file behind each of them. The caller owns
    // the result until it moves it into a library.
    TQVSymbolDescriptionPtr Symbol(const std::string& file, const std::string& group) {
        auto d = std::make_unique<TQVSymbolDescription>();
        d->FileName = file;
        d->Group = group;
        d->Name = file;
        new TQVLine(d.get());
        d->SaveByName(Folders());
        return d;
    }
    // Reads the list file from disk each time, so a check sees what was written and not what the
    // library holds in memory. A missing key gives an empty string.
    std::string Ini(const std::string& key) {
        TQVIniFile ini;
        ini.LoadFromFile(ListFile());
        return ini.ReadString("Symbols", key, "");
    }
    fs::path Folder;
};

TEST_F(SymbolLibraryTest, SavedSymbolsAreListedNewestFirstAndReadAgain) {
    {
        // The block ends this library before the next one is made, so the second one can know the
        // four symbols only from the list file and the symbol files.
        TQVSymbolLibrary library(Folders(), ListFile());
        EXPECT_TRUE(library.EnsureLoaded().empty()); // no list file yet
        for (const char* file : {"a", "b", "c"}) library.AddToSymbolLibrary(Symbol(file, "G"));
        EXPECT_EQ(Ini("SymbolMax"), "3");
        library.AddToSymbolLibrary(Symbol("d", "G"));
        EXPECT_EQ(Ini("SymbolMax"), "4");
        // The keys count from the newest symbol. After a, b, c and d were added in this order, d
        // has 0 and a has 3, so adding one symbol moves the others up by one.
        EXPECT_EQ(Ini("Symbol0"), "d");
        EXPECT_EQ(Ini("Symbol3"), "a");
    }
    TQVSymbolLibrary again(Folders(), ListFile());
    EXPECT_TRUE(again.EnsureLoaded().empty());
    ASSERT_EQ(again.Entries().size(), 4u);
    EXPECT_EQ(again.Entries()[0]->FileName, "d");
    EXPECT_EQ(again.Entries()[0]->Items().Count(), 1);
    // Read once: a second call reads nothing.
    EXPECT_TRUE(again.EnsureLoaded().empty());
    EXPECT_EQ(again.Entries().size(), 4u);
}

TEST_F(SymbolLibraryTest, GroupsAreListedOnceIgnoringCase) {
    TQVSymbolLibrary library(Folders(), ListFile());
    library.EnsureLoaded();
    library.AddToSymbolLibrary(Symbol("x", "Boxes"));
    library.AddToSymbolLibrary(Symbol("y", "arrows"));
    library.AddToSymbolLibrary(Symbol("z", "Arrows"));
    // The newest entry is z, so its "Arrows" is met first and the "arrows" of y counts as the same
    // group. The spelling that stays is that of the newest symbol.
    EXPECT_EQ(library.Groups(), (std::vector<std::string>{"Arrows", "Boxes"}));
}

TEST_F(SymbolLibraryTest, MissingDamagedAndForeignEntriesAreSkippedByName) {
    {
        TQVSymbolLibrary library(Folders(), ListFile());
        library.EnsureLoaded();
        for (const char* file : {"kept", "gone", "broken"}) library.AddToSymbolLibrary(Symbol(file, "G"));
    }
    fs::remove(Folder / "Templates" / "gone.smb");
    // Opening the file this way empties it, and only two bytes go in. The first is a marker that
    // the reader accepts, so the refusal comes from the missing rest of the file.
    std::ofstream(Folder / "Templates" / "broken.smb", std::ios::binary) << "\xA0\x05";
    TQVIniFile ini;
    ini.LoadFromFile(ListFile());
    ini.WriteInteger("Symbols", "SymbolMax", 5000); // held to the entries there are
    // The three symbols hold the keys Symbol0 to Symbol2, so this is the next entry in the row. It
    // is no base name, and the message has to repeat it as it stands in the list.
    ini.WriteString("Symbols", "Symbol3", "../outside");
    ini.SaveToFile(ListFile());

    TQVSymbolLibrary library(Folders(), ListFile());
    const std::vector<std::string> skipped = library.EnsureLoaded();
    ASSERT_EQ(library.Entries().size(), 1u);
    EXPECT_EQ(library.Entries()[0]->FileName, "kept");
    std::string all;
    for (const std::string& line : skipped) all += line + "\n";
    for (const char* name : {"gone.smb", "broken.smb", "../outside"}) EXPECT_NE(all.find(name), std::string::npos) << all;
}

// The dialog over a description and a library in the test's folder.
class SymbolDialogTest : public SymbolLibraryTest {
protected:
    // The base has to run first, because it sets the folder from which Folders() builds its paths.
    void SetUp() override {
        SymbolLibraryTest::SetUp();
        Description.FileName = "arrow";
        Description.Group = "Mine";
        Description.Width = 40;
        new TQVLine(&Description);
        Dialog.UserTemplates = Folders().UserTemplates;
        // Stands in for the message box, so no test waits for a click. It notes the text and
        // returns Answer as it is at the time of the call, which lets a test change the answer
        // between two clicks on Save.
        Dialog.Message = [this](const std::string&, const std::string& text, uint16_t) {
            Messages.push_back(text);
            return Answer;
        };
    }
    // Declared before Dialog and so destroyed after it, as the dialog works on this description
    // through a pointer and fills it on Save.
    TQVSymbolDescription Description;
    TFSymbolProperties Dialog;
    std::vector<std::string> Messages;
    int Answer = mrOk;
};

TEST_F(SymbolDialogTest, ShowsTheDescriptionAndTheLibrarysGroups) {
    TQVSymbolLibrary library(Folders(), ListFile());
    library.EnsureLoaded();
    // Newest first, d's "mine" falls together with the description's own "Mine", which heads the
    // list. Then c gives "Boxes" and b gives "arrows", and a's "Arrows" is only a repeat in
    // another case.
    for (const auto& [file, group] : {std::pair{"a", "Arrows"}, {"b", "arrows"}, {"c", "Boxes"}, {"d", "mine"}})
        library.AddToSymbolLibrary(Symbol(file, group));
    Dialog.SetDescription(&Description, &library);
    QStringList groups;
    for (int i = 0; i < Dialog.CBGroup->count(); ++i) groups << Dialog.CBGroup->itemText(i);
    // Newest first: "mine" is the description's own group in another case.
    EXPECT_EQ(groups, (QStringList{"Mine", "Boxes", "arrows"}));
    EXPECT_EQ(Dialog.EFileName->text(), "arrow");
    EXPECT_EQ(Dialog.EWidth->text(), "40");
    // isVisibleTo tells whether the button would show if the dialog did. isVisible would be false
    // in both modes here, because the dialog is not open yet.
    EXPECT_FALSE(Dialog.SBBrowse->isVisibleTo(&Dialog));
    Dialog.SetSaveAs(true);
    EXPECT_TRUE(Dialog.SBBrowse->isVisibleTo(&Dialog));
    Dialog.show();
    EXPECT_TRUE(SaveToolsGrab(Dialog, "symbolproperties"));
}

TEST_F(SymbolDialogTest, RefusesWhatItCannotWrite) {
    Dialog.SetDescription(&Description, nullptr);
    struct TCase {
        const char* Group;
        const char* File;
        const char* InMessage;
    };
    // With both fields empty, one message names both of them, joined by a comma. For a name that
    // is no base name, the message repeats the name.
    const TCase cases[] = {
        {"", "", "Group,File name"},
        {"G", "", "File name"},
        {"G", "../x", "../x"},
        {"G", "a/b", "a/b"},
    };
    for (const TCase& c : cases) {
        Messages.clear();
        Dialog.CBGroup->setEditText(c.Group);
        Dialog.EFileName->setText(c.File);
        Dialog.BBSaveClick();
        ASSERT_EQ(Messages.size(), 1u) << c.File;
        EXPECT_NE(Messages[0].find(c.InMessage), std::string::npos) << "[" << Messages[0] << "]";
        EXPECT_EQ(Dialog.result(), 0);
    }
    // "../x" would have landed here. The user folder is missing as well, which shows that the
    // refusal comes before anything is created on disk.
    EXPECT_FALSE(fs::exists(Folder / "x.smb"));
    EXPECT_FALSE(fs::exists(Folder / "Templates"));
}

TEST_F(SymbolDialogTest, AsksBeforeReplacingAndWritesOnYes) {
    Dialog.SetDescription(&Description, nullptr);
    Dialog.EDescription->setText("Up arrow");
    Dialog.EHeight->setText("x"); // no number: 0
    Dialog.BBSaveClick();
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Description.Name, "Up arrow");
    EXPECT_EQ(Description.Height, 0);
    const fs::path file = Folder / "Templates" / "arrow.smb";
    ASSERT_TRUE(fs::exists(file));

    const auto size = fs::file_size(file);
    // The dialog is used a second time and still holds Accepted from the first save. Without this
    // reset, the check after the answer "No" would see the old result.
    Dialog.setResult(0);
    Dialog.EDescription->setText("A much longer name than before");
    Answer = mrNo;
    Dialog.BBSaveClick();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find(file.string()), std::string::npos);
    EXPECT_EQ(Dialog.result(), 0);
    // The new name has 30 characters and the old one 8, so a write would show in the size. It must
    // stay the same after "No" and grow after "Yes".
    EXPECT_EQ(fs::file_size(file), size);
    Answer = mrYes;
    Dialog.BBSaveClick();
    EXPECT_EQ(Dialog.result(), QDialog::Accepted);
    EXPECT_GT(fs::file_size(file), size);
}

TEST_F(SymbolDialogTest, SaveAsWritesTheChosenPathAndEndsCancelled) {
    Dialog.SetDescription(&Description, nullptr);
    Dialog.SetSaveAs(true);
    fs::create_directories(Folder / "elsewhere");
    const std::string chosen = (Folder / "elsewhere" / "copy.txt").string();
    Dialog.ChooseFile = [&](const std::string&) { return chosen; };
    Dialog.SBBrowseClick();
    EXPECT_EQ(Dialog.EFileName->text().toStdString(), chosen);
    Dialog.BBSaveClick();
    // The file is written, yet the dialog ends as cancelled, so a caller that goes by the result
    // does not take the copy for a saved library symbol. The description keeps its own file name
    // for the same save.
    EXPECT_EQ(Dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(fs::exists(Folder / "elsewhere" / "copy.smb"));
    EXPECT_EQ(Description.FileName, "arrow");
}

// --- in the main form ----------------------------------------------------------------

class SaveSymbolTest : public ShellFixture {
protected:
    void TearDown() override {
        // The two hooks are not members of the fixture and would outlast it, while the functions
        // put into them refer to the fixture or to a test's locals. They have to be emptied before
        // those are gone.
        SymbolDialogRunner() = nullptr;
        ToolCommandWarning() = nullptr;
        ShellFixture::TearDown();
    }
    // A line and a picture drawn in a new document, both selected.
    TFFileEditor& DrawAndSelect() {
        TFFileEditor& editor = AddDocument("song.sfd", false);
        TQVEditing& editing = EditingOf(*editor.QVScore);
        editing.InsertLine(10, 20, 50, 60, 1, 0, 0, 0);
        editing.InsertImage(30, 40, 100, 20, TQVPicture(), false, false, false);
        TQVWindow& window = *editor.GetActiveWindow();
        window.RenderPending();
        window.SelectAllObjects(false);
        // The commands follow the selection when the menu opens.
        ShowTemplatesMenu();
        return editor;
    }
    // Answers "Symbol" with a file name and group and Save; records the
    // groups it offered.
    void AnswerDialog(const std::string& file, const std::string& group) {
        // The file and group are captured by value, because the function runs only when a command
        // is triggered, after AnswerDialog has returned. The groups are noted before the fields
        // are filled, so they are what the dialog came with.
        SymbolDialogRunner() = [this, file, group](TFSymbolProperties& dialog) {
            QStringList groups;
            for (int i = 0; i < dialog.CBGroup->count(); ++i) groups << dialog.CBGroup->itemText(i);
            OfferedGroups.push_back(groups);
            dialog.Message = [this](const std::string&, const std::string& text, uint16_t) {
                Warnings.push_back(text);
                return int(mrOk);
            };
            dialog.EFileName->setText(QString::fromStdString(file));
            dialog.CBGroup->setEditText(QString::fromStdString(group));
            dialog.BBSaveClick();
            return dialog.result();
        };
        // The command's warnings go into the same list as the dialog's messages, so an empty list
        // means that neither of them had anything to say.
        ToolCommandWarning() = [this](const std::string& text) { Warnings.push_back(text); };
    }
    void ShowTemplatesMenu() {
        TECMenuItem* templates = Form->MMProgramModule->Item()->Find("MITemplates");
        ASSERT_TRUE(templates && templates->OnMenuShow);
        templates->OnMenuShow(templates);
    }
    fs::path UserData() const { return fs::path(Form->UserTemplates()).parent_path(); }
    std::vector<QStringList> OfferedGroups;
    std::vector<std::string> Warnings;
};

TEST_F(SaveSymbolTest, SavedSymbolsSurviveARestartAndOfferTheirGroups) {
    MakeForm();
    TECMenuItem* symbols = Form->MMProgramModule->Item()->Find("MITemplates")->Find("MITmpSymbols");
    ASSERT_TRUE(symbols);
    EXPECT_TRUE(symbols->Visible());
    ShowTemplatesMenu();
    EXPECT_FALSE(Form->ASaveSymbol->isEnabled()); // no document
    DrawAndSelect();
    ShowTemplatesMenu();
    EXPECT_TRUE(Form->ASaveSymbol->isEnabled());
    EXPECT_TRUE(Form->ASaveSymbolAs->isEnabled());

    const std::pair<const char*, const char*> saved[] = {{"one", "Arrows"}, {"two", "Boxes"}, {"three", "Lines"}};
    for (const auto& [file, group] : saved) {
        AnswerDialog(file, group);
        Form->ASaveSymbol->trigger();
    }
    EXPECT_TRUE(Warnings.empty());
    for (const auto& [file, group] : saved) EXPECT_TRUE(fs::exists(fs::path(Form->UserTemplates()) / (std::string(file) + ".smb")));
    ASSERT_TRUE(fs::exists(UserData() / "Symbols.ini"));
    TQVSymbolDescription read;
    read.FileName = "one";
    ASSERT_TRUE(read.LoadByName({Form->UserTemplates(), {}}));
    ASSERT_EQ(read.Items().Count(), 2);
    // The width spans both objects: the line starts at 10 and the picture reaches 30 + 100 = 130,
    // which leaves 130 - 10 = 120.
    EXPECT_EQ(read.Width, 120);

    // After a restart the first Save symbol reads the library again.
    Form.reset();
    OfferedGroups.clear();
    MakeForm();
    DrawAndSelect();
    AnswerDialog("four", "Lines");
    Form->ASaveSymbol->trigger();
    ASSERT_EQ(OfferedGroups.size(), 1u);
    EXPECT_EQ(OfferedGroups[0], (QStringList{"Lines", "Boxes", "Arrows"}));
    EXPECT_TRUE(Warnings.empty());
    EXPECT_EQ(SymbolLibraryOf(*Form).Entries().size(), 4u);

    // A listed file deleted: one message names it; the rest stay.
    Form.reset();
    MakeForm();
    // The form is up by now, but the library is read only at the first Save symbol, so a file
    // deleted here is still found missing.
    fs::remove(fs::path(Form->UserTemplates()) / "two.smb");
    DrawAndSelect();
    AnswerDialog("five", "Boxes");
    Form->ASaveSymbol->trigger();
    ASSERT_EQ(Warnings.size(), 1u);
    EXPECT_NE(Warnings[0].find("two.smb"), std::string::npos) << Warnings[0];
    // Four symbols were listed. Without "two" there are three, and "five" makes them four again.
    EXPECT_EQ(SymbolLibraryOf(*Form).Entries().size(), 4u);
}

TEST_F(SaveSymbolTest, SaveAsWritesOutsideTheLibrary) {
    MakeForm();
    DrawAndSelect();
    const std::string path = FilePath("exported").string();
    SymbolDialogRunner() = [&](TFSymbolProperties& dialog) {
        // The command itself has to switch the dialog to save-as before the runner gets it.
        EXPECT_TRUE(dialog.SaveAs());
        dialog.EFileName->setText(QString::fromStdString(path));
        dialog.CBGroup->setEditText("G");
        dialog.BBSaveClick();
        return dialog.result();
    };
    Form->ASaveSymbolAs->trigger();
    EXPECT_TRUE(fs::exists(path + ".smb"));
    EXPECT_TRUE(SymbolLibraryOf(*Form).Entries().empty());
    // Nothing that a restart would read has changed: the library has no entry and no list file was
    // started.
    EXPECT_FALSE(fs::exists(UserData() / "Symbols.ini"));
}

} // namespace
} // namespace qvtest
