// The form's handlers of its score's and window's events: what they ask of
// the main form, the focus they remember, and errors that stop in them.
#include "tests/document/testhost.h"

#include "controls/buttons/charbutton.h"
#include "editor/tools/popups/pagepopups.h"
#include "scorewindow/drawpage.h"
#include "platform/base/exception.h"
#include "playback/transport/documentplayback.h"
#include "playback/transport/playbackmodule.h"

#include <QApplication>
#include <QPointer>

namespace qvtest {
namespace {

using namespace qv;

using FormEventsTest = TDocumentTest;

TEST_F(FormEventsTest, EventsThatRefreshTheMainFormsActions) {
    TFFileEditor& editor = OpenScore();
    TQVWindow& window = *editor.QVWindow;
    const std::pair<const char*, std::function<void()>> events[] = {
        {"undo changed", [&] { editor.QVScore->OnUndoChanged(editor.QVScore.get()); }},
        {"zoom changed", [&] { window.OnZoomChanged(); }},
        {"paste changed", [&] { window.OnPasteChanged(); }},
        {"selection changed", [&] { window.OnSelectedChanged(); }},
        {"active window changed", [&] { editor.QVScore->OnActiveWindowChanged(editor.QVScore.get()); }},
        {"score changed", [&] { editor.QVScore->Changed(); }},
    };
    for (const auto& [name, raise] : events) {
        const int before = Host->UpdateActionsCount;
        raise();
        EXPECT_GT(Host->UpdateActionsCount, before) << name;
    }
    // The active window's change also reselects the palettes' tool.
    const int tools = Host->RefreshActiveToolCount;
    editor.QVScore->OnActiveWindowChanged(editor.QVScore.get());
    EXPECT_EQ(Host->RefreshActiveToolCount, tools + 1);
    // The zoom of the window itself.
    const int before = Host->UpdateActionsCount;
    window.SetZoom(window.Zoom() + 25);
    EXPECT_GT(Host->UpdateActionsCount, before);
}

TEST_F(FormEventsTest, PageButtonOpensTheChooserAndTheChosenPageIsShown) {
    TFFileEditor& editor = OpenScore("pages.sfd", 90, 4);
    TQVWindow& window = *editor.QVWindow;
    const int pages = LaidOutPageCount(*editor.QVScore);
    ASSERT_GE(pages, 2);
    window.OnChoosePage();
    TFChoosePage* chooser = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = dynamic_cast<TFChoosePage*>(w); c && c->isVisible()) chooser = c;
    ASSERT_NE(chooser, nullptr);
    QPointer<QWidget> alive(chooser);
    ASSERT_EQ(static_cast<int>(chooser->PageButtons().size()), pages);
    EXPECT_EQ(chooser->GetPageIndex(), window.FCursorPage);
    EXPECT_TRUE(chooser->PageButtons()[static_cast<size_t>(window.FCursorPage)]->Down());
    chooser->PageButtons()[static_cast<size_t>(pages - 1)]->Click();
    EXPECT_EQ(window.FCursorPage, pages - 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(FormEventsTest, InsertKeyTogglesTheAddStateThroughTheMainForm) {
    TFFileEditor& editor = OpenScore();
    editor.QVScore->SetAddState(TQVAddState::asOverwrite);
    editor.QVWindow->OnAddState();
    editor.QVScore->SetAddState(TQVAddState::asInsert);
    editor.QVWindow->OnAddState();
    EXPECT_EQ(Host->AddStates, (std::vector<int>{1, 0}));
}

TEST_F(FormEventsTest, InsertLevelGoesToTheMainForm) {
    TFFileEditor& editor = OpenScore();
    editor.QVWindow->FInsertLevel = -96;
    editor.QVWindow->OnChangeLevel();
    EXPECT_EQ(Host->InsertLevels, (std::vector<int>{-96}));
}

TEST_F(FormEventsTest, CloseButtonAsksTheMainFormToClose) {
    TFFileEditor& editor = OpenScore();
    ClickWidget(editor.CBClose);
    ASSERT_EQ(Host->CloseRequests.size(), 1u);
    EXPECT_EQ(Host->CloseRequests[0], &editor);
    // The form itself is still there: the main form closes it later.
    EXPECT_NE(editor.QVScore, nullptr);
}

TEST_F(FormEventsTest, WindowFocusIsRemembered) {
    TFFileEditor& editor = OpenScore();
    EXPECT_EQ(editor.FFocusedLane, nullptr);
    const int before = Host->UpdateActionsCount;
    editor.QVWindow->OnSetFocus();
    EXPECT_EQ(editor.FFocusedLane, editor.QVWindow);
    EXPECT_GT(Host->UpdateActionsCount, before);
}

// An error in a handler the window calls is shown once and stops there.
TEST_F(FormEventsTest, HandlerErrorsAreReportedAndStop) {
    TTestHost& host = MakeHost();
    QAction* failing = host.AddAction("AStaffLeftOffset", "Left offset of staff");
    QObject::connect(failing, &QAction::triggered, [] { throw EQVError("Offset out of range"); });
    TFFileEditor& editor = OpenScore();
    host.Answers.clear();
    EXPECT_NO_THROW(editor.QVWindow->OnRuleButtonClick(1));
    ASSERT_EQ(host.Messages.size(), 1u);
    EXPECT_EQ(host.Messages[0].Text, "Offset out of range");
    EXPECT_EQ(host.Messages[0].Caption, "Quavertone");
    // The score's own messages go the same way.
    editor.QVScore->OnShowMessage("Nothing to paste");
    ASSERT_EQ(host.Messages.size(), 2u);
    EXPECT_EQ(host.Messages[1].Text, "Nothing to paste");
}

TEST_F(FormEventsTest, PanelsFollowTheClientSize) {
    TFFileEditor& editor = OpenScore();
    // The client panel shows (in the main form's tab) and is resized.
    editor.PClient->show();
    editor.PClient->resize(900, 500);
    QApplication::processEvents();
    // The score area takes the width right of the left column.
    EXPECT_EQ(editor.PEditor->geometry().right(), 899);
    EXPECT_EQ(editor.QVWindow->size(), QSize(editor.PEditor->width(), 500));
    EXPECT_EQ(editor.PBottomHide->geometry().bottom(), 499);
    EXPECT_EQ(editor.PBottomHide->x(), editor.PEditor->x() + 4);
    EXPECT_EQ(editor.PTopRight->geometry().right(), 899);
    EXPECT_EQ(editor.PTopRight->y(), 0);
    // The window's status bar leaves room for the view buttons.
    EXPECT_GE(editor.QVWindow->ButtonsOffset + editor.PEditor->x(), editor.PBottomHide->geometry().right());
}

TEST_F(FormEventsTest, NoteNamesAndLeftWidth) {
    TFFileEditor& editor = OpenScore();
    editor.SetNoteNames("CDEFGAH");
    EXPECT_EQ(editor.QVScore->NoteNames, "CDEFGAH");
    editor.SetLeftWidth(250);
    EXPECT_EQ(editor.LeftWidth, 250);
    EXPECT_EQ(Host->Store.ReadRegInteger("FFileEditor", "LeftWidth", 0), 250);
    editor.SetLeftWidth(-5);
    EXPECT_EQ(Host->Store.ReadRegInteger("FFileEditor", "LeftWidth", 0), 30);
}

// The window's play events go to the program's playback through one
// document playback per form; without playback they stay unset.
TEST_F(FormEventsTest, PlayEventsGoThroughTheDocumentsPlayback) {
    {
        TFFileEditor& silent = OpenScore();
        EXPECT_EQ(silent.Playback, nullptr);
        EXPECT_FALSE(silent.QVWindow->OnPlayShort);
    }
    class TPlayingHost : public TTestHost {
    public:
        using TTestHost::TTestHost;
        TQVPlaybackModule Module;
        TQVPlaybackModule* PlaybackModule() override { return &Module; }
    };
    Editor.reset();
    Host = std::make_unique<TPlayingHost>(Ini);
    TFFileEditor& editor = OpenScore();
    ASSERT_NE(editor.Playback, nullptr);
    EXPECT_EQ(&editor.Playback->Window(), editor.QVWindow);
    EXPECT_TRUE(editor.QVWindow->OnPlayShort);
    EXPECT_TRUE(editor.QVWindow->OnStopPlay);
    Editor.reset(); // the form goes before the program's playback
}

} // namespace
} // namespace qvtest
