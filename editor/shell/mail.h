// Mailing a document's file: the mail dialog (TFSendMail), the desktop's
// mail program through xdg-email and the program's own SMTP client with
// the mail settings.
#pragma once

#include "editor/shell/upload.h"

#include <QDialog>
#include <QObject>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QProcess;
class QProgressBar;
class QPushButton;
class QTimer;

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

// The desktop's mail program: xdg-email (found on PATH), which opens its
// compose window with the recipients, subject, text and attached file.
// False when it cannot be asked: not found, or a recipient was refused.
bool MailProgramCall(const std::string& recipients, const std::string& subject, const std::string& body,
                     const std::string& attachmentPath, QString& program, QStringList& arguments);

// The program's own SMTP client with the mail settings: 1 when sent, 255
// when not (error gets the reason). To and Copy both receive the mail. A
// control can stop it and sets its time limit. Blocks until the mail ends.
uint8_t SendBySmtp(const TQVSettingsValues& settings, const std::string& to, const std::string& copy,
                   const std::string& subject, const std::string& body, const std::string& attachmentPath,
                   std::string* error = nullptr, TQVTransferControl* control = nullptr);

// One mail going out without the window's thread waiting for it: the
// desktop's mail program first (given MailProgramMilliseconds to end),
// then, when it did not take the mail, the SMTP client on a thread of its
// own. Cancel stops either at once: the mail program is ended and SMTP not
// tried; an SMTP mail cancelled before its data was all read is not sent.
// Done is called once, on the window's thread, after Start.
class TQVMailSending : public QObject {
public:
    enum TOutcome { moSent, moFailed, moCancelled };
    struct TRequest {
        // For the mail program: To and Copy together.
        std::string Recipients;
        // For SMTP.
        std::string To, Copy;
        std::string Subject, Body, Attachment;
        long TimeLimitSeconds = MailTimeLimitSeconds;
        int MailProgramMilliseconds = 15000;
    };
    // The mail settings are read when SMTP is tried.
    explicit TQVMailSending(const TQVSettingsValues& settings, QObject* parent = nullptr);
    // Stops what still runs (the SMTP thread is cancelled and waited for;
    // it ends within a tenth of a second).
    ~TQVMailSending() override;

    std::function<void(TOutcome outcome, const std::string& error)> Done;
    void Start(const TRequest& request);
    void Cancel();
    bool Running() const { return FPhase != phIdle; }
    // Cancel was asked and the SMTP thread has not ended yet.
    bool Cancelling() const { return FPhase == phSmtp && FControl.Cancel; }
    // The SMTP mail's bytes sent and its size (0 while not known).
    int64_t SentBytes() const { return FControl.Sent; }
    int64_t TotalBytes() const { return FControl.Total; }

private:
    enum TPhase { phIdle, phMailProgram, phSmtp };
    const TQVSettingsValues& FSettings;
    TRequest FRequest;
    TPhase FPhase = phIdle;
    QProcess* FMailProgram = nullptr;
    QTimer* FMailProgramLimit = nullptr;
    TQVTransferControl FControl;
    std::thread FThread;
    void MailProgramEnded(bool tookIt);
    void StartSmtp();
    void Finish(TOutcome outcome, const std::string& error);
};

// The dialog "Mail to..": recipients, subject and text for the attached
// file; Send tries the mail program, then SMTP (TQVMailSending). The
// dialog stays live while the mail goes out: the bar follows it, Cancel
// (or closing the dialog) stops it at once without a message and keeps the
// dialog open, and it ends after SendTimeLimit seconds, saying so.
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
    // How long the mail program is given before SMTP is tried.
    int MailProgramMilliseconds = 15000;
    // The dialog's numbered text.
    std::string Text(int number) const;

    // Closing while the mail goes out stops the mail; the dialog stays.
    void reject() override;

private:
    TQVSettingsStore& FStore;
    const TQVSettingsValues& FSettings;
    TQVMailSending* FSending = nullptr; // the mail going out
    QTimer* FBar = nullptr;             // moves PBSend while it goes
    void Show(int number, const std::string& more = {});
    void SendingDone(TQVMailSending::TOutcome outcome, const std::string& error);
    void UpdateButtons();
};

} // namespace qv
