/*
 * Sends a document's file by mail, first through the desktop's xdg-email and, when that does not
 * take it, by SMTP. Both ways split and check the recipient texts with the same functions. A
 * TQVMailSending goes from idle to the mail program, to SMTP and back to idle, and its phase
 * decides which late signals still count. SMTP runs on a thread of its own, sharing the transfer
 * control with the window and posting its result back to the event loop. The dialog and the
 * publish command set Done before Start and let go of the sender from Done.
 */
#include "editor/shell/mail.h"

#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/settings/programsettings.h"
#include "controls/settings/settingsstore.h"
#include "editor/document/fileeditor.h"
#include "editor/shell/programmodule.h"
#include "playback/dialogs/dialogservices.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <thread>

namespace qv {

namespace {

constexpr const char* Section = "FSendMail";
constexpr size_t AddressLimit = 100;

// The maker's publication address ("Publish on Quavertone site"); this
// build has none.
const std::string PublicationAddress;

// Strips blanks and tabs only; line breaks stay, so that MailAddresses still sees and refuses
// them. For "  a b" followed by a tab, first is 2 and last is 4, which leaves the 3 characters "a
// b".
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The numbers are those of the language strings that TFSendMail::Text looks up first. An unknown
// number gives an empty text, not null, so a std::string can be built from it.
const char* EnglishText(int number) {
    switch (number) {
    case 0: return "Send by mail";
    case 2: return "Please enter the address of the recipient.";
    case 3: return "The mail could not be sent. Check the mail settings and try again.";
    default: return "";
    }
}

std::string BaseName(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).completeBaseName().toStdString();
}

bool FileOnDisk(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

} // namespace

int ShowProgramMessage(const std::string& caption, const std::string& text, uint16_t buttons) {
    return ShowMessageBlock(caption, text, buttons & mbYes ? 1 : 0, nullptr, nullptr, buttons);
}

// Cuts one piece off the front per round. "A <a@b>,c@d" first gives "A <a@b>", its brackets at 2
// and 6, so the address is the 3 characters between them; then "c@d" is taken whole. The loop ends
// on an empty rest, so a separator at the very end adds no recipient.
std::vector<TQVMailRecipient> SplitRecipients(const std::string& text) {
    std::vector<TQVMailRecipient> recipients;
    std::string rest = text;
    while (!rest.empty()) {
        size_t separator = rest.find(',');
        if (separator == std::string::npos) separator = rest.find(';');
        const std::string piece = rest.substr(0, separator);
        rest = separator == std::string::npos ? std::string() : rest.substr(separator + 1);
        TQVMailRecipient recipient;
        size_t open = piece.find('<');
        char close = '>';
        if (open == std::string::npos) {
            open = piece.find('(');
            close = ')';
        }
        if (open == std::string::npos) {
            recipient.Address = piece.substr(0, AddressLimit);
        } else {
            recipient.Name = piece.substr(0, open);
            const size_t end = piece.find(close, open + 1);
            const size_t length = end == std::string::npos ? std::string::npos : end - open - 1;
            recipient.Address = piece.substr(open + 1, length).substr(0, AddressLimit);
        }
        recipients.push_back(std::move(recipient));
    }
    return recipients;
}

// Appends without clearing, so one list can collect several texts. On false, the addresses before
// the refused one are already in it. A blank text succeeds and adds nothing: callers that need a
// recipient must check for an empty list.
bool MailAddresses(const std::string& text, std::vector<TQVMailAddress>& addresses) {
    for (const TQVMailRecipient& recipient : SplitRecipients(text)) {
        const std::string address = Trimmed(recipient.Address);
        // A name without an address is not skipped; it goes on and is refused for lacking "@".
        if (address.empty() && Trimmed(recipient.Name).empty()) continue;
        // The "@" test must come first, as front() may not be called on an empty address. A
        // leading "-" would reach the mail program as an option.
        const bool refused = address.find('@') == std::string::npos || address.front() == '-' ||
                             address.find_first_of(" \t\r\n<>()\",;") != std::string::npos ||
                             recipient.Name.find_first_of("\r\n") != std::string::npos;
        if (refused) return false;
        addresses.push_back({HeaderSafe(Trimmed(recipient.Name)), address});
    }
    return true;
}

// Only builds the call; TQVMailSending::Start runs it. The arguments stay a list, so blanks in a
// subject or path need no quoting. The recipients' names are checked but not passed on.
bool MailProgramCall(const std::string& recipients, const std::string& subject, const std::string& body,
                     const std::string& attachmentPath, QString& program, QStringList& arguments) {
    std::vector<TQVMailAddress> addresses;
    if (!MailAddresses(recipients, addresses) || addresses.empty()) return false;
    program = QStandardPaths::findExecutable("xdg-email");
    if (program.isEmpty()) return false;
    arguments = QStringList{"--utf8", "--subject", QString::fromStdString(HeaderSafe(subject))};
    if (!body.empty()) arguments << "--body" << QString::fromStdString(body);
    if (!attachmentPath.empty()) arguments << "--attach" << QString::fromStdString(attachmentPath);
    // The addresses come after every option ("-" cannot start one).
    for (const TQVMailAddress& address : addresses) arguments << QString::fromStdString(address.Address);
    return true;
}

// Checks recipients and sender before the transfer is tried; a copy recipient alone is enough. A
// transfer that reports failure and one that throws both end as 255 with a reason.
uint8_t SendBySmtp(const TQVSettingsValues& settings, const std::string& to, const std::string& copy,
                   const std::string& subject, const std::string& body, const std::string& attachmentPath,
                   std::string* error, TQVTransferControl* control) {
    auto fail = [error](const std::string& reason) {
        if (error) *error = reason;
        return uint8_t(255);
    };
    TQVSmtpMail mail;
    if (!MailAddresses(to, mail.To) || !MailAddresses(copy, mail.Cc))
        return fail("A recipient's address is not valid.");
    if (mail.To.empty() && mail.Cc.empty()) return fail("The mail has no recipient.");
    std::vector<TQVMailAddress> sender;
    // A blank address setting passes MailAddresses with no entry, so the count is checked too; it
    // also refuses two senders.
    if (!MailAddresses(settings.Address, sender) || sender.size() != 1)
        return fail("The sender's address of the mail settings is not valid.");
    mail.Server = Trimmed(settings.SMTPServer);
    mail.Port = settings.Port;
    mail.Authentication = settings.Authentication;
    mail.UserId = settings.UserId;
    mail.Password = settings.Password;
    // The sender's name comes from its own setting; a name typed into the address setting is not
    // used.
    mail.From = {HeaderSafe(settings.MailName), sender.front().Address};
    mail.Subject = HeaderSafe(subject);
    mail.Body = body;
    mail.AttachmentPath = attachmentPath;
    try {
        const TQVTransferResult result = SendSmtpMail(mail, control);
        if (!result.Ok) return fail(result.Error);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    return 1;
}

// --- one mail going out -----------------------------------------------------------------------------

TQVMailSending::TQVMailSending(const TQVSettingsValues& settings, QObject* parent)
    : QObject(parent), FSettings(settings) {}

// Cancel is set before the join, or the join would wait for the whole transfer. The thread must
// end before the members go, since it uses FControl and this object; a result it has already
// posted is dropped by Qt with the object. The mail program's signals are cut before the kill, so
// its end cannot call into an object being destroyed.
TQVMailSending::~TQVMailSending() {
    FControl.Cancel = true;
    if (FThread.joinable()) FThread.join();
    if (FMailProgram) {
        FMailProgram->disconnect(this);
        FMailProgram->kill();
    }
}

// Does nothing while a mail is under way. The request is copied because SMTP may need it long
// after this call has returned. Refused recipients or a missing xdg-email lead straight to SMTP.
void TQVMailSending::Start(const TRequest& request) {
    if (FPhase != phIdle) return;
    FRequest = request;
    QString program;
    QStringList arguments;
    if (!MailProgramCall(request.Recipients, request.Subject, request.Body, request.Attachment, program, arguments)) {
        StartSmtp();
        return;
    }
    FPhase = phMailProgram;
    FMailProgram = new QProcess(this);
    FMailProgram->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FMailProgram->setStandardOutputFile(QProcess::nullDevice());
    connect(FMailProgram, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        MailProgramEnded(status == QProcess::NormalExit && code == 0);
    });
    // Qt sends no finished signal for a program that could not start, so that case is caught here.
    // A crash does send finished and is left to it.
    connect(FMailProgram, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) MailProgramEnded(false);
    });
    // A mail program that has not ended in time did not take the mail.
    FMailProgramLimit = new QTimer(this);
    FMailProgramLimit->setSingleShot(true);
    connect(FMailProgramLimit, &QTimer::timeout, this, [this] { MailProgramEnded(false); });
    FMailProgramLimit->start(std::max(0, request.MailProgramMilliseconds));
    FMailProgram->start(program, arguments);
}

// Reached from the program's end, a failed start or the time limit. The first to arrive leaves
// phMailProgram, and the phase check drops the others.
void TQVMailSending::MailProgramEnded(bool tookIt) {
    if (FPhase != phMailProgram) return;
    if (FMailProgramLimit) FMailProgramLimit->stop();
    if (FMailProgram) {
        // Ended for good: a program still running is stopped.
        FMailProgram->disconnect(this);
        if (FMailProgram->state() != QProcess::NotRunning) FMailProgram->kill();
        // Deleted later, as this may be running inside one of the process's own signals.
        FMailProgram->deleteLater();
        FMailProgram = nullptr;
    }
    if (tookIt) Finish(moSent, {});
    else StartSmtp();
}

// FThread must not be joinable here, since assigning over a running std::thread ends the program.
// This holds because an SMTP run joins its thread before Finish returns the phase to phIdle, and
// Start works only from phIdle.
void TQVMailSending::StartSmtp() {
    FPhase = phSmtp;
    FControl.Cancel = false;
    FControl.TimeLimitSeconds = FRequest.TimeLimitSeconds;
    // The settings are read here, on the window's thread; the thread gets
    // its own copies of everything it uses.
    auto request = FRequest;
    const TQVSettingsValues settings = FSettings;
    FThread = std::thread([this, request = std::move(request), settings] {
        std::string error;
        uint8_t sent = 255;
        // An exception leaving a std::thread would end the program, so whatever is thrown becomes
        // a text and sent stays 255.
        try {
            sent = SendBySmtp(settings, request.To, request.Copy, request.Subject, request.Body, request.Attachment,
                              &error, &FControl);
        } catch (const std::exception& e) {
            error = e.what();
        } catch (...) {
            error = "The mail could not be sent.";
        }
        // Queued to this object's own thread, where Done may touch widgets. The join there is
        // short, as posting this call is the last thing the thread does.
        QMetaObject::invokeMethod(
            this,
            [this, sent, error] {
                if (FThread.joinable()) FThread.join();
                // A mail the server took stays sent, however late Cancel came.
                Finish(sent == 1 ? moSent : FControl.Cancel ? moCancelled : moFailed, error);
            },
            Qt::QueuedConnection);
    });
}

// The mail program is dropped and reported as cancelled here. For SMTP only the flag is set; the
// outcome follows when the thread has ended, and Running stays true until then.
void TQVMailSending::Cancel() {
    if (FPhase == phMailProgram) {
        if (FMailProgramLimit) FMailProgramLimit->stop();
        FMailProgram->disconnect(this);
        FMailProgram->kill();
        FMailProgram->deleteLater();
        FMailProgram = nullptr;
        Finish(moCancelled, {});
    } else if (FPhase == phSmtp) {
        FControl.Cancel = true;
    }
}

// The phase is idle at once, while Done follows later. If the object is deleted in between, Qt
// discards the queued call and Done is not called.
void TQVMailSending::Finish(TOutcome outcome, const std::string& error) {
    FPhase = phIdle;
    // Reported from the event loop: the receiver may let go of this object.
    QMetaObject::invokeMethod(
        this, [this, outcome, error] {
            if (Done) Done(outcome, error);
        },
        Qt::QueuedConnection);
}

// --- the dialog -------------------------------------------------------------------------------------

TFSendMail::TFSendMail(TQVSettingsStore& store, const TQVSettingsValues& settings, QWidget* parent)
    : QDialog(parent), FStore(store), FSettings(settings) {
    setWindowTitle("Mail to..");
    FLSendMail = CreateFormLanguage(this, Section);
    ETo = Named(new QLineEdit(this), "ETo");
    ECopy = Named(new QLineEdit(this), "ECopy");
    ESubject = Named(new QLineEdit(this), "ESubject");
    MBody = Named(new QPlainTextEdit(this), "MBody");
    CBTo = Named(new QPushButton("To", this), "CBTo");
    CBCopy = Named(new QPushButton("Copy", this), "CBCopy");
    // No address book on this desktop.
    CBTo->hide();
    CBCopy->hide();
    BBSend = Named(new QPushButton("Send", this), "BBSend");
    BBSend->setDefault(true);
    BBCancel = Named(new QPushButton("Cancel", this), "BBCancel");

    auto* grid = new QGridLayout;
    const struct {
        const char* Name;
        const char* Caption;
        QLineEdit* Edit;
        QPushButton* Book;
    } rows[] = {{"LTo", "To:", ETo, CBTo}, {"LCopy", "Copy:", ECopy, CBCopy}, {"LSubject", "Subject:", ESubject, nullptr}};
    int row = 0;
    for (const auto& r : rows) {
        grid->addWidget(Named(new QLabel(r.Caption, this), r.Name), row, 0);
        grid->addWidget(r.Edit, row, 1);
        if (r.Book) grid->addWidget(r.Book, row, 2);
        ++row;
    }
    PBSend = Named(new QProgressBar(this), "PBSend");
    PBSend->setTextVisible(false);
    PBSend->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(PBSend, 1);
    buttons->addStretch(1);
    buttons->addWidget(BBSend);
    buttons->addWidget(BBCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(MBody, 1);
    layout->addLayout(buttons);
    FLSendMail->Loaded();
    ApplyFormSkin(this, 0);
    // The default size is set before the stored bounds are restored, so that it does not override
    // them.
    resize(420, 300);
    RestoreBounds(*this, FStore.ReadRegString(Section, "Bounds", std::string()), false);

    connect(BBSend, &QPushButton::clicked, this, [this] {
        try {
            BBSendClick();
        } catch (const std::exception& error) {
            (Message ? Message : TQVMessageProc(ShowProgramMessage))(Text(0), error.what(), mbOk);
        }
    });
    connect(BBCancel, &QPushButton::clicked, this, [this] { BBCancelClick(); });
}

TFSendMail::~TFSendMail() {
    FStore.WriteRegString(Section, "Bounds", WindowBounds(*this));
}

void TFSendMail::Show(int number, const std::string& more) {
    (Message ? Message : TQVMessageProc(ShowProgramMessage))(Text(0), more.empty() ? Text(number)
                                                                                   : Text(number) + "\n" + more,
                                                             mbOk);
}

std::string TFSendMail::Text(int number) const {
    std::string text = FLSendMail->GetLanguageString(number);
    return text.empty() ? EnglishText(number) : text;
}

// Returns while the mail is still going out; SendingDone gets the outcome later. Another click in
// the meantime does nothing, so at most one mail is out per dialog.
void TFSendMail::BBSendClick() {
    if (FSending) return;
    const std::string to = ETo->text().toStdString();
    const std::string copy = ECopy->text().toStdString();
    if (Trimmed(to).empty()) {
        Show(2);
        ETo->setFocus();
        return;
    }
    // Nothing goes out while one address is not one.
    std::vector<TQVMailAddress> checked;
    if (!MailAddresses(to, checked) || !MailAddresses(copy, checked)) {
        Show(3);
        return;
    }
    TQVMailSending::TRequest request;
    request.To = to;
    request.Copy = copy;
    request.Recipients = Trimmed(copy).empty() ? to : to + ";" + copy;
    request.Subject = HeaderSafe(ESubject->text().toStdString());
    request.Body = MBody->toPlainText().toStdString();
    request.Attachment = Attachment;
    request.TimeLimitSeconds = SendTimeLimit;
    request.MailProgramMilliseconds = MailProgramMilliseconds;
    // A child of the dialog: destroying the dialog with a mail still out also stops that mail,
    // through the sender's destructor.
    FSending = new TQVMailSending(FSettings, this);
    FSending->Done = [this](TQVMailSending::TOutcome outcome, const std::string& error) {
        try {
            SendingDone(outcome, error);
        } catch (const std::exception& e) {
            (Message ? Message : TQVMessageProc(ShowProgramMessage))(Text(0), e.what(), mbOk);
        }
    };
    if (!FBar) {
        FBar = new QTimer(this);
        FBar->setInterval(100);
        connect(FBar, &QTimer::timeout, this, [this] {
            // The size is known once the mail's text is made up.
            if (!FSending) return;
            const int64_t total = FSending->TotalBytes();
            // Until the SMTP size is known the bar keeps the range 0 to 0, which Qt shows as a
            // busy bar.
            if (total <= 0) return;
            // The bar counts in int: a size of 3000000000 gives the range 2147483647, and the sent
            // bytes are capped at that maximum.
            PBSend->setRange(0, static_cast<int>(std::min<int64_t>(total, INT32_MAX)));
            PBSend->setValue(static_cast<int>(std::min<int64_t>(FSending->SentBytes(), PBSend->maximum())));
        });
    }
    PBSend->setRange(0, 0);
    PBSend->show();
    FBar->start();
    UpdateButtons();
    FSending->Start(request);
}

// Runs inside FSending's own Done, hence deleteLater. The pointer is cleared before UpdateButtons,
// which reads it to enable Send again.
void TFSendMail::SendingDone(TQVMailSending::TOutcome outcome, const std::string& error) {
    if (FSending) FSending->deleteLater();
    FSending = nullptr;
    if (FBar) FBar->stop();
    PBSend->hide();
    UpdateButtons();
    if (outcome == TQVMailSending::moSent) accept();
    // A cancelled mail is what the user asked for: no message.
    else if (outcome == TQVMailSending::moFailed) Show(3, error);
}

void TFSendMail::UpdateButtons() {
    BBSend->setEnabled(!FSending);
    // Cancel is disabled only between the request to cancel and the end of the SMTP thread, when a
    // second click would change nothing.
    BBCancel->setEnabled(!FSending || !FSending->Cancelling());
}

void TFSendMail::BBCancelClick() {
    if (FSending) {
        FSending->Cancel();
        UpdateButtons();
        return;
    }
    reject();
}

// Escape and closing the window also arrive here. BBCancelClick calls reject only when no mail is
// out, so the two cannot call each other endlessly.
void TFSendMail::reject() {
    if (FSending) {
        BBCancelClick();
        return;
    }
    QDialog::reject();
}

// --- the main form's commands -------------------------------------------------------------------

void TFProgramModule::AMailToExecute() {
    TFFileEditor* editor = ActiveEditor();
    if (!editor) return;
    // The attachment is the file on disk, so a document without one is turned down before the
    // dialog is made.
    if (!editor->HasFileName || !FileOnDisk(editor->FileName)) {
        ShowMessage(MainText(8), MainText(9), 0, mbOk);
        return;
    }
    TFSendMail dialog(FStore, FSettings.Values(), this);
    dialog.Attachment = editor->FileName;
    dialog.ESubject->setText(QString::fromStdString(BaseName(editor->FileName)));
    if (ExecExportDialog)
        ExecExportDialog(dialog);
    else
        dialog.exec();
}

void TFProgramModule::APublishQuavertoneExecute() {
    TFFileEditor* editor = ActiveEditor();
    if (!editor) return;
    if (!editor->HasFileName || !FileOnDisk(editor->FileName)) {
        ShowMessage(MainText(16), MainText(9), 0, mbOk);
        return;
    }
    if (PublicationAddress.empty()) {
        ShowMessage(MainText(16), EnglishText(3) + std::string("\nThis program has no publication address."), 0, mbOk);
        return;
    }
    // Goes out while the window stays live; only a failure is said.
    TQVMailSending::TRequest request;
    // Both fields are needed: the mail program is given Recipients, SMTP is given To.
    request.Recipients = request.To = PublicationAddress;
    request.Subject = BaseName(editor->FileName);
    request.Attachment = editor->FileName;
    // Owned by the window and released from its own Done; deleteLater keeps the handler alive
    // until it has returned.
    auto* sending = new TQVMailSending(FSettings.Values(), this);
    sending->Done = [this, sending](TQVMailSending::TOutcome outcome, const std::string& error) {
        sending->deleteLater();
        if (outcome == TQVMailSending::moFailed) ShowMessage(MainText(16), EnglishText(3) + std::string("\n") + error, 0, mbOk);
    };
    sending->Start(request);
}

} // namespace qv
