// The viewer's main form shown on the test program's own X server under a
// window manager, with the shipped example score, clicked with real mouse
// input.
#include "tests/shell/windowed/realinput.h"
#include "tests/viewer/viewerfixture.h"

#include "layout/layoutrecords.h"
#include "model/score.h"
#include "scorewindow/window.h"

#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace qvtest {
namespace {

class ViewerWindowed : public ViewerFixture {
protected:
    void SetUp() override {
        if (!xinput::Available()) GTEST_SKIP() << "skipped: " << xinput::WhyUnavailable();
        ViewerFixture::SetUp();
    }

    // The form on the screen's top left, made the active window.
    void ShowForm() {
        Form->setWindowState(Qt::WindowNoState);
        Form->resize(1400, 900);
        Form->move(0, 0);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get(), 10000));
        Form->activateWindow();
        ASSERT_TRUE(xinput::WaitFor([&] { return Form->isActiveWindow(); }, 10000));
        xinput::Settle(200);
    }

    QToolButton* ButtonOf(QAction* action) {
        for (QToolButton* button : Form->findChildren<QToolButton*>())
            if (button->defaultAction() == action && button->isVisible()) return button;
        return nullptr;
    }
};

// The shipped score plays in real time; two seconds in, a click on the white
// paper under the last system (below the right end of its last measure)
// leaves playback running where it was.
TEST_F(ViewerWindowed, AClickOnThePaperBelowTheMusicLeavesPlaybackAlone) {
    const fs::path shipped = fs::path(QV_PROGRAM_DIR) / "DemoFiles" / "Examples.ENU.sfd";
    if (!fs::exists(shipped)) GTEST_SKIP() << "no shipped score at " << shipped;
    fs::copy_file(shipped, Folder / "a.sfd", fs::copy_options::overwrite_existing);
    // Playback on the real clock.
    qv::InstallPlaybackThreads(nullptr, nullptr);
    MakeForm();
    Select("Score");
    ShowForm();
    qv::TQVWindow& window = *Form->CMWindow;
    // The last measure of the composition (the empty ones after it are left
    // off the page) and the last row of its system.
    qv::TQVPiece* piece = window.Score()->GetPiece(0);
    ASSERT_NE(piece, nullptr);
    const int lastMeasure = window.Score()->FLastPageLaidColumns - 1;
    ASSERT_GT(lastMeasure, 4);
    ASSERT_LT(lastMeasure, int(piece->ColumnLayouts().size()));
    const qv::TQVCalcSystem* system = piece->ColumnLayouts()[size_t(lastMeasure)]->System;
    ASSERT_TRUE(system && system->Page);
    const qv::TQVCalcStaff* lastRow = nullptr;
    for (const auto& row : system->Page->Staves)
        if (row && row->System == system && (!lastRow || row->Bottom > lastRow->Bottom)) lastRow = row.get();
    ASSERT_NE(lastRow, nullptr);
    const QPoint onLast = window.GetNotePoint(0, 0, 0, lastMeasure, 0, 4, -1);
    const QPoint below(onLast.x(), window.UnitsYToClient(lastRow->GapBelow, 0) + 30);
    ASSERT_TRUE(window.rect().contains(below)) << below.x() << "," << below.y();
    const qv::TQVPagePlace* place = window.PagePlace(0);
    ASSERT_NE(place, nullptr);
    ASSERT_LT(below.y(), window.UnitsYToClient(0, 0) + place->Bottom - place->Top - 30) << "not on the paper";

    QToolButton* play = ButtonOf(Form->APlay);
    ASSERT_NE(play, nullptr);
    xinput::Click(*play);
    ASSERT_TRUE(xinput::WaitFor([&] { return Form->ScorePlaying(); }, 5000));
    xinput::Settle(2000);
    ASSERT_TRUE(Form->ScorePlaying());
    const int measureBefore = window.FPlayMeasure;
    ASSERT_LT(measureBefore, lastMeasure - 2);

    xinput::Click(window, below);
    xinput::Settle(1000);
    EXPECT_TRUE(Form->ScorePlaying()) << "the click stopped playback";
    EXPECT_LT(window.FPlayMeasure, lastMeasure - 1) << "the click moved the play position";
    Form->AStop->trigger();
    xinput::Settle(100);
}

} // namespace
} // namespace qvtest
