// The viewer's settings dialog: the play devices listed by index, Ok through
// the main form's setters, Cancel restoring the device, the metronome
// duration's button at start, the drum lists and the device test.
#include "tests/viewer/viewerfixture.h"

#include "playback/devices/device.h"
#include "playback/dialogs/devicetest.h"
#include "playback/dialogs/dialogservices.h"
#include "scorewindow/window.h"
#include "viewer/viewersettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

namespace qvtest {
namespace {

// MakeForm comes first in each test that uses Form, and the dialog is built on that form
// afterwards. Most of these tests never show the dialog.
class ViewerSettingsTest : public ViewerFixture {
protected:
    // Called between MakeForm and the dialog's construction: it needs Form's playback module, and
    // the new device has to exist when the dialog fills its list.
    void AddOwnDevice(const std::string& name) { Form->PlaybackModule->Devices().Add()->SetName(name); }
    QStringList Items(const QComboBox& list) {
        QStringList items;
        for (int i = 0; i < list.count(); ++i) items << list.itemText(i);
        return items;
    }
};

TEST_F(ViewerSettingsTest, PlayDevicesAreListedByIndexAndOkStoresTheChoice) {
    MakeForm();
    AddOwnDevice("Own synth");
    qv::TFViewerSettings dialog(*Form);
    // An ASSERT, because index 2 chosen below exists only when there are three entries.
    ASSERT_EQ(dialog.CBOutput->count(), 3);
    EXPECT_TRUE(Items(*dialog.CBOutput).contains("Port A"));
    EXPECT_TRUE(Items(*dialog.CBOutput).contains("Own synth"));
    EXPECT_EQ(dialog.CBOutput->currentIndex(), 0);
    dialog.CBOutput->setCurrentIndex(2);
    dialog.BBOk->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The same index has to reach the form, the playback module and the stored settings. The
    // default of -1 is no device index, so a key that was never written fails the check.
    EXPECT_EQ(Form->OutputDevice, 2);
    EXPECT_EQ(Form->PlaybackModule->OutputDevice(), 2);
    EXPECT_EQ(Form->Settings().ReadRegInteger("Devices", "OutputDevice", -1), 2);
    EXPECT_FALSE(Form->Settings().ReadRegString("FSettingsModule", "Bounds", "").empty());
}

TEST_F(ViewerSettingsTest, CancelAfterATestRestoresTheOutputDevice) {
    MakeForm();
    qv::TFViewerSettings dialog(*Form);
    // In a dialog that is not shown, isVisible is false for every child. isHidden tells only
    // whether the widget itself was hidden, so the button checks use that.
    ASSERT_FALSE(dialog.BBTest->isHidden());
    dialog.CBOutput->setCurrentIndex(1);
    dialog.BBTestClick();
    EXPECT_EQ(Form->OutputDevice, 1); // the test plays on the device shown
    dialog.BBCancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(Form->OutputDevice, 0);
    // Reading 0 rather than the default -1 shows that the restored index is in the settings, not
    // just in the form.
    EXPECT_EQ(Form->Settings().ReadRegInteger("Devices", "OutputDevice", -1), 0);
}

TEST_F(ViewerSettingsTest, TestFilePlaysToItsEndAndAgainFromTheBeginning) {
    MakeForm();
    qv::TFViewerSettings dialog(*Form);
    dialog.BBTestClick();
    EXPECT_FALSE(dialog.BBStop->isHidden());
    EXPECT_TRUE(dialog.BBTest->isHidden());
    // The Test button's return marks the end of playback; RunUntil waits for that before the notes
    // are compared.
    ASSERT_TRUE(RunUntil([&] { return !dialog.BBTest->isHidden(); }));
    EXPECT_TRUE(dialog.BBStop->isHidden());
    EXPECT_EQ(NoteOns(), (std::vector<int>{60, 62}));
    EXPECT_FALSE(Route.ClosedRows().empty());
    dialog.BBTestClick();
    ASSERT_TRUE(RunUntil([&] { return !dialog.BBTest->isHidden(); }));
    // NoteOns keeps the notes of the first run, so a second run from the beginning appends 60, 62
    // to the earlier 60, 62.
    EXPECT_EQ(NoteOns(), (std::vector<int>{60, 62, 60, 62}));
    // Stop gives the Test button back at once.
    dialog.BBTestClick();
    dialog.BBStop->click();
    EXPECT_FALSE(dialog.BBTest->isHidden());
    dialog.reject();
}

TEST_F(ViewerSettingsTest, WithoutTestFileOrDrumMapTheirControlsStayEmpty) {
    // Both files go before the form and the dialog are made, so neither can have read them.
    fs::remove(Folder / "test.mid");
    fs::remove(Folder / "DrumMap.ini");
    MakeForm();
    qv::TFViewerSettings dialog(*Form);
    EXPECT_TRUE(dialog.BBTest->isHidden());
    EXPECT_EQ(dialog.CBFirstNote->count(), 0);
    dialog.BBOk->click();
    // The stored keys stay as they were.
    EXPECT_EQ(Form->FirstNote, 33);
    // Asks for the key itself, since a read with a default could not tell an untouched setting
    // from one written with the same value.
    EXPECT_FALSE(Form->Settings().ValueExists("Tools", "FirstNote"));
}

// The ids and durations checked here fit 128 >> id: button 4 stores 8 and button 2 stores 32. Each
// block destroys its dialog before the next one is built, so every dialog starts from what the
// previous Ok stored.
TEST_F(ViewerSettingsTest, DurationStartsAtTheStoredButtonOrTheSixtyFourth) {
    MakeForm();
    ASSERT_EQ(Form->MetrDuration, 1);
    {
        // The stored default matches no button: the 64th is pressed, and Ok
        // stores it.
        qv::TFViewerSettings dialog(*Form);
        EXPECT_EQ(dialog.GDuration->checkedId(), 4);
        EXPECT_TRUE(dialog.CBDur[4]->isChecked());
        dialog.BBOk->click();
        EXPECT_EQ(Form->MetrDuration, 8);
        EXPECT_EQ(Form->Settings().ReadRegInteger("Tools", "MetrDuration", 0), 8);
    }
    {
        qv::TFViewerSettings dialog(*Form);
        dialog.CBDur[2]->click(); // a sixteenth
        EXPECT_FALSE(dialog.CBDur[4]->isChecked());
        dialog.BBOk->click();
        EXPECT_EQ(Form->MetrDuration, 32);
        EXPECT_EQ(Form->Settings().ReadRegInteger("Tools", "MetrDuration", 0), 32);
    }
    // A stored value of a button presses it; Cancel leaves the duration.
    qv::TFViewerSettings dialog(*Form);
    EXPECT_EQ(dialog.GDuration->checkedId(), 2);
    // The click changes only the dialog's choice; the form keeps 32 because Cancel follows.
    dialog.CBDur[0]->click();
    dialog.BBCancel->click();
    EXPECT_EQ(Form->MetrDuration, 32);
}

TEST_F(ViewerSettingsTest, ChannelNineShowsTheDrumListOtherChannelsTheTimbre) {
    MakeForm();
    qv::TFViewerSettings dialog(*Form);
    struct Case {
        int Channel;
        bool Drums;
    };
    // Channels count from 0, so 9 is MIDI's percussion channel 10. It comes again at the end to
    // show that the drum list returns after other channels have hidden it.
    for (const Case& c : {Case{9, true}, Case{0, false}, Case{15, false}, Case{9, true}}) {
        dialog.CBFirstChannel->setCurrentIndex(c.Channel);
        EXPECT_EQ(!dialog.CBFirstNote->isHidden(), c.Drums) << c.Channel;
        EXPECT_EQ(dialog.EFirstTembr->isHidden(), c.Drums) << c.Channel;
        EXPECT_EQ(dialog.LFirstTembr->isHidden(), c.Drums) << c.Channel;
        // The other beat's controls do not follow.
        EXPECT_FALSE(dialog.CBOtherNote->isHidden());
    }
    dialog.CBOtherChannel->setCurrentIndex(3);
    EXPECT_TRUE(dialog.CBOtherNote->isHidden());
    EXPECT_FALSE(dialog.SBOtherTembr->isHidden());
    dialog.reject();
}

TEST_F(ViewerSettingsTest, OkSetsTheMetronomeThroughTheFormsSetters) {
    MakeForm();
    // The last checks read CMWindow, so a score is selected before the dialog opens.
    Select("Score");
    qv::TFViewerSettings dialog(*Form);
    EXPECT_EQ(dialog.EVelFirst->value(), 127);
    EXPECT_EQ(dialog.EVelOther->value(), 100);
    EXPECT_EQ(dialog.EFirstTembr->text(), "33");
    // The first drum item is the one of the stored key when it is listed.
    EXPECT_EQ(dialog.CBFirstNote->currentIndex(), -1);
    // Each item carries its key as data, so the drum is found by key 37 and not by its place in
    // the list.
    dialog.CBFirstNote->setCurrentIndex(dialog.CBFirstNote->findData(37));
    dialog.EVelOther->setValue(80);
    // Channel 4 hides the first beat's drum list, yet Ok still stores the key 37 chosen in it.
    dialog.CBFirstChannel->setCurrentIndex(4);
    // Text that is no number leaves the stored 33 in place, while the 12 below is taken over.
    dialog.EFirstTembr->setText("no number");
    dialog.EOtherTembr->setText("12");
    dialog.CBPlayMetronome->setChecked(true);
    dialog.BBOk->click();
    EXPECT_EQ(Form->FirstNote, 37);
    EXPECT_EQ(Form->OtherVelocity, 80);
    EXPECT_EQ(Form->FirstChannel, 4);
    EXPECT_EQ(Form->FirstTembr, 33);
    EXPECT_EQ(Form->OtherTembr, 12);
    EXPECT_EQ(Form->Settings().ReadRegInteger("Tools", "OtherTembr", 0), 12);
    EXPECT_TRUE(Form->Playing->CBMetronome->isChecked());
    EXPECT_TRUE(Form->Settings().ReadRegBool("Play", "PlayMetronome", false));
    EXPECT_TRUE(Form->CMWindow->FPlayMetronome);
    EXPECT_EQ(Form->CMWindow->FFirstChannel, 4);
}

TEST_F(ViewerSettingsTest, SettingsButtonRunsTheDialogThroughTheDialogServices) {
    MakeForm();
    // The hook is shared by the whole program and the replacement captures locals by reference, so
    // the saved one must be put back before this test returns.
    const auto saved = qv::DialogServices().Exec;
    bool shown = false;
    qv::DialogServices().Exec = [&](QDialog& dialog) {
        auto* settings = dynamic_cast<qv::TFViewerSettings*>(&dialog);
        shown = settings != nullptr;
        // With another kind of dialog the test fails at the check of shown instead of
        // dereferencing null.
        if (settings) settings->CBOutput->setCurrentIndex(1);
        dialog.reject();
        return int(QDialog::Rejected);
    };
    Form->CBSettings->click();
    qv::DialogServices().Exec = saved;
    EXPECT_TRUE(shown);
    // The dialog had index 1 selected when it was rejected, so 0 shows that the choice was
    // dropped.
    EXPECT_EQ(Form->OutputDevice, 0);
}

TEST(ViewerDrumMap, KeysInRangeWithTheirNamesInKeyOrder) {
    const fs::path path = TestTempPath("viewer-drummap.ini");
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // ReadDrumMap opens the file.
    std::ofstream(path) << "[Other]\nPitch40=Elsewhere,1\n[Drums]\nPitch42=Closed Hi-Hat,3\nPitch35=Bass Drum,1\n"
                           "Pitch25=Too low,1\nPitch88=Too high,1\nPitch87=Open Triangle,1\nPitch50=NoComma\n"
                           "Pitch51=\n";
    const auto drums = qv::ReadDrumMap(path.string());
    // Pitch40 is outside [Drums], 25 and 88 are out of range, and 51 has an empty value, so none
    // of them appears. 87 is still in range, 50 has no comma and keeps an empty name, and 35
    // precedes 42 although the file has them the other way round.
    std::vector<std::pair<int, QString>> expected = {
        {35, "Bass Drum"}, {42, "Closed Hi-Hat"}, {50, ""}, {87, "Open Triangle"}};
    EXPECT_EQ(drums, expected);
    fs::remove(path);
    // A missing file gives an empty list, not an exception.
    EXPECT_TRUE(qv::ReadDrumMap(path.string()).empty());
}

TEST_F(ViewerSettingsTest, GrabOfTheDialog) {
    MakeForm();
    AddOwnDevice("Own synth");
    qv::TFViewerSettings dialog(*Form);
    dialog.show();
    // Lets pending layout and paint events run before the picture is taken. The picture is only
    // saved, not compared.
    RunEvents();
    SaveGrab(dialog.grab(), "settings-dialog.png");
    dialog.reject();
}

} // namespace
} // namespace qvtest
