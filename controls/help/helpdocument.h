// The document of a help page: the nodes the markup makes (paragraphs and
// their runs, lists, sections, pictures, rules, breaks and links), read from
// a page file or from the pages of a help container. No widgets: the viewer
// lays the nodes out and draws them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "controls/help/helpcontainer.h"
#include "controls/help/helptokenizer.h"
#include "platform/base/codepage.h"
#include "platform/graphics/graphicstypes.h"
#include "platform/graphics/picture.h"

namespace qv {

enum THelpFontStyle : uint8_t { hfsBold = 1, hfsItalic = 2, hfsUnderline = 4, hfsStrikeOut = 8 };

// The font a nesting level gives its texts. Name is single-byte text.
struct TECFont {
    bool Defined = false;
    std::string Name;
    TQVColor Color = clBlack;
    uint16_t Size = 0;  // points
    uint8_t Style = 0;  // THelpFontStyle bits
    bool operator==(const TECFont&) const = default;
};

inline constexpr int HelpMinFontSize = 1;
inline constexpr int HelpMaxFontSize = 200;
inline constexpr int HelpMaxEmbedDepth = 16;
// What one load may read in all, embedded pages counted each time they are
// read: bytes tokenized and tokens made. Bounds a page that embeds others
// many times over.
inline constexpr int64_t HelpMaxLoadBytes = 64 * 1024 * 1024;
// Decoded picture pixels of one load, in bytes (four a pixel).
inline constexpr int64_t HelpMaxPictureBytes = 256 * 1024 * 1024;

enum class THelpNodeKind : uint8_t {
    Text, List, ListItem, Section, LineBreak, PageLink, LocalLink, Picture, Rule
};
enum class THelpLinkKind : uint8_t { None, Reference, Page, Local };

// A picture of a page, decoded once and shared by the nodes that show it.
struct THelpPicture {
    QImage Drawable;  // the decoded image, made transparent as drawn
    int Width() const { return Drawable.width(); }
    int Height() const { return Drawable.height(); }
};

struct THelpNode {
    THelpNodeKind Kind = THelpNodeKind::Text;
    std::string Text;       // for a section: the caption shown while closed
    std::string CloseText;  // sections: the caption shown while open
    THelpLinkKind LinkKind = THelpLinkKind::None;
    std::string LinkTarget;
    std::shared_ptr<const THelpPicture> Picture;
    int Parent = -1;        // runs: the index of the node of their paragraph
    uint16_t Level = 0;
    TECFont Font;
    bool Open = false;      // sections
};

struct THelpDocument {
    std::vector<THelpNode> Nodes;
    int MaxLevel = 0;
    bool Truncated = false; // a limit cut the reading short
    // Empties the document, keeping the room of its node list.
    void Clear() {
        Nodes.clear();
        MaxLevel = 0;
        Truncated = false;
    }
};

// Reads markup into nodes. Pictures and embedded pages come from a container
// when one is given, else from files relative to the folder of the page file
// (and never from outside it).
class THelpReader {
public:
    // The code page turns file names written in the markup into paths.
    THelpReader(THelpDocument& document, const TECFont& baseFont,
                TQVCodePage codePage = TQVCodePage::Windows1252);
    // A page file: its pictures and embeds resolve in its folder.
    void ReadPageFile(const std::string& fileName);
    // Pages of a container: each page whose name equals a topic in turn, or
    // the first page when there is no topic.
    void ReadContainer(const THelpContainer& container, const std::vector<std::string>& topics);
    // One page of markup read in at a level (the container's or the folder's
    // pictures and embeds as set by the calls above; none by default).
    void ReadMarkup(const uint8_t* data, size_t size, int startDepth);

private:
    struct TLevel {
        int Element = 0;
        int Node = -1;
        int TextNode = -1;    // p and more: the paragraph that later texts continue
        TECFont Font;
        THelpLinkKind LinkKind = THelpLinkKind::None;
        std::string LinkTarget;
    };
    void Interpret(const uint8_t* data, size_t size, int startDepth);
    void ClearFrom(int level);
    void Element(const std::string& name, int level);
    // False when the page being read must end here (an embedded container
    // page without its marker).
    bool Text(const std::string& text, int level);
    int MakeNode(THelpNodeKind kind, int level, int parent = -1);
    int MakeRun(THelpNodeKind kind, const std::string& text, int level, int parent);
    const TECFont& FontBelow(int level) const;
    int FindBelow(int level, std::initializer_list<int> elements) const;
    void LinkBelow(int level, THelpNode& node) const;
    bool Embed(const std::string& name, int level);
    std::shared_ptr<const THelpPicture> LoadPicture(const std::string& name);
    std::string ResolveInFolder(const std::string& name) const;
    bool ReadFile(const std::string& path, int64_t maxBytes, std::vector<uint8_t>& bytes) const;

    THelpDocument& FDocument;
    TECFont FBaseFont;
    TQVCodePage FCodePage;
    const THelpContainer* FContainer = nullptr;
    std::string FFolder;                    // canonical folder of the page file
    std::vector<TLevel> FLevels;
    int FTopLevel = 0;                      // levels above this hold no state
    int FTopParagraph = -1;                 // the paragraph that top-level runs continue
    bool FTopStarts = true;                 // the next top-level run starts a paragraph
    std::vector<std::string> FEmbedding;    // pages being read, outermost first
    std::map<std::string, std::shared_ptr<const THelpPicture>> FPictures;
    int64_t FBytesLeft = HelpMaxLoadBytes;
    size_t FTokensLeft = HelpMaxTokens;
    int64_t FPictureBytesLeft = HelpMaxPictureBytes;
};

// "Trim" of the help values: blanks and control bytes off both ends, then one
// pair of enclosing quotes (the same quote byte first and last).
std::string HelpValue(const std::string& text);
// RRGGBB from the upper-case hexadecimal digits of a value (others skipped),
// as a record colour.
TQVColor HelpColor(const std::string& value);

} // namespace qv
