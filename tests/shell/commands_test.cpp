// The score commands of the main form's menus and Edit bar: the guard of a
// protected document, what the commands change, the dialogs they ask, and
// the commands whose dialog the program lacks.
#include "tests/shell/commandfixture.h"

#include "controls/buttons/charbutton.h"
#include "controls/menus/menuitem.h"
#include "controls/settings/settingsstore.h"
#include "editing/editing.h"
#include "model/column.h"
#include "model/movement.h"
#include "model/page.h"
#include "model/score.h"
#include "scorewindow/drawpage.h"
#include "scorewindow/window.h"

#include <functional>

namespace qvtest {
namespace {

using namespace qv;
using CommandsTest = CommandFixture;

// The staves of the active part, the voices of its active staff.
int StaffCount(TQVScore& score) { return score.GetActivePart() ? score.GetActivePart()->GetStaffCount() : -1; }
// Gives -1 when no staff is active, so a test that expects voices + 1 then looks for 0, gets -1
// and fails, instead of passing on a missing staff.
int VoiceCount(TQVScore& score) { return score.GetActiveStaff() ? score.GetActiveStaff()->GetVoiceCount() : -1; }

TEST_F(CommandsTest, GuardedCommandsRefuseOnAProtectedDocumentAndTheOthersRun) {
    TFProgramModule& form = MakeCommandForm();
    // These dialogs accept at once and leave their value alone, so a command that got past the
    // guard would go on to change the score and be caught by the counts below. They are set before
    // AddDocument; the tests that install a dialog after it call UpdateActions first.
    form.Dialogs.OffsetValue = [](int, int&) { return true; };
    form.Dialogs.GetName = [](std::string&) { return true; };
    form.Dialogs.PageCount = [](int&) { return true; };
    TFFileEditor& editor = AddDocument();
    TQVScore& score = *editor.QVScore;
    ASSERT_NE(editor.GetActiveWindow(), nullptr);
    score.SetProtected(true);
    // Cleared after the protection is set, so the Modified check below sees only what the commands
    // did.
    score.SetModified(false);
    const int staves = StaffCount(score);
    const int voices = VoiceCount(score);

    // (Cut, Paste, Undo and Redo are disabled here: nothing to take.)
    QAction* const guarded[] = {form.ASelectSymbols, form.ADelete,         form.AAddStaff,       form.AAddVoice,
                                form.ADeletePiece,   form.AAddPage,        form.ALineUp,         form.AAddStaffBreak,
                                form.AAddPageBreak,  form.ADefaultPosition, form.AMeasureOffset, form.AHide,
                                form.AAddMovement,   form.ASelectDesignAll};
    for (QAction* action : guarded) {
        // The box is modal, so trigger returns only after the fixture's timer has clicked it away.
        // TakeBoxTexts empties the list each time, which makes the comparison demand exactly one
        // box per command: none, or a second one, fails. A disabled action would show none, since
        // Qt ignores its trigger.
        action->trigger();
        EXPECT_EQ(TakeBoxTexts(), std::vector<std::string>{"The document is protected against changes."})
            << action->objectName().toStdString();
    }
    EXPECT_EQ(StaffCount(score), staves);
    EXPECT_EQ(VoiceCount(score), voices);
    // The count stays 0 until pages are asked for, however many are laid out, so 0 shows that
    // AAddPage stored nothing.
    EXPECT_EQ(score.GetPageCount(), 0);
    EXPECT_EQ(score.GetUndoCount(), 0);
    EXPECT_FALSE(score.Modified());

    // The commands without the guard run: the transposed display turns on.
    ASSERT_NE(editor.CBTranspose, nullptr);
    // The command flips the state, so the starting state is read rather than assumed; the button
    // and the score must then both show the opposite.
    const bool transposed = editor.CBTranspose->Down();
    form.ATranspose->trigger();
    EXPECT_NE(editor.CBTranspose->Down(), transposed);
    EXPECT_EQ(score.TransposedDisplay(), !transposed);
    form.AMoveUp->trigger();
    form.AActivePart->trigger();
    EXPECT_EQ(score.ViewStyle(), TQVViewStyle::vsPart);
    form.AAllComposition->trigger();
    EXPECT_EQ(score.ViewStyle(), TQVViewStyle::vsComposition);
    EXPECT_TRUE(Boxes.empty());

    // The guard follows the active tab.
    TFFileEditor& other = AddDocument("other.sfd");
    form.AAddStaff->trigger();
    EXPECT_TRUE(Boxes.empty());
    // The count taken from the first document can be used here because AddDocument writes both
    // files with the same default measures and parts.
    EXPECT_EQ(StaffCount(*other.QVScore), staves + 1);
    // The protection was set only on the score in memory, never saved to the file, so the box that
    // follows also shows that the open document came back rather than a fresh load of it.
    Activate(editor);
    form.AAddStaff->trigger();
    EXPECT_EQ(TakeBoxTexts().size(), 1u);
}

TEST_F(CommandsTest, StructureCommandsChangeTheScoreAsOneUndoStepEach) {
    TFProgramModule& form = MakeCommandForm();
    TFFileEditor& editor = AddDocument();
    TQVScore& score = *editor.QVScore;
    const int staves = StaffCount(score);
    form.AAddStaff->trigger();
    EXPECT_EQ(StaffCount(score), staves + 1);
    // Read after the staff is added, because the active staff may be another one by now.
    const int voices = VoiceCount(score);
    form.AAddVoice->trigger();
    EXPECT_EQ(VoiceCount(score), voices + 1);
    // One step for the staff and one for the voice. The single undo below must therefore take back
    // the voice alone.
    EXPECT_EQ(score.GetUndoCount(), 2);
    EXPECT_TRUE(score.Modified());
    form.AUndo->trigger();
    EXPECT_EQ(VoiceCount(score), voices);
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(CommandsTest, PageCountStepsFromTheLaidOutPagesUntilARequestExceedsThem) {
    TFProgramModule& form = MakeCommandForm();
    // 120 measures are meant to fill at least two pages; the assertion on the laid-out count stops
    // the test if they do not.
    TFFileEditor& editor = AddDocument("long.sfd", 120);
    TQVScore& score = *editor.QVScore;
    const int laid = LaidOutPageCount(score);
    ASSERT_GE(laid, 2);
    ASSERT_EQ(score.GetPageCount(), 0);
    form.AAddPage->trigger();
    // With no count set, the first request starts from the laid-out pages. If 3 are laid out, the
    // count goes from 0 to 4, not to 1.
    EXPECT_EQ(score.GetPageCount(), laid + 1);
    form.AAddPage->trigger();
    // From here the stored count is the base: with 3 pages laid out, the second request gives 5
    // where starting from the layout again would give 4, and the deletion then goes back to 4.
    EXPECT_EQ(score.GetPageCount(), laid + 2);
    form.ADeletePage->trigger();
    EXPECT_EQ(score.GetPageCount(), laid + 1);
}

TEST_F(CommandsTest, AddPartStopsAtEightPartsAndPresetsTheDialog) {
    TFProgramModule& form = MakeCommandForm();
    // Fixed here because the caption of the refusal box is compared with this text.
    form.AAddPart->setText("Add part");
    std::vector<TQVShellDialogs::TNewPart> asked;
    form.Dialogs.NewPart = [&](TQVShellDialogs::TNewPart& request) {
        // The request is copied before anything can change it, so the list holds what the command
        // preset; returning true accepts those values as they are.
        asked.push_back(request);
        return true;
    };
    TFFileEditor& full = AddDocument("eight.sfd", 2, 8);
    form.AAddPart->trigger();
    // The limit is checked before the dialog is asked, so the user never fills in a part that
    // cannot be added.
    EXPECT_TRUE(asked.empty());
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Caption, "Add part");
    EXPECT_EQ(Boxes[0].Text, "A piece can have at most 8 parts.");
    EXPECT_EQ(full.QVScore->GetActivePiece()->GetPartCount(), 8);
    // Emptied so that the check for no boxes below covers the seven-part document alone.
    Boxes.clear();

    TFFileEditor& seven = AddDocument("seven.sfd", 2, 7);
    // Read before the command runs, since the new part may take this very channel. Seven parts is
    // the largest piece that can still grow: 7 + 1 reaches the limit of 8.
    const int freeChannel = seven.QVScore->GetActivePiece()->FindFreeChannel(nullptr);
    form.AAddPart->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(Boxes.empty());
    EXPECT_FALSE(asked[0].PartNames);
    EXPECT_EQ(asked[0].Channel, freeChannel);
    EXPECT_EQ(seven.QVScore->GetActivePiece()->GetPartCount(), 8);
}

TEST_F(CommandsTest, DialogValuesReachTheScore) {
    TFProgramModule& form = MakeCommandForm();
    TFFileEditor& editor = AddDocument();
    TQVScore& score = *editor.QVScore;
    TQVPiece* piece = score.GetActivePiece();
    ASSERT_NE(piece, nullptr);

    // "Add page break" with page count 0 sets the break value 1.
    int presetCount = -1;
    // The preset is recorded and accepted unchanged. As presetCount starts at -1, finding 0 in it
    // proves that the dialog was really asked.
    form.Dialogs.PageCount = [&](int& count) {
        presetCount = count;
        return true;
    };
    int modifyUpdates = 0;
    // Replaced only after the document is open, so loading it adds nothing; UpdateActions and the
    // page break together must make exactly one call.
    form.UpdateModifyButtons = [&] { ++modifyUpdates; };
    form.UpdateActions(); // the commands of a dialog the program now has are on
    form.AAddPageBreak->trigger();
    EXPECT_EQ(presetCount, 0);
    EXPECT_EQ(piece->GetColumn(0)->Data().I16(ColumnRec::PageBreak), 1);
    EXPECT_EQ(modifyUpdates, 1);

    // A movement, then its title changed as one undo step.
    std::string answer = "Allegro";
    // The lambda holds answer by reference, so assigning a new title later changes what the dialog
    // returns without installing it again.
    form.Dialogs.GetName = [&](std::string& text) {
        text = answer;
        return true;
    };
    form.UpdateActions();
    form.AAddMovement->trigger();
    ASSERT_NE(EditingOf(score).FindMovementColumn(), nullptr);
    EXPECT_EQ(EditingOf(score).FindMovementColumn()->MovementTitle(), "Allegro");
    // Counted from here because the page break and the new movement have already left steps of
    // their own.
    const int steps = score.GetUndoCount();
    score.SetModified(false);
    answer = "Adagio";
    form.AMovementProperties->trigger();
    EXPECT_EQ(EditingOf(score).FindMovementColumn()->MovementTitle(), "Adagio");
    EXPECT_EQ(score.GetUndoCount(), steps + 1);
    EXPECT_TRUE(score.Modified());
    form.AUndo->trigger();
    // The undo restores the earlier title and keeps the movement, so adding it and renaming it are
    // separate steps.
    EXPECT_EQ(EditingOf(score).FindMovementColumn()->MovementTitle(), "Allegro");

    // Cancel changes nothing.
    form.Dialogs.GetName = [](std::string&) { return false; };
    form.AMovementProperties->trigger();
    EXPECT_EQ(EditingOf(score).FindMovementColumn()->MovementTitle(), "Allegro");
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(CommandsTest, SelectCommandsSetTheirScope) {
    TFProgramModule& form = MakeCommandForm();
    TQVScore& score = *AddDocument().QVScore;
    const std::pair<QAction*, int> scopes[] = {
        {form.ASelectSymbols, 0},        {form.ASelectSymbolsAll, 0},    {form.ASelectSymbolsPiece, 1},
        {form.ASelectSymbolsPart, 2},    {form.ASelectSymbolsStaff, 3},  {form.ASelectSymbolsVoice, 4},
        {form.ASelectMeasureSymbols, 5}, {form.ASelectNotes, 6},         {form.ASelectLyric, 7},
        {form.ASelectSystemNotes, 8},    {form.ASelectSystemLyric, 9},
    };
    for (const auto& [action, scope] : scopes) {
        // Starts from a scope other than the expected one: 0 when 9 is expected, otherwise 9.
        // Without this the second entry for scope 0 would pass on the value left by the first,
        // even if its action did nothing.
        score.SelectionScope = scope == 9 ? 0 : 9;
        action->trigger();
        EXPECT_EQ(score.SelectionScope, scope) << action->objectName().toStdString();
    }
    EXPECT_TRUE(Boxes.empty());
}

// The offset dialog gets the page's unit and the value at the cursor, and
// what is typed is written.
TEST_F(CommandsTest, OffsetCommandsShowTheValueAndWriteTheTypedOne) {
    TFProgramModule& form = MakeCommandForm();
    TFFileEditor& editor = AddDocument();
    TQVScore& score = *editor.QVScore;
    std::vector<int> presets, units;
    int typed = 0;
    // Notes what the command offers, then overwrites it with typed, which is read by reference at
    // each call so the loop can change the entry between two runs.
    form.Dialogs.OffsetValue = [&](int metrix, int& eighths) {
        units.push_back(metrix);
        presets.push_back(eighths);
        eighths = typed;
        return true;
    };
    form.UpdateActions(); // the commands of a dialog the program now has are on
    const struct {
        QAction* action;
        // A function rather than a stored number, so the value is read from the score after the
        // command has run.
        std::function<int()> value;
    } rows[] = {
        {form.AMeasureOffset, [&] { return EditingOf(score).GetMeasureSpace(); }},
        {form.AStaffLeftOffset, [&] { return EditingOf(score).GetStaffLeftOffset(); }},
        {form.AStaffRightOffset, [&] { return EditingOf(score).GetStaffRightOffset(); }},
        {form.AStaffTopOffset, [&] { return EditingOf(score).GetStaffOffset(); }},
    };
    for (const auto& row : rows) {
        const std::string name = row.action->objectName().toStdString();
        presets.clear();
        // The first run must offer 0 and write 40. The second must offer 40, which shows that the
        // preset comes from the score, and leave 16, which shows that the entry replaces the old
        // value; adding would give 56.
        typed = 40;
        row.action->trigger();
        ASSERT_EQ(presets.size(), 1u) << name;
        EXPECT_EQ(presets[0], 0) << name;
        EXPECT_EQ(row.value(), 40) << name;
        typed = 16;
        row.action->trigger();
        EXPECT_EQ(presets.back(), 40) << name;
        EXPECT_EQ(row.value(), 16) << name;
    }
    // Unlike presets, units is not cleared for each row, so its front is the unit passed by the
    // first command, AMeasureOffset.
    EXPECT_EQ(units.front(), static_cast<int>(score.Page()->Metrix()));
    // "Change stem length" starts at 1.
    presets.clear();
    form.AChangeBeam->trigger();
    EXPECT_EQ(presets, std::vector<int>{1});
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(CommandsTest, CommandsWithoutTheirDialogAreDisabledAndDoNothing) {
    TFProgramModule& form = MakeCommandForm();
    TFFileEditor& editor = AddDocument();
    // The setup dialogs are the program's own: taken away here.
    form.Dialogs.NewPart = nullptr;
    form.Dialogs.NewPiece = nullptr;
    // Has to come after the dialogs are removed, as it goes by which ones are missing at the time
    // of the call.
    form.DisableMissingDialogCommands();
    // More commands are off than the two removals explain: AChangeBeam, for one, asks through
    // OffsetValue, which this test does not install.
    for (QAction* action : {form.AAddPart, form.AChangeBeam, form.AStaffTopOffset,
                            form.AMeasureProperties, form.ACompositionProperties, form.ASetProtect, form.AAddLesson})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    for (QAction* action : {form.AAddStaff, form.ADeletePiece, form.AAddVoice, form.AMoveUp, form.AAddStaffBreak})
        EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
    // Run anyway (a key or a ruler button), a command without its dialog
    // leaves the score alone.
    const int parts = editor.QVScore->GetActivePiece()->GetPartCount();
    // Called directly because Qt ignores the trigger of a disabled action. The result tells
    // whether the action belongs to the score commands, not whether anything changed: true for
    // AAddPart although it does nothing, false for AOpen.
    EXPECT_TRUE(form.RunScoreCommand(form.AAddPart));
    EXPECT_EQ(editor.QVScore->GetActivePiece()->GetPartCount(), parts);
    EXPECT_FALSE(form.RunScoreCommand(form.AOpen));
}

TEST_F(CommandsTest, DefaultPasteIsStoredAndReachesTheActiveWindow) {
    TFProgramModule& form = MakeCommandForm();
    TFFileEditor& editor = AddDocument();
    ASSERT_NE(form.MIDefaultPaste, nullptr);
    EXPECT_EQ(form.MIDefaultPaste->Checked(), form.Settings().Values().DefaultPaste);
    // Each click of the entry turns the setting over.
    for (int click = 0; click < 2; ++click) {
        // Two clicks take the setting through both values and back to where it began, whatever the
        // stored start was.
        const bool value = !form.MIDefaultPaste->Checked();
        form.MIDefaultPaste->Click();
        EXPECT_EQ(form.MIDefaultPaste->Checked(), value);
        EXPECT_EQ(editor.GetActiveWindow()->FDefaultPaste, value);
        EXPECT_EQ(form.Settings().Values().DefaultPaste, value);
        // The default passed is the opposite of the expected value, so an entry that was never
        // written reads back wrong and fails.
        EXPECT_EQ(form.Store().ReadRegBool("Tools", "DefaultPaste", !value), value);
    }
}

TEST_F(CommandsTest, CommandsWithoutADocumentDoNothing) {
    TFProgramModule& form = MakeCommandForm();
    // Fails the test if it is ever asked: AAddMovement must notice that there is no document
    // before it opens its dialog.
    form.Dialogs.GetName = [](std::string&) {
        ADD_FAILURE() << "no dialog without a document";
        return false;
    };
    for (QAction* action : {form.AAddStaff, form.AMoveUp, form.AAddMovement, form.ATranspose, form.AUndo})
        action->trigger();
    // These two are called on the form itself, past any disabled action, so they have to cope with
    // the missing editor on their own.
    form.ToggleNoteMarks(1);
    form.EnharmonicFlip();
    EXPECT_TRUE(Boxes.empty());
}

} // namespace
} // namespace qvtest
