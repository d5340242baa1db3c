// The main form's "Metronome" command, and the drum styles it hands on to
// playback and to the documents' scores.
#include "controls/buttons/charbutton.h"
#include "editor/palettes/metronome.h"
#include "editor/palettes/notes.h"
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

TEST_F(MetronomeCommandTest, DocumentsTakeTheNotesPalettesDrumStylesBesideTheirOwn) {
    qv::TFProgramModule& form = MakeForm();
    qv::TQVToolPanel* panel = form.ToolPanel(qv::tlNotes);
    auto* notes = panel ? dynamic_cast<qv::TFNotes*>(panel->PaletteAccess()) : nullptr;
    if (!notes) GTEST_SKIP() << "the Notes tab has no notes palette";
    ASSERT_EQ(notes->FDrums.Count(), 5) << "the program's drum styles";

    // A new document gets them.
    qv::TFFileEditor* editor = form.NewDefaultDocument();
    ASSERT_NE(editor, nullptr);
    qv::TQVScore& score = *editor->QVScore;
    EXPECT_EQ(score.GetDrumStyleCount(), 5);
    // A score with styles of its own keeps them at their places when its tab
    // becomes active again.
    score.ClearDrumStyles();
    score.AddDrumStyle("Foreign A", 0, 0, 100, "Corvant Glyphs", 101, 0, 0);
    score.AddDrumStyle("Foreign B", 0, 0, 100, "Corvant Glyphs", 102, 0, 0);
    form.PCFilesPageChange();
    ASSERT_EQ(score.GetDrumStyleCount(), 7);
    EXPECT_EQ(score.GetDrumStyle(0)->Name, "Foreign A");
    EXPECT_EQ(score.GetDrumStyle(1)->Name, "Foreign B");

    // The drum note of the notes palette: a head of its style in the score,
    // and the style playback maps a played note with while Notes is active.
    form.SetActiveTool(form.ToolSheet(qv::tlNotes));
    notes->SetDrumStyle(2);
    EXPECT_EQ(form.PlaybackModule()->GetDrumNote(), 255);
    EXPECT_EQ(form.GetNotesDrumStyle(), 0);
    notes->CBDrumNote->SetDown(true);
    EXPECT_EQ(form.PlaybackModule()->GetDrumNote(), 2);
    EXPECT_EQ(form.GetNotesDrumStyle(), 2 + 2 + 5);
    EXPECT_EQ(score.GetDrumStyle(4)->Name, notes->FDrums.Item(2)->FName);
    form.SetActiveTool(form.ToolSheet(qv::tlSymbols));
    EXPECT_EQ(form.PlaybackModule()->GetDrumNote(), 255) << "another tool is active";
}

} // namespace
} // namespace qvtest
