// Web publishing: the page that shows a document through the online score
// player or as a picture (TFPublishProperties, "Publish in WEB"), saving it
// as an ".html" file, and uploading that file by FTP or HTTP POST to the
// address asked for in TFUrlName ("Upload"). The page file's save is shared
// with the HTML5 page dialog.
#pragma once

#include "editor/shell/mail.h"
#include "editor/shell/upload.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QButtonGroup;
class QGroupBox;

namespace qv {

class TECFormLanguage;
class TFProgramModule;
class TQVSettingsStore;

// What the published page is made of.
struct TQVPublishPage {
    bool Music = true;                    // the player page; else the picture page
    std::vector<std::string> Title;       // lines
    std::vector<std::string> Description; // lines
    std::string Copyright;
    std::string PlayerAddress;            // ends with "/"
    std::string MusicAddress;             // ends with "/"
    std::string PlayerVersion = "2.5.6.5";
    std::string ScoreFileName;            // without folder
    std::string PictureFileName;          // without folder
};

// The page's lines (no line ends).
std::vector<std::string> PublishPageLines(const TQVPublishPage& page);
// The picture the image page names: the document's file name without
// folder, its extension by the kind (1 ".gif", 2 ".jpg", 3 ".wmf", else ".bmp").
std::string PublishPictureName(const std::string& documentFile, int imageKind);
// The address with the scheme of the protocol: everything up to and with
// the first "//" replaced by it, else the scheme put in front. The scheme
// of HTTP is "https://" for an address that has it, else "http://".
std::string NormaliseUploadAddress(const std::string& address, bool ftp);

// The most entries an address history holds, read or written.
constexpr int HistoryLimit = 50;
// A history of a settings section: `Name`Count and `Name`0.., newest
// first; empty entries skipped.
std::vector<std::string> ReadHistory(TQVSettingsStore& store, const char* section, const char* name);
// Puts the value first unless the history holds it already (then nothing
// is written); true when it was added.
bool AddToHistory(TQVSettingsStore& store, const char* section, const char* name, const std::string& value);

// Where an upload goes: an "http://", "https://" or "ftp://" address split
// into host, port (80, 443 and 21 unless one is typed) and path ("up/" for
// "http://host/up/"). False for any other address.
struct TQVUploadAddress {
    bool Ftp = false;
    // An "https://" address.
    bool Tls = false;
    std::string Host;
    int Port = 0;
    std::string Path;
};
bool ParseUploadAddress(const std::string& address, TQVUploadAddress& target);

// The save dialog: the chosen file name for a proposed one, empty for Cancel.
using TQVChooseSaveFile = std::function<std::string(const std::string& proposed)>;

// Saving a page file: the name proposed is the document's with ".html";
// the chosen one always ends in ".html"; an existing file is replaced only
// after Yes to the question (its "%s" the file name). Each line is written
// followed by CR LF; the file is replaced whole or not at all. The path
// written, or empty when nothing was.
struct TQVPageSave {
    QWidget* Parent = nullptr;
    std::string DocumentFile;
    std::string Caption;
    std::string ExistsQuestion;
    TQVChooseSaveFile Choose;
    TQVMessageProc Message;
};
std::string SavePageFile(const TQVPageSave& how, const std::vector<std::string>& lines);
// A page dialog's save: the memo's lines under the active document's name
// (nothing without a document).
std::string SaveDialogPage(TFProgramModule& main, QWidget* parent, const QPlainTextEdit& memo,
                           const std::string& caption, const std::string& question, const TQVChooseSaveFile& choose,
                           const TQVMessageProc& message);
// A memo's lines (none for an empty memo), and a memo made of lines.
std::vector<std::string> MemoLines(const QPlainTextEdit& memo);
void SetMemoLines(QPlainTextEdit& memo, const std::vector<std::string>& lines);
// A button handler of the page dialogs: an error goes to Report.
std::function<void()> PageDialogHandler(std::function<void()> run,
                                        std::function<void(const std::string& error)> report);
// Closing a page dialog: an unsaved page is saved first (once, whatever
// the save does).
void SaveBeforeClosing(bool& closing, bool unsaved, const std::function<void()>& save);
// A file name with its extension made ".html" (compared ignoring case).
std::string WithHtmlExtension(const std::string& fileName);

// The upload address dialog.
class TFUrlName : public QDialog {
public:
    explicit TFUrlName(TQVSettingsStore& store, QWidget* parent = nullptr);
    ~TFUrlName() override;

    QComboBox* CBUrl = nullptr;
    QLineEdit* EFileName = nullptr;
    QRadioButton* RBHTTP = nullptr;
    QRadioButton* RBFTP = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;
    TECFormLanguage* FLUrlName = nullptr;

    // The address gets the scheme of the checked protocol.
    void NormaliseAddress();
    // An edited address checks FTP exactly when it starts with "ftp://".
    void AddressChanged();
    void ProtocolClick();
    void BBOkClick();

private:
    TQVSettingsStore& FStore;
    bool FNormalising = false;
};

// The publishing dialog.
class TFPublishProperties : public QDialog {
public:
    explicit TFPublishProperties(TFProgramModule& main, QWidget* parent = nullptr);
    ~TFPublishProperties() override;

    QPlainTextEdit* MTitle = nullptr;
    QPlainTextEdit* MDescription = nullptr;
    QLineEdit* ECopyright = nullptr;
    QRadioButton* RBMusic = nullptr;
    QRadioButton* RBImage = nullptr;
    QComboBox* CBPlayer = nullptr;
    QComboBox* CBMusic = nullptr;
    QGroupBox* RGImageKind = nullptr;
    QButtonGroup* ImageKinds = nullptr;
    QCheckBox* CBAutorization = nullptr;
    QLineEdit* ELogin = nullptr;
    QLineEdit* EPassword = nullptr;
    QLabel* LLogin = nullptr;
    QLabel* LPassword = nullptr;
    QLabel* LPlayer = nullptr;
    QLabel* LMusic = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBSave = nullptr;
    QPushButton* BBUpload = nullptr;
    QPushButton* BBClose = nullptr;
    QProgressBar* PBUpload = nullptr;
    // Stops the running upload; shown only while one runs.
    QPushButton* BBCancelUpload = nullptr;
    QPlainTextEdit* MFile = nullptr;
    TECFormLanguage* FLPublishProperties = nullptr;

    // The page is generated and not saved since.
    bool PageUnsaved = false;
    // The last page file saved.
    std::string SavedFile;
    std::string PlayerVersion = "2.5.6.5";

    // Generate, Save, Upload.
    void BBOkClick();
    bool BBSaveClick();
    void BBUploadClick();
    // The page's kind and the credentials' fields follow their buttons.
    void KindClick();
    void AutorizationClick();
    void UpdateButtons();
    // Sends the stream to the address (FTP or HTTP by its scheme), with the
    // dialog's credentials when Authorization is checked; its own messages.
    // The transfer runs on a thread of its own while the dialog stays live:
    // the bar follows it, Cancel or closing the dialog stops it (without a
    // message), and it ends after UploadTimeLimit seconds whatever moves.
    // The other buttons wait meanwhile.
    bool UploadFile(const std::string& address, const std::string& fileName, const std::vector<char>& data);
    bool Uploading() const { return FUpload != nullptr; }
    void BBCancelUploadClick();
    long UploadTimeLimit = UploadTimeLimitSeconds;

    // Test hooks: the save dialog, the message box, the upload address
    // dialog's run (nil: Qt's file dialog, the program's box, exec).
    TQVChooseSaveFile ChooseSaveFile;
    TQVMessageProc Message;
    std::function<int(TFUrlName& dialog)> ExecUrlName;

    std::string Text(int number) const;

    // Closing saves an unsaved page first (closing goes on whatever the answer).
    void reject() override;

private:
    TFProgramModule& FMain;
    bool FClosing = false;
    TQVTransferControl* FUpload = nullptr; // the running upload's
    void ShowError(const std::string& text);
};

} // namespace qv
