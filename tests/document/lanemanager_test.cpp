// Switching the open lanes between docked and floating, the order of the
// open lanes, and a host window closed by the user.
#include "tests/document/lanehostfixture.h"

#include "controls/buttons/charbutton.h"

namespace qvtest {
namespace {

using namespace qv;

class LaneManagerTest : public TLaneHostTest {};

// Velocity floats first, tempo second; the velocity window's attach docks
// velocity at its stored height and drops the tempo lane with its window.
TEST_F(LaneManagerTest, AttachDocksThatLaneAndDropsTheOthers) {
    PresetBool("FFileEditor", "AttachedEditors", false);
    Preset("FFileEditor", "VelocityHeight", 150);
    TFFileEditor& editor = Shown();
    editor.ToggleVelocityLane();
    editor.ToggleTempoLane();
    QObject* velocity = editor.FirstLane(TQVLaneKind::lkVelocity);
    QPointer<QObject> tempo = editor.FirstLane(TQVLaneKind::lkTempo);
    QPointer<QWidget> tempoHost = editor.LaneHost(tempo);
    TQVLaneHostForm* velocityHost = HostOf(editor, velocity);
    ASSERT_TRUE(velocityHost && tempoHost);
    velocityHost->CBAttach->Click();
    EXPECT_TRUE(editor.AttachedEditors);
    EXPECT_TRUE(Host->Store.ReadRegBool("FFileEditor", "AttachedEditors", false));
    EXPECT_EQ(Kinds(editor), std::vector{TQVLaneKind::lkVelocity});
    EXPECT_TRUE(tempo.isNull());
    EXPECT_TRUE(tempoHost.isNull());
    EXPECT_EQ(editor.DockedLane(), velocity);
    EXPECT_EQ(static_cast<QWidget*>(velocity)->height(), 150);
    EXPECT_EQ(static_cast<TQVLane*>(velocity)->ScrollTop(), TFFileEditor::DockedLaneTop);
    EXPECT_TRUE(editor.PVelocity->isVisible());
    EXPECT_FALSE(editor.PTempo->isVisible());
    EXPECT_TRUE(editor.SEditor->isVisible());
    // Its window was closed by the form, not by the user: the lane stays
    // open and the stored choice is kept.
    EXPECT_FALSE(velocityHost->isVisible());
    EXPECT_EQ(Stored("Editor"), 6);
}

// Detaching a docked lane makes its window on first use and reuses it.
TEST_F(LaneManagerTest, DetachMakesTheWindowOnceAndReusesIt) {
    TFFileEditor& editor = Shown();
    editor.ToggleTempoLane();
    QObject* tempo = editor.OpenLanes[0];
    EXPECT_EQ(editor.LaneHost(tempo), nullptr);
    editor.CBUnttachEditor->Click();
    EXPECT_FALSE(editor.AttachedEditors);
    EXPECT_FALSE(Host->Store.ReadRegBool("FFileEditor", "AttachedEditors", true));
    QWidget* host = editor.LaneHost(tempo);
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->isVisible());
    EXPECT_EQ(static_cast<QWidget*>(tempo)->parentWidget(), host);
    EXPECT_EQ(static_cast<TQVLane*>(tempo)->ScrollTop(), 0);
    EXPECT_FALSE(editor.PTempo->isVisible());
    EXPECT_FALSE(editor.SEditor->isVisible());
    EXPECT_FALSE(editor.PEdit->isVisible());
    EXPECT_EQ(editor.QVWindow->height(), editor.PEditor->height());
    // Docked and detached again: the same window.
    editor.SetAttachedEditors(true);
    EXPECT_EQ(editor.DockedLane(), tempo);
    EXPECT_FALSE(host->isVisible());
    editor.SetAttachedEditors(false);
    EXPECT_EQ(editor.LaneHost(tempo), host);
    EXPECT_TRUE(host->isVisible());
    // The same mode again changes nothing.
    editor.SetAttachedEditors(false);
    EXPECT_EQ(editor.OpenLanes.size(), 1u);
}

// The user closes a floating window: the lane leaves the list and no lane
// reopens; the window is hidden, not freed.
TEST_F(LaneManagerTest, AClosedWindowEndsItsLane) {
    PresetBool("FFileEditor", "AttachedEditors", false);
    TFFileEditor& editor = Shown();
    editor.ToggleVelocityLane();
    editor.TogglePlaybackLane();
    QObject* velocity = editor.FirstLane(TQVLaneKind::lkVelocity);
    QPointer<QWidget> host = editor.LaneHost(velocity);
    host->close();
    EXPECT_EQ(Kinds(editor), std::vector{TQVLaneKind::lkPlayback});
    EXPECT_EQ(Stored("Editor"), 0);
    ASSERT_FALSE(host.isNull());
    EXPECT_FALSE(host->isVisible());
    // Its rectangle is kept.
    EXPECT_FALSE(Host->Store.ReadRegString("FVelocity", "Bounds", "").empty());
    // The velocity lane opens anew.
    editor.ToggleVelocityLane();
    EXPECT_NE(editor.FirstLane(TQVLaneKind::lkVelocity), velocity);
    EXPECT_EQ(editor.OpenLanes.size(), 2u);
}

// The most recent lane is the last; a lane that is not open is not added.
TEST_F(LaneManagerTest, ActivateMovesALaneLast) {
    PresetBool("FFileEditor", "AttachedEditors", false);
    TFFileEditor& editor = Shown();
    editor.ToggleVelocityLane();
    editor.ToggleTempoLane();
    editor.ActivateLane(editor.OpenLanes[0]);
    EXPECT_EQ(Kinds(editor), (std::vector{TQVLaneKind::lkTempo, TQVLaneKind::lkVelocity}));
    QObject stranger;
    editor.ActivateLane(&stranger);
    editor.LaneClosed(&stranger);
    EXPECT_EQ(editor.OpenLanes.size(), 2u);
    // Docking keeps the most recent one.
    editor.SetAttachedEditors(true);
    EXPECT_EQ(Kinds(editor), std::vector{TQVLaneKind::lkVelocity});
}

// The focused lane goes when it is freed; the zoom commands reach it.
TEST_F(LaneManagerTest, TheFocusedLane) {
    TFFileEditor& editor = Shown();
    editor.ToggleVelocityLane();
    auto* lane = static_cast<QWidget*>(editor.OpenLanes[0]);
    lane->setFocus();
    QApplication::processEvents();
    static_cast<TQVLane*>(lane)->OnSetFocus(static_cast<TQVLane*>(lane));
    EXPECT_EQ(editor.FFocusedLane, lane);
    editor.SetZoom(150);
    EXPECT_EQ(static_cast<TQVLane*>(lane)->Zoom(), 150);
    editor.ToggleVelocityLane();
    EXPECT_TRUE(editor.FFocusedLane.isNull());
}

} // namespace
} // namespace qvtest
