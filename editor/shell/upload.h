// The network transfers of the mail and publishing commands, on libcurl:
// one SMTP mail with an attached file, an FTP upload and an HTTP/1.0 POST.
// Every call blocks until the transfer ends; it connects within 30 s and
// an upload gives up when nothing moves for 30 s (a mail waits up to its
// time limit). Every transfer also ends after its time limit whatever
// moves, and when its control says Cancel; it can run on a thread of its
// own. Proxies come from the environment (http_proxy, ftp_proxy, no_proxy
// ...); certificates are always checked.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace qv {

// How a transfer ended. Error is a readable reason when Ok is false.
struct TQVTransferResult {
    bool Ok = false;
    std::string Error;
    // The server's final status: the HTTP status, or the last FTP/SMTP
    // reply code (0 when no reply came).
    long Status = 0;
    // What the server answered in the body (at most 64 KB are kept).
    std::string Reply;
    // Stopped by the control's Cancel (Error says so too).
    bool Cancelled = false;
};

// Called while bytes go out: sent so far and the total (on the thread
// that runs the transfer).
using TQVTransferProgress = std::function<void(int64_t sent, int64_t total)>;

// The most an upload may take, from the start of its connection to the end
// of the server's answer.
constexpr long UploadTimeLimitSeconds = 300;
// The most sending a mail may take, from the start of its connection to
// the server's last answer.
constexpr long MailTimeLimitSeconds = 120;

// What another thread shares with a running transfer: Cancel stops it
// (within a tenth of a second; the result then says Cancelled); Sent and
// Total follow the bytes sent. TimeLimitSeconds is read when the transfer
// starts.
struct TQVTransferControl {
    std::atomic<bool> Cancel{false};
    std::atomic<int64_t> Sent{0};
    std::atomic<int64_t> Total{0};
    long TimeLimitSeconds = UploadTimeLimitSeconds;
};

// Waits for a transfer's thread whatever ends the scope that started it;
// a thread still running then (the program quits) is cancelled first.
struct TQVTransferJoin {
    std::thread& Thread;
    TQVTransferControl& Control;
    ~TQVTransferJoin() {
        if (Thread.joinable()) {
            Control.Cancel = true;
            Thread.join();
        }
    }
};

// One mail address with its display name (may be empty).
struct TQVMailAddress {
    std::string Name;
    std::string Address;
};

struct TQVSmtpMail {
    std::string Server;
    int Port = 25;
    // Log in with UserId and Password; only ever over TLS (implicit TLS on
    // port 465, STARTTLS on every other port).
    bool Authentication = false;
    std::string UserId, Password;
    TQVMailAddress From;
    std::vector<TQVMailAddress> To, Cc;
    std::string Subject, Body;
    // The file attached (none when empty), read when the mail is sent.
    std::string AttachmentPath;
};

// Sends the mail: To and Cc all get it. Without authentication STARTTLS
// is used when the server offers it. Without a control the time limit is
// MailTimeLimitSeconds. A Cancel that comes before the last byte of the
// mail's data was read ends it without the end of the data being sent, so
// the server discards what it got.
TQVTransferResult SendSmtpMail(const TQVSmtpMail& mail, TQVTransferControl* control = nullptr);

// An FTP upload into Folder (relative to the login's home; empty: the home)
// of the file Name with the bytes of Data, passive mode, binary. Without a
// user the login is anonymous (over TLS when the server offers it). A user's
// login is sent over TLS only (AUTH TLS, the certificate checked): a server
// without TLS gets no password, and the upload fails saying so. Ok only when
// every byte was taken.
TQVTransferResult FtpUpload(const std::string& host, int port, const std::string& folder, const std::string& name,
                            const std::string& user, const std::string& password,
                            const std::vector<char>& data, const TQVTransferProgress& progress,
                            TQVTransferControl* control = nullptr);

// An HTTP/1.0 POST of Data to http://host:port/Object, https:// with `tls`
// (Object without the leading "/"), with basic authentication when a user
// is given. A login goes over https only: with a user and without `tls`
// nothing is sent and the result says why. Ok only for a 2xx status.
TQVTransferResult HttpPost(const std::string& host, int port, bool tls, const std::string& object,
                           const std::string& user, const std::string& password, const std::vector<char>& data,
                           const TQVTransferProgress& progress, TQVTransferControl* control = nullptr);

// The certificate authorities the transfers trust: a PEM file, or empty for
// the system's own (what the program uses; tests name their own CA).
void SetTransferCAFile(const std::string& fileName);

// A header value without line breaks: each CR and LF becomes a blank.
std::string HeaderSafe(const std::string& text);

} // namespace qv
