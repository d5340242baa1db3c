/*
 * Sends data over libcurl: a mail with an optional attachment by SMTP, or a block of memory by FTP
 * or HTTP POST. Each call checks its arguments, gets a prepared handle from NewTransfer, adds its
 * protocol's options and blocks in Perform, which turns curl's outcome into a status, a reply and
 * an error text. Meanwhile a second thread polls for cancelling and the deadline; it shares the
 * transfer's state with the curl callbacks, which run in the caller's thread. curl keeps pointers
 * to the state, the header lists and the mail sources, so these must live until Perform has
 * returned.
 */
#include "editor/shell/upload.h"

#include <curl/curl.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

namespace qv {

namespace {

// Covers the whole connection phase, name lookup and handshakes included, not the sending that
// follows.
constexpr long ConnectSeconds = 30;
// Goes with the speed limit of 1 byte per second set in NewTransfer: an upload slower than that
// for this long is ended by curl.
constexpr long StallSeconds = 30;
// In bytes. The message in Perform spells the limit out as 64 KB, so change both together.
constexpr size_t ReplyLimit = 64 * 1024;

// Guards CAFile. As a function's static it is built on first use, whichever thread comes first.
std::mutex& CAMutex() {
    static std::mutex mutex;
    return mutex;
}
// Touch it only while CAMutex is held. Empty means that curl keeps its default certificates.
std::string& CAFile() {
    static std::string file;
    return file;
}

// curl's global setup must be finished before handles are made; call_once lets threads that start
// their first transfer together wait for it.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The cleanup closes connections that are still open, and so may call CloseSocket: the transfer's
// state must still exist then.
struct TEasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct TSlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
// Leaves the sources of the parts alone, as curl_mime_data_cb is given no free callback for them.
struct TMimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
using TEasy = std::unique_ptr<CURL, TEasyDeleter>;
using TSlist = std::unique_ptr<curl_slist, TSlistDeleter>;

// Adds a copy of the line at the end of the list; an empty list gets its first node this way. When
// memory runs out the old list is untouched and still owned.
void Append(TSlist& list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown) throw std::bad_alloc();
    // For a list that is not empty, curl returns the same head again. Without the release, reset
    // would free the very list it has just taken.
    list.release();
    list.reset(grown);
}

// What one transfer reads from and writes to.
struct TTransferState {
    // Not owned: the caller's bytes, which must outlive the transfer. Null for a mail, whose parts
    // have their own sources.
    const std::vector<char>* Data = nullptr;
    size_t Position = 0;
    std::string Reply;
    // Tells Perform why curl stopped, since curl itself only sees a failed write.
    bool ReplyTooLong = false;
    const TQVTransferProgress* Progress = nullptr;
    TQVTransferControl* Control = nullptr;
    // The whole transfer's limit, in seconds.
    long TimeLimit = UploadTimeLimitSeconds;
    // A mail, not an upload (for the messages).
    bool Mail = false;
    // The transfer's open sockets; once Stopped, none is opened.
    std::mutex SocketLock;
    // Changed by the curl callbacks and walked by the watch's thread, so both hold SocketLock.
    std::vector<curl_socket_t> Sockets;
    bool Stopped = false;
    // The watch ended the transfer at its time limit.
    std::atomic<bool> Expired{false};
};

// The test of Stopped and the entry in the list happen under one lock. A new socket is therefore
// either refused or listed before the watch walks the list, and none slips past a stop.
curl_socket_t OpenSocket(void* user, curlsocktype, curl_sockaddr* address) {
    auto* state = static_cast<TTransferState*>(user);
    std::lock_guard<std::mutex> lock(state->SocketLock);
    if (state->Stopped) return CURL_SOCKET_BAD;
    // SOCK_CLOEXEC keeps programs started during the transfer from inheriting the connection.
    const curl_socket_t socket = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (socket != CURL_SOCKET_BAD) state->Sockets.push_back(socket);
    return socket;
}

int CloseSocket(void* user, curl_socket_t socket) {
    auto* state = static_cast<TTransferState*>(user);
    {
        // The socket leaves the list before it is closed. The other way round, its number could
        // already belong to another open file when the watch shuts it down.
        std::lock_guard<std::mutex> lock(state->SocketLock);
        state->Sockets.erase(std::remove(state->Sockets.begin(), state->Sockets.end(), socket), state->Sockets.end());
    }
    return ::close(socket);
}

// Ends a transfer from outside when its control says Cancel or its time
// limit has passed, whatever curl waits for: libcurl waits for some
// answers (the server's answer to a mail's data, its answer to QUIT)
// without calling back, so the watch shuts the transfer's sockets down.
class TTransferWatch {
public:
    TTransferWatch() = default;
    // The thread keeps a pointer to this object, so it has to stay where it is.
    TTransferWatch(const TTransferWatch&) = delete;
    TTransferWatch& operator=(const TTransferWatch&) = delete;
    // Waits for the thread to end, so nothing touches the watched state afterwards. A watch that
    // was never started has no thread to join.
    ~TTransferWatch() {
        {
            // The lock is given back before the join: the thread needs it to wake from its wait
            // and see FDone.
            std::lock_guard<std::mutex> lock(FLock);
            FDone = true;
        }
        FWake.notify_all();
        if (FThread.joinable()) FThread.join();
    }
    // Call it once, after the state's limit and control are set. The deadline counts from this
    // call, not from the start of curl's work: a limit of 60 seconds gives 60.5 seconds from here.
    void Start(TTransferState& state) {
        // curl's own clock ends the transfer first where it can.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(state.TimeLimit) +
                              std::chrono::milliseconds(500);
        FThread = std::thread([this, &state, deadline] {
            std::unique_lock<std::mutex> lock(FLock);
            while (!FDone) {
                // Nothing signals a change of Cancel, so it is polled: a cancel is seen after
                // about 50 ms. The wait gives FLock back, which lets the destructor set FDone;
                // waking early only means an earlier look.
                FWake.wait_for(lock, std::chrono::milliseconds(50));
                if (FDone) break;
                const bool cancel = state.Control && state.Control->Cancel;
                const bool expired = std::chrono::steady_clock::now() >= deadline;
                if (!cancel && !expired) continue;
                // A cancel that meets the deadline counts as a cancel. The flag is set before the
                // shutdown, so Perform finds it when the shutdown makes curl return.
                if (expired && !cancel) state.Expired = true;
                std::lock_guard<std::mutex> sockets(state.SocketLock);
                state.Stopped = true;
                // Shut down, not closed: curl still owns the sockets and closes them through
                // CloseSocket, while its pending waits end at once. The loop goes on and repeats
                // this until the destructor ends it.
                for (const curl_socket_t socket : state.Sockets) ::shutdown(socket, SHUT_RDWR);
            }
        });
    }

private:
    std::mutex FLock;
    std::condition_variable FWake;
    bool FDone = false;
    std::thread FThread;
};

// Hands out the data piece by piece; 0 tells curl that it is at its end. With 10 bytes and room
// for 4, the calls return 4, 4, 2 and then 0.
size_t ReadData(char* buffer, size_t size, size_t count, void* user) {
    auto* state = static_cast<TTransferState*>(user);
    const size_t left = state->Data->size() - state->Position;
    const size_t taken = std::min(left, size * count);
    if (taken) std::memcpy(buffer, state->Data->data() + state->Position, taken);
    state->Position += taken;
    return taken;
}

// A reply of exactly 65536 bytes still fits. The block that would pass the limit is dropped whole,
// and what came before it stays in Reply.
size_t WriteReply(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<TTransferState*>(user);
    const size_t bytes = size * count;
    if (state->Reply.size() + bytes > ReplyLimit) {
        state->ReplyTooLong = true;
        return 0; // ends the transfer
    }
    state->Reply.append(data, bytes);
    return bytes;
}

// curl calls this regularly during the transfer, in the thread that runs Perform. Both the pointer
// to the progress function and the function itself may be empty. The total is 0 while curl does
// not know it.
int ReportProgress(void* user, curl_off_t, curl_off_t, curl_off_t total, curl_off_t sent) {
    auto* state = static_cast<TTransferState*>(user);
    if (state->Progress && *state->Progress) (*state->Progress)(sent, total);
    if (TQVTransferControl* control = state->Control) {
        control->Sent = sent;
        control->Total = total;
        // Anything but 0 stops the transfer.
        if (control->Cancel) return 1;
    }
    return 0;
}

// Finds line breaks and zero bytes too, which would cut a URL or a protocol line short. The cast
// matters where char is signed: the bytes of UTF-8 letters would be negative there and count as
// control characters.
bool HasControlCharacters(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// The host as it stands in a URL (an IPv6 address in brackets).
std::string UrlHost(const std::string& host) {
    // "::1" becomes "[::1]", while "[::1]" and names without a colon stay as they are. front() is
    // reached only after a colon was found, so the text is not empty.
    return host.find(':') != std::string::npos && host.front() != '[' ? "[" + host + "]" : host;
}

// A path of segments, each percent-encoded; empty segments dropped. Ends
// with "/" when `folder` and not empty.
std::string EscapedPath(CURL* curl, const std::string& path, bool folder) {
    // For the folder "/a b//c" the loop skips the empty segment at 0, takes "a b" from 1 to 4,
    // skips the one at 5 and takes "c" from 6 to 7. The result is "a%20b/c/".
    std::string result;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        // Also keeps a length of 0 from curl_easy_escape, which would take it as "measure the text
        // yourself" and escape all the rest of the path.
        if (end > start) {
            char* escaped = curl_easy_escape(curl, path.data() + start, static_cast<int>(end - start));
            if (!escaped) throw std::bad_alloc();
            if (!result.empty()) result += '/';
            result += escaped;
            curl_free(escaped);
        }
        start = end + 1;
    }
    if (folder && !result.empty()) result += '/';
    return result;
}

// One transfer: its easy handle, what it reads and writes, its error text.
// The watch ends after the easy handle (its cleanup may still wait for the
// server) and before the state it watches.
struct TTransfer {
    TTransferState State;
    TTransferWatch Watch;
    TEasy Curl;
    // curl writes its message here during the transfer. Perform falls back on curl's general text
    // for the code when it is still empty.
    char Error[CURL_ERROR_SIZE] = {};
};

// Every transfer ends after its time limit: the control's, else the
// upload's or the mail's.
std::unique_ptr<TTransfer> NewTransfer(const std::vector<char>* data, const TQVTransferProgress* progress,
                                       TQVTransferControl* control = nullptr, bool mail = false) {
    GlobalInit();
    // On the heap, so that State and Error keep their addresses when the transfer is returned:
    // curl and the watch hold pointers to them.
    auto transfer = std::make_unique<TTransfer>();
    transfer->State.Data = data;
    transfer->State.Progress = progress;
    transfer->State.Control = control;
    transfer->State.Mail = mail;
    // At least 1 second, because curl takes a timeout of 0 as no limit at all. A control with 0
    // seconds thus gets 1.
    transfer->State.TimeLimit =
        std::max(1L, control ? control->TimeLimitSeconds : mail ? MailTimeLimitSeconds : UploadTimeLimitSeconds);
    transfer->Curl.reset(curl_easy_init());
    if (!transfer->Curl) throw std::bad_alloc();
    CURL* c = transfer->Curl.get();
    TTransferState* state = &transfer->State;
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, transfer->Error);
    // Keeps curl from using signals for its timeouts, which would disturb a program with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, ConnectSeconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // A mail waits for its server up to its own limit (its dialog can be
    // cancelled meanwhile), so what ends a stalled mail is that limit.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, mail ? state->TimeLimit : StallSeconds);
    // The certificate must lead to a known authority and, with the 2 below, also name the host
    // that was asked for. A failure of either ends the transfer before a login is sent.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    {
        // curl copies the name, so the lock is needed for this call only. A later change of the
        // file reaches later transfers, not this one.
        std::lock_guard<std::mutex> lock(CAMutex());
        if (!CAFile().empty()) curl_easy_setopt(c, CURLOPT_CAINFO, CAFile().c_str());
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteReply);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, state);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, ReportProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, state);
    // Without this curl never calls ReportProgress, so neither the progress nor a cancel would
    // pass through it.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, state->TimeLimit);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, OpenSocket);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, state);
    curl_easy_setopt(c, CURLOPT_CLOSESOCKETFUNCTION, CloseSocket);
    curl_easy_setopt(c, CURLOPT_CLOSESOCKETDATA, state);
    // The clock of the watch runs from here, including the time the caller takes for its remaining
    // options.
    transfer->Watch.Start(*state);
    if (data) {
        curl_easy_setopt(c, CURLOPT_READFUNCTION, ReadData);
        curl_easy_setopt(c, CURLOPT_READDATA, state);
    }
    return transfer;
}

// Why an upload's host or port cannot be used; empty when they can.
std::string HostRefusal(const std::string& host, int port) {
    // In a URL a "/" would end the host early, and an "@" would turn the text before it into a
    // login.
    if (host.empty() || HasControlCharacters(host) || host.find_first_of("/@ ") != std::string::npos)
        return "The address names no valid host.";
    if (port <= 0 || port > 65535) return "The port is not valid.";
    return {};
}

// Without a user the password is ignored too and the handle stays without a login; for FTP curl
// then logs in as anonymous.
void SetLogin(CURL* c, const std::string& user, const std::string& password) {
    if (user.empty()) return;
    curl_easy_setopt(c, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.c_str());
}

// Runs the transfer and picks the first cause that fits: a reply that was too long, a cancel, the
// time limit, and last curl's own message. The order matters, because curl reports the stops made
// by the callbacks or the watch only as general failures.
TQVTransferResult Perform(CURL* curl, const TTransferState& state, const char* errorBuffer,
                          CURLcode* performed = nullptr) {
    TQVTransferResult result;
    const auto start = std::chrono::steady_clock::now();
    const CURLcode code = curl_easy_perform(curl);
    // A cancel that comes after curl has succeeded changes nothing: the data has been delivered
    // and the result stays Ok.
    const bool cancelled = code != CURLE_OK && state.Control && state.Control->Cancel;
    const auto took = std::chrono::steady_clock::now() - start;
    if (performed) *performed = code;
    // The last status the server sent, or 0 when none arrived.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.Status);
    result.Reply = state.Reply;
    // curl gives the same code for a failed connection. With a limit of 60, a connection given up
    // after 30 seconds keeps curl's text, while an end after 59.95 seconds counts as the limit, as
    // 59.95 + 0.1 reaches 60.
    const long limit = state.TimeLimit;
    if (code == CURLE_OK) {
        result.Ok = true;
    } else if (state.ReplyTooLong) {
        result.Error = "The server's answer is longer than 64 KB.";
    } else if (cancelled) {
        result.Cancelled = true;
        result.Error = state.Mail ? "The mail was cancelled." : "The upload was cancelled.";
    } else if (state.Expired ||
               (code == CURLE_OPERATION_TIMEDOUT && took + std::chrono::milliseconds(100) >= std::chrono::seconds(limit))) {
        // The whole transfer's limit (a connection that timed out ends far
        // earlier); curl's own clock may end it a little before ours.
        const std::string seconds = std::to_string(limit) + (limit == 1 ? " second" : " seconds");
        result.Error = state.Mail ? "Sending the mail did not end within " + seconds + " and was stopped."
                                  : "The upload did not end within " + seconds + " and was stopped.";
    } else {
        result.Error = errorBuffer && *errorBuffer ? errorBuffer : curl_easy_strerror(code);
        while (!result.Error.empty() && (result.Error.back() == '\n' || result.Error.back() == '\r'))
            result.Error.pop_back();
    }
    return result;
}

// A login goes over TLS with a checked certificate only; these say why a
// transfer with a login stopped before the login was sent.
constexpr const char* PlainHttpLogin =
    "A login is sent over an encrypted connection only: the address must start with https://. Nothing was sent.";
constexpr const char* NoTlsLogin =
    "The server offers no encrypted connection (TLS), so the login was not sent and nothing was uploaded.";
constexpr const char* UncheckedLogin =
    "The server's certificate could not be checked, so the login was not sent and nothing was uploaded.";

// The result of a transfer with a login, where TLS could not be had
// (refused by the server, no handshake, a certificate not trusted) named
// as such.
TQVTransferResult LoginResult(TQVTransferResult result, CURLcode code) {
    // Here curl's text is replaced; in the next two cases it follows the explanation, since it
    // tells what went wrong in the handshake or with the certificate. Other codes pass unchanged.
    if (code == CURLE_USE_SSL_FAILED) result.Error = NoTlsLogin;
    else if (code == CURLE_SSL_CONNECT_ERROR) result.Error = std::string(NoTlsLogin) + " " + result.Error;
    else if (code == CURLE_PEER_FAILED_VERIFICATION) result.Error = std::string(UncheckedLogin) + " " + result.Error;
    return result;
}

// Used before Perform is reached, so a refusal means that nothing was sent.
TQVTransferResult Refused(const std::string& error) {
    TQVTransferResult result;
    result.Error = error;
    return result;
}

bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Each 3 bytes make 24 bits, written as four digits of 6 bits: "Man" gives "TWFu". A rest of two
// bytes ends in one "=", as "Ma" gives "TWE=", and one byte in two, as "M" gives "TQ==". An empty
// text stays empty.
std::string Base64(const std::string& text) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Stops with 0, 1 or 2 bytes left, which the two cases after the loop tell apart. The casts
    // keep bytes above 0x7F from turning negative and spoiling the upper bits.
    for (; i + 2 < text.size(); i += 3) {
        const uint32_t n = (uint8_t(text[i]) << 16) | (uint8_t(text[i + 1]) << 8) | uint8_t(text[i + 2]);
        out += {digits[n >> 18], digits[(n >> 12) & 63], digits[(n >> 6) & 63], digits[n & 63]};
    }
    if (i + 1 == text.size()) {
        const uint32_t n = uint8_t(text[i]) << 16;
        out += {digits[n >> 18], digits[(n >> 12) & 63], '=', '='};
    } else if (i + 2 == text.size()) {
        const uint32_t n = (uint8_t(text[i]) << 16) | (uint8_t(text[i + 1]) << 8);
        out += {digits[n >> 18], digits[(n >> 12) & 63], digits[(n >> 6) & 63], '='};
    }
    return out;
}

// A header text: as it is in plain ASCII, else one encoded word.
std::string EncodedWord(const std::string& text) {
    // The text is announced as UTF-8, so it has to be UTF-8. The letter é, bytes C3 A9, becomes
    // "=?UTF-8?B?w6k=?=".
    return IsAscii(text) ? text : "=?UTF-8?B?" + Base64(text) + "?=";
}

// A name of blanks only, or of line breaks that HeaderSafe made blanks, leaves the bare address. A
// name beyond ASCII is not put in quotes, because mail readers do not decode an encoded word
// inside them.
std::string MailboxHeader(const TQVMailAddress& address) {
    const std::string addr = "<" + HeaderSafe(address.Address) + ">";
    const std::string name = HeaderSafe(address.Name);
    if (name.find_first_not_of(' ') == std::string::npos) return addr;
    if (!IsAscii(name)) return EncodedWord(name) + " " + addr;
    std::string quoted = "\"";
    for (char c : name) {
        // Quotes and backslashes in the name need a backslash before them, or the quoted name
        // would end early.
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\" " + addr;
}

// An empty list gives an empty text; SendSmtpMail leaves the header out in that case.
std::string MailboxList(const std::vector<TQVMailAddress>& list) {
    std::string text;
    for (const TQVMailAddress& address : list) text += (text.empty() ? "" : ", ") + MailboxHeader(address);
    return text;
}

// Where a part of a mail reads its bytes from: a text, or an open file.
// Every read first looks at the control: once it says Cancel the read ends
// the transfer, so a mail cancelled before its last byte was handed over
// never gets the end of its data (the final ".") sent.
struct TMailPartSource {
    std::string Text;
    // Owned and closed by the destructor. When it is set, Text is not read.
    std::FILE* File = nullptr;
    // The raw length before any encoding: what curl is told to expect, and the highest offset
    // SeekMailPart accepts.
    curl_off_t Size = 0;
    curl_off_t Offset = 0;
    TQVTransferControl* Control = nullptr;
    TMailPartSource() = default;
    // A copy would close the file twice, and curl holds the address of the original.
    TMailPartSource(const TMailPartSource&) = delete;
    TMailPartSource& operator=(const TMailPartSource&) = delete;
    ~TMailPartSource() {
        if (File) std::fclose(File);
    }
};

size_t ReadMailPart(char* buffer, size_t size, size_t count, void* user) {
    auto* source = static_cast<TMailPartSource*>(user);
    if (source->Control && source->Control->Cancel) return CURL_READFUNC_ABORT;
    const size_t wanted = size * count;
    size_t taken = 0;
    if (source->File) {
        taken = std::fread(buffer, 1, wanted, source->File);
        // Nothing read without an error is the normal end of the file. A read error aborts, so
        // that a cut-off attachment is not sent as if it were whole.
        if (taken == 0 && std::ferror(source->File)) return CURL_READFUNC_ABORT;
    } else {
        // Cannot go below zero: reads add no more than what is left, and SeekMailPart stays within
        // Size, which is the text's length.
        const size_t left = source->Text.size() - static_cast<size_t>(source->Offset);
        taken = std::min(left, wanted);
        if (taken) std::memcpy(buffer, source->Text.data() + source->Offset, taken);
    }
    source->Offset += static_cast<curl_off_t>(taken);
    return taken;
}

// Lets curl go back in a part when it has to read it again. Offsets from the start only; one equal
// to Size is allowed and means the end.
int SeekMailPart(void* user, curl_off_t offset, int origin) {
    auto* source = static_cast<TMailPartSource*>(user);
    if (origin != SEEK_SET || offset < 0 || offset > source->Size) return CURL_SEEKFUNC_FAIL;
    // The file is moved first, so a failure leaves Offset as it was. The move also clears the
    // file's end mark, and reading can go on.
    if (source->File && std::fseek(source->File, static_cast<long>(offset), SEEK_SET) != 0) return CURL_SEEKFUNC_FAIL;
    source->Offset = offset;
    return CURL_SEEKFUNC_OK;
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// An empty name brings back curl's default certificates for the transfers that follow.
void SetTransferCAFile(const std::string& fileName) {
    std::lock_guard<std::mutex> lock(CAMutex());
    CAFile() = fileName;
}

// Keeps a text on one header line, where a line break would begin a new header. Each character is
// replaced singly, so a CR LF pair becomes two blanks and the length stays the same.
std::string HeaderSafe(const std::string& text) {
    std::string result = text;
    std::replace(result.begin(), result.end(), '\r', ' ');
    std::replace(result.begin(), result.end(), '\n', ' ');
    return result;
}

// Blocks until the mail is handed over or has failed. The checks come before NewTransfer, so a
// refused mail does not start a watch thread.
TQVTransferResult SendSmtpMail(const TQVSmtpMail& mail, TQVTransferControl* control) {
    if (mail.Server.empty()) return Refused("No SMTP server is set.");
    if (HasControlCharacters(mail.Server)) return Refused("The SMTP server's name is not valid.");
    if (mail.To.empty() && mail.Cc.empty()) return Refused("The mail has no recipient.");
    if (mail.Port <= 0 || mail.Port > 65535) return Refused("The SMTP port is not valid.");
    const auto transfer = NewTransfer(nullptr, nullptr, control, true);
    CURL* c = transfer->Curl.get();
    // On this port TLS begins with the first byte. On the others the connection starts plain and
    // is upgraded as CURLOPT_USE_SSL demands.
    const bool implicitTls = mail.Port == 465;
    const std::string url =
        std::string(implicitTls ? "smtps://" : "smtp://") + UrlHost(mail.Server) + ":" + std::to_string(mail.Port);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // The password goes over TLS only: with a login, no TLS means no mail.
    curl_easy_setopt(c, CURLOPT_USE_SSL, mail.Authentication ? long(CURLUSESSL_ALL) : long(CURLUSESSL_TRY));
    if (mail.Authentication) SetLogin(c, mail.UserId, mail.Password);
    const std::string from = "<" + HeaderSafe(mail.From.Address) + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
    // The server delivers by this list; the To and Cc headers are only what the reader sees. Both
    // kinds of recipient therefore go in here.
    TSlist recipients;
    for (const auto* list : {&mail.To, &mail.Cc})
        for (const TQVMailAddress& address : *list) Append(recipients, "<" + HeaderSafe(address.Address) + ">");
    // curl keeps the pointer and does not copy the list, which also holds for the headers below.
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());

    TSlist headers;
    char date[64] = {};
    const std::time_t now = std::time(nullptr);
    // The time is taken in UTC, which is why the zone in the format is a fixed +0000.
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &utc);
    Append(headers, std::string("Date: ") + date);
    Append(headers, "From: " + MailboxHeader(mail.From));
    // A mail with Cc recipients only has no To line, as an empty one would not be valid.
    if (!mail.To.empty()) Append(headers, "To: " + MailboxList(mail.To));
    if (!mail.Cc.empty()) Append(headers, "Cc: " + MailboxList(mail.Cc));
    Append(headers, "Subject: " + EncodedWord(HeaderSafe(mail.Subject)));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    // The sources outlive the mime that reads them.
    TMailPartSource bodySource, fileSource;
    bodySource.Text = mail.Body;
    bodySource.Size = static_cast<curl_off_t>(mail.Body.size());
    bodySource.Control = control;
    std::unique_ptr<curl_mime, TMimeDeleter> mime(curl_mime_init(c));
    if (!mime) throw std::bad_alloc();
    curl_mimepart* text = curl_mime_addpart(mime.get());
    curl_mime_data_cb(text, bodySource.Size, ReadMailPart, SeekMailPart, nullptr, &bodySource);
    curl_mime_type(text, "text/plain; charset=UTF-8");
    // curl encodes what ReadMailPart delivers, so the body may hold long lines and letters beyond
    // ASCII, and Size still counts the unencoded bytes.
    curl_mime_encoder(text, "quoted-printable");
    if (!mail.AttachmentPath.empty()) {
        std::error_code error;
        // With an error code a missing file does not throw; it leads to the refusal below, before
        // the server is contacted.
        const auto size = std::filesystem::file_size(mail.AttachmentPath, error);
        fileSource.File = error ? nullptr : std::fopen(mail.AttachmentPath.c_str(), "rb");
        if (!fileSource.File) return Refused("The file " + mail.AttachmentPath + " cannot be read.");
        fileSource.Size = static_cast<curl_off_t>(size);
        fileSource.Control = control;
        curl_mimepart* file = curl_mime_addpart(mime.get());
        curl_mime_data_cb(file, fileSource.Size, ReadMailPart, SeekMailPart, nullptr, &fileSource);
        // Only the last part of the path goes out, so the mail does not show the sender's folders.
        curl_mime_filename(file, HeaderSafe(FileNameOf(mail.AttachmentPath)).c_str());
        curl_mime_type(file, "application/octet-stream");
        curl_mime_encoder(file, "base64");
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
    return Perform(c, transfer->State, transfer->Error);
}

TQVTransferResult FtpUpload(const std::string& host, int port, const std::string& folder, const std::string& name,
                            const std::string& user, const std::string& password,
                            const std::vector<char>& data, const TQVTransferProgress& progress,
                            TQVTransferControl* control) {
    if (const std::string refusal = HostRefusal(host, port); !refusal.empty()) return Refused(refusal);
    // The name must be a single segment: a slash in it would lead to another folder. The folder
    // may hold slashes and may be empty.
    if (name.empty() || HasControlCharacters(name) || HasControlCharacters(folder) ||
        name.find('/') != std::string::npos)
        return Refused("The file name is not valid.");
    const auto transfer = NewTransfer(&data, &progress, control);
    CURL* c = transfer->Curl.get();
    const std::string url = "ftp://" + UrlHost(host) + ":" + std::to_string(port) + "/" +
                            EscapedPath(c, folder, true) + EscapedPath(c, name, false);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    // A login goes over TLS only (AUTH TLS, the control and the data
    // connection); an anonymous upload takes TLS when the server offers it.
    const bool login = !user.empty();
    curl_easy_setopt(c, CURLOPT_USE_SSL, login ? long(CURLUSESSL_ALL) : long(CURLUSESSL_TRY));
    curl_easy_setopt(c, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
    curl_easy_setopt(c, CURLOPT_FTP_USE_EPSV, 1L);
    // Binary mode: in text mode line ends could be changed on the way.
    curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);
    SetLogin(c, user, password);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    // Gives curl the total that ReportProgress passes on.
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(data.size()));
    CURLcode code = CURLE_OK;
    TQVTransferResult result = Perform(c, transfer->State, transfer->Error, &code);
    if (login) result = LoginResult(std::move(result), code);
    curl_off_t sent = 0;
    curl_easy_getinfo(c, CURLINFO_SIZE_UPLOAD_T, &sent);
    // Checked only after a success, so an earlier error keeps its message.
    if (result.Ok && static_cast<size_t>(sent) != data.size()) {
        result.Ok = false;
        result.Error = "Only " + std::to_string(sent) + " of " + std::to_string(data.size()) + " bytes were sent.";
    }
    return result;
}

// The result is Ok only when the transfer succeeds and the server answers with a status from 200
// to 299.
TQVTransferResult HttpPost(const std::string& host, int port, bool tls, const std::string& object,
                           const std::string& user, const std::string& password, const std::vector<char>& data,
                           const TQVTransferProgress& progress, TQVTransferControl* control) {
    if (const std::string refusal = HostRefusal(host, port); !refusal.empty()) return Refused(refusal);
    if (HasControlCharacters(object)) return Refused("The file name is not valid.");
    const bool login = !user.empty();
    // Basic authentication merely encodes the password, so over plain HTTP anyone on the way could
    // read it.
    if (login && !tls) return Refused(PlainHttpLogin);
    const auto transfer = NewTransfer(&data, &progress, control);
    CURL* c = transfer->Curl.get();
    // A slash at the end of the object is kept, doubled ones inside it are merged, and an empty
    // object posts to "/". A "?" is encoded like other special characters, so the object cannot
    // carry a query.
    const std::string url = std::string(tls ? "https://" : "http://") + UrlHost(host) + ":" + std::to_string(port) +
                            "/" + EscapedPath(c, object, !object.empty() && object.back() == '/');
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, tls ? "https" : "http");
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // The body comes through ReadData, as no post fields are set. HTTP/1.0 has no chunked bodies,
    // so its length must be known beforehand.
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(data.size()));
    TSlist headers;
    Append(headers, "Content-Type: application/octet-stream");
    Append(headers, "Pragma: no-cache");
    Append(headers, "Cache-Control: no-cache");
    // With nothing after the colon curl leaves this header out; otherwise it may wait for the
    // server's go-ahead before it sends a large body.
    Append(headers, "Expect:");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
    SetLogin(c, user, password);
    CURLcode code = CURLE_OK;
    TQVTransferResult result = Perform(c, transfer->State, transfer->Error, &code);
    if (login) result = LoginResult(std::move(result), code);
    // For curl any complete answer is a success, even a 404. Redirects are not followed, so a 301
    // is an error here too. Reply still holds the text the server sent with it.
    if (result.Ok && (result.Status < 200 || result.Status > 299)) {
        result.Ok = false;
        result.Error = "The server answered with status " + std::to_string(result.Status) + ".";
    }
    return result;
}

} // namespace qv
