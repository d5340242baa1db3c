/*
 * Turns the bytes of a help page into a flat list of tokens, each with its nesting depth. A state
 * machine takes the bytes in turn, collects the name or text being read in one shared buffer and
 * hands it over as a token when a delimiter ends it. An opening tag raises the depth for what
 * follows, a closing tag lowers it. The first limit that is hit ends the reading for good, but the
 * tokens found up to there are still returned. The bytes come from memory at once or from a stream
 * in blocks.
 */
#include "controls/help/helptokenizer.h"

#include "platform/base/streams.h"

#include <algorithm>

namespace qv {

namespace {

bool IsQuote(uint8_t c) { return c == '"' || c == '\''; }
bool IsDropped(uint8_t c) { return c == '\r' || c == '\n' || c == '\t'; }

// A byte-at-a-time state machine, so that a stream can be fed in blocks.
class TTokenizer {
public:
    // A start depth outside 0 to HelpMaxDepth stops the machine before its first byte: the result
    // is empty and marked as truncated.
    TTokenizer(int startDepth, size_t maxTokens) : FDepth(startDepth), FMaxTokens(maxTokens) {
        if (startDepth < 0 || startDepth > HelpMaxDepth) {
            FResult.Truncated = true;
            FStopped = true;
        }
    }

    bool Stopped() const { return FStopped; }
    void Reserve(size_t tokens) { FResult.Tokens.reserve(tokens); }

    // State, depth and collected text last from one call to the next, so a tag or a text may be
    // split anywhere between two blocks.
    void Feed(const uint8_t* data, size_t size) {
        size_t i = 0;
        while (i < size && !FStopped) {
            if (FState == TState::Text && FInk) {
                // Inside a text past its first non-blank byte only "<" and
                // the dropped bytes matter: take the bytes up to them at once.
                size_t end = i;
                while (end < size && data[end] != '<' && !IsDropped(data[end]))
                    ++end;
                if (end > i) {
                    FText.append(reinterpret_cast<const char*>(data + i), end - i);
                    i = end;
                    continue;
                }
            }
            Byte(data[i++]);
        }
    }

    // A text cut off by the end of the input is still given; a name or value cut off inside a tag
    // is dropped. The result is moved out, so this can be called only once.
    THelpTokens Finish() {
        if (!FStopped && (FState == TState::Text || FState == TState::QuotedText))
            Emit(THelpTokenKind::Text, FDepth);
        return std::move(FResult);
    }

private:
    enum class TState {
        Outside, Text, QuotedText, TagStart, TagName, SelfClosing, Closing, AttrName,
        ValueStart, Value, QuotedValue
    };

    void Emit(THelpTokenKind kind, int depth) {
        if (FText.empty() || FStopped)
            return;
        // A page with exactly FMaxTokens tokens is not truncated; only a further non-empty one
        // sets the flag.
        if (depth > HelpMaxDepth || FResult.Tokens.size() >= FMaxTokens) {
            FResult.Truncated = true;
            FStopped = true;
            return;
        }
        FResult.Tokens.push_back({kind, std::move(FText), static_cast<uint16_t>(depth)});
        FResult.MaxDepth = std::max(FResult.MaxDepth, depth);
        FText.clear();
    }

    // A tag that would take the depth past HelpMaxDepth ends the reading, even if nothing follows
    // it.
    void Open() {
        if (FDepth >= HelpMaxDepth) {
            FResult.Truncated = true;
            FStopped = true;
            return;
        }
        ++FDepth;
    }

    // Starting at depth 0, an element a with the attribute b="c" and the text d gives a at 0, b at
    // 1, "c" with its quotes at 2 and d at 1; the closing tag then brings the depth back to 0.
    void Byte(uint8_t c) {
        switch (FState) {
        case TState::Outside:
            if (c == '<')
                FState = TState::TagStart;
            break;
        case TState::Text:
            if (c == '<') {
                Emit(THelpTokenKind::Text, FDepth);
                FText.clear();
                FInk = false;
                FState = TState::TagStart;
            } else if (!IsDropped(c)) {
                // A quote as the first non-blank byte starts a stretch in which a less-than sign
                // is plain text. The same byte sets FInk, so after the closing quote any further
                // quote is an ordinary character.
                if (IsQuote(c) && !FInk)
                    FState = TState::QuotedText;
                if (c != ' ')
                    FInk = true;
                FText.push_back(static_cast<char>(c));
            }
            break;
        case TState::QuotedText:
            if (!IsDropped(c)) {
                FText.push_back(static_cast<char>(c));
                if (IsQuote(c))
                    FState = TState::Text;
            }
            break;
        case TState::TagStart:
            if (c == '/') {
                FState = TState::Closing;
            } else if (c == '>') {
                Open(); // a tag without a name opens a level all the same
                FState = TState::Text;
            } else if (c != ' ') {
                FText.assign(1, static_cast<char>(c));
                FState = TState::TagName;
            }
            break;
        case TState::TagName:
            if (c == '/') {
                // Open is not called for such a tag, so what follows it stays on the same level.
                Emit(THelpTokenKind::SelfClosed, FDepth);
                FState = TState::SelfClosing;
            } else if (c == ' ') {
                Emit(THelpTokenKind::Element, FDepth);
                FState = TState::AttrName;
            } else if (c == '>') {
                Emit(THelpTokenKind::Element, FDepth);
                Open();
                FState = TState::Text;
            } else {
                FText.push_back(static_cast<char>(c));
            }
            break;
        case TState::SelfClosing:
            if (c == '>')
                FState = TState::Text;
            break;
        // The name in a closing tag is not compared with the open one: whatever it says, one level
        // ends.
        case TState::Closing:
            if (c == '>') {
                FDepth = std::max(FDepth - 1, 0);
                FState = TState::Text;
            }
            break;
        case TState::AttrName:
            if (c == '=') {
                // FDepth rises only at the end of the tag, so the attribute is put one level below
                // its element here, and its value two.
                Emit(THelpTokenKind::Attribute, FDepth + 1);
                FText.clear();
                FState = TState::ValueStart;
            } else if (c == '>') {
                // Right after a quoted value the buffer is empty and Emit gives nothing; otherwise
                // this is an attribute without a value.
                Emit(THelpTokenKind::Attribute, FDepth + 1);
                FText.clear();
                Open();
                FState = TState::Text;
            } else if (c != ' ') {
                FText.push_back(static_cast<char>(c));
            }
            break;
        case TState::ValueStart:
            if (c == '>') {
                Open();
                FState = TState::Text;
            } else if (IsQuote(c)) {
                FText.assign(1, static_cast<char>(c));
                FState = TState::QuotedValue;
            } else if (c != ' ' && !IsDropped(c)) {
                FText.assign(1, static_cast<char>(c));
                FState = TState::Value;
            }
            break;
        case TState::Value:
            if (c == ' ' || c == '>') {
                Emit(THelpTokenKind::Text, FDepth + 2);
                FText.clear();
                if (c == '>') {
                    Open();
                    FState = TState::Text;
                } else {
                    FState = TState::AttrName;
                }
            } else if (!IsDropped(c)) {
                FText.push_back(static_cast<char>(c));
            }
            break;
        case TState::QuotedValue:
            if (!IsDropped(c))
                FText.push_back(static_cast<char>(c));
            if (IsQuote(c)) {
                Emit(THelpTokenKind::Text, FDepth + 2);
                FText.clear();
                FState = TState::AttrName;
            }
            break;
        }
    }

    TState FState = TState::Outside;
    int FDepth;
    size_t FMaxTokens;
    bool FStopped = false;
    bool FInk = false; // the text being read has a byte other than a blank
    std::string FText;
    THelpTokens FResult;
};

} // namespace

THelpTokens TokenizeHelp(const uint8_t* data, size_t size, int startDepth, size_t maxTokens)
{
    TTokenizer tokenizer(startDepth, maxTokens);
    // One token for 16 bytes is only a first guess, 100 tokens for 1600 bytes; the list grows when
    // there are more.
    tokenizer.Reserve(std::min(maxTokens, size / 16));
    tokenizer.Feed(data, size);
    return tokenizer.Finish();
}

THelpTokens TokenizeHelp(TQVStream& stream, int64_t maxBytes, int startDepth, size_t maxTokens)
{
    TTokenizer tokenizer(startDepth, maxTokens);
    int64_t left = std::min<int64_t>(std::max<int64_t>(maxBytes, 0), stream.BytesLeft());
    uint8_t block[4096];
    while (left > 0 && !tokenizer.Stopped()) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(left, sizeof block));
        const size_t got = stream.Read(block, want);
        // Without this, a stream that gives no more bytes would keep the loop running, as left
        // would not shrink.
        if (got == 0)
            break;
        tokenizer.Feed(block, got);
        left -= static_cast<int64_t>(got);
    }
    return tokenizer.Finish();
}

} // namespace qv
