// News: the daily start of the fetcher, the window opened by itself when
// news arrived, the news window (feed choice, links, check box, place,
// closing on deactivation) and the fetcher program against a local server.
#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/menus/menutimer.h"
#include "controls/menus/menuitem.h"
#include "platform/base/clock.h"
#include "controls/rssreader.h"
#include "editor/shell/newswindow.h"
#include "tests/shell/shellfixture.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using qvtest::ShellFixture;

// A fixed date in place of the real one, so the once-a-day checks give the same result on whatever
// day the tests run.
const QDate Today(2026, 12, 16);
// Counts whole days from 30 December 1899, so Today gives 46372.0 and the day before 46371.0.
// Whole numbers of this size are exact in a double, which lets a test compare the stored value
// with EXPECT_EQ.
double Days(const QDate& date) { return static_cast<double>(QDate(1899, 12, 30).daysTo(date)); }

// Binary mode keeps the bytes as they are, so a stored feed can be compared with its source text.
// A file that cannot be opened gives an empty string, not an error.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Carries one command link and one web link, to show that a fetched feed may use the second but
// not the first. The HTML is escaped inside the description. The channel title tells this feed
// from the shipped one, and the fetcher test compares the stored file with this text byte by byte.
const char* const FetchedFeed = R"(<?xml version="1.0"?>
<rss version="2.0"><channel><title>Fetched news</title><description>From the maker</description>
<item><title>Fetched item</title><pubDate>Wed, 16 Dec 2026 08:00:00 GMT</pubDate>
<description>&lt;p&gt;&lt;a href="cmd://Play"&gt;play&lt;/a&gt; &lt;a href="https://example.org/x"&gt;web&lt;/a&gt;&lt;/p&gt;</description></item>
</channel></rss>
)";

// Runs the real main form but replaces its links to the outside: the date, the start of the
// fetcher, the opening of web addresses and the help topics. What would have been started or
// opened is recorded in the vectors below, and the tests drive CheckNews by hand.
class News : public ShellFixture {
protected:
    // Form is null when a test has reset it or failed before making one. The news window goes
    // first, while the form is still there, and the help hooks are cleared because the topic hook
    // captures this fixture.
    void TearDown() override {
        if (Form && Form->NewsWindow) delete Form->NewsWindow.data();
        qv::SetHelpHooks({});
        ShellFixture::TearDown();
    }

    // The main form; with a settings file of its own when given.
    qv::TFProgramModule& Make(const fs::path& settingsFile = {}) {
        // A given settings file lets the form read what the fetcher program wrote there; without
        // one the form comes from MakeForm.
        if (!settingsFile.empty()) {
            qv::TQVShellStart start;
            start.SettingsFile = settingsFile.string();
            start.ProgramFolder = std::string(QV_PROGRAM_DIR) + "/";
            Form = std::make_unique<qv::TFProgramModule>(start);
        }
        qv::TFProgramModule& form = settingsFile.empty() ? MakeForm() : *Form;
        // The tests process events, so a running timer could call CheckNews between two steps and
        // upset the counts. With it stopped, a check runs when a test asks for it.
        form.MainTimer->stop();
        form.NewsToday = [] { return Today; };
        // Keeps the path of the program and starts no process, so the size of Started is the
        // number of starts.
        form.StartNewsFetcher = [this](const std::string& program) { Started.push_back(program); };
        form.OpenNewsUrl = [this](const QUrl& url) { Opened.push_back(url.toString().toStdString()); };
        // After the form, which installs the help viewer's hooks.
        qv::SetHelpHooks({[this](const std::string& topic) { Topics.push_back(topic); }, nullptr});
        return form;
    }
    // Another process sets the flag: the file is written behind the store.
    void SetFlagFromOutside(bool value) {
        std::string text = ReadText(IniFile());
        const std::string line = std::string("NewsExists=") + (value ? "true" : "false");
        const size_t at = text.find("NewsExists=");
        // Replaces the text from the key to the end of its line, so "NewsExists=false" becomes
        // "NewsExists=true" and the rest of the file stays. If the line has no line break after
        // it, find gives npos and the replacement runs to the end of the text.
        if (at != std::string::npos) text.replace(at, text.find('\n', at) - at, line);
        else text += "\n[MainForm]\n" + line + "\n";
        // A different size or time tells the reader the file changed.
        QThread::msleep(5);
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the next CheckNews finds the complete file.
        std::ofstream(IniFile(), std::ios::binary | std::ios::trunc) << text;
    }
    void WriteUserFeed(const std::string& text) {
        fs::create_directories(Folder / "data" / "Quavertone" / "Quavertone7" / "News");
        // The same place under Folder as NewsFetcher::Stored(), so the window takes this text for
        // a fetched feed without the fetcher having run.
        std::ofstream(Folder / "data" / "Quavertone" / "Quavertone7" / "News" / "tessaline_news.rss") << text;
    }
    // Goes through the action, as a user would. The result is null when no window came up or it
    // has another type, so callers assert it before use.
    qv::TFNewsModule* OpenWindow() {
        Form->ANews->trigger();
        QApplication::processEvents();
        return dynamic_cast<qv::TFNewsModule*>(Form->NewsWindow.data());
    }

    // These belong to the fixture and not to the form, so the counts carry on over Form.reset().
    std::vector<std::string> Started, Opened, Topics;
};

TEST_F(News, TheFetcherStartsOnceADay) {
    Make();
    // A last start one day before Today makes the fetcher due at the first check.
    Form->Store().WriteRegDateTime("News", "Last", Days(Today) - 1);
    // The main timer's tick runs the check at its end.
    ASSERT_TRUE(QMetaObject::invokeMethod(Form->MainTimer, "timeout"));
    // The tick above has already run one check, so this is the second on the same day and must
    // leave the count at one.
    Form->CheckNews();
    ASSERT_EQ(Started.size(), 1u);
    EXPECT_EQ(Started[0], std::string(QV_PROGRAM_DIR) + "/QuavertoneNews");
    EXPECT_EQ(Form->Store().ReadRegDateTime("News", "Last", 0), Days(Today));

    // A second run on the same day starts nothing; the next day it does.
    Form.reset();
    // A new form has no memory of the earlier start, so only the stored date can hold the fetcher
    // back here.
    Make();
    Form->CheckNews();
    EXPECT_EQ(Started.size(), 1u);
    Form.reset();
    Make();
    Form->NewsToday = [] { return Today.addDays(1); };
    Form->CheckNews();
    EXPECT_EQ(Started.size(), 2u);

    // Never stored: the first tick starts it; with "News" off nothing does.
    Form.reset();
    // The file is removed between the two forms, after the old one is gone and before the new one
    // reads it, so the new form finds no stored date.
    fs::remove(IniFile());
    Make();
    Form->CheckNews();
    EXPECT_EQ(Started.size(), 3u);
    Form.reset();
    fs::remove(IniFile());
    Make();
    Form->Settings().SetNews(false);
    Form->CheckNews();
    EXPECT_EQ(Started.size(), 3u);
    // With News off the date is not written either, so the check leaves no trace of a start that
    // did not happen.
    EXPECT_FALSE(Form->Store().ValueExists("News", "Last"));
}

TEST_F(News, NewsFromAnotherProcessOpensTheWindowOnce) {
    Make();
    Form->Settings().SetDisplayNews(true);
    // DisplayNews alone opens nothing; the flag has to be set as well.
    Form->CheckNews();
    EXPECT_FALSE(Form->NewsWindow);
    SetFlagFromOutside(true);
    Form->CheckNews();
    ASSERT_TRUE(Form->NewsWindow);
    EXPECT_TRUE(Form->NewsWindow->isVisible());
    // Showing the window must clear the flag both for the form and in the file. Otherwise the next
    // check would see the same news as new again.
    EXPECT_FALSE(Form->ReadNewsExists());
    EXPECT_NE(ReadText(IniFile()).find("NewsExists=false"), std::string::npos);
    QPointer<QWidget> first = Form->NewsWindow;
    Form->CheckNews();
    EXPECT_EQ(Form->NewsWindow, first);

    // Without DisplayNews the flag only makes the button flash.
    delete first.data();
    Form->Settings().SetDisplayNews(false);
    // The same form has already been through its checks, so its state is set back by hand. A
    // stored date of 0 and a cleared FNewsFetchStarted make the fetcher due again.
    Form->FNewsFlashOver = false;
    SetFlagFromOutside(true);
    Form->Store().WriteRegDateTime("News", "Last", 0);
    Form->FNewsFetchStarted = false;
    qv::TQVVirtualClock menuClock(1e13); // past any time the steady clock gave
    qv::SetMenuClock(&menuClock);
    uint32_t tick = 1000;
    Form->Clock = [&tick] { return tick; };
    Form->FNewsTick = 1000;
    Form->CheckNews(); // starts the fetcher and reads the flag
    Form->CheckNews();
    EXPECT_TRUE(Form->FNewsPending);
    EXPECT_FALSE(Form->NewsWindow);
    EXPECT_NE(Form->MITNews->BlinkCount(), 0);
    // The tick moves from 1000 to 12000, which is 11000 after FNewsTick. The menu clock is
    // separate and has to be advanced too.
    tick = 12000; // past the ten seconds
    menuClock.Advance(1000);
    Form->CheckNews();
    EXPECT_EQ(Form->MITNews->BlinkCount(), 0);
    // The clock is a local variable, so the menus must let go of it before the test returns. Only
    // EXPECT checks stand between setting and clearing it, so this line is reached even when one
    // of them fails.
    qv::SetMenuClock(nullptr);
}

TEST_F(News, FeedFiles) {
    const fs::path folder = Folder / "files" / "program";
    fs::create_directories(folder / "News");
    // The folder is passed with its closing slash, since the expected results are this string with
    // "News/..." put straight after it.
    const std::string base = folder.string() + "/";
    // The folder is filled step by step to show the order of choice: the file for the language,
    // then the general file, then an empty string when there is neither.
    EXPECT_EQ(qv::NewsFeedIn(base, "RUS"), "");
    std::ofstream(folder / "News" / "tessaline_news.rss") << "<rss/>";
    EXPECT_EQ(qv::NewsFeedIn(base, "RUS"), base + "News/tessaline_news.rss");
    std::ofstream(folder / "News" / "tessaline_news_RUS.rss") << "<rss/>";
    EXPECT_EQ(qv::NewsFeedIn(base, "RUS"), base + "News/tessaline_news_RUS.rss");
    // A feed for another language is not used in place of a missing one: with only a Russian file
    // beside it, German gets the general feed.
    EXPECT_EQ(qv::NewsFeedIn(base, "DEU"), base + "News/tessaline_news.rss");

    // The shipped feed with a Russian interface; a fetched feed comes first.
    Make();
    qv::LanguageInstance()->SetLanguage("RUS");
    qv::TFNewsModule* window = OpenWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->HNews->FileName(), std::string(QV_PROGRAM_DIR) + "/News/tessaline_news.rss");
    EXPECT_FALSE(window->Fetched());
    EXPECT_FALSE(window->HNews->Paragraphs().empty());
    qv::LanguageInstance()->SetLanguage("ENU");
    // The old window is deleted so that the next one is built after the user's feed has been
    // written.
    delete window;
    WriteUserFeed(FetchedFeed);
    window = OpenWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->Fetched());
    EXPECT_EQ(window->HNews->Paragraphs().front().Text, "Fetched news");
}

TEST_F(News, LinksOfShippedAndFetchedFeeds) {
    Make();
    int plays = 0;
    // Cuts the action off from the editor's own handlers, so a link that triggers it raises the
    // counter and plays nothing.
    QObject::disconnect(Form->APlay, &QAction::triggered, nullptr, nullptr);
    QObject::connect(Form->APlay, &QAction::triggered, [&plays] { ++plays; });
    // A disabled QAction ignores trigger(), which would look the same as a refused link.
    Form->APlay->setEnabled(true);
    qv::TFNewsModule* window = OpenWindow();
    ASSERT_TRUE(window);
    ASSERT_FALSE(window->Fetched());
    struct Case {
        const char* ref;
        int plays;
        const char* opened; // "" none
        const char* topic;  // "" none
    } cases[] = {
        {"cmd://Play", 1, "", ""},
        {"  CMD://play ", 1, "", ""},
        {"cmd://Format", 0, "", ""},
        {"https://example.org/news", 0, "https://example.org/news", ""},
        {"http://example.org/a", 0, "http://example.org/a", ""},
        {"file:///etc/passwd", 0, "", ""},
        {"javascript:alert(1)", 0, "", ""},
        {"mailto:a@example.org", 0, "", ""},
        {"chm://Introduction", 0, "", "Introduction"},
    };
    for (const Case& c : cases) {
        plays = 0;
        Opened.clear();
        Topics.clear();
        window->HNewsClickRef(c.ref);
        // Lets anything the click has queued run before the results are read, so a late effect is
        // not missed or counted for the next row.
        QApplication::processEvents();
        EXPECT_EQ(plays, c.plays) << c.ref;
        EXPECT_EQ(Opened.empty() ? "" : Opened.front(), std::string(c.opened)) << c.ref;
        EXPECT_EQ(Topics.empty() ? "" : Topics.front(), std::string(c.topic)) << c.ref;
    }
    delete window;

    // A downloaded feed runs no command; its web links still open.
    WriteUserFeed(FetchedFeed);
    window = OpenWindow();
    ASSERT_TRUE(window && window->Fetched());
    plays = 0;
    Opened.clear();
    window->HNewsClickRef("cmd://Play");
    window->HNewsClickRef("https://example.org/x");
    QApplication::processEvents();
    EXPECT_EQ(plays, 0);
    // Comparing the whole vector also shows that the command link did not reach OpenNewsUrl.
    EXPECT_EQ(Opened, std::vector<std::string>{"https://example.org/x"});
}

TEST_F(News, WindowPlaceCheckBoxAndClosing) {
    Make();
    // The numbers are left, top, width and height. The place lies far off the screen, so the
    // window must come up at 0,0 while keeping its stored size of 300 by 200.
    Form->Store().WriteRegString("NewsModule", "Bounds", "-5000,-5000,300,200");
    QPointer<qv::TFNewsModule> window = OpenWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->pos(), QPoint(0, 0));
    EXPECT_EQ(window->size(), QSize(300, 200));
    EXPECT_EQ(window->HNews->geometry().size(), QSize(292, 176));
    EXPECT_TRUE(window->CBCancel->isChecked());
    // The box starts checked while News is on, and one click must turn the setting off both in the
    // form's values and in the store.
    window->CBCancel->click();
    EXPECT_FALSE(Form->Settings().Values().News);
    EXPECT_EQ(Form->Store().ReadRegBool("MainForm", "News", true), false);

    // A place different from the one at opening shows that the bounds are saved on closing and not
    // merely left as they were.
    window->move(40, 50);
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(window.data(), &deactivate);
    QApplication::processEvents();
    // processEvents does not deliver deferred deletions, so they are sent by hand. Only then does
    // the QPointer turn null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    EXPECT_EQ(Form->Store().ReadRegString("NewsModule", "Bounds", ""), "40,50,300,200");
}

TEST_F(News, WindowWithTwoItemsOneOpened) {
    Make();
    // The first description is in a CDATA section and the second is escaped, so both ways of
    // putting HTML into a feed are read.
    WriteUserFeed(R"(<?xml version="1.0"?>
<rss version="2.0"><channel><title>Quavertone news</title><description>What is new in the editor</description>
<item><title>Chord frames in the palette</title><pubDate>Mon, 14 Dec 2026 09:00:00 GMT</pubDate>
<description><![CDATA[<p>The guitar palette now shows <b>chord frames</b> for every key. Click a frame to put it above the note at the cursor.</p><ul><li>Frames follow the tuning.</li><li>Fingerings can be saved.</li></ul><p><a href="https://example.org/frames">Read more</a></p>]]></description>
<link>https://example.org/frames</link></item>
<item><title>Printing booklets</title><pubDate>Tue, 15 Dec 2026 09:00:00 GMT</pubDate>
<description>&lt;p&gt;Scores print as folded booklets.&lt;/p&gt;</description></item>
</channel></rss>
)");
    qv::TFNewsModule* window = OpenWindow();
    ASSERT_TRUE(window);
    const auto& list = window->HNews->Paragraphs();
    // Stays -1 when no toggle is found, which the assertion below catches before the value is used
    // as an index. The loop stops at the first toggle, so one item is opened and the other stays
    // as it was.
    int toggle = -1;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].Kind == qv::TRssPieceKind::Toggle) {
            toggle = static_cast<int>(i);
            break;
        }
    ASSERT_GE(toggle, 0);
    // The rectangle is in the coordinates of HNews, so the press is sent to that widget and not to
    // the window.
    const QPoint at = window->HNews->ParagraphRect(toggle).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, window->HNews->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(window->HNews, &press);
    EXPECT_TRUE(list[static_cast<size_t>(toggle)].Expanded);
    QApplication::processEvents();
    EXPECT_TRUE(qvtest::SaveShellGrab(*window, "news-window"));
}

// The fetcher program against a local HTTP server.
class NewsFetcher : public News {
protected:
    void SetUp() override {
        News::SetUp();
        Served = Folder / "files" / "served";
        fs::create_directories(Served);
        std::ofstream(Served / "feed.rss") << FetchedFeed;
        // 3 * 1024 * 1024 is 3145728 bytes, clearly over the fetcher's limit of 2 MB.
        std::ofstream(Served / "big.rss") << std::string(3 * 1024 * 1024, 'x');
        // Port 0 lets the system pick a free port. The probe is closed again so that the Python
        // server can bind to the number it got.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        Port = probe.serverPort();
        probe.close();
        // The http.server module serves its working directory, so feed.rss and big.rss are found
        // directly under the root of the address.
        Server.setWorkingDirectory(QString::fromStdString(Served.string()));
        Server.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        Server.start("python3", {"-m", "http.server", QString::number(Port), "--bind", "127.0.0.1"});
        ASSERT_TRUE(Server.waitForStarted(5000));
        // Python may take a while to start on a busy machine.
        bool up = false;
        QElapsedTimer waited;
        waited.start();
        // A started process does not yet mean an open port, so the loop tries to connect until it
        // succeeds. It gives up after about a minute, or at once when the server process has
        // ended.
        while (!up && waited.elapsed() < 60000 && Server.state() != QProcess::NotRunning) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, Port);
            up = socket.waitForConnected(200);
            if (!up) QThread::msleep(100);
        }
        ASSERT_TRUE(up) << "the local server did not start";
    }
    void TearDown() override {
        // The server runs until it is killed. Waiting for its end comes before the base class
        // cleans up, as its working directory lies in the test's folder.
        Server.kill();
        Server.waitForFinished(5000);
        News::TearDown();
    }
    std::string Address(const std::string& name) const {
        return "http://127.0.0.1:" + std::to_string(Port) + "/" + name;
    }
    // Runs the fetcher with the test's folders and no proxy; its exit code.
    int Fetch(const std::vector<std::string>& arguments) {
        QProcess fetcher;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy",
                                 "no_proxy", "NO_PROXY"})
            environment.remove(name);
        // The two XDG variables lead the fetcher's settings and data into the test's folder, where
        // ProgramIni() and Stored() look for them, and away from the user's own files.
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((Folder / "config").string()));
        environment.insert("XDG_DATA_HOME", QString::fromStdString((Folder / "data").string()));
        fetcher.setProcessEnvironment(environment);
        fetcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList list;
        for (const std::string& a : arguments) list << QString::fromStdString(a);
        fetcher.start(QString(QV_PROGRAM_DIR) + "/QuavertoneNews", list);
        EXPECT_TRUE(fetcher.waitForFinished(60000));
        // The tests tell the exit codes apart: 0 for done or nothing to do, 1 for a failed
        // download, 2 for a refused address. A crash gives -1, which matches none of them.
        return fetcher.exitStatus() == QProcess::NormalExit ? fetcher.exitCode() : -1;
    }
    // The settings file the fetcher writes (the program's own).
    fs::path ProgramIni() const { return Folder / "config" / "Quavertone" / "Quavertone7" / "Quavertone7.ini"; }
    fs::path Stored() const { return Folder / "data" / "Quavertone" / "Quavertone7" / "News" / "tessaline_news.rss"; }

    fs::path Served;
    quint16 Port = 0;
    QProcess Server;
};

TEST_F(NewsFetcher, StoresTheFeedAndSetsTheFlag) {
    // Without an address (the build has no feed of the maker's) nothing happens.
    EXPECT_EQ(Fetch({}), 0);
    // The exit code of 0 would also fit a successful fetch, so the missing files are what shows
    // that nothing was done.
    EXPECT_FALSE(fs::exists(Stored()));
    EXPECT_FALSE(fs::exists(ProgramIni()));

    ASSERT_EQ(Fetch({Address("feed.rss")}), 0);
    EXPECT_EQ(ReadText(Stored()), FetchedFeed);
    EXPECT_NE(ReadText(ProgramIni()).find("NewsExists=true"), std::string::npos);

    // A body over 2 MB and a missing page leave the stored feed as it was.
    EXPECT_EQ(Fetch({Address("big.rss")}), 1);
    EXPECT_EQ(Fetch({Address("missing.rss")}), 1);
    EXPECT_EQ(ReadText(Stored()), FetchedFeed);
    // The feed must be the only file in the folder, so a failed download may not leave a partial
    // or temporary file behind.
    for (const auto& entry : fs::directory_iterator(Stored().parent_path()))
        EXPECT_EQ(entry.path().filename(), "tessaline_news.rss");

    // Plain http to another host, and other schemes, are refused before
    // any connection.
    for (const char* refused : {"http://example.org/feed.rss", "http://10.255.255.1:9/feed.rss",
                                "ftp://127.0.0.1/feed.rss", "file:///etc/hostname", "not an address"})
        EXPECT_EQ(Fetch({refused}), 2) << refused;

    // The editor, with DisplayNews on, shows what was fetched and clears the flag.
    Make(ProgramIni());
    // This form uses the very file the fetcher wrote, so the flag passes from one program to the
    // other as in real use.
    Form->Settings().SetDisplayNews(true);
    Form->CheckNews();
    auto* window = dynamic_cast<qv::TFNewsModule*>(Form->NewsWindow.data());
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->Fetched());
    EXPECT_FALSE(Form->ReadNewsExists());
}

} // namespace
