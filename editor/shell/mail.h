// Mailing a document's file: the mail dialog (TFSendMail), the desktop's
// mail program through xdg-email and the program's own SMTP client with
// the mail settings.
#pragma once

#include "editor/shell/upload.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace qv {

class TECFormLanguage;
class TQVSettingsStore;
struct TQVSettingsValues;

// Shows the program's message box with the buttons (TMessageBlockFlag)
// and answers the modal result (mrYes ...).
using TQVMessageProc =
    std::function<int(const std::string& caption, const std::string& text, uint16_t buttons)>;
// The program's message box (a question's icon when Yes is offered).
int ShowProgramMessage(const std::string& caption, const std::string& text, uint16_t buttons);

// One recipient of a recipient text, as typed (nothing trimmed).
struct TQVMailRecipient {
    std::string Name;
    std::string Address;
};

// Splits a recipient text: pieces up to the first "," (none: the first
// ";"; neither: the rest); a piece with "<" (else "(") has the name before
// it and the address after it up to ">" (")"), at most 100 characters;
// without a bracket the whole piece is the address. Empty pieces are kept.
std::vector<TQVMailRecipient> SplitRecipients(const std::string& text);

// The trimmed addresses of a recipient text (blank pieces skipped); false
// when one of them may not be mailed to: no "@", a leading "-", a blank,
// a line break or a bracket inside.
bool MailAddresses(const std::string& text, std::vector<TQVMailAddress>& addresses);

// The desktop's mail program: xdg-email (found on PATH) opens its compose
// window with the recipients, subject, text and attached file. 0 when it
// reported success; otherwise its exit code, or 1 when it could not be
// started, did not end within 15 s or a recipient was refused.
int SendByMailProgram(const std::string& recipients, const std::string& subject, const std::string& body,
                      const std::string& attachmentPath);

// The program's own SMTP client with the mail settings: 1 when sent, 255
// when not (error gets the reason). To and Copy both receive the mail. A
// control can stop it and sets its time limit.
uint8_t SendBySmtp(const TQVSettingsValues& settings, const std::string& to, const std::string& copy,
                   const std::string& subject, const std::string& body, const std::string& attachmentPath,
                   std::string* error = nullptr, TQVTransferControl* control = nullptr);

// The dialog "Mail to..": recipients, subject and text for the attached
// file; Send tries the mail program, then SMTP. The SMTP mail goes on a
// thread of its own while the dialog stays live: the bar follows it,
// Cancel (or closing the dialog) stops it at once without a message and
// keeps the dialog open, and it ends after SendTimeLimit seconds, saying so.
class TFSendMail : public QDialog {
public:
    TFSendMail(TQVSettingsStore& store, const TQVSettingsValues& settings, QWidget* parent = nullptr);
    ~TFSendMail() override;

    QLineEdit* ETo = nullptr;
    QLineEdit* ECopy = nullptr;
    QLineEdit* ESubject = nullptr;
    QPlainTextEdit* MBody = nullptr;
    // The address-book buttons (no address book here: hidden).
    QPushButton* CBTo = nullptr;
    QPushButton* CBCopy = nullptr;
    QPushButton* BBSend = nullptr;
    QPushButton* BBCancel = nullptr;
    // Shown only while the mail goes out.
    QProgressBar* PBSend = nullptr;
    TECFormLanguage* FLSendMail = nullptr;

    // The file sent, set before the dialog is shown.
    std::string Attachment;
    // The message box (tests answer it); nil: the program's.
    TQVMessageProc Message;

    void BBSendClick();
    // Stops the mail going out; else closes the dialog.
    void BBCancelClick();
    bool Sending() const { return FSending != nullptr; }
    long SendTimeLimit = MailTimeLimitSeconds;
    // The dialog's numbered text.
    std::string Text(int number) const;

    // Closing while the mail goes out stops the mail; the dialog stays.
    void reject() override;

private:
    TQVSettingsStore& FStore;
    const TQVSettingsValues& FSettings;
    TQVTransferControl* FSending = nullptr; // the running mail's
    void Show(int number, const std::string& more = {});
    // SendBySmtp on a thread of its own, the dialog's events running meanwhile.
    uint8_t SendInBackground(const std::string& to, const std::string& copy, const std::string& subject,
                             const std::string& body, std::string& error, bool& cancelled);
    void UpdateButtons();
};

} // namespace qv
