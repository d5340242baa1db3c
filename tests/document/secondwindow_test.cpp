// The second window: its look, its zoom steps, docking instead of being
// minimised, its stored rectangle.
#include "tests/document/lanehostfixture.h"

#include "controls/buttons/charbutton.h"
#include "editor/document/lanes/secondwindow.h"

#include <QDir>

namespace qvtest {
namespace {

using namespace qv;

class SecondWindowTest : public TLaneHostTest {
protected:
    // The document with its second score window floating.
    TFWindow& Floating(TFFileEditor& editor) {
        editor.ToggleSplitWindow();
        auto* form = dynamic_cast<TFWindow*>(editor.LaneHost(editor.FirstLane(TQVLaneKind::lkSplit)));
        if (!form) throw std::runtime_error("no second window");
        return *form;
    }
};

TEST_F(SecondWindowTest, LooksAndStaysOnTop) {
    PresetBool("FFileEditor", "AttachedEditors", false);
    TFFileEditor& editor = Shown();
    TFWindow& form = Floating(editor);
    EXPECT_EQ(form.windowTitle(), "Second window");
    EXPECT_EQ(form.objectName(), "FWindow");
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form.windowType(), Qt::Tool);
    EXPECT_EQ(form.size(), QSize(649, 256));
    ASSERT_NE(form.Window(), nullptr);
    EXPECT_EQ(form.Window()->geometry(), form.rect());
    // The zoom buttons at the bottom left, in front of the window.
    EXPECT_EQ(form.PButtons->geometry().bottom(), form.height() - 1);
    EXPECT_EQ(form.PButtons->size(), QSize(32, 16));
    for (const char* name : {"CBZoomIn", "CBZoomOut"})
        EXPECT_NE(form.PButtons->findChild<TECCharButton*>(name), nullptr) << name;
    form.Window()->RenderPending();
    QApplication::processEvents();
    const QString dir = QString(QV_PAGES_DIR) + "/setup";
    QDir().mkpath(dir);
    EXPECT_TRUE(form.grab().toImage().save(dir + "/second-window.png"));
}

// Zoom In adds 25 below 900, Zoom Out takes 25 above 25; by the form's
// operations and by its buttons alike.
TEST_F(SecondWindowTest, ZoomSteps) {
    PresetBool("FFileEditor", "AttachedEditors", false);
    TFFileEditor& editor = Shown();
    TFWindow& form = Floating(editor);
    TQVSplitWindow* window = form.Window();
    ASSERT_NE(window, nullptr);
    auto* zoomIn = form.PButtons->findChild<TECCharButton*>("CBZoomIn");
    auto* zoomOut = form.PButtons->findChild<TECCharButton*>("CBZoomOut");
    ASSERT_TRUE(zoomIn && zoomOut);
    const struct {
        int From;
        bool In;
        bool ByButton;
        int To;
    } cases[] = {
        {875, true, false, 900}, {900, true, false, 900}, {875, true, true, 900}, {900, true, true, 900},
        {100, false, false, 75}, {50, false, true, 25},   {25, false, false, 25}, {25, false, true, 25},
        {100, true, true, 125},
    };
    for (const auto& c : cases) {
        window->SetZoom(c.From);
        ASSERT_EQ(window->Zoom(), c.From);
        if (c.ByButton)
            (c.In ? zoomIn : zoomOut)->Click();
        else if (c.In)
            form.CBZoomInClick();
        else
            form.CBZoomOutClick();
        EXPECT_EQ(window->Zoom(), c.To) << c.From << (c.In ? " in" : " out") << (c.ByButton ? " by button" : "");
    }
}

// Minimising docks the window into its document and closes the form; the
// rectangle is kept.
TEST_F(SecondWindowTest, MinimisingDocks) {
    PresetBool("FFileEditor", "AttachedEditors", false);
    TFFileEditor& editor = Shown();
    TFWindow& form = Floating(editor);
    form.move(40, 50);
    QObject* window = form.Window();
    form.setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(editor.AttachedEditors);
    EXPECT_EQ(editor.FirstLane(TQVLaneKind::lkSplit), window);
    EXPECT_EQ(editor.DockedLane(), window);
    for (const TQVLaneHostForm* host : editor.LaneHosts()) EXPECT_FALSE(host->isVisible()) << "closed";
    const std::string bounds = Host->Store.ReadRegString("FWindow", "Bounds", "");
    EXPECT_EQ(bounds.rfind("40,50,", 0), 0u) << bounds;
}

} // namespace
} // namespace qvtest
