// The program's help: a tree of HTML pages per interface language in the
// program folder, Help/<code>/, shown in one non-modal help viewer window.
// A topic is the page Topic + ".htm" of the tree (topics may name a folder
// of the tree: "References/NewComposition"); the contents are
// "Introduction". The viewer loads nothing from outside the tree: web
// links go to the desktop's browser through OpenUrl, other links are
// ignored.
#pragma once

#include <QTextBrowser>
#include <QPointer>
#include <QUrl>
#include <QWindow>
#include <QWidget>

#include <functional>
#include <string>
#include <string_view>

class QToolButton;

namespace qv {

// A name a link, a script or a caller may hand to the help: letters, digits,
// "_" and "-", with "/" between folder names, at most 100 characters.
// Anything else ("..", an absolute path, a scheme, blanks) is refused.
bool IsPlainHelpName(std::string_view name);

// The help tree of a language: programFolder + "Help/" + code + "/" when
// that folder holds "Introduction.htm"; else the Russian tree for "UKR" and
// the English one for every other code (not checked further).
std::string HelpTreeFolder(const std::string& programFolder, const std::string& code);

// True when the program folder holds the English help tree.
bool HelpTreeExists(const std::string& programFolder);

// The page browser: pages and pictures come only from the tree's folder.
class TQVHelpBrowser : public QTextBrowser {
public:
    explicit TQVHelpBrowser(QWidget* parent = nullptr);
    // The tree pages are taken from; an empty root loads nothing.
    void SetRoot(const QString& root);
    const QString& Root() const { return FRoot; }
    // The file of the tree a link or source names, or empty when it lies
    // outside the tree or is not a plain local file reference.
    QString TreeFile(const QUrl& url) const;
    // The address of the page shown for a topic that is refused or missing.
    static QUrl NotFoundUrl();

    QVariant loadResource(int type, const QUrl& name) override;

private:
    QString FRoot; // canonical, without a closing "/"
};

class TFHelpViewer : public QWidget {
public:
    explicit TFHelpViewer(QWidget* parent = nullptr);

    // Shows the topic of the tree at `root` (a plain name, without ".htm"),
    // or the not-found page; raises the window. False for the not-found page.
    // `asking` is the window that asked (a dialog open over the main window):
    // the viewer stands above it and takes input while it is open, and goes
    // back to standing above the main window once it closes.
    bool ShowTopic(const std::string& root, const std::string& topic, QWidget* asking = nullptr);
    // The topic shown ("References/NewComposition"), empty for the not-found page.
    std::string ShownTopic() const;

    TQVHelpBrowser* HBViewer = nullptr;
    QToolButton* BBack = nullptr;
    QToolButton* BForward = nullptr;
    // Web addresses of the pages' links (http and https only reach it).
    std::function<void(const QUrl& url)> OpenUrl;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LinkClicked(const QUrl& url);
    // Stands the window above `owner`'s window (the parent's when none).
    void SetOwnerWindow(QWidget* owner);
    void FollowOwner();
    QPointer<QWindow> FOwner;
};

} // namespace qv
