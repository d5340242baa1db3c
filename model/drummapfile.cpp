// The program's drum map file and its entries in a score.
#include "model/drummapfile.h"

#include "model/routines.h"
#include "model/score.h"
#include "platform/base/inifile.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>

namespace qv {

namespace {

struct TDrumMapFolders {
    std::string User;
    std::string Program;
};

// Guards gFolders. SetDrumMapFolders may replace the folders while another thread looks them up.
std::mutex gFoldersLock;
// Empty until the first lookup or SetDrumMapFolders fills it. After that the environment is not
// read again, so a later change of HOME has no effect.
std::optional<TDrumMapFolders> gFolders;

// The user's data folder and the folder of the running program.
TDrumMapFolders DefaultFolders() {
    TDrumMapFolders folders;
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // Only an absolute XDG_DATA_HOME counts; a relative or empty one falls through to HOME. With
    // neither usable, User stays empty and FindDrumMapFile skips it.
    if (data && data[0] == '/')
        folders.User = std::string(data) + "/Quavertone";
    else if (home && home[0] != '\0')
        folders.User = std::string(home) + "/.local/share/Quavertone";
    // With the error code the call reports a failure instead of throwing; Program then stays
    // empty.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) folders.Program = program.parent_path().string();
    return folders;
}

TDrumMapFolders Folders() {
    std::lock_guard lock(gFoldersLock);
    if (!gFolders) gFolders = DefaultFolders();
    // Returns a copy made under the lock, so callers can search the disk without holding it.
    return *gFolders;
}

// The staff positions of the MIDI keys 0 (C-1) to 127 (G9).
constexpr int LowestPosition = 23;
constexpr int HighestPosition = 97;

// A field's value, or the default for what lies outside low..high.
int Field(int value, int low, int high, int defaultValue) {
    return value >= low && value <= high ? value : defaultValue;
}

} // namespace

void SetDrumMapFolders(const std::string& userFolder, const std::string& programFolder) {
    std::lock_guard lock(gFoldersLock);
    gFolders = TDrumMapFolders{userFolder, programFolder};
}

std::string FindDrumMapFile() {
    const TDrumMapFolders folders = Folders();
    for (const std::string& folder : {folders.User, folders.Program}) {
        if (folder.empty()) continue;
        const std::filesystem::path file = std::filesystem::path(folder) / DrumMapFileName;
        // A folder that is missing or cannot be examined counts as having no file, and the search
        // goes on to the next one.
        std::error_code error;
        if (std::filesystem::is_regular_file(file, error)) return file.string();
    }
    return {};
}

void ReadDrumMapEntries(TQVScore& score, const TQVIniFile& file) {
    // The lookups are built once, after the last entry.
    score.FDrumLookupSuspended = true;
    for (int key = FirstDrumMapKey; key <= LastDrumMapKey; ++key) {
        std::string rest = file.ReadString(DrumMapSection, "Pitch" + std::to_string(key), "");
        if (rest.empty()) continue;
        std::string name;
        // Each extraction shortens rest, so the order of these statements is the order of the
        // fields. "Kick,3,60,1" gives name "Kick", style 3 and position 60 and leaves "1": used.
        // "Kick,300,60,1,x" gives style 255, as 300 is out of range, and leaves "1,x": not used.
        ExtractStrToken(',', rest, "", name);
        const int style = Field(ExtractIntToken(',', rest, DefaultDrumMapStyle), 0, 255, DefaultDrumMapStyle);
        const int position = Field(ExtractIntToken(',', rest, DefaultDrumMapPosition), LowestPosition,
                                   HighestPosition, DefaultDrumMapPosition);
        // Field has kept style within 0..255 and position within 23..97, so the casts to a byte
        // lose nothing.
        score.SetDrumMapEntry(static_cast<uint8_t>(key), name, rest == "1", static_cast<uint8_t>(position),
                              static_cast<uint8_t>(style));
    }
    score.FDrumLookupSuspended = false;
    score.RebuildDrumLookup();
}

bool ApplyProgramDrumMap(TQVScore& score) {
    if (score.GetDrumMapCount() > 0) return false;
    const std::string fileName = FindDrumMapFile();
    if (fileName.empty()) return false;
    TQVIniFile file;
    file.LoadFromFile(fileName);
    ReadDrumMapEntries(score, file);
    // Counted again because a file without any usable value sets no entry; the result is then
    // false although a file was read.
    return score.GetDrumMapCount() > 0;
}

} // namespace qv
