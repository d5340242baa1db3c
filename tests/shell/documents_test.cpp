// The active document and the state of the main form's commands: the enable
// table, the tab caption, the first tab taken when none is active, the tab
// change, the menus' entries and the Windows menu.
#include "tests/shell/documentfixture.h"

#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "scorewindow/window.h"

#include <QClipboard>

namespace qvtest {
namespace {

using DocumentsTest = DocumentFixture;

// The enabled state of the named actions, "1" or "0" each.
std::string EnabledState(qv::TFProgramModule& form, std::initializer_list<const char*> names) {
    std::string state;
    // Each name must be one that FindAction knows, because the result is dereferenced at once. The
    // digits come out in the order of the names.
    for (const char* name : names) state += form.FindAction(name)->isEnabled() ? '1' : '0';
    return state;
}

TEST_F(DocumentsTest, CommandsFollowTheActiveDocumentAndItsPlayState) {
    // Paste is on with notes on the clipboard: an earlier copy in this
    // process leaves none here.
    QApplication::clipboard()->clear();
    auto& form = MakeForm();
    // The order of this list fixes the meaning of each digit below: position 3 is ASave, 4 to 6
    // are the play and record commands, 7 and 8 are AStop and APause, and 14 is APrint.
    const auto names = {"AClose", "ASaveAs", "ASave", "APlay", "APlayChord", "ARecord", "AStop",
                        "APause", "AUndo",   "ARedo", "ACut",  "ACopy",      "APaste",  "APrint"};
    form.UpdateActions();
    EXPECT_EQ(EnabledState(form, names), "00000000000000") << "no document";
    // isVisibleTo asks whether the tabs would show if the form did, so the check holds without the
    // form on the screen.
    EXPECT_FALSE(form.PCFiles->isVisibleTo(&form));

    ASSERT_TRUE(form.OpenDocument(WriteScore("song.sfd"), false));
    qv::TFFileEditor* editor = form.FEditors[0];
    form.UpdateActions();
    // Read against the names: closing, saving under a name, playing, recording and printing are
    // on. The 0 in third place is ASave, as there is nothing to save yet.
    EXPECT_EQ(EnabledState(form, names), "11011100000001") << "unmodified";
    EXPECT_TRUE(form.PCFiles->isVisibleTo(&form));

    editor->QVScore->Changed();
    // UpdateActions is deliberately absent here: the change itself has to switch ASave on, which
    // turns the third digit to 1.
    EXPECT_EQ(EnabledState(form, names), "11111100000001") << "modified";

    qv::TQVWindow* window = editor->GetActiveWindow();
    ASSERT_NE(window, nullptr);
    // The flag is set directly and no playback starts, so UpdateActions has to run before the
    // actions reflect it. Digits 4 to 6 then go off and 7 and 8 come on.
    window->FPlaying = true;
    form.UpdateActions();
    EXPECT_EQ(EnabledState(form, names), "11100011000001") << "playing";
    window->FPlaying = false;
    form.UpdateActions();
    EXPECT_EQ(EnabledState(form, names), "11111100000001") << "stopped";
}

TEST_F(DocumentsTest, TheTabCaptionDropsOnlyTheLastExtensionAndMarksChanges) {
    auto& form = MakeForm();
    ASSERT_TRUE(form.OpenDocument(WriteScore("a.b.sfd"), false));
    qv::TFFileEditor* editor = form.FEditors[0];
    EXPECT_EQ(TabCaptions(), std::vector<std::string>{"a.b"});
    editor->QVScore->Changed();
    EXPECT_EQ(TabCaptions(), std::vector<std::string>{"a.b *"});
    // With a writer that does nothing, the save command still runs to its end, and the star has to
    // go although no file is written.
    editor->SaveServices.WriteScore = [](qv::TQVScore&, const std::string&) {};
    form.ASave->trigger();
    EXPECT_EQ(TabCaptions(), std::vector<std::string>{"a.b"});
}

TEST_F(DocumentsTest, ClosingTheActiveTabLeavesAnotherActiveDocument) {
    auto& form = MakeForm();
    ASSERT_TRUE(form.OpenDocument(WriteScore("one.sfd"), false));
    ASSERT_TRUE(form.OpenDocument(WriteScore("two.sfd"), false));
    qv::TFFileEditor* first = form.FEditors[0];
    // The document opened last is the active one, so this closes "two.sfd" and the editor at index
    // 0 stays valid.
    form.AClose->trigger();
    EXPECT_EQ(form.ActiveEditor(), first);
    EXPECT_EQ(ActiveTab(), 0);
    // The stored pointer is checked beside ActiveEditor(), since it must not go on pointing to the
    // closed editor.
    EXPECT_EQ(form.FActiveEditor, first);
}

TEST_F(DocumentsTest, ATabChangeGivesTheScoreTheProgramsOptions) {
    auto& form = MakeForm();
    ASSERT_TRUE(form.OpenDocument(WriteScore("one.sfd"), false));
    ASSERT_TRUE(form.OpenDocument(WriteScore("two.sfd"), false));
    // The options change after both documents are open, so neither score can have received them on
    // opening. The second tab is active at this point, which makes the later SetActivePage a real
    // tab change.
    form.Settings().SetAutoVelocity(false);
    form.Settings().SetAutoEffect(true);
    form.Settings().SetAutoPage(true);
    form.Settings().SetAutoStem(true);
    form.Settings().SetAutoFillMeasure(2);
    form.PCFiles->SetActivePage(form.SheetOf(form.FEditors[0]));
    const qv::TQVScore& score = *form.FEditors[0]->QVScore;
    EXPECT_FALSE(score.AutoVelocity);
    EXPECT_TRUE(score.AutoEffect);
    EXPECT_TRUE(score.AutoPages);
    EXPECT_TRUE(score.AutoStemLength);
    // The setting is a plain number and the score holds an enum: the 2 set above arrives as fmAll.
    EXPECT_EQ(score.AutoFillMeasure, qv::TQVAutoFillMeasure::fmAll);
    EXPECT_EQ(form.FActiveEditor, form.FEditors[0]);
}

TEST_F(DocumentsTest, TheDocumentMenuEnablesDeletingOnlyWhatHasASibling) {
    auto& form = MakeForm();
    const auto names = {"AAddPiece", "ADeletePiece", "ADeleteLesson", "ADeletePart", "ADeleteStaff", "ADeleteVoice"};
    form.MICompositionMenuShow();
    EXPECT_EQ(EnabledState(form, names), "000000") << "no document";
    ASSERT_TRUE(form.OpenDocument(WriteScore("one.sfd"), false));
    form.MICompositionMenuShow();
    EXPECT_EQ(EnabledState(form, names), "100000") << "one piece";
    ASSERT_TRUE(form.OpenDocument(WriteScore("two.sfd", 2), false));
    // Opening the Document menu sets them.
    qv::TECMenuItem* bar = form.MMProgramModule->Item();
    qv::TECMenuItem* documentMenu = nullptr;
    // Only the direct entries of the menu bar are searched.
    for (int i = 0; i < bar->GetCount(); ++i)
        if (bar->GetItem(i)->objectName() == "MIDocument") documentMenu = bar->GetItem(i);
    ASSERT_NE(documentMenu, nullptr);
    ASSERT_TRUE(documentMenu->OnMenuShow);
    documentMenu->OnMenuShow(documentMenu);
    // With two pieces both ADeletePiece and ADeleteLesson come on. The last three stay off because
    // each default piece has a single part, staff and voice.
    EXPECT_EQ(EnabledState(form, names), "111000") << "two pieces";

    form.MIFileMenuShow();
    EXPECT_TRUE(form.AExportPDF->isEnabled());
    form.MIEditMenuShow();
    EXPECT_TRUE(form.ACopyPiece->isEnabled());
    EXPECT_FALSE(form.ACopyMeasure->isEnabled());
}

TEST_F(DocumentsTest, TheReopenPanelShowsWithoutDocumentsWhileItIsOn) {
    auto& form = MakeForm();
    form.UpdateActions();
    EXPECT_TRUE(form.PReopen->isVisibleTo(&form));
    ASSERT_TRUE(form.OpenDocument(WriteScore("one.sfd"), false));
    // Opening and closing a document refresh the panel by themselves, while the changed setting
    // below is followed by an explicit UpdateActions.
    EXPECT_FALSE(form.PReopen->isVisibleTo(&form));
    form.AClose->trigger();
    EXPECT_TRUE(form.PReopen->isVisibleTo(&form));
    form.Settings().SetIsReopen(false);
    form.UpdateActions();
    EXPECT_FALSE(form.PReopen->isVisibleTo(&form));
}

TEST_F(DocumentsTest, EveryDocumentHasAWindowsMenuEntryThatActivatesIt) {
    auto& form = MakeForm();
    ASSERT_NE(form.MIWindow, nullptr);
    // The menu may have entries of its own, so the test counts from this number and not from zero.
    const int before = form.MIWindow->GetCount();
    ASSERT_TRUE(form.OpenDocument(WriteScore("one.sfd"), false));
    ASSERT_TRUE(form.OpenDocument(WriteScore("two.sfd"), false));
    ASSERT_EQ(form.MIWindow->GetCount(), before + 2);
    qv::TECMenuItem* first = form.WindowItemOf(form.FEditors[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Caption(), "one");
    EXPECT_EQ(first->Kind(), qv::TECItemKind::ikCheckBox);
    ASSERT_TRUE(first->OnClick);
    first->OnClick(first);
    EXPECT_EQ(ActiveTab(), 0);
    // The click made "one" the active document, so this closes it and its entry goes with it. The
    // pointer to that entry must not be used afterwards.
    form.AClose->trigger();
    EXPECT_EQ(form.MIWindow->GetCount(), before + 1);
}

// Two scores of one name from two folders: their tabs carry the same
// caption, and each tab's hint is its file's path.
TEST_F(DocumentsTest, TabsOfTheSameNameHintTheirPaths) {
    // The folders come first, since WriteScore has no step of its own that creates them.
    fs::create_directories(FilePath("one"));
    fs::create_directories(FilePath("two"));
    const std::string first = WriteScore("one/song.sfd");
    const std::string second = WriteScore("two/song.sfd");
    auto& form = MakeForm();
    ASSERT_TRUE(form.OpenDocument(first, false));
    ASSERT_TRUE(form.OpenDocument(second, false));
    // Two pages show that the second file was not taken for the one already open, and they make
    // GetPage(1) valid below.
    ASSERT_EQ(form.PCFiles->GetPageCount(), 2);
    EXPECT_EQ(form.PCFiles->GetPage(0)->Caption(), form.PCFiles->GetPage(1)->Caption());
    EXPECT_EQ(form.PCFiles->GetPage(0)->Hint().toStdString(), first);
    EXPECT_EQ(form.PCFiles->GetPage(1)->Hint().toStdString(), second);
    EXPECT_TRUE(form.PCFiles->ShowHint());
}

} // namespace
} // namespace qvtest
