/*
 * Turns the bytes of a MusicXML document into a flat list of records, elements and attributes
 * alike, with their name, level, id and text. A fast direct pass over the bytes is tried first if
 * the caller allows it; where it meets something it does not take, it gives up and pugixml builds
 * a tree that is walked instead. The direct pass leaves the bytes unchanged until it can no longer
 * fail, since the tree is parsed from the same buffer. Both ways list an element, then its
 * attributes, then its children. The records hold views into the document or into FTexts, so both
 * must outlive them, and the strings in FTexts must stay where they are while more are added.
 */
#include "interchange/musicxml/xmltags.h"

#include "model/qvtypes.h"
#include "platform/base/exception.h"

#include <pugixml.hpp>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>

namespace qv {

namespace {

constexpr const char* NotMusicXML = "This is not MusicXML file!";

// Names the reader reads beyond the table, with ids from 246 on in this
// order (XmlId).
constexpr std::array<std::string_view, 68> ExtraElementNames = {
    "transpose",
    "chromatic",
    "octave-change",
    "diatonic",
    "cancel",
    "rehearsal",
    "ffff",
    "fffff",
    "ffffff",
    "pppp",
    "ppppp",
    "pppppp",
    "sfp",
    "sfpp",
    "rf",
    "rfz",
    "sffz",
    "sfzp",
    "pf",
    "n",
    "other-dynamics",
    "staccatissimo",
    "spiccato",
    "stress",
    "unstress",
    "soft-accent",
    "breath-mark",
    "caesura",
    "inverted-turn",
    "delayed-inverted-turn",
    "vertical-turn",
    "shake",
    "schleifer",
    "scoop",
    "plop",
    "doit",
    "falloff",
    "haydn",
    "credit-type",
    "tuplet-actual",
    "tuplet-normal",
    "tuplet-number",
    "tuplet-type",
    "tuplet-dot",
    "normal-dot",
    "staff-size",
    "staff-type",
    "time-only",
    "other-articulation",
    "other-ornament",
    "for-part",
    "elision",
    "key-accidental",
    "measure-numbering",
    "group-name",
    "group-name-display",
    "group-abbreviation",
    "instrument-sound",
    "virtual-instrument",
    "measure-repeat",
    "beat-repeat",
    "part-symbol",
    "level",
    "footnote",
    "first-fret",
    "instrument",
    "midi-unpitched",
    "accidental-text",
};

// The names in lower case, by name.
const std::unordered_map<std::string_view, uint16_t>& NameIds() {
    // Built on the first call and kept. Ids start at 1 because 0 means an unknown name.
    static const auto ids = [] {
        std::unordered_map<std::string_view, uint16_t> map;
        for (size_t i = 0; i < MusicXMLElementNames.size(); ++i)
            map.emplace(MusicXMLElementNames[i], static_cast<uint16_t>(i + 1));
        // The extra names carry on after the table, the first one with the table's size plus 1, so
        // entries may be appended but not reordered or inserted. As emplace keeps what is there, a
        // name standing in both lists keeps the table's id.
        for (size_t i = 0; i < ExtraElementNames.size(); ++i)
            map.emplace(ExtraElementNames[i], static_cast<uint16_t>(MusicXMLElementNames.size() + 1 + i));
        return map;
    }();
    return ids;
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

bool IsElement(const pugi::xml_node& node) { return node.type() == pugi::node_element; }

} // namespace

// Gives the id of an element or attribute name, 0 for an empty or unknown one. Case is ignored for
// ASCII letters and blanks around the name are dropped, so " Score-Partwise " finds the same id as
// "score-partwise".
uint16_t LookupTagId(std::string_view name) {
    name = TrimBlanks(name);
    // Every name of the table is shorter than this.
    constexpr size_t MaxName = 32;
    // This also keeps the copy below inside its fixed buffer, which avoids an allocation per
    // lookup.
    if (name.empty() || name.size() > MaxName) return 0;
    std::array<char, MaxName> lower{};
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    const auto& ids = NameIds();
    const auto it = ids.find(std::string_view(lower.data(), name.size()));
    return it == ids.end() ? 0 : it->second;
}

// Owns what the records point into. Xml is declared after Bytes and so is destroyed first, which
// matters because a tree parsed in place refers to the buffer until its end.
struct TQVTagList::TDocument {
    std::vector<char> Bytes;
    pugi::xml_document Xml;
};

// Constructor and destructor are defined here, where TDocument is a complete type, as deleting it
// requires.
TQVTagList::TQVTagList() = default;
TQVTagList::~TQVTagList() = default;

// Replaces the whole list; views taken from an earlier list are invalid afterwards. FDirect tells
// which way the records were made. If the tree reading throws, the list is left empty, since its
// errors come before its first record.
void TQVTagList::Parse(std::vector<char> bytes, bool direct) {
    FTags.clear();
    FTexts.clear();
    FMaxLevel = 0;
    FDocument = std::make_unique<TDocument>();
    FDocument->Bytes = std::move(bytes);
    FDirect = direct && ParseDirect();
    if (FDirect) return;
    // A direct pass that gave up may have left records for the part it had read, so everything is
    // reset before the tree is walked.
    FTags.clear();
    FTexts.clear();
    FMaxLevel = 0;
    ParseTree();
}

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
// ASCII only: a name with any other byte makes the direct pass give up and leaves the document to
// pugixml.
bool IsNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}
bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The reference at P (just after "&") up to End: its length up to and with
// the ";" and its code point; 0 for a reference the direct reading does not
// take (an unknown entity, a bad number).
size_t ReadReference(const char* p, const char* end, uint32_t& code) {
    static constexpr std::array<std::pair<std::string_view, char>, 5> Named = {
        {{"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"apos;", '\''}, {"quot;", '"'}}};
    const std::string_view rest(p, static_cast<size_t>(end - p));
    // The ";" is part of the compared names, so "lt" without it does not match.
    for (const auto& [name, c] : Named)
        if (rest.substr(0, name.size()) == name) {
            code = static_cast<unsigned char>(c);
            return name.size();
        }
    if (rest.size() < 3 || rest[0] != '#') return 0;
    const bool hex = rest[1] == 'x';
    size_t i = hex ? 2 : 1;
    uint32_t value = 0;
    const size_t first = i;
    // At most 8 digits are read, so the value fits 32 bits even as FFFFFFFF. A ninth digit then
    // stands where the ";" must be and the reference is refused. For "#x41;" the digits give 65
    // and the length answered is 5.
    for (; i < rest.size() && i < first + 8; ++i) {
        const char c = rest[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0) break;
        value = value * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
    }
    if (i == first || i >= rest.size() || rest[i] != ';') return 0;
    // Zero, values past the end of Unicode and surrogates are no characters that UTF-8 could hold.
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    code = value;
    return i + 1;
}

// Whether a text (an attribute value or character data) needs decoding: it
// holds references, line feeds, tabs or carriage returns. False in Valid for
// a reference the direct reading does not take.
bool NeedsDecoding(const char* begin, const char* end, bool references, bool& valid) {
    // Valid is only ever set to false here, so the caller must start it as true. The loop goes on
    // after the first line feed or tab because a bad reference may still follow.
    bool needs = false;
    for (const char* p = begin; p < end; ++p) {
        const char c = *p;
        if (c == '\n' || c == '\t' || c == '\r') {
            needs = true;
        } else if (c == '&' && references) {
            uint32_t code = 0;
            const size_t length = ReadReference(p + 1, end, code);
            if (length == 0) {
                valid = false;
                return true;
            }
            // The length leads from the "&" to the ";", and the loop's own step then passes it.
            p += length;
            needs = true;
        }
    }
    return needs;
}

// Decodes a text in place: references become UTF-8, tabs are dropped, and
// the line ends of the file become line feeds (a carriage return and line
// feed one); line ends written as references stay as written. The decoded
// text is never longer than the written one.
std::string_view DecodeInPlace(char* begin, char* end, bool references) {
    // Writing in the buffer being read works because out never passes p: the shortest reference to
    // a two-byte character, such as "&#128;", takes 6 bytes, and one to a four-byte character,
    // such as "&#65536;", takes 8.
    char* out = begin;
    for (char* p = begin; p < end; ++p) {
        const char c = *p;
        if (c == '\t') continue;
        if (c == '\r') {
            // Before a line feed the carriage return is just dropped, as the next round writes the
            // line feed. The test for the end comes first so that p[1] is not read beyond the
            // text.
            if (p + 1 == end || p[1] != '\n') *out++ = '\n';
            continue;
        }
        if (c != '&' || !references) {
            *out++ = c;
            continue;
        }
        uint32_t code = 0;
        // The reference must have passed NeedsDecoding before; a length of 0 is not handled here.
        // As an example, "&#xE9;" gives code 233, which becomes the two bytes C3 A9.
        p += ReadReference(p + 1, end, code);
        if (code < 0x80) {
            *out++ = static_cast<char>(code);
        } else if (code < 0x800) {
            *out++ = static_cast<char>(0xC0 | code >> 6);
            *out++ = static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            *out++ = static_cast<char>(0xE0 | code >> 12);
            *out++ = static_cast<char>(0x80 | (code >> 6 & 0x3F));
            *out++ = static_cast<char>(0x80 | (code & 0x3F));
        } else {
            *out++ = static_cast<char>(0xF0 | code >> 18);
            *out++ = static_cast<char>(0x80 | (code >> 12 & 0x3F));
            *out++ = static_cast<char>(0x80 | (code >> 6 & 0x3F));
            *out++ = static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return {begin, static_cast<size_t>(out - begin)};
}

} // namespace

// The first writes to a large block take a few page faults instead of one
// per 4 KB where the system gives large pages.
void UseLargePages(const void* data, size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Large pages are 2 MB, so the start is rounded up and the end down to that size and only
    // whole pages inside the block are advised. A block from 1 MB to 7 MB gives 2 MB to 6 MB; a
    // block that holds no whole page is left alone. The result of madvise is ignored because it is
    // a hint.
    constexpr uintptr_t Large = uintptr_t{1} << 21;
    const auto begin = reinterpret_cast<uintptr_t>(data);
    const uintptr_t first = (begin + Large - 1) & ~(Large - 1);
    const uintptr_t last = (begin + size) & ~(Large - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

// The list takes room for Count records at once, on large pages.
void TQVTagList::ReserveTags(size_t count) {
    // The advice has to come between the reservation and the first write, since it is the first
    // write that brings in the pages.
    FTags.reserve(count);
    UseLargePages(FTags.data(), FTags.capacity() * sizeof(TQVTag));
}

// One pass over the bytes. The pass only looks; the texts that need
// decoding are decoded once the whole document is known to be one the pass
// reads (so the bytes are untouched for pugixml otherwise).
bool TQVTagList::ParseDirect() {
    // Every false answer in this pass means "leave it to pugixml", not "damaged": the tree reading
    // then decides whether the document is an error. An empty buffer also ends this way, as no
    // root is seen.
    std::vector<char>& bytes = FDocument->Bytes;
    char* p = bytes.data();
    char* const end = p + bytes.size();
    if (std::memchr(p, 0, bytes.size())) return false; // UTF-16 or UTF-32, or damaged
    if (end - p >= 3 && std::string_view(p, 3) == "\xEF\xBB\xBF") p += 3;
    // Taken after the byte order mark, so that an XML declaration behind the mark still counts as
    // first.
    const char* const start = p;

    // A piece of text of an element: character data or a CDATA section.
    struct TPiece {
        char* Begin;
        char* End;
        // False for CDATA, where "&" is an ordinary character.
        bool References;
    };
    struct TOpen {
        // An index into FTags.
        size_t Tag;
        std::string_view Name;
        // Set when the first piece is added, and meaningless while PieceCount is 0.
        size_t FirstPiece; // into Pieces
        size_t PieceCount;
    };
    // A text to decode: the record and its pieces (one for an attribute).
    struct TPending {
        size_t Tag;
        size_t FirstPiece;
        size_t PieceCount;
    };
    std::vector<TPiece> pieces;
    std::vector<TOpen> open;
    std::vector<TPending> pending;
    bool rootSeen = false;

    // Records: at most one per "<" and one per "=".
    size_t records = 1;
    // End tags, comments and "=" in texts are counted too, so this is an upper bound: <a
    // x="1"><b>C</b></a> counts 6 for 3 records. The list therefore does not reallocate during the
    // pass.
    for (const char* c = p; c < end; ++c)
        records += (*c == '<') + (*c == '=');
    ReserveTags(records);

    // Moves q past a name and answers it, or answers an empty view and leaves q where no name
    // starts.
    auto readName = [&](char*& q) -> std::string_view {
        char* b = q;
        if (q >= end || !IsNameStart(*q)) return {};
        while (q < end && IsNameChar(*q))
            ++q;
        return {b, static_cast<size_t>(q - b)};
    };
    // Answers whether there were any blanks, which the attribute loop needs.
    auto skipBlanks = [&](char*& q) {
        bool any = false;
        while (q < end && IsBlank(*q)) {
            ++q;
            any = true;
        }
        return any;
    };
    auto find = [&](char* from, std::string_view what) -> char* {
        const std::string_view rest(from, static_cast<size_t>(end - from));
        const size_t at = rest.find(what);
        return at == std::string_view::npos ? nullptr : from + at;
    };
    // Texts without anything to decode are kept as they stand.
    auto setText = [&](TQVTag& tag, std::string_view text) { tag.Text = tag.RawText = text; };

    // Each round takes one run of text or one piece of markup and leaves p just behind it.
    while (p < end) {
        if (*p != '<') {
            char* next = std::find(p, end, '<');
            // Text made up of blanks alone, such as the indentation between tags, is dropped. This
            // also lets blanks stand outside the root.
            const bool blank = std::all_of(p, next, IsBlank);
            if (!blank) {
                if (open.empty()) return false; // text outside the root element
                TOpen& top = open.back();
                if (top.PieceCount == 0) top.FirstPiece = pieces.size();
                pieces.push_back({p, next, true});
                ++top.PieceCount;
            }
            p = next;
            continue;
        }
        char* q = p + 1;
        if (q >= end) return false;
        if (*q == '/') {
            ++q;
            const std::string_view name = readName(q);
            skipBlanks(q);
            // The end tag must repeat the start tag's name byte for byte; unlike the id lookup,
            // this comparison heeds case.
            if (open.empty() || q >= end || *q != '>' || name != open.back().Name) return false;
            // A copy, because the entry is gone after pop_back.
            const TOpen top = open.back();
            open.pop_back();
            TQVTag& tag = FTags[top.Tag];
            if (top.PieceCount == 1) {
                const TPiece& piece = pieces[top.FirstPiece];
                bool valid = true;
                if (NeedsDecoding(piece.Begin, piece.End, piece.References, valid)) {
                    if (!valid) return false;
                    pending.push_back({top.Tag, top.FirstPiece, 1});
                } else {
                    setText(tag, {piece.Begin, static_cast<size_t>(piece.End - piece.Begin)});
                    // An element that opens resets its parent's count, so the counted pieces of an
                    // element follow all those of its children and nothing later is cut off.
                    // Pieces already noted in pending lie before this one and keep their indices.
                    pieces.resize(top.FirstPiece); // the element's pieces are the last ones
                }
            } else if (top.PieceCount > 1) {
                // Several pieces are joined in any case, so here only the validity of their
                // references matters and the answer itself is not used.
                for (size_t i = 0; i < top.PieceCount; ++i) {
                    const TPiece& piece = pieces[top.FirstPiece + i];
                    bool valid = true;
                    NeedsDecoding(piece.Begin, piece.End, piece.References, valid);
                    if (!valid) return false;
                }
                // The pieces lie next to each other from FirstPiece on, because a child between
                // them would have restarted the count.
                pending.push_back({top.Tag, top.FirstPiece, top.PieceCount});
            }
            p = q + 1;
            continue;
        }
        if (*q == '!') {
            // The length is capped so that the comparison does not read past the end of the bytes.
            if (std::string_view(q, static_cast<size_t>(std::min<ptrdiff_t>(end - q, 3))) == "!--") {
                char* close = find(q + 3, "-->");
                if (!close) return false;
                p = close + 3;
            } else if (std::string_view(q, static_cast<size_t>(std::min<ptrdiff_t>(end - q, 8))) ==
                       "![CDATA[") {
                char* close = find(q + 8, "]]>");
                if (!close || open.empty()) return false;
                TOpen& top = open.back();
                if (top.PieceCount == 0) top.FirstPiece = pieces.size();
                pieces.push_back({q + 8, close, false});
                ++top.PieceCount;
                p = close + 3;
            } else if (std::string_view(q, static_cast<size_t>(std::min<ptrdiff_t>(end - q, 8))) ==
                       "!DOCTYPE") {
                // Only a declaration without an internal subset, before the root.
                if (rootSeen) return false;
                char quote = 0;
                // Quoted identifiers may hold ">" or "[", so these count only outside quotes. An
                // internal subset could declare entities that ReadReference does not know, hence
                // the refusal at "[".
                for (q += 8; q < end; ++q) {
                    if (quote) {
                        if (*q == quote) quote = 0;
                    } else if (*q == '"' || *q == '\'') {
                        quote = *q;
                    } else if (*q == '[' || *q == '<') {
                        return false;
                    } else if (*q == '>') {
                        break;
                    }
                }
                if (q >= end) return false;
                p = q + 1;
            } else {
                return false;
            }
            continue;
        }
        if (*q == '?') {
            ++q;
            const std::string_view target = readName(q);
            char* close = find(q, "?>");
            if (target.empty() || !close) return false;
            std::string lower(target);
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // The declaration is recognised in any case of letters. Other processing instructions
            // are skipped.
            if (lower == "xml") {
                // The declaration: first in the document, and of UTF-8.
                if (p != start) return false;
                const std::string_view declaration(q, static_cast<size_t>(close - q));
                const size_t at = declaration.find("encoding");
                if (at != std::string_view::npos) {
                    // Steps over the 8 letters of "encoding", then over "=" with blanks allowed on
                    // both sides, to the opening quote.
                    size_t i = at + 8;
                    while (i < declaration.size() && IsBlank(declaration[i]))
                        ++i;
                    if (i >= declaration.size() || declaration[i] != '=') return false;
                    ++i;
                    while (i < declaration.size() && IsBlank(declaration[i]))
                        ++i;
                    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
                        return false;
                    const size_t closing = declaration.find(declaration[i], i + 1);
                    if (closing == std::string_view::npos) return false;
                    std::string encoding(declaration.substr(i + 1, closing - i - 1));
                    for (char& c : encoding)
                        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    // The direct pass hands out the bytes without converting them, so any other
                    // encoding goes to pugixml. A declaration that names none is taken as UTF-8.
                    if (encoding != "utf-8" && encoding != "utf8") return false;
                }
            } else if (!IsBlank(*q) && q != close) {
                return false;
            }
            p = close + 2;
            continue;
        }

        // An element.
        const std::string_view name = readName(q);
        if (name.empty()) return false;
        if (open.empty()) {
            if (rootSeen) return false; // a second root
            // The tree reading makes the same test and throws for a wrong root.
            if (LookupTagId(name) != XmlId::ScorePartwise) return false;
            rootSeen = true;
        } else {
            // In <a>x<b/>y</a> the count of a goes back to 0 at b, so its text is "y". The
            // abandoned piece stays in pieces unused.
            open.back().PieceCount = 0; // the text after the last child counts
        }
        // The root has level 1. Attributes get the level of child elements, one below their
        // element.
        const int level = static_cast<int>(open.size()) + 1;
        // Kept because the attributes are appended after the element's record, and its end tag
        // must still find that record.
        const size_t index = FTags.size();
        {
            TQVTag& tag = FTags.emplace_back();
            tag.Name = name;
            tag.Level = level;
            tag.Id = LookupTagId(name);
        }
        // Counts the level below the element even if it has neither attributes nor children.
        FMaxLevel = std::max(FMaxLevel, level + 1);
        bool empty = false;
        for (;;) {
            const bool blank = skipBlanks(q);
            if (q >= end) return false;
            if (*q == '>') break;
            if (*q == '/') {
                if (q + 1 >= end || q[1] != '>') return false;
                ++q;
                empty = true;
                break;
            }
            // Attributes must be set apart by blanks: a="1"b="2" is not taken.
            if (!blank) return false;
            const std::string_view attribute = readName(q);
            if (attribute.empty()) return false;
            skipBlanks(q);
            if (q >= end || *q != '=') return false;
            ++q;
            skipBlanks(q);
            if (q >= end || (*q != '"' && *q != '\'')) return false;
            const char quote = *q++;
            char* close = std::find(q, end, quote);
            // A "<" inside a value is left to pugixml.
            if (close == end || std::find(q, close, '<') != close) return false;
            const size_t at = FTags.size();
            TQVTag& a = FTags.emplace_back();
            a.Name = attribute;
            a.Level = level + 1;
            a.IsAttribute = true;
            a.Id = LookupTagId(attribute);
            bool valid = true;
            if (NeedsDecoding(q, close, true, valid)) {
                if (!valid) return false;
                // The index is read before the piece is pushed, so it is that piece's own. The
                // element's text pieces come later and remain in one run.
                pending.push_back({at, pieces.size(), 1});
                pieces.push_back({q, close, true});
            } else {
                setText(a, {q, static_cast<size_t>(close - q)});
            }
            q = close + 1;
        }
        // An element closed with "/>" is not put on the stack and keeps an empty text. In both
        // cases q stands on the ">".
        if (!empty) open.push_back({index, name, 0, 0});
        p = q + 1;
    }
    // The last point where the pass can give up; from here on the bytes may be changed.
    if (!rootSeen || !open.empty()) return false;

    // The document is one the pass reads: the texts are decoded.
    for (const TPending& text : pending) {
        TQVTag& tag = FTags[text.Tag];
        std::string_view raw;
        if (text.PieceCount == 1) {
            const TPiece& piece = pieces[text.FirstPiece];
            raw = DecodeInPlace(piece.Begin, piece.End, piece.References);
        } else {
            // The view is taken after the loop, since appending may move the string's characters.
            std::string& joined = FTexts.emplace_back();
            for (size_t i = 0; i < text.PieceCount; ++i) {
                const TPiece& piece = pieces[text.FirstPiece + i];
                joined += DecodeInPlace(piece.Begin, piece.End, piece.References);
            }
            raw = joined;
        }
        tag.RawText = raw;
        // RawText keeps the line ends and Text drops them: a carriage return, line feed and tab
        // between "a" and "b" leave "a", line feed, "b" as RawText and "ab" as Text.
        if (raw.find_first_of("\r\n") == std::string_view::npos) {
            tag.Text = raw;
        } else {
            std::string& plain = FTexts.emplace_back();
            for (char c : raw)
                if (c != '\r' && c != '\n') plain.push_back(c);
            tag.Text = plain;
        }
    }
    return true;
}

void TQVTagList::ParseTree() {
    // Line ends arrive as line feeds; attribute values keep their blanks as
    // written (the texts drop line feeds and tabs below).
    const unsigned options = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol;
    // Parsing in place changes Bytes, and the names and texts of the tree are held by FDocument,
    // which must therefore live as long as the records.
    const pugi::xml_parse_result result = FDocument->Xml.load_buffer_inplace(
        FDocument->Bytes.data(), FDocument->Bytes.size(), options, pugi::encoding_auto);
    // Tested before the general failure, which includes this status, so that a file without any
    // element gets the plainer message.
    if (result.status == pugi::status_no_document_element) throw EQVError(NotMusicXML);
    if (!result)
        throw EQVError("The MusicXML file is damaged: " + std::string(result.description()) + " at byte " +
                       std::to_string(result.offset));
    const pugi::xml_node root = FDocument->Xml.document_element();
    std::string_view rootName = TrimBlanks(root.name());
    if (LookupTagId(rootName) != XmlId::ScorePartwise) throw EQVError(NotMusicXML);

    // Texts without tabs and line ends; the raw text keeps the line ends.
    auto keep = [&](std::string_view text, std::string_view& plain, std::string_view& raw) {
        // The text passed in must outlive the records, because without tabs and line ends it is
        // kept as a view and not copied.
        const bool hasTabs = text.find('\t') != std::string_view::npos;
        const bool hasEnds = text.find_first_of("\r\n") != std::string_view::npos;
        if (!hasTabs && !hasEnds) {
            plain = raw = text;
            return;
        }
        if (hasTabs) {
            // Tabs go from both texts, so the raw text needs a copy of its own here; the plain
            // text is then made from it.
            std::string& r = FTexts.emplace_back();
            r.reserve(text.size());
            for (char c : text)
                if (c != '\t') r.push_back(c);
            raw = r;
        } else {
            raw = text;
        }
        if (!hasEnds) {
            plain = raw;
            return;
        }
        std::string& p = FTexts.emplace_back();
        for (char c : raw)
            if (c != '\r' && c != '\n') p.push_back(c);
        plain = p;
    };

    // A pre-order walk without recursion, so that no nesting depth can
    // exhaust the stack.
    FTags.reserve(FDocument->Bytes.size() / 24 + 16);
    // Level follows node: one more on stepping to a child, the same for a sibling, one less for
    // each climb to a parent.
    pugi::xml_node node = root;
    int level = 1;
    while (node) {
        if (IsElement(node)) {
            TQVTag& tag = FTags.emplace_back();
            tag.Name = node.name();
            tag.Level = level;
            tag.Id = LookupTagId(tag.Name);
            // The characters after the last child element.
            const char* single = nullptr;
            // The usual single piece is kept as a pointer without copying. A second piece moves it
            // into joined, so "a" followed by a CDATA section "b" gives "ab".
            std::string joined;
            int pieces = 0;
            for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
                if (IsElement(child)) {
                    // A child element discards what was gathered before it, as in the direct pass.
                    single = nullptr;
                    joined.clear();
                    pieces = 0;
                } else if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
                    if (pieces == 0) single = child.value();
                    else {
                        if (pieces == 1) joined = single;
                        joined += child.value();
                    }
                    ++pieces;
                }
            }
            if (pieces == 1) keep(single, tag.Text, tag.RawText);
            else if (pieces > 1) keep(FTexts.emplace_back(std::move(joined)), tag.Text, tag.RawText);
            FMaxLevel = std::max(FMaxLevel, level + 1);
            for (pugi::xml_attribute attribute = node.first_attribute(); attribute;
                 attribute = attribute.next_attribute()) {
                // The room reserved above is an estimate and the list may grow here, so tag must
                // not be used from this point on.
                TQVTag& a = FTags.emplace_back();
                a.Name = attribute.name();
                a.Level = level + 1;
                a.IsAttribute = true;
                a.Id = LookupTagId(a.Name);
                keep(attribute.value(), a.Text, a.RawText);
            }
        }
        // Next node: the first child, else the next sibling of this node or
        // of the nearest ancestor that has one.
        pugi::xml_node child = IsElement(node) ? node.first_child() : pugi::xml_node();
        if (child) {
            node = child;
            ++level;
            continue;
        }
        // Climbs until a node has a next sibling, but not above the root, so nodes beside the root
        // are not visited. Reaching the root means that the walk is complete; a root without
        // children ends here at once.
        while (node && node != root && !node.next_sibling()) {
            node = node.parent();
            --level;
        }
        if (!node || node == root) break;
        node = node.next_sibling();
    }
}

} // namespace qv
