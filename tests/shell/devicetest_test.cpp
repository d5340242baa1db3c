// The device test: the test file played through the output play device,
// ended by the end of its track on the main thread.
#include "tests/shell/settingsfixture.h"

#include "playback/dialogs/devicetest.h"
#include "editor/shell/firststart.h"
#include "editor/shell/settingsdialog.h"
#include "platform/base/clock.h"
#include "playback/threads/playthreads.h"

#include <QPushButton>

#include <chrono>
#include <functional>
#include <thread>

namespace qvtest {
namespace {

class DeviceTestTest : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        qv::InstallPlaybackThreads(&Clock, nullptr);
    }
    void TearDown() override {
        SettingsFixture::TearDown();
        qv::InstallPlaybackThreads(nullptr, nullptr);
    }
    // Lets the play thread and the queued stop run until `done` (the
    // virtual clock makes the playback itself take no time).
    template <class F> bool RunUntil(F done) {
        for (int i = 0; i < 2000 && !done(); ++i) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    std::vector<int> NoteOns() {
        std::vector<int> keys;
        for (auto [status, key, velocity] : Route.SentShorts())
            if ((status & 0xF0) == 0x90 && velocity > 0) keys.push_back(key);
        return keys;
    }
    qv::TQVVirtualClock Clock;
};

TEST_F(DeviceTestTest, TestFilePlaysThroughTheOutputAndItsEndGivesTheButtonsBack) {
    MakeSettingsForm();
    ASSERT_TRUE(fs::exists(qv::TestFilePath(Form->ProgramFolder(), Form->Settings().Values().TestFile)));
    qv::TFSettingsModule dialog(*Form);
    ASSERT_FALSE(dialog.BBTest->isHidden());
    dialog.BBTestClick();
    EXPECT_FALSE(dialog.BBStop->isHidden());
    ASSERT_TRUE(RunUntil([&] { return !dialog.BBTest->isHidden(); }));
    EXPECT_TRUE(dialog.BBStop->isHidden());
    EXPECT_EQ(NoteOns(), (std::vector<int>{60, 62, 64, 65, 67, 69, 71, 72}));
    EXPECT_FALSE(Route.ClosedRows().empty()); // the play device was closed
    // A second test plays the same file again.
    Route.SentShorts();
    dialog.BBTestClick();
    ASSERT_TRUE(RunUntil([&] { return !dialog.BBTest->isHidden(); }));
    EXPECT_EQ(NoteOns().size(), 16u);
    dialog.done(QDialog::Rejected);
}

TEST_F(DeviceTestTest, MissingOrUnreadableFileEndsTheTestWithAnError) {
    MakeSettingsForm();
    qv::TQVDeviceTest test(*Form->PlaybackModule());
    int stopped = 0;
    test.OnStopped = [&] { ++stopped; };
    EXPECT_ANY_THROW(test.Start(FilePath("none.mid").string()));
    EXPECT_FALSE(test.Running());
    std::ofstream(FilePath("bad.mid")) << "not a MIDI file";
    EXPECT_ANY_THROW(test.Start(FilePath("bad.mid").string()));
    EXPECT_FALSE(test.Running());
    // Stop without a running test does nothing.
    test.Stop();
    EXPECT_EQ(stopped, 0);
}

// The Test buttons of the settings (the device and the metronome) and of the
// first-start wizard on an output that does not open: each says why (the
// error its button's handler raises is the message shown), and its button
// comes back; nothing is sent.
TEST_F(DeviceTestTest, TestsThatCannotSoundSayWhyAndGiveTheirButtonsBack) {
    MakeSettingsForm();
    Route.Fails = "\"Default\" of the play device \"Default\": no sound card";
    const auto saysWhy = [](const std::function<void()>& click) {
        try {
            click();
        } catch (const std::exception& error) {
            return std::string(error.what()).find("no sound card") != std::string::npos;
        }
        return false;
    };
    qv::TFSettingsModule dialog(*Form);
    EXPECT_TRUE(saysWhy([&] { dialog.BBTestClick(); }));
    EXPECT_FALSE(dialog.BBTest->isHidden());
    EXPECT_TRUE(dialog.BBStop->isHidden());
    EXPECT_TRUE(saysWhy([&] { dialog.BBTestMetronomeClick(); }));
    EXPECT_FALSE(dialog.BBTestMetronome->isHidden());
    EXPECT_TRUE(dialog.BBStopMetronome->isHidden());
    // The wizard's button, clicked: one box with the reason.
    AnswerBoxes({qv::mrOk});
    qv::TFStartModule wizard(*Form, "ENU");
    wizard.BBTest->click();
    EXPECT_FALSE(wizard.BBTest->isHidden());
    EXPECT_TRUE(wizard.BBStop->isHidden());
    ASSERT_EQ(BoxMessages.size(), 1u);
    EXPECT_NE(BoxMessages[0].find("no sound card"), std::string::npos) << BoxMessages[0];
    EXPECT_TRUE(Route.SentShorts().empty());
    dialog.done(QDialog::Rejected);
    wizard.done(QDialog::Rejected);
}

TEST_F(DeviceTestTest, StopEndsAtOnceAndClosingTheDialogDuringATestIsSafe) {
    MakeSettingsForm();
    auto dialog = std::make_unique<qv::TFSettingsModule>(*Form);
    dialog->BBTestClick();
    dialog->BBStopClick();
    EXPECT_FALSE(dialog->BBTest->isHidden());
    EXPECT_TRUE(dialog->BBStop->isHidden());
    dialog->BBTestClick();
    dialog.reset(); // stops and frees the test window before its score
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    SUCCEED();
}

} // namespace
} // namespace qvtest
