/*
 * Finds and decodes form records inside one block of bytes held in memory. FromFile strips the
 * headers and copies the rest; FindFormRecord then turns a key into a record offset, which
 * WalkEntries and NumberedText take as their starting point and check only as they read. U16, U32
 * and Counted do the bounds checks for them, with 64-bit positions so that adding 32-bit offsets
 * cannot wrap. Texts are handed out as views into FBlock, so the object must outlive their use.
 */
#include "controls/language/languagedata.h"

namespace qv {

namespace {

// A counted text at the front of `file`, moved past; false when cut.
bool TakeCounted(std::string_view& file) {
    if (file.size() < 2) return false;
    // The casts keep bytes from 0x80 up from turning negative where char is signed. Bytes 05 01
    // give 5 + 256 = 261.
    const size_t length = static_cast<uint8_t>(file[0]) | static_cast<size_t>(static_cast<uint8_t>(file[1]))
                                                              << 8;
    if (file.size() - 2 < length) return false;
    file.remove_prefix(2 + length);
    return true;
}

} // namespace

std::optional<TECLanguageData> TECLanguageData::FromFile(std::string_view file) {
    // A first header that fills the whole file leaves no version byte, so emptiness is tested
    // before file[0] is read.
    if (!TakeCounted(file) || file.empty()) return std::nullopt;
    if (static_cast<uint8_t>(file[0]) != LanguageFileVersion) return std::nullopt;
    file.remove_prefix(1);
    if (!TakeCounted(file)) return std::nullopt;
    return TECLanguageData(std::vector<uint8_t>(file.begin(), file.end()));
}

bool TECLanguageData::U16(uint64_t at, uint16_t& value) const {
    // The first test keeps the unsigned subtraction from wrapping. In a block of 10 bytes,
    // position 8 can be read and position 9 cannot.
    if (at > FBlock.size() || FBlock.size() - at < 2) return false;
    value = static_cast<uint16_t>(FBlock[at] | FBlock[at + 1] << 8);
    return true;
}

bool TECLanguageData::U32(uint64_t at, uint32_t& value) const {
    if (at > FBlock.size() || FBlock.size() - at < 4) return false;
    value = static_cast<uint32_t>(FBlock[at]) | static_cast<uint32_t>(FBlock[at + 1]) << 8 |
            static_cast<uint32_t>(FBlock[at + 2]) << 16 | static_cast<uint32_t>(FBlock[at + 3]) << 24;
    return true;
}

bool TECLanguageData::Counted(uint64_t& at, std::string_view& text, bool limited, bool& tooLong) const {
    uint16_t length = 0;
    if (!U16(at, length)) return false;
    if (limited && length > LanguageTextLimit) {
        // Returns true with `at` and `text` unchanged, so callers must test tooLong before using
        // the text or reading on. A length of exactly 1024 still passes.
        tooLong = true;
        return true;
    }
    if (FBlock.size() - (at + 2) < length) return false;
    text = std::string_view(reinterpret_cast<const char*>(FBlock.data()) + at + 2, length);
    at += 2 + length;
    return true;
}

std::optional<uint32_t> TECLanguageData::FindFormRecord(std::string_view key) const {
    if (key.empty()) return std::nullopt;
    uint64_t node = 0;
    size_t i = 0;
    // Every link leads forward, so the walk ends within the block.
    for (;;) {
        // This covers the whole node, which is why the results of U32 and U16 below need no test.
        if (node > FBlock.size() || FBlock.size() - node < LanguageNodeSize) return std::nullopt;
        const uint8_t character = FBlock[node];
        const auto wanted = static_cast<uint8_t>(key[i]);
        uint64_t field = 0;
        if (wanted < character) {
            field = node + 5;
        } else if (wanted > character) {
            field = node + 9;
        } else if (i + 1 == key.size()) {
            // A key that is only the beginning of longer ones ends on a node with record 0 and
            // finds nothing.
            uint32_t record = 0;
            U32(node + 1, record);
            if (record == 0) return std::nullopt;
            return record;
        } else {
            ++i;
            field = node + 7;
        }
        uint16_t link = 0;
        U16(field, link);
        if (link == 0) return std::nullopt;
        // The distance counts from the link field, not from the node: an equal link of 4 in node 0
        // leads to 7 + 4 = 11, the second node.
        node = field + link;
    }
}

TECWalkEnd TECLanguageData::WalkEntries(uint32_t record,
                                        const std::function<void(const TECLanguageEntry&)>& visit) const {
    uint16_t count = 0;
    if (!U16(uint64_t{record} + 4, count)) return TECWalkEnd::Damaged;
    if (count > LanguageEntryLimit) return TECWalkEnd::TooManyEntries;
    uint64_t at = uint64_t{record} + 6;
    TECLanguageEntry entry;
    for (int n = 0; n < count; ++n) {
        // A fresh entry each round keeps lines, sizes or texts of the one before from showing up
        // in this one.
        entry = TECLanguageEntry();
        bool tooLong = false;
        // Paths are not limited; the texts of a value are.
        if (!Counted(at, entry.Path, false, tooLong)) return TECWalkEnd::Damaged;
        // The path may end exactly at the end of the block, so the kind byte needs its own check.
        if (at >= FBlock.size()) return TECWalkEnd::Damaged;
        entry.Kind = FBlock[at++];
        switch (entry.Kind) {
        case ekText:
        case ekText10:
            if (!Counted(at, entry.Text, true, tooLong)) return TECWalkEnd::Damaged;
            break;
        case ekLines: {
            uint16_t lines = 0;
            if (!U16(at, lines)) return TECWalkEnd::Damaged;
            at += 2;
            // Stops at the first line that is too long, since `at` has not moved past it.
            for (int l = 0; l < lines && !tooLong; ++l) {
                std::string_view line;
                if (!Counted(at, line, true, tooLong)) return TECWalkEnd::Damaged;
                if (!tooLong) entry.Lines.push_back(line);
            }
            break;
        }
        case ekFont:
            if (!Counted(at, entry.Text, true, tooLong)) return TECWalkEnd::Damaged;
            if (!tooLong) {
                if (!U16(at, entry.Charset) || !U16(at + 2, entry.Size)) return TECWalkEnd::Damaged;
                at += 4;
            }
            break;
        default:
            break;
        }
        // The entry with the long text is not visited, but those before it have been and stay
        // applied.
        if (tooLong) return TECWalkEnd::LongText;
        visit(entry);
    }
    return TECWalkEnd::Complete;
}

int TECLanguageData::NumberedTextCount(uint32_t record) const {
    uint32_t table = 0;
    uint16_t count = 0;
    if (!U32(record, table) || !U16(uint64_t{record} + 4 + table, count)) return 0;
    return count;
}

std::optional<std::string_view> TECLanguageData::NumberedText(uint32_t record, int index) const {
    if (index < 0 || index >= NumberedTextCount(record)) return std::nullopt;
    uint32_t table = 0;
    uint32_t offset = 0;
    // Needs no test, because NumberedTextCount has already read the same field.
    U32(record, table);
    // With record 100 and table 20 the count is at 124 and the offsets start at 126, so index 3 is
    // read at 138. An offset of 300 there puts the text at 400.
    if (!U32(uint64_t{record} + 6 + table + 4 * static_cast<uint64_t>(index), offset)) return std::nullopt;
    uint64_t at = uint64_t{record} + offset;
    std::string_view text;
    bool tooLong = false;
    if (!Counted(at, text, true, tooLong) || tooLong) return std::nullopt;
    return text;
}

} // namespace qv
