// The maker's web addresses and the rule by which a link opens.
#include "editor/shell/weblinks.h"

#include <QDesktopServices>
#include <QWidget>

namespace qv {

namespace {

// The maker's pages. This build links to none: every address is empty, and
// each control that would lead there stays hidden.
constexpr const char* MakerAddresses[wlCount] = {
    "", // wlHomePage
    "", // wlForum
    "", // wlOnlineHelp
    "", // wlTextbooks
    "", // wlMusicSoftware
    "", // wlMusicSoftwareRussian
    "", // wlScan
    "", // wlConverter
    "", // wlProduct1
    "", // wlProduct2
    "", // wlProduct3
    "", // wlPartnerProduct
    "", // wlManual
    "", // wlManualRussian
    "", // wlManualGerman
};

// The enum's underlying type is int, so a cast can carry a value outside the table; wlCount itself
// is refused too.
bool ValidLink(int link) { return link >= 0 && link < wlCount; }

} // namespace

// Each object copies the table into its own strings, so SetAddress changes this object only.
// OpenUrl can be replaced after construction.
TQVWebLinks::TQVWebLinks() {
    for (int i = 0; i < wlCount; ++i) FAddresses[static_cast<size_t>(i)] = MakerAddresses[i];
    OpenUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

const std::array<TQVWebLinkInfo, wlCount>& TQVWebLinks::Infos() {
    // The rows stand in enum order. A new link needs its row at the same position: a list that is
    // too short still compiles and leaves null names at the end.
    static const std::array<TQVWebLinkInfo, wlCount> infos = {{
        {wlHomePage, "HomePage", "Home page"},
        {wlForum, "Forum", "Forum"},
        {wlOnlineHelp, "OnlineHelp", "Online help"},
        {wlTextbooks, "OpenBook", "Textbooks"},
        {wlMusicSoftware, "MusicSoftware", "Music Software"},
        {wlMusicSoftwareRussian, "MusicSoftwareRussian", "Music Software"},
        {wlScan, "Scan", "Scan music"},
        {wlConverter, "Converter", "Scores from mic & tracks/files"},
        {wlProduct1, "Product1", ""},
        {wlProduct2, "Product2", ""},
        {wlProduct3, "Product3", ""},
        {wlPartnerProduct, "PartnerProduct", ""},
        {wlManual, "Documentation", "Manual"},
        {wlManualRussian, "DocumentationRussian", "Manual"},
        {wlManualGerman, "DocumentationGerman", "Manual"},
    }};
    return infos;
}

// Returns a reference, so an invalid link gets a static empty string instead of a temporary.
const std::string& TQVWebLinks::Address(TQVWebLink link) const {
    static const std::string none;
    return ValidLink(link) ? FAddresses[static_cast<size_t>(link)] : none;
}

// Any text is stored as it is; whether it counts as a link is decided on reading, by Offered and
// OpenAddress.
void TQVWebLinks::SetAddress(TQVWebLink link, std::string address) {
    if (ValidLink(link)) FAddresses[static_cast<size_t>(link)] = std::move(address);
}

bool TQVWebLinks::Offered(TQVWebLink link) const { return IsWebAddress(Address(link)); }

TQVWebLink TQVWebLinks::MusicSoftwareFor(const std::string& languageCode) {
    return languageCode == "RUS" || languageCode == "UKR" ? wlMusicSoftwareRussian : wlMusicSoftware;
}

// The codes are compared exactly, in capitals. Unlike MusicSoftwareFor, "UKR" gets the general
// page here.
TQVWebLink TQVWebLinks::ManualFor(const std::string& languageCode) {
    return languageCode == "RUS" ? wlManualRussian : languageCode == "DEU" ? wlManualGerman : wlManual;
}

bool TQVWebLinks::IsWebAddress(const std::string& address) {
    if (address.empty()) return false;
    // Strict mode makes a malformed address invalid instead of repairing it. Text without a scheme
    // fails the scheme test, and a mailto address has no host.
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool TQVWebLinks::OpenAddress(const std::string& address) const {
    // An empty OpenUrl is refused here, since calling an empty std::function throws. True means
    // handed on, not that a browser opened.
    if (!IsWebAddress(address) || !OpenUrl) return false;
    OpenUrl(QUrl(QString::fromStdString(address), QUrl::StrictMode));
    return true;
}

// Sets the visibility once; after a SetAddress it has to be called again.
void TQVWebLinks::ShowControl(QWidget& control, TQVWebLink link) const { control.setVisible(Offered(link)); }

} // namespace qv
