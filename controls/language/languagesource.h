// The source of a language file and its writer (the build's
// make_language_file tool, and tests that need files of their own).
//
// Source (UTF-8), one item a line:
//   [FormKey]            starts the record of a form
//   Path=Text            a text (kind 1)
//   Path+=Line           a line appended to a string list (kind 2)
//   Path:font=Name,Charset,Size   a font (kind 3)
//   #N=Text              numbered text N (numbers left out are empty)
//   ; ...                a comment line
// Texts keep their blanks; \n, \t and \\ stand for a line break, a tab and
// a backslash.
#pragma once

#include "platform/base/codepage.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The code page of a language's file: Windows-1251 for "RUS" and "UKR",
// Windows-1250 for "PLK", else Windows-1252 (codes compared ignoring case).
TQVCodePage LanguageCodePage(std::string_view code);

struct TECSourceEntry {
    std::string Path;
    // 1 text, 2 string list, 3 font; a writer also takes any other kind,
    // written without a value.
    uint8_t Kind = 1;
    std::string Text; // the font's name for kind 3
    std::vector<std::string> Lines;
    uint16_t Charset = 0;
    uint16_t Size = 0;
    int Line = 0; // in the source, for messages
};

struct TECSourceRecord {
    std::string Key;
    std::vector<TECSourceEntry> Entries;
    std::map<int, std::string> Numbered;
    std::map<int, int> NumberedLines;
    int Line = 0;
};

struct TECLanguageSource {
    std::string Name; // the source's file name, for messages
    std::vector<TECSourceRecord> Records;
};

// Reads a source; a malformed line, an unknown escape, a repeated form key,
// path or number raise EQVError naming the file and line.
TECLanguageSource ParseLanguageSource(std::string_view text, const std::string& name);

struct TECWriteOptions {
    // Refuse texts over 1024 bytes and records over 2048 entries (tests
    // switch it off to make such files).
    bool CheckLimits = true;
    std::string Header = "Quavertone language file";
    std::string SecondHeader;
};

// The bytes of the language file. Raises EQVError for a character the code
// page lacks, a text or record over the limits and a tree of form keys
// whose links would run past 65535 bytes.
std::string WriteLanguageFile(const TECLanguageSource& source, TQVCodePage codePage,
                              const TECWriteOptions& options = {});

} // namespace qv
