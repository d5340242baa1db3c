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
#include <set>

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
    // The bars: the menu bar's nine menus, the Open button with its list,
    // Undo and Redo with theirs; printing waits for its dialogs.
    QStringList menus;
    for (int i = 0; i < form.MMProgramModule->Item()->GetCount(); ++i)
        menus << form.MMProgramModule->Item()->GetItem(i)->Caption();
    // Each with its underlined letter (Alt with it opens the menu).
    EXPECT_EQ(menus, QStringList({"&File", "Edi&t", "Doc&ument", "F&ormat", "Templ&ates", "V&iew", "&Windows",
                                  "S&ervice", "&Help"}));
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
    // (Wider than the bars' rows need: the style bar keeps its width.)
    form.setGeometry(50, 60, 900, 560);
    EXPECT_TRUE(form.close());
    qv::TQVSettingsStore store(IniFile().string());
    EXPECT_EQ(store.ReadRegString("FProgramModule", "Bounds", ""), "50,60,900,560");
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

// The Service menu's plug-in menu follows the program's catalog, refilled
// when the list dialog changed it; the program keeps it hidden.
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
    EXPECT_FALSE(form.MIVST->Visible());
    ASSERT_EQ(form.MIVST->GetCount(), 3);
    EXPECT_EQ(form.MIVST->GetItem(2)->Caption(), "Organ");
    qv::VSTCatalog().Clear();
    RunVSTCatalogChanged();
    EXPECT_EQ(form.MIVST->GetCount(), 2);
    // The hook goes with the form.
    Form.reset();
    EXPECT_FALSE(HasVSTCatalogChanged());
}

} // namespace qvtest

#include "controls/common/imagelist.h"
#include "editor/shell/toolbarpictures.h"

#include <QAction>

namespace qvtest {

// Every File and Edit bar button shows a picture of its own; the bars are
// as wide as their buttons (drop-downs with their arrows).
TEST_F(ProgramModuleTest, ToolBarButtonsShowTheirPictures) {
    auto& form = MakeForm();
    form.resize(600, 300);
    form.show();
    for (qv::TECMenu* bar : {form.MTFile, form.MTEdit}) {
        ASSERT_NE(bar->Images(), nullptr);
        std::set<int> images;
        int width = 0;
        for (int i = 0; i < bar->Item()->GetCount(); ++i) {
            const qv::TECMenuItem* item = bar->Item()->GetItem(i);
            const int image = item->Image();
            EXPECT_GE(image, 0) << item->Caption().toStdString();
            const QImage picture = bar->Images()->Image(image);
            EXPECT_FALSE(picture.isNull());
            EXPECT_TRUE(images.insert(image).second);
            width += item->Kind() == qv::TECItemKind::ikDropDown ? 38 : 26;
        }
        EXPECT_EQ(bar->width(), width) << bar->objectName().toStdString();
    }
    EXPECT_EQ(form.MITOpen->Image() >= 0 && form.MITUndo->Image() >= 0 && form.MITRedo->Image() >= 0, true);
    // The pictures differ from each other and are not empty.
    std::vector<QImage> seen;
    for (const char* name : {"ANew", "AOpen", "ASave", "AUndo", "ARedo", "ACut", "ACopy", "APaste"}) {
        const QImage picture = qv::ToolBarPicture(name);
        ASSERT_EQ(picture.size(), QSize(16, 16)) << name;
        int painted = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) painted += qAlpha(picture.pixel(x, y)) > 0;
        EXPECT_GT(painted, 40) << name;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), picture), 0) << name;
        seen.push_back(picture);
    }
    EXPECT_TRUE(qv::ToolBarPicture("AExit").isNull());
    // A picture of the menu bar and the tool bars, four times enlarged.
    QApplication::processEvents();
    QWidget& top = *form.MTFile->parentWidget();
    const QImage bars = top.grab(QRect(0, 0, 300, form.MTFile->geometry().bottom() + 2)).toImage();
    QDir().mkpath(QString(QV_PAGES_DIR) + "/shell");
    EXPECT_TRUE(bars.scaled(bars.size() * 4).save(QString(QV_PAGES_DIR) + "/shell/toolbars.png"));
}

} // namespace qvtest
