// The windowed tests' own ground: real clicks and keys reach the main form
// through the window manager.
#include "tests/shell/windowed/windowedfixture.h"

#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "controls/menus/menuwindow.h"

namespace qvtest {
namespace {

using WindowedForm = WindowedShell;

// A menu opened by a real click on the menu bar is shown by the X server,
// and a real Escape, which goes where the window manager put the focus,
// closes it again.
TEST_F(WindowedForm, ARealClickOpensAMenuAndARealEscapeClosesIt) {
    qv::TFProgramModule& form = ShowForm();
    EXPECT_FALSE(xinput::ActiveWindowTitle().isEmpty());
    qv::TECMenuItem* bar = form.MMProgramModule->Item();
    qv::TECMenuItem* file = nullptr;
    for (int i = 0; bar && i < bar->GetCount(); ++i)
        if (bar->GetItem(i)->objectName() == QLatin1String("MIFile")) file = bar->GetItem(i);
    ASSERT_NE(file, nullptr);
    const qv::TECItemRect r = file->ItemRect();
    xinput::Click(*form.MMProgramModule, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2) +
                                             form.MMProgramModule->ClientOrigin());
    ASSERT_TRUE(xinput::WaitFor([file] { return file->ListWindow() && file->ListWindow()->isVisible(); }))
        << "the File menu did not open";
    xinput::SaveScreen("file-menu-open");
    xinput::Key("Escape");
    EXPECT_TRUE(xinput::WaitFor([file] { return !file->ListWindow() || !file->ListWindow()->isVisible(); }))
        << "the File menu stayed open";
}

} // namespace
} // namespace qvtest
