// The data of a language file (".lrf") read in place: the tree of form keys
// and the form records with their entries and numbered texts. Every offset,
// link, count and length is checked against the block, so a cut or damaged
// file finds nothing or ends a record's walk and never reads outside the
// block.
//
// File: counted header text, version byte (16), counted second header text,
// then the data block. Counted texts are a 16-bit little-endian length and
// that many single-byte characters of the language's code page.
//
// Data block: a ternary search tree of form keys, nodes of 11 bytes from
// offset 0 (character, 32-bit record offset, 16-bit lower, equal and higher
// links, each a forward distance from its own field, 0 none); records of
// 32-bit T (from record offset 4 to the numbered-text table), 16-bit entry
// count, the entries, and at 4 + T a 16-bit numbered-text count with one
// 32-bit offset per text counted from the record's first byte.
#pragma once

#include "platform/base/codepage.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

constexpr uint8_t LanguageFileVersion = 16;
// Bytes of one text, entries of one record, and the size of a file that is
// still read (anything larger counts as missing).
constexpr size_t LanguageTextLimit = 1024;
constexpr size_t LanguageEntryLimit = 2048;
constexpr int64_t LanguageFileLimit = 16 * 1024 * 1024;
constexpr size_t LanguageNodeSize = 11;

// Entry kinds: 1 and 10 a text, 2 a string list, 3 a font; any other kind
// carries no value and the next entry follows its kind byte.
enum TECEntryKind : uint8_t { ekText = 1, ekLines = 2, ekFont = 3, ekText10 = 10 };

// One entry as read; the views point into the data block.
struct TECLanguageEntry {
    std::string_view Path;
    uint8_t Kind = 0;
    std::string_view Text; // kinds 1 and 10; the font's name for kind 3
    std::vector<std::string_view> Lines;
    uint16_t Charset = 0;
    uint16_t Size = 0; // points
};

// How the walk of a record's entries ended.
enum class TECWalkEnd {
    Complete,
    TooManyEntries, // over 2048 entries: none applied
    LongText,       // a text over 1024 bytes: the walk stopped there
    Damaged,        // an entry runs past the block: the walk stopped there
};

class TECLanguageData {
public:
    TECLanguageData() = default;
    explicit TECLanguageData(std::vector<uint8_t> block) : FBlock(std::move(block)) {}

    // The data block of a whole file; nothing when the headers cannot be
    // read or the version is not 16.
    static std::optional<TECLanguageData> FromFile(std::string_view file);

    const std::vector<uint8_t>& Block() const { return FBlock; }
    // The code page of the block's texts (the language's).
    TQVCodePage CodePage = TQVCodePage::Windows1252;
    bool Empty() const { return FBlock.empty(); }

    // The offset of the record of `key`; nothing for an empty key, a key the
    // tree does not hold, a node with record offset 0 or a link that leaves
    // the block.
    std::optional<uint32_t> FindFormRecord(std::string_view key) const;

    // Visits the record's entries in file order until the walk ends.
    TECWalkEnd WalkEntries(uint32_t record, const std::function<void(const TECLanguageEntry&)>& visit) const;

    // The numbered-text count of a record; 0 when its table lies outside.
    int NumberedTextCount(uint32_t record) const;
    // Numbered text `index` of a record; nothing below 0, at or past the
    // count, over 1024 bytes, or outside the block.
    std::optional<std::string_view> NumberedText(uint32_t record, int index) const;

private:
    bool U16(uint64_t at, uint16_t& value) const;
    bool U32(uint64_t at, uint32_t& value) const;
    // A counted text at `at`; false when it leaves the block. `tooLong` is
    // set instead when its length is over 1024 bytes and `limited`.
    bool Counted(uint64_t& at, std::string_view& text, bool limited, bool& tooLong) const;

    std::vector<uint8_t> FBlock;
};

} // namespace qv
