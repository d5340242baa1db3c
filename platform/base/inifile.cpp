/*
 * Parses INI text into an ordered list of sections, looks values up through hash maps and turns
 * the list back into text. The vectors hold the order and spelling of the names, and the maps lead
 * from folded names to positions in those vectors, so both must change together and an erase has
 * to rebuild the map beside it. Loading ends in LoadFromText. Saving goes through ToText to
 * WriteFileReplacing, which fills a locked temporary file in the target's folder, flushes it and
 * renames it over the target.
 */
#include "platform/base/inifile.h"

#include "platform/base/exception.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <cstring>
#include <unistd.h>

namespace qv {

namespace {

// An INI file larger than this is not a settings file.
constexpr int64_t MaxIniFileBytes = 16 * 1024 * 1024;

// A section or key name as it is looked up: ASCII letters in lower case.
std::string FoldedName(const std::string& name) {
    // Bytes outside A to Z are left alone, so accented or Cyrillic letters in UTF-8 match only in
    // the same case.
    std::string folded = name;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

std::string Trim(const std::string& s) {
    size_t first = 0;
    size_t last = s.size();
    while (first < last && (s[first] == ' ' || s[first] == '\t')) ++first;
    while (last > first && (s[last - 1] == ' ' || s[last - 1] == '\t')) --last;
    return s.substr(first, last - first);
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// Flushes the folder entry, so that a completed rename also survives a power failure. The new file
// is already in place by then, so a failure here is not reported.
void SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

// --- reading -----------------------------------------------------------------

void TQVIniFile::LoadFromFile(const std::string& fileName) {
    std::error_code error;
    if (!std::filesystem::exists(fileName, error)) {
        Clear();
        return;
    }
    TQVFileStream file(fileName, TQVFileMode::OpenRead);
    // Checked before the buffer is allocated, so the limit also bounds the memory taken.
    if (file.Size() > MaxIniFileBytes) throw EQVFileError("File \"" + fileName + "\" is too large");
    std::string text(static_cast<size_t>(file.Size()), '\0');
    file.ReadBuffer(text.data(), text.size());
    LoadFromText(text);
}

void TQVIniFile::LoadFromText(const std::string& text) {
    Clear();
    // Points into FSections, which may reallocate when a section is added; it is therefore set
    // anew from AddSection's result each time.
    TSection* current = nullptr;
    size_t start = 0;
    std::string line;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a line feed runs to the end of the text; start then lands past the
        // size and ends the loop.
        if (end == std::string::npos) end = text.size();
        line.assign(text, start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') continue;
        if (trimmed[0] == '[') {
            // The first ']' ends the name and the rest of the line is dropped: "[ Main ] x" opens
            // the section "Main".
            const size_t close = trimmed.find(']');
            if (close == std::string::npos) {
                current = nullptr; // a broken header: its lines belong nowhere
                continue;
            }
            const std::string name = Trim(trimmed.substr(1, close - 1));
            // A repeated header continues the earlier section, so its lines are merged there and
            // Add still lets the first of two equal keys win.
            current = FindSection(name);
            if (!current) current = &AddSection(name);
            continue;
        }
        if (!current) continue;
        // The untrimmed line is split here, because blanks belong to the value: " Key = a=b "
        // gives the key "Key" and the value " a=b ".
        const size_t equal = line.find('=');
        if (equal == std::string::npos) continue;
        const std::string key = Trim(line.substr(0, equal));
        if (key.empty()) continue;
        current->Add(key, line.substr(equal + 1));
    }
}

std::string TQVIniFile::ToText() const {
    std::string text;
    for (size_t i = 0; i < FSections.size(); ++i) {
        if (i > 0) text += '\n';
        text += '[' + FSections[i].Name + "]\n";
        // No blanks are put around '=', since LoadFromText would read one after it as part of the
        // value.
        for (const TValue& v : FSections[i].Values) text += v.Key + '=' + v.Value + '\n';
    }
    return text;
}

void TQVIniFile::SaveToFile(const std::string& fileName) const {
    const std::string text = ToText();
    WriteFileReplacing(fileName, [&](TQVStream& stream) { stream.WriteBuffer(text.data(), text.size()); });
}

// --- lookups -----------------------------------------------------------------

const TQVIniFile::TValue* TQVIniFile::TSection::Find(const std::string& key) const {
    const auto at = Index.find(FoldedName(key));
    return at == Index.end() ? nullptr : &Values[at->second];
}

bool TQVIniFile::TSection::Add(const std::string& key, const std::string& value) {
    // One emplace both tests for the key and records its position; Values.size() is the slot that
    // the push_back below fills.
    if (!Index.emplace(FoldedName(key), Values.size()).second) return false;
    Values.push_back({key, value});
    return true;
}

void TQVIniFile::TSection::Reindex() {
    Index.clear();
    for (size_t i = 0; i < Values.size(); ++i) Index.emplace(FoldedName(Values[i].Key), i);
}

const TQVIniFile::TSection* TQVIniFile::FindSection(const std::string& section) const {
    const auto at = FSectionIndex.find(FoldedName(section));
    return at == FSectionIndex.end() ? nullptr : &FSections[at->second];
}

TQVIniFile::TSection* TQVIniFile::FindSection(const std::string& section) {
    // Shares the const lookup; the cast only gives back the write access that this non-const
    // object already has.
    return const_cast<TSection*>(static_cast<const TQVIniFile*>(this)->FindSection(section));
}

// The caller must have found no such section: for a known name emplace would keep the old position
// and lookups would never reach the new entry. The reference holds until FSections changes again.
TQVIniFile::TSection& TQVIniFile::AddSection(const std::string& section) {
    FSectionIndex.emplace(FoldedName(section), FSections.size());
    FSections.push_back({section, {}, {}});
    return FSections.back();
}

void TQVIniFile::ReindexSections() {
    FSectionIndex.clear();
    for (size_t i = 0; i < FSections.size(); ++i) FSectionIndex.emplace(FoldedName(FSections[i].Name), i);
}

bool TQVIniFile::SectionExists(const std::string& section) const { return FindSection(section) != nullptr; }

bool TQVIniFile::ValueExists(const std::string& section, const std::string& key) const {
    const TSection* s = FindSection(section);
    return s && s->Find(key);
}

std::vector<std::string> TQVIniFile::ReadSections() const {
    std::vector<std::string> names;
    for (const TSection& s : FSections) names.push_back(s.Name);
    return names;
}

std::vector<std::string> TQVIniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> keys;
    if (const TSection* s = FindSection(section))
        for (const TValue& v : s->Values) keys.push_back(v.Key);
    return keys;
}

std::string TQVIniFile::ReadString(const std::string& section, const std::string& key,
                                   const std::string& defaultValue) const {
    if (const TSection* s = FindSection(section))
        if (const TValue* v = s->Find(key)) return v->Value;
    return defaultValue;
}

int TQVIniFile::ReadInteger(const std::string& section, const std::string& key, int defaultValue) const {
    const std::string text = Trim(ReadString(section, key, ""));
    if (text.empty()) return defaultValue;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // The whole trimmed text must be a number that fits 32 bits: " 42 " gives 42, while "42px" and
    // "2147483648" give the default.
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return defaultValue;
    return static_cast<int>(value);
}

bool TQVIniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) const {
    // Any integer other than 0 counts as true; a word such as "yes" is no integer and gives the
    // default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

// --- writing -----------------------------------------------------------------

void TQVIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    const std::string name = Trim(section);
    // Refuses names that would not come back the same from LoadFromText, which trims them and cuts
    // at the first ']'. All checks come before the first change.
    if (name.empty() || name != section || HasLineBreak(section) || section.find(']') != std::string::npos)
        throw EQVError("Invalid section name \"" + section + "\"");
    // A key with '=' would be split too early, and one starting with '[', ';' or '#' would be read
    // as a header or a comment.
    if (key.empty() || Trim(key) != key || HasLineBreak(key) || key.find('=') != std::string::npos ||
        key[0] == '[' || key[0] == ';' || key[0] == '#')
        throw EQVError("Invalid key name \"" + key + "\"");
    if (HasLineBreak(value)) throw EQVError("The value of \"" + key + "\" holds a line break");
    TSection* s = FindSection(section);
    if (!s) s = &AddSection(section);
    // An existing key keeps its place and its first spelling; only its value is replaced.
    const auto [at, added] = s->Index.emplace(FoldedName(key), s->Values.size());
    if (added) s->Values.push_back({key, value});
    else s->Values[at->second].Value = value;
}

void TQVIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

void TQVIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TQVIniFile::EraseSection(const std::string& section) {
    const auto at = FSectionIndex.find(FoldedName(section));
    if (at == FSectionIndex.end()) return;
    FSections.erase(FSections.begin() + static_cast<std::ptrdiff_t>(at->second));
    // Sections behind the erased one have moved down: with A, B and C, erasing B takes C from
    // position 2 to 1, so the old map would point wrongly.
    ReindexSections();
}

void TQVIniFile::DeleteKey(const std::string& section, const std::string& key) {
    TSection* s = FindSection(section);
    if (!s) return;
    const auto at = s->Index.find(FoldedName(key));
    if (at == s->Index.end()) return;
    s->Values.erase(s->Values.begin() + static_cast<std::ptrdiff_t>(at->second));
    // Later values have moved down by one, so their stored positions must be rebuilt before the
    // next lookup.
    s->Reindex();
}

// --- replacing a file ----------------------------------------------------------

namespace {

// Removes what writes for the same file left behind when they were killed:
// the temporary files of its prefix that are this user's and that no
// running write holds locked (every write locks its file until it is done;
// the lock ends with the process).
void RemoveStaleTempFiles(const std::filesystem::path& folder, const std::string& prefix) {
    std::error_code error;
    const std::string suffix = ".tmp";
    // The error code keeps an unreadable folder from raising an exception; the sweep just ends and
    // the save goes on.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The length is tested first, so the comparisons stay within the name: 18 characters of
        // prefix, 6 random ones and 4 of suffix make 28.
        if (name.size() != prefix.size() + 6 + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string path = it->path().string();
        // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a pipe of that name from
        // holding up the open.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {}, named {};
        // The lock attempt fails while a running write holds the file. The name is then looked up
        // again, because the file may have been renamed or replaced since the open; only the very
        // file that is locked here may be unlinked.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            ::unlink(path.c_str());
        ::close(fd);
    }
}

// The process's umask, read without changing it (another thread may be
// making a file); the usual 022 when the system does not tell.
mode_t CurrentUmask() {
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        unsigned mask = 022;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status)) found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found) return static_cast<mode_t>(mask);
    }
    return 022;
}

} // namespace

// The start of the names of the temporary files of writes for one file:
// "md" and a hash of its name (FNV-1a, 64 bits) in 16 hex digits; six
// random characters and ".tmp" follow.
std::string TemporaryFilePrefix(const std::string& ownerName) {
    uint64_t hash = 14695981039346656037ull;
    // Only the last path component is hashed, so "/home/x/a.ini" and "a.ini" share a prefix.
    for (const char c : std::filesystem::path(ownerName).filename().string()) {
        // Without the cast a byte above 127 could be sign-extended and change the upper bits of
        // the hash too.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char text[24];
    std::snprintf(text, sizeof text, "md%016llx", static_cast<unsigned long long>(hash));
    return text;
}

unsigned TargetFileMode(const std::string& target) {
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) return old.st_mode & 07777;
    // With a umask of 022 this gives 0644.
    return 0666 & ~CurrentUmask();
}

void WriteFileReplacing(const std::string& fileName, const std::function<void(TQVStream&)>& write,
                        const std::string& ownerName) {
    std::filesystem::path target(fileName);
    std::filesystem::path folder = target.parent_path();
    // A bare file name has no parent path, and opening or listing the folder needs a real one.
    if (folder.empty()) folder = ".";
    // Reads errno when called, so it must run before any other call that could change errno.
    const auto failure = [&fileName](const char* what) {
        return EQVError(std::string(what) + " \"" + fileName + "\": " + std::strerror(errno));
    };
    const std::string prefix = TemporaryFilePrefix(ownerName.empty() ? fileName : ownerName);
    RemoveStaleTempFiles(folder, prefix);
    std::string temp = (folder / (prefix + "XXXXXX.tmp")).string();
    // Replaces the six X in temp itself, so temp holds the real name from here on; 4 is the length
    // of ".tmp".
    const int fd = ::mkstemps(temp.data(), 4);
    if (fd < 0) throw failure("Error writing file");
    // Held until the write is done: a temporary file nobody holds is a
    // killed write's.
    ::flock(fd, LOCK_EX | LOCK_NB);
    // Set while the file is still empty (the temporary file would otherwise
    // stay readable by its owner alone).
    const bool modeSet = ::fchmod(fd, static_cast<mode_t>(TargetFileMode(fileName))) == 0;
    try {
        if (!modeSet) throw failure("Error writing file");
        // Its errors name the file it is to become.
        TQVFileStream file(temp, TQVFileMode::Create, fileName);
        // The stream opened the file a second time by name. The descriptor fd stays open beside it
        // just to hold the lock, up to the end of the rename.
        write(file);
        // The data must reach the disk before the rename, or a crash could leave the target's name
        // on an incomplete file. Close then reports what only closing brings out.
        file.Flush();
        file.Close();
    } catch (...) {
        std::remove(temp.c_str());
        ::close(fd);
        throw;
    }
    // Both names are in one folder and so normally on one file system, where rename swaps the file
    // in one step: readers see the old content or the new, never a part.
    if (std::rename(temp.c_str(), fileName.c_str()) != 0) {
        // Built before the clean-up, whose calls could overwrite errno.
        const EQVError error = failure("Error writing file");
        std::remove(temp.c_str());
        ::close(fd);
        throw error;
    }
    ::close(fd);
    SyncFolder(folder);
}

} // namespace qv
