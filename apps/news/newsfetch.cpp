/*
 * Checks an address, downloads it in one blocking libcurl transfer and saves the body to disk.
 * FetchFeed applies IsAllowedAddress itself, so a caller that skips the check gets the same
 * refusal. During the transfer WriteBody gathers the chunks in a TSink, which FetchFeed judges
 * together with the transfer code and the HTTP status. Failures come back as text for the caller
 * to print; libcurl's global start-up and clean-up stay with the caller.
 */
#include "apps/news/newsfetch.h"

#include <QDir>
#include <QSaveFile>
#include <QString>

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace qv::news {

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool IsLoopbackHost(const std::string& host) {
    const std::string h = Lower(host);
    if (h == "localhost" || h == "::1" || h == "[::1]") return true;
    // 127.x.y.z in dotted decimal.
    int parts = 0;
    size_t at = 0;
    // With <= a trailing dot still yields one last, empty part, so "127.0.0.1." is refused.
    while (at <= h.size()) {
        size_t end = h.find('.', at);
        if (end == std::string::npos) end = h.size();
        const std::string part = h.substr(at, end - at);
        if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), ::isdigit)) return false;
        // At most three digits are left here, so stoi cannot throw.
        if (std::stoi(part) > 255) return false;
        if (parts == 0 && part != "127") return false;
        ++parts;
        at = end + 1;
    }
    return parts == 4;
}

struct TUrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TCurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct TPartDeleter {
    void operator()(char* part) const { curl_free(part); }
};

std::string UrlPart(CURLU* url, CURLUPart which) {
    char* raw = nullptr;
    if (curl_url_get(url, which, &raw, 0) != CURLUE_OK || !raw) return {};
    const std::unique_ptr<char, TPartDeleter> part(raw);
    return part.get();
}

struct TSink {
    std::string Body;
    // Tells the size stop apart from other write errors, which libcurl reports with the same code.
    bool TooLarge = false;
};

// libcurl calls this for each chunk, and the size is tested before appending, so Body never
// exceeds the limit. Returning fewer bytes than were handed over aborts the transfer.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<TSink*>(user);
    const size_t bytes = size * count;
    if (static_cast<int64_t>(sink->Body.size() + bytes) > MaxFeedBytes) {
        sink->TooLarge = true;
        return 0; // ends the transfer
    }
    sink->Body.append(data, bytes);
    return bytes;
}

} // namespace

bool IsAllowedAddress(const std::string& address, std::string& reason) {
    const std::unique_ptr<CURLU, TUrlDeleter> url(curl_url());
    // Without flags libcurl adds no default scheme, so an address lacking one is refused here.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) {
        reason = "not a web address: " + address;
        return false;
    }
    const std::string scheme = Lower(UrlPart(url.get(), CURLUPART_SCHEME));
    const std::string host = UrlPart(url.get(), CURLUPART_HOST);
    if (host.empty()) {
        reason = "the address names no host";
        return false;
    }
    if (scheme == "https") return true;
    if (scheme == "http" && IsLoopbackHost(host)) return true;
    reason = scheme == "http" ? "plain http is refused for " + host + " (only https)"
                              : "the scheme \"" + scheme + "\" is refused (only https)";
    return false;
}

TFetchResult FetchFeed(const std::string& address) {
    TFetchResult result;
    std::string reason;
    if (!IsAllowedAddress(address, reason)) {
        result.Error = reason;
        return result;
    }
    const std::unique_ptr<CURL, TCurlDeleter> curl(curl_easy_init());
    if (!curl) {
        result.Error = "the transfer library could not start";
        return result;
    }
    TSink sink;
    char error[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, address.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect target would not have passed IsAllowedAddress; a 302 therefore ends as a status
    // other than 200.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, FetchTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, FetchTimeoutSeconds);
    // Acts on a length the server announces; WriteBody counts the bytes for answers that announce
    // none.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MaxFeedBytes));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "QuavertoneNews/7");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    const CURLcode code = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // Comes first, since the stop by WriteBody also sets a failing code, with a vaguer text.
    if (sink.TooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        result.Error = "the feed is larger than 2 MB";
    } else if (code != CURLE_OK) {
        result.Error = error[0] ? error : curl_easy_strerror(code);
    } else if (status != 200) {
        // An HTTP error page is still a successful transfer to libcurl, so the status needs its
        // own test.
        result.Error = "the server answered " + std::to_string(status);
    } else if (sink.Body.empty()) {
        result.Error = "the feed is empty";
    } else {
        result.Ok = true;
        result.Body = std::move(sink.Body);
    }
    return result;
}

bool StoreFeed(const std::string& folder, const std::string& fileName, const std::string& body,
               std::string& reason) {
    const QString dir = QString::fromStdString(folder);
    if (!QDir().mkpath(dir)) {
        reason = "cannot make the folder " + folder;
        return false;
    }
    QSaveFile file(QDir(dir).filePath(QString::fromStdString(fileName)));
    if (!file.open(QIODevice::WriteOnly)) {
        reason = file.errorString().toStdString();
        return false;
    }
    // Leaving without a commit discards the temporary file, so after a short write the old feed
    // stays in place.
    if (file.write(body.data(), static_cast<qint64>(body.size())) != static_cast<qint64>(body.size()) ||
        !file.commit()) {
        reason = file.errorString().toStdString();
        return false;
    }
    return true;
}

} // namespace qv::news
