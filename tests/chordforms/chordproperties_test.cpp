// The chord properties dialog in library and export mode, and the document
// form's "Edit chord" with the chord-name dialog.
#include "editor/chords/forms/chordeditor.h"
#include "editor/chords/forms/chordproperties.h"
#include "tests/chordforms/formsupport.h"

#include "editing/editing.h"
#include "editor/document/chorditemeditor.h"
#include "model/chord.h"
#include "model/musichelpers.h"
#include "model/columnlayout.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "tests/document/testhost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace qvtest {
namespace {

using namespace qv;

// Fixture for the library's properties dialog. The dialog edits a description it doesn't own, so
// each test creates the description before the dialog and keeps it alive longer. The dialog's
// messages land in Shown, and Answers supplies the reply to a question.
class ChordPropertiesTest : public TChordLibraryTest {
protected:
    // A new description as "Save chord" makes it: no file, no tokens yet.
    std::unique_ptr<TQVChordDescription> NewChord() {
        // The record yields the tokens "C", "m" and "7". The root is then erased, because a
        // library chord is stored without one and fits any root; "m" and "7" remain.
        auto d = std::make_unique<TQVChordDescription>();
        ChordToTokens(std::vector<uint8_t>{3, 0, 0x00, 0x20, 0x12}, d->Tokens);
        d->Tokens.erase(d->Tokens.begin());
        return d;
    }
    // Connects the message handler before handing out the dialog, so a test can save at once.
    // SetDescription gets a pointer, and a save writes back through it.
    std::unique_ptr<TFChordProperties> Dialog(TQVChordDescription& description) {
        auto dialog = std::make_unique<TFChordProperties>(*Library, Store.get());
        dialog->OnMessage = Messages();
        dialog->SetDescription(&description);
        return dialog;
    }
    // The name editor's texts.
    static std::vector<std::string> NameTexts(const TFChordProperties& dialog) {
        // The editor's list includes the leading "X" that stands for the root, so it is one item
        // longer than what TokenTexts gives for the same chord.
        std::vector<std::string> texts;
        for (const TECChordItem& item : dialog.CEName->Items()) texts.push_back(item.Text.toStdString());
        return texts;
    }
    static std::vector<std::string> TokenTexts(const TQVChordDescription& d) {
        std::vector<std::string> texts;
        for (const TQVChordToken& token : d.Tokens) texts.push_back(token.Text);
        return texts;
    }
};

// The three library entries exist only to fill the group list. "jazz" is added before "Jazz", so
// the first spelling is the one listed, while the edit text keeps the description's own "Jazz".
TEST_F(ChordPropertiesTest, TheDescriptionFillsTheNameTheFieldsAndTheGroups) {
    Make("blues7", {3, 0, 0x00, 0x12, 0x00}, "Blues");
    Make("jazz9", {2, 0, 0x00, 0x13}, "jazz");
    Make("jazz13", {2, 0, 0x00, 0x15}, "Jazz");
    auto chord = NewChord();
    chord->Description = "minor seventh";
    chord->Group = "Jazz";
    chord->FileName = "m7";
    auto dialog = Dialog(*chord);
    EXPECT_EQ(NameTexts(*dialog), (std::vector<std::string>{"X", "m", "7"}));
    // Item 0 is the fixed "X", so editing starts at item 1, the "m".
    EXPECT_EQ(dialog->CEName->ActiveIndex(), 1);
    EXPECT_EQ(dialog->CEName->FixCount(), 1);
    EXPECT_EQ(dialog->EDescription->text(), "minor seventh");
    EXPECT_EQ(dialog->EFileName->text(), "m7");
    EXPECT_EQ(dialog->CBGroup->currentText(), "Jazz");
    // Each group once, whatever its letter case, in library order.
    ASSERT_EQ(dialog->CBGroup->count(), 2);
    EXPECT_EQ(dialog->CBGroup->itemText(0), "Blues");
    EXPECT_EQ(dialog->CBGroup->itemText(1), "jazz");
    // No tokens: one empty item after the "X".
    TQVChordDescription empty;
    auto bare = Dialog(empty);
    EXPECT_EQ(NameTexts(*bare), (std::vector<std::string>{"X", ""}));
    dialog->show();
    // Only the saving of the picture is checked; its look is not compared with anything.
    EXPECT_TRUE(SaveChordGrab(*dialog, "chord-properties"));
}

TEST_F(ChordPropertiesTest, SavingWritesTheEditedNameToTheLibraryFile) {
    auto chord = NewChord();
    auto dialog = Dialog(*chord);
    // The user types "9" into a new item after "m7".
    dialog->CEName->SetActiveIndex(2);
    // Items are "X", "m", "7", so index 2 is the "7" and caret 1 lies behind its single character.
    // Insert therefore opens the new item after it, at index 3.
    dialog->CEName->SetCaretIndex(1);
    PressKey(dialog->CEName, Qt::Key_Insert);
    // Key code 0 with a text delivers a typed character without naming a key.
    PressKey(dialog->CEName, 0, Qt::NoModifier, "9");
    dialog->EDescription->setText("minor ninth");
    dialog->CBGroup->setEditText("Jazz");
    dialog->EFileName->setText("m79");
    dialog->BBSaveClick();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // No file of that name exists yet, so the save has nothing to ask.
    EXPECT_TRUE(Shown.empty());
    TQVChordDescription read;
    // Reading the file into a fresh description proves what reached the disk, not just what the
    // dialog holds. The "X" is not among the saved tokens.
    ASSERT_TRUE(read.LoadFromFile(UserFile("m79").string()));
    EXPECT_EQ(TokenTexts(read), (std::vector<std::string>{"m", "7", "9"}));
    EXPECT_EQ(read.Tokens[2].Anchor, 2);
    EXPECT_EQ(read.Description, "minor ninth");
    EXPECT_EQ(read.Group, "Jazz");
    // The save updates the caller's description too, not only the file.
    EXPECT_EQ(chord->FileName, "m79");
}

TEST_F(ChordPropertiesTest, AnExistingFileIsReplacedOnlyAfterYes) {
    Make("m7", {3, 0, 0x00, 0x20, 0x12}, "", "the old one");
    Make("other", {2, 0, 0x00, 0x13});
    // The old bytes are kept so that a refused save can be shown to leave the file untouched, not
    // merely present.
    const std::string before = FileBytes(UserFile("m7"));
    auto chord = NewChord();
    chord->Description = "the new one";
    auto dialog = Dialog(*chord);
    dialog->EFileName->setText("m7");
    // The reply has to be queued before the save, which asks its question during the call.
    Answers = {mrNo};
    dialog->BBSaveClick();
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Flags, mbYes | mbNo);
    EXPECT_NE(Shown[0].Text.find(UserFile("m7").string()), std::string::npos);
    // A QDialog starts with result 0, so this shows that the dialog was not accepted and can be
    // saved again below.
    EXPECT_EQ(dialog->result(), 0);
    EXPECT_EQ(FileBytes(UserFile("m7")), before);
    EXPECT_EQ(LibraryNames(), (std::vector<std::string>{"m7", "other"}));
    // Yes: the old entry leaves the library, the file is written.
    Answers = {mrYes};
    dialog->BBSaveClick();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The dialog only takes the replaced entry out. Adding the new one is left to
    // ExecuteChordProperties, so "m7" is missing from the list here although its file exists.
    EXPECT_EQ(LibraryNames(), (std::vector<std::string>{"other"}));
    TQVChordDescription read;
    ASSERT_TRUE(read.LoadFromFile(UserFile("m7").string()));
    EXPECT_EQ(read.Description, "the new one");
}

TEST_F(ChordPropertiesTest, AFileNameMustBeABaseName) {
    auto chord = NewChord();
    auto dialog = Dialog(*chord);
    // The names cover the empty case, a step up, a subfolder, the bare parent and a backslash as
    // separator.
    for (const char* name : {"", "../x", "sub/x", "..", "a\\b"}) {
        // Cleared per name, so the count of one below belongs to this name alone.
        Shown.clear();
        dialog->EFileName->setText(QString::fromUtf8(name));
        dialog->BBSaveClick();
        ASSERT_EQ(Shown.size(), 1u) << name;
        EXPECT_NE(Shown[0].Text.find("File name"), std::string::npos) << name;
        EXPECT_EQ(dialog->result(), 0) << name;
    }
    // Taken from the Templates folder, "../x" would have ended up as x.chd one level higher.
    // Neither place may have received a file.
    EXPECT_FALSE(fs::exists(Folder / "x.chd"));
    EXPECT_TRUE(fs::is_empty(Folder / "Templates"));
    // The chord list's edit (file name hidden) writes the chord's own file
    // and never asks.
    Make("mine", {2, 0, 0x00, 0x12});
    // New entries go to the end of the library, so the last one is "mine". The reference points at
    // the library's own object, which the dialog edits in place.
    TQVChordDescription& mine = *Library->Entries().back();
    TFChordProperties edit(*Library, Store.get());
    edit.OnMessage = Messages();
    edit.SetDescription(&mine);
    edit.SetFileNameVisible(false);
    // isHidden tells an explicit hide apart from a dialog that was never shown; isVisible would be
    // false in both cases.
    EXPECT_TRUE(edit.EFileName->isHidden());
    // Drops the message left by the last refused name.
    Shown.clear();
    edit.EDescription->setText("edited");
    edit.BBSaveClick();
    EXPECT_TRUE(Shown.empty());
    EXPECT_EQ(edit.result(), QDialog::Accepted);
    TQVChordDescription read;
    ASSERT_TRUE(read.LoadFromFile(UserFile("mine").string()));
    EXPECT_EQ(read.Description, "edited");
}

TEST_F(ChordPropertiesTest, ExportWritesTheEditedNameToTheChosenPath) {
    auto chord = NewChord();
    auto dialog = Dialog(*chord);
    dialog->SetExportMode(true);
    EXPECT_FALSE(dialog->SBBrowse->isHidden());
    const fs::path target = Folder / "elsewhere" / "mine.acc";
    // The folder must exist beforehand: as the end of this test shows, a save into a missing
    // folder fails.
    fs::create_directories(target.parent_path());
    // Replaces the file chooser and ignores the proposed name.
    dialog->OnChoosePath = [&](const std::string&) { return target.string(); };
    dialog->SBBrowseClick();
    // In export mode the field takes a full path. It still ends in ".acc" here; the save swaps
    // that extension, so "mine.acc" is written as "mine.chd".
    EXPECT_EQ(dialog->EFileName->text().toStdString(), target.string());
    // The name is edited: "7" becomes "9".
    dialog->CEName->SetActiveIndex(2);
    dialog->CEName->SetCaretIndex(1);
    PressKey(dialog->CEName, Qt::Key_Backspace);
    PressKey(dialog->CEName, 0, Qt::NoModifier, "9");
    dialog->CBGroup->setEditText("Exported");
    dialog->BBSaveClick();
    // Even a successful export does not count as accepted, which keeps the caller from adding the
    // chord to the library.
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    TQVChordDescription read;
    ASSERT_TRUE(read.LoadFromFile((target.parent_path() / "mine.chd").string()));
    EXPECT_EQ(TokenTexts(read), (std::vector<std::string>{"m", "9"}));
    EXPECT_EQ(read.Group, "Exported");
    EXPECT_TRUE(fs::is_empty(Folder / "Templates"));
    EXPECT_TRUE(Library->Entries().empty());
    // A path that cannot be written: a message, the dialog stays.
    Shown.clear();
    dialog->EFileName->setText(QString::fromStdString((Folder / "missing" / "x").string()));
    // Clicking the real button also covers its connection to the save handler, which the other
    // saves call directly.
    dialog->BBSave->click();
    EXPECT_EQ(Shown.size(), 1u);
}

TEST_F(ChordPropertiesTest, SaveChordAddsTheNewChordFirstOnlyOnOk) {
    Make("old", {2, 0, 0x00, 0x13});
    // Runs the whole command with a callback in place of the modal loop. The callback fills in the
    // name, saves if asked, and returns the result the command acts on; without a save it answers
    // like Cancel. Each run hands over a fresh chord.
    const auto run = [this](bool exportMode, bool save, const std::string& name) {
        return ExecuteChordProperties(*Library, Store.get(), NewChord(), exportMode, nullptr,
                                      [&](TFChordProperties& dialog) {
                                          dialog.OnMessage = Messages();
                                          dialog.EFileName->setText(QString::fromStdString(name));
                                          if (save) dialog.BBSaveClick();
                                          return save ? dialog.result() : int(QDialog::Rejected);
                                      });
    };
    EXPECT_FALSE(run(false, false, "m7"));
    EXPECT_EQ(LibraryNames(), (std::vector<std::string>{"old"}));
    EXPECT_TRUE(run(false, true, "m7"));
    EXPECT_EQ(LibraryNames(), (std::vector<std::string>{"m7", "old"}));
    // The stored list must match the one in memory, order included.
    EXPECT_EQ(IniNames(), LibraryNames());
    // Export mode writes the file and leaves the library alone.
    EXPECT_FALSE(run(true, true, (Folder / "out").string()));
    // The name was given without an extension, and the export added ".chd".
    EXPECT_TRUE(fs::exists(Folder / "out.chd"));
    EXPECT_EQ(LibraryNames().size(), 2u);
}

TEST_F(ChordPropertiesTest, TheWindowPlaceIsKept) {
    Store->WriteRegString("ChordProperties", "Bounds", "-50,40,900,700");
    auto chord = NewChord();
    {
        // The inner scope matters: the dialog stores its place when destroyed, so the setting may
        // be read only after the block ends. On opening, the stored x of -50 is pulled in to -20,
        // while y stays 40.
        auto dialog = Dialog(*chord);
        EXPECT_EQ(dialog->x(), -20);
        EXPECT_EQ(dialog->y(), 40);
        EXPECT_NE(dialog->width(), 900); // only the place is restored
    }
    const std::string written = Store->ReadRegString("ChordProperties", "Bounds", "");
    // rfind from position 0 is a prefix test, so the size behind the place is left open.
    EXPECT_EQ(written.rfind("-20,40,", 0), 0u) << written;
}

// --- "Edit chord" ----------------------------------------------------------------------------------

class TProtectingHost : public TTestHost {
public:
    using TTestHost::TTestHost;
    // Off at first, because the tests must insert their chord before they lock the score.
    bool Protected = false;
    bool IsDocumentProtected(TFFileEditor&) override { return Protected; }
};

// Fixture for editing a chord symbol in an open score. It needs the chord editor factory and the
// protecting host in place before a score is opened.
class EditChordTest : public TDocumentTest {
protected:
    void SetUp() override {
        TDocumentTest::SetUp();
        SetChordItemEditorFactory([](QWidget* parent) -> TQVChordItemEditor* { return new TECChordEditor(parent); });
        // Replaces the base fixture's host, hence after the base SetUp.
        Host = std::make_unique<TProtectingHost>(Ini);
    }
    void TearDown() override {
        TDocumentTest::TearDown();
        // The factory is set through a free function and would outlive this fixture, so it is
        // taken back here.
        SetChordItemEditorFactory(nullptr);
    }
    // The unchecked cast holds because SetUp installs this host type.
    TProtectingHost& ProtectingHost() { return static_cast<TProtectingHost&>(*Host); }
    // A chord symbol "Cm7" on the first beat of measure 1, selected.
    TQVChord* ChordAtMeasure1(TFFileEditor& editor) {
        TQVScore& score = *editor.QVScore;
        TQVWindow& window = *editor.QVWindow;
        // The symbol is inserted at the cursor, so the cursor is placed first. Measures count from
        // 0, making measure 1 the second one.
        window.SetCursorPosition(0, 0, 0, 1, 0, 0, 0, 60);
        TQVPresentation plain;
        const TQVChordRecord bytes{3, 0, 0x00, 0x20, 0x12};
        TQVChordTokenList tokens;
        ChordToTokens(bytes, tokens);
        EditingOf(score).SetChordSymbol(plain, bytes, &tokens, 0);
        // The selection below needs the chord's layout, which exists only once the pending
        // rendering is done.
        window.RenderPending();
        TQVMeasure* measure = score.GetPiece(0)->GetPart(0)->GetMeasure(1);
        for (int i = 0; i < measure->GetItemCount(); ++i)
            if (measure->GetItem(i)->ItemType() == itChordSymbol) {
                auto* chord = static_cast<TQVChord*>(measure->GetItem(i));
                TQVPiece* piece = score.GetPiece(0);
                // The window selects layout items, not model items, so the columns are searched
                // for the one that holds this chord.
                for (int c = 0; c < piece->GetColumnCount(); ++c)
                    if (TQVColumnLayout* column = piece->GetColumnLayout(c))
                        if (TQVCalcItem* layout = window.FindItemLayout(column, chord)) window.SelectItem(layout, true);
                return chord;
            }
        return nullptr;
    }
    // Unlike a library name, the segments include the root: "C", "m" and "7" join to "Cm7".
    static std::string Name(const TQVChord& chord) {
        std::string name;
        for (const TQVChordToken& token : chord.Segments) name += token.Text;
        return name;
    }
};

TEST_F(EditChordTest, TheEditedNameGoesToTheSelectedChordInOneUndoStep) {
    TFFileEditor& editor = OpenScore();
    TQVChord* chord = ChordAtMeasure1(editor);
    ASSERT_NE(chord, nullptr);
    ASSERT_EQ(Name(*chord), "Cm7");
    // Counted after the insertion, which adds to the undo list itself.
    const int undoBefore = editor.QVScore->GetUndoCount();
    bool shown = false;
    const bool changed = EditChordSymbols(editor, [&](TFChordEditor& dialog) {
        shown = true;
        // The root is an ordinary item here, so "Cm7" gives three items and no "X".
        EXPECT_EQ(dialog.GetItems().size(), 3u);
        // Ctrl+End moves to the end of the whole name, so the new item follows the "7".
        PressKey(dialog.CEName->EditorWidget(), Qt::Key_End, Qt::ControlModifier);
        dialog.CEName->NewItem();
        PressKey(dialog.CEName->EditorWidget(), 0, Qt::NoModifier, "9");
        dialog.SBBold->setChecked(true);
        // setChecked does not emit clicked, so the handler is called by hand to apply bold to the
        // new item.
        dialog.SBBoldClick();
        dialog.show();
        EXPECT_TRUE(SaveChordGrab(dialog, "chord-name-dialog"));
        dialog.BBSaveClick();
        return dialog.result();
    });
    EXPECT_TRUE(shown);
    EXPECT_TRUE(changed);
    EXPECT_EQ(Name(*chord), "Cm79");
    EXPECT_EQ(chord->Segments.back().Style, 1);
    // The added text and its bold style together make a single step.
    EXPECT_EQ(editor.QVScore->GetUndoCount(), undoBefore + 1);
}

TEST_F(EditChordTest, CancelAndAnEmptyNameChangeNothing) {
    TFFileEditor& editor = OpenScore();
    TQVChord* chord = ChordAtMeasure1(editor);
    ASSERT_NE(chord, nullptr);
    const int undoBefore = editor.QVScore->GetUndoCount();
    EXPECT_FALSE(EditChordSymbols(editor, [](TFChordEditor&) { return int(QDialog::Rejected); }));
    // A name of one empty item is refused with a message and the dialog stays.
    EXPECT_FALSE(EditChordSymbols(editor, [&](TFChordEditor& dialog) {
        dialog.SetItems({});
        dialog.BBSaveClick();
        // The refusal goes through the document's host. The dialog's result stays 0, which the
        // command treats like Cancel.
        EXPECT_EQ(ProtectingHost().Messages.size(), 1u);
        return dialog.result();
    }));
    EXPECT_EQ(Name(*chord), "Cm7");
    EXPECT_EQ(editor.QVScore->GetUndoCount(), undoBefore);
}

TEST_F(EditChordTest, AProtectedScoreShowsOneMessageAndNoDialog) {
    TFFileEditor& editor = OpenScore();
    TQVChord* chord = ChordAtMeasure1(editor);
    ASSERT_NE(chord, nullptr);
    ProtectingHost().Protected = true;
    bool shown = false;
    // The callback would accept, so a false return can only mean that the dialog was not run.
    EXPECT_FALSE(EditChordSymbols(editor, [&](TFChordEditor&) {
        shown = true;
        return int(QDialog::Accepted);
    }));
    EXPECT_FALSE(shown);
    EXPECT_EQ(ProtectingHost().Messages.size(), 1u);
    EXPECT_EQ(Name(*chord), "Cm7");
    // Without the program's editor the action does nothing.
    ProtectingHost().Protected = false;
    SetChordItemEditorFactory(nullptr);
    EXPECT_FALSE(EditChordSymbols(editor, [&](TFChordEditor&) {
        shown = true;
        return int(QDialog::Accepted);
    }));
    // The flag was not reset between the two calls, so it covers both.
    EXPECT_FALSE(shown);
}

} // namespace
} // namespace qvtest
