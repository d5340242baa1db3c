// The HTML pane: a web view that goes only where a book may go (http, https
// and files inside the book's folder), gives remote pages no file access,
// opens no windows and offers the pages no channel into the program.
#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class QWebEngineView;

namespace qv {

// Whether the program runs as root.
bool RunsAsRoot();
// Whether the browser engine would refuse to start for a program that runs
// as root (`asRoot`): its sandbox does not run there, and the engine ends the
// whole program. Only the user's own choice to run it without the sandbox
// (QTWEBENGINE_DISABLE_SANDBOX=1, or --no-sandbox in
// QTWEBENGINE_CHROMIUM_FLAGS) lets it start; the program never makes that
// choice itself.
bool WebEngineRefusesToStart(bool asRoot);

class TQVViewerBrowser : public QWidget {
public:
    TQVViewerBrowser(const QString& bookFolder, QWidget* parent = nullptr);
    ~TQVViewerBrowser() override;
    // Goes to an allowed address; an invalid one shows an empty page.
    void Navigate(const QUrl& url);
    QUrl Url() const { return FUrl; }
    // Back to the page shown before the last link the reader followed
    // (Alt+Left and Backspace in the pane); false when there is none.
    bool GoBack();
    // The page of the last Navigate again, when a link led elsewhere.
    void ShowOwnPage();
    QWebEngineView* View() const { return FView; }
    // A link of the shown page that was followed and leads out of the book
    // (a file outside its folder, a scheme other than http and https): the
    // pane stays, and the form says so.
    std::function<void(const QUrl& url)> OnLinkRefused;
    // A link the reader followed to a file inside the book: true when the
    // form takes it (the pane stays as it is), false when the page goes there.
    std::function<bool(const QUrl& url)> OnLinkInBook;

private:
    QString FBookFolder;
    QUrl FUrl;
    QWebEngineView* FView = nullptr;
};

} // namespace qv
