// The main window layout: the tool area's orientation, thickness and
// visibility with what they write, full screen and back, the Panels menu,
// and the reopen panel's thumbnail grid.
#include "tests/shell/documentfixture.h"
#include "tests/shell/shownform.h"

#include "controls/buttons/hideshow.h"
#include "controls/help/xmlhelp.h"
#include "controls/menus/menuitem.h"
#include "controls/pages/pagecontrol.h"
#include "editor/shell/firststart.h"
#include "editor/shell/toolpanel.h"
#include "scorewindow/window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTimer>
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
    // Runs the events until every reopen thumbnail is done (its picture
    // made by its reader, or not read); false when that took over `ms`.
    static bool WaitForThumbnails(qv::TFProgramModule& form, int ms = 60000) {
        QElapsedTimer waited;
        waited.start();
        auto done = [&] {
            return std::all_of(form.FReopenThumbnails.begin(), form.FReopenThumbnails.end(),
                               [](const auto& t) { return t.Read; });
        };
        while (!done() && waited.elapsed() < ms) QTest::qWait(20);
        return done();
    }
    static QLabel* Picture(const qv::TFProgramModule& form, size_t i) {
        QWidget* window = form.FReopenThumbnails[i].Window;
        return window ? window->findChild<QLabel*>("ReopenPicture") : nullptr;
    }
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
        // Made by their readers once the panel was painted.
        EXPECT_TRUE(WaitForThumbnails(form)) << c.Horz;
        ASSERT_TRUE(form.FReopenPainted) << c.Horz;
        // A grid without columns holds no thumbnail, and lays out without fault.
        form.PReopenResize();
        const int cells = c.Horz * 2;
        ASSERT_EQ(static_cast<int>(form.FReopenThumbnails.size()), std::min(6, cells)) << c.Horz;
        for (size_t i = 0; i < form.FReopenThumbnails.size(); ++i) {
            const auto& thumbnail = form.FReopenThumbnails[i];
            EXPECT_TRUE(thumbnail.Read);
            EXPECT_TRUE(thumbnail.Pictured);
            ASSERT_TRUE(thumbnail.Window);
            // The picture of the page covers the window.
            const QLabel* picture = Picture(form, i);
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(picture->geometry(), thumbnail.Window->rect());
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
// user's cache folder and shown, unread, at the next start. A file that
// cannot be read is remembered in the settings and not read again; a file
// changed since is read again.
TEST_F(MainLayoutTest, ReopenThumbnailsReadAFileOnceAndKeepItsPicture) {
    const std::filesystem::path cache = Folder / "cache";
    Store({{"ReopenHorz", 2}, {"ReopenVert", 1}}, "Record");
    const std::string score = WriteScore("kept.sfd"), damaged = WriteBytes("damaged.sfd", "damaged");
    // A start: the reopen list read and the thumbnails made anew (after the
    // panel's paint), as the program does when it starts. Which thumbnails
    // have a reader at once, before any has ended.
    auto& form = ShownForm();
    auto start = [&](bool first) {
        form.FreeReopenThumbnails();
        if (first) {
            form.AddToReopenList(damaged);
            form.AddToReopenList(score);
            form.BuildReopenThumbnails();
        } else {
            form.LoadReopenList();
        }
        std::string reading;
        for (const auto& thumbnail : form.FReopenThumbnails)
            reading += thumbnail.Reader ? std::filesystem::path(thumbnail.FileName).stem().string() + " " : "";
        EXPECT_TRUE(WaitForThumbnails(form));
        form.SaveReopenList();
        return reading;
    };
    auto pictures = [&] {
        int count = 0;
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(cache, error))
            count += entry.path().extension() == ".png";
        return count;
    };
    EXPECT_EQ(start(true), "kept damaged ");
    ASSERT_EQ(form.FReopenThumbnails.size(), 2u);
    EXPECT_TRUE(form.FReopenThumbnails[0].Pictured);
    EXPECT_NE(Picture(form, 0), nullptr);
    EXPECT_FALSE(form.FReopenThumbnails[1].Pictured);
    EXPECT_EQ(Picture(form, 1), nullptr);
    EXPECT_EQ(pictures(), 1);
    EXPECT_EQ(form.FailedReopenReads().size(), 1u);

    // The next start reads neither: the one from its kept picture, the
    // damaged one not at all.
    EXPECT_EQ(start(false), "");
    ASSERT_EQ(form.FReopenThumbnails.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(form.FReopenThumbnails[i].FileName);
        EXPECT_TRUE(form.FReopenThumbnails[i].Read);
        EXPECT_EQ(form.FReopenThumbnails[i].Pictured, i == 0);
    }
    const QLabel* shown = Picture(form, 0);
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->pixmap().isNull());
    EXPECT_EQ(shown->geometry(), form.FReopenThumbnails[0].Window->rect());
    EXPECT_EQ(pictures(), 1);

    // Changed files are read again.
    WriteScore("kept.sfd", 2);
    EXPECT_EQ(start(false), "kept ");
    EXPECT_NE(Picture(form, 0), nullptr);
    EXPECT_EQ(pictures(), 2);
    WriteBytes("damaged.sfd", "damaged again");
    EXPECT_EQ(start(false), "damaged ");
    EXPECT_EQ(form.FailedReopenReads().size(), 2u);
}

// A MIDI file of chords of 2,048 notes (16 channels of 128 keys), a
// quarter each: read and laid out whole it takes far longer than a
// thumbnail may.
std::string ChordsMidi(int chords) {
    std::string track;
    for (int c = 0; c < chords; ++c) {
        for (int on = 1; on >= 0; --on)
            for (int channel = 0; channel < 16; ++channel)
                for (int key = 0; key < 128; ++key) {
                    const bool first = channel == 0 && key == 0;
                    track += static_cast<char>(first && !on ? 96 : 0); // the chord lasts 96 ticks
                    track += static_cast<char>((on ? 0x90 : 0x80) | channel);
                    track += static_cast<char>(key);
                    track += static_cast<char>(on ? 80 : 0);
                }
    }
    track += std::string("\x00\xFF\x2F\x00", 4);
    std::string file("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14);
    file += "MTrk";
    for (int shift = 24; shift >= 0; shift -= 8) file += static_cast<char>((track.size() >> shift) & 0xFF);
    return file + track;
}

// The editor starts with a slow file and a damaged one as its recent
// files: the window answers (its timers fire, a dialog opens and closes)
// while their thumbnails are made; the slow one is stopped at the limit;
// both are remembered, and the next start reads neither (until one of
// them changes).
TEST_F(MainLayoutTest, ASlowOrDamagedRecentFileNeitherHoldsTheWindowNorIsReadAtTheNextStart) {
    const std::string slow = WriteBytes("chords.mid", ChordsMidi(100));
    const std::string damaged = WriteBytes("damaged.sfd", "damaged");
    {
        qv::TQVSettingsStore store(IniFile().string());
        store.WriteRegInteger("Record", "ReopenHorz", 2);
        store.WriteRegInteger("Record", "ReopenVert", 1);
        store.WriteRegInteger("Reopen", "ReopenCount", 2);
        store.WriteRegString("Reopen", "Reopen0", "-," + slow);
        store.WriteRegString("Reopen", "Reopen1", "-," + damaged);
    }
    const int limit = 1000;
    auto startForm = [&]() -> qv::TFProgramModule& {
        Form.reset();
        auto& form = MakeForm();
        form.ReopenReadMilliseconds = limit;
        return ShowMainForm(form);
    };
    auto& form = startForm();
    ASSERT_EQ(form.FReopenThumbnails.size(), 2u);
    auto thumbnail = [&](const std::string& file) -> const qv::TFProgramModule::TQVReopenThumbnail& {
        return *std::find_if(form.FReopenThumbnails.begin(), form.FReopenThumbnails.end(),
                             [&](const auto& t) { return t.FileName == file; });
    };
    QElapsedTimer clock;
    clock.start();
    while (!thumbnail(slow).Reader && clock.elapsed() < 5000) QTest::qWait(10);
    ASSERT_TRUE(thumbnail(slow).Reader);
    const qint64 readFrom = clock.elapsed();

    // Meanwhile a timer's ticks come in time, and the first start's
    // "Main settings" opens and closes at once.
    qint64 last = clock.elapsed(), longest = 0, readTo = -1;
    QTimer ticks;
    ticks.setInterval(20);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
        if (readTo < 0 && !thumbnail(slow).Reader) readTo = clock.elapsed();
    });
    ticks.start();
    qint64 dialogMs = -1;
    std::string title;
    qv::ShowStartModule(form, false, [&](QDialog& dialog) {
        QTimer::singleShot(100, &dialog, [&] {
            title = dialog.windowTitle().toStdString();
            dialog.reject();
        });
        QElapsedTimer open;
        open.start();
        const int result = dialog.exec();
        dialogMs = open.elapsed();
        return result;
    });
    EXPECT_EQ(title, "Main settings");
    EXPECT_GE(dialogMs, 0);
    EXPECT_LT(dialogMs, 1000);
    EXPECT_TRUE(thumbnail(slow).Reader) << "the slow file was read in " << clock.elapsed() - readFrom << " ms";
    EXPECT_TRUE(WaitForThumbnails(form, 10000));
    QApplication::processEvents();
    EXPECT_LT(longest, 300);
    // The slow one was stopped at its limit.
    EXPECT_GE(readTo - readFrom, limit - 100);
    EXPECT_LT(readTo - readFrom, limit + 1000);
    for (const std::string& file : {slow, damaged}) {
        EXPECT_TRUE(thumbnail(file).Read) << file;
        EXPECT_FALSE(thumbnail(file).Pictured) << file;
    }
    EXPECT_EQ(form.FailedReopenReads().size(), 2u);

    // The next start reads neither.
    {
        auto& next = startForm();
        QApplication::processEvents();
        for (const auto& t : next.FReopenThumbnails) {
            SCOPED_TRACE(t.FileName);
            EXPECT_TRUE(t.Read);
            EXPECT_FALSE(t.Reader);
        }
    }
    // Once the damaged file has changed, it is read again.
    WriteBytes("damaged.sfd", "damaged again");
    auto& changed = startForm();
    QApplication::processEvents();
    ASSERT_EQ(changed.FReopenThumbnails.size(), 2u);
    EXPECT_FALSE(changed.FReopenThumbnails[0].Reader);
    EXPECT_TRUE(changed.FReopenThumbnails[1].Reader);
}

} // namespace
} // namespace qvtest
