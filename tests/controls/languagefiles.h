// Language files that a test writes for itself, in a folder of its own:
// the file of code CODE is FOLDER/Prog.CODE.lrf, so a TECLanguage with the
// base path FOLDER/Prog reads it.
#pragma once

#include "controls/language/languagesource.h"
#include "tests/support/tempdir.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

namespace qvtest {

// An entry of a source made in code: a path, a kind and its text.
inline qv::TECSourceEntry SourceEntry(const std::string& path, uint8_t kind, const std::string& text = {}) {
    qv::TECSourceEntry entry;
    entry.Path = path;
    entry.Kind = kind;
    entry.Text = text;
    return entry;
}

class TLanguageFolder {
public:
    TLanguageFolder() : FFolder(TestTempPath("language-" + std::to_string(Counter()++))) {
        std::filesystem::remove_all(FFolder);
        std::filesystem::create_directories(FFolder);
    }
    ~TLanguageFolder() {
        std::error_code error;
        std::filesystem::remove_all(FFolder, error);
    }
    TLanguageFolder(const TLanguageFolder&) = delete;
    TLanguageFolder& operator=(const TLanguageFolder&) = delete;

    const std::filesystem::path& Folder() const { return FFolder; }
    std::string BasePath() const { return (FFolder / "Prog").string(); }
    std::filesystem::path FileOf(const std::string& code) const {
        return FFolder / ("Prog." + code + ".lrf");
    }

    // Writes the file of `code` from a source text in the code's code page.
    void Write(const std::string& code, const std::string& source,
               const qv::TECWriteOptions& options = {}) const {
        WriteBytes(code, qv::WriteLanguageFile(qv::ParseLanguageSource(source, code + ".txt"),
                                               qv::LanguageCodePage(code), options));
    }
    void WriteBytes(const std::string& code, const std::string& bytes) const {
        std::ofstream(FileOf(code), std::ios::binary) << bytes;
    }

private:
    static std::atomic<int>& Counter() {
        static std::atomic<int> counter{0};
        return counter;
    }
    std::filesystem::path FFolder;
};

} // namespace qvtest
