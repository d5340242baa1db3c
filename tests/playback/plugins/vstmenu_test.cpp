// The plug-in menu: its fixed items, one submenu per group in catalog order,
// entries under their groups or directly in the menu; choosing an entry opens
// its window (the same one each time); a score's look-up by name.
#include "vstformsfixture.h"

#include "playback/plugins/vstlist.h"
#include "playback/plugins/vstmenu.h"

#include "controls/language/language.h"
#include "controls/menus/menuitem.h"
#include "platform/vst/lv2plugin.h"
#include "playback/devices/device.h"
#include "playback/transport/playbackmodule.h"
#include "tests/playback/transport/renderclock.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

namespace qv::test {
namespace {

using VSTMenu = TVSTFormsTest;

// The menu as text: "-" a separator, "Group[A,C]" a submenu with its items.
std::vector<std::string> MenuText(const QMenu& menu) {
    std::vector<std::string> lines;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            lines.push_back("-");
            continue;
        }
        std::string line = action->text().toStdString();
        if (const QMenu* submenu = action->menu()) {
            line += "[";
            for (const QAction* child : submenu->actions())
                line += (line.back() == '[' ? "" : ",") + child->text().toStdString();
            line += "]";
        }
        lines.push_back(line);
    }
    return lines;
}

TEST_F(VSTMenu, GroupsComeFirstInCatalogOrderThenTheEntriesWithoutGroup) {
    AddEntry("A", "G");
    AddEntry("B");
    AddEntry("C", "G");
    AddEntry("D", "H");
    // The list command's caption comes from the main form's record.
    QWidget mainForm;
    CreateFormLanguage(&mainForm, "FProgramModule")->Loaded();
    QMenu menu(&mainForm);
    RebuildVSTMenu(&menu, Catalog);
    const std::vector<std::string> expected = {"VST list", "-", "G[A,C]", "H[D]", "B"};
    EXPECT_EQ(MenuText(menu), expected);
    // Rebuilding replaces what was built, and frees the old submenus.
    QPointer<QMenu> oldGroup = menu.actions()[2]->menu();
    RebuildVSTMenu(&menu, Catalog);
    EXPECT_EQ(MenuText(menu), expected);
    EXPECT_TRUE(oldGroup.isNull());
}

TEST_F(VSTMenu, TheMainFormsOwnFirstTwoItemsStay) {
    AddEntry("A", "G");
    AddEntry("B");
    QMenu menu;
    QAction* list = menu.addAction("VST list");
    QAction* separator = menu.addSeparator();
    menu.addAction("stale");
    RebuildVSTMenu(&menu, Catalog);
    ASSERT_EQ(MenuText(menu), (std::vector<std::string>{"VST list", "-", "G[A]", "B"}));
    EXPECT_EQ(menu.actions()[0], list);
    EXPECT_EQ(menu.actions()[1], separator);

    Catalog.Clear();
    RebuildVSTMenu(&menu, Catalog);
    EXPECT_EQ(MenuText(menu), (std::vector<std::string>{"VST list", "-"}));
}

// The control library's menu: "-" a separator, "Group[A,C]" an item with its
// children.
std::vector<std::string> MenuText(const TECMenuItem& menu) {
    std::vector<std::string> lines;
    for (int i = 0; i < menu.GetCount(); ++i) {
        const TECMenuItem* item = menu.GetItem(i);
        std::string line = item->Kind() == TECItemKind::ikSeparator ? "-" : item->Caption().toStdString();
        if (item->GetCount() > 0) {
            line += "[";
            for (int k = 0; k < item->GetCount(); ++k)
                line += (k ? "," : "") + item->GetItem(k)->Caption().toStdString();
            line += "]";
        }
        lines.push_back(line);
    }
    return lines;
}

TEST_F(VSTMenu, AMenuBarItemGetsTheSameEntriesAndCommands) {
    TQVVSTDescription* a = AddEntry("A", "G");
    AddEntry("B");
    TECMenuItem menu;
    RebuildVSTMenu(menu, Catalog);
    ASSERT_EQ(MenuText(menu), (std::vector<std::string>{"VST list", "-", "G[A]", "B"}));
    TECMenuItem* list = menu.GetItem(0);
    ASSERT_NE(list->Action(), nullptr);
    EXPECT_EQ(list->Action()->objectName(), "AVSTList");
    // Rebuilt: the first two items stay, the rest follows the catalog.
    AddEntry("C", "G");
    Catalog.Remove(Catalog.FindByName("B"));
    RebuildVSTMenu(menu, Catalog);
    EXPECT_EQ(MenuText(menu), (std::vector<std::string>{"VST list", "-", "G[A,C]"}));
    EXPECT_EQ(menu.GetItem(0), list);
    // An entry opens its window; the list command shows the list.
    TECMenuItem* entry = menu.GetItem(2)->GetItem(0);
    ASSERT_TRUE(entry->OnClick);
    entry->OnClick(entry);
    EXPECT_NE(a->Editor, nullptr);
    int shown = 0;
    RunDialog = [&](QDialog&) {
        ++shown;
        return static_cast<int>(QDialog::Rejected);
    };
    list->Action()->trigger();
    EXPECT_EQ(shown, 1);
    TQVVST none;
    RebuildVSTMenu(menu, none);
    EXPECT_EQ(MenuText(menu), (std::vector<std::string>{"VST list", "-"}));
}

TEST_F(VSTMenu, ChoosingAnEntryTwiceReusesItsWindow) {
    TQVVSTDescription* entry = AddEntry("A");
    QMenu menu;
    RebuildVSTMenu(&menu, Catalog);
    QAction* item = menu.actions()[2];
    item->trigger();
    TFVSTEditor* first = entry->Editor;
    ASSERT_NE(first, nullptr);
    item->trigger();
    EXPECT_EQ(entry->Editor, first);
    EXPECT_EQ(first->Entry(), entry);
    // The plug-in does not open: each choice says so and the window stays hidden.
    ASSERT_EQ(Messages.size(), 2u);
    EXPECT_NE(Messages[0].Text.find(UnknownUri), std::string::npos);
    EXPECT_FALSE(first->isVisible());
}

TEST_F(VSTMenu, AnItemWhoseEntryLeftTheCatalogDoesNothing) {
    TQVVSTDescription* entry = AddEntry("A");
    QMenu menu;
    RebuildVSTMenu(&menu, Catalog);
    Catalog.Remove(entry);
    menu.actions()[2]->trigger();
    EXPECT_TRUE(Messages.empty());
}

TEST_F(VSTMenu, TheListCommandShowsTheListWithoutSelect) {
    AddEntry("A");
    QMenu menu;
    RebuildVSTMenu(&menu, Catalog);
    bool selectHidden = false;
    int shown = 0;
    RunDialog = [&](QDialog& dialog) {
        ++shown;
        if (auto* list = dynamic_cast<TFVSTList*>(&dialog)) selectHidden = list->BBSelect->isHidden();
        return static_cast<int>(QDialog::Rejected);
    };
    menu.actions()[0]->trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(selectHidden);
}

TEST_F(VSTMenu, AScoreFindsAPlugInByNameIgnoringCase) {
    TQVVSTDescription* organ = AddEntry("Organ");
    EXPECT_EQ(GetVSTHandle("nothing", Catalog), nullptr);
    EXPECT_EQ(organ->Editor, nullptr);
    // The window is made (the plug-in that cannot open is reported).
    EXPECT_EQ(GetVSTHandle("ORGAN", Catalog), organ);
    ASSERT_NE(organ->Editor, nullptr);
    EXPECT_EQ(Messages.size(), 1u);
    TFVSTEditor* editor = organ->Editor;
    EXPECT_EQ(GetVSTHandle("organ", Catalog), organ);
    EXPECT_EQ(organ->Editor, editor);
}

// With the test instrument installed: the plug-in opens and the window shows.
class VSTMenuPlugIn : public TVSTFormsTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(LoadPlugInBundle(QV_TEST_LV2_BUNDLE)); }
};

TEST_F(VSTMenuPlugIn, ChoosingAnEntryOpensItsPlugInOnceAndShowsTheWindow) {
    TQVVSTDescription* entry = AddEntry("Stereo", "", "urn:quavertone:test:stereo");
    int opened = 0;
    VSTFormHooks().PlugInOpened = [&](TQVPlugIn& plugIn) {
        ++opened;
        EXPECT_TRUE(plugIn.Active());
    };
    QMenu menu;
    RebuildVSTMenu(&menu, Catalog);
    const int loaded = PlugInHost().Count();
    menu.actions()[2]->trigger();
    TFVSTEditor* editor = entry->Editor;
    ASSERT_NE(editor, nullptr);
    TQVPlugIn* plugIn = editor->PlugIn();
    ASSERT_NE(plugIn, nullptr);
    EXPECT_TRUE(plugIn->Active());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->windowTitle(), "Stereo");
    // Offscreen there is no X11 display to embed an editor in: the window is empty.
    EXPECT_FALSE(editor->EditorOpen());
    EXPECT_TRUE(Messages.empty());

    editor->close();
    menu.actions()[2]->trigger();
    EXPECT_EQ(entry->Editor, editor);
    EXPECT_EQ(editor->PlugIn(), plugIn);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(PlugInHost().Count(), loaded + 1);
    EXPECT_EQ(opened, 1);
}

TEST_F(VSTMenuPlugIn, AScoresLookUpLoadsThePlugIn) {
    TQVVSTDescription* entry = AddEntry("Mono", "", "urn:quavertone:test:mono");
    ASSERT_EQ(GetVSTHandle("MONO", Catalog), entry);
    ASSERT_NE(entry->Editor, nullptr);
    EXPECT_TRUE(entry->Editor->PlugIn()->Active());
    EXPECT_FALSE(entry->Editor->isVisible());
    EXPECT_TRUE(Messages.empty());
}

// The menu and a plug-in device of the playback module (the program's
// catalog) share the entry's window and plug-in, whichever comes first.
class VSTMenuAndDevice : public VSTMenuPlugIn {
protected:
    void SetUp() override {
        VSTMenuPlugIn::SetUp();
        VSTCatalog().Clear();
        Module = std::make_unique<TQVPlaybackModule>(&Clock);
        Module->SetPlugInAudioHost(&Host);
    }
    void TearDown() override {
        Module.reset();
        FreeVSTEditors(VSTCatalog());
        VSTCatalog().Clear();
        VSTMenuPlugIn::TearDown();
    }
    TQVDevice& Device(TQVVSTDescription* entry) {
        TQVDevice* device = Module->Devices().Add();
        device->Kind = 1;
        device->SetName("Plug-ins");
        device->AddInstrument()->SetFileName(entry->Name());
        Module->BindPlugIns();
        return *device;
    }

    qvtest::transport::TRenderClock Clock;
    TQVPullAudioHost Host;
    std::unique_ptr<TQVPlaybackModule> Module;
};

TEST_F(VSTMenuAndDevice, ShareOnePlugInWhicheverComesFirst) {
    for (const bool menuFirst : {true, false}) {
        SCOPED_TRACE(menuFirst ? "menu first" : "device first");
        FreeVSTEditors(VSTCatalog());
        VSTCatalog().Clear();
        TQVVSTDescription* entry = VSTCatalog().Add();
        entry->SetName("Stereo");
        entry->SetPath("urn:quavertone:test:stereo");
        TQVDevice& device = Device(entry);
        QMenu menu;
        RebuildVSTMenu(&menu, VSTCatalog());
        const int loaded = PlugInHost().Count();

        if (menuFirst) menu.actions()[2]->trigger();
        ASSERT_TRUE(device.OpenDevice());
        TFVSTEditor* editor = entry->Editor;
        ASSERT_NE(editor, nullptr);
        TQVPlugIn* plugIn = editor->PlugIn();
        if (!menuFirst) menu.actions()[2]->trigger();

        EXPECT_EQ(entry->Editor, editor);
        EXPECT_EQ(editor->PlugIn(), plugIn);
        EXPECT_TRUE(plugIn->Active());
        EXPECT_EQ(PlugInHost().Count(), loaded + 1);
        // The window is shown: closing the device leaves its plug-in open.
        device.CloseDevice();
        EXPECT_TRUE(plugIn->Active());
        Module->Devices().Clear();
    }
    EXPECT_TRUE(Messages.empty());
}

} // namespace
} // namespace qv::test
