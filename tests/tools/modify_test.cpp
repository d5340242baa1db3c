// The Modify palette in the real main form: press-and-hold repeats, the
// edit lock, the measure-alignment code and its stored value, the toggles
// that follow the cursor, stored values held to their ranges, docking and
// the Move-up-and-undo road of a drawn line to the saved file.
#include "tests/setup/execanswer.h"
#include "tests/shell/commandfixture.h"

#include "controls/buttons/charbutton.h"
#include "controls/globals/globals.h"
#include "controls/pages/pagecontrol.h"
#include "controls/settings/settingsstore.h"
#include "editing/editing.h"
#include "editor/setup/getname.h"
#include "editor/shell/modifypanel.h"
#include "editor/tools/modify.h"
#include "editor/tools/modifydialogs.h"
#include "model/column.h"
#include "model/graphics.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/part.h"
#include "model/score.h"
#include "scorewindow/window.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QSpinBox>
#include <QMouseEvent>
#include <QTimer>

#include <cmath>
#include <fstream>
#include <limits>

namespace qvtest {
namespace {

using namespace qv;

// The helpers look the palette up through the form at each call, so they still work after a test
// has replaced the form. References kept from an earlier call don't.
class ModifyTest : public CommandFixture {
protected:
    // The main form leaves its help-bubble hook behind when it goes; the
    // popups of later tests must not reach the freed form through it.
    void TearDown() override {
        CommandFixture::TearDown();
        SetShowHelperTopicsHook(nullptr);
    }
    TFModify& Palette() {
        auto* panel = dynamic_cast<TQVModifyPanel*>(Form->ToolPanel(tlModify));
        // A thrown exception is reported as this test's failure, where a null panel would bring
        // down the whole run.
        if (!panel) throw std::runtime_error("no Modify panel");
        return panel->Palette();
    }
    TQVModifyPanel& Panel() { return *dynamic_cast<TQVModifyPanel*>(Form->ToolPanel(tlModify)); }
    TECCharButton& Button(const char* name) {
        TECCharButton* button = Palette().Button(name);
        if (!button) throw std::runtime_error(std::string("no button ") + name);
        return *button;
    }
    // A click on a toggle as the user makes it: the down state turns over,
    // then the click runs.
    void Toggle(const char* name) {
        TECCharButton& button = Button(name);
        button.SetDown(!button.Down());
        button.Click();
    }
    // A press held for Ticks repeat ticks, then the release.
    void Hold(const char* name, int ticks) {
        // Zero ticks make a plain click. The ticks are called directly, so no time passes, and the
        // loop ends early if the palette has stopped its timer.
        TECCharButton& button = Button(name);
        Palette().PressButton(button, false);
        for (int i = 0; i < ticks && Palette().TClick->isActive(); ++i) Palette().RepeatTick();
        Palette().ReleaseButton(button);
    }
    // Pictures for looking at; a failed save is not reported and fails no test.
    static void SaveGrab(QWidget& widget, const std::string& name) {
        const QString dir = QString(QV_PAGES_DIR) + "/tools";
        QDir().mkpath(dir);
        widget.grab().toImage().save(dir + "/" + QString::fromStdString(name) + ".png");
    }
    // sendEvent delivers the event before it returns. On a release Qt reports the left button as
    // the cause but no longer among the held buttons, hence the separate last state.
    static void Send(QWidget& widget, QEvent::Type type, QPointF at) {
        QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &event);
    }
};

// The runs come to the larger of 1 and the number of ticks: a click without a tick still acts
// once, and a release after one tick adds no second run.
TEST_F(ModifyTest, PressAndHoldRunsOnceForAClickAndOncePerTickWhileHeld) {
    MakeCommandForm();
    TFFileEditor& editor = AddDocument();
    TQVEditing& editing = EditingOf(*editor.QVScore);
    struct Case {
        int Ticks, Steps;
    } const cases[] = {{0, 1}, {1, 1}, {3, 3}};
    for (const Case& c : cases) {
        const int before = editing.GetMeasureSpace();
        Palette().PressButton(Button("CBIncOffsetMeasure"), false);
        EXPECT_TRUE(Palette().TClick->isActive());
        // The repeat interval is in milliseconds; the test checks the setting and then drives the
        // ticks by hand.
        EXPECT_EQ(Palette().TClick->interval(), 100);
        for (int i = 0; i < c.Ticks; ++i) Palette().RepeatTick();
        Palette().ReleaseButton(Button("CBIncOffsetMeasure"));
        EXPECT_FALSE(Palette().TClick->isActive());
        // One run widens the measure space by 8, so three ticks must give 24.
        EXPECT_EQ(editing.GetMeasureSpace() - before, 8 * c.Steps) << c.Ticks << " ticks";
    }
    // Each run is an undo step of its own.
    const int undo = editor.QVScore->GetUndoCount();
    // Two ticks give two undo steps: repeats of one press are not merged into one.
    Hold("CBDecOffsetMeasure", 2);
    EXPECT_EQ(editor.QVScore->GetUndoCount(), undo + 2);
    // A release without its press (the press went elsewhere) runs nothing.
    const int space = editing.GetMeasureSpace();
    // The release has to know that its own button was pressed, or letting go of a press that began
    // elsewhere would change the score.
    Palette().ReleaseButton(Button("CBIncOffsetMeasure"));
    EXPECT_EQ(editing.GetMeasureSpace(), space);
}

TEST_F(ModifyTest, ThePitchButtonsDropDownPartOpensItsPopupAndTransposesNothing) {
    MakeCommandForm();
    TFFileEditor& editor = AddDocument();
    Form->show();
    TECCharButton& pitch = Button("CBPitchUp");
    // The palette is made to float so that the button is on screen whichever tool page is in
    // front; the mouse positions below need its real size.
    Form->SetToolAttached(tlModify, false);
    ASSERT_TRUE(pitch.isVisible());
    const int undo = editor.QVScore->GetUndoCount();
    // Three pixels from the right edge lie in the drop-down part, while the point (4, 4) used
    // later lies in the main part.
    const QPointF drop(pitch.width() - 3, pitch.height() / 2.0);
    Send(pitch, QEvent::MouseButtonPress, drop);
    // The drop-down part must not start the repeat timer, or holding it would transpose behind the
    // popup.
    EXPECT_FALSE(Palette().TClick->isActive());
    Send(pitch, QEvent::MouseButtonRelease, drop);
    EXPECT_EQ(editor.QVScore->GetUndoCount(), undo);
    EXPECT_NE(dynamic_cast<TFHeightTranspose*>(Palette().OpenPopup()), nullptr);
    // Closed before the second half, so the click on the main part starts with no popup open.
    if (Palette().OpenPopup()) Palette().OpenPopup()->close();

    // The main part transposes once per click.
    Send(pitch, QEvent::MouseButtonPress, QPointF(4, 4));
    Send(pitch, QEvent::MouseButtonRelease, QPointF(4, 4));
    EXPECT_EQ(editor.QVScore->GetUndoCount(), undo + 1);
}

TEST_F(ModifyTest, TheStylePopupsOpenFilledAndTheirChangesReachTheCursorsSystemAndMeasure) {
    MakeCommandForm();
    TFFileEditor& editor = AddDocument();
    TQVEditing& editing = EditingOf(*editor.QVScore);
    TFModify& palette = Palette();
    // The popup is filled from these palette fields, so values other than the defaults show that
    // they really reach it.
    palette.FHorzAlignStyle = 1;
    palette.FAlignMeasureCount = 4;
    palette.DropDownClick(Button("CBMeasureAlignStyle"));
    auto* align = dynamic_cast<TFAlignMeasure*>(palette.OpenPopup());
    ASSERT_NE(align, nullptr);
    EXPECT_EQ(align->GetStyle(), 1);
    EXPECT_EQ(align->GetMeasureCount(), 4);
    EXPECT_EQ(editor.QVScore->GetUndoCount(), 0) << "filling the popup changes nothing";
    // Unlike the filling, a change made in the popup goes to the score at once, without any
    // closing or OK.
    align->UDMeasureCount->setValue(6);
    int32_t value = 0;
    // For the proportional style the code is 50 plus the count, so 6 measures are stored as 56.
    // The 127 masks off the align bit.
    EXPECT_EQ(editing.GetSystemMeasureAlignStyle(127, value), 56);
    EXPECT_TRUE(Button("CBMeasureAlignStyle").Down());
    align->close();
    // The events are run so that the palette has heard of the closing before it is asked for its
    // open popup.
    QApplication::processEvents();
    EXPECT_EQ(palette.OpenPopup(), nullptr);

    palette.FBarUnionCount = 2;
    // SetDown only changes how the button looks; no click runs, so the score's beaming is still
    // untouched when the popup opens.
    Button("CBBarUnionStyle").SetDown(true);
    palette.DropDownClick(Button("CBBarUnionStyle"));
    auto* beams = dynamic_cast<TFBarUnion*>(palette.OpenPopup());
    ASSERT_NE(beams, nullptr);
    EXPECT_EQ(beams->GetStyle(), 2);
    beams->CBCustom->SetDown(true);
    beams->CBCustom->Click();
    uint8_t style = 0;
    // The expected style is what the popup itself reports, so the test ties popup, score and
    // palette together without fixing a group count.
    EXPECT_TRUE(editing.GetMeasureBeaming(style));
    EXPECT_EQ(style, beams->GetStyle());
    EXPECT_EQ(palette.FBarUnionCount, beams->GetStyle());
    beams->close();
}

TEST_F(ModifyTest, TheTransposeAmountsAreStoredPositiveForReverse) {
    MakeCommandForm();
    TFModify& palette = Palette();
    // Reverse transposition by 3 runs the score's transposition by -3: the
    // same as the operation itself on a twin document.
    TFFileEditor& twin = AddDocument("twin.sfd");
    // The twin is transposed directly by the editing operation and serves as the expected result
    // for the button.
    EditingOf(*twin.QVScore).TransposeSelection(-3, nullptr);
    TFFileEditor& editor = AddDocument("song.sfd");
    palette.FPitchDown = 3;
    Hold("CBPitchDown", 0);
    TQVMeasure* changed = editor.QVScore->GetActivePart()->GetMeasure(0);
    TQVMeasure* expected = twin.QVScore->GetActivePart()->GetMeasure(0);
    // This has to stop the test on a mismatch, because the loop below reads both lists by the same
    // index.
    ASSERT_EQ(changed->Items().Count(), expected->Items().Count());
    for (int i = 0; i < changed->Items().Count(); ++i)
        EXPECT_TRUE(changed->Items().Get(i)->Data() == expected->Items().Get(i)->Data()) << i;
    EXPECT_EQ(editor.QVScore->GetUndoCount(), 1);
    TQVScore original;
    // Comparing with the twin would also succeed if neither document had changed. The file on disk
    // still holds the unedited song, so the reloaded score proves that something moved.
    original.LoadFromFile(FilePath("song.sfd").string());
    bool differs = false;
    TQVMeasure* before = original.GetPiece(0)->GetPart(0)->GetMeasure(0);
    for (int i = 0; i < changed->Items().Count() && i < before->Items().Count(); ++i)
        differs |= !(changed->Items().Get(i)->Data() == before->Items().Get(i)->Data());
    EXPECT_TRUE(differs) << "the notes at the cursor moved";

    // The reverse amount is kept as a magnitude, so -5 becomes 5. The direct amount keeps its
    // sign, and -4 stays -4. Both are stored at once, not when the form closes.
    palette.PitchDownChanged(-5);
    EXPECT_EQ(palette.FPitchDown, 5);
    palette.PitchUpChanged(-4);
    EXPECT_EQ(palette.FPitchUp, -4);
    EXPECT_EQ(Form->Store().ReadRegInteger("Modify", "PitchDown", 0), 5);
    EXPECT_EQ(Form->Store().ReadRegInteger("Modify", "PitchUp", 0), -4);
}

TEST_F(ModifyTest, ALockedDocumentRefusesEveryScoreChangingButtonWithOneMessage) {
    MakeCommandForm();
    TFFileEditor& editor = AddDocument();
    TQVScore& score = *editor.QVScore;
    score.SetProtected(true);
    // Cleared after protecting, so that a modified flag at the end can only come from one of the
    // buttons.
    score.SetModified(false);
    // Comparing with a list of exactly one text also catches a message shown twice.
    const std::vector<std::string> locked{"The document is protected against changes."};

    Palette().PressButton(Button("CBIncOffsetMeasure"), false);
    EXPECT_FALSE(Palette().TClick->isActive());
    // The refusal comes with the press. The release must neither run the action nor ask again,
    // which the single message checked next covers for both.
    Palette().ReleaseButton(Button("CBIncOffsetMeasure"));
    EXPECT_EQ(TakeBoxTexts(), locked) << "the press";
    // These are plain buttons that act on Click alone; the toggles further down need their down
    // state turned over first.
    for (const char* name : {"CBHalfTone", "CBCalcEffects", "CBCalcVelocity", "CBLineUp", "CBUnionNotes"}) {
        Button(name).Click();
        EXPECT_EQ(TakeBoxTexts(), locked) << name;
    }
    for (const char* name : {"CBAddStaffBreak", "CBHideStaff", "CBMeasureAlign", "CBStaffAlign", "CBBarUnionStyle",
                             "CBMeasureAlignStyle"}) {
        Toggle(name);
        EXPECT_EQ(TakeBoxTexts(), locked) << name;
    }
    // The popups' own handlers are called directly, because a change reported by a popup must meet
    // the same lock as a button.
    TFBarUnion union_;
    Palette().BarUnionChanged(&union_);
    EXPECT_EQ(TakeBoxTexts(), locked) << "beaming style popup";
    Palette().TakeAlignMeasure(true, 1, 3.5f, 4);
    EXPECT_EQ(TakeBoxTexts(), locked) << "measure alignment popup";
    // The lane editors' toggles change no score and ask nothing.
    Toggle("CBVelocityEditor");
    // An empty list means that no message box was shown.
    EXPECT_TRUE(TakeBoxTexts().empty());

    // Refusing with a message is not enough: the undo list, the spacing, the alignment byte, the
    // page flags and the modified flag must all be as they were.
    EXPECT_EQ(score.GetUndoCount(), 0);
    EXPECT_EQ(EditingOf(score).GetMeasureSpace(), 0);
    EXPECT_EQ(EditingOf(score).GetSystemMeasureAlign(), 0);
    EXPECT_EQ(EditingOf(score).GetPageFlags() & 1, 0);
    EXPECT_FALSE(score.Modified());
}

// One byte holds bit 7 for aligned measures and a code below it. Evenly is 10 plus the count, up
// to 49; proportionally is 50 plus the count, up to 99; by position is 100 plus the count, up to
// 127. A count too large for its style is held, so that the code never runs into the next style's
// range: 45 measures evenly become 39, code 49.
TEST_F(ModifyTest, TheMeasureAlignmentCodeKeepsItsStylesRange) {
    MakeCommandForm();
    TFFileEditor& editor = AddDocument();
    TQVEditing& editing = EditingOf(*editor.QVScore);
    struct Case {
        const char* Name;
        bool MeasuresAlign;
        // Code is the value without bit 7, and Held is the count left after limiting it to the
        // style's range.
        int Style, Count, Code, Held;
    } const cases[] = {
        {"proportionally, 4 measures, the align bit kept", true, 1, 4, 54, 4},
        {"proportionally without a count", false, 1, 0, 50, 0},
        {"proportionally, 60 measures", false, 1, 60, 99, 49},
        {"evenly, 45 measures", false, 0, 45, 49, 39},
        {"by position, 30 measures", false, 2, 30, 127, 27},
    };
    // Through the popup: the count it reports is held, and it shows the held one.
    {
        TFAlignMeasure popup;
        popup.SetDialogMode(false);
        popup.SetStyle(1);
        popup.SetMeasureCount(60);
        popup.SetAlignValue(12.6f);
        // The handler reads style, count and length from the popup and writes the limited count
        // back, so that the popup shows what was really stored.
        Palette().AlignMeasureChanged(&popup);
        EXPECT_EQ(Palette().FAlignMeasureCount, 49);
        EXPECT_EQ(popup.GetMeasureCount(), 49);
        int32_t value = 0;
        EXPECT_EQ(editing.GetSystemMeasureAlignStyle(127, value), 99);
        // Another form's notice changes nothing.
        TFBarUnion other;
        // The handler takes any widget as sender and has to check its type; a beaming popup
        // carries no alignment to read.
        Palette().AlignMeasureChanged(&other);
        EXPECT_EQ(editing.GetSystemMeasureAlignStyle(127, value), 99);
    }
    for (const Case& c : cases) {
        // Each row starts from a bare align bit or from 0, so nothing is left from the row before.
        // With the bit set, the first row ends at 128 | 54, which is 182.
        editing.SetSystemMeasureAlign(c.MeasuresAlign ? 128 : 0, 0, 0);
        Palette().TakeAlignMeasure(true, c.Style, 12.6f, c.Count);
        EXPECT_EQ(Palette().FAlignMeasureCount, c.Held) << c.Name;
        EXPECT_EQ(editing.GetSystemMeasureAlign(), (c.MeasuresAlign ? 128 : 0) | c.Code) << c.Name;
        int32_t extra = 0;
        EXPECT_EQ(editing.GetSystemMeasureAlignStyle(127, extra), c.Code) << c.Name;
        // 12.6 is rounded, not cut off, and so is stored as 13.
        EXPECT_EQ(extra, 13) << c.Name << ": whole tenths of a millimetre";
        EXPECT_EQ(Form->Store().ReadRegInteger("Modify", "AlignMeasureCount", -1), c.Held) << c.Name;
    }
    // The toggles show it again; the value read back is the stored one.
    Palette().FAlignValue = 1;
    // The last row left code 127 and length 13 in the score. The field was just overwritten with
    // 1, so the 13 found below can only have been read from the score.
    Palette().UpdateButtons();
    EXPECT_TRUE(Button("CBMeasureAlignStyle").Down());
    EXPECT_EQ(Palette().FAlignValue, 13.0f);

    // "Measures align" sets bit 7 only and stores 0 beside the byte.
    Toggle("CBMeasureAlign");
    int32_t extra = -1;
    // Both parts are full here: the align bit is added and the style code 127 stays as it was.
    EXPECT_EQ(editing.GetSystemMeasureAlign(), 128 | 127);
    EXPECT_EQ(editing.GetSystemMeasureAlignStyle(127, extra), 127);
    // The length of 13 stored beside the byte is lost by this toggle, although the style code is
    // kept.
    EXPECT_EQ(extra, 0);

    // Staffs align shares the style's group: the style goes up on screen only.
    ASSERT_TRUE(Button("CBMeasureAlignStyle").Down());
    Toggle("CBStaffAlign");
    // The button and the score differ for the moment: the style is raised on screen, yet its code
    // is still 127 in the score.
    EXPECT_FALSE(Button("CBMeasureAlignStyle").Down());
    EXPECT_EQ(editing.GetSystemMeasureAlignStyle(127, extra), 127);
    EXPECT_EQ(editing.GetPageFlags() & 1, 1);
    // Raised, the style clears the code and keeps the align bit.
    Palette().UpdateButtons();
    // UpdateButtons has put the style down again from the score, so this toggle raises it, and it
    // is the raising that clears the lower seven bits.
    Toggle("CBMeasureAlignStyle");
    EXPECT_EQ(editing.GetSystemMeasureAlign(), 128);
}

TEST_F(ModifyTest, TheTogglesFollowTheCursorAndGoUpWithoutADocument) {
    MakeCommandForm();
    TFModify& palette = Palette();
    TFFileEditor& editor = AddDocument();
    TQVScore& score = *editor.QVScore;
    TQVEditing& editing = EditingOf(score);
    ASSERT_EQ(score.ViewStyle(), TQVViewStyle::vsComposition);
    // The score is changed without the buttons, so they can only go down by UpdateButtons reading
    // it.
    editing.SetStaffBreak(1);
    editing.SetPageBreak(2);
    editing.SetMeasureBeaming(true, 5);
    palette.UpdateButtons();
    for (const char* name : {"CBAddStaffBreak", "CBAddPageBreak", "CBBarUnionStyle"})
        EXPECT_TRUE(Button(name).Down()) << name;
    // UpdateButtons also takes the style over into the palette, where the beaming popup is filled
    // from.
    EXPECT_EQ(palette.FBarUnionCount, 5);
    // The break buttons read the measure column at the cursor.
    const TQVColumn* column = score.GetActiveColumn();
    ASSERT_NE(column, nullptr);
    EXPECT_NE(column->Data().U8(ColumnRec::SystemBreak), 0);

    // The beaming popup's style goes to the cursor's measure at once.
    {
        TFBarUnion popup;
        popup.SetDialogMode(false);
        // This replaces the 5 set above, so the result shows that the handler wrote the popup's
        // style and not the palette's old one.
        popup.SetStyle(3);
        palette.BarUnionChanged(&popup);
        uint8_t style = 0;
        EXPECT_TRUE(editing.GetMeasureBeaming(style));
        EXPECT_EQ(style, 3);
        EXPECT_EQ(Form->Store().ReadRegInteger("Modify", "BarUnionCount", -1), 3);
    }
    // Down and up through the buttons: the system break follows.
    Toggle("CBAddStaffBreak");
    // The column pointer taken before the toggle is read again; the break is cleared in the column
    // itself.
    EXPECT_EQ(column->Data().U8(ColumnRec::SystemBreak), 0);
    // A movement title shows; its group's other buttons go up on screen.
    editing.SetMovement("Finale");
    palette.UpdateButtons();
    EXPECT_TRUE(Button("CBMovement").Down());

    // A hidden staff from here: a mark in the cursor's measure, one step.
    const int undo = score.GetUndoCount();
    Toggle("CBHideStaff");
    EXPECT_EQ(score.GetUndoCount(), undo + 1);
    palette.UpdateButtons();
    EXPECT_TRUE(Button("CBHideStaff").Down());
    bool marked = false;
    for (const TQVItem* item : score.GetActiveMeasure()->Items())
        marked |= item->ItemType() == itHideStaff && item->Data().U8(MarkRec::Value) == 1;
    EXPECT_TRUE(marked);

    // Both flags are cleared so that closing doesn't stop to ask about saving.
    editor.Modified = false;
    score.SetModified(false);
    ASSERT_TRUE(Form->CloseEditor(&editor));
    ASSERT_EQ(Form->ActiveEditor(), nullptr);
    // Put down by hand, so that UpdateButtons visibly has to raise it when there is no document to
    // read from.
    Button("CBAddStaffBreak").SetDown(true);
    palette.UpdateButtons();
    for (const char* name : {"CBAddStaffBreak", "CBAddPageBreak", "CBMeasureAlignStyle"})
        EXPECT_FALSE(Button(name).Down()) << name;
}

TEST_F(ModifyTest, ThePageBreakAndMovementAskTheirDialogsAndCancelChangesNothing) {
    MakeCommandForm();
    TFFileEditor& editor = AddDocument();
    TQVScore& score = *editor.QVScore;
    int answer = QDialog::Rejected;
    std::string name = "Scherzo";
    // The answer and the name are captured by reference, so the test switches from Cancel to OK
    // simply by changing the variable.
    TExecAnswer exec([&](QDialog& dialog) {
        if (auto* getName = dynamic_cast<TFGetName*>(&dialog)) getName->SetName(name);
        return answer;
    });
    const int undo = score.GetUndoCount();
    Toggle("CBMovement");
    Toggle("CBAddPageBreak");
    // Neither cancelled dialog may leave an undo step, not even an empty one.
    EXPECT_EQ(score.GetUndoCount(), undo);
    Toggle("CBMovement");
    Toggle("CBAddPageBreak");
    answer = QDialog::Accepted;
    Toggle("CBMovement");
    ASSERT_NE(score.GetActiveColumn(), nullptr);
    EXPECT_EQ(score.GetActiveColumn()->MovementTitle(), "Scherzo");

    // The page break asks the number of empty pages: a break of that + 1.
    int pages = 2;
    int lines = 4;
    int shownLines = -1;
    // From here on this object answers the dialogs in place of the earlier one; a dialog that
    // isn't a page count is refused.
    TExecAnswer counts([&](QDialog& dialog) {
        auto* count = dynamic_cast<TFPageCount*>(&dialog);
        if (!count) return int(QDialog::Rejected);
        // The same dialog class asks for empty pages and for staff lines, so the label is what
        // tells the two questions apart.
        if (count->LCount->text() == "Staff line count") {
            shownLines = count->UDCount->value();
            count->UDCount->setValue(lines);
        } else {
            count->UDCount->setValue(pages);
        }
        return int(QDialog::Accepted);
    });
    Toggle("CBAddPageBreak");
    // With 2 empty pages the column holds 3, because a plain page break without empty pages is
    // already 1.
    EXPECT_EQ(score.GetActiveColumn()->Data().I16(ColumnRec::PageBreak), 3);
    // The staff line count starts from the cursor's and makes a mark of the new one.
    TQVWindow& window = *editor.GetActiveWindow();
    Button("CBLineCount").Click();
    // The dialog opened with 5 lines, before the answer set it to 4.
    EXPECT_EQ(shownLines, 5);
    // Rendering is brought up to date first, so that the window's line count takes the new mark
    // into account.
    window.RenderPending();
    EXPECT_EQ(window.GetStaffLinesAtCursor(), 4);
}

TEST_F(ModifyTest, StoredValuesOutsideTheirRangesReadAsDefaults) {
    // The file has to exist before the form is made, because the palette takes its stored values
    // when it is built.
    fs::create_directories(IniFile().parent_path());
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the form reads it.
    std::ofstream(IniFile()) << "[Modify]\nPitchUp=500\nPitchDown=-4\nBarUnionCount=200\nHorzAlignStyle=7\n"
                                "AlignValue=nan\nAlignMeasureCount=101\n[FModify]\nButtonAlign=2\n";
    MakeCommandForm();
    TFModify& palette = Palette();
    // Each value outside its range falls back to its default and is not held at the nearest limit:
    // a PitchUp of 500 reads as 1, not 127. A negative PitchDown is refused because that amount is
    // kept positive.
    EXPECT_EQ(palette.FPitchUp, 1);
    EXPECT_EQ(palette.FPitchDown, 1);
    EXPECT_EQ(palette.FBarUnionCount, 0);
    EXPECT_EQ(palette.FHorzAlignStyle, 0);
    EXPECT_EQ(palette.FAlignValue, 3.5f);
    EXPECT_EQ(palette.FAlignMeasureCount, 3);
    EXPECT_EQ(palette.FButtonAlign, 0);
    // The old form goes before the file is rewritten, so it can't store anything over the new
    // text. The palette reference above is dead from here on, hence the fresh calls to Palette().
    Form.reset();
    // These values lie on the limits and must be accepted, apart from AlignValue, where 5000 is
    // too large and gives 3.5 again.
    std::ofstream(IniFile()) << "[Modify]\nPitchUp=-127\nPitchDown=127\nBarUnionCount=101\nHorzAlignStyle=2\n"
                                "AlignValue=5000\nAlignMeasureCount=100\n[FModify]\nButtonAlign=1\n";
    MakeCommandForm();
    EXPECT_EQ(Palette().FPitchUp, -127);
    EXPECT_EQ(Palette().FPitchDown, 127);
    EXPECT_EQ(Palette().FBarUnionCount, 101);
    EXPECT_EQ(Palette().FHorzAlignStyle, 2);
    EXPECT_EQ(Palette().FAlignValue, 3.5f);
    EXPECT_EQ(Palette().FAlignMeasureCount, 100);
    EXPECT_EQ(Palette().FButtonAlign, 1);
}

TEST_F(ModifyTest, DockedBothWaysAndFloatingTheButtonsFormRowsOrColumns) {
    MakeCommandForm();
    Form->resize(1280, 800);
    Form->show();
    TFModify& palette = Palette();
    ASSERT_TRUE(Form->IsToolAttached(tlModify));
    // The sheet is brought to the front and the events are run, so that the buttons have their
    // final places before they are compared.
    Form->PCTools->SetActivePage(Form->ToolSheet(tlModify));
    QApplication::processEvents();
    // Docked at the bottom: pairs in columns.
    EXPECT_EQ(Button("CBMoveDown").x(), Button("CBMoveUp").x());
    // Same x and a larger y: the down button stands below its up button.
    EXPECT_GT(Button("CBMoveDown").y(), Button("CBMoveUp").y());
    EXPECT_FALSE(palette.CBAttach->isVisible());
    SaveGrab(*Form->ToolSheet(tlModify), "modify-docked-bottom");

    // Docked in a vertical tool area: two columns whatever ButtonAlign says;
    // Rotate does nothing.
    Form->CBRotateClick();
    ASSERT_TRUE(Form->IsToolsVertical());
    QApplication::processEvents();
    // Equal y means that the pair now stands side by side.
    EXPECT_EQ(Button("CBMoveDown").y(), Button("CBMoveUp").y());
    EXPECT_EQ(Button("CBPitchUp").y(), Button("CBOctaveUp").y());
    palette.Rotate();
    // Rotate must not even change the stored choice here, or the palette would come out turned the
    // next time it floats.
    EXPECT_EQ(palette.FButtonAlign, 0);
    SaveGrab(*Form->ToolSheet(tlModify), "modify-docked-right");
    // The tool area is turned back first, so the floating part doesn't start from the vertical
    // layout.
    Form->CBRotateClick();

    // Floating: Rotate flips the layout and stores it; minimising docks.
    Form->SetToolAttached(tlModify, false);
    QApplication::processEvents();
    ASSERT_FALSE(Form->IsToolAttached(tlModify));
    EXPECT_TRUE(palette.CBAttach->isVisible());
    SaveGrab(Panel(), "modify-floating");
    palette.CBRotate->Click();
    EXPECT_EQ(palette.FButtonAlign, 1);
    EXPECT_EQ(Form->Store().ReadRegInteger("FModify", "ButtonAlign", 0), 1);
    EXPECT_EQ(Button("CBMoveDown").y(), Button("CBMoveUp").y());
    // The floating panel has to grow to the palette's preferred height, but may stop at the height
    // of the main form.
    EXPECT_GE(Panel().height(), std::min(palette.PreferredSize().height(), Form->height()));
    SaveGrab(Panel(), "modify-floating-rotated");
    Panel().setWindowState(Qt::WindowMinimized);
    // The window state change reaches the panel as an event, so docking has happened only after
    // this.
    QApplication::processEvents();
    EXPECT_TRUE(Form->IsToolAttached(tlModify));
}

TEST_F(ModifyTest, ADrawnLineMovedUpTwiceAndUndoneOnceIsOneStepUpInTheSavedFile) {
    MakeCommandForm();
    TFFileEditor& editor = AddDocument();
    TQVScore& score = *editor.QVScore;
    TQVWindow* window = editor.GetActiveWindow();
    ASSERT_NE(window, nullptr);
    EditingOf(score).InsertLine(100, 200, 300, 260, 1, 0, 0, 0);
    window->RenderPending();
    window->SelectAllObjects(false);
    // The line is looked up again after every step, because a move or an undo may put another item
    // object in its place and leave the old pointer dead.
    auto findLine = [](TQVScore& s) -> TQVItem* {
        for (int i = 0; i < s.GetItemCount(); ++i)
            if (s.GetItem(i)->ItemType() == itLine) return s.GetItem(i);
        return nullptr;
    };
    TQVItem* line = findLine(score);
    ASSERT_NE(line, nullptr);
    const int y1 = line->Data().I16(LineRec::Y1);
    const int y2 = line->Data().I16(LineRec::Y2);
    // Each hold without ticks is one click that moves the line up by 8, so two of them give 16 and
    // two undo steps.
    Hold("CBMoveUp", 0);
    Hold("CBMoveUp", 0);
    line = findLine(score);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Data().I16(LineRec::Y1), y1 - 16);
    ASSERT_NE(Form->AUndo, nullptr);
    Form->AUndo->trigger();
    line = findLine(score);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Data().I16(LineRec::Y1), y1 - 8);
    // Both ends must come back by the same amount; checking one alone would miss a line that had
    // been tilted.
    EXPECT_EQ(line->Data().I16(LineRec::Y2), y2 - 8);

    ASSERT_TRUE(editor.Save());
    TQVScore reopened;
    reopened.LoadFromFile(editor.FileName);
    // Stops the test on a different count, since the loop below indexes both scores together.
    ASSERT_EQ(reopened.GetItemCount(), score.GetItemCount());
    for (int i = 0; i < score.GetItemCount(); ++i) {
        EXPECT_EQ(reopened.GetItem(i)->ItemType(), score.GetItem(i)->ItemType()) << i;
        // The whole records are compared, so a field that saving drops or alters is found in any
        // item, not only in the line.
        EXPECT_TRUE(reopened.GetItem(i)->Data() == score.GetItem(i)->Data()) << i;
    }
}

} // namespace
} // namespace qvtest
