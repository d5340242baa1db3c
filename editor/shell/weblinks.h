// The maker's web pages the program links to (the first start's last page,
// the Help and File menus, the links bar) and how such a link is opened:
// one table of addresses, kept here so that every place asks the same one.
// An empty address is not offered: its control is hidden. Only http and
// https addresses are ever handed to the desktop.
#pragma once

#include <QUrl>

#include <array>
#include <functional>
#include <string>

class QWidget;

namespace qv {

enum TQVWebLink : int {
    wlHomePage = 0,
    wlForum,
    wlOnlineHelp,
    wlTextbooks,            // textbooks in Russian (Russian and Ukrainian interfaces)
    wlMusicSoftware,        // the product overview
    wlMusicSoftwareRussian, // the same for the Russian and Ukrainian interfaces
    wlScan,                 // scanning printed music
    wlConverter,            // scores from recordings
    wlProduct1,             // the links bar: three of the maker's products
    wlProduct2,
    wlProduct3,
    wlPartnerProduct,       // and a partner's
    wlManual,               // the online manual: English,
    wlManualRussian,        // Russian
    wlManualGerman,         // and German
    wlCount
};

struct TQVWebLinkInfo {
    TQVWebLink Link;
    const char* Name;     // the control's name part ("Forum": MIForum, LForum)
    const char* Caption;  // the English caption
};

class TQVWebLinks {
public:
    // The addresses of this build.
    TQVWebLinks();

    static const std::array<TQVWebLinkInfo, wlCount>& Infos();
    const std::string& Address(TQVWebLink link) const;
    void SetAddress(TQVWebLink link, std::string address);
    // The link leads somewhere: its address is a web address.
    bool Offered(TQVWebLink link) const;
    // The product overview for an interface language ("RUS" and "UKR" have their own).
    static TQVWebLink MusicSoftwareFor(const std::string& languageCode);
    // The online manual for an interface language ("RUS" and "DEU" have their own).
    static TQVWebLink ManualFor(const std::string& languageCode);

    // An absolute http or https address with a host.
    static bool IsWebAddress(const std::string& address);
    // Hands a web address to OpenUrl (the desktop's browser unless set);
    // anything else is refused. True when it was handed on.
    bool OpenAddress(const std::string& address) const;
    bool Open(TQVWebLink link) const { return OpenAddress(Address(link)); }
    std::function<void(const QUrl& url)> OpenUrl;

    // A link's control is shown exactly when the link is offered.
    void ShowControl(QWidget& control, TQVWebLink link) const;

private:
    std::array<std::string, wlCount> FAddresses;
};

} // namespace qv
