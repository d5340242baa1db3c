// The settings dialog: placement, the pages shown, OK handing every value
// back, Cancel, the default buttons, the metronome test and the values the
// dialog corrects (held values no button stands for, port, timbre, picture).
#include "tests/shell/settingsfixture.h"
#include "tests/shell/shownform.h"

#include "editor/shell/settingsdialog.h"
#include "controls/help/xmlhelp.h"
#include "editor/shell/helpbubble.h"
#include "editor/shell/helpviewer.h"
#include "editor/tools/popups/stylepopups.h"
#include "controls/buttons/charbutton.h"
#include "editor/palettes/choosers.h"
#include "controls/grids/propertyview.h"
#include "playback/dialogs/choosetembr.h"
#include "tests/shell/toolfakes.h"
#include "editor/shell/playingpanel.h"
#include "playback/transport/playbackmodule.h"

#include <QApplication>
#include <QListWidget>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QWindow>

namespace qvtest {
namespace {

using qv::TFSettingsModule;

// Each test follows one path: put settings in place through the ini file or the form's settings,
// make the form, open a dialog on it, work its controls, then look at the stored values or the ini
// lines. The dialog holds a reference to the form, so it has to go before Form is reset; many
// tests put it in a block of its own for that reason and to let a second dialog start from what
// the first one stored.
class SettingsDialogTest : public SettingsFixture {
protected:
    // Opening the stream truncates the file, so the ini holds just this text afterwards and
    // nothing of an earlier round. The text is complete on disk once the stream goes out of scope,
    // so call it before MakeSettingsForm.
    void WriteIni(const std::string& text) {
        std::ofstream out(IniFile());
        out << text;
    }
};

// Every case starts a new form and dialog on its own ini text. Rows with a stored place expect
// exact coordinates; rows with INT_MIN have no stored place, so only the limits of the screen are
// checked for them.
TEST_F(SettingsDialogTest, PlacesItselfWithinTheScreenAndShowsAShownPage) {
    const QSize screen = ScreenSize();
    struct Case {
        const char* Ini;
        int Left, Top; // expected; INT_MIN: the design place
        int Page;
    };
    // Taken from the real screen height so that it lies below any screen the test runs on: with
    // 1080 pixels the stored top is 5080 and the expected one 1060.
    const std::string top = std::to_string(screen.height() + 4000);
    // A left of -600 is expected back at 0, but -300 at -20, so the two rows cover different
    // corrections and neither replaces the other. The stored page indexes 2, 5 and 42 end on
    // General, while 4 is taken as it is and gives Devices.
    const std::vector<Case> cases = {
        {"", INT_MIN, INT_MIN, qv::spGeneral},
        {"[FSettingsModule]\nBounds=\"-600,10,500,400\"\nPageIndex=2\n", 0, 10, qv::spGeneral},
        {"[FSettingsModule]\nBounds=\"-300,10,500,400\"\nPageIndex=5\n", -20, 10, qv::spGeneral},
        {"[FSettingsModule]\nPageIndex=42\n", INT_MIN, INT_MIN, qv::spGeneral},
        {"[FSettingsModule]\nPageIndex=4\n", INT_MIN, INT_MIN, qv::spDevices},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Ini);
        // The old form goes before the ini file is rewritten, so the next form is made from the
        // new text alone. The dialog of the round before ended with the loop body, ahead of the
        // form it refers to.
        Form.reset();
        WriteIni(c.Ini);
        MakeSettingsForm();
        TFSettingsModule dialog(*Form);
        if (c.Left == -600 || c.Left == 0) dialog.resize(500, dialog.height());
        EXPECT_EQ(dialog.ActivePage(), c.Page);
        // The design place depends on the screen, so without a stored place there is no exact
        // number to compare with.
        if (c.Left != INT_MIN) {
            EXPECT_EQ(dialog.x(), c.Left);
            EXPECT_EQ(dialog.y(), c.Top);
        } else {
            EXPECT_GE(dialog.x(), -20);
            EXPECT_GE(dialog.y(), 0);
            EXPECT_LE(dialog.x(), screen.width() - 20);
        }
    }
    // A top far below the screen comes back to 20 pixels above its bottom.
    Form.reset();
    WriteIni("[FSettingsModule]\nBounds=\"10," + top + ",500,400\"\n");
    MakeSettingsForm();
    TFSettingsModule dialog(*Form);
    EXPECT_EQ(dialog.y(), screen.height() - 20);
}

// The stored bounds carry a good position and a useless size of 360 by 50. The position must be
// used and the size dropped, so a change to how Bounds is read has to keep the two apart.
TEST_F(SettingsDialogTest, OpensAtItsContentsSizeWhateverSizeWasStored) {
    // A size written by an earlier run (a strip of buttons) is not read back.
    WriteIni("[FSettingsModule]\nBounds=\"10,10,360,50\"\n");
    MakeSettingsForm();
    TFSettingsModule dialog(*Form);
    // Pages that are not shown are skipped, because their contents have no part in the size asked
    // for here.
    for (int page = 0; page < qv::spPageCount; ++page) {
        if (!dialog.PageShown(page)) continue;
        const QSize content = dialog.PCSettings->GetPage(page)->sizeHint();
        EXPECT_GE(dialog.height(), content.height()) << page;
        EXPECT_GE(dialog.width(), content.width()) << page;
    }
    // A fixed lower limit beside the size hints: should the hints themselves be tiny, the stored
    // height of 50 would still fail here.
    EXPECT_GT(dialog.height(), 200);
    EXPECT_EQ(dialog.pos(), QPoint(10, 10));
}

TEST_F(SettingsDialogTest, ShowsSevenPagesAndGrabsEach) {
    MakeSettingsForm();
    TFSettingsModule dialog(*Form);
    // Opened at its own size (no stored place), every page fits whole.
    dialog.show();
    QApplication::processEvents();
    for (int page = 0; page < dialog.PCSettings->GetPageCount(); ++page) {
        const QSize need = dialog.PCSettings->GetPage(page)->sizeHint();
        EXPECT_GE(dialog.PCSettings->width(), need.width()) << page;
        // The tab strip takes its thickness from the height of the page control, so the page needs
        // its own height plus the strip. The width has no such share.
        EXPECT_GE(dialog.PCSettings->height(), need.height() + dialog.PCSettings->GetStripThickness()) << page;
    }
    // One fixed size for all the grabs, whatever size the dialog chose for itself above.
    dialog.resize(720, 620);
    dialog.show();
    int shown = 0;
    for (int page = 0; page < qv::spPageCount; ++page) {
        if (!dialog.PageShown(page)) continue;
        ++shown;
        // The page is made active and the events are run before the grab, so the picture shows the
        // finished page and the state of the Default button belongs to it.
        dialog.SetActivePage(page);
        QApplication::processEvents();
        EXPECT_TRUE(SaveShellGrab(dialog, "settings-page" + std::to_string(page)));
        // "Default" serves General, Record/Play and Music only.
        EXPECT_EQ(dialog.BBDefault->isEnabled(),
                  page == qv::spGeneral || page == qv::spRecord || page == qv::spMusic);
    }
    // The count is of pages for which PageShown is true. A page added to or taken from the dialog
    // changes this number, and the check on spKeys names the one that must stay out.
    EXPECT_EQ(shown, 7);
    EXPECT_FALSE(dialog.PageShown(qv::spKeys));
    EXPECT_TRUE(dialog.GBAutocalculate->isHidden());
    EXPECT_TRUE(dialog.CBAuthentication->isHidden());
    EXPECT_TRUE(dialog.findChild<QGroupBox*>("GBAuthentication")->isHidden());
    dialog.done(QDialog::Rejected);
}

// The ini lines are compared as sets before and after OK. A changed line would turn up in both
// differences, its new text in the first and its old text in the second; since the second must be
// empty, OK may add lines but not alter or drop one.
TEST_F(SettingsDialogTest, OkWithNothingChangedRewritesOnlyTheInputAndTheKeyNames) {
    MakeSettingsForm();
    Form->Settings().SetMailPassword("secret word");
    // Taken after the password is set, so whatever that call writes belongs to the state before
    // and is not counted against OK.
    const std::set<std::string> before = IniLines();
    // A copy and not a reference, as OK writes to the same settings and the old values are needed
    // for the comparison.
    const qv::TQVSettingsValues held = Form->Settings().Values();
    {
        TFSettingsModule dialog(*Form);
        dialog.BBOk->click();
        const std::set<std::string> after = IniLines();
        for (const std::string& line : Difference(after, before)) {
            SCOPED_TRACE(line);
            // With a start position of 0, rfind can match at the beginning of the line only, which
            // makes it a test for a prefix.
            EXPECT_TRUE(line.rfind("[Devices]InputDevice=", 0) == 0 || line.rfind("[Tones]", 0) == 0);
        }
        EXPECT_TRUE(Difference(before, after).empty());
    }
    const qv::TQVSettingsValues& now = Form->Settings().Values();
    EXPECT_EQ(now.MetrDuration, held.MetrDuration); // 1: no button stands for it
    EXPECT_EQ(now.RecordQuantize, held.RecordQuantize);
    EXPECT_EQ(now.Password, "secret word");
    // The password stays readable in the values held in memory, while no ini line may contain its
    // plain text.
    for (const std::string& line : IniLines()) EXPECT_EQ(line.find("secret word"), std::string::npos);
}

TEST_F(SettingsDialogTest, PlaybackColourComesFromTheColourPopup) {
    MakeSettingsForm();
    // The red part sits in the lowest byte, so 0x0000FF is red here and not blue. The popup must
    // open with the button of that colour pressed.
    Form->Settings().SetColorPlayback(0x0000FF);
    {
        TFSettingsModule dialog(*Form);
        dialog.show();
        dialog.CBColorPlayback->click();
        qv::TFColors* popup = nullptr;
        // The click makes the popup and returns at once, so it has to be looked for among the
        // widgets of the application. Hidden popups of the same type are passed over.
        for (QWidget* w : QApplication::allWidgets())
            if (auto* p = dynamic_cast<qv::TFColors*>(w); p && p->isVisible()) popup = p;
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(popup->ColorButton(6)->Down()) << "red, the colour now";
        popup->ColorButton(3)->Click();
        dialog.BBOk->click();
    }
    // Button 3 of the popup stands for green, 0x008000. The pick reaches the settings through OK,
    // not through the popup itself.
    EXPECT_EQ(Form->Settings().Values().ColorPlayback, 0x008000u);
}

TEST_F(SettingsDialogTest, HeldValuesNoButtonStandsForAreKeptUntilAButtonIsPressed) {
    WriteIni("[Record]\nRecordQuantize=4\nMetrDuration=1\nRecordSplitPoint=60\n");
    MakeSettingsForm();
    {
        TFSettingsModule dialog(*Form);
        // The stored 4 matches no button, so none is checked and the id is -1. Pressing OK in that
        // state must leave the 4 alone and not store the -1.
        EXPECT_EQ(dialog.GQuantize->checkedId(), -1);
        // The split point is one key number shown in two boxes: 60 is 5 * 12 + 0, so the octave
        // reads 5 and the note is the first, C.
        EXPECT_EQ(dialog.CBSplitPointNote->currentText(), "C");
        EXPECT_EQ(dialog.CBSplitPointOctave->currentText(), "5");
        dialog.BBOk->click();
    }
    EXPECT_EQ(Form->Settings().Values().RecordQuantize, 4);
    EXPECT_EQ(Form->Settings().Values().MetrDuration, 1);
    {
        TFSettingsModule dialog(*Form);
        // Only the page shown takes clicks.
        dialog.SetActivePage(qv::spRecord);
        dialog.CBNotes[4]->click();        // 1/16
        dialog.CBDurs[1]->click();         // 1/8
        dialog.CBSplitPointNote->setCurrentIndex(7); // G
        dialog.CBSplitPointOctave->setCurrentIndex(1); // "2"
        dialog.BBOk->click();
    }
    // Note lengths are stored as parts of 512 for a whole note: 1/16 gives 512 / 16 = 32 and 1/8
    // gives 512 / 8 = 64.
    EXPECT_EQ(Form->Settings().Values().RecordQuantize, 32);
    EXPECT_EQ(Form->Settings().Values().MetrDuration, 64);
    // G is 7 keys above C and the octave chosen is 2, so the key is 2 * 12 + 7 = 31. The octave
    // box starts at "1", which is why its index 1 reads "2".
    EXPECT_EQ(Form->Settings().Values().RecordSplitPoint, 31);
}

TEST_F(SettingsDialogTest, TypedNumbersOutsideTheirRangeTakeTheDefaults) {
    MakeSettingsForm();
    struct Case {
        const char* Port;
        const char* Tembr;
        int StoredPort, StoredTembr;
    };
    // The first three pairs are a text that is no number, a number above the range and one below
    // it. Each falls back to port 25 and timbre 33. The last pair lies within both ranges and must
    // be stored as typed.
    for (const Case& c : {Case{"abc", "x", 25, 33}, Case{"70000", "128", 25, 33}, Case{"0", "-1", 25, 33},
                          Case{"587", "40", 587, 40}}) {
        SCOPED_TRACE(c.Port);
        TFSettingsModule dialog(*Form);
        dialog.ESMTPPort->setText(c.Port);
        dialog.EFirstTembr->setText(c.Tembr);
        dialog.BBOk->click();
        EXPECT_EQ(Form->Settings().Values().Port, c.StoredPort);
        EXPECT_EQ(Form->Settings().Values().FirstTembr, c.StoredTembr);
    }
    // The timbre chooser starts from the field (33 for a text that is no
    // number) and writes its choice back.
    TFSettingsModule dialog(*Form);
    // Starts at a number the checks do not expect, so a chooser that was never asked shows up as a
    // failure.
    int offered = -2;
    // Takes the place of the timbre chooser: it notes the program offered and answers 19 at once,
    // so no second dialog has to be worked.
    dialog.ChooseTembr = [&](int program) {
        offered = program;
        return 19;
    };
    dialog.EOtherTembr->setText("organ");
    dialog.SetActivePage(qv::spRecord);
    dialog.SBOtherTembr->click();
    EXPECT_EQ(offered, 33);
    EXPECT_EQ(dialog.EOtherTembr->text(), "19");
    dialog.done(QDialog::Rejected);
}

// Choosing another output switches the playback module at once, ahead of OK. Cancel therefore has
// something to undo, and the test checks both the module and the stored value. The second half
// shows that what Default fills in stays in the controls until OK.
TEST_F(SettingsDialogTest, CancelAfterAnotherOutputAndATestGivesTheDeviceAtOpeningBack) {
    MakeSettingsForm();
    ASSERT_EQ(Form->PlaybackModule()->OutputDevice(), 0);
    {
        TFSettingsModule dialog(*Form);
        // With fewer than two outputs there would be nothing to switch to, and the rest of the
        // block would prove nothing.
        ASSERT_GE(dialog.CBOutput->count(), 2);
        dialog.CBOutput->setCurrentIndex(1);
        dialog.CBOutputChange(1);
        EXPECT_EQ(Form->PlaybackModule()->OutputDevice(), 1);
        dialog.BBCancel->click();
    }
    EXPECT_EQ(Form->PlaybackModule()->OutputDevice(), 0);
    EXPECT_EQ(Form->Settings().Values().OutputDevice, 0);
    // Default on Record/Play, then Cancel: nothing is stored.
    const qv::TQVSettingsValues held = Form->Settings().Values();
    {
        TFSettingsModule dialog(*Form);
        dialog.SetActivePage(qv::spRecord);
        // Moved away from 127 first, so the 127 read after the click can only come from Default.
        dialog.EVelFirst->setValue(5);
        dialog.BBDefault->click();
        EXPECT_EQ(dialog.EVelFirst->value(), 127);
        EXPECT_EQ(dialog.GQuantize->checkedId(), 4);
        dialog.BBCancel->click();
    }
    std::set<std::string> lines = IniLines();
    const auto stored = [&](const std::string& line) { return lines.count(line) > 0; };
    EXPECT_FALSE(stored("[Record]FirstVelocity=127"));
    EXPECT_EQ(Form->Settings().Values().RecordQuantize, held.RecordQuantize);
}

TEST_F(SettingsDialogTest, MetronomeTestBeatsAtTheTempoAndEndsEachNote) {
    MakeSettingsForm();
    TFSettingsModule dialog(*Form);
    // The dialog asks this clock for the time, so the test moves Now by hand and calls the timer
    // method itself instead of waiting for real beats.
    dialog.Clock = [this] { return Now; };
    struct Case {
        int Tempo, Period;
    };
    // The period is 60000 milliseconds divided by the tempo and cut to a whole number: 60000 / 60
    // = 1000, and 60000 / 512 = 117.19 becomes 117.
    for (const Case c : {Case{1, 60000}, Case{60, 1000}, Case{512, 117}}) {
        dialog.ETempo->setValue(c.Tempo);
        dialog.UDTempoClick();
        EXPECT_EQ(dialog.FBeatPeriod, c.Period) << c.Tempo;
    }
    dialog.ETempo->setValue(60);
    // The boxes count from 0, so index 9 is channel 10 and index 2 is channel 3. The same numbers
    // return as the low digit of the status bytes checked below.
    dialog.CBFirstChannel->setCurrentIndex(9);
    dialog.CBOtherChannel->setCurrentIndex(2);
    dialog.EVelFirst->setValue(120);
    dialog.EVelOther->setValue(90);
    // Channel 10 picks a drum note, the others a timbre.
    EXPECT_FALSE(dialog.CBFirstNote->isHidden());
    EXPECT_TRUE(dialog.EFirstTembr->isHidden());
    EXPECT_TRUE(dialog.SBFirstTembr->isHidden());
    EXPECT_TRUE(dialog.CBOtherNote->isHidden());
    EXPECT_FALSE(dialog.EOtherTembr->isHidden());
    EXPECT_FALSE(dialog.LOtherTembr->isHidden());

    dialog.BBTestMetronomeClick();
    EXPECT_TRUE(dialog.BBTestMetronome->isHidden());
    Now += 1000;
    // Exactly 1000 milliseconds have passed, equal to the period, and that must not sound yet: a
    // beat needs more than a full period, hence the steps of 1001 below.
    dialog.TMetronomeTimer(); // not yet: exactly one period
    EXPECT_TRUE(Route.SentShorts().empty());
    for (int beat = 0; beat < 5; ++beat) {
        Now += 1001;
        dialog.TMetronomeTimer();
    }
    dialog.BBStopMetronomeClick();
    const auto sent = Route.SentShorts();
    ASSERT_EQ(sent.size(), 10u); // five note-ons, each ended
    // The drum box carries the key number as the data of its entry. When nothing is selected
    // there, the first note held in the settings is expected instead.
    const int firstKey = dialog.CBFirstNote->currentIndex() >= 0 ? dialog.CBFirstNote->currentData().toInt()
                                                                  : Form->Settings().Values().FirstNote;
    EXPECT_EQ(sent[0], std::make_tuple(0x99, firstKey, 120));
    // 0x9n starts a note and 0x8n ends one on channel n + 1. Each note is ended before the next
    // one starts, so starts stand at the even places and ends at the odd ones.
    EXPECT_EQ(std::get<0>(sent[1]), 0x89);
    EXPECT_EQ(std::get<0>(sent[2]), 0x92);
    EXPECT_EQ(std::get<2>(sent[2]), 90);
    EXPECT_EQ(std::get<0>(sent[3]), 0x82);
    // Four beats make a round: the first beat goes out on channel 10, the next three on channel 3,
    // so the fifth, at place 8, is on channel 10 again.
    EXPECT_EQ(std::get<0>(sent[8]), 0x99); // the fifth beat is a first beat again
    EXPECT_EQ(std::get<0>(sent[9]), 0x89); // ended by Stop
    EXPECT_FALSE(dialog.BBTestMetronome->isHidden());
    dialog.done(QDialog::Rejected);
}

TEST_F(SettingsDialogTest, ClearedBackgroundStaysClearedAfterARestart) {
    const fs::path picture = FilePath("back.png");
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // A real picture file is needed because the dialog loads it; without it the checks below would
    // fail for another reason.
    ASSERT_TRUE(image.save(QString::fromStdString(picture.string())));
    MakeSettingsForm();
    {
        TFSettingsModule dialog(*Form);
        dialog.ChoosePicture = [&](const std::string&) { return picture.string(); };
        dialog.SetActivePage(qv::spDesign);
        dialog.SBLoadImage->click();
        EXPECT_NE(dialog.IImage->pixmap().isNull(), true);
        dialog.BBOk->click();
    }
    EXPECT_EQ(Form->Settings().Values().PictureFile, picture.string());
    EXPECT_FALSE(Form->Settings().BackgroundPicture().empty());
    {
        TFSettingsModule dialog(*Form);
        EXPECT_FALSE(dialog.IImage->pixmap().isNull());
        // A file that is no picture: a message, the picture stays.
        dialog.ChoosePicture = [&](const std::string&) { return IniFile().string(); };
        // The answer has to be ready before the click, since the message comes up while the click
        // is still being handled.
        AnswerBoxes({qv::mrOk});
        dialog.SetActivePage(qv::spDesign);
        dialog.SBLoadImage->click();
        EXPECT_EQ(dialog.FPictureFile, picture.string());
        dialog.SBClearImage->click();
        dialog.BBOk->click();
    }
    // First the running program has no picture any more; then a new form made from the same ini
    // file must not bring it back.
    EXPECT_TRUE(Form->Settings().BackgroundPicture().empty());
    Form.reset();
    MakeSettingsForm();
    EXPECT_EQ(Form->Settings().Values().PictureFile, "");
    EXPECT_TRUE(Form->Settings().BackgroundPicture().empty());
}

TEST_F(SettingsDialogTest, PitchAndKeyNamesFollowTheVariantButtons) {
    MakeSettingsForm();
    TFSettingsModule dialog(*Form);
    EXPECT_TRUE(dialog.SBNVariant2->isChecked());
    EXPECT_TRUE(dialog.SBTVariant2->isChecked());
    dialog.SetActivePage(qv::spMusic);
    dialog.EN[10]->setText(" Ais ");
    // The typed name makes the list differ from both ready-made sets, so neither variant button
    // may stay checked.
    EXPECT_FALSE(dialog.SBNVariant1->isChecked());
    EXPECT_FALSE(dialog.SBNVariant2->isChecked());
    dialog.SBTVariant1->click();
    EXPECT_TRUE(dialog.SBTVariant1->isChecked());
    EXPECT_EQ(dialog.ET[0]->text(), "C-dur");
    dialog.BBOk->click();
    // The blanks typed around the name are gone when it is stored.
    EXPECT_EQ(qv::PitchNames()[10], "Ais");
    EXPECT_EQ(qv::MajorKeyNames()[0], "C-dur");
    const std::set<std::string> lines = IniLines();
    // The ini keys count from 1 and the name lists from 0, so the name at index 10 is written as
    // N11 and the first major key as T1-1.
    EXPECT_TRUE(lines.count("[Notes]N11=Ais"));
    EXPECT_TRUE(lines.count("[Tones]T1-1=C-dur"));
    // Back to the English names for the tests that follow.
    TFSettingsModule again(*Form);
    again.SetActivePage(qv::spMusic);
    again.SBNVariant2->click();
    again.SBTVariant2->click();
    again.BBOk->click();
    EXPECT_EQ(qv::PitchNames()[10], "Bb");
}

TEST_F(SettingsDialogTest, DependentControlsFollowTheirBoxes) {
    MakeSettingsForm();
    TFSettingsModule dialog(*Form);
    // Switching the news off disables the second box but keeps its tick, and OK stores both as
    // they stand: News false, DisplayNews true. A disabled box is therefore not the same as a
    // cleared one.
    dialog.CBNews->setChecked(true);
    dialog.CBDisplayNews->setChecked(true);
    dialog.CBNews->setChecked(false);
    EXPECT_FALSE(dialog.CBDisplayNews->isEnabled());
    EXPECT_TRUE(dialog.CBDisplayNews->isChecked());
    dialog.CBDefaultVelocity->setChecked(false);
    EXPECT_TRUE(dialog.EDefaultVelocity->isHidden());
    dialog.CBDefaultVelocity->setChecked(true);
    EXPECT_FALSE(dialog.EDefaultVelocity->isHidden());
    EXPECT_EQ(dialog.EDefaultVelocity->value(), 64);
    dialog.CBSaveBackUp->setChecked(false);
    EXPECT_TRUE(dialog.ECountBackUp->isHidden());
    dialog.CBTwoHands->setChecked(false);
    EXPECT_FALSE(dialog.CBSplitPointNote->isEnabled());
    // The preview length button opens the note-value chooser on its value;
    // a pick sets the value and the face.
    dialog.FPlayDuration = 16;
    dialog.CBPlayDurationClick();
    qv::TFDuration* chooser = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<qv::TFDuration*>(w); d && d->isVisible()) chooser = d;
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->GetDuration(), 16);
    chooser->Notes[4]->Click();
    EXPECT_EQ(dialog.FPlayDuration, 32);
    EXPECT_EQ(dialog.CBPlayDuration->text(), "1/16");
    dialog.BBOk->click();
    EXPECT_FALSE(Form->Settings().Values().News);
    EXPECT_TRUE(Form->Settings().Values().DisplayNews);
    EXPECT_EQ(Form->Settings().Values().DefaultVelocity, 64);
}

TEST_F(SettingsDialogTest, MetronomePanelOpensRecordPlayOnTopAndTheCommandStopsTheDevices) {
    MakeSettingsForm();
    bool onTop = false;
    int page = -1;
    // Runs in place of the modal loop, so the dialog is looked at as ShowSettings prepared it and
    // then ends as rejected, without waiting for a user.
    Form->ExecSettingsDialog = [&](QDialog& dialog) {
        onTop = dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        page = static_cast<TFSettingsModule&>(dialog).ActivePage();
        return int(QDialog::Rejected);
    };
    qv::ShowSettings(*Form, qv::spRecord, true);
    EXPECT_TRUE(onTop);
    EXPECT_EQ(page, qv::spRecord);
    // The command: the stored page (Record/Play, written when the dialog
    // went), not on top; the input button of the notes palette released.
    int released = 0;
    Form->ReleaseMidiInputButtonHook = [&] { ++released; };
    Form->ASettings->trigger();
    // The flag was still true from the first call, so a false here also shows that the command
    // went through the hook again.
    EXPECT_FALSE(onTop);
    EXPECT_EQ(page, qv::spRecord);
    EXPECT_EQ(released, 1);
    EXPECT_FALSE(Form->PlaybackModule()->MidiInputOpen());
}

// Help asked from the open dialog (F1, its Help button) opens above it and
// can be read and used while it is open (not blocked by it); once the
// dialog goes, the help stays, above the main window. The help bubble tells
// about the dialog while it is open.
TEST_F(SettingsDialogTest, HelpOpensAboveTheDialogAndTheBubbleTellsAboutIt) {
    qv::TFProgramModule& form = MakeSettingsForm();
    // The main form has to be on screen, because the window handles compared below exist only for
    // windows that have been created.
    ShowMainForm(form);
    form.AHelperExecute();
    ASSERT_TRUE(form.FHelperModule);
    bool opened = false, visibleWhileOpen = false, aboveTheDialog = false;
    std::vector<std::string> bubbleWhileOpen, shownAfterBack;
    // Queued ahead of the trigger, which does not return while the modal dialog is open; the
    // dialog's own event loop then runs it. Results are only collected inside and checked after
    // the dialog has gone.
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<TFSettingsModule*>(QApplication::activeModalWidget());
        if (!dialog) return;
        opened = true;
        bubbleWhileOpen = form.FHelperModule->HHelper->Topics();
        QTest::keyClick(dialog, Qt::Key_F1);
        qv::TFHelpViewer* viewer = form.HelpViewer();
        if (viewer) {
            visibleWhileOpen = viewer->isVisible();
            aboveTheDialog = viewer->windowHandle() && viewer->windowHandle()->transientParent() == dialog->windowHandle();
            // A second page, then Back clicked in the viewer's own window:
            // the click reaches it only when the dialog does not block it.
            form.ShowHelpTopicHook("Devices");
            QApplication::processEvents();
            const QPoint back = viewer->BBack->mapTo(viewer, viewer->BBack->rect().center());
            QTest::mouseClick(viewer->windowHandle(), Qt::LeftButton, Qt::NoModifier, back);
            shownAfterBack.push_back(viewer->ShownTopic());
        }
        // Without this click the modal loop would not end and the trigger below would never
        // return.
        dialog->BBCancel->click();
    });
    form.ASettings->trigger();
    ASSERT_TRUE(opened);
    EXPECT_EQ(bubbleWhileOpen, std::vector<std::string>{"Settings.xml"});
    ASSERT_NE(form.HelpViewer(), nullptr);
    EXPECT_TRUE(visibleWhileOpen);
    EXPECT_TRUE(aboveTheDialog);
    // The viewer showed the dialog's topic, then Devices; Back returns to the first. If no viewer
    // was found the list is empty and the comparison fails as well.
    EXPECT_EQ(shownAfterBack, std::vector<std::string>{"ProgSettings"});
    // The dialog went: the help is still shown, above the main window; the
    // bubble is back at the main form's context.
    QApplication::processEvents();
    EXPECT_TRUE(form.HelpViewer()->isVisible());
    ASSERT_NE(form.HelpViewer()->windowHandle(), nullptr);
    EXPECT_EQ(form.HelpViewer()->windowHandle()->transientParent(), form.windowHandle());
    EXPECT_NE(form.FHelperModule->HHelper->Topics(), std::vector<std::string>{"Settings.xml"});
}

// "&Ok" reaches the parts that show settings of their own: new note keys
// make the notes palette and the MIDI recording panel show their buttons
// again (once, for a change only); the playback panel lists the play devices
// again.
TEST_F(SettingsDialogTest, OkRefreshesTheNotePanelsAndThePlaybackPanelsDevices) {
    MakeSettingsForm();
    auto* notes = new FakePanel(*Form, qv::tlNotes);
    auto* recording = new FakePanel(*Form, qv::tlRecording);
    Form->InstallToolPanel(qv::tlNotes, notes);
    Form->InstallToolPanel(qv::tlRecording, recording);
    auto* playing = dynamic_cast<qv::TFPlaying*>(Form->ToolPanel(qv::tlPlaying));
    ASSERT_NE(playing, nullptr);
    const bool keys = Form->Settings().Values().NoteDuration;
    // The round without a change comes first, so the settings still hold the old value when the
    // second round flips the box. An OK that always refreshed the note panels would fail in the
    // first round.
    for (bool change : {false, true}) {
        notes->Calls.clear();
        recording->Calls.clear();
        // Emptied so that the entries counted after OK must have been listed anew, in both rounds.
        playing->CBOutput->clear();
        TFSettingsModule dialog(*Form);
        if (change) {
            dialog.SetActivePage(qv::spGeneral);
            dialog.CBNoteDuration->setChecked(!keys);
        }
        dialog.BBOk->click();
        const auto updates = [](const FakePanel& panel) {
            return std::count(panel.Calls.begin(), panel.Calls.end(), "UpdateButtons");
        };
        EXPECT_EQ(updates(*notes), change ? 1 : 0);
        EXPECT_EQ(updates(*recording), change ? 1 : 0);
        EXPECT_EQ(playing->CBOutput->count(), Form->PlaybackModule()->PlayDevices().GetCount());
    }
    EXPECT_EQ(Form->Settings().Values().NoteDuration, !keys);
}

TEST_F(SettingsDialogTest, TimbreChooserListsTheProgramsAndSelectsOnlyThoseItOffers) {
    // Without the program's playback the chooser lists the General MIDI
    // groups; a number no row carries selects nothing (0), any other the
    // first group (its first program).
    qv::TFChooseTembr chooser;
    EXPECT_EQ(chooser.CVInstruments->GetNodeCount(), 16);
    // Programs run from 0 to 127, 16 groups of 8. The ends of the range are covered, then 128, -1
    // and 255, which no row carries and which read back as 0.
    for (auto [program, selected] :
         {std::pair{0, 0}, std::pair{127, 127}, std::pair{128, 0}, std::pair{-1, 0}, std::pair{255, 0}}) {
        chooser.SetProgram(program);
        EXPECT_EQ(chooser.Program(), selected) << program;
    }
    // The argument adds one row at the top for no program at all, making 17. With that row -1 is a
    // value the chooser offers, so it reads back as -1 and not as 0.
    qv::TFChooseTembr withNone(true);
    EXPECT_EQ(withNone.CVInstruments->GetNodeCount(), 17);
    withNone.SetProgram(-1);
    EXPECT_EQ(withNone.Program(), -1);
    EXPECT_EQ(withNone.CVInstruments->GetCurrentNode(), withNone.CVInstruments->GetNode(0));
}

} // namespace
} // namespace qvtest
