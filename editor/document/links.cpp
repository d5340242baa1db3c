// The link texts of the score and the following of links from the window.
//
// A link text is split by ParseLinkText: a scheme written with "//" is the
// first token ("doc://", "file://", "http://"); after "doc://", and after a
// scheme without slashes ("mailto:"), names end with ":" and the values
// between them follow; after any other scheme the rest is one token.
#include "editor/document/fileeditor.h"

#include "model/routines.h"
#include "scorewindow/window.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <unistd.h>

namespace qv {

namespace {

namespace fs = std::filesystem;

// The form's numbered texts of the link descriptions.
enum TLinkText : int {
    ltMeasure = 89,
    ltSection = 90,
    ltPage = 91,
    ltFile = 92,
    ltWeb = 93,
    ltDocument = 94,
    ltMail = 95,
};

// The longest path a file link gives.
constexpr size_t MaxLinkPath = 1000;

std::string UpperCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool IsBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// A file the score reads: its own, its backups and the converted formats.
bool IsScoreFileName(const fs::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".sfd" || ext == ".sfb" || TFFileEditor::IsImportedFormat(path.string());
}

// An existing regular file of a score format that the user may read.
bool IsOpenableScoreFile(const fs::path& path) {
    std::error_code error;
    if (path.empty() || !fs::is_regular_file(path, error) || !IsScoreFileName(path)) return false;
    return ::access(path.c_str(), R_OK) == 0;
}

// Web and mail links the desktop may be given: http and https with a host,
// mailto with an address.
bool IsDesktopLink(const std::string& text) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return !url.host().isEmpty();
    if (scheme == QLatin1String("mailto")) return !url.path().isEmpty();
    return false;
}

bool OpenUrlOnDesktop(const std::string& url) {
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

TFFileEditor::TUrlOpener& UrlOpener() {
    static TFFileEditor::TUrlOpener opener = OpenUrlOnDesktop;
    return opener;
}

} // namespace

void TFFileEditor::SetUrlOpener(TUrlOpener opener) {
    UrlOpener() = opener ? std::move(opener) : TUrlOpener(OpenUrlOnDesktop);
}

void TFFileEditor::ConnectLinkEvents() {
    QVScore->OnParceLink = [this](TQVObject* sender, const std::string& link) {
        std::string result;
        Guarded([&] { result = QVScoreParceLink(sender, link); });
        return result;
    };
    QVWindow->OnGotoLink = [this](const std::string& text) { Guarded([&] { QVWindowGotoLink(text); }); };
}

std::string TFFileEditor::QVScoreParceLink(TQVObject*, const std::string& link) {
    if (IsBlank(link)) return {};
    TQVStringList tokens;
    ParseLinkText(link, tokens);
    if (tokens.empty()) return {};
    const std::string scheme = UpperCase(tokens[0]);
    // The scheme's text, then the rest of the link after a blank.
    auto withRest = [&](int text) {
        std::string result = Message(text);
        if (tokens.size() > 1) result += " " + tokens[1];
        return result;
    };
    if (scheme == "DOC://") {
        std::string result = Message(ltDocument);
        enum { Start, Page, Section, BeforeMeasure, Measure } state = Start;
        for (size_t i = 1; i < tokens.size(); ++i) {
            const std::string& token = tokens[i];
            const std::string name = UpperCase(token);
            switch (state) {
            case Start:
                if (name == "PAGE:") state = Page;
                else if (name == "SECTION:") state = Section;
                break;
            case Page:
                result += " " + Message(ltPage) + " " + token;
                break;
            case Section:
                result += " " + Message(ltSection) + " " + token;
                state = BeforeMeasure;
                break;
            case BeforeMeasure:
                if (name == "MEASURE:") state = Measure;
                break;
            case Measure:
                result += " " + Message(ltMeasure) + " " + token;
                break;
            }
        }
        return result;
    }
    if (scheme == "FILE://") return withRest(ltFile);
    if (scheme == "MAILTO:") return withRest(ltMail);
    if (scheme == "HTTP://" || scheme == "HTTPS://") return withRest(ltWeb);
    return link;
}

void TFFileEditor::QVWindowGotoLink(const std::string& text) {
    if (UpperCase(text.substr(0, 7)) != "FILE://") {
        // Only web and mail links leave the program; a link naming any
        // other scheme could start a program of the user's desktop.
        if (IsDesktopLink(text)) UrlOpener()(text);
        return;
    }
    const fs::path path(text.substr(7, MaxLinkPath));
    if (path.empty()) return;
    fs::path target;
    if (path.is_absolute()) {
        target = path;
    } else {
        // Relative to the folder of the document's own file; a document that
        // was never in a folder has nothing to be relative to.
        const fs::path folder = fs::path(FileName).parent_path();
        if (!folder.is_absolute()) return;
        target = folder / path;
    }
    if (IsOpenableScoreFile(target)) FHost.OpenDocument(target.lexically_normal().string());
}

} // namespace qv
