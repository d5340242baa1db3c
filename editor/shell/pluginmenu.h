// The plug-in description files of the Plugins menu: one INI file per
// plug-in with its caption ([Name]) and submenu ([Section]) keyed by the
// three-letter interface language code ("ENU" the fallback) and its library
// ([Library] Name).
#pragma once

#include <string>
#include <vector>

namespace qv {

// Description files larger than this are not read.
constexpr long long MaxPluginDescriptionSize = 64 * 1024;

struct TQVPluginEntry {
    std::string FileName; // the description file's name, without folder
    std::string Caption;
    std::string Section; // empty: directly in the Plugins menu
};

// The "*.ini" files of a folder in name order with their caption and
// section in the language (else "ENU"); files without a caption, larger than
// MaxPluginDescriptionSize or unreadable are left out.
std::vector<TQVPluginEntry> ReadPluginEntries(const std::string& folder, const std::string& language);

// The library a description file names (a relative name inside the folder),
// as its resolved path: the file with every symbolic link followed, which
// must lie inside the folder (itself resolved). An empty name, a name that
// climbs out of the folder (".."), an absolute name or a link that leads
// outside it, and a library that is not there raise EQVError.
std::string PluginLibraryPath(const std::string& folder, const std::string& name);

} // namespace qv
