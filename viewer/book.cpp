// The book file's tokenizer and reader.
#include "viewer/book.h"

#include "platform/base/codepage.h"
#include "platform/base/streams.h"

#include <QFileInfo>
#include <QStandardItemModel>

#include <algorithm>
#include <array>
#include <cstdio>
#include <unordered_map>

namespace qv {

namespace {

// A block may end anywhere, even inside a name or a quoted value, because the scanner keeps its
// place in its members between two Feed calls.
constexpr size_t kBlockSize = 4095;
constexpr size_t kTokenBlock = 1000;

// CR, LF, tab and NUL are dropped from names, values and text alike, so a value broken over two
// lines is joined without a gap. The space is not among them: it separates attributes and is kept
// in text and quoted values.
bool IsSkipped(uint8_t c) { return c == 13 || c == 10 || c == 9 || c == 0; }

// Changes A to Z alone, whatever the locale; bytes above 127 stay as they are.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::string LowerText(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = LowerAscii(c);
    return result;
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

// Bytes past the limit are dropped without an error and the scan goes on, so a long value is
// shortened and its tag survives.
void AppendCut(std::string& text, char c) {
    if (text.size() < MaxBookText) text.push_back(c);
}

// The state machine, fed block by block.
class TBookScanner {
public:
    void Feed(const uint8_t* bytes, size_t count) {
        for (size_t i = 0; i < count; ++i) Step(bytes[i]);
    }
    // The tokens; a tag the book ends inside goes.
    std::vector<TBookToken> Take(bool* cutShort) {
        // States 0 and 3 are the two outside a tag; in the others a '<' has been seen without its
        // '>'.
        const bool insideTag = FState != 0 && FState != 3;
        // Attributes follow their tag in the array, so cutting at the tag's index removes both.
        if (insideTag && FTagStart < FTokens.size()) FTokens.resize(FTagStart);
        if (cutShort) *cutShort = insideTag || FDepth > 0;
        return std::move(FTokens);
    }

private:
    TBookToken& Last() { return FTokens.back(); }

    void AddToken(int32_t level, bool attribute) {
        if (FTokens.size() >= MaxBookTokens)
            throw EBookError("it holds more than " + std::to_string(MaxBookTokens) + " tags and attributes");
        if (FTokens.size() == FTokens.capacity()) FTokens.reserve(FTokens.size() + kTokenBlock);
        TBookToken token;
        token.Level = level;
        token.IsAttribute = attribute;
        FTokens.push_back(std::move(token));
    }

    void StartTag() {
        // FDepth already counts the '<' just read, so the test comes before a token is added for
        // it.
        if (FDepth > MaxBookDepth)
            throw EBookError("its tags are nested deeper than " + std::to_string(MaxBookDepth) + " levels");
        AddToken(FDepth, false);
        // Text is stored through this index and not through Last(), because the last token is an
        // attribute when the tag has any.
        FContent = FTokens.size() - 1;
        FTagStart = FContent;
        FState = 1;
    }

    // The closing tag in the last token: the nearest earlier token of its
    // name one level up is closed, and the closing token goes. Earlier
    // tokens are final (only the last one grows), so they are indexed by
    // name and level once. A closing tag with nothing open is ignored: the
    // depth never goes below zero, so closing tags in front of a book
    // cannot make room for tags nested past the depth limit.
    void CloseTag() {
        const size_t last = FTokens.size() - 1;
        // Stops before the closing token itself. That token is popped below, so FIndexed ends at
        // the new size at most and each token enters the index once.
        for (; FIndexed < last; ++FIndexed) {
            const TBookToken& token = FTokens[FIndexed];
            FByNameLevel[Key(token.Name, token.Level)].push_back(FIndexed);
        }
        // The '<' of a closing tag has raised the depth like any other. In "<xml><a></a>" the tag
        // a has level 2 and its closing token level 3, so the search is for "a" at level 2; the
        // last index in the list is the nearest one.
        auto found = FByNameLevel.find(Key(Last().Name, Last().Level - 1));
        if (found != FByNameLevel.end() && !found->second.empty()) FTokens[found->second.back()].Closed = true;
        FTokens.pop_back();
        // Takes back two levels: the one the closing '<' added and the one of the tag it closes.
        // After "<xml><a></a>" the depth goes from 3 to 1, and the next tag lands on level 2
        // beside a.
        FDepth = std::max(FDepth - 2, 0);
        FState = 0;
    }

    static std::string Key(std::string_view name, int32_t level) {
        // A NUL can stand between name and level because IsSkipped keeps it out of names; without
        // it "a1" at level 2 and "a" at level 12 would share a key.
        return LowerText(name) + '\0' + std::to_string(level);
    }

    void Step(uint8_t c) {
        const bool skipped = IsSkipped(c);
        const bool blank = c == ' ';
        switch (FState) {
        case 0:
            if (c == '<') {
                // State 0 is the start of the book or the place after a closing tag, so a new tag
                // lies one level below the tags still open.
                ++FDepth;
                StartTag();
            }
            break;
        case 1:
            if (c == '/') FState = 10;
            else if (c == '>') FState = 0;
            else if (!skipped && !blank) {
                AppendCut(Last().Name, char(c));
                FState = 2;
            }
            break;
        case 2:
            if (c == '/') {
                // Marks the tag as ended by its own slash, which state 3 needs to place the next
                // tag.
                Last().Closed = true;
                FState = 4;
            } else if (c == '>') FState = 3;
            else if (blank) FState = 4;
            else if (!skipped) AppendCut(Last().Name, char(c));
            break;
        case 3:
            if (c == '<') {
                // A tag that ended itself has no children, so the next tag takes its level: in
                // "<xml><a/><b>" both a and b are at level 2. Without the test b would become a
                // child of a.
                if (!Last().Closed) ++FDepth;
                StartTag();
            } else if (!skipped && FContent < FTokens.size()) AppendCut(FTokens[FContent].Value, char(c));
            break;
        case 4:
            // Last() may be an attribute here: in "<a x='1'/>" the mark goes on x. State 3 asks
            // the same last token, so the level still comes out right.
            if (c == '/') Last().Closed = true;
            else if (c == '>') FState = 3;
            else if (c != '=' && !skipped && !blank) {
                // FDepth is the level of the tag itself, so an attribute of a level 2 tag gets
                // level 3. FDepth does not change, and neighbouring attributes share a level.
                AddToken(FDepth + 1, true);
                Last().Name.push_back(char(c));
                FState = 5;
            }
            break;
        case 5:
            if (c == '/') FState = 4;
            else if (c == '=') FState = 6;
            else if (!skipped && !blank) AppendCut(Last().Name, char(c));
            break;
        case 6:
            if (c == '/') FState = 4;
            else if (c == '"') FState = 8;
            else if (c == '\'') FState = 9;
            else if (!skipped && !blank) {
                AppendCut(Last().Value, char(c));
                FState = 7;
            }
            break;
        case 7:
            // A value without quotes runs up to a space or '>'. A slash belongs to it, so a path
            // such as a/b stays whole.
            if (blank) FState = 4;
            else if (c == '>') FState = 3;
            else if (!skipped) AppendCut(Last().Value, char(c));
            break;
        case 8:
        case 9:
            // '>' ends the tag even between quotes, so a forgotten quote costs one value and not
            // the rest of the book.
            if (c == '>') FState = 3;
            else if (c == (FState == 8 ? '"' : '\'')) FState = 4;
            else if (!skipped) AppendCut(Last().Value, char(c));
            break;
        case 10:
            if (c == '>') CloseTag();
            else if (!skipped) AppendCut(Last().Name, char(c));
            break;
        }
    }

    std::vector<TBookToken> FTokens;
    // 0 outside with text ignored, 1 after '<', 2 tag name, 3 text content, 4 between attributes,
    // 5 attribute name, 6 before a value, 7 bare value, 8 and 9 value in double and single quotes,
    // 10 closing tag's name.
    int FState = 0;
    int32_t FDepth = 0;
    size_t FContent = 0;
    size_t FTagStart = 0; // the token of the last '<'
    size_t FIndexed = 0;
    std::unordered_map<std::string, std::vector<size_t>> FByNameLevel;
};

// The cast to uint8_t matters: where char is signed, bytes above 127 would be negative and be
// trimmed as blanks.
std::string TrimName(const std::string& name) {
    size_t begin = 0, end = name.size();
    while (begin < end && uint8_t(name[begin]) <= ' ') ++begin;
    while (end > begin && uint8_t(name[end - 1]) <= ' ') --end;
    return name.substr(begin, end - begin);
}

QString FromBook(const std::string& bytes) {
    return QString::fromStdString(AnsiToUtf8(bytes, TQVCodePage::Windows1252));
}

// Kind is the number stored in the tree and the index into the patterns of BookKindPattern, so it
// does not follow the order of the table.
struct TKindWord {
    const char* Word;
    uint8_t Kind;
};
// In the order the reader compares them.
constexpr std::array<TKindWord, 8> kKindWords = {{{"Folder", 0},
                                                  {"Quavertone", 1},
                                                  {"Picture", 2},
                                                  {"Sound", 3},
                                                  {"Movie", 4},
                                                  {"Pdf", 6},
                                                  {"Html", 7},
                                                  {"Word", 5}}};

} // namespace

namespace {

// The book's size in MiB rounded to one decimal (the exact count of bytes
// stands beside it): 5 MiB less a few bytes is "5.0 MiB".
std::string BookSizeText(int64_t size) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", double(size) / double(int64_t(1) << 20));
    return text;
}

void CheckBookSize(int64_t size) {
    // A book of exactly MaxBookBytes passes.
    if (size > MaxBookBytes)
        throw EBookError("it is larger than " + ByteSizeText(MaxBookBytes) + " (it has " + BookSizeText(size) + ", " +
                         std::to_string(size) + " bytes)");
}

} // namespace

std::vector<TBookToken> ScanBookTokens(TQVStream& stream, bool* cutShort) {
    CheckBookSize(stream.Size());
    TBookScanner scanner;
    std::array<uint8_t, kBlockSize + 1> buffer{};
    while (stream.Position() < stream.Size()) {
        const size_t read = stream.Read(buffer.data(), kBlockSize);
        // A read of nothing does not move the position, so without this error the loop would never
        // end.
        if (read == 0) throw EBookError("the file ends before its size");
        scanner.Feed(buffer.data(), read);
    }
    return scanner.Take(cutShort);
}

std::vector<TBookToken> ScanBookTokens(std::string_view bytes, bool* cutShort) {
    CheckBookSize(int64_t(bytes.size()));
    TBookScanner scanner;
    scanner.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return scanner.Take(cutShort);
}

int FindBookKeyword(std::string_view name) {
    // The position plus one is the number returned, and LoadBookTokens switches on these numbers;
    // a new word belongs at the end, with the loop's bound raised.
    static const char* const keywords[] = {"caption", "element", "name", "kind", "list", "width"};
    for (int i = 0; i < 6; ++i)
        if (SameText(name, keywords[i])) return i + 1;
    return 0;
}

std::optional<uint8_t> BookKindOfWord(std::string_view word) {
    for (const TKindWord& kind : kKindWords)
        if (SameText(word, kind.Word)) return kind.Kind == 0 ? std::nullopt : std::optional<uint8_t>(kind.Kind);
    return std::nullopt;
}

const char* BookKindPattern(uint8_t kind) {
    static const char* const patterns[] = {"", "*.sfd", "*.jpg", "*.wav", "*.avi", "*.doc", "*.pdf", "*.html"};
    return kind < 8 ? patterns[kind] : "";
}

TBookElement BookElementOf(const QStandardItem* item) {
    TBookElement element;
    if (!item) return element;
    element.FileName = item->data(BookFileNameRole).toString().toStdString();
    element.Level = item->data(BookLevelRole).toInt();
    element.Kind = uint8_t(item->data(BookKindRole).toInt());
    return element;
}

TBookHeader LoadBookTokens(const std::vector<TBookToken>& tokens, QStandardItemModel& tree,
                           const std::function<int(const std::string& path)>& stateIcon) {
    tree.clear();
    TBookHeader header;
    // Lets the code below ask for an icon without testing whether a callback was given.
    auto icon = [&](const std::string& path) { return stateIcon ? stateIcon(path) : -1; };
    // The open levels: each node with a level above that of the node below
    // it; an element's parent is the most recent node of a lower level.
    std::vector<std::pair<int32_t, QStandardItem*>> open;
    // Name and kind tokens go to the latest element whatever their own level; before the first
    // element they are ignored.
    QStandardItem* current = nullptr;
    for (const TBookToken& token : tokens) {
        switch (FindBookKeyword(TrimName(token.Name))) {
        case 1:
            header.Caption = FromBook(token.Value);
            break;
        case 2: {
            while (!open.empty() && open.back().first >= token.Level) open.pop_back();
            // For elements at levels 2, 3, 3 and 2, the second hangs under the first; the third
            // pops its sibling and hangs there too; the last empties the list and becomes a top
            // node.
            QStandardItem* parent = open.empty() ? tree.invisibleRootItem() : open.back().second;
            auto* item = new QStandardItem(QStringLiteral("Unnamed"));
            item->setEditable(false);
            item->setDragEnabled(false);
            item->setDropEnabled(false);
            const QString fileName = FromBook(token.Value);
            item->setData(fileName, BookFileNameRole);
            item->setData(token.Level, BookLevelRole);
            item->setData(0, BookKindRole);
            item->setData(icon(fileName.toStdString()), BookStateIconRole);
            // The parent takes ownership of the item. The bare pointers in open and current stay
            // valid because no node is removed during the walk.
            parent->appendRow(item);
            open.emplace_back(token.Level, item);
            current = item;
            break;
        }
        case 3:
            if (current) current->setText(FromBook(token.Value));
            break;
        case 4:
            if (current) {
                if (const auto kind = BookKindOfWord(token.Value)) {
                    // The icon of the file itself wins; the kind's pattern is asked just when the
                    // file gave -1.
                    if (current->data(BookStateIconRole).toInt() < 0)
                        current->setData(icon(BookKindPattern(*kind)), BookStateIconRole);
                    current->setData(int(*kind), BookKindRole);
                }
            }
            break;
        case 6: {
            bool ok = false;
            const int width = FromBook(token.Value).trimmed().toInt(&ok, 10);
            // Text that is no whole number, such as "12px", leaves the width as it was, unset or
            // from an earlier token.
            if (ok) header.Width = width;
            break;
        }
        default:
            break;
        }
    }
    return header;
}

TBookHeader LoadBook(const std::string& fileName, QStandardItemModel& tree,
                     const std::function<int(const std::string& path)>& stateIcon) {
    tree.clear();
    const QFileInfo info(QString::fromStdString(fileName));
    if (!info.exists() || !info.isFile()) throw EBookMissing("there is no such file");
    std::vector<TBookToken> tokens;
    bool cutShort = false;
    try {
        TQVFileStream stream(fileName, TQVFileMode::OpenRead);
        tokens = ScanBookTokens(stream, &cutShort);
    } catch (const EBookError&) {
        // The reasons raised by the scanner pass unchanged; other exceptions, such as those of the
        // stream, become EBookError so that callers handle one type.
        throw;
    } catch (const std::exception& e) {
        throw EBookError(e.what());
    }
    // The tree is filled after the whole file has been scanned, so a refused book leaves it empty
    // and not half built.
    TBookHeader header = LoadBookTokens(tokens, tree, stateIcon);
    header.CutShort = cutShort;
    return header;
}

} // namespace qv
