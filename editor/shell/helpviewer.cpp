#include "editor/shell/helpviewer.h"

#include "controls/common/toolwindows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

namespace qv {

namespace {

constexpr size_t MaxHelpName = 100;

bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

const char* const NotFoundPage =
    "<html><body><h2>Page not found</h2>"
    "<p>This help topic is not part of the help. Open the <a href=\"Introduction.htm\">Introduction</a> "
    "to find your way.</p></body></html>";

} // namespace

bool IsPlainHelpName(std::string_view name) {
    if (name.empty() || name.size() > MaxHelpName) return false;
    bool partStart = true;
    for (char c : name) {
        if (c == '/') {
            if (partStart) return false; // a leading "/" or "//"
            partStart = true;
        } else if (IsNameCharacter(c)) {
            partStart = false;
        } else {
            return false; // ".", blanks, "\", ":" and every byte past ASCII
        }
    }
    return !partStart; // no closing "/"
}

std::string HelpTreeFolder(const std::string& programFolder, const std::string& code) {
    std::string folder = programFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::error_code error;
    if (IsPlainHelpName(code) && code.find('/') == std::string::npos &&
        std::filesystem::is_regular_file(folder + "Help/" + code + "/Introduction.htm", error))
        return folder + "Help/" + code + "/";
    return folder + "Help/" + (code == "UKR" ? "RUS" : "ENU") + "/";
}

bool HelpTreeExists(const std::string& programFolder) {
    std::error_code error;
    std::string folder = programFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return std::filesystem::is_regular_file(folder + "Help/ENU/Introduction.htm", error);
}

// --- TQVHelpBrowser ---------------------------------------------------------------------------

TQVHelpBrowser::TQVHelpBrowser(QWidget* parent) : QTextBrowser(parent) {
    setObjectName("HBViewer");
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

void TQVHelpBrowser::SetRoot(const QString& root) {
    const QString canonical = QFileInfo(root).canonicalFilePath();
    FRoot = canonical;
    while (FRoot.endsWith('/') && FRoot.size() > 1) FRoot.chop(1);
}

QUrl TQVHelpBrowser::NotFoundUrl() { return QUrl(QStringLiteral("qvhelp:notfound")); }

QString TQVHelpBrowser::TreeFile(const QUrl& url) const {
    if (FRoot.isEmpty() || !url.isLocalFile()) return QString();
    // The real file, links resolved, must lie inside the tree.
    const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
    if (file.isEmpty() || !file.startsWith(FRoot + '/')) return QString();
    return file;
}

// What a resource that is refused or cannot be read stands in for. The
// text document reads a file itself when it is given no value, and shows
// the file a picture names when it is given an empty picture: a refused
// picture is one transparent pixel, a refused page or style sheet empty text.
static QVariant RefusedResource(int type) {
    if (type == QTextDocument::ImageResource) {
        QImage blank(1, 1, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        return blank;
    }
    if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource)
        return QString(QLatin1String(""));
    return QByteArray("");
}

QVariant TQVHelpBrowser::loadResource(int type, const QUrl& name) {
    if (name == NotFoundUrl()) return QString::fromLatin1(NotFoundPage);
    // Relative references are resolved against the page shown.
    const QUrl url = name.isRelative() ? source().resolved(name) : name;
    const QString file = TreeFile(url);
    if (file.isEmpty()) return RefusedResource(type);
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return RefusedResource(type);
    const QByteArray bytes = in.read(8 * 1024 * 1024);
    if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource)
        return QString::fromUtf8(bytes);
    return bytes;
}

// --- TFHelpViewer -----------------------------------------------------------------------------

// A dialog-type window (not modal): the window manager keeps it above the
// window it stands on, where a plain window could open below the main window.
TFHelpViewer::TFHelpViewer(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint) {
    setObjectName("FHelpViewer");
    setWindowTitle(QStringLiteral("Quavertone Help"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(720, 560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    auto* buttons = new QHBoxLayout;
    BBack = new QToolButton(this);
    BBack->setObjectName("BBack");
    BBack->setText(QStringLiteral("Back"));
    BBack->setArrowType(Qt::LeftArrow);
    BBack->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    BForward = new QToolButton(this);
    BForward->setObjectName("BForward");
    BForward->setText(QStringLiteral("Forward"));
    BForward->setArrowType(Qt::RightArrow);
    BForward->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    buttons->addWidget(BBack);
    buttons->addWidget(BForward);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    HBViewer = new TQVHelpBrowser(this);
    layout->addWidget(HBViewer, 1);
    BBack->setEnabled(false);
    BForward->setEnabled(false);
    connect(HBViewer, &QTextBrowser::backwardAvailable, BBack, &QWidget::setEnabled);
    connect(HBViewer, &QTextBrowser::forwardAvailable, BForward, &QWidget::setEnabled);
    connect(BBack, &QToolButton::clicked, HBViewer, &QTextBrowser::backward);
    connect(BForward, &QToolButton::clicked, HBViewer, &QTextBrowser::forward);
    // Escape closes the viewer, wherever its keyboard is.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    connect(HBViewer, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        try {
            LinkClicked(url);
        } catch (...) {
            // A link that cannot be followed leaves the page as it is.
        }
    });
}

void TFHelpViewer::SetOwnerWindow(QWidget* owner) {
    QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    QWidget* top = owner ? owner->window() : nullptr;
    if (!top || top == this) top = main;
    if (FOwner) disconnect(FOwner, nullptr, this, nullptr);
    FOwner = nullptr;
    if (!top) return;
    // Both windows need their native windows before the one can stand on
    // the other (a window made later would take its parent's instead).
    top->winId();
    winId();
    QWindow* ownerWindow = top->windowHandle();
    if (!ownerWindow || !windowHandle()) return;
    const bool moved = windowHandle()->transientParent() != ownerWindow;
    windowHandle()->setTransientParent(ownerWindow);
    FOwner = ownerWindow;
    // The window system takes the new owner when the window is shown: a
    // shown viewer is shown again (where it is).
    if (moved && isVisible()) {
        hide();
        show();
    }
    if (top == main) return;
    // The dialog goes: the viewer stays, above the main window again.
    connect(ownerWindow, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible) FollowOwner();
    });
    connect(ownerWindow, &QObject::destroyed, this, [this] { FollowOwner(); });
}

void TFHelpViewer::FollowOwner() { SetOwnerWindow(nullptr); }

void TFHelpViewer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Where tool windows open, clear of the main window's menus; shown
    // again, where the user left it.
    if (!event->spontaneous()) PlaceToolWindow(*this);
}

bool TFHelpViewer::ShowTopic(const std::string& root, const std::string& topic, QWidget* asking) {
    SetOwnerWindow(asking);
    HBViewer->SetRoot(QString::fromStdString(root));
    QUrl target = TQVHelpBrowser::NotFoundUrl();
    if (IsPlainHelpName(topic)) {
        const QUrl page = QUrl::fromLocalFile(QString::fromStdString(root) + '/' + QString::fromStdString(topic) +
                                              QStringLiteral(".htm"));
        if (!HBViewer->TreeFile(page).isEmpty()) target = QUrl::fromLocalFile(HBViewer->TreeFile(page));
    }
    HBViewer->setSource(target, QTextDocument::HtmlResource);
    if (!isVisible()) show();
    raise();
    activateWindow();
    return target != TQVHelpBrowser::NotFoundUrl();
}

std::string TFHelpViewer::ShownTopic() const {
    const QString file = HBViewer->TreeFile(HBViewer->source());
    if (file.isEmpty() || !file.endsWith(QStringLiteral(".htm"))) return std::string();
    return file.mid(HBViewer->Root().size() + 1).chopped(4).toStdString();
}

void TFHelpViewer::LinkClicked(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (OpenUrl && !url.host().isEmpty()) OpenUrl(url);
        return;
    }
    // A place on the page shown.
    if (url.isRelative() && url.path().isEmpty() && url.hasFragment()) {
        HBViewer->scrollToAnchor(url.fragment());
        return;
    }
    // Another page of the tree: a relative reference, checked by name.
    if (!url.isRelative() && scheme != QLatin1String("file")) return;
    const QUrl resolved = HBViewer->source().isLocalFile() ? HBViewer->source().resolved(url)
                                                           : QUrl::fromLocalFile(HBViewer->Root() + '/').resolved(url);
    const QString file = HBViewer->TreeFile(resolved);
    QString topic = file.mid(HBViewer->Root().size() + 1);
    if (file.isEmpty() || !topic.endsWith(QStringLiteral(".htm")) ||
        !IsPlainHelpName(topic.chopped(4).toStdString())) {
        HBViewer->setSource(TQVHelpBrowser::NotFoundUrl(), QTextDocument::HtmlResource);
        return;
    }
    QUrl target = QUrl::fromLocalFile(file);
    if (resolved.hasFragment()) target.setFragment(resolved.fragment());
    HBViewer->setSource(target, QTextDocument::HtmlResource);
}

} // namespace qv
