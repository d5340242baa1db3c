// The main window's interface style: the program's own skin from the
// stored setting, switched both ways at once by the settings.
#include "tests/shell/documentfixture.h"
#include "tests/shell/shownform.h"

#include "controls/globals/globals.h"
#include "controls/skin/formdesigner.h"
#include "controls/skin/skins.h"

namespace qvtest {
namespace {

class InterfaceStyleTest : public DocumentFixture {
protected:
    // The program installs its skins at start; the test does the same and
    // leaves no skin or style behind for the tests after it.
    void SetUp() override {
        DocumentFixture::SetUp();
        qv::InstallFormSkins();
    }
    void TearDown() override {
        DocumentFixture::TearDown();
        qv::SetFormSkinHook(nullptr);
        qv::SetOwnInterfaceStyle(false);
    }
    qv::TFProgramModule& ShownForm() { return ShowMainForm(MakeForm()); }
    // The designers the main window itself holds.
    static int Designers(qv::TFProgramModule& form) {
        int count = 0;
        for (QObject* child : form.children())
            if (dynamic_cast<qv::TECFormDesigner*>(child)) ++count;
        return count;
    }
};

TEST_F(InterfaceStyleTest, TheOwnInterfaceStyleSkinsTheMainWindowAndTheSystemStyleGivesItsFrameBack) {
    {
        qv::TQVSettingsStore store(IniFile().string());
        store.WriteRegBool("Tools", "OwnInterface", true);
    }
    auto& form = ShownForm();
    ASSERT_NE(form.MainSkin(), nullptr);
    EXPECT_TRUE(form.MainSkin()->Active());
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(form.acceptDrops());
    SaveShellGrab(form, "mainwindow-own-style");

    // The settings switch the main window at once, both ways; one designer.
    form.Settings().SetOwnInterface(false);
    EXPECT_EQ(form.MainSkin(), nullptr);
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(Designers(form), 0);
    EXPECT_TRUE(form.acceptDrops());
    form.Settings().SetOwnInterface(true);
    form.ApplyInterfaceStyle();
    ASSERT_NE(form.MainSkin(), nullptr);
    EXPECT_EQ(Designers(form), 1);
}


} // namespace
} // namespace qvtest
