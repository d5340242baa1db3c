// The Modify palette's popups and the page-count dialog: what their setters
// show, what they report to the opener, how the alignment edit reads a
// length, where the number dialog opens; and the main form's "Join notes
// style" and "Add page break" run on a real document.
#include <gtest/gtest.h>

#include "controls/buttons/charbutton.h"
#include "controls/grids/gridtext.h"
#include "controls/settings/settingsstore.h"
#include "editing/editing.h"
#include "editor/tools/modifydialogs.h"
#include "model/column.h"
#include "model/movement.h"
#include "model/score.h"
#include "playback/catalogs/transports.h"
#include "tests/setup/execanswer.h"
#include "tests/shell/commandfixture.h"
#include "tests/support/tempdir.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace qv;

// A click of the mouse on a style button (it latches down, then reports).
void Press(TECCharButton* button) { QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center()); }

// The form is given its final size here, so it can be drawn without ever having been shown. A
// picture that can't be written fails the test.
void SavePage(QWidget& form, const char* name) {
    const QString dir = QString(QV_PAGES_DIR) + "/tools";
    QDir().mkpath(dir);
    form.adjustSize();
    EXPECT_TRUE(form.grab().save(dir + "/" + name + ".png")) << name;
}

// --- transpose ---------------------------------------------------------------------------------

// Rows by their shifts: +5, -5, +7, +5 again, 0, and one without values.
TQVTransports Catalog() {
    TQVTransports catalog;
    // The shift 5 occurs twice so that the tests can tell the first match from a later one.
    const std::vector<std::pair<const char*, int>> rows = {
        {"Up a fourth", 5}, {"Down a fourth", -5}, {"Up a fifth", 7}, {"Fourth again", 5}, {"None", 0}};
    for (auto [name, shift] : rows) {
        TQVTransportDescription* row = catalog.Add();
        row->Name = name;
        // The shift is in the first entry. The second is the same in each of these rows, so a
        // popup reading the wrong one would find no row for any of the shifts.
        row->Values = {TranspositionEntry(3, static_cast<int16_t>(shift)), TranspositionEntry(1, 2)};
    }
    // A row without values still shows in the list, but has no shift to match or to report.
    catalog.Add()->Name = "Empty";
    return catalog;
}

TEST(TransposePopup, ValueSelectsTheFirstRowOfItsShiftBySign) {
    const TQVTransports catalog = Catalog();
    struct Case {
        bool Direct;
        int Value;
        // StartRow is selected before the value is set, and Row is expected afterwards; where both
        // are equal the value must have left the selection alone.
        int StartRow, Row;
    };
    const Case cases[] = {
        {false, -5, 4, 0}, // reverse: -5 looks for +5
        {true, -5, 0, 1},  // direct: -5 itself
        {true, 5, 2, 0},   // the first of two equal rows
        {true, 7, 0, 2},
        {true, 3, 2, 2}, // no row shifts by 3: the selection stays
        {false, 0, 1, 4},
    };
    for (const Case& c : cases) {
        // The guarded pointer turns null if the popup deletes itself, so the delete at the end of
        // the loop can't free it twice.
        QPointer<TFHeightTranspose> popup = new TFHeightTranspose(&catalog);
        ASSERT_EQ(popup->LVNames->count(), 6);
        EXPECT_EQ(popup->LVNames->currentRow(), 0); // the first row at start
        popup->LVNames->setCurrentRow(c.StartRow);
        // The direction has to be set first, because SetValue turns the sign of the shift it looks
        // for according to it.
        popup->SetDirect(c.Direct);
        popup->SetValue(c.Value);
        EXPECT_EQ(popup->LVNames->currentRow(), c.Row) << c.Direct << " " << c.Value;
        // The number itself is kept with its sign, whether or not a row matches it.
        EXPECT_EQ(popup->GetValue(), c.Value);
        delete popup;
    }
}

TEST(TransposePopup, ReportsTheCountAndAClickedRowThenClosesOnTheClick) {
    const TQVTransports catalog = Catalog();
    struct Case {
        bool Direct;
        int Row;
        int Reported;
    };
    // The row shifting +7 reports -7 in reverse; a row without values 0.
    for (const Case& c : {Case{false, 2, -7}, Case{true, 2, 7}, Case{true, 5, 0}}) {
        QPointer<TFHeightTranspose> popup = new TFHeightTranspose(&catalog);
        popup->SetDirect(c.Direct);
        std::vector<int> reports;
        // The handler gathers the reports in order, so the comparison below also shows that merely
        // selecting a row reports nothing.
        popup->FOnChanged = [&](QWidget* sender, int value) {
            EXPECT_EQ(sender, popup.data());
            reports.push_back(value);
        };
        popup->show();
        if (c.Row == 2 && !c.Direct) SavePage(*popup, "transpose");
        popup->UDPitch->setValue(-12); // typed or stepped: reported as it is
        popup->LVNames->setCurrentRow(c.Row);
        popup->LVNamesClick();
        EXPECT_EQ(reports, (std::vector<int>{-12, c.Reported}));
        // A closed popup is only marked for later deletion. Outside an event loop that deletion
        // has to be sent by hand, or the pointer would never turn null.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(popup.isNull()) << "closed and freed";
    }
}

TEST(TransposePopup, WithoutRowsAClickDoesNothing) {
    TQVTransports empty;
    // A missing catalog and one without rows must behave alike: an empty list, and a click that
    // neither reports nor closes.
    for (const TQVTransports* catalog : std::vector<const TQVTransports*>{nullptr, &empty}) {
        QPointer<TFHeightTranspose> popup = new TFHeightTranspose(catalog);
        int reports = 0;
        popup->FOnChanged = [&](QWidget*, int) { ++reports; };
        popup->show();
        EXPECT_EQ(popup->LVNames->count(), 0);
        popup->SetValue(4);
        popup->LVNamesClick();
        // Setting the value from code reports once in this popup, and the click adds nothing to
        // that.
        EXPECT_EQ(reports, 1); // the count only
        EXPECT_TRUE(popup->isVisible());
        delete popup;
    }
}

// --- beaming style -----------------------------------------------------------------------------

TEST(BarUnionPopup, StyleChoosesAButtonAndReadsBack) {
    TFBarUnion form;
    struct Case {
        int Style;
        // A pointer to member lets the table name the button that should be down and apply it to
        // the one form all rows share.
        TECCharButton* TFBarUnion::*Down;
        int Count, Back;
    };
    // Styles 0 to 2 have a button each, and from 3 on the custom button carries style - 1 groups:
    // style 5 shows 4 groups and reads back as 5. Style 255 would need 254 groups, is held at 100
    // and reads back as 101.
    const Case cases[] = {
        {0, &TFBarUnion::CBNone, 2, 0},   {1, &TFBarUnion::CBFull, 2, 1},
        {2, &TFBarUnion::CBSize, 2, 2},   {3, &TFBarUnion::CBCustom, 2, 3},
        {5, &TFBarUnion::CBCustom, 4, 5}, {255, &TFBarUnion::CBCustom, 100, 101}, // held at 100 groups
    };
    for (const Case& c : cases) {
        // Set to 2 before each row, so that the first three rows show a plain style leaving the
        // group count untouched.
        form.UDUnionCount->setValue(2);
        form.SetStyle(c.Style);
        EXPECT_TRUE((form.*c.Down)->Down()) << c.Style;
        EXPECT_EQ(form.UDUnionCount->value(), c.Count) << c.Style;
        EXPECT_EQ(form.GetStyle(), c.Back) << c.Style;
    }
    form.SetActive(true);
    EXPECT_TRUE(form.GetActive());
    // The box is hidden in this mode but still keeps the value given to it.
    EXPECT_TRUE(form.CBActive->isHidden());
}

TEST(BarUnionPopup, PopupModeReportsClicksAndCountsOnlyWhenNotSuppressed) {
    QPointer<TFBarUnion> form = new TFBarUnion;
    // Outside dialog mode there is no OK or Cancel, so each change has to reach the opener through
    // FOnChanged.
    form->SetDialogMode(false);
    EXPECT_TRUE(form->BBOk->isHidden());
    EXPECT_TRUE(form->BBCancel->isHidden());
    EXPECT_EQ(form->height(), 180);
    int changes = 0;
    int closes = 0;
    form->FOnChanged = [&](QWidget* sender) {
        EXPECT_EQ(sender, form.data());
        ++changes;
    };
    form->FOnClose = [&] { ++closes; };

    // Filling with the change suppressed: nothing reported.
    form->FSuppressChange = true;
    // Style 6 also sets the group count, so the suppression has to cover the count field as well
    // as the buttons.
    form->SetStyle(6);
    Press(form->CBNone);
    form->FSuppressChange = false;
    EXPECT_EQ(changes, 0);
    // The count is a choice of the custom style alone.
    EXPECT_FALSE(form->UDUnionCount->isEnabled());
    Press(form->CBCustom);
    EXPECT_TRUE(form->UDUnionCount->isEnabled());
    form->UDUnionCount->setValue(7);
    // 7 groups are style 8, one more than the count.
    EXPECT_EQ(form->GetStyle(), 8);
    form->CBActive->click();
    // One report each for the custom button, the count and the active box.
    EXPECT_EQ(changes, 3);

    SavePage(*form, "barunion-popup");
    form->show();
    form->close();
    // Closing frees the popup only when its deferred deletion is delivered; FOnClose must have run
    // just once by then.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(closes, 1);
}

// --- measure alignment -------------------------------------------------------------------------

TEST(AlignMeasurePopup, SpacingControlsFollowTheProportionalStyle) {
    TFAlignMeasure form;
    form.SetDialogMode(false);
    EXPECT_EQ(form.height(), 172);
    // Only style 1 spaces by note length, so the length, its label and its arrows are enabled for
    // that style alone.
    for (int style : {0, 1, 2}) {
        form.SetStyle(style);
        EXPECT_EQ(form.GetStyle(), style);
        for (QWidget* control : std::vector<QWidget*>{form.LNoteInterval, form.EAlignValue, form.UDAlignValue})
            EXPECT_EQ(control->isEnabled(), style == 1) << style << " " << control->objectName().toStdString();
    }
    EXPECT_TRUE(form.CBEvenly->isHidden());
    SavePage(form, "alignmeasure-popup");
}

TEST(AlignMeasurePopup, EscapeClosesAndFreesThePopupButNotTheDialog) {
    for (bool dialog : {false, true}) {
        QPointer<TFAlignMeasure> form = new TFAlignMeasure;
        form->SetDialogMode(dialog);
        int closes = 0;
        form->FOnClose = [&] { ++closes; };
        form->show();
        // The same key ends both modes, but only the popup reports its closing and frees itself. A
        // dialog belongs to its caller, so it must still exist here.
        QTest::keyClick(form, Qt::Key_Escape);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(form.isNull(), !dialog) << dialog;
        EXPECT_EQ(closes, dialog ? 0 : 1) << dialog;
        // Frees the dialog; for the popup the guarded pointer is already null and this does
        // nothing.
        delete form;
    }
}

TEST(AlignMeasurePopup, ValueShowsMillimetresAndAStepReportsTheNewValue) {
    TFAlignMeasure form;
    form.SetStyle(1);
    int changes = 0;
    form.FOnChanged = [&](QWidget*) { ++changes; };
    form.SetAlignValue(3.5f);
    EXPECT_EQ(form.FAlignValue, 3.5f);
    // The value counts tenths of a millimetre, so 3.5 shows as 0.350mm. The expected text goes
    // through the locale because its decimal separator may be a comma.
    EXPECT_EQ(form.EAlignValue->text(), QLocale().toString(0.350, 'f', 3) + "mm");
    // The arrows count hundredths of a millimetre, ten to a unit of the value, so one step takes
    // 3.5 to 3.6.
    EXPECT_EQ(form.UDAlignValue->value(), 35);
    EXPECT_EQ(changes, 0);
    form.UDAlignValue->stepUp();
    EXPECT_FLOAT_EQ(form.FAlignValue, 3.6f);
    EXPECT_EQ(form.EAlignValue->text(), QLocale().toString(0.360, 'f', 3) + "mm");
    // Setting the value from code was silent; only the step reports, and only once although it
    // also rewrites the text.
    EXPECT_EQ(changes, 1);
}

TEST(AlignMeasurePopup, LengthsReadFromTheLeadingNumber) {
    struct Case {
        const char* Text;
        QChar Separator;
        bool Read;
        // Text without a leading digit reads as 0 and succeeds, while a misplaced or repeated
        // separator fails and must leave the caller's value alone.
        double Value; // 99 stands for the value kept
    };
    const Case cases[] = {
        {"2,5mm", ',', true, 2.5},  {"3.5mm", '.', true, 3.5}, {"12", '.', true, 12},
        {"", '.', true, 0},         {"mm", '.', true, 0},      {"-1mm", '.', true, 0}, // no leading digit
        {"1,2,3", ',', false, 99},  {",mm", ',', false, 99},   {"1.2.3mm", '.', false, 99},
        {"2,5mm", '.', true, 2},    // the other separator ends the number
    };
    for (const Case& c : cases) {
        // Started at 99, which no row can produce by parsing, so an untouched value can be
        // recognised.
        double value = 99;
        EXPECT_EQ(TFAlignMeasure::ParseLength(c.Text, c.Separator, value), c.Read) << c.Text;
        EXPECT_DOUBLE_EQ(value, c.Value) << c.Text;
    }
    // A value that is not a number must still give a readable length, and it gives zero.
    EXPECT_EQ(TFAlignMeasure::FormatLength(std::nan("")), "0mm");
}

TEST(AlignMeasurePopup, TypedLengthsAreStoredSilentlyAndAMalformedOneKeepsTheValue) {
    TFAlignMeasure form;
    form.SetStyle(1);
    form.SetAlignValue(4);
    int changes = 0;
    form.FOnChanged = [&](QWidget*) { ++changes; };
    const QString separator = LocaleDecimalSeparator();
    // Written with the locale's own separator, since the other one would end the number after the
    // 2. The typed 2.5 millimetres are kept as 25 tenths.
    form.EAlignValue->setText("2" + separator + "5mm");
    EXPECT_FLOAT_EQ(form.FAlignValue, 25);
    // The second separator makes the text malformed, so the 25 from before stays.
    form.EAlignValue->setText("1" + separator + "2" + separator + "3");
    EXPECT_FLOAT_EQ(form.FAlignValue, 25);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr); // no error box
    // Unlike a step of the arrows, typing stores the value without telling the opener.
    EXPECT_EQ(changes, 0);
}

TEST(AlignMeasurePopup, MeasureCountIsTickedByCountAndByEditing) {
    TFAlignMeasure form;
    int changes = 0;
    form.FOnChanged = [&](QWidget*) { ++changes; };
    // Setting a count from code ticks the box without a report.
    form.SetMeasureCount(5);
    EXPECT_EQ(form.GetMeasureCount(), 5);
    form.SetMeasureCount(0); // the count drops to 1, the box is unticked
    EXPECT_EQ(form.GetMeasureCount(), 0);
    EXPECT_EQ(changes, 0);
    form.UDMeasureCount->stepUp();
    // Stepping the count ticks the box by itself, and from the 1 left by the call above it arrives
    // at 2.
    EXPECT_TRUE(form.LMeasureCount->isChecked());
    EXPECT_EQ(form.GetMeasureCount(), 2);
    form.LMeasureCount->click();
    // The count reads as 0 whenever the box is unticked, whatever number the field shows.
    EXPECT_EQ(form.GetMeasureCount(), 0);
    // One report for the step and one for the click; the tick that came with the step adds none.
    EXPECT_EQ(changes, 2);
}

// --- page count --------------------------------------------------------------------------------

TEST(PageCountDialog, OpensWhereItWasLeftAndComesBackOnScreen) {
    const auto path = qvtest::TestTempPath("pagecount.ini");
    // A file left by an earlier run would give the first dialog a stored place, so it goes first.
    std::filesystem::remove(path);
    TQVSettingsStore store(path.string());
    {
        TFPageCount dialog(&store);
        EXPECT_EQ(dialog.windowTitle(), "Properties");
        EXPECT_EQ(dialog.UDCount->minimum(), 0);
        EXPECT_EQ(dialog.UDCount->maximum(), 20);
        // The place is written when the dialog goes out of scope, so the store is read only after
        // the block.
        dialog.move(40, 50);
        SavePage(dialog, "pagecount");
    }
    // rfind from position 0 tests for a prefix: only the place is compared, because the size that
    // follows depends on fonts and platform.
    EXPECT_EQ(store.ReadRegString("FPageCount", "Bounds", "").rfind("40,50,", 0), 0u);
    {
        TFPageCount dialog(&store);
        EXPECT_EQ(dialog.pos(), QPoint(40, 50));
        // This stores a place off every screen for the next dialog to read.
        dialog.move(-5000, -5000);
    }
    TFPageCount dialog(&store);
    // The stored place is not taken as it is, or the dialog would open where nobody could reach
    // it.
    EXPECT_EQ(dialog.pos(), QPoint(0, 0));
    std::filesystem::remove(path);
}

// --- the main form's commands ------------------------------------------------------------------

using ModifyCommands = qvtest::CommandFixture;

TEST_F(ModifyCommands, JoinNotesStyleAndAddPageBreakAreOneStepEachAndCancelNone) {
    TFProgramModule& form = MakeCommandForm();
    TFFileEditor& editor = AddDocument();
    TQVScore& score = *editor.QVScore;
    ASSERT_TRUE(form.AMeasureUnion->isEnabled());
    ASSERT_TRUE(form.AAddPageBreak->isEnabled());

    // Captured by reference, so the loop below switches between Cancel and OK without a new
    // answering object.
    bool accept = true;
    std::vector<std::string> shown;
    qvtest::TExecAnswer answer([&](QDialog& dialog) {
        shown.push_back(dialog.objectName().toStdString());
        if (auto* beaming = dynamic_cast<TFBarUnion*>(&dialog)) {
            // Run as a dialog, the form must show its OK button. The check is made relative to the
            // form, so it doesn't matter whether the form itself is on screen yet.
            EXPECT_TRUE(beaming->BBOk->isVisibleTo(beaming));
            beaming->SetStyle(5);
            SavePage(dialog, "barunion-dialog");
        } else if (auto* pages = dynamic_cast<TFPageCount*>(&dialog)) {
            pages->UDCount->setValue(2);
        }
        return accept ? QDialog::Accepted : QDialog::Rejected;
    });

    struct Case {
        QAction* Action;
        // Reads the value from the score at each call, so the same check serves before the
        // command, after it and after undo.
        std::function<int()> Read;
        int Before, After;
    };
    auto beaming = [&] {
        // The style stays 0 if the measure has none of its own, which is the value expected before
        // the command and after undo.
        uint8_t style = 0;
        EditingOf(score).GetMeasureBeaming(style);
        return int(style);
    };
    auto pageBreak = [&] { return int(score.GetActivePiece()->GetColumn(0)->Data().I16(ColumnRec::PageBreak)); };
    // The beaming style is stored as it is given, while 2 empty pages become a page break of 3.
    const Case cases[] = {{form.AMeasureUnion, beaming, 0, 5}, {form.AAddPageBreak, pageBreak, 0, 3}};
    for (const Case& c : cases) {
        const std::string name = c.Action->objectName().toStdString();
        ASSERT_EQ(c.Read(), c.Before) << name;
        const int steps = score.GetUndoCount();
        // Cancel is tried first, while the score is still unchanged, so any trace it leaves can be
        // seen.
        accept = false;
        c.Action->trigger();
        EXPECT_EQ(c.Read(), c.Before) << name;
        EXPECT_EQ(score.GetUndoCount(), steps) << name;
        accept = true;
        c.Action->trigger();
        EXPECT_EQ(c.Read(), c.After) << name;
        EXPECT_EQ(score.GetUndoCount(), steps + 1) << name;
        form.AUndo->trigger();
        // Undoing the single step has to restore the value completely.
        EXPECT_EQ(c.Read(), c.Before) << name;
    }
    // Each command opened its dialog twice, once cancelled and once accepted, and undo opened
    // none.
    EXPECT_EQ(shown, (std::vector<std::string>{"FBarUnion", "FBarUnion", "FPageCount", "FPageCount"}));

    // A protected document: the lock's message, no dialog.
    shown.clear();
    score.SetProtected(true);
    for (QAction* action : {form.AMeasureUnion, form.AAddPageBreak}) {
        // The lock has to be checked before the dialog opens, so the user doesn't fill in a form
        // whose result is then refused.
        action->trigger();
        EXPECT_EQ(TakeBoxTexts(), std::vector<std::string>{"The document is protected against changes."});
    }
    EXPECT_TRUE(shown.empty());
}

} // namespace
