// The HTML pane on Qt WebEngine, with its own off-the-record profile.
#include "viewer/viewerbrowser.h"

#include "viewer/bookpaths.h"

#include <QKeySequence>
#include <QMetaObject>
#include <QShortcut>
#include <QStringList>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineHistory>
#include <QWebEngineView>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace qv {

namespace {

// Every request of the pane: http and https, and files of the book asked
// for by a file page.
class TBookRequests : public QWebEngineUrlRequestInterceptor {
public:
    TBookRequests(QString folder, QObject* parent) : QWebEngineUrlRequestInterceptor(parent), FFolder(std::move(folder)) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QString initiator = info.initiator().scheme().toLower();
        const QString firstParty = info.firstPartyUrl().scheme().toLower();
        const bool fromRemote = initiator == "http" || initiator == "https" || firstParty == "http" || firstParty == "https";
        if (!BookUrlAllowed(FFolder, info.requestUrl(), fromRemote)) info.block(true);
    }

private:
    QString FFolder;
};

class TBookPage : public QWebEnginePage {
public:
    TBookPage(QString folder, QWebEngineProfile* profile, TQVViewerBrowser& browser, QObject* parent)
        : QWebEnginePage(profile, parent), FFolder(std::move(folder)), FBrowser(browser) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (url.scheme() == "about") return true;
        if (BookUrlAllowed(FFolder, url, false)) {
            const bool followed = type == NavigationTypeLinkClicked && isMainFrame && url.isLocalFile();
            return !(followed && FBrowser.OnLinkInBook && FBrowser.OnLinkInBook(url));
        }
        // A link the reader followed is answered; what a page loads by
        // itself is refused quietly.
        if (type == NavigationTypeLinkClicked && isMainFrame && FBrowser.OnLinkRefused) {
            const QUrl refused = url;
            QMetaObject::invokeMethod(
                &FBrowser, [browser = &FBrowser, refused] { if (browser->OnLinkRefused) browser->OnLinkRefused(refused); },
                Qt::QueuedConnection);
        }
        return false;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    QString FFolder;
    TQVViewerBrowser& FBrowser;
};

} // namespace

bool RunsAsRoot() {
#ifdef Q_OS_UNIX
    return geteuid() == 0;
#else
    return false;
#endif
}

bool WebEngineRefusesToStart(bool asRoot) {
    if (!asRoot) return false;
    if (qEnvironmentVariableIntValue("QTWEBENGINE_DISABLE_SANDBOX") == 1) return false;
    const QStringList flags =
        qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(' ', Qt::SkipEmptyParts);
    return !flags.contains(QStringLiteral("--no-sandbox"));
}

TQVViewerBrowser::TQVViewerBrowser(const QString& bookFolder, QWidget* parent) : QWidget(parent), FBookFolder(bookFolder) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* profile = new QWebEngineProfile(this);
    profile->setUrlRequestInterceptor(new TBookRequests(bookFolder, profile));
    QWebEngineSettings* settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    FView = new QWebEngineView(this);
    FView->setPage(new TBookPage(bookFolder, profile, *this, FView));
    layout->addWidget(FView);
    // Back as a browser goes back; a text field of the page keeps its
    // Backspace (the engine takes the key there before any shortcut).
    for (const QKeySequence& keys : {QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::Key_Backspace)}) {
        auto* back = new QShortcut(keys, this);
        back->setContext(Qt::WidgetWithChildrenShortcut);
        connect(back, &QShortcut::activated, this, [this] { GoBack(); });
    }
}

TQVViewerBrowser::~TQVViewerBrowser() {
    // The page goes before its profile.
    delete FView;
}

bool TQVViewerBrowser::GoBack() {
    if (!FView->history()->canGoBack()) return false;
    FView->back();
    return true;
}

void TQVViewerBrowser::ShowOwnPage() {
    // Not while the page itself is on its way.
    if (!FUrl.isValid() || FView->url() == FUrl || FView->page()->requestedUrl() == FUrl) return;
    FView->setUrl(FUrl);
}

void TQVViewerBrowser::Navigate(const QUrl& url) {
    FUrl = url;
    FView->setUrl(url.isValid() ? url : QUrl(QStringLiteral("about:blank")));
}

} // namespace qv
