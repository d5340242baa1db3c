#include "interchange/musicxml/xmltags.h"

#include "model/qvtypes.h"
#include "platform/base/exception.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

namespace qv {

namespace {

constexpr const char* NotMusicXML = "This is not MusicXML file!";

// Names the reader reads beyond the table, with ids from 245 on in this
// order (XmlId).
constexpr std::array<std::string_view, 64> ExtraElementNames = {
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
};

// The names in lower case, by name.
const std::unordered_map<std::string_view, uint16_t>& NameIds() {
    static const auto ids = [] {
        std::unordered_map<std::string_view, uint16_t> map;
        for (size_t i = 0; i < MusicXMLElementNames.size(); ++i)
            map.emplace(MusicXMLElementNames[i], static_cast<uint16_t>(i + 1));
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

uint16_t LookupTagId(std::string_view name) {
    name = TrimBlanks(name);
    // Every name of the table is shorter than this.
    constexpr size_t MaxName = 32;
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

struct TQVTagList::TDocument {
    std::vector<char> Bytes;
    pugi::xml_document Xml;
};

TQVTagList::TQVTagList() = default;
TQVTagList::~TQVTagList() = default;

void TQVTagList::Parse(std::vector<char> bytes) {
    FTags.clear();
    FTexts.clear();
    FMaxLevel = 0;
    FDocument = std::make_unique<TDocument>();
    FDocument->Bytes = std::move(bytes);
    // Line ends arrive as line feeds; attribute values keep their blanks as
    // written (the texts drop line feeds and tabs below).
    const unsigned options = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol;
    const pugi::xml_parse_result result = FDocument->Xml.load_buffer_inplace(
        FDocument->Bytes.data(), FDocument->Bytes.size(), options, pugi::encoding_auto);
    if (result.status == pugi::status_no_document_element) throw EQVError(NotMusicXML);
    if (!result)
        throw EQVError("The MusicXML file is damaged: " + std::string(result.description()) + " at byte " +
                       std::to_string(result.offset));
    const pugi::xml_node root = FDocument->Xml.document_element();
    std::string_view rootName = TrimBlanks(root.name());
    if (LookupTagId(rootName) != XmlId::ScorePartwise) throw EQVError(NotMusicXML);

    // Texts without line feeds and tabs, and without carriage returns.
    auto keep = [&](std::string_view text, std::string_view& plain, std::string_view& raw) {
        const bool hasBreaks = text.find_first_of("\n\t") != std::string_view::npos;
        const bool hasReturns = text.find('\r') != std::string_view::npos;
        if (!hasBreaks && !hasReturns) {
            plain = raw = text;
            return;
        }
        std::string& r = FTexts.emplace_back();
        r.reserve(text.size());
        for (char c : text)
            if (c != '\n' && c != '\t') r.push_back(c);
        raw = r;
        if (!hasReturns) {
            plain = raw;
            return;
        }
        std::string& p = FTexts.emplace_back();
        for (char c : r)
            if (c != '\r') p.push_back(c);
        plain = p;
    };

    // A pre-order walk without recursion, so that no nesting depth can
    // exhaust the stack.
    FTags.reserve(FDocument->Bytes.size() / 24 + 16);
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
            std::string joined;
            int pieces = 0;
            for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
                if (IsElement(child)) {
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
        while (node && node != root && !node.next_sibling()) {
            node = node.parent();
            --level;
        }
        if (!node || node == root) break;
        node = node.next_sibling();
    }
}

} // namespace qv
