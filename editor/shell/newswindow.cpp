/*
 * Shows the news feed in a small window and decides when news is fetched and announced.
 * ConnectNews comes first: it makes the action, its menu entry and tool bar button, and hangs
 * CheckNews on the main timer. CheckNews either triggers the action or starts the fetcher, a
 * separate process, with the NewsExists entry in the settings file as the signal that news is
 * there. The action builds a TFNewsModule, whose LoadNews picks the feed and records in FFetched
 * where it came from. HNewsClickRef later relies on that to decide whether a link may run a
 * command.
 */
#include "editor/shell/newswindow.h"

#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/language/languageswitch.h"
#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "controls/messageblock.h"
#include "controls/rssreader.h"
#include "controls/common/imagelist.h"
#include "editor/shell/programmodule.h"
#include "playback/dialogs/dialogservices.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include <cmath>
#include <exception>

namespace qv {

namespace {

const char* const NewsSection = "NewsModule";
// The window's background (the form's colour 15855340).
const QColor NewsBackground(0xEC, 0xEE, 0xF1);
// How long the news button flashes after start, in milliseconds.
constexpr uint32_t NewsFlashTime = 10000;
// The main commands a shipped news text may run.
constexpr const char* NewsCommands[] = {"New", "Open", "Print", "Preview", "Play", "Record"};

bool StartsWithNoCase(const QString& text, const char* prefix) {
    return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

// Wraps work called from Qt slots and the reader's callback, so that no exception reaches the
// event loop. Because of noexcept, an exception thrown by the message box itself would end the
// program.
template <class TWork> void NewsGuarded(const char* caption, TWork&& work) noexcept {
    try {
        work();
    } catch (const std::exception& error) {
        ShowMessageBlock(caption, error.what(), 0, nullptr, nullptr, mbOk);
    } catch (...) {
        ShowMessageBlock(caption, "Unexpected error.", 0, nullptr, nullptr, mbOk);
    }
}

// The days since 30 December 1899 of a date (the settings' date-time).
double SettingsDays(const QDate& date) { return static_cast<double>(QDate(1899, 12, 30).daysTo(date)); }

// The tool bar picture of the news button: a folded newspaper.
QImage NewsPicture() {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so it is cleared before anything is drawn.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(QColor(0x40, 0x40, 0x40));
    painter.setBrush(Qt::white);
    painter.drawRect(2, 2, 11, 12);
    painter.fillRect(4, 4, 8, 3, QColor(0x20, 0x40, 0xA0));
    // Draws two lines of text, at y = 9 and y = 11; the next step, 13, is past the limit.
    for (int y = 9; y <= 12; y += 2) painter.drawLine(4, y, 11, y);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawLine(14, 4, 14, 14);
    return image;
}

// Never returns an empty code: without a language object, or when it has no code set, "ENU" is
// used.
std::string InterfaceCode() {
    TECLanguage* language = LanguageInstance();
    const std::string code = language ? language->GetLanguage() : std::string();
    return code.empty() ? "ENU" : code;
}

} // namespace

std::string NewsFeedIn(const std::string& folder, const std::string& code) {
    const std::string file = LanguageFileName(TQVLanguageFamily::NewsFeed, code, folder);
    // The name is returned only if it is an existing file, so callers can take an empty string to
    // mean that this folder has no feed.
    return QFileInfo(QString::fromStdString(file)).isFile() ? file : std::string();
}

// --- the window --------------------------------------------------------------------------

TFNewsModule::TFNewsModule(TFProgramModule& main) : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), FMain(main) {
    setObjectName("FNewsModule");
    // Closing frees the window, so it must be created with new and not used after it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("  Latest News ");
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, NewsBackground);
    setPalette(colours);
    resize(409, 284);

    HNews = new TECRssReader(this);
    HNews->setObjectName("HNews");
    HNews->SetParagraph(8);
    HNews->SetAutosize(false);
    HNews->OnClickRef = [this](TECRssReader*, const std::string& ref) {
        NewsGuarded("Latest News", [&] { HNewsClickRef(ref); });
    };
    SNews = new QFrame(this);
    SNews->setObjectName("SNews");
    SNews->setFrameShape(QFrame::HLine);
    SNews->setFrameShadow(QFrame::Plain);
    SNews->setStyleSheet("color: #a0a0a0");
    CBCancel = new QCheckBox("Get news", this);
    CBCancel->setObjectName("CBCancel");
    QObject::connect(CBCancel, &QCheckBox::clicked, this, [this] { NewsGuarded("Latest News", [&] { CBCancelClick(); }); });
    FLNews = CreateFormLanguage(this, "FNewsModule");
    if (FLNews) FLNews->Loaded();
    ApplyFormSkin(this, 3);

    // On the main form's screen, beside its top right corner, unless a
    // place was stored.
    const QScreen* screen = FMain.screen() ? FMain.screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // Centres the window in the area free of task bars: 1920 by 1040 with a window of 409 by
        // 284 gives an offset of 755 and 378. On a smaller screen the offset stops at 0, which
        // keeps the top left corner in view.
        move(area.left() + std::max(0, (area.width() - width()) / 2), area.top() + std::max(0, (area.height() - height()) / 2));
    }
    // Comes after the move, so that a stored place replaces the centred one.
    RestoreBounds(*this, FMain.Store().ReadRegString(NewsSection, "Bounds", std::string()), true);
    // setChecked does not emit clicked, so loading the option here does not write it back to the
    // settings.
    CBCancel->setChecked(FMain.Settings().Values().News);
    LayoutControls();
}

// Covers a window deleted without being closed, as when no feed is found. It goes through FMain,
// so the main form must outlive this window.
TFNewsModule::~TFNewsModule() { WriteBounds(); }

void TFNewsModule::WriteBounds() { FMain.Store().WriteRegString(NewsSection, "Bounds", WindowBounds(*this)); }

// Places everything from the bottom edge up. At a height of 284 the reader covers rows 2 to 261,
// the line lies at 264 and the check box starts at 267. The lower limit of 1 keeps sizes positive
// in a tiny window.
void TFNewsModule::LayoutControls() {
    const int w = width(), h = height();
    HNews->setGeometry(4, 2, std::max(1, w - 8), std::max(1, h - 24));
    SNews->setGeometry(5, h - 20, std::max(1, w - 10), 1);
    CBCancel->setGeometry(6, h - 17, std::max(1, w - 12), 16);
}

void TFNewsModule::resizeEvent(QResizeEvent*) { LayoutControls(); }

bool TFNewsModule::LoadNews() {
    const std::string code = InterfaceCode();
    std::string file = NewsFeedIn(TFProgramModule::UserDataFolder(), code);
    // Must be set before the fallback below fills in the shipped file, or that feed would count as
    // fetched and lose its commands.
    FFetched = !file.empty();
    if (file.empty()) file = NewsFeedIn(FMain.ProgramFolder(), code);
    if (file.empty()) return false;
    HNews->SetFileName(file);
    return true;
}

void TFNewsModule::HNewsClickRef(const std::string& reference) {
    const QString ref = QString::fromStdString(reference).trimmed();
    if (StartsWithNoCase(ref, "chm://")) {
        // Both prefixes are six characters long, so mid(6, 100) is what follows them, cut to at
        // most 100 characters.
        ShowHelpTopic(ref.mid(6, 100).toStdString());
        return;
    }
    if (StartsWithNoCase(ref, "cmd://")) {
        // A fetched feed is downloaded text: it runs no command.
        if (FFetched) return;
        const QString name = ref.mid(6, 100);
        QAction* actions[] = {FMain.ANew, FMain.AOpen, FMain.APrint, FMain.APreview, FMain.APlay, FMain.ARecord};
        for (size_t i = 0; i < std::size(NewsCommands); ++i) {
            if (name.compare(QLatin1String(NewsCommands[i]), Qt::CaseInsensitive) != 0) continue;
            // The command runs after this click has been handled.
            QPointer<QAction> action = actions[i];
            // The main form is the timer's context, not this window, so the command still runs if
            // the window has closed by then. Whether the action exists and is enabled is tested
            // only at that moment.
            QTimer::singleShot(0, &FMain, [action] {
                if (action && action->isEnabled()) action->trigger();
            });
            return;
        }
        // An unknown command name ends here and is not tried as a web address.
        return;
    }
    // Web addresses go to the browser; other references are not opened.
    const QUrl url(ref, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return;
    const QString scheme = url.scheme().toLower();
    if (scheme != "http" && scheme != "https") return;
    if (FMain.OpenNewsUrl) FMain.OpenNewsUrl(url);
}

void TFNewsModule::CBCancelClick() { FMain.Settings().SetNews(CBCancel->isChecked()); }

bool TFNewsModule::event(QEvent* event) {
    // The timer has this window as its context, so the queued close is dropped if the window is
    // freed first.
    if (event->type() == QEvent::WindowDeactivate && isVisible()) {
        // Closing from inside the deactivation is left to the event loop.
        QTimer::singleShot(0, this, [this] { close(); });
    }
    return QWidget::event(event);
}

void TFNewsModule::closeEvent(QCloseEvent* event) {
    WriteBounds();
    event->accept();
}

// --- the main form's part ----------------------------------------------------------------

std::string TFProgramModule::UserDataFolder() {
    // The data folder of organisation "Quavertone", application
    // "Quavertone7", whatever names the running application carries (the
    // fetcher is a program of its own).
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString() +
           "/Quavertone/Quavertone7/";
}

void TFProgramModule::ConnectNews() {
    // A second call does nothing; otherwise the menu entries and the timer connection would be
    // doubled.
    if (ANews) return;
    ANews = new QAction("Latest News", this);
    ANews->setObjectName("ANews");
    QObject::connect(ANews, &QAction::triggered, this, [this] { NewsGuarded("Latest News", [&] { ANewsExecute(); }); });
    // This and OpenNewsUrl are replaceable hooks, but they are assigned here, so another handler
    // must be set after ConnectNews. A program that is not there or not executable is skipped
    // without a message.
    StartNewsFetcher = [](const std::string& program) {
        if (QFileInfo(QString::fromStdString(program)).isExecutable())
            QProcess::startDetached(QString::fromStdString(program), {});
    };
    OpenNewsUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };

    // The Help menu (made here when no one made it before).
    TECMenuItem* bar = MMProgramModule->Item();
    TECMenuItem* help = nullptr;
    for (int i = 0; i < bar->GetCount(); ++i)
        if (bar->GetItem(i)->objectName() == "MIHelp") help = bar->GetItem(i);
    bar->BeginUpdate();
    if (!help) {
        help = bar->AddNew("&Help");
        help->setObjectName("MIHelp");
    }
    MINews = help->AddNew(ANews->text());
    MINews->setObjectName("MINews");
    MINews->SetAction(ANews);
    bar->EndUpdate();

    TECMenuItem* fileBar = MTFile->Item();
    fileBar->BeginUpdate();
    MITNews = fileBar->AddNew(ANews->text());
    MITNews->setObjectName("MITNews");
    MITNews->SetAction(ANews);
    if (TECImageList* images = MTFile->Images()) {
        MITNews->SetImage(images->Add(NewsPicture()));
        MITNews->SetAlignment(TECAlignment::taCenter);
        MITNews->SetShowHint(true);
    }
    fileBar->EndUpdate();

    FSettings.Hooks.UpdateNewsButton = [this] { UpdateNewsButton(); };
    if (FLanguageSwitch) FLanguageSwitch->OnUpdateNewsButton = [this] { UpdateNewsButton(); };
    // Start of the flashing period that CheckNews measures.
    FNewsTick = TickCount();
    UpdateNewsButton();
    // After the timer's own work: the check runs at the end of every tick.
    QObject::connect(MainTimer, &QTimer::timeout, this, [this] {
        try {
            CheckNews();
        } catch (...) {
            ReportCurrentFailure("the news check");
        }
    });
}

void TFProgramModule::UpdateNewsButton() {
    // The button follows the action's visibility, and the bars are sized afterwards because their
    // contents may have changed.
    if (MITNews) MITNews->SetVisible(ANews && ANews->isVisible());
    SizeToolBars();
}

bool TFProgramModule::ReadNewsExists() {
    // A settings object of its own reads the file again when another
    // process changed it.
    const QSettings file(QString::fromStdString(FStore.FileName()), QSettings::IniFormat);
    // Accepts "true" in any case or a nonzero number: "1" and "-1" count as set, while "0", an
    // empty entry and "yes" do not.
    const QString text = file.value("MainForm/NewsExists").toString().trimmed();
    if (text.compare("true", Qt::CaseInsensitive) == 0) return true;
    bool ok = false;
    const int number = text.toInt(&ok);
    return ok && number != 0;
}

void TFProgramModule::ANewsExecute() {
    // Opening the news ends the flashing for the rest of the run, even if no feed is found below.
    FNewsFlashOver = true;
    if (MITNews) MITNews->Blink(true);
    auto* window = new TFNewsModule(*this);
    if (!window->LoadNews()) {
        // The window was never shown, so no close will free it and it is deleted by hand.
        // NewsWindow is set only for a window that has a feed.
        delete window;
        return;
    }
    NewsWindow = window;
    window->show();
    window->raise();
    // The window closes on losing activation, so it has to be activated first.
    window->activateWindow();
}

void TFProgramModule::CheckNews() {
    const uint32_t now = TickCount();
    // The news button flashes for a while after start while news waits.
    if (MITNews) {
        // With FNewsTick at 5000, a tick at 14999 still flashes and one at 15000 goes to the other
        // branch, which stops a button that is still blinking.
        if (FNewsPending && !FNewsFlashOver && now - FNewsTick < NewsFlashTime) MITNews->Blink(false);
        else if (MITNews->BlinkCount() != 0) MITNews->Blink(true);
    }
    const TQVSettingsValues& values = FSettings.Values();
    // 1. News arrived and is to be shown by itself: once per arrival.
    if (values.DisplayNews && ReadNewsExists()) {
        // Cleared before the action runs, or later ticks would find the same arrival and open the
        // window again.
        FStore.WriteRegBool("MainForm", "NewsExists", false);
        if (ANews) ANews->trigger();
        // Read back from the file instead of assumed false, as the fetcher may have set it again.
        // The fetcher's own check waits for the next tick.
        FNewsPending = ReadNewsExists();
        return;
    }
    // 2. - 3. The fetcher: at most once per run and per day.
    if (!values.News || FNewsFetchStarted) return;
    const QDate today = NewsToday ? NewsToday() : QDate::currentDate();
    // Without an entry the last fetch counts as 10000 days ago, so one is due at once.
    const double last = FStore.ReadRegDateTime("News", "Last", SettingsDays(today) - 10000);
    // Compares whole days: a stored 45000.75 becomes 45000, so day 45000 does not fetch and day
    // 45001 does.
    if (!(SettingsDays(today) > std::floor(last))) return;
    // Set before the start, so a start that throws is not repeated on every tick. The date below
    // is then not written, and the next run tries again.
    FNewsFetchStarted = true;
    if (StartNewsFetcher) StartNewsFetcher(NewsFetcherProgram());
    FStore.WriteRegDateTime("News", "Last", SettingsDays(today));
    FNewsPending = ReadNewsExists();
}

} // namespace qv
