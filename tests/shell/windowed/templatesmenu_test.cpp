// The Templates menu opened by a real click on the menu bar: the symbols'
// "Symbols" submenu (the way to save a user symbol) is offered, the chords'
// "Chords" submenu is not.
#include "tests/shell/windowed/windowedfixture.h"

#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "controls/menus/menuwindow.h"

namespace qvtest {
namespace {

using WindowedMenus = WindowedShell;

TEST_F(WindowedMenus, TheTemplatesMenuShowsSymbolsButNotChords) {
    qv::TFProgramModule& form = ShowForm();
    qv::TECMenuItem* bar = form.MMProgramModule->Item();
    qv::TECMenuItem* templates = bar->Find("MITemplates");
    ASSERT_NE(templates, nullptr);
    const qv::TECItemRect r = templates->ItemRect();
    xinput::Click(*form.MMProgramModule, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2) +
                                             form.MMProgramModule->ClientOrigin());
    ASSERT_TRUE(xinput::WaitFor([templates] { return templates->ListWindow() && templates->ListWindow()->isVisible(); }))
        << "the Templates menu did not open";
    xinput::SaveScreen("templates-menu-open");
    qv::TECMenuItem* symbols = templates->Find("MITmpSymbols");
    qv::TECMenuItem* chords = templates->Find("MITmpChords");
    ASSERT_TRUE(symbols && chords);
    EXPECT_TRUE(symbols->Shown());
    EXPECT_FALSE(chords->Shown());
    // The open list ends with "Symbols": nothing is listed under it.
    int lowest = -1;
    for (int i = 0; i < templates->GetCount(); ++i)
        if (templates->GetItem(i)->Shown()) lowest = std::max(lowest, templates->GetItem(i)->ItemRect().Bottom);
    EXPECT_EQ(symbols->ItemRect().Bottom, lowest);
    xinput::Key("Escape");
}

} // namespace
} // namespace qvtest
