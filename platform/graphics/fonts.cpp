/*
 * Turns a font name into an installed face and adds the program's two music fonts to Qt's font
 * database. ResolveFontFace goes through a cache keyed by the lower-case name, then the
 * substitution table, then Qt's own families. RegisterMusicFonts empties that cache, because a new
 * family can change an earlier answer.
 */
#include "platform/graphics/fonts.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>

#include <QFontDatabase>
#include <QString>

#include "platform/base/exception.h"

namespace qv {

namespace {

// The lambda takes unsigned char because tolower is undefined for negative values, which bytes
// from 0x80 up would be where char is signed.
std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Name has to be written in lower case, since it is compared with a key that Lower has already
// folded.
struct TSubstitute {
    const char* Name;
    const char* Family;
    bool Bold;
};

// Names used by scores and settings and the installed face that stands in
// for each: metric-compatible faces where Debian has them, else the closest
// design among the faces install-deps installs.
const TSubstitute Substitutes[] = {
    {"times new roman", "Liberation Serif", false},
    {"times", "Liberation Serif", false},
    {"arial", "Liberation Sans", false},
    {"helvetica", "Liberation Sans", false},
    {"arial black", "Liberation Sans", true},
    {"arial narrow", "Nimbus Sans Narrow", false},
    {"courier new", "Liberation Mono", false},
    {"courier", "Liberation Mono", false},
    {"book antiqua", "P052", false},
    {"palatino linotype", "P052", false},
    {"palatino", "P052", false},
    {"monotype corsiva", "Z003", false},
    {"baskerville old face", "C059", false},
    {"century schoolbook", "C059", false},
    {"bookman old style", "URW Bookman", false},
    {"century gothic", "URW Gothic", false},
    {"symbol", "Standard Symbols PS", false},
    {"ms sans serif", "Liberation Sans", false},
    {"microsoft sans serif", "Liberation Sans", false},
    {"ms shell dlg", "Liberation Sans", false},
    {"ms shell dlg 2", "Liberation Sans", false},
    {"tahoma", "Liberation Sans", false},
    {"verdana", "Liberation Sans", false},
    {"segoe ui", "Liberation Sans", false},
    {"ms serif", "Liberation Serif", false},
    {"georgia", "Liberation Serif", false},
};

// Hold CacheMutex for every use of Cache(), which does no locking itself.
std::mutex CacheMutex;
std::map<std::string, TQVFontFace>& Cache()
{
    static std::map<std::string, TQVFontFace> cache;
    return cache;
}

} // namespace

TQVFontFace ResolveFontFace(const std::string& name)
{
    // The key is folded but the face may keep the caller's spelling: for a family Qt knows, the
    // first spelling asked for is what later callers get.
    const std::string key = Lower(name);
    {
        std::lock_guard lock(CacheMutex);
        auto found = Cache().find(key);
        if (found != Cache().end())
            return found->second;
    }
    // An empty or unknown name ends here. "Arial Black" instead finds its row and gives Liberation
    // Sans with Bold set.
    TQVFontFace face{"Liberation Sans", false};
    bool known = false;
    for (const auto& s : Substitutes) {
        if (key == s.Name) {
            face = {s.Family, s.Bold};
            known = true;
            break;
        }
    }
    if (!known && !name.empty() && QFontDatabase::hasFamily(QString::fromStdString(name)))
        face = {name, false};
    // The lock was released during the lookup, so two threads may resolve one name at once; the
    // later one just overwrites the entry.
    std::lock_guard lock(CacheMutex);
    Cache()[key] = face;
    return face;
}

bool IsMusicFontName(const std::string& name)
{
    const std::string key = Lower(name);
    return key == Lower(MusicFontName) || key == Lower(JazzMusicFontName);
}

void RegisterMusicFonts(const std::string& folder)
{
    static std::mutex mutex;
    static bool done = false;
    std::lock_guard lock(mutex);
    if (done)
        return;
    for (const char* file : {MusicFontFile, JazzMusicFontFile}) {
        const std::filesystem::path path = std::filesystem::path(folder) / file;
        if (!std::filesystem::is_regular_file(path))
            throw EQVError("Music font not found: " + path.string());
        if (QFontDatabase::addApplicationFont(QString::fromStdString(path.string())) < 0)
            throw EQVError("Music font cannot be read: " + path.string());
    }
    // Set only after both fonts are in, so a call that threw can be repeated.
    done = true;
    // A music font name resolved before this point was cached as Liberation Sans, and would stay
    // so without the clear.
    std::lock_guard cacheLock(CacheMutex);
    Cache().clear();
}

} // namespace qv
