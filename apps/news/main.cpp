// QuavertoneNews: fetches the maker's news feed once and stores it where
// the editor reads it (News/tessaline_news.rss in the user's data folder),
// then sets MainForm\NewsExists in the editor's settings. An address on the
// command line replaces the maker's; without either it does nothing.
// Exit codes: 0 stored or nothing to do, 1 the fetch or the store failed,
// 2 the address is refused.
#include "apps/news/newsfetch.h"
#include "controls/settings/settingsstore.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <curl/curl.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Quavertone");
    QCoreApplication::setApplicationName("Quavertone7");
    const std::string address = argc > 1 ? argv[1] : qv::news::MakerFeedAddress;
    if (address.empty()) return 0;
    std::string reason;
    if (!qv::news::IsAllowedAddress(address, reason)) {
        std::fprintf(stderr, "QuavertoneNews: %s\n", reason.c_str());
        return 2;
    }
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        std::fprintf(stderr, "QuavertoneNews: the transfer library could not start\n");
        return 1;
    }
    const qv::news::TFetchResult fetched = qv::news::FetchFeed(address);
    curl_global_cleanup();
    if (!fetched.Ok) {
        std::fprintf(stderr, "QuavertoneNews: %s: %s\n", address.c_str(), fetched.Error.c_str());
        return 1;
    }
    const std::string folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString() +
        "/Quavertone/Quavertone7/News";
    if (!qv::news::StoreFeed(folder, "tessaline_news.rss", fetched.Body, reason)) {
        std::fprintf(stderr, "QuavertoneNews: %s\n", reason.c_str());
        return 1;
    }
    qv::TQVSettingsStore store(qv::TQVSettingsStore::ProgramFileName());
    store.WriteRegBool("MainForm", "NewsExists", true);
    if (store.Failed()) {
        std::fprintf(stderr, "QuavertoneNews: the settings file could not be written\n");
        return 1;
    }
    return 0;
}
