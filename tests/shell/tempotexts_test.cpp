// The tempo lane on the first-start example, whose only tempo change is the
// expression "Gently": its level dragged in the docked lane and its button
// "Increment tempo" change the tempo the column plays; undo gives it back,
// and the file keeps it.
#include "tests/shell/documentfixture.h"
#include "tests/shell/shownform.h"

#include "controls/buttons/charbutton.h"
#include "controls/menus/menuitem.h"
#include "editor/document/fileeditor.h"
#include "editor/document/lanes/tempolane.h"
#include "model/columnlayout.h"
#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/movement.h"
#include "model/score.h"
#include "model/tempoaction.h"

#include <QAction>
#include <QScrollBar>
#include <QTest>

namespace qvtest {
namespace {

using TempoTextsTest = DocumentFixture;

// The time the first column of the active piece plays, in ms: from its play
// entry's start to the next one's.
double FirstColumnMs(qv::TQVScore& score) {
    const qv::TQVPiece& piece = *score.GetPiece(0);
    if (piece.FPlayEntryCount < 2) return 0;
    return piece.FPlayEntries[1].StartTime - piece.FPlayEntries[0].StartTime;
}

// What a 3/4 column plays at a tempo, in ms.
double ThreeQuartersMs(int tempo) { return 384 * 60000.0 / (tempo * 128.0); }

TEST_F(TempoTextsTest, GentlyOfTheExampleTakesTheTempoSetInTheLane) {
    const std::string example = ProgramDir + "DemoFiles/Examples.ENU.sfd";
    if (!fs::exists(example)) GTEST_SKIP() << "no example score in " << example;
    const fs::path file = FilePath("Examples.sfd");
    fs::copy_file(example, file, fs::copy_options::overwrite_existing);

    auto& form = ShowMainForm(MakeForm(), 1400, 900);
    ASSERT_TRUE(form.OpenDocument(file.string(), false));
    qv::TFFileEditor& editor = *form.ActiveEditor();
    qv::TQVScore& score = *editor.QVScore;
    qv::TECMenuItem* entry = form.MIEditors->Find("MITempoEditor");
    ASSERT_NE(entry, nullptr);
    entry->OnClick(entry);
    QApplication::processEvents();
    auto* lane = dynamic_cast<qv::TQVTempoEditor*>(editor.FirstLane(qv::TQVLaneKind::lkTempo));
    ASSERT_NE(lane, nullptr);
    ASSERT_TRUE(lane->isVisible());

    // The basic tempo and "Gently" at the first column's start, both 112.
    ASSERT_EQ(lane->Entries().size(), 2u);
    const auto& gently = lane->Entries()[1];
    ASSERT_NE(gently.Source, nullptr);
    auto* text = dynamic_cast<qv::TQVLyric*>(gently.Source->Item);
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->ItemType(), qv::itExpression);
    ASSERT_EQ(text->Lines, qv::TQVWideStringList{"Gently"});
    const int tempo = gently.Tempo;
    EXPECT_EQ(tempo, 112);
    EXPECT_NEAR(FirstColumnMs(score), ThreeQuartersMs(tempo), 1e-6);

    // A click in its column makes it active and brings its level into view;
    // then its level is dragged 20 pixels up.
    const QRect column = lane->LaneToClient(lane->Entries()[1].Rect);
    QTest::mouseClick(lane, Qt::LeftButton, {}, QPoint(column.left() + 40, lane->LaneArea().bottom() - 8));
    const QRect level = lane->LaneToClient(lane->Entries()[1].Rect);
    ASSERT_TRUE(lane->LaneArea().contains(QPoint(level.left() + 40, level.top())));
    const QPoint grip(level.left() + 40, level.top());
    QTest::mousePress(lane, Qt::LeftButton, {}, grip);
    QTest::mouseMove(lane, grip - QPoint(0, 10));
    QTest::mouseRelease(lane, Qt::LeftButton, {}, grip - QPoint(0, 20));
    ASSERT_EQ(lane->Entries().size(), 2u);
    EXPECT_EQ(lane->Entries()[1].Tempo, tempo + 20);
    EXPECT_NEAR(FirstColumnMs(score), ThreeQuartersMs(tempo + 20), 1e-6) << "the column plays the new tempo";

    // Undo gives the old tempo back.
    form.UpdateActions();
    ASSERT_TRUE(form.AUndo->isEnabled());
    form.AUndo->trigger();
    QApplication::processEvents();
    EXPECT_NEAR(FirstColumnMs(score), ThreeQuartersMs(tempo), 1e-6);
    ASSERT_EQ(lane->Entries().size(), 2u);
    EXPECT_EQ(lane->Entries()[1].Tempo, tempo);

    // "Increment tempo" beside the docked lane steps the active change.
    lane->SetActiveIndex(1);
    auto* increment = editor.PTempo->findChild<qv::TECCharButton*>("SBIncTempo");
    ASSERT_NE(increment, nullptr);
    ASSERT_TRUE(increment->isVisible());
    QTest::mouseClick(increment, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(lane->Entries()[1].Tempo, tempo + 1);
    EXPECT_NEAR(FirstColumnMs(score), ThreeQuartersMs(tempo + 1), 1e-6);

    // Saved and opened again, the text keeps its tempo.
    form.UpdateActions();
    ASSERT_TRUE(form.ASave->isEnabled());
    form.ASave->trigger();
    QApplication::processEvents();
    Form.reset();
    auto& again = ShowMainForm(MakeForm(), 1400, 900);
    ASSERT_TRUE(again.OpenDocument(file.string(), false));
    qv::TQVScore& reopened = *again.ActiveEditor()->QVScore;
    EXPECT_NEAR(FirstColumnMs(reopened), ThreeQuartersMs(tempo + 1), 1e-6);
    bool found = false;
    for (int i = 0; i < reopened.GetPiece(0)->GetPart(0)->GetMeasure(0)->GetItemCount(); ++i) {
        const qv::TQVItem* item = reopened.GetPiece(0)->GetPart(0)->GetMeasure(0)->GetItem(i);
        if (item->ItemType() != qv::itExpression) continue;
        const auto action = qv::TempoActionOf(item);
        ASSERT_TRUE(action.has_value());
        EXPECT_EQ(action->Value, tempo + 1);
        found = true;
    }
    EXPECT_TRUE(found);
}

} // namespace
} // namespace qvtest
