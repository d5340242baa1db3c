// The help panel: the page for the modifiers held, the keys that switch it,
// its hide/show button and splitter.
#include "tests/shell/shellfixture.h"
#include "tests/shell/shownform.h"

#include "controls/buttons/hideshow.h"
#include "controls/help/xmlhelp.h"
#include "editor/shell/helppanel.h"
#include "editor/shell/toolpanel.h"

#include <QKeyEvent>
#include <QSplitter>

namespace qvtest {
namespace {

// Checks the help panel at two levels: first the function that chooses a page, over the eight sums
// of Shift (1), Alt (2) and Ctrl (4), then a live main form. Mods turns a sum into Qt flags, so 6
// gives Alt with Ctrl. The fixture builds the form, connects its helpers and shows it before a
// test sends keys or clicks. The form tests then read back the topics in the panel, whether it is
// hidden and what was written to the settings store.
Qt::KeyboardModifiers Mods(int sum) {
    Qt::KeyboardModifiers m;
    m.setFlag(Qt::ShiftModifier, sum & 1);
    m.setFlag(Qt::AltModifier, sum & 2);
    m.setFlag(Qt::ControlModifier, sum & 4);
    return m;
}

TEST(HelpPanelPage, ModifierSumsDocumentAndQuickInput) {
    const char* withDocument[8] = {"Normal.xml",    "Shift.xml",     "Alt.xml",     "ShiftAlt.xml",
                                   "Ctrl.xml",      "ShiftCtrl.xml", "AltCtrl.xml", "ShiftAltCtrl.xml"};
    for (int sum = 0; sum < 8; ++sum) {
        EXPECT_EQ(qv::HelpPanelPage(true, Mods(sum), false, false), withDocument[sum]) << sum;
        // With the quick flag on, two sums have a page of their own, 0 and 6; sum 5, for example,
        // still gives ShiftCtrl.xml.
        const std::string quick = sum == 0 ? "NormalQuick.xml" : sum == 6 ? "AltCtrlQuick.xml" : withDocument[sum];
        EXPECT_EQ(qv::HelpPanelPage(true, Mods(sum), false, true), quick) << sum;
        // Without a document only Ctrl alone, sum 4, has its own page; sum 5 falls back to
        // Start.xml. The odd sums also pass the quick flag, which must not matter here.
        EXPECT_EQ(qv::HelpPanelPage(false, Mods(sum), false, sum % 2), sum == 4 ? "CtrlStart.xml" : "Start.xml")
            << sum;
    }
    // A mouse button (or another modifier) held matches no page.
    EXPECT_EQ(qv::HelpPanelPage(true, Mods(4), true, false), "");
    EXPECT_EQ(qv::HelpPanelPage(true, Qt::MetaModifier, false, false), "");
    EXPECT_EQ(qv::HelpPanelPage(false, Mods(4), true, false), "Start.xml");
}

class HelpPanelTest : public ShellFixture {
protected:
    qv::TFProgramModule& Make() {
        qv::TFProgramModule& form = MakeForm();
        form.ConnectHelpers();
        ShowMainForm(form);
        return form;
    }
    // Delivers the event straight to the widget, so its effect can be checked without running the
    // event loop.
    static void Key(QWidget* widget, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(type, key, modifiers);
        QApplication::sendEvent(widget, &event);
    }
};

TEST_F(HelpPanelTest, KeysHeldSwitchThePage) {
    qv::TFProgramModule& form = Make();
    ASSERT_NE(form.HHelper, nullptr);
    EXPECT_EQ(form.HHelper->Topics(), std::vector<std::string>{"Start.xml"});
    Key(form.PCFiles, QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    EXPECT_EQ(form.HHelper->Topics(), std::vector<std::string>{"CtrlStart.xml"});
    // The release still carries ControlModifier, so the panel has to take the released key out of
    // the flags itself to get back to Start.xml.
    Key(form.PCFiles, QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(form.HHelper->Topics(), std::vector<std::string>{"Start.xml"});
    AddDocument("a.sfd", false);
    form.SetActiveTool(form.ToolSheet(qv::tlSymbols));
    // Ctrl is in the flags and Alt is the key going down, 4 + 2 = 6, hence AltCtrl.xml. The Shift
    // press below makes the sum 7.
    Key(form.PCFiles, QEvent::KeyPress, Qt::Key_Alt, Qt::ControlModifier);
    EXPECT_EQ(form.HHelper->Topics(), std::vector<std::string>{"AltCtrl.xml"});
    Key(form.PCFiles, QEvent::KeyPress, Qt::Key_Shift, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(form.HHelper->Topics(), std::vector<std::string>{"ShiftAltCtrl.xml"});
}

TEST_F(HelpPanelTest, ButtonTogglesAndSplitterToMinimumHides) {
    qv::TFProgramModule& form = Make();
    EXPECT_TRUE(form.PBottom->isHidden());
    EXPECT_EQ(form.HSHelper->Image(), 6);
    form.HSHelperClick();
    QApplication::processEvents();
    EXPECT_FALSE(form.PBottom->isHidden());
    // The default is the opposite of the expected value, so a missing entry fails the check too.
    EXPECT_TRUE(form.Store().ReadRegBool("FProgramModule", "Helper", false));
    EXPECT_EQ(form.HSHelper->Image(), 4);
    // Dragged down to the minimum height: hidden, and stored as hidden.
    const QList<int> sizes = form.SHelper->sizes();
    // The total stays the same: panes of 600 and 100 would be asked to become 699 and 1. QSplitter
    // reports no move for setSizes, so the handler is called directly.
    form.SHelper->setSizes({sizes[0] + sizes[1] - 1, 1});
    form.SHelperMoved();
    EXPECT_TRUE(form.PBottom->isHidden());
    EXPECT_FALSE(form.Store().ReadRegBool("FProgramModule", "Helper", true));
    EXPECT_EQ(form.HSHelper->Image(), 6);
    // A height above the minimum is stored and the panel stays.
    form.HSHelperClick();
    form.SetHelpPanelHeight(90);
    QApplication::processEvents();
    form.SHelperMoved();
    EXPECT_FALSE(form.PBottom->isHidden());
    // Compared with the height the panel really got, as the layout need not grant exactly 90.
    EXPECT_EQ(form.Store().ReadRegInteger("FProgramModule", "HelperHeight", 0), form.PBottom->height());
}

TEST_F(HelpPanelTest, GrabThePanelWithCtrlHeld) {
    qv::TFProgramModule& form = Make();
    AddDocument("a.sfd", false);
    form.HSHelperClick();
    form.SetHelpPanelHeight(140);
    QApplication::processEvents();
    Key(form.PCFiles, QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    QApplication::processEvents();
    EXPECT_EQ(form.HHelper->Topics(), std::vector<std::string>{"Ctrl.xml"});
    EXPECT_TRUE(SaveShellGrab(form, "helppanel_ctrl"));
}

} // namespace
} // namespace qvtest
