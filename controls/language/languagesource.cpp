/*
 * Turns the text source of a language file into a checked structure, and that structure into the
 * bytes of the binary file. ParseLanguageSource reads line by line, keeping a pointer to the
 * record in progress, and stops with EQVError at the first malformed line. WriteLanguageFile hands
 * the result to a TWriter, which encodes the form keys, builds a ternary search tree over their
 * bytes, gives every node its offset, and only then writes the nodes and appends the records. The
 * order matters because links and record offsets can be filled in only once the tree's size is
 * known. Source line numbers travel with the data so that errors found while writing still name
 * the line.
 */
#include "controls/language/languagesource.h"

#include "controls/language/languagedata.h"
#include "model/routines.h"
#include "platform/base/exception.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <memory>
#include <set>

namespace qv {

namespace {

[[noreturn]] void Fail(const std::string& name, int line, const std::string& message) {
    throw EQVError(name + ":" + std::to_string(line) + ": " + message);
}

std::string_view TrimLeft(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    return text;
}

std::string_view Trim(std::string_view text) {
    text = TrimLeft(text);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Only values pass through here, not paths or form keys. A backslash at the very end of the text
// is refused like an unknown escape, with nothing shown after the backslash in the message.
std::string Unescape(std::string_view text, const std::string& name, int line) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        switch (next) {
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            Fail(name, line, std::string("unknown escape \"\\") + (next ? std::string(1, next) : "") + "\"");
        }
        // Skips the escape letter, so that an escaped backslash followed by n gives a backslash
        // and an n, not a line break.
        ++i;
    }
    return out;
}

// Accepts a whole decimal number from 0 to maximum with blanks around it: " 12 " gives 12, while
// "12a", "-1", an empty text and a number too big for int are refused. On false, value may already
// have been changed.
bool ParseNumber(std::string_view text, int& value, int maximum) {
    text = Trim(text);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() && value >= 0 &&
           value <= maximum;
}

// --- writing ---

class TWriter {
public:
    // Keeps references to the source and the options, so both must outlive the writer.
    TWriter(const TECLanguageSource& source, TQVCodePage codePage, const TECWriteOptions& options)
        : FSource(source), FCodePage(codePage), FOptions(options) {}

    std::string Write();

private:
    // One byte of a form key. Lower and Higher lead to other bytes at the same position of the
    // key, Equal to the next position.
    struct TNode {
        uint8_t Character = 0;
        // Set only where a key ends. Such a node can still have an Equal child: with the keys "Ab"
        // and "Abc", the node of "b" holds a record and leads on to "c".
        const TECSourceRecord* Record = nullptr;
        std::unique_ptr<TNode> Lower, Equal, Higher;
        size_t Offset = 0;
    };

    std::string Encode(std::string_view text, int line) const;
    void Counted(std::string& out, std::string_view bytes, int line, bool limited) const;
    void Insert(std::unique_ptr<TNode>& node, std::string_view key, const TECSourceRecord& record);
    void InsertBalanced(const std::vector<std::pair<std::string, const TECSourceRecord*>>& keys, size_t from,
                        size_t to);
    void PlaceNodes(TNode* node, size_t& offset);
    void WriteNodes(std::string& block, const TNode* node) const;
    std::string Record(const TECSourceRecord& record) const;

    const TECLanguageSource& FSource;
    TQVCodePage FCodePage;
    const TECWriteOptions& FOptions;
    std::unique_ptr<TNode> FRoot;
};

// Numbers are stored low byte first: 0x0401 becomes the bytes 01 04.
void PutU16(std::string& out, uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8 & 0xFF);
}

void PutU32(std::string& out, uint32_t value) {
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

// Overwrites bytes that must already be in the string; used for fields whose value is known only
// after what follows them.
void SetU16(std::string& out, size_t at, uint32_t value) {
    out[at] = static_cast<char>(value & 0xFF);
    out[at + 1] = static_cast<char>(value >> 8 & 0xFF);
}

void SetU32(std::string& out, size_t at, uint32_t value) {
    SetU16(out, at, value & 0xFFFF);
    SetU16(out, at + 2, value >> 16);
}

std::string TWriter::Encode(std::string_view text, int line) const {
    std::optional<std::string> bytes = Utf8ToAnsiExact(text, FCodePage);
    if (!bytes)
        Fail(FSource.Name, line,
             "a character of \"" + std::string(text) + "\" is not in code page " +
                 std::to_string(static_cast<int>(FCodePage)));
    return *bytes;
}

// Writes a two-byte length and then the bytes. The text arrives encoded, so the limits count bytes
// of the code page, not of UTF-8. Paths and headers pass limited as false and are held only to the
// 65535 bytes the length field can express, a bound that stays when CheckLimits is off.
void TWriter::Counted(std::string& out, std::string_view bytes, int line, bool limited) const {
    if (limited && FOptions.CheckLimits && bytes.size() > LanguageTextLimit)
        Fail(FSource.Name, line, "the text has " + std::to_string(bytes.size()) + " bytes, more than 1024");
    if (bytes.size() > 0xFFFF) Fail(FSource.Name, line, "the text is longer than 65535 bytes");
    PutU16(out, static_cast<uint32_t>(bytes.size()));
    out.append(bytes);
}

void TWriter::Insert(std::unique_ptr<TNode>& node, std::string_view key, const TECSourceRecord& record) {
    // The key must not be empty; Write refuses empty form keys beforehand. The unsigned type makes
    // bytes above 127 sort after ASCII, as they do when std::sort compares the strings.
    const auto character = static_cast<uint8_t>(key.front());
    if (!node) {
        node = std::make_unique<TNode>();
        node->Character = character;
    }
    if (character < node->Character) return Insert(node->Lower, key, record);
    if (character > node->Character) return Insert(node->Higher, key, record);
    if (key.size() == 1) {
        node->Record = &record;
        return;
    }
    Insert(node->Equal, key.substr(1), record);
}

// Keys in sorted order, the middle one first, so the tree stays shallow.
void TWriter::InsertBalanced(const std::vector<std::pair<std::string, const TECSourceRecord*>>& keys,
                             size_t from, size_t to) {
    // The range is half open. Five keys go in as 2, 1, 0, 4, 3.
    if (from >= to) return;
    const size_t middle = from + (to - from) / 2;
    Insert(FRoot, keys[middle].first, *keys[middle].second);
    InsertBalanced(keys, from, middle);
    InsertBalanced(keys, middle + 1, to);
}

// Nodes in preorder: every child lies after its parent.
void TWriter::PlaceNodes(TNode* node, size_t& offset) {
    if (!node) return;
    // The offset is shared by the whole recursion, so after the call on the root it equals the
    // size of the tree. An Equal child comes after the entire Lower subtree, which is why links
    // can grow long.
    node->Offset = offset;
    offset += LanguageNodeSize;
    PlaceNodes(node->Lower.get(), offset);
    PlaceNodes(node->Equal.get(), offset);
    PlaceNodes(node->Higher.get(), offset);
}

void TWriter::WriteNodes(std::string& block, const TNode* node) const {
    if (!node) return;
    const size_t at = node->Offset;
    block[at] = static_cast<char>(node->Character);
    const auto link = [&](size_t field, const TNode* child) {
        if (!child) return;
        // A link counts from its own field, not from the start of the node: for a node at 0 whose
        // Equal child is at 100, the field at 7 holds 93. A missing child leaves the field at
        // zero.
        const size_t distance = child->Offset - (at + field);
        if (distance > 0xFFFF)
            Fail(FSource.Name, 0, "the tree of form keys is too large: a link runs past 65535 bytes");
        SetU16(block, at + field, static_cast<uint32_t>(distance));
    };
    link(5, node->Lower.get());
    link(7, node->Equal.get());
    link(9, node->Higher.get());
    WriteNodes(block, node->Lower.get());
    WriteNodes(block, node->Equal.get());
    WriteNodes(block, node->Higher.get());
}

std::string TWriter::Record(const TECSourceRecord& record) const {
    if (FOptions.CheckLimits && record.Entries.size() > LanguageEntryLimit)
        Fail(FSource.Name, record.Line,
             "the record [" + record.Key + "] has " + std::to_string(record.Entries.size()) +
                 " entries, more than 2048");
    if (record.Entries.size() > 0xFFFF) Fail(FSource.Name, record.Line, "the record has too many entries");
    std::string out;
    // Reserves the length of the entry part, filled in once the entries are written.
    PutU32(out, 0);
    PutU16(out, static_cast<uint32_t>(record.Entries.size()));
    for (const TECSourceEntry& entry : record.Entries) {
        Counted(out, Encode(entry.Path, entry.Line), entry.Line, false);
        out += static_cast<char>(entry.Kind);
        switch (entry.Kind) {
        case ekText:
        case ekText10:
            Counted(out, Encode(entry.Text, entry.Line), entry.Line, true);
            break;
        case ekLines:
            if (entry.Lines.size() > 0xFFFF) Fail(FSource.Name, entry.Line, "the list has too many lines");
            PutU16(out, static_cast<uint32_t>(entry.Lines.size()));
            for (const std::string& line : entry.Lines)
                Counted(out, Encode(line, entry.Line), entry.Line, true);
            break;
        case ekFont:
            Counted(out, Encode(entry.Text, entry.Line), entry.Line, true);
            PutU16(out, entry.Charset);
            PutU16(out, entry.Size);
            break;
        default:
            break;
        }
    }
    // The length leaves out its own four bytes but includes the entry count, so a record without
    // entries stores 2.
    SetU32(out, 0, static_cast<uint32_t>(out.size() - 4));
    // The table runs to the highest number used, whatever gaps lie below: texts 0 and 3 give a
    // count of 4.
    const int count = record.Numbered.empty() ? 0 : record.Numbered.rbegin()->first + 1;
    PutU16(out, static_cast<uint32_t>(count));
    const size_t table = out.size();
    out.append(4 * static_cast<size_t>(count), '\0');
    for (int n = 0; n < count; ++n) {
        // Offsets count from the first byte of the record. With no entries and one numbered text,
        // the table starts at 8 and the text at 12.
        SetU32(out, table + 4 * static_cast<size_t>(n), static_cast<uint32_t>(out.size()));
        const auto text = record.Numbered.find(n);
        if (text == record.Numbered.end()) {
            // A number left out still gets a valid offset, leading to a text of length zero.
            PutU16(out, 0);
            continue;
        }
        const auto line = record.NumberedLines.find(n);
        const int at = line != record.NumberedLines.end() ? line->second : record.Line;
        Counted(out, Encode(text->second, at), at, true);
    }
    return out;
}

std::string TWriter::Write() {
    std::vector<std::pair<std::string, const TECSourceRecord*>> keys;
    std::set<std::string> seen;
    for (const TECSourceRecord& record : FSource.Records) {
        if (record.Key.empty()) Fail(FSource.Name, record.Line, "a form key is empty");
        std::string key = Encode(record.Key, record.Line);
        // Compared after encoding, because the tree works on encoded bytes and a second equal key
        // would replace the record of the first.
        if (!seen.insert(key).second)
            Fail(FSource.Name, record.Line, "the form key " + record.Key + " is repeated");
        keys.emplace_back(std::move(key), &record);
    }
    std::sort(keys.begin(), keys.end());
    InsertBalanced(keys, 0, keys.size());

    // Without records the tree is empty and the file consists of the headers and the version
    // alone.
    size_t treeSize = 0;
    PlaceNodes(FRoot.get(), treeSize);
    std::string block(treeSize, '\0');
    WriteNodes(block, FRoot.get());
    // The records follow the tree; each key's last node points at its record.
    const std::function<void(const TNode*)> placeRecords = [&](const TNode* node) {
        if (!node) return;
        if (node->Record) {
            if (block.size() > 0xFFFFFFFFu) Fail(FSource.Name, node->Record->Line, "the file is too large");
            // The offset counts from the start of the tree, so the length of the headers does not
            // affect it. Nodes where no key ends keep zero, which cannot be a real record's offset
            // since the tree comes first.
            SetU32(block, node->Offset + 1, static_cast<uint32_t>(block.size()));
            block += Record(*node->Record);
        }
        placeRecords(node->Lower.get());
        placeRecords(node->Equal.get());
        placeRecords(node->Higher.get());
    };
    placeRecords(FRoot.get());

    std::string file;
    Counted(file, FOptions.Header, 0, false);
    file += static_cast<char>(LanguageFileVersion);
    Counted(file, FOptions.SecondHeader, 0, false);
    return file + block;
}

} // namespace

TQVCodePage LanguageCodePage(std::string_view code) {
    const std::string c(code);
    if (SameText(c, "RUS") || SameText(c, "UKR")) return TQVCodePage::Windows1251;
    if (SameText(c, "PLK")) return TQVCodePage::Windows1250;
    return TQVCodePage::Windows1252;
}

TECLanguageSource ParseLanguageSource(std::string_view text, const std::string& name) {
    TECLanguageSource source;
    source.Name = name;
    std::set<std::string> keys;
    TECSourceRecord* record = nullptr;
    std::set<std::string> paths;
    int number = 0;
    // A last line without a line break is still read. After it, from passes the end of the text
    // and the loop stops.
    for (size_t from = 0; from <= text.size();) {
        const size_t end = std::min(text.find('\n', from), text.size());
        std::string_view line = text.substr(from, end - from);
        from = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Only the left side is trimmed, because blanks at the end of the line belong to the
        // value.
        const std::string_view item = TrimLeft(line);
        if (item.empty() || item.front() == ';') continue;

        if (item.front() == '[') {
            const std::string_view closed = Trim(item);
            // A lone "[" fails here as well, so at least two characters remain for the substr
            // below.
            if (closed.back() != ']') Fail(name, number, "a form key needs its closing \"]\"");
            const std::string key(Trim(closed.substr(1, closed.size() - 2)));
            if (key.empty()) Fail(name, number, "a form key is empty");
            if (!keys.insert(key).second) Fail(name, number, "the form key " + key + " is repeated");
            source.Records.push_back(TECSourceRecord{key, {}, {}, {}, number});
            // Adding a record may move the earlier ones in memory, so the pointer is taken anew
            // after each push_back.
            record = &source.Records.back();
            // Paths need to be unique only within one form, form keys within the whole source.
            paths.clear();
            continue;
        }
        if (!record) Fail(name, number, "an entry before the first [form key]");
        // The first "=" divides the line, so a text may contain more of them but a path cannot:
        // "A=B=C" is path A with text "B=C".
        const size_t equals = item.find('=');
        if (equals == std::string_view::npos) Fail(name, number, "the line has no \"=\"");
        std::string_view left = Trim(item.substr(0, equals));
        if (left.empty()) Fail(name, number, "the entry has no path");
        const std::string value = Unescape(item.substr(equals + 1), name, number);

        if (left.front() == '#') {
            int index = 0;
            // The upper bound is 65534 because the writer stores the highest number plus one in
            // two bytes.
            if (!ParseNumber(left.substr(1), index, 0xFFFE))
                Fail(name, number, "a text number must be 0 to 65534");
            if (!record->Numbered.emplace(index, value).second)
                Fail(name, number, "text #" + std::to_string(index) + " is repeated");
            record->NumberedLines[index] = number;
            continue;
        }
        TECSourceEntry entry;
        entry.Line = number;
        if (left.back() == '+') {
            entry.Path = std::string(Trim(left.substr(0, left.size() - 1)));
            TECSourceEntry* last = record->Entries.empty() ? nullptr : &record->Entries.back();
            // Lines join a list only while they directly follow it. After "A+=x" and "B=y",
            // another "A+=z" starts a new entry and is refused below as a repeated path.
            if (last && last->Kind == ekLines && last->Path == entry.Path) {
                last->Lines.push_back(value);
                continue;
            }
            entry.Kind = ekLines;
            entry.Lines.push_back(value);
        } else if (constexpr std::string_view font = ":font";
                   left.size() > font.size() && left.substr(left.size() - font.size()) == font) {
            entry.Path = std::string(Trim(left.substr(0, left.size() - font.size())));
            entry.Kind = ekFont;
            // The commas are sought from the right, so the font name may contain some: "A,B,204,8"
            // gives the name "A,B", charset 204 and size 8.
            const size_t second = value.rfind(',');
            const size_t first =
                second == std::string::npos || second == 0 ? std::string::npos : value.rfind(',', second - 1);
            int charset = 0, size = 0;
            if (first == std::string::npos ||
                !ParseNumber(std::string_view(value).substr(first + 1, second - first - 1), charset,
                             0xFFFF) ||
                !ParseNumber(std::string_view(value).substr(second + 1), size, 0xFFFF))
                Fail(name, number, "a font is written Name,Charset,Size");
            entry.Text = std::string(Trim(std::string_view(value).substr(0, first)));
            entry.Charset = static_cast<uint16_t>(charset);
            entry.Size = static_cast<uint16_t>(size);
        } else {
            entry.Path = std::string(left);
            entry.Text = value;
        }
        if (entry.Path.empty()) Fail(name, number, "the entry has no path");
        // The suffixes are already removed here, so a path can have just one kind in a form: "A=x"
        // and "A:font=..." collide.
        if (!paths.insert(entry.Path).second) Fail(name, number, "the path " + entry.Path + " is repeated");
        record->Entries.push_back(std::move(entry));
    }
    return source;
}

std::string WriteLanguageFile(const TECLanguageSource& source, TQVCodePage codePage,
                              const TECWriteOptions& options) {
    return TWriter(source, codePage, options).Write();
}

} // namespace qv
