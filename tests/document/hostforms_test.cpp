// The floating lane windows: their stored rectangles, minimising and the
// attach button, the keys they pass to the main form, their buttons.
#include "tests/document/lanehostfixture.h"
#include "tests/document/lanefixture.h"

#include "controls/buttons/charbutton.h"
#include "controls/globals/globals.h"

#include <QGuiApplication>
#include <QScreen>

namespace qvtest {
namespace {

using namespace qv;

class HostFormsTest : public TLaneHostTest {};

// A stored "Bounds" is read number by number; the window stays on the
// screen; no size keeps the design size.
TEST_F(HostFormsTest, TheStoredRectangle) {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    struct TCase {
        TQVLaneKind Kind;
        const char* Bounds;
        QRect Expected;
    };
    const TCase cases[] = {
        {TQVLaneKind::lkVelocity, "-900,-50,300,150", {0, 0, 300, 150}},
        {TQVLaneKind::lkLyrics, "-900,-50,300,150", {-20, 0, 300, 150}},
        {TQVLaneKind::lkTempo, "120,80,500,250", {120, 80, 500, 250}},
        {TQVLaneKind::lkPlayback, "nothing", {0, 0, 668, 219}},
        {TQVLaneKind::lkVelocity, "", {0, 0, 665, 192}},
        {TQVLaneKind::lkVelocity, "10,x,400,y", {10, 0, 400, 192}},
        {TQVLaneKind::lkVelocity, "10,20,0,-5", {10, 20, 665, 192}},
        {TQVLaneKind::lkVelocity, "99999,99999,300,150",
         {screen.width() - 20, screen.height() - 20, 300, 150}},
    };
    MakeHost();
    for (const TCase& c : cases) {
        const char* section = TQVLaneHostForm::SectionOf(c.Kind);
        Host->Store.WriteRegString(section, "Bounds", c.Bounds);
        std::unique_ptr<TQVLaneHostForm> form(CreateLaneHost(c.Kind, nullptr, &Host->Store, nullptr));
        EXPECT_EQ(QRect(form->pos(), form->size()), c.Expected) << section << " " << c.Bounds;
        // What it stores reads back the same.
        form->move(30, 40);
        form->StoreRectangle();
        EXPECT_EQ(Host->Store.ReadRegString(section, "Bounds", ""),
                  "30,40," + std::to_string(form->width()) + "," + std::to_string(form->height()));
    }
}

// Minimising a floating window docks its lane and drops the other floating
// lanes; with the own interface style the attach button hides.
TEST_F(HostFormsTest, MinimisingAttaches) {
    PresetBool("FFileEditor", "AttachedEditors", false);
    TFFileEditor& editor = Shown();
    editor.TogglePlaybackLane();
    editor.ToggleVelocityLane();
    editor.ToggleTempoLane();
    QObject* roll = editor.FirstLane(TQVLaneKind::lkPlayback);
    TQVLaneHostForm* host = HostOf(editor, roll);
    EXPECT_TRUE(host->CBAttach->isVisible());
    host->setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(host->windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(editor.AttachedEditors);
    EXPECT_EQ(Kinds(editor), std::vector{TQVLaneKind::lkPlayback});
    EXPECT_EQ(editor.DockedLane(), roll);

    const bool own = OwnInterfaceStyle();
    SetOwnInterfaceStyle(true);
    editor.SetAttachedEditors(false);
    EXPECT_FALSE(host->CBAttach->isVisible());
    SetOwnInterfaceStyle(own);
}

// The window's look: its caption, its buttons at the bottom left with
// their hints, the attach corner at the bottom right, the lane filling it.
TEST_F(HostFormsTest, ButtonsAndLayout) {
    PresetBool("FFileEditor", "AttachedEditors", false);
    TFFileEditor& editor = Shown();
    editor.TogglePlaybackLane();
    QWidget* roll = static_cast<QWidget*>(editor.OpenLanes[0]);
    TQVLaneHostForm* host = HostOf(editor, roll);
    host->resize(700, 240);
    EXPECT_EQ(host->windowTitle(), "Playback editor");
    EXPECT_EQ(roll->geometry(), host->rect());
    EXPECT_EQ(host->PButtons->geometry().bottomLeft(), QPoint(24, 239));
    EXPECT_EQ(host->PRotate->geometry().bottomRight(), QPoint(699, 239));
    const char* hints[][2] = {{"SBIncSize", "Increment size"}, {"SBDecSize", "Decrement size"},
                              {"SBShiftRight", "Shift right"}, {"SBShiftLeft", "Shift left"},
                              {"CBShiftUp", "Move up"},         {"CBShiftDown", "Move down"},
                              {"CBAddEffect", "Add effect"},    {"CBDeleteEffect", "Delete"},
                              {"CBZoomIn", "Zoom In"},          {"CBZoomOut", "Zoom Out"}};
    int x = 0;
    for (const auto& [name, hint] : hints) {
        auto* button = host->PButtons->findChild<TECCharButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->toolTip(), hint);
        EXPECT_EQ(button->geometry(), QRect(x, 0, 16, 16)) << name;
        x += 16;
    }
    EXPECT_TRUE(host->CBRotate->isHidden());
    EXPECT_EQ(host->CBAttach->toolTip(), "Attach");
    // A button acts on the form's lane.
    auto* lane = static_cast<TQVPlaybackEditor*>(roll);
    host->PButtons->findChild<TECCharButton*>("CBZoomIn")->Click();
    EXPECT_EQ(lane->Zoom(), 125);
    TQVNote* first = static_cast<TQVNote*>(lane->Entries()[0].Item->Item);
    host->PButtons->findChild<TECCharButton*>("SBIncSize")->Click();
    EXPECT_EQ(first->Data().U16(NoteRec::PlayLength), 129);
}

// The keys of a floating lane go to the main form first; a key it uses
// never reaches the lane.
TEST_F(HostFormsTest, KeysGoToTheMainFormFirst) {
    PresetBool("FFileEditor", "AttachedEditors", false);
    TFFileEditor& editor = Shown();
    editor.ToggleVelocityLane();
    auto* lane = static_cast<TQVVelocityEditor*>(editor.OpenLanes[0]);
    ASSERT_EQ(lane->ActiveIndex(), 0);
    Key(lane, Qt::Key_Right);
    EXPECT_EQ(Host->LaneKeys, std::vector<int>{Qt::Key_Right});
    EXPECT_EQ(lane->ActiveIndex(), 1);
    Host->LaneKeysUsed = true;
    Key(lane, Qt::Key_Right);
    EXPECT_EQ(lane->ActiveIndex(), 1);
    // Docked, the main form sees the keys by its own filter.
    editor.SetAttachedEditors(true);
    Key(lane, Qt::Key_Right);
    EXPECT_EQ(Host->LaneKeys.size(), 2u);
}

// Each floating window, the split view's among them.
TEST_F(HostFormsTest, Grabs) {
    PresetBool("FFileEditor", "AttachedEditors", false);
    TFFileEditor& editor = Shown();
    const std::pair<TQVLaneKind, const char*> lanes[] = {
        {TQVLaneKind::lkVelocity, "lanes-floating-velocity"},
        {TQVLaneKind::lkPlayback, "lanes-floating-pianoroll"},
        {TQVLaneKind::lkTempo, "lanes-floating-tempo"},
        {TQVLaneKind::lkSplit, "lanes-floating-split"},
    };
    for (const auto& [kind, name] : lanes) {
        editor.ToggleLane(kind);
        QWidget* host = editor.LaneHost(editor.FirstLane(kind));
        ASSERT_NE(host, nullptr);
        if (auto* split = dynamic_cast<TQVSplitWindow*>(editor.FirstLane(kind))) split->RenderPending();
        QApplication::processEvents();
        EXPECT_TRUE(SaveDocumentGrab(*host, name)) << name;
    }
}

} // namespace
} // namespace qvtest
