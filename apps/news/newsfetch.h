// The news fetcher's work: which addresses it may fetch, the download
// itself (libcurl: certificate checks, no redirects, a size cap and a time
// limit) and storing a feed without ever leaving a half-written file.
#pragma once

#include <cstdint>
#include <string>

namespace qv::news {

// The maker's feed address of this build: none (the fetcher then does
// nothing unless an address is given on its command line).
inline constexpr const char* MakerFeedAddress = "";

// The largest feed taken, and the longest a fetch may take.
inline constexpr int64_t MaxFeedBytes = 2 * 1024 * 1024;
inline constexpr long FetchTimeoutSeconds = 30;

// "https" addresses with a host, and "http" ones only to a loopback host
// (127.0.0.0/8, ::1, "localhost"). Otherwise false with the reason.
bool IsAllowedAddress(const std::string& address, std::string& reason);

struct TFetchResult {
    bool Ok = false;
    std::string Body;   // the feed, when Ok
    std::string Error;  // why not, otherwise
};

// Fetches an allowed address: the answer must be 200 and at most
// MaxFeedBytes long; redirects are not followed.
TFetchResult FetchFeed(const std::string& address);

// Writes `body` as `fileName` in `folder` (made when missing) through a
// temporary file renamed over the old one. False with the reason.
bool StoreFeed(const std::string& folder, const std::string& fileName, const std::string& body,
               std::string& reason);

} // namespace qv::news
