#include "platform/base/inifile.h"

#include "platform/base/exception.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <cstring>
#include <unistd.h>

namespace qv {

namespace {

// An INI file larger than this is not a settings file.
constexpr int64_t MaxIniFileBytes = 16 * 1024 * 1024;

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string Trim(const std::string& s) {
    size_t first = 0;
    size_t last = s.size();
    while (first < last && (s[first] == ' ' || s[first] == '\t')) ++first;
    while (last > first && (s[last - 1] == ' ' || s[last - 1] == '\t')) --last;
    return s.substr(first, last - first);
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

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
    if (file.Size() > MaxIniFileBytes) throw EQVFileError("File \"" + fileName + "\" is too large");
    std::string text(static_cast<size_t>(file.Size()), '\0');
    file.ReadBuffer(text.data(), text.size());
    LoadFromText(text);
}

void TQVIniFile::LoadFromText(const std::string& text) {
    Clear();
    TSection* current = nullptr;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') continue;
        if (trimmed[0] == '[') {
            const size_t close = trimmed.find(']');
            if (close == std::string::npos) {
                current = nullptr; // a broken header: its lines belong nowhere
                continue;
            }
            const std::string name = Trim(trimmed.substr(1, close - 1));
            current = FindSection(name);
            if (!current) {
                FSections.push_back({name, {}});
                current = &FSections.back();
            }
            continue;
        }
        if (!current) continue;
        const size_t equal = line.find('=');
        if (equal == std::string::npos) continue;
        const std::string key = Trim(line.substr(0, equal));
        if (key.empty()) continue;
        bool known = false;
        for (const TValue& v : current->Values) known = known || SameName(v.Key, key);
        if (!known) current->Values.push_back({key, line.substr(equal + 1)});
    }
}

std::string TQVIniFile::ToText() const {
    std::string text;
    for (size_t i = 0; i < FSections.size(); ++i) {
        if (i > 0) text += '\n';
        text += '[' + FSections[i].Name + "]\n";
        for (const TValue& v : FSections[i].Values) text += v.Key + '=' + v.Value + '\n';
    }
    return text;
}

void TQVIniFile::SaveToFile(const std::string& fileName) const {
    const std::string text = ToText();
    WriteFileReplacing(fileName, [&](TQVStream& stream) { stream.WriteBuffer(text.data(), text.size()); });
}

// --- lookups -----------------------------------------------------------------

const TQVIniFile::TSection* TQVIniFile::FindSection(const std::string& section) const {
    for (const TSection& s : FSections)
        if (SameName(s.Name, section)) return &s;
    return nullptr;
}

TQVIniFile::TSection* TQVIniFile::FindSection(const std::string& section) {
    return const_cast<TSection*>(static_cast<const TQVIniFile*>(this)->FindSection(section));
}

bool TQVIniFile::SectionExists(const std::string& section) const { return FindSection(section) != nullptr; }

bool TQVIniFile::ValueExists(const std::string& section, const std::string& key) const {
    const TSection* s = FindSection(section);
    if (!s) return false;
    for (const TValue& v : s->Values)
        if (SameName(v.Key, key)) return true;
    return false;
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
        for (const TValue& v : s->Values)
            if (SameName(v.Key, key)) return v.Value;
    return defaultValue;
}

int TQVIniFile::ReadInteger(const std::string& section, const std::string& key, int defaultValue) const {
    const std::string text = Trim(ReadString(section, key, ""));
    if (text.empty()) return defaultValue;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return defaultValue;
    return static_cast<int>(value);
}

bool TQVIniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

// --- writing -----------------------------------------------------------------

void TQVIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    const std::string name = Trim(section);
    if (name.empty() || name != section || HasLineBreak(section) || section.find(']') != std::string::npos)
        throw EQVError("Invalid section name \"" + section + "\"");
    if (key.empty() || Trim(key) != key || HasLineBreak(key) || key.find('=') != std::string::npos ||
        key[0] == '[' || key[0] == ';' || key[0] == '#')
        throw EQVError("Invalid key name \"" + key + "\"");
    if (HasLineBreak(value)) throw EQVError("The value of \"" + key + "\" holds a line break");
    TSection* s = FindSection(section);
    if (!s) {
        FSections.push_back({section, {}});
        s = &FSections.back();
    }
    for (TValue& v : s->Values)
        if (SameName(v.Key, key)) {
            v.Value = value;
            return;
        }
    s->Values.push_back({key, value});
}

void TQVIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

void TQVIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TQVIniFile::EraseSection(const std::string& section) {
    for (auto it = FSections.begin(); it != FSections.end(); ++it)
        if (SameName(it->Name, section)) {
            FSections.erase(it);
            return;
        }
}

void TQVIniFile::DeleteKey(const std::string& section, const std::string& key) {
    TSection* s = FindSection(section);
    if (!s) return;
    for (auto it = s->Values.begin(); it != s->Values.end(); ++it)
        if (SameName(it->Key, key)) {
            s->Values.erase(it);
            return;
        }
}

// --- replacing a file ----------------------------------------------------------

namespace {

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

unsigned TargetFileMode(const std::string& target) {
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) return old.st_mode & 07777;
    return 0666 & ~CurrentUmask();
}

void WriteFileReplacing(const std::string& fileName, const std::function<void(TQVStream&)>& write) {
    std::filesystem::path target(fileName);
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    const auto failure = [&fileName](const char* what) {
        return EQVError(std::string(what) + " \"" + fileName + "\": " + std::strerror(errno));
    };
    std::string temp = (folder / "mdXXXXXX.tmp").string();
    const int fd = ::mkstemps(temp.data(), 4);
    if (fd < 0) throw failure("Error writing file");
    // Set while the file is still empty (the temporary file would otherwise
    // stay readable by its owner alone).
    const bool modeSet = ::fchmod(fd, static_cast<mode_t>(TargetFileMode(fileName))) == 0;
    ::close(fd);
    try {
        if (!modeSet) throw failure("Error writing file");
        TQVFileStream file(temp, TQVFileMode::Create);
        write(file);
        file.Flush();
        file.Close();
    } catch (...) {
        std::remove(temp.c_str());
        throw;
    }
    if (std::rename(temp.c_str(), fileName.c_str()) != 0) {
        const EQVError error = failure("Error writing file");
        std::remove(temp.c_str());
        throw error;
    }
    SyncFolder(folder);
}

} // namespace qv
