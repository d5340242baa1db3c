// The main form's "Metronome" command, and the drum styles it hands on to
// playback and to the documents' scores.
#include "editor/palettes/metronome.h"
#include "editor/shell/settingsdialog.h"
#include "editor/shell/toolpanel.h"
#include "model/score.h"
#include "platform/base/clock.h"
#include "playback/transport/playbackmodule.h"
#include "tests/shell/shellfixture.h"

#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"

#include <QComboBox>
#include <QPushButton>

namespace qvtest {
namespace {

using MetronomeCommandTest = ShellFixture;

TEST_F(MetronomeCommandTest, TheCommandOpensAndClosesTheWindowWhoseSettingsOpenRecordPlay) {
    qv::TFProgramModule& form = MakeForm();
    qv::TQVVirtualClock clock;
    form.MetronomeClock = &clock;
    ASSERT_NE(form.AMetronome, nullptr);
    EXPECT_EQ(form.AMetronome->text(), "Metronome");
    ASSERT_NE(form.MITMetronome, nullptr);
    EXPECT_EQ(form.MITMetronome->objectName(), "MITMetronome");

    form.AMetronome->trigger();
    auto* metronome = dynamic_cast<qv::TFMetronome*>(form.FMetronome.data());
    ASSERT_NE(metronome, nullptr);
    EXPECT_EQ(metronome->windowTitle(), "Metronome");
    EXPECT_TRUE(metronome->windowFlags() & Qt::WindowStaysOnTopHint);
    // The shipped tempo terms.
    EXPECT_GT(metronome->CBTempo->count(), 0);

    int page = -1;
    bool onTop = false;
    form.ExecSettingsDialog = [&](QDialog& dialog) {
        auto& settings = static_cast<qv::TFSettingsModule&>(dialog);
        page = settings.ActivePage();
        onTop = dialog.windowFlags() & Qt::WindowStaysOnTopHint;
        return 0;
    };
    metronome->BBSettings->click();
    EXPECT_EQ(page, qv::spRecord);
    EXPECT_TRUE(onTop);

    form.AMetronome->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.FMetronome.isNull()) << "the second run closes and frees it";
    form.AMetronome->trigger();
    EXPECT_FALSE(form.FMetronome.isNull());
    // The main form going takes the running metronome with it, first.
    static_cast<qv::TFMetronome*>(form.FMetronome.data())->BBStartClick();
    Form.reset();
}

TEST_F(MetronomeCommandTest, PlaybackAsksThePalettesForTheDrumStyle) {
    qv::TFProgramModule& form = MakeForm();
    ASSERT_NE(form.PlaybackModule(), nullptr);
    // No palette has its drum note down.
    EXPECT_EQ(form.PlaybackModule()->GetDrumNote(), 255);
    EXPECT_EQ(form.GetNotesDrumStyle(), 0);
}

} // namespace
} // namespace qvtest
