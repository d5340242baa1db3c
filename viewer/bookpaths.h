// Where the files of a book's elements may lie: inside the book's folder
// only. Paths are resolved canonically (links followed); ".." segments,
// absolute paths and links leading out are refused. HTML pages may also be
// web pages (http, https); every other scheme is refused.
#pragma once

#include <QString>
#include <QUrl>

#include <string>

namespace qv {

// Why a file of an element is not opened. Special: inside the book, but no
// plain file (a named pipe, a device, a socket).
enum class TBookFileState { Found, Missing, Refused, Folder, Special };

// The canonical path of an existing file of a score, picture, sound, movie,
// Word or PDF element; empty when it is refused or does not exist (`state`,
// when given, tells which).
QString BookFilePath(const QString& bookFolder, const std::string& fileName, TBookFileState* state = nullptr);
// Whether the file `path` of a Word element may be handed to the desktop's
// opener: its name is that of a document (.doc, .docx, .odt, .rtf, .txt
// and their kin) and its content is nothing the desktop would run (a
// desktop entry, a program, a script).
bool IsWordDocument(const QString& path);
// Whether `path` (canonical) lies inside the canonical book folder.
bool InsideBookFolder(const QString& bookFolder, const QString& canonicalPath);
// The address an HTML element opens: an http or https address as written,
// or a file of the book's folder (a relative path, an absolute one inside
// the folder, or a file: address inside it); an invalid address when refused
// or when the file does not exist (`state`, when given, tells which).
QUrl BookHtmlUrl(const QString& bookFolder, const std::string& fileName, TBookFileState* state = nullptr);
// Whether the HTML pane may load `url` (a navigation or a request): http,
// https, and files inside the book's folder; `fromRemote`: the request comes
// from a web page, which may reach no file at all.
bool BookUrlAllowed(const QString& bookFolder, const QUrl& url, bool fromRemote);

} // namespace qv
