// The places a book's elements may reach.
#include "viewer/bookpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>
#include <QStringList>

namespace qv {

namespace {

QString CanonicalFolder(const QString& bookFolder) {
    // Empty when the folder does not exist, which InsideBookFolder takes as "nothing is inside".
    const QString canonical = QFileInfo(bookFolder).canonicalFilePath();
    return canonical.isEmpty() ? QString() : canonical;
}

bool HasParentSegment(const QString& path) {
    // Backslashes count as separators, so "a\..\b" is caught on every platform. Whole segments are
    // compared: a name like "a..b" passes.
    const QStringList parts = QString(path).replace('\\', '/').split('/');
    return parts.contains(QStringLiteral(".."));
}

QString LocalFileInside(const QString& bookFolder, const QString& path, bool allowAbsolute,
                        TBookFileState& state) {
    // The bare returns below mean refused; each other outcome sets the state before it returns.
    state = TBookFileState::Refused;
    if (path.isEmpty()) {
        state = TBookFileState::Missing;
        return {};
    }
    if (HasParentSegment(path)) return {};
    // A leading backslash counts as absolute even where Qt sees an ordinary file name in it.
    const bool absolute = QDir::isAbsolutePath(path) || path.startsWith('\\');
    if (absolute && !allowAbsolute) return {};
    // A relative path starts at the book's folder, not at the program's working directory.
    const QString full = absolute ? path : QDir(bookFolder).filePath(path);
    const QFileInfo info(full);
    if (info.exists() && !info.isFile() && !info.isDir()) {
        // Never read: a pipe would wait for a writer, a device never ends.
        if (InsideBookFolder(bookFolder, info.canonicalFilePath())) state = TBookFileState::Special;
        return {};
    }
    if (!info.exists() || !info.isFile()) {
        // Reports a folder or a missing file before the inside test, so these two states say
        // nothing about where the path lies.
        state = info.isDir() ? TBookFileState::Folder : TBookFileState::Missing;
        return {};
    }
    const QString canonical = info.canonicalFilePath();
    // The canonical path has its symbolic links resolved, so a link in the book's folder that
    // points elsewhere is refused. The same resolved path is returned, and the caller opens what
    // was tested.
    if (!InsideBookFolder(bookFolder, canonical)) return {};
    state = TBookFileState::Found;
    return canonical;
}

} // namespace

bool IsWordDocument(const QString& path) {
    static const QStringList documents = {"doc", "docx", "docm", "dot", "dotx", "dotm", "odt",
                                          "ott", "fodt", "rtf", "txt", "wpd", "wps"};
    const QFileInfo info(path);
    // The suffix is a first sieve, ignoring case; the content is examined below just for names
    // that pass it.
    if (!info.isFile() || !documents.contains(info.suffix().toLower())) return false;
    // What the file holds, whatever its name says: the opener may go by it.
    static const QStringList runnable = {"application/x-desktop", "application/x-executable",
                                         "application/x-pie-executable", "application/x-sharedlib",
                                         "application/x-shellscript", "application/x-ms-dos-executable"};
    // MatchContent leaves the file name out of the decision, so a program renamed to "letter.doc"
    // is still recognised by its bytes. The inherits test also covers types derived from the
    // listed ones.
    const QMimeType content = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchContent);
    for (const QString& type : runnable)
        if (content.inherits(type)) return false;
    // A script of any language.
    QFile file(path);
    // A file that cannot be opened does not count as a document. An empty file does, as it has no
    // "#!".
    return file.open(QIODevice::ReadOnly) && file.read(2) != "#!";
}

bool InsideBookFolder(const QString& bookFolder, const QString& canonicalPath) {
    const QString folder = CanonicalFolder(bookFolder);
    if (folder.isEmpty() || canonicalPath.isEmpty()) return false;
    // The slash keeps "/books/ab" from passing as inside "/books/a"; a root folder already ends in
    // one. The folder itself is not inside. Only the folder is resolved here, so the other path
    // must come in canonical form.
    const QString prefix = folder.endsWith('/') ? folder : folder + '/';
    return canonicalPath.startsWith(prefix);
}

QString BookFilePath(const QString& bookFolder, const std::string& fileName, TBookFileState* state) {
    TBookFileState found = TBookFileState::Missing;
    // An absolute path is refused here even when it points into the book's folder; BookHtmlUrl
    // allows it.
    QString path = LocalFileInside(bookFolder, QString::fromStdString(fileName), false, found);
    if (state) *state = found;
    return path;
}

QUrl BookHtmlUrl(const QString& bookFolder, const std::string& fileName, TBookFileState* state) {
    TBookFileState found = TBookFileState::Refused;
    // Holds found by reference, so it reports what LocalFileInside stored last. A valid address
    // gives Found whatever found says.
    const auto result = [&](const QUrl& url) {
        if (state) *state = url.isValid() ? TBookFileState::Found : found;
        return url;
    };
    const QString text = QString::fromStdString(fileName).trimmed();
    if (text.isEmpty()) {
        found = TBookFileState::Missing;
        return result({});
    }
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A web address needs a host: "http:page" is refused and not tried as a file.
    if (scheme == "http" || scheme == "https")
        return result(url.isValid() && !url.host().isEmpty() ? url : QUrl());
    if (scheme == "file") {
        // A file address carries an absolute path, so absolute is allowed; the path must still
        // resolve to a file inside the book's folder.
        const QString local = LocalFileInside(bookFolder, url.toLocalFile(), true, found);
        return result(local.isEmpty() ? QUrl() : QUrl::fromLocalFile(local));
    }
    // Any other scheme (javascript:, data:, ftp: ...) is refused; a path
    // without one is a file of the book.
    if (!scheme.isEmpty() && !(scheme.size() == 1 && text.size() > 1 && text[1] == ':')) return result({});
    // A scheme of one letter is a drive: "C:\book\a.html" parses with the scheme "c" and arrives
    // here as a path.
    const QString local = LocalFileInside(bookFolder, text, true, found);
    return result(local.isEmpty() ? QUrl() : QUrl::fromLocalFile(local));
}

bool BookUrlAllowed(const QString& bookFolder, const QUrl& url, bool fromRemote) {
    const QString scheme = url.scheme().toLower();
    if (scheme == "http" || scheme == "https") return true;
    if (scheme == "file") {
        // A page from the web may lead to other web pages but not to local files, not even to
        // those of the book.
        if (fromRemote) return false;
        const QString path = url.toLocalFile();
        // Tested on the local path, in which percent codes are already decoded, so "%2e%2e" is
        // seen as "..".
        if (HasParentSegment(path)) return false;
        const QFileInfo info(path);
        // A file that does not exist yet cannot lead out; its folder must lie inside.
        const QString canonical =
            info.exists() ? info.canonicalFilePath() : QFileInfo(info.absolutePath()).canonicalFilePath() + '/' + info.fileName();
        // For a missing file the folder's resolved path and the file name are joined. If that
        // folder is missing too, the result is just "/name", which lies in no book folder but the
        // root.
        return InsideBookFolder(bookFolder, canonical);
    }
    return false;
}

} // namespace qv
