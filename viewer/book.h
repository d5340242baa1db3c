// The book file "book.xml": a small tokenizer of its own (no XML parser; it
// knows no declaration, comment, entity or character reference) turns the
// bytes into a flat array of tokens with their nesting levels, and the
// reader walks that array once, driven by six keywords, into the element
// tree. Bytes are Windows-1252; the tree holds UTF-8.
#pragma once

#include "platform/base/exception.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QStandardItem;
class QStandardItemModel;

namespace qv {

class TQVStream;

// The limits of a book: larger files, files with more tokens and files whose
// tags nest deeper are refused whole; a name or value stops growing at
// MaxBookText bytes.
constexpr int64_t MaxBookBytes = 4 * 1024 * 1024;
constexpr size_t MaxBookTokens = 100000;
constexpr size_t MaxBookText = 4096;
constexpr int32_t MaxBookDepth = 256;

// A book that cannot be read: unreadable or over a limit. The message is the
// reason, to follow "The book ... cannot be read: ".
class EBookError : public EQVError {
public:
    using EQVError::EQVError;
};

// A book file that does not exist.
class EBookMissing : public EBookError {
public:
    using EBookError::EBookError;
};

// One token: a tag or an attribute, in document order.
struct TBookToken {
    std::string Name;   // the tag or attribute name (bytes)
    std::string Value;  // a tag's text content up to the next '<', an attribute's value (bytes)
    int32_t Level = 0;  // "<xml>" is 1, its elements 2, an attribute its tag's level + 1
    bool IsAttribute = false;
    bool Closed = false;
};

// The record of each node of the element tree.
struct TBookElement {
    std::string FileName;  // the path as read (UTF-8)
    int32_t Level = 0;
    uint8_t Kind = 0;      // TBookKind
};

// Tokenizes the whole stream (read in blocks; the state carries over).
// Raises EBookError for a stream over MaxBookBytes, a token past
// MaxBookTokens or a tag nested deeper than MaxBookDepth (a closing tag
// with nothing open is ignored and lowers no depth). A book that ends
// inside a tag loses that unfinished tag; `cutShort` (when given) tells
// whether the book ended inside a tag or with tags left open.
std::vector<TBookToken> ScanBookTokens(TQVStream& stream, bool* cutShort = nullptr);
std::vector<TBookToken> ScanBookTokens(std::string_view bytes, bool* cutShort = nullptr);

// 1 "caption", 2 "element", 3 "name", 4 "kind", 5 "list", 6 "width"
// (ignoring case), 0 for any other name.
int FindBookKeyword(std::string_view name);

// The kind number of a kind word (ignoring case); nothing for "Folder" and
// for a word that is no kind.
std::optional<uint8_t> BookKindOfWord(std::string_view word);
// The pattern whose icon an element of the kind shows when its file has none.
const char* BookKindPattern(uint8_t kind);

// What the book says besides its elements.
struct TBookHeader {
    std::optional<QString> Caption;
    std::optional<int> Width;
    // The book ended inside a tag or with tags left open (LoadBook).
    bool CutShort = false;
};

// The item roles of the tree's nodes.
enum TBookRole {
    BookFileNameRole = 0x0100 + 1,
    BookLevelRole,
    BookKindRole,
    BookStateIconRole,
};

// The element of a node of the tree (an empty record for a null item).
TBookElement BookElementOf(const QStandardItem* item);

// Reads the tokens into `tree` (which is cleared first). `stateIcon` gives a
// path's icon index, -1 when it has none (may be empty).
TBookHeader LoadBookTokens(const std::vector<TBookToken>& tokens, QStandardItemModel& tree,
                           const std::function<int(const std::string& path)>& stateIcon);
// Reads the book file into `tree`; raises EBookMissing when the file is
// missing, EBookError when it is unreadable or over a limit (the tree is
// then empty).
TBookHeader LoadBook(const std::string& fileName, QStandardItemModel& tree,
                     const std::function<int(const std::string& path)>& stateIcon);

} // namespace qv
