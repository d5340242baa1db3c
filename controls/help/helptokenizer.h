// The tokenizer of help pages: a small, tolerant reader of the help markup
// (tags, attributes and texts, no DTD, no entities, nothing fetched). It works
// on single-byte text and needs no widgets, so the tutorial player and the
// fuzz target use it as the help viewer does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TQVStream;

enum class THelpTokenKind : uint8_t {
    Element = 1,    // the name of an opening tag
    Attribute = 2,  // an attribute's name
    Text = 3,       // a text between tags, or an attribute's value (quotes kept)
    SelfClosed = 5  // the name of an empty-element tag ("<br/>")
};

struct THelpToken {
    THelpTokenKind Kind = THelpTokenKind::Text;
    std::string Text;   // single-byte text as it stands in the page
    uint16_t Depth = 0;
};

struct THelpTokens {
    std::vector<THelpToken> Tokens;
    int MaxDepth = 0;        // the greatest depth of a token
    bool Truncated = false;  // a limit stopped the reading before the end
};

// Limits that keep a hostile page from taking the program's memory or time.
inline constexpr int HelpMaxDepth = 256;
inline constexpr size_t HelpMaxTokens = 1000000;

// Tokenizes bytes. Nesting starts at startDepth; a closing tag lowers the
// depth (never below 0) and gives no token; empty texts give none. Reading
// stops (Truncated) at maxTokens tokens or at a token deeper than HelpMaxDepth.
THelpTokens TokenizeHelp(const uint8_t* data, size_t size, int startDepth,
                         size_t maxTokens = HelpMaxTokens);
// The same over at most maxBytes bytes of a stream, from its position on.
THelpTokens TokenizeHelp(TQVStream& stream, int64_t maxBytes, int startDepth,
                         size_t maxTokens = HelpMaxTokens);

} // namespace qv
