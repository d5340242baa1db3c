/*
 * Builds an HTML page for the active document, lets the user edit and save it, and uploads the
 * saved file by FTP or HTTP. The publishing dialog turns its fields into page lines in a memo, and
 * the text goes from there to disk and then to a host. The steps lean on shared state: PageUnsaved
 * forces a save before an upload, SavedFile names what is sent, and a non-null FUpload marks a
 * running transfer and locks the buttons. The transfer has its own thread while a nested event
 * loop keeps the dialog responding. Histories, choices and window bounds go through the settings
 * store; the password takes a separate path.
 */
#include "editor/shell/publishing.h"

#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/settings/secrets.h"
#include "controls/settings/settingsstore.h"
#include "editor/document/fileeditor.h"
#include "editor/shell/programmodule.h"
#include "platform/base/inifile.h"
#include "platform/base/streams.h"
#include "playback/dialogs/dialogservices.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

namespace qv {

namespace {

// Section is both the form name for the language texts and the settings section, so a changed
// value would miss the translations as well as the stored choices.
constexpr const char* Section = "FPublishProperties";
constexpr const char* UrlSection = "FUrlName";
constexpr const char* PasswordKey = "FPublishProperties/Password";

// The maker's addresses the page names (none in this build: the page keeps
// its lines with empty addresses) and the credit line.
const std::string PlayerDownloadAddress;
const std::string PluginDownloadAddress;
const std::string MakerPageAddress;
constexpr const char* CreditLine = "Quavertone 7 - music notation for everyone";

// Texts 0, 2 and 3 are fragments: BBOkClick joins them with commas into one question and adds the
// question mark itself. Texts 6 and 10 carry a %s that Replaced fills in. An unlisted number gives
// an empty text.
const char* EnglishText(int number) {
    switch (number) {
    case 0: return "make the page anyway";
    case 2: return "the player's address does not start with http:// or https://";
    case 3: return "the music's address does not start with http:// or https://";
    case 5: return "Save page";
    case 6: return "The file %s already exists. Do you want to replace it?";
    case 8: return "Only addresses that start with http://, https:// or ftp:// can be uploaded to.";
    case 10: return "The page was uploaded to %s.";
    default: return "";
    }
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return QString::fromStdString(text).startsWith(QString::fromStdString(prefix), Qt::CaseInsensitive);
}

std::string FileNameOnly(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).fileName().toStdString();
}

// Lines, each but the last followed by "<br>".
void AppendBroken(std::vector<std::string>& page, const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) page.push_back(lines[i] + (i + 1 < lines.size() ? "<br>" : ""));
}

// The result ends in a slash whatever comes in, so a file name can be appended directly. An empty
// address becomes "/", which BBOkClick's address test then reports to the user.
std::string WithSlash(const std::string& address) {
    return !address.empty() && address.back() == '/' ? address : address + "/";
}

// Fills the first %s; a text without one comes back unchanged, so a translation lacking the
// placeholder is shown without the value.
std::string Replaced(std::string text, const std::string& value) {
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

// The first entry added to an empty combo box becomes the current one, and in an editable box it
// also replaces the text. Callers that want another text set it after this call.
void FillHistory(QComboBox& box, const std::vector<std::string>& history) {
    for (const std::string& entry : history) box.addItem(QString::fromStdString(entry));
}

} // namespace

// An empty memo still has one paragraph, and splitting its text would give one empty line.
// Returning no lines instead lets PublishPageLines leave out the heading by testing Title for
// empty.
std::vector<std::string> MemoLines(const QPlainTextEdit& memo) {
    std::vector<std::string> lines;
    if (memo.document()->isEmpty()) return lines;
    for (const QString& line : memo.toPlainText().split('\n')) lines.push_back(line.toStdString());
    return lines;
}

// Replaces the whole text, so changes typed into the page memo are gone once a new page is
// generated.
void SetMemoLines(QPlainTextEdit& memo, const std::vector<std::string>& lines) {
    QStringList text;
    for (const std::string& line : lines) text << QString::fromStdString(line);
    memo.setPlainText(text.join('\n'));
}

// Qt does not support exceptions that leave a slot, so button handlers run through this wrapper,
// which turns a std::exception into a reported text. Exceptions of other types still pass through.
std::function<void()> PageDialogHandler(std::function<void()> run,
                                        std::function<void(const std::string& error)> report) {
    return [run = std::move(run), report = std::move(report)] {
        try {
            run();
        } catch (const std::exception& error) {
            report(error.what());
        }
    };
}

// The save may open dialogs with event loops of their own, in which a second close can arrive. The
// closing flag makes that second call return at once instead of starting another save. The catch
// below takes every exception, so the flag is reset however the save ends.
void SaveBeforeClosing(bool& closing, bool unsaved, const std::function<void()>& save) {
    if (closing || !unsaved) return;
    closing = true;
    try {
        save();
    } catch (...) {
        // Closing goes on whatever the save did.
    }
    closing = false;
}

// --- the page ------------------------------------------------------------------------------

std::vector<std::string> PublishPageLines(const TQVPublishPage& page) {
    // The elements carry no line endings: SetMemoLines joins them with a line feed for the memo,
    // and SavePageFile writes its own ending after each.
    std::vector<std::string> lines{"<html>"};
    if (!page.Title.empty()) {
        lines.push_back("<h1>");
        AppendBroken(lines, page.Title);
        lines.push_back("</h1>");
    }
    if (page.Music) {
        // Plain joining works because BBOkClick has put a slash at the end of MusicAddress.
        const std::string source = page.MusicAddress + page.ScoreFileName;
        // The two objects are nested on purpose: HTML shows the content of an object element when
        // the element itself cannot be shown. A browser that cannot use the outer control tries
        // the inner plug-in, and after that shows the download line.
        const std::vector<std::string> object{
            "<object",
            "\tclassid=\"clsid:3C1B9E27-5A4D-4F86-B0E2-91D7C4A85F63\"",
            "\tcodebase=\"" + page.PlayerAddress + "brasvelonline.cab#version=" + page.PlayerVersion + "\"",
            "\twidth=100%",
            "\theight=100%",
            "\talign=center",
            "\thspace=0",
            "\tvspace=0>",
            "\t<param name=\"FileName\" value=\"" + source + "\">",
            "\t<object",
            "\t\ttype=\"application/x-brasvel-plugin\"",
            "\t\tsrc=\"" + source + "\"",
            "\t\twidth=\"100%\" height=\"600px\">",
            "\t\t<p><a href=\"" + PluginDownloadAddress +
                "\" title=\"download Brasvel Online\">Click here</a> to download Brasvel plug-in</p>",
            "\t</object>",
            "</object>"};
        lines.insert(lines.end(), object.begin(), object.end());
    } else {
        // The picture is named without a folder, so the browser looks for it beside the page.
        lines.push_back("<img");
        lines.push_back("\talt=\"" + page.PictureFileName + "\"");
        lines.push_back("\tsrc=\"" + page.PictureFileName + "\" border=0>");
        lines.push_back("</img>");
    }
    // Without the maker's address the credit stands as plain text: an empty
    // link would lead the reader back to the page itself.
    if (MakerPageAddress.empty())
        lines.push_back(std::string("<p><font size=\"2\">") + CreditLine + "</font></p>");
    else
        lines.push_back("<p><a href=\"" + MakerPageAddress + "\"><font size=\"2\">" + CreditLine + "</font></a></p>");
    AppendBroken(lines, page.Description);
    if (page.Copyright.find_first_not_of(" \t") != std::string::npos)
        lines.push_back("<P>" + page.Copyright + "</p>");
    lines.push_back("</html>");
    return lines;
}

// The imageKind values are the button ids of the dialog's kind group. Only the last extension is
// cut: "waltz.v2.abc" with kind 2 gives "waltz.v2.jpg". Kind 0 and unlisted values, such as the -1
// of a group with no checked button, give ".bmp".
std::string PublishPictureName(const std::string& documentFile, int imageKind) {
    const char* extension = imageKind == 1 ? ".gif" : imageKind == 2 ? ".jpg" : imageKind == 3 ? ".wmf" : ".bmp";
    return QFileInfo(QString::fromStdString(documentFile)).completeBaseName().toStdString() + extension;
}

// Makes the scheme fit the chosen protocol. With ftp false an https address keeps https, so
// normalising does not turn it into plain http; an ftp address becomes http. A bare "host/dir"
// gets the scheme put in front, and an empty text comes out as the scheme alone.
std::string NormaliseUploadAddress(const std::string& address, bool ftp) {
    const std::string scheme = ftp ? "ftp://" : StartsWithNoCase(address, "https://") ? "https://" : "http://";
    const size_t at = address.find("//");
    return at == std::string::npos ? scheme + address : scheme + address.substr(at + 2);
}

// A history is stored as a count and numbered values: for the name "Url" these are "UrlCount",
// "Url0", "Url1" and so on, newest first. Empty or absent entries are skipped, so the result can
// be shorter than the count.
std::vector<std::string> ReadHistory(TQVSettingsStore& store, const char* section, const char* name) {
    std::vector<std::string> history;
    // The stored count is outside input: clamping keeps a negative or huge value from driving the
    // loop.
    const int count = std::clamp(store.ReadRegInteger(section, std::string(name) + "Count", 0), 0, HistoryLimit);
    for (int i = 0; i < count; ++i) {
        std::string entry = store.ReadRegString(section, name + std::to_string(i), "");
        if (!entry.empty()) history.push_back(std::move(entry));
    }
    return history;
}

// Returns true only when the value was added, which tells the dialog to insert it into its visible
// list too. A value already present keeps its place and is not moved to the front; the comparison
// is exact, letter case included.
bool AddToHistory(TQVSettingsStore& store, const char* section, const char* name, const std::string& value) {
    std::vector<std::string> history = ReadHistory(store, section, name);
    if (value.empty() || std::find(history.begin(), history.end(), value) != history.end()) return false;
    history.insert(history.begin(), value);
    // The new entry is at the front by now, so the cut drops the oldest one.
    if (history.size() > static_cast<size_t>(HistoryLimit)) history.resize(HistoryLimit);
    store.BeginBatch();
    store.WriteRegInteger(section, std::string(name) + "Count", static_cast<int>(history.size()));
    // Inserting at the front shifts every entry by one number, so the whole list is written again,
    // not just the new value.
    for (size_t i = 0; i < history.size(); ++i) store.WriteRegString(section, name + std::to_string(i), history[i]);
    store.EndBatch();
    return true;
}

// Splits an address into scheme flags, host, port and path. On false the target may already be
// partly filled, so its fields count only after true.
bool ParseUploadAddress(const std::string& address, TQVUploadAddress& target) {
    target = TQVUploadAddress();
    std::string rest;
    if (StartsWithNoCase(address, "http://")) {
        rest = address.substr(7);
        target.Port = 80;
    } else if (StartsWithNoCase(address, "https://")) {
        rest = address.substr(8);
        target.Tls = true;
        target.Port = 443;
    } else if (StartsWithNoCase(address, "ftp://")) {
        rest = address.substr(6);
        target.Ftp = true;
        target.Port = 21;
    } else {
        return false;
    }
    // For an https address whose rest is "host:8443/pages/", Host is first "host:8443" and Path
    // "pages/", without the leading slash. The port step below then replaces 443 by 8443 and cuts
    // Host to "host". Without a slash the whole rest is the host and the path stays empty.
    const size_t slash = rest.find('/');
    target.Host = rest.substr(0, slash);
    target.Path = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    // A port typed after the host (not inside an IPv6 address's brackets).
    const size_t colon = target.Host.rfind(':');
    // In "[::1]:8080" no bracket follows the last colon, so 8080 is the port. In "[::1]" a bracket
    // does follow it: the colon belongs to the address and the scheme's port stays.
    if (colon != std::string::npos && target.Host.find(']', colon) == std::string::npos) {
        bool ok = false;
        const int port = QString::fromStdString(target.Host.substr(colon + 1)).toInt(&ok);
        // The conversion also fails on an empty text, so "host:" is refused just like port 0 or
        // 65536.
        if (!ok || port <= 0 || port > 65535) return false;
        target.Port = port;
        target.Host.erase(colon);
    }
    if (target.Host.size() > 2 && target.Host.front() == '[' && target.Host.back() == ']')
        target.Host = target.Host.substr(1, target.Host.size() - 2);
    return !target.Host.empty();
}

// A name that already ends in html, in any letter case, comes back untouched. Otherwise the last
// extension is replaced: "waltz.v2.abc" becomes "waltz.v2.html".
std::string WithHtmlExtension(const std::string& fileName) {
    const QFileInfo info(QString::fromStdString(fileName));
    if (info.suffix().compare("html", Qt::CaseInsensitive) == 0) return fileName;
    const std::string name = info.fileName().toStdString();
    // The dot is searched in the name alone, so a dot in a folder name does not count. A dot in
    // first place starts a hidden file's name, not an extension: ".notes" becomes ".notes.html".
    const size_t dot = name.rfind('.');
    const std::string folder = fileName.substr(0, fileName.size() - name.size());
    return folder + (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + ".html";
}

// Returns the name of the written file, or an empty string when the document has no file name, the
// user cancels or refuses to replace, or the write fails. Callers therefore need to test only for
// empty.
std::string SavePageFile(const TQVPageSave& how, const std::vector<std::string>& lines) {
    if (how.DocumentFile.empty()) return {};
    const std::string proposed = WithHtmlExtension(how.DocumentFile);
    std::string chosen;
    if (how.Choose) {
        chosen = how.Choose(proposed);
    } else {
        // The file dialog's own overwrite question is switched off because the extension is
        // settled afterwards: for a chosen "page.txt" the file at stake is "page.html", and the
        // question below asks about that one.
        chosen = QFileDialog::getSaveFileName(how.Parent, QString::fromStdString(how.Caption),
                                              QString::fromStdString(proposed), "HTML files (*.html)",
                                              nullptr, QFileDialog::DontConfirmOverwrite)
                     .toStdString();
    }
    if (chosen.empty()) return {};
    const std::string fileName = WithHtmlExtension(chosen);
    const TQVMessageProc message = how.Message ? how.Message : TQVMessageProc(ShowProgramMessage);
    if (QFileInfo::exists(QString::fromStdString(fileName)) &&
        message(how.Caption, Replaced(how.ExistsQuestion, fileName), mbYes | mbNo) != mrYes)
        return {};
    try {
        WriteFileReplacing(fileName, [&lines](TQVStream& stream) {
            // Every line gets a carriage return and line feed, the last one too.
            for (const std::string& line : lines) {
                stream.WriteBuffer(line.data(), line.size());
                stream.WriteBuffer("\r\n", 2);
            }
        });
    } catch (const std::exception& error) {
        // A failed write is reported here and not thrown on, so the callers see the same empty
        // result as after a cancel.
        message(how.Caption, error.what(), mbOk);
        return {};
    }
    return fileName;
}

// Takes the memo's text as it stands now, so what the user changed by hand in the generated page
// is saved with it.
std::string SaveDialogPage(TFProgramModule& main, QWidget* parent, const QPlainTextEdit& memo,
                           const std::string& caption, const std::string& question, const TQVChooseSaveFile& choose,
                           const TQVMessageProc& message) {
    TFFileEditor* editor = main.ActiveEditor();
    if (!editor) return {};
    return SavePageFile({parent, editor->FileName, caption, question, choose, message}, MemoLines(memo));
}

// --- the upload address dialog ---------------------------------------------------------------------

TFUrlName::TFUrlName(TQVSettingsStore& store, QWidget* parent) : QDialog(parent), FStore(store) {
    setWindowTitle("Upload");
    FLUrlName = CreateFormLanguage(this, "FUrlName");
    CBUrl = Named(new QComboBox(this), "CBUrl");
    CBUrl->setEditable(true);
    CBUrl->setMinimumWidth(320);
    EFileName = Named(new QLineEdit(this), "EFileName");
    RBHTTP = Named(new QRadioButton("HTTP", this), "RBHTTP");
    RBFTP = Named(new QRadioButton("FTP", this), "RBFTP");
    BBOk = Named(new QPushButton("&Ok", this), "BBOk");
    BBOk->setDefault(true);
    BBCancel = Named(new QPushButton("Cancel", this), "BBCancel");
    auto* grid = new QGridLayout;
    grid->addWidget(Named(new QLabel("WEB address for deployed HTML file", this), "LUrl"), 0, 0, 1, 2);
    grid->addWidget(CBUrl, 1, 0, 1, 2);
    grid->addWidget(Named(new QLabel("File name", this), "LFileName"), 2, 0, 1, 2);
    grid->addWidget(EFileName, 3, 0, 1, 2);
    grid->addWidget(RBHTTP, 4, 0);
    grid->addWidget(RBFTP, 4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BBOk);
    buttons->addWidget(BBCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    FLUrlName->Loaded();
    ApplyFormSkin(this, 0);
    adjustSize();
    // Stored bounds are applied after adjustSize, which would otherwise overwrite them with the
    // natural size.
    RestoreBounds(*this, FStore.ReadRegString(UrlSection, "Bounds", std::string()), false);

    (FStore.ReadRegInteger(UrlSection, "Protocol", 0) == 1 ? RBFTP : RBHTTP)->setChecked(true);
    // The newest address becomes the shown text, as the first item added to the empty box. The
    // call below then gives it the scheme of the stored protocol, and both run before the signals
    // are connected, so no handler fires during the setup.
    FillHistory(*CBUrl, ReadHistory(FStore, UrlSection, "Url"));
    NormaliseAddress();
    connect(RBHTTP, &QRadioButton::clicked, this, [this] { ProtocolClick(); });
    connect(RBFTP, &QRadioButton::clicked, this, [this] { ProtocolClick(); });
    connect(CBUrl, &QComboBox::editTextChanged, this, [this] { AddressChanged(); });
    connect(BBOk, &QPushButton::clicked, this, [this] { BBOkClick(); });
    connect(BBCancel, &QPushButton::clicked, this, [this] { reject(); });
}

TFUrlName::~TFUrlName() {
    // Written in the destructor, so the bounds are kept after a cancel as well as after Ok.
    FStore.WriteRegString(UrlSection, "Bounds", WindowBounds(*this));
}

void TFUrlName::NormaliseAddress() {
    if (FNormalising) return;
    // setEditText emits editTextChanged, which leads to AddressChanged. The flag keeps that
    // handler from switching the protocol buttons while the text is being rewritten.
    FNormalising = true;
    CBUrl->setEditText(
        QString::fromStdString(NormaliseUploadAddress(CBUrl->currentText().toStdString(), RBFTP->isChecked())));
    FNormalising = false;
}

// The protocol buttons follow the scheme while the user types. Checking a button from code emits
// no clicked signal, so ProtocolClick does not run: the text under the cursor is not rewritten and
// the stored protocol does not change.
void TFUrlName::AddressChanged() {
    if (FNormalising) return;
    const bool ftp = CBUrl->currentText().left(6).compare("ftp://", Qt::CaseInsensitive) == 0;
    (ftp ? RBFTP : RBHTTP)->setChecked(true);
}

void TFUrlName::ProtocolClick() {
    NormaliseAddress();
    FStore.WriteRegInteger(UrlSection, "Protocol", RBFTP->isChecked() ? 1 : 0);
}

void TFUrlName::BBOkClick() {
    // The address is remembered on Ok, before any transfer is tried, so one whose upload fails is
    // offered again next time.
    AddToHistory(FStore, UrlSection, "Url", CBUrl->currentText().toStdString());
    accept();
}

// --- the publishing dialog ------------------------------------------------------------------------

TFPublishProperties::TFPublishProperties(TFProgramModule& main, QWidget* parent)
    : QDialog(parent), FMain(main) {
    setWindowTitle("Publish in WEB");
    FLPublishProperties = CreateFormLanguage(this, Section);
    TQVSettingsStore& store = FMain.Store();
    MTitle = Named(new QPlainTextEdit(this), "MTitle");
    MDescription = Named(new QPlainTextEdit(this), "MDescription");
    for (QPlainTextEdit* memo : {MTitle, MDescription}) memo->setFixedHeight(48);
    ECopyright = Named(new QLineEdit(this), "ECopyright");
    RBMusic = Named(new QRadioButton("Music file", this), "RBMusic");
    RBImage = Named(new QRadioButton("Image", this), "RBImage");
    CBPlayer = Named(new QComboBox(this), "CBPlayer");
    CBMusic = Named(new QComboBox(this), "CBMusic");
    for (QComboBox* box : {CBPlayer, CBMusic}) box->setEditable(true);
    LPlayer = Named(new QLabel("onLinePlayer HTML address", this), "LPlayer");
    LMusic = Named(new QLabel("HTTP address for deployed music file", this), "LMusic");
    RGImageKind = Named(new QGroupBox(" Kind ", this), "RGImageKind");
    ImageKinds = new QButtonGroup(this);
    auto* kinds = new QHBoxLayout(RGImageKind);
    // The ids follow the order of this list: BMP 0, GIF 1, JPEG 2, Metafile 3. PublishPictureName
    // and the stored "ImageKind" rely on these numbers, so a new kind belongs at the end.
    int id = 0;
    for (const char* kind : {"BMP", "GIF", "JPEG", "Metafile"}) {
        auto* button = new QRadioButton(kind, RGImageKind);
        ImageKinds->addButton(button, id++);
        kinds->addWidget(button);
    }
    CBAutorization = Named(new QCheckBox("Authorization", this), "CBAutorization");
    LLogin = Named(new QLabel("Registration name", this), "LLogin");
    LPassword = Named(new QLabel("Password", this), "LPassword");
    ELogin = Named(new QLineEdit(this), "ELogin");
    EPassword = Named(new QLineEdit(this), "EPassword");
    EPassword->setEchoMode(QLineEdit::Password);
    BBOk = Named(new QPushButton("Generate", this), "BBOk");
    BBSave = Named(new QPushButton("Save", this), "BBSave");
    BBUpload = Named(new QPushButton("Upload", this), "BBUpload");
    BBClose = Named(new QPushButton("Close", this), "BBClose");
    PBUpload = Named(new QProgressBar(this), "PBUpload");
    PBUpload->hide();
    BBCancelUpload = Named(new QPushButton("Cancel", this), "BBCancelUpload");
    BBCancelUpload->hide();
    MFile = Named(new QPlainTextEdit(this), "MFile");
    MFile->setLineWrapMode(QPlainTextEdit::NoWrap);
    MFile->setTabStopDistance(MFile->fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 4);

    auto* form = new QGridLayout;
    int row = 0;
    // Adds a caption and a field across the other three columns, then moves to the next row. The
    // rows built by hand below share the same counter and advance it with their last widget.
    auto add = [&](const char* name, const char* caption, QWidget* field) {
        form->addWidget(Named(new QLabel(caption, this), name), row, 0);
        form->addWidget(field, row++, 1, 1, 3);
    };
    add("LTitle", "Title", MTitle);
    add("LDescription", "Description", MDescription);
    add("LCopyright", "Copyright", ECopyright);
    form->addWidget(RBMusic, row, 0);
    form->addWidget(RBImage, row++, 1);
    form->addWidget(LPlayer, row, 0);
    form->addWidget(CBPlayer, row++, 1, 1, 3);
    form->addWidget(LMusic, row, 0);
    form->addWidget(CBMusic, row++, 1, 1, 3);
    form->addWidget(RGImageKind, row++, 0, 1, 4);
    form->addWidget(CBAutorization, row++, 0);
    form->addWidget(LLogin, row, 0);
    form->addWidget(ELogin, row, 1);
    form->addWidget(LPassword, row, 2);
    form->addWidget(EPassword, row++, 3);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {BBOk, BBSave, BBUpload}) buttons->addWidget(button);
    buttons->addWidget(PBUpload, 1);
    buttons->addWidget(BBCancelUpload);
    buttons->addStretch(1);
    buttons->addWidget(BBClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(MFile, 1);
    FLPublishProperties->Loaded();
    ApplyFormSkin(this, 0);
    resize(560, 600);
    RestoreBounds(*this, store.ReadRegString(Section, "Bounds", std::string()), false);

    CBPlayer->setEditText(QString::fromStdString(PlayerDownloadAddress));
    FillHistory(*CBPlayer, ReadHistory(store, Section, "Player"));
    FillHistory(*CBMusic, ReadHistory(store, Section, "Music"));
    // Filling the history has put its first entry into the text, so the default address is set
    // once more. The music box is cleared next for the same reason.
    CBPlayer->setEditText(QString::fromStdString(PlayerDownloadAddress));
    CBMusic->setEditText(QString());
    (store.ReadRegBool(Section, "FileKind", true) ? RBMusic : RBImage)->setChecked(true);
    const int imageKind = store.ReadRegInteger(Section, "ImageKind", 0);
    // A stored kind outside 0 to 3 falls back to the first button, so one kind is checked in any
    // case.
    if (QAbstractButton* button = ImageKinds->button(imageKind >= 0 && imageKind < 4 ? imageKind : 0))
        button->setChecked(true);
    CBAutorization->setChecked(store.ReadRegBool(Section, "Autorization", false));
    ELogin->setText(QString::fromStdString(store.ReadRegString(Section, "Login", "")));
    // The password never lives in the settings file.
    store.DeleteRegValue(Section, "Password");
    if (FMain.PublishSecrets) {
        // The answer may come after the dialog is gone or after the user has begun to type. The
        // guarded pointer covers the first case, and isModified keeps a late answer from replacing
        // typed text in the second.
        FMain.PublishSecrets->ReadSecret(PasswordKey, [edit = QPointer<QLineEdit>(EPassword)](
                                                          std::optional<std::string> secret) {
            if (edit && secret && !edit->isModified()) edit->setText(QString::fromStdString(*secret));
        });
    } else {
        EPassword->setText(QString::fromStdString(FMain.FPublishPassword));
    }
    // Setting the buttons from code emits no clicked signal, and nothing is connected yet, so the
    // fields and buttons are brought into line here by hand.
    KindClick();
    AutorizationClick();
    UpdateButtons();

    auto guarded = [this](std::function<void()> handler) {
        return PageDialogHandler(std::move(handler), [this](const std::string& error) { ShowError(error); });
    };
    // The kind, image kind and authorization choices are stored at the click. The login name and
    // the password wait for the destructor.
    connect(RBMusic, &QRadioButton::clicked, this, [this] {
        FMain.Store().WriteRegBool(Section, "FileKind", true);
        KindClick();
    });
    connect(RBImage, &QRadioButton::clicked, this, [this] {
        FMain.Store().WriteRegBool(Section, "FileKind", false);
        KindClick();
    });
    connect(ImageKinds, &QButtonGroup::idClicked, this,
            [this](int kind) { FMain.Store().WriteRegInteger(Section, "ImageKind", kind); });
    connect(CBAutorization, &QCheckBox::clicked, this, [this](bool checked) {
        FMain.Store().WriteRegBool(Section, "Autorization", checked);
        AutorizationClick();
    });
    connect(BBOk, &QPushButton::clicked, this, guarded([this] { BBOkClick(); }));
    connect(BBSave, &QPushButton::clicked, this, guarded([this] { BBSaveClick(); }));
    connect(BBUpload, &QPushButton::clicked, this, guarded([this] { BBUploadClick(); }));
    // Closing needs no wrapper for the save it may start, because SaveBeforeClosing swallows that
    // save's exceptions.
    connect(BBClose, &QPushButton::clicked, this, [this] { reject(); });
    connect(BBCancelUpload, &QPushButton::clicked, this, [this] { BBCancelUploadClick(); });
}

// The child widgets are destroyed after this body, by the base class, so their texts can still be
// read here. Without a secret store the password stays in the main form's memory and is offered
// when the dialog is next opened.
TFPublishProperties::~TFPublishProperties() {
    TQVSettingsStore& store = FMain.Store();
    store.BeginBatch();
    store.WriteRegString(Section, "Bounds", WindowBounds(*this));
    store.WriteRegString(Section, "Login", ELogin->text().toStdString());
    store.EndBatch();
    const std::string password = EPassword->text().toStdString();
    if (FMain.PublishSecrets)
        FMain.PublishSecrets->WriteSecret(PasswordKey, password, [](bool) {});
    else
        FMain.FPublishPassword = password;
}

// A missing translation falls back to the English text, so a missing language file does not leave
// the messages blank.
std::string TFPublishProperties::Text(int number) const {
    std::string text = FLPublishProperties->GetLanguageString(number);
    return text.empty() ? EnglishText(number) : text;
}

void TFPublishProperties::ShowError(const std::string& text) {
    (Message ? Message : TQVMessageProc(ShowProgramMessage))(windowTitle().toStdString(), text, mbOk);
}

void TFPublishProperties::KindClick() {
    const bool music = RBMusic->isChecked();
    for (QWidget* widget : std::initializer_list<QWidget*>{LPlayer, CBPlayer, LMusic, CBMusic})
        widget->setVisible(music);
    RGImageKind->setVisible(!music);
}

void TFPublishProperties::AutorizationClick() {
    const bool on = CBAutorization->isChecked();
    for (QWidget* widget : std::initializer_list<QWidget*>{LLogin, ELogin, LPassword, EPassword})
        widget->setEnabled(on);
}

// Derives the button states from FUpload, PageUnsaved and the page memo. Code that changes one of
// the first two calls this afterwards, since nothing else refreshes the buttons.
void TFPublishProperties::UpdateButtons() {
    const bool idle = !FUpload;
    BBOk->setEnabled(idle);
    BBSave->setEnabled(idle && PageUnsaved);
    BBUpload->setEnabled(idle && !MFile->document()->isEmpty());
    BBClose->setEnabled(idle);
    BBCancelUpload->setVisible(!idle);
    // FUpload is null while idle, so the test of idle must come first. Once a cancel is requested
    // the button goes grey and cannot be pressed twice.
    BBCancelUpload->setEnabled(!idle && !FUpload->Cancel);
}

void TFPublishProperties::BBOkClick() {
    TFFileEditor* editor = FMain.ActiveEditor();
    if (!editor) return;
    const std::string caption = windowTitle().toStdString();
    TQVPublishPage page;
    page.Music = RBMusic->isChecked();
    page.Title = MemoLines(*MTitle);
    page.Description = MemoLines(*MDescription);
    page.Copyright = ECopyright->text().toStdString();
    page.PlayerVersion = PlayerVersion;
    page.ScoreFileName = FileNameOnly(editor->FileName);
    if (page.Music) {
        page.PlayerAddress = WithSlash(CBPlayer->currentText().toStdString());
        page.MusicAddress = WithSlash(CBMusic->currentText().toStdString());
        CBPlayer->setEditText(QString::fromStdString(page.PlayerAddress));
        CBMusic->setEditText(QString::fromStdString(page.MusicAddress));
        auto webAddress = [](const std::string& address) {
            return (StartsWithNoCase(address, "http://") && address.size() > 7) ||
                   (StartsWithNoCase(address, "https://") && address.size() > 8);
        };
        // With both addresses wrong the question reads: text 2, text 3, make the page anyway? Any
        // answer but yes leaves the previous page and its state as they were.
        std::string warnings;
        if (!webAddress(page.PlayerAddress)) warnings = Text(2);
        if (!webAddress(page.MusicAddress)) warnings += (warnings.empty() ? "" : ", ") + Text(3);
        if (!warnings.empty() &&
            (Message ? Message : TQVMessageProc(ShowProgramMessage))(caption, warnings + ", " + Text(0) + "?",
                                                                 mbYes | mbNo) != mrYes)
            return;
    } else {
        page.PictureFileName = PublishPictureName(editor->FileName, ImageKinds->checkedId());
    }
    SetMemoLines(*MFile, PublishPageLines(page));
    if (page.Music) {
        TQVSettingsStore& store = FMain.Store();
        // The visible list grows only when the store took the address as new, which keeps
        // duplicates out of both. The texts are set again afterwards, so the addresses used stay
        // shown whatever the insertion did to the boxes.
        if (AddToHistory(store, Section, "Player", page.PlayerAddress))
            CBPlayer->insertItem(0, QString::fromStdString(page.PlayerAddress));
        if (AddToHistory(store, Section, "Music", page.MusicAddress))
            CBMusic->insertItem(0, QString::fromStdString(page.MusicAddress));
        CBPlayer->setEditText(QString::fromStdString(page.PlayerAddress));
        CBMusic->setEditText(QString::fromStdString(page.MusicAddress));
    }
    // SavedFile may still name an earlier page; this flag makes BBUploadClick save the new one
    // before sending.
    PageUnsaved = true;
    UpdateButtons();
}

// On false the page stays marked as unsaved and SavedFile keeps its former value. BBUploadClick
// uses the result to stop; reject ignores it and closes.
bool TFPublishProperties::BBSaveClick() {
    const std::string saved = SaveDialogPage(FMain, this, *MFile, Text(5), Text(6), ChooseSaveFile, Message);
    if (saved.empty()) return false;
    SavedFile = saved;
    PageUnsaved = false;
    UpdateButtons();
    return true;
}

void TFPublishProperties::BBUploadClick() {
    // What was not saved is not sent.
    if (PageUnsaved && !BBSaveClick()) return;
    if (SavedFile.empty()) return;
    TFUrlName dialog(FMain.Store(), this);
    dialog.EFileName->setText(QString::fromStdString(FileNameOnly(SavedFile)));
    if ((ExecUrlName ? ExecUrlName(dialog) : dialog.exec()) != QDialog::Accepted) return;
    // The bytes sent come from the saved file, not from the memo, and are read in binary mode so
    // that the line endings go out as they are on disk.
    std::ifstream in(SavedFile, std::ios::binary);
    if (!in) {
        ShowError("The file " + SavedFile + " cannot be read.");
        return;
    }
    // The extra parentheses around the first iterator are needed: without them C++ would read this
    // line as the declaration of a function.
    const std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string address = dialog.CBUrl->currentText().toStdString();
    const std::string fileName = dialog.EFileName->text().toStdString();
    if (UploadFile(address, fileName, data)) {
        // A success: the box shows the information icon, not the warning.
        const std::string caption = windowTitle().toStdString(), text = Replaced(Text(10), address + fileName);
        if (Message)
            Message(caption, text, mbOk);
        else
            ShowMessageBlock(caption, text, 3, nullptr, nullptr, mbOk);
    }
    UpdateButtons();
}

// Returns once the transfer thread has ended, but runs an event loop meanwhile, so other handlers
// of the dialog can run inside this call. A true result means the transfer reported success.
bool TFPublishProperties::UploadFile(const std::string& address, const std::string& fileName,
                                     const std::vector<char>& data) {
    TQVUploadAddress target;
    if (!ParseUploadAddress(address, target)) {
        ShowError(Text(8));
        return false;
    }
    const bool login = CBAutorization->isChecked();
    const std::string user = login ? ELogin->text().toStdString() : std::string();
    const std::string password = login ? EPassword->text().toStdString() : std::string();
    // A second upload started from within the event loop is turned away here, before it can touch
    // the progress bar or FUpload.
    if (FUpload) return false;
    PBUpload->setRange(0, static_cast<int>(std::min<size_t>(data.size(), INT32_MAX)));
    PBUpload->setValue(0);
    PBUpload->show();

    // The transfer on a thread of its own; this thread runs the dialog's
    // events until the transfer ends, and follows the bytes sent.
    TQVTransferControl control;
    control.TimeLimitSeconds = UploadTimeLimit;
    TQVTransferResult result;
    std::exception_ptr failure;
    std::atomic<bool> done{false};
    QEventLoop loop;
    // The thread works on this function's local variables by reference, so the function must not
    // return before the join. The widgets stay with this thread; the user name and password were
    // copied out of them beforehand.
    std::thread transfer([&] {
        try {
            result = target.Ftp ? FtpUpload(target.Host, target.Port, target.Path, fileName, user, password, data, {},
                                            &control)
                                : HttpPost(target.Host, target.Port, target.Tls, target.Path + fileName, user,
                                           password, data, {}, &control);
        } catch (...) {
            // An exception that left the thread function would end the program. It is carried over
            // and thrown again on this thread after the join.
            failure = std::current_exception();
        }
        // The flag is set before the quit is posted, so when the loop ends through that quit, the
        // test after it sees a finished transfer and does not mark it as cancelled.
        done = true;
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    // The thread is always waited for, whatever ends this call; when the
    // loop ends before it (the program quits), the transfer is cancelled.
    TQVTransferJoin join{transfer, control};
    QTimer bar;
    bar.setInterval(100);
    connect(&bar, &QTimer::timeout, this,
            [&] { PBUpload->setValue(static_cast<int>(std::min<int64_t>(control.Sent, PBUpload->maximum()))); });
    bar.start();
    // Set before UpdateButtons, which reads it to lock the dialog and show the cancel button.
    FUpload = &control;
    UpdateButtons();
    // If the transfer ends between this test and exec, the posted quit is still waiting and ends
    // the loop as soon as it starts. If it ended earlier, the loop is skipped.
    if (!done) loop.exec();
    if (!done) control.Cancel = true;
    // The result and the failure are written by the other thread and may be read only after this
    // join.
    transfer.join();
    // The pointer refers to a local variable, so it is cleared before the function can be left.
    // The rethrow comes after the buttons and the bar are restored, and the click wrapper then
    // reports the error.
    FUpload = nullptr;
    UpdateButtons();
    PBUpload->hide();
    if (failure) std::rethrow_exception(failure);
    // A cancelled upload is what the user asked for: no message.
    if (!result.Ok && !result.Cancelled) ShowError(result.Error);
    return result.Ok;
}

void TFPublishProperties::BBCancelUploadClick() {
    if (!FUpload) return;
    // This only raises the flag; UploadFile goes on waiting until the transfer thread has ended
    // and then restores the buttons.
    FUpload->Cancel = true;
    UpdateButtons();
}

void TFPublishProperties::reject() {
    // Closing while an upload runs stops the upload; the dialog stays.
    if (FUpload) {
        BBCancelUploadClick();
        return;
    }
    // The outcome of the save does not hold the dialog back: it closes too when the user cancels
    // the file choice.
    SaveBeforeClosing(FClosing, PageUnsaved, [this] { BBSaveClick(); });
    QDialog::reject();
}

// --- the main form's command --------------------------------------------------------------------

void TFProgramModule::APublishSiteExecute() {
    // The dialog lives on the stack, so its destructor stores the bounds, login and password as
    // soon as this command ends, whichever way the dialog was run.
    TFPublishProperties dialog(*this, this);
    if (ExecExportDialog)
        ExecExportDialog(dialog);
    else
        dialog.exec();
}

} // namespace qv
