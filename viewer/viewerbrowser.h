// The HTML pane: a web view that goes only where a book may go (http, https
// and files inside the book's folder), gives remote pages no file access,
// opens no windows and offers the pages no channel into the program.
#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

class QWebEngineView;

namespace qv {

class TQVViewerBrowser : public QWidget {
public:
    TQVViewerBrowser(const QString& bookFolder, QWidget* parent = nullptr);
    ~TQVViewerBrowser() override;
    // Goes to an allowed address; an invalid one shows an empty page.
    void Navigate(const QUrl& url);
    QUrl Url() const { return FUrl; }
    QWebEngineView* View() const { return FView; }

private:
    QString FBookFolder;
    QUrl FUrl;
    QWebEngineView* FView = nullptr;
};

} // namespace qv
