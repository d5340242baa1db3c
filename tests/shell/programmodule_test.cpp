// The main form's parts and actions.
#include "tests/shell/shellfixture.h"

#include "controls/menus/menubar.h"
#include "controls/pages/pagecontrol.h"

namespace qvtest {

using ProgramModuleTest = ShellFixture;

TEST_F(ProgramModuleTest, MakesTheWindowWithItsPartsAndNamedActions) {
    auto& form = MakeForm();
    EXPECT_EQ(form.objectName(), "FProgramModule");
    ASSERT_NE(form.PCFiles, nullptr);
    EXPECT_EQ(form.PCFiles->PageSetting().Orientation(), qv::TECPageOrientation::poLeft);
    ASSERT_NE(form.FindAction("AOpen"), nullptr);
    EXPECT_EQ(form.FindAction("AOpen"), form.AOpen);
    EXPECT_EQ(form.FindAction("AUndo")->objectName(), "AUndo");
    EXPECT_EQ(form.FindAction("NoSuchAction"), nullptr);
    EXPECT_EQ(form.FActiveEditor, nullptr);
}

} // namespace qvtest
