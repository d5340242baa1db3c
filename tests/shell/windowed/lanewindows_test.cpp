// A floating lane's window in the program's own interface style, chosen in
// the settings dialog: the skin's caption, its buttons and the lane below
// them; the caption moves the window under a real drag, the skin's attach
// button docks the lanes and its close button closes the lane.
#include "tests/shell/windowed/windowedfixture.h"

#include "controls/buttons/charbutton.h"
#include "controls/globals/globals.h"
#include "controls/menus/menuitem.h"
#include "controls/skin/formdesigner.h"
#include "controls/skin/skins.h"
#include "editor/document/lanes/hostforms.h"
#include "editor/document/lanes/tempolane.h"
#include "editor/shell/settingsdialog.h"

#include <QAction>
#include <QElapsedTimer>
#include <QImage>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

namespace qvtest {
namespace {

class LaneWindowsTest : public WindowedShell {
protected:
    // The program installs its skins at start (InstallFormSkins in its
    // entry); the test does the same, and leaves no skin or style behind.
    void SetUp() override {
        WindowedShell::SetUp();
        qv::InstallFormSkins();
    }
    void TearDown() override {
        WindowedShell::TearDown();
        qv::SetFormSkinHook(nullptr);
        qv::SetOwnInterfaceStyle(false);
    }

    // The settings dialog as the user opens it (Service > Settings), the
    // program's own style chosen on its Design page, and Ok. The dialog runs
    // modal: it is driven from a timer inside its own loop; one left open
    // too long is cancelled, so that the test ends.
    void ChooseOwnStyle(qv::TFProgramModule& form) {
        bool driven = false;
        QElapsedTimer waited;
        waited.start();
        QTimer driver;
        driver.setInterval(50);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* dialog = dynamic_cast<qv::TFSettingsModule*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            driver.stop();
            if (driven || waited.elapsed() > 20000) {
                dialog->reject();
                return;
            }
            driven = true;
            dialog->SetActivePage(qv::spDesign);
            xinput::Settle(100);
            xinput::Click(*dialog->RBQuavertoneStyle, QPoint(6, dialog->RBQuavertoneStyle->height() / 2));
            EXPECT_TRUE(dialog->RBQuavertoneStyle->isChecked());
            xinput::Click(*dialog->BBOk);
            // Still open (the click went astray): cancelled on the next tick.
            driver.start();
        });
        driver.start();
        form.ASettings->trigger();
        driver.stop();
        EXPECT_TRUE(driven) << "the settings dialog did not open";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        xinput::Settle(200);
    }

    static qv::TECFormDesigner* SkinOf(QWidget& window) {
        // The designer is no QObject class of its own: found by its type.
        for (QObject* child : window.children())
            if (auto* skin = dynamic_cast<qv::TECFormDesigner*>(child)) return skin;
        return nullptr;
    }
    // The middle of a caption button, in the window's coordinates.
    static QPoint ButtonCentre(qv::TECFormDesigner& skin, int index) {
        qv::TECFormButton& button = skin.Buttons().Items(index);
        QPoint place;
        EXPECT_TRUE(skin.ButtonPlace(button, skin.FrameState(), place)) << "caption button " << index;
        return place + QPoint(button.Width() / 2, button.Height() / 2);
    }
};

TEST_F(LaneWindowsTest, AFloatingLaneInTheOwnStyleHasItsCaptionMovesClosesAndAttaches) {
    qv::TFProgramModule& form = ShowForm();
    const fs::path file = FilePath("lanes.sfd");
    WriteTestScore(file, 8);
    ASSERT_TRUE(form.OpenDocument(file.string(), false));
    ChooseOwnStyle(form);
    ASSERT_TRUE(qv::OwnInterfaceStyle());
    qv::TFFileEditor& editor = *form.ActiveEditor();

    // The tempo lane from Windows > Editors, floated by its "Window" button.
    auto floatTempoLane = [&]() -> qv::TQVLaneHostForm* {
        if (!editor.HasTempoLane()) {
            qv::TECMenuItem* entry = form.MIEditors->Find("MITempoEditor");
            EXPECT_NE(entry, nullptr);
            if (!entry) return nullptr;
            entry->OnClick(entry);
        }
        xinput::Settle(100);
        // Docked, its "Window" button floats it (the lanes float from then on).
        if (editor.DockedLane() == editor.FirstLane(qv::TQVLaneKind::lkTempo)) {
            EXPECT_TRUE(editor.CBUnttachEditor->isVisible());
            xinput::Click(*editor.CBUnttachEditor);
        }
        auto* host = dynamic_cast<qv::TQVLaneHostForm*>(editor.LaneHost(editor.FirstLane(qv::TQVLaneKind::lkTempo)));
        EXPECT_NE(host, nullptr);
        if (!host) return nullptr;
        EXPECT_TRUE(xinput::WaitFor([host] { return host->isVisible(); }, 5000));
        xinput::Settle(300);
        return host;
    };
    qv::TQVLaneHostForm* host = floatTempoLane();
    ASSERT_NE(host, nullptr);
    QWidget* lane = host->Lane();
    ASSERT_NE(lane, nullptr);
    qv::TECFormDesigner* skin = SkinOf(*host);
    ASSERT_NE(skin, nullptr);
    ASSERT_TRUE(skin->Skinned());
    xinput::SaveScreen("tempo-lane-own-style");

    // The lane lies inside the skin's frame; the caption and its buttons
    // are the skin's (the lane would hide them); the attach button of the
    // window's corner gives way to the caption's.
    const QMargins frame = skin->ClientMargins();
    EXPECT_GT(frame.top(), 0);
    EXPECT_EQ(lane->geometry(), QRect(QPoint(0, 0), host->size()).marginsRemoved(frame));
    EXPECT_FALSE(host->CBAttach->isVisible());
    EXPECT_TRUE(lane->geometry().contains(host->PButtons->geometry()));
    const QImage shown = host->screen()->grabWindow(0, host->x(), host->y(), host->width(), host->height()).toImage();
    const QImage drawn = skin->RenderWindow(host->isActiveWindow());
    for (const QPoint p : {QPoint(host->width() / 2, frame.top() / 2), ButtonCentre(*skin, 0), ButtonCentre(*skin, 1)})
        EXPECT_EQ(QColor(shown.pixel(p)), QColor(drawn.pixel(p))) << "the caption is not what the skin draws at "
                                                                  << p.x() << "," << p.y();

    // A real drag of the caption moves the window.
    const QPoint before = host->pos();
    const QPoint grip = host->mapToGlobal(QPoint(host->width() / 3, frame.top() / 2));
    xinput::MoveTo(grip);
    xinput::Settle(60);
    xinput::Press();
    for (int i = 1; i <= 10; ++i) xinput::MoveTo(grip + QPoint(15 * i, 8 * i));
    xinput::Settle(60);
    xinput::Release();
    EXPECT_TRUE(xinput::WaitFor([&] { return host->pos() - before == QPoint(150, 80); }, 3000))
        << "the caption drag moved the window by " << (host->pos() - before).x() << "," << (host->pos() - before).y();

    // The caption's close button closes the lane.
    xinput::Click(*host, ButtonCentre(*skin, 0));
    EXPECT_TRUE(xinput::WaitFor([&] { return !host->isVisible() && !editor.HasTempoLane(); }, 3000))
        << "the close button did not close the lane";

    // Floated again, the caption's attach button docks it.
    host = floatTempoLane();
    ASSERT_NE(host, nullptr);
    skin = SkinOf(*host);
    ASSERT_NE(skin, nullptr);
    lane = host->Lane();
    xinput::Click(*host, ButtonCentre(*skin, 1));
    EXPECT_TRUE(xinput::WaitFor([&] { return editor.DockedLane() == lane && lane->isVisible(); }, 3000))
        << "the attach button did not dock the lane";
}

} // namespace
} // namespace qvtest
