// A small plain-text INI file: sections in brackets, "key=value" lines.
//
// Values are kept whole: everything after the first '=' of a line, commas,
// further '=' signs and spaces included (a list stored as "a,b,c" stays one
// string). Section and key names match without regard to the case of ASCII
// letters; the first of two equal keys in a section wins. Lines starting with
// ';' or '#' and lines outside any section are ignored when read and not
// written back. Text is kept as the file's bytes (UTF-8).
#pragma once

#include "platform/base/streams.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv {

class TQVIniFile {
public:
    TQVIniFile() = default;

    // Replaces the content by the file's; a missing file leaves it empty. A
    // file that cannot be read raises EQVFileError.
    void LoadFromFile(const std::string& fileName);
    void LoadFromText(const std::string& text);
    std::string ToText() const;
    // Writes the whole file through a temporary file beside it (see
    // WriteFileReplacing): the old file is replaced only by a complete new one.
    void SaveToFile(const std::string& fileName) const;

    void Clear() {
        FSections.clear();
        FSectionIndex.clear();
    }
    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    // Section names, and the keys of a section, in the order of the file.
    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSection(const std::string& section) const;

    std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultValue) const;
    // The caller's default for a missing value or one that is no integer.
    int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;

    // A section or key name that the file could not hold (empty, with a line
    // break, a key with '=' or starting with '[', ';' or '#', a section with
    // ']'), or a value with a line break, raises EQVError and changes nothing.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void WriteBool(const std::string& section, const std::string& key, bool value);

    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& key);

private:
    struct TValue {
        std::string Key;
        std::string Value;
    };
    // A section's values in the order of the file, and where each key is
    // among them, by its name in lower case.
    struct TSection {
        std::string Name;
        std::vector<TValue> Values;
        std::unordered_map<std::string, size_t> Index;
        const TValue* Find(const std::string& key) const;
        // Adds the value unless the section has the key; false when it has.
        bool Add(const std::string& key, const std::string& value);
        void Reindex();
    };
    const TSection* FindSection(const std::string& section) const;
    TSection* FindSection(const std::string& section);
    TSection& AddSection(const std::string& section);
    void ReindexSections();

    std::vector<TSection> FSections;
    std::unordered_map<std::string, size_t> FSectionIndex;
};

// Writes a file through a temporary file in the target's folder: write fills
// the new file, which is flushed to the disk and renamed over the target. Any
// failure (of write, too, which is passed on) removes the temporary file and
// leaves the old file as it was; "Error writing file" with the file and the
// system's reason when the new file could not be made, written or take the
// target's place (the temporary file's errors name the target too, never the
// temporary file). A file saved over keeps its mode; a new one takes rw-rw-rw- less the
// user's umask.
//
// The temporary file is named TemporaryFilePrefix(owner) + six characters +
// ".tmp", the owner being ownerName or else the file itself (a backup copy
// names the document it copies), and is locked while it is written. A
// process killed while writing leaves it; the next write for the same owner
// in that folder removes every such file that nobody holds.
void WriteFileReplacing(const std::string& fileName, const std::function<void(TQVStream&)>& write,
                        const std::string& ownerName = std::string());
// "md" and 16 hex digits made from the name of the owner (without folder).
std::string TemporaryFilePrefix(const std::string& ownerName);

// The mode a file written in place of `target` takes: the target's when it
// exists, else rw-rw-rw- less the user's umask.
unsigned TargetFileMode(const std::string& target);

} // namespace qv
