// The main window layout: the tool area's orientation, thickness and
// visibility with what they write, full screen and back, the Panels menu,
// and the reopen panel's thumbnail grid.
#include "tests/shell/documentfixture.h"
#include "tests/shell/shownform.h"

#include "controls/buttons/hideshow.h"
#include "controls/help/xmlhelp.h"
#include "controls/menus/menuitem.h"
#include "controls/pages/pagecontrol.h"
#include "editor/shell/toolpanel.h"
#include "scorewindow/window.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QToolBar>

namespace qvtest {
namespace {

// A panel that counts its layouts.
class TCountingPanel : public qv::TQVToolPanel {
public:
    using TQVToolPanel::TQVToolPanel;
    void ArrangeButtons(bool) override { ++Arranged; }
    int Arranged = 0;
};

class MainLayoutTest : public DocumentFixture {
protected:
    void Store(std::initializer_list<std::pair<const char*, int>> values, const char* section = "FProgramModule") {
        qv::TQVSettingsStore store(IniFile().string());
        for (const auto& [name, value] : values) store.WriteRegInteger(section, name, value);
    }
    int Stored(const char* name, int fallback = -1) const {
        return qv::TQVSettingsStore(IniFile().string()).ReadRegInteger("FProgramModule", name, fallback);
    }
    bool StoredBool(const char* name, bool fallback) const {
        return qv::TQVSettingsStore(IniFile().string()).ReadRegBool("FProgramModule", name, fallback);
    }
    // The main form shown at 1000 x 700.
    qv::TFProgramModule& ShownForm() { return ShowMainForm(MakeForm()); }
    static QRect ToolArea(qv::TFProgramModule& form) { return form.PCTools->geometry(); }
};

TEST_F(MainLayoutTest, RotateTogglesBetweenBottomAndRightAndWritesTheOrientation) {
    auto& form = ShownForm();
    auto* panel = new TCountingPanel(form, qv::tlDesign);
    form.InstallToolPanel(qv::tlDesign, panel);
    const int client = form.PToolsClient->height();
    // The Close, Window and Rotate column stands right of the tools.
    EXPECT_EQ(ToolArea(form), QRect(0, client - 110, form.PToolsClient->width() - form.PTools->width() - 1, 110));
    EXPECT_LE(ToolArea(form).right(), form.PTools->x());
    EXPECT_FALSE(form.IsToolsVertical());
    EXPECT_FALSE(form.HSTools->isHidden());
    EXPECT_TRUE(form.HSTools1->isHidden());
    SaveShellGrab(form, "mainwindow-tools-bottom");

    const int before = panel->Arranged;
    form.CBRotateClick();
    EXPECT_EQ(form.PCTools->PageSetting().Orientation(), qv::TECPageOrientation::poLeft);
    EXPECT_TRUE(form.IsToolsVertical());
    EXPECT_EQ(Stored("ToolsRotate"), 0);
    const int width = form.PToolsClient->width();
    EXPECT_EQ(ToolArea(form), QRect(width - 110, 0, 110, form.PToolsClient->height()));
    EXPECT_EQ(form.SBottom->geometry().right(), width - 111);
    EXPECT_EQ(form.PCFiles->geometry().width(), width - 113);
    EXPECT_GT(panel->Arranged, before);
    EXPECT_FALSE(form.HSTools1->isHidden());
    EXPECT_TRUE(form.HSTools->isHidden());
    EXPECT_EQ(form.HSTools1->geometry().right(), width - 111);
    EXPECT_FALSE(form.PTools->isHidden());
    SaveShellGrab(form, "mainwindow-tools-right");

    form.CBRotateClick();
    EXPECT_EQ(form.PCTools->PageSetting().Orientation(), qv::TECPageOrientation::poTop);
    EXPECT_EQ(Stored("ToolsRotate"), 1);
    EXPECT_EQ(ToolArea(form).height(), 110);
}

TEST_F(MainLayoutTest, AStoredOrientationOfTwoLiesAtTheBottomAndRotatesToTop) {
    Store({{"ToolsRotate", 2}, {"ToolsHeight", 0}});
    auto& form = ShownForm();
    EXPECT_FALSE(form.IsToolsVertical());
    // A stored thickness of 0 shows the area with 110.
    EXPECT_EQ(ToolArea(form).height(), 110);
    EXPECT_EQ(ToolArea(form).bottom(), form.PToolsClient->height() - 1);
    form.CBRotateClick();
    EXPECT_EQ(form.PCTools->PageSetting().Orientation(), qv::TECPageOrientation::poTop);
    EXPECT_EQ(Stored("ToolsRotate"), 1);
}

TEST_F(MainLayoutTest, AStartWithTheToolsHiddenShowsThemWithTheStoredThickness) {
    Store({{"ToolsHeight", 150}, {"ToolsVisible", 0}, {"ToolsRotate", 0}});
    auto& form = ShownForm();
    EXPECT_TRUE(form.IsToolsVertical());
    EXPECT_FALSE(form.IsToolsShown());
    EXPECT_EQ(form.PCFiles->geometry().width(), form.PToolsClient->width());
    EXPECT_EQ(form.HSTools1->Image(), 0);
    EXPECT_EQ(form.HSTools1->geometry().right(), form.PToolsClient->width() - 1);
    form.HSToolsClick();
    EXPECT_EQ(ToolArea(form).width(), 150);
    EXPECT_EQ(Stored("ToolsHeight"), 150);
}

TEST_F(MainLayoutTest, HidingKeepsTheThicknessShowingRestoresIt) {
    Store({{"ToolsHeight", 150}});
    auto& form = ShownForm();
    EXPECT_EQ(ToolArea(form).height(), 150);
    form.HSToolsClick();
    EXPECT_FALSE(form.IsToolsShown());
    EXPECT_FALSE(form.PCTools->isVisible());
    EXPECT_EQ(form.PCFiles->geometry().height(), form.PToolsClient->height());
    EXPECT_EQ(Stored("ToolsHeight"), 150);
    EXPECT_FALSE(StoredBool("ToolsVisible", true));
    EXPECT_EQ(form.HSTools->Image(), 6);
    EXPECT_EQ(form.HSTools->geometry().bottom(), form.PToolsClient->height() - 1);
    form.HSToolsClick();
    EXPECT_EQ(ToolArea(form).height(), 150);
    EXPECT_TRUE(StoredBool("ToolsVisible", false));
    EXPECT_EQ(form.HSTools->Image(), 4);

    // The splitter's drag sets and writes the thickness.
    form.FToolsExtent = 200;
    form.SBottomMoved();
    EXPECT_EQ(Stored("ToolsHeight"), 200);
    EXPECT_EQ(ToolArea(form).height(), 200);

    // Hide tools, then full screen (hides it again), then normal screen:
    // the area stays hidden as it was, and its thickness survives.
    form.HSToolsClick();
    form.CBFullScreenClick();
    EXPECT_EQ(Stored("ToolsHeight"), 200);
    form.CBNormalScreenClick();
    EXPECT_FALSE(form.IsToolsShown());
    form.HSToolsClick();
    EXPECT_EQ(ToolArea(form).height(), 200);
}

// Full screen hides every area (the style bar's band too); the normal
// screen gives each area back as it was: hidden tab names stay hidden, the
// keys panel and every band come back, a maximized window is maximized.
TEST_F(MainLayoutTest, FullScreenHidesEveryAreaAndNormalScreenGivesEachBack) {
    {
        qv::TQVSettingsStore store(IniFile().string());
        store.WriteRegBool("FProgramModule", "TabSetting", false);
        store.WriteRegBool("FProgramModule", "Helper", true);
        store.WriteRegInteger("FProgramModule", "HelperHeight", 60);
    }
    auto& form = ShownForm();
    form.showMaximized();
    QApplication::processEvents();
    ASSERT_TRUE(form.OpenDocument(WriteScore("one.sfd"), false));
    EXPECT_FALSE(form.PCFiles->TabSetting().Visible());
    ASSERT_FALSE(form.PBottom->isHidden());
    const std::string before = qv::TQVSettingsStore(IniFile().string()).ReadRegString("FProgramModule", "TabSetting", "");
    bool styleBand = false;
    for (QToolBar* band : form.FCoolBands) styleBand = styleBand || band->objectName() == "TBSettings";
    EXPECT_TRUE(styleBand) << "the style bar is a band of the menu area";

    form.CBFullScreenClick();
    QApplication::processEvents();
    EXPECT_TRUE(form.windowState() & Qt::WindowFullScreen);
    EXPECT_TRUE(form.CBFullScreen->isHidden());
    EXPECT_FALSE(form.CBNormalScreen->isHidden());
    EXPECT_FALSE(form.IsMenuVisible());
    for (QToolBar* band : form.FCoolBands) EXPECT_TRUE(band->isHidden()) << band->objectName().toStdString();
    EXPECT_FALSE(form.IsToolsShown());
    EXPECT_TRUE(form.PBottom->isHidden());
    EXPECT_EQ(form.HSMenu->y(), 0);
    SaveShellGrab(form, "mainwindow-full-screen");

    form.CBNormalScreenClick();
    QApplication::processEvents();
    EXPECT_FALSE(form.windowState() & Qt::WindowFullScreen);
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(form.IsMenuVisible());
    EXPECT_TRUE(form.IsToolsShown());
    EXPECT_FALSE(form.PCFiles->TabSetting().Visible());
    EXPECT_FALSE(form.PBottom->isHidden());
    EXPECT_GT(form.PBottom->height(), 1);
    for (QToolBar* band : form.FCoolBands) EXPECT_FALSE(band->isHidden()) << band->objectName().toStdString();
    // Nothing of the full screen is written.
    EXPECT_EQ(qv::TQVSettingsStore(IniFile().string()).ReadRegString("FProgramModule", "TabSetting", ""), before);
}

TEST_F(MainLayoutTest, NamesMenuAreaAndThePanelsMenu) {
    auto& form = ShownForm();
    ASSERT_TRUE(form.OpenDocument(WriteScore("one.sfd"), false));
    form.HSNamesClick();
    EXPECT_FALSE(form.PCFiles->TabSetting().Visible());
    EXPECT_FALSE(StoredBool("TabSetting", true));
    EXPECT_EQ(form.HSNames->Image(), 2);
    form.HSMenuClick();
    EXPECT_FALSE(form.IsMenuVisible());
    EXPECT_FALSE(StoredBool("MenuVisible", true));
    EXPECT_TRUE(form.SBHideTools->isHidden());
    EXPECT_FALSE(form.SBShowTools->isHidden());
    form.SBShowToolsClick();
    EXPECT_TRUE(form.IsMenuVisible());
    EXPECT_TRUE(StoredBool("MenuVisible", false));

    ASSERT_NE(form.MIPanels, nullptr);
    form.HSToolsClick();
    form.MIPanelsMenuShow();
    const auto checked = [&](const char* name) {
        for (int i = 0; i < form.MIPanels->GetCount(); ++i)
            if (form.MIPanels->GetItem(i)->objectName() == name) return form.MIPanels->GetItem(i)->Checked();
        ADD_FAILURE() << name;
        return false;
    };
    EXPECT_FALSE(checked("MIPTools"));
    EXPECT_FALSE(checked("MIPNames"));
    EXPECT_FALSE(checked("MIPShortcuts"));
    // Project and Properties follow the document's own buttons; without a
    // document they do nothing.
    form.ACloseAllExecute();
    form.MIPInstrumentsClick();
    form.MIPropertiesClick();
    form.MIPanelsMenuShow();
    EXPECT_FALSE(checked("MIPProject"));
}

TEST_F(MainLayoutTest, ReopenThumbnailsFillTheGridRowByRowAfterThePaint) {
    struct TCase {
        int Horz;
        QPoint Fourth;   // where the fourth thumbnail goes
    };
    for (const TCase& c : {TCase{3, QPoint(8, -1)}, TCase{0, QPoint(-1, -1)}}) {
        Store({{"ReopenHorz", c.Horz}, {"ReopenVert", 2}}, "Record");
        auto& form = ShownForm();
        for (int i = 0; i < 6; ++i) form.AddToReopenList(WriteScore("s" + std::to_string(i) + ".sfd"));
        form.BuildReopenThumbnails();
        // Read one by one once the panel was painted.
        for (int i = 0; i < 50 && !std::all_of(form.FReopenThumbnails.begin(), form.FReopenThumbnails.end(),
                                                [](const auto& t) { return t.Read; });
             ++i)
            QApplication::processEvents();
        ASSERT_TRUE(form.FReopenPainted) << c.Horz;
        // A grid without columns holds no thumbnail, and lays out without fault.
        form.PReopenResize();
        const int cells = c.Horz * 2;
        ASSERT_EQ(static_cast<int>(form.FReopenThumbnails.size()), std::min(6, cells)) << c.Horz;
        for (const auto& thumbnail : form.FReopenThumbnails) {
            EXPECT_TRUE(thumbnail.Read);
            ASSERT_TRUE(thumbnail.Window);
            EXPECT_GE(thumbnail.Window->width(), 1);
            EXPECT_GE(thumbnail.Window->height(), 1);
            // A page's picture: no rulers, no scroll bars.
            auto* window = dynamic_cast<qv::TQVWindow*>(thumbnail.Window.data());
            ASSERT_NE(window, nullptr);
            EXPECT_FALSE(window->Rule().Visible());
            EXPECT_FALSE(window->ScrollVisible());
        }
        if (c.Horz == 3) {
            const QRect fourth = form.FReopenThumbnails[3].Window->geometry();
            EXPECT_EQ(fourth.left(), c.Fourth.x());
            const double cellHeight = (form.PReopen->height() - 48) / 2.0;
            EXPECT_EQ(fourth.top(), static_cast<int>(std::lround(cellHeight)) + 16 + 8);
            EXPECT_EQ(form.FReopenThumbnails[1].Window->geometry().top(), 8);
            SaveShellGrab(form, "mainwindow-reopen");
            // A click on a thumbnail opens its file; a file gone does nothing.
            std::filesystem::remove(FilePath("s5.sfd"));
            form.ReopenThumbnailMouseUp(form.FReopenThumbnails[0].Window);
            form.ReopenThumbnailMouseUp(nullptr);
            EXPECT_TRUE(form.FEditors.empty());
            // A left click on a part of the thumbnail opens it after the event.
            QWidget* thumbnail = form.FReopenThumbnails[1].Window;
            QWidget* part = thumbnail->findChildren<QWidget*>().value(0, thumbnail);
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), part->mapToGlobal(QPointF(2, 2)),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            const std::vector<std::string> keysWithoutScore = form.HHelper->Topics();
            QApplication::sendEvent(part, &release);
            EXPECT_TRUE(form.FEditors.empty());
            QApplication::processEvents();
            EXPECT_EQ(form.FEditors.size(), 1u);
            // The keys panel shows the keys for a score now.
            EXPECT_NE(form.HHelper->Topics(), keysWithoutScore);
        }
        Form.reset();
    }
}

// A recent file is read once for its thumbnail: its picture is kept in the
// user's cache folder and shown, unread, at the next start. A file changed
// since is read again; a file that cannot be read costs its reading once.
TEST_F(MainLayoutTest, ReopenThumbnailsReadAFileOnceAndKeepItsPicture) {
    const QByteArray cacheBefore = qgetenv("XDG_CACHE_HOME");
    const bool hadCache = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
    const std::filesystem::path cache = FilePath("cache");
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cache.string()));
    Store({{"ReopenHorz", 2}, {"ReopenVert", 1}}, "Record");
    const std::string score = WriteScore("kept.sfd"), damaged = WriteBytes("damaged.sfd", "damaged");
    // A start: the reopen list read and the thumbnails made anew (after the
    // panel's paint), as the program does when it starts.
    auto& shown = ShownForm();
    auto start = [&](bool first) -> qv::TFProgramModule& {
        auto& form = shown;
        form.FreeReopenThumbnails();
        if (first) {
            form.AddToReopenList(damaged);
            form.AddToReopenList(score);
            form.BuildReopenThumbnails();
        } else {
            form.LoadReopenList();
        }
        for (int i = 0; i < 50 && !std::all_of(form.FReopenThumbnails.begin(), form.FReopenThumbnails.end(),
                                                [](const auto& t) { return t.Read; });
             ++i)
            QApplication::processEvents();
        form.SaveReopenList();
        return form;
    };
    auto pictures = [&] {
        int count = 0;
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(cache, error))
            count += entry.path().extension() == ".png";
        return count;
    };
    auto picture = [](const qv::TFProgramModule& form, size_t i) {
        QWidget* window = form.FReopenThumbnails[i].Window;
        return window ? window->findChild<QLabel*>("ReopenPicture") : nullptr;
    };
    {
        auto& form = start(true);
        ASSERT_EQ(form.FReopenThumbnails.size(), 2u);
        EXPECT_EQ(form.FReopenThumbnails[0].Score->GetPieceCount(), 1);
        EXPECT_EQ(picture(form, 0), nullptr);
        EXPECT_EQ(pictures(), 2);
    }
    {
        auto& form = start(false);
        ASSERT_EQ(form.FReopenThumbnails.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(form.FReopenThumbnails[i].FileName);
            EXPECT_TRUE(form.FReopenThumbnails[i].Read);
            EXPECT_EQ(form.FReopenThumbnails[i].Score->GetPieceCount(), 0) << "read again";
            const QLabel* shown = picture(form, i);
            ASSERT_NE(shown, nullptr);
            EXPECT_FALSE(shown->pixmap().isNull());
            EXPECT_EQ(shown->geometry(), form.FReopenThumbnails[i].Window->rect());
        }
        EXPECT_EQ(pictures(), 2);
    }
    WriteScore("kept.sfd", 2);
    {
        auto& form = start(false);
        ASSERT_EQ(form.FReopenThumbnails.size(), 2u);
        EXPECT_EQ(form.FReopenThumbnails[0].Score->GetPieceCount(), 2);
        EXPECT_EQ(picture(form, 0), nullptr);
        EXPECT_NE(picture(form, 1), nullptr);
        EXPECT_EQ(pictures(), 3);
    }
    if (hadCache) qputenv("XDG_CACHE_HOME", cacheBefore);
    else qunsetenv("XDG_CACHE_HOME");
}

} // namespace
} // namespace qvtest
