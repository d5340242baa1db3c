// The help bubble: where it steps to, the tip of the day, the main form's
// context topics, its links and its life.
#include "tests/shell/shellfixture.h"
#include "tests/shell/shownform.h"

#include "controls/globals/globals.h"
#include "controls/help/xmlhelp.h"
#include "editor/shell/helpbubble.h"
#include "editor/shell/helppanel.h"
#include "editor/shell/toolpanel.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QPointer>
#include <QWindow>
#include <QGuiApplication>
#include <QScreen>

#include <fstream>
#include <optional>
#include <iterator>
#include <regex>
#include <set>

namespace qvtest {
namespace {

TEST(HelperPlaceAside, KeepsClearOfTheWindowsOnTheScreen) {
    struct Case {
        const char* What;
        QRect Bubble;
        std::vector<QRect> Windows;
        QRect Screen;
        std::optional<QPoint> Expected;
    };
    const QRect wide(0, 0, 1920, 1080);
    const QSize size(239, 276);
    const QRect form(100, 100, 400, 300);
    const Case cases[] = {
        {"inside the form: right of it, at its own height", {QPoint(300, 200), size}, {form}, wide, QPoint(500, 200)},
        {"no room right or left: below it", {QPoint(300, 200), size}, {form}, QRect(0, 0, 700, 1080), QPoint(300, 400)},
        {"clear of the form: stays", {QPoint(600, 200), size}, {form}, wide, QPoint(600, 200)},
        {"over its left edge without room left of it: right", {QPoint(50, 200), size}, {QRect(120, 100, 400, 300)},
         wide, QPoint(520, 200)},
        {"over its left edge with room: left", {QPoint(300, 200), size}, {QRect(400, 100, 400, 300)}, wide,
         QPoint(161, 200)},
        {"its height kept on the screen", {QPoint(300, 900), size}, {QRect(100, 800, 400, 280)}, wide,
         QPoint(500, 804)},
        {"two windows: clear of both", {QPoint(300, 200), size}, {form, QRect(500, 50, 300, 600)}, wide,
         QPoint(800, 200)},
        {"no room anywhere", {QPoint(300, 200), size}, {QRect(0, 0, 800, 600)}, QRect(0, 0, 800, 600), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const std::optional<QPoint> place = qv::HelperPlaceAside(c.Bubble, c.Windows, c.Screen);
        ASSERT_EQ(place.has_value(), c.Expected.has_value());
        if (!place) continue;
        EXPECT_EQ(*place, *c.Expected) << place->x() << "," << place->y();
        for (const QRect& window : c.Windows) EXPECT_FALSE(QRect(*place, size).intersects(window));
    }
}

TEST(HelperTipOfDay, OncePerDayOneToFiftyOne) {
    struct Case {
        int Tip;
        bool DayRead;
        int64_t Day;
        int ExpectedTip;
        bool Changed;
    };
    const int64_t today = 2460000;
    const Case cases[] = {
        {0, false, 0, 1, true},             // first day without a stored tip
        {7, true, today, 7, false},         // the same day: kept
        {7, true, today - 1, 8, true},      // the next day: one on
        {51, true, today - 3, 1, true},     // after 51: 1
        {-5, true, today - 1, 1, true},     // out of range: as 0
        {99, true, today - 1, 1, true},
        {12, false, 0, 13, true},           // no readable day: today - 1000
    };
    for (const Case& c : cases) {
        const qv::TQVTipOfDay tip = qv::NextTipOfDay(c.Tip, c.DayRead, c.Day, today);
        EXPECT_EQ(tip.Tip, c.ExpectedTip) << c.Tip;
        EXPECT_EQ(tip.Changed, c.Changed) << c.Tip;
        EXPECT_EQ(tip.Day, today);
    }
}

class HelpBubbleTest : public ShellFixture {
protected:
    qv::TFProgramModule& Make() {
        qv::TFProgramModule& form = MakeForm();
        form.TodayHook = [this] { return Day; };
        form.OpenUrl = [this](const QUrl& url) { Opened.push_back(url.toString().toStdString()); };
        form.ConnectHelpers();
        return form;
    }
    int64_t Day = 2460100;
    std::vector<std::string> Opened;
};

TEST_F(HelpBubbleTest, TipOfTheDayIsStoredAndAdvancesOnANewDay) {
    qv::TFProgramModule& form = Make();
    // The bubble at start took a tip on the real date: start from none.
    form.Store().WriteRegString("FProgramModule", "Tip", "x");
    form.Store().WriteRegString("FProgramModule", "TipDate", "x");
    form.UpdateHelperTopics(false);
    EXPECT_EQ(form.FHelperTopics, (std::vector<std::string>{"Main", "Title", "1", "Tips"}));
    form.UpdateHelperTopics(false);
    EXPECT_EQ(form.FHelperTopics[2], "1");
    ++Day;
    form.UpdateHelperTopics(false);
    EXPECT_EQ(form.FHelperTopics[2], "2");
    EXPECT_EQ(form.Store().ReadRegInteger("FProgramModule", "Tip", 0), 2);
    // An unreadable stored value counts as the default.
    form.Store().WriteRegString("FProgramModule", "Tip", "x");
    form.Store().WriteRegString("FProgramModule", "TipDate", "x");
    form.UpdateHelperTopics(false);
    EXPECT_EQ(form.FHelperTopics[2], "1");
}

TEST_F(HelpBubbleTest, ContextTopicsFollowTheDocumentPaletteAndLanes) {
    qv::TFProgramModule& form = Make();
    AddDocument("a.sfd", false);
    form.SetActiveTool(form.ToolSheet(qv::tlSymbols));
    form.UpdateHelperTopics(false);
    EXPECT_EQ(form.FHelperTopics, (std::vector<std::string>{"Opened", "Symbols"}));
    form.AHelperExecute();
    ASSERT_TRUE(form.FHelperModule);
    EXPECT_EQ(form.FHelperModule->HHelper->Topics(), (std::vector<std::string>{"Opened.xml", "Symbols.xml"}));
}

TEST_F(HelpBubbleTest, DialogsTopicsStepTheBubbleAsideAndTheMainFormsTopicsBringItBack) {
    qv::TFProgramModule& form = Make();
    form.AHelperExecute();
    qv::TFHelperModule& bubble = *form.FHelperModule;
    bubble.move(300, 200);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_GE(screen.width(), 500 + bubble.width());
    qv::ShowHelperTopics({"Settings"}, true, 100, 100, 400, 300);
    EXPECT_EQ(form.FHelperTopics, std::vector<std::string>{"Settings"});
    EXPECT_EQ(bubble.HHelper->Topics(), std::vector<std::string>{"Settings.xml"});
    // Right of the form, a little apart, at its own height.
    EXPECT_GE(bubble.x(), 500);
    EXPECT_LE(bubble.x(), 520);
    EXPECT_EQ(bubble.y(), 200);
    // The main form's topics again (the dialog closed): back in its place.
    qv::ShowHelperTopics({"Opened"}, false, -1000, 0, 0, 0);
    EXPECT_EQ(bubble.pos(), QPoint(300, 200));
    // Moved by the user while aside: it stays where it was put.
    qv::ShowHelperTopics({"Settings"}, true, 100, 100, 400, 300);
    ASSERT_GE(bubble.x(), 500);
    bubble.move(520, 150);
    qv::ShowHelperTopics({"Opened"}, false, -1000, 0, 0, 0);
    EXPECT_EQ(bubble.pos(), QPoint(520, 150));
}

TEST_F(HelpBubbleTest, LinksOpenWebPagesHelpLessonsAndMainCommandsOnly) {
    qv::TFProgramModule& form = Make();
    std::vector<std::string> topics;
    qv::SetShowHelpTopicHook([&](const std::string& topic) { topics.push_back(topic); });
    int plays = 0;
    form.APlay->disconnect();  // no playback here: only that the command runs
    QObject::connect(form.APlay, &QAction::triggered, [&] { ++plays; });
    form.APlay->setEnabled(true);
    form.AHelperExecute();
    qv::TFHelperModule& bubble = *form.FHelperModule;
    for (const char* ref : {" http://example.org/a ", "HTTPS://example.org/b", "chm://References/NewComposition",
                            "chm://../x", "cmd://play", "cmd://Format", "file:///etc/passwd", "tich://NoSuchLesson"})
        bubble.HHelperClickRef(ref);
    EXPECT_EQ(Opened, (std::vector<std::string>{"http://example.org/a", "https://example.org/b"}));
    EXPECT_EQ(topics, std::vector<std::string>{"References/NewComposition"});
    EXPECT_EQ(plays, 1);
    EXPECT_FALSE(form.TutorialRunning());  // a missing script starts nothing
    qv::SetShowHelpTopicHook(nullptr);
}

TEST_F(HelpBubbleTest, OneBubbleItsBoundsAndTheStartOption) {
    qv::TFProgramModule& form = Make();
    form.AHelperExecute();
    QPointer<qv::TFHelperModule> first = form.FHelperModule;
    form.AHelperExecute();
    EXPECT_EQ(form.FHelperModule, first);
    first->setGeometry(120, 140, 250, 310);
    // The check box is the negation of Properties\Helper.
    EXPECT_EQ(first->CBCancel->isChecked(), !form.Settings().Values().HelperAtStart);
    first->CBCancel->click();
    EXPECT_EQ(form.Settings().Values().HelperAtStart, !first->CBCancel->isChecked());
    first->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(form.FHelperModule, nullptr);
    EXPECT_EQ(form.Store().ReadRegString("HelperModule", "Bounds", ""), "120,140,250,310");
    // The topic list lives on and the bubble comes back where it was.
    form.AHelperExecute();
    EXPECT_EQ(form.FHelperModule->geometry(), QRect(120, 140, 250, 310));
}

TEST_F(HelpBubbleTest, OpensAtStartWhenTheOptionIsOnAndTheContainerExists) {
    qv::TFProgramModule& form = Make();
    ASSERT_TRUE(form.AHelper->isVisible());  // the English bubble container is in the program folder
    ASSERT_TRUE(form.FHelperModule);
    EXPECT_EQ(form.FHelperModule->HHelper->Topics(),
              (std::vector<std::string>{"Main.xml", "Title.xml", "1.xml", "Tips.xml"}));
    EXPECT_FALSE(form.FHelperModule->HHelper->Document().Nodes.empty());
    // Switched off: the next start leaves it closed.
    form.FHelperModule->CBCancel->click();
    Form.reset();
    qv::TFProgramModule& again = Make();
    EXPECT_FALSE(again.FHelperModule);
}

// The bubble made at start shows only once the main window is on the
// screen, as a stay-on-top tool window of it (the window manager keeps it
// above the main window; shown first, it was stacked below).
TEST_F(HelpBubbleTest, TheBubbleAtStartShowsAfterTheMainWindowAsItsToolWindow) {
    qv::TFProgramModule& form = Make();
    ASSERT_TRUE(form.FHelperModule);
    QPointer<qv::TFHelperModule> bubble = form.FHelperModule;
    EXPECT_FALSE(bubble->isVisible());
    ShowMainForm(form);
    QElapsedTimer wait;
    wait.start();
    while (bubble && !bubble->isVisible() && wait.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(bubble && bubble->isVisible());
    EXPECT_EQ(bubble->windowType(), Qt::Tool);
    EXPECT_TRUE(bubble->windowFlags() & Qt::WindowStaysOnTopHint);
    ASSERT_NE(bubble->windowHandle(), nullptr);
    EXPECT_EQ(bubble->windowHandle()->transientParent(), form.windowHandle());
    // The main window keeps the keyboard: what the user types goes on
    // reaching the score, not the bubble.
    EXPECT_TRUE(bubble->testAttribute(Qt::WA_ShowWithoutActivating));
    for (int i = 0; i < 10; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(QApplication::activeWindow(), &form);
}

TEST_F(HelpBubbleTest, EveryTopicHasItsEnglishPage) {
    // The bubble's and the panel's topic names, as the code asks for them,
    // against the authored pages the containers are packed from.
    const fs::path source = fs::path(QV_SOURCE_DIR) / "assets" / "help";
    std::vector<std::string> missing;
    for (const std::string& topic : qv::HelperTopicNames())
        if (!fs::exists(source / "bubble" / (topic + ".xml"))) missing.push_back("bubble/" + topic);
    // The dialogs', choosers' and tools' own topics: those named here and
    // every literal one the code hands the bubble.
    std::set<std::string> dialogs = {"Settings",       "Lessons",        "NewComposition",  "NewFileData",
                                     "NewFileGeneral", "NewFilePage",    "PartProperties",  "StaffProperties",
                                     "VoiceProperties", "CompositionProperties", "SectionProp", "DrumStyle",
                                     "Vorschlag",      "ChordMode",      "MeasureUnion",    "AlignMeasure",
                                     "Sounds"};
    const std::regex call("ShowHelperTopics\\(\\{\"([^\"]+)\"");
    for (const char* folder : {"editor", "controls", "playback"})
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(QV_SOURCE_DIR) / folder)) {
            if (entry.path().extension() != ".cpp") continue;
            std::ifstream in(entry.path());
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (std::sregex_iterator m(text.begin(), text.end(), call), end; m != end; ++m)
                dialogs.insert((*m)[1].str());
        }
    for (const std::string& dialog : dialogs)
        if (!fs::exists(source / "bubble" / (dialog + ".xml"))) missing.push_back(dialog);
    std::set<std::string> pages;
    for (bool document : {false, true})
        for (bool quick : {false, true})
            for (int mods = 0; mods < 8; ++mods) {
                Qt::KeyboardModifiers m;
                m.setFlag(Qt::ShiftModifier, mods & 1);
                m.setFlag(Qt::AltModifier, mods & 2);
                m.setFlag(Qt::ControlModifier, mods & 4);
                const std::string page = qv::HelpPanelPage(document, m, false, quick);
                if (!page.empty()) pages.insert(page);
            }
    EXPECT_EQ(pages.size(), 12u);
    for (const std::string& page : pages)
        if (!fs::exists(source / "panel" / page)) missing.push_back("panel/" + page);
    for (const std::string& name : missing) ADD_FAILURE() << "no page: " << name;
}

TEST_F(HelpBubbleTest, GrabTheBubbleWithATip) {
    qv::TFProgramModule& form = Make();
    ShowMainForm(form);
    Day += 6;
    form.Store().WriteRegInteger("FProgramModule", "Tip", 16);
    form.UpdateHelperTopics(false);
    form.AHelperExecute();
    qv::TFHelperModule& bubble = *form.FHelperModule;
    bubble.resize(239, 300);
    QApplication::processEvents();
    EXPECT_EQ(form.FHelperTopics[2], "17");
    EXPECT_TRUE(SaveShellGrab(bubble, "helpbubble_tip"));
}

} // namespace
} // namespace qvtest
