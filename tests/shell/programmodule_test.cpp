// The main form's parts, actions and placement, and what closing it writes.
#include "tests/shell/shellfixture.h"

#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "controls/pages/pagecontrol.h"
#include "controls/settings/settingsstore.h"
#include "playback/catalogs/styles.h"

#include <QGuiApplication>
#include <QScreen>

#include <fstream>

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
    // The language commands are found by name as well.
    EXPECT_NE(form.FindAction("AEnglish"), nullptr);
    EXPECT_EQ(form.FActiveEditor, nullptr);
    // The bars: the menu bar's seven menus, the Open button with its list,
    // Undo and Redo with theirs; printing waits for its dialogs.
    QStringList menus;
    for (int i = 0; i < form.MMProgramModule->Item()->GetCount(); ++i)
        menus << form.MMProgramModule->Item()->GetItem(i)->Caption();
    EXPECT_EQ(menus, QStringList({"File", "Edit", "Document", "Format", "View", "Windows", "Service"}));
    for (qv::TECMenuItem* item : {form.MITOpen, form.MITUndo, form.MITRedo}) {
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Kind(), qv::TECItemKind::ikDropDown);
    }
    EXPECT_EQ(form.MITOpen->Action(), form.AOpen);
    EXPECT_FALSE(form.APrint->isEnabled());
    EXPECT_FALSE(form.MIVST->Visible());
    EXPECT_EQ(form.AOpen->shortcut(), QKeySequence(QKeySequence::Open));
}

// Window placement from FProgramModule\WindowState and \Bounds.
TEST_F(ProgramModuleTest, PlacesTheWindowFromTheStoredBoundsClampedToTheScreen) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* State;
        const char* Bounds;
        bool Maximized;
        int Left, Top, Width, Height;
    } cases[] = {
        // Empty configuration: maximized.
        {nullptr, nullptr, true, 0, 0, 0, 0},
        // Left below minus the width: 0.
        {"wsNormal", "-5000,10,800,600", false, 0, 10, 800, 600},
        // Off the screen: kept 20 pixels inside its right and bottom edges.
        {"wsNormal", "3000,3000,400,300", false, area.right() + 1 - 20, area.bottom() + 1 - 20, 400, 300},
        // Top below minus the height: 0.
        {"wsNormal", "100,-900,300,200", false, 100, 0, 300, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Bounds ? c.Bounds : "empty");
        Form.reset();
        std::filesystem::remove(IniFile());
        {
            qv::TQVSettingsStore store(IniFile().string());
            if (c.State) store.WriteRegString("FProgramModule", "WindowState", c.State);
            if (c.Bounds) store.WriteRegString("FProgramModule", "Bounds", c.Bounds);
        }
        auto& form = MakeForm();
        EXPECT_EQ(bool(form.windowState() & Qt::WindowMaximized), c.Maximized);
        if (c.Maximized) continue;
        EXPECT_EQ(form.geometry(), QRect(c.Left, c.Top, c.Width, c.Height));
    }
}

TEST_F(ProgramModuleTest, ClosingWritesBoundsStateAndLanguage) {
    {
        qv::TQVSettingsStore store(IniFile().string());
        store.WriteRegString("FProgramModule", "WindowState", "wsNormal");
        store.WriteRegString("FProgramModule", "Bounds", "30,40,640,480");
    }
    auto& form = MakeForm();
    form.show();
    form.setGeometry(50, 60, 700, 500);
    EXPECT_TRUE(form.close());
    qv::TQVSettingsStore store(IniFile().string());
    EXPECT_EQ(store.ReadRegString("FProgramModule", "Bounds", ""), "50,60,700,500");
    EXPECT_EQ(store.ReadRegString("FProgramModule", "WindowState", ""), "wsNormal");
    EXPECT_EQ(store.ReadRegString("Tools", "Language", ""), "ENU");
}

TEST_F(ProgramModuleTest, MainWindowPicture) {
    auto& form = MakeForm();
    form.setWindowState(Qt::WindowNoState);
    form.setGeometry(0, 0, 800, 500);
    AddDocument("First.sfd", false);
    AddDocument("Second.sfd", true);
    form.show();
    QApplication::processEvents();
    EXPECT_TRUE(SaveShellGrab(form, "main-window"));
}

} // namespace qvtest

namespace qvtest {

// Damaged catalog and style templates in the user's folder: the form is
// made all the same.
TEST_F(ProgramModuleTest, StartsWithDamagedTemplates) {
    std::string userTemplates;
    {
        auto& probe = MakeForm();
        userTemplates = probe.UserTemplates();
        Form.reset();
    }
    fs::create_directories(userTemplates);
    for (const char* name : {"Default.stl", "Default.int", "Default.trn", "Default.dvs"})
        std::ofstream(fs::path(userTemplates) / name) << "not a template at all";
    auto& form = MakeForm();
    EXPECT_EQ(form.Style().GetCount(), 0);
    EXPECT_NE(form.Instruments(), nullptr);
    form.show();
    EXPECT_TRUE(form.close());
}

} // namespace qvtest

#include "playback/plugins/vst.h"

namespace qvtest {

// The plug-in windows' hook for a changed catalog (vsthooks_test.cpp: the
// plug-in forms' header does not go with the message box's).
void RunVSTCatalogChanged();
bool HasVSTCatalogChanged();

// The Service menu's plug-in menu follows the program's catalog: hidden
// while it is empty, refilled when the list dialog changed it.
TEST_F(ProgramModuleTest, ThePlugInMenuFollowsTheCatalog) {
    qv::VSTCatalog().Clear();
    auto& form = MakeForm();
    ASSERT_NE(form.MIVST, nullptr);
    EXPECT_FALSE(form.MIVST->Visible());
    EXPECT_EQ(form.MIVST->GetCount(), 2);
    qv::TQVVSTDescription* entry = qv::VSTCatalog().Add();
    entry->SetName("Organ");
    ASSERT_TRUE(HasVSTCatalogChanged());
    RunVSTCatalogChanged();
    EXPECT_TRUE(form.MIVST->Visible());
    ASSERT_EQ(form.MIVST->GetCount(), 3);
    EXPECT_EQ(form.MIVST->GetItem(2)->Caption(), "Organ");
    qv::VSTCatalog().Clear();
    RunVSTCatalogChanged();
    EXPECT_FALSE(form.MIVST->Visible());
    // The hook goes with the form.
    Form.reset();
    EXPECT_FALSE(HasVSTCatalogChanged());
}

} // namespace qvtest
